#include <gtest/gtest.h>

#include "platform/ui/tests/UiTestApp.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "graphs/plot/GraphRes.h"
#include "graphs/plot/ui/VXCustomGraphs.h"

namespace {

QApplication& AppCustomgraphs() { return *EnsureWidgetApp(); }

// A window whose paint box is W x H pixels, axes X and Y as given.
struct TGraphFixture {
  TVXCustomGraphs G;
  TGraphFixture(int W, int H, double X0, double X1, double Y0, double Y1) {
    G.PaintBox->resize(W, H);
    G.PanelDrawResize();
    G.XAxis.SetRange(false, X0, X1);
    G.YAxis.SetRange(false, Y0, Y1);
  }
  bool HasText(const std::string& T) const {
    for (const TDrawnText& D : G.DrawnTexts)
      if (D.Text == T) return true;
    return false;
  }
};

class CustomGraphs : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    AppCustomgraphs();
    LoadGraphRes(std::filesystem::path(VX_SOURCE_ROOT) / "lang");
  }
};

TEST_F(CustomGraphs, LabelsOfAHundredsAxis) {
  // X 0..250 over a 300-pixel plot: step 100, decade 2 -> labels 1 and 2
  // with the factor *10 and exponent 2.
  TGraphFixture F(345, 200, 0, 250, 1, 2);
  QImage Img = F.G.RenderImage();
  EXPECT_EQ(F.G.PlotWidth(), 300);
  EXPECT_TRUE(F.HasText("1"));
  EXPECT_TRUE(F.HasText("2"));
  EXPECT_TRUE(F.HasText("*10"));
  EXPECT_EQ(F.G.StatusText(2), "Ex=2");
  EXPECT_EQ(F.G.StatusText(3), "");
  // X labels sit centred on their grid columns 120 and 240 pixels right of
  // the plot's left edge, below the axis at the plot's bottom (Y 1..2 has
  // no zero).
  int Found = 0;
  for (const TDrawnText& D : F.G.DrawnTexts) {
    if (D.Text == "1" && D.Rect.top() == 15 + 170 + 3) {
      EXPECT_NEAR(D.Rect.center().x(), 30 + 120, 1);
      ++Found;
    }
    if (D.Text == "2" && D.Rect.top() == 15 + 170 + 3) {
      EXPECT_NEAR(D.Rect.center().x(), 30 + 240, 1);
      ++Found;
    }
  }
  EXPECT_EQ(Found, 2);
  // The label "1" is really painted: fore colour inside its rectangle.
  bool Ink = false;
  for (const TDrawnText& D : F.G.DrawnTexts)
    if (D.Text == "1" && D.Rect.top() == 188)
      for (int x = D.Rect.left(); x <= D.Rect.right(); ++x)
        for (int y = D.Rect.top(); y <= D.Rect.bottom(); ++y)
          if (Img.pixelColor(x, y) != QColor(Qt::white)) Ink = true;
  EXPECT_TRUE(Ink);
}

TEST_F(CustomGraphs, CrowdedXLabelsAreThinned) {
  // 0..1e6 at a forced step of 1 over 400 pixels: labels 1E..., wide; a
  // step of 0.02e6 gives 50 grid columns 8 pixels apart, so most labels
  // must be dropped and no two kept ones come within 5 pixels.
  TGraphFixture F(445, 200, 0, 1e6, 1, 2);
  F.G.AutoStepX = false;
  F.G.StepX = 2e4;
  F.G.RenderImage();
  std::vector<QRect> X;
  for (const TDrawnText& D : F.G.DrawnTexts)
    if (D.Rect.top() == 15 + 170 + 3 && D.Text != "0") X.push_back(D.Rect);  // not the origin
  ASSERT_GE(X.size(), 3u);
  EXPECT_LT(X.size(), 40u);
  for (size_t i = 1; i < X.size(); ++i)
    EXPECT_GT(X[i].left() - 5, X[i - 1].left() + X[i - 1].width());
  EXPECT_EQ(F.G.StatusText(2), "Ex=6");
}

