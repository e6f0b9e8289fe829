/*
 * Works on copies of the host's macros, so cancelling leaves the originals as they were. The host
 * fills AllIdentifiers and calls SetMacros before the window is shown, because the first show asks
 * for identifiers at once when there is no macro. ShowMacro rebuilds the grid from the copy that
 * Current points to, and CommitCell writes typed numbers back into it. The combo index, Current
 * and the position in Macros must therefore agree. Closing runs through done, which turns Accepted
 * into the dialog's result.
 */
#include "elementbase/ui/IdentMacrForm.h"
#include "platform/QtText.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/LangTable.h"
#include "foundation/ui/DualListDialog.h"
#include "foundation/ui/IconsDataModule.h"
#include "foundation/ui/StringEdit.h"
#include "foundation/ui/UiText.h"
#include "foundation/ui/VXComps.h"
#include "platform/Messages.h"
#include "platform/Text.h"

namespace {

// CommitCell reads this text back with ParseFloat, so the two have to accept the same number
// format.
QString ValueText(double v) { return Q(FormatFloat(v, 12)); }

// A fixed cell of the grid: shaded, not editable.
QTableWidgetItem* FixedItem(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  // Leaving out the editable flag keeps names and headings fixed even though the grid opens an
  // editor on any trigger.
  item->setFlags(Qt::ItemIsEnabled);
  item->setBackground(QColor(0, 255, 255));  // aqua
  return item;
}

}  // namespace

