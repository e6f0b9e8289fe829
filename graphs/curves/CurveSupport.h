// Small helpers shared by the curve units.
#pragma once

#include <cstdint>
#include <vector>

class TCurve;

// End condition of a spline fit: derivative order (1 or 2) and its value.
struct TSplineEnd {
  int32_t Kind;
  double Value;
};

// Coefficients c0..c3 per interval, in the absolute abscissa.
struct TSplineCoefficients {
  std::vector<double> C0, C1, C2, C3;
};

// Interpolating cubic spline (TCubicSpline) through (Xs, Ys) with the given
// end conditions at the first and the last abscissa.
void FitCubicSpline(const std::vector<double>& Xs, const std::vector<double>& Ys, TSplineEnd Start,
                    TSplineEnd End, TSplineCoefficients& Coefficients);

// Foot of the perpendicular from (X, Y) on the straight segment Prev-Node,
// when it lies on the segment; T is T0 plus its distance from Prev.
bool LineFootPoint(TCurve* Prev, TCurve* Node, double T0, double X, double Y, double& PX,
                   double& PY, double& T);
