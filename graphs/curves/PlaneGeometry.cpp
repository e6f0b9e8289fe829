/*
 * Builds and intersects lines held as a direction and a constant, classifies points and contours
 * against polygons, and finds roots of functions and of polynomials up to degree five. The polygon
 * tests meet in one crossing count, on which the nesting of contours builds. The polynomial
 * solvers form a chain: they take ascending coefficients and pass to the next lower degree when
 * the leading one is negligible. The quintic brackets a real root, finds it with the general
 * search, divides it out and leaves the rest to the quartic, which itself needs the cubic. Nothing
 * is kept between calls.
 */
#include "graphs/curves/PlaneGeometry.h"

#include "foundation/NumUtils.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <numbers>
#include <random>

namespace {

using ld = long double;

// Unit copy of a direction; a zero direction stays as it is.
void UnitDirection(ld DX, ld DY, ld& UX, ld& UY) {
  ld r = std::sqrt(DX * DX + DY * DY);
  if (r != 0) {
    UX = DX / r;
    UY = DY / r;
  } else {
    UX = DX;
    UY = DY;
  }
}

}  // namespace

bool LineByPointDirection(TLine2& L, ld DX, ld DY, ld X, ld Y) {
  // Points of the line satisfy DX*y - DY*x = C: direction (1, 0) through (0, 2) gives C = 2. L is
  // written even when the direction is zero and the result is false.
  TLine2 r{DX, DY, DX * Y - DY * X};
  L = r;
  return !(DX == 0 && DY == 0);
}

bool LinePerpendicular(TLine2& L, const TLine2& L0, ld X, ld Y) {
  ld dx = -L0.DY, dy = L0.DX;
  return LineByPointDirection(L, dx, dy, X, Y);
}

bool LineBisector(TLine2& L, const TLine2& L1, const TLine2& L2, ld X, ld Y) {
  ld u1x, u1y, u2x, u2y;
  UnitDirection(L1.DX, L1.DY, u1x, u1y);
  UnitDirection(L2.DX, L2.DY, u2x, u2y);
  // Unit directions make both lines weigh the same, whatever their lengths. Exactly opposite
  // directions cancel to zero, so the result is then false.
  return LineByPointDirection(L, u1x + u2x, u1y + u2y, X, Y);
}

bool LinesIntersection(ld& X, ld& Y, const TLine2& L1, const TLine2& L2) {
  ld u1x, u1y, u2x, u2y;
  UnitDirection(L1.DX, L1.DY, u1x, u1y);
  UnitDirection(L2.DX, L2.DY, u2x, u2y);
  // Parallel lines have unit directions with a product of 1 or -1. A zero direction passes here
  // with a product of 0, but makes det 0 and fails the test below. X and Y stay untouched on
  // failure.
  if (std::fabs(std::fabs(u1x * u2x + u1y * u2y) - 1) < 1e-15L) return false;
  ld det = L1.DX * L2.DY - L1.DY * L2.DX;
  ld xn = L1.C * L2.DX - L1.DX * L2.C;
  ld yn = L1.C * L2.DY - L1.DY * L2.C;
  // Also rejects an intersection with a coordinate of 1e6 or more in magnitude, since xn / det and
  // yn / det are the results; the <= catches det = 0 before the division.
  if (std::fabs(det) <= 1e-6L * std::fabs(xn) || std::fabs(det) <= 1e-6L * std::fabs(yn))
    return false;
  X = xn / det;
  Y = yn / det;
  return true;
}

ld PointLineDistance(const TLine2& L, ld X, ld Y) {
  ld v = std::fabs(L.DX * Y - L.DY * X - L.C);
  ld r = std::sqrt(L.DX * L.DX + L.DY * L.DY);
  return r != 0 ? v / r : v;
}

