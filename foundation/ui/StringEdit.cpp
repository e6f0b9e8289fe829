/*
 * Builds a one-line input dialog and runs it modally for TStringEdit. Execute copies Caption,
 * Prompt and Text into a fresh form and takes the edited text back only when the form ends with 1.
 * The form lives for a single call, so Text alone carries the value from one call to the next.
 */
#include "foundation/ui/StringEdit.h"
#include "platform/ui/MessageBoxUi.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <memory>

TStringEditForm::TStringEditForm(QWidget* parent) : QDialog(parent) {
  setObjectName("StringEditForm");
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  AboutL = new QLabel(this);
  AboutL->setObjectName("AboutL");
  Edit = new QLineEdit(this);
  Edit->setObjectName("Edit");
  Edit->setMinimumWidth(280);
  BitBtn1 = new QPushButton("OK", this);
  BitBtn1->setObjectName("BitBtn1");
  BitBtn1->setDefault(true);
  BitBtn2 = new QPushButton("Отмена", this);
  BitBtn2->setObjectName("BitBtn2");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(BitBtn1);
  buttons->addWidget(BitBtn2);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(AboutL);
  layout->addWidget(Edit);
  layout->addLayout(buttons);
  // Ties the dialog to the layout's size hint, so a long prompt widens it and the user cannot
  // resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  connect(BitBtn1, &QPushButton::clicked, this, [this] { done(1); });
  // Any result but 1 counts as cancelled in Execute; Escape and the close button end the dialog
  // with 0.
  connect(BitBtn2, &QPushButton::clicked, this, [this] { done(2); });
}

void TStringEdit::SetPrompt(const std::string& S) {
  Prompt = S;
  // After SetPrompt("A") and SetCaption("B") the caption is B and the prompt stays A.
  if (Caption.empty()) Caption = S;
}

void TStringEdit::SetCaption(const std::string& S) {
  Caption = S;
  if (Prompt.empty()) Prompt = S;
}

bool TStringEdit::Execute() {
  auto form = std::make_unique<TStringEditForm>(LastingActiveWindow());
  form->setWindowTitle(QString::fromStdString(Caption));
  form->AboutL->setText(QString::fromStdString(Prompt));
  form->Edit->setText(QString::fromStdString(Text));
  // The size must be settled before centring, which reads it from rect().
  form->adjustSize();
  if (QScreen* s = QGuiApplication::primaryScreen()) {
    const QRect area = s->availableGeometry();
    form->move(area.center() - form->rect().center());
  }
  if (form->exec() != 1) return false;
  Text = form->Edit->text().toStdString();
  return true;
}
