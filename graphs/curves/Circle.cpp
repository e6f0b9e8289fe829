// Circular arc segments: construction of the circles of a run of arcs from the
// nodes and the straight lines beside the run, and evaluation of an arc.
#include <cmath>
#include <numbers>

#include "foundation/NumUtils.h"
#include "graphs/curves/Continuum.h"
#include "graphs/curves/Curve.h"
#include "graphs/curves/CurveSupport.h"
#include "graphs/curves/PlaneGeometry.h"

namespace {

using ld = long double;
constexpr ld kPi = std::numbers::pi_v<ld>;

// A node stands for the segment that runs from its predecessor to itself, so this tells whether
// the segment ending at N is a line. A null N gives false.
bool IsLineNode(TCurve* N) { return N && N->Class() == &TLine::ClassRef; }

}  // namespace

// Turns a direction from the centre into an angle that continues from A0 in the sense of travel:
// at or above A0 when counterclockwise, at or below it when clockwise. A0 and Clockwise must be
// set first. With A0 = 3 and a counterclockwise arc, a direction whose atan2 is -3 becomes 3.283,
// a sweep of 0.283 and not of -6.
ld TCircle::AngleOf(ld dx, ld dy) const {
  ld t = std::atan2(dy, dx);
  if (Clockwise && t > A0) return t - 2 * kPi;
  if (!Clockwise && t < A0) return t + 2 * kPi;
  return t;
}

// Derives the radius, angles and parameter range from Xc, Yc and Clockwise, which the caller must
// have set. The radius is measured to the start node only, so the end node has to lie on the same
// circle already. A0 is stored before AngleOf reads it. T is arc length and starts at 0 here; the
// owning list shifts it later.
void TCircle::FromCentre() {
  TCurve* s = Prev();
  R = std::hypot((ld)s->X() - Xc, (ld)s->Y() - Yc);
  A0 = std::atan2((ld)s->Y() - Yc, (ld)s->X() - Xc);
  A1 = AngleOf((ld)FX - Xc, (ld)FY - Yc);
  T0 = 0;
  T1 = (double)(std::fabs(A0 - A1) * R);
}

namespace {

// Perpendicular bisector of the chord from S to E.
TLine2 ChordBisector(ld sx, ld sy, ld ex, ld ey) {
  TLine2 chord, b;
  LineByPointDirection(chord, ex - sx, ey - sy, sx, sy);
  LinePerpendicular(b, chord, (sx + ex) / 2, (sy + ey) / 2);
  return b;
}

}  // namespace

// Finds the arc through both end nodes that has direction (TX, TY) at one of them. The centre is
// equally far from both nodes and lies on the normal at the tangent node, so it is where that
// normal meets the chord bisector. From (0,0) to (1,1) with start direction (1,0), the lines x = 0
// and x + y = 1 give centre (0,1), R = 1 and a counterclockwise quarter circle.
void TCircle::TangentAt(bool AtStart, ld TX, ld TY) {
  TCurve* s = Prev();
  ld px = AtStart ? s->X() : FX, py = AtStart ? s->Y() : FY;
  TLine2 normal;
  LineByPointDirection(normal, -TY, TX, px, py);
  TLine2 bis = ChordBisector(s->X(), s->Y(), FX, FY);
  ld cx, cy;
  // No intersection means that the tangent runs along the chord. R = 0 then marks the arc as a
  // straight segment, which the evaluation methods test for, and T1 becomes the chord length.
  if (!LinesIntersection(cx, cy, normal, bis)) {
    R = 0;
    T0 = 0;
    T1 = std::hypot(FX - s->X(), FY - s->Y());
    return;
  }
  Xc = cx;
  Yc = cy;
  // The cross product of the travel direction with the vector to the centre is negative when the
  // centre lies to the right, which is a clockwise arc.
  Clockwise = TX * (cy - py) - TY * (cx - px) < 0;
  FromCentre();
}