// Crossing count with a ray from the point in +Y direction. An edge counts
// only when its ends lie strictly on different sides of the ray's line, one
// end taken as "right" when its X is greater than PX (half-open rule), so a
// ray through a vertex counts the two edges at that vertex exactly once or
// not at all, as the polygon passes or touches there. A point on any edge,
// vertical edges and vertices included, is on the boundary.
int32_t PointInPolygonCore(int32_t N, const std::vector<ld>& X, const std::vector<ld>& Y, ld PX,
                           ld PY) {
  // The result is 1 inside, 0 on the boundary and -1 outside or for an empty polygon.
  if (N <= 0) return -1;
  int32_t count = 0;
  // Starting from the last vertex makes the closing edge part of the loop, so the first vertex
  // need not be repeated.
  ld px = X[N - 1], py = Y[N - 1];
  for (int32_t i = 0; i < N; ++i) {
    ld cx = X[i], cy = Y[i];
    // On the segment from P to C: collinear and within its box.
    ld cross = (cx - px) * (PY - py) - (cy - py) * (PX - px);
    if (cross == 0 && PX >= std::min(px, cx) && PX <= std::max(px, cx) && PY >= std::min(py, cy) &&
        PY <= std::max(py, cy))
      return 0;
    // Ends on different sides differ in X, so the division by cx - px cannot be by zero.
    if ((px > PX) != (cx > PX)) {
      // Y of the edge at PX, interpolated from the end nearer in X for accuracy.
      ld y = py + (cy - py) * (PX - px) / (cx - px);
      if (y > PY)
        ++count;
      else if (y == PY)
        return 0;
    }
    px = cx;
    py = cy;
  }
  return (count % 2 == 1) ? 1 : -1;
}

int32_t PointInPolygonDouble(int32_t N, const double* X, const double* Y, ld PX, ld PY) {
  if (X == nullptr || Y == nullptr || N <= 0) return -1;
  std::vector<ld> xs(X, X + N), ys(Y, Y + N);
  return PointInPolygonCore(N, xs, ys, PX, PY);
}

int32_t PointInPolygon(int32_t Type, int32_t N, const void* XArr, ld PX, ld PY, const void* YArr,
                       const int32_t* Index, int32_t Stride) {
  if (XArr == nullptr || N <= 0) return -1;
  // Without a Y array the Y values follow each X (interleaved pairs).
  const int32_t size = Type < 0 ? -Type : Type;
  // The magnitude of Type serves as the byte size of one value, so the first Y lies one value
  // after the first X.
  const void* ys = YArr ? YArr : static_cast<const char*>(XArr) + size;
  std::vector<ld> xv(N), yv(N);
  for (int32_t k = 0; k < N; ++k) {
    // Index entries count from 1: an Index of {3, 1} reads elements 2 and 0.
    int32_t e = Index ? Index[k] - 1 : k;
    xv[k] = TypedValue(Type, XArr, e, Stride);
    yv[k] = TypedValue(Type, ys, e, Stride);
  }
  return PointInPolygonCore(N, xv, yv, PX, PY);
}

bool PolygonInsidePolygon(int32_t N1, const double* X1, const double* Y1, const double* X2,
                          const double* Y2, int32_t N2) {
  // Only the vertices of the first polygon are tested. One on the boundary counts as inside, and a
  // first polygon without vertices gives true.
  for (int32_t i = 0; i < N1; ++i)
    if (PointInPolygonDouble(N2, X2, Y2, X1[i], Y1[i]) < 0) return false;
  return true;
}

ld PolygonSignedArea(int32_t N, const double* X, const double* Y) {
  if (N <= 0) return 0;
  ld s = 0;
  for (int32_t i = 0; i < N; ++i) {
    int32_t j = (i + N - 1) % N;
    // Cross product with the preceding vertex. The square (0,0), (1,0), (1,1), (0,1) sums to 2,
    // hence area 1; counterclockwise order is positive with Y pointing up.
    s += (ld)X[j] * Y[i] - (ld)Y[j] * X[i];
  }
  return s / 2;
}

int32_t PolygonOrientation(int32_t N, const double* X, const double* Y) {
  return PolygonSignedArea(N, X, Y) > 0 ? 1 : -1;
}

