// Friction models created by a model library through the services table.
#include <cmath>

#include "modellib/CommonData.h"
#include "sim/binding/FrictionModels.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SubsystemTrees.h"
#include "sim/binding/tests/BindingTestSupport.h"

namespace {

using simmath::V3;

class FrictionModelTest : public BindingTest {
 protected:
  void SetUp() override {
    BindingTest::SetUp();
    ClearExtraObjects();
  }
  void TearDown() override {
    ClearExtraObjects();
    BindingTest::TearDown();
  }
  integer Create(double Mu, double Mu0, double C, double D, integer Kind) {
    return reinterpret_cast<TCreateFrictionForceProc>(CommonData.Slots[slotCreateFrictionForce])(
        Mu, Mu0, C, D, Kind);
  }
  double Value1D(integer n, double N, double X, double V) {
    return reinterpret_cast<TFrictionForceValueProc>(CommonData.Slots[slotFrictionForceValue])(
        n, N, X, V);
  }
  V3 Value3D(integer n, double Mu, double Mu0, double N, const V3& V, const V3& X, bool& Stick) {
    V3 F{9, 9, 9};
    uint8_t S = 7;
    reinterpret_cast<TFriction3DForceProc>(CommonData.Slots[slotFriction3DForce])(
        n, Mu, Mu0, N, V.data(), X.data(), F.data(), &S);
    Stick = S != 0;
    return F;
  }
};

// N = 100, Mu = 0.3, Mu0 = 0.4, C = 1000, D = 10, pushed at v = 0.1 with steps
// of 0.01: x = 0.001 k and the sticking force is -(1000 x + 10 v) = -(k + 1)
// until it passes 40 = N Mu0 at k = 40; then the contact slides at -30.
TEST_F(FrictionModelTest, OneDimensionalModelSticksSlidesAndSticksAgainOnReversal) {
  const integer n = Create(0.3, 0.4, 1000, 10, 0);
  ASSERT_EQ(n, 1);
  double x = 0;
  for (int k = 0; k <= 60; ++k) {
    x = 0.001 * k;
    const double F = Value1D(n, 100, x, 0.1);
    EXPECT_NEAR(F, k < 40 ? -(k + 1) : -30, 1e-9) << k;
    StepDoneExtraObjects();
  }
  // Reversal: sticks at the last sliding force, -30 + 10 * 0.1 = -29, then the
  // spring relaxes by 1 per step.
  for (int k = 1; k <= 3; ++k) {
    const double F = Value1D(n, 100, x - 0.001 * (k - 1), -0.1);
    EXPECT_NEAR(F, -29 + (k - 1), 1e-9) << k;
    StepDoneExtraObjects();
  }
  // An evaluation without StepDone does not commit: the same call repeats its answer.
  EXPECT_NEAR(Value1D(n, 100, x - 0.003, -0.1), -26, 1e-9);
  EXPECT_NEAR(Value1D(n, 100, x - 0.003, -0.1), -26, 1e-9);
  // Reset forgets the anchor: the next evaluation starts a new contact here.
  ResetExtraObjects();
  EXPECT_NEAR(Value1D(n, 100, 5, 0.1), -1, 1e-12);
  // No normal force, no friction coefficient: no force.
  EXPECT_EQ(Value1D(n, 0, 5, 0.1), 0);
  const integer Free = Create(0, 0.4, 1000, 10, 0);
  EXPECT_EQ(Value1D(Free, 100, 1, 0.1), 0);
  EXPECT_EQ(RunCode, 0);
}

TEST_F(FrictionModelTest, ThreeDimensionalModelFollowsTheSameTableAlongTheMotion) {
  const integer n = Create(0.1, 0.1, 1000, 10, 1);  // coefficients replaced at every call
  ASSERT_EQ(n, 1);
  const V3 u{0.6, 0.8, 0};
  const V3 V = simmath::Scale(u, 0.1);
  bool Stick = false;
  V3 X{};
  for (int k = 0; k <= 50; ++k) {
    X = simmath::Scale(u, 0.001 * k);
    const V3 F = Value3D(n, 0.3, 0.4, 100, V, X, Stick);
    const double Expected = k < 40 ? -(k + 1) : -30;
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(F[i], Expected * u[i], 1e-9) << k;
    EXPECT_EQ(Stick, k < 40) << k;
    StepDoneExtraObjects();
  }
  // Reversal against the last sliding force.
  V3 F = Value3D(n, 0.3, 0.4, 100, simmath::Scale(V, -1), X, Stick);
  EXPECT_TRUE(Stick);
  for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(F[i], -29 * u[i], 1e-9);
  StepDoneExtraObjects();
  // No normal force: zero force, inactive; the stick flag is the committed one.
  F = Value3D(n, 0.3, 0.4, 0, V, X, Stick);
  EXPECT_EQ(F, V3{});
  EXPECT_TRUE(Stick);
  // A sticking contact with a force but no motion breaks away to zero (no sliding direction).
  F = Value3D(n, 0.3, 0.4, 100, V3{}, simmath::Add(X, simmath::Scale(u, 0.01)), Stick);
  EXPECT_EQ(F, V3{});
  EXPECT_FALSE(Stick);
  // After a reset with N = 0 nothing sticks.
  ResetExtraObjects();
  F = Value3D(n, 0.3, 0.4, 0, V, X, Stick);
  EXPECT_EQ(F, V3{});
  EXPECT_FALSE(Stick);
  EXPECT_EQ(RunCode, 0);
}

TEST_F(FrictionModelTest, ServicesNumberModelsAndRefuseBadNumbersAndKinds) {
  EXPECT_EQ(Create(0.3, 0.4, 1000, 10, 2), -1);
  EXPECT_EQ(Create(0.3, 0.4, 1000, 10, -1), -1);
  EXPECT_TRUE(ExtraObjects.empty());
  EXPECT_EQ(Create(0.3, 0.4, 1000, 10, 0), 1);
  EXPECT_EQ(Create(0.3, 0.4, 1000, 10, 1), 2);
  bool Stick = true;
  // Numbers outside the list: neutral answers, silently.
  for (integer n : {0, 3, -1}) {
    EXPECT_EQ(Value1D(n, 100, 0, 0.1), 0) << n;
    EXPECT_EQ(Value3D(n, 0.3, 0.4, 100, {0.1, 0, 0}, {}, Stick), V3{}) << n;
    EXPECT_FALSE(Stick) << n;
  }
  EXPECT_EQ(RunCode, 0);
  EXPECT_TRUE(MessageLog->empty());
  // The wrong kind of model: refused with error 1003 and the service's name.
  EXPECT_EQ(Value1D(2, 100, 0, 0.1), 0);
  EXPECT_EQ(RunCode, 1000);
  EXPECT_TRUE(LogHas("FrictionForceValue"));
  RunCode = 0;
  EXPECT_EQ(Value3D(1, 0.3, 0.4, 100, {0.1, 0, 0}, {}, Stick), V3{});
  EXPECT_FALSE(Stick);
  EXPECT_EQ(RunCode, 1000);
  EXPECT_TRUE(LogHas("Friction3DForce"));
  // The models themselves were left untouched: model 1 starts a fresh contact.
  EXPECT_NEAR(Value1D(1, 100, 0, 0.1), -1, 1e-12);
}

// The simulation commits the models after a tree's step, resets them with
// the subsystems and drops them when the model closes.
TEST_F(FrictionModelTest, TheRunCommitsResetsAndDropsTheModels) {
  const integer n = Create(0.3, 0.4, 1000, 10, 0);
  EXPECT_NEAR(Value1D(n, 100, 0, 0.1), -1, 1e-12);
  AfterTreeStep(1);
  // Committed: the contact sticks from its anchor at 0 (uncommitted it would start anew at -1).
  EXPECT_NEAR(Value1D(n, 100, 0.001, 0.1), -2, 1e-12);
  AfterTreeStep(1);
  MainObject.ResetSubsystems(false);
  EXPECT_NEAR(Value1D(n, 100, 0.002, 0.1), -1, 1e-12);
  MainObject.CloseModel();
  EXPECT_TRUE(ExtraObjects.empty());
  EXPECT_EQ(Value1D(n, 100, 0.002, 0.1), 0);
}

TEST_F(FrictionModelTest, GaussJordanServicesSolveThroughTheTable) {
  double r0[2] = {0, 1}, r1[2] = {2, 0};
  double* A[2] = {r0, r1};
  double b[2] = {3, 4};
  integer Ok = 0;
  reinterpret_cast<TGaussJordanSolveProc>(CommonData.Slots[slotGaussJordanSolve])(A, b, 2, &Ok,
                                                                                  1e-10);
  EXPECT_EQ(Ok, 1);
  EXPECT_DOUBLE_EQ(b[0], 2);
  EXPECT_DOUBLE_EQ(b[1], 3);
  double s0[2] = {0, 1}, s1[2] = {0, 1};
  double* S[2] = {s0, s1};
  double c0[1] = {1}, c1[1] = {1};
  double* B[2] = {c0, c1};
  reinterpret_cast<TGaussJordanSolveMultiProc>(CommonData.Slots[slotGaussJordanSolveMulti])(
      S, B, 2, 1, &Ok, 1e-10);
  EXPECT_EQ(Ok, 0);
}

}  // namespace
