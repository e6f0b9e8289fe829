/*
 * Drives a response-surface task from the choice of the model to the finished surface. SetProject
 * ties the window to a project, and a switch of the main tab rebuilds the shown page from the
 * project's state, so the widgets hold little of their own. Start checks and saves the project,
 * then runs it; the run reports back through OnProgress, which moves the gauge and sets the
 * buttons. With the hierarchy in use, the key points are evaluated before the approximation is
 * computed, and the surface page gets the project last. Locked and the project's Running flag hold
 * back the handlers that would change the task.
 */
#include "optimisation/project/ui/PrelimForm.h"
#include "platform/MessagesHeld.h"
#include "platform/QtText.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <system_error>

#include "elementbase/ui/IdentFrm.h"
#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "model/VXObject.h"
#include "multivariant/ui/FinishConditionForm.h"
#include "multivariant/ui/NewProjectDialog.h"
#include "multivariant/ui/ProjectPickers.h"
#include "multivariant/ui/ProjectWindowFrame.h"
#include "optimisation/hierarchy/ui/newahp_StructureForm.h"
#include "optimisation/project/PreliminaryAnalysis.h"
#include "optimisation/project/TaskRun.h"
#include "optimisation/project/ui/SurfaceExport.h"
#include "optimisation/project/ui/TaskPages.h"
#include "platform/Messages.h"
#include "platform/ui/HostedWindow.h"
#include "railway/ui/RWParForm.h"
#include "sim/shell/ShellState.h"
#include "sim/shell/SimulatorOptions.h"
#include "sim/shell/ui/CoordFrm.h"
#include "sim/shell/ui/DmSimulation.h"
#include "sim/shell/ui/SimulationForm.h"
#include "sim/solvers/ParFile.h"
#include "sim/solvers/ui/LinSolverForm.h"
#include "sim/solvers/ui/NonLinSolverForm.h"
#include "sim/variables/ui/windows/VarListForm.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t TextRun = 20019;
constexpr int32_t TextContinue = 20020;
constexpr int32_t TextComputed = 20024;
constexpr int32_t TextNotComputed = 20031;
constexpr int32_t TextPartly = 20032;
constexpr int32_t TextAllComputed = 20033;
constexpr int32_t TextClearResults = 20034;
constexpr int32_t TextDuplicate = 20334;
constexpr int32_t TextSaveBeforeClose = 20346;
constexpr int32_t TextTwoParametersPrelimForm = 20347;
constexpr int32_t TextComputeFirst = 20352;
constexpr int32_t TextReplayNow = 20353;
constexpr int32_t TextReplayed = 20354;
constexpr int32_t TextNotReplayed = 20356;
constexpr int32_t TextCaptionPrelimForm = 20376;
constexpr int32_t TextNoHierarchy = 20379;
constexpr int32_t TextIncomplete = 20380;

int32_t Ask(int32_t Text, TMsgDlgType Type, TMsgDlgButtons Buttons) {
  return ShowMessageBox(LoadString(Text), Type, Buttons);
}

// A QPointer turns null by itself when its window is destroyed, so the installed commands are not
// left with a dangling pointer.
QPointer<QWidget> FOpenWindowPrelimForm;

}  // namespace

