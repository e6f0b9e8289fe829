// The simulation inspector: the window in which the user prepares a run of
// the open model (integration settings, identifiers, initial conditions,
// recorded variables, recordings, test tools) and from which the run is
// started. The run itself is started by the main window: the inspector posts
// it a run request (TRunRequestEvent) and the main window runs the model.
#pragma once

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TNonLinSolverForm;
class TOOList;
class TVXSimpleObject;

// The requests of the inspector to the main window and back (the message
// numbers of the window messages they stand for).
namespace RunRequest {
constexpr int32_t FullRun = 0;     // run the model in mode 0, inspector closed
constexpr int32_t CloseForm = 3;   // leave the inspector
constexpr int32_t ForceTest = 5;   // run the output point at t = 0 (mode 2)
constexpr int32_t TestValues = 6;  // to the inspector: show the force test values
}  // namespace RunRequest

class TRunRequestEvent : public QEvent {
 public:
  static QEvent::Type EventType();
  explicit TRunRequestEvent(int32_t WParam) : QEvent(EventType()), WParam(WParam) {}
  int32_t WParam;
};

// The receiver of the inspector's requests (the main window; null: none).
extern QObject* SimulationMainWindow;

// A line of the force lists: a subsystem header or a force element with its
// switches and its force vector.
struct TInspectorForce {
  std::string Name;
  bool Header = false;
  bool Enabled = true;
  bool Stiff = true;
  std::array<double, 3> Force{};
};

// What the inspector needs of the open model.
struct TIntegrationFormServices {
  std::function<void()> SendUserMessage;  // message 80 to every model library
  bool Railway = false;
  std::string ModelFolder;  // where the recordings lie
  // The force elements of the open model, in subsystem order (empty: the
  // force tools stay hidden).
  std::function<std::vector<TInspectorForce>()> ForceList;
  // Switch 0 (enabled) or 1 (stiff) of the force elements of that name.
  std::function<void(const std::string& Name, int32_t Option, bool Value)> SetForceOption;
  // Replays the recording at Path (the run's own state comes back after it).
  std::function<int32_t(const std::string& Path)> PlayRecording;
  // The open model whose identifiers the identifier tools read and write
  // (null: the tools are disabled).
  std::function<TVXSimpleObject*()> Model;
  // Passes identifier values changed by the tools on to the model libraries
  // and the simulation objects.
  std::function<void()> IdentifiersChanged;
  // Puts the initial-conditions panel of the open model onto Page (owned by
  // the page); none: the page stays empty.
  std::function<void(QWidget* Page)> InitialConditionsPanel;
  // How the animation windows draw the joints: 1 while the initial
  // conditions are edited (the poses the cut joints give their bodies), 0
  // otherwise; none: as they are.
  std::function<void(uint8_t Mode)> JointDrawMode;
  // Creates the identifier window of the open model owned by Owner, with
  // its panel docked into Panel, and answers it; none: the panel stays
  // empty.
  std::function<QWidget*(QWidget* Owner, QWidget* Panel)> IdentifierPanel;
  // The identifier macros of a subsystem (TIdentMacros; null: none), and
  // the application of value set Row of macro Macro (the user picks the
  // targets).
  std::function<const TOOList*(int32_t Subsystem)> ParameterMacros;
  std::function<void(int32_t Subsystem, int32_t Macro, int32_t Row)> ApplyParameterMacro;
  // Drops the chooser of the open model's subsystem tree down under Edit
  // with Shown selected; a chosen model object goes to OnChosen. Answers
  // the chooser, which frees itself on closing (null: no chooser).
  std::function<QWidget*(QWidget* Edit, TVXSimpleObject* Shown,
                         std::function<void(TVXSimpleObject*)> OnChosen)>
      ChooseSubsystem;
  // The simulation subsystem (from 1) whose model holds Object, 0 when
  // none; and the model object of a simulation subsystem (null: none).
  std::function<int32_t(const TVXSimpleObject* Object)> SubsystemNumber;
  std::function<TVXSimpleObject*(int32_t Subsystem)> SubsystemModel;
};
extern TIntegrationFormServices IntegrationFormServices;

// The railway page of the inspector, installed by the railway windows
// (empty: the page stays empty).
struct TRailwayPageHooks {
  // Creates the railway configuration form owned by Owner with its data
  // panel docked on Page.
  std::function<QObject*(QWidget* Owner, QWidget* Page)> Create;
  // Before a run: the form's marks of dummy wagons reach the vehicle.
  std::function<void(QObject* Form)> BeforeRun;
};
extern TRailwayPageHooks RailwayPageHooks;

class TIntegrationForm : public QWidget {
 public:
  explicit TIntegrationForm(QWidget* Owner = nullptr);
  ~TIntegrationForm() override;

