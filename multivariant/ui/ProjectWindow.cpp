/*
 * Builds the window in which a multi-variant project is edited, run and viewed, and installs it in
 * the main window's commands. Choosing a family makes its model the program's open model, so the
 * family pages edit that shared model, and leaving a page or a family writes the files back. A
 * change to levels, parameters or values clears TreeCurrent, and the experiment trees are rebuilt
 * when a page next needs them. Run reports return through the observer and memo methods, gathered
 * by a timer during a server run. Updating mutes the signal handlers while widgets are filled, and
 * Ready holds back closing.
 */
#include "multivariant/ui/ProjectWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRect>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>
#include <system_error>

#include "apps/common/ui/ElemListFrm.h"
#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "elementbase/ui/IdentFrm.h"
#include "foundation/Globals.h"
#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "foundation/ui/FileDialogs.h"
#include "model/VXObject.h"
#include "multivariant/ui/ConditionForms.h"
#include "multivariant/ui/FinishConditionForm.h"
#include "multivariant/ui/NewProjectDialog.h"
#include "multivariant/ui/ProjectPickers.h"
#include "multivariant/ui/ProjectWindowFrame.h"
#include "multivariant/ui/ResultsWindow.h"
#include "multivariant/ui/TemplateForm.h"
#include "platform/Messages.h"
#include "platform/MessagesHeld.h"
#include "platform/Text.h"
#include "railway/ui/RWParForm.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimRun.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/shell/ModelSession.h"
#include "sim/shell/SessionConfig.h"
#include "sim/shell/ShellState.h"
#include "sim/shell/SimulatorOptions.h"
#include "sim/shell/ui/CoordFrm.h"
#include "sim/shell/ui/DmSimulation.h"
#include "sim/shell/ui/SimulationForm.h"
#include "sim/shell/ui/SubsystemPicker.h"
#include "sim/solvers/ParFile.h"
#include "sim/solvers/StateFiles.h"
#include "sim/solvers/XvFile.h"
#include "sim/solvers/ui/LinSolverForm.h"
#include "sim/solvers/ui/NonLinSolverForm.h"
#include "sim/variables/ui/windows/VarListForm.h"

namespace fs = std::filesystem;

// The project that server messages are passed to. SetProject sets it and ReleaseProject clears it,
// so without a project window it is null and HandleServerMessage refuses the message.
TMultiVariantCalculation* MultiVariantProject = nullptr;

namespace {

// Numbers of texts in the language table. They are turned into text by LoadString at the moment of
// use, so no text is kept here.
constexpr int32_t TextAddCopy = 20021;
constexpr int32_t TextSubsystemBox = 428;
constexpr int32_t TextDeleteLevel = 20022;
constexpr int32_t TextProgress = 20024;
constexpr int32_t TextDeleteFamily = 20025;
constexpr int32_t TextNumberColumn = 20026;
constexpr int32_t TextTreeRebuilt = 20027;
constexpr int32_t TextNotBound = 20028;
constexpr int32_t TextComplex = 20029;
constexpr int32_t TextNoneComputed = 20031;
constexpr int32_t TextSomeComputed = 20032;
constexpr int32_t TextAllComputed = 20033;
constexpr int32_t TextClearResults = 20034;
constexpr int32_t TextNoResults = 20035;
constexpr int32_t TextRunningResults = 20036;
constexpr int32_t TextRun = 20019;
constexpr int32_t TextContinue = 20020;
constexpr int32_t TextDeleteParameter = 20118;
constexpr int32_t TextDeleteValue = 20119;
constexpr int32_t TextLoopToList = 20200;
constexpr int32_t TextCaption = 20377;
constexpr int32_t TextTemplateRebuilt = 20382;
constexpr int32_t TextTimeLeft = 20383;
constexpr int32_t TextHours = 20384;
constexpr int32_t TextMinutes = 20385;
constexpr int32_t TextSeconds = 20386;
constexpr int32_t TextSaveChanges = 20393;
constexpr int32_t TextDisabledLost = 20397;
constexpr int32_t TextServerStop = 20410;
constexpr int32_t TextFamilyFolderStays = 20443;
constexpr int32_t TextEmptyLevel = 20446;
// Serves as a pattern too: DefaultLevelName compares the start of a level's name with this text.
constexpr int32_t TextLevelName = 20381;
constexpr int32_t TextNoServer = 20458;

// Item data roles under which the trees keep raw pointers as void*. LevelRole holds a TFamilyLevel
// in the hierarchy tree but a TmvcCustomNode in the two alternatives views, so a reader must ask
// for the type that the filling method stored there.
constexpr int LevelRole = Qt::UserRole + 1;
constexpr int ParameterRole = Qt::UserRole + 2;
constexpr int FamilyRole = Qt::UserRole + 3;

int32_t Ask(const std::string& Text, TMsgDlgType Type, TMsgDlgButtons Buttons) {
  return ShowMessageBox(Text, Type, Buttons);
}

// A null item, or an item without data under the role, gives null, and callers rely on that
// instead of testing the item first. The cast itself is unchecked.
template <class T>
T* DataOf(QTreeWidgetItem* I, int Role) {
  return I ? static_cast<T*>(I->data(0, Role).value<void*>()) : nullptr;
}

// The hierarchy tree hands its drops to the window instead of moving items
// by itself.
class THierarchyTree : public QTreeWidget {
 public:
  using QTreeWidget::QTreeWidget;
  // Gets the dragged item and the item under the mouse, and returns whether the drop was carried
  // out.
  std::function<bool(QTreeWidgetItem*, QTreeWidgetItem*)> OnDrop;

 protected:
  // The base class is not called, so Qt moves no item itself; HierarchyDrop changes the family's
  // data and fills the tree anew. After an accepted drop both item pointers are therefore dead and
  // must not be touched here.
  void dropEvent(QDropEvent* E) override {
    QTreeWidgetItem* Target = itemAt(E->position().toPoint());
    if (OnDrop && Target && OnDrop(currentItem(), Target))
      E->acceptProposedAction();
    else
      E->ignore();
  }
};

}  // namespace

// Returns whether the message was handed on. The number arrives as text and must be a whole
// unsigned value once blanks are trimmed: " 12 " gives 12, while "", "-1" and "12a" are refused. A
// negative WParam is refused because it is passed on as unsigned.
bool HandleServerMessage(int32_t WParam, const std::string& LParam) {
  if (!MultiVariantProject || WParam < 0) return false;
  bool Ok = false;
  const uint32_t L = QString::fromStdString(LParam).trimmed().toUInt(&Ok);
  if (!Ok) return false;
  MultiVariantProject->ServerMessage(uint32_t(WParam), L);
  return true;
}

