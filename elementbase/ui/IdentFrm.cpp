/*
 * Shows a list of identifiers in a four-column grid with tabs for its pages and lets the user add,
 * edit, delete, search and reorder them. Mode selects the behaviour: in modes 0 and 2 changes go
 * through EditIdentifier, in mode 1 number and comment cells are typed into directly and taken
 * over when the cell is left. Grid rows hold text alone, so IdentifierOfRow finds a row's
 * identifier by the name in column 0, and ShowPage must run after a change to the list. Tab 0 is
 * the whole list and tab n is List->Pages[n - 1]. Keys, mouse and focus events come in through
 * eventFilter, and results go out through the On... callbacks and the two hooks.
 */
#include "elementbase/ui/IdentFrm.h"
#include "platform/QtText.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDockWidget>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <charconv>
#include <cmath>

#include "elementbase/IdentifierFiles.h"
#include "foundation/FileUtils.h"
#include "foundation/Globals.h"
#include "foundation/Identifiers.h"
#include "foundation/KeyPolling.h"
#include "foundation/LangTable.h"
#include "foundation/ui/DualListDialog.h"
#include "foundation/ui/FileDialogs.h"
#include "foundation/ui/IconsDataModule.h"
#include "foundation/ui/IdenEditForm.h"
#include "foundation/ui/StringEdit.h"
#include "foundation/ui/UiText.h"
#include "foundation/ui/VXComps.h"
#include "platform/Messages.h"
#include "platform/Text.h"

// Called with List->Owner by OwnerChanged. It may stay empty, and a list without an owner is not
// reported.
std::function<void(TVXObject*)> IdentifierOwnerChangedHook;
// Takes the owner, the name to look for, its replacement and a report to fill, and returns a
// count. DelIdenExecute calls it twice: first with the name as its own replacement to learn the
// uses, then with the value as text to put the number in.
std::function<int32_t(TVXObject*, const std::string&, const std::string&, std::string&)>
    IdentifierUsesHook;

namespace {

// The menu owns the returned action. Without a key argument the sequence is empty and the action
// gets no shortcut.
QAction* MenuItem(QMenu* menu, const char* name, const char* text, const QKeySequence& key = {}) {
  QAction* a = menu->addAction(QString::fromUtf8(text));
  a->setObjectName(name);
  if (!key.isEmpty()) a->setShortcut(key);
  return a;
}

std::string GeneralText(double v, int digits) { return FormatFloat(v, digits); }

void Info(const std::string& text) { ShowMessageBox(text, mtInformation, TMsgDlgButtons{mbOK}); }

// The cells' editors send their keys past the form first, so that a cell
// being typed into keeps the grid's rules for typed characters.
class TIdentCellDelegate : public QStyledItemDelegate {
 public:
  TIdentCellDelegate(QObject* KeyFilter, QObject* Parent)
      : QStyledItemDelegate(Parent), FKeyFilter(KeyFilter) {}
  QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option,
                        const QModelIndex& Index) const override {
    QWidget* Editor = QStyledItemDelegate::createEditor(Parent, Option, Index);
    // The base class may give no editor for a cell, hence the test. With the filter in place,
    // eventFilter sees the keys typed into the cell and can swallow them.
    if (Editor != nullptr) Editor->installEventFilter(FKeyFilter);
    return Editor;
  }

 private:
  // The form that owns the grid; the delegate does not own it.
  QObject* FKeyFilter;
};

}  // namespace

// Writes an open cell editor's text into its item and closes it, so that TakeOverCell, which reads
// the item, sees what was typed. Does nothing when no cell is being edited.
void TIdentGrid::CommitEdit() {
  if (!Editing()) return;
  QWidget* editor = indexWidget(currentIndex());
  // The current index may already have moved on from the cell being edited, so the focused widget
  // is the second choice. The ancestor test below keeps a widget outside the grid from being
  // treated as an editor.
  if (!editor) editor = QApplication::focusWidget();
  if (!editor || !viewport()->isAncestorOf(editor)) return;
  // The data must be committed before closing, because closing the editor does not write its text
  // back.
  commitData(editor);
  closeEditor(editor, QAbstractItemDelegate::NoHint);
}

// Gives a value as plain text with 6 digits while its magnitude lies strictly between 0.0001 and
// 10000, and otherwise with a four-digit exponent. So 12345 becomes "1.23450E+0004", and 10000
// itself already takes the exponent form.
std::string IdentValueText(double Value) {
  const double mag = std::fabs(Value);
  // Zero and the non-finite values must leave here too: "inf" and "nan" have no 'e' followed by a
  // sign and digits for the code below to cut apart.
  if (Value == 0 || !std::isfinite(Value) || (mag < 10000 && mag > 0.0001))
    return GeneralText(Value, 6);
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::scientific, 5);
  std::string s(buf, r.ptr);  // "1.23450e+04"
  const size_t e = s.find('e');
  // The text is cut at the 'e': for "1.23450e+04" the mantissa is "1.23450", the sign '+' and the
  // exponent "04". A minus sign of the value itself stays with the mantissa.
  std::string mant = s.substr(0, e);
  const char sign = s[e + 1];
  // The exponent comes with two or three digits and is filled with leading zeros to four, so "04"
  // becomes "0004".
  std::string exp = s.substr(e + 2);
  while (exp.size() < 4) exp = "0" + exp;
  return mant + "E" + sign + exp;
}

