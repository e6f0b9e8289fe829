#include "model/JointGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/JointTransforms.h"

namespace {

TEST(SixDofGeometry, AngleConventionNames) {
  struct Case {
    const char* Name;
    int32_t Index;
  } Cases[] = {{"Cardan", 1}, {"cardan (123)", 1}, {"213", 5}, {"euler", 0}, {"EULER(313)", 0},
               {"3 2 3", 11}, {"nonsense", 0},     {"", 0},    {"1 3 2", 2}};
  for (const Case& C : Cases) EXPECT_EQ(AngleConventionByName(C.Name), C.Index) << C.Name;
  // The written names read back as their own index.
  for (int32_t I = 0; I < 12; ++I)
    EXPECT_EQ(AngleConventionByName(AngleConventionNames[static_cast<size_t>(I)].first), I);
}

TEST(SixDofGeometry, CanLinearKeysNameOneOfThreeRotations) {
  EXPECT_EQ(CanLinearKeyIndex("canlinear1"), 1);
  EXPECT_EQ(CanLinearKeyIndex("canlinear3"), 3);
  for (const char* K : {"canlinear", "canlinear0", "canlinear4", "canlinearx", ""})
    EXPECT_EQ(CanLinearKeyIndex(K), 0) << K;
}

TEST(FictGeometry, FreeTransformCarriesThePointsByTheShift) {
  const TVector3 Axis{0, 0, 2}, Shift{1, 2, 3}, P1{0.5, 0, 0}, P2{0, 0.25, 1};
  TVector3 r;
  TMatrix3 A;
  FictFreeTransform(Axis, 90, Shift, {true, false, true}, P1, P2, r, A);
  // x1 = r + A x2: the second point lands at the first plus the free shift.
  TVector3 X = VecSum(r, MatVecMul(A, P2));
  EXPECT_NEAR(X.x, 1.5, 1e-15);
  EXPECT_NEAR(X.y, 0, 1e-15);  // y is fixed
  EXPECT_NEAR(X.z, 3, 1e-15);
  TVector3 e = MatVecMul(A, TVector3{1, 0, 0});
  EXPECT_NEAR(e.y, 1, 1e-15);  // a quarter turn about z
  // A zero axis gives no rotation at all.
  FictFreeTransform(TVector3{}, 90, Shift, {true, true, true}, P1, P2, r, A);
  EXPECT_EQ(MatAbsSum(MatDiff(A, TempIdentity())), 0);
}

TEST(FictGeometry, CutTransformFollowsTheBodies) {
  const TMatrix3 R1 = AxisRotation({1, 0, 0}, 0.3), R2 = AxisRotation({0, 1, 1}, -0.7);
  const TVector3 P1{1, 2, 3}, P2{-1, 0, 0.5};
  TVector3 r;
  TMatrix3 A;
  FictCutTransform(R1, R2, P1, P2, r, A);
  TMatrix3 E = MatProduct(MatTransposed(R1), R2);
  for (int I = 0; I < 9; ++I) EXPECT_NEAR(A[I], E[I], 1e-15);
  TVector3 X = VecSum(r, MatVecMul(A, P2));
  for (int I = 0; I < 3; ++I) EXPECT_NEAR(X[I], P1[I], 1e-15);
}

}  // namespace
