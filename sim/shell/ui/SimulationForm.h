// The main window of VxSimul: an MDI frame with the menus and tool bars of
// the simulation program, the opening of a model folder with its last
// working state, the closing of a model with the saving of that state, and
// the one run of a silent start.
#pragma once

#include <QEvent>
#include <QMainWindow>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "sim/shell/BatchRun.h"
#include "sim/shell/RecentList.h"
#include "sim/shell/SimulatorOptions.h"

class QAction;
class QComboBox;
class QMdiArea;
class QMenu;
class QToolBar;
class TBasicElement;
class TIdentMacrosForm;
class TIntAnimationWindow;
class TdmSimulation;
struct TRunBar;

// The commands whose windows belong to other parts of the program: one hook
// a command, installed by the part that owns the window. A command whose
// hook is not installed is disabled, its hint saying that it is not
// available in this version.
struct TSimulationCommandHooks {
  std::function<void()> LinearAnalysis;  // miLinearAnalysis (its window posts 3 when it closes)
  std::function<void()> ForceAnalysis;   // mifAnalysis
  // Projects: the new-project and open commands, the reopening of an entry.
  std::function<void()> MvcCreate, MvcOpen, OpenResults, OptNew, OptOpen, PreAnalysisNew,
      PreAnalysisOpen;
  std::function<void(const std::string&Folder)> MvcReopen, MvcReopenResults, OptReopen,
      PreAnalysisReopen;
  std::function<void()> TextEditor, VariableWizard, TableProcessor, Statistics, AngleCalculator;
  std::function<void(bool Results)> VariableList;
  // Railway models.
  std::function<void()> ContactAnimation, ContactArea, CreateProfile, TrackIrregularities,
      ShowProfiles, ShowTrackIrregularities;
  // The user control panel: the editor for the model folder; a panel file.
  std::function<void()> ControlDeskEditor;
  std::function<void(const std::string& File)> OpenControlDesk;
  // Graph windows of variables: a new one (registered by its maker) and the
  // values of every one cleared; empty: the plain graph window of variables
  // and the clearing of the windows the runs feed.
  std::function<QWidget*()> NewGraphWindow;
  std::function<void()> ClearGraphWindows;
  // The window-list form (one instance, brought to the front when it
  // exists) and the help file's context.
  std::function<void()> WindowList;
  std::function<void(int32_t Context)> Help;
  // The windows "Текущий инспектор" looks for after the inspector and the
  // pause window, in this order (null: none open).
  std::function<QWidget*()> LinearAnalysisWindow, ScanningProjectWindow, OptimisationProjectWindow;
  // The calculation server's message to the running multi-variant
  // calculation (family number, high word 1 when finished; experiment).
  std::function<void(int32_t WParam, const std::string& LParam)> ServerMessage;
};
extern TSimulationCommandHooks SimulationCommandHooks;

struct TInfoBody;
// Fills the body-information record R (its name kept in Name, relative to
// the body's model object) from the simulation body of a model body of the
// open model; false for another element or one without owner.
bool BuildInfoBody(TBasicElement* Element, TInfoBody& R, std::string& Name);

// The calculation server's messages to the main window: WM_USER + 1 (a
// family or experiment of a multi-variant calculation) and WM_USER + 2
// (stop the batch run).
class TServerEvent : public QEvent {
 public:
  static QEvent::Type MessageType();
  static QEvent::Type StopType();
  TServerEvent(QEvent::Type Type, int32_t WParam, std::string LParam)
      : QEvent(Type), WParam(WParam), LParam(std::move(LParam)) {}
  int32_t WParam;
  std::string LParam;
};

class TSimulationForm : public QMainWindow {
  Q_OBJECT
 public:
  // Args are the program's arguments from argument 1 on (argument 1 the
  // model path, empty or absent for none). Runs FormCreate.
  explicit TSimulationForm(std::vector<std::string> Args, QWidget* Parent = nullptr);
  // Runs FormDestroy.
  ~TSimulationForm() override;

