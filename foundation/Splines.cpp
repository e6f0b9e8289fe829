/*
 * Interpolates points by a piecewise cubic whose unknowns are the second derivatives at the
 * points. The constructor writes one slope-continuity equation per interior point, leaves the
 * first and last rows to the boundary conditions, solves, and turns the result into coefficients
 * in two forms. Evaluation then needs only an interval search and the local form. The search
 * result is remembered in the object, so evaluating also writes to it. The uniform B-spline
 * segment is computed separately, without this state.
 */
#include "foundation/Splines.h"

#include <algorithm>
#include <cmath>

#include "foundation/DynMatrix.h"

TCubicSpline::TCubicSpline(int32_t N, const double* X, const double* Y, double XStart, double XEnd,
                           int32_t StartKind, double StartX, double StartValue, int32_t EndKind,
                           double EndX, double EndValue, TSplineBoundary Boundary) {
  OutsideZero = 0;
  FN = std::max(N, 0);
  FUniform = X == nullptr;
  bool zeroInterval = false;
  if (FN > 0) {
    FY.assign(Y, Y + FN);
    FX.resize(size_t(FN));
    if (!FUniform) {
      FX.assign(X, X + FN);
      FH.resize(size_t(std::max(FN - 1, 0)));
      for (int32_t k = 0; k + 1 < FN; ++k) {
        FH[size_t(k)] = FX[size_t(k + 1)] - FX[size_t(k)];
        if (FH[size_t(k)] == 0) zeroInterval = true;
      }
      FX1 = FX.front();
      FXN = FX.back();
    } else {
      FX1 = XStart;
      FXN = XEnd;
      if (FN > 1) FStep = (XEnd - XStart) / (FN - 1);
      for (int32_t k = 0; k < FN; ++k)
        FX[size_t(k)] = FN > 1 ? XStart + k * (XEnd - XStart) / (FN - 1) : XStart;
      if (FN > 1 && FStep == 0) zeroInterval = true;
    }
  }
  FM.assign(size_t(FN), 0.0);
  FValid = FN > 1 && !zeroInterval;
  if (FValid) {
    AllocProfileMatrix(FMatrix, FN, FN, 3, FFirst, FLast);
    // Equal slopes on both sides of point k give this row, with the jump of the chord slopes on
    // the right. For points (0,0), (1,1), (2,0) it reads M0/6 + 2 M1/3 + M2/6 = -2, so natural
    // ends give M1 = -3.
    for (int32_t k = 1; k + 1 < FN; ++k) {
      const double h0 = H(k - 1), h1 = H(k);
      FMatrix[k][k - 1] = h0 / 6;
      FMatrix[k][k] = (h0 + h1) / 3;
      FMatrix[k][k + 1] = h1 / 6;
      FM[size_t(k)] =
          (FY[size_t(k + 1)] - FY[size_t(k)]) / h1 - (FY[size_t(k)] - FY[size_t(k - 1)]) / h0;
    }
    if (Boundary) {
      Boundary(*this);
    } else {
      AddCondition(1, StartKind, StartX <= SplineAtStart ? FX1 : StartX, StartValue);
      AddCondition(2, EndKind, EndX >= SplineAtEnd ? FXN : EndX, EndValue);
    }
    FSolved = SolveLinearSystem(FN, FMatrix, FM.data(), 0.0, FFirst, FLast, slvPivoting);
    FValid = FSolved;
  }
  // Without a solution the second derivatives are zero: the intervals then
  // interpolate linearly instead of carrying a half-transformed system.
  if (!FSolved) std::fill(FM.begin(), FM.end(), 0.0);
  ComputeCoefficients();
  FCacheInterval = 0;
}

TCubicSpline::~TCubicSpline() {
  if (FMatrix) FreeProfileMatrix(FMatrix, FN, FFirst, FLast, false);
}

void TCubicSpline::ComputeCoefficients() {
  const size_t n = size_t(std::max(FN - 1, 1));
  for (auto* v : {&FA0, &FA1, &FA2, &FA3, &FL0, &FL1, &FL2, &FL3}) v->assign(FN > 0 ? n : 0, 0.0);
  if (FN == 1) {
    FA0[0] = FL0[0] = FY[0];
    return;
  }
  for (int32_t k = 0; k + 1 < FN; ++k) {
    const size_t i = size_t(k);
    const double h = H(k), x0 = X(k), x1 = X(k + 1), y0 = FY[i], y1 = FY[i + 1];
    // A zero-length interval would divide by zero below; it becomes the constant mean of its two
    // ordinates.
    if (h == 0) {
      FA0[i] = FL0[i] = (y0 + y1) / 2;
      continue;
    }
    const double m0 = FM[i], m1 = FM[i + 1];
    FA3[i] = (m1 - m0) / (6 * h);
    FA2[i] = (m0 * x1 - m1 * x0) / (2 * h);
    FA1[i] = (m1 * x0 * x0 - m0 * x1 * x1) / (2 * h) + (y1 - y0) / h - (m1 - m0) * h / 6;
    FA0[i] = x1 * (y0 / h - m0 * h / 6) - x0 * (y1 / h - m1 * h / 6) +
             (m0 * x1 * x1 * x1 - m1 * x0 * x0 * x0) / (6 * h);
    // The same cubic in u = x - x_k.
    FL0[i] = y0;
    FL1[i] = (y1 - y0) / h - h * (2 * m0 + m1) / 6;
    FL2[i] = m0 / 2;
    FL3[i] = (m1 - m0) / (6 * h);
  }
}

