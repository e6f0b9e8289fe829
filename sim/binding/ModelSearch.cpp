/*
 * Looks names up in the open model, among its elements or in the identifier lists of its object
 * and subsystems. Both searches return display text and, when given a vector, fill it with the
 * matching objects in the same order, so one index serves both. The vector is cleared before the
 * model is checked, so without an open model it comes back empty, not stale.
 */
#include "sim/binding/ModelSearch.h"

#include "elementbase/BasicElement.h"
#include "foundation/Identifiers.h"
#include "foundation/NumUtils.h"
#include "model/VXObject.h"
#include "sim/binding/MainObject.h"

TStrings FindElementsByShortName(const std::string& Name, int32_t Kind, const TObject* Exclude,
                                 std::vector<TObject*>* Elements) {
  TStrings Result;
  if (Elements != nullptr) Elements->clear();
  TVXSimpleObject* M = MainObject.Model();
  if (M == nullptr) return Result;
  const std::string Wanted = LowerText(TrimText(Name));
  const int32_t N = M->ElementCount(Kind, true);
  for (int32_t i = 0; i < N; ++i) {
    TObject* O = M->ElementByIndex(i, Kind, true);
    auto* E = dynamic_cast<TBasicElement*>(O);
    if (E == nullptr || O == Exclude) continue;
    if (LowerText(TrimText(E->GetName())) != Wanted) continue;
    Result.push_back(M->FullName(O, false));
    if (Elements != nullptr) Elements->push_back(O);
  }
  return Result;
}

TStrings FindIdentifierInSubsystems(const std::string& Name, std::vector<TObject*>* Identifiers) {
  TStrings Result;
  if (Identifiers != nullptr) Identifiers->clear();
  TVXSimpleObject* M = MainObject.Model();
  if (M == nullptr) return Result;
  // The model's own object goes first, so its identifier precedes those of the subsystems.
  std::vector<TVXObject*> Objects{M};
  const int32_t N = M->ElementCount(ElementKind::Subsystems, true);
  for (int32_t i = 0; i < N; ++i)
    if (auto* H = dynamic_cast<TBasicElement*>(M->ElementByIndex(i, ElementKind::Subsystems, true)))
      if (auto* Obj = dynamic_cast<TVXObject*>(H->GetHeldObject())) Objects.push_back(Obj);
  for (TVXObject* Obj : Objects) {
    if (!Obj->Identifiers) continue;
    TIdentifier* Id = Obj->Identifiers->FindByName(Name);
    // Identifiers that are not plain numbers are left out; a value of 0.123456789 is shown as
    // (0.123457).
    if (Id == nullptr || !Id->IsNumber) continue;
    Result.push_back(M->FullName(Id, false) + " (" + FormatGeneral(Id->GetValue(), 6) + ")");
    if (Identifiers != nullptr) Identifiers->push_back(Id);
  }
  return Result;
}