TIdentMacrosForm::TIdentMacrosForm(QWidget* parent) : QDialog(parent) {
  setObjectName("IdentMacrosForm");
  setWindowTitle(QString::fromUtf8("Макросы идентификаторов"));
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

  Panel1 = new QFrame(this);
  Panel1->setObjectName("Panel1");
  Label1 = new QLabel(QString::fromUtf8("Макрос"), Panel1);
  Label1->setObjectName("Label1");
  btnAddMacros =
      SpeedButton(Panel1, "btnAddMacros", "Добавить макрос", QStyle::SP_FileDialogNewFolder);
  btnDeleteMacros = SpeedButton(Panel1, "btnDeleteMacros", "Удалить макрос", QStyle::SP_TrashIcon);
  btnIdentList = SpeedButton(Panel1, "btnIdentList", "Список идентификаторов в макросе",
                             QStyle::SP_FileDialogDetailedView);
  cbCurrentMacrosName = new QComboBox(Panel1);
  cbCurrentMacrosName->setObjectName("cbCurrentMacrosName");
  cbCurrentMacrosName->setToolTip(QString::fromUtf8("Текущий макрос"));
  cbCurrentMacrosName->setEditable(true);
  // Typed text renames the current macro. Any other policy would let Enter add an entry to the
  // list, and entry i would no longer stand for macro i.
  cbCurrentMacrosName->setInsertPolicy(QComboBox::NoInsert);
  cbCurrentMacrosName->setMinimumWidth(200);
  auto* top = new QHBoxLayout(Panel1);
  top->setContentsMargins(4, 2, 4, 2);
  top->addWidget(Label1);
  top->addWidget(cbCurrentMacrosName);
  top->addWidget(btnAddMacros);
  top->addWidget(btnDeleteMacros);
  top->addWidget(btnIdentList);
  top->addStretch();

  StringGrid = new QTableWidget(3, 3, this);
  StringGrid->setObjectName("StringGrid");
  StringGrid->horizontalHeader()->hide();
  StringGrid->verticalHeader()->hide();
  StringGrid->horizontalHeader()->setDefaultSectionSize(200);
  StringGrid->verticalHeader()->setDefaultSectionSize(20);
  StringGrid->setEditTriggers(QAbstractItemView::AllEditTriggers);
  StringGrid->setSelectionMode(QAbstractItemView::ContiguousSelection);
  StringGrid->setTabKeyNavigation(true);
  StringGrid->setFrameShadow(QFrame::Plain);
  StringGrid->setMinimumSize(480, 200);

  Panel2 = new QFrame(this);
  Panel2->setObjectName("Panel2");
  btnOK = new QPushButton(QString::fromUtf8("Принять"), Panel2);
  btnOK->setObjectName("btnOK");
  BtnCancel = new QPushButton(QString::fromUtf8("Отменить"), Panel2);
  BtnCancel->setObjectName("BtnCancel");
  // Inside a QDialog, Enter presses an auto-default button. With that turned off, Enter in the
  // name field or the grid finishes the edit instead of closing the window.
  btnOK->setAutoDefault(false);
  BtnCancel->setAutoDefault(false);
  auto* bottom = new QHBoxLayout(Panel2);
  bottom->setContentsMargins(4, 2, 4, 2);
  bottom->addStretch();
  bottom->addWidget(btnOK);
  bottom->addWidget(BtnCancel);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Panel1);
  layout->addWidget(StringGrid, 1);
  layout->addWidget(Panel2);

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName("PopupMenu1");
  miRename = PopupMenu1->addAction(QString::fromUtf8("Переименовать..."));
  miRename->setObjectName("miRename");
  miAddMacrosValue = PopupMenu1->addAction(QString::fromUtf8("Добавить значение..."));
  miAddMacrosValue->setObjectName("miAddMacrosValue");
  N3 = PopupMenu1->addAction(QString::fromUtf8("Удалить значение"));
  N3->setObjectName("N3");
  N4 = PopupMenu1->addAction(QString::fromUtf8("Отождествленные идентификаторы..."));
  N4->setObjectName("N4");
  N4->setVisible(false);

  DualListDialog = new TDualListDialog(this);
  DualListDialog->Sorted = true;
  DualListDialog->Title = QString::fromUtf8("Выбор идентификаторов");
  DualListDialog->Label1Caption = QString::fromUtf8("&Весь список");
  DualListDialog->Label2Caption = QString::fromUtf8("&Включены в макрос");
  DualListDialog->ShowHelp = false;

  connect(btnOK, &QPushButton::clicked, this, &TIdentMacrosForm::btnOKClick);
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnAddMacros, &QToolButton::clicked, this, &TIdentMacrosForm::btnAddMacrosClick);
  connect(btnDeleteMacros, &QToolButton::clicked, this, &TIdentMacrosForm::btnDeleteMacrosClick);
  connect(btnIdentList, &QToolButton::clicked, this, &TIdentMacrosForm::btnIdentListClick);
  // activated comes from a user's choice and not from setCurrentIndex, so ShowMacro and FillCombo
  // can move the combo without coming back here.
  connect(cbCurrentMacrosName, QOverload<int>::of(&QComboBox::activated), this,
          &TIdentMacrosForm::cbCurrentMacrosNameClick);
  // Leaving the field and Enter both end in editingFinished.
  connect(cbCurrentMacrosName->lineEdit(), &QLineEdit::editingFinished, this,
          &TIdentMacrosForm::cbCurrentMacrosNameExit);
  // itemChanged also reports changes made by code. StringGridSetEditText drops those made while
  // FShowing is set or in the fixed row and column.
  connect(StringGrid, &QTableWidget::itemChanged, this,
          [this](QTableWidgetItem* item) { StringGridSetEditText(item->column(), item->row()); });
  connect(miRename, &QAction::triggered, this, &TIdentMacrosForm::miRenameClick);
  connect(miAddMacrosValue, &QAction::triggered, this, &TIdentMacrosForm::miAddMacrosValueClick);
  // Mouse presses arrive at the viewport, while focus and key events arrive at the grid itself, so
  // both need the filter.
  StringGrid->viewport()->installEventFilter(this);
  StringGrid->installEventFilter(this);
  // Runs last because it writes to DualListDialog, replacing the captions set above with the texts
  // from the string table.
  FormCreate();
}

TIdentMacrosForm::~TIdentMacrosForm() {
  // The child widgets are deleted by the base destructor, after this class's part is gone. Their
  // last events must not reach this filter.
  StringGrid->removeEventFilter(this);
  StringGrid->viewport()->removeEventFilter(this);
}

