/*
 * Edits models in place: clears or re-resolves references to bodies, inserts a body from a
 * template, changes a model's type and rebuilds the bodies and joints of a wheelset. Links and
 * connections hold raw body pointers, so a body has to be detached before it is deleted
 * (DetachBody), and references are resolved again by stored number after a sub-model was replaced
 * (RebindBodies). Base0 and External are recognized by address and have codes of their own. Adding
 * or deleting bodies must be followed by UpdateLists; the two functions that add wheelset bodies
 * leave that to their caller.
 */
#include "input/model_ext/ModelEdits.h"

#include <array>

#include "elementbase/ReadUtil.h"
#include "graphics3d/elements/GraphicElement.h"
#include "input/model_ext/ModelWindows.h"
#include "model/Body.h"
#include "model/GraphicObject.h"
#include "model/Joints.h"
#include "model/LinearForces.h"
#include "model/Points.h"
#include "model/SpecialJoints.h"
#include "model/Subsystems.h"
#include "model/VXObject.h"
#include "model/Wheelsets.h"

namespace {

constexpr std::array<int32_t, 6> LinkKinds{
    ElementKind::Joints,        ElementKind::BipolarForces,     ElementKind::LinearForces,
    ElementKind::ContactForces, ElementKind::GeneralizedForces, ElementKind::SpecialForces};

// Every link element of the model at every level.
template <typename Fn>
void ForEachLink(TVXSimpleObject* Model, Fn&& F) {
  for (int32_t Kind : LinkKinds) {
    // The count is taken once per kind, so F may change a link but must not add or delete any.
    const int32_t N = Model->ElementCount(Kind, true);
    for (int32_t i = 0; i < N; ++i)
      if (auto* L = dynamic_cast<TBiLinkElement*>(Model->ElementByIndex(i, Kind, true))) F(L);
  }
}

// Follows the owner pointer, so the owner must still exist. RebindBodies cannot rely on that and
// uses HeldBody.
TBody* PointBody(const TVX3DOrientedPoint* P) {
  return P != nullptr ? dynamic_cast<TBody*>(P->Owner) : nullptr;
}

bool HoldsBody(const TVXSimpleObject* Model, const TBody* Body) {
  return Model->AllBodies.IndexOf(Body) >= 0;
}

// The body of Model that Owner is, found by comparing addresses only (Owner
// may be a freed body of a replaced sub-model); nil when none is.
TBody* HeldBody(const TVXSimpleObject* Model, const TBasicElement* Owner) {
  for (void* P : Model->AllBodies)
    if (static_cast<TBasicElement*>(P) == Owner)
      return static_cast<TBody*>(static_cast<TBasicElement*>(P));
  return nullptr;
}

TBody* BodyByNumber(const TVXSimpleObject* Model, int32_t Number) {
  for (void* P : Model->AllBodies) {
    auto* B = static_cast<TBody*>(static_cast<TBasicElement*>(P));
    if (B->Number == Number) return B;
  }
  return nullptr;
}

// A reference after a sub-model's object was replaced: Base0, External,
// none and the model's own bodies stay; any other becomes the sub-model's
// body with the stored number, or none.
TBody* Resolve(const TVXSimpleObject* Model, const TVXSimpleObject* Sub, TBody* Body,
               int32_t Code) {
  // Body may be stale, so it is compared and looked up but never followed here. If a link pointed
  // at body 3 of the replaced object, the address is not in Model's list and Code 3 selects the
  // body numbered 3 in Sub.
  if (Body == Base0 || Body == External) return Body;
  if (Body != nullptr && HoldsBody(Model, Body)) return Body;
  if (Body == nullptr && Code == BodyCode::None) return nullptr;
  if (Code == BodyCode::Base0) return Base0;
  if (Code == BodyCode::External) return External;
  return BodyByNumber(Sub, Code);
}

TBasicElement* ElementByNumber(const TVXSimpleObject* Root, int32_t Kind, int32_t Number) {
  const int32_t Count = Root->ElementCount(Kind, true);
  for (int32_t i = 0; i < Count; ++i) {
    auto* E = dynamic_cast<TBasicElement*>(Root->ElementByIndex(i, Kind, true));
    if (E != nullptr && E->Number == Number) return E;
  }
  return nullptr;
}

}  // namespace

