// One curve of a graph window: a pair of referenced single-precision arrays
// with its pen, markers and visibility. The window that holds it is told of
// changes through TGraphCurveOwner.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "graphs/plot/GraphColors.h"
#include "graphs/signal/SignalFilter.h"

class TGraphCurve;

class TGraphCurveOwner {
 public:
  virtual ~TGraphCurveOwner() = default;
  // The picture must be drawn anew at the next paint.
  virtual void CurveNeedsRedraw() = 0;
  // A curve's look changed: redraw now.
  virtual void CurveRescale() = 0;
  virtual const TGraphCurve* OwnerAbscissaCurve() const = 0;
  // The curve is being destroyed: forget it.
  virtual void CurveDestroyed(TGraphCurve* Curve) = 0;
};

class TGraphCurve {
 public:
  TGraphCurve();
  virtual ~TGraphCurve();
  TGraphCurve(const TGraphCurve&) = delete;
  TGraphCurve& operator=(const TGraphCurve&) = delete;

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
  TGraphCurveOwner* Owner = nullptr;
  TSingleArray OwnX, OwnY;

  // Both arrays grow to the point count + 1 and take X and Y at the end.
  void AddPoint(float X, float Y);
  int32_t Count() const { return static_cast<int32_t>(YValues->size()); }
  void SetCount(int32_t N);
  void SetLength(int32_t N);
  TColor GetColor() const { return PenColor; }
  // Only the 16 standard colours are taken.
  void SetColor(TColor C);
  void SetWidth(int32_t W);
  void SetVisible(bool V);
  // The answer of OnIsStatic; true without a handler.
  bool IsStatic();
  bool IsAbscissa() const;
};
