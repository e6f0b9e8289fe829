/*
 * Computes forces that follow a scalar law, along the line between two body points or in one joint
 * coordinate. Registered factories build the elements, SetLawKind attaches the law, and Evaluate
 * measures argument and rate and stores the law's answer in LawForce, LawDx and LawDv. The bipolar
 * force is applied to the bodies right there; the joint force is just stored, and GetJFrc hands it
 * out by its position in the subsystem's list. Evaluate therefore has to run before GetJFrc for
 * the value to be current.
 */
#include "sim/binding/ForceElements.h"

#include <cmath>

#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "model/BipolarForces.h"
#include "model/ElementaryTransforms.h"
#include "model/ForceLaws.h"
#include "model/Joints.h"
#include "model/ModelTime.h"
#include "model/VXObject.h"
#include "modellib/CommonData.h"
#include "sim/binding/ElementKeys.h"
#include "sim/binding/ElementServices.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimMath.h"
#include "sim/binding/SimServices.h"
#include "sim/binding/SubsystemTrees.h"
#include "sim/errors/ErrorCodes.h"

using namespace simmath;

void TSimCustomScalarFrc::Prepare() {
  TSimBiLinkElement::Prepare();
  if (Law) Law->Prepare();
}

// On failure Law is null and the element disabled, so callers must test the result before touching
// Law, as both overrides do. An external law fails without a library, since nothing could answer
// it.
bool TSimCustomScalarFrc::SetLawKind(int32_t Kind, bool NoLibrary) {
  LawKind = Kind;
  Law = (Kind == ForceLaw::External && NoLibrary) ? nullptr : MakeScalarForce(Kind, LawData);
  if (!Law) {
    Enabled = false;
    return false;
  }
  MainObject.RegisterLaw(MainObject.ElementFullName(ModelElement), Law.get());
  Law->SetOwner(this);
  OnStepDone = Law->OnStepDone;
  OnReset = Law->OnReset;
  if (NoLibrary) Law->Compile();
  return true;
}

// Bipolar force.

TSimBipolarFrc::TSimBipolarFrc(TBasicElement* AModelElement) : TSimCustomScalarFrc(AModelElement) {
  // LawData is borrowed from the model element, which keeps ownership; SetLawKind builds the law
  // from it, so it is set already in the constructor.
  if (auto* B = dynamic_cast<TBFrc*>(AModelElement)) LawData = B->Law.get();
  if (auto* M = dynamic_cast<TVXSimpleObject*>(TBasicElement::GetModelObject(AModelElement)))
    Number =
        M->IndexOfElement(ElementKind::BipolarForces, AModelElement);  // from 1, as the library
}

bool TSimBipolarFrc::SetLawKind(int32_t Kind, bool NoLibrary) {
  if (!TSimCustomScalarFrc::SetLawKind(Kind, NoLibrary)) return false;
  Law->SetNumber(Number);
  return true;
}

double TSimBipolarFrc::GetArgument() {
  UpdateAttachPoints(true, true);
  const V3 e = Sub(Pos2, Pos1);
  return std::sqrt(Dot(e, e));
}

