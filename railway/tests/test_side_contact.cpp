#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "elementbase/MessageLog.h"
#include "railway/ContactTables.h"
#include "railway/CreepForces.h"
#include "railway/RailVehicle.h"
#include "railway/SideContact.h"
#include "railway/WheelRailPictures.h"
#include "railway/tests/ContactShapes.h"
#include "sim/binding/ScalarForces.h"
#include "sim/errors/ErrorCodes.h"

using namespace railtest;

namespace {

constexpr double Radius = 0.46, HalfBase = 0.75, Lambda = 0.05, Load = 60000;

// One wheelset ("6dof": its spin from the body) on a straight even track,
// wheels coned at Lambda (or flanged) on circular (or cornered) rail heads,
// the contact zero taken at the centred position.
struct TSideFixture {
  explicit TSideFixture(bool Flanged = false) : Temp("side") {
    RailVehicle = std::make_unique<TRailVehicle>();
    RailTrack = std::make_unique<TRWTrack>();
    EvenTrack = true;
    CurvedTrack = InertialSC0 = false;
    CreepModel = CreepMueller;
    TrackStiffnessValues = {};
    RailVehicle->WheelProfiles.push_back(std::make_unique<TRWProfile>());
    Sample(*RailVehicle->WheelProfiles.back(), Flanged ? FlangedWheel() : ConeWheel(Lambda), -0.06,
           0.06);
    for (TRailProfile* R : {&RailTrack->RailProfileLeft, &RailTrack->RailProfileRight}) {
      Sample(*R, Flanged ? CorneredRail() : CircleRail(0.3), -0.035, 0.035);
      R->FileName = "head.rpf";
    }
    RailVehicle->V0 = 10;
    W = RailVehicle->Wheels.Add();
    W->WheelRadius = Radius;
    W->HalfBase = HalfBase;
    W->WheelType = 1;
    W->LeftProfileIndex = W->RightProfileIndex = 0;
    W->StaticLoad = Load / 2;
    W->SetContactOffsets();
    RailVehicle->AssignSideRecords();
    RailVehicle->AssignContactTables();
    ClearRunCode();
    for (int32_t S = 1; S <= 2; ++S) {
      Place(S, Body(0, 0, 0));
      RailVehicle->Geometry.ResetSide(*W, *RailVehicle, *RailTrack, S);
    }
  }
  ~TSideFixture() {
    RailVehicle.reset();
    RailTrack.reset();
    ContactTables.clear();
    EvenTrack = false;
    TrackStiffnessValues = {};
    ClearRunCode();
  }
  // The wheelset at lateral position Y, height Z above its nominal place
  // and yaw Psi, at rest.
  TSideBodyState Body(double Y, double Z, double Psi) const {
    TSideBodyState B;
    const double C = std::cos(Psi), Sn = std::sin(Psi);
    B.Rotation = {C, -Sn, 0, Sn, C, 0, 0, 0, 1};
    B.Centre = {0, Y, Radius + Z};
    return B;
  }
  // The side's state of B: its contact-circle centre and velocity.
  TSideBodyState SideOf(int32_t S, TSideBodyState B) const {
    const auto& O = S == 1 ? W->LeftContactOffset : W->RightContactOffset;
    for (size_t I = 0; I < 3; ++I) {
      B.Centre[I] += B.Rotation[I * 3] * O[0] + B.Rotation[I * 3 + 1] * O[1];
      B.Velocity[I] += B.Omega[(I + 1) % 3] * (B.Rotation[((I + 2) % 3) * 3 + 1] * O[1]) -
                       B.Omega[(I + 2) % 3] * (B.Rotation[((I + 1) % 3) * 3 + 1] * O[1]);
    }
    return B;
  }
  void Place(int32_t S, const TSideBodyState& B) {
    TContactGeometry& G = RailVehicle->Geometry;
    G.ComputeTrackAtWheel(*W, *RailTrack, RailTrack->L0, RailVehicle->V0);
    G.ComputeRailIrregularity(*W, *RailTrack, S);
    G.ComputeSideKinematics(*W, S, SideOf(S, B), RailVehicle->V0);
  }
  bool Side(int32_t S, const TSideBodyState& B, TRailVector3& F, TRailVector3& M) {
    Place(S, B);
    return ComputeSideContact(*W, *RailVehicle, *RailTrack, S, F, M);
  }
  TTempFolder Temp;
  TIntRailWheel* W = nullptr;
};

}  // namespace

