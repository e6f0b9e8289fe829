/*
 * Lets the user edit and run a search for the best values of one or two model parameters, through
 * a Qt window and a modal dialog of method settings. SetProject hands a TOptimumCalculation to the
 * window, and Refresh then fills the pages from it; edits go back into the project, and the
 * dialog's values do so only after OK. btnStartClick checks and saves the project, reloads the
 * recorded variables and calls Start, which returns when the search has ended. Meanwhile AddLine
 * processes events, so that btnStopClick can run inside that call; the two share the Stopped flag.
 * The functions at the end open such windows and connect them to the main window's commands.
 */
#include "optimisation/project/ui/OptMainForm.h"
#include "platform/MessagesHeld.h"
#include "platform/QtText.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

#include "elementbase/ui/IdentFrm.h"
#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "model/VXObject.h"
#include "multivariant/ui/ConditionForms.h"
#include "multivariant/ui/NewProjectDialog.h"
#include "multivariant/ui/ProjectPickers.h"
#include "multivariant/ui/ProjectWindowFrame.h"
#include "multivariant/ui/TemplateForm.h"
#include "optimisation/hierarchy/ui/newahp_StructureForm.h"
#include "optimisation/project/OptimumCalculation.h"
#include "optimisation/project/TaskRun.h"
#include "optimisation/project/ui/OptParameterForms.h"
#include "optimisation/project/ui/TaskPages.h"
#include "platform/Messages.h"
#include "platform/ui/HostedWindow.h"
#include "sim/binding/MainObject.h"
#include "sim/shell/ShellState.h"
#include "sim/shell/SimulatorOptions.h"
#include "sim/shell/ui/DmSimulation.h"
#include "sim/shell/ui/SimulationForm.h"

namespace fs = std::filesystem;

namespace {

// Text ids for LoadString. TextPointsHint names a template whose two arguments ShowProject fills
// in through FormatText.
constexpr int32_t TextInfinity = 20313;
constexpr int32_t TextSeparator = 20319;
constexpr int32_t TextDone = 20321;
constexpr int32_t TextStopped = 20327;
constexpr int32_t TextEndedAtLimit = 20480;
constexpr int32_t TextDoneUnconfirmed = 20481;
constexpr int32_t TextPointsHint = 20332;
constexpr int32_t TextCaption = 20378;
constexpr int32_t TextTwoParameters = 20436;

void Box(const std::string& Text, TMsgDlgType Type) {
  ShowMessageBox(Text, Type, TMsgDlgButtons{mbOK});
}

std::string G15(double V) { return FormatGeneral(V, 15); }

// The only optimisation window of the program.
QPointer<QWidget> FOpenWindow;

}  // namespace

// ---------------------------------------------------------------------------
// Method settings