  QTabWidget *pcIntegrator, *pcTools;
  QWidget *tsSolver, *tsIdentifiers, *tsOutputFiles, *tsInitials, *tsAutoVars, *tsRailWheel,
      *tsFiles, *tsInformation, *tsCar, *tsLinearFEM, *tsPrepare, *tsTest, *tsForces;
  QWidget *PanelIdenTools, *PanelForIdentifiers, *PanelForAutoVarList, *Panel1;
  QPushButton *btnParRead, *btnParSave, *btnSaveAsText, *btnParMacros;
  QLabel *lbLastParInfo, *lbLastPar;
  QLineEdit* ceSubsystem;
  QCheckBox *cbUseAutoVars, *chkXVA;
  QLineEdit *edXVA, *edXVAForRun;
  QPlainTextEdit* InfoMemo;
  QTreeWidget* lvForceTest;
  QPushButton* btnRunTest;
  QTableWidget* sgForceOptions;
  QPushButton *btnIntegration, *btnUserIntegration, *btnExitIntegration;
  // The "XVA" page: the recordings of the model folder and their replay.
  QTreeWidget* ListView1;
  QSpinBox* seXVAStep;
  QPushButton* btnStartXVA;
  QMenu *puXVA, *puFrcOptions, *puParMacros, *puTest;
  QAction *miCopyTestToWord, *miCopyTestToClipboard;
  QAction *N1, *N2, *N3, *N4;
  QAction *miAllOn, *miAllOff, *miAllStiff, *miAllUnStiff, *miOffList, *miUnStiffList;
  QAction* ActionStartIntegration;
  TNonLinSolverForm* SolverFrame = nullptr;  // null for a linear model
  QObject* RailwayForm = nullptr;            // the form on tsRailWheel, or null
  QWidget* IdentifierWindow = nullptr;       // docked in PanelForIdentifiers, or null
  int32_t ShownSubsystem = 1;                // the subsystem of the identifier tools
  // The model object whose identifiers the page shows, and the folder of
  // its simulation subsystem ("" for subsystem 1).
  TVXSimpleObject* ShownObject = nullptr;
  std::string SubsystemDir;
  QPointer<QWidget> SubsystemChooser;  // the dropped-down chooser, or null
  QMenu* puReadIdent;
  QAction *miFromSubs, *N6;

  // Set by the main window when it closes the inspector itself (for a run,
  // or on "Выйти"); a close by the window's close box leaves it false.
  bool ClosedByProgram = false;

  void FormCreate();
  void FormClose();
  void pcIntegratorChange();
  // Sender: btnIntegration or the action (a full start) or btnRunTest (a
  // force test).
  void ActionStartIntegrationExecute(QObject* Sender);
  void btnExitIntegrationClick();
  void btnUserIntegrationClick();
  void chkXVAClick();
  // The recording name := the text of edXVA, the model's name when empty.
  void edXVAChange();
  // The model's name: the name of its folder.
  static std::string ModelName();
  // A full run records into the model folder (<name>.xva, .xvp and, for a
  // railway model, .xvr) under the recording name, the model's when none
  // was given.
  static void PrepareRecording();
  void cbUseAutoVarsClick();
  // Adds the label padded to InfoLabelWidth characters (and at least one
  // blank) + value to the information memo.
  void AddInfoLine(const std::string& Label, const std::string& Value);
  int InfoLabelWidth = 25;
  void FillInformation();

  // Force tools.
  void FillForceLists();
  void ShowForceTestValues();
  // A left click on a switch cell (column 1 enabled, 2 stiff; rows from 1).
  void sgForceOptionsMouseDown(int Row, int Col);
  void puFrcOptionsPopup();
  void miFrcOptionsClick(int Tag);
  // Which 0: ticked elements are enabled again; 1: made stiff again.
  void PickForcesToRestore(int Which, const std::vector<std::string>& Ticked);

  // The subsystem box: a click or Enter drops the chooser down (other keys
  // are discarded); a chosen model object is shown.
  void ceSubsystemButtonClick();
  bool ceSubsystemKeyDown(int Key);
  // Shows M's identifiers and takes its subsystem for the tools.
  void SelectSubsystem(TVXSimpleObject* M);

  // Identifier tools: the buttons ask for a file and call the routines
  // below with its path. Reading for a subsystem other than 1 asks first
  // whether to read into that subsystem or into the whole model.
  void btnParReadClick();
  void miFromSubsClick();
  void N6Click();
  void btnParSaveClick();
  void btnSaveAsTextClick();
  // Compares the parameter file with the model, shows the differences and
  // the names not found, and reads the ticked values (the code, -1 when
  // cancelled); the file becomes the last parameter file.
  int32_t ReadModelParameters(const std::string& Path);
  // The same for the shown model object only; the last parameter file
  // stays.
  int32_t ReadSubsystemParameters(const std::string& Path);
  int32_t SaveParameters(const std::string& Path);
  bool SaveIdentifiersAsText(const std::string& Path);
  // The macro button is enabled when the list (of the shown subsystem) has
  // macros.
  void UpdateMacroButton(const TOOList* MacroList);
  // Rebuilds puParMacros: a sub-menu per macro with an item per value set
  // (its tag: value set + 1000 x macro index); then pops it up.
  void FillMacroMenu();
  void btnParMacrosClick();
  void RunParameterMacro(QAction* MenuItem);
  // The tab, cell and top row of the identifier grid at the last closing
  // (when the row is inside the grid).
  void RestoreIdentifierPlace();

  // Recordings.
  void FillXvaList();
  static bool DeleteXvaFile(const std::string& Path);
  static bool TouchXvaFile(const std::string& Path);
  void ListView1Click();
  void seXVAStepChange();
  void btnStartXVAClick();
  void miXVAClick(int Tag);
  // The test page's list of force values to the clipboard, as a table or
  // as text.
  void miCopyTestToWordClick();
  void miCopyTestToClipboardClick();
  // The folder the recordings are looked for in.
  std::string XvaFolder() const;

 protected:
  void closeEvent(QCloseEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  bool event(QEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  bool FClosed = false;
  std::vector<TInspectorForce> FForces;  // the force elements of the grid (no headers)
  void RefreshForceGrid();
};

// The last parameter file read into the model (shown by the inspector).
extern std::string LastParameterFile;

// The open inspector (null when none).
extern TIntegrationForm* IntegrationForm;

// The method's name on the information page ("" for a number without one).
std::string MethodName(int32_t Method, bool Linear);
