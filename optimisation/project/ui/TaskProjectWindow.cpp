/*
 * Implements the window template behind both kinds of task project: it builds the common controls,
 * owns the project and keeps the views in step with the task's model. Building comes first, ending
 * with FinishBuilding; AdoptProject then takes the project, and the Show methods fill the pages
 * from it and from the open model. ChangeTaskModel swaps the model, and ReleaseTask undoes it all
 * in the reverse direction, views before data. Two rules hold throughout: row i of the parameter
 * list stands for parameter i of the project, and lists pointing into a model are dropped when it
 * goes.
 */
#include "optimisation/project/ui/TaskProjectWindow.h"
#include "platform/QtText.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "apps/common/ui/ElemListFrm.h"
#include "elementbase/ui/IdentFrm.h"
#include "foundation/LangTable.h"
#include "model/VXObject.h"
#include "multivariant/ui/FinishConditionForm.h"
#include "multivariant/ui/ProjectPickers.h"
#include "multivariant/ui/ProjectWindowFrame.h"
#include "optimisation/project/OptimumCalculation.h"
#include "optimisation/project/PreliminaryAnalysis.h"
#include "optimisation/project/TaskRun.h"
#include "optimisation/project/ui/OptParameterForms.h"
#include "platform/Messages.h"
#include "railway/ui/RWParForm.h"
#include "sim/binding/MainObject.h"
#include "sim/shell/ShellState.h"
#include "sim/shell/SimulatorOptions.h"
#include "sim/shell/ui/CoordFrm.h"
#include "sim/shell/ui/DmSimulation.h"
#include "sim/shell/ui/SimulationForm.h"
#include "sim/solvers/ui/LinSolverForm.h"
#include "sim/solvers/ui/NonLinSolverForm.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t TextSubsystemOfTask = 428;
constexpr int32_t TextNoTaskModel = 20300;

// The folder of a task project, as each kind of project names it.
const fs::path& FolderOfTaskProject(const TOptimumCalculation& P) { return P.ProjectFolder; }
// This pair of overloads, like the pair below, hides the differences between the project kinds
// from the template. It returns a reference to the project's own field, valid as long as the
// project lives.
const fs::path& FolderOfTaskProject(const TPreliminaryAnalysisProject& P) { return P.Folder; }

// A task parameter edited in its own dialog.
bool EditTaskParameterInDialog(TOptimumParameter& P) { return EditOptimumParameter(P); }
// The fallback for a window whose EditParameter is not set; a set EditParameter is used in place
// of the dialog.
bool EditTaskParameterInDialog(TPreOptimumParameter& P) { return EditPreOptimumParameter(P); }

}  // namespace

// Makes just the outer frame with its close button. The pages are added by the Add methods, which
// need tsGeneral to exist, and FinishBuilding closes the sequence.
template <class TProject, class TParameter>
TTaskProjectWindow<TProject, TParameter>::TTaskProjectWindow(QWidget* Owner,
                                                             const TTaskWindowKind& Kind)
    : QWidget(Owner), FKind(Kind) {
  PageControlMain = BuildProjectWindowFrame(this, FKind.Caption, btnClose);
  // The main window closes the windows of a model that closes, but not this
  // one: it opens and closes its task's models itself.
  setProperty("ProjectWindow", true);
}

template <class TProject, class TParameter>
TTaskProjectWindow<TProject, TParameter>::~TTaskProjectWindow() = default;

// The edit is read-only, so the model changes through the button or, by way of the event filter
// installed here, Alt+Down; both end in EditModelButtonClick. The row is returned so that the
// caller can append to it.
template <class TProject, class TParameter>
QHBoxLayout* TTaskProjectWindow<TProject, TParameter>::AddModelRow(QVBoxLayout* General,
                                                                   const QString& Hint,
                                                                   const QString& ButtonHint) {
  auto* Row = new QHBoxLayout;
  Row->addWidget(new QLabel("Модель:", tsGeneral));
  EditModel = new QLineEdit(tsGeneral);
  EditModel->setReadOnly(true);
  EditModel->setToolTip(Hint);
  EditModel->installEventFilter(this);
  EditModelButton = HintedButton(tsGeneral, "...", ButtonHint);
  Row->addWidget(EditModel, 1);
  Row->addWidget(EditModelButton);
  General->addLayout(Row);
  connect(EditModelButton, &QToolButton::clicked, this, [this] { EditModelButtonClick(); });
  return Row;
}