std::vector<int32_t> ContoursToReverse(const std::vector<int32_t>& Counts,
                                       const std::vector<std::vector<double>>& Xs,
                                       const std::vector<std::vector<double>>& Ys) {
  size_t n = std::min({Counts.size(), Xs.size(), Ys.size()});
  std::vector<int32_t> flags(n, 0);
  auto cnt = [&](size_t i) {
    return std::min<int32_t>(Counts[i], (int32_t)std::min(Xs[i].size(), Ys[i].size()));
  };
  for (size_t i = 0; i < n; ++i) {
    int32_t depth = 0;
    for (size_t j = 0; j < n; ++j)
      if (j != i && PolygonInsidePolygon(cnt(i), Xs[i].data(), Ys[i].data(), Xs[j].data(),
                                         Ys[j].data(), cnt(j)))
        ++depth;
    // Contours at even depth are to run counterclockwise and those at odd depth clockwise; 1 marks
    // a contour that runs the other way. A counterclockwise contour inside one other has depth 1
    // and gets 1, a clockwise one there gets 0.
    int32_t f = depth % 2;
    if (PolygonOrientation(cnt(i), Xs[i].data(), Ys[i].data()) <= 0) f ^= 1;
    flags[i] = f;
  }
  return flags;
}

// ---------------------------------------------------------------------------
// Root search

ld FloatStep(int32_t K, ld X) {
  const ld unit = std::ldexp(1.0L, -50);
  if (X == 0) return K * unit;
  int e = 0;
  ld m = std::frexp(X, &e);
  // Steps are relative to the binary exponent of X: one step up from 1 (0.5 * 2^1) adds 2^-49. A
  // positive K moves upwards for negative X too.
  return std::ldexp(m + K * unit, e);
}

namespace {

// An interval waiting to be searched, with the function values at its ends so that they need not
// be computed again.
struct TPending {
  ld A, B, FA, FB;
};

}  // namespace

