// Small helpers shared by the curve units: thin adapters over the numeric
// services of the foundation, in the form the curve code uses them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TCurve;

// Normalises (x, y) when its length is not zero; returns the length.
double NormalizeVector(double& X, double& Y);

// A running minimum and maximum; Add answers as RangeAdd does
// (3 first value, 1 new minimum, 2 new maximum, 0 otherwise).
class TRunningRange {
 public:
  TRunningRange();
  int32_t Add(double Value);

 private:
  long double FMin, FMax;
  bool FDefined;
};

// End condition of a spline fit: derivative order (1 or 2) and its value.
struct TSplineEnd {
  int32_t Kind;
  double Value;
};

// Coefficients c0..c3 per interval, in the absolute abscissa.
struct TSplineCoefficients {
  std::vector<double> C0, C1, C2, C3;
};

// Interpolating cubic spline through (Xs, Ys) with the given end conditions.
void FitCubicSpline(const std::vector<double>& Xs, const std::vector<double>& Ys, TSplineEnd Start, TSplineEnd End,
                    TSplineCoefficients& Coefficients);

long double PowerOf(long double X, long double P);
double RelativeDiff(double A, double B);
// General format with 14 significant digits and a point.
std::string FloatText(double X);

// Foot of the perpendicular from (X, Y) on the straight segment Prev-Node,
// when it lies on the segment; T is T0 plus its distance from Prev.
bool LineFootPoint(TCurve* Prev, TCurve* Node, double T0, double X, double Y, double& PX, double& PY, double& T);

// Gaussian elimination with partial pivoting on a dense N x N system stored
// by rows; B is replaced by the solution. False when a pivot relative to the
// largest pivot so far is at or below Tolerance.
bool SolveDense(std::vector<double>& A, std::vector<double>& B, int32_t N, double Tolerance);

// Newton iteration for F(x) = 0 with an analytic Jacobian (N x N by rows).
// Stops when the root-mean-square residual has fallen to Tolerance times the
// initial one, or after MaxNoImprove successive steps without improvement.
using TResidualFunction = void (*)(const std::vector<double>& X, std::vector<double>& F, std::vector<double>& J,
                                   void* Data);
bool SolveNewton(TResidualFunction Residual, int32_t N, std::vector<double>& X, double Tolerance,
                 int32_t MaxNoImprove, void* Data);