// Expects tsGeneral to be there and leaves its widgets in the window's fields, which the Show
// methods, ReleaseTask and FinishBuilding use without testing them. The splitter is returned
// because the window keeps no field for it here.
template <class TProject, class TParameter>
QSplitter* TTaskProjectWindow<TProject, TParameter>::AddTaskPages(
    QVBoxLayout* General, const QString& AddHint, const QStringList& Columns,
    const std::function<void(const std::string&)>& Picked, QWidget** IdentifierPanel) {
  pcTaskParameters = new QTabWidget(tsGeneral);
  General->addWidget(pcTaskParameters, 1);
  const TTaskParameterPage PP =
      AddTaskParameterPage(this, pcTaskParameters, AddHint, Columns, Picked);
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
  QVBoxLayout* EditorHost = ID;
  // With IdentifierPanel the editor gets a container of its own, handed back to the caller, which
  // can then treat the editor apart from the bar. Without it the editor goes straight under the
  // bar.
  if (IdentifierPanel) {
    *IdentifierPanel = new QWidget(tsGnIdent);
    EditorHost = new QVBoxLayout(*IdentifierPanel);
    EditorHost->setContentsMargins(0, 0, 0, 0);
    ID->addWidget(*IdentifierPanel, 1);
  }
  IdentifierFrame = NewTaskIdentifierEditor(this);
  EditorHost->addWidget(IdentifierFrame->ParentPanel);
  pcTaskParameters->addTab(tsGnIdent, "Идентификаторы");
  connect(btnParRead, &QToolButton::clicked, this, [this] { btnParReadClick(); });
  connect(btnParSave, &QToolButton::clicked, this, [this] { btnParSaveClick(); });
  connect(ceSubsystemButton, &QToolButton::clicked, this, [this] { ceSubsystemButtonClick(); });
  // The edit cannot be typed in, so a click on it opens the same menu as the button.
  OpenPickerOnClick(ceSubsystem, [this] { ceSubsystemButtonClick(); });

  AddStatePages(this, pcTaskParameters);
  tsGnIntegratorParameters = new QWidget;
  auto* IL = new QVBoxLayout(tsGnIntegratorParameters);
  AddTaskSolverFrames(this, IL, LinearSolverFrame, SolverFrame);
  pcTaskParameters->addTab(tsGnIntegratorParameters, "Параметры интегратора");
  // The null answer keeps text set by AdoptProject from being written back as if the user had
  // typed it, and covers the time before a project is adopted and after it is released.
  MemoComment = AddTaskCommentPage(pcTaskParameters, tsComment, [this] {
    return FUpdating || !Project ? nullptr : &Project->Comments;
  });
  // Hidden at first, since the pages are built before there is a project or a task to fill them.
  pcTaskParameters->hide();
  return PP.Splitter;
}

// The buttons get Page as their parent but no place in a layout; the caller positions them. Stop
// starts disabled because no run is going yet.
template <class TProject, class TParameter>
void TTaskProjectWindow<TProject, TParameter>::AddRunButtons(QWidget* Page) {
  btnStart = new QPushButton("Запустить", Page);
  btnStop = new QPushButton("Остановить", Page);
  btnStop->setEnabled(false);
  connect(btnStart, &QPushButton::clicked, this, [this] { btnStartClick(); });
  connect(btnStop, &QPushButton::clicked, this, [this] { btnStopClick(); });
}

