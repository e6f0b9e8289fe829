// The detail form of six-degree joints: which of the three translations
// and three rotations are degrees of freedom, their initial values, the
// order of the rotations and which angles may be linearised.
#pragma once

#include <array>

#include "input/forms/ui/JSimple.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class T6DofJoint;

class TSixDofJointForm : public TJointSimpleForm {
 public:
  explicit TSixDofJointForm(QWidget* Owner);

  QWidget* tsDescription = nullptr;
  QCheckBox *CB_x = nullptr, *CB_y = nullptr, *CB_z = nullptr;
  QCheckBox *cb_Angle1 = nullptr, *cb_Angle2 = nullptr, *cb_Angle3 = nullptr;
  QDoubleSpinBox *seX0 = nullptr, *seY0 = nullptr, *seZ0 = nullptr;
  QDoubleSpinBox *seAngle10 = nullptr, *seAngle20 = nullptr, *seAngle30 = nullptr;
  QComboBox* cbAngleTypes = nullptr;
  QCheckBox *chkLinear1 = nullptr, *chkLinear2 = nullptr, *chkLinear3 = nullptr;

  T6DofJoint* Joint6() const;
  void SetCurrentData(TBasicElement* Data) override;
  void SpinEditChanged(QObject* Sender) override;
  void SetModified(bool Value) override;
  // Tag 1 to 6: the free flag of transformation Tag.
  void CheckBoxClick(int32_t Tag);
  void cbAngleTypesChange();
  // Tag 1 to 3: whether angle Tag may be linearised.
  void chkLinearClick(int32_t Tag);

 private:
  std::array<QCheckBox*, 6> FreeBoxes() const {
    return {CB_x, CB_y, CB_z, cb_Angle1, cb_Angle2, cb_Angle3};
  }
  std::array<QDoubleSpinBox*, 6> Spins() const {
    return {seX0, seY0, seZ0, seAngle10, seAngle20, seAngle30};
  }
};
