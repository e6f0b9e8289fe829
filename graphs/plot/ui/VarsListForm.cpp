/*
 * Runs the commands of the variable list beside a plot: popup menu, short-cuts, selection,
 * editing, deletion, choice of abscissa, and export to text, variables files and charts. Most
 * commands collect their variables from the selected lines through SelectedVariables, and those
 * that change the plot bracket the work with BeginUpdate and EndUpdate or EndUpdateRedraw.
 * Selection changes are gathered instead: the first one opens an update and Timer1 closes it. The
 * property dialog writes to a variable itself when bound to one; for several, miEditClick fills it
 * and applies only the fields that are not mixed.
 */
#include "graphs/plot/ui/VarsListForm.h"
#include "platform/QtText.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "foundation/LangTable.h"
#include "foundation/ui/FileDialogs.h"
#include "graphs/plot/GraphRes.h"
#include "graphs/plot/ui/OfficeExportUi.h"
#include "graphs/plot/ui/VXVarGraphs.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "sim/variables/ResultLists.h"
#include "sim/variables/ui/VXListView.h"

namespace fs = std::filesystem;

// Both the single and the multiple edit open their dialog through this variable. A replacement
// must return QDialog::Accepted for a multiple edit to be applied; for a single one it must also
// go through btnOkClick, since the values are written there.
std::function<int(TVarPropertyForm&)> ExecVarPropertyDialog = [](TVarPropertyForm& F) {
  return F.exec();
};

namespace {

// The class identifier of the spreadsheet application.
const char* const SpreadsheetClassID = "{00024500-0000-0000-C000-000000000046}";

// Key filter of the list view: Enter and Delete reach the list form.
class TListKeyFilter : public QObject {
 public:
  // Form is also the Qt parent, so the filter is deleted together with the form whose pointer it
  // holds.
  TListKeyFilter(TVarsListForm* Form) : QObject(Form), Form(Form) {}
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::KeyPress &&
        Form->ListViewVarsKeyDown(static_cast<QKeyEvent*>(Event)->key()))
      return true;
    // Keys the form does not use go on to the list, so arrows and other list keys keep working.
    return QObject::eventFilter(Watched, Event);
  }

 private:
  TVarsListForm* Form;
};

// Gives null for a null cast, that is, a line whose variable is not a graph variable; callers test
// for it before using the result.
TCustomGraphVar* VarOf(const QTreeWidgetItem* Item) {
  return dynamic_cast<TCustomGraphVar*>(TVXListView::VariableOf(Item));
}

// The last line gets its CR LF too, so the text ends with a line break.
std::string JoinLines(const TStrings& L) {
  std::string S;
  for (const std::string& Line : L) S += Line + "\r\n";
  return S;
}

}  // namespace

// ---------------------------------------------------------------------------
// TVarsListForm

