/*
 * Runs a modal question with three answers and turns the click into a modal result. The
 * constructor builds the widgets once; Prepare then sets the message and the permitted answers,
 * and has to come before Ask, which runs the dialog. DefaultAnswer reads back which button Prepare
 * made the default.
 */
#include "graphs/plot/ui/ExelLimitForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/Messages.h"

TExelLimitForm::TExelLimitForm(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(QString::fromUtf8("Запрос"));
  // A single border and only the system menu: no minimise or maximise.
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  auto* L = new QVBoxLayout(this);
  L->addSpacing(12);
  Label1 = new QLabel(this);
  Label1->setAlignment(Qt::AlignCenter);
  Label1->setWordWrap(true);
  Label1->setMinimumWidth(320);
  QPalette P = Label1->palette();
  P.setColor(QPalette::WindowText, QColor(0, 0, 128));  // navy
  Label1->setPalette(P);
  L->addWidget(Label1);
  L->addSpacing(12);
  auto* B = new QHBoxLayout;
  btnCut = new QPushButton(QString::fromUtf8("Отсечь"), this);
  btnThinOut = new QPushButton(QString::fromUtf8("Проредить"), this);
  btnThinOut->setProperty("tag", 1);
  Button3 = new QPushButton(QString::fromUtf8("Отмена"), this);
  Button3->setProperty("tag", 2);
  B->addStretch();
  B->addWidget(btnCut);
  B->addWidget(btnThinOut);
  B->addWidget(Button3);
  B->addStretch();
  L->addLayout(B);
  // done() closes the dialog and makes exec() in Ask return the given code.
  connect(btnCut, &QPushButton::clicked, this, [this] { done(mrYes); });
  connect(btnThinOut, &QPushButton::clicked, this, [this] { done(mrOk); });
  connect(Button3, &QPushButton::clicked, this, [this] { done(mrCancel); });
  btnThinOut->setDefault(true);
}

void TExelLimitForm::Prepare(const std::string& Message, bool ThinOutEnabled) {
  Label1->setText(QString::fromStdString(Message));
  btnThinOut->setEnabled(ThinOutEnabled);
  btnThinOut->setDefault(ThinOutEnabled);
  btnCut->setDefault(!ThinOutEnabled);
  // The label wraps, so the height needed depends on the new text; resizing has to follow setText.
  adjustSize();
}

int32_t TExelLimitForm::DefaultAnswer() const { return btnThinOut->isDefault() ? mrOk : mrYes; }

int32_t TExelLimitForm::Ask() {
  const int R = exec();
  // Closing the window or pressing Esc gives Qt's own rejection code, so a result other than the
  // two positive answers becomes mrCancel.
  return R == mrYes || R == mrOk ? R : mrCancel;
}
