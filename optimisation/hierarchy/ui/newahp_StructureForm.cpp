/*
 * Lets the user edit a hierarchy of criteria as a tree of levels and as a drawn graph, with a
 * report of the completeness check below. Both views are rebuilt from the hierarchy by Refresh:
 * the tree rows and the shapes keep plain pointers into it, so code that removes a level or
 * criterion must call Refresh before the views are used again. Edits go to the hierarchy first,
 * then its expert opinions are synchronised where names, links or modes change, and then the views
 * follow. Mouse and drag events of the paint box are turned into criteria by the form, which also
 * keeps the link mode. One form exists per hierarchy; its panel is docked in a project page
 * through the hooks set at the end.
 */
#include "optimisation/hierarchy/ui/newahp_StructureForm.h"
#include "platform/QtText.h"

#include <QAbstractItemDelegate>
#include <QActionGroup>
#include <QCursor>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <map>
#include <memory>

#include "apps/common/ui/ElemListFrm.h"
#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "multivariant/ExternalTemplate.h"
#include "optimisation/hierarchy/Hierarchy.h"
#include "optimisation/hierarchy/ui/HierarchyEditorInstall.h"
#include "optimisation/hierarchy/ui/mvcExCRestrictionForm.h"
#include "sim/variables/CustomVariable.h"
#include "sim/variables/VariableInfo.h"
#include "sim/variables/VariableList.h"

namespace {

// Each row keeps its object's address under Qt::UserRole and the object's kind under this role.
// The kind decides to which type the address may be cast back, so the two are set together.
constexpr int KindRole = Qt::UserRole + 1;
constexpr int RowLevelKind = 0;
constexpr int RowCriterionKind = 1;

// Takes red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7: 0x14783C gives (20, 120,
// 60). Higher bits are ignored.
QColor ColourOf(uint32_t Rgb) {
  return QColor(int((Rgb >> 16) & 0xFF), int((Rgb >> 8) & 0xFF), int(Rgb & 0xFF));
}

// The drag object a drop carries (its address as decimal text).
TVXCustomDragObject* DragObjectOf(const QMimeData* M) {
  static constexpr const char* Mime = "application/x-tarnex-dragobject";
  // Null for a missing mime object, another format or text that is no decimal number. The address
  // is looked up with Find instead of being cast straight to a pointer.
  if (M == nullptr || !M->hasFormat(Mime)) return nullptr;
  bool Ok = false;
  const qulonglong A = M->data(Mime).toULongLong(&Ok);
  return Ok ? TVXCustomDragObject::Find(uintptr_t(A)) : nullptr;
}

// The tree's images: 0 a level row, 3 a manual leaf, 4 a criterion with
// children, 5 an automatic leaf.
QIcon DrawHierarchyImage(int32_t Index) {
  QPixmap P(16, 16);
  P.fill(Qt::transparent);
  QPainter G(&P);
  G.setRenderHint(QPainter::Antialiasing);
  if (Index == 0) {
    G.setPen(Qt::NoPen);
    G.setBrush(QColor(90, 90, 120));
    // Three bars, each 2 pixels high and 4 apart, stand for the stacked levels.
    for (int y : {3, 7, 11}) G.drawRect(2, y, 12, 2);
  } else if (Index == 4) {
    G.setPen(QPen(QColor(40, 60, 140), 1.5));
    G.drawLine(8, 6, 3, 13);
    G.drawLine(8, 6, 13, 13);
    G.setBrush(QColor(40, 60, 140));
    G.drawEllipse(QPointF(8, 5), 3.5, 3.5);
    G.drawEllipse(QPointF(3, 13), 2, 2);
    G.drawEllipse(QPointF(13, 13), 2, 2);
  } else {
    // Every index other than 0 and 4 ends here: 3 gives a brown M, anything else a green A, so an
    // unknown index still yields an image.
    G.setPen(QPen(Index == 3 ? QColor(160, 90, 20) : QColor(20, 120, 60), 1.5));
    G.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    QFont F = G.font();
    F.setPixelSize(9);
    F.setBold(true);
    G.setFont(F);
    G.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, Index == 3 ? "M" : "A");
  }
  return QIcon(P);
}

// Drawn once each: a tree of many criteria shows a few images many times.
QIcon HierarchyImage(int32_t Index) {
  // Held by a pointer that is not deleted, so no icon is destroyed during static destruction, when
  // the QApplication that pixmaps need may already be gone.
  static auto* Drawn = new std::map<int32_t, QIcon>;  // kept to the end of the program
  auto It = Drawn->find(Index);
  if (It == Drawn->end()) It = Drawn->emplace(Index, DrawHierarchyImage(Index)).first;
  return It->second;
}

// Shared by the tree row and the question before a level is deleted, so both name the level alike.
std::string LevelRowText(int32_t Number) {
  return LoadString(TextLevelRow) + " " + std::to_string(Number);
}

}  // namespace

// ---------------------------------------------------------------------------
// Paint box

TStructurePaintBox::TStructurePaintBox(TNewFormStructure* Form) : QWidget(nullptr), FForm(Form) {
  // Without tracking Qt reports moves only while a button is held, and the cursor could not change
  // as the mouse passes over the criteria.
  setMouseTracking(true);
  setAcceptDrops(true);
  setAutoFillBackground(true);
  QPalette P = palette();
  P.setColor(QPalette::Window, Qt::white);
  setPalette(P);
}

void TStructurePaintBox::paintEvent(QPaintEvent*) {
  QPainter Painter(this);
  Painter.setRenderHint(QPainter::Antialiasing);
  FForm->DrawConnections(Painter);
}

// The shape found belongs to the form's shape list, which a click may rebuild by making or
// removing a link. The criterion is therefore passed on, and S must not be used after the call.
// The double click follows the same rule, as its dialogs end in a Refresh.
void TStructurePaintBox::mousePressEvent(QMouseEvent* Event) {
  if (const auto* S = FForm->ShapeAt(Event->position().toPoint()))
    FForm->ShapeMouseDown(S->Criterion);
  else
    FForm->SetMode(cmNone);  // a click beside the criteria ends the mode
}

// The cursor is chosen anew on each move, since what a criterion accepts depends on the mode and
// on the criterion chosen first.
void TStructurePaintBox::mouseMoveEvent(QMouseEvent* Event) {
  const auto* S = FForm->ShapeAt(Event->position().toPoint());
  if (S != nullptr)
    setCursor(FForm->ShapeMouseMove(S->Criterion));
  else
    setCursor(FForm->Mode() == cmNone ? Qt::ArrowCursor : Qt::CrossCursor);
}

void TStructurePaintBox::mouseDoubleClickEvent(QMouseEvent* Event) {
  if (const auto* S = FForm->ShapeAt(Event->position().toPoint()))
    FForm->LabelDblClick(S->Criterion);
}

// The circles are painted, not widgets, so Qt cannot give each its own tooltip. The request is
// answered here by the shape under the mouse, and a text left from another circle is hidden beside
// them.
bool TStructurePaintBox::event(QEvent* Event) {
  if (Event->type() == QEvent::ToolTip) {
    auto* Help = static_cast<QHelpEvent*>(Event);
    if (const auto* S = FForm->ShapeAt(Help->pos()))
      QToolTip::showText(Help->globalPos(), Q(S->Criterion->Name()), this);
    else
      QToolTip::hideText();
    return true;
  }
  return QWidget::event(Event);
}

// Accepts a drag as soon as its object is found, whatever lies under the mouse; otherwise Qt would
// send no moves. Whether the criterion takes it is decided at each move.
void TStructurePaintBox::dragEnterEvent(QDragEnterEvent* Event) {
  if (DragObjectOf(Event->mimeData()) != nullptr) Event->acceptProposedAction();
}

