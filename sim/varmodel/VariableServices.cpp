// Values, vectors and vector sets of the simulation variables, read from the
// simulation model as the run left it. Nothing here keeps state; a number
// outside its range gives 0 and zero vectors.
#include "sim/varmodel/VariableServices.h"

#include "sim/varmodel/VariableCheck.h"
#include "sim/varmodel/VariableNameServices.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "elementbase/BasicElement.h"
#include "elementbase/ReadUtil.h"
#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "model/Joints.h"
#include "model/LinearForces.h"
#include "model/PathCoordinate.h"
#include "model/SFrcData.h"
#include "model/VXObject.h"
#include "sim/binding/BodyServices.h"
#include "sim/binding/ComboFriction.h"
#include "sim/binding/ContactElements.h"
#include "sim/binding/Dispatch.h"
#include "sim/binding/ElementServices.h"
#include "sim/binding/ForceElements.h"
#include "sim/binding/LinearForceElements.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimConstraints.h"
#include "sim/binding/SimHooks.h"
#include "sim/binding/SimMath.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/solvers/RunState.h"
#include "sim/variables/OprList.h"
#include "sim/variables/RailwayHooks.h"

using namespace simmath;

// Read by Component and RailwayValue, which change signs in the scalar values; the vectors handed
// out for drawing are not changed by it.
bool ZDown = false;
// Source of the value of kind vkSteadyParam; while it is empty that kind gives 0.
std::function<double()> SteadyParamValue;

