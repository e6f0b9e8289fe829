// The program as its main starts it, once per test program whatever test
// file comes first: the application object with the start-up hooks, the
// language table and graph texts, then the program's own installation.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "apps/vxsimul/program/SimulProgram.h"
#include "elementbase/MessageLog.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "foundation/Rotations.h"
#include "foundation/tests/RegistryTestFixture.h"
#include "graphics3d/elements/Material.h"
#include "graphs/plot/GraphRes.h"
#include "model/ModelServices.h"
#include "model/ui/ModelIdentHooks.h"
#include "platform/Messages.h"
#include "platform/ui/PlatformUiStart.h"
#include "platform/ui/tests/UiTestApp.h"

inline void StartSimulationProgramOnce() {
  static bool Started = false;
  if (Started) return;
  Started = true;
  const std::filesystem::path Config =
      std::filesystem::temp_directory_path() / ("vx_simprog_start_" + std::to_string(::getpid()));
  std::filesystem::create_directories(Config);
  setenv("XDG_CONFIG_HOME", Config.c_str(), 1);
  // The program reads its language table and graph texts beside it; here
  // they come from the sources and the installation folder.
  ProgramKind = 2;
  QApplication* App = EnsureWidgetApp();
  InstallPlatformUiServices(App);
  InstallVectorServices();
  InstallMessageLogHooks();
  InstallMeshDisplayListDeleter();
  InstallModelServices();
  InstallModelIdentifierHooks();
  ASSERT_TRUE(LoadStringTableFrom(std::filesystem::path(VX_SOURCE_ROOT) / "lang" / "vx.rsc"));
  ASSERT_TRUE(LoadGraphRes(std::filesystem::path(InstallRoot) / "bin"));
  InstallSimulationProgram();
}

// A test of the started program: its registry a folder of its own, the
// build folder its installation (the plug-ins and the language table of the
// program are there), message boxes shown, no batch mode.
class SimulProgramTestBase : public TRegistryTestFixture {
 protected:
  static void SetUpTestSuite() { StartSimulationProgramOnce(); }

  void SetUp() override {
    const std::string Root = InstallRoot;
    TRegistryTestFixture::SetUp();
    InstallRoot = Root;
    SetSilentMessageBoxes(false);
    BatchMode = 0;
  }
};
