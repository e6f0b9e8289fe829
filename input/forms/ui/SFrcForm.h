// The list form of the special forces of a model (gears, combined axle
// friction, cams and coil springs between two bodies) and the detail form
// of each type. A type without a detail form (the tire) shows a label that
// names it; its data stay as read and are written back unchanged.
#pragma once

#include "foundation/Vectors.h"
#include "input/forms/ui/B2p2Frm.h"

#include <functional>
#include <initializer_list>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QPushButton;
class QTabWidget;
class QToolButton;
class TCamForce;
class TComboFriction;
class TGearingFRC;
class TSpecialFrc;
class TSpringFrc;

class TsFrcForm : public TbiBdbiPtForm {
  Q_OBJECT
 public:
  explicit TsFrcForm(QWidget* Owner);

  // Names a type that has no detail form.
  QLabel* lbNoForm = nullptr;

  TSpecialFrc* Force() const;
  void cbElementTypeChange() override;
  void SetElementType(int32_t Type) override;
  void SetCurrentData(TBasicElement* Element) override;
  void ShowBodyLabels() override;
  bool OutsideBodyAllowed() const override;
  // V becomes the attachment point of body 2 (12 significant digits).
  void SetSecondAttachmentPoint(const TVector3& V);

 private:
  void ShowTypeInBox();
  std::string BodyName(const TBody* Body, int32_t Missing) const;
};

// The common part of the special-force detail forms: the owning list form,
// the commit test of expression edits, and the axis boxes (user, X, Y, Z).
class TSpecialDetailForm : public TDataForm {
  Q_OBJECT
 public:
  explicit TSpecialDetailForm(QWidget* Owner) : TDataForm(Owner) {}
  TsFrcForm* ListForm() const { return dynamic_cast<TsFrcForm*>(ParentForm); }

 protected:
  // A numeric edit whose text changed since entry: its number in V.
  bool CommitNumber(QObject* Sender, double& V);
  TVxEdit* AddEdit(QWidget* Parent, const char* Name, int32_t Tag, TExpressionType Type);
  // A labelled edit of an advanced constant.
  struct TEditRow {
    TVxEdit** Edit;
    const char* Name;
    int32_t Tag;
    const char* Label;
  };
  // The edits made in Parent, in order, then added to Rows, one row each.
  void AddEditRows(QFormLayout* Rows, QWidget* Parent, std::initializer_list<TEditRow> Edits);
  static QComboBox* AxisBox(QWidget* Parent, const char* Name, int32_t Tag);
  // The box item of a vector: 1, 2, 3 for a unit axis, else 0.
  static int32_t AxisItem(const TVector3& V);
  static TVector3 AxisVector(int32_t Item);
  // The axis chosen in an axis box with Tag 1 into V1, with another tag into
  // V2; false when the box chooses none.
  static bool TakeAxis(const QComboBox* Box, TVector3& V1, TVector3& V2);
  // The component of V1 (Tag 1..3) or V2 (Tag 4..6) that the numeric edit
  // with Tag shows; nullptr for another tag.
  static double* VectorComponent(TVector3& V1, TVector3& V2, int32_t Tag);
  void ShowVector(const std::array<TVxEdit*, 3>& Edits, const TVector3& V);
};

class TGearForm : public TSpecialDetailForm {
  Q_OBJECT
 public:
  explicit TGearForm(QWidget* Owner);
  QComboBox *cbVector1 = nullptr, *cbVector2 = nullptr;
  TVxEdit *edEX1 = nullptr, *edEY1 = nullptr, *edEZ1 = nullptr, *edEX2 = nullptr, *edEY2 = nullptr,
          *edEZ2 = nullptr;
  TVxEdit *edI = nullptr, *edClearence = nullptr, *edCStiff = nullptr, *edCDiss = nullptr,
          *edGearAngle = nullptr, *edFrictionAngle = nullptr;
  QCheckBox* chkExtGearing = nullptr;
  QLabel *lbBody1 = nullptr, *lbBody2 = nullptr;

  TGearingFRC* Gear() const;
  void SetCurrentData(TBasicElement* Data) override;
  void edConstExprExit(QObject* Sender) override;
  void edNumericExprExit(QObject* Sender) override;
  void cbVector1Change(QComboBox* Box);
  void chkExtGearingClick();
};

class TComboFrictionForm : public TSpecialDetailForm {
  Q_OBJECT
 public:
  explicit TComboFrictionForm(QWidget* Owner);
  QTabWidget* Pages = nullptr;
  QWidget* tsClearance = nullptr;
  QComboBox *cbVector1 = nullptr, *cbVector2 = nullptr, *cbVector3 = nullptr;
  TVxEdit *edEX1 = nullptr, *edEY1 = nullptr, *edEZ1 = nullptr;  // e
  TVxEdit *edX3 = nullptr, *edY3 = nullptr, *edZ3 = nullptr;     // ef, friction axis
  TVxEdit *edEX2 = nullptr, *edEY2 = nullptr, *edEZ2 = nullptr;  // ef, clearance axis
  QLineEdit *edEX3 = nullptr, *edEY3 = nullptr, *edEZ3 = nullptr;
  QGroupBox *gbFrictionAxis = nullptr, *gbClearanceAxis = nullptr, *gbClearanceAxis3 = nullptr,
            *gbClearanceY = nullptr, *gbClearStiff = nullptr;
  // Tags 1..10: ffr, ffr0, cstiff, cdiss, dxmin, dxmax, dymin, dymax,
  // clearancestiff, clearancediss.
  std::array<TVxEdit*, 10> Texts{};
  QCheckBox *chk3D = nullptr, *chkClearance = nullptr, *chkClearForFict = nullptr,
            *chkFictBody = nullptr, *chkUnilateral = nullptr, *chkFirstBodySC = nullptr;
  QComboBox *cbElementType = nullptr, *cbTrqType = nullptr;
  QWidget *PanelForBFrc = nullptr, *PanelForBTrq = nullptr;
  QLabel *lbFrcNoForm = nullptr, *lbTrqNoForm = nullptr;
  TDataForm *FrictionForm = nullptr, *TorqueForm = nullptr;
  int32_t FrictionKind = -1, TorqueKind = -1;

