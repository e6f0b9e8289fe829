#include <gtest/gtest.h>

#include <cmath>

#include "elementbase/MessageLog.h"
#include "railway/ContactTables.h"
#include "railway/RailVehicle.h"
#include "railway/RailwayState.h"
#include "railway/WheelRailPictures.h"
#include "railway/tests/ContactShapes.h"
#include "sim/errors/ErrorCodes.h"

using namespace railtest;

namespace {

constexpr double Radius = 0.46, HalfBase = 0.75, Lambda = 0.05;

// A vehicle on a straight, even track: wheels of given profile indexes,
// coned wheel profiles and circular rail heads.
struct TGeometryFixture {
  explicit TGeometryFixture(int32_t WheelProfiles = 1) : Temp("geom") {
    RailVehicle = std::make_unique<TRailVehicle>();
    RailTrack = std::make_unique<TRWTrack>();
    EvenTrack = true;
    CurvedTrack = false;
    InertialSC0 = false;
    for (int32_t I = 0; I < WheelProfiles; ++I) {
      RailVehicle->WheelProfiles.push_back(std::make_unique<TRWProfile>());
      Sample(*RailVehicle->WheelProfiles.back(), ConeWheel(Lambda + 0.02 * I), -0.13, 0.13);
    }
    for (TRailProfile* R : {&RailTrack->RailProfileLeft, &RailTrack->RailProfileRight}) {
      Sample(*R, CircleRail(0.3), -0.035, 0.035);
      R->FileName = "head.rpf";
    }
    ClearRunCode();
  }
  ~TGeometryFixture() {
    RailVehicle.reset();
    RailTrack.reset();
    ContactTables.clear();
    EvenTrack = false;
    ClearRunCode();
  }
  TIntRailWheel* AddWheel(int32_t Left, int32_t Right) {
    TIntRailWheel* W = RailVehicle->Wheels.Add();
    W->Number = RailVehicle->WheelCount() - 1;
    W->WheelRadius = Radius;
    W->HalfBase = HalfBase;
    W->LeftProfileIndex = Left;
    W->RightProfileIndex = Right;
    return W;
  }
  // The wheelset at lateral position Y (and roll Roll) on side S.
  void Place(TIntRailWheel& W, int32_t S, double Y, double Roll = 0) {
    TContactGeometry& G = RailVehicle->Geometry;
    G.ComputeTrackAtWheel(W, *RailTrack, RailTrack->L0, 10);
    G.ComputeRailIrregularity(W, *RailTrack, S);
    TSideBodyState B;
    const double C = std::cos(Roll), Sn = std::sin(Roll);
    B.Rotation = {1, 0, 0, 0, C, -Sn, 0, Sn, C};
    B.Centre = {0, Y + (S == 1 ? HalfBase : -HalfBase), Radius};
    G.ComputeSideKinematics(W, S, B, 10);
  }
  bool Contact(TIntRailWheel& W, int32_t S, bool& Tread) {
    return RailVehicle->Geometry.ComputeContactGeometry(W, *RailVehicle, *RailTrack, S, Tread,
                                                        false, 0, 0);
  }
  TTempFolder Temp;
};

}  // namespace

