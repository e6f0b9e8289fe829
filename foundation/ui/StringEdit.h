// The one-line text input dialog.
#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

class TStringEditForm : public QDialog {
  Q_OBJECT
 public:
  explicit TStringEditForm(QWidget* parent = nullptr);
  QLabel* AboutL;        // the prompt
  QLineEdit* Edit;       // the text
  QPushButton* BitBtn1;  // OK
  QPushButton* BitBtn2;  // Cancel
};

class TStringEdit {
 public:
  std::string Prompt;
  std::string Caption;
  std::string Text;
  // Sets the prompt, and the caption too while that is empty.
  void SetPrompt(const std::string& S);
  // Sets the caption, and the prompt too while that is empty.
  void SetCaption(const std::string& S);
  // Shows the dialog modally; OK takes the edited text into Text and answers
  // true, Cancel and the close button leave Text as it was.
  bool Execute();
};
