/*
 * Ties the model's wheelsets and bodies to the simulation's numbering and evaluates track-relative
 * variables with it. ScanWheelsets walks the object tree, matches wheelset parts to simulated
 * bodies by their model pointer, and collects body numbers, coordinate numbers and identifier
 * values. RecordInitialBodyPositions has to run before TrackRelativeValueOf, which otherwise takes
 * the initial x as 0. Subsystem, body and returned coordinate numbers start at 1, so a coordinate
 * number of 0 means there is none.
 */
#include "railway/WheelsetScan.h"

#include <algorithm>

#include "foundation/Identifiers.h"
#include "model/Body.h"
#include "model/SpecialJoints.h"
#include "model/Wheelsets.h"
#include "railway/TrackRelative.h"
#include "sim/binding/BodyServices.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/shell/SimulatorOptions.h"
#include "sim/variables/VariableInfo.h"

namespace {

// Finds the first simulated body made from B, skipping slot 0 of both lists. On failure Subsystem
// and Body stay untouched, so callers may use them only after true. The null test keeps a missing
// part from matching a simulated body that has no model element.
bool FindSimBody(const TBody* B, int32_t& Subsystem, int32_t& Body) {
  if (B == nullptr) return false;
  for (size_t s = 1; s < SimSubsystems.size(); ++s)
    for (size_t i = 1; i < SimSubsystems[s]->Bodies.size(); ++i)
      if (SimSubsystems[s]->Bodies[i]->ModelElement == B) {
        Subsystem = int32_t(s);
        Body = int32_t(i);
        return true;
      }
  return false;
}

// Depth first, a wheelset before those nested in it; this order becomes the order of the scan's
// result. The search also goes on below a wheelset.
void Collect(TVXSimpleObject* O, std::vector<TRailWheelNew*>& Out) {
  for (auto& [Sub, Kind] : O->SubsystemObjects()) {
    if (auto* W = dynamic_cast<TRailWheelNew*>(Sub)) Out.push_back(W);
    Collect(Sub, Out);
  }
}

// When several bodies share the Kind, the last one wins.
TBody* PartOfKind(const TRailWheelNew& W, uint8_t Kind) {
  TBody* Found = nullptr;
  for (int32_t I = 0; I < W.Bodies.Count(); ++I)
    if (auto* B = dynamic_cast<TBody*>(W.Bodies.Element(I)); B != nullptr && B->Kind == Kind)
      Found = B;
  return Found;
}

// The body of the wheelset's part N (from 0); null when there is none.
TBody* PartAt(const TRailWheelNew& W, int32_t N) {
  return N < W.Bodies.Count() ? dynamic_cast<TBody*>(W.Bodies.Element(N)) : nullptr;
}

// The first coordinate (from 0) of the joint that moves Body and its
// count; -1 and 0 without one.
void JointCoordinates(const TSimSubsystem& S, int32_t Body, int32_t& First, int32_t& Count) {
  First = -1;
  Count = 0;
  if (Body < 1 || size_t(Body) >= S.Bodies.size()) return;
  // A negative JointAbove means no joint; 0 is a valid joint index.
  const int32_t J = S.Bodies[size_t(Body)]->JointAbove;
  if (J < 0) return;
  First = S.Joints[size_t(J)]->FirstCoord;
  Count = S.Joints[size_t(J)]->CoordCount;
}

// The angle order of a six-degree joint (its data), 0 for any other joint.
int32_t AngleOrderOf(const TJoint* J) {
  const auto* Six = J != nullptr ? dynamic_cast<const T6DofJoint*>(J->Data.get()) : nullptr;
  return Six != nullptr ? Six->RotationOrder : 0;
}

// A value of the wheelset's own identifiers, else of its subsystem's model.
double WheelsetIdentifier(const TRailWheelNew& W, int32_t Subsystem, const std::string& Name) {
  // The wheelset's own identifier hides one of the same name in the model. A name found in neither
  // place gives 0.
  if (W.Identifiers)
    if (TIdentifier* Id = W.Identifiers->FindByName(Name)) return Id->GetValue();
  return ModelIdentifierValue(Subsystem, Name);
}

}  // namespace