int32_t FindRoots(TRootFunction F, ld A, ld B, ld Tol, int32_t MaxTries, ld* Roots,
                  int32_t MaxRoots, void* Data) {
  if (MaxRoots < 1 || Roots == nullptr) return 0;
  if (A > B) std::swap(A, B);
  Tol = std::fabs(Tol);
  if (MaxTries < 1) MaxTries = 10;
  // A fixed seed keeps the search reproducible from call to call.
  std::mt19937_64 gen(20240611u);
  auto random01 = [&]() -> ld { return (ld)(gen() >> 11) * std::ldexp(1.0L, -53); };

  std::deque<TPending> signQ, sameQ;
  int32_t n = 0;
  ld FA = F(Data, A), FB = F(Data, B);
  ld M = 0, FM = 0;

  auto record = [&](ld x) {
    Roots[n++] = x;
    return n >= MaxRoots;
  };
  auto next = [&]() {
    // Intervals with a sign change go first, because they promise a root of a continuous function
    // and the room in Roots is limited.
    std::deque<TPending>* q = !signQ.empty() ? &signQ : (!sameQ.empty() ? &sameQ : nullptr);
    if (!q) return false;
    const TPending& p = q->front();
    A = p.A;
    B = p.B;
    FA = p.FA;
    FB = p.FB;
    q->pop_front();
    return true;
  };
  auto enqueue = [&](ld a, ld b, ld fa, ld fb) {
    if (fa * fb < 0) {
      signQ.push_back({a, b, fa, fb});
      return;
    }
    // Adjoining intervals without a sign change are merged, so [0, 1] and [1, 2] become [0, 2] and
    // share one set of probes later.
    for (auto it = sameQ.rbegin(); it != sameQ.rend(); ++it) {
      if (it->B == a) {
        it->B = b;
        it->FB = fb;
        return;
      }
      if (it->A == b) {
        it->A = a;
        it->FA = fa;
        return;
      }
    }
    sameQ.push_back({a, b, fa, fb});
  };

  for (;;) {
    // Step 2: roots at the ends.
    if (FA == 0) {
      if (record(A)) return n;
      if (B <= A) {
        if (!next()) return n;
        continue;
      }
    }
    if (FB == 0) {
      if (record(B)) return n;
      if (A >= B) {
        if (!next()) return n;
        continue;
      }
    }
    M = (A + B) / 2;
    FM = F(Data, M);
    if (M == A || M == B) {
      // The interval cannot be split; a large sum is a pole, not a root.
      if (FA * FB < 0 && std::fabs(FA) + std::fabs(FB) <= 1e10L) {
        if (record(std::fabs(FA) < std::fabs(FB) ? A : B)) return n;
      }
      if (!next()) return n;
      continue;
    }
    // Below the tolerance, a sign change yields whichever of A, M and B has the smallest |F|; an
    // interval without one is dropped.
    if (Tol != 0 && B - A < Tol) {
      if (FA * FB < 0) {
        ld x = M, fx = FM;
        if (std::fabs(FA) < std::fabs(FM)) {
          x = A;
          fx = FA;
        }
        if (std::fabs(FB) < std::fabs(fx)) x = B;
        if (record(x)) return n;
      }
      if (!next()) return n;
      continue;
    }
    // The midpoint is probed first, then up to MaxTries random points, to uncover a pair of roots
    // that leaves both ends with the same sign.
    int32_t tries = MaxTries;
    bool again = false;  // continue with the current [A, B] at step 2
    for (;;) {           // probe
      if (FM == 0) {
        // Extend the zero to both sides; the ends are known non-zero.
        ld zl = M, zr = M, xl, xr, fl, fr;
        for (;;) {
          xl = (Tol == 0) ? FloatStep(-1, zl) : zl - Tol / 2;
          if (xl <= A) {
            xl = A;
            fl = FA;
            break;
          }
          fl = F(Data, xl);
          if (fl != 0) break;
          zl = xl;
        }
        for (;;) {
          xr = (Tol == 0) ? FloatStep(1, zr) : zr + Tol / 2;
          if (xr >= B) {
            xr = B;
            fr = FB;
            break;
          }
          fr = F(Data, xr);
          if (fr != 0) break;
          zr = xr;
        }
        // A whole stretch of zeros counts as one root at its middle: a function that is zero from
        // 2 to 3 gives about 2.5. The part to the right is queued and the search goes on to the
        // left.
        if (record((zl + zr) / 2)) return n;
        if (xr < B) enqueue(xr, B, fr, FB);
        B = xl;
        FB = fl;
        again = A < B;
        break;
      }
      // Bisection step. With FA = -1, FM = 2 and FB = 3 the left part keeps the sign change and is
      // searched next, while the right part waits among the same-sign intervals.
      if (FA * FM < 0) {
        enqueue(M, B, FM, FB);
        B = M;
        FB = FM;
        again = true;
        break;
      }
      if (FM * FB < 0) {
        enqueue(A, M, FA, FM);
        A = M;
        FA = FM;
        again = true;
        break;
      }
      if (tries == 0) break;
      --tries;
      M = A + random01() * (B - A);
      FM = F(Data, M);
    }
    if (!again && !next()) return n;
  }
}

ld NewtonRoot(TRootFunction F, TRootFunction DF, void* Data, ld Tol, ld X0) {
  ld x = X0, best = X0, bestF = 1e4032L;
  // Ten evaluations in a row without a smaller |F| end the search, which also bounds it when Tol
  // is 0 or the steps circle. The best point seen is returned, not the last.
  int32_t count = 10;
  Tol = std::fabs(Tol);
  for (;;) {
    ld f = F(Data, x);
    ld d = DF(Data, x);
    if (std::fabs(f) < bestF) {
      bestF = std::fabs(f);
      best = x;
      count = 10;
    } else if (--count <= 0) {
      break;
    }
    // A zero derivative leaves no step to take: keep the best point.
    if (d == 0) break;
    ld e = f / d;
    if (Tol != 0 && std::fabs(e) < Tol) break;
    x -= e;
    if (!std::isfinite(x)) break;
  }
  return best;
}

// ---------------------------------------------------------------------------
// Polynomials