void TStructurePaintBox::dragMoveEvent(QDragMoveEvent* Event) {
  const TVXCustomDragObject* D = DragObjectOf(Event->mimeData());
  const auto* S = FForm->ShapeAt(Event->position().toPoint());
  if (D != nullptr && S != nullptr && FForm->TreeViewDragOver(*D, S->Criterion))
    Event->acceptProposedAction();
  else
    Event->ignore();
}

// The target is looked up again at the drop position, and TreeViewDragDrop repeats the check of
// the last move before it assigns anything.
void TStructurePaintBox::dropEvent(QDropEvent* Event) {
  TVXCustomDragObject* D = DragObjectOf(Event->mimeData());
  const auto* S = FForm->ShapeAt(Event->position().toPoint());
  if (D != nullptr && S != nullptr && FForm->TreeViewDragDrop(*D, S->Criterion))
    Event->acceptProposedAction();
}

// ---------------------------------------------------------------------------
// Form

TNewFormStructure::TNewFormStructure(QWidget* Parent) : QWidget(Parent) {
  setWindowTitle("Иерархия");
  // All content except the Apply button sits in this one panel, so that it can be moved into a
  // project page while the form itself stays hidden.
  PanelGeneral = new QWidget(this);

  auto Tool = [](QWidget* Owner, const char* Text, const char* Hint) {
    auto* B = new QToolButton(Owner);
    B->setText(QString::fromUtf8(Text));
    B->setToolTip(QString::fromUtf8(Hint));
    B->setAutoRaise(true);
    return B;
  };
  PanelTree = new QWidget;
  btnAddLevel = Tool(PanelTree, "L+", "Добавить уровень иерархии");
  btnAddItem = Tool(PanelTree, "+", "Добавить критерий в текущий уровень иерархии");
  btnDelete = Tool(PanelTree, "−", "Удалить уровень / критерий");
  TreeView = new QTreeWidget(PanelTree);
  TreeView->setHeaderHidden(true);
  TreeView->setContextMenuPolicy(Qt::CustomContextMenu);
  // Leaves the edit key as the tree's own way into a rename. A double click must not open an
  // editor, since it opens the criterion's dialog.
  TreeView->setEditTriggers(QAbstractItemView::EditKeyPressed);
  // Needed for itemEntered, which sets the hint of a row when the mouse comes over it.
  TreeView->setMouseTracking(true);
  auto* TreeTools = new QHBoxLayout;
  for (QToolButton* B : {btnAddLevel, btnAddItem, btnDelete}) TreeTools->addWidget(B);
  TreeTools->addStretch(1);
  auto* TreeLayout = new QVBoxLayout(PanelTree);
  TreeLayout->setContentsMargins(0, 0, 0, 0);
  TreeLayout->addLayout(TreeTools);
  TreeLayout->addWidget(TreeView, 1);

  PanelGraph = new QWidget;
  btnCreateConnection = Tool(PanelGraph, "+—", "Установить связь");
  btnDeleteConnection = Tool(PanelGraph, "✂", "Разорвать связь");
  btnCreateConnection->setCheckable(true);
  btnDeleteConnection->setCheckable(true);
  ScrollBox = new QScrollArea(PanelGraph);
  // The argument is the form the box calls back, not its parent; setWidget below hands the box to
  // the scroll area, which then owns it.
  PaintBox = new TStructurePaintBox(this);
  ScrollBox->setWidget(PaintBox);
  // DrawGraph sets the size of the box itself, to the width of the viewport and the height of all
  // levels. This is also why no horizontal scroll bar is needed.
  ScrollBox->setWidgetResizable(false);
  ScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* GraphTools = new QHBoxLayout;
  GraphTools->addWidget(btnCreateConnection);
  GraphTools->addWidget(btnDeleteConnection);
  GraphTools->addStretch(1);
  auto* GraphLayout = new QVBoxLayout(PanelGraph);
  GraphLayout->setContentsMargins(0, 0, 0, 0);
  GraphLayout->addLayout(GraphTools);
  GraphLayout->addWidget(ScrollBox, 1);

  SplitterTree = new QSplitter(Qt::Horizontal);
  SplitterTree->addWidget(PanelTree);
  SplitterTree->addWidget(PanelGraph);
  SplitterTree->setStretchFactor(1, 1);

  PanelAHPReport = new QWidget;
  btnCheckAHP = Tool(PanelAHPReport, "✓", "Проверить полноту описания иерархии");
  btnClearAHPResults = Tool(PanelAHPReport, "⌫", "Очистить список ошибок");
  MemoAHPProtocol = new QPlainTextEdit(PanelAHPReport);
  MemoAHPProtocol->setReadOnly(true);
  MemoAHPProtocol->setLineWrapMode(QPlainTextEdit::NoWrap);
  MemoAHPProtocol->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  MemoAHPProtocol->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  MemoAHPProtocol->setContextMenuPolicy(Qt::CustomContextMenu);
  auto* ReportTools = new QVBoxLayout;
  ReportTools->addWidget(btnCheckAHP);
  ReportTools->addWidget(btnClearAHPResults);
  ReportTools->addStretch(1);
  auto* ReportLayout = new QHBoxLayout(PanelAHPReport);
  ReportLayout->setContentsMargins(0, 0, 0, 0);
  ReportLayout->addLayout(ReportTools);
  ReportLayout->addWidget(MemoAHPProtocol, 1);

  Splitter1 = new QSplitter(Qt::Vertical, PanelGeneral);
  Splitter1->addWidget(SplitterTree);
  Splitter1->addWidget(PanelAHPReport);
  Splitter1->setStretchFactor(0, 3);
  Splitter1->setStretchFactor(1, 1);
  auto* GeneralLayout = new QVBoxLayout(PanelGeneral);
  GeneralLayout->setContentsMargins(0, 0, 0, 0);
  GeneralLayout->addWidget(Splitter1);

  PanelBtns = new QWidget(this);
  btnApply = new QPushButton("Применить", PanelBtns);
  auto* Btns = new QHBoxLayout(PanelBtns);
  Btns->addStretch(1);
  Btns->addWidget(btnApply);
  auto* Main = new QVBoxLayout(this);
  Main->addWidget(PanelGeneral, 1);
  Main->addWidget(PanelBtns);

  pmTree = new QMenu(this);
  miAddLevel = pmTree->addAction("Добавить уровень");
  miAddItem = pmTree->addAction("Добавить критерий");
  miRenameItem = pmTree->addAction("Переименовать...");
  miDeleteLevel = pmTree->addAction("Удалить");
  pmTree->addSeparator();
  miChildrenWeightsEdit = pmTree->addAction("Взвесить потомков...");
  miAutomaticEstimationWayEdit = pmTree->addAction("Редактировать функционал...");
  miManualEstimationWayEdit = pmTree->addAction("Оценить вручную...");
  miEstimationGroup = pmTree->addMenu("Оценка");
  miEstimationAuto = miEstimationGroup->addAction("Автоматически");
  miEstimationManual = miEstimationGroup->addAction("Вручную");
  miEstimationAuto->setCheckable(true);
  miEstimationManual->setCheckable(true);
  // A QActionGroup is exclusive by default, so choosing one way of estimation unchecks the other.
  auto* EstimationWays = new QActionGroup(this);
  EstimationWays->addAction(miEstimationAuto);
  EstimationWays->addAction(miEstimationManual);
  miEstimationManual->setEnabled(false);
  miAssignSeparator = pmTree->addSeparator();
  miAssignVariable = pmTree->addAction(Q(LoadString(20413)));
  // Kept apart from the menu at first: pmTreePopup attaches it when the hierarchy has more than
  // one variable group.
  miAssignVariableGroups = new QMenu(this);
  miAssignVariable->setVisible(false);
  miAssignSeparator->setVisible(false);
  miRestrictionSeparator = pmTree->addSeparator();
  miExternalConditionRestriction = pmTree->addAction("Ограничения по внешним условиям...");
  miExternalConditionRestriction->setVisible(false);
  miRestrictionSeparator->setVisible(false);
  pmAHPMemo = new QMenu(this);
  QAction* miAHPCheck = pmAHPMemo->addAction("Проверить полноту описания");
  QAction* miAHPClearMemo = pmAHPMemo->addAction("Очистить список ошибок");

  // Keys arrive at the tree itself, while drags arrive at its viewport, so the filter is installed
  // on both.
  TreeView->installEventFilter(this);
  // A variable is dropped on a criterion's row as on its circle.
  TreeView->setAcceptDrops(true);
  TreeView->viewport()->setAcceptDrops(true);
  TreeView->viewport()->installEventFilter(this);
  // Watched for its resize, which calls for a new spread of the criteria over the width.
  ScrollBox->viewport()->installEventFilter(this);
  connect(btnAddLevel, &QToolButton::clicked, this, [this] { AddLevel(); });
  connect(miAddLevel, &QAction::triggered, this, [this] { AddLevel(); });
  connect(btnAddItem, &QToolButton::clicked, this, [this] { btnAddItemClick(); });
  connect(miAddItem, &QAction::triggered, this, [this] { btnAddItemClick(); });
  connect(btnDelete, &QToolButton::clicked, this, [this] { btnDeleteClick(); });
  connect(miDeleteLevel, &QAction::triggered, this, [this] { btnDeleteClick(); });
  connect(miRenameItem, &QAction::triggered, this, [this] { miRenameItemClick(); });
  connect(miChildrenWeightsEdit, &QAction::triggered, this, [this] {
    if (TnewHierarchicalNode* C = Selected()) {
      EditWeights(C);
      FHierarchy->SetNeedsEvaluation(true);
    }
  });
  connect(miAutomaticEstimationWayEdit, &QAction::triggered, this, [this] {
    if (TnewHierarchicalNode* C = Selected()) EditCriterionScales(C);
  });
  connect(miManualEstimationWayEdit, &QAction::triggered, this, [this] {
    if (TnewHierarchicalNode* C = Selected()) EditManualEstimates(C);
  });
  connect(miEstimationAuto, &QAction::triggered, this, [this] {
    if (TnewHierarchicalNode* C = Selected()) SetEstimationMode(C, emAutomatic);
  });
  connect(miEstimationManual, &QAction::triggered, this, [this] {
    if (TnewHierarchicalNode* C = Selected()) SetEstimationMode(C, emManual);
  });
  connect(miAssignVariable, &QAction::triggered, this, [this] { miAssignVariableClick(0); });
  connect(miExternalConditionRestriction, &QAction::triggered, this,
          [this] { miExternalConditionRestrictionClick(); });
  connect(TreeView, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& P) {
    // The entries act on the current row, so without one there is nothing to offer. Their state is
    // set by pmTreePopup just before the menu appears.
    if (TreeView->currentItem() == nullptr) return;
    pmTreePopup();
    pmTree->popup(TreeView->viewport()->mapToGlobal(P));
  });
  // A rename in place ends, taken or dropped, when its editor closes.
  connect(TreeView->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
          [this] { FRenaming = false; });
  // Qt sends itemChanged for a change of any role, a hint set on hover included. Comparing the
  // text with the criterion's name lets only a real rename through; level rows give no criterion
  // and are skipped.
  connect(TreeView, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* Row, int) {
    if (TnewHierarchicalNode* C = RowCriterion(Row))
      if (Row->text(0).toStdString() != C->Name()) TreeViewEdited(C, Row->text(0).toStdString());
  });
  connect(TreeView, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* Row, int) {
    if (TnewHierarchicalNode* C = RowCriterion(Row)) LabelDblClick(C);
  });
  // The hint is worked out when the mouse enters the row, so it shows the criterion as it is then
  // and need not be kept up by FillTree.
  connect(TreeView, &QTreeWidget::itemEntered, this, [this](QTreeWidgetItem* Row, int) {
    const TnewHierarchicalNode* C = RowCriterion(Row);
    Row->setToolTip(0, C != nullptr ? Q(GetCriterionHint(C)) : QString());
  });
  connect(btnCreateConnection, &QToolButton::clicked, this, [this] { btnCreateConnectionClick(); });
  connect(btnDeleteConnection, &QToolButton::clicked, this, [this] { btnDeleteConnectionClick(); });
  connect(btnCheckAHP, &QToolButton::clicked, this, [this] { btnCheckAHPClick(); });
  connect(miAHPCheck, &QAction::triggered, this, [this] { btnCheckAHPClick(); });
  connect(btnClearAHPResults, &QToolButton::clicked, this, [this] { btnClearAHPResultsClick(); });
  connect(miAHPClearMemo, &QAction::triggered, this, [this] { btnClearAHPResultsClick(); });
  connect(MemoAHPProtocol, &QPlainTextEdit::customContextMenuRequested, this,
          [this](const QPoint& P) { pmAHPMemo->popup(MemoAHPProtocol->mapToGlobal(P)); });
}

