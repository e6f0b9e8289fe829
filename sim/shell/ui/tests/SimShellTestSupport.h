// What the simulator program installs at its start, for the tests of its
// windows.
#pragma once

#include <filesystem>

#include "foundation/LangTable.h"
#include "model/Joints.h"
#include "platform/ui/tests/UiTestApp.h"
#include "sim/binding/SimBuild.h"
#include "sim/binding/SimServices.h"
#include "sim/binding/ui/SimWindowServices.h"
#include "sim/shell/SimulatorOptions.h"

// The widget application, the Russian text table and the services that
// open and evaluate a model.
inline void StartSimulatorServices() {
  EnsureWidgetApp();
  LoadStringTableFrom(std::filesystem::path(VX_SOURCE_ROOT) / "lang" / "vx.rsc");
  InstallJointServices();
  InstallSimulationServices();
  InstallModelEvaluation();
}

// The above, the program's options and the services of its windows.
inline void StartSimulatorWindows() {
  StartSimulatorServices();
  CreateProgramOptions();
  InstallSimWindowServices();
}