TVarsListForm::TVarsListForm(TVXVarGraphs* G) : QObject(G), Graphs(G), ListViewVars(G->ListView) {
  Timer1 = new QTimer(this);
  // A selection is shown at most about 150 ms after its first change. The timer repeats by itself,
  // so Timer1Timer has to stop it.
  Timer1->setInterval(150);
  Timer1->setSingleShot(false);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

  ListViewVars->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListViewVars->setContextMenuPolicy(Qt::CustomContextMenu);
  ListViewVars->installEventFilter(new TListKeyFilter(this));
  connect(ListViewVars->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this](const QItemSelection& Sel, const QItemSelection& Desel) {
            // The selection model reports one index per cell; taking column 0 alone gives one call
            // per line, however many columns the list has.
            for (const QModelIndex& I : Sel.indexes())
              if (I.column() == 0) ListViewVarsSelectItem(ListViewVars->itemFromIndex(I), true);
            for (const QModelIndex& I : Desel.indexes())
              if (I.column() == 0) ListViewVarsSelectItem(ListViewVars->itemFromIndex(I), false);
          });
  connect(ListViewVars, &QTreeWidget::itemDoubleClicked, this, [this] { ListViewVarsDblClick(); });
  // The tip is made anew on every entry, because the abscissa, which it mentions, may have changed
  // since the last one.
  connect(ListViewVars, &QTreeWidget::itemEntered, this, [this](QTreeWidgetItem* Item, int) {
    Item->setToolTip(0, QString::fromStdString(ListViewVarsInfoTip(Item)));
  });
  // Without mouse tracking itemEntered comes only while a button is held, and the tips would not
  // be refreshed by a plain hover.
  ListViewVars->setMouseTracking(true);

  pmVarList = new QMenu(ListViewVars);
  // Makes one menu command; an empty Key leaves it without a short-cut. The handler is connected
  // with the form as context, so it is disconnected when the form goes.
  auto Item = [this](QMenu* M, const char* Caption, QKeySequence Key, auto Handler) {
    QAction* A = M->addAction(U(Caption));
    if (!Key.isEmpty()) A->setShortcut(Key);
    connect(A, &QAction::triggered, this, Handler);
    return A;
  };
  QMenu* M = pmVarList;
  miParameters = Item(M, "Параметры окна...", {}, [this] { miParametersClick(); });
  M->addSeparator();
  miEdit = Item(M, "Редактировать...", {}, [this] { miEditClick(); });
  miDeleteSelected =
      Item(M, "Удалить", QKeySequence(Qt::Key_Delete), [this] { miDeleteSelectedClick(); });
  miCopyAsText = Item(M, "Копировать в буфер", QKeySequence(Qt::CTRL | Qt::Key_C),
                      [this] { miCopyAsTextClick(); });
  miCopyAsExcelDiagram =
      Item(M, "Сохранить в книгу .xlsx с диаграммой", QKeySequence(Qt::CTRL | Qt::Key_E),
           [this] { miCopyAsExcelDiagramClick(); });
  miCopyAsChartDiagram =
      Item(M, "Копировать в документ MS Word как диаграмму MS Chart",
           QKeySequence(Qt::CTRL | Qt::Key_W), [this] { miCopyAsChartDiagramClick(); });
  miCopyVariables = Item(M, "Скопировать как статические", QKeySequence(Qt::CTRL | Qt::Key_S),
                         [this] { miCopyVariablesClick(); });
  M->addSeparator();
  miCopyToTextFile = Item(M, "Сохранить в текстовый файл...", QKeySequence(Qt::CTRL | Qt::Key_T),
                          [this] { miCopyToTextFileClick(); });
  miCopyToTgrFile = Item(M, "Сохранить в файл переменных...", QKeySequence(Qt::CTRL | Qt::Key_V),
                         [this] { miCopyToTgrFileClick(); });
  miReadFromTxt =
      Item(M, "Прочитать из текстового  файла...", {}, [this] { miReadFromTxtClick(); });
  M->addSeparator();
  miLaidOffAbscissa =
      Item(M, "Отложить переменную по абсциссе", {}, [this] { miLaidOffAbscissaClick(); });
  miLaidTimeAsAbscissa =
      Item(M, "Отложить \"время\" по абсциссе", {}, [this] { miLaidTimeAsAbscissaClick(); });
  M->addSeparator();
  miDeleteAll = Item(M, "Удалить все", QKeySequence(Qt::CTRL | Qt::Key_Delete),
                     [this] { miDeleteAllClick(); });
  miSelectAll =
      Item(M, "Выделить все", QKeySequence(Qt::CTRL | Qt::Key_A), [this] { miSelectAllClick(); });
  M->addSeparator();
  N5 = M->addMenu(U("Скрыть/Показать"));
  miHideSelected = Item(N5, "Скрыть выделенные", {}, [this] { miHideSelectedClick(101); });
  miHideAll = Item(N5, "Скрыть все", {}, [this] { miHideAllClick(102); });
  miShowSelected = Item(N5, "Показать выделенные", {}, [this] { miHideSelectedClick(103); });
  miShowAll = Item(N5, "Показать все", {}, [this] { miHideAllClick(104); });
  // The same numbers the handlers receive: 101 and 102 hide, 103 and 104 show; odd ones act on the
  // selected lines, even ones on all.
  miHideSelected->setData(101);
  miHideAll->setData(102);
  miShowSelected->setData(103);
  miShowAll->setData(104);
  M->addSeparator();
  N2 = M->addMenu(U("Положение"));
  auto* Group = new QActionGroup(N2);
  int32_t Tag = 1;
  for (auto [A, Caption] : {std::pair{&miLeft, "Слева"}, std::pair{&miRight, "Справа"},
                            std::pair{&miTop, "Сверху"}, std::pair{&miBottom, "Снизу"}}) {
    // Each action needs its own copy of the number, as Tag moves on with every pass: left gets 1,
    // right 2, top 3 and bottom 4. miLeftClick turns these into ListAlign values, which are
    // numbered differently.
    const int32_t T = Tag++;
    *A = Item(N2, Caption, {}, [this, T] { miLeftClick(T); });
    (*A)->setCheckable(true);
    (*A)->setData(T);
    // The group is exclusive, so checking one position clears the other three; pmVarListPopup
    // relies on this and only sets marks.
    Group->addAction(*A);
  }
  miLeft->setChecked(true);
  miCopyAsChartDiagram->setVisible(false);
  // The command is offered only where the spreadsheet class is registered on the machine.
  miCopyAsExcelDiagram->setVisible(IsOleClassRegistered(SpreadsheetClassID));
  // The short-cuts work while the list has the focus.
  for (QAction* A : pmVarList->actions()) A->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  // A short-cut works only through a widget that holds its action. The popup menu is closed while
  // the user works in the list, so the list must hold the actions as well.
  ListViewVars->addActions(pmVarList->actions());
  connect(pmVarList, &QMenu::aboutToShow, this, [this] { pmVarListPopup(); });
  connect(ListViewVars, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& P) { pmVarList->popup(ListViewVars->viewport()->mapToGlobal(P)); });
}

// The result follows the order of the lines, not the order in which they were selected. Lines
// without a graph variable are left out, and LiveOnly drops static curves too. The pointers stay
// owned by the window and are good only until a variable is deleted.
std::vector<TCustomGraphVar*> TVarsListForm::SelectedVariables(bool LiveOnly) const {
  std::vector<TCustomGraphVar*> R;
  for (int i = 0; i < ListViewVars->topLevelItemCount(); ++i) {
    QTreeWidgetItem* It = ListViewVars->topLevelItem(i);
    TCustomGraphVar* V = VarOf(It);
    if (!V || !It->isSelected()) continue;
    if (LiveOnly && V->Curve->IsStatic()) continue;
    R.push_back(V);
  }
  return R;
}

// ---- selection and visibility ----

void TVarsListForm::ListViewVarsSelectItem(QTreeWidgetItem* Item, bool Selected) {
  // The window rebuilds its list with the list's signals blocked: the
  // lines it removes and selects again change no variable.
  if (ListViewVars->signalsBlocked()) return;
  TCustomGraphVar* V = Item ? VarOf(Item) : nullptr;
  // An unchanged state stops here, so it does not open an update for nothing.
  if (!V || V->Selected == Selected) return;
  // Only the first change of a burst calls BeginUpdate and starts the timer; SelectionBurst keeps
  // that call paired with the one EndUpdateRedraw in Timer1Timer. Selecting 50 lines in one sweep
  // thus costs one redraw when the timer fires, not 50.
  if (!SelectionBurst) {
    Graphs->BeginUpdate();
    Timer1->start();
    SelectionBurst = true;
  }
  V->SetSelected(Selected);
}

// Closes a selection burst. The states are read again from the list, so a change that came while
// signals were blocked is also taken in before the redraw.
void TVarsListForm::Timer1Timer() {
  if (SelectionBurst) {
    // The curves drawn as selected are those of the selected lines.
    for (int i = 0; i < ListViewVars->topLevelItemCount(); ++i)
      if (TCustomGraphVar* V = VarOf(ListViewVars->topLevelItem(i)))
        V->SetSelected(ListViewVars->topLevelItem(i)->isSelected());
    Graphs->EndUpdateRedraw();
    SelectionBurst = false;
  }
  Timer1->stop();
}

