// A railway vehicle for the wheel-rail window's tests, made in a unit of
// its own (the vehicle's headers and the animation window's do not mix).
#pragma once

#include <string>

// Wheels wheels, each with the wheel profile on both sides, and the rail
// profile on both rails, the files written into Folder.
void MakeWheelRailVehicle(int Wheels, const std::string& Folder);
void FreeWheelRailVehicle();
