/*
 * Shows the nodes of one continuum as a table beside the plot and turns edits in it into calls on
 * the nodes. Typed coordinates are parked as a pending edit and written by ApplyPendingEdit, while
 * kind and smoothness choices act at once. Changes made elsewhere come back through
 * ContinuumChanged, which refills the table. FFilling keeps that refilling from being taken for
 * user input, and CodeSelecting keeps moves of the current cell made by code from changing the
 * node selection. Row numbers here count the heading as row 0, so row n is node n - 1 and table
 * row n - 1.
 */
#include "graphs/curves/ui/PntsInsp.h"
#include "platform/QtText.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "graphs/curves/ui/NumberText.h"
#include "graphs/curves/ui/PlotWin.h"

namespace {

// The kind and smoothness columns edit through a pick list.
class TPickDelegate : public QStyledItemDelegate {
 public:
  TPickDelegate(TPltPntInspector* Inspector) : QStyledItemDelegate(Inspector), Insp(Inspector) {}
  // Columns 0 to 2 keep the standard line editor; kind (3) and smoothness (4) get a combo box
  // filled by the inspector.
  QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option,
                        const QModelIndex& Index) const override {
    if (Index.column() < 3) return QStyledItemDelegate::createEditor(Parent, Option, Index);
    auto* C = new QComboBox(Parent);
    for (const std::string& S : Insp->GridGetPicklist(Index.column())) C->addItem(Q(S));
    // A choice from the list is taken at once, as the list closes.
    auto* Self = const_cast<TPickDelegate*>(this);
    // The signal is emitted through a non-const pointer because createEditor is const. It commits
    // the choice without closing the editor.
    connect(C, &QComboBox::activated, Self, [Self, C] { emit Self->commitData(C); });
    return C;
  }
  // Fills the editor from the node rather than from the cell, since the cell shows only 6
  // significant digits. Opening and leaving a cell therefore does not round a coordinate to what
  // was displayed.
  void setEditorData(QWidget* Editor, const QModelIndex& Index) const override {
    if (auto* C = qobject_cast<QComboBox*>(Editor))
      C->setCurrentText(Q(Insp->GridGetEditText(Index.column(), Index.row() + 1)));
    else if (auto* E = qobject_cast<QLineEdit*>(Editor))
      E->setText(Q(Insp->GridGetEditText(Index.column(), Index.row() + 1)));
  }
  // The model is not written here. The value goes to the node, and the cell's text is later
  // rebuilt from the node by RefreshGrid.
  void setModelData(QWidget* Editor, QAbstractItemModel*, const QModelIndex& Index) const override {
    std::string T;
    if (auto* C = qobject_cast<QComboBox*>(Editor))
      T = C->currentText().toStdString();
    else if (auto* E = qobject_cast<QLineEdit*>(Editor))
      T = E->text().toStdString();
    Insp->GridSetEditText(Index.column(), Index.row() + 1, T);
    // The editor commits when the cell is left or Enter is pressed.
    Insp->ApplyPendingEdit();
  }

 private:
  TPltPntInspector* Insp;
};

// Enter applies the pending edit; leaving the grid applies it too.
class TGridFilter : public QObject {
 public:
  explicit TGridFilter(TPltPntInspector* I) : QObject(I), Insp(I) {}
  // Returns false in every case, so the grid still handles the key or focus change itself.
  bool eventFilter(QObject*, QEvent* E) override {
    if (E->type() == QEvent::KeyPress) {
      const int K = static_cast<QKeyEvent*>(E)->key();
      if (K == Qt::Key_Return || K == Qt::Key_Enter) Insp->GridKeyDown(K);
    } else if (E->type() == QEvent::FocusOut) {
      // The focus going into the grid's own cell editor (a pick list)
      // does not leave the grid.
      QWidget* F = QApplication::focusWidget();
      // A null focus widget, as when the whole application loses focus, counts as leaving the grid
      // too.
      if (F == nullptr || !Insp->Grid->isAncestorOf(F)) Insp->GridExit();
    }
    return false;
  }

 private:
  TPltPntInspector* Insp;
};

}  // namespace

