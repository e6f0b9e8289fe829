// What the optimisation and the response-surface windows share about the
// pages of their task (the pop-up of the model's subsystems, the editors of
// the task's identifiers, railway configuration and solvers, the .par
// files) and about their place in the main window.
#pragma once

#include <QPointer>
#include <QStringList>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

class QWidget;
class TRecentList;
class QGroupBox;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class TElemListFrm;

// Pops up the subsystems of the open model under Edit (2 pixels left and
// up, at least as wide); a pick gives the subsystem's index among the
// simulation subsystems and its dotted path.
void PopupSubsystems(QWidget* Edit,
                     const std::function<void(int32_t Index, const std::string& Path)>& Picked);

class QVBoxLayout;
class QWidget;
class TIdentifierForm;
class TLinSolverForm;
class TNonLinSolverForm;
class TRWParForm;

// The identifier editor of a task's page (owned by Owner, hidden; its
// panel is what the page shows): edited values reach the libraries, "set
// everywhere" goes through the program's data module.
TIdentifierForm* NewTaskIdentifierEditor(QWidget* Owner);
class QEvent;
class QToolButton;
class QLineEdit;
class QObject;
class QTabWidget;
class QTreeWidget;
class TAutoCoordForm;
class TFormFinishCondition;

// The pages of the task's state that both task windows show among the
// task's pages: the railway configuration, the initial state, the finish
// conditions and the variables.
struct TTaskStatePages {
  QWidget* tsRailWayWheel = nullptr;
  // The railway configuration editor docked on tsRailWayWheel: every edit
  // writes the configuration in force, which the project saves as <T>.rwc.
  TRWParForm* RailwayForm = nullptr;
  QWidget* tsGnInitial = nullptr;
  TAutoCoordForm* InitialConditionsFrame = nullptr;
  QWidget* tsGnFinishConditions = nullptr;
  TFormFinishCondition* FinishEditor = nullptr;
  QWidget* tsVars = nullptr;
  QTreeWidget* VariablesView = nullptr;
  // Where a task window docks the window of its variable list (edited there:
  // dropped variables, its menu); empty and hidden until one is docked.
  QWidget* PanelVariables = nullptr;

  // Builds the pages as tabs of Tabs, the editors owned by Owner.
  void AddStatePages(QWidget* Owner, QTabWidget* Tabs);
};
// The linear and the non-linear solver frames (owned by Owner, without the
// time and pause controls) with their panels in Layout, both hidden until a
// model shows one.
void AddTaskSolverFrames(QWidget* Owner, QVBoxLayout* Layout, TLinSolverForm*& Lin,
                         TNonLinSolverForm*& NonLin);

// The .par file of the current model's identifiers: Choose (Save, start
// path) names it, empty for cancelled; without Choose the file dialogs ask.
// The start is <TaskFolder>/<model>.par.
using TParFileChooser = std::function<std::string(bool Save, const std::string& Start)>;
// Reads the chosen file into the current model; false when there is no
// model or nothing was chosen.
bool ReadTaskParFile(const std::filesystem::path& TaskFolder, const TParFileChooser& Choose);
// Writes the current model's identifiers to the chosen file (".par" added
// when it has no extension).
void SaveTaskParFile(const std::filesystem::path& TaskFolder, const TParFileChooser& Choose);

// Boxes that a new project could not be saved in Folder.
void BoxTaskProjectNotSaved(const std::string& Folder);
// A new project of TProject in Folder (made when missing), saved there;
// null, with the error boxed, when it cannot be saved.
template <class TProject>
std::unique_ptr<TProject> NewSavedTaskProject(const std::string& Folder) {
  std::error_code Ec;
  std::filesystem::create_directories(Folder, Ec);
  auto P = std::make_unique<TProject>();
  P->SetProjectFolder(Folder);
  if (P->SaveProject()) return P;
  BoxTaskProjectNotSaved(Folder);
  return nullptr;
}
// A task window closing with its project in Folder (nothing when empty):
// the folder becomes Last and the newest of Recent (when there is a main
// window), which is saved.
void RememberTaskProject(const std::filesystem::path& Folder, std::string& Last,
                         TRecentList* Recent);

