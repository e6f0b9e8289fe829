// The results window of the pendulum project after its run: a page per
// family listing its experiments, and the table wizard whose cells hold the
// maximum of the recorded hinge angle per ticked experiment.
#include <gtest/gtest.h>

#include "foundation/ui/tests/ScreenShots.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QEvent>
#include <QIcon>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QListWidgetItem>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QString>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <regex>

#include "analysis/statistics/Functionals.h"
#include "analysis/statistics/ui/GridExport.h"
#include "model/Joints.h"
#include "multivariant/tests/PendulumProject.h"
#include "multivariant/ui/ProgressWaitForm.h"
#include "multivariant/ui/ProjectWindow.h"
#include "multivariant/ui/ResultsWindow.h"
#include "multivariant/ui/SummaryWizards.h"
#include "multivariant/ui/dmOptimization.h"
#include "multivariant/ui/tests/ProjectReopen.h"
#include "platform/Messages.h"
#include "platform/Registry.h"
#include "platform/tests/support/FileText.h"
#include "platform/ui/tests/UiTestApp.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/Playback.h"
#include "sim/binding/SimBuild.h"
#include "sim/binding/SimServices.h"
#include "sim/shell/RecentList.h"
#include "sim/shell/SimulatorOptions.h"
#include "sim/shell/ui/SimulationForm.h"
#include "sim/variables/ResultLists.h"
#include "sim/variables/VariableInfo.h"
#include "sim/variables/VariableList.h"
#include "sim/variables/ui/windows/VarListForm.h"
#include "sim/varmodel/VariableLists.h"
#include "sim/varmodel/VariableServices.h"

namespace fs = std::filesystem;

namespace {

void MaxProc(const double*, const double* Y, int32_t N, double* Result, uint8_t* Status) {
  if (N <= 0) return;
  *Result = *std::max_element(Y, Y + N);
  *Status = 1;
}

class ResultsWindowTest : public ProjectRunTest {
 protected:
  // A project over the rod lengths Ls whose family records the pendulum's
  // variables (with the recordings when SaveXva), saved and run; null, the
  // failure reported, when it does not save or run.
  std::unique_ptr<TMultiVariantCalculation> RunVariablesProject(const std::vector<double>& Ls,
                                                                bool SaveXva) {
    auto P = NewProject(Ls);
    AddPendulumVariables(P->Families(0));
    P->SetSaveXva(SaveXva);
    if (!P->SaveProject()) {
      ADD_FAILURE() << "the project is not saved";
      return nullptr;
    }
    if (!P->Run()) {
      ADD_FAILURE() << ProtocolText(*P);
      return nullptr;
    }
    return P;
  }
  void SetUp() override {
    EnsureWidgetApp();
    ProjectRunTest::SetUp();
    if (FunctionalList().IndexOf("summax") < 0) FunctionalList().Add("summax", MaxProc, "test");
  }
};

// An experiment whose result list is gone (or was never written, as in a
// family without variables) shows no path and adds nothing to the list of
// selected results.
TEST_F(ResultsWindowTest, AResultListThatIsNotThereIsNotListed) {
  auto P = RunVariablesProject({1, 2}, false);
  ASSERT_NE(P, nullptr);
  fs::remove(P->GetExperimentResultFile(0, 0, 0));
  TFormMvcResults W;
  W.SetProject(P.get());
  QTreeWidget* T = W.FamilyPages[0];
  ASSERT_EQ(T->topLevelItemCount(), 2);
  EXPECT_EQ(T->topLevelItem(0)->toolTip(0).toStdString(), "");
  EXPECT_EQ(T->topLevelItem(1)->toolTip(0).toStdString(), P->GetExperimentResultFile(0, 1, 0));
  W.miSelectAllClick(0);
  ASSERT_EQ(W.FamilyResultLists[0]->FileNames.size(), 1u);
  EXPECT_EQ(W.FamilyResultLists[0]->FileNames[0] + ".tgr", P->GetExperimentResultFile(0, 1, 0));
}

// The table wizard at the window's default size (1024 x 740), its page
// shown by a click on its tab: the abscissa and the interval fields show
// their texts whole, a typed bound too.
TEST_F(ResultsWindowTest, TheTableWizardsFieldsShowTheirTextsAtTheDefaultSize) {
  auto P = RunVariablesProject({1, 2}, false);
  ASSERT_NE(P, nullptr);
  TFormMvcResults W;
  W.SetProject(P.get());
  W.resize(1024, 740);
  W.show();
  QApplication::processEvents();
  const int Tab = W.PageControl->indexOf(W.tsTableWizard);
  ASSERT_GE(Tab, 0);
  QTabBar* Bar = W.PageControl->tabBar();
  QTest::mouseClick(Bar, Qt::LeftButton, {}, Bar->tabRect(Tab).center());
  ASSERT_EQ(W.PageControl->currentWidget(), W.tsTableWizard);
  for (QLineEdit* E : {W.edIntervalMin, W.edIntervalMax}) {
    E->setFocus();
    E->selectAll();
    QTest::keyClicks(E, "-1000.125");
  }
  QApplication::processEvents();
  for (QLineEdit* E : {W.Abscissa->ceAbscissa, W.edIntervalMin, W.edIntervalMax}) {
    SCOPED_TRACE(E->text().toStdString());
    ASSERT_TRUE(E->isVisible());
    // The text and the field's frame and margins.
    EXPECT_GE(E->width(), E->fontMetrics().horizontalAdvance(E->text()) + 8) << E->width();
  }
}

TEST_F(ResultsWindowTest, FamilyPagesAndTableOfThePendulumRun) {
  auto P = RunVariablesProject({1, 2, 3}, false);
  ASSERT_NE(P, nullptr);
  TFamily& F = P->Families(0);
  // The third experiment's results are deleted: it is listed, not offered.
  F.FindResultNode({2})->DeleteResults();

  TFormMvcResults W;
  W.SetProject(P.get());
  ASSERT_EQ(W.PageControl->count(), 4);
  EXPECT_EQ(W.PageControl->tabText(0).toStdString(), F.Name);
  // The family page, then the wizards of graphs, surfaces and tables.
  EXPECT_EQ(W.PageControl->tabText(1).toStdString(), "Мастер графиков");
  EXPECT_EQ(W.PageControl->tabText(2).toStdString(), "Мастер поверхностей");
  EXPECT_EQ(W.PageControl->tabText(3).toStdString(), "Мастер таблиц");
  ASSERT_EQ(W.FamilyPages.size(), 1u);
  QTreeWidget* T = W.FamilyPages[0];
  ASSERT_EQ(T->topLevelItemCount(), 3);
  // The running number with the picture of a computed (or not computed)
  // experiment and its result list as the tip, then one column per entry of
  // the hierarchy with the experiment's value.
  ASSERT_EQ(T->columnCount(), 2);
  EXPECT_EQ(T->headerItem()->text(1).toStdString(), F.Dimensions[0].Name);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(T->topLevelItem(i)->text(0).toStdString(), std::to_string(i + 1));
    EXPECT_EQ(T->topLevelItem(i)->icon(0).pixmap(16).toImage(),
              dmOptimization().AlternativeTreeImage(i < 2 ? 2 : 3).pixmap(16).toImage());
    EXPECT_EQ(T->topLevelItem(i)->text(1).toStdString(), "l=" + std::to_string(i + 1));
    EXPECT_EQ(T->topLevelItem(i)->toolTip(0).toStdString(),
              i < 2 ? P->GetExperimentResultFile(0, i, 0) : "");
  }
  EXPECT_NE(T->topLevelItem(0)->icon(0).pixmap(16).toImage(),
            T->topLevelItem(2)->icon(0).pixmap(16).toImage());
  // Not computed: greyed, yet selectable.
  EXPECT_FALSE(T->topLevelItem(2)->isDisabled());
  EXPECT_EQ(T->topLevelItem(2)->foreground(1).color(), QColor(Qt::gray));
  // The family's variables in their list's window docked beside the
  // experiments, over the selected ones: result files without extension
  // and captions in list order, handed to every variable.
  ASSERT_EQ(W.FamilyResultLists.size(), 1u);
  TVariableList& Selected = *W.FamilyResultLists[0];
  ASSERT_NE(Selected.Form, nullptr);
  EXPECT_TRUE(W.FamilyVariablePanels[0]->isAncestorOf(Selected.Form->PanelMain));
  EXPECT_EQ(Selected.Count(), F.Variables.Count());
  auto ResultBase = [&](int i) {
    return fs::path(W.Variants.Items[size_t(i)].ResultFile).replace_extension().string();
  };
  T->topLevelItem(1)->setSelected(true);
  EXPECT_EQ(Selected.FileNames, std::vector<std::string>{ResultBase(1)});
  T->topLevelItem(0)->setSelected(true);
  EXPECT_EQ(Selected.FileNames, (std::vector<std::string>{ResultBase(0), ResultBase(1)}));
  const std::string Experiment = LoadString(20062);
  EXPECT_EQ(Selected.FileCaptions, (std::vector<std::string>{" [" + Experiment + ": l=1] ",
                                                             " [" + Experiment + ": l=2] "}));
  ASSERT_GT(Selected.Count(), 0);
  EXPECT_EQ(Selected.GetVariable(0)->FileNames, Selected.FileNames);
  T->topLevelItem(1)->setSelected(false);
  EXPECT_EQ(Selected.FileNames, std::vector<std::string>{ResultBase(0)});
  T->clearSelection();
  EXPECT_TRUE(Selected.FileNames.empty());
  // "Выделить все" (Ctrl+A): every computed experiment.
  ASSERT_EQ(W.FamilySelectAll.size(), 1u);
  EXPECT_EQ(W.FamilySelectAll[0]->shortcut(), QKeySequence(QKeySequence::SelectAll));
  W.FamilySelectAll[0]->trigger();
  EXPECT_EQ(Selected.FileNames, (std::vector<std::string>{ResultBase(0), ResultBase(1)}));
  T->clearSelection();

