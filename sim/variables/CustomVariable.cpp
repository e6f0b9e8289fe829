#include "sim/variables/CustomVariable.h"

#include <algorithm>

TCustomVariable::~TCustomVariable() { delete FInfo; }

std::string TCustomVariable::GetName() const {
  if (!Name.empty() || !FInfo) return Name;
  return FInfo->Name;
}

void TCustomVariable::SetInfo(TVariableInfo* Value) {
  if (Value == FInfo) return;
  delete FInfo;
  FInfo = Value;
}

void TCustomVariable::SetValues(std::vector<float> X, std::vector<float> Y) {
  size_t N = std::min(X.size(), Y.size());
  X.resize(N);
  Y.resize(N);
  FX = std::move(X);
  FY = std::move(Y);
}

namespace {
std::vector<TVXCustomDragObject*>& LiveDragObjects() {
  static std::vector<TVXCustomDragObject*> Live;
  return Live;
}
}  // namespace

TVXCustomDragObject::TVXCustomDragObject() { LiveDragObjects().push_back(this); }

TVXCustomDragObject::~TVXCustomDragObject() { std::erase(LiveDragObjects(), this); }

TVXCustomDragObject* TVXCustomDragObject::Find(uintptr_t Address) {
  for (TVXCustomDragObject* D : LiveDragObjects())
    if (reinterpret_cast<uintptr_t>(D) == Address) return D;
  return nullptr;
}