// Every X label lies inside the drawing, also the last one at the plot's
// right edge.
TEST_F(CustomGraphs, LastXLabelStaysInsideTheDrawing) {
  struct TCase {
    double X0, X1;
  };
  for (const TCase C : {TCase{0, 1.125}, TCase{0, 12.5}, TCase{-2.5e-3, 1.25e-2}, TCase{0, 1e3}}) {
    SCOPED_TRACE(C.X1);
    TGraphFixture F(345, 200, C.X0, C.X1, 1, 2);
    F.G.RenderImage();
    int Labels = 0;
    for (const TDrawnText& D : F.G.DrawnTexts) {
      if (D.Rect.top() != 15 + 170 + 3 || D.Text == "0") continue;
      ++Labels;
      EXPECT_GE(D.Rect.left(), 0) << D.Text;
      EXPECT_LT(D.Rect.right(), 345) << D.Text;
    }
    EXPECT_GE(Labels, 2);
  }
}

// The label of the last tick, at the plot's right edge: where the X labels
// stand under the plot (a Y range above or below 0), it stands centred on
// that tick also in a large font, the right margin leaving room for its
// right half, whose pixels lie inside the window; where they hang on the X
// axis inside the plot (a Y range across 0), it stays whole left of the
// frame's right line, which is drawn over the labels.
TEST_F(CustomGraphs, LastXLabelCentredOnTheRightEdge) {
  struct TCase {
    double X1;
    int32_t Font;
    const char* Edge;  // the label of the tick at the plot's right edge
  };
  struct TYRange {
    const char* Name;
    double Y0, Y1;
  };
  for (const TYRange Y : {TYRange{"above 0", 1, 2}, TYRange{"across 0", -1, 1},
                          TYRange{"below 0", -2, -1}, TYRange{"across 0, low", -0.008, 0.008}})
    for (const TCase C :
         {TCase{5, 7, "0.5"}, TCase{5, 18, "0.5"}, TCase{2, 16, "2"}, TCase{0.4, 14, "0.4"},
          TCase{1e3, 20, "1"}, TCase{2e-3, 18, "2"}, TCase{1, 7, "1"}}) {
      SCOPED_TRACE(testing::Message() << C.X1 << " at " << C.Font << ", Y " << Y.Name);
      const bool Inside = Y.Y0 < 0 && Y.Y1 > 0;
      // A label one stroke wide hides under the line it is centred on.
      if (!Inside && C.Edge == std::string("1") && C.Font < 10) continue;
      TVXCustomGraphs G;
      G.resize(460, 300);
      G.SetFontSize(C.Font);
      G.show();
      QApplication::processEvents();
      G.XAxis.SetRange(false, 0, C.X1);
      G.YAxis.SetRange(false, Y.Y0, Y.Y1);
      G.PanelDrawResize();
      const QImage I = G.grab().toImage();
      ASSERT_EQ(G.PaintBox->mapTo(&G, QPoint(0, 0)), QPoint(0, 0));
      const int32_t Bottom = G.TopMargin + G.DrawnPlotHeight();
      // Under the plot, or hanging on the X axis inside it.
      const int32_t Row =
          Inside
              ? G.TopMargin + int32_t(std::lround(G.DrawnPlotHeight() * Y.Y1 / (Y.Y1 - Y.Y0))) + 3
              : Bottom + 3;
      const int32_t Edge = G.DrawnLeftMargin() + G.DrawnPlotWidth();
      const TDrawnText* Last = nullptr;
      for (const TDrawnText& D : G.DrawnTexts) {
        if (std::abs(D.Rect.top() - Row) > 1 || D.Text == "0") continue;
        if (!Last || D.Rect.left() > Last->Rect.left()) Last = &D;
        // Inside the plot no label reaches either side line of the frame.
        if (Inside) {
          EXPECT_LT(D.Rect.right(), Edge - G.FrameWidth / 2) << D.Text;
          EXPECT_GT(D.Rect.left(), G.DrawnLeftMargin() + G.FrameWidth / 2) << D.Text;
        }
      }
      ASSERT_NE(Last, nullptr);
      if (Inside) {
        // The edge's value stands whole left of the line, its ink its own
        // (in a large font it may give way to its neighbour instead).
        if (C.Font <= 14) {
          EXPECT_EQ(Last->Text, C.Edge);
        }
        int32_t Ink = 0;
        for (int y = Last->Rect.top(); y <= Last->Rect.bottom(); ++y)
          for (int x = Last->Rect.left(); x <= Last->Rect.right(); ++x)
            Ink += I.pixelColor(x, y) != G.BackColor;
        EXPECT_GT(Ink, 3) << Last->Text;
        continue;
      }
      EXPECT_EQ(Last->Text, C.Edge);
      EXPECT_NEAR(Last->Rect.left() + Last->Rect.width() / 2.0, Edge, 1) << Last->Text;
      // The ink right of the edge: the label's right half, inside the window.
      int32_t Right = -1;
      for (int y = Row; y < Row + Last->Rect.height() && y < G.PaintBox->height(); ++y)
        for (int x = Edge + 2; x < I.width(); ++x)
          if (I.pixelColor(x, y) != G.BackColor) Right = std::max(Right, x);
      EXPECT_GE(Right, Edge + 2) << Last->Text;
      EXPECT_LE(Right, Last->Rect.right() + 1) << Last->Text;
      EXPECT_LT(Right, G.PaintBox->width() - 1) << Last->Text;
    }
}