TPltPntInspector::TPltPntInspector(TPlotWindow* AEditor, QWidget* Parent)
    : QWidget(Parent), Editor(AEditor) {
  setWindowTitle(U("Поточечная кривая"));
  auto* Outer = new QVBoxLayout(this);
  Outer->setContentsMargins(0, 0, 0, 0);
  PanelInspector = new QWidget(this);
  Outer->addWidget(PanelInspector);
  auto* L = new QVBoxLayout(PanelInspector);
  L->setContentsMargins(2, 2, 2, 2);
  gbParameters = new QGroupBox(U("Параметры"), PanelInspector);
  auto* GL = new QHBoxLayout(gbParameters);
  cbClosed = new QCheckBox(U("Замкнутый"), gbParameters);
  cbClosed->setToolTip(U("Соединить первую и последнюю точки"));
  seParameter = new QDoubleSpinBox(gbParameters);
  seParameter->setDecimals(3);
  seParameter->setSingleStep(0.1);
  seParameter->setRange(-1e9, 1e9);
  // The parameter goes to the curve when the typing ends (Enter, leaving the
  // field, a step): taken at every key, the curve's change notice wrote the
  // value back into the field and cut off what was being typed ("1.5" became 1).
  seParameter->setKeyboardTracking(false);
  seParameter->setToolTip(
      U("Дополнительный параметр кривой\r\n(используется для расстановки сечений\r\nпрофиля на "
        "неравных расстояниях)"));
  GL->addWidget(cbClosed);
  GL->addWidget(seParameter, 1);
  L->addWidget(gbParameters);
  Panel1 = new QWidget(PanelInspector);
  auto* BL = new QHBoxLayout(Panel1);
  BL->setContentsMargins(0, 0, 0, 0);
  SpeedButton1 = new QToolButton(Panel1);
  SpeedButton1->setText(QStringLiteral("+"));
  SpeedButton1->setToolTip(U("Добавить новую точку"));
  btnDeletePoint = new QToolButton(Panel1);
  btnDeletePoint->setText(QStringLiteral("−"));
  btnDeletePoint->setToolTip(U("Удалить выделенную точку"));
  BL->addWidget(SpeedButton1);
  BL->addWidget(btnDeletePoint);
  BL->addStretch();
  L->addWidget(Panel1);
  Panel2 = new QWidget(PanelInspector);
  auto* PL = new QVBoxLayout(Panel2);
  PL->setContentsMargins(0, 0, 0, 0);
  Panel2Caption = new QLabel(U("Нет точек"), Panel2);
  Panel2Caption->setAlignment(Qt::AlignCenter);
  PL->addWidget(Panel2Caption);
  // The table has no row for the heading, so it starts with the one blank row that an empty curve
  // shows.
  Grid = new QTableWidget(1, 5, Panel2);
  Grid->verticalHeader()->hide();
  Grid->setHorizontalHeaderLabels({QStringLiteral("N"), QStringLiteral("X"), QStringLiteral("Y"),
                                   Q(LoadString(748)), Q(LoadString(749))});
  const int Widths[5] = {24, 67, 66, 48, 46};
  for (int c = 0; c < 5; ++c) Grid->setColumnWidth(c, Widths[c]);
  Grid->setItemDelegate(new TPickDelegate(this));
  // The editor is always shown: a cell made current opens it (the kind and
  // smoothness cells their pick lists), until the plot's press turns it off.
  Grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
  Grid->setSelectionMode(QAbstractItemView::SingleSelection);
  Grid->setWordWrap(false);
  Grid->verticalHeader()->setDefaultSectionSize(20);
  Grid->hide();
  PL->addWidget(Grid, 1);
  L->addWidget(Panel2, 1);
  // The order must match CurveKindIndex, whose result CellText uses as an index into KindNames.
  static const int Texts[5] = {448, 417, 418, 419, 420};
  for (int k = 0; k < 5; ++k) KindNames[static_cast<size_t>(k)] = LoadString(Texts[k]);
  Grid->installEventFilter(new TGridFilter(this));
  // Row is -1 when no cell is current. RefreshGrid also moves the current cell, and FFilling keeps
  // that from reaching GridSelectCell.
  connect(Grid, &QTableWidget::currentCellChanged, this, [this](int Row, int Col, int, int) {
    if (!FFilling && Row >= 0) GridSelectCell(Col, Row + 1);
  });
  // clicked comes only from the user, not from setChecked, so this needs no FFilling test.
  // valueChanged below also fires on setValue and does need it.
  connect(cbClosed, &QCheckBox::clicked, this, [this] { cbClosedClick(); });
  connect(seParameter, &QDoubleSpinBox::valueChanged, this, [this] {
    if (!FFilling) seParameterChange();
  });
  connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
  connect(btnDeletePoint, &QToolButton::clicked, this, [this] { btnDeletePointClick(); });
  FitColumns();
}

