// The geometric half of the wheel-rail contact for one wheel and one side
// at a time: the track under the wheel, the rail with its irregularities,
// the wheelset relative to the rail and the contact points on the profiles
// (from the profile contact tables or the rail's on-line record).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "railway/ContactTableRow.h"

class TIntRailWheel;
class TRailVehicle;
class TRWTrack;
class TRWProfile;
class TRailProfile;

using TRailMatrix3 = std::array<double, 9>;  // row-major
using TRailVector3 = std::array<double, 3>;

// Rail offsets that the model library gives through its track profile.
struct TTrackProfileValues {
  bool Active = false;
  double LeftZ = 0, DerLeftZ = 0, LeftY = 0, DerLeftY = 0;
  double RightZ = 0, DerRightZ = 0, RightY = 0, DerRightY = 0;
};

// What the body services tell about a wheelset side: the wheelset's rotation
// (its axes in global axes), the global position and velocity of the
// side's nominal contact-circle centre, and the angular velocity of the
// wheel in global axes.
struct TSideBodyState {
  TRailMatrix3 Rotation{1, 0, 0, 0, 1, 0, 0, 0, 1};
  TRailVector3 Centre{0, 0, 0};
  TRailVector3 Velocity{0, 0, 0};
  TRailVector3 Omega{0, 0, 0};
  // Value of the wheelset's longitudinal coordinate.
  double CoordX = 0;
  // Global position of the origin of the wheelset's frame body, which the
  // inertial frame projects on the track's centre line.
  TRailVector3 Frame{0, 0, 0};
};

class TContactGeometry {
 public:
  // The track at the wheel for the vehicle's path coordinate (curved track
  // only; otherwise the straight values). With InertialSC0 the wheel's path
  // coordinate follows the projection of FramePosition (the global position
  // of the wheelset's frame body) on the centre line.
  void ComputeTrackAtWheel(const TIntRailWheel& W, const TRWTrack& T, double VehiclePathCoord,
                           double Speed, const TRailVector3& FramePosition = {0, 0, 0});
  // Irregularities of side S (1 left, 2 right), the rail's pitch and frame.
  void ComputeRailIrregularity(const TIntRailWheel& W, const TRWTrack& T, int32_t S);
  // Position, velocity and rotation of the wheelset relative to side S's rail.
  void ComputeSideKinematics(const TIntRailWheel& W, int32_t S, const TSideBodyState& B,
                             double Speed);
  // The contact point of side S: Tread is the side's tread flag (the lookup
  // may set it), Hold keeps the position at the jump. RailLateral is the
  // rail head's lateral displacement. False when the wheel has left the rail
  // (text 10040, run code 1000; nothing computed).
  bool ComputeContactGeometry(TIntRailWheel& W, const TRailVehicle& V, TRWTrack& T, int32_t S,
                              bool& Tread, bool Hold, double RailRoll, double RailLateral);
  // The contact coordinates of side S at the lateral position Delta and the
  // roll argument Roll: from the side's table, or from the rail's on-line
  // record when the rail does not use tables (or the side has no table).
  void LookUpContactPoints(TIntRailWheel& W, const TRWProfile& Wheel, TRailProfile& Rail, int32_t S,
                           double Delta, double Roll, bool& Tread, bool Hold);
  // The reset of the contact state: the gap and profile height of side S
  // with the wheelset centred on the track and unrolled against it (at the
  // side's current height), the rail head where the static load holds it,
  // become the side's zero.
  void ResetSide(TIntRailWheel& W, const TRailVehicle& V, TRWTrack& T, int32_t S);
  // The contact point of side S (tread contact, no creep) with the rail head
  // pushed sideways and rolled by the wheel's static load (its balance with
  // the rail's lateral and roll stiffness): the head's lateral displacement
  // and roll in RailLateral and RailRoll. False when the wheel has left the
  // rail.
  bool LoadedRailContact(TIntRailWheel& W, const TRailVehicle& V, TRWTrack& T, int32_t S,
                         double& RailLateral, double& RailRoll);

