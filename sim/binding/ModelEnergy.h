// The total mechanical energy of the open model, taken from its bodies: the
// library's answers for a subsystem with a model library, the simulation
// bodies' own kinematics otherwise. The run shows its relative change as the
// energy error.
#pragma once

#include <vector>

#include "sim/solvers/Energy.h"

// The rigid bodies of every subsystem of every tree at the current state, as
// the energy sees them.
std::vector<TEnergyBody> ModelEnergyBodies();
// The energy of the open model (0 for a linear model or without a model).
double ComputeEnergy();
