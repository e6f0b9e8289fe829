/*
 * Collects two names for each body of the open model, walking the bodies by index so that the list
 * keeps their order.
 */
#include "railway/ui/ModelBodies.h"

#include "model/VXObject.h"
#include "sim/binding/MainObject.h"

std::vector<TModelBodyName> ModelBodyNames() {
  std::vector<TModelBodyName> Names;
  TVXSimpleObject* M = MainObject.Model();
  if (M == nullptr) return Names;
  for (int32_t I = 0; I < M->ElementCount(1, true); ++I) {
    const TObject* B = M->ElementByIndex(I, 1, true);
    Names.push_back({M->FullName(B, true), M->FullName(B, false)});
  }
  return Names;
}
