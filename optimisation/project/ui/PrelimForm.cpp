#include "optimisation/project/ui/PrelimForm.h"
#include "platform/MessagesHeld.h"
#include "platform/QtText.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <stdexcept>
#include <system_error>

#include "apps/common/ui/ElemListFrm.h"
#include "elementbase/ui/IdentFrm.h"
#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "model/VXObject.h"
#include "multivariant/TaskFolders.h"
#include "multivariant/ui/FinishConditionForm.h"
#include "multivariant/ui/NewProjectDialog.h"
#include "multivariant/ui/ProjectPickers.h"
#include "multivariant/ui/ProjectWindowFrame.h"
#include "optimisation/hierarchy/ui/newahp_StructureForm.h"
#include "optimisation/project/PreliminaryAnalysis.h"
#include "optimisation/project/TaskRun.h"
#include "optimisation/project/ui/OptParameterForms.h"
#include "optimisation/project/ui/SurfaceExport.h"
#include "optimisation/project/ui/TaskPages.h"
#include "platform/Messages.h"
#include "platform/ui/HostedWindow.h"
#include "railway/ui/RWParForm.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimRun.h"
#include "sim/shell/ShellState.h"
#include "sim/shell/SimulatorOptions.h"
#include "sim/shell/ui/CoordFrm.h"
#include "sim/shell/ui/DmSimulation.h"
#include "sim/shell/ui/SimulationForm.h"
#include "sim/solvers/ParFile.h"
#include "sim/solvers/StateFiles.h"
#include "sim/solvers/ui/LinSolverForm.h"
#include "sim/solvers/ui/NonLinSolverForm.h"
#include "sim/variables/ui/windows/VarListForm.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t TextSubsystemPrelimForm = 428;
constexpr int32_t TextRun = 20019;
constexpr int32_t TextContinue = 20020;
constexpr int32_t TextComputed = 20024;
constexpr int32_t TextNotComputed = 20031;
constexpr int32_t TextPartly = 20032;
constexpr int32_t TextAllComputed = 20033;
constexpr int32_t TextClearResults = 20034;
constexpr int32_t TextNotChosenPrelimForm = 20300;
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

QPointer<QWidget> FOpenWindowPrelimForm;

}  // namespace