// Builds the pages with no project attached. The handlers connected here can therefore fire before
// SetProject, which is why they begin with a test of Project.
TFormPreliminaryAnalysis::TFormPreliminaryAnalysis(QWidget* Owner)
    : TTaskProjectWindow(Owner, {"Аппроксимация поверхности отклика",
                                 {".var", ".fix"},
                                 &TSimulatorOptions::LastApproxPathes,
                                 &TSimulationForm::MRUManagerPreOpt}) {
  connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });

  // Description page.
  tsGeneral = new QWidget;
  auto* G = new QVBoxLayout(tsGeneral);
  auto* GB = new QHBoxLayout;
  btnGeneralSave = HintedButton(tsGeneral, "Сохранить", "Сохранить проект");
  btnClearResults = HintedButton(tsGeneral, "Удалить результаты", "Удалить результаты расчетов");
  GB->addWidget(btnGeneralSave);
  GB->addWidget(btnClearResults);
  GB->addStretch();
  G->addLayout(GB);
  AddModelRow(G, "Модель для аппроксимации (Alt+Down)", "Выберите модель для аппроксимации");
  LabelDir = AddCaptionedLabel(tsGeneral, G, "Каталог:");
  LabelStatus = AddCaptionedLabel(tsGeneral, G, "Статус:");
  connect(btnGeneralSave, &QToolButton::clicked, this, [this] { btnGeneralSaveClick(); });
  connect(btnClearResults, &QToolButton::clicked, this, [this] { btnClearResultsClick(); });

  AddTaskPages(
      G, "Добавить параметр", {"Параметр", "Диапазон"},
      [this](const std::string& Name) { ParameterPicked(Name); }, &PanelForIdentifiers);
  PageControlMain->addTab(tsGeneral, "Описание");

  // Run page.
  tsRun = new QWidget;
  auto* R = new QVBoxLayout(tsRun);
  auto* RB = new QHBoxLayout;
  lbProgress = new QLabel(tsRun);
  Gauge = new QProgressBar(tsRun);
  // The bar shows counts instead of a percentage: 7 of 25 points reads as 7/25.
  Gauge->setFormat("%v/%m");
  AddRunButtons(tsRun);
  RB->addWidget(lbProgress);
  RB->addWidget(Gauge, 1);
  RB->addWidget(btnStart);
  RB->addWidget(btnStop);
  R->addLayout(RB);
  auto* Prot = new QGroupBox("Протокол выполнения основных расчетов", tsRun);
  AddProtocol(Prot, "miClearProtocol");
  R->addWidget(Prot, 1);
  PageControlMain->addTab(tsRun, "Выполнение");

  // Goal page.
  tsGoalFunction = new QWidget;
  auto* GF = new QVBoxLayout(tsGoalFunction);
  PanelAHPIsInUse = new QWidget(tsGoalFunction);
  GF->addWidget(PanelAHPIsInUse, 1);
  PanelAHPIsNotInUse = new QWidget(tsGoalFunction);
  auto* NU = new QHBoxLayout(PanelAHPIsNotInUse);
  NU->addWidget(new QLabel("  Использование МАИ было выключено", PanelAHPIsNotInUse));
  btnTurnOnAHP = new QPushButton("Включить МАИ", PanelAHPIsNotInUse);
  NU->addWidget(btnTurnOnAHP);
  NU->addStretch();
  GF->addWidget(PanelAHPIsNotInUse);
  // The two panels stand for the two values of UseHierarchy and are shown one at a time;
  // ShowGoalPage switches them.
  PanelAHPIsNotInUse->hide();
  PageControlMain->addTab(tsGoalFunction, "Целевая функция");
  connect(btnTurnOnAHP, &QPushButton::clicked, this, [this] { btnTurnOnAHPClick(); });

  // Results page.
  tsResults = new QWidget;
  auto* RS = new QVBoxLayout(tsResults);
  PageControlResults = new QTabWidget(tsResults);
  RS->addWidget(PageControlResults);
  tsResultsRunXVA = new QWidget;
  auto* X = new QVBoxLayout(tsResultsRunXVA);
  LabelXVAShouldBeDone = new QLabel(tsResultsRunXVA);
  GaugeXVA = new QProgressBar(tsResultsRunXVA);
  auto* XB = new QHBoxLayout;
  btnRunXVA = new QPushButton("Запустить XVA", tsResultsRunXVA);
  btnRunAHP = new QPushButton("Выполнить МАИ", tsResultsRunXVA);
  XB->addWidget(btnRunXVA);
  XB->addWidget(btnRunAHP);
  XB->addStretch();
  X->addWidget(LabelXVAShouldBeDone);
  X->addWidget(GaugeXVA);
  X->addLayout(XB);
  X->addStretch();
  PageControlResults->addTab(tsResultsRunXVA, "Выполнение XVA");
  tsResultsReport = new QWidget;
  auto* RR = new QVBoxLayout(tsResultsReport);
  RR->addWidget(new QPlainTextEdit(tsResultsReport));
  PageControlResults->addTab(tsResultsReport, "Отчет");
  // Index 1 is the report tab, so this has to come after that tab is added. Hiding keeps its
  // index, and the surface tab follows as index 2.
  PageControlResults->setTabVisible(1, false);
  tsResultsSurface = new TSurfacePage;
  PageControlResults->addTab(tsResultsSurface, "Поверхность");
  PageControlMain->addTab(tsResults, "Результаты");
  connect(btnRunXVA, &QPushButton::clicked, this, [this] { btnRunXVAClick(); });
  connect(btnRunAHP, &QPushButton::clicked, this, [this] { btnRunAHPClick(); });

  AddUnbuiltHierarchyPage();

  // The functional of variables: MaxAbs when loaded.
  const int MaxAbs = tsResultsSurface->cbFunctionalName->findText("MaxAbs");
  // findText gives -1 when the name is not in the list, and the box then keeps its current item.
  // The names are filled in by the constructor of TSurfacePage, so the page has to exist by now.
  if (MaxAbs >= 0) tsResultsSurface->cbFunctionalName->setCurrentIndex(MaxAbs);

  PageControlResults->setCurrentIndex(0);
  FinishBuilding();
}

