/*
 * Keeps a curve as an owned list of nodes, where node k carries the segment from node k - 1 to
 * itself, and answers geometric queries on it. Edits only mark the list changed; the next query
 * that needs solved segments calls Update, which runs Recalculate once. Positions along the curve
 * are measured by a running sum of segment parameter lengths, starting at the first segment's T0.
 * Point lists for drawing or meshing-like use come from a division pass that is run twice, first
 * to count and weigh, then to write. A list of such curves shares one budget of points among its
 * members.
 */
#include "graphs/curves/Continuum.h"

#include "elementbase/MessageLog.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "elementbase/ReadUtil.h"
#include "foundation/DynMatrix.h"
#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "graphs/curves/CurveSupport.h"
#include "graphs/curves/PlaneGeometry.h"

namespace {

constexpr int32_t TextNoCurveEditor = 91104;

}  // namespace

namespace {

bool IsLineNodeContinuum(const TCurve* N) { return N && N->Class() == &TLine::ClassRef; }

}  // namespace

// ---------------------------------------------------------------------------
// List operations

TCustomContinuum::TCustomContinuum() = default;

// With FDestroying set, Notify only detaches and deletes the nodes. Change notices and renumbering
// are skipped, as a derived object's part is already gone at this point.
TCustomContinuum::~TCustomContinuum() {
  FDestroying = true;
  Clear();
}

// FClosed is reset directly, so the notice that SetClosed sends is not sent for it.
void TCustomContinuum::Clear() {
  TList1::Clear();
  FChanged = true;
  FClosed = false;
}

// The stored indices are swapped along with the nodes, so no renumbering is needed.
void TCustomContinuum::Exchange(int32_t I, int32_t J) {
  TCurve* a = GetCurve(I);
  TCurve* b = GetCurve(J);
  TList1::Exchange(I, J);
  std::swap(a->Index, b->Index);
}

void TCustomContinuum::Reindex() {
  for (int32_t i = 0; i < Count(); ++i) GetCurve(i)->Index = i;
}

// Keeps ownership, back pointers and indices in step with the list. A deleted node is freed here,
// while an extracted one survives with no owner and Index -1.
void TCustomContinuum::Notify(void* Ptr, TListNotification Action) {
  TList1::Notify(Ptr, Action);
  auto* Item = static_cast<TCurve*>(Ptr);
  if (!Item) return;
  if (FDestroying) {
    if (Action == lnDeleted) {
      Item->Continuum = nullptr;
      delete Item;
    }
    return;
  }
  SetChanged(true);
  // Saved now because the branches below overwrite Item->Index.
  int32_t oldIndex = Item->Index;
  if (Item->Continuum) Item->Continuum->NotifyChange(60, Item);
  switch (Action) {
    case lnAdded:
      // A node belongs to one list at a time. It leaves its old owner first, since that extraction
      // resets the node's owner and index, which are then set anew.
      if (Item->Continuum && Item->Continuum != this) Item->Continuum->Extract(Item);
      Item->Continuum = this;
      NotifyChange(60, Item);
      // Appended at the end: only its own index is new.
      if (Count() > 0 && GetCurve(Count() - 1) == Item) {
        Item->Index = Count() - 1;
        return;
      }
      break;
    case lnExtracted:
    case lnDeleted:
      // Fewer than three nodes cannot form a closed chain in which the last node repeats the
      // first.
      if (Count() < 3) SetClosed(false);
      Item->Continuum = nullptr;
      Item->Index = -1;
      if (Action == lnDeleted) delete Item;
      // The last node left: the others keep their places.
      if (oldIndex >= Count()) return;
      break;
  }
  Reindex();
}

// ---------------------------------------------------------------------------
// State and change notification

void TCustomContinuum::SetClosed(bool Value) {
  if (Value == FClosed) return;
  FClosed = Value;
  NotifyChange(1, nullptr);
}

void TCustomContinuum::SetParam(double Value) {
  if (Value == FParam) return;
  FParam = Value;
  NotifyChange(2, nullptr);
}

// Calls may be nested. While the count is above zero, changes still mark the list for
// recalculation, but Changed is not called, and EndUpdate does not make up for the calls left out.
void TCustomContinuum::BeginUpdate() { ++FUpdateLock; }

void TCustomContinuum::EndUpdate() { FUpdateLock = FUpdateLock <= 1 ? 0 : FUpdateLock - 1; }