template <class TProject, class TParameter>
void TTaskProjectWindow<TProject, TParameter>::AddProtocol(QGroupBox* Box, const char* ClearName) {
  MemoProtocol = AddTaskProtocolMemo(this, Box, pmProtocol, ClearName, [this] { ClearProtocol(); });
}

// The tab is hidden but still counted: it keeps its index, so the numbers given to
// PageControlMainChange include it.
template <class TProject, class TParameter>
void TTaskProjectWindow<TProject, TParameter>::AddUnbuiltHierarchyPage() {
  tsHierarchy = new QWidget;
  auto* HL = new QVBoxLayout(tsHierarchy);
  auto* NotDone = new QLabel("В данной версии не реализовано", tsHierarchy);
  NotDone->setAlignment(Qt::AlignCenter);
  HL->addWidget(NotDone);
  PageControlMain->addTab(tsHierarchy, "Функция цели");
  PageControlMain->setTabVisible(PageControlMain->indexOf(tsHierarchy), false);
}

// Call it last, after AddTaskPages, whose tabs and identifier editor it uses. The first pages are
// selected before currentChanged is connected, so building the window does not set off
// PageControlMainChange.
template <class TProject, class TParameter>
void TTaskProjectWindow<TProject, TParameter>::FinishBuilding() {
  PageControlMain->setCurrentIndex(0);
  pcTaskParameters->setCurrentIndex(0);
  connect(PageControlMain, &QTabWidget::currentChanged, this,
          [this](int I) { PageControlMainChange(I); });
  SetIdentifierSubsystem(1);
  // The matching removal from the window list is in CloseTaskWindowModel, reached through
  // ReleaseTask.
  if (dmSimulation) dmSimulation->RegisterWindow(this);
  resize(900, 620);
}

// Takes ownership of AProject and frees the project held before. For null the window is left
// without a project and the answer is false, telling the caller to fill nothing.
template <class TProject, class TParameter>
bool TTaskProjectWindow<TProject, TParameter>::AdoptProject(TProject* AProject) {
  FOwned.reset(AProject);
  Project = AProject;
  if (!Project) return false;
  // The window itself is the protocol's display: its SetLines and AddLine write to the protocol
  // memo.
  Project->Protocol.SetMemo(this);
  // Setting the text counts as an edit for the memo's watcher; while the flag is up, the comment
  // callback answers null and the project's comments stay as read.
  FUpdating = true;
  MemoComment->setPlainText(Q(JoinedLines(Project->Comments)).replace("\r\n", "\n"));
  // Comments read in part are shown, not edited: saving keeps the file whole.
  MemoComment->setReadOnly(Project->CommentsRead.Cut);
  FUpdating = false;
  return true;
}

// The order matters. Editors and picker first drop their pointers into the model and the project,
// then the protocol lets go of this window, then the project is freed, and the model closes last.
// The model notice does not fire into the window here, because CloseTaskWindowModel removes it
// before closing.
template <class TProject, class TParameter>
void TTaskProjectWindow<TProject, TParameter>::ReleaseTask() {
  ModelChanged();
  InitialConditionsFrame->SetSubsystem(nullptr);
  FinishEditor->ShowIn(nullptr);
  // The editor was given the address of the project's own FinishConditions, which dies with the
  // project below.
  FinishEditor->SetConditions(nullptr);
  IdentifierFrame->SetIdentifierList(nullptr);
  if (Project) {
    Project->Protocol.SetMemo(nullptr);
    Project->Hierarchy.ReleaseStructure();
  }
  FOwned.reset();
  // The null pointer also switches off the handlers that test Project, such as saving and clearing
  // the protocol.
  Project = nullptr;
  CloseTaskWindowModel(this);
}

// The number is remembered even when the editor cannot show it, for instance while no model is
// open.
template <class TProject, class TParameter>
void TTaskProjectWindow<TProject, TParameter>::SetIdentifierSubsystem(int32_t I) {
  IdentifierSubsystem = I;
  ShowSubsystemIdentifiers(IdentifierFrame, I);
}