TPltPntInspector::~TPltPntInspector() { FormClose(); }

// Drops a pending edit instead of applying it and detaches from the continuum, which would
// otherwise keep a pointer to this inspector after its destruction.
void TPltPntInspector::FormClose() {
  PendingEdit = false;
  if (FContinuum) FContinuum->SetInspector(nullptr);
  FContinuum = nullptr;
}

// Counts the heading: three nodes give 4. An empty or absent curve gives 2, the heading and one
// blank row.
int32_t TPltPntInspector::RowCount() const {
  const int32_t N = FContinuum ? FContinuum->Count() : 0;
  return N > 0 ? N + 1 : 2;
}

// Gives 0 when no cell is current, which callers must treat as no node.
int32_t TPltPntInspector::CurrentRow() const { return Grid->currentRow() + 1; }

// Asks for the grid's own hidden flag, since isVisible would also be false while a parent window
// is not shown.
bool TPltPntInspector::GridVisible() const { return !Grid->isHidden(); }

// Keeps the current column but never lands on the number column. The old flag is restored rather
// than cleared, so a caller that has already set CodeSelecting keeps it.
void TPltPntInspector::SetCurrentRow(int32_t ARow) {
  const int32_t Col = std::max(1, Grid->currentColumn());
  const bool Was = CodeSelecting;
  CodeSelecting = true;
  Grid->setCurrentCell(ARow - 1, Col);
  CodeSelecting = Was;
}

// Returns early when nothing would change. The same continuum is still processed if it has nodes
// but the grid is hidden, as after its first node is added. The former continuum is detached
// before the new one is attached, so only one reports here.
void TPltPntInspector::SetContinuum(TContinuum* C) {
  if (C == FContinuum && (!C || C->Count() == 0 || GridVisible())) return;
  if (FContinuum && FContinuum != C) FContinuum->SetInspector(nullptr);
  FContinuum = C;
  if (C) {
    C->SetInspector(this);
    Grid->setVisible(C->Count() > 0);
  } else {
    Grid->hide();
  }
  RefreshGrid();
}

// Refreshes first because the row of a newly added node may not exist yet. Node 0 goes to row 1,
// and the nodes' Selected flags stay as they are.
void TPltPntInspector::SelectNode(TCurve* Node) {
  if (!FContinuum || !Node || Node->Continuum != FContinuum) return;
  RefreshGrid();
  CodeSelecting = true;
  SetCurrentRow(Node->Index + 1);
  CodeSelecting = false;
}

// Gives the displayed text: coordinates in 6 significant digits, and in the last column "X" for a
// node that is not smooth and a blank for a smooth one.
std::string TPltPntInspector::CellText(int32_t ACol, int32_t ARow) const {
  if (ARow == 0) return Grid->horizontalHeaderItem(ACol)->text().toStdString();
  if (ACol == 0) return std::to_string(ARow);
  if (!FContinuum || ARow - 1 >= FContinuum->Count()) return "";
  TCurve* N = FContinuum->GetCurve(ARow - 1);
  switch (ACol) {
    case 1:
      return FormatGeneral(N->X(), 6);
    case 2:
      return FormatGeneral(N->Y(), 6);
    case 3: {
      const int32_t K = CurveKindIndex(N->Class());
      return K >= 0 ? KindNames[static_cast<size_t>(K)] : "";
    }
    default:
      return N->Smooth() ? " " : "X";
  }
}