// The picker was created without a parent, so no widget deletes it. It goes before the list it was
// given to show.
TNewFormStructure::~TNewFormStructure() {
  if (Picker) delete Picker.data();
  FreeElemList(FPickerList);
}

void TNewFormStructure::SetHierarchy(TnewAHPHierarchy* Hierarchy) { FHierarchy = Hierarchy; }

// Makes the criterion the top of the drawn graph. With null, DrawGraph falls back to the root.
void TNewFormStructure::SetCurrentNode(TnewHierarchicalNode* Criterion) {
  FCurrent = Criterion;
  Refresh();
}

// Stores the index without a range check or a redraw; the views show the new expert's colours when
// they are next refreshed. Expert and the Edit methods check the range at their use.
void TNewFormStructure::SetExpertIndex(int32_t Index) {
  if (Index != FExpertIndex) FExpertIndex = Index;
}

void TNewFormStructure::Refresh() {
  FillTree();
  DrawGraph();
}

// Null for no row or a criterion row. A row without a kind would read as 0, the level kind, so
// whoever creates a row must set its kind.
TnewHierarchicalLevel* TNewFormStructure::RowLevel(const QTreeWidgetItem* Row) const {
  if (Row == nullptr || Row->data(0, KindRole).toInt() != RowLevelKind) return nullptr;
  return reinterpret_cast<TnewHierarchicalLevel*>(Row->data(0, Qt::UserRole).value<quintptr>());
}

TnewHierarchicalNode* TNewFormStructure::RowCriterion(const QTreeWidgetItem* Row) const {
  if (Row == nullptr || Row->data(0, KindRole).toInt() != RowCriterionKind) return nullptr;
  return reinterpret_cast<TnewHierarchicalNode*>(Row->data(0, Qt::UserRole).value<quintptr>());
}

// Searches both tree levels, since rows are recreated by each FillTree and a kept row pointer
// would not last. Null when the criterion has no row.
QTreeWidgetItem* TNewFormStructure::RowOf(const TnewHierarchicalNode* Criterion) const {
  for (int i = 0; i < TreeView->topLevelItemCount(); ++i) {
    QTreeWidgetItem* L = TreeView->topLevelItem(i);
    for (int j = 0; j < L->childCount(); ++j)
      if (RowCriterion(L->child(j)) == Criterion) return L->child(j);
  }
  return nullptr;
}

