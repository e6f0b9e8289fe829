// Profiled bodies: a plane profile swept along an axis curve.
#include "graphics3d/elements/ProfiledBody.h"

#include "graphics3d/elements/GraphicElement.h"

#include "foundation/NumUtils.h"
#include "foundation/Splines.h"
#include "graphs/curves/PlaneGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>

using namespace ElementMath;

// The list gets NewContinuum as its item class before anything is read or assigned into it. The
// copy constructor delegates here, so operator= finds both curve objects in place.
IprfRec::IprfRec()
    : Profiles(std::make_unique<TContinuumList>()), AxisCurve(std::make_unique<TContinuum>()) {
  Profiles->SetItemClass(&NewContinuum);
}

IprfRec::~IprfRec() = default;

IprfRec::IprfRec(const IprfRec& Source) : IprfRec() { *this = Source; }

// Each record keeps its own curve objects. The unique pointers are never shared or handed over;
// the curves' contents go across through Assign.
IprfRec& IprfRec::operator=(const IprfRec& Source) {
  if (this == &Source) return *this;
  proftype = Source.proftype;
  axistype = Source.axistype;
  pscalex = Source.pscalex;
  pscaley = Source.pscaley;
  ascalex = Source.ascalex;
  ascaley = Source.ascaley;
  nptprof = Source.nptprof;
  nptaxis = Source.nptaxis;
  lids = Source.lids;
  ParProfX = Source.ParProfX;
  ParProfY = Source.ParProfY;
  ParProfPmin = Source.ParProfPmin;
  ParProfPmax = Source.ParProfPmax;
  ParAxisX = Source.ParAxisX;
  ParAxisY = Source.ParAxisY;
  ParAxisZ = Source.ParAxisZ;
  ParAxisPmin = Source.ParAxisPmin;
  ParAxisPmax = Source.ParAxisPmax;
  AxisPoints = Source.AxisPoints;
  // Assign dereferences both pointers, so a record without curve objects gets new ones first, with
  // the item class set as in the constructor.
  if (!Profiles) {
    Profiles = std::make_unique<TContinuumList>();
    Profiles->SetItemClass(&NewContinuum);
  }
  if (!AxisCurve) AxisCurve = std::make_unique<TContinuum>();
  // The curve classes copy from a non-const source without changing it.
  Profiles->Assign(const_cast<TContinuumList&>(*Source.Profiles));
  AxisCurve->Assign(const_cast<TContinuum&>(*Source.AxisCurve));
  return *this;
}

namespace {

constexpr double kPiProfile = std::numbers::pi;

// One ring of profile points at a station: positions, tangents and their
// rates along the axis (lofted profiles only).
struct TRingPoint {
  // tx, ty run along the ring from point to point; dx, dy are the change per unit of the axis
  // parameter and tilt the normals where the profile widens or narrows.
  double x = 0, y = 0, tx = 0, ty = 0, dx = 0, dy = 0;
};

// Build fills the mesh contour by contour, then station by station along the axis, then point by
// point. The vertices of a contour are therefore consecutive: with Jc points per ring, point i of
// station s lies (s - 1) * Jc + i - 1 places after the contour's first vertex. The face indices
// below depend on this order.
struct TProfiledBuilder {
  TGraphicElement& E;
  IprfRec& p;
  TElementMesh& M;
  std::unique_ptr<TElementFunction> profFn, axisFn;
  std::vector<double> stations;  // listed station parameters (user axis, lofted profiles)

  TProfiledBuilder(TGraphicElement& AE, TElementMesh& AM)
      : E(AE), p(*AE.ParamsAs<IprfRec>()), M(AM) {}