int32_t SolveLinearEq(ld& X, ld a0, ld a1) {
  // A slope negligible beside a0 counts as zero. X is still set, to 0 or to a huge value with the
  // sign of a0, but the count is 0.
  if (std::fabs(a1) <= 1e-10L * std::fabs(a0) || a1 == 0) {
    X = a0 == 0 ? 0 : std::copysign(1.1e4932L, a0);
    return 0;
  }
  X = -a0 / a1;
  return 1;
}

int32_t SolveQuadraticEq(ld& X1, ld& X2, ld a0, ld a1, ld a2) {
  if (std::fabs(a2) <= 1e-10L * (std::fabs(a0) + std::fabs(a1)) / 2 || a2 == 0) {
    int32_t r = SolveLinearEq(X1, a0, a1);
    X2 = X1;
    return r;
  }
  ld g = a1 * a1 - 4 * a0 * a2;
  if (g < 0) {
    // A complex pair is returned as real part and imaginary part with a count of 0: x^2 + 2x + 5
    // gives g = -16, X1 = -1 and X2 = 2.
    X1 = -a1 / (2 * a2);
    X2 = std::sqrt(-g) / (2 * a2);
    return 0;
  }
  ld s = std::sqrt(g);
  X1 = (s - a1) / (2 * a2);
  X2 = (-a1 - s) / (2 * a2);
  return 2;
}

int32_t SolveCubicEq(ld& X1, ld& X2, ld& X3, ld a0, ld a1, ld a2, ld a3) {
  if (std::fabs(a3) <= 1e-10L * (std::fabs(a0) + std::fabs(a1) + std::fabs(a2)) / 3 || a3 == 0) {
    int32_t r = SolveQuadraticEq(X1, X2, a0, a1, a2);
    X3 = X2;
    return r;
  }
  const ld pi = std::numbers::pi_v<ld>;
  // Substituting x = t - c/3 removes the square term and leaves t^3 + p t + q = 0. For x^3 - 6x^2
  // + 11x - 6 this gives p = -1, q = 0 and the roots 2, 3 and 1.
  ld c = a2 / a3;
  ld q = a0 / a3 + c * (2 * c * c / 27 - a1 / (3 * a3));
  ld p = a1 / a3 - c * c / 3;
  ld c3 = c / 3;
  if (q == 0) {
    // t (t^2 + p) = 0
    if (p < 0) {
      ld s = std::sqrt(-p);
      X1 = -c3;
      X2 = s - c3;
      X3 = -s - c3;
      return 3;
    }
    X1 = -c3;
    X2 = -c3;
    X3 = std::sqrt(p);
    // A triple root counts as 3. Otherwise only X1 is real, and X2 and X3 hold the real and
    // imaginary part of the pair.
    return p == 0 ? (X3 = -c3, 3) : 1;
  }
  if (p == 0) {
    // t^3 = -q: one real root and a complex pair.
    ld t = -std::cbrt(q);
    X1 = t - c3;
    X2 = -t / 2 - c3;
    X3 = std::fabs(t) * std::sqrt(3.0L) / 2;
    return 1;
  }
  ld e = std::sqrt(std::fabs(p) / 3);
  // Giving e the sign of q keeps m positive, as the acosh below needs.
  if (q < 0) e = -e;
  ld h = -2 * e;
  ld k = e * std::sqrt(3.0L);
  ld m = q / (2 * e * e * e);
  if (p > 0) {
    ld phi = std::asinh(m) / 3;
    X1 = h * std::sinh(phi) - c3;
    X2 = e * std::sinh(phi) - c3;
    X3 = k * std::cosh(phi);
    return 1;
  }
  // Three real roots, from angles a third of a turn apart. With c = 0, p = -3 and q = 1, m is 0.5
  // and the roots are about -1.879, 1.532 and 0.347. The clamp keeps rounding from pushing m
  // outside the domain of acos.
  if (p * p * p / 27 + q * q / 4 <= 0) {
    ld phi = std::acos(std::clamp(m, -1.0L, 1.0L)) / 3;
    X1 = h * std::cos(phi) - c3;
    X2 = h * std::cos(phi + 2 * pi / 3) - c3;
    X3 = h * std::cos(phi + 4 * pi / 3) - c3;
    return 3;
  }
  ld phi = std::acosh(m) / 3;
  X1 = h * std::cosh(phi) - c3;
  X2 = e * std::cosh(phi) - c3;
  X3 = k * std::sinh(phi);
  return 1;
}