// Rebuilds the cells, check box and parameter from the continuum, reusing existing items. FFilling
// is set throughout because resizing the table, moving the current cell and setting the parameter
// all emit signals that would otherwise act as user edits.
void TPltPntInspector::RefreshGrid() {
  FFilling = true;
  const int32_t Rows = RowCount();
  const int32_t Cur = Grid->currentRow(), CurCol = Grid->currentColumn();
  Grid->setRowCount(Rows - 1);
  for (int32_t r = 1; r < Rows; ++r)
    for (int32_t c = 0; c < 5; ++c) {
      QTableWidgetItem* I = Grid->item(r - 1, c);
      if (!I) {
        I = new QTableWidgetItem;
        Grid->setItem(r - 1, c, I);
      }
      I->setText(Q(CellText(c, r)));
      I->setTextAlignment(c == 0   ? Qt::AlignRight | Qt::AlignVCenter
                          : c <= 2 ? Qt::AlignLeft | Qt::AlignVCenter
                                   : Qt::AlignCenter);
      if (c == 0) I->setFlags(I->flags() & ~Qt::ItemIsEditable);
    }
  // Cur counts from 0 while Rows includes the heading: with three nodes Rows is 4 and Cur may be 0
  // to 2. A row that no longer exists is not restored.
  if (Cur >= 0 && Cur < Rows - 1) Grid->setCurrentCell(Cur, std::max(1, CurCol));
  if (FContinuum) {
    cbClosed->setChecked(FContinuum->Closed());
    seParameter->setValue(FContinuum->Param());
    Grid->setVisible(FContinuum->Count() > 0);
  }
  Panel2Caption->setVisible(Grid->isHidden());
  FitColumns();
  FFilling = false;
}

// Treats the fixed widths as minimums and widens each column to its contents and heading, then
// reserves room for the whole table.
void TPltPntInspector::FitColumns() {
  static const int Widths[5] = {24, 67, 66, 48, 46};
  const QFontMetrics Font(Grid->font());
  // A cell's text keeps the delegate's margins on both sides, and the grid
  // line takes a pixel of the cell.
  const int Pad = 2 * (Grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, Grid) + 1);
  const QFontMetrics HeaderFont(Grid->horizontalHeader()->font());
  const int HeaderPad =
      2 * Grid->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, Grid->horizontalHeader());
  int Total = 0;
  for (int c = 0; c < 5; ++c) {
    // Called through the base class because QTableView makes this function protected. The extra
    // pixel is for the grid line.
    int W = std::max(Widths[c], static_cast<QAbstractItemView*>(Grid)->sizeHintForColumn(c) + 1);
    if (const QTableWidgetItem* H = Grid->horizontalHeaderItem(c))
      W = std::max(W, HeaderFont.horizontalAdvance(H->text()) + HeaderPad);
    // The kind column as wide as any kind it can show.
    if (c == 3)
      for (const std::string& Name : KindNames)
        W = std::max(W, Font.horizontalAdvance(Q(Name)) + Pad + 1);
    if (Grid->columnWidth(c) != W) Grid->setColumnWidth(c, W);
    Total += W;
  }
  // The whole table beside the plot, with room for its scroll bar; the
  // editor's side panel (never narrower than 120 pixels) holds it whole.
  Grid->setMinimumWidth(Total + 2 * Grid->frameWidth() +
                        Grid->verticalScrollBar()->sizeHint().width());
  // The side panel is widened only when the inspector's panel sits directly in it, not when it is
  // shown elsewhere.
  if (Editor && Editor->PanelForInspector &&
      PanelInspector->parentWidget() == Editor->PanelForInspector)
    Editor->PanelForInspector->setMinimumWidth(
        std::max(120, PanelInspector->minimumSizeHint().width()));
}

void TPltPntInspector::SetGridEditing(bool On) {
  // An open cell editor commits when the grid takes the focus back.
  QWidget* F = QApplication::focusWidget();
  if (!On && F && F != Grid && Grid->isAncestorOf(F)) Grid->setFocus();
  Grid->setEditTriggers(On ? QAbstractItemView::AllEditTriggers
                           : QAbstractItemView::NoEditTriggers);
}