// At the reset position at rest there is no creep: the rail carries the
// static load, the normal force is Q / cos(gamma), the rail head yields
// sideways by N1 sin(gamma) / cY, and the force on the wheelset is the
// normal force turned inwards.
TEST(SideContact, AtRestTheRailCarriesTheStaticLoad) {
  TSideFixture F;
  const double cY = RailTrack->StiffnessY;
  for (int32_t S = 1; S <= 2; ++S) {
    TRailVector3 Fo, Mo;
    ASSERT_TRUE(F.Side(S, F.Body(0, 0, 0), Fo, Mo));
    const double* R = F.W->SideRecord(S);
    const double N1 = R[SideRec::N1], G = R[SideRec::Gamma1];
    const double Q = N1 * std::cos(G);
    EXPECT_NEAR(Q, Load / 2, 0.01 * Load / 2) << S;
    EXPECT_NEAR(R[SideRec::LoadFactor], (Q - Load / 2) / (Load / 2), 1e-12);
    EXPECT_EQ(R[SideRec::Fx], 0);
    EXPECT_EQ(R[SideRec::Fy], 0);
    EXPECT_NEAR(F.W->RailLateralDisp[size_t(S - 1)], N1 * std::sin(G) / cY, 1e-15);
    EXPECT_EQ(F.W->TreadLateralForce[size_t(S - 1)], 0);
    const double Inward = S == 1 ? -1 : 1;
    EXPECT_NEAR(Fo[0], 0, 1e-12);
    EXPECT_NEAR(Fo[1], Inward * N1 * std::sin(G), 1e-9);
    EXPECT_NEAR(Fo[2], Q, 1e-9);
    EXPECT_NEAR(G, std::atan(Lambda), 0.002);
  }
}

// A wheel lifted above the rail carries nothing and forgets its rail state.
TEST(SideContact, LiftedWheelGivesNoForces) {
  TSideFixture F;
  TRailVector3 Fo, Mo;
  ASSERT_TRUE(F.Side(1, F.Body(0, 0, 0), Fo, Mo));
  ASSERT_GT(F.W->RailLateralDisp[0], 0);
  ASSERT_TRUE(F.Side(1, F.Body(0, 0.002, 0), Fo, Mo));
  EXPECT_EQ(Fo, (TRailVector3{0, 0, 0}));
  EXPECT_EQ(Mo, (TRailVector3{0, 0, 0}));
  const double* R = F.W->LeftSide;
  EXPECT_EQ(R[SideRec::Quotient], 5);
  EXPECT_EQ(R[SideRec::LoadFactor], -1);
  // Lifted by 2 mm less the rail's static deflection; the gaps' zero is
  // that of the rail head where the static load pushes it sideways and rolls
  // it, from where the lifted wheel's rail springs back, which moves the gap
  // by a further 12 micrometres on this cone.
  EXPECT_NEAR(R[SideRec::Lift], 0.002 - Load / 2 / RailTrack->StiffnessZ, 2e-5);
  EXPECT_EQ(F.W->RailLateralDisp[0], 0);
  EXPECT_EQ(F.W->TreadLateralForce[0], 0);
  EXPECT_EQ(F.W->Normal1, 0);
}