void TCustomContinuum::SetChanged(bool Value) {
  if (Value != FChanged) {
    FChanged = true;
    // The cached orientation belongs to the old shape; 0 makes IsClockwise work it out again.
    FOrientation = 0;
  }
}

// The list is marked before Changed runs, so a listener that queries the curve from there gets
// fresh results. The code is 1 for a change of the closed state, 2 for the parameter and 60 for a
// node that joins or leaves.
void TCustomContinuum::NotifyChange(int32_t Code, TCurve* Item) {
  SetChanged(true);
  if (FUpdateLock == 0) Changed(Code, Item);
}

void TCustomContinuum::Changed(int32_t, TCurve*) {}

// A call that comes back here in the middle of a recalculation returns at once instead of starting
// a nested one.
void TCustomContinuum::Update() {
  if (FChanged && !FRecalculating) Recalculate();
}

// Solves all segments in two passes and then lines up the arcs' parameters. Solving one arc solves
// its whole run, so NeedsRecalc is tested before each call.
void TCustomContinuum::Recalculate() {
  if (!FChanged || FRecalculating) return;
  FRecalculating = true;
  int32_t n = Count();
  // In a closed curve the last node repeats the first and follows its position. The limit of more
  // than two nodes leaves out the full circle, whose node 0 is its centre.
  if (FClosed && n > 2) {
    GetCurve(n - 1)->SetX(GetCurve(0)->X());
    GetCurve(n - 1)->SetY(GetCurve(0)->Y());
  }
  if (n > 0) {
    GetCurve(0)->Index = 0;
    // Node 0 ends no segment; its zero range is the origin from which the first arc is shifted.
    GetCurve(0)->T0 = GetCurve(0)->T1 = 0;
  }
  for (int32_t k = 1; k < n; ++k) {
    GetCurve(k)->NeedsRecalc = true;
    GetCurve(k)->Index = k;
  }
  // Arcs first: spline runs take their end tangents from neighbouring segments.
  for (int32_t k = 1; k < Count(); ++k)
    if (GetCurve(k)->Class() == &TCircle::ClassRef && GetCurve(k)->NeedsRecalc)
      GetCurve(k)->Recalculate();
  for (int32_t k = 1; k < Count(); ++k) {
    TCurve* s = GetCurve(k);
    if (s->Class() == &TCircle::ClassRef) {
      // Arcs are solved with T0 = 0 and must be moved to start where the segment before ends.
      // After a segment ending at 3, an arc of length 5 goes from 0..5 to 3..8. Going in list
      // order ensures that the predecessor's T1 is final.
      double shift = GetCurve(k - 1)->T1 - s->T0;
      s->T0 += shift;
      s->T1 += shift;
    }
    if (s->NeedsRecalc) s->Recalculate();
  }
  FOrientation = 0;
  // Cleared last, so changes that the pass itself makes, such as closing a full circle, do not ask
  // for another pass.
  FChanged = false;
  FRecalculating = false;
}

// ---------------------------------------------------------------------------
// Queries

double TCustomContinuum::SegmentStart(int32_t K) {
  // Adds the lengths of segments 1 to K - 1 to the first T0. With T0 = 0 and lengths 3 and 5,
  // segment 3 starts at 8. A K beyond the last segment gives the end of the curve.
  Update();
  if (Count() < 2) return 0;
  double b = GetCurve(1)->T0;
  for (int32_t k = 1; k < K && k < Count(); ++k) b += GetCurve(k)->T1 - GetCurve(k)->T0;
  return b;
}

// Finds the segment that covers S and evaluates it there. Values before the start go to the first
// segment and values past the end to the last, so both extend beyond their range. At a joint the
// earlier segment answers.
void TCustomContinuum::PointAtParam(int32_t Order, double S, double& X, double& Y) {
  X = Y = 0;
  Update();
  int32_t n = Count();
  if (n < 2) return;
  double b = GetCurve(1)->T0;
  for (int32_t k = 1; k < n; ++k) {
    TCurve* s = GetCurve(k);
    double c = b + (s->T1 - s->T0);
    if ((k == 1 && S <= s->T1) || (b <= S && S <= c) || k == n - 1) {
      // Converts from the running sum to the segment's own range: with b = 3 and T0 = 10, S = 4
      // becomes 11.
      s->GetPoint(Order, X, Y, S - b + s->T0);
      return;
    }
    b = c;
  }
}

double TCustomContinuum::ParamLength() {
  Update();
  double L = 0;
  for (int32_t k = 1; k < Count(); ++k) L += GetCurve(k)->T1 - GetCurve(k)->T0;
  return L;
}

