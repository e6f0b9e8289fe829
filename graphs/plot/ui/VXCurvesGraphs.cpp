/*
 * Keeps a list of curves over the axes and frame of the base window and draws them in two ways.
 * DrawContents walks through all points for a full picture, while DrawNewPoints adds the last
 * segment of growing curves to the kept picture and widens the axes when a point leaves them.
 * FullView goes the other way, from the data bounds to the axis ranges. Both drawing paths share
 * the clipping, the marker shapes and LastMarker. The window deletes its curves, and
 * CurveDestroyed keeps the list and the abscissa free of dead pointers.
 */
#include "graphs/plot/ui/VXCurvesGraphs.h"

#include <QLayout>
#include <QPainter>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "graphs/plot/GraphClip.h"
#include "sim/variables/CustomVariable.h"

// The lowest byte is red: 0x0000FF gives (255, 0, 0).
QColor ColorToQColor(TColor C) { return QColor(C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF); }

// Must run before the curve's memory is gone for good, since both the list and AbscissaCurve hold
// bare pointers.
void TVXCurvesGraphs::CurveDestroyed(TGraphCurve* Curve) {
  Curves.erase(std::remove(Curves.begin(), Curves.end(), Curve), Curves.end());
  if (AbscissaCurve == Curve) AbscissaCurve = nullptr;
}

TVXCurvesGraphs::TVXCurvesGraphs(QWidget* Parent) : TVXCustomGraphs(Parent) {
  btnFullView = new QToolButton(PanelTools);
  btnFullView->setText(QStringLiteral("[]"));
  btnFullView->setFixedSize(24, 24);
  btnFullView->setAutoRaise(true);
  PanelTools->layout()->addWidget(btnFullView);
  connect(btnFullView, &QToolButton::clicked, this, [this] { btnFullViewClick(); });
  SetAbscissaIndex(0);
}

TVXCurvesGraphs::~TVXCurvesGraphs() {
  // The open update suppresses redraws during the deletions. The loop ends only if each deletion
  // takes its curve out of Curves, which is the job of CurveDestroyed.
  BeginUpdate();
  while (!Curves.empty()) delete Curves.back();
}

// Returns a position counted from 0, while AbscissaIndex and SetAbscissaIndex count from 1 and
// keep 0 for "no abscissa curve".
int32_t TVXCurvesGraphs::AddCurve(TGraphCurve* Curve) {
  Curve->Owner = this;
  Curves.push_back(Curve);
  return CurveCount() - 1;
}

int32_t TVXCurvesGraphs::AbscissaIndex() const {
  if (!AbscissaCurve) return 0;
  auto It = std::find(Curves.begin(), Curves.end(), AbscissaCurve);
  return It == Curves.end() ? 0 : static_cast<int32_t>(It - Curves.begin()) + 1;
}

// With three curves, 3 selects Curves[2], while 0, -1 and 4 all select none.
void TVXCurvesGraphs::SetAbscissaIndex(int32_t I) {
  SetAbscissaCurve(I <= 0 || I > CurveCount() ? nullptr : Curves[static_cast<size_t>(I - 1)]);
}

// A static curve keeps its own X values. The others take the Y values of the abscissa curve,
// unless that curve is still empty.
const TSingleArray& TVXCurvesGraphs::CurveX(TGraphCurve* C) {
  if (C->IsStatic()) return *C->XValues;
  if (AbscissaCurve && !AbscissaCurve->YValues->empty()) return *AbscissaCurve->YValues;
  return *C->XValues;
}

void TVXCurvesGraphs::DrawContents(QPainter& Canvas) {
  TVXCustomGraphs::DrawContents(Canvas);
  // Direct is true because DrawGraph has already decided that drawing is allowed; a direct picture
  // made during an update would otherwise lack its curves.
  DrawCurves(Canvas, true);
}

// Note the order X1, X2, Y1, Y2. The ends are changed in place, and false means that no part of
// the segment is to be drawn.
bool TVXCurvesGraphs::ClipSegment(int32_t& X1, int32_t& X2, int32_t& Y1, int32_t& Y2) const {
  return ClipSegmentToRect(DrawnLeftMargin(), TopMargin, DrawnLeftMargin() + DrawnPlotWidth(),
                           TopMargin + DrawnPlotHeight(), X1, X2, Y1, Y2);
}

bool TVXCurvesGraphs::InPlot(int32_t X, int32_t Y) const {
  return X >= DrawnLeftMargin() && X <= DrawnLeftMargin() + DrawnPlotWidth() && Y >= TopMargin &&
         Y <= TopMargin + DrawnPlotHeight();
}