  // Needs profFn compiled, which Build does only for profile type 3. A false result is passed up
  // and ends the build.
  bool EvalProf(double P, double& x, double& y) {
    double out[2];
    if (!profFn->Evaluate(&P, out)) return false;
    x = out[0];
    y = out[1];
    return true;
  }
  bool EvalAxis(double T, TVector3& r) {
    double out[3];
    if (!axisFn->Evaluate(&T, out)) return false;
    r = V(out[0], out[1], out[2]);
    return true;
  }
  // The difference step is a thousandth of the parameter, or 0.001 at zero. For a negative
  // parameter the step is negative too; in the central difference the swapped points and the
  // negative divisor cancel, so the sign stays right.
  static double Step(double P) { return P == 0 ? 0.001 : 0.001 * P; }

  // Point (Order 0) or tangent (1) of profile Index at P.
  bool ProfilePoint(int Order, int32_t Index, double P, double& x, double& y) {
    switch (p.proftype) {
      case 0:
        if (Order == 0) {
          // The minus sign makes the ellipse run clockwise: P = 0 gives (pscalex, 0) and P = pi/2
          // gives (0, -pscaley).
          x = std::cos(P) * p.pscalex;
          y = -std::sin(P) * p.pscaley;
        } else {
          x = -std::sin(P);
          y = -std::cos(P);
        }
        return true;
      case 1:
        p.Profiles->GetContinuum(Index)->PointAtParam(Order, P, x, y);
        x *= p.pscalex;
        y *= p.pscaley;
        return true;
      case 3: {
        if (Order == 0) {
          if (!EvalProf(P, x, y)) return false;
          x *= p.pscalex;
          y *= p.pscaley;
          return true;
        }
        const double d = Step(P);
        double xa, ya, xb, yb;
        // Central difference: the function must have a value on both sides of P, also at the ends
        // of the parameter range, or the whole build stops.
        if (!EvalProf(P + d, xa, ya) || !EvalProf(P - d, xb, yb)) return false;
        x = (xa - xb) / (2 * d) * p.pscalex;
        y = (ya - yb) / (2 * d) * p.pscaley;
        return true;
      }
      default:
        return false;
    }
  }

  // Point (Order 0), tangent (1) or second derivative (2) of the axis.
  bool AxisPoint(int Order, int32_t Station, double T, TVector3& r) {
    switch (p.axistype) {
      case 0:
        // T runs from 0 to 2 pi and is mapped onto a segment centred at the origin: T = 0 gives
        // -ascalex/2, T = pi gives 0 and T = 2 pi gives ascalex/2.
        r = Order == 0 ? V((T / kPiProfile - 1) * p.ascalex / 2, 0, 0)
                       : (Order == 1 ? V(1, 0, 0) : V(0, 0, 0));
        return true;
      case 1:
        if (Order == 0)
          r = V(p.ascalex * std::cos(T), 0, p.ascaley * std::sin(T));
        else if (Order == 1)
          r = V(-std::sin(T), 0, std::cos(T));
        else
          r = V(-std::cos(T), 0, -std::sin(T));
        return true;
      case 2: {
        double x = 0, y = 0;
        p.AxisCurve->PointAtParam(Order, T, x, y);
        // The axis curve is plane; its second coordinate becomes z, so the axis lies in the plane
        // y = 0.
        r = V(x * p.ascalex, 0, y * p.ascaley);
        return true;
      }
      case 3: {
        // Only x and z are scaled; the y of a user axis is taken as the function gives it.
        auto scale = [&](TVector3 a) { return V(a[0] * p.ascalex, a[1], a[2] * p.ascaley); };
        if (Order == 0) {
          if (!EvalAxis(T, r)) return false;
          r = scale(r);
          return true;
        }
        const double d = Step(T);
        TVector3 a, b, c;
        if (!EvalAxis(T + d, a) || !EvalAxis(T - d, b)) return false;
        if (Order == 1) {
          r = scale(Scaled(Sub(a, b), 1 / (2 * d)));
          return true;
        }
        if (!EvalAxis(T, c)) return false;
        // Second central difference (a - 2c + b) / d^2, from the points at T + d, T and T - d.
        r = scale(Scaled(Add(Sub(a, Scaled(c, 2)), b), 1 / (d * d)));
        return true;
      }
      case 4: {
        const auto& pts = p.AxisPoints;
        const size_t n = pts.size();
        // Station counts from 1. A zero or negative station turns into a huge unsigned index and
        // is caught by the range test.
        const size_t i = size_t(Station - 1);
        if (i >= n) return false;
        if (Order == 0)
          r = pts[i];
        else if (Order == 1)
          r = n < 2 ? V(0, 0, 0)
                    : (i + 1 < n ? Unit(Sub(pts[i + 1], pts[i])) : Unit(Sub(pts[i], pts[i - 1])));
        else
          r = V(0, 1, 0);
        return true;
      }
      default:
        return false;
    }
  }

