/*
 * Builds the linear analysis window, a set of pages over one simulated model, and runs its
 * equilibrium search and its critical speed study, each for a single point or over a range of an
 * identifier. One ParLimits panel supplies the identifier, limits and point count and is moved
 * from page to page. Long runs pump messages, so Busy marks them and a close request meanwhile is
 * refused and only raises CloseRequested, which ends the parameter loops. AnalysisMode, the run
 * state and the state of tree 1 are shared with the solver, so a run has to put back what it
 * changed.
 */
#include "analysis/linear/ui/LinForm.h"
#include "platform/QtText.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>

#include "analysis/linear/ui/FrequencyFrm.h"
#include "analysis/linear/ui/LinRailway.h"
#include "analysis/linear/ui/ParLimitsFrm.h"
#include "analysis/linear/ui/RootForm.h"
#include "apps/common/ui/ElemListFrm.h"
#include "apps/common/ui/ListForm.h"
#include "elementbase/ReadUtil.h"
#include "elementbase/ui/IdentFrm.h"
#include "foundation/Globals.h"
#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "foundation/ui/FileDialogs.h"
#include "graphics3d/animation/ui/IntAnimationWindow.h"
#include "graphics3d/animation/ui/TrajectoryWindow.h"
#include "graphs/plot/ui/VXDragDropGraphs.h"
#include "model/Contacts.h"
#include "model/VXObject.h"
#include "platform/KeyBuffer.h"
#include "platform/Messages.h"
#include "sim/analysis/Equilibrium.h"
#include "sim/analysis/LinearAnalysis.h"
#include "sim/binding/IdentifierChanges.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SubsystemTrees.h"
#include "sim/shell/CustomControlPanel.h"
#include "sim/shell/ui/CoordFrm.h"
#include "sim/shell/ui/DmSimulation.h"
#include "sim/shell/ui/SimulationForm.h"
#include "sim/solvers/ParFile.h"
#include "sim/solvers/RunState.h"
#include "sim/solvers/StateFiles.h"
#include "sim/solvers/ui/IntegrationForm.h"

// Set by the constructor and cleared by the destructor if it still points to that window.
// OpenLinearAnalysis relies on it to keep a single window.
TLinForm* LinForm = nullptr;

namespace {

double NumberOf(const QLineEdit* E, double Default) {
  bool Ok = false;
  const double X = E->text().trimmed().toDouble(&Ok);
  return Ok ? X : Default;
}

bool KeyWaitingLinForm() {
  const auto K = TKeyBuffer::Instance().PeekKey();
  return K && K->Kind == TInputKind::KeyDown;
}

QWidget* Page(QTabWidget* Tabs, const char* Caption) {
  auto* P = new QWidget(Tabs);
  Tabs->addTab(P, U(Caption));
  return P;
}

// A hidden tab keeps its index and its widgets, so code that fills a hidden page goes on working.
void SetPageVisible(QTabWidget* Tabs, QWidget* Page, bool Visible) {
  Tabs->setTabVisible(Tabs->indexOf(Page), Visible);
}

// The result can be null, and the callers test it before use.
TVXSimpleObject* Model() { return MainObject.Model(); }

std::string ModelFolderPath() {
  return (std::filesystem::path(ModelsFolder) / CurrentModelName).string();
}

}  // namespace