// Sums the straight distances between stored node positions. It does not call Update, so nodes
// that a pending recalculation would move are taken where they are.
double TCustomContinuum::PolylineLength() const {
  double L = 0;
  for (int32_t k = 1; k < Count(); ++k)
    L += std::hypot(GetCurve(k)->X() - GetCurve(k - 1)->X(),
                    GetCurve(k)->Y() - GetCurve(k - 1)->Y());
  return L;
}

// Evaluates the curve as y(x) with the first segment whose x range holds X.
double TCustomContinuum::FunctionValue(int32_t Order, double X) {
  Update();
  int32_t n = Count();
  if (n < 2) return 0;
  double x0 = GetCurve(0)->X(), xl = GetCurve(n - 1)->X();
  if (X >= x0 && X <= xl) {
    for (int32_t k = 1; k < n; ++k)
      if ((X >= GetCurve(k - 1)->X()) != (X > GetCurve(k)->X()))
        return GetCurve(k)->FunctionValue(Order, X);
    return 0;
  }
  // Outside the nodes the curve continues straight with the slope at its end. An end value of 2 at
  // x = 10 with slope 0.5 gives 3 at x = 12, and derivatives above the first are 0.
  TCurve* s = X < x0 ? GetCurve(1) : GetCurve(n - 1);
  double xe = X < x0 ? x0 : xl;
  if (Order == 0) return s->FunctionValue(0, xe) + (X - xe) * s->FunctionValue(1, xe);
  if (Order == 1) return s->FunctionValue(1, xe);
  return 0;
}

double TCustomContinuum::Curvature(double X) {
  double d1 = FunctionValue(1, X), d2 = FunctionValue(2, X);
  return (double)(d2 / RealPower(1 + (long double)d1 * d1, 1.5L));
}

namespace {

// The emissions of a division pass; runs are weighted by length or turning.
struct TDivision {
  // Selects the weight of a run: the summed turning of its segments when true, its parameter
  // length when false.
  bool ByTurning = false;
  bool Counting = true;
  int32_t Fixed = 0;       // emissions of fixed points (counting pass)
  double TotalWeight = 0;  // summed run weights (counting pass)
  // Points left to spread over the runs once the fixed points are covered.
  double Extra = 0;
  double Weight = 0;  // W of the second pass
  std::vector<double>* Out = nullptr;
  int32_t Capacity = 0;
  int32_t Written = 0;

  // Written goes on counting past Capacity while the values are dropped, so callers limit it to
  // the capacity before using it as a length.
  void Emit(double T) {
    if (Counting) {
      ++Fixed;
      return;
    }
    if (Written < Capacity) (*Out)[Written] = T;
    ++Written;
  }
  // Collects the run's weight when counting. When writing, places the run's share of the extra
  // points evenly strictly between its ends, which are emitted as fixed points.
  void EndRun(double Ts, double Te, double W) {
    if (Counting) {
      TotalWeight += W;
      return;
    }
    if (Weight == 0) return;
    // A run of weight 3 out of 12 with 8 extra points gets 2, at one and two thirds of the run.
    // Each run is rounded on its own, so the sum can miss Extra: three equal runs sharing 2 points
    // get 1 each.
    double n = std::nearbyint(W * Extra / Weight);
    for (int32_t d = 1; d <= (int32_t)n; ++d) Emit(Ts + (Te - Ts) * d / (n + 1));
  }
};

// Walks the segments and groups curved ones joined smoothly into runs; lines get end points only.
// Both passes must take the same branches, so the curve must not change between them.
void DivisionPass(TCustomContinuum& C, TDivision& D) {
  int32_t n = C.Count();
  if (n < 2) return;
  double T = C.GetCurve(1)->T0;
  bool open = false;
  double ts = 0, w = 0;
  auto endRun = [&](double Te) {
    if (!open) return;
    D.EndRun(ts, Te, D.ByTurning ? w : Te - ts);
    open = false;
  };
  for (int32_t k = 1; k < n; ++k) {
    TCurve* s = C.GetCurve(k);
    TCurve* p = C.GetCurve(k - 1);
    if (IsLineNodeContinuum(s)) {
      endRun(T);
      D.Emit(T);
      // A corner, or a joint of two lines, is emitted twice, once for each side. Two lines in a
      // row thus give 4 points: start, the joint twice, end. After a smooth curve one point serves
      // both.
      if (k > 1 && (!p->Smooth() || IsLineNodeContinuum(p))) D.Emit(T);
    } else if (!p->Smooth()) {
      endRun(T);
      D.Emit(T);
      D.Emit(T);
      open = true;
      ts = T;
      w = 0;
    } else if (!open) {
      // The first curved segment, or one that smoothly follows a line, opens a run with a single
      // point. A curved segment that smoothly continues an open run adds no fixed point.
      open = true;
      ts = T;
      w = 0;
      D.Emit(T);
    }
    if (open && D.ByTurning) w += SegmentTurning(s);
    T += s->T1 - s->T0;
  }
  endRun(T);
  D.Emit(T);
}

}  // namespace