// Shows a task window W (null: nothing) in the main window's area, or as a
// window of its own without one; freed when closed, the main window's
// project menus rebuilt then. Open follows W. The main window's commands
// that would open another model or project are disabled while it lives.
void HostTaskWindow(QWidget* W, QPointer<QWidget>& Open);
// Before a saved task project opens its task's model from the main window:
// the main window's own model closes (its session kept) and the program
// knows a project window is open, so that the task's model opens as a
// project's. EndTaskProjectOpen(false), when no window came of it, puts
// that back and closes what the project opened.
void BeginTaskProjectOpen();
// A task window Window going, its project freed: the program knows no
// project window is open, the task's model is closed and the main window's
// commands are those for no open model; Window leaves the window list.
void CloseTaskWindowModel(QWidget* Window);
void EndTaskProjectOpen(bool Opened);
// A task window follows its task's model: when the open model is cleared
// or closed, Reset lets go of the window's lists that point into it.
// Nothing without an open model. UnbindTaskModelNotice takes it off again.
void BindTaskModelNotice(QObject* Window, const std::function<void()>& Reset);
void UnbindTaskModelNotice();
// True when no project window is open; otherwise false, and the task
// window Open (if it is the one) comes to the front.
bool NoTaskWindowOpen(const QPointer<QWidget>& Open);

// The model of Folder becomes the task's: copied, with those of its files
// <name><ext> for Extra, into <ProjectFolder>/<name> and opened. False when
// the copy or the opening fails (the latter boxed): the earlier task's
// model (OldTask, when HadTask) is open again and a folder made for the
// copy is removed.
bool CopyAndOpenTaskModel(const std::string& Folder, const std::filesystem::path& ProjectFolder,
                          bool HadTask, const std::filesystem::path& OldTask,
                          const std::vector<std::string>& Extra);
// After a change of the task's model: the earlier task's folder OldTask
// (when HadTask and not the project's folder itself) is removed and the
// new task's <T>.fix, if there is one, read into the open model.
void FinishTaskModelChange(bool HadTask, const std::filesystem::path& OldTask,
                           const std::filesystem::path& ProjectFolder,
                           const std::filesystem::path& FixFile);

// The task's model chosen with the model chooser: the initial-conditions
// frame and the identifier editor let go of the open model first; Change
// makes the chosen folder's model the task's. When nothing changed (nothing
// chosen, or Change answered false) the task's model (TaskFolder, when
// HasTask) is open again and Refill shows it.
void ChooseTaskModel(TAutoCoordForm* Initial, TIdentifierForm* Identifiers, bool HasTask,
                     const std::filesystem::path& TaskFolder,
                     const std::function<bool(const std::string& Folder)>& Change,
                     const std::function<void()>& Refill);

// The identifier editor shows the identifiers of simulation subsystem I
// (nothing for an index that is not a subsystem's).
void ShowSubsystemIdentifiers(TIdentifierForm* Editor, int32_t I);
// The parameter page's identifier tree (Picker, may be null) lets go of
// List, which is freed.
class TStringList;
void ReleasePickerList(TElemListFrm* Picker, TStringList*& List);

// PopupSubsystems under the subsystem edit Edit: a pick shows its path in
// Edit (the tool tip "Subsystem: path") and gives its index to Select.
void PopupTaskSubsystems(QLineEdit* Edit, const std::function<void(int32_t Index)>& Select);

// The keys of a task window's controls, for its event filter: in the
// parameter list (its keys to ListKey) Enter, Insert, +, Delete and - are
// taken; in the subsystem edit Enter pops the subsystems up and every key
// is taken; in the model edit Alt+Down chooses the model. False for an
// event the filter passes on.
struct TTaskPageKeys {
  QObject* ParameterList = nullptr;
  QObject* SubsystemEdit = nullptr;
  QObject* ModelEdit = nullptr;
  std::function<void(int Key)> ListKey;
  std::function<void()> PopupSubsystems;
  std::function<void()> ChooseModel;

  bool Filter(QObject* Watched, QEvent* Event) const;
};

