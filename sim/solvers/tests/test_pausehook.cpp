// The pause of a run: in an unattended run no window is asked for and the
// run ends at the end of the output step; in an interactive run the pause
// window's answer decides, and the end of the run pauses so that the user
// may raise the end time and go on.
#include <gtest/gtest.h>

#include <vector>

#include "platform/Messages.h"
#include "sim/errors/ErrorCodes.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/PauseHook.h"
#include "sim/solvers/RunLoop.h"
#include "sim/solvers/RunState.h"

namespace {

// A tree without members: every step is exact, so the run reaches its output
// points at once and the test sees only the loop's decisions.
struct TEmptyModel {
  TBdfTree Tree;
  TRunModel Run;
  std::vector<double> Outputs;
  TEmptyModel() {
    Tree.Correct = [](TBdfTree&, double) {};
    Run.Trees = {&Tree};
    Run.OutputPoint = [this](double t) { Outputs.push_back(t); };
  }
};

class PauseHookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    IntegrationSettings = TIntegrationSettings();
    IntegrationSettings.EndTime = 1;
    IntegrationSettings.OutputStep = 0.25;
    SetSilentAnswer(mrOk);
    TakeSilentMessages();
  }
  void TearDown() override {
    SetPauseWindowHook({});
    SetSilentMessageBoxes(false);
    RunState.Pause = false;
    IntegrationSettings = TIntegrationSettings();
  }
};

TEST_F(PauseHookTest, UnattendedPauseEndsTheRunAtTheEndOfTheOutputStep) {
  SetSilentMessageBoxes(true);
  int windows = 0;
  SetPauseWindowHook([&](const TPauseRequest&) {
    ++windows;
    return false;
  });
  TEmptyModel m;
  // The pause request arrives while the step towards 0.5 runs.
  m.Run.AfterTreeStep = [&](int32_t) {
    if (RunState.t > 0.3) RunState.Pause = true;
  };
  RunIntegration(m.Run, RunModeFull);
  EXPECT_EQ(windows, 0);
  ASSERT_EQ(m.Outputs.size(), 3u);  // 0, 0.25 and the output point 0.5 of the step under way
  EXPECT_NEAR(m.Outputs.back(), 0.5, 1e-9);
  EXPECT_TRUE(RunState.Interrupted);
}

TEST_F(PauseHookTest, InteractiveRunAsksTheWindowAndPausesAtTheEnd) {
  std::vector<TPauseRequest> asked;
  int answer = 0;
  SetPauseWindowHook([&](const TPauseRequest& r) {
    asked.push_back(r);
    EXPECT_TRUE(RunState.Pause);  // the pause flag is set while the window is open
    ++answer;
    if (answer == 2) IntegrationSettings.EndTime = 1.5;  // raised in the window
    return answer == 3;                                  // the third pause interrupts
  });
  TEmptyModel m;
  bool once = false;
  m.Run.AfterTreeStep = [&](int32_t) {
    if (!once && RunState.t > 0.3) RunState.Pause = once = true;
  };
  RunIntegration(m.Run, RunModeFull);
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_FALSE(asked[0].AtEnd);
  EXPECT_TRUE(asked[1].AtEnd);
  EXPECT_TRUE(asked[2].AtEnd);
  EXPECT_EQ(asked[0].Trees, &m.Run.Trees);
  EXPECT_FALSE(RunState.Pause);
  // Every point up to the raised end time, each once.
  ASSERT_EQ(m.Outputs.size(), 7u);
  EXPECT_NEAR(m.Outputs.back(), 1.5, 1e-9);
  // The end of the time was told before each end pause.
  int ends = 0;
  for (const auto& b : TakeSilentMessages())
    if (b.Text == GetErrorText(22)) ++ends;
  EXPECT_EQ(ends, 2);
}

TEST_F(PauseHookTest, WithoutWindowOrInAnotherModeTheRunDoesNotWait) {
  // No window installed: a pause interrupts at once, no end pause.
  TEmptyModel m;
  m.Run.AfterTreeStep = [&](int32_t) {
    if (RunState.t > 0.3) RunState.Pause = true;
  };
  RunIntegration(m.Run, RunModeFull);
  EXPECT_EQ(m.Outputs.size(), 2u);
  // Mode 1 with a window: the window answers, but the run has no end pause.
  int windows = 0;
  SetPauseWindowHook([&](const TPauseRequest& r) {
    EXPECT_EQ(r.Mode, RunModeBatchCalc);
    ++windows;
    return false;
  });
  TEmptyModel b;
  RunIntegration(b.Run, RunModeBatchCalc);
  EXPECT_EQ(windows, 0);
  EXPECT_EQ(b.Outputs.size(), 5u);
}

}  // namespace
