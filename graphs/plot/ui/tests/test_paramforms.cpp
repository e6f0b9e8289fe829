/*
 * Drives the plot window's parameter dialogs and the shared image module directly through their
 * controls and click handlers, with no user input. Settings travel in a circle: LoadParamsForm
 * copies them from a TVXVarGraphs into a TGeneralGrParamFrm, the test edits the controls, and
 * ApplyParamsForm copies them back and leaves an update bracket open that EndUpdate must close.
 * Refusals are seen through a silent message queue, which the fixture empties before each test and
 * Messages() empties on each read. The modal call itself goes through the global ExecParamsDialog,
 * which a test may replace but must put back.
 */
#include <gtest/gtest.h>

#include "platform/ui/tests/UiTestApp.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QSize>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidgetItem>
#include <QWidget>
#include <filesystem>
#include <set>

#include "foundation/LangTable.h"
#include "graphs/plot/GraphRes.h"
#include "graphs/plot/ui/GraphParamForms.h"
#include "graphs/plot/ui/VXVarGraphs.h"
#include "platform/Messages.h"

namespace {

void AppParamforms() { EnsureWidgetApp(); }

class ParamForms : public testing::Test {
 protected:
  // Runs once for the whole suite. The application object must exist before the first widget is
  // built, and both string tables must be loaded before a test compares a message or caption with
  // GraphResString() or LoadString().
  static void SetUpTestSuite() {
    AppParamforms();
    LoadGraphRes(std::filesystem::path(VX_SOURCE_ROOT) / "lang");
    LoadStringTableFrom(std::filesystem::path(VX_SOURCE_ROOT) / "lang" / "vx.rsc");
  }
  void SetUp() override {
    SetSilentMessageBoxes(true);
    // Called only to empty the queue: a message left over from earlier code would otherwise be
    // counted by this test's first Messages() call.
    TakeSilentMessages();
  }
  void TearDown() override { SetSilentMessageBoxes(false); }
  static std::vector<std::string> Messages() {
    // Reading also removes the messages, so each call returns just those raised since the call
    // before. Tests rely on this to check several ApplyBtnClick() calls in a row. Each request
    // must also be an error box; a different type fails the test, but its text is still returned.
    std::vector<std::string> T;
    for (const TMessageBoxRequest& R : TakeSilentMessages()) {
      EXPECT_EQ(R.DlgType, mtError);
      T.push_back(R.Text);
    }
    return T;
  }
};

// A valid dialog: area 0..1 x 0..1, interval 0..1, steps 0.1.
void FillValid(TGeneralGrParamFrm& F) {
  // The bounds and steps are all set here because each refusal case starts from this state and
  // then breaks a single rule, so the message that appears can be traced to that one change.
  F.XMin->SetValue(0);
  F.XMax->SetValue(1);
  F.YMin->SetValue(0);
  F.YMax->SetValue(1);
  F.ceFilter_Min->SetValue(0);
  F.ceFilter_Max->SetValue(1);
  F.ceStepX->SetValue(0.1);
  F.ceStepY->SetValue(0.1);
}

// Pins down where the limits lie. The area needs a minimum strictly below its maximum, so X 0 and
// 0 is refused, while the filter interval may be empty: 5 and 5 passes and only 5 and 4 is
// refused. A step must be above zero even if its automatic switch is on, as the last case shows.
TEST_F(ParamForms, OkIsRefusedForCrossedBoundsAndZeroSteps) {
  struct {
    const char* Name;
    std::function<void(TGeneralGrParamFrm&)> Change;
    int32_t Text;  // 0: accepted
    bool FocusY;   // the focus went to ceStepY (else ceStepX, for text 30003)
  } Cases[] = {
      {"valid", [](TGeneralGrParamFrm&) {}, 0, false},
      {"X 0 and 0", [](TGeneralGrParamFrm& F) { F.XMax->SetValue(0); }, 30001, false},
      {"Y 2 and 1", [](TGeneralGrParamFrm& F) { F.YMin->SetValue(2); }, 30001, false},
      {"interval 5 and 5",
       [](TGeneralGrParamFrm& F) {
         F.ceFilter_Min->SetValue(5);
         F.ceFilter_Max->SetValue(5);
       },
       0, false},
      {"interval 5 and 4",
       [](TGeneralGrParamFrm& F) {
         F.ceFilter_Min->SetValue(5);
         F.ceFilter_Max->SetValue(4);
       },
       30002, false},
      {"X step -1", [](TGeneralGrParamFrm& F) { F.ceStepX->SetValue(-1); }, 30003, false},
      {"Y step 0, automatic",
       [](TGeneralGrParamFrm& F) {
         F.cbAutoStepY->setChecked(true);
         F.ceStepY->SetValue(0);
       },
       30003, true},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    // A new dialog for each case, so that result() and FocusedControl cannot carry over from the
    // case before.
    TGeneralGrParamFrm F(nullptr);
    FillValid(F);
    C.Change(F);
    F.ApplyBtnClick();
    const std::vector<std::string> M = Messages();
    if (C.Text == 0) {
      EXPECT_TRUE(M.empty());
      EXPECT_EQ(F.result(), QDialog::Accepted);
      continue;
    }
    EXPECT_NE(F.result(), QDialog::Accepted);
    // ASSERT rather than EXPECT, since the next line reads M[0] and would index an empty vector if
    // no message had come.
    ASSERT_EQ(M.size(), 1u);
    EXPECT_EQ(M[0], GraphResString(C.Text));
    if (C.Text == 30003)
      EXPECT_EQ(F.FocusedControl, C.FocusY ? F.ceStepY : F.ceStepX);
    else
      EXPECT_EQ(F.FocusedControl, nullptr);  // the focus does not move
  }
}

TEST_F(ParamForms, FullViewEnablingAndPreview) {
  // "100%" takes the owner's data bounds, Y widened by 2 % of each bound.
  TVXVarGraphs W;
  // X runs over 0..5 and is taken over unchanged. Y runs over -10..20, and each bound moves
  // outwards by 2 % of its own size: -10 - 0.2 = -10.2 and 20 + 0.4 = 20.4. The margin is not a
  // share of the span of 30.
  W.AddArrays({0, 2, 5}, {-10, 20, 3}, "a", 0, false, false, 0);
  TGeneralGrParamFrm F(&W);
  F.btnFullViewClick();
  EXPECT_EQ(F.XMin->Value(), 0);
  EXPECT_EQ(F.XMax->Value(), 5);
  EXPECT_DOUBLE_EQ(F.YMin->Value(), -10.2);
  EXPECT_DOUBLE_EQ(F.YMax->Value(), 20.4);
  // An owner that is no curves window: nothing changes.
  QWidget Plain;
  TGeneralGrParamFrm G(&Plain);
  G.XMax->SetValue(7);
  G.btnFullViewClick();
  EXPECT_EQ(G.XMin->Value(), 0);
  EXPECT_EQ(G.XMax->Value(), 7);

  // The interval edits follow cbFilter; the step and scale edits the
  // automatic switches.
  F.cbFilter->setChecked(false);
  // setChecked() emits toggled() but not clicked(), so the test calls the click handler itself
  // after changing the box.
  F.cbFilterClick();
  for (QWidget* C :
       std::initializer_list<QWidget*>{F.ceFilter_Min, F.ceFilter_Max, F.l1, F.l2, F.l3})
    EXPECT_FALSE(C->isEnabled());
  F.cbFilter->setChecked(true);
  F.cbFilterClick();
  EXPECT_TRUE(F.l3->isEnabled());
  F.cbAutoStepX->setChecked(true);
  F.cbAutoStepY->setChecked(false);
  F.cbAutoScaleX->setChecked(false);
  F.cbAutoScaleY->setChecked(true);
  // One call is expected to leave both steps and both scales in line with their four switches, not
  // just the X step the handler is named after. The switches are therefore all set before it.
  F.cbAutoStepXClick();
  EXPECT_FALSE(F.ceStepX->isEnabled());
  EXPECT_FALSE(F.lbStepX->isEnabled());
  EXPECT_TRUE(F.ceStepY->isEnabled());
  EXPECT_TRUE(F.ceScaleX->isEnabled());
  EXPECT_FALSE(F.ceScaleY->isEnabled());

  // The colour dialogs and the preview: background, "123" in the text
  // colour above the bottom 2 pixels, a line at row 5 from x 5.
  int Asked = 0;
  // Stands in for the colour dialog and answers by call order: yellow the first time, red after
  // that. imBackColorClick() must therefore come before imFontColorClick() below, or the two
  // expected colours would swap.
  F.ChooseColor = [&](QColor& C) {
    C = ++Asked == 1 ? QColor(Qt::yellow) : QColor(Qt::red);
    return true;
  };
  F.seFontSize->setValue(20);
  F.imBackColorClick();
  F.imFontColorClick();
  EXPECT_EQ(F.ColorDialogBack, QColor(Qt::yellow));
  EXPECT_EQ(F.ColorDialogFont, QColor(Qt::red));
  const QImage E = F.ExampleImage();
  EXPECT_EQ(E.pixelColor(0, 0), QColor(Qt::yellow));
  EXPECT_EQ(E.pixelColor(5, 5), QColor(Qt::red));
  // The line is symmetrical: it starts at column 5 and still covers column width - 6, the mirror
  // image of 5. Column 2 lies outside it and keeps the background colour.
  EXPECT_EQ(E.pixelColor(E.width() - 6, 5), QColor(Qt::red));
  EXPECT_EQ(E.pixelColor(2, 5), QColor(Qt::yellow));
  int TextPixels = 0, Left = E.width(), Right = 0;
  // Starts at row 7 to stay clear of the line at row 5, which has the same red. Yellow also has
  // full red, so the green channel tells text from background; smoothed edge pixels count while
  // their green is below 100. Left and Right start at opposite extremes, so the first hit sets
  // both.
  for (int y = 7; y < E.height(); ++y)
    for (int x = 0; x < E.width(); ++x)
      if (E.pixelColor(x, y).red() > 200 && E.pixelColor(x, y).green() < 100) {
        ++TextPixels;
        EXPECT_LT(y, E.height() - 1);
        Left = std::min(Left, x);
        Right = std::max(Right, x);
      }
  EXPECT_GT(TextPixels, 30);
  EXPECT_NEAR((Left + Right) / 2.0, E.width() / 2.0, 3);  // centred
  // The first pages come back after another page was shown.
  F.PageControl->setCurrentIndex(2);
  F.PageControlDesign->setCurrentIndex(1);
  F.ShowFirstPages();
  EXPECT_EQ(F.PageControl->currentIndex(), 0);
  EXPECT_EQ(F.PageControlDesign->currentIndex(), 0);
}

TEST_F(ParamForms, VisibleAreaDialog) {
  TGrWinParamFrm F;
  EXPECT_EQ(F.windowTitle().toStdString(), LoadString(766));
  EXPECT_EQ(F.Grid->text().toStdString(), LoadString(758));
  EXPECT_EQ(F.GroupBox2->title().toStdString(), LoadString(759));
  F.XMin->SetValue(2);
  F.XMax->SetValue(1);
  F.YMin->SetValue(4);
  F.YMax->SetValue(3);
  F.ApplyBtnClick();
  // Both ranges crossed: two messages, the focus on the last, still open.
  EXPECT_EQ(Messages(), (std::vector<std::string>{LoadString(760), LoadString(760)}));
  EXPECT_EQ(F.FocusedControl, F.YMin);
  EXPECT_NE(F.result(), QDialog::Accepted);
  // Raising the upper bounds alone repairs both ranges, giving X 2..3 and Y 4..5. The same dialog
  // can be applied again after a refusal, and since the two earlier messages have been read, the
  // empty queue below speaks for this second attempt only.
  F.XMax->SetValue(3);
  F.YMax->SetValue(5);
  F.ApplyBtnClick();
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(F.result(), QDialog::Accepted);
  EXPECT_EQ(F.XMax->text(), "3");
}

TEST_F(ParamForms, SharedImages) {
  TdmGraph& M = GraphDataModule();
  EXPECT_EQ(dmGraph, &M);
  for (const QImage& I : M.ImageList) EXPECT_EQ(I.size(), QSize(18, 18));
  EXPECT_NE(M.ImageList[0], M.ImageList[1]);
  std::set<qint64> Keys;
  for (size_t k = 0; k < M.ImageListMarkers.size(); ++k) {
    const QImage& I = M.ImageListMarkers[k];
    EXPECT_EQ(I.size(), QSize(15, 15));
    int Dark = 0;
    // Counts the pixels of the 15 x 15 image that are not pure white; the comparison adds 1 or 0.
    // Image 0 must stay blank because it stands for no marker.
    for (int y = 0; y < 15; ++y)
      for (int x = 0; x < 15; ++x) Dark += I.pixelColor(x, y) != QColor(Qt::white);
    if (k == 0)
      EXPECT_EQ(Dark, 0);  // no marker
    else
      EXPECT_GT(Dark, 4) << k;
    Keys.insert(I.cacheKey());
    // Compares each image with all the earlier ones, so two marker shapes that look the same fail
    // with both indices printed.
    for (size_t j = 0; j < k; ++j) EXPECT_NE(I, M.ImageListMarkers[j]) << k << " " << j;
  }
  // A second module becomes the global one; it holds the same images.
  auto* Second = new TdmGraph;
  EXPECT_EQ(dmGraph, Second);
  EXPECT_EQ(Second->ImageListMarkers[3], M.ImageListMarkers[3]);
  delete Second;
  // Deleting the current module clears the global pointer; it does not fall back to the first
  // module, although M was still readable after Second took over.
  EXPECT_EQ(dmGraph, nullptr);
  EXPECT_NE(&GraphDataModule(), nullptr);
}

// The window's settings go into the dialog and come back from it, control
// by control.
TEST_F(ParamForms, LoadAndApplyEveryControl) {
  TVXVarGraphs W;
  // The size matters for the margin limits checked below: the expected maxima, 100 for the top and
  // 200 for the left, are a quarter of this height of 400 and width of 800.
  W.PaintBox->resize(800, 400);
  W.PanelDrawResize();
  W.FixedRegion = true;
  W.SetTitle("run 1");
  W.XAxis.SetRange(false, 0, 10);
  W.YAxis.SetRange(false, -1, 1);
  W.LogScalesAllowed = true;
  W.SetShowInterval(true);
  W.SetIntervalLeft(2);
  W.SetIntervalRight(4);
  W.AutoStepX = false;
  W.StepX = 0.5;
  // Only the X step is switched to manual. AutoStepY keeps its default of on, so the dialog must
  // show 0.25 in ceStepY and still have that edit disabled.
  W.StepY = 0.25;
  W.AutoScaleX = false;
  W.ScaleExpX = 3;
  W.ScaleExpY = -2;
  W.AxesWidth = 3;
  W.FrameWidth = 4;
  W.SetGraphWidth(2);
  W.SetSelectedWidth(5);
  W.GridVisible = false;
  W.TicksVisible = false;
  // Grid style index 0 means solid: SolidGrid true loads as 0, and choosing index 1 further down
  // brings back SolidGrid false. The ticks travel through cbAdditionalGrid.
  W.SolidGrid = true;
  W.FontSize = 9;
  W.ShowScaleFactors = false;
  W.BackColor = Qt::yellow;
  W.ForeColor = Qt::black;
  W.TopMargin = 20;
  W.BottomMargin = 25;
  W.LeftMargin = 40;
  W.RightMargin = 30;
  W.PrintMarginTop = 2;
  W.PrintLandscape = false;
  W.XAxisTitle = "t";
  W.YAxisTitle = "y";
  TGeneralGrParamFrm F(&W);
  W.LoadParamsForm(F);
  // Flags, integers and doubles share one table by being turned into double, with the name printed
  // on failure. The values are read when the table is built, so each table has to stand after the
  // load or apply call it checks.
  struct TRow {
    const char* Control;
    double Shown, Expected;
  };
  const TRow Loaded[] = {
      {"chkFixedRegion", F.chkFixedRegion->isChecked() * 1.0, 1},
      {"XMin", F.XMin->Value(), 0},
      {"XMax", F.XMax->Value(), 10},
      {"YMin", F.YMin->Value(), -1},
      {"YMax", F.YMax->Value(), 1},
      {"cbSquare", F.cbSquare->isChecked() * 1.0, 0},
      {"cbLogarithmicX enabled", F.cbLogarithmicX->isEnabled() * 1.0, 1},
      {"cbFilter", F.cbFilter->isChecked() * 1.0, 1},
      {"ceFilter_Min", F.ceFilter_Min->Value(), 2},
      {"ceFilter_Max", F.ceFilter_Max->Value(), 4},
      {"ceFilter_Min enabled", F.ceFilter_Min->isEnabled() * 1.0, 1},
      {"cbAutoStepX", F.cbAutoStepX->isChecked() * 1.0, 0},
      {"ceStepX", F.ceStepX->Value(), 0.5},
      {"cbAutoStepY", F.cbAutoStepY->isChecked() * 1.0, 1},
      {"ceStepY", F.ceStepY->Value(), 0.25},
      {"ceStepY enabled", F.ceStepY->isEnabled() * 1.0, 0},
      {"cbAutoScaleX", F.cbAutoScaleX->isChecked() * 1.0, 0},
      {"ceScaleX", F.ceScaleX->Value(), 3},
      {"ceScaleY", F.ceScaleY->Value(), -2},
      {"seAxesWidth", F.seAxesWidth->value() * 1.0, 3},
      {"seFrameWidth", F.seFrameWidth->value() * 1.0, 4},
      {"seGraphsWidth", F.seGraphsWidth->value() * 1.0, 2},
      {"seSelectedWidth", F.seSelectedWidth->value() * 1.0, 5},
      {"cbGrid", F.cbGrid->isChecked() * 1.0, 0},
      {"cbAdditionalGrid", F.cbAdditionalGrid->isChecked() * 1.0, 0},
      {"sgGridStyle", F.sgGridStyle->ItemIndex() * 1.0, 0},
      {"seFontSize", F.seFontSize->value() * 1.0, 9},
      {"cbScaleFactors", F.cbScaleFactors->isChecked() * 1.0, 0},
      {"seOfsTop", F.seOfsTop->value() * 1.0, 20},
      {"seOfsBottom", F.seOfsBottom->value() * 1.0, 25},
      {"seOfsLeft", F.seOfsLeft->value() * 1.0, 40},
      {"seOfsRight", F.seOfsRight->value() * 1.0, 30},
      {"seOfsTop maximum", F.seOfsTop->maximum() * 1.0, 100},
      {"seOfsLeft maximum", F.seOfsLeft->maximum() * 1.0, 200},
      {"sePrnOfsTop", F.sePrnOfsTop->value(), 2},
      {"sePrnOfsLeft", F.sePrnOfsLeft->value(), 3},
      {"rgPrintOrientation", F.rgPrintOrientation->ItemIndex() * 1.0, 0},
  };
  for (const TRow& R : Loaded) EXPECT_EQ(R.Shown, R.Expected) << R.Control;
  EXPECT_EQ(F.EditCaption->text(), "run 1");
  EXPECT_EQ(F.EdNameX->text(), "t");
  EXPECT_EQ(F.edNameY->text(), "y");
  EXPECT_EQ(F.ColorDialogBack, QColor(Qt::yellow));
  EXPECT_EQ(F.ColorDialogFont, QColor(Qt::black));
  EXPECT_EQ(F.cbAbscissa->count(), 1);  // time only
  EXPECT_EQ(F.cbAbscissa->toolTip().toStdString(), GraphResString(30008));

  // Every control changed, then applied.
  F.chkFixedRegion->setChecked(false);
  F.EditCaption->setText("run 2");
  F.XMin->SetValue(1);
  F.XMax->SetValue(3);
  F.YMin->SetValue(0);
  F.YMax->SetValue(2);
  F.cbLogarithmicY->setChecked(true);
  F.cbFilter->setChecked(false);
  F.ceFilter_Min->SetValue(1.5);
  F.ceFilter_Max->SetValue(2.5);
  F.cbAutoStepX->setChecked(false);
  F.ceStepX->SetValue(0.2);
  F.cbAutoStepY->setChecked(false);
  F.ceStepY->SetValue(0.5);
  F.cbAutoScaleY->setChecked(false);
  // The scale exponent is a whole number in the window, so 1.6 must come back as 2. Cutting off
  // the fraction would give 1.
  F.ceScaleY->SetValue(1.6);
  F.seAxesWidth->setValue(1);
  F.seFrameWidth->setValue(2);
  F.seGraphsWidth->setValue(3);
  F.seSelectedWidth->setValue(6);
  F.cbGrid->setChecked(true);
  F.cbAdditionalGrid->setChecked(true);
  F.sgGridStyle->SetItemIndex(1);
  F.seFontSize->setValue(12);
  F.cbScaleFactors->setChecked(true);
  F.ColorDialogBack = Qt::white;
  F.ColorDialogFont = Qt::blue;
  F.seOfsTop->setValue(10);
  F.seOfsBottom->setValue(11);
  F.seOfsLeft->setValue(12);
  F.seOfsRight->setValue(13);
  F.sePrnOfsTop->setValue(1.4);
  // Print margins are rounded to the nearest centimetre: 1.4 above becomes 1 and 2.6 becomes 3, a
  // pair that tells rounding from both cutting off and rounding up.
  F.sePrnOfsBottom->setValue(2.6);
  F.rgPrintOrientation->SetItemIndex(1);
  F.EdNameX->setText("time");
  F.edNameY->setText("angle");
  // Both flags start false, so a true afterwards can only have been set by ApplyParamsForm.
  bool Changed = false, ScaleChanged = false;
  const int32_t Count = W.UpdateCount;
  W.ApplyParamsForm(F, Changed, ScaleChanged);
  EXPECT_TRUE(Changed);
  EXPECT_TRUE(ScaleChanged);            // the logarithmic Y axis
  EXPECT_EQ(W.UpdateCount, Count + 1);  // the caller closes the bracket
  W.EndUpdate();
  const TRow Applied[] = {
      {"FixedRegion", W.FixedRegion * 1.0, 0},
      {"XAxis.Min", W.XAxis.Min, 1},
      {"XAxis.Max", W.XAxis.Max, 3},
      {"YAxis.Min", W.YAxis.Min, 0},
      {"YAxis.Max", W.YAxis.Max, 2},
      {"history", W.Views.size() * 1.0, 2},  // the view before and the new one
      {"XAxis.Logarithmic", W.XAxis.Logarithmic * 1.0, 0},
      {"YAxis.Logarithmic", W.YAxis.Logarithmic * 1.0, 1},
      {"IntervalShown", W.IntervalShown * 1.0, 0},
      {"IntervalLeft", W.IntervalLeft, 1.5},
      {"IntervalRight", W.IntervalRight, 2.5},
      {"AutoStepX", W.AutoStepX * 1.0, 0},
      {"StepX", W.StepX, 0.2},
      {"AutoStepY", W.AutoStepY * 1.0, 0},
      {"StepY", W.StepY, 0.5},
      {"AutoScaleY", W.AutoScaleY * 1.0, 0},
      {"ScaleExpY", W.ScaleExpY * 1.0, 2},
      {"AxesWidth", W.AxesWidth * 1.0, 1},
      {"FrameWidth", W.FrameWidth * 1.0, 2},
      {"GraphWidth", W.GraphWidth * 1.0, 3},
      {"SelectedWidth", W.SelectedWidth * 1.0, 6},
      {"GridVisible", W.GridVisible * 1.0, 1},
      {"TicksVisible", W.TicksVisible * 1.0, 1},
      {"SolidGrid", W.SolidGrid * 1.0, 0},
      {"FontSize", W.FontSize * 1.0, 12},
      {"ShowScaleFactors", W.ShowScaleFactors * 1.0, 1},
      {"TopMargin", W.TopMargin * 1.0, 10},
      {"BottomMargin", W.BottomMargin * 1.0, 11},
      {"LeftMargin", W.LeftMargin * 1.0, 12},
      {"RightMargin", W.RightMargin * 1.0, 13},
      {"PrintMarginTop", W.PrintMarginTop, 1},  // whole centimetres
      {"PrintMarginBottom", W.PrintMarginBottom, 3},
      {"PrintLandscape", W.PrintLandscape * 1.0, 0},  // not taken back
  };
  for (const TRow& R : Applied) EXPECT_EQ(R.Shown, R.Expected) << R.Control;
  EXPECT_EQ(W.Title, "run 2");
  EXPECT_EQ(W.XAxisTitle, "time");
  EXPECT_EQ(W.YAxisTitle, "angle");
  EXPECT_EQ(W.BackColor, QColor(Qt::white));
  EXPECT_EQ(W.ForeColor, QColor(Qt::blue));
}

TEST_F(ParamForms, StepRuleAndAbscissaChoice) {
  // More than 200 grid lines over the range, or a zero step: automatic.
  struct {
    // Over the range 0..10 a step of 0.05 gives exactly 200 lines and is kept, while 0.049 gives
    // about 204 and turns automatic. 0.01 would need 1000 lines, and 2 needs just 5.
    double Step;
    bool Auto;
  } Steps[] = {{0.01, true}, {0.05, false}, {0.049, true}, {0, true}, {2, false}};
  for (const auto& C : Steps) {
    TVXVarGraphs W;
    W.XAxis.SetRange(false, 0, 10);
    TGeneralGrParamFrm F(&W);
    W.LoadParamsForm(F);
    F.cbAutoStepX->setChecked(false);
    F.ceStepX->SetValue(C.Step);
    bool Changed = false, ScaleChanged = false;
    // Applied without ApplyBtnClick(), whose check would refuse a zero step. The window thus has
    // to cope with 0 by itself, and since the automatic box was cleared above, a true AutoStepX
    // comes from this call.
    W.ApplyParamsForm(F, Changed, ScaleChanged);
    W.EndUpdate();
    EXPECT_EQ(W.AutoStepX, C.Auto) << C.Step;
    EXPECT_FALSE(ScaleChanged);
  }

  // The abscissa: time, then the live curves; a static curve before the
  // chosen one does not shift its entry.
  TVXVarGraphs W;
  auto* Fixed = W.AddArrays({0, 1}, {7, 8}, "fixed", 0, false, false, 0);
  // The static curve is first in the window but gets no entry, so the list reads time, a, b and
  // curve b sits at index 2, not 3.
  Fixed->IsStatic = true;
  auto* A = W.AddArrays({0, 1, 2}, {-3, 5, 4}, "a", 0, false, false, 0);
  auto* B = W.AddArrays({0, 1, 2}, {1, 2, 3}, "b", 0, false, false, 0);
  // Name and caption now differ: the list goes on showing the caption "a", while the abscissa
  // handler receives the name "a1".
  A->Name = "a1";
  std::string Named;
  W.OnAbscissaChange = [&](TVXVarGraphs*, const std::string& N) { Named = N; };
  W.SetAbscissaCurve(B->Curve.get());
  EXPECT_EQ(Named, "");  // b has a caption, not a name
  TGeneralGrParamFrm F(&W);
  W.LoadParamsForm(F);
  ASSERT_EQ(F.cbAbscissa->count(), 3);
  EXPECT_EQ(F.cbAbscissa->currentIndex(), 2);
  EXPECT_EQ(F.cbAbscissa->itemText(1), "a");
  // Through the window's command: a takes over, the view fits the X-Y data.
  ExecParamsDialog = [](TGeneralGrParamFrm& D) {
    D.cbAbscissa->setCurrentIndex(1);
    return int(QDialog::Accepted);
  };
  // Runs the whole path: the dialog is loaded, passed to the replaced ExecParamsDialog and, on
  // Accepted, applied. The command also closes the update bracket, hence the UpdateCount of 0
  // checked below.
  W.ModifyGraphFieldActionExecute();
  EXPECT_EQ(W.AbscissaCurve, A->Curve.get());
  EXPECT_EQ(Named, "a1");  // the abscissa's name goes to the window's handler
  double X0, X1, Y0, Y1;
  bool HasX, HasY;
  W.GetDataBounds(X0, X1, Y0, Y1, HasX, HasY);
  // With a as the abscissa, X bounds come from its values {-3, 5, 4}, so they are -3 and 5 instead
  // of the 0 and 2 of its time array.
  EXPECT_EQ(X0, -3);  // the abscissa's values
  EXPECT_EQ(X1, 5);
  EXPECT_EQ(W.XAxis.Min, -3);  // full view after the abscissa changed
  EXPECT_EQ(W.UpdateCount, 0);
  // Cancelled: nothing changes.
  ExecParamsDialog = [](TGeneralGrParamFrm& D) {
    D.cbAbscissa->setCurrentIndex(0);
    D.EditCaption->setText("no");
    return int(QDialog::Rejected);
  };
  W.ModifyGraphFieldActionExecute();
  EXPECT_EQ(W.AbscissaCurve, A->Curve.get());
  EXPECT_EQ(W.Title, "");
  // A null curve selects time as the abscissa, and the handler is told so with the name "t".
  W.SetAbscissaCurve(nullptr);
  EXPECT_EQ(Named, "t");  // time
  // ExecParamsDialog is global and outlives this test. Without restoring the real exec(), later
  // code in the same process would get the Rejected answer from above.
  ExecParamsDialog = [](TGeneralGrParamFrm& D) { return D.exec(); };
}

}  // namespace
