/*
 * Shows a list of operations as a four-column grid in which lines are edited, dragged, inserted
 * and deleted. The grid view turns Qt mouse, drag and cursor events into calls on the form, and
 * the delegate does the same for painting and in-cell editing, so the decisions sit in TExprForm.
 * Grid row 0 is a painted header and row n shows line n - 1 of List. Editing, DragPending and
 * MouseRow carry state from one event to the next. Drags pass object addresses as text, so a
 * dragged object has to live until its drag ends.
 */
#include "sim/variables/ui/ExprGrid.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHeaderView>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <limits>

#include "foundation/LangTable.h"
#include "platform/Messages.h"

namespace {

const QColor SilverColor(0xC0, 0xC0, 0xC0);
const QColor AquaColor(0x00, 0xFF, 0xFF);

// The relations of the pick list, in this order.
const QStringList RelationList{"<", "<=", "=", ">", ">="};

// Paints the calls for one column of a line's row into that cell.
class TQtCellCanvas : public TCellCanvas {
 public:
  TQtCellCanvas(QPainter& P, const QRect& R, int32_t Col, const QFont& F)
      : P(P), R(R), Col(Col), Font(F) {}

  void FillCell(int32_t C, TBrush Brush) override {
    if (C != Col) return;
    P.fillRect(R, Brush == brAqua     ? AquaColor
                  : Brush == brSilver ? SilverColor
                                      : QColor(Qt::white));
  }
  // With a one-pixel pen drawRect covers one pixel more than the rectangle's width and height,
  // hence the extra -1: a cell 41 pixels wide with Inset 0 is drawn with width 40 and ends on its
  // last pixel.
  void FrameCell(int32_t C, int32_t Inset) override {
    if (C != Col) return;
    P.setPen(QPen(Qt::red));  // the list's red pen
    P.setBrush(Qt::NoBrush);
    P.drawRect(R.adjusted(Inset, Inset, -Inset - 1, -Inset - 1));
  }
  void TextCell(int32_t C, int32_t Inset, const std::string& Text, bool Blue) override {
    if (C != Col || Text.empty()) return;
    P.setFont(Font);
    P.setPen(Blue ? QColor(Qt::blue) : QColor(Qt::red));  // the list's red font
    P.drawText(R.adjusted(Inset, Inset, -Inset, -Inset), Qt::AlignCenter,
               QString::fromStdString(Text));
  }
  void GlyphCell(int32_t C, const TGlyph* Glyph) override {
    if (C != Col || !Glyph || Glyph->Pixmap.isNull()) return;
    // Width and height are limited separately and the pixmap is then scaled into the target, so a
    // 24 by 24 glyph in a 40 by 16 cell is squeezed to 24 by 16, not cut off.
    QSize S = Glyph->Pixmap.size().boundedTo(R.size());
    QRect Target(R.center().x() - S.width() / 2, R.center().y() - S.height() / 2, S.width(),
                 S.height());
    P.drawPixmap(Target, Glyph->Pixmap);
  }