// The tip is the text of the first column, with text 539 added when the line's curve is the
// abscissa.
std::string TVarsListForm::ListViewVarsInfoTip(const QTreeWidgetItem* Item) const {
  std::string S = Item->text(0).toStdString();
  const TCustomGraphVar* V = VarOf(Item);
  if (V && Graphs->AbscissaCurve && V->Curve.get() == Graphs->AbscissaCurve)
    S += " - " + LoadString(539);
  return S;
}

// True tells the key filter to swallow the key, even when the command found nothing to do, so the
// list does not handle it a second time.
bool TVarsListForm::ListViewVarsKeyDown(int Key) {
  if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
    miEditClick();
    return true;
  }
  if (Key == Qt::Key_Delete) {
    miDeleteSelectedClick();
    return true;
  }
  return false;
}

// selectAll reports the newly selected lines through ListViewVarsSelectItem, which opens a burst
// of its own; Timer1 closes that one later, apart from the pair here.
void TVarsListForm::miSelectAllClick() {
  Graphs->BeginUpdate();
  ListViewVars->selectAll();
  Graphs->EndUpdateRedraw();
}

// Tag 101 unchecks the selected lines and any other value checks them. Only the check boxes are
// set here; no variable is written directly.
void TVarsListForm::miHideSelectedClick(int32_t Tag) {
  Graphs->BeginUpdate();
  for (int i = 0; i < ListViewVars->topLevelItemCount(); ++i) {
    QTreeWidgetItem* It = ListViewVars->topLevelItem(i);
    if (It->isSelected()) It->setCheckState(0, Tag != 101 ? Qt::Checked : Qt::Unchecked);
  }
  Graphs->EndUpdateRedraw();
}

// Works like miHideSelectedClick but on every line, with 102 as the value that hides.
void TVarsListForm::miHideAllClick(int32_t Tag) {
  Graphs->BeginUpdate();
  for (int i = 0; i < ListViewVars->topLevelItemCount(); ++i)
    ListViewVars->topLevelItem(i)->setCheckState(0, Tag != 102 ? Qt::Checked : Qt::Unchecked);
  Graphs->EndUpdateRedraw();
}

// ---- popup ----

void TVarsListForm::pmVarListPopup() {
  // The menu states are worked out each time the menu is about to show. This flag comes from the
  // list lines, while the live counts below come from the window's variables.
  const bool AnySelected = !ListViewVars->selectedItems().isEmpty();
  bool AnyLiveSelected = false;
  int32_t LiveCount = 0;
  for (TCustomGraphVar* V : Graphs->Variables) {
    if (!V->Curve->IsStatic()) ++LiveCount;
    if (V->Selected && !V->Curve->IsStatic()) AnyLiveSelected = true;
  }
  miEdit->setEnabled(AnySelected);
  miDeleteAll->setEnabled(ListViewVars->topLevelItemCount() > 0);
  for (QAction* A : {miDeleteSelected, miCopyAsText, miCopyToTextFile, miCopyAsExcelDiagram,
                     miCopyAsChartDiagram})
    A->setEnabled(AnySelected);
  // Commands added to this menu with FilterCommandTag as their data need a selection too, without
  // being known here by name.
  for (QAction* A : pmVarList->actions())
    if (A->data().toInt() == FilterCommandTag) A->setEnabled(AnySelected);
  miCopyToTgrFile->setEnabled(AnyLiveSelected);
  miCopyVariables->setEnabled(AnyLiveSelected);
  // Must follow the general rules above, since it takes back what they enabled. The delete
  // handlers test the same flag themselves.
  if (Graphs->RejectDrops) {
    miDeleteAll->setEnabled(false);
    miDeleteSelected->setEnabled(false);
  }
  // ListAlign is public and can change without this menu, so the mark is taken from it at each
  // opening.
  switch (Graphs->ListAlign) {
    case 1:
      miTop->setChecked(true);
      break;
    case 2:
      miBottom->setChecked(true);
      break;
    case 3:
      miLeft->setChecked(true);
      break;
    case 4:
      miRight->setChecked(true);
      break;
  }
  // Going back to time makes sense only while some curve is the abscissa and at least one live
  // variable is there.
  miLaidTimeAsAbscissa->setEnabled(Graphs->AbscissaCurve != nullptr && LiveCount > 0);
  const QList<QTreeWidgetItem*> Sel = ListViewVars->selectedItems();
  // Exactly one live variable can become the abscissa; a static or a multiple selection disables
  // the command.
  miLaidOffAbscissa->setEnabled(Sel.size() == 1 && VarOf(Sel.first()) &&
                                !VarOf(Sel.first())->Curve->IsStatic());
}

// ---- edit ----

void TVarsListForm::miParametersClick() { Graphs->ModifyGraphFieldActionExecute(); }

