/*
 * Checks how TVXCurvesGraphs draws curves and fits its axes, partly by pixel colour and partly by
 * vertices. The CurvesGraphs fixture sizes the paint box to 400 x 300, Curve() adds data, and a
 * test sets the axis ranges before it draws. RenderImage() gives an image to look for pixels in,
 * while Record() draws the graph on a TRecordingDevice, whose engine keeps the integer polylines.
 * The last test renders four pictures from one window and changes its curves and axes in between,
 * so its steps build on each other.
 */
#include <gtest/gtest.h>

#include "foundation/ui/tests/ScreenShots.h"

#include "platform/ui/tests/UiTestApp.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPaintEngineState>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "graphs/plot/ui/VXCurvesGraphs.h"

namespace {

// SetUpTestSuite() calls this before the first fixture exists, because the member G holds widgets
// and Qt needs a QApplication before a widget is built.
QApplication& App() { return *EnsureWidgetApp(); }

// A paint device that keeps the polylines drawn on it.
class TRecordingEngine : public QPaintEngine {
 public:
  TRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  std::vector<std::vector<QPoint>> Polylines;
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState&) override {}
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawPolygon(const QPoint* Points, int Count, PolygonDrawMode Mode) override {
    if (Mode == PolylineMode) Polylines.emplace_back(Points, Points + Count);
  }
  // Shapes sent with fractional points are swallowed, so a graph that drew its curves with QPointF
  // would make Record() come back empty.
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
  void drawPath(const QPainterPath&) override {}
  Type type() const override { return QPaintEngine::User; }
};

class TRecordingDevice : public QPaintDevice {
 public:
  mutable TRecordingEngine Engine;
  QPaintEngine* paintEngine() const override { return &Engine; }

 protected:
  int metric(PaintDeviceMetric M) const override {
    switch (M) {
      case PdmWidth:
        return 400;
      case PdmHeight:
        return 300;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY:
        return 96;
      case PdmDepth:
        return 32;
      case PdmDevicePixelRatio:
        return 1;
      case PdmDevicePixelRatioScaled:
        return 1 * QPaintDevice::devicePixelRatioFScale();
      default:
        return 0;
    }
  }
};

class CurvesGraphs : public testing::Test {
 protected:
  static void SetUpTestSuite() { App(); }
  // 400 x 300 with margins 15/15/30/15: plot 355 x 270.
  void SetUp() override {
    G.PaintBox->resize(400, 300);
    G.PanelDrawResize();
  }
  TGraphCurve* Curve(const std::vector<float>& X, const std::vector<float>& Y,
                     TColor Color = RGBColor(255, 0, 0)) {
    auto* C = new TGraphCurve;
    C->OwnX = X;
    C->OwnY = Y;
    C->PenColor = Color;
    G.AddCurve(C);
    return C;
  }
  std::vector<std::vector<QPoint>> Record() {
    TRecordingDevice D;
    QPainter P(&D);
    G.DrawGraph(&P, 300, 400, true);
    // The painter must let go of D before the polylines are read; the return copies them, since D
    // and its engine die here.
    P.end();
    return D.Engine.Polylines;
  }
  TVXCurvesGraphs G;
};