// The library's track stiffness: a vertical stiffness of 0 falls back to
// the track's on that side only; the other side uses the library's. Lifted
// by 0.5 mm, the left rail (the track's stiffness) still carries, the
// right one (twice as stiff, so its static deflection is half) has let go.
TEST(SideContact, LibraryStiffnessFallsBackPerSide) {
  TSideFixture F;
  const double cZ = RailTrack->StiffnessZ, Dz = 5e-4, Q0 = Load / 2;
  TrackStiffnessValues = {true, 0, 2 * cZ, RailTrack->StiffnessY, RailTrack->StiffnessY, 0,
                          0,    0, 0};
  TRailVector3 Fo, Mo;
  ASSERT_TRUE(F.Side(1, F.Body(0, Dz, 0), Fo, Mo));
  EXPECT_NEAR(Fo[2], Q0 - cZ * Dz, 0.01 * Q0);
  ASSERT_TRUE(F.Side(2, F.Body(0, Dz, 0), Fo, Mo));
  EXPECT_EQ(Fo[2], 0);
  EXPECT_EQ(F.W->RightSide[SideRec::LoadFactor], -1);
  EXPECT_NEAR(F.W->RightSide[SideRec::Lift], Dz - Q0 / (2 * cZ), 1e-5);
  // Without the library's values both sides carry alike.
  TrackStiffnessValues = {};
  ASSERT_TRUE(F.Side(2, F.Body(0, Dz, 0), Fo, Mo));
  EXPECT_NEAR(Fo[2], Q0 - cZ * Dz, 0.01 * Q0);
}

// The force and moment of the wheelset equal the side records' normal and
// creep forces applied at their contact points, summed here.
TEST(SideContact, WheelForceIsTheSumOfTheSideRecords) {
  TSideFixture F;
  std::mt19937 Rng(7);
  std::uniform_real_distribution<double> U(-1, 1);
  for (int K = 0; K < 20; ++K) {
    TSideBodyState B = F.Body(0.003 * U(Rng), 2e-5 * U(Rng), 0.002 * U(Rng));
    B.Velocity = {10 + 0.05 * U(Rng), 0.02 * U(Rng), 0.005 * U(Rng)};
    B.Omega = {0.01 * U(Rng), 10 / Radius * (1 + 0.002 * U(Rng)), 0.01 * U(Rng)};
    TWheelForces Out;
    ASSERT_TRUE(ComputeWheelContacts(*F.W, *RailVehicle, *RailTrack, RailTrack->L0, 10,
                                     F.SideOf(1, B), F.SideOf(2, B), Out));
    TRailVector3 Fs{0, 0, 0}, Ms{0, 0, 0};
    for (int32_t S = 1; S <= 2; ++S) {
      const double* R = F.W->SideRecord(S);
      const double Sig = S == 1 ? 1 : -1;
      const double G = R[SideRec::Gamma1], N = R[SideRec::N1], Fx = R[SideRec::Fx],
                   Fy = R[SideRec::Fy];
      const TRailVector3 Fc{Fx, Fy * std::cos(G) - N * Sig * std::sin(G),
                            N * std::cos(G) + Fy * Sig * std::sin(G)};
      // The contact point: the nominal contact circle's lowest point, then
      // along the profiles, across the rail on the yawed axle's line.
      const auto& O = S == 1 ? F.W->LeftContactOffset : F.W->RightContactOffset;
      const double Across = -Sig * R[SideRec::WheelY];
      TRailVector3 P{R[SideRec::ContactLead] + Across * B.Rotation[1] / B.Rotation[4], Across,
                     R[SideRec::WheelZ]};
      for (size_t I = 0; I < 3; ++I)
        P[I] +=
            B.Rotation[I * 3] * O[0] + B.Rotation[I * 3 + 1] * O[1] + B.Rotation[I * 3 + 2] * O[2];
      for (size_t I = 0; I < 3; ++I) Fs[I] += Fc[I];
      Ms[0] += P[1] * Fc[2] - P[2] * Fc[1];
      Ms[1] += P[2] * Fc[0] - P[0] * Fc[2];
      Ms[2] += P[0] * Fc[1] - P[1] * Fc[0];
    }
    for (size_t I = 0; I < 3; ++I) {
      EXPECT_NEAR(Out.F[I], Fs[I], 1e-9 * Load) << K << " " << I;
      EXPECT_NEAR(Out.M[I], Ms[I], 1e-9 * Load) << K << " " << I;
    }
  }
}

