/*
 * Presents the results of a multi-variant project: a page of experiments for each family, followed
 * by the objective function and the wizards for graphs, surfaces and tables. SetProject builds
 * everything from the project, and commands that change results end by calling it again for the
 * same project. Experiment rows carry an index into Variants.Items and the per-family vectors are
 * indexed by family number, so all of these have to be rebuilt together. In the table wizard the
 * controls are the working copy of the current table: StoreTable writes them into it, ShowTable
 * fills them from it, and btnRefreshClick stores, computes and redraws the grid. CurrentTable is
 * set to -1 wherever the controls must not be stored into a table.
 */
#include "multivariant/ui/ResultsWindow.h"

#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

#include "analysis/statistics/Functionals.h"
#include "analysis/statistics/ui/GridExport.h"
#include "elementbase/ReadUtil.h"
#include "foundation/FileUtils.h"
#include "foundation/LangTable.h"
#include "foundation/ui/FileDialogs.h"
#include "multivariant/MultiVariantProject.h"
#include "multivariant/results/SummaryGraphs.h"
#include "multivariant/ui/ProjectPickers.h"
#include "multivariant/ui/SummaryWizards.h"
#include "multivariant/ui/dmOptimization.h"
#include "platform/Messages.h"
#include "platform/Text.h"
#include "sim/shell/RecentList.h"
#include "sim/shell/SimulatorOptions.h"
#include "sim/shell/ui/SimulationForm.h"
#include "sim/variables/VariableInfo.h"
#include "sim/variables/VariableList.h"
#include "sim/variables/ui/windows/VarListForm.h"

namespace {
// These are numbers in the language table, turned into text by LoadString at the place of use.
// TextTemplateNotLoaded is a format that takes the file name.
constexpr int32_t TextIntervalOrder = 18;
constexpr int32_t TextResultsCaption = 20070;
constexpr int32_t TextTemplateNotLoaded = 389;
constexpr int32_t TextClearVariables = 20110;
constexpr int32_t TextComputeVariables = 20111;
constexpr int32_t TextPlayRecorded = 20063;
constexpr int32_t TextDeleteResults = 20392;
constexpr int32_t TextResultsNumberColumn = 20026;
constexpr int32_t TextExperimentDescription = 20062;

// Dragging an entry of a list onto another with the left button: the
// entry pressed and the one released over are handed on.
class THierarchyDrag : public QObject {
 public:
  // The list is the parent, so the filter is freed with it. It has to be installed on the list's
  // viewport, because indexAt expects viewport coordinates.
  THierarchyDrag(QListWidget* AList, std::function<void(int, int)> AMoved)
      : QObject(AList), List(AList), Moved(std::move(AMoved)) {}

 protected:
  // A press notes the row, a move decides whether it is a drag, and a release reports it. Only a
  // release that ends a real move is swallowed; every other event goes on to the list, so clicking
  // and selecting work as usual.
  bool eventFilter(QObject* Watched, QEvent* E) override {
    if (E->type() == QEvent::MouseButtonPress) {
      auto* M = static_cast<QMouseEvent*>(E);
      // The row of an invalid index is -1, so a press on empty space turns the drag off just as
      // another button does.
      From = M->button() == Qt::LeftButton ? List->indexAt(M->position().toPoint()).row() : -1;
      Start = M->position().toPoint();
      Dragging = false;
    } else if (E->type() == QEvent::MouseMove && From >= 0) {
      auto* M = static_cast<QMouseEvent*>(E);
      // Small shakes of the hand during a click must not reorder the list. The distance is the sum
      // of both axes: with a threshold of 10 pixels, 6 across and 5 down make 11 and start the
      // drag.
      if ((M->position().toPoint() - Start).manhattanLength() >= QApplication::startDragDistance())
        Dragging = true;
    } else if (E->type() == QEvent::MouseButtonRelease && From >= 0) {
      auto* M = static_cast<QMouseEvent*>(E);
      const int To = List->indexAt(M->position().toPoint()).row();
      const int Dragged = From;
      // The press is forgotten before Moved runs, since the callback may refill the list and the
      // old row number would then mean another entry.
      From = -1;
      if (Dragging && To >= 0 && To != Dragged) {
        Moved(Dragged, To);
        return true;
      }
    }
    return QObject::eventFilter(Watched, E);
  }

 private:
  QListWidget* List;
  std::function<void(int, int)> Moved;
  int From = -1;
  QPoint Start;
  bool Dragging = false;
};

// Shift+Up and Shift+Down in a list: a step up or down.
class THierarchyKeys : public QObject {
 public:
  THierarchyKeys(QObject* Parent, std::function<void(int32_t)> AStep)
      : QObject(Parent), Step(std::move(AStep)) {}

 protected:
  bool eventFilter(QObject* Watched, QEvent* E) override {
    if (E->type() == QEvent::KeyPress) {
      auto* K = static_cast<QKeyEvent*>(E);
      // The modifiers must be exactly Shift, so Ctrl+Shift+Up still reaches the list.
      if (K->modifiers() == Qt::ShiftModifier &&
          (K->key() == Qt::Key_Up || K->key() == Qt::Key_Down)) {
        Step(K->key() == Qt::Key_Up ? -1 : 1);
        // Swallowing the key keeps the list from also moving its own current row, which would then
        // differ from the entry just moved.
        return true;
      }
    }
    return QObject::eventFilter(Watched, E);
  }

 private:
  std::function<void(int32_t)> Step;
};

// The experiments of a result tree: its leaves below the root.
void CollectLeaves(TResultNode& Node, std::vector<TResultNode*>& Leaves) {
  if (Node.IsLeaf()) {
    // A root without children counts as a leaf too, but it is no experiment. The test for a parent
    // leaves it out, so a family without results gives an empty vector.
    if (Node.Parent) Leaves.push_back(&Node);
    return;
  }
  for (size_t i = 0; i < Node.Children.size(); ++i) CollectLeaves(Node.Child(i), Leaves);
}

// True when there is at least one experiment and Test holds for each of them. An empty tree gives
// false, so a family without experiments does not count as fully computed.
template <class TTest>
bool AllLeaves(TResultNode& Root, const TTest& Test) {
  std::vector<TResultNode*> Leaves;
  CollectLeaves(Root, Leaves);
  for (const TResultNode* N : Leaves)
    if (!Test(*N)) return false;
  return !Leaves.empty();
}
}  // namespace

// Builds only the frame with its close button; the pages come with SetProject, and until then the
// tab widget is empty.
TFormMvcResults::TFormMvcResults(QWidget* Owner) : QWidget(Owner) {
  setWindowTitle("Обработка результатов многовариантного расчета");
  resize(731, 465);
  auto* L = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);
  L->addWidget(PageControl, 1);
  auto* Bottom = new QHBoxLayout;
  Bottom->addStretch(1);
  btnClose = new QPushButton("Закрыть", this);
  connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
  Bottom->addWidget(btnClose);
  L->addLayout(Bottom);
  InstallVariableListWindows();
}

// The structure view and the variable list forms sit on panels inside the pages, so they are
// released while those panels still exist. The owned project is a member and goes after this body
// has run.
TFormMvcResults::~TFormMvcResults() {
  ReleaseObjectiveFunction();
  ReleaseResultLists();
  // The pages use the project: they go before an owned project does.
  delete PageControl;
  PageControl = nullptr;
}

// Only a standalone window with a project folder enters the list of recent results; a docked one
// leaves no entry.
void TFormMvcResults::closeEvent(QCloseEvent* Event) {
  if (Standalone && Project && !Project->ProjectFolder.empty())
    RememberResultsProject(Project->ProjectFolder.string());
  QWidget::closeEvent(Event);
}

// With a main window its own list is changed, so that its menus and the stored entries agree.
// Without one a temporary list is used.
void RememberResultsProject(const std::string& Folder) {
  TRecentList Own("MRMvcProjectsResults");
  TRecentList* List = &Own;
  if (SimulationForm)
    List = &SimulationForm->MRUManagerMvcResults;
  else
    Own.Load(SimulatorProductKey);
  List->Add(Folder);
  List->Save(SimulatorProductKey);
  if (SimulationForm) SimulationForm->RebuildProjectMenus();
}

