#pragma once
// The dialog that sets what an animation window records: on or off, a .bmp
// set, an .avi or a .gif, the frame step, the file mask and (for .avi) the
// time factor.

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstdint>
#include <string>

class TAnimCopyFrm : public QDialog {
 public:
  explicit TAnimCopyFrm(QWidget* Parent = nullptr);

  uint8_t AnimationKind = 1;
  uint8_t Recording = 0;
  std::string FileMask;
  double FrameStep = 0.1;
  double TimeFactor = 1;

  QCheckBox* chbSaveAnimation = nullptr;
  QComboBox* cbAnimType = nullptr;
  QDoubleSpinBox* RxSpinEdit1 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QDoubleSpinBox* seTFactor = nullptr;
  QLabel* lblTFactor = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

  void SetAnimationKind(uint8_t Kind);
  void SetRecording(uint8_t Flag);
  void SetFileMask(const std::string& Mask);
  void SetFrameStep(double Step);
  void SetTimeFactor(double Factor);
  // The box enables the kind, step, mask and factor.
  void chbSaveAnimationClick();
  // The time factor is shown for .avi only.
  void cbAnimTypeChange();
  // Stores the values and closes with OK; a frame step of 0 or less is
  // refused (the dialog stays open).
  void btnOKClick();
};
