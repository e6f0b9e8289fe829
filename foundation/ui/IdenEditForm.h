// The dialog in which the user edits one identifier: name, value or
// expression, and comment. It checks the new name and expression and
// evaluates the expression once before it closes; EditIdentifier applies the
// accepted values afterwards.
#pragma once

#include <QDialog>
#include <cstdint>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class TIdentifier;

class TIdenEditForm : public QDialog {
  Q_OBJECT
 public:
  explicit TIdenEditForm(QWidget* parent = nullptr);

  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QLineEdit* EditName;
  QLineEdit* EditExpr;
  QLineEdit* EditComment;
  QPushButton* Button1;  // Apply (Enter)
  QPushButton* Button2;  // Cancel (Esc)

  // The identifier being edited (not owned).
  TIdentifier* Identifier = nullptr;
  // Set when the trial evaluation created new identifiers.
  bool NewIdentifiers = false;

  void FormCreate();
  // Apply: checks name and expression, evaluates once; closes with the OK
  // result when all is well, else shows why and stays open.
  void Button1Click();
};

// Shows the dialog for the identifier (Focus: 0 name, 1 expression,
// 2 comment; Mode: 0 edit, 1 add, 2 insert) and applies what was accepted.
// 0: cancelled or nothing changed; 1: changed; 2: changed, and new
// identifiers were created before it.
int32_t EditIdentifier(TIdentifier* Identifier, int32_t Focus, int32_t Mode);
