/*
 * Runs the variable processor window, where a grid shows each functional applied to each dropped
 * variable and a second tab hosts the expression form. Functionals arrive by check box or picker
 * and variables by drag and drop; each arrival computes its own column or row at once through
 * CellValue, and the result is kept only as cell text. TableFunctionals[i] belongs to grid column
 * i + 1 and TableVariables[i] to grid row i + 1, so adding, removing and sorting must change the
 * grid and the vectors together. Row 0 and column 0 are headings, and an empty table keeps one
 * blank row and column beside them.
 */
#include "analysis/statistics/ui/TableAnalysisForm.h"
#include "platform/QtText.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "analysis/statistics/Functionals.h"
#include "analysis/statistics/ui/GridExport.h"
#include "apps/common/ui/ElemListFrm.h"
#include "elementbase/ReadUtil.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "graphs/export/OfficeExport.h"
#include "graphs/plot/ui/VXDragDropGraphs.h"
#include "platform/Text.h"
#include "sim/shell/SimulatorOptions.h"
#include "sim/variables/CustomVariable.h"
#include "sim/variables/ui/ExprGrid.h"
#include "sim/variables/ui/OperFrm.h"

namespace {
// The name is lowered first, so the match ignores ASCII case.
bool IsRailwayFunctional(const std::string& F) {
  const std::string L = AsciiLower(F);
  return L == "ki_max_1m" || L == "ki_max_abs1m";
}
// A variable without a descriptor gives an empty name instead of a null access.
std::string AbscissaName(const TCustomVariable& V) {
  return V.Info() ? V.Info()->AbscissaName : std::string();
}
}  // namespace