// Builds the panel, menus and actions, connects them, and calls FormCreate last, since that
// already works on the tabs, the grid and the buttons.
TIdentifierForm::TIdentifierForm(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("IdentifierForm");
  setWindowTitle(QString::fromUtf8("Список идентификаторов"));
  // Closing must not delete the window by itself; FormClose chooses between hiding it and deleting
  // it later.
  setAttribute(Qt::WA_DeleteOnClose, false);

  // Holds the whole visible content, so that a host or the floating window can take it over as a
  // single widget while this form keeps running it.
  ParentPanel = new TDockedPanel(this);
  ParentPanel->setObjectName("ParentPanel");
  DockGrip = new QFrame(ParentPanel);
  DockGrip->setObjectName("DockGrip");
  DockGrip->setFixedHeight(8);
  DockGrip->setFrameStyle(QFrame::Panel | QFrame::Raised);
  DockGrip->setCursor(Qt::SizeAllCursor);
  DockGrip->setToolTip(windowTitle());
  DockGrip->setVisible(false);
  DockGrip->installEventFilter(this);
  Panel1 = new QFrame(ParentPanel);
  Panel1->setObjectName("Panel1");
  Panel1->setFixedHeight(27);
  Panel1->installEventFilter(this);
  btnIdenAdd = SpeedButton(Panel1, "btnIdenAdd", "Добавить идентификатор", QStyle::SP_FileIcon);
  btnIdenEdit = SpeedButton(Panel1, "btnIdenEdit", "Редактировать идентификатор",
                            QStyle::SP_FileDialogDetailedView);
  SpeedButton1 = SpeedButton(Panel1, "SpeedButton1", "Удалить идентификатор", QStyle::SP_TrashIcon);
  btnAdd = SpeedButton(Panel1, "btnAdd", "Новая закладка", QStyle::SP_FileDialogNewFolder);
  btnEdit = SpeedButton(Panel1, "btnEdit", "Переименовать закладку", QStyle::SP_FileDialogListView);
  btnPageSet =
      SpeedButton(Panel1, "btnPageSet", "Настроить закладку", QStyle::SP_FileDialogContentsView);
  btnDelete = SpeedButton(Panel1, "btnDelete", "Удалить закладку", QStyle::SP_DialogDiscardButton);
  btnIdensRead = SpeedButton(Panel1, "btnIdensRead", "Открыть файл калькулятора выражений",
                             QStyle::SP_DialogOpenButton);
  btnIdensSave =
      SpeedButton(Panel1, "btnIdensSave", "Сохранить в файл содержимое калькулятора выражений",
                  QStyle::SP_DialogSaveButton);
  btnSeparateWindow = SpeedButton(Panel1, "btnSeparateWindow", "Поместить поверх окон",
                                  QStyle::SP_TitleBarNormalButton);
  btnSeparateWindow->setVisible(false);
  auto* bar = new QHBoxLayout(Panel1);
  bar->setContentsMargins(2, 0, 2, 0);
  bar->setSpacing(0);
  for (QToolButton* b : {btnIdenAdd, btnIdenEdit, SpeedButton1, btnAdd, btnEdit, btnPageSet,
                         btnDelete, btnIdensRead, btnIdensSave, btnSeparateWindow})
    bar->addWidget(b);
  bar->addStretch();

  tcIdentifiers = new QTabBar(ParentPanel);
  tcIdentifiers->setObjectName("tcIdentifiers");
  tcIdentifiers->setExpanding(false);
  tcIdentifiers->setDrawBase(false);
  // This first tab stands for the whole list and stays for good: UpdateTabs removes tabs only down
  // to a count of one, and the page commands refuse tab 0.
  tcIdentifiers->addTab(QString::fromUtf8("Весь список"));

  // Row 0 carries the column captions as ordinary cells, as the real headers are hidden. On the
  // whole-list tab the identifier with index i is therefore in row i + 1.
  StringGrid = new TIdentGrid(2, 4, ParentPanel);
  StringGrid->setObjectName("StringGrid");
  StringGrid->horizontalHeader()->hide();
  StringGrid->verticalHeader()->hide();
  StringGrid->verticalHeader()->setDefaultSectionSize(18);
  // FitColumns has its own copy of these widths and runs at the end of SetMode, which FormCreate
  // calls, so a width changed here alone does not last.
  const int widths[] = {51, 98, 88, 146};
  for (int c = 0; c < 4; ++c) StringGrid->setColumnWidth(c, widths[c]);
  StringGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  StringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Without tracking, mouse moves would arrive only while a button is held, and the cell hints
  // need them at all times.
  StringGrid->setMouseTracking(true);
  StringGrid->setContextMenuPolicy(Qt::CustomContextMenu);
  StringGrid->setItemDelegate(new TIdentCellDelegate(this, StringGrid));

  auto* panelLayout = new QVBoxLayout(ParentPanel);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  panelLayout->setSpacing(0);
  panelLayout->addWidget(DockGrip);
  panelLayout->addWidget(Panel1);
  panelLayout->addWidget(tcIdentifiers);
  panelLayout->addWidget(StringGrid, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(ParentPanel);

  pupIdentifiers = new QMenu(this);
  pupIdentifiers->setObjectName("pupIdentifiers");
  puAddIdentifier =
      MenuItem(pupIdentifiers, "puAddIdentifier", "Новый идентификатор...", Qt::Key_Insert);
  puAddList = MenuItem(pupIdentifiers, "puAddList", "Добавить из подсистемы...");
  N4 = MenuItem(pupIdentifiers, "N4", "Вставить идентификатор...",
                QKeySequence(Qt::SHIFT | Qt::Key_Insert));
  N3 = MenuItem(pupIdentifiers, "N3", "Редактировать идентификатор...");
  puDeleteIdentifier =
      MenuItem(pupIdentifiers, "puDeleteIdentifier", "Удалить идентификатор", Qt::Key_Delete);
  puCopyToClipboard = MenuItem(pupIdentifiers, "puCopyToClipboard", "Копировать значение в буфер",
                               QKeySequence(Qt::CTRL | Qt::Key_C));
  pupIdentifiers->addSeparator();
  puAddSheet = MenuItem(pupIdentifiers, "puAddSheet", "Новая закладка");
  puEditSheet = MenuItem(pupIdentifiers, "puEditSheet", "Переименовать закладку");
  puSetSheet = MenuItem(pupIdentifiers, "puSetSheet", "Настроить закладку...");
  puDeleteSheet = MenuItem(pupIdentifiers, "puDeleteSheet", "Удалить закладку");
  pupIdentifiers->addSeparator();
  puRemoveIden = MenuItem(pupIdentifiers, "puRemoveIden", "Удалить с закладки");
  // The grid's keys do the work; the shortcuts are shown only.
  for (QAction* a : pupIdentifiers->actions()) a->setShortcutContext(Qt::WidgetShortcut);

  puTools = new QMenu(this);
  puTools->setObjectName("puTools");
  N5 = MenuItem(puTools, "N5", "Назначить всем");
  miSetSelected = MenuItem(puTools, "miSetSelected", "Назначить выборочно...");
  miReadFromSubs = MenuItem(puTools, "miReadFromSubs", "Прочитать из подсистемы...");
  IDENTMESSAGE = MenuItem(puTools, "IDENTMESSAGE", "Сообщение IDENT_MESSAGE");

  DualListDialog = new TDualListDialog(this);
  DualListDialog->Sorted = true;
  DualListDialog->Title = QString::fromUtf8("Выбор идентификаторов");

  TimerSearch = new QTimer(this);
  TimerSearch->setObjectName("TimerSearch");
  // A second without a typed character ends a search; StringGridKeyPress restarts the timer at
  // each one.
  TimerSearch->setInterval(1000);
  TimerSearch->setSingleShot(true);

  auto action = [this](const char* name) {
    auto* a = new QAction(this);
    a->setObjectName(name);
    return a;
  };
  CreateNewTab = action("CreateNewTab");
  EditTabName = action("EditTabName");
  DeleteTab = action("DeleteTab");
  AddIden = action("AddIden");
  EditIden = action("EditIden");
  DelIden = action("DelIden");
  InsertIden = action("InsertIden");
  connect(CreateNewTab, &QAction::triggered, this, &TIdentifierForm::CreateNewTabExecute);
  connect(EditTabName, &QAction::triggered, this, &TIdentifierForm::EditTabNameExecute);
  connect(DeleteTab, &QAction::triggered, this, &TIdentifierForm::DeleteTabExecute);
  connect(AddIden, &QAction::triggered, this, &TIdentifierForm::AddIdenExecute);
  connect(EditIden, &QAction::triggered, this, &TIdentifierForm::EditIdenExecute);
  connect(DelIden, &QAction::triggered, this, &TIdentifierForm::DelIdenExecute);
  connect(InsertIden, &QAction::triggered, this, &TIdentifierForm::InsertIdenExecute);

  // Buttons and menu entries that do the same job trigger one shared action, so each of these
  // commands has a single handler to change.
  connect(btnIdenAdd, &QToolButton::clicked, AddIden, &QAction::trigger);
  connect(btnIdenEdit, &QToolButton::clicked, EditIden, &QAction::trigger);
  connect(SpeedButton1, &QToolButton::clicked, DelIden, &QAction::trigger);
  connect(btnAdd, &QToolButton::clicked, CreateNewTab, &QAction::trigger);
  connect(btnEdit, &QToolButton::clicked, EditTabName, &QAction::trigger);
  connect(btnPageSet, &QToolButton::clicked, this, &TIdentifierForm::puSetSheetClick);
  connect(btnDelete, &QToolButton::clicked, DeleteTab, &QAction::trigger);
  connect(btnIdensRead, &QToolButton::clicked, this, &TIdentifierForm::btnIdensReadClick);
  connect(btnIdensSave, &QToolButton::clicked, this, &TIdentifierForm::btnIdensSaveClick);
  connect(btnSeparateWindow, &QToolButton::clicked, this, &TIdentifierForm::btnSeparateWindowClick);
  connect(puAddIdentifier, &QAction::triggered, AddIden, &QAction::trigger);
  connect(puAddList, &QAction::triggered, this, &TIdentifierForm::puAddListClick);
  connect(N4, &QAction::triggered, InsertIden, &QAction::trigger);
  connect(N3, &QAction::triggered, EditIden, &QAction::trigger);
  connect(puDeleteIdentifier, &QAction::triggered, DelIden, &QAction::trigger);
  connect(puCopyToClipboard, &QAction::triggered, this, &TIdentifierForm::puCopyToClipboardClick);
  connect(puAddSheet, &QAction::triggered, CreateNewTab, &QAction::trigger);
  connect(puEditSheet, &QAction::triggered, EditTabName, &QAction::trigger);
  connect(puSetSheet, &QAction::triggered, this, &TIdentifierForm::puSetSheetClick);
  connect(puDeleteSheet, &QAction::triggered, DeleteTab, &QAction::trigger);
  connect(puRemoveIden, &QAction::triggered, this, &TIdentifierForm::puRemoveIdenClick);
  connect(N5, &QAction::triggered, this, &TIdentifierForm::N5Click);
  connect(miSetSelected, &QAction::triggered, this, &TIdentifierForm::miSetSelectedClick);
  connect(miReadFromSubs, &QAction::triggered, this, &TIdentifierForm::miReadFromSubsClick);
  connect(IDENTMESSAGE, &QAction::triggered, this, &TIdentifierForm::IDENTMESSAGEClick);
  connect(pupIdentifiers, &QMenu::aboutToShow, this, &TIdentifierForm::pupIdentifiersPopup);
  connect(puTools, &QMenu::aboutToShow, this, &TIdentifierForm::puToolsPopup);
  // The signal also comes when code changes the current tab. Methods that rebuild tabs block it
  // and show the page themselves.
  connect(tcIdentifiers, &QTabBar::currentChanged, this, [this] { tcIdentifiersChange(); });
  connect(TimerSearch, &QTimer::timeout, this, &TIdentifierForm::TimerSearchTimer);
  connect(StringGrid, &QTableWidget::cellDoubleClicked, this, [this] { StringGridDblClick(); });
  connect(StringGrid, &QTableWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    // Mode 1 has its own menu; p is in viewport coordinates, so it is mapped through the viewport
    // and not through the grid.
    QMenu* menu = Mode == 1 ? puTools : pupIdentifiers;
    menu->popup(StringGrid->viewport()->mapToGlobal(p));
  });
  // In mode 1 leaving a cell can be refused. The signal arrives after the move, so a refusal sets
  // the old cell current again, with FSelecting raised so that this second move is not examined in
  // turn.
  connect(StringGrid, &QTableWidget::currentCellChanged, this,
          [this](int row, int col, int oldRow, int oldCol) {
            if (FSelecting || Mode != 1) return;
            if (!StringGridSelectCell(col, row)) {
              FSelecting = true;
              StringGrid->setCurrentCell(oldRow, oldCol);
              FSelecting = false;
            }
          });
  // An open editor the user leaves for another control (the grid itself
  // never had the focus) hands its value over as leaving the grid does.
  connect(StringGrid->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
    if (Mode != 1) return;
    QWidget* focus = QApplication::focusWidget();
    // No focus widget means that no other control of the program took over, and focus inside the
    // grid means that editing goes on there. In both cases the value is left for the usual cell
    // change.
    if (focus == nullptr || focus == StringGrid || StringGrid->isAncestorOf(focus)) return;
    StringGridExit();
  });
  // Keys and focus changes go to the grid itself but mouse events go to its viewport, so both need
  // the filter.
  StringGrid->installEventFilter(this);
  StringGrid->viewport()->installEventFilter(this);
  // The destructor goes by these copies, as the panel may be gone by then. eventFilter also
  // compares against the stored viewport.
  FPanel = ParentPanel;
  FGrid = StringGrid;
  FViewport = StringGrid->viewport();
  FormCreate();
}

