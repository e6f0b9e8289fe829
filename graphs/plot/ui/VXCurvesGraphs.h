// Graph window with curves: each curve a pair of referenced single-precision
// arrays drawn as a polyline, as markers or as a line with markers at
// intervals; one curve may serve as the abscissa of the others. Draws all
// curves in a full redraw and only the newest pieces while a run appends
// points.
#pragma once

#include <QPoint>
#include <vector>

#include "graphs/plot/GraphCurve.h"
#include "graphs/plot/ui/VXCustomGraphs.h"

class TVXCurvesGraphs;

class TVXCurvesGraphs : public TVXCustomGraphs, public TGraphCurveOwner {
 public:
  explicit TVXCurvesGraphs(QWidget* Parent = nullptr);
  ~TVXCurvesGraphs() override;

  QToolButton* btnFullView = nullptr;
  TGraphCurve* AbscissaCurve = nullptr;
  bool AutoExtend = true;
  bool FixedRegion = false;
  int32_t ValuePrecision = 16, ValueDigits = 9;
  uint8_t ValueFormat = 0;
  double XMarginFraction = 0.0;
  std::vector<TGraphCurve*> Curves;
  QPoint LastMarker{-1, -1};

  int32_t AddCurve(TGraphCurve* Curve);
  int32_t CurveCount() const { return static_cast<int32_t>(Curves.size()); }
  TGraphCurve* GetCurve(int32_t I) const { return Curves[static_cast<size_t>(I)]; }
  virtual void SetAbscissaCurve(TGraphCurve* Curve) { AbscissaCurve = Curve; }
  int32_t AbscissaIndex() const;
  void SetAbscissaIndex(int32_t I);

  void DrawContents(QPainter& Canvas) override;
  void DrawCurves(QPainter& Canvas, bool Direct);
  // Draws the newest segment of every growing curve onto Canvas (the
  // screen picture), widening the axes first when the point left them.
  void DrawNewPoints(QPainter& Canvas);
  // Canvas nil: only the axes are widened.
  void DrawNewPoints(QPainter* Canvas);
  // The same into the kept picture of the paint box, then shown.
  void DrawNewPoints();
  bool ClipSegment(int32_t& X1, int32_t& X2, int32_t& Y1, int32_t& Y2) const;
  static void DrawMarker(int32_t Kind, int32_t Size, int32_t X, int32_t Y, QPainter& Canvas,
                         const QColor& Color, bool Solid);
  bool InPlot(int32_t X, int32_t Y) const;
  void GetDataBounds(double& XMin, double& XMax, double& YMin, double& YMax, bool& HasX,
                     bool& HasY);
  void FullView();
  void btnFullViewClick() { FullView(); }

  void CurveNeedsRedraw() override { PointsAppended = true; }
  void CurveRescale() override { Rescale(); }
  const TGraphCurve* OwnerAbscissaCurve() const override { return AbscissaCurve; }
  void CurveDestroyed(TGraphCurve* Curve) override;

 private:
  const TSingleArray& CurveX(TGraphCurve* C);
};

QColor ColorToQColor(TColor C);