int32_t TCubicSpline::Interval(double x, bool useCache) {
  if (FN < 3 || std::isnan(x)) return 0;
  const int32_t lastInterval = FN - 2;
  if (FUniform) {
    // The quotient is clamped while still a double, so a far x cannot overflow the integer
    // conversion. Start 0, step 0.5 and x = 1.2 give 2.4, hence interval 2 if there are that many.
    const double q = std::trunc((x - FX1) / FStep);
    if (!(q > 0)) return 0;
    return q >= lastInterval ? lastInterval : int32_t(q);
  }
  if (x < FX1) return 0;
  if (x > FXN) return lastInterval;
  if (useCache) {
    // At a point shared by two intervals the answer may depend on the last call. In a solved
    // spline both cubics agree there up to the second derivative; the third may jump.
    const int32_t c = FCacheInterval;
    if (x >= X(c) && x - X(c) <= H(c)) return c;
  }
  // The first interval k with x <= x_(k+1).
  const auto it = std::lower_bound(FX.begin() + 1, FX.end(), x);
  // The search skips x_0, so the offset is the interval: for 0, 1, 3, 6 and x = 2 it finds 3 at
  // offset 1, interval 1.
  const int32_t k = int32_t(it - (FX.begin() + 1));
  return std::min(k, lastInterval);
}

void TCubicSpline::AddCondition(int32_t Row, int32_t Kind, double X0, double Value) {
  if (FN < 2 || !FMatrix) return;
  const int32_t r = Row <= 1 ? 0 : FN - 1;
  const int32_t k = Interval(X0, false);
  const double h = H(k), e = X0 - X(k), f = X(k + 1) - X0;
  // Weights of y_k, y_(k+1), M_k and M_(k+1) in the requested quantity at X0. The slope at the
  // left end (e = 0, f = h) gets m = -h/3 and l = -h/6.
  double t, o, m, l;
  switch (Kind) {
    case scValue:
      t = f / h, o = e / h, m = (f * f / h - h) * f / 6, l = (e * e / h - h) * e / 6;
      break;
    case scFirstDerivative:
      t = -1 / h, o = 1 / h, m = -f * f / (2 * h) + h / 6, l = e * e / (2 * h) - h / 6;
      break;
    case scSecondDerivative:
      t = o = 0, m = f / h, l = e / h;
      break;
    case scThirdDerivative:
      t = o = 0, m = -1 / h, l = 1 / h;
      break;
    default:
      FM[size_t(r)] += Value;
      return;
  }
  SetProfileRow(FMatrix, r, k, k + 1, FFirst, FLast, true);
  FMatrix[r][k] += m;
  FMatrix[r][k + 1] += l;
  // The ordinates are known, so their share moves to the right-hand side.
  FM[size_t(r)] += Value - t * FY[size_t(k)] - o * FY[size_t(k + 1)];
}

double TCubicSpline::Value(int32_t Order, double x) {
  if (FN <= 0) return 0;
  const int32_t k = Interval(x, true);
  FCacheInterval = k;
  if (OutsideZero == 1 && (x < FX1 || x > FXN)) return 0;
  const size_t i = size_t(k);
  const double u = FN > 1 ? x - X(k) : 0;
  const double b = FL1[i], c = FL2[i], d = FL3[i];
  switch (Order) {
    case 0:
      return ((d * u + c) * u + b) * u + FL0[i];
    case 1:
      return b + u * (2 * c + 3 * d * u);
    case 2:
      return 2 * c + 6 * d * u;
    case 3:
      return 6 * d;
    default:
      return 0;
  }
}

void TCubicSpline::GetCoefficients(const double*& A0, const double*& A1, const double*& A2,
                                   const double*& A3) const {
  A0 = FA0.data();
  A1 = FA1.data();
  A2 = FA2.data();
  A3 = FA3.data();
}

// The four weights sum to 6 before the division. At t = 0 the value is (p0 + 4 p1 + p2) / 6 and
// the derivative (p2 - p0) / (2 Step). P must be readable from Index - 2 to Index + 1, and Step
// must not be zero.
void UniformBSplineValue(const float* P, int32_t Index, double& Value, double& Deriv, double Step,
                         double t) {
  const double p0 = P[Index - 2], p1 = P[Index - 1], p2 = P[Index], p3 = P[Index + 1];
  const double s = 1 - t, t2 = t * t, t3 = t2 * t;
  Value = (p0 * s * s * s + p1 * (3 * t3 - 6 * t2 + 4) + p2 * (-3 * t3 + 3 * t2 + 3 * t + 1) +
           p3 * t3) /
          6;
  Deriv = (-3 * p0 * s * s + p1 * (9 * t2 - 12 * t) + p2 * (-9 * t2 + 6 * t + 3) + 3 * p3 * t2) /
          6 / Step;
}
