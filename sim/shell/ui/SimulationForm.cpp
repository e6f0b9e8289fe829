#include "sim/shell/ui/SimulationForm.h"

#include "sim/shell/CustomControlPanel.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QMdiArea>
#include <QMenuBar>
#include <QSocketNotifier>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "apps/common/LanguageCheck.h"
#include "apps/common/ui/About.h"
#include "elementbase/IdentMacr.h"
#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "graphics3d/animation/AnimationExport.h"
#include "graphics3d/animation/ui/TrajectoryWindow.h"
#include "graphs/plot/ui/VXVarGraphs.h"
#include "platform/Messages.h"
#include "platform/Registry.h"
#include "platform/StopSignals.h"
#include "platform/ui/ChildWindows.h"
#include "platform/ui/MdiWindowMenu.h"
#include "platform/ui/ToolBarRows.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/RunVerdict.h"
#include "sim/binding/SimHooks.h"
#include "sim/errors/ErrorCodes.h"
#include "sim/shell/ShellState.h"
#include "sim/shell/ui/AngCalc.h"
#include "sim/shell/ui/CoordFrm.h"
#include "sim/shell/ui/DmSimulation.h"
#include "sim/shell/ui/IdentifierPage.h"
#include "sim/shell/ui/IntOptions.h"
#include "sim/shell/ui/SessionBridge.h"
#include "sim/shell/ui/SessionWindows.h"
#include "sim/solvers/ParFile.h"
#include "sim/solvers/RunLoop.h"
#include "sim/solvers/RunState.h"
#include "sim/solvers/XvaRecording.h"
#include "sim/solvers/ui/IntegrationForm.h"
#include "sim/solvers/ui/PauseForm.h"
#include "sim/varmodel/VariableLists.h"

TSimulationForm* SimulationForm = nullptr;

namespace {

constexpr int32_t TextTitle = 424;
constexpr int32_t TextCaptionWithModel = 425;
constexpr int32_t TextCannotCloseNow = 879;
constexpr int32_t ErrorSameModel = 163;

QString Text(int32_t Id) { return QString::fromStdString(LoadString(Id)); }

// The file menu stays disabled while a model is being opened.
class TMenuGuard {
 public:
  explicit TMenuGuard(QMenu* Menu) : FMenu(Menu) { FMenu->setEnabled(false); }
  ~TMenuGuard() { FMenu->setEnabled(true); }
  TMenuGuard(const TMenuGuard&) = delete;
  TMenuGuard& operator=(const TMenuGuard&) = delete;

 private:
  QMenu* FMenu;
};

}  // namespace

