/*
 * Evaluates the segments of a curve: a node with index 1 or more stands for the piece from its
 * predecessor to itself, and node 0 is just the start. Setters store a value and notify the
 * continuum; point queries go through UpdateContinuum before they read coefficients. Recalculate
 * fills the coefficients and the range T0 to T1, for splines over a whole run of same-kind
 * segments joined by smooth nodes. Lines and TSpline2 begin their range at the predecessor's T1,
 * so nodes must be recalculated in ascending order. T is chord length there, x in TSpline1 and
 * usually 0 to 1 in TBSpline.
 */
#include "graphs/curves/Curve.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "graphs/curves/Continuum.h"
#include "graphs/curves/CurveSupport.h"
#include "graphs/curves/PlaneGeometry.h"

namespace {

template <class T>
TCurve* CreateOf(double X, double Y) {
  return new T(X, Y);
}
template <class T>
TCurve* CopyOf(const TCurve& S) {
  return TCurve::CreateCopy(&T::ClassRef, S);
}

}  // namespace

// The bare class has no copy function and is not among CurveKinds, so CurveKindIndex gives -1 for
// it and ChangeKind refuses it.
const TCurveClass TCurve::BareClass = {"", 0, &CreateOf<TCurve>, nullptr};
const TCurveClass TLine::ClassRef = {"L", 529, &CreateOf<TLine>, &CopyOf<TLine>};
const TCurveClass TSpline2::ClassRef = {"S2", 530, &CreateOf<TSpline2>, &CopyOf<TSpline2>};
const TCurveClass TBSpline::ClassRef = {"B", 531, &CreateOf<TBSpline>, &CopyOf<TBSpline>};
const TCurveClass TCircle::ClassRef = {"C", 532, &CreateOf<TCircle>, &CopyOf<TCircle>};
const TCurveClass TSpline1::ClassRef = {"S", 533, &CreateOf<TSpline1>, &CopyOf<TSpline1>};

// The order here defines the index returned by CurveKindIndex and the position in CurveKindNames;
// reordering changes both.
const std::array<const TCurveClass*, 5>& CurveKinds() {
  static const std::array<const TCurveClass*, 5> kinds = {&TLine::ClassRef, &TSpline2::ClassRef,
                                                          &TBSpline::ClassRef, &TCircle::ClassRef,
                                                          &TSpline1::ClassRef};
  return kinds;
}

int32_t CurveKindIndex(const TCurveClass* Class) {
  const auto& k = CurveKinds();
  for (size_t i = 0; i < k.size(); ++i)
    if (k[i] == Class) return (int32_t)i;
  return -1;
}

std::vector<std::string> CurveKindNames() {
  std::vector<std::string> names;
  for (const TCurveClass* c : CurveKinds()) names.push_back(LoadString(c->NameText));
  return names;
}