// Approximates the total angle through which the segment turns by summing absolute curvature at
// ten samples. One hundredth of the range is left out at each end. A quarter circle gives 0.98 *
// pi / 2, about 1.54, whatever its radius.
double SegmentTurning(TCurve* Segment) {
  double d = (Segment->T1 - Segment->T0) * 0.01;
  double c = (Segment->T1 - d) - (Segment->T0 + d);
  double sum = 0;
  for (int32_t i = 1; i <= 10; ++i) {
    double t = Segment->T0 + d + c * (i - 1) / 10;
    double x1, y1, x2, y2;
    Segment->GetPoint(1, x1, y1, t);
    Segment->GetPoint(2, x2, y2, t);
    double v = std::hypot(x1, y1);
    double v3 = v * v * v;
    // With zero speed the numerator is zero too, so the term becomes 0 instead of a division by
    // zero.
    if (v3 == 0) v3 = 1;
    sum += std::fabs(c * ((x1 * y2 - x2 * y1) / v3) / 10);
  }
  return sum;
}

// Fills Params with about Count parameters, weighting runs by length, and returns how many were
// written. Count is raised if the fixed points alone need more. Params only grows, so entries past
// the returned number may be left from earlier use. Fewer than two nodes clear it and return 0.
int32_t TCustomContinuum::Discretize(int32_t& Count, std::vector<double>& Params) {
  Update();
  if (this->Count() < 2) {
    Params.clear();
    return 0;
  }
  TDivision d;
  DivisionPass(*this, d);
  if (Count < d.Fixed) Count = d.Fixed;
  if ((int32_t)Params.size() < Count) Params.resize(Count);
  d.Counting = false;
  d.Extra = Count - d.Fixed;
  d.Weight = d.TotalWeight;
  d.Out = &Params;
  d.Capacity = Count;
  DivisionPass(*this, d);
  return std::min(d.Written, Count);
}

namespace {

struct TChordSearch {
  TCustomContinuum* C;
  double X, Y, Step;
};

// Zero where the point at t lies exactly Step away from the point held in the search data. At the
// starting parameter itself the value is -Step.
long double ChordFunction(void* Data, long double t) {
  auto* s = static_cast<TChordSearch*>(Data);
  double x, y;
  s->C->PointAtParam(0, (double)t, x, y);
  return std::hypot(x - s->X, y - s->Y) - s->Step;
}

}  // namespace

// Appends points whose straight distance from one to the next is Step, starting at parameter
// Start. The vectors are not cleared, so earlier contents stay in front.
void TCustomContinuum::DivideByChord(std::vector<double>& T, std::vector<double>& X,
                                     std::vector<double>& Y, double Start, double Step) {
  double L = ParamLength();
  double a = Start;
  if (!(Step > 0)) return;  // a step that does not advance would never end
  while (a <= L) {
    double x, y;
    PointAtParam(0, a, x, y);
    T.push_back(a);
    X.push_back(x);
    Y.push_back(y);
    TChordSearch s{this, x, y, Step};
    long double root;
    // Looks for the next point within three steps of parameter. If none is found, the parameter
    // itself advances by Step, so the loop still moves on.
    if (FindRoots(ChordFunction, a, a + 3 * Step, Step * 1e-6, 3, &root, 1, &s) == 1)
      a = (double)root;
    else
      a += Step;
  }
}

