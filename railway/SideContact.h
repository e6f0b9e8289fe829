// The wheel-rail forces of one wheel side on its elastically supported rail
// (the rail head's lateral displacement found by balancing the lateral
// forces, the tread and flange normal forces, creep forces, rail roll,
// lift-off) and of a whole wheelset.
#pragma once

#include <cstdint>

#include "railway/ContactGeometry.h"

class TIntRailWheel;
class TRailVehicle;
class TRWTrack;

// Rail stiffnesses and dampings the model library gives through its track
// stiffness; used when Active.
struct TTrackStiffnessValues {
  bool Active = false;
  double LeftZ = 0, RightZ = 0, LeftY = 0, RightY = 0;
  double DampLeftZ = 0, DampRightZ = 0, DampLeftY = 0, DampRightY = 0;
};
extern TTrackStiffnessValues TrackStiffnessValues;

// Side S (1 left, 2 right) of wheel W, the geometry's track, rail and
// kinematics of the side already computed (V.Geometry). F and M: the
// contact force on the wheelset and its moment about the side's nominal
// contact point, in global axes. False when a run error stopped it (wheel
// off the rail 1000, two flange contacts 502): F and M are then zero.
bool ComputeSideContact(TIntRailWheel& W, TRailVehicle& V, TRWTrack& T, int32_t S, TRailVector3& F,
                        TRailVector3& M);

// Both sides of wheel W: the track at the wheel for the vehicle's path
// coordinate X, each side's rail and kinematics from Left and Right, then
// the contact. F and M: the total force and moment about the wheelset
// centre in global axes (FL, ML and FR, MR the sides' shares). False on a
// run error.
struct TWheelForces {
  TRailVector3 F{0, 0, 0}, M{0, 0, 0};
  TRailVector3 FL{0, 0, 0}, ML{0, 0, 0}, FR{0, 0, 0}, MR{0, 0, 0};
};
bool ComputeWheelContacts(TIntRailWheel& W, TRailVehicle& V, TRWTrack& T, double X, double Speed,
                          const TSideBodyState& Left, const TSideBodyState& Right,
                          TWheelForces& Out);

// Side-record offsets (bytes / 8).
namespace SideRec {
constexpr int N1 = 3, N2 = 4, Fx = 5, Fy = 6, F2x = 7, F2y = 8, Xi = 9, Eta = 10, Nu = 11;
constexpr int Xi2 = 12, Eta2 = 13, Nu2 = 14, SignedYaw = 17, Lead2 = 18, Gamma1 = 19, Gamma2 = 20;
constexpr int Power2 = 23, Quotient = 30, Nadal = 31, Lift = 32, N2Sin = 33, LoadFactor = 34;
constexpr int Sagitta = 35, Heading = 36, Cant = 37, RailFx = 38, RailFy = 39, RailFz = 40;
constexpr int WheelY = 41, WheelZ = 42, RailY = 43, RailZ = 44, Wheel2Y = 45, Wheel2Z = 46,
              Rail2Y = 47, Rail2Z = 48;
constexpr int Sliding = 49;
constexpr int Shift = 50, IrrY = 51, IrrZ = 52, Spin1 = 53, Spin2 = 54, ContactLead = 55,
              LeadCopy = 56, Power1 = 57;
}  // namespace SideRec
