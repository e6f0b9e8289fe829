/*
 * Gives the simulation program its shared dialogs and its window list by storing local functions
 * in two sets of hooks. Once InstallCommonWindows has run, the data module reaches the check list,
 * the open form and the list refresh through DmSimulationHooks, and the main window opens the list
 * through SimulationCommandHooks. Open forms are kept between uses, while WindowListForm is tested
 * for null before a refresh because that window comes and goes.
 */
#include "sim/shell/ui/CommonWindows.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <array>
#include <filesystem>

#include "apps/common/ui/ElemListFrm.h"
#include "apps/common/ui/ListForm.h"
#include "apps/common/ui/OpenFrm.h"
#include "apps/common/ui/WindowListForm.h"
#include "foundation/ui/FileDialogs.h"
#include "platform/ui/ChildWindows.h"
#include "sim/shell/ui/DmSimulation.h"
#include "sim/shell/ui/SimulationForm.h"

TWindowListForm* WindowListForm = nullptr;

namespace {

// The windows of the data module as the window-list form keeps them.
TWindowList WindowMirror;

// The mirror is filled again from dmSimulation->WindowList on every call, so the form's order
// follows that list.
void RefillWindowList() {
  if (WindowListForm == nullptr || dmSimulation == nullptr) return;
  WindowMirror.clear();
  for (QWidget* W : dmSimulation->WindowList) WindowMirror.append(W);
  WindowListForm->UpdateList(&WindowMirror);
}

// Checked counts from 0 but GetCheckedIndices from 1, so an index of 3 sets Checked[2]. After a
// cancel Checked keeps its old contents.
bool RunCheckList(const std::string& Caption, const std::vector<std::string>& Lines,
                  std::vector<bool>& Checked) {
  TListForm Form(SimulationForm);
  Form.setWindowTitle(QString::fromStdString(Caption));
  auto* Items = new TStringList;
  for (const std::string& L : Lines) Items->Add(L);
  Form.SetItems(Items);
  for (size_t i = 0; i < Checked.size(); ++i) Form.SetChecked(int32_t(i), Checked[i]);
  const bool Ok = Form.exec() == QDialog::Accepted;
  if (Ok) {
    Checked.assign(Lines.size(), false);
    for (int32_t n : Form.GetCheckedIndices())
      if (n >= 1 && size_t(n) <= Checked.size()) Checked[size_t(n - 1)] = true;
  }
  TStringList* Last = Form.Items;
  FreeElemList(Last);
  return Ok;
}

// The three forms of the program, each kept for the next use.
std::array<QPointer<TOpenForm>, 3> OpenForms;

// A Use outside 0 to 2 falls back to form 0. QPointer turns null when its form is destroyed, so
// the next call makes a new one.
bool RunOpenForm(TOpenObjectRequest& R) {
  const size_t Use = R.Use < 0 || R.Use > 2 ? 0 : size_t(R.Use);
  if (OpenForms[Use].isNull()) OpenForms[Use] = new TOpenForm(SimulationForm);
  TOpenForm& Form = *OpenForms[Use];
  Form.FileMask = QString::fromStdString(R.Marker);
  Form.SetPreviewFile(QString::fromStdString(R.Preview));
  if (!R.Caption.empty()) Form.setWindowTitle(QString::fromStdString(R.Caption));
  if (Use == 0) {
    // Models may also be found by their library file.
    Form.FindObjectDialog = [](const QString& Start) {
      std::string Dir = Start.toStdString(), Name;
      if (!OpenFileDialog(Dir, Name, "*.so", "", true, 0)) return QString();
      return QString::fromStdString((std::filesystem::path(Dir) / Name).string());
    };
  } else if (Form.ceProjectPathButton != nullptr) {
    Form.ceProjectPathButton->setVisible(false);
  }
  const QString Folder = QString::fromStdString(R.Folder);
  // The tree is cleared only when the folder differs, so asking again for the same folder keeps
  // what it shows.
  if (!Form.Folder.isEmpty() && !TOpenForm::SameFolder(Form.Folder, Folder)) Form.ClearTree();
  Form.SetFolder(Folder);
  const bool Ok = Form.exec() == QDialog::Accepted;
  R.SavedFolder = Form.SavedFolder.toStdString();
  const QString Path = Form.ceProjectPath != nullptr ? Form.ceProjectPath->text() : QString();
  if (!Path.isEmpty()) R.Folder = Path.toStdString();
  return Ok;
}

void ShowWindowList() {
  if (WindowListForm == nullptr) {
    WindowListForm = new TWindowListForm(SimulationForm);
    WindowListForm->setAttribute(Qt::WA_DeleteOnClose);
    // Closing deletes the form, so the global pointer has to be reset here; otherwise the null
    // tests in this file would accept a dangling pointer.
    WindowListForm->OnDestroyed = [](TWindowListForm* F) {
      if (WindowListForm == F) WindowListForm = nullptr;
    };
    RefillWindowList();
  }
  // A window of its own over the main window's area.
  ShowOverMainWindow(*WindowListForm);
  WindowListForm->raise();
}

}  // namespace

void InstallCommonWindows() {
  DmSimulationHooks.CheckList = RunCheckList;
  DmSimulationHooks.OpenObject = RunOpenForm;
  DmSimulationHooks.WindowListChanged = RefillWindowList;
  DmSimulationHooks.WindowCaptionsChanged = [] {
    if (WindowListForm != nullptr) WindowListForm->RefreshCaptions();
  };
  SimulationCommandHooks.WindowList = ShowWindowList;
}
