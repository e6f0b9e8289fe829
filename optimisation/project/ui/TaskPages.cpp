/*
 * Builds the pages, buttons and menus that task windows share, and carries out the steps by which
 * such a window opens, swaps and closes the model of its task. The state behind these steps is
 * global: the open model in MainObject, the flag ProjectWindowOpen, the root folder and name of
 * the model, and the optional SimulationForm and dmSimulation. A new model is copied and opened
 * first, and the old task's folder goes afterwards, so a failure can still return to it. Views
 * must let go of lists that point into a model before that model closes.
 */
#include "optimisation/project/ui/TaskPages.h"

#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPoint>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <stdexcept>

#include <filesystem>

#include "apps/common/ui/ElemListFrm.h"
#include "elementbase/ui/IdentFrm.h"
#include "foundation/LangTable.h"
#include "foundation/ui/FileDialogs.h"
#include "model/VXObject.h"
#include "multivariant/TaskFolders.h"
#include "multivariant/ui/FinishConditionForm.h"
#include "multivariant/ui/ProjectPickers.h"
#include "multivariant/ui/ProjectWindowFrame.h"
#include "optimisation/project/TaskRun.h"
#include "platform/Messages.h"
#include "platform/ui/HeaderFit.h"
#include "railway/ui/RWParForm.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimRun.h"
#include "sim/shell/RecentList.h"
#include "sim/shell/ShellState.h"
#include "sim/shell/SimulatorOptions.h"
#include "sim/shell/ui/CoordFrm.h"
#include "sim/shell/ui/DmSimulation.h"
#include "sim/shell/ui/SimulationForm.h"
#include "sim/solvers/ParFile.h"
#include "sim/solvers/StateFiles.h"
#include "sim/solvers/ui/LinSolverForm.h"
#include "sim/solvers/ui/NonLinSolverForm.h"

namespace fs = std::filesystem;

// Subsystem numbers start at 1, and the loop is bounded by both SubsystemCount and the vector's
// size. The menu lives on the stack and exec() waits for it to close, so Picked has already run
// when this function returns; a dismissed menu calls nothing.
void PopupSubsystems(QWidget* Edit,
                     const std::function<void(int32_t Index, const std::string& Path)>& Picked) {
  if (!CurrentModel()) return;
  QMenu Popup(Edit);
  for (int32_t i = 1; i <= SubsystemCount && size_t(i) < SimSubsystems.size(); ++i) {
    // Slots that are empty or have no model object get no menu entry, so an entry's place in the
    // menu can differ from its subsystem number: with slot 2 empty, the second entry is subsystem
    // 3. The handler therefore carries i itself.
    TVXSimpleObject* M = SimSubsystems[size_t(i)] ? SimSubsystems[size_t(i)]->ModelObject : nullptr;
    if (!M) continue;
    std::string Path;
    // The open model is listed by its own name; a subsystem inside it gets its full name as worked
    // out by the open model.
    if (M == CurrentModel())
      Path = M->GetName();
    else
      CurrentModel()->GetFullName(M, true, Path);
    QObject::connect(Popup.addAction(QString::fromStdString(Path)), &QAction::triggered, Edit,
                     [Picked, i, Path] { Picked(i, Path); });
  }
  Popup.setMinimumWidth(Edit->width());
  // Measured in Edit's own coordinates: for an edit 24 pixels high the menu's corner is at (-2,
  // 22), which makes it overlap the edit's lower border.
  Popup.exec(Edit->mapToGlobal(QPoint(-2, Edit->height() - 2)));
}

// The callbacks are set once and look dmSimulation up at the time of the call, so the editor works
// with or without the data module.
TIdentifierForm* NewTaskIdentifierEditor(QWidget* Owner) {
  auto* E = new TIdentifierForm(Owner);
  E->SetMode(1);
  E->hide();
  E->OnListChanged = [](TIdentifierList*) { ModelIdentifiersChanged(); };
  // Exactly one route is taken: the data module when there is one, otherwise the direct notice to
  // the model.
  E->OnIdentMessage = [](int32_t) {
    if (dmSimulation)
      dmSimulation->IdentifiersChanged();
    else
      ModelIdentifiersChanged();
  };
  // Without the data module there is no other route, and the request has no effect.
  E->OnAssignAll = [](const std::string& Name, TIdentifier*, double Value) {
    if (dmSimulation) dmSimulation->SetIdentifierEverywhere(Name, Value);
  };
  return E;
}

