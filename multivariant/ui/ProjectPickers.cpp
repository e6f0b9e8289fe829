/*
 * Lets the user choose a project folder, a model folder or an identifier, and returns the choice
 * as a string that is empty when nothing was chosen. The folder functions go through
 * ChooseObjectFolder and record the parent of the choice in the simulator options, where the next
 * dialog starts. The identifier picker is a separate window, so PickIdentifierName runs its own
 * event loop until that window closes.
 */
#include "multivariant/ui/ProjectPickers.h"

#include <QCursor>
#include <QEventLoop>
#include <QLineEdit>
#include <QTreeWidget>
#include <algorithm>
#include <memory>

#include "apps/common/ui/ElemListFrm.h"
#include "apps/common/ui/OpenFrm.h"
#include "elementbase/MessageLog.h"
#include "foundation/LangTable.h"
#include "model/VXObject.h"
#include "multivariant/ResultFolders.h"
#include "platform/Messages.h"
#include "sim/binding/MainObject.h"
#include "sim/shell/ShellState.h"
#include "sim/shell/SimulatorOptions.h"
#include "sim/shell/ui/SubsystemPicker.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t TextMvcCaption = 20406;
constexpr int32_t TextOptCaption = 20407;
constexpr int32_t TextPrelimCaption = 20408;
constexpr int32_t TextNotMvcFolder = 20100;
constexpr int32_t TextNotOptFolder = 20304;

std::string WithoutSlash(std::string S) {
  // The size test keeps the root "/" whole; "/a/b/" becomes "/a/b".
  if (S.size() > 1 && S.back() == '/') S.pop_back();
  return S;
}

// Repeats the dialog until a folder passes IsProject, the user cancels, or the question after a
// refusal is answered with anything but Yes. LastFolder refers to the option itself, so writing it
// here changes the options.
std::string SelectProjectFolder(std::string& LastFolder, const std::string& Marker, int32_t Caption,
                                const std::string& Comments, bool (*IsProject)(const fs::path&),
                                int32_t Refused) {
  for (;;) {
    const std::string Chosen =
        ChooseObjectFolder(LoadString(Caption), LastFolder, Marker, Comments);
    if (Chosen.empty()) return "";
    const std::string F = WithoutSlash(Chosen);
    // Set before the check, so a retry after a refusal opens beside the refused folder. The slash
    // must be gone by now: "/p/study/" has the parent "/p/study", while "/p/study" gives "/p".
    LastFolder = fs::path(F).parent_path().string();
    if (IsProject(F)) return F;
    if (LoggedMessageDlg(LoadString(Refused), mtWarning, TMsgDlgButtons{mbYes, mbNo}) != mrYes)
      return "";
  }
}

}  // namespace

// A replaceable function object: the selection functions call whatever it holds. This default runs
// TOpenForm modally and returns the path as typed, trimmed and without its final slash; it does
// not test that the folder exists.
TObjectFolderChooser ChooseObjectFolder = [](const std::string& Caption, const std::string& Start,
                                             const std::string& Marker,
                                             const std::string& Comments) {
  TOpenForm F;
  F.setWindowTitle(QString::fromStdString(Caption));
  F.FileMask = QString::fromStdString(Marker);
  F.SetPreviewFile(QString::fromStdString(Comments));
  F.SetFolder(QString::fromStdString(Start));
  if (F.exec() != QDialog::Accepted) return std::string();
  return WithoutSlash(F.ceProjectPath->text().trimmed().toStdString());
};

std::function<bool(const fs::path&)> OpenModelOfTask = [](const fs::path& Folder) {
  return MainObject.OpenModelFolder(Folder);
};

std::string SelectMvcProjectFolder() {
  return SelectProjectFolder(SimulatorOptions().LastMVCPathes, "multi.mvc", TextMvcCaption,
                             "Comments.mvc", IsMvcProjectFolder, TextNotMvcFolder);
}

