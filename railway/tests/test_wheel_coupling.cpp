#include <gtest/gtest.h>

#include <cmath>

#include "railway/RailVehicle.h"
#include "railway/WheelCoupling.h"

namespace {

// The type-3 wheel of these tests: its frame coordinate 1, the axle's 2,
// the left wheel's 3 and 4, the right one's 5 and 6; radius 0.5 m, half
// base 0.75 m.
void SetTypeThreeWheel(TIntRailWheel& W) {
  W.WheelType = 3;
  W.CoordX = 1;
  W.AxleCoord = 2;
  W.LeftWheelCoords = {3, 4};
  W.RightWheelCoords = {5, 6};
  W.RadiusCenter = 0.5;
  W.HalfBase = 0.75;
}

}  // namespace

TEST(WheelCoupling, SlippageFrictionTable) {
  struct TCase {
    double S, Value;
  };
  for (const TCase& C : {TCase{0, 0}, TCase{0.000075, 0.36}, TCase{0.0001, 0.47},
                         TCase{0.00022, 0.935}, TCase{0.00024, 1.0}, TCase{0.01, 1.0}})
    EXPECT_NEAR(SlippageFriction(C.S), C.Value, 1e-12) << C.S;
}

// A type-3 wheel with its frame in global axes: the left wheel slips
// against the axle by a slippage set through the velocities, the right one
// is turned upside down (cos theta < 0) and passes nothing.
TEST(WheelCoupling, TorqueForcesAndVariant) {
  TIntRailWheel W;
  SetTypeThreeWheel(W);
  W.DeltaRDiffLeft = 0.01;
  W.ForceFactor = 0.2;
  W.MomentFactor = 0.75;
  W.CouplingFriction = {0.3, 0.3};
  const double Theta = 0.1, Q = 50000, Y = 8000, Vx = 10, Vaxle = 22;
  const std::array<double, 9> A{1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (double S : {1e-4, -1e-3}) {
    SCOPED_TRACE(S);
    const double V4 = (Vaxle - S * Vx) / (W.DeltaRDiffLeft / W.RadiusCenter + 1);
    const double X[6] = {3, 0.2, Theta, 0.7, 2.0, 0};
    const double V[6] = {Vx, Vaxle, 0, V4, 0, 0};
    const TCouplingLoads L = ComputeWheelCoupling(W, X, V, A, {Q, Q}, {-Y, Y});
    const double Phi = SlippageFriction(std::fabs(S));
    const double T = (S > 0 ? -1 : 1) * 0.3 * Q * std::cos(Theta) * Phi;
    EXPECT_NEAR(L.Torque[0], T, 1e-9 * Q);
    EXPECT_EQ(L.Torque[1], 0);
    EXPECT_NEAR(L.RelativeRotation[0], 0.7 - 0.2, 1e-15);
    const double E = 0.3 * Y * 0.2, G = E * 0.5 * (2 * 0.75 - 1);
    EXPECT_NEAR(L.WheelForce[0][0], std::cos(Theta) * T + E, 1e-9 * Q);
    EXPECT_NEAR(L.WheelForce[0][2], -std::sin(Theta) * T, 1e-9 * Q);
    for (size_t R = 0; R < 3; ++R) {
      EXPECT_EQ(L.AxleForce[R], -L.WheelForce[0][R]);
      EXPECT_EQ(L.WheelForce[1][R], 0);
    }
    // The damping on the axle's slide past the wheel, 5 (axle - ratio wheel).
    const double D = 5 * S * Vx, Ratio = 1 + 0.01 / 0.5;
    EXPECT_NEAR(L.WheelSpinMoment[0], G - ((0.5 + 0.01) * T - Ratio * D), 1e-9 * Q);
    EXPECT_NEAR(L.AxleSpinMoment, -G + T * 0.5 - D, 1e-9 * Q);
    EXPECT_NEAR(L.FrameYawMoment, 0.75 * (E + T), 1e-9 * Q);
    EXPECT_EQ(W.LastVariant, 20 + (std::fabs(S) > SlippageThreshold ? 1 : 0));
    EXPECT_NEAR(W.CouplingState[0][0], -S, 1e-12);
  }
  // While the left side's matrix variant is filled it sticks: no slippage,
  // almost no torque, taken as a positive slippage; the right side (now
  // upright, its wheel standing while the axle turns) slides.
  W.MatrixVariant = 1;
  const double X[6] = {3, 0.2, Theta, 0.7, 0, 0};
  const double V[6] = {Vx, Vaxle, 0, 0, 0, 0};
  const TCouplingLoads L = ComputeWheelCoupling(W, X, V, A, {Q, Q}, {0, 0});
  EXPECT_LE(L.Torque[0], 0);
  EXPECT_LT(std::fabs(L.Torque[0]), 1e-6);
  EXPECT_EQ(W.LastVariant, 2);
  EXPECT_TRUE(L.Sliding[1]);
}

// The coupling passes torque between a wheel and the axle, which turns
// faster by (Rc + Delta) / Rc when nothing slides: its moments on the two
// take energy out as the axle slides past the wheel either way, and put none
// in; while nothing slides they vanish (nothing turns the wheel against the
// axle's ratio). The frame carries what the moments on the wheels and the
// axle leave over (with Delta the wheel's moment outweighs the axle's), so
// that a frame pitching with the wheels (FramePitch, rad/s) gains nothing
// either.
TEST(WheelCoupling, TakesEnergyOutNeverPutsIn) {
  for (double Delta : {0.0, 0.01}) {
    TIntRailWheel W;
    SetTypeThreeWheel(W);
    W.DeltaRDiffLeft = W.DeltaRDiffRight = Delta;
    W.CouplingFriction = {0.3, 0.3};
    const double Vx = 10, Wheel = 22, Ratio = 1 + Delta / 0.5;
    const std::array<double, 9> A{1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (double S : {-1e-2, -1e-4, 0.0, 3e-5, 2e-4, 1e-3}) {
      SCOPED_TRACE(Delta);
      SCOPED_TRACE(S);
      const double Axle = Ratio * Wheel + S * Vx;
      const double X[6] = {0, 0, 0, 0, 0, 0};
      const double V[6] = {Vx, Axle, 0, Wheel, 0, Wheel};
      const TCouplingLoads L = ComputeWheelCoupling(W, X, V, A, {50000, 50000}, {0, 0});
      const double Power =
          (L.WheelSpinMoment[0] + L.WheelSpinMoment[1]) * Wheel + L.AxleSpinMoment * Axle;
      EXPECT_LE(Power, 1e-9);
      const std::array<double, 3> Axis{0, 1, 0};
      const std::array<double, 3> Frame = CouplingFrameMoment(L, {Axis, Axis}, Axis);
      for (double FramePitch : {-50.0, 50.0}) {
        const double Turned = (L.WheelSpinMoment[0] + L.WheelSpinMoment[1]) * (FramePitch + Wheel) +
                              L.AxleSpinMoment * (FramePitch + Axle) + Frame[1] * FramePitch;
        EXPECT_NEAR(Turned, Power, 1e-9 * std::fabs(FramePitch * L.AxleSpinMoment) + 1e-9);
      }
      if (S == 0) {
        EXPECT_NEAR(L.AxleSpinMoment, 0, 1e-9);
        EXPECT_NEAR(L.WheelSpinMoment[0], 0, 1e-9);
      } else {
        EXPECT_LT(Power, 0);
      }
    }
  }
}

// The coupling's torque is the slippage law's at every slide, a function of
// the state alone: no step of an integration in progress caps it (a cap by
// what stops the slide within Park's step made Park and the non-linear Gear
// integrate other equations than BDF and ABM).
TEST(WheelCoupling, TorqueIsTheLawsAtEverySlide) {
  TIntRailWheel W;
  SetTypeThreeWheel(W);
  W.DeltaRDiffLeft = W.DeltaRDiffRight = 0.01;
  W.CouplingFriction = {0.3, 0.3};
  const double Vx = 10, Wheel = 22, Ratio = 1 + 0.01 / 0.5, Q = 50000;
  const std::array<double, 9> A{1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (double S : {-1e-2, -2e-4, -1e-5, 1e-6, 1e-4, 3e-3}) {
    SCOPED_TRACE(S);
    const double R = S * Vx, Axle = Ratio * Wheel + R;
    const double X[6] = {0, 0, 0, 0, 0, 0};
    const double V[6] = {Vx, Axle, 0, Wheel, 0, Wheel};
    const TCouplingLoads L = ComputeWheelCoupling(W, X, V, A, {Q, Q}, {0, 0});
    const double Law = (S > 0 ? -1 : 1) * 0.3 * Q * SlippageFriction(std::fabs(S));
    EXPECT_NEAR(L.Torque[0], Law, 1e-9 * Q);
    EXPECT_LE(L.Torque[0] * S, 0);
  }
}