// A right flange touching while the left side carries a flange force of
// its own stops the run with code 502; without the left one it is an
// ordinary two-point contact.
TEST(SideContact, TwoFlangeContactsStopTheRun) {
  TSideFixture F(true);
  bool Seen = false;
  for (double Y = 0; Y > -0.02 && !Seen; Y -= 2.5e-4) {
    TRailVector3 Fo, Mo;
    ClearRunCode();
    F.W->LeftSide[SideRec::N2] = 0;
    F.W->RailLateralDisp = {0, 0};
    const bool Ok = F.Side(2, F.Body(Y, 0, 0), Fo, Mo);
    if (!Ok || !RailVehicle->Geometry.SecondContactActive) continue;
    EXPECT_GT(F.W->RightSide[SideRec::N2], 0) << Y;
    EXPECT_EQ(RunCode, 0);
    Seen = true;
    F.W->LeftSide[SideRec::N2] = 1000;
    F.W->RailLateralDisp = {0, 0};
    MessageLog->clear();
    EXPECT_FALSE(F.Side(2, F.Body(Y, 0, 0), Fo, Mo));
    EXPECT_EQ(RunCode, 502);
    EXPECT_EQ(Fo, (TRailVector3{0, 0, 0}));
    EXPECT_FALSE(MessageLog->empty());
  }
  EXPECT_TRUE(Seen) << "no flange contact on the right";
}

// The wheel-rail window's scene: four pictures and ten arrows per wheel;
// after the contact of both sides the main normal-force arrow of a side is
// the side record's normal force, and without a second contact its arrows
// 3 and 4 are zero.
TEST(SideContact, PicturesAndArrowsOfTheWheelRailWindow) {
  TSideFixture F;
  TWheelRailScene Scene;
  Scene.Pictures = CreatePictures();
  Scene.Arrows = CreateForceArrows();
  ASSERT_EQ(Scene.Pictures.size(), 4u);
  ASSERT_EQ(Scene.Arrows.size(), 10u);
  EXPECT_EQ(Scene.Pictures[0].Profile, &RailTrack->RailProfileLeft);
  EXPECT_EQ(Scene.Pictures[1].Profile, RailVehicle->WheelProfiles[0].get());
  // The rails at -5 and +5 times the gauge delta, the left one turned round.
  EXPECT_DOUBLE_EQ(Scene.Pictures[0].Position[1], -5 * RailTrack->GaugeDelta);
  EXPECT_DOUBLE_EQ(Scene.Pictures[2].Position[1], 5 * RailTrack->GaugeDelta);
  EXPECT_NEAR(Scene.Pictures[0].Rotation[0], -1, 1e-15);
  EXPECT_NEAR(Scene.Pictures[2].Rotation[8], std::cos(RailTrack->RailInclination), 1e-15);

  WheelRailScene = &Scene;
  WheelRailAnimationOn = true;
  TSideBodyState B = F.Body(0.002, 0, 0.001);
  B.Velocity = {10, 0, 0};
  B.Omega = {0, 10 / Radius * 1.001, 0};
  TWheelForces Out;
  const bool Ok = ComputeWheelContacts(*F.W, *RailVehicle, *RailTrack, RailTrack->L0, 10,
                                       F.SideOf(1, B), F.SideOf(2, B), Out);
  WheelRailScene = nullptr;
  WheelRailAnimationOn = false;
  ASSERT_TRUE(Ok);
  for (int32_t S = 1; S <= 2; ++S) {
    const double* R = F.W->SideRecord(S);
    const size_t K = size_t(5 * S - 5);
    const auto Length = [](const std::array<double, 3>& V) {
      return std::sqrt(V[0] * V[0] + V[1] * V[1] + V[2] * V[2]);
    };
    ASSERT_GT(R[SideRec::N1], 0);
    // Straight track: no cant, so the normal arrow is as long as N1, turned
    // by the contact angle.
    EXPECT_NEAR(Length(Scene.Arrows[K + 2].Vector), R[SideRec::N1], 1e-9 * R[SideRec::N1]);
    const double Sig = S == 1 ? 1 : -1;
    EXPECT_NEAR(Scene.Arrows[K + 2].Vector[1], -Sig * std::sin(R[SideRec::Gamma1]) * R[SideRec::N1],
                1e-9 * R[SideRec::N1]);
    EXPECT_DOUBLE_EQ(Scene.Arrows[K].Vector[0], R[SideRec::Fx]);
    EXPECT_NEAR(Length(Scene.Arrows[K + 1].Vector), std::fabs(R[SideRec::Fy]), 1e-9 * Load);
    EXPECT_EQ(Length(Scene.Arrows[K + 3].Vector), 0);
    EXPECT_EQ(Length(Scene.Arrows[K + 4].Vector), 0);
    EXPECT_EQ(Scene.Arrows[K].Origin[0], 0);
    // The force vectors of the wheel.
    const auto& V = F.W->ForceVectors[size_t(S - 1)];
    EXPECT_NEAR(Length(V[0]), R[SideRec::N1], 1e-9 * R[SideRec::N1]);
    EXPECT_DOUBLE_EQ(V[2][0], R[SideRec::Fx]);
    EXPECT_EQ(Length(V[1]), 0);
  }
  // A second wheel without profiles: 8 pictures, 20 arrows, no wheel
  // pictures for it.
  RailVehicle->Wheels.Add();
  const auto P2 = CreatePictures();
  ASSERT_EQ(P2.size(), 8u);
  EXPECT_EQ(CreateForceArrows().size(), 20u);
  EXPECT_EQ(P2[5].Profile, nullptr);
  EXPECT_EQ(P2[7].Profile, nullptr);
  EXPECT_EQ(P2[4].Profile, &RailTrack->RailProfileLeft);
}