// Every Y label, negative ones with their minus sign, lies whole inside the
// drawing: the left margin widens to the widest label (never beyond a
// quarter of the drawing), the user's margin stays as set, and the plot,
// its frame and the pixel mapping move with the widened margin.
TEST_F(CustomGraphs, YLabelsKeepTheirMinusSign) {
  struct TCase {
    double Y0, Y1;
    int32_t Font;
    bool AutoScale;        // off: the labels carry the values themselves
    const char* Negative;  // a label wider than the set margin, drawn whole
  };
  for (const TCase C :
       {TCase{-0.008, 0.008, 7, false, "-0.008"}, TCase{-0.008, 0.008, 12, false, "-0.004"},
        TCase{-1234, -1000, 9, false, "-1200"}, TCase{-2.5e-5, 1e-5, 7, false, "-0.00002"},
        TCase{1, 2, 7, true, nullptr}, TCase{-2, 2, 7, true, nullptr}}) {
    SCOPED_TRACE(testing::Message() << C.Y0 << ".." << C.Y1 << " at " << C.Font);
    TGraphFixture F(400, 300, 0.5, 1, C.Y0, C.Y1);
    F.G.SetFontSize(C.Font);
    F.G.AutoScaleY = C.AutoScale;
    const QImage Img = F.G.RenderImage();
    EXPECT_EQ(F.G.LeftMargin, 30);
    int32_t YLabels = 0;
    std::string Texts;
    for (const TDrawnText& D : F.G.DrawnTexts) {
      if (D.Rect.right() >= F.G.DrawnLeftMargin()) continue;  // not left of the plot
      ++YLabels;
      Texts += " " + D.Text;
      EXPECT_GE(D.Rect.left(), 0) << D.Text;
      // Its ink starts inside the drawing: a minus sign is painted.
      bool Ink = false;
      for (int y = D.Rect.top(); y <= D.Rect.bottom() && !Ink; ++y)
        for (int x = std::max(0, D.Rect.left()); x < D.Rect.left() + 3 && !Ink; ++x)
          Ink = Img.pixelColor(x, y) != F.G.BackColor;
      EXPECT_TRUE(Ink) << D.Text;
    }
    EXPECT_GE(YLabels, 3) << Texts;
    if (C.Negative) {
      EXPECT_TRUE(F.HasText(C.Negative)) << Texts;
      EXPECT_GT(F.G.DrawnLeftMargin(), F.G.LeftMargin) << Texts;
    } else {
      EXPECT_EQ(F.G.DrawnLeftMargin(), F.G.LeftMargin) << Texts;
    }
    EXPECT_LE(F.G.LabelRoomLeft, 400 / 4 - 30);
    // The plot and the mapping start at the widened margin.
    int32_t PX, PY;
    F.G.GraphToPixel(PX, PY, 0.5, C.Y1);
    EXPECT_EQ(PX, F.G.DrawnLeftMargin());
    EXPECT_EQ(F.G.DrawnPlotWidth(), 400 - F.G.DrawnLeftMargin() - F.G.DrawnRightMargin());
  }
}

