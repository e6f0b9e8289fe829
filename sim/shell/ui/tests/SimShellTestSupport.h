// For the tests of the simulator's windows: what the program installs at
// its start, and model folders copied into a test's folder.
#pragma once

#include <filesystem>
#include <string>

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

// StartSimulatorServices, the program's options and the services of its windows.
inline void StartSimulatorWindows() {
  StartSimulatorServices();
  CreateProgramOptions();
  InstallSimWindowServices();
}

// A copy of the model folder From as Models/Name under Dir (the test's
// folder); the copy.
inline std::filesystem::path CopyModelFolder(const std::filesystem::path& Dir,
                                             const std::filesystem::path& From,
                                             const std::string& Name) {
  const std::filesystem::path F = Dir / "Models" / Name;
  std::filesystem::create_directories(F.parent_path());
  std::filesystem::copy(From, F, std::filesystem::copy_options::recursive);
  return F;
}