TIdentifierForm::~TIdentifierForm() {
  // The panel may sit in a host (or have gone with it): the window owns it
  // wherever it is, and its grid stops reporting to this window first.
  if (FGrid) {
    FGrid->removeEventFilter(this);
    FGrid->viewport()->removeEventFilter(this);
  }
  // While this form is the parent, the QWidget destructor deletes the panel. With another parent,
  // such as the floating window or a host, it has to be deleted here.
  if (FPanel && FPanel->parentWidget() != this) delete FPanel.data();
}

// Puts the form into its starting state: no list, no callbacks, mode 0. Callbacks must therefore
// be set after construction.
void TIdentifierForm::FormCreate() {
  OnClosed = nullptr;
  OnAssignAll = OnAssignSelected = nullptr;
  OnIdentMessage = nullptr;
  OnAddFromSubsystem = OnReadFromSubsystem = nullptr;
  CanAssign = nullptr;
  OnDockChanged = OnSeparateWindow = OnHide = nullptr;
  OnDeleteIdentifier = OnNameEdited = nullptr;
  OnListChanged = nullptr;
  HintRow = HintCol = -1;
  SetIdentifierList(nullptr);
  StringGrid->setRowCount(2);
  const int32_t headers[] = {261, 785, 335, 408};
  for (int c = 0; c < 4; ++c) {
    auto* item = new QTableWidgetItem(Q(LoadString(headers[c])));
    // Caption cells are enabled but neither selectable nor editable.
    item->setFlags(Qt::ItemIsEnabled);
    item->setBackground(QColor(192, 192, 192));  // silver
    StringGrid->setItem(0, c, item);
  }
  btnPageSet->setEnabled(OnPageTab());
  btnEdit->setEnabled(OnPageTab());
  if (IconsDataModule) setWindowIcon(IconsDataModule->Icon(2));
  Modified = false;
  SetMode(0);
  SearchText.clear();
  ReadOnly = false;
  SubsystemFolder.clear();
  CalcFileName.clear();
}

// --- Showing -----------------------------------------------------------------

int32_t TIdentifierForm::CurrentTab() const { return tcIdentifiers->currentIndex(); }

// Gives the identifiers of a tab in display order as a copy of the pointers. Tab 2 reads Pages[1];
// zero or less means the whole list, and a tab past the last page or a missing list gives an empty
// result.
std::vector<TIdentifier*> TIdentifierForm::TabIdentifiers(int32_t Tab) const {
  std::vector<TIdentifier*> out;
  if (!List) return out;
  if (Tab <= 0) {
    for (int32_t i = 0; i < List->Count(); ++i) out.push_back(List->Identifier(i));
  } else if (static_cast<size_t>(Tab - 1) < List->Pages.size()) {
    out = List->Pages[Tab - 1].Items;
  }
  return out;
}

// Switches to another list, or to none when AList is null, and goes back to the whole-list tab.
// With no list ShowPage returns early, and IdentifierOfRow then gives null for whatever rows are
// still on screen.
void TIdentifierForm::SetIdentifierList(TIdentifierList* AList) {
  SubsystemFolder.clear();
  List = AList;
  tcIdentifiers->setCurrentIndex(0);
  UpdateTabs();
  if (Mode == 1 && List) {
    StringGrid->setEnabled(List->Count() > 0);
    // The page has been redrawn by now, so the edit rights of the current cell are worked out from
    // the new list.
    StringGridSelectCell(StringGrid->currentColumn(), StringGrid->currentRow());
  }
}

// Mode 1 swaps the button strip for the thin grip, and mode 2 adds the file buttons. Cell flags
// depend on Mode as well but are set in FillRow and UpdateEditOptions, so rows already shown keep
// theirs until then.
void TIdentifierForm::SetMode(uint8_t AMode) {
  Mode = AMode;
  DockGrip->setVisible(Mode == 1);
  if (Mode == 1) {
    Panel1->setVisible(false);
  } else {
    Panel1->setVisible(true);
    if (Mode == 2) {
      btnSeparateWindow->setVisible(false);
      setWindowTitle(Q(LoadString(342)));
    }
  }
  StringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  btnIdensRead->setVisible(Mode == 2);
  btnIdensSave->setVisible(Mode == 2);
  // The grid's minimum width depends on Mode and has to be worked out again.
  FitColumns();
}

// Rebuilds the page tabs from List->Pages and redraws the grid. Needed whenever pages were
// replaced or renamed outside the tab commands.
void TIdentifierForm::UpdateTabs() {
  // Removing tabs can change the current one; the block keeps ShowPage from running on half-built
  // tabs, and it is called once at the end instead.
  const QSignalBlocker block(tcIdentifiers);
  const int32_t keep = CurrentTab();
  while (tcIdentifiers->count() > 1) tcIdentifiers->removeTab(tcIdentifiers->count() - 1);
  if (List)
    for (const TIdentifierPage& p : List->Pages) tcIdentifiers->addTab(Q(p.Name));
  // The old tab stays selected if it still exists. With index 3 and two pages left the count is 3,
  // so the selection falls back to 0.
  tcIdentifiers->setCurrentIndex(keep >= 0 && keep < tcIdentifiers->count() ? keep : 0);
  ShowPage(CurrentTab());
  btnPageSet->setEnabled(OnPageTab());
  btnEdit->setEnabled(OnPageTab());
}

