/*
 * Flattens the simulation's subsystems into one list of headers and force elements, and finds
 * elements in that list by name to set a switch on them. The list is built anew on each call and
 * holds plain pointers into the subsystems, so it must not outlive them.
 */
#include "sim/binding/ForceOptions.h"

#include <cctype>

#include "elementbase/ReadUtil.h"
#include "model/VXObject.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimElements.h"
#include "sim/binding/SimSubsystem.h"

namespace {
std::string Key(const std::string& S) { return LowerText(TrimText(S)); }
std::string UpperText(std::string S) {
  for (char& c : S) c = char(std::toupper(static_cast<unsigned char>(c)));
  return S;
}
}  // namespace

std::vector<TForceEntry> CollectForceEntries() {
  std::vector<TForceEntry> list;
  TVXSimpleObject* model = MainObject.Model();
  if (model == nullptr) return list;
  // Subsystems are numbered from 1; entry 0 of the array is not visited.
  for (int32_t s = 1; s <= SubsystemCount; ++s) {
    TSimSubsystem* S = SimSubsystems[size_t(s)].get();
    if (S == nullptr) continue;
    std::string header = S->ModelObject == model || S->ModelObject == nullptr
                             ? model->GetName()
                             : model->FullName(S->ModelObject, false);
    list.push_back({UpperText(header), nullptr});
    for (const auto& E : S->Elements) {
      auto* F = dynamic_cast<TSimForce*>(E.get());
      if (F == nullptr || F->ModelElement == nullptr) continue;
      list.push_back({model->FullName(F->ModelElement, false), F});
    }
  }
  return list;
}

int32_t SetForceOption(const std::string& Name, int32_t Option, bool Value) {
  const std::string key = Key(Name);
  int32_t changed = 0;
  for (const TForceEntry& E : CollectForceEntries()) {
    // Headers have no element and are skipped, so a subsystem's name switches nothing. Below, an
    // Option other than 0 sets Stiff.
    if (E.Element == nullptr || Key(E.Name) != key) continue;
    (Option == 0 ? E.Element->Enabled : E.Element->Stiff) = Value;
    ++changed;
  }
  return changed;
}