TEST_F(CurvesGraphs, PixelsOfAStraightLine) {
  std::vector<float> X, Y;
  for (int i = 0; i <= 100; ++i) {
    X.push_back(i / 100.0f);
    Y.push_back(i / 100.0f);
  }
  Curve(X, Y);
  G.XAxis.SetRange(false, 0, 1);
  G.YAxis.SetRange(false, 0, 1);
  QImage Img = G.RenderImage();
  const QColor Red(255, 0, 0);
  // Hand mapping: x -> 30 + 355 x, y -> 15 + 270 (1 - y), halves to the
  // even neighbour (355 * 0.3 = 106.5 -> 106).
  for (int k = 1; k <= 9; ++k) {
    double v = k / 10.0;
    int PX = 30 + static_cast<int>(std::nearbyint(355 * v)),
        PY = 15 + static_cast<int>(std::nearbyint(270 * (1 - v)));
    int PX2, PY2;
    G.GraphToPixel(PX2, PY2, v, v);
    EXPECT_EQ(PX2, PX);
    EXPECT_EQ(PY2, PY);
    bool Near = false;  // the line passes within a pixel
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy)
        if (Img.pixelColor(PX + dx, PY + dy) == Red) Near = true;
    EXPECT_TRUE(Near) << v;
  }
  int RedOutside = 0, RedInside = 0;
  for (int x = 0; x < Img.width(); ++x)
    for (int y = 0; y < Img.height(); ++y) {
      if (Img.pixelColor(x, y) != Red) continue;
      bool In = x >= 30 && x <= 385 && y >= 15 && y <= 285;
      (In ? RedInside : RedOutside)++;
      // every red pixel lies on the diagonal
      if (In) {
        // One pixel is 1/355 = 0.0028 in X and 1/270 = 0.0037 in Y, so 0.012 leaves three to four
        // pixels for rounding and pen width.
        EXPECT_NEAR((x - 30) / 355.0, 1 - (y - 15) / 270.0, 0.012) << x << "," << y;
      }
    }
  EXPECT_EQ(RedOutside, 0);
  EXPECT_GT(RedInside, 300);
}

TEST_F(CurvesGraphs, PolylinesLeavingTheRightEdge) {
  // 0..1 .. 2 .. 0: leaves through the right edge at x = 1 and comes back.
  Curve({0, 0.5f, 1.5f, 0.5f, 0}, {0.1f, 0.2f, 0.5f, 0.8f, 0.9f});
  G.XAxis.SetRange(false, 0, 1);
  G.YAxis.SetRange(false, 0, 1);
  // The curve crosses X = 1 halfway along two segments, at Y 0.35 going out and 0.65 coming back.
  // The part beyond must be dropped and not joined along the edge, hence two polylines.
  auto L = Record();
  ASSERT_EQ(L.size(), 2u);
  EXPECT_EQ(L[0].back().x(), 30 + 355);   // ends on the right edge
  EXPECT_EQ(L[1].front().x(), 30 + 355);  // starts there again
  EXPECT_EQ(L[0].front(), QPoint(30, 15 + 243));
  EXPECT_EQ(L[1].back(), QPoint(30, 15 + 27));
}

TEST_F(CurvesGraphs, LongCurveInThreePolylines) {
  std::vector<float> X, Y;
  for (int i = 0; i < 2500; ++i) {
    X.push_back(i / 2500.0f);
    // The wave moves up to 0.4 * 0.05 * 270 = 5.4 pixels per point but hardly at its crests, where
    // several points fall on one pixel.
    Y.push_back(0.5f + 0.4f * std::sin(i * 0.05f));
  }
  Curve(X, Y);
  G.XAxis.SetRange(false, 0, 1);
  G.YAxis.SetRange(false, 0, 1);
  auto L = Record();
  ASSERT_EQ(L.size(), 3u);
  // The 1000 counts vertices left after merging, so this piece takes in more than 1000 points. The
  // next piece repeats its last vertex, or the line would show a gap.
  EXPECT_EQ(L[0].size(), 1000u);
  EXPECT_EQ(L[0].back(), L[1].front());
  EXPECT_EQ(L[1].back(), L[2].front());
  // Same-pixel neighbours give one vertex: never two equal in a row.
  for (const auto& P : L)
    for (size_t i = 1; i < P.size(); ++i) EXPECT_NE(P[i], P[i - 1]);
}

TEST_F(CurvesGraphs, CurvesNotDrawn) {
  Curve({0.5f}, {0.5f});  // one point, no marker
  auto* Hidden = Curve({0, 1}, {0, 1});
  Hidden->Visible = false;
  G.XAxis.SetRange(false, 0, 1);
  G.YAxis.SetRange(false, 0, 1);
  EXPECT_TRUE(Record().empty());
  // A single point with a marker is drawn as its marker.
  G.GetCurve(0)->MarkerKind = 3;
  QImage Img = G.RenderImage();
  // 0.5 maps to 355 * 0.5 = 177.5, rounded to the even 178, and to 270 * 0.5 = 135 in Y.
  EXPECT_EQ(Img.pixelColor(30 + 178, 15 + 135), QColor(255, 0, 0));
}