// Takes the window apart in a fixed order: the variable list first, then the links between project
// and window, and the task itself last, while the members are still alive.
TFormPreliminaryAnalysis::~TFormPreliminaryAnalysis() {
  // Closing the task's model and giving the main window its commands back
  // let no events run: they would reach this window half destroyed.
  const TMessagesHeld Held;
  ReleaseProgramVariableList();
  if (Project) {
    // Called under the test of Project because it uses the project without a check of its own.
    ReleaseTaskVariables();
    // The callback holds this window's address. It is cleared before the task is released, so that
    // a late report of progress cannot call into a window that is going away.
    Project->OnProgress = nullptr;
  }
  ReleaseTask();
}

// Nothing happens when AdoptProject declines the project. Otherwise the callback is set before the
// first view, so progress is reported from the start.
void TFormPreliminaryAnalysis::SetProject(TPreliminaryAnalysisProject* AProject) {
  if (!AdoptProject(AProject)) return;
  Project->OnProgress = [this] { RefreshProgress(); };
  UpdateView();
}

void TFormPreliminaryAnalysis::UpdateView() {
  if (!Project) return;
  setWindowTitle(Q(Project->ProjectName() + " - " + LoadString(TextCaptionPrelimForm)));
  ShowDescription();
  ShowRunPage();
}

// Makes the task read-only or editable again. The controls are switched here, and the handlers for
// the model and the parameters test Locked as well, because a pick in the identifier tree reaches
// ParameterPicked without passing a disabled button. The run buttons and the clearing of results
// are left alone.
void TFormPreliminaryAnalysis::SetLocked(bool On) {
  Locked = On;
  EditModel->setEnabled(!On);
  EditModelButton->setEnabled(!On);
  btnAddParameter->setEnabled(!On);
  btnDeleteParameter->setEnabled(!On);
  IdentifierFrame->SetReadOnly(On);
  FinishEditor->SetReadOnly(On);
  InitialConditionsFrame->SetReadOnly(On);
  LinearSolverFrame->PanelData->setEnabled(!On);
  SolverFrame->PanelData->setEnabled(!On);
}

// Limits of 2 and 8 give "[2..8]"; up to 15 significant digits are kept, so close limits stay
// apart in the list.
std::string TFormPreliminaryAnalysis::RangeText(const TPreOptimumParameter& P) {
  std::string Text(1, '[');
  Text += FormatGeneral(P.LowerLimit, 15);
  Text += "..";
  Text += FormatGeneral(P.UpperLimit, 15);
  Text += ']';
  return Text;
}

