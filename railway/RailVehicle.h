// The railway vehicle: its rail wheels (one per wheelset element), the
// loaded wheel and rail profiles, the file forces and the switches of the
// contact model; and the program-wide state of an open railway model.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "railway/ContactGeometry.h"
#include "railway/ContactPatch.h"
#include "railway/FileForce.h"
#include "railway/RWProfile.h"
#include "railway/RWTrack.h"

class TRailVehicle;

class TIntRailWheel {
 public:
  TIntRailWheel();
  // Contact-point offsets of the two sides in wheelset axes, exchanged for
  // a reversed wheelset; a wheel of type 3 lowers them by its radius
  // differences and gets its centre's contact point.
  void SetContactOffsets();
  // Side 1 left, 2 right; null without a profile.
  TRWProfile* GetWheelProfile(const TRailVehicle& V, int32_t Side) const;
  TRailProfile* GetRailProfile(const TRailVehicle& V, const TRWTrack& T, int32_t Side);

  int32_t Number = 0;
  double WheelRadius = 0;
  double HalfBase = 0;
  int32_t WheelType = 0;
  int32_t Subsystem = 1;
  int32_t FrameBody = 0;
  int32_t AxleBody = 0;
  int32_t ExtraBody = 0;
  // 1-based numbers of the wheelset's coordinates in its subsystem.
  int32_t CoordX = 0, CoordY = 0, CoordZ = 0, CoordRoll = 0, CoordSpin = 0, CoordYaw = 0,
          CoordSpin2 = 0;
  // Wheel type 3 (wheels turning on the axle against a friction coupling):
  // the wheels' bodies and coordinates, the axle's rotation coordinate,
  // the radius differences, the centre radius and the coupling factors.
  int32_t LeftWheelBody = 0, RightWheelBody = 0;
  int32_t AxleCoord = 0;
  std::array<int32_t, 2> LeftWheelCoords{0, 0}, RightWheelCoords{0, 0};
  double DeltaRDiffLeft = 0, DeltaRDiffRight = 0, RadiusCenter = 0;
  double ForceFactor = 0, MomentFactor = 0;
  // The variant of the contact matrices being filled (0 none) and the one
  // the last coupling evaluation chose.
  int32_t MatrixVariant = 0, LastVariant = 0;
  // Linearised contact (filled for wheel 0): per variant the derivatives
  // of the subsystem's generalized forces by the wheelset's coordinates
  // (Stiffness) and velocities (Damping), Order x Order, row-major.
  int32_t MatrixOrder = 0;
  std::vector<std::vector<double>> ContactStiffness, ContactDamping;
  // Per side, for output: -s, -s RadiusCenter, -theta and -T of the coupling.
  std::array<std::array<double, 4>, 2> CouplingState{};
  // Radius defect in millimetres (raises the right side's gap).
  float RadiusDefect = 0;
  bool Reversed = false;
  double LongOffset = 0;
  double StaticLoad = 0;
  std::array<double, 3> LeftContactOffset{0, 0, 0};
  std::array<double, 3> RightContactOffset{0, 0, 0};
  // Wheel type 3: the wheelset centre's contact point (0, 0, -WheelRadius),
  // about which the moments of the contact forces are taken.
  std::array<double, 3> CentreContactOffset{0, 0, 0};
  std::array<double, 2> InitialGap{0, 0};
  std::array<double, 2> InitialProfileHeight{0, 0};
  std::array<double, 2> CouplingFriction{-1, -1};
  // Initial rotation velocity of the axle given by Initialize.
  double InitialSpin = 0;
  int32_t LeftProfileIndex = -1;
  int32_t RightProfileIndex = -1;
  // Profile contact tables of the sides; -1 until assigned.
  int32_t LeftTableIndex = -1;
  int32_t RightTableIndex = -1;
  // The table entry of the last side computed has a jump to the flange.
  bool EntryHasJump = false;
  // Per side (left, right), kept between evaluations: the rail head's
  // lateral displacement, the relaxed lateral forces of the main and the
  // second contact (the right side's negated) and the rail's roll.
  std::array<double, 2> RailLateralDisp{0, 0}, TreadLateralForce{0, 0}, FlangeLateralForce{0, 0},
      RailRoll{0, 0};
  // Normal forces of the main and second contact of the side computed last.
  double Normal1 = 0, Normal2 = 0;
  // Per side, the vertical gap of its last contact computation from the
  // gaps' zero (the radius defect included): the vertical force is the
  // static load less the rail's stiffness times it.
  std::array<double, 2> ContactGap{0, 0};
  // The side records (60 doubles each) in the vehicle's arrays.
  double* LeftSide = nullptr;
  double* RightSide = nullptr;
  double* SideRecord(int32_t S) const { return S == 1 ? LeftSide : RightSide; }
  // Friction work integrals: per side the second and the main contact.
  std::array<double, 4> WorkIntegrals{0, 0, 0, 0};
  // The same per travelled distance (kept while the distance is 0).
  std::array<double, 4> WorkPerDistance{0, 0, 0, 0};
  // Per side: the contact lay on the flange alone; a second contact was present.
  std::array<bool, 2> FlangeOnly{false, false};
  std::array<bool, 2> SecondContact{false, false};
  // Friction coefficients per side (left, right) of the tread and of the
  // rail side.
  std::array<std::array<double, 2>, 2> Friction{{{0.25, 0.25}, {0.25, 0.25}}};
  // Force vectors per side (left, right): 0 the normal force of the main
  // contact, 1 that of the second contact, 2 the longitudinal and 3 the
  // lateral creep force, 4 the creep force of the second contact, 5 and 6
  // the global positions of the contact points (set by the run's
  // evaluation through the frame body, zero elsewhere).
  std::array<std::array<std::array<double, 3>, 7>, 2> ForceVectors{};
  // The wheel's contact load of the last evaluation in global axes: the
  // force and its moment about the wheelset's centre (the two sides
  // together; wheel type 3: each side's about its own wheel's centre).
  TRailVector3 ContactForce{0, 0, 0}, ContactMoment{0, 0, 0};
  // The track's longitudinal direction at the wheel in that evaluation
  // (global axes): a frame that does not turn with its wheels takes no
  // force along it.
  TRailVector3 TrackAlong{1, 0, 0};
  // Contact patches: main left, main right, second left, second right.
  std::array<TContactPatch, 4> Patches;
  std::array<TRailProfile, 2> CurrentRailProfile;
  // Rail profile evolution per side: the current interval of the track's
  // list, the points of its first profile and their moves to the second.
  void UpdateRailProfiles(const TRailVehicle& V, const TRWTrack& T, double X);
  std::array<int32_t, 2> EvolutionInterval{0, 0};
  std::array<std::vector<double>, 2> EvolutionXA, EvolutionYA, EvolutionDX, EvolutionDY;
};

