/*
 * Builds a small modal question: a centred navy label between two thin spacers, above a row of
 * three buttons. The label is created empty, so its text has to be set before the dialog is shown.
 * Each button closes the dialog through done() with its own number, which exec() then returns.
 */
#include "foundation/ui/ExelLimitForm.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TExelLimitForm::TExelLimitForm(QWidget* parent) : QDialog(parent) {
  setObjectName("ExelLimitForm");
  setWindowTitle(QString::fromUtf8("Запрос"));
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  Panel1 = new QFrame(this);
  Panel1->setObjectName("Panel1");
  Panel1->setFixedHeight(8);
  Label1 = new QLabel(this);
  Label1->setObjectName("Label1");
  Label1->setAlignment(Qt::AlignCenter);
  Label1->setWordWrap(true);
  Label1->setStyleSheet("color: navy;");
  Panel2 = new QFrame(this);
  Panel2->setObjectName("Panel2");
  Panel2->setFixedHeight(8);
  btnCut = new QPushButton(QString::fromUtf8("Отсечь"), this);
  btnCut->setObjectName("btnCut");
  btnThinOut = new QPushButton(QString::fromUtf8("Проредить"), this);
  btnThinOut->setObjectName("btnThinOut");
  btnThinOut->setDefault(true);
  Button3 = new QPushButton(QString::fromUtf8("Отмена"), this);
  Button3->setObjectName("Button3");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnCut);
  buttons->addWidget(btnThinOut);
  buttons->addWidget(Button3);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Panel1);
  layout->addWidget(Label1);
  layout->addWidget(Panel2);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  // Esc and the window's close button go through reject() instead and give 0, so a caller can
  // receive 0 as well as the 6, 1 and 2 set here.
  connect(btnCut, &QPushButton::clicked, this, [this] { done(6); });
  connect(btnThinOut, &QPushButton::clicked, this, [this] { done(1); });
  connect(Button3, &QPushButton::clicked, this, [this] { done(2); });
  // The size must be settled before the move, because the centring subtracts the middle of rect().
  adjustSize();
  if (QScreen* s = QGuiApplication::primaryScreen())
    move(s->availableGeometry().center() - rect().center());
}