TFormOptMethodParameters::TFormOptMethodParameters(QWidget* Owner) : QDialog(Owner) {
  setWindowTitle("Параметры методов оптимизации");
  auto* L = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);
  L->addWidget(PageControl, 1);
  const QString ParamStop = "Достижение точности по параметрам";
  const QString FuncStop = "Достижение точности по значениям функции в пробных точках";

  // The page is created without a parent; addTab below gives it to the tab widget, which then owns
  // it.
  tsGeneral = new QWidget;
  auto* G = new QVBoxLayout(tsGeneral);
  auto* SL = new QLabel(
      "Критерий прекращения поиска: стандартное отклонение в пробных точках не более", tsGeneral);
  SL->setWordWrap(true);
  G->addWidget(SL);
  // The spin box rounds to this many decimals, so 0.0124 is shown as 0.012, and the rounded number
  // is what TakeValues reads.
  seStandardDeviation = new QDoubleSpinBox(tsGeneral);
  seStandardDeviation->setDecimals(3);
  seStandardDeviation->setSingleStep(0.001);
  seStandardDeviation->setRange(0, 1e6);
  seStandardDeviation->setValue(0.01);
  G->addWidget(seStandardDeviation);
  rgVarFiles = new QGroupBox("Файл рассчитанных переменных для каждого расчета", tsGeneral);
  auto* VF = new QVBoxLayout(rgVarFiles);
  // Radio buttons with the same parent exclude each other, so the group box must stay the parent
  // of both; TakeValues reads only rbRewrite and takes the other as its opposite.
  rbRewrite = new QRadioButton("перезаписывать", rgVarFiles);
  rbCreateNew = new QRadioButton("создавать новый", rgVarFiles);
  VF->addWidget(rbRewrite);
  VF->addWidget(rbCreateNew);
  rbRewrite->setChecked(true);
  G->addWidget(rgVarFiles);
  G->addStretch();
  PageControl->addTab(tsGeneral, "Общие");

  // Builds the pair of stop criteria for one method page. The check boxes are returned through
  // references to the member pointers, so each page gets its own pair and can be adjusted after
  // the call.
  auto StopGroup = [&](QWidget* Page, QCheckBox*& Param, QCheckBox*& Func) {
    auto* Box = new QGroupBox("Критерии остановки", Page);
    auto* B = new QVBoxLayout(Box);
    Param = new QCheckBox(ParamStop, Box);
    Func = new QCheckBox(FuncStop, Box);
    B->addWidget(Param);
    B->addWidget(Func);
    return Box;
  };
  tsHookJeeves = new QWidget;
  auto* HJ = new QVBoxLayout(tsHookJeeves);
  HJ->addWidget(StopGroup(tsHookJeeves, cbHJUseParamStop, cbHJUseFuncStop));
  HJ->addStretch();
  // The parameter test can't be switched off for this method: it is shown checked and disabled,
  // and only the function test is passed to and from the project. The next two pages fix the
  // function test instead.
  cbHJUseParamStop->setChecked(true);
  cbHJUseParamStop->setEnabled(false);
  PageControl->addTab(tsHookJeeves, "Хука-Дживса");

  tsNelderMead = new QWidget;
  auto* NM = new QVBoxLayout(tsNelderMead);
  NM->addWidget(StopGroup(tsNelderMead, cbNMUseParamStop, cbNMUseFuncStop));
  NM->addStretch();
  cbNMUseFuncStop->setChecked(true);
  cbNMUseFuncStop->setEnabled(false);
  PageControl->addTab(tsNelderMead, "Нелдера-Мида");

  tsComlex = new QWidget;
  auto* C = new QVBoxLayout(tsComlex);
  auto* CP = new QHBoxLayout;
  CP->addWidget(new QLabel("Число пробных точек", tsComlex));
  seTestPointsNumber = new QSpinBox(tsComlex);
  // Only the upper limit is known here; the lower one depends on the number of parameters and is
  // set in ShowProject.
  seTestPointsNumber->setMaximum(100);
  CP->addWidget(seTestPointsNumber);
  CP->addStretch();
  C->addLayout(CP);
  lTestPointsNumberHint = new QLabel(tsComlex);
  lTestPointsNumberHint->setWordWrap(true);
  C->addWidget(lTestPointsNumberHint);
  C->addWidget(StopGroup(tsComlex, cbCUseParamStop, cbCUseFuncStop));
  C->addStretch();
  cbCUseFuncStop->setChecked(true);
  cbCUseFuncStop->setEnabled(false);
  PageControl->addTab(tsComlex, "Комплексов");

  // Has to come before the connects, since nothing earlier in the constructor sets btnOK or
  // btnCancel.
  AddOkCancel(this, L, btnOK, btnCancel);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  PageControl->setCurrentIndex(0);
}

// Copies the project's settings into the controls and keeps no reference to the project. To be
// called before the dialog is shown, because the constructor knows only defaults.
void TFormOptMethodParameters::ShowProject(const TOptimumCalculation& P) {
  const int32_t N = P.Parameters.Count();
  seStandardDeviation->setValue(double(P.EndStdDev));
  cbHJUseFuncStop->setChecked(P.HJUseStdDev);
  cbNMUseParamStop->setChecked(P.NMUseParCoin);
  cbCUseParamStop->setChecked(P.CUseParCoin);
  (P.RewriteResultFile ? rbRewrite : rbCreateNew)->setChecked(true);
  // The minimum goes first so that a smaller stored count is raised to it. With N = 2 the least
  // count is 4 and the hint is given 4 and 5; with N = 1 both numbers are 3.
  seTestPointsNumber->setMinimum(N + 2);
  seTestPointsNumber->setValue(P.ComplexPointCount);
  lTestPointsNumberHint->setText(Q(
      FormatText(LoadString(TextPointsHint), {std::to_string(N + 2), std::to_string(2 * N + 1)})));
  PageControl->setCurrentIndex(0);
}

