/*
 * Checks how a filter window turns its selected curves into new filtered ones. Curve adds a
 * selected source with known tones, a test sets the window's Filter and calls FilterSelected, and
 * the results are appended after the sources, where MaxDiff compares them with an exact function.
 * Filter has to be set before the call, as FilterSelected takes no arguments. The last test runs
 * no filter: it follows the settings from the registry into the window, through the parameter
 * dialog and back.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QKeySequence>
#include <QList>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidgetItem>
#include <cmath>
#include <filesystem>
#include <numbers>

#include "foundation/tests/RegistryTestFixture.h"
#include "foundation/ui/tests/UiTest.h"
#include "graphs/plot/GraphRes.h"
#include "graphs/plot/ui/FilterGrParamFrm.h"
#include "graphs/plot/ui/VXFilterGraphs.h"
#include "graphs/plot/ui/VarsListForm.h"
#include "platform/Messages.h"

namespace {

constexpr double Pi = std::numbers::pi;

class FilterGraphs : public TRegistryTestFixture {
 protected:
  void SetUp() override {
    TRegistryTestFixture::SetUp();
    EnsureUiTestApp();
    LoadGraphRes(std::filesystem::path(VX_SOURCE_ROOT) / "lang");
  }
  // A selected curve of n samples at step Dt from F(x), against time or
  // the railway path at Speed.
  static TCustomGraphVar* Curve(TVXFilterGraphs& W, const std::string& Name, int n, double Dt,
                                double (*F)(double), const std::string& Abscissa = "t",
                                double Speed = 1) {
    auto* V = new TCustomGraphVar;
    auto* I = new TVariableInfo;
    I->AbscissaName = Abscissa;
    I->PathScale = Speed;
    V->SetInfo(I);
    V->Name = Name;
    V->Comment = Name + " comment";
    // The steps used here are powers of two, so k * Dt is exact as a float: sample 3 at 1/1024 is
    // 0.0029296875. 1024 samples at that step span one unit and hold whole periods of both test
    // tones.
    for (int k = 0; k < n; ++k) V->AddPoint(float(k * Dt), float(F(k * Dt)));
    W.AddVariable(V, true);
    // FilterSelected works from the list selection, so a source left unselected gives no result.
    W.ListItem(V)->setSelected(true);
    return V;
  }
  // Takes the largest absolute error over the indexes from From up to, but not including, To, cut
  // to the length of Y. X must be at least as long as the range read. An empty range gives 0.
  static double MaxDiff(const TSingleArray& Y, const TSingleArray& X, double (*F)(double),
                        size_t From = 0, size_t To = SIZE_MAX) {
    double M = 0;
    for (size_t j = From; j < Y.size() && j < To; ++j) M = std::max(M, std::fabs(Y[j] - F(X[j])));
    return M;
  }
};

double TwoTones(double T) { return std::sin(2 * Pi * 10 * T) + std::sin(2 * Pi * 60 * T); }
double Tone10(double T) { return std::sin(2 * Pi * 10 * T); }
// As the reference for MaxDiff this gives the largest absolute value of Y, whatever X holds.
double Zero(double) { return 0; }
double Sine1(double S) { return std::sin(2 * Pi * S); }

TEST_F(FilterGraphs, SpectralLowPassLeavesTheLowTone) {
  TVXFilterGraphs W;
  // No registry values: a low-pass at 0.1 of the Nyquist frequency, order 12.
  EXPECT_TRUE(SameFilterParams(W.Filter, TFilterParams{fkLowPass, 0, 0.1, 0, 12}));
  auto* V = Curve(W, "y", 1024, 1.0 / 1024, TwoTones);
  // A single point is selected too but gets no filtered copy: two sources and one result make the
  // count of 3.
  W.AddArrays({0}, {1}, "one point", 0, true, false, 0);
  W.ListItem(W.GetVariable(1))->setSelected(true);
  // PassType 1 takes the limits in hertz, so 30 falls between the tones at 10 and 60.
  W.Filter = {fkLowPass, 0, 30, 1, 12};
  W.FilterSelected();
  ASSERT_EQ(W.VariableCount(), 3);
  const TCustomGraphVar* C = W.GetVariable(2);
  EXPECT_EQ(C->GetName(), LoadString(120) + "y");
  EXPECT_EQ(C->GetComment(), "y comment");
  EXPECT_TRUE(C->Curve->IsStatic());
  EXPECT_EQ(C->DefaultUsage, 2);
  EXPECT_EQ(C->Info(), nullptr);
  EXPECT_EQ(C->X, V->X);
  EXPECT_LT(MaxDiff(C->Y, C->X, Tone10), 1e-5);
  EXPECT_GT(MaxDiff(V->Y, V->X, Tone10), 0.9);  // the source keeps both tones
}

TEST_F(FilterGraphs, PathAbscissaScalesByTheRunSpeed) {
  TVXFilterGraphs W;
  const std::string Path = LoadString(1);
  // 10 and 60 waves per metre at 20 m/s are 200 and 1200 Hz: a low-pass
  // at 600 Hz keeps the first.
  auto* P = Curve(W, "p", 1024, 1.0 / 1024, TwoTones, " " + Path + " ", 20);
  Curve(W, "stopped", 1024, 1.0 / 1024, TwoTones, Path, 0);
  Curve(W, "other", 1024, 1.0 / 1024, TwoTones, "x", 1);
  W.Filter = {fkLowPass, 0, 600, 1, 12};
  W.FilterSelected();
  ASSERT_EQ(W.VariableCount(), 4);  // the non-positive speed and "x" are skipped
  EXPECT_EQ(W.GetVariable(3)->GetName(), LoadString(120) + "p");
  EXPECT_LT(MaxDiff(W.GetVariable(3)->Y, P->X, Tone10), 1e-5);

  // The averaging width of 0.05 s is 1 m at 20 m/s: one whole wave of a
  // sine of 1 m averages to nothing; against time it stays 0.05 wide.
  TVXFilterGraphs M;
  Curve(M, "p", 1024, 1.0 / 256, Sine1, Path, 20);
  Curve(M, "t", 1024, 1.0 / 256, Sine1);
  M.Filter = {fkRectangular, 0, 0.05, 1, 12};
  M.FilterSelected();
  ASSERT_EQ(M.VariableCount(), 4);
  // At 1/256 m a window of 1 m covers 256 samples. The first and last 128 are left out because a
  // window centred there would reach past the end of the curve.
  EXPECT_LT(MaxDiff(M.GetVariable(2)->Y, M.GetVariable(2)->X, Zero, 128, 896), 0.005);
  // A width of 0.05 on a wave of length 1 lowers the peak just to about 0.996, so the sine is
  // nearly untouched.
  EXPECT_GT(MaxDiff(M.GetVariable(3)->Y, M.GetVariable(3)->X, Zero, 128, 896), 0.9);

  // The Butterworth cut-off is taken as it stands.
  TVXFilterGraphs B;
  Curve(B, "p", 1024, 1.0 / 1024, TwoTones, Path, 20);
  Curve(B, "t", 1024, 1.0 / 1024, TwoTones);
  B.Filter = {fkLowButterworth, 0, 30, 1, 4};
  B.FilterSelected();
  ASSERT_EQ(B.VariableCount(), 4);
  // Both sources hold the same samples, so equal results show that the speed of 20 had no effect
  // on the cut-off.
  EXPECT_EQ(B.GetVariable(2)->Y, B.GetVariable(3)->Y);
  // Guards the comparison above against two results that are equal because both are flat.
  EXPECT_GT(MaxDiff(B.GetVariable(2)->Y, B.GetVariable(0)->Y, Zero), 0.5);
}

TEST_F(FilterGraphs, LiveCurvesAgainstTheWindowsAbscissa) {
  TVXFilterGraphs W;
  auto* A = Curve(W, "a", 64, 1.0 / 64, Sine1);
  // Moves the values to 1..5, so they can't be mistaken for the time axis or for the values of
  // "b".
  for (float& X : A->Y) X = 2 * X + 3;
  Curve(W, "b", 64, 1.0 / 64, Sine1);
  W.ListItem(A)->setSelected(false);
  W.SetAbscissaCurve(A->Curve.get());
  // With PassType 0 the limit is a fraction of the Nyquist frequency, and 1 is the whole band.
  W.Filter = {fkLowPass, 0, 1, 0, 12};  // everything passes
  W.FilterSelected();
  ASSERT_EQ(W.VariableCount(), 3);
  EXPECT_EQ(W.GetVariable(2)->X, A->Y);
}

TEST_F(FilterGraphs, MenuItemAndParameterDialog) {
  TFilterParams Stored{fkBandPass, 2, 40, 1, 6};
  // Stored before the window is built, because the window already holds these settings right after
  // construction.
  WriteFilterDefaults(Stored);
  TVXFilterGraphs W;
  EXPECT_TRUE(SameFilterParams(W.Filter, Stored));
  const QList<QAction*> Items = W.ListForm->pmVarList->actions();
  ASSERT_GT(Items.size(), 8);
  EXPECT_EQ(Items[7], W.miFilter);
  EXPECT_EQ(Items[7]->data().toInt(), FilterCommandTag);
  EXPECT_EQ(Items[7]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
  EXPECT_EQ(Items[7]->text().toStdString(), LoadString(119));
  EXPECT_EQ(Items[6], W.ListForm->miCopyAsChartDiagram);
  EXPECT_EQ(Items[8], W.ListForm->miCopyVariables);
  // The window has no variables yet, so there is nothing to filter and the popup handler disables
  // the item.
  W.ListForm->pmVarListPopup();
  EXPECT_FALSE(W.miFilter->isEnabled());

  std::unique_ptr<TGeneralGrParamFrm> F(W.ParamsFormClass(&W));
  auto* FF = dynamic_cast<TFilterGrParamFrm*>(F.get());
  ASSERT_NE(FF, nullptr);
  W.LoadParamsForm(*F);
  EXPECT_EQ(FF->cbFilterType->currentIndex(), fkBandPass);
  EXPECT_DOUBLE_EQ(FF->seHighFreq->value(), 40.0);
  FF->cbFilterType->setCurrentIndex(fkHighPass);
  FF->seLowFreq->setValue(5);
  bool Changed = false, ScaleChanged = false;
  W.ApplyParamsForm(*F, Changed, ScaleChanged);
  W.EndUpdate();
  // The upper limit of 40 and the order of 6 survive, although a high-pass uses neither.
  EXPECT_TRUE(SameFilterParams(W.Filter, TFilterParams{fkHighPass, 5, 40, 1, 6}));
}

}  // namespace
