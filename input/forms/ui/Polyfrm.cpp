/*
 * The vertex table and the polygon list are filled from the element by SetCurrentData and read
 * back as a whole by ApplyEdits, which compares them with the element and marks it modified only
 * on a difference. Polygons are kept as comma-separated vertex numbers counted from 1, while table
 * rows count from 0, so deleting a vertex must also renumber the polygons. FFilling is raised
 * around changes made by code, to keep the widgets' change signals from applying a half-finished
 * state. A hidden table stands for no vertices, and a hidden polygon panel for faces that must be
 * left alone.
 */
#include "input/forms/ui/Polyfrm.h"
#include "platform/QtText.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QSplitter>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "foundation/LangTable.h"
#include "foundation/Translator.h"
#include "graphics3d/elements/GraphicElement.h"
#include "graphics3d/view/ui/AnimationWindow.h"
#include "input/forms/ui/ViewPick.h"
#include "platform/Messages.h"

namespace {

QToolButton* Tool(QWidget* P, const char* Text, const char* Hint) {
  auto* B = new QToolButton(P);
  B->setText(QString::fromUtf8(Text));
  B->setToolTip(QString::fromUtf8(Hint));
  return B;
}

// The entries of a caption: its texts between commas.
std::vector<std::string> Entries(const std::string& Caption) {
  std::vector<std::string> R;
  size_t b = 0;
  // The bound includes the end of the text, so a trailing comma yields a last empty entry: "1,2,"
  // gives "1", "2" and "". An empty caption gives one empty entry, not zero.
  while (b <= Caption.size()) {
    const size_t c = Caption.find(',', b);
    R.push_back(Caption.substr(b, c == std::string::npos ? std::string::npos : c - b));
    if (c == std::string::npos) break;
    b = c + 1;
  }
  return R;
}

// Accepts an integer with spaces around it, and the whole trimmed text must be used up: " 12 "
// gives 12, while "12a" is refused because only two of its three characters are read. Text that is
// no number or overflows makes stoi throw and is refused too. V may have been changed even when
// the result is false.
bool IntegerText(const std::string& T, int32_t& V) {
  const auto B = T.find_first_not_of(' ');
  if (B == std::string::npos) return false;
  const auto E = T.find_last_not_of(' ');
  try {
    size_t Used = 0;
    const std::string S = T.substr(B, E - B + 1);
    V = std::stoi(S, &Used);
    return Used == S.size();
  } catch (...) {
    return false;
  }
}

std::string Join(const std::vector<int32_t>& V) {
  std::string S;
  for (size_t i = 0; i < V.size(); ++i) {
    if (i != 0) S += ',';
    S += std::to_string(V[i]);
  }
  return S;
}

// The reverse of Join, except that entries which are not integers are dropped silently: "3,x,5"
// gives 3 and 5. The range is not checked here; ListViewEdited does that for typed captions.
std::vector<int32_t> Numbers(const std::string& Caption) {
  std::vector<int32_t> R;
  for (const auto& T : Entries(Caption)) {
    int32_t V = 0;
    if (IntegerText(T, V)) R.push_back(V);
  }
  return R;
}

}  // namespace