TEST_F(CustomGraphs, NarrowPlotHasNoGridOrLabels) {
  TGraphFixture F(100, 300, 1, 2, 1, 2);  // plot 55 wide: only Y labels
  F.G.RenderImage();
  EXPECT_FALSE(F.G.DrawnTexts.empty());
  for (const TDrawnText& D : F.G.DrawnTexts) EXPECT_LT(D.Rect.right(), 30) << D.Text;
}

TEST_F(CustomGraphs, PixelMapping) {
  TGraphFixture F(345, 200, 0, 3, 0, 1);  // 300 pixels over 0..3: u = 0.01
  double X, Y;
  F.G.PixelToGraph(30 + 100, 15, X, Y);
  EXPECT_DOUBLE_EQ(X, 1.0);
  EXPECT_DOUBLE_EQ(Y, 1.0);
  F.G.XAxis.SetRange(false, 0.00012345, 3.00012345);
  F.G.PixelToGraph(30 + 1, 15 + 170, X, Y);
  EXPECT_NEAR(X, 0.010, 1e-12);  // 0.01012345 rounded to 0.001
  EXPECT_NEAR(Y, 0.0, 1e-12);
  int PX, PY;
  F.G.GraphToPixel(PX, PY, 1e9, -1e9);
  EXPECT_EQ(PX, 30 + 2000);
  EXPECT_EQ(PY, 15 + 2000);
  F.G.GraphToPixel(PX, PY, -1e9, 1e9);
  EXPECT_EQ(PX, 30 - 2000);
  EXPECT_EQ(PY, 15 - 2000);
  F.G.YAxis.Min = F.G.YAxis.Max = 1;  // zero span: no failure, both zero
  F.G.PixelToGraph(100, 100, X, Y);
  EXPECT_EQ(X, 0.0);
  EXPECT_EQ(Y, 0.0);
  F.G.RenderImage();  // draws without a crash
}

TEST_F(CustomGraphs, HitTest) {
  QRect R(QPoint(30, 15), QPoint(330, 185));
  struct {
    int X, Y, Result, Border;
  } Cases[] = {{100, 100, 0, 4}, {10, 100, 2, 4},  {30, 100, 1, 0}, {331, 100, 1, 1},
               {100, 14, 1, 2},  {100, 186, 1, 3}, {31, 16, 1, 2},  {100, 200, 2, 4}};
  for (const auto& C : Cases) {
    int B = -1;
    EXPECT_EQ(TVXCustomGraphs::HitTestFrame(C.X, C.Y, R, 1, B), C.Result) << C.X << "," << C.Y;
    EXPECT_EQ(B, C.Border) << C.X << "," << C.Y;
  }
}