void TSimBipolarFrc::Evaluate() {
  Force = {};
  Argument = GetArgument();
  Rate = 0;
  // Coinciding points define no direction, and the division below would give infinite or NaN
  // components; force and rate are left at 0.
  if (Argument < 1e-25) {
    LawForce = 0;
    return;
  }
  // The unit vector points from point 1 to point 2, so Rate is positive while the points move
  // apart. A side without a body object counts as being at rest.
  const V3 e = Scale(Sub(Pos2, Pos1), 1.0 / Argument);
  TVec3 v1{}, v2{};
  if (BodyObj1 != nullptr) BodyObj1->PointVelocity(Attach1, v1, false, PointIndex1);
  if (BodyObj2 != nullptr) BodyObj2->PointVelocity(Attach2, v2, false, PointIndex2);
  Rate = Dot(Sub(v2, v1), e);
  if (!Enabled || !Law) return;
  LawForce = LawDx = LawDv = 0;
  Law->GetForce(LawForce, LawDx, Argument, Rate, ModelTime, LawDv);
  Force = Scale(e, LawForce);
  // Body 2 takes the force at its point, body 1 the reaction at its own.
  const double NoMoment[3] = {0, 0, 0};
  // A positive LawForce pushes the points apart. With e = (1, 0, 0) and LawForce = -10, body 2
  // gets (-10, 0, 0) and body 1 gets (10, 0, 0), drawing them together.
  if (Body2 > 0) {
    VxService::AddForceToBodyAtPoint(0, 0, Body2, Subsys2, Attach2.data(), Force.data(), NoMoment,
                                     1);
  }
  if (Body1 > 0) {
    const V3 Minus = Scale(Force, -1);
    VxService::AddForceToBodyAtPoint(0, 0, Body1, Subsys1, Attach1.data(), Minus.data(), NoMoment,
                                     1);
  }
  if (!Stiff || !LawJacobian) return;
  // With step factors 0.01 for velocity and 0.0001 for position, LawDv = -50 and LawDx = -1000
  // give k = 0.5 + 0.1 = 0.6. The negated test below skips a zero or negative k and also a NaN.
  const double k = -VelocityStepFactor * LawDv - PositionStepFactor * LawDx;
  if (!(k > 1e-20)) return;
  // Moment arm of the unit force about the origin. Pos2 - Pos1 is parallel to e, so Pos2 would
  // give the same vector, and one set of blocks serves both bodies.
  const V3 r = Cross(Pos1, e);
  auto Outer = [k](const V3& a, const V3& b) {
    TMat3 m;
    for (size_t i = 0; i < 3; ++i)
      for (size_t j = 0; j < 3; ++j) m[3 * i + j] = k * a[i] * b[j];
    return m;
  };
  // Order of the blocks: e-e, e-r, r-e, r-r, each a row-major 3x3 matrix scaled by k.
  std::array<TMat3, 4> Block{Outer(e, e), Outer(e, r), Outer(r, e), Outer(r, r)};
  std::array<TMat3, 4> Negative = Block;
  for (auto& m : Negative)
    for (double& x : m) x = -x;
  if (Body1 > 0 && BodyObj1 != nullptr) BodyObj1->AddCoupling(Body1, Subsys1, Block);
  if (Body2 > 0 && BodyObj2 != nullptr) BodyObj2->AddCoupling(Body2, Subsys2, Block);
  // The cross terms carry the opposite sign, so equal motion of both bodies cancels and just their
  // relative motion counts. They need two numbered bodies with objects.
  if (Body1 > 0 && Body2 > 0 && BodyObj1 != nullptr && BodyObj2 != nullptr) {
    BodyObj2->AddCoupling(Body1, Subsys1, Negative);
    BodyObj1->AddCoupling(Body2, Subsys2, Negative);
  }
}

// Joint force.

TSimJointFrc::TSimJointFrc(TSimSubsystem* S, TBasicElement* AModelElement, int32_t Code)
    : TSimCustomScalarFrc(AModelElement), Subsystem(S) {
  Number = Code;
  if (auto* D = dynamic_cast<TETtvrv*>(AModelElement)) LawData = D->ForceLaw.get();
  if (auto* E = dynamic_cast<TET*>(AModelElement))
    if (TETtvrv* D = E->Tvrv()) LawData = D->ForceLaw.get();
}

bool TSimJointFrc::SetLawKind(int32_t Kind, bool NoLibrary) {
  // The joint and the coordinate within it are coded in the number.
  const int32_t Rest = Number % 10000000;
  const int32_t j = (Rest - 11001) / 1000;
  const int32_t c = Number / 10000000;
  CoordIndex = 0;
  Joint = nullptr;
  JointCoord = c;
  // The record of the model's joint j (the records may follow another
  // order). A joint to the outside has no coordinate of this subsystem: its
  // law sees 0 and no rate.
  if (Subsystem != nullptr && j >= 0)
    if (auto* J = dynamic_cast<TJoint*>(
            Subsystem->ModelObject->ElementByIndex(j, ElementKind::Joints, false)))
      for (auto& R : Subsystem->Joints)
        if (R->ModelJoint == J) {
          if (R->HasState()) Joint = R.get();
          break;
        }
  ShiftCoordinate();
  if (!TSimCustomScalarFrc::SetLawKind(Kind, NoLibrary)) return false;
  // The law gets the number without the coordinate part, 13001 in the example above.
  Law->SetNumber(Rest);
  return true;
}

void TSimJointFrc::ShiftCoordinate() {
  // JointCoord and CoordIndex count from 1, so FirstCoord is the number of coordinates before the
  // joint: 4 and 2 give 6, read as X[5]. 0 means no coordinate.
  CoordIndex = Joint != nullptr ? Joint->FirstCoord + JointCoord : 0;
}

double TSimJointFrc::GetArgument() {
  if (Subsystem == nullptr || CoordIndex < 1) return 0;
  // While StoredStateFlag is set the predictor state is read, if there is one. Evaluate picks the
  // velocities by the same rule, so argument and rate belong to the same state.
  const auto& X = StoredStateFlag && !Subsystem->PredictorCoords.empty()
                      ? Subsystem->PredictorCoords
                      : Subsystem->Coords;
  return size_t(CoordIndex) <= X.size() ? X[size_t(CoordIndex - 1)] : 0;
}