// Null also while a level row is current, so callers must test the result.
TnewHierarchicalNode* TNewFormStructure::Selected() const {
  return RowCriterion(TreeView->currentItem());
}

void TNewFormStructure::AddLevelRow(TnewHierarchicalLevel* Level) {
  // Appends at the end of the tree. FillTree relies on this: after the clear, the row of level i
  // is top-level item i.
  auto* Row = new QTreeWidgetItem(TreeView, QStringList{Q(LevelRowText(Level->Number()))});
  Row->setData(0, Qt::UserRole, QVariant::fromValue(quintptr(Level)));
  Row->setData(0, KindRole, RowLevelKind);
  Row->setIcon(0, HierarchyImage(0));
  Row->setExpanded(true);
}

// Renews one row in place, which keeps the current row and the folding of the tree. Enough when
// the set of criteria has not changed; otherwise FillTree is needed.
void TNewFormStructure::SetDisplay(TnewHierarchicalNode* Criterion) {
  QTreeWidgetItem* Row = RowOf(Criterion);
  if (Row == nullptr) return;
  const QSignalBlocker Quiet(TreeView);
  Row->setText(0, Q(Criterion->Name()));
  Row->setIcon(0, HierarchyImage(Criterion->ImageIndex()));
  Row->setForeground(0, ColourOf(CriterionStateColour(Criterion)));
}

void TNewFormStructure::FillTree() {
  if (FHierarchy == nullptr) return;
  // Filling must not look like editing: without the blocker each row set up here would send its
  // change signals to the handlers of the form.
  const QSignalBlocker Quiet(TreeView);
  TreeView->clear();
  // Fetched once for all criteria rather than asked for each row. Every criterion of every level
  // must be in it, as at throws for a missing one.
  const auto Colours = FHierarchy->CriterionStateColours(Expert());
  for (int32_t i = 0; i < FHierarchy->LevelCount(); ++i) {
    TnewHierarchicalLevel* L = FHierarchy->Levels(i);
    AddLevelRow(L);
    QTreeWidgetItem* LevelRow = TreeView->topLevelItem(i);
    for (int32_t j = 0; j < L->Count(); ++j) {
      TnewHierarchicalNode* C = L->Items(j);
      auto* Row = new QTreeWidgetItem(LevelRow, QStringList{Q(C->Name())});
      Row->setData(0, Qt::UserRole, QVariant::fromValue(quintptr(C)));
      Row->setData(0, KindRole, RowCriterionKind);
      // editItem works on editable rows only. Level rows do not get the flag, so they cannot be
      // renamed.
      Row->setFlags(Row->flags() | Qt::ItemIsEditable);
      Row->setIcon(0, HierarchyImage(C->ImageIndex()));
      Row->setForeground(0, ColourOf(Colours.at(C)));
    }
    LevelRow->setExpanded(true);
  }
}

// Falls back to the first expert for an index out of range, so the colours can still be shown:
// with 2 experts, index 5 gives expert 0. The Edit methods return instead, so that nobody edits
// another expert's opinion by mistake.
const TnewExpertOpinion* TNewFormStructure::Expert() const {
  const int32_t E =
      FExpertIndex >= 0 && FExpertIndex < FHierarchy->ExpertCount() ? FExpertIndex : 0;
  return FHierarchy->Experts(E);
}

uint32_t TNewFormStructure::CriterionStateColour(const TnewHierarchicalNode* Criterion) const {
  return FHierarchy->CriterionStateColour(Criterion, Expert());
}

std::string TNewFormStructure::GetCriterionHint(const TnewHierarchicalNode* Criterion) const {
  return FHierarchy->GetCriterionHint(Criterion);
}

// The space between K criteria of width W in a row, negative when they must overlap. Three of 100
// in 400 leave 100 free, shared by 4 gaps: 25 each, so they start at 25, 150 and 275.
int32_t TNewFormStructure::RowGap(int32_t K, int32_t Width, int32_t W, int32_t MinPitch) {
  if (K <= 0) return 0;
  if (W * K < Width) return (Width - W * K) / (K + 1);
  // A single criterion wider than the row is centred.
  if (K == 1) return (Width - W) / 2;
  // The overlap is spread over the K - 1 joints: five of 100 in 400 are 100 too wide, so G = 25
  // and each starts 75 after the last. An overlap above W - MinPitch is cut to that, so that every
  // circle keeps a strip to be seen and clicked.
  const int32_t G = (W * K - Width) / (K - 1);
  int32_t Gap = G <= W - MinPitch ? -G : MinPitch - W;
  // G is rounded down and may leave the row too wide; one more pixel is then taken. Five of 100 in
  // 497 give G = 3 / 4 = 0, and as 500 exceeds 497 the gap becomes -1.
  if (Width < (W + Gap) * K) --Gap;
  return Gap;
}

int32_t TNewFormStructure::GraphWidth() const { return ScrollBox->viewport()->width(); }

void TNewFormStructure::CreateShape(TnewHierarchicalNode* Criterion, int32_t Left, int32_t Top) {
  TShape S;
  S.Criterion = Criterion;
  S.Circle = QRect(Left, Top, FHierarchy->CriterionWidth, FHierarchy->CriterionHeight);
  // The label is centred on the circle and may be wider than it, so it has a rectangle of its own,
  // which also takes clicks.
  const QFontMetrics M(PaintBox->font());
  const QSize Size = M.size(Qt::TextSingleLine, Q(Criterion->Name()));
  S.Label = QRect(Left + S.Circle.width() / 2 - Size.width() / 2,
                  Top + S.Circle.height() / 2 - Size.height() / 2, Size.width(), Size.height());
  // Must come before the push_back, while the size is still the position of the new shape. An
  // index is kept, not a pointer, because the list may move its shapes as it grows.
  FShapeIndex.emplace(Criterion, FShapes.size());
  FShapes.push_back(S);
}

// Null for a criterion that is not drawn, such as one above the current criterion. The pointer
// holds until the next DrawGraph.
const TNewFormStructure::TShape* TNewFormStructure::ShapeOf(
    const TnewHierarchicalNode* Criterion) const {
  const auto It = FShapeIndex.find(Criterion);
  return It == FShapeIndex.end() ? nullptr : &FShapes[It->second];
}

// The whole rectangle around the circle counts, corners included, and so does the label. Where
// circles overlap, the search from the end finds the one painted on top.
const TNewFormStructure::TShape* TNewFormStructure::ShapeAt(const QPoint& P) const {
  // The last drawn lies on top.
  for (auto It = FShapes.rbegin(); It != FShapes.rend(); ++It)
    if (It->Circle.contains(P) || It->Label.contains(P)) return &*It;
  return nullptr;
}