// The helper forms are created hidden and their panels are placed on the pages, so this window
// shows the panels while the forms keep the logic. Which pages appear depends on the model having
// identifiers, being a railway model and having contact forces.
TLinForm::TLinForm(QWidget* Parent) : QWidget(Parent) {
  setWindowTitle(U("Линейный анализ"));
  LinForm = this;
  auto* Main = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);
  Main->addWidget(PageControl);

  // The equilibrium page.
  tsSteadyCalc = Page(PageControl, "Равновесие");
  auto* SV = new QVBoxLayout(tsSteadyCalc);
  auto* SubRow = new QHBoxLayout;
  SubRow->addWidget(new QLabel(Q(LoadString(428)), tsSteadyCalc));
  ceSubsystem = new QLineEdit(tsSteadyCalc);
  ceSubsystem->setReadOnly(true);
  SubRow->addWidget(ceSubsystem);
  ceSubsystemButton = new QToolButton(tsSteadyCalc);
  ceSubsystemButton->setText("...");
  SubRow->addWidget(ceSubsystemButton);
  btnParRead = new QPushButton(U("Читать .par"), tsSteadyCalc);
  btnParSave = new QPushButton(U("Записать .par"), tsSteadyCalc);
  SubRow->addWidget(btnParRead);
  SubRow->addWidget(btnParSave);
  SV->addLayout(SubRow);
  auto* Settings = new QGridLayout;
  Settings->addWidget(new QLabel(U("Релаксация"), tsSteadyCalc), 0, 0);
  edRelaxation = new QLineEdit(tsSteadyCalc);
  Settings->addWidget(edRelaxation, 0, 1);
  Settings->addWidget(new QLabel(U("Точность"), tsSteadyCalc), 0, 2);
  ceError = new QLineEdit(tsSteadyCalc);
  Settings->addWidget(ceError, 0, 3);
  Settings->addWidget(new QLabel(U("Шаг dX"), tsSteadyCalc), 1, 0);
  ceDXStep = new QLineEdit(tsSteadyCalc);
  Settings->addWidget(ceDXStep, 1, 1);
  Settings->addWidget(new QLabel(U("Число итераций"), tsSteadyCalc), 1, 2);
  seNMaxIteration = new QSpinBox(tsSteadyCalc);
  seNMaxIteration->setRange(0, 1000000);
  Settings->addWidget(seNMaxIteration, 1, 3);
  chkBreakBySingularJacobian =
      new QCheckBox(U("Прерывать при вырожденной матрице Якоби"), tsSteadyCalc);
  Settings->addWidget(chkBreakBySingularJacobian, 2, 0, 1, 4);
  SV->addLayout(Settings);
  PanelForEquilibParam = new QWidget(tsSteadyCalc);
  SV->addWidget(PanelForEquilibParam);
  gbSteadyProcess = new QGroupBox(tsSteadyCalc);
  auto* GP = new QGridLayout(gbSteadyProcess);
  lbProcess = new QLabel(gbSteadyProcess);
  lbError = new QLabel(gbSteadyProcess);
  lbError->setToolTip(U("Погрешность расчета координат в положении равновесия"));
  lbParamValue = new QLabel(U("Значение параметра"), gbSteadyProcess);
  edParamValue = new QLineEdit(gbSteadyProcess);
  edParamValue->setReadOnly(true);
  ProgressBar = new QProgressBar(gbSteadyProcess);
  ProgressBar->setRange(0, 100);
  GP->addWidget(lbProcess, 0, 0);
  GP->addWidget(lbError, 0, 1);
  GP->addWidget(lbParamValue, 1, 0);
  GP->addWidget(edParamValue, 1, 1);
  GP->addWidget(ProgressBar, 2, 0, 1, 2);
  SV->addWidget(gbSteadyProcess);
  btnSteadyStart = new QPushButton(U("Выполнить расчет"), tsSteadyCalc);
  SV->addWidget(btnSteadyStart);
  SV->addStretch(1);
  // These three appear just for an equilibrium study of two points or more; RunSteadyState shows
  // them and hides them again at its end.
  for (QWidget* W : {static_cast<QWidget*>(lbParamValue), static_cast<QWidget*>(edParamValue),
                     static_cast<QWidget*>(ProgressBar)})
    W->hide();

  tsFrequencies = Page(PageControl, "Частоты");
  tsInitials = Page(PageControl, "Начальные условия");
  tsIdentifiers = Page(PageControl, "Идентификаторы");
  tsRootLocus = Page(PageControl, "Годограф");
  tsStability = Page(PageControl, "Устойчивость");
  auto* StV = new QVBoxLayout(tsStability);
  PanelForStabilParam = new QWidget(tsStability);
  StV->addWidget(PanelForStabilParam);
  auto* Vel = new QGroupBox(tsStability);
  auto* VG = new QGridLayout(Vel);
  edParValue = new QLineEdit(Vel);
  edParValue->setReadOnly(true);
  edVelValue = new QLineEdit(Vel);
  edVelValue->setReadOnly(true);
  VelProgressBar = new QProgressBar(Vel);
  VelProgressBar->setRange(0, 100);
  VelProgressBar->setValue(0);
  btnStartVel = new QPushButton(U("Выполнить расчет"), Vel);
  VG->addWidget(edParValue, 0, 0);
  VG->addWidget(new QLabel(U("Критическая скорость"), Vel), 0, 1);
  VG->addWidget(edVelValue, 0, 2);
  VG->addWidget(VelProgressBar, 1, 0, 1, 3);
  VG->addWidget(btnStartVel, 2, 0, 1, 3);
  StV->addWidget(Vel);
  StV->addStretch(1);

  tsRailWheel = Page(PageControl, "Колесо/Рельс");
  chkFixWheelsets = new QCheckBox(U("Закрепить колесные пары"), Vel);
  VG->addWidget(chkFixWheelsets, 3, 0, 1, 3);
  tsContacts = Page(PageControl, "Контактные силы");
  ContactPages = new QTabWidget(tsContacts);
  (new QVBoxLayout(tsContacts))->addWidget(ContactPages);
  tsCFrcOnOff = Page(ContactPages, "Вкл./Выкл.");
  tsSticking = Page(ContactPages, "Сцепление");
  for (auto [List, Host] :
       {std::pair{&ContactSwitchList, tsCFrcOnOff}, std::pair{&ContactStickList, tsSticking}}) {
    auto* L = new TListForm(Host);
    // Qt::Widget clears the window flags, so the list form lies inside its tab as a plain child.
    L->setWindowFlags(Qt::Widget);
    L->Panel2->hide();
    L->PlainNames = true;
    (new QVBoxLayout(Host))->addWidget(L);
    *List = L;
  }
  ContactSwitchList->OnCheck = [this](QListWidget*) { ApplyContactSwitches(); };
  ContactStickList->OnCheck = [this](QListWidget*) { ApplyContactSticking(); };
  ContactSwitchList->PopupMenu1->addSeparator();
  miSaveContactFlags = ContactSwitchList->PopupMenu1->addAction(Q(LoadString(421)));
  miReadContactFlags = ContactSwitchList->PopupMenu1->addAction(Q(LoadString(422)));
  connect(miSaveContactFlags, &QAction::triggered, this, [this] { SaveContactFlags(); });
  connect(miReadContactFlags, &QAction::triggered, this, [this] { ReadContactFlags(); });

  // FormCreate: the control panel's player waits while the analysis moves
  // the model; the frame, the flags, the registration.
  if (auto* Player = dynamic_cast<QWidget*>(RunTimeControlPanel().Player))
    Player->setEnabled(false);
  ParLimits = new TParLimitsFrm(this);
  ParLimits->hide();
  if (dmSimulation != nullptr) dmSimulation->RegisterWindow(this);

  // The form stays hidden as the object behind the panel. Adding DataPanel to the page's layout
  // gives it a new parent.
  FrequencyFrm = new TFrequencyFrm(this);
  FrequencyFrm->hide();
  (new QVBoxLayout(tsFrequencies))->addWidget(FrequencyFrm->DataPanel);
  FrequencyFrm->OnCloseOwner = [this] { close(); };

  CoordForm = new TAutoCoordForm(tsInitials);
  (new QVBoxLayout(tsInitials))->addWidget(CoordForm);

  // The identifier window in its tool mode, hidden: its panel is the page's
  // content. Its edits reach the libraries, and its tool menu carries an
  // identifier into the other subsystems (all of them, or those chosen).
  PanelForIdentifiers = new QWidget(tsIdentifiers);
  (new QVBoxLayout(tsIdentifiers))->addWidget(PanelForIdentifiers);
  IdentForm = new TIdentifierForm(this);
  IdentForm->hide();
  IdentForm->SetMode(1);
  // With dmSimulation present the change is announced through it, otherwise straight through the
  // global function. The callback below follows the same rule.
  IdentForm->OnListChanged = [](TIdentifierList*) {
    if (dmSimulation != nullptr)
      dmSimulation->IdentifiersChanged();
    else
      ::IdentifiersChanged();
  };
  IdentForm->OnIdentMessage = [](int32_t) {
    if (dmSimulation != nullptr)
      dmSimulation->IdentifiersChanged();
    else
      ::IdentifiersChanged();
  };
  IdentForm->OnAssignAll = [](const std::string& Name, TIdentifier*, double Value) {
    if (dmSimulation != nullptr) dmSimulation->SetIdentifierEverywhere(Name, Value);
  };
  IdentForm->OnAssignSelected = [this](const std::string& Name, TIdentifier*, double Value) {
    // IdentObject is the subsystem whose list the panel shows; until one is known the model itself
    // stands in.
    TVXObject* Shown = IdentObject != nullptr ? IdentObject : Model();
    if (dmSimulation != nullptr) dmSimulation->SetIdentifierInSubsystems(Name, Shown, Value);
  };
  IdentForm->CanAssign = [](const std::string& Name) {
    return dmSimulation != nullptr && dmSimulation->IdentifierInSeveralSubsystems(Name);
  };
  auto* IdentLayout = new QVBoxLayout(PanelForIdentifiers);
  IdentLayout->setContentsMargins(0, 0, 0, 0);
  IdentForm->ParentPanel->setParent(PanelForIdentifiers);
  IdentLayout->addWidget(IdentForm->ParentPanel);
  IdentForm->ParentPanel->show();
  IdentObject = Model();
  if (Model() != nullptr && Model()->Identifiers)
    IdentForm->SetIdentifierList(Model()->Identifiers.get());

  PageControl->setCurrentIndex(0);
  if (Model() != nullptr) {
    ceSubsystem->setText(Q(Model()->GetName()));
    ceSubsystem->setToolTip(Q(LoadString(428) + ": " + Model()->GetName()));
  }
  const bool HasIdentifiers =
      Model() != nullptr && Model()->Identifiers && Model()->Identifiers->Count() > 0;
  // Without identifiers there is nothing to vary, so the root locus and identifier pages and the
  // process box are hidden. RootForm then stays null, which the other methods test for.
  if (HasIdentifiers) {
    RootForm = new TRootForm(this);
    RootForm->hide();
    (new QVBoxLayout(tsRootLocus))->addWidget(RootForm->ControlPanel);
    RootForm->Frame = ParLimits;
    // RootForm gets the addresses of this window's flags, so both work on the same Busy and
    // CloseRequested and FormClose needs no separate question.
    RootForm->OwnerBusy = &Busy;
    RootForm->OwnerCloseRequested = &CloseRequested;
    RootForm->OnCloseOwner = [this] { close(); };
  } else {
    SetPageVisible(PageControl, tsRootLocus, false);
    SetPageVisible(PageControl, tsIdentifiers, false);
    gbSteadyProcess->hide();
  }
  // The settings of the search as they stand.
  edRelaxation->setText(QString::number(EqRelaxation, 'g', 10));
  ceError->setText(QString::number(EqError, 'g', 10));
  ceDXStep->setText(QString::number(EqDXStep, 'g', 10));
  seNMaxIteration->setValue(EqNMaxIteration);
  chkBreakBySingularJacobian->setChecked(EqBreakBySingularJacobian);
  SetPageVisible(PageControl, tsStability, IsRailwayModel);
  SetPageVisible(PageControl, tsRailWheel, IsRailwayModel);
  if (IsRailwayModel) {
    RWParForm = DockRailwayForm(tsRailWheel);
    // Without a run before, the wheels would carry nothing.
    PrepareRailwayVehicle();
    chkFixWheelsets->setChecked(WheelsetsFixed());
  }
  chkFixWheelsets->setVisible(IsRailwayModel);
  ParLimits->MoveDataPanel(PanelForEquilibParam);
  ParLimits->SetVariableListVisible(true);
  // Both FormClose and the destructor clear this flag, since the window can also be destroyed
  // without a close event.
  LinearAnalysisOpen = true;
  BuildContactLists();

  // The signals are connected after the fields have their first values. Earlier, setting the
  // current page, the check boxes or the spin box above would already run the handlers and write
  // back into the model.
  connect(PageControl, &QTabWidget::currentChanged, this, [this](int i) { PageControlChange(i); });
  connect(btnSteadyStart, &QPushButton::clicked, this, [this] { btnSteadyStartClick(); });
  connect(btnStartVel, &QPushButton::clicked, this, [this] { btnStartVelClick(); });
  connect(ceSubsystemButton, &QToolButton::clicked, this, [this] { ceSubsystemButtonClick(); });
  OpenPickerOnClick(ceSubsystem, [this] { ceSubsystemButtonClick(); });
  connect(btnParRead, &QPushButton::clicked, this, [this] { btnParReadClick(); });
  connect(btnParSave, &QPushButton::clicked, this, [this] { btnParSaveClick(); });
  connect(edRelaxation, &QLineEdit::editingFinished, this, [this] { edRelaxationButtonClick(); });
  connect(ceError, &QLineEdit::editingFinished, this, [this] { ceErrorChange(); });
  connect(ceDXStep, &QLineEdit::editingFinished, this, [this] { ceDXStepChange(); });
  connect(seNMaxIteration, &QSpinBox::valueChanged, this, [this] { seNMaxIterationChange(); });
  connect(chkBreakBySingularJacobian, &QCheckBox::toggled, this,
          [this] { chkBreakBySingularJacobianClick(); });
  connect(chkFixWheelsets, &QCheckBox::toggled, this, [this] { chkFixWheelsetsClick(); });
}

