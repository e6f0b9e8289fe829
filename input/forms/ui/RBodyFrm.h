// The mass data of a rigid body: its image, mass, inertia tensor, centre of
// mass and the switch that computes them from the image, and the modal
// editor of the symmetric 6 x 6 added-mass matrix.
#pragma once

#include "input/forms/ui/DataFrm.h"

#include <array>
#include <string>

class QCheckBox;
class QComboBox;
class QMenu;
class QPushButton;
class QToolButton;
class TBody;
class TRigidBodyData;

class TRigidBodyForm : public TDataForm {
 public:
  explicit TRigidBodyForm(QWidget* Owner);

  QToolButton* btnGO = nullptr;
  QComboBox* comboGO = nullptr;
  // Tags 1..10: mass, Ix, -Ixy, -Ixz, Iy, -Iyz, Iz, centre x, y, z.
  TVxEdit *edMass = nullptr, *edIx = nullptr, *edIxy = nullptr, *edIxz = nullptr, *edIy = nullptr,
          *edIyz = nullptr, *edIz = nullptr, *edXC = nullptr, *edYC = nullptr, *edZC = nullptr;
  QLineEdit* ceAddedMass = nullptr;
  QToolButton* ceAddedMassButton = nullptr;
  QCheckBox* cbAutoCalcInertia = nullptr;
  QMenu* puGO = nullptr;

  TRigidBodyData* Data() const;
  void SetCurrentData(TBasicElement* Data) override;
  void edConstExprExit(QObject* Sender) override;
  void comboGOChange();
  void btnGOClick();
  // A graphic object with one element of Kind, named after the body.
  void AddGo(int32_t Kind);
  void ImageRemoved(TBody* Body);
  void cbAutoCalcInertiaClick();
  void ceAddedMassButtonClick();
  // The ten edits in tag order.
  std::array<TVxEdit*, 10> Edits() const;
  // Whether the added-mass editor opens at the cursor and waits (off for
  // tests, which drive the editor through OnAddedMassForm).
  std::function<void(class TAddedMassForm*)> OnAddedMassForm;

 private:
  std::string& TextOf(int32_t Tag) const;
  void ShowAddedMass();
};

class TAddedMassForm : public TDataForm {
 public:
  explicit TAddedMassForm(QWidget* Owner);

  // Edits by tag 6 (row - 1) + column, upper triangle only; nullptr elsewhere.
  std::array<TVxEdit*, 36> EditByTag{};
  QPushButton *btnOK = nullptr, *btnCancel = nullptr;
  TRigidBodyData* Edited = nullptr;
  std::array<std::string, 36> Texts;
  bool Accept = false;
  int32_t ModalResult = 0;
  // Called when OK wrote a change into the matrix.
  std::function<void()> OnWritten;

  void LoadMatrix(TRigidBodyData* Data);
  void edConstExprExit(QObject* Sender) override;
  void btnOKClick();
  void btnCancelClick();
  void FormClose() override;

 protected:
  void closeEvent(QCloseEvent* Event) override;

 private:
  bool FClosed = false;
};