TEST_F(CustomGraphs, PanAndZoomThroughTheHandlers) {
  TGraphFixture F(445, 300, 0, 4, 0, 3);  // 400 x 270: 0.01 units per pixel in X
  // Pan: left press inside, move 50 pixels right and 30 down.
  F.G.MouseDown(Qt::LeftButton, {}, 200, 100);
  EXPECT_EQ(F.G.MouseMode, 1);
  F.G.MouseMove(Qt::LeftButton, {}, 250, 130);
  F.G.MouseUp(Qt::LeftButton, {}, 250, 130);
  EXPECT_EQ(F.G.MouseMode, 0);
  EXPECT_NEAR(F.G.XAxis.Min, -0.5, 1e-9);
  EXPECT_NEAR(F.G.XAxis.Max, 3.5, 1e-9);
  const double v = 3.0 / 270;
  EXPECT_NEAR(F.G.YAxis.Min, 30 * v, 2e-3);
  EXPECT_NEAR(F.G.YAxis.Max, 3 + 30 * v, 2e-3);
  // Zoom: right press at the centre, 50 pixels right -> X in by 2, then 25
  // -> 1.5, relative to the range at the press.
  F.G.XAxis.SetRange(false, 0, 4);
  F.G.YAxis.SetRange(false, 0, 3);
  F.G.MouseDown(Qt::RightButton, {}, 30 + 100, 100);  // X = 1
  EXPECT_EQ(F.G.MouseMode, 2);
  F.G.MouseMove(Qt::RightButton, {}, 30 + 150, 100);
  EXPECT_NEAR(F.G.XAxis.Min, 0.5, 1e-9);
  EXPECT_NEAR(F.G.XAxis.Max, 2.5, 1e-9);
  EXPECT_DOUBLE_EQ(F.G.YAxis.Max, 3.0);
  F.G.MouseMove(Qt::RightButton, {}, 30 + 125, 100);
  EXPECT_NEAR(F.G.XAxis.Min, 1 - 1 / 1.5, 1e-9);
  EXPECT_NEAR(F.G.XAxis.Max, 1 + 3 / 1.5, 1e-9);
  F.G.MouseMove(Qt::RightButton, {}, 30 + 50, 100);  // left: zoom out by 2
  EXPECT_NEAR(F.G.XAxis.Min, -1, 1e-9);
  EXPECT_NEAR(F.G.XAxis.Max, 7, 1e-9);
  F.G.MouseMove({}, {}, 30 + 50, 100);  // button released elsewhere
  EXPECT_EQ(F.G.MouseMode, 0);
}

TEST_F(CustomGraphs, FrameZoomAndHistory) {
  TGraphFixture F(445, 300, 0, 4, 0, 3);
  F.G.btnFrameSelectClick();
  EXPECT_EQ(F.G.MouseMode, 3);
  F.G.btnFrameSelectClick();  // twice cancels
  EXPECT_EQ(F.G.MouseMode, 0);
  EXPECT_FALSE(F.G.btnFrameSelect->isChecked());
  // Shift + left drag from graph (1, 2) to (2, 1).
  auto Zoom = [&](double X1, double Y1, double X2, double Y2) {
    int PX1, PY1, PX2, PY2;
    F.G.GraphToPixel(PX1, PY1, X1, Y1);
    F.G.GraphToPixel(PX2, PY2, X2, Y2);
    F.G.MouseDown(Qt::LeftButton, Qt::ShiftModifier, PX1, PY1);
    F.G.MouseMove(Qt::LeftButton, Qt::ShiftModifier, PX2, PY2);
    F.G.MouseUp(Qt::LeftButton, Qt::ShiftModifier, PX2, PY2);
  };
  Zoom(1, 2, 2, 1);
  EXPECT_NEAR(F.G.XAxis.Min, 1, 1e-9);
  EXPECT_NEAR(F.G.XAxis.Max, 2, 1e-9);
  EXPECT_NEAR(F.G.YAxis.Min, 1, 2e-2);
  EXPECT_NEAR(F.G.YAxis.Max, 2, 2e-2);
  ASSERT_EQ(F.G.Views.size(), 2u);  // the view before the first zoom, then this one
  Zoom(1.25, 1.75, 1.5, 1.5);
  Zoom(1.3, 1.7, 1.4, 1.6);
  ASSERT_EQ(F.G.Views.size(), 4u);
  F.G.btnScaleBackClick();
  F.G.btnScaleBackClick();
  EXPECT_EQ(F.G.ViewIndex, 1);
  EXPECT_NEAR(F.G.XAxis.Min, 1, 1e-9);
  EXPECT_TRUE(F.G.btnScaleForward->isEnabled());
  Zoom(1.5, 1.5, 1.75, 1.25);  // inserted after view 1, later views stay
  ASSERT_EQ(F.G.Views.size(), 5u);
  EXPECT_EQ(F.G.ViewIndex, 2);
  EXPECT_TRUE(F.G.btnScaleForward->isEnabled());
  F.G.btnScaleForwardClick();
  EXPECT_NEAR(F.G.XAxis.Min, 1.25, 1e-9);
  F.G.btnScaleForwardClick();
  EXPECT_NEAR(F.G.XAxis.Min, 1.3, 1e-9);
  EXPECT_FALSE(F.G.btnScaleForward->isEnabled());
  // A frame released at its press point keeps the spans, centred there.
  double Span = F.G.XAxis.GetRange();
  int PX, PY;
  F.G.GraphToPixel(PX, PY, 1.35, 1.65);
  F.G.MouseDown(Qt::LeftButton, Qt::ShiftModifier, PX, PY);
  F.G.MouseUp(Qt::LeftButton, Qt::ShiftModifier, PX, PY);
  EXPECT_NEAR(F.G.XAxis.GetRange(), Span, 1e-9);
  EXPECT_EQ(F.G.Views.size(), 6u);
}

