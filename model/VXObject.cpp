/*
 * Gives a model object and its nested subsystems one common numbering and naming of their
 * elements, and keeps the data derived from them in step. UpdateLists flattens the bodies and
 * joints of the levels below into lists; ElementCount and ElementByIndex walk the levels, and the
 * searches by name and number are built on them. A change enters through SetChanged, which voids
 * the verification and has the joint transforms composed again, while Refresh renews placements,
 * geometry and inertia from the top level down. Holder kind 1 marks an external subsystem, which
 * many walks leave out. A subsystem's lists must be current before its owner's UpdateLists copies
 * them.
 */
#include "model/VXObject.h"

#include <cmath>
#include <numbers>

#include "elementbase/ReaderChecks.h"
#include "foundation/ExprTransforms.h"
#include "foundation/Globals.h"
#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "foundation/Parser.h"
#include "foundation/Rotations.h"
#include "model/Body.h"
#include "model/GraphicObject.h"
#include "platform/Messages.h"
#include "platform/Text.h"

// The markers are static inside the lambda, so the three pointers stay valid and distinct for the
// whole run.
std::array<TObject*, 3> AxisMarkers = [] {
  static TObject Markers[3];
  return std::array<TObject*, 3>{&Markers[0], &Markers[1], &Markers[2]};
}();

// Hooks through which the model reaches the topology code. UpdateJointTransforms does nothing
// while its hook is empty, but UpdateLists throws when it is asked to analyse without one.
TModelServices ModelServices;

// Renaming an identifier of a model object renames its uses in the object's
// elements (and, through the subsystem holders, in their placement texts).
// Installed at start-up (InstallModelServices) and with the first model
// object, so that tools and tests that build models directly have it too.
void InstallIdentifierRenameHook() {
  // Each model object's constructor calls this, so a hook that is already set has to be kept.
  if (IdentifierRenameHook) return;
  IdentifierRenameHook = [](TVXObject* Owner, const std::string& OldName,
                            const std::string& NewName) {
    // The hook has no way to hand the report back, so it is dropped here; IdentifierUses is the
    // call that returns it.
    std::string Report;
    if (Owner != nullptr) Owner->ReplaceIdentifier(OldName, NewName, Report);
  };
}

// The list stores untyped pointers made from TBasicElement, so the cast goes through that type
// before going down to the graphic object.
TInpGraphicObject* TGrObList::Object(int32_t Index) const {
  return static_cast<TInpGraphicObject*>(static_cast<TBasicElement*>(Get(Index)));
}