// Returns null when no folder was chosen or the project does not open; in the second case the
// unique_ptr frees the project that was begun.
TFormMvcResults* OpenMvcResultsWindow(QWidget* Parent, const std::string& Folder) {
  const std::string F = Folder.empty() ? SelectMvcProjectFolder() : Folder;
  if (F.empty()) return nullptr;
  auto P = std::make_unique<TMultiVariantCalculation>();
  if (!P->OpenProject(F)) return nullptr;
  auto* W = new TFormMvcResults(Parent);
  // This is set before SetProject, because the family pages read it while being built to keep the
  // playback command disabled.
  W->Standalone = true;
  W->OwnedProject = std::move(P);
  W->SetProject(W->OwnedProject.get());
  return W;
}

// Takes each family's variable list off its panel and frees its form. List and form point at each
// other, so both pointers are cleared before the form is deleted and neither can reach the other
// while it goes.
void TFormMvcResults::ReleaseResultLists() {
  for (std::unique_ptr<TVariableList>& L : FamilyResultLists) {
    ReleasePanel(*L);
    if (TVarListForm* Form = L->Form) {
      Form->List = nullptr;
      L->Form = nullptr;
      // The lists here are read-only views of results, so the form is marked as unmodified before
      // it is deleted.
      Form->Modified = false;
      delete Form;
    }
  }
  FamilyResultLists.clear();
  FamilyVariablePanels.clear();
  FamilySelectAll.clear();
}

// Attaches a project, or rebuilds all pages when given the one already attached. Null leaves an
// empty window. The tables of the table wizard are dropped in either case and a new first one is
// made.
void TFormMvcResults::SetProject(TMultiVariantCalculation* AProject) {
  // This has to come before Project is replaced, since the structure is released through the old
  // project.
  ReleaseObjectiveFunction();
  ReleaseResultLists();
  // For the same project the user's arrangement of the dimensions survives the rebuild; for
  // another one the orders would belong to other families.
  if (AProject != Project) HierarchyOrders.clear();
  Project = AProject;
  // The old pages go once control returns to the event loop (a page's own
  // menu may be rebuilding them).
  while (PageControl->count() > 0) {
    QWidget* Page = PageControl->widget(0);
    // Removing a tab does not delete its page, so the page is hidden and deleted separately.
    PageControl->removeTab(0);
    Page->hide();
    Page->deleteLater();
  }
  FamilyPages.clear();
  FamilyButtons.clear();
  FamilyHierarchies.clear();
  FamilyTrees.clear();
  Columns.clear();
  Tables.clear();
  // With no current table, StoreTable does nothing until the new wizard has made one.
  CurrentTable = -1;
  Variants = {};
  tsTableWizard = nullptr;
  tsObjectiveFunction = nullptr;
  GraphWizard = nullptr;
  SurfaceWizard = nullptr;
  if (!Project) return;
  const std::string Folder = Project->ProjectFolder.filename().string();
  setWindowTitle(QString::fromStdString(Folder + " - " + LoadString(TextResultsCaption)));
  // The variants are collected before any page is built, because the experiment lists, the result
  // selection and the table wizard all index into them.
  Variants = BuildSummaryVariants(*Project);
  // Families are built in ascending order from cleared vectors, so the position of each pushed
  // entry is its family number.
  for (int32_t f = 0; f < Project->FamilyCount(); ++f) BuildFamilyPage(f);
  ShowObjectiveFunction();
  BuildTableWizard();
  GraphWizard = new TFormSummaryGraphWizard;
  GraphWizard->SetCalculation(Project);
  PageControl->addTab(GraphWizard, "Мастер графиков");
  SurfaceWizard = new TFormSummarySurfaceWizard;
  SurfaceWizard->SetCalculation(Project);
  PageControl->addTab(SurfaceWizard, "Мастер поверхностей");
  // The wizards in the order graphs, surfaces, tables.
  PageControl->addTab(tsTableWizard, "Мастер таблиц");
  PageControl->setCurrentIndex(0);
}

// Adds the page only when the project has a hierarchy. The groups are set up before the structure
// is shown on the page.
void TFormMvcResults::ShowObjectiveFunction() {
  if (!Project->Hierarchy) return;
  Project->SetupHierarchyGroups();
  tsObjectiveFunction = new QWidget;
  PageControl->addTab(tsObjectiveFunction, "Целевая функция");
  Project->Hierarchy->ShowStructure(tsObjectiveFunction);
}

// A structure is released only when it was shown, which the page pointer tells. The page itself is
// not deleted here; it goes with the tabs.
void TFormMvcResults::ReleaseObjectiveFunction() {
  if (Project && Project->Hierarchy && tsObjectiveFunction) Project->Hierarchy->ReleaseStructure();
  tsObjectiveFunction = nullptr;
}

