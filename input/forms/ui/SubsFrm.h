// The sub-model page of a model window: the list of the model's sub-models
// with the kind of each (included, external, wheelset, suspension) and the
// detail form of the kind; the form of an included or external sub-model
// (identifier, scene, placement, conversion of an external one) and the
// form of a wheelset.
#pragma once

#include <array>
#include <bitset>
#include <functional>
#include <string>

#include "input/forms/ui/DListFrm.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TMBSSubsystem;
class TRailWheelNew;
class TSubsystem;

// What the sub-model forms need of VxInput's main window: the model-folder
// chooser (true with the chosen folder), opening a sub-model in a model
// window of its own, and refreshing the identifier pane of a model window.
// Installed by the model window.
struct TSubsystemFormHooks {
  std::function<bool(std::string& Folder)> ChooseModelFolder;
  std::function<void(TBasicElement* Holder)> OpenSeparate;
  std::function<void(TWizardForm* Window)> RefreshIdentifiers;
};
extern TSubsystemFormHooks SubsystemFormHooks;

class TSubsystemsForm : public TDataListForm {
 public:
  explicit TSubsystemsForm(QWidget* Owner);
  ~TSubsystemsForm() override;

  QLabel* Label1 = nullptr;
  QComboBox* cbSSType = nullptr;
  // The kinds offered in cbSSType (each kind one item, in kind order).
  std::bitset<4> OfferedTypes;
  // The kind whose detail form is shown (255 none).
  int32_t ShownType = 255;

  TSubsystem* Holder() const;
  void SetCurrentData(TBasicElement* Element) override;
  void edNameExit() override;
  void btnDeleteClick() override;
  void btnAddClick();
  void btnCopyClick();
  void cbSSTypeChange();
  // The detail form shows its sub-model again (after the sub-model was
  // edited in a window of its own).
  void ReloadDetail();
  void ShowType(int32_t Kind);
  void SetOfferedTypes(std::bitset<4> Types);
  // Drops every reference of the owner model to the bodies of the holder's
  // model object; run before a sub-model is replaced or deleted.
  void ReleaseSubsystem(TBasicElement* Element);

 private:
  // The item of cbSSType that holds Kind, -1 when none.
  int32_t ItemOfKind(int32_t Kind) const;
  // cbSSType shows the holder's kind again.
  void RestoreTypeBox();
  void UpdateOwner();
  void RefreshIdentifierPane();
};

class TSingleSSForm : public TDataForm {
 public:
  explicit TSingleSSForm(QWidget* Owner);

  QTabWidget* PageControl1 = nullptr;
  QWidget *TabSheet1 = nullptr, *TabSheet2 = nullptr;
  QLineEdit* edSSIdent = nullptr;
  QCheckBox* chkSceneImage = nullptr;
  QGroupBox *gbShift = nullptr, *gbRotation = nullptr, *gbTranslation2 = nullptr;
  TVxEdit *edTranslX = nullptr, *edTranslY = nullptr, *edTranslZ = nullptr;
  TVxEdit *edTranslX2 = nullptr, *edTranslY2 = nullptr, *edTranslZ2 = nullptr;
  std::array<QComboBox*, 3> cbRot{};
  std::array<QDoubleSpinBox*, 3> seAngle{};
  QWidget* Panel1 = nullptr;
  QPushButton* btnOpenInWizard = nullptr;
  QLabel *lbDataOK = nullptr, *lbParentName = nullptr;
  QLineEdit* edParentName = nullptr;
  QPushButton* btnConvert = nullptr;

  TMBSSubsystem* Subsystem() const;
  TSubsystem* Holder() const;
  void SetCurrentData(TBasicElement* Element) override;
  void edConstExprExit(QObject* Sender) override;
  void edFunctionNameExit(QObject* Sender) override;
  void SpinEditChanged(QObject* Sender) override;
  void cbRot1Change(QObject* Sender);
  void chkSceneImageClick();
  void btnSeparateOpenClick();
  void btnConvertClick();

 protected:
  void ShowExternalState();
  // The placement of the sub-model follows its texts; the owner model is
  // brought up to date.
  void RefreshOwner();
};

class TRWForm : public TSingleSSForm {
 public:
  explicit TRWForm(QWidget* Owner);

  QWidget* tsWheelset = nullptr;
  TVxEdit *edMass = nullptr, *edIX = nullptr, *edIy = nullptr, *edAddedMass = nullptr;
  QLineEdit *edWRadius = nullptr, *edWBase = nullptr, *edAxleLength = nullptr;
  QLineEdit *edGearRadius = nullptr, *edGearPosition = nullptr;
  QCheckBox *chkGear = nullptr, *chkDoubleGear = nullptr;
  // The picture kind (0 simple, 1 complex) and the hidden model type
  // (0 simplified, 1 full).
  std::array<QRadioButton*, 2> rgGO{};
  std::array<QRadioButton*, 2> rgWType{};
  // Says why the picture's controls are disabled on a wheelset whose
  // picture is not a standard one (hidden otherwise).
  QLabel* lbPictureNote = nullptr;

  TRailWheelNew* Wheelset() const;
  void SetCurrentData(TBasicElement* Element) override;
  void edNumericExprExit(QObject* Sender) override;
  void chkGearClick();
  void chkDoubleGearClick();
  void rgGOClick();
  void rgWTypeClick();

 private:
  // The picture kind needs the body that carries a standard picture; the
  // axle length and the gear act on the parts of a standard picture only.
  void EnablePictureControls();
};