// The counterpart of ShowProject. The disabled check boxes are not read, as their criteria are
// fixed for the method.
void TFormOptMethodParameters::TakeValues(TOptimumCalculation& P) const {
  P.EndStdDev = float(seStandardDeviation->value());
  P.HJUseStdDev = cbHJUseFuncStop->isChecked();
  P.NMUseParCoin = cbNMUseParamStop->isChecked();
  P.CUseParCoin = cbCUseParamStop->isChecked();
  P.RewriteResultFile = rbRewrite->isChecked();
  P.ComplexPointCount = int32_t(std::lround(seTestPointsNumber->value()));
}

// ---------------------------------------------------------------------------
// Window

TFormOptMain::TFormOptMain(QWidget* Owner)
    : TTaskProjectWindow(Owner, {"Оптимизация",
                                 {".fix"},
                                 &TSimulatorOptions::LastOptPathes,
                                 &TSimulationForm::MRUManagerOpt}) {
  connect(btnClose, &QPushButton::clicked, this, [this] { CloseHostedWindow(this); });

  // General page.
  tsGeneral = new QWidget;
  auto* G = new QVBoxLayout(tsGeneral);
  QHBoxLayout* GM =
      AddModelRow(G, "Модель для оптимизации (Alt+Down)", "Выберите модель для оптимизации");
  btnGeneralSave = HintedButton(tsGeneral, "Сохранить", "Сохранить оптимизационный расчет");
  GM->addWidget(btnGeneralSave);
  connect(btnGeneralSave, &QToolButton::clicked, this, [this] { btnGeneralSaveClick(); });
  QSplitter* ParameterSplitter =
      AddTaskPages(G, "Добавить параметр для оптимизации",
                   {"Параметр", "Начальное приближение", "Точность", "Диапазон"},
                   [this](const std::string& Name) { AddParameterFromTree(Name); });
  ParameterSplitter->setStretchFactor(0, 2);
  ParameterSplitter->setStretchFactor(1, 1);
  // The tab is hidden, not removed, so the page and its widgets continue to exist.
  pcTaskParameters->setTabVisible(pcTaskParameters->indexOf(tsVars), false);
  PageControlMain->addTab(tsGeneral, "Общие");

  // External conditions.
  TemplateEditor = AddTemplatePage(this, PageControlMain, tsExternalConditions, PanelTemplate);

  AddUnbuiltHierarchyPage();
  // Left empty here; ShowHierarchy has the project's hierarchy build its editor inside this page.
  tsAHP = new QWidget;
  PageControlMain->addTab(tsAHP, "Целевая функция");

  // Run page.
  tsRun = new QWidget;
  auto* R = new QVBoxLayout(tsRun);
  auto* RT = new QHBoxLayout;
  rgMethods = new QGroupBox("Методы", tsRun);
  auto* RM = new QVBoxLayout(rgMethods);
  MethodButtons = new QButtonGroup(this);
  // The order matters: the index becomes the button id, which is stored unchanged as the project's
  // MethodChoice. Index 3 is also the one that PageControlMainChange renames.
  const char* Methods[] = {"Хука-Дживса (исследующий поиск+поиск по образцу)",
                           "Нелдера-Мида (многомерный неправильный симплекс)",
                           "Метод комплексов (многомерный случайный симплекс)",
                           "Метод Пауэлла (квадратическая аппроксимация)"};
  for (int i = 0; i < 4; ++i) {
    MethodItems[i] = new QRadioButton(Methods[i], rgMethods);
    MethodButtons->addButton(MethodItems[i], i);
    RM->addWidget(MethodItems[i]);
  }
  MethodItems[0]->setChecked(true);
  RT->addWidget(rgMethods, 1);
  auto* RB = new QVBoxLayout;
  btnMethodParam = new QPushButton("Параметры", tsRun);
  AddRunButtons(tsRun);
  RB->addWidget(btnMethodParam);
  RB->addWidget(btnStart);
  RB->addWidget(btnStop);
  RB->addStretch();
  RT->addLayout(RB);
  R->addLayout(RT);
  gbProtocol = new QGroupBox("Протокол", tsRun);
  AddProtocol(gbProtocol, "miProtocolClear");
  R->addWidget(gbProtocol, 1);
  PageControlMain->addTab(tsRun, "Выполнение");
  connect(btnMethodParam, &QPushButton::clicked, this, [this] { btnMethodParamClick(); });
  // idClicked comes from a click and not from setChecked, so selecting the button in SetProject
  // doesn't write back to the project.
  connect(MethodButtons, &QButtonGroup::idClicked, this, [this](int Id) {
    if (Project) Project->MethodChoice = Id;
  });

  FinishBuilding();
}

