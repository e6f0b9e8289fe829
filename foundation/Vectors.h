// Small fixed-size linear algebra: vectors of three doubles and 3 x 3 matrices.
//
// Every routine comes in one of three forms, and the form is part of its
// contract:
//  - in place: the first argument is changed and returned;
//  - into a destination: the first argument receives the result of the others;
//  - function style: the result is written into the next slot of a ring of
//    11 temporaries (one ring of vectors, one of matrices) and a reference to
//    that slot is returned. A result stays valid while at most ten further
//    function-style results of the same kind are produced; copy what you keep.
//
// Products are sums of three products taken in index order, accumulated in
// long double and stored as doubles. No routine allocates.
//
// Conventions: the skew matrix of v is [0, -z, y; z, 0, -x; -y, x, 0], so
// SkewMatrix(v) w = v x w; elementary rotations are right-handed.
// MatRotationAxis and AxisAngleToMatrix (Rotations.h) turn in opposite senses.
#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

// Three consecutive doubles; the model library sees the same layout.
struct TVector3 {
  double x = 0, y = 0, z = 0;

  // Component by 0-based position (0 = x).
  double& operator[](int i) { return (&x)[i]; }
  const double& operator[](int i) const { return (&x)[i]; }
  // Component by 1-based number (1 = x), as the formulas count axes.
  double& Comp(int k) { return (&x)[k - 1]; }
  const double& Comp(int k) const { return (&x)[k - 1]; }
  double* Data() { return &x; }
  const double* Data() const { return &x; }
};

// Nine doubles stored by rows: element (i, j), counted from 1, at 3(i-1)+(j-1).
struct TMatrix3 {
  double e[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};

  // Element by 1-based row and column, as the formulas write M[i][j].
  double& operator()(int i, int j) { return e[3 * (i - 1) + (j - 1)]; }
  const double& operator()(int i, int j) const { return e[3 * (i - 1) + (j - 1)]; }
  // Element by flat 0-based position.
  double& operator[](int k) { return e[k]; }
  const double& operator[](int k) const { return e[k]; }
  double* Data() { return e; }
  const double* Data() const { return e; }
};

static_assert(sizeof(TVector3) == 3 * sizeof(double) && std::is_standard_layout_v<TVector3>);
static_assert(sizeof(TMatrix3) == 9 * sizeof(double) && std::is_standard_layout_v<TMatrix3>);

using TVector3OpenArray = std::vector<TVector3>;

// Size of each ring of temporaries.
constexpr int TempRingSize = 11;

// The next slot of the vector (matrix) ring; its content is whatever the slot
// held before.
TVector3& NextTempVector();
TMatrix3& NextTempMatrix();

// --- vectors, in place -----------------------------------------------------
TVector3& VecZero(TVector3& v);
TVector3& VecSet(TVector3& v, double x, double y, double z);
TVector3& VecNegate(TVector3& v);
TVector3& VecAdd(TVector3& a, const TVector3& b);
TVector3& VecSub(TVector3& a, const TVector3& b);
TVector3& VecScale(TVector3& a, double s);
// v := v / |v| when |v| <> 0, else unchanged.
void VecNormalize(TVector3& v);

// --- vectors, into a destination (r may be an argument) ----------------------
TVector3& VecSumTo(TVector3& r, const TVector3& a, const TVector3& b);
TVector3& VecDiffTo(TVector3& r, const TVector3& a, const TVector3& b);
TVector3& VecNegTo(TVector3& r, const TVector3& a);
TVector3& VecScaleTo(TVector3& r, const TVector3& a, double s);
TVector3& VecCrossTo(TVector3& r, const TVector3& a, const TVector3& b);
// r := M v, or M^T v when Transposed.
TVector3& MatVecMulTo(TVector3& r, const TMatrix3& M, const TVector3& v, bool Transposed = false);
TVector3& MatTVecMulTo(TVector3& r, const TMatrix3& M, const TVector3& v);