  // Table: both computed experiments ticked, phi's maximum in milli.
  ASSERT_EQ(W.lbVariants->count(), 2);
  for (int i = 0; i < 2; ++i) W.lbVariants->item(i)->setCheckState(Qt::Checked);
  ASSERT_GE(W.lbVariables->count(), 1);
  W.lbVariables->setCurrentRow(0);
  ASSERT_EQ(W.lbVariables->currentItem()->text().toStdString(), "phi");
  W.cbFunctional->setCurrentText("summax");
  W.cbUnit->setCurrentIndex(3);
  W.btnAddVariableClick();
  ASSERT_EQ(W.Grid->rowCount(), 3);
  EXPECT_EQ(W.Grid->item(0, 1)->text().toStdString(), "phi");
  for (int r = 0; r < 2; ++r) {
    std::vector<float> X, Y;
    ASSERT_TRUE(ReadListVariableValues(W.Variants.Items[size_t(r)].ResultFile, "phi", X, Y));
    const double Max = *std::max_element(Y.begin(), Y.end());
    EXPECT_NEAR(Max, Theta0, 1e-6);
    EXPECT_EQ(W.Grid->item(r + 1, 0)->text().toStdString(), W.Variants.Items[size_t(r)].Text);
    EXPECT_EQ(W.Grid->item(r + 1, 1)->text().toStdString(),
              SimulatorOptions().FormatNumber(1000 * Max));
  }

  // An interval whose minimum exceeds its maximum: text 18, the table stays.
  W.cbInterval->setChecked(true);
  W.edIntervalMin->setText("5");
  W.edIntervalMax->setText("1");
  TakeSilentMessages();
  EXPECT_FALSE(W.btnRefreshClick());
  auto M = TakeSilentMessages();
  ASSERT_EQ(M.size(), 1u);
  EXPECT_EQ(M[0].Text, LoadString(18));
  EXPECT_EQ(W.Grid->rowCount(), 3);
  // An interval after the whole run: no value, the mark.
  W.edIntervalMin->setText("100");
  W.edIntervalMax->setText("200");
  EXPECT_TRUE(W.btnRefreshClick());
  EXPECT_EQ(W.Grid->item(1, 1)->text().toStdString(), UncomputableMark);

