/*
 * Shows a list of identifiers in a three-column table and writes the names, values and comments
 * back when the window closes. SetItems copies the items into the cells, and from then on edits
 * live only in the cells. Moving to another cell checks the one left, through currentChanged,
 * OnLeaveCell and ValidateCell; closing goes through done to FormClose, which may refuse and keep
 * the window open. The form's own row numbers start at 1 below the headings, while the table's
 * start at 0. The items and the model are borrowed and must outlive the closing.
 */
#include "input/model_ext/ui/NewSymbolsFrm.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "elementbase/ReadUtil.h"
#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "foundation/Translator.h"
#include "input/model_ext/ModelNames.h"
#include "model/VXObject.h"
#include "platform/Messages.h"
#include "platform/Text.h"

namespace {

constexpr int kMinLastColumn = 40;

// A value cell's text as a number: empty is 0; false when it does not read.
bool ReadCellNumber(const std::string& Text, double& Value) {
  if (Text.empty()) {
    Value = 0;
    return true;
  }
  double v = 0;
  if (!ParseFloat(Text, v) || !std::isfinite(v)) return false;
  Value = v;
  return true;
}

void Tell(int32_t Text, const std::string& Arg) {
  ShowMessageBox(FormatText(LoadString(Text), {Arg}), mtCustom, {mbOK});
}

}  // namespace

// FormClose calls this before it reads any cell; otherwise text still being typed in an open
// editor would be missed.
void TSymbolGrid::CommitOpenEditor() {
  // Cell editors are children of the viewport; commitData passes over any
  // other widget.
  for (QWidget* w : viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (w->isVisible()) commitData(w);
}

void TSymbolGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableWidget::currentChanged(current, previous);  // commits the editor of the cell left
  // FReverting is set while a move is being undone: setCurrentIndex below re-enters this method,
  // and without the flag the cell just entered would be checked too. An invalid previous means
  // that no cell was current before.
  if (FReverting || !previous.isValid() || !OnLeaveCell) return;
  if (previous == current) return;
  if (!OnLeaveCell(previous.row(), previous.column())) {
    FReverting = true;
    selectionModel()->setCurrentIndex(previous, QItemSelectionModel::ClearAndSelect);
    FReverting = false;
  }
}