class TRwheelList {
 public:
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TIntRailWheel* GetWheel(int32_t Index) const {
    return Index >= 0 && Index < Count() ? FItems[static_cast<size_t>(Index)].get() : nullptr;
  }
  TIntRailWheel* Add() {
    FItems.push_back(std::make_unique<TIntRailWheel>());
    return FItems.back().get();
  }
  void Clear() { FItems.clear(); }
  std::vector<std::unique_ptr<TIntRailWheel>>& Items() { return FItems; }

 private:
  std::vector<std::unique_ptr<TIntRailWheel>> FItems;
};

// A dummy wagon: a body of the model (its full name as the configuration
// names it), its first coordinate and its offset along the path.
struct TDummyWagon {
  std::string Name;
  int32_t Subsystem = 0, Body = 0;
  int32_t FirstCoord = 0;
  double PathOffset = 0;
};

// What the vehicle asks of the simulation model; the binding fills it.
// Unset members answer 0, no subsystems, no bodies.
struct TRailVehicleModel {
  std::function<double(int32_t Subsystem, const std::string& Name)> IdentifierValue;
  std::function<void(int32_t Subsystem, const std::string& Name, double Value)> PutIdentifier;
  std::function<int32_t()> SubsystemCount;
  // Masses of the bodies 1..count of a subsystem.
  std::function<std::vector<double>(int32_t Subsystem)> BodyMasses;
  // Global x of the origin of a wheel's frame body.
  std::function<double(const TIntRailWheel& Wheel)> FrameX;
};

