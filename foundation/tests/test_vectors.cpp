#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "foundation/Vectors.h"

namespace {

constexpr double kPiV = std::numbers::pi;

void ExpectVec(const TVector3& v, double x, double y, double z, double tol = 1e-15) {
  EXPECT_NEAR(v.x, x, tol);
  EXPECT_NEAR(v.y, y, tol);
  EXPECT_NEAR(v.z, z, tol);
}

void ExpectMat(const TMatrix3& M, std::initializer_list<double> rows, double tol = 1e-15) {
  int k = 0;
  for (double e : rows) {
    EXPECT_NEAR(M.e[k], e, tol) << "element " << k / 3 + 1 << "," << k % 3 + 1;
    ++k;
  }
}

TEST(Vectors, LayoutMatchesTheLibraryView) {
  TMatrix3 M;
  M(2, 3) = 7;
  EXPECT_EQ(M.e[5], 7);  // row 2, column 3 at 3(2-1)+(3-1)
  TVector3 v{1, 2, 3};
  EXPECT_EQ(v.Comp(3), 3);
  EXPECT_EQ(v.Data()[1], 2);
}

TEST(Vectors, UnitNormalizeAndAxisIndex) {
  TVector3 z{};
  ExpectVec(VecUnit(z), 0, 0, 0);
  VecNormalize(z);
  ExpectVec(z, 0, 0, 0);
  TVector3 v{3, 0, 4};
  ExpectVec(VecUnit(v), 0.6, 0, 0.8);
  VecNormalize(v);
  ExpectVec(v, 0.6, 0, 0.8);

  const struct {
    TVector3 v;
    int index;
  } cases[] = {{{0, 0, 0}, 0},      {{-2, 0, 0}, 1}, {{0, 5, 0}, 2},
               {{0, 0, 1e-300}, 3}, {{1, 1, 0}, -1}, {{1, 1, 1}, -1}};
  for (const auto& c : cases) EXPECT_EQ(VecAxisIndex(c.v), c.index);
}

TEST(Vectors, FunctionStyleResultsLiveForTenMoreResults) {
  TVector3 a{1, 0, 0}, b{0, 0, 0};
  TVector3* first = &VecSum(a, b);
  for (int i = 1; i <= 10; ++i) VecSum(TVector3{double(i + 1), 0, 0}, b);
  ExpectVec(*first, 1, 0, 0);  // ten further results leave it intact
  VecSum(TVector3{12, 0, 0}, b);
  ExpectVec(*first, 12, 0, 0);  // the eleventh further result reuses its slot

  // Matrix ring the same way, and nested calls work without declared temporaries.
  TMatrix3* m = &TempIdentity();
  for (int i = 0; i < 9; ++i) MatScaled(*m, 2.0);
  EXPECT_EQ(m->e[0], 1);
  ExpectVec(VecSum(VecCross(TVector3{1, 0, 0}, TVector3{0, 1, 0}), VecScaled(TVector3{1, 1, 1}, 2)),
            2, 2, 3);
}

TEST(Vectors, DestinationFormsMayAliasTheirOperands) {
  TVector3 a{1, 2, 3}, b{4, 5, 6};
  VecCrossTo(a, a, b);  // the old a is used
  ExpectVec(a, 2 * 6 - 3 * 5, 3 * 4 - 1 * 6, 1 * 5 - 2 * 4);

  TMatrix3 M;
  M.e[0] = 1, M.e[1] = 2, M.e[2] = 3, M.e[3] = 4, M.e[4] = 5, M.e[5] = 6, M.e[6] = 7, M.e[7] = 8,
  M.e[8] = 10;
  TVector3 v{1, -1, 2};
  MatVecMulTo(v, M, v);
  ExpectVec(v, 1 - 2 + 6, 4 - 5 + 12, 7 - 8 + 20);
  TVector3 w{1, -1, 2};
  MatTVecMulTo(w, M, w);
  ExpectVec(w, 1 - 4 + 14, 2 - 5 + 16, 3 - 6 + 20);
  TVector3 u{1, -1, 2};
  ExpectVec(MatVecMul(M, u, true), 11, 13, 17);

  TMatrix3 A = M, B = MatTransposed(M);
  MatProductTo(A, A, B);  // A M^T with the old A
  // Row 1 of M times itself, row 1 times row 2, row 3 times row 3.
  EXPECT_EQ(A(1, 1), 1 + 4 + 9);
  EXPECT_EQ(A(1, 2), 4 + 10 + 18);
  EXPECT_EQ(A(3, 3), 49 + 64 + 100);
  TMatrix3 C = M;
  MatProductTo(C, B, C);  // M^T M with the old C as right operand
  EXPECT_EQ(C(1, 1), 1 + 16 + 49);
  EXPECT_EQ(C(2, 3), 2 * 3 + 5 * 6 + 8 * 10);
}

TEST(Vectors, SkewOuterAndInertiaTerms) {
  const TVector3 a{1, -2, 3}, b{-4, 0.5, 2};
  // Skew(a) b = a x b
  TVector3 r;
  MatVecMulTo(r, SkewMatrix(a), b);
  const TVector3 c = VecCross(a, b);
  ExpectVec(r, c.x, c.y, c.z);

  TMatrix3 S;
  SkewProductTo(S, a, b);
  TMatrix3 P;
  MatProductTo(P, SkewMatrix(a), SkewMatrix(b));
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(S.e[k], P.e[k], 1e-14);

  // For a = a both inertia forms give a a^T - |a|^2 I.
  TMatrix3 S1, S2;
  SkewProductTo(S1, a, a);
  SkewProductSymTo(S2, a, a);
  ExpectMat(S1, {1 - 14, -2, 3, -2, 4 - 14, -6, 3, -6, 9 - 14});
  ExpectMat(S2, {1 - 14, -2, 3, -2, 4 - 14, -6, 3, -6, 9 - 14});

  TMatrix3 O, OS;
  VecOuterTo(O, a, b);
  EXPECT_EQ(O(2, 1), -2 * -4);
  EXPECT_EQ(O(1, 2), 1 * 0.5);
  VecOuterSymTo(OS, a, b);
  EXPECT_EQ(OS(2, 1), OS(1, 2));
  EXPECT_EQ(OS(2, 1), 1 * 0.5);  // upper triangle mirrored

  TMatrix3 A;
  MatAddSkew(MatIdentity(A), a);
  ExpectMat(A, {1, -3, -2, 3, 1, -1, 2, 1, 1});
  MatSubSkew(A, a);
  ExpectMat(A, {1, 0, 0, 0, 1, 0, 0, 0, 1});
  MatAddTransposed(A, O);
  EXPECT_EQ(A(1, 2), O(2, 1));
  EXPECT_EQ(MatAbsSum(SkewMatrix(a)), 12);
}

TEST(Vectors, ElementaryRotationsAreRightHanded) {
  ExpectVec(MatVecMul(ElementaryRotation(3, kPiV / 2), TVector3{1, 0, 0}), 0, 1, 0);
  ExpectVec(MatVecMul(ElementaryRotation(1, kPiV / 2), TVector3{0, 1, 0}), 0, 0, 1);
  ExpectVec(MatVecMul(ElementaryRotation(2, kPiV / 2), TVector3{0, 0, 1}), 1, 0, 0);
  // Orthogonal with determinant 1 at an arbitrary angle.
  for (int k = 1; k <= 3; ++k) {
    const TMatrix3 R = ElementaryRotation(k, 0.7);
    ExpectMat(MatProduct(R, MatTransposed(R)), {1, 0, 0, 0, 1, 0, 0, 0, 1});
  }
}

TEST(Vectors, RotationAboutAnArbitraryAxis) {
  // The axis is normalised first.
  ExpectVec(MatVecMul(MatRotationAxis(TVector3{0, 0, 2}, kPiV / 2), TVector3{1, 0, 0}), 0, 1, 0);
  // Element (1, 2) is (1 - cos t) x y - z sin t.
  const TVector3 e{1, 2, 2};  // |e| = 3
  const double t = 0.9, x = 1.0 / 3, y = 2.0 / 3, z = 2.0 / 3;
  const TMatrix3 R = MatRotationAxis(e, t);
  EXPECT_NEAR(R(1, 2), (1 - std::cos(t)) * x * y - z * std::sin(t), 1e-15);
  // The axis is fixed, and the rotation about x agrees with the elementary one.
  ExpectVec(MatVecMul(R, TVector3{x, y, z}), x, y, z);
  const TMatrix3 Rx = MatRotationAxis(TVector3{5, 0, 0}, t), Ex = ElementaryRotation(1, t);
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(Rx.e[k], Ex.e[k], 1e-15);
  // A zero axis stays zero: cos t I remains.
  ExpectMat(MatRotationAxis(TVector3{}, t),
            {std::cos(t), 0, 0, 0, std::cos(t), 0, 0, 0, std::cos(t)});
}

}  // namespace