TFormPreliminaryAnalysis::TFormPreliminaryAnalysis(QWidget* Owner) : QWidget(Owner) {
  PageControlMain = BuildProjectWindowFrame(this, "Аппроксимация поверхности отклика", btnClose);
  // The main window closes the windows of a model that closes, but not this
  // one: it opens and closes its task's models itself.
  setProperty("ProjectWindow", true);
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
  auto* GM = new QHBoxLayout;
  GM->addWidget(new QLabel("Модель:", tsGeneral));
  EditModel = new QLineEdit(tsGeneral);
  EditModel->setReadOnly(true);
  EditModel->setToolTip("Модель для аппроксимации (Alt+Down)");
  EditModel->installEventFilter(this);
  EditModelButton = HintedButton(tsGeneral, "...", "Выберите модель для аппроксимации");
  GM->addWidget(EditModel, 1);
  GM->addWidget(EditModelButton);
  G->addLayout(GM);
  LabelDir = AddCaptionedLabel(tsGeneral, G, "Каталог:");
  LabelStatus = AddCaptionedLabel(tsGeneral, G, "Статус:");
  connect(EditModelButton, &QToolButton::clicked, this, [this] { EditModelButtonClick(); });
  connect(btnGeneralSave, &QToolButton::clicked, this, [this] { btnGeneralSaveClick(); });
  connect(btnClearResults, &QToolButton::clicked, this, [this] { btnClearResultsClick(); });

  pcTaskParameters = new QTabWidget(tsGeneral);
  G->addWidget(pcTaskParameters, 1);
  const TTaskParameterPage PP =
      AddTaskParameterPage(this, pcTaskParameters, "Добавить параметр", {"Параметр", "Диапазон"},
                           [this](const std::string& Name) { ParameterPicked(Name); });
  tsGnParameters = PP.Page;
  btnAddParameter = PP.Add;
  btnDeleteParameter = PP.Delete;
  ListViewParameters = PP.List;
  gbForParameters = PP.Box;
  ParameterPicker = PP.Picker;
  connect(btnAddParameter, &QToolButton::clicked, this, [this] { btnAddParameterClick(); });
  connect(btnDeleteParameter, &QToolButton::clicked, this, [this] { btnDeleteParameterClick(); });
  connect(ListViewParameters, &QTreeWidget::itemDoubleClicked, this,
          [this] { ListViewParametersDblClick(); });

  tsGnIdent = new QWidget;
  QVBoxLayout* ID =
      AddIdentifierPageBar(tsGnIdent, this, btnParRead, btnParSave, ceSubsystem, ceSubsystemButton);
  PanelForIdentifiers = new QWidget(tsGnIdent);
  auto* PI = new QVBoxLayout(PanelForIdentifiers);
  PI->setContentsMargins(0, 0, 0, 0);
  ID->addWidget(PanelForIdentifiers, 1);
  IdentifierFrame = NewTaskIdentifierEditor(this);
  PI->addWidget(IdentifierFrame->ParentPanel);
  pcTaskParameters->addTab(tsGnIdent, "Идентификаторы");
  connect(btnParRead, &QToolButton::clicked, this, [this] { btnParReadClick(); });
  connect(btnParSave, &QToolButton::clicked, this, [this] { btnParSaveClick(); });
  connect(ceSubsystemButton, &QToolButton::clicked, this, [this] { ceSubsystemButtonClick(); });
  OpenPickerOnClick(ceSubsystem, [this] { ceSubsystemButtonClick(); });

  AddStatePages(this, pcTaskParameters);
  tsGnIntegratorParameters = new QWidget;
  auto* IL = new QVBoxLayout(tsGnIntegratorParameters);
  AddTaskSolverFrames(this, IL, LinearSolverFrame, SolverFrame);
  pcTaskParameters->addTab(tsGnIntegratorParameters, "Параметры интегратора");
  MemoComment = AddTaskCommentPage(pcTaskParameters, tsComment, [this] {
    return FUpdating || !Project ? nullptr : &Project->Comments;
  });
  pcTaskParameters->hide();
  PageControlMain->addTab(tsGeneral, "Описание");

  // Run page.
  tsRun = new QWidget;
  auto* R = new QVBoxLayout(tsRun);
  auto* RB = new QHBoxLayout;
  lbProgress = new QLabel(tsRun);
  Gauge = new QProgressBar(tsRun);
  Gauge->setFormat("%v/%m");
  btnStart = new QPushButton("Запустить", tsRun);
  btnStop = new QPushButton("Остановить", tsRun);
  btnStop->setEnabled(false);
  RB->addWidget(lbProgress);
  RB->addWidget(Gauge, 1);
  RB->addWidget(btnStart);
  RB->addWidget(btnStop);
  R->addLayout(RB);
  auto* Prot = new QGroupBox("Протокол выполнения основных расчетов", tsRun);
  MemoProtocol = AddTaskProtocolMemo(this, Prot, pmProtocol, "miClearProtocol",
                                     [this] { miClearProtocolClick(); });
  R->addWidget(Prot, 1);
  PageControlMain->addTab(tsRun, "Выполнение");
  connect(btnStart, &QPushButton::clicked, this, [this] { btnStartClick(); });
  connect(btnStop, &QPushButton::clicked, this, [this] { btnStopClick(); });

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
  PageControlResults->setTabVisible(1, false);
  tsResultsSurface = new TSurfacePage;
  PageControlResults->addTab(tsResultsSurface, "Поверхность");
  PageControlMain->addTab(tsResults, "Результаты");
  connect(btnRunXVA, &QPushButton::clicked, this, [this] { btnRunXVAClick(); });
  connect(btnRunAHP, &QPushButton::clicked, this, [this] { btnRunAHPClick(); });

  tsHierarchy = new QWidget;
  auto* HL = new QVBoxLayout(tsHierarchy);
  HL->addWidget(new QLabel("В данной версии не реализовано", tsHierarchy));
  PageControlMain->addTab(tsHierarchy, "Функция цели");
  PageControlMain->setTabVisible(PageControlMain->indexOf(tsHierarchy), false);

  // The functional of variables: MaxAbs when loaded.
  const int MaxAbs = tsResultsSurface->cbFunctionalName->findText("MaxAbs");
  if (MaxAbs >= 0) tsResultsSurface->cbFunctionalName->setCurrentIndex(MaxAbs);

  PageControlMain->setCurrentIndex(0);
  pcTaskParameters->setCurrentIndex(0);
  PageControlResults->setCurrentIndex(0);
  connect(PageControlMain, &QTabWidget::currentChanged, this,
          [this](int I) { PageControlMainChange(I); });
  SetIdentifierSubsystem(1);
  if (dmSimulation) dmSimulation->RegisterWindow(this);
  resize(900, 620);
}