// Puts two consecutive arcs on the one circle through their three nodes, with the centre where the
// two chord bisectors meet. When the nodes lie on one line both arcs become straight segments,
// each with its own chord length.
void TCircle::ThroughThreePoints(TCircle* First, TCircle* Second) {
  TCurve* p0 = First->Prev();
  ld x0 = p0->X(), y0 = p0->Y(), x1 = First->FX, y1 = First->FY, x2 = Second->FX, y2 = Second->FY;
  TLine2 b1 = ChordBisector(x0, y0, x1, y1), b2 = ChordBisector(x1, y1, x2, y2);
  ld cx, cy;
  if (!LinesIntersection(cx, cy, b1, b2)) {
    for (TCircle* a : {First, Second}) {
      TCurve* s = a->Prev();
      a->R = 0;
      a->T0 = 0;
      a->T1 = std::hypot(a->FX - s->X(), a->FY - s->Y());
    }
    return;
  }
  // The turn from the first chord to the second gives the sense. Nodes (0,0), (1,1), (2,0) yield
  // -2, so both arcs run clockwise over the top.
  bool cw = (x1 - x0) * (y2 - y1) - (y1 - y0) * (x2 - x1) < 0;
  for (TCircle* a : {First, Second}) {
    a->Xc = cx;
    a->Yc = cy;
    a->Clockwise = cw;
    a->FromCentre();
  }
}

// Gives the direction of travel at one end, as the chord for a straight segment or else the radius
// turned by a quarter turn. The result is not normalised; TangentAt needs only its direction.
void TCircle::TravelDirection(bool AtEnd, ld& DX, ld& DY) const {
  TCurve* s = Prev();
  if (R == 0) {
    DX = FX - s->X();
    DY = FY - s->Y();
    return;
  }
  ld rx = (AtEnd ? FX : s->X()) - Xc, ry = (AtEnd ? FY : s->Y()) - Yc;
  if (Clockwise) {
    DX = ry;
    DY = -rx;
  } else {
    DX = -ry;
    DY = rx;
  }
}

// Slides the arc's end along its circle until the line that follows is tangent to it. Centre,
// radius and start stay as they are, so only the end node, A1 and T1 change.
void TCircle::TangentToLine(TCircle* Arc, TLine* Line) {
  if (Arc->R == 0) return;
  ld qx = Line->X(), qy = Line->Y();
  // Squared tangent length from the line's far end to the circle. With centre (0,0), R = 3 and far
  // end (5,0) it is 25 - 9 = 16, a tangent of length 4.
  ld d = (Arc->Xc - qx) * (Arc->Xc - qx) + (Arc->Yc - qy) * (Arc->Yc - qy) - Arc->R * Arc->R;
  if (d <= 0) {
    // The line's end lies inside the circle: the line shrinks to nothing.
    Line->SetX(Arc->FX);
    Line->SetY(Arc->FY);
    return;
  }
  TCurve* s = Arc->Prev();
  auto candidate = [&](ld sign, ld& ex, ld& ey) {
    // phi is half the polar angle of a touching point, and the sign picks one of the two tangents.
    // In the same example sign +1 gives atan2(4, -8), and doubling it leads to the point (1.8,
    // -2.4).
    ld phi = std::atan2(Arc->Yc - qy + sign * std::sqrt(d), Arc->Xc - qx - Arc->R);
    ex = Arc->Xc + Arc->R * std::cos(2 * phi);
    ey = Arc->Yc + Arc->R * std::sin(2 * phi);
  };
  ld ex, ey;
  candidate(1, ex, ey);
  // The angle from the chord to the end tangent is half the sweep, so its sign shows the sense of
  // travel even for arcs of more than half a turn. If the first touching point contradicts
  // Clockwise, the other one is taken.
  ld cross = (ex - s->X()) * (qy - ey) - (ey - s->Y()) * (qx - ex);
  if ((cross < 0 && !Arc->Clockwise) || (cross >= 0 && Arc->Clockwise)) candidate(-1, ex, ey);
  Arc->SetX((double)ex);
  Arc->SetY((double)ey);
  Arc->A1 = Arc->AngleOf((ld)Arc->FX - Arc->Xc, (ld)Arc->FY - Arc->Yc);
  Arc->T0 = 0;
  Arc->T1 = (double)(std::fabs(Arc->A0 - Arc->A1) * Arc->R);
}