  // Lofting of profiles placed along the axis: position splines per point.
  struct TLoft {
    // J is the common number of points per profile; sx[i] and sy[i] give the scaled coordinates of
    // point i as functions of the axis parameter.
    int32_t J = 0;
    std::vector<std::unique_ptr<TCubicSpline>> sx, sy;  // per profile point, over the positions
  } loft;

  // Divides all profiles into the same number of points and lays one pair of splines through each
  // row of corresponding points, over the axis range t0 to t1. On a straight axis with regular
  // profiles it also replaces the stations and, through the reference, the caller's NA.
  bool PrepareLoft(double t0, double t1, bool straight, int32_t& NA) {
    TContinuumList& L = *p.Profiles;
    const int32_t n = L.Count();
    // Positions span no range with a single profile.
    if (n < 2) return false;
    int32_t J = p.nptprof;
    std::vector<std::vector<double>> params;
    bool irregular = false;
    J = L.CommonDivision(J, params, irregular);
    if (J < 1) return false;
    std::vector<double> pos;
    for (int32_t k = 0; k < n; ++k) pos.push_back(L.GetContinuum(k)->Param());
    for (int32_t k = 1; k < n; ++k)
      if (pos[size_t(k)] == pos[size_t(k - 1)]) {
        for (int32_t m = 0; m < n; ++m) pos[size_t(m)] = m + 1;
        break;
      }
    // Map onto [t0, t1].
    const double a = pos.front(), b = pos.back();
    if (a == b) return false;
    // Positions 0, 1 and 4 on the range 0 to 2 pi become 0, pi/2 and 2 pi; the proportions of the
    // gaps are kept.
    for (auto& q : pos) q = t0 + (q - a) * (t1 - t0) / (b - a);
    // The rings must run clockwise in the profile plane for outward faces,
    // as the tube's do: profiles drawn the other way are walked backwards.
    {
      std::vector<double> xs, ys;
      for (int32_t i = 0; i < J; ++i) {
        double x = 0, y = 0;
        L.GetContinuum(0)->PointAtParam(0, params[0][size_t(i)], x, y);
        xs.push_back(x * p.pscalex);
        ys.push_back(y * p.pscaley);
      }
      // The first profile decides for all of them. Reversing every row together keeps point i of
      // one profile joined to point i of the next. Only the first J entries of a row are turned.
      if (PolygonSignedArea(J, xs.data(), ys.data()) > 0)
        for (auto& row : params) std::reverse(row.begin(), row.begin() + J);
    }
    // Kept before the position list may get its repeated last entry, because the stations below
    // must be the real profile positions.
    const std::vector<double> profilePos = pos;
    if (!irregular) pos.push_back(pos.back());  // an empty last interval: linear lofting
    loft.J = J;
    for (int32_t i = 0; i < J; ++i) {
      std::vector<double> xs, ys;
      for (int32_t k = 0; k < n; ++k) {
        double x = 0, y = 0;
        L.GetContinuum(k)->PointAtParam(0, params[size_t(k)][size_t(i)], x, y);
        xs.push_back(x * p.pscalex);
        ys.push_back(y * p.pscaley);
      }
      if (!irregular) {
        // The values are repeated along with the last position, so that the spline's arguments and
        // values have the same count, n + 1.
        xs.push_back(xs.back());
        ys.push_back(ys.back());
      }
      const int32_t m = int32_t(pos.size());
      loft.sx.push_back(std::make_unique<TCubicSpline>(m, pos.data(), xs.data(), 0, 0,
                                                       scSecondDerivative, SplineAtStart, 0,
                                                       scSecondDerivative, SplineAtEnd, 0));
      loft.sy.push_back(std::make_unique<TCubicSpline>(m, pos.data(), ys.data(), 0, 0,
                                                       scSecondDerivative, SplineAtStart, 0,
                                                       scSecondDerivative, SplineAtEnd, 0));
    }
    if (!irregular && straight) {
      // Each inner profile becomes two stations, so that the pieces on its two sides get vertices
      // and normals of their own and the edge stays sharp. Three profiles at 0, pi and 2 pi give
      // the stations 0, pi, pi, 2 pi, and NA = 4.
      stations.clear();
      stations.push_back(profilePos.front());
      for (int32_t k = 1; k + 1 < n; ++k) {
        stations.push_back(profilePos[size_t(k)]);
        stations.push_back(profilePos[size_t(k)]);
      }
      stations.push_back(profilePos.back());
      NA = int32_t(stations.size());
    }
    return true;
  }