// Builds all pages and their connections without a project; SetProject has to follow before the
// window shows anything. The main tabs are addressed by index elsewhere: 0 general, 1 template, 2
// families, 3 run, 4 results. Inserting or moving a tab means changing PageControlChanging and
// PageControlChange as well.
TFormMVC::TFormMVC(QWidget* Owner) : QWidget(Owner) {
  // Who frees the window is decided by its host: HostProjectWindow sets the attribute on the frame
  // around it, or on the window itself when there is no area to host it.
  setAttribute(Qt::WA_DeleteOnClose, false);
  // The main window keeps project windows when it closes the model's own.
  setProperty("ProjectWindow", true);
  PageControl = BuildProjectWindowFrame(this, "Сканирование", btnClose);
  // Single shot: the first waiting report starts the timer, later ones join it, and one call of
  // ShowPendingReports shows them together.
  ReportDisplay = new QTimer(this);
  ReportDisplay->setSingleShot(true);
  ReportDisplay->setInterval(ReportDisplayMs);
  connect(ReportDisplay, &QTimer::timeout, this, [this] { ShowPendingReports(); });
  connect(btnClose, &QPushButton::clicked, this, [this] {
    // Hosted in the main window's area, the frame closes (and asks this
    // window) so that no empty frame stays behind.
    if (auto* Sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
      Sub->close();
    else
      close();
  });

  // General page.
  tsGeneral = new QWidget;
  auto* G = new QVBoxLayout(tsGeneral);
  auto* GB = new QHBoxLayout;
  btnGeneralOpen = HintedButton(tsGeneral, "Открыть", "Открыть проект сканирования");
  btnGeneralSave = HintedButton(tsGeneral, "Сохранить", "Сохранить проект сканирования");
  btnSaveAs = HintedButton(tsGeneral, "Сохранить как...", "Сохранить проект сканирования как...");
  btnClearResults = HintedButton(tsGeneral, "Удалить результаты", "Удалить результаты расчетов");
  for (QToolButton* B : {btnGeneralOpen, btnGeneralSave, btnSaveAs, btnClearResults})
    GB->addWidget(B);
  GB->addStretch();
  G->addLayout(GB);
  LabelDir = AddCaptionedLabel(tsGeneral, G, "Каталог:");
  LabelStatus = AddCaptionedLabel(tsGeneral, G, "Статус:");
  auto* Comment = new QGroupBox("Комментарий", tsGeneral);
  auto* CL = new QVBoxLayout(Comment);
  MemoComment = new QPlainTextEdit(Comment);
  CL->addWidget(MemoComment);
  G->addWidget(Comment, 1);
  PageControl->addTab(tsGeneral, "Общие");
  connect(btnGeneralOpen, &QToolButton::clicked, this, [this] { btnGeneralOpenClick(); });
  connect(btnGeneralSave, &QToolButton::clicked, this, [this] { btnGeneralSaveClick(); });
  connect(btnSaveAs, &QToolButton::clicked, this, [this] { btnSaveAsClick(); });
  connect(btnClearResults, &QToolButton::clicked, this, [this] { btnClearResultsClick(); });
  // The target is null while the page is being filled or no project is shown, so text that
  // RefreshGeneralPage puts into the memo is not taken for an edit of the comments.
  WatchCommentMemo(
      MemoComment, [this] { return Updating || !Project ? nullptr : &Project->Comments; },
      [this] { Project->SetModified(true); });

  // Template page.
  TemplateEditor = AddTemplatePage(this, PageControl, tsFunctioningTemplate, PanelFunctining);

  // Families page.
  tsAlternatives = new QWidget;
  auto* A = new QVBoxLayout(tsAlternatives);
  // Page 0 holds the family editors and page 1 the notice that a calculation is running.
  // RunningChanged switches between them by these indices.
  AlternativesStack = new QStackedWidget(tsAlternatives);
  A->addWidget(AlternativesStack);
  auto* Split = new QSplitter(Qt::Horizontal);
  AlternativesStack->addWidget(Split);
  lbRunning = new QLabel("Идет выполнение расчета... Альтернативы недоступны...");
  lbRunning->setAlignment(Qt::AlignCenter);
  AlternativesStack->addWidget(lbRunning);
  auto* Left = new QWidget(Split);
  auto* LL = new QVBoxLayout(Left);
  auto* FB = new QHBoxLayout;
  btnFamilyAdd = HintedButton(Left, "+", "Добавить семейство альтернатив");
  btnFamilyDelete = HintedButton(Left, "-", "Удалить семейство альтернатив");
  btnFamilyCopy = HintedButton(Left, "Копия", "Скопировать семейство альтернатив");
  for (QToolButton* B : {btnFamilyAdd, btnFamilyDelete, btnFamilyCopy}) FB->addWidget(B);
  FB->addStretch();
  LL->addLayout(FB);
  auto* FG = new QGroupBox("Семейства альтернатив", Left);
  auto* FGL = new QVBoxLayout(FG);
  lvFamilies = new QListWidget(FG);
  lvFamilies->setContextMenuPolicy(Qt::CustomContextMenu);
  lvFamilies->installEventFilter(this);  // Insert adds a family, Delete deletes one
  FGL->addWidget(lvFamilies);
  LL->addWidget(FG);
  pmFamilies = new QMenu(this);
  connect(pmFamilies->addAction("Добавить семейство"), &QAction::triggered, this,
          [this] { btnFamilyAddClick(); });
  connect(pmFamilies->addAction("Удалить семейство"), &QAction::triggered, this,
          [this] { btnFamilyDeleteClick(); });
  connect(pmFamilies->addAction("Копировать семейство"), &QAction::triggered, this,
          [this] { btnFamilyCopyClick(); });
  connect(pmFamilies->addAction("Переименовать"), &QAction::triggered, this, [this] {
    if (!CurrentFamily) return;
    bool Ok = false;
    const QString N =
        QInputDialog::getText(this, windowTitle(), QString::fromStdString(LoadString(20116)),
                              QLineEdit::Normal, QString::fromStdString(CurrentFamily->Name), &Ok);
    if (Ok) miRenameFamilyClick(N.toStdString());
  });
  connect(lvFamilies, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& At) { pmFamilies->popup(lvFamilies->mapToGlobal(At)); });
  connect(btnFamilyAdd, &QToolButton::clicked, this, [this] { btnFamilyAddClick(); });
  connect(btnFamilyDelete, &QToolButton::clicked, this, [this] { btnFamilyDeleteClick(); });
  connect(btnFamilyCopy, &QToolButton::clicked, this, [this] { btnFamilyCopyClick(); });
  // A null item comes when the list is cleared or its row set to -1, and is ignored. The family
  // already shown is loaded again only under Reselect, which FillFamiliesList sets because the
  // list's content may belong to another project or folder by then.
  connect(lvFamilies, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* I) {
    if (Updating || !I) return;
    auto* F = static_cast<TFamily*>(I->data(FamilyRole).value<void*>());
    if (F != CurrentFamily || Reselect) {
      ProcessMessages();
      SelectFamily(F);
    }
  });

  pcAlternative = new QTabWidget(Split);
  tsHierarchy = new QWidget;
  auto* H = new QVBoxLayout(tsHierarchy);
  auto* HB = new QHBoxLayout;
  sbAddLevel = HintedButton(tsHierarchy, "Добавить группу", "Добавить группу параметров");
  sbDelLevel = HintedButton(tsHierarchy, "Удалить группу", "Удалить группу параметров");
  sbAddParameter = HintedButton(tsHierarchy, "Добавить параметр", "Добавить параметр");
  sbEditParameter = HintedButton(tsHierarchy, "Редактировать", "Редактировать параметр...");
  sbDelParameter = HintedButton(tsHierarchy, "Удалить параметр", "Удалить параметр");
  for (QToolButton* B : {sbAddLevel, sbDelLevel, sbAddParameter, sbEditParameter, sbDelParameter})
    HB->addWidget(B);
  HB->addStretch();
  H->addLayout(HB);
  auto* Tree = new THierarchyTree(tsHierarchy);
  Tree->OnDrop = [this](QTreeWidgetItem* S, QTreeWidgetItem* T) { return HierarchyDrop(S, T); };
  tvHierarchy = Tree;
  tvHierarchy->setHeaderHidden(true);
  tvHierarchy->setDragDropMode(QAbstractItemView::InternalMove);
  // Without edit triggers a name is edited only where the code calls editItem: from the menu, on
  // Enter, and on a double click on a level that has no parameters.
  tvHierarchy->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tvHierarchy->installEventFilter(this);
  auto* HS = new QSplitter(Qt::Horizontal, tsHierarchy);
  HS->addWidget(tvHierarchy);
  QGroupBox* gbForParameters = nullptr;
  ParameterPicker =
      AddParameterPicker(this, HS, gbForParameters, [this](QTreeWidget* T) { ParameterPicked(T); });
  gbForParameters->setToolTip("Щелкните по параметру для добавления его к иерархии");
  HS->addWidget(gbForParameters);
  HS->setStretchFactor(0, 2);
  HS->setStretchFactor(1, 1);
  H->addWidget(HS);
  connect(tvHierarchy, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* I) { tvHierarchyDblClick(I); });
  // A level renamed in place takes the text as its name.
  connect(tvHierarchy, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* I) {
    // Items with a parent are parameters and values, whose texts are derived from the data, so
    // only a top-level item can carry a new name. The comparison with the old name below keeps
    // other item changes from marking the project modified.
    if (Updating || !I || I->parent() || !Project) return;
    if (auto* L = DataOf<TFamilyLevel>(I, LevelRole); L && L->Name != I->text(0).toStdString()) {
      L->Name = I->text(0).toStdString();
      Project->SetModified(true);
    }
  });
  pmHierarchy = new QMenu(this);
  miAddLevel = pmHierarchy->addAction("Добавить группу параметров");
  miEditLevel = pmHierarchy->addAction("Переименовать группу параметров...");
  miDelLevel = pmHierarchy->addAction("Удалить группу параметров");
  pmHierarchy->addSeparator();
  miAddParameter = pmHierarchy->addAction("Добавить параметр");
  miEditParameter = pmHierarchy->addAction("Редактировать параметр...");
  miDelParameter = pmHierarchy->addAction("Удалить параметр");
  connect(miAddLevel, &QAction::triggered, this, [this] { sbAddLevelClick(); });
  connect(miEditLevel, &QAction::triggered, this, [this] {
    // Renaming works from any node: the climb ends at the level that the current parameter or
    // value belongs to.
    QTreeWidgetItem* I = tvHierarchy->currentItem();
    while (I && I->parent()) I = I->parent();
    if (I) tvHierarchy->editItem(I, 0);
  });
  connect(miDelLevel, &QAction::triggered, this, [this] { sbDelLevelClick(); });
  connect(miAddParameter, &QAction::triggered, this, [this] { sbAddParameterClick(); });
  connect(miEditParameter, &QAction::triggered, this, [this] { sbEditParameterClick(); });
  connect(miDelParameter, &QAction::triggered, this, [this] { sbDelParameterClick(); });
  tvHierarchy->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(tvHierarchy, &QWidget::customContextMenuRequested, this, [this](const QPoint& At) {
    // The menu's state and its actions go by the current item, so the node under the mouse has to
    // become current first. A click on empty space keeps the previous one.
    if (QTreeWidgetItem* I = tvHierarchy->itemAt(At)) tvHierarchy->setCurrentItem(I);
    pmHierarchyPopup();
    pmHierarchy->popup(tvHierarchy->viewport()->mapToGlobal(At));
  });
  pcAlternative->addTab(tsHierarchy, "Иерархия параметров");
  connect(sbAddLevel, &QToolButton::clicked, this, [this] { sbAddLevelClick(); });
  connect(sbDelLevel, &QToolButton::clicked, this, [this] { sbDelLevelClick(); });
  connect(sbAddParameter, &QToolButton::clicked, this, [this] { sbAddParameterClick(); });
  connect(sbEditParameter, &QToolButton::clicked, this, [this] { sbEditParameterClick(); });
  connect(sbDelParameter, &QToolButton::clicked, this, [this] { sbDelParameterClick(); });

  tsTree = new QWidget;
  auto* TT = new QVBoxLayout(tsTree);
  auto* TS = new QSplitter(Qt::Vertical, tsTree);
  tvAlternatives = new QTreeWidget(TS);
  tvAlternatives->setHeaderHidden(true);
  lvAlternatives = new QTreeWidget(TS);
  lvAlternatives->setRootIsDecorated(false);
  TT->addWidget(TS);
  pcAlternative->addTab(tsTree, "Дерево альтернатив");
  pmAlternatives = new QMenu(this);
  miEnabled = pmAlternatives->addAction("Включен");
  miDisabled = pmAlternatives->addAction("Выключен");
  miEnabled->setCheckable(true);
  miDisabled->setCheckable(true);
  // Both views share one menu. pmAlternativesPopup remembers in FAlternativesView which of them
  // opened it, and the two actions then work on that view's current node.
  for (QTreeWidget* View : {tvAlternatives, lvAlternatives}) {
    View->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(View, &QWidget::customContextMenuRequested, this, [this, View](const QPoint& At) {
      QTreeWidgetItem* I = View->itemAt(At);
      if (!I) return;  // shown on a node only
      View->setCurrentItem(I);
      pmAlternativesPopup(View);
      pmAlternatives->popup(View->viewport()->mapToGlobal(At));
    });
  }
  connect(miEnabled, &QAction::triggered, this,
          [this] { SetAlternativeEnabled(FAlternativesView, true); });
  connect(miDisabled, &QAction::triggered, this,
          [this] { SetAlternativeEnabled(FAlternativesView, false); });
  // Reacts to the tick in the first column. FillAlternativesList sets the ticks with Updating on,
  // so its own changes do not come back here as the user's.
  connect(lvAlternatives, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* I) {
    if (Updating || !CurrentFamily) return;
    auto* N = DataOf<TmvcCustomNode>(I, LevelRole);
    const bool On = I->checkState(0) == Qt::Checked;
    if (N && N->Enabled() != On) {
      N->SetEnabled(On);
      Project->SetModified(true);
    }
  });

  tsConditionIdentifiers = new QWidget;
  auto* CI = new QVBoxLayout(tsConditionIdentifiers);
  lvConditions = new QTreeWidget(tsConditionIdentifiers);
  lvConditions->setColumnCount(2);
  lvConditions->setRootIsDecorated(false);
  lvConditions->setHeaderLabels({"Условие", "Идентификаторы"});
  CI->addWidget(lvConditions);
  pcAlternative->addTab(tsConditionIdentifiers, "Связь с внешними условиями");
  connect(lvConditions, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* I) {
    lvConditionsDoubleClick(lvConditions->indexOfTopLevelItem(I));
  });

  tsIdentifiers = new QWidget;
  auto* ID = new QVBoxLayout(tsIdentifiers);
  auto* IB = new QHBoxLayout;
  auto* btnParRead =
      HintedButton(tsIdentifiers, "Прочитать", "Прочитать значение идентификаторов из файла");
  auto* btnParSave =
      HintedButton(tsIdentifiers, "Записать", "Записать значение идентификаторов в файл");
  IB->addWidget(btnParRead);
  IB->addWidget(btnParSave);
  ceSubsystem = new QLineEdit(tsIdentifiers);
  ceSubsystem->setReadOnly(true);
  ceSubsystem->installEventFilter(this);
  IB->addWidget(ceSubsystem, 1);
  ID->addLayout(IB);
  // The identifier editor in tool mode: values and comments of the open
  // model (the current family's) edited in place.
  IdentifierEditor = new TIdentifierForm(this);
  IdentifierEditor->setWindowTitle("Список идентификаторов");
  IdentifierEditor->SetMode(1);
  // The form stays hidden and keeps the logic; only its panel is moved into the page. The
  // wheel-rail and solver forms below are used in the same way.
  IdentifierEditor->hide();
  ID->addWidget(IdentifierEditor->ParentPanel);
  pcAlternative->addTab(tsIdentifiers, "Идентификаторы");
  // The parameter files of the family's model, as the inspector asks for
  // them: <model name>.par proposed in the family's folder, the extension
  // added to a bare name, an existing file replaced only after the question.
  auto AskParFile = [this](bool Open) {
    // Uses the current family and model unchecked, so both callers test them before asking. An
    // empty result means the dialog was cancelled.
    TFileDialogRequest R;
    R.Open = Open;
    R.Dir = CurrentFamily->FolderPath().string();
    R.FileName = CurrentModel()->GetName() + ".par";
    R.Filter = "*.par|*.par";
    R.DefaultExt = "par";
    std::string Chosen;
    return RunFileDialog(R, Chosen) ? Chosen : std::string();
  };
  connect(btnParRead, &QToolButton::clicked, this, [this, AskParFile] {
    if (!CurrentModel() || !CurrentFamily) return;
    const std::string F = AskParFile(true);
    // Only a successful read refills the page, because FillIdentifiers also sets the subsystem box
    // back to the root model.
    if (!F.empty() && ReadParameterFileSaying(F, *CurrentModel())) FillIdentifiers();
  });
  connect(btnParSave, &QToolButton::clicked, this, [this, AskParFile] {
    if (!CurrentModel() || !CurrentFamily) return;
    const std::string F = AskParFile(false);
    if (!F.empty()) SaveParameterFile(F, *CurrentModel(), true);
  });

  // The wheel-rail page shows railway models only; every edit of its editor
  // writes the open model's configuration at once.
  tsRailWayWheel = new QWidget;
  RailwayForm = new TRWParForm(this);
  RailwayForm->hide();
  new QVBoxLayout(tsRailWayWheel);
  RailwayForm->PanelForData->setParent(tsRailWayWheel);
  tsRailWayWheel->layout()->addWidget(RailwayForm->PanelForData);
  tsInitial = new QWidget;
  auto* IN = new QVBoxLayout(tsInitial);
  InitialConditionsFrame = new TAutoCoordForm(tsInitial);
  IN->addWidget(InitialConditionsFrame);
  tsFinishConditions = new QWidget;
  new QVBoxLayout(tsFinishConditions);
  FinishEditor = new TFormFinishCondition(this);
  FinishEditor->hide();
  tsAutoCalcVars = new QWidget;
  auto* VL = new QVBoxLayout(tsAutoCalcVars);
  VL->setContentsMargins(0, 0, 0, 0);
  PanelAutoVariables = new QWidget(tsAutoCalcVars);
  new QVBoxLayout(PanelAutoVariables);
  PanelAutoVariables->layout()->setContentsMargins(0, 0, 0, 0);
  VL->addWidget(PanelAutoVariables);
  InstallVariableListWindows();
  tsIntegratorParameters = new QWidget;
  auto* IL = new QVBoxLayout(tsIntegratorParameters);
  // The solver frames edit the open model's integration settings; the one
  // for the model's kind shows its panel here.
  LinSolver = new TLinSolverForm(this);
  LinSolver->hide();
  LinSolver->SetTimeVisible(false);
  LinSolver->SetPauseMode(false);
  NonLinSolver = new TNonLinSolverForm(this);
  NonLinSolver->hide();
  NonLinSolver->SetTimeVisible(false);
  NonLinSolver->SetPauseMode(false);
  IL->addWidget(LinSolver->PanelData);
  IL->addWidget(NonLinSolver->PanelData);
  // Both panels sit in the page and start hidden; SelectFamily shows the one that agrees with
  // LinearFlag.
  LinSolver->PanelData->hide();
  NonLinSolver->PanelData->hide();
  pcAlternative->addTab(tsRailWayWheel, "Колесо-Рельс");
  pcAlternative->setTabVisible(pcAlternative->indexOf(tsRailWayWheel), false);
  pcAlternative->addTab(tsInitial, "Начальные условия");
  pcAlternative->addTab(tsFinishConditions, "Условия завершения");
  pcAlternative->addTab(tsAutoCalcVars, "Переменные");
  pcAlternative->addTab(tsIntegratorParameters, "Интегратор");
  pcAlternative->setVisible(false);
  // Qt sends this signal when the new page is already current, so the page being left is
  // remembered in FFamilyPage. Its files are written first and only then is the new page filled.
  connect(pcAlternative, &QTabWidget::currentChanged, this, [this](int I) {
    pcAlternativeChanging(FFamilyPage);
    FFamilyPage = I;
    pcAlternativeChange(I);
  });
  Split->setStretchFactor(1, 3);
  PageControl->addTab(tsAlternatives, "Альтернативы");

  // Run page.
  tsRun = new QWidget;
  auto* R = new QVBoxLayout(tsRun);
  auto* RB = new QHBoxLayout;
  btnRun = new QPushButton("Запустить", tsRun);
  btnStop = new QPushButton("Остановить", tsRun);
  btnStop->setEnabled(false);  // while a run goes on
  RB->addWidget(btnRun);
  RB->addWidget(btnStop);
  cbSaveXVA = new QCheckBox("Сохранять XVA", tsRun);
  cbStartFromSteady = new QCheckBox("Стартовать из равновесия", tsRun);
  cbClusterCalculation = new QCheckBox("Распределенные вычисления", tsRun);
  cbClusterCalculation->setToolTip("При расчете использовать менеджер распределенных вычислений");
  for (QCheckBox* C : {cbSaveXVA, cbStartFromSteady, cbClusterCalculation}) RB->addWidget(C);
  RB->addStretch();
  R->addLayout(RB);
  auto* PB = new QHBoxLayout;
  lbProgress = new QLabel(QString::fromStdString(LoadString(TextProgress)), tsRun);
  Gauge = new QProgressBar(tsRun);
  Gauge->setFormat("%v/%m");
  LabelTimeLeft = new QLabel("Осталось времени", tsRun);
  LabelTimeLeft->hide();
  PB->addWidget(lbProgress);
  PB->addWidget(Gauge, 1);
  PB->addWidget(LabelTimeLeft);
  R->addLayout(PB);
  R->addWidget(new QLabel("Протокол", tsRun));
  MemoProtocol = new QPlainTextEdit(tsRun);
  MemoProtocol->setReadOnly(true);
  MemoProtocol->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  MemoProtocol->setContextMenuPolicy(Qt::CustomContextMenu);
  R->addWidget(MemoProtocol, 1);
  pmProtocol = new QMenu(this);
  connect(pmProtocol->addAction("Очистить протокол"), &QAction::triggered, this,
          [this] { miClearProtocolClick(); });
  connect(MemoProtocol, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& At) { pmProtocol->popup(MemoProtocol->mapToGlobal(At)); });
  PageControl->addTab(tsRun, "Выполнение");
  connect(btnRun, &QPushButton::clicked, this, [this] { btnRunClick(); });
  connect(btnStop, &QPushButton::clicked, this, [this] { btnStopClick(); });
  // RefreshRunPage sets the boxes with Updating on; without that test here, showing the project's
  // settings would write them back as a change.
  connect(cbSaveXVA, &QCheckBox::toggled, this, [this](bool On) {
    if (Project && !Updating) Project->SetSaveXva(On);
  });
  connect(cbStartFromSteady, &QCheckBox::toggled, this, [this](bool On) {
    if (Project && !Updating) Project->SetSteadyStart(On);
  });
  // Distributed runs go through the calculation server of the
  // installation; without it the box stays disabled.
  const bool Server = TMultiVariantCalculation::CalculationServerAvailable();
  cbClusterCalculation->setEnabled(Server);
  if (!Server) cbClusterCalculation->setToolTip(QString::fromStdString(LoadString(TextNoServer)));

  // Results page.
  rsResults = new QWidget;
  auto* RL = new QVBoxLayout(rsResults);
  PanelResults = new QWidget(rsResults);
  auto* PR = new QVBoxLayout(PanelResults);
  lbNoResults = new QLabel("Нет результатов для просмотра", PanelResults);
  lbNoResults->setAlignment(Qt::AlignCenter);
  PR->addWidget(lbNoResults);
  RL->addWidget(PanelResults);
  PageControl->addTab(rsResults, "Результаты");

  // The same scheme as for the family pages: FPage remembers the page being left, whose edits are
  // taken over before the new page is refreshed from them.
  connect(PageControl, &QTabWidget::currentChanged, this, [this](int I) {
    PageControlChanging(FPage);
    FPage = I;
    PageControlChange(I);
  });
  PageControl->setCurrentIndex(0);
  // Wide enough for every page of a family to show its tab whole beside
  // the list of families (no tab behind the bar's scroll buttons).
  const int FamilyPagesWidth = pcAlternative->tabBar()->sizeHint().width() + 8;
  // The window is at least 900 wide. For example, 250 for the list, 5 for the handle, 800 for the
  // tabs and the 40 to spare give 1095, while a sum of 850 still gives 900.
  Split->setSizes({Left->sizeHint().width(), FamilyPagesWidth});
  resize(std::max(900, Left->sizeHint().width() + Split->handleWidth() + FamilyPagesWidth + 40),
         600);
  // CloseQuery refuses to close while this is false, which is the case during construction, during
  // a change of family and during a run.
  Ready = true;
}

