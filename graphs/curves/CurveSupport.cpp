/*
 * Fits an interpolating cubic and copies its coefficients out of the local spline object, so that
 * the result outlives it.
 */
#include "graphs/curves/CurveSupport.h"

#include <algorithm>

#include "foundation/Splines.h"

void FitCubicSpline(const std::vector<double>& Xs, const std::vector<double>& Ys, TSplineEnd Start,
                    TSplineEnd End, TSplineCoefficients& K) {
  const int32_t n = (int32_t)Xs.size();
  // Two points give one interval, five give four; zero or one point still gets a single interval,
  // which keeps its zeros if no coefficients come back.
  const size_t m = (size_t)std::max(1, n - 1);
  K.C0.assign(m, 0);
  K.C1.assign(m, 0);
  K.C2.assign(m, 0);
  K.C3.assign(m, 0);
  if (n < 1) return;
  TCubicSpline s(n, Xs.data(), Ys.data(), Xs.front(), Xs.back(), Start.Kind, SplineAtStart,
                 Start.Value, End.Kind, SplineAtEnd, End.Value);
  const double *a0 = nullptr, *a1 = nullptr, *a2 = nullptr, *a3 = nullptr;
  s.GetCoefficients(a0, a1, a2, a3);
  if (!a0) return;
  std::copy(a0, a0 + m, K.C0.begin());
  std::copy(a1, a1 + m, K.C1.begin());
  std::copy(a2, a2 + m, K.C2.begin());
  std::copy(a3, a3 + m, K.C3.begin());
}