// Frees the picker's identifier list, which this window owns. It has to run before another list is
// stored in FPickerList, or the old one would be lost.
template <class TProject, class TParameter>
void TTaskProjectWindow<TProject, TParameter>::ModelChanged() {
  ReleasePickerList(ParameterPicker, FPickerList);
}

// The answer to the notice that the open model is cleared or destroyed: the picker's list and the
// identifier editor are detached while the window itself stays open.
template <class TProject, class TParameter>
void TTaskProjectWindow<TProject, TParameter>::ModelGone() {
  ModelChanged();
  IdentifierFrame->SetIdentifierList(nullptr);
}

// Has to be repeated for each newly opened model, since the notice is kept in the model and not in
// the window.
template <class TProject, class TParameter>
void TTaskProjectWindow<TProject, TParameter>::BindTaskModel() {
  BindTaskModelNotice(this, [this] { ModelGone(); });
}

template <class TProject, class TParameter>
void TTaskProjectWindow<TProject, TParameter>::ShowTaskName() {
  EditModel->setText(Q(Project->HasTask() ? Project->TaskName : LoadString(TextNoTaskModel)));
}

// Rebuilds the list from nothing in the project's order, which makes a row's number the
// parameter's index. Selection, editing and deletion rely on that, so the list must not be sorted.
template <class TProject, class TParameter>
void TTaskProjectWindow<TProject, TParameter>::ShowParameterRows() {
  ListViewParameters->clear();
  for (int32_t i = 0; i < Project->Parameters.Count(); ++i)
    new QTreeWidgetItem(ListViewParameters, ParameterRow(Project->Parameters.Parameter(i)));
}

// M must not be null. The list for the picker is made anew from the open model, and the page goes
// back to subsystem 1 with the model's own name in the edit, so a subsystem picked for the earlier
// model is not carried over.
template <class TProject, class TParameter>
void TTaskProjectWindow<TProject, TParameter>::ShowTaskSubsystems(TVXSimpleObject* M) {
  ModelChanged();
  FPickerList = OpenModelIdentifierList();
  ParameterPicker->SetList(FPickerList);
  const std::string Name = M->GetName();
  ceSubsystem->setText(Q(Name));
  ceSubsystem->setToolTip(Q(LoadString(TextSubsystemOfTask) + ": " + Name));
  SetIdentifierSubsystem(1);
}

// Needs a project as well as M, since the finish conditions come from the project. The railway
// page is hidden for other models rather than removed, so one window can go from a railway model
// to another kind and back.
template <class TProject, class TParameter>
void TTaskProjectWindow<TProject, TParameter>::ShowTaskState(TVXSimpleObject* M) {
  pcTaskParameters->setTabVisible(pcTaskParameters->indexOf(tsRailWayWheel), IsRailwayModel);
  if (IsRailwayModel) RailwayForm->ReloadQuiet();
  InitialConditionsFrame->SetSubsystem(M);
  InitialConditionsFrame->ShowCurrentValues();
  // The conditions are handed over before the editor is docked, so that it appears with those of
  // this project.
  FinishEditor->SetConditions(&Project->FinishConditions);
  FinishEditor->ShowIn(tsGnFinishConditions);
}

// LinearFlag decides which of the two panels is visible, and settings are loaded into that one
// alone. Call it again after a change of model, as the flag may have changed.
template <class TProject, class TParameter>
void TTaskProjectWindow<TProject, TParameter>::ShowTaskSolvers() {
  LinearSolverFrame->PanelData->setVisible(LinearFlag);
  SolverFrame->PanelData->setVisible(!LinearFlag);
  if (LinearFlag)
    LinearSolverFrame->LoadSettings();
  else
    SolverFrame->LoadSettings();
}