// The page widgets are made without a parent, and addTab gives them to the tab widget. The editors
// are forms that stay hidden under Owner while their panels are shown on the pages, so a form has
// to live as long as its panel is in use.
void TTaskStatePages::AddStatePages(QWidget* Owner, QTabWidget* Tabs) {
  tsRailWayWheel = new QWidget;
  RailwayForm = new TRWParForm(Owner);
  RailwayForm->hide();
  new QVBoxLayout(tsRailWayWheel);
  // Only the panel moves to the page. RailwayForm remains its hidden holder and is still the
  // object to call for reloading.
  RailwayForm->PanelForData->setParent(tsRailWayWheel);
  tsRailWayWheel->layout()->addWidget(RailwayForm->PanelForData);
  Tabs->addTab(tsRailWayWheel, "Колесо-Рельс");
  tsGnInitial = new QWidget;
  auto* IN = new QVBoxLayout(tsGnInitial);
  InitialConditionsFrame = new TAutoCoordForm(tsGnInitial);
  IN->addWidget(InitialConditionsFrame);
  Tabs->addTab(tsGnInitial, "Начальные условия");
  tsGnFinishConditions = new QWidget;
  new QVBoxLayout(tsGnFinishConditions);
  // Unlike the railway panel, nothing of this editor is placed here. The page keeps an empty
  // layout until ShowIn is called with it, which ShowTaskState does.
  FinishEditor = new TFormFinishCondition(Owner);
  FinishEditor->hide();
  Tabs->addTab(tsGnFinishConditions, "Условия завершения");
  tsVars = new QWidget;
  auto* VL = new QVBoxLayout(tsVars);
  VL->setContentsMargins(0, 0, 0, 0);
  VariablesView = new QTreeWidget(tsVars);
  VariablesView->setHeaderLabels({"Переменная"});
  VL->addWidget(VariablesView);
  PanelVariables = new QWidget(tsVars);
  new QVBoxLayout(PanelVariables);
  PanelVariables->layout()->setContentsMargins(0, 0, 0, 0);
  PanelVariables->hide();
  VL->addWidget(PanelVariables);
  Tabs->addTab(tsVars, "Переменные");
}

// Both frames are made at once, so a change from a linear to a non-linear model needs no
// rebuilding, just a switch of the visible panel.
void AddTaskSolverFrames(QWidget* Owner, QVBoxLayout* Layout, TLinSolverForm*& Lin,
                         TNonLinSolverForm*& NonLin) {
  Lin = new TLinSolverForm(Owner);
  Lin->hide();
  Lin->SetTimeVisible(false);
  Lin->SetPauseMode(false);
  NonLin = new TNonLinSolverForm(Owner);
  NonLin->hide();
  NonLin->SetTimeVisible(false);
  NonLin->SetPauseMode(false);
  Layout->addWidget(Lin->PanelData);
  Layout->addWidget(NonLin->PanelData);
  // The panels are hidden one by one, because hiding the forms no longer covers them once the
  // layout has taken them over.
  Lin->PanelData->hide();
  NonLin->PanelData->hide();
}

namespace {
// The program's open and save dialogs of a .par file (the save dialog asks
// before an existing file is replaced), starting at Start.
std::string ChosenParFile(bool Save, const std::string& Start, const TParFileChooser& Choose) {
  // A given Choose replaces the dialogs altogether and its answer is returned unchanged, so it
  // must give a full path, or an empty string for cancelled.
  if (Choose) return Choose(Save, Start);
  // The dialogs work on folder and name separately: "/p/car/car.par" is split into "/p/car" and
  // "car.par". The choice is put together again from the same two variables.
  std::string Dir = fs::path(Start).parent_path().string();
  std::string Name = fs::path(Start).filename().string();
  const bool Chosen = Save ? SaveFileDialog(Dir, Name, "*.par", 0)
                           : OpenFileDialog(Dir, Name, "*.par", "", true, 0);
  return Chosen ? (fs::path(Dir) / Name).string() : std::string();
}
}  // namespace

// The result is that of the reading itself once a file was chosen, so false can mean no model, a
// cancelled choice or a reading that did not succeed.
bool ReadTaskParFile(const std::filesystem::path& TaskFolder, const TParFileChooser& Choose) {
  TVXSimpleObject* M = CurrentModel();
  if (!M) return false;
  const std::string Start = (TaskFolder / (M->GetName() + ".par")).string();
  const std::string F = ChosenParFile(false, Start, Choose);
  if (F.empty()) return false;
  return ReadParameterFileSaying(F, *M);
}