int32_t SolveQuarticEq(ld& X1, ld& X2, ld& X3, ld& X4, ld a0, ld a1, ld a2, ld a3, ld a4) {
  if (std::fabs(a4) <=
          1e-10L * (std::fabs(a0) + std::fabs(a1) + std::fabs(a2) + std::fabs(a3)) / 4 ||
      a4 == 0) {
    int32_t r = SolveCubicEq(X1, X2, X3, a0, a1, a2, a3);
    X4 = X3;
    return r;
  }
  // Ferrari's method: a real root y of the resolvent cubic splits the quartic into two quadratics.
  // For x^4 - 5x^2 + 4, y = 2 gives R = 6 and the factors x^2 + 3x + 2 and x^2 - 3x + 2.
  ld b = a1 / a4, c = a2 / a4, d = a3 / a4, a = a0 / a4;
  ld y[3];
  int32_t nr =
      SolveCubicEq(y[0], y[1], y[2], a * (4 * c - d * d) - b * b, 2 * b * d - 8 * a, -4 * c, 8);
  if (nr < 1) nr = 1;  // a cubic always has a real root in slot 1
  ld yy = y[nr - 1], r2 = 8 * yy + d * d - 4 * c;
  // R^2 must not be negative, or the two quadratics would not be real. Only nr slots are tried,
  // since after a single real root the others hold the parts of a complex pair.
  for (int32_t i = 0; i < nr; ++i) {
    ld t = 8 * y[i] + d * d - 4 * c;
    if (t >= 0) {
      yy = y[i];
      r2 = t;
      break;
    }
  }
  if (r2 <= 0) {
    // R = 0 divides the constant terms by zero: prefer another real root of
    // the resolvent that gives a positive R^2.
    for (int32_t i = 0; i < nr; ++i) {
      ld t = 8 * y[i] + d * d - 4 * c;
      if (t > 0) {
        yy = y[i];
        r2 = t;
        break;
      }
    }
  }
  ld R = std::sqrt(std::max<ld>(r2, 0));
  ld p1, q1, p2, q2;
  p1 = (d + R) / 2;
  p2 = (d - R) / 2;
  if (R != 0) {
    q1 = (d * yy - b) / R + yy;
    q2 = (d * yy - b) / (-R) + yy;
  } else {
    // The square in the Ferrari split has no linear term: the two constants
    // are y plus and minus the root of y^2 - a.
    ld s = std::sqrt(std::max<ld>(yy * yy - a, 0));
    q1 = yy + s;
    q2 = yy - s;
  }
  ld r1[2], s2[2];
  int32_t n1 = SolveQuadraticEq(r1[0], r1[1], q1, p1, 1);
  int32_t n2 = SolveQuadraticEq(s2[0], s2[1], q2, p2, 1);
  ld out[4];
  int32_t k = 0;
  // Quadratics with two real roots are stored first, so the returned count tells how many leading
  // outputs are real.
  if (n1 == 2) out[k++] = r1[0], out[k++] = r1[1];
  if (n2 == 2) out[k++] = s2[0], out[k++] = s2[1];
  if (n1 != 2) out[k++] = r1[0], out[k++] = r1[1];
  if (n2 != 2) out[k++] = s2[0], out[k++] = s2[1];
  X1 = out[0];
  X2 = out[1];
  X3 = out[2];
  X4 = out[3];
  return (n1 == 2 ? 2 : 0) + (n2 == 2 ? 2 : 0);
}

ld PolyValue5(void* Coefficients, ld x) {
  const double* a = static_cast<const double*>(Coefficients);
  return a[0] + x * (a[1] + x * (a[2] + x * (a[3] + x * (a[4] + x * (ld)a[5]))));
}