void TIdentMacrosForm::FormCreate() {
  DualListDialog->CancelCaption = Q(LoadString(852));
  DualListDialog->HelpCaption = Q(LoadString(853));
  DualListDialog->Label1Caption = Q(LoadString(854));
  DualListDialog->Label2Caption = Q(LoadString(855));
  DualListDialog->Title = Q(LoadString(856));
  Macros.Clear();
  Accepted = false;
  CloseAtPaint = false;
  if (IconsDataModule) setWindowIcon(IconsDataModule->Icon(11));
}

// An index outside the list gives nullptr, and callers use that as the test for "no such macro",
// also after the list was emptied.
TIdentMacros* TIdentMacrosForm::Macro(int32_t I) const {
  return I >= 0 && I < Macros.Count() ? static_cast<TIdentMacros*>(Macros.Get(I)) : nullptr;
}

void TIdentMacrosForm::SetMacros(const TOOList& List) {
  for (int32_t i = 0; i < List.Count(); ++i) {
    auto* copy = new TIdentMacros;
    // Deep copies keep edits away from the host's list until it takes Macros over. They are added
    // to what Macros already holds.
    copy->Assign(*static_cast<const TIdentMacros*>(List.Get(i)));
    Macros.Add(copy);
  }
  FillCombo();
  if (Macros.Count() > 0) ShowMacro(0);
}

void TIdentMacrosForm::FillCombo() {
  // Clearing also loses the combo's selection, so callers follow with ShowMacro, which sets the
  // index again.
  cbCurrentMacrosName->clear();
  for (int32_t i = 0; i < Macros.Count(); ++i) cbCurrentMacrosName->addItem(Q(Macro(i)->Name));
}

void TIdentMacrosForm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // A dialog can receive several show events. The start-up steps belong to the first one, or a
  // later show would jump back to macro 0.
  if (!FShown) {
    FShown = true;
    FormShow();
  }
}

void TIdentMacrosForm::FormShow() {
  if (Macros.Count() == 0) {
    // With nothing to edit, one empty macro is created and shown first, because btnIdentListClick
    // works on the current macro.
    Macros.Add(new TIdentMacros);
    FillCombo();
    ShowMacro(0);
    btnIdentListClick();
    // Refusing to choose identifiers deletes the new macro inside btnIdentListClick, so Macro(0)
    // can be null here.
    if (TIdentMacros* m = Macro(0)) cbCurrentMacrosName->setEditText(Q(m->Name));
  }
  if (Macros.Count() > 0) ShowMacro(0);
  AutoSizeColumns();
}

void TIdentMacrosForm::paintEvent(QPaintEvent* e) {
  QDialog::paintEvent(e);
  FormPaint();
}