// With one variable the dialog writes the values itself on confirmation. With several, the dialog
// is not bound to a variable: its fields start from the first one, differing fields are marked
// mixed, and the rest is written to all of them here.
void TVarsListForm::miEditClick() {
  const std::vector<TCustomGraphVar*> Sel = SelectedVariables(false);
  if (Sel.empty()) return;
  if (Sel.size() == 1) {
    if (EditProperties(*Sel.front(), Graphs)) Graphs->Rescale();
    return;
  }
  TVarPropertyForm F(Graphs);
  F.setWindowTitle(QString::fromStdString(LoadString(516)));
  const TCustomGraphVar* First = Sel.front();
  F.VisibleCheck->setChecked(First->GetVisible());
  F.SelectColor(First->GetColor());
  F.cbMarkers->setCurrentIndex(First->GetMarker());
  F.cbMarkedLine->setChecked(First->GetMarkedLine());
  F.seMarkerSize->setValue(First->GetMarkerSize());
  F.chkSolidMarker->setChecked(First->GetSolidMarker());
  // The partial state stands for "differs, leave as it is"; the user gives it up by clicking the
  // box to a definite state.
  auto Mixed = [](QCheckBox* B) {
    B->setTristate(true);
    B->setCheckState(Qt::PartiallyChecked);
  };
  // One difference from the first variable is enough and is never taken back. With colours red,
  // red, blue the third clears ColorBox; unless the user picks a colour, ChosenColor then returns
  // -1 and each variable keeps its own.
  for (size_t i = 1; i < Sel.size(); ++i) {
    const TCustomGraphVar* V = Sel[i];
    if (V->GetVisible() != First->GetVisible()) Mixed(F.VisibleCheck);
    if (V->GetColor() != First->GetColor()) F.ColorBox->setCurrentIndex(-1);
    if (V->GetMarker() != First->GetMarker()) F.cbMarkers->setCurrentIndex(-1);
    if (V->GetMarkedLine() != First->GetMarkedLine()) Mixed(F.cbMarkedLine);
    if (V->GetMarkerSize() != First->GetMarkerSize()) F.SetMarkerSizeMixed(true);
    if (V->GetSolidMarker() != First->GetSolidMarker()) Mixed(F.chkSolidMarker);
  }
  if (ExecVarPropertyDialog(F) == QDialog::Accepted) {
    Graphs->BeginUpdate();
    for (TCustomGraphVar* V : Sel) {
      // Every field is tested for its mixed mark first; writing a mixed one would level the values
      // the variables do not share.
      if (F.VisibleCheck->checkState() != Qt::PartiallyChecked)
        V->SetVisible(F.VisibleCheck->isChecked());
      if (F.ChosenColor() >= 0) V->SetColor(F.ChosenColor());
      if (F.cbMarkers->currentIndex() >= 0) V->SetMarker(F.cbMarkers->currentIndex());
      if (F.cbMarkedLine->checkState() != Qt::PartiallyChecked)
        V->SetMarkedLine(F.cbMarkedLine->isChecked());
      if (!F.MarkerSizeMixed()) V->SetMarkerSize(F.seMarkerSize->value());
      if (F.chkSolidMarker->checkState() != Qt::PartiallyChecked)
        V->SetSolidMarker(F.chkSolidMarker->isChecked());
    }
    Graphs->EndUpdate();
  }
  Graphs->Rescale();
}

// ---- delete, position, abscissa ----

void TVarsListForm::miDeleteSelectedClick() {
  // The Delete key arrives here without the menu, so the flag must be tested again.
  if (Graphs->RejectDrops) return;
  Graphs->BeginUpdate();
  bool AbscissaRemoved = false;
  // Deletion can take a line out of the list; going from the end keeps the indices still to be
  // visited valid.
  for (int i = ListViewVars->topLevelItemCount() - 1; i >= 0; --i) {
    QTreeWidgetItem* It = ListViewVars->topLevelItem(i);
    TCustomGraphVar* V = VarOf(It);
    if (!V || !It->isSelected()) continue;
    // The abscissa is given up before its variable is deleted, while the curve still exists;
    // otherwise the window would hold a pointer to a deleted curve.
    if (Graphs->AbscissaCurve && V->Curve.get() == Graphs->AbscissaCurve) {
      Graphs->SetAbscissaCurve(nullptr);
      AbscissaRemoved = true;
    }
    // The callback gets the line index while the variable is still alive and its line still in
    // place.
    if (OnDeleteVariable) OnDeleteVariable(i);
    delete V;
  }
  // The horizontal axis now shows time instead of the variable's values, so the old view range no
  // longer fits.
  if (AbscissaRemoved) Graphs->FullView();
  Graphs->EndUpdate();
}

void TVarsListForm::miDeleteAllClick() {
  // The callbacks run before Clear, from the last line to the first, so an index stays right even
  // if the callback removes that line.
  if (OnDeleteVariable)
    for (int i = ListViewVars->topLevelItemCount() - 1; i >= 0; --i) OnDeleteVariable(i);
  if (!Graphs->RejectDrops) Graphs->Clear();
}

void TVarsListForm::miLeftClick(int32_t Tag) {
  // Turns the menu number into a ListAlign value: 1 (left) gives 3, 2 (right) gives 4, 3 (top)
  // gives 1, 4 (bottom) gives 2. Entry 0 only fills the place, as menu numbers start at 1.
  static const int32_t Align[] = {0, 3, 4, 1, 2};
  if (Tag >= 1 && Tag <= 4) Graphs->SetListAlign(Align[Tag]);
}

void TVarsListForm::miLaidOffAbscissaClick() {
  const QList<QTreeWidgetItem*> Sel = ListViewVars->selectedItems();
  if (Sel.isEmpty()) return;
  // The line number serves as the index into Variables, so both must keep the same order. The
  // range test covers a list that is longer than Variables.
  const int32_t Index = ListViewVars->indexOfTopLevelItem(Sel.first());
  if (Index < 0 || Index >= Graphs->VariableCount()) return;
  Graphs->BeginUpdate();
  Graphs->SetAbscissaCurve(Graphs->GetVariable(Index)->Curve.get());
  Graphs->FullView();
  Graphs->EndUpdate();
}

void TVarsListForm::miLaidTimeAsAbscissaClick() {
  Graphs->BeginUpdate();
  // A null abscissa curve means time; FullView then fits the view to the new horizontal values.
  Graphs->SetAbscissaCurve(nullptr);
  Graphs->FullView();
  Graphs->EndUpdate();
}

// ---- values as text ----

namespace {

// Writes the blocks shared by ValuesAsText and ExtremaAsText. It holds only references, so the
// window and the line list must outlive it.
struct TBlockWriter {
  const TVXVarGraphs& G;
  TStrings& L;
  std::string Num(float V) const {
    return FormatFloat(V, G.ValueFormat, G.ValuePrecision, G.ValueDigits);
  }
  // The heading of one variable's block.
  void Header(const TCustomGraphVar& V) const {
    const std::string& P = G.CommentPrefix;
    L.push_back(P + LoadString(540));
    L.push_back(P + LoadString(541) + " 1 - " + LoadString(542));
    L.push_back(P + LoadString(541) + " 2 - " + V.GetName() + " [" + V.GetComment() + "]");
    L.push_back(P);
  }
  void Point(float X, float Y) const { L.push_back(Num(X) + " " + Num(Y)); }
  // Two prefix lines between blocks.
  void Gap() const {
    // An empty list means the first block is about to start, which needs no separation.
    if (L.empty()) return;
    L.push_back(G.CommentPrefix);
    L.push_back(G.CommentPrefix);
  }
};

// The values of V: from its result files when it reads them, else its own.
void ValuesOf(const TCustomGraphVar& V, TSingleArray& X, TSingleArray& Y) {
  if (V.IsGroup()) {
    V.GetValues(X, Y);
  } else {
    X = V.X;
    Y = V.Y;
  }
}

}  // namespace