void TNewFormStructure::DrawGraph() {
  // Resizing the paint box below can show or hide the scroll bar, which resizes the viewport and
  // calls DrawGraph again through eventFilter. The flag stops that inner call while the shapes are
  // being built.
  if (FDrawing || FHierarchy == nullptr) return;
  if (FCurrent == nullptr) FCurrent = FHierarchy->Root();
  if (FCurrent == nullptr || FCurrent->Level() == nullptr) return;
  FDrawing = true;
  FShapes.clear();
  FShapeIndex.clear();
  const int32_t Width = GraphWidth();
  const int32_t W = FHierarchy->CriterionWidth;
  // Centres the circles in the height of a level: a pitch of 100 and a height of 60 put the first
  // row at 20 and the next at 120.
  int32_t Top = (FHierarchy->LevelPitch - FHierarchy->CriterionHeight) / 2;
  const int32_t First = FCurrent->LevelNumber();
  for (int32_t l = First; l < FHierarchy->LevelCount(); ++l) {
    // The top row holds the current criterion alone. The rows below hold all criteria of their
    // levels, whether or not they descend from it; an empty level still takes its height.
    std::vector<TnewHierarchicalNode*> Row;
    if (l == First)
      Row.push_back(FCurrent);
    else
      for (int32_t j = 0; j < FHierarchy->Levels(l)->Count(); ++j)
        Row.push_back(FHierarchy->Levels(l)->Items(j));
    const int32_t Gap = RowGap(int32_t(Row.size()), Width, W, FHierarchy->MinimumPitch);
    int32_t Left = Gap;
    for (TnewHierarchicalNode* C : Row) {
      CreateShape(C, Left, Top);
      Left += W + Gap;
    }
    Top += FHierarchy->LevelPitch;
  }
  // At least as high as the viewport, so that the free space below the last level also belongs to
  // the box and a click there ends the link mode.
  PaintBox->resize(Width, std::max(Top, ScrollBox->viewport()->height()));
  PaintBox->update();
  FDrawing = false;
}

// Paints in layers: the lines run from centre to centre, the filled circles then cover their ends,
// and the names come last so that no overlapping circle hides them. A child without a shape gets
// no line.
void TNewFormStructure::DrawConnections(QPainter& Painter) const {
  Painter.fillRect(PaintBox->rect(), Qt::white);
  Painter.setPen(QPen(Qt::black, 1));
  for (const TShape& S : FShapes)
    for (int32_t i = 0; i < S.Criterion->ChildCount(); ++i)
      if (const TShape* C = ShapeOf(S.Criterion->Children(i)))
        Painter.drawLine(S.Circle.center(), C->Circle.center());
  const auto Colours = FHierarchy->CriterionStateColours(Expert());
  for (const TShape& S : FShapes) {
    const auto It = Colours.find(S.Criterion);
    const uint32_t Colour = It != Colours.end() ? It->second : CriterionStateColour(S.Criterion);
    Painter.setPen(QPen(ColourOf(Colour), 2));
    Painter.setBrush(Qt::white);
    // Drawn one pixel inside the rectangle, so that the pen of width 2 is not cut off or drawn
    // outside the area that takes clicks.
    Painter.drawEllipse(S.Circle.adjusted(1, 1, -1, -1));
  }
  Painter.setPen(Qt::black);
  for (const TShape& S : FShapes)
    Painter.drawText(S.Label, Qt::AlignCenter, Q(S.Criterion->Name()));
}

// ---------------------------------------------------------------------------
// Editing

void TNewFormStructure::AddLevel() {
  TnewHierarchicalLevel* L = FHierarchy->AddLevel();
  // Making the new row current is not to be reported as a user's change. Since one row is
  // appended, the rest of the tree need not be rebuilt.
  const QSignalBlocker Quiet(TreeView);
  AddLevelRow(L);
  TreeView->setCurrentItem(TreeView->topLevelItem(TreeView->topLevelItemCount() - 1));
  DrawGraph();
}

// Returns false without asking for null or for level 0, which holds the root, and false when the
// user does not answer Yes.
bool TNewFormStructure::DeleteLevel(TnewHierarchicalLevel* Level) {
  if (Level == nullptr || Level->Number() == 0) return false;
  if (LoggedMessageDlg(FormatText(LoadString(TextDeleteLevel), {LevelRowText(Level->Number())}),
                       mtConfirmation, TMsgDlgButtons{mbYes, mbNo}) != mrYes)
    return false;
  // Must happen before the level is deleted, or the graph would start from a criterion that went
  // with it.
  if (FCurrent != nullptr && FCurrent->Level() == Level) FCurrent = FHierarchy->Root();
  FHierarchy->DeleteLevel(Level);
  // The colours of both views come from the expert's opinion, so the opinions are brought in line
  // with the hierarchy before Refresh reads them.
  FHierarchy->SyncExpertOpinions();
  Refresh();
  return true;
}

TnewHierarchicalNode* TNewFormStructure::AddCriterion(TnewHierarchicalLevel* Level) {
  // Level 0 takes no further criteria. Null also comes from btnAddItemClick when no row is
  // current.
  if (Level == nullptr || Level->Number() == 0) return nullptr;
  auto* C = new TnewHierarchicalNode(FHierarchy, Level);
  C->SetName(FHierarchy->NewCriterionName());
  // The name is set before and the row looked up after, because the row exists only once the tree
  // has been rebuilt.
  Refresh();
  QTreeWidgetItem* Row = RowOf(C);
  TreeView->setCurrentItem(Row);
  // The form itself stays hidden while its panel is docked in a page. The
  // new name is typed in place: Enter there ends the rename and does not
  // reach the tree as its own Enter (the criterion's dialog).
  if (TreeView->isVisible() && Row != nullptr) {
    // Set before the editor opens, so that TreeViewKeyDown already ignores the first keys typed.
    // It is cleared when the editor closes or the name is taken.
    FRenaming = true;
    TreeView->editItem(Row, 0);
  }
  return C;
}

bool TNewFormStructure::DeleteCriterion(TnewHierarchicalNode* Criterion) {
  if (Criterion == nullptr || Criterion->LevelNumber() == 0) return false;
  if (LoggedMessageDlg(FormatText(LoadString(TextDeleteCriterion), {Criterion->Name()}),
                       mtConfirmation, TMsgDlgButtons{mbYes, mbNo}) != mrYes)
    return false;
  // The form lets go of the criterion before it is deleted: the graph returns to the root, and a
  // link begun with it is given up. Otherwise FCurrent or FFirst would point to a deleted object.
  if (FCurrent == Criterion) FCurrent = FHierarchy->Root();
  if (FFirst == Criterion || FSecond == Criterion) SetMode(cmNone);
  FHierarchy->DeleteCriterion(Criterion);
  FHierarchy->SetNeedsEvaluation(true);
  FHierarchy->SyncExpertOpinions();
  Refresh();
  return true;
}

// The kind of the current row decides what is deleted; without a row nothing happens.
void TNewFormStructure::btnDeleteClick() {
  QTreeWidgetItem* Row = TreeView->currentItem();
  if (TnewHierarchicalLevel* L = RowLevel(Row))
    DeleteLevel(L);
  else if (TnewHierarchicalNode* C = RowCriterion(Row))
    DeleteCriterion(C);
}

// On a criterion row the new criterion joins the same level as a sibling, not as a child.
void TNewFormStructure::btnAddItemClick() {
  QTreeWidgetItem* Row = TreeView->currentItem();
  if (TnewHierarchicalNode* C = RowCriterion(Row))
    AddCriterion(C->Level());
  else
    AddCriterion(RowLevel(Row));
}