// --- vectors, function style ---------------------------------------------------
TVector3& VecSum(const TVector3& a, const TVector3& b);
TVector3& VecDiff(const TVector3& a, const TVector3& b);
TVector3& VecScaled(const TVector3& a, double s);
TVector3& VecCross(const TVector3& a, const TVector3& b);
// v / |v|, the zero vector when |v| = 0.
TVector3& VecUnit(const TVector3& v);
TVector3& TempZeroVector();
TVector3& MatVecMul(const TMatrix3& M, const TVector3& v, bool Transposed = false);
TVector3& MatTVecMul(const TMatrix3& M, const TVector3& v);

// --- vectors, values -----------------------------------------------------------
double VecLength(const TVector3& v);
double VecDot(const TVector3& a, const TVector3& b);
// 0 for the zero vector, 1/2/3 when only x/y/z is non-zero, -1 otherwise.
int32_t VecAxisIndex(const TVector3& v);

// --- matrices, in place ----------------------------------------------------------
TMatrix3& MatZero(TMatrix3& M);
TMatrix3& MatIdentity(TMatrix3& M);
TMatrix3& MatScalar(TMatrix3& M, double s);
TMatrix3& MatAdd(TMatrix3& A, const TMatrix3& B);
TMatrix3& MatSub(TMatrix3& A, const TMatrix3& B);
TMatrix3& MatAddTransposed(TMatrix3& A, const TMatrix3& B);
TMatrix3& MatAddSkew(TMatrix3& A, const TVector3& v);
TMatrix3& MatSubSkew(TMatrix3& A, const TVector3& v);
TMatrix3& MatScale(TMatrix3& A, double s);

// --- matrices, into a destination ----------------------------------------------
TMatrix3& MatSumTo(TMatrix3& R, const TMatrix3& A, const TMatrix3& B);
TMatrix3& MatDiffTo(TMatrix3& R, const TMatrix3& A, const TMatrix3& B);
TMatrix3& MatNegTo(TMatrix3& R, const TMatrix3& A);
// R := A^T (R may be A).
TMatrix3& MatTransposeTo(TMatrix3& R, const TMatrix3& A);
// R := A B; R may be A or B.
TMatrix3& MatProductTo(TMatrix3& R, const TMatrix3& A, const TMatrix3& B);
TMatrix3& SkewMatrixTo(TMatrix3& M, const TVector3& v);
// M := a b^T.
TMatrix3& VecOuterTo(TMatrix3& M, const TVector3& a, const TVector3& b);
// Upper triangle of a b^T (diagonal included), mirrored into the lower one.
TMatrix3& VecOuterSymTo(TMatrix3& M, const TVector3& a, const TVector3& b);
// M := Skew(a) Skew(b) = b a^T - (a . b) I.
TMatrix3& SkewProductTo(TMatrix3& M, const TVector3& a, const TVector3& b);
// Upper triangle of b a^T - (a . b) I, mirrored (a = b: the inertia term).
TMatrix3& SkewProductSymTo(TMatrix3& M, const TVector3& a, const TVector3& b);

// --- matrices, function style ------------------------------------------------------
TMatrix3& MatSum(const TMatrix3& A, const TMatrix3& B);
TMatrix3& MatDiff(const TMatrix3& A, const TMatrix3& B);
TMatrix3& MatScaled(const TMatrix3& A, double s);
TMatrix3& MatProduct(const TMatrix3& A, const TMatrix3& B);
TMatrix3& MatTransposed(const TMatrix3& A);
TMatrix3& VecOuter(const TVector3& a, const TVector3& b);
TMatrix3& VecOuterSym(const TVector3& a, const TVector3& b);
TMatrix3& SkewMatrix(const TVector3& v);
TMatrix3& TempIdentity();
// Right-handed rotation by t about coordinate axis k (1, 2, 3); any other k
// gives the identity.
TMatrix3& ElementaryRotation(int32_t k, double t);
// Right-handed rotation by t about axis e (normalised first; a zero axis
// stays zero): e e^T + cos t (I - e e^T) + sin t Skew(e). Uses one ring slot.
TMatrix3& MatRotationAxis(const TVector3& e, double t);

// --- matrices, values ------------------------------------------------------------
double MatAbsSum(const TMatrix3& M);