TEST_F(CurvesGraphs, ColourWidthAndAbscissa) {
  auto* C = Curve({0, 1}, {0, 1});
  C->SetColor(RGBColor(1, 2, 3));
  EXPECT_EQ(C->GetColor(), RGBColor(255, 0, 0));
  C->SetColor(RGBColor(0, 0, 255));
  EXPECT_EQ(C->GetColor(), RGBColor(0, 0, 255));
  auto* A = Curve({0, 1}, {5, 7});
  // Curves count from 1 here and 0 stands for no abscissa, so index 2 is A, while 3 lies past the
  // end and clears the choice.
  EXPECT_EQ(G.AbscissaIndex(), 0);
  G.SetAbscissaIndex(2);
  EXPECT_TRUE(A->IsAbscissa());
  EXPECT_EQ(G.AbscissaIndex(), 2);
  G.SetAbscissaIndex(3);
  EXPECT_EQ(G.AbscissaCurve, nullptr);
  // Chosen again so that the delete hits the current abscissa; otherwise the last check would pass
  // without it.
  G.SetAbscissaIndex(2);
  delete A;  // leaves the list and the abscissa
  EXPECT_EQ(G.CurveCount(), 1);
  EXPECT_EQ(G.AbscissaCurve, nullptr);
}

TEST_F(CurvesGraphs, FullViewAndBounds) {
  auto* C = Curve({0, 5, 10}, {3, 3, 3});
  G.FullView();
  EXPECT_DOUBLE_EQ(G.XAxis.Min, 0.0);
  EXPECT_DOUBLE_EQ(G.XAxis.Max, 10.0);
  // A flat curve has no Y span of its own: the view takes 0..3 and adds 5 % of it, 0.15, at both
  // ends. X gets no such margin.
  EXPECT_DOUBLE_EQ(G.YAxis.Min, -0.15);
  EXPECT_DOUBLE_EQ(G.YAxis.Max, 3.15);
  auto* Hidden = Curve({-100, 100}, {-50, 50});
  Hidden->Visible = false;
  double XMin, XMax, YMin, YMax;
  bool HasX, HasY;
  G.GetDataBounds(XMin, XMax, YMin, YMax, HasX, HasY);
  EXPECT_EQ(XMin, 0.0);
  EXPECT_EQ(YMax, 3.0);
  // An invisible abscissa still gives the X bounds; a live curve then
  // takes its X from it.
  C->OnIsStatic = [](TGraphCurve*, bool& R) { R = false; };
  G.SetAbscissaCurve(Hidden);
  G.GetDataBounds(XMin, XMax, YMin, YMax, HasX, HasY);
  // The abscissa's Y values, -50..50, become the X bounds, not its own X of -100..100.
  EXPECT_EQ(XMin, -50.0);
  EXPECT_EQ(XMax, 50.0);
  EXPECT_TRUE(HasX);
  EXPECT_TRUE(HasY);
}

TEST_F(CurvesGraphs, NewPointsWidenTheAxes) {
  auto* C = Curve({}, {});
  C->OnIsStatic = [](TGraphCurve*, bool& R) { R = false; };
  G.XAxis.SetRange(false, 0, 3);
  G.YAxis.SetRange(false, 0, 1);
  G.RenderImage();
  C->AddPoint(2.9f, 0.5f);
  C->AddPoint(3.1f, 0.5f);
  QImage Img(400, 300, QImage::Format_RGB32);
  QPainter P(&Img);
  G.FixedRegion = true;
  G.DrawNewPoints(P);
  EXPECT_EQ(G.XAxis.Max, 3.0);
  G.FixedRegion = false;
  // No point was added since the call with the fixed region, so 3.1 must still count although that
  // call came after it.
  G.DrawNewPoints(P);
  EXPECT_DOUBLE_EQ(G.XAxis.Max, 4.0);
  C->AddPoint(3.2f, 1.5f);
  G.DrawNewPoints(P);
  EXPECT_NEAR(G.YAxis.Max, 1.6, 1e-6);  // 1.5 + span 1 / 10
}

