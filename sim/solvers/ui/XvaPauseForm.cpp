/*
 * Builds the small replay pause dialog and holds the caller in a local event loop until a button
 * handler gives State a value other than -1. The spin box writes into XvaReplayInterval as it is
 * edited, so a changed interval stays in force even when the pause ends with an interrupt.
 */
#include "sim/solvers/ui/XvaPauseForm.h"

#include <QEventLoop>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cmath>

#include "foundation/LangTable.h"
#include "platform/ui/ChildWindows.h"
#include "sim/solvers/PauseHook.h"
#include "sim/solvers/RunState.h"

TXVAPauseForm::TXVAPauseForm(QWidget* Owner)
    : QDialog(Owner, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                         Qt::WindowTitleHint) {
  setObjectName("XVAPauseForm");
  setWindowTitle("Режим паузы XVA - анализа");
  auto* lay = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  Label1 = new QLabel("Интервал", this);
  seXVAStep = new QSpinBox(this);
  seXVAStep->setObjectName("seXVAStep");
  seXVAStep->setRange(1, 1000000);
  seXVAStep->setToolTip("Число точек, через которое происходит отображение расчета");
  row->addWidget(Label1);
  row->addWidget(seXVAStep, 1);
  lay->addLayout(row);
  auto* buttons = new QHBoxLayout;
  btnInterrupt = new QPushButton("Прервать", this);
  btnInterrupt->setObjectName("btnInterrupt");
  btnContinue = new QPushButton("Продолжить", this);
  btnContinue->setObjectName("btnContinue");
  btnContinue->setDefault(true);
  buttons->addWidget(btnInterrupt);
  buttons->addWidget(btnContinue);
  lay->addLayout(buttons);
  setFixedSize(sizeHint().expandedTo(QSize(300, 0)));
  connect(seXVAStep, &QSpinBox::valueChanged, this, [this](int) { seXVAStepChange(); });
  connect(btnContinue, &QPushButton::clicked, this, [this] { btnContinueClick(); });
  connect(btnInterrupt, &QPushButton::clicked, this, [this] { btnInterruptClick(); });
  FormCreate();
}

// Runs last in the constructor, with the signals already connected. A stored interval below 1 is
// shown as 1, which the box already holds after setRange, so no valueChanged follows.
void TXVAPauseForm::FormCreate() {
  State = -1;
  seXVAStep->setValue(std::max<int32_t>(1, XvaReplayInterval));
}

void TXVAPauseForm::seXVAStepChange() {
  XvaReplayInterval = std::max<int32_t>(1, int32_t(std::lround(seXVAStep->value())));
}

void TXVAPauseForm::btnContinueClick() {
  // Writes the shown value once more: a stored 0 that was lifted to 1 on loading has not reached
  // XvaReplayInterval yet.
  seXVAStepChange();
  State = 1;
  hide();
}

void TXVAPauseForm::btnInterruptClick() {
  State = 0;
  hide();
}

// QDialog::reject is not called, because it would hide the window with State still at -1 and the
// wait would never end. With Interrupt disabled the key or close request does nothing.
void TXVAPauseForm::reject() {
  if (btnInterrupt->isEnabled()) btnInterruptClick();
}

bool ShowXvaPauseWindow(bool OnlyContinue) {
  if (UnattendedRun()) return OnlyContinue;
  RunState.Pause = true;
  // Above the main window, centred on its area.
  TXVAPauseForm form(ChildWindowOwner());
  if (OnlyContinue) {
    form.btnInterrupt->setEnabled(false);
    form.seXVAStep->setEnabled(false);
    form.btnContinue->setText(QString::fromStdString(LoadString(24)));
  }
  ShowOverMainWindow(form);
  // WaitForMoreEvents sleeps until an event arrives, and State is tested again after each round.
  QEventLoop loop;
  while (form.State == -1) loop.processEvents(QEventLoop::WaitForMoreEvents);
  RunState.Pause = false;
  return form.State != 0;
}

void InstallXvaPauseWindow() { SetXvaPauseWindowHook(ShowXvaPauseWindow); }