void SaveTaskParFile(const std::filesystem::path& TaskFolder, const TParFileChooser& Choose) {
  TVXSimpleObject* M = CurrentModel();
  if (!M) return;
  const std::string Start = (TaskFolder / (M->GetName() + ".par")).string();
  std::string F = ChosenParFile(true, Start, Choose);
  if (F.empty()) return;
  // Any extension counts, not just ".par": "run" becomes "run.par", while "run.txt" and "run.1"
  // are kept as they are.
  if (fs::path(F).extension().empty()) F += ".par";
  SaveParameterFile(F, *M, true);
}

// Open is set before the window is shown, so a command that asks NoTaskWindowOpen from then on
// finds it. A null W leaves Open as it was.
void HostTaskWindow(QWidget* W, QPointer<QWidget>& Open) {
  if (!W) return;
  Open = W;
  if (SimulationForm && SimulationForm->MdiArea) {
    QMdiSubWindow* Sub = SimulationForm->MdiArea->addSubWindow(W);
    // The subwindow is what closes in the area, so it carries the attribute; W is its child and is
    // deleted with it.
    Sub->setAttribute(Qt::WA_DeleteOnClose);
    // Qt clears its QPointers to an object before it sends destroyed, so Open is already null when
    // the menus are rebuilt. SimulationForm is tested again because the main window may be gone by
    // then.
    QObject::connect(W, &QObject::destroyed, [] {
      if (SimulationForm) SimulationForm->RebuildProjectMenus();
    });
  } else {
    W->setAttribute(Qt::WA_DeleteOnClose);
  }
  W->show();
  // The window registered itself before its project gave it its caption.
  if (dmSimulation) dmSimulation->RefreshWindowCaptions();
  // The commands that would open another model or project wait for the
  // window; those of its task's model follow the model.
  if (SimulationForm) SimulationForm->SetObjectOpened(MainObject.IsOpen());
}

// The main window's model is closed while ProjectWindowOpen is still false, and the flag is raised
// afterwards. If the flag is up already, the open model belongs to a project and is left alone.
void BeginTaskProjectOpen() {
  if (SimulationForm && !ProjectWindowOpen && MainObject.IsOpen()) SimulationForm->miCloseClick();
  ProjectWindowOpen = true;
}

void EndTaskProjectOpen(bool Opened) {
  // After a success the flag stays up for the life of the window; CloseTaskWindowModel lowers it.
  if (Opened) return;
  ProjectWindowOpen = false;
  MainObject.CloseModel();
  ModelRootFolder().clear();
  ShellModelName().clear();
  if (SimulationForm) SimulationForm->SetObjectOpened(false);
}

// The handlers are stored in the model that is open now, replacing those it had. A model opened
// later knows nothing of them and needs its own call.
void BindTaskModelNotice(QObject* Window, const std::function<void()>& Reset) {
  TVXSimpleObject* M = MainObject.Model();
  if (!M) return;
  // The model can outlive the window, and Reset usually reaches into the window. The guarded
  // pointer turns a late notice into nothing instead of a call on a deleted object.
  QPointer<QObject> W(Window);
  auto Notice = [W, Reset](auto*) {
    if (W) Reset();
  };
  M->OnClear = Notice;
  M->OnDestroy = Notice;
}

// Works on the model open at the moment of the call, so it has to come before that model is closed
// or replaced.
void UnbindTaskModelNotice() {
  if (TVXSimpleObject* M = MainObject.Model()) {
    M->OnClear = nullptr;
    M->OnDestroy = nullptr;
  }
}

// A null Open with ProjectWindowOpen set means that a project window other than this one holds the
// program: the answer is false and no window is raised.
bool NoTaskWindowOpen(const QPointer<QWidget>& Open) {
  if (!Open) return !ProjectWindowOpen;
  Open->raise();
  Open->activateWindow();
  return false;
}

