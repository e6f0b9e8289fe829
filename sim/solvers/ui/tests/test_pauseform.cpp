/*
 * Checks the pause window in two ways: as a form whose buttons and keys are used directly, with
 * OnClosed telling whether it interrupted, and through RunPauseWindow, which blocks until the
 * window has answered. In the blocking case a timer set beforehand plays the user. The window
 * takes its figures from the request and RunState, and its embedded solver frame writes to
 * IntegrationSettings. All of these globals are reset for each test.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QString>
#include <QTimer>
#include <filesystem>

#include "foundation/LangTable.h"
#include "foundation/ui/tests/ScreenShots.h"
#include "platform/Messages.h"
#include "platform/ui/tests/UiTestApp.h"
#include "sim/errors/ErrorCodes.h"
#include "sim/solvers/BdfStep.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/RunState.h"
#include "sim/solvers/ui/LinSolverForm.h"
#include "sim/solvers/ui/NonLinSolverForm.h"
#include "sim/solvers/ui/PauseForm.h"

namespace {

class PauseFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureWidgetApp();
    LoadStringTableFrom(std::filesystem::path(VX_SOURCE_ROOT) / "lang" / "vx.rsc");
    // Gives message boxes an answer without making the run a silent one: RunPauseWindow still
    // opens its window after this call, but not after SetSilentMessageBoxes(true).
    SetSilentAnswer(mrOk);
    TakeSilentMessages();
    IntegrationSettings = TIntegrationSettings();
    RunState = TRunState();
    CalculationProjectOpen = false;
    PauseFormServices = TPauseFormServices();
  }
  void TearDown() override {
    SetSilentMessageBoxes(false);
    RunState = TRunState();
    IntegrationSettings = TIntegrationSettings();
    CalculationProjectOpen = false;
  }
  // Taking the messages empties the store, so boxes with other texts are lost too and a second
  // call counts only what came later.
  static int Boxes(const std::string& Text) {
    int n = 0;
    for (const auto& b : TakeSilentMessages()) n += b.Text == Text;
    return n;
  }
};

TEST_F(PauseFormTest, ProtocolLines) {
  using TLines = std::vector<std::pair<std::string, std::string>>;
  // At the very start: no speed line, no per-step figures.
  TPauseStatistics start;
  start.NextOutputTime = 0.02;
  start.ElapsedSeconds = 0.5;
  const TLines first = PauseProtocolLines(start);
  // With no steps, no evaluations and no model time there is nothing to divide by: the speed, the
  // per-step and per-evaluation lines and the percentage are left out, which leaves six lines.
  const TLines wantFirst = {{LoadString(101), "0.02"}, {LoadString(838), "0.5"},
                            {LoadString(831), "0"},    {LoadString(832), "0"},
                            {LoadString(835), "0"},    {LoadString(833), "0"}};
  EXPECT_EQ(first, wantFirst);

  // 2 s of model time in 4 s, 400 steps of which 10 rejected, 1000
  // evaluations in 3 s of work.
  TPauseStatistics s;
  s.NextOutputTime = 2.02;
  s.OutputTime = 2;
  s.ElapsedSeconds = 4;
  s.WorkSeconds = 3;
  s.Evaluations = 1000;
  s.Steps = 400;
  s.RejectedSteps = 10;
  // The derived figures: 4 s for 2 s of model time is 2, or 1/0.5; 10 of 400 steps is 2.5%; 1000
  // evaluations over 400 steps is 2.5; 2 s over 400 steps is 0.005; 3 s over 1000 evaluations is 3
  // ms.
  const TLines want = {{LoadString(101), "2.02"},      {LoadString(838), "4"},
                       {LoadString(839), "2 (1/0.5)"}, {LoadString(831), "3"},
                       {LoadString(832), "1000"},      {LoadString(835), "400"},
                       {LoadString(833), "10 (2.5%)"}, {LoadString(834), "2.5"},
                       {LoadString(836), "0.005"},     {LoadString(837), "3"}};
  EXPECT_EQ(PauseProtocolLines(s), want);
}

TEST_F(PauseFormTest, ContinueAtTheEndNeedsARaisedEndTime) {
  IntegrationSettings.EndTime = 1;
  IntegrationSettings.OutputStep = 0.25;
  // 1.25 is the end time 1 plus one output step of 0.25, so no output point is left before the
  // end.
  RunState.NextOutputTime = 1.25;  // the run has reached its end time
  TPauseRequest r;
  r.AtEnd = true;
  TPauseForm f(r);
  bool closed = false, interrupted = true;
  f.OnClosed = [&](bool i) {
    closed = true;
    interrupted = i;
  };
  f.show();
  ASSERT_NE(f.NonLinFrame, nullptr);
  EXPECT_TRUE(f.NonLinFrame->PauseMode());
  EXPECT_EQ(f.NonLinFrame->PanelData->parentWidget(), f.tsSolver);
  EXPECT_EQ(PauseForm, &f);

  f.ActionGoOnIntegrationExecute();
  // Continue is refused with error 22, shown once, and the window stays open without calling
  // OnClosed.
  EXPECT_EQ(Boxes(GetErrorText(22)), 1);
  EXPECT_FALSE(closed);
  EXPECT_TRUE(f.isVisible());

  // The end time raised in the frame: Continue closes and the run goes on.
  f.NonLinFrame->seSimulationTime->setValue(2);
  // Takes the frame's edits into IntegrationSettings. The next output time 1.25 then lies before
  // the end time 2, so the second Continue is accepted.
  f.NonLinFrame->SolverChanged();
  EXPECT_DOUBLE_EQ(IntegrationSettings.EndTime, 2);
  f.ActionGoOnIntegrationExecute();
  EXPECT_TRUE(closed);
  EXPECT_FALSE(interrupted);
  EXPECT_EQ(PauseForm, nullptr);
}

// The next output time 5 is well past the end time 1, which would bring error 22 without a
// project. With one open the check is skipped.
TEST_F(PauseFormTest, WithAProjectOpenContinueAlwaysCloses) {
  CalculationProjectOpen = true;
  IntegrationSettings.EndTime = 1;
  RunState.NextOutputTime = 5;
  TPauseForm f(TPauseRequest{});
  bool closed = false;
  f.OnClosed = [&](bool) { closed = true; };
  f.show();
  f.ActionGoOnIntegrationExecute();
  EXPECT_TRUE(closed);
  EXPECT_EQ(Boxes(GetErrorText(22)), 0);
}

TEST_F(PauseFormTest, EscInterruptsAndBatchModeLeavesOnlyContinue) {
  {
    TPauseForm f(TPauseRequest{});
    bool interrupted = false;
    f.OnClosed = [&](bool i) { interrupted = i; };
    f.show();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The key goes to a child button, not to the window, since Esc must also work while a button
    // has the focus.
    QApplication::sendEvent(f.btnContinue, &esc);
    EXPECT_TRUE(interrupted);
    EXPECT_FALSE(f.isVisible());
  }
  // Both services are set, so a missing service cannot be the reason why the buttons are disabled
  // below.
  PauseFormServices.SaveState = [] { return 0; };
  PauseFormServices.SendPauseMessage = [] {};
  TPauseRequest r;
  r.Linear = true;
  // Mode 1 opens the window in batch mode, which SetBatchMode(false) lifts again at the end of the
  // test.
  r.Mode = 1;
  TPauseForm f(r);
  ASSERT_NE(f.LinFrame, nullptr);
  EXPECT_EQ(f.NonLinFrame, nullptr);
  EXPECT_TRUE(f.btnContinue->isEnabled());
  EXPECT_FALSE(f.btnInterrupt->isEnabled());
  EXPECT_FALSE(f.btnSave->isEnabled());
  EXPECT_FALSE(f.btnUser->isEnabled());
  EXPECT_FALSE(f.LinFrame->rgSolver->isEnabled());
  bool closed = false;
  f.OnClosed = [&](bool) { closed = true; };
  f.show();
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&f, &esc);
  EXPECT_FALSE(closed);  // Interrupt is disabled: Esc does nothing
  f.SetBatchMode(false);
  EXPECT_TRUE(f.btnSave->isEnabled());
  EXPECT_TRUE(f.LinFrame->rgSolver->isEnabled());
}

TEST_F(PauseFormTest, SaveReportsItsFailureAndTheMessageReachesTheModel) {
  int messages = 0;
  PauseFormServices.SendPauseMessage = [&] { ++messages; };
  // A result other than 0 is a failure and must bring up an error box.
  PauseFormServices.SaveState = [] { return 47; };
  TPauseForm f(TPauseRequest{});
  f.btnUser->click();
  EXPECT_EQ(messages, 1);
  // Drops anything shown so far, so that the single box counted below comes from Save.
  TakeSilentMessages();
  f.btnSave->click();
  const auto shown = TakeSilentMessages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].DlgType, mtError);
}

TEST_F(PauseFormTest, TheHookWaitsForTheWindowAndRestartsTreesOnAMethodChange) {
  TBdfTree tree;
  tree.Order = 3;
  std::vector<TBdfTree*> trees{&tree};
  TPauseRequest r;
  r.Trees = &trees;
  SetSilentAnswer(mrYes);  // the question of the method change
  // RunPauseWindow blocks, so the user's actions are queued before the call and run inside its
  // event loop. The method question is answered with Yes; a No would put the old method back and
  // leave the tree's order at 3.
  QTimer::singleShot(0, [] {
    ASSERT_NE(PauseForm, nullptr);
    PauseForm->NonLinFrame->rgSolver->SetItemIndex(1);
    PauseForm->NonLinFrame->SolverChanged();
    PauseForm->btnInterrupt->click();
  });
  // True means interrupted. The tree goes from order 3 to 1 because the request's trees reach the
  // frame, which is in pause mode.
  EXPECT_TRUE(RunPauseWindow(r));
  EXPECT_EQ(IntegrationSettings.Method, MethodABM);
  EXPECT_EQ(tree.Order, 1);
  EXPECT_EQ(PauseForm, nullptr);

  QTimer::singleShot(0, [] { PauseForm->btnContinue->click(); });
  // Set before the call, and so before the queued click runs: the next output time must lie within
  // the end time, or Continue would be refused.
  RunState.NextOutputTime = 0.02;
  EXPECT_FALSE(RunPauseWindow(r));

  // Silent: no window at all, the pause interrupts.
  SetSilentMessageBoxes(true);
  bool opened = false;
  QTimer::singleShot(0, [&] { opened = PauseForm != nullptr; });
  EXPECT_TRUE(RunPauseWindow(r));
  // RunPauseWindow returned without waiting, so the timer may still be pending. It is run here,
  // while the captured variable still exists.
  QApplication::processEvents();
  EXPECT_FALSE(opened);
}

// The pause window at its own size, on its solver page and on its
// protocol page, whose figure names read whole.
TEST_F(PauseFormTest, WindowsRenderForTheScreenshots) {
  // Non-zero figures make the protocol page show its full ten lines; a start without steps would
  // give only six.
  RunState.NextOutputTime = 1.02;
  RunState.Evaluations = 120;
  RunState.AcceptedSteps = 50;
  RunState.RejectedSteps = 2;
  TPauseRequest r;
  r.ElapsedSeconds = 0.8;
  r.WorkSeconds = 0.6;
  TPauseForm f(r);
  f.show();
  QApplication::processEvents();
  SaveScreen(f, "pause_window_solver.png", true);
  f.PageControl->setCurrentWidget(f.tsProtocol);
  QApplication::processEvents();
  SaveScreen(f, "pause_window_protocol.png", true);
  EXPECT_EQ(f.lvProtocol->topLevelItemCount(), 10);
}

}  // namespace
