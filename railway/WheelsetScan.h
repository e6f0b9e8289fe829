// The wheelsets of the open model as the simulation holds them: subsystem,
// body numbers and the first coordinate of the frame's joint.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TWheelsetScan {
  int32_t Subsystem = 0;
  int32_t FrameBody = 0, AxleBody = 0, ExtraBody = 0;
  double WheelRadius = 0, HalfBase = 0;
  int32_t WheelType = 0;
  // 1-based first coordinate of the joint that moves the frame (0 none)
  // and the joint's angle order (2: roll before yaw).
  int32_t FirstCoord = 0;
  int32_t AngleOrder = 0;
  // Wheel type 3 (wheels turning on the axle against a friction coupling):
  // the wheels' bodies (the wheelset's third and fourth part), the axle's
  // rotation coordinate, the first two coordinates of each wheel's joint
  // (1-based, 0 none), and the wheelset's identifiers "DeltaRDiff_l",
  // "DeltaRDiff_r", "RadiusCenter", "iForceFactor", "iMomentFactor".
  int32_t LeftWheelBody = 0, RightWheelBody = 0;
  int32_t AxleCoord = 0;
  int32_t LeftWheelCoords[2]{0, 0}, RightWheelCoords[2]{0, 0};
  double DeltaRDiffLeft = 0, DeltaRDiffRight = 0, RadiusCenter = 0;
  double ForceFactor = 0, MomentFactor = 0;
};

// Every wheelset subsystem of the open model whose frame (or axle) is a
// simulation body.
std::vector<TWheelsetScan> ScanWheelsets();

// The value of an identifier of a simulation subsystem's model; 0 when
// there is none of that name.
double ModelIdentifierValue(int32_t Subsystem, const std::string& Name);

// The simulation subsystem and body of the model body of a full name;
// false when there is none.
bool FindSimBodyByName(const std::string& Name, int32_t& Subsystem, int32_t& Body);
// The 1-based first coordinate of the joint that moves a body (0 none).
int32_t BodyFirstCoord(int32_t Subsystem, int32_t Body);
// The angle order of the six-degree joint that moves a body (2: roll
// before yaw), 0 for another joint or none.
int32_t BodyAngleOrder(int32_t Subsystem, int32_t Body);

class TVariableInfo;
// The global positions of every body as they stand now, kept as the
// bodies' initial positions for the track-relative quantities.
void RecordInitialBodyPositions();
// A track-relative variable of a body point at the current state (0 when
// the subsystem has no such body): its point's motion from the body
// services, the body's initial position as recorded.
double TrackRelativeValueOf(const TVariableInfo& Info);