TFormTableAnalysis::TFormTableAnalysis(QWidget* Parent) : QWidget(Parent) {
  // Closing the window destroys it, so a pointer to it is valid only until then; CloseCallback is
  // the notice of that.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(Q("Процессор переменных"));
  resize(760, 480);
  auto* Main = new QVBoxLayout(this);
  Pages = new QTabWidget;
  Main->addWidget(Pages);

  // First tab: the table of variables against functionals.
  auto* First = new QWidget;
  auto* FL = new QVBoxLayout(First);
  MainPanel = new QWidget;
  auto* ML = new QHBoxLayout(MainPanel);
  ML->setContentsMargins(0, 0, 0, 0);
  auto* Split = new QSplitter;
  FunctionalList = new QListWidget;
  Grid = new TStringGrid;
  // Two by two is the smallest grid used: the headings plus one blank body cell. The removing and
  // clearing methods return to this size.
  Grid->setRowCount(2);
  Grid->setColumnCount(2);
  Grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
  Grid->setAcceptDrops(true);
  Split->addWidget(FunctionalList);
  Split->addWidget(Grid);
  Split->setSizes({180, 560});
  ML->addWidget(Split);
  FL->addWidget(MainPanel);
  NoPluginsLabel = new QLabel;
  NoPluginsLabel->setAlignment(Qt::AlignCenter);
  NoPluginsLabel->hide();
  FL->addWidget(NoPluginsLabel);
  Pages->addTab(First, Q("Табличный процессор"));

  std::vector<std::string> Names;
  GetFunctionalNames(Names);
  // With no functionals the message takes the place of the whole table, while the second tab is
  // still built below.
  if (Names.empty()) {
    MainPanel->hide();
    NoPluginsLabel->setText(
        QString::fromStdString(FormatText(LoadString(70), {InstallRoot + "/plugins"})));
    NoPluginsLabel->show();
  } else {
    // TableFunctionals is still empty here, so every functional gets a list row. These rows are
    // never refilled later, which is what lets CheckedState be indexed by list row.
    RebuildAvailableFunctionals();
    for (const std::string& N : AvailableFunctionals) {
      auto* It = new QListWidgetItem(QString::fromStdString(N), FunctionalList);
      It->setFlags(It->flags() | Qt::ItemIsUserCheckable);
      It->setCheckState(Qt::Unchecked);
    }
    CheckedState.assign(AvailableFunctionals.size(), 0);
  }
  // Connected only after the list is filled, because setting flags and check states also emits
  // itemChanged.
  connect(FunctionalList, &QListWidget::itemChanged, this, [this] { FunctionalListClickCheck(); });
  Grid->installEventFilter(this);
  // Variables dragged onto the table arrive at its viewport.
  Grid->viewport()->setAcceptDrops(true);
  Grid->viewport()->installEventFilter(this);
  connect(Grid, &QTableWidget::cellDoubleClicked, this, [this](int, int C) { GridDblClick(C); });

  PopupMenu = new QMenu(this);
  auto Add = [&](const char* Text, const char* Key, std::function<void()> F) {
    QAction* A = PopupMenu->addAction(Q(Text), this, F);
    if (Key) A->setShortcut(QKeySequence(Key));
    // Together with addAction on the window, this context makes the keys work while the focus is
    // on the window or a child of it, with the menu closed.
    A->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(A);
    return A;
  };
  Add("Очистить все", nullptr, [this] {
    ClearFunctionals();
    ClearVariables();
  });
  Add("Очистить список функций", nullptr, [this] { ClearFunctionals(); });
  Add("Очистить список переменных", nullptr, [this] { ClearVariables(); });
  Add("Удалить функцию", "Shift+Del", [this] {
    int32_t L, T, R, B;
    if (!Grid->Selection(L, T, R, B)) return;
    // Columns go from right to left, because a removal shifts those to its right: with 2 to 4
    // selected, removing 4 first leaves 2 and 3 where they were. Column 0 holds the variable names
    // and is skipped.
    for (int32_t c = R; c >= std::max(L, 1); --c) {
      const std::string H = Grid->Cell(c, 0);
      for (int i = 0; i < FunctionalList->count(); ++i)
        if (FunctionalList->item(i)->text().toStdString() == H) {
          // With signals on, unchecking would make FunctionalListClickCheck remove the column, and
          // the removal below would then hit its neighbour.
          FunctionalList->blockSignals(true);
          FunctionalList->item(i)->setCheckState(Qt::Unchecked);
          FunctionalList->blockSignals(false);
          CheckedState[size_t(i)] = 0;
        }
      // In an empty table column 1 is only the blank placeholder, and this test leaves it alone.
      if (c - 1 < int32_t(TableFunctionals.size())) RemoveFunctionalColumn(c - 1);
    }
  });
  Add("Удалить переменную", "Del", [this] {
    int32_t L, T, R, B;
    if (!Grid->Selection(L, T, R, B)) return;
    // Bottom to top for the same reason as the columns; row 0 holds the functional names and
    // stays.
    for (int32_t r = B; r >= std::max(T, 1); --r)
      if (r - 1 < int32_t(TableVariables.size())) RemoveVariableRow(r - 1);
  });
  Add("Копировать", "Ctrl+C", [this] { CopyGridSelectionAsText(*Grid); });
  Add("Упорядочить по убыванию", nullptr, [this] { SortByColumn(Grid->currentColumn(), true); });
  Add("Упорядочить по возрастанию", nullptr,
      [this] { SortByColumn(Grid->currentColumn(), false); });
  QMenu* Word = PopupMenu->addMenu(Q("Вставить таблицу в активный документ Word"));
  // The sub-menu is shown only where the class it needs is registered on this machine.
  Word->menuAction()->setVisible(IsOleClassRegistered("{000209FF-0000-0000-C000-000000000046}"));
  QAction* All =
      Word->addAction(Q("Все целиком"), this, [this] { ExportGridToWord(*Grid, "", false); });
  All->setShortcut(QKeySequence("Ctrl+Shift+C"));
  QAction* Sel =
      Word->addAction(Q("Выделенный фрагмент"), this, [this] { ExportGridSelectionToWord(*Grid); });
  Sel->setShortcut(QKeySequence("Ctrl+Alt+C"));
  // The sub-menu's keys work while the menu is closed, as the others do.
  for (QAction* A : {All, Sel}) {
    A->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(A);
  }
  Grid->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Grid, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& P) { PopupMenu->popup(Grid->viewport()->mapToGlobal(P)); });

  // Second tab: the expression grid with its palette.
  auto* Second = new QWidget;
  auto* SL = new QVBoxLayout(Second);
  auto* Upper = new QWidget;
  auto* UL = new QVBoxLayout(Upper);
  UL->setContentsMargins(0, 0, 0, 0);
  auto* Options = new QHBoxLayout;
  auto* Abscissa = new QGroupBox(Q("Абсцисса"));
  Abscissa->setToolTip(Q("Рассчитывать переменную в зависимости от времени или пути"));
  auto* AL = new QHBoxLayout(Abscissa);
  rbTime = new QRadioButton("t");
  rbPath = new QRadioButton(Q("Путь"));
  rbTime->setChecked(true);
  AL->addWidget(rbTime);
  AL->addWidget(rbPath);
  cbAlignShortest = new QCheckBox(Q("Выравнивать по меньшей"));
  cbAlignShortest->setChecked(true);
  cbAlignShortest->setToolTip(
      Q("Выравнивать по переменной с наименьшей реализацией\r\nили заполнять короткие переменные "
        "нулями"));
  Options->addWidget(Abscissa);
  Options->addWidget(cbAlignShortest);
  Options->addStretch();
  auto* Calc = new QWidget;
  new QVBoxLayout(Calc);
  auto* Status = new QStatusBar;
  // The form itself stays hidden; its parts are shown inside this tab instead. Adding pcOperations
  // to the layout of Upper makes Upper its Qt parent.
  ExprForm = new TExprForm(this);
  ExprForm->hide();
  ExprForm->HintBar = Status;
  ExprForm->SetParentPanel(Calc);
  ExprForm->Palette->pcOperations->removeTab(
      ExprForm->Palette->pcOperations->indexOf(ExprForm->Palette->TabSheetVect));
  // The function buttons stand in one row beside the other pages.
  ExprForm->Palette->ArrangeFunctionButtons();
  UL->addWidget(ExprForm->Palette->pcOperations);
  ExprForm->SetMode(0);
  SL->addWidget(Upper);
  SL->addLayout(Options);
  SL->addWidget(Calc, 1);
  SL->addWidget(Status);
  // The two buttons share a group box and so exclude each other; listening to rbPath alone reports
  // a change in either direction.
  connect(rbPath, &QRadioButton::toggled, this,
          [this](bool Path) { ExprForm->List->SetAbscissaKind(Path ? 1 : 0); });
  connect(cbAlignShortest, &QCheckBox::toggled, this,
          [this](bool On) { ExprForm->AlignToShortest = On; });
  Pages->addTab(Second, Q("Преобразование переменных"));
}

