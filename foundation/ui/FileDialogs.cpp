/*
 * Asks the user for files and folders, and turns widgets into pictures or text lines. The open,
 * save and folder functions fill a TFileDialogRequest and pass it to RunFileDialog, which answers
 * it through the installed hook or a Qt dialog and repeats a save request until the name is
 * accepted or the dialog cancelled. The hook is the one piece of state these functions share.
 * Folder and name travel as separate in-out strings, which the functions split from and join to
 * the full path the dialog gives.
 */
#include "foundation/ui/FileDialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QHeaderView>
#include <QImage>
#include <QPixmap>
#include <QTreeWidget>
#include <QWidget>
#include <filesystem>
#include <fstream>

#include "foundation/FileUtils.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "platform/Messages.h"
#include "platform/ui/MessageBoxUi.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t TextCannotCreate = 398;
constexpr int32_t TextReplaceFile = 224;

// The static is made on the first call, so a hook can be installed even during the start-up of
// other static objects. It starts empty, which means the Qt dialog.
TFileDialogHook& Hook() {
  static TFileDialogHook hook;
  return hook;
}

bool RunQtFileDialog(const TFileDialogRequest& r, std::string& chosen, int32_t& filter) {
  std::unique_ptr<QFileDialog> dlg(CreateQtFileDialog(r, LastingActiveWindow()));
  if (dlg->exec() != QDialog::Accepted || dlg->selectedFiles().isEmpty()) return false;
  chosen = dlg->selectedFiles().first().toStdString();
  // Counted from 1; a dialog without filters gives indexOf() = -1 and so 0, the same value as "no
  // filter known".
  filter = int32_t(dlg->nameFilters().indexOf(dlg->selectedNameFilter())) + 1;
  return true;
}

// Compares the resolved paths, so "/m/a/../b" and "/m/b" are equal, as are a link and its target.
// When either path can't be resolved, the plain texts decide.
bool SamePlace(const std::string& a, const std::string& b) {
  std::error_code ec1, ec2;
  const fs::path pa = fs::weakly_canonical(a, ec1);
  const fs::path pb = fs::weakly_canonical(b, ec2);
  if (ec1 || ec2) return a == b;
  return pa == pb;
}

}  // namespace

TFileDialogHook SetFileDialogHook(TFileDialogHook hook) {
  TFileDialogHook old = std::move(Hook());
  Hook() = std::move(hook);
  return old;
}

bool FileDialogHookSet() { return static_cast<bool>(Hook()); }

QStringList QtFileDialogFilters(const std::string& Filter) {
  const QStringList parts = QString::fromStdString(Filter).split('|');
  QStringList out;
  // Takes the parts two at a time; a last part without a partner is dropped, and an empty filter
  // text gives no entries. "Text (*.txt)|*.txt;*.bak" becomes "Text (*.txt *.TXT *.bak *.BAK)":
  // the patterns in the description are cut off first, since the list is added again below.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString desc = parts[i];
    const int paren = desc.lastIndexOf('(');
    if (paren >= 0 && desc.endsWith(')')) desc = desc.left(paren);
    desc = desc.trimmed();
    // Names are matched with their case here: files written in capitals
    // by older installations are offered too.
    QStringList patterns;
    for (const QString& p : parts[i + 1].split(';', Qt::SkipEmptyParts)) {
      patterns << p;
      // A pattern that capitals don't change, such as "*.*", is listed once.
      if (p.toUpper() != p) patterns << p.toUpper();
    }
    out << (desc.isEmpty() ? QString() : desc + ' ') + '(' + patterns.join(' ') + ')';
  }
  return out;
}