// The family's experiments in the order of its table: a computed one once
// per combination of external conditions, with its result file; one that
// is not computed once, greyed.
void TFormMvcResults::BuildFamilyPage(int32_t Family) {
  TFamily& F = Project->Families(Family);
  auto* Tree = new QTreeWidget;
  Tree->setRootIsDecorated(false);
  // The tree is registered before FillExperiments is called, which finds it through the family
  // number.
  FamilyPages.push_back(Tree);
  if (HierarchyOrders.size() <= size_t(Family)) HierarchyOrders.resize(size_t(Family) + 1);
  std::vector<int32_t>& Order = HierarchyOrders[size_t(Family)];
  // An order that does not fit the number of dimensions is reset to the natural one, so three
  // dimensions start as 0, 1, 2. An order of the right length is kept from the previous build.
  if (Order.size() != F.Dimensions.size()) {
    Order.resize(F.Dimensions.size());
    for (size_t i = 0; i < Order.size(); ++i) Order[i] = int32_t(i);
  }
  FillExperiments(Family);
  Tree->setContextMenuPolicy(Qt::ActionsContextMenu);
  auto* SelectAll = new QAction("Выделить все", Tree);
  SelectAll->setShortcut(QKeySequence::SelectAll);
  // The shortcut works only while this tree has the focus, so the trees of several families can
  // use the same keys without a conflict.
  SelectAll->setShortcutContext(Qt::WidgetShortcut);
  connect(SelectAll, &QAction::triggered, this, [this, Family] { miSelectAllClick(Family); });
  Tree->addAction(SelectAll);
  auto* Delete = new QAction("Удалить результаты", Tree);
  connect(Delete, &QAction::triggered, this, [this, Family] { DeleteSelectedResults(Family); });
  Tree->addAction(Delete);
  auto* Play = new QAction("Выполнить XVA", Tree);
  connect(Play, &QAction::triggered, this, [this, Family] { miPlayXVAClick(Family); });
  Tree->addAction(Play);
  // Both commands only for a selection they apply to: a recorded experiment
  // to play (while docked), a computed one to delete.
  auto UpdateActions = [this, Tree, Delete, Play] {
    bool Computed = false, Recorded = false;
    for (const QTreeWidgetItem* I : Tree->selectedItems()) {
      const QVariant K = I->data(0, Qt::UserRole);
      // Rows that are not computed carry no variant index and enable neither command.
      if (!K.isValid() || size_t(K.toInt()) >= Variants.Items.size()) continue;
      const TResultNode* N = Variants.Items[size_t(K.toInt())].Node;
      Computed = Computed || (N && N->Computed);
      Recorded = Recorded || (N && N->RecordingFlag);
    }
    Delete->setEnabled(Computed);
    Play->setEnabled(Recorded && !Standalone);
  };
  // No selection change has been reported yet, so the initial state of the commands is set by a
  // direct call.
  UpdateActions();
  connect(Tree, &QTreeWidget::itemSelectionChanged, this, UpdateActions);
  auto* Page = new QWidget;
  auto* L = new QVBoxLayout(Page);
  auto* Button = new QPushButton(Page);
  // Every experiment recorded: the variables can be computed anew.
  const bool AllVariables =
      AllLeaves(F.ResultRoot, [](const TResultNode& N) { return N.ResultsFlag; });
  // The button clears when every experiment has its variables and computes otherwise. The same
  // test is made again on the click, so the caption and the action agree.
  Button->setText(
      QString::fromStdString(LoadString(AllVariables ? TextClearVariables : TextComputeVariables)));
  // Variables are computed by replaying recordings, so the button appears only when there are
  // experiments and all of them are recorded.
  Button->setVisible(F.ExperimentCount() > 0 && F.AllRecorded());
  connect(Button, &QPushButton::clicked, this,
          [this, Family] { btnClearCalcXVAVarsClick(Family); });
  L->addWidget(Button);
  // Left the hierarchy with its buttons and the result tree, right the
  // experiment list.
  auto* Split = new QHBoxLayout;
  auto* Left = new QVBoxLayout;
  auto* Hierarchy = new QListWidget(Page);
  Hierarchy->setMaximumHeight(90);
  auto* Moves = new QHBoxLayout;
  auto* btnLevelUp = new QPushButton("Вверх", Page);
  auto* btnLevelDown = new QPushButton("Вниз", Page);
  Moves->addWidget(btnLevelUp);
  Moves->addWidget(btnLevelDown);
  auto* ResultTree = new QTreeWidget(Page);
  ResultTree->setHeaderHidden(true);
  ResultTree->setSelectionMode(QAbstractItemView::SingleSelection);
  Left->addWidget(Hierarchy);
  Left->addLayout(Moves);
  Left->addWidget(ResultTree, 1);
  Split->addLayout(Left, 1);
  Split->addWidget(Tree, 2);
  // The family's variables over the selected experiments.
  auto* PanelForVariableList = new QWidget(Page);
  new QVBoxLayout(PanelForVariableList);
  PanelForVariableList->layout()->setContentsMargins(0, 0, 0, 0);
  Split->addWidget(PanelForVariableList, 2);
  L->addLayout(Split, 1);
  auto List = std::make_unique<TVariableList>();
  List->SetListKind(lkResult);
  List->CheckOnLoad = false;
  std::error_code Ec;
  // The error code keeps a failing file check from throwing. Without a variable file the list
  // simply stays empty.
  if (std::filesystem::exists(F.FamilyFile(".var"), Ec)) List->LoadFromFile(F.FamilyFile(".var"));
  List->SetFileName("");
  List->SetReadOnly(true);
  if (TVarListForm* Form = ShowForm(*List, PanelForVariableList); Form && Form->PanelTools)
    Form->PanelTools->hide();
  // The list moves into the vector before the selection handler below is connected, as
  // SyncSelectedResults looks it up there by family.
  FamilyResultLists.push_back(std::move(List));
  FamilyVariablePanels.push_back(PanelForVariableList);
  FamilySelectAll.push_back(SelectAll);
  connect(Tree, &QTreeWidget::itemSelectionChanged, this,
          [this, Family] { SyncSelectedResults(Family); });
  Tree->setParent(Page);
  Tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
  FamilyButtons.push_back(Button);
  FamilyHierarchies.push_back(Hierarchy);
  FamilyTrees.push_back(ResultTree);
  // The result tree is filled only now, because it looks up the hierarchy list and the tree in the
  // vectors just extended.
  FillResultTree(Family);
  // Shared by the buttons, the menu and the keys. Without a current row nothing happens, and a
  // step past either end is rejected by MoveHierarchyEntry.
  auto Move = [this, Family, Hierarchy](int32_t Step) {
    const int32_t i = Hierarchy->currentRow();
    if (i >= 0) MoveHierarchyEntry(Family, i, i + Step);
  };
  connect(btnLevelUp, &QPushButton::clicked, this, [Move] { Move(-1); });
  connect(btnLevelDown, &QPushButton::clicked, this, [Move] { Move(1); });
  // The same from the list's pop-up menu.
  Hierarchy->setContextMenuPolicy(Qt::ActionsContextMenu);
  auto* miMoveUp = new QAction("Переместить вверх", Hierarchy);
  auto* miMoveDown = new QAction("Переместить вниз", Hierarchy);
  connect(miMoveUp, &QAction::triggered, this, [Move] { Move(-1); });
  connect(miMoveDown, &QAction::triggered, this, [Move] { Move(1); });
  Hierarchy->addAction(miMoveUp);
  Hierarchy->addAction(miMoveDown);
  // Shift+Up and Shift+Down in the list move the entry as well.
  Hierarchy->installEventFilter(new THierarchyKeys(Hierarchy, Move));
  // An entry dragged onto another takes its place; the first entry stays.
  Hierarchy->viewport()->installEventFilter(
      new THierarchyDrag(Hierarchy, [this, Family](int From, int To) {
        if (From > 0) MoveHierarchyEntry(Family, From, To);
      }));
  // A click in the result tree selects the matching rows of the experiment list; with Ctrl they
  // are added to the rows already selected.
  connect(ResultTree, &QTreeWidget::itemClicked, this, [this, Family](QTreeWidgetItem* Item) {
    SelectExperimentsBelow(Family, Item,
                           QApplication::keyboardModifiers().testFlag(Qt::ControlModifier));
  });
  PageControl->addTab(Page, QString::fromStdString(F.Name));
}

// Hands the selected experiments to the family's variable list as its result files. Names and
// captions are filled in step, so an entry of one belongs to the same position in the other.
void TFormMvcResults::SyncSelectedResults(int32_t Family) {
  if (Family < 0 || size_t(Family) >= FamilyResultLists.size()) return;
  TVariableList& List = *FamilyResultLists[size_t(Family)];
  List.FileNames.clear();
  List.FileCaptions.clear();
  QTreeWidget* Tree = FamilyPages[size_t(Family)];
  std::error_code Ec;
  for (int r = 0; r < Tree->topLevelItemCount(); ++r) {
    const QTreeWidgetItem* Row = Tree->topLevelItem(r);
    const QVariant K = Row->data(0, Qt::UserRole);
    if (!Row->isSelected() || !K.isValid()) continue;
    const TSummaryVariant& V = Variants.Items[size_t(K.toInt())];
    // A computed experiment may have no result file, for example when its family has no variables;
    // it is passed over.
    if (!std::filesystem::exists(V.ResultFile, Ec)) continue;
    // The list takes names without extension, so the last extension is cut off and the folder
    // stays.
    List.FileNames.push_back(std::filesystem::path(V.ResultFile).replace_extension().string());
    List.FileCaptions.push_back(ExperimentDescription(Family, Row));
  }
  // Called after both vectors are complete, and also when nothing is selected, so the list drops
  // the files of the previous selection.
  List.NumberVariables(true);
}

void TFormMvcResults::miSelectAllClick(int32_t Family) {
  if (Family < 0 || size_t(Family) >= FamilyPages.size()) return;
  QTreeWidget* Tree = FamilyPages[size_t(Family)];
  {
    // With signals blocked the result lists are brought up to date once after the loop instead of
    // once for each row.
    const QSignalBlocker Quiet(Tree);
    for (int r = 0; r < Tree->topLevelItemCount(); ++r) Tree->topLevelItem(r)->setSelected(true);
  }
  SyncSelectedResults(Family);
}