  QMdiArea* MdiArea = nullptr;
  // The orientation calculator's command was installed by this window.
  bool OwnsAngleCalculatorCommand = false;
  QComboBox* cbWindowList = nullptr;
  // The data module, owned by the window.
  TdmSimulation* Module = nullptr;
  QMenu* miFile = nullptr;
  QMenu* miReopen = nullptr;
  QMenu* miAnalysis = nullptr;
  QMenu* miMVC = nullptr;
  QMenu* miTools = nullptr;
  QMenu* miWindows = nullptr;
  QMenu* miHelp = nullptr;
  QAction* miClose = nullptr;
  QAction* miExit = nullptr;
  QAction* miOptions = nullptr;
  QAction* miAbout = nullptr;
  QToolBar* ToolBarOpenSave = nullptr;
  QToolBar* ToolBarSimulation = nullptr;
  QToolBar* ToolBarBasicTools = nullptr;
  QToolBar* ToolBarTools = nullptr;
  QToolBar* ToolBarRailWay = nullptr;
  QToolBar* ToolBarWindowList = nullptr;
  QToolBar* ToolBarExperiments = nullptr;
  QToolBar* ToolBarBallast = nullptr;
  QMenu* miReadConfiguration = nullptr;
  QMenu* miSaveCFG = nullptr;
  QMenu* miActiveControlDesk = nullptr;
  QMenu* miMVCReopen = nullptr;
  QMenu* miMvcReopenResults = nullptr;
  QMenu* miOptReopen = nullptr;
  QMenu* miPreAnalysisReopen = nullptr;
  QMenu* pmToolPanels = nullptr;
  QMenu* N3 = nullptr;
  // Every menu item and tool button by its name (sub-menus by their menu
  // action).
  std::map<std::string, QAction*> Items;
  QAction* Item(const std::string& Name) const;
  // The name of the active control panel (empty: none).
  std::string ActiveControlPanel;
  // The open-model command's form: answered by the object-open form of the
  // common windows through the data module's hook.
  // The seven tool bars by number (1 = index 0), as the options keep them.
  std::array<QToolBar*, SimulatorToolBarCount> ToolBars{};

  // The five recent lists: models, scanning projects, scanning results,
  // optimisation projects, approximation projects.
  TRecentList MRUManager{"MRIntegratorProjects"};
  TRecentList MRUManagerMvc{"MRMvcProjects"};
  TRecentList MRUManagerMvcResults{"MRMvcProjectsResults"};
  TRecentList MRUManagerOpt{"MROptProjects"};
  TRecentList MRUManagerPreOpt{"MRPreOptProjects"};

  std::vector<std::string> Args;
  TSimulSwitches Switches;
  bool FirstActivationDone = false;
  bool Closing = false;
  // The language installer was started: the program ends.
  bool TerminateRequested = false;
  // The exit code of the program after a silent run (0: the run succeeded).
  int32_t ExitCode = 0;

  void FormCreate();
  void FormActivate();
  // False when the window may not close now (a run is active).
  bool FormClose();
  void FormDestroy();
  // Opens the model of a folder or of its library file; false when the
  // folder does not exist or the model cannot be loaded.
  bool OpenObject(const std::string& Path, bool ShowIfSame, bool Restore);
  void RestoreSession();
  void SaveModelSession(const std::string& ObjectsFolder, const std::string& ModelName);
  void miCloseClick();
  void RunBatch();
  // The options dialog; true when its options were taken.
  bool miOptionsClick();
  void miAboutClick();