// Codes of listed bodies start at 1: the first entry of AllBodies gives 1, the third gives 3. A
// body outside the list gives the same code as null.
int32_t BodyIndexOf(const TVXSimpleObject* Model, const TBody* Body) {
  if (Body == nullptr) return BodyCode::None;
  if (Body == External) return BodyCode::External;
  if (Body == Base0) return BodyCode::Base0;
  const int32_t i = Model->AllBodies.IndexOf(Body);
  return i >= 0 ? i + 1 : BodyCode::None;
}

// A number is appended even when the bare prefix is free. With "Body1" and "Body3" taken, the
// prefix "Body" gives "Body2", so gaps are filled first.
std::string UniqueElementName(const TVXSimpleObject* Model, int32_t Kind,
                              const std::string& Prefix) {
  for (int32_t n = 1;; ++n) {
    std::string Name = Prefix + std::to_string(n);
    if (Model->FindByFullName(Kind, Name, false) == nullptr) return Name;
  }
}

std::vector<std::pair<std::string, TObject*>> GetElementNames(const TVXSimpleObject* Model,
                                                              int32_t Kind) {
  std::vector<std::pair<std::string, TObject*>> Names;
  const int32_t N = Model->ElementCount(Kind, true);
  for (int32_t i = 0; i < N; ++i) {
    TObject* E = Model->ElementByIndex(i, Kind, true);
    Names.emplace_back(Model->FullName(E, false), E);
  }
  return Names;
}

// Appends to List without clearing it, each name indented by two spaces.
void GetElementNameList(const TVXSimpleObject* Model, int32_t Kind,
                        std::vector<std::string>& List) {
  for (auto& [Name, E] : GetElementNames(Model, Kind)) List.push_back("  " + Name);
}

bool CanDrag(const TVXSimpleObject* Model) { return Model->ObjectType != 1; }

// Frees Model of references to Body so that it can be deleted. Connections go first, then the
// links at every level are cleared.
void DetachBody(TVXSimpleObject* Model, TBody* Body) {
  if (Body == nullptr) return;
  // The index advances only when nothing was deleted, because Delete moves the next connection
  // into the same place.
  for (int32_t i = 0; i < Model->Connections.Count();) {
    auto* C = dynamic_cast<TConnection*>(Model->Connections.Element(i));
    auto* L = C != nullptr ? dynamic_cast<TBiLinkElement*>(C->Element) : nullptr;
    const bool Involved =
        C != nullptr && (PointBody(C->Point.get()) == Body ||
                         (L != nullptr && (L->Body1 == Body || L->GetBody2() == Body)));
    if (Involved) {
      // The connection holds the point, so the link has to let go of it before the connection is
      // deleted.
      if (L != nullptr && L->ConnectionPoint == C->Point.get()) L->SetConnectionPoint(nullptr);
      Model->Connections.Delete(i);
    } else {
      ++i;
    }
  }
  ForEachLink(Model, [&](TBiLinkElement* L) {
    if (L->Body1 == Body) L->SetBody1(nullptr);
    // A link whose field is External keeps it, even where GetBody2 gives Body; its connection
    // point is dropped below instead.
    if (L->GetBody2() == Body && L->Body2 != External) L->SetBody2(nullptr);
    // The reference body falls back to Base0, not to null.
    if (auto* A = dynamic_cast<TAFrc*>(L); A != nullptr && A->RefBody == Body) A->SetRefBody(Base0);
    if (PointBody(L->ConnectionPoint) == Body) L->SetConnectionPoint(nullptr);
  });
}

// Unlike DetachBody, this writes the fields directly, bypassing the setters, and leaves
// connections and connection points alone.
void ClearBodyReferences(TVXSimpleObject* Model, TBody* Body) {
  if (Body == nullptr) return;
  ForEachLink(Model, [&](TBiLinkElement* L) {
    if (L->Body1 == Body) L->Body1 = nullptr;
    if (L->Body2 == Body) L->Body2 = nullptr;
    if (auto* A = dynamic_cast<TAFrc*>(L); A != nullptr && A->RefBody == Body) A->RefBody = Base0;
  });
}

