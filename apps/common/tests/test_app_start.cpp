// The programs' start-up (a test program of its own: it makes the one
// application object of its process, as vxsimul and vxinput do).
#include <gtest/gtest.h>

#include <cstdlib>

#include "apps/common/AppStart.h"
#include "foundation/LangTable.h"
#include "platform/VectorState.h"

namespace {

// The application object of a display platform may leave the upper halves
// of the vector registers in use (an X display's does): the start-up leaves
// them clear, whatever came before (here they are set in use on purpose).
TEST(AppStart, LeavesTheUpperVectorStateClear) {
  if (!VectorStateInUseReadable() || !UpperVectorStateExists)
    GTEST_SKIP() << "the processor has no AVX or no XGETBV with ECX = 1";
  static int Argc = 3;
  static char Name[] = "vxsimul", Model[] = "model", Batch[] = "/B";
  static char* Argv[] = {Name, Model, Batch, nullptr};
  // On an X display (the tests' X server) its own platform, which leaves the
  // state in use by itself; the state is set in use before in any case.
  if (std::getenv("DISPLAY") != nullptr) setenv("QT_QPA_PLATFORM", "xcb", 1);
  __asm__ volatile("vcmpps $15, %%ymm0, %%ymm0, %%ymm0" : : : "xmm0");
  ASSERT_NE(VectorStateInUse() & UpperVectorStateBits, 0u);
  TProgramStart Start = StartProgram(Argc, Argv, "vxsimul", 2);
  ASSERT_TRUE(Start.App) << "exit code " << Start.ExitCode;
  EXPECT_EQ(VectorStateInUse() & UpperVectorStateBits, 0u) << std::hex << VectorStateInUse();
}

}  // namespace
