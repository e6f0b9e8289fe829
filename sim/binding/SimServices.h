// The services table that model libraries call back through: filled once at
// program start by InstallSimulationServices(). A service whose unit has not
// installed it yet holds a stand-in with the service's signature that
// answers the neutral value (0, null, an empty text), sets run code 1000 and
// logs that the service is not available. Slots 27 and 72 stay null.
#pragma once

#include <cstdint>

// Fills every empty slot of CommonData; slots already set by their units
// are kept. Call once at start-up, before a model is opened.
void InstallSimulationServices();
// True when the slot holds the stand-in of a service not yet available.
bool IsServiceStub(int32_t Slot);
// Forgets which stand-ins have logged already (each logs its first call).
void ResetServiceStubLog();
