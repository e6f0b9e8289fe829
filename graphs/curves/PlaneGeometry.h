// Plane geometry in extended precision, a bracketing root search and the
// roots of polynomial equations of degree 1 to 5. Free functions over plain
// records; nothing is kept between calls.
#pragma once

#include <cstdint>
#include <vector>

// The line of all points (x, y) with DX*y - DY*x = C; (DX, DY) is its direction.
struct TLine2 {
  long double DX = 0;
  long double DY = 0;
  long double C = 0;
};

bool LineByPointDirection(TLine2& L, long double DX, long double DY, long double X, long double Y);
bool LinePerpendicular(TLine2& L, const TLine2& L0, long double X, long double Y);
bool LineBisector(TLine2& L, const TLine2& L1, const TLine2& L2, long double X, long double Y);
bool LinesIntersection(long double& X, long double& Y, const TLine2& L1, const TLine2& L2);
long double PointLineDistance(const TLine2& L, long double X, long double Y);

// 1 inside, -1 outside, 0 on the boundary. Vertices are read from raw typed
// arrays (type codes of TypedValue); without YArr the Y values follow each X
// in XArr. Index, when given, holds 1-based element numbers per vertex.
int32_t PointInPolygon(int32_t Type, int32_t N, const void* XArr, long double PX, long double PY,
                       const void* YArr = nullptr, const int32_t* Index = nullptr,
                       int32_t Stride = 0);
// The same over double arrays of N vertices (X and Y apart).
int32_t PointInPolygonDouble(int32_t N, const double* X, const double* Y, long double PX,
                             long double PY);
bool PolygonInsidePolygon(int32_t N1, const double* X1, const double* Y1, const double* X2,
                          const double* Y2, int32_t N2);
long double PolygonSignedArea(int32_t N, const double* X, const double* Y);
int32_t PolygonOrientation(int32_t N, const double* X, const double* Y);
// One flag per contour: 1 when its orientation disagrees with its nesting
// (outer contours counter-clockwise, holes clockwise).
std::vector<int32_t> ContoursToReverse(const std::vector<int32_t>& Counts,
                                       const std::vector<std::vector<double>>& Xs,
                                       const std::vector<std::vector<double>>& Ys);

// Root search.
using TRootFunction = long double (*)(void* Data, long double t);

int32_t FindRoots(TRootFunction F, long double A, long double B, long double Tol, int32_t MaxTries,
                  long double* Roots, int32_t MaxRoots, void* Data);
long double NewtonRoot(TRootFunction F, TRootFunction DF, void* Data, long double Tol,
                       long double X0);
long double FloatStep(int32_t K, long double X);

// Polynomials, coefficients ascending (a0 first). Real roots come first, a
// complex pair takes two slots (real part, imaginary part); the result is the
// number of real roots.
int32_t SolveLinearEq(long double& X, long double a0, long double a1);
int32_t SolveQuadraticEq(long double& X1, long double& X2, long double a0, long double a1,
                         long double a2);
int32_t SolveCubicEq(long double& X1, long double& X2, long double& X3, long double a0,
                     long double a1, long double a2, long double a3);
int32_t SolveQuarticEq(long double& X1, long double& X2, long double& X3, long double& X4,
                       long double a0, long double a1, long double a2, long double a3,
                       long double a4);
int32_t SolveQuinticEq(long double& X1, long double& X2, long double& X3, long double& X4,
                       long double& X5, long double a0, long double a1, long double a2,
                       long double a3, long double a4, long double a5);
// a0 + x(a1 + x(a2 + x(a3 + x(a4 + x*a5)))); Coefficients points to six doubles.
long double PolyValue5(void* Coefficients, long double x);
// Upper bound of the positive roots; C holds N + 1 coefficients, leading first.
long double PolyRootBound(int32_t N, double* C);
// Bounds of the real roots; C holds N + 1 coefficients ascending.
void PolyRootBounds(int32_t N, double* C, long double& Lower, long double& Upper);
// P (degree N, ascending) divided in place by D (degree M): afterwards
// P[0..M-1] is the remainder and P[M..N] the quotient. Returns the quotient's
// degree, negative when nothing was divided. Quotient, when given, receives a
// copy of the quotient; Work is not needed.
int32_t PolyDivide(int32_t N, double* P, int32_t M, double* Work, double* Quotient,
                   const double* D);
