// The graph variable as the operation lists see it: a named series of
// (abscissa, value) samples with its descriptor, and the drag object that
// carries variables between windows. The graph windows build on these
// classes; what is here is what the lists and their editor use.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sim/variables/VariableInfo.h"

class TCustomVariable : public TObject {
 public:
  // Usage flags: 1 vector in animation windows, 2 graphs and tables, 4 lists.
  uint8_t Usage = 0;
  // The stored name text; empty: the name comes from the descriptor.
  std::string Name;

  TCustomVariable() = default;
  ~TCustomVariable() override;
  TCustomVariable(const TCustomVariable&) = delete;
  TCustomVariable& operator=(const TCustomVariable&) = delete;

  std::string GetName() const;
  void GetValues(std::vector<float>& X, std::vector<float>& Y) const {
    X = FX;
    Y = FY;
  }
  bool IsEmpty() const { return FY.empty(); }
  void ClearValues() {
    FX.clear();
    FY.clear();
  }
  TVariableInfo* Info() const { return FInfo; }
  // Takes ownership of Value (nil allowed), freeing the former descriptor.
  virtual void SetInfo(TVariableInfo* Value);
  // Replaces the samples (X and Y of the same length).
  void SetValues(std::vector<float> X, std::vector<float> Y);
  const std::vector<float>& XValues() const { return FX; }
  const std::vector<float>& YValues() const { return FY; }

 protected:
  std::vector<float> FX, FY;
  TVariableInfo* FInfo = nullptr;
};

class TCustomGraphVar : public TCustomVariable {
 public:
  TCustomGraphVar() = default;
  void AddPoint(float X, float Y) {
    FX.push_back(X);
    FY.push_back(Y);
  }
};

// The drag object of variables.
class TVXCustomDragObject {
 public:
  std::vector<TCustomVariable*> Items;  // the dragged variables, not owned
  const void* Sender = nullptr;         // the window that started the drag
  std::function<void(TVXCustomDragObject&)> OnDrop;

  TVXCustomDragObject();
  ~TVXCustomDragObject();
  TVXCustomDragObject(const TVXCustomDragObject&) = delete;
  TVXCustomDragObject& operator=(const TVXCustomDragObject&) = delete;

  // The live drag object at that address, nil when none lives there (a drop
  // carries the address as its data and is checked against the live ones).
  static TVXCustomDragObject* Find(uintptr_t Address);
};
