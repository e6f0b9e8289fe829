// The surface export: the number formats of the style, the grid and its
// text layouts against the approximation evaluated here, the style dialog
// stored and read back, and the surface page of a preliminary analysis of
// the generated spring-mass model exported to a text file, the clipboard
// and a workbook.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <sstream>

#include "foundation/LangTable.h"
#include "foundation/tests/RegistryTestFixture.h"
#include "foundation/ui/FileDialogs.h"
#include "graphs/export/tests/ExportTestFixture.h"
#include "optimisation/project/tests/SpringMassTask.h"
#include "optimisation/project/ui/SurfaceExport.h"
#include "optimisation/surfaces/Approximation.h"
#include "platform/Messages.h"
#include "platform/Text.h"
#include "platform/ui/tests/RealEvents.h"
#include "platform/ui/tests/UiTestApp.h"
#include "sim/binding/MainObject.h"
#include "sim/shell/SimulatorOptions.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Fields(const std::string& Line, char Sep) {
  std::vector<std::string> F;
  std::stringstream S(Line);
  for (std::string X; std::getline(S, X, Sep);) F.push_back(X);
  return F;
}

double Number(const std::string& S) {
  double V = NAN;
  EXPECT_TRUE(ParseFloat(S, V)) << S;
  return V;
}

TEST(StyledNumber, FormatsOfTheStyle) {
  struct TCase {
    double Value;
    uint8_t Format;
    int32_t Precision, Digits;
    const char* Text;
  };
  const TCase Cases[] = {
      {12345.6789, 0, 8, 4, "12345.679"},
      {12345.6789, 1, 8, 4, "1.2345679E+0004"},
      {12345.6789, 2, 8, 4, "12345.6789"},
      {12345.6789, 0, 4, 2, "1.235E+04"},
      {12345.6789, 2, 4, 2, "1.235E+04"},
      {0.5, 0, 8, 4, "0.5"},
      {0, 0, 8, 4, "0"},
      {-0.000001234, 0, 8, 3, "-1.234E-006"},
      {0.00002, 0, 8, 4, "0.00002"},
      {1e20, 0, 15, 1, "1E+20"},
      {-2.5, 1, 3, 2, "-2.50E+00"},
      {15, 2, 8, 0, "15"},
  };
  for (const TCase& C : Cases) {
    prelim::TExportSurfaceStyle S;
    S.NumberFormat = C.Format;
    S.Precision = C.Precision;
    S.Digits = C.Digits;
    EXPECT_EQ(StyledNumber(C.Value, S), C.Text) << C.Value << " " << int(C.Format);
  }
}

// A project of two parameters [0; 1] and [10; 20] with a fitted surface of
// nine made-up values.
class SurfaceGrid : public testing::Test {
 protected:
  TPreliminaryAnalysisProject Project;
  TOCAPApproximation A;

  void SetUp() override {
    ASSERT_TRUE(LoadStringTableFrom(fs::path(VX_SOURCE_ROOT) / "lang" / "vx.rsc"));
    Project.Parameters.ReadParameterText("['a', 0, 1]");
    Project.Parameters.ReadParameterText("['b', 10, 20]");
    A.SetParameterCount(2);
    A.SetValues({3, 1, 4, 1, 5, 9, 2, 6, 5});
    ASSERT_TRUE(A.Validate());
  }
  double At(double X1, double X2) {
    auto Coded = [&](int32_t J, double V) {
      const TPreOptimumParameter& P = Project.Parameters.Parameter(J);
      return (V - P.Center()) * A.CodedBound() / P.HalfRange();
    };
    return A.Evaluate({Coded(0, X1), Coded(1, X2)});
  }
};

