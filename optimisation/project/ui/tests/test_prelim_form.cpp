// The preliminary-analysis window driven through its handlers on the
// generated spring-mass model: a new project without a task, the design
// parameters with their limits, the run stopped and resumed, the lock of a
// computed task, the replay and fit, the hierarchy switched off, and the
// surface page reached from the results page.
#include <gtest/gtest.h>

#include "foundation/ui/tests/ScreenShots.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QString>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QWidget>

#include "foundation/LangTable.h"
#include "optimisation/project/ui/PrelimForm.h"
#include "optimisation/project/ui/SurfaceExport.h"
#include "optimisation/project/ui/tests/TaskWindowFixture.h"
#include "platform/Messages.h"
#include "sim/binding/MainObject.h"
#include "sim/shell/ShellState.h"
#include "sim/shell/ui/CoordFrm.h"
#include "sim/shell/ui/SimulationForm.h"

namespace fs = std::filesystem;

namespace {

class PrelimForm : public TaskWindowTest {
 protected:
  PrelimForm() : TaskWindowTest(vMass) {}

  void SetUp() override {
    TaskWindowTest::SetUp();
    SetSilentAnswer(mrNo);
  }
};

TEST_F(PrelimForm, NewProjectTaskAndParameters) {
  const fs::path Folder = Temp.Path / "newpre";
  std::unique_ptr<TFormPreliminaryAnalysis> W(NewPrelimProjectWindow(Folder.string()));
  ASSERT_NE(W, nullptr);
  EXPECT_TRUE(fs::exists(Folder / "prelim.opt"));
  EXPECT_EQ(W->EditModel->text().toStdString(), LoadString(20300));
  EXPECT_TRUE(W->pcTaskParameters->isHidden());
  EXPECT_EQ(W->windowTitle().toStdString(), "newpre - " + LoadString(20376));
  EXPECT_EQ(W->LabelStatus->text().toStdString(), LoadString(20031));
  // No task: Start stays disabled, the reason in the protocol.
  W->PageControlMain->setCurrentWidget(W->tsRun);
  EXPECT_FALSE(W->btnStart->isEnabled());
  EXPECT_NE(Memo(*W).find(LoadString(20402)), std::string::npos);

  ChooseModel(Library(vMass).string());
  W->EditModelButtonClick();
  TPreliminaryAnalysisProject& P = *W->Project;
  EXPECT_EQ(P.TaskName, "springmass2");
  EXPECT_FALSE(W->pcTaskParameters->isHidden());
  EXPECT_TRUE(fs::exists(Folder / "springmass2" / "VxTask.so"));

  // Parameters from the identifier tree; the same name twice is refused,
  // a third parameter too.
  W->EditParameter = [](TPreOptimumParameter& Q) {
    Q.LowerLimit = Q.Name == "k" ? 150 : 1;
    Q.UpperLimit = Q.Name == "k" ? 250 : 2;
    return true;
  };
  W->ParameterPicked("k");
  ASSERT_EQ(P.ParameterCount(), 1);
  EXPECT_EQ(W->ListViewParameters->topLevelItem(0)->text(1), "[150..250]");
  Boxes();
  W->ParameterPicked("k");
  EXPECT_TRUE(Boxed(Boxes(), FormatText(LoadString(20334), {"k"})));
  EXPECT_EQ(P.ParameterCount(), 1);
  W->ParameterPicked("mass");
  EXPECT_EQ(P.ParameterCount(), 2);
  EXPECT_EQ(P.Approximation->ParameterCount(), 2);
  W->ListViewParametersKeyDown(Qt::Key_Insert);
  EXPECT_TRUE(Boxed(Boxes(), LoadString(20347)));
  EXPECT_EQ(P.ParameterCount(), 2);
  EXPECT_EQ(W->ListViewParameters->topLevelItemCount(), 2);
  // A cancelled dialog leaves nothing behind; delete takes the row.
  W->ListViewParameters->setCurrentItem(W->ListViewParameters->topLevelItem(1));
  W->btnDeleteParameterClick();
  EXPECT_EQ(P.ParameterCount(), 1);
  W->EditParameter = [](TPreOptimumParameter&) { return false; };
  W->ParameterPicked("mass");
  EXPECT_EQ(P.ParameterCount(), 1);
  EXPECT_EQ(W->ListViewParameters->topLevelItemCount(), 1);

  // The same model again changes nothing; another one clears the
  // parameters and removes the previous task.
  W->EditModelButtonClick();
  EXPECT_EQ(P.ParameterCount(), 1);
  ChooseModel(Library(vPlain).string());
  W->EditModelButtonClick();
  EXPECT_EQ(P.TaskName, "springmass");
  EXPECT_EQ(P.ParameterCount(), 0);
  EXPECT_FALSE(fs::exists(Folder / "springmass2"));
}

TEST_F(PrelimForm, RunStopResumeLockReplayAndSurface) {
  const fs::path Folder = Temp.Path / "prelim";
  MakeTask(Folder / "task", vMass);
  MakePreliminaryProject(Folder);
  std::unique_ptr<TFormPreliminaryAnalysis> W(OpenPrelimProjectWindow(Folder.string()));
  ASSERT_NE(W, nullptr);
  TPreliminaryAnalysisProject& P = *W->Project;
  ASSERT_EQ(P.ParameterCount(), 2);
  EXPECT_EQ(W->EditModel->text(), "task");

  // Stopped after three points.
  W->PageControlMain->setCurrentWidget(W->tsRun);
  EXPECT_TRUE(W->btnStart->isEnabled());
  EXPECT_EQ(W->btnStart->text().toStdString(), LoadString(20019));
  const auto Progress = P.OnProgress;
  P.OnProgress = [&] {
    Progress();
    if (P.Running) {
      EXPECT_FALSE(W->btnStart->isEnabled());
      EXPECT_TRUE(W->btnStop->isEnabled());
      EXPECT_FALSE(W->btnClose->isEnabled());
      if (P.ComputedCount == 3) W->btnStopClick();
    }
  };
  W->btnStartClick();
  EXPECT_EQ(P.ComputedCount, 3);
  EXPECT_FALSE(W->Locked);
  W->PageControlMain->setCurrentWidget(W->tsGeneral);
  EXPECT_EQ(W->LabelStatus->text().toStdString(), LoadString(20032));
  W->PageControlMain->setCurrentWidget(W->tsRun);
  EXPECT_EQ(W->btnStart->text().toStdString(), LoadString(20020));
  EXPECT_EQ(W->lbProgress->text().toStdString(), LoadString(20024) + " 3/9");
  // Resumed to the end: the task is locked.
  P.OnProgress = Progress;
  W->btnStartClick();
  ASSERT_TRUE(P.AllComputed());
  EXPECT_TRUE(W->Locked);
  EXPECT_FALSE(W->EditModel->isEnabled());
  EXPECT_FALSE(W->btnAddParameter->isEnabled());
  EXPECT_FALSE(W->btnDeleteParameter->isEnabled());
  EXPECT_TRUE(W->InitialConditionsFrame->ReadOnly);
  W->PageControlMain->setCurrentWidget(W->tsGeneral);
  W->PageControlMain->setCurrentWidget(W->tsRun);
  EXPECT_FALSE(W->btnStart->isEnabled());
  W->ParameterPicked("l0");
  EXPECT_EQ(P.ParameterCount(), 2);

  // The results page asks to replay (answered No); the replay button
  // replays and fits.
  Boxes();
  W->PageControlMain->setCurrentWidget(W->tsResults);
  EXPECT_TRUE(Boxed(Boxes(), LoadString(20353)));
  EXPECT_EQ(W->LabelXVAShouldBeDone->text().toStdString(), LoadString(20356));
  W->btnRunXVAClick();
  EXPECT_TRUE(P.KeyPointResultsExist());
  EXPECT_TRUE(P.ApproximationReady);
  EXPECT_EQ(W->LabelXVAShouldBeDone->text().toStdString(), LoadString(20354));
  EXPECT_EQ(W->GaugeXVA->value(), 9);
  EXPECT_TRUE(W->btnRunAHP->isEnabled());
  for (size_t k = 0; k < 9; ++k) {
    const TRealArray X = P.Approximation->DesignPoint(int32_t(k));
    const double a = P.Approximation->CodedBound();
    const double K = 200 + 50 * X[0] / a, M = 1.5 + 0.5 * X[1] / a;
    EXPECT_NEAR(P.CriterionValues[k], std::sqrt(K / M) / (2 * std::numbers::pi), 1e-3) << k;
  }
  // The surface page offers the criterion.
  TSurfacePage& S = *W->tsResultsSurface;
  EXPECT_TRUE(S.bgCriteriaAndVars->isEnabled());
  EXPECT_FALSE(
      S.CriterionPicker->findItems("Частота", Qt::MatchExactly | Qt::MatchRecursive).isEmpty());

  // An incomplete hierarchy answered No is switched off: the goal page
  // offers to switch it on again.
  P.Hierarchy.Experts(0)->FindScaleList("Частота")->DeleteScale(0);
  W->PageControlMain->setCurrentWidget(W->tsGeneral);
  Boxes();
  W->PageControlMain->setCurrentWidget(W->tsResults);
  EXPECT_TRUE(Boxed(Boxes(), LoadString(20380)));
  EXPECT_FALSE(P.UseHierarchy);
  EXPECT_EQ(W->LabelXVAShouldBeDone->text().toStdString(), LoadString(20379));
  EXPECT_FALSE(W->btnRunXVA->isEnabled());
  W->PageControlMain->setCurrentWidget(W->tsGoalFunction);
  EXPECT_FALSE(W->PanelAHPIsNotInUse->isHidden());
  EXPECT_TRUE(W->PanelAHPIsInUse->isHidden());
  EXPECT_EQ(W->btnTurnOnAHP->text(), "Включить МАИ");
  W->btnTurnOnAHPClick();
  EXPECT_TRUE(P.UseHierarchy);
  EXPECT_TRUE(W->PanelAHPIsNotInUse->isHidden());

  // Clearing the results (answered Yes) unlocks the task.
  QueueSilentAnswer(mrYes);
  W->btnClearResultsClick();
  EXPECT_EQ(P.ComputedCount, 0);
  EXPECT_FALSE(W->Locked);
  EXPECT_FALSE(fs::exists(Folder / "task" / "0.xva"));
}

// The window's event filter: the parameter list takes its keys (- deletes
// the current row) and passes others on, the subsystem edit takes every
// key, Alt+Down in the model edit chooses the model.
TEST_F(PrelimForm, KeysReachTheTaskControls) {
  std::unique_ptr<TFormPreliminaryAnalysis> W(
      NewPrelimProjectWindow((Temp.Path / "keys").string()));
  ASSERT_NE(W, nullptr);
  int Chooser = 0;
  ChooseObjectFolder = [&](const std::string&, const std::string&, const std::string&,
                           const std::string&) {
    ++Chooser;
    return Library(vMass).string();
  };
  W->EditModelButtonClick();
  ASSERT_EQ(Chooser, 1);
  W->EditParameter = [](TPreOptimumParameter&) { return true; };
  W->ParameterPicked("k");
  ASSERT_EQ(W->Project->ParameterCount(), 1);
  auto Press = [](QWidget* To, int Key, Qt::KeyboardModifiers Mods = Qt::NoModifier) {
    QKeyEvent E(QEvent::KeyPress, Key, Mods);
    return QCoreApplication::sendEvent(To, &E);
  };
  W->ListViewParameters->setCurrentItem(W->ListViewParameters->topLevelItem(0));
  Press(W->ListViewParameters, Qt::Key_A);
  EXPECT_EQ(W->Project->ParameterCount(), 1);
  EXPECT_TRUE(Press(W->ListViewParameters, Qt::Key_Minus));
  EXPECT_EQ(W->Project->ParameterCount(), 0);
  EXPECT_EQ(W->ListViewParameters->topLevelItemCount(), 0);
  const QString Subsystem = W->ceSubsystem->text();
  EXPECT_TRUE(Press(W->ceSubsystem, Qt::Key_X));
  EXPECT_EQ(W->ceSubsystem->text(), Subsystem);
  EXPECT_EQ(Chooser, 1);
  EXPECT_TRUE(Press(W->EditModel, Qt::Key_Down, Qt::AltModifier));
  EXPECT_EQ(Chooser, 2);
}

// The main window's commands open one window at a time: a second reopening
// brings the open one to the front, a folder without a project reports that
// it did not open, a closed window frees itself.
TEST_F(PrelimForm, TheCommandsOpenOneWindowAtATime) {
  const fs::path Folder = Temp.Path / "hosted";
  delete NewPrelimProjectWindow(Folder.string());
  const TSimulationCommandHooks Saved = SimulationCommandHooks;
  InstallPreliminaryAnalysisWindows();
  auto Windows = [] {
    std::vector<TFormPreliminaryAnalysis*> W;
    for (QWidget* T : QApplication::topLevelWidgets())
      if (auto* F = dynamic_cast<TFormPreliminaryAnalysis*>(T)) W.push_back(F);
    return W;
  };
  ASSERT_TRUE(Windows().empty());
  SimulationCommandHooks.PreAnalysisReopen(Folder.string());
  ASSERT_EQ(Windows().size(), 1u);
  TFormPreliminaryAnalysis* W = Windows()[0];
  EXPECT_TRUE(W->isVisible());
  EXPECT_TRUE(W->testAttribute(Qt::WA_DeleteOnClose));
  EXPECT_TRUE(ProjectWindowOpen);
  SimulationCommandHooks.PreAnalysisReopen((Temp.Path / "none").string());
  EXPECT_EQ(Windows().size(), 1u);

  W->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(Windows().empty());
  EXPECT_FALSE(ProjectWindowOpen);
  EXPECT_THROW(SimulationCommandHooks.PreAnalysisReopen((Temp.Path / "none").string()),
               std::runtime_error);
  EXPECT_TRUE(Windows().empty());
  SimulationCommandHooks = Saved;
}

TEST_F(PrelimForm, WindowsRenderForTheScreenshots) {
  const char* Out = std::getenv("VX_SCREENS_DIR");
  if (!Out) GTEST_SKIP() << "VX_SCREENS_DIR not set";
  auto Save = [&](QWidget* W, const std::string& Name) {
    W->show();
    QApplication::processEvents();
    SaveScreen(*W, Name + ".png");
  };
  const fs::path Folder = Temp.Path / "prelim";
  MakeTask(Folder / "task", vMass);
  MakePreliminaryProject(Folder);
  std::unique_ptr<TFormPreliminaryAnalysis> W(OpenPrelimProjectWindow(Folder.string()));
  ASSERT_NE(W, nullptr);
  Save(W.get(), "prelim_description");
  W->pcTaskParameters->setCurrentWidget(W->tsGnIdent);
  Save(W.get(), "prelim_identifiers");
  W->PageControlMain->setCurrentWidget(W->tsRun);
  W->btnStartClick();
  Save(W.get(), "prelim_run");
  W->PageControlMain->setCurrentWidget(W->tsGoalFunction);
  Save(W.get(), "prelim_goal");
  QueueSilentAnswer(mrYes);
  W->PageControlMain->setCurrentWidget(W->tsResults);
  Save(W.get(), "prelim_results_xva");
  TSurfacePage& S = *W->tsResultsSurface;
  S.CriterionPicker->setCurrentItem(
      S.CriterionPicker->findItems("Частота", Qt::MatchExactly | Qt::MatchRecursive)[0]);
  W->PageControlResults->setCurrentWidget(W->tsResultsSurface);
  Save(W.get(), "prelim_results_surface");
  S.sePointsNumber->setValue(5);
  TFormExportSurface* T = S.btnShowInNewWindowClick();
  ASSERT_NE(T, nullptr);
  Save(T, "surface_text_window");
  delete T;
  S.ExecStyleDialog = [&](TFormTableExportStyle& D) {
    Save(&D, "surface_export_style");
    return false;
  };
  S.btnStyleClick();
}

}  // namespace