void TLinForm::chkFixWheelsetsClick() { SetWheelsetsFixed(chkFixWheelsets->isChecked()); }

TLinForm::~TLinForm() {
  // The check lists leave their last names list to the form.
  FreeElemList(ContactNames);
  LinearAnalysisOpen = false;
  if (LinForm == this) LinForm = nullptr;
  SteadyParameter = 0;
  if (auto* Player = dynamic_cast<QWidget*>(RunTimeControlPanel().Player)) Player->setEnabled(true);
}

// Stops a running mode animation, prepares the page that was opened and moves the shared parameter
// panel to it, so an identifier and limits chosen on one page hold on the next.
void TLinForm::PageControlChange(int Index) {
  FrequencyFrm->Animating = false;
  QWidget* P = PageControl->widget(Index);
  ParLimits->SetVariableListVisible(P == tsSteadyCalc);
  if (P == tsFrequencies) {
    // The frequencies are calculated on every visit, because an equilibrium search or a changed
    // identifier may have altered the model since the last one.
    if (!FrequencyFrm->Compute()) {
      ShowMessageBox(LoadString(121), mtInformation, {mbOK});
      // Changing the page emits currentChanged, so this method runs again for the equilibrium page
      // and moves the panel and resets the drawing mode there. Nothing is left for the outer call.
      PageControl->setCurrentWidget(tsSteadyCalc);
      return;
    }
  } else if (P == tsInitials) {
    SetJointDrawMode(1);
    if (!TreeList.empty()) SetTreeFixation(1, 0);
    CoordForm->FillGrid();
    CoordForm->ShowCurrentValues();
  } else if (P == tsRootLocus && RootForm != nullptr) {
    RootForm->Prepare();
    ParLimits->MoveDataPanel(RootForm->PanelForParam);
  } else if (P == tsStability) {
    ParLimits->MoveDataPanel(PanelForStabilParam);
  } else if (P == tsSteadyCalc) {
    ParLimits->MoveDataPanel(PanelForEquilibParam);
  }
  // The joint drawing mode belongs to the initial conditions page, so leaving for another page has
  // to switch it off.
  if (P != tsInitials) SetJointDrawMode(0);
}