QFileDialog* CreateQtFileDialog(const TFileDialogRequest& r, QWidget* Parent) {
  auto* dlg = new QFileDialog(Parent);
  dlg->setOption(QFileDialog::DontUseNativeDialog, true);
  dlg->setAcceptMode(r.Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  dlg->setFileMode(r.Folder ? QFileDialog::Directory
                   : r.Open ? QFileDialog::ExistingFile
                            : QFileDialog::AnyFile);
  if (r.Folder) dlg->setOption(QFileDialog::ShowDirsOnly, true);
  // The save dialog asks its own overwrite question afterwards.
  dlg->setOption(QFileDialog::DontConfirmOverwrite, true);
  const QStringList filters = QtFileDialogFilters(r.Filter);
  if (!filters.isEmpty()) {
    dlg->setNameFilters(filters);
    dlg->selectNameFilter(filters.first());
  }
  dlg->setDirectory(QString::fromStdString(r.Dir));
  if (!r.FileName.empty()) dlg->selectFile(QString::fromStdString(r.FileName));
  // Qt adds this suffix to a typed name that has none. RunFileDialog does the same afterwards,
  // which covers names that come from the hook.
  dlg->setDefaultSuffix(QString::fromStdString(r.DefaultExt));
  if (!r.Title.empty()) dlg->setWindowTitle(QString::fromStdString(r.Title));
  return dlg;
}

// An empty name, or one whose existence can't be determined, passes without a question. Any answer
// other than mrYes counts as a refusal.
bool ConfirmOverwrite(const std::string& File) {
  std::error_code ec;
  if (File.empty() || !fs::exists(File, ec)) return true;
  std::string text = LoadString(TextReplaceFile);
  if (const size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, File);
  return ShowMessageBox(text, mtConfirmation, TMsgDlgButtons{mbYes, mbNo}) == mrYes;
}

bool RunFileDialog(const TFileDialogRequest& Request, std::string& Chosen, int32_t* FilterIndex) {
  TFileDialogRequest R = Request;
  // A folder not made yet (a model never saved, a sub-model's place) starts
  // the dialog in the nearest folder above it that exists: Qt would start
  // in the process's working folder instead.
  if (std::error_code Ec; !R.Dir.empty() && !fs::is_directory(R.Dir, Ec)) {
    fs::path D = fs::path(R.Dir).lexically_normal();
    // Climbs one level at a time: with only "/models" present, "/models/new/sub" goes to
    // "/models/new" and then "/models". It ends at the root or at the first part of a relative
    // path, and if that is no folder either, Dir stays as given.
    while (!fs::is_directory(D, Ec) && D.has_relative_path() && D.has_parent_path() &&
           D.parent_path() != D)
      D = D.parent_path();
    if (fs::is_directory(D, Ec)) R.Dir = D.string();
  }
  // The last refused name, kept with its suffix. A hook that answers "a" twice is thus compared as
  // "a.bmp" both times, and the loop ends instead of asking for ever.
  std::string Refused;
  for (;;) {
    bool ok = false;
    int32_t filter = 0;
    if (Hook())
      ok = Hook()(R, Chosen);
    else if (!SilentMessageBoxes())
      ok = RunQtFileDialog(R, Chosen, filter);
    // A hook reports no filter entry, so its answers leave 0 here too.
    if (FilterIndex != nullptr) *FilterIndex = ok ? filter : 0;
    // Only a confirmed save goes on to the suffix and overwrite steps. An empty Chosen can be
    // returned together with true, which is why the callers in this unit test for it themselves.
    if (!ok || R.Open || R.Folder || Chosen.empty()) return ok;
    // The name the file gets, as the dialog's default suffix makes it.
    if (!R.DefaultExt.empty() && fs::path(Chosen).extension().empty()) Chosen += "." + R.DefaultExt;
    // A script that gives the refused name again has no other to give.
    if (Hook() && Chosen == Refused) return false;
    if (!R.AskOverwrite || ConfirmOverwrite(Chosen)) return true;
    // "No" to replacing the file: the dialog again, at the name refused.
    Refused = Chosen;
    // The next round starts where the refusal happened: "/m/a.bmp" gives Dir "/m" and FileName
    // "a.bmp". R is a copy, so the caller's request is untouched.
    R.Dir = fs::path(Chosen).parent_path().string();
    R.FileName = fs::path(Chosen).filename().string();
  }
}

bool ChooseFolderDialog(const std::string& Title, std::string& Folder) {
  TFileDialogRequest r;
  r.Folder = true;
  r.Dir = Folder;
  r.Title = Title;
  std::string chosen;
  if (!RunFileDialog(r, chosen) || chosen.empty()) return false;
  Folder = chosen;
  return true;
}

bool ExecuteFileDialog(std::string& Dir, std::string& FileName, const std::string& Mask, bool Open,
                       int32_t Mode, const std::string& Title) {
  TFileDialogRequest r;
  r.Open = Open;
  r.Dir = Dir;
  r.FileName = FileName;
  r.Filter = FileDialogFilter(Mask, Open, Mode);
  r.DefaultExt = MaskExtension(Mask);
  r.Title = Title;
  std::string chosen;
  const bool ok = RunFileDialog(r, chosen);
  if (!ok || chosen.empty()) {
    FileName.clear();
    return false;
  }
  // Splits at the last slash: "/m/x/a.bmp" gives "/m/x" and "a.bmp". For "/a.bmp" the slash is at
  // 0 and the folder must be "/", as an empty string would no longer mean the root. Without a
  // slash Dir keeps its value.
  const size_t slash = chosen.rfind('/');
  if (slash == std::string::npos) {
    FileName = chosen;
  } else {
    Dir = slash == 0 ? std::string("/") : chosen.substr(0, slash);
    FileName = chosen.substr(slash + 1);
  }
  return !FileName.empty();
}

bool SaveFileDialog(std::string& Dir, std::string& FileName, const std::string& Mask,
                    int32_t Mode) {
  if (!ExecuteFileDialog(Dir, FileName, Mask, false, Mode)) return false;
  const fs::path file = fs::path(Dir) / FileName;
  std::error_code ec;
  // The dialog has asked about an existing file already.
  if (fs::exists(file, ec)) return true;
  // The name must be usable; the probe file goes again at once, so nothing
  // stays behind when the caller does not write after all.
  {
    // Opening the stream creates the file and would empty an existing one, so the exists() test
    // has to come first.
    std::ofstream probe(file, std::ios::binary);
    if (!probe) {
      // Said at once, with the file's name: the caller's state (an edited
      // panel, a changed configuration) stays as it was, unsaved.
      std::string text = LoadString(TextCannotCreate);
      if (const size_t at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, file.string());
      ShowMessageBox(text, mtError, TMsgDlgButtons{mbOK});
      return false;
    }
  }
  // The inner block has closed the probe by now; Windows would refuse to remove a file that is
  // still open.
  fs::remove(file, ec);
  return true;
}

bool OpenFileDialog(std::string& Dir, std::string& FileName, const std::string& Mask,
                    const std::string& Signature, bool AllowDirChange, int32_t Mode) {
  // Saved before the proposal below overwrites FileName, so that a refused folder brings back the
  // caller's own name and not the proposed one.
  const std::string oldDir = Dir;
  const std::string oldName = FileName;
  if (!Mask.empty()) {
    const auto found = FindFiles(Dir + "/" + Mask, 0);
    if (found->Count() > 0) FileName = (*found)[0];
  }
  // The result can be ignored: a cancelled dialog leaves Dir alone and empties FileName, so it
  // passes the folder check and ends at the empty-name test. The caller then gets an empty name,
  // not its old one.
  ExecuteFileDialog(Dir, FileName, Mask, true, Mode);
  if (!AllowDirChange && !SamePlace(Dir, oldDir)) {
    ShowMessageBox(LoadString(522), mtError, TMsgDlgButtons{mbOK});
    Dir = oldDir;
    FileName = oldName;
    return false;
  }
  if (FileName.empty()) return false;
  const fs::path file = fs::path(Dir) / FileName;
  {
    std::ifstream f(file, std::ios::binary);
    if (!f) return false;
  }
  if (!Signature.empty() && !FileHasSignature(file.string(), Signature)) {
    ShowMessageBox(LoadString(521), mtError, TMsgDlgButtons{mbOK});
    return false;
  }
  return true;
}

void CopyPaintBoxToClipboard(QWidget* PaintBox) {
  if (!PaintBox) return;
  QApplication::clipboard()->setPixmap(PaintBox->grab(PaintBox->rect()));
}

void CopyCanvasRectToClipboard(QWidget* Canvas, const QRect& Rect) {
  if (!Canvas) return;
  QApplication::clipboard()->setPixmap(Canvas->grab(Rect));
}

bool SavePaintBoxBitmap(QWidget* PaintBox, const std::string& FileName) {
  std::string target = FileName;
  if (target.empty()) {
    std::string dir = ModelsFolder + "/" + CurrentModelName;
    std::string name = CurrentModelName;
    // False also covers a name that could not be created. SaveFileDialog has shown that error
    // already, so true keeps the caller from reporting it again.
    if (!SaveFileDialog(dir, name, "*.bmp", 0)) return true;
    target = (fs::path(dir) / name).string();
  }
  if (!PaintBox) return false;
  const QImage image = PaintBox->grab(PaintBox->rect()).toImage();
  // The format is named outright, so the file is a bitmap whatever its extension.
  return image.save(QString::fromStdString(target), "BMP");
}

QStringList ListViewToStrings(const QTreeWidget* ListView) {
  QStringList lines;
  if (!ListView) return lines;
  QString head;
  const QTreeWidgetItem* header = ListView->headerItem();
  for (int c = 0; c < ListView->columnCount(); ++c) head += header->text(c) + "  ";
  lines << head;
  // Only top-level items are listed; children of an item are left out.
  for (int i = 0; i < ListView->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = ListView->topLevelItem(i);
    QString line = item->text(0);
    for (int c = 1; c < ListView->columnCount(); ++c) line += "   " + item->text(c);
    lines << line;
  }
  return lines;
}

void SetControlsCursor(const QCursor& Cursor, QWidget* Parent,
                       std::initializer_list<const QMetaObject*> ExceptClasses) {
  if (!Parent) return;
  for (QWidget* w : Parent->findChildren<QWidget*>()) {
    bool skip = false;
    // inherits() is also true for derived classes, so listing a base class spares its subclasses
    // as well.
    for (const QMetaObject* mo : ExceptClasses)
      if (w->metaObject()->inherits(mo)) skip = true;
    if (!skip) w->setCursor(Cursor);
  }
}
