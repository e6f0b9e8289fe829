// The open model's names for the standard names of variables, and the
// services-table entry through which a model library reads a variable of
// the result list being evaluated.
#pragma once

#include "modellib/VxLibIface.h"

// Installs the naming services of the variables (element, body and joint
// names, element types and user vectors of the open model) and puts
// GetResultVariable into its slot of the services table. VxSimul's main
// calls it at start; calling it again changes nothing.
void InstallVariableNameServices();

// Services-table slot 52: the values of the variable Name of the current
// result list (CurrentResultList). 1 with two blocks of Count singles (the
// times and the values) that the library frees through FreeServiceMemory;
// 0 with null blocks and Count 0 when no result list is being evaluated or
// it has no such variable.
extern "C" integer GetResultVariable(const char* name, float** x, float** y, integer* count);