bool TNewFormStructure::eventFilter(QObject* Watched, QEvent* Event) {
  // A resized drawing area spreads the criteria anew.
  if (Watched == ScrollBox->viewport() && Event->type() == QEvent::Resize) DrawGraph();
  // Drags over the tree: a criterion row takes a variable as the circle does.
  if (Watched == TreeView->viewport() &&
      (Event->type() == QEvent::DragEnter || Event->type() == QEvent::DragMove ||
       Event->type() == QEvent::Drop)) {
    // Drag enter and drag move events derive from QDropEvent in Qt, so one cast serves all three
    // types.
    auto* E = static_cast<QDropEvent*>(Event);
    TVXCustomDragObject* D = DragObjectOf(E->mimeData());
    TnewHierarchicalNode* C = RowCriterion(TreeView->itemAt(E->position().toPoint()));
    if (Event->type() == QEvent::DragEnter) {
      // Accepted for a variable, so that the moves over the rows follow.
      if (D != nullptr)
        E->acceptProposedAction();
      else
        E->ignore();
    } else if (D != nullptr && TreeViewDragOver(*D, C) &&
               (Event->type() == QEvent::DragMove || TreeViewDragDrop(*D, C))) {
      // For a move the condition stops before TreeViewDragDrop, so a variable is assigned by the
      // drop alone. Between rows C is null, which TreeViewDragOver refuses.
      E->acceptProposedAction();
    } else {
      E->ignore();
    }
    // The event ends here in either case, so the tree's own drag handling does not change the
    // answer.
    return true;
  }
  // Keys of an in-place rename go to its editor, not to the tree.
  if (Watched == TreeView && Event->type() == QEvent::KeyPress) {
    auto* K = static_cast<QKeyEvent*>(Event);
    // F2 starts a rename in place on a criterion row (its edit key).
    if (K->key() == Qt::Key_F2 && !FRenaming)
      FRenaming = RowCriterion(TreeView->currentItem()) != nullptr;
    if (K->key() == Qt::Key_Return || K->key() == Qt::Key_Enter || K->key() == Qt::Key_Insert ||
        K->key() == Qt::Key_Delete) {
      // These keys are kept from the tree even when TreeViewKeyDown does nothing with them, as
      // during a rename.
      TreeViewKeyDown(K->key(), K->modifiers());
      return true;
    }
  }
  return QWidget::eventFilter(Watched, Event);
}

// Enter opens the dialog of a criterion. Insert on a level row adds a level, and with Alt a
// criterion to that level; on a criterion row it adds a sibling with or without Alt. Delete
// removes the current row's object after a question.
void TNewFormStructure::TreeViewKeyDown(int Key, Qt::KeyboardModifiers Modifiers) {
  QTreeWidgetItem* Row = TreeView->currentItem();
  if (FRenaming || Row == nullptr) return;
  TnewHierarchicalNode* C = RowCriterion(Row);
  TnewHierarchicalLevel* L = C != nullptr ? C->Level() : RowLevel(Row);
  if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
    if (C != nullptr) LabelDblClick(C);
  } else if (Key == Qt::Key_Insert) {
    if (C == nullptr && !(Modifiers & Qt::AltModifier))
      AddLevel();
    else
      AddCriterion(L);
  } else if (Key == Qt::Key_Delete) {
    btnDeleteClick();
  }
}

void TNewFormStructure::miRenameItemClick() {
  QTreeWidgetItem* Row = TreeView->currentItem();
  if (RowCriterion(Row) == nullptr) return;
  FRenaming = true;
  TreeView->editItem(Row, 0);
}

// Comes after the row has taken the typed text, so a refused name must be put back by SetDisplay.
// The result is false for a refused name and true for an accepted or unchanged one.
bool TNewFormStructure::TreeViewEdited(TnewHierarchicalNode* Criterion, const std::string& Text) {
  FRenaming = false;
  bool Taken = true;
  if (FHierarchy->NameExists(Text, Criterion)) {
    LoggedMessageDlg(FormatText(LoadString(TextDuplicateCriterion), {Text}), mtError,
                     TMsgDlgButtons{mbOK});
    Taken = false;
  } else if (Text != Criterion->Name()) {
    // A copy, since SetName replaces the name. The opinions are looked up by criterion name, so
    // they must be moved from the old name to the new one before they are synchronised; otherwise
    // the entries would stay under a name no criterion bears.
    const std::string Old = Criterion->Name();
    // An empty text is refused here without calling SetName; SetName may refuse others, and then
    // the opinions are left as they are.
    if (Text.empty() || !Criterion->SetName(Text)) {
      LoggedMessageDlg(LoadString(TextBadCriterionName), mtError, TMsgDlgButtons{mbOK});
      Taken = false;
    } else {
      FHierarchy->RenameInOpinions(Old, Text);
      FHierarchy->SyncExpertOpinions();
      FHierarchy->SetModified(true);
    }
  }
  // The row shows the criterion's name: the new one, or the old one again.
  SetDisplay(Criterion);
  TreeView->setCurrentItem(RowOf(Criterion));
  // The label's width depends on the name, so the shapes are measured anew and a repaint alone
  // would not do.
  DrawGraph();
  return Taken;
}

void TNewFormStructure::SetEstimationMode(TnewHierarchicalNode* Criterion, uint8_t Mode) {
  // Manual estimation is refused without a message where the hierarchy does not allow it; the menu
  // entry is disabled by the same flag.
  if (Mode == emManual && !FHierarchy->ManualEstimationAllowed) return;
  Criterion->SetEvaluativeMode(Mode);
  FHierarchy->SyncExpertOpinions();
  SetDisplay(Criterion);
  // The mode changes the look of the criterion but not its place, so a repaint is enough.
  PaintBox->update();
}

void TNewFormStructure::pmTreePopup() {
  QTreeWidgetItem* Row = TreeView->currentItem();
  TnewHierarchicalNode* C = RowCriterion(Row);
  // Three cases follow from these two: a criterion with children can have them weighed, an
  // automatic leaf has its function edited, and a manual leaf is estimated by hand. For a level
  // row both are false and these entries are disabled.
  const bool Leaf = C != nullptr && C->IsLeaf();
  const bool Auto = Leaf && C->EvaluativeMode() == emAutomatic;
  miRenameItem->setEnabled(C != nullptr);
  miEstimationManual->setEnabled(FHierarchy->ManualEstimationAllowed);
  miChildrenWeightsEdit->setEnabled(C != nullptr && !C->IsLeaf());
  miAutomaticEstimationWayEdit->setEnabled(Auto);
  miManualEstimationWayEdit->setEnabled(Leaf && !Auto);
  miEstimationGroup->setEnabled(Leaf);
  miEstimationAuto->setChecked(Auto);
  miEstimationManual->setChecked(Leaf && !Auto);
  const bool Assign = Auto && FHierarchy->VariablesFromGroupLists;
  miAssignVariable->setVisible(Assign);
  miAssignSeparator->setVisible(Assign);
  if (Assign) {
    const TnewCriterionVariableList& V = C->CriterionVariables;
    if (FHierarchy->GroupNames.size() <= 1) {
      // With one group or none the entry acts by itself. A submenu left from an earlier popup must
      // be removed, since an action with a menu opens it instead of being triggered.
      miAssignVariable->setMenu(nullptr);
      miAssignVariable->setText(V.Count() > 0
                                    ? Q(FormatText(LoadString(20414), {V.Variables(0)->Name}))
                                    : Q(LoadString(20413)));
      // The group the plain entry stands for; its click also passes 0.
      FGroup = 0;
    } else {
      miAssignVariable->setText(Q(LoadString(20415)));
      // Clearing deletes the old actions together with their connections, so they do not pile up
      // from one popup to the next.
      miAssignVariableGroups->clear();
      for (size_t g = 0; g < FHierarchy->GroupNames.size(); ++g) {
        const std::string& G = FHierarchy->GroupNames[g];
        // Negative when the criterion has no variable of this group yet; the text then names the
        // group alone.
        const int32_t i = V.IndexOfGroup(G);
        const std::string Text = i >= 0 ? FormatText(LoadString(20417), {G, V.Variables(i)->Name})
                                        : FormatText(LoadString(20416), {G});
        connect(miAssignVariableGroups->addAction(Q(Text)), &QAction::triggered, this,
                [this, g] { miAssignVariableClick(int32_t(g)); });
      }
      miAssignVariable->setMenu(miAssignVariableGroups);
    }
  }
  // The template's experiments as its conditions now stand (the template's
  // page may have changed them since they were counted).
  if (TExternalConditionsTemplate* T = FHierarchy->Template) {
    // Rebuilt when marked out of date, or when the root has no children although there are
    // conditions. This comes before the experiments are collected, so that they are counted on a
    // current tree.
    if (!T->TreeUpToDate || (T->Root.Children.empty() && T->Conditions.Count() > 0))
      T->RebuildTree();
    T->CollectExperiments();
  }
  // Read after the collection above, so that the entry appears by the new count and not by the
  // last one.
  const bool Restrict =
      FHierarchy->Template != nullptr && FHierarchy->Template->ExperimentCount() > 0;
  miExternalConditionRestriction->setVisible(Restrict);
  miRestrictionSeparator->setVisible(Restrict);
}