TFormPreliminaryAnalysis::~TFormPreliminaryAnalysis() {
  // Closing the task's model and giving the main window its commands back
  // let no events run: they would reach this window half destroyed.
  const TMessagesHeld Held;
  ModelChanged();
  ReleaseProgramVariableList();
  InitialConditionsFrame->SetSubsystem(nullptr);
  FinishEditor->ShowIn(nullptr);
  FinishEditor->SetConditions(nullptr);
  IdentifierFrame->SetIdentifierList(nullptr);
  if (Project) ReleaseTaskVariables();
  if (Project) {
    Project->Protocol.SetMemo(nullptr);
    Project->OnProgress = nullptr;
    Project->Hierarchy.ReleaseStructure();
  }
  FOwned.reset();
  Project = nullptr;
  CloseTaskWindowModel(this);
}

void TFormPreliminaryAnalysis::SetProject(TPreliminaryAnalysisProject* AProject) {
  FOwned.reset(AProject);
  Project = AProject;
  if (!Project) return;
  Project->Protocol.SetMemo(this);
  Project->OnProgress = [this] { RefreshProgress(); };
  FUpdating = true;
  MemoComment->setPlainText(Q(JoinedLines(Project->Comments)).replace("\r\n", "\n"));
  // Comments read in part are shown, not edited: saving keeps the file whole.
  MemoComment->setReadOnly(Project->CommentsRead.Cut);
  FUpdating = false;
  UpdateView();
}

void TFormPreliminaryAnalysis::UpdateView() {
  if (!Project) return;
  setWindowTitle(Q(Project->ProjectName() + " - " + LoadString(TextCaptionPrelimForm)));
  ShowDescription();
  ShowRunPage();
}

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

void TFormPreliminaryAnalysis::SetIdentifierSubsystem(int32_t I) {
  IdentifierSubsystem = I;
  ShowSubsystemIdentifiers(IdentifierFrame, I);
}

void TFormPreliminaryAnalysis::ModelChanged() { ReleasePickerList(ParameterPicker, FPickerList); }

std::string TFormPreliminaryAnalysis::RangeText(const TPreOptimumParameter& P) {
  std::string Text(1, '[');
  Text += FormatGeneral(P.LowerLimit, 15);
  Text += "..";
  Text += FormatGeneral(P.UpperLimit, 15);
  Text += ']';
  return Text;
}

void TFormPreliminaryAnalysis::ShowDescription() {
  if (!Project) return;
  EditModel->setText(
      Q(Project->HasTask() ? Project->TaskName : LoadString(TextNotChosenPrelimForm)));
  LabelDir->setText(Q(Project->Folder.string()));
  btnClearResults->setEnabled(Project->ComputedCount > 0);
  LabelStatus->setText(Q(LoadString(Project->ComputedCount == 0 ? TextNotComputed
                                    : Project->AllComputed()    ? TextAllComputed
                                                                : TextPartly)));
  TVXSimpleObject* M = CurrentModel();
  if (Project->HasTask() && M) {
    pcTaskParameters->show();
    ListViewParameters->clear();
    for (int32_t j = 0; j < Project->ParameterCount(); ++j) {
      const TPreOptimumParameter& P = Project->Parameters.Parameter(j);
      new QTreeWidgetItem(ListViewParameters, {Q(P.Name), Q(RangeText(P))});
    }
    IdentifierFrame->SetIdentifierList(nullptr);
    std::error_code Ec;
    const fs::path Par = Project->TaskFolder() / (M->GetName() + ".par");
    if (!Project->Running && fs::exists(Par, Ec)) ReadParameterFile(Par, *M);
    // The window follows the task's model from now on.
    BindTaskModelNotice(this, [this] {
      ModelChanged();
      IdentifierFrame->SetIdentifierList(nullptr);
    });
    ModelChanged();
    FPickerList = OpenModelIdentifierList();
    ParameterPicker->SetList(FPickerList);
    ceSubsystem->setText(Q(M->GetName()));
    ceSubsystem->setToolTip(Q(LoadString(TextSubsystemPrelimForm) + ": " + M->GetName()));
    SetIdentifierSubsystem(1);
    ModelIdentifiersChanged();
    pcTaskParameters->setTabVisible(pcTaskParameters->indexOf(tsRailWayWheel), IsRailwayModel);
    if (IsRailwayModel) RailwayForm->ReloadQuiet();
    InitialConditionsFrame->SetSubsystem(M);
    InitialConditionsFrame->ShowCurrentValues();
    FinishEditor->SetConditions(&Project->FinishConditions);
    FinishEditor->ShowIn(tsGnFinishConditions);
    // The task's variable list, edited in the list's own window docked
    // here (variables dropped on it, its menu).
    VariablesView->hide();
    PanelVariables->show();
    ShowForm(Project->Variables, PanelVariables);
    LinearSolverFrame->PanelData->setVisible(LinearFlag);
    SolverFrame->PanelData->setVisible(!LinearFlag);
    if (LinearFlag)
      LinearSolverFrame->LoadSettings();
    else
      SolverFrame->LoadSettings();
  } else {
    pcTaskParameters->hide();
  }
  SetLocked(Project->AllComputed() && Project->ParameterCount() > 0);
}

