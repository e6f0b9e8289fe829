/*
 * Checks wheel-rail creep forces in stages, from scalar helpers and the closed Mueller law to
 * creepages and the models chosen per contact. Expected values come mostly from formulas written
 * out in the tests, so a change of unit, sign or exponent shows up as a numeric difference. Loads
 * go in as newtons, while the creep coefficient works in kilonewtons, hence the factors of 1000.
 * The message log and the once-only warning outlive a single call, so the warning is reset before
 * its messages are counted.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "elementbase/MessageLog.h"
#include "railway/CreepForces.h"
#include "railway/RailVehicle.h"
#include "railway/tests/RailTestSupport.h"

using railtest::TTempFolder;

namespace {
constexpr double Deg = 3.14159265358979323846 / 180;

// Counts messages, not occurrences: a message holding Part twice adds 1. An empty Part is found in
// every message.
int LogCount(const std::string& Part) {
  int N = 0;
  for (const auto& L : *MessageLog) N += L.find(Part) != std::string::npos ? 1 : 0;
  return N;
}
}  // namespace

TEST(CreepForces, PowerFrictionAndCreepCoefficient) {
  // The exponent comes first and the base second. A zero base gives 1 for any exponent tried here,
  // even a negative one.
  EXPECT_EQ(MuellerPower(3, 0), 1);
  EXPECT_EQ(MuellerPower(-1, 0), 1);
  EXPECT_EQ(MuellerPower(0.5, 0), 1);
  EXPECT_DOUBLE_EQ(MuellerPower(0.5, 4), 2);
  EXPECT_DOUBLE_EQ(MuellerPower(2, -3), 9);
  EXPECT_DOUBLE_EQ(MuellerPower(-0.5, 4), 0.5);

  struct {
    double Gamma, Mu;
  } const Blend[] = {{20, 0.25}, {30, 0.25}, {35, 0.175}, {40, 0.1}, {45, 0.1}};
  // Friction is constant outside the two angles and linear between them: at 35 degrees, halfway,
  // it is (0.25 + 0.1) / 2 = 0.175.
  for (const auto& B : Blend)
    EXPECT_NEAR(ContactFriction(B.Gamma * Deg, 0.25, 0.1, 30 * Deg, 40 * Deg), B.Mu, 1e-15)
        << B.Gamma;

  // At 100 kN the polynomial is 23500 - 24000 + 10000 = 9500.
  EXPECT_DOUBLE_EQ(CreepCoefficient(100000), 9500);
  for (double N : {0.0, 1000.0, 37000.0, 120000.0}) {
    const double Nk = N / 1000;
    EXPECT_NEAR(CreepCoefficient(N), 235 * Nk - 2.4 * Nk * Nk + 0.01 * Nk * Nk * Nk,
                1e-12 * (1 + 235 * Nk));
  }
}

TEST(CreepForces, MuellerLaw) {
  const double N = 80000, Mu = 0.3, V0 = 20;
  const double F = CreepCoefficient(N);
  // Small creepage: the slope 1000 f.
  const TCreepResult S = MuellerCreep(N, 3e-9, -4e-9, Mu, 3, V0);
  EXPECT_NEAR(S.Fx, -1000 * F * 3e-9, 1e-9 * 1000 * F * 3e-9);
  EXPECT_NEAR(S.Fy, 1000 * F * 4e-9, 1e-9 * 1000 * F * 4e-9);
  // Large creepage: the resultant mu N opposite to the creepage.
  for (int Exponent : {2, 3, 5}) {
    // The creepage is 1 and f is 8560, so the ratio to the 24 kN friction limit is about 357. Even
    // exponent 2 then falls only some 4e-6 short of mu N, inside the tolerance.
    const TCreepResult L = MuellerCreep(N, 0.6, 0.8, Mu, Exponent, V0);
    EXPECT_NEAR(std::hypot(L.Fx, L.Fy), Mu * N, 1e-5 * Mu * N) << Exponent;
    EXPECT_NEAR(L.Fx / L.Fy, 0.75, 1e-12);
    EXPECT_LT(L.Fx, 0);
  }
  // A middle creepage against the law written out.
  const double Xi = 0.004, Eta = 0.001, Nu = std::hypot(Xi, Eta);
  // X is about 1.47 here, so neither the linear slope nor full sliding dominates and the cube root
  // really matters.
  const double X = F * Nu / (Mu * N / 1000);
  const double P = -1000 * F / std::cbrt(1 + X * X * X);
  const TCreepResult M = MuellerCreep(N, Xi, Eta, Mu, 3, V0);
  EXPECT_NEAR(M.Fx, P * Xi, 1e-9 * std::fabs(P * Xi));
  EXPECT_NEAR(M.Fy, P * Eta, 1e-9 * std::fabs(P * Eta));
  EXPECT_NEAR(M.Power, (std::fabs(P * Xi * Xi) + std::fabs(P * Eta * Eta)) * V0, 1e-9 * M.Power);
  EXPECT_EQ(M.Spin, 0);
  // Zero creepage has no direction, so the forces must come out as exact zeros and not as 0 / 0.
  const TCreepResult Z = MuellerCreep(N, 0, 0, Mu, 2, V0);
  EXPECT_EQ(Z.Fx, 0);
  EXPECT_EQ(Z.Fy, 0);
  EXPECT_EQ(Z.Power, 0);
}

TEST(CreepForces, CreepagesOfAContact) {
  const double G = 0.3, C = std::cos(G), Ss = -std::sin(G), V0 = 25;
  const TCreepages K = ComputeCreepages({0.05, -0.02, 0.01}, C, Ss, {1, 55, 3}, V0, true);
  EXPECT_DOUBLE_EQ(K.Xi, 0.05 / V0);
  EXPECT_NEAR(K.Eta, (-0.02 * C + 0.01 * Ss) / V0, 1e-17);
  EXPECT_NEAR(K.Nu, std::hypot(K.Xi, K.Eta), 1e-17);
  // Only the second and third angular rates enter the spin; the first, 1, has no part in it.
  EXPECT_NEAR(K.Spin, (-55 * Ss + 3 * C) / V0, 1e-15);
  EXPECT_EQ(ComputeCreepages({0.05, -0.02, 0.01}, C, Ss, {1, 55, 3}, V0, false).Spin, 0);
}

TEST(CreepForces, ModelsOfTheMainAndTheSecondContact) {
  TTempFolder T("creep");
  TCreepContact In;
  In.Normal = 60000;
  In.Xi = 0.002;
  In.Eta = -0.001;
  In.Spin = 0;
  In.Radius = 0.46;
  In.WheelRadiusY = 1e12;
  In.RailRadiusY = 0.3;
  In.Mu = 0.2;
  In.V0 = 30;
  TContactPatch P;
  // Model 2: the spin floor reaches the patch; the reference forces follow
  // the Mueller form with n = 2.
  const TCreepResult R2 = ContactCreepForces(CreepFastSimAnalytic, In, P, 3);
  // The input spin is 0, so this value can only come from the floor. Model 1 below passes the 0
  // through unchanged.
  EXPECT_EQ(P.Phi, 0.001);
  EXPECT_EQ(R2.Spin, 0.001);
  EXPECT_EQ(ContactParams.FrictionCoeff, 0.2);
  EXPECT_EQ(R2.Fx, P.Fx);
  EXPECT_LT(R2.Fx, 0);
  EXPECT_EQ(R2.Power, 0);  // model 2 keeps no dissipation
  const double F = CreepCoefficient(60000), X = F * std::hypot(In.Xi, In.Eta) / (0.2 * 60);
  const double Pr = -1000 * F / std::sqrt(X * X + 1);
  EXPECT_NEAR(P.RefFx, Pr * In.Xi, 1e-9 * std::fabs(Pr * In.Xi));
  EXPECT_NEAR(P.RefFy, Pr * In.Eta, 1e-9 * std::fabs(Pr * In.Eta));
  // Model 1: the dissipation gives the friction power.
  const TCreepResult R1 = ContactCreepForces(CreepFastSim, In, P, 3);
  EXPECT_EQ(P.Phi, 0);
  EXPECT_NEAR(R1.Power, -P.Dissipation * 30, 1e-12 * R1.Power);
  EXPECT_GT(R1.Power, 0);
  // No load, no force and no law called.
  In.Normal = 0;
  // A marker value: it survives only if the law leaves the patch untouched.
  P.Fx = 5;
  EXPECT_EQ(ContactCreepForces(CreepFastSim, In, P, 3).Fx, 0);
  EXPECT_EQ(P.Fx, 5);
  // The load must be restored before In is copied and used again below.
  In.Normal = 60000;

  // The second contact by Mueller slides fully.
  TCreepContact F2 = In;
  F2.Xi = 0.003;
  F2.Eta = 0.004;
  F2.Mu = 0.15;
  const TCreepResult S = FlangeCreepForces(CreepMueller, F2, P);
  // The limit is 0.15 * 60000 = 9000 N, split 0.6 to 0.8 into 5400 and 7200 N.
  EXPECT_NEAR(S.Fx, -0.15 * 60000 * 0.6, 1e-9);
  EXPECT_NEAR(S.Fy, -0.15 * 60000 * 0.8, 1e-9);
  EXPECT_NEAR(S.Power, 0.005 * 30 * 0.15 * 60000, 1e-9);

  // The model without a law: zero forces, one warning per run.
  const std::string W = LoadString(10044);
  // An empty text would match every message and make the counts below meaningless.
  ASSERT_FALSE(W.empty());
  ResetCreepWarning();
  for (int I = 0; I < 3; ++I) {
    const TCreepResult Z = ContactCreepForces(CreepPoints, In, P, 3);
    EXPECT_EQ(Z.Fx, 0);
    EXPECT_EQ(Z.Fy, 0);
    EXPECT_EQ(FlangeCreepForces(CreepPoints, F2, P).Fx, 0);
  }
  // Six calls, three for each contact, share a single warning.
  EXPECT_EQ(LogCount(W), 1);
  ResetCreepWarning();
  ContactCreepForces(CreepPoints, In, P, 3);
  EXPECT_EQ(LogCount(W), 2);
}

// The patch inputs from a side's geometry: the rolling radius over the
// contact angle's cosine, the rail head's radius made positive.
TEST(CreepForces, ContactInputsFromTheGeometry) {
  TContactGeometry G;
  TIntRailWheel W;
  W.WheelRadius = 0.46;
  G.WheelZ = -0.002;
  G.CosGamma = std::cos(0.05);
  G.WheelCurvature = 1000;
  G.RailCurvature = -0.3;
  G.Wheel2Z = -0.02;
  G.CosGamma2 = std::cos(1.1);
  G.Wheel2Curvature = -0.0165;
  G.Rail2Curvature = -0.013;
  TCreepages C;
  C.Xi = 0.001;
  C.Eta = -0.002;
  C.Spin = 0.3;
  const TCreepContact M = CreepContactOf(G, W, false, 50000, C, 0.3, 20);
  // The contact point's height is subtracted from the wheel radius: 0.46 + 0.002 = 0.462.
  EXPECT_DOUBLE_EQ(M.Radius, 0.462 / std::cos(0.05));
  EXPECT_EQ(M.WheelRadiusY, 1000);
  EXPECT_EQ(M.RailRadiusY, 0.3);
  EXPECT_EQ(M.Spin, 0.3);
  EXPECT_EQ(M.Normal, 50000);
  const TCreepContact S = CreepContactOf(G, W, true, 20000, C, 0.2, 20);
  EXPECT_DOUBLE_EQ(S.Radius, 0.48 / std::cos(1.1));
  // The wheel's radius keeps its sign, which marks a concave root; only the rail's is made
  // positive.
  EXPECT_EQ(S.WheelRadiusY, -0.0165);
  EXPECT_EQ(S.RailRadiusY, 0.013);
  EXPECT_EQ(S.Mu, 0.2);
  // The flange patch: a concave root more than 5 % wider than the corner stays.
  TContactPatch P;
  ContactCreepForces(CreepFastSim, S, P, 3);
  EXPECT_EQ(P.WheelRadiusY, -0.0165);
  EXPECT_LT(P.Fx, 0);
}