TSimulationForm::TSimulationForm(std::vector<std::string> AArgs, QWidget* Parent)
    : QMainWindow(Parent), Args(std::move(AArgs)) {
  SimulationForm = this;
  // The animation windows place the joints of the run through the model
  // library.
  InstallJointPlacing();
  Module = new TdmSimulation(this);
  // Recording windows export through the module's progress form.
  AnimationExportHook = [](const std::string& Path, std::vector<std::string>& Frames, int32_t Kind,
                           double FrameTime) {
    return dmSimulation != nullptr && dmSimulation->ExportAnimation(Path, Frames, Kind, FrameTime);
  };
  MdiArea = new QMdiArea(this);
  MdiArea->setViewMode(QMdiArea::SubWindowView);
  UseRussianWindowMenus(MdiArea);
  setCentralWidget(MdiArea);
  // Every child window opens inside the area, goes with its frame and keys
  // its own shortcuts first; the windows of lower parts (the inspector, the
  // pause windows) are shown here while the window is on screen.
  KeepChildWindows(MdiArea);
  // The windows the program's parts show through the host (the pause window
  // of a run) are listed among the main window's windows while they live.
  SetChildWindowHost({[this](QWidget* W, Qt::WindowFlags Flags) {
                        if (!ShowChild(W, Flags)) return false;
                        Module->RegisterWindow(W);
                        return true;
                      },
                      [this]() -> QWidget* { return this; },
                      [this] { return VisibleAreaRect(*MdiArea); }});

  // The orientation calculator belongs to the main window: its command is
  // there before the menus look at which commands are available.
  if (!SimulationCommandHooks.AngleCalculator) {
    SimulationCommandHooks.AngleCalculator = [this] { ShowAngleCalculator(*this); };
    OwnsAngleCalculatorCommand = true;
  }
  BuildMenus();
  // A window narrower than its tool bars breaks their row instead of
  // hiding buttons behind the bars' arrows.
  KeepToolBarsWhole(*this);
  Module->WindowCombo = cbWindowList;
  Module->EnableProjectCommands = [this](bool On) { EnableProjectCommands(On); };
  Module->WindowLeft = [this] { WindowLeft(); };
  // The inspector's requests come to this window; the open and close of
  // models follow in the menus.
  SimulationMainWindow = this;
  // Identifier values changed in the inspector also redraw the animation
  // windows and the control panel.
  IntegrationFormServices.IdentifiersChanged = [] {
    if (dmSimulation) dmSimulation->IdentifiersChanged();
  };
  // A closed model takes its menus at once; an opened one once the open is
  // complete (OpenObject), never halfway through it, when messages must not
  // run yet.
  SimHooks.ModelStateChanged = [](bool Open) {
    if (SimulationForm && !Open) SimulationForm->SetObjectOpened(false);
    // The run-time control panel belongs to the model that closed.
    if (!Open) RunTimeControlPanel().CloseAll();
  };
  SimHooks.FinishOpen = [](bool) {
    if (!SimulationForm) return;
    SimulationForm->FillControlPanelMenu();
    // The identifier macros of the model folder.
    LoadIdentMacros(std::filesystem::path(ModelsFolder) / CurrentModelName / "macros",
                    SimulationForm->Module->IdentifierMacros);
  };
  // Runs the gate refuses are refused in this window's words.
  RunGateHooks.Refused = [](const std::vector<TRunBar>& Bars) {
    if (SimulationForm)
      SimulationForm->RefuseRun(Bars);
    else
      LoggedMessageDlg(RunBarsText(Bars), mtError, TMsgDlgButtons{mbOK});
  };
  SimHooks.RequestClose = [] {
    if (SimulationForm)
      QTimer::singleShot(0, SimulationForm, [] {
        if (SimulationForm) SimulationForm->miCloseClick();
      });
  };
  // SIGTERM and SIGINT, heard through the pipe their handler writes into.
  if (StopSignalPipe() >= 0) {
    auto* N = new QSocketNotifier(StopSignalPipe(), QSocketNotifier::Read, this);
    connect(N, &QSocketNotifier::activated, this, [this] {
      DrainStopSignalPipe();
      HandleStopSignal();
    });
  }
  resize(1024, 740);
  FormCreate();
  InstallSessionWindows(*this);
  InstallInitialConditionsPanel();
  InstallInspectorIdentifiers();
}

TSimulationForm::~TSimulationForm() {
  UninstallSessionWindows();
  UninstallInitialConditionsPanel();
  UninstallInspectorIdentifiers();
  SetChildWindowHost({});
  if (OwnsAngleCalculatorCommand) SimulationCommandHooks.AngleCalculator = nullptr;
  FormDestroy();
  AnimationExportHook = nullptr;
  JointPlacingHook = nullptr;
  if (SimulationMainWindow == this) SimulationMainWindow = nullptr;
  SimHooks.ModelStateChanged = nullptr;
  SimHooks.FinishOpen = nullptr;
  SimHooks.RequestClose = nullptr;
  RunGateHooks.Refused = nullptr;
  if (SimulationForm == this) SimulationForm = nullptr;
}

std::string TSimulationForm::ModelFolder() const {
  if (CurrentModelName.empty()) return {};
  return (std::filesystem::path(ModelsFolder) / CurrentModelName).string();
}

void TSimulationForm::UpdateCaption() {
  if (CurrentModelName.empty())
    setWindowTitle(Text(TextTitle));
  else
    setWindowTitle(
        QString::fromStdString(FormatText(LoadString(TextCaptionWithModel), {ModelFolder()})));
}

void TSimulationForm::FormCreate() {
  // Switches from argument 2 on; argument 1 is always the model path.
  Switches = ReadSimulSwitches(Args);
  if (Switches.Silent) BatchMode = std::max<uint8_t>(BatchMode, 1);
  QApplication::setApplicationDisplayName(QString());
  setWindowTitle(Text(TextTitle));
  TRegistryStore& R = TRegistryStore::Default();
  R.CreateKey(SimulatorProductKey);
  R.WriteString(SimulatorProductKey, "SimRun", "1");
  // Nobody answers the language question of an unattended run.
  if (AskLanguageInstallation(Switches.Batch || Switches.Silent)) {
    TerminateRequested = true;
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
  }
  for (TRecentList* L :
       {&MRUManager, &MRUManagerMvc, &MRUManagerMvcResults, &MRUManagerOpt, &MRUManagerPreOpt}) {
    L->Load(SimulatorProductKey);
    // A crash keeps the projects opened so far; a batch run leaves the lists.
    if (!Switches.Batch) L->SaveOnChange(SimulatorProductKey);
  }
  RebuildReopenMenu();
  ModelsFolder.clear();
  CurrentModelName.clear();
  FirstActivationDone = false;
  // The folders of external subsystems: the value names of SSLibraries.
  const std::string libs = std::string(SimulatorProductKey) + "\\SSLibraries";
  LibraryFolders = R.ValueNames(libs);
  SetObjectOpened(false);
  TToolBarPlaces places = ToolBarPlaces();
  // Without stored places the bars stand in two rows: files, simulation and
  // tools above, railway, window list and experiments below.
  for (size_t n = 0; n < places.size(); ++n) {
    places[n].Top = n < 4 ? 0 : 30;
    places[n].Left = int32_t(n) * 100;
  }
  SimulatorOptions().LoadToolBars(places);
  ApplyToolBarPlaces(places);
  SyncToolBarMenus();
  if (Switches.Batch) FormActivate();
}