namespace {

// Variable kinds.
enum : int32_t {
  // These numbers must agree with the literal kinds in VariableCheck.cpp: its cases 10, 11 and 22,
  // for example, are vkRelAngular, vkRelLinear and vkToTrack here.
  vkReaction = 2,
  vkUserVariable = 4,
  vkAppliedForce = 7,
  vkBipolarForce = 8,
  vkLinearForce = 9,
  vkRelAngular = 10,
  vkRelLinear = 11,
  vkRailway = 12,
  vkStoredValue = 13,
  vkIdentifier = 14,
  vkSpecialForce = 15,
  vkBodyContacts = 16,
  vkSingleContact = 17,
  vkUserVector = 18,
  vkBodyVectors = 19,
  vkJointForce = 21,
  vkToTrack = 22,
  vkSteadyParam = 1001
};

// In and Out convert between the descriptors' named fields and the indexed vectors of the
// calculations, in the order x, y, z.
V3 In(const TVector3& v) { return {v.x, v.y, v.z}; }
TVector3 Out(const V3& v) { return {v[0], v[1], v[2]}; }
double Length(const V3& v) { return std::sqrt(Dot(v, v)); }

TSimSubsystem* Subsystem(int32_t isubs) {
  // Subsystems count from 1 and are stored at their own number, so entry 0 is never returned. The
  // size test also covers a vector shorter than the count.
  return isubs >= 1 && isubs <= SubsystemCount && size_t(isubs) < SimSubsystems.size()
             ? SimSubsystems[size_t(isubs)].get()
             : nullptr;
}

TSimRigidBody* BodyOf(int32_t ibody, int32_t isubs) {
  TSimSubsystem* S = Subsystem(isubs);
  // Body 0 gives null here, which lets Orientation and GlobalPoint fall through to the frame of
  // the subsystem.
  return S != nullptr && ibody >= 1 && ibody <= S->BodyCount ? S->Body(ibody) : nullptr;
}

// The orientation of a body (inertial to body axes); the subsystem frame's
// for body 0, identity for a number not in the model.
M3 Orientation(int32_t ibody, int32_t isubs) {
  if (TSimRigidBody* B = BodyOf(ibody, isubs)) return B->Orientation();
  TSimSubsystem* S = Subsystem(isubs);
  // Rotation takes subsystem axes to global ones, as GlobalPoint uses it, while this function
  // returns the opposite direction; hence the transpose.
  return S != nullptr && ibody == 0 && S->Rotated ? Transpose(M3(S->Rotation)) : Identity();
}

// A point given in the axes of a body, in global axes.
V3 GlobalPoint(int32_t ibody, int32_t isubs, const V3& p) {
  // Orientation goes from global to body axes, so its transpose, applied by MulT, turns p into
  // global axes before the body's position is added.
  if (TSimRigidBody* B = BodyOf(ibody, isubs)) return Add(B->Position(), MulT(B->Orientation(), p));
  TSimSubsystem* S = Subsystem(isubs);
  if (S == nullptr) return p;
  // The point is rotated first and shifted afterwards, because the translation is added in global
  // axes. A subsystem that is neither rotated nor translated returns p as it is.
  V3 r = S->Rotated ? Mul(M3(S->Rotation), p) : p;
  return S->Translated ? Add(r, V3(S->Translation)) : r;
}

// Component c of v; the y and z components change sign with ZDown.
double Component(const V3& v, int32_t c) {
  // The index is not checked here, so callers must pass 0 to 2. With ZDown the vector (1, 2, 3)
  // reads as 1, -2 and -3.
  const double x = v[size_t(c)];
  return ZDown && (c == 1 || c == 2) ? -x : x;
}

// The component (0..2) or the length (3 and above) of v.
double ComponentOrLength(const V3& v, int32_t c) {
  // A negative component gives 0. The length is taken from the vector itself, so ZDown has no
  // influence on it.
  return c >= 0 && c <= 2 ? Component(v, c) : c >= 3 ? Length(v) : 0.0;
}

// v in the axes of the descriptor's reference body (unchanged for body 0).
V3 ToReference(const V3& v, int32_t BdRef, int32_t SubRef) {
  // Orientation gives the identity for a reference body that is not in the model, so v then also
  // comes back unchanged.
  return BdRef != 0 ? Mul(Orientation(BdRef, SubRef), v) : v;
}

TVXSimpleObject* ModelOf(int32_t isubs) {
  TSimSubsystem* S = Subsystem(isubs);
  return S != nullptr ? S->ModelObject : nullptr;
}

int32_t ModelCount(int32_t Kind, int32_t isubs) {
  TVXSimpleObject* M = ModelOf(isubs);
  if (M == nullptr) return 0;
  // Identifiers are kept in a list of their own, which may not exist, and not among the counted
  // elements.
  if (Kind == ElementKind::Identifiers) return M->Identifiers ? M->Identifiers->Count() : 0;
  return M->ElementCount(Kind, false);
}

// Model element n (from 1) of a kind, null outside the model count.
TBasicElement* ModelElement(int32_t Kind, int32_t n, int32_t isubs) {
  TVXSimpleObject* M = ModelOf(isubs);
  // The false passed here and to ElementByIndex must stay the same, or the tested range would
  // belong to another numbering than the lookup.
  if (M == nullptr || n < 1 || n > M->ElementCount(Kind, false)) return nullptr;
  // The element lists of a model hold elements only.
  return static_cast<TBasicElement*>(M->ElementByIndex(n - 1, Kind, false));
}

// The number of a model body in subsystem isubs: 0 for the base (and for
// none or the outside world), -1 for a body the subsystem does not hold.
int32_t ModelBodyNumber(const TBody* B, int32_t isubs) {
  // The -1 for a foreign body keeps it apart from the base; callers that want a frame to fall back
  // on raise it to 0 with std::max.
  if (B == nullptr || B == Base0 || B == External) return 0;
  TVXSimpleObject* M = ModelOf(isubs);
  return M != nullptr ? M->BodyNumber(B) : -1;
}

// The simulation record of model element n of a kind.
template <class T>
T* Record(int32_t Kind, int32_t n, int32_t isubs) {
  // The model's range is tested before the simulation is searched. The dynamic_cast then gives
  // null when the record is of another class than the caller expects.
  if (ModelElement(Kind, n, isubs) == nullptr) return nullptr;
  return dynamic_cast<T*>(FindSimElement(Kind, n, isubs));
}

// The record of model element n of a kind in the subsystem's list of that
// name, which holds records of class T only (read at every output step:
// no type tests).
template <class T>
T* ListRecord(const char* List, int32_t Kind, int32_t n, int32_t isubs) {
  // A model element was found only through a valid subsystem, so the subsystem can be dereferenced
  // below without another test.
  TBasicElement* E = ModelElement(Kind, n, isubs);
  if (E == nullptr) return nullptr;
  const auto& Lists = Subsystem(isubs)->ElementLists;
  const auto It = Lists.find(List);
  if (It == Lists.end()) return nullptr;
  // Records are matched by their model element and not by position, so the list need not have the
  // order of the model's numbering.
  for (TSimBasicElement* R : It->second)
    if (R->ModelElement == E) return static_cast<T*>(R);
  return nullptr;
}

TSimJoint* JointRecord(int32_t j, int32_t isubs) {
  TSimSubsystem* S = Subsystem(isubs);
  // The range is that of the simulation's joints, not of the model's elements. A record found here
  // may still have no ModelJoint, which callers that go on to the library routines test
  // themselves.
  if (S == nullptr || j < 1 || size_t(j) > S->Joints.size()) return nullptr;
  return S->Joints[size_t(j - 1)].get();
}

// Body-2 side of the relative-kinematics variables: the subsystem of body
// Bd2, or false when the numbers are not in the model.
bool RelativeBodies(const TVariableInfo& I, int32_t& isubs1) {
  TSimSubsystem* S = Subsystem(I.Subs);
  // IElem must be a real body, while Bd2 may be 0, which stands for a frame and not for a body.
  if (S == nullptr || I.IElem < 1 || I.IElem > S->BodyCount || I.Bd2 < 0) return false;
  isubs1 = I.ISubs2;
  if (I.Bd2 > 0) {
    TSimSubsystem* S2 = Subsystem(I.ISubs2);
    return S2 != nullptr && I.Bd2 <= S2->BodyCount;
  }
  // With Bd2 = 0 a missing second subsystem is replaced by the first: Subs = 2, Bd2 = 0 and ISubs2
  // = 0 give isubs1 = 2.
  if (Subsystem(isubs1) == nullptr) isubs1 = I.Subs;
  return true;
}

// The number in subsystem Subs of the body in whose axes applied force
// IElem is given; 0 when it is given in the subsystem's axes.
int32_t ForceAxesBody(const TVariableInfo& I) {
  auto* A = dynamic_cast<TAFrc*>(ModelElement(ElementKind::GeneralizedForces, I.IElem, I.Subs));
  // Both the base (0) and a body outside the subsystem (-1) end as 0, so AppliedForceVector turns
  // the force only for a body of subsystem Subs.
  return A != nullptr ? std::max(ModelBodyNumber(A->RefBody, I.Subs), 0) : 0;
}

// The applied force or moment of element IElem (unsigned): turned into
// global axes when given in a body's axes, else in the subsystem's axes.
V3 AppliedForceVector(const TVariableInfo& I) {
  // The subsystem is dereferenced untested: callers first make sure that ModelElement finds the
  // force.
  TSimSubsystem& S = *Subsystem(I.Subs);
  V3 F{}, M{};
  // One call gives force and moment together at the current coordinates and velocities; LocType
  // then picks one, and another LocType than 0 or 1 gives a zero vector.
  CallSingleAFrcCalc(F.data(), M.data(), S.CurrentCoordinates(), S.CurrentVelocities(), I.IElem,
                     I.Subs);
  V3 v = I.LocType == 0 ? F : I.LocType == 1 ? M : V3{};
  // MulT applies the transposed orientation, so a vector given in body axes becomes global. ActsOn
  // is not looked at here; each caller sets the sign.
  if (const int32_t b = ForceAxesBody(I); b > 0) v = MulT(Orientation(b, I.Subs), v);
  return v;
}

// The record of a rod joint among the subsystem's elements, nil for any
// other joint.
const TSimCutRod* RodRecord(const TSimSubsystem& S, const TBasicElement* Joint) {
  // The elements hold records of many classes, so the search goes by the model joint first and
  // tests the class only on a match.
  for (const auto& E : S.Elements)
    if (E->ModelElement == Joint)
      if (const auto* R = dynamic_cast<const TSimCutRod*>(E.get())) return R;
  return nullptr;
}

// The joint force (LocType 0) or its moment about the body-1 origin with the
// force's lever (other types), global axes, and the joint point.
void JointForceVector(const TVariableInfo& I, V3& v, V3& Point) {
  // The caller must have checked that the joint record and its ModelJoint exist; neither is tested
  // here.
  TSimSubsystem& S = *Subsystem(I.Subs);
  TSimJoint& J = *JointRecord(I.IElem, I.Subs);
  V3 F{}, M{}, r{};
  CallSingleJointFrc(F.data(), M.data(), S.CurrentCoordinates(), S.CurrentVelocities(), I.IElem,
                     I.Subs);
  CallJointPtCalc(r.data(), S.CurrentCoordinates(), nullptr, I.Subs, I.IElem);
  // Force, moment and joint point come in the axes of the joint's first body. A Subsys1 of 0 means
  // that this body lies in the joint's own subsystem, so Subs takes its place.
  const M3 A = Orientation(J.Body1, J.Subsys1 >= 1 ? J.Subsys1 : I.Subs);
  F = MulT(A, F);
  v = F;
  // The lever must be turned into global axes before the product, since F is global already. With
  // F = (0, 0, 10) and a global lever (1, 0, 0), Cross(F, rg) adds (0, 10, 0) to the turned
  // moment.
  if (I.LocType == 1) {
    const V3 rg = MulT(A, r);
    v = Add(MulT(A, M), Cross(F, rg));
  }
  // The vector so far is the one for side 1; the second body gets the opposite one. The point is
  // the same for both sides.
  if (I.ActsOn == 2) v = Scale(v, -1);
  Point = GlobalPoint(J.Body1, J.Subsys1 >= 1 ? J.Subsys1 : I.Subs, r);
}

// The reaction vector of joint IElem with its signs, global axes.
V3 ReactionVector(const TVariableInfo& I, const TSimJoint& J) {
  V3 v = I.LocType == 0 ? V3(J.ReactionForce) : V3(J.ReactionMoment);
  // The two sign changes are independent and cancel: ActsOn 2 on a joint with a negative Direction
  // returns the stored reaction.
  if (I.ActsOn == 2) v = Scale(v, -1);
  if (J.Direction < 0) v = Scale(v, -1);
  return v;
}

// The Kd coefficient: the relative deviation of the force from the
// reference force in the last axis where the reference is not 0.
double Kd(const V3& F, const V3& F0) {
  double Value = 0;
  // Later axes overwrite earlier ones. With F0 = (0, 100, 200) and F = (0, 150, 220), y gives 0.5
  // and then z gives 0.1, so the result is 0.1. The threshold keeps a zero reference out of the
  // division, and without a usable axis the result is 0.
  for (size_t i = 0; i < 3; ++i)
    if (std::fabs(F0[i]) > 1e-20) Value = (F[i] - F0[i]) / F0[i];
  return Value;
}

// A special force of type 3 as a linear-force state (the coil spring).
struct TSpringState {
  // Force, Reference, Point and Moment are global and belong to the side chosen by ActsOn. The two
  // members ending in 1Axes are in the first body's axes and carry no side sign; they exist for
  // Kd.
  V3 Force{}, Reference{}, Point{}, Moment{}, Force1Axes{}, Reference1Axes{};
};
bool SpringState(const TVariableInfo& I, TSpringState& St) {
  auto* R = Record<TSimSpring>(ElementKind::SpecialForces, I.IElem, I.Subs);
  if (R == nullptr) return false;
  // A side without a body object uses the identity, so its attachment data are taken as global.
  const M3 A1 = R->BodyObj1 != nullptr ? M3(R->BodyObj1->Orientation()) : Identity();
  const M3 A2 = R->BodyObj2 != nullptr ? M3(R->BodyObj2->Orientation()) : Identity();
  const double Sign = I.ActsOn == 1 ? -1 : 1;
  // The record holds the force in global axes but the reference F0 in the first body's axes. The
  // force is turned here so that Kd compares like with like, axis by axis.
  St.Force1Axes = Mul(A1, R->Force);
  St.Reference1Axes = R->F0;
  St.Force = Scale(R->Force, Sign);
  St.Reference = Scale(MulT(A1, R->F0), Sign);
  // Point and moment come from the end that the force acts on, and each moment is turned by its
  // own body's orientation. The moments take no sign, because the record keeps one for each side.
  if (I.ActsOn == 1) {
    St.Point = R->BodyObj1 != nullptr ? V3(R->Pos1) : V3(R->Attach1);
    St.Moment = MulT(A1, R->Moment1);
  } else {
    St.Point = R->BodyObj2 != nullptr ? V3(R->Pos2) : V3(R->Attach2);
    St.Moment = MulT(A2, R->Moment2);
  }
  return true;
}

int32_t SpecialType(const TVariableInfo& I) {
  auto* E = dynamic_cast<TSpecialFrc*>(ModelElement(ElementKind::SpecialForces, I.IElem, I.Subs));
  // None also covers a number outside the model and an element of another class, so callers need
  // just this one test.
  return E != nullptr ? E->Kind : SpecialForceType::None;
}

// The force of a special force of another type than 3 for its local type,
// negated for ActsOn 1, and the record's point.
V3 SpecialForceVector(const TVariableInfo& I, int32_t Type, V3& Point) {
  auto* R = Record<TSimForce>(ElementKind::SpecialForces, I.IElem, I.Subs);
  V3 v{};
  Point = {};
  if (R == nullptr) return v;
  // The point is first that of the second side, whatever ActsOn says; a cam replaces it by its
  // contact point.
  Point = R->BodyObj2 != nullptr ? V3(R->Pos2) : V3(R->Attach2);
  // Combined friction and cam split their force into two parts chosen by LocType. Other types have
  // a single force, given for LocType 0; further LocTypes leave the vector zero.
  if (Type == SpecialForceType::ComboFriction) {
    if (auto* C = dynamic_cast<TSimComboFriction*>(R))
      v = I.LocType == 0 ? V3(C->AxialForce) : I.LocType == 1 ? V3(C->FrictionForce) : V3{};
  } else if (Type == SpecialForceType::Cam) {
    if (auto* C = dynamic_cast<TSimCam*>(R)) {
      v = I.LocType == 0 ? V3(C->NormalVector) : I.LocType == 1 ? V3(C->FrictionVector) : V3{};
      Point = C->ContactPoint;
    }
  } else if (I.LocType == 0) {
    v = R->Force;
  }
  return I.ActsOn == 1 ? Scale(v, -1) : v;
}

double ExpressionValue(TVariableInfo& I, V3& v) {
  auto* List = dynamic_cast<TOprList*>(I.OprList);
  // The vector is cleared before the list is tested, so an expression without an operation list
  // gives 0 and a zero vector.
  v = {};
  if (List == nullptr) return 0;
  double Scalar = 0;
  TVector3 Vector{};
  // One calculation fills the scalar and the vector, so both belong to the same evaluation.
  List->Calculate(0, 0, Scalar, Vector);
  v = In(Vector);
  return Scalar;
}

// Railway quantity LocType of wheelset IElem, wheel Component (0 left, 1
// right), from the vehicle's wheel-state record.
double RailwayValue(const TVariableInfo& I) {
  // Wheelsets count from 1 in the descriptor but from 0 in the wheel-state calls below.
  if (I.IElem < 1 || I.IElem > RailWheelCount() || I.Component < 0 || I.Component > 1) return 0;
  const int32_t w = I.IElem - 1, Side = I.Component, Code = I.LocType;
  const double* R = RailWheelState(w, Side);
  // A wheel without a state record reads as zeros, so the branches below need no null test.
  auto D = [R](int32_t k) { return R != nullptr ? R[k] : 0.0; };
  // The tables translate the variable's code into a position in the wheel record: code 3 reads
  // entry 5 and code 9 reads entry 17.
  static constexpr int32_t First[10] = {9, 10, 11, 5, 6, 3, 7, 8, 4, 17};
  double x = 0;
  if (Code >= 0 && Code <= 9) {
    x = D(First[Code]);
  } else if (Code >= 12 && Code <= 20 && Code != 17) {
    // Position 5 belongs to code 17, which the condition above keeps out, so its -1 is never used
    // as an index. Code 18 lands on position 6 and reads entry 30.
    static constexpr int32_t Second[9] = {39, 40, 23, 24, 25, -1, 30, 32, 33};
    x = D(Second[Code - 12]);
  } else if (Code >= 50 && Code <= 54) {
    static constexpr int32_t Third[5] = {12, 13, 14, 19, 20};
    x = D(Third[Code - 50]);
  } else if (Code >= 55 && Code <= 62) {
    // These codes follow the record without gaps, so an offset is enough: code 57 reads entry 43.
    x = D(41 + Code - 55);
  } else if (Code == 63) {
    x = D(38);
  } else if (Code == 64) {
    // This code is also in Flipped, so with ZDown the sign changes twice and entry 50 comes back
    // as stored.
    x = -D(50);
  } else if (Code >= 65 && Code <= 67) {
    static constexpr int32_t Fourth[3] = {34, 51, 52};
    x = D(Fourth[Code - 65]);
  } else if (Code == 68) {
    // The path coordinate belongs to the whole model, so it is the same for any valid wheelset and
    // wheel.
    x = PathCoordinate;
  } else if (Code >= 69 && Code <= 72) {
    x = D(53 + Code - 69);
  } else if (Code == 73) {
    // This is the ratio of codes 12 and 13, which read entries 39 and 40. A zero divisor gives 0,
    // and the left wheel gets the opposite sign. Both codes change sign with ZDown, so their ratio
    // does not and code 73 is not in Flipped.
    x = D(40) != 0 ? D(39) / D(40) : 0.0;
    if (Side == 0) x = -x;
  } else if (Code >= 101 && Code <= 104) {
    // Codes 101 to 104 become quantities 0 to 3 and are asked from the railway hook instead of the
    // wheel record.
    x = RailWheelSideQuantity(w, Code - 101, Side);
  } else if (Code == 105) {
    x = RailInternalSlip(w, Side) ? 1.0 : 0.0;
  } else if (Code >= 106 && Code <= 108) {
    x = D(57 + Code - 106);
  }
  // Quantities along y or z change sign with the z axis down.
  static constexpr int32_t Flipped[] = {1,  4,  7,  9,  12, 13, 20, 51, 55, 56,
                                        57, 58, 59, 60, 61, 62, 64, 66, 67};
  // The change is made once at the end, on the finished value, so a new code whose sign depends on
  // the axis direction has to be entered in Flipped as well.
  if (ZDown)
    for (const int32_t f : Flipped)
      if (f == Code) x = -x;
  return x;
}

// The value of every kind but the coordinates (whose subsystem is in the
// model); Vector receives the vector of the kinds that have one.
double KindValue(TVariableInfo& I, V3& Vector) {
  // Component selects what is returned as the scalar. Kinds that do not fill Vector leave the
  // zeros their caller put there.
  const int32_t c = I.Component;
  switch (I.Kind) {
    case vkReaction: {
      TSimJoint* J = JointRecord(I.IElem, I.Subs);
      // Without the reaction switch the stored reactions are not used and the value is 0. The
      // recording in VariableLists.cpp turns the switch on when one of its variables needs it.
      if (!RunState.Reactions || J == nullptr) return 0;
      const V3 v = ToReference(I.LocType == 0 ? V3(J->ReactionForce) : V3(J->ReactionMoment),
                               I.BdRef, I.SubRef);
      // The length is returned before the side and direction signs, so it stays positive.
      if (c >= 3) return Length(v);
      if (c < 0) return 0;
      double x = Component(v, c);
      if (I.ActsOn == 2) x = -x;
      if (J->Direction < 0) x = -x;
      return x;
    }
    case vkUserVariable:
      // Number 0 is readable here, although the check in VariableCheck.cpp accepts numbers from 1
      // only.
      return I.IElem >= 0 && I.IElem < UserVariableCount ? UserVariables[size_t(I.IElem)] : 0.0;
    case vkExpression:
      return ExpressionValue(I, Vector);
    case vkAppliedForce: {
      if (ModelElement(ElementKind::GeneralizedForces, I.IElem, I.Subs) == nullptr) return 0;
      V3 v = AppliedForceVector(I);
      // Vector keeps the global force without the sign of ActsOn. Only the three components need
      // the reference axes, since a rotation does not change the length.
      Vector = v;
      if (c >= 0 && c <= 2 && I.BdRef != 0) v = Mul(Orientation(I.BdRef, I.Subs), v);
      const double x = ComponentOrLength(v, c);
      return I.ActsOn == 1 ? -x : x;
    }
    case vkBipolarForce: {
      auto* R =
          ListRecord<TSimBipolarFrc>(BipolarForceList, ElementKind::BipolarForces, I.IElem, I.Subs);
      if (R == nullptr) return 0;
      // The vector is set before the component is looked at, so it is there even when the scalar
      // asked for is the argument or the rate of the law.
      Vector = I.ActsOn == 1 ? Scale(R->Force, -1) : V3(R->Force);
      if (c == 5) return R->Argument;
      if (c == 6) return R->Rate;
      // The signed law force is positive for side 1 and negated for the other side, while the
      // vector above is negated for side 1.
      if (c == 3 || c == 4) return I.ActsOn == 1 ? R->LawForce : -R->LawForce;
      if (c < 0 || c > 6) return 0;
      return Component(ToReference(Vector, I.BdRef, I.SubRef), c);
    }
    case vkLinearForce: {
      TBasicElement* E = ModelElement(ElementKind::LinearForces, I.IElem, I.Subs);
      if (E == nullptr) return 0;
      TVector3 Ang, Lin, Ref, Pt, Mom, F;
      LinearForceState(E, I.IElem, I.Subs, Ang, Lin, Ref, Pt, Mom, F, I.ActsOn);
      // The order of this array is the meaning of LocType: 0 force, 1 moment, 2 linear and 3
      // angular deflection. The range test must stay before the indexing.
      const V3 Vs[4] = {In(F), In(Mom), In(Lin), In(Ang)};
      if (I.LocType < 0 || I.LocType > 3) return 0;
      Vector = Vs[I.LocType];
      if (c >= 0 && c <= 2)
        return Component(I.LocType <= 1 ? ToReference(Vector, I.BdRef, I.SubRef) : Vector, c);
      if (c == 3) return Length(Vector);
      // Force and reference both carry the side sign, which cancels in the ratio, so Kd is the
      // same for both bodies.
      if (c == 5 && I.LocType == 0) return Kd(In(F), In(Ref));
      return 0;
    }
    case vkRelAngular: {
      int32_t s1 = 0;
      if (!RelativeBodies(I, s1)) return 0;
      double Angle = 0;
      // The services write straight into the caller's vector through this pointer.
      double* Out3 = Vector.data();
      if (I.LocType == 0)
        VxService::GetRelAng(I.Bd2, s1, I.IElem, I.Subs, I.BdRef, I.SubRef, Out3, &Angle,
                             I.LocTypeAdv == 1);
      else if (I.LocType == 1)
        VxService::GetRelVelAng(I.Bd2, s1, I.IElem, I.Subs, I.BdRef, I.SubRef, Out3);
      else if (I.LocType == 2)
        VxService::GetRelAccAng(I.Bd2, s1, I.IElem, I.Subs, I.BdRef, I.SubRef, Out3);
      // Only the angle call of LocType 0 sets Angle, so component 4 and above gives 0 for
      // velocities and accelerations.
      if (c >= 4) return Angle;
      return ComponentOrLength(Vector, c);
    }
    case vkRelLinear: {
      int32_t s1 = 0;
      if (!RelativeBodies(I, s1)) return 0;
      double Rate = 0;
      double* v = Vector.data();
      const double* P1 = I.Point1.Data();
      switch (I.LocType) {
        case 0:
          // LocType 0 measures with a zero point on the second body, and the descriptor itself is
          // changed for that. LocType 3 makes the same call with the stored Point2.
          I.Point2 = {};
          VxService::GetRelCoord(I.Bd2, s1, I.IElem, I.Subs, I.BdRef, I.SubRef, I.Point2.Data(), P1,
                                 v);
          break;
        case 3:
          VxService::GetRelCoord(I.Bd2, s1, I.IElem, I.Subs, I.BdRef, I.SubRef, I.Point2.Data(), P1,
                                 v);
          break;
        case 1:
          VxService::GetRelVeloc(I.Bd2, s1, I.IElem, I.Subs, I.BdRef, I.SubRef, P1, v);
          break;
        case 2:
          VxService::GetRelAcc(I.Bd2, s1, I.IElem, I.Subs, I.BdRef, I.SubRef, P1, v);
          break;
        case 4:
          VxService::GetRelVelPoints(I.Bd2, s1, I.IElem, I.Subs, I.BdRef, I.SubRef, I.Point2.Data(),
                                     P1, v, &Rate);
          break;
        case 5:
          VxService::GetRelAccPoints(I.Bd2, s1, I.IElem, I.Subs, I.BdRef, I.SubRef, I.Point2.Data(),
                                     P1, v, &Rate);
          break;
        default:
          return 0;
      }
      if (c >= 0 && c <= 2) return Component(Vector, c);
      if (c < 0) return 0;
      // The two-point velocities and accelerations (4 and 5) answer with the rate that the service
      // computed; the other types answer with the length of the vector.
      return I.LocType <= 3 ? Length(Vector) : Rate;
    }
    case vkRailway:
      return RailwayValue(I);
    case vkToTrack:
      return RailTrackRelativeValue(I);
    case vkStoredValue:
      // The value lies in the descriptor itself, so nothing of the model is read.
      return I.Value;
    case vkIdentifier: {
      if (I.IElem < 1 || I.IElem > ModelCount(ElementKind::Identifiers, I.Subs)) return 0;
      // Parameters has one row for each subsystem and is tested apart from the model's count,
      // because the two are separate containers. IElem = 3 in subsystem 2 reads Parameters[1][2].
      const size_t s = size_t(I.Subs - 1);
      if (s >= MainObject.Parameters.size() || size_t(I.IElem) > MainObject.Parameters[s].size())
        return 0;
      return MainObject.Parameters[s][size_t(I.IElem - 1)];
    }
    case vkSpecialForce: {
      const int32_t Type = SpecialType(I);
      if (Type == SpecialForceType::None) return 0;
      if (Type == SpecialForceType::Spring) {
        TSpringState St;
        if (!SpringState(I, St)) return 0;
        // The comparison needs the vectors in the first body's axes, where the reference is
        // stored; for a moment there is no such figure and the value is 0.
        if (c == 5) return I.LocType == 0 ? Kd(St.Force1Axes, St.Reference1Axes) : 0;
        V3 v = St.Force;
        if (I.LocType == 1 && c <= 3) v = ToReference(St.Moment, I.BdRef, I.SubRef);
        Vector = v;
        return ComponentOrLength(v, c);
      }
      V3 Point;
      V3 v = SpecialForceVector(I, Type, Point);
      // The length is taken in global axes; turning to the reference body would not change it.
      if (c > 2) return Length(v);
      if (c < 0) return 0;
      return Component(ToReference(v, I.BdRef, I.SubRef), c);
    }
    case vkBodyContacts: {
      TSimRigidBody* B = BodyOf(I.IElem, I.Subs);
      if (B == nullptr) return 0;
      TVec3 F, M;
      GetBodyContactForce(I.IElem, I.Subs, F, M);
      // Both the force and the moment are reversed before they are combined, so the moment about
      // Point1 changes sign as a whole.
      if (I.LocTypeAdv == 1) {
        F = Scale(F, -1);
        M = Scale(M, -1);
      }
      // Point1 is given in the body's axes and has to be global like F before it can serve as a
      // lever.
      const V3 r = MulT(B->Orientation(), In(I.Point1));
      // Adding Cross(F, r) moves the moment from the body's position to Point1. With F = (0, 0,
      // 10) and r = (1, 0, 0) the added part is (0, 10, 0). Another LocType than 1 or 2 gives
      // zeros.
      Vector = I.LocType == 1 ? V3(F) : I.LocType == 2 ? Add(M, Cross(F, r)) : V3{};
      const V3 v = I.BdRef > 0 ? ToReference(Vector, I.BdRef, I.SubRef) : Vector;
      return c > 2 ? Length(v) : c >= 0 ? Component(v, c) : 0;
    }
    case vkSingleContact: {
      TBasicElement* E = ModelElement(ElementKind::ContactForces, I.IElem, I.Subs);
      if (E == nullptr) return 0;
      TVec3 P, V;
      // LocType 0 passes index 0 in place of the descriptor's Index, so an Index left from another
      // choice has no effect.
      GetContactVectors(E, I.LocTypeAdv, I.LocType == 0 ? 0 : I.Index, P, V);
      // For these two choices the entries are handled as three separate numbers: they are not
      // turned to a reference body, Vector stays zero, and component 3 and above gives their sum
      // instead of a length.
      if (I.LocTypeAdv == 3 || I.LocTypeAdv == 4) {
        if (c >= 0 && c <= 2) return Component(V, c);
        return c >= 3 ? V[0] + V[1] + V[2] : 0;
      }
      Vector = V;
      return ComponentOrLength(ToReference(Vector, I.BdRef, I.SubRef), c);
    }
    case vkJointForce: {
      TSimJoint* J = JointRecord(I.IElem, I.Subs);
      // Both tests are the precondition of JointForceVector, which dereferences the joint without
      // asking.
      if (J == nullptr || J->ModelJoint == nullptr) return 0;
      V3 v, Point;
      JointForceVector(I, v, Point);
      return ComponentOrLength(ToReference(v, I.BdRef, I.SubRef), c);
    }
    case vkSteadyParam:
      // An empty std::function would throw when called, hence the test.
      return SteadyParamValue ? SteadyParamValue() : 0.0;
    default:
      return 0;
  }
}

// The global point of joint j (from 1): the library's joint point in the
// axes of the joint's first body.
V3 JointPoint(TSimSubsystem& S, int32_t j) {
  // The caller guarantees that j lies between 1 and the number of joints.
  TSimJoint& J = *S.Joints[size_t(j - 1)];
  V3 r{};
  CallJointPtCalc(r.data(), S.CurrentCoordinates(), nullptr, S.isubs, j);
  // A Subsys1 of 0 stands for the joint's own subsystem, as in JointForceVector.
  return GlobalPoint(J.Body1, J.Subsys1 >= 1 ? J.Subsys1 : S.isubs, r);
}

// An element's full name as the element services give it: from the root
// model, without the root's own name.
std::string ElementName(const TBasicElement* E, TVXSimpleObject* M) {
  // This starts from the element itself, so records that know their model element but not its
  // number can be named.
  if (E == nullptr || M == nullptr) return "";
  auto* Root = dynamic_cast<TVXSimpleObject*>(M->Root());
  std::string S;
  (Root != nullptr ? Root : M)->GetFullName(E, false, S);
  return S;
}

std::string BodyName(int32_t ibody, int32_t isubs) {
  return GetElementFullName(ElementKind::Bodies, ibody, isubs);
}

TFixedVector Named(const std::string& Name, const V3& Vector, const V3& Point, int32_t Kind) {
  TFixedVector F;
  F.Name = Name;
  F.Vector = Vector;
  F.Point = Point;
  F.Kind = Kind;
  return F;
}

// The same codes as VariableVectorKind returns for a force (7) and a moment (8); the two places
// have to change together.
constexpr int32_t fvForce = 7, fvMoment = 8;

// The side (1 or 2) on which joint J of subsystem s holds body b; 0 when it
// does not. Joints within one subsystem leave their body subsystems 0.
int32_t JointSide(const TSimJoint& J, int32_t b, int32_t s) {
  // Side 1 is tested first and wins if both sides match. The exception for 0 matters: without it
  // joints inside one subsystem would never match.
  if (J.Body1 == b && (J.Subsys1 == s || J.Subsys1 == 0)) return 1;
  if (J.Body2 == b && (J.Subsys2 == s || J.Subsys2 == 0)) return 2;
  return 0;
}

// The side (1 or 2) on which a two-body record touches body b of subsystem
// s; 0 when it does not.
int32_t Side(const TSimBiLinkElement& E, int32_t b, int32_t s) {
  // Here the subsystem must match exactly; unlike in JointSide, a 0 is not taken as the body's own
  // subsystem.
  if (E.Body1 == b && E.Subsys1 == s) return 1;
  if (E.Body2 == b && E.Subsys2 == s) return 2;
  return 0;
}

// Appends the vectors acting on body b of subsystem s, in three groups switched by Conditions: 0
// for weight and active forces, 1 for joint reactions, 2 for inertia. The caller must pass an
// existing body, since subsystem and body are dereferenced at once. The stored two-body forces,
// applied forces and primitive contacts are reversed when b is their first body.
void BodyVectors(const TVariableInfo& I, int32_t b, int32_t s, std::vector<TFixedVector>& List) {
  TSimSubsystem& S = *Subsystem(s);
  TSimRigidBody& B = *S.Body(b);
  const M3& A = B.Orientation();
  // The centre of mass is given in body axes; c is its global offset and P its global position,
  // where weight and inertia forces are attached.
  const V3 c = B.HasCentre ? MulT(A, B.Centre) : V3{};
  const V3 P = Add(B.Position(), c);
  // A Conditions list that is too short counts as switched off, so an empty one adds nothing.
  auto On = [&](size_t k) { return k < I.Conditions.size() && I.Conditions[k] == 1; };
  auto Text = [](int32_t Id, const std::string& Name) {
    return FormatText(LoadString(Id), {Name});
  };
  // The loops reuse this one descriptor and set the fields that the called helper reads, so a
  // helper that starts to read another field needs it set in each loop.
  TVariableInfo Q;  // the descriptor of one element's vector
  Q.Subs = s;
  if (On(0)) {
    // Gravity is taken from the first subsystem for bodies of all subsystems. With the vector (0,
    // 0, -1) and a mass of 1000 the weight is (0, 0, -9810).
    const std::array<double, 3>& g = SimSubsystems[1]->Gravity;
    List.push_back(Named(Text(133, BodyName(b, s)), Scale(V3(g), 9.81 * B.Mass), P, fvForce));
    for (int32_t j = 1; j <= int32_t(S.Joints.size()); ++j) {
      const TSimJoint& J = *S.Joints[size_t(j - 1)];
      const int32_t Sd = JointSide(J, b, s);
      if (Sd == 0 || J.ModelJoint == nullptr) continue;
      Q.IElem = j;
      // JointForceVector reverses the vector by ActsOn, so no further sign is applied to it here.
      Q.ActsOn = Sd;
      const std::string Name = GetElementFullName(ElementKind::Joints, j, s);
      for (int32_t L = 0; L <= 1; ++L) {
        Q.LocType = L;
        V3 v, Pt;
        JointForceVector(Q, v, Pt);
        // Zero joint forces and moments are left out, so a joint without a force adds no entries.
        if (Length(v) != 0)
          List.push_back(Named(Text(L == 0 ? 140 : 141, Name), v, Pt, L == 0 ? fvForce : fvMoment));
      }
    }
    for (auto& E : S.Elements) {
      auto* F = dynamic_cast<TSimForce*>(E.get());
      if (F == nullptr || F->ModelElement == nullptr) continue;
      const int32_t Sd = Side(*F, b, s);
      if (Sd == 0) continue;
      // The record's force is the one on its second body, so the first body gets the reverse,
      // together with its own attachment point.
      const double Sign = Sd == 1 ? -1 : 1;
      const V3 Pt = Sd == 1 ? V3(F->Pos1) : V3(F->Pos2);
      TVXSimpleObject* M = S.ModelObject;
      const std::string Name = ElementName(F->ModelElement, M);
      if (dynamic_cast<TSimBipolarFrc*>(F) != nullptr) {
        List.push_back(
            Named(LoadString(703) + " \"" + Name + "\"", Scale(F->Force, Sign), Pt, fvForce));
      } else if (dynamic_cast<TSimLFrc*>(F) != nullptr) {
        // The two moments are stored per side in the axes of that side's body. They are turned by
        // that orientation and take no sign, unlike the force.
        const M3 Ab =
            Sd == 1 ? Orientation(F->Body1, F->Subsys1) : Orientation(F->Body2, F->Subsys2);
        const V3 Mo = MulT(Ab, Sd == 1 ? V3(F->Moment1) : V3(F->Moment2));
        List.push_back(Named(Text(138, Name), Scale(F->Force, Sign), Pt, fvForce));
        if (Length(Mo) > 0) List.push_back(Named(Text(139, Name), Mo, Pt, fvMoment));
      }
    }
    // Applied forces through the library's routine, with the side's sign.
    for (int32_t n = 1; n <= ModelCount(ElementKind::GeneralizedForces, s); ++n) {
      auto* A = dynamic_cast<TBiLinkElement*>(ModelElement(ElementKind::GeneralizedForces, n, s));
      if (A == nullptr) continue;
      // b is at least 1, so the 0 for the base and the -1 for a foreign body never match it.
      const int32_t Sd = ModelBodyNumber(A->Body1, s) == b        ? 1
                         : ModelBodyNumber(A->GetBody2(), s) == b ? 2
                                                                  : 0;
      if (Sd == 0) continue;
      // PointVector holds the attachment points of side 1 and side 2 at 0 and 1, each in the axes
      // of its own body.
      const V3 Pt = GlobalPoint(b, s, In(A->PointVector[size_t(Sd - 1)]));
      const std::string Name = GetElementFullName(ElementKind::GeneralizedForces, n, s);
      Q.IElem = n;
      for (int32_t L = 0; L <= 1; ++L) {
        Q.LocType = L;
        // AppliedForceVector does not read ActsOn, so the value left in Q by the joint loop is
        // harmless and the side's sign is applied here.
        const V3 v = Scale(AppliedForceVector(Q), Sd == 1 ? -1 : 1);
        List.push_back(Named(Text(L == 0 ? 138 : 139, Name), v, Pt, L == 0 ? fvForce : fvMoment));
      }
    }
    // Contacts of primitives: normal and friction force, against the body
    // on the first side.
    for (int32_t k = 1; k <= SubsystemCount; ++k) {
      // The lists of all subsystems are searched, because a contact that touches this body may be
      // kept by another subsystem; Side then compares body and subsystem.
      auto It = SimSubsystems[size_t(k)]->ElementLists.find(SphereContactList);
      if (It == SimSubsystems[size_t(k)]->ElementLists.end()) continue;
      for (TSimBasicElement* E : It->second) {
        auto* C = dynamic_cast<TSimBasicContact*>(E);
        if (C == nullptr) continue;
        const int32_t Sd = Side(*C, b, s);
        if (Sd == 0) continue;
        const double Sign = Sd == 1 ? -1 : 1;
        TVXSimpleObject* M = SimSubsystems[size_t(k)]->ModelObject;
        const std::string Name = ElementName(C->ModelElement, M);
        List.push_back(
            Named(Name + " Normal", Scale(C->NormalVector, Sign), C->ContactPoint, fvForce));
        List.push_back(
            Named(Name + " Friction", Scale(C->FrictionVector, Sign), C->ContactPoint, fvForce));
      }
    }
    AddBodyContactVectors(List, b, s);
  }
  if (On(1)) {
    for (int32_t j = 1; j <= int32_t(S.Joints.size()); ++j) {
      const TSimJoint& J = *S.Joints[size_t(j - 1)];
      const int32_t Sd = JointSide(J, b, s);
      // Reactions are listed only while they are being computed, the same condition as for the
      // value of kind vkReaction.
      if (Sd == 0 || !RunState.Reactions) continue;
      Q.ActsOn = Sd;
      const std::string Name = GetElementFullName(ElementKind::Joints, j, s);
      // Force and moment share the joint point, so it is computed once before the two are added.
      const V3 Pt = JointPoint(S, j);
      for (int32_t L = 0; L <= 1; ++L) {
        Q.LocType = L;
        List.push_back(Named(Text(L == 0 ? 136 : 137, Name), ReactionVector(Q, J), Pt,
                             L == 0 ? fvForce : fvMoment));
      }
    }
  }
  if (On(2)) {
    const V3& w = B.AngularVelocity();
    const V3& e = B.AngularAcceleration();
    V3 a = B.Acceleration();
    // The acceleration is moved from the body's origin to its mass centre. With c = (1, 0, 0), w =
    // (0, 0, 2) and no angular acceleration the added part is (-4, 0, 0).
    if (B.HasCentre) a = Add(a, Add(Cross(e, c), Cross(w, Cross(w, c))));
    // The inertia matrix is in body axes while w and e are global, so it is turned into global
    // axes before the products.
    const M3 Jg = MatMul(Transpose(A), MatMul(B.Inertia, A));
    // The inertia force is the negated mass times acceleration: a mass of 2 with a = (0, 0, 3)
    // gives (0, 0, -6). The moment below likewise negates the sum of Jg e and the gyroscopic term.
    List.push_back(Named(Text(134, BodyName(b, s)), Scale(a, -B.Mass), P, fvForce));
    List.push_back(Named(Text(135, BodyName(b, s)),
                         Scale(Add(Mul(Jg, e), Cross(w, Mul(Jg, w))), -1), P, fvMoment));
  }
}

}  // namespace

