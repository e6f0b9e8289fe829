// The detail form of rotational and translational joints: the constant
// turn and shift along the axis, the initial coordinate, a coordinate
// driven by a function of time, and the force law acting along a free
// coordinate.
#pragma once

#include "input/forms/ui/J2VFrm.h"

class QCheckBox;
class QDoubleSpinBox;
class T1dofJoint;
class TTimeForm;

class TJoint1DOFForm : public TJoint2VectorsForm {
 public:
  explicit TJoint1DOFForm(QWidget* Owner);

  QWidget *tsDescription = nullptr, *tsJForce = nullptr;
  QDoubleSpinBox *seConstA = nullptr, *seConstX = nullptr, *seX0 = nullptr;
  QLabel* lbCValue = nullptr;
  QGroupBox* gbCoordType = nullptr;
  QCheckBox *chkTimeFunction = nullptr, *chkCanLinear = nullptr;
  // The time-function form's panel sits here.
  QWidget* PanelForTime = nullptr;
  QLabel* lbJForce = nullptr;
  QComboBox* cbJFrcType = nullptr;
  // The law form's panel sits here.
  QWidget* PanelForJForce = nullptr;
  // The embedded forms (no law form without a law).
  TTimeForm* TimeForm = nullptr;
  TDataForm* LawForm = nullptr;
  int32_t ShownLaw = -1;

  T1dofJoint* Joint1() const;
  void SetCurrentData(TBasicElement* Data) override;
  void SpinEditChanged(QObject* Sender) override;
  void SetModified(bool Value) override;
  void chkTimeFunctionClick();
  void UpdateCoordinateControls();
  void cbJFrcTypeChange();
  void ShowForceLawForm(int32_t Kind);
  void chkCanLinearClick();
  // Whether the page of the force law is one of the shown pages.
  bool ForcePageShown() const;

 private:
  void LayoutDriven();
};
