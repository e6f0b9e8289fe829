// The window of a multi-variant project ("Сканирование"): general data,
// the template of external conditions, the families with their levels,
// experiments, condition bindings and model data, the run with its
// protocol and progress, and the results. The window observes the project,
// which stays windowless; closing the window frees the project.
#pragma once

#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "multivariant/MultiVariantProject.h"
#include "multivariant/Protocol.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTimer;
class QTabWidget;
class QTableWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QAction;
class TFormExternalConditionsTemplate;
class TAutoCoordForm;
class TFormFinishCondition;
class TFormMvcResults;
class TIdentifierForm;
class TElemListFrm;
class TStringList;
class TVXSimpleObject;
struct TPickerList;
class TLinSolverForm;
class TNonLinSolverForm;

class TRWParForm;

class TFormMVC : public QWidget, public TMultiVariantObserver, public TProtocolMemo {
 public:
  explicit TFormMVC(QWidget* Owner = nullptr);
  ~TFormMVC() override;

  TMultiVariantCalculation* Project = nullptr;
  TFamily* CurrentFamily = nullptr;
  bool Reselect = false;
  bool Ready = false;
  bool Updating = false;

  QTabWidget* PageControl = nullptr;
  QWidget* tsGeneral = nullptr;
  QWidget* tsFunctioningTemplate = nullptr;
  QWidget* tsAlternatives = nullptr;
  QWidget* tsRun = nullptr;
  QWidget* rsResults = nullptr;
  QPushButton* btnClose = nullptr;
  // General page.
  QLabel* LabelDir = nullptr;
  QLabel* LabelStatus = nullptr;
  QPlainTextEdit* MemoComment = nullptr;
  QToolButton* btnGeneralOpen = nullptr;
  QToolButton* btnGeneralSave = nullptr;
  QToolButton* btnSaveAs = nullptr;
  QToolButton* btnClearResults = nullptr;
  // Template page.
  QWidget* PanelFunctining = nullptr;
  TFormExternalConditionsTemplate* TemplateEditor = nullptr;
  // Families page.
  QStackedWidget* AlternativesStack = nullptr;
  QLabel* lbRunning = nullptr;
  QToolButton* btnFamilyAdd = nullptr;
  QToolButton* btnFamilyDelete = nullptr;
  QToolButton* btnFamilyCopy = nullptr;
  QListWidget* lvFamilies = nullptr;
  QMenu* pmFamilies = nullptr;
  QTabWidget* pcAlternative = nullptr;
  QWidget* tsHierarchy = nullptr;
  QWidget* tsTree = nullptr;
  QWidget* tsConditionIdentifiers = nullptr;
  QWidget* tsIdentifiers = nullptr;
  QWidget* tsRailWayWheel = nullptr;
  // The railway configuration editor of the open model, its data panel
  // docked on tsRailWayWheel.
  TRWParForm* RailwayForm = nullptr;
  QWidget* tsInitial = nullptr;
  QWidget* tsFinishConditions = nullptr;
  QWidget* tsAutoCalcVars = nullptr;
  QWidget* tsIntegratorParameters = nullptr;
  QTreeWidget* tvHierarchy = nullptr;
  // The pop-up menu of the hierarchy tree; editing and deleting a
  // parameter are enabled only on a parameter or value node.
  QMenu* pmHierarchy = nullptr;
  QAction *miAddLevel = nullptr, *miEditLevel = nullptr, *miDelLevel = nullptr,
          *miAddParameter = nullptr, *miEditParameter = nullptr, *miDelParameter = nullptr;
  QToolButton* sbAddLevel = nullptr;
  QToolButton* sbDelLevel = nullptr;
  QToolButton* sbAddParameter = nullptr;
  QToolButton* sbEditParameter = nullptr;
  QToolButton* sbDelParameter = nullptr;
  QTreeWidget* tvAlternatives = nullptr;
  QTreeWidget* lvAlternatives = nullptr;
  // The pop-up menu of the tree and the list of alternatives: the node's
  // enabled flag, checked as it stands.
  QMenu* pmAlternatives = nullptr;
  QAction *miEnabled = nullptr, *miDisabled = nullptr;
  QTreeWidget* lvConditions = nullptr;
  TIdentifierForm* IdentifierEditor = nullptr;
  // The subsystem whose identifiers the editor shows: the open model or
  // one of its included sub-models, picked from a drop-down tree (a click
  // or Enter; other keys are ignored).
  QLineEdit* ceSubsystem = nullptr;
  TElemListFrm* SubsystemPicker = nullptr;
  std::shared_ptr<TPickerList> SubsystemList;
  TVXSimpleObject* ShownSubsystem = nullptr;
  // The identifier tree of the open model beside the levels; a pick adds
  // the identifier to the selected level.
  TElemListFrm* ParameterPicker = nullptr;
  // The program's initial-conditions panel over the open model (the
  // current family's): coordinates and velocities per subsystem, fixation,
  // stepping with the loops closed, zeroing, files, equilibrium.
  TAutoCoordForm* InitialConditionsFrame = nullptr;
  TFormFinishCondition* FinishEditor = nullptr;
  // The current family's variable list: its window's panel docked here.
  QWidget* PanelAutoVariables = nullptr;
  TLinSolverForm* LinSolver = nullptr;
  TNonLinSolverForm* NonLinSolver = nullptr;
  // Run page.
  QProgressBar* Gauge = nullptr;
  QLabel* lbProgress = nullptr;
  QLabel* LabelTimeLeft = nullptr;
  QPushButton* btnRun = nullptr;
  QPushButton* btnStop = nullptr;
  QCheckBox* cbSaveXVA = nullptr;
  QCheckBox* cbStartFromSteady = nullptr;
  QCheckBox* cbClusterCalculation = nullptr;
  QPlainTextEdit* MemoProtocol = nullptr;
  QMenu* pmProtocol = nullptr;
  // Results page.
  QWidget* PanelResults = nullptr;
  QLabel* lbNoResults = nullptr;
  // The results window docked into PanelResults; null while there is none.
  TFormMvcResults* ResultsWindow = nullptr;