// Busy covers the whole run, so FormClose refuses meanwhile. It has to be false again before the
// delayed close(), which would otherwise be refused once more.
void TLinForm::btnSteadyStartClick() {
  btnSteadyStart->setEnabled(false);
  Busy = true;
  lbError->clear();
  RunSteadyState();
  Busy = false;
  if (CloseRequested) {
    close();
    return;
  }
  btnSteadyStart->setEnabled(true);
}

// The entries follow the order of the tree's members, which RestoreSteadyStartState uses to find
// the subsystem again. A study calls this twice: before the run, and again at the first
// equilibrium.
void TLinForm::SaveSteadyStartState() {
  StartQ.clear();
  StartV.clear();
  if (TreeList.empty()) return;
  for (int32_t s : TreeList[0]->Members) {
    StartQ.push_back(SimSubsystems[size_t(s)]->Coords);
    StartV.push_back(SimSubsystems[size_t(s)]->Velocities);
  }
}

void TLinForm::RestoreSteadyStartState() {
  if (TreeList.empty()) return;
  const auto& M = TreeList[0]->Members;
  for (size_t k = 0; k < M.size() && k < StartQ.size(); ++k) {
    TSimSubsystem& S = *SimSubsystems[size_t(M[k])];
    S.Coords = StartQ[k];
    S.Velocities = StartV[k];
    // The copies of the previous step as well.
    S.PredictorCoords = StartQ[k];
    S.PredictorVelocities = StartV[k];
  }
}