// The creep forces take the friction from the track at the wheel: the same
// sideways sliding (lateral creepage 0.1, far into saturation) gives a
// creep force of mu N on each side for every creep model, nothing without
// friction, and a friction curve along the path replaces the constant of
// its side.
TEST(SideContact, CreepForcesSaturateAtTheTracksFriction) {
  TSideFixture F;
  TSideBodyState B = F.Body(0, 0, 0);
  B.Velocity = {10, 1, 0};
  B.Omega = {0, 10 / Radius, 0};
  struct TFrictionCase {
    int32_t Model;
    double Mu;
  };
  for (const TFrictionCase C :
       {TFrictionCase{CreepMueller, 0.05}, TFrictionCase{CreepMueller, 0.25},
        TFrictionCase{CreepMueller, 0}, TFrictionCase{CreepFastSim, 0.05},
        TFrictionCase{CreepFastSim, 0.25}, TFrictionCase{CreepFastSim, 0},
        TFrictionCase{CreepFastSimAnalytic, 0.05}, TFrictionCase{CreepFastSimAnalytic, 0}}) {
    SCOPED_TRACE(std::to_string(C.Model) + " mu " + std::to_string(C.Mu));
    CreepModel = C.Model;
    RailTrack->FrictionLeft = RailTrack->FrictionRight = C.Mu;
    RailTrack->FrictionLeftSide = RailTrack->FrictionRightSide = C.Mu;
    TWheelForces Out;
    ASSERT_TRUE(ComputeWheelContacts(*F.W, *RailVehicle, *RailTrack, RailTrack->L0, 10,
                                     F.SideOf(1, B), F.SideOf(2, B), Out));
    for (int32_t S = 1; S <= 2; ++S) {
      const double* R = F.W->SideRecord(S);
      ASSERT_GT(R[SideRec::N1], 1000) << S;
      const double Creep = std::hypot(R[SideRec::Fx], R[SideRec::Fy]);
      EXPECT_NEAR(Creep, C.Mu * R[SideRec::N1], 0.02 * C.Mu * R[SideRec::N1] + 1e-9) << S;
      EXPECT_FALSE(std::isnan(Out.F[1])) << S;
    }
  }
  CreepModel = CreepMueller;
  // A friction curve of the left tread along the path, 0.1 where the wheel
  // runs; the right tread keeps its constant 0.25.
  RailTrack->FrictionLeft = RailTrack->FrictionRight = 0.25;
  RailTrack->FrictionLeftSide = RailTrack->FrictionRightSide = 0.25;
  ASSERT_TRUE(RailTrack->FrictionLeftCurve.LoadFromString("{\ncontinuum\n0\t0.1\n100\t0.1\n}"));
  TWheelForces Out;
  ASSERT_TRUE(ComputeWheelContacts(*F.W, *RailVehicle, *RailTrack, RailTrack->L0, 10,
                                   F.SideOf(1, B), F.SideOf(2, B), Out));
  for (int32_t S = 1; S <= 2; ++S) {
    const double* R = F.W->SideRecord(S);
    const double Mu = S == 1 ? 0.1 : 0.25;
    EXPECT_NEAR(std::hypot(R[SideRec::Fx], R[SideRec::Fy]), Mu * R[SideRec::N1],
                0.02 * Mu * R[SideRec::N1])
        << S;
  }
}