TEST_F(SurfaceGrid, TableAndListLayouts) {
  prelim::TSurfaceRequest R;
  R.Points = 3;
  const TSurfaceGrid G = BuildSurfaceGrid(Project, A, R);
  ASSERT_EQ(G.size(), 4u);
  EXPECT_EQ(G[0], (std::vector<float>{0, 0, 0.5f, 1}));
  prelim::TExportSurfaceStyle S;
  S.AddComments = false;
  S.AutoFormat = false;
  S.Separator = "\t";
  const TStrings T = FormatSurface(G, {"comment"}, false, "a", "b", S);
  ASSERT_EQ(T.size(), 4u);
  EXPECT_EQ(T[0], "\t0\t0.5\t1");
  const double X2[] = {10, 15, 20};
  for (int j = 0; j < 3; ++j) {
    const auto F = Fields(T[size_t(j + 1)], '\t');
    ASSERT_EQ(F.size(), 4u);
    EXPECT_EQ(Number(F[0]), X2[j]);
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(Number(F[size_t(i + 1)]), At(i * 0.5, X2[j]),
                  1e-6 * (1 + std::fabs(At(i * 0.5, X2[j]))));
  }
  // Automatic format: single blanks, whatever the separator.
  S.AutoFormat = true;
  S.Separator = ";";
  EXPECT_EQ(FormatSurface(G, {}, false, "a", "b", S)[0], " 0 0.5 1");
  // With comments, the header comes first.
  S.AddComments = true;
  const TStrings C = FormatSurface(G, {"c1", ""}, false, "a", "b", S);
  ASSERT_EQ(C.size(), 6u);
  EXPECT_EQ(C[0], "c1");
  EXPECT_EQ(C[2], " 0 0.5 1");

  // The list of points with P = 2: four lines, axis 1 outer.
  R.Points = 2;
  const TSurfaceGrid G2 = BuildSurfaceGrid(Project, A, R);
  S.Layout = 1;
  S.AddComments = false;
  const TStrings L = FormatSurface(G2, {"c"}, false, "a", "b", S);
  ASSERT_EQ(L.size(), 4u);
  const double P[4][2] = {{0, 10}, {0, 20}, {1, 10}, {1, 20}};
  for (size_t k = 0; k < 4; ++k) {
    const auto F = Fields(L[k], ' ');
    ASSERT_EQ(F.size(), 3u) << L[k];
    EXPECT_EQ(Number(F[0]), P[k][0]);
    EXPECT_EQ(Number(F[1]), P[k][1]);
    EXPECT_NEAR(Number(F[2]), At(P[k][0], P[k][1]), 1e-6 * (1 + std::fabs(At(P[k][0], P[k][1]))));
  }
  // With comments, the heading line: the axis names, the third empty.
  S.AddComments = true;
  const TStrings H = FormatSurface(G2, {"c"}, false, "a", "b", S);
  ASSERT_EQ(H.size(), 6u);
  EXPECT_EQ(H[1], "a b ");

  // The comment header names the criterion, the axes with their limits and
  // roles.
  R.Points = 3;
  TSurfaceSubject Sub;
  Sub.EntryText = "Goal";
  S.Layout = 0;
  const TStrings K = BuildExportComments(Project, R, Sub, S);
  ASSERT_EQ(K.size(), 6u);
  EXPECT_EQ(K[0], LoadString(20372) + " Goal");
  EXPECT_EQ(K[3], LoadString(20361) + "1: a [0; 1] " + LoadString(20459));
  EXPECT_EQ(K[4], LoadString(20361) + "2: b [10; 20] " + LoadString(20460));
  EXPECT_EQ(K[5], "");
}

TEST_F(SurfaceGrid, OneParameterGivesOneColumn) {
  TPreliminaryAnalysisProject One;
  One.Parameters.ReadParameterText("['a', 0, 1]");
  TOCAPApproximation B;
  B.SetParameterCount(1);
  TRealArray V;
  for (int32_t k = 0; k < B.DesignPointCount(); ++k) V.push_back(k * k + 1);
  B.SetValues(V);
  ASSERT_TRUE(B.Validate());
  prelim::TSurfaceRequest R;
  R.Axis2 = -1;
  R.Points = 3;
  const TSurfaceGrid G = BuildSurfaceGrid(One, B, R);
  prelim::TExportSurfaceStyle S;
  S.AddComments = false;
  const TStrings T = FormatSurface(G, {}, true, "a", "", S);
  ASSERT_EQ(T.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const auto F = Fields(T[size_t(i)], ' ');
    ASSERT_EQ(F.size(), 2u);
    EXPECT_EQ(Number(F[0]), i * 0.5);
    const double C = (i * 0.5 - 0.5) * B.CodedBound() / 0.5;
    EXPECT_NEAR(Number(F[1]), B.Evaluate({C}), 1e-6);
  }
}