// ---------------------------------------------------------------------------
// Dialogs

void TNewFormStructure::LabelDblClick(TnewHierarchicalNode* Criterion) {
  // While links are edited, the presses of a double click already choose criteria, so no dialog
  // may open as well.
  if (FMode != cmNone || Criterion == nullptr) return;
  if (!Criterion->IsLeaf())
    EditWeights(Criterion);
  else if (Criterion->EvaluativeMode() == emAutomatic)
    EditCriterionScales(Criterion);
  else
    EditManualEstimates(Criterion);
}

void TNewFormStructure::EditWeights(TnewHierarchicalNode* Criterion) {
  // AddCriterion does not synchronise the opinions, so a new criterion may still lack its entry
  // here; the search by name below comes after this step. When nothing is found no dialog opens.
  FHierarchy->SyncExpertOpinions();
  if (FExpertIndex < 0 || FExpertIndex >= FHierarchy->ExpertCount()) return;
  if (TnewBranchWeights* W =
          FHierarchy->Experts(FExpertIndex)->FindBranchWeights(Criterion->Name()))
    W->Edit();
  Refresh();
}

void TNewFormStructure::EditCriterionScales(TnewHierarchicalNode* Criterion) {
  // Follows the same steps as EditWeights, on the scale list of a leaf instead of the weights of
  // its children.
  FHierarchy->SyncExpertOpinions();
  if (FExpertIndex < 0 || FExpertIndex >= FHierarchy->ExpertCount()) return;
  if (TnewScaleList* L = FHierarchy->Experts(FExpertIndex)->FindScaleList(Criterion->Name()))
    L->EditCriterion();
  Refresh();
}

void TNewFormStructure::EditManualEstimates(TnewHierarchicalNode* Criterion) {
  FHierarchy->SyncExpertOpinions();
  if (FExpertIndex < 0 || FExpertIndex >= FHierarchy->ExpertCount()) return;
  TnewExpertOpinion* E = FHierarchy->Experts(FExpertIndex);
  TnewExpertOpinionAboutCriterion* O = E->FindCriterionOpinion(Criterion->Name());
  // Unlike weights and scales, a missing opinion is created here, so that the dialog has something
  // to edit.
  if (O == nullptr) O = E->AddCriterionOpinion(Criterion->Name());
  O->EditManual();
  Refresh();
}

void TNewFormStructure::miExternalConditionRestrictionClick() {
  // The menu shows this entry for any row when the template has experiments, a level row included,
  // so the criterion is tested here.
  TnewHierarchicalNode* C = Selected();
  if (C == nullptr) return;
  TFormExCRestriction F(C, this);
  F.Show();
  F.exec();
  Refresh();
}

// ---------------------------------------------------------------------------
// Variables

bool TNewFormStructure::TreeViewDragOver(const TVXCustomDragObject& Drag,
                                         const TnewHierarchicalNode* Target) const {
  if (Target == nullptr || !Target->IsLeaf() || Target->EvaluativeMode() != emAutomatic)
    return false;
  // Exactly one variable, with its info present and the bit of value 2 set in its usage: a usage
  // of 3 passes, 5 does not. The tests for null come first because TreeViewDragDrop dereferences
  // the info once this returns true.
  return Drag.Items.size() == 1 && Drag.Items[0] != nullptr &&
         (Drag.Items[0]->GetUsage() & 2) != 0 && Drag.Items[0]->Info() != nullptr;
}

bool TNewFormStructure::TreeViewDragDrop(const TVXCustomDragObject& Drag,
                                         TnewHierarchicalNode* Target) {
  if (!TreeViewDragOver(Drag, Target)) return false;
  // A dropped variable goes to the group named Default, while the menu stores its choice under the
  // chosen group of the hierarchy.
  Target->CriterionVariables.SetVariable("Default", *Drag.Items[0]->Info());
  FHierarchy->SetNeedsEvaluation(true);
  SetDisplay(Target);
  PaintBox->update();
  return true;
}

void TNewFormStructure::miAssignVariableClick(int32_t Group) {
  // Kept for VariablePicked, which runs later: the picker is only shown here and the method
  // returns before a choice is made.
  FGroup = Group;
  const TVariableList* List = FHierarchy->GroupVariables(Group);
  if (List == nullptr) return;
  // A picker still open from an earlier call is closed before the list it shows is freed.
  if (Picker) delete Picker.data();
  FreeElemList(FPickerList);
  FPickerList = new TStringList;
  // The first entry is the group's name followed by "$", as in Cost$, or "$" alone when the group
  // has no name.
  FPickerList->Add(Group < int32_t(FHierarchy->GroupNames.size())
                       ? FHierarchy->GroupNames[size_t(Group)] + "$"
                       : std::string("$"));
  for (const TVariableList::TTreeEntry& Page : List->GetTreeList(false)) {
    auto* Sub = new TStringList;
    // Each entry carries the address of its variable's info, which the picker hands back as node
    // data. The info is not copied here, so the variable list must outlive the picker.
    for (const TVariableList::TTreeEntry& V : Page.Children) Sub->Add(V.Text, V.Info);
    FPickerList->Items.push_back({Page.Text, Sub});
  }
  Picker = new TElemListFrm(nullptr);
  // Captures the form, which is sound because the form's destructor deletes the picker. An entry
  // without info assigns nothing, yet the picker closes too.
  Picker->OnPick = [this](QTreeWidget* Sender, bool& Close) {
    if (auto* Info = static_cast<TVariableInfo*>(TElemListFrm::NodeData(Sender->currentItem())))
      VariablePicked(*Info);
    Close = true;
  };
  Picker->SetList(FPickerList);
  Picker->PlaceAt(QCursor::pos().x(), QCursor::pos().y());
  Picker->show();
}

void TNewFormStructure::VariablePicked(const TVariableInfo& Info) {
  // The variable goes to the criterion selected at the moment of the choice. A level row, or a
  // group index outside the names, assigns nothing.
  TnewHierarchicalNode* C = Selected();
  if (C == nullptr || FGroup < 0 || FGroup >= int32_t(FHierarchy->GroupNames.size())) return;
  C->CriterionVariables.SetVariable(FHierarchy->GroupNames[size_t(FGroup)], Info);
  FHierarchy->SetNeedsEvaluation(true);
  SetDisplay(C);
  PaintBox->update();
}

// ---------------------------------------------------------------------------
// Links

void TNewFormStructure::SetMode(uint8_t Mode) {
  // Leaving the mode forgets both chosen criteria; entering one leaves them alone, so the caller
  // sets FFirst itself. The buttons are set with setChecked, which does not send clicked, so their
  // handlers are not called again.
  FMode = Mode;
  if (Mode == cmNone) {
    PaintBox->unsetCursor();
    btnCreateConnection->setChecked(false);
    btnDeleteConnection->setChecked(false);
    FFirst = FSecond = nullptr;
  } else {
    PaintBox->setCursor(Qt::CrossCursor);
    btnCreateConnection->setChecked(Mode == cmLinkFirst || Mode == cmLinkSecond);
    btnDeleteConnection->setChecked(Mode == cmUnlinkFirst || Mode == cmUnlinkSecond);
  }
}

