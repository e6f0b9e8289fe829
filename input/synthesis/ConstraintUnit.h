// The constraint step of a synthesis run. For a nonlinear model without cut
// joints it writes the unit Ct<name> of the model library, whose exported
// routine ConstrCalc selects the instance record and holds only the empty
// branch of label 0.
#pragma once

#include <string>

// The model name with every blank removed: the name part of every unit.
std::string UnitModelName(const std::string& ModelName);

// Writes Ct<name> into the language folder of the model folder. Cut joints
// are refused by the driver before this step runs.
void ConstraintEquations();
