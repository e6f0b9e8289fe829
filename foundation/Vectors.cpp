/*
 * Arithmetic on vectors of three doubles and 3 x 3 matrices stored by rows. Most of the
 * calculation sits in the routines that write into a destination: in-place sums and differences
 * call them with their own first argument as the destination, and most function-style calls hand
 * them the next ring slot. That is why these routines read what they still need before they
 * overwrite it. The only state kept between calls is the two rings and their positions, so a
 * function-style result lasts only until its slot comes round again.
 */
#include "foundation/Vectors.h"

#include <cmath>

#include "foundation/Rotations.h"

namespace {

// The rings are per thread: within one thread they behave exactly as one
// program-wide ring, and a second thread cannot overwrite the first's results.
thread_local TVector3 VectorRing[TempRingSize];
thread_local TMatrix3 MatrixRing[TempRingSize];
// The two positions advance separately, so producing matrices never shortens the life of a vector
// result, and the reverse.
thread_local int VectorIndex = 0;
thread_local int MatrixIndex = 0;

using Ext = long double;

// Row i of A times column j of B (0-based), summed in index order.
inline double RowCol(const double* A, const double* B, int i, int j) {
  // Widening one factor makes the whole multiplication run in long double; converting the finished
  // product instead would keep the rounding to double.
  Ext s = Ext(A[3 * i]) * B[j];
  s += Ext(A[3 * i + 1]) * B[3 + j];
  s += Ext(A[3 * i + 2]) * B[6 + j];
  return double(s);
}

inline void Product(double* R, const double* A, const double* B) {
  // The result is collected here first because R may be the same array as A or B, whose elements
  // are still read until the last sum is done.
  double t[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) t[3 * i + j] = RowCol(A, B, i, j);
  for (int k = 0; k < 9; ++k) R[k] = t[k];
}

// Every program that computes with vectors also gets the vector services of
// the model-library table at start-up (the rotation unit does the same): a
// static library would otherwise leave the installing unit out of a program
// that references nothing else of it.
const bool ServicesInstalledWithVectors = (InstallVectorServices(), true);

}  // namespace

TVector3& NextTempVector() {
  TVector3& r = VectorRing[VectorIndex];
  // The position runs from 0 to 10 and then returns to 0, so the twelfth call hands out the slot
  // of the first call again.
  VectorIndex = VectorIndex >= TempRingSize - 1 ? 0 : VectorIndex + 1;
  return r;
}

TMatrix3& NextTempMatrix() {
  TMatrix3& r = MatrixRing[MatrixIndex];
  MatrixIndex = MatrixIndex >= TempRingSize - 1 ? 0 : MatrixIndex + 1;
  return r;
}

// --- vectors, in place ----------------------------------------------------

TVector3& VecZero(TVector3& v) { return VecSet(v, 0, 0, 0); }

// The components arrive by value, so a caller's expressions are all computed before v changes. The
// one-line routines built on this rely on it when their destination is also an operand.
TVector3& VecSet(TVector3& v, double x, double y, double z) {
  v.x = x;
  v.y = y;
  v.z = z;
  return v;
}

TVector3& VecNegate(TVector3& v) { return VecSet(v, -v.x, -v.y, -v.z); }
TVector3& VecAdd(TVector3& a, const TVector3& b) { return VecSumTo(a, a, b); }
TVector3& VecSub(TVector3& a, const TVector3& b) { return VecDiffTo(a, a, b); }
TVector3& VecScale(TVector3& a, double s) { return VecScaleTo(a, a, s); }

void VecNormalize(TVector3& v) {
  const double l = VecLength(v);
  // The test is for exactly zero, so a tiny but non-zero length still divides. For (3, 0, 4) the
  // length is 5 and the result (0.6, 0, 0.8).
  if (l != 0) VecSet(v, v.x / l, v.y / l, v.z / l);
}

// --- vectors, into a destination --------------------------------------------

TVector3& VecSumTo(TVector3& r, const TVector3& a, const TVector3& b) {
  return VecSet(r, a.x + b.x, a.y + b.y, a.z + b.z);
}

TVector3& VecDiffTo(TVector3& r, const TVector3& a, const TVector3& b) {
  return VecSet(r, a.x - b.x, a.y - b.y, a.z - b.z);
}

TVector3& VecNegTo(TVector3& r, const TVector3& a) { return VecSet(r, -a.x, -a.y, -a.z); }