// Returns null when nothing is selected; otherwise the caller owns the lines. With SeparateBlocks
// each variable gets a heading and its own X and Y pairs. Without it, variables holding their own
// values share one table, and groups follow as separate blocks.
std::unique_ptr<TStrings> TVarsListForm::ValuesAsText(bool SeparateBlocks) const {
  const std::vector<TCustomGraphVar*> Sel = SelectedVariables(false);
  if (Sel.empty()) return nullptr;
  auto L = std::make_unique<TStrings>();
  TBlockWriter W{*Graphs, *L};
  auto Block = [&](const TCustomGraphVar& V) {
    W.Gap();
    W.Header(V);
    TSingleArray X, Y;
    ValuesOf(V, X, Y);
    // Stops at the shorter array, so a point is written only when it has both X and Y.
    for (size_t i = 0; i < X.size() && i < Y.size(); ++i) W.Point(X[i], Y[i]);
  };
  if (SeparateBlocks) {
    for (const TCustomGraphVar* V : Sel) Block(*V);
    return L;
  }
  std::vector<const TCustomGraphVar*> Table;
  for (const TCustomGraphVar* V : Sel)
    if (!V->IsGroup()) Table.push_back(V);
  if (!Table.empty()) {
    const std::string& P = Graphs->CommentPrefix;
    L->push_back(P + LoadString(540));
    L->push_back(P + LoadString(541) + " 1 - " + LoadString(542));
    // Column 1 is the abscissa, so variable k of the table stands in column k + 2: the first is
    // column 2, the second column 3.
    for (size_t k = 0; k < Table.size(); ++k)
      L->push_back(P + LoadString(541) + " " + std::to_string(k + 2) + " - " + Table[k]->GetName() +
                   " [" + Table[k]->GetComment() + "]");
    L->push_back(P);
    // One row per point of the first; a shorter variable leaves its cell
    // empty (the blank before it stays, so the columns keep their places).
    const TSingleArray& X0 = Table.front()->X;
    for (size_t i = 0; i < X0.size(); ++i) {
      // The abscissa column has a fixed format here, while the value columns follow the window's
      // settings.
      std::string Row = FormatFloat(X0[i], 1, 15, 4);
      for (const TCustomGraphVar* V : Table) {
        Row += " ";
        if (i < V->Y.size()) Row += W.Num(V->Y[i]);
      }
      L->push_back(Row);
    }
  }
  for (const TCustomGraphVar* V : Sel)
    if (V->IsGroup()) Block(*V);
  return L;
}

// Gives the first and last point of each selected variable and the strict local extrema between
// them. For Y = 0, 2, 1, 1, 3 it writes 0, 2 and 3: the 2 exceeds both neighbours, while each 1
// equals one of its neighbours and is passed over, as flat tops and bottoms are. Returns null when
// nothing is selected.
std::unique_ptr<TStrings> TVarsListForm::ExtremaAsText() const {
  const std::vector<TCustomGraphVar*> Sel = SelectedVariables(false);
  if (Sel.empty()) return nullptr;
  auto L = std::make_unique<TStrings>();
  TBlockWriter W{*Graphs, *L};
  for (const TCustomGraphVar* V : Sel) {
    W.Gap();
    W.Header(*V);
    TSingleArray X, Y;
    ValuesOf(*V, X, Y);
    const size_t n = std::min(X.size(), Y.size());
    // A variable without values keeps its heading only; the lines below need at least one point,
    // as n - 1 would wrap around at zero.
    if (n == 0) continue;
    W.Point(X[0], Y[0]);
    for (size_t i = 1; i + 1 < n; ++i)
      if ((Y[i] > Y[i - 1] && Y[i] > Y[i + 1]) || (Y[i] < Y[i - 1] && Y[i] < Y[i + 1]))
        W.Point(X[i], Y[i]);
    W.Point(X[n - 1], Y[n - 1]);
  }
  return L;
}

void TVarsListForm::miCopyAsTextClick() {
  const std::unique_ptr<TStrings> L = ValuesAsText(false);
  // Null means no selection; both cases give the same message and leave the clipboard untouched.
  if (!L || L->empty()) {
    ShowMessageBox(LoadString(544), mtInformation, {mbYes});
    return;
  }
  QApplication::clipboard()->setText(QString::fromStdString(JoinLines(*L)));
}

void TVarsListForm::miCopyToTextFileClick() {
  // The text is made before the dialog opens, so an empty selection is reported without asking for
  // a file name, and the file holds the values from the moment of the command.
  const std::unique_ptr<TStrings> L = ValuesAsText(false);
  if (!L || L->empty()) {
    ShowMessageBox(LoadString(543), mtInformation, {mbOK});
    return;
  }
  TFileDialogRequest R;
  R.Open = false;
  R.Dir = Graphs->SaveDirectory;
  R.Title = "Сохранение значений переменных";
  R.Filter = "Текстовые файлы - (*.txt)|*.txt|Все файлы|*.*";
  R.DefaultExt = "txt";
  std::string Chosen;
  if (!RunFileDialog(R, Chosen)) return;
  std::string Error;
  if (!AtomicWriteFile(Chosen, JoinLines(*L), &Error))
    ShowMessageBox(FormatText(LoadString(461), {Chosen}) + "\n" + Error, mtError, {mbOK});
}

// ---- save to a variables file ----

