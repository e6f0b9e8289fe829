// The programs' start-up (a test program of its own: it makes the one
// application object of its process, as vxsimul and vxinput do).
#include <gtest/gtest.h>

#include <cstdlib>

#include <QImage>
#include <QWidget>

#include "apps/common/AppStart.h"
#include "foundation/LangTable.h"
#include "foundation/ui/IconsDataModule.h"
#include "platform/VectorState.h"

namespace {

// The start of every program with windows (vxinput, vxsimul's window
// program, vxexport): the application object of a display platform may leave
// the upper halves of the vector registers in use (an X display's does), and
// the start-up leaves them clear, whatever came before (here they are set in
// use on purpose); the shared pictures exist before the first window, and
// every window carries the program's own picture instead of the platform's
// default one.
TEST(AppStart, LeavesTheVectorStateClearAndGivesEveryWindowItsPictures) {
  static int Argc = 3;
  static char Name[] = "vxsimul", Model[] = "model", Batch[] = "/B";
  static char* Argv[] = {Name, Model, Batch, nullptr};
  // On an X display (the tests' X server) its own platform, which leaves the
  // state in use by itself; the state is set in use before in any case.
  if (std::getenv("DISPLAY") != nullptr) setenv("QT_QPA_PLATFORM", "xcb", 1);
  const bool Vectors = VectorStateInUseReadable() && UpperVectorStateExists;
  if (Vectors) {
    __asm__ volatile("vcmpps $15, %%ymm0, %%ymm0, %%ymm0" : : : "xmm0");
    ASSERT_NE(VectorStateInUse() & UpperVectorStateBits, 0u);
  }
  ASSERT_EQ(IconsDataModule, nullptr);
  TProgramStart Start = StartProgram(Argc, Argv, "vxsimul", 2);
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

}  // namespace