void TIdentifierForm::RefreshGrid() { ShowPage(CurrentTab()); }

// Writes one identifier into a row. A number shows its value in column 1 and leaves column 2
// empty; a formula shows its expression in column 1 and the computed value in column 2. Row must
// already exist.
void TIdentifierForm::FillRow(int32_t Row, TIdentifier* Ident) {
  const QString cells[4] = {
      Q(Ident->Name), Q(Ident->IsNumber ? IdentValueText(Ident->Value) : Ident->Expression),
      Q(Ident->IsNumber ? std::string() : IdentValueText(Ident->GetValue())), Q(Ident->Comment)};
  for (int c = 0; c < 4; ++c) {
    auto* item = new QTableWidgetItem(cells[c]);
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // IsEditableCell looks the identifier up by the name in column 0. That cell is written in the
    // first pass, so the lookup works when columns 1 and 3 are reached.
    if (Mode == 1 && !ReadOnly && IsEditableCell(c, Row)) flags |= Qt::ItemIsEditable;
    item->setFlags(flags);
    // The grid takes ownership of the new item and deletes the one it replaces.
    StringGrid->setItem(Row, c, item);
  }
}

// Redraws the grid from the given tab. Without a list, or with a tab that does not exist, the grid
// is left untouched.
void TIdentifierForm::ShowPage(int32_t Tab) {
  if (!List || Tab < 0 || Tab >= tcIdentifiers->count()) return;
  const std::vector<TIdentifier*> ids = TabIdentifiers(Tab);
  // Changing the row count can move the current cell. FSelecting keeps the mode 1 handler from
  // taking over a cell while the rows are being replaced.
  FSelecting = true;
  if (!ids.empty()) {
    StringGrid->setRowCount(static_cast<int>(ids.size()) + 1);
    // Rows are tied to identifiers through their names; fill the names first.
    for (size_t i = 0; i < ids.size(); ++i) {
      auto* item = new QTableWidgetItem(Q(ids[i]->Name));
      StringGrid->setItem(static_cast<int>(i) + 1, 0, item);
    }
    for (size_t i = 0; i < ids.size(); ++i) FillRow(static_cast<int32_t>(i) + 1, ids[i]);
  } else {
    // An empty page keeps one blank row below the captions. Its cells are overwritten so that no
    // old name can still be matched to an identifier.
    StringGrid->setRowCount(2);
    for (int c = 0; c < 4; ++c) {
      auto* item = new QTableWidgetItem(QString());
      item->setFlags(Qt::ItemIsEnabled);
      StringGrid->setItem(1, c, item);
    }
  }
  // The caption row must not stay current, nor may the grid be without a current cell, so row 1 is
  // chosen then. The column is kept, or becomes 0 if there was none.
  if (StringGrid->currentRow() < 1)
    StringGrid->setCurrentCell(1, std::max(0, StringGrid->currentColumn()));
  FSelecting = false;
  FitColumns();
}

void TIdentifierForm::FitColumns() {
  // Each column keeps its designed width and widens to its widest cell, so
  // that a value in the exponent format shows whole instead of "1....".
  const int widths[] = {51, 98, 88, 146};
  // QTableView makes sizeHintForColumn protected, while its base class offers it publicly; the
  // base pointer is what allows the call.
  const QAbstractItemView* View = StringGrid;
  // Starts with both frame edges and the vertical scroll bar, so that the columns still fit when
  // the bar appears.
  int Total = 2 * StringGrid->frameWidth() + StringGrid->verticalScrollBar()->sizeHint().width();
  for (int c = 0; c < 4; ++c) {
    StringGrid->setColumnWidth(c, std::max(widths[c], View->sizeHintForColumn(c)));
    Total += StringGrid->columnWidth(c);
  }
  // The calculator, a window of its own, is as wide as its columns, the
  // comments included; a docked or embedded grid scrolls in its host.
  StringGrid->setMinimumWidth(Mode == 2 ? Total : 0);
}

// Finds the identifier behind a row by its name, so column 0 must agree with the list. The caption
// row, a blank row, a row out of range and a name not in the list all give null, which callers
// must test.
TIdentifier* TIdentifierForm::IdentifierOfRow(int32_t Row) const {
  if (!List || Row < 1 || Row >= StringGrid->rowCount()) return nullptr;
  const QTableWidgetItem* item = StringGrid->item(Row, 0);
  if (!item || item->text().isEmpty()) return nullptr;
  return List->FindByName(item->text().toStdString());
}

std::string TIdentifierForm::CellText(int32_t Row, int32_t Col) const {
  const QTableWidgetItem* item = StringGrid->item(Row, Col);
  return item ? item->text().toStdString() : std::string();
}

// Builds the tooltip: an identifier g with expression 2*k, value 6 and comment gear reads "g = 2*k
// = 6 'gear'". The value part is left out for a plain number, and it has 15 digits where the grid
// shows 6.
std::string TIdentifierForm::CellHint(int32_t Row, int32_t /*Col*/) const {
  TIdentifier* id = IdentifierOfRow(Row);
  if (!id) return {};
  std::string hint = id->Name + " = " + id->Expression;
  if (!id->IsNumber) hint += " = " + GeneralText(id->GetValue(), 15);
  if (!id->Comment.empty()) hint += " '" + id->Comment + "'";
  return hint;
}

void TIdentifierForm::tcIdentifiersChange() {
  ShowPage(CurrentTab());
  btnPageSet->setEnabled(OnPageTab());
  btnEdit->setEnabled(OnPageTab());
}

// For an empty list the grid is switched on or off as a whole. Otherwise only the current cell
// changes at once; others follow when they are selected or filled again.
void TIdentifierForm::SetReadOnly(bool Value) {
  ReadOnly = Value;
  if (List && List->Count() == 0)
    StringGrid->setEnabled(!Value);
  else
    UpdateEditOptions(StringGrid->currentColumn(), StringGrid->currentRow());
}

// Selects a cell from code, without the take-over of the previous cell that a user's move brings
// in mode 1. EditRow and EditCol are set by hand because the handler is held off. Positions
// outside the grid are ignored.
void TIdentifierForm::SelectCell(int32_t Col, int32_t Row) {
  if (Col < 0 || Row < 0 || Col >= StringGrid->columnCount() || Row >= StringGrid->rowCount())
    return;
  FSelecting = true;
  StringGrid->setCurrentCell(Row, Col);
  FSelecting = false;
  EditRow = Row;
  EditCol = Col;
  UpdateEditOptions(Col, Row);
}

// Marks the list as changed and tells the host. In mode 2 Modified makes FormClose offer to save.
void TIdentifierForm::ListChanged() {
  Modified = true;
  if (OnListChanged) OnListChanged(List);
}

void TIdentifierForm::OwnerChanged() {
  if (List && List->Owner && IdentifierOwnerChangedHook) IdentifierOwnerChangedHook(List->Owner);
}

// Adds an identifier of the same name, value and comment to this list. The value is passed and not
// the expression, so a formula arrives as its present result. A name already in use is refused
// with a message, since rows are found by name.
void TIdentifierForm::AddIdentifierCopy(TIdentifier* Identifier) {
  if (!List || !Identifier) return;
  if (List->FindByName(Identifier->Name)) {
    ShowMessageBox(FormatUiText(LoadString(331), {Identifier->Name}), mtError,
                   TMsgDlgButtons{mbOK});
    return;
  }
  TIdentifier* added = List->AddIdentifier(Identifier->Name, true, Identifier->GetValue(), true,
                                           Identifier->Comment);
  // Without this the new identifier would be in the list but not on the page now open.
  if (OnPageTab()) List->Pages[CurrentTab() - 1].Items.push_back(added);
  OwnerChanged();
  ShowPage(CurrentTab());
}