// At the reset position the gap is zero and the rail frame the identity; a
// lateral shift y changes the rolling radius difference by 2 lambda y.
TEST(ContactGeometry, StraightTrackResetAndConicity) {
  TGeometryFixture F;
  TIntRailWheel& W = *F.AddWheel(0, 0);
  RailVehicle->ResetState();
  EXPECT_FALSE(ContactTablesOutdated);
  ASSERT_EQ(ContactTables.size(), 1u);
  EXPECT_EQ(W.LeftTableIndex, 0);
  EXPECT_EQ(W.RightTableIndex, 0);
  TContactGeometry& G = RailVehicle->Geometry;
  for (int32_t S = 1; S <= 2; ++S) {
    F.Place(W, S, 0);
    EXPECT_EQ(G.RailFrame, (TRailMatrix3{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    EXPECT_EQ(G.LateralPosition, 0);
    EXPECT_EQ(G.VerticalPosition, Radius);
    G.ResetSide(W, *RailVehicle, *RailTrack, S);
    bool Tread = true;
    ASSERT_TRUE(F.Contact(W, S, Tread));
    EXPECT_EQ(G.VerticalGap, 0);
    EXPECT_NEAR(W.InitialProfileHeight[static_cast<size_t>(S - 1)], G.WheelZ, 1e-15);
    EXPECT_FALSE(G.SecondContactActive);
    // The crown of the rail under the cone: contact angle = inclination.
    EXPECT_NEAR(G.RailY, 0, 1e-6);
    EXPECT_NEAR(G.ContactAngle, 0.05, 1e-4);
  }
  for (double Y : {0.001, 0.004, -0.006}) {
    double Rolling[2] = {0, 0};
    for (int32_t S = 1; S <= 2; ++S) {
      F.Place(W, S, Y);
      EXPECT_NEAR(G.LateralPosition, Y, 1e-15);
      bool Tread = true;
      ASSERT_TRUE(F.Contact(W, S, Tread));
      Rolling[S - 1] = Radius - G.WheelZ;
      EXPECT_NEAR(G.SideShift, -Y, 1e-12);
    }
    EXPECT_NEAR((Rolling[0] - Rolling[1]) / (2 * Y), Lambda, 1e-4 * Lambda) << Y;
  }
}

TEST(ContactGeometry, WheelLeavingTheRail) {
  TGeometryFixture F;
  F.AddWheel(0, 0);
  TIntRailWheel& W = *F.AddWheel(0, 0);
  RailVehicle->AssignContactTables();
  TContactGeometry& G = RailVehicle->Geometry;
  G.WheelY = 0.5;
  F.Place(W, 1, -0.1);  // the left wheel 0.103 m beyond its rail
  bool Tread = true;
  EXPECT_FALSE(F.Contact(W, 1, Tread));
  EXPECT_FALSE(F.Contact(W, 1, Tread));
  EXPECT_EQ(RunCode, 1000);
  int Lines = 0;
  for (const auto& L : *MessageLog)
    Lines += L.find(LoadString(10040) + ": 2") != std::string::npos ? 1 : 0;
  EXPECT_EQ(Lines, 1);
  EXPECT_EQ(G.WheelY, 0.5);  // nothing computed
}

TEST(ContactGeometry, TableSharing) {
  {
    TGeometryFixture F(2);
    RailTrack->RailProfileRight.FileName = "other.rpf";
    TIntRailWheel* A = F.AddWheel(0, 0);
    TIntRailWheel* B = F.AddWheel(0, 0);
    TIntRailWheel* C = F.AddWheel(0, 1);
    RailVehicle->AssignContactTables();
    EXPECT_EQ(ContactTables.size(), 3u);
    EXPECT_EQ(A->LeftTableIndex, 0);
    EXPECT_EQ(B->LeftTableIndex, 0);
    EXPECT_EQ(C->LeftTableIndex, 0);
    EXPECT_EQ(A->RightTableIndex, 1);
    EXPECT_EQ(B->RightTableIndex, 1);
    EXPECT_EQ(C->RightTableIndex, 2);
    EXPECT_EQ(ContactTableOfSide(*C, 2), 2);
    EXPECT_EQ(ContactTableOfSide(*C, 3), -1);
    EXPECT_GE(RailVehicle->TableBuildSeconds, 0);
  }
  {
    // Equal rail profiles (names compared without case and blanks): a right
    // profile takes the table of any wheel's equal left profile.
    TGeometryFixture F(2);
    RailTrack->RailProfileRight.FileName = " HEAD.rpf";
    TIntRailWheel* A = F.AddWheel(1, 0);
    TIntRailWheel* B = F.AddWheel(0, 1);
    RailVehicle->AssignContactTables();
    EXPECT_EQ(ContactTables.size(), 2u);
    EXPECT_EQ(A->LeftTableIndex, 0);
    EXPECT_EQ(B->LeftTableIndex, 1);
    EXPECT_EQ(A->RightTableIndex, 1);
    EXPECT_EQ(B->RightTableIndex, 0);
  }
}

// The roll argument picks and interpolates the table entries; without
// UseAlphaW it is 0. Between entries the lookup agrees with a brute-force
// search on the shapes.
TEST(ContactGeometry, RollInterpolationAndUseAlphaW) {
  TGeometryFixture F;
  TIntRailWheel& W = *F.AddWheel(0, 0);
  RailVehicle->AssignContactTables();
  TContactGeometry& G = RailVehicle->Geometry;
  const TRWProfile& Wheel = *RailVehicle->WheelProfiles[0];
  TRailProfile& Rail = RailTrack->RailProfileLeft;
  const TContactTable& T = ContactTables[0];
  for (double Roll : {0.0123, -0.0171, 0.0005}) {
    for (double D : {0.021, -0.0137}) {
      bool Tread = true;
      G.LookUpContactPoints(W, Wheel, Rail, 1, D, Roll, Tread, false);
      const TBruteContact B = BruteContact(ConeWheel(Lambda), CircleRail(0.3), -0.035, 0.035, D,
                                           Roll, RailTrack->RailInclination);
      EXPECT_NEAR(G.RailY, B.RailY, 5e-5) << Roll << " " << D;
      EXPECT_NEAR(G.WheelY, B.WheelY, 5e-5) << Roll << " " << D;
    }
  }
  // Roll 0: entry 26 alone; beyond the ends linear extrapolation.
  bool Tread = true;
  G.LookUpContactPoints(W, Wheel, Rail, 1, 0.01, 0, Tread, false);
  EXPECT_NEAR(G.RailY, EvaluateStoredCurve(T[25], 1, 0.01, true), 1e-12);
  G.LookUpContactPoints(W, Wheel, Rail, 1, 0.01, -0.03, Tread, false);
  const double A0 = EvaluateStoredCurve(T[0], 1, 0.01, true);
  const double A1 = EvaluateStoredCurve(T[1], 1, 0.01, true);
  EXPECT_NEAR(G.RailY, A0 + (A1 - A0) * -5, 1e-9);
  G.LookUpContactPoints(W, Wheel, Rail, 1, 0.01, 0.03, Tread, false);
  const double B0 = EvaluateStoredCurve(T[48], 1, 0.01, true);
  const double B1 = EvaluateStoredCurve(T[49], 1, 0.01, true);
  EXPECT_NEAR(G.RailY, B0 + (B1 - B0) * 7, 1e-9);

  // A rolled wheelset: the roll enters with UseAlphaW only.
  F.Place(W, 1, 0.003, 0.01);
  EXPECT_NEAR(G.RelRoll, std::sin(0.01), 1e-15);
  ASSERT_TRUE(F.Contact(W, 1, Tread));
  const double Rolled = G.WheelY;
  RailVehicle->UseAlphaW = false;
  ASSERT_TRUE(F.Contact(W, 1, Tread));
  const double Flat = G.WheelY;
  EXPECT_NEAR(G.GapOffset, G.RailY * 0.05 - G.RailZ + G.WheelZ, 1e-15);
  F.Place(W, 1, 0.003, 0);
  RailVehicle->UseAlphaW = true;
  ASSERT_TRUE(F.Contact(W, 1, Tread));
  EXPECT_EQ(G.WheelY, Flat);
  EXPECT_GT(std::fabs(Rolled - Flat), 1e-4);

  // The on-line record where the rail does not use tables.
  G.LookUpContactPoints(W, Wheel, Rail, 1, -0.0137, 0, Tread, false);
  const double Table = G.WheelY;
  Rail.UseTables = false;
  G.LookUpContactPoints(W, Wheel, Rail, 1, -0.0137, 0, Tread, false);
  EXPECT_NEAR(G.WheelY, Table, 1e-5);
  Rail.UseTables = true;
}

// Near the flange: two-point contact before the jump position, the flange
// branch when the tread has lifted, the tread flag set again beyond it.
TEST(ContactGeometry, SecondContactAtTheFlange) {
  TGeometryFixture F;
  Sample(*RailVehicle->WheelProfiles[0], FlangedWheel(), -0.08, 0.12);
  for (TRailProfile* R : {&RailTrack->RailProfileLeft, &RailTrack->RailProfileRight})
    Sample(*R, CorneredRail(), -0.035, 0.045);
  TIntRailWheel& W = *F.AddWheel(0, 0);
  RailVehicle->AssignContactTables();
  TContactGeometry& G = RailVehicle->Geometry;
  const TContactTableRow& E = ContactTables[0][25];
  ASSERT_TRUE(E.HasFlange);
  const double S = E.FlangeShift;
  const TRWProfile& Wheel = *RailVehicle->WheelProfiles[0];
  TRailProfile& Rail = RailTrack->RailProfileLeft;
  G.SignedYaw = 0.002;
  bool Tread = true;
  G.LookUpContactPoints(W, Wheel, Rail, 1, S - 0.0004, 0, Tread, false);
  EXPECT_TRUE(W.EntryHasJump);
  EXPECT_TRUE(G.SecondContactActive);
  EXPECT_NEAR(G.JumpDepth, 0.0004, 1e-9);
  EXPECT_NEAR(G.WheelY, E.WheelBefore, 1e-9);
  EXPECT_NEAR(G.Rail2Y, E.RailAtFlange, 1e-9);
  EXPECT_NEAR(G.LeadCoefficient, E.FlangeValue * 0.002, 1e-9);
  Tread = false;
  G.LookUpContactPoints(W, Wheel, Rail, 1, S - 0.0004, 0, Tread, false);
  EXPECT_FALSE(G.SecondContactActive);
  EXPECT_FALSE(Tread);
  EXPECT_NEAR(G.RailY, EvaluateStoredCurve(E, 1, S - 0.0004, false), 1e-9);
  G.LookUpContactPoints(W, Wheel, Rail, 1, S + 0.002, 0, Tread, false);
  EXPECT_TRUE(Tread);
  // Hold keeps the position at the jump.
  G.LookUpContactPoints(W, Wheel, Rail, 1, S - 0.003, 0, Tread, true);
  EXPECT_FALSE(G.SecondContactActive);
  EXPECT_NEAR(G.RailY, EvaluateStoredCurve(E, 1, S, true), 1e-4);
  // Through the whole side: the second contact's angle is the flange's.
  F.Place(W, 1, 0.003 - (S - 0.0004));
  Tread = true;
  ASSERT_TRUE(F.Contact(W, 1, Tread));
  EXPECT_TRUE(G.SecondContactActive);
  EXPECT_GT(G.ContactAngle2, 0.9);
  EXPECT_LT(G.ContactAngle, 0.3);
}

// In the middle of the first arc: the sagitta and heading of the wheel's
// offset on the circle, the full cant and the widening shared by the rails.
TEST(ContactGeometry, TrackAtAWheelInTheArc) {
  TGeometryFixture F;
  TIntRailWheel& W = *F.AddWheel(0, 0);
  W.LongOffset = 1.5;
  TRWTrack& T = *RailTrack;
  InitTrackSections(T);
  CurvedTrack = true;
  TContactGeometry& G = RailVehicle->Geometry;
  const double S = T.P11 + T.S1 / 2;
  G.ComputeTrackAtWheel(W, T, S + T.L0, 10);
  CurvedTrack = false;
  EXPECT_NEAR(G.WheelPath, S + 1.5, 1e-12);
  EXPECT_EQ(G.CurveRadius, -T.R1);
  EXPECT_NEAR(G.TrackSagitta, (std::cos(1.5 / T.R1) - 1) * T.R1, 1e-15);
  EXPECT_NEAR(G.TrackHeading, -1.5 / T.R1, 1e-15);
  EXPECT_NEAR(G.CantHeight, T.H1, 1e-12);
  EXPECT_NEAR(G.CantRate, 0, 1e-9);
  const double Phi = T.H1 / (2 * (0.003 + HalfBase));
  EXPECT_NEAR(G.CantAngle, Phi, 1e-12);
  EXPECT_NEAR(G.CantOffset[1], -HalfBase * Phi * Phi / 2 + G.TrackSagitta, 1e-12);
  EXPECT_NEAR(G.CantOffset[2], HalfBase * std::sin(Phi), 1e-12);
  // (Rz(h) Rx(phi))^T written out.
  const double Ch = std::cos(G.TrackHeading), Sh = std::sin(G.TrackHeading);
  const double Cp = std::cos(Phi), Sp = std::sin(Phi);
  const TRailMatrix3 M{Ch, -Sh * Cp, Sh * Sp, Sh, Ch * Cp, -Ch * Sp, 0, Sp, Cp};
  for (size_t I = 0; I < 3; ++I)
    for (size_t J = 0; J < 3; ++J) EXPECT_NEAR(G.TrackFrame[I * 3 + J], M[J * 3 + I], 1e-15);
  double Widening = 0;
  TrackCantAt(S + 1.5, Widening);
  EXPECT_GT(Widening, 0);
  EXPECT_NEAR(G.Widening, Widening, 1e-15);
  CurvedTrack = true;
  G.ComputeRailIrregularity(W, T, 1);
  EXPECT_NEAR(G.IrrY, Widening / 2, 1e-15);
  G.ComputeRailIrregularity(W, T, 2);
  EXPECT_NEAR(G.IrrY, -Widening / 2, 1e-15);
  CurvedTrack = false;
}

// With the frame following the curve the wheel's path coordinate is the
// projection of its frame body on the centre line, and its lateral position
// is measured across the centre line there, in the canted frame.
TEST(ContactGeometry, FrameFollowingTheCurve) {
  TGeometryFixture F;
  TIntRailWheel& W = *F.AddWheel(0, 0);
  TRWTrack& T = *RailTrack;
  InitTrackSections(T);
  CurvedTrack = InertialSC0 = true;
  TContactGeometry& G = RailVehicle->Geometry;
  const double S = T.P11 + T.S1 / 2;
  double X = 0, Y = 0, H = 0;
  TrackSectionGeometry(2, true, S, X, Y, H);
  const TRailVector3 Normal{-std::sin(H), std::cos(H), 0};
  const TRailVector3 Frame{X + T.L0 + 0.01 * Normal[0], Y + 0.01 * Normal[1], Radius};
  G.ComputeTrackAtWheel(W, T, S + T.L0 - 0.3, 10, Frame);
  EXPECT_NEAR(G.WheelPath, S, 1e-7);
  EXPECT_NEAR(G.CentreHeading, H, 1e-9);
  const double Phi = G.CantAngle;
  EXPECT_NEAR(Phi, T.H1 / (2 * (0.003 + HalfBase)), 1e-12);
  const double Ch = std::cos(H), Sh = std::sin(H), Cp = std::cos(Phi), Sp = std::sin(Phi);
  const TRailMatrix3 M{Ch, -Sh * Cp, Sh * Sp, Sh, Ch * Cp, -Ch * Sp, 0, Sp, Cp};
  for (size_t I = 0; I < 3; ++I)
    for (size_t J = 0; J < 3; ++J) EXPECT_NEAR(G.TrackFrame[I * 3 + J], M[J * 3 + I], 1e-9);
  G.ComputeRailIrregularity(W, T, 1);
  TSideBodyState B;
  for (size_t I = 0; I < 3; ++I) B.Centre[I] = Frame[I] + HalfBase * Normal[I];
  G.ComputeSideKinematics(W, 1, B, 10);
  const double Expected = Cp * (0.01 + HalfBase + HalfBase * Phi * Phi / 2) +
                          Sp * (Radius - HalfBase * Sp) - HalfBase - G.Widening / 2;
  EXPECT_NEAR(G.LateralPosition, Expected, 1e-9);
  EXPECT_NEAR(G.LongitudinalDrift, 0, 1e-9);
  CurvedTrack = InertialSC0 = false;
}

// The spin of a yawed wheelset moves its contact point along the rail's
// surface, never into it: shifted off the centre line (its contact point
// across the nominal circle by the profile coordinate), yawed either way,
// on either side, the point's velocity from the spin alone has no part
// along the rail's normal beyond the cone's second-order remainder. Taken
// straight across the rail instead of along the yawed axle, the point moved
// into the rail at spin x yaw x profile coordinate, and the normal force
// there drove the spin: wheelsets gained 1 to 2 J in a curve.
TEST(ContactGeometry, SpinOfAYawedWheelMovesTheContactAlongTheRail) {
  TGeometryFixture F;
  TIntRailWheel& W = *F.AddWheel(0, 0);
  W.WheelType = 1;
  RailVehicle->ResetState();
  TContactGeometry& G = RailVehicle->Geometry;
  const double Spin = 10 / Radius;
  for (int32_t S = 1; S <= 2; ++S)
    for (double Yaw : {0.005, -0.005})
      for (double Y : {0.01, -0.008}) {
        SCOPED_TRACE(testing::Message() << "side " << S << " yaw " << Yaw << " y " << Y);
        G.ComputeTrackAtWheel(W, *RailTrack, RailTrack->L0, 10);
        G.ComputeRailIrregularity(W, *RailTrack, S);
        TSideBodyState B;
        const double C = std::cos(Yaw), Sn = std::sin(Yaw);
        B.Rotation = {C, -Sn, 0, Sn, C, 0, 0, 0, 1};
        B.Centre = {0, Y + (S == 1 ? HalfBase : -HalfBase), Radius};
        B.Omega = {-Spin * Sn, Spin * C, 0};
        G.ComputeSideKinematics(W, S, B, 10);
        G.SignedYaw = S == 1 ? G.RelYaw : -G.RelYaw;
        bool Tread = true;
        ASSERT_TRUE(F.Contact(W, S, Tread));
        ASSERT_GT(std::fabs(G.WheelY), 0.003);
        const TRailVector3 R = G.ContactPoint1(), O = G.Omega;
        const TRailVector3 U{G.ContactVelocity[0] + O[1] * R[2] - O[2] * R[1],
                             G.ContactVelocity[1] + O[2] * R[0] - O[0] * R[2],
                             G.ContactVelocity[2] + O[0] * R[1] - O[1] * R[0]};
        const double Normal = -G.SignedSin * U[1] + G.CosGamma * U[2];
        // What the fault gave: spin x yaw x profile coordinate.
        EXPECT_LT(std::fabs(Normal), 0.02 * Spin * std::fabs(Yaw * G.WheelY));
      }
}

// The rail picture's offset on the canted arc, against rotations written
// out by hand: the lower rail (side 2) turns about the track centre, the
// raised one (side 1) about the lower rail; the longitudinal part is 0.
TEST(ContactGeometry, RailPictureOffsetOnACantedArc) {
  TGeometryFixture F;
  TIntRailWheel& W = *F.AddWheel(0, 0);
  W.LongOffset = 1.5;
  TRWTrack& T = *RailTrack;
  InitTrackSections(T);
  CurvedTrack = true;
  TContactGeometry& G = RailVehicle->Geometry;
  G.ComputeTrackAtWheel(W, T, T.P11 + T.S1 / 2 + T.L0, 10);
  CurvedTrack = false;
  ASSERT_GT(G.CantHeight, 0);
  const double D = T.GaugeDelta, B = HalfBase, Phi = G.CantAngle, H = G.TrackHeading;
  ASSERT_GT(Phi, 0.01);
  G.IrrOffset = {0.01, 0.002, -0.001};
  const double Cp = std::cos(Phi), Sp = std::sin(Phi), Ch = std::cos(H), Sh = std::sin(H);
  // Rz(h) Rx(phi) applied to (x, y, z): the y and z rows.
  const auto Turned = [&](double X, double Y, double Z, bool Heading) {
    const double C = Heading ? Ch : 1, S = Heading ? Sh : 0;
    return std::array<double, 2>{S * X + C * (Cp * Y - Sp * Z), Sp * Y + Cp * Z};
  };
  for (bool Inertial : {false, true}) {
    InertialSC0 = Inertial;
    // The cant matrix alone with InertialSC0, whose cant offset has no sagitta.
    if (Inertial) G.CantOffset[1] -= G.TrackSagitta;
    // Lower rail: its place and irregularity turned about the centre.
    const auto L = Turned(0.01, D + 0.002, -0.001, !Inertial);
    const auto O2 = RailPictureOffset(W, 2, G, D);
    EXPECT_EQ(O2[0], 0);
    EXPECT_NEAR(O2[1], L[0], 1e-15) << Inertial;
    EXPECT_NEAR(O2[2], L[1], 1e-15) << Inertial;
    // Raised rail: from the centre (HalfBase to the right), turned, moved
    // with the centre about the lower rail, back to its own place.
    const auto R = Turned(0.01, -D + 0.002 - B, -0.001, !Inertial);
    const auto O1 = RailPictureOffset(W, 1, G, D);
    EXPECT_EQ(O1[0], 0);
    EXPECT_NEAR(O1[1], R[0] - B * Phi * Phi / 2 + B, 1e-15) << Inertial;
    EXPECT_NEAR(O1[2], R[1] + B * Sp, 1e-15) << Inertial;
  }
  InertialSC0 = false;
  // A negative cant raises side 2 instead.
  G.CantHeight = -G.CantHeight;
  G.CantAngle = -Phi;
  G.CantOffset = {0, B * Phi * Phi / 2 + G.TrackSagitta, B * std::sin(-Phi)};
  const double Cn = std::cos(-Phi), Sn = std::sin(-Phi);
  G.TrackFrame = {Ch, Sh, 0, -Sh * Cn, Ch * Cn, Sn, Sh * Sn, -Ch * Sn, Cn};
  const auto O2 = RailPictureOffset(W, 2, G, D);
  const double Y = D + 0.002 + B, Z = -0.001;
  EXPECT_NEAR(O2[1], Sh * 0.01 + Ch * (Cn * Y - Sn * Z) + B * Phi * Phi / 2 - B, 1e-15);
  EXPECT_NEAR(O2[2], Sn * Y + Cn * Z + B * Sn, 1e-15);
}