// P must be the parameter just added at the end of the project's list. Accepted, it gets the next
// row; refused, it is taken out again, so rows and parameters stay equal in number. With two
// parameters and a third being added, a refusal deletes index 2. After a refusal P refers to a
// deleted entry and must not be used.
template <class TProject, class TParameter>
bool TTaskProjectWindow<TProject, TParameter>::KeepEditedParameter(TParameter& P) {
  if (EditParameter ? EditParameter(P) : EditTaskParameterInDialog(P)) {
    new QTreeWidgetItem(ListViewParameters, ParameterRow(P));
    return true;
  }
  Project->Parameters.Delete(Project->Parameters.Count() - 1);
  return false;
}

// Gives -1 when nothing is current, and also for a row beyond the project's parameters: with 3
// parameters, rows 0 to 2 are valid and row 3 gives -1. An item that is not at the top level
// yields -1 as well.
template <class TProject, class TParameter>
int TTaskProjectWindow<TProject, TParameter>::SelectedParameter() const {
  QTreeWidgetItem* I = ListViewParameters->currentItem();
  const int Row = I ? ListViewParameters->indexOfTopLevelItem(I) : -1;
  return Row < Project->Parameters.Count() ? Row : -1;
}

// The parameter is edited in place through a reference, and its row is rewritten cell by cell,
// which keeps the item and the selection. If the edit is refused, the row is not touched.
template <class TProject, class TParameter>
void TTaskProjectWindow<TProject, TParameter>::EditSelectedParameter() {
  const int Row = SelectedParameter();
  if (Row < 0) return;
  TParameter& P = Project->Parameters.Parameter(Row);
  if (!(EditParameter ? EditParameter(P) : EditTaskParameterInDialog(P))) return;
  QTreeWidgetItem* I = ListViewParameters->topLevelItem(Row);
  const QStringList Texts = ParameterRow(P);
  for (int Column = 0; Column < Texts.size(); ++Column) I->setText(Column, Texts[Column]);
}

// Both sides lose the same index, so the later rows and parameters move up together. Deleting the
// item also takes it out of the tree. False tells the caller that nothing was selected.
template <class TProject, class TParameter>
bool TTaskProjectWindow<TProject, TParameter>::DeleteSelectedParameter() {
  const int Row = SelectedParameter();
  if (Row < 0) return false;
  Project->Parameters.Delete(Row);
  delete ListViewParameters->topLevelItem(Row);
  return true;
}

// Needs a project. Refill is called when the model stays as it was, while a completed change has
// already refilled the window through TaskModelChanged.
template <class TProject, class TParameter>
void TTaskProjectWindow<TProject, TParameter>::ChooseModel(const std::function<void()>& Refill) {
  ChooseTaskModel(
      InitialConditionsFrame, IdentifierFrame, Project->HasTask(), Project->TaskFolder(),
      [this](const std::string& Folder) { return ChangeTaskModel(Folder); }, Refill);
}

// Until the new model is copied and open, the project is not altered, so a false answer leaves its
// name and parameters as they were. From "/models/car" the task becomes "car".
template <class TProject, class TParameter>
bool TTaskProjectWindow<TProject, TParameter>::ChangeTaskModel(const std::string& Folder) {
  const std::string Name = fs::path(Folder).filename().string();
  // A path ending in a separator has an empty last part and is refused. So is the name the task
  // already has, as its copy would go to a folder of the same name in this project.
  if (Name.empty() || Name == Project->TaskName) return false;
  // The old task's data are taken now, because after TaskName is set the project describes the new
  // task.
  const bool HadTask = Project->HasTask();
  const fs::path Old = Project->TaskFolder();
  const fs::path& ProjectFolder = FolderOfTaskProject(*Project);
  if (!CopyAndOpenTaskModel(Folder, ProjectFolder, HadTask, Old, FKind.ModelFiles)) return false;
  ModelChanged();
  Project->TaskName = Name;
  EditModel->setText(Q(Name));
  // The .fix path is asked for after TaskName is set, so it belongs to the new task and not to the
  // folder being removed.
  FinishTaskModelChange(HadTask, Old, ProjectFolder, Project->TaskFile(".fix"));
  ListViewParameters->clear();
  // The parameters were chosen among the earlier model's identifiers, so they go together with
  // their rows.
  Project->Parameters.Clear();
  // Comes last, so that the window fills itself from a project that already has the new name, the
  // fix file read and no parameters.
  TaskModelChanged();
  return true;
}