class TRailVehicle {
 public:
  TRailVehicle();
  int32_t WheelCount() const { return Wheels.Count(); }
  void SetMuellerPower(int32_t N);
  // Static loads, renumbering front to back, speed and run state as at the
  // start of a run.
  void ResetState();
  void ComputeStaticLoads();
  void RecordInitialPositions();
  // V0 from "v0" (at least 0.1 in magnitude, with a message) and the
  // initial spin of every axle.
  void Initialize(bool PlaceDummies);
  // The wheels' run state that the reset leaves: every side's rail
  // profiles start again from the first interval of the track's list, a
  // wheel of type 3 takes its coupling friction from "ffr_ocl", "ffr_ocr".
  void PrepareRun();
  // Switches the rail profile evolution; on, every wheel side with an
  // evolution list starts from a copy of the list's first profile.
  void SetRailEvolution(bool Value);
  void DeleteWheelProfile(int32_t N);
  bool DeleteRailProfile(int32_t N);
  // Gives every wheel side a profile contact table, building one for each
  // new pair of wheel and rail profile (the tables are numbered afresh).
  // The time the builds took goes to TableBuildSeconds.
  void AssignContactTables();

  // The contact geometry of the wheel side being computed.
  TContactGeometry Geometry;
  double TableBuildSeconds = 0;

  int32_t MuellerExponent = 3;
  bool RailEvolution = false;
  std::vector<std::unique_ptr<TRWProfile>> WheelProfiles;
  std::vector<std::unique_ptr<TRailProfile>> RailProfiles;
  TRwheelList Wheels;
  double Speed = 0;
  bool JacobianPass = false;
  int32_t LeadingWheel = 0;
  bool TabularContact = true;
  bool UseAlphaW = true;
  bool FixWheelsets = true;
  double V0 = 0;
  bool LongForceOn = false;
  std::vector<TDummyWagon> DummyWagons;
  int32_t DummyType = 0;
  double DummyResistFactor = 1.0;
  bool LinearisedContact = false;
  bool ThinOut = true;
  double ProfileStep = 1.0;
  TFileForce FrontForce, RearForce;
  TRailVehicleModel Model;
  // Side records, 60 doubles (480 bytes) per wheel: left and right sides.
  std::vector<double> LeftRecords, RightRecords;
  // Gives every wheel its two side records (after a renumbering).
  void AssignSideRecords();
  // After an accepted step at model time T: the travelled distance grows by
  // |(Vx, Vy)| (wheel 0's speed) times the time since the last step, the rail
  // profiles follow it, and every side's friction work integrals grow by
  // their powers, divided by the distance D (the travelled distance with
  // InertialSC0, else X0, wheel 0's longitudinal coordinate) when T > 0 and
  // D is not 0.
  void AdvanceTravelledDistance(double T, double Vx, double Vy, double X0);
  // After an output step: the creep forces the model library left in its
  // record (Record: the railway record, 16 bytes of header and 712 per
  // wheel; Mueller's law only) into the contact patches, and the patches'
  // spins and semi-axes into the user variables (U, Count of them). The
  // semi-axis blocks hold 10 wheels: wheels beyond write nothing there.
  void UpdateWheelContactData(const uint8_t* Record, size_t RecordBytes, double* U, size_t Count);
};

// Bytes of a side record.
constexpr size_t SideRecordBytes = 480;

// Program-wide state of the open railway model (the flag of a railway
// model, IsRailwayModel, is the binding's).
extern std::unique_ptr<TRailVehicle> RailVehicle;
extern std::unique_ptr<TRWTrack> RailTrack;
extern bool CurvedTrack;
extern bool EvenTrack;
extern bool InertialSC0;
// The wheelsets allow motion against the inertial frame SC0: set when the
// wheels are made and none of them turns by the angle order that forbids
// it; the configuration form offers the inertial frame only then.
extern bool InertialSC0Allowed;
extern int32_t CreepModel;
extern double TravelledDistance;
extern double PreviousStepTime;
extern bool WheelRailAnimationOn;
extern bool RailwayReady;

// Readiness of a railway run: 0 ready; 1 no wheels (525), 2 irregularities
// missing on an uneven track (530), 3 no wheel profiles (531) or a rail
// profile without points (532), 4 a wheel side without a profile (531).
// Not quiet: the code is reported as an error.
int32_t CheckRailVehicle(bool Quiet);
// The same check, the message of a failure in Message (empty when ready).
int32_t CheckRailVehicle(bool Quiet, std::string& Message);