  void SetObjectOpened(bool Value);
  // Every window of the model closes, frame and all: the listed windows,
  // last to first, and (while no project window is open) the other children
  // of the area, except project windows and results windows of scanning
  // projects (property "ProjectWindow" or "KeptWithoutModel").
  void CloseModelWindows();
  void EnableProjectCommands(bool Value);
  QWidget* NewGraphWindow();
  TIntAnimationWindow* NewAnimationWindow(bool Bare);
  void ConnectAnimationWindows(bool Connect, bool Clear);
  // "Текущий инспектор": the first window open of the inspector, the pause
  // window, the linear-analysis window, the scanning project window and the
  // optimisation project window comes to the front; none: nothing happens.
  void miCurrentInspectorClick();
  void ShowBodyDetails(TBasicElement* Element);
  void FillConfigurationMenu();
  void FillControlPanelMenu();
  void SyncToolBarMenus();
  // A model recent-list entry chosen.
  void MRUManagerClick(const std::string& Entry);
  // The open-model command: the object-open form from LastObjectPathes.
  void miOpenObjectClick();
  // The simulation inspector command.
  void miSymulationClick();
  // The run gate's refusal in the window: the reasons of an unattended
  // run's refusal; where a build of the equations and the library is the
  // remedy, the build is offered and, when taken, made by VxInput and the
  // model opened again.
  void RefuseRun(const std::vector<TRunBar>& Bars);
  // VxInput generates the equations of the model folder Folder and builds
  // its library; the open model is then closed and opened again. False (with
  // the reason shown) when the build failed.
  bool BuildModelLibrary(const std::string& Folder);
  // A configuration of the sub-menu (caption without "&").
  void ReadConfiguration(const std::string& Caption);
  // Read a run configuration with the open dialog.
  void miReadDesktopClick();
  // The run configuration alone (N4), and with identifiers and initial
  // state (N5), through the save dialog.
  void N4Click();
  void N5Click();
  // Toggles the tool bar of Tag (1 to 8).
  void ToolBarItemClick(int32_t Tag);
  // The window messages: WM_USER with WParam, WM_USER + 1, WM_USER + 2.
  void HandleRunRequest(int32_t WParam);
  // Closes the inspector (when open) as the program does: not as its close
  // box does, which hands the commands back.
  void CloseInspector();
  // Every window that leaves the window list passes here (the data module
  // tells): once the window's own close has run, the commands that an
  // inspector, a linear analysis or a project window held are given back
  // when no such window, pause or run holds them any more.
  void WindowLeft();
  void GiveCommandsBack();
  // Runs a command that may open a project window (which closes the open
  // model first); the model is remembered and opened again when the last
  // project window has gone.
  void OpenProject(const std::function<void()>& Open);
  void HandleServerMessage(int32_t WParam, const std::string& LParam);
  void HandleServerStop();
  // The program was asked to end (SIGTERM, SIGINT): no box waits for
  // anyone any more, a pause window closes as Interrupt (a run under way
  // ends after its step, as an interrupt), and once nothing runs the window
  // closes, which ends the program; a program still busy after a few
  // seconds ends at once.
  void HandleStopSignal();
  // The identifier macros of the open model (its first subsystem's): the
  // macro form is shown by Exec (the modal dialog; tests answer it); on OK
  // the macros are replaced and written to the model folder's macros file.
  void IdentifierMacrosCommand(const std::function<bool(TIdentMacrosForm& Form)>& Exec);
  // A new expression calculator over an identifier list of its own.
  QWidget* CalculatorCommand();
  // Every result file *.igr of the model folder converted.
  void IgrConversionCommand();
  // Rebuilds the menus of the four project recent lists.
  void RebuildProjectMenus();
  // An entry of a project recent list (Kind 0 scanning, 1 scanning results,
  // 2 optimisation, 3 approximation): opened through its hook when the
  // folder holds the project file of its kind; otherwise, or when the
  // opening throws, the kind's message and the entry dropped as it says.
  void ReopenProject(int32_t Kind, const std::string& Entry);
  // True while a run started by a window message is under way.
  bool RunFromRequest = false;
  // The run code of the last run started by WM_USER 0 or 5.
  int32_t LastRunCode = 0;

  // The places of the seven tool bars as they are now, and applied.
  TToolBarPlaces ToolBarPlaces() const;
  void ApplyToolBarPlaces(const TToolBarPlaces& Places);
  // The model recent list's menu.
  void RebuildReopenMenu();
  // Shows W as a child window of the area with Flags for its frame; false
  // (nothing shown) while the window is not on screen.
  bool ShowChild(QWidget* W, Qt::WindowFlags Flags = {});
  // The caption: text 424 without a model, text 425 with the model folder.
  void UpdateCaption();
  // The open model's folder; empty when none is open.
  std::string ModelFolder() const;

 protected:
  bool event(QEvent* E) override;
  void closeEvent(QCloseEvent* E) override;
  void changeEvent(QEvent* E) override;
  void showEvent(QShowEvent* E) override;

 private:
  void BuildMenus();
  // Enables a command unless its hook is missing (then it stays disabled).
  void EnableItem(const std::string& Name, bool Value);
  // Shows the error box of text 426 and answers false without a model.
  bool NeedsModel();
  QAction* AddItem(QWidget* Menu, const std::string& Name, const char* Caption,
                   const QKeySequence& Key = {});
  QAction* AddButton(QToolBar* Bar, const std::string& Name, const char* Hint,
                     QAction* Twin = nullptr);
  void RebuildRecentMenu(QMenu* Menu, TRecentList& List,
                         const std::function<void(const std::string&)>& Open);
  std::map<std::string, std::function<bool()>> FAvailable;
  bool FRunActive = false;
  // The last restore of a working state read every file it was given.
  bool FRestored = true;
  bool FDestroyed = false;
  // The end of the program asked by a signal: the wall clock (ms since the
  // epoch) at which it was heard, 0 before.
  int64_t FStopSignalHeard = 0;
  bool FStopClosing = false;
  bool FGiveBackPending = false;
  // The model folder a project's opening closed (empty: none).
  std::string FModelBeforeProject;
  // Closes the window once nothing runs (HandleStopSignal's timer).
  void EndAfterStopSignal();
};

// The program-wide main window; nullptr while none exists.
extern TSimulationForm* SimulationForm;

// The linear analysis and the equilibrium of the initial-conditions panel
// need an open model of one subsystem without quaternion coordinates.
bool LinearAnalysisAllowed();