void TNewFormStructure::btnCreateConnectionClick() {
  // Works as a switch: a second click ends linking at either step, while a click during unlinking
  // changes over to linking.
  SetMode(FMode == cmLinkFirst || FMode == cmLinkSecond ? cmNone : cmLinkFirst);
}

void TNewFormStructure::btnDeleteConnectionClick() {
  SetMode(FMode == cmUnlinkFirst || FMode == cmUnlinkSecond ? cmNone : cmUnlinkFirst);
}

namespace {
// Levels 1 and 2 are adjacent; 1 and 3, or two criteria of the same level, are not.
bool Adjacent(const TnewHierarchicalNode* A, const TnewHierarchicalNode* B) {
  return std::abs(A->LevelNumber() - B->LevelNumber()) == 1;
}
// A direct link in either direction, since the user may click the child or the parent first.
bool Linked(const TnewHierarchicalNode* A, const TnewHierarchicalNode* B) {
  for (int32_t i = 0; i < A->ChildCount(); ++i)
    if (A->Children(i) == B) return true;
  for (int32_t i = 0; i < B->ChildCount(); ++i)
    if (B->Children(i) == A) return true;
  return false;
}
// Wider than Linked: any distance between ancestor and descendant counts.
bool Related(const TnewHierarchicalNode* A, const TnewHierarchicalNode* B) {
  return A->HasAncestor(B) || B->HasAncestor(A);
}
}  // namespace

// The cursor promises what a click will do, so these conditions must stay the same as those in
// ShapeMouseDown. In the second steps FFirst is set by the first click.
Qt::CursorShape TNewFormStructure::ShapeMouseMove(TnewHierarchicalNode* Criterion) {
  switch (FMode) {
    case cmLinkFirst:
    case cmUnlinkFirst:
      return Qt::PointingHandCursor;
    case cmLinkSecond:
      return Adjacent(FFirst, Criterion) && !Linked(FFirst, Criterion) ? Qt::PointingHandCursor
                                                                       : Qt::ForbiddenCursor;
    case cmUnlinkSecond:
      return Related(FFirst, Criterion) ? Qt::PointingHandCursor : Qt::ForbiddenCursor;
    default:
      return Qt::ArrowCursor;
  }
}

void TNewFormStructure::ShapeMouseDown(TnewHierarchicalNode* Criterion) {
  switch (FMode) {
    case cmLinkFirst:
      SetMode(cmLinkSecond);
      FFirst = Criterion;
      break;
    case cmUnlinkFirst:
      SetMode(cmUnlinkSecond);
      FFirst = Criterion;
      break;
    case cmLinkSecond:
      // Only neighbouring levels, and never a second link of the same pair.
      if (Adjacent(FFirst, Criterion) && !Linked(FFirst, Criterion)) {
        FSecond = Criterion;
        // The smaller level number is the parent, whatever the order of clicks: with FFirst on
        // level 3 and the click on level 2, the clicked criterion becomes Upper and FFirst its
        // child.
        TnewHierarchicalNode* Upper =
            FFirst->LevelNumber() < Criterion->LevelNumber() ? FFirst : Criterion;
        Upper->Link(Upper == FFirst ? Criterion : FFirst);
        FHierarchy->SetNeedsEvaluation(true);
        // Clears FFirst, so it must follow the link made with it. A pair that is refused leaves
        // the mode as it is, and another second criterion can be clicked.
        SetMode(cmNone);
        FHierarchy->SyncExpertOpinions();
        Refresh();
      }
      break;
    case cmUnlinkSecond:
      // Linking asks for neighbouring levels, but here any ancestor and descendant are accepted.
      if (Related(FFirst, Criterion)) {
        TnewHierarchicalNode* Upper =
            FFirst->LevelNumber() < Criterion->LevelNumber() ? FFirst : Criterion;
        Upper->Unlink(Upper == FFirst ? Criterion : FFirst);
        FHierarchy->SetNeedsEvaluation(true);
        SetMode(cmNone);
        FHierarchy->SyncExpertOpinions();
        Refresh();
      }
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------
// Report

void TNewFormStructure::btnCheckAHPClick() {
  // Cleared first, so the report holds the lines of the latest check alone.
  MemoAHPProtocol->clear();
  std::vector<std::string> Lines;
  FHierarchy->Validate(&Lines);
  for (const std::string& L : Lines) MemoAHPProtocol->appendPlainText(Q(L));
}

void TNewFormStructure::btnClearAHPResultsClick() { MemoAHPProtocol->clear(); }

// ---------------------------------------------------------------------------
// Installation

namespace {
// Owns the forms, keyed by the address of the hierarchy. An entry must go with its hierarchy, as a
// later one at the same address would otherwise be given the old form; Hooks.Free does this.
std::map<const TnewAHPHierarchy*, std::unique_ptr<TNewFormStructure>>& Editors() {
  static std::map<const TnewAHPHierarchy*, std::unique_ptr<TNewFormStructure>> E;
  return E;
}
}  // namespace

// Null until the hierarchy has been shown for the first time, and again after it is freed.
TNewFormStructure* HierarchyEditorOf(const TnewAHPHierarchy& Hierarchy) {
  const auto It = Editors().find(&Hierarchy);
  return It != Editors().end() ? It->second.get() : nullptr;
}

void InstallHierarchyEditor() {
  InstallHierarchyDialogs();
  TStructureEditorHooks Hooks;
  Hooks.Show = [](TnewAHPHierarchy& H, void* Control) {
    // Control must be the address of a QWidget as such, since a cast from void* cannot adjust or
    // check the type.
    auto* Page = static_cast<QWidget*>(Control);
    // The index operator creates an empty entry at the first showing, and the reference lets the
    // new form be stored straight into it.
    std::unique_ptr<TNewFormStructure>& F = Editors()[&H];
    if (!F) {
      F = std::make_unique<TNewFormStructure>();
      // Must precede SetCurrentNode, whose Refresh does nothing without a hierarchy.
      F->SetHierarchy(&H);
      F->SetCurrentNode(H.Root());
    } else {
      F->Refresh();
    }
    // A page keeps its layout between showings, and Qt allows a widget just one, so it is created
    // once.
    if (Page->layout() == nullptr) {
      auto* L = new QVBoxLayout(Page);
      L->setContentsMargins(0, 0, 0, 0);
    }
    // Adding the panel to the layout makes the page its parent, taking it out of the form or of a
    // page where it was docked before.
    Page->layout()->addWidget(F->PanelGeneral);
    F->PanelGeneral->show();
  };
  Hooks.Release = [](TnewAHPHierarchy& H) {
    if (TNewFormStructure* F = HierarchyEditorOf(H);
        F != nullptr && F->PanelGeneral->parent() != F) {
      // The panel returns to its form, so a page can be destroyed without taking the panel along,
      // and the form is ready to be shown again.
      F->PanelGeneral->setParent(F);
      F->layout()->addWidget(F->PanelGeneral);
    }
  };
  Hooks.Free = [](TnewAHPHierarchy& H) {
    const auto It = Editors().find(&H);
    if (It == Editors().end()) return;
    // A panel docked in a project page goes with the form.
    if (It->second->PanelGeneral->parent() != It->second.get())
      It->second->PanelGeneral->setParent(It->second.get());
    // Deletes the form and with it the panel, now its child. The panel must not outlive the form,
    // because the paint box in it calls the form for painting and for each mouse event.
    Editors().erase(It);
  };
  SetStructureEditorHooks(std::move(Hooks));
}