void TSimulationForm::FormActivate() {
  if (!FirstActivationDone) {
    FirstActivationDone = true;
    const bool noModel = Args.empty() || Args[0].empty();
    if (noModel) {
      if (SimulatorOptions().AutoOpenLastObject && !MRUManager.Items().empty())
        OpenObject(MRUManager.Items().front(), true, true);
    } else {
      OpenObject(Args[0], false, true);
    }
    if (!Switches.Batch && !isMaximized() && isVisible()) showMaximized();
  }
  if (Switches.Batch) {
    hide();
    BatchMode = 1;
    RunBatch();
  }
}

bool TSimulationForm::OpenObject(const std::string& Path, bool ShowIfSame, bool Restore) {
  TMenuGuard guard(miFile);
  const std::filesystem::path folder = ModelFolderOf(Path);
  std::error_code ec;
  if (folder.empty() || !std::filesystem::is_directory(folder, ec)) return false;
  const std::filesystem::path absolute = std::filesystem::absolute(folder, ec).lexically_normal();
  const std::string prevFolder = ModelsFolder, prevName = CurrentModelName;
  const bool wasOpen = !prevName.empty();
  const bool same = wasOpen && SamePath(absolute.string(),
                                        (std::filesystem::path(prevFolder) / prevName).string());
  if (same) {
    if (ShowIfSame) ReportError(ErrorSameModel, absolute.string(), ErrorKind::Error);
  } else {
    if (wasOpen && !ProjectWindowOpen && !Switches.Batch) SaveModelSession(prevFolder, prevName);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ProcessMessages();
    MainObject.CloseModel();
    const bool opened = MainObject.OpenModelFolder(absolute);
    QApplication::restoreOverrideCursor();
    if (!opened || ModelCloseRequested) {
      MainObject.CloseModel();
      ModelsFolder.clear();
      CurrentModelName.clear();
      SetObjectOpened(false);
      return false;
    }
    // The recording list starts empty for the model, its files beside it.
    TVariableList& Recorded = CreateProgramVariableList();
    Recorded.Clear();
    Recorded.SetFileName("");
    // The recordings of the model lie in its folder, named after it until
    // the user names them (the switch stays as it was).
    RunRecording.Folder = ModelFolder();
    RunRecording.Name = CurrentModelName;
    RunRecording.WriteParameters = [](const std::string& Path) {
      return MainObject.Model() != nullptr &&
             SaveParameterFile(Path, *MainObject.Model(), false) == 0;
    };
    if (Restore && !ProjectWindowOpen) RestoreSession();
    if (!ProjectWindowOpen) {
      // The recent list holds the models open before, never the open one.
      if (wasOpen) MRUManager.Add((std::filesystem::path(prevFolder) / prevName).string());
      MRUManager.Remove(ModelFolder());
      RebuildReopenMenu();
    }
    SetObjectOpened(true);
  }
  if (BatchMode == 1 && !Switches.Batch) RunBatch();
  return true;
}

void TSimulationForm::RestoreSession() {
  // A silent start takes the files of its switches as the batch run does
  // and must use them whole; an interactive open takes the last.* files
  // and goes on past a bad one.
  FRestored = BridgeRestoreSession(ModelFolder(),
                                   BatchMode == 1 ? BatchSessionFiles(Switches) : TSessionFiles{});
}