TFormOptMain::~TFormOptMain() {
  // Closing the task's model and giving the main window its commands back
  // let no events run: they would reach this window half destroyed.
  const TMessagesHeld Held;
  // The editor was given a pointer into the project, so it lets go of the template before the task
  // is released.
  TemplateEditor->SetTemplate(nullptr);
  // Cleared only if it still refers to this window's project; a project set by someone else in the
  // meantime stays in place.
  if (OptimumProject == Project) OptimumProject = nullptr;
  ReleaseTask();
}

// OptimumProject, through which the model library's stop request finds the project, is set before
// the adoption and so holds the new pointer even when AdoptProject returns false and the filling
// is skipped.
void TFormOptMain::SetProject(TOptimumCalculation* AProject) {
  OptimumProject = AProject;
  if (!AdoptProject(AProject)) return;
  TemplateEditor->SetTemplate(&Project->Template);
  // MethodItems has four entries, so a choice outside 0 to 3 is brought to the nearest one: 7
  // selects the last button, -1 the first.
  MethodItems[std::clamp(Project->MethodChoice, 0, 3)]->setChecked(true);
  Refresh();
}

void TFormOptMain::Refresh() {
  if (!Project) return;
  setWindowTitle(Q(Project->ProjectName() + " - " + LoadString(TextCaption)));
  FillControls();
  ShowHierarchy();
}

// Called when the controls are filled and again after a parameter file has been read. Without a
// model the frame gets a null list.
void TFormOptMain::FillIdentifiers() {
  TVXSimpleObject* M = CurrentModel();
  IdentifierFrame->SetIdentifierList(M ? M->GetIdentifierList() : nullptr);
  IdentifierFrame->UpdateTabs();
  ModelIdentifiersChanged();
}

void TFormOptMain::FillControls() {
  if (!Project) return;
  // The flag covers the task name and the parameter rows. It is cleared before the early return
  // below, which would otherwise leave it set for a project without an open model.
  FUpdating = true;
  ShowTaskName();
  TVXSimpleObject* M = CurrentModel();
  // A task name alone is not enough, its model must be open too. Otherwise the name and the
  // parameters are still shown, but the task pages are hidden and nothing is bound.
  const bool Task = Project->HasTask() && M != nullptr;
  pcTaskParameters->setVisible(Task);
  ShowParameterRows();
  FUpdating = false;
  if (!Task) return;
  // The window follows the task's model from now on.
  BindTaskModel();
  FillIdentifiers();
  ShowTaskSubsystems(M);
  ShowTaskState(M);
  // FillControls runs repeatedly, so the old rows go first. An item constructed with the view as
  // its parent adds itself to it and is owned by it.
  VariablesView->clear();
  for (int32_t i = 0; i < Project->Variables.Count(); ++i)
    new QTreeWidgetItem(VariablesView, {Q(Project->Variables.GetVariable(i)->Name)});
  ShowTaskSolvers();
}

void TFormOptMain::ShowHierarchy() {
  if (!Project) return;
  // Prepared before it is shown. An editor may be missing afterwards, hence the test before the
  // first expert is selected.
  Project->PrepareHierarchy();
  Project->Hierarchy.ShowStructure(tsAHP);
  if (TNewFormStructure* E = HierarchyEditorOf(Project->Hierarchy)) E->SetExpertIndex(0);
}

