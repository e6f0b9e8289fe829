// The open and save dialogs of the system's file kinds, and copying drawings
// to the clipboard or a bitmap file.
#pragma once

#include <QCursor>
#include <QRect>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

class QFileDialog;
class QImage;
class QTreeWidget;
class QWidget;
struct QMetaObject;

struct TFileDialogRequest {
  bool Open = true;
  std::string Dir;
  std::string FileName;
  std::string Filter;  // "description (patterns)|patterns|..." pairs
  std::string DefaultExt;
  std::string Title;    // empty: the dialog's own title
  bool Folder = false;  // an existing folder is chosen, not a file
  // A save request asks before an existing file is chosen; false for a
  // caller that changes the name afterwards and asks on its own.
  bool AskOverwrite = true;
};

// Answers a file dialog: true with the chosen full path, false when cancelled.
using TFileDialogHook = std::function<bool(const TFileDialogRequest&, std::string& Chosen)>;

// Installs the hook that answers the file dialogs in place of the Qt dialog
// (tests, scripted runs); an empty hook restores the Qt dialog. Returns the
// hook installed before. Without a hook and with silent message boxes, a
// file dialog answers "cancelled" without showing anything.
TFileDialogHook SetFileDialogHook(TFileDialogHook hook);
// True while a hook answers the file dialogs.
bool FileDialogHookSet();
// A hook installed for the life of the object; the one before is put back.
class TFileDialogHookScope {
 public:
  explicit TFileDialogHookScope(TFileDialogHook Hook) : Old(SetFileDialogHook(std::move(Hook))) {}
  ~TFileDialogHookScope() { SetFileDialogHook(std::move(Old)); }
  TFileDialogHookScope(const TFileDialogHookScope&) = delete;
  TFileDialogHookScope& operator=(const TFileDialogHookScope&) = delete;

 private:
  TFileDialogHook Old;
};

// Qt name filters of a "a|b|c|d" filter text: one per pair, the patterns of
// the pair (each also in capitals) in parentheses after the description.
QStringList QtFileDialogFilters(const std::string& Filter);
// The Qt dialog of a request, not shown; the caller owns it.
QFileDialog* CreateQtFileDialog(const TFileDialogRequest& Request, QWidget* Parent = nullptr);

// The open (Open true) or save dialog with the filter of Mask's kind,
// starting in Dir with FileName. Confirmed: Dir := the chosen folder (no
// trailing separator), FileName := the chosen name, spelled as chosen.
// Cancelled: FileName := "" and Dir unchanged. Result: FileName not empty.
bool ExecuteFileDialog(std::string& Dir, std::string& FileName, const std::string& Mask, bool Open,
                       int32_t Mode, const std::string& Title = {});
// The save dialog and the overwrite question for an existing file ("No"
// returns to the dialog). A new name is checked to be creatable (when it is not, the
// error box of text 398 names it and the result is false); no file is left
// behind, so a caller that gives up later leaves the folder as it was.
bool SaveFileDialog(std::string& Dir, std::string& FileName, const std::string& Mask, int32_t Mode);
// The open dialog, proposing the first file in Dir that matches Mask. With
// AllowDirChange false a file of another folder is refused (Dir and FileName
// put back). The file must be readable and, when Signature is not empty,
// begin with it (compared without case).
bool OpenFileDialog(std::string& Dir, std::string& FileName, const std::string& Mask,
                    const std::string& Signature, bool AllowDirChange, int32_t Mode);

// Runs a request through the hook, or the Qt dialog (cancelled at once with
// silent message boxes and no hook). True with the chosen full path. A save
// request gives a name without an extension its DefaultExt and, when that
// file exists, asks whether to replace it; anything but Yes opens the
// dialog again at that name (a hook that gives the refused name again ends
// it: false).
// FilterIndex, when given, receives the entry of the filter the dialog had
// chosen, from 1 (0 when the answer came without one).
bool RunFileDialog(const TFileDialogRequest& Request, std::string& Chosen,
                   int32_t* FilterIndex = nullptr);
// The question before an existing file is replaced (text 224 naming it,
// Yes and No); true when File does not exist or the answer is Yes.
bool ConfirmOverwrite(const std::string& File);
// The folder-choice dialog captioned Title, starting in Folder; confirmed:
// Folder := the chosen folder.
bool ChooseFolderDialog(const std::string& Title, std::string& Folder);

// A picture of the widget's client area on the clipboard.
void CopyPaintBoxToClipboard(QWidget* PaintBox);
// A rectangle of the widget's client area on the clipboard.
void CopyCanvasRectToClipboard(QWidget* Canvas, const QRect& Rect);
// Saves the widget's picture as a bitmap file; with an empty FileName the
// save dialog asks for one (cancelled: true, nothing to report). False when
// the picture could not be written.
bool SavePaintBoxBitmap(QWidget* PaintBox, const std::string& FileName);

// Column captions, each followed by two blanks; then one line per item: its
// caption and each sub-item after three blanks.
QStringList ListViewToStrings(const QTreeWidget* ListView);
// Sets Cursor on every widget below Parent, at any depth, except widgets of
// the listed classes (whose children are still visited).
void SetControlsCursor(const QCursor& Cursor, QWidget* Parent,
                       std::initializer_list<const QMetaObject*> ExceptClasses = {});