std::string SelectOptProjectFolder() {
  return SelectProjectFolder(SimulatorOptions().LastOptPathes, "optimum.opt", TextOptCaption,
                             "comments.opt", IsOptProjectFolder, TextNotOptFolder);
}

std::string SelectPrelimProjectFolder() {
  // Shares the comments file name and the refusal text with the optimisation projects; the marker
  // file and the test are its own.
  return SelectProjectFolder(SimulatorOptions().LastApproxPathes, "prelim.opt", TextPrelimCaption,
                             "comments.opt", IsPrelimProjectFolder, TextNotOptFolder);
}

// Chooses a model folder and opens it as well; a folder that fails to open gives an empty result,
// though it has already moved the start folder.
std::string SelectModelForTask() {
  const std::string Chosen =
      ChooseObjectFolder("", SimulatorOptions().LastObjectPathes, "VxTask.so", "");
  if (Chosen.empty()) return "";
  const std::string F = WithoutSlash(Chosen);
  // The next choice starts beside this model, as the main window's open does.
  const fs::path Parent = fs::path(F).parent_path();
  // A bare relative name such as "model" has no parent, and storing that would wipe the remembered
  // folder.
  if (!Parent.empty()) SimulatorOptions().LastObjectPathes = Parent.string();
  return OpenModelOfTask(F) ? F : "";
}

void TGetElemListName::OnPick(QTreeWidget* Tree, bool& Close) {
  if (QTreeWidgetItem* I = Tree->currentItem()) {
    PickedName = I->text(0).toStdString();
    PickedData = TElemListFrm::NodeData(I);
  }
  // Closes even without a current item; the picked name then stays as it was.
  Close = true;
}

void TGetIdentifierName::OnPick(QTreeWidget* Tree, bool& Close) {
  QTreeWidgetItem* I = Tree->currentItem();
  // The cast is unchecked: this receiver fits only lists whose node data are TObject pointers.
  auto* Element = I ? static_cast<TObject*>(TElemListFrm::NodeData(I)) : nullptr;
  if (Element && CurrentModel()) {
    std::string S;
    CurrentModel()->GetFullName(Element, false, S);
    PickedName = S;
    PickedData = Element;
  }
  Close = true;
}

// Null when no model is open or it has no name list. The caller releases a result with
// FreeElemList.
TStringList* OpenModelIdentifierList() {
  if (CurrentModel())
    if (std::shared_ptr<TPickerList> Names = CurrentModel()->GetIdentifierNameList())
      return ToElemList(*Names);
  return nullptr;
}

std::string PickIdentifierName(int32_t X, int32_t Y, int32_t Width) {
  TGetIdentifierName Receiver;
  TStringList* List = OpenModelIdentifierList();
  auto* Picker = new TElemListFrm();
  Receiver.Form = Picker;
  // A loop of its own: the picker gets its keys while the caller waits.
  QEventLoop Loop;
  // Both callbacks hold references to locals of this function, so it must not return while the
  // picker is open.
  Picker->OnPick = [&Receiver](QTreeWidget* T, bool& Close) { Receiver.OnPick(T, Close); };
  Picker->OnPickerClose = [&Receiver, &Loop](TElemListFrm*) {
    Receiver.PickerClosed();
    Loop.quit();
  };
  Picker->SetList(List);
  if (Width > 0) Picker->resize(Width, Picker->height());
  // An identifier's description reads whole, however narrow the edit.
  Picker->FitWidthToEntries();
  // All three at zero means no place was given, and the mouse position is used. With 0, 0 and a
  // width of 200 the picker goes to 0, 0.
  if (X != 0 || Y != 0 || Width != 0) {
    Picker->PlaceAt(X, Y);
  } else {
    Picker->PlaceAt(QCursor::pos().x(), QCursor::pos().y());
  }
  Picker->show();
  // A quit() sent before exec() is lost, so waiting for a picker that has already closed would
  // never end; Form is tested first.
  if (Receiver.Form) Loop.exec();
  // Freed only after the loop, since the open picker was given this list.
  FreeElemList(List);
  return Receiver.PickedName;
}