bool TVarsListForm::SaveVariablesFile(const std::string& FileName, std::string& Error) {
  // Two files are written: FileName describes the live selected variables as text, and a file of
  // the same name with the extension .igr holds their values. The first failure returns false with
  // the reason in Error; a text file already written then stays on disk.
  const std::vector<TCustomGraphVar*> Vars = SelectedVariables(true);
  TStrings Lines{"var"};
  for (const TCustomGraphVar* V : Vars) V->WriteHandlerData(Lines, 0);
  Lines.push_back("with end;");
  if (!AtomicWriteText(FileName, JoinLines(Lines), &Error)) {
    Error = FormatText(LoadString(461), {FileName}) + "\n" + Error;
    return false;
  }
  // The rows of singles: X of the first, then the Y of every variable.
  const std::string Igr = fs::path(FileName).replace_extension(".igr").string();
  std::string Bytes;
  // The first variable sets the number of rows and supplies the X of each row.
  const size_t n = Vars.empty() ? 0 : Vars.front()->X.size();
  // One row is X plus one value per variable: 100 points of 3 variables take 100 * 4 * 4 = 1600
  // bytes.
  Bytes.reserve(n * (Vars.size() + 1) * sizeof(float));
  // Values go out as they lie in memory, in the machine's byte order and with nothing between
  // them, so a reader must know the number of variables to find the rows.
  auto Put = [&Bytes](float V) { Bytes.append(reinterpret_cast<const char*>(&V), sizeof V); };
  for (size_t k = 0; k < n; ++k) {
    Put(Vars.front()->X[k]);
    // A variable with fewer points is filled up with zeros; leaving the value out would shift
    // everything after it.
    for (const TCustomGraphVar* V : Vars) Put(k < V->Y.size() ? V->Y[k] : 0.0f);
  }
  if (!AtomicWriteFile(Igr, Bytes, &Error)) {
    Error = FormatText(LoadString(461), {Igr}) + "\n" + Error;
    return false;
  }
  if (Graphs->OnResultFileWritten) {
    // The callback runs only when both files are written. A standard exception from it becomes an
    // ordinary error text for the caller.
    try {
      Graphs->OnResultFileWritten(Igr);
    } catch (const std::exception& E) {
      Error = E.what();
      return false;
    }
  }
  return true;
}

void TVarsListForm::miCopyToTgrFileClick() {
  // Tested before the dialog so that no file name is asked for in vain; the list also supplies the
  // names for the closing message.
  const std::vector<TCustomGraphVar*> Vars = SelectedVariables(true);
  if (Vars.empty()) {
    ShowMessageBox(LoadString(514), mtInformation, {mbOK});
    return;
  }
  TFileDialogRequest R;
  R.Open = false;
  R.Dir = Graphs->SaveDirectory;
  R.Title = "Сохранение переменных в файл";
  R.Filter = "Файл рассчитанных переменных - (*.tgr)|*.tgr";
  R.DefaultExt = "tgr";
  std::string Chosen;
  if (!RunFileDialog(R, Chosen)) return;
  std::string Error;
  if (!SaveVariablesFile(Chosen, Error)) {
    ShowMessageBox(Error, mtError, {mbOK});
    return;
  }
  std::string Text = LoadString(513);
  for (const TCustomGraphVar* V : Vars) {
    Text += '\n';
    Text += V->GetName();
    Text += " - ";
    Text += V->GetComment();
  }
  ShowMessageBox(Text, mtInformation, {mbOK});
}

// ---- static copies ----

void TVarsListForm::miCopyVariablesClick() {
  const std::vector<TCustomGraphVar*> Vars = SelectedVariables(true);
  if (Vars.empty()) return;
  // Null while time is the abscissa; the copies then keep the X they got from their source.
  const TCustomGraphVar* Abscissa = Graphs->VariableOfCurve(Graphs->AbscissaCurve);
  Graphs->BeginUpdate();
  for (const TCustomGraphVar* Source : Vars) {
    auto* Copy = new TCustomGraphVar;
    Copy->Assign(*Source, -1);
    Copy->SetStatic(true);
    Copy->DefaultUsage = 2;
    // The copy is frozen as the plot shows it: the abscissa's Y values become its X, paired by
    // index. With abscissa Y 5, 6, 7 and source Y 1, 2 the copy holds (5, 1) and (6, 2); the loop
    // ends with the shortest array.
    if (Abscissa) {
      TSingleArray X, Y;
      for (size_t i = 0; i < Source->X.size() && i < Source->Y.size() && i < Abscissa->Y.size();
           ++i) {
        X.push_back(Abscissa->Y[i]);
        Y.push_back(Source->Y[i]);
      }
      Copy->SetValues(std::move(X), std::move(Y));
    }
    Copy->Curve->HasNewPoints = false;
    // The window owns Copy from here on.
    Graphs->AddVariable(Copy, true);
    // Tells the copy what its X values now stand for: the caption of the abscissa variable, or "t"
    // for time.
    if (Copy->OnSetAbscissaName)
      Copy->OnSetAbscissaName(Copy->Info(), Abscissa ? Abscissa->GetCaption() : "t");
  }
  Graphs->EndUpdate();
}

// ---- read a curve from text ----

bool TVarsListForm::ReadCurveFromText(const std::string& FileName) {
  const std::string Short = fs::path(FileName).filename().string();
  auto* V = new TCustomGraphVar;
  V->SetCaption(Short);
  V->SetStatic(true);
  // The window takes V over before any line is read, so points are added to a variable already in
  // the list.
  Graphs->AddVariable(V, true);
  Graphs->LogScalesAllowed = true;
  Graphs->BeginUpdate();
  bool Ok = true;
  TStrings Lines;
  if (!ReadTextLines(FileName, Lines)) Ok = false;
  for (size_t i = 0; Ok && i < Lines.size(); ++i) {
    std::istringstream S(Lines[i]);
    std::string A, B, Rest;
    // Blank lines, also those of spaces only, are skipped and do not count as errors.
    if (!(S >> A)) continue;  // an empty line
    double X = 0, Y = 0;
    // A line must hold exactly two numbers parted by blanks. "1.5 2" is taken; "1.5", "1 2 3" or a
    // heading makes the whole file fail, not just that line.
    if (!(S >> B) || (S >> Rest) || !ParseFloat(A, X) || !ParseFloat(B, Y)) {
      Ok = false;
      break;
    }
    V->AddPoint(static_cast<float>(X), static_cast<float>(Y));
  }
  if (Ok) {
    Graphs->FullView();
    Graphs->EndUpdate();
    return true;
  }
  // The half-read curve is dropped by deleting it, as miDeleteSelectedClick does, and the update
  // is closed before the message, which would otherwise hold it open until answered.
  delete V;
  Graphs->EndUpdate();
  ShowMessageBox(FormatText(LoadString(462), {Short}), mtError, {mbOK});
  return false;
}