TVector3& VecScaleTo(TVector3& r, const TVector3& a, double s) {
  return VecSet(r, s * a.x, s * a.y, s * a.z);
}

TVector3& VecCrossTo(TVector3& r, const TVector3& a, const TVector3& b) {
  // Both products and their difference stay in long double until the end, which, where that type
  // is wider than double, limits the loss when nearly equal products cancel.
  const double x = double(Ext(a.y) * b.z - Ext(a.z) * b.y);
  const double y = double(Ext(a.z) * b.x - Ext(a.x) * b.z);
  const double z = double(Ext(a.x) * b.y - Ext(a.y) * b.x);
  return VecSet(r, x, y, z);
}

TVector3& MatVecMulTo(TVector3& r, const TMatrix3& M, const TVector3& v, bool Transposed) {
  if (Transposed) return MatTVecMulTo(r, M, v);
  const double* m = M.e;
  // All three sums are finished before r is written, so r may be v itself.
  double t[3];
  for (int i = 0; i < 3; ++i) {
    Ext s = Ext(m[3 * i]) * v.x;
    s += Ext(m[3 * i + 1]) * v.y;
    s += Ext(m[3 * i + 2]) * v.z;
    t[i] = double(s);
  }
  return VecSet(r, t[0], t[1], t[2]);
}

TVector3& MatTVecMulTo(TVector3& r, const TMatrix3& M, const TVector3& v) {
  const double* m = M.e;
  double t[3];
  for (int i = 0; i < 3; ++i) {
    // Elements i, 3 + i and 6 + i form column i of M, which gives the transposed product without
    // building a transposed matrix.
    Ext s = Ext(m[i]) * v.x;
    s += Ext(m[3 + i]) * v.y;
    s += Ext(m[6 + i]) * v.z;
    t[i] = double(s);
  }
  return VecSet(r, t[0], t[1], t[2]);
}

// --- vectors, function style ---------------------------------------------------

TVector3& VecSum(const TVector3& a, const TVector3& b) { return VecSumTo(NextTempVector(), a, b); }
TVector3& VecDiff(const TVector3& a, const TVector3& b) {
  return VecDiffTo(NextTempVector(), a, b);
}
TVector3& VecScaled(const TVector3& a, double s) { return VecScaleTo(NextTempVector(), a, s); }
TVector3& VecCross(const TVector3& a, const TVector3& b) {
  return VecCrossTo(NextTempVector(), a, b);
}

TVector3& VecUnit(const TVector3& v) {
  const double l = VecLength(v);
  TVector3& r = NextTempVector();
  // The slot still holds an older result, so the zero case has to write zeros rather than leave it
  // alone.
  if (l == 0) return VecZero(r);
  return VecSet(r, v.x / l, v.y / l, v.z / l);
}

TVector3& TempZeroVector() { return VecZero(NextTempVector()); }

TVector3& MatVecMul(const TMatrix3& M, const TVector3& v, bool Transposed) {
  return MatVecMulTo(NextTempVector(), M, v, Transposed);
}

TVector3& MatTVecMul(const TMatrix3& M, const TVector3& v) {
  return MatTVecMulTo(NextTempVector(), M, v);
}

// --- vectors, values -------------------------------------------------------------

double VecLength(const TVector3& v) {
  return double(std::sqrt(Ext(v.x) * v.x + Ext(v.y) * v.y + Ext(v.z) * v.z));
}

double VecDot(const TVector3& a, const TVector3& b) {
  Ext s = Ext(a.x) * b.x;
  s += Ext(a.y) * b.y;
  s += Ext(a.z) * b.z;
  return double(s);
}

int32_t VecAxisIndex(const TVector3& v) {
  // Exact comparisons: a component of 1e-300 counts as non-zero and -0.0 as zero. The sign plays
  // no part, so (0, -2, 0) gives 2.
  const bool nx = v.x != 0, ny = v.y != 0, nz = v.z != 0;
  const int count = int(nx) + int(ny) + int(nz);
  if (count == 0) return 0;
  if (count > 1) return -1;
  return nx ? 1 : ny ? 2 : 3;
}

// --- matrices, in place ------------------------------------------------------------

TMatrix3& MatZero(TMatrix3& M) { return MatScalar(M, 0); }
TMatrix3& MatIdentity(TMatrix3& M) { return MatScalar(M, 1); }