// Expects the codes and numbers stored in links and connections to be current, since they are all
// that identifies a body or element whose object was replaced. Link bodies are resolved first,
// then the connections.
void RebindBodies(TVXSimpleObject* Model, TVXSimpleObject* SubModel) {
  for (TElementList* List : Model->LinkLists)
    for (int32_t i = 0; i < List->Count(); ++i) {
      auto* L = dynamic_cast<TBiLinkElement*>(List->Element(i));
      if (L == nullptr) continue;
      L->Body1 = Resolve(Model, SubModel, L->Body1, L->Body1Code);
      L->Body2 = Resolve(Model, SubModel, L->Body2, L->Body2Code);
      if (auto* A = dynamic_cast<TAFrc*>(L))
        A->RefBody = Resolve(Model, SubModel, A->RefBody, A->RefBodyCode);
    }
  auto* Root = dynamic_cast<TVXSimpleObject*>(Model->Root());
  for (int32_t i = 0; i < Model->Connections.Count();) {
    auto* C = dynamic_cast<TConnection*>(Model->Connections.Element(i));
    TBody* B = nullptr;
    TBasicElement* E = nullptr;
    if (C != nullptr && C->Point) {
      // The point's owner may be a body of the replaced object, already
      // gone: it is compared, never followed.
      B = Resolve(Model, SubModel, HeldBody(Model, C->Point->Owner), C->BodyNumber);
      // The element is searched from the root, as its number may belong to a link outside Model.
      E = ElementByNumber(Root, C->ElementKind, C->ElementNumber);
      C->SetElement(E, Model);
    }
    auto* L = dynamic_cast<TBiLinkElement*>(E);
    // A connection survives only with an ordinary body on one side and a link on the other.
    if (B != nullptr && B != Base0 && B != External && L != nullptr) {
      L->SetConnectionPoint(C->Point.get());
      // External marks that the second body comes from the connection point, whose owner is set to
      // the resolved body next.
      L->SetBody2(External);
      C->Point->Owner = B;
      ++i;
    } else {
      // The link gives up its point before the connection holding it is deleted.
      if (L != nullptr) L->SetConnectionPoint(nullptr);
      Model->Connections.Delete(i);
    }
  }
  for (TElementList* List : {&Model->BFrcs, &Model->SFrcs, &Model->Joints})
    for (int32_t i = 0; i < List->Count(); ++i)
      if (auto* L = dynamic_cast<TBiLinkElement*>(List->Element(i))) L->ReleaseReference(nullptr);
}

TBody* InsertTemplateBody(TVXSimpleObject* Model, const TVXSimpleObject* Template,
                          const TVector3& Position) {
  // Only the first body and the first graphic object of the template are used; without a body
  // nothing is inserted.
  if (Template == nullptr || Template->Bodies.Count() == 0) return nullptr;
  auto* Src = static_cast<TBody*>(Template->Bodies.Element(0));
  auto* B = new TBody(Model);
  B->ElAssign(Src, false);
  const std::string Name = UniqueElementName(Model, ElementKind::Bodies, Src->GetName());
  B->SetName(Name);
  // The copied index refers to the template's graphic list and means nothing in Model. It stays -1
  // unless a graphic object is added below.
  B->GraphicIndex = -1;
  Model->Bodies.Add(B);
  if (Template->GraphicObjects.Count() > 0) {
    auto* G = new TInpGraphicObject(Model);
    G->ElAssign(Template->GraphicObjects.Object(0), false);
    G->SetName(Name);
    B->SetGraphicIndex(Model->GraphicObjects.Add(G));
  }
  // The joint must exist before SetJointPosition, which does nothing without one.
  B->CreateBodyJoint();
  SetJointPosition(B, Position);
  Model->UpdateLists(true);
  Model->UpdatePlacement();
  Model->SetChanged(true);
  return B;
}