void TSimulationForm::SaveModelSession(const std::string& ObjectsFolder,
                                       const std::string& ModelName) {
  if (ProjectWindowOpen) return;
  const std::string oldFolder = ModelsFolder, oldName = CurrentModelName;
  ModelsFolder = ObjectsFolder;
  CurrentModelName = ModelName;
  const TSimulatorOptions& O = SimulatorOptions();
  BridgeSaveModelSession(std::filesystem::path(ObjectsFolder) / ModelName, O.AutoSaveDesktop,
                         O.AutoSaveIdentifiers, O.AutoSaveInitial);
  ModelsFolder = oldFolder;
  CurrentModelName = oldName;
}

void TSimulationForm::miCloseClick() {
  if (MainObject.Model()) {
    if (!ProjectWindowOpen && !Switches.Batch) {
      MRUManager.Add(ModelFolder());
      RebuildReopenMenu();
      SaveModelSession(ModelsFolder, CurrentModelName);
    }
    try {
      MainObject.CloseModel();
    } catch (...) {
      // Closing goes on: the model is gone either way.
    }
  }
  CurrentModelName.clear();
  SetObjectOpened(false);
}

void TSimulationForm::RunBatch() {
  if (FRunActive) return;
  FRunActive = true;
  // A railway model runs with the dummy wagons marked on the inspector's
  // railway page, as a run started from the inspector does.
  if (IsRailwayModel && IntegrationForm != nullptr && IntegrationForm->RailwayForm != nullptr &&
      RailwayPageHooks.BeforeRun)
    RailwayPageHooks.BeforeRun(IntegrationForm->RailwayForm);
  // The same steps as the batch run after its restore: the variable list
  // of /V, the recording of /X, the run; the model stays until the window
  // closes. A restore that failed (its reason is logged) makes no run.
  ExitCode = MainObject.Model() && FRestored ? RunBatchOnOpenModel(Switches, false) : 1;
  // The finish conditions of /E held for this run only.
  if (SessionHooks.ReleaseFinishConditions) SessionHooks.ReleaseFinishConditions();
  FRunActive = false;
  // The window closes after the one run, which ends the program.
  QTimer::singleShot(0, this, [this] { close(); });
}

void TSimulationForm::HandleStopSignal() {
  if (StopSignalReceived() == 0 || FStopSignalHeard != 0) return;
  FStopSignalHeard = QDateTime::currentMSecsSinceEpoch();
  SetSilentMessageBoxes(true);
  if (ExitCode == 0) ExitCode = 1;
  auto* Timer = new QTimer(this);
  connect(Timer, &QTimer::timeout, this, [this] { EndAfterStopSignal(); });
  Timer->start(50);
  EndAfterStopSignal();
}

void TSimulationForm::EndAfterStopSignal() {
  if (FStopClosing) return;
  // A box or dialog that still waits is answered as cancelled; the pause
  // window as Interrupt.
  if (PauseForm != nullptr) PauseForm->btnInterruptClick();
  QWidget* Modal = QApplication::activeModalWidget();
  if (Modal != nullptr && Modal != this) Modal->close();
  // The work that showed a box (an open that asks) goes on once the box
  // is answered, and uses the model until it returns: the window closes
  // (and closes the model) only after that, on a later tick, never from
  // inside a box's or the work's own message loop.
  const bool Busy = FRunActive || RunFromRequest || RunState.Running || PauseForm != nullptr ||
                    XvaReplaying || LinearAnalysisOpen || ServerRunActive ||
                    (Modal != nullptr && Modal != this) || NestedMessageLoops() > 0;
  if (!Busy) {
    FStopClosing = true;
    close();
    QCoreApplication::exit(ExitCode);
    return;
  }
  // Work that does not hear the request (a calculation of a project) ends
  // with the program.
  if (QDateTime::currentMSecsSinceEpoch() - FStopSignalHeard > 5000)
    EndByStopSignal(StopSignalReceived());
}