void TVXCurvesGraphs::DrawMarker(int32_t Kind, int32_t Size, int32_t X, int32_t Y, QPainter& Canvas,
                                 const QColor& Color, bool Solid) {
  Canvas.setBrush(Solid ? QBrush(Color) : QBrush(Qt::NoBrush));
  // Half sizes in whole pixels: Size 10 gives h = 5, g = 4 (from 4.33) and f = 2. Y grows
  // downwards, so kind 5 points down and kind 6 points up.
  const int32_t h = Size / 2, g = static_cast<int32_t>(RoundHalfEven(0.866 * h)), f = h / 2;
  auto Poly = [&Canvas](std::initializer_list<QPoint> Pts) {
    Canvas.drawPolygon(Pts.begin(), int(Pts.size()));
  };
  switch (Kind) {
    case 1:
      Canvas.drawLine(X + h, Y, X - h, Y);
      Canvas.drawLine(X, Y + h, X, Y - h);
      break;
    case 2:
      Canvas.drawLine(X + h, Y + h, X - h, Y - h);
      Canvas.drawLine(X - h, Y + h, X + h, Y - h);
      break;
    case 3:
      Poly({{X + h, Y + h}, {X + h, Y - h}, {X - h, Y - h}, {X - h, Y + h}});
      break;
    case 4:
      Canvas.drawEllipse(QRect(QPoint(X - h, Y - h), QPoint(X + h, Y + h)));
      break;
    case 5:
      Poly({{X, Y + h}, {X - g, Y - f}, {X + g, Y - f}});
      break;
    case 6:
      Poly({{X, Y - h}, {X - g, Y + f}, {X + g, Y + f}});
      break;
    case 7:
      Poly({{X, Y + h}, {X + h, Y}, {X, Y - h}, {X - h, Y}});
      break;
    default:
      break;
  }
}