// Kinds 0, 1 and 2 have their normals along z, x and y. Any other kind is still stored in Plane
// and zeroes Origin, but Rotation and Normal keep their previous values.
void TGrid::SetPlane(int32_t Kind) {
  VecZero(Origin);
  Plane = Kind;
  switch (Kind) {
    case 0:
      MatIdentity(Rotation);
      VecSet(Normal, 0, 0, 1);
      break;
    case 1:
      Rotation = TMatrix3{{0, 0, -1, 0, 1, 0, 1, 0, 0}};
      VecSet(Normal, 1, 0, 0);
      break;
    case 2:
      Rotation = TMatrix3{{1, 0, 0, 0, 0, 1, 0, -1, 0}};
      VecSet(Normal, 0, 1, 0);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------
// TVXObject

TVXObject::TVXObject(TBasicElement* AOwner) : TBasicElement(AOwner) {
  InstallIdentifierRenameHook();
  Name = "VxObject";
  Dir = InstallRoot;
  Identifiers = std::make_unique<TIdentifierList>(this);
  MatIdentity(Rotation);
  MatIdentity(PlaceRotation);
  MatIdentity(CameraRotation);
  // One grid for each of the three kinds that SetPlane knows.
  for (int32_t k = 0; k < 3; ++k) Grids.Add(new TGrid(k));
}

// The handler is moved out and the member emptied before the call, so it runs once: for a
// TVXSimpleObject the derived destructor has already run it, and this one finds nothing left.
TVXObject::~TVXObject() {
  if (OnDestroy) {
    auto Handler = std::move(OnDestroy);
    OnDestroy = nullptr;
    Handler(this);
  }
  TVXObject::Clear();
}

TBasicElement* TVXObject::Create(TBasicElement* AOwner) const {
  return new TVXSimpleObject(AOwner);
}

// LastChanged is kept on the object that was told, but the handler is looked up on the root, so
// one handler there hears of changes at every level. Messages are processed only if a handler ran.
void TVXObject::ElementChanged(TBasicElement* Element) {
  LastChanged = Element;
  TVXObject* R = Root();
  if (R->OnElementChanged) {
    R->OnElementChanged(Element);
    ProcessMessages();
  }
}

// Covers only the texts of the object itself, gravity and the two placement shifts, and returns
// the sum of what the replacements report.
int32_t TVXObject::ReplaceIdent(const std::string& OldName, const std::string& NewName) {
  int32_t N = 0;
  for (auto& T : Gravity) N += ::ReplaceIdentifier(OldName, NewName, T);
  for (auto& T : Shift1Text) N += ::ReplaceIdentifier(OldName, NewName, T);
  for (auto& T : Shift2Text) N += ::ReplaceIdentifier(OldName, NewName, T);
  return N;
}

void TVXObject::SetSize(double ASize) { Size = ASize; }

// Modified is only ever raised here: SetChanged(false) resets IsChanged and leaves Modified as it
// was.
void TVXObject::SetChanged(bool Value) {
  IsChanged = Value;
  if (Value) Modified = true;
}

std::string TVXObject::GetPath() const { return Dir + "/" + GetName(); }

void TVXObject::GraphicObjectRemoved(int32_t) {}

void TVXObject::Clear() {
  // The objects go without renumbering the references of the model.
  for (int32_t i = 0; i < GraphicObjects.Count(); ++i) GraphicObjects.Object(i)->ImageIndex = -1;
  GraphicObjects.Clear();
  if (Identifiers) Identifiers->Clear();
  Subsystems.Clear();
}

// The owner may be an element that is no model object; then the answer is null and this object
// counts as a root. The check of IsModelObject is what makes the static cast valid.
TVXObject* TVXObject::OwnerObject() const {
  return Owner != nullptr && Owner->IsModelObject() ? static_cast<TVXObject*>(Owner) : nullptr;
}

TVXObject* TVXObject::Root() {
  TVXObject* R = this;
  while (TVXObject* Up = R->OwnerObject()) R = Up;
  return R;
}

const TVXObject* TVXObject::Root() const { return const_cast<TVXObject*>(this)->Root(); }

// Pairs each held object with its holder's kind, in holder order. Holders with no object, or with
// one of another type, are skipped, so positions here need not match positions in Subsystems. The
// vector is built anew on each call.
std::vector<std::pair<TVXSimpleObject*, int32_t>> TVXObject::SubsystemObjects() const {
  std::vector<std::pair<TVXSimpleObject*, int32_t>> Result;
  for (int32_t i = 0; i < Subsystems.Count(); ++i) {
    TBasicElement* H = Subsystems.Element(i);
    if (auto* Obj = dynamic_cast<TVXSimpleObject*>(H->GetHeldObject()))
      Result.emplace_back(Obj, H->GetHolderKind());
  }
  return Result;
}

// Gives the object a directory name that no sibling uses. A root keeps whatever name it is given,
// even a blank one; below a root a blank name becomes the object's own name. If the name is taken,
// the first free one of Subs1, Subs2 and so on replaces it: with siblings "Arm" and "Subs1",
// asking for "Arm" yields "Subs2". The search ends because the siblings are finite in number.
void TVXObject::SetDirName(const std::string& AName) {
  DirName = AName;
  TVXObject* Up = OwnerObject();
  if (Up == nullptr) return;
  if (TrimText(AName).empty()) DirName = GetName();
  auto Taken = [&](const std::string& Candidate) {
    for (auto& [Obj, Kind] : Up->SubsystemObjects())
      if (Obj != this && SameText(Obj->DirName, Candidate)) return true;
    return false;
  };
  if (!Taken(DirName)) return;
  for (int32_t n = 1;; ++n) {
    std::string Candidate = "Subs" + std::to_string(n);
    if (!Taken(Candidate)) {
      DirName = Candidate;
      return;
    }
  }
}

// Passes the number down to included subsystems at every depth. An external one keeps its own
// number, and so does everything below it. SetSimIndex follows the same rule.
void TVXObject::SetLibraryNumber(int32_t N) {
  LibraryNumber = N;
  for (auto& [Obj, Kind] : SubsystemObjects())
    if (Kind != 1) Obj->SetLibraryNumber(N);
}

void TVXObject::SetSimIndex(int32_t N) {
  SimIndex = N;
  for (auto& [Obj, Kind] : SubsystemObjects())
    if (Kind != 1) Obj->SetSimIndex(N);
}

long double TVXObject::EvaluateText(const std::string& Text) const {
  return ::EvaluateText(Identifiers.get(), Text);
}

namespace {

// Expression texts compiled by the tree parser over the model's identifiers;
// the variables are bound to slots of the function.
class TParsedFunction : public TElementFunction {
 public:
  // The parser binds variables to the addresses of these elements, so the vector must not be
  // resized once Compile has sized it.
  std::vector<double> Vars;
  std::vector<std::unique_ptr<TUnit>> Trees;
  // V must hold a value for each variable and Out a place for each text. A result that is not
  // finite makes the answer false, but the remaining texts are still evaluated and written.
  bool Evaluate(const double* V, double* Out) override {
    for (size_t i = 0; i < Vars.size(); ++i) Vars[i] = V[i];
    bool Ok = true;
    for (size_t i = 0; i < Trees.size(); ++i) {
      Out[i] = Trees[i]->Evaluate();
      if (!std::isfinite(Out[i])) Ok = false;
    }
    return Ok;
  }
};

}  // namespace

// Returns one function for all texts, or null if any of them fails to parse; there is no partial
// result. Out[i] of the function belongs to Texts[i], and V[i] to VarNames[i].
std::unique_ptr<TElementFunction> TVXObject::Compile(
    const std::vector<std::string>& Texts, const std::vector<std::string>& VarNames) const {
  auto F = std::make_unique<TParsedFunction>();
  // Sized in full before the variables are added, since growing the vector later would move the
  // slots the parser has been given.
  F->Vars.assign(VarNames.size(), 0.0);
  TParser& P = *GlobalParser;
  P.ClearVariables();
  for (size_t i = 0; i < VarNames.size(); ++i) P.AddVariable(VarNames[i], &F->Vars[i]);
  TIdentifierList* List = Identifiers.get();
  P.LookupCallback = [List](const std::string& N, double& V) { return List->GetValueByName(N, V); };
  bool Ok = true;
  try {
    for (const auto& T : Texts) {
      std::string S = TrimText(T);
      // A blank text compiles as 0 instead of being skipped, which keeps the trees aligned with
      // the texts.
      F->Trees.push_back(P.Parse(S.empty() ? "0" : S));
      if (!F->Trees.back()) Ok = false;
    }
  } catch (const std::exception&) {
    Ok = false;
  }
  // The parser is global and its variables point into F, which is freed when the compilation
  // fails, so the bindings are removed on success and failure alike.
  P.ClearVariables();
  if (!Ok) return nullptr;
  return F;
}

// ---------------------------------------------------------------------------
// TVXSimpleObject

TVXSimpleObject::TVXSimpleObject(TBasicElement* AOwner) : TVXObject(AOwner) {
  FileExt = "dat";
  SetupLists();
}

TVXSimpleObject::~TVXSimpleObject() {
  // The handler runs while the lists are still filled. OnClear and OnCleared are emptied
  // afterwards so that the Clear below does not call out from an object being destroyed.
  if (OnDestroy) {
    auto Handler = std::move(OnDestroy);
    OnDestroy = nullptr;
    Handler(this);
  }
  OnClear = nullptr;
  OnCleared = nullptr;
  TVXSimpleObject::Clear();
}

// Both lists hold addresses of this object's own members, so they are valid for this object only.
// GraphicRefLists serves the renumbering in GraphicObjectRemoved; LinkLists serves ExternalLinks
// and Scan, and its order is the order of the external links.
void TVXSimpleObject::SetupLists() {
  GraphicRefLists = {&Bodies, &Joints, &BFrcs,      &LFrcs,
                     &AFrcs,  &SFrcs,  &Subsystems, &CollisionHandlers};
  LinkLists = {&Joints, &BFrcs, &LFrcs, &CFrcs, &AFrcs, &SFrcs};
}

TBasicElement* TVXSimpleObject::Create(TBasicElement* AOwner) const {
  return new TVXSimpleObject(AOwner);
}

// Subsystems are brought to the size before the own size is compared, so one that differs is
// corrected even if this object already has it. Only a real change of the own size leads to
// Refresh and the handler.
void TVXSimpleObject::SetSize(double ASize) {
  for (auto& [Obj, Kind] : SubsystemObjects())
    if (Obj->Size != ASize) Obj->SetSize(ASize);
  if (ASize == Size) return;
  Size = ASize;
  Refresh();
  if (OnSizeChanged) OnSizeChanged(ASize);
}

// Any change voids both the verification and the equations; only a later Verify can set Verified
// again in this code. The null argument asks for the transforms of all joints, not of one.
void TVXSimpleObject::SetChanged(bool Value) {
  TVXObject::SetChanged(Value);
  if (!Value) return;
  Verified = false;
  EqnOk = false;
  UpdateJointTransforms(nullptr);
}

void TVXSimpleObject::UpdateJointTransforms(TBasicElement* AJoints) {
  if (ModelServices.UpdateJointTransforms) ModelServices.UpdateJointTransforms(this, AJoints);
}

void TVXSimpleObject::Clear() {
  if (OnClear) OnClear(this);
  TVXObject::Clear();
  AllBodies.Clear();
  // Marks BodyNameIndex as out of date, so FindBody rebuilds it before looking into a list with
  // other contents. Every refill of AllBodies has to do the same.
  ++AllBodiesGeneration;
  BodyIndexList.Clear();
  AllJoints.Clear();
  OwnJointsCache.Clear();
  Connections.Clear();
  // Forces and joints go before the bodies they link.
  for (TElementList* L :
       {&CFrcs, &SFrcs, &AFrcs, &LFrcs, &BFrcs, &Joints, &Bodies, &WFrcs, &CollisionHandlers})
    L->Clear();
  // It may point to an element that has just been cleared.
  LastChanged = nullptr;
  if (OnCleared) OnCleared(this);
}

// The kind counts modulo 128, so values 128 apart name the same list. All matters for bodies and
// joints only; the other kinds give this level's list in both cases. Kinds without a list,
// external links among them, give null, which callers have to check.
const TList1* TVXSimpleObject::GetList(int32_t Kind, bool All) const {
  switch (Kind % 128) {
    case ElementKind::Bodies:
      return All ? &AllBodies : &Bodies;
    case ElementKind::Joints:
      return All ? &AllJoints : GetOwnJoints();
    case ElementKind::Subsystems:
      return &Subsystems;
    case ElementKind::BipolarForces:
      return &BFrcs;
    case ElementKind::LinearForces:
      return &LFrcs;
    case ElementKind::ContactForces:
      return &CFrcs;
    case ElementKind::GeneralizedForces:
      return &AFrcs;
    case ElementKind::SpecialForces:
      return &SFrcs;
    case ElementKind::GraphicObjects:
      return &GraphicObjects;
    case ElementKind::Identifiers:
      return Identifiers ? &Identifiers->Items : nullptr;
    case ElementKind::ForceLawLists:
      return &WFrcs;
    default:
      return nullptr;
  }
}

// Rebuilds the cache on each call and returns a pointer to it, so a later call on the same object
// changes the list under an earlier caller, including one still looping over it. Body joints come
// first in body order, without the free links, then Joints. If one body of three has a joint that
// is not free and Joints holds two, that body joint is number 1 and the others are 2 and 3.
const TList1* TVXSimpleObject::GetOwnJoints() const {
  OwnJointsCache.Clear();
  for (int32_t i = 0; i < Bodies.Count(); ++i) {
    auto* B = static_cast<TBody*>(Bodies.Element(i));
    if (B->BodyJoint && !B->BodyJoint->IsFreeLink()) OwnJointsCache.Add(B->BodyJoint.get());
  }
  for (int32_t i = 0; i < Joints.Count(); ++i) OwnJointsCache.Add(Joints.Element(i));
  return &OwnJointsCache;
}

namespace {

// The link elements of the object that link outside it, in list order.
std::vector<TBasicElement*> ExternalLinks(const TVXSimpleObject& Obj) {
  // Joints that belong to bodies are not in LinkLists and so are not reported.
  std::vector<TBasicElement*> Result;
  for (const TElementList* L : Obj.LinkLists)
    for (int32_t i = 0; i < L->Count(); ++i) {
      auto* V = dynamic_cast<TVisualElement*>(L->Element(i));
      if (V != nullptr && V->IsExternalLink()) Result.push_back(V);
    }
  return Result;
}

}  // namespace

// The elements of a kind are the object's own list, then each subsystem's
// elements in holder order, recursively. Without All a subsystem held as
// external is left out at every level, in the count as in the indexing, so
// that every index below the count names an element.
int32_t TVXSimpleObject::ElementCount(int32_t Kind, bool All) const {
  // With 3 own forces, 2 in an included subsystem and 4 in an external one, the count is 5 without
  // All and 9 with it.
  Kind %= 128;
  int32_t N = 0;
  if (Kind == ElementKind::ExternalLinks) {
    N = int32_t(ExternalLinks(*this).size());
  } else {
    const TList1* L = GetList(Kind, All);
    N = L != nullptr ? L->Count() : 0;
  }
  // The flattened lists already contain the subsystems' elements, and going on would count them
  // twice. The count is therefore that of the last UpdateLists.
  if (All && (Kind == ElementKind::Bodies || Kind == ElementKind::Joints)) return N;
  for (auto& [Obj, HKind] : SubsystemObjects())
    if (All || HKind != 1) N += Obj->ElementCount(Kind, All);
  return N;
}

// Index counts from 0, and for bodies -1 names Base0. Each level takes its own elements off the
// index and passes on the rest: with 3 own elements and subsystems of 2 and 4, index 6 becomes 3
// after the own list and 1 after the first subsystem, which is the second element of the last one.
// The order and the kinds skipped must stay the same as in ElementCount.
TObject* TVXSimpleObject::ElementByIndex(int32_t Index, int32_t Kind, bool All) const {
  Kind %= 128;
  if (Kind == ElementKind::Bodies && Index == -1) return Base0;
  if (Index < 0) return nullptr;
  if (Kind == ElementKind::ExternalLinks) {
    auto Links = ExternalLinks(*this);
    if (Index < int32_t(Links.size())) return Links[size_t(Index)];
    Index -= int32_t(Links.size());
  } else {
    const TList1* L = GetList(Kind, All);
    const int32_t C = L != nullptr ? L->Count() : 0;
    if (Index < C) return static_cast<TObject*>(L->Get(Index));
    Index -= C;
  }
  // The flattened lists of bodies and joints already hold every level.
  if (All && (Kind == ElementKind::Bodies || Kind == ElementKind::Joints)) return nullptr;
  for (auto& [Obj, HKind] : SubsystemObjects()) {
    if (!All && HKind == 1) continue;
    if (TObject* E = Obj->ElementByIndex(Index, Kind, All)) return E;
    Index -= Obj->ElementCount(Kind, All);
    // The index fell inside this subsystem, which had no element to give. Going on with a negative
    // index could answer -1 with Base0.
    if (Index < 0) return nullptr;
  }
  return nullptr;
}

// Searches through ElementByIndex, so the result can be passed back to it with the same Kind and
// All. The index counts from 0, with -1 for not found.
int32_t TVXSimpleObject::IndexOf(int32_t Kind, const TObject* Element, bool All) const {
  const int32_t N = ElementCount(Kind, All);
  for (int32_t i = 0; i < N; ++i)
    if (ElementByIndex(i, Kind, All) == Element) return i;
  return -1;
}

// Counts from 1, leaving 0 for Base0 among the bodies and -1 for not found. Elements in external
// subsystems are not found.
int32_t TVXSimpleObject::IndexOfElement(int32_t Kind, const TObject* Element) const {
  if (Kind % 128 == ElementKind::Bodies && Element == Base0) return 0;
  const int32_t I = IndexOf(Kind, Element, false);
  return I < 0 ? -1 : I + 1;
}

// Like IndexOfElement for bodies, but read from BodyIndexList and so as current as the last
// UpdateLists.
int32_t TVXSimpleObject::BodyNumber(const TBody* Body) const {
  if (Body == Base0) return 0;
  const int32_t I = BodyIndexList.IndexOf(Body);
  return I < 0 ? -1 : I + 1;
}

// Differs from BodyNumber in its answers for special bodies: a missing body and External have
// codes of their own, and a body that is not in BodyIndexList gives 0, not -1.
int32_t TVXSimpleObject::BodyIndex(const TBody* Body) const {
  if (Body == nullptr) return BodyCode::None;
  if (Body == External) return BodyCode::External;
  if (Body == Base0) return BodyCode::Base0;
  const int32_t I = BodyIndexList.IndexOf(Body);
  return I < 0 ? 0 : I + 1;
}

// The reserved names are tested first, so a body that bears one of them cannot be found here. Null
// stands both for "none" and for a name that no body has.
TBody* TVXSimpleObject::FindBody(const std::string& AName) const {
  const std::string N = LowerText(AName);
  if (N == "none") return nullptr;
  if (N == "external") return External;
  if (N == "0" || N == "base0" || AName == "База(СК0)") return Base0;
  // A matching generation only says that the list is unchanged; a body may have been renamed
  // since. A hit is checked against the current name, and a miss leads to a rebuild before the
  // name is given up.
  if (BodyNameIndexGeneration == AllBodiesGeneration)
    if (TBody* B = LookupBodyName(N, false)) return B;
  RebuildBodyNameIndex();
  return LookupBodyName(N, true);
}

namespace {
uint64_t BodyNameHash(std::string_view LowerName) {
  return std::hash<std::string_view>{}(LowerName);
}
}  // namespace

// The body whose current name is LowerName among the slots of its hash. In
// a fresh index the slots of one name lie in list order along the probe, so
// the first that matches is the first of equal names; in an older one only
// the first slot of the hash counts, as the body the name had when the index
// was built.
TBody* TVXSimpleObject::LookupBodyName(const std::string& LowerName, bool Fresh) const {
  if (BodyNameIndex.empty()) return nullptr;
  const uint64_t H = BodyNameHash(LowerName);
  // The size is a power of two, so masking takes the hash modulo the size.
  const size_t Mask = BodyNameIndex.size() - 1;
  for (size_t I = size_t(H) & Mask;; I = (I + 1) & Mask) {
    const uint64_t Slot = BodyNameIndex[I];
    // The probe ends at the first empty slot. At least half the slots are empty, so there is one.
    if (Slot == 0) return nullptr;
    // The upper half of a slot holds the upper half of the hash, which rules out most other names
    // without touching the body.
    if ((Slot >> 32) != (H >> 32)) continue;
    // The lower half holds the place plus one, so that a used slot is never 0, the mark of an
    // empty one: the body at place 4 is stored as 5.
    const int32_t Place = int32_t(Slot & 0xFFFFFFFFu) - 1;
    if (Place >= AllBodies.Count()) return nullptr;
    auto* B = static_cast<TBody*>(static_cast<TBasicElement*>(AllBodies.Get(Place)));
    // A body of this level is named by its own name, compared in place.
    const bool Same = B->Owner == this && !B->IsModelObject()
                          ? AsciiSameText(B->Name, LowerName)
                          : LowerText(FullNameOrNone(B)) == LowerName;
    if (Same) return B;
    // In an index that is not fresh this null makes FindBody rebuild and search again.
    if (!Fresh) return nullptr;
  }
}

void TVXSimpleObject::RebuildBodyNameIndex() const {
  // At most half the slots in use, so that probes stay short.
  const size_t Count = size_t(AllBodies.Count());
  // Doubling from 16 keeps the size a power of two, as the mask requires: 8 bodies fit 16 slots,
  // while 20 bodies need 40 and get 64.
  size_t Size = 16;
  while (Size < 2 * Count) Size *= 2;
  BodyNameIndex.assign(Size, 0);
  const size_t Mask = Size - 1;
  for (size_t i = 0; i < Count; ++i) {
    auto* B = static_cast<TBody*>(static_cast<TBasicElement*>(AllBodies.Get(int32_t(i))));
    const uint64_t H = BodyNameHash(LowerText(FullNameOrNone(B)));
    size_t I = size_t(H) & Mask;
    while (BodyNameIndex[I] != 0) I = (I + 1) & Mask;
    // Bodies are entered in list order and later ones probe past earlier ones, which gives equal
    // names the order LookupBodyName relies on.
    BodyNameIndex[I] = (H >> 32 << 32) | uint64_t(i + 1);
  }
  BodyNameIndexGeneration = AllBodiesGeneration;
}

// Joins the names of the owners with dots. For a body Wheel in subsystem Cart of the model Train,
// a call on Train gives "Cart.Wheel", and with FromRoot "Train.Cart.Wheel". An element that does
// not lie below this object gets its whole path in both cases. A null element gives an empty text.
void TVXSimpleObject::GetFullName(const TObject* Element, bool FromRoot, std::string& S) const {
  S.clear();
  if (Element == nullptr) return;
  const TBasicElement* Up;
  if (auto* Id = dynamic_cast<const TIdentifier*>(Element)) {
    S = Id->Name;
    // The direct owner of an identifier is its list, which has no part in the path, so the walk
    // starts at the list's owner.
    Up = Id->Owner != nullptr ? Id->Owner->Owner : nullptr;
  } else {
    auto* E = static_cast<const TBasicElement*>(Element);
    S = E->GetName();
    Up = E->Owner;
  }
  for (; Up != nullptr; Up = Up->Owner) {
    if (!FromRoot && Up == this) break;
    S = Up->GetName() + "." + S;
  }
}

std::string TVXSimpleObject::FullName(const TObject* Element, bool FromRoot) const {
  std::string S;
  GetFullName(Element, FromRoot, S);
  return S;
}

std::string TVXSimpleObject::FullNameOrNone(const TObject* Element) const {
  if (Element == nullptr) return FormatText(LoadString(334), {""});
  return FullName(Element, false);
}

// Searches external subsystems as well and returns the first match in the order of ElementByIndex.
// FromRoot must suit the form of the name given, since the paths are compared whole.
TObject* TVXSimpleObject::FindByFullName(int32_t Kind, const std::string& AName,
                                         bool FromRoot) const {
  const std::string N = TrimText(AName);
  const int32_t Count = ElementCount(Kind, true);
  for (int32_t i = 0; i < Count; ++i) {
    TObject* E = ElementByIndex(i, Kind, true);
    if (E != nullptr && SameText(FullName(E, FromRoot), N)) return E;
  }
  return nullptr;
}

// The result ends with a dot, ready to be put before an element's name. Without WithRoot the
// topmost object is left out, so a root gives an empty prefix.
std::string TVXSimpleObject::GetObjectPrefix(const TVXObject* Object, bool WithRoot) const {
  std::string S;
  for (const TBasicElement* E = Object; E != nullptr; E = E->Owner) {
    if (!WithRoot && E->Owner == nullptr) break;
    S = E->GetName() + "." + S;
  }
  return S;
}

// The inverse of GetJointName: both count from 1 over the joints of this object and its included
// subsystems.
int32_t TVXSimpleObject::JointNumber(const std::string& AName) const {
  const std::string N = TrimText(AName);
  const int32_t Count = ElementCount(ElementKind::Joints, false);
  for (int32_t i = 0; i < Count; ++i)
    if (SameText(FullName(ElementByIndex(i, ElementKind::Joints, false), false), N)) return i + 1;
  return -1;
}

std::string TVXSimpleObject::GetJointName(int32_t N) const {
  if (N < 1 || N > ElementCount(ElementKind::Joints, false)) return "";
  return FullName(ElementByIndex(N - 1, ElementKind::Joints, false), false);
}

// Follows the numbering of BodyNumber from 1 upwards; 0, which stands for Base0 there, gives an
// empty text here.
std::string TVXSimpleObject::GetBodyName(int32_t N) const {
  if (N < 1 || N > BodyIndexList.Count()) return "";
  return FullName(static_cast<TBasicElement*>(BodyIndexList.Get(N - 1)), false);
}

// Index counts from 0 here, unlike in GetJointName, and is taken in the model object of Element.
// The path stops below Element, so the name is relative to it.
std::string TVXSimpleObject::GetJointFullName(TBasicElement* Element, int32_t Index) const {
  auto* MO = dynamic_cast<TVXSimpleObject*>(GetModelObject(Element));
  if (MO == nullptr) return "";
  auto* J = static_cast<TBasicElement*>(MO->ElementByIndex(Index, ElementKind::Joints, false));
  if (J == nullptr) return "";
  std::string S = J->GetName();
  for (const TBasicElement* Up = J->Owner; Up != nullptr && Up != Element; Up = Up->Owner)
    S = Up->GetName() + "." + S;
  return S;
}

// Starts from the root of the model that Element belongs to, whichever object the call is made on.
// It compares the stored Number, not the position in a list.
TObject* TVXSimpleObject::FindElementByNumber(TBasicElement* Element, int32_t Kind,
                                              int32_t ANumber) const {
  auto* MO = dynamic_cast<TVXObject*>(GetModelObject(Element));
  if (MO == nullptr) return nullptr;
  auto* R = dynamic_cast<TVXSimpleObject*>(MO->Root());
  if (R == nullptr) return nullptr;
  const int32_t Count = R->ElementCount(Kind, true);
  for (int32_t i = 0; i < Count; ++i) {
    auto* E = dynamic_cast<TBasicElement*>(R->ElementByIndex(i, Kind, true));
    if (E != nullptr && E->Number == ANumber) return E;
  }
  return nullptr;
}

int32_t TVXSimpleObject::IdentifierCount() const {
  int32_t N = Identifiers ? Identifiers->Count() : 0;
  for (auto& [Obj, Kind] : SubsystemObjects())
    if (Kind != 1) N += Obj->IdentifierCount();
  return N;
}

// An identifier of an external subsystem can be set too, because the search covers every level,
// whereas IdentifierCount leaves those out.
bool TVXSimpleObject::SetIdentifierValue(const std::string& AFullName, bool FromRoot,
                                         double Value) {
  auto* Id =
      dynamic_cast<TIdentifier*>(FindByFullName(ElementKind::Identifiers, AFullName, FromRoot));
  if (Id == nullptr) return false;
  Id->SetValue(Value);
  return true;
}

int32_t TVXSimpleObject::SetBodyImageIndex(const std::string& BodyName,
                                           const std::string& IndexText) {
  TBody* B = FindBody(BodyName);
  if (B == nullptr || B == Base0 || B == External) return 0;
  // A text with a decimal point is refused outright, so 2.0 does not pass for image 2.
  if (IndexText.find('.') != std::string::npos) return 0;
  int32_t Err = 0;
  const int32_t I = ReadInt(IndexText, Err);
  if (Err != 0 || TrimText(IndexText).empty() || I < 0 || I >= GraphicObjects.Count()) return 0;
  B->SetGraphicIndex(I);
  return 1;
}

// Takes the subsystems' AllBodies and AllJoints as they stand, without updating them, so the
// deeper levels have to be done first.
void TVXSimpleObject::UpdateLists(bool Analyze) {
  AllBodies.Clear();
  ++AllBodiesGeneration;
  for (int32_t i = 0; i < Bodies.Count(); ++i) AllBodies.Add(Bodies.Element(i));
  for (auto& [Obj, Kind] : SubsystemObjects())
    for (void* B : Obj->AllBodies) AllBodies.Add(B);

  // Unlike AllBodies, this list leaves out external subsystems: with 2 own bodies, 3 in an
  // included subsystem and 4 in an external one, AllBodies holds 9 and BodyIndexList 5.
  BodyIndexList.Clear();
  const int32_t N = ElementCount(ElementKind::Bodies, false);
  for (int32_t i = 0; i < N; ++i)
    if (TObject* B = ElementByIndex(i, ElementKind::Bodies, false))
      BodyIndexList.Add(static_cast<TBasicElement*>(B));

  // Takes every body joint, free links too, so its numbering differs from that of GetOwnJoints.
  AllJoints.Clear();
  for (int32_t i = 0; i < Bodies.Count(); ++i) {
    auto* B = static_cast<TBody*>(Bodies.Element(i));
    if (B->BodyJoint) AllJoints.Add(static_cast<TBasicElement*>(B->BodyJoint.get()));
  }
  for (int32_t i = 0; i < Joints.Count(); ++i) AllJoints.Add(Joints.Element(i));
  for (auto& [Obj, Kind] : SubsystemObjects())
    for (void* J : Obj->AllJoints) AllJoints.Add(J);

  // The analysis comes last because it reads the lists filled above. If its hook is missing, the
  // exception leaves the lists already rebuilt.
  if (!Analyze) return;
  if (!ModelServices.AnalyzeTopology)
    throw EServicesNotInstalled(
        "The topology analysis is not installed: the program's start-up must call "
        "InstallJointServices");
  ModelServices.AnalyzeTopology(this);
}

// Places the object in its owner as Shift1 + R * Shift2, with R built from up to three turns given
// in degrees. Shift1 (1, 0, 0) and Shift2 (0, 2, 0) give (1, 2, 0) without a turn and (1, -2, 0)
// with a half turn about z. A root gets a neutral placement and keeps its Position and Rotation.
void TVXSimpleObject::UpdatePlacement() {
  MatIdentity(PlaceRotation);
  VecZero(PlaceShift);
  if (TVXObject* Up = OwnerObject()) {
    // The shift texts use the owner's identifiers, not those of the object being placed.
    TIdentifierList* Ids = Up->Identifiers.get();
    TVector3 S2;
    for (int32_t k = 1; k <= 3; ++k) {
      PlaceShift.Comp(k) = ::EvaluateText(Ids, Shift1Text[size_t(k - 1)]);
      const int32_t Axis = PlaceAxis[size_t(k - 1)];
      if (Axis > 0)
        RotateAboutAxis(Axis, PlaceRotation, false,
                        PlaceAngle[size_t(k - 1)] * std::numbers::pi / 180);
      S2.Comp(k) = ::EvaluateText(Ids, Shift2Text[size_t(k - 1)]);
    }
    VecAdd(PlaceShift, MatVecMul(PlaceRotation, S2));
    MatProductTo(Rotation, Up->Rotation, PlaceRotation);
    VecSumTo(Position, Up->Position, MatVecMul(Up->Rotation, PlaceShift));
  }
  // Subsystems follow only now, since they build on this object's Position and Rotation.
  for (auto& [Obj, Kind] : SubsystemObjects()) Obj->UpdatePlacement();
}

// Placements are renewed before the geometry and the links, and inertia is computed in a last
// pass, after every body's data and image have been brought up to date.
void TVXSimpleObject::Refresh() {
  UpdatePlacement();
  for (int32_t i = 0; i < GraphicObjects.Count(); ++i) GraphicObjects.Object(i)->UpdateGeometry();
  for (void* P : AllBodies) {
    auto* B = static_cast<TBody*>(static_cast<TBasicElement*>(P));
    // AllBodies spans the levels, and a body's GraphicIndex counts in the list of its own model,
    // which need not be this one.
    TVXSimpleObject* M = B->Model();
    if (M != nullptr && B->GraphicIndex >= 0 && B->GraphicIndex < M->GraphicObjects.Count())
      M->GraphicObjects.Object(B->GraphicIndex)->UpdateGeometry();
    if (B->BodyData) B->BodyData->Evaluate();
  }
  auto Recalc = [](TBasicElement* E) {
    if (auto* V = dynamic_cast<TVisualElement*>(E)) V->Recalculate();
  };
  for (void* J : *GetOwnJoints()) Recalc(static_cast<TBasicElement*>(J));
  for (TElementList* L : {&BFrcs, &AFrcs, &LFrcs, &SFrcs, &CFrcs})
    for (int32_t i = 0; i < L->Count(); ++i) Recalc(L->Element(i));
  for (void* P : AllBodies) {
    auto* B = static_cast<TBody*>(static_cast<TBasicElement*>(P));
    if (B->BodyData && B->BodyData->AutoCalcInertia) B->BodyData->ComputeInertia();
  }
  for (auto& [Obj, Kind] : SubsystemObjects()) Obj->Refresh();
}

std::filesystem::path TVXSimpleObject::ModelFolder() const {
  return std::filesystem::path(Dir) / GetName();
}

std::string TVXSimpleObject::ModelFolderName() const { return GetName(); }

std::filesystem::path TVXSimpleObject::ModelLibraryPath() const {
  const std::filesystem::path F = ModelFolder();
  // An empty folder stays an empty path; otherwise the file name alone would point into the
  // current directory.
  return F.empty() ? F : F / "VxTask.so";
}

namespace {

// The libraries of the external subsystems held by Obj or by its included
// subsystems, at any depth.
bool ExternalLibrariesExist(const TVXSimpleObject& Obj) {
  // An external subsystem must have its own library, and ModelLibraryExists goes on to check those
  // below it. An included one needs none, so only its subsystems are searched.
  for (auto& [Sub, Kind] : Obj.SubsystemObjects()) {
    if (Kind == 1) {
      if (!Sub->ModelLibraryExists()) return false;
    } else if (!ExternalLibrariesExist(*Sub)) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool TVXSimpleObject::ModelLibraryExists() const {
  std::error_code Ec;
  // The overload with an error code turns a missing or unreadable path into false instead of an
  // exception.
  if (!std::filesystem::is_regular_file(ModelLibraryPath(), Ec)) return false;
  return ExternalLibrariesExist(*this);
}

bool TVXSimpleObject::DeleteModelLibrary() const {
  std::error_code Ec;
  // Removing a file that does not exist is no error, so the answer is true in that case as well.
  std::filesystem::remove(ModelLibraryPath(), Ec);
  return !Ec;
}

// Closes the gap that a removed graphic object leaves in the numbering. When object 2 goes, an
// element showing image 1 keeps it, one showing 2 gets -1 and one showing 5 gets 4.
void TVXSimpleObject::GraphicObjectRemoved(int32_t Index) {
  if (SceneIndex == Index)
    SceneIndex = -1;
  else if (SceneIndex > Index)
    --SceneIndex;
  for (int32_t i = 0; i < GraphicObjects.Count(); ++i) {
    TInpGraphicObject* G = GraphicObjects.Object(i);
    G->RenumberReferences(Index);
    if (G->ImageIndex > Index) --G->ImageIndex;
  }
  if (Index < 0) return;
  for (TElementList* L : GraphicRefLists) {
    // Indices of subsystem holders are left untouched.
    if (L == &Subsystems) continue;
    for (int32_t i = 0; i < L->Count(); ++i) {
      auto* V = dynamic_cast<TVisualElement*>(L->Element(i));
      if (V == nullptr) continue;
      if (V->GraphicIndex == Index) {
        V->SetGraphicIndex(-1);
        if (auto* B = dynamic_cast<TBody*>(V)) {
          // Without its image the body keeps its last inertia; with the flag still set, Refresh
          // would compute it again.
          if (B->BodyData) B->BodyData->AutoCalcInertia = false;
          if (B->OnImageRemoved) B->OnImageRemoved(B);
        }
      } else if (V->GraphicIndex > Index) {
        V->SetGraphicIndex(V->GraphicIndex - 1);
      }
    }
  }
}

// Collects the messages of the object and its elements, then derives Verified from them. Lines
// already in Errors at the call count as well.
void TVXSimpleObject::Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) {
  TBasicElement::Verify(Errors, Prefix, Obj);
  // Tests the flattened list, so an object whose bodies all lie in subsystems passes.
  if (AllBodies.Count() == 0)
    Errors.push_back(
        {LoadString(272) + ": " + LoadString(260) + " " + Prefix + " - " + LoadString(799),
         nullptr});
  const std::pair<TElementList*, int32_t> Lists[] = {
      {&Bodies, 262}, {&Joints, 99}, {&LFrcs, 264}, {&CFrcs, 265},
      {&BFrcs, 266},  {&AFrcs, 267}, {&SFrcs, 268}, {&Subsystems, 269}};
  for (auto& [L, TextId] : Lists)
    for (int32_t i = 0; i < L->Count(); ++i) {
      TBasicElement* E = L->Element(i);
      E->Verify(
          Errors,
          LoadString(TextId) + std::to_string(i + 1) + "; " + LoadString(261) + "=" + E->GetName(),
          E);
    }
  const std::string ErrorText = LoadString(272);
  Verified = true;
  // Only lines that begin with the error text block the verification, so a new error message must
  // start with it, while other messages may be added freely.
  for (const auto& Line : Errors)
    if (Line.Text.compare(0, ErrorText.size(), ErrorText) == 0) Verified = false;
}

void TVXSimpleObject::Scan(const TScanProc& Proc, void* Data) {
  TBasicElement::Scan(Proc, Data);
  for (int32_t i = 0; i < Bodies.Count(); ++i) Bodies.Element(i)->Scan(Proc, Data);
  for (int32_t i = 0; i < GraphicObjects.Count(); ++i) GraphicObjects.Object(i)->Scan(Proc, Data);
  for (TElementList* L : LinkLists)
    for (int32_t i = 0; i < L->Count(); ++i) L->Element(i)->Scan(Proc, Data);
  for (int32_t i = 0; i < Subsystems.Count(); ++i) Subsystems.Element(i)->Scan(Proc, Data);
  for (int32_t i = 0; i < Connections.Count(); ++i) Connections.Element(i)->Scan(Proc, Data);
}

// Looks inside external subsystems as well as included ones, so one external subsystem with EqType
// 1 at any depth gives false.
bool TVXSimpleObject::NoLinearExternalSubsystem() const {
  for (auto& [Obj, Kind] : SubsystemObjects()) {
    if (Kind == 1 && Obj->EqType == 1) return false;
    if (!Obj->NoLinearExternalSubsystem()) return false;
  }
  return true;
}

TStrings TVXSimpleObject::IdentifierFullNames() const {
  TStrings Names;
  const int32_t N = ElementCount(ElementKind::Identifiers, true);
  for (int32_t i = 0; i < N; ++i)
    Names.push_back(FullName(ElementByIndex(i, ElementKind::Identifiers, true), false));
  return Names;
}

void IdentifierOwnerChanged(TVXObject* Owner) {
  if (Owner != nullptr) Owner->SetChanged(true);
}

int32_t IdentifierUses(TVXObject* Owner, const std::string& OldName, const std::string& NewName,
                       std::string& Report) {
  // Emptied before the owner is checked, so the caller never reads an old report.
  Report.clear();
  if (Owner == nullptr) return 0;
  return Owner->ReplaceIdentifier(OldName, NewName, Report);
}

// ---------------------------------------------------------------------------
// Picker lists

std::shared_ptr<TPickerList> TVXSimpleObject::GetSubsystemTree(TVXSimpleObject* Object) {
  // In the picker lists a line ending in "#" carries an element, one ending in "$" a nested list,
  // and a plain heading neither. The heading appears only at a root that has subsystems.
  auto L = std::make_shared<TPickerList>();
  if (Owner == nullptr && Subsystems.Count() > 0) L->Lines.push_back({GetName(), nullptr, nullptr});
  L->Lines.push_back({GetName() + "#", Object, nullptr});
  for (auto& [Obj, Kind] : SubsystemObjects()) {
    if (Obj->Subsystems.Count() == 0)
      L->Lines.push_back({Obj->GetName() + "#", Obj, nullptr});
    else
      L->Lines.push_back({Obj->GetName() + "$", nullptr, Obj->GetSubsystemTree(Obj)});
  }
  return L;
}

std::shared_ptr<TPickerList> TVXSimpleObject::GetIdentifierNameList() {
  auto L = std::make_shared<TPickerList>();
  if (Owner == nullptr) L->Lines.push_back({GetName(), nullptr, nullptr});
  for (int32_t i = 0; i < Identifiers->Count(); ++i) {
    TIdentifier* Id = Identifiers->Identifier(i);
    std::string T = Id->Name + "=" + FormatGeneral(Id->GetValue(), 6);
    if (!Id->Comment.empty()) T += " (" + Id->Comment + ")";
    L->Lines.push_back({T + "#", Id, nullptr});
  }
  for (auto& [Obj, Kind] : SubsystemObjects())
    L->Lines.push_back({Obj->GetName() + "$", nullptr, Obj->GetIdentifierNameList()});
  return L;
}

// Lists one level and nests the subsystems' lists below it. The model's name and Base0 are offered
// only at the root, so they do not recur in each nested list.
std::shared_ptr<TPickerList> TVXSimpleObject::GetNameList(int32_t Kind, bool Linked) {
  if (Kind == 0) return nullptr;
  if (Kind == ElementKind::Identifiers) return GetIdentifierNameList();
  auto L = std::make_shared<TPickerList>();
  if (Owner == nullptr) {
    L->Lines.push_back({GetName(), nullptr, nullptr});
    if (Kind == ElementKind::Bodies) L->Lines.push_back({"Base0#", Base0, nullptr});
  }
  if (Kind == ElementKind::BodyPoints) {
    for (int32_t i = 0; i < Bodies.Count(); ++i) {
      auto* B = static_cast<TBody*>(Bodies.Element(i));
      // Bodies without contact points get no line, which avoids empty nested lists.
      if (B->ContactPoints.Count() == 0) continue;
      auto P = std::make_shared<TPickerList>();
      for (int32_t k = 0; k < B->ContactPoints.Count(); ++k) {
        auto* Pt = static_cast<TVX3DPoint*>(static_cast<TBasicElement*>(B->ContactPoints.Get(k)));
        P->Lines.push_back({Pt->PointName + Pt->GetAsText() + "#", Pt, nullptr});
      }
      L->Lines.push_back({B->GetName() + "$", nullptr, P});
    }
  } else if (Kind != ElementKind::Subsystems) {
    if (const TList1* List = GetList(Kind, false)) {
      // With Linked, elements of these four kinds are offered only once their link is complete;
      // for other kinds Linked has no effect.
      const bool OnlyComplete = Linked && (Kind == 2 || Kind == 4 || Kind == 5 || Kind == 7);
      for (void* P : *List) {
        auto* E = static_cast<TBasicElement*>(static_cast<TObject*>(P));
        if (OnlyComplete) {
          auto* V = dynamic_cast<TVisualElement*>(E);
          if (V != nullptr && !V->IsLinkComplete()) continue;
        }
        L->Lines.push_back({E->GetName() + "#", E, nullptr});
      }
    }
  }
  for (auto& [Obj, HKind] : SubsystemObjects())
    L->Lines.push_back({Obj->GetName() + "$", nullptr, Obj->GetNameList(Kind, Linked)});
  return L;
}