TFormMVC::~TFormMVC() {
  // Closing the task's model and giving the main window its commands back
  // let no events run: they would reach this window half destroyed.
  const TMessagesHeld Held;
  // The picker lets go of the list before it is freed, since it shows entries of that very list.
  // The same pair of calls stands wherever the list is dropped or replaced.
  ParameterPicker->SetList(nullptr);
  FreeElemList(FPickerList);
  ReleaseProject();
  // The main window gets its commands back: no model of a family stays
  // open, and the caption and File menu are those of no model.
  if (ProjectWindowOpen) {
    ProjectWindowOpen = false;
    MainObject.CloseModel();
    ModelRootFolder().clear();
    ShellModelName().clear();
    if (dmSimulation) dmSimulation->UnregisterWindow(this);
    if (SimulationForm) SimulationForm->SetObjectOpened(false);
  }
}

// Cuts the links from the editors, the results window and the project's own callbacks before the
// project can be freed. A project that was set without ownership lives on. With no project shown
// the call does no harm, so SetProject and the destructor call it without a test.
void TFormMVC::ReleaseProject() {
  // The docked results window shows the project: it goes first.
  CloseResults();
  // The variable list window works on a list inside the family, so it has to go before the family
  // does.
  if (CurrentFamily) ReleaseFamilyVariables(*CurrentFamily);
  if (Project) {
    Project->Observer = nullptr;
    Project->Protocol.SetMemo(nullptr);
  }
  // Cleared only while it still points to this window's project; a pointer to another project is
  // left alone.
  if (MultiVariantProject == Project) MultiVariantProject = nullptr;
  if (TemplateEditor) TemplateEditor->SetTemplate(nullptr);
  if (FinishEditor) FinishEditor->SetConditions(nullptr);
  CurrentFamily = nullptr;
  Project = nullptr;
  FOwned.reset();
}

// The old project is released first, so an owned project must not be passed in again: it would be
// freed before use. With Owned the window frees the new one later. Null leaves the window without
// a project.
void TFormMVC::SetProject(TMultiVariantCalculation* AProject, bool Owned) {
  ReleaseProject();
  Project = AProject;
  if (Owned) FOwned.reset(AProject);
  MultiVariantProject = Project;
  if (Project) {
    Project->Observer = this;
    Project->Protocol.SetMemo(this);
    // The editor works on the project's own template, not on a copy, which is why ReleaseProject
    // takes it away again.
    TemplateEditor->SetTemplate(&Project->Template);
  }
  RefreshCaption();
}

// Does more than the title: it refreshes the general page and fills the families list, and that
// list selects a family and opens its model. Call it only where the open model may change.
void TFormMVC::RefreshCaption() {
  if (!Project) return;
  Updating = true;
  setWindowTitle(QString::fromStdString(Project->ProjectName() + " - " + LoadString(TextCaption)));
  Updating = false;
  RefreshGeneralPage();
  FillFamiliesList();
}

// The status follows the count of computed experiments: none of 10 gives the first text, 3 of 10
// the "some" text, and the "all" text depends on AllDone. Results can be cleared as soon as one
// experiment is done.
void TFormMVC::RefreshGeneralPage() {
  if (!Project) return;
  Updating = true;
  const int32_t Done = Project->DoneExperimentCount();
  LabelDir->setText(QString::fromStdString(Project->ProjectFolder.string()));
  LabelStatus->setText(QString::fromStdString(LoadString(
      Done == 0 ? TextNoneComputed : (Project->AllDone() ? TextAllComputed : TextSomeComputed))));
  btnClearResults->setEnabled(Done > 0);
  QStringList L;
  for (const std::string& S : Project->Comments) L << QString::fromStdString(S);
  MemoComment->setPlainText(L.join('\n'));
  // Comments read in part are shown, not edited: saving keeps the file whole.
  MemoComment->setReadOnly(Project->CommentsRead.Cut);
  btnGeneralSave->setEnabled(Project->Modified);
  Updating = false;
}

// Takes over the edits of the page being left: the template's changes, or the changed files of the
// current family. While a run goes on nothing is written.
void TFormMVC::PageControlChanging(int From) {
  if (!Project || Project->Running) return;
  if (From == 1) Project->ApplyTemplateChanges();
  if (From == 2 && CurrentFamily) CurrentFamily->UpdateChangedFiles(0);
}

// Entering the families page selects the first family if none is selected yet. The condition links
// are filled again because the conditions may have been changed on the template page in the
// meantime. The results page is refreshed during a run too, as it then shows why it is empty.
void TFormMVC::PageControlChange(int To) {
  if (!Project) return;
  if (To == 0) RefreshGeneralPage();
  if (To == 2 && !Project->Running) {
    if (CurrentFamily && pcAlternative->currentWidget() == tsConditionIdentifiers)
      FillConditionLinks();
    else if (!CurrentFamily && Project->FamilyCount() > 0)
      SelectFamily(&Project->Families(0));
  }
  if (To == 3 && !Project->Running) RefreshRunPage();
  if (To == 4) RefreshResultsPage();
  ProcessMessages();
}