TEST_F(CurvesGraphs, BadValuesDrawWithoutFailure) {
  const float NaN = std::numeric_limits<float>::quiet_NaN();
  Curve({0, 0.5f, 1}, {0.2f, NaN, 0.8f});
  Curve({0, 1}, {1e30f, -1e30f});
  G.XAxis.SetRange(false, 0, 1);
  G.YAxis.SetRange(false, 0, 1);
  QImage Img = G.RenderImage();
  EXPECT_EQ(Img.width(), 400);
  // Fitting must pass over the NaN, or it could spread into the axis ends and from there into
  // every pixel position.
  G.FullView();
  EXPECT_TRUE(std::isfinite(G.YAxis.Min));
  G.RenderImage();
}

// Four pictures at 800 x 500 for looking at: a time history, an X-Y graph,
// a logarithmic Y axis and a marked line.
TEST_F(CurvesGraphs, WindowsRenderForTheScreenshots) {
  const char* Env = std::getenv("VX_SCREENS_DIR");
  std::filesystem::path Dir = Env && *Env ? Env : std::filesystem::path(VX_BUILD_ROOT) / "screens";
  std::filesystem::create_directories(Dir);
  G.PaintBox->resize(800, 500);
  G.PanelDrawResize();
  std::vector<float> T, A, W;
  for (int i = 0; i <= 200; ++i) {
    T.push_back(i * 0.01f);
    // W follows the slope of A: 0.8 * 3.1 = 2.48, with the share of the decay left out.
    A.push_back(0.8f * std::cos(3.1f * T.back()) * std::exp(-0.4f * T.back()));
    W.push_back(-2.48f * std::sin(3.1f * T.back()) * std::exp(-0.4f * T.back()));
  }
  auto Save = [&](const char* Name) {
    QImage Img = G.RenderImage();
    SaveScreen(Img, Name);
    int Coloured = 0;
    for (int x = 40; x < 780; x += 3)
      for (int y = 20; y < 480; y += 3)
        if (Img.pixelColor(x, y) != QColor(Qt::white) && Img.pixelColor(x, y) != QColor(Qt::blue))
          ++Coloured;
    EXPECT_GT(Coloured, 20) << Name;
  };
  auto* Angle = Curve(T, A, RGBColor(255, 0, 0));
  auto* Speed = Curve(T, W, RGBColor(0, 128, 0));
  for (auto* C : {Angle, Speed}) C->OnIsStatic = [](TGraphCurve*, bool& R) { R = false; };
  G.XAxisTitle = "t";
  G.FullView();
  Save("graph_time_history.png");
  G.SetAbscissaCurve(Angle);
  G.XAxisTitle = "phi";
  G.YAxisTitle = "omega";
  G.FullView();
  Save("graph_xy.png");
  G.SetAbscissaCurve(nullptr);
  Speed->Visible = false;
  G.XAxisTitle = "t";
  G.YAxisTitle = "";
  std::vector<float> E;
  // Falls from 10^3 = 1000 at t = 0 to 10^-2 = 0.01 at t = 2, above zero throughout as a logarithm
  // needs.
  for (float t : T) E.push_back(std::pow(10.0f, 3 - 2.5f * t));
  Angle->OwnY = E;
  G.YAxis.SetLogarithmic(true);
  G.FullView();
  Save("graph_log.png");
  // A swings below zero, so the axis has to be linear again before FullView() and the drawing.
  G.YAxis.SetLogarithmic(false);
  Angle->OwnY = A;
  Angle->MarkerKind = 4;
  Angle->MarkedLine = true;
  Angle->SolidMarker = false;
  G.FullView();
  Save("graph_marked_line.png");
}

}  // namespace
