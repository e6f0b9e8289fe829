#include <gtest/gtest.h>

#include <cmath>

#include "railway/RailVehicle.h"
#include "railway/TrackRelative.h"

namespace {

constexpr double B0 = 0.75, R0 = 0.45;

struct TTrackFixture {
  TTrackFixture() {
    RailVehicle = std::make_unique<TRailVehicle>();
    RailTrack = std::make_unique<TRWTrack>();
    TIntRailWheel* W = RailVehicle->Wheels.Add();
    W->HalfBase = B0;
    W->WheelRadius = R0;
    CurvedTrack = InertialSC0 = false;
    TravelledDistance = 0;
  }
  ~TTrackFixture() {
    RailVehicle.reset();
    RailTrack.reset();
    CurvedTrack = false;
    TravelledDistance = 0;
  }
  // An S-curve, the vehicle travelled into its first arc (Section 2) or
  // its second one (6), whose cants have opposite signs.
  void Curve(int32_t Section) {
    CurvedTrack = true;
    RailTrack->SCurve = true;
    InitTrackSections(*RailTrack);
    double S = 0;
    while (TrackSectionIndex(S) != Section) S += 1;
    TravelledDistance = S + 50 + RailTrack->L0;
  }
  TTrackRelativeInput In;
};

}  // namespace

// On a straight track the position across and up is the point's global
// position with the wheel radius added upwards, and nothing along.
TEST(TrackRelative, StraightTrack) {
  TTrackFixture F;
  F.In.Point = {12.5, 0.03, 1.2};
  F.In.InitialX = 3;
  TravelledDistance = 40;
  const double Expected[3] = {0, 0.03, 1.2 + R0};
  for (int32_t C = 0; C < 3; ++C) {
    F.In.Component = C;
    EXPECT_DOUBLE_EQ(TrackRelativeQuantity(F.In), Expected[C]) << C;
  }
  F.In.Component = 3;
  EXPECT_EQ(TrackRelativeQuantity(F.In), 0);
  // z down: y and z change sign, x does not.
  F.In.ZDown = true;
  for (int32_t C = 0; C < 3; ++C) {
    F.In.Component = C;
    EXPECT_DOUBLE_EQ(TrackRelativeQuantity(F.In), C == 0 ? 0.0 : -Expected[C]) << C;
  }
}

// In a canted curve the track rolls by h / (|GaugeDelta| + b0) / 2; the
// lateral position gains phi^2 b0 / 2 with a positive cant and loses it
// with a negative one; the gravity option adds exactly 9.81 phi across.
TEST(TrackRelative, CantedCurve) {
  for (int32_t Section : {2, 6}) {
    SCOPED_TRACE(Section);
    TTrackFixture F;
    F.Curve(Section);
    F.In.Point = {TravelledDistance, 0.4, 1.0};
    F.In.Acceleration = {0.1, 0.7, -0.2};
    F.In.Component = 3;
    const double Phi = TrackRelativeQuantity(F.In);
    const double X = TravelledDistance - RailTrack->L0;
    double Widening = 0;
    const double Cant = TrackCantAt(X, Widening);
    const double H = Section == 2 ? RailTrack->H1 : -RailTrack->H2;
    EXPECT_NEAR(Cant, H, 1e-12);
    EXPECT_NEAR(Phi, H / (std::fabs(RailTrack->GaugeDelta) + B0) / 2, 1e-15);
    // The position across: the point in the turned track frame plus the
    // term of the cant.
    const TTrackFrame T = ComputeTrackFrame(X, 0, F.In.Point);
    const double Dy = F.In.Point[1] - T.Point[1], Dz = F.In.Point[2] - T.Point[2];
    const double Dx = F.In.Point[0] - T.Point[0];
    const double Ch = std::cos(T.Heading), Sh = std::sin(T.Heading);
    const double Yh = -Sh * Dx + Ch * Dy;  // after the heading
    const double Y = std::cos(Phi) * Yh + std::sin(Phi) * Dz;
    F.In.Component = 1;
    F.In.Kind = 0;
    EXPECT_NEAR(TrackRelativeQuantity(F.In), Y + (H > 0 ? 1 : -1) * Phi * Phi * B0 / 2, 1e-12);
    F.In.Kind = 2;
    const double Without = TrackRelativeQuantity(F.In);
    F.In.Gravity = true;
    EXPECT_DOUBLE_EQ(TrackRelativeQuantity(F.In) - Without, 9.81 * Phi);
  }
}