// Fills the family's experiment list in the current order of its dimensions. Rows are gathered
// first, sorted by their values in that order and then written, so a moved dimension changes both
// the columns and the sequence of rows.
void TFormMvcResults::FillExperiments(int32_t Family) {
  TFamily& F = Project->Families(Family);
  QTreeWidget* Tree = FamilyPages[size_t(Family)];
  const std::vector<int32_t>& Order = HierarchyOrders[size_t(Family)];
  QStringList Header{QString::fromStdString(LoadString(TextResultsNumberColumn))};
  for (const int32_t d : Order) Header << QString::fromStdString(F.Dimensions[size_t(d)].Name);
  Tree->clear();
  Tree->setColumnCount(int(Header.size()));
  Tree->setHeaderLabels(Header);
  // A computed experiment once per combination of external conditions
  // (with its variant), one that is not computed once with its levels.
  struct TRow {
    TIntRow Values;  // over the family's dimensions; -1 not given
    int32_t Variant = -1;
  };
  std::vector<TRow> Rows;
  const int32_t Conditions = Project->Template.Conditions.Count();
  for (int32_t i = 0; i < F.ExperimentCount(); ++i) {
    bool Listed = false;
    // One experiment can match several variants, one for each combination of conditions, and each
    // match makes a row of its own.
    for (const TSummaryVariant& V : Variants.Items)
      if (V.Family == Family && V.Experiment == i) {
        // The loop runs over references into the vector, so the pointer difference is the
        // variant's index.
        Rows.push_back({V.Node->Row, int32_t(&V - Variants.Items.data())});
        Listed = true;
      }
    if (!Listed) {
      // The experiment table holds levels only. One -1 for each condition brings the row to the
      // length of a computed one: levels {1, 0} with one condition become {1, 0, -1}.
      TIntRow R = F.ExperimentTable[size_t(i)];
      R.insert(R.end(), size_t(Conditions), -1);
      Rows.push_back({R, -1});
    }
  }
  // In the order of the result tree.
  auto Key = [&Order](const TRow& R) {
    TIntRow K;
    for (const int32_t d : Order)
      K.push_back(size_t(d) < R.Values.size() ? R.Values[size_t(d)] : -1);
    return K;
  };
  std::stable_sort(Rows.begin(), Rows.end(),
                   [&Key](const TRow& A, const TRow& B) { return Key(A) < Key(B); });
  const TConditionList& C = Project->Template.Conditions;
  std::error_code Ec;
  int32_t Number = 0;
  for (const TRow& R : Rows) {
    auto* Item = new QTreeWidgetItem(Tree);
    // The number is the position in the present order and changes when a dimension is moved. The
    // lasting link to the experiment is the variant index stored below.
    Item->setText(0, QString::number(++Number));
    Item->setIcon(0, dmOptimization().AlternativeTreeImage(R.Variant >= 0 ? 2 : 3));
    for (size_t c = 0; c < Order.size(); ++c) {
      // Kind 1 means that Index counts the family's levels; otherwise it counts the conditions of
      // the project's template.
      const THierarchyElement& E = F.Dimensions[size_t(Order[c])].Element;
      const int32_t V = size_t(Order[c]) < R.Values.size() ? R.Values[size_t(Order[c])] : -1;
      // A value of -1 leaves the cell blank. The text goes to column c + 1, because column 0 holds
      // the number.
      if (V >= 0)
        Item->setText(int(c) + 1,
                      QString::fromStdString(E.Kind == 1 ? F.Levels(E.Index).ValueText(V)
                                                         : C.Items(E.Index).ValueText(V)));
    }
    if (R.Variant >= 0) {
      const TSummaryVariant& V = Variants.Items[size_t(R.Variant)];
      // A family without variables computes no result list.
      if (std::filesystem::exists(V.ResultFile, Ec))
        Item->setToolTip(0, QString::fromStdString(V.ResultFile));
      // This index is what the selection, playback and delete commands read back, so the row is
      // valid only as long as Variants stays unchanged.
      Item->setData(0, Qt::UserRole, int(R.Variant));
    } else {
      // Not computed: greyed, yet selectable (it adds no result list, and
      // "Выполнить XVA" asks before it passes over it).
      for (int c = 0; c < Tree->columnCount(); ++c) Item->setForeground(c, QBrush(Qt::gray));
    }
  }
  for (int c = 0; c < Tree->columnCount(); ++c) Tree->resizeColumnToContents(c);
}

std::string TFormMvcResults::ExperimentDescription(int32_t Family,
                                                   const QTreeWidgetItem* Row) const {
  // " [<20062>: l=1 | m=2] ": each column's text, with its caption when the
  // text does not name it.
  const QTreeWidget* Tree = FamilyPages[size_t(Family)];
  std::string S = " [" + LoadString(TextExperimentDescription) + ": ";
  // Starts at 1 to leave out the row number.
  for (int c = 1; c < Tree->columnCount(); ++c) {
    const std::string Text = Row->text(c).toStdString();
    if (c > 1) S += " | ";
    // With the caption Speed, the text 10 becomes Speed=10, while l=1 stays as it is.
    if (Text.find('=') == std::string::npos) S += Tree->headerItem()->text(c).toStdString() + "=";
    S += Text;
  }
  return S + "] ";
}

// Rebuilds the hierarchy list and the result tree of a family. Each experiment is a path from the
// root with one node for each dimension in the current order, and experiments with the same
// leading values share those nodes.
void TFormMvcResults::FillResultTree(int32_t Family) {
  TFamily& F = Project->Families(Family);
  const std::vector<int32_t>& Order = HierarchyOrders[size_t(Family)];
  QListWidget* Hierarchy = FamilyHierarchies[size_t(Family)];
  Hierarchy->clear();
  for (const int32_t d : Order)
    Hierarchy->addItem(QString::fromStdString(F.Dimensions[size_t(d)].Name));
  QTreeWidget* T = FamilyTrees[size_t(Family)];
  T->clear();
  auto* Root = new QTreeWidgetItem(T, {QString::fromStdString(F.ResultRoot.Caption)});
  std::vector<TResultNode*> Leaves;
  CollectLeaves(F.ResultRoot, Leaves);
  auto Key = [&Order](const TResultNode* N) {
    std::vector<int32_t> K;
    // The values are rearranged by the order: row {1, 0, 2} with order {2, 0, 1} gives the key {2,
    // 1, 0}. A dimension beyond the row counts as -1 and sorts first.
    for (const int32_t d : Order) K.push_back(size_t(d) < N->Row.size() ? N->Row[size_t(d)] : -1);
    return K;
  };
  std::stable_sort(Leaves.begin(), Leaves.end(),
                   [&Key](const TResultNode* A, const TResultNode* B) { return Key(A) < Key(B); });
  const TConditionList& C = Project->Template.Conditions;
  for (TResultNode* N : Leaves) {
    // The walk starts at the root for each experiment and goes one level down for each dimension.
    // The paths (0,0), (0,1) and (1,0) give two nodes below the root, the first with two children.
    QTreeWidgetItem* Item = Root;
    const std::vector<int32_t> K = Key(N);
    for (size_t i = 0; i < Order.size(); ++i) {
      const THierarchyElement& E = F.Dimensions[size_t(Order[i])].Element;
      // A level's value text names its identifiers already ("l=1").
      const QString Text =
          QString::fromStdString(E.Kind == 1 ? F.Levels(E.Index).ValueText(K[i])
                                             : F.Dimensions[size_t(Order[i])].Name + "=" +
                                                   C.Items(E.Index).ValueText(K[i]));
      QTreeWidgetItem* Next = nullptr;
      // Nodes are matched by their text among the children of the current node only, so the same
      // value may appear again under another branch.
      for (int c = 0; c < Item->childCount() && !Next; ++c)
        if (Item->child(c)->text(0) == Text) Next = Item->child(c);
      if (!Next) Next = new QTreeWidgetItem(Item, {Text});
      Item = Next;
    }
    // Only the last node of a path carries the experiment; the nodes above it have no data, which
    // SelectExperimentsBelow relies on. The pointer belongs to the project's result tree.
    Item->setData(0, Qt::UserRole, QVariant::fromValue<void*>(N));
    if (!N->Computed) Item->setForeground(0, QBrush(Qt::gray));
  }
  T->expandAll();
}

// Moves one dimension to another place and rebuilds both views of the family. Indexes outside the
// order and a move onto itself are ignored.
void TFormMvcResults::MoveHierarchyEntry(int32_t Family, int32_t From, int32_t To) {
  if (Family < 0 || size_t(Family) >= HierarchyOrders.size()) return;
  std::vector<int32_t>& Order = HierarchyOrders[size_t(Family)];
  const int32_t N = int32_t(Order.size());
  if (From < 0 || From >= N || To < 0 || To >= N || From == To) return;
  const int32_t D = Order[size_t(From)];
  Order.erase(Order.begin() + From);
  // After the removal To is the final position in either direction: {0, 1, 2} with From 0 and To 2
  // becomes {1, 2} and then {1, 2, 0}.
  Order.insert(Order.begin() + To, D);
  // Clearing the selection first lets its handler empty the variable list's files while the rows
  // still exist; the rows are replaced next.
  FamilyPages[size_t(Family)]->clearSelection();
  FillResultTree(Family);
  FillExperiments(Family);
  // The refill lost the current row. Setting it to the moved entry lets repeated steps carry the
  // same dimension on.
  FamilyHierarchies[size_t(Family)]->setCurrentRow(To);
}

