/*
 * Answers the requests that a model library makes through the service slots of CommonData: names
 * and numbers of model elements, loads on bodies, identifier values, user vectors, messages and
 * service memory. InstallElementServices fills the slots, after which calls arrive directly in the
 * VxService functions. They turn a subsystem number into its simulation side (SubsysAt) or its
 * model side (ModelOf), and FindSimElement joins the two by the model element that a simulation
 * element points to. Loads are summed into per-body accumulators, the force in subsystem axes and
 * the moment in body axes, so incoming vectors are first turned into those axes. Numbers in the
 * interface count from 1, while the containers behind them count from 0.
 */
#include "sim/binding/ElementServices.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>

#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/Globals.h"
#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "model/GraphicObject.h"
#include "model/VXObject.h"
#include "modellib/CommonData.h"
#include "platform/Messages.h"
#include "sim/binding/BodyServices.h"
#include "sim/binding/ContactElements.h"
#include "sim/binding/Dispatch.h"
#include "sim/binding/FileFunctions.h"
#include "sim/binding/FrictionModels.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/ServiceSupport.h"
#include "sim/binding/SimMath.h"
#include "sim/binding/SimServices.h"
#include "sim/errors/ErrorCodes.h"

using namespace simmath;
using namespace servicesupport;

// Callbacks that may be unset; the services below test each one before calling it.
TServiceHooks ServiceHooks;
// A vector's number is its position plus 1: AddUserVector appends and answers the new size, and
// SetUserVector takes that number. Removing or reordering entries would change the numbers that
// libraries hold.
std::vector<TFixedVector> UserVectors;

namespace {

// The blocks handed to libraries, freed only through FreeServiceMemory.
std::set<void*> ServiceBlocks;

// Text into the caller's buffer of Length bytes, cut at a character
// boundary and NUL-terminated; the answer is the text's full length.
integer PutText(const std::string& Text, char* Buffer, integer Length) {
  // A null buffer or a Length of 0 writes nothing but still gives the length, so a caller can
  // measure first and then pass a buffer of that length plus 1 for the NUL.
  if (Buffer != nullptr && Length > 0) {
    // One byte is kept for the NUL, then the loop steps back over UTF-8 continuation bytes
    // (10xxxxxx). A 3-byte text of "a" and one two-byte character, with Length 3, starts at n = 2,
    // finds a continuation byte there and is cut to n = 1; the answer is still 3.
    size_t n = std::min(Text.size(), size_t(Length - 1));
    while (n > 0 && n < Text.size() && (uint8_t(Text[n]) & 0xC0) == 0x80) --n;
    std::memcpy(Buffer, Text.data(), n);
    Buffer[n] = '\0';
  }
  return integer(Text.size());
}

// The cast to an unsigned byte is needed because tolower is undefined for negative values, which
// bytes above 127 would give where char is signed.
std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(uint8_t(c)));
  return s;
}

// The orientation of a body in its subsystem's axes (before the
// placement), at the stored state.
M3 SubsystemAxesOrientation(TSimSubsystem& S, int32_t ibody) {
  // Body 0 is the base and has no orientation of its own.
  if (ibody < 1) return Identity();
  if (!S.NoLibrary) {
    // Preset because the dispatcher can leave A as it is.
    M3 A = Identity();
    // The predictor arrays are taken only when they are as long as the state arrays; otherwise the
    // library would read past their end, for instance while they are still empty. Coordinates and
    // velocities are judged separately.
    double* x =
        S.PredictorCoords.size() == S.Coords.size() ? S.PredictorCoords.data() : S.Coords.data();
    double* v = S.PredictorVelocities.size() == S.Velocities.size() ? S.PredictorVelocities.data()
                                                                    : S.Velocities.data();
    CallAi0Calc(A.data(), x, v, ibody, S.isubs);
    return A;
  }
  // Orientation() turns inertial axes into body axes and so contains the placement. Multiplying by
  // the placement on the right (subsystem to inertial, then inertial to body) leaves the turn from
  // subsystem axes to body axes, the same meaning as the library's answer above.
  M3 A = S.Body(ibody)->Orientation();
  return S.Rotated ? MatMul(A, M3(S.Rotation)) : A;
}

// Placement rotation P of a subsystem, identity when it is not rotated.
bool Placed(const TSimSubsystem& S) { return S.isubs > 1 && S.Rotated; }

// Sign is -1 for a reaction and 1 for a direct load. A null Entry means there is no accumulator to
// add to, and the load is dropped.
void AddTo(double* Entry, const V3& v, double Sign) {
  if (Entry == nullptr) return;
  for (size_t i = 0; i < 3; ++i) Entry[i] += Sign * v[i];
}