 private:
  QPainter& P;
  QRect R;
  int32_t Col;
  QFont Font;
};

int32_t Ask(int32_t Id, TMsgDlgType Type) {
  return ShowMessageBox(LoadString(Id), Type, TMsgDlgButtons{mbYes, mbNo});
}

// The drag data is a decimal memory address, which has a meaning only inside this process and
// while the object exists.
QByteArray AddressText(const void* P) {
  return QByteArray::number(static_cast<qulonglong>(reinterpret_cast<uintptr_t>(P)));
}

// Absent data, a missing format and text that is not a number all give 0, which callers read as
// "not this kind of drag".
uintptr_t AddressOf(const QMimeData* M, const char* Mime) {
  if (!M || !M->hasFormat(Mime)) return 0;
  bool Ok = false;
  qulonglong A = M->data(Mime).toULongLong(&Ok);
  return Ok ? static_cast<uintptr_t>(A) : 0;
}

TVXCustomDragObject* DragObjectOf(const QMimeData* M) {
  uintptr_t A = AddressOf(M, TExprForm::DragObjectMime);
  return A ? TVXCustomDragObject::Find(A) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// The grid

TExprGridView::TExprGridView(TExprForm* AForm) : QTableWidget(AForm), Form(AForm) {
  setColumnCount(4);
  setRowCount(2);
  const int Widths[4] = {41, 122, 97, 119};
  for (int C = 0; C < 4; ++C) setColumnWidth(C, Widths[C]);
  horizontalHeader()->hide();
  verticalHeader()->hide();
  verticalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setDefaultSectionSize(17);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  setShowGrid(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed);
  setTabKeyNavigation(true);
  // Moves have to arrive with no button held too, because the status bar hint follows the pointer.
  setMouseTracking(true);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  setDropIndicatorShown(false);
  setItemDelegate(new TExprGridDelegate(AForm, this));
  resize(400, 200);
}

void TExprGridView::mousePressEvent(QMouseEvent* E) {
  const QPoint P = E->position().toPoint();
  Form->ExprGridMouseDown(E->button(), P.x(), P.y());
  QModelIndex I = indexAt(P);
  // On a refused cell the base class does not see the press, so the current cell stays where it
  // was.
  if (I.isValid() && !Form->ExprGridSelectCell(I.column(), I.row())) return;
  QTableWidget::mousePressEvent(E);
}

void TExprGridView::mouseMoveEvent(QMouseEvent* E) {
  const QPoint P = E->position().toPoint();
  Form->ExprGridMouseMove(P.x(), P.y());
  // The offsets in x and y are added: a move by (3, 2) starts the drag, one by (2, 2) does not.
  if (Form->DragPending && (E->buttons() != Qt::NoButton) &&
      (P - Form->DragStart).manhattanLength() >= 5) {
    // Cleared before exec, which returns only when the drag is over, so that one press cannot
    // start two drags.
    Form->DragPending = false;
    if (QMimeData* M = Form->ExprGridStartDrag()) {
      auto* D = new QDrag(this);
      D->setMimeData(M);
      D->exec(Qt::CopyAction | Qt::MoveAction);
      // Has to wait for exec to return: the mime data refers to the form's drag object by address,
      // and this call destroys it.
      Form->ExprGridEndDrag();
    }
    return;
  }
  QTableWidget::mouseMoveEvent(E);
}

void TExprGridView::mouseReleaseEvent(QMouseEvent* E) {
  Form->DragPending = false;
  QTableWidget::mouseReleaseEvent(E);
}

// The menu commands work on MouseRow, so it is set from the click position; the current row may be
// a different one.
void TExprGridView::contextMenuEvent(QContextMenuEvent* E) {
  Form->MouseRow = rowAt(E->pos().y());
  Form->MouseCol = columnAt(E->pos().x());
  Form->PopupMenu1Popup();
  Form->PopupMenu1->exec(E->globalPos());
}

void TExprGridView::dragEnterEvent(QDragEnterEvent* E) {
  const QMimeData* M = E->mimeData();
  // Only the format counts on entry. Whether a certain cell takes the drop is settled in
  // dragMoveEvent as the pointer moves.
  if (M->hasFormat(TExprForm::DragObjectMime) || M->hasFormat(TExprForm::GridRowMime))
    E->acceptProposedAction();
  else
    E->ignore();
}

void TExprGridView::dragMoveEvent(QDragMoveEvent* E) {
  const QPoint P = E->position().toPoint();
  if (Form->ExprGridDragOver(E->mimeData(), P.x(), P.y()))
    E->acceptProposedAction();
  else
    E->ignore();
}

void TExprGridView::dropEvent(QDropEvent* E) {
  const QPoint P = E->position().toPoint();
  Form->ExprGridDragDrop(E->mimeData(), P.x(), P.y());
  E->acceptProposedAction();
}

// Keyboard moves obey the same rule as mouse presses; returning the current index leaves the
// cursor in place when the target cell is refused.
QModelIndex TExprGridView::moveCursor(CursorAction Action, Qt::KeyboardModifiers Modifiers) {
  QModelIndex I = QTableWidget::moveCursor(Action, Modifiers);
  if (I.isValid() && !Form->ExprGridSelectCell(I.column(), I.row())) return currentIndex();
  return I;
}

// ---------------------------------------------------------------------------
// The delegate

void TExprGridDelegate::paint(QPainter* P, const QStyleOptionViewItem& Option,
                              const QModelIndex& Index) const {
  // Drawing a cell changes the pen, brush and font of a painter that the view goes on using for
  // other cells.
  P->save();
  Form->ExprGridDrawCell(*P, Option.rect, Index.column(), Index.row(),
                         Option.state & QStyle::State_HasFocus);
  P->restore();
}

QWidget* TExprGridDelegate::createEditor(QWidget* Parent, const QStyleOptionViewItem&,
                                         const QModelIndex& Index) const {
  const int32_t C = Index.column(), R = Index.row();
  // This call also prepares the operand for typing, so it has to come before setEditorData reads
  // the cell text. A null editor means that no edit starts.
  if (!Form->ExprGridShowEditor(C, R)) return nullptr;
  if (Form->ExprGridGetEditStyle(C, R) == TExprForm::esPickList) {
    auto* Box = new QComboBox(Parent);
    Box->addItems(Form->ExprGridGetPicklist(C, R));
    Box->setEditable(true);
    return Box;
  }
  return new QLineEdit(Parent);
}

void TExprGridDelegate::setEditorData(QWidget* Editor, const QModelIndex& Index) const {
  const QString Text = Form->ExprGridGetEditText(Index.column(), Index.row());
  if (auto* Box = qobject_cast<QComboBox*>(Editor))
    Box->setCurrentText(Text);
  else if (auto* Line = qobject_cast<QLineEdit*>(Editor))
    Line->setText(Text);
}

void TExprGridDelegate::setModelData(QWidget* Editor, QAbstractItemModel*,
                                     const QModelIndex& Index) const {
  QString Text;
  if (auto* Box = qobject_cast<QComboBox*>(Editor))
    Text = Box->currentText();
  else if (auto* Line = qobject_cast<QLineEdit*>(Editor))
    Text = Line->text();
  Form->ExprGridSetEditText(Index.column(), Index.row(), Text);
}

// Qt comes here after a commit as well as after a cancel. On a commit setModelData has already
// cleared Editing, so the form's cancel handling does nothing.
void TExprGridDelegate::destroyEditor(QWidget* Editor, const QModelIndex& Index) const {
  Form->ExprGridEditCancelled(Index.column(), Index.row());
  QStyledItemDelegate::destroyEditor(Editor, Index);
}

// ---------------------------------------------------------------------------
// The form

QMimeData* TExprForm::MimeOf(TVXCustomDragObject& D) {
  auto* M = new QMimeData;
  M->setData(DragObjectMime, AddressText(&D));
  return M;
}

TExprForm::TExprForm(QWidget* Owner) : QWidget(Owner) {
  ExprGrid = new TExprGridView(this);
  GridAlive = ExprGrid;
  ExprSBar = new QStatusBar(this);
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  Layout->addWidget(ExprGrid);
  Layout->addWidget(ExprSBar);
  PopupMenu1 = new QMenu(this);
  NDelLine = PopupMenu1->addAction("Удалить оператор (строку)");
  NInsertLine = PopupMenu1->addAction("Вставить строку");
  NClear = PopupMenu1->addAction("Очистить все");
  PopupMenu1->addSeparator();
  NShowExpr = PopupMenu1->addAction("Показать выражение");
  PopupMenu1->addSeparator();
  NIdentInser = PopupMenu1->addAction("Вставить идентификатор");
  NIdentInser->setEnabled(false);
  connect(NDelLine, &QAction::triggered, this, &TExprForm::NDelLineClick);
  connect(NInsertLine, &QAction::triggered, this, &TExprForm::NInsertLineClick);
  connect(NClear, &QAction::triggered, this, &TExprForm::NClearClick);
  connect(NShowExpr, &QAction::triggered, this, &TExprForm::NShowExprClick);
  connect(NIdentInser, &QAction::triggered, this, &TExprForm::NIdentInserClick);
  ScrollTimer = new QTimer(this);
  // One start gives one scroll step after 50 ms; scrolling goes on only while ExprGridDragOver
  // keeps starting the timer.
  ScrollTimer->setSingleShot(true);
  ScrollTimer->setInterval(50);
  connect(ScrollTimer, &QTimer::timeout, this, &TExprForm::AutoScrollStep);
  // Comes after the widgets are built, since FormCreate takes ExprSBar as the hint bar.
  FormCreate();
}

TExprForm::~TExprForm() { FormDestroy(); }

void TExprForm::FormCreate() {
  Editing = false;
  MouseCol = -1;
  MouseRow = 0;
  Mode = 1;
  GraphVar = std::make_unique<TCustomGraphVar>();
  GraphVar->SetInfo(new TVariableInfo);
  GraphVar->DefaultUsage = 2;
  NameCounter = 0;
  List = std::make_unique<TOprList>();
  Palette = new TOperatFrm(this);
  Palette->SetExpressionForm(this);
  HintBar = ExprSBar;
  AlignToShortest = true;
}

// Runs in the destructor body, while List still exists. Qt deletes the remaining child widgets
// later, in the base destructor, when List is gone. The grid draws from List and is therefore
// deleted here, and the palette, which lives on for a moment, is made to forget the form.
void TExprForm::FormDestroy() {
  // A host may have moved the grid and the palette's pages: take them back,
  // so that they go with their own forms and never outlive the list.
  if (Palette && Palette->pcOperations && Palette->pcOperations->parent() != Palette) {
    Palette->pcOperations->setParent(Palette);
    Palette->layout()->addWidget(Palette->pcOperations);
  }
  delete GridAlive.data();  // gone already when its host panel took it along
  ExprGrid = nullptr;
  Palette->SetExpressionForm(nullptr);
}

void TExprForm::SetParentPanel(QWidget* Panel) {
  HostPanel = Panel;
  ExprGrid->setParent(Panel);
  if (Panel && Panel->layout()) Panel->layout()->addWidget(ExprGrid);
  // Qt hides a widget when its parent changes, so it has to be shown again.
  ExprGrid->show();
}

TOperation* TExprForm::LineOfRow(int32_t Row) const {
  return (Row >= 1 && Row <= List->Count()) ? List->Line(Row - 1) : nullptr;
}

void TExprForm::ExprGridDrawCell(QPainter& P, const QRect& Rect, int32_t Col, int32_t Row,
                                 bool Current) {
  if (Row == 0) {
    P.fillRect(Rect, SilverColor);
    return;
  }
  P.fillRect(Rect, Qt::white);
  if (TOperation* L = LineOfRow(Row)) {
    QFont F = ExprGrid->font();
    TQtCellCanvas Canvas(P, Rect, Col, F);
    // The line issues the calls for its whole row each time a cell is painted; the canvas drops
    // those for other columns.
    L->DrawRow(Canvas, Row);
  }
  if (Current) {
    P.setPen(QPen(Qt::black, 1, Qt::DotLine));
    P.setBrush(Qt::NoBrush);
    P.drawRect(Rect.adjusted(0, 0, -1, -1));
  }
}

// A row below the header that has no line can be selected in any column, so that an operation can
// be inserted there. Where a line exists, its ColumnEditable decides.
bool TExprForm::ExprGridSelectCell(int32_t Col, int32_t Row) {
  bool Allowed = Row >= 1;
  if (TOperation* L = LineOfRow(Row)) Allowed = Col >= 0 && Col <= 4 && L->ColumnEditable[Col];
  NIdentInser->setEnabled(Allowed);
  return Allowed;
}

// Opens an edit. Editing makes sure that PrepareCellEdit runs once per edit, and it stays set
// until ExprGridSetEditText or ExprGridEditCancelled closes the edit. Empty lines, and column 0 of
// block lines, get no editor.
bool TExprForm::ExprGridShowEditor(int32_t Col, int32_t Row) {
  TOperation* L = LineOfRow(Row);
  if (!L || L->Code == ocEmpty || (Col == 0 && IsBlockCode(L->Code))) return false;
  if (!Editing) {
    Editing = true;
    if (Col > 0 && !L->PrepareCellEdit(Col)) {
      Editing = false;
      return false;
    }
  }
  return true;
}

TExprForm::TEditStyle TExprForm::ExprGridGetEditStyle(int32_t Col, int32_t Row) {
  TOperation* L = LineOfRow(Row);
  return (L && Col == 2 && IsConditional(L->Code)) ? esPickList : esSimple;
}

QStringList TExprForm::ExprGridGetPicklist(int32_t Col, int32_t Row) {
  return ExprGridGetEditStyle(Col, Row) == esPickList ? RelationList : QStringList();
}

QString TExprForm::ExprGridGetEditText(int32_t Col, int32_t Row) {
  TOperation* L = LineOfRow(Row);
  return L ? QString::fromStdString(L->GetCellText(Col)) : QString();
}

void TExprForm::ExprGridSetEditText(int32_t Col, int32_t Row, const QString& Text) {
  if (!Editing) return;
  // Cleared at once, so that the destruction of the editor that follows is not taken for a cancel.
  // An empty text for column 0 is then refused with a message and the old one stays.
  Editing = false;
  TOperation* L = LineOfRow(Row);
  if (!L) return;
  if (Col == 0) {
    if (Text.isEmpty()) {
      ShowMessageBox(LoadString(778), mtError, TMsgDlgButtons{mbOK});
      return;
    }
    L->SetCellText(0, Text.toStdString());
    List->Relink();
    ExprGrid->viewport()->update();
  } else {
    L->SetCellText(Col, Text.toStdString());
  }
  ExprGrid->viewport()->update();
}

void TExprForm::ExprGridEditCancelled(int32_t Col, int32_t Row) {
  if (!Editing) return;
  Editing = false;
  // An operand made ready for typing and left empty is undefined again.
  if (TOperation* L = LineOfRow(Row))
    if (TOperand* O = L->OperandAt(Col); O && O->Kind == okConstant && O->Name.empty()) {
      O->Clear();
      L->UpdateShape();
    }
}

void TExprForm::ExprGridMouseDown(Qt::MouseButton, int32_t X, int32_t Y) {
  const int32_t Col = ExprGrid->columnAt(X), Row = ExprGrid->rowAt(Y);
  TOperation* L = LineOfRow(Row);
  // The press only arms the drag; mouseMoveEvent starts it once the pointer has moved far enough
  // from DragStart.
  DragPending = Col == 0 && L && L->Shape != shUndefined;
  DragStart = QPoint(X, Y);
}

void TExprForm::ExprGridMouseMove(int32_t X, int32_t Y) {
  const int32_t Col = ExprGrid->columnAt(X), Row = ExprGrid->rowAt(Y);
  TOperation* L = LineOfRow(Row);
  // The hint is looked up only when the pointer enters another cell, not on each move within one.
  if (Col != MouseCol || Row != MouseRow) {
    MouseCol = Col;
    MouseRow = Row;
    const QString Hint = L ? QString::fromStdString(L->GetHintText(Col)) : QString();
    if (HintBar) HintBar->showMessage(Hint);
  }
  const bool Editable =
      L && Row == ExprGrid->currentRow() && Col > 0 && Col <= 4 && L->ColumnEditable[Col];
  NShowExpr->setEnabled(false);
  NIdentInser->setEnabled(Editable);
}

// The source is the current row, which ExprGridDragOver and ExprGridDragDrop read again, so it
// must not change during the drag. In mode 0 the row travels as a graph variable whose points are
// computed when OnDrop runs. Otherwise only the form's address travels, which marks the drag as
// its own.
QMimeData* TExprForm::ExprGridStartDrag() {
  TOperation* L = LineOfRow(ExprGrid->currentRow());
  if (!L) return nullptr;
  DraggingOwnRow = true;
  if (Mode == 0) {
    DragObject = std::make_unique<TVXCustomDragObject>();
    GraphVar->ClearValues();
    GraphVar->Name = L->Name;
    DragObject->Items = {GraphVar.get()};
    DragObject->Sender = this;
    DragObject->OnDrop = [this](TVXCustomDragObject& D, const void*) { SampleToGraphVariable(D); };
    return MimeOf(*DragObject);
  }
  auto* M = new QMimeData;
  M->setData(GridRowMime, AddressText(this));
  return M;
}

void TExprForm::ExprGridEndDrag() {
  DraggingOwnRow = false;
  DragObject.reset();
}

// The two tests match the two branches of ExprGridStartDrag. A row dragged from another form
// carries a different address or Sender and fails both.
bool TExprForm::IsOwnRowDrag(const QMimeData* M) const {
  if (AddressOf(M, GridRowMime) == reinterpret_cast<uintptr_t>(this)) return true;
  TVXCustomDragObject* D = DragObjectOf(M);
  return D && D->Sender == this;
}

bool TExprForm::ExprGridDragOver(const QMimeData* M, int32_t X, int32_t Y) {
  const int32_t Col = ExprGrid->columnAt(X), Row = ExprGrid->rowAt(Y);
  TOperation* L = LineOfRow(Row);
  if (!L || Col < 1 || Col > 4 || !L->ColumnHasOperand[Col]) return false;
  if (IsOwnRowDrag(M)) {
    if (Row <= ExprGrid->currentRow()) return false;  // only a later line may use a result
    // The lowest 5 pixels count as the edge: in a viewport 200 pixels high, Y from 195 on starts a
    // scroll step.
    if (Y >= ExprGrid->viewport()->height() - 5 && !ScrollTimer->isActive()) ScrollTimer->start();
    return true;
  }
  TVXCustomDragObject* D = DragObjectOf(M);
  if (!D || D->Items.size() != 1 || !D->Items[0]) return false;
  const TCustomVariable& V = *D->Items[0];
  const bool FromFile = V.Info() && V.Info()->FromFile;
  // Mode 1 takes a variable that has no values and is not from a file; other modes take the
  // opposite. This keeps curves away from AddVariableOperand and plain variables away from
  // AddCurveOperand in ExprGridDragDrop.
  return Mode == 1 ? (V.IsEmpty() && !FromFile) : (!V.IsEmpty() || FromFile);
}

void TExprForm::AutoScrollStep() {
  QScrollBar* S = ExprGrid->verticalScrollBar();
  S->setValue(S->value() + 1);
}

void TExprForm::ExprGridDragDrop(const QMimeData* M, int32_t X, int32_t Y) {
  // Passing this test also guarantees that Target is not null and that a drag from elsewhere holds
  // exactly one item, so the code below does not check again.
  if (!ExprGridDragOver(M, X, Y)) return;
  const int32_t Col = ExprGrid->columnAt(X), Row = ExprGrid->rowAt(Y);
  TOperation* Target = LineOfRow(Row);
  if (IsOwnRowDrag(M)) {
    if (TOperation* Source = LineOfRow(ExprGrid->currentRow()))
      Target->SetResultOperand(Source, Col);
    ExprGrid->viewport()->update();
    ExprGrid->setCurrentCell(Row, Col);
    return;
  }
  TCustomVariable& V = *DragObjectOf(M)->Items[0];
  if (Mode == 1) {
    if (V.Info()) List->AddVariableOperand(*V.Info(), Row, Col);
  } else {
    List->AddCurveOperand(V, Row, Col);
  }
  ExprGrid->viewport()->update();
}

// Evaluates the list at the abscissas of its first curve and stores the results as points of
// GraphVar. With no curve in the list the variable stays empty.
void TExprForm::SampleToGraphVariable(TVXCustomDragObject&) {
  TCustomGraphVar& V = *GraphVar;
  V.ClearValues();
  const TVarArray* P = List->FirstCurve();
  if (!P) return;
  const double Limit =
      AlignToShortest ? List->CommonAbscissaLimit() : std::numeric_limits<double>::infinity();
  const bool PathList = List->AbscissaKind == akPath;
  V.Info()->PathScale = P->Scale;
  V.Info()->AbscissaName = PathList ? "path" : "t";
  for (size_t I = 0; I < P->X.size(); ++I) {
    // Path is time multiplied by Scale. With Scale 20, the value 50 of a path curve gives time
    // 2.5, and the value 3 of a time curve gives path 60. A zero Scale gives time 0 and avoids the
    // division.
    double Time, Path;
    if (P->AbscissaKind == akPath) {
      Path = P->X[I];
      Time = P->Scale != 0 ? P->X[I] / P->Scale : 0;
    } else {
      Time = P->X[I];
      Path = P->X[I] * P->Scale;
    }
    // The abscissa of the new curve, in the list's own abscissa.
    const double X = PathList ? Path : Time;
    // Stops at the first point past the common end, which relies on ascending abscissas; a point
    // exactly at Limit is still taken.
    if (AlignToShortest && Limit < X) break;
    double S = 0;
    TVector3 Vec;
    List->Calculate(X, Path, S, Vec, true);
    V.AddPoint(static_cast<float>(X), static_cast<float>(S));
  }
}

void TExprForm::InsertFromPalette(QToolButton* Button) {
  const int32_t Row = ExprGrid->currentRow();
  if (Row <= 0 || !Palette) return;
  const int32_t LastVisible = ExprGrid->rowAt(ExprGrid->viewport()->height() - 1);
  // rowAt gives -1 when the table ends above the bottom of the viewport, and then no row can lie
  // below it. A row that does is scrolled into view before the question, so that the user sees
  // where the operation would go.
  if (LastVisible >= 0 && Row > LastVisible) {
    ExprGrid->scrollTo(ExprGrid->model()->index(Row, 0), QAbstractItemView::PositionAtBottom);
    if (Ask(782, mtWarning) != mrYes) return;
  }
  List->InsertOperation(*ExprGrid, TOperatFrm::Tag(Button), Palette->GlyphOf(Button), NameCounter);
}

void TExprForm::PopupMenu1Popup() {
  TOperation* L = LineOfRow(MouseRow);
  NDelLine->setEnabled(L && L->CanDelete());
}

void TExprForm::NDelLineClick() {
  TOperation* L = LineOfRow(MouseRow);
  if (!L || !L->CanDelete()) return;
  if (Ask(L->Code == ocEmpty ? 779 : 881, mtConfirmation) == mrNo) return;
  const int32_t Before = List->Count();
  List->DeleteLines(MouseRow - 1);
  // DeleteLines can take more than one line, so the change in Count decides how many rows go: from
  // 5 lines to 3 removes two rows.
  ExprGrid->setRowCount(std::max(2, ExprGrid->rowCount() - (Before - List->Count())));
  ExprGrid->viewport()->update();
}

void TExprForm::NInsertLineClick() {
  // One row past the last line is allowed and appends: with three lines, row 4 inserts at index 3.
  if (MouseRow < 1 || MouseRow > List->Count() + 1) return;
  List->Insert(MouseRow - 1, new TOperation(ocEmpty, nullptr, NameCounter));
  List->Relink();
  ExprGrid->setRowCount(ExprGrid->rowCount() + 1);
  ExprGrid->viewport()->update();
}

void TExprForm::NClearClick() {
  // Any answer but Yes keeps the list. Otherwise the old list is destroyed with the assignment,
  // and the name counter starts from 0 again.
  if (Ask(780, mtConfirmation) != mrYes) return;
  List = std::make_unique<TOprList>();
  NameCounter = 0;
  ExprGrid->setRowCount(2);
  ExprGrid->viewport()->update();
}