class ExportStyleDialog : public TRegistryTestFixture {};

TEST_F(ExportStyleDialog, StoredValuesComeBackInANewDialog) {
  EnsureWidgetApp();
  const TSimulatorOptions Saved = SimulatorOptions();
  // The defaults of the seven values.
  StoreExportStyle(prelim::TExportSurfaceStyle());
  TFormTableExportStyle D;
  D.SetStyle(LoadExportStyle());
  EXPECT_TRUE(D.RadioBtnTable->isChecked());
  EXPECT_TRUE(D.chkAddComments->isChecked());
  EXPECT_EQ(D.comboSeparator->currentIndex(), 0);
  EXPECT_EQ(D.comboSeparator->itemText(1).toStdString(), LoadString(20344));
  EXPECT_FALSE(D.cbFormat->isEnabled());
  EXPECT_EQ(D.lbFormattedNumberExample->text(), "12345.679");
  EXPECT_EQ(D.lbSourceNumberExample->text(), "12345.6789");
  // Every format of the example as the controls change.
  D.btnManual->setChecked(true);
  EXPECT_TRUE(D.cbFormat->isEnabled());
  D.cbFormat->setCurrentIndex(1);
  EXPECT_EQ(D.lbFormattedNumberExample->text(), "1.2345679E+0004");
  D.cbFormat->setCurrentIndex(2);
  D.seDigits->setValue(2);
  EXPECT_EQ(D.lbFormattedNumberExample->text(), "12345.68");
  D.sePrecision->setValue(6);
  D.RadioBtnXYZ->setChecked(true);
  D.chkAddComments->setChecked(false);
  D.comboSeparator->setCurrentIndex(1);
  D.TakeControls();
  D.StoreStyle();

  // Read back from the stored options by a new dialog.
  SimulatorOptions().esExportMode = SimulatorOptions().esFormat = 0;
  SimulatorOptions().esSeparator = "x";
  SimulatorOptions().Load();
  TFormTableExportStyle E;
  E.SetStyle(LoadExportStyle());
  const prelim::TExportSurfaceStyle& S = E.Style;
  EXPECT_EQ(S.Layout, 1);
  EXPECT_FALSE(S.AddComments);
  EXPECT_FALSE(S.AutoFormat);
  EXPECT_EQ(S.Separator, " ");
  EXPECT_EQ(S.NumberFormat, 2);
  EXPECT_EQ(S.Precision, 6);
  EXPECT_EQ(S.Digits, 2);
  EXPECT_TRUE(E.RadioBtnXYZ->isChecked());
  EXPECT_EQ(E.comboSeparator->currentIndex(), 1);
  EXPECT_EQ(E.lbFormattedNumberExample->text(), "12345.68");
  SimulatorOptions() = Saved;
}

// The style dialog as a user drives it, in its shown window: the list
// layout and the manual format by a click on their radio buttons, the
// comments box by a click on its mark, the format and the separator by the
// arrow key in their combo boxes, the precision and the digits by the arrow
// keys in their spin boxes; "OK" clicked takes every value, "Отмена"
// clicked in a second dialog rejects it (its caller keeps its style).
TEST_F(ExportStyleDialog, ItsControlsTakeClicksAndKeys) {
  EnsureWidgetApp();
  TFormTableExportStyle D;
  D.SetStyle(prelim::TExportSurfaceStyle());
  D.show();
  QApplication::processEvents();
  ClickControl(D.RadioBtnXYZ);
  EXPECT_TRUE(D.RadioBtnXYZ->isChecked());
  ClickControl(D.chkAddComments);
  EXPECT_FALSE(D.chkAddComments->isChecked());
  ClickControl(D.btnManual);
  ASSERT_TRUE(D.cbFormat->isEnabled());
  struct TKeys {
    QWidget* W;
    Qt::Key Key;
    int Times;
  };
  const TKeys Keys[] = {{D.cbFormat, Qt::Key_Down, 2},
                        {D.sePrecision, Qt::Key_Down, 2},
                        {D.seDigits, Qt::Key_Up, 1},
                        {D.comboSeparator, Qt::Key_Down, 1}};
  for (const TKeys& K : Keys) {
    K.W->setFocus();
    for (int i = 0; i < K.Times; ++i) QTest::keyClick(K.W, K.Key);
  }
  EXPECT_EQ(D.lbFormattedNumberExample->text(), "12345.67890");
  ClickControl(D.btnOK);
  EXPECT_EQ(D.result(), QDialog::Accepted);
  const prelim::TExportSurfaceStyle& S = D.Style;
  EXPECT_EQ(S.Layout, 1);
  EXPECT_FALSE(S.AddComments);
  EXPECT_FALSE(S.AutoFormat);
  EXPECT_EQ(S.NumberFormat, 2);
  EXPECT_EQ(S.Precision, 6);
  EXPECT_EQ(S.Digits, 5);
  EXPECT_EQ(S.Separator, " ");

  TFormTableExportStyle E;
  E.SetStyle(S);
  E.show();
  QApplication::processEvents();
  ClickControl(E.RadioBtnTable);
  ClickControl(E.chkAddComments);
  ClickControl(E.btnCancel);
  EXPECT_EQ(E.result(), QDialog::Rejected);
  EXPECT_FALSE(E.isVisible());
}