// For Folder "/models/car" and ProjectFolder "/work/p" the copy goes to "/work/p/car". Folder must
// not end in a separator, since its last part gives the model's name.
bool CopyAndOpenTaskModel(const std::string& Folder, const fs::path& ProjectFolder, bool HadTask,
                          const fs::path& OldTask, const std::vector<std::string>& Extra) {
  constexpr int32_t TextModelNotOpened = 20399;
  const std::string Name = fs::path(Folder).filename().string();
  const fs::path New = ProjectFolder / Name;
  std::error_code Ec;
  // Noted before copying, because afterwards the folder exists in either case. Restore removes the
  // folder only if this call made it.
  const bool Existed = fs::exists(New, Ec);
  // Puts the previous task's model back after a failure.
  auto Restore = [&] {
    if (!Existed) fs::remove_all(New, Ec);
    if (HadTask) {
      TStrings Lines;
      EnsureTaskModel(OldTask, Lines);
    }
  };
  if (!CopyModelToTask(Folder, New)) {
    Restore();
    return false;
  }
  // These files are optional: a missing one is skipped, and a copying error lands in Ec without
  // stopping the change. For the model "car" an entry ".abc" means "car.abc".
  for (const std::string& Ext : Extra) {
    const fs::path F = fs::path(Folder) / (Name + Ext);
    if (fs::exists(F, Ec))
      fs::copy_file(F, New / F.filename(), fs::copy_options::overwrite_existing, Ec);
  }
  if (!OpenTaskModel(New)) {
    ShowMessageBox(FormatText(LoadString(TextModelNotOpened), {Name}), mtError,
                   TMsgDlgButtons{mbOK});
    Restore();
    return false;
  }
  return true;
}

// Call this once the new model is open: it deletes the previous task's files, after which there is
// nothing to go back to.
void FinishTaskModelChange(bool HadTask, const fs::path& OldTask, const fs::path& ProjectFolder,
                           const fs::path& FixFile) {
  std::error_code Ec;
  // If the old task sat directly in the project's folder, removing it would take the whole project
  // along, the new copy included.
  if (HadTask && OldTask != ProjectFolder) fs::remove_all(OldTask, Ec);
  if (fs::exists(FixFile, Ec)) ReadFixFile(FixFile, OpenModelStates());
}

// The edit shows the new path before Select runs. A dismissed menu leaves the text, the tool tip
// and the selection as they were.
void PopupTaskSubsystems(QLineEdit* Edit, const std::function<void(int32_t Index)>& Select) {
  constexpr int32_t TextSubsystem = 428;
  PopupSubsystems(Edit, [Edit, Select](int32_t I, const std::string& Path) {
    Edit->setText(QString::fromStdString(Path));
    Edit->setToolTip(QString::fromStdString(LoadString(TextSubsystem) + ": " + Path));
    Select(I);
  });
}

// True stops the event from reaching the control. The callback belonging to a watched control must
// be set, since calling an empty std::function throws.
bool TTaskPageKeys::Filter(QObject* Watched, QEvent* Event) const {
  if (Event->type() != QEvent::KeyPress) return false;
  const int Key = static_cast<QKeyEvent*>(Event)->key();
  const auto Mods = static_cast<QKeyEvent*>(Event)->modifiers();
  // ListKey is told of each key pressed, but keys outside this set go on to the list, so the
  // arrows still move its selection.
  if (Watched == ParameterList) {
    ListKey(Key);
    return Key == Qt::Key_Insert || Key == Qt::Key_Plus || Key == Qt::Key_Delete ||
           Key == Qt::Key_Minus || Key == Qt::Key_Return || Key == Qt::Key_Enter;
  }
  if (Watched == SubsystemEdit) {
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter) PopupSubsystems();
    return true;
  }
  // The modifier is tested as a bit, so Ctrl+Alt+Down works as well. Down alone passes through.
  if (Watched == ModelEdit && Key == Qt::Key_Down && (Mods & Qt::AltModifier)) {
    ChooseModel();
    return true;
  }
  return false;
}

// The six keys handled here are the ones TTaskPageKeys::Filter takes from the list; a key added in
// one place has to be added in the other.
void ParameterListKey(int Key, const std::function<void()>& Edit, const std::function<void()>& Add,
                      const std::function<void()>& Delete) {
  if (Key == Qt::Key_Return || Key == Qt::Key_Enter)
    Edit();
  else if (Key == Qt::Key_Insert || Key == Qt::Key_Plus)
    Add();
  else if (Key == Qt::Key_Delete || Key == Qt::Key_Minus)
    Delete();
}