// The reaction on body 1 of a load (F in subsystem-2 axes, M in body-2
// axes after the caller's turns; both about body 2's origin).
void ApplyReaction(TSimSubsystem& S1, int32_t ibody1, TSimSubsystem& S2, int32_t ibody2, V3 F, V3 M,
                   const M3& A2) {
  // To inertial axes: F from subsystem-2 axes, M from body-2 axes.
  M = MulT(A2, M);
  // The moment has just reached subsystem-2 axes, so from here the same placement turn serves both
  // vectors.
  if (Placed(S2)) {
    F = Mul(M3(S2.Rotation), F);
    M = Mul(M3(S2.Rotation), M);
  }
  const V3 o1 = S1.Body(ibody1)->Position();
  // The ground acts at the inertial origin.
  const V3 o2 = ibody2 > 0 ? S2.Body(ibody2)->Position() : V3{};
  // Moves the moment from o2 to o1, which needs force and positions in the same inertial axes,
  // hence its place between the two sets of turns. With o1 = (0,0,0), o2 = (1,0,0) and F = (0,1,0)
  // it adds (0,0,1), the moment of F about o1.
  M = Add(M, Cross(F, Sub(o1, o2)));
  if (Placed(S1)) {
    F = MulT(M3(S1.Rotation), F);
    M = MulT(M3(S1.Rotation), M);
  }
  // The moment accumulator is in body axes, so the moment takes one turn more than the force. It
  // must come after the placement has been removed, because this matrix expects subsystem axes.
  M = Mul(SubsystemAxesOrientation(S1, ibody1), M);
  AddTo(S1.BodyForce(ibody1), F, -1);
  AddTo(S1.BodyMoment(ibody1), M, -1);
}

// Body 1 may be the ground, given as body 0 of any subsystem or of subsystem 0, which has no other
// body. MinBody2 says whether body 2 may be the ground as well. After a true answer,
// SubsysAt(isubs2) can be dereferenced, and ibody1 > 0 implies that isubs1 lies in
// 1..SubsystemCount.
bool CheckPair(int32_t ibody1, int32_t isubs1, int32_t ibody2, int32_t isubs2, int32_t MinBody2) {
  if (isubs1 < 0 || isubs1 > SubsystemCount) return false;
  if (SubsysAt(isubs2) == nullptr) return false;
  if (isubs1 == 0 && ibody1 != 0) return false;
  if (ibody1 < 0 || (isubs1 >= 1 && ibody1 > BodyCount(isubs1))) return false;
  return ibody2 >= MinBody2 && ibody2 <= BodyCount(isubs2);
}

// Null both for an unknown subsystem and for one without a model object, so callers need a single
// test.
TVXSimpleObject* ModelOf(int32_t isubs) {
  TSimSubsystem* S = SubsysAt(isubs);
  return S != nullptr ? S->ModelObject : nullptr;
}

// Finds element n (from 1) of a kind in the subsystem's model; null when the model is absent or n
// is below 1.
TBasicElement* ElementAt(int32_t Kind, int32_t n, int32_t isubs) {
  TVXSimpleObject* M = ModelOf(isubs);
  if (M == nullptr || n < 1) return nullptr;
  if (Kind == ElementKind::Identifiers) return nullptr;  // no elements: own services
  return dynamic_cast<TBasicElement*>(M->ElementByIndex(n - 1, Kind, false));
}

// Sets an identifier that holds a plain number, and its entry of the
// subsystem's parameter array.
void SetPlainIdentifier(int32_t isubs, int32_t Position, double Value) {
  // Position counts from 0. An identifier that is not a plain number is left untouched, and so is
  // its array entry.
  TVXSimpleObject* M = ModelOf(isubs);
  if (M == nullptr || !M->Identifiers || Position < 0 || Position >= M->Identifiers->Count())
    return;
  TIdentifier* Id = M->Identifiers->Identifier(Position);
  if (Id == nullptr || !Id->IsNumber) return;
  Id->SetValue(Value);
  // The value lives in two places that must agree: the identifier and the parameter array, indexed
  // by subsystem and then position. Position 0 of subsystem 2 is Parameters[1][0]. The bounds test
  // lets a value be set before the array has been sized; then the identifier alone changes.
  const size_t s = size_t(isubs - 1);
  if (s < MainObject.Parameters.size() && size_t(Position) < MainObject.Parameters[s].size())
    MainObject.Parameters[s][size_t(Position)] = Value;
}

// The simulation number of the model object that holds an element.
int32_t SubsystemOfObject(TBasicElement* Obj) {
  // Climbs from the element through its owners; the nearest model object with a positive
  // simulation number wins, and 1 is the answer when there is none.
  for (TBasicElement* E = Obj; E != nullptr; E = E->GetOwner())
    if (auto* M = dynamic_cast<TVXObject*>(E))
      if (M->SimIndex > 0) return M->SimIndex;
  return 1;
}

}  // namespace