class SurfacePage : public SpringMassTask {
 protected:
  void SetUp() override {
    EnsureWidgetApp();
    SpringMassTask::SetUp();
    ASSERT_FALSE(Library(vMass).empty());
    SetSilentMessageBoxes(true);
    TakeSilentMessages();
  }
  void TearDown() override {
    SetExportOpenHook({});
    MainObject.CloseModel();
    SpringMassTask::TearDown();
  }
};

TEST_F(SurfacePage, ExportsTheFittedSurfaceOfTheDesign) {
  const fs::path Folder = Temp.Path / "prelim";
  MakeTask(Folder / "task", vMass);
  MakePreliminaryProject(Folder);
  TPreliminaryAnalysisProject P;
  ASSERT_TRUE(P.OpenProject(Folder));
  ASSERT_TRUE(P.Run());
  P.EvaluateKeyPoints();
  ASSERT_TRUE(P.ComputeApproximation());

  TSurfacePage Page;
  Page.ExportStyle = prelim::TExportSurfaceStyle();
  Page.ExportStyle.Separator = "\t";
  Page.ExportStyle.AutoFormat = false;
  Page.ShowSurfacePage(&P);
  EXPECT_TRUE(Page.bgCriteriaAndVars->isEnabled());
  EXPECT_FALSE(Page.btnExportTo->isEnabled());
  EXPECT_EQ(Page.cbParameterName1->currentText(), "k");
  EXPECT_EQ(Page.cbParameterName2->currentText(), "mass");
  EXPECT_EQ(Page.sgRestParams->item(1, 0)->text().toStdString(), LoadString(20359));
  EXPECT_FALSE(Page.sgRestParams->isEnabled());
  // Nothing picked: nothing exported.
  bool Opened = false;
  SetExportOpenHook([&](const fs::path&) { Opened = true; });
  EXPECT_TRUE(Page.miExportToExcel().empty());
  EXPECT_FALSE(Opened);

  // The criterion picked, 3 points per axis.
  QTreeWidgetItem* Criterion =
      Page.CriterionPicker->findItems("Частота", Qt::MatchExactly | Qt::MatchRecursive)[0];
  // The hierarchy's levels are counted for the user from 1: the root
  // "Цель" stands on level 1, its criterion "Частота" on level 2.
  ASSERT_NE(Criterion->parent(), nullptr);
  EXPECT_EQ(Criterion->parent()->text(0).toStdString(), LoadString(20074) + " 2");
  EXPECT_EQ(LoadString(20074), "Уровень");
  Page.CriterionPicker->setCurrentItem(Criterion);
  EXPECT_TRUE(Page.btnExportTo->isEnabled());
  EXPECT_FALSE(Page.cbFunctionalName->isEnabled());
  Page.sePointsNumber->setValue(3);
  TStrings Text;
  ASSERT_TRUE(Page.ExportText(Text));
  // Comment header of 6 lines, then the table.
  ASSERT_EQ(Text.size(), 6u + 4u);
  EXPECT_EQ(Text[0], LoadString(20372) + " Частота");
  EXPECT_EQ(Text[6], "\t150\t200\t250");
  const double a = P.Approximation->CodedBound();
  const double Mass[] = {1, 1.5, 2}, K[] = {150, 200, 250};
  for (int j = 0; j < 3; ++j) {
    const auto F = Fields(Text[size_t(7 + j)], '\t');
    ASSERT_EQ(F.size(), 4u);
    EXPECT_EQ(Number(F[0]), Mass[j]);
    for (int i = 0; i < 3; ++i) {
      const double Expected =
          P.Approximation->Evaluate({(K[i] - 200) * a / 50, (Mass[j] - 1.5) * a / 0.5});
      EXPECT_NEAR(Number(F[size_t(i + 1)]), Expected, 1e-6 * std::fabs(Expected));
      // The surface is near the frequency itself.
      EXPECT_NEAR(Expected, std::sqrt(K[i] / Mass[j]) / (2 * std::numbers::pi), 0.05);
    }
  }

  // The text file and the clipboard hold the same text.
  const fs::path Txt = Temp.Path / "surface";
  TFileDialogHookScope Hook([&](const TFileDialogRequest&, std::string& Chosen) {
    Chosen = Txt.string();
    return true;
  });
  Page.miExportToTextFile();
  EXPECT_EQ(ReadAll(Temp.Path / "surface.txt"), JoinedLines(Text) + "\r\n");
  // A file that exists is replaced only after the question of text 224
  // naming it: answered No, it stays byte for byte (the dialog, given the
  // refused name again, ends); answered Yes, it is written anew.
  {
    const std::string Old = "the user's file\n";
    std::string Question = LoadString(224);
    Question.replace(Question.find("%s"), 2, (Temp.Path / "surface.txt").string());
    // The page's message boxes are silent here: each answer is queued, the
    // questions asked are read from the log.
    for (const int32_t Answer : {mrNo, mrYes}) {
      SCOPED_TRACE(Answer == mrYes ? "Yes" : "No");
      std::ofstream((Temp.Path / "surface.txt"), std::ios::binary) << Old;
      TakeSilentMessages();
      QueueSilentAnswer(Answer);
      // "текстовый файл..." of the export menu.
      Page.pmExportTo->actions()[0]->trigger();
      std::vector<std::string> Asked;
      for (const TMessageBoxRequest& Q : TakeSilentMessages()) Asked.push_back(Q.Text);
      EXPECT_EQ(Asked, std::vector<std::string>{Question});
      EXPECT_EQ(ReadAll((Temp.Path / "surface.txt")) == Old, Answer == mrNo);
    }
  }
  Page.miExportToClipboard();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), JoinedLines(Text));
  // The workbook: the comment lines, then the grid with its corner empty.
  OfficeExportOptions().TemporaryFolder = Temp.Path.string();
  const fs::path X = Page.miExportToExcel();
  ASSERT_FALSE(X.empty());
  EXPECT_TRUE(Opened);
  const TCells Cells = ReadCells(X);
  EXPECT_EQ(Cells.at("A1").Text, Text[0]);
  const char* Cols = "ABCD";
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      if (r == 0 && c == 0) continue;
      const std::string Ref = std::string(1, Cols[c]) + std::to_string(8 + r);
      const auto F = Fields(Text[size_t(6 + r)], '\t');
      ASSERT_TRUE(Cells.count(Ref)) << Ref;
      EXPECT_NEAR(Number(Cells.at(Ref).Text), Number(F[size_t(c)]),
                  1e-6 * (1 + std::fabs(Number(F[size_t(c)]))))
          << Ref;
    }

  // The recorded variable through the functional gives the same design
  // values as the criterion does.
  const std::vector<double> ByCriterion = Page.CollectSelectedValues();
  Page.CriterionPicker->setCurrentItem(
      Page.CriterionPicker->findItems("x", Qt::MatchExactly | Qt::MatchRecursive)[0]);
  EXPECT_TRUE(Page.cbFunctionalName->isEnabled());
  Page.cbFunctionalName->setCurrentText("CrossingFreq");
  const std::vector<double> ByVariable = Page.CollectSelectedValues();
  ASSERT_EQ(ByVariable.size(), 9u);
  ASSERT_EQ(ByCriterion.size(), 9u);
  for (size_t k = 0; k < 9; ++k) EXPECT_NEAR(ByVariable[k], ByCriterion[k], 1e-5) << k;
  EXPECT_EQ(Page.Subject().Title(), "CrossingFreq(x)");

  // A value that is no number is refused when its cell is left.
  Page.sgRestParams->setEnabled(true);
  Page.sgRestParams->item(1, 1)->setText("abc");
  Page.sgRestParams->setCurrentCell(1, 1);
  TakeSilentMessages();
  EXPECT_FALSE(Page.sgRestParamsSelectCell(1, 0));
  const auto Boxes = TakeSilentMessages();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, LoadString(20365));
  EXPECT_EQ(Page.sgRestParams->item(1, 1)->text(), "abc");
  Page.sgRestParams->item(1, 1)->setText("1.5");
  EXPECT_TRUE(Page.sgRestParamsSelectCell(1, 0));
}

