/*
 * Keeps a curve's points and look, and tells the owner, if there is one, about added points, look
 * changes and destruction. Points are reached through YValues and XValues, which start at the
 * curve's own arrays; resizing acts on whichever arrays they refer to.
 */
#include "graphs/plot/GraphCurve.h"

#include <algorithm>

TGraphCurve::TGraphCurve() : YValues(&OwnY), XValues(&OwnX) {}

TGraphCurve::~TGraphCurve() {
  if (Owner) Owner->CurveDestroyed(this);
}

void TGraphCurve::AddPoint(float X, float Y) {
  size_t N = YValues->size() + 1;
  // The Y array alone sets the count; X is brought to the same length.
  YValues->resize(N);
  XValues->resize(N);
  (*XValues)[N - 1] = X;
  (*YValues)[N - 1] = Y;
  HasNewPoints = true;
  if (Owner) Owner->CurveNeedsRedraw();
}

void TGraphCurve::SetCount(int32_t N) {
  if (N < 0) return;
  YValues->resize(static_cast<size_t>(N));
  // An empty X array stays empty here, whereas SetLength sizes both.
  if (!XValues->empty()) XValues->resize(static_cast<size_t>(N));
}

void TGraphCurve::SetLength(int32_t N) {
  YValues->resize(static_cast<size_t>(std::max(0, N)));
  XValues->resize(static_cast<size_t>(std::max(0, N)));
}

void TGraphCurve::SetColor(TColor C) {
  if (!IsStandardColor(C)) return;
  PenColor = C;
  if (Owner) Owner->CurveRescale();
}

void TGraphCurve::SetWidth(int32_t W) {
  PenWidth = W;
  if (Owner) Owner->CurveRescale();
}

void TGraphCurve::SetVisible(bool V) {
  Visible = V;
  if (Owner) Owner->CurveRescale();
}

bool TGraphCurve::IsStatic() {
  bool R = true;
  if (OnIsStatic) OnIsStatic(this, R);
  return R;
}

bool TGraphCurve::IsAbscissa() const { return Owner && Owner->OwnerAbscissaCurve() == this; }
