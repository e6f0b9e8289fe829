// The form of a translational or rotational degree of freedom of a
// generalized joint: its axis, its initial value and the force or moment
// acting along it.
#pragma once

#include "input/forms/ui/TETFrm.h"

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class TETtvrv;

class TTvRvForm : public TETForm {
 public:
  explicit TTvRvForm(QWidget* Owner);

  QWidget *tsCoordinate = nullptr, *tsForce = nullptr;
  QDoubleSpinBox* seX0 = nullptr;
  QCheckBox* chkLinear = nullptr;
  QComboBox* cbJFrcType = nullptr;
  QWidget* PanelForForce = nullptr;
  int32_t CurrentLaw = -1;
  bool Angular = false;
  // The embedded law form (nullptr without a law).
  TDataForm* LawForm = nullptr;

  TETtvrv* Coordinate() const;
  void SetCurrentData(TBasicElement* Data) override;
  void SetTypeIndex(int32_t Type) override;
  void SpinEditChanged(QObject* Sender) override;
  bool SaveToElement(TBasicElement* Element) override {
    (void)Element;
    return false;
  }
  void SetForceLaw(int32_t LawType);
  void cbJFrcTypeChange();
  void chkLinearClick();
  void ComboEdit1ButtonClick() {}
};
