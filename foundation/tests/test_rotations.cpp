/*
 * Checks the rotation routines against independent results: products of elementary rotations,
 * difference quotients, round trips from angles to a matrix and back, and hand-computed vectors.
 * Twelve angle conventions are covered, numbered from 0, with axes numbered from 1. The last test
 * calls the same kind of operations through the slots of the global CommonData table, where
 * arguments are plain arrays of doubles and must be cast to the right procedure type. There,
 * results of one slot feed the next, so the order of the calls matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "foundation/Rotations.h"
#include "modellib/CommonData.h"

namespace {

constexpr double Pi = std::numbers::pi;

// A tolerance of 0 demands exact equality.
void ExpectMatNear(const TMatrix3& A, const TMatrix3& B, double tol, const std::string& what = {}) {
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(A.e[k], B.e[k], tol) << what << " element " << k;
}

// The reference for a convention: the rotation about axis i stands leftmost, then j, then k.
TMatrix3 Product3(int i, int j, int k, double a1, double a2, double a3) {
  TMatrix3 T, M;
  MatProductTo(T, ElementaryRotation(i, a1), ElementaryRotation(j, a2));
  MatProductTo(M, T, ElementaryRotation(k, a3));
  return M;
}

TEST(Rotations, ConventionTableAndNames) {
  // The row number is the convention number. Rows 1 to 6 use three different axes, while row 0 and
  // rows 7 to 11 repeat the first axis as the last.
  const int axes[12][3] = {{3, 1, 3}, {1, 2, 3}, {1, 3, 2}, {3, 2, 1}, {3, 1, 2}, {2, 1, 3},
                           {2, 3, 1}, {1, 2, 1}, {1, 3, 1}, {2, 1, 2}, {2, 3, 2}, {3, 2, 3}};
  for (int c = 0; c < 12; ++c) {
    int32_t i, j, k;
    ASSERT_TRUE(AngleConventionAxes(c, i, j, k));
    EXPECT_EQ(i, axes[c][0]);
    EXPECT_EQ(j, axes[c][1]);
    EXPECT_EQ(k, axes[c][2]);
  }
  EXPECT_EQ(AngleConventionName(0), "Euler (3,1,3)");
  EXPECT_EQ(AngleConventionName(1), "Cardan (1,2,3)");
  EXPECT_EQ(AngleConventionName(6), "2,3,1");
  EXPECT_EQ(AngleConventionName(11), "3,2,3");
  EXPECT_EQ(AngleConventionName(12), "");
}

// Every convention's closed form equals the product of its elementary
// rotations, is orthogonal, and its angles come back from MatrixToAngles.
TEST(Rotations, AnglesRoundTripForEveryConvention) {
  // The middle angles stay strictly between -pi/2 and pi/2, where the three angles of a convention
  // with different axes are unique and can be compared after the round trip.
  const double angles[][3] = {
      {0.3, 0.4, 0.5}, {-2.9, 1.2, 3.0}, {1.0, -1.3, -0.2}, {Pi, 0.7, -Pi / 3}, {-0.01, 0.02, 2.5}};
  for (int c = 0; c < 12; ++c) {
    int32_t i, j, k;
    AngleConventionAxes(c, i, j, k);
    const bool euler = i == k;
    for (const auto& a : angles) {
      // Euler A2 lies in (0, pi): take |A2| for those.
      const double a1 = a[0], a2 = euler ? std::fabs(a[1]) : a[1], a3 = a[2];
      TMatrix3 M;
      AnglesToMatrix(M, c, 0, a1, a2, a3);
      const std::string what = "convention " + std::to_string(c);
      ExpectMatNear(M, Product3(i, j, k, a1, a2, a3), 1e-15, what);
      // A rotation times its transpose is the identity.
      ExpectMatNear(MatProduct(M, MatTransposed(M)), TempIdentity(), 1e-15, what);
      double b1, b2, b3;
      MatrixToAngles(M, c, b1, b2, b3);
      // A1 = pi comes back as pi (the range is (-pi, pi]).
      EXPECT_NEAR(b1, a1, 1e-12) << what;
      EXPECT_NEAR(b2, a2, 1e-12) << what;
      EXPECT_NEAR(b3, a3, 1e-12) << what;
    }
  }
}

TEST(Rotations, ConventionOneWithOnlyTheFirstAngleIsAnElementaryRotation) {
  TMatrix3 M;
  // Convention 1 has the axes 1, 2, 3. With the second and third angle zero their factors are
  // identities and the rotation about axis 1 remains.
  AnglesToMatrix(M, 1, 0, 0.8, 0, 0);
  ExpectMatNear(M, ElementaryRotation(1, 0.8), 1e-16);
  // A Mode outside 0..3 counts as 0.
  AnglesToMatrix(M, 1, 7, 0.8, 0, 0);
  ExpectMatNear(M, ElementaryRotation(1, 0.8), 1e-16);
}

TEST(Rotations, CardanDerivativesMatchDifferenceQuotients) {
  // With this step the error of the central difference is mostly rounding, roughly 1e-16 / 2e-6 =
  // 5e-11, well under the tolerance of 1e-9.
  const double a[3] = {0.4, -0.7, 1.1}, h = 1e-6;
  for (int c = 1; c <= 6; ++c)
    for (int mode = 1; mode <= 3; ++mode) {
      TMatrix3 D, P, Q;
      AnglesToMatrix(D, c, mode, a[0], a[1], a[2]);
      double ap[3] = {a[0], a[1], a[2]}, am[3] = {a[0], a[1], a[2]};
      // Mode numbers the angle from 1, so Mode 2 shifts a[1], the second angle.
      ap[mode - 1] += h;
      am[mode - 1] -= h;
      AnglesToMatrix(P, c, 0, ap[0], ap[1], ap[2]);
      AnglesToMatrix(Q, c, 0, am[0], am[1], am[2]);
      for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(D.e[k], (P.e[k] - Q.e[k]) / (2 * h), 1e-9)
            << "convention " << c << " mode " << mode;
      int32_t i, j, kk;
      AngleConventionAxes(c, i, j, kk);
      // Mode 1 has row i zero, Mode 3 column k zero.
      for (int n = 1; n <= 3; ++n) {
        if (mode == 1) {
          // Row i of a rotation about axis i is constant, so its derivative vanishes, and so does
          // that row of the product. The same holds for column k of the last factor in Mode 3.
          EXPECT_EQ(D(i, n), 0);
        }
        if (mode == 3) {
          EXPECT_EQ(D(n, kk), 0);
        }
      }
    }
}

TEST(Rotations, EntriesJustOutsideTheUnitRangeAndGimbalLock) {
  // Cardan (1,2,3): M[1][3] = sin A2 slightly above 1 gives A2 = pi/2.
  TMatrix3 M;
  // At A2 = pi/2 the first and last rotation turn about the same line, so the matrix fixes just a
  // combination of A1 and A3.
  AnglesToMatrix(M, 1, 0, 0.3, Pi / 2, 0);
  // An arcsine of a value above 1 would be NaN, so rounding errors of this size have to be limited
  // first.
  M(1, 3) = 1 + 1e-15;
  double a1, a2, a3;
  MatrixToAngles(M, 1, a1, a2, a3);
  EXPECT_DOUBLE_EQ(a2, Pi / 2);
  EXPECT_EQ(a3, 0);
  EXPECT_NEAR(a1, 0.3, 1e-12);  // at gimbal lock the whole turn goes to A1
  // Euler (3,1,3): M[3][3] slightly outside [-1, 1] gives A2 = 0 or pi.
  TMatrix3 E = TempIdentity();
  E(3, 3) = 1 + 1e-15;
  MatrixToAngles(E, 0, a1, a2, a3);
  EXPECT_EQ(a2, 0);
  EXPECT_FALSE(std::isnan(a1));
  E(3, 3) = -1 - 1e-15;
  // Together with the entry above this gives diag(1, -1, -1), a half turn about axis 1, which fits
  // A2 = pi.
  E(2, 2) = -1;
  MatrixToAngles(E, 0, a1, a2, a3);
  EXPECT_DOUBLE_EQ(a2, Pi);
  EXPECT_FALSE(std::isnan(a1));
}

TEST(Rotations, AxisAngleTurnsOppositeToMatRotationAxis) {
  TMatrix3 M;
  AxisAngleToMatrix(Pi / 2, TVector3{0, 0, 1}, M);
  const TVector3 a = MatVecMul(M, TVector3{1, 0, 0});
  EXPECT_NEAR(a.x, 0, 1e-16);
  // The x axis goes to -y here, while MatRotationAxis with the same axis and angle takes it to +y.
  EXPECT_NEAR(a.y, -1, 1e-16);
  const TVector3 b = MatVecMul(MatRotationAxis(TVector3{0, 0, 1}, Pi / 2), TVector3{1, 0, 0});
  EXPECT_NEAR(b.y, 1, 1e-16);
  // In general the transpose of MatRotationAxis(a, t).
  const TVector3 axis{1, -2, 0.5};
  AxisAngleToMatrix(0.77, axis, M);
  ExpectMatNear(M, MatTransposed(MatRotationAxis(axis, 0.77)), 1e-15);
  // A (nearly) zero axis gives the identity.
  AxisAngleToMatrix(1.0, TVector3{1e-13, 0, 0}, M);
  ExpectMatNear(M, TempIdentity(), 0);
}

TEST(Rotations, AxisAngleRoundTrip) {
  double angle;
  TVector3 axis;
  MatrixToAxisAngle(angle, axis, TempIdentity());
  // Without a turn the axis is undefined. The result is then angle 0 with the x axis, not a zero
  // vector or NaN.
  EXPECT_EQ(angle, 0);
  EXPECT_EQ(axis.x, 1);
  EXPECT_EQ(axis.y, 0);
  EXPECT_EQ(axis.z, 0);

  // Unit vectors, for instance 0.48² + 0.6² + 0.64² = 1, so the returned axis can be compared
  // directly.
  const TVector3 axes[] = {{1, 0, 0}, {0, 1, 0}, {0.48, -0.6, 0.64}, {-0.8, 0, 0.6}};
  // Strictly between 0 and pi, where the sign of the axis is determined: the opposite axis would
  // need a negative angle.
  const double ts[] = {0.001, 0.5, Pi / 2, 2.0, 3.1};
  for (const auto& n : axes)
    for (double t : ts) {
      TMatrix3 M;
      AxisAngleToMatrix(t, n, M);
      MatrixToAxisAngle(angle, axis, M);
      EXPECT_NEAR(angle, t, 1e-9);
      EXPECT_NEAR(axis.x, n.x, 1e-7);
      EXPECT_NEAR(axis.y, n.y, 1e-7);
      EXPECT_NEAR(axis.z, n.z, 1e-7);
    }
  // Just below pi (the axis then comes from the diagonal) its direction is kept.
  for (const auto& n : axes) {
    TMatrix3 M;
    AxisAngleToMatrix(Pi - 1e-4, n, M);
    MatrixToAxisAngle(angle, axis, M);
    EXPECT_NEAR(angle, Pi - 1e-4, 1e-9);
    EXPECT_NEAR(axis.x, n.x, 1e-6);
    EXPECT_NEAR(axis.y, n.y, 1e-6);
    EXPECT_NEAR(axis.z, n.z, 1e-6);
  }
  // At t = pi the axis comes back up to its sign.
  for (const auto& n : axes) {
    TMatrix3 M;
    AxisAngleToMatrix(Pi, n, M);
    MatrixToAxisAngle(angle, axis, M);
    EXPECT_NEAR(angle, Pi, 1e-7);
    // Half turns about n and -n give the same matrix, so the test takes the absolute value here
    // and compares the rebuilt matrix below.
    const double d = VecDot(axis, n);
    EXPECT_NEAR(std::fabs(d), 1, 1e-7);
    TMatrix3 back;
    AxisAngleToMatrix(angle, axis, back);
    ExpectMatNear(back, M, 1e-7);
  }
}

TEST(Rotations, RotateAboutAxisAndCrossComponent) {
  TMatrix3 M = MatRotationAxis(TVector3{1, 1, 1}, 0.3), R;
  R = M;
  // The flag true multiplies the elementary rotation from the right, false from the left. M is a
  // general rotation, so the two orders give different results.
  RotateAboutAxis(2, R, true, 0.6);
  ExpectMatNear(R, MatProduct(M, ElementaryRotation(2, 0.6)), 1e-15);
  R = M;
  RotateAboutAxis(3, R, false, -1.1);
  ExpectMatNear(R, MatProduct(ElementaryRotation(3, -1.1), M), 1e-15);
  // Axis numbers outside 1 to 3 leave the matrix untouched.
  for (int axis : {0, 4, -1}) {
    R = M;
    RotateAboutAxis(axis, R, true, 1.0);
    ExpectMatNear(R, M, 0);
  }
  const TVector3 a{1, 2, 3}, b{-1, 4, 0.5};
  const TVector3 c = VecCross(a, b);
  for (int row = 1; row <= 3; ++row) EXPECT_DOUBLE_EQ(CrossComponent(a, b, row), c.Comp(row));
  // A row outside 1 to 3 gives 0.
  EXPECT_EQ(CrossComponent(a, b, 4), 0);
}

// The services table is filled at start-up; each service works through the
// slot with the library's view of the arguments.
TEST(Rotations, ServicesTableSlotsAreFilledAndCallable) {
  static_assert(sizeof(CommonDataRec) == 640);
  for (int s = 29; s <= 41; ++s) EXPECT_NE(CommonData.Slots[s], nullptr) << "slot " << s;
  // The filled slots run from 29 to 41, and the neighbours on both sides stay null.
  EXPECT_EQ(CommonData.Slots[28], nullptr);
  EXPECT_EQ(CommonData.Slots[42], nullptr);

  auto slot = [](int s) { return CommonData.Slots[s]; };
  // Worked by hand: scaled by -2 the vector is (-2, -4, -4), its dot product with v is -2 - 8 - 8
  // = -18, and the length of v is the root of 9. The second call reads r from the first.
  double v[3] = {1, 2, 2}, r[3];
  reinterpret_cast<TServiceScaleVectorProc>(slot(29))(v, -2, r);
  EXPECT_EQ(r[2], -4);
  EXPECT_EQ(reinterpret_cast<TServiceDotProc>(slot(30))(v, r), -18);
  EXPECT_EQ(reinterpret_cast<TServiceVectorLengthProc>(slot(31))(v), 3);

  double M[9], angle, axis[3];
  const double n[3] = {0, 0.6, 0.8};
  // Fills M, which the next call and the matrix-vector calls further down read.
  reinterpret_cast<TAxisAngleToMatrixProc>(slot(35))(1.2, n, M);
  reinterpret_cast<TMatrixToAxisAngleProc>(slot(32))(&angle, axis, M);
  EXPECT_NEAR(angle, 1.2, 1e-12);
  EXPECT_NEAR(axis[1], 0.6, 1e-12);
  EXPECT_NEAR(axis[2], 0.8, 1e-12);

  TMatrix3 E;
  AnglesToMatrix(E, 3, 0, 0.1, 0.2, 0.3);  // convention (3,2,1)
  double a1, a2, a3;
  reinterpret_cast<TRotationAnglesProc>(slot(33))(E.e, 3, 2, 1, &a1, &a2, &a3);
  EXPECT_NEAR(a1, 0.1, 1e-14);
  EXPECT_NEAR(a2, 0.2, 1e-14);
  EXPECT_NEAR(a3, 0.3, 1e-14);
  // The axes 1, 1, 2 match no convention. The angles still held 0.1, 0.2 and 0.3 from the call
  // above, so the zero sum shows that they are overwritten.
  reinterpret_cast<TRotationAnglesProc>(slot(33))(E.e, 1, 1, 2, &a1, &a2, &a3);  // no convention
  EXPECT_EQ(a1 + a2 + a3, 0);

  // The transpose is made in place: the first row 1, 2, 3 becomes the first column, so the 3 moves
  // from T[2] to T[6].
  double T[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  reinterpret_cast<TTransposeMatrixProc>(slot(34))(T);
  EXPECT_EQ(T[1], 4);
  EXPECT_EQ(T[6], 3);
  EXPECT_EQ(T[5], 8);

  double x[3] = {1, 0, 0};
  // Matrices are stored by rows here. A first argument of 0 multiplies by M and picks its first
  // column, M[0] and M[3]; the 5 further down multiplies by the transpose and picks the first row.
  reinterpret_cast<TMatrixVectorProductProc>(slot(36))(0, M, x, x);  // r may be v
  EXPECT_NEAR(x[0], M[0], 1e-16);
  EXPECT_NEAR(x[1], M[3], 1e-16);
  double y[3] = {1, 0, 0};
  reinterpret_cast<TMatrixVectorProductProc>(slot(36))(5, M, y, y);
  EXPECT_NEAR(y[1], M[1], 1e-16);

  double c[3] = {1, 0, 0}, d[3] = {0, 1, 0};
  // The result overwrites the first operand, so components still needed must not be lost on the
  // way.
  reinterpret_cast<TCrossProductProc>(slot(37))(c, d, c);  // c may be a
  EXPECT_EQ(c[0], 0);
  EXPECT_EQ(c[2], 1);

  // The four products against the program's own routines, with C aliasing A.
  TMatrix3 A = MatRotationAxis(TVector3{1, 2, 3}, 0.4), B = ElementaryRotation(2, -0.9);
  A(1, 1) += 0.5;  // not orthogonal, so that transposes matter
  const TMatrix3 At = MatTransposed(A), Bt = MatTransposed(B);
  // Listed in slot order: 38 is A B, 39 has B transposed, 40 has A transposed and 41 has both.
  const TMatrix3 expect[4] = {MatProduct(A, B), MatProduct(A, Bt), MatProduct(At, B),
                              MatProduct(At, Bt)};
  for (int p = 0; p < 4; ++p) {
    // A fresh copy of A in every round, because the call overwrites it with the product.
    TMatrix3 C = A;
    reinterpret_cast<TMatrixProductProc>(slot(38 + p))(C.e, B.e, C.e);
    ExpectMatNear(C, expect[p], 1e-15, "product slot " + std::to_string(38 + p));
  }
}

}  // namespace