// Finds the equilibrium at the present identifier value and then, for two or more points, walks
// from Left to Right and searches again at each value. A failure, a confirmed key press or a close
// request leaves the loop but still reaches the common end, which restores the state and the
// settings.
void TLinForm::RunSteadyState() {
  // The whole run state is copied and written back at the end, so switching Reactions on below
  // lasts for this run only.
  const TRunState SavedRun = RunState;
  RunState.Running = false;
  RunState.Pause = false;
  AnalysisMode = 3;
  TIdentifier* Id = ParLimits->Identifier;
  const double a = Id != nullptr ? Id->GetValue() : 0.0;
  // Every run saves the state it starts from, so that a run whose result
  // is not to be kept puts it back, a single equilibrium as well as a study.
  SaveSteadyStartState();
  // A study overwrites StartQ and StartV with its first equilibrium, so the state from before the
  // run needs copies of its own.
  const std::vector<std::vector<double>> RunStartQ = StartQ, RunStartV = StartV;
  // The study handles messages, so a trajectory window may be closed meanwhile. The QPointer then
  // becomes null and its handler is skipped at the end.
  struct TPickHandler {
    QPointer<TIntTrajectoryWindow> Window;
    std::function<void(TBasicElement*)> Handler;
    const void* Owner;
  };
  std::vector<TPickHandler> PickHandlers;
  ParLimits->GetProcessDataExit();
  int32_t N = ParLimits->N;
  double c = 0;
  if (Id != nullptr && N > 0) {
    if (N >= 2) {
      // Both limits are points of the study: Left 10, Right 50 and N 5 give a step of 40 / 4 = 10
      // and the values 10, 20, 30, 40, 50. One point needs no step, which also avoids dividing by
      // zero.
      c = (ParLimits->Right - ParLimits->Left) / (N - 1);
      for (QWidget* W : {static_cast<QWidget*>(ProgressBar), static_cast<QWidget*>(edParamValue),
                         static_cast<QWidget*>(lbParamValue)})
        W->show();
    }
  } else {
    // Without an identifier or a point count this becomes a single equilibrium. Id may therefore
    // be null only when N is 1, and the study below uses it untested.
    ParLimits->SetPointCount(1);
    N = 1;
  }
  const TErrorLabel Label = [this](const std::string& T) { lbError->setText(Q(T)); };
  lbProcess->setText(Q(LoadString(93)));
  // Subsystem 1 alone decides. For a linear one AtEquilibrium sets the restart flag but calculates
  // no accelerations or reactions.
  const bool Nonlinear = SubsystemCount >= 1 && !SimSubsystems[1]->Linear;
  auto AtEquilibrium = [&] {
    // Accelerations and reactions that belong to the equilibrium.
    if (!TreeList.empty()) TreeList[0]->Restart = 1;
    if (Nonlinear && UserVars != nullptr) {
      UserVars->KinemCalculation = 1;
      CalcTreeRightHandSides(false, 1);
      MainObject.CalcReactions();
    }
  };
  if (CalcEquilibrium(1, true, false, false, &Label, true, true)) {
    RunState.Reactions = true;
    if (N > 1) {
      // From here on a restore leads to the equilibrium just found, at the identifier's old value,
      // and no longer to the state before the run.
      SaveSteadyStartState();
      // Old curves go first, so the graph windows hold just the points that this study appends.
      for (TVXVarGraphs* W : RegisteredGraphWindows()) W->ClearValues(false);
      // The trajectory windows neither draw the study's points nor show a
      // picked body's information while it runs.
      for (TIntTrajectoryWindow* W : TrajectoryWindows()) {
        W->ClearTrajectories();
        if (W->OnElementPick) PickHandlers.emplace_back(W, W->OnElementPick, W->ElementPickOwner);
        W->SetOnElementPick(nullptr);
      }
      double e = ParLimits->Left;
      Id->SetValue(e);
      ParLimits->ApplyToLinkedIdentifiers();
      // A key pressed before the study must not count as a wish to stop it.
      TKeyBuffer::Instance().FlushKeys();
      for (int32_t i = 0; i < N && !CloseRequested; ++i) {
        edParamValue->setText(" p=" + QString::number(e, 'g', 10));
        if (!TreeList.empty()) TreeList[0]->Restart = 1;
        // SteadyParameter carries the value of the current point outside this method; FormClose
        // and the destructor set it back to 0.
        SteadyParameter = e;
        if (!CalcEquilibrium(1, false, false, false, &Label, false, true)) {
          // A failed search may leave the coordinates anywhere, so the model returns to the saved
          // first equilibrium, not to the previous point. The points already appended to the
          // graphs stay.
          RestoreSteadyStartState();
          break;
        }
        AtEquilibrium();
        if (KeyWaitingLinForm()) {
          // The key is removed before the question, or a No would bring the same question at the
          // next point.
          TKeyBuffer::Instance().FlushKeys();
          if (ShowMessageBox(LoadString(84), mtConfirmation, {mbOK, mbNo}) == mrOk) break;
        }
        ProcessMessages();
        AppendGraphWindowsPoints();
        RedrawAllAnimations();
        // Called after the redraw, so a recording receives the picture of the point just found,
        // one frame for each point.
        SaveRecordingFrames();
        if (OnPointDone) OnPointDone(i);
        if (i + 1 < N) {
          // Calculated from Left and not by adding c to e, so rounding errors do not pile up.
          // After the last point the identifier is not advanced and stays at the value just
          // solved.
          e = ParLimits->Left + c * (i + 1);
          Id->SetValue(e);
          ParLimits->ApplyToLinkedIdentifiers();
        }
        // The share is rounded to whole percent: the first of 8 points is 12.5 and shows 13.
        ProgressBar->setValue(int(std::lround((i + 1) * 100.0 / N)));
      }
      ShowMessageBox(LoadString(95), mtInformation, {mbOK});
      FinishRecordings();
    } else {
      AtEquilibrium();
      ShowMessageBox(LoadString(94), mtInformation, {mbOK});
      lbProcess->setText(Q(LoadString(95)));
    }
  }
  // The end, on every path.
  if (!ParLimits->StoreChecked()) {
    // RestoreSteadyStartState reads the members, so the copies from the beginning of the run go
    // back into them first.
    StartQ = RunStartQ;
    StartV = RunStartV;
    RestoreSteadyStartState();
  }
  if (Id != nullptr) {
    if (ParLimits->StoreChecked()) {
      if (Model() != nullptr && Model()->Identifiers)
        IdentForm->SetIdentifierList(Model()->Identifiers.get());
    } else {
      Id->SetValue(a);
      ParLimits->ApplyToLinkedIdentifiers();
    }
  }
  lbProcess->setText(Q(LoadString(95)));
  ProgressBar->setValue(0);
  for (QWidget* W : {static_cast<QWidget*>(ProgressBar), static_cast<QWidget*>(edParamValue),
                     static_cast<QWidget*>(lbParamValue)})
    W->hide();
  // The trajectory windows take the body information on a pick again.
  for (TPickHandler& P : PickHandlers)
    if (P.Window) P.Window->SetOnElementPick(std::move(P.Handler), P.Owner);
  RedrawAllAnimations();
  AnalysisMode = 0;
  RunState = SavedRun;
  MainObject.ResetSubsystems(false);
}