// --- Identifiers --------------------------------------------------------------

void TIdentifierForm::AddIdenExecute() {
  if (Mode == 1 || !List) return;
  OwnerChanged();
  auto* id = new TIdentifier(List);
  // The identifier is in the list while it is being edited, so a result of 0 has to take it out
  // again.
  List->Items.Add(id);
  const int32_t r = EditIdentifier(id, 0, 1);
  if (r == 0) {
    List->Items.Remove(id);
    return;
  }
  if (OnPageTab()) List->Pages[CurrentTab() - 1].Items.push_back(id);
  if (r == 1) {
    // The new identifier is last both in the list and on the page, so one row at the end is
    // enough. With three shown before, n is 4, the grid gets 5 rows and row 4 is filled; on an
    // empty page the blank row 1 is reused.
    const int32_t n = static_cast<int32_t>(TabIdentifiers(CurrentTab()).size());
    StringGrid->setRowCount(n + 1);
    FillRow(n, id);
    FitColumns();
  } else {
    ShowPage(CurrentTab());
  }
  ListChanged();
}

// Puts a new identifier before the current row. The place matters, because an expression may not
// use an identifier listed after it.
void TIdentifierForm::InsertIdenExecute() {
  if (Mode == 1 || !List) return;
  const int32_t row = std::max(1, StringGrid->currentRow());
  int32_t pos = row - 1;
  if (OnPageTab()) {
    // On a page the row number says nothing about the place in the whole list, so the list index
    // of the row's identifier is looked up. If a page shows list entries 2 and 5, row 2 gives list
    // position 5 and page position 1.
    if (TIdentifier* at = IdentifierOfRow(row)) {
      const int32_t i = List->Items.IndexOf(at);
      if (i >= 0) pos = i;
    }
  }
  pos = std::clamp(pos, 0, List->Count());
  auto* id = new TIdentifier(List);
  List->Items.Insert(pos, id);
  if (EditIdentifier(id, 0, 2) == 0) {
    List->Items.Remove(id);
    return;
  }
  if (OnPageTab()) {
    std::vector<TIdentifier*>& page = List->Pages[CurrentTab() - 1].Items;
    page.insert(page.begin() + std::clamp<int32_t>(row - 1, 0, static_cast<int32_t>(page.size())),
                id);
  }
  ShowPage(CurrentTab());
  ListChanged();
}

// Edits the current row's identifier, or starts adding one when the list is empty.
void TIdentifierForm::EditIdenExecute() {
  if (Mode == 1 || !List) return;
  if (List->Count() == 0) {
    AddIdenExecute();
    return;
  }
  const int32_t col = StringGrid->currentColumn();
  // Turns the grid column into the field to start in: the name column gives 0, the comment column
  // 2, and the expression and value columns both 1.
  const int32_t focus = col <= 0 ? 0 : col == 3 ? 2 : 1;
  if (IdenModify(IdentifierOfRow(StringGrid->currentRow()), focus)) {
    ListChanged();
    // IdenModify has redrawn already; this second pass shows what the OnListChanged callback may
    // have altered.
    ShowPage(CurrentTab());
  }
}

// Returns true for the editor results 1 and 2, and false for a null identifier. Calling
// ListChanged is left to the caller.
bool TIdentifierForm::IdenModify(TIdentifier* Identifier, int32_t Focus) {
  if (!Identifier) return false;
  const int32_t r = EditIdentifier(Identifier, Focus, 0);
  const bool changed = r == 1 || r == 2;
  if (changed) ShowPage(CurrentTab());
  // Called whenever editing began in the name field, whatever the editor returned.
  if (Focus == 0 && OnNameEdited) OnNameEdited(Identifier);
  return changed;
}

void TIdentifierForm::StringGridDblClick() {
  // The first press of the double click allowed a row drag; this stops later mouse moves from
  // starting one.
  DragAllowed = false;
  if (Mode == 0 || Mode == 2) {
    if (List && List->Count() == 0) {
      AddIdenExecute();
    } else if (List) {
      const int32_t col = StringGrid->currentColumn();
      if (IdenModify(IdentifierOfRow(StringGrid->currentRow()), col <= 0 ? 0 : col == 3 ? 2 : 1))
        ListChanged();
    }
  }
  FlushMouseClicks();
}

// Goes through the reasons against deleting in order: an identifier not marked deletable, then
// others that depend on it, whose names are shown one per line. Only after that is the user asked.
// Identifier must not be null.
bool TIdentifierForm::CanDeleteIdentifier(TIdentifier* Identifier) {
  if (!Identifier->Deletable) {
    Info(FormatUiText(LoadString(341), {Identifier->Name}));
    return false;
  }
  std::vector<TIdentifier*> deps;
  if (List->GetDependents(Identifier, deps)) {
    std::string names;
    for (TIdentifier* d : deps) names += "\n" + d->Name;
    Info(FormatUiText(LoadString(339), {Identifier->Name, names}));
    return false;
  }
  return ShowMessageBox(FormatUiText(LoadString(340), {Identifier->Name}), mtConfirmation,
                        TMsgDlgButtons{mbYes, mbNo}) == mrYes;
}

void TIdentifierForm::DelIdenExecute() {
  if (Mode == 1 || !List) return;
  TIdentifier* id = IdentifierOfRow(StringGrid->currentRow());
  if (!id || !CanDeleteIdentifier(id)) return;
  if (List->Owner && IdentifierUsesHook) {
    std::string report;
    // With the name standing in for itself the texts stay the same, so this call serves to count
    // the uses and list them for the question.
    const int32_t uses = IdentifierUsesHook(List->Owner, id->Name, id->Name, report);
    if (uses > 0) {
      if (ShowMessageBox(FormatUiText(LoadString(344), {id->Name, std::to_string(uses), report}),
                         mtConfirmation, TMsgDlgButtons{mbYes, mbNo}) != mrYes)
        return;
      const double v = id->GetValue();
      std::string text = GeneralText(v, 14);
      // Negative values are put in brackets so that they can stand inside an expression: a-x with
      // x = -2.5 becomes a-(-2.5) and not a--2.5. The negated test catches NaN too.
      if (!(v >= 0)) text = "(" + text + ")";
      std::string done;
      const int32_t replaced = IdentifierUsesHook(List->Owner, id->Name, text, done);
      Info(FormatUiText(LoadString(345), {id->Name, text, std::to_string(replaced), done}));
    }
  }
  // The callback must run before the removal, while the identifier still exists.
  if (OnDeleteIdentifier) OnDeleteIdentifier(id);
  List->Items.Remove(id);  // destroys it; it leaves the pages on the way
  ShowPage(CurrentTab());
  ListChanged();
}

void TIdentifierForm::puRemoveIdenClick() {
  if (!List || !OnPageTab()) return;
  TIdentifier* id = IdentifierOfRow(StringGrid->currentRow());
  if (!id) return;
  // Takes the identifier off this page only; it stays in the list and on other pages.
  std::erase(List->Pages[CurrentTab() - 1].Items, id);
  ShowPage(CurrentTab());
}

// Copies the identifier's value with 6 digits, whichever column is current. The keys in
// StringGridKeyDown copy the text of the current cell instead.
void TIdentifierForm::puCopyToClipboardClick() {
  if (TIdentifier* id = IdentifierOfRow(StringGrid->currentRow()))
    QApplication::clipboard()->setText(Q(GeneralText(id->GetValue(), 6)));
}

// --- Pages ---------------------------------------------------------------------

void TIdentifierForm::CreateNewTabExecute() {
  if (Mode == 1 || !List) return;
  TStringEdit edit;
  edit.SetCaption(LoadString(337));
  edit.Text = LoadString(368);
  if (!edit.Execute()) return;
  OwnerChanged();
  // Pages and tabs must grow together, since page n - 1 belongs to tab n.
  List->Pages.push_back({edit.Text, {}});
  tcIdentifiers->addTab(Q(edit.Text));
  // The new tab is selected silently and shown by one direct call, so the page is not drawn twice.
  const QSignalBlocker block(tcIdentifiers);
  tcIdentifiers->setCurrentIndex(tcIdentifiers->count() - 1);
  tcIdentifiersChange();
}