void TVarsListForm::miReadFromTxtClick() {
  TFileDialogRequest R;
  R.Open = true;
  R.Dir = Graphs->SaveDirectory;
  R.Filter = "*.txt|*.txt";
  R.DefaultExt = "txt";
  std::string Chosen;
  if (!RunFileDialog(R, Chosen)) return;
  ReadCurveFromText(Chosen);
}

// ---- office exports ----

TVXChartArray TVarsListForm::ChartRecords(bool OwnArrays,
                                          std::vector<std::unique_ptr<TSingleArray>>& Keep) const {
  // The records only point to their arrays. Copies live in Keep, which must therefore outlive the
  // chart; with OwnArrays the records may point into the variables themselves, which must then
  // stay unchanged while the chart is in use.
  TVXChartArray Chart;
  for (const TCustomGraphVar* V : SelectedVariables(false)) {
    TVXChartRec R;
    // An interval shown in the window always calls for copies, because the values have to be cut
    // to it and the variable's own arrays must stay whole.
    if (OwnArrays && !Graphs->IntervalShown) {
      R.X = &V->X;
      R.Y = &V->Y;
    } else {
      auto X = std::make_unique<TSingleArray>(), Y = std::make_unique<TSingleArray>();
      V->GetValues(*X, *Y);
      if (Graphs->IntervalShown) {
        TSingleArray SX, SY;
        SelectXInterval(*X, *Y, Graphs->IntervalLeft, Graphs->IntervalRight, SX, SY);
        *X = std::move(SX);
        *Y = std::move(SY);
      }
      // The addresses stay valid after the move into Keep: only the owning pointers move, and
      // growth of Keep does not relocate the arrays.
      R.X = X.get();
      R.Y = Y.get();
      Keep.push_back(std::move(X));
      Keep.push_back(std::move(Y));
    }
    // The legend follows the caption settings: "name - comment", the name alone, the comment
    // alone, or nothing. With nothing, the Y axis still gets the variable's name.
    std::string Name;
    if (Graphs->CaptionName) {
      Name = V->GetName();
      if (Graphs->CaptionComment) Name += " - " + V->GetComment();
    } else if (Graphs->CaptionComment) {
      Name = V->GetComment();
    }
    R.Name = Name;
    R.XTitle = LoadString(515);
    R.YTitle = Name.empty() ? V->GetName() : Name;
    Chart.push_back(std::move(R));
  }
  return Chart;
}

void TVarsListForm::miCopyAsExcelDiagramClick() {
  // Keep is declared before Chart and so lives until the export call has returned. False asks for
  // copies of all values.
  std::vector<std::unique_ptr<TSingleArray>> Keep;
  const TVXChartArray Chart = ChartRecords(false, Keep);
  if (!Chart.empty()) ChartToExcelWait(Chart, Graphs->Title);
}

void TVarsListForm::miCopyAsChartDiagramClick() {
  std::vector<std::unique_ptr<TSingleArray>> Keep;
  // True lets the records use the variables' own arrays as long as no interval is shown.
  const TVXChartArray Chart = ChartRecords(true, Keep);
  if (!Chart.empty()) ChartToWordGraph(Chart, Graphs->Title);
}

// ---------------------------------------------------------------------------
// TVarPropertyForm

namespace {

QIcon MarkerIcon(int32_t Kind) {
  QPixmap P(16, 16);
  P.fill(Qt::white);
  QPainter Painter(&P);
  // Drawn by the plot's own routine, so the choice in the dialog looks like the marker on the
  // curve.
  TVXCurvesGraphs::DrawMarker(Kind, 9, 8, 8, Painter, Qt::black, false);
  return QIcon(P);
}

QIcon SwatchVarsListForm(TColor C) {
  QPixmap P(14, 14);
  P.fill(ColorToQColor(C));
  return QIcon(P);
}

}  // namespace

TVarPropertyForm::TVarPropertyForm(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(U("Переменная"));
  auto* Form = new QFormLayout;
  VisibleCheck = new QCheckBox(U("Видна"), this);
  ColorBox = new QComboBox(this);
  // The colour itself is the item's data; ChosenColor and SelectColor work with that and not with
  // the position in the list.
  for (TColor C : StandardColors) ColorBox->addItem(SwatchVarsListForm(C), QString(), C);
  cbMarkers = new QComboBox(this);
  // Here the position is the value: item k is marker kind k and its index goes straight to
  // SetMarker, so the order must not change.
  for (int32_t k = 0; k < 8; ++k) cbMarkers->addItem(MarkerIcon(k), QString());
  cbMarkedLine = new QCheckBox(U("Маркированная линия"), this);
  seMarkerSize = new QSpinBox(this);
  seMarkerSize->setRange(1, 31);
  // Starting from 9 the arrows pass through odd sizes only: 7, 9, 11 and so on up to 31.
  seMarkerSize->setSingleStep(2);
  seMarkerSize->setValue(9);
  chkSolidMarker = new QCheckBox(U("Заливка маркера"), this);
  ColorBox->setMinimumWidth(90);
  Form->addRow(VisibleCheck);
  Form->addRow(U("Цвет"), ColorBox);
  Form->addRow(U("Маркер"), cbMarkers);
  Form->addRow(cbMarkedLine);
  Form->addRow(U("Размер маркера"), seMarkerSize);
  Form->addRow(chkSolidMarker);
  btnOk = new QPushButton(U("Применить"), this);
  btnOk->setDefault(true);
  btnCancel = new QPushButton(U("Отменить"), this);
  auto* Buttons = new QHBoxLayout;
  Buttons->addWidget(btnOk);
  Buttons->addWidget(btnCancel);
  auto* Main = new QVBoxLayout(this);
  Main->addLayout(Form);
  Main->addLayout(Buttons);
  connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // Connected after the initial setValue, so filling in the default does not call the handler.
  connect(seMarkerSize, &QSpinBox::valueChanged, this, [this] { seMarkerSizeChange(); });
  FormCreate();
}

