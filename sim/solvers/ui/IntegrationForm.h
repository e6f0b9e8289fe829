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
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QWidget>
#include <functional>
#include <string>

class TNonLinSolverForm;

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

// What the inspector needs of the open model.
struct TIntegrationFormServices {
  std::function<void()> SendUserMessage;  // message 80 to every model library
  bool Railway = false;
  std::string ModelFolder;  // where the recordings lie
};
extern TIntegrationFormServices IntegrationFormServices;

// Set while automatic recording of variables is on.
extern bool AutoVarsRecording;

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
  QAction* ActionStartIntegration;
  TNonLinSolverForm* SolverFrame = nullptr;  // null for a linear model

  void FormCreate();
  void FormClose();
  void pcIntegratorChange();
  // Sender: btnIntegration or the action (a full start) or btnRunTest (a
  // force test).
  void ActionStartIntegrationExecute(QObject* Sender);
  void btnExitIntegrationClick();
  void btnUserIntegrationClick();
  void chkXVAClick();
  void edXVAChange();
  void cbUseAutoVarsClick();
  // Adds "label padded to 25 characters" + value to the information memo.
  void AddInfoLine(const std::string& Label, const std::string& Value);
  void FillInformation();

 protected:
  void closeEvent(QCloseEvent* Event) override;

 private:
  bool FClosed = false;
};

// The open inspector (null when none).
extern TIntegrationForm* IntegrationForm;

// The method's name on the information page ("" for a number without one).
std::string MethodName(int32_t Method, bool Linear);
