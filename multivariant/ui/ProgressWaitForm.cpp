/*
 * Ties the program-wide wait cursor to the lifetime of a progress window, and lets code that holds
 * no form move its bar through ShownWaitForm.
 */
#include "multivariant/ui/ProgressWaitForm.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

// The constructor does not set this; whoever shows a form assigns it.
TProgressWaitForm* ShownWaitForm = nullptr;

TProgressWaitForm::TProgressWaitForm(QWidget* Parent) : QWidget(Parent, Qt::Dialog) {
  setWindowTitle("Пожалуйста, подождите...");
  lProcess = new QLabel(
      "Идет обработка результатов расчета для вычисления значений целевой функции...", this);
  pbProgress = new QProgressBar(this);
  pbProgress->setValue(0);
  auto* L = new QVBoxLayout(this);
  L->addWidget(lProcess);
  L->addWidget(pbProgress);
  // Override cursors stack, so the destructor must restore exactly once.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  for (QWidget* W : std::initializer_list<QWidget*>{this, lProcess, pbProgress})
    W->setCursor(Qt::WaitCursor);
}

TProgressWaitForm::~TProgressWaitForm() {
  QApplication::restoreOverrideCursor();
  if (ShownWaitForm == this) ShownWaitForm = nullptr;
}

void TProgressWaitForm::SetText(const std::string& Text) {
  lProcess->setText(QString::fromStdString(Text));
}

void AdvanceWaitProgress() {
  // QProgressBar ignores values beyond its maximum: at 100 of 100, a further step changes nothing.
  if (ShownWaitForm) ShownWaitForm->pbProgress->setValue(ShownWaitForm->pbProgress->value() + 1);
}
