/*
 * Resolves the two ends of a model link to simulation bodies, tracks their rotations and
 * attachment points, and turns a force into body loads; a table of element factories stands beside
 * it. The constructor looks the bodies up in SimSubsystems once, so a body missing at that moment
 * stays null and its end is skipped later. Prepare sets Attach1 and Attach2, from which
 * UpdateAttachPoints derives positions and ApplyElementForce the lever arms, so it has to run
 * before both.
 */
#include "sim/binding/SimElements.h"

#include "elementbase/BasicElement.h"
#include "model/BiLink.h"
#include "model/Body.h"
#include "model/Joints.h"
#include "model/VXObject.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimMath.h"
#include "sim/binding/SimSubsystem.h"

using namespace simmath;

void TSimBasicElement::AttachModelElement(TBasicElement* AModelElement) {
  ModelElement = AModelElement;
  // Stays 1 when there is no element or no TVXObject is found for it.
  OwnerSubsystem = 1;
  if (AModelElement == nullptr) return;
  if (AModelElement->GetOwner() != nullptr) {
    if (auto* M = dynamic_cast<TVXObject*>(TBasicElement::GetModelObject(AModelElement)))
      OwnerSubsystem = M->SimIndex > 0 ? M->SimIndex : 1;
  } else if (auto* M = dynamic_cast<TVXObject*>(AModelElement)) {
    OwnerSubsystem = M->SimIndex > 0 ? M->SimIndex : 1;
  }
}

namespace {

// Body number and subsystem of a model body: Base0 is body 0 of the
// element's own subsystem. A body of an included sub-model is numbered in
// the list of the object whose file holds it, as the simulation subsystem
// numbers its bodies, not in its sub-model's own list.
void BodyOf(const TBody* B, int32_t Own, int32_t& Number, int32_t& Subsys) {
  Number = 0;
  Subsys = Own;
  // Null and Base0 keep the defaults set above: body 0 of Own.
  if (B == nullptr || B == Base0) return;
  auto* M = dynamic_cast<TVXSimpleObject*>(TBasicElement::GetModelObject(const_cast<TBody*>(B)));
  if (M == nullptr) return;
  Number = M->BodyNumber(B);
  Subsys = M->SimIndex > 0 ? M->SimIndex : Own;
}

TSimRigidBody* BodyObject(int32_t Number, int32_t Subsys) {
  // Subsystem numbers start at 1, so slot 0 is refused: with three slots only 1 and 2 pass.
  if (Subsys < 1 || size_t(Subsys) >= SimSubsystems.size() || !SimSubsystems[size_t(Subsys)])
    return nullptr;
  return SimSubsystems[size_t(Subsys)]->Body(Number);
}

}  // namespace

TSimBiLinkElement::TSimBiLinkElement(TBasicElement* AModelElement) {
  AttachModelElement(AModelElement);
  if (auto* L = dynamic_cast<TBiLinkElement*>(AModelElement)) {
    BodyOf(L->Body1, OwnerSubsystem, Body1, Subsys1);
    BodyOf(L->GetBody2(), OwnerSubsystem, Body2, Subsys2);
  } else {
    // Body1 and Body2 keep 0 here, so both ends lie on the subsystem frame.
    Subsys1 = Subsys2 = OwnerSubsystem;
  }
  BodyObj1 = BodyObject(Body1, Subsys1);
  BodyObj2 = BodyObject(Body2, Subsys2);
}

void TSimBiLinkElement::Prepare() {
  auto* L = dynamic_cast<TBiLinkElement*>(ModelElement);
  if (L == nullptr) return;
  L->Recalculate();
  TVector3 V;
  L->GetAttachVector(1, V);
  Attach1 = {V.x, V.y, V.z};
  L->GetAttachVector(2, V);
  Attach2 = {V.x, V.y, V.z};
}

void TSimBiLinkElement::UpdateAttachPoints(bool Point1, bool Point2) {
  // Rot1 and Rot2 are borrowed pointers, refreshed whatever the flags say.
  if (BodyObj1 != nullptr) Rot1 = BodyObj1->Orientation().data();
  if (BodyObj2 != nullptr) Rot2 = BodyObj2->Orientation().data();
  if (Point1 && BodyObj1 != nullptr) BodyObj1->PointPosition(Attach1, Pos1, false, PointIndex1);
  if (Point2 && BodyObj2 != nullptr) BodyObj2->PointPosition(Attach2, Pos2, false, PointIndex2);
}

void TSimAppliedForce::GetAttachPosition(int32_t Index, TVec3& Position) const {
  Position = Index == 1 ? Pos1 : Pos2;
}

void TSimAppliedForce::ApplyElementForce(bool WithMoments) {
  if (Body2 > 0 && BodyObj2 != nullptr) {
    TSimRigidBody& B = *BodyObj2;
    // Orientation turns Force into body axes, where Attach2 is given: arm (1,0,0) and turned force
    // (0,0,5) give (0,-5,0). AddOwnLoad still gets Force itself unturned.
    V3 M = Cross(Attach2, Mul(B.Orientation(), Force));
    if (WithMoments) M = Add(M, Moment2);
    B.AddOwnLoad(Force, M);
  }
  if (Body1 > 0 && BodyObj1 != nullptr) {
    TSimRigidBody& B = *BodyObj1;
    V3 M = Cross(Attach1, Mul(B.Orientation(), Force));
    // Moment1 is subtracted because the sum is negated below: arm moment 4 and Moment1 1 give -(4
    // - 1) = -3, so Moment1 reaches body 1 with its own sign.
    if (WithMoments) M = Sub(M, Moment1);
    B.AddOwnLoad(Scale(Force, -1), Scale(M, -1));
  }
}

void TSimJoint::SetModelJoint(TJoint* Joint) {
  ModelJoint = Joint;
  JointNumberOffset = 0;  // the model joints carry no offset of their own yet
}

namespace {
std::map<std::pair<int32_t, int32_t>, TSimElementFactory>& Registry() {
  // Built on first call, so registration works during static initialisation of other units too.
  static std::map<std::pair<int32_t, int32_t>, TSimElementFactory> R;
  return R;
}
}  // namespace

std::function<std::vector<std::string>(TBasicElement&)> KeyList(std::vector<std::string> Keys) {
  return [Keys = std::move(Keys)](TBasicElement&) { return Keys; };
}

void RegisterSimElementClass(int32_t Kind, int32_t Type, TSimElementFactory Factory) {
  // A second registration of the same pair replaces the first.
  Registry()[{Kind, Type}] = std::move(Factory);
}

const TSimElementFactory* FindSimElementClass(int32_t Kind, int32_t Type) {
  // The pointer stays valid while other pairs are added, but not after ClearSimElementClasses.
  auto It = Registry().find({Kind, Type});
  return It == Registry().end() ? nullptr : &It->second;
}

void ClearSimElementClasses() { Registry().clear(); }