// Finds the critical speed for one value or for a range of values and, for a range, plots speed
// against the parameter. Unlike the equilibrium study, it gives the identifier its old value back
// whatever the store option says.
void TLinForm::btnStartVelClick() {
  // The wheelsets are free for the study; their flag comes back at its end.
  const bool FixedWheelsets = WheelsetsFixed();
  auto RestoreWheelsets = [FixedWheelsets] { SetWheelsetsFixed(FixedWheelsets); };
  SetWheelsetsFixed(false);
  // The loop handles messages, so the controls are disabled to keep a second calculation from
  // being started out of the first.
  setEnabled(false);
  AnalysisMode = 3;
  // The stability search starts from an equilibrium. If none is found, just the mode, the enabled
  // state and the wheelsets need undoing, because Busy and the wait cursor are set further down.
  if (!CalcEquilibrium(1, true, false, false, nullptr, true, true)) {
    AnalysisMode = 0;
    setEnabled(true);
    RestoreWheelsets();
    return;
  }
  AnalysisMode = 2;
  if (qApp) QApplication::setOverrideCursor(Qt::WaitCursor);
  Busy = true;
  ParLimits->GetProcessDataExit();
  TIdentifier* Id = ParLimits->Identifier;
  int32_t N = ParLimits->N;
  double c = 0;
  if (Id != nullptr && N > 0) {
    if (N >= 2) c = (ParLimits->Right - ParLimits->Left) / (N - 1);
  } else {
    ParLimits->SetPointCount(1);
    N = 1;
  }
  const double d = Id != nullptr ? Id->GetValue() : 0.0;
  double e = ParLimits->Left;
  if (Id != nullptr) {
    // With an identifier chosen, even a single point is calculated at Left and not at the
    // identifier's present value, which is kept in d.
    Id->SetValue(e);
    ParLimits->ApplyToLinkedIdentifiers();
  }
  auto SpeedText = [](double v) { return QString::number(v, 'g', 4); };
  if (N > 1) {
    std::vector<float> Param, Speed;
    TKeyBuffer::Instance().FlushKeys();
    for (int32_t i = 1; i <= N && !CloseRequested; ++i) {
      edParValue->setText(" p=" + QString::number(e, 'g', 10));
      Id->SetValue(e);
      ParLimits->ApplyToLinkedIdentifiers();
      const double v = FindStabilityLimit();
      // A negative result means that no limit was found. The study ends there, but the points
      // gathered so far are still plotted.
      if (v < 0) {
        edVelValue->setText(Q(LoadString(816)));
        break;
      }
      Param.push_back(float(e));
      Speed.push_back(float(v));
      edVelValue->setText(SpeedText(v));
      ProcessMessages();
      VelProgressBar->setValue(int(std::lround(i * 100.0 / N)));
      if (OnPointDone) OnPointDone(i - 1);
      // i counts from 1, so this is already the value of the next point: after the first one e is
      // Left + c.
      e = ParLimits->Left + c * i;
    }
    // The window is created for the first study and used again while it exists, so curves of later
    // studies lie beside the earlier ones for comparison.
    if (StabilityWindow == nullptr) {
      auto* W = new TVXDragDropGraphs;
      W->setAttribute(Qt::WA_DeleteOnClose);
      W->setWindowTitle(Q("Vehicle stability " + std::string(Id->Name)));
      W->SetListAlign(1);
      W->resize(560, 380);
      W->ServiceWindow = true;
      StabilityWindow = W;
      if (SimulationForm != nullptr && SimulationForm->MdiArea != nullptr) {
        QMdiSubWindow* Sub = SimulationForm->MdiArea->addSubWindow(W);
        Sub->setAttribute(Qt::WA_DeleteOnClose);
      }
      if (dmSimulation != nullptr) {
        dmSimulation->RegisterWindow(W);
        // The plot window can outlive this form, so the lambda captures nothing of the form and
        // looks up dmSimulation again when it runs.
        connect(W, &QObject::destroyed, [W] {
          if (dmSimulation != nullptr) dmSimulation->UnregisterWindow(W);
        });
      }
    }
    TVXDragDropGraphs* W = StabilityWindow;
    W->BeginUpdate();
    auto* Var = new TCustomGraphVar;
    // The colour after the curves already there; the 16 positions wrap.
    const int32_t Curves = W->VariableCount();
    // The number of curves is taken before the new one is added: the first curve gets colour 1,
    // the sixteenth, with 15 present, colour 0, and the next one colour 1 again.
    Var->SetColor(LinearGraphColors[size_t(((Curves % 16) + 1) % 16)]);
    Var->SetCaption("Velocity");
    for (size_t k = 0; k < Param.size(); ++k) Var->AddPoint(Param[k], Speed[k]);
    W->AddVariable(Var, false);
    W->EndUpdate();
    W->Refresh();
    W->show();
    // The list gets its size with the first curve only, so a size set by hand later is kept.
    if (W->VariableCount() == 1) W->SetListSize(60);
    W->FullView();
    ShowMessageBox(LoadString(95), mtInformation, {mbOK});
  } else {
    const double v = FindStabilityLimit();
    edVelValue->setText(v >= 0 ? SpeedText(v) : Q(LoadString(816)));
  }
  if (Id != nullptr) {
    Id->SetValue(d);
    ParLimits->ApplyToLinkedIdentifiers();
  }
  VelProgressBar->setValue(0);
  RedrawAllAnimations();
  AnalysisMode = 0;
  Busy = false;
  if (qApp) QApplication::restoreOverrideCursor();
  setEnabled(true);
  RestoreWheelsets();
}

namespace {

// The model object and its included subsystems, each a branch of its own.
TStringList* SubsystemTree(TVXSimpleObject* Object) {
  auto* L = new TStringList;
  // The object travels with its entry, which is how the picker's choice is turned back into a
  // subsystem.
  L->Add(Object->GetName() + "#", Object);
  for (auto& [Sub, Kind] : Object->SubsystemObjects()) {
    (void)Kind;
    // The branch's own list begins with an entry for the subsystem itself, so that can be chosen
    // too. The recursion ends at a subsystem that includes no others.
    L->AddBranch(Sub->GetName(), SubsystemTree(Sub));
  }
  return L;
}

}  // namespace