// Brings the whole description page in line with the project. It is also the refresh after a
// change of model and after the results are cleared, so it has to work with and without a task;
// without a loaded model the task pages are hidden.
void TFormPreliminaryAnalysis::ShowDescription() {
  if (!Project) return;
  ShowTaskName();
  LabelDir->setText(Q(Project->Folder.string()));
  btnClearResults->setEnabled(Project->ComputedCount > 0);
  // Zero is tested first, so a project without computed points is never shown as complete. With 25
  // points, 0 reads as not computed, 10 as partly computed and 25 as all computed.
  LabelStatus->setText(Q(LoadString(Project->ComputedCount == 0 ? TextNotComputed
                                    : Project->AllComputed()    ? TextAllComputed
                                                                : TextPartly)));
  TVXSimpleObject* M = CurrentModel();
  if (Project->HasTask() && M) {
    pcTaskParameters->show();
    ShowParameterRows();
    // The frame lets go of its identifier list before the parameter file is read into the model.
    IdentifierFrame->SetIdentifierList(nullptr);
    std::error_code Ec;
    const fs::path Par = Project->TaskFolder() / (M->GetName() + ".par");
    // The values are read from disk only while no run is going, so that a refresh does not
    // overwrite what the run has set in the model. With an error code, exists gives false on a
    // failure instead of throwing.
    if (!Project->Running && fs::exists(Par, Ec)) ReadParameterFile(Par, *M);
    // The window follows the task's model from now on.
    BindTaskModel();
    ShowTaskSubsystems(M);
    ModelIdentifiersChanged();
    ShowTaskState(M);
    // The task's variable list, edited in the list's own window docked
    // here (variables dropped on it, its menu).
    VariablesView->hide();
    PanelVariables->show();
    ShowForm(Project->Variables, PanelVariables);
    ShowTaskSolvers();
  } else {
    pcTaskParameters->hide();
  }
  // A complete set of points locks the task, since changed settings would no longer match the
  // results. The count of parameters is tested too, so a project without parameters stays
  // editable.
  SetLocked(Project->AllComputed() && Project->ParameterCount() > 0);
}

// The project calls this through OnProgress while it runs.
void TFormPreliminaryAnalysis::RefreshProgress() {
  if (!Project) return;
  // The maximum is kept at 1 or more because a Qt bar with minimum and maximum both 0 turns into a
  // busy indicator. The value is capped at the maximum in the next step.
  Gauge->setMaximum(std::max(1, Project->PointCount()));
  Gauge->setValue(std::min(Project->ComputedCount, Gauge->maximum()));
  lbProgress->setText(Q(Project->ProgressText()));
  btnStart->setEnabled(!Project->Running && !Project->AllComputed());
  btnStop->setEnabled(Project->Running);
  btnClose->setEnabled(!Project->Running);
  // Lets waiting events in. btnStartClick is still inside Run at this moment, and this is how a
  // click on btnStop gets through to SetStopRequest.
  ProcessMessages();
}

// Project must not be null here.
void TFormPreliminaryAnalysis::ReleaseTaskVariables() {
  ReleasePanel(Project->Variables);
  // The window was the page's alone: it goes with the page.
  if (TVarListForm* Form = Project->Variables.Form) {
    // Both links are cut before the delete, so that neither the form nor the list keeps a pointer
    // to the other.
    Form->List = nullptr;
    Project->Variables.Form = nullptr;
    Form->Modified = false;
    delete Form;
  }
}

// Checks the project again each time the page is shown and sets the start button by the outcome.
// During a run it leaves the page alone, since RefreshProgress looks after it then.
void TFormPreliminaryAnalysis::ShowRunPage() {
  if (!Project || Project->Running) return;
  TStrings Lines;
  // The problems told by the last check go once the check is made again:
  // a task set since then no longer shows as missing.
  if (!FCheckBlock.isEmpty()) {
    QString Text = MemoProtocol->toPlainText();
    // The old block is removed only while it is still the very end of the protocol. If more text
    // has followed it, or the protocol was cleared, the text stays as it is.
    if (Text.endsWith(FCheckBlock)) {
      Text.chop(FCheckBlock.size());
      MemoProtocol->setPlainText(Text);
    }
    FCheckBlock.clear();
  }
  if (Project->CheckProject(Lines)) {
    Gauge->setMaximum(std::max(1, Project->PointCount()));
    Gauge->setValue(Project->ComputedCount);
    lbProgress->setText(Q(LoadString(TextComputed) + " " + std::to_string(Project->ComputedCount) +
                          "/" + std::to_string(Project->PointCount())));
    // With some points already computed the button offers to continue instead of to run.
    btnStart->setText(Q(LoadString(Project->ComputedCount > 0 ? TextContinue : TextRun)));
    btnStart->setEnabled(!Project->AllComputed());
  } else {
    const QString Before = MemoProtocol->toPlainText();
    for (const std::string& L : Lines) MemoProtocol->appendPlainText(Q(L));
    const QString After = MemoProtocol->toPlainText();
    // The block is what the text has grown by, including the line break put before it: "abc" grown
    // to "abc\nX" gives "\nX", and cutting that off later restores "abc" exactly. If the old text
    // is no longer the beginning, nothing is remembered.
    if (After.startsWith(Before)) FCheckBlock = After.mid(Before.size());
    btnStart->setEnabled(false);
  }
}