// The relaxation of the tangential forces: a wheelset sliding sideways
// (lateral creepage 1e-3 at 10 m/s) has a large lateral creep force. A
// simulation relaxes it into the balance of the rail head (cY G = N1 sin g
// - T1 cos g with T1 the creep force, within the tolerances of 50 N); the
// static and linear computations, which hold the wheelsets, take the one
// pass from the stored force (0), whose balance has no T1.
TEST(SideContact, HeldWheelsetsTakeOnePass) {
  for (uint8_t Mode : {uint8_t(0), uint8_t(1)}) {
    SCOPED_TRACE(int(Mode));
    TSideFixture F;
    TSideBodyState B = F.Body(0, 0, 0);
    B.Velocity = {0, 0.01, 0};
    AnalysisMode = Mode;
    TRailVector3 Fo, Mo;
    const bool Ok = F.Side(1, B, Fo, Mo);
    AnalysisMode = 0;
    ASSERT_TRUE(Ok);
    const double* R = F.W->SideRecord(1);
    const double N1 = R[SideRec::N1], Gamma = R[SideRec::Gamma1], Fy = R[SideRec::Fy];
    EXPECT_GT(std::fabs(Fy), 2000);
    // The left side's shift is the rail head's displacement less y.
    const double G = R[SideRec::Shift] + RailVehicle->Geometry.LateralPosition;
    const double T1 = Mode == 0 ? Fy : 0;
    EXPECT_NEAR(RailTrack->StiffnessY * G, N1 * std::sin(Gamma) - T1 * std::cos(Gamma), 110);
  }
}

// A rail sloped along the track by s pushes the wheel along its normal,
// which passes through the wheel's centre: the force tilts back by s and
// has no moment about the axle (the contact point lies R s ahead of the
// centre). A frame that does not turn with the wheels (here pitched by s
// over the axle) changes nothing: the wheel is round.
TEST(SideContact, SlopedRailPushesThroughTheWheelsCentre) {
  constexpr double Slope = 0.01;
  struct TCase {
    double RailSlope, FramePitch;
  };
  TRailVector3 LevelF{}, LevelM{};
  for (const TCase& C : {TCase{0, 0}, TCase{Slope, 0}, TCase{0, Slope}}) {
    SCOPED_TRACE(C.RailSlope);
    SCOPED_TRACE(C.FramePitch);
    TSideFixture F;
    if (C.RailSlope != 0) {
      // Both rails sloped alike, as the model library's track profile gives it.
      EvenTrack = false;
      TTrackProfileValues& P = RailVehicle->Geometry.LibraryProfile;
      P.Active = true;
      P.DerLeftZ = P.DerRightZ = C.RailSlope;
    }
    TSideBodyState B = F.Body(0.002, 0, 0);
    const double Cp = std::cos(C.FramePitch), Sp = std::sin(C.FramePitch);
    B.Rotation = {Cp, 0, Sp, 0, 1, 0, -Sp, 0, Cp};
    TWheelForces R;
    ASSERT_TRUE(ComputeWheelContacts(*F.W, *RailVehicle, *RailTrack, RailTrack->L0, 10,
                                     F.SideOf(1, B), F.SideOf(2, B), R));
    EXPECT_GT(R.F[2], 0.9 * Load);
    EXPECT_NEAR(R.M[1], 0, 1e-9 * Load * Radius);
    EXPECT_NEAR(R.F[0], -std::tan(C.RailSlope) * R.F[2], 1e-9 * Load);
    if (C.RailSlope == 0 && C.FramePitch == 0) {
      LevelF = R.F;
      LevelM = R.M;
    } else if (C.FramePitch != 0) {
      for (size_t I = 0; I < 3; ++I) {
        EXPECT_NEAR(R.F[I], LevelF[I], 1e-9 * Load) << I;
        EXPECT_NEAR(R.M[I], LevelM[I], 1e-9 * Load * Radius) << I;
      }
    }
  }
}