// Reads the state of a linear force from its simulation record, which is found by the model
// element's address. Force, reference, moment and point belong to the side chosen by ActsOn, in
// global axes; the two deflection vectors come as stored, without a side sign.
void LinearForceState(TBasicElement* Element, int32_t IElem, int32_t Subs, TVector3& AngularVector,
                      TVector3& LinearVector, TVector3& ReferenceForce, TVector3& Point,
                      TVector3& Moment, TVector3& Force, int32_t ActsOn) {
  // These three are cleared first, so a force without a record shows no force, moment or point.
  Point = Moment = Force = {};
  TSimLFrc* R = nullptr;
  if (TSimSubsystem* S = Subsystem(Subs); S != nullptr && Element != nullptr) {
    const auto It = S->ElementLists.find(LinearForceList);
    if (It != S->ElementLists.end())
      for (TSimBasicElement* E : It->second)
        if (E->ModelElement == Element) R = static_cast<TSimLFrc*>(E);
  }
  (void)IElem;
  if (R == nullptr) return;
  const M3 A1 = R->BodyObj1 != nullptr ? M3(R->BodyObj1->Orientation()) : Identity();
  const M3 A2 = R->BodyObj2 != nullptr ? M3(R->BodyObj2->Orientation()) : Identity();
  const double Sign = ActsOn == 1 ? -1 : 1;
  Force = Out(Scale(R->Force, Sign));
  // F0 is kept in the first body's axes, so it is turned to global and given the same sign as the
  // force before the two can be compared.
  ReferenceForce = Out(Scale(MulT(A1, R->F0), Sign));
  LinearVector = Out(R->Deflection);
  AngularVector = Out(R->Rotation);
  if (ActsOn == 1) {
    // A side without a body has no moving position, so its attachment point is used as the global
    // one.
    Point = Out(R->BodyObj1 != nullptr ? V3(R->Pos1) : V3(R->Attach1));
    Moment = Out(MulT(A1, R->Moment1));
  } else {
    Point = Out(R->BodyObj2 != nullptr ? V3(R->Pos2) : V3(R->Attach2));
    Moment = Out(MulT(A2, R->Moment2));
  }
}