TPolyForm::TPolyForm(TGrEForm* Editor) : TGEDetailForm(Editor) {
  auto* Split = new QSplitter(Qt::Vertical, PanelData);
  PanelData->layout()->addWidget(Split);
  auto* Upper = new QWidget(Split);
  auto* UL = new QVBoxLayout(Upper);
  auto* Tools = new QHBoxLayout;
  Tools->addWidget(new QLabel(U("Вершины"), Upper));
  btnAdd = Tool(Upper, "+", "Добавить точку [Ctrl + GrayPlus]");
  btnDelete = Tool(Upper, "-", "Удалить выделенную точку  [Ctrl + GrayMinus]");
  btnCopyPoint = Tool(Upper, "C", "Скопировать выделенную точку [Ctrl + C]");
  for (QToolButton* B : {btnAdd, btnDelete, btnCopyPoint}) Tools->addWidget(B);
  Tools->addStretch(1);
  UL->addLayout(Tools);
  Panel4 = new QLabel(U("Нет вершин"), Upper);
  Panel4->setAlignment(Qt::AlignCenter);
  StringGrid = new QTableWidget(0, 4, Upper);
  StringGrid->setObjectName("StringGrid");
  StringGrid->horizontalHeader()->hide();
  StringGrid->verticalHeader()->hide();
  StringGrid->setColumnWidth(0, 30);
  StringGrid->hide();
  // Both objects are watched because keys, focus and resizing reach the table itself, while mouse
  // events reach its viewport.
  StringGrid->installEventFilter(this);
  StringGrid->viewport()->installEventFilter(this);
  GridViewport = StringGrid->viewport();
  UL->addWidget(Panel4);
  UL->addWidget(StringGrid, 1);
  Panel2 = new QWidget(Split);
  auto* LL = new QVBoxLayout(Panel2);
  auto* PTools = new QHBoxLayout;
  btnPolyAdd = Tool(Panel2, "+", "Добавить полигон  [Ctrl + GrayPlus]");
  btnPolyDelete = Tool(Panel2, "-", "Удалить выделенный полигон  [Ctrl + GrayMinus]");
  btnConvert = Tool(Panel2, "<>", "Инвертировать полигон");
  for (QToolButton* B : {btnPolyAdd, btnPolyDelete, btnConvert}) PTools->addWidget(B);
  PTools->addWidget(new QLabel(U("Выпуклые полигоны"), Panel2));
  PTools->addStretch(1);
  LL->addLayout(PTools);
  NoPolygons = new QLabel(U("Нет полигонов"), Panel2);
  NoPolygons->setAlignment(Qt::AlignCenter);
  ListView = new QListWidget(Panel2);
  ListView->setObjectName("ListView");
  // Editing starts from the form's own handlers (click, double click, Enter).
  ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView->installEventFilter(this);
  ListView->hide();
  LL->addWidget(NoPolygons);
  LL->addWidget(ListView, 1);

  connect(btnAdd, &QToolButton::clicked, this, [this] { btnAddClick(); });
  connect(btnDelete, &QToolButton::clicked, this, [this] { btnDeleteClick(); });
  connect(btnCopyPoint, &QToolButton::clicked, this, [this] { btnCopyPointClick(); });
  connect(btnPolyAdd, &QToolButton::clicked, this, [this] { btnPolyAddClick(); });
  connect(btnPolyDelete, &QToolButton::clicked, this, [this] { btnPolyDeleteClick(); });
  connect(btnConvert, &QToolButton::clicked, this, [this] { btnConvertClick(); });
  connect(StringGrid, &QTableWidget::cellChanged, this, [this](int Row, int Col) {
    // Column 0 holds the row number and is no data. The flags skip cells that are being filled by
    // code.
    if (FFilling || Loading || Col < 1) return;
    // A coordinate that is no expression keeps its cell and is not applied.
    const QTableWidgetItem* I = StringGrid->item(Row, Col);
    if (!CheckEditExpression(I != nullptr ? I->text().toStdString() : std::string(),
                             etAdvancedConst, Model)) {
      StringGrid->setCurrentCell(Row, Col);
      return;
    }
    ApplyEdits();
  });
  connect(ListView, &QListWidget::itemChanged, this, [this](QListWidgetItem* Item) {
    // Qt sends this signal for text and check state alike, and also for setText called by the
    // form, hence the flags.
    if (FFilling || Loading || Closing || this->Editor()->Loading) return;
    // A typed caption is checked (a check box change keeps it as it is).
    ListViewEdited(Item, Item->text().toStdString());
  });
  // A click on a polygon, as a double click, starts editing its numbers.
  connect(ListView, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* Item) { ListView->editItem(Item); });
  connect(ListView, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* Item) { ListView->editItem(Item); });
}

TPolyForm::~TPolyForm() {
  // From here on ApplyEdits returns at once, so events sent while the widgets are torn down cannot
  // write into the element.
  Closing = true;
  // The pick handler set in SetCurrentData captures this form and must not outlive it.
  ClearViewHandlers(this);
}

// Null when there is no current element, so the callers test the result before use.
IPolRec* TPolyForm::Params() const {
  return Element() != nullptr ? Element()->ParamsAs<IPolRec>() : nullptr;
}

// Row 0 shows number 1, the number by which polygons refer to that vertex. The cell is made
// read-only because the number follows from the position.
void TPolyForm::SetRowNumber(int Row) {
  auto* I = new QTableWidgetItem(QString::number(Row + 1));
  I->setFlags(I->flags() & ~Qt::ItemIsEditable);
  StringGrid->setItem(Row, 0, I);
}