// Adds the load to body 2 and its reaction to body 1. F is expected in subsystem-2 axes and M in
// body-2 axes about body 2's origin, the axes of the accumulators, so body 2 takes them unturned.
// Answers 0, or -1 after a reported failure with nothing added.
int32_t AddForceToPair(int32_t ibody1, int32_t isubs1, int32_t ibody2, int32_t isubs2,
                       const double* F, const double* M) {
  if (!CheckPair(ibody1, isubs1, ibody2, isubs2, 0)) {
    Fail(RunCodes::BadSubsystemNumber, "AddForceToPair");
    return -1;
  }
  TSimSubsystem& S2 = *SubsysAt(isubs2);
  const V3 f = In(F), m = In(M);
  // A ground body on either side takes no load, but the other body still gets its share.
  if (ibody2 > 0) {
    AddTo(S2.BodyForce(ibody2), f, 1);
    AddTo(S2.BodyMoment(ibody2), m, 1);
  }
  if (ibody1 > 0)
    ApplyReaction(*SubsysAt(isubs1), ibody1, S2, ibody2, f, m,
                  SubsystemAxesOrientation(S2, ibody2));
  return 0;
}

void* AllocServiceMemory(size_t Bytes) {
  // A request for 0 bytes still gets a block of its own, so null means that the allocation failed.
  void* Block = std::malloc(Bytes > 0 ? Bytes : 1);
  if (Block != nullptr) ServiceBlocks.insert(Block);
  return Block;
}

// Blocks handed out and not yet returned through FreeServiceMemory.
size_t ServiceMemoryBlocks() { return ServiceBlocks.size(); }

std::string GetElementFullName(int32_t Kind, int32_t n, int32_t isubs) {
  TVXSimpleObject* M = ModelOf(isubs);
  TBasicElement* E = ElementAt(Kind, n, isubs);
  if (M == nullptr || E == nullptr) return "";
  auto* Root = dynamic_cast<TVXSimpleObject*>(M->Root());
  // Named from the root without the root's own name, the form in which
  // GetElementIndexByName finds it again.
  std::string S;
  (Root != nullptr ? Root : M)->GetFullName(E, false, S);
  return S;
}

// The match is by address of the model element, not by number, so it does not depend on the order
// of S->Elements. The subsystem keeps ownership of the result.
TSimBasicElement* FindSimElement(int32_t Kind, int32_t n, int32_t isubs) {
  TSimSubsystem* S = SubsysAt(isubs);
  TBasicElement* E = ElementAt(Kind, n, isubs);
  if (S == nullptr || E == nullptr) return nullptr;
  for (auto& Obj : S->Elements)
    if (Obj->ModelElement == E) return Obj.get();
  return nullptr;
}

