/*
 * Builds the recording dialog and carries its values between public fields and widgets. A caller
 * loads the fields through the setters, runs the dialog and reads the fields back once it was
 * accepted. The kind, recording flag, step and mask are taken from the widgets only in btnOKClick,
 * while TimeFactor follows its spin box at every change.
 */
#include "graphics3d/animation/ui/AnimCopyFrm.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "elementbase/MessageLog.h"
#include "foundation/LangTable.h"

namespace {
constexpr int32_t TextFrameStepNotPositive = 90864;
}

TAnimCopyFrm::TAnimCopyFrm(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(QString::fromUtf8("Копирование анимации"));
  auto* Main = new QVBoxLayout(this);
  chbSaveAnimation = new QCheckBox(QString::fromUtf8("Записать анимацию"), this);
  Main->addWidget(chbSaveAnimation);
  auto* Form = new QFormLayout;
  cbAnimType = new QComboBox(this);
  // The order of the items is the AnimationKind code: 0 for .bmp, 1 for .avi, 2 for .gif.
  // cbAnimTypeChange and btnOKClick rely on it.
  cbAnimType->addItems({QString::fromUtf8("Набор .bmp"), QString::fromUtf8("Анимация .avi"),
                        QString::fromUtf8("Анимация .gif")});
  Form->addRow(cbAnimType);
  RxSpinEdit1 = new QDoubleSpinBox(this);
  RxSpinEdit1->setDecimals(8);
  // Qt rounds the limits to the 8 decimals set above, so 1e-9 becomes 0 and the box can hold 0.
  // That is why btnOKClick still tests the step.
  RxSpinEdit1->setRange(1e-9, 1e9);
  Form->addRow(RxSpinEdit1);
  Edit1 = new QLineEdit(this);
  Form->addRow(Edit1);
  lblTFactor = new QLabel(QString::fromUtf8("Масштаб времени"), this);
  seTFactor = new QDoubleSpinBox(this);
  seTFactor->setDecimals(4);
  seTFactor->setRange(1e-7, 1e6);
  seTFactor->setToolTip(QString::fromUtf8("Замедление > 1"));
  Form->addRow(lblTFactor, seTFactor);
  Main->addLayout(Form);
  auto* Buttons = new QHBoxLayout;
  btnOK = new QPushButton(QString::fromUtf8("Принять"), this);
  btnCancel = new QPushButton(QString::fromUtf8("Отменить"), this);
  Buttons->addWidget(btnOK);
  Buttons->addWidget(btnCancel);
  Main->addLayout(Buttons);
  connect(chbSaveAnimation, &QCheckBox::clicked, this, [this] { chbSaveAnimationClick(); });
  connect(cbAnimType, &QComboBox::currentIndexChanged, this, [this] { cbAnimTypeChange(); });
  connect(seTFactor, &QDoubleSpinBox::valueChanged, this, [this](double v) { TimeFactor = v; });
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // The setters come last because they write to the widgets made above. SetRecording(0) leaves the
  // four inputs disabled until the box is ticked.
  SetAnimationKind(AnimationKind);
  SetFrameStep(FrameStep);
  SetTimeFactor(TimeFactor);
  SetRecording(0);
}

void TAnimCopyFrm::SetAnimationKind(uint8_t Kind) {
  AnimationKind = Kind;
  // A kind above 2 is shown as .avi: 5 selects item 1, and the field keeps 5 until OK stores 1.
  cbAnimType->setCurrentIndex(Kind <= 2 ? Kind : 1);
  // The index signal comes only when the index changes, so the visibility is set here for an
  // unchanged index too.
  cbAnimTypeChange();
}

void TAnimCopyFrm::SetRecording(uint8_t Flag) {
  Recording = Flag;
  chbSaveAnimation->setChecked(Flag != 0);
  // setChecked does not emit clicked, so the inputs are enabled or disabled by a direct call.
  chbSaveAnimationClick();
}

void TAnimCopyFrm::SetFileMask(const std::string& Mask) {
  FileMask = Mask;
  Edit1->setText(QString::fromStdString(Mask));
}

void TAnimCopyFrm::SetFrameStep(double Step) {
  FrameStep = Step;
  RxSpinEdit1->setValue(Step);
}

void TAnimCopyFrm::SetTimeFactor(double Factor) {
  TimeFactor = Factor;
  // A value that changes the box comes back rounded to 4 decimals through valueChanged: 1.23456
  // leaves TimeFactor at 1.2346.
  seTFactor->setValue(Factor);
}

void TAnimCopyFrm::chbSaveAnimationClick() {
  const bool On = chbSaveAnimation->isChecked();
  for (QWidget* W : {static_cast<QWidget*>(cbAnimType), static_cast<QWidget*>(RxSpinEdit1),
                     static_cast<QWidget*>(Edit1), static_cast<QWidget*>(seTFactor)})
    W->setEnabled(On);
}

void TAnimCopyFrm::cbAnimTypeChange() {
  const bool Avi = cbAnimType->currentIndex() == 1;
  seTFactor->setVisible(Avi);
  lblTFactor->setVisible(Avi);
}

void TAnimCopyFrm::btnOKClick() {
  if (RxSpinEdit1->value() <= 0) {
    LoggedMessageDlg(LoadString(TextFrameStepNotPositive), mtError, TMsgDlgButtons{mbOK});
    return;
  }
  Recording = chbSaveAnimation->isChecked() ? 1 : 0;
  FrameStep = RxSpinEdit1->value();
  FileMask = Edit1->text().toStdString();
  TimeFactor = seTFactor->value();
  AnimationKind = uint8_t(cbAnimType->currentIndex());
  accept();
}