// Gives the range as "[lower..upper]", where a missing bound becomes a signed infinity text:
// bounds 0 and 2.5 give "[0..2.5]", and without the upper one the part after the dots is "+" and
// that text.
std::string TFormOptMain::RangeText(const TOptimumParameter& P) {
  const std::string Inf = LoadString(TextInfinity);
  const TRestrictionRec& R = P.Restriction;
  // The parentheses are needed: braces would make a string of two characters, the one with code 1
  // and the bracket.
  std::string Text(1, '[');
  if (R.NoLowerBound) {
    Text += '-';
    Text += Inf;
  } else {
    Text += G15(R.LowerBound);
  }
  Text += "..";
  if (R.NoUpperBound) {
    Text += '+';
    Text += Inf;
  } else {
    Text += G15(R.UpperBound);
  }
  Text += ']';
  return Text;
}

// The cells follow the column headings given to AddTaskPages in the constructor; change both
// together.
QStringList TFormOptMain::ParameterRow(const TOptimumParameter& P) const {
  return {Q(P.Name), Q(G15(P.StartValue)), Q(G15(P.Accuracy)), Q(RangeText(P))};
}

// checkedId is -1 when no button is checked, which counts as the first method.
int32_t TFormOptMain::MethodIndex() const { return std::max(0, MethodButtons->checkedId()); }

void TFormOptMain::EditModelButtonClick() {
  if (Project) ChooseModel([this] { FillControls(); });
}

void TFormOptMain::TaskModelChanged() {
  FillControls();
  ShowHierarchy();
  pcTaskParameters->show();
}

void TFormOptMain::btnAddParameterClick() {
  if (!Project) return;
  // Tested before adding, so with two parameters present the third is refused. The tree's callback
  // goes straight to AddParameterFromTree, and btnStartClick tests the count again.
  if (Project->Parameters.Count() >= 2) {
    Box(LoadString(TextTwoParameters), mtWarning);
    return;
  }
  AddParameterFromTree("");
}

// The parameter is added to the project first and then edited in place. A name from the tree is
// qualified with the root model, so "k" becomes the root's name, a dot and "k"; an empty name
// leaves the new parameter's own.
void TFormOptMain::AddParameterFromTree(const std::string& Name) {
  if (!Project) return;
  TOptimumParameter* P = Project->Parameters.Add();
  if (!Name.empty()) P->Name = RootModelName() + "." + Name;
  KeepEditedParameter(*P);
}

void TFormOptMain::btnDeleteParameterClick() {
  if (Project) DeleteSelectedParameter();
}

void TFormOptMain::ListViewParametersDblClick() {
  if (Project) EditSelectedParameter();
}

void TFormOptMain::btnParReadClick() {
  if (Project && ReadTaskParFile(Project->TaskFolder(), ChooseParFile)) FillIdentifiers();
}

void TFormOptMain::PageControlMainChange(int Index) {
  // The caption depends on the number of parameters, which can change on the other pages, so it is
  // renewed whenever the run page comes up.
  if (PageControlMain->widget(Index) != tsRun || !Project) return;
  MethodItems[3]->setText(Project->MoreThanOneParameter()
                              ? "Метод сопряженных направлений Пауэлла"
                              : "Квадратичный одномерный метод Пауэлла");
}

void TFormOptMain::btnMethodParamClick() {
  if (!Project) return;
  // The dialog opens with the least count, N + 2, whatever was taken before: 3 points for one
  // parameter, 4 for two.
  Project->ComplexPointCount = Project->Parameters.Count() + 2;
  TFormOptMethodParameters D(this);
  D.ShowProject(*Project);
  // ExecMethodDialog, when set, replaces the modal loop and decides whether the values are taken.
  const bool Ok = ExecMethodDialog ? ExecMethodDialog(D) : D.exec() == QDialog::Accepted;
  if (Ok) D.TakeValues(*Project);
}

