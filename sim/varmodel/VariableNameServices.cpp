/*
 * Turns the numbers of subsystems, elements and bodies into names of the open model, and hands a
 * model library the recorded points of a result variable. The lookups first resolve a subsystem to
 * its model object, then a number counted from 1 to the object to be named; one that finds nothing
 * gives an empty text, or -1 for an element type. InstallVariableNameServices publishes both the
 * set of lookups and GetResultVariable, which reads from the result list and not from the model.
 */
#include "sim/varmodel/VariableNameServices.h"

#include <algorithm>
#include <vector>

#include "model/BiLink.h"
#include "model/VXObject.h"
#include "modellib/CommonData.h"
#include "platform/Text.h"
#include "sim/binding/ElementServices.h"
#include "sim/binding/ServiceSupport.h"
#include "sim/variables/ResultLists.h"
#include "sim/variables/VariableNames.h"

namespace {

TVXSimpleObject* ModelOfSubsystem(int32_t s) {
  TSimSubsystem* S = servicesupport::SubsysAt(s);
  return S != nullptr ? S->ModelObject : nullptr;
}

// The dotted name of an element below the root model, without the root's
// own name; "Base0" for the base body.
std::string RelativeName(const TVXSimpleObject* M, const TObject* E) {
  if (M == nullptr || E == nullptr) return "";
  // The base is tested by identity before the root is asked, so it gets its fixed name whatever
  // model M belongs to.
  if (E == ::Base0) return "Base0";
  auto* Root = dynamic_cast<const TVXSimpleObject*>(M->Root());
  return (Root != nullptr ? Root : M)->FullName(E, false);
}

TObject* ElementAt(int32_t Kind, int32_t n, int32_t s) {
  TVXSimpleObject* M = ModelOfSubsystem(s);
  // The count and the lookup both pass false, so they number the same elements; n counts from 1
  // and the index from 0, so n = 1 reads index 0.
  if (M == nullptr || n < 1 || n > M->ElementCount(Kind, false)) return nullptr;
  return M->ElementByIndex(n - 1, Kind, false);
}

TVariableNameServices ModelNames() {
  TVariableNameServices S;
  S.ElementFullName = [](int32_t Kind, int32_t n, int32_t s) {
    return RelativeName(ModelOfSubsystem(s), ElementAt(Kind, n, s));
  };
  S.BodyName = [](int32_t n, int32_t s) -> std::string {
    if (n == 0) return "Base0";
    TVXSimpleObject* M = ModelOfSubsystem(s);
    std::string Name = M != nullptr ? M->GetBodyName(n) : "";
    // The model's "nobody" answer, in upper or lower case, becomes an empty text, so callers need
    // to test for one form only.
    return AsciiLower(Name) == "nobody" ? "" : Name;
  };
  S.BodyFullName = [](int32_t n, int32_t s) -> std::string {
    if (n == 0) return "Base0";
    TVXSimpleObject* M = ModelOfSubsystem(s);
    return M != nullptr && n >= 1 && n <= M->BodyIndexList.Count()
               ? RelativeName(M, static_cast<TBasicElement*>(M->BodyIndexList.Get(n - 1)))
               : "";
  };
  S.JointName = [](int32_t n, int32_t s) -> std::string {
    TVXSimpleObject* M = ModelOfSubsystem(s);
    return M != nullptr ? M->GetJointName(n) : "";
  };
  S.ElementType = [](int32_t Kind, int32_t n, int32_t s) {
    auto* E = dynamic_cast<TBiLinkElement*>(ElementAt(Kind, n, s));
    return E != nullptr ? E->Kind : -1;
  };
  S.ElementBodyName = [](int32_t Kind, int32_t n, int32_t s, int32_t Side) -> std::string {
    auto* E = dynamic_cast<TBiLinkElement*>(ElementAt(Kind, n, s));
    if (E == nullptr) return "";
    return RelativeName(ModelOfSubsystem(s), Side == 1 ? E->Body1 : E->GetBody2());
  };
  S.UserVectorName = [](int32_t n) -> std::string {
    return n >= 1 && size_t(n) <= UserVectors.size() ? UserVectors[size_t(n - 1)].Name : "";
  };
  return S;
}

}  // namespace

extern "C" integer GetResultVariable(const char* name, float** x, float** y, integer* count) {
  if (x != nullptr) *x = nullptr;
  if (y != nullptr) *y = nullptr;
  if (count != nullptr) *count = 0;
  // The outputs are cleared before this test, so a refused call still leaves null blocks and a
  // zero count in those pointers that were given.
  if (CurrentResultList.empty() || name == nullptr || x == nullptr || y == nullptr ||
      count == nullptr)
    return 0;
  // Nothing may cross into the library but the answer.
  try {
    std::vector<float> X, Y;
    if (!ReadListVariableValues(CurrentResultList, name, X, Y)) return 0;
    const size_t n = std::min(X.size(), Y.size());
    // A variable that exists without points is a success: the answer is 1 with null blocks and
    // count 0.
    if (n == 0) return 1;
    auto* BX = static_cast<float*>(AllocServiceMemory(n * sizeof(float)));
    auto* BY = static_cast<float*>(AllocServiceMemory(n * sizeof(float)));
    // One of the two allocations may have succeeded, so both blocks are given back before the call
    // reports failure.
    if (BX == nullptr || BY == nullptr) {
      VxService::FreeServiceMemory(BX);
      VxService::FreeServiceMemory(BY);
      return 0;
    }
    std::copy_n(X.begin(), n, BX);
    std::copy_n(Y.begin(), n, BY);
    *x = BX;
    *y = BY;
    *count = integer(n);
    return 1;
  } catch (...) {
    return 0;
  }
}

void InstallVariableNameServices() {
  SetVariableNameServices(ModelNames());
  // The static_cast makes the compiler compare the function with the slot's signature before
  // reinterpret_cast drops the type.
  CommonData.Slots[slotGetResultVariable] =
      reinterpret_cast<TServiceProc>(static_cast<TGetResultVariableProc>(&GetResultVariable));
}