  // Deleting the results of the second experiment: its files and its
  // progress element go, the pages are built anew without it.
  const std::string File = W.Variants.Items[1].ResultFile;
  const fs::path Base = fs::path(File).replace_extension();
  T->setCurrentItem(T->topLevelItem(1));
  EXPECT_FALSE(W.DeleteSelectedResults(1));
  TakeSilentMessages();
  SetSilentAnswer(mrNo);
  EXPECT_FALSE(W.DeleteSelectedResults(0));  // asked, refused
  EXPECT_TRUE(fs::exists(File));
  SetSilentAnswer(mrYes);
  ASSERT_TRUE(W.DeleteSelectedResults(0));
  SetSilentAnswer(mrNo);
  const auto Asked = TakeSilentMessages();
  ASSERT_EQ(Asked.size(), 2u);
  EXPECT_EQ(Asked[1].Text, LoadString(20392));
  for (const char* Ext : {".tgr", ".sgr"}) EXPECT_FALSE(fs::exists(Base.string() + Ext)) << Ext;
  EXPECT_EQ(ReadProgressFile(P->ProjectFolder / "progress.xml").size(), 1u);
  ASSERT_EQ(W.Variants.Items.size(), 1u);
  EXPECT_EQ(W.lbVariants->count(), 1);
  EXPECT_EQ(W.FamilyPages[0]->topLevelItem(1)->foreground(0).color(), QColor(Qt::gray));
  EXPECT_TRUE(fs::exists(W.Variants.Items[0].ResultFile));
  W.FamilyPages[0]->setCurrentItem(W.FamilyPages[0]->topLevelItem(1));
  EXPECT_FALSE(W.DeleteSelectedResults(0));

  // The pictures of scripts/screens.sh: the family page and the table.
  if (std::getenv("VX_SCREENS_DIR")) {
    W.cbInterval->setChecked(false);
    W.lbVariants->item(0)->setCheckState(Qt::Checked);
    W.lbVariables->setCurrentRow(0);
    W.btnAddVariableClick();
    EXPECT_TRUE(W.btnRefreshClick());
    W.resize(900, 480);
    W.show();
    const char* Pages[] = {"family", "table"};
    for (int i = 0; i < 2; ++i) {
      W.PageControl->setCurrentIndex(i);
      QApplication::processEvents();
      SaveScreen(W, std::string("mv_results_") + Pages[i] + ".png", true);
    }
  }
}

}  // namespace

namespace {

// The project window's results page docks a results window once an
// experiment is computed and closes it when no result remains.
TEST_F(ResultsWindowTest, DockedIntoTheProjectWindow) {
  auto P = NewProject({1, 2});
  // With variables, so that each experiment writes the result list that the
  // results window lists it by (the page reloads the trees from the
  // project's progress before it docks the window).
  AddPendulumVariables(P->Families(0));
  P->SetSaveXva(false);
  ASSERT_TRUE(P->SaveProject());
  TFormMVC W;
  W.SetProject(P.get(), false);
  W.PageControl->setCurrentIndex(4);
  EXPECT_EQ(W.ResultsWindow, nullptr);
  EXPECT_EQ(W.lbNoResults->text().toStdString(), LoadString(20035));
  W.PageControl->setCurrentIndex(0);
  ASSERT_TRUE(P->Run()) << ProtocolText(*P);
  W.PageControl->setCurrentIndex(4);
  ASSERT_NE(W.ResultsWindow, nullptr);
  EXPECT_EQ(W.ResultsWindow->parentWidget(), W.PanelResults);
  EXPECT_FALSE(W.lbNoResults->isVisibleTo(&W));
  EXPECT_FALSE(W.ResultsWindow->btnClose->isVisibleTo(&W));
  EXPECT_EQ(W.ResultsWindow->Project, P.get());
  EXPECT_EQ(W.ResultsWindow->Variants.Items.size(), 2u);
  EXPECT_EQ(W.ResultsWindow->PageControl->count(), 4);
  // Coming back builds a new window over the results as they are now.
  W.PageControl->setCurrentIndex(0);
  P->Families(0).DeleteResults(true);
  W.PageControl->setCurrentIndex(4);
  EXPECT_EQ(W.ResultsWindow, nullptr);
  EXPECT_TRUE(W.lbNoResults->isVisibleTo(&W));
  EXPECT_EQ(W.lbNoResults->text().toStdString(), LoadString(20035));
}

}  // namespace

namespace {

// A hierarchy that records what the results window asks of it; its editor
// is a label put into the page.
struct TRecordedHierarchy {
  std::vector<std::string> Names;
  std::vector<int32_t> Sizes;
  QWidget* Page = nullptr;
  int32_t Shown = 0, Released = 0;
  // The criteria, and the estimates of "Cost": 100 + the alternative, none
  // for alternative 1; Steps evaluation steps when needed.
  std::vector<std::vector<std::string>> Criteria;
  bool NeedsEvaluation = false;
  int32_t Steps = 3, Evaluations = 0, Progressed = 0;
};

class TFakeHierarchy : public TProjectHierarchy {
 public:
  explicit TFakeHierarchy(TRecordedHierarchy* R) : FR(R) {}
  void Attach(TMultiVariantCalculation*) override {}
  void SetGroups(const std::vector<std::string>& Names, const std::vector<int32_t>& Sizes,
                 TExternalConditionsTemplate*) override {
    FR->Names = Names;
    FR->Sizes = Sizes;
  }
  bool LoadFromFile(const std::string&) override { return true; }
  bool SaveToFile(const std::string&) const override { return true; }
  void Clear() override {}
  void ShowStructure(void* Page) override {
    FR->Page = static_cast<QWidget*>(Page);
    FEditor.setParent(FR->Page);
    ++FR->Shown;
  }
  void ReleaseStructure() override {
    FEditor.setParent(nullptr);
    ++FR->Released;
  }
  std::vector<std::vector<std::string>> CriterionLevels() const override { return FR->Criteria; }
  int32_t EvaluationSteps() const override { return FR->Steps; }
  void EvaluateIfNeeded(const std::function<void()>& Progress) override {
    if (!FR->NeedsEvaluation) return;
    ++FR->Evaluations;
    for (int32_t i = 0; i < FR->Steps; ++i) Progress();
    FR->Progressed = ShownWaitForm ? ShownWaitForm->pbProgress->value() : -1;
    FR->NeedsEvaluation = false;
  }
  std::optional<double> CriterionValue(const std::string& Name, int32_t A) const override {
    if (Name != "Cost" || A == 1) return std::nullopt;
    return 100 + A;
  }

