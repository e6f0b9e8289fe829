/*
 * Computes the tooth force between two geared bodies and loads both with it. Prepare turns the
 * model's texts into numbers, InitGearGeometry derives the pitch radii and reference directions
 * and runs again on each reset, and Evaluate needs the results of both. Evaluate works out trial
 * angles and directions, which SaveGearState commits after a step as the start of the next
 * increments.
 */
#include "sim/binding/GearElements.h"

#include <algorithm>
#include <cmath>

#include "foundation/Parser.h"
#include "model/ModelEvaluator.h"
#include "model/SFrcData.h"
#include "sim/binding/ElementKeys.h"
#include "sim/binding/ScalarForces.h"
#include "sim/binding/SimBodies.h"
#include "sim/binding/SimMath.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/errors/ErrorCodes.h"

using namespace simmath;

namespace {

V3 Normalised(const V3& v) {
  // A zero vector stays zero instead of turning into NaN.
  const double l = std::sqrt(Dot(v, v));
  return l > 0 ? Scale(v, 1 / l) : V3{};
}

M3 RotationOf(const double* R) {
  M3 m = Identity();
  if (R != nullptr)
    for (size_t k = 0; k < 9; ++k) m[k] = R[k];
  return m;
}

// arcsin of a dot product of unit vectors that rounding may carry past 1.
double SafeAsin(double x) { return std::asin(std::clamp(x, -1.0, 1.0)); }

TGearingFRC* GearData(TBasicElement* E) {
  auto* S = dynamic_cast<TSpecialFrc*>(E);
  return S != nullptr ? dynamic_cast<TGearingFRC*>(S->Data.get()) : nullptr;
}

}  // namespace

TSimGearing::TSimGearing(TBasicElement* AModelElement) : TSimAppliedForce(AModelElement) {
  // Both hooks hold this object's address, so it must stay where it was created.
  OnStepDone = [this] { SaveGearState(); };
  OnReset = [this] { InitGearGeometry(); };
  Data = GearData(AModelElement);
  if (Data != nullptr) {
    E1 = {Data->E1.x, Data->E1.y, Data->E1.z};
    E2 = {Data->E2.x, Data->E2.y, Data->E2.z};
  }
  MeshConstraint = std::make_unique<TSimCutGearing>(AModelElement, this);
}

TSimGearing::~TSimGearing() = default;

void TSimGearing::Prepare() {
  TSimBiLinkElement::Prepare();
  if (Data == nullptr) return;
  External = Data->External;
  TIdentifierList* Ids = OwningIdentifiers(Data);
  auto Value = [&](const std::string& T) { return T.empty() ? 0.0 : EvaluateText(Ids, T); };
  // Ratio is the reciprocal of the text's magnitude: a gearratio of -2 gives 0.5, and wheel 2 gets
  // half the radius of wheel 1. An empty or zero text gives 0, which InitGearGeometry refuses.
  const double g = std::fabs(Value(Data->gearratio));
  Ratio = g == 0 ? 0 : 1 / g;
  Backlash = Value(Data->clearance);
  Cstiff = Value(Data->cstiff);
  Cdiss = Value(Data->cdiss);
  GearAngle = Value(Data->gearangle) * M_PI / 180;
  FrictionAngle = Value(Data->frictionangle) * M_PI / 180;
}

// Internal refers to the subsystem here; inner toothing is the case where External is false.
bool TSimGearing::IsInternalGearing() const {
  return OwnerSubsystem == Subsys1 && OwnerSubsystem == Subsys2;
}

void TSimGearing::InitGearGeometry() {
  UpdateAttachPoints(true, true);
  const M3 A1 = RotationOf(Rot1), A2 = RotationOf(Rot2);
  SavedRot2 = A2;
  ToothForce = Error = ErrorRate = 0;
  if (Ratio == 0) {
    SetRunCode(GearRunCodes::ZeroRatio);
    return;
  }
  const V3 c = Sub(Pos2, Pos1);
  const V3 a1 = MulT(A1, E1), a2 = MulT(A2, E2);
  const V3 ax = Cross(a1, a2);
  ParallelAxes = std::sqrt(Dot(ax, ax)) < 1e-6;
  MeshDir = Normalised(Cross(c, a1));
  V3 u1 = Normalised(Cross(a1, MeshDir));
  V3 u2 = Normalised(Cross(MeshDir, a2));
  // After the two sign checks u1 points from wheel 1 towards wheel 2 and u2 the other way,
  // whichever way the axes are directed.
  double A = Dot(u1, c);
  if (A < 0) {
    A = -A;
    u1 = Scale(u1, -1);
  }
  double B = Dot(u2, c);
  if (B > 0) {
    u2 = Scale(u2, -1);
    B = -B;
  }
  const double cl = std::sqrt(Dot(c, c));
  double Radius1 = 0;
  if (External) {
    // For parallel axes 0.3 apart and Ratio 0.5, A is 0.3 and B is -0.3, so R1 = 0.09 / 0.45 = 0.2
    // and R2 = 0.1, which add up to the distance.
    Radius1 = cl * cl / (A - B * Ratio);
  } else if (Ratio > 1) {
    // Wheel 1 runs inside the larger wheel 2, so the mesh lies on its side away from wheel 2's
    // centre. A distance of 0.1 and Ratio 1.5 give radii 0.2 and 0.3. The next branch mirrors
    // this, and a ratio of 1 would divide by zero.
    u1 = Scale(u1, -1);
    Radius1 = cl / (Ratio - 1);
  } else if (Ratio < 1) {
    u2 = Scale(u2, -1);
    Radius1 = cl / (1 - Ratio);
  } else {
    SetRunCode(GearRunCodes::InternalRatioOne);
    return;
  }
  R1 = Radius1;
  R2 = R1 * Ratio;
  SavedAngle1 = SavedAngle2 = 0;
  // The reference directions are kept in each body's own axes, so they turn with the wheels.
  N1 = Mul(A1, u1);
  N2 = Mul(A2, u2);
  W1 = N1;
  W2 = N2;
}

