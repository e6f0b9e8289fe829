#include "railway/ui/ModelBodies.h"

#include "model/VXObject.h"
#include "sim/binding/MainObject.h"

std::vector<std::string> ModelBodyFullNames() {
  std::vector<std::string> Names;
  TVXSimpleObject* M = MainObject.Model();
  if (M == nullptr) return Names;
  for (int32_t I = 0; I < M->ElementCount(1, true); ++I) {
    std::string N;
    M->GetFullName(M->ElementByIndex(I, 1, true), true, N);
    Names.push_back(N);
  }
  return Names;
}
