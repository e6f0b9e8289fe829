// VxInput's main window over the build tree's installation, for its
// commands: the source writer installed, the start of the simulation program
// recorded instead of made (a stand-in program in the test's bin folder),
// and the synthesis dialog answered through its handlers when it is shown.
#pragma once

#include <gtest/gtest.h>
#include <QApplication>
#include <QDialog>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "foundation/Globals.h"
#include "input/codegen/ui/CompilForm.h"
#include "input/codegen/writers/ModelSource.h"
#include "input/shell/ui/tests/MainWindowFixture.h"
#include "input/shell/ui/vxMnFrm.h"
#include "model/VXObject.h"

class TMainCommandsTest : public TMainWindowFixture {
 protected:
  void SetUp() override {
    TMainWindowFixture::SetUp();
    InstallModelSourceWriter();
    // The build reads the frame units from the build tree's com folder.
    InstallRoot = ProgramFolder().parent_path().string();
    OpenMainWindow();
    Main->StartProgram = [this](const std::string& Program, const std::vector<std::string>& Args) {
      Starts.push_back({Program, Args});
      return true;
    };
    Main->ProgramDir = Dir / "bin";
    std::filesystem::create_directories(Main->ProgramDir);
    std::ofstream(Main->ProgramDir / "vxsimul") << "";
  }
  TVXSimpleObject* OpenPendulum(const std::string& As) {
    return OpenFolder(CopyExample("pendulum", As));
  }
  // Answers the synthesis dialog when it is shown modally.
  void WhenDialogShown(std::function<void(TCompilForm*)> Act) {
    auto* Timer = new QTimer;
    QObject::connect(Timer, &QTimer::timeout, [Timer, Act] {
      for (QWidget* W : QApplication::topLevelWidgets())
        if (auto* F = qobject_cast<TCompilForm*>(W); F != nullptr && F->isVisible()) {
          Timer->stop();
          Timer->deleteLater();
          Act(F);
          F->done(QDialog::Accepted);
          return;
        }
    });
    Timer->start(5);
  }
  struct TStart {
    std::string Program;
    std::vector<std::string> Args;
  };
  std::vector<TStart> Starts;
};