TMatrix3& MatScalar(TMatrix3& M, double s) {
  for (double& x : M.e) x = 0;
  // With rows of three, the diagonal elements lie at flat positions 0, 4 and 8.
  M.e[0] = M.e[4] = M.e[8] = s;
  return M;
}

TMatrix3& MatAdd(TMatrix3& A, const TMatrix3& B) { return MatSumTo(A, A, B); }
TMatrix3& MatSub(TMatrix3& A, const TMatrix3& B) { return MatDiffTo(A, A, B); }

TMatrix3& MatAddTransposed(TMatrix3& A, const TMatrix3& B) {
  // B may be A. Written directly, off-diagonal elements 1 and 2 facing each other would become 3
  // and then 2 + 3 = 5; through the copy both become 3.
  double t[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) t[3 * i + j] = A.e[3 * i + j] + B.e[3 * j + i];
  for (int k = 0; k < 9; ++k) A.e[k] = t[k];
  return A;
}

// Adds Skew(v) to what A already holds; the diagonal is untouched because a skew matrix has zeros
// there.
TMatrix3& MatAddSkew(TMatrix3& A, const TVector3& v) {
  A(1, 2) -= v.z;
  A(1, 3) += v.y;
  A(2, 1) += v.z;
  A(2, 3) -= v.x;
  A(3, 1) -= v.y;
  A(3, 2) += v.x;
  return A;
}

// The same six elements as in MatAddSkew with opposite signs, which equals adding the transpose of
// Skew(v).
TMatrix3& MatSubSkew(TMatrix3& A, const TVector3& v) {
  A(1, 2) += v.z;
  A(1, 3) -= v.y;
  A(2, 1) -= v.z;
  A(2, 3) += v.x;
  A(3, 1) += v.y;
  A(3, 2) -= v.x;
  return A;
}

TMatrix3& MatScale(TMatrix3& A, double s) {
  for (double& x : A.e) x *= s;
  return A;
}

// --- matrices, into a destination ------------------------------------------------

TMatrix3& MatSumTo(TMatrix3& R, const TMatrix3& A, const TMatrix3& B) {
  // Each element depends only on the same position of A and B, so R may be either of them without
  // a copy.
  for (int k = 0; k < 9; ++k) R.e[k] = A.e[k] + B.e[k];
  return R;
}

TMatrix3& MatDiffTo(TMatrix3& R, const TMatrix3& A, const TMatrix3& B) {
  for (int k = 0; k < 9; ++k) R.e[k] = A.e[k] - B.e[k];
  return R;
}

TMatrix3& MatNegTo(TMatrix3& R, const TMatrix3& A) {
  for (int k = 0; k < 9; ++k) R.e[k] = -A.e[k];
  return R;
}

TMatrix3& MatTransposeTo(TMatrix3& R, const TMatrix3& A) {
  const TMatrix3 a = A;  // so that R = A transposes in place instead of mixing
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) R.e[3 * i + j] = a.e[3 * j + i];
  return R;
}

TMatrix3& MatProductTo(TMatrix3& R, const TMatrix3& A, const TMatrix3& B) {
  Product(R.e, A.e, B.e);
  return R;
}

// MatAddSkew accumulates, so M has to be cleared first.
TMatrix3& SkewMatrixTo(TMatrix3& M, const TVector3& v) { return MatAddSkew(MatZero(M), v); }

TMatrix3& VecOuterTo(TMatrix3& M, const TVector3& a, const TVector3& b) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) M.e[3 * i + j] = a[i] * b[j];
  return M;
}

TMatrix3& VecOuterSymTo(TMatrix3& M, const TVector3& a, const TVector3& b) {
  // For different a and b this is not a b^T: with a = (1, 2, 0) and b = (3, 4, 0), element (2, 1)
  // receives the 4 of element (1, 2), where the full product has 6.
  for (int i = 0; i < 3; ++i)
    for (int j = i; j < 3; ++j) M.e[3 * i + j] = M.e[3 * j + i] = a[i] * b[j];
  return M;
}

TMatrix3& SkewProductTo(TMatrix3& M, const TVector3& a, const TVector3& b) {
  // The dot product is taken once and subtracted on the diagonal only. For a = b = (0, 0, 2) it is
  // 4 and M becomes diag(-4, -4, 0).
  const double d = VecDot(a, b);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) M.e[3 * i + j] = b[i] * a[j] - (i == j ? d : 0.0);
  return M;
}

