// The project window, offscreen through its handlers: the pendulum project
// made from the window alone (new-project dialog, family from a generated
// pendulum, a level of the rod length through the parameter form), run
// through the run button with its protocol and gauge, the same project
// file as the headless path writes, the check that disables the run, and
// the project forgotten once the window has closed.
#include <gtest/gtest.h>

#include <signal.h>
#include "foundation/ui/tests/ScreenShots.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QBarSeries>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFontMetricsF>
#include <QFrame>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGroupBox>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QListWidgetItem>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QString>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "analysis/statistics/Functionals.h"
#include "apps/common/ui/ElemListFrm.h"
#include "elementbase/ReadUtil.h"
#include "elementbase/ui/IdentFrm.h"
#include "foundation/Globals.h"
#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "foundation/ui/tests/CaptionLanguage.h"
#include "model/VXObject.h"
#include "multivariant/ComplexConditionItems.h"
#include "multivariant/NetJob.h"
#include "multivariant/tests/MultivariantTestSupport.h"
#include "multivariant/tests/PendulumProject.h"
#include "multivariant/ui/ComplexConditionForms.h"
#include "multivariant/ui/ComplexValueForms.h"
#include "multivariant/ui/ConditionForms.h"
#include "multivariant/ui/FinishConditionForm.h"
#include "multivariant/ui/NewProjectDialog.h"
#include "multivariant/ui/ProjectPickers.h"
#include "multivariant/ui/ProjectWindow.h"
#include "multivariant/ui/ResultsWindow.h"
#include "multivariant/ui/SummaryWizards.h"
#include "multivariant/ui/TemplateForm.h"
#include "multivariant/ui/tests/ProjectReopen.h"
#include "platform/Messages.h"
#include "platform/Text.h"
#include "platform/tests/support/FileText.h"
#include "platform/ui/tests/UiTestApp.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimRun.h"
#include "sim/binding/tests/BindingTestSupport.h"
#include "sim/shell/ShellState.h"
#include "sim/shell/SimulatorOptions.h"
#include "sim/shell/ui/CoordFrm.h"
#include "sim/shell/ui/SimulationForm.h"
#include "sim/solvers/StateFiles.h"
#include "sim/solvers/ui/LinSolverForm.h"
#include "sim/solvers/ui/NonLinSolverForm.h"
#include "sim/variables/VariableInfo.h"
#include "sim/variables/VariableList.h"
#include "sim/variables/ui/VXListView.h"
#include "sim/variables/ui/windows/VarListForm.h"
#include "sim/varmodel/VariableLists.h"

namespace fs = std::filesystem;