double GetVariableValue(TVariableInfo& Info, TVector3& Vector) {
  // Expressions come before the subsystem test because they are computed from their operation list
  // and need no valid Subs.
  if (Info.Kind == vkExpression) {
    V3 v{};
    const double x = ExpressionValue(Info, v);
    Vector = Out(v);
    return x;
  }
  TSimSubsystem* S = Subsystem(Info.Subs);
  // This applies to the remaining kinds alike: even a user variable gives 0 when Subs is not in
  // the model.
  if (S == nullptr) return 0;
  if (Info.Kind == vkCoordinate) {
    // The most common variable, read at every output step: straight from
    // the state arrays.
    Vector = {};
    // For IElem = 0 the unsigned index wraps to a huge number, but the next line returns before it
    // is used.
    const size_t i = size_t(Info.IElem) - 1;
    if (Info.IElem < 1 || Info.IElem > S->NCoords) return 0;
    // LocType chooses coordinate, velocity or acceleration; another value leaves A null and gives
    // 0. The size is tested as well, since NCoords and the array lengths are separate.
    const std::vector<double>* A = Info.LocType == 0   ? &S->Coords
                                   : Info.LocType == 1 ? &S->Velocities
                                   : Info.LocType == 2 ? &S->Accelerations
                                                       : nullptr;
    return A != nullptr && i < A->size() ? (*A)[i] : 0.0;
  }
  V3 v{};
  // The vector starts as zeros, so a kind that does not fill it reports a zero vector along with
  // its value.
  const double x = KindValue(Info, v);
  Vector = Out(v);
  return x;
}