void SetJointPosition(TBody* Body, const TVector3& P) {
  auto* J = dynamic_cast<TJoint*>(Body->BodyJoint.get());
  if (J == nullptr || !BodyJointServices.SetInitial) return;
  // Coordinates are numbered from 1, so P[0] to P[2] set coordinates 1 to 3. The transform is
  // composed afterwards to take up the new values.
  for (int32_t k = 0; k < 3; ++k) BodyJointServices.SetInitial(J, k + 1, P[k]);
  J->ComposeInitialTransform();
}

// Only a change to type 0 can cost anything: it removes the wheelsets, after asking. The type is
// set before the question, and a refusal sets it to 1 and returns false.
bool ChangeType(TVXSimpleObject* Model, uint8_t NewType) {
  Model->SetType(NewType);
  if (NewType != 0) return true;
  std::vector<int32_t> Wheelsets;
  for (int32_t i = 0; i < Model->Subsystems.Count(); ++i)
    if (Model->Subsystems.Element(i)->GetHolderKind() == SubsystemKind::Wheelset)
      Wheelsets.push_back(i);
  if (Wheelsets.empty()) return true;
  if (!ShowReadError(215, "", 3)) {
    Model->SetType(1);
    return false;
  }
  // Deleting from the back keeps the remaining indexes valid: with {1, 3}, removing 3 first leaves
  // 1 in place.
  for (auto it = Wheelsets.rbegin(); it != Wheelsets.rend(); ++it) {
    auto* H = dynamic_cast<TSubsystem*>(Model->Subsystems.Element(*it));
    // References to the wheelset's bodies are cleared while the bodies still exist; links of Model
    // would otherwise keep pointers to deleted bodies.
    if (TVXSimpleObject* W = H != nullptr ? H->AnyModel() : nullptr)
      for (int32_t b = 0; b < W->Bodies.Count(); ++b)
        DetachBody(Model, static_cast<TBody*>(W->Bodies.Element(b)));
    Model->Subsystems.Delete(*it);
    Model->UpdateLists(true);
  }
  return true;
}

namespace {

// In a wheelset, kind 2 is the body made by AddWheelsetBody and kind 3 the rotating one made by
// AddRotatingWheelsetBody.
TBody* FirstBodyOfKind(const TVXSimpleObject* M, uint8_t Kind) {
  for (int32_t i = 0; i < M->Bodies.Count(); ++i)
    if (auto* B = dynamic_cast<TBody*>(M->Bodies.Element(i)); B != nullptr && B->Kind == Kind)
      return B;
  return nullptr;
}

void Fixed(TBasicElement* E) {
  E->Deletable = false;
  E->Copyable = false;
}

void UpdateWithOwner(TVXSimpleObject* W) {
  W->UpdateLists(false);
  if (auto* O = dynamic_cast<TVXSimpleObject*>(W->OwnerObject())) O->UpdateLists(false);
}

}  // namespace

TBody* AddWheelsetBody(TRailWheelNew* W) {
  auto* J = new TJoint(W);
  J->SetName("jWSet");
  Fixed(J);
  J->SetKind(JointType::SixDof);
  J->SetBody1(Base0);
  W->Joints.Add(J);
  auto* B = new TBody(W);
  B->SetName("WSet");
  B->SetKind(2);
  Fixed(B);
  if (B->BodyData) {
    B->BodyData->m = "1500";
    B->BodyData->ixx = "1200";
    B->BodyData->iyy = "300";
    B->BodyData->izz = "1200";
  }
  W->Bodies.Add(B);
  J->SetBody2(B);
  // The joint data depends on the kind, so this has to follow SetKind; for data of another type
  // the settings are skipped.
  if (auto* D = dynamic_cast<T6DofJoint*>(J->Data.get())) {
    D->SetRotationOrder(4);
    if (D->Count() == 8) D->Item(6)->Active = false;
  }
  return B;
}

