/*
 * Compiles expression texts and decides whether the compiled result still matches the model. Add
 * records each identifier lookup and its answer while the parser works; IsCurrent later repeats
 * those lookups and compares. The parser is shared, so its callback is swapped only during a
 * compilation.
 */
#include "model/ModelEvaluator.h"

#include <cmath>

#include "elementbase/BasicElement.h"
#include "foundation/Identifiers.h"

TBasicElement* OwningModelObject(TBasicElement* Element) {
  while (Element != nullptr && !Element->IsModelObject()) Element = Element->Owner;
  return Element;
}

TIdentifierList* OwningIdentifiers(TBasicElement* Element) {
  TBasicElement* M = OwningModelObject(Element);
  return M != nullptr ? M->GetIdentifierList() : nullptr;
}

namespace {
// Two NaN values count as equal; otherwise a NaN identifier would make the evaluator stale at
// every check.
bool SameValue(double A, double B) { return A == B || (std::isnan(A) && std::isnan(B)); }
}  // namespace

void TModelEvaluator::Add(const std::string& Text) {
  TParser& P = *GlobalParser;
  TParser::TLookupCallback Saved = P.LookupCallback;
  if (Identifiers != nullptr) {
    TIdentifierList* L = Identifiers;
    P.LookupCallback = [this, L](const std::string& Name, double& Value) {
      int32_t R = L->GetValueByName(Name, Value);
      UsedNames.push_back({Name, R, R >= 0 ? Value : 0.0});
      return R;
    };
  } else {
    P.LookupCallback = nullptr;
  }
  try {
    List.Add(Text);
  } catch (...) {
    // The callback captures this evaluator, so it must not stay in the shared parser after a
    // failed compilation.
    P.LookupCallback = Saved;
    throw;
  }
  P.LookupCallback = Saved;
}

bool TModelEvaluator::IdentifiersUnchanged() const {
  if (Identifiers == nullptr) return true;
  for (const TUsedName& U : UsedNames) {
    double V = 0;
    int32_t R = Identifiers->GetValueByName(U.Name, V);
    // Only found or not found is compared, so answers 2 and 5 agree.
    if ((R >= 0) != (U.Found >= 0)) return false;
    if (R >= 0 && !SameValue(V, U.Value)) return false;
  }
  return true;
}

bool TModelEvaluator::IsCurrent(const std::vector<std::string>& Texts,
                                const TIdentifierList* Current) const {
  return Texts == Sources && Current == Identifiers && IdentifiersUnchanged();
}

TModelEvaluator* CurrentEvaluator(std::unique_ptr<TModelEvaluator>& Slot,
                                  const std::vector<std::string>& Texts, TBasicElement* User) {
  // Nothing is compiled here; a null answer leaves that to the caller.
  if (Slot && !Slot->IsCurrent(Texts, OwningIdentifiers(User))) Slot.reset();
  return Slot.get();
}