TFormTableAnalysis::~TFormTableAnalysis() {
  // The callback comes first, while the window's members still exist.
  if (CloseCallback) CloseCallback(this);
  // The picker was given FPickList to show, so it goes before the list. Deleting a child here also
  // takes it off the Qt parent's list, so the base destructor does not delete it again.
  delete Picker;
  FreeElemList(FPickList);
  delete ExprForm;
}

// Gives the text of one cell: a message when a railway functional meets a variable over another
// abscissa, the failure text, or the formatted result. With ShowFailure false the number is shown
// whatever Status says; new columns ask for the failure text, new rows do not.
std::string TFormTableAnalysis::CellValue(const std::string& F, const TCustomVariable& V,
                                          bool ShowFailure) const {
  const std::string A = AbscissaName(V);
  if (IsRailwayFunctional(F) && !SameText(A, LoadString(1)))
    return FormatText(LoadString(69), {A, LoadString(1)});
  // Starts as 0, the value taken for failure below, so a call that leaves it untouched counts as
  // failed.
  uint8_t Status = 0;
  const double R = CallFunctionalOnVariable(F, &V, &Status);
  if (ShowFailure && Status == 0) return LoadString(68);
  return SimulatorOptions().FormatNumber(R);
}

// The name is stored first, so the new size is also the column number: the third functional goes
// to column 3 of a grid of four. The first one takes over the blank placeholder column.
// AvailableFunctionals is left to the caller.
void TFormTableAnalysis::AddFunctionalColumn(const std::string& F) {
  TableFunctionals.push_back(F);
  const int32_t C = int32_t(TableFunctionals.size());
  Grid->setColumnCount(C + 1);
  Grid->SetCell(C, 0, F);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  for (size_t r = 0; r < TableVariables.size(); ++r)
    Grid->SetCell(C, int32_t(r) + 1, CellValue(F, *TableVariables[r], true));
  QApplication::restoreOverrideCursor();
}

