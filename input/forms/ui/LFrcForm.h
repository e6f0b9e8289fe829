// The list form of the linear force elements of a model (a 6x6 stiffness or
// damping matrix between two bodies, a second matrix of a bilinear set, a
// preload force and the orientation of the element frame) and the modal
// editor of one of its matrices.
#pragma once

#include "input/forms/ui/B2p2Frm.h"

#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGridLayout;
class QPushButton;
class QToolButton;
class TLFrc;
class TMatrixForm;

class TLFrcForm : public TbiBdbiPtForm {
  Q_OBJECT
 public:
  explicit TLFrcForm(QWidget* Owner);

  QGroupBox* gbStatFrc = nullptr;
  // Tags 7..12: fx, fy, fz, tx, ty, tz (the torque edits stay hidden).
  TVxEdit *edFX = nullptr, *edFY = nullptr, *edFZ = nullptr, *edMX = nullptr, *edMY = nullptr,
          *edMZ = nullptr;
  // Tags 20..22: the point of body 2 in the frame of body 1.
  TVxEdit *edX21 = nullptr, *edY21 = nullptr, *edZ21 = nullptr;
  QWidget* PanelForBilinear = nullptr;
  TVxEdit* edHeightDifference = nullptr;  // tag 100
  QLabel* lbMatrix = nullptr;
  QLineEdit *ceMatrix = nullptr, *ceMatrix2 = nullptr;  // tags 1, 2
  QToolButton *ceMatrixButton = nullptr, *ceMatrix2Button = nullptr;
  QGroupBox* gbBilinear = nullptr;
  QButtonGroup* gbBilinearButtons = nullptr;
  QWidget* PanelForOrientation = nullptr;
  std::array<QComboBox*, 3> cbRot{};
  std::array<QDoubleSpinBox*, 3> seAngle{};
  QCheckBox* chkAutoDetection2 = nullptr;
  QPushButton* btnCompute2Body = nullptr;
  // Drives the matrix editor instead of showing it modally (for tests).
  std::function<void(TMatrixForm*)> OnMatrixForm;

  TLFrc* Force() const;
  void SetElementType(int32_t Type) override;
  void SetCurrentData(TBasicElement* Element) override;
  void cbElementTypeChange() override;
  void edConstExprExit(QObject* Sender) override;
  void SpinEditChanged(QObject* Sender) override;
  void puPointClick(int32_t Tag) override;
  void cbRot1Change(int32_t Tag);
  void seAngle1Change(int32_t Tag);
  void gbBilinearClick(int32_t Item);
  // Tag 1: the first matrix, 2: the second (of a bilinear element).
  void ceMatrixButtonClick(int32_t Tag);
  void btnCompute2BodyClick();
  void chkAutoDetection2Click();

 private:
  void ShowMatrixState();
  void ShowTypeControls();
  void ShowText(TVxEdit* Edit, const std::string& Text, const std::string& Hint);
  TVxEdit* NewEdit(QWidget* Parent, const char* Name, int32_t Tag);
};

class TMatrixForm : public TDataForm {
  Q_OBJECT
 public:
  explicit TMatrixForm(QWidget* Owner);

  // Tag 1..36: row (Tag-1)/6+1, column (Tag-1)%6+1.
  std::array<TVxEdit*, 36> EditByTag{};
  QPushButton *btnOK = nullptr, *btnCancel = nullptr;
  TLFrc* Edited = nullptr;
  bool Second = false;
  std::array<std::string, 36> Texts;  // the cells as loaded
  bool Accepted = false;
  int32_t ModalResult = 0;

  void LoadMatrix(TLFrc* Element, bool SecondMatrix);
  void edConstExprExit(QObject* Sender) override;
  void btnOKClick();
  void btnCancelClick();
  void FormClose() override;

 protected:
  void closeEvent(QCloseEvent* Event) override;

 private:
  std::string& Cell(int32_t Tag) const;
  bool FClosed = false;
};

// Whether a matrix has a non-blank cell.
bool MatrixGiven(const std::array<std::array<std::string, 6>, 6>& M);

// The orientation of a linear force by three turns: a row of axis combos
// (items X, Y, Z) over a row of angle spins (Tag 1..3) in Layout, the spins
// bound to Form; choosing an axis calls OnAxis with its turn 0..2.
void BuildTurnRows(TDataForm* Form, QWidget* Parent, QGridLayout* Layout,
                   std::array<QComboBox*, 3>& Axes, std::array<QDoubleSpinBox*, 3>& Angles,
                   std::function<void(int32_t)> OnAxis);
// The axis chosen in Combo stored as that of turn 0..2 of F; true when it
// changed.
bool StoreTurnAxis(TLFrc* F, int32_t Turn, const QComboBox* Combo);
// The angle of turn 1..3 of F stored and F recalculated; true when it
// changed.
bool StoreTurnAngle(TLFrc* F, int32_t Turn, double Angle);