// Brings the experiment trees up to date in a fixed order: the template and its experiments first,
// then for each family the tree, the table, the result dimensions and the result tree. A family
// tree is rebuilt only when TreeCurrent is false, while the steps after it run each time. Both
// callers make sure that no run is going on.
void TFormMVC::UpdateExperimentTrees() {
  TExternalConditionsTemplate& T = Project->Template;
  const bool TemplateRebuilt = !T.TreeUpToDate;
  if (TemplateRebuilt) {
    T.Update();
    Project->Protocol.Add(LoadString(TextTemplateRebuilt));
  }
  T.CollectExperiments();
  for (auto& FP : Project->FamilyList) {
    TFamily& F = *FP;
    const bool Rebuilt = !F.TreeCurrent;
    if (Rebuilt) F.RebuildTree();
    // The dimensions first: the result tree reloads the family's progress
    // through them.
    F.BuildExperimentTable();
    F.BuildResultDimensions();
    F.RebuildResultTree();
    if (Rebuilt) Project->Protocol.Add(FormatText(LoadString(TextTreeRebuilt), {F.Name}));
  }
}

// With a passed check its messages are added to the protocol and the start button follows the
// state: "run" with nothing computed, "continue" after the first result, disabled when all is
// done. With a failed check the messages replace the shown protocol and the button is locked.
void TFormMVC::RefreshRunPage() {
  if (!Project || Project->Running) return;
  UpdateExperimentTrees();
  if (Project->CheckProject()) {
    for (const std::string& M : Project->CheckMessages) AddLine(M);
    const int32_t Enabled = Project->EnabledExperimentCount();
    const int32_t Done = Project->DoneExperimentCount();
    ShowProgress(Done, Enabled);
    btnRun->setText(QString::fromStdString(LoadString(Done > 0 ? TextContinue : TextRun)));
    btnRun->setEnabled(!Project->AllDone());
  } else {
    btnRun->setEnabled(false);
    QStringList L;
    for (const std::string& M : Project->CheckMessages) L << QString::fromStdString(M);
    MemoProtocol->setPlainText(L.join('\n'));
  }
  RefreshTimeLeft();
  // The boxes are set from the project here; Updating keeps their toggled handlers from passing
  // the values back to it.
  Updating = true;
  cbSaveXVA->setChecked(Project->SaveXva);
  cbStartFromSteady->setChecked(Project->SteadyStart);
  Updating = false;
}

void TFormMVC::RefreshProgress() {
  if (!Project) return;
  ShowProgress(Project->DoneExperimentCount(), Project->EnabledExperimentCount());
}

void TFormMVC::ShowProgress(int32_t Done, int32_t Enabled, bool AtOnce) {
  // The gauge would paint its new value at once, and its tab page behind
  // it: shown from the event loop, it waits for the window's one paint
  // with the protocol's new lines.
  if (!AtOnce) Gauge->setUpdatesEnabled(false);
  // A progress bar whose range is 0 to 0 shows Qt's endless busy display, so the maximum is kept
  // at 1 or more even when no experiment is enabled.
  Gauge->setMaximum(std::max(Enabled, 1));
  Gauge->setValue(Done);
  lbProgress->setText(QString::fromStdString(LoadString(TextProgress) + " " + std::to_string(Done) +
                                             "/" + std::to_string(Enabled)));
  if (!AtOnce) {
    Gauge->setUpdatesEnabled(true);
    return;
  }
  // The label, which would wait for the event loop, is painted with the
  // gauge, so that both say the same while the reports of a run keep the
  // loop busy.
  if (lbProgress->isVisible()) lbProgress->repaint();
}

// The label is shown only during a run that has computed something and has something left: at 3 of
// 10 it is visible, at 0 or 10 of 10 it is hidden. When no estimate can be made the previous text
// stays.
void TFormMVC::RefreshTimeLeft() {
  if (!Project) return;
  const int32_t Done = Project->DoneExperimentCount();
  const int32_t Enabled = Project->EnabledExperimentCount();
  int32_t h = 0, m = 0, s = 0;
  if (Done > 0 && Project->EstimateRemainingTime(h, m, s)) {
    LabelTimeLeft->setText(QString::fromStdString(TimeLeftText(h, m, s)));
  }
  // The time left of a run that goes on; none once it has ended.
  LabelTimeLeft->setVisible(Project->Running && Done > 0 && Done < Enabled);
}

// Leaves out what does not matter at the given scale. 0, 0, 7 gives the seconds alone; 0, 4, 30
// gives minutes and seconds; 1, 0, 5 gives "1" hours and "0" minutes and drops the seconds. Zero
// minutes appear only beside hours.
std::string TFormMVC::TimeLeftText(int32_t H, int32_t M, int32_t S) {
  std::string T = LoadString(TextTimeLeft) + " ";
  if (H > 0) T += std::to_string(H) + " " + LoadString(TextHours) + " ";
  if (M > 0 || H > 0) T += std::to_string(M) + " " + LoadString(TextMinutes) + " ";
  if (H == 0) T += std::to_string(S) + " " + LoadString(TextSeconds);
  return T;
}

// The count of computed experiments that decides between the notice and the results is taken after
// the trees have been brought up to date.
void TFormMVC::RefreshResultsPage() {
  if (!Project) return;
  // The trees as the alternatives now have them (an experiment ticked or a
  // level changed since the run page was shown).
  if (!Project->Running) UpdateExperimentTrees();
  // Without a computed experiment, or while the project runs, the panel
  // says why there is nothing to show; otherwise a new results window is
  // docked (so it shows the results as they are now).
  const int32_t T = Project->Running ? TextRunningResults
                                     : (Project->DoneExperimentCount() == 0 ? TextNoResults : 0);
  // The text number doubles as the flag: 0 means that there are results to show.
  if (T) {
    CloseResults();
    lbNoResults->setText(QString::fromStdString(LoadString(T)));
    return;
  }
  ShowResults();
}

void TFormMVC::ShowResults() {
  CloseResults();
  ResultsWindow = new TFormMvcResults(PanelResults);
  ResultsWindow->btnClose->hide();  // the project window closes it
  PanelResults->layout()->addWidget(ResultsWindow);
  lbNoResults->hide();
  ResultsWindow->SetProject(Project);
}

// Deletes the window at once rather than through the event loop, because ReleaseProject may free
// the project directly afterwards. Deleting null is allowed, so no test is needed. The notice
// takes the window's place again.
void TFormMVC::CloseResults() {
  delete ResultsWindow;
  ResultsWindow = nullptr;
  if (lbNoResults) lbNoResults->show();
}

// ---------------------------------------------------------------------------
// Families

void TFormMVC::FillFamiliesList(int Row) {
  // With Updating on, the items that go and come here do not select a family; the selection is
  // made on purpose further down.
  Updating = true;
  lvFamilies->clear();
  if (Project)
    for (auto& F : Project->FamilyList) {
      auto* I = new QListWidgetItem(QString::fromStdString(F->Name), lvFamilies);
      I->setData(FamilyRole, QVariant::fromValue(static_cast<void*>(F.get())));
    }
  Updating = false;
  if (lvFamilies->count() > 0) {
    // The row goes to -1 first, so that setting the wanted row is a real change and sends the
    // signal. Reselect then makes the handler load the family even if it is the current one. The
    // clamp covers a row that is gone: after deleting row 2 of three families, row 1 is taken.
    Reselect = true;
    lvFamilies->setCurrentRow(-1);
    lvFamilies->setCurrentRow(std::clamp(Row, 0, lvFamilies->count() - 1));
    Reselect = false;
  } else {
    // An empty list sends no signal that would deselect, so the family is dropped directly, which
    // also closes the model.
    SelectFamily(nullptr);
  }
}

namespace {
// The kind of family file of a page of the families page control (0: none).
int32_t FileKindOfPage(const QTabWidget* P, const TFormMVC& W) {
  // The number minus 1 is the index into TFamily::Changed: the initial conditions page gives 2 and
  // so stands for Changed[1]. The pages of the hierarchy, the alternatives and the condition links
  // have no file of their own and give 0.
  const QWidget* C = P->currentWidget();
  if (C == W.tsAutoCalcVars) return 6;
  if (C == W.tsIntegratorParameters) return 5;
  if (C == W.tsFinishConditions) return 4;
  if (C == W.tsRailWayWheel) return 3;
  if (C == W.tsInitial) return 2;
  if (C == W.tsIdentifiers) return 1;
  return 0;
}
}  // namespace

// Leaves the current family and opens F, or only closes the model when F is null. The order
// matters: the old family's files are written while its model is still open, the editors let go of
// that model, the new model is opened, its files are read, and only then are the pages filled.
// Ready is false meanwhile, so the window cannot be closed halfway.
void TFormMVC::SelectFamily(TFamily* F) {
  Ready = false;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  if (CurrentFamily) {
    FinishEditor->ShowIn(nullptr);
    FinishEditor->SetConditions(nullptr);
    // Has to come before OpenFamilyModel or CloseModel, as the old family's values are still those
    // of the open model here.
    CurrentFamily->UpdateChangedFiles(FileKindOfPage(pcAlternative, *this));
    ReleaseFamilyVariables(*CurrentFamily);
  }
  // The identifier editor, the subsystem box and the picker hold pointers into the open model, so
  // all three are emptied before that model is replaced.
  IdentifierEditor->SetIdentifierList(nullptr);
  ForgetSubsystems();
  ParameterPicker->SetList(nullptr);
  FreeElemList(FPickerList);
  CurrentFamily = F;
  if (F) {
    // The project keeps its own note of the current family, which has to follow the window's.
    if (Project) Project->CurrentFamily = F;
    // The family's model becomes the open model: its own editors show it.
    OpenFamilyModel(*F);
    FillHierarchyTree();
    // Comes before the two alternatives views are filled: their items keep pointers to tree nodes,
    // and a rebuild replaces those nodes.
    EnsureTreeCurrent();
    FillAlternativesTree();
    FillAlternativesList();
    FillConditionLinks();
    // During a run the parameter, wheel-rail, session and state files are not read, so looking at
    // a family leaves the model's values alone. The error_code form of exists keeps a failing file
    // system query from throwing; such a file counts as missing.
    const bool Running = Project && Project->Running;
    std::error_code Ec;
    if (!Running && CurrentModel() && fs::exists(F->FamilyFile(".par"), Ec))
      ReadParameterFile(F->FamilyFile(".par"), *CurrentModel());
    // After the parameter file, so that the editor shows the family's values and not those the
    // model was opened with.
    FillIdentifiers();
    if (!Running && IsRailwayModel && SessionHooks.ReadRailwayConfig &&
        fs::exists(F->FamilyFile(".rwc"), Ec))
      SessionHooks.ReadRailwayConfig(F->FamilyFile(".rwc"));
    UpdateRailwayPage();
    // The family's starting state: what the initial-conditions page shows
    // and writes back must be the family's, not the model's default.
    ShowFinishConditions();
    // Its variable list, edited in the list's own window docked here.
    ShowForm(F->Variables, PanelAutoVariables);
    std::error_code IcfEc;
    if (!Running && fs::exists(F->FamilyFile(".icf"), IcfEc))
      ReadSessionConfig(F->FamilyFile(".icf"));
    // The family's starting state after its run configuration (which may
    // reset the model's state): what the initial-conditions page shows and
    // writes back must be the family's, not the model's default.
    if (!Running && CurrentModel() && fs::exists(F->FamilyFile(".xv"), Ec)) {
      // The states come first and the fix file after them. A .fix file without a .xv file is not
      // read at all.
      LoadInitialConditionsFile(F->FamilyFile(".xv"), false, OpenModelStates());
      if (fs::exists(F->FamilyFile(".fix"), Ec))
        ReadFixFile(F->FamilyFile(".fix"), OpenModelStates());
    }
    FillInitialConditions();
    // Set after the session file has been read, so the panel shows the settings that the file
    // brought.
    LinSolver->PanelData->setVisible(LinearFlag);
    NonLinSolver->PanelData->setVisible(!LinearFlag);
    if (LinearFlag)
      LinSolver->LoadSettings();
    else
      NonLinSolver->LoadSettings();
    const int32_t Kind = FileKindOfPage(pcAlternative, *this);
    // The visible page can be edited from now on without any change of page, so its file is marked
    // here, just as pcAlternativeChange does on entering a page. With the identifiers page open
    // the kind is 1 and Changed[0] is set.
    if (Kind > 0) F->Changed[Kind - 1] = true;
  } else {
    tvHierarchy->clear();
    tvAlternatives->clear();
    lvAlternatives->clear();
    lvConditions->clear();
    IdentifierEditor->SetIdentifierList(nullptr);
    ForgetSubsystems();
    RefreshSubsystem();
    InitialConditionsFrame->SetSubsystem(nullptr);
    // Closed last, after the views that showed the model have been emptied.
    MainObject.CloseModel();
    ModelRootFolder().clear();
    ShellModelName().clear();
  }
  pcAlternative->setVisible(F != nullptr);
  QApplication::restoreOverrideCursor();
  Ready = true;
}

