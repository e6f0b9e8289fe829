// The graph and surface wizards of the results window over the pendulum
// project after its run: the period of the recorded swing against the rod
// length, a curve per mass, on the exact period; the surface over length
// and mass exported to a text file, the clipboard and a spreadsheet.
#include <gtest/gtest.h>

#include "foundation/ui/FileDialogs.h"
#include "foundation/ui/tests/ScreenShots.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QString>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "foundation/LangTable.h"
#include "graphs/plot/ui/VXDragDropGraphs.h"
#include "multivariant/tests/PendulumProject.h"
#include "multivariant/ui/ProgressWaitForm.h"
#include "multivariant/ui/ResultsWindow.h"
#include "multivariant/ui/SummaryWizards.h"
#include "platform/Messages.h"
#include "platform/ui/tests/UiTestApp.h"
#include "sim/shell/SimulatorOptions.h"

namespace fs = std::filesystem;

namespace {

const std::vector<double> Lengths{2, 0.5, 4, 1, 3};
const double Masses[2] = {2, 6};

std::vector<double> Numbers(const std::string& L) {
  std::istringstream In(L);
  std::vector<double> V;
  double x;
  while (In >> x) V.push_back(x);
  return V;
}

class SummaryWizardsTest : public ProjectRunTest {
 protected:
  void SetUp() override {
    EnsureWidgetApp();
    ProjectRunTest::SetUp();
    RegisterPendulumPeriod();
    OfficeExportOptions().TemporaryFolder = Root.string();
    P = RunLengthMassProject(Lengths);
    ASSERT_FALSE(HasFailure());
    // l = 3 with the mass 6 is no longer computed.
    P->Families(0).FindResultNode({4, 1})->DeleteResults();
    Window = std::make_unique<TFormMvcResults>();
    Window->SetProject(P.get());
  }
  void TearDown() override {
    Window.reset();
    OfficeExportOptions() = TOfficeExportOptions();
    ProjectRunTest::TearDown();
  }
  std::unique_ptr<TMultiVariantCalculation> P;
  std::unique_ptr<TFormMvcResults> Window;
};

TEST_F(SummaryWizardsTest, PeriodGraphAgainstTheRodLengthPerMass) {
  TFormMvcResults& W = *Window;
  ASSERT_EQ(W.PageControl->count(), 4);
  TFormSummaryGraphWizard& G = *W.GraphWizard;
  EXPECT_EQ(W.PageControl->indexOf(&G), 1);
  EXPECT_TRUE(G.lbNotAvailable->isHidden());
  ASSERT_EQ(G.cbParameterNames->count(), 2);
  EXPECT_EQ(G.cbParameterNames->itemText(0).toStdString(), "l");
  // Nothing chosen yet: the memo names what is missing.
  EXPECT_FALSE(G.CheckReady());
  EXPECT_NE(G.Memo->toPlainText().toStdString().find(LoadString(20204)), std::string::npos);
  EXPECT_NE(G.Memo->toPlainText().toStdString().find(LoadString(20205)), std::string::npos);

  G.cbParameterNames->setCurrentIndex(0);
  // The family has no other level; the mass is chosen among the conditions.
  EXPECT_FALSE(G.cbRestParams->isEnabled());
  EXPECT_EQ(G.cbRestParams->currentText().toStdString(), LoadString(20066));
  ASSERT_TRUE(G.ceExternalConditions->isEnabled());
  ASSERT_EQ(G.ceExternalConditions->count(), 2);
  EXPECT_EQ(G.ceExternalConditions->itemText(1).toStdString(), "mass=6");
  G.cbFunctional->setCurrentText("period");
  G.lbVariables->setCurrentRow(0);
  ASSERT_EQ(G.lbVariables->currentItem()->text().toStdString(), "phi");
  EXPECT_FALSE(G.CheckReady());
  EXPECT_NE(G.Memo->toPlainText().toStdString().find(LoadString(20207)), std::string::npos);
  for (int k = 0; k < 2; ++k) {
    G.ceExternalConditions->setCurrentIndex(k);
    ASSERT_TRUE(G.CheckReady());
    EXPECT_EQ(G.Memo->toPlainText().toStdString(), LoadString(20208));
    ASSERT_TRUE(G.btnVariableFormClick());
  }
  ASSERT_EQ(G.Columns.size(), 2u);
  EXPECT_EQ(G.Columns[1].Hint, "mass=6");
  EXPECT_EQ(G.Columns[1].AdditionalInfo,
            "[" + FormatText(LoadString(20068), {"period", "l"}) + "mass=6]");

  // The grid: the lengths ascending, a column per mass, text 20108 for the
  // experiment that is not computed.
  ASSERT_EQ(G.sgTable->rowCount(), 6);
  ASSERT_EQ(G.sgTable->columnCount(), 3);
  EXPECT_EQ(G.sgTable->item(0, 0)->text().toStdString(), "l");
  const double Sorted[5] = {0.5, 1, 2, 3, 4};
  for (int r = 0; r < 5; ++r) {
    EXPECT_EQ(G.sgTable->item(r + 1, 0)->text().toStdString(), FormatFloat(Sorted[r], 6));
    for (int k = 0; k < 2; ++k) {
      const std::string Cell = G.sgTable->item(r + 1, k + 1)->text().toStdString();
      if (k == 1 && Sorted[r] == 3) {
        EXPECT_EQ(Cell, LoadString(20108));
        continue;
      }
      const size_t i =
          size_t(std::find(Lengths.begin(), Lengths.end(), Sorted[r]) - Lengths.begin());
      ASSERT_TRUE(G.Columns[size_t(k)].Values[i]);
      EXPECT_EQ(Cell, SimulatorOptions().FormatNumber(*G.Columns[size_t(k)].Values[i]));
    }
  }

  // The curves, read from the graph window: every point on T(l, m).
  ASSERT_EQ(G.Graph->VariableCount(), 2);
  for (int k = 0; k < 2; ++k) {
    const TGraphCurve& C = *G.Graph->GetVariable(k)->Curve;
    ASSERT_EQ(C.Count(), k == 0 ? 5 : 4);
    for (int32_t i = 0; i < C.Count(); ++i) {
      const double l = (*C.XValues)[size_t(i)];
      if (i > 0) {
        EXPECT_LT((*C.XValues)[size_t(i - 1)], l);
      }
      EXPECT_NEAR((*C.YValues)[size_t(i)], ExactPeriod(l, Masses[k]), 1e-4) << k << " l " << l;
    }
  }
  EXPECT_EQ(G.Graph->GetVariable(1)->GetCaption(), "phi mass=6");
  // The axes are titled with the parameter and the functional.
  W.resize(1000, 560);
  W.show();
  W.PageControl->setCurrentWidget(&G);
  QApplication::processEvents();
  G.Graph->RenderImage();
  // (after a scale factor: ", title").
  auto Drawn = [&](const std::string& Title) {
    for (const TDrawnText& T : G.Graph->DrawnTexts)
      if (T.Text == Title || T.Text == ", " + Title) return true;
    return false;
  };
  EXPECT_TRUE(Drawn("l"));
  EXPECT_TRUE(Drawn("period"));

  // Dragged out of the grid: column 0 carries every curve, column 2 the
  // second; another graph window takes them.
  {
    std::unique_ptr<TVXCustomDragObject> D = G.StartGridDrag(0);
    ASSERT_TRUE(D);
    ASSERT_EQ(D->Items.size(), 2u);
    TVXDragDropGraphs Other;
    ASSERT_TRUE(Other.ObjectDragOver(Other.PaintBox, D.get()));
    Other.ObjectDragDrop(Other.PaintBox, D.get());
    ASSERT_EQ(Other.VariableCount(), 2);
    EXPECT_EQ(*Other.GetVariable(1)->Curve->YValues, *G.Graph->GetVariable(1)->Curve->YValues);
    D = G.StartGridDrag(2);
    ASSERT_TRUE(D);
    ASSERT_EQ(D->Items.size(), 1u);
    EXPECT_EQ(D->Items[0]->Comment, G.Columns[1].AdditionalInfo);
    EXPECT_FALSE(G.StartGridDrag(3));
  }

  // The unit recomputes every column: milli.
  G.cbUnit->setCurrentIndex(3);
  ASSERT_TRUE(G.Columns[0].Values[1]);
  EXPECT_NEAR(*G.Columns[0].Values[1], 1000 * ExactPeriod(0.5, 2), 0.1);
  G.cbUnit->setCurrentIndex(0);

  // A wrong interval: text 18, the columns stay.
  G.cbInterval->setChecked(true);
  G.edIntervalMin->setText("5");
  G.edIntervalMax->setText("1");
  TakeSilentMessages();
  EXPECT_FALSE(G.RefreshColumns());
  const auto M = TakeSilentMessages();
  ASSERT_EQ(M.size(), 1u);
  EXPECT_EQ(M[0].Text, LoadString(18));
  G.cbInterval->setChecked(false);
  EXPECT_EQ(G.Columns.size(), 2u);

  if (std::getenv("VX_SCREENS_DIR")) {
    ASSERT_TRUE(G.RefreshColumns());
    for (int Kind = 0; Kind < 2; ++Kind) {
      G.SetViewKind(Kind);
      QApplication::processEvents();
      SaveScreen(W, Kind == 0 ? "mv_results_graph.png" : "mv_results_graph_grid.png");
    }
  }

  // The graph as a template, read into a second window: the same columns
  // with the same values.
  const fs::path Grt = Root / "periods.grt";
  ASSERT_TRUE(G.SaveTemplate(Grt));
  TFormMvcResults W2;
  W2.SetProject(P.get());
  TFormSummaryGraphWizard& G2 = *W2.GraphWizard;
  TFileDialogHookScope Hook([&](const TFileDialogRequest& R, std::string& Chosen) {
    Chosen = R.Open ? Grt.string() : std::string();
    return R.Open;
  });
  G2.btnRead->click();
  ASSERT_EQ(G2.Columns.size(), 2u);
  EXPECT_EQ(G2.cbParameterNames->currentIndex(), 0);
  EXPECT_EQ(G2.cbFunctional->currentText().toStdString(), "period");
  for (size_t c = 0; c < 2; ++c) {
    EXPECT_EQ(G2.Columns[c].Hint, G.Columns[c].Hint);
    EXPECT_EQ(G2.Columns[c].Values, G.Columns[c].Values);
  }
  EXPECT_EQ(G2.Graph->VariableCount(), 2);
  fs::path Again = Root / "again.grt";
  ASSERT_TRUE(G2.SaveTemplate(Again));
  EXPECT_EQ(ReadAll(Again), ReadAll(Grt));
  // A damaged template (the line's error) and a missing file (text 389):
  // the graph stays.
  std::ofstream(Root / "bad.grt") << "with table;\r\n  colour=red;\r\nwith end\r\n";
  TakeSilentMessages();
  MessageLog->clear();
  EXPECT_FALSE(G2.ReadTemplate(Root / "bad.grt"));
  ASSERT_EQ(MessageLog->size(), 1u);
  EXPECT_NE(MessageLog->front().find(LoadString(347)), std::string::npos) << MessageLog->front();
  EXPECT_FALSE(G2.ReadTemplate(Root / "none.grt"));
  const auto Boxes = TakeSilentMessages();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, FormatText(LoadString(389), {(Root / "none.grt").string()}));
  EXPECT_EQ(G2.Columns.size(), 2u);

