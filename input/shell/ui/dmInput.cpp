/*
 * Keeps the state the input windows share: the list of open windows, the table of cursors and the
 * form that asks for a model folder. Constructing a TdmInputForm publishes it in dmInputForm and
 * puts lambdas into InputMainHooks and ViewCursorHook, through which other code reaches it; the
 * destructor empties them. Window events arrive by those hooks and are passed on to
 * WindowListHooks, whose functions are tested first because they may be empty.
 */
#include "input/shell/ui/dmInput.h"

#include <algorithm>
#include <filesystem>

#include <QLineEdit>

#include "apps/common/ui/OpenFrm.h"
#include "input/forms/ui/DataFrm.h"
#include "input/forms/ui/InpWizrd.h"
#include "input/model_ext/InputOptions.h"
#include "input/model_ext/ModelEdits.h"
#include "input/shell/ui/editview/InpAnWin.h"
#include "model/VXObject.h"
#include "platform/Messages.h"

TOpenModelDialogHook OpenModelDialogHook;
TWindowListHooks WindowListHooks;
TdmInputForm* dmInputForm = nullptr;

TdmInputForm::TdmInputForm(QObject* Owner) : QObject(Owner) {
  dmInputForm = this;
  InputMainHooks.RegisterWindow = [this](QWidget* W) { RegisterWindow(W); };
  InputMainHooks.UnregisterWindow = [this](QWidget* W) { UnregisterWindow(W); };
  InputMainHooks.WindowCaptionChanged = [this](QWidget* W) { WindowCaptionChanged(W); };
  // The element cursors mark what a click inserts; the view's cursors what a
  // drag does.
  Cursors = {{1000, QCursor(Qt::CrossCursor)},       {1003, QCursor(Qt::CrossCursor)},
             {1004, QCursor(Qt::CrossCursor)},       {1005, QCursor(Qt::CrossCursor)},
             {1006, QCursor(Qt::SizeHorCursor)},     {1007, QCursor(Qt::SizeVerCursor)},
             {1008, QCursor(Qt::SizeBDiagCursor)},   {1009, QCursor(Qt::SizeAllCursor)},
             {1010, QCursor(Qt::OpenHandCursor)},    {1011, QCursor(Qt::SizeVerCursor)},
             {1012, QCursor(Qt::PointingHandCursor)}};
  ViewCursorHook = [this](int32_t Index) { return Cursor(Index); };
}

QCursor TdmInputForm::Cursor(int32_t Index) const {
  auto It = Cursors.find(Index);
  return It == Cursors.end() ? QCursor(Qt::ArrowCursor) : It->second;
}

// The hooks hold lambdas that captured this, so they have to be emptied before the object goes; a
// call through one afterwards would use a destroyed object.
TdmInputForm::~TdmInputForm() {
  InputMainHooks.RegisterWindow = nullptr;
  InputMainHooks.UnregisterWindow = nullptr;
  InputMainHooks.WindowCaptionChanged = nullptr;
  if (dmInputForm == this) {
    dmInputForm = nullptr;
    ViewCursorHook = nullptr;
  }
}

void TdmInputForm::RegisterWindow(QWidget* Form) {
  Windows.push_back(Form);
  if (WindowListHooks.UpdateList) WindowListHooks.UpdateList();
}

void TdmInputForm::UnregisterWindow(QWidget* Form) {
  // Drops each entry equal to Form and leaves the list as it was when Form is not in it.
  Windows.erase(std::remove(Windows.begin(), Windows.end(), Form), Windows.end());
  if (WindowListHooks.UpdateList) WindowListHooks.UpdateList();
}

void TdmInputForm::WindowCaptionChanged(QWidget*) {
  if (WindowListHooks.RefreshCaptions) WindowListHooks.RefreshCaptions();
}

void TdmInputForm::ModelChanged(TIdentifierList*) {
  TVXSimpleObject* M = InputMainHooks.GetCurrentModel ? InputMainHooks.GetCurrentModel() : nullptr;
  if (M == nullptr) return;
  M->Refresh();
  M->SetChanged(true);
  // A missing wizard, or a window of another class, gives null here; the model is then refreshed
  // and marked, and just the repaint is left out.
  if (auto* W = dynamic_cast<TWizardForm*>(GetModelWizard(M))) W->RepaintModelView();
}

bool TdmInputForm::OpenModelDialog(std::string& Folder, const std::string& FileKind) {
  bool Ok = false;
  if (OpenModelDialogHook) {
    Ok = OpenModelDialogHook(Folder, FileKind);
  } else if (!SilentMessageBoxes()) {
    if (!OpenForm) OpenForm = std::make_unique<TOpenForm>();
    // The same folder and kind show the form as it was; otherwise it scans
    // anew.
    const QString Kind = QString::fromStdString(FileKind);
    if (!TOpenForm::SameFolder(OpenForm->Folder, QString::fromStdString(Folder)) ||
        OpenForm->FileMask.compare(Kind, Qt::CaseInsensitive) != 0) {
      OpenForm->ClearTree();
      OpenForm->FileMask = Kind;
      OpenForm->SetFolder(QString::fromStdString(Folder));
    }
    Ok = OpenForm->exec() == QDialog::Accepted;
    // The form's text replaces Folder after a cancel too, so a caller has to test the result
    // before using the folder.
    Folder = OpenForm->ceProjectPath->text().trimmed().toStdString();
  }
  while (Folder.size() > 1 && Folder.back() == '/') Folder.pop_back();
  // The trailing slash has to be gone by now: "/models/car/" was cut to "/models/car", whose
  // parent is "/models", while the parent of the uncut text would be "/models/car" itself.
  if (!Folder.empty() && InputOptions != nullptr)
    InputOptions->LastInpObjectPathes = std::filesystem::path(Folder).parent_path().string();
  return Ok;
}
