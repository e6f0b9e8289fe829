// The interpolating cubic spline of the plane curves and railway profiles,
// and the value of a uniform cubic B-spline.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class TCubicSpline;

// Adds the spline's boundary conditions through AddCondition.
using TSplineBoundary = std::function<void(TCubicSpline& Spline)>;

// Abscissas that stand for the first and the last point in Create.
constexpr double SplineAtStart = -5.686e38;
constexpr double SplineAtEnd = 5.686e38;

// Kinds of a spline condition: the value or a derivative at an abscissa.
constexpr int32_t scValue = 0, scFirstDerivative = 1, scSecondDerivative = 2, scThirdDerivative = 3;

class TCubicSpline {
 public:
  // The spline through (x_k, y_k), k = 0..N-1. With X null the abscissas are
  // uniform from XStart to XEnd. Two boundary conditions of the kinds above
  // are given by kind, abscissa (SplineAtStart / SplineAtEnd: the first / last
  // point) and value; with a Boundary callback, the callback adds the
  // conditions instead. Kind 2 with value 0 at both ends is the natural spline.
  TCubicSpline(int32_t N, const double* X, const double* Y, double XStart, double XEnd,
               int32_t StartKind, double StartX, double StartValue, int32_t EndKind, double EndX,
               double EndValue, TSplineBoundary Boundary = nullptr);
  ~TCubicSpline();
  TCubicSpline(const TCubicSpline&) = delete;
  TCubicSpline& operator=(const TCubicSpline&) = delete;

  // Adds the condition "derivative Kind (0 value .. 3) at X equals Value" to
  // the first (Row 1) or the last (Row 2) equation; conditions on one row
  // accumulate. Any other Kind adds only Value to the right-hand side.
  void AddCondition(int32_t Row, int32_t Kind, double X, double Value);

  // The value (Order 0) or derivative (1..3) at x; other orders give 0.
  // Outside [x_0, x_N-1] the end polynomials go on, or 0 with OutsideZero 1.
  double Value(int32_t Order, double x);

  // Coefficients of every interval k in the absolute abscissa:
  // A0[k] + A1[k] x + A2[k] x^2 + A3[k] x^3 (N - 1 entries, one for N = 1).
  // Owned by the spline. Value evaluates the same polynomial in x - x_k.
  void GetCoefficients(const double*& A0, const double*& A1, const double*& A2,
                       const double*& A3) const;

  int32_t Count() const { return FN; }
  // N > 1, no interval of zero length, and the system solved.
  bool Valid() const { return FValid; }
  bool Solved() const { return FSolved; }
  // Second derivatives at the points (zero unless solved).
  const std::vector<double>& SecondDerivatives() const { return FM; }
  double XFirst() const { return FX1; }
  double XLast() const { return FXN; }

  // 1: values outside [x_0, x_N-1] are 0 instead of extrapolated.
  int32_t OutsideZero = 0;

 private:
  int32_t Interval(double x, bool useCache);
  double X(int32_t k) const { return FX[size_t(k)]; }
  double H(int32_t k) const { return FUniform ? FStep : FH[size_t(k)]; }
  void ComputeCoefficients();

  int32_t FN = 0;
  bool FUniform = false;
  std::vector<double> FH;  // interval lengths when the abscissas were given
  std::vector<double> FX;  // the abscissas
  double FX1 = 0, FXN = 0, FStep = 0;
  std::vector<double> FY;
  std::vector<double> FA0, FA1, FA2, FA3;  // absolute form
  std::vector<double> FL0, FL1, FL2, FL3;  // local form in x - x_k
  double** FMatrix = nullptr;              // tridiagonal profile system of the M_k
  int32_t* FFirst = nullptr;
  int32_t* FLast = nullptr;
  std::vector<double> FM;  // right-hand side, then the second derivatives
  int32_t FCacheInterval = 0;
  bool FValid = false, FSolved = false;
};

// Value and first derivative of a uniform cubic B-spline with control values
// P[Index-2] .. P[Index+1] at the local parameter t in [0, 1]; Deriv is the
// derivative with respect to t divided by Step.
void UniformBSplineValue(const float* P, int32_t Index, double& Value, double& Deriv, double Step,
                         double t);