namespace VxService {

void PutSymbol(const char* name, real_ value, integer isubs) {
  if (name == nullptr) return;
  if (!CheckServiceSubsystem(isubs, "PutSymbol")) return;
  TVXSimpleObject* M = ModelOf(isubs);
  if (M == nullptr || !M->Identifiers) return;
  TIdentifier* Id = M->Identifiers->FindByName(TrimText(name));
  if (Id == nullptr) return;
  // The position has to be found again from the pointer, because the parameter array is indexed by
  // position. An unknown name has already ended the call without a report.
  for (int32_t i = 0; i < M->Identifiers->Count(); ++i)
    if (M->Identifiers->Identifier(i) == Id) SetPlainIdentifier(isubs, i, value);
}

void SetIdentifierValue(integer number, integer isubs, real_ value) {
  if (!CheckServiceSubsystem(isubs, "SetIdentifierValue")) return;
  // Libraries count identifiers from 1, SetPlainIdentifier from 0.
  SetPlainIdentifier(isubs, number - 1, value);
}

integer GetNBodies(integer isubs) {
  if (!CheckServiceSubsystem(isubs, "GetNBodies")) return 0;
  return BodyCount(isubs);
}

integer GetNCoords(integer isubs) {
  if (!CheckServiceSubsystem(isubs, "GetNCoords")) return 0;
  return SubsysAt(isubs)->NState;
}

integer GetNJoints(integer isubs) {
  if (!CheckServiceSubsystem(isubs, "GetNJoints")) return 0;
  return SubsysAt(isubs)->JointCount;
}

integer GetJointIndexByName(const char* name, integer isubs) {
  if (!CheckServiceSubsystem(isubs, "GetJointIndexByName")) return 0;
  TVXSimpleObject* M = ModelOf(isubs);
  // A missing model or name gives -1, while a refused subsystem number gives 0 above.
  return M != nullptr && name != nullptr ? M->JointNumber(name) : -1;
}

integer GetBodyIndexByName(const char* name, integer isubs) {
  if (!CheckServiceSubsystem(isubs, "GetBodyIndexByName")) return 0;
  TVXSimpleObject* M = ModelOf(isubs);
  return M != nullptr && name != nullptr ? M->BodyIndexByName(name) : -1;
}

integer GetJointNameByIndex(integer j, integer isubs, char* buffer, integer Length) {
  if (!CheckServiceSubsystem(isubs, "GetJointNameByIndex")) return PutText("", buffer, Length);
  TVXSimpleObject* M = ModelOf(isubs);
  return PutText(M != nullptr ? M->GetJointName(j) : "", buffer, Length);
}

integer GetBodyNameByIndex(integer ibody, integer isubs, char* buffer, integer Length) {
  if (!CheckServiceSubsystem(isubs, "GetBodyNameByIndex")) return PutText("", buffer, Length);
  // The base is named without asking the model, so this answer does not depend on a model object.
  if (ibody == 0) return PutText("Base0", buffer, Length);
  TVXSimpleObject* M = ModelOf(isubs);
  std::string Name = M != nullptr ? M->GetBodyName(ibody) : "";
  // This name, in upper or lower case, is given out as empty text of length 0.
  if (Lower(Name) == "nobody") Name.clear();
  return PutText(Name, buffer, Length);
}

void GetJointCoordIndex(integer j, integer isubs, integer* first, integer* count) {
  if (!CheckServiceSubsystem(isubs, "GetJointCoordIndex")) return;
  TSimSubsystem& S = *SubsysAt(isubs);
  if (j < 1 || j > int32_t(S.Joints.size())) {
    Fail(RunCodes::BadJointNumber, "GetJointCoordIndex");
    return;
  }
  const TSimJoint& J = *S.Joints[size_t(j - 1)];
  // FirstCoord counts from 0: a joint with FirstCoord 6 and CoordCount 3 is reported as first 7,
  // count 3. Either output may be null, and a refused call leaves both unchanged.
  if (first != nullptr) *first = J.FirstCoord + 1;
  if (count != nullptr) *count = J.CoordCount;
}

integer AddForceToBody(integer ibody, integer isubs, const real_* force, integer frame) {
  TSimSubsystem* S = SubsysAt(isubs);
  if (S == nullptr || ibody < 1 || ibody > BodyCount(isubs)) {
    const std::string Full = S != nullptr && S->ModelObject ? S->ModelObject->GetName() : "";
    Fail(RunCodes::BadSubsystemNumber, "AddForceToBody (subsystem " + Full + ")");
    return -1;
  }
  V3 F = In(force);
  // The accumulator is in subsystem axes. Frame 0 brings the force in body axes and frame 1 in
  // inertial axes; with any other value it is added as given.
  if (frame == 0)
    F = MulT(SubsystemAxesOrientation(*S, ibody), F);
  else if (frame == 1 && Placed(*S))
    F = MulT(M3(S->Rotation), F);
  AddTo(S->BodyForce(ibody), F, 1);
  return 0;
}

integer AddMomentToBody(integer ibody, integer isubs, const real_* moment, integer frame) {
  TSimSubsystem* S = SubsysAt(isubs);
  if (S == nullptr || ibody < 1 || ibody > BodyCount(isubs)) {
    const std::string Full = S != nullptr && S->ModelObject ? S->ModelObject->GetName() : "";
    Fail(RunCodes::BadSubsystemNumber, "AddMomentToBody (subsystem " + Full + ")");
    return -1;
  }
  V3 M = In(moment);
  // The accumulator is in body axes, so only inertial components (frame 1) need a turn.
  // Orientation() already contains the placement, which is why no separate turn for it appears
  // here.
  if (frame == 1) M = Mul(S->Body(ibody)->Orientation(), M);
  AddTo(S->BodyMoment(ibody), M, 1);
  return 0;
}

// The point is the arm from body 2's origin in body-2 axes, in frame 0 and in frame 1 alike; frame
// concerns the force and the moment. With any other frame value the force and moment are used as
// given and the point is not.
integer AddForceToBodyAtPoint(integer ibody1, integer isubs1, integer ibody2, integer isubs2,
                              const real_* point, const real_* force, const real_* moment,
                              integer frame) {
  if (!CheckPair(ibody1, isubs1, ibody2, isubs2, 1)) {
    Fail(RunCodes::BadSubsystemNumber, "AddForceToBodyAtPoint");
    return -1;
  }
  TSimSubsystem& S2 = *SubsysAt(isubs2);
  const M3 A2 = SubsystemAxesOrientation(S2, ibody2);
  V3 F = In(force), M = In(moment);
  const V3 Rho = In(point);
  // F in subsystem-2 axes, M in body-2 axes, both about body 2's origin.
  if (frame == 0) {
    // The moment of the arm is taken before F is turned, while both are still in body axes. An arm
    // of (0,0,2) and a force of (3,0,0) add (0,6,0).
    M = Add(M, Cross(Rho, F));
    F = MulT(A2, F);
  } else if (frame == 1) {
    if (Placed(S2)) {
      F = MulT(M3(S2.Rotation), F);
      M = MulT(M3(S2.Rotation), M);
    }
    // Here F is already in subsystem axes, so the arm is turned to meet it. The sum then goes to
    // body axes in one step, which is why M must not be turned earlier.
    M = Add(M, Cross(MulT(A2, Rho), F));
    M = Mul(A2, M);
  }
  // F and M are passed by value: the turns made for body 1 do not reach the two additions for body
  // 2 below.
  if (ibody1 > 0) ApplyReaction(*SubsysAt(isubs1), ibody1, S2, ibody2, F, M, A2);
  AddTo(S2.BodyForce(ibody2), F, 1);
  AddTo(S2.BodyMoment(ibody2), M, 1);
  return 0;
}

pointer GetSubsystemParams(integer isubs) {
  TSimSubsystem* S = SubsysAt(isubs);
  // The dispatcher leaves checking the subsystem number to its caller, so it is done here.
  if (S == nullptr || !S->HasEntry(meGetParamStructure)) return nullptr;
  return CallGetParamStructure(isubs);
}

integer GetElementIndexByName(integer kind, const char* name, integer* index, integer* isubs) {
  // Set first, so that each failing return leaves -1 in both outputs.
  if (index != nullptr) *index = -1;
  if (isubs != nullptr) *isubs = -1;
  TVXSimpleObject* Root = ModelOf(1);
  if (Root == nullptr || name == nullptr) return -1;
  // The root's own name is put in front, so callers leave it out, as GetElementFullName does. In a
  // root named Train, "Car.Spring" is searched as "Train.Car.Spring".
  TObject* Found = Root->FindByFullName(kind, Root->GetName() + "." + name, true);
  auto* E = dynamic_cast<TBasicElement*>(Found);
  if (Found == nullptr) return -1;
  int32_t Sub = 1, Index = -1;
  // Identifiers are not model elements: their model object is reached through the list that owns
  // them, and their number is their position in that list plus 1.
  if (kind == ElementKind::Identifiers) {
    auto* Id = static_cast<TIdentifier*>(Found);
    TVXObject* Holder = Id->Owner != nullptr ? Id->Owner->Owner : nullptr;
    Sub = Holder != nullptr && Holder->SimIndex > 0 ? Holder->SimIndex : 1;
    if (Holder != nullptr)
      for (int32_t i = 0; i < Holder->Identifiers->Count(); ++i)
        if (Holder->Identifiers->Identifier(i) == Id) Index = i + 1;
  } else {
    if (E == nullptr) return -1;
    Sub = SubsystemOfObject(TBasicElement::GetModelObject(E));
    // The index of a subsystem is its simulation number, so both outputs are equal.
    if (kind == ElementKind::Subsystems) {
      Index = Sub;
    } else if (TVXSimpleObject* M = ModelOf(Sub)) {
      Index = M->IndexOfElement(kind, E);
    }
  }
  if (index != nullptr) *index = Index;
  if (isubs != nullptr) *isubs = Sub;
  return 0;
}

integer GetSubElementIndexByName(integer kind, const char* name, integer isubs, integer* index,
                                 integer* elementIsubs) {
  if (index != nullptr) *index = -1;
  if (elementIsubs != nullptr) *elementIsubs = -1;
  TVXSimpleObject* M = ModelOf(isubs);
  TVXSimpleObject* Root = ModelOf(1);
  if (M == nullptr || Root == nullptr || name == nullptr) return -1;
  // Turns a name relative to subsystem isubs into one relative to the root, which the search from
  // the root expects. elementIsubs tells which subsystem holds the element found.
  const std::string Prefix = Root->GetObjectPrefix(M, false);
  return GetElementIndexByName(kind, (Prefix + name).c_str(), index, elementIsubs);
}

integer GetSubsystemsByName(const char* name, integer* numbers) {
  // numbers receives the address of a block of integers (or nil).
  auto** Out = reinterpret_cast<integer**>(numbers);
  if (Out != nullptr) *Out = nullptr;
  if (name == nullptr) return 0;
  // Both sides are lowered, so upper and lower case do not matter; blanks are trimmed from the
  // caller's name alone.
  const std::string Want = Lower(TrimText(name));
  std::vector<integer> Found;
  for (int32_t s = 1; s <= SubsystemCount; ++s) {
    TVXSimpleObject* M = ModelOf(s);
    if (M == nullptr || M->Holder == nullptr) continue;
    if (M->Holder->GetHolderKind() == 1 && Lower(M->DirName) == Want) Found.push_back(s);
  }
  // With a null numbers the caller learns the count and nothing is allocated. When nothing
  // matches, the caller's pointer stays null and there is no block to free.
  if (Found.empty() || Out == nullptr) return integer(Found.size());
  auto* Block = static_cast<integer*>(std::malloc(Found.size() * sizeof(integer)));
  if (Block == nullptr) return 0;
  std::copy(Found.begin(), Found.end(), Block);
  // Registered so that the library can return the block through FreeServiceMemory, which ignores
  // addresses it does not know.
  ServiceBlocks.insert(Block);
  *Out = Block;
  return integer(Found.size());
}

integer ShowMessageBox(const char* text, integer kind) {
  const std::string T = text != nullptr ? text : "";
  // Only the question (kind 0) can answer 0, for any reply but Yes. An unknown kind shows nothing
  // and answers 1.
  switch (kind) {
    case 0:
      return LoggedMessageDlg(T, mtConfirmation, TMsgDlgButtons{mbYes, mbNo}) == mrYes ? 1 : 0;
    case 1:
      LoggedMessageDlg(T, mtInformation, TMsgDlgButtons{mbOK});
      return 1;
    case 2:
      LoggedMessageDlg(T, mtError, TMsgDlgButtons{mbOK});
      return 1;
    default:
      return 1;
  }
}

integer GetElementCount(integer kind, integer isubs, boolean whole) {
  // Counting the whole model starts at the root and ignores isubs; a missing root gives 0, whereas
  // a missing subsystem gives -1.
  if (whole != 0) {
    TVXSimpleObject* Root = ModelOf(1);
    return Root != nullptr ? Root->ElementCount(kind, true) : 0;
  }
  TVXSimpleObject* M = ModelOf(isubs);
  return M != nullptr ? M->ElementCount(kind, false) : -1;
}

void FreeServiceMemory(pointer block) {
  // Only blocks this unit handed out are freed; anything else is left alone.
  auto It = ServiceBlocks.find(block);
  // Null and a block that was already freed end here too, since neither is in the set.
  if (It == ServiceBlocks.end()) return;
  ServiceBlocks.erase(It);
  std::free(block);
}

void GetContactPatch(integer ibody1, integer isubs1, integer ibody2, integer isubs2, real_* FA,
                     real_* MA, real_* FB, real_* MB) {
  // The loads are cleared before the checks, so a refused call gives zeros rather than the
  // caller's old values.
  for (double* p : {FA, MA, FB, MB}) Out(V3{}, p);
  if (!CheckServiceSubsystem(isubs1, "GetContactPatch") ||
      !CheckServiceSubsystem(isubs2, "GetContactPatch") ||
      !CheckServiceBody(isubs1, ibody1, "GetContactPatch") ||
      !CheckServiceBody(isubs2, ibody2, "GetContactPatch"))
    return;
  TVec3 Fa, Ma, Fb, Mb;
  GetContactPairLoads(ibody1, isubs1, ibody2, isubs2, Fa, Ma, Fb, Mb);
  Out(Fa, FA);
  Out(Ma, MA);
  Out(Fb, FB);
  Out(Mb, MB);
}

void RefreshGraphicObject(integer n, integer isubs) {
  if (!CheckServiceSubsystem(isubs, "RefreshGraphicObject")) return;
  TVXSimpleObject* M = ModelOf(isubs);
  if (M != nullptr && n >= 1 && n <= M->GraphicObjects.Count())
    if (TInpGraphicObject* G = M->GraphicObjects.Object(n - 1)) G->UpdateGeometry();
}

void GetElementVectors(integer n, integer isubs, integer kind, const real_* point, real_* vector) {
  Out(V3{}, vector);
  if (!CheckServiceSubsystem(isubs, "GetElementVectors")) return;
  TVXSimpleObject* M = ModelOf(isubs);
  if (M == nullptr || n < 1 || n > M->ElementCount(ElementKind::ContactForces, false)) return;
  auto* E =
      dynamic_cast<TBasicElement*>(M->ElementByIndex(n - 1, ElementKind::ContactForces, false));
  if (E == nullptr) return;
  TVec3 P, V;
  // The third argument is a number that the caller passes as the first real behind point, cut to
  // an integer; it is not read as coordinates. P is filled but not handed on.
  GetContactVectors(E, kind, point != nullptr ? int32_t(*point) : 0, P, V);
  Out(V, vector);
}

integer GetSubsystemElementCount(integer kind, integer isubs) {
  TVXSimpleObject* M = ModelOf(isubs);
  if (M == nullptr) {
    // Unlike GetElementCount, an unknown subsystem also sets the run code here, besides giving -1.
    SetRunCode(RunCodes::StoppedByModel);
    return -1;
  }
  return M->ElementCount(kind, false);
}

integer RefreshElement(integer kind, integer n, integer isubs) {
  // This kind prepares all subsystems again and ignores n and isubs.
  if (kind == 100) {
    MainObject.PrepareSubsystems();
    return 0;
  }
  TVXSimpleObject* M = ModelOf(isubs);
  if (M == nullptr || n < 1) return -1;
  if (kind == ElementKind::GraphicObjects) {
    if (n > M->GraphicObjects.Count() || M->GraphicObjects.Object(n - 1) == nullptr) return -1;
    M->GraphicObjects.Object(n - 1)->UpdateGeometry();
    return 0;
  }
  // An element without a simulation object is no failure: there is nothing to prepare and the
  // answer is still 0.
  if (TSimBasicElement* E = FindSimElement(kind, n, isubs)) E->Prepare();
  return 0;
}

integer GetModelFolder(char* buffer, integer Length) {
  std::string F = ModelsFolder;
  // A slash is added only where one is missing, so the path always ends in one: "/work" and "car"
  // give "/work/car/", and "/work/" gives the same.
  if (!F.empty() && F.back() != '/') F += '/';
  F += CurrentModelName;
  if (F.empty() || F.back() != '/') F += '/';
  return PutText(F, buffer, Length);
}

integer AddUserVector(const char* name, const real_* value) {
  TFixedVector V;
  V.Name = name != nullptr ? name : "";
  // The tag is an integer passed as a real; its fraction is dropped.
  V.Tag = value != nullptr ? int32_t(*value) : 0;
  UserVectors.push_back(V);
  if (ServiceHooks.UserVectorsChanged) ServiceHooks.UserVectorsChanged();
  return integer(UserVectors.size());
}

integer SetUserVector(integer n, const real_* components, const real_* point) {
  if (n < 1 || n > int32_t(UserVectors.size())) return -1;
  TFixedVector& V = UserVectors[size_t(n - 1)];
  V.Vector = In(components);
  V.Point = In(point);
  // Called after both parts are stored, so a listener that reads UserVectors sees the vector and
  // its point together.
  if (ServiceHooks.UserVectorsChanged) ServiceHooks.UserVectorsChanged();
  return 0;
}

void ShowProgressText(const char* text) {
  if (ServiceHooks.ShowProgressText) ServiceHooks.ShowProgressText(text != nullptr ? text : "");
}

void HideProgressText() {
  if (ServiceHooks.HideProgressText) ServiceHooks.HideProgressText();
}

void GetForceVectors(integer kind, integer n, integer isubs, real_* force, real_* moment) {
  Out(V3{}, force);
  Out(V3{}, moment);
  if (!CheckServiceSubsystem(isubs, "GetForceVectors")) return;
  auto* F = dynamic_cast<TSimForce*>(FindSimElement(kind, n, isubs));
  // A force that is switched off reports the zeros set above, the same as an element that is not a
  // force.
  if (F == nullptr || !F->Enabled) return;
  Out(F->Force, force);
  Out(F->Moment2, moment);
}

integer GetIncludedElementCount(integer kind, integer isubs, integer b) {
  TVXSimpleObject* M = ModelOf(isubs);
  std::vector<TVXSimpleObject*> Included;
  // Only holders of kind 0 are counted, and b numbers these alone, in list order. With holder
  // kinds 0, 1, 0, b = 2 is the third object and b = 3 is refused.
  if (M != nullptr)
    for (auto& [Obj, HKind] : M->SubsystemObjects())
      if (HKind == 0) Included.push_back(Obj);
  if (M == nullptr || b < 1 || b > int32_t(Included.size())) {
    SetRunCode(RunCodes::StoppedByModel);
    return -1;
  }
  return Included[size_t(b - 1)]->ElementCount(kind, false);
}

integer GetSubsystemPath(integer isubs, char* buffer, integer Length) {
  TVXSimpleObject* M = ModelOf(isubs);
  std::string Path;
  // Names are put in front while climbing, and the loop ends before the object without an owner,
  // so the root's name is left out. For Bogie in Car in the root Train the path is "Car.Bogie";
  // for the root itself it is empty.
  if (M != nullptr)
    for (TVXObject* O = M; O != nullptr && O->OwnerObject() != nullptr; O = O->OwnerObject())
      Path = O->GetName() + (Path.empty() ? "" : "." + Path);
  return PutText(Path, buffer, Length);
}

integer GetLinearForceState(integer n, integer isubs, pointer, pointer, real_* o1, real_* o2,
                            real_* o3) {
  for (double* p : {o1, o2, o3}) Out(V3{}, p);
  TVXSimpleObject* M = ModelOf(isubs);
  if (M == nullptr || n < 1 || n > M->LFrcs.Count()) return -1;
  auto* F = dynamic_cast<TSimForce*>(FindSimElement(ElementKind::LinearForces, n, isubs));
  if (F == nullptr) return -1;
  // A force that cannot give this state answers -1, like a bad number. The two unnamed pointer
  // arguments are not used.
  return F->LinearForceState(o1, o2, o3) ? 0 : -1;
}

void SetAdditionalVariables(integer isubs, integer count, integer type) {
  // By the time the declaration window has closed the state arrays are
  // sized: a late declaration is reported and ignored.
  if (!DeclarationFlag) {
    LoggedMessageDlg(FormatText(LoadString(827), {"SetAdditionalVariables"}), mtError,
                     TMsgDlgButtons{mbOK});
    return;
  }
  if (!CheckServiceSubsystem(isubs, "SetAdditionalVariables")) return;
  // The sign of count is dropped. Widening comes first because the most negative 32-bit value has
  // no positive counterpart in 32 bits.
  const int64_t n = std::llabs(int64_t(count));
  if (n > MaxAdditionalVariables) {
    Fail(RunCodes::BadCoordinateNumber, "SetAdditionalVariables");
    return;
  }
  TSimSubsystem& S = *SubsysAt(isubs);
  // Type 1 sets the first-order count and type 2 the second-order count, each replacing nothing of
  // the other; another type changes neither.
  if (type == 1) S.SetFirstOrderCount(int32_t(n));
  if (type == 2) S.SetSecondOrderCount(int32_t(n));
}

integer SetUserConstraints(integer isubs, integer count) {
  TSimSubsystem* S = SubsysAt(isubs);
  // A count of 0 is refused as well, and refusal is told by the answer alone, without a report.
  if (S == nullptr || count <= 0 || count > MaxAdditionalVariables) return -1;
  S->SetUserConstraintCount(count);
  return 0;
}

}  // namespace VxService