// A group becomes one row per member, so a group of three adds three rows; a single variable is
// copied with index -1. The table keeps its own copies, which later columns are calculated from.
void TFormTableAnalysis::AddVariableRow(const TCustomVariable& V) {
  const int32_t Members = V.IsGroup() ? V.GetGroupCount() : 1;
  for (int32_t m = 0; m < Members; ++m) {
    auto Copy = std::make_unique<TCustomVariable>();
    Copy->Assign(V, V.IsGroup() ? m : -1);
    // Without the owner's cloning handler the copy keeps a plain copy of the
    // descriptor, whose abscissa the railway functionals check.
    if (!Copy->Info() && V.Info()) {
      auto* Info = new TVariableInfo;
      Info->AssignFrom(*V.Info(), V.IsGroup() ? m : -1);
      Copy->SetInfo(Info);
    }
    TableVariables.push_back(std::move(Copy));
    // The reference stays good when the vector grows, since the vector holds pointers and the
    // variable itself does not move.
    const TCustomVariable& C = *TableVariables.back();
    const int32_t R = int32_t(TableVariables.size());
    Grid->setRowCount(R + 1);
    const std::string Comment = C.GetComment();
    const std::string Caption = C.GetName() + (Comment.empty() ? "" : " - " + Comment);
    Grid->SetCell(0, R, Caption);
    Grid->item(R, 0)->setToolTip(QString::fromStdString(Caption));
    for (size_t f = 0; f < TableFunctionals.size(); ++f)
      Grid->SetCell(int32_t(f) + 1, R, CellValue(TableFunctionals[f], C, false));
  }
}

// Index counts functionals from 0, so the grid column is one more; an index outside the list is
// ignored. The check boxes are not touched here: both the click handler and the menu command bring
// CheckedState up to date themselves.
void TFormTableAnalysis::RemoveFunctionalColumn(int32_t Index) {
  if (Index < 0 || Index >= int32_t(TableFunctionals.size())) return;
  Grid->removeColumn(Index + 1);
  TableFunctionals.erase(TableFunctionals.begin() + Index);
  if (TableFunctionals.empty()) {
    // Removing the last functional left only the heading column, so the blank placeholder is put
    // back.
    Grid->setColumnCount(2);
    for (int32_t r = 0; r < Grid->rowCount(); ++r) Grid->SetCell(1, r, "");
  }
  RebuildAvailableFunctionals();
}

// Erasing the entry also destroys the table's copy of the variable. After the last one the grid
// gets its blank row back, as it does for columns.
void TFormTableAnalysis::RemoveVariableRow(int32_t Index) {
  if (Index < 0 || Index >= int32_t(TableVariables.size())) return;
  Grid->removeRow(Index + 1);
  TableVariables.erase(TableVariables.begin() + Index);
  if (TableVariables.empty()) {
    Grid->setRowCount(2);
    for (int32_t c = 0; c < Grid->columnCount(); ++c) Grid->SetCell(c, 1, "");
  }
}

// Keeps the order of GetFunctionalNames and leaves out names that already have a column, compared
// exactly. It feeds the picker; the check list does not follow it after construction.
void TFormTableAnalysis::RebuildAvailableFunctionals() {
  std::vector<std::string> All;
  GetFunctionalNames(All);
  AvailableFunctionals.clear();
  for (const std::string& N : All)
    if (std::find(TableFunctionals.begin(), TableFunctionals.end(), N) == TableFunctionals.end())
      AvailableFunctionals.push_back(N);
}

