#include "graphs/curves/CurveSupport.h"

#include <charconv>
#include <algorithm>
#include <cmath>

// INTERIM: these bodies stand in for the numeric services of the foundation
// (NormalizePair, RangeInit/RangeAdd, TCubicSpline, RealPower,
// RelativeDifference, FloatToText, SolveLinearSystem, SolveNonlinearSystem)
// until they are on the main line; each is
// then replaced by a call of the foundation routine.

double NormalizeVector(double& X, double& Y) {
  double r = std::sqrt(X * X + Y * Y);
  if (r != 0) {
    X /= r;
    Y /= r;
  }
  return r;
}

TRunningRange::TRunningRange() : FMin(HUGE_VALL), FMax(-HUGE_VALL), FDefined(false) {}

int32_t TRunningRange::Add(double Value) {
  if (!FDefined) {
    FMin = FMax = Value;
    FDefined = true;
    return 3;
  }
  if (Value < FMin) {
    FMin = Value;
    return 1;
  }
  if (Value > FMax) {
    FMax = Value;
    return 2;
  }
  return 0;
}

void FitCubicSpline(const std::vector<double>& Xs, const std::vector<double>& Ys, TSplineEnd Start, TSplineEnd End,
                    TSplineCoefficients& K) {
  size_t n = Xs.size();
  K.C0.assign(n > 1 ? n - 1 : 1, n ? Ys[0] : 0);
  K.C1.assign(K.C0.size(), 0);
  K.C2.assign(K.C0.size(), 0);
  K.C3.assign(K.C0.size(), 0);
  if (n < 2) return;
  std::vector<double> h(n - 1), M(n, 0);
  bool valid = true;
  for (size_t k = 0; k + 1 < n; ++k) {
    h[k] = Xs[k + 1] - Xs[k];
    if (h[k] == 0) valid = false;
  }
  if (valid) {
    // Tridiagonal system for the second derivatives M.
    std::vector<double> a(n, 0), b(n, 0), c(n, 0), d(n, 0);
    for (size_t k = 1; k + 1 < n; ++k) {
      a[k] = h[k - 1] / 6;
      b[k] = (h[k - 1] + h[k]) / 3;
      c[k] = h[k] / 6;
      d[k] = (Ys[k + 1] - Ys[k]) / h[k] - (Ys[k] - Ys[k - 1]) / h[k - 1];
    }
    if (Start.Kind == 1) {
      b[0] = -h[0] / 3;
      c[0] = -h[0] / 6;
      d[0] = Start.Value - (Ys[1] - Ys[0]) / h[0];
    } else {
      b[0] = 1;
      d[0] = Start.Value;
    }
    size_t l = n - 1;
    if (End.Kind == 1) {
      a[l] = h[l - 1] / 6;
      b[l] = h[l - 1] / 3;
      d[l] = End.Value - (Ys[l] - Ys[l - 1]) / h[l - 1];
    } else {
      b[l] = 1;
      d[l] = End.Value;
    }
    for (size_t k = 1; k < n; ++k) {
      double w = a[k] / b[k - 1];
      b[k] -= w * c[k - 1];
      d[k] -= w * d[k - 1];
    }
    M[l] = d[l] / b[l];
    for (size_t k = l; k-- > 0;) M[k] = (d[k] - c[k] * M[k + 1]) / b[k];
  }
  for (size_t k = 0; k + 1 < n; ++k) {
    double x0 = Xs[k], x1 = Xs[k + 1], y0 = Ys[k], y1 = Ys[k + 1], hh = h[k];
    if (hh == 0) {
      K.C0[k] = (y0 + y1) / 2;
      continue;
    }
    double m0 = M[k], m1 = M[k + 1];
    K.C3[k] = (m1 - m0) / (6 * hh);
    K.C2[k] = (m0 * x1 - m1 * x0) / (2 * hh);
    K.C1[k] = (m1 * x0 * x0 - m0 * x1 * x1) / (2 * hh) + (y1 - y0) / hh - (m1 - m0) * hh / 6;
    K.C0[k] = x1 * (y0 / hh - m0 * hh / 6) - x0 * (y1 / hh - m1 * hh / 6) +
              (m0 * x1 * x1 * x1 - m1 * x0 * x0 * x0) / (6 * hh);
  }
}