// Takes the best foot point over all segments and then lets nodes compete, since at a corner the
// nearest point may be a node where no segment has a foot. S receives the running parameter and
// may be null.
bool TCustomContinuum::NearestPoint(double X, double Y, double& PX, double& PY, double& NX,
                                    double& NY, double* S) {
  Update();
  int32_t n = Count();
  double best = 1.7e308, sOut = 0;
  bool found = false;
  if (n < 2) return false;
  double sk = GetCurve(1)->T0;
  for (int32_t k = 1; k < n; ++k) {
    TCurve* s = GetCurve(k);
    double px, py, t;
    if (s->NearestPoint(X, Y, px, py, t)) {
      double d = std::hypot(px - X, py - Y);
      if (d < best) {
        best = d;
        found = true;
        PX = px;
        PY = py;
        s->NormalAt(t, NX, NY);
        // sk is the running start of the segment, so the local parameter is first made relative to
        // T0.
        sOut = sk + t - s->T0;
      }
    }
    sk += s->T1 - s->T0;
  }
  bool cw = IsClockwise();
  double sEnd = GetCurve(1)->T0;
  for (int32_t i = 0; i < n; ++i) {
    TCurve* node = GetCurve(i);
    if (i >= 1) sEnd += node->T1 - node->T0;
    double ux = X - node->X(), uy = Y - node->Y();
    double d = std::hypot(ux, uy);
    if (d != 0) {
      ux /= d;
      uy /= d;
    }
    if (d < best) {
      best = d;
      found = true;
      PX = node->X();
      PY = node->Y();
      sOut = sEnd;
      // Sums the unit tangents of the segments that meet at the node. The first and last nodes
      // have one of them only.
      double tx = 0, ty = 0, ax, ay;
      if (i >= 1) {
        node->GetPoint(1, ax, ay, node->T1);
        NormalizePair(ax, ay);
        tx += ax;
        ty += ay;
      }
      if (i + 1 < n) {
        GetCurve(i + 1)->GetPoint(1, ax, ay, GetCurve(i + 1)->T0);
        NormalizePair(ax, ay);
        tx += ax;
        ty += ay;
      }
      // The sum turned by -90 degrees (+90 when clockwise) points outwards.
      double ox = cw ? -ty : ty, oy = cw ? tx : -tx;
      // The normal is the unit direction between node and point, flipped where needed so that it
      // points outwards.
      if (ux * ox + uy * oy > 0) {
        NX = ux;
        NY = uy;
      } else {
        NX = -ux;
        NY = -uy;
      }
    }
  }
  if (found && S) *S = sOut;
  return found;
}

// Finds the hit with the smallest distance p along the direction, starting at (X0, Y0), on a
// closed contour.
bool TCustomContinuum::RayIntersection(double X0, double Y0, double NX, double NY, double& PX,
                                       double& PY, double& NormX, double& NormY) {
  // The search needs a closed contour. An open curve is closed on a copy so
  // that a query does not change the caller's curve.
  if (!FClosed && Count() > 0 && !IsFullCircle()) {
    TCustomContinuum copy;
    copy.BeginUpdate();
    for (int32_t i = 0; i < Count(); ++i)
      copy.Add(TCurve::CreateCopy(GetCurve(i)->Class(), *GetCurve(i)));
    copy.FParam = FParam;
    copy.EndUpdate();
    // Sets FClosed on the copy, so the call that follows does not copy again.
    copy.CloseContour();
    return copy.RayIntersection(X0, Y0, NX, NY, PX, PY, NormX, NormY);
  }
  // Adds no node here: this line is reached only with a closed curve, an empty one or a full
  // circle.
  CloseContour();
  Update();
  double best = 1.7e308;
  bool found = false;
  bool cw = IsClockwise();
  for (int32_t k = 1; k < Count(); ++k) {
    TCurve* s = GetCurve(k);
    double px, py, t, p, nx, ny;
    if (s->LineIntersection(X0, Y0, NX, NY, cw, px, py, t, p) && p < best) {
      s->NormalAt(t, nx, ny);
      // Only segments whose normal faces against the direction count, which are the places where
      // the ray enters.
      if (nx * NX + ny * NY < 0) {
        found = true;
        best = p;
        PX = px;
        PY = py;
        NormX = nx;
        NormY = ny;
      }
    }
  }
  for (int32_t i = 0; i < Count(); ++i) {
    TCurve* node = GetCurve(i);
    double p = (node->X() - X0) * NX + (node->Y() - Y0) * NY;
    if (p < best) {
      found = true;
      best = p;
      PX = node->X();
      PY = node->Y();
      NormX = node->X() - X0;
      NormY = node->Y() - Y0;
    }
  }
  return found;
}