void TIdentMacrosForm::FormPaint() {
  // Queued, so the window closes from the event loop and not in the middle of its own painting.
  if (CloseAtPaint) QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

// Rebuilds the grid for macro K and makes it current; a K out of range changes nothing. Row 0 and
// column 0 hold names, so cell (r, c) shows Values[c - 1][r - 1]. With 2 identifiers and 3 value
// sets the grid is 3 by 4, and cell (2, 3) shows Values[2][1].
void TIdentMacrosForm::ShowMacro(int32_t K) {
  TIdentMacros* m = Macro(K);
  if (!m) return;
  Current = K;
  // Filling the cells raises itemChanged. Without this flag each new item would be committed back
  // into the macro while the grid is half built.
  FShowing = true;
  StringGrid->clear();
  StringGrid->setRowCount(m->IdentifierCount() + 1);
  StringGrid->setColumnCount(m->ValueCount() + 1);
  StringGrid->setItem(0, 0, FixedItem(QString()));
  for (int32_t i = 0; i < m->IdentifierCount(); ++i)
    StringGrid->setItem(i + 1, 0, FixedItem(Q(m->Identifiers[i])));
  for (int32_t k = 0; k < m->ValueCount(); ++k) {
    StringGrid->setItem(0, k + 1, FixedItem(Q(m->ValueNames[k])));
    for (int32_t i = 0; i < m->IdentifierCount(); ++i) {
      // A value set can be shorter than the identifier list; its missing entries are shown as 0.
      const double v = static_cast<size_t>(i) < m->Values[k].size() ? m->Values[k][i] : 0.0;
      StringGrid->setItem(i + 1, k + 1, new QTableWidgetItem(ValueText(v)));
    }
  }
  FShowing = false;
  cbCurrentMacrosName->setCurrentIndex(K);
}

// Lets the user pick the identifiers of M and returns whether the dialog was accepted. Cancelling
// leaves M unchanged, and accepting may leave it empty, so callers check IdentifierCount
// themselves. The grid is not rebuilt here; callers do that with ShowMacro.
bool TIdentMacrosForm::ChooseIdentifiers(TIdentMacros* M) {
  if (!M) return false;
  QStringList right, left;
  for (const std::string& n : M->Identifiers) right << Q(n);
  for (const TNamedIdentifier& a : AllIdentifiers) {
    const QString n = Q(a.Name);
    // Names are compared without regard to case, so "Mass" in the macro keeps "mass" out of the
    // list of free identifiers.
    if (!right.contains(n, Qt::CaseInsensitive)) left << n;
  }
  DualListDialog->Label2Caption = Q(M->Name);
  DualListDialog->Items1 = left;
  DualListDialog->Items2 = right;
  const bool ok = DualListDialog->Execute();
  if (ok) {
    TStrings names;
    for (const QString& n : DualListDialog->Items2) names.push_back(n.toStdString());
    M->SetIdentifiers(names, AllIdentifiers);
  }
  AutoSizeColumns();
  return ok;
}

// Repeats the choice until the current macro has identifiers or the user gives up. Cancelling the
// choice for a macro that already has some simply shows it again.
void TIdentMacrosForm::btnIdentListClick() {
  for (;;) {
    TIdentMacros* m = CurrentMacro();
    if (!m) return;
    ChooseIdentifiers(m);
    if (m->IdentifierCount() > 0) {
      ShowMacro(Current);
      AutoSizeColumns();
      return;
    }
    const int32_t answer = ShowMessageBox(FormatUiText(LoadString(818), {m->Name}), mtConfirmation,
                                          TMsgDlgButtons{mbYes, mbNo});
    if (answer == mrYes) continue;
    // No second question, since the user has just answered. If this was the last macro,
    // DeleteMacro sets Accepted and queues a close of its own.
    DeleteMacro(false);
    CloseAtPaint = true;
    // Forces a paint event, which is where CloseAtPaint is acted on.
    update();
    return;
  }
}

void TIdentMacrosForm::btnAddMacrosClick() {
  TStrings names;
  for (int i = 0; i < cbCurrentMacrosName->count(); ++i)
    names.push_back(cbCurrentMacrosName->itemText(i).toStdString());
  auto* m = new TIdentMacros;
  UniqueName(names, LoadString(821), m->Name);
  // Macros owns the new macro from here on, so giving up below has to take it out of the list
  // again.
  Macros.Add(m);
  Current = Macros.Count() - 1;
  bool keep = false;
  for (;;) {
    if (!ChooseIdentifiers(m)) break;
    if (m->IdentifierCount() > 0) {
      keep = true;
      break;
    }
    if (ShowMessageBox(FormatUiText(LoadString(818), {m->Name}), mtInformation,
                       TMsgDlgButtons{mbYes, mbNo}) != mrYes)
      break;
  }
  if (!keep) Macros.Remove(m);
  FillCombo();
  // Shows the new macro, or the last remaining one if it was dropped. Either way Current is set
  // again, as it pointed at the added entry.
  ShowMacro(Macros.Count() - 1);
  AutoSizeColumns();
}

void TIdentMacrosForm::btnDeleteMacrosClick() { DeleteMacro(true); }

// Removes the macro selected in the combo. The last one is a special case: the list is emptied and
// the window closes as accepted, so the host receives an empty list. Ask is false when the user
// has already agreed.
void TIdentMacrosForm::DeleteMacro(bool Ask) {
  if (Macros.Count() <= 1) {
    if (Ask &&
        ShowMessageBox(LoadString(819), mtConfirmation, TMsgDlgButtons{mbOK, mbCancel}) != mrOk)
      return;
    Macros.Clear();
    Accepted = true;
    // Queued: this may run while the window is still being shown, before
    // its modal loop runs.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    return;
  }
  if (Ask && ShowMessageBox(
                 FormatUiText(LoadString(820), {cbCurrentMacrosName->currentText().toStdString()}),
                 mtConfirmation, TMsgDlgButtons{mbOK, mbCancel}) != mrOk)
    return;
  int32_t index = cbCurrentMacrosName->currentIndex();
  // The combo may have no selected entry; the macro shown in the grid is then the one meant.
  if (index < 0) index = Current;
  if (TIdentMacros* m = Macro(index)) Macros.Remove(m);
  FillCombo();
  // The macro after the deleted one moves into its index. With three macros, deleting index 0
  // shows the old index 1, while deleting index 2 leaves a count of 2 and shows index 1.
  ShowMacro(Current < Macros.Count() ? Current : Macros.Count() - 1);
}

// Writes one cell into the current macro. Row and Col are grid positions, so both start at 1 for
// values. Positions outside the values count as nothing to do and return true; false means the
// text is not a number, in which case the macro keeps its old value.
bool TIdentMacrosForm::CommitCell(int32_t Row, int32_t Col) {
  TIdentMacros* m = CurrentMacro();
  if (!m || Row < 1 || Col < 1 || Row > m->IdentifierCount() || Col > m->ValueCount()) return true;
  QTableWidgetItem* item = StringGrid->item(Row, Col);
  if (!item) return true;
  double v = 0;
  if (!ParseFloat(item->text().toStdString(), v)) {
    ShowMessageBox(LoadString(189), mtError, TMsgDlgButtons{mbOK});
    if (StringGrid->isVisible()) {
      StringGrid->setFocus();
      StringGrid->setCurrentCell(Row, Col);
    }
    return false;
  }
  m->Values[Col - 1][Row - 1] = v;
  return true;
}

void TIdentMacrosForm::AutoSizeColumns() {
  const QFontMetrics fm(StringGrid->font());
  // Column 0 is skipped and keeps its width, so the identifier names do not shift as values
  // change.
  for (int c = 1; c < StringGrid->columnCount(); ++c) {
    int w = 0;
    for (int r = 0; r < StringGrid->rowCount(); ++r)
      if (const QTableWidgetItem* item = StringGrid->item(r, c))
        w = std::max(w, fm.horizontalAdvance(item->text()));
    StringGrid->setColumnWidth(c, w + 10);
  }
}

void TIdentMacrosForm::btnOKClick() {
  Accepted = true;
  // close() makes QDialog call reject(), so Accepted must be set first for done to see it.
  close();
}

void TIdentMacrosForm::done(int r) {
  (void)r;
  // The code passed in is ignored because OK, too, arrives here as a rejection. Accepted alone
  // decides between mrOk and mrCancel.
  QDialog::done(Accepted ? mrOk : mrCancel);
}

void TIdentMacrosForm::cbCurrentMacrosNameClick() {
  const int index = cbCurrentMacrosName->currentIndex();
  if (index < 0) {
    cbCurrentMacrosName->setCurrentIndex(Current);
    return;
  }
  if (index != Current) ShowMacro(index);
  cbCurrentMacrosName->setEditText(cbCurrentMacrosName->itemText(index));
}

void TIdentMacrosForm::cbCurrentMacrosNameExit() {
  TIdentMacros* m = CurrentMacro();
  if (!m) return;
  const QString text = cbCurrentMacrosName->currentText();
  m->Name = text.toStdString();
  // Keeps the entry in the drop-down list equal to the macro's name; btnAddMacrosClick builds its
  // list of taken names from these entries.
  if (cbCurrentMacrosName->itemText(Current) != text)
    cbCurrentMacrosName->setItemText(Current, text);
}

void TIdentMacrosForm::cbCurrentMacrosNameKeyDown(int Key) {
  if (Key == Qt::Key_Return || Key == Qt::Key_Enter) cbCurrentMacrosNameExit();
}

void TIdentMacrosForm::StringGridMouseDown(Qt::MouseButton Button, int32_t Row, int32_t Col,
                                           const QPoint& Global) {
  // Runs before the grid handles the press, while CurRow and CurCol still name the cell being
  // left. A press outside the cells stores -1 in both, which CommitCell later ignores.
  CommitCell(CurRow, CurCol);
  CurCol = Col;
  CurRow = Row;
  if (Button == Qt::RightButton && Row >= 0 && Col >= 0) PopupMenu1->popup(Global);
}

void TIdentMacrosForm::StringGridSetEditText(int32_t Col, int32_t Row) {
  if (FShowing || Col < 1 || Row < 1) return;
  // A refused number leaves the widths alone until the cell holds a valid one.
  if (CommitCell(Row, Col)) AutoSizeColumns();
}

void TIdentMacrosForm::StringGridExit() {
  if (StringGrid->currentRow() >= 0)
    CommitCell(StringGrid->currentRow(), StringGrid->currentColumn());
}

void TIdentMacrosForm::StringGridKeyDown(int Key) {
  if (Key == Qt::Key_Return || Key == Qt::Key_Enter)
    CommitCell(StringGrid->currentRow(), StringGrid->currentColumn());
}

void TIdentMacrosForm::miRenameClick() {
  TIdentMacros* m = CurrentMacro();
  if (!m) return;
  TStringEdit edit;
  // The column of the last mouse press decides what is renamed: a value column renames its value
  // set, while column 0 renames the macro.
  if (CurCol > 0 && CurCol <= m->ValueCount()) {
    edit.SetCaption(LoadString(823));
    edit.Text = m->ValueNames[CurCol - 1];
    edit.Execute();
    m->ValueNames[CurCol - 1] = edit.Text;
    if (QTableWidgetItem* item = StringGrid->item(0, CurCol)) item->setText(Q(edit.Text));
  } else {
    edit.SetCaption(LoadString(822));
    edit.Text = m->Name;
    edit.Execute();
    m->Name = edit.Text;
    cbCurrentMacrosName->setItemText(Current, Q(edit.Text));
    cbCurrentMacrosName->setEditText(Q(edit.Text));
  }
  AutoSizeColumns();
}

void TIdentMacrosForm::miAddMacrosValueClick() {
  TIdentMacros* m = CurrentMacro();
  if (!m) return;
  // The new value set starts as a copy of the pressed column, or of the last one if no value
  // column was pressed. With CurCol 2, source is 1; with no value sets it is -1 and the new set is
  // filled with zeros.
  const int32_t source = CurCol > 0 && CurCol <= m->ValueCount() ? CurCol - 1 : m->ValueCount() - 1;
  std::vector<double> values =
      source >= 0 ? m->Values[source] : std::vector<double>(m->Identifiers.size(), 0.0);
  std::string name;
  UniqueName(m->ValueNames, LoadString(335), name);
  // ValueNames and Values are indexed together in ShowMacro, so they must grow together.
  m->ValueNames.push_back(name);
  m->Values.push_back(std::move(values));
  ShowMacro(Current);
  StringGrid->setColumnWidth(StringGrid->columnCount() - 1, StringGrid->columnWidth(1));
  AutoSizeColumns();
}

bool TIdentMacrosForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == StringGrid->viewport() && event->type() == QEvent::MouseButtonPress) {
    auto* me = static_cast<QMouseEvent*>(event);
    const QModelIndex index = StringGrid->indexAt(me->position().toPoint());
    StringGridMouseDown(me->button(), index.isValid() ? index.row() : -1,
                        index.isValid() ? index.column() : -1, me->globalPosition().toPoint());
  } else if (watched == StringGrid && event->type() == QEvent::FocusOut) {
    StringGridExit();
  } else if (watched == StringGrid && event->type() == QEvent::KeyPress) {
    StringGridKeyDown(static_cast<QKeyEvent*>(event)->key());
  }
  // The handlers above only look on; the event still goes to the grid, which needs it to select
  // and edit.
  return QDialog::eventFilter(watched, event);
}