void TIdentifierForm::EditTabNameExecute() {
  if (Mode == 1 || !List || !OnPageTab()) return;
  const int32_t tab = CurrentTab();
  TStringEdit edit;
  edit.SetCaption(LoadString(338));
  edit.Text = List->Pages[tab - 1].Name;
  edit.Execute();
  List->Pages[tab - 1].Name = edit.Text;
  tcIdentifiers->setTabText(tab, Q(edit.Text));
  OwnerChanged();
}

// Removes the page and its tab after a question. The identifiers remain in the list.
void TIdentifierForm::DeleteTabExecute() {
  if (Mode == 1 || !List || !OnPageTab()) return;
  const int32_t tab = CurrentTab();
  if (ShowMessageBox(FormatUiText(LoadString(346), {List->Pages[tab - 1].Name}), mtConfirmation,
                     TMsgDlgButtons{mbYes, mbCancel}) != mrYes)
    return;
  List->Pages.erase(List->Pages.begin() + (tab - 1));
  const QSignalBlocker block(tcIdentifiers);
  tcIdentifiers->removeTab(tab);
  // The right-hand neighbour moves into the freed place and is selected. If the last tab went, say
  // 3 of 0 to 3, the count is now 3 and tab 2 is chosen.
  tcIdentifiers->setCurrentIndex(tab < tcIdentifiers->count() ? tab : tab - 1);
  tcIdentifiersChange();
  OwnerChanged();
}

void TIdentifierForm::puSetSheetClick() { SetPageMembers(CurrentTab()); }

// Lets the user choose which identifiers a page shows: the left list holds those off the page, the
// right list those on it. Tab 0, an unknown tab and an empty list are passed over.
void TIdentifierForm::SetPageMembers(int32_t Tab) {
  if (!List || Tab < 1 || static_cast<size_t>(Tab - 1) >= List->Pages.size() || List->Count() == 0)
    return;
  // This is a reference into List->Pages, so pages must not be added or removed while the dialog
  // is open.
  TIdentifierPage& page = List->Pages[Tab - 1];
  QStringList left, right;
  for (int32_t i = 0; i < List->Count(); ++i) {
    TIdentifier* id = List->Identifier(i);
    const bool on = std::find(page.Items.begin(), page.Items.end(), id) != page.Items.end();
    (on ? right : left) << Q(id->Name);
  }
  DualListDialog->CancelCaption = Q(LoadString(852));
  DualListDialog->HelpCaption = Q(LoadString(853));
  DualListDialog->Label1Caption = tcIdentifiers->tabText(0);
  DualListDialog->Label2Caption = Q(page.Name);
  DualListDialog->Title = Q(LoadString(856));
  DualListDialog->Items1 = left;
  DualListDialog->Items2 = right;
  if (!DualListDialog->Execute()) return;
  // The page is rebuilt by walking the list and matching names, so it ends up in list order and
  // not in the order of the dialog.
  page.Items.clear();
  for (int32_t i = 0; i < List->Count(); ++i) {
    TIdentifier* id = List->Identifier(i);
    if (DualListDialog->Items2.contains(Q(id->Name))) page.Items.push_back(id);
  }
  ShowPage(Tab);
  OwnerChanged();
}

// Runs just before the menu opens, so the page commands match the tab and list of that moment.
void TIdentifierForm::pupIdentifiersPopup() {
  const bool page = OnPageTab();
  puAddList->setEnabled(static_cast<bool>(OnAddFromSubsystem));
  puDeleteSheet->setEnabled(page);
  puEditSheet->setEnabled(page);
  puSetSheet->setEnabled(page && List && List->Count() > 0);
  puRemoveIden->setEnabled(page && !TabIdentifiers(CurrentTab()).empty());
}

void TIdentifierForm::puAddListClick() {
  if (OnAddFromSubsystem) OnAddFromSubsystem(this);
}

// --- Keys, search, hints, dragging --------------------------------------------------

bool TIdentifierForm::StringGridKeyDown(int Key, Qt::KeyboardModifiers Shift) {
  // Returns true when the key was used, which makes eventFilter swallow it. Of the Insert
  // combinations Ctrl is tested first and the plain key last, or a modified Insert would add an
  // identifier.
  const bool ctrl = Shift & Qt::ControlModifier;
  const bool shift = Shift & Qt::ShiftModifier;
  const bool alt = Shift & Qt::AltModifier;
  if (Mode == 0 || Mode == 2) {
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
      EditIdenExecute();
    } else if (Key == Qt::Key_Insert && ctrl) {
      if (StringGrid->currentRow() >= 1)
        QApplication::clipboard()->setText(
            Q(CellText(StringGrid->currentRow(), StringGrid->currentColumn())));
    } else if (Key == Qt::Key_Insert && (shift || alt)) {
      InsertIdenExecute();
    } else if (Key == Qt::Key_Insert) {
      AddIdenExecute();
    } else if (Key == Qt::Key_Delete) {
      DelIdenExecute();
    } else if (Key == Qt::Key_C && ctrl) {
      QApplication::clipboard()->setText(
          Q(CellText(StringGrid->currentRow(), StringGrid->currentColumn())));
    } else {
      return false;
    }
    return true;
  }
  if (Mode == 1 && (Key == Qt::Key_Return || Key == Qt::Key_Enter)) {
    StringGrid->CommitEdit();
    // Refuse is false, so a text that is not a number brings the message but does not hold the
    // user in the cell.
    TakeOverCell(EditCol, EditRow, false);
    return true;
  }
  return false;
}