// Selects the experiments that lie below a node of the result tree, the node itself included.
// Experiments that are not computed have no variant and are not selected.
void TFormMvcResults::SelectExperimentsBelow(int32_t Family, QTreeWidgetItem* Node, bool Add) {
  if (Family < 0 || size_t(Family) >= FamilyPages.size() || !Node) return;
  QTreeWidget* List = FamilyPages[size_t(Family)];
  if (!Add) List->clearSelection();
  // The root has no parent: clicking it only clears the selection, and with Ctrl it does nothing.
  if (!Node->parent()) return;
  std::vector<const TResultNode*> Below;
  std::vector<QTreeWidgetItem*> Stack{Node};
  while (!Stack.empty()) {
    QTreeWidgetItem* I = Stack.back();
    Stack.pop_back();
    // Nodes above the experiments hold no data and give a null pointer.
    if (void* P = I->data(0, Qt::UserRole).value<void*>())
      Below.push_back(static_cast<TResultNode*>(P));
    for (int c = 0; c < I->childCount(); ++c) Stack.push_back(I->child(c));
  }
  for (int r = 0; r < List->topLevelItemCount(); ++r) {
    QTreeWidgetItem* Row = List->topLevelItem(r);
    const QVariant K = Row->data(0, Qt::UserRole);
    if (!K.isValid()) continue;
    const TResultNode* N = Variants.Items[size_t(K.toInt())].Node;
    // Several rows can be matched by one click, since everything under the node was collected.
    // Rows and tree refer to the same result nodes, so comparing pointers is enough.
    if (std::find(Below.begin(), Below.end(), N) != Below.end()) Row->setSelected(true);
  }
}

// Replays the recorded experiments among the selected rows and returns how many succeeded. Zero
// also stands for no recorded row, a refused question or a model that did not open.
int32_t TFormMvcResults::miPlayXVAClick(int32_t Family) {
  if (!Project || Family < 0 || size_t(Family) >= FamilyPages.size()) return 0;
  std::vector<TResultNode*> Recorded;
  bool Missing = false;
  for (const QTreeWidgetItem* I : FamilyPages[size_t(Family)]->selectedItems()) {
    const QVariant K = I->data(0, Qt::UserRole);
    TResultNode* N = K.isValid() ? Variants.Items[size_t(K.toInt())].Node : nullptr;
    if (N && N->RecordingFlag)
      Recorded.push_back(N);
    else
      Missing = true;
  }
  // Without a recorded experiment there is nothing to ask about, so this test comes before the
  // question.
  if (Recorded.empty()) return 0;
  // A mixed selection asks first: with three rows of which two are recorded, Yes plays the two.
  if (Missing &&
      ShowMessageBox(LoadString(TextPlayRecorded), mtConfirmation, {mbYes, mbNo}) != mrYes)
    return 0;
  TFamily& F = Project->Families(Family);
  // The replay needs the family's model, which is opened once for the whole selection.
  if (!OpenFamilyModel(F)) return 0;
  int32_t Played = 0;
  for (const TResultNode* N : Recorded)
    if (F.ReplayExperiment(*N, false, nullptr) == 0) ++Played;
  return Played;
}

// Deletes the family's computed variables when every experiment has them, and otherwise computes
// them by replaying the recordings. Returns false when the family does not qualify, its model does
// not open or a replay fails.
bool TFormMvcResults::btnClearCalcXVAVarsClick(int32_t Family) {
  if (!Project || Family < 0 || Family >= Project->FamilyCount()) return false;
  TFamily& F = Project->Families(Family);
  if (F.ExperimentCount() == 0 || !F.AllRecorded()) return false;
  std::vector<TResultNode*> Leaves;
  CollectLeaves(F.ResultRoot, Leaves);
  bool Ok = true;
  if (AllLeaves(F.ResultRoot, [](const TResultNode& N) { return N.ResultsFlag; })) {
    F.DeleteResults(false);
    // The deletion is followed by saving the progress, so the stored state agrees with the results
    // left.
    Project->SaveProgress();
  } else {
    Ok = OpenFamilyModel(F);
    // When the model did not open, an empty vector takes the place of the experiments and the loop
    // does not run.
    for (TResultNode* N : Ok ? Leaves : std::vector<TResultNode*>{}) {
      if (F.ReplayExperiment(*N, false, &F.Variables) != 0) {
        // One failure makes the whole result false, but the remaining experiments are still
        // computed. The failed one keeps its flags.
        Ok = false;
        continue;
      }
      // A family without variables counts as computed but has no results to show.
      N->ResultsFlag = F.Variables.Count() > 0;
      N->SetComputed(true);
      // An entry is written only for an experiment that has no progress element yet, so a repeated
      // computation adds no second one.
      if (N->ProgressElement.isNull()) Project->WriteProgressEntry(F, *N);
    }
  }
  // SetProject opens the first page, so the current page is remembered and restored around it. The
  // rebuild also runs after a failure, since some experiments may have changed.
  const int Page = PageControl->currentIndex();
  SetProject(Project);
  PageControl->setCurrentIndex(Page);
  return Ok;
}

// Deletes the results of the selected computed experiments after a question. Returns false, with
// nothing changed, when no such row is selected or the answer is not Yes.
bool TFormMvcResults::DeleteSelectedResults(int32_t Family) {
  if (Family < 0 || size_t(Family) >= FamilyPages.size()) return false;
  std::vector<TResultNode*> Nodes;
  for (const QTreeWidgetItem* I : FamilyPages[size_t(Family)]->selectedItems()) {
    const QVariant K = I->data(0, Qt::UserRole);
    if (K.isValid() && size_t(K.toInt()) < Variants.Items.size())
      if (TResultNode* N = Variants.Items[size_t(K.toInt())].Node) Nodes.push_back(N);
  }
  if (Nodes.empty()) return false;
  if (ShowMessageBox(LoadString(TextDeleteResults), mtWarning, {mbYes, mbNo}) != mrYes)
    return false;
  // The nodes were gathered beforehand, so this loop no longer depends on the rows. The progress
  // is saved once after all of them.
  for (TResultNode* N : Nodes) N->DeleteResults();
  Project->SaveProgress();
  const int Page = PageControl->currentIndex();
  SetProject(Project);
  PageControl->setCurrentIndex(Page);
  return true;
}