// Gives the scalar value together with the vector to draw and its global starting point. The
// scalar comes from GetVariableValue; the vector is worked out again per kind, because the value
// may be expressed in a reference body's axes while a drawn vector has to match the scene. Kinds
// without a vector return their value with zeros.
double GetModelVariableVector(TVariableInfo& I, TVector3& Vector, TVector3& Point) {
  Vector = Point = {};
  if (I.Kind != vkExpression && Subsystem(I.Subs) == nullptr) return 0;
  TVector3 Scratch;
  // The scalar is taken first; its vector in Scratch is used below for expressions alone.
  const double Value = GetVariableValue(I, Scratch);
  V3 v{}, p{};
  switch (I.Kind) {
    case vkReaction: {
      TSimJoint* J = JointRecord(I.IElem, I.Subs);
      if (!RunState.Reactions || J == nullptr || J->ModelJoint == nullptr) break;
      // Here both signs are applied to the whole vector, while KindValue applies them to the
      // chosen component.
      v = ReactionVector(I, *J);
      // A rod acts on each body at its own end: the attachment point of the
      // side the reaction acts on.
      if (const TSimCutRod* R = RodRecord(*Subsystem(I.Subs), J->ModelJoint))
        p = I.ActsOn == 2 ? GlobalPoint(R->Body2, R->Subsys2, R->Attach2)
                          : GlobalPoint(R->Body1, R->Subsys1, R->Attach1);
      else
        p = JointPoint(*Subsystem(I.Subs), I.IElem);
      break;
    }
    case vkExpression:
      // An expression has no place in the model, so its point stays zero.
      v = In(Scratch);
      break;
    case vkAppliedForce: {
      if (ModelElement(ElementKind::GeneralizedForces, I.IElem, I.Subs) == nullptr) break;
      // A force linked to a body outside its model acts on its first body.
      auto* A = dynamic_cast<TBiLinkElement*>(
          ModelElement(ElementKind::GeneralizedForces, I.IElem, I.Subs));
      // This local flag hides the global External body within the case.
      const bool External = A != nullptr && A->ExternalLink;
      v = AppliedForceVector(I);
      // A force the library gives in the axes of its subsystem is turned into
      // the scene's axes with the subsystem's placement (a force in a body's
      // axes came out global already: the body's orientation holds it).
      if (TSimSubsystem* S = Subsystem(I.Subs); S->Rotated && ForceAxesBody(I) == 0)
        v = Mul(M3(S->Rotation), v);
      // Normally ActsOn 1 reverses the force. With an external link the force belongs to the first
      // body, so the roles swap and ActsOn 2 reverses it.
      if ((I.ActsOn == 1 && !External) || (I.ActsOn == 2 && External)) v = Scale(v, -1);
      // The attachment point on that body (the library computes the force;
      // the model element knows the points).
      if (A != nullptr) {
        // Index and body must be chosen together: an external link uses point 0 with Body1, the
        // usual case point 1 with the second body. A body the subsystem does not hold becomes 0,
        // so its point is placed by the subsystem's frame.
        const int32_t k = External ? 0 : 1;
        const int32_t Body = ModelBodyNumber(External ? A->Body1 : A->GetBody2(), I.Subs);
        p = GlobalPoint(std::max(Body, 0), I.Subs, In(A->PointVector[size_t(k)]));
      }
      break;
    }
    case vkBipolarForce: {
      auto* R =
          ListRecord<TSimBipolarFrc>(BipolarForceList, ElementKind::BipolarForces, I.IElem, I.Subs);
      if (R == nullptr) break;
      v = I.ActsOn == 1 ? Scale(R->Force, -1) : V3(R->Force);
      // The arrow starts at the end of the element on which the force acts, matching the sign
      // chosen above.
      p = I.ActsOn == 1 ? R->Pos1 : R->Pos2;
      break;
    }
    case vkLinearForce: {
      TBasicElement* E = ModelElement(ElementKind::LinearForces, I.IElem, I.Subs);
      if (E == nullptr) break;
      TVector3 Ang, Lin, Ref, Pt, Mom, F;
      LinearForceState(E, I.IElem, I.Subs, Ang, Lin, Ref, Pt, Mom, F, I.ActsOn);
      // LocTypes other than 1 show the force, including those whose scalar value is a deflection.
      v = I.LocType == 1 ? In(Mom) : In(F);
      p = In(Pt);
      break;
    }
    case vkRelAngular:
    case vkRelLinear: {
      int32_t s1 = 0;
      if (!RelativeBodies(I, s1)) break;
      TSimRigidBody* B = BodyOf(I.IElem, I.Subs);
      double Angle = 0, Rate = 0;
      const double* P1 = I.Point1.Data();
      if (I.Kind == vkRelAngular) {
        // RelativeBodies has accepted IElem as a body of Subs, so B can be used without a test.
        // Angular vectors start at the body's origin.
        p = B->Position();
        if (I.LocType == 0)
          VxService::GetRelAng(I.Bd2, s1, I.IElem, I.Subs, 0, I.Subs, v.data(), &Angle,
                               I.LocTypeAdv == 1);
        else if (I.LocType == 1)
          VxService::GetRelVelAng(I.Bd2, s1, I.IElem, I.Subs, 0, I.Subs, v.data());
        else if (I.LocType == 2)
          VxService::GetRelAccAng(I.Bd2, s1, I.IElem, I.Subs, 0, I.Subs, v.data());
        break;
      }
      // Types 0 to 2 describe a point of body IElem, so the arrow starts at Point1. Types 3 to 5
      // relate two points, and the arrow starts at Point2 on body Bd2.
      if (I.LocType <= 2) {
        p = GlobalPoint(I.IElem, I.Subs, In(I.Point1));
      } else {
        p = GlobalPoint(I.Bd2, s1, In(I.Point2));
      }
      switch (I.LocType) {
        case 0:
          I.Point2 = {};
          VxService::GetRelCoord(I.Bd2, s1, I.IElem, I.Subs, I.BdRef, I.SubRef, I.Point2.Data(), P1,
                                 v.data());
          break;
        case 1:
          // Reference body 0 is passed instead of the descriptor's BdRef, so the arrow does not
          // depend on the axes chosen for the value.
          VxService::GetRelVeloc(I.Bd2, s1, I.IElem, I.Subs, 0, I.Subs, P1, v.data());
          break;
        case 2:
          VxService::GetRelAcc(I.Bd2, s1, I.IElem, I.Subs, 0, I.Subs, P1, v.data());
          break;
        case 3:
          VxService::GetRelCoord(I.Bd2, s1, I.IElem, I.Subs, 0, I.Subs, I.Point2.Data(), P1,
                                 v.data());
          break;
        case 4:
          VxService::GetRelVelPoints(I.Bd2, s1, I.IElem, I.Subs, 0, I.Subs, I.Point2.Data(), P1,
                                     v.data(), &Rate);
          break;
        case 5:
          VxService::GetRelAccPoints(I.Bd2, s1, I.IElem, I.Subs, 0, I.Subs, I.Point2.Data(), P1,
                                     v.data(), &Rate);
          break;
        default:
          break;
      }
      break;
    }
    case vkSpecialForce: {
      const int32_t Type = SpecialType(I);
      if (Type == SpecialForceType::Spring) {
        TSpringState St;
        if (!SpringState(I, St)) break;
        v = I.LocType == 1 ? St.Moment : St.Force;
        p = St.Point;
      } else if (Type != SpecialForceType::None) {
        // SpecialForceVector writes p as well, so the point matches the type of force: the contact
        // point for a cam, the second side's point otherwise.
        v = SpecialForceVector(I, Type, p);
      }
      break;
    }
    case vkBodyContacts: {
      TSimRigidBody* B = BodyOf(I.IElem, I.Subs);
      if (B == nullptr) break;
      TVec3 F, M;
      GetBodyContactForce(I.IElem, I.Subs, F, M);
      const V3 r = MulT(B->Orientation(), In(I.Point1));
      p = Add(B->Position(), r);
      v = I.LocType == 1 ? V3(F) : I.LocType == 2 ? Add(M, Cross(F, r)) : V3{};
      // Reversing the finished vector equals reversing F and M beforehand, as KindValue does,
      // because both formulas are linear in them.
      if (I.LocTypeAdv == 1) v = Scale(v, -1);
      break;
    }
    case vkSingleContact: {
      TBasicElement* E = ModelElement(ElementKind::ContactForces, I.IElem, I.Subs);
      if (E == nullptr) break;
      TVec3 P, V;
      // The same arguments as in KindValue, so vector and value describe the same contact; here
      // the point is used too.
      GetContactVectors(E, I.LocTypeAdv, I.LocType == 0 ? 0 : I.Index, P, V);
      v = V;
      p = P;
      break;
    }
    case vkUserVector:
      // User vectors are counted from 1. KindValue has no case for this kind, so the returned
      // value is 0 while vector and point are filled.
      if (I.IElem >= 1 && size_t(I.IElem) <= UserVectors.size()) {
        v = UserVectors[size_t(I.IElem - 1)].Vector;
        p = UserVectors[size_t(I.IElem - 1)].Point;
      }
      break;
    case vkJointForce: {
      TSimJoint* J = JointRecord(I.IElem, I.Subs);
      if (J == nullptr || J->ModelJoint == nullptr) break;
      JointForceVector(I, v, p);
      break;
    }
    // A kind without a case keeps its scalar and returns zero vectors.
    default:
      break;
  }
  Vector = Out(v);
  Point = Out(p);
  return Value;
}