void TSimJointFrc::Evaluate() {
  Argument = GetArgument();
  Rate = 0;
  if (Subsystem != nullptr && CoordIndex >= 1) {
    const auto& V = StoredStateFlag && !Subsystem->PredictorVelocities.empty()
                        ? Subsystem->PredictorVelocities
                        : Subsystem->Velocities;
    if (size_t(CoordIndex) <= V.size()) Rate = V[size_t(CoordIndex - 1)];
  }
  // Cleared before the test, so a disabled element reports 0 through GetJFrc and not its last
  // force.
  LawForce = LawDx = LawDv = 0;
  if (Enabled && Law) Law->GetForce(LawForce, LawDx, Argument, Rate, ModelTime, LawDv);
}

namespace {

// An element without a law is kept disabled and reported once, when it is
// built.
void ReportNoLaw(TBasicElement* E, int32_t Kind) {
  const std::string Name = E != nullptr ? E->GetName() : "";
  LoggedMessageDlg(FormatText(LoadString(90461), {Name, std::to_string(Kind)}), mtWarning,
                   TMsgDlgButtons{mbOK});
}

std::vector<TSimBasicElement*>* ListOf(int32_t isubs, const char* Name) {
  if (isubs < 1 || isubs > SubsystemCount || size_t(isubs) >= SimSubsystems.size() ||
      !SimSubsystems[size_t(isubs)])
    return nullptr;
  auto& Lists = SimSubsystems[size_t(isubs)]->ElementLists;
  auto It = Lists.find(Name);
  return It == Lists.end() ? nullptr : &It->second;
}

}  // namespace

namespace VxService {

void InitJFrc(integer) {}

void GetJFrc(integer isubs, integer k, real_& value) {
  value = 0;
  if (isubs < 1 || isubs > SubsystemCount) {
    ReportError(RunCodes::BadSubsystemNumber, "GetJFrc", ErrorKind::Error);
    SetRunCode(RunCodes::StoppedByModel);
    return;
  }
  std::vector<TSimBasicElement*>* L = ListOf(isubs, JointForceList);
  // k counts from 1 in the order of the list; a subsystem without joint forces gets the same error
  // as a number out of range.
  if (L == nullptr || k < 1 || k > int32_t(L->size())) {
    ReportError(RunCodes::BadCoordinateNumber, "GetJFrc", ErrorKind::Error);
    SetRunCode(RunCodes::StoppedByModel);
    return;
  }
  // The unchecked cast relies on the list under JointForceList holding nothing but TSimJointFrc
  // objects.
  value = static_cast<TSimJointFrc*>((*L)[size_t(k - 1)])->LawForce;
}

}  // namespace VxService

void InstallForceElements() {
  for (int32_t Type = -1; Type <= 12; ++Type) {
    RegisterSimElementClass(ElementKind::BipolarForces, Type,
                            {BipolarForceList,
                             [Type](TSimSubsystem* S, TBasicElement* E) {
                               auto F = std::make_unique<TSimBipolarFrc>(E);
                               // The element is returned even without a law, so it keeps its place
                               // in the list and the numbers of the later ones stay right.
                               if (!F->SetLawKind(Type, S->NoLibrary)) ReportNoLaw(E, Type);
                               return std::unique_ptr<TSimBasicElement>(std::move(F));
                             },
                             // The force law is evaluated here with a library
                             // too: its keys are computed, except those of an
                             // outside law, which only a library answers.
                             [Type](TBasicElement& E) {
                               auto* B = dynamic_cast<TBFrc*>(&E);
                               return B != nullptr && B->Law && Type != ForceLaw::External
                                          ? KeysOf(*B->Law)
                                          : std::vector<std::string>{};
                             }});
    RegisterSimElementClass(
        ElementKind::Joints, Type,
        {JointForceList, [Type](TSimSubsystem* S, TBasicElement* E) {
           // The code is the last entry of JointForceCodes at this moment, so it must be appended
           // before its element is built.
           const int32_t Code = S->JointForceCodes.empty() ? 0 : S->JointForceCodes.back().second;
           auto F = std::make_unique<TSimJointFrc>(S, E, Code);
           if (!F->SetLawKind(Type, S->NoLibrary)) ReportNoLaw(E, Type);
           return std::unique_ptr<TSimBasicElement>(std::move(F));
         }});
  }
  // The static_cast lets the compiler check the signature against the slot's type before the
  // reinterpret_cast erases it.
  CommonData.Slots[slotInitJFrc] =
      reinterpret_cast<TServiceProc>(static_cast<TInitJFrcProc>(&VxService::InitJFrc));
  CommonData.Slots[slotGetJFrc] =
      reinterpret_cast<TServiceProc>(static_cast<TGetJFrcProc>(&VxService::GetJFrc));
}
