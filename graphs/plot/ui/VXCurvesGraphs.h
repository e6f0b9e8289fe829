// Graph window with curves: each curve a pair of referenced single-precision
// arrays drawn as a polyline, as markers or as a line with markers at
// intervals; one curve may serve as the abscissa of the others. Draws all
// curves in a full redraw and only the newest pieces while a run appends
// points.
#pragma once

#include <QPoint>
#include <vector>

#include "graphs/plot/ui/VXCustomGraphs.h"
#include "sim/variables/CustomVariable.h"

class TVXCurvesGraphs;

class TGraphCurve {
 public:
  TGraphCurve();
  virtual ~TGraphCurve();

  bool HasNewPoints = false;
  TSingleArray* YValues;
  TSingleArray* XValues;
  std::function<void(TGraphCurve*, bool&)> OnIsStatic;
  int32_t MarkerKind = 0;  // 0 none, 1 plus, 2 cross, 3 square, 4 circle, 5/6 triangles, 7 diamond
  bool MarkedLine = false;
  int32_t MarkerSize = 9;
  bool SolidMarker = true;
  TColor PenColor = 0;  // black
  int32_t PenWidth = 1;
  bool Visible = true;
  TVXCurvesGraphs* Owner = nullptr;
  TSingleArray OwnX, OwnY;

  void AddPoint(float X, float Y);
  int32_t Count() const { return static_cast<int32_t>(YValues->size()); }
  void SetCount(int32_t N);
  void SetLength(int32_t N);
  TColor GetColor() const { return PenColor; }
  // Only the 16 standard colours are taken.
  void SetColor(TColor C);
  void SetWidth(int32_t W);
  void SetVisible(bool V);
  bool IsStatic();
  bool IsAbscissa() const;
};

class TVXCurvesGraphs : public TVXCustomGraphs {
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

 private:
  const TSingleArray& CurveX(TGraphCurve* C);
};

QColor ColorToQColor(TColor C);