void TSimGearing::SaveGearState() {
  SavedAngle1 = Angle1;
  SavedAngle2 = Angle2;
  N1 = W1;
  N2 = W2;
}

void TSimGearing::Evaluate() {
  if (!Enabled) {
    Force = Moment1 = Moment2 = {};
    ToothForce = SeparatingForce = Error = ErrorRate = 0;
    return;
  }
  Force = {};
  UpdateAttachPoints(true, true);
  const M3 A1 = RotationOf(Rot1), A2 = RotationOf(Rot2);
  const V3 c = Sub(Pos2, Pos1);
  MeshDir = Normalised(Cross(c, Normalised(MulT(A1, E1))));
  const V3 p1 = Normalised(Mul(A1, MeshDir)), p2 = Normalised(Mul(A2, MeshDir));
  W1 = Normalised(Cross(E1, p1));
  W2 = Normalised(Cross(p2, E2));
  if (!External) {
    if (Ratio > 1)
      W1 = Scale(W1, -1);
    else
      W2 = Scale(W2, -1);
  }
  // p1 is perpendicular to W1, so its product with the committed direction N1 is the sine of the
  // turn since the last accepted step: 0.5 adds 0.5236 rad. Summing increments lets the angle pass
  // full turns, but the arcsine limits one step to less than a quarter turn.
  Angle1 = SavedAngle1 + SafeAsin(Dot(p1, N1));
  Angle2 = SavedAngle2 + SafeAsin(Dot(p2, N2));
  Error = Angle2 * R2 - Angle1 * R1;
  // The backlash opens a gap only in analysis mode 0; in other modes the teeth stay in contact.
  const double h = AnalysisMode == 0 ? Backlash / 2 : 0;
  SeparatingForce = 0;
  if (std::fabs(Error) <= h) {
    ToothForce = 0;
    ErrorRate = 0;
  } else {
    // The elastic part starts from zero at the edge of the gap: with h = 0.0001 an Error of 0.0003
    // gives 0.0002, and -0.0003 gives -0.0002.
    const double e = Error > 0 ? Error - h : Error + h;
    const V3 Q1 = Add(Attach1, Scale(W1, R1)), Q2 = Add(Attach2, Scale(W2, R2));
    TVec3 V1{}, V2{};
    int32_t Index = -1;
    if (BodyObj1 != nullptr) BodyObj1->PointVelocity(Q1, V1, false, Index);
    Index = -1;
    if (BodyObj2 != nullptr) BodyObj2->PointVelocity(Q2, V2, false, Index);
    // Pos1 now holds the mesh point seen from wheel 2, so the centre distance has to be taken
    // before this.
    Pos1 = Add(Pos2, MulT(A2, Scale(W2, R2)));
    ErrorRate = Dot(Sub(V2, V1), MeshDir);
    ToothForce = -Cstiff * e - Cdiss * ErrorRate;
    Force = Scale(MeshDir, ToothForce);
    if (ParallelAxes) {
      // The magnitude is used, so the direction does not depend on which flank carries: 1000 at 20
      // degrees in total gives about 364.
      SeparatingForce = std::tan(GearAngle + FrictionAngle) * std::fabs(ToothForce);
      Force = Sub(Force, MulT(A2, Scale(W2, SeparatingForce)));
    }
    // Body 2 takes the force and body 1 its opposite; the moments are formed in each body's own
    // axes. A body numbered 0 takes no load.
    if (Body2 > 0 && BodyObj2 != nullptr) {
      TSimRigidBody& B = *BodyObj2;
      B.AddOwnLoad(Force, Cross(Q2, Mul(A2, Force)));
    }
    if (Body1 > 0 && BodyObj1 != nullptr) {
      TSimRigidBody& B = *BodyObj1;
      B.AddOwnLoad(Scale(Force, -1), Scale(Cross(Q1, Mul(A1, Force)), -1));
    }
  }
  SavedRot2 = A2;
}

void InstallGearing() {
  RegisterSimElementClass(
      ElementKind::SpecialForces, SpecialForceType::Gear,
      {GearingList,
       [](TSimSubsystem*, TBasicElement* E) {
         return std::unique_ptr<TSimBasicElement>(std::make_unique<TSimGearing>(E));
       },
       // Its mesh conditions are the simulation's own, with a library too.
       [](TBasicElement& E) { return KeysOf(E); }});
}
