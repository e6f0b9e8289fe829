/*
 * Lets the user edit an identifier and stores the result only after it has passed every check.
 * EditIdentifier fills the fields and runs the dialog; Button1Click tests the name, then the
 * syntax, then evaluates the identifier with the new values and puts the old ones back. The dialog
 * closes with mrOk only after that, and EditIdentifier then compares the fields with the
 * identifier and writes the differences. NewIdentifiers carries the news of automatically inserted
 * identifiers from the check to the return value.
 */
#include "foundation/ui/IdenEditForm.h"

#include <QApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "foundation/Translator.h"
#include "foundation/ui/UiText.h"
#include "platform/Messages.h"
#include "platform/ui/MessageBoxUi.h"

namespace {

void ErrorBox(const std::string& text) { ShowMessageBox(text, mtError, TMsgDlgButtons{mbOK}); }

// Callers turn positions counted from 1 into cursor positions by subtracting 1; a position of 0
// would give -1, which is raised to 0.
void PutCaret(QLineEdit* edit, int32_t pos) {
  edit->setFocus();
  edit->setCursorPosition(std::max(0, pos));
}

}  // namespace

TIdenEditForm::TIdenEditForm(QWidget* parent) : QDialog(parent) {
  setObjectName("IdenEditForm");
  setWindowTitle(QString::fromUtf8("Редактирование идентификатора"));
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  Label1 = new QLabel(QString::fromUtf8("Имя"), this);
  Label1->setObjectName("Label1");
  Label2 = new QLabel(QString::fromUtf8("Выражение"), this);
  Label2->setObjectName("Label2");
  Label3 = new QLabel(QString::fromUtf8("Комментарий"), this);
  Label3->setObjectName("Label3");
  EditName = new QLineEdit(this);
  EditName->setObjectName("EditName");
  EditExpr = new QLineEdit(this);
  EditExpr->setObjectName("EditExpr");
  EditComment = new QLineEdit(this);
  EditComment->setObjectName("EditComment");
  Button1 = new QPushButton(QString::fromUtf8("Применить"), this);
  Button1->setObjectName("Button1");
  Button1->setDefault(true);
  Button1->setAutoDefault(true);
  Button2 = new QPushButton(QString::fromUtf8("Отменить"), this);
  Button2->setObjectName("Button2");
  // Push buttons in a QDialog are auto-default, so without this Enter would cancel while Button2
  // has the focus.
  Button2->setAutoDefault(false);

  auto* grid = new QGridLayout;
  grid->addWidget(Label1, 0, 0);
  grid->addWidget(EditName, 0, 1);
  grid->addWidget(Label2, 1, 0);
  grid->addWidget(EditExpr, 1, 1);
  grid->addWidget(Label3, 2, 0);
  grid->addWidget(EditComment, 2, 1);
  grid->setColumnMinimumWidth(1, 300);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(Button1, &QPushButton::clicked, this, &TIdenEditForm::Button1Click);
  connect(Button2, &QPushButton::clicked, this, [this] { done(mrCancel); });
  FormCreate();
}

void TIdenEditForm::FormCreate() { NewIdentifiers = false; }

// The checks run from cheap to costly, and the first failure shows its message, puts the focus in
// the field at fault and leaves the dialog open. Without an identifier or its owner the click does
// nothing.
void TIdenEditForm::Button1Click() {
  if (!Identifier || !Identifier->Owner) return;
  const std::string name = EditName->text().toStdString();
  const std::string expr = EditExpr->text().toStdString();

  int32_t badPos = 0;
  if (!IsIdentifier(name, badPos)) {
    ErrorBox(LoadString(330));
    PutCaret(EditName, badPos - 1);
    return;
  }
  // pi and e are read as constants before any identifier: refused like reserved words.
  if (IsReservedWord(name) || IsExpressionConstant(name)) {
    ErrorBox(FormatUiText(LoadString(332), {name}));
    EditName->setFocus();
    return;
  }
  // Switched off during the search so that the identifier doesn't find itself; otherwise keeping
  // its name would be reported as a duplicate. It must be on again before any return.
  Identifier->Active = false;
  const TIdentifier* other = Identifier->Owner->FindByName(name);
  Identifier->Active = true;
  if (other) {
    ErrorBox(FormatUiText(LoadString(331), {name}));
    EditName->setFocus();
    return;
  }
  TExprError err;
  if (!CheckExpressionSyntax(expr, err)) {
    ErrorBox(TranslationErrorText(err.Code));
    PutCaret(EditExpr, err.Position - 1);
    return;
  }

  // A trial evaluation under the new name and expression.
  const std::string oldName = Identifier->Name;
  // The old values have to come back whatever the outcome. After an error the dialog stays open
  // over an unchanged identifier, and after success EditIdentifier calls Rename only if it still
  // sees the old name.
  const std::string oldExpr = Identifier->Expression;
  Identifier->Name = name;
  Identifier->SetExpression(expr);
  Identifier->GetValue();
  // Code and position are copied before the old expression is set again, so that they describe the
  // trial.
  const int32_t code = Identifier->ErrorCode;
  const int32_t pos = Identifier->ErrorPos;
  Identifier->Name = oldName;
  Identifier->SetExpression(oldExpr);
  // Code -1 is not treated as an error: the owner inserts the automatic items for this identifier
  // and the dialog closes as accepted.
  if (code == -1) {
    Identifier->Owner->InsertAutoItems(Identifier);
    NewIdentifiers = true;
  } else if (code != 0) {
    ErrorBox(TranslationErrorText(code));
    PutCaret(EditExpr, pos);
    return;
  }
  done(mrOk);
}

int32_t EditIdentifier(TIdentifier* Identifier, int32_t Focus, int32_t Mode) {
  if (!Identifier) return 0;
  auto form = std::make_unique<TIdenEditForm>(LastingActiveWindow());
  form->Identifier = Identifier;
  if (Mode == 1) form->setWindowTitle(QString::fromStdString(LoadString(288)));
  if (Mode == 2) form->setWindowTitle(QString::fromStdString(LoadString(257)));
  form->EditName->setText(QString::fromStdString(Identifier->Name));
  form->EditExpr->setText(QString::fromStdString(Identifier->Expression));
  form->EditComment->setText(QString::fromStdString(Identifier->Comment));
  // Any Focus other than 1 or 2 selects the name, just as a Mode other than 1 or 2 keeps the
  // constructor's title.
  QLineEdit* focus = Focus == 1 ? form->EditExpr : Focus == 2 ? form->EditComment : form->EditName;
  form->adjustSize();
  if (QScreen* s = QGuiApplication::primaryScreen())
    form->move(s->availableGeometry().center() - form->rect().center());
  focus->setFocus();
  // Any other result ends here with the identifier's own name, expression and comment as they
  // were, since the trial has restored them.
  if (form->exec() != mrOk) return 0;

  const std::string name = form->EditName->text().toStdString();
  const std::string expr = form->EditExpr->text().toStdString();
  const std::string comment = form->EditComment->text().toStdString();
  if (name == Identifier->Name && expr == Identifier->Expression && comment == Identifier->Comment)
    return 0;
  if (name != Identifier->Name) Identifier->Rename(name);
  Identifier->SetExpression(expr);
  Identifier->Comment = comment;
  return form->NewIdentifiers ? 2 : 1;
}