const TCurveClass* CurveClassByCode(const std::string& Code) {
  for (const TCurveClass* c : CurveKinds()) {
    std::string a = c->Code;
    // Lengths are compared first, so "S" does not match "S2". An empty code matches no kind.
    if (a.size() != Code.size()) continue;
    bool same = true;
    for (size_t i = 0; i < a.size() && same; ++i)
      same = std::toupper((unsigned char)a[i]) == std::toupper((unsigned char)Code[i]);
    if (same) return c;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// TCurve

TCurve::TCurve(double X, double Y) : FX(X), FY(Y) {}

TCurve::~TCurve() {
  // A node freed while in a continuum leaves it first.
  if (Continuum) Continuum->Extract(this);
}

const TCurveClass* TCurve::Class() const { return &BareClass; }

// Makes a node of the given class, which may differ from the source's. Position, smoothness and
// selection are taken over; coefficients and membership in a continuum are not.
TCurve* TCurve::CreateCopy(const TCurveClass* Class, const TCurve& Source) {
  TCurve* n = Class->Create(Source.FX, Source.FY);
  n->FSmooth = Source.FSmooth;
  n->Selected = Source.Selected;
  return n;
}

void TCurve::Notify(int32_t Code, TCurve* Item) {
  if (Continuum) Continuum->NotifyChange(Code, Item);
}

void TCurve::SetX(double Value) {
  if (Value == FX) return;
  FX = Value;
  Notify(4, this);
}

void TCurve::SetY(double Value) {
  if (Value == FY) return;
  FY = Value;
  Notify(8, this);
}

// SetX and SetY are silent for an unchanged value, but Changed is called in either case with the
// old position, so even a move to the same place marks the continuum as changed.
void TCurve::SetXY(double X, double Y) {
  double ox = FX, oy = FY;
  SetX(X);
  SetY(Y);
  Changed(this, ox, oy);
}

void TCurve::SetSmooth(bool Value) {
  if (Value != FSmooth) {
    FSmooth = Value;
    Notify(32, this);
  }
  // The first and the last node of a closed curve are one point.
  if (Continuum && Continuum->Closed() && NodeCount() > 1 &&
      (Index == 0 || Index == NodeCount() - 1)) {
    // This runs even when the node's own value did not change, so two ends that differ are brought
    // into line. The other end's field is set directly and then reported on its own.
    TCurve* other = Index == 0 ? Continuum->Last() : Continuum->First();
    if (other != this && other->FSmooth != Value) {
      other->FSmooth = Value;
      other->Notify(32, other);
    }
  }
}

// The first node and a node without continuum return themselves, so callers need no null test and
// a chord computed from it has length 0.
TCurve* TCurve::Prev() const {
  if (!Continuum || Index <= 0) return const_cast<TCurve*>(this);
  return Continuum->GetCurve(Index - 1);
}

TCurve* TCurve::NodeAt(int32_t I) const { return Continuum ? Continuum->GetCurve(I) : nullptr; }
int32_t TCurve::NodeCount() const { return Continuum ? Continuum->Count() : 0; }

void TCurve::UpdateContinuum() const {
  if (Continuum) Continuum->Update();
}

// Finds the segments fitted together with this one. The joint between segments J and J + 1 is node
// J, so its smoothness decides on both sides. With nodes 1 to 4 of one kind and an edge at node 2,
// node 1 gives the run 1..2 and node 3 gives 3..4. For node 0 the result is 0..0, which callers
// take as no segment.
void TCurve::FindRun(int32_t& First, int32_t& Last) const {
  First = Last = Index;
  if (!Continuum || Index < 1) return;
  const TCurveClass* k = Class();
  while (First - 1 >= 1 && NodeAt(First - 1)->Class() == k && NodeAt(First - 1)->FSmooth) --First;
  while (Last + 1 < NodeCount() && NodeAt(Last + 1)->Class() == k && NodeAt(Last)->FSmooth) ++Last;
}

// Replaces the node by a copy of another kind. After true the caller's pointer is dead, unless the
// node already had that kind.
bool TCurve::ChangeKind(const TCurveClass* Class) {
  if (!Continuum || CurveKindIndex(Class) < 0) return false;
  if (Class == this->Class()) return true;
  // Continuum and index are saved because the node is freed below. The copy goes in first and
  // pushes this node to at + 1, so the place in the chain is kept.
  TCustomContinuum* c = Continuum;
  int32_t at = Index;
  TCurve* n = CreateCopy(Class, *this);
  c->Insert(at, n);
  c->Delete(at + 1);  // frees this node
  return true;
}

double TCurve::NormalAt(double T, double& NX, double& NY) {
  double dx = 0, dy = 0;
  GetPoint(1, dx, dy, T);
  // The tangent is turned towards the outside of the contour. Going right along (1, 0), a
  // counterclockwise contour has its interior above and gets (0, -1); a clockwise one gets (0, 1).
  if (Continuum && Continuum->IsClockwise()) {
    NX = -dy;
    NY = dx;
  } else {
    NX = dy;
    NY = -dx;
  }
  return NormalizePair(NX, NY);
}

// Makes room for N more points after the first Count. The list grows but does not shrink, so
// points of an earlier use are kept and overwritten.
void TCurve::EnsurePoints(TPointList& List, int32_t Count, int32_t N) {
  size_t need = (size_t)std::max(0, Count + N);
  if (List.size() >= need) return;
  List.resize(need);
  // The empty slots are the ones just added at the end, so filling goes backwards and stops at the
  // first existing point.
  for (size_t i = need; i-- > 0;) {
    if (List[i]) break;
    List[i] = std::make_unique<TCurve>(0, 0);
  }
}

bool TCurve::InsertBefore(double X, double Y) {
  if (!Continuum || Index < 0) return false;
  TCustomContinuum* c = Continuum;
  c->BeginUpdate();
  // A full circle is opened before the new node goes in. The new node has the kind of this one and
  // takes its index.
  if (c->IsFullCircle()) c->SetClosed(false);
  c->Insert(Index, Class()->Create(X, Y));
  c->EndUpdate();
  return true;
}

namespace {

struct TSegmentEval {
  TCurve* Seg;
  long double X, Y;  // the query point, or the direction for support points
};

// Half the derivative of the squared distance to the query point. It is zero where the connecting
// line is perpendicular to the curve, which holds for farthest points as well as nearest ones.
long double FootFunction(void* Data, long double t) {
  auto* e = static_cast<TSegmentEval*>(Data);
  double x, y, dx, dy;
  e->Seg->GetPoint(0, x, y, (double)t);
  e->Seg->GetPoint(1, dx, dy, (double)t);
  return (x - e->X) * dx + (y - e->Y) * dy;
}

// Zero where the tangent is perpendicular to the given direction, that is where the curve can
// reach farthest along it.
long double TangentFunction(void* Data, long double t) {
  auto* e = static_cast<TSegmentEval*>(Data);
  double dx, dy;
  e->Seg->GetPoint(1, dx, dy, (double)t);
  return e->X * dx + e->Y * dy;
}

}  // namespace

bool TCurve::NearestPoint(double X, double Y, double& PX, double& PY, double& T) {
  if (!Continuum || Index <= 0) return false;
  UpdateContinuum();
  TSegmentEval e{this, X, Y};
  long double roots[2];
  // The search step is tied to the length of the range; the absolute value matters because T1 can
  // lie below T0 in a TSpline1 that runs to the left. At most two roots are returned.
  int32_t n = FindRoots(FootFunction, T0, T1, std::fabs(T1 - T0) / 100000, 5, roots, 2, &e);
  bool found = false;
  double best = 0;
  for (int32_t i = 0; i < n; ++i) {
    double x, y;
    GetPoint(0, x, y, (double)roots[i]);
    double d = std::hypot(x - X, y - Y);
    // The distances are compared because a root may also be a farthest point. The ends of the
    // segment are not tried; without a root the outputs stay untouched and the result is false.
    if (!found || d < best) {
      found = true;
      best = d;
      PX = x;
      PY = y;
      T = (double)roots[i];
    }
  }
  return found;
}

bool TCurve::LineIntersection(double X0, double Y0, double NX, double NY, bool Clockwise,
                              double& PX, double& PY, double& T, double& D) {
  if (!Continuum || Index <= 0) return false;
  UpdateContinuum();
  // With a unit direction the projection p below is a signed distance: from (0, 0) along (0, 1)
  // the point (3, -4) has p = -4.
  NormalizePair(NX, NY);
  TSegmentEval e{this, NX, NY};
  long double roots[2];
  int32_t n = FindRoots(TangentFunction, T0, T1, std::fabs(T1 - T0) / 100000, 5, roots, 2, &e);
  TValueRange range;
  RangeInit(range);
  bool found = false;
  for (int32_t i = 0; i < n; ++i) {
    double t = (double)roots[i], x, y, dx, dy;
    GetPoint(0, x, y, t);
    GetPoint(1, dx, dy, t);
    double p = (x - X0) * NX + (y - Y0) * NY;
    // The same outward normal as in NormalAt, here not normalized because just the sign of its
    // product with the direction is used. Points whose outside faces against the direction are
    // accepted.
    double nx = Clockwise ? -dy : dy, ny = Clockwise ? dx : -dx;
    int32_t r = RangeAdd(range, p);
    if ((r == 3 || r == 1) && nx * NX + ny * NY < 0) {
      found = true;
      PX = x;
      PY = y;
      T = t;
      D = p;
    }
  }
  return found;
}

bool TCurve::AppendSamples(TPointList& List, int32_t& Count, double Density) {
  if (!Continuum || Index < 1) return true;
  UpdateContinuum();
  int32_t n = SampleCount(Density);
  if (Count > 0 && Count <= (int32_t)List.size() && List[Count - 1] && List[Count - 1]->FX == FX &&
      List[Count - 1]->FY == FY)
    --Count;
  EnsurePoints(List, Count, n + 1);
  for (int32_t i = 0; i <= n; ++i) {
    double x = 0, y = 0;
    // The product with i is formed first and is a double, so i / n is not an integer division. A
    // line with n = 2 gives three points: start, middle and end.
    GetPoint(0, x, y, T0 + (T1 - T0) * i / n);
    List[Count]->SetX(x);
    List[Count]->SetY(y);
    ++Count;
  }
  return true;
}

// The bare node has no shape: it serves as a plain point in sample lists, and its curve functions
// return zeros.
bool TCurve::GetPoint(int32_t, double& X, double& Y, double) {
  X = 0;
  Y = 0;
  return false;
}

double TCurve::FunctionValue(int32_t, double) { return 0; }
int32_t TCurve::SampleCount(double) { return 10; }
std::string TCurve::GetKindCode() const { return ""; }

void TCurve::Changed(TCurve*, double, double) {
  if (Continuum) Continuum->SetChanged(true);
}

void TCurve::Recalculate() {}

// ---------------------------------------------------------------------------
// TLine

void TLine::Recalculate() {
  TCurve* p = Prev();
  // Coefficients of the line a*x + b*y + c = 0 through both nodes. From (0, 0) to (3, 4) they are
  // -4, 3 and 0, and b = 0 means a vertical line or two equal nodes.
  a = p->Y() - FY;
  b = FX - p->X();
  c = p->X() * FY - p->Y() * FX;
  // The range continues where the previous segment ends, so that one must be up to date. With its
  // T1 at 2 and a length of 5 the range is 2 to 7.
  T0 = (Continuum && Index >= 1) ? p->T1 : 0;
  T1 = T0 + std::hypot(FX - p->X(), FY - p->Y());
  NeedsRecalc = false;
}

bool TLine::GetPoint(int32_t Order, double& X, double& Y, double T) {
  X = Y = 0;
  if (!Continuum || Index < 1) return false;
  UpdateContinuum();
  ChordPoint(Order, X, Y, T);
  // The tangent shared at the joint with the next segment, taken at the
  // start of that segment's own range (B-splines and splines of y over x
  // count their parameter differently).
  if (Order == 1 && T1 != T0 && T == T1 && Index < NodeCount() - 1) {
    double nx = 0, ny = 0;
    TCurve* next = NodeAt(Index + 1);
    next->GetPoint(1, nx, ny, next->T0);
    // The mean of the two tangents is not normalized: (1, 0) and (0, 1) give (0.5, 0.5). The next
    // segment is asked at its T0, and the test T1 != T0 keeps this from running on through
    // segments of length 0.
    X = (X + nx) / 2;
    Y = (Y + ny) / 2;
  }
  return true;
}

void TCurve::ChordPoint(int32_t Order, double& X, double& Y, double T) const {
  const TCurve* p = Prev();
  // With equal nodes there is no direction to divide by, so the start point is returned.
  // Derivatives then, and orders above 1 in general, leave X and Y as the caller set them.
  if (T1 != T0) {
    double L = T1 - T0;
    if (Order == 0) {
      X = p->X() + (FX - p->X()) * (T - T0) / L;
      Y = p->Y() + (FY - p->Y()) * (T - T0) / L;
    } else if (Order == 1) {
      X = (FX - p->X()) / L;
      Y = (FY - p->Y()) / L;
    }
  } else if (Order == 0) {
    X = p->X();
    Y = p->Y();
  }
}

double TLine::FunctionValue(int32_t Order, double X) {
  UpdateContinuum();
  // Solves the line equation for y, also beyond the ends of the segment. With -4, 3, 0 and X = 3
  // the result is 4.
  if (b != 0) {
    if (Order == 0) return (-c - a * X) / b;
    if (Order == 1) return -a / b;
    return 0;
  }
  // A vertical line has no single y for its x, so the middle height stands in and the derivatives
  // are 0.
  if (Order == 0) return (Prev()->Y() + FY) / 2;
  return 0;
}

int32_t TLine::SampleCount(double) { return 2; }

bool LineFootPoint(TCurve* Prev, TCurve* Node, double T0, double X, double Y, double& PX,
                   double& PY, double& T) {
  TLine2 l, n;
  LineByPointDirection(l, Node->X() - Prev->X(), Node->Y() - Prev->Y(), Prev->X(), Prev->Y());
  LinePerpendicular(n, l, X, Y);
  long double fx, fy;
  if (!LinesIntersection(fx, fy, l, n)) return false;
  // From a foot inside the segment the two ends lie in opposite directions, so the product is
  // negative; at an end it is 0 and still accepted. On the segment (0, 0) to (10, 0), a foot at 4
  // gives -24 and T = T0 + 4, while a foot at 12 gives 24 and is refused.
  if ((fx - Node->X()) * (fx - Prev->X()) + (fy - Node->Y()) * (fy - Prev->Y()) > 0) return false;
  PX = (double)fx;
  PY = (double)fy;
  T = T0 + (double)std::hypot(fx - Prev->X(), fy - Prev->Y());
  return true;
}

bool TLine::NearestPoint(double X, double Y, double& PX, double& PY, double& T) {
  if (!Continuum || Index <= 0) return false;
  UpdateContinuum();
  return LineFootPoint(Prev(), this, T0, X, Y, PX, PY, T);
}

// ---------------------------------------------------------------------------
// TSpline1

namespace {

// Slope dy/dx of a straight segment given by its node (0 when vertical).
double LineSlope(TCurve* Line) {
  TCurve* p = Line->Prev();
  double dx = Line->X() - p->X();
  return dx != 0 ? (Line->Y() - p->Y()) / dx : 0;
}

bool IsLine(TCurve* Node) { return Node && Node->Class() == &TLine::ClassRef; }

}  // namespace

void TSpline1::Recalculate() {
  int32_t first, last;
  FindRun(first, last);
  if (!Continuum || first < 1) {
    NeedsRecalc = false;
    return;
  }
  // A run of k segments has k + 1 points, as the node before the first segment belongs to it.
  // Segments 2 to 4 use nodes 1 to 4.
  int32_t n = last - first + 2;
  std::vector<double> xs(n), ys(n);
  for (int32_t i = 0; i < n; ++i) {
    xs[i] = NodeAt(first - 1 + i)->X();
    ys[i] = NodeAt(first - 1 + i)->Y();
  }
  // A pair {2, 0} asks for second derivative 0 at that end and {1, v} for first derivative v. The
  // slope of a neighbouring line is used when the joint node is smooth, so that the curve leaves
  // the line without a bend.
  TSplineEnd start{2, 0}, end{2, 0};
  if (first >= 2 && IsLine(NodeAt(first - 1)) && NodeAt(first - 1)->Smooth())
    start = {1, LineSlope(NodeAt(first - 1))};
  if (last + 1 < NodeCount() && IsLine(NodeAt(last + 1)) && NodeAt(last)->Smooth())
    end = {1, LineSlope(NodeAt(last + 1))};
  TSplineCoefficients k;
  FitCubicSpline(xs, ys, start, end, k);
  for (int32_t j = first; j <= last; ++j) {
    auto* s = static_cast<TSpline1*>(NodeAt(j));
    int32_t i = j - first;
    s->a0 = k.C0[i];
    s->a1 = k.C1[i];
    s->a2 = k.C2[i];
    s->a3 = k.C3[i];
    // The parameter is x itself, so T1 is less than T0 where the curve runs to the left. The
    // results go to all segments of the run, since one fit covers them.
    s->T0 = xs[i];
    s->T1 = xs[i + 1];
    s->NeedsRecalc = false;
  }
}

bool TSpline1::GetPoint(int32_t Order, double& X, double& Y, double T) {
  UpdateContinuum();
  X = Y = 0;
  switch (Order) {
    case 0:
      X = T;
      Y = a0 + T * (a1 + T * (a2 + T * a3));
      break;
    case 1:
      // X equals T, so its first derivative is 1 and the higher ones stay 0. The derivatives of Y
      // are therefore those of y over x, which FunctionValue returns directly.
      X = 1;
      Y = a1 + T * (2 * a2 + 3 * a3 * T);
      break;
    case 2:
      Y = 2 * a2 + 6 * a3 * T;
      break;
    case 3:
      Y = 6 * a3;
      break;
    default:
      break;
  }
  return true;
}

double TSpline1::FunctionValue(int32_t Order, double X) {
  double x, y;
  GetPoint(Order, x, y, X);
  return y;
}

int32_t TSpline1::SampleCount(double) { return 10; }

// ---------------------------------------------------------------------------
// TSpline2 and TBSpline

bool TSpline2::PolyPoint(int32_t Order, double s, double& X, double& Y) const {
  switch (Order) {
    case 0:
      X = a0 + s * (a1 + s * (a2 + s * a3));
      Y = b0 + s * (b1 + s * (b2 + s * b3));
      break;
    case 1:
      X = a1 + s * (2 * a2 + 3 * a3 * s);
      Y = b1 + s * (2 * b2 + 3 * b3 * s);
      break;
    case 2:
      X = 2 * a2 + 6 * a3 * s;
      Y = 2 * b2 + 6 * b3 * s;
      break;
    case 3:
      X = 6 * a3;
      Y = 6 * b3;
      break;
    default:
      X = Y = 0;
  }
  return true;
}

bool TSpline2::GetPoint(int32_t Order, double& X, double& Y, double T) {
  UpdateContinuum();
  // The coefficients count from the start of the run, not of the segment, so TRef is subtracted
  // and not T0.
  return PolyPoint(Order, T - TRef, X, Y);
}

namespace {

// Unit tangent of a neighbouring segment at t; (0, 0) stays when the tangent
// vanishes. A line gives its own direction: its tangent at a joint would be
// averaged with the run that is being fitted.
void UnitTangent(TCurve* Seg, double t, double& TX, double& TY) {
  if (IsLine(Seg)) {
    TX = Seg->X() - Seg->Prev()->X();
    TY = Seg->Y() - Seg->Prev()->Y();
  } else {
    Seg->GetPoint(1, TX, TY, t);
  }
  NormalizePair(TX, TY);
}

}  // namespace

// Fits x and y as two cubic splines over the summed chord length s. For the nodes (0, 0), (3, 4),
// (3, 10) s is 0, 5, 11; if the node before the run's first segment has T1 = 2, the ranges are
// 2..7 and 7..13, both with TRef 2.
void TSpline2::FitRun(int32_t First, int32_t Last) {
  TCustomContinuum* c = Continuum;
  int32_t count = c->Count();
  int32_t m = Last - First + 1;
  std::vector<double> s(m + 1, 0), xs(m + 1), ys(m + 1);
  for (int32_t j = 0; j <= m; ++j) {
    TCurve* p = NodeAt(First - 1 + j);
    xs[j] = p->X();
    ys[j] = p->Y();
    if (j > 0) s[j] = s[j - 1] + std::hypot(xs[j] - xs[j - 1], ys[j] - ys[j - 1]);
  }
  double tref = NodeAt(First - 1)->T1;
  TSplineEnd sx{2, 0}, sy{2, 0}, ex{2, 0}, ey{2, 0};
  bool closed = c->Closed();
  bool whole = First == 1 && Last == count - 1;

  // The start takes its tangent from the segment before it, or on a closed curve from the closing
  // segment if that is a line. A run that is the whole closed curve is handled below, because its
  // start and end must agree.
  if (!(whole && closed)) {
    TCurve* nb = nullptr;
    if (First >= 2)
      nb = NodeAt(First - 1);
    else if (closed && IsLine(NodeAt(count - 1)))
      nb = NodeAt(count - 1);
    if (nb && nb->Smooth()) {
      double tx, ty;
      UnitTangent(nb, nb->T1, tx, ty);
      sx = {1, tx};
      sy = {1, ty};
    }
  }
  if (Last == count - 1) {
    if (!NodeAt(count - 1)->Smooth() || !closed) {
      // second derivatives 0
    } else if (First != 1) {
      TCurve* s1 = NodeAt(1);
      double tx, ty;
      UnitTangent(s1, s1->T0, tx, ty);
      ex = {1, tx};
      ey = {1, ty};
    } else if (count > 2) {
      // The run closes on itself, so the tangent at the seam is the direction between the seam's
      // two neighbours, used at both ends. For the square (0, 0), (4, 0), (4, 4), (0, 4), (0, 0)
      // it is (4, -4) before normalizing.
      double tx = xs[1] - xs[m - 1], ty = ys[1] - ys[m - 1];
      NormalizePair(tx, ty);
      sx = ex = {1, tx};
      sy = ey = {1, ty};
    }
  } else if (NodeAt(Last)->Smooth()) {
    TCurve* nx = NodeAt(Last + 1);
    if (IsLine(nx)) {
      // The line reads its predecessor's T1 when it is recalculated, so the end of this run has to
      // be stored before that call.
      NodeAt(Last)->T1 = tref + s[m];
      nx->Recalculate();
    }
    double tx, ty;
    UnitTangent(nx, nx->T0, tx, ty);
    ex = {1, tx};
    ey = {1, ty};
  }
  TSplineCoefficients kx, ky;
  FitCubicSpline(s, xs, sx, ex, kx);
  FitCubicSpline(s, ys, sy, ey, ky);
  for (int32_t j = 1; j <= m; ++j) {
    auto* g = static_cast<TSpline2*>(NodeAt(First - 1 + j));
    g->a0 = kx.C0[j - 1];
    g->a1 = kx.C1[j - 1];
    g->a2 = kx.C2[j - 1];
    g->a3 = kx.C3[j - 1];
    g->b0 = ky.C0[j - 1];
    g->b1 = ky.C1[j - 1];
    g->b2 = ky.C2[j - 1];
    g->b3 = ky.C3[j - 1];
    g->T0 = tref + s[j - 1];
    g->T1 = tref + s[j];
    g->TRef = tref;
    g->NeedsRecalc = false;
  }
}

void TSpline2::Recalculate() {
  int32_t first, last;
  FindRun(first, last);
  if (!Continuum || first < 1) {
    NeedsRecalc = false;
    return;
  }
  FitRun(first, last);
}

namespace {

struct TInverseX {
  const TSpline2* Seg;
  double X;
};

long double XMinus(void* Data, long double s) {
  auto* d = static_cast<TInverseX*>(Data);
  const TSpline2* g = d->Seg;
  return g->a0 + s * (g->a1 + s * (g->a2 + s * g->a3)) - d->X;
}

long double XDeriv(void* Data, long double s) {
  const TSpline2* g = static_cast<TInverseX*>(Data)->Seg;
  return g->a1 + s * (2 * g->a2 + 3 * g->a3 * s);
}

}  // namespace

double TSpline2::FunctionValue(int32_t Order, double X) {
  UpdateContinuum();
  double s;
  if (a3 != 0 || a2 != 0) {
    TCurve* p = Prev();
    double xp = p->X(), xn = FX;
    // Newton's method starts from a linear guess in s, counted from the run start. With T0 = 12,
    // T1 = 22, TRef = 10, x going from 0 to 5 and X = 2, the guess is 2 + 4 = 6.
    double s0 = (T0 - TRef) + (xn != xp ? (X - xp) * (T1 - T0) / (xn - xp) : 0);
    TInverseX d{this, X};
    s = (double)NewtonRoot(XMinus, XDeriv, &d, (T1 - T0) * 1e-6, s0);
  } else {
    // Here x is linear in s and can be solved directly; a constant x has no solution to choose, so
    // s = 0 is taken.
    s = a1 != 0 ? (X - a0) / a1 : 0;
  }
  double x0, y0, x1, y1, x2, y2;
  PolyPoint(0, s, x0, y0);
  if (Order == 0) return y0;
  PolyPoint(1, s, x1, y1);
  if (Order == 1) return x1 != 0 ? y1 / x1 : 0;
  if (Order == 2) {
    PolyPoint(2, s, x2, y2);
    // Second derivative of y over x from the derivatives by s. Where x1 is 0 the tangent is
    // vertical or missing, and 0 is returned in place of a division by zero.
    return x1 != 0 ? (x1 * y2 - y1 * x2) / (x1 * x1 * x1) : 0;
  }
  return 0;
}

bool TSpline2::NearestPoint(double X, double Y, double& PX, double& PY, double& T) {
  if (!Continuum || Index <= 0) return false;
  UpdateContinuum();
  long double ca = a0 - X, cb = b0 - Y;
  long double r[5];
  // The foot condition (P(s) - Q) * P'(s) = 0 is of degree 5 for a cubic; the coefficients are
  // passed from the constant term up to s^5.
  int32_t n = SolveQuinticEq(
      r[0], r[1], r[2], r[3], r[4], ca * a1 + cb * b1,
      (long double)a1 * a1 + 2 * ca * a2 + (long double)b1 * b1 + 2 * cb * b2,
      3.0L * a1 * a2 + 3 * ca * a3 + 3.0L * b1 * b2 + 3 * cb * b3,
      2.0L * a2 * a2 + 4.0L * a1 * a3 + 2.0L * b2 * b2 + 4.0L * b1 * b3, 5.0L * (a2 * a3 + b2 * b3),
      3.0L * ((long double)a3 * a3 + (long double)b3 * b3));
  double best = 1e300;
  bool found = false;
  for (int32_t i = 0; i < n; ++i) {
    double t = (double)r[i] + TRef;
    // The polynomial goes on beyond its segment, so roots outside the range belong to no point of
    // it. As in TCurve, the ends are not tried separately.
    if (t < T0 || t > T1) continue;
    double x, y;
    GetPoint(0, x, y, t);
    double d = std::hypot(x - X, y - Y);
    if (d < best) {
      best = d;
      found = true;
      PX = x;
      PY = y;
      T = t;
    }
  }
  return found;
}

namespace {

// Rows of the two-segment B-spline tables: weights of P0, P1, P2, Ts, Te and
// the divisor, per column (both lines, line at start, line at end, none).
struct TBRow {
  double w[5];
  double div;
};

// The first index is the column, the second the coefficient: 0 to 3 for the first segment, 4 to 7
// for the second. In rows 0 and 4 the weights of P0, P1, P2 add up to the divisor and in the
// others to 0, so moving all nodes alike shifts just the constant terms. Row 4 puts the joint at
// (P0 + 4*P1 + P2) / 6, so the curve passes by the middle node.
const TBRow kTwoSegment[4][8] = {
    {{{1, 0, 0, 0, 0}, 1},
     {{0, 0, 0, 1, 0}, 1},
     {{-7, 8, -1, -7, 1}, 4},
     {{11, -16, 5, 9, -3}, 12},
     {{1, 4, 1, 0, 0}, 6},
     {{-3, 0, 3, -1, -1}, 4},
     {{2, -4, 2, 1, -1}, 2},
     {{-5, 16, -11, -3, 9}, 12}},
    {{{1, 0, 0, 0, 0}, 1},
     {{0, 0, 0, 1, 0}, 1},
     {{-12, 12, 0, -12, 0}, 7},
     {{37, -44, 7, 30, 0}, 42},
     {{1, 4, 1, 0, 0}, 6},
     {{-11, 4, 7, -4, 0}, 14},
     {{13, -20, 7, 6, 0}, 14},
     {{-13, 20, -7, -6, 0}, 42}},
    {{{1, 0, 0, 0, 0}, 1},
     {{-7, 8, -1, 0, 1}, 7},
     {{0, 0, 0, 0, 0}, 1},
     {{7, -20, 13, 0, -6}, 42},
     {{1, 4, 1, 0, 0}, 6},
     {{-7, -4, 11, 0, -4}, 14},
     {{7, -20, 13, 0, -6}, 14},
     {{-7, 44, -37, 0, 30}, 42}},
    {{{1, 0, 0, 0, 0}, 1},
     {{-1, 1, 0, 0, 0}, 1},
     {{0, 0, 0, 0, 0}, 1},
     {{1, -2, 1, 0, 0}, 6},
     {{1, 4, 1, 0, 0}, 6},
     {{-1, 0, 1, 0, 0}, 2},
     {{1, -2, 1, 0, 0}, 2},
     {{-1, 2, -1, 0, 0}, 6}},
};

void SetPoly(TSpline2* g, const double* cx, const double* cy) {
  g->a0 = cx[0];
  g->a1 = cx[1];
  g->a2 = cx[2];
  g->a3 = cx[3];
  g->b0 = cy[0];
  g->b1 = cy[1];
  g->b2 = cy[2];
  g->b3 = cy[3];
}

}  // namespace

void TBSpline::Recalculate() {
  int32_t first, last;
  FindRun(first, last);
  if (!Continuum || first < 1) {
    NeedsRecalc = false;
    return;
  }
  int32_t d = last - first + 2;  // nodes of the run
  // A single segment has too few nodes for the B-spline formulas and is fitted as a TSpline2.
  // AsSpline2 tells GetPoint that its parameter is then chord length.
  if (d <= 2) {
    FitRun(first, last);
    AsSpline2 = true;
    return;
  }
  std::vector<double> px(d), py(d);
  for (int32_t i = 0; i < d; ++i) {
    px[i] = NodeAt(first - 1 + i)->X();
    py[i] = NodeAt(first - 1 + i)->Y();
  }
  std::vector<TBSpline*> segs;
  for (int32_t j = first; j <= last; ++j) segs.push_back(static_cast<TBSpline*>(NodeAt(j)));
  if (d == 3) {
    bool ls = first >= 2 && IsLine(NodeAt(first - 1)) && NodeAt(first - 1)->Smooth();
    bool le = last + 1 < NodeCount() && IsLine(NodeAt(last + 1)) && NodeAt(last)->Smooth();
    double tsx = 0, tsy = 0, tex = 0, tey = 0;
    if (ls) {
      TCurve* l = NodeAt(first - 1);
      tsx = l->X() - l->Prev()->X();
      tsy = l->Y() - l->Prev()->Y();
      NormalizePair(tsx, tsy);
    }
    if (le) {
      TCurve* l = NodeAt(last + 1);
      tex = l->X() - l->Prev()->X();
      tey = l->Y() - l->Prev()->Y();
      NormalizePair(tex, tey);
    }
    // Picks the table column by which neighbours are smoothly joined lines; an absent tangent
    // stays (0, 0).
    int col = ls && le ? 0 : ls ? 1 : le ? 2 : 3;
    double cx[8], cy[8];
    for (int r = 0; r < 8; ++r) {
      const TBRow& row = kTwoSegment[col][r];
      cx[r] = (row.w[0] * px[0] + row.w[1] * px[1] + row.w[2] * px[2] + row.w[3] * tsx +
               row.w[4] * tex) /
              row.div;
      cy[r] = (row.w[0] * py[0] + row.w[1] * py[1] + row.w[2] * py[2] + row.w[3] * tsy +
               row.w[4] * tey) /
              row.div;
    }
    SetPoly(segs[0], cx, cy);
    SetPoly(segs[1], cx + 4, cy + 4);
  } else {
    int32_t m = d - 1;  // segments
    for (int32_t i = 0; i < m; ++i) {
      double cx[4], cy[4];
      auto fill = [&](const std::vector<double>& P, double* c) {
        // The first segment starts exactly at the first node with second derivative 0 and ends at
        // (P0 + 4*P1 + P2) / 6, where the next one begins.
        if (i == 0) {
          c[0] = P[0];
          c[1] = P[1] - P[0];
          c[2] = 0;
          c[3] = (P[0] - 2 * P[1] + P[2]) / 6;
        } else if (i == m - 1) {
          // The mirror case: at s = 1 the four terms add up to C, so the curve ends exactly at the
          // last node. For the values 0, 6, 6, 0 this segment starts at (6 + 24 + 0) / 6 = 5,
          // where the middle one ends.
          double A = P[m - 2], B = P[m - 1], C = P[m];
          c[0] = (A + 4 * B + C) / 6;
          c[1] = (C - A) / 2;
          c[2] = (A - 2 * B + C) / 2;
          c[3] = (2 * B - A - C) / 6;
        } else {
          double p0 = P[i - 1], p1 = P[i], p2 = P[i + 1], p3 = P[i + 2];
          c[0] = (p0 + 4 * p1 + p2) / 6;
          c[1] = (p2 - p0) / 2;
          c[2] = (p0 - 2 * p1 + p2) / 2;
          c[3] = (-p0 + 3 * p1 - 3 * p2 + p3) / 6;
        }
      };
      fill(px, cx);
      fill(py, cy);
      SetPoly(segs[i], cx, cy);
    }
  }
  for (TBSpline* g : segs) {
    // Each segment has its own range 0 to 1 and does not continue the previous one, so callers
    // must use the T0 and T1 of the segment they ask.
    g->T0 = 0;
    g->T1 = 1;
    g->TRef = 0;
    g->AsSpline2 = false;
    g->NeedsRecalc = false;
  }
}

bool TBSpline::GetPoint(int32_t Order, double& X, double& Y, double T) {
  UpdateContinuum();
  // Read after UpdateContinuum, because a recalculation can change this flag.
  if (AsSpline2) return TSpline2::GetPoint(Order, X, Y, T);
  double range = T1 - T0;
  if (range == 0) range = 1;
  PolyPoint(Order, (T - T0) / range, X, Y);
  if (Order > 0) {
    // The polynomial runs over 0 to 1, so by the chain rule a derivative of order n is divided by
    // range^n; a range of 2 divides the second derivative by 4.
    double f = std::pow(range, Order);
    X /= f;
    Y /= f;
  }
  return true;
}
