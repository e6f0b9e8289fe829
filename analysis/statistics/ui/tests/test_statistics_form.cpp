// The statistics window: dropped variables become signals whose pages hold
// the values of the statistics routines; the settings dialog and the
// registry; the spreadsheet export.
#include <QAction>
#include <QApplication>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QClipboard>
#include <QColor>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFrame>
#include <QGraphicsSimpleTextItem>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPoint>
#include <QPointF>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QRegularExpression>
#include <QSpinBox>
#include <QString>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QVBoxLayout>
#include <QValueAxis>
#include <QWidget>
#include <cmath>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include "foundation/LangTable.h"
#include "foundation/ui/FileDialogs.h"
#include "foundation/ui/tests/ScreenShots.h"
#include "graphs/plot/GraphColors.h"
#include "platform/Messages.h"

#include "analysis/statistics/ui/OptionsDialog.h"
#include "analysis/statistics/ui/StatisticsForm.h"
#include "foundation/RegPath.h"
#include "foundation/tests/RegistryTestFixture.h"
#include "foundation/ui/tests/CaptionLanguage.h"
#include "graphs/export/OfficeExport.h"
#include "graphs/plot/ui/VXDragDropGraphs.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "platform/ui/tests/RealEvents.h"
#include "platform/ui/tests/UiTestApp.h"
#include "sim/variables/CustomVariable.h"
#include "sim/variables/ui/ExprGrid.h"
#include "sim/variables/ui/VXListView.h"

namespace {

constexpr double Step = 0.01;
constexpr int N = 4000;  // 80 periods of the 2 Hz sine

std::unique_ptr<TCustomVariable> MakeVar(const std::string& Name, const std::string& Comment,
                                         const std::vector<float>& Y) {
  auto V = std::make_unique<TCustomVariable>();
  V->Name = Name;
  V->Comment = Comment;
  V->DefaultUsage = 2;
  TSingleArray X;
  for (size_t i = 0; i < Y.size(); ++i) X.push_back(float(double(i) * Step));
  V->SetValues(X, Y);
  return V;
}

std::vector<float> Sine() {
  std::vector<float> Y;
  for (int i = 0; i < N; ++i) Y.push_back(float(std::sin(2 * M_PI * 2.0 * i * Step)));
  return Y;
}

std::vector<float> Noise() {
  std::mt19937 Gen(7);
  std::normal_distribution<float> D(1.5f, 0.5f);
  std::vector<float> Y;
  for (int i = 0; i < 3000; ++i) Y.push_back(D(Gen));
  return Y;
}

// The drag a variable list starts with its selected items, delivered to
// Target as its drag-enter and drop events; whether the drop was taken.
bool DropFrom(TVXListView& Source, QWidget& Target) {
  Source.selectAll();
  TVXCustomDragObject* D = Source.DoStartDrag();
  std::unique_ptr<QMimeData> M(TExprForm::MimeOf(*D));
  QDragEnterEvent Enter(QPoint(10, 10), Qt::CopyAction, M.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&Target, &Enter);
  QDropEvent Drop(QPointF(10, 10), Qt::CopyAction, M.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&Target, &Drop);
  return Enter.isAccepted() && Drop.isAccepted();
}

// A variable list holding Vars, as a window of variables shows them.
std::unique_ptr<TVXListView> ListOf(const std::vector<TCustomVariable*>& Vars) {
  auto L = std::make_unique<TVXListView>();
  for (TCustomVariable* V : Vars)
    TVXListView::SetVariable(new QTreeWidgetItem(L.get(), {QString::fromStdString(V->Name)}), V);
  return L;
}

class StatisticsForm : public TRegistryTestFixture {
 protected:
  void SetUp() override {
    TRegistryTestFixture::SetUp();
    EnsureWidgetApp();
  }
  // A window with the sine, the noise and a one-sample variable dropped in
  // from a list of variables.
  std::unique_ptr<TVXStatisticsForm> WithSignals() {
    auto F = std::make_unique<TVXStatisticsForm>();
    F->setAttribute(Qt::WA_DeleteOnClose, false);
    auto A = MakeVar("sine", "синус 2 Hz", Sine());
    auto B = MakeVar("noise", "нормальный шум", Noise());
    auto C = MakeVar("one", "", {1.0f});
    auto L = ListOf({A.get(), C.get(), B.get()});
    EXPECT_TRUE(DropFrom(*L, *F));
    return F;
  }
  static const TStatBars* Bars(const TStatBars* S) { return S; }
};

struct TBasic {
  double Min, Max, Mean, Std;
};
TBasic Basic(const std::vector<float>& Y) {
  TBasic B{1e300, -1e300, 0, 0};
  for (float v : Y)
    B.Min = std::min(B.Min, double(v)), B.Max = std::max(B.Max, double(v)), B.Mean += v;
  B.Mean /= double(Y.size());
  for (float v : Y) B.Std += (v - B.Mean) * (v - B.Mean);
  B.Std = std::sqrt(B.Std / double(Y.size() - 1));
  return B;
}

}  // namespace

// Two signals with disjoint ranges: each is drawn over its own bins, the
// bars as high as the density Counts / (N W) (the integral: Counts / N),
// each marked with its share of the samples, Counts / N, above its middle.
TEST_F(StatisticsForm, EachSignalIsDrawnOverItsOwnBins) {
  TVXStatisticsForm F;
  F.setAttribute(Qt::WA_DeleteOnClose, false);
  F.Settings.isLabel = true;
  std::vector<float> Far;
  for (int i = 0; i < 1000; ++i) Far.push_back(float(10 + 4 * std::pow(double(i) / 999, 2)));
  F.AddVariable(*MakeVar("sine", "", Sine()));
  F.AddVariable(*MakeVar("far", "", Far));
  F.resize(900, 600);
  F.show();
  QApplication::processEvents();
  const std::vector<float>* Data[2] = {nullptr, &Far};
  const std::vector<float> S0 = Sine();
  Data[0] = &S0;
  for (bool Integral : {false, true}) {
    QChart* Chart = Integral ? F.IntegralChart : F.GistogramChart;
    for (size_t s = 0; s < 2; ++s) {
      SCOPED_TRACE(::testing::Message() << "signal " << s << (Integral ? ", integral" : ""));
      const TStatSignal& Sig = *F.Signals[s];
      const TStatBars* B = Integral ? Sig.IntegralSeries : Sig.GistogramSeries;
      ASSERT_TRUE(B);
      const auto [Lo, Hi] = std::minmax_element(Data[s]->begin(), Data[s]->end());
      EXPECT_NEAR(B->Left(), *Lo, 1e-6);
      EXPECT_NEAR(B->Right(), *Hi, 1e-5);
      // The outline runs over the signal's own range only.
      double OutLo = 1e300, OutHi = -1e300;
      for (const QPointF& P : B->upperSeries()->points())
        OutLo = std::min(OutLo, P.x()), OutHi = std::max(OutHi, P.x());
      EXPECT_NEAR(OutLo, *Lo, 1e-6);
      EXPECT_NEAR(OutHi, *Hi, 1e-5);
      const double N = double(Data[s]->size());
      double Cum = 0;
      ASSERT_EQ(int(B->MarkItems.size()), B->count());
      for (int j = 0; j < B->count(); ++j) {
        const double L = B->Min + j * B->Width, R = B->Min + (j + 1) * B->Width;
        double Count = 0;
        for (float v : *Data[s])
          if ((j == 0 ? v >= L : v > L) && (v <= R || j == B->count() - 1)) ++Count;
        Cum += Count;
        const double Share = (Integral ? Cum : Count) / N;
        EXPECT_NEAR(B->at(j), Integral ? Share : Share / B->Width, 1e-5 / B->Width) << j;
        EXPECT_EQ(B->Marks[size_t(j)].toStdString(), FormatFloat(double(float(Share)), 2, 3, 3))
            << j;
        // A shown mark stands over the middle of its bar, or over the bar
        // at least where the plot's side moved it inward.
        const QGraphicsSimpleTextItem* M = B->MarkItems[size_t(j)];
        if (!M->isVisible()) continue;
        const QRectF MR = M->mapRectToParent(M->boundingRect());
        auto X = [&](double Px) {
          return Chart->mapToValue(QPointF(Px, MR.center().y()), const_cast<TStatBars*>(B)).x();
        };
        if (MR.left() > Chart->plotArea().left() + 1 && MR.right() < Chart->plotArea().right() - 1)
          EXPECT_NEAR(X(MR.center().x()), L + B->Width / 2, B->Width / 2) << j;
        else
          EXPECT_TRUE(X(MR.left()) < R && X(MR.right()) > L) << j;
      }
    }
    // The bottom axis spans both signals.
    const auto* AX = static_cast<const QValueAxis*>(Chart->axes(Qt::Horizontal).value(0));
    EXPECT_LE(AX->min(), *std::min_element(S0.begin(), S0.end()) + 1e-6);
    EXPECT_GE(AX->max(), 14 - 1e-5);
  }
  EXPECT_EQ(F.Signals[1]->IntegralSeries->Marks.back(), "1.000");
}