bool TSimulationForm::FormClose() {
  // A run, its pause window or a replay still use the model and the
  // windows: the run is asked to pause instead. The linear analysis and a
  // calculation through the server keep the window open as they are.
  const bool running =
      FRunActive || RunFromRequest || RunState.Running || PauseForm != nullptr || XvaReplaying;
  // A run waiting in its pause window (at the end of the run as well) ends
  // as "Прервать" ends it; the window closes once the run has unwound, on a
  // later tick, never from inside the pause window's own message loop.
  QWidget* Modal = QApplication::activeModalWidget();
  if (PauseForm != nullptr && !LinearAnalysisOpen && !ServerRunActive &&
      (Modal == nullptr || Modal == this)) {
    PauseForm->btnInterruptClick();
    if (findChild<QTimer*>("closeAfterRun", Qt::FindDirectChildrenOnly) == nullptr) {
      auto* Timer = new QTimer(this);
      Timer->setObjectName("closeAfterRun");
      connect(Timer, &QTimer::timeout, this, [this, Timer] {
        QWidget* Box = QApplication::activeModalWidget();
        const bool Busy = FRunActive || RunFromRequest || RunState.Running ||
                          PauseForm != nullptr || XvaReplaying || (Box != nullptr && Box != this) ||
                          NestedMessageLoops() > 0;
        if (Busy) return;
        Timer->deleteLater();
        close();
      });
      Timer->start(20);
    }
    return false;
  }
  if (running || LinearAnalysisOpen || ServerRunActive) {
    ShowMessageBox(LoadString(TextCannotCloseNow), mtInformation, TMsgDlgButtons{mbOK});
    if (running && PauseForm == nullptr) RunState.Pause = true;
    return false;
  }
  if (BatchMode != 1 && MainObject.Model()) miCloseClick();
  SimulatorOptions().SaveToolBars(ToolBarPlaces());
  return true;
}

void TSimulationForm::FormDestroy() {
  if (FDestroyed) return;
  FDestroyed = true;
  Closing = true;
  if (Switches.Batch) return;
  if (!CurrentModelName.empty() && !ProjectWindowOpen) MRUManager.Add(ModelFolder());
  for (TRecentList* L :
       {&MRUManager, &MRUManagerMvc, &MRUManagerMvcResults, &MRUManagerOpt, &MRUManagerPreOpt})
    L->Save(SimulatorProductKey);
  TRegistryStore::Default().WriteString(SimulatorProductKey, "SimRun", "0");
}

bool TSimulationForm::miOptionsClick() {
  const bool taken = RunIntOptions(SimulatorOptions(), this);
  if (!taken) return false;
  ApplyProgramOptions();
  // The open windows take the options they were made with (the number
  // format and the spreadsheet switches reach them through the exports).
  const TSimulatorOptions& O = SimulatorOptions();
  for (TVXVarGraphs* W : RegisteredGraphWindows()) W->CommentPrefix = O.CommentPrefix;
  for (TAnimationWindow* W : OpenAnimationWindows())
    if (auto* C = dynamic_cast<TCopyAnimationWindow*>(W)) C->TempFolder = O.TemporaryPathes;
  return true;
}

void TSimulationForm::miAboutClick() {
  TFormAbout about(this);
  about.Program = 1;
  about.exec();
}

TToolBarPlaces TSimulationForm::ToolBarPlaces() const {
  TToolBarPlaces places;
  for (size_t n = 0; n < ToolBars.size(); ++n) {
    const QToolBar* T = ToolBars[n];
    // A hidden tool bar keeps its place; isHidden tells what was asked of it
    // even before the window is shown.
    places[n] = TToolBarPlace{!T->isHidden(), T->x(), T->y()};
  }
  return places;
}

void TSimulationForm::ApplyToolBarPlaces(const TToolBarPlaces& Places) {
  // Tool bars are laid out in rows by their Top and, within a row, by their
  // Left.
  std::array<size_t, SimulatorToolBarCount> order{};
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return std::pair(Places[a].Top, Places[a].Left) < std::pair(Places[b].Top, Places[b].Left);
  });
  for (QToolBar* T : ToolBars) removeToolBar(T);
  int32_t row = Places[order[0]].Top;
  for (size_t i : order) {
    if (Places[i].Top != row) {
      addToolBarBreak(Qt::TopToolBarArea);
      row = Places[i].Top;
    }
    addToolBar(Qt::TopToolBarArea, ToolBars[i]);
    ToolBars[i]->setVisible(Places[i].Visible);
  }
}

void TSimulationForm::RebuildReopenMenu() {
  RebuildRecentMenu(miReopen, MRUManager, [this](const std::string& E) { MRUManagerClick(E); });
  EnableItem("miReopen", !MRUManager.Items().empty() && !ProjectWindowOpen);
}

void TSimulationForm::closeEvent(QCloseEvent* E) {
  if (FormClose())
    E->accept();
  else
    E->ignore();
}

void TSimulationForm::changeEvent(QEvent* E) {
  QMainWindow::changeEvent(E);
  if (E->type() == QEvent::ActivationChange && isActiveWindow() && !FirstActivationDone)
    FormActivate();
}

void TSimulationForm::showEvent(QShowEvent* E) {
  QMainWindow::showEvent(E);
  // Platforms without window activation (offscreen) still get the first
  // activation once the window is up.
  if (!FirstActivationDone)
    QTimer::singleShot(0, this, [this] {
      if (!FirstActivationDone) FormActivate();
    });
}