std::vector<TWheelsetScan> ScanWheelsets() {
  std::vector<TWheelsetScan> Out;
  TVXSimpleObject* Model = MainObject.Model();
  if (Model == nullptr) return Out;
  std::vector<TRailWheelNew*> Sets;
  Collect(Model, Sets);
  for (TRailWheelNew* E : Sets) {
    const bool Coupled = E->WheelsetType == 3;
    // The coupled wheels: frame, axle, left and right wheel in this order.
    TBody* Frame = Coupled ? PartAt(*E, 0) : PartOfKind(*E, 2);
    TBody* Axle = Coupled ? PartAt(*E, 1) : PartOfKind(*E, 3);
    // A set without a frame body is represented by its axle. The test Axle != Frame below then
    // leaves AxleBody unset, so one body does not appear in both roles.
    if (Frame == nullptr) Frame = Axle;
    TWheelsetScan W;
    // A wheelset whose main body is not simulated is left out, so the result can be shorter than
    // Sets and its indices need not match.
    if (!FindSimBody(Frame, W.Subsystem, W.FrameBody)) continue;
    // S only receives the subsystem found for the other parts and is then dropped: their body
    // numbers are read as belonging to W.Subsystem, the frame's subsystem.
    int32_t S = 0, B = 0;
    if (Axle != nullptr && Axle != Frame && FindSimBody(Axle, S, B)) W.AxleBody = B;
    if (!Coupled && FindSimBody(PartOfKind(*E, 4), S, B)) W.ExtraBody = B;
    W.WheelRadius = E->GetWheelRadius();
    W.HalfBase = E->GetHalfBase();
    W.WheelType = std::max(E->WheelsetType, 0);
    const TSimSubsystem& Sub = *SimSubsystems[size_t(W.Subsystem)];
    const int32_t J = Sub.Bodies[size_t(W.FrameBody)]->JointAbove;
    if (J >= 0) {
      const TSimJoint& Jr = *Sub.Joints[size_t(J)];
      // The joint counts coordinates from 0, the scan from 1: a FirstCoord of 6 is stored as 7.
      W.FirstCoord = Jr.FirstCoord + 1;
      W.AngleOrder = AngleOrderOf(Jr.ModelJoint);
    }
    if (Coupled) {
      if (FindSimBody(PartAt(*E, 2), S, B)) W.LeftWheelBody = B;
      if (FindSimBody(PartAt(*E, 3), S, B)) W.RightWheelBody = B;
      int32_t First = -1, Count = 0;
      JointCoordinates(Sub, W.AxleBody, First, Count);
      // JointCoordinates resets First and Count on each call, so nothing carries over from the
      // previous body. An axle that was not found gives Count 0 and hence coordinate 0.
      W.AxleCoord = Count > 0 ? First + 1 : 0;
      for (int32_t Side = 0; Side < 2; ++Side) {
        JointCoordinates(Sub, Side == 0 ? W.LeftWheelBody : W.RightWheelBody, First, Count);
        int32_t* C = Side == 0 ? W.LeftWheelCoords : W.RightWheelCoords;
        C[0] = Count > 0 ? First + 1 : 0;
        // A wheel joint with First 8 and Count 2 gives coordinates 9 and 10; with Count 1 it gives
        // 9 and 0.
        C[1] = Count > 1 ? First + 2 : 0;
      }
      W.DeltaRDiffLeft = WheelsetIdentifier(*E, W.Subsystem, "DeltaRDiff_l");
      W.DeltaRDiffRight = WheelsetIdentifier(*E, W.Subsystem, "DeltaRDiff_r");
      W.RadiusCenter = WheelsetIdentifier(*E, W.Subsystem, "RadiusCenter");
      W.ForceFactor = WheelsetIdentifier(*E, W.Subsystem, "iForceFactor");
      W.MomentFactor = WheelsetIdentifier(*E, W.Subsystem, "iMomentFactor");
    }
    Out.push_back(W);
  }
  return Out;
}

// Returns 0 for a bad subsystem number, a missing model or an unknown name, so a caller cannot
// tell these from an identifier whose value is 0.
double ModelIdentifierValue(int32_t Subsystem, const std::string& Name) {
  if (Subsystem < 1 || size_t(Subsystem) >= SimSubsystems.size()) return 0;
  TVXSimpleObject* M = SimSubsystems[size_t(Subsystem)]->ModelObject;
  if (M == nullptr || !M->Identifiers) return 0;
  TIdentifier* Id = M->Identifiers->FindByName(Name);
  return Id != nullptr ? Id->GetValue() : 0;
}