long double PowerOf(long double X, long double P) {
  if (X == 0) return P > 0 ? 0 : (P < 0 ? HUGE_VALL : 1);
  if (X < 0) {
    long double r = std::pow(-X, P);
    if (P == std::floor(P) && std::fmod(std::fabs(P), 2.0L) == 1) return -r;
    return r;
  }
  return std::pow(X, P);
}

double RelativeDiff(double A, double B) {
  double c = std::fabs(B) > std::fabs(A) ? B : A;
  return c == 0 ? 0 : std::fabs(B - A) / std::fabs(c);
}

std::string FloatText(double X) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, X, std::chars_format::general, 14);
  std::string s(buf, r.ptr);
  // Exponent as E with no plus sign and no leading zeros.
  size_t e = s.find('e');
  if (e != std::string::npos) {
    std::string mant = s.substr(0, e), ex = s.substr(e + 1);
    bool neg = !ex.empty() && ex[0] == '-';
    if (!ex.empty() && (ex[0] == '-' || ex[0] == '+')) ex.erase(0, 1);
    while (ex.size() > 1 && ex[0] == '0') ex.erase(0, 1);
    s = mant + "E" + (neg ? "-" : "") + ex;
  }
  return s;
}

bool SolveDense(std::vector<double>& A, std::vector<double>& B, int32_t N, double Tolerance) {
  double biggest = 0;
  for (int32_t k = 0; k < N; ++k) {
    int32_t p = k;
    for (int32_t i = k + 1; i < N; ++i)
      if (std::fabs(A[i * N + k]) > std::fabs(A[p * N + k])) p = i;
    double piv = std::fabs(A[p * N + k]);
    biggest = std::max(biggest, piv);
    if (biggest == 0 || piv <= Tolerance * biggest) return false;
    if (p != k) {
      for (int32_t j = 0; j < N; ++j) std::swap(A[p * N + j], A[k * N + j]);
      std::swap(B[p], B[k]);
    }
    for (int32_t i = k + 1; i < N; ++i) {
      double f = A[i * N + k] / A[k * N + k];
      for (int32_t j = k; j < N; ++j) A[i * N + j] -= f * A[k * N + j];
      B[i] -= f * B[k];
    }
  }
  for (int32_t k = N; k-- > 0;) {
    double s = B[k];
    for (int32_t j = k + 1; j < N; ++j) s -= A[k * N + j] * B[j];
    B[k] = s / A[k * N + k];
  }
  return true;
}

bool SolveNewton(TResidualFunction Residual, int32_t N, std::vector<double>& X, double Tolerance,
                 int32_t MaxNoImprove, void* Data) {
  std::vector<double> F(N), J(N * N);
  auto rms = [&](const std::vector<double>& v) {
    double s = 0;
    for (double e : v) s += e * e;
    return std::sqrt(s / N);
  };
  Residual(X, F, J, Data);
  double r0 = rms(F), best = r0;
  std::vector<double> bestX = X;
  if (r0 == 0) return true;
  int32_t bad = 0;
  for (int32_t it = 0; it < 200; ++it) {
    std::vector<double> step = F;
    if (!SolveDense(J, step, N, 0)) break;
    for (int32_t i = 0; i < N; ++i) X[i] -= step[i];
    Residual(X, F, J, Data);
    double r = rms(F);
    if (r < best) {
      best = r;
      bestX = X;
      bad = 0;
    } else if (++bad >= MaxNoImprove) {
      break;
    }
    if (best <= Tolerance * r0) break;
  }
  X = bestX;
  return best <= Tolerance * r0;
}