// Returns -1 when no item is chosen, which is how a mixed colour is shown; callers then leave the
// colour alone.
int32_t TVarPropertyForm::ChosenColor() const {
  return ColorBox->currentIndex() < 0 ? -1 : ColorBox->currentData().toInt();
}

// A colour outside the standard set is added as a new item; otherwise the box would stay empty and
// the variable's colour could not be shown.
void TVarPropertyForm::SelectColor(int32_t Color) {
  int I = ColorBox->findData(Color);
  if (I < 0) {
    ColorBox->addItem(SwatchVarsListForm(Color), QString(), Color);
    I = ColorBox->count() - 1;
  }
  ColorBox->setCurrentIndex(I);
}

// The mixed state is kept in the palette itself: text in the background colour hides the number,
// and MarkerSizeMixed recognises it by comparing the two colours. Code that changes this palette
// also changes that state.
void TVarPropertyForm::SetMarkerSizeMixed(bool Mixed) {
  QPalette P = seMarkerSize->palette();
  P.setColor(QPalette::Text, Mixed ? P.color(QPalette::Base) : P.color(QPalette::WindowText));
  seMarkerSize->setPalette(P);
}

bool TVarPropertyForm::MarkerSizeMixed() const {
  const QPalette& P = seMarkerSize->palette();
  return P.color(QPalette::Text) == P.color(QPalette::Base);
}

void TVarPropertyForm::SetVariable(TCustomGraphVar* Var) {
  // The caption is added to the present title, so this is meant to be called once per dialog; a
  // second call would add a second caption.
  setWindowTitle(windowTitle() + " - " + QString::fromStdString(Var->GetCaption()));
  Variable = Var;
  VisibleCheck->setChecked(Var->GetVisible());
  SelectColor(Var->GetColor());
  cbMarkers->setCurrentIndex(Var->GetMarker());
  cbMarkedLine->setChecked(Var->GetMarkedLine());
  // Keeps seMarkerSizeChange from running for a value set by code and not by the user.
  const QSignalBlocker Block(seMarkerSize);
  seMarkerSize->setValue(Var->GetMarkerSize());
  chkSolidMarker->setChecked(Var->GetSolidMarker());
}

void TVarPropertyForm::btnOkClick() {
  // Without a bound variable the button only closes the dialog as accepted, and miEditClick
  // applies the fields.
  if (Variable) {
    Variable->SetVisible(VisibleCheck->isChecked());
    const int32_t C = ChosenColor();
    // White is confirmed before SetColor is reached, so a refused white never gets to the
    // variable.
    if (C == 0xFFFFFF &&
        ShowMessageBox(GraphResString(30021), mtConfirmation, {mbYes, mbCancel}) == mrCancel) {
      accept();
      return;
    }
    if (C >= 0) Variable->SetColor(C);
    if (cbMarkers->currentIndex() >= 0) Variable->SetMarker(cbMarkers->currentIndex());
    Variable->SetMarkedLine(cbMarkedLine->isChecked());
    Variable->SetMarkerSize(seMarkerSize->value());
    Variable->SetSolidMarker(chkSolidMarker->isChecked());
  }
  accept();
}

// True when the dialog was accepted. By then btnOkClick has dealt with Var, so the caller only has
// to rescale the plot.
bool EditProperties(TCustomGraphVar& Var, QWidget* Parent) {
  TVarPropertyForm F(Parent);
  F.SetVariable(&Var);
  return ExecVarPropertyDialog(F) == QDialog::Accepted;
}

// ---------------------------------------------------------------------------
// TGrWindCopyFrm

TGrWindCopyFrm::TGrWindCopyFrm(QWidget* Parent) : QDialog(Parent) {
  ClipBtn = new QPushButton(this);
  SaveTxtBtn = new QPushButton(this);
  ExitBtn = new QPushButton(this);
  auto* L = new QVBoxLayout(this);
  L->addWidget(ClipBtn);
  L->addWidget(SaveTxtBtn);
  L->addWidget(ExitBtn);
  connect(ClipBtn, &QPushButton::clicked, this, [this] { ClipBtnClick(); });
  connect(SaveTxtBtn, &QPushButton::clicked, this, [this] { SaveTxtBtnClick(); });
  connect(ExitBtn, &QPushButton::clicked, this, [this] { ExitBtnClick(); });
  FormCreate();
}

void TGrWindCopyFrm::FormCreate() {
  setWindowTitle(QString::fromStdString(LoadString(761)));
  ClipBtn->setText(QString::fromStdString(LoadString(762)));
  SaveTxtBtn->setText(QString::fromStdString(LoadString(763)));
  ExitBtn->setText(QString::fromStdString(LoadString(764)));
  // Zero means no choice yet; ExitBtnClick leaves it alone, so it is still zero when the dialog is
  // left without a choice.
  Choice = 0;
}

void TGrWindCopyFrm::ClipBtnClick() {
  // Both copy buttons close with Accepted, so the caller tells them apart by Choice, 1 or 2, or by
  // ModalResult, mrOk or mrYes. These are set before done, which ends the modal loop.
  Choice = 1;
  ModalResult = mrOk;
  done(QDialog::Accepted);
}

void TGrWindCopyFrm::SaveTxtBtnClick() {
  Choice = 2;
  ModalResult = mrYes;
  done(QDialog::Accepted);
}

void TGrWindCopyFrm::ExitBtnClick() {
  ModalResult = mrCancel;
  done(QDialog::Rejected);
}