  // Fills one ring from the loft splines. Positions are taken at t but rates at tr, which differs
  // from t at a doubled station, so that the slope belongs to the piece that starts there.
  // PrepareLoft must have succeeded before.
  void LoftRing(double t, double tr, std::vector<TRingPoint>& ring) {
    const int32_t J = loft.J;
    ring.assign(size_t(J), TRingPoint{});
    const size_t nJ = size_t(J);
    std::vector<double> chord(nJ), xs(nJ), ys(nJ);
    for (int32_t i = 0; i < J; ++i) {
      auto& r = ring[size_t(i)];
      r.x = xs[size_t(i)] = loft.sx[size_t(i)]->Value(0, t);
      r.y = ys[size_t(i)] = loft.sy[size_t(i)]->Value(0, t);
      r.dx = loft.sx[size_t(i)]->Value(1, tr);
      r.dy = loft.sy[size_t(i)]->Value(1, tr);
      // Summed distance between neighbouring ring points, the parameter of the two splines from
      // which the ring's tangents are taken.
      chord[size_t(i)] = i == 0
                             ? 0
                             : chord[size_t(i - 1)] + std::hypot(xs[size_t(i)] - xs[size_t(i - 1)],
                                                                 ys[size_t(i)] - ys[size_t(i - 1)]);
    }
    if (J < 2) return;
    TCubicSpline cx(J, chord.data(), xs.data(), 0, 0, scSecondDerivative, SplineAtStart, 0,
                    scSecondDerivative, SplineAtEnd, 0);
    TCubicSpline cy(J, chord.data(), ys.data(), 0, 0, scSecondDerivative, SplineAtStart, 0,
                    scSecondDerivative, SplineAtEnd, 0);
    for (int32_t i = 0; i < J; ++i) {
      double c = chord[size_t(i)];
      // A point that repeats its predecessor has the same chord length; its tangent is taken
      // halfway to the next point. With chords 0, 1, 1, 3 the third point uses 2, while the second
      // keeps 1, so each copy gets its own direction.
      if (i > 0 && i + 1 < J && c == chord[size_t(i - 1)]) c = (c + chord[size_t(i + 1)]) / 2;
      if (i > 0 && c == chord[size_t(i - 1)]) continue;  // tangent stays zero
      ring[size_t(i)].tx = cx.Value(1, c) * p.pscalex;
      ring[size_t(i)].ty = cy.Value(1, c) * p.pscaley;
    }
  }