// Extends the chain to Base0, jWSet, WSet, jWSetRotat, WSetRotat. Body must already belong to W.
TBody* AddRotatingWheelsetBody(TRailWheelNew* W, TBody* Body) {
  auto* J = new TJoint(W);
  J->SetName("jWSetRotat");
  Fixed(J);
  J->SetKind(JointType::Rotat);
  J->SetBody1(Body);
  W->Joints.Add(J);
  auto* R = new TBody(W);
  R->SetName("WSetRotat");
  R->SetKind(3);
  Fixed(R);
  if (R->BodyData && Body->BodyData) R->BodyData->iyy = Body->BodyData->iyy;
  W->Bodies.Add(R);
  // The graphic moves to the rotating body. Its index is read before Body's is reset to -1.
  R->SetGraphicIndex(Body->GraphicIndex);
  Body->SetGraphicIndex(-1);
  J->SetBody2(R);
  if (auto* D = dynamic_cast<T2VectorJoint*>(J->Data.get())) {
    // Both axes point along y, so the body turns about y; the end transforms are brought in line
    // after the axes are set.
    D->E1 = {0, 1, 0};
    D->E2 = {0, 1, 0};
    D->SyncEndTransforms();
  }
  return R;
}

// Type -1 has no bodies yet, 0 has one and 1 adds the rotating body. The steps -1 to 0, -1 to 1, 0
// to 1 and 1 to 0 are handled, any other returns false. WheelsetType changes only at the end, so a
// failed call leaves it as it was.
bool SetWheelsetType(TRailWheelNew* W, int32_t NewType) {
  if (NewType == W->WheelsetType) return true;
  const int32_t Old = W->WheelsetType;
  if (Old == -1 && NewType == 0) {
    AddWheelsetBody(W);
  } else if (Old == -1 && NewType == 1) {
    AddRotatingWheelsetBody(W, AddWheelsetBody(W));
  } else if (Old == 0 && NewType == 1) {
    TBody* B = FirstBodyOfKind(W, 2);
    if (B == nullptr) return false;
    AddRotatingWheelsetBody(W, B);
  } else if (Old == 1 && NewType == 0) {
    TBody* B = FirstBodyOfKind(W, 2);
    TBody* R = FirstBodyOfKind(W, 3);
    if (B == nullptr || R == nullptr) return false;
    // Takes the graphic back from the rotating body unless B has been given one of its own.
    if (B->GraphicIndex < 0) B->SetGraphicIndex(R->GraphicIndex);
    if (B->BodyData && R->BodyData) B->BodyData->iyy = R->BodyData->iyy;
    // The joint is found through its Body2, so this must run before DetachBody, which would clear
    // that field.
    for (int32_t i = 0; i < W->Joints.Count(); ++i)
      // The rotating body's tree joint: the joint that carries it.
      if (auto* J = dynamic_cast<TJoint*>(W->Joints.Element(i)); J != nullptr && J->Body2 == R) {
        W->Joints.Delete(i);
        break;
      }
    UpdateWithOwner(W);
    // Links of the owner may refer to the rotating body as well, so both models let go of it
    // before it is deleted.
    if (auto* O = dynamic_cast<TVXSimpleObject*>(W->OwnerObject())) DetachBody(O, R);
    DetachBody(W, R);
    W->Bodies.Delete(W->Bodies.IndexOf(R));
  } else {
    return false;
  }
  W->WheelsetType = NewType;
  UpdateWithOwner(W);
  return true;
}

TModelWindowLink* GetModelWizard(const TVXObject* Model) {
  // Entries of the two lists are paired by index; with different lengths the pairing cannot be
  // relied on.
  if (OpenModels.size() != ModelWindows.size()) return nullptr;
  for (size_t i = 0; i < OpenModels.size(); ++i)
    if (OpenModels[i] == Model) return ModelWindows[i];
  return nullptr;
}

// Which 1 selects C, any other value B. A cell of blanks counts as empty, but "0" does not.
bool MatrixIsEmpty(const TLFrc* Force, int32_t Which) {
  for (const auto& Row : Which == 1 ? Force->C : Force->B)
    for (const std::string& Cell : Row)
      if (!TrimText(Cell).empty()) return false;
  return true;
}

// One element with a positive density is enough; an object without elements gives false.
bool HasDensity(const TInpGraphicObject* Object) {
  for (const auto& E : Object->Elements)
    if (E->Density > 0) return true;
  return false;
}