void TFormOptMain::btnStartClick() {
  if (!Project) return;
  if (Project->Parameters.Count() > 2) {
    Box(LoadString(TextTwoParameters), mtError);
    return;
  }
  std::string Message;
  if (!Project->CheckCriterion(Message)) {
    Box(Message, mtError);
    return;
  }
  // Read from the buttons before saving, so that the saved project and the search use the method
  // on screen.
  Project->MethodChoice = MethodIndex();
  Project->SaveProject();
  if (Project->HasTask()) {
    // The variables that the criteria read are the ones the runs record.
    std::unique_ptr<TVariableList> L;
    // The tests run in this order: a list must have been built, hold something and reach the disk
    // before it replaces the project's variables. If any of them fails, the project keeps the list
    // it had.
    if (Project->Hierarchy.BuildCriterionVariableList(L) && L && L->Count() > 0 &&
        L->SaveToFile(Project->TaskFile(".var").string())) {
      Project->Variables.SilentCheck = true;
      Project->Variables.LoadFromFile(Project->TaskFile(".var").string());
      Project->Variables.SilentCheck = false;
    }
  }
  btnStart->setEnabled(false);
  btnStop->setEnabled(true);
  // Must be reset before Start, because a click on Stop sets it while Start is still running.
  Stopped = false;
  Searching = true;
  const bool Ran = [this] {
    // The destructor clears Searching on every way out of the lambda, an exception from Start
    // included.
    struct TEnd {
      bool& Flag;
      ~TEnd() { Flag = false; }
    } End{Searching};
    return Project->Start();
  }();
  btnStart->setEnabled(true);
  btnStop->setEnabled(false);
  // A stop request of the model library stops the search too.
  Stopped = Stopped || Project->StopRequested || (Project->Method && Project->Method->Stopped);
  // A stopped search or one that Start refused ends without a message box here.
  if (Ran && !Stopped && Project->Method) {
    // Only an end checked as an optimum is the search's own end; one at a
    // limit of the method or without the parameter test says so with the
    // best point found; a search that could evaluate no point failed.
    QApplication::beep();
    using M = TCustomOptimizationMethod;
    const M::TSearchEnd End = Project->Method->SearchEnd;
    if (End == M::seNoValidValue)
      Box(Project->EndText(), mtError);
    else if (End == M::seOptimum)
      Box(LoadString(TextDone), mtInformation);
    else if (End == M::seUnconfirmed)
      Box(LoadString(TextDoneUnconfirmed) + "\n\n" + Project->ResultText(), mtInformation);
    else
      Box(LoadString(TextEndedAtLimit) + "\n\n" + Project->ResultText(), mtWarning);
  }
  // Released only after the messages, since SearchEnd is read from it.
  Project->Method.reset();
}

// Only asks for the stop; btnStartClick is still waiting in Start and restores the buttons once
// that returns.
void TFormOptMain::btnStopClick() {
  Stopped = true;
  if (Project) Project->Stop();
}

void TFormOptMain::AddLine(const std::string& Line) {
  TTaskProjectWindow::AddLine(Line);
  // The search runs inside the Start button's handler, so without this the window would neither
  // repaint nor receive the click on Stop. It also means that other handlers can run in the middle
  // of a search.
  ProcessMessages();
}

// ---------------------------------------------------------------------------
// Opening from the main window

TFormOptMain* NewOptProjectWindow(const std::string& Folder) {
  return NewTaskProjectWindow<TFormOptMain, TOptimumCalculation>(Folder, NewOptProjectFolder);
}

TFormOptMain* OpenOptProjectWindow(const std::string& Folder) {
  // The last argument reports a failure, with the folder put into the message text.
  return OpenTaskProjectWindow<TFormOptMain, TOptimumCalculation>(
      Folder, SelectOptProjectFolder,
      [](const std::string& F) { Box(FormatText(LoadString(20305), {F}), mtError); });
}

void InstallOptimisationWindows() {
  InstallTaskWindowCommands(
      SimulationCommandHooks.OptNew, SimulationCommandHooks.OptOpen,
      SimulationCommandHooks.OptReopen, FOpenWindow, [] { return NewOptProjectWindow(); },
      [](const std::string& Folder) { return OpenOptProjectWindow(Folder); });
  // "Текущий инспектор" brings the open optimisation window to the front.
  SimulationCommandHooks.OptimisationProjectWindow = []() -> QWidget* { return FOpenWindow; };
}
