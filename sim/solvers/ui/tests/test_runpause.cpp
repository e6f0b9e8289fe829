// Esc, space and other keys during an interactive run of a small
// oscillator (q'' = -4 q, q(0) = 1): the pause window opens inside the run,
// a method chosen in its solver frame restarts the tree at order 1 and the
// run goes on with the new method on the analytic solution cos(2 t).
#include <gtest/gtest.h>

#include <QApplication>
#include <QObject>
#include <QTimer>
#include <cmath>
#include <filesystem>

#include "elementbase/MessageLog.h"
#include "foundation/LangTable.h"
#include "platform/KeyBuffer.h"
#include "platform/Messages.h"
#include "platform/ui/tests/UiTestApp.h"
#include "sim/solvers/tests/OscillatorModel.h"
#include "sim/solvers/ui/NonLinSolverForm.h"
#include "sim/solvers/ui/PauseForm.h"

namespace {

class RunPauseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureWidgetApp();
    LoadStringTableFrom(std::filesystem::path(VX_SOURCE_ROOT) / "lang" / "vx.rsc");
    SetSilentAnswer(mrYes);  // the question of a method change
    TakeSilentMessages();
    IntegrationSettings = TIntegrationSettings();
    IntegrationSettings.EndTime = 2;
    IntegrationSettings.OutputStep = 0.1;
    IntegrationSettings.Tolerance = 1e-8;
    RunState = TRunState();
    TKeyBuffer::Instance().Clear();
    InstallPauseWindow();
  }
  void TearDown() override {
    SetPauseWindowHook({});
    TKeyBuffer::Instance().Clear();
    BatchMode = 0;
    RunState = TRunState();
    IntegrationSettings = TIntegrationSettings();
  }
  // The oscillator with Key pushed once the output point PressAt is written.
  static void PressAt(TOscillatorModel& m, double At, int32_t Key) {
    auto out = m.Run.OutputPoint;
    m.Run.OutputPoint = [out, At, Key, pressed = false](double t) mutable {
      out(t);
      if (!pressed && t >= At - 1e-9) {
        pressed = true;
        TKeyBuffer::Instance().PushKey(Key, true);
      }
    };
  }
  static double WorstError(const TOscillatorModel& m) {
    double worst = 0;
    for (const auto& [t, q] : m.Outputs) worst = std::max(worst, std::fabs(q - std::cos(2 * t)));
    return worst;
  }
};

TEST_F(RunPauseTest, EscPausesAndAMethodChangeRestartsTheTree) {
  struct TCase {
    int32_t From, ToItem, To;
    int32_t Key;
  };
  const TCase cases[] = {{MethodBDF, 1, MethodABM, VK_ESCAPE},
                         {MethodABM, 2, MethodPark, VK_SPACE},
                         {MethodPark, 0, MethodBDF, VK_ESCAPE},
                         {MethodBDF, 3, MethodGearNonLinear, VK_SPACE},
                         {MethodGearNonLinear, 1, MethodABM, VK_ESCAPE}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.From);
    SetUp();
    IntegrationSettings.Method = c.From;
    TOscillatorModel m(1.0, 0.0);
    m.Force = [&m](double q, double) { return -m.Mass * 4.0 * q; };
    PressAt(m, 0.5, c.Key);
    int windows = 0;
    int32_t orderBefore = 0, orderAfter = -1;
    double pausedAt = -1;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
      if (PauseForm == nullptr || !PauseForm->isVisible()) return;
      if (++windows == 1) {
        pausedAt = RunState.t;
        orderBefore = m.Tree.Order;
        PauseForm->NonLinFrame->rgSolver->SetItemIndex(c.ToItem);
        PauseForm->NonLinFrame->SolverChanged();
        orderAfter = m.Tree.Order;
        PauseForm->btnContinue->click();
      } else {
        PauseForm->btnInterrupt->click();  // the end-of-run pause
      }
    });
    timer.start(0);
    ASSERT_EQ(RunIntegration(m.Run, RunModeFull), 0);
    timer.stop();
    EXPECT_EQ(windows, 2);
    EXPECT_GT(pausedAt, 0.5);
    EXPECT_LT(pausedAt, 0.6 + 1e-9);
    EXPECT_GT(orderBefore, 1);
    EXPECT_EQ(orderAfter, 1);
    EXPECT_EQ(IntegrationSettings.Method, c.To);
    ASSERT_FALSE(m.Outputs.empty());
    EXPECT_NEAR(m.Outputs.back().first, 2.0, 0.2 + 1e-9);
    EXPECT_LT(WorstError(m), 1e-4);
    EXPECT_FALSE(TKeyBuffer::Instance().PeekKey().has_value());
  }
}

// Any other key goes to the model as message 180 and does not pause; in a
// batch run keys are not read and no window opens.
TEST_F(RunPauseTest, OtherKeysGoToTheModelAndBatchRunsReadNoKeys) {
  for (bool batch : {false, true}) {
    SCOPED_TRACE(batch);
    SetUp();
    BatchMode = batch ? 1 : 0;
    IntegrationSettings.Method = MethodBDF;
    TOscillatorModel m(1.0, 0.0);
    m.Force = [&m](double q, double) { return -m.Mass * 4.0 * q; };
    PressAt(m, 0.3, batch ? VK_ESCAPE : 'A');
    std::vector<int32_t> keys;
    m.Run.SendKeyMessage = [&](int32_t Key) { keys.push_back(Key); };
    int windows = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
      if (PauseForm == nullptr || !PauseForm->isVisible()) return;
      ++windows;
      PauseForm->btnInterrupt->click();
    });
    timer.start(0);
    ASSERT_EQ(RunIntegration(m.Run, RunModeFull), 0);
    timer.stop();
    EXPECT_EQ(windows, batch ? 0 : 1);  // interactive: only the end-of-run pause
    EXPECT_EQ(keys, batch ? std::vector<int32_t>{} : std::vector<int32_t>{'a'});
    EXPECT_NEAR(m.Outputs.back().first, 2.0, 0.02);  // the last step may pass the end
  }
}

}  // namespace