void TPolyForm::SetCurrentData(TBasicElement* Data) {
  TGEDetailForm::SetCurrentData(Data);
  IPolRec* P = Params();
  if (P == nullptr) return;
  // Without this flag the first filled cell would run ApplyEdits on a partly filled table and
  // overwrite the element's own data.
  FFilling = true;
  StringGrid->setRowCount(int(P->Vertices.size()));
  for (int r = 0; r < int(P->Vertices.size()); ++r) {
    SetRowNumber(r);
    // Column c is also the coordinate number given to GetCoordText, so columns 1 to 3 need no
    // mapping.
    for (int c = 1; c <= 3; ++c)
      StringGrid->setItem(
          r, c,
          new QTableWidgetItem(QString::fromStdString(P->Vertices[size_t(r)].GetCoordText(c))));
  }
  StringGrid->setVisible(!P->Vertices.empty());
  Panel4->setVisible(P->Vertices.empty());
  ListView->clear();
  ListView->setVisible(!P->Faces.empty());
  NoPolygons->setVisible(P->Faces.empty());
  // Many polygons are not listed, and then vertices cannot be deleted.
  const bool Few = P->Faces.size() < 50;
  // With 49 faces the panel is shown, with 50 it is hidden and the list stays empty. ApplyEdits
  // relies on the hidden panel to keep the faces, and deletion is off because the unlisted faces
  // could not be renumbered.
  Panel2->setVisible(Few);
  btnDelete->setEnabled(Few);
  if (Few)
    for (const auto& F : P->Faces) {
      auto* I = new QListWidgetItem(QString::fromStdString(Join(F.Indices)), ListView);
      I->setFlags(I->flags() | Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
      // Any nonzero Attribute shows as checked.
      I->setCheckState(F.Attribute != 0 ? Qt::Checked : Qt::Unchecked);
    }
  FFilling = false;
  // A vertex picked in the model window's view selects its row.
  SetViewPickHandler([this](TBasicElement* Point) { SelectPickedPoint(Point); }, this);
}

// Writes the working copy into the element. It can be called at any time, also when nothing was
// edited, since each part is compared before it is replaced.
void TPolyForm::ApplyEdits() {
  IPolRec* P = Params();
  if (P == nullptr || Closing) return;
  bool Changed = false;
  // Deleting the last vertex hides the table but leaves one blank row in it, so a hidden table
  // with at most one row counts as zero vertices.
  const int N = StringGrid->isHidden() && StringGrid->rowCount() <= 1 ? 0 : StringGrid->rowCount();
  if (int(P->Vertices.size()) != N) {
    // A changed count replaces all vertices with blank ones, because rows may have moved. The loop
    // below then reads every coordinate again.
    P->Vertices.assign(size_t(N), TPolygonVertex{});
    Changed = true;
  }
  for (int r = 0; r < N; ++r)
    for (int c = 1; c <= 3; ++c) {
      const QTableWidgetItem* I = StringGrid->item(r, c);
      const std::string T = I != nullptr ? I->text().toStdString() : std::string();
      TExprError Err;
      // An empty cell passes without a syntax check and is stored as empty text.
      if (!T.empty() && !CheckExpressionSyntax(T, Err)) continue;  // not applied
      if (P->Vertices[size_t(r)].GetCoordText(c) != T) {
        P->Vertices[size_t(r)].SetCoordText(c, T);
        Changed = true;
      }
    }
  // isHidden tells whether the panel was hidden on purpose. isVisible would also be false while
  // the form itself is not on screen, and polygon edits would then be lost.
  if (!Panel2->isHidden()) {
    std::vector<TPolygonFace> Faces;
    for (int i = 0; i < ListView->count(); ++i) {
      TPolygonFace F;
      F.Indices = Numbers(ListView->item(i)->text().toStdString());
      if (F.Indices.empty()) continue;  // an item without entries is no polygon
      F.Attribute = ListView->item(i)->checkState() == Qt::Checked ? 1 : 0;
      Faces.push_back(std::move(F));
    }
    bool Same = Faces.size() == P->Faces.size();
    // Attributes are compared as checked or not, so a face with Attribute 2 equals a checked item
    // and an untouched list changes nothing. Once one face differs, the whole list is replaced and
    // its attributes become 0 or 1.
    for (size_t i = 0; Same && i < Faces.size(); ++i)
      Same = Faces[i].Indices == P->Faces[i].Indices &&
             (Faces[i].Attribute != 0) == (P->Faces[i].Attribute != 0);
    if (!Same) {
      P->Faces = std::move(Faces);
      Changed = true;
    }
  }
  if (Changed) SetModified(true);
}

void TPolyForm::btnAddClick() {
  FFilling = true;
  if (StringGrid->isHidden()) {
    // The hidden table may still hold the blank row left by a deletion, so the count is set to 1
    // rather than raised by 1.
    StringGrid->setRowCount(1);
    StringGrid->show();
    Panel4->hide();
  } else {
    StringGrid->setRowCount(StringGrid->rowCount() + 1);
  }
  const int R = StringGrid->rowCount() - 1;
  SetRowNumber(R);
  // Each coordinate cell gets an item even though it is blank; btnCopyPointClick writes into these
  // items without testing them.
  for (int c = 1; c <= 3; ++c) StringGrid->setItem(R, c, new QTableWidgetItem());
  FFilling = false;
  ApplyEdits();
}

// Takes vertex Number, counted from 1, out of the listed polygons and closes the gap in the
// numbering. Deleting vertex 3 turns "1,3,5" into "1,4": 3 is dropped and 5 moves down. A polygon
// left without numbers stays in the list as an empty item, which ApplyEdits skips. Nothing is
// applied here; the caller does that once the row is gone too.
void TPolyForm::RemoveVertexFromPolygons(int32_t Number) {
  if (Panel2->isHidden()) return;
  FFilling = true;
  for (int i = 0; i < ListView->count(); ++i) {
    std::vector<int32_t> Kept;
    for (int32_t V : Numbers(ListView->item(i)->text().toStdString()))
      if (V != Number) Kept.push_back(V > Number ? V - 1 : V);
    ListView->item(i)->setText(QString::fromStdString(Join(Kept)));
  }
  FFilling = false;
}

void TPolyForm::btnDeleteClick() {
  if (!btnDelete->isEnabled() || StringGrid->isHidden()) return;
  const int R = StringGrid->currentRow();
  if (R < 0) return;
  // The row index counts from 0, the polygon numbers from 1.
  RemoveVertexFromPolygons(R + 1);
  // Raised only now, since RemoveVertexFromPolygons lowers the flag on its way out.
  FFilling = true;
  if (StringGrid->rowCount() > 1) {
    StringGrid->removeRow(R);
    // The rows below the removed one moved up and still show their old numbers.
    for (int r = R; r < StringGrid->rowCount(); ++r) SetRowNumber(r);
    // The row that took the deleted place becomes current, or the new last row if the deleted one
    // was last.
    StringGrid->setCurrentCell(std::min(R, StringGrid->rowCount() - 1), 1);
  } else {
    // The last vertex leaves a blank row behind a hidden table, the state that ApplyEdits reads as
    // no vertices.
    for (int c = 1; c <= 3; ++c) StringGrid->setItem(0, c, new QTableWidgetItem());
    StringGrid->hide();
    Panel4->show();
  }
  FFilling = false;
  ApplyEdits();
}

void TPolyForm::btnCopyPointClick() {
  // The source row is taken before a row is added and the current cell moves. It is -1 with no
  // vertices or no current row, and the click then only adds a blank vertex.
  const int From = StringGrid->isHidden() ? -1 : StringGrid->currentRow();
  btnAddClick();
  const int To = StringGrid->rowCount() - 1;
  StringGrid->setCurrentCell(To, 1);
  if (From < 0) return;
  FFilling = true;
  for (int c = 1; c <= 3; ++c)
    StringGrid->item(To, c)->setText(StringGrid->item(From, c) ? StringGrid->item(From, c)->text()
                                                               : QString());
  FFilling = false;
  // btnAddClick has already applied the new vertex with blank coordinates, so the copied texts
  // need a second pass.
  ApplyEdits();
}

void TPolyForm::btnPolyAddClick() {
  // A polygon refers to vertices by number, so there must be a vertex first.
  if (StringGrid->isHidden()) return;
  FFilling = true;
  ListView->show();
  NoPolygons->hide();
  // The new item is empty and is not applied yet. It becomes a face once it is given vertex
  // numbers, because ApplyEdits skips items without any.
  auto* I = new QListWidgetItem(QString(), ListView);
  I->setFlags(I->flags() | Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
  I->setCheckState(Qt::Unchecked);
  ListView->setCurrentItem(I);
  FFilling = false;
}

void TPolyForm::btnPolyDeleteClick() {
  QListWidgetItem* I = ListView->currentItem();
  if (I == nullptr) return;
  // Deleting a list item also takes it out of its QListWidget, so the count below is already the
  // new one.
  delete I;
  if (ListView->count() == 0) {
    ListView->hide();
    NoPolygons->show();
  }
  ApplyEdits();
}

void TPolyForm::btnConvertClick() {
  QListWidgetItem* I = ListView->currentItem();
  if (I == nullptr) return;
  auto V = Numbers(I->text().toStdString());
  // The same vertices are listed in the opposite direction, "1,2,3" becoming "3,2,1", which turns
  // the polygon's facing around.
  std::reverse(V.begin(), V.end());
  FFilling = true;
  I->setText(QString::fromStdString(Join(V)));
  FFilling = false;
  ApplyEdits();
}

// Reduces a typed caption to valid vertex numbers, then applies it. With 8 rows, "1, 9,x,3"
// becomes "1,3" and the message is shown once for both dropped entries. Repeated numbers are kept.
// An empty caption counts as one invalid entry.
void TPolyForm::ListViewEdited(QListWidgetItem* Item, const std::string& Text) {
  std::vector<int32_t> Kept;
  bool Removed = false;
  const int32_t Rows = StringGrid->rowCount();
  for (const auto& T : Entries(Text)) {
    int32_t V = 0;
    if (IntegerText(T, V) && V >= 1 && V <= Rows)
      Kept.push_back(V);
    else
      Removed = true;
  }
  if (Removed) ShowMessageBox(LoadString(682), mtInformation, {mbOK});
  // Writing the tidied caption raises itemChanged again; the flag stops that from calling this
  // method in a loop.
  FFilling = true;
  Item->setText(QString::fromStdString(Join(Kept)));
  FFilling = false;
  ApplyEdits();
}

void TPolyForm::SelectPickedPoint(TBasicElement* Point) {
  // The view numbers the vertices of the current element from 0.
  const auto* V = dynamic_cast<TSinglePoint*>(Point);
  const IPolRec* P = Params();
  // The index comes from the view and may not match the form, so it is tested against the element
  // and against the table, whose row count can differ until edits are applied.
  if (V == nullptr || P == nullptr || V->Index < 0 || V->Index >= int32_t(P->Vertices.size()) ||
      V->Index >= StringGrid->rowCount())
    return;
  // The parameters page is brought up first, since the table takes the focus below only if it is
  // visible.
  Editor()->pcGE->setCurrentWidget(Editor()->tsParameters);
  StringGrid->setCurrentCell(V->Index, 1);
  if (StringGrid->isVisible() && StringGrid->isEnabled()) StringGrid->setFocus();
}

// Lets a drag select whole rows. A press stores the anchor row and the edit triggers, moves select
// from the anchor to the pointer, and the release puts the triggers back. Only mouse events may be
// passed in, because the event is cast before its type is looked at.
bool TPolyForm::GridMouse(QEvent* Event) {
  const auto* M = static_cast<QMouseEvent*>(Event);
  // The row is -1 when the pointer is below the last row.
  const int Row = StringGrid->rowAt(int(M->position().y()));
  switch (Event->type()) {
    case QEvent::MouseButtonPress:
      // A press starts a row drag with the cell editing off.
      RowDrag = true;
      DragAnchorRow = DragEndRow = Row;
      SavedEditTriggers = int(StringGrid->editTriggers());
      StringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
      return false;
    case QEvent::MouseMove: {
      if (!RowDrag) return false;
      // Moves within the same row or outside the rows keep the selection but are still taken, so
      // the table does not start a selection of its own.
      if (Row < 0 || Row == DragEndRow) return true;
      DragEndRow = Row;
      StringGrid->clearSelection();
      if (Row == DragAnchorRow || DragAnchorRow < 0) {
        // Back on the anchor row: the current cell alone.
        const int Col = std::max(StringGrid->currentColumn(), 1);
        StringGrid->setCurrentCell(Row, Col);
      } else {
        // All four columns of the rows from the anchor to the pointer.
        StringGrid->setRangeSelected(QTableWidgetSelectionRange(std::min(Row, DragAnchorRow), 0,
                                                                std::max(Row, DragAnchorRow), 3),
                                     true);
      }
      return true;
    }
    case QEvent::MouseButtonRelease:
      if (!RowDrag) return false;
      RowDrag = false;
      StringGrid->setEditTriggers(QAbstractItemView::EditTriggers(SavedEditTriggers));
      // A current cell before the first coordinate cell goes to column 1, row 0.
      if (StringGrid->rowCount() > 0 &&
          (StringGrid->currentRow() < 0 || StringGrid->currentColumn() < 1)) {
        // NoUpdate moves the current cell without touching the selection, so the rows just dragged
        // over stay selected.
        StringGrid->setCurrentCell(std::max(StringGrid->currentRow(), 0), 1,
                                   QItemSelectionModel::NoUpdate);
      }
      // The table ends its own press; the rows chosen stay selected.
      return false;
    default:
      return false;
  }
}

// Viewport mouse events go to GridMouse and the other viewport events pass untouched. For the
// table and the list, shortcuts are handled first, then column widths, list navigation and the
// applying of edits on loss of focus. True means the widget never sees the event.
bool TPolyForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == GridViewport) {
    const QEvent::Type T = Event->type();
    if (T == QEvent::MouseButtonPress || T == QEvent::MouseMove || T == QEvent::MouseButtonRelease)
      return GridMouse(Event);
    return false;
  }
  if (Event->type() == QEvent::KeyPress) {
    auto* K = static_cast<QKeyEvent*>(Event);
    const bool Ctrl = K->modifiers() & Qt::ControlModifier;
    if (Watched == StringGrid) {
      if ((K->key() == Qt::Key_Insert && K->modifiers() == Qt::NoModifier) ||
          (Ctrl && K->key() == Qt::Key_Plus)) {
        btnAddClick();
        return true;
      }
      // While deletion is disabled the key is not taken and goes on to the base class.
      if (Ctrl && K->key() == Qt::Key_Minus && btnDelete->isEnabled()) {
        btnDeleteClick();
        return true;
      }
      if (Ctrl && K->key() == Qt::Key_C) {
        btnCopyPointClick();
        return true;
      }
    }
    if (Watched == ListView && Ctrl) {
      if (K->key() == Qt::Key_Plus) {
        btnPolyAddClick();
        return true;
      }
      if (K->key() == Qt::Key_Minus) {
        btnPolyDeleteClick();
        return true;
      }
    }
  }
  if (Event->type() == QEvent::Resize && Watched == StringGrid) {
    // The three coordinate columns share the width left by the numbers.
    const int W = (StringGrid->viewport()->width() - StringGrid->columnWidth(0) - 1) / 3;
    for (int c = 1; c <= 3; ++c) StringGrid->setColumnWidth(c, std::max(W, 20));
  }
  if (Event->type() == QEvent::KeyPress && Watched == ListView) {
    auto* K = static_cast<QKeyEvent*>(Event);
    if (!(K->modifiers() & Qt::ControlModifier)) {
      const int Key = K->key();
      const int Row = ListView->currentRow();
      if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
        if (ListView->currentItem()) ListView->editItem(ListView->currentItem());
        return true;
      }
      if (Key == Qt::Key_Up || Key == Qt::Key_Down) {
        // The arrows move to the neighbouring polygon and open it for editing at once. At either
        // end of the list nothing moves, but the key is still taken.
        const int Next = Row + (Key == Qt::Key_Up ? -1 : 1);
        if (Next >= 0 && Next < ListView->count()) {
          ListView->setCurrentRow(Next);
          ListView->editItem(ListView->item(Next));
        }
        return true;
      }
      // The keys of typing vertex numbers pass; any other is swallowed.
      const bool Passes = Key == Qt::Key_Backspace || Key == Qt::Key_Tab || Key == Qt::Key_Delete ||
                          Key == Qt::Key_End || Key == Qt::Key_Home || Key == Qt::Key_Left ||
                          Key == Qt::Key_Right || Key == Qt::Key_Comma ||
                          (Key >= Qt::Key_0 && Key <= Qt::Key_9);
      if (!Passes) return true;
    }
  }
  // Leaving the table or the list writes what has not been applied yet. Without differences the
  // element is not marked modified.
  if (Event->type() == QEvent::FocusOut && (Watched == ListView || Watched == StringGrid))
    ApplyEdits();
  return TGEDetailForm::eventFilter(Watched, Event);
}