  // Compiles user functions, settles stations and contours, then adds vertices and side faces, and
  // at the end the lids. The early returns up to the ring loop leave the mesh untouched; a point
  // that cannot be evaluated later ends the build with the vertices and faces added so far.
  void Build() {
    const auto& model = E.Evaluator();
    if (p.proftype == 3) {
      profFn = model.Compile({p.ParProfX, p.ParProfY}, {"p"});
      if (!profFn) return;
    }
    if (p.axistype == 3) {
      axisFn = model.Compile({p.ParAxisX, p.ParAxisY, p.ParAxisZ}, {"p"});
      if (!axisFn) return;
    }
    if (p.proftype > 3 || p.axistype > 4) return;
    int32_t NA = p.nptaxis, J = p.nptprof;
    if (p.axistype == 2) {
      int32_t count = NA;
      // The curve decides how many stations it really needs; from here on NA is that number and
      // stations holds exactly NA entries.
      NA = p.AxisCurve->Discretize(count, stations);
      if (NA <= 0) return;
      stations.resize(size_t(NA));
    }
    // A straight axis of length zero describes a plane figure and not a solid. A plane user
    // profile then gets a single station, and a second lid is left out.
    const bool flat = p.axistype == 0 && p.ascalex == 0;
    // Contours: parameters per profile point (plane user profiles).
    int32_t NC = 1;
    // For the profile types with one contour these starting values hold; lists of plane profiles
    // and lofts replace them below.
    std::vector<int32_t> counts{J};
    std::vector<std::vector<double>> cparams;
    std::vector<bool> reversed{false};
    if (p.proftype == 1) {
      TContinuumList& L = *p.Profiles;
      NC = L.Count();
      if (NC == 0) return;
      int32_t count = J;
      L.Discretize(count, counts, cparams);
      if (flat) NA = 1;
      std::vector<std::vector<double>> xs(static_cast<size_t>(NC)), ys(static_cast<size_t>(NC));
      for (int32_t c = 0; c < NC; ++c)
        for (int32_t i = 0; i < counts[size_t(c)]; ++i) {
          double x = 0, y = 0;
          L.GetContinuum(c)->PointAtParam(0, cparams[size_t(c)][size_t(i)], x, y);
          xs[size_t(c)].push_back(x);
          ys[size_t(c)].push_back(y);
        }
      // The unscaled points are enough here, since only the sense and nesting of the contours
      // matter.
      const auto flags = ContoursToReverse(counts, xs, ys);
      reversed.assign(size_t(NC), false);
      // Outer contours run clockwise, holes counter-clockwise.
      for (int32_t c = 0; c < NC; ++c)
        if (size_t(c) < flags.size() && flags[size_t(c)] == 0) {
          auto& row = cparams[size_t(c)];
          // Turning the parameters turns the order of the points but not the curve's own tangent,
          // so the flag is kept for the normals below.
          std::reverse(row.begin(), row.begin() + counts[size_t(c)]);
          reversed[size_t(c)] = true;
        }
    } else if (p.proftype == 2) {
      // The loft must span the same parameter range as the stations: 0 to 2 pi by default, up to
      // the last station on an axis curve, or the user's limits for an axis given by functions.
      double t0 = 0, t1 = 2 * kPiProfile;
      if (p.axistype == 2) {
        t1 = stations.empty() ? 1 : stations.back();
      } else if (p.axistype == 3) {
        t0 = p.ParAxisPmin;
        t1 = p.ParAxisPmax;
      }
      if (p.Profiles->Count() == 0 || !PrepareLoft(t0, t1, p.axistype == 0, NA)) return;
      J = loft.J;
      counts = {J};
    }
    if (NA < 1 || (p.proftype != 1 && J < 1)) return;
    // Listed axis points are used one per station, so more stations than points cannot be served.
    if (p.axistype == 4 && size_t(NA) > p.AxisPoints.size()) return;
    const bool lids = p.lids != 0;
    const TVector3 G = V(0, 1, 0);
    TVector3 startNormal{}, endNormal{};
    struct TRing {
      int32_t first, size;
    };
    std::vector<TRing> startRings, endRings;
    std::vector<TRingPoint> ring;
    for (int32_t c = 0; c < NC; ++c) {
      const int32_t Jc = counts[size_t(c)];
      if (Jc < 1) continue;
      for (int32_t s = 1; s <= NA; ++s) {
        const bool listed = !stations.empty();
        double t;
        if (listed)
          t = stations[size_t(s - 1)];
        else if (p.axistype == 3)
          t = NA > 1 ? p.ParAxisPmin + (p.ParAxisPmax - p.ParAxisPmin) * (s - 1) / (NA - 1)
                     : p.ParAxisPmin;
        else if (flat)
          t = 0;
        else
          t = NA > 1 ? (s - 1) * 2 * kPiProfile / (NA - 1) : 0;
        // Derivatives are taken at tr. At the second of two equal stations it moves halfway to the
        // next one: with stations 0, pi, pi, 2 pi the third has t = pi but tr = 1.5 pi. If tr
        // still equals the previous station, the tangent stays zero.
        double tr = t;
        bool zeroTangent = false;
        if (listed && s > 1) {
          const double prev = stations[size_t(s - 2)];
          if (s < NA && t == prev) tr = (t + stations[size_t(s)]) / 2;
          zeroTangent = tr == prev;
        }
        TVector3 P, T{}, A;
        if (!AxisPoint(0, s, t, P) || (!zeroTangent && !AxisPoint(1, s, tr, T)) ||
            !AxisPoint(2, s, tr, A))
          return;
        // Horizontal vector at right angles to the axis tangent. For T = (1, 0, 0) it is (0, 0,
        // -1), so profile x goes to y and profile y to z.
        const TVector3 ev = V(T[2], 0, -T[0]);
        const double el = Length(ev);
        const TVector3 Ev = el != 0 ? Scaled(ev, 1 / el) : TVector3{};
        // A vertical or zero tangent leaves no horizontal direction; the divisor 1 then avoids a
        // division by zero in D.
        const double L = el != 0 ? el : 1;
        const TVector3 av = V(A[2], 0, -A[0]);
        // Rate at which the unit vector Ev turns along the axis: the part of av across Ev, divided
        // by the length of ev. It is zero on a straight axis.
        const TVector3 D = Scaled(Sub(av, Scaled(Ev, Dot(av, Ev))), 1 / L);
        // Vertex numbers start at 1, so this is the number that the ring's first vertex is about
        // to get.
        const int32_t ringFirst = M.VertexCount() + 1;
        if (lids && s == 1) {
          startNormal = Unit(V(-T[0], 0, -T[2]));
          startRings.push_back({ringFirst, Jc});
        }
        if (lids && s == NA) {
          endNormal = Unit(V(T[0], 0, T[2]));
          endRings.push_back({ringFirst, Jc});
        }
        if (p.proftype == 2) LoftRing(t, tr, ring);
        for (int32_t i = 1; i <= Jc; ++i) {
          double x = 0, y = 0, tx = 0, ty = 0, dx = 0, dy = 0;
          double pp = 0;
          if (p.proftype == 2) {
            const auto& r = ring[size_t(i - 1)];
            x = r.x, y = r.y, tx = r.tx, ty = r.ty, dx = r.dx, dy = r.dy;
          } else {
            if (p.proftype == 1)
              pp = cparams[size_t(c)][size_t(i - 1)];
            else if (p.proftype == 3)
              pp = Jc > 1 ? p.ParProfPmin + (p.ParProfPmax - p.ParProfPmin) * (i - 1) / (Jc - 1)
                          : p.ParProfPmin;
            else
              pp = Jc > 1 ? (i - 1) * 2 * kPiProfile / (Jc - 1) : 0;
            if (!ProfilePoint(0, c, pp, x, y)) return;
            double pt = pp;
            if (p.proftype == 1 && i > 1 && i < Jc) {
              const auto& row = cparams[size_t(c)];
              // A corner emitted twice: each copy takes the tangent of its own side.
              if (pp == row[size_t(i - 2)])
                pt = pp + (row[size_t(i)] - pp) / 100;
              else if (pp == row[size_t(i)])
                pt = pp + (row[size_t(i - 2)] - pp) / 100;
            }
            if (!ProfilePoint(1, c, pt, tx, ty)) return;
          }
          const TVector3 vtx = Sub(Add(P, Scaled(G, x)), Scaled(Ev, y));
          const TVector3 U = Sub(Scaled(G, tx), Scaled(Ev, ty));
          // Derivative of the vertex position along the axis: the axis tangent, the turning of the
          // section and the change of a lofted profile.
          const TVector3 Vt = Add(Sub(Sub(T, Scaled(D, y)), Scaled(Ev, dy)), Scaled(G, dx));
          M.Vertices.push_back(vtx);
          // U follows the curve's own parameter. Where a contour is walked backwards the product
          // is swapped so that the normal still fits the order of the points. Lofted rings need no
          // swap, because their tangents come from the points already in walking order.
          M.Normals.push_back(reversed[size_t(c)] ? Unit(Cross(U, Vt)) : Unit(Cross(Vt, U)));
          const int32_t v = M.VertexCount();
          const bool corner = p.proftype == 1 && i < Jc &&
                              cparams[size_t(c)][size_t(i - 1)] == cparams[size_t(c)][size_t(i)];
          // The last station and the last point start no quad, and neither does the first copy of
          // a corner, whose quad would have no width.
          if (s < NA && i < Jc && !corner) {
            TMeshFace f;
            f.Attribute = 1;
            // The quad reaches into the next ring, whose vertices follow in the next pass. With Jc
            // = 4 and v = 1 it is 5, 6, 2, 1.
            f.Indices = {v + Jc, v + Jc + 1, v + 1, v};
            f.NormalIndices = f.Indices;
            M.Faces.push_back(std::move(f));
          }
        }
        if (lids && s < NA) {
          const int32_t v = M.VertexCount();
          TMeshFace f;
          f.Attribute = 1;
          // Joins the last point of the ring with its first, which closes the side of an open
          // profile. With four points and v = 4 the quad is 4, 8, 5, 1.
          f.Indices = {v, v + Jc, v + 1, v - Jc + 1};
          M.Faces.push_back(std::move(f));
        }
      }
    }
    // A ring whose last point repeats its first gives the lid one point less.
    auto ringSize = [&](const TRing& r) {
      const TVector3& a = M.Vertex(r.first);
      const TVector3& b = M.Vertex(r.first + r.size - 1);
      return RelativeDifference(Length(Sub(b, a)), Length(Add(b, a)) / 2) > 0.999 ? r.size - 1
                                                                                  : r.size;
    };
    auto ringCentre = [&](const TRing& r) {
      TVector3 c{};
      for (int32_t k = 0; k < r.size; ++k) c = Add(c, M.Vertex(r.first + k));
      // Mean over all vertices of the ring, a repeated closing point included. The size is at
      // least 1, since empty contours were skipped.
      return Scaled(c, 1.0 / r.size);
    };
    if (!startRings.empty()) {
      TMeshFace f;
      f.Attribute = 1;
      f.Flags = mfMultiContour;
      for (const auto& r : startRings) {
        // A lid lists pairs: the number of vertices before the ring, then its size. With three
        // stations and a first contour of five points, the second contour's ring starts after 15
        // vertices.
        f.Indices.push_back(r.first - 1);
        f.Indices.push_back(ringSize(r));
      }
      f.Normal = startNormal;
      f.Centre = ringCentre(startRings.front());
      M.Faces.push_back(std::move(f));
    }
    // The end lid faces the other way, which the negative sizes express. A flat body has both ends
    // in the same place and keeps the start lid alone.
    if (!endRings.empty() && !flat) {
      TMeshFace f;
      f.Attribute = 1;
      f.Flags = mfMultiContour;
      for (const auto& r : endRings) {
        f.Indices.push_back(r.first - 1);
        f.Indices.push_back(-ringSize(r));
      }
      f.Normal = endNormal;
      f.Centre = ringCentre(endRings.front());
      M.Faces.push_back(std::move(f));
    }
  }
};

}  // namespace

