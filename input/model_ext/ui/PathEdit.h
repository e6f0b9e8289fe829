// A file-name or folder edit of the options dialog: a line edit with a
// browse button at its end. A new value is checked when the browse dialog
// closes, when Enter is pressed in the edit (the key goes no further) and
// when the edit loses the focus; a rejected value puts the previous text
// back without a word.
#pragma once

#include <QLineEdit>
#include <functional>
#include <string>

class QAction;

class TPathEdit : public QLineEdit {
  Q_OBJECT
 public:
  enum TPathKind { pkFile, pkFolder };
  TPathEdit(TPathKind Kind, QWidget* parent = nullptr);

  const TPathKind Kind;
  // "Exe files (*.exe)|*.exe"-style filter of the file dialog.
  std::string Filter;
  // Caption of the browse dialog.
  std::string DialogTitle;
  // Accepts a trimmed, unquoted value; none: every value passes.
  std::function<bool(const std::string& Path)> Check;
  // Called with each accepted value.
  std::function<void(const std::string& Path)> OnAccept;
  // Enter and focus loss check the value only while this is set.
  bool CheckOnEdit = true;

  // The value last accepted.
  const std::string& Accepted() const { return FAccepted; }
  // Shows Path as the accepted value, in the edit and its hint.
  void SetPath(const std::string& Path);
  // Checks Text (trimmed, without one pair of surrounding double quotes):
  // accepted, it is shown and reported; rejected, the previous text comes
  // back. True when accepted.
  bool Validate(const std::string& Text);
  // The file or folder dialog; a chosen path is validated.
  void Browse();
  QAction* BrowseAction() const { return FBrowse; }

  // The text trimmed and stripped of one surrounding pair of double quotes.
  static std::string CleanPath(const std::string& Text);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  std::string FAccepted;
  QAction* FBrowse;
};