// Builds three depths: level, parameter, value. Each item carries its level, and parameters and
// values also their parameter, so SelectedLevel works from any node. The pointers are raw: whoever
// deletes or moves a level or parameter has to call this before the tree is used again. The
// current item is lost with the refill.
void TFormMVC::FillHierarchyTree() {
  Updating = true;
  tvHierarchy->clear();
  Updating = false;
  if (!CurrentFamily) return;
  Updating = true;
  for (auto& L : CurrentFamily->LevelList) {
    auto* LI = new QTreeWidgetItem(tvHierarchy, {QString::fromStdString(L->Name)});
    // Only levels can be renamed in place. The other items keep Qt's default flags, which do not
    // include editing.
    LI->setFlags(LI->flags() | Qt::ItemIsEditable);
    LI->setData(0, LevelRole, QVariant::fromValue(static_cast<void*>(L.get())));
    for (auto& P : L->Params) {
      auto* PI = new QTreeWidgetItem(LI, {QString::fromStdString(P->Caption())});
      PI->setData(0, LevelRole, QVariant::fromValue(static_cast<void*>(L.get())));
      PI->setData(0, ParameterRole, QVariant::fromValue(static_cast<void*>(P.get())));
      for (int32_t v = 0; v < P->Count(); ++v) {
        auto* VI =
            new QTreeWidgetItem(PI, {QString::fromStdString(GeneralFloatText6(P->Values(v)))});
        VI->setData(0, LevelRole, QVariant::fromValue(static_cast<void*>(L.get())));
        VI->setData(0, ParameterRole, QVariant::fromValue(static_cast<void*>(P.get())));
      }
    }
  }
  tvHierarchy->expandAll();
  Updating = false;
}

// Rebuilds the experiment tree if an edit has outdated it. A rebuild makes new nodes, and with
// them the alternatives that were switched off are lost, so the old tree is searched first and the
// user is told. Nothing is rebuilt during a run.
void TFormMVC::EnsureTreeCurrent() {
  if (!CurrentFamily || (Project && Project->Running) || CurrentFamily->TreeCurrent) return;
  bool HadDisabled = false;
  // Goes through the whole tree, because one disabled node at any depth is enough for the message.
  std::function<void(const TmvcCustomNode&)> Scan = [&](const TmvcCustomNode& N) {
    if (!N.Enabled()) HadDisabled = true;
    for (auto& C : N.Children) Scan(*C);
  };
  Scan(CurrentFamily->ExperimentRoot);
  CurrentFamily->RebuildTree();
  CurrentFamily->BuildExperimentTable();
  if (HadDisabled)
    Ask(FormatText(LoadString(TextDisabledLost), {CurrentFamily->Name}), mtInformation,
        TMsgDlgButtons{mbOK});
  CurrentFamily->BuildResultDimensions();
  CurrentFamily->RebuildResultTree();
}

// Mirrors the node tree, with the root as the single top item. The items point to the nodes
// themselves, so this has to run again after each rebuild of the tree.
void TFormMVC::FillAlternativesTree() {
  tvAlternatives->clear();
  if (!CurrentFamily) return;
  std::function<void(TmvcCustomNode&, QTreeWidgetItem*)> Add = [&](TmvcCustomNode& N,
                                                                   QTreeWidgetItem* Parent) {
    auto* I = Parent ? new QTreeWidgetItem(Parent) : new QTreeWidgetItem(tvAlternatives);
    I->setText(0, QString::fromStdString(N.Caption));
    I->setData(0, LevelRole, QVariant::fromValue(static_cast<void*>(&N)));
    for (auto& C : N.Children) Add(*C, I);
  };
  Add(CurrentFamily->ExperimentRoot, nullptr);
  tvAlternatives->expandAll();
}

// One row per leaf, since a leaf stands for a complete alternative, and one column per level after
// the number. With two levels there are three columns: the number, Row[0] in column 1 and Row[1]
// in column 2. Updating covers the whole fill, as setting a tick sends itemChanged.
void TFormMVC::FillAlternativesList() {
  Updating = true;
  lvAlternatives->clear();
  if (CurrentFamily) {
    QStringList H{QString::fromStdString(LoadString(TextNumberColumn))};
    for (auto& L : CurrentFamily->LevelList) H << QString::fromStdString(L->Name);
    lvAlternatives->setColumnCount(int(H.size()));
    lvAlternatives->setHeaderLabels(H);
    std::vector<TmvcCustomNode*> Leaves;
    std::function<void(TmvcCustomNode&)> Collect = [&](TmvcCustomNode& N) {
      // The root is left out: a family without alternatives has a childless root, which would
      // otherwise be listed as an alternative.
      if (N.Children.empty() && &N != &CurrentFamily->ExperimentRoot) Leaves.push_back(&N);
      for (auto& C : N.Children) Collect(*C);
    };
    Collect(CurrentFamily->ExperimentRoot);
    for (size_t i = 0; i < Leaves.size(); ++i) {
      auto* I = new QTreeWidgetItem(lvAlternatives);
      I->setText(0, QString::number(i + 1));
      // Bounded by both sizes, so a node's row and the list of levels may differ in length without
      // a read past either end.
      for (size_t l = 0; l < Leaves[i]->Row.size() && l < CurrentFamily->LevelList.size(); ++l)
        I->setText(int(l) + 1, QString::fromStdString(
                                   CurrentFamily->Levels(int32_t(l)).ValueText(Leaves[i]->Row[l])));
      I->setData(0, LevelRole, QVariant::fromValue(static_cast<void*>(Leaves[i])));
      I->setCheckState(0, Leaves[i]->Enabled() ? Qt::Checked : Qt::Unchecked);
    }
  }
  Updating = false;
}

// Row i of the list is condition i of the template, and lvConditionsDoubleClick depends on that.
// The links are matched to the template first when the counts differ, since they are indexed by
// condition below. Two identifiers show as "a; b", none as the "not bound" text, and a condition
// that is not an identifier condition cannot be bound.
void TFormMVC::FillConditionLinks() {
  lvConditions->clear();
  if (!CurrentFamily || !Project) return;
  const TConditionList& C = Project->Template.Conditions;
  if (CurrentFamily->ConditionLinks.size() != size_t(C.Count()))
    CurrentFamily->SyncConditionLinks(C);
  for (int32_t i = 0; i < C.Count(); ++i) {
    std::string Text;
    if (!C.Items(i).IsIdentifierCondition) {
      Text = LoadString(TextComplex);
    } else {
      for (const std::string& N : CurrentFamily->ConditionLinks[size_t(i)])
        Text += (Text.empty() ? "" : "; ") + N;
      if (Text.empty()) Text = LoadString(TextNotBound);
    }
    new QTreeWidgetItem(lvConditions,
                        {QString::fromStdString(C.Items(i).Name), QString::fromStdString(Text)});
  }
}

// Refills everything that depends on the identifiers of the open model: the editor, the subsystem
// box and the parameter picker. Without a model all of them are emptied. The cell is selected
// after the lists are set.
void TFormMVC::FillIdentifiers() {
  TVXSimpleObject* M = CurrentModel();
  IdentifierEditor->SetIdentifierList(M ? M->GetIdentifierList() : nullptr);
  IdentifierEditor->UpdateTabs();
  RefreshSubsystem();
  IdentifierEditor->SelectCell(1, 1);
  FillParameterPicker();
}

// Goes back to the root model and takes its subsystem tree anew, so a subsystem that was picked
// before is no longer shown.
void TFormMVC::RefreshSubsystem() {
  TVXSimpleObject* M = CurrentFamily ? CurrentModel() : nullptr;
  SubsystemList = M ? M->GetSubsystemTree(M) : nullptr;
  ShownSubsystem = M;
  const QString Name = M ? QString::fromStdString(M->GetName()) : QString();
  ceSubsystem->setText(Name);
  ceSubsystem->setToolTip(M ? QString::fromStdString(LoadString(TextSubsystemBox)) + ": " + Name
                            : QString());
  if (M) SetSubsystemIndex(1);
}

// The tree and the shown object belong to the open model, so this has to be called before the
// model is closed or replaced.
void TFormMVC::ForgetSubsystems() {
  SubsystemList.reset();
  ShownSubsystem = nullptr;
  ceSubsystem->clear();
  ceSubsystem->setToolTip(QString());
}

void TFormMVC::SetSubsystemIndex(int32_t Index) {
  // Indices start at 1; entry 0 is not accepted. The count and the size of the vector are both
  // tested and an entry may be null; in those cases the editor keeps its list.
  if (Index < 1 || Index > SubsystemCount || size_t(Index) >= SimSubsystems.size() ||
      !SimSubsystems[size_t(Index)])
    return;
  if (TVXSimpleObject* M = SimSubsystems[size_t(Index)]->ModelObject) {
    IdentifierEditor->SetIdentifierList(M->GetIdentifierList());
    IdentifierEditor->UpdateTabs();
  }
}

// Shows the identifiers of one subsystem. Its name comes from the object's prefix in the root
// model with the closing dot cut off: "motor.rotor." becomes "motor.rotor". The root has no such
// prefix and is shown under its own name.
void TFormMVC::SubsystemPicked(TVXSimpleObject* Object) {
  TVXSimpleObject* Root = CurrentModel();
  if (!Object || !Root) return;
  ShownSubsystem = Object;
  std::string Name = Object == Root ? Root->GetName() : Root->GetObjectPrefix(Object, true);
  if (!Name.empty() && Name.back() == '.') Name.pop_back();
  ceSubsystem->setText(QString::fromStdString(Name));
  ceSubsystem->setToolTip(QString::fromStdString(LoadString(TextSubsystemBox) + ": " + Name));
  IdentifierEditor->SetIdentifierList(Object->GetIdentifierList());
  IdentifierEditor->UpdateTabs();
}

// One drop-down at a time: the pointer is set while it is open, and the closing callback clears it
// so that the next click can open another.
void TFormMVC::ceSubsystemClick() {
  if (!SubsystemList || SubsystemPicker) return;
  SubsystemPicker = DropSubsystemPicker(
      *SubsystemList, ceSubsystem, ShownSubsystem,
      [this](TVXSimpleObject* Object) { SubsystemPicked(Object); },
      [this] { SubsystemPicker = nullptr; });
}

void TFormMVC::FillParameterPicker() {
  ParameterPicker->SetList(nullptr);
  FreeElemList(FPickerList);
  FPickerList = OpenModelIdentifierList();
  ParameterPicker->SetList(FPickerList);
}

// Uses the receiver of the pop-up picker to get the name without the root model's part. Its Close
// result is ignored, because this picker is docked in the page and stays open.
void TFormMVC::ParameterPicked(QTreeWidget* Tree) {
  TGetIdentifierName Receiver;
  bool Close = false;
  Receiver.OnPick(Tree, Close);
  if (Receiver.PickedName.empty() || !CurrentFamily) return;
  AddParameterNamed(Receiver.PickedName);
}

// Shows the states of the open model as they are now, and lets them be edited only while no run is
// going on.
void TFormMVC::FillInitialConditions() {
  InitialConditionsFrame->SetSubsystem(CurrentModel());
  InitialConditionsFrame->ShowCurrentValues();
  InitialConditionsFrame->SetReadOnly(Project && Project->Running);
}

void TFormMVC::ReleaseFamilyVariables(TFamily& F) {
  ReleasePanel(F.Variables);
  // The window was the page's alone: it goes now, not at some later
  // turn of the event loop.
  if (TVarListForm* Form = F.Variables.Form) {
    // Both links between the window and the list are cut and the changed mark is cleared before
    // the delete, so the window goes without a list to touch and with nothing marked as unsaved.
    Form->List = nullptr;
    F.Variables.Form = nullptr;
    Form->Modified = false;
    delete Form;
  }
}

// Adding a level is possible at any time, so its action is not touched. Actions on a level need
// any node, as each node knows its level; those on a parameter need a parameter or value node.
void TFormMVC::pmHierarchyPopup() {
  QTreeWidgetItem* I = tvHierarchy->currentItem();
  const bool Level = I && !I->parent();
  miEditLevel->setEnabled(I != nullptr);
  miDelLevel->setEnabled(I != nullptr);
  miAddParameter->setEnabled(I != nullptr);
  miEditParameter->setEnabled(I && !Level);
  miDelParameter->setEnabled(I && !Level);
}