ld PolyRootBound(int32_t N, double* C) {
  if (N < 1) return 0;
  bool negated = C[0] < 0;
  if (negated)
    for (int32_t i = 0; i <= N; ++i) C[i] = -C[i];
  int32_t k = -1;
  ld B = 0;
  for (int32_t i = 1; i <= N; ++i)
    if (C[i] < 0) {
      if (k < 0) k = i;
      B = std::max<ld>(B, -C[i]);
    }
  // C runs from the highest power down, and k is the place of the first negative coefficient. For
  // x^2 - 3x - 4, k = 1 and B = 4 give 5, above the root 4. Without negative coefficients there is
  // no positive root and the bound is 0.
  ld bound = (k < 0 || C[0] == 0) ? 0 : 1 + std::pow(B / C[0], 1.0L / k);
  if (negated)
    for (int32_t i = 0; i <= N; ++i) C[i] = -C[i];
  return bound;
}

void PolyRootBounds(int32_t N, double* C, ld& Lower, ld& Upper) {
  std::vector<double> d(C, C + N + 1);
  std::reverse(d.begin(), d.end());  // descending: d[i] is the coefficient of x^(N-i)
  Upper = PolyRootBound(N, d.data());
  // Negating the odd powers replaces x by -x, so an upper bound of the mirrored polynomial gives
  // the lower bound here: x^2 + 3x - 4 gives 3, hence -3.
  for (int32_t i = 0; i <= N; ++i)
    if ((N - i) % 2 == 1) d[i] = -d[i];
  Lower = -PolyRootBound(N, d.data());
}

int32_t PolyDivide(int32_t N, double* P, int32_t M, double* /*Work*/, double* Quotient,
                   const double* D) {
  while (M >= 0 && D[M] == 0) --M;
  if (M < 0) return -1;
  if (N < M) return N - M;
  // Long division in place: P ends with the remainder in its first M places and the quotient above
  // them. Dividing {2, -3, 1} by {-1, 1} leaves {0, -2, 1}, which is remainder 0 and quotient x -
  // 2.
  for (int32_t i = 0; i <= N - M; ++i) {
    double x = P[N - i] / D[M];
    P[N - i] = x;
    for (int32_t j = 0; j < M; ++j) P[N - i - 1 - j] -= x * D[M - 1 - j];
  }
  if (Quotient)
    for (int32_t i = 0; i <= N - M; ++i) Quotient[i] = P[M + i];
  return N - M;
}

int32_t SolveQuinticEq(ld& X1, ld& X2, ld& X3, ld& X4, ld& X5, ld a0, ld a1, ld a2, ld a3, ld a4,
                       ld a5) {
  double a[6] = {(double)a0, (double)a1, (double)a2, (double)a3, (double)a4, (double)a5};
  ld s = 0;
  for (int i = 0; i < 5; ++i) s += std::fabs((ld)a[i]);
  if (std::fabs((ld)a[5]) <= 1e-10L * s / 5 || a[5] == 0) {
    int32_t r = SolveQuarticEq(X1, X2, X3, X4, a[0], a[1], a[2], a[3], a[4]);
    X5 = X4;
    return r;
  }
  ld lower, upper;
  PolyRootBounds(5, a, lower, upper);
  ld root = 0;
  // With a tolerance of 0 the search narrows the interval until it meets a zero or can no longer
  // split it; the first root found is enough.
  if (FindRoots(PolyValue5, lower, upper, 0, 1, &root, 1, a) < 1) {
    // The odd degree guarantees a sign change between the bounds; this is
    // only reached for values beyond the number format.
    root = (lower + upper) / 2;
  }
  X1 = root;
  const double D[2] = {-(double)root, 1};
  PolyDivide(5, a, 1, nullptr, nullptr, D);
  // The division left its remainder in a[0] and the quotient in a[1] to a[5], so the quartic
  // starts at a[1]; the 1 added counts X1.
  return SolveQuarticEq(X2, X3, X4, X5, a[1], a[2], a[3], a[4], a[5]) + 1;
}