  TComboFriction* Data() const;
  void SetCurrentData(TBasicElement* Data) override;
  void cbElementTypeChange();
  void cbTrqTypeChange();
  void cbVector1Change(QComboBox* Box);
  void edNumericExprExit(QObject* Sender) override;
  void edConstExprExit(QObject* Sender) override;
  void CheckBoxClick(QCheckBox* Box);
  void ShowFrictionLaw(int32_t Kind);
  void ShowTorqueLaw(int32_t Kind);
  void ShowClearanceControls();
  void ShowPerpendicular();

 private:
  void ShowLaw(bool Torque, int32_t Kind);
  void LawBoxChange(bool Torque);
  bool FLoading = false;
};

class TCamForm : public TSpecialDetailForm {
  Q_OBJECT
 public:
  explicit TCamForm(QWidget* Owner);
  QGroupBox* rgCamProfileType = nullptr;
  QButtonGroup* rgCamProfileTypeButtons = nullptr;
  QWidget *PanelForBodyGo = nullptr, *PanelForUserProfile = nullptr, *PanelForNormal = nullptr,
          *PanelForRoller = nullptr;
  QComboBox *cbCamProfile = nullptr, *cbVector1 = nullptr, *cbVector2 = nullptr,
            *cbElementType = nullptr;
  TVxEdit *edEX1 = nullptr, *edEY1 = nullptr, *edEZ1 = nullptr, *edEX2 = nullptr, *edEY2 = nullptr,
          *edEZ2 = nullptr;
  QDoubleSpinBox* seAngle = nullptr;
  QLineEdit* ComboEdit1 = nullptr;
  QToolButton* ComboEdit1Button = nullptr;
  QCheckBox* chkUnilateral = nullptr;
  TVxEdit *edF = nullptr, *edF0 = nullptr, *edC = nullptr, *edD = nullptr, *edRRoller = nullptr;

  TCamForce* Cam() const;
  void SetCurrentData(TBasicElement* Data) override;
  void edConstExprExit(QObject* Sender) override;
  void edNumericExprExit(QObject* Sender) override;
  void cbVector1Change(QComboBox* Box);
  void SpinEditChanged(QObject* Sender) override;
  void chkUnilateralClick();
  void cbElementTypeChange();
  void rgCamProfileTypeClick(int32_t Item);
  void cbCamProfileChange();
  void ComboEdit1ButtonClick();
  void FillProfileList();
  void ShowContactKind(int32_t Kind);

 private:
  void ShowProfileCount();
};

class TSpringForm : public TSpecialDetailForm {
  Q_OBJECT
 public:
  explicit TSpringForm(QWidget* Owner);
  TVxEdit* edHeight = nullptr;  // tag 20
  QGroupBox* RadioGroup1 = nullptr;
  QButtonGroup* RadioGroup1Buttons = nullptr;
  QGroupBox *gbSecondPoint = nullptr, *gbOrientation = nullptr, *gbStatFrc = nullptr;
  TVxEdit *edX21 = nullptr, *edY21 = nullptr, *edZ21 = nullptr;  // tags 4..6
  std::array<QComboBox*, 3> cbRot{};
  std::array<QDoubleSpinBox*, 3> seAngle{};
  QCheckBox* chkAutoDetection2 = nullptr;
  QPushButton* btnCompute2Body = nullptr;
  QGroupBox* rgSpringType = nullptr;
  QButtonGroup* rgSpringTypeButtons = nullptr;
  QCheckBox* CheckBox1 = nullptr;  // barstiff
  QWidget* PanelForBar = nullptr;
  TVxEdit *edE = nullptr, *edMu = nullptr, *edR = nullptr, *edD = nullptr, *edN = nullptr;
  TVxEdit *edCX = nullptr, *edCZ = nullptr, *edCPhi = nullptr, *edCa = nullptr;
  TVxEdit *edFX = nullptr, *edFY = nullptr, *edFZ = nullptr;  // tags 201..203

  TSpringFrc* Spring() const;
  void SetCurrentData(TBasicElement* Data) override;
  void edConstExprExit(QObject* Sender) override;
  void SpinEditChanged(QObject* Sender) override;
  void cbRot1Change(int32_t Tag);
  void rgSpringTypeClick(int32_t Item);
  void RadioGroup1Click(int32_t Item);
  void CheckBox1Click();
  void chkAutoDetection2Click();
  void btnCompute2BodyClick();
  void ShowBarStiffness();

 private:
  std::string* TextOf(int32_t Tag) const;
};