// Shows the hierarchy's editor or the offer to turn the hierarchy on.
void TFormPreliminaryAnalysis::ShowGoalPage() {
  if (!Project) return;
  if (Project->UseHierarchy) {
    Project->Hierarchy.ShowStructure(PanelAHPIsInUse);
    // There may be no editor, hence the test. Index 0 is the expert whose estimates the surface
    // page reads as well.
    if (TNewFormStructure* E = HierarchyEditorOf(Project->Hierarchy)) E->SetExpertIndex(0);
    PanelAHPIsInUse->show();
    PanelAHPIsNotInUse->hide();
  } else {
    PanelAHPIsInUse->hide();
    PanelAHPIsNotInUse->show();
  }
}

// Sets the label, the gauge and both buttons from what the project holds. Evaluating the key
// points needs all points computed; the step after it also needs the key-point results to exist.
void TFormPreliminaryAnalysis::ShowKeyPointState() {
  if (!Project) return;
  const int32_t N = Project->PointCount();
  GaugeXVA->setMaximum(std::max(1, N));
  if (Project->UseHierarchy) {
    const bool Exist = Project->KeyPointResultsExist();
    LabelXVAShouldBeDone->setText(Q(LoadString(Exist ? TextReplayed : TextNotReplayed)));
    btnRunXVA->setEnabled(Project->AllComputed());
    btnRunAHP->setEnabled(Exist && Project->AllComputed());
    // The gauge here is either full or empty; it shows whether the results exist and not how far
    // an evaluation has come.
    GaugeXVA->setValue(Exist ? N : 0);
  } else {
    LabelXVAShouldBeDone->setText(Q(LoadString(TextNoHierarchy)));
    btnRunXVA->setEnabled(false);
    btnRunAHP->setEnabled(false);
  }
}

// Passes a row of conditions before the surface is shown: all points computed, the hierarchy
// complete or turned off, and the key points evaluated if the user agrees.
void TFormPreliminaryAnalysis::ShowResultsPage() {
  if (!Project) return;
  ShowKeyPointState();
  if (!Project->AllComputed()) {
    if (Ask(TextComputeFirst, mtConfirmation, TMsgDlgButtons{mbYes, mbNo}) == mrYes) {
      // The run page comes to the front first, so that the progress and the protocol are visible.
      // Either answer ends here; the surface is looked at again when this page is next entered.
      PageControlMain->setCurrentWidget(tsRun);
      btnStartClick();
    }
    return;
  }
  if (Project->UseHierarchy && !Project->Hierarchy.IsComplete()) {
    if (Ask(TextIncomplete, mtWarning, TMsgDlgButtons{mbYes, mbNo}) == mrYes) {
      PageControlMain->setCurrentWidget(tsGoalFunction);
      if (TNewFormStructure* E = HierarchyEditorOf(Project->Hierarchy)) E->btnCheckAHPClick();
      return;
    }
    // Declining to complete the hierarchy turns it off, which leaves the variables as subjects of
    // the surface. btnTurnOnAHPClick turns it on again.
    Project->UseHierarchy = false;
    ShowGoalPage();
    ShowKeyPointState();
  }
  if (Project->UseHierarchy) {
    if (Project->CriterionReady()) {
      LabelXVAShouldBeDone->setText(Q(LoadString(TextReplayed)));
      GaugeXVA->setMaximum(std::max(1, Project->PointCount()));
      GaugeXVA->setValue(Project->PointCount());
    } else if (Ask(TextReplayNow, mtConfirmation, TMsgDlgButtons{mbYes, mbNo}) == mrYes) {
      PageControlResults->setCurrentWidget(tsResultsRunXVA);
      Project->EvaluateKeyPoints();
      ShowKeyPointState();
    }
    // Reached whether or not the user agreed to the evaluation.
    Project->ComputeApproximation();
  }
  tsResultsSurface->ShowSurfacePage(Project);
}