// The surface page as a user drives it in its shown window: the criterion
// clicked in the picker, the points per axis set by the arrow key, the style
// dialog opened by "Настройки..." with its comments box clicked off and
// "OK" clicked, and "Экспорт поверхности в ..." clicked with "буфер обмена"
// clicked in its menu: the clipboard holds the table without comments.
TEST_F(SurfacePage, ItsControlsTakeClicksAndKeys) {
  const fs::path Folder = Temp.Path / "prelim";
  MakeTask(Folder / "task", vMass);
  MakePreliminaryProject(Folder);
  TPreliminaryAnalysisProject P;
  ASSERT_TRUE(P.OpenProject(Folder));
  ASSERT_TRUE(P.Run());
  P.EvaluateKeyPoints();
  ASSERT_TRUE(P.ComputeApproximation());
  const TSimulatorOptions Saved = SimulatorOptions();

  TSurfacePage Page;
  Page.ExportStyle = prelim::TExportSurfaceStyle();
  Page.ShowSurfacePage(&P);
  Page.resize(700, 520);
  Page.show();
  QApplication::processEvents();
  QTreeWidgetItem* Criterion =
      Page.CriterionPicker->findItems("Частота", Qt::MatchExactly | Qt::MatchRecursive)[0];
  Page.CriterionPicker->scrollToItem(Criterion);
  QApplication::processEvents();
  QTest::mouseClick(Page.CriterionPicker->viewport(), Qt::LeftButton, Qt::NoModifier,
                    Page.CriterionPicker->visualItemRect(Criterion).center());
  EXPECT_EQ(Page.CriterionPicker->currentItem(), Criterion);
  EXPECT_TRUE(Page.btnExportTo->isEnabled());
  Page.sePointsNumber->setFocus();
  for (int i = 0; i < 40 && Page.sePointsNumber->value() > 3; ++i)
    QTest::keyClick(Page.sePointsNumber, Qt::Key_Down);
  EXPECT_EQ(Page.sePointsNumber->value(), 3);

  bool Answered = false;
  QTimer::singleShot(0, [&] {
    auto* D = dynamic_cast<TFormTableExportStyle*>(QApplication::activeModalWidget());
    if (D == nullptr) {
      if (QWidget* M = QApplication::activeModalWidget()) M->close();
      return;
    }
    ClickControl(D->chkAddComments);
    Answered = !D->chkAddComments->isChecked();
    ClickControl(D->btnOK);
  });
  ClickControl(Page.btnStyle);
  ASSERT_TRUE(Answered);
  EXPECT_FALSE(Page.ExportStyle.AddComments);

  QApplication::clipboard()->clear();
  ClickControl(Page.btnExportTo);
  QApplication::processEvents();
  auto* Menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(Menu, nullptr);
  QAction* Clip = Menu->findChild<QAction*>("miExportToClipboard");
  ASSERT_NE(Clip, nullptr);
  QTest::mouseClick(Menu, Qt::LeftButton, {}, Menu->actionGeometry(Clip).center());
  QApplication::processEvents();
  TStrings Text;
  ASSERT_TRUE(Page.ExportText(Text));
  ASSERT_EQ(Text.size(), 4u);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), JoinedLines(Text));
  SimulatorOptions() = Saved;
}

}  // namespace