// Rounds the corner between two lines with one arc. The arc's start is kept, while its end is
// moved along the line after. The centre lies on the normal of the line before at the arc's start
// and on the bisector of the two lines.
void TCircle::Fillet(TLine* LineBefore, TLine* LineAfter, TCircle* Arc) {
  TCurve* lb0 = LineBefore->Prev();
  ld bdx = (ld)LineBefore->X() - lb0->X(), bdy = (ld)LineBefore->Y() - lb0->Y();
  ld adx = (ld)LineAfter->X() - Arc->FX, ady = (ld)LineAfter->Y() - Arc->FY;
  // A line of zero length has no direction, so the arc is fitted to the other line alone and both
  // its nodes stay in place.
  if (bdx == 0 && bdy == 0) {
    Arc->TangentAt(false, adx, ady);
    return;
  }
  if (adx == 0 && ady == 0) {
    Arc->TangentAt(true, bdx, bdy);
    return;
  }
  TCurve* s = Arc->Prev();
  ld sx = s->X(), sy = s->Y();
  TLine2 lb, la, nb;
  LineByPointDirection(lb, bdx, bdy, lb0->X(), lb0->Y());
  LineByPointDirection(la, adx, ady, Arc->FX, Arc->FY);
  LinePerpendicular(nb, lb, sx, sy);
  ld kx, ky, cx, cy, ex, ey;
  if (LinesIntersection(kx, ky, lb, la)) {
    TLine2 back, bis;
    // Reversed, the line before points away from the corner as the line after does, so the
    // bisector runs through the angle that holds the arc. For a line along y = 0 ending at (2,0)
    // and a line up x = 5, the corner is (5,0), the centre (2,3) and the new end (5,3).
    LineByPointDirection(back, -bdx, -bdy, LineBefore->X(), LineBefore->Y());
    LineBisector(bis, back, la, kx, ky);
    if (!LinesIntersection(cx, cy, bis, nb)) {
      Arc->R = 0;
      Arc->T0 = 0;
      Arc->T1 = std::hypot(Arc->FX - sx, Arc->FY - sy);
      return;
    }
    TLine2 foot;
    LinePerpendicular(foot, la, cx, cy);
    if (!LinesIntersection(ex, ey, la, foot)) {
      ex = Arc->FX;
      ey = Arc->FY;
    }
  } else {
    // Parallel lines: a half circle across to the line after.
    if (!LinesIntersection(ex, ey, nb, la)) {
      Arc->R = 0;
      return;
    }
    cx = (sx + ex) / 2;
    cy = (sy + ey) / 2;
  }
  Arc->SetX((double)ex);
  Arc->SetY((double)ey);
  Arc->Xc = cx;
  Arc->Yc = cy;
  Arc->Clockwise = bdx * (cy - sy) - bdy * (cx - sx) < 0;
  Arc->FromCentre();
}