  // Path coordinates.
  double VehiclePath = 0, WheelPath = 0;
  // Track at the wheel.
  double TrackHeading = 0, TrackSagitta = 0, SagittaRate = 0;
  double CurveRadius = 1e10, CurvatureRate = 0;
  double CantHeight = 0, CantRate = 0, CantAngle = 0, Widening = 0, WideningRate = 0;
  TRailVector3 CantOffset{0, 0, 0};
  TRailMatrix3 TrackFrame{1, 0, 0, 0, 1, 0, 0, 0, 1};
  // With InertialSC0: the centre-line point (longitudinal with L0) and its
  // heading at the wheel.
  double CentreX = 0, CentreY = 0, CentreHeading = 0;
  // With InertialSC0 on side 1: the longitudinal offset of the wheelset
  // from the centre-line point times V / CurveRadius.
  double LongitudinalDrift = 0;
  // Rail of the side.
  double IrrZ = 0, IrrZSlope = 0, IrrY = 0, IrrYSlope = 0;
  double RailPitch = 0;
  TRailMatrix3 RailFrame{1, 0, 0, 0, 1, 0, 0, 0, 1};
  TRailVector3 IrrOffset{0, 0, 0};
  TTrackProfileValues LibraryProfile;
  // Wheelset against the rail.
  TRailVector3 Omega{0, 0, 0};           // in rail axes
  TRailVector3 CentreVelocity{0, 0, 0};  // in rail axes
  TRailVector3 ContactOffset{0, 0, 0};   // centre to nominal contact point, rail axes
  TRailVector3 ContactVelocity{0, 0, 0};
  TRailMatrix3 Relative{1, 0, 0, 0, 1, 0, 0, 0, 1};
  double LateralPosition = 0, VerticalPosition = 0;  // y and z of the side
  double RelRoll = 0, RelYaw = 0, PictureRoll = 0;
  // The side's signed yaw (for the lead of the contact point).
  double SignedYaw = 0;
  // Main contact.
  double WheelY = 0, RailY = 0, WheelZ = 0, RailZ = 0;
  double WheelCurvature = 0, RailCurvature = 0, RailSlope = 0;
  double ContactAngle = 0, CosGamma = 1, SinGamma = 0, SignedSin = 0, SignedWheelY = 0;
  double ContactLead = 0, VerticalGap = 0, GapOffset = 0;
  // The wheel's lateral shift against its rail.
  double SideShift = 0;
  double LeadCoefficient = 0;
  // Second contact.
  bool SecondContactActive = false;
  double JumpDepth = 0;
  double Wheel2Y = 0, Rail2Y = 0, Wheel2Z = 0, Rail2Z = 0;
  double Wheel2Curvature = 0, Rail2Curvature = 0;
  double ContactAngle2 = 0, CosGamma2 = 1, SinGamma2 = 0, SignedSin2 = 0, SignedWheel2Y = 0;
  bool NoTablePoint = false;
  // The rail inclination of the side being computed.
  double Inclination = 0.05;

  // The main and the second contact point against the nominal one (rail
  // axes): ahead by its lead, across the rail by the wheel's profile
  // coordinate, at its profile height. A point of the wheel across the rail
  // lies on the turned axle's line, ahead of the nominal circle by the
  // axle's yaw times its distance across: there the spin moves the wheel
  // along the rail's surface. Taken straight across instead, the spin of a
  // yawed wheelset moved the point into the rail, and the normal force at
  // it drove the spin by a moment about the axle.
  TRailVector3 ContactPoint1() const { return OnAxleLine(ContactLead, -SignedWheelY, WheelZ); }
  TRailVector3 ContactPoint2() const {
    return OnAxleLine(LeadCoefficient, -SignedWheel2Y, Wheel2Z);
  }

 private:
  TRailVector3 OnAxleLine(double Lead, double Across, double Height) const {
    const double Ahead = Relative[4] != 0 ? Across * Relative[1] / Relative[4] : 0.0;
    return {Lead + Ahead, Across, Height};
  }
};

// Sets user variable Index of the run (nothing beyond the array): the
// contact computation's values for the user.
void SetRailUserVariable(size_t Index, double Value);

// The table of side S of a wheel (1 left, 2 right); -1 otherwise.
int32_t ContactTableOfSide(const TIntRailWheel& W, int32_t S);