// Builds the page on which summary tables are put together. The controls are filled before their
// signals are connected, so filling causes no computation; the first table is made last, when
// everything ShowTable touches exists.
void TFormMvcResults::BuildTableWizard() {
  tsTableWizard = new QWidget;
  auto* G = new QGridLayout(tsTableWizard);
  auto* TableBar = new QHBoxLayout;
  cbTableName = new QComboBox(tsTableWizard);
  cbTableName->setEditable(true);
  // Pressing Enter in the name box must not add an entry, because each entry stands for the table
  // at the same position in Tables.
  cbTableName->setInsertPolicy(QComboBox::NoInsert);
  btnAddTable = new QPushButton("Новая таблица", tsTableWizard);
  btnDeleteTable = new QPushButton("Удалить таблицу", tsTableWizard);
  btnSave = new QPushButton("Сохранить шаблон", tsTableWizard);
  btnRead = new QPushButton("Загрузить шаблон", tsTableWizard);
  TableBar->addWidget(cbTableName, 1);
  for (QPushButton* B : {btnAddTable, btnDeleteTable, btnSave, btnRead}) TableBar->addWidget(B);
  cbFamilies = new QComboBox(tsTableWizard);
  for (int32_t f = 0; f < Project->FamilyCount(); ++f)
    cbFamilies->addItem(QString::fromStdString(Project->Families(f).Name));
  lbVariants = new QListWidget(tsTableWizard);
  // The rows follow Variants.Items one to one, so a row number serves as a variant index
  // throughout the wizard.
  for (const TSummaryVariant& V : Variants.Items) {
    auto* I = new QListWidgetItem(QString::fromStdString(V.Text), lbVariants);
    I->setFlags(I->flags() | Qt::ItemIsUserCheckable);
    I->setCheckState(Qt::Unchecked);
  }
  lbVariables = new QListWidget(tsTableWizard);
  pmVariants = new QMenu(lbVariants);
  // With a single family the command would check every variant, so the menu is offered only from
  // two families on.
  if (Project->FamilyCount() > 1) {
    miSelectFamilyVariants = pmVariants->addAction(QString::fromStdString(LoadString(20117)));
    lbVariants->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lbVariants, &QWidget::customContextMenuRequested, this, [this](const QPoint& At) {
      const int Item = lbVariants->indexAt(At).row();
      if (Item < 0) return;
      // The menu's command acts on the current row, so the row under the cursor is made current
      // before the menu shows.
      lbVariants->setCurrentRow(Item);
      pmVariants->popup(lbVariants->viewport()->mapToGlobal(At));
    });
    connect(miSelectFamilyVariants, &QAction::triggered, this,
            [this] { SelectFamilyVariants(lbVariants->currentRow()); });
  }
  GroupForm = new TGroupParamForm(tsTableWizard);
  cbFunctional = GroupForm->cbFunctional;
  cbUnit = GroupForm->cbUnit;
  chkFilter = GroupForm->cbUseFilter;
  Abscissa = new TAbscissaBox(lbVariables, tsTableWizard);
  // The interval panel, filled quietly; a changed interval applied by its
  // own button recomputes the table.
  Interval = NewIntervalPanel(this);
  cbInterval = Interval->cbFilter;
  edIntervalMin = Interval->ceFilter_Min;
  edIntervalMax = Interval->ceFilter_Max;
  btnAddVariable = new QPushButton("Добавить", tsTableWizard);
  btnRefresh = new QPushButton("Обновить", tsTableWizard);
  Grid = new TStringGrid(tsTableWizard);
  Grid->setRowCount(2);
  Grid->setColumnCount(2);
  // The built-in headers are hidden because row 0 and column 0 of the grid carry the names, which
  // the copy and export commands can then read as cells.
  Grid->verticalHeader()->hide();
  Grid->horizontalHeader()->hide();
  Grid->setContextMenuPolicy(Qt::ActionsContextMenu);
  miDeleteVariable = new QAction("Удалить переменную", Grid);
  miClearAllVars = new QAction("Удалить все переменные", Grid);
  connect(miDeleteVariable, &QAction::triggered, this,
          [this] { DeleteColumn(Grid->currentColumn()); });
  connect(miClearAllVars, &QAction::triggered, this, [this] { ClearAllVariables(); });
  Grid->addAction(miDeleteVariable);
  Grid->addAction(miClearAllVars);
  const char* CopyCaptions[] = {"Копировать таблицу", "Копировать таблицу транспонированной",
                                "Копировать значения", "Копировать значения транспонированными"};
  // The position of a caption is the Tag that CopyTable decodes, so the order of the captions
  // matters.
  for (int32_t Tag = 0; Tag < 4; ++Tag) {
    auto* A = new QAction(CopyCaptions[Tag], Grid);
    connect(A, &QAction::triggered, this, [this, Tag] { CopyTable(Tag); });
    Grid->addAction(A);
  }
  for (const bool T : {false, true}) {
    auto* A = new QAction(T ? "В документ транспонированной" : "В документ", Grid);
    connect(A, &QAction::triggered, this, [this, T] { ExportTableToWord(T); });
    Grid->addAction(A);
  }
  G->addLayout(TableBar, 0, 0, 1, 2);
  G->addWidget(cbFamilies, 1, 0);
  G->addWidget(lbVariables, 2, 0);
  G->addWidget(btnAddVariable, 3, 0);
  G->addWidget(lbVariants, 4, 0);
  // The functional's settings above; the abscissa and the interval in a row
  // of their own, each field wide enough for its text.
  auto* Settings = new QVBoxLayout;
  Settings->addWidget(GroupForm->PanelForGroupParams);
  auto* Range = new QHBoxLayout;
  Range->addWidget(Abscissa->gbAbscissa, 1);
  Range->addWidget(Interval->gbFilter, 1);
  Range->addWidget(btnRefresh, 0, Qt::AlignBottom);
  Settings->addLayout(Range);
  const QFontMetrics Metrics(edIntervalMin->font());
  for (QLineEdit* E : {edIntervalMin, edIntervalMax})
    E->setMinimumWidth(Metrics.horizontalAdvance("-00000.0000") + 12);
  G->addLayout(Settings, 1, 1);
  G->addWidget(Grid, 2, 1, 3, 1);
  G->setColumnStretch(1, 1);
  connect(cbFamilies, &QComboBox::currentIndexChanged, this, [this] { cbFamiliesChange(); });
  connect(btnAddVariable, &QPushButton::clicked, this, [this] { btnAddVariableClick(); });
  connect(btnRefresh, &QPushButton::clicked, this, [this] { btnRefreshClick(); });
  connect(lbVariables, &QListWidget::itemDoubleClicked, this, [this] { btnAddVariableClick(); });
  connect(lbVariables, &QListWidget::currentRowChanged, this, [this] { ShowVariablePage(); });
  connect(lbVariants, &QListWidget::itemChanged, this, [this] { ApplyVariantChecks(); });
  // A click into a column selects its variable, whose page the panel shows.
  connect(Grid, &QTableWidget::cellClicked, this, [this](int, int Column) {
    const TSummaryTableData* T = Table();
    // Column 0 holds the variant texts, so column 1 belongs to the first variable. Columns beyond
    // the variables are the empty ones of the smallest grid.
    if (!T || Column < 1 || size_t(Column) > T->Variables.size()) return;
    const auto Found = lbVariables->findItems(
        QString::fromStdString(T->Variables[size_t(Column - 1)]), Qt::MatchFixedString);
    if (!Found.isEmpty()) lbVariables->setCurrentItem(Found[0]);
  });
  // A changed setting recomputes the table; one assigned to every page
  // waits for the refresh.
  GroupForm->OnChange = [this](QObject*) { btnRefreshClick(); };
  Interval->OnApply = [this](QObject*) { btnRefreshClick(); };
  GroupForm->OnAssignToAll = [this](QObject* Sender) {
    // The menu action carries the kind of setting as its data.
    if (auto* A = qobject_cast<QAction*>(Sender)) AssignSettingToAllPages(A->data().toInt());
  };
  Abscissa->OnPick = [this](const std::string& Name) { SetAbscissa(Name); };
  connect(btnAddTable, &QPushButton::clicked, this, [this] { btnAddTableClick(); });
  connect(btnDeleteTable, &QPushButton::clicked, this, [this] { btnDeleteTableClick(); });
  connect(cbTableName, &QComboBox::activated, this, [this](int Index) { ShowTable(Index); });
  // textEdited reports typing only, so the text set by ShowTable does not count as renaming. An
  // empty name is ignored and the table keeps the last one.
  connect(cbTableName->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& Text) {
    if (!Table() || Text.isEmpty()) return;
    Table()->Name = Text.toStdString();
    cbTableName->setItemText(CurrentTable, Text);
  });
  // Returns an empty path when the dialog is cancelled, and the callers then do nothing.
  auto AskFile = [this](bool Save) -> std::filesystem::path {
    TFileDialogRequest R;
    R.Open = !Save;
    if (Project != nullptr) R.Dir = Project->ProjectFolder.string();
    R.Filter = "Шаблоны таблиц (*.tbl)|*.tbl";
    R.DefaultExt = "tbl";
    std::string F;
    return RunFileDialog(R, F) ? std::filesystem::path(F) : std::filesystem::path();
  };
  connect(btnSave, &QPushButton::clicked, this, [this, AskFile] {
    if (const std::filesystem::path F = AskFile(true); !F.empty()) SaveTemplate(F);
  });
  connect(btnRead, &QPushButton::clicked, this, [this, AskFile] {
    if (const std::filesystem::path F = AskFile(false); !F.empty()) ReadTemplate(F);
  });
  // The wizard starts with one table, and the last one cannot be deleted, so from here on there is
  // a table to show.
  btnAddTableClick();
}

// The current table, or null while CurrentTable names none. Tables are held by pointer, so the
// result stays valid when others are added, but not after its own table is deleted.
TSummaryTableData* TFormMvcResults::Table() const {
  return CurrentTable >= 0 && size_t(CurrentTable) < Tables.size()
             ? Tables[size_t(CurrentTable)].get()
             : nullptr;
}

// The number of the first page of the family's variable list that holds the variable, or -1
// without a table, a valid family or a match.
int32_t TFormMvcResults::PageOfVariable(const std::string& Name) const {
  const TSummaryTableData* T = Table();
  if (!T || T->Family < 0 || T->Family >= Project->FamilyCount()) return -1;
  const auto& Pages = Project->Families(T->Family).Variables.Pages;
  for (size_t p = 0; p < Pages.size(); ++p)
    for (const auto& V : Pages[p]->Variables)
      if (V->Info() && SameText(V->Info()->Name, Name)) return int32_t(p);
  return -1;
}