// Shows the state of the clicked node in the two check marks: one of them is set, or neither if
// the item has no node.
void TFormMVC::pmAlternativesPopup(QTreeWidget* View) {
  FAlternativesView = View;
  QTreeWidgetItem* I = View ? View->currentItem() : nullptr;
  auto* N = I ? DataOf<TmvcCustomNode>(I, LevelRole) : nullptr;
  miEnabled->setChecked(N && N->Enabled());
  miDisabled->setChecked(N && !N->Enabled());
}

// Serves both views. When the state already agrees, nothing is marked as modified. The list is
// refilled because a change made in the tree must show in its ticks.
void TFormMVC::SetAlternativeEnabled(QTreeWidget* View, bool On) {
  QTreeWidgetItem* I = View ? View->currentItem() : nullptr;
  auto* N = I ? DataOf<TmvcCustomNode>(I, LevelRole) : nullptr;
  if (!N || !CurrentFamily || !Project || Project->Running || N->Enabled() == On) return;
  N->SetEnabled(On);
  Project->SetModified(true);
  FillAlternativesList();
}

// Loads the .fin file into the family's list before the editor gets it. Conditions held in memory
// are replaced by those of the file, so unsaved ones have to be written before this is called.
void TFormMVC::ShowFinishConditions() {
  if (!CurrentFamily) return;
  CurrentFamily->FinishConditions.LoadFromFile(CurrentFamily->FamilyFile(".fin"));
  FinishEditor->SetConditions(&CurrentFamily->FinishConditions);
  FinishEditor->ShowIn(tsFinishConditions);
}

// The tab is hidden for other models instead of being removed, so the indices of the pages after
// it stay the same.
void TFormMVC::UpdateRailwayPage() {
  const bool Railway = CurrentFamily && IsRailwayModel;
  pcAlternative->setTabVisible(pcAlternative->indexOf(tsRailWayWheel), Railway);
  if (Railway) RailwayForm->ReloadQuiet();
}

// Writes the one file that belongs to the page being left; pages without a file write nothing. For
// the wheel-rail page the posted files go before the configuration file. During a run the files
// stay as they are.
void TFormMVC::pcAlternativeChanging(int From) {
  if (!CurrentFamily || !Project || Project->Running) return;
  const QWidget* P = pcAlternative->widget(From);
  bool Invalidated = false;
  if (P == tsIdentifiers) CurrentFamily->UpdateParameterFile(false, Invalidated);
  if (P == tsInitial) CurrentFamily->UpdateInitialConditionFiles(false, Invalidated);
  if (P == tsRailWayWheel) {
    CurrentFamily->UpdatePostedFiles();
    CurrentFamily->UpdateRailwayConfigFile(false, Invalidated);
  }
  if (P == tsFinishConditions) CurrentFamily->UpdateFinishConditionFile(false, Invalidated);
  if (P == tsAutoCalcVars) CurrentFamily->UpdateVariableFile(false, Invalidated);
  if (P == tsIntegratorParameters) CurrentFamily->UpdateSessionFile(false, Invalidated);
}

// Prepares the page being entered. For the tree page the user is warned of an empty level first,
// then the tree is brought up to date, and only then are the views filled from it. A page with a
// file of its own is marked as changed on entry, since its edits are not tracked one by one here.
void TFormMVC::pcAlternativeChange(int To) {
  if (!CurrentFamily || !Project || Project->Running) return;
  const QWidget* P = pcAlternative->widget(To);
  if (P == tsTree) {
    if (CurrentFamily->HasEmptyLevel())
      Ask(LoadString(TextEmptyLevel), mtWarning, TMsgDlgButtons{mbOK});
    EnsureTreeCurrent();
    FillAlternativesTree();
    FillAlternativesList();
  }
  if (P == tsConditionIdentifiers) FillConditionLinks();
  if (P == tsInitial) FillInitialConditions();
  const int32_t Kind = FileKindOfPage(pcAlternative, *this);
  if (Kind > 0) CurrentFamily->Changed[Kind - 1] = true;
}

// Copies a model folder into the project and makes a family of it. Up to the copy the project is
// unchanged, so each early return leaves it as it was. The family is selected before its first
// files are written, because they are taken from its open model.
void TFormMVC::btnFamilyAddClick() {
  if (!Project) return;
  const std::string Chosen =
      ChooseFamilyModel
          ? ChooseFamilyModel()
          : ChooseObjectFolder("", SimulatorOptions().LastObjectPathes, "VxTask.so", "");
  if (Chosen.empty()) return;
  // A path that ends in a slash has an empty file name: "/models/pump/" would give "", while the
  // shortened "/models/pump" gives "pump". The size test keeps a lone "/" whole.
  std::string Source = Chosen;
  while (Source.size() > 1 && Source.back() == '/') Source.pop_back();
  const std::string Folder = fs::path(Source).filename().string();
  std::string Name = Folder;
  // The folder and the family get one common name here, hence the same variable for both results.
  // When the method returns true the user is asked, and can still decline because nothing has been
  // copied.
  if (Project->MakeUniqueFamilyNames(Folder, Folder, Name, Name)) {
    if (Ask(FormatText(LoadString(TextAddCopy), {Folder}), mtConfirmation,
            TMsgDlgButtons{mbYes, mbNo}) != mrYes)
      return;
  }
  // The list is locked so that no other family is chosen during the copy. It has to be unlocked on
  // the failure path as well.
  lvFamilies->setEnabled(false);
  if (!Project->CopyModelToFamily(Source, Name, false)) {
    lvFamilies->setEnabled(true);
    return;
  }
  TFamily* F = Project->AddFamily();
  F->SetFolder(Name);
  F->SyncConditionLinks(Project->Template.Conditions);
  auto* I = new QListWidgetItem(QString::fromStdString(F->Name), lvFamilies);
  I->setData(FamilyRole, QVariant::fromValue(static_cast<void*>(F)));
  lvFamilies->setEnabled(true);
  // Making the item current runs SelectFamily through the list's signal, so from the next line on
  // CurrentModel is the new family's model.
  lvFamilies->setCurrentItem(I);
  std::error_code Ec;
  // Set after the selection, because selecting the family loads its finish conditions from the
  // .fin file and would replace values set earlier.
  F->FinishConditions.SetRailwayDefault();
  F->FinishConditions.SaveToFile(F->FamilyFile(".fin"));
  if (CurrentModel()) SaveFixFile(F->FamilyFile(".fix"), OpenModelStates());
  if (fs::exists(F->FamilyFile(".var"), Ec)) F->LoadVariables();
  Project->SetModified(true);
}

// Everything needed after the deletion (row, folder, name) is copied first, as the family object
// is gone by then. The folder is removed only after the family's model is closed and the family
// has left the project.
void TFormMVC::btnFamilyDeleteClick() {
  if (!Project || !CurrentFamily) return;
  TFamily* F = CurrentFamily;
  if (Ask(FormatText(LoadString(TextDeleteFamily), {F->Name}), mtConfirmation,
          TMsgDlgButtons{mbYes, mbNo}) != mrYes)
    return;
  // The next family takes the deleted one's place in the list.
  const int Row = lvFamilies->currentRow();
  const fs::path Folder = F->FolderPath();
  const std::string Name = F->Name;
  // The family's model is closed before its folder goes.
  FinishEditor->ShowIn(nullptr);
  FinishEditor->SetConditions(nullptr);
  // Cleared at this point so that the selection made by FillFamiliesList does not try to write
  // files for a family that no longer exists.
  CurrentFamily = nullptr;
  IdentifierEditor->SetIdentifierList(nullptr);
  ForgetSubsystems();
  ParameterPicker->SetList(nullptr);
  FreeElemList(FPickerList);
  MainObject.CloseModel();
  ModelRootFolder().clear();
  ShellModelName().clear();
  Project->DeleteFamily(F);
  std::error_code Ec;
  fs::remove_all(Folder, Ec);
  // Removal reports errors through Ec instead of throwing, so whether it worked is judged by the
  // folder still being there. If it is, the user gets its path, and the family is deleted from the
  // project all the same.
  if (fs::exists(Folder, Ec))
    Ask(FormatText(LoadString(TextFamilyFolderStays), {Name, Folder.string()}), mtError,
        TMsgDlgButtons{mbOK});
  FillFamiliesList(Row);
  Project->SetModified(true);
  // Saved at once without being asked for: the folder is gone from the disk, so the stored project
  // must not go on naming its family.
  Project->SaveProject();
  RefreshGeneralPage();
}

// The source family stays selected until the copy is complete. Its open edits are written before
// its folder is copied, and the variables and session before the single files, so that the copy
// gets the values now on the screen.
void TFormMVC::btnFamilyCopyClick() {
  if (!Project || !CurrentFamily) return;
  TFamily& S = *CurrentFamily;
  std::string NewFolder, NewName;
  Project->MakeUniqueFamilyNames(S.Name, S.FolderName, NewFolder, NewName);
  S.UpdateChangedFiles(0);
  if (!Project->CopyModelToFamily(S.FolderPath(), NewFolder, true)) return;
  TFamily* F = Project->AddFamily();
  F->SetFolder(NewFolder);
  F->Name = NewName;
  S.SaveVariablesAndSession(true);
  std::error_code Ec;
  // Files that the source does not have are skipped, and files that the folder copy already
  // brought are overwritten.
  for (const char* Ext : {".par", ".xv", ".fix", ".rwc", ".fin", ".var", ".icf"})
    if (fs::exists(S.FamilyFile(Ext), Ec))
      fs::copy_file(S.FamilyFile(Ext), F->FamilyFile(Ext), fs::copy_options::overwrite_existing,
                    Ec);
  F->SyncConditionLinks(Project->Template.Conditions);
  F->CopyLevelsFrom(S);
  // The order is fixed: levels first, the tree from those levels, and the switched-off
  // alternatives last, because a rebuild makes new nodes and would lose them.
  F->RebuildTree();
  F->CopyEnabledFrom(S);
  if (fs::exists(F->FamilyFile(".var"), Ec)) F->LoadVariables();
  auto* I = new QListWidgetItem(QString::fromStdString(F->Name), lvFamilies);
  I->setData(FamilyRole, QVariant::fromValue(static_cast<void*>(F)));
  lvFamilies->setCurrentItem(I);
  Project->SetModified(true);
}

void TFormMVC::miRenameFamilyClick(const std::string& NewName) {
  if (!Project || !CurrentFamily) return;
  // Kept under its old name when its stored experiments cannot follow.
  if (!Project->RenameFamilyProgress(CurrentFamily->Name, NewName)) return;
  // Only the shown name changes; the family's folder keeps its own.
  CurrentFamily->Name = NewName;
  if (QListWidgetItem* I = lvFamilies->currentItem()) I->setText(QString::fromStdString(NewName));
  Project->SetModified(true);
}

// Works from any node of the tree and gives the level it belongs to, or null when nothing is
// current.
TFamilyLevel* TFormMVC::SelectedLevel() const {
  return DataOf<TFamilyLevel>(tvHierarchy->currentItem(), LevelRole);
}

// Null on a level node. On a value node it gives the parameter that the value belongs to.
TVariableParameter* TFormMVC::SelectedParameter() const {
  return DataOf<TVariableParameter>(tvHierarchy->currentItem(), ParameterRole);
}

void TFormMVC::sbAddLevelClick() {
  if (!CurrentFamily) return;
  TFamilyLevel* L = CurrentFamily->AddLevel();
  if (!L) return;
  CurrentFamily->TreeCurrent = false;
  FillHierarchyTree();
  // The refill has dropped the selection. The new level is the last one and becomes current, so
  // the next parameter goes into it.
  tvHierarchy->setCurrentItem(tvHierarchy->topLevelItem(tvHierarchy->topLevelItemCount() - 1));
  Project->SetModified(true);
}

// Works from a parameter or value node too and then deletes the whole level around it. The refill
// follows directly, as the items still point to the deleted level.
void TFormMVC::sbDelLevelClick() {
  TFamilyLevel* L = SelectedLevel();
  if (!CurrentFamily || !L) return;
  if (Ask(FormatText(LoadString(TextDeleteLevel), {L->Name}), mtConfirmation,
          TMsgDlgButtons{mbYes, mbNo}) != mrYes)
    return;
  CurrentFamily->DeleteLevel(L);
  CurrentFamily->TreeCurrent = false;
  FillHierarchyTree();
  Project->SetModified(true);
}