  // Picks the model folder of a new family; empty: cancelled. The default
  // is the program's object chooser.
  std::function<std::string()> ChooseFamilyModel;
  // The runs through the calculation server; empty: the project's own
  // RunOnServer.
  std::function<bool(TMultiVariantCalculation& Project)> RunOnServer;

  // Attaches the project; the window owns it when Owned.
  void SetProject(TMultiVariantCalculation* AProject, bool Owned);
  void RefreshCaption();
  void RefreshGeneralPage();
  void RefreshRunPage();
  // The template's and every family's experiment trees brought up to the
  // alternatives as they stand (the run and results pages show them).
  void UpdateExperimentTrees();
  void RefreshProgress();
  // The gauge and the progress label ("Рассчитано: done/enabled").
  // AtOnce: painted now (a run in the program keeps the event loop busy);
  // otherwise with the window's next paint.
  void ShowProgress(int32_t Done, int32_t Enabled, bool AtOnce = true);
  void RefreshTimeLeft();
  void RefreshResultsPage();
  // Docks a new results window of the project into the results page (an
  // earlier one is freed first); CloseResults frees it.
  void ShowResults();
  void CloseResults();
  void PageControlChanging(int From);
  void PageControlChange(int To);
  // Families page.
  // Row: the entry selected afterwards (the last one when there are fewer).
  void FillFamiliesList(int Row = 0);
  void SelectFamily(TFamily* F);
  void FillHierarchyTree();
  void FillAlternativesTree();
  void FillAlternativesList();
  void FillConditionLinks();
  void ShowFinishConditions();
  void FillInitialConditions();
  // The wheel-rail page is shown for a railway model only; its editor then
  // shows the configuration in force.
  void UpdateRailwayPage();
  void FillIdentifiers();
  // Prepares the pop-up menus for the node under the cursor (Item; none:
  // the current node) before they show.
  void pmHierarchyPopup();
  void pmAlternativesPopup(QTreeWidget* View);
  // The enabled flag of the selected node of View (tree or list) set to On.
  void SetAlternativeEnabled(QTreeWidget* View, bool On);
  void pcAlternativeChanging(int From);
  void pcAlternativeChange(int To);
  void btnFamilyAddClick();
  void btnFamilyDeleteClick();
  void btnFamilyCopyClick();
  void miRenameFamilyClick(const std::string& NewName);
  void sbAddLevelClick();
  void sbDelLevelClick();
  // Adds a parameter for the identifier to the selected node's level (a
  // new level without a selection) and edits its values; Cancel removes
  // it again.
  void AddParameterNamed(const std::string& Name);
  void sbAddParameterClick();
  // The picked node of the identifier tree (its full name from the model).
  void ParameterPicked(QTreeWidget* Tree);
  void FillParameterPicker();
  void sbEditParameterClick();
  void sbDelParameterClick();
  void lvConditionsDoubleClick(int Index);
  // The keys of the hierarchy tree: Delete removes the selected level,
  // parameter or value (after a question), Enter edits it.
  void tvHierarchyKeyDown(int Key);
  void tvHierarchyDblClick(QTreeWidgetItem* Item);
  // Removes the value at the node's position of its parameter; a loop is
  // first turned into a list (question 20200) or keeps its values.
  void DeleteValueNode(QTreeWidgetItem* Item);
  // A node dropped onto another in the hierarchy tree: a parameter onto
  // another level moves there; a value of a list onto another value of the
  // same parameter moves to its place. False: the drop is not accepted.
  bool HierarchyDrop(QTreeWidgetItem* Source, QTreeWidgetItem* Target);
  // Run page.
  void btnRunClick();
  void btnStopClick();
  void miClearProtocolClick();
  // General page.
  void btnGeneralOpenClick();
  void btnGeneralSaveClick();
  void btnSaveAsClick();
  void btnClearResultsClick();
  // False while not ready or when the user keeps the window (Cancel).
  bool CloseQuery();
  static bool DefaultLevelName(const std::string& Name);
  // "Time left: [h h] [m min] [s s]": hours only when there are any,
  // minutes with hours or when not 0, seconds only below an hour.
  static std::string TimeLeftText(int32_t H, int32_t M, int32_t S);
  // The experiment tree of the current family, rebuilt when not current.
  void EnsureTreeCurrent();