void TFormMvcResults::FillVariables() {
  {
    // Clearing the list would report a change of the current row; the page is shown once after the
    // list is complete.
    const QSignalBlocker B(lbVariables);
    lbVariables->clear();
    const TSummaryTableData* T = Table();
    if (T && T->Family >= 0 && T->Family < Project->FamilyCount()) {
      const TVariableList& L = Project->Families(T->Family).Variables;
      for (int32_t i = 0; i < L.TotalCount(); ++i)
        if (const TVariableInfo* V = L.GetVariable(i))
          lbVariables->addItem(QString::fromStdString(V->Name));
    }
  }
  ShowVariablePage();
}

// Connects the settings panel to the page of the selected variable. A table's pages are numbered
// like those of the family's variable list, so the page number found there picks the settings
// here.
void TFormMvcResults::ShowVariablePage() {
  TSummaryTableData* T = Table();
  if (!T || T->Pages.empty()) {
    GroupForm->SetPage(nullptr);
    return;
  }
  const QListWidgetItem* I = lbVariables->currentItem();
  // Without a selection the first page is shown. A variable that is not found gives -1, which
  // falls back to the first page below.
  const int32_t p = I ? PageOfVariable(I->text().toStdString()) : 0;
  GroupForm->SetPage(p >= 0 && size_t(p) < T->Pages.size() ? T->Pages[size_t(p)].get()
                                                           : T->Pages[0].get());
}

void TFormMvcResults::AssignSettingToAllPages(int32_t Kind) {
  TSummaryTableData* T = Table();
  const QListWidgetItem* I = lbVariables->currentItem();
  if (!T || !I) return;
  AssignPageSetting(*T, Kind, PageOfVariable(I->text().toStdString()));
}

void TFormMvcResults::ApplyVariantChecks() { btnRefreshClick(); }

// Checks all variants of the family to which variant Item belongs. Variants of other families keep
// their state.
void TFormMvcResults::SelectFamilyVariants(int32_t Item) {
  if (Item < 0 || size_t(Item) >= Variants.Items.size()) return;
  const int32_t f = Variants.FamilyOfVariant(Item);
  {
    // Each check would otherwise recompute the table through itemChanged; one computation follows
    // the loop.
    const QSignalBlocker B(lbVariants);
    for (int32_t k = 0; k < lbVariants->count(); ++k)
      if (Variants.FamilyOfVariant(k) == f) lbVariants->item(k)->setCheckState(Qt::Checked);
  }
  ApplyVariantChecks();
}

// Empty when the project has no variants.
std::string TFormMvcResults::FirstResultFile() const {
  return Variants.Items.empty() ? std::string() : Variants.Items[0].ResultFile;
}

// Takes the abscissa for the current table. A name that is not in the variable list falls back to
// time, stored as t.
void TFormMvcResults::SetAbscissa(const std::string& Name) {
  TSummaryTableData* T = Table();
  if (!T) return;
  const std::string N = TrimText(Name);
  const bool Known =
      !IsTimeAbscissa(N) &&
      !lbVariables->findItems(QString::fromStdString(N), Qt::MatchFixedString).isEmpty();
  // A name that falls back to time counts as a change only when the table had another abscissa, so
  // a wrong entry does not reset the interval of a table over time.
  const bool Changed = Known ? !SameText(N, T->AbscissaName) : !IsTimeAbscissa(T->AbscissaName);
  if (Changed) {
    // The interval of a new abscissa spans its values; time's is 0 to 10.
    double Min = 0, Max = 10;
    // The range comes from the first variant's result file, whichever variants are checked.
    if (Known) VariableRange(FirstResultFile(), N, Min, Max);
    T->AbscissaName = Known ? N : "t";
    // The panel's quiet state is saved and put back, so the new bounds do not count as an edit by
    // the user.
    const bool Quiet = Interval->Quiet;
    Interval->Quiet = true;
    edIntervalMin->setText(QString::fromStdString(FormatFloat(Min)));
    edIntervalMax->setText(QString::fromStdString(FormatFloat(Max)));
    Interval->Quiet = Quiet;
  }
  // The box is shown even without a change, so it displays the abscissa in force instead of a
  // rejected name.
  Abscissa->Show(T->AbscissaName, FamilyVariableComment(Project, T->Family, T->AbscissaName));
  // The refresh reads the bounds from the fields, so it has to follow their filling.
  if (Changed) btnRefreshClick();
}

// A family chosen by the user: the table takes it (its pages' settings
// with it) and loses its columns, which belonged to the other family.
void TFormMvcResults::cbFamiliesChange() {
  TSummaryTableData* T = Table();
  const int32_t f = cbFamilies->currentIndex();
  if (!T || f < 0 || f >= Project->FamilyCount()) return;
  if (T->Family != f) {
    // The panel lets go of its page first, since the change of family replaces the pages of the
    // table.
    GroupForm->SetPage(nullptr);
    SetSummaryTableFamily(*T, *Project, f);
    T->Variables.clear();
  }
  // Choosing the same family again keeps the columns and only refreshes the view.
  FillVariables();
  Abscissa->Show(T->AbscissaName, FamilyVariableComment(Project, T->Family, T->AbscissaName));
  btnRefreshClick();
}

// Reads the settings from the panel's controls; the table uses them for a column whose variable
// has no page.
TSummarySettings TFormMvcResults::CurrentSettings() const {
  TSummarySettings S;
  S.Functional = cbFunctional->currentText().toStdString();
  S.Unit = cbUnit->currentIndex();
  return S;
}

// The column is summarised as its variable's page says (the settings
// panel edits the page).
void TFormMvcResults::btnAddVariableClick() {
  const QListWidgetItem* I = lbVariables->currentItem();
  TSummaryTableData* T = Table();
  if (!I || !T) return;
  // The name is not compared with the existing columns, so one variable can fill several of them.
  T->Variables.push_back(I->text().toStdString());
  btnRefreshClick();
}

// Writes the checks, the interval and its use into the current table; without one it does nothing.
// Columns, family and name are changed in the table directly and are not read from the controls.
void TFormMvcResults::StoreTable() {
  TSummaryTableData* T = Table();
  if (!T) return;
  T->Variants.assign(Variants.Items.size(), 0);
  for (int32_t k = 0; k < lbVariants->count(); ++k)
    T->Variants[size_t(k)] = lbVariants->item(k)->checkState() == Qt::Checked ? 1 : 0;
  T->UseInterval = cbInterval->isChecked();
  bool Ok = false;
  // Text that is not a number leaves the stored bound as it was, so a half-typed field does not
  // turn it into 0.
  if (const double V = edIntervalMin->text().toDouble(&Ok); Ok) T->IntervalMin = V;
  if (const double V = edIntervalMax->text().toDouble(&Ok); Ok) T->IntervalMax = V;
}

// Stores the controls, computes every column over the checked variants and redraws the grid.
// Returns false after reporting a wrong interval; the stored table and the grid then stay as they
// were.
bool TFormMvcResults::btnRefreshClick() {
  bool OkMin = false, OkMax = false;
  const double Min = edIntervalMin->text().toDouble(&OkMin);
  const double Max = edIntervalMax->text().toDouble(&OkMax);
  const bool Use = cbInterval->isChecked();
  // The bounds matter only while the interval is in use. Equal bounds are accepted; a bound that
  // is no number or a minimum above the maximum is refused.
  if (Use && (!OkMin || !OkMax || Min > Max)) {
    ShowMessageBox(LoadString(TextIntervalOrder), mtError, {mbOK});
    return false;
  }
  StoreTable();
  const TSummaryTableData* T = Table();
  std::vector<std::string> Files, Texts;
  for (int32_t k = 0; k < lbVariants->count(); ++k)
    if (lbVariants->item(k)->checkState() == Qt::Checked) {
      // Files and texts are filled together, so row r of the values belongs to text r.
      Files.push_back(Variants.Items[size_t(k)].ResultFile);
      Texts.push_back(Variants.Items[size_t(k)].Text);
    }
  Columns.clear();
  for (const std::string& Name : T ? T->Variables : std::vector<std::string>{}) {
    const int32_t p = PageOfVariable(Name);
    // The functional and its unit come from the variable's page, while the abscissa and the
    // interval set below are the same for all columns.
    TSummaryColumn C{Name, p >= 0 && size_t(p) < T->Pages.size()
                               ? SummarySettingsOfPage(*T->Pages[size_t(p)])
                               : CurrentSettings()};
    C.Settings.AbscissaName = T->AbscissaName;
    C.Settings.UseInterval = Use;
    C.Settings.IntervalMin = Min;
    C.Settings.IntervalMax = Max;
    Columns.push_back(std::move(C));
  }
  const auto Values = ComputeSummaryTable(Files, Columns);
  Grid->clearContents();
  // One row and one column are added for the captions: three variants and two variables make 4
  // rows by 3 columns. The grid never falls below 2 by 2.
  Grid->setRowCount(std::max<int>(2, int(Files.size()) + 1));
  Grid->setColumnCount(std::max<int>(2, int(Columns.size()) + 1));
  for (size_t c = 0; c < Columns.size(); ++c) Grid->SetCell(int32_t(c) + 1, 0, Columns[c].Name);
  const TSimulatorOptions& O = SimulatorOptions();
  for (size_t r = 0; r < Files.size(); ++r) {
    Grid->SetCell(0, int32_t(r) + 1, Texts[r]);
    for (size_t c = 0; c < Columns.size(); ++c)
      Grid->SetCell(int32_t(c) + 1, int32_t(r) + 1,
                    SummaryCellText(Values[r][c], [&O](double V) { return O.FormatNumber(V); }));
  }
  Grid->resizeColumnsToContents();
  miDeleteVariable->setEnabled(!Columns.empty());
  miClearAllVars->setEnabled(!Columns.empty());
  return true;
}

