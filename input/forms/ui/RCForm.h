// The form of a rotation by a constant angle about an axis.
#pragma once

#include "input/forms/ui/TETFrm.h"

class QDoubleSpinBox;

class TETRcForm : public TETForm {
 public:
  explicit TETRcForm(QWidget* Owner);

  QDoubleSpinBox* seAngle = nullptr;

  void SetCurrentData(TBasicElement* Data) override;
  void SpinEditChanged(QObject* Sender) override;

 protected:
  bool AxisChangeCounts() const override;
};