// True for the standard text, one more character of any kind, and then digits only. If the text
// were "Level", then "Level 12" would pass, while "Level" is too short and "Level x" has no
// number.
bool TFormMVC::DefaultLevelName(const std::string& Name) {
  const std::string P = LoadString(TextLevelName);
  if (Name.size() < P.size() + 2 || Name.compare(0, P.size(), P) != 0) return false;
  const std::string Rest = Name.substr(P.size() + 1);
  if (Rest.empty()) return false;
  for (char C : Rest)
    if (C < '0' || C > '9') return false;
  return true;
}

// Adds a parameter to the selected level, or to a new level when nothing is selected. The
// parameter is created first and edited in place, so a cancelled dialog has to take it out again,
// together with the level if that was made here.
void TFormMVC::AddParameterNamed(const std::string& Name) {
  if (!CurrentFamily || Name.empty()) return;
  TFamilyLevel* L = SelectedLevel();
  bool NewLevel = false;
  if (!L) {
    L = CurrentFamily->AddLevel();
    if (!L) return;
    NewLevel = true;
  }
  TVariableParameter* P = L->AddParameter();
  P->Name = Name;
  if (!EditVariableParameter(*P)) {
    L->DeleteParameter(P);
    if (NewLevel) CurrentFamily->DeleteLevel(L);
    FillHierarchyTree();
    return;
  }
  // A level that still has its standard name takes the name of its first parameter. A name given
  // by the user is kept, and further parameters change nothing.
  if (L->ParameterCount() == 1 && DefaultLevelName(L->Name)) L->Name = Name;
  CurrentFamily->TreeCurrent = false;
  FillHierarchyTree();
  Project->SetModified(true);
}

// Needs a selected node, unlike a pick in the docked list, which creates a level when there is
// none. A pop-up closed without a pick gives an empty name, and AddParameterNamed ignores that.
void TFormMVC::sbAddParameterClick() {
  if (!SelectedLevel()) return;
  AddParameterNamed(PickIdentifierName(0, 0, 0));
}

void TFormMVC::sbEditParameterClick() {
  TVariableParameter* P = SelectedParameter();
  if (!CurrentFamily || !P) return;
  if (EditVariableParameter(*P)) {
    CurrentFamily->TreeCurrent = false;
    FillHierarchyTree();
    Project->SetModified(true);
  }
}

// Asks nothing; the question for the Delete key is put by tvHierarchyKeyDown before it calls this.
// From a value node the whole parameter goes, not the one value.
void TFormMVC::sbDelParameterClick() {
  TVariableParameter* P = SelectedParameter();
  TFamilyLevel* L = SelectedLevel();
  if (!CurrentFamily || !P || !L) return;
  L->DeleteParameter(P);
  CurrentFamily->TreeCurrent = false;
  FillHierarchyTree();
  Project->SetModified(true);
}

// The row is the index of the condition. Conditions that are not identifier conditions have
// nothing to bind and are passed over.
void TFormMVC::lvConditionsDoubleClick(int Index) {
  if (!CurrentFamily || !Project || Index < 0) return;
  const TConditionList& C = Project->Template.Conditions;
  if (Index >= C.Count() || !C.Items(Index).IsIdentifierCondition) return;
  if (EditFamilyCondition(*CurrentFamily, C, Index)) Project->SetModified(true);
  FillConditionLinks();
}

bool TFormMVC::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == ceSubsystem) {
    // A click or Enter drops the picker down; other keys are ignored.
    if (Event->type() == QEvent::MouseButtonPress) {
      ceSubsystemClick();
      return true;
    }
    if (Event->type() == QEvent::KeyPress) {
      const int K = static_cast<QKeyEvent*>(Event)->key();
      if (K == Qt::Key_Return || K == Qt::Key_Enter) ceSubsystemClick();
      // Returning true swallows the key. Tab and Shift+Tab go through, so that the focus can still
      // leave the box.
      return K != Qt::Key_Tab && K != Qt::Key_Backtab;
    }
  }
  if (Watched == lvFamilies && Event->type() == QEvent::KeyPress) {
    const auto* Key = static_cast<QKeyEvent*>(Event);
    if (Key->modifiers() == Qt::NoModifier && Key->key() == Qt::Key_Insert) {
      btnFamilyAddClick();
      return true;
    }
    if (Key->modifiers() == Qt::NoModifier && Key->key() == Qt::Key_Delete) {
      btnFamilyDeleteClick();
      return true;
    }
  }
  // While a level's name is edited the keys go to the editor, not here.
  if (Watched == tvHierarchy && Event->type() == QEvent::KeyPress) {
    // Only these three keys are taken over; arrows and the rest keep the tree's own behaviour.
    const int K = static_cast<QKeyEvent*>(Event)->key();
    if (K == Qt::Key_Delete || K == Qt::Key_Return || K == Qt::Key_Enter) {
      tvHierarchyKeyDown(K);
      return true;
    }
  }
  return QWidget::eventFilter(Watched, Event);
}

// The meaning of a key depends on the depth: 0 is a level, 1 a parameter, 2 a value. Delete
// removes exactly that node, after a question. Enter renames a level, and on a value it edits the
// parameter it belongs to.
void TFormMVC::tvHierarchyKeyDown(int Key) {
  QTreeWidgetItem* I = tvHierarchy->currentItem();
  if (!I || !CurrentFamily) return;
  const int Depth = I->parent() ? (I->parent()->parent() ? 2 : 1) : 0;
  if (Key == Qt::Key_Delete) {
    if (Depth == 0) {
      sbDelLevelClick();
    } else if (Depth == 1) {
      TVariableParameter* P = SelectedParameter();
      if (P && Ask(FormatText(LoadString(TextDeleteParameter), {P->Name}), mtConfirmation,
                   TMsgDlgButtons{mbYes, mbNo}) == mrYes)
        sbDelParameterClick();
    } else {
      DeleteValueNode(I);
    }
  } else if (Depth == 0) {
    tvHierarchy->editItem(I, 0);
  } else {
    sbEditParameterClick();
  }
}

// Nodes with children are left to the tree, which opens or closes them on a double click. So an
// empty level is renamed, and the parameter editor opens from a value or from a parameter without
// values.
void TFormMVC::tvHierarchyDblClick(QTreeWidgetItem* Item) {
  if (!Item || !CurrentFamily) return;
  if (!Item->parent()) {
    if (Item->childCount() == 0) tvHierarchy->editItem(Item, 0);
    return;
  }
  TVariableParameter* P = DataOf<TVariableParameter>(Item, ParameterRole);
  if (!P || Item->childCount() > 0) return;
  if (EditVariableParameter(*P)) {
    CurrentFamily->TreeCurrent = false;
    FillHierarchyTree();
  }
}

// Values are shown in the order of their index, so the position under the parent is the index to
// delete: the third of 1, 2, 3 has V = 2. The position is taken before the questions and the
// conversion.
void TFormMVC::DeleteValueNode(QTreeWidgetItem* Item) {
  TVariableParameter* P = DataOf<TVariableParameter>(Item, ParameterRole);
  if (!P || !Item->parent() || !Item->parent()->parent()) return;
  const int V = Item->parent()->indexOfChild(Item);
  if (Ask(FormatText(LoadString(TextDeleteValue), {P->Name + " = " + Item->text(0).toStdString()}),
          mtConfirmation, TMsgDlgButtons{mbYes, mbNo}) != mrYes)
    return;
  // A parameter of kind 1 is turned into a list first, after a second question, because a single
  // value can be deleted only from ValueList. Answering No leaves the parameter as it was.
  if (P->Kind == 1) {
    if (Ask(FormatText(LoadString(TextLoopToList), {P->Name}), mtConfirmation,
            TMsgDlgButtons{mbYes, mbNo}) != mrYes)
      return;
    P->ValueList.Clear();
    P->ConvertToList();
  }
  // Tested only now, since the conversion above may have filled the list anew.
  if (V < 0 || V >= P->ValueList.Count()) return;
  P->ValueList.Delete(V);
  CurrentFamily->TreeCurrent = false;
  FillHierarchyTree();
  Project->SetModified(true);
}

// A parameter can be dropped on any node of another level and moves into that level. A value can
// only change its place among the values of the same parameter, and only for kind 0: dragging the
// first onto the third calls MoveValue(0, 2). Levels cannot be moved. A refused drop changes
// nothing.
bool TFormMVC::HierarchyDrop(QTreeWidgetItem* Source, QTreeWidgetItem* Target) {
  if (!CurrentFamily || !Source || !Target || Source == Target) return false;
  const auto Depth = [](QTreeWidgetItem* I) {
    return I->parent() ? (I->parent()->parent() ? 2 : 1) : 0;
  };
  auto* P = DataOf<TVariableParameter>(Source, ParameterRole);
  if (Depth(Source) == 1) {
    auto* From = DataOf<TFamilyLevel>(Source, LevelRole);
    auto* To = DataOf<TFamilyLevel>(Target, LevelRole);
    if (!P || !From || !To || From == To) return false;
    From->MoveParameter(P, *To);
  } else if (Depth(Source) == 2) {
    if (Depth(Target) != 2 || DataOf<TVariableParameter>(Target, ParameterRole) != P || !P ||
        P->Kind != 0)
      return false;
    P->ValueList.MoveValue(Source->parent()->indexOfChild(Source),
                           Target->parent()->indexOfChild(Target));
  } else {
    return false;
  }
  // Source and Target die with the refill below, so all reading of them is done by now.
  CurrentFamily->TreeCurrent = false;
  FillHierarchyTree();
  Project->SetModified(true);
  return true;
}

// ---------------------------------------------------------------------------
// Run

void TFormMVC::btnRunClick() {
  if (!Project || Project->Running) return;
  // The edits of the shown family and the project itself are written before any experiment starts.
  if (CurrentFamily) CurrentFamily->UpdateChangedFiles(0);
  Project->SaveProject();
  // The box may be ticked and still disabled when there is no calculation server; the project is
  // then run locally.
  Project->ClusterCalculation =
      cbClusterCalculation->isChecked() && cbClusterCalculation->isEnabled();
  if (!Project->ClusterCalculation)
    Project->Run();
  else if (RunOnServer)
    RunOnServer(*Project);
  else
    Project->RunOnServer();
  RefreshProgress();
  RefreshTimeLeft();
  // A server run goes on after the start: the button waits for its end.
  btnRun->setEnabled(!Project->Running && !Project->AllDone());
  RefreshGeneralPage();
}

// A server run is not stopped from here; the user gets a message instead. For a local run only a
// request is set, and the run has to notice it by itself, so the button does not mean that it has
// ended.
void TFormMVC::btnStopClick() {
  if (!Project) return;
  if (ServerRunActive) {
    // The run's batch mode logs boxes unseen; this one answers the user's
    // own click and is shown.
    const uint8_t Saved = BatchMode;
    BatchMode = 0;
    Ask(LoadString(TextServerStop), mtInformation, TMsgDlgButtons{mbOK});
    BatchMode = Saved;
    return;
  }
  Project->SetStopRequest(true);
  ProcessMessages();
}

void TFormMVC::miClearProtocolClick() {
  if (Project) Project->Protocol.Clear();
  MemoProtocol->clear();
}

// ---------------------------------------------------------------------------
// General page

void TFormMVC::btnGeneralOpenClick() {
  if (!Project || Project->Running) return;
  const std::string F = SelectMvcProjectFolder();
  if (F.empty()) return;
  // A project whose files do not read whole is not opened (each file has
  // said why): the project shown stays, and nothing is saved over the
  // damaged files.
  auto Opened = std::make_unique<TMultiVariantCalculation>();
  if (!Opened->OpenProject(F)) return;
  // The run settings belong to the program, not to the project shown.
  Opened->SimulProgram = Project->SimulProgram;
  Opened->ServerProgram = Project->ServerProgram;
  Opened->ServerJobs = Project->ServerJobs;
  Opened->ServerHostFile = Project->ServerHostFile;
  Opened->ExperimentTimeLimit = Project->ExperimentTimeLimit;
  // The old family has to be left first: that writes its files and closes its model, while
  // SetProject frees the project that it belongs to.
  SelectFamily(nullptr);
  SetProject(Opened.release(), true);
}

void TFormMVC::btnGeneralSaveClick() {
  if (!Project) return;
  if (CurrentFamily) CurrentFamily->UpdateChangedFiles(0);
  Project->SaveProject();
  RefreshGeneralPage();
}