// The buttons come back unconnected and it is for the caller to connect them. The returned layout
// has the bar as its first row, so what the caller adds next stands below it.
QVBoxLayout* AddIdentifierPageBar(QWidget* Page, QObject* Filter, QToolButton*& Read,
                                  QToolButton*& Save, QLineEdit*& Subsystem,
                                  QToolButton*& SubsystemButton) {
  auto* ID = new QVBoxLayout(Page);
  auto* IB = new QHBoxLayout;
  Read = HintedButton(Page, "Прочитать", "Прочитать значение идентификаторов из файла");
  Save = HintedButton(Page, "Записать", "Записать значение идентификаторов в файл");
  Subsystem = new QLineEdit(Page);
  Subsystem->setReadOnly(true);
  Subsystem->installEventFilter(Filter);
  SubsystemButton = HintedButton(Page, "...", QString());
  IB->addWidget(Read);
  IB->addWidget(Save);
  IB->addWidget(Subsystem, 1);
  IB->addWidget(SubsystemButton);
  ID->addLayout(IB);
  return ID;
}

// The returned structure holds plain pointers; the widgets belong to Tabs and Owner, so copying or
// dropping the structure frees nothing.
TTaskParameterPage AddTaskParameterPage(QWidget* Owner, QTabWidget* Tabs, const QString& AddHint,
                                        const QStringList& Columns,
                                        const std::function<void(const std::string&)>& Picked) {
  TTaskParameterPage P;
  P.Page = new QWidget;
  auto* PL = new QHBoxLayout(P.Page);
  P.Splitter = new QSplitter(Qt::Horizontal, P.Page);
  auto* Left = new QWidget(P.Splitter);
  auto* LL = new QVBoxLayout(Left);
  LL->setContentsMargins(0, 0, 0, 0);
  auto* PB = new QHBoxLayout;
  P.Add = HintedButton(Left, "+", AddHint);
  P.Delete = HintedButton(Left, "-", "Удалить параметр");
  PB->addWidget(P.Add);
  PB->addWidget(P.Delete);
  PB->addStretch();
  LL->addLayout(PB);
  P.List = new QTreeWidget(Left);
  P.List->setRootIsDecorated(false);
  P.List->setHeaderLabels(Columns);
  FitSectionsToTitles(P.List->header());
  P.List->installEventFilter(Owner);
  LL->addWidget(P.List);
  // A fresh receiver takes each pick and leaves the name in PickedName. A pick that yields no
  // name, and so leaves it empty, is not passed on.
  P.Picker = AddParameterPicker(Owner, P.Splitter, P.Box, [Picked](QTreeWidget* T) {
    TGetIdentifierName Receiver;
    bool Ignored = false;
    Receiver.OnPick(T, Ignored);
    if (!Receiver.PickedName.empty()) Picked(Receiver.PickedName);
  });
  PL->addWidget(P.Splitter);
  Tabs->addTab(P.Page, "Параметры");
  return P;
}

// Comments is asked for the list rather than given one, so the memo is not tied to one project.
// TTaskProjectWindow answers null while it fills the memo itself or has no project.
QPlainTextEdit* AddTaskCommentPage(QTabWidget* Tabs, QWidget*& Page,
                                   const std::function<std::vector<std::string>*()>& Comments) {
  Page = new QWidget;
  auto* L = new QVBoxLayout(Page);
  auto* Memo = new QPlainTextEdit(Page);
  L->addWidget(Memo);
  Tabs->addTab(Page, "Комментарий");
  WatchCommentMemo(Memo, Comments);
  return Memo;
}

void BoxTaskProjectNotSaved(const std::string& Folder) {
  ShowMessageBox(FormatText(LoadString(20398), {Folder}), mtError, TMsgDlgButtons{mbOK});
}

// Last is updated even without a main window; the recent list is written out at once and not at
// the program's end.
void RememberTaskProject(const fs::path& Folder, std::string& Last, TRecentList* Recent) {
  if (Folder.empty()) return;
  Last = Folder.string();
  if (!Recent) return;
  Recent->Add(Folder.string());
  Recent->Save(SimulatorProductKey);
}