TMatrix3& SkewProductSymTo(TMatrix3& M, const TVector3& a, const TVector3& b) {
  // With a = b = (1, 2, 0) the dot product is 5, so the diagonal is -4, -1, -5 and elements (1, 2)
  // and (2, 1) are both 2.
  const double d = VecDot(a, b);
  for (int i = 0; i < 3; ++i)
    for (int j = i; j < 3; ++j) M.e[3 * i + j] = M.e[3 * j + i] = b[i] * a[j] - (i == j ? d : 0.0);
  return M;
}

// --- matrices, function style ------------------------------------------------------

TMatrix3& MatSum(const TMatrix3& A, const TMatrix3& B) { return MatSumTo(NextTempMatrix(), A, B); }
TMatrix3& MatDiff(const TMatrix3& A, const TMatrix3& B) {
  return MatDiffTo(NextTempMatrix(), A, B);
}

TMatrix3& MatScaled(const TMatrix3& A, double s) {
  TMatrix3& R = NextTempMatrix();
  for (int k = 0; k < 9; ++k) R.e[k] = s * A.e[k];
  return R;
}

TMatrix3& MatProduct(const TMatrix3& A, const TMatrix3& B) {
  return MatProductTo(NextTempMatrix(), A, B);
}

TMatrix3& MatTransposed(const TMatrix3& A) { return MatTransposeTo(NextTempMatrix(), A); }

TMatrix3& VecOuter(const TVector3& a, const TVector3& b) {
  return VecOuterTo(NextTempMatrix(), a, b);
}
TMatrix3& VecOuterSym(const TVector3& a, const TVector3& b) {
  return VecOuterSymTo(NextTempMatrix(), a, b);
}
TMatrix3& SkewMatrix(const TVector3& v) { return SkewMatrixTo(NextTempMatrix(), v); }
TMatrix3& TempIdentity() { return MatIdentity(NextTempMatrix()); }

TMatrix3& ElementaryRotation(int32_t k, double t) {
  // Starting from the identity leaves the row and column of the rotation axis finished; each case
  // then overwrites only the four elements of the plane that turns. The angle is in radians.
  TMatrix3& M = MatIdentity(NextTempMatrix());
  const double c = std::cos(t), s = std::sin(t);
  switch (k) {
    case 1:
      M(2, 2) = c, M(2, 3) = -s, M(3, 2) = s, M(3, 3) = c;
      break;
    case 2:
      // The minus sign sits below the diagonal here, unlike the other two axes, because a
      // right-handed turn about y carries z towards x.
      M(1, 1) = c, M(1, 3) = s, M(3, 1) = -s, M(3, 3) = c;
      break;
    case 3:
      M(1, 1) = c, M(1, 2) = -s, M(2, 1) = s, M(2, 2) = c;
      break;
    default:
      break;
  }
  return M;
}

TMatrix3& MatRotationAxis(const TVector3& e, double t) {
  // The axis is normalised in a copy, so the caller's e stays as it was. For a zero axis, n stays
  // zero and the result is cos t times the identity.
  TVector3 n = e;
  VecNormalize(n);
  const double c = std::cos(t), s = std::sin(t);
  TMatrix3& R = NextTempMatrix();
  // P + c (I - P) + s Skew(n), P = n n^T
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const double p = n[i] * n[j];
      // Assigns every element, replacing the old slot content, so it must come before the skew
      // part is added below.
      R.e[3 * i + j] = p + c * ((i == j ? 1.0 : 0.0) - p);
    }
  // Adds s Skew(n) element by element, without taking a slot of the vector ring for a scaled axis.
  // For n = (0, 0, 1) and a quarter turn, element (2, 1) becomes 1, taking x to y.
  R(1, 2) -= s * n.z;
  R(1, 3) += s * n.y;
  R(2, 1) += s * n.z;
  R(2, 3) -= s * n.x;
  R(3, 1) -= s * n.y;
  R(3, 2) += s * n.x;
  return R;
}

double MatAbsSum(const TMatrix3& M) {
  double s = 0;
  // Absolute values keep opposite signs from cancelling: elements 2 and -2 contribute 4, and a
  // finite matrix gives 0 only when every element is zero.
  for (double x : M.e) s += std::fabs(x);
  return s;
}