void TFormPreliminaryAnalysis::RefreshProgress() {
  if (!Project) return;
  Gauge->setMaximum(std::max(1, Project->PointCount()));
  Gauge->setValue(std::min(Project->ComputedCount, Gauge->maximum()));
  lbProgress->setText(Q(Project->ProgressText()));
  btnStart->setEnabled(!Project->Running && !Project->AllComputed());
  btnStop->setEnabled(Project->Running);
  btnClose->setEnabled(!Project->Running);
  ProcessMessages();
}

void TFormPreliminaryAnalysis::ReleaseTaskVariables() {
  ReleasePanel(Project->Variables);
  // The window was the page's alone: it goes with the page.
  if (TVarListForm* Form = Project->Variables.Form) {
    Form->List = nullptr;
    Project->Variables.Form = nullptr;
    Form->Modified = false;
    delete Form;
  }
}

void TFormPreliminaryAnalysis::ShowRunPage() {
  if (!Project || Project->Running) return;
  TStrings Lines;
  // The problems told by the last check go once the check is made again:
  // a task set since then no longer shows as missing.
  if (!FCheckBlock.isEmpty()) {
    QString Text = MemoProtocol->toPlainText();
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
    btnStart->setText(Q(LoadString(Project->ComputedCount > 0 ? TextContinue : TextRun)));
    btnStart->setEnabled(!Project->AllComputed());
  } else {
    const QString Before = MemoProtocol->toPlainText();
    for (const std::string& L : Lines) MemoProtocol->appendPlainText(Q(L));
    const QString After = MemoProtocol->toPlainText();
    if (After.startsWith(Before)) FCheckBlock = After.mid(Before.size());
    btnStart->setEnabled(false);
  }
}

void TFormPreliminaryAnalysis::ShowGoalPage() {
  if (!Project) return;
  if (Project->UseHierarchy) {
    Project->Hierarchy.ShowStructure(PanelAHPIsInUse);
    if (TNewFormStructure* E = HierarchyEditorOf(Project->Hierarchy)) E->SetExpertIndex(0);
    PanelAHPIsInUse->show();
    PanelAHPIsNotInUse->hide();
  } else {
    PanelAHPIsInUse->hide();
    PanelAHPIsNotInUse->show();
  }
}

void TFormPreliminaryAnalysis::ShowKeyPointState() {
  if (!Project) return;
  const int32_t N = Project->PointCount();
  GaugeXVA->setMaximum(std::max(1, N));
  if (Project->UseHierarchy) {
    const bool Exist = Project->KeyPointResultsExist();
    LabelXVAShouldBeDone->setText(Q(LoadString(Exist ? TextReplayed : TextNotReplayed)));
    btnRunXVA->setEnabled(Project->AllComputed());
    btnRunAHP->setEnabled(Exist && Project->AllComputed());
    GaugeXVA->setValue(Exist ? N : 0);
  } else {
    LabelXVAShouldBeDone->setText(Q(LoadString(TextNoHierarchy)));
    btnRunXVA->setEnabled(false);
    btnRunAHP->setEnabled(false);
  }
}