// The signal is used without its item, so every row is compared with its remembered state and only
// differences act. The state is updated before the column changes. The column is found by its
// heading, because columns stand in the order they were added and not in list order.
void TFormTableAnalysis::FunctionalListClickCheck() {
  for (int i = 0; i < FunctionalList->count() && i < int(CheckedState.size()); ++i) {
    const bool Checked = FunctionalList->item(i)->checkState() == Qt::Checked;
    const std::string Name = FunctionalList->item(i)->text().toStdString();
    if (CheckedState[size_t(i)] && !Checked) {
      CheckedState[size_t(i)] = 0;
      for (int32_t c = 1; c < Grid->columnCount(); ++c)
        if (Grid->Cell(c, 0) == Name) {
          RemoveFunctionalColumn(c - 1);
          break;
        }
    } else if (!CheckedState[size_t(i)] && Checked) {
      CheckedState[size_t(i)] = 1;
      AddFunctionalColumn(Name);
    }
  }
}

// Sorts by the displayed text read back as numbers, without calling the functionals again. Each
// variable travels with its row's cells, so that TableVariables still matches the grid afterwards.
// Column 0 and columns outside the grid are refused.
void TFormTableAnalysis::SortByColumn(int32_t Col, bool Descending) {
  if (Col <= 0 || Col >= Grid->columnCount()) return;
  const int32_t Rows = Grid->rowCount() - 1;
  struct TRow {
    bool Valid;
    double V;
    std::vector<std::string> Cells;
    std::unique_ptr<TCustomVariable> Var;
  };
  std::vector<TRow> R;
  for (int32_t r = 1; r <= Rows; ++r) {
    TRow X;
    X.V = 0;
    X.Valid = ParseFloat(Grid->Cell(Col, r), X.V);
    for (int32_t c = 0; c < Grid->columnCount(); ++c) X.Cells.push_back(Grid->Cell(c, r));
    // The placeholder row of an empty table has no variable, so Var stays null there.
    if (size_t(r - 1) < TableVariables.size()) X.Var = std::move(TableVariables[size_t(r - 1)]);
    R.push_back(std::move(X));
  }
  // Out of order: descending puts valid numbers first, largest first;
  // ascending puts invalid cells first, then the smallest. Ties stay.
  auto OutOfOrder = [Descending](const TRow& A, const TRow& B) {
    if (A.Valid != B.Valid) return Descending ? !A.Valid : A.Valid;
    if (!A.Valid) return false;
    return Descending ? A.V < B.V : A.V > B.V;
  };
  // Swapping only neighbours that are strictly out of order keeps equal rows in their order.
  // Descending, the cells 3, text, 5 become 3, 5, text after the first pass and 5, 3, text after
  // the second; ascending gives text, 3, 5.
  for (size_t pass = 0; pass < R.size(); ++pass)
    for (size_t i = 0; i + 1 < R.size(); ++i)
      if (OutOfOrder(R[i], R[i + 1])) std::swap(R[i], R[i + 1]);
  for (int32_t r = 1; r <= Rows; ++r) {
    TRow& X = R[size_t(r - 1)];
    for (int32_t c = 0; c < int32_t(X.Cells.size()); ++c) Grid->SetCell(c, r, X.Cells[size_t(c)]);
    // The null test keeps an empty table from being indexed.
    if (X.Var) TableVariables[size_t(r - 1)] = std::move(X.Var);
  }
}

// The first double click sorts in descending order, the next on the same column in ascending.
// Another column takes over the current direction: after an ascending sort of column 2, the first
// double click on column 3 is ascending too.
void TFormTableAnalysis::GridDblClick(int32_t Col) {
  if (Col <= 0) return;
  if (Col == SortColumn) SortDescending = !SortDescending;
  SortColumn = Col;
  SortByColumn(Col, SortDescending);
}

bool TFormTableAnalysis::GridDragOver(const TVXCustomDragObject* Source) const {
  return Source && Source->Accepts(Grid, 2);
}

// Repeats the acceptance test, so it can be called directly with any source, null included.
void TFormTableAnalysis::GridDragDrop(TVXCustomDragObject* Source) {
  if (!GridDragOver(Source)) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Runs before Items is read, so changes it makes there are what the loop sees. Each item is then
  // tested for usage bit 2 on its own, since one drag may carry several.
  if (Source->OnDrop) Source->OnDrop(*Source, this);
  for (TCustomVariable* V : Source->Items)
    if (V && (V->GetUsage() & 2)) AddVariableRow(*V);
  QApplication::restoreOverrideCursor();
}

