// The detail form of rods: the rod's length as a function of time and the
// present distance between the two attachment points.
#pragma once

#include "input/forms/ui/JSimple.h"

class TRodJoint;
class TTimeForm;

class TRodForm : public TJointSimpleForm {
 public:
  explicit TRodForm(QWidget* Owner);

  QWidget* tsDescription = nullptr;
  QWidget* PanelForTime = nullptr;
  QLabel *lbL = nullptr, *lbLength = nullptr;
  TTimeForm* TimeForm = nullptr;

  TRodJoint* Rod() const;
  void SetCurrentData(TBasicElement* Data) override;
  void SetModified(bool Value) override;
  void ShowCurrentLength();
};