void TFormPreliminaryAnalysis::ShowResultsPage() {
  if (!Project) return;
  ShowKeyPointState();
  if (!Project->AllComputed()) {
    if (Ask(TextComputeFirst, mtConfirmation, TMsgDlgButtons{mbYes, mbNo}) == mrYes) {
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
    Project->ComputeApproximation();
  }
  tsResultsSurface->ShowSurfacePage(Project);
}

void TFormPreliminaryAnalysis::PageControlMainChange(int Index) {
  QWidget* P = PageControlMain->widget(Index);
  if (P == tsGeneral) ShowDescription();
  if (P == tsRun) ShowRunPage();
  if (P == tsGoalFunction) ShowGoalPage();
  if (P == tsResults) ShowResultsPage();
}

void TFormPreliminaryAnalysis::EditModelButtonClick() {
  if (!Project || Locked) return;
  ChooseTaskModel(
      InitialConditionsFrame, IdentifierFrame, Project->HasTask(), Project->TaskFolder(),
      [this](const std::string& Folder) { return ChangeTaskModel(Folder); },
      [this] { ShowDescription(); });
}

bool TFormPreliminaryAnalysis::ChangeTaskModel(const std::string& Folder) {
  const std::string Name = fs::path(Folder).filename().string();
  if (Name.empty() || Name == Project->TaskName) return false;
  const bool HadTask = Project->HasTask();
  const fs::path Old = Project->TaskFolder();
  if (!CopyAndOpenTaskModel(Folder, Project->Folder, HadTask, Old, {".var", ".fix"})) return false;
  ModelChanged();
  Project->TaskName = Name;
  EditModel->setText(Q(Name));
  FinishTaskModelChange(HadTask, Old, Project->Folder, Project->TaskFile(".fix"));
  Project->Variables.Clear();
  std::error_code Ec;
  if (fs::exists(Project->TaskFile(".var"), Ec)) {
    Project->Variables.SilentCheck = true;
    Project->Variables.LoadFromFile(Project->TaskFile(".var").string());
    Project->Variables.SilentCheck = false;
  }
  Project->Parameters.Clear();
  ListViewParameters->clear();
  ShowDescription();
  return true;
}

void TFormPreliminaryAnalysis::AddParameter(const std::string& Name) {
  TPreOptimumParameter* P = Project->Parameters.Add();
  P->Name = Name;
  if (!Name.empty()) Project->Parameters.FillAlsoSet(*P);
  const bool Ok = EditParameter ? EditParameter(*P) : EditPreOptimumParameter(*P);
  if (Ok) {
    new QTreeWidgetItem(ListViewParameters, {Q(P->Name), Q(RangeText(*P))});
    Project->Approximation->SetParameterCount(Project->ParameterCount());
  } else {
    Project->Parameters.Delete(Project->ParameterCount() - 1);
  }
}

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
  if (!Project || Project->AllComputed()) return;
  QTreeWidgetItem* I = ListViewParameters->currentItem();
  const int Row = I ? ListViewParameters->indexOfTopLevelItem(I) : -1;
  if (Row < 0 || Row >= Project->ParameterCount()) return;
  TPreOptimumParameter& P = Project->Parameters.Parameter(Row);
  if (EditParameter ? EditParameter(P) : EditPreOptimumParameter(P)) {
    I->setText(0, Q(P.Name));
    I->setText(1, Q(RangeText(P)));
  }
}

void TFormPreliminaryAnalysis::btnDeleteParameterClick() {
  if (!Project || Locked) return;
  QTreeWidgetItem* I = ListViewParameters->currentItem();
  const int Row = I ? ListViewParameters->indexOfTopLevelItem(I) : -1;
  if (Row < 0 || Row >= Project->ParameterCount()) return;
  Project->Parameters.Delete(Row);
  delete I;
  Project->Approximation->SetParameterCount(Project->ParameterCount());
}

void TFormPreliminaryAnalysis::ListViewParametersKeyDown(int Key) {
  ParameterListKey(
      Key, [this] { ListViewParametersDblClick(); }, [this] { btnAddParameterClick(); },
      [this] { btnDeleteParameterClick(); });
}