  // TMultiVariantObserver
  void ModifiedChanged(bool Modified) override;
  void RunningChanged(bool Running) override;
  void ProgressChanged(int32_t Done, int32_t Enabled) override;
  void ResultsChanged() override;
  // TProtocolMemo
  void SetLines(const TStrings& Lines) override;
  void AddLine(const std::string& Line) override;
  // During a server run the protocol's new lines and the progress are shown
  // together at most every ReportDisplayMs: one scroll of the protocol and
  // one paint of the gauge for what the reports of that time brought, not
  // one for each line and report.
  static constexpr int ReportDisplayMs = 100;
  // Shows what waits for the display.
  void ShowPendingReports();

 protected:
  QTimer* ReportDisplay = nullptr;
  TStrings PendingLines;
  bool ProgressPending = false;
  int32_t PendingDone = 0, PendingEnabled = 0;
  // The display of a server run's reports waits for the timer.
  bool DisplayWaits() const;
  void closeEvent(QCloseEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  // The subsystem box over the open model's subsystems, showing the model.
  void RefreshSubsystem();
  // No model open: the box empty, its tree gone with the model.
  void ForgetSubsystems();
  // The identifiers of simulation subsystem Index (1: the model) in the
  // editor.
  void SetSubsystemIndex(int32_t Index);
  // A model object picked: the box shows its name, the editor its
  // identifiers.
  void SubsystemPicked(TVXSimpleObject* Object);
  void ceSubsystemClick();

 private:
  TFamilyLevel* SelectedLevel() const;
  // The family's variable list window goes with its panel.
  void ReleaseFamilyVariables(TFamily& F);
  TVariableParameter* SelectedParameter() const;
  void ReleaseProject();
  std::unique_ptr<TMultiVariantCalculation> FOwned;
  TStringList* FPickerList = nullptr;
  int FPage = 0;
  int FFamilyPage = 0;
  QTreeWidget* FAlternativesView = nullptr;  // whose node the menu sets
};

// The project of the open project window, or none; the shell hands the
// calculation server's messages to it.
extern TMultiVariantCalculation* MultiVariantProject;
// A message of the calculation server (family WParam, result number in
// LParam) for the open project; false (ignored) when no project window is
// open or the number is no number.
bool HandleServerMessage(int32_t WParam, const std::string& LParam);

// Opening a project window for the main window (it hosts the returned
// window in its area of child windows): a new project in a folder named
// through the new-project dialog, or the project of a chosen folder
// (Folder empty: the folder chooser). Null when nothing was chosen or the
// project cannot be opened.
TFormMVC* NewMvcProjectWindow(QWidget* Parent, const std::string& Folder = {});
TFormMVC* OpenMvcProjectWindow(QWidget* Parent, const std::string& Folder = {});

// Installs VxSimul's project commands (new, open, reopen of a recent
// entry; the results of a project, also of a recent entry, in standalone
// results windows) and the server messages: one project window at a time, a child of
// the main window's area of windows (standalone without a main window),
// listed among the program's windows and freed when it closes. A command
// while a project window is open brings that window to the front.
void InstallMultiVariantWindows();
// The project window open through those commands, or none.
TFormMVC* OpenProjectWindow();