// Solves the whole run of arcs around this node, since each arc depends on its neighbours'
// tangents. Clearing NeedsRecalc on every arc of the run keeps the list's loop from solving it
// again for the next arc.
void TCircle::Recalculate() {
  NeedsRecalc = false;
  if (!Continuum || Index < 1) return;
  int32_t a, l;
  FindRun(a, l);
  int32_t count = NodeCount();
  for (int32_t i = a; i <= l; ++i) NodeAt(i)->NeedsRecalc = false;
  auto arc = [&](int32_t i) { return static_cast<TCircle*>(NodeAt(i)); };
  // A neighbouring line gives a tangent only if the joint is smooth. The joint before the run is
  // node a - 1, the one after it is node l. Node 0 ends no segment, hence a >= 2.
  TLine* before = (a >= 2 && IsLineNode(NodeAt(a - 1)) && NodeAt(a - 1)->Smooth())
                      ? static_cast<TLine*>(NodeAt(a - 1))
                      : nullptr;
  TLine* after = (l + 1 < count && IsLineNode(NodeAt(l + 1)) && NodeAt(l)->Smooth())
                     ? static_cast<TLine*>(NodeAt(l + 1))
                     : nullptr;
  if (a == l && a != 1 && l != count - 1 && before && after) {
    Fillet(before, after, arc(a));
    return;
  }
  // A list of two nodes is a full circle: node 0 is the centre and node 1 a point on the rim.
  // Angles start at 0 whatever the position of node 1.
  if (a == l && count == 2) {
    TCircle* c = arc(a);
    TCurve* n0 = NodeAt(0);
    c->Xc = n0->X();
    c->Yc = n0->Y();
    c->A0 = 0;
    c->A1 = 2 * kPi;
    c->R = std::hypot((ld)c->FX - n0->X(), (ld)c->FY - n0->Y());
    c->T0 = 0;
    c->T1 = (double)(2 * kPi * c->R);
    c->Clockwise = false;
    Continuum->SetClosed(true);
    return;
  }
  ld dx, dy;
  if (before) {
    arc(a)->TangentAt(true, (ld)before->X() - before->Prev()->X(),
                      (ld)before->Y() - before->Prev()->Y());
    // The order matters: each arc starts with the direction in which the one before it, already
    // solved, ends.
    for (int32_t i = a + 1; i <= l; ++i) {
      arc(i - 1)->TravelDirection(true, dx, dy);
      arc(i)->TangentAt(true, dx, dy);
    }
    if (after) TangentToLine(arc(l), after);
  } else if (after) {
    arc(l)->TangentAt(false, (ld)after->X() - arc(l)->FX, (ld)after->Y() - arc(l)->FY);
    for (int32_t i = l - 1; i >= a; --i) {
      arc(i + 1)->TravelDirection(false, dx, dy);
      arc(i)->TangentAt(false, dx, dy);
    }
  } else if (l > a) {
    ThroughThreePoints(arc(a), arc(a + 1));
    for (int32_t i = a + 2; i <= l; ++i) {
      arc(i - 1)->TravelDirection(true, dx, dy);
      arc(i)->TangentAt(true, dx, dy);
    }
  } else {
    // With no neighbour to give a tangent, the chord itself is used, which makes TangentAt produce
    // a straight segment.
    TCurve* s = arc(a)->Prev();
    arc(a)->TangentAt(true, (ld)arc(a)->FX - s->X(), (ld)arc(a)->FY - s->Y());
  }
}

// Returns the point or its derivative of the given order by arc length. Derivatives of sine and
// cosine repeat after four steps and each step divides by R, so order 5 is the order 1 formula
// divided by R^4. The centre is added for order 0 only.
bool TCircle::GetPoint(int32_t Order, double& X, double& Y, double T) {
  UpdateContinuum();
  X = Y = 0;
  if (R != 0) {
    ld h = Clockwise ? -1 : 1;
    ld th = h * (T - T0) / R + A0;
    int32_t q = Order / 4, r = Order % 4;
    ld f = std::pow(R, 4 * q);
    ld x = 0, y = 0;
    switch (r) {
      case 0:
        x = R * std::cos(th) / f;
        y = R * std::sin(th) / f;
        if (Order == 0) {
          x += Xc;
          y += Yc;
        }
        break;
      case 1:
        x = -h * std::sin(th) / f;
        y = h * std::cos(th) / f;
        break;
      case 2:
        x = -std::cos(th) / (R * f);
        y = -std::sin(th) / (R * f);
        break;
      default:
        x = h * std::sin(th) / (R * R * f);
        y = -h * std::cos(th) / (R * R * f);
        break;
    }
    X = (double)x;
    Y = (double)y;
    return true;
  }
  // A degenerate arc is a straight segment.
  TCurve* p = Prev();
  // The length is taken again from the nodes so that the parameter range fits the current chord.
  T1 = T0 + std::hypot(FX - p->X(), FY - p->Y());
  ChordPoint(Order, X, Y, T);
  return true;
}