void TFormPreliminaryAnalysis::ceSubsystemButtonClick() {
  PopupTaskSubsystems(ceSubsystem, [this](int32_t I) { SetIdentifierSubsystem(I); });
}

void TFormPreliminaryAnalysis::btnParReadClick() {
  if (!Project || !ReadTaskParFile(Project->TaskFolder(), ChooseParFile)) return;
  IdentifierFrame->UpdateTabs();
  ModelIdentifiersChanged();
}

void TFormPreliminaryAnalysis::btnParSaveClick() {
  if (Project) SaveTaskParFile(Project->TaskFolder(), ChooseParFile);
}

void TFormPreliminaryAnalysis::btnGeneralSaveClick() {
  if (Project) Project->SaveProject();
}

void TFormPreliminaryAnalysis::btnClearResultsClick() {
  if (!Project) return;
  if (Ask(TextClearResults, mtConfirmation, TMsgDlgButtons{mbYes, mbNo}) != mrYes) return;
  Project->ClearResults();
  Project->DeleteRecovery();
  ShowDescription();
}

void TFormPreliminaryAnalysis::btnStartClick() {
  if (!Project) return;
  if (Project->ParameterCount() >= 3) {
    ShowMessageBox(LoadString(TextTwoParametersPrelimForm), mtWarning, TMsgDlgButtons{mbOK});
    return;
  }
  TStrings Lines;
  if (Project->CheckProject(Lines)) {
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
  if (Project) Project->SetStopRequest(true);
}

void TFormPreliminaryAnalysis::miClearProtocolClick() {
  if (Project) Project->Protocol.Clear();
}

void TFormPreliminaryAnalysis::btnRunXVAClick() {
  if (!Project) return;
  Project->EvaluateKeyPoints();
  ShowKeyPointState();
  btnRunAHPClick();
}

void TFormPreliminaryAnalysis::btnRunAHPClick() {
  if (!Project || !Project->Hierarchy.IsComplete()) return;
  Project->CollectCriterionValues();
  Project->ApproximationReady = false;
  Project->ComputeApproximation();
  tsResultsSurface->ShowSurfacePage(Project);
}

void TFormPreliminaryAnalysis::btnTurnOnAHPClick() {
  if (!Project) return;
  Project->UseHierarchy = true;
  ShowGoalPage();
}

bool TFormPreliminaryAnalysis::btnCloseClick() {
  if (Project && Project->Running) return false;
  const int32_t A = Ask(TextSaveBeforeClose, mtConfirmation, TMsgDlgButtons{mbYes, mbNo, mbCancel});
  if (A == mrCancel) return false;
  if (A == mrYes && Project) Project->SaveProject();
  FCloseAsked = true;
  CloseHostedWindow(this);
  return true;
}

void TFormPreliminaryAnalysis::SetLines(const TStrings& Lines) {
  MemoProtocol->setPlainText(Q(JoinedLines(Lines)).replace("\r\n", "\n"));
}

void TFormPreliminaryAnalysis::AddLine(const std::string& Line) {
  MemoProtocol->appendPlainText(Q(Line));
}

bool TFormPreliminaryAnalysis::eventFilter(QObject* Watched, QEvent* Event) {
  const TTaskPageKeys Keys{ListViewParameters,
                           ceSubsystem,
                           EditModel,
                           [this](int Key) { ListViewParametersKeyDown(Key); },
                           [this] { ceSubsystemButtonClick(); },
                           [this] { EditModelButtonClick(); }};
  return Keys.Filter(Watched, Event) || QWidget::eventFilter(Watched, Event);
}

void TFormPreliminaryAnalysis::closeEvent(QCloseEvent* Event) {
  if (Project && Project->Running) {
    Event->ignore();
    return;
  }
  if (Project)
    RememberTaskProject(Project->Folder, SimulatorOptions().LastApproxPathes,
                        SimulationForm ? &SimulationForm->MRUManagerPreOpt : nullptr);
  Event->accept();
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
  InstallTaskWindowCommands(
      SimulationCommandHooks.PreAnalysisNew, SimulationCommandHooks.PreAnalysisOpen,
      SimulationCommandHooks.PreAnalysisReopen, FOpenWindowPrelimForm,
      [] { return NewPrelimProjectWindow(); },
      [](const std::string& Folder) { return OpenPrelimProjectWindow(Folder); });
}