void BuildProfiledBody(TGraphicElement& E, TElementMesh& Mesh) {
  if (!E.ParamsAs<IprfRec>()) return;
  TProfiledBuilder b(E, Mesh);
  b.Build();
}

// The scales must be 1 because GetSectionProfile hands out the first contour as it is stored,
// without scaling.
bool ProfiledHasSectionProfile(const TGraphicElement& E) {
  const auto* p = E.ParamsAs<IprfRec>();
  return p && p->proftype == 1 && p->axistype == 0 && p->Profiles->Count() > 0 && p->pscalex == 1 &&
         p->pscaley == 1 && p->Profiles->GetContinuum(0)->HasInterior();
}

void TGraphicElement::SaveProfiledCurves(std::vector<std::string>& Lines) const {
  const auto* p = ParamsAs<IprfRec>();
  if (!p) return;
  // Each curve text is one item with its line breaks (CR LF) inside.
  auto item = [](const std::string& head, const std::string& text) {
    std::string s = head + "\r\n";
    size_t b = 0;
    while (b < text.size()) {
      size_t e = text.find('\n', b);
      if (e == std::string::npos) e = text.size();
      std::string line = text.substr(b, e - b);
      // Lines ending in LF or CR LF both come out with CR LF. A line break at the very end of the
      // text adds no empty line.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      s += line + "\r\n";
      b = e + 1;
    }
    return s + "  };";
  };
  if (p->Profiles->Count() > 0) {
    std::ostringstream os;
    p->Profiles->WriteToStream(os, 4);
    Lines.push_back(item("  profplot={", os.str()));
  }
  if (p->AxisCurve->Count() > 0) {
    std::ostringstream os;
    p->AxisCurve->WriteToStream(os, 4);
    Lines.push_back(item("  axisplot={", os.str()));
  }
}