void TVXCurvesGraphs::DrawCurves(QPainter& Canvas, bool Direct) {
  if ((IsUpdating() && !Direct) || Curves.empty()) return;
  // A full redraw forgets the last marker, so the next appended point of a marked line gets one at
  // once.
  LastMarker = QPoint(-1, -1);
  try {
    const int32_t PW = DrawnPlotWidth(), PH = DrawnPlotHeight();
    const double XMin = XAxis.Min, YMax = YAxis.Max;
    const double XSpan = XAxis.GetRange(), YSpan = YAxis.GetRange();
    // Written as negations so that a NaN span is refused too.
    if (!(XSpan > 0) || !(YSpan > 0)) return;
    constexpr int BufSize = 1000;
    std::vector<QPoint> Buf(BufSize);
    // Markers on a line stand a fiftieth of the plot width apart, but at least 25 pixels: 2000
    // pixels give 40, 800 give 25 instead of 16.
    const double Q = PW / 50.0;
    const int32_t Spacing = Q > 25 ? static_cast<int32_t>(RoundHalfEven(Q)) : 25;
    for (TGraphCurve* C : Curves) {
      const int32_t Count = C->Count();
      // A single point makes no line, so it counts only for a curve with markers. The abscissa
      // curve is not drawn against itself.
      if ((Count < 2 && C->MarkerKind == 0) || !C->Visible || C == AbscissaCurve) continue;
      const TSingleArray& XS = CurveX(C);
      const TSingleArray& YS = *C->YValues;
      const QColor Color = ColorToQColor(C->PenColor);
      Canvas.setPen(QPen(Color, C->PenWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      const double kx = PW / XSpan, ky = PH / YSpan;
      QPoint M(-1, -1), Prev;
      int n = 0;
      auto Flush = [&] {
        if (n > 1) Canvas.drawPolyline(Buf.data(), n);
        n = 0;
      };
      const bool MarkersAlone = C->MarkerKind != 0 && !C->MarkedLine;
      for (int32_t k = 0; k < Count; ++k) {
        double x = static_cast<size_t>(k) < XS.size() ? XS[static_cast<size_t>(k)] : 0.0;
        double y = YS[static_cast<size_t>(k)];
        if (XAxis.Logarithmic) x = SafeLog10(x);
        if (YAxis.Logarithmic) y = SafeLog10(y);
        // The limits keep the later conversion to an integer in range. A NaN passes through the
        // clamp, which is why it is tested afterwards.
        double ox = std::clamp(kx * (x - XMin), -10000.0, 10000.0);
        double oy = std::clamp(ky * (YMax - y), -10000.0, 10000.0);
        if (std::isnan(ox) || std::isnan(oy)) continue;  // a NaN value draws nothing
        QPoint P(DrawnLeftMargin() + static_cast<int32_t>(RoundHalfEven(ox)),
                 TopMargin + static_cast<int32_t>(RoundHalfEven(oy)));
        if (MarkersAlone) {
          if (InPlot(P.x(), P.y()))
            DrawMarker(C->MarkerKind, C->MarkerSize, P.x(), P.y(), Canvas, Color, C->SolidMarker);
          continue;
        }
        if (k == 0) {
          M = P;
          if (C->MarkerKind != 0 && InPlot(P.x(), P.y()))
            DrawMarker(C->MarkerKind, C->MarkerSize, P.x(), P.y(), Canvas, Color, C->SolidMarker);
          // n = 1 says that a start is pending; Buf[0] is filled from the clipped start of the
          // next visible segment.
          n = 1;
          Prev = P;
          continue;
        }
        // Points that fall on the same pixel as the one before add nothing, which keeps dense data
        // cheap.
        if (P == Prev) continue;
        int32_t X1 = Prev.x(), Y1 = Prev.y(), X2 = P.x(), Y2 = P.y();
        if (ClipSegment(X1, X2, Y1, Y2)) {
          if (C->MarkedLine) {
            double Dist = std::hypot(X2 - M.x(), Y2 - M.y());
            if (Dist >= Spacing || M == QPoint(-1, -1)) {
              M = QPoint(X2, Y2);
              if (InPlot(X2, Y2))
                DrawMarker(C->MarkerKind, C->MarkerSize, X2, Y2, Canvas, Color, C->SolidMarker);
            }
          }
          // The start is taken after clipping, so a line that comes in from outside begins on the
          // frame.
          if (n == 1) Buf[0] = QPoint(X1, Y1);
          Buf[static_cast<size_t>(n++)] = QPoint(X2, Y2);
          // An end that differs from P was cut at the frame. The polyline must stop there, or the
          // exit point would be joined to the next entry point.
          if (n == BufSize || QPoint(X2, Y2) != P) {
            Canvas.drawPolyline(Buf.data(), n);
            // The next polyline starts where this one ended.
            n = 0;
          }
        } else {
          Flush();
        }
        if (n == 0) {
          n = 1;
          Buf[0] = QPoint(X2, Y2);
        }
        // Prev holds the unclipped point, so the next segment keeps its true direction.
        Prev = P;
      }
      if (!MarkersAlone) Flush();
    }
  } catch (...) {
    // A failing curve leaves the others and the axes drawn.
  }
}

void TVXCurvesGraphs::DrawNewPoints(QPainter& Canvas) { DrawNewPoints(&Canvas); }

void TVXCurvesGraphs::DrawNewPoints(QPainter* Canvas) {
  for (TGraphCurve* C : Curves) {
    const int32_t Count = C->Count();
    if (!C->HasNewPoints || Count < 2 || !C->Visible || C == AbscissaCurve) continue;
    const TSingleArray& XS =
        (AbscissaCurve && !AbscissaCurve->YValues->empty()) ? *AbscissaCurve->YValues : *C->XValues;
    if (XS.size() < 2) continue;
    const double X1 = XS[XS.size() - 1], X0 = XS[XS.size() - 2];
    const double Y1 = (*C->YValues)[static_cast<size_t>(Count - 1)],
                 Y0 = (*C->YValues)[static_cast<size_t>(Count - 2)];
    if (AutoExtend) {
      // Rescale marks the picture as stale, and DrawNewPoints() then leaves PointsAppended set for
      // the full redraw.
      auto Widen = [&](TGraphAxis& A, bool Max, double V) {
        if (FixedRegion) return;
        if (Max)
          A.SetMax(V);
        else
          A.SetMin(V);
        Rescale();
      };
      // X grows by a third of its range, so that a run does not rescale at each step: with 0 to
      // 30, a point at 31 moves the end to 40. Y goes a tenth of the range past the point: with 0
      // to 10, a value of 12 gives 13.
      if (X1 > XAxis.Max) Widen(XAxis, true, XAxis.Max + XAxis.GetRange() / 3);
      if (X1 < XAxis.Min) Widen(XAxis, false, XAxis.Min - XAxis.GetRange() / 3);
      if (Y1 > YAxis.Max) Widen(YAxis, true, Y1 + YAxis.GetRange() / 10);
      if (Y1 < YAxis.Min) Widen(YAxis, false, Y1 - YAxis.GetRange() / 10);
    }
    if (!Canvas) continue;
    int32_t PX0, PY0, PX1, PY1;
    GraphToPixel(PX0, PY0, X0, Y0);
    GraphToPixel(PX1, PY1, X1, Y1);
    const QColor Color = ColorToQColor(C->PenColor);
    Canvas->setPen(QPen(Color, C->PenWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    auto Segment = [&] {
      int32_t A = PX0, B = PX1, Ay = PY0, By = PY1;
      if (ClipSegment(A, B, Ay, By)) Canvas->drawLine(A, Ay, B, By);
    };
    if (C->MarkerKind != 0 && C->MarkedLine) {
      const double Q = PlotWidth() / 50.0;
      const int32_t Spacing = Q > 25 ? static_cast<int32_t>(RoundHalfEven(Q)) : 25;
      if (LastMarker.x() == -1 ||
          std::hypot(PX1 - LastMarker.x(), PY1 - LastMarker.y()) >= Spacing) {
        LastMarker = QPoint(PX1, PY1);
        if (InPlot(PX1, PY1))
          DrawMarker(C->MarkerKind, C->MarkerSize, PX1, PY1, *Canvas, Color, C->SolidMarker);
      }
      Segment();
    } else if (C->MarkerKind != 0) {
      if (InPlot(PX1, PY1))
        DrawMarker(C->MarkerKind, C->MarkerSize, PX1, PY1, *Canvas, Color, C->SolidMarker);
    } else {
      Segment();
    }
  }
}

void TVXCurvesGraphs::DrawNewPoints() {
  // Without a current picture only the axes are widened; the next paint
  // draws everything.
  if (IsUpdating() || NeedsRedraw || Buffer.width() != DrawnWidth ||
      Buffer.height() != DrawnHeight) {
    DrawNewPoints(nullptr);
    return;
  }
  {
    QPainter P(&Buffer);
    DrawNewPoints(&P);
  }
  // The kept picture now shows every point, unless an axis was widened.
  if (!NeedsRedraw) PointsAppended = false;
  PaintBox->update();
}

// X bounds come from the abscissa curve when there is one, and from the own X values of static
// curves. Y bounds come from the visible curves. A bound whose flag stays false holds no usable
// value.
void TVXCurvesGraphs::GetDataBounds(double& XMin, double& XMax, double& YMin, double& YMax,
                                    bool& HasX, bool& HasY) {
  // Starting with the limits crossed lets the first value replace both.
  XMin = YMin = 1e300;
  XMax = YMax = -1e300;
  HasX = HasY = false;
  auto Widen = [](const TSingleArray& A, double& Lo, double& Hi) {
    for (float V : A) {
      if (std::isnan(V)) continue;
      Lo = std::min(Lo, static_cast<double>(V));
      Hi = std::max(Hi, static_cast<double>(V));
    }
  };
  for (TGraphCurve* C : Curves) {
    if (C == AbscissaCurve) {
      if (!C->YValues->empty()) {
        Widen(*C->YValues, XMin, XMax);
        HasX = true;
      }
      continue;
    }
    if (!C->Visible || C->YValues->empty()) continue;
    Widen(*C->YValues, YMin, YMax);
    HasY = true;
    if (!C->XValues->empty() && !(AbscissaCurve && !C->IsStatic())) {
      Widen(*C->XValues, XMin, XMax);
      HasX = true;
    }
  }
  XMin = std::clamp(XMin, -1e300, 1e300);
  XMax = std::clamp(XMax, -1e300, 1e300);
  YMin = std::clamp(YMin, -1e300, 1e300);
  YMax = std::clamp(YMax, -1e300, 1e300);
  // A flat curve would give an empty range, so zero is taken in: a constant 5 gives 0 to 5, a
  // constant -3 gives -3 to 0.
  if (YMax == YMin) {
    if (YMax > 0)
      YMin = 0;
    else
      YMax = 0;
  }
  // Logarithmic axes hold their limits as exponents, so data up to 1000 ends at 3.
  if (XAxis.Logarithmic) {
    if (XMax > 0) XMax = std::log10(XMax);
    XMin = SafeLog10(XMin);
  }
  if (YAxis.Logarithmic) {
    if (YMax > 0) YMax = std::log10(YMax);
    YMin = SafeLog10(YMin);
  }
}

void TVXCurvesGraphs::FullView() {
  if (Curves.empty()) return;
  double XMin, XMax, YMin, YMax;
  bool HasX, HasY;
  GetDataBounds(XMin, XMax, YMin, YMax, HasX, HasY);
  const double XS = std::fabs(XMax - XMin), YS = std::fabs(YMax - YMin);
  auto SetX = [&] {
    XAxis.SetRange(true, XMin - XMarginFraction * XS, XMax + XMarginFraction * XS);
  };
  // Y gets five percent of air on both sides: 0 to 10 becomes -0.5 to 10.5.
  auto SetY = [&] { YAxis.SetRange(true, YMin - 0.05 * YS, YMax + 0.05 * YS); };
  BeginUpdate();
  // With equal scale nothing is set unless both directions have data, and the axis with the larger
  // span is set last, as in GoToView.
  if (EqualScale) {
    if (HasX && HasY) {
      if (XS > YS) {
        SetY();
        SetX();
      } else {
        SetX();
        SetY();
      }
    }
  } else {
    if (HasX) SetX();
    if (HasY) SetY();
  }
  EndUpdate();
}
