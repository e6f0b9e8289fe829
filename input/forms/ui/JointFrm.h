// The joints page of a model window: the list of joints with their two
// bodies, type, weight and graphic object, and below them the detail form
// of the shown joint's type.
#pragma once

#include <array>
#include <functional>

#include "input/forms/ui/BiBdFrm.h"

class QDoubleSpinBox;
class TJoint;

class TJointForm : public TTwoBodyForm {
 public:
  explicit TJointForm(QWidget* Owner);
  ~TJointForm() override;

  QWidget* PanelWeight = nullptr;
  QDoubleSpinBox* seJointWeight = nullptr;
  // The detail form of each joint type 0 to 8 (none for 6 to 8).
  std::array<std::function<TDataForm*(QWidget* Owner)>, 9> DetailFormClasses;
  // The type shown (-1 none).
  int32_t ShownType = -1;

  TJoint* Joint() const;
  void SetElementType(int32_t Type) override;
  void cbElementTypeChange() override;
  void SetCurrentData(TBasicElement* Element) override;
  void SpinEditChanged(QObject* Sender) override;
  void cDataModified(QObject* Sender) override;
  void puPointClick(int32_t Tag) override;
  void btnDeleteClick() override;
  void PreparePickMenu() override;
  void SetModified(bool Value) override;
  // Whether the weight row is shown.
  bool WeightShown() const;

 private:
  void ShowWeightRow(bool Show);
};