// Returns 7 when the element has no profiled parameters, and otherwise 0, even if the text could
// not be read completely.
int32_t TGraphicElement::ReadProfiledCurve(bool ProfilesKey, const std::string& Text) {
  auto* p = ParamsAs<IprfRec>();
  if (!p) return 7;
  // The curve readers report their own errors; what they read is kept.
  if (ProfilesKey)
    p->Profiles->LoadFromString(Text);
  else
    p->AxisCurve->LoadFromString(Text);
  return 0;
}

// Returns a new object that the caller must delete, or nullptr when the element has no section
// profile. Dimensions given as texts are evaluated at the time of the call, so the result does not
// follow later changes.
TCustomContinuum* TGraphicElement::GetSectionProfile() const {
  if (!HasSectionProfile()) return nullptr;
  const auto& ev = Evaluator();
  auto* c = new TCustomContinuum();
  auto circle = [&](double r) {
    c->Add(new TLine(0, 0));
    c->Add(new TCircle(r, 0));
  };
  if (const auto* p = ParamsAs<IEllRec>())
    circle(double(ev.EvaluateText(p->a)));
  else if (const auto* p = ParamsAs<ICylRec>())
    circle(double(ev.EvaluateText(p->r1)));
  else if (const auto* p = ParamsAs<IBarRec>()) {
    const double a = double(ev.EvaluateText(p->abc[0])), b = double(ev.EvaluateText(p->abc[1]));
    // The corners run counter-clockwise about the origin: for a = 2 and b = 4 they are (1, 2),
    // (-1, 2), (-1, -2) and (1, -2).
    c->Add(new TLine(a / 2, b / 2));
    c->Add(new TLine(-a / 2, b / 2));
    c->Add(new TLine(-a / 2, -b / 2));
    c->Add(new TLine(a / 2, -b / 2));
  } else if (const auto* p = ParamsAs<IprfRec>())
    c->Assign(*p->Profiles->GetContinuum(0));
  return c;
}
