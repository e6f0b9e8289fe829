// The pause window of a run: the run statistics, the solver frame that fits
// the model (in pause mode, so that a method change restarts the trees),
// Save of the current state, the model's pause message, Continue and
// Interrupt. The run waits in the installed pause hook, in a nested event
// loop, until the window has gone.
#pragma once

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QWidget>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "sim/solvers/PauseHook.h"

class TNonLinSolverForm;
class TLinSolverForm;

// The figures of the protocol page.
struct TPauseStatistics {
  double NextOutputTime = 0;
  double OutputTime = 0;  // model time of the last output point
  double ElapsedSeconds = 0;
  double WorkSeconds = 0;
  int64_t Evaluations = 0;
  int64_t Steps = 0;
  int64_t RejectedSteps = 0;
};
// The figures of the run now (RunState and the settings) with the request's
// wall times.
TPauseStatistics CurrentPauseStatistics(const TPauseRequest& Request);
// The protocol lines: label, value.
std::vector<std::pair<std::string, std::string>> PauseProtocolLines(const TPauseStatistics& S);

// What the window does for the model; an empty service leaves its button
// disabled.
struct TPauseFormServices {
  std::function<void()> SendPauseMessage;  // message 110 to every subsystem
  std::function<int32_t()> SaveState;      // current state as initial conditions; run code
};
extern TPauseFormServices PauseFormServices;

// Set while a multi-variant, optimisation or preliminary-analysis project is
// open: Continue then always closes the window.
extern bool CalculationProjectOpen;

class TPauseForm : public QWidget {
 public:
  explicit TPauseForm(const TPauseRequest& Request, QWidget* Owner = nullptr);
  ~TPauseForm() override;

  QTabWidget* PageControl;
  QWidget *tsSolver, *tsAutoVars, *tsProtocol, *PanelForAutoVarList, *PanelButtons;
  QTreeWidget* lvProtocol;
  QMenu* puTest;
  QAction *miCopyTestToWord, *miCopyTestToClipboard, *ActionGoOnIntegration;
  QPushButton *btnContinue, *btnUser, *btnSave, *btnInterrupt;
  TNonLinSolverForm* NonLinFrame = nullptr;
  TLinSolverForm* LinFrame = nullptr;

  bool Interrupted = false;
  // Called once when the window closes, with the interrupted flag.
  std::function<void(bool Interrupted)> OnClosed;

  void FormCreate(const TPauseRequest& Request);
  void FormResize();
  void SetBatchMode(bool Value);
  void ActionGoOnIntegrationExecute();
  void btnInterruptClick();
  void btnUserClick();
  void btnSaveClick();
  void miCopyTestToWordClick();
  void miCopyTestToClipboardClick();

 protected:
  void closeEvent(QCloseEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;

 private:
  bool FClosed = false;
  // Set while a button of the window closes it.
  bool FEnding = false;
  // False (after telling so) when the run is at its end time and may not
  // go on.
  bool MayGoOn();
};

// The open pause window (null when none).
extern TPauseForm* PauseForm;

// Installs the window as the run's pause hook (the program calls it once its
// application object exists).
void InstallPauseWindow();
// The hook itself: shows the window and waits in a nested event loop until
// it has gone; true when interrupted.
bool RunPauseWindow(const TPauseRequest& Request);