namespace {

std::string Vxsimul() { return (fs::path(VX_BUILD_ROOT) / "bin" / "vxsimul").string(); }

// The project window W closed by its "Закрыть" with nothing to save, and
// gone.
template <class TWindow>
void CloseUnsaved(const TWindow& W) {
  W->Project->SetModified(false);
  W->btnClose->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The project P started in Proj, run by vxsimul, its template with the
// condition mass (2, 6).
void StartMassProject(TMultiVariantCalculation& P, const fs::path& Proj) {
  fs::create_directories(Proj);
  P.SetProjectFolder(Proj);
  P.SimulProgram = Vxsimul();
  auto* Mass = P.Template.Conditions.Add<TNumberConditionItem>();
  Mass->Name = "mass";
  Mass->ValueList.ParseValues("[2, 6]");
}

// The project B started in Folder with the pendulum's family "swing".
void StartSwingProject(TMultiVariantCalculation& B, const fs::path& Folder) {
  fs::create_directories(Folder);
  B.SetProjectFolder(Folder);
  ASSERT_TRUE(B.CopyModelToFamily(PendulumModel(), "swing", false));
  B.AddFamily()->SetFolder("swing");
}

// The pendulum's family N added to P: its m linked to the condition mass,
// its level the lengths 0.5 and 1 (from l = 0.25, m = 2), the finish
// conditions of a new set (model time above 10), the example's variables
// recorded.
void AddMassLengthsFamily(TMultiVariantCalculation& P, const char* N) {
  ASSERT_TRUE(P.CopyModelToFamily(PendulumModel(), N, false));
  TFamily* F = P.AddFamily();
  ASSERT_TRUE(F->SetFolder(N));
  F->ConditionLinks[0] = {"m"};
  TVariableParameter* L = F->AddLevel()->AddParameter();
  L->Name = "l";
  L->ValueList.ParseValues("[0.5, 1]");
  WriteAll(F->FamilyFile(".par"), "par\r\nl = 0.25\r\nm = 2\r\n");
  ASSERT_TRUE(TFinishConditions().SaveToFile(F->FamilyFile(".fin")));
  fs::copy_file(fs::path(VX_SOURCE_ROOT) / "examples" / "pendulum" / "pend.var",
                F->FamilyFile(".var"), fs::copy_options::overwrite_existing);
  ASSERT_TRUE(F->LoadVariables());
}

class ProjectWindowTest : public TFolderBatchTest {
 protected:
  // The project in Folder reopened by the program's command, its window
  // shown (null when none opened).
  static QPointer<TFormMVC> ReopenShown(const fs::path& Folder) {
    InstallMultiVariantWindows();
    SimulationCommandHooks.MvcReopen(Folder.string());
    QPointer<TFormMVC> A = OpenProjectWindow();
    if (!A.isNull()) {
      EXPECT_TRUE(QTest::qWaitForWindowExposed(A->window()));
    }
    return A;
  }
  void SetUp() override {
    EnsureWidgetApp();
    TFolderBatchTest::SetUp();
    BatchMode = 0;
    TakeSilentMessages();
    ASSERT_TRUE(fs::exists(PendulumModel() / "VxTask.so"));
    FSavedEdit = EditVariableParameter;
    FSavedBinding = EditFamilyCondition;
  }
  void TearDown() override {
    EditVariableParameter = FSavedEdit;
    EditFamilyCondition = FSavedBinding;
    delete W;
    MainObject.CloseModel();
    SetSilentAnswer(mrNo);
    TFolderBatchTest::TearDown();
  }
  // The parameter form answers: a loop first, values typed into a list
  // when Values is not empty.
  void FormAnswers(int Count, double First, double Last, std::vector<double> Values = {}) {
    EditVariableParameter = [=](TVariableParameter& P) {
      TFormParamModification F;
      F.SetParameter(&P);
      if (Values.empty()) {
        F.rgTypeClick(1);
        F.edIteration->setValue(Count);
        F.edIntervalStart->setText(QString::number(First));
        F.edIntervalEnd->setText(QString::number(Last));
      } else {
        F.rgTypeClick(0);
        F.rgValues->selectAll();
        F.btnDeleteValueClick();
        for (double V : Values) {
          F.edValue->setText(QString::number(V));
          F.btnAddValueClick();
        }
      }
      F.btnOkClick();
      return F.result() == QDialog::Accepted;
    };
  }
  // The pendulum project made through the window's handlers.
  void MakeProjectThroughTheWindow() {
    TFormNewMVCProject D;
    D.DirectoryEdit->setText(QString::fromStdString((Root / "proj").string()));
    QueueSilentAnswer(mrYes);
    D.btnCreateClick();
    ASSERT_EQ(D.ChosenFolder, (Root / "proj").string());
    W = NewMvcProjectWindow(nullptr, D.ChosenFolder);
    ASSERT_NE(W, nullptr);
    EXPECT_EQ(MultiVariantProject, W->Project);
    W->Project->SimulProgram = Vxsimul();
    W->ChooseFamilyModel = [] { return PendulumModel().string(); };
    W->PageControl->setCurrentIndex(2);
    W->btnFamilyAddClick();
    ASSERT_EQ(W->Project->FamilyCount(), 1);
    ASSERT_EQ(W->CurrentFamily, &W->Project->Families(0));
    EXPECT_EQ(W->lvFamilies->count(), 1);
    EXPECT_TRUE(W->pcAlternative->isVisibleTo(W));
    // No railway model: no wheel-rail page.
    EXPECT_FALSE(W->pcAlternative->isTabVisible(W->pcAlternative->indexOf(W->tsRailWayWheel)));
    W->sbAddLevelClick();
    ASSERT_EQ(W->tvHierarchy->topLevelItemCount(), 1);
    W->tvHierarchy->setCurrentItem(W->tvHierarchy->topLevelItem(0));
    // A loop of five from 0.25 to 4, then a list of five lengths.
    FormAnswers(5, 0.25, 4);
    W->AddParameterNamed("l");
    TFamilyLevel& L = W->CurrentFamily->Levels(0);
    ASSERT_EQ(L.ParameterCount(), 1);
    EXPECT_EQ(L.Name, "l");  // a default level name follows its first identifier
    EXPECT_EQ(L.Parameters(0).Kind, 1);
    EXPECT_DOUBLE_EQ(L.Parameters(0).Values(1), 1.1875);
    FormAnswers(0, 0, 0, {0.25, 0.5, 1, 2, 4});
    W->tvHierarchy->setCurrentItem(W->tvHierarchy->topLevelItem(0)->child(0));
    W->sbEditParameterClick();
    EXPECT_EQ(L.Parameters(0).Kind, 0);
    EXPECT_EQ(L.Parameters(0).ValueList.Items, (std::vector<double>{0.25, 0.5, 1, 2, 4}));
    EXPECT_EQ(W->tvHierarchy->topLevelItem(0)->child(0)->childCount(), 5);
    // The tree of alternatives: five experiments, all enabled.
    W->pcAlternative->setCurrentWidget(W->tsTree);
    EXPECT_EQ(W->lvAlternatives->topLevelItemCount(), 5);
    EXPECT_EQ(W->lvAlternatives->topLevelItem(4)->text(1).toStdString(), "l=4");
  }
  TFormMVC* W = nullptr;
  std::function<bool(TVariableParameter&)> FSavedEdit;
  std::function<bool(TFamily&, const TConditionList&, int32_t)> FSavedBinding;
};

TEST_F(ProjectWindowTest, PendulumProjectMadeAndRunFromTheWindow) {
  MakeProjectThroughTheWindow();
  // The identifier editor shows the family's model; a value changed there
  // reaches the family's .par when the page is left.
  W->pcAlternative->setCurrentWidget(W->tsIdentifiers);
  ASSERT_NE(CurrentModel(), nullptr);
  EXPECT_EQ(W->IdentifierEditor->List, CurrentModel()->GetIdentifierList());
  TIdentifier* Mass = CurrentModel()->GetIdentifierList()->FindByName("m");
  ASSERT_NE(Mass, nullptr);
  Mass->SetExpression("2.5");
  Mass->SetValue(2.5);
  W->pcAlternative->setCurrentWidget(W->tsInitial);
  EXPECT_NE(ReadAll(W->CurrentFamily->FamilyFile(".par")).find("m = 2.5"), std::string::npos)
      << ReadAll(W->CurrentFamily->FamilyFile(".par"));
  // The integrator page shows the nonlinear solver frame; leaving it
  // writes the family's run configuration.
  W->pcAlternative->setCurrentWidget(W->tsIntegratorParameters);
  EXPECT_TRUE(W->NonLinSolver->PanelData->isVisibleTo(W));
  EXPECT_FALSE(W->LinSolver->PanelData->isVisibleTo(W));
  W->pcAlternative->setCurrentWidget(W->tsHierarchy);
  EXPECT_TRUE(ReadAll(W->CurrentFamily->FamilyFile(".icf")).starts_with("icf"));
  W->PageControl->setCurrentIndex(3);
  EXPECT_TRUE(W->btnRun->isEnabled());
  EXPECT_EQ(W->Gauge->maximum(), 5);
  EXPECT_EQ(W->Gauge->value(), 0);
  EXPECT_EQ(W->btnRun->text().toStdString(), LoadString(20019));
  W->cbSaveXVA->setChecked(true);
  EXPECT_TRUE(W->Project->SaveXva);
  W->miClearProtocolClick();
  W->btnRunClick();
  EXPECT_EQ(W->Gauge->value(), 5);
  EXPECT_EQ(W->Gauge->maximum(), 5);
  EXPECT_EQ(W->lbProgress->text().toStdString(), LoadString(20024) + " 5/5");
  EXPECT_FALSE(W->btnRun->isEnabled());
  EXPECT_EQ(W->LabelStatus->text().toStdString(), LoadString(20033));
  // The memo holds the run's start, one start and one end line per
  // experiment, and the end.
  const std::string Memo = W->MemoProtocol->toPlainText().toStdString();
  auto Count = [&](const std::string& S) {
    size_t N = 0;
    for (size_t P = Memo.find(S); P != std::string::npos; P = Memo.find(S, P + 1)) ++N;
    return N;
  };
  EXPECT_EQ(Count(LoadString(20007)), 1u) << Memo;
  EXPECT_EQ(Count(LoadString(20011)), 5u) << Memo;
  EXPECT_EQ(Count(LoadString(20014)), 5u) << Memo;
  EXPECT_EQ(Count(LoadString(20017)), 1u) << Memo;
  // Every experiment's recording exists.
  TFamily& F = W->Project->Families(0);
  for (int32_t i = 0; i < 5; ++i) {
    TResultNode* N = F.FindResultNode({i});
    ASSERT_TRUE(N && N->Computed) << i;
    EXPECT_GT(fs::file_size(F.FolderPath() / (N->ResultName + ".xva")), 100u);
  }

  // The same project made headlessly writes the same project file.
  {
    TMultiVariantCalculation P;
    fs::create_directories(Root / "headless");
    P.SetProjectFolder(Root / "headless");
    ASSERT_TRUE(P.CopyModelToFamily(PendulumModel(), "pendulum", false));
    TFamily* H = P.AddFamily();
    H->SetFolder("pendulum");
    H->SyncConditionLinks(P.Template.Conditions);
    TFamilyLevel* L = H->AddLevel();
    L->Name = "l";
    TVariableParameter* V = L->AddParameter();
    V->Name = "l";
    V->Loop.PointCount = 5;
    V->Loop.First = 0.25;
    V->Loop.Last = 4;
    V->Loop.Generate(false);
    for (double X : {0.25, 0.5, 1.0, 2.0, 4.0}) V->ValueList.AddValue(false, X);
    P.SetSaveXva(true);
    ASSERT_TRUE(P.SaveProject());
    EXPECT_EQ(ReadAll(Root / "proj" / "multi.mvc"), ReadAll(Root / "headless" / "multi.mvc"));
  }

  // Removing the level fails the check: the run button is disabled and the
  // memo shows why.
  W->PageControl->setCurrentIndex(2);
  W->pcAlternative->setCurrentWidget(W->tsHierarchy);
  W->tvHierarchy->setCurrentItem(W->tvHierarchy->topLevelItem(0));
  QueueSilentAnswer(mrYes);
  W->sbDelLevelClick();
  EXPECT_EQ(W->CurrentFamily->LevelCount(), 0);
  W->PageControl->setCurrentIndex(3);
  EXPECT_FALSE(W->btnRun->isEnabled());
  EXPECT_NE(W->MemoProtocol->toPlainText().toStdString().find(
                FormatText(LoadString(20003), {"pendulum"})),
            std::string::npos)
      << W->MemoProtocol->toPlainText().toStdString();

  // Closing asks to save the changed project (No); the window then lets
  // the project go and a late server message is ignored.
  TakeSilentMessages();
  QueueSilentAnswer(mrNo);
  EXPECT_TRUE(W->close());
  EXPECT_EQ(TakeSilentMessages().front().Text, LoadString(20393));
  EXPECT_EQ(W->Project, nullptr);
  EXPECT_EQ(MultiVariantProject, nullptr);
  EXPECT_FALSE(HandleServerMessage(1, "1"));
}

TEST_F(ProjectWindowTest, DistributedBoxFollowsTheServerProgram) {
  const std::string Saved = InstallRoot;
  InstallRoot = Root.string();
  {
    TFormMVC A;
    EXPECT_FALSE(A.cbClusterCalculation->isEnabled());
    EXPECT_EQ(A.cbClusterCalculation->toolTip().toStdString(), LoadString(20458));
  }
  fs::create_directories(Root / "bin");
  std::ofstream(Root / "bin" / "vxcserver") << "#!/bin/sh\n";
  {
    TFormMVC B;
    EXPECT_TRUE(B.cbClusterCalculation->isEnabled());
  }
  InstallRoot = Saved;
}

TEST_F(ProjectWindowTest, OpenedProjectShowsItsFamiliesAndCaption) {
  MakeProjectThroughTheWindow();
  // The family starts from 0.25 rad: set in the model, written when the
  // initial-conditions page is left. (The first byte of the number is no
  // digit: the .xv reader would take it for part of the header "xv1".)
  W->pcAlternative->setCurrentWidget(W->tsInitial);
  // The program's initial-conditions panel: the hinge's row, its value in
  // column 3.
  QTableWidget* Grid = W->InitialConditionsFrame->StringGrid1;
  ASSERT_EQ(Grid->rowCount(), 1);
  EXPECT_NEAR(Grid->item(0, 3)->text().toDouble(), 0.5, 1e-9);
  Grid->item(0, 3)->setText("0.25");
  EXPECT_DOUBLE_EQ(OpenModelStates()[0].Q[0], 0.25);
  W->pcAlternative->setCurrentWidget(W->tsHierarchy);
  const std::string Xv = ReadAll(W->CurrentFamily->FamilyFile(".xv"));
  ASSERT_FALSE(Xv.empty());
  W->btnGeneralSaveClick();
  EXPECT_FALSE(W->Project->Modified);
  delete W;
  W = nullptr;
  MainObject.CloseModel();
  EXPECT_EQ(MultiVariantProject, nullptr);
  W = OpenMvcProjectWindow(nullptr, (Root / "proj").string());
  ASSERT_NE(W, nullptr);
  EXPECT_EQ(W->windowTitle().toStdString(), "proj - " + LoadString(20377));
  EXPECT_EQ(W->LabelDir->text().toStdString(), (Root / "proj").string());
  EXPECT_EQ(W->LabelStatus->text().toStdString(), LoadString(20031));
  ASSERT_EQ(W->lvFamilies->count(), 1);
  EXPECT_EQ(W->lvFamilies->item(0)->text().toStdString(), "pendulum");
  ASSERT_EQ(W->tvHierarchy->topLevelItemCount(), 1);
  EXPECT_EQ(W->tvHierarchy->topLevelItem(0)->child(0)->childCount(), 5);
  // The reopened family's model starts from the family's state, so that
  // leaving its initial-conditions page keeps the file as it was.
  EXPECT_DOUBLE_EQ(OpenModelStates()[0].Q[0], 0.25);
  W->pcAlternative->setCurrentWidget(W->tsInitial);
  W->pcAlternative->setCurrentWidget(W->tsHierarchy);
  EXPECT_EQ(ReadAll(W->CurrentFamily->FamilyFile(".xv")), Xv);
  // A second family from the same model folder asks and gets "(1)".
  W->ChooseFamilyModel = [] { return PendulumModel().string(); };
  QueueSilentAnswer(mrYes);
  W->btnFamilyAddClick();
  ASSERT_EQ(W->Project->FamilyCount(), 2);
  EXPECT_EQ(TakeSilentMessages().back().Text, FormatText(LoadString(20021), {"pendulum"}));
  EXPECT_TRUE(fs::is_directory(Root / "proj" / W->Project->Families(1).FolderName));
  EXPECT_NE(W->Project->Families(1).FolderName, "pendulum");
  // Deleting it removes its folder and saves the project.
  const fs::path Gone = W->Project->Families(1).FolderPath();
  QueueSilentAnswer(mrYes);
  W->btnFamilyDeleteClick();
  EXPECT_EQ(W->Project->FamilyCount(), 1);
  EXPECT_FALSE(fs::exists(Gone));
  EXPECT_FALSE(W->Project->Modified);
}

// The hierarchy tree's editing: a level renamed in place keeps its name
// when a parameter joins it, a loop value deleted only after it became a
// list, a parameter deleted with the Delete key; a family copied with its
// levels and files, and renamed.
TEST_F(ProjectWindowTest, HierarchyEditingAndFamilyCopy) {
  MakeProjectThroughTheWindow();
  W->pcAlternative->setCurrentWidget(W->tsHierarchy);
  TFamily& F = *W->CurrentFamily;
  W->tvHierarchy->topLevelItem(0)->setText(0, "lengths");
  EXPECT_EQ(F.Levels(0).Name, "lengths");
  W->tvHierarchy->setCurrentItem(W->tvHierarchy->topLevelItem(0));
  FormAnswers(3, 1, 3);
  // "m" picked in the identifier tree beside the levels.
  QTreeWidget* Ids = W->ParameterPicker->TreeView1;
  auto Found = Ids->findItems("m=", Qt::MatchStartsWith | Qt::MatchRecursive);
  ASSERT_EQ(Found.size(), 1);
  Ids->setCurrentItem(Found[0]);
  W->ParameterPicked(Ids);
  ASSERT_EQ(F.Levels(0).ParameterCount(), 2);
  EXPECT_EQ(F.Levels(0).Name, "lengths");
  QTreeWidgetItem* M = W->tvHierarchy->topLevelItem(0)->child(1);
  ASSERT_EQ(M->childCount(), 3);
  // A value of a loop is not dropped elsewhere, nor a parameter onto its
  // own level.
  EXPECT_FALSE(W->HierarchyDrop(M->child(2), M->child(0)));
  EXPECT_FALSE(W->HierarchyDrop(M, W->tvHierarchy->topLevelItem(0)));
  EXPECT_EQ(F.Levels(0).Parameters(1).Values(0), 1);
  auto Key = [&](QTreeWidgetItem* I, int K) {
    W->tvHierarchy->setCurrentItem(I);
    QKeyEvent E(QEvent::KeyPress, K, Qt::NoModifier);
    QApplication::sendEvent(W->tvHierarchy, &E);
  };
  // Yes to the value, No to the conversion: the loop keeps its values.
  TakeSilentMessages();
  QueueSilentAnswer(mrYes);
  QueueSilentAnswer(mrNo);
  Key(M->child(1), Qt::Key_Delete);
  auto Boxes = TakeSilentMessages();
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_EQ(Boxes[0].Text, FormatText(LoadString(20119), {"m = 2"}));
  EXPECT_EQ(Boxes[1].Text, FormatText(LoadString(20200), {"m"}));
  TVariableParameter& P = F.Levels(0).Parameters(1);
  EXPECT_EQ(P.Kind, 1);
  EXPECT_EQ(P.Count(), 3);
  // Yes to both: a list without the value.
  QueueSilentAnswer(mrYes);
  QueueSilentAnswer(mrYes);
  Key(W->tvHierarchy->topLevelItem(0)->child(1)->child(1), Qt::Key_Delete);
  EXPECT_EQ(P.Kind, 0);
  EXPECT_EQ(P.ValueList.Items, (std::vector<double>{1, 3}));
  EXPECT_FALSE(F.TreeCurrent);
  // The Delete key on a parameter asks first.
  QueueSilentAnswer(mrYes);
  Key(W->tvHierarchy->topLevelItem(0)->child(1), Qt::Key_Delete);
  EXPECT_EQ(TakeSilentMessages().back().Text, FormatText(LoadString(20118), {"m"}));
  EXPECT_EQ(F.Levels(0).ParameterCount(), 1);

  // The copy: a family of its own with the same level and the files.
  W->btnFamilyCopyClick();
  ASSERT_EQ(W->Project->FamilyCount(), 2);
  TFamily& C = W->Project->Families(1);
  EXPECT_EQ(W->CurrentFamily, &C);
  EXPECT_NE(C.FolderName, F.FolderName);
  EXPECT_NE(C.Name, F.Name);
  ASSERT_EQ(C.LevelCount(), 1);
  EXPECT_EQ(C.Levels(0).Name, "lengths");
  EXPECT_EQ(C.Levels(0).Parameters(0).ValueList.Items, (std::vector<double>{0.25, 0.5, 1, 2, 4}));
  EXPECT_TRUE(fs::exists(C.FamilyFile(".fin")));
  EXPECT_TRUE(fs::exists(C.FolderPath() / "VxTask.so"));
  // A value of a list dropped onto the first: it moves to the front.
  QTreeWidgetItem* L = W->tvHierarchy->topLevelItem(0)->child(0);
  EXPECT_TRUE(W->HierarchyDrop(L->child(4), L->child(0)));
  EXPECT_EQ(C.Levels(0).Parameters(0).ValueList.Items, (std::vector<double>{4, 0.25, 0.5, 1, 2}));
  EXPECT_EQ(W->tvHierarchy->topLevelItem(0)->child(0)->child(0)->text(0).toStdString(), "4");
  EXPECT_EQ(F.Levels(0).Parameters(0).ValueList.Items.front(), 0.25);
  W->miRenameFamilyClick("short rods");
  EXPECT_EQ(C.Name, "short rods");
  EXPECT_EQ(W->lvFamilies->item(1)->text().toStdString(), "short rods");
}

// A computed family renamed through its menu while progress.xml cannot be
// written (a folder of that name, which no writer replaces): the family
// keeps its name and an error says why. Renamed, the saved project file
// would name it otherwise than its stored experiments, and the next open
// would prune them and remove their results.
TEST_F(ProjectWindowTest, ARenamingThatCannotBeStoredKeepsTheFamilysResults) {
  MakeProjectThroughTheWindow();
  W->PageControl->setCurrentIndex(3);
  W->cbSaveXVA->setChecked(true);
  W->btnRunClick();
  ASSERT_EQ(W->Project->DoneExperimentCount(), 5);
  const fs::path Proj = Root / "proj", File = Proj / "progress.xml";
  TFamily& F = W->Project->Families(0);
  const std::string Name = F.Name;
  std::vector<fs::path> Recordings;
  for (const auto& E : fs::directory_iterator(F.FolderPath()))
    if (E.path().extension() == ".xva") Recordings.push_back(E.path());
  ASSERT_EQ(Recordings.size(), 5u);
  fs::rename(File, Root / "kept.xml");
  fs::create_directories(File / "in the way");
  W->PageControl->setCurrentIndex(2);
  W->lvFamilies->setCurrentRow(0);
  QAction* Rename = nullptr;
  for (QAction* A : W->pmFamilies->actions())
    if (A->text() == "Переименовать") Rename = A;
  ASSERT_NE(Rename, nullptr);
  QTimer::singleShot(0, [] {
    auto* D = dynamic_cast<QInputDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(D, nullptr);
    D->setTextValue("renamed");
    D->accept();
  });
  TakeSilentMessages();
  Rename->trigger();
  const std::vector<TMessageBoxRequest> Shown = TakeSilentMessages();
  const std::string Said = FormatText(LoadString(91624), {File.string(), "@"});
  EXPECT_TRUE(std::any_of(Shown.begin(), Shown.end(), [&](const TMessageBoxRequest& R) {
    return R.DlgType == mtError && R.Text.starts_with(Said.substr(0, Said.find('@')));
  })) << "no error was shown";
  EXPECT_EQ(F.Name, Name);
  EXPECT_EQ(W->lvFamilies->item(0)->text().toStdString(), Name);
  W->btnGeneralSave->click();
  fs::remove_all(File);
  fs::rename(Root / "kept.xml", File);
  TMultiVariantCalculation Q;
  ASSERT_TRUE(Q.OpenProject(Proj));
  EXPECT_EQ(Q.DoneExperimentCount(), 5);
  for (const fs::path& R : Recordings) EXPECT_TRUE(fs::exists(R)) << R;
}

// The window stays responsive during a run: a click on "Остановить" that
// waits in the event queue stops the run after the experiment under way;
// with the distributed box checked the run goes to the server's hook.
TEST_F(ProjectWindowTest, StopDuringTheRunAndTheServerHook) {
  MakeProjectThroughTheWindow();
  W->PageControl->setCurrentIndex(3);
  QTimer::singleShot(0, W->btnStop, [this] { W->btnStop->click(); });
  W->btnRunClick();
  const int32_t Done = W->Project->DoneExperimentCount();
  EXPECT_GE(Done, 0);
  EXPECT_LT(Done, 5);
  EXPECT_EQ(W->Gauge->value(), Done);
  EXPECT_TRUE(W->btnRun->isEnabled());
  EXPECT_FALSE(W->Project->Running);
  EXPECT_EQ(W->AlternativesStack->currentIndex(), 0);
  // Through the server: the hook runs the project, nothing runs here.
  int Calls = 0;
  W->RunOnServer = [&](TMultiVariantCalculation&) {
    ++Calls;
    return true;
  };
  W->cbClusterCalculation->setEnabled(true);
  W->cbClusterCalculation->setChecked(true);
  W->btnRunClick();
  EXPECT_EQ(Calls, 1);
  EXPECT_EQ(W->Project->DoneExperimentCount(), Done);
}

// A condition added on the template page through its editor fails the
// check until the family binds it on the condition-links page; then the
// run page counts the family's experiments times the condition's values.
TEST_F(ProjectWindowTest, AConditionIsAddedBoundAndCounted) {
  MakeProjectThroughTheWindow();
  W->PageControl->setCurrentIndex(1);
  W->TemplateEditor->EditItem = [](TCustomConditionItem& Item) {
    auto F = MakeConditionItemEditor(Item);
    auto* N = dynamic_cast<TFormNumberConditionItem*>(F.get());
    if (!N) return false;
    N->edName->setText("mass");
    N->edIden->setText("m");
    for (const char* V : {"1", "3"}) {
      N->edValue->setText(V);
      N->btnAddValueClick();
    }
    N->btnOKClick();
    return N->result() == QDialog::Accepted;
  };
  W->TemplateEditor->btnAddNumberClick();
  ASSERT_EQ(W->Project->Template.Conditions.Count(), 1);
  W->PageControl->setCurrentIndex(3);
  EXPECT_FALSE(W->btnRun->isEnabled());
  EXPECT_NE(W->MemoProtocol->toPlainText().toStdString().find(
                FormatText(LoadString(20006), {"pendulum"})),
            std::string::npos)
      << W->MemoProtocol->toPlainText().toStdString();
  // The condition-links page: unbound, then bound through the dialog.
  W->PageControl->setCurrentIndex(2);
  W->pcAlternative->setCurrentWidget(W->tsConditionIdentifiers);
  ASSERT_EQ(W->lvConditions->topLevelItemCount(), 1);
  EXPECT_EQ(W->lvConditions->topLevelItem(0)->text(1).toStdString(), LoadString(20028));
  EditFamilyCondition = [](TFamily& F, const TConditionList&, int32_t I) {
    F.ConditionLinks.at(size_t(I)) = {"m"};
    return true;
  };
  W->lvConditionsDoubleClick(0);
  EXPECT_EQ(W->lvConditions->topLevelItem(0)->text(1).toStdString(), "m");
  W->PageControl->setCurrentIndex(3);
  EXPECT_TRUE(W->btnRun->isEnabled());
  EXPECT_EQ(W->Gauge->maximum(), 10);
  EXPECT_EQ(W->lbProgress->text().toStdString(), LoadString(20024) + " 0/10");
}

// "Открыть" on the general page: the chosen project replaces the families
// shown and the caption.
TEST_F(ProjectWindowTest, OpenReplacesTheProjectShown) {
  {
    TMultiVariantCalculation B;
    fs::create_directories(Root / "other");
    B.SetProjectFolder(Root / "other");
    ASSERT_TRUE(B.CopyModelToFamily(PendulumModel(), "swing", false));
    B.AddFamily()->SetFolder("swing");
    ASSERT_TRUE(B.SaveProject());
  }
  MakeProjectThroughTheWindow();
  W->btnGeneralSaveClick();
  const TObjectFolderChooser Saved = ChooseObjectFolder;
  ChooseObjectFolder = [this](const std::string&, const std::string&, const std::string&,
                              const std::string&) { return (Root / "other").string(); };
  W->btnGeneralOpenClick();
  ChooseObjectFolder = Saved;
  EXPECT_EQ(W->windowTitle().toStdString(), "other - " + LoadString(20377));
  EXPECT_EQ(W->LabelDir->text().toStdString(), (Root / "other").string());
  ASSERT_EQ(W->lvFamilies->count(), 1);
  EXPECT_EQ(W->lvFamilies->item(0)->text().toStdString(), "swing");
  EXPECT_EQ(W->CurrentFamily, &W->Project->Families(0));
  EXPECT_EQ(W->tvHierarchy->topLevelItemCount(), 0);
}

// The binding of an identifier condition, in the project window opened by
// the program's reopen command: a double click on the condition opens the
// dialog, whose buttons, pop-up menu and Insert/Delete add names picked at
// the mouse and delete the selected one; a name the list holds in any letter
// case is refused with text 20054; "Закрыть" and Escape close it, and the
// saved project keeps the names chosen.
TEST_F(ProjectWindowTest, AConditionsIdentifiersAreAddedAndDeletedInItsDialog) {
  {
    TMultiVariantCalculation B;
    StartSwingProject(B, Root / "bind");
    if (HasFatalFailure()) return;
    auto* M = B.Template.Conditions.Add<TNumberConditionItem>();
    M->Name = "mass";
    M->IdenName = "m";
    M->ValueList.ParseValues("[1, 2]");
    B.Families(0).SyncConditionLinks(B.Template.Conditions);
    B.Families(0).ConditionLinks[0] = {"L"};
    ASSERT_TRUE(B.SaveProject());
  }
  const TSimulationCommandHooks Saved = SimulationCommandHooks;
  QPointer<TFormMVC> A = ReopenShown(Root / "bind");
  ASSERT_FALSE(A.isNull());
  auto ClickTab = [](QTabWidget* Pages, QWidget* Page) {
    QTest::mouseClick(Pages->tabBar(), Qt::LeftButton, {},
                      Pages->tabBar()->tabRect(Pages->indexOf(Page)).center());
  };
  ClickTab(A->PageControl, A->PageControl->widget(2));
  ClickTab(A->pcAlternative, A->tsConditionIdentifiers);
  QCoreApplication::processEvents();
  ASSERT_EQ(A->lvConditions->topLevelItemCount(), 1);
  EXPECT_EQ(A->lvConditions->topLevelItem(0)->text(1).toStdString(), "L");
  TakeSilentMessages();

  // Once the picker shows over the modal dialog: a click on the identifier
  // Prefix begins, or Esc to close it without a pick. A picker the dialog
  // blocks takes neither: it is closed then, so that the pick comes back
  // empty.
  auto PickLater = [](const QString& Prefix) {
    QTimer::singleShot(0, [Prefix] {
      for (QWidget* W : QApplication::allWidgets()) {
        auto* P = dynamic_cast<TElemListFrm*>(W);
        if (!P || !P->isVisible()) continue;
        QPointer<TElemListFrm> Alive(P);
        QTreeWidget* T = P->TreeView1;
        const auto Found = T->findItems(Prefix, Qt::MatchStartsWith | Qt::MatchRecursive);
        if (Prefix.isEmpty() || Found.isEmpty()) {
          QTest::keyClick(T, Qt::Key_Escape);
        } else {
          T->scrollToItem(Found.front());
          // Through the picker's window, as the window system sends it: a
          // window a modal dialog blocks does not take it.
          QWindow* Win = P->windowHandle();
          const QPoint At = T->viewport()->mapToGlobal(T->visualItemRect(Found.front()).center());
          if (Win != nullptr) QTest::mouseClick(Win, Qt::LeftButton, {}, Win->mapFromGlobal(At));
        }
        QCoreApplication::processEvents();
        if (Alive && Alive->isVisible()) {
          ADD_FAILURE() << "the picker took no input";
          Alive->close();
        }
        return;
      }
    });
  };
  // Runs Drive on the dialog once the double click on the condition has
  // opened it.
  auto OpenDialog = [&](std::function<void(TFormFamilyCondition&)> Drive) {
    bool Driven = false;
    QTimer Poll;
    Poll.setInterval(5);
    QObject::connect(&Poll, &QTimer::timeout, [&] {
      auto* D = dynamic_cast<TFormFamilyCondition*>(QApplication::activeModalWidget());
      if (!D || Driven) return;
      Driven = true;
      Poll.stop();
      Drive(*D);
    });
    Poll.start();
    QWidget* V = A->lvConditions->viewport();
    const QPoint At = A->lvConditions->visualItemRect(A->lvConditions->topLevelItem(0)).center();
    QTest::mouseClick(V, Qt::LeftButton, {}, At);
    QTest::mouseDClick(V, Qt::LeftButton, {}, At);
    EXPECT_TRUE(Driven);
  };

  enum TAction { ByButton, ByInsert, ByMenu, DelButton, DelKey, DelMenu };
  struct TStep {
    const char* Name;
    TAction Action;
    const char* Operand;  // the pick for an addition, the entry selected for a deletion
    std::vector<std::string> After;
    bool Warned;
  };
  const std::vector<TStep> Steps = {
      {"the button adds", ByButton, "m=", {"L", "m"}, false},
      {"Insert refuses l beside L", ByInsert, "l=", {"L", "m"}, true},
      {"Delete deletes", DelKey, "L", {"m"}, false},
      {"Insert adds", ByInsert, "l=", {"m", "l"}, false},
      {"the menu refuses m again", ByMenu, "m=", {"m", "l"}, true},
      {"the picker closed adds nothing", ByButton, "", {"m", "l"}, false},
      {"the menu deletes", DelMenu, "m", {"l"}, false},
      {"the menu adds", ByMenu, "m=", {"l", "m"}, false},
      {"the button deletes", DelButton, "l", {"m"}, false},
  };
  OpenDialog([&](TFormFamilyCondition& D) {
    EXPECT_EQ(D.LabelConditionName->text().toStdString(), "mass");
    EXPECT_FALSE(D.Modified);
    QWidget* V = D.lvIdentifiers->viewport();
    auto EntryAt = [&](const char* Text) {
      const auto Found = D.lvIdentifiers->findItems(Text, Qt::MatchExactly);
      EXPECT_EQ(Found.size(), 1) << Text;
      return Found.isEmpty() ? QPoint() : D.lvIdentifiers->visualItemRect(Found[0]).center();
    };
    auto Menu = [&](QAction* Item) {
      const QPoint At =
          D.lvIdentifiers->count() > 0
              ? D.lvIdentifiers->visualItemRect(D.lvIdentifiers->currentItem()).center()
              : QPoint(5, 5);
      QContextMenuEvent E(QContextMenuEvent::Mouse, At, V->mapToGlobal(At));
      QApplication::sendEvent(V, &E);
      ASSERT_TRUE(D.PopupMenu1->isVisible());
      QTest::mouseClick(D.PopupMenu1, Qt::LeftButton, {},
                        D.PopupMenu1->actionGeometry(Item).center());
    };
    for (const TStep& S : Steps) {
      SCOPED_TRACE(S.Name);
      const bool Adds = S.Action <= ByMenu;
      if (Adds)
        PickLater(S.Operand);
      else
        QTest::mouseClick(V, Qt::LeftButton, {}, EntryAt(S.Operand));
      switch (S.Action) {
        case ByButton:
          QTest::mouseClick(D.btnIdenAdd, Qt::LeftButton);
          break;
        case ByInsert:
          QTest::keyClick(D.lvIdentifiers, Qt::Key_Insert);
          break;
        case ByMenu:
          Menu(D.miAddIden);
          break;
        case DelButton:
          QTest::mouseClick(D.btnIdenDel, Qt::LeftButton);
          break;
        case DelKey:
          QTest::keyClick(D.lvIdentifiers, Qt::Key_Delete);
          break;
        case DelMenu:
          Menu(D.miDelIden);
          break;
      }
      std::vector<std::string> Shown;
      for (int i = 0; i < D.lvIdentifiers->count(); ++i)
        Shown.push_back(D.lvIdentifiers->item(i)->text().toStdString());
      EXPECT_EQ(Shown, S.After);
      EXPECT_EQ(A->CurrentFamily->ConditionLinks.at(0), S.After);
      const auto Boxes = TakeSilentMessages();
      EXPECT_EQ(Boxes.size(), S.Warned ? 1u : 0u);
      if (S.Warned && !Boxes.empty()) {
        EXPECT_EQ(Boxes[0].Text, LoadString(20054));
        EXPECT_EQ(Boxes[0].DlgType, mtWarning);
      }
    }
    EXPECT_TRUE(D.Modified);
    EXPECT_TRUE(D.btnClose->isDefault());
    QTest::mouseClick(D.btnClose, Qt::LeftButton);
    EXPECT_EQ(D.result(), QDialog::Accepted);
  });
  EXPECT_EQ(A->lvConditions->topLevelItem(0)->text(1).toStdString(), "m");
  EXPECT_TRUE(A->Project->Modified);
  // Shown again with the names chosen; Escape closes it as "Закрыть" does.
  OpenDialog([&](TFormFamilyCondition& D) {
    ASSERT_EQ(D.lvIdentifiers->count(), 1);
    EXPECT_EQ(D.lvIdentifiers->item(0)->text().toStdString(), "m");
    QTest::keyClick(D.lvIdentifiers, Qt::Key_Escape);
    EXPECT_FALSE(D.isVisible());
    EXPECT_EQ(D.result(), QDialog::Accepted);
  });
  QTest::mouseClick(A->btnGeneralSave, Qt::LeftButton);
  TMultiVariantCalculation Back;
  ASSERT_TRUE(Back.OpenProject(Root / "bind"));
  ASSERT_EQ(Back.FamilyCount(), 1);
  EXPECT_EQ(Back.Families(0).ConditionLinks.at(0), (TStrings{"m"}));
  A->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  SimulationCommandHooks = Saved;
}

// VxSimul's project commands: a recent project reopened into one window,
// a second command raising it instead of opening another, the window freed
// on closing and the server messages dropped afterwards.
TEST_F(ProjectWindowTest, TheMainWindowsCommandsOpenOneProjectWindow) {
  MakeProjectThroughTheWindow();
  W->btnGeneralSaveClick();
  delete W;
  W = nullptr;
  const TSimulationCommandHooks Saved = SimulationCommandHooks;
  InstallMultiVariantWindows();
  ASSERT_TRUE(SimulationCommandHooks.MvcReopen && SimulationCommandHooks.MvcCreate &&
              SimulationCommandHooks.MvcOpen && SimulationCommandHooks.ServerMessage);
  SimulationCommandHooks.MvcReopen((Root / "proj").string());
  QPointer<TFormMVC> A = OpenProjectWindow();
  ASSERT_FALSE(A.isNull());
  EXPECT_TRUE(A->isVisible());
  EXPECT_EQ(MultiVariantProject, A->Project);
  EXPECT_EQ(A->lvFamilies->count(), 1);
  SimulationCommandHooks.MvcReopen((Root / "proj").string());
  EXPECT_EQ(OpenProjectWindow(), A.data());
  EXPECT_TRUE(A->close());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(A.isNull());
  EXPECT_EQ(OpenProjectWindow(), nullptr);
  EXPECT_EQ(MultiVariantProject, nullptr);
  SimulationCommandHooks.ServerMessage(1, "1");
  SimulationCommandHooks = Saved;
}

// With vxcserver installed the distributed box is enabled and a run goes
// through the server's local pool: every experiment computed, the gauge
// full and the run's end in the memo.
TEST_F(ProjectWindowTest, ADistributedRunGoesThroughTheServer) {
  const std::string Saved = InstallRoot;
  InstallRoot = VX_BUILD_ROOT;
  MakeProjectThroughTheWindow();
  InstallRoot = Saved;
  ASSERT_TRUE(W->cbClusterCalculation->isEnabled());
  W->Project->ServerProgram = (fs::path(VX_BUILD_ROOT) / "bin" / "vxcserver").string();
  W->Project->ServerJobs = 2;
  W->PageControl->setCurrentIndex(3);
  W->cbClusterCalculation->setChecked(true);
  // The protocol's lines reach the window in a few edits, not one each.
  int32_t Edits = 0;
  const size_t LinesBefore = W->Project->Protocol.Lines.size();
  QObject::connect(W->MemoProtocol->document(), &QTextDocument::contentsChanged, W,
                   [&Edits] { ++Edits; });
  W->btnRunClick();
  EXPECT_TRUE(W->Project->IsServerRun()) << W->MemoProtocol->toPlainText().toStdString();
  EXPECT_EQ(W->AlternativesStack->currentIndex(), 1);
  QElapsedTimer T;
  T.start();
  while (W->Project->Running && T.elapsed() < 120000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  ASSERT_FALSE(W->Project->Running) << W->MemoProtocol->toPlainText().toStdString();
  const size_t LinesAdded = W->Project->Protocol.Lines.size() - LinesBefore;
  ASSERT_GE(LinesAdded, 15u);
  EXPECT_LE(size_t(Edits) * 3, LinesAdded) << Edits << " edits for " << LinesAdded << " lines";
  // Every line is shown, in its order.
  QStringList Shown = W->MemoProtocol->toPlainText().split('\n');
  ASSERT_GE(size_t(Shown.size()), LinesAdded);
  Shown = Shown.mid(Shown.size() - qsizetype(LinesAdded));
  for (size_t i = 0; i < LinesAdded; ++i)
    EXPECT_EQ(Shown[qsizetype(i)].toStdString(), W->Project->Protocol.Lines[LinesBefore + i]);
  EXPECT_TRUE(W->Project->AllDone());
  EXPECT_EQ(W->Gauge->value(), 5);
  EXPECT_EQ(W->lbProgress->text().toStdString(), LoadString(20024) + " 5/5");
  EXPECT_FALSE(W->btnRun->isEnabled());
  EXPECT_EQ(W->AlternativesStack->currentIndex(), 0);
  EXPECT_NE(W->MemoProtocol->toPlainText().toStdString().find(LoadString(20017)),
            std::string::npos);
}

// The pop-up menus of the families page: the hierarchy tree's offers
// editing and deleting a parameter only on a parameter or value node and
// edits through the same handlers as the buttons; the alternatives' menu
// shows a node's flag and sets it. The variables page docks the family's
// variable list in its own window, whose deletion reaches the family's
// .var when the page is left.
TEST_F(ProjectWindowTest, FamilyPagesMenusAndTheVariableListWindow) {
  MakeProjectThroughTheWindow();
  TFamily& F = *W->CurrentFamily;
  W->pcAlternative->setCurrentWidget(W->tsHierarchy);
  QTreeWidgetItem* Level = W->tvHierarchy->topLevelItem(0);
  W->tvHierarchy->setCurrentItem(Level);
  W->pmHierarchyPopup();
  EXPECT_TRUE(W->miAddParameter->isEnabled());
  EXPECT_FALSE(W->miEditParameter->isEnabled());
  EXPECT_FALSE(W->miDelParameter->isEnabled());
  W->tvHierarchy->setCurrentItem(Level->child(0)->child(2));  // a value node
  W->pmHierarchyPopup();
  EXPECT_TRUE(W->miEditParameter->isEnabled());
  EXPECT_TRUE(W->miDelParameter->isEnabled());
  FormAnswers(0, 0, 0, {0.5, 1, 2});
  W->miEditParameter->trigger();
  EXPECT_EQ(F.Levels(0).Parameters(0).ValueList.Items, (std::vector<double>{0.5, 1, 2}));
  TakeSilentMessages();
  W->miAddLevel->trigger();  // a family has one level
  EXPECT_EQ(F.LevelCount(), 1);
  bool Refused = false;
  for (const TMessageBoxRequest& R : TakeSilentMessages())
    Refused = Refused || R.Text == LoadString(20435);
  EXPECT_TRUE(Refused);

  W->pcAlternative->setCurrentWidget(W->tsTree);
  ASSERT_EQ(W->lvAlternatives->topLevelItemCount(), 3);
  QTreeWidgetItem* Second = W->lvAlternatives->topLevelItem(1);
  auto* Node = static_cast<TmvcCustomNode*>(Second->data(0, Qt::UserRole + 1).value<void*>());
  ASSERT_NE(Node, nullptr);
  W->Project->SetModified(false);
  W->lvAlternatives->setCurrentItem(Second);
  W->pmAlternativesPopup(W->lvAlternatives);
  EXPECT_TRUE(W->miEnabled->isChecked());
  EXPECT_FALSE(W->miDisabled->isChecked());
  W->miDisabled->trigger();
  EXPECT_FALSE(Node->Enabled());
  EXPECT_TRUE(W->Project->Modified);
  EXPECT_EQ(W->lvAlternatives->topLevelItem(1)->checkState(0), Qt::Unchecked);
  W->lvAlternatives->setCurrentItem(W->lvAlternatives->topLevelItem(1));
  W->pmAlternativesPopup(W->lvAlternatives);
  EXPECT_TRUE(W->miDisabled->isChecked());
  W->miEnabled->trigger();
  EXPECT_TRUE(Node->Enabled());

  // The pendulum's list of four variables as the family's.
  fs::copy_file(fs::path(VX_SOURCE_ROOT) / "examples" / "pendulum" / "pend.var",
                F.FamilyFile(".var"), fs::copy_options::overwrite_existing);
  F.LoadVariables();
  W->SelectFamily(nullptr);
  W->SelectFamily(&F);
  W->pcAlternative->setCurrentWidget(W->tsAutoCalcVars);
  TVarListForm* Form = F.Variables.Form;
  ASSERT_NE(Form, nullptr);
  ASSERT_FALSE(Form->PanelMain.isNull());
  EXPECT_TRUE(W->PanelAutoVariables->isAncestorOf(Form->PanelMain));
  ASSERT_EQ(Form->ListView->topLevelItemCount(), 4);
  Form->ListView->topLevelItem(3)->setSelected(true);
  QueueSilentAnswer(mrYes);
  EXPECT_TRUE(Form->ListViewDeleteRows());
  EXPECT_EQ(F.Variables.Count(), 3);
  W->pcAlternative->setCurrentWidget(W->tsHierarchy);
  TVariableList Written;
  Written.CheckOnLoad = false;
  ASSERT_TRUE(Written.LoadFromFile(F.FamilyFile(".var")));
  std::vector<std::string> Names;
  for (int32_t i = 0; i < Written.Count(); ++i) Names.push_back(Written.GetVariable(i)->Name);
  EXPECT_EQ(Names, (std::vector<std::string>{"phi", "omega", "x"}));
  // Another family selected, the window goes with its panel.
  W->SelectFamily(nullptr);
  EXPECT_EQ(F.Variables.Form, nullptr);
  W->Project->SetModified(false);
}

// VxSimul's main window hosting the project window reopened from its
// recent list, with an animation window of the family's model opened from
// the main window: closing the project window through "Закрыть" leaves no
// frame in the main window's area (neither its own nor the animation
// window's) and gives back the model and project commands and the caption
// of no model.
TEST_F(ProjectWindowTest, ClosingTheProjectWindowGivesTheMainWindowBack) {
  MakeProjectThroughTheWindow();
  W->btnGeneralSaveClick();
  delete W;
  W = nullptr;
  MainObject.CloseModel();
  ShellModelName().clear();
  const TSimulationCommandHooks SavedHooks = SimulationCommandHooks;
  {
    TSimulationForm F({});
    InstallMultiVariantWindows();
    F.SetObjectOpened(false);
    const QString NoModel = F.windowTitle();
    QPointer<TFormMVC> A = ReopenFromTheRecentList(F, Root / "proj");
    ASSERT_FALSE(A.isNull());
    A->PageControl->setCurrentIndex(2);
    ASSERT_NE(A->CurrentFamily, nullptr);
    for (const char* N : {"miOpenObject", "miMvcOpen", "miMvcCreate", "tbtnMvcOpen"})
      EXPECT_FALSE(F.Item(N)->isEnabled()) << N << " while the project window is open";
    // The animation window of the family's model, from the main window.
    EXPECT_EQ(F.MdiArea->subWindowList().size(), 1);
    F.Item("miObject")->trigger();
    ASSERT_EQ(F.MdiArea->subWindowList().size(), 2);

    A->btnClose->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_TRUE(A.isNull());
    EXPECT_TRUE(F.MdiArea->subWindowList().isEmpty())
        << "a frame stayed (the family's animation window)";
    EXPECT_FALSE(ProjectWindowOpen);
    EXPECT_EQ(MultiVariantProject, nullptr);
    EXPECT_FALSE(MainObject.IsOpen());
    for (const char* N : {"miOpenObject", "miMvcOpen", "miMvcCreate", "tbtnMvcOpen", "miMVCReopen"})
      EXPECT_TRUE(F.Item(N)->isEnabled()) << N << " after the project window closed";
    EXPECT_EQ(F.windowTitle(), NoModel);
    // And the project opens again.
    F.miMVCReopen->actions().front()->trigger();
    EXPECT_NE(OpenProjectWindow(), nullptr);
    EXPECT_EQ(F.MdiArea->subWindowList().size(), 1);
    OpenProjectWindow()->btnClose->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  SimulationCommandHooks = SavedHooks;
}

// A comments file of megabytes in one line, the project reopened from the
// main window's recent list: the general page shows the file's beginning
// at once and does not take keys, and closing the window leaves the file
// as it was; a short comment takes what is typed.
TEST_F(ProjectWindowTest, AOneLineCommentsFileOfMegabytesOpensInPart) {
  struct TCase {
    std::string Text;
    bool Cut;
  };
  const TCase Cases[] = {{"note", false}, {std::string(4 << 20, 'a'), true}};
  const TSimulationCommandHooks SavedHooks = SimulationCommandHooks;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Cut);
    const fs::path Folder = Root / (C.Cut ? "long" : "short");
    {
      TMultiVariantCalculation P;
      fs::create_directories(Folder);
      P.SetProjectFolder(Folder);
      ASSERT_TRUE(P.SaveProject());
    }
    WriteAll(Folder / "comments.mvc", C.Text);
    TSimulationForm F({});
    InstallMultiVariantWindows();
    F.SetObjectOpened(false);
    QPointer<TFormMVC> A = ReopenFromTheRecentList(F, Folder);
    ASSERT_FALSE(A.isNull());
    A->PageControl->setCurrentIndex(0);
    const QString Shown = A->MemoComment->toPlainText();
    EXPECT_EQ(Shown.size(), C.Cut ? qsizetype(TCommentsRead::CommentsLimit) : 4);
    EXPECT_EQ(A->MemoComment->isReadOnly(), C.Cut);
    A->MemoComment->setFocus();
    A->MemoComment->moveCursor(QTextCursor::End);
    QTest::keyClick(A->MemoComment, Qt::Key_B);
    EXPECT_EQ(A->MemoComment->toPlainText(), C.Cut ? Shown : "noteb");
    EXPECT_EQ(
        A->Project->Comments,
        (C.Cut ? TStrings{std::string(TCommentsRead::CommentsLimit, 'a')} : TStrings{"noteb"}));
    if (C.Cut) {
      A->btnClose->click();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      EXPECT_TRUE(A.isNull());
      std::string Bytes;
      ASSERT_TRUE(ReadFileBytes(Folder / "comments.mvc", Bytes));
      EXPECT_TRUE(Bytes == C.Text);
    } else {
      CloseUnsaved(A);
    }
  }
  SimulationCommandHooks = SavedHooks;
}

// A main window smaller than the project window's own size: the project
// window reopened from the recent list lies inside the main window's area,
// "Закрыть" in sight.
TEST_F(ProjectWindowTest, AReopenedProjectWindowFitsTheMainWindow) {
  MakeProjectThroughTheWindow();
  W->btnGeneralSaveClick();
  const QSize Own = W->size();
  delete W;
  W = nullptr;
  MainObject.CloseModel();
  const TSimulationCommandHooks SavedHooks = SimulationCommandHooks;
  {
    TSimulationForm F({});
    InstallMultiVariantWindows();
    F.resize(Own.width() - 100, Own.height() - 60);
    F.show();
    QApplication::processEvents();
    QPointer<TFormMVC> A = ReopenFromTheRecentList(F, Root / "proj");
    ASSERT_FALSE(A.isNull());
    QApplication::processEvents();
    QWidget* Room = F.MdiArea->viewport();
    ASSERT_LT(Room->width(), Own.width());
    ASSERT_EQ(F.MdiArea->subWindowList().size(), 1);
    const QRect Frame = F.MdiArea->subWindowList().front()->geometry();
    EXPECT_TRUE(Room->rect().contains(Frame))
        << Frame.x() << "," << Frame.y() << " " << Frame.width() << "x" << Frame.height() << " in "
        << Room->width() << "x" << Room->height();
    const QRect Close(A->btnClose->mapTo(Room, QPoint(0, 0)), A->btnClose->size());
    EXPECT_TRUE(A->btnClose->isVisible());
    EXPECT_TRUE(Room->rect().contains(Close));
    A->btnClose->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_TRUE(A.isNull());
  }
  SimulationCommandHooks = SavedHooks;
}

// "Сканирование: новый проект..." of the main window, the last folder still
// the installation (its default): the dialog proposes a folder not yet there
// beside the models, and "Создать" makes the project in it; the next one is
// proposed beside that project. With nothing but the installation known,
// the home folder.
TEST_F(ProjectWindowTest, TheNewProjectDialogProposesANewFolderNeverTheInstallation) {
  const TSimulatorOptions SavedOptions = SimulatorOptions();
  const char* Home = getenv("HOME");
  const std::string SavedHome = Home ? Home : "";
  const fs::path Models = Root / "models";
  fs::create_directories(Models / "mvc1");  // taken
  SimulatorOptions().LastMVCPathes = InstallRoot;
  SimulatorOptions().LastObjectPathes = Models.string();
  const TSimulationCommandHooks SavedHooks = SimulationCommandHooks;
  {
    TSimulationForm F({});
    InstallMultiVariantWindows();
    F.SetObjectOpened(false);
    auto CreateThroughTheMenu = [&] {
      std::string Proposed;
      QTimer::singleShot(0, [&Proposed] {
        auto* D = dynamic_cast<TFormNewMVCProject*>(QApplication::activeModalWidget());
        ASSERT_NE(D, nullptr);
        Proposed = D->DirectoryEdit->text().toStdString();
        QueueSilentAnswer(mrYes);
        D->btnCreateClick();
      });
      F.Item("miMvcCreate")->trigger();
      QPointer<TFormMVC> A = OpenProjectWindow();
      EXPECT_FALSE(A.isNull());
      if (A) A->btnClose->click();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QCoreApplication::processEvents();
      return Proposed;
    };
    EXPECT_EQ(CreateThroughTheMenu(), (Models / "mvc2").string());
    EXPECT_TRUE(fs::exists(Models / "mvc2" / "multi.mvc"));
    EXPECT_EQ(SimulatorOptions().LastMVCPathes, Models.string());
    EXPECT_EQ(CreateThroughTheMenu(), (Models / "mvc3").string());
    EXPECT_TRUE(fs::exists(Models / "mvc3" / "multi.mvc"));
  }
  SimulationCommandHooks = SavedHooks;
  fs::create_directories(Root / "home");
  setenv("HOME", (Root / "home").c_str(), 1);
  SimulatorOptions().LastMVCPathes = InstallRoot;
  SimulatorOptions().LastObjectPathes = (fs::path(InstallRoot) / "bin").string();
  EXPECT_EQ(ProposedProjectFolder(0), (Root / "home" / "mvc1").string());
  EXPECT_EQ(ProposedProjectFolder(1), (Root / "home" / "opt1").string());
  if (Home)
    setenv("HOME", SavedHome.c_str(), 1);
  else
    unsetenv("HOME");
  SimulatorOptions() = SavedOptions;
}

// A computed project whose multi.mvc gained a bad line, reopened from
// VxSimul's recent list: the line error, no project window, and the project
// folder exactly as it was.
namespace {

// The files below Folder (names relative to it) with a hash of each one's
// contents; with Results only those of experiments (a numeric name).
std::map<std::string, size_t> FolderHashes(const fs::path& Folder, bool Results) {
  std::map<std::string, size_t> H;
  for (const auto& E : fs::recursive_directory_iterator(Folder)) {
    if (!E.is_regular_file()) continue;
    const std::string Stem = E.path().stem().string();
    if (Results && (Stem.empty() || !std::all_of(Stem.begin(), Stem.end(), ::isdigit))) continue;
    H[fs::relative(E.path(), Folder).string()] = std::hash<std::string>()(ReadAll(E.path()));
  }
  return H;
}

struct TFileDamage {
  std::string What, Text;
};

// A text damaged every way a file of a project can be: empty, cut at every
// line end, the number Number stands for turned into "inf" (Number holds
// "@" where the number is, Value the number), a NUL byte before that
// number, and a line no reader takes after the first.
std::vector<TFileDamage> DamagesOf(const std::string& Text, const std::string& Number,
                                   const std::string& Value, const std::string& BadLine) {
  std::vector<TFileDamage> D = {{"empty", ""}};
  for (size_t P = Text.find('\n'); P != std::string::npos && P + 1 < Text.size();
       P = Text.find('\n', P + 1))
    D.push_back({"cut after byte " + std::to_string(P + 1), Text.substr(0, P + 1)});
  const size_t At = Number.find('@');
  const std::string Before = Number.substr(0, At) + Value + Number.substr(At + 1);
  const std::string After = Number.substr(0, At) + "inf" + Number.substr(At + 1);
  const size_t Where = Text.find(Before);
  EXPECT_NE(Where, std::string::npos) << Before << " in\n" << Text;
  if (Where != std::string::npos) {
    D.push_back({"inf", std::string(Text).replace(Where, Before.size(), After)});
    const std::string Nul = Number.substr(0, At) + '\0' + Value + Number.substr(At + 1);
    D.push_back({"NUL byte", std::string(Text).replace(Where, Before.size(), Nul)});
  }
  const size_t First = Text.find('\n') + 1;
  D.push_back({"bad line", Text.substr(0, First) + BadLine + "\r\n" + Text.substr(First)});
  return D;
}

}  // namespace

// Every file a computed project reads, damaged every way (empty, cut at
// every line end, a number turned into "inf", a NUL byte, a line no reader
// takes, and a name of a file that is no name it writes: a family name with
// a NUL byte, result names that lead out of the family folder, to files of
// another experiment or that are no experiment number), then the project
// reopened through the main window's recent-projects command. A file read
// at the open (multi.mvc, multi.mvt, progress.xml, a family's variables)
// refuses the project with an error message, and nothing on disk changes,
// outside the project neither. A family file read when the family is shown
// (parameters, run configuration, finish conditions) opens it; after every
// page and family has been shown and the window closed, no result file has
// changed.
TEST_F(ProjectWindowTest, EveryDamagedFileOfAComputedProjectKeepsItsResults) {
  const fs::path Proj = Root / "proj";
  {
    // Two families of two lengths under the condition mass (2, 6): eight
    // experiments, each with its tables and its recording.
    TMultiVariantCalculation P;
    StartMassProject(P, Proj);
    for (const char* N : {"pend", "pend2"}) ASSERT_NO_FATAL_FAILURE(AddMassLengthsFamily(P, N));
    P.SetSaveXva(true);
    ASSERT_TRUE(P.SaveProject());
    ASSERT_TRUE(P.Run()) << ::testing::PrintToString(P.Protocol.Lines);
    ASSERT_EQ(P.DoneExperimentCount(), 8);
  }
  const auto Results = FolderHashes(Proj, true);
  ASSERT_EQ(Results.size(), 8u * 5);  // .par, .sgr, .tgr, .xva, .xvp of each
  // The open itself is clean: reopened whole, it changes nothing.
  const fs::path Pristine = Root / "pristine";
  fs::copy(Proj, Pristine, fs::copy_options::recursive);

  // Files outside the project of the names a result name could lead to.
  const fs::path Victim = Root / "victim" / "important";
  fs::create_directories(Victim.parent_path());
  for (const char* X : ResultExtensions) WriteAll(Victim.string() + X, X);
  // Damage of one kind: the first Old of the text replaced by New.
  using TReplace = std::tuple<std::string, std::string, std::string>;
  // An entry of progress.xml that matches no experiment (a length the
  // family does not have) under the result name Name.
  auto Unmatched = [](const std::string& Name) {
    return TReplace{"unmatched entry named " + Name, "</Experiments>",
                    "<Experiment><FamilyName>pend</FamilyName><FileName>" + Name +
                        "</FileName><DurationTime>1</DurationTime><Parameters><Parameter>"
                        "<Name>l</Name><Value>7</Value></Parameter></Parameters></Experiment>"
                        "</Experiments>"};
  };
  struct TFile {
    std::string Name;
    bool ReadAtOpen;
    std::string Number, Value, BadLine;
    std::vector<TReplace> Names = {};  // what, old, new
  };
  const std::vector<TFile> Files = {
      {"multi.mvc",
       true,
       "listitems=[0.5, @];",
       "1",
       "bogus=1;",
       {{"NUL in a family name", "name=\"pend\";", std::string("name=\"pe") + '\0' + "nd\";"}}},
      {"multi.mvt", true, "listitems=[2, @];", "6", "bogus=1;"},
      {"progress.xml",
       true,
       "<Value>@</Value>",
       "6",
       "<bogus>",
       {{"result name 1x", "<FileName>1</FileName>", "<FileName>1x</FileName>"},
        {"result name with blanks", "<FileName>1</FileName>", "<FileName> 1 </FileName>"},
        {"result name 1/../2", "<FileName>1</FileName>", "<FileName>1/../2</FileName>"},
        Unmatched("../../victim/important"),
        Unmatched(Victim.string()),
        Unmatched("1/../../../victim/important")}},
      {"pend/pend.var", true, "subs=@;", "1", "bogus=1;"},
      {"pend2/pend2.par", false, "l = @", "0.25", "bogus"},
      {"pend/pend.icf", false, "tout = @", "9", "bogus=1;"},
      {"pend2/pend2.fin", false, "value=@;", "10", "bogus=1;"},
  };
  const TSimulationCommandHooks SavedHooks = SimulationCommandHooks;
  TSimulationForm Main({});
  InstallMultiVariantWindows();
  Main.MRUManagerMvc.Add(Proj.string());
  auto Reopen = [&] {
    Main.RebuildProjectMenus();
    Main.miMVCReopen->actions().front()->trigger();
    QCoreApplication::processEvents();
  };
  SetSilentAnswer(mrNo);
  // Each case starts from the whole project: a case read at the open is
  // checked to leave it so, the others are put back from the copy.
  const auto Whole = FolderHashes(Proj, false);
  int32_t Cases = 0;
  for (const TFile& F : Files) {
    const fs::path Path = Proj / F.Name;
    const std::string Good = ReadAll(Path);
    std::vector<TFileDamage> Damages = DamagesOf(Good, F.Number, F.Value, F.BadLine);
    for (const auto& [What, Old, New] : F.Names) {
      const size_t At = Good.find(Old);
      EXPECT_NE(At, std::string::npos) << Old << " in\n" << Good;
      if (At != std::string::npos)
        Damages.push_back({What, std::string(Good).replace(At, Old.size(), New)});
    }
    for (const TFileDamage& D : Damages) {
      SCOPED_TRACE(F.Name + ": " + D.What);
      ++Cases;
      WriteAll(Path, D.Text);
      TakeSilentMessages();
      Reopen();
      const std::vector<TMessageBoxRequest> Shown = TakeSilentMessages();
      if (F.ReadAtOpen) {
        EXPECT_EQ(OpenProjectWindow(), nullptr) << "the damaged project was opened";
        EXPECT_TRUE(std::any_of(Shown.begin(), Shown.end(), [](const auto& R) {
          return R.DlgType == mtError;
        })) << "no error was shown";
        // The error names the damaged file (of two families' lists, the one
        // meant).
        std::string Texts;
        for (const auto& R : Shown) Texts += R.Text + "\n";
        EXPECT_TRUE(std::any_of(Shown.begin(), Shown.end(), [&](const auto& R) {
          return R.DlgType == mtError && R.Text.find(F.Name) != std::string::npos;
        })) << Texts;
      }
      if (TFormMVC* Opened = OpenProjectWindow()) {
        EXPECT_FALSE(F.ReadAtOpen);
        // Every page, every family, then closed without saving.
        for (int Page = 0; Page < Opened->PageControl->count(); ++Page) {
          Opened->PageControl->setCurrentIndex(Page);
          if (Opened->PageControl->currentWidget() == Opened->tsAlternatives)
            for (int I = 0; I < Opened->lvFamilies->count(); ++I)
              Opened->lvFamilies->setCurrentRow(I);
        }
        Opened->PageControl->setCurrentIndex(0);
        Opened->btnClose->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(OpenProjectWindow(), nullptr) << "the window did not close";
      }
      WriteAll(Path, Good);
      for (const char* X : ResultExtensions)
        EXPECT_TRUE(fs::exists(Victim.string() + X)) << "a file outside the project went: " << X;
      if (F.ReadAtOpen) {
        EXPECT_EQ(FolderHashes(Proj, false), Whole) << "a file changed";
      } else {
        EXPECT_EQ(FolderHashes(Proj, true), Results) << "a result file changed";
        fs::remove_all(Proj);
        fs::copy(Pristine, Proj, fs::copy_options::recursive);
      }
      if (HasFailure()) break;
    }
  }
  EXPECT_GT(Cases, 100);
  // Whole again, the project opens with every experiment computed.
  Reopen();
  ASSERT_NE(OpenProjectWindow(), nullptr);
  EXPECT_EQ(OpenProjectWindow()->Project->DoneExperimentCount(), 8);
  EXPECT_EQ(FolderHashes(Proj, true), Results);
  OpenProjectWindow()->btnClose->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  SimulationCommandHooks = SavedHooks;
}

namespace {
// A process is alive unless gone or a zombie left for its new parent.
bool ProjectWindowProcessAlive(pid_t Id) {
  const std::string Stat = ReadAll("/proc/" + std::to_string(Id) + "/stat");
  const size_t Close = Stat.rfind(')');
  return Close != std::string::npos && Close + 2 < Stat.size() && Stat[Close + 2] != 'Z';
}
}  // namespace

// vxcserver killed by SIGKILL during the third of five experiments: the
// window leaves the running state, says so in the protocol and can close;
// the server's simulation run dies with it; the next run computes the three
// others once each, and every numbered file belongs to a stored experiment.
TEST_F(ProjectWindowTest, AKilledServerEndsTheRunningState) {
  const std::string SavedRoot = InstallRoot;
  InstallRoot = VX_BUILD_ROOT;
  MakeProjectThroughTheWindow();
  InstallRoot = SavedRoot;
  const fs::path Pid = Root / "simul.pid", Script = Root / "slow simul";
  WriteSlowSimul(Script, Pid, "l = 1", Vxsimul());
  W->Project->SimulProgram = Script.string();
  W->Project->ServerProgram = (fs::path(VX_BUILD_ROOT) / "bin" / "vxcserver").string();
  W->Project->ServerJobs = 1;
  W->PageControl->setCurrentIndex(3);
  W->cbSaveXVA->setChecked(true);
  W->cbClusterCalculation->setChecked(true);
  W->btnRunClick();
  ASSERT_TRUE(W->Project->IsServerRun()) << W->MemoProtocol->toPlainText().toStdString();
  QElapsedTimer T;
  T.start();
  while (!fs::exists(Pid) && W->Project->Running && T.elapsed() < 120000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  ASSERT_TRUE(fs::exists(Pid)) << W->MemoProtocol->toPlainText().toStdString();
  const pid_t Simul = pid_t(std::stol(ReadAll(Pid)));
  const int64_t Server = W->Project->ServerProcessId();
  ASSERT_GT(Server, 0);
  EXPECT_FALSE(W->btnClose->isEnabled());
  ASSERT_EQ(kill(pid_t(Server), SIGKILL), 0);
  T.restart();
  while (W->Project->Running && T.elapsed() < 20000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  ASSERT_FALSE(W->Project->Running) << "the window stays running after the server died";
  EXPECT_FALSE(ServerRunActive);
  const std::string Memo = W->MemoProtocol->toPlainText().toStdString();
  EXPECT_NE(Memo.find(LoadString(90951)), std::string::npos) << Memo;
  EXPECT_EQ(W->Project->DoneExperimentCount(), 2);
  EXPECT_EQ(W->lbProgress->text().toStdString(), LoadString(20024) + " 2/5");
  EXPECT_TRUE(W->btnClose->isEnabled());
  EXPECT_TRUE(W->btnRun->isEnabled());
  EXPECT_TRUE(W->Ready);
  // The ended run leaves no time on screen; the button continues it.
  EXPECT_FALSE(W->LabelTimeLeft->isVisibleTo(W)) << W->LabelTimeLeft->text().toStdString();
  EXPECT_EQ(W->btnRun->text().toStdString(), LoadString(20020));
  T.restart();
  while (ProjectWindowProcessAlive(Simul) && T.elapsed() < 5000) QThread::msleep(50);
  const bool Survived = ProjectWindowProcessAlive(Simul);
  if (Survived) kill(Simul, SIGKILL);
  EXPECT_FALSE(Survived) << "the server's simulation run outlived it";

  // The next job: the three others, each once.
  W->Project->SimulProgram = Vxsimul();
  W->btnRunClick();
  T.restart();
  while (W->Project->Running && T.elapsed() < 120000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  ASSERT_FALSE(W->Project->Running);
  EXPECT_TRUE(W->Project->AllDone()) << W->MemoProtocol->toPlainText().toStdString();
  const std::vector<TStored> S = ReadProgressFile(Root / "proj" / "progress.xml");
  std::set<std::string> Stored, Numbered;
  for (const TStored& E : S) Stored.insert(E.FileName);
  EXPECT_EQ(S.size(), 5u);
  EXPECT_EQ(Stored.size(), 5u);
  for (const auto& E : fs::directory_iterator(W->Project->Families(0).FolderPath())) {
    const std::string Stem = E.path().stem().string();
    const std::string X = E.path().extension().string();
    if (!Stem.empty() && std::all_of(Stem.begin(), Stem.end(), ::isdigit) && X != ".xva" &&
        X != ".xvp" && X != ".xvr")
      Numbered.insert(Stem);
  }
  EXPECT_EQ(Numbered, Stored);
  // The killed server's scratch folder went at the next server's start.
  const std::string Dead = "vxcserver_" + std::to_string(Server) + "_";
  for (const auto& E : fs::directory_iterator(ScratchParent()))
    EXPECT_FALSE(E.path().filename().string().starts_with(Dead)) << E.path();
}

// The user's host list in the settings folder sends the window's
// distributed run through GNU parallel: every experiment runs as a job of
// parallel (its PARALLEL_SEQ set) and is computed.
TEST_F(ProjectWindowTest, TheUsersHostListSendsTheRunThroughParallel) {
  const std::string SavedRoot = InstallRoot;
  InstallRoot = VX_BUILD_ROOT;
  MakeProjectThroughTheWindow();
  InstallRoot = SavedRoot;
  const char* Old = getenv("XDG_CONFIG_HOME");
  const std::string SavedConfig = Old ? Old : "";
  setenv("XDG_CONFIG_HOME", (Root / "config").c_str(), 1);
  fs::create_directories(Root / "config" / "tarnex");
  ASSERT_EQ(UserServerHostFile(), Root / "config" / "tarnex" / "vxcserver.hosts");
  std::ofstream(UserServerHostFile()) << ":\n";
  const fs::path Seqs = Root / "seqs", Script = Root / "counting simul";
  std::ofstream(Script) << "#!/bin/sh\n"
                           "echo \"seq $PARALLEL_SEQ\" >> \""
                        << Seqs.string()
                        << "\"\n"
                           "exec \""
                        << Vxsimul() << "\" \"$@\"\n";
  fs::permissions(Script, fs::perms::owner_all);
  W->Project->SimulProgram = Script.string();
  W->Project->ServerProgram = (fs::path(VX_BUILD_ROOT) / "bin" / "vxcserver").string();
  W->Project->ServerJobs = 2;
  W->PageControl->setCurrentIndex(3);
  W->cbClusterCalculation->setChecked(true);
  W->btnRunClick();
  EXPECT_FALSE(W->btnRun->isEnabled()) << "the run button during a server run";
  // Stop during the server run shows its box although the run logs boxes.
  {
    std::vector<std::string> Shown;
    SetSilentMessageBoxes(false);
    const TMessageBoxHook SavedHook = SetMessageBoxHook([&](const TMessageBoxRequest& R) {
      Shown.push_back(R.Text);
      return TMessageBoxAnswer{};
    });
    W->btnStopClick();
    SetMessageBoxHook(SavedHook);
    SetSilentMessageBoxes(true);
    EXPECT_EQ(Shown, std::vector<std::string>{LoadString(20410)});
    EXPECT_TRUE(W->Project->Running);
  }
  QElapsedTimer T;
  T.start();
  while (W->Project->Running && T.elapsed() < 120000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  if (Old)
    setenv("XDG_CONFIG_HOME", SavedConfig.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
  ASSERT_FALSE(W->Project->Running);
  EXPECT_TRUE(W->Project->AllDone()) << W->MemoProtocol->toPlainText().toStdString();
  std::vector<std::string> Lines;
  std::ifstream In(Seqs);
  for (std::string L; std::getline(In, L);) Lines.push_back(L);
  std::sort(Lines.begin(), Lines.end());
  EXPECT_EQ(Lines, (std::vector<std::string>{"seq 1", "seq 2", "seq 3", "seq 4", "seq 5"}));
}

namespace {
// What a widget showed each time it was painted.
class TPaintLog : public QObject {
 public:
  std::vector<std::string> Shown;
  std::function<std::string()> What;

 protected:
  bool eventFilter(QObject*, QEvent* E) override {
    if (E->type() == QEvent::Paint) Shown.push_back(What());
    return false;
  }
};
}  // namespace

// "Остановить" is enabled only while a run goes on. The progress label is
// painted with the gauge: a report handled while the event loop is busy
// leaves both showing the same count.
TEST_F(ProjectWindowTest, StopOnlyWhileRunningAndTheLabelPaintedWithTheGauge) {
  MakeProjectThroughTheWindow();
  W->show();
  W->PageControl->setCurrentIndex(3);
  QCoreApplication::processEvents();
  EXPECT_FALSE(W->btnStop->isEnabled()) << "nothing runs yet";
  TPaintLog Label, Gauge;
  Label.What = [this] { return W->lbProgress->text().toStdString(); };
  Gauge.What = [this] { return std::to_string(W->Gauge->value()); };
  W->lbProgress->installEventFilter(&Label);
  W->Gauge->installEventFilter(&Gauge);
  // As a report of the server does, with no turn of the event loop after.
  W->ProgressChanged(11, 200);
  ASSERT_FALSE(Gauge.Shown.empty());
  EXPECT_EQ(Gauge.Shown.back(), "11");
  ASSERT_FALSE(Label.Shown.empty()) << "the label waits for the event loop";
  EXPECT_EQ(Label.Shown.back(), LoadString(20024) + " 11/200");
  W->lbProgress->removeEventFilter(&Label);
  W->Gauge->removeEventFilter(&Gauge);
  // During the run (the loop lets events in between experiments) and after.
  std::vector<bool> During;
  QTimer Probe;
  QObject::connect(&Probe, &QTimer::timeout, [&] { During.push_back(W->btnStop->isEnabled()); });
  Probe.start(0);
  W->Project->SimulProgram = Vxsimul();
  W->btnRunClick();
  Probe.stop();
  ASSERT_FALSE(During.empty());
  EXPECT_TRUE(std::all_of(During.begin(), During.end(), [](bool B) { return B; }));
  EXPECT_TRUE(W->Project->AllDone());
  EXPECT_FALSE(W->btnStop->isEnabled()) << "the run has ended";
}

// Keys and mouse as the user gives them: events sent to the live widget,
// passed on to its parents as the application passes them.
void PressKey(QWidget* To, int Key, Qt::KeyboardModifiers Mods = Qt::NoModifier,
              const QString& Text = {}) {
  QKeyEvent Down(QEvent::KeyPress, Key, Mods, Text);
  QApplication::sendEvent(To, &Down);
  QKeyEvent Up(QEvent::KeyRelease, Key, Mods, Text);
  QApplication::sendEvent(To, &Up);
  QCoreApplication::processEvents();
}
void TypeKeys(QWidget* To, const QString& Text) {
  for (QChar C : Text) PressKey(To, C.toUpper().unicode(), Qt::NoModifier, QString(C));
}
void MouseAt(QWidget* To, QEvent::Type Type, QPoint At, Qt::MouseButtons Held,
             Qt::KeyboardModifiers Mods = Qt::NoModifier) {
  QMouseEvent E(Type, QPointF(At), To->mapToGlobal(QPointF(At)),
                Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Held, Mods);
  QApplication::sendEvent(To, &E);
}
void ClickAt(QWidget* To, QPoint At, Qt::KeyboardModifiers Mods = Qt::NoModifier) {
  MouseAt(To, QEvent::MouseButtonPress, At, Qt::LeftButton, Mods);
  MouseAt(To, QEvent::MouseButtonRelease, At, Qt::NoButton, Mods);
  QCoreApplication::processEvents();
}
// Near the left edge, where a radio button's text lies.
void Click(QWidget* To) { ClickAt(To, QPoint(std::min(10, To->width() / 2), To->height() / 2)); }
void ClickTab(QTabWidget* Pages, int Index) {
  ClickAt(Pages->tabBar(), Pages->tabBar()->tabRect(Index).center());
}
// Drags entry From of the list onto entry To with the left button.
void DragEntry(QListWidget* List, int From, int To) {
  QWidget* V = List->viewport();
  const QPoint A = List->visualItemRect(List->item(From)).center();
  const QPoint B = List->visualItemRect(List->item(To)).center();
  MouseAt(V, QEvent::MouseButtonPress, A, Qt::LeftButton);
  for (int i = 1; i <= 4; ++i) MouseAt(V, QEvent::MouseMove, A + (B - A) * i / 4, Qt::LeftButton);
  MouseAt(V, QEvent::MouseButtonRelease, B, Qt::NoButton);
  QCoreApplication::processEvents();
}
// Opens the cell's editor with F2 and types Text into it.
void TypeIntoCell(QTableWidget* Grid, int Row, int Column, const QString& Text) {
  ClickAt(Grid->viewport(), Grid->visualItemRect(Grid->item(Row, Column)).center());
  PressKey(Grid, Qt::Key_F2);
  auto* Editor = Grid->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(Editor, nullptr);
  TypeKeys(Editor, Text);
}
// Empties the edit as the user does: End, then Backspace over the text.
void ClearEdit(QWidget* Edit) {
  PressKey(Edit, Qt::Key_End);
  const QLineEdit* L = qobject_cast<QLineEdit*>(Edit);
  for (qsizetype i = L ? L->text().size() : 0; i > 0; --i) PressKey(Edit, Qt::Key_Backspace);
}
QString ListTexts(const QListWidget* List) {
  QStringList T;
  for (int i = 0; i < List->count(); ++i) T << List->item(i)->text();
  return T.join(' ');
}
QPushButton* OkButton(QDialog& D) {
  for (QPushButton* B : D.findChildren<QPushButton*>())
    if (B->text() == "OK") return B;
  return nullptr;
}

// Open runs the window's command that shows a modal dialog; Drive runs on
// that dialog while it is shown. A dialog Drive leaves open is cancelled.
void WhileShown(const std::function<void()>& Open, const std::function<void(QDialog&)>& Drive) {
  bool Shown = false;
  std::function<void(int)> Look = [&](int Tries) {
    auto* D = dynamic_cast<QDialog*>(QApplication::activeModalWidget());
    if (!D) {
      if (Tries > 0) QTimer::singleShot(10, [&, Tries] { Look(Tries - 1); });
      return;
    }
    Shown = true;
    D->activateWindow();
    QCoreApplication::processEvents();
    Drive(*D);
    if (D->isVisible()) D->reject();
  };
  QTimer::singleShot(0, [&] { Look(200); });
  Open();
  EXPECT_TRUE(Shown) << "no dialog was shown";
}

// The new-project dialog as the program shows it, by keys: a path typed and
// Enter (the default button) or Esc, for each state of the folder and each
// answer to the question it asks; Cancel keeps the dialog open with the
// typed text, Esc then closes it with no folder.
TEST_F(ProjectWindowTest, TheNewProjectDialogByItsKeys) {
  const fs::path Empty = Root / "empty", Project = Root / "project", Files = Root / "files",
                 Nested = Root / "a" / "b" / "c";
  const struct {
    const char* Name;
    fs::path Folder;
    int Key;
    int Answer;        // to the question, when one is asked
    int32_t Question;  // 0: none
    bool Chosen;       // the folder is the result
    bool StaysOpen;    // after Enter (Cancel)
  } Rows[] = {
      {"empty folder", Empty, Qt::Key_Return, mrYes, 0, true, false},
      {"a project's folder, No", Project, Qt::Key_Return, mrNo, 20055, false, false},
      {"a project's folder, Cancel", Project, Qt::Key_Return, mrCancel, 20055, false, true},
      {"a folder of files, Yes", Files, Qt::Key_Return, mrYes, 20057, true, false},
      {"a missing nested folder, Yes", Nested, Qt::Key_Return, mrYes, 718, true, false},
      {"Esc", Empty, Qt::Key_Escape, mrYes, 0, false, false},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    fs::remove_all(Root / "a");
    for (const fs::path& F : {Empty, Project, Files}) {
      fs::remove_all(F);
      fs::create_directories(F);
    }
    std::ofstream(Project / "multi.mvc") << "mvc\n";
    std::ofstream(Files / "keep.txt") << "x\n";
    TakeSilentMessages();
    if (R.Question != 0) QueueSilentAnswer(R.Answer);
    std::string Result = "unset";
    bool Open = false;
    QString TextAfter;
    WhileShown([&] { Result = NewMvcProjectFolder(); },
               [&](QDialog& D) {
                 auto& N = dynamic_cast<TFormNewMVCProject&>(D);
                 N.DirectoryEdit->setFocus();
                 N.DirectoryEdit->selectAll();
                 TypeKeys(N.DirectoryEdit, QString::fromStdString(R.Folder.string()));
                 PressKey(N.DirectoryEdit, R.Key);
                 Open = N.isVisible();
                 TextAfter = N.DirectoryEdit->text();
                 if (Open) PressKey(N.DirectoryEdit, Qt::Key_Escape);
               });
    EXPECT_EQ(Open, R.StaysOpen);
    if (R.StaysOpen) {
      EXPECT_EQ(TextAfter.toStdString(), R.Folder.string());
    }
    EXPECT_EQ(Result, R.Chosen ? R.Folder.string() : std::string());
    std::vector<std::string> Asked;
    for (const TMessageBoxRequest& M : TakeSilentMessages()) Asked.push_back(M.Text);
    if (R.Question == 0) {
      EXPECT_TRUE(Asked.empty()) << ::testing::PrintToString(Asked);
    } else {
      EXPECT_EQ(Asked, std::vector<std::string>{
                           R.Question == 718 ? FormatText(LoadString(718), {R.Folder.string()})
                                             : LoadString(R.Question)});
    }
    if (R.Chosen) {
      EXPECT_TRUE(fs::is_directory(R.Folder) && fs::is_empty(R.Folder));
    }
    // No and Cancel leave the folder as it was.
    if (!R.Chosen && R.Folder == Project) {
      EXPECT_TRUE(fs::exists(Project / "multi.mvc"));
    }
  }
}

// The family's finish conditions on their page, by keys and the mouse: a
// click switches the second row on (and its controls and the third row's
// box with it), Down keys choose its operator, values typed and ended by
// Enter are taken, the variable box's button sets the first row back to
// model time; leaving the page writes the family's .fin with all of it.
TEST_F(ProjectWindowTest, TheFinishConditionsPageByKeysAndMouse) {
  MakeProjectThroughTheWindow();
  W->show();
  TFamily& F = *W->CurrentFamily;
  ClickTab(W->pcAlternative, W->pcAlternative->indexOf(W->tsFinishConditions));
  TFormFinishCondition* E = W->FinishEditor;
  ASSERT_TRUE(E->PanelMain->isVisible());
  EXPECT_FALSE(E->ComboBoxOpr[1]->isEnabled());
  EXPECT_FALSE(E->CheckBox2->isEnabled());
  Click(E->CheckBox1);
  EXPECT_TRUE(F.FinishConditions.Items(1).Enabled);
  for (QWidget* C : std::initializer_list<QWidget*>{E->ComboEditVar[1], E->ComboBoxOpr[1],
                                                    E->CalcEdit[1], E->CheckBox2})
    EXPECT_TRUE(C->isEnabled());
  PressKey(E->ComboBoxOpr[1], Qt::Key_Down);
  PressKey(E->ComboBoxOpr[1], Qt::Key_Down);
  EXPECT_EQ(E->ComboBoxOpr[1]->currentText().toStdString(), "<");
  EXPECT_EQ(F.FinishConditions.Items(1).Opcode, 2);
  const std::pair<int, QString> Typed[] = {{1, "2.5"}, {0, "0.3"}};
  for (const auto& [Row, Text] : Typed) {
    QAbstractSpinBox* Edit = E->CalcEdit[size_t(Row)];
    PressKey(Edit, Qt::Key_A, Qt::ControlModifier);
    TypeKeys(Edit, Text);
    PressKey(Edit, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(F.FinishConditions.Items(Row).Value, Text.toDouble()) << Row;
  }
  TVariableInfo Angle;
  Angle.Name = "phi";
  F.FinishConditions.SetVariable(0, Angle);
  E->UpdateControls();
  ASSERT_NE(F.FinishConditions.Items(0).Variable, nullptr);
  Click(E->ComboEditButton[0]);
  EXPECT_EQ(F.FinishConditions.Items(0).Variable, nullptr);
  EXPECT_EQ(E->ComboEditVar[0]->text().toStdString(), LoadString(20047));
  ClickTab(W->pcAlternative, W->pcAlternative->indexOf(W->tsTree));
  TFinishConditions Read;
  ASSERT_TRUE(Read.LoadFromFile(F.FamilyFile(".fin")));
  const struct {
    bool Enabled;
    int Opcode;
    double Value;
  } Rows[] = {{true, 0, 0.3}, {true, 2, 2.5}, {false, 0, 10}};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(Read.Items(k).Enabled, Rows[k].Enabled) << k;
    EXPECT_EQ(Read.Items(k).Opcode, Rows[k].Opcode) << k;
    EXPECT_DOUBLE_EQ(Read.Items(k).Value, Rows[k].Value) << k;
    EXPECT_EQ(Read.Items(k).Variable, nullptr) << k;
  }
}

// The hierarchy page's buttons and its parameter list, by the mouse: a
// parameter clicked and "Удалить параметр" removes it without a question;
// "Добавить параметр" adds l picked in its pop-up list, and so does the
// level clicked, then "l=..." clicked in "Список параметров", adding l to
// the level through its value dialog (a loop of 3 from 1 to 2 typed, OK);
// "Удалить группу" asks 20022, where "Нет" keeps the level and "Да" removes
// it; "Добавить группу" adds one. Each row: the questions asked, the levels
// and the parameters' values after it.
TEST_F(ProjectWindowTest, TheHierarchyPagesButtonsByTheMouse) {
  MakeProjectThroughTheWindow();
  EditVariableParameter = FSavedEdit;
  W->show();
  ClickTab(W->pcAlternative, W->pcAlternative->indexOf(W->tsHierarchy));
  QTreeWidget* H = W->tvHierarchy;
  auto ClickNode = [H](int Depth) {
    QTreeWidgetItem* I = H->topLevelItem(0);
    ASSERT_NE(I, nullptr);
    if (Depth == 1) I = I->child(0);
    ASSERT_NE(I, nullptr);
    H->scrollToItem(I);
    ClickAt(H->viewport(), H->visualItemRect(I).center());
    ASSERT_EQ(H->currentItem(), I);
  };
  auto PickL = [&] {
    QTreeWidget* T = W->ParameterPicker->TreeView1;
    const auto Found = T->findItems("l=", Qt::MatchStartsWith | Qt::MatchRecursive);
    ASSERT_FALSE(Found.isEmpty());
    T->scrollToItem(Found.front());
    ClickAt(T->viewport(), T->visualItemRect(Found.front()).center());
  };
  // Clicks the identifier l in the pop-up picker once it shows, through
  // the picker's window as the window system sends the click.
  auto PickLInThePopUp = [&] {
    QTimer::singleShot(0, [&] {
      for (QWidget* X : QApplication::allWidgets()) {
        auto* P = dynamic_cast<TElemListFrm*>(X);
        if (P == nullptr || !P->isVisible()) continue;
        QTreeWidget* T = P->TreeView1;
        const auto Found = T->findItems("l=", Qt::MatchStartsWith | Qt::MatchRecursive);
        QWindow* Win = P->windowHandle();
        if (Found.isEmpty() || Win == nullptr) {
          P->close();
          return;
        }
        T->scrollToItem(Found.front());
        const QPoint At = T->viewport()->mapToGlobal(T->visualItemRect(Found.front()).center());
        QTest::mouseClick(Win, Qt::LeftButton, {}, Win->mapFromGlobal(At));
        return;
      }
    });
  };
  auto Loop = [](QDialog& D) {
    auto& F = dynamic_cast<TFormParamModification&>(D);
    Click(F.rgTypeLoop);
    PressKey(F.edIteration, Qt::Key_A, Qt::ControlModifier);
    TypeKeys(F.edIteration, "3");
    for (QLineEdit* E : {F.edIntervalStart, F.edIntervalEnd}) {
      ClearEdit(E);
      TypeKeys(E, E == F.edIntervalStart ? "1" : "2");
    }
    ClickAt(F.btnOk, F.btnOk->rect().center());
  };
  using TValues = std::vector<std::vector<double>>;  // per level, its first parameter's
  const std::string Level = W->CurrentFamily->Levels(0).Name;
  const struct {
    const char* Name;
    std::function<void()> Act;
    std::function<void(QDialog&)> Dialog;  // the value dialog's answer, when one shows
    int Answer;
    std::vector<std::string> Asked;
    TValues Values;
  } Rows[] = {
      {"Удалить параметр",
       [&] {
         ClickNode(1);
         ClickAt(W->sbDelParameter, W->sbDelParameter->rect().center());
       },
       nullptr,
       mrYes,
       {},
       {{}}},
      {"Добавить параметр, l picked in the pop-up",
       [&] {
         ClickNode(0);
         PickLInThePopUp();
         ClickAt(W->sbAddParameter, W->sbAddParameter->rect().center());
       },
       Loop,
       mrYes,
       {},
       {{1, 1.5, 2}}},
      {"Удалить параметр again",
       [&] {
         ClickNode(1);
         ClickAt(W->sbDelParameter, W->sbDelParameter->rect().center());
       },
       nullptr,
       mrYes,
       {},
       {{}}},
      {"l picked in the parameter list",
       [&] {
         ClickNode(0);
         PickL();
       },
       Loop,
       mrYes,
       {},
       {{1, 1.5, 2}}},
      {"Удалить группу, Нет",
       [&] {
         ClickNode(0);
         ClickAt(W->sbDelLevel, W->sbDelLevel->rect().center());
       },
       nullptr,
       mrNo,
       {FormatText(LoadString(20022), {Level})},
       {{1, 1.5, 2}}},
      {"Удалить группу, Да",
       [&] {
         ClickNode(0);
         ClickAt(W->sbDelLevel, W->sbDelLevel->rect().center());
       },
       nullptr,
       mrYes,
       {FormatText(LoadString(20022), {Level})},
       {}},
      {"Добавить группу",
       [&] { ClickAt(W->sbAddLevel, W->sbAddLevel->rect().center()); },
       nullptr,
       mrYes,
       {},
       {{}}},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    TakeSilentMessages();
    if (!R.Asked.empty()) QueueSilentAnswer(R.Answer);
    if (R.Dialog)
      WhileShown(R.Act, R.Dialog);
    else
      R.Act();
    std::vector<std::string> Asked;
    for (const TMessageBoxRequest& M : TakeSilentMessages()) Asked.push_back(M.Text);
    EXPECT_EQ(Asked, R.Asked);
    TValues Values;
    for (int k = 0; k < W->CurrentFamily->LevelCount(); ++k) {
      TFamilyLevel& L = W->CurrentFamily->Levels(k);
      Values.emplace_back();
      if (L.ParameterCount() > 0)
        for (int i = 0; i < L.Parameters(0).Count(); ++i)
          Values.back().push_back(L.Parameters(0).Values(i));
    }
    EXPECT_EQ(Values, R.Values);
    EXPECT_EQ(H->topLevelItemCount(), W->CurrentFamily->LevelCount());
  }
}

// The template page's add button by the mouse: its menu's "Идентификатор"
// and "Радио группу" each open their condition's dialog, where a name and
// an identifier typed and OK clicked add the condition; Cancel adds none.
TEST_F(ProjectWindowTest, TheTemplatesAddButtonByTheMouse) {
  MakeProjectThroughTheWindow();
  W->show();
  ClickTab(W->PageControl, W->PageControl->indexOf(W->tsFunctioningTemplate));
  TFormExternalConditionsTemplate* T = W->TemplateEditor;
  ASSERT_TRUE(T->btnAddSmth->isVisible());
  const struct {
    const char* Item;
    const char* Name;
    const char* Identifier;
    bool Ok;
    std::vector<std::string> Conditions;
  } Rows[] = {
      {"Идентификатор", "mass", "m", true, {"mass"}},
      {"Радио группу", "kind", "k", true, {"mass", "kind"}},
      {"Идентификатор", "none", "g", false, {"mass", "kind"}},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(std::string(R.Item) + " " + R.Name);
    ClickAt(T->btnAddSmth, T->btnAddSmth->rect().center());
    ASSERT_TRUE(T->pmAdd->isVisible());
    QAction* A = nullptr;
    for (QAction* X : T->pmAdd->actions())
      if (X->text() == QString::fromUtf8(R.Item)) A = X;
    ASSERT_NE(A, nullptr);
    WhileShown([&] { ClickAt(T->pmAdd, T->pmAdd->actionGeometry(A).center()); },
               [&](QDialog& D) {
                 auto& F = dynamic_cast<TFormIdenConditionItem&>(D);
                 ClearEdit(F.edName);
                 TypeKeys(F.edName, R.Name);
                 ClearEdit(F.edIden);
                 TypeKeys(F.edIden, R.Identifier);
                 if (R.Ok) ClickAt(F.btnOK, F.btnOK->rect().center());
               });
    std::vector<std::string> Names;
    for (int i = 0; i < W->Project->Template.Conditions.Count(); ++i)
      Names.push_back(W->Project->Template.Conditions.Items(i).Name);
    EXPECT_EQ(Names, R.Conditions);
  }
}

// The template's railway entries by the mouse: "Профили", "Неровности" and
// "Типы пути" chosen in the menu of "Добавить..." open their condition's
// editor; its name typed, "Способ изменения" clicked, "Добавить" clicked
// opens the value dialog. OK there with a file that does not exist (or, for
// a track type, no name) is refused with its text and the focus on its
// edit; mended, OK adds the value, whose row tells it. Insert in the list
// adds a second value, a click on it and Delete removes it. OK in the
// editor keeps the condition under the name typed with its one value.
TEST_F(ProjectWindowTest, TheTemplatesRailwayEntriesAndTheirEditorsByTheMouse) {
  MakeProjectThroughTheWindow();
  W->show();
  TakeSilentMessages();
  ClickTab(W->PageControl, W->PageControl->indexOf(W->tsFunctioningTemplate));
  TFormExternalConditionsTemplate* T = W->TemplateEditor;
  for (const char* N : {"a.wpf", "b.wpf", "c.rpf", "d.rpf", "e.way", "f.way", "g.way", "h.way"})
    std::ofstream(Root / N) << "1\n";
  auto Path = [&](const std::string& N) { return (Root / N).string(); };
  // A file set's dialog: the name and the four files typed, the fourth
  // misspelt when Wrong; the edit that a refusal focuses.
  auto TypeFiles = [&](std::vector<std::string> Files) {
    return [&, Files](QDialog& D, const QString& Name, bool Wrong) -> QWidget* {
      auto& S = dynamic_cast<TFormFileSet&>(D);
      TypeKeys(S.EditNickName, Name);
      for (size_t i = 0; i < 4; ++i) {
        S.Files[i].Edit->setFocus();
        TypeKeys(S.Files[i].Edit,
                 QString::fromStdString(Path(Files[i]) + (i == 3 && Wrong ? "x" : "")));
      }
      return S.Files[3].Edit;
    };
  };
  auto MendFile = [](QDialog& D) {
    PressKey(dynamic_cast<TFormFileSet&>(D).Files[3].Edit, Qt::Key_Backspace);
  };
  auto FilesRow = [](const std::vector<int32_t>& Texts, const std::vector<std::string>& Tags,
                     const std::vector<std::string>& Files) {
    std::string S;
    for (size_t i = 0; i < 4; ++i)
      S += (i ? " | " : "") + LoadString(Texts[i]) + Tags[i] + "=..\\" + Files[i];
    return S;
  };
  const std::vector<std::string> Profiles{"a.wpf", "b.wpf", "c.rpf", "d.rpf"},
      Roughness{"e.way", "f.way", "g.way", "h.way"};
  auto Stored = [&](const std::vector<std::string>& Files) {
    return [&, Files](TCustomConditionItem& C) {
      auto* S = dynamic_cast<TStringGroupConditionItem*>(&C);
      ASSERT_NE(S, nullptr);
      ASSERT_EQ(S->ValueStrings.size(), 1u);
      std::vector<std::string> Full;
      for (const std::string& F : Files) Full.push_back(Path(F));
      EXPECT_EQ(S->ValueStrings[0], Full);
    };
  };
  const struct {
    const char* Item;
    const char* Name;
    std::function<QWidget*(QDialog&, const QString&, bool)> Fill;
    std::function<void(QDialog&)> Mend;
    std::string Refused;    // the text OK is refused with
    std::string RowPrefix;  // what the value's row starts with after its name
    std::function<void(TCustomConditionItem&)> Check;
  } Rows[] = {
      {"Профили", "profiles", TypeFiles(Profiles), MendFile,
       FormatText(LoadString(10026), {Path("d.rpfx")}),
       FilesRow({10092, 10093, 10094, 10095}, {"", "", "", ""}, Profiles), Stored(Profiles)},
      {"Неровности", "roughness", TypeFiles(Roughness), MendFile,
       FormatText(LoadString(10016), {Path("h.wayx")}),
       FilesRow({10094, 10095, 10094, 10095}, {"(Z)", "(Z)", "(Y)", "(Y)"}, Roughness),
       Stored(Roughness)},
      {"Типы пути", "tracks",
       [](QDialog& D, const QString& Name, bool Wrong) -> QWidget* {
         auto& K = dynamic_cast<TFormTrackType&>(D);
         if (!Wrong) TypeKeys(K.EditNickName, Name);
         Click(K.rgTrackType->button(1));
         return K.EditNickName;
       },
       [](QDialog& D) { TypeKeys(dynamic_cast<TFormTrackType&>(D).EditNickName, "first"); },
       LoadString(10108), LoadString(10021) + " | L0=",
       [](TCustomConditionItem& C) {
         auto* K = dynamic_cast<TTrackTypeConditionItem*>(&C);
         ASSERT_NE(K, nullptr);
         ASSERT_EQ(K->TrackCount(), 1);
         EXPECT_EQ(K->Tracks(0).Kind, 1);
       }},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Item);
    ClickAt(T->btnAddSmth, T->btnAddSmth->rect().center());
    ASSERT_TRUE(T->pmAdd->isVisible());
    QAction* A = nullptr;
    for (QAction* X : T->pmAdd->actions())
      if (X->text() == QString::fromUtf8(R.Item) && X->isVisible()) A = X;
    ASSERT_NE(A, nullptr);
    std::vector<std::string> Told, RowTexts;
    QWidget* FocusAfterRefusal = nullptr;
    QWidget* RefusedEdit = nullptr;
    // One value typed into its dialog; first refused when Wrong.
    auto TypeValue = [&](const QString& Name, bool Wrong) {
      return [&, Name, Wrong](QDialog& D) {
        QWidget* Edit = R.Fill(D, Name, Wrong);
        QPushButton* Ok = OkButton(D);
        ASSERT_NE(Ok, nullptr);
        if (Wrong) {
          ClickAt(Ok, Ok->rect().center());
          ASSERT_TRUE(D.isVisible());
          for (const TMessageBoxRequest& M : TakeSilentMessages()) Told.push_back(M.Text);
          FocusAfterRefusal = QApplication::focusWidget();
          RefusedEdit = Edit;
          R.Mend(D);
        }
        ClickAt(Ok, Ok->rect().center());
        EXPECT_EQ(D.result(), QDialog::Accepted);
      };
    };
    WhileShown([&] { ClickAt(T->pmAdd, T->pmAdd->actionGeometry(A).center()); },
               [&](QDialog& D) {
                 auto& E = dynamic_cast<TFormComplexConditionItem&>(D);
                 ClearEdit(E.edName);
                 TypeKeys(E.edName, R.Name);
                 ClickTab(E.PageControl, E.PageControl->indexOf(E.tsChanging));
                 ASSERT_TRUE(E.btnAddValue->isVisible());
                 WhileShown([&] { ClickAt(E.btnAddValue, E.btnAddValue->rect().center()); },
                            TypeValue("first", true));
                 WhileShown([&] { PressKey(E.ListView, Qt::Key_Insert); },
                            TypeValue("second", false));
                 ASSERT_EQ(E.ListView->topLevelItemCount(), 2);
                 QTreeWidgetItem* Second = E.ListView->topLevelItem(1);
                 ClickAt(E.ListView->viewport(), E.ListView->visualItemRect(Second).center());
                 PressKey(E.ListView, Qt::Key_Delete);
                 for (int i = 0; i < E.ListView->topLevelItemCount(); ++i)
                   RowTexts.push_back(E.ListView->topLevelItem(i)->text(0).toStdString() + " " +
                                      E.ListView->topLevelItem(i)->text(1).toStdString());
                 ClickAt(E.btnOK, E.btnOK->rect().center());
               });
    EXPECT_EQ(Told, std::vector<std::string>{R.Refused});
    EXPECT_EQ(FocusAfterRefusal, RefusedEdit);
    ASSERT_EQ(RowTexts.size(), 1u);
    EXPECT_EQ(RowTexts[0].substr(0, 6 + R.RowPrefix.size()), "first " + R.RowPrefix);
    TConditionList& C = W->Project->Template.Conditions;
    ASSERT_GE(C.Count(), 1);
    TCustomConditionItem& Added = C.Items(C.Count() - 1);
    EXPECT_EQ(Added.Name, R.Name);
    ASSERT_EQ(Added.ValueCount(), 1);
    EXPECT_EQ(Added.ValueText(0), "first");
    R.Check(Added);
  }
  EXPECT_EQ(W->Project->Template.Conditions.Count(), 3);
}

// The finish conditions page's file buttons by the mouse: "Сохранить в
// файл" writes the family's conditions under the name typed into the save
// dialog and Enter (with its extension); "Открыть файл с условиями
// завершения" reads them back from the file typed into the open dialog,
// over a change made since; Esc in a dialog changes nothing.
TEST_F(ProjectWindowTest, TheFinishConditionsFileButtonsByTheMouse) {
  MakeProjectThroughTheWindow();
  W->show();
  TFamily& Fam = *W->CurrentFamily;
  ClickTab(W->pcAlternative, W->pcAlternative->indexOf(W->tsFinishConditions));
  TFormFinishCondition* E = W->FinishEditor;
  Click(E->CheckBox1);
  ASSERT_TRUE(Fam.FinishConditions.Items(1).Enabled);
  const fs::path Saved = Root / "limits";
  auto Type = [](const fs::path& Name, int Key) {
    return [Name, Key](QDialog& D) {
      auto* Edit = D.findChild<QLineEdit*>("fileNameEdit");
      ASSERT_NE(Edit, nullptr);
      Edit->setFocus();
      Edit->selectAll();
      TypeKeys(Edit, QString::fromStdString(Name.string()));
      PressKey(Edit, Key);
    };
  };
  const struct {
    const char* Name;
    QToolButton* Button;
    std::function<void(QDialog&)> Answer;
    bool FileAfter;
    bool SecondEnabled;  // the family's condition 1 after the row
  } Rows[] = {
      {"Сохранить в файл, Esc", E->btnSave, Type(Saved, Qt::Key_Escape), false, true},
      {"Сохранить в файл", E->btnSave, Type(Saved, Qt::Key_Return), true, true},
      {"Открыть, Esc", E->btnOpen, Type(Saved.string() + ".fin", Qt::Key_Escape), true, false},
      {"Открыть", E->btnOpen, Type(Saved.string() + ".fin", Qt::Key_Return), true, true},
  };
  // The common dialog shows its window only while message boxes are shown.
  SetSilentMessageBoxes(false);
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    // Before opening, the second condition is switched off on the page.
    if (R.Button == E->btnOpen && Fam.FinishConditions.Items(1).Enabled) Click(E->CheckBox1);
    WhileShown([&] { ClickAt(R.Button, R.Button->rect().center()); }, R.Answer);
    EXPECT_EQ(fs::exists(Saved.string() + ".fin"), R.FileAfter);
    EXPECT_EQ(Fam.FinishConditions.Items(1).Enabled, R.SecondEnabled);
    EXPECT_EQ(E->CheckBox1->isChecked(), R.SecondEnabled);
  }
  SetSilentMessageBoxes(true);
}

// Every dialog of the project window with a value field or grid: a value
// typed with the keys and ended with Enter is kept, as reopening the dialog
// shows. Enter in a value edit adds the value; Enter in a grid takes the
// cell and leaves the dialog open.
TEST_F(ProjectWindowTest, TypedValuesEndedByEnterAreKept) {
  MakeProjectThroughTheWindow();
  EditVariableParameter = FSavedEdit;
  W->show();
  // A numeric and a radio-group condition added through their dialogs.
  W->PageControl->setCurrentIndex(1);
  TFormExternalConditionsTemplate* T = W->TemplateEditor;
  for (int Kind : {0, 1})
    WhileShown([&] { T->pmAdd->actions().at(Kind)->trigger(); },
               [&](QDialog& D) {
                 auto& F = dynamic_cast<TFormIdenConditionItem&>(D);
                 TypeKeys(F.edName, Kind ? "kind" : "mass");
                 TypeKeys(F.edIden, Kind ? "k" : "m");
                 Click(F.btnOK);
               });
  // A track-type condition, whose values come through a dialog of numbers.
  WhileShown([&] { T->miTrackType->trigger(); },
             [&](QDialog& D) {
               auto& F = dynamic_cast<TFormCustomConditionItem&>(D);
               TypeKeys(F.edName, "track");
               Click(F.btnOK);
             });
  ASSERT_EQ(W->Project->Template.Conditions.Count(), 3);
  auto Parameter = [&] {
    W->PageControl->setCurrentIndex(2);
    W->pcAlternative->setCurrentWidget(W->tsHierarchy);
    W->tvHierarchy->setCurrentItem(W->tvHierarchy->topLevelItem(0)->child(0));
    PressKey(W->tvHierarchy, Qt::Key_Return);
  };
  auto Condition = [&](int Index) {
    return [&, Index] {
      W->PageControl->setCurrentIndex(1);
      T->tvHierarchy->setCurrentItem(T->tvHierarchy->topLevelItem(Index));
      Click(T->btnEdit);
    };
  };
  auto Param = [](QDialog& D) -> TFormParamModification& {
    return dynamic_cast<TFormParamModification&>(D);
  };
  auto Number = [](QDialog& D) -> TFormNumberConditionItem& {
    return dynamic_cast<TFormNumberConditionItem&>(D);
  };
  auto Radio = [](QDialog& D) -> TFormRadioConditionItem& {
    return dynamic_cast<TFormRadioConditionItem&>(D);
  };
  auto Probability = [](int Row) {
    return [Row](QDialog& D) {
      auto& F = dynamic_cast<TFormCustomConditionItem&>(D);
      ClickTab(F.PageControl, 2);
      return F.GridProbability->item(Row, 1)->text();
    };
  };
  struct TCase {
    const char* Name;
    std::function<void()> Open;
    std::function<void(QDialog&)> Type;
    std::function<QString(QDialog&)> Shown;
    QString Kept;
  } Cases[] = {
      {"a value added to the parameter's list", Parameter,
       [&](QDialog& D) {
         ClearEdit(Param(D).edValue);
         TypeKeys(Param(D).edValue, "7");
         PressKey(Param(D).edValue, Qt::Key_Return);
         EXPECT_TRUE(D.isVisible()) << "Enter added the value; it does not close";
         PressKey(Param(D).edValue, Qt::Key_Return);
       },
       [&](QDialog& D) { return ListTexts(Param(D).rgValues); }, "0.25 0.5 1 2 4 7"},
      {"the iterations of the parameter's loop", Parameter,
       [&](QDialog& D) {
         Click(Param(D).rgTypeLoop);
         PressKey(Param(D).edIteration, Qt::Key_A, Qt::ControlModifier);
         TypeKeys(Param(D).edIteration, "4");
         PressKey(Param(D).edIteration, Qt::Key_Return);
       },
       [&](QDialog& D) { return Param(D).edIteration->text(); }, "4"},
      {"the end of the loop's interval", Parameter,
       [&](QDialog& D) {
         ClearEdit(Param(D).edIntervalEnd);
         TypeKeys(Param(D).edIntervalEnd, "3");
         PressKey(Param(D).edIntervalEnd, Qt::Key_Return);
       },
       [&](QDialog& D) { return Param(D).edIntervalEnd->text(); }, "3"},
      {"values added to a numeric condition", Condition(0),
       [&](QDialog& D) {
         ClickTab(Number(D).PageControl, 1);
         for (const char* V : {"1", "2"}) {
           ClearEdit(Number(D).edValue);
           TypeKeys(Number(D).edValue, V);
           PressKey(Number(D).edValue, Qt::Key_Return);
         }
         EXPECT_TRUE(D.isVisible());
         PressKey(Number(D).edValue, Qt::Key_Return);
       },
       [&](QDialog& D) {
         ClickTab(Number(D).PageControl, 1);
         return ListTexts(Number(D).rgValues);
       },
       "1 2"},
      {"a probability ended by Enter, Enter", Condition(0),
       [&](QDialog& D) {
         auto& F = Number(D);
         ClickTab(F.PageControl, 2);
         TypeIntoCell(F.GridProbability, 0, 1, "0.8");
         PressKey(F.GridProbability->viewport()->findChild<QLineEdit*>(), Qt::Key_Return);
         PressKey(F.GridProbability, Qt::Key_Return);
         ASSERT_TRUE(D.isVisible()) << "Enter in the grid does not close the dialog";
         EXPECT_DOUBLE_EQ(F.Item->Probability(0), 0.8);
         Click(F.btnOK);
       },
       Probability(0), "0.8"},
      {"a probability typed and OK clicked", Condition(0),
       [&](QDialog& D) {
         auto& F = Number(D);
         ClickTab(F.PageControl, 2);
         TypeIntoCell(F.GridProbability, 1, 1, "0.2");
         F.btnOK->setFocus();
         Click(F.btnOK);
       },
       Probability(1), "0.2"},
      {"probabilities typed, then Нормализовать in the grid's menu", Condition(0),
       [&](QDialog& D) {
         auto& F = Number(D);
         ClickTab(F.PageControl, 2);
         for (const auto& [Row, Text] : {std::pair{0, "3"}, std::pair{1, "1"}}) {
           TypeIntoCell(F.GridProbability, Row, 1, Text);
           PressKey(F.GridProbability->viewport()->findChild<QLineEdit*>(), Qt::Key_Return);
         }
         const QPoint At =
             F.GridProbability->visualItemRect(F.GridProbability->item(0, 1)).center();
         QContextMenuEvent E(QContextMenuEvent::Mouse, At,
                             F.GridProbability->viewport()->mapToGlobal(At));
         QApplication::sendEvent(F.GridProbability->viewport(), &E);
         ASSERT_TRUE(F.pmGrid->isVisible());
         QAction* A = F.pmGrid->actions().value(0);
         ASSERT_NE(A, nullptr);
         EXPECT_EQ(A->text().toStdString(), "Нормализовать");
         ClickAt(F.pmGrid, F.pmGrid->actionGeometry(A).center());
         EXPECT_DOUBLE_EQ(F.Item->Probability(0), 0.75);
         Click(F.btnOK);
       },
       Probability(0), "0.75"},
      {"a number of a new track type", Condition(2),
       [&](QDialog& D) {
         auto& F = dynamic_cast<TFormTrackTypeConditionItem&>(D);
         ClickTab(F.PageControl, 1);
         WhileShown([&] { Click(F.btnAddValue); },
                    [&](QDialog& V) {
                      auto& N = dynamic_cast<TFormTrackType&>(V);
                      TypeKeys(N.EditNickName, "bend");
                      Click(N.rgTrackType->button(1));
                      ClearEdit(N.Curve[3]);
                      TypeKeys(N.Curve[3], "350");
                      PressKey(N.Curve[3], Qt::Key_Return);
                    });
         EXPECT_TRUE(D.isVisible()) << "Enter in the value's dialog closes only that dialog";
         ASSERT_EQ(F.ListView->topLevelItemCount(), 1);
         Click(F.btnOK);
       },
       [&](QDialog& D) {
         auto& F = dynamic_cast<TFormTrackTypeConditionItem&>(D);
         ClickTab(F.PageControl, 1);
         if (F.ListView->topLevelItemCount() != 1) return QString("no value");
         const QString Row = F.ListView->topLevelItem(0)->text(1);
         return Row.contains("R1=350") ? QString("R1=350") : Row;
       },
       "R1=350"},
      {"a named value of a radio group", Condition(1),
       [&](QDialog& D) {
         auto& F = Radio(D);
         Click(F.btnAddItem);
         TypeIntoCell(F.sgItems, 0, 1, "3.5");
         PressKey(F.sgItems->viewport()->findChild<QLineEdit*>(), Qt::Key_Return);
         PressKey(F.sgItems, Qt::Key_Return);
       },
       [&](QDialog& D) { return Radio(D).sgItems->item(0, 1)->text(); }, "3.5"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    WhileShown(C.Open, C.Type);
    QString Shown;
    WhileShown(C.Open, [&](QDialog& D) { Shown = C.Shown(D); });
    EXPECT_EQ(Shown.toStdString(), C.Kept.toStdString());
  }
  // The tree of the family shows the loop the dialog kept.
  W->PageControl->setCurrentIndex(2);
  EXPECT_EQ(W->tvHierarchy->topLevelItem(0)->child(0)->childCount(), 4);
  W->Project->SetModified(false);
}

// The value lists of the dialogs: a drag of the selected entry onto another
// moves it to that place, a drag with two entries selected does nothing,
// Del deletes the focused entry; OK keeps the order, as reopening shows.
TEST_F(ProjectWindowTest, ValueListsReorderedByDragAndDeletedByDel) {
  MakeProjectThroughTheWindow();
  EditVariableParameter = FSavedEdit;
  W->show();
  TFamilyLevel& L = W->CurrentFamily->Levels(0);
  L.Parameters(0).ValueList.Items = {1, 2, 3, 4};
  W->FillHierarchyTree();
  TConditionList& Conditions = W->Project->Template.Conditions;
  auto* N = Conditions.Add<TNumberConditionItem>();
  N->Name = "mass";
  N->IdenName = "m";
  N->ValueList.Items = {1, 2, 3, 4};
  auto* R = Conditions.Add<TRadioGroupConditionItem>();
  R->Name = "kind";
  R->IdenName = "k";
  for (const char* Name : {"a", "b", "c", "d"}) R->AddNamedValue().Name = Name;
  R->Selection.Indices = {0, 1, 2, 3};
  TFormExternalConditionsTemplate* T = W->TemplateEditor;
  T->RefreshAll();
  auto Condition = [&](int Index) {
    return [&, Index] {
      W->PageControl->setCurrentIndex(1);
      T->tvHierarchy->setCurrentItem(T->tvHierarchy->topLevelItem(Index));
      Click(T->btnEdit);
    };
  };
  auto ConditionList = [](QDialog& D) {
    auto& F = dynamic_cast<TFormCustomConditionItem&>(D);
    ClickTab(F.PageControl, 1);
    auto* Number = dynamic_cast<TFormNumberConditionItem*>(&D);
    return Number ? Number->rgValues : dynamic_cast<TFormRadioConditionItem&>(D).rgValues;
  };
  struct TCase {
    const char* Name;
    std::function<void()> Open;
    std::function<QListWidget*(QDialog&)> List;
    QString Kept;
  } Cases[] = {
      {"the parameter's values",
       [&] {
         W->PageControl->setCurrentIndex(2);
         W->tvHierarchy->setCurrentItem(W->tvHierarchy->topLevelItem(0)->child(0));
         PressKey(W->tvHierarchy, Qt::Key_Return);
       },
       [](QDialog& D) { return dynamic_cast<TFormParamModification&>(D).rgValues; }, "4 2 1"},
      {"a numeric condition's values", Condition(0), ConditionList, "4 2 1"},
      {"a radio group's selection", Condition(1), ConditionList, "d [4] b [2] a [1]"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    WhileShown(C.Open, [&](QDialog& D) {
      QListWidget* List = C.List(D);
      ASSERT_EQ(List->count(), 4);
      QStringList Was;
      for (int i = 0; i < 4; ++i) Was << List->item(i)->text();
      auto Order = [&](std::initializer_list<int> Of) {
        QStringList S;
        for (int i : Of) S << Was[i];
        return S.join(' ');
      };
      ClickAt(List->viewport(), List->visualItemRect(List->item(0)).center());
      DragEntry(List, 0, 2);  // a onto c
      EXPECT_EQ(ListTexts(List).toStdString(), Order({1, 2, 0, 3}).toStdString());
      ClickAt(List->viewport(), List->visualItemRect(List->item(3)).center());
      DragEntry(List, 3, 0);  // d onto b
      EXPECT_EQ(ListTexts(List).toStdString(), Order({3, 1, 2, 0}).toStdString());
      // A drop beside the entries: no move.
      ClickAt(List->viewport(), List->visualItemRect(List->item(1)).center());
      {
        QWidget* V = List->viewport();
        const QPoint A = List->visualItemRect(List->item(1)).center();
        const QPoint Beside(A.x(), List->visualItemRect(List->item(3)).bottom() + 40);
        ASSERT_LT(Beside.y(), V->height());
        MouseAt(V, QEvent::MouseButtonPress, A, Qt::LeftButton);
        MouseAt(V, QEvent::MouseMove, Beside, Qt::LeftButton);
        MouseAt(V, QEvent::MouseButtonRelease, Beside, Qt::NoButton);
      }
      EXPECT_EQ(ListTexts(List).toStdString(), Order({3, 1, 2, 0}).toStdString());
      ClickAt(List->viewport(), List->visualItemRect(List->item(2)).center());
      PressKey(List, Qt::Key_Delete);
      EXPECT_EQ(ListTexts(List).toStdString(), Order({3, 1, 0}).toStdString());
      Click(OkButton(D));
    });
    QString Shown;
    WhileShown(C.Open, [&](QDialog& D) { Shown = ListTexts(C.List(D)); });
    EXPECT_EQ(Shown.toStdString(), C.Kept.toStdString());
  }
  EXPECT_EQ(L.Parameters(0).ValueList.Items, (std::vector<double>{4, 2, 1}));
  EXPECT_EQ(N->ValueList.Items, (std::vector<double>{4, 2, 1}));
  EXPECT_EQ(R->Selection.Indices, (std::vector<int32_t>{3, 1, 0}));
  W->Project->SetModified(false);
}

// The template page of a project reopened from the main window: the
// experiment tree's pop-up switches a branch off and on (the radio item
// matching the node), the hierarchy's pop-up edits by Enter and deletes by
// Del; while running (read-only) neither pop-up appears.
TEST_F(ProjectWindowTest, TheTemplatesPopUpMenusSwitchBranchesAndEditConditions) {
  {
    TMultiVariantCalculation P;
    fs::create_directories(Root / "tpl");
    P.SetProjectFolder(Root / "tpl");
    for (const char* N : {"A", "B"}) {
      auto* C = P.Template.Conditions.Add<TNumberConditionItem>();
      C->Name = N;
      C->ValueList.ParseValues(N == std::string("A") ? "[1, 2]" : "[5, 6, 7]");
    }
    P.Template.RebuildTree();
    ASSERT_TRUE(P.SaveProject());
  }
  const TSimulationCommandHooks SavedHooks = SimulationCommandHooks;
  TSimulationForm F({});
  InstallMultiVariantWindows();
  F.SetObjectOpened(false);
  QPointer<TFormMVC> A = ReopenFromTheRecentList(F, Root / "tpl");
  ASSERT_FALSE(A.isNull());
  ClickTab(A->PageControl, A->PageControl->indexOf(A->tsFunctioningTemplate));
  TFormExternalConditionsTemplate& E = *A->TemplateEditor;
  ClickTab(E.PageControl, 1);
  QTreeWidget* Tree = E.tvExperiments;
  ASSERT_EQ(Tree->topLevelItemCount(), 1);
  QTreeWidgetItem* Second = Tree->topLevelItem(0)->child(1);  // A = 2
  ASSERT_NE(Second, nullptr);
  auto RightClick = [](QTreeWidget* T, QTreeWidgetItem* I) {
    T->scrollToItem(I);
    const QPoint At = T->visualItemRect(I).center();
    QMouseEvent Press(QEvent::MouseButtonPress, QPointF(At),
                      T->viewport()->mapToGlobal(QPointF(At)), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QApplication::sendEvent(T->viewport(), &Press);
    QContextMenuEvent Menu(QContextMenuEvent::Mouse, At, T->viewport()->mapToGlobal(At));
    QApplication::sendEvent(T->viewport(), &Menu);
    QCoreApplication::processEvents();
  };
  auto Checks = [&E] {
    std::string S;
    for (int r = 0; r < E.lvExperiments->topLevelItemCount(); ++r)
      S += E.lvExperiments->topLevelItem(r)->checkState(0) == Qt::Checked ? '1' : '0';
    return S;
  };
  EXPECT_EQ(Checks(), "111111");
  RightClick(Tree, Second);
  ASSERT_TRUE(E.PopupMenuExpTree->isVisible());
  EXPECT_TRUE(E.miEnabled->isVisible() && E.miEnabled->isChecked());
  ClickAt(E.PopupMenuExpTree, E.PopupMenuExpTree->actionGeometry(E.miDisabled).center());
  EXPECT_EQ(Checks(), "111000");  // the branch of A = 2 with its three experiments
  EXPECT_TRUE(A->Project->Template.Modified);
  Second = Tree->topLevelItem(0)->child(1);
  RightClick(Tree, Second);
  ASSERT_TRUE(E.PopupMenuExpTree->isVisible());
  EXPECT_TRUE(E.miDisabled->isChecked());
  ClickAt(E.PopupMenuExpTree, E.PopupMenuExpTree->actionGeometry(E.miEnabled).center());
  EXPECT_EQ(Checks(), "111111");

  // The hierarchy: Enter edits the selected condition, Del deletes it.
  ClickTab(E.PageControl, 0);
  std::vector<std::string> Edited;
  E.EditItem = [&Edited](TCustomConditionItem& Item) {
    Edited.push_back(Item.Name);
    return false;
  };
  QTreeWidget* H = E.tvHierarchy;
  ClickAt(H->viewport(), H->visualItemRect(H->topLevelItem(1)).center());
  QTest::keyClick(H, Qt::Key_Return);
  EXPECT_EQ(Edited, std::vector<std::string>{"B"});
  RightClick(H, H->topLevelItem(1));
  ASSERT_TRUE(E.PopupMenuHierarchy->isVisible());
  E.PopupMenuHierarchy->hide();
  QTest::keyClick(H, Qt::Key_Delete);
  ASSERT_EQ(A->Project->Template.Conditions.Count(), 1);
  EXPECT_EQ(A->Project->Template.Conditions.Items(0).Name, "A");

  // Read-only: no pop-up.
  E.SetReadOnly(true);
  RightClick(H, H->topLevelItem(0));
  EXPECT_FALSE(E.PopupMenuHierarchy->isVisible());
  QTest::keyClick(H, Qt::Key_Delete);
  EXPECT_EQ(A->Project->Template.Conditions.Count(), 1);
  E.SetReadOnly(false);
  A->Project->SetModified(false);
  A->Project->Template.SetModified(false);
  A->btnClose->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  SimulationCommandHooks = SavedHooks;
}

// A family of a model with an included arm, reopened from the main window:
// the identifiers page's subsystem box shows the model with its
// identifiers; keys other than Enter leave it; Enter drops the tree down and
// a click on the arm shows the arm's identifiers, whose values the family
// can vary.
TEST_F(ProjectWindowTest, TheSubsystemBoxShowsAnIncludedModelsIdentifiers) {
  const fs::path& Example = GeneratedExample("with_subsystem_rotated");
  {
    TMultiVariantCalculation P;
    fs::create_directories(Root / "sub");
    P.SetProjectFolder(Root / "sub");
    ASSERT_TRUE(P.CopyModelToFamily(Example, "arm", false));
    ASSERT_TRUE(P.AddFamily()->SetFolder("arm"));
    ASSERT_TRUE(P.SaveProject());
  }
  const TSimulationCommandHooks SavedHooks = SimulationCommandHooks;
  TSimulationForm F({});
  InstallMultiVariantWindows();
  F.SetObjectOpened(false);
  QPointer<TFormMVC> A = ReopenFromTheRecentList(F, Root / "sub");
  ASSERT_FALSE(A.isNull());
  ClickTab(A->PageControl, A->PageControl->indexOf(A->tsAlternatives));
  ASSERT_NE(A->CurrentFamily, nullptr);
  ClickTab(A->pcAlternative, A->pcAlternative->indexOf(A->tsIdentifiers));
  TVXSimpleObject* Model = MainObject.Model();
  ASSERT_NE(Model, nullptr);
  ASSERT_FALSE(Model->SubsystemObjects().empty());
  TVXSimpleObject* Arm = Model->SubsystemObjects()[0].first;
  EXPECT_EQ(A->ceSubsystem->text().toStdString(), Model->GetName());
  EXPECT_EQ(A->ceSubsystem->toolTip().toStdString(), LoadString(428) + ": " + Model->GetName());
  EXPECT_EQ(A->IdentifierEditor->List, Model->GetIdentifierList());
  QTest::keyClick(A->ceSubsystem, Qt::Key_A);
  EXPECT_EQ(A->SubsystemPicker, nullptr);
  EXPECT_EQ(A->ceSubsystem->text().toStdString(), Model->GetName());
  QTest::keyClick(A->ceSubsystem, Qt::Key_Return);
  ASSERT_NE(A->SubsystemPicker, nullptr);
  QTreeWidget* Tree = A->SubsystemPicker->TreeView1;
  A->SubsystemPicker->SelectData(static_cast<TObject*>(Arm));
  ASSERT_NE(Tree->currentItem(), nullptr);
  Tree->scrollToItem(Tree->currentItem());
  QTest::mouseClick(Tree->viewport(), Qt::LeftButton, {},
                    Tree->visualItemRect(Tree->currentItem()).center());
  QApplication::processEvents();
  EXPECT_EQ(A->ceSubsystem->text().toStdString(), Model->GetName() + "." + Arm->GetName());
  EXPECT_EQ(A->IdentifierEditor->List, Arm->GetIdentifierList());
  CloseUnsaved(A);
  SimulationCommandHooks = SavedHooks;
}

TEST(ProjectWindowTexts, TimeLeftAndDefaultLevelNames) {
  ASSERT_TRUE(LoadStringTableFrom(fs::path(VX_SOURCE_ROOT) / "lang" / "vx.rsc"));
  const std::string T = LoadString(20383) + " ", H = LoadString(20384), M = LoadString(20385),
                    S = LoadString(20386);
  struct {
    int h, m, s;
    std::string Text;
  } Cases[] = {
      {0, 0, 7, T + "7 " + S},
      {0, 3, 7, T + "3 " + M + " 7 " + S},
      {2, 0, 7, T + "2 " + H + " 0 " + M + " "},
  };
  for (const auto& C : Cases) EXPECT_EQ(TFormMVC::TimeLeftText(C.h, C.m, C.s), C.Text);
  EXPECT_TRUE(TFormMVC::DefaultLevelName(LoadString(20381) + " 12"));
  EXPECT_FALSE(TFormMVC::DefaultLevelName(LoadString(20381) + " x"));
  EXPECT_FALSE(TFormMVC::DefaultLevelName("lengths"));
}

// After the run an experiment is unticked in the tree of alternatives by a
// click on its box; "Результаты", clicked next, lists the family's
// experiments as the tree now has them, without the run page in between.
TEST_F(ProjectWindowTest, TheResultsPageFollowsAnExperimentUntickedAfterTheRun) {
  MakeProjectThroughTheWindow();
  if (HasFatalFailure()) return;
  W->PageControl->setCurrentIndex(3);
  W->btnRunClick();
  ASSERT_EQ(W->Gauge->value(), 5);
  W->show();
  W->PageControl->setCurrentIndex(4);
  ASSERT_NE(W->ResultsWindow, nullptr);
  ASSERT_EQ(W->ResultsWindow->FamilyPages.size(), 1u);
  const int Before = W->ResultsWindow->FamilyPages[0]->topLevelItemCount();
  ClickTab(W->PageControl, 2);
  W->pcAlternative->setCurrentWidget(W->tsTree);
  QApplication::processEvents();
  QTreeWidgetItem* Last = W->lvAlternatives->topLevelItem(4);
  ASSERT_NE(Last, nullptr);
  ASSERT_EQ(Last->checkState(0), Qt::Checked);
  // The box stands at the left of the item's first column.
  QStyleOptionViewItem O;
  O.initFrom(W->lvAlternatives->viewport());
  O.rect = W->lvAlternatives->visualItemRect(Last);
  O.features = QStyleOptionViewItem::HasCheckIndicator;
  const QRect Box = W->lvAlternatives->style()->subElementRect(
      QStyle::SE_ItemViewItemCheckIndicator, &O, W->lvAlternatives);
  QTest::mouseClick(W->lvAlternatives->viewport(), Qt::LeftButton, {}, Box.center());
  ASSERT_EQ(Last->checkState(0), Qt::Unchecked);
  ClickTab(W->PageControl, 4);
  ASSERT_NE(W->ResultsWindow, nullptr);
  ASSERT_EQ(W->ResultsWindow->FamilyPages.size(), 1u);
  EXPECT_EQ(W->ResultsWindow->FamilyPages[0]->topLevelItemCount(), Before - 1);
}

// Pages without a family: deleting the last one hides the family pages and
// closes its model; an empty level warns on the tree page; no results yet.
TEST_F(ProjectWindowTest, LastFamilyDeletedAndEmptyLevelWarned) {
  fs::create_directories(Root / "p");
  W = NewMvcProjectWindow(nullptr, (Root / "p").string());
  ASSERT_NE(W, nullptr);
  W->ChooseFamilyModel = [] { return PendulumModel().string(); };
  W->PageControl->setCurrentIndex(2);
  W->btnFamilyAddClick();
  ASSERT_NE(CurrentModel(), nullptr);
  W->sbAddLevelClick();
  TakeSilentMessages();
  W->pcAlternative->setCurrentWidget(W->tsTree);
  auto M = TakeSilentMessages();
  ASSERT_FALSE(M.empty());
  EXPECT_EQ(M.front().Text, LoadString(20446));
  W->PageControl->setCurrentIndex(4);
  EXPECT_EQ(W->lbNoResults->text().toStdString(), LoadString(20035));
  W->PageControl->setCurrentIndex(2);
  QueueSilentAnswer(mrYes);
  W->btnFamilyDeleteClick();
  EXPECT_EQ(W->Project->FamilyCount(), 0);
  EXPECT_EQ(W->CurrentFamily, nullptr);
  EXPECT_FALSE(W->pcAlternative->isVisibleTo(W));
  EXPECT_EQ(CurrentModel(), nullptr);
  EXPECT_FALSE(W->Project->Modified);
}

// The pictures of scripts/screens.sh: each page of the project window with
// the pendulum project after its run, each condition editor.
// With the shipped language table the project window shows no English
// caption on any of its pages: only names of the model and the project stay
// Latin.
// "Стартовать из равновесия" clicked on the run page: the experiments
// that the run button starts begin at rest in the pendulum's equilibrium,
// though the family starts displaced, and the memo says it was found.
TEST_F(ProjectWindowTest, TheSteadyStartBoxStartsEveryExperimentInEquilibrium) {
  MakeProjectThroughTheWindow();
  ClickTab(W->PageControl, 3);
  {
    std::ofstream Xv(W->Project->Families(0).FamilyFile(".xv"), std::ios::binary);
    const double State[2] = {Theta0, 0.0};
    Xv.write("xv1", 3);
    Xv.write(reinterpret_cast<const char*>(State), sizeof State);
  }
  W->show();
  Click(W->cbSaveXVA);
  Click(W->cbStartFromSteady);
  ASSERT_TRUE(W->Project->SteadyStart);
  Click(W->btnRun);
  ASSERT_TRUE(W->Project->AllDone()) << W->MemoProtocol->toPlainText().toStdString();
  const std::string Memo = W->MemoProtocol->toPlainText().toStdString();
  EXPECT_NE(Memo.find(LoadString(20023) + ": " + LoadString(94)), std::string::npos) << Memo;
  TFamily& F = W->Project->Families(0);
  for (int32_t i = 0; i < 5; ++i) {
    TResultNode* N = F.FindResultNode({i});
    ASSERT_TRUE(N && N->Computed) << i;
    const std::string X = ReadAll(F.FolderPath() / (N->ResultName + ".xva"));
    const auto Frames = RecordingFrames(X, (X.size() - 4) / 16);
    ASSERT_GT(Frames.size(), 100u) << i;
    float Most = 0;
    for (const auto& Fr : Frames) Most = std::max({Most, std::fabs(Fr[1]), std::fabs(Fr[2])});
    EXPECT_LT(Most, 1e-6) << "experiment " << i << " left its equilibrium";
  }
  W->Project->SetModified(false);
}

TEST_F(ProjectWindowTest, TheWindowSpeaksTheLanguageOfTheWindows) {
  MakeProjectThroughTheWindow();
  W->resize(1000, 640);
  W->show();
  for (int i = 0; i < W->PageControl->count(); ++i) {
    W->PageControl->setCurrentIndex(i);
    QApplication::processEvents();
  }
  const auto English = CaptionLanguage::EnglishCaptions(
      W, {"pendulum", "pend", "phi", "bob", "Gear", "xv", "Fx", "Fy", "Fz", "FastSim", "FastSimA"});
  EXPECT_TRUE(English.empty()) << ::testing::PrintToString(English);
}

TEST_F(ProjectWindowTest, WindowsRenderForTheScreenshots) {
  const char* Out = std::getenv("VX_SCREENS_DIR");
  if (!Out) GTEST_SKIP() << "VX_SCREENS_DIR not set";
  MakeProjectThroughTheWindow();
  // The family records the pendulum's variables, named as in VxSimul.
  InstallVariableListServices();
  TFamily& Family = *W->CurrentFamily;
  fs::copy_file(fs::path(VX_SOURCE_ROOT) / "examples" / "pendulum" / "pend.var",
                Family.FamilyFile(".var"), fs::copy_options::overwrite_existing);
  Family.LoadVariables();
  W->SelectFamily(nullptr);
  W->SelectFamily(&Family);
  auto* M = W->Project->Template.Conditions.Add<TNumberConditionItem>();
  M->Name = "mass";
  M->IdenName = "m";
  M->ValueList.ParseValues("[1, 2, 4]");
  M->Probabilities = {0.25, 0.25, 0.5};
  W->Project->Template.ConditionsChanged();
  W->CurrentFamily->SyncConditionLinks(W->Project->Template.Conditions);
  W->CurrentFamily->ConditionLinks[0] = {"m"};
  W->TemplateEditor->RefreshAll();
  W->cbSaveXVA->setChecked(true);
  W->PageControl->setCurrentIndex(3);
  W->btnRunClick();
  // At the window's own size: its tabs and lists read whole.
  W->show();
  // Lists, tables and tabs read whole too; the track-type editor's long
  // descriptions of the track's sections are not fitted yet.
  auto Save = [&](QWidget* Wg, const std::string& Name, bool Whole = true) {
    QApplication::processEvents();
    SaveScreen(*Wg, "mv_" + Name + ".png", Whole);
  };
  const char* Pages[] = {"general", "template", "families", "run", "results"};
  for (int i = 0; i < 5; ++i) {
    W->PageControl->setCurrentIndex(i);
    Save(W, std::string("window_") + Pages[i]);
  }
  W->PageControl->setCurrentIndex(2);
  // Each picture by its page (the wheel-rail page is hidden for the
  // pendulum, so the pages' indices are no guide).
  const std::pair<QWidget*, const char*> FamilyPages[] = {
      {W->tsHierarchy, "hierarchy"},
      {W->tsTree, "tree"},
      {W->tsConditionIdentifiers, "conditions"},
      {W->tsIdentifiers, "identifiers"},
      {W->tsInitial, "initial"},
      {W->tsFinishConditions, "finish"},
      {W->tsAutoCalcVars, "variables"},
      {W->tsIntegratorParameters, "integrator"}};
  for (const auto& [Page, Name] : FamilyPages) {
    W->pcAlternative->setCurrentWidget(Page);
    ASSERT_EQ(W->pcAlternative->currentWidget(), Page) << Name;
    Save(W, std::string("family_") + Name);
    EXPECT_TRUE(Page->isVisible()) << Name;
  }
  W->hide();
  // The condition editors.
  auto N = MakeConditionItemEditor(*M);
  N->resize(620, 360);
  N->show();
  Save(N.get(), "condition_number_general");
  N->PageControl->setCurrentIndex(1);
  Save(N.get(), "condition_number_values");
  N->PageControl->setCurrentIndex(2);
  Save(N.get(), "condition_number_probabilities");
  N->hide();
  auto* R = W->Project->Template.Conditions.Add<TRadioGroupConditionItem>();
  R->Name = "road";
  for (const char* V : {"[\"dry\", 0.3]", "[\"wet\", 0.1]", "[\"ice\", 0.05]"})
    R->ReadNamedValue(V);
  R->ReadIndexList("[0, 1, 2]");
  auto G = MakeConditionItemEditor(*R);
  G->resize(620, 360);
  G->show();
  Save(G.get(), "condition_radio_general");
  G->PageControl->setCurrentIndex(1);
  Save(G.get(), "condition_radio_values");
  G->PageControl->setCurrentIndex(2);
  Save(G.get(), "condition_radio_probabilities");
  G->hide();
  TFormParamModification P;
  P.SetParameter(&W->CurrentFamily->Levels(0).Parameters(0));
  P.show();
  Save(&P, "parameter_values");
  TFormProfileSet PS;
  PS.show();
  Save(&PS, "value_profile_set");
  TFormTrackProfileSet TS;
  TS.show();
  Save(&TS, "value_irregularity_set");
  TFormTrackType TT;
  TT.SetKind(2);
  TT.show();
  Save(&TT, "value_track_type");
  // The editor of a track-type condition with a curve and an S-curve.
  TConditionList Railway;
  auto* Tracks = Railway.Add<TTrackTypeConditionItem>();
  Tracks->Name = "track";
  Tracks->ReadTrack("['straight', 0]");
  Tracks->ReadTrack("['curve', 1, 15, 40, 250, 400, 0.1, 30]");
  Tracks->ReadTrack("['S', 2, 10, 50, 200, 300, 0.09, 60, 20, 45, 180, 500, 0.05, 35]");
  auto TE = MakeConditionItemEditor(*Tracks);
  TE->resize(720, 320);
  TE->show();
  TE->PageControl->setCurrentIndex(1);
  Save(TE.get(), "condition_track_types", false);
  TE->hide();
  TFormNewMVCProject D;
  D.DirectoryEdit->setText(QString::fromStdString((Root / "proj").string()));
  D.show();
  Save(&D, "new_project");
  W->Project->SetModified(false);
}

// A computed experiment switched off in "Дерево альтернатив" by the keyboard
// (Space on its check box) keeps its results when "Выполнение" is opened by
// the mouse: its files and its progress.xml entry stay, and switched on
// again it is computed with the same results; the other experiments are
// untouched.
TEST_F(ProjectWindowTest, SwitchingAnExperimentOffKeepsItsResults) {
  MakeProjectThroughTheWindow();
  TFamily& F = *W->CurrentFamily;
  fs::copy_file(fs::path(VX_SOURCE_ROOT) / "examples" / "pendulum" / "pend.var",
                F.FamilyFile(".var"), fs::copy_options::overwrite_existing);
  ASSERT_TRUE(F.LoadVariables());
  W->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(W->window()));
  auto ClickTab = [](QTabWidget* Pages, QWidget* Page) {
    QTest::mouseClick(Pages->tabBar(), Qt::LeftButton, {},
                      Pages->tabBar()->tabRect(Pages->indexOf(Page)).center());
    QCoreApplication::processEvents();
  };
  ClickTab(W->PageControl, W->tsRun);
  ASSERT_TRUE(W->btnRun->isEnabled());
  W->btnRunClick();
  ASSERT_EQ(W->Gauge->value(), 5);
  // The third experiment's files, read back after the switch.
  TResultNode* N = F.FindResultNode({2});
  ASSERT_TRUE(N && N->Computed && N->ResultsFlag);
  const std::string Result = N->ResultName;
  std::map<std::string, std::string> Files;
  for (const char* X : {".sgr", ".tgr"}) {
    const fs::path P = F.FolderPath() / (Result + X);
    ASSERT_TRUE(fs::exists(P)) << P;
    Files[X] = ReadAll(P);
  }
  const fs::path Progress = W->Project->ProjectFolder / "progress.xml";
  auto Entries = [&] {
    const std::string X = ReadAll(Progress);
    size_t K = 0;
    for (size_t P = X.find("<Experiment>"); P != std::string::npos;
         P = X.find("<Experiment>", P + 1))
      ++K;
    return K;
  };
  ASSERT_EQ(Entries(), 5u);

  for (const bool On : {false, true}) {
    SCOPED_TRACE(On ? "switched on again" : "switched off");
    ClickTab(W->PageControl, W->PageControl->widget(2));
    ClickTab(W->pcAlternative, W->tsTree);
    QTreeWidgetItem* Item = W->lvAlternatives->topLevelItem(2);
    ASSERT_NE(Item, nullptr);
    W->lvAlternatives->setFocus();
    W->lvAlternatives->setCurrentItem(Item);
    QTest::keyClick(W->lvAlternatives, Qt::Key_Space);
    QCoreApplication::processEvents();
    ASSERT_EQ(Item->checkState(0), On ? Qt::Checked : Qt::Unchecked);
    ClickTab(W->PageControl, W->tsRun);
    for (const auto& [X, Bytes] : Files)
      EXPECT_EQ(ReadAll(F.FolderPath() / (Result + X)), Bytes) << X;
    EXPECT_EQ(Entries(), 5u) << ReadAll(Progress);
    if (On) {
      TResultNode* Back = F.FindResultNode({2});
      ASSERT_NE(Back, nullptr);
      EXPECT_TRUE(Back->Computed);
      EXPECT_EQ(Back->ResultName, Result);
    } else {
      EXPECT_EQ(F.FindResultNode({2}), nullptr);
    }
    for (const int32_t Other : {0, 1, 3, 4}) {
      TResultNode* O = F.FindResultNode({Other});
      ASSERT_TRUE(O && O->Computed) << Other;
    }
  }
  W->Project->SetModified(false);
}

// Every way a part of the plan is switched off, by the user's keys and
// clicks: an experiment of the tree of alternatives' list (Space on its
// box), a branch of the tree of alternatives (its pop-up), a condition
// combination of the template's list of experiments (a click on its box), a
// branch of the template's experiment tree (its pop-up). "Выполнение" is
// opened after each switch, with and without the project saved and
// reopened between: the result files stay byte for byte, progress.xml keeps
// every element, the switched-off experiments are out of the plan, and
// switched on again they are computed with their own results. A switch in
// the template asks nothing: no condition changed.
TEST_F(ProjectWindowTest, EveryWayOfSwitchingExperimentsOffKeepsTheirResults) {
  const fs::path Proj = Root / "proj";
  {
    // The lengths 0.5 and 1 under the condition mass (2, 6): four
    // experiments.
    TMultiVariantCalculation P;
    StartMassProject(P, Proj);
    ASSERT_NO_FATAL_FAILURE(AddMassLengthsFamily(P, "pend"));
    ASSERT_TRUE(P.SaveProject());
    ASSERT_TRUE(P.Run()) << ::testing::PrintToString(P.Protocol.Lines);
    ASSERT_EQ(P.DoneExperimentCount(), 4);
  }
  const auto Results = FolderHashes(Proj, true);
  ASSERT_EQ(Results.size(), 4u * 3);  // .par, .sgr, .tgr of each
  const fs::path Pristine = Root / "pristine";
  fs::copy(Proj, Pristine, fs::copy_options::recursive);
  auto Entries = [&] {
    const std::string X = ReadAll(Proj / "progress.xml");
    size_t K = 0;
    for (size_t At = X.find("<Experiment>"); At != std::string::npos;
         At = X.find("<Experiment>", At + 1))
      ++K;
    return K;
  };

  const TSimulationCommandHooks SavedHooks = SimulationCommandHooks;
  TSimulationForm Main({});
  InstallMultiVariantWindows();
  Main.MRUManagerMvc.Add(Proj.string());
  auto Reopen = [&]() -> TFormMVC* {
    Main.RebuildProjectMenus();
    Main.miMVCReopen->actions().front()->trigger();
    QCoreApplication::processEvents();
    TFormMVC* A = OpenProjectWindow();
    // The project window stands in the main window, shown as to a user.
    if (A) {
      A->window()->show();
      EXPECT_TRUE(QTest::qWaitForWindowExposed(A->window()));
    }
    return A;
  };
  auto Page = [](TFormMVC& A, QWidget* P) { ClickTab(A.PageControl, A.PageControl->indexOf(P)); };
  auto CheckBox = [](QTreeWidget* T, QTreeWidgetItem* I) {
    T->scrollToItem(I);
    QStyleOptionViewItem O;
    O.initFrom(T->viewport());
    O.rect = T->visualItemRect(I);
    O.features = QStyleOptionViewItem::HasCheckIndicator;
    QTest::mouseClick(
        T->viewport(), Qt::LeftButton, {},
        T->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &O, T).center());
    QCoreApplication::processEvents();
  };
  auto PopUp = [](QTreeWidget* T, QTreeWidgetItem* I, QMenu* Menu, QAction* Item) {
    T->scrollToItem(I);
    const QPoint At = T->visualItemRect(I).center();
    QTest::mouseClick(T->viewport(), Qt::LeftButton, {}, At);
    QContextMenuEvent E(QContextMenuEvent::Mouse, At, T->viewport()->mapToGlobal(At));
    QApplication::sendEvent(T->viewport(), &E);
    QCoreApplication::processEvents();
    ASSERT_TRUE(Menu->isVisible());
    ClickAt(Menu, Menu->actionGeometry(Item).center());
  };
  auto Alternatives = [&](TFormMVC& A) {
    Page(A, A.tsAlternatives);
    ClickTab(A.pcAlternative, A.pcAlternative->indexOf(A.tsTree));
  };
  auto Template = [&](TFormMVC& A) -> TFormExternalConditionsTemplate& {
    Page(A, A.tsFunctioningTemplate);
    ClickTab(A.TemplateEditor->PageControl, 1);
    return *A.TemplateEditor;
  };
  struct TWay {
    std::string Name;
    std::function<void(TFormMVC&, bool On)> Switch;
    std::set<TIntRow> Off;  // the experiments it switches off: {l, mass}
  };
  const std::vector<TWay> Ways = {
      {"the tree of alternatives' list, Space on l=1",
       [&](TFormMVC& A, bool On) {
         Alternatives(A);
         QTreeWidgetItem* I = A.lvAlternatives->topLevelItem(1);
         ASSERT_NE(I, nullptr);
         A.lvAlternatives->setFocus();
         A.lvAlternatives->setCurrentItem(I);
         QTest::keyClick(A.lvAlternatives, Qt::Key_Space);
         QCoreApplication::processEvents();
         EXPECT_EQ(A.lvAlternatives->topLevelItem(1)->checkState(0),
                   On ? Qt::Checked : Qt::Unchecked);
       },
       {{1, 0}, {1, 1}}},
      {"the tree of alternatives' pop-up on l=1",
       [&](TFormMVC& A, bool On) {
         Alternatives(A);
         QTreeWidgetItem* Root = A.tvAlternatives->topLevelItem(0);
         ASSERT_TRUE(Root && Root->childCount() == 2);
         PopUp(A.tvAlternatives, Root->child(1), A.pmAlternatives, On ? A.miEnabled : A.miDisabled);
         EXPECT_EQ(A.lvAlternatives->topLevelItem(1)->checkState(0),
                   On ? Qt::Checked : Qt::Unchecked);
       },
       {{1, 0}, {1, 1}}},
      {"the template's list, a click on the box of mass=6",
       [&](TFormMVC& A, bool On) {
         TFormExternalConditionsTemplate& E = Template(A);
         ASSERT_EQ(E.lvExperiments->topLevelItemCount(), 2);
         CheckBox(E.lvExperiments, E.lvExperiments->topLevelItem(1));
         EXPECT_EQ(E.lvExperiments->topLevelItem(1)->checkState(0),
                   On ? Qt::Checked : Qt::Unchecked);
       },
       {{0, 1}, {1, 1}}},
      {"the template's experiment tree, the pop-up on mass=6",
       [&](TFormMVC& A, bool On) {
         TFormExternalConditionsTemplate& E = Template(A);
         QTreeWidgetItem* Root = E.tvExperiments->topLevelItem(0);
         ASSERT_TRUE(Root && Root->childCount() == 2);
         PopUp(E.tvExperiments, Root->child(1), E.PopupMenuExpTree,
               On ? E.miEnabled : E.miDisabled);
         EXPECT_EQ(E.lvExperiments->topLevelItem(1)->checkState(0),
                   On ? Qt::Checked : Qt::Unchecked);
       },
       {{0, 1}, {1, 1}}},
  };
  const std::string Asked = LoadString(20396);
  std::map<TIntRow, std::string> Names;  // each experiment's result name
  for (const TWay& Way : Ways)
    for (const bool Reload : {false, true}) {
      SCOPED_TRACE(Way.Name + (Reload ? ", saved and reopened" : ""));
      fs::remove_all(Proj);
      fs::copy(Pristine, Proj, fs::copy_options::recursive);
      TakeSilentMessages();
      QPointer<TFormMVC> A = Reopen();
      ASSERT_FALSE(A.isNull());
      TFamily* F = A->CurrentFamily ? A->CurrentFamily : &A->Project->Families(0);
      if (Names.empty())
        for (const TIntRow& R : std::vector<TIntRow>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}) {
          TResultNode* N = F->FindResultNode(R);
          ASSERT_TRUE(N && N->Computed) << ::testing::PrintToString(R);
          Names[R] = N->ResultName;
        }
      for (const bool On : {false, true}) {
        SCOPED_TRACE(On ? "switched on again" : "switched off");
        Way.Switch(*A, On);
        if (HasFatalFailure()) return;
        Page(*A, A->tsRun);
        if (Reload) {
          Page(*A, A->tsGeneral);
          ASSERT_TRUE(A->btnGeneralSave->isEnabled());
          QTest::mouseClick(A->btnGeneralSave, Qt::LeftButton);
          A->btnClose->click();
          QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
          ASSERT_TRUE(A.isNull());
          A = Reopen();
          ASSERT_FALSE(A.isNull());
        }
        F = &A->Project->Families(0);
        EXPECT_EQ(FolderHashes(Proj, true), Results);
        EXPECT_EQ(Entries(), 4u) << ReadAll(Proj / "progress.xml");
        EXPECT_EQ(A->Project->EnabledExperimentCount(), On ? 4 : 4 - int32_t(Way.Off.size()));
        EXPECT_EQ(A->Project->DoneExperimentCount(), On ? 4 : 4 - int32_t(Way.Off.size()));
        for (const auto& [R, Name] : Names) {
          TResultNode* N = F->FindResultNode(R);
          if (!On && Way.Off.count(R)) {
            EXPECT_EQ(N, nullptr) << ::testing::PrintToString(R);
            continue;
          }
          ASSERT_NE(N, nullptr) << ::testing::PrintToString(R);
          EXPECT_TRUE(N->Computed) << ::testing::PrintToString(R);
          EXPECT_EQ(N->ResultName, Name) << ::testing::PrintToString(R);
        }
      }
      for (const TMessageBoxRequest& M : TakeSilentMessages())
        EXPECT_EQ(M.Text.find(Asked), std::string::npos) << M.Text;
      CloseUnsaved(A);
    }
  fs::remove_all(Pristine);
  SimulationCommandHooks = SavedHooks;
}

// The texts of a window that do not fit their room (labels, buttons,
// columns, tabs, list entries), as "<kind> <name> "<text>": <why>".
std::vector<std::string> CutTexts(const QWidget* Root) {
  std::vector<std::string> Cut;
  for (const std::string& F : ScreenTexts::Faults(Root, true))
    if (F.find("Latin word") == std::string::npos) Cut.push_back(F);
  return Cut;
}

// The value labels of a bar chart (the numbers inside its plot; those of
// its axes lie outside) with, for each, "" when it shows whole over its bar
// or why not.
std::vector<std::pair<std::string, std::string>> BarLabels(QChartView* View) {
  std::vector<std::pair<std::string, std::string>> Labels;
  std::vector<QRectF> Bars;
  for (QGraphicsItem* I : View->scene()->items())
    if (auto* R = dynamic_cast<QGraphicsRectItem*>(I); R && R->isVisible() && R->parentItem())
      if (R->rect().width() > 0 && R->rect().height() > 0) Bars.push_back(R->sceneBoundingRect());
  const QRectF Plot = View->chart()->plotArea();
  for (QGraphicsItem* I : View->scene()->items()) {
    auto* T = dynamic_cast<QGraphicsTextItem*>(I);
    if (!T || !T->isVisible() || T->toPlainText().isEmpty()) continue;
    const QRectF L = T->sceneBoundingRect();
    if (!Plot.contains(L.center())) continue;
    // Upright when turned: its text then needs the bar's height, not its
    // width.
    const bool Upright = std::abs(std::abs(T->rotation()) - 90) < 1;
    const double Need = QFontMetricsF(T->font()).horizontalAdvance(T->toPlainText());
    std::string Why = "over no bar";
    for (const QRectF& B : Bars)
      if (L.center().x() >= B.left() && L.center().x() <= B.right())
        Why =
            (Upright ? Plot.height() : B.width()) >= Need
                ? ""
                : "needs " + std::to_string(int(Need)) + ", bar " + std::to_string(int(B.width()));
    if (Why.empty() && !Plot.contains(L)) Why = "reaches out of the plot";
    Labels.emplace_back(T->toPlainText().toStdString(), Why);
  }
  return Labels;
}

// No text of the condition editors is cut, at their own size and in a
// window bounded by a screen of 1024 x 768: the probability page of a
// condition of three values (its bars read a rounded third, its grid the
// whole number), the list of track types with an S-curve, and the
// identifier picker of a family's condition link opened from the
// condition's dialog.
TEST_F(ProjectWindowTest, NoTextOfTheConditionEditorsIsCut) {
  {
    TMultiVariantCalculation B;
    StartSwingProject(B, Root / "texts");
    if (HasFatalFailure()) return;
    auto* M = B.Template.Conditions.Add<TNumberConditionItem>();
    M->Name = "length";
    M->IdenName = "l";
    M->ValueList.ParseValues("[1, 2, 3]");
    auto* T = B.Template.Conditions.Add<TTrackTypeConditionItem>();
    T->Name = "tracks";
    T->ReadTrack("['S', 2, 10, 50, 200, 300, 0.09, 60, 10, 50, 200, 300, 0.09, 60]");
    T->ReadTrack("['straight', 0]");
    B.Families(0).SyncConditionLinks(B.Template.Conditions);
    B.Families(0).ConditionLinks[0] = {"L"};
    ASSERT_TRUE(B.SaveProject());
  }
  const TSimulationCommandHooks Saved = SimulationCommandHooks;
  QPointer<TFormMVC> A = ReopenShown(Root / "texts");
  ASSERT_FALSE(A.isNull());
  TakeSilentMessages();
  ClickTab(A->PageControl, A->PageControl->indexOf(A->tsFunctioningTemplate));
  TFormExternalConditionsTemplate* T = A->TemplateEditor;
  ASSERT_EQ(T->tvHierarchy->topLevelItemCount(), 2);

  std::vector<double> Thirds;
  for (int i = 0; i < 3; ++i)
    Thirds.push_back(A->Project->Template.Conditions.Items(0).Probability(i));
  // Each condition's editor opened by a click on it and "Редактировать".
  const struct {
    int Condition;
    const char* Page;
  } Rows[] = {{0, "Вероятности"}, {1, "Способ изменения"}};
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Page);
    QTreeWidgetItem* I = T->tvHierarchy->topLevelItem(R.Condition);
    ClickAt(T->tvHierarchy->viewport(), T->tvHierarchy->visualItemRect(I).center());
    WhileShown([&] { ClickAt(T->btnEdit, T->btnEdit->rect().center()); },
               [&](QDialog& D) {
                 auto& E = dynamic_cast<TFormCustomConditionItem&>(D);
                 int Page = -1;
                 for (int i = 0; i < E.PageControl->count(); ++i)
                   if (E.PageControl->tabText(i) == QString::fromUtf8(R.Page)) Page = i;
                 ASSERT_GE(Page, 0);
                 ClickTab(E.PageControl, Page);
                 const QSize Own = D.size();
                 for (const QSize Size : {Own, Own.boundedTo(QSize(1024, 768))}) {
                   D.resize(Size);
                   SettleLayouts();
                   // On a screen narrower than the S-curve's row (an 800-pixel
                   // one) the list scrolls sideways to it instead.
                   const auto* C = dynamic_cast<TFormComplexConditionItem*>(&D);
                   const bool Narrow = D.screen()->availableGeometry().width() < 1024;
                   for (const std::string& F : CutTexts(&D)) {
                     if (C && Narrow && F.starts_with("item ")) {
                       EXPECT_GT(C->ListView->horizontalScrollBar()->maximum(), 0) << F;
                       continue;
                     }
                     ADD_FAILURE() << Size.width() << "x" << Size.height() << ": " << F;
                   }
                   if (R.Condition == 0) {
                     const auto Labels = BarLabels(E.ChartView);
                     EXPECT_EQ(Labels.size(), 3u);
                     for (const auto& [Text, Why] : Labels) {
                       EXPECT_EQ(Text, "0.333");
                       EXPECT_EQ(Why, "") << Text;
                     }
                     EXPECT_EQ(E.GridProbability->item(0, 1)->text().toStdString(),
                               "0.333333333333333");
                   }
                 }
                 ClickAt(E.btnClose, E.btnClose->rect().center());
               });
  }
  // The three thirds stay as they were: showing them rounded changes none.
  const TCustomConditionItem& Length = A->Project->Template.Conditions.Items(0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(Length.Probability(i), 1.0 / 3, 1e-14) << i;
    EXPECT_EQ(Length.Probability(i), Thirds[size_t(i)]) << i;
  }

  // The identifier picker of the link of "length": opened by "+" in the
  // condition's dialog (a double click on the condition), looked at and
  // closed by Esc.
  ClickTab(A->PageControl, A->PageControl->indexOf(A->tsAlternatives));
  ClickTab(A->pcAlternative, A->pcAlternative->indexOf(A->tsConditionIdentifiers));
  ASSERT_GE(A->lvConditions->topLevelItemCount(), 1);
  bool Seen = false;
  QTimer Poll;
  Poll.setInterval(5);
  QObject::connect(&Poll, &QTimer::timeout, [&] {
    auto* D = dynamic_cast<TFormFamilyCondition*>(QApplication::activeModalWidget());
    if (!D) return;
    Poll.stop();
    QTimer::singleShot(0, [&] {
      for (QWidget* W : QApplication::allWidgets()) {
        auto* P = dynamic_cast<TElemListFrm*>(W);
        if (!P || !P->isVisible()) continue;
        Seen = true;
        QTreeWidget* Tree = P->TreeView1;
        EXPECT_FALSE(Tree->findItems("l=", Qt::MatchStartsWith | Qt::MatchRecursive).isEmpty());
        for (const std::string& F : CutTexts(P)) ADD_FAILURE() << "picker: " << F;
        QTest::keyClick(Tree, Qt::Key_Escape);
        return;
      }
    });
    ClickAt(D->btnIdenAdd, D->btnIdenAdd->rect().center());
    D->btnClose->click();
  });
  Poll.start();
  QWidget* V = A->lvConditions->viewport();
  const QPoint At = A->lvConditions->visualItemRect(A->lvConditions->topLevelItem(0)).center();
  QTest::mouseClick(V, Qt::LeftButton, {}, At);
  QTest::mouseDClick(V, Qt::LeftButton, {}, At);
  EXPECT_TRUE(Seen) << "the picker did not show";
  CloseUnsaved(A);
  SimulationCommandHooks = Saved;
}

// The wizards of the results page read whole: after the run, "Результаты"
// clicked, the tabs of the graph wizard and of the table wizard clicked,
// no label, box, button, field or list entry of theirs is cut, in the
// window as it opens and in one of 1024 x 768 (as narrow as its other
// pages let it be), and the results window fits a screen 1024 wide.
TEST_F(ProjectWindowTest, TheResultsWizardsCutNoText) {
  // The functionals the program loads at its start, from its plugins.
  LoadInstalledFunctionals();
  ASSERT_GT(FunctionalList().Count(), 0);
  MakeProjectThroughTheWindow();
  if (HasFatalFailure()) return;
  W->PageControl->setCurrentIndex(3);
  W->btnRunClick();
  ASSERT_EQ(W->Gauge->value(), 5);
  W->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(W));
  ClickTab(W->PageControl, W->PageControl->indexOf(W->rsResults));
  ASSERT_NE(W->ResultsWindow, nullptr);
  TFormMvcResults& R = *W->ResultsWindow;
  const QSize Own = W->size();
  for (QWidget* Page : {static_cast<QWidget*>(R.GraphWizard), R.tsTableWizard}) {
    SCOPED_TRACE(R.PageControl->tabText(R.PageControl->indexOf(Page)).toStdString());
    ClickTab(R.PageControl, R.PageControl->indexOf(Page));
    ASSERT_TRUE(Page->isVisible());
    // The results page fits a window on a screen 1024 pixels wide (the
    // project window's frame and page margins take some 60 of them).
    EXPECT_LE(R.minimumSizeHint().width(), 1024 - 60);
    for (const QSize Size : {Own, QSize(1024, 768)}) {
      W->resize(Size);
      SettleLayouts();
      for (const std::string& F : CutTexts(Page))
        ADD_FAILURE() << W->width() << "x" << W->height() << ": " << F;
      // The fields that show a text: the abscissa and the functional.
      for (QLineEdit* E : Page->findChildren<QLineEdit*>()) {
        if (!E->isVisibleTo(Page) || E->text().isEmpty() ||
            E->parentWidget()->inherits("QComboBox"))
          continue;
        const int Need = E->fontMetrics().horizontalAdvance(E->text()) + 8;
        EXPECT_GE(E->contentsRect().width(), Need)
            << E->objectName().toStdString() << " \"" << E->text().toStdString() << "\"";
      }
    }
    W->resize(Own);
  }
}

}  // namespace