 private:
  TRecordedHierarchy* FR;
  QLabel FEditor{"editor"};
};

// The objective-function page follows the family pages and holds the
// hierarchy's editor over groups that are the families with their
// experiment counts; rebuilding the pages and closing the window give the
// editor back.
TEST_F(ResultsWindowTest, ObjectiveFunctionPageDocksTheHierarchyEditor) {
  TRecordedHierarchy R;
  SetProjectHierarchyFactory([&R] { return std::make_unique<TFakeHierarchy>(&R); });
  auto P = NewProject({1, 2, 3});
  AddPendulumFamily(*P, "pend2", {1, 2});
  SetProjectHierarchyFactory({});
  P->UpdateExperimentTrees();
  auto* W = new TFormMvcResults;
  W->SetProject(P.get());
  ASSERT_EQ(W->PageControl->count(), 6);
  EXPECT_EQ(W->PageControl->tabText(1).toStdString(), P->Families(1).Name);
  EXPECT_EQ(W->PageControl->widget(2), W->tsObjectiveFunction);
  EXPECT_EQ(W->PageControl->tabText(2).toStdString(), "Целевая функция");
  EXPECT_EQ(W->PageControl->currentIndex(), 0);
  EXPECT_EQ(R.Names, (std::vector<std::string>{P->Families(0).Name, P->Families(1).Name}));
  EXPECT_EQ(R.Sizes, (std::vector<int32_t>{3, 2}));
  EXPECT_EQ(R.Page, W->tsObjectiveFunction);
  ASSERT_EQ(W->tsObjectiveFunction->findChildren<QLabel*>().size(), 1u);
  // Built anew: released from the old page, shown in the new one.
  W->SetProject(P.get());
  EXPECT_EQ(R.Released, 1);
  EXPECT_EQ(R.Shown, 2);
  EXPECT_EQ(R.Page, W->tsObjectiveFunction);
  delete W;
  EXPECT_EQ(R.Released, 2);
  // Without a project the window holds no pages and leaves the editor alone.
  TFormMvcResults Empty;
  Empty.SetProject(nullptr);
  EXPECT_EQ(Empty.PageControl->count(), 0);
  EXPECT_EQ(R.Released, 2);
}

}  // namespace

namespace {

// The largest recorded value of a variable in an experiment's list file,
// read without the summary routines.
double RecordedMax(const std::string& File, const std::string& Name) {
  std::vector<float> X, Y;
  EXPECT_TRUE(ReadListVariableValues(File, Name, X, Y)) << File << " " << Name;
  return Y.empty() ? 0 : *std::max_element(Y.begin(), Y.end());
}

std::string Num(double V) { return SimulatorOptions().FormatNumber(V); }

// The table wizard's set of tables over the pendulum run (rod lengths 1 and
// 2): two tables with their own variants, variables and units, switched,
// renamed, written to a template and read back byte for byte; a damaged
// template and a missing file keep the tables; columns deleted; the grid
// copied (with and without headers, transposed) and exported as .html.
TEST_F(ResultsWindowTest, TableSetTemplatesColumnsAndExports) {
  auto P = RunVariablesProject({1, 2}, false);
  ASSERT_NE(P, nullptr);
  TFormMvcResults W;
  W.SetProject(P.get());
  ASSERT_EQ(W.Variants.Items.size(), 2u);
  ASSERT_EQ(W.Tables.size(), 1u);
  EXPECT_EQ(W.Tables[0]->Name, "Table 1");
  EXPECT_FALSE(W.btnDeleteTable->isEnabled());
  const std::string Files[2] = {W.Variants.Items[0].ResultFile, W.Variants.Items[1].ResultFile};
  const double Omega[2] = {RecordedMax(Files[0], "omega"), RecordedMax(Files[1], "omega")};
  // The longer rod swings slower: the two rows differ.
  ASSERT_GT(Omega[0], Omega[1] + 0.1);
  auto AddVariable = [&W](const char* Name, int Unit) {
    const auto Found = W.lbVariables->findItems(Name, Qt::MatchExactly);
    ASSERT_EQ(Found.size(), 1);
    W.lbVariables->setCurrentItem(Found[0]);
    W.cbFunctional->setCurrentText("summax");
    W.cbUnit->setCurrentIndex(Unit);
    W.btnAddVariableClick();
  };

  // Table 1: both variants, phi and omega.
  for (int k = 0; k < 2; ++k) W.lbVariants->item(k)->setCheckState(Qt::Checked);
  AddVariable("phi", 0);
  AddVariable("omega", 0);
  ASSERT_EQ(W.Grid->columnCount(), 3);
  for (int r = 0; r < 2; ++r) {
    EXPECT_EQ(W.Grid->Cell(1, r + 1), Num(RecordedMax(Files[r], "phi")));
    EXPECT_NEAR(RecordedMax(Files[r], "phi"), Theta0, 1e-6);
    EXPECT_EQ(W.Grid->Cell(2, r + 1), Num(Omega[r]));
  }
  // Table 2: a new, empty table of its own, then the second variant's
  // omega in milli, renamed by typing.
  W.btnAddTableClick();
  ASSERT_EQ(W.Tables.size(), 2u);
  EXPECT_EQ(W.CurrentTable, 1);
  EXPECT_EQ(W.Tables[1]->Name, "Table 2");
  EXPECT_TRUE(W.btnDeleteTable->isEnabled());
  EXPECT_EQ(W.Grid->columnCount(), 2);
  EXPECT_EQ(W.Grid->Cell(1, 0), "");
  EXPECT_EQ(W.lbVariants->item(0)->checkState(), Qt::Unchecked);
  W.lbVariants->item(1)->setCheckState(Qt::Checked);
  AddVariable("omega", 3);
  ASSERT_EQ(W.Grid->rowCount(), 2);
  EXPECT_EQ(W.Grid->Cell(0, 1), W.Variants.Items[1].Text);
  EXPECT_EQ(W.Grid->Cell(1, 1), Num(1000 * Omega[1]));
  emit W.cbTableName->lineEdit()->textEdited("Peaks");
  EXPECT_EQ(W.Tables[1]->Name, "Peaks");
  EXPECT_EQ(W.cbTableName->itemText(1).toStdString(), "Peaks");
  // Back to table 1: its rows and columns as they were.
  W.ShowTable(0);
  EXPECT_EQ(W.lbVariants->item(0)->checkState(), Qt::Checked);
  ASSERT_EQ(W.Grid->columnCount(), 3);
  EXPECT_EQ(W.Grid->Cell(2, 2), Num(Omega[1]));

  // The template: both tables, read back into the same text.
  const fs::path Tbl = Root / "tables.tbl", Tbl2 = Root / "again.tbl";
  ASSERT_TRUE(W.SaveTemplate(Tbl));
  const std::string Text = ReadAll(Tbl);
  for (const char* Line :
       {"  name=\"Peaks\";", "  variants={1};", "  variants={0,1};", "  var=\"omega\";"})
    EXPECT_NE(Text.find(Line), std::string::npos) << Line;
  ASSERT_TRUE(W.ReadTemplate(Tbl));
  ASSERT_EQ(W.Tables.size(), 2u);
  EXPECT_EQ(W.CurrentTable, 1);  // the last table read is shown
  EXPECT_EQ(W.cbTableName->itemText(1).toStdString(), "Peaks");
  EXPECT_EQ(W.Grid->Cell(1, 1), Num(1000 * Omega[1]));
  ASSERT_TRUE(W.SaveTemplate(Tbl2));
  EXPECT_EQ(ReadAll(Tbl2), Text);
  // A damaged template and a missing file: one box each, tables kept.
  std::ofstream(Root / "bad.tbl") << "with table;\n  name=\"X\";\n  colour=1;\nwith end\n";
  TakeSilentMessages();
  MessageLog->clear();
  EXPECT_FALSE(W.ReadTemplate(Root / "bad.tbl"));
  ASSERT_EQ(MessageLog->size(), 1u);
  EXPECT_NE(MessageLog->front().find(LoadString(347)), std::string::npos);
  EXPECT_NE(MessageLog->front().find("colour=1"), std::string::npos) << MessageLog->front();
  MessageLog->clear();
  EXPECT_FALSE(W.ReadTemplate(Root / "none.tbl"));
  auto M = TakeSilentMessages();
  ASSERT_EQ(M.size(), 1u);
  EXPECT_EQ(M[0].Text, FormatText(LoadString(389), {(Root / "none.tbl").string()}));
  ASSERT_EQ(W.Tables.size(), 2u);
  EXPECT_EQ(W.Tables[1]->Name, "Peaks");

  // Copies of table 1: the whole grid and the values only, transposed.
  W.ShowTable(0);
  std::string Cell[2][2];
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) FormatGridNumber(W.Grid->Cell(c + 1, r + 1), Cell[r][c]);
  const std::string Row[2] = {W.Variants.Items[0].Text, W.Variants.Items[1].Text};
  EXPECT_EQ(W.CopyTable(0), "\tphi\tomega\r\n" + Row[0] + "\t" + Cell[0][0] + "\t" + Cell[0][1] +
                                "\r\n" + Row[1] + "\t" + Cell[1][0] + "\t" + Cell[1][1]);
  EXPECT_EQ(W.CopyTable(3),
            Cell[0][0] + "\t" + Cell[1][0] + "\r\n" + Cell[0][1] + "\t" + Cell[1][1]);
  // The word-processor table: titled by the table, every cell unchanged.
  const fs::path Html = W.ExportTableToWord(false);
  ASSERT_FALSE(Html.empty());
  const std::string Doc = ReadAll(Html);
  fs::remove(Html);
  EXPECT_NE(Doc.find("Table 1"), std::string::npos);
  std::vector<std::string> Cells, Expected;
  const std::regex Td("<t[dh][^>]*>([^<]*)</t[dh]>");
  for (auto It = std::sregex_iterator(Doc.begin(), Doc.end(), Td); It != std::sregex_iterator();
       ++It)
    Cells.push_back((*It)[1]);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) Expected.push_back(W.Grid->Cell(c, r));
  EXPECT_EQ(Cells, Expected);

  // Columns: the first goes and omega moves left; column 0 is no variable;
  // clearing leaves two grid columns with column 1 empty.
  EXPECT_FALSE(W.DeleteColumn(0));
  ASSERT_TRUE(W.DeleteColumn(1));
  ASSERT_EQ(W.Grid->columnCount(), 2);
  EXPECT_EQ(W.Grid->Cell(1, 0), "omega");
  EXPECT_EQ(W.Grid->Cell(1, 1), Num(Omega[0]));
  EXPECT_EQ(W.Tables[0]->Variables, std::vector<std::string>{"omega"});
  W.ClearAllVariables();
  EXPECT_EQ(W.Grid->columnCount(), 2);
  EXPECT_EQ(W.Grid->Cell(1, 0), "");
  EXPECT_FALSE(W.miDeleteVariable->isEnabled());

  // Deleting a table: refused, then confirmed; the last one stays.
  SetSilentAnswer(mrCancel);
  EXPECT_FALSE(W.btnDeleteTableClick());
  SetSilentAnswer(mrYes);
  EXPECT_TRUE(W.btnDeleteTableClick());
  SetSilentAnswer(mrNo);
  M = TakeSilentMessages();
  ASSERT_EQ(M.size(), 2u);
  EXPECT_EQ(M[1].Text, "Delete table Table 1");
  ASSERT_EQ(W.Tables.size(), 1u);
  EXPECT_EQ(W.Tables[0]->Name, "Peaks");
  EXPECT_EQ(W.cbTableName->count(), 1);
  EXPECT_FALSE(W.btnDeleteTable->isEnabled());
  EXPECT_FALSE(W.btnDeleteTableClick());
  EXPECT_EQ(W.Grid->Cell(1, 1), Num(1000 * Omega[1]));
}

}  // namespace