// With no model loaded the result is false and both numbers keep their old values.
bool FindSimBodyByName(const std::string& Name, int32_t& Subsystem, int32_t& Body) {
  TVXSimpleObject* Model = MainObject.Model();
  return Model != nullptr && FindSimBody(Model->FindBody(Name), Subsystem, Body);
}

// The result counts from 1, so a joint starting at coordinate 0 gives 1, while 0 stands for a body
// without a joint or a number out of range.
int32_t BodyFirstCoord(int32_t Subsystem, int32_t Body) {
  if (Subsystem < 1 || size_t(Subsystem) >= SimSubsystems.size()) return 0;
  const TSimSubsystem& S = *SimSubsystems[size_t(Subsystem)];
  if (Body < 1 || size_t(Body) >= S.Bodies.size()) return 0;
  const int32_t J = S.Bodies[size_t(Body)]->JointAbove;
  return J >= 0 ? S.Joints[size_t(J)]->FirstCoord + 1 : 0;
}

int32_t BodyAngleOrder(int32_t Subsystem, int32_t Body) {
  if (Subsystem < 1 || size_t(Subsystem) >= SimSubsystems.size()) return 0;
  const TSimSubsystem& S = *SimSubsystems[size_t(Subsystem)];
  if (Body < 1 || size_t(Body) >= S.Bodies.size()) return 0;
  const int32_t J = S.Bodies[size_t(Body)]->JointAbove;
  if (J < 0) return 0;
  return AngleOrderOf(S.Joints[size_t(J)]->ModelJoint);
}

namespace {
// Global x of each body's origin, indexed by subsystem and body number; slot 0 is filler so that
// both numbers index directly.
std::vector<std::vector<double>> InitialBodyX;
}  // namespace

// Call it while the bodies stand at their starting positions, since it stores wherever they are
// now. It has to run again when subsystems or bodies change, because the table keeps the sizes of
// the last call.
void RecordInitialBodyPositions() {
  InitialBodyX.assign(SimSubsystems.size(), {});
  for (size_t s = 1; s < SimSubsystems.size(); ++s) {
    const size_t N = SimSubsystems[s]->Bodies.size();
    InitialBodyX[s].assign(N, 0.0);
    for (size_t b = 1; b < N; ++b) {
      double Zero[3]{0, 0, 0}, P[3]{0, 0, 0};
      VxService::GetPoint(int32_t(b), int32_t(s), Zero, P);
      InitialBodyX[s][b] = P[0];
    }
  }
}

double TrackRelativeValueOf(const TVariableInfo& I) {
  const int32_t S = I.Subs, B = I.IElem;
  if (S < 1 || size_t(S) >= SimSubsystems.size() || B < 1 ||
      size_t(B) >= SimSubsystems[size_t(S)]->Bodies.size())
    return 0;
  TTrackRelativeInput In;
  In.Kind = I.LocType;
  In.Component = I.Component;
  In.Gravity = I.LocTypeAdv == 1;
  In.ZDown = SimulatorOptions().ZDown;
  // The sizes are checked against the table itself, as it may be empty or older than the current
  // subsystems; InitialX then stays 0.
  if (size_t(S) < InitialBodyX.size() && size_t(B) < InitialBodyX[size_t(S)].size())
    In.InitialX = InitialBodyX[size_t(S)][size_t(B)];
  const double P[3]{I.Point1[0], I.Point1[1], I.Point1[2]};
  VxService::GetPoint(B, S, P, In.Point.data());
  VxService::GetRelVeloc(0, 1, B, S, 0, 1, P, In.Velocity.data());
  VxService::GetRelAcc(0, 1, B, S, 0, 1, P, In.Acceleration.data());
  VxService::GetRelVelAng(0, 1, B, S, 0, 1, In.Omega.data());
  VxService::GetRelAccAng(0, 1, B, S, 0, 1, In.Eps.data());
  VxService::GetAi0(B, S, In.A.data());
  const auto& Z = SimSubsystems[size_t(S)]->Bodies[size_t(B)]->ZeroOrientation;
  // A0 lets the orientation kind measure rotation from the body's pose at zero coordinates, so a
  // body mounted at an angle still starts from no rotation.
  for (size_t k = 0; k < 9; ++k) In.A0[k] = Z[k];
  return TrackRelativeQuantity(In);
}