  // A curve deleted in the graph window takes its column along.
  delete G2.Graph->GetVariable(0);
  ASSERT_EQ(G2.Columns.size(), 1u);
  EXPECT_EQ(G2.Columns[0].Hint, "mass=6");
  EXPECT_EQ(G2.sgTable->columnCount(), 2);
  EXPECT_EQ(G2.Graph->VariableCount(), 1);

  // Another parameter: the columns go.
  G.cbParameterNames->setCurrentIndex(1);
  EXPECT_TRUE(G.Columns.empty());
  EXPECT_EQ(G.Graph->VariableCount(), 0);
}

TEST_F(SummaryWizardsTest, SurfaceOverLengthAndMassExported) {
  TFormMvcResults& W = *Window;
  TFormSummarySurfaceWizard& S = *W.SurfaceWizard;
  EXPECT_EQ(W.PageControl->indexOf(&S), 2);
  EXPECT_EQ(S.cbParameter1->currentText().toStdString(), "l");
  EXPECT_EQ(S.cbParameter2->currentText().toStdString(), "mass");
  // Both parameters taken: nothing else to choose.
  EXPECT_FALSE(S.cbRestParams->isEnabled());
  EXPECT_FALSE(S.ceExternalConditions->isEnabled());
  EXPECT_FALSE(S.CheckReady());
  S.lbVariables->setCurrentRow(0);
  S.cbFunctionalName->setCurrentText("period");
  EXPECT_TRUE(S.btnExportTo->isEnabled());
  // The same parameter twice cannot be exported.
  S.cbParameter2->setCurrentIndex(0);
  EXPECT_FALSE(S.btnExportTo->isEnabled());
  S.cbParameter2->setCurrentIndex(1);
  ASSERT_TRUE(S.btnExportTo->isEnabled());

  // The text file: the header lines, then the table of T(l, m).
  S.Style = TExportSurfaceStyle();
  S.ShowStyle();
  const fs::path Txt = Root / "surface.txt";
  TFileDialogHookScope Hook([&](const TFileDialogRequest&, std::string& Chosen) {
    Chosen = Txt.string();
    return true;
  });
  ASSERT_TRUE(S.miExportToTextFileClick());
  std::vector<std::string> Lines;
  {
    std::istringstream In(ReadAll(Txt));
    for (std::string L; std::getline(In, L);) {
      ASSERT_TRUE(!L.empty() && L.back() == '\r');
      Lines.push_back(L.substr(0, L.size() - 1));
    }
  }
  ASSERT_EQ(Lines.size(), 9u);
  EXPECT_EQ(Lines[0], LoadString(20370) + " phi");
  EXPECT_EQ(Lines[1], LoadString(20371) + " period");
  EXPECT_EQ(Numbers(Lines[6]), Lengths);
  for (int k = 0; k < 2; ++k) {
    const std::vector<double> Row = Numbers(Lines[size_t(7 + k)]);
    ASSERT_EQ(Row.size(), k == 0 ? 6u : 5u);
    EXPECT_EQ(Row[0], Masses[k]);
    for (size_t i = 0; i + 1 < Row.size(); ++i)
      EXPECT_NEAR(Row[i + 1], ExactPeriod(Lengths[i], Masses[k]), 1e-4);
  }

  // The file exists now: it is replaced only after the question of text 224
  // naming it. Answered No, it stays byte for byte (the dialog, given the
  // refused name again, ends); answered Yes, it is written anew.
  {
    const std::string Old = "the user's file\n";
    std::string Question = LoadString(224);
    Question.replace(Question.find("%s"), 2, Txt.string());
    const bool Silent = SilentMessageBoxes();
    SetSilentMessageBoxes(true);
    for (const int32_t Answer : {mrNo, mrYes}) {
      SCOPED_TRACE(Answer == mrYes ? "Yes" : "No");
      std::ofstream(Txt, std::ios::binary) << Old;
      TakeSilentMessages();
      QueueSilentAnswer(Answer);
      // "В текстовый файл..." of the export menu.
      S.pmExportTo->actions()[0]->trigger();
      std::vector<std::string> Asked;
      for (const TMessageBoxRequest& Q : TakeSilentMessages()) Asked.push_back(Q.Text);
      EXPECT_EQ(Asked, std::vector<std::string>{Question});
      EXPECT_EQ(ReadAll(Txt) == Old, Answer == mrNo);
    }
    SetSilentMessageBoxes(Silent);
  }

  // The clipboard: the same table without the header lines.
  ASSERT_TRUE(S.miExportToClipboardClick());
  std::string Expected;
  for (size_t i = 6; i < Lines.size(); ++i) Expected += Lines[i] + "\r\n";
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), Expected);

  // A manual number format with a separator of its own: kept in the
  // simulator options for later exports.
  const TSimulatorOptions Saved = SimulatorOptions();
  S.chkAutoFormat->setChecked(false);
  S.cbSeparator->setCurrentText(";");
  S.cbNumberFormat->setCurrentIndex(2);
  S.seDigits->setValue(3);
  ASSERT_TRUE(S.miExportToClipboardClick());
  EXPECT_EQ(QApplication::clipboard()->text().toStdString().substr(0, 32),
            ";2.000;0.500;4.000;1.000;3.000\r\n");
  EXPECT_EQ(SimulatorOptions().esSeparator, ";");
  EXPECT_FALSE(SimulatorOptions().esAutoDigitFormat);
  EXPECT_EQ(SimulatorOptions().esDigits, 3);
  SimulatorOptions() = Saved;
  S.Style = TExportSurfaceStyle();
  S.ShowStyle();

  // The interval of the family's variable list applies: within [0, 1] s no
  // swing crosses zero downwards twice, so no point has a value.
  TVariableList& L = P->Families(0).Variables;
  L.IntervalUsed = true;
  L.IntervalMin = 0;
  L.IntervalMax = 1;
  ASSERT_TRUE(S.miExportToClipboardClick());
  {
    std::istringstream In(QApplication::clipboard()->text().toStdString());
    std::string Line;
    std::getline(In, Line);
    for (int k = 0; k < 2; ++k) {
      ASSERT_TRUE(std::getline(In, Line));
      EXPECT_EQ(Numbers(Line), std::vector<double>{Masses[k]}) << Line;
    }
  }
  L.IntervalUsed = false;

  // The spreadsheet is written in the folder for temporary files.
  const fs::path X = S.miExportToExcelClick();
  ASSERT_FALSE(X.empty());
  EXPECT_EQ(X.parent_path(), Root);
  EXPECT_GT(fs::file_size(X), 0u);

  if (std::getenv("VX_SCREENS_DIR")) {
    W.resize(900, 480);
    W.show();
    W.PageControl->setCurrentWidget(&S);
    QApplication::processEvents();
    SaveScreen(W, "mv_results_surface.png");
  }
}

}  // namespace