void TFormTableAnalysis::ClearFunctionals() {
  TableFunctionals.clear();
  Grid->setColumnCount(2);
  // Shrinking to two columns keeps the old text of column 1, which has to be blanked to become the
  // placeholder.
  for (int32_t r = 0; r < Grid->rowCount(); ++r) Grid->SetCell(1, r, "");
  // CheckedState is still set at this point, so unblocked signals would start
  // FunctionalListClickCheck in the middle of the clearing.
  FunctionalList->blockSignals(true);
  for (int i = 0; i < FunctionalList->count(); ++i)
    FunctionalList->item(i)->setCheckState(Qt::Unchecked);
  FunctionalList->blockSignals(false);
  std::fill(CheckedState.begin(), CheckedState.end(), 0);
  RebuildAvailableFunctionals();
}

// Destroys the copies and blanks row 1, whose old text survives the shrinking. The functional
// columns and their headings stay, ready for the next variables.
void TFormTableAnalysis::ClearVariables() {
  TableVariables.clear();
  Grid->setRowCount(2);
  for (int32_t c = 0; c < Grid->columnCount(); ++c) Grid->SetCell(c, 1, "");
}

TElemListFrm* TFormTableAnalysis::OpenFunctionalPicker() {
  // An open picker is replaced, and it goes before the list it shows. Deleting a null pointer does
  // nothing, so the first call needs no test.
  delete Picker;
  FreeElemList(FPickList);
  FPickList = new TStringList;
  // The first entry is the title, which PickFunctional recognises by its text and ignores.
  FPickList->Add(LoadString(67));
  for (const std::string& N : AvailableFunctionals) FPickList->Add(N);
  Picker = new TElemListFrm(this);
  Picker->setWindowFlags(Qt::Popup);
  Picker->FreeOnClose = true;
  Picker->SetList(FPickList);
  Picker->OnPick = [this](QTreeWidget* Tree, bool& Close) {
    if (const QTreeWidgetItem* It = Tree->currentItem()) PickFunctional(It->text(0).toStdString());
    Close = true;
  };
  // The picker frees itself on closing; without this reset the next opening or the destructor
  // would delete it a second time.
  Picker->OnPickerClose = [this](TElemListFrm*) { Picker = nullptr; };
  const QPoint P = Grid->mapToGlobal(QPoint(15, 15));
  Picker->PlaceAt(P.x(), P.y());
  Picker->show();
  return Picker;
}

void TFormTableAnalysis::PickFunctional(const std::string& Name) {
  if (Name == LoadString(67) || Name.empty()) return;
  AddFunctionalColumn(Name);
  // The name just added must leave AvailableFunctionals, or the next picker would offer it again.
  RebuildAvailableFunctionals();
}

bool TFormTableAnalysis::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == Grid->viewport() &&
      (Event->type() == QEvent::DragEnter || Event->type() == QEvent::DragMove ||
       Event->type() == QEvent::Drop)) {
    // Enter and move events derive from QDropEvent in Qt, so one cast serves all three types.
    auto* E = static_cast<QDropEvent*>(Event);
    TVXCustomDragObject* D = TVXDragDropGraphs::DragObjectOf(E->mimeData());
    if (GridDragOver(D)) {
      E->acceptProposedAction();
      if (Event->type() == QEvent::Drop) GridDragDrop(D);
    } else {
      E->ignore();
    }
    // Handled whether accepted or not, so the table's own drag and drop code never sees these
    // events.
    return true;
  }
  if (Watched == Grid && Event->type() == QEvent::KeyPress) {
    const auto* K = static_cast<QKeyEvent*>(Event);
    // The plus of the main keyboard lacks the keypad modifier and goes on to the grid as an
    // ordinary key.
    if (K->key() == Qt::Key_Insert ||
        (K->key() == Qt::Key_Plus && (K->modifiers() & Qt::KeypadModifier))) {
      OpenFunctionalPicker();
      return true;
    }
  }
  return QWidget::eventFilter(Watched, Event);
}

TFormTableAnalysis* OpenVariableProcessor(QWidget* Parent) {
  auto* F = new TFormTableAnalysis(Parent);
  F->show();
  return F;
}