// Returns true when the character must go no further. Outside editable cells typed characters
// build a prefix that the selection jumps to.
bool TIdentifierForm::StringGridKeyPress(QChar Key) {
  if (Mode == 1 && StringGrid->currentColumn() == 1) {
    const char c = Key.toLatin1();
    // Letters are kept out of a value cell except E and e, which an exponent such as 1e5 needs. So
    // x is swallowed while 5 and e pass.
    if (((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && c != 'E' && c != 'e') return true;
    return false;  // goes to the cell
  }
  if (Mode == 1 && IsEditableCell(StringGrid->currentColumn(), StringGrid->currentRow()))
    return false;
  if (!Key.isPrint()) return false;
  SearchText += Key.toLatin1() ? std::string(1, Key.toLatin1()) : QString(Key).toStdString();
  // Starting a running timer begins its second anew, so characters typed in quick succession form
  // one prefix.
  TimerSearch->start();
  if (!List) return true;
  // Tab and row are both passed one lower: -1 stands for the whole list, and rows lose the caption
  // line. The result is counted from zero too and gets the 1 back; a negative one leaves the
  // selection where it is.
  const int32_t pos =
      List->FindByPrefix(SearchText, CurrentTab() - 1, StringGrid->currentRow() - 1);
  if (pos >= 0) StringGrid->setCurrentCell(pos + 1, std::max(0, StringGrid->currentColumn()));
  return true;
}

void TIdentifierForm::TimerSearchTimer() {
  SearchText.clear();
  TimerSearch->stop();
}

// Builds the tooltip only when the mouse enters another cell. Outside the cells eventFilter passes
// -1 for both, which makes CellHint return an empty text.
void TIdentifierForm::StringGridMouseMove(int32_t Row, int32_t Col) {
  if (Row == HintRow && Col == HintCol) return;
  HintRow = Row;
  HintCol = Col;
  QToolTip::hideText();
  StringGrid->setToolTip(Q(CellHint(Row, Col)));
}

// Tells whether the dragged row may be dropped on TargetRow. The list is reordered for the test
// and put back before returning, so nothing else may read it in between.
bool TIdentifierForm::StringGridDragOver(int32_t TargetRow) const {
  if (!List || TargetRow < 1 || TargetRow >= StringGrid->rowCount() || TargetRow == DragRow)
    return false;
  const int32_t from = DragRow - 1, to = TargetRow - 1;
  if (from < 0 || from >= List->Count() || to >= List->Count()) return false;
  // Try the move: no expression may then use an identifier listed after it.
  List->Items.Move(from, to);
  bool ok = true;
  for (int32_t i = 0; i < List->Count(); ++i) {
    TIdentifier* id = List->Identifier(i);
    // GetValue is called for its effect: ErrorCode is read right after it. With a followed by b =
    // a+1, moving b from index 1 to 0 puts it before a, and the drop is refused.
    id->GetValue();
    if (id->ErrorCode > 0) ok = false;
  }
  // Moving back with the indexes swapped restores the order. The values are then computed once
  // more, so that errors of the trial order do not remain.
  List->Items.Move(to, from);
  for (int32_t i = 0; i < List->Count(); ++i) List->Identifier(i)->GetValue();
  return ok;
}

void TIdentifierForm::StringGridDragDrop(int32_t TargetRow) {
  if (!StringGridDragOver(TargetRow)) return;
  List->Items.Move(DragRow - 1, TargetRow - 1);
  ShowPage(CurrentTab());
  ListChanged();
}

// --- Tool mode -------------------------------------------------------------------

bool TIdentifierForm::IsEditableCell(int32_t Col, int32_t Row) const {
  if (Mode != 1) return false;
  TIdentifier* id = IdentifierOfRow(Row);
  if (!id) return false;
  // A formula's column 1 is closed to typing, as a number there would replace the expression.
  // Comments can be edited for numbers and formulas alike.
  return (Col == 1 && id->IsNumber) || Col == 3;
}

bool TIdentifierForm::ValueOfText(const std::string& Text, double& Value) {
  if (ParseFloat(Text, Value)) return true;
  ShowMessageBox(LoadString(411), mtError, TMsgDlgButtons{mbOK});
  return false;
}

// Carries a cell's text into its identifier. Returns false only if the text is not a number and
// Refuse is set; a cell that cannot be edited has nothing to take over and counts as done.
bool TIdentifierForm::TakeOverCell(int32_t Col, int32_t Row, bool Refuse) {
  if (!IsEditableCell(Col, Row)) return true;
  TIdentifier* id = IdentifierOfRow(Row);
  const std::string text = CellText(Row, Col);
  if (Col == 3) {
    id->Comment = text;
    return true;
  }
  double v = 0;
  if (!ValueOfText(text, v)) return !Refuse;
  const double old = id->Value;
  id->SetValue(v);
  // Callbacks run for a real change only. The first redraw updates formulas that use the value,
  // the second shows what the callbacks changed. The identifier is still used after ListChanged,
  // so OnListChanged must not delete it.
  if (v != old) {
    ShowPage(CurrentTab());
    ListChanged();
    if (OnAssignSelected) OnAssignSelected(id->Name, id, v);
    ShowPage(CurrentTab());
  }
  return true;
}

// Edit triggers belong to the whole grid, so they are set anew for each cell that becomes current.
// The item's own flag is brought into line, as an editor opens only if both allow it.
void TIdentifierForm::UpdateEditOptions(int32_t Col, int32_t Row) {
  const bool edit = Mode == 1 && !ReadOnly && IsEditableCell(Col, Row);
  StringGrid->setEditTriggers(edit ? QAbstractItemView::AllEditTriggers
                                   : QAbstractItemView::NoEditTriggers);
  if (QTableWidgetItem* item = StringGrid->item(Row, Col)) {
    Qt::ItemFlags flags = item->flags();
    flags.setFlag(Qt::ItemIsEditable, edit);
    item->setFlags(flags);
  }
}

// Finishes the previous cell before the new one becomes the edited one, and returns false to hold
// the user there. The open editor must be committed first, or TakeOverCell would read the old
// text.
bool TIdentifierForm::StringGridSelectCell(int32_t Col, int32_t Row) {
  if (Mode != 1) return true;
  StringGrid->CommitEdit();
  if (!TakeOverCell(EditCol, EditRow, true)) return false;
  UpdateEditOptions(Col, Row);
  // Reached only when the previous cell was accepted. After a refusal both fields still point to
  // the cell with the bad text, so it is tried again at the next move.
  EditRow = Row;
  EditCol = Col;
  return true;
}

// Uses the caption cell as a place that cannot be edited: the last cell is taken over and the edit
// triggers go off, while the grid's own current cell stays.
void TIdentifierForm::StringGridExit() { StringGridSelectCell(0, 0); }

void TIdentifierForm::puToolsPopup() {
  // Unless all three callbacks are set, the entries keep the visibility they had.
  if (!OnAssignSelected || !OnAssignAll || !CanAssign) return;
  TIdentifier* id = IdentifierOfRow(StringGrid->currentRow());
  const bool can = id && CanAssign(id->Name);
  N5->setVisible(can);
  miSetSelected->setVisible(can);
  miReadFromSubs->setVisible(!SubsystemFolder.empty());
}

void TIdentifierForm::N5Click() {
  TIdentifier* id = IdentifierOfRow(StringGrid->currentRow());
  // Passes null in place of the identifier, where miSetSelectedClick passes the identifier itself.
  if (id && OnAssignAll) OnAssignAll(id->Name, nullptr, id->GetValue());
}

void TIdentifierForm::miSetSelectedClick() {
  TIdentifier* id = IdentifierOfRow(StringGrid->currentRow());
  if (id && OnAssignSelected) OnAssignSelected(id->Name, id, id->GetValue());
}

void TIdentifierForm::miReadFromSubsClick() {
  if (OnReadFromSubsystem) OnReadFromSubsystem(this);
}

void TIdentifierForm::IDENTMESSAGEClick() {
  if (OnIdentMessage) OnIdentMessage(0);
}

// --- Calculator files, closing, docking ------------------------------------------------

void TIdentifierForm::btnIdensSaveClick() {
  if (!List) return;
  std::string dir, name, ext;
  SplitFileName(CalcFileName, dir, name, ext);
  // Puts name and extension together again, so that the dialog opens with the file last used. With
  // no file yet the directory is empty and the model's directory is taken.
  if (!ext.empty()) name += "." + ext;
  if (dir.empty()) dir = GetModelDir();
  if (!SaveFileDialog(dir, name, "*.clc", 0)) return;
  CalcFileName = dir + "/" + name;
  if (!SaveToFile(*List, CalcFileName)) {
    ShowMessageBox(FormatUiText(LoadString(284), {CalcFileName}), mtError, TMsgDlgButtons{mbOK});
    return;
  }
  // Reached only after a successful save, so a failed one still counts as unsaved when the form
  // closes.
  Modified = false;
  OwnerChanged();
}

void TIdentifierForm::btnIdensReadClick() {
  if (!List) return;
  std::string dir, name, ext;
  SplitFileName(CalcFileName, dir, name, ext);
  if (!ext.empty()) name += "." + ext;
  if (dir.empty()) dir = GetModelDir();
  if (!OpenFileDialog(dir, name, "*.clc", "", true, 0)) return;
  // A file that does not read whole is refused with its place shown, and
  // the calculator stays as it was.
  const std::string File = dir + "/" + name;
  if (!LoadFromFile(*List, File)) return;
  CalcFileName = File;
  // The file may have brought other pages, so the tabs are rebuilt along with the grid.
  UpdateTabs();
  Modified = false;
}

// Returns false if the form stays open. Otherwise it is hidden, and unless ProgramKind is 1 it is
// also deleted.
bool TIdentifierForm::FormClose() {
  // A panel dragged out into a floating window of its own stays.
  QWidget* holder = ParentPanel->parentWidget();
  if (holder && holder != this && qobject_cast<QDockWidget*>(holder)) return false;
  if (ProgramKind == 1) {
    hide();
    if (OnHide) OnHide(this);
    return true;
  }
  if (Mode == 2 && Modified &&
      ShowMessageBox(LoadString(343), mtConfirmation, TMsgDlgButtons{mbYes, mbNo}) == mrYes)
    btnIdensSaveClick();
  hide();
  if (OnClosed) OnClosed(this);
  // FormClose can run inside closeEvent, so the object must outlive this call; deleteLater waits
  // for the event loop. OnClosed still finds the form alive.
  deleteLater();
  return true;
}

void TIdentifierForm::closeEvent(QCloseEvent* e) {
  e->ignore();  // FormClose decides, and hides or frees the window itself
  FormClose();
}

void TIdentifierForm::btnSeparateWindowClick() {
  if (OnSeparateWindow) OnSeparateWindow(this);
}

void TIdentifierForm::ParentPanelStartDock() {
  QWidget* holder = ParentPanel->parentWidget();
  // Remembers the host to go back to. The form itself and a dock window do not count as hosts and
  // give null, which DockPanelBack reads as the form. It looks at the present parent, so it must
  // run before the panel is moved.
  DockSite = holder && holder != this && !qobject_cast<QDockWidget*>(holder) ? holder : nullptr;
}

void TIdentifierForm::ParentPanelEndDock(bool Floating) {
  if (Floating) {
    if (OnDockChanged) OnDockChanged(this);
  } else {
    // DockPanelBack may have added the panel already; the index test prevents adding it a second
    // time.
    if (QWidget* holder = ParentPanel->parentWidget())
      if (holder->layout() && holder->layout()->indexOf(ParentPanel) < 0)
        holder->layout()->addWidget(ParentPanel);
    if (OnDockChanged) OnDockChanged(nullptr);
  }
}

// Moves the panel into a window of its own, created at the first use and kept for later. The old
// place is recorded first, because setWidget changes the panel's parent.
void TIdentifierForm::FloatPanel() {
  ParentPanelStartDock();
  if (!FloatingWindow) {
    FloatingWindow = new QDockWidget(windowTitle(), this);
    FloatingWindow->setObjectName("FloatingWindow");
    FloatingWindow->setFeatures(QDockWidget::DockWidgetFloatable | QDockWidget::DockWidgetMovable);
  }
  FloatingWindow->setWidget(ParentPanel);
  FloatingWindow->setFloating(true);
  FloatingWindow->show();
  // A widget can be left hidden by a change of parent, so it is shown explicitly.
  ParentPanel->show();
  ParentPanelEndDock(true);
}

void TIdentifierForm::DockPanelBack() {
  // If the host has been destroyed in the meantime, the panel returns to this form.
  QWidget* site = DockSite ? DockSite.data() : this;
  if (FloatingWindow && FloatingWindow->widget() == ParentPanel) {
    // The floating window has to let go of the panel before it gets its new parent.
    FloatingWindow->setWidget(nullptr);
    FloatingWindow->hide();
  }
  ParentPanel->setParent(site);
  if (site->layout()) site->layout()->addWidget(ParentPanel);
  ParentPanel->show();
  ParentPanelEndDock(false);
}

void TIdentifierForm::StringGridMouseDown(Qt::MouseButton Button, int32_t Row, int32_t Col,
                                          const QPoint& Pos) {
  // The left button only notes where a drag might begin; the move and release branches of
  // eventFilter do the rest. The right button makes the cell current, so that the menu's commands
  // act on the row that was clicked.
  if (Button == Qt::LeftButton) {
    DragRow = Row;
    FPressPos = Pos;
    FDragging = false;
    DragAllowed = true;
  } else if (Button == Qt::RightButton) {
    StringGrid->setCurrentCell(Row, Col);
  }
}

bool TIdentifierForm::eventFilter(QObject* watched, QEvent* event) {
  // The panel's tool strip (in tool mode its grip) is its handle: dragged
  // out of the window that holds it, the panel floats in a window of its own
  // where released; dragged back onto that window, it docks there again.
  if ((watched == Panel1 || watched == DockGrip) &&
      (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
    auto* me = static_cast<QMouseEvent*>(event);
    if (me->button() != Qt::LeftButton) return QWidget::eventFilter(watched, event);
    const QPoint At = me->globalPosition().toPoint();
    if (event->type() == QEvent::MouseButtonPress) {
      FPanelPress = At;
      return QWidget::eventFilter(watched, event);
    }
    // Counts as a drag from four times the usual start distance on, horizontal and vertical travel
    // added. With a distance of 10 that is 40, so a move by 25 and 20 is enough, and a shaky click
    // on the strip is not.
    const bool Dragged = !FPanelPress.isNull() && (At - FPanelPress).manhattanLength() >=
                                                      4 * QApplication::startDragDistance();
    FPanelPress = QPoint();
    if (!Dragged) return QWidget::eventFilter(watched, event);
    const bool Floating = FloatingWindow && FloatingWindow->widget() == ParentPanel;
    if (!Floating) {
      QWidget* Holder = ParentPanel->parentWidget() ? ParentPanel->parentWidget()->window() : this;
      // The panel floats only if it was released outside the whole window that holds it; letting
      // go inside changes nothing.
      if (!Holder->frameGeometry().contains(At)) {
        FloatPanel();
        // The offset puts the new window's corner a little up and left of the pointer, so the
        // window lies under it.
        FloatingWindow->move(At - QPoint(10, 10));
      }
    } else {
      QWidget* Site = DockSite ? DockSite.data() : this;
      // The host's area is worked out in screen coordinates to match the pointer. A hidden host
      // cannot take the panel back.
      if (Site->isVisible() && QRect(Site->mapToGlobal(QPoint(0, 0)), Site->size()).contains(At))
        DockPanelBack();
    }
    return true;
  }
  // A value cell being typed into in tool mode takes only what a number
  // may hold, as the grid does before the cell opens.
  if (Mode == 1 && event->type() == QEvent::KeyPress && watched != StringGrid &&
      watched->isWidgetType() &&
      StringGrid->viewport()->isAncestorOf(static_cast<QWidget*>(watched))) {
    auto* ke = static_cast<QKeyEvent*>(event);
    // Ctrl and Alt combinations pass through, so that copying and pasting in the editor keep
    // working.
    if (StringGrid->currentColumn() == 1 && !ke->text().isEmpty() &&
        !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
        StringGridKeyPress(ke->text().at(0)))
      return true;
  }
  if (watched == StringGrid && event->type() == QEvent::KeyPress && !StringGrid->Editing()) {
    auto* ke = static_cast<QKeyEvent*>(event);
    // Commands are tried before typed characters. While an editor is open this branch is skipped,
    // so Delete or Return in a cell does not act on the list.
    if (StringGridKeyDown(ke->key(), ke->modifiers())) return true;
    if (!ke->text().isEmpty() && !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
        StringGridKeyPress(ke->text().at(0)))
      return true;
  } else if (watched == StringGrid && event->type() == QEvent::FocusOut && Mode == 1 &&
             !StringGrid->Editing()) {
    // Opening a cell editor also takes the focus from the grid; the Editing test in the condition
    // keeps that from counting as leaving it.
    StringGridExit();
  } else if (watched == FViewport && dynamic_cast<QMouseEvent*>(event)) {
    auto* me = static_cast<QMouseEvent*>(event);
    switch (event->type()) {
      case QEvent::MouseButtonPress: {
        const QModelIndex index = StringGrid->indexAt(me->position().toPoint());
        if (index.isValid())
          StringGridMouseDown(me->button(), index.row(), index.column(), me->position().toPoint());
        break;
      }
      case QEvent::MouseMove: {
        const QModelIndex index = StringGrid->indexAt(me->position().toPoint());
        StringGridMouseMove(index.isValid() ? index.row() : -1,
                            index.isValid() ? index.column() : -1);
        // A row drag starts once the pointer has gone the system's drag distance with the left
        // button down. Mode 1 has no row dragging.
        if ((me->buttons() & Qt::LeftButton) && DragAllowed && Mode != 1 &&
            (me->position().toPoint() - FPressPos).manhattanLength() >=
                QApplication::startDragDistance())
          FDragging = true;
        break;
      }
      case QEvent::MouseButtonRelease: {
        if (FDragging && DragAllowed) {
          const QModelIndex index = StringGrid->indexAt(me->position().toPoint());
          // A release outside the rows drops nothing, and StringGridDragDrop checks the target
          // again before moving.
          if (index.isValid()) StringGridDragDrop(index.row());
        }
        FDragging = false;
        break;
      }
      default:
        break;
    }
  }
  // Mouse events on the viewport end here as well, so the grid still does its own selecting and
  // scrolling.
  return QWidget::eventFilter(watched, event);
}
