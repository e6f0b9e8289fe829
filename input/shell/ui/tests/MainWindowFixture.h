// VxInput's main window with its data module over the test's folder: the
// registry, the widget application, the model services and message boxes
// answering No silently; copies of examples/ opened as models, and every
// model closed again at the end.
#pragma once

#include <gtest/gtest.h>
#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPointF>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Globals.h"
#include "foundation/tests/RegistryTestFixture.h"
#include "input/forms/ui/tests/FormRoundTrip.h"
#include "input/model_ext/ModelWindows.h"
#include "input/shell/ui/dmInput.h"
#include "input/shell/ui/vxMnFrm.h"
#include "model/ModelServices.h"
#include "model/VXObject.h"
#include "platform/Messages.h"
#include "platform/ui/tests/UiTestApp.h"

// An example's description with the first occurrence of each From
// replaced by its To.
inline std::string EditedExample(const std::string& Example,
                                 const std::vector<std::pair<std::string, std::string>>& Changes) {
  std::string T =
      ReadText(std::filesystem::path(VX_SOURCE_ROOT) / "examples" / Example / "input.dat");
  for (size_t At; (At = T.find('\r')) != std::string::npos;) T.erase(At, 1);
  for (const auto& [From, To] : Changes) {
    const size_t At = T.find(From);
    EXPECT_NE(At, std::string::npos) << From;
    if (At != std::string::npos) T.replace(At, From.size(), To);
  }
  return T;
}

class TMainWindowFixture : public TRegistryTestFixture {
 protected:
  void SetUp() override {
    TRegistryTestFixture::SetUp();
    EnsureWidgetApp();
    InstallModelServices();
    SetSilentMessageBoxes(true);
    SetSilentAnswer(mrNo);
    TakeSilentMessages();
  }
  // The data module and the main window (after what the derived fixture
  // installs first).
  void OpenMainWindow() {
    Data = std::make_unique<TdmInputForm>();
    Main = std::make_unique<TMainForm>(std::vector<std::string>{});
    ASSERT_FALSE(Main->Terminated);
  }
  // The main window of the program as the build tree installs it (its
  // component files there).
  void OpenInstalledMainWindow() {
    InstallRoot = ProgramFolder().parent_path().string();
    OpenMainWindow();
  }
  // The same, shown.
  void OpenShownMainWindow() {
    OpenInstalledMainWindow();
    Main->show();
  }
  void TearDown() override {
    SetSilentAnswer(mrNo);
    Main->ClosingFlag = true;
    while (!OpenModels.empty())
      Main->CloseModel(static_cast<TVXSimpleObject*>(OpenModels.front()), true);
    Main.reset();
    Data.reset();
    QApplication::processEvents();
    TakeSilentMessages();
    TRegistryTestFixture::TearDown();
  }
  // A copy of an example's input.dat in models/<As> under the test's folder.
  std::filesystem::path CopyExample(const std::string& Name, const std::string& As = {}) {
    const std::filesystem::path To = Dir / "models" / (As.empty() ? Name : As);
    std::filesystem::create_directories(To);
    std::filesystem::copy_file(
        std::filesystem::path(VX_SOURCE_ROOT) / "examples" / Name / "input.dat", To / "input.dat",
        std::filesystem::copy_options::overwrite_existing);
    return To;
  }
  // A model folder models/<As> under the test's folder holding Text as its
  // description.
  std::filesystem::path WriteModel(const std::string& As, const std::string& Text) {
    const std::filesystem::path To = Dir / "models" / As;
    std::filesystem::create_directories(To);
    std::ofstream(To / "input.dat", std::ios::binary) << Text;
    return To;
  }
  // Opens the model of the folder in the main window; its model, or null
  // when refused.
  TVXSimpleObject* OpenFolder(const std::filesystem::path& Folder) {
    if (!Main->OpenModel(Folder.string(), "input.dat")) return nullptr;
    QApplication::processEvents();
    return Main->GetCurrentModel();
  }

  // A mouse event as the widget To receives it at (X, Y), the buttons Held
  // down; a press or release is one of the left button.
  static void SendMouse(QWidget* To, QEvent::Type Type, int X, int Y, Qt::MouseButtons Held) {
    const QPointF P(X, Y), G = To->mapToGlobal(P);
    QMouseEvent E(Type, P, G, Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Held,
                  Qt::NoModifier);
    QApplication::sendEvent(To, &E);
  }

  std::unique_ptr<TdmInputForm> Data;
  std::unique_ptr<TMainForm> Main;
};