// Stores the shown table, appends a new one for the first family with no variant checked, and
// shows it. The entry in the name box is added at the same position.
void TFormMvcResults::btnAddTableClick() {
  StoreTable();
  auto T = std::make_unique<TSummaryTableData>();
  T->Name = "Table " + std::to_string(Tables.size() + 1);
  T->Variants.assign(Variants.Items.size(), 0);
  SetSummaryTableFamily(*T, *Project, 0);
  Tables.push_back(std::move(T));
  cbTableName->addItem(QString::fromStdString(Tables.back()->Name));
  CurrentTable = -1;  // the shown table is stored already
  ShowTable(int32_t(Tables.size()) - 1);
}

// Asks before deleting the current table. Returns false when it is the only one or the user
// declines.
bool TFormMvcResults::btnDeleteTableClick() {
  const TSummaryTableData* T = Table();
  if (!T || Tables.size() < 2) return false;
  if (ShowMessageBox("Delete table " + T->Name, mtConfirmation, {mbYes, mbCancel}) != mrYes)
    return false;
  const int32_t Index = CurrentTable;
  // The panel still points at a page of this table, so it is detached before the table is freed.
  GroupForm->SetPage(nullptr);
  Tables.erase(Tables.begin() + Index);
  cbTableName->removeItem(Index);
  // The controls still show the deleted table; without a current table they cannot be stored into
  // the one that took its place.
  CurrentTable = -1;
  // The table that moved up is shown, or the last one: with three tables, deleting index 2 shows 1
  // and deleting index 0 shows the new 0.
  ShowTable(std::min(Index, int32_t(Tables.size()) - 1));
  return true;
}

// Fills all controls from the table at Index and recomputes it. An index outside the tables is
// ignored.
void TFormMvcResults::ShowTable(int32_t Index) {
  if (Index < 0 || size_t(Index) >= Tables.size()) return;
  // The table left behind is stored while CurrentTable still names it. For the same table this is
  // not needed, as the refresh below stores it.
  if (Index != CurrentTable) StoreTable();
  CurrentTable = Index;
  const TSummaryTableData& T = *Tables[size_t(Index)];
  {
    // Setting the family must not run cbFamiliesChange, which would refresh while the other
    // controls still show the previous table.
    const QSignalBlocker B1(cbFamilies), B2(cbTableName);
    cbFamilies->setCurrentIndex(T.Family);
    cbTableName->setCurrentIndex(Index);
    cbTableName->setEditText(QString::fromStdString(T.Name));
  }
  {
    const QSignalBlocker B(lbVariants);
    for (int32_t k = 0; k < lbVariants->count(); ++k)
      lbVariants->item(k)->setCheckState(size_t(k) < T.Variants.size() && T.Variants[size_t(k)] == 1
                                             ? Qt::Checked
                                             : Qt::Unchecked);
  }
  Abscissa->Show(T.AbscissaName, FamilyVariableComment(Project, T.Family, T.AbscissaName));
  {
    // Filled quietly: showing a table offers no apply button.
    const bool Quiet = Interval->Quiet;
    Interval->Quiet = true;
    const QSignalBlocker B(cbInterval);
    cbInterval->setChecked(T.UseInterval);
    // The check box's signal is blocked, so the panel's reaction to it is called directly.
    Interval->cbFilterClick();
    edIntervalMin->setText(QString::fromStdString(FormatFloat(T.IntervalMin)));
    edIntervalMax->setText(QString::fromStdString(FormatFloat(T.IntervalMax)));
    Interval->btnApplyEx->hide();
    Interval->Quiet = Quiet;
  }
  btnDeleteTable->setEnabled(Tables.size() > 1);
  FillVariables();
  // The refresh stores the controls back into this table, so each of them has to show its values
  // by now.
  btnRefreshClick();
  // A table of several columns opens on its first cell: the list selects
  // that column's variable and the panel shows its page.
  if (T.Variables.size() >= 2 && Grid->rowCount() >= 2) {
    // The refresh above has already given the grid its size, so cell (1, 1) exists and belongs to
    // the first variable.
    Grid->setCurrentCell(1, 1);
    const auto Found =
        lbVariables->findItems(QString::fromStdString(T.Variables[0]), Qt::MatchFixedString);
    if (!Found.isEmpty()) lbVariables->setCurrentItem(Found[0]);
  }
}

bool TFormMvcResults::SaveTemplate(const std::filesystem::path& File) {
  // Brings the shown table up to date first, so its latest checks and interval are saved along
  // with the other tables.
  StoreTable();
  TStrings Lines;
  WriteSummaryTemplate(Tables, Lines);
  return WriteLinesFile(File, Lines);
}

// Replaces the tables by those of a template file and shows the last one. Returns false when the
// file cannot be read, which is reported, or when its contents are not accepted.
bool TFormMvcResults::ReadTemplate(const std::filesystem::path& File) {
  TStrings Lines;
  if (!LoadTextFile(File, &Lines)) {
    ShowMessageBox(FormatText(LoadString(TextTemplateNotLoaded), {File.string()}), mtError, {mbOK});
    return false;
  }
  StoreTable();
  // The panel's page may go with the tables.
  GroupForm->SetPage(nullptr);
  if (!ReadSummaryTemplate(Lines, *Project, int32_t(Variants.Items.size()), Tables)) {
    // The panel was detached before reading, so after a failure it is given its page again.
    ShowVariablePage();
    return false;
  }
  {
    const QSignalBlocker B(cbTableName);
    cbTableName->clear();
    for (const auto& T : Tables) cbTableName->addItem(QString::fromStdString(T->Name));
  }
  // The controls still belong to the earlier tables and must not be stored into one just read.
  CurrentTable = -1;
  ShowTable(int32_t(Tables.size()) - 1);
  return true;
}

// Grid column 1 is the first variable. The caption column and columns without a variable are
// refused with false.
bool TFormMvcResults::DeleteColumn(int32_t Column) {
  TSummaryTableData* T = Table();
  if (!T || Column < 1 || size_t(Column) > T->Variables.size()) return false;
  T->Variables.erase(T->Variables.begin() + (Column - 1));
  btnRefreshClick();
  return true;
}

void TFormMvcResults::ClearAllVariables() {
  // Only the columns go; the checked variants, the abscissa and the interval stay.
  if (TSummaryTableData* T = Table()) T->Variables.clear();
  btnRefreshClick();
}

std::string TFormMvcResults::CopyTable(int32_t Tag) {
  // Odd tags transpose, and tags below 2 include the headers: 0 is the table, 1 the table
  // transposed, 2 the values and 3 the values transposed.
  const bool Transposed = Tag % 2 == 1;
  return Tag < 2 ? CopyGridAsTextWithHeaders(*Grid, Transposed) : CopyGridAsText(*Grid, Transposed);
}

std::string TFormMvcResults::ExportTableToWord(bool Transposed) {
  const TSummaryTableData* T = Table();
  // The table's name is passed along with the grid, or an empty text when there is no current
  // table.
  return ExportGridToWord(*Grid, T ? T->Name : std::string(), Transposed);
}