// The parameter list's keys: Enter edits, Insert or + adds, Delete or -
// deletes.
void ParameterListKey(int Key, const std::function<void()>& Edit, const std::function<void()>& Add,
                      const std::function<void()>& Delete);

// The identifier page's bar at the top of Page's layout (returned): the
// .par file read and write buttons, the read-only subsystem edit (its keys
// to Filter) and its button.
QVBoxLayout* AddIdentifierPageBar(QWidget* Page, QObject* Filter, QToolButton*& Read,
                                  QToolButton*& Save, QLineEdit*& Subsystem,
                                  QToolButton*& SubsystemButton);

// The parameters page of a task window, the tab "Параметры" of Tabs: the
// buttons adding (hint AddHint) and deleting a parameter over the list of
// the parameters (Columns; its keys to Owner's event filter) beside the
// identifier tree, whose picks give the full identifier name to Picked.
struct TTaskParameterPage {
  QWidget* Page = nullptr;
  QSplitter* Splitter = nullptr;
  QToolButton* Add = nullptr;
  QToolButton* Delete = nullptr;
  QTreeWidget* List = nullptr;
  QGroupBox* Box = nullptr;
  TElemListFrm* Picker = nullptr;
};
TTaskParameterPage AddTaskParameterPage(QWidget* Owner, QTabWidget* Tabs, const QString& AddHint,
                                        const QStringList& Columns,
                                        const std::function<void(const std::string&)>& Picked);

// The comment page of a task window, the tab "Комментарий" of Tabs (Page):
// its memo (returned) writes its lines into Comments() on every edit.
QPlainTextEdit* AddTaskCommentPage(QTabWidget* Tabs, QWidget*& Page,
                                   const std::function<std::vector<std::string>*()>& Comments);

// The run protocol of a task window in its group Box (added to Box's
// layout): a read-only memo in the fixed font whose pop-up menu (owned by
// Owner) holds "Очистить протокол" (its object name ClearName) calling
// Clear.
QPlainTextEdit* AddTaskProtocolMemo(QWidget* Owner, QGroupBox* Box, QMenu*& Menu,
                                    const char* ClearName, const std::function<void()>& Clear);

// The main window's commands of a kind of task window: New, Open and
// Reopen show the window that MakeNew (a new project) or MakeOpen (the
// project of a folder; empty: chosen) makes, one window at a time (Open
// follows it); Reopen of a folder that does not open throws, for the
// shell's reopening to report.
void InstallTaskWindowCommands(std::function<void()>& New, std::function<void()>& Open,
                               std::function<void(const std::string&)>& Reopen,
                               QPointer<QWidget>& Window, const std::function<QWidget*()>& MakeNew,
                               const std::function<QWidget*(const std::string&)>& MakeOpen);

// A task window of TWindow over a project of TProject: new in Folder (empty:
// named by NewFolder), or opened from Folder (empty: chosen by Select); a
// project that does not open gives Refused its folder. Null when nothing
// was chosen or the project was not saved or opened.
template <class TWindow, class TProject>
TWindow* NewTaskProjectWindow(const std::string& Folder,
                              const std::function<std::string()>& NewFolder) {
  const std::string F = Folder.empty() ? NewFolder() : Folder;
  if (F.empty()) return nullptr;
  auto P = NewSavedTaskProject<TProject>(F);
  if (!P) return nullptr;
  auto* W = new TWindow;
  W->SetProject(P.release());
  return W;
}
template <class TWindow, class TProject>
TWindow* OpenTaskProjectWindow(const std::string& Folder,
                               const std::function<std::string()>& Select,
                               const std::function<void(const std::string&)>& Refused = {}) {
  const std::string F = Folder.empty() ? Select() : Folder;
  if (F.empty()) return nullptr;
  auto P = std::make_unique<TProject>();
  BeginTaskProjectOpen();
  if (!P->OpenProject(F)) {
    EndTaskProjectOpen(false);
    if (Refused) Refused(F);
    return nullptr;
  }
  auto* W = new TWindow;
  W->SetProject(P.release());
  return W;
}