// A click on a signal's row, in the list of signals or in the table of
// statistics, brings its bars forward: its series move one place later in
// the order in which each bar chart draws them.
TEST_F(StatisticsForm, SelectingARowBringsItsBarsForward) {
  auto F = WithSignals();
  F->resize(900, 600);
  F->show();
  QApplication::processEvents();
  ASSERT_EQ(F->Signals.size(), 2u);
  auto Place = [&](QChart* C, TStatBars* B) { return int(C->series().indexOf(B)); };
  for (QTreeWidget* List : {F->Variables, F->StatisticsList}) {
    SCOPED_TRACE(List == F->Variables ? "signals" : "table");
    F->Variables->clearSelection();
    if (List == F->StatisticsList) F->StatisticsPages->setCurrentWidget(F->StatisticsList);
    QApplication::processEvents();
    // The signal whose bars are drawn first, under the other's.
    int Row = -1;
    for (size_t r = 0; r < F->Signals.size(); ++r)
      if (Place(F->GistogramChart, F->Signals[r]->GistogramSeries) == 0) Row = int(r);
    ASSERT_GE(Row, 0);
    const TStatSignal& S = *F->Signals[size_t(Row)];
    ASSERT_EQ(Place(F->IntegralChart, S.IntegralSeries), 0);
    QWidget* V = List->viewport();
    const QPoint At = List->visualItemRect(List->topLevelItem(Row)).center();
    for (const QEvent::Type T : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent E(T, QPointF(At), QPointF(V->mapToGlobal(At)), Qt::LeftButton,
                    T == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(V, &E);
    }
    EXPECT_TRUE(F->Variables->topLevelItem(Row)->isSelected());
    EXPECT_EQ(Place(F->GistogramChart, S.GistogramSeries), 1);
    EXPECT_EQ(Place(F->IntegralChart, S.IntegralSeries), 1);
    // Still on both axes of its chart.
    EXPECT_EQ(S.GistogramSeries->attachedAxes().size(), 2);
  }
}

// The axes of the bar charts label their ticks so that they read: a signal
// of a few thousandths either side of zero gets labels that all differ,
// stand at their values and never read as a negative zero ("-0.00").
TEST_F(StatisticsForm, AxisLabelsOfASmallSignalReadDistinctly) {
  TStatisticsForm F;
  std::vector<float> Small;
  for (int i = 0; i < 1000; ++i) Small.push_back(float(0.0035 * std::sin(i * 0.05) - 0.0005));
  F.AddVariable(*MakeVar("small", "", Small));
  F.show();
  QApplication::processEvents();
  for (QChart* Chart : {F.GistogramChart, F.IntegralChart})
    for (Qt::Orientation O : {Qt::Horizontal, Qt::Vertical}) {
      SCOPED_TRACE(::testing::Message() << (Chart == F.GistogramChart ? "histogram" : "integral")
                                        << (O == Qt::Horizontal ? ", bottom" : ", left"));
      auto* A = qobject_cast<QCategoryAxis*>(Chart->axes(O).value(0));
      ASSERT_NE(A, nullptr);
      const QStringList Labels = A->categoriesLabels();
      EXPECT_GE(Labels.size(), 3);
      std::set<QString> Seen;
      for (const QString& L : Labels) {
        EXPECT_TRUE(Seen.insert(L).second) << L.toStdString();
        EXPECT_FALSE(QRegularExpression(R"(^-0(\.0*)?$)").match(L).hasMatch()) << L.toStdString();
        const double V = A->endValue(L);
        EXPECT_GE(V, A->min() - 1e-12);
        EXPECT_LE(V, A->max() + 1e-12);
        EXPECT_NEAR(L.toDouble(), V, 1e-9 + 1e-6 * std::fabs(V)) << L.toStdString();
      }
    }
}

// The marks of bars never stand on each other, also where the bars of two
// signals overlap or narrow bars leave no room for their values: the marks
// of the higher bars are shown, the others left out. Widened, the same
// chart shows more of them.
TEST_F(StatisticsForm, BarMarksNeverOverlap) {
  TVXStatisticsForm F;
  F.setAttribute(Qt::WA_DeleteOnClose, false);
  F.Settings.isLabel = true;
  F.AddVariable(*MakeVar("sine", "", Sine()));
  F.AddVariable(*MakeVar("noise", "", Noise()));
  auto Marks = [&](QChart* Chart, int& Shown, int& All) {
    std::vector<QRectF> Rects;
    Shown = All = 0;
    for (const auto& S : F.Signals)
      for (const TStatBars* B : {S->GistogramSeries, S->IntegralSeries})
        if (B && B->chart() == Chart)
          for (const QGraphicsSimpleTextItem* M : B->MarkItems) {
            ++All;
            if (!M->isVisible()) continue;
            ++Shown;
            const QRectF R = M->mapRectToParent(M->boundingRect());
            for (const QRectF& O : Rects) EXPECT_FALSE(O.intersects(R)) << M->text().toStdString();
            EXPECT_TRUE(Chart->plotArea().adjusted(-2, -30, 2, 0).contains(R));
            Rects.push_back(R);
          }
  };
  int Narrow[2] = {0, 0}, Wide[2] = {0, 0}, All = 0;
  F.resize(500, 400);
  F.show();
  QApplication::processEvents();
  for (int Page : {0, 1}) {
    SCOPED_TRACE(Page);
    QChart* Chart = Page == 0 ? F.GistogramChart : F.IntegralChart;
    F.StatisticsPages->setCurrentIndex(Page);
    QApplication::processEvents();
    Marks(Chart, Narrow[Page], All);
    EXPECT_GT(Narrow[Page], 2);
    EXPECT_LT(Narrow[Page], All);  // crowded: some values left out
  }
  F.resize(1600, 900);
  QApplication::processEvents();
  for (int Page : {0, 1}) {
    SCOPED_TRACE(Page);
    F.StatisticsPages->setCurrentIndex(Page);
    QApplication::processEvents();
    Marks(Page == 0 ? F.GistogramChart : F.IntegralChart, Wide[Page], All);
    EXPECT_GT(Wide[Page], Narrow[Page]);
  }
  // The highest bar keeps its value.
  const TStatBars* Sine = F.Signals[0]->GistogramSeries;
  const auto Top = std::max_element(Sine->Heights.begin(), Sine->Heights.end());
  EXPECT_TRUE(Sine->MarkItems[size_t(Top - Sine->Heights.begin())]->isVisible());
}

// The tool panel: unpinned it lies hidden over the window's top, slides in
// from the strip there and goes once the pointer is more than 3 pixels
// away; pinned it stands at the top of the window and stays.
// A window narrower than its tabs (a screen 1024 pixels wide): the tab
// bar's right arrow, clicked, brings every tab up to "Статистика", and a
// click on that tab shows the table of statistics.
TEST_F(StatisticsForm, EveryTabIsReachedByTheTabBarsArrowInANarrowWindow) {
  TStatisticsForm F;
  F.AddVariable(*MakeVar("sine", "", Sine()));
  F.resize(640, 560);
  F.show();
  QApplication::processEvents();
  QTabBar* Bar = F.StatisticsPages->tabBar();
  const int Last = F.StatisticsPages->indexOf(F.StatisticsList);
  ASSERT_GE(Last, 0);
  ASSERT_TRUE(F.StatisticsPages->isTabVisible(Last));
  QToolButton* Right = nullptr;
  for (QToolButton* B : Bar->findChildren<QToolButton*>())
    if (B->arrowType() == Qt::RightArrow) Right = B;
  ASSERT_NE(Right, nullptr);
  ASSERT_TRUE(Right->isVisible()) << "the tabs fit; the window is not narrow enough";
  for (int i = 0; i < 20 && !Bar->rect().contains(Bar->tabRect(Last)); ++i) {
    if (!Right->isEnabled()) break;
    QTest::mouseClick(Right, Qt::LeftButton);
    QApplication::processEvents();
  }
  ASSERT_TRUE(Bar->rect().contains(Bar->tabRect(Last).center()))
      << "the arrow stopped at " << Bar->tabText(Bar->currentIndex()).toStdString();
  QTest::mouseClick(Bar, Qt::LeftButton, {}, Bar->tabRect(Last).center());
  EXPECT_EQ(F.StatisticsPages->currentIndex(), Last);
  EXPECT_EQ(F.windowTitle().toStdString(), LoadString(57));
}

TEST_F(StatisticsForm, TheToolPanelSlidesInUnlessPinned) {
  TVXStatisticsForm F;
  F.setAttribute(Qt::WA_DeleteOnClose, false);
  F.resize(800, 560);
  F.show();
  QApplication::processEvents();
  EXPECT_FALSE(F.ToolsPinned);
  EXPECT_FALSE(F.ToolPanel->isVisible());
  EXPECT_TRUE(F.ToolStrip->isVisible());
  EXPECT_TRUE(F.ToolTimer->isActive());
  EXPECT_EQ(F.ToolTimer->interval(), 200);

  QMouseEvent Move(QEvent::MouseMove, QPointF(100, 2), QPointF(100, 2), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(F.ToolStrip, &Move);
  ASSERT_TRUE(F.ToolPanel->isVisible());
  EXPECT_EQ(F.ToolPanel->y(), 0);
  EXPECT_EQ(F.ToolPanel->width(), F.width() - 2);
  const QRect Panel = F.ToolPanel->geometry();
  F.CheckToolPanelPointer(F.mapToGlobal(QPoint(Panel.right() - 5, Panel.bottom() + 3)));
  EXPECT_TRUE(F.ToolPanel->isVisible());
  F.CheckToolPanelPointer(F.mapToGlobal(QPoint(Panel.center().x(), Panel.bottom() + 10)));
  EXPECT_FALSE(F.ToolPanel->isVisible());

  F.btnPin->click();
  EXPECT_TRUE(F.ToolsPinned);
  EXPECT_TRUE(F.ToolPanel->isVisible());
  EXPECT_FALSE(F.ToolStrip->isVisible());
  EXPECT_FALSE(F.ToolTimer->isActive());
  EXPECT_EQ(static_cast<QVBoxLayout*>(F.layout())->indexOf(F.ToolPanel), 0);
  F.CheckToolPanelPointer(F.mapToGlobal(QPoint(400, 500)));
  EXPECT_TRUE(F.ToolPanel->isVisible());
  F.btnPin->click();
  EXPECT_FALSE(F.ToolsPinned);
  EXPECT_FALSE(F.ToolPanel->isVisible());
  EXPECT_TRUE(F.ToolTimer->isActive());
}

TEST_F(StatisticsForm, DroppedSignalsFillEveryPage) {
  auto F = WithSignals();
  // The one-sample variable is ignored.
  ASSERT_EQ(F->Signals.size(), 2u);
  EXPECT_EQ(F->Variables->topLevelItemCount(), 2);
  EXPECT_EQ(F->Variables->topLevelItem(0)->text(0).toStdString(), "sine - синус 2 Hz");
  EXPECT_EQ(F->Signals[1]->Color, uint32_t(StandardColors[1]));

  // The table: count, mean, standard deviation, extremes in the window's
  // number format (general, 7 digits).
  const std::vector<std::vector<float>> Data = {Sine(), Noise()};
  for (int r = 0; r < 2; ++r) {
    const TBasic B = Basic(Data[size_t(r)]);
    QTreeWidgetItem* It = F->StatisticsList->topLevelItem(r);
    EXPECT_EQ(It->text(1).toStdString(), FormatFloat(double(Data[size_t(r)].size()), 0, 7, 4));
    double V = 0;
    ASSERT_TRUE(ParseFloat(It->text(2).toStdString(), V));
    EXPECT_NEAR(V, B.Mean, 1e-6 * (1 + std::fabs(B.Mean)));
    ASSERT_TRUE(ParseFloat(It->text(3).toStdString(), V));
    EXPECT_NEAR(V, B.Std, 1e-6 * B.Std);
    EXPECT_EQ(It->text(4).toStdString(), FormatFloat(B.Min, 0, 7, 4));
    EXPECT_EQ(It->text(5).toStdString(), FormatFloat(B.Max, 0, 7, 4));
  }

  // Histogram of the sine: bar heights are the direct bin counts / (N W).
  const TGistogram& G = F->Signals[0]->Histogram;
  const TStatBars* Set = Bars(F->Signals[0]->GistogramSeries);
  ASSERT_TRUE(Set);
  ASSERT_EQ(Set->count(), G.Bins);
  ASSERT_GT(G.Bins, 5);
  const std::vector<float> S = Sine();
  for (int j = 0; j < G.Bins; ++j) {
    const double Lo = G.Min + j * G.Width, Hi = Lo + G.Width;
    int Count = 0;
    for (float v : S)
      if ((v >= Lo && v < Hi) || (j == G.Bins - 1 && v == float(Hi))) ++Count;
    EXPECT_NEAR(Set->at(j) * N * G.Width, Count, 1.01) << j;
  }
  // The integral distribution follows the arcsine law F(x) = 1/2 +
  // asin(x)/pi at the bins' right edges; 50 samples a period put each end
  // of the arc {sin <= x} at most one sample off.
  const TStatBars* ISet = Bars(F->Signals[0]->IntegralSeries);
  ASSERT_TRUE(ISet);
  ASSERT_EQ(ISet->count(), G.Bins);
  for (int j = 0; j < G.Bins; ++j) {
    const double Hi = std::clamp(G.Min + (j + 1) * G.Width, -1.0, 1.0);
    EXPECT_NEAR(ISet->at(j), 0.5 + std::asin(Hi) / M_PI, 2.0 / 50 + 1e-6) << j;
  }
  EXPECT_FLOAT_EQ(float(ISet->at(ISet->count() - 1)), 1.0f);

  // The density peaks within one frequency bin of 2 Hz.
  const TCustomGraphVar* P = F->Signals[0]->Curves[1];
  ASSERT_TRUE(P);
  const size_t K = (P->Y.size() - 1) * 2;
  ASSERT_GE(K, 256u);
  const size_t Peak = size_t(std::max_element(P->Y.begin(), P->Y.end()) - P->Y.begin());
  EXPECT_NEAR(P->X[Peak], 2.0, 1.0 / (double(K) * Step));
  // The correlation of the sine is cos(2 pi f tau) times its variance at
  // lag 0 and a half period.
  const TCustomGraphVar* R = F->Signals[0]->Curves[0];
  ASSERT_GT(R->Y.size(), 26u);
  EXPECT_NEAR(R->Y[25] / R->Y[0], -1.0, 0.05);
  // The modulus of the spectrum peaks at +-2 Hz.
  const TCustomGraphVar* M = F->Signals[0]->Curves[2];
  const size_t MP = size_t(std::max_element(M->Y.begin(), M->Y.end()) - M->Y.begin());
  EXPECT_NEAR(std::fabs(M->X[MP]), 2.0, 2.0 / (double(M->Y.size()) * Step));

  // Unchecking a row hides its bars and curves.
  F->Variables->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
  EXPECT_FALSE(F->Signals[0]->GistogramSeries->isVisible());
  EXPECT_FALSE(F->Signals[0]->IntegralSeries->isVisible());
  for (TCustomGraphVar* C : F->Signals[0]->Curves) EXPECT_FALSE(C->GetVisible());
  EXPECT_TRUE(F->Signals[1]->GistogramSeries->isVisible());

  // Deleting a row takes its curves out of the graph windows.
  F->DeleteSignal(0);
  EXPECT_EQ(F->GraphWindows[1]->VariableCount(), 1);
  EXPECT_EQ(F->StatisticsList->topLevelItemCount(), 1);
}

TEST_F(StatisticsForm, SettingsAreAppliedStoredAndReadBack) {
  // Defaults without stored values; a window kind or estimator that does
  // not exist reads as the default.
  TStatisticsSettings D;
  D.Read();
  EXPECT_EQ(D, TStatisticsSettings());
  const std::string K = std::string(StatisticsRegistryKey) + "\\";
  RegWriteInteger(K + "SpectralWindow", 7);
  RegWriteInteger(K + "AutoCorrelationEstimator", 5);
  RegWriteInteger(K + "WhatDraw", 0x1FF);
  D.Read();
  EXPECT_EQ(D.SpectralWindow, 1);
  EXPECT_EQ(D.AutoCorrelationEstimator, 1);
  EXPECT_EQ(D.WhatDraw, 0xFF);

  auto F = WithSignals();
  const auto Before = F->Signals[0]->Curves[1]->Y;
  {
    // Cancel changes nothing.
    TOptionsDialog Dlg(F.get());
    Dlg.LoadFrom(F->Settings);
    EXPECT_TRUE(Dlg.rbWindow[1]->isChecked());
    EXPECT_TRUE(Dlg.cbAuto->isChecked());
  }
  EXPECT_EQ(F->Signals[0]->Curves[1]->Y, Before);

  TOptionsDialog Dlg(F.get());
  Dlg.LoadFrom(F->Settings);
  Dlg.rbWindow[2]->setChecked(true);
  Dlg.rbUnbiased->setChecked(true);
  Dlg.rbZeroFill->setChecked(true);
  Dlg.edRatio->setValue(0.5);
  Dlg.cbAuto->setChecked(false);
  Dlg.seRows->setValue(9);
  Dlg.cbDraw[6]->setChecked(false);
  Dlg.rbRealImaginary->setChecked(true);
  F->ApplyOptions(Dlg);

  EXPECT_EQ(F->Settings.SpectralWindow, swHann);
  EXPECT_FALSE(F->StatisticsPages->isTabVisible(spTable));
  EXPECT_EQ(F->StatisticsPages->tabText(spSpectrum1).toStdString(), LoadString(34));
  for (int s = 0; s < 2; ++s) {
    TStatSignal& S = *F->Signals[size_t(s)];
    EXPECT_EQ(S.WindowRatio, 0.5);
    EXPECT_EQ(S.SampleFormat, sfZeroFill);
    EXPECT_EQ(S.Estimator, estUnbiased);
    EXPECT_EQ(Bars(S.GistogramSeries)->count(), 9);
    // The new density equals a fresh computation with these settings.
    TStatisticsMath M;
    for (double v : S.Data) M.AddValue(v);
    M.Step = S.Step;
    M.WindowRatio = 0.5;
    M.SetSpectralWindow(swHann);
    M.SetEstimator(estUnbiased);
    M.SetSampleFormat(sfZeroFill);
    M.Centre(true);
    M.ComputePeriodogram();
    const TCustomGraphVar* P = S.Curves[1];
    ASSERT_EQ(P->Y.size(), M.Periodogram.size() / 2 + 1);
    for (size_t k = 0; k < P->Y.size(); ++k) EXPECT_FLOAT_EQ(P->Y[k], float(M.Periodogram[k])) << k;
  }
  // The real part page now shows real parts: the sum of the centred
  // samples at frequency 0 is 0.
  const TCustomGraphVar* Re = F->Signals[1]->Curves[2];
  const size_t Zero = (Re->Y.size() - 1) / 2;
  EXPECT_FLOAT_EQ(Re->X[Zero], 0.0f);
  EXPECT_NEAR(Re->Y[Zero], 0.0, 1e-3);

  // Closing stores the eleven values; a new window reads them back.
  const TStatisticsSettings Kept = F->Settings;
  F->close();
  TVXStatisticsForm G;
  EXPECT_EQ(G.Settings, Kept);
  EXPECT_EQ(RegReadInteger(K + "RowsCount", -1), 9);
  EXPECT_EQ(RegReadFloat(K + "CoefWindowWidth", -1), 0.5);
}

// The settings dialog opened by the window's tool button "Настройка
// статистики", driven by clicks and keys only: one row per control, each
// checking what the dialog shows; "Применить" gives the window the
// settings, "Отмена" leaves them.
TEST_F(StatisticsForm, SettingsDialogTakesClicksAndKeys) {
  auto F = WithSignals();
  F->resize(800, 560);
  F->show();
  QApplication::processEvents();
  QTest::mouseClick(F->btnPin, Qt::LeftButton);
  ASSERT_TRUE(F->ToolPanel->isVisible());
  QToolButton* Settings = nullptr;
  for (QToolButton* B : F->ToolPanel->findChildren<QToolButton*>())
    if (B->defaultAction() && B->defaultAction()->text() == "Настройка статистики") Settings = B;
  ASSERT_NE(Settings, nullptr);
  auto Click = [](QWidget* W) { ClickControl(W); };
  // A key pressed in W with the focus there.
  auto Press = [](QWidget* W, Qt::Key Key) {
    W->setFocus();
    QTest::keyClick(W, Key);
  };
  auto Type = [](QAbstractSpinBox* E, const QString& Text) {
    E->setFocus();
    E->selectAll();
    QTest::keyClicks(E, Text);
    QTest::keyClick(E, Qt::Key_Tab);
  };
  auto Button = [](TOptionsDialog& D, const char* Text) {
    for (QPushButton* B : D.findChildren<QPushButton*>())
      if (B->text() == QString::fromUtf8(Text)) return B;
    return static_cast<QPushButton*>(nullptr);
  };
  struct TRow {
    const char* What;
    std::function<void(TOptionsDialog&)> Act, Check;
  };
  const std::vector<TRow> Rows = {
      {"\"Авто\" cleared", [&](TOptionsDialog& D) { Click(D.cbAuto); },
       [](TOptionsDialog& D) { EXPECT_TRUE(D.seRows->isEnabled()); }},
      {"9 columns typed", [&](TOptionsDialog& D) { Type(D.seRows, "9"); },
       [](TOptionsDialog& D) { EXPECT_EQ(D.seRows->value(), 9); }},
      {"fixed notation chosen by End", [&](TOptionsDialog& D) { Press(D.cmbFormat, Qt::Key_End); },
       [](TOptionsDialog& D) {
         EXPECT_EQ(D.cmbFormat->currentIndex(), 2);
         EXPECT_EQ(D.seDigits->maximum(), 18);
       }},
      {"12 digits typed", [&](TOptionsDialog& D) { Type(D.seDigits, "12"); },
       [](TOptionsDialog& D) { EXPECT_EQ(D.seDigits->value(), 12); }},
      {"the general format chosen by Home",
       [&](TOptionsDialog& D) { Press(D.cmbFormat, Qt::Key_Home); },
       [](TOptionsDialog& D) {
         EXPECT_EQ(D.cmbFormat->currentIndex(), 0);
         EXPECT_EQ(D.seDigits->value(), 4);
       }},
      {"\"Дополнение нулями\" clicked", [&](TOptionsDialog& D) { Click(D.rbZeroFill); },
       [](TOptionsDialog& D) { EXPECT_TRUE(D.rbZeroFill->isChecked()); }},
      {"\"Статистические характеристики\" cleared on the page \"Вид\"",
       [&](TOptionsDialog& D) {
         ClickTab(D.Pages, 1);
         Click(D.cbDraw[6]);
       },
       [](TOptionsDialog& D) {
         EXPECT_EQ(D.Pages->currentIndex(), 1);
         EXPECT_FALSE(D.cbDraw[6]->isChecked());
       }},
      {"\"Действительная и мнимая части\" clicked",
       [&](TOptionsDialog& D) { Click(D.rbRealImaginary); },
       [](TOptionsDialog& D) { EXPECT_TRUE(D.rbRealImaginary->isChecked()); }},
      {"m/N 0.5 typed on the page \"Спектр и корреляция\"",
       [&](TOptionsDialog& D) {
         ClickTab(D.Pages, 2);
         Type(D.edRatio, D.edRatio->locale().toString(0.5));
       },
       [](TOptionsDialog& D) { EXPECT_DOUBLE_EQ(D.edRatio->value(), 0.5); }},
      {"\"Хэннинга\" and \"Несмещённая\" clicked",
       [&](TOptionsDialog& D) {
         Click(D.rbWindow[2]);
         Click(D.rbUnbiased);
       },
       [](TOptionsDialog& D) {
         EXPECT_TRUE(D.rbWindow[2]->isChecked());
         EXPECT_TRUE(D.rbUnbiased->isChecked());
       }}};
  bool Shown = false;
  QTimer::singleShot(0, [&] {
    auto* D = dynamic_cast<TOptionsDialog*>(QApplication::activeModalWidget());
    if (D == nullptr) return;
    Shown = true;
    EXPECT_EQ(D->Pages->currentIndex(), 0);
    for (const TRow& R : Rows) {
      SCOPED_TRACE(R.What);
      R.Act(*D);
      R.Check(*D);
    }
    QPushButton* Apply = Button(*D, "Применить");
    ASSERT_NE(Apply, nullptr);
    Click(Apply);
  });
  Click(Settings);
  ASSERT_TRUE(Shown);
  const TStatisticsSettings& S = F->Settings;
  EXPECT_EQ(S.RowsCount, 9);
  EXPECT_EQ(S.Format, 0);
  EXPECT_EQ(S.Digits, 4);
  EXPECT_EQ(S.SampleFormat, sfZeroFill);
  EXPECT_EQ(S.WhatDraw, wdAll & ~wdTable);
  EXPECT_EQ(S.SpectrumView, 0);
  EXPECT_DOUBLE_EQ(S.CoefWindowWidth, 0.5);
  EXPECT_EQ(S.SpectralWindow, swHann);
  EXPECT_EQ(S.AutoCorrelationEstimator, estUnbiased);
  EXPECT_FALSE(F->StatisticsPages->isTabVisible(spTable));
  EXPECT_EQ(Bars(F->Signals[0]->GistogramSeries)->count(), 9);

  // "Отмена" after a change: the window keeps its settings.
  Shown = false;
  QTimer::singleShot(0, [&] {
    auto* D = dynamic_cast<TOptionsDialog*>(QApplication::activeModalWidget());
    if (D == nullptr) return;
    Shown = true;
    EXPECT_EQ(D->seRows->value(), 9);
    EXPECT_FALSE(D->cbAuto->isChecked());
    Type(D->seRows, "5");
    QPushButton* Cancel = Button(*D, "Отмена");
    ASSERT_NE(Cancel, nullptr);
    Click(Cancel);
  });
  Click(Settings);
  ASSERT_TRUE(Shown);
  EXPECT_EQ(F->Settings.RowsCount, 9);
  EXPECT_EQ(Bars(F->Signals[0]->GistogramSeries)->count(), 9);
}

TEST_F(StatisticsForm, SpreadsheetExportHoldsTheHistogram) {
  auto F = WithSignals();
  F->StatisticsPages->setCurrentIndex(spTable);
  std::string Title;
  EXPECT_TRUE(F->ExportCharts(Title).empty());
  F->StatisticsPages->setCurrentIndex(spHistogram);
  F->Variables->clearSelection();
  F->Variables->topLevelItem(1)->setSelected(true);
  TVXChartArray A = F->ExportCharts(Title);
  ASSERT_EQ(A.size(), 1u);
  EXPECT_EQ(A[0].Name, "noise");
  EXPECT_EQ(A[0].XTitle, LoadString(515));
  const TGistogram& G = F->Signals[1]->Histogram;
  ASSERT_EQ(A[0].Y->size(), G.Counts.size());
  for (size_t j = 0; j < G.Counts.size(); ++j)
    EXPECT_FLOAT_EQ((*A[0].Y)[j], float(G.Counts[j] / (G.Count * G.Width)));
  // The sheet of the written workbook holds the bar heights.
  const std::filesystem::path File = ChartToExcel(A, Title);
  ASSERT_FALSE(File.empty());
  const TProcessResult R =
      RunAndCapture("unzip", {"-p", File.string(), "xl/worksheets/sheet1.xml"});
  std::filesystem::remove(File);
  ASSERT_TRUE(R.Ok());
  size_t Found = 0;
  for (float v : *A[0].Y) {
    char Buf[64];
    std::snprintf(Buf, sizeof Buf, "<v>%.9g", double(v));
    std::string S(Buf);
    // The cell text starts with the float's first digits.
    if (R.Output.find(S.substr(0, 9)) != std::string::npos) ++Found;
  }
  EXPECT_EQ(Found, A[0].Y->size());
}

// Every page of the window with the two signals, and the settings dialog.
TEST_F(StatisticsForm, WindowsRenderForTheScreenshots) {
  const char* Env = std::getenv("VX_SCREENS_DIR");
  const std::filesystem::path Out =
      Env && *Env ? Env : std::filesystem::path(VX_BUILD_ROOT) / "screens";
  std::filesystem::create_directories(Out);
  // At the window's own size: its tabs, list and table read whole.
  auto F = WithSignals();
  F->show();
  for (int P = 0; P <= spTable; ++P) {
    F->StatisticsPages->setCurrentIndex(P);
    QApplication::processEvents();
    SaveScreen(*F, "statistics_page" + std::to_string(P) + ".png", true);
  }
  TOptionsDialog D(F.get());
  D.LoadFrom(F->Settings);
  for (int P = 0; P < 3; ++P) {
    D.Pages->setCurrentIndex(P);
    D.show();
    QApplication::processEvents();
    SaveScreen(D, "statistics_settings" + std::to_string(P) + ".png", true);
  }
  // With the shipped language table neither the window nor its settings
  // show an English caption: only the signals' names stay Latin.
  for (const QWidget* Shown :
       {static_cast<const QWidget*>(F.get()), static_cast<const QWidget*>(&D)}) {
    const auto English = CaptionLanguage::EnglishCaptions(Shown, {"Ex", "Ey"});
    EXPECT_TRUE(English.empty()) << ::testing::PrintToString(English);
  }
}

// Colours cycle through the 16 standard ones; the colour dialog recolours
// a signal's bars and curves; no tab without WhatDraw bits; the table page
// disables the export.
TEST_F(StatisticsForm, ColoursTabsAndMenuStates) {
  RegWriteInteger(std::string(StatisticsRegistryKey) + "\\WhatDraw", 0);
  TStatisticsForm F;
  F.setAttribute(Qt::WA_DeleteOnClose, false);
  for (int i = 0; i < 7; ++i) EXPECT_FALSE(F.StatisticsPages->isTabVisible(i)) << i;
  std::vector<float> Y = {1, 2, 4, 3};
  for (int i = 0; i < 17; ++i) F.AddVariable(*MakeVar('v' + std::to_string(i), "", Y));
  ASSERT_EQ(F.Signals.size(), 17u);
  EXPECT_EQ(F.StatisticsList->topLevelItemCount(), 17);
  EXPECT_EQ(F.Signals[16]->Color, uint32_t(StandardColors[0]));
  EXPECT_EQ(F.Signals[15]->Color, uint32_t(StandardColors[15]));
  // Nothing is drawn without pages.
  EXPECT_EQ(F.Signals[0]->GistogramSeries, nullptr);
  EXPECT_EQ(F.Signals[0]->Curves[1], nullptr);

  RegWriteInteger(std::string(StatisticsRegistryKey) + "\\WhatDraw", wdAll);
  auto G = WithSignals();
  ASSERT_TRUE(G->Signals[0]->GistogramSeries);
  G->ExecColorDialog = [](TClrDlgFrm& D) {
    EXPECT_EQ(D.ColorBox->currentIndex(), 0);  // the sine is black
    D.ColorBox->setCurrentIndex(9);
    return true;
  };
  G->ChangeColor(0);
  EXPECT_EQ(G->Signals[0]->Color, uint32_t(StandardColors[9]));
  EXPECT_EQ(G->Signals[0]->GistogramSeries->brush().color().rgb(), QColor(255, 0, 0).rgb());
  EXPECT_EQ(G->Signals[0]->Curves[1]->GetColor(), StandardColors[9]);

  G->Variables->clearSelection();
  G->Variables->topLevelItem(0)->setSelected(true);
  G->StatisticsPages->setCurrentIndex(spTable);
  G->PopupMenuPopup();
  EXPECT_FALSE(G->miExcel->isEnabled());
  EXPECT_FALSE(G->btnCopyImage->isEnabled());
  EXPECT_FALSE(G->miCopy->isEnabled());
  G->StatisticsPages->setCurrentIndex(spDensity);
  G->PopupMenuPopup();
  EXPECT_TRUE(G->miExcel->isEnabled());
  EXPECT_TRUE(G->miCopy->isEnabled());
  EXPECT_TRUE(G->btnCopyImage->isEnabled());
  // The density page exports the selected curve, within the window's
  // interval when that is on.
  TVXDragDropGraphs* D = G->GraphWindows[1];
  D->IntervalShown = true;
  D->IntervalLeft = 1.5f;
  D->IntervalRight = 2.5f;
  std::string Title;
  const TVXChartArray A = G->ExportCharts(Title);
  ASSERT_EQ(A.size(), 1u);
  EXPECT_EQ(A[0].Name, "sine");
  const TCustomGraphVar* P = G->Signals[0]->Curves[1];
  size_t Inside = 0;
  for (float x : P->X) Inside += x >= 1.5f && x <= 2.5f;
  ASSERT_EQ(A[0].X->size(), Inside);
  for (float x : *A[0].X) EXPECT_TRUE(x >= 1.5f && x <= 2.5f);
  // Comment names: name and comment joined.
  G->xlsComment = true;
  EXPECT_EQ(G->ExportCharts(Title)[0].Name, "sine - синус 2 Hz");
  G->xlsName = false;
  EXPECT_EQ(G->ExportCharts(Title)[0].Name, "синус 2 Hz");
}

// A drag from a list of variables adds its variable; one that starts in
// the window itself (the list of a graph page) is refused. The text of the
// selected curves of a graph page goes to a file.
TEST_F(StatisticsForm, DropEventsAndTextFiles) {
  TStatisticsForm F;
  F.setAttribute(Qt::WA_DeleteOnClose, false);
  auto A = MakeVar("sine", "2 Hz", Sine());
  auto L = ListOf({A.get()});
  EXPECT_TRUE(DropFrom(*L, F));
  ASSERT_EQ(F.Signals.size(), 1u);
  TVXListView* Own = F.GraphWindows[0]->ListView;
  ASSERT_GT(Own->topLevelItemCount(), 0);
  EXPECT_FALSE(DropFrom(*Own, F));
  EXPECT_EQ(F.Signals.size(), 1u);

  const std::filesystem::path File = Dir / "values.txt";
  TFileDialogHookScope Hook([&](const TFileDialogRequest&, std::string& Chosen) {
    Chosen = File.string();
    return true;
  });
  F.StatisticsPages->setCurrentIndex(spTable);
  EXPECT_FALSE(F.SaveCurvesText(false));
  EXPECT_FALSE(std::filesystem::exists(File));
  F.StatisticsPages->setCurrentIndex(spCorrelation);
  ASSERT_TRUE(F.SaveCurvesText(false));
  std::string Text;
  ASSERT_TRUE(ReadFileBytes(File, Text));
  EXPECT_EQ(Text, F.CurvesText(false));
  // One line per correlation lag after the heading lines.
  const size_t Lines = size_t(std::count(Text.begin(), Text.end(), '\n'));
  EXPECT_GE(Lines, F.Signals[0]->Curves[0]->X.size());
  // A file that exists is replaced only after the question of text 224
  // naming it: answered No, it stays byte for byte (the dialog, given the
  // refused name again, ends); answered Yes, it is written anew.
  {
    const std::string Old = "the user's file\n";
    std::string Question = LoadString(224);
    Question.replace(Question.find("%s"), 2, File.string());
    const bool Silent = SilentMessageBoxes();
    SetSilentMessageBoxes(false);
    for (const int32_t Answer : {mrNo, mrYes}) {
      SCOPED_TRACE(Answer == mrYes ? "Yes" : "No");
      std::ofstream(File, std::ios::binary) << Old;
      std::vector<std::string> Asked;
      const TMessageBoxHook OldBox = SetMessageBoxHook([&](const TMessageBoxRequest& Q) {
        Asked.push_back(Q.Text);
        TMessageBoxAnswer R;
        R.ModalResult = Answer;
        return R;
      });
      F.miSaveText->trigger();
      SetMessageBoxHook(OldBox);
      EXPECT_EQ(Asked, std::vector<std::string>{Question});
      std::string Now;
      ASSERT_TRUE(ReadFileBytes(File, Now));
      EXPECT_EQ(Now == Old, Answer == mrNo);
    }
    SetSilentMessageBoxes(Silent);
  }
}

// The shell's callbacks: registration at once for a visible window, the
// close callback after the settings are written.
TEST_F(StatisticsForm, ShellCallbacks) {
  auto* F = OpenStatisticsWindow(nullptr);
  QWidget* Registered = nullptr;
  int Data = 0;
  void* Got = nullptr;
  F->SetRegisterCallback([&](void* D, QWidget* W) { Got = D, Registered = W; }, &Data);
  EXPECT_EQ(Registered, F);
  EXPECT_EQ(Got, &Data);
  F->Settings.RowsCount = 5;
  bool Stored = false;
  F->CloseCallback = [&](QWidget*) {
    Stored = RegReadInteger(std::string(StatisticsRegistryKey) + "\\RowsCount", -1) == 5;
  };
  F->close();  // frees the window
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(Stored);
  TVXStatisticsForm Hidden;
  Registered = nullptr;
  Hidden.SetRegisterCallback([&](void*, QWidget* W) { Registered = W; }, nullptr);
  EXPECT_EQ(Registered, nullptr);
}

namespace {

// The list's pop-up menu by right clicks, one row per item, each checked on
// the rows and signals: "Выделить все", the "Скрыть/Показать" items,
// "Копировать в буфер экстремумы" on the density page, "Настройки
// статистики...", "Удалить" of the selected row and "Удалить все".
TEST_F(StatisticsForm, TheListsMenuByRightClicks) {
  auto F = WithSignals();
  F->resize(900, 600);
  F->show();
  QApplication::processEvents();
  ASSERT_EQ(F->Signals.size(), 2u);
  QTreeWidget* L = F->Variables;
  // A right click on row Row (the list's middle when -1), then a click on
  // Item, in the submenu Sub when given.
  auto Pick = [&](int Row, const QString& Item, const QString& Sub = {}) {
    QWidget* V = L->viewport();
    if (Row >= 0) {
      const QPoint R = L->visualItemRect(L->topLevelItem(Row)).center();
      QTest::mouseClick(V, Qt::LeftButton, Qt::NoModifier, R);
    }
    const QPoint At = Row >= 0 ? L->visualItemRect(L->topLevelItem(Row)).center()
                               : QPoint(V->width() / 2, V->height() - 4);
    QContextMenuEvent E(QContextMenuEvent::Mouse, At, V->mapToGlobal(At));
    QApplication::sendEvent(V, &E);
    QApplication::processEvents();
    auto* M = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(M, nullptr);
    auto Find = [](QMenu* In, const QString& Text) -> QAction* {
      for (QAction* A : In->actions())
        if (A->text() == Text) return A;
      return nullptr;
    };
    if (!Sub.isEmpty()) {
      QAction* S = Find(M, Sub);
      ASSERT_NE(S, nullptr) << Sub.toStdString();
      M->setActiveAction(S);
      QTest::keyClick(M, Qt::Key_Right);
      QApplication::processEvents();
      M = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      ASSERT_NE(M, nullptr);
    }
    QAction* A = Find(M, Item);
    ASSERT_NE(A, nullptr) << Item.toStdString();
    ASSERT_TRUE(A->isEnabled()) << Item.toStdString();
    QTest::mouseClick(M, Qt::LeftButton, Qt::NoModifier, M->actionGeometry(A).center());
    QApplication::processEvents();
  };
  auto Checked = [&] {
    std::vector<bool> C;
    for (int i = 0; i < L->topLevelItemCount(); ++i)
      C.push_back(L->topLevelItem(i)->checkState(0) == Qt::Checked);
    return C;
  };
  const QString HideShow = "Скрыть/Показать";
  bool Shown = false;
  // The modal window that the next step opens, answered by Act once it shows.
  QTimer Poll;
  Poll.setInterval(20);
  const auto Answer = [&](std::function<void(QDialog*)> Act) {
    QObject::disconnect(&Poll, nullptr, nullptr, nullptr);
    QObject::connect(&Poll, &QTimer::timeout, [&Poll, Act] {
      auto* D = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (D == nullptr || !D->isVisible()) return;
      Poll.stop();
      Act(D);
      if (D->isVisible()) D->reject();
    });
    Poll.start();
  };
  const auto ButtonOf = [](QDialog* D, const QString& Text) -> QWidget* {
    for (QPushButton* B : D->findChildren<QPushButton*>())
      if (B->text() == Text) return B;
    return D;
  };
  const auto Rgb = [](uint32_t C) {
    return QColor(int(C & 0xFF), int((C >> 8) & 0xFF), int((C >> 16) & 0xFF)).rgb();
  };
  const auto SwatchOf = [&](int Row) {
    return L->topLevelItem(Row)->icon(0).pixmap(12, 12).toImage().pixel(6, 6);
  };
  // Item of the row's menu, its save dialog given Name typed and Enter.
  const auto SaveThroughTheDialog = [&](int Row, const QString& Item,
                                        const std::filesystem::path& Name) {
    const bool Silent = SilentMessageBoxes();
    SetSilentMessageBoxes(false);
    bool Seen = false;
    Answer([Name, &Seen](QDialog* D) {
      Seen = TypeIntoFileDialog(D, QString::fromStdString(Name.string()), Qt::Key_Return);
    });
    Pick(Row, Item);
    SetSilentMessageBoxes(Silent);
    EXPECT_TRUE(Seen) << "the save dialog";
  };
  std::pair<int, int> Color{-1, -1};
  uint32_t Kept = 0;
  struct TRow {
    const char* What;
    std::function<void()> Act, Check;
  };
  const std::vector<TRow> Rows = {
      {"\"Выделить все\"", [&] { Pick(-1, "Выделить все"); },
       [&] { EXPECT_EQ(L->selectedItems().size(), 2); }},
      {"\"Скрыть все\"", [&] { Pick(-1, "Скрыть все", HideShow); },
       [&] {
         EXPECT_EQ(Checked(), (std::vector<bool>{false, false}));
       }},
      {"\"Показать выделенные\" on the second row",
       [&] { Pick(1, "Показать выделенные", HideShow); },
       [&] {
         EXPECT_EQ(Checked(), (std::vector<bool>{false, true}));
       }},
      {"\"Показать все\"", [&] { Pick(0, "Показать все", HideShow); },
       [&] {
         EXPECT_EQ(Checked(), (std::vector<bool>{true, true}));
       }},
      {"\"Скрыть выделенные\" on the first row", [&] { Pick(0, "Скрыть выделенные", HideShow); },
       [&] {
         EXPECT_EQ(Checked(), (std::vector<bool>{false, true}));
       }},
      {"\"Копировать в буфер экстремумы\" on the density page",
       [&] {
         Pick(0, "Показать все", HideShow);
         F->StatisticsPages->setCurrentIndex(spDensity);
         QApplication::clipboard()->clear();
         Pick(0, "Копировать в буфер экстремумы");
       },
       [&] { EXPECT_FALSE(QApplication::clipboard()->text().isEmpty()); }},
      {"\"Настройки статистики...\", left by Esc",
       [&] {
         Shown = false;
         // Looked for until it shows (the menu's click opens it).
         QTimer Poll;
         Poll.setInterval(20);
         QObject::connect(&Poll, &QTimer::timeout, [&Shown, &Poll] {
           auto* D = dynamic_cast<TOptionsDialog*>(QApplication::activeModalWidget());
           if (D == nullptr) return;
           Poll.stop();
           Shown = true;
           QTest::keyClick(D, Qt::Key_Escape);
         });
         Poll.start();
         Pick(0, "Настройки статистики...");
       },
       [&] {
         EXPECT_TRUE(Shown);
         EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
       }},
      {"\"Изменить цвет...\" on the first row: the colour two down, \"OK\"",
       [&] {
         Color = {-1, -1};
         Answer([&](QDialog* D) {
           auto* C = dynamic_cast<TClrDlgFrm*>(D);
           if (C == nullptr) return;
           Color.first = C->ColorBox->currentIndex();
           C->ColorBox->setFocus();
           QTest::keyClick(C->ColorBox, Qt::Key_Down);
           QTest::keyClick(C->ColorBox, Qt::Key_Down);
           Color.second = C->ColorBox->currentIndex();
           ClickControl(ButtonOf(D, "OK"));
         });
         Pick(0, "Изменить цвет...");
       },
       [&] {
         ASSERT_GE(Color.first, 0);
         EXPECT_EQ(Color.second, Color.first + 2);
         EXPECT_EQ(F->Signals[0]->Color, uint32_t(StandardColors[size_t(Color.second)]));
         EXPECT_EQ(ColorToImageIndex(TColor(F->Signals[0]->Color)), Color.second);
         EXPECT_EQ(SwatchOf(0), Rgb(F->Signals[0]->Color));
       }},
      {"a double click on the second row: the colour one down, \"Отмена\" keeps it",
       [&] {
         Kept = F->Signals[1]->Color;
         Color = {-1, -1};
         Answer([&](QDialog* D) {
           auto* C = dynamic_cast<TClrDlgFrm*>(D);
           if (C == nullptr) return;
           Color.first = C->ColorBox->currentIndex();
           C->ColorBox->setFocus();
           QTest::keyClick(C->ColorBox, Qt::Key_Down);
           ClickControl(ButtonOf(D, "Отмена"));
         });
         const QPoint At = L->visualItemRect(L->topLevelItem(1)).center();
         QTest::mouseClick(L->viewport(), Qt::LeftButton, Qt::NoModifier, At);
         QTest::mouseDClick(L->viewport(), Qt::LeftButton, Qt::NoModifier, At);
         QApplication::processEvents();
       },
       [&] {
         EXPECT_EQ(Color.first, ColorToImageIndex(TColor(Kept)));
         EXPECT_EQ(F->Signals[1]->Color, Kept);
         EXPECT_EQ(SwatchOf(1), Rgb(Kept));
       }},
      {"\"Сохранить в текстовый файл\" on the correlation page: the name typed, Enter",
       [&] {
         F->StatisticsPages->setCurrentIndex(spCorrelation);
         SaveThroughTheDialog(0, "Сохранить в текстовый файл", Dir / "values");
       },
       [&] {
         std::string Text;
         ASSERT_TRUE(ReadFileBytes(Dir / "values.txt", Text));
         EXPECT_FALSE(Text.empty());
         EXPECT_EQ(Text, F->CurvesText(false));
       }},
      {"\"Сохранить экстремумы в текстовый файл\": the name typed, Enter",
       [&] { SaveThroughTheDialog(0, "Сохранить экстремумы в текстовый файл", Dir / "extrema"); },
       [&] {
         std::string Text;
         ASSERT_TRUE(ReadFileBytes(Dir / "extrema.txt", Text));
         EXPECT_FALSE(Text.empty());
         EXPECT_EQ(Text, F->CurvesText(true));
       }},
      {"\"Удалить\" on the first row", [&] { Pick(0, "Удалить"); },
       [&] {
         ASSERT_EQ(F->Signals.size(), 1u);
         EXPECT_EQ(L->topLevelItemCount(), 1);
         EXPECT_EQ(F->Signals[0]->Name, "noise");
       }},
      {"\"Удалить все\"", [&] { Pick(-1, "Удалить все"); },
       [&] {
         EXPECT_TRUE(F->Signals.empty());
         EXPECT_EQ(L->topLevelItemCount(), 0);
       }},
  };
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.What);
    R.Act();
    R.Check();
  }
}

}  // namespace