// Offers only the kinds the editor allows. For smoothness, text 735 stands for smooth and 734 for
// not smooth, the same pairing GridGetEditText and GridSetEditText use.
std::vector<std::string> TPltPntInspector::GridGetPicklist(int32_t ACol) const {
  std::vector<std::string> R;
  if (ACol == 3) {
    if (Editor)
      for (const std::string& S : Editor->OfferedKindNames()) R.push_back(S);
  } else if (ACol == 4) {
    R = {LoadString(735), LoadString(734)};
  }
  return R;
}

std::string TPltPntInspector::GridGetEditText(int32_t ACol, int32_t ARow) const {
  if (!FContinuum || ARow < 1 || ARow - 1 >= FContinuum->Count()) return "";
  TCurve* N = FContinuum->GetCurve(ARow - 1);
  switch (ACol) {
    case 1:
      return FormatGeneral(N->X(), 15);
    case 2:
      return FormatGeneral(N->Y(), 15);
    case 3:
      return CellText(3, ARow);
    case 4:
      return LoadString(N->Smooth() ? 735 : 734);
    default:
      return "";
  }
}

// Takes an edited text by column. A coordinate is only parsed and parked with its row and column
// until ApplyPendingEdit; a kind or smoothness changes the node immediately.
void TPltPntInspector::GridSetEditText(int32_t ACol, int32_t ARow, const std::string& Value) {
  Grid->setVisible(FContinuum != nullptr && FContinuum->Count() > 0);
  if (!FContinuum || ARow < 1 || ARow - 1 >= FContinuum->Count()) return;
  TCurve* N = FContinuum->GetCurve(ARow - 1);
  if (ACol == 1 || ACol == 2) {
    // A text that is no number drops the edit: the node keeps its value.
    double V = 0;
    if (!ParseNumberText(Value, V)) {
      PendingEdit = false;
      RefreshGrid();
      return;
    }
    PendingEdit = true;
    PendingCol = ACol;
    PendingRow = ARow;
    PendingValue = V;
  } else if (ACol == 3) {
    // Looks through the names of all kinds, not just the offered ones. The position found also
    // indexes CurveKinds, so both lists must keep the same order; an unknown name changes nothing.
    const std::vector<std::string> Names = CurveKindNames();
    for (size_t k = 0; k < Names.size(); ++k)
      if (Names[k] == Value) {
        // The editor must let go of the node before its kind changes, as ForgetNode serves nodes
        // about to be freed. N is not used after ChangeKind.
        if (Editor) Editor->ForgetNode(N);
        N->ChangeKind(CurveKinds()[k]);
        break;
      }
  } else if (ACol == 4) {
    N->SetSmooth(Value == LoadString(735));
  }
  RepaintEditor();
}

// Writes the parked coordinate to its node: PendingRow 3 with PendingCol 1 sets X of node 2. The
// flag is cleared before the setter runs, so a call arriving through the change notice finds
// nothing left to apply. The row is checked again because nodes may have been removed since it was
// parked.
void TPltPntInspector::ApplyPendingEdit() {
  if (!PendingEdit) return;
  PendingEdit = false;
  if (FContinuum && PendingRow >= 1 && PendingRow - 1 < FContinuum->Count()) {
    TCurve* N = FContinuum->GetCurve(PendingRow - 1);
    if (PendingCol == 1)
      N->SetX(PendingValue);
    else
      N->SetY(PendingValue);
  }
  RefreshGrid();
  RepaintEditor();
}

// Stores a pending coordinate before anything else, even when the selection is then refused. A
// move by the user makes the row's node the only selected one of this continuum; a move by code
// leaves the flags alone.
bool TPltPntInspector::GridSelectCell(int32_t ACol, int32_t ARow) {
  ApplyPendingEdit();
  if (!SelectionEnabled || ARow == 0 || ACol == 0) return false;
  if (FContinuum && ARow - 1 < FContinuum->Count() && !CodeSelecting) {
    for (int32_t i = 0; i < FContinuum->Count(); ++i) FContinuum->GetCurve(i)->Selected = false;
    FContinuum->GetCurve(ARow - 1)->Selected = true;
    RepaintEditor();
  }
  return true;
}