// Pages are refreshed on entry, so a change made on one tab shows on the next. Asking for the
// results page may itself start a run or change the tab.
void TFormPreliminaryAnalysis::PageControlMainChange(int Index) {
  QWidget* P = PageControlMain->widget(Index);
  if (P == tsGeneral) ShowDescription();
  if (P == tsRun) ShowRunPage();
  if (P == tsGoalFunction) ShowGoalPage();
  if (P == tsResults) ShowResultsPage();
}

void TFormPreliminaryAnalysis::EditModelButtonClick() {
  if (Project && !Locked) ChooseModel([this] { ShowDescription(); });
}

// The variables belonged to the previous model, so the list is emptied even when the new task has
// no .var file. SilentCheck is on just for the load.
void TFormPreliminaryAnalysis::TaskModelChanged() {
  Project->Variables.Clear();
  std::error_code Ec;
  if (fs::exists(Project->TaskFile(".var"), Ec)) {
    Project->Variables.SilentCheck = true;
    Project->Variables.LoadFromFile(Project->TaskFile(".var").string());
    Project->Variables.SilentCheck = false;
  }
  ShowDescription();
}

// The parameter joins the list before it is edited. The approximation takes over the new count
// only if KeepEditedParameter reports that the parameter was kept. An empty name has nothing to
// match, so FillAlsoSet is skipped for it.
void TFormPreliminaryAnalysis::AddParameter(const std::string& Name) {
  TPreOptimumParameter* P = Project->Parameters.Add();
  P->Name = Name;
  if (!Name.empty()) Project->Parameters.FillAlsoSet(*P);
  if (KeepEditedParameter(*P)) Project->Approximation->SetParameterCount(Project->ParameterCount());
}

// The duplicate is tested before the limit, so the message fits the pick: with A and B present, A
// is told to be there already, while C meets the limit of two.
void TFormPreliminaryAnalysis::ParameterPicked(const std::string& Name) {
  if (!Project || Locked || Name.empty()) return;
  if (Project->Parameters.FindByName(Name)) {
    ShowMessageBox(FormatText(LoadString(TextDuplicate), {Name}), mtError, TMsgDlgButtons{mbOK});
    return;
  }
  if (Project->ParameterCount() >= 2) {
    ShowMessageBox(LoadString(TextTwoParametersPrelimForm), mtWarning, TMsgDlgButtons{mbOK});
    return;
  }
  AddParameter(Name);
}

void TFormPreliminaryAnalysis::btnAddParameterClick() {
  if (!Project || Locked) return;
  if (Project->ParameterCount() >= 2) {
    ShowMessageBox(LoadString(TextTwoParametersPrelimForm), mtWarning, TMsgDlgButtons{mbOK});
    return;
  }
  AddParameter("");
}

void TFormPreliminaryAnalysis::ListViewParametersDblClick() {
  if (Project && !Project->AllComputed()) EditSelectedParameter();
}

void TFormPreliminaryAnalysis::btnDeleteParameterClick() {
  if (!Project || Locked) return;
  // The approximation's parameter count has to follow the list, just as after adding one.
  if (DeleteSelectedParameter())
    Project->Approximation->SetParameterCount(Project->ParameterCount());
}

// The frame and the dependent views are refreshed only after a file was really read.
void TFormPreliminaryAnalysis::btnParReadClick() {
  if (!Project || !ReadTaskParFile(Project->TaskFolder(), ChooseParFile)) return;
  IdentifierFrame->UpdateTabs();
  ModelIdentifiersChanged();
}

// Asks first. The results and the recovery data go together, and ShowDescription then brings the
// status and the lock up to date.
void TFormPreliminaryAnalysis::btnClearResultsClick() {
  if (!Project) return;
  if (Ask(TextClearResults, mtConfirmation, TMsgDlgButtons{mbYes, mbNo}) != mrYes) return;
  Project->ClearResults();
  Project->DeleteRecovery();
  ShowDescription();
}