// Treats the arc as y(x). A clockwise arc uses the upper half of the circle and a counterclockwise
// one the lower half, as fits travel towards growing x. Outside the circle, at a vertical tangent
// and for orders above 2 the answer is 0, except that order 0 at the vertical tangent gives Yc.
// With R = 5, clockwise and X - Xc = 3, b is 4 and the slope -0.75.
double TCircle::FunctionValue(int32_t Order, double X) {
  UpdateContinuum();
  if (R != 0) {
    ld xr = X - Xc, w = R * R - xr * xr;
    if (w < 0) return 0;
    ld b = Clockwise ? std::sqrt(w) : -std::sqrt(w);
    if (Order == 0) return (double)(Yc + b);
    if (b == 0) return 0;
    if (Order == 1) return (double)(-xr / b);
    if (Order == 2) return (double)(-(b + xr * xr / b) / (b * b));
    return 0;
  }
  TCurve* p = Prev();
  double dx = FX - p->X();
  if (dx != 0) {
    double s = (FY - p->Y()) / dx;
    if (Order == 0) return p->Y() + s * (X - p->X());
    if (Order == 1) return s;
    return 0;
  }
  // A vertical chord has no single y, so its middle height is returned.
  return Order == 0 ? (p->Y() + FY) / 2 : 0;
}

// Scales with arc length and stays within 5 to 1000. A half circle of radius 10 at density 8 gives
// 40. The negated test also sends a NaN to 5.
int32_t TCircle::SampleCount(double Density) {
  UpdateContinuum();
  double v = std::nearbyint((double)(std::fabs(A0 - A1) * R) * Density / (2 * (double)kPi));
  if (!(v > 4)) return 5;
  if (v > 1000) return 1000;
  return (int32_t)v;
}

void TCircle::Changed(TCurve* Node, double OldX, double OldY) {
  TCurve::Changed(Node, OldX, OldY);
  // Moving the centre of a full circle moves the circle.
  if (Continuum && NodeCount() == 2 && Node == NodeAt(0)) {
    TCurve* n1 = NodeAt(1);
    n1->SetX(n1->X() + (Node->X() - OldX));
    n1->SetY(n1->Y() + (Node->Y() - OldY));
  }
}

// Projects the point radially onto the circle and accepts the result only if it falls on the arc.
// Returning false leaves the end nodes to the caller.
bool TCircle::NearestPoint(double X, double Y, double& PX, double& PY, double& T) {
  if (!Continuum || Index <= 0) return false;
  UpdateContinuum();
  if (R == 0) return LineFootPoint(Prev(), this, T0, X, Y, PX, PY, T);
  ld ux = X - Xc, uy = Y - Yc;
  ld len = std::hypot(ux, uy);
  if (len != 0) {
    ux /= len;
    uy /= len;
  }
  ld a;
  if (Continuum->IsFullCircle()) {
    a = AngleOf(ux, uy);
  } else {
    // A clockwise arc has A1 below A0, so both orders of the limits are tested.
    auto within = [&](ld v) { return (v >= A0 && v <= A1) || (v >= A1 && v <= A0); };
    a = AngleOf(ux, uy);
    if (!within(a)) {
      // The arc may lie on the far side of the centre, so the opposite point of the circle is
      // tried before giving up.
      ux = -ux;
      uy = -uy;
      a = AngleOf(ux, uy);
      if (!within(a)) return false;
    }
  }
  PX = (double)(Xc + R * ux);
  PY = (double)(Yc + R * uy);
  T = (double)(R * std::fabs(a - A0) + T0);
  return true;
}