std::vector<TFixedVector> GetContactForceVectors(const TVariableInfo& Info) {
  std::vector<TFixedVector> List;
  // The two kinds differ in source: vkBodyContacts lists the contact forces on one body,
  // vkBodyVectors the groups chosen by Conditions for a set of bodies. Other kinds give an empty
  // list.
  if (Info.Kind == vkBodyContacts) {
    if (BodyOf(Info.IElem, Info.Subs) == nullptr) return List;
    AddBodyContactVectors(List, Info.IElem, Info.Subs);
    if (IsRailwayModel && SimHooks.RailwayForceVectors)
      SimHooks.RailwayForceVectors(List, Info.IElem, Info.Subs);
    // The reversal comes last, so it also covers the vectors that the railway hook has added.
    if (Info.LocTypeAdv == 1)
      for (TFixedVector& F : List) F.Vector = Scale(F.Vector, -1);
  } else if (Info.Kind == vkBodyVectors) {
    for (const int32_t Global : Info.BodySet) {
      // Bodies of the whole model, numbered over the subsystems in order.
      int32_t b = Global;
      // The global number is reduced by the body count of each subsystem passed. With 3 and 5
      // bodies, number 6 becomes body 3 of subsystem 2. A number below 1 or beyond the last body
      // adds nothing.
      for (int32_t s = 1; s <= SubsystemCount && b >= 1; ++s) {
        const int32_t nb = SimSubsystems[size_t(s)]->BodyCount;
        if (b <= nb) {
          BodyVectors(Info, b, s, List);
          break;
        }
        b -= nb;
      }
    }
  }
  return List;
}

