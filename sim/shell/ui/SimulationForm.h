// The main window of VxSimul: an MDI frame with the menus and tool bars of
// the simulation program, the opening of a model folder with its last
// working state, the closing of a model with the saving of that state, and
// the one run of a silent start.
#pragma once

#include <QMainWindow>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/shell/BatchRun.h"
#include "sim/shell/RecentList.h"
#include "sim/shell/SimulatorOptions.h"

class QAction;
class QMdiArea;
class QMenu;
class QToolBar;
class TdmSimulation;

class TSimulationForm : public QMainWindow {
  Q_OBJECT
 public:
  // Args are the program's arguments from argument 1 on (argument 1 the
  // model path, empty or absent for none). Runs FormCreate.
  explicit TSimulationForm(std::vector<std::string> Args, QWidget* Parent = nullptr);
  // Runs FormDestroy.
  ~TSimulationForm() override;

  QMdiArea* MdiArea = nullptr;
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

  // The places of the seven tool bars as they are now, and applied.
  TToolBarPlaces ToolBarPlaces() const;
  void ApplyToolBarPlaces(const TToolBarPlaces& Places);
  // The model recent list's menu.
  void RebuildReopenMenu();
  // The caption: text 424 without a model, text 425 with the model folder.
  void UpdateCaption();
  // The open model's folder; empty when none is open.
  std::string ModelFolder() const;

 protected:
  void closeEvent(QCloseEvent* E) override;
  void changeEvent(QEvent* E) override;
  void showEvent(QShowEvent* E) override;

 private:
  bool FRunActive = false;
  bool FDestroyed = false;
};

// The program-wide main window; nullptr while none exists.
extern TSimulationForm* SimulationForm;
