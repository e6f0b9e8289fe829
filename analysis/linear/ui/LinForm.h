// The linear analysis window of the open model: the static equilibrium
// (once or as a study over an identifier), the eigenfrequencies, roots and
// mode shapes, the root locus, initial conditions and identifiers, the
// settings of the equilibrium search and, for railway vehicles, the
// critical speed against an identifier.
#pragma once

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTabWidget;
class TAutoCoordForm;
class TContFrc;
class TListForm;
struct TStringList;
class TFrequencyFrm;
class TIdentifierForm;
class TParLimitsFrm;
class TRootForm;
class TRWParForm;
class TVXDragDropGraphs;
class TVXSimpleObject;
class QToolButton;

class TLinForm : public QWidget {
 public:
  // FormCreate.
  explicit TLinForm(QWidget* Parent = nullptr);
  // FormDestroy.
  ~TLinForm() override;

  QTabWidget* PageControl = nullptr;
  QWidget *tsSteadyCalc = nullptr, *tsFrequencies = nullptr, *tsInitials = nullptr,
          *tsIdentifiers = nullptr, *tsRootLocus = nullptr, *tsStability = nullptr;
  // Railway vehicles: the wheel-rail configuration page and the
  // wheelset-fixation flag.
  QWidget* tsRailWheel = nullptr;
  TRWParForm* RWParForm = nullptr;
  QCheckBox* chkFixWheelsets = nullptr;
  // The contact elements: their switched-on and sticking flags.
  QWidget* tsContacts = nullptr;
  QTabWidget* ContactPages = nullptr;
  QWidget *tsCFrcOnOff = nullptr, *tsSticking = nullptr;
  TListForm *ContactSwitchList = nullptr, *ContactStickList = nullptr;
  QAction *miSaveContactFlags = nullptr, *miReadContactFlags = nullptr;
  // The contact elements of the model object in list order, and the list of
  // their full names the check lists show.
  std::vector<TContFrc*> ContactElements;
  TStringList* ContactNames = nullptr;
  QPushButton* btnSteadyStart = nullptr;
  QGroupBox* gbSteadyProcess = nullptr;
  QLabel *lbProcess = nullptr, *lbError = nullptr, *lbParamValue = nullptr;
  QLineEdit* edParamValue = nullptr;
  QProgressBar* ProgressBar = nullptr;
  QWidget* PanelForEquilibParam = nullptr;
  QWidget* PanelForStabilParam = nullptr;
  QWidget* PanelForIdentifiers = nullptr;
  QLineEdit* ceSubsystem = nullptr;
  QToolButton* ceSubsystemButton = nullptr;
  QPushButton *btnParRead = nullptr, *btnParSave = nullptr;
  QLineEdit *edRelaxation = nullptr, *ceError = nullptr, *ceDXStep = nullptr;
  QSpinBox* seNMaxIteration = nullptr;
  QCheckBox* chkBreakBySingularJacobian = nullptr;
  QPushButton* btnStartVel = nullptr;
  QLineEdit *edParValue = nullptr, *edVelValue = nullptr;
  QProgressBar* VelProgressBar = nullptr;

  TParLimitsFrm* ParLimits = nullptr;
  TFrequencyFrm* FrequencyFrm = nullptr;
  TRootForm* RootForm = nullptr;
  TAutoCoordForm* CoordForm = nullptr;
  TIdentifierForm* IdentForm = nullptr;
  // The model object whose identifiers the identifier page shows.
  TVXSimpleObject* IdentObject = nullptr;
  QPointer<TVXDragDropGraphs> StabilityWindow;
  bool Busy = false;
  bool CloseRequested = false;
  // The step-start state: per subsystem of tree 1 its coordinates and
  // velocities.
  std::vector<std::vector<double>> StartQ, StartV;
  // Called after every point of an equilibrium study has reached the graph
  // windows and after every step of the critical-speed study (Point from 0).
  std::function<void(int32_t Point)> OnPointDone;

  void PageControlChange(int Index);
  void btnSteadyStartClick();
  void RunSteadyState();
  void RestoreSteadyStartState();
  void SaveSteadyStartState();
  void btnStartVelClick();
  // The vehicle's wheelset-fixation flag := checked.
  void chkFixWheelsetsClick();
  // The element picker over the tree of model objects under ceSubsystem.
  void ceSubsystemButtonClick();
  // A model object picked: its dotted name and its identifiers.
  void SubsystemSelected(TVXSimpleObject* Object);
  // The mode animation can start only while animation windows are open.
  void FormActivate();
  // The check lists of the model object's contact elements (the page is
  // hidden when there are none).
  void BuildContactLists();
  // The check marks into the elements' switched-on and sticking flags.
  void ApplyContactSwitches();
  void ApplyContactSticking();
  // The switched-on flags into a .chc file chosen in the save dialog (one
  // byte per element, 1 on, 0 off).
  void SaveContactFlags();
  // The switched-on flags from a .chc file chosen in the open dialog; a file
  // of another length (text 65) or one that cannot be read (text 462)
  // changes nothing.
  void ReadContactFlags();
  void btnParReadClick();
  void btnParSaveClick();
  void edRelaxationButtonClick();
  void chkBreakBySingularJacobianClick();
  void seNMaxIterationChange();
  void ceErrorChange();
  void ceDXStepChange();
  // The close of the window: false (refused, close requested) while a
  // calculation or the mode animation runs.
  bool FormClose();

 protected:
  void closeEvent(QCloseEvent* E) override;
  void changeEvent(QEvent* E) override;

 private:
  bool Closed = false;
};

// The open linear analysis window; null while none exists.
extern TLinForm* LinForm;

// Opens the linear analysis window of the open model (as a child of the
// main window when there is one).
TLinForm* OpenLinearAnalysis();