void TFormMVC::btnSaveAsClick() {
  if (!Project) return;
  const std::string F = NewMvcProjectFolder();
  if (F.empty()) return;
  Reselect = true;
  // The family's files are written and its model closed while the project still has its old
  // folder. RefreshCaption then fills the list again and opens the first family from the new one.
  SelectFamily(nullptr);
  Project->SaveProjectAs(F);
  RefreshCaption();
  Reselect = false;
}

void TFormMVC::btnClearResultsClick() {
  if (!Project) return;
  if (Ask(LoadString(TextClearResults), mtConfirmation, TMsgDlgButtons{mbYes, mbNo}) != mrYes)
    return;
  Project->ClearAllResults();
  RefreshGeneralPage();
}

// Refuses during a run or a change of family without asking. Cancel keeps the window open. Yes and
// No both let it close, and only Yes saves the project.
bool TFormMVC::CloseQuery() {
  if (!Ready || (Project && Project->Running)) return false;
  if (!Project || !Project->Modified) return true;
  const int32_t A =
      Ask(LoadString(TextSaveChanges), mtConfirmation, TMsgDlgButtons{mbYes, mbNo, mbCancel});
  if (A == mrCancel) return false;
  if (A == mrYes) {
    if (CurrentFamily) CurrentFamily->UpdateChangedFiles(0);
    Project->SaveProject();
  }
  return true;
}

void TFormMVC::closeEvent(QCloseEvent* Event) {
  if (!CloseQuery()) {
    Event->ignore();
    return;
  }
  if (Project) {
    // The folder that holds the project is where the project choosers and
    // the new-project dialog start next time.
    SimulatorOptions().LastMVCPathes = Project->ProjectFolder.parent_path().string();
    // The project joins the main window's "Сканирование: открыть заново",
    // written at once so that it stays after the program ends in any way.
    if (SimulationForm) {
      SimulationForm->MRUManagerMvc.Add(Project->ProjectFolder.string());
      SimulationForm->MRUManagerMvc.Save(SimulatorProductKey);
    }
  }
  // Done after the folder has been noted above, as the project is gone once it is released. The
  // destructor releases again and then finds nothing to do.
  SelectFamily(nullptr);
  ReleaseProject();
  Event->accept();
}

// ---------------------------------------------------------------------------
// Observer and protocol memo

void TFormMVC::ModifiedChanged(bool Modified) {
  if (btnGeneralSave) btnGeneralSave->setEnabled(Modified);
}

void TFormMVC::RunningChanged(bool Running) {
  // What the run's reports brought is shown before the run's end.
  ShowPendingReports();
  // During a run the window cannot be closed, the families page shows its notice, and of the
  // start, stop and close buttons only the stop button works.
  Ready = !Running;
  AlternativesStack->setCurrentIndex(Running ? 1 : 0);
  btnRun->setEnabled(!Running);
  btnStop->setEnabled(Running);
  btnClose->setEnabled(!Running);
  // A run through the server ends later, with its last message: the page
  // shows what it computed.
  if (!Running && Project) {
    RefreshProgress();
    btnRun->setEnabled(!Project->AllDone());
    RefreshGeneralPage();
    // A run that computed something is continued, however it ended.
    btnRun->setText(QString::fromStdString(
        LoadString(Project->DoneExperimentCount() > 0 ? TextContinue : TextRun)));
  }
  RefreshTimeLeft();
}

// True only during a server run. Reports are then gathered for the timer; those of a local run are
// shown as they come.
bool TFormMVC::DisplayWaits() const { return Project && Project->IsServerRun(); }

// Only the newest pair is kept: of 4/10, 5/10 and 6/10 arriving before the timer fires, 6/10 is
// shown. A timer already running is not started again, since a steady stream of reports would then
// put off the display for ever.
void TFormMVC::ProgressChanged(int32_t Done, int32_t Enabled) {
  if (DisplayWaits()) {
    ProgressPending = true;
    PendingDone = Done;
    PendingEnabled = Enabled;
    if (!ReportDisplay->isActive()) ReportDisplay->start();
    return;
  }
  ShowProgress(Done, Enabled);
  RefreshTimeLeft();
}

// Called by the timer, and directly where waiting lines must appear before something newer. The
// lines go to the memo in one piece, so that it is laid out once. With nothing waiting it merely
// stops the timer.
void TFormMVC::ShowPendingReports() {
  ReportDisplay->stop();
  if (!PendingLines.empty()) {
    QStringList L;
    for (const std::string& S : PendingLines) L << QString::fromStdString(S);
    PendingLines.clear();
    MemoProtocol->appendPlainText(L.join('\n'));
  }
  if (ProgressPending) {
    ProgressPending = false;
    ShowProgress(PendingDone, PendingEnabled, false);
    RefreshTimeLeft();
  }
}

void TFormMVC::ResultsChanged() { RefreshGeneralPage(); }

void TFormMVC::SetLines(const TStrings& Lines) {
  // The text is replaced as a whole, so lines still waiting are dropped; they would otherwise be
  // added behind it later.
  PendingLines.clear();
  QStringList L;
  for (const std::string& S : Lines) L << QString::fromStdString(S);
  MemoProtocol->setPlainText(L.join('\n'));
}

void TFormMVC::AddLine(const std::string& Line) {
  if (DisplayWaits()) {
    PendingLines.push_back(Line);
    if (!ReportDisplay->isActive()) ReportDisplay->start();
    return;
  }
  // Lines left over from a server run are shown first, so the protocol keeps its order.
  ShowPendingReports();
  MemoProtocol->appendPlainText(QString::fromStdString(Line));
}

// ---------------------------------------------------------------------------
// Opening for the main window

TFormMVC* NewMvcProjectWindow(QWidget* Parent, const std::string& Folder) {
  // An empty folder means that the user is asked. The window is made only after the project has
  // been saved, so a cancel or a failed save returns null and leaves no empty window behind. The
  // window then owns the project.
  const std::string F = Folder.empty() ? NewMvcProjectFolder() : Folder;
  if (F.empty()) return nullptr;
  auto P = std::make_unique<TMultiVariantCalculation>();
  P->SetProjectFolder(F);
  if (!P->SaveProject()) return nullptr;
  auto* W = new TFormMVC(Parent);
  W->SetProject(P.release(), true);
  return W;
}

TFormMVC* OpenMvcProjectWindow(QWidget* Parent, const std::string& Folder) {
  // Like the new-project case, but the project is read from the folder, and one that does not open
  // gives null without a window.
  const std::string F = Folder.empty() ? SelectMvcProjectFolder() : Folder;
  if (F.empty()) return nullptr;
  auto P = std::make_unique<TMultiVariantCalculation>();
  if (!P->OpenProject(F)) return nullptr;
  auto* W = new TFormMVC(Parent);
  W->SetProject(P.release(), true);
  return W;
}

namespace {
// Becomes null by itself when the window is destroyed, so nothing has to reset it after closing.
QPointer<TFormMVC> FOpenWindow;

void HostProjectWindow(TFormMVC* W) {
  if (!W) return;
  FOpenWindow = W;
  if (dmSimulation) {
    dmSimulation->RegisterWindow(W);
    // When this signal comes, the window's own destructor has already run, so the handler may pass
    // the pointer on but must not use it as a project window.
    QObject::connect(W, &QObject::destroyed, [W] {
      if (dmSimulation) dmSimulation->UnregisterWindow(W);
    });
  }
  QMdiSubWindow* Sub = nullptr;
  if (SimulationForm && SimulationForm->MdiArea) {
    QMdiArea* Area = SimulationForm->MdiArea;
    Sub = Area->addSubWindow(W);
    // The frame is deleted on close and takes the window inside with it. Without an area the
    // window is its own top level and gets the attribute itself.
    Sub->setAttribute(Qt::WA_DeleteOnClose);
    // Never larger than the main window's area: "Закрыть" stays in sight.
    const QSize Room = Area->viewport()->size();
    // An area of 100 pixels or less in either direction is not used as a limit. Otherwise each
    // side is cut separately: a hint of 1100 by 640 in an area of 900 by 700 gives 900 by 640.
    if (Room.width() > 100 && Room.height() > 100) Sub->resize(Sub->sizeHint().boundedTo(Room));
  } else {
    W->setAttribute(Qt::WA_DeleteOnClose);
  }
  W->show();
  // Nor placed partly outside it (the area places a new window after the
  // others, which may push a large one over an edge).
  if (Sub) {
    const QRect Room = Sub->mdiArea()->viewport()->rect();
    // Moves the frame just far enough: 900 wide at x = 150 in an area 1000 wide goes to x = 100. A
    // frame wider than the area goes to 0, so that its left edge is the one in sight.
    if (Room.width() > 100 && Room.height() > 100 && !Room.contains(Sub->geometry()))
      Sub->move(std::clamp(Sub->x(), 0, std::max(0, Room.width() - Sub->width())),
                std::clamp(Sub->y(), 0, std::max(0, Room.height() - Sub->height())));
  }
  // The main window's model and project commands wait for the window.
  if (SimulationForm) SimulationForm->SetObjectOpened(false);
}

// The model open in the main window is closed (its session kept) before a
// project window opens its families' models.
void CloseMainWindowModel() {
  if (SimulationForm && !ProjectWindowOpen && MainObject.IsOpen()) SimulationForm->miCloseClick();
}

// A standalone results window: any number of them, each a child of the
// main window's area, listed among the program's windows, freed on close.
void HostResultsWindow(TFormMvcResults* W) {
  if (!W) return;
  // It stays when the main window's model closes.
  W->setProperty("KeptWithoutModel", true);
  if (dmSimulation) {
    dmSimulation->RegisterWindow(W);
    QObject::connect(W, &QObject::destroyed, [W] {
      if (dmSimulation) dmSimulation->UnregisterWindow(W);
    });
  }
  W->setAttribute(Qt::WA_DeleteOnClose);
  if (SimulationForm && SimulationForm->MdiArea) {
    QMdiSubWindow* Sub = SimulationForm->MdiArea->addSubWindow(W);
    Sub->setAttribute(Qt::WA_DeleteOnClose);
  }
  W->show();
}

// False (the open window raised) while a project window is open.
bool NoWindowOpen() {
  // Asked first by the commands that create, open or reopen a project, because the open model and
  // MultiVariantProject exist once for the whole program and cannot serve two project windows.
  if (!FOpenWindow) return true;
  FOpenWindow->raise();
  FOpenWindow->activateWindow();
  return false;
}
}  // namespace

TFormMVC* OpenProjectWindow() { return FOpenWindow.data(); }

// Fills the main window's command hooks. Each project command first makes sure that no project
// window is open, then gets its folder, and closes the main window's model only when there is one
// to open.
void InstallMultiVariantWindows() {
  // The open model stays when the dialog gives no folder.
  SimulationCommandHooks.MvcCreate = [] {
    if (!NoWindowOpen()) return;
    const std::string Folder = NewMvcProjectFolder();
    if (Folder.empty()) return;
    CloseMainWindowModel();
    // The folder is known to be non-empty here, so NewMvcProjectWindow does not ask for it a
    // second time. A null window is ignored by HostProjectWindow.
    HostProjectWindow(NewMvcProjectWindow(nullptr, Folder));
  };
  SimulationCommandHooks.MvcOpen = [] {
    if (!NoWindowOpen()) return;
    const std::string Folder = SelectMvcProjectFolder();
    if (Folder.empty()) return;
    CloseMainWindowModel();
    HostProjectWindow(OpenMvcProjectWindow(nullptr, Folder));
  };
  SimulationCommandHooks.MvcReopen = [](const std::string& Folder) {
    if (!NoWindowOpen()) return;
    CloseMainWindowModel();
    HostProjectWindow(OpenMvcProjectWindow(nullptr, Folder));
  };
  SimulationCommandHooks.OpenResults = [] { HostResultsWindow(OpenMvcResultsWindow(nullptr)); };
  SimulationCommandHooks.MvcReopenResults = [](const std::string& Folder) {
    TFormMvcResults* W = OpenMvcResultsWindow(nullptr, Folder);
    // The shell's reopening reports a folder that did not open.
    if (!W) throw std::runtime_error("not opened");
    HostResultsWindow(W);
  };
  SimulationCommandHooks.ServerMessage = [](int32_t WParam, const std::string& LParam) {
    HandleServerMessage(WParam, LParam);
  };
  // "Текущий инспектор" brings the open project window to the front.
  SimulationCommandHooks.ScanningProjectWindow = []() -> QWidget* { return OpenProjectWindow(); };
}