// The picker is shown without blocking, and this method waits by handling messages until it is
// hidden or destroyed. The list has to live that long, because the tree's nodes lead back to its
// objects.
void TLinForm::ceSubsystemButtonClick() {
  if (Model() == nullptr) return;
  TStringList* List = SubsystemTree(Model());
  // The picker may be deleted while the loop below waits; the QPointer then reads as null and ends
  // the loop.
  QPointer<TElemListFrm> Picker = new TElemListFrm(nullptr);
  Picker->SetList(List);
  Picker->OnPick = [this](QTreeWidget* T, bool& Close) {
    auto* Obj = dynamic_cast<TVXSimpleObject*>(
        static_cast<TObject*>(TElemListFrm::NodeData(T->currentItem())));
    // On an entry without a subsystem behind it Close is left untouched, and the present selection
    // stays.
    if (Obj == nullptr) return;
    SubsystemSelected(Obj);
    Close = true;
  };
  Picker->DropDownUnder(ceSubsystem);
  Picker->show();
  while (Picker != nullptr && Picker->isVisible()) ProcessMessages();
  FreeElemList(List);
}

void TLinForm::SubsystemSelected(TVXSimpleObject* Object) {
  if (Object == nullptr || Model() == nullptr) return;
  // The prefix of the object's elements, without its closing point.
  std::string Name = Model()->GetObjectPrefix(Object, true);
  // A prefix such as car.bogie. is shown as car.bogie; an empty one has no last character to look
  // at.
  if (!Name.empty() && Name.back() == '.') Name.pop_back();
  ceSubsystem->setText(Q(Name));
  ceSubsystem->setToolTip(Q(LoadString(428) + ": " + Name));
  IdentObject = Object;
  if (Object->Identifiers) IdentForm->SetIdentifierList(Object->Identifiers.get());
}

// A mode can be shown only in an animation window, so the button depends on one being open. During
// an animation it stays enabled, because the same button stops it.
void TLinForm::FormActivate() {
  FrequencyFrm->StartButton->setEnabled(FrequencyFrm->AnimationWindowCount() > 0 ||
                                        FrequencyFrm->Animating);
}