// After applying the edit, reopens the current cell's editor, unless editing is turned off or the
// focus is already in an editor inside the grid.
void TPltPntInspector::GridKeyDown(int Key) {
  if (Key != Qt::Key_Return && Key != Qt::Key_Enter) return;
  ApplyPendingEdit();
  QWidget* F = QApplication::focusWidget();
  const bool Editing = F && F != Grid && Grid->isAncestorOf(F);
  if (Grid->editTriggers() != QAbstractItemView::NoEditTriggers && Grid->currentItem() && !Editing)
    Grid->editItem(Grid->currentItem());
}

// Steps from the pick list columns back to Y. That move may already apply the pending edit through
// GridSelectCell; the call after it covers the case where the cell did not change.
void TPltPntInspector::GridExit() {
  if (Grid->currentColumn() > 2) Grid->setCurrentCell(Grid->currentRow(), 2);
  ApplyPendingEdit();
}

void TPltPntInspector::cbClosedClick() {
  if (!FContinuum) return;
  FContinuum->SetClosed(cbClosed->isChecked());
  RepaintEditor();
}

void TPltPntInspector::seParameterChange() {
  if (FContinuum) FContinuum->SetParam(seParameter->value());
}

// Appends a node of the last node's kind, shifted by 0.1 both ways so that it does not cover it:
// after (2, 3) comes (2.1, 3.1). An empty curve starts with a line node at the origin, and with no
// continuum a new one is first added to the editor's list.
void TPltPntInspector::SpeedButton1Click() {
  Grid->show();
  if (!Editor) return;
  if (!FContinuum) {
    auto* C = static_cast<TContinuum*>(Editor->Curves.AddNew());
    SetContinuum(C);
  }
  TCurve* Last = FContinuum->Last();
  if (Last)
    FContinuum->Add(Last->Class()->Create(Last->X() + 0.1, Last->Y() + 0.1));
  else
    FContinuum->Add(new TLine(0, 0));
  RefreshGrid();
  RepaintEditor();
}

void TPltPntInspector::btnDeletePointClick() {
  if (!FContinuum) return;
  const int32_t Row = CurrentRow();
  if (Row < 1 || Row - 1 >= FContinuum->Count()) return;
  // Moves off the last row before it disappears: with three nodes RowCount is 4, so row 3 gives
  // way to row 2. Row itself still names the node to delete. A sole node has no row above it to
  // move to.
  if (Row == RowCount() - 1 && RowCount() > 2) SetCurrentRow(Row - 1);
  TCurve* N = FContinuum->GetCurve(Row - 1);
  if (Editor) Editor->ForgetNode(N);
  FContinuum->Delete(Row - 1);
  RepaintEditor();
  // A continuum left without nodes is removed from the editor's list. The inspector detaches
  // first, so it holds no pointer to it during the removal; C keeps the address because
  // SetContinuum clears FContinuum.
  if (FContinuum && FContinuum->Count() == 0) {
    Grid->hide();
    TContinuum* C = FContinuum;
    SetContinuum(nullptr);
    if (Editor) Editor->Curves.Remove(C);
  }
  RefreshGrid();
}

void TPltPntInspector::RepaintEditor() {
  if (Editor) Editor->Repaint();
}

// Ignores notices from other continua and those raised while the grid is being filled, which would
// otherwise start a refill inside a refill.
void TPltPntInspector::ContinuumChanged(TContinuum* C, int32_t Code, TCurve*) {
  if (C != FContinuum || FFilling) return;
  if (Code == 1 || Code == 2 || Code == 4 || Code == 8 || Code == 16 || Code == 32 || Code == 60)
    RefreshGrid();
}

// Only forgets the pointer, without calling SetInspector on a continuum that is going away. The
// pending edit goes too, since its row no longer refers to a node.
void TPltPntInspector::ContinuumDestroyed(TContinuum* C) {
  if (C != FContinuum) return;
  FContinuum = nullptr;
  PendingEdit = false;
  Grid->hide();
}
