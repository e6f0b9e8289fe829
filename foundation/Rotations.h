// Rotation matrices from and to three successive angles in one of twelve
// angle conventions, or from and to an angle about an axis; the vector and
// matrix services that a model library calls back through the services table.
//
// A convention (i, j, k) of axis numbers 1..3 gives M = R_i(A1) R_j(A2) R_k(A3)
// with the right-handed elementary rotations of Vectors.h. k = i is of Euler
// type, otherwise the three axes differ (Cardan type). Conventions are stored
// and passed by index 0..11.
//
// AxisAngleToMatrix turns in the sense opposite to MatRotationAxis: it is the
// transpose of MatRotationAxis(a, t). Callers pick the sense they need.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/Vectors.h"

constexpr int32_t AngleConventionCount = 12;

// Axis triple of a convention index; false (axes untouched) outside 0..11.
bool AngleConventionAxes(int32_t Convention, int32_t& I, int32_t& J, int32_t& K);
// Display name of a convention ("Euler (3,1,3)", "Cardan (1,2,3)", "1,3,2", ...);
// empty outside 0..11.
std::string AngleConventionName(int32_t Convention);

// M for a convention. Mode 0: the rotation matrix; for a Cardan-type
// convention Mode 1, 2 or 3 gives the derivative of the matrix with respect
// to A1, A2 or A3 instead (Euler-type conventions ignore Mode); a Mode outside
// 0..3 counts as 0. A convention outside 0..11 gives the identity.
void AnglesToMatrix(TMatrix3& M, int32_t Convention, int32_t Mode, long double A1, long double A2,
                    long double A3);
// Three angles whose matrix is M: A2 in [-pi/2, pi/2] (Cardan) or [0, pi]
// (Euler); A1 and A3 in (-pi, pi]. At gimbal lock A3 = 0. A convention outside
// 0..11 gives zeros.
void MatrixToAngles(const TMatrix3& M, int32_t Convention, double& A1, double& A2, double& A3);

// M := M E when PostMultiply, else M := E M, with E = ElementaryRotation(Axis,
// Angle); an Axis outside 1..3 leaves M unchanged.
void RotateAboutAxis(int32_t Axis, TMatrix3& M, bool PostMultiply, double Angle);

// Component Row (1..3) of a x b; 0 for any other Row.
double CrossComponent(const TVector3& a, const TVector3& b, int32_t Row);

// Services of the model library (C calling convention; vectors and matrices by
// address as plain doubles). Installed into CommonData slots 29..41.
extern "C" {
void ServiceScaleVector(const double* v, double x, double* r);  // r := x v
double ServiceDot(const double* a, const double* b);
double ServiceVectorLength(const double* v);
// Angle in [0, pi] and unit axis of M (the inverse of AxisAngleToMatrix).
void MatrixToAxisAngle(double* Angle, double* Axis, const double* M);
// As MatrixToAngles with the axes given directly; axes that form no
// convention give zeros.
void RotationAngles(const double* M, int32_t Axis1, int32_t Axis2, int32_t Axis3, double* A1,
                    double* A2, double* A3);
void TransposeMatrix(double* M);  // in place
// M from an angle and an axis (normalised inside; |axis| <= 1e-12 gives I).
void AxisAngleToMatrix(double Angle, const double* Axis, double* M);
// r := M v, or M^T v when Transposed is non-zero; r may be v.
void MatrixVectorProduct(int32_t Transposed, const double* M, const double* v, double* r);
void CrossProduct(const double* a, const double* b, double* c);  // c may be a or b
// The four products copy both operands first, so C may be A or B.
void MatrixProduct(const double* A, const double* B, double* C);      // A B
void MatrixProductABt(const double* A, const double* B, double* C);   // A B^T
void MatrixProductAtB(const double* A, const double* B, double* C);   // A^T B
void MatrixProductAtBt(const double* A, const double* B, double* C);  // A^T B^T
}

// The same services on the program's own types.
inline void AxisAngleToMatrix(double Angle, const TVector3& Axis, TMatrix3& M) {
  AxisAngleToMatrix(Angle, Axis.Data(), M.Data());
}
inline void MatrixToAxisAngle(double& Angle, TVector3& Axis, const TMatrix3& M) {
  MatrixToAxisAngle(&Angle, Axis.Data(), M.Data());
}

// Writes the thirteen services into slots 29..41 of CommonData. Runs at
// program start (static initialization of this unit) and may be called again
// at any time, for instance right before the table is handed to a library.
void InstallVectorServices();