void TLinForm::changeEvent(QEvent* E) {
  QWidget::changeEvent(E);
  // Qt sends this event for gaining and for losing activation, and just the first is of interest.
  // Animation windows may have been opened or closed in between.
  if (E->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

// Entry i of ContactElements, of the names and of both check lists is the same contact force. The
// methods that apply, save and read the flags rely on this, so an element left out here must be
// left out of them all.
void TLinForm::BuildContactLists() {
  ContactElements.clear();
  TVXSimpleObject* M = Model();
  auto* Names = new TStringList;
  const int32_t Count = M != nullptr ? M->ElementCount(ElementKind::ContactForces, true) : 0;
  for (int32_t i = 0; i < Count; ++i) {
    auto* C = dynamic_cast<TContFrc*>(M->ElementByIndex(i, ElementKind::ContactForces, true));
    if (C == nullptr) continue;
    ContactElements.push_back(C);
    Names->Add(M->FullName(C, true), C);
  }
  SetPageVisible(PageControl, tsContacts, !ContactElements.empty());
  // The check lists hold the old names list until the new one replaces it.
  ContactSwitchList->CheckListBox1->clear();
  ContactStickList->CheckListBox1->clear();
  ContactSwitchList->SetItems(Names);
  // Both check lists share one names list. ContactSwitchList has already replaced the old one, so
  // this list drops its pointer to it before it takes the new names.
  ContactStickList->Items = nullptr;
  ContactStickList->SetItems(Names);
  ContactNames = Names;
  for (size_t i = 0; i < ContactElements.size(); ++i) {
    ContactSwitchList->SetChecked(int32_t(i), ContactElements[i]->SwitchedOn != 0);
    ContactStickList->SetChecked(int32_t(i), ContactElements[i]->Sticking != 0);
  }
}

// Row i belongs to element i. All rows are written, not just the one clicked, and the loop stops
// at the shorter of the two while the list is being filled.
void TLinForm::ApplyContactSwitches() {
  QListWidget* L = ContactSwitchList->CheckListBox1;
  for (size_t i = 0; i < ContactElements.size() && int(i) < L->count(); ++i)
    ContactElements[i]->SwitchedOn = L->item(int(i))->checkState() == Qt::Checked ? 1 : 0;
}

void TLinForm::ApplyContactSticking() {
  QListWidget* L = ContactStickList->CheckListBox1;
  for (size_t i = 0; i < ContactElements.size() && int(i) < L->count(); ++i)
    ContactElements[i]->Sticking = L->item(int(i))->checkState() == Qt::Checked ? 1 : 0;
}

// The ticks are applied first, so the file agrees with what the list shows. The dialog is passed
// as a callback that returns an empty name when it is cancelled.
void TLinForm::SaveContactFlags() {
  ApplyContactSwitches();
  std::vector<int32_t> Flags;
  for (const TContFrc* C : ContactElements) Flags.push_back(C->SwitchedOn != 0 ? 1 : 0);
  SaveByteFlagsFile(Flags, "*.chc", [](const std::string& Filter) {
    TFileDialogRequest R;
    R.Open = false;
    R.Dir = ModelFolderPath();
    R.FileName = CurrentModelName + ".chc";
    R.Filter = Filter + "|" + Filter;
    R.DefaultExt = "chc";
    std::string Chosen;
    return RunFileDialog(R, Chosen) ? Chosen : std::string();
  });
}

// The flags are matched to the contact forces by position alone, so the count has to agree.
// Nothing is changed until the file has been read and the count checked; a file that fails leaves
// the present flags as they were.
void TLinForm::ReadContactFlags() {
  TFileDialogRequest R;
  R.Open = true;
  R.Dir = ModelFolderPath();
  R.FileName = CurrentModelName + ".chc";
  R.Filter = "*.chc|*.chc";
  R.DefaultExt = "chc";
  std::string Chosen;
  if (!RunFileDialog(R, Chosen)) return;
  const std::string Name = std::filesystem::path(Chosen).filename().string();
  std::vector<int32_t> Flags;
  uint8_t Result = 0;
  try {
    Result = ReadByteFlagsFile(Chosen, Flags);
  } catch (const std::exception&) {
    // An exception is treated like any other result than 1, so both end in the same message.
    Result = 0;
  }
  if (Result != 1) {
    ShowMessageBox(FormatText(LoadString(462), {Name}), mtError, {mbOK});
    return;
  }
  if (Flags.size() != ContactElements.size()) {
    ShowMessageBox(FormatText(LoadString(65), {Name}), mtError, {mbOK});
    return;
  }
  for (size_t i = 0; i < Flags.size(); ++i) {
    ContactElements[i]->SwitchedOn = Flags[i] == 1 ? 1 : 0;
    ContactSwitchList->SetChecked(int32_t(i), Flags[i] == 1);
  }
}

// The file can change identifier values behind the panel, so the list is loaded again and the
// change announced as if it had been edited there.
void TLinForm::btnParReadClick() {
  if (Model() == nullptr) return;
  std::string Dir = ModelFolderPath();
  std::string Name = CurrentModelName + ".par";
  if (!OpenFileDialog(Dir, Name, "*.par", "par", true, 0)) return;
  if (!ReadParameterFileSaying(std::filesystem::path(Dir) / Name, *Model())) return;
  IdentForm->SetIdentifierList(Model()->Identifiers.get());
  if (dmSimulation != nullptr)
    dmSimulation->IdentifiersChanged();
  else
    ::IdentifiersChanged();
}

void TLinForm::btnParSaveClick() {
  if (Model() == nullptr) return;
  std::string Dir = ModelFolderPath();
  std::string Name = CurrentModelName + ".par";
  if (!SaveFileDialog(Dir, Name, "*.par", 0)) return;
  SaveParameterFile(std::filesystem::path(Dir) / Name, *Model(), true);
}

// The value is limited to 0.01 to 1 and written back, so the field shows what is used: an entry of
// 3 becomes 1, and text that is not a number brings back the old value.
void TLinForm::edRelaxationButtonClick() {
  EqRelaxation = std::clamp(NumberOf(edRelaxation, EqRelaxation), 0.01, 1.0);
  edRelaxation->setText(QString::number(EqRelaxation, 'g', 10));
}

void TLinForm::chkBreakBySingularJacobianClick() {
  EqBreakBySingularJacobian = chkBreakBySingularJacobian->isChecked();
}

// The spin box goes down to 0, but the search is given at least one iteration.
void TLinForm::seNMaxIterationChange() { EqNMaxIteration = std::max(1, seNMaxIteration->value()); }

// The lower bound keeps a zero or negative tolerance out, which no iteration could be sure to
// meet.
void TLinForm::ceErrorChange() {
  EqError = std::max(1e-20, NumberOf(ceError, EqError));
  ceError->setText(QString::number(EqError, 'g', 10));
}

// Just the magnitude is limited: -0.001 stays as it is, while 0 and anything smaller than 1e-20 in
// size become +1e-20.
void TLinForm::ceDXStepChange() {
  double X = NumberOf(ceDXStep, EqDXStep);
  if (std::fabs(X) < 1e-20) X = 1e-20;
  EqDXStep = X;
  ceDXStep->setText(QString::number(EqDXStep, 'g', 10));
}

// While something runs the close is refused, but the flags are raised so that the loops end by
// themselves; the handlers of the equilibrium search and of the mode animation then call close()
// again. Otherwise the helper forms are closed and the shared state is released.
bool TLinForm::FormClose() {
  if (Busy || FrequencyFrm->Animating || !FrequencyFrm->Idle ||
      (RootForm != nullptr && RootForm->Animating)) {
    CloseRequested = true;
    FrequencyFrm->CloseRequested = true;
    FrequencyFrm->Animating = false;
    if (RootForm != nullptr) RootForm->Animating = false;
    SteadyParameter = 0;
    return false;
  }
  SteadyParameter = 0;
  // A further close can arrive before the window is deleted, and the release below must run once
  // only.
  if (Closed) return true;
  Closed = true;
  FrequencyFrm->FormClose();
  if (RootForm != nullptr) RootForm->FormClose();
  FreeLinearizedMatrices();
  if (dmSimulation != nullptr) dmSimulation->UnregisterWindow(this);
  // The request is posted, not sent, so the main window handles it after this close is over. Qt
  // deletes the event.
  if (SimulationForm != nullptr)
    QCoreApplication::postEvent(SimulationForm, new TRunRequestEvent(RunRequest::CloseForm));
  if (!TreeList.empty()) SetTreeFixation(1, 0);
  LinearAnalysisOpen = false;
  return true;
}

// The deletion is left to the event loop, because the object is still inside its own event handler
// here.
void TLinForm::closeEvent(QCloseEvent* E) {
  if (!FormClose()) {
    E->ignore();
    return;
  }
  E->accept();
  // The main window's sub-window goes with the form (and the form with it).
  if (auto* Sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
    Sub->deleteLater();
  else
    deleteLater();
}

// A second call brings the present window to the front and creates nothing. A new one becomes a
// sub-window when the main window has an MDI area and a top-level window otherwise.
TLinForm* OpenLinearAnalysis() {
  if (LinForm != nullptr) {
    LinForm->show();
    LinForm->raise();
    return LinForm;
  }
  auto* F = new TLinForm;
  if (SimulationForm != nullptr && SimulationForm->MdiArea != nullptr) {
    QMdiSubWindow* Sub = SimulationForm->MdiArea->addSubWindow(F);
    Sub->setAttribute(Qt::WA_DeleteOnClose);
  }
  F->show();
  return F;
}