namespace {

// A standalone results window opens the project of a folder by itself,
// owns it, and on closing puts the folder first in the recent result
// projects of the registry; a docked window leaves the list alone.
TEST_F(ResultsWindowTest, StandaloneWindowOwnsItsProjectAndIsRemembered) {
  // The registry of this test: a store under the test's folder.
  std::optional<std::string> OldConfig;
  if (const char* C = std::getenv("XDG_CONFIG_HOME")) OldConfig = C;
  setenv("XDG_CONFIG_HOME", (Root / "config").c_str(), 1);
  TRegistryStore::ResetDefault();
  auto Remembered = [] {
    TRecentList L("MRMvcProjectsResults");
    L.Load(SimulatorProductKey);
    return L.Items();
  };
  {
    auto P = RunVariablesProject({1, 2}, false);
    ASSERT_NE(P, nullptr);
    const std::string Folder = P->ProjectFolder.string();
    // Docked: closing remembers nothing.
    {
      TFormMvcResults Docked;
      Docked.SetProject(P.get());
      Docked.show();
      Docked.close();
      EXPECT_TRUE(Remembered().empty());
    }
    P.reset();
    EXPECT_EQ(OpenMvcResultsWindow(nullptr, (Root / "none").string()), nullptr);
    QPointer<TFormMvcResults> W = OpenMvcResultsWindow(nullptr, Folder);
    ASSERT_TRUE(W);
    EXPECT_TRUE(W->Standalone);
    ASSERT_TRUE(W->OwnedProject);
    EXPECT_EQ(W->Project, W->OwnedProject.get());
    EXPECT_EQ(W->Variants.Items.size(), 2u);
    EXPECT_EQ(W->PageControl->count(), 4);
    EXPECT_EQ(W->windowTitle().toStdString(), "proj - " + LoadString(20070));
    W->setAttribute(Qt::WA_DeleteOnClose);
    W->show();
    W->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(W);
    EXPECT_EQ(Remembered(), std::vector<std::string>{Folder});
  }
  TRegistryStore::ResetDefault();
  if (OldConfig)
    setenv("XDG_CONFIG_HOME", OldConfig->c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
}

}  // namespace

namespace {

// A family whose experiments are all recorded: its page offers to clear
// the computed variables (the recordings stay), then to compute them again
// by replaying the recordings through the family's model; the variables
// come back as the run wrote them.
TEST_F(ResultsWindowTest, VariablesAreComputedAgainFromTheRecordings) {
  InstallJointServices();
  InstallSimulationServices();
  InstallModelEvaluation();
  InstallVariableServices();
  InstallVariableListServices();
  auto P = RunVariablesProject({1, 2}, true);
  ASSERT_NE(P, nullptr);
  TFormMvcResults W;
  W.SetProject(P.get());
  ASSERT_EQ(W.FamilyButtons.size(), 1u);
  EXPECT_FALSE(W.FamilyButtons[0]->isHidden());
  EXPECT_EQ(W.FamilyButtons[0]->text().toStdString(), LoadString(20110));
  // The run's values of every variable, per experiment.
  const char* Names[] = {"phi", "omega", "x", "z"};
  std::vector<std::string> Files;
  std::vector<std::vector<std::vector<float>>> Run;
  for (const TSummaryVariant& V : W.Variants.Items) {
    Files.push_back(V.ResultFile);
    Run.emplace_back();
    for (const char* N : Names) {
      std::vector<float> X, Y;
      ASSERT_TRUE(ReadListVariableValues(V.ResultFile, N, X, Y)) << N;
      Run.back().push_back(Y);
    }
  }
  ASSERT_EQ(Files.size(), 2u);

  // Clearing: the variables' files and the progress go, the recordings stay.
  ASSERT_TRUE(W.btnClearCalcXVAVarsClick(0));
  for (const std::string& File : Files) {
    const fs::path Base = fs::path(File).replace_extension();
    EXPECT_FALSE(fs::exists(Base.string() + ".tgr"));
    EXPECT_FALSE(fs::exists(Base.string() + ".sgr"));
    EXPECT_TRUE(fs::exists(Base.string() + ".xva"));
  }
  EXPECT_TRUE(W.Variants.Items.empty());
  EXPECT_EQ(ReadProgressFile(P->ProjectFolder / "progress.xml").size(), 0u);
  ASSERT_EQ(W.FamilyButtons.size(), 1u);
  EXPECT_FALSE(W.FamilyButtons[0]->isHidden());
  EXPECT_EQ(W.FamilyButtons[0]->text().toStdString(), LoadString(20111));

  // Computing: every experiment replayed, its variables as the run wrote
  // them (within single precision), computed and in the progress again.
  ASSERT_TRUE(W.btnClearCalcXVAVarsClick(0));
  ASSERT_EQ(W.Variants.Items.size(), 2u);
  EXPECT_EQ(ReadProgressFile(P->ProjectFolder / "progress.xml").size(), 2u);
  EXPECT_EQ(W.FamilyButtons[0]->text().toStdString(), LoadString(20110));
  for (size_t k = 0; k < 2; ++k) {
    EXPECT_EQ(W.Variants.Items[k].ResultFile, Files[k]);
    for (size_t n = 0; n < 4; ++n) {
      std::vector<float> X, Y;
      ASSERT_TRUE(ReadListVariableValues(Files[k], Names[n], X, Y)) << Names[n];
      ASSERT_EQ(Y.size(), Run[k][n].size()) << Names[n];
      for (size_t i = 0; i < Y.size(); ++i)
        ASSERT_NEAR(Y[i], Run[k][n][i], 1e-6 * (1 + std::abs(Run[k][n][i]))) << Names[n] << i;
    }
  }

  // Playing the selected recordings: every frame of both runs; with one
  // recording missing the user is asked first, No plays nothing.
  int32_t Frames = 0;
  XvaReplayOutput = [&Frames](double, int32_t, int32_t) { ++Frames; };
  QTreeWidget* List = W.FamilyPages[0];
  EXPECT_EQ(W.miPlayXVAClick(0), 0);  // nothing selected
  for (int r = 0; r < 2; ++r) List->topLevelItem(r)->setSelected(true);
  TakeSilentMessages();
  EXPECT_EQ(W.miPlayXVAClick(0), 2);
  EXPECT_EQ(Frames, 2 * 901);
  EXPECT_TRUE(TakeSilentMessages().empty());
  W.Variants.Items[1].Node->RecordingFlag = false;
  Frames = 0;
  SetSilentAnswer(mrNo);
  EXPECT_EQ(W.miPlayXVAClick(0), 0);
  SetSilentAnswer(mrYes);
  EXPECT_EQ(W.miPlayXVAClick(0), 1);
  SetSilentAnswer(mrNo);
  EXPECT_EQ(Frames, 901);
  const auto M = TakeSilentMessages();
  ASSERT_EQ(M.size(), 2u);
  EXPECT_EQ(M[0].Text, LoadString(20063));
  XvaReplayOutput = nullptr;
  MainObject.CloseModel();
}

}  // namespace

namespace {

// The result tree of a family over its rod length (1, 2) and the external
// condition "mass" (2, 6): split by length, then by mass; moved, split by
// mass first. A node selects the experiments below it, with Ctrl in
// addition to those selected before; the root selects nothing.
TEST_F(ResultsWindowTest, ResultTreeFollowsTheHierarchyOrder) {
  auto P = RunLengthMassProject({1, 2});
  TFamily& F = P->Families(0);
  ASSERT_EQ(F.Dimensions.size(), 2u);
  const std::string Length = F.Dimensions[0].Name, Mass = F.Dimensions[1].Name;
  EXPECT_EQ(Mass, "mass");
  TFormMvcResults W;
  W.SetProject(P.get());
  ASSERT_EQ(W.Variants.Items.size(), 4u);
  QListWidget* H = W.FamilyHierarchies[0];
  QTreeWidget* T = W.FamilyTrees[0];
  // The tree as text: a line per node, indented by its depth.
  auto TreeText = [T] {
    std::string S;
    std::vector<std::pair<QTreeWidgetItem*, int>> Stack{{T->topLevelItem(0), 0}};
    while (!Stack.empty()) {
      auto [I, D] = Stack.back();
      Stack.pop_back();
      if (D > 0) S += std::string(size_t(2 * (D - 1)), ' ') + I->text(0).toStdString() + "\n";
      for (int c = I->childCount(); c-- > 0;) Stack.push_back({I->child(c), D + 1});
    }
    return S;
  };
  ASSERT_EQ(H->count(), 2);
  EXPECT_EQ(H->item(0)->text().toStdString(), Length);
  const std::string L1 = F.Levels(0).ValueText(0), L2 = F.Levels(0).ValueText(1);
  EXPECT_EQ(L1, "l=1");
  EXPECT_EQ(TreeText(), L1 + "\n  mass=2\n  mass=6\n" + L2 + "\n  mass=2\n  mass=6\n");
  // Moving the conditions first (the first entry cannot go up).
  W.MoveHierarchyEntry(0, 0, -1);
  EXPECT_EQ(H->item(0)->text().toStdString(), Length);
  W.MoveHierarchyEntry(0, 1, 0);
  EXPECT_EQ(H->item(0)->text().toStdString(), "mass");
  EXPECT_EQ(H->currentRow(), 0);
  EXPECT_EQ(TreeText(), "mass=2\n  " + L1 + "\n  " + L2 + "\nmass=6\n  " + L1 + "\n  " + L2 + "\n");
  // The list's pop-up menu moves the same way.
  ASSERT_EQ(H->actions().size(), 2);
  EXPECT_EQ(H->actions()[1]->text().toStdString(), "Переместить вниз");
  H->actions()[1]->trigger();
  EXPECT_EQ(H->item(0)->text().toStdString(), Length);
  EXPECT_EQ(H->currentRow(), 1);
  H->actions()[0]->trigger();
  EXPECT_EQ(H->item(0)->text().toStdString(), "mass");

  // "mass=6" selects the two experiments of mass 6; with Ctrl the first
  // experiment of mass 2 joins them; the root clears the selection.
  auto Selected = [&W] {
    std::vector<std::vector<int32_t>> Rows;
    for (QTreeWidgetItem* I : W.FamilyPages[0]->selectedItems())
      Rows.push_back(W.Variants.Items[size_t(I->data(0, Qt::UserRole).toInt())].Node->Row);
    std::sort(Rows.begin(), Rows.end());
    return Rows;
  };
  QTreeWidgetItem* Root = T->topLevelItem(0);
  W.SelectExperimentsBelow(0, Root->child(1), false);
  EXPECT_EQ(Selected(), (std::vector<std::vector<int32_t>>{{0, 1}, {1, 1}}));
  W.SelectExperimentsBelow(0, Root->child(0)->child(0), true);
  EXPECT_EQ(Selected(), (std::vector<std::vector<int32_t>>{{0, 0}, {0, 1}, {1, 1}}));
  W.SelectExperimentsBelow(0, Root, false);
  EXPECT_TRUE(Selected().empty());
  // The picture of scripts/screens.sh: the family page split by mass.
  if (std::getenv("VX_SCREENS_DIR")) {
    T->setCurrentItem(Root->child(1));
    W.SelectExperimentsBelow(0, Root->child(1), false);
    W.resize(900, 480);
    W.show();
    QApplication::processEvents();
    SaveScreen(W, "mv_results_tree.png", true);
  }
  // Deleting results builds the pages anew in the order chosen.
  W.FamilyPages[0]->setCurrentItem(W.FamilyPages[0]->topLevelItem(0));
  SetSilentAnswer(mrYes);
  ASSERT_TRUE(W.DeleteSelectedResults(0));
  SetSilentAnswer(mrNo);
  EXPECT_EQ(W.FamilyHierarchies[0]->item(0)->text().toStdString(), "mass");
}

}  // namespace

namespace {

// The family page of the results, in the project window reopened from the
// main window's recent list, driven by the mouse and the keys: the
// experiment list has a column per hierarchy entry and follows its order,
// "Удалить результаты" and "Выполнить XVA" wait for a selection they apply
// to, a selected experiment reaches the variables' list with its
// description, the hierarchy's entries move by Shift+Up/Down, by the
// buttons "Вверх" and "Вниз" and by dragging (the first entry is not
// dragged), and Ctrl+A selects every experiment.
TEST_F(ResultsWindowTest, TheFamilyPageByMouseAndKeys) {
  {
    auto P = NewProject({1, 2});
    auto* M = P->Template.Conditions.Add<TNumberConditionItem>();
    M->Name = "mass";
    M->ValueList.ParseValues("[2, 6]");
    P->Families(0).ConditionLinks[0] = {"m"};
    AddPendulumVariables(P->Families(0));
    ASSERT_TRUE(P->SaveProject());
    ASSERT_TRUE(P->Run()) << ProtocolText(*P);
    ASSERT_TRUE(P->SaveProject());
  }
  const TSimulationCommandHooks SavedHooks = SimulationCommandHooks;
  TSimulationForm Main({});
  InstallMultiVariantWindows();
  Main.SetObjectOpened(false);
  QPointer<TFormMVC> A = ReopenFromTheRecentList(Main, Root / "proj");
  ASSERT_FALSE(A.isNull());
  QTabBar* Tabs = A->PageControl->tabBar();
  QTest::mouseClick(Tabs, Qt::LeftButton, {}, Tabs->tabRect(4).center());
  ASSERT_NE(A->ResultsWindow, nullptr);
  TFormMvcResults& W = *A->ResultsWindow;
  QTreeWidget* T = W.FamilyPages[0];
  QListWidget* H = W.FamilyHierarchies[0];
  auto Header = [T] {
    std::vector<std::string> S;
    for (int c = 0; c < T->columnCount(); ++c) S.push_back(T->headerItem()->text(c).toStdString());
    return S;
  };
  auto Column = [T](int c) {
    std::vector<std::string> S;
    for (int r = 0; r < T->topLevelItemCount(); ++r)
      S.push_back(T->topLevelItem(r)->text(c).toStdString());
    return S;
  };
  const std::string Length = W.Project->Families(0).Dimensions[0].Name;
  using TTexts = std::vector<std::string>;
  EXPECT_EQ(Header(), (TTexts{LoadString(20026), Length, "mass"}));
  EXPECT_EQ(Column(1), (TTexts{"l=1", "l=1", "l=2", "l=2"}));
  EXPECT_EQ(Column(2), (TTexts{"2", "6", "2", "6"}));

  QAction* Delete = T->actions()[1];
  QAction* Play = T->actions()[2];
  ASSERT_EQ(Delete->text().toStdString(), "Удалить результаты");
  ASSERT_EQ(Play->text().toStdString(), "Выполнить XVA");
  EXPECT_FALSE(Delete->isEnabled());
  EXPECT_FALSE(Play->isEnabled());
  T->scrollToItem(T->topLevelItem(1));
  QTest::mouseClick(T->viewport(), Qt::LeftButton, {},
                    T->visualItemRect(T->topLevelItem(1)).center());
  ASSERT_TRUE(T->topLevelItem(1)->isSelected());
  EXPECT_TRUE(Delete->isEnabled());
  EXPECT_TRUE(Play->isEnabled());  // the experiments were recorded
  const std::string Experiment = LoadString(20062);
  EXPECT_EQ(W.FamilyResultLists[0]->FileCaptions, TTexts{" [" + Experiment + ": l=1 | mass=6] "});

  // Shift+Up on "mass": the list splits by mass first; Shift+Down back.
  H->setFocus();
  QTest::mouseClick(H->viewport(), Qt::LeftButton, {}, H->visualItemRect(H->item(1)).center());
  ASSERT_EQ(H->currentRow(), 1);
  QTest::keyClick(H, Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_EQ(H->item(0)->text().toStdString(), "mass");
  EXPECT_EQ(H->currentRow(), 0);
  EXPECT_EQ(Header(), (TTexts{LoadString(20026), "mass", Length}));
  EXPECT_EQ(Column(1), (TTexts{"2", "2", "6", "6"}));
  EXPECT_EQ(Column(2), (TTexts{"l=1", "l=2", "l=1", "l=2"}));
  EXPECT_FALSE(Delete->isEnabled());  // the selection went with the order
  QTest::keyClick(H, Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(H->item(0)->text().toStdString(), Length);
  EXPECT_EQ(H->currentRow(), 1);

  // Dragging: the second entry onto the first moves it; the first stays.
  auto Drag = [H](int From, int To) {
    const QPoint A = H->visualItemRect(H->item(From)).center();
    const QPoint B = H->visualItemRect(H->item(To)).center();
    QTest::mousePress(H->viewport(), Qt::LeftButton, {}, A);
    QMouseEvent Move(QEvent::MouseMove, B, H->viewport()->mapToGlobal(B), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(H->viewport(), &Move);
    QTest::mouseRelease(H->viewport(), Qt::LeftButton, {}, B);
  };
  Drag(0, 1);
  EXPECT_EQ(H->item(0)->text().toStdString(), Length);
  EXPECT_EQ(Header(), (TTexts{LoadString(20026), Length, "mass"}));
  Drag(1, 0);
  EXPECT_EQ(H->item(0)->text().toStdString(), "mass");
  EXPECT_EQ(Header(), (TTexts{LoadString(20026), "mass", Length}));

  // "Вниз" and "Вверх" beside the list move the selected entry as the keys do.
  auto Button = [&W](const char* Caption) {
    QPushButton* Found = nullptr;
    for (QPushButton* B : W.findChildren<QPushButton*>())
      if (B->text() == QString::fromUtf8(Caption) && B->isVisibleTo(&W)) Found = B;
    return Found;
  };
  for (const char* Caption : {"Вниз", "Вверх"}) {
    SCOPED_TRACE(Caption);
    QPushButton* B = Button(Caption);
    ASSERT_NE(B, nullptr);
    const bool Down = std::string(Caption) == "Вниз";
    QTest::mouseClick(H->viewport(), Qt::LeftButton, {},
                      H->visualItemRect(H->item(Down ? 0 : 1)).center());
    QTest::mouseClick(B, Qt::LeftButton);
    EXPECT_EQ(H->item(0)->text().toStdString(), Down ? Length : "mass");
    EXPECT_EQ(H->currentRow(), Down ? 1 : 0);
  }

  // Ctrl+A in the experiment list selects every experiment, and each
  // computed one reaches the variables' list.
  T->setFocus();
  QTest::keyClick(T, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(T->selectedItems().size(), 4);
  EXPECT_EQ(W.FamilyResultLists[0]->FileCaptions.size(), 4u);

  A->btnClose->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  SimulationCommandHooks = SavedHooks;
}

// The surface of a criterion of the hierarchy over the rod length (1, 2)
// and the mass (2, 6): the hierarchy is evaluated once under the wait
// form, each point holds the first expert's estimate of its experiment,
// unscaled, and an experiment without an estimate is no point.
TEST_F(ResultsWindowTest, CriterionSurfaceHoldsTheHierarchysEstimates) {
  TRecordedHierarchy R;
  R.Criteria = {{"Goal"}, {"Cost", "Time"}};
  R.NeedsEvaluation = true;
  SetProjectHierarchyFactory([&R] { return std::make_unique<TFakeHierarchy>(&R); });
  auto P = RunLengthMassProject({1, 2});
  SetProjectHierarchyFactory({});
  TFormMvcResults W;
  W.SetProject(P.get());
  TFormSummarySurfaceWizard& S = *W.SurfaceWizard;
  const int n = S.lbVariables->count();
  ASSERT_GE(n, 3);
  EXPECT_EQ(S.lbVariables->item(n - 2)->text().toStdString(), LoadString(20433) + ": Cost");
  S.lbVariables->setCurrentRow(n - 2);
  EXPECT_FALSE(S.rgUnit->isEnabled());
  S.rgUnit->setCurrentIndex(3);  // would scale a variable, never a criterion
  ASSERT_TRUE(S.CheckReady());
  const TSurface Surface = S.BuildSurface();
  EXPECT_EQ(R.Evaluations, 1);
  EXPECT_EQ(R.Progressed, R.Steps);
  EXPECT_EQ(Surface.ValueTitle, "Cost");
  EXPECT_EQ(Surface.Header[0], LoadString(20372) + " Cost");
  // Parameter 1 the length (columns), parameter 2 the mass (rows); the
  // experiment of a point is its length's index.
  ASSERT_EQ(Surface.Matrix.size(), 3u);
  for (size_t j = 0; j < 2; ++j) {
    EXPECT_EQ(Surface.Matrix[j + 1][1], 100.0f);
    EXPECT_TRUE(Surface.Computed[j][0]);
    EXPECT_FALSE(Surface.Computed[j][1]);
  }
  // Evaluated already: not again; a variable again enables the settings.
  S.BuildSurface();
  EXPECT_EQ(R.Evaluations, 1);
  S.lbVariables->setCurrentRow(0);
  EXPECT_TRUE(S.rgUnit->isEnabled());
}

}  // namespace
