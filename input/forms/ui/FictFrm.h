// The detail form of quaternion joints: the turn of the second body about a
// rotation vector by an angle, and its three shifts, which may be locked.
#pragma once

#include "input/forms/ui/JSimple.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class TFictJoint;

class TFictJointForm : public TJointSimpleForm {
 public:
  explicit TFictJointForm(QWidget* Owner);

  QDoubleSpinBox *seEx = nullptr, *seEy = nullptr, *seEz = nullptr, *seAngle = nullptr;
  QDoubleSpinBox *seX = nullptr, *seY = nullptr, *seZ = nullptr;
  QComboBox* cbVector1 = nullptr;
  QCheckBox* chkX = nullptr;

  TFictJoint* Fict() const;
  void SetCurrentData(TBasicElement* Data) override;
  void SpinEditChanged(QObject* Sender) override;
  void cbVector1Change();
  void chkXClick();
};