namespace {

// The wait form: its bar advances by one per call while it is shown, the
// hourglass stays while it exists.
TEST(ProgressWaitForm, AdvancesWhileShownAndRestoresTheCursor) {
  EnsureWidgetApp();
  AdvanceWaitProgress();  // none shown: nothing happens
  {
    TProgressWaitForm F;
    F.SetText(LoadString(20434));
    F.pbProgress->setRange(0, 3);
    ShownWaitForm = &F;
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    for (int i = 0; i < 2; ++i) AdvanceWaitProgress();
    EXPECT_EQ(F.pbProgress->value(), 2);
    EXPECT_EQ(F.lProcess->text().toStdString(), LoadString(20434));
  }
  EXPECT_EQ(ShownWaitForm, nullptr);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  AdvanceWaitProgress();
}

}  // namespace

namespace {

// A project never run, with two external conditions: the combinations the
// wizard offers, the hint of a column ("|" becomes ";"), and columns whose
// experiments are not computed (no point, text 20108).
TEST(SummaryGraphWizard, TwoConditionsWithoutResults) {
  EnsureWidgetApp();
  RegisterPendulumPeriod();
  TMultiVariantCalculation P;
  for (const char* Name : {"mass", "d"}) {
    auto* C = P.Template.Conditions.Add<TNumberConditionItem>();
    C->Name = Name;
    C->ValueList.ParseValues(std::string(Name) == "mass" ? "[2, 6]" : "[0, 1]");
  }
  TFamily* F = P.AddFamily();
  F->Name = "f";
  TVariableParameter* L = F->AddLevel()->AddParameter();
  L->Name = "l";
  for (double l : {3.0, 1.0, 2.0}) L->ValueList.AddValue(false, l);
  ASSERT_TRUE(F->Variables.LoadFromFile(
      (fs::path(VX_SOURCE_ROOT) / "examples" / "pendulum" / "pend.var").string()));

  const TAxisCombinations C = AxisCombinations(*F, SummaryAxes(*F));
  ASSERT_EQ(C.Rows.size(), 12u);
  EXPECT_EQ(C.Texts[1], "l=3 | mass=2 | d=1");
  EXPECT_EQ(C.Rows[11], (std::vector<int32_t>{2, 1, 1}));

  TFormSummaryGraphWizard G;
  G.SetCalculation(&P);
  ASSERT_EQ(G.cbParameterNames->count(), 3);
  G.cbParameterNames->setCurrentIndex(0);
  ASSERT_EQ(G.ceExternalConditions->count(), 4);
  EXPECT_EQ(G.ceExternalConditions->itemText(2).toStdString(), "mass=6 | d=0");
  G.ceExternalConditions->setCurrentIndex(1);
  G.lbVariables->setCurrentRow(0);
  G.cbFunctional->setCurrentText("period");
  ASSERT_TRUE(G.btnVariableFormClick());
  ASSERT_EQ(G.Columns.size(), 1u);
  EXPECT_EQ(G.Columns[0].Hint, "mass=2 ; d=1");
  EXPECT_EQ(G.Columns[0].ConditionRow, (std::vector<int32_t>{0, 1}));
  // Rows in ascending order of l; no experiment computed.
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(G.sgTable->item(r + 1, 0)->text().toStdString(), std::to_string(r + 1));
    EXPECT_EQ(G.sgTable->item(r + 1, 1)->text().toStdString(), LoadString(20108));
  }
  ASSERT_EQ(G.Graph->VariableCount(), 1);
  EXPECT_EQ(G.Graph->GetVariable(0)->Curve->Count(), 0);
}

}  // namespace