QPlainTextEdit* AddTaskProtocolMemo(QWidget* Owner, QGroupBox* Box, QMenu*& Menu,
                                    const char* ClearName, const std::function<void()>& Clear) {
  auto* L = new QVBoxLayout(Box);
  auto* Memo = new QPlainTextEdit(Box);
  Memo->setReadOnly(true);
  Memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // This policy replaces the memo's standard pop-up menu by the signal handled below.
  Memo->setContextMenuPolicy(Qt::CustomContextMenu);
  L->addWidget(Memo);
  Menu = new QMenu(Owner);
  QAction* ClearAction = Menu->addAction("Очистить протокол");
  ClearAction->setObjectName(ClearName);
  QObject::connect(ClearAction, &QAction::triggered, Owner, Clear);
  // popup() returns at once, so the menu must outlast the handler. The handler keeps its own copy
  // of the pointer and does not depend on the caller's variable.
  QMenu* M = Menu;
  QObject::connect(Memo, &QWidget::customContextMenuRequested, Owner,
                   [M, Memo](const QPoint& At) { M->popup(Memo->mapToGlobal(At)); });
  return Memo;
}

void InstallTaskWindowCommands(std::function<void()>& New, std::function<void()>& Open,
                               std::function<void(const std::string&)>& Reopen,
                               QPointer<QWidget>& Window, const std::function<QWidget*()>& MakeNew,
                               const std::function<QWidget*(const std::string&)>& MakeOpen) {
  // The commands keep the address of Window, so that variable must live at least as long as they
  // do.
  QPointer<QWidget>* W = &Window;
  New = [W, MakeNew] {
    if (NoTaskWindowOpen(*W)) HostTaskWindow(MakeNew(), *W);
  };
  Open = [W, MakeOpen] {
    // The empty folder asks MakeOpen to let the user choose. A cancelled choice gives null, which
    // HostTaskWindow ignores.
    if (NoTaskWindowOpen(*W)) HostTaskWindow(MakeOpen({}), *W);
  };
  Reopen = [W, MakeOpen](const std::string& Folder) {
    // Another open window is no error: it is brought forward if it is this kind's, and nothing is
    // thrown.
    if (!NoTaskWindowOpen(*W)) return;
    QWidget* Opened = MakeOpen(Folder);
    // The shell's reopening reports a folder that did not open.
    if (!Opened) throw std::runtime_error("not opened");
    HostTaskWindow(Opened, *W);
  };
}

void ChooseTaskModel(TAutoCoordForm* Initial, TIdentifierForm* Identifiers, bool HasTask,
                     const std::filesystem::path& TaskFolder,
                     const std::function<bool(const std::string& Folder)>& Change,
                     const std::function<void()>& Refill) {
  // The model about to be opened replaces the one the frames show.
  Initial->SetSubsystem(nullptr);
  Identifiers->SetIdentifierList(nullptr);
  const std::string Folder = SelectModelForTask();
  // No Refill after a successful change: Change has to fill the window for the new model itself,
  // as ChangeTaskModel does through TaskModelChanged.
  if (!Folder.empty() && Change(Folder)) return;
  // Nothing changed: the task's model is the open one again.
  if (HasTask) {
    TStrings Lines;
    EnsureTaskModel(TaskFolder, Lines);
  }
  // Needed without a task too, as both editors were emptied above.
  Refill();
}

void CloseTaskWindowModel(QWidget* Window) {
  ProjectWindowOpen = false;
  // Must precede CloseModel: otherwise closing the model would call back into the window that is
  // going, and afterwards the handlers could no longer be reached through MainObject.
  UnbindTaskModelNotice();
  MainObject.CloseModel();
  ModelRootFolder().clear();
  ShellModelName().clear();
  // The main window's commands as for no open model, whether or not the
  // task's model was still open.
  if (SimulationForm) SimulationForm->SetObjectOpened(false);
  if (dmSimulation) dmSimulation->UnregisterWindow(Window);
}

// An index that does not fit leaves the editor with the list it has; it is not emptied. With
// SubsystemCount 3 the indices 1 to 3 pass, provided the vector has at least 4 slots and the
// chosen one holds a model.
void ShowSubsystemIdentifiers(TIdentifierForm* Editor, int32_t I) {
  if (I >= 1 && I <= SubsystemCount && size_t(I) < SimSubsystems.size() && SimSubsystems[size_t(I)])
    if (TVXSimpleObject* M = SimSubsystems[size_t(I)]->ModelObject) {
      Editor->SetIdentifierList(M->GetIdentifierList());
      Editor->UpdateTabs();
    }
}

// The picker lets go first, so that it never holds a freed list; clearing List then keeps the
// caller from using the old address.
void ReleasePickerList(TElemListFrm* Picker, TStringList*& List) {
  if (Picker) Picker->SetList(nullptr);
  FreeElemList(List);
  List = nullptr;
}