// Caches the sense in FOrientation: negative is clockwise, 0 is not yet known. It is judged from
// the polygon of the nodes, or from the arc itself for a full circle.
bool TCustomContinuum::IsClockwise() {
  Update();
  if (FOrientation == 0) {
    // The last node of a closed curve repeats the first and is left out.
    int32_t n = FClosed ? Count() - 1 : Count();
    if (n < 3) {
      if (!IsFullCircle()) return false;  // unknown: not cached
      FOrientation = static_cast<TCircle*>(GetCurve(1))->Clockwise ? -1 : 1;
      return FOrientation < 0;
    }
    std::vector<double> xs(n), ys(n);
    for (int32_t i = 0; i < n; ++i) {
      xs[i] = GetCurve(i)->X();
      ys[i] = GetCurve(i)->Y();
    }
    FOrientation = PolygonOrientation(n, xs.data(), ys.data());
  }
  return FOrientation < 0;
}

// Appends a node of the same class as the last one and marks the curve closed. The position (0, 0)
// is a placeholder: Recalculate moves the last node of a closed curve onto the first. Listeners
// hear nothing of it, because the update lock is held throughout.
void TCustomContinuum::CloseContour() {
  if (FClosed) return;
  BeginUpdate();
  if (!IsFullCircle() && Count() > 0) {
    Add(Last()->Class()->Create(0, 0));
    SetClosed(true);
  }
  EndUpdate();
}

bool TCustomContinuum::HasInterior() const { return Count() > 2 || IsFullCircle(); }

bool TCustomContinuum::IsFullCircle() const {
  return Count() == 2 && GetCurve(1)->Class() == &TCircle::ClassRef;
}