void TFormPreliminaryAnalysis::btnStartClick() {
  if (!Project) return;
  // Two parameters may run, three may not. The adding handlers stop at two, so this catches a
  // project that came with more.
  if (Project->ParameterCount() >= 3) {
    ShowMessageBox(LoadString(TextTwoParametersPrelimForm), mtWarning, TMsgDlgButtons{mbOK});
    return;
  }
  TStrings Lines;
  if (Project->CheckProject(Lines)) {
    // The project is saved before the run, so the files on disk match the settings the points are
    // computed with.
    Project->SaveProject();
    btnStart->setEnabled(false);
    btnStop->setEnabled(true);
    Project->Run();
    btnStart->setEnabled(!Project->AllComputed());
    btnStop->setEnabled(false);
    btnClose->setEnabled(true);
  } else {
    for (const std::string& L : Lines) MemoProtocol->appendPlainText(Q(L));
    btnStart->setEnabled(false);
    btnStop->setEnabled(true);
  }
  SetLocked(Project->AllComputed());
}

void TFormPreliminaryAnalysis::btnStopClick() {
  // This is a request only: the buttons change when the run reports or returns.
  if (Project) Project->SetStopRequest(true);
}

// Evaluates the key points, shows their new state and goes straight on to the fit.
void TFormPreliminaryAnalysis::btnRunXVAClick() {
  if (!Project) return;
  Project->EvaluateKeyPoints();
  ShowKeyPointState();
  btnRunAHPClick();
}

void TFormPreliminaryAnalysis::btnRunAHPClick() {
  if (!Project || !Project->Hierarchy.IsComplete()) return;
  Project->CollectCriterionValues();
  // Marks the earlier fit as out of date, because the criterion values have just been collected
  // anew.
  Project->ApproximationReady = false;
  Project->ComputeApproximation();
  tsResultsSurface->ShowSurfacePage(Project);
}

void TFormPreliminaryAnalysis::btnTurnOnAHPClick() {
  if (!Project) return;
  Project->UseHierarchy = true;
  ShowGoalPage();
}

// A running project keeps the window open without a question. Otherwise Yes saves first, No closes
// without saving and Cancel leaves everything as it was.
bool TFormPreliminaryAnalysis::btnCloseClick() {
  if (Project && Project->Running) return false;
  const int32_t A = Ask(TextSaveBeforeClose, mtConfirmation, TMsgDlgButtons{mbYes, mbNo, mbCancel});
  if (A == mrCancel) return false;
  if (A == mrYes && Project) Project->SaveProject();
  FCloseAsked = true;
  CloseHostedWindow(this);
  return true;
}

bool TFormPreliminaryAnalysis::RunGoing() const { return Project && Project->Running; }

// The cells follow the order of the two headings given to AddTaskPages.
QStringList TFormPreliminaryAnalysis::ParameterRow(const TPreOptimumParameter& P) const {
  return {Q(P.Name), Q(RangeText(P))};
}

// ---------------------------------------------------------------------------
// Opening from the main window

TFormPreliminaryAnalysis* NewPrelimProjectWindow(const std::string& Folder) {
  return NewTaskProjectWindow<TFormPreliminaryAnalysis, TPreliminaryAnalysisProject>(
      Folder, NewPrelimProjectFolder);
}

TFormPreliminaryAnalysis* OpenPrelimProjectWindow(const std::string& Folder) {
  return OpenTaskProjectWindow<TFormPreliminaryAnalysis, TPreliminaryAnalysisProject>(
      Folder, SelectPrelimProjectFolder);
}

void InstallPreliminaryAnalysisWindows() {
  // The lambda for a new project takes no folder and so uses the function's default argument,
  // which a plain function pointer could not carry.
  InstallTaskWindowCommands(
      SimulationCommandHooks.PreAnalysisNew, SimulationCommandHooks.PreAnalysisOpen,
      SimulationCommandHooks.PreAnalysisReopen, FOpenWindowPrelimForm,
      [] { return NewPrelimProjectWindow(); },
      [](const std::string& Folder) { return OpenPrelimProjectWindow(Folder); });
}