TEST_F(CustomGraphs, BorderDrags) {
  TGraphFixture F(400, 300, 0, 1, 0, 1);
  // Left border at x 30: drag to 0 is taken.
  F.G.MouseDown(Qt::LeftButton, {}, 30, 150);
  EXPECT_EQ(F.G.MouseMode, 4);
  F.G.MouseMove(Qt::LeftButton, {}, 0, 150);
  F.G.MouseUp(Qt::LeftButton, {}, 0, 150);
  EXPECT_EQ(F.G.LeftMargin, 0);
  // Right border at 385: drag to 400 (margin 0) is refused, to 390 taken,
  // to 200 (margin 200, not below a quarter) refused.
  F.G.MouseDown(Qt::LeftButton, {}, 385, 150);
  F.G.MouseMove(Qt::LeftButton, {}, 400, 150);
  EXPECT_EQ(F.G.RightMargin, 15);
  F.G.MouseMove(Qt::LeftButton, {}, 390, 150);
  EXPECT_EQ(F.G.RightMargin, 10);
  F.G.MouseMove(Qt::LeftButton, {}, 200, 150);
  EXPECT_EQ(F.G.RightMargin, 10);
  F.G.MouseUp(Qt::LeftButton, {}, 200, 150);
  // Shrinking to 100 pixels wide cuts margins to a quarter.
  F.G.SetLeftMargin(40);
  F.G.PaintBox->resize(100, 300);
  F.G.PanelDrawResize();
  EXPECT_EQ(F.G.LeftMargin, 25);
  EXPECT_EQ(F.G.RightMargin, 10);
}

TEST_F(CustomGraphs, UpdateBracketAndCaption) {
  TVXCustomGraphs G;
  EXPECT_EQ(G.windowTitle().toStdString(), GraphResString(30004));
  G.SetTitle("Run 1");
  EXPECT_EQ(G.windowTitle().toStdString(), GraphResString(30004) + " - Run 1");
  G.EndUpdate();  // unmatched: back to 0
  EXPECT_EQ(G.UpdateCount, 0);
  G.BeginUpdate();
  G.BeginUpdate();
  G.EndUpdate();
  EXPECT_TRUE(G.IsUpdating());
  G.EndUpdate();
  EXPECT_FALSE(G.IsUpdating());
  G.SkipMouseMove = true;
  G.PaintBox->resize(400, 300);
  G.PanelDrawResize();
  G.MouseMove({}, {}, 100, 100);
  EXPECT_EQ(G.StatusText(0), "");
  G.MouseMove({}, {}, 130, 100);
  EXPECT_FALSE(G.StatusText(0).isEmpty());
}

}  // namespace
