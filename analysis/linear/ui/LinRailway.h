// The railway vehicle as the linear analysis window sees it: the
// wheel-rail configuration form docked on a page and the vehicle's
// wheelset-fixation flag (kept apart from the window's own sources, whose
// matrix types the railway headers would clash with).
#pragma once

class QWidget;
class TRWParForm;

// Creates the railway configuration form owned by Page with its data panel
// docked there.
TRWParForm* DockRailwayForm(QWidget* Page);
// Checks the vehicle and prepares its track and contact as a run start
// does (the static computations need its contact forces); false, with the
// check's message, when the vehicle is not ready.
bool PrepareRailwayVehicle();
// The vehicle's wheelset-fixation flag; false, and nothing set, without a
// railway vehicle.
bool WheelsetsFixed();
void SetWheelsetsFixed(bool Fixed);