// Returns the code of the kind of vector a descriptor yields, 0 for none. Code 9 marks the
// variables that GetContactForceVectors answers with a list, 7 and 8 a single force or moment.
int32_t VariableVectorKind(const TVariableInfo& Info) {
  const int32_t L = Info.LocType;
  switch (Info.Kind) {
    case vkRelAngular:
      // Angle, angular velocity and angular acceleration get 4, 5 and 6.
      return L >= 0 && L <= 2 ? 4 + L : 0;
    case vkRelLinear:
      switch (L) {
        case 0:
          return 1;
        case 1:
        // The two-point velocity shares the code of the plain one, as the two-point acceleration
        // does below; the two-point coordinate has its own code 10.
        case 4:
          return 2;
        case 2:
        case 5:
          return 3;
        case 3:
          return 10;
        default:
          return 0;
      }
    case vkReaction:
    case vkAppliedForce:
    case vkLinearForce:
    case vkJointForce:
      return L == 0 ? 7 : L == 1 ? 8 : 0;
    case vkBipolarForce:
    case vkSingleContact:
      return 7;
    case vkSpecialForce: {
      if (Subsystem(Info.Subs) == nullptr) return 0;
      const int32_t Type = SpecialType(Info);
      if (Type == SpecialForceType::None) return 0;
      // Special forces other than the spring yield forces for either local type, so LocType is not
      // asked.
      if (Type != SpecialForceType::Spring) return 7;
      return L == 0 ? 7 : L == 1 ? 8 : 0;
    }
    case vkBodyContacts:
      return L == 0 ? 9 : L == 1 ? 7 : L == 2 ? 8 : 0;
    case vkUserVector:
      // A user vector carries its own code, set with its data, so it is looked up with the same
      // range test as the vector itself.
      return Info.IElem >= 1 && size_t(Info.IElem) <= UserVectors.size()
                 ? UserVectors[size_t(Info.IElem - 1)].Kind
                 : 0;
    case vkBodyVectors:
      return 9;
    default:
      return 0;
  }
}

// Connects the variables to the simulation model: the value and vector hooks lead to the functions
// above, and the check and naming services are installed along with them. The lambda for the value
// drops the vector, as its callers want the number alone.
void InstallVariableServices() {
  SetVariableValueHook([](TVariableInfo& Info) {
    TVector3 Vector;
    return GetVariableValue(Info, Vector);
  });
  SetVariableVectorHook([](TVariableInfo& Info, TVector3& Vector, TVector3& Point) {
    return GetModelVariableVector(Info, Vector, Point);
  });
  // The check of variables against the model and the model's names for them.
  InstallVariableCheck();
  InstallVariableNameServices();
}
