/*
 * A path edit that keeps the last accepted value beside the text on show. Typed text and dialog
 * choices both go through Validate, which takes the new path or puts the old text back; SetPath
 * bypasses the check and calls nobody.
 */
#include "input/model_ext/ui/PathEdit.h"

#include <QAction>
#include <QKeyEvent>
#include <QStyle>
#include <filesystem>

#include "foundation/ui/FileDialogs.h"
#include "platform/Text.h"

TPathEdit::TPathEdit(TPathKind AKind, QWidget* parent) : QLineEdit(parent), Kind(AKind) {
  FBrowse =
      addAction(style()->standardIcon(AKind == pkFile ? QStyle::SP_FileIcon : QStyle::SP_DirIcon),
                QLineEdit::TrailingPosition);
  connect(FBrowse, &QAction::triggered, this, &TPathEdit::Browse);
}

std::string TPathEdit::CleanPath(const std::string& Text) {
  std::string s = TrimSpaces(Text);
  // The length test keeps a lone quote as it is, since it would be both the first and the last
  // character.
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
  return s;
}

void TPathEdit::SetPath(const std::string& Path) {
  FAccepted = Path;
  setText(QString::fromStdString(Path));
  setToolTip(QString::fromStdString(Path));
}

bool TPathEdit::Validate(const std::string& Text) {
  const std::string path = CleanPath(Text);
  // An unchanged path skips Check and OnAccept, so leaving the edit untouched has no effects; the
  // text is still set again to drop added blanks or quotes.
  if (path == FAccepted) {
    setText(QString::fromStdString(FAccepted));
    return true;
  }
  if (Check && !Check(path)) {
    setText(QString::fromStdString(FAccepted));
    return false;
  }
  SetPath(path);
  if (OnAccept) OnAccept(path);
  return true;
}

void TPathEdit::Browse() {
  std::string chosen;
  if (Kind == pkFolder) {
    chosen = FAccepted;
    if (!ChooseFolderDialog(DialogTitle, chosen)) return;
  } else {
    TFileDialogRequest r;
    r.Open = true;
    r.Filter = Filter;
    r.Title = DialogTitle;
    if (!FAccepted.empty()) {
      const std::filesystem::path p(FAccepted);
      r.Dir = p.parent_path().string();
      r.FileName = p.filename().string();
    }
    // Cancelling, or choosing nothing, leaves the accepted value alone.
    if (!RunFileDialog(r, chosen) || chosen.empty()) return;
  }
  Validate(chosen);
}

void TPathEdit::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    if (CheckOnEdit) Validate(text().toStdString());
    event->accept();  // swallowed: the dialog's default button is not pressed
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void TPathEdit::focusOutEvent(QFocusEvent* event) {
  if (CheckOnEdit) Validate(text().toStdString());
  QLineEdit::focusOutEvent(event);
}
