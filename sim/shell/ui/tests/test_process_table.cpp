// The process table that follows runs: check states carried from one table
// to the next (a replay keeps boxes 3 to 8 as they were), "-" for every
// unticked quantity through a run, the iterations caption for Park's
// methods, the gauge at 100 at the end time, no table in batch runs; the
// model-library message window.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <filesystem>

#include "elementbase/MessageLog.h"
#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "foundation/tests/RegistryTestFixture.h"
#include "model/Joints.h"
#include "platform/Messages.h"
#include "platform/ui/tests/UiTestApp.h"
#include "sim/binding/ElementServices.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimBuild.h"
#include "sim/binding/SimRun.h"
#include "sim/binding/SimServices.h"
#include "sim/shell/ui/DmSimulation.h"
#include "sim/shell/ui/ProcessInfoTable.h"
#include "sim/shell/ui/tests/SimShellTestSupport.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/RunLoop.h"
#include "sim/solvers/RunState.h"

namespace fs = std::filesystem;

namespace {

class ProcessTableTest : public TRegistryTestFixture {
 protected:
  void SetUp() override {
    TRegistryTestFixture::SetUp();
    StartSimulatorServices();
    SetSilentMessageBoxes(true);
    TakeSilentMessages();
    Saved = IntegrationSettings;
    RememberedProcessChecks.fill(false);
    InstallProcessTableFeed();
  }
  void TearDown() override {
    delete ProcessInfoTable;
    RemoveProcessTableFeed();
    MainObject.CloseModel();
    IntegrationSettings = Saved;
    BatchMode = 0;
    SetSilentMessageBoxes(false);
    TRegistryTestFixture::TearDown();
  }
  // The pendulum example (built-in equations), run for 1 s in steps of 0.1.
  void OpenPendulum() {
    const fs::path F = Dir / "pendulum";
    fs::create_directories(F);
    fs::copy_file(fs::path(VX_SOURCE_ROOT) / "examples" / "pendulum" / "input.dat",
                  F / "input.dat");
    ASSERT_TRUE(MainObject.OpenModelFolder(F));
    IntegrationSettings.EndTime = 1;
    IntegrationSettings.OutputStep = 0.1;
    IntegrationSettings.Method = MethodBDF;
  }
  static void Tick(TProcessInfoTable& T, int Number, bool On) {
    QCheckBox* C = T.CheckBoxes[size_t(Number - 1)];
    if (C->isChecked() != On) C->click();
  }
  static std::array<bool, 8> Boxes(const TProcessInfoTable& T) {
    std::array<bool, 8> B{};
    for (size_t i = 0; i < 8; ++i) B[i] = T.CheckBoxes[i]->isChecked();
    return B;
  }
  TdmSimulation Module;
  TIntegrationSettings Saved;
};

TEST_F(ProcessTableTest, CheckStatesAreCarriedToTheNextTable) {
  auto* T = new TProcessInfoTable;
  ASSERT_EQ(ProcessInfoTable, T);
  ASSERT_EQ(Module.WindowList.size(), 1u);  // registered at creation
  T->Reset(0);
  EXPECT_EQ(Boxes(*T), (std::array<bool, 8>{}));
  for (int n : {1, 3, 6}) Tick(*T, n, true);
  delete T;
  EXPECT_EQ(ProcessInfoTable, nullptr);
  EXPECT_TRUE(Module.WindowList.empty());
  const std::array<bool, 8> Run{true, false, true, false, false, true, false, false};
  EXPECT_EQ(RememberedProcessChecks, Run);

  T = new TProcessInfoTable;
  T->Reset(0);
  EXPECT_EQ(Boxes(*T), Run);
  for (QCheckBox* C : T->CheckBoxes) EXPECT_TRUE(C->isEnabled());

  // A replay: boxes 1 and 2 only; what it changes there is kept, boxes 3
  // to 8 stay as the run left them.
  T->Reset(1);
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(T->CheckBoxes[i]->isEnabled(), i < 2) << i;
  Tick(*T, 1, false);
  Tick(*T, 2, true);
  delete T;
  const std::array<bool, 8> Replayed{false, true, true, false, false, true, false, false};
  EXPECT_EQ(RememberedProcessChecks, Replayed);

  // The pause button raises the run's pause request; Reset clears it.
  T = new TProcessInfoTable;
  T->btnPause->click();
  EXPECT_TRUE(RunState.Pause);
  T->Reset(0);
  EXPECT_FALSE(RunState.Pause);
  EXPECT_EQ(Boxes(*T), Replayed);
}

TEST_F(ProcessTableTest, ParkAndGearNonlinearShowIterations) {
  const std::string Order = "Порядок/итерации";
  struct TCase {
    int32_t Method;
    std::string Caption;
  };
  const TCase Cases[] = {{MethodBDF, Order},
                         {MethodABM, Order},
                         {MethodPark, LoadString(413)},
                         {MethodGearNonLinear, LoadString(413)}};
  for (const TCase& C : Cases) {
    TProcessInfoTable T;
    IntegrationSettings.Method = C.Method;
    T.Reset(0);
    EXPECT_EQ(T.CheckBoxes[4]->text().toStdString(), C.Caption) << C.Method;
    if (C.Caption != Order) {
      EXPECT_EQ(T.CheckBoxes[4]->toolTip().toStdString(), LoadString(414));
    }
  }
}

TEST_F(ProcessTableTest, ARunFeedsTheTableAndItsGaugeEndsAt100) {
  OpenPendulum();
  // All boxes clear: every label shows "-" although the run fed them.
  ASSERT_EQ(RunOpenModel(RunModeFull), 0);
  ASSERT_NE(ProcessInfoTable, nullptr);
  TProcessInfoTable* T = ProcessInfoTable;
  for (QLabel* L : T->Labels) EXPECT_EQ(L->text().toStdString(), "-");
  EXPECT_EQ(T->Gauge->value(), 100);

  // Model time, step size and order ticked when the table went: the next
  // run's new table ends with the end time, a step of the run and a BDF
  // order.
  for (int n : {1, 4, 5}) Tick(*T, n, true);
  delete T;
  ASSERT_EQ(RunOpenModel(RunModeFull), 0);
  T = ProcessInfoTable;
  ASSERT_NE(T, nullptr);
  const double Step = T->Labels[3]->text().toDouble();
  EXPECT_GT(Step, 0.0);
  EXPECT_LE(Step, 0.1 + 1e-12);
  // The last output point is the first tree time at or past the end time.
  const double Last = T->Labels[0]->text().toDouble();
  EXPECT_GE(Last, 1.0);
  EXPECT_LE(Last - 1.0, Step + 1e-4);
  const int Order = T->Labels[4]->text().toInt();
  EXPECT_GE(Order, 1);
  EXPECT_LE(Order, 5);
  EXPECT_EQ(T->Labels[1]->text().toStdString(), "-");
  EXPECT_EQ(T->Gauge->value(), 100);

  // The force test feeds nothing.
  T->Gauge->setValue(0);
  ASSERT_EQ(RunOpenModel(RunModeForceTest), 0);
  EXPECT_EQ(T->Gauge->value(), 0);
}

// With finish conditions in force the gauge follows their own measure (a
// run ended by an angle condition past the end time), their time limit,
// or is hidden when neither tells how far the run is.
TEST_F(ProcessTableTest, FinishConditionsDriveTheGauge) {
  OpenPendulum();
  struct TCase {
    double Limit;      // the run ends at this model time
    bool Measure;      // the conditions give their own share: t / Limit
    double TimeLimit;  // their time limit (0: none)
    int Gauge;         // -1: hidden
  };
  const TCase Cases[] = {{0.5, true, 0, 100}, {0.5, false, 1.0, 50}, {0.5, false, 0, -1}};
  const auto Old = AttachFinishConditions;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.TimeLimit);
    AttachFinishConditions = [&C](TRunModel& M) {
      M.HasFinishConditions = true;
      M.FinishConditionsPending = [&C] { return RunState.t < C.Limit - 1e-9; };
      M.FinishProgress = [&C] { return C.Measure ? RunState.t / C.Limit : -1.0; };
      M.FinishTimeLimit = C.TimeLimit;
    };
    ASSERT_EQ(RunOpenModel(RunModeFull), 0);
    ASSERT_NE(ProcessInfoTable, nullptr);
    const QProgressBar* G = ProcessInfoTable->Gauge;
    if (C.Gauge < 0) {
      EXPECT_TRUE(G->isHidden());
    } else {
      // The last output point lies at or just past the limit (one step).
      EXPECT_FALSE(G->isHidden());
      EXPECT_GE(G->value(), C.Gauge);
      EXPECT_LE(G->value(), std::min(C.Gauge + 10, 100));
    }
  }
  AttachFinishConditions = Old;
  // Without them the end time rules again.
  ASSERT_EQ(RunOpenModel(RunModeFull), 0);
  EXPECT_FALSE(ProcessInfoTable->Gauge->isHidden());
  EXPECT_EQ(ProcessInfoTable->Gauge->value(), 100);
}

TEST_F(ProcessTableTest, NoTableInBatch) {
  OpenPendulum();
  BatchMode = 1;
  ASSERT_EQ(RunOpenModel(RunModeFull), 0);
  EXPECT_EQ(ProcessInfoTable, nullptr);
  BatchMode = 0;
  ASSERT_EQ(RunOpenModel(RunModeBatchCalc), 0);
  EXPECT_EQ(ProcessInfoTable, nullptr);
}

TEST_F(ProcessTableTest, LibraryMessageWindowComesAndGoes) {
  ASSERT_TRUE(ServiceHooks.ShowProgressText);
  ServiceHooks.ShowProgressText("step 1");
  ASSERT_NE(ProcessMessageForm, nullptr);
  TProcessMessageForm* F = ProcessMessageForm;
  ServiceHooks.ShowProgressText("step 2");
  EXPECT_EQ(ProcessMessageForm, F);  // one window, its text replaced
  EXPECT_EQ(F->TextLabel->text().toStdString(), "step 2");
  ServiceHooks.HideProgressText();
  EXPECT_EQ(ProcessMessageForm, nullptr);
}

}  // namespace
