// The programs' start-up (a test program of its own: it makes the one
// application object of its process, as vxsimul and vxinput do).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QtTest/QTest>

#include "apps/common/AppStart.h"
#include "elementbase/ReadUtil.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "foundation/ui/IconsDataModule.h"
#include "model/ModelFile.h"
#include "model/Subsystems.h"
#include "model/VXObject.h"
#include "platform/Messages.h"
#include "platform/VectorState.h"

namespace {

// The one start of this process (the first test makes it); it ends with the
// tests, as a program's ends before its main returns.
std::unique_ptr<TProgramStart> Started;

TProgramStart& ProgramStart() {
  static int Argc = 3;
  static char Name[] = "vxsimul", Model[] = "model", Batch[] = "/B";
  static char* Argv[] = {Name, Model, Batch, nullptr};
  if (!Started) Started = std::make_unique<TProgramStart>(StartProgram(Argc, Argv, "vxsimul", 2));
  return *Started;
}

class TProgramEnd : public ::testing::Environment {
 public:
  void TearDown() override { Started.reset(); }
};
const ::testing::Environment* const ProgramEnd =
    ::testing::AddGlobalTestEnvironment(new TProgramEnd);

// Runs Step on the modal window of type T once it is shown.
template <typename T>
void WhenModal(std::function<void(T*)> Step) {
  QTimer::singleShot(0, [Step] {
    auto* W = qobject_cast<T*>(QApplication::activeModalWidget());
    if (W == nullptr) {
      WhenModal<T>(Step);
      return;
    }
    Step(W);
  });
}

// The start of every program with windows (vxinput, vxsimul's window
// program, vxexport): the application object of a display platform may leave
// the upper halves of the vector registers in use (an X display's does), and
// the start-up leaves them clear, whatever came before (here they are set in
// use on purpose); the shared pictures exist before the first window, and
// every window carries the program's own picture instead of the platform's
// default one.
TEST(AppStart, LeavesTheVectorStateClearAndGivesEveryWindowItsPictures) {
  // On an X display (the tests' X server) its own platform, which leaves the
  // state in use by itself; the state is set in use before in any case.
  if (std::getenv("DISPLAY") != nullptr) setenv("QT_QPA_PLATFORM", "xcb", 1);
  const bool Vectors = VectorStateInUseReadable() && UpperVectorStateExists;
  if (Vectors) {
    __asm__ volatile("vcmpps $15, %%ymm0, %%ymm0, %%ymm0" : : : "xmm0");
    ASSERT_NE(VectorStateInUse() & UpperVectorStateBits, 0u);
  }
  ASSERT_EQ(IconsDataModule, nullptr);
  TProgramStart& Start = ProgramStart();
  ASSERT_TRUE(Start.App) << "exit code " << Start.ExitCode;
  if (Vectors) {
    EXPECT_EQ(VectorStateInUse() & UpperVectorStateBits, 0u) << std::hex << VectorStateInUse();
  }

  ASSERT_NE(IconsDataModule, nullptr);
  EXPECT_EQ(IconsDataModule, Start.Icons.get());
  // Every picture a window asks for by number: the identifier list (2), its
  // macros (11), the variable lists (4, 5), the control panel's editor (18)
  // and player (19).
  for (const int I : {2, 4, 5, 11, 18, 19}) EXPECT_FALSE(IconsDataModule->Icon(I).isNull()) << I;
  QWidget Window;
  const QImage Own = Window.windowIcon().pixmap(16, 16).toImage();
  EXPECT_EQ(Own, TIconsDataModule::ProgramIcon(2).pixmap(16, 16).toImage());
  EXPECT_NE(Own, TIconsDataModule::ProgramIcon(1).pixmap(16, 16).toImage());
  EXPECT_FALSE(Own.isNull());
}

// A model whose external sub-model lies neither beside it nor in a library
// folder: the reader asks whether to look for it (text 234), and Yes opens
// the platform's folder dialog under the caption "Папка подмоделей"; a
// folder without the sub-model asks again (text 235), and the folder that
// holds it is read from and joins the library folders.
TEST(AppStart, AnExternalSubModelFoundNowhereIsReadFromTheFolderTheUserChooses) {
  ASSERT_TRUE(ProgramStart().App);
  SetSilentMessageBoxes(false);  // a window program's open, not a batch run
  QTemporaryDir T;
  const std::filesystem::path Root = T.path().toStdString();
  for (const char* F : {"car", "wrong", "elsewhere/wheel"})
    std::filesystem::create_directories(Root / F);
  std::ofstream(Root / "elsewhere" / "wheel" / "input.dat")
      << "with main;\nwith body1; name=\"rim\";\nwith end;\n";
  std::ofstream(Root / "car" / "input.dat")
      << "with main; version=30 ;\n"
         "with subs1; name=\"front\"; type=mbsexternal;\n  ident=front;\n  parent=wheel;\n"
         "with body1; name=\"frame\";\nwith end;\n";
  LibraryFolders.clear();
  std::vector<std::string> Asked, Captions;
  // The answers in the order the questions come: Yes, a folder, Yes, a
  // folder; each by the user's click or keys.
  auto Box = [&](std::function<void()> Then) {
    WhenModal<QMessageBox>([&Asked, Then](QMessageBox* B) {
      Asked.push_back(B->text().toStdString());
      QTest::mouseClick(B->findChild<QPushButton*>("Yes"), Qt::LeftButton);
      if (Then) Then();
    });
  };
  auto Folder = [&](const std::filesystem::path& Chosen, std::function<void()> Then) {
    WhenModal<QFileDialog>([&Captions, Chosen, Then](QFileDialog* D) {
      Captions.push_back(D->windowTitle().toStdString());
      // The folder's path in the name field (typed letter by letter the
      // dialog's completion would select what it matches), then Enter.
      auto* Edit = D->findChild<QLineEdit*>("fileNameEdit");
      Edit->setText(QString::fromStdString(Chosen.string()));
      QTest::keyClick(Edit, Qt::Key_Return);
      if (Then) Then();
    });
  };
  const std::filesystem::path Chosen = Root / "elsewhere";
  Box([&] { Folder(Root / "wrong", [&] { Box([&] { Folder(Chosen, nullptr); }); }); });
  TVXSimpleObject M(nullptr);
  ASSERT_TRUE(LoadModel(&M, Root / "car"));
  EXPECT_EQ(Asked, (std::vector<std::string>{FormatText(LoadString(234), {"wheel", "front"}),
                                             FormatText(LoadString(235), {"wheel"})}));
  EXPECT_EQ(Captions, (std::vector<std::string>(2, LoadString(316))));
  ASSERT_EQ(M.Subsystems.Count(), 1);
  TVXSimpleObject* Front = static_cast<TSubsystem*>(M.Subsystems.Element(0))->ModelObject();
  ASSERT_EQ(Front->Bodies.Count(), 1);
  EXPECT_EQ(Front->Bodies.Element(0)->GetName(), "rim");
  EXPECT_EQ(Front->Dir, Chosen.string());
  EXPECT_EQ(LibraryFolders, std::vector<std::string>{Chosen.string()});
  LibraryFolders.clear();
}

}  // namespace