namespace {
// Fills a slot only when it is empty or holds a stub, so a service installed earlier is kept and
// repeating the installation changes nothing. The pointer is stored under one common type; it must
// be cast back to the service's own type before a call.
template <class F>
void Put(int32_t Slot, F Proc) {
  TServiceProc& Entry = CommonData.Slots[size_t(Slot)];
  if (Entry == nullptr || IsServiceStub(Slot)) Entry = reinterpret_cast<TServiceProc>(Proc);
}
}  // namespace

void InstallElementServices() {
  using namespace VxService;
// VX_PUT(GetCoord) becomes Put(slotGetCoord, static_cast<TGetCoordProc>(&GetCoord)). The
// static_cast makes the compiler check the signature against the declared service type; the
// reinterpret_cast in Put would accept any function, and a mismatch would show only when a library
// calls it.
#define VX_PUT(name) Put(slot##name, static_cast<T##name##Proc>(&name));
  VX_PUT(GetCoord)
  VX_PUT(GetPoint)
  VX_PUT(GetVel)
  VX_PUT(GetAi0)
  VX_PUT(GetLinAngle)
  VX_PUT(GetVelAng)
  VX_PUT(PutSymbol)
  VX_PUT(GetRelCoord)
  VX_PUT(GetRelVelPoints)
  VX_PUT(GetRelAccPoints)
  VX_PUT(GetRelVeloc)
  VX_PUT(GetRelAcc)
  VX_PUT(GetRelAng)
  VX_PUT(GetRelVelAng)
  VX_PUT(GetRelAccAng)
  VX_PUT(GetNBodies)
  VX_PUT(GetNCoords)
  VX_PUT(GetNJoints)
  VX_PUT(GetJointIndexByName)
  VX_PUT(GetBodyIndexByName)
  VX_PUT(GetJointNameByIndex)
  VX_PUT(GetBodyNameByIndex)
  VX_PUT(GetJointCoordIndex)
  VX_PUT(AddForceToBody)
  VX_PUT(AddMomentToBody)
  VX_PUT(AddForceToBodyAtPoint)
  VX_PUT(GetSubsystemParams)
  VX_PUT(GetElementIndexByName)
  VX_PUT(GetSubElementIndexByName)
  VX_PUT(GetSubsystemsByName)
  VX_PUT(ShowMessageBox)
  VX_PUT(GetElementCount)
  VX_PUT(FreeServiceMemory)
  VX_PUT(GetContactPatch)
  VX_PUT(RefreshGraphicObject)
  VX_PUT(SetIdentifierValue)
  VX_PUT(GetElementVectors)
  VX_PUT(GetSubsystemElementCount)
  VX_PUT(RefreshElement)
  VX_PUT(GetModelFolder)
  VX_PUT(AddUserVector)
  VX_PUT(SetUserVector)
  VX_PUT(ShowProgressText)
  VX_PUT(HideProgressText)
  VX_PUT(GetForceVectors)
  VX_PUT(GetIncludedElementCount)
  VX_PUT(GetSubsystemPath)
  VX_PUT(GetLinearForceState)
  VX_PUT(SetAdditionalVariables)
  VX_PUT(SetUserConstraints)
#undef VX_PUT
  Put(slotGetFileFunctionValue,
      static_cast<TGetTFunctionFromFileProc>(&VxService::GetFileFunctionValue));
  InstallFrictionServices();
}