TNewSymbolsFrm::TNewSymbolsFrm(QWidget* parent) : QDialog(parent) {
  setObjectName("NewSymbolsFrm");
  setWindowTitle(QString::fromUtf8("Инициализация численных знеачений"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  StringGrid = new TSymbolGrid(this);
  StringGrid->setObjectName("StringGrid");
  lay->addWidget(StringGrid, 1);
  Panel1 = new QWidget(this);
  Panel1->setObjectName("Panel1");
  Panel1->setFixedHeight(30);
  Button1 = new QPushButton(QString::fromUtf8("Применить"), Panel1);
  Button1->setObjectName("Button1");
  Button1->setGeometry(1, 3, 96, 25);
  Button1->setDefault(true);
  lay->addWidget(Panel1);
  connect(Button1, &QPushButton::clicked, this, &TNewSymbolsFrm::Button1Click);
  // The callback gets table row and column, while the check wants the column first and rows from
  // 1: table row 0, column 1 becomes (1, 1).
  StringGrid->OnLeaveCell = [this](int Row, int Col) { return StringGridSelectCell(Col, Row + 1); };
  StringGrid->installEventFilter(this);
  resize(483, 207);
  FormCreate();
}

// Runs at the end of the constructor and clears the items, the model, the rename flag and the
// callback, so the owner has to set these afterwards.
void TNewSymbolsFrm::FormCreate() {
  StringGrid->setColumnCount(3);
  StringGrid->setHorizontalHeaderLabels({QString::fromStdString(LoadString(736)),
                                         QString::fromStdString(LoadString(335)),
                                         QString::fromStdString(LoadString(408))});
  StringGrid->verticalHeader()->setVisible(false);
  StringGrid->verticalHeader()->setDefaultSectionSize(20);
  StringGrid->horizontalHeader()->setDefaultSectionSize(84);
  StringGrid->setColumnWidth(0, 84);
  StringGrid->setColumnWidth(1, 118);
  StringGrid->setColumnWidth(2, 258);
  StringGrid->setFrameShape(QFrame::NoFrame);
  StringGrid->setEditTriggers(QAbstractItemView::AllEditTriggers);
  StringGrid->setTabKeyNavigation(true);
  Items = nullptr;
  Model = nullptr;
  RenameAllowed = false;
  InitialNames.clear();
  OnRename = nullptr;
  StringGrid->setFocus();
}

int TNewSymbolsFrm::RowCount() const { return StringGrid->rowCount() + 1; }

std::string TNewSymbolsFrm::Cell(int Col, int Row) const {
  if (Row < 1) return StringGrid->horizontalHeaderItem(Col)->text().toStdString();
  const QTableWidgetItem* it = StringGrid->item(Row - 1, Col);
  return it ? it->text().toStdString() : std::string();
}

// Only rows from 1 can be written, as there is no branch for the headings here.
void TNewSymbolsFrm::SetCell(int Col, int Row, const std::string& Text) {
  QTableWidgetItem* it = StringGrid->item(Row - 1, Col);
  if (!it) {
    it = new QTableWidgetItem;
    StringGrid->setItem(Row - 1, Col, it);
  }
  it->setText(QString::fromStdString(Text));
}

// May be called before or after SetItems: rows already there are changed here, and later ones take
// the flag in SetItems.
void TNewSymbolsFrm::SetRenameAllowed(bool Value) {
  if (Value == RenameAllowed) return;
  RenameAllowed = Value;
  // The name column is a fixed column unless renaming is allowed.
  for (int r = 0; r < StringGrid->rowCount(); ++r) {
    QTableWidgetItem* it = StringGrid->item(r, 0);
    if (!it) continue;
    // Only the editable bit changes; the other flags of the item stay.
    it->setFlags(Value ? it->flags() | Qt::ItemIsEditable : it->flags() & ~Qt::ItemIsEditable);
    it->setBackground(Value ? QBrush() : QBrush(QColor(0xC0, 0xC0, 0xC0)));
  }
}

void TNewSymbolsFrm::SetModel(TVXObject* AModel) { Model = AModel; }

void TNewSymbolsFrm::SetItems(TList1* AItems) {
  Items = AItems;
  const int n = Items ? Items->Count() : 0;
  StringGrid->setRowCount(n);
  InitialNames.clear();
  for (int i = 0; i < n; ++i) {
    auto* id = static_cast<TIdentifier*>(Items->Get(i));
    SetCell(0, i + 1, id->Name);
    SetCell(1, i + 1, FloatToText(id->GetValue()));
    SetCell(2, i + 1, id->Comment);
    QTableWidgetItem* name = StringGrid->item(i, 0);
    if (!RenameAllowed) {
      name->setFlags(name->flags() & ~Qt::ItemIsEditable);
      name->setBackground(QColor(0xC0, 0xC0, 0xC0));
    }
    InitialNames.push_back(id->Name);
  }
  if (n > 0) StringGrid->setCurrentCell(0, 1);
}

int TNewSymbolsFrm::FCurCol() const { return StringGrid->currentColumn(); }
int TNewSymbolsFrm::FCurRow() const { return StringGrid->currentRow() + 1; }

bool TNewSymbolsFrm::ValidateCell(int Col, int Row) {
  // With no current cell FCurRow gives -1 + 1 = 0, so an empty table passes and the form can
  // close.
  if (Row < 1 || Col < 0) return true;
  const std::string c = Cell(Col, Row);
  bool ok = true;
  if (Col == 0) {
    if (!RenameAllowed) return true;
    // The checks do not exclude one another: a bad name can raise several messages in turn, one of
    // them for each other row with the same name.
    if (!IsIdentifierText(c)) {
      Tell(214, c);
      ok = false;
    }
    if (IsReservedWord(c) || IsExpressionConstant(c)) {
      Tell(212, c);
      ok = false;
    }
    for (int r = 1; r < RowCount(); ++r) {
      if (r != Row && AsciiSameText(Cell(0, r), c)) {
        Tell(737, c);
        ok = false;
      }
    }
  } else if (Col == 1) {
    double v;
    if (!ReadCellNumber(c, v)) {
      Tell(215, c);
      ok = false;
    }
  }
  return ok;
}

bool TNewSymbolsFrm::StringGridSelectCell(int ACol, int ARow) { return ValidateCell(ACol, ARow); }

void TNewSymbolsFrm::FormResize() {
  int sum = 0;
  for (int c = 0; c < StringGrid->columnCount(); ++c) sum += StringGrid->columnWidth(c);
  const int last = StringGrid->columnCount() - 1;
  // Qt draws the grid lines inside the cells, so only the widths count.
  const int width = StringGrid->columnWidth(last) + StringGrid->viewport()->width() - sum;
  // At the starting widths 84 + 118 + 258 = 460, a viewport of 483 gives the last column 258 + 483
  // - 460 = 281; a viewport of 200 would give -2, and the minimum of 40 is used.
  StringGrid->setColumnWidth(last, std::max(kMinLastColumn, width));
}

bool TNewSymbolsFrm::FormClose() {
  StringGrid->CommitOpenEditor();
  // The current cell has not been left yet, so no move has checked its latest text.
  if (!ValidateCell(FCurCol(), FCurRow())) return false;
  if (Items == nullptr) return true;
  const int n = std::min(Items->Count(), RowCount() - 1);
  // Every value is read first: a bad one stores nothing and keeps the form.
  std::vector<double> values(n);
  for (int r = 1; r <= n; ++r) {
    if (!ReadCellNumber(Cell(1, r), values[r - 1])) {
      ShowMessageBox(FormatText(LoadString(317), {Cell(1, r)}), mtError, {mbOK});
      return false;
    }
  }
  TIdentifierList* ids = Model ? Model->GetIdentifierList() : nullptr;
  bool present = false;
  for (int r = 1; r <= n; ++r) {
    auto* item = static_cast<TIdentifier*>(Items->Get(r - 1));
    if (ids && ids->FindByName(Cell(0, r))) present = true;
    item->Name = Cell(0, r);
    item->SetValue(values[r - 1]);
    item->Comment = Cell(2, r);
  }
  if (RenameAllowed && OnRename) {
    for (size_t i = 0; i < InitialNames.size() && static_cast<int>(i) + 1 < RowCount(); ++i) {
      const std::string now = Cell(0, static_cast<int>(i) + 1);
      // Runs after the items hold their new names. A change from x1 to X1 is stored but not
      // reported, as case does not count in this comparison.
      if (!AsciiSameText(InitialNames[i], now)) OnRename(InitialNames[i], now);
    }
  }
  if (present && ids) {
    for (int i = 0; i < Items->Count(); ++i) {
      auto* item = static_cast<TIdentifier*>(Items->Get(i));
      // A model identifier of the same name that is another object gets the value and comment; if
      // the item itself is in the model's list, it is already up to date.
      if (TIdentifier* found = ids->FindByName(item->Name); found && found != item) {
        found->SetValue(item->GetValue());
        found->Comment = item->Comment;
      }
    }
  }
  return true;
}

// close() ends in reject(), so the dialog's result is Rejected even after the values were stored;
// it does not tell whether the grid was accepted.
void TNewSymbolsFrm::Button1Click() { close(); }

// Returning without calling the base leaves the dialog open. Escape stores the grid just as the
// button does.
void TNewSymbolsFrm::done(int result) {
  // Every way of closing comes here: the button, Escape, Enter in the grid
  // and the window's close button.
  if (!FormClose()) return;
  QDialog::done(result);
}

void TNewSymbolsFrm::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  FormResize();
}

bool TNewSymbolsFrm::eventFilter(QObject* watched, QEvent* event) {
  // The grid is resized by the form's layout after the form itself.
  if (watched == StringGrid && event->type() == QEvent::Resize) {
    const bool r = QDialog::eventFilter(watched, event);
    // Queued, so that FormResize runs once the grid has handled this event and its viewport has
    // the new width.
    QMetaObject::invokeMethod(
        this, [this] { FormResize(); }, Qt::QueuedConnection);
    return r;
  }
  if (watched == StringGrid && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      close();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