// Keys lead to the same handlers as the double click and the two buttons, so both ways behave
// alike.
template <class TProject, class TParameter>
void TTaskProjectWindow<TProject, TParameter>::ListViewParametersKeyDown(int Key) {
  ParameterListKey(
      Key, [this] { ListViewParametersDblClick(); }, [this] { btnAddParameterClick(); },
      [this] { btnDeleteParameterClick(); });
}

// The edit's text is set by the pop-up; the handler here adds the switch of the identifier editor
// to the picked number.
template <class TProject, class TParameter>
void TTaskProjectWindow<TProject, TParameter>::ceSubsystemButtonClick() {
  PopupTaskSubsystems(ceSubsystem, [this](int32_t I) { SetIdentifierSubsystem(I); });
}

template <class TProject, class TParameter>
void TTaskProjectWindow<TProject, TParameter>::btnParSaveClick() {
  if (Project) SaveTaskParFile(Project->TaskFolder(), ChooseParFile);
}

template <class TProject, class TParameter>
void TTaskProjectWindow<TProject, TParameter>::btnGeneralSaveClick() {
  if (Project) Project->SaveProject();
}

// Clears the project's protocol, not the memo, so the stored lines go and not just their display.
template <class TProject, class TParameter>
void TTaskProjectWindow<TProject, TParameter>::ClearProtocol() {
  if (Project) Project->Protocol.Clear();
}

// Replaces the whole text, with line ends brought to the "\n" that the memo works with, whereas
// AddLine adds to what is there.
template <class TProject, class TParameter>
void TTaskProjectWindow<TProject, TParameter>::SetLines(const TStrings& Lines) {
  MemoProtocol->setPlainText(Q(JoinedLines(Lines)).replace("\r\n", "\n"));
}

template <class TProject, class TParameter>
void TTaskProjectWindow<TProject, TParameter>::AddLine(const std::string& Line) {
  MemoProtocol->appendPlainText(Q(Line));
}

template <class TProject, class TParameter>
bool TTaskProjectWindow<TProject, TParameter>::eventFilter(QObject* Watched, QEvent* Event) {
  // The values are matched to the fields of TTaskPageKeys by position, so their order must follow
  // the structure's. Three of them are plain callbacks, and swapping the last two would still
  // compile.
  const TTaskPageKeys Keys{ListViewParameters,
                           ceSubsystem,
                           EditModel,
                           [this](int Key) { ListViewParametersKeyDown(Key); },
                           [this] { ceSubsystemButtonClick(); },
                           [this] { EditModelButtonClick(); }};
  // The base class is asked only about events that the key table did not take.
  return Keys.Filter(Watched, Event) || QWidget::eventFilter(Watched, Event);
}

// While a run is going the close is refused, so neither the project nor its model is taken away
// under it.
template <class TProject, class TParameter>
void TTaskProjectWindow<TProject, TParameter>::closeEvent(QCloseEvent* Event) {
  if (RunGoing()) {
    Event->ignore();
    return;
  }
  if (Project)
    RememberTaskProject(FolderOfTaskProject(*Project), SimulatorOptions().*FKind.LastProject,
                        SimulationForm ? &(SimulationForm->*FKind.RecentProjects) : nullptr);
  Event->accept();
}

// The member functions are defined in this source, so other sources can link just to the kinds
// instantiated here. A further kind needs its own line, together with overloads of
// FolderOfTaskProject and EditTaskParameterInDialog.
template class TTaskProjectWindow<TOptimumCalculation, TOptimumParameter>;
template class TTaskProjectWindow<TPreliminaryAnalysisProject, TPreOptimumParameter>;