namespace {

struct TCircleSamples {
  const std::vector<double>* X;
  const std::vector<double>* Y;
};

// Gradient of half the mean squared distance error over (R, a, b) and its
// derivatives.
void CircleResidual(double* V, double* F, double** J, TNonlinearSettings&, void* Data) {
  auto* s = static_cast<TCircleSamples*>(Data);
  const auto& xs = *s->X;
  const auto& ys = *s->Y;
  double R = V[0], a = V[1], b = V[2];
  size_t n = xs.size();
  double f[3] = {0, 0, 0}, j[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  for (size_t i = 0; i < n; ++i) {
    double u = xs[i] - a, w = ys[i] - b, d = std::hypot(u, w);
    // A sample exactly at the centre has no direction and would divide by zero. It adds nothing
    // but still counts in n.
    if (d == 0) continue;
    double d3 = d * d * d;
    f[0] += R - d;
    // The squared error of a sample is (d - R)^2; half of it, differentiated by the centre's x,
    // gives -u * (1 - R / d). The matrix below differentiates these three sums once more and is
    // therefore symmetric.
    f[1] += -u * (1 - R / d);
    f[2] += -w * (1 - R / d);
    j[0][0] += 1;
    j[0][1] += u / d;
    j[0][2] += w / d;
    j[1][0] += u / d;
    j[1][1] += 1 - R * w * w / d3;
    j[1][2] += R * u * w / d3;
    j[2][0] += w / d;
    j[2][1] += R * u * w / d3;
    j[2][2] += 1 - R * u * u / d3;
  }
  for (int r = 0; r < 3; ++r) {
    F[r] = f[r] / (double)n;
    // Without J only the residuals are stored.
    if (J)
      for (int c = 0; c < 3; ++c) J[r][c] = j[r][c] / (double)n;
  }
}

void CircleFitSetup(TNonlinearSettings& Settings, void*) {
  Settings.Tolerance = 1e-5;
  Settings.MaxStall = 20;
  Settings.Attempts = 1;
}

// Signed curvature of the samples from an algebraic circle fit refined
// geometrically; 0 when the data give no circle.
double FitCircleCurvature(const std::vector<double>& xs, const std::vector<double>& ys) {
  long double N = (long double)xs.size();
  long double sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0, sxxx = 0, syyy = 0, sxxy = 0, sxyy = 0;
  for (size_t i = 0; i < xs.size(); ++i) {
    long double x = xs[i], y = ys[i];
    sx += x;
    sy += y;
    sxx += x * x;
    sxy += x * y;
    syy += y * y;
    sxxx += x * x * x;
    syyy += y * y * y;
    sxxy += x * x * y;
    sxyy += x * y * y;
  }
  double** A = nullptr;
  AllocMatrix(A, 2, 2, true);
  // Least squares on x^2 + y^2 = 2ax + 2by + c with c eliminated leaves two linear equations for
  // the centre. They become singular when the samples lie on one line, which yields curvature 0.
  A[0][0] = (double)(2 * (N * sxx - sx * sx));
  A[0][1] = A[1][0] = (double)(2 * (N * sxy - sx * sy));
  A[1][1] = (double)(2 * (N * syy - sy * sy));
  double B[2] = {(double)(N * sxxx - sx * sxx + N * sxyy - sx * syy),
                 (double)(N * syyy - sy * syy + N * sxxy - sy * sxx)};
  bool solved = SolveLinearSystem(2, A, B, 1e-8);
  FreeMatrix(A, 2);
  if (!solved) return 0;
  long double a = B[0], b = B[1];
  long double R = std::sqrt(
      std::max<long double>(0, (N * a * a - 2 * a * sx + sxx + N * b * b - 2 * b * sy + syy) / N));
  long double mx = sx / N, my = sy / N;
  // A centre this close to the mean of the samples is a poor start for a short, flat piece. It is
  // replaced by one ten chord lengths away, at right angles to the chord between the end samples,
  // with a radius to match.
  if (std::hypot(a - mx, b - my) < R / 2) {
    long double dx = xs.back() - xs.front(), dy = ys.back() - ys.front();
    R = 10 * std::hypot(dx, dy);
    a = mx + 10 * dy;
    b = my - 10 * dx;
  }
  double v[3] = {(double)R, (double)a, (double)b};
  TCircleSamples data{&xs, &ys};
  SolveNonlinearSystem(CircleResidual, 3, v, CircleFitSetup, &data);
  double r = std::fabs(v[0]);
  // A centre above the samples means that the curve bends upwards, which counts as positive. Near
  // the bottom of a circle of radius 2 the result is 0.5.
  double sign = v[2] > (double)my ? 1 : (v[2] < (double)my ? -1 : 0);
  // A zero radius gives a very large finite value instead of a division by zero.
  return r == 0 ? sign * 1e10 : sign / r;
}

}  // namespace

// Curvature of y(x) near X from a least-squares circle through Count samples.
double TCustomContinuum::FitCurvature(int32_t Count, double X, double Width) {
  // An empty set is refused here, since the fit reads the first and last sample.
  if (Count < 1) return 0;
  std::vector<double> xs(Count), ys(Count);
  for (int32_t i = 0; i < Count; ++i) {
    // The right edge is not sampled: X = 0, Width = 2 and Count = 4 give -1, -0.5, 0 and 0.5.
    xs[i] = X - Width / 2 + Width * i / Count;
    ys[i] = FunctionValue(0, xs[i]);
  }
  return FitCircleCurvature(xs, ys);
}

// ---------------------------------------------------------------------------
// TContinuum

TContinuum::~TContinuum() {
  // The inspector is told while the nodes still exist; the base destructor deletes them
  // afterwards.
  if (FInspector) FInspector->ContinuumDestroyed(this);
  FInspector = nullptr;
}

void TContinuum::Changed(int32_t Code, TCurve* Item) {
  TCustomContinuum::Changed(Code, Item);
  // Reached only while no update lock is held, so the inspector misses changes made between
  // BeginUpdate and EndUpdate.
  if (FInspector) FInspector->ContinuumChanged(this, Code, Item);
}

namespace {
// A static inside the function is built on first use, so the hook can be set during the start-up
// of other modules.
TEditInWindowHook& EditHook() {
  static TEditInWindowHook Hook;
  return Hook;
}
}  // namespace

void SetEditInWindowHook(TEditInWindowHook Hook) { EditHook() = std::move(Hook); }

// Passes the curve to the installed hook and returns its answer. With no hook set it logs a
// message and returns false.
bool TContinuum::EditInWindow(const TPlotWindowClass& WindowClass,
                              const TPlotWindowPrepare& OnPrepare, QObject* Form) {
  if (!EditHook()) {
    AddLogLine(LoadString(TextNoCurveEditor));
    return false;
  }
  return EditHook()(*this, WindowClass, OnPrepare, Form);
}

TCustomContinuum* NewCustomContinuum() { return new TCustomContinuum; }
TCustomContinuum* NewContinuum() { return new TContinuum; }

// ---------------------------------------------------------------------------
// TContinuumList

TContinuumList::TContinuumList() : FItemClass(&NewCustomContinuum) {}

// Clearing must happen here: once the base destructor runs, the Notify override that deletes the
// curves is no longer reached.
TContinuumList::~TContinuumList() { Clear(); }

TCustomContinuum* TContinuumList::AddNew() {
  TCustomContinuum* c = FItemClass();
  Add(c);
  return c;
}

// The list owns its curves. Only deletion frees one; an extracted curve passes to the caller.
void TContinuumList::Notify(void* Item, TListNotification Action) {
  TList1::Notify(Item, Action);
  if (Item && Action == lnDeleted) delete static_cast<TCustomContinuum*>(Item);
}

// Shares one budget of Count points among all curves by turning, so strongly bent curves get more.
// Count is raised to the sum of all fixed points. Each row of Params has Count entries, of which
// the first Counts[i] are filled and the rest are 0.
void TContinuumList::Discretize(int32_t& Count, std::vector<int32_t>& Counts,
                                std::vector<std::vector<double>>& Params) {
  int32_t n = this->Count();
  std::vector<TDivision> d(n);
  int32_t fixed = 0;
  double W = 0;
  for (int32_t i = 0; i < n; ++i) {
    GetContinuum(i)->Update();
    d[i].ByTurning = true;
    DivisionPass(*GetContinuum(i), d[i]);
    fixed += d[i].Fixed;
    W += d[i].TotalWeight;
  }
  Count = std::max(Count, fixed);
  Counts.assign(n, 0);
  Params.assign(n, std::vector<double>(Count, 0.0));
  for (int32_t i = 0; i < n; ++i) {
    if (GetContinuum(i)->Count() < 2) continue;
    d[i].Counting = false;
    d[i].Extra = Count - fixed;
    // The total over all curves is the divisor here, unlike in the single curve version. Curves
    // turning by 3 and 1 split 8 extra points into 6 and 2.
    d[i].Weight = W;
    d[i].Out = &Params[i];
    d[i].Capacity = Count;
    DivisionPass(*GetContinuum(i), d[i]);
    Counts[i] = std::min(d[i].Written, Count);
  }
}

// Builds one division that fits all curves, so that entry j is a matching position on each of
// them, and returns its length.
int32_t TContinuumList::CommonDivision(int32_t& Count, std::vector<std::vector<double>>& Params,
                                       bool& Irregular) {
  int32_t n = this->Count();
  Irregular = false;
  for (int32_t i = 0; i < n && !Irregular; ++i) {
    TCustomContinuum* c = GetContinuum(i);
    if (c->Count() != GetContinuum(0)->Count()) Irregular = true;
    for (int32_t k = 1; k < c->Count() && !Irregular; ++k)
      if (!IsLineNodeContinuum(c->GetCurve(k))) Irregular = true;
  }
  std::vector<int32_t> counts;
  // Curves made of lines only, with equal node counts, already match corner by corner. Each keeps
  // its own parameters and Count is not touched.
  if (!Irregular) {
    int32_t zero = 0;
    Discretize(zero, counts, Params);
    return n > 0 ? counts[0] : 0;
  }
  // Asking for zero points yields just the fixed ones.
  int32_t zero = 0;
  std::vector<std::vector<double>> P;
  Discretize(zero, counts, P);
  std::vector<double> L(n, 0), all;
  for (int32_t i = 0; i < n; ++i) {
    int32_t d = counts[i];
    if (d <= 0) continue;
    // The last parameter is the end of the curve. Dividing by it brings curves of different length
    // to a common scale; an end of 0 is left undivided.
    L[i] = P[i][d - 1];
    for (int32_t j = 0; j < d; ++j) all.push_back(L[i] != 0 ? P[i][j] / L[i] : P[i][j]);
  }
  std::sort(all.begin(), all.end());
  // Merges positions that nearly coincide, including the doubled corner points. Running from the
  // back means that an erase does not shift the entries still to be compared.
  for (size_t j = all.size(); j-- > 1;)
    if (RelativeDifference(all[j - 1], all[j]) < 0.05) all.erase(all.begin() + j);
  int32_t m = (int32_t)all.size();
  Count = std::max(Count, m);
  double extra = Count - m;
  std::vector<double> v;
  for (int32_t j = 0; j < m; ++j) {
    if (j > 0) {
      double gap = all[j] - all[j - 1];
      // Extra points go to the gaps in proportion to their width: a gap of 0.25 with 8 extra
      // points gets 2, at its thirds. Rounding can make the result longer or shorter than Count,
      // so the returned size is the one to use.
      int32_t k = (int32_t)std::nearbyint(gap * extra);
      for (int32_t q = 1; q <= k; ++q) v.push_back(all[j - 1] + gap * q / (k + 1));
    }
    v.push_back(all[j]);
  }
  Params.assign(n, std::vector<double>(v.size()));
  for (int32_t i = 0; i < n; ++i)
    for (size_t j = 0; j < v.size(); ++j) Params[i][j] = v[j] * L[i];
  return (int32_t)v.size();
}
