/*
 * Implements the dialogs that edit experiment conditions, the values of a varied parameter, and
 * the links from a condition to model identifiers. MakeConditionItemEditor picks a form by the
 * item's dynamic type; SetItem then fills it through the virtual ShowItem, and OK runs the chain
 * of Apply overrides, base first, where false keeps the dialog open. In the condition forms,
 * changes to value lists, mode and probabilities go into the item at once, while names and loop
 * bounds wait for Apply. The parameter dialog works on a copy that replaces the original on OK;
 * the link dialog changes the family directly and reports whether it did.
 */
#include "multivariant/ui/ConditionForms.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>
#include <functional>
#include <utility>

#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "model/VXObject.h"
#include "multivariant/ConditionList.h"
#include "multivariant/FinishConditions.h"
#include "multivariant/MultiVariantProject.h"
#include "multivariant/ui/ComplexConditionForms.h"
#include "multivariant/ui/ProjectPickers.h"
#include "platform/Messages.h"
#include "platform/Text.h"
#include "sim/binding/ModelSearch.h"
#include "sim/shell/ShellState.h"

namespace {

constexpr int32_t TextValueColumn = 20043;
constexpr int32_t TextProbabilityColumn = 20455;
constexpr int32_t TextNameUsed = 20042;
constexpr int32_t TextNoProbability = 20045;
constexpr int32_t TextNoNumber = 20081;
constexpr int32_t TextRadioName = 20101;
constexpr int32_t TextRadioValue = 20102;
constexpr int32_t TextNoNamedValues = 20103;
constexpr int32_t TextEmptyName = 20104;
constexpr int32_t TextConditionName = 20041;
constexpr int32_t TextIdenTyped = 20330;
constexpr int32_t TextIdenPicked = 20331;
constexpr int32_t TextModelLacks = 20457;

// Fifteen significant digits, so a third becomes 0.333333333333333 and does not read back as
// exactly the same double. ReadProbabilities compares texts made here to tell an untouched cell
// from an edited one.
QString General(double X) { return QString::number(X, 'g', 15); }

// The text as a number; false when it is none.
bool ReadNumber(const QString& Text, double& X) {
  // A decimal comma counts as a point, so "2,5" gives 2.5. On failure X is overwritten with 0;
  // callers must go by the result, not by X.
  bool Ok = false;
  X = Text.trimmed().replace(',', '.').toDouble(&Ok);
  return Ok;
}

void ErrorConditionForms(const std::string& Text) {
  ShowMessageBox(Text, mtError, TMsgDlgButtons{mbOK});
}

// The identifier of the open model with that full name, or null.
TIdentifier* OpenModelIdentifier(const std::string& Name) {
  // Null also when no model is open, the name is empty, or the object found is not an identifier.
  TVXSimpleObject* M = CurrentModel();
  if (!M || Name.empty()) return nullptr;
  return dynamic_cast<TIdentifier*>(M->FindByFullName(12, Name, false));
}

// The new layout belongs to Parent from the moment it is added, so callers never delete it.
QHBoxLayout* Row(QBoxLayout* Parent) {
  auto* R = new QHBoxLayout;
  Parent->addLayout(R);
  return R;
}

// Enter on a grid, whether it ends a cell's edit or not, goes to Handler and
// no further: it never reaches the dialog's default button. The handler runs
// once the edited cell has taken its text.
class TGridEnter : public QObject {
 public:
  // Owner becomes the QObject parent and deletes the filter; the widget it is installed on does
  // not take it over.
  TGridEnter(QObject* Owner, std::function<void()> Handler)
      : QObject(Owner), FHandler(std::move(Handler)) {}
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::KeyPress) {
      const int K = static_cast<QKeyEvent*>(Event)->key();
      if (K == Qt::Key_Return || K == Qt::Key_Enter) {
        // Queued, so the handler runs from the event loop after this key event is done. Calling it
        // directly would read the cell before the editor's text has reached it. With the filter as
        // context, the call is dropped if the filter is destroyed first.
        QMetaObject::invokeMethod(this, FHandler, Qt::QueuedConnection);
        return true;
      }
    }
    return QObject::eventFilter(Watched, Event);
  }

 private:
  std::function<void()> FHandler;
};

// The keys and the mouse of a value list: Del deletes the focused entry; a
// drag of the one selected entry drops it at the place of the entry under
// the mouse. A drag with several entries selected, or a drop beside the
// entries, changes nothing.
class TValueListControl : public QObject {
 public:
  // Becomes a child of the list, so a plain new is enough. Keys arrive at the list itself but
  // mouse events at its viewport, hence the two installations.
  TValueListControl(QListWidget* List, std::function<void(int Row)> Delete,
                    std::function<void(int From, int To)> Move)
      : QObject(List),
        FList(List),
        FViewport(List->viewport()),
        FDelete(std::move(Delete)),
        FMove(std::move(Move)) {
    List->installEventFilter(this);
    FViewport->installEventFilter(this);
  }
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Watched == FList && Event->type() == QEvent::KeyPress) {
      auto* K = static_cast<QKeyEvent*>(Event);
      if (K->key() == Qt::Key_Delete && K->modifiers() == Qt::NoModifier) {
        // The key is consumed even when the list has no current entry.
        if (FList->currentRow() >= 0) FDelete(FList->currentRow());
        return true;
      }
    }
    // The viewport kept from the start: while the list is being destroyed its
    // viewport still sends events, and the list is no scroll area any more.
    if (Watched != FViewport) return QObject::eventFilter(Watched, Event);
    switch (Event->type()) {
      case QEvent::MouseButtonPress: {
        auto* M = static_cast<QMouseEvent*>(Event);
        FDragging = false;
        // indexAt gives row -1 beside the entries, and other buttons set -1 as well, so a drag can
        // only begin from an entry with the left button. The press still goes on to the list,
        // which updates its selection from it.
        FFrom = M->button() == Qt::LeftButton ? FList->indexAt(M->position().toPoint()).row() : -1;
        FStart = M->position().toPoint();
        break;
      }
      case QEvent::MouseMove: {
        auto* M = static_cast<QMouseEvent*>(Event);
        if (FFrom < 0 || !(M->buttons() & Qt::LeftButton)) break;
        // Horizontal and vertical distance are added up: with a threshold of 10, moving 6 right
        // and 5 down makes 11 and starts the drag. Smaller movements remain an ordinary click.
        if (!FDragging && (M->position().toPoint() - FStart).manhattanLength() >=
                              QApplication::startDragDistance()) {
          FDragging = true;
          FList->viewport()->setCursor(Qt::DragMoveCursor);
        }
        // A drag moves the entry; it does not stretch the selection.
        if (FDragging) return true;
        break;
      }
      case QEvent::MouseButtonRelease: {
        // Without a drag the release passes on to the list, so clicks select as usual.
        if (!FDragging) break;
        auto* M = static_cast<QMouseEvent*>(Event);
        FDragging = false;
        FList->viewport()->unsetCursor();
        const int To = FList->indexAt(M->position().toPoint()).row();
        const QList<QListWidgetItem*> Selected = FList->selectedItems();
        // The single selected entry must be the one pressed at the start, and the drop must hit a
        // different entry; otherwise FMove is not called. This also guarantees FMove two rows that
        // are not negative.
        if (Selected.size() == 1 && FList->row(Selected[0]) == FFrom && To >= 0 && To != FFrom)
          FMove(FFrom, To);
        FFrom = -1;
        return true;
      }
      default:
        break;
    }
    return QObject::eventFilter(Watched, Event);
  }

 private:
  QListWidget* FList;
  QWidget* FViewport;
  std::function<void(int)> FDelete;
  std::function<void(int, int)> FMove;
  int FFrom = -1;
  QPoint FStart;
  bool FDragging = false;
};

// Moves entry From of the list box to position To and makes it current.
void MoveListEntry(QListWidget* List, int From, int To) {
  // takeItem runs before the insertion, so To counts in the list without the entry. Moving 0 to 2
  // in A, B, C, D gives B, C, A, D: the entry ends up at row To in either direction.
  List->insertItem(To, List->takeItem(From));
  List->setCurrentRow(To);
}

// While the value edit holds a value other than 0, Enter adds it (the add
// button is the default one); at 0, or empty, Enter is the OK button's.
void FollowValueEdit(QLineEdit* Value, QPushButton* Add, QPushButton* Ok) {
  // Text that is no number counts as "not 0": Enter then presses the add button, whose handler
  // reports the error, instead of closing the dialog with the text ignored.
  double X = 0;
  const QString T = Value->text().trimmed();
  const bool Zero = T.isEmpty() || (ReadNumber(T, X) && X == 0);
  (Zero ? Ok : Add)->setDefault(true);
}

// A list-or-loop editor: two radio buttons over a notebook whose page 0
// holds the value edit, the list and its buttons, page 1 the loop.
struct TWayWidgets {
  QRadioButton *List, *Loop;
  QStackedWidget* Notebook;
  QLineEdit* Value;
  QListWidget* Values;
  QPushButton *Add, *Delete;
  QSpinBox* Iteration;
  QLineEdit *Start, *End;
};
// Only creates and lays out the widgets; BuildWayEditor connects them. Both radio buttons have the
// group box as parent, which makes them exclusive without a button group.
TWayWidgets MakeWayWidgets(QWidget* Parent, QBoxLayout* Into) {
  TWayWidgets W;
  auto* G = new QGroupBox("Способ изменения", Parent);
  auto* GL = new QVBoxLayout(G);
  W.List = new QRadioButton("Список значений", G);
  W.Loop = new QRadioButton("Цикл", G);
  GL->addWidget(W.List);
  GL->addWidget(W.Loop);
  Into->addWidget(G);
  W.Notebook = new QStackedWidget(Parent);
  auto* P0 = new QWidget;
  auto* L0 = new QVBoxLayout(P0);
  W.Values = new QListWidget(P0);
  W.Values->setSelectionMode(QAbstractItemView::ExtendedSelection);
  L0->addWidget(W.Values);
  auto* R0 = Row(L0);
  W.Value = new QLineEdit("0", P0);
  W.Add = new QPushButton("Добавить", P0);
  W.Delete = new QPushButton("Удалить", P0);
  R0->addWidget(W.Value);
  R0->addWidget(W.Add);
  R0->addWidget(W.Delete);
  W.Notebook->addWidget(P0);
  auto* P1 = new QWidget;
  auto* L1 = new QVBoxLayout(P1);
  auto* R1 = Row(L1);
  R1->addWidget(new QLabel("Выполнить", P1));
  W.Iteration = new QSpinBox(P1);
  // The range keeps the point count at 1 or more and within the loop's maximum, so Apply can take
  // the number without a check.
  W.Iteration->setRange(1, TLoop::MaxPointCount);
  R1->addWidget(W.Iteration);
  R1->addWidget(new QLabel("итерации", P1));
  auto* R2 = Row(L1);
  R2->addWidget(new QLabel("на интервале от", P1));
  W.Start = new QLineEdit(P1);
  R2->addWidget(W.Start);
  R2->addWidget(new QLabel("до", P1));
  W.End = new QLineEdit(P1);
  R2->addWidget(W.End);
  L1->addStretch();
  W.Notebook->addWidget(P1);
  Into->addWidget(W.Notebook);
  return W;
}

// The list-or-loop editor built into Form's widgets and connected to its
// handlers; DeleteRow is what Del on the list runs.
template <class TForm>
void BuildWayEditor(TForm* Form, QWidget* Parent, QBoxLayout* Into, void (TForm::*DeleteRow)(int)) {
  // Form can be any class that has these member names and handlers; there is no common base or
  // interface. Renaming one of them in either form breaks the template for that form.
  const TWayWidgets W = MakeWayWidgets(Parent, Into);
  Form->rgTypeList = W.List;
  Form->rgTypeLoop = W.Loop;
  Form->Notebook = W.Notebook;
  Form->edValue = W.Value;
  Form->rgValues = W.Values;
  Form->btnAddValue = W.Add;
  Form->btnDeleteValue = W.Delete;
  Form->edIteration = W.Iteration;
  Form->edIntervalStart = W.Start;
  Form->edIntervalEnd = W.End;
  // clicked is used because it answers the user only. The forms set the buttons with setChecked
  // while showing data, and that must not look like a change of mode.
  QObject::connect(W.List, &QRadioButton::clicked, Form, [Form] { Form->rgTypeClick(0); });
  QObject::connect(W.Loop, &QRadioButton::clicked, Form, [Form] { Form->rgTypeClick(1); });
  QObject::connect(W.Add, &QPushButton::clicked, Form, [Form] { Form->btnAddValueClick(); });
  QObject::connect(W.Delete, &QPushButton::clicked, Form, [Form] { Form->btnDeleteValueClick(); });
  // textChanged also fires when code sets the text, so putting "0" back after an addition returns
  // the default role to the OK button.
  QObject::connect(W.Value, &QLineEdit::textChanged, Form, [Form] { Form->edValueChange(); });
  // The list W.Values owns this object and deletes it.
  new TValueListControl(
      W.Values, [Form, DeleteRow](int Row) { (Form->*DeleteRow)(Row); },
      [Form](int From, int To) { Form->rgValuesDragDrop(From, To); });
}

}  // namespace

// ---------------------------------------------------------------------------
// The common form

TFormCustomConditionItem::TFormCustomConditionItem(QWidget* Owner) : QDialog(Owner) {
  setWindowTitle("FormCustomConditionItem");
  // The order of the tabs is fixed: 0 general, 1 way of changing, 2 probabilities. The handlers
  // test for index 2, so a tab inserted before it would break them. Derived forms add their
  // widgets through GeneralLayout and ChangingLayout.
  auto* V = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);
  V->addWidget(PageControl);
  tsGeneral = new QWidget;
  GeneralLayout = new QVBoxLayout(tsGeneral);
  auto* NameRow = Row(GeneralLayout);
  NameRow->addWidget(new QLabel("Имя", tsGeneral));
  edName = new QLineEdit(tsGeneral);
  NameRow->addWidget(edName);
  PageControl->addTab(tsGeneral, "Общие");
  tsChanging = new QWidget;
  ChangingLayout = new QVBoxLayout(tsChanging);
  PageControl->addTab(tsChanging, "Способ изменения");
  tsProbability = new QWidget;
  auto* P = new QHBoxLayout(tsProbability);
  GridProbability = new QTableWidget(0, 2, tsProbability);
  GridProbability->setHorizontalHeaderLabels(
      {QString::fromStdString(LoadString(TextValueColumn)),
       QString::fromStdString(LoadString(TextProbabilityColumn))});
  GridProbability->verticalHeader()->hide();
  GridProbability->setContextMenuPolicy(Qt::CustomContextMenu);
  pmGrid = new QMenu(this);
  connect(pmGrid->addAction("Нормализовать"), &QAction::triggered, this,
          [this] { miNormalizeClick(); });
  connect(GridProbability, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& At) { pmGrid->popup(GridProbability->mapToGlobal(At)); });
  GridProbability->installEventFilter(new TGridEnter(this, [this] { GridProbabilityEnter(); }));
  P->addWidget(GridProbability, 1);
  Chart = new QChart;
  Chart->legend()->hide();
  Series = new QBarSeries;
  Series->setLabelsVisible(true);
  // A bar reads its probability rounded (a third as 0.333, the grid keeps
  // every digit); a label wider than its bar stands upright.
  Series->setLabelsPrecision(3);
  Series->setBarWidth(0.8);
  Chart->addSeries(Series);
  connect(Chart, &QChart::plotAreaChanged, this, [this] { TurnBarLabels(); });
  // The view takes ownership of the chart, as the chart did of the series, so neither is deleted
  // by the form.
  ChartView = new QChartView(Chart, tsProbability);
  ChartView->setMinimumSize(260, 200);
  P->addWidget(ChartView, 2);
  PageControl->addTab(tsProbability, "Вероятности");
  auto* Buttons = Row(V);
  Buttons->addStretch();
  btnOK = new QPushButton("OK", this);
  btnOK->setDefault(true);
  btnClose = new QPushButton("Отмена", this);
  Buttons->addWidget(btnOK);
  Buttons->addWidget(btnClose);
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnClose, &QPushButton::clicked, this, [this] { reject(); });
  // Connected after the tabs are in place, so adding them does not run the page handlers while the
  // form is incomplete.
  connect(PageControl, &QTabWidget::currentChanged, this, [this](int I) {
    if (FTurning) return;
    // Qt reports the change when the new page is already current. A refusal therefore means
    // turning back to FPage, the last accepted page, and FTurning keeps that step from being
    // checked in its turn.
    if (!PageControlChanging(FPage)) {
      FTurning = true;
      PageControl->setCurrentIndex(FPage);
      FTurning = false;
      return;
    }
    FPage = I;
    PageControlChange(I);
  });
  PageControl->setCurrentIndex(0);
}

// Keeps a bare pointer: the item must outlive the form. ShowItem is virtual, so a derived form
// fills all its pages from this one call.
void TFormCustomConditionItem::SetItem(TCustomConditionItem* AItem) {
  Item = AItem;
  ShowItem();
}

void TFormCustomConditionItem::ShowItem() {
  if (Item) edName->setText(QString::fromStdString(Item->Name));
}

bool TFormCustomConditionItem::Apply() {
  // The item itself is left out of the uniqueness test, so keeping its name is no conflict. An
  // item without an owner accepts any name. Overrides call this first and stop when it returns
  // false.
  if (!Item) return false;
  const std::string N = edName->text().toStdString();
  if (!Item->Owner || Item->Owner->IsNameUnique(N, Item)) {
    Item->Name = N;
    return true;
  }
  edName->setFocus();
  ErrorConditionForms(FormatText(LoadString(TextNameUsed), {N}));
  return false;
}

void TFormCustomConditionItem::btnOKClick() {
  // Probabilities typed without Enter are taken, not lost.
  if (PageControl->currentIndex() == 2 && !ReadProbabilities()) return;
  // Apply runs after the probabilities have been read; if it refuses, the dialog stays open with
  // the offending edit focused.
  if (Apply()) done(QDialog::Accepted);
}

bool TFormCustomConditionItem::PageControlChanging(int From) {
  // Leaving the probabilities page is the one move that can be refused; it stores the typed
  // numbers before another page can change the values.
  return From != 2 || ReadProbabilities();
}

void TFormCustomConditionItem::PageControlChange(int Index) {
  // Refilled on every visit, since the values may have been changed on the second page in between.
  if (Index == 2) FillProbabilities();
}

void TFormCustomConditionItem::FillProbabilities() {
  const int32_t N = Item ? Item->ValueCount() : 0;
  // An item without values still shows one row, filled with blank cells; ReadProbabilities goes by
  // ValueCount and never reads that row.
  GridProbability->setRowCount(std::max(N, 1));
  if (N == 0) {
    GridProbability->setItem(0, 0, new QTableWidgetItem);
    GridProbability->setItem(0, 1, new QTableWidgetItem);
  }
  for (int32_t i = 0; i < N; ++i) {
    auto* V = new QTableWidgetItem(QString::fromStdString(Item->ValueText(i)));
    // Values are edited on their own page, so this column is read-only and only the probabilities
    // can be typed.
    V->setFlags(V->flags() & ~Qt::ItemIsEditable);
    GridProbability->setItem(i, 0, V);
    GridProbability->setItem(i, 1, new QTableWidgetItem(General(Item->Probability(i))));
  }
  // Values and probabilities read whole (a third keeps fifteen digits).
  GridProbability->resizeColumnsToContents();
  // The columns alone are not the whole width: the frame on both sides and room for a vertical
  // scroll bar are added, or the last column would be cut off.
  GridProbability->setMinimumWidth(GridProbability->horizontalHeader()->length() +
                                   2 * GridProbability->frameWidth() +
                                   GridProbability->verticalScrollBar()->sizeHint().width());
  DrawProbabilities();
}

// Goes row by row and stores each number as it is read. If row 2 holds no number, rows 0 and 1 are
// already in the item when false is returned. Without an item there is nothing to check and the
// result is true.
bool TFormCustomConditionItem::ReadProbabilities() {
  if (!Item) return true;
  for (int32_t i = 0; i < Item->ValueCount(); ++i) {
    QTableWidgetItem* C = GridProbability->item(i, 1);
    // A cell left as it was shown keeps the value behind it: the text's
    // fifteen digits would change a third.
    if (C && C->text() == General(Item->Probability(i))) continue;
    double P = 0;
    if (!C || !ReadNumber(C->text(), P)) {
      // Puts the user back into the cell that failed, so it can be corrected at once.
      GridProbability->setCurrentCell(i, 1);
      if (C) GridProbability->editItem(C);
      ErrorConditionForms(LoadString(TextNoProbability));
      return false;
    }
    Item->SetProbability(i, P);
  }
  return true;
}

void TFormCustomConditionItem::DrawProbabilities() {
  // The chart is rebuilt from the item each time. clear deletes the old bar set, while removeAxis
  // hands the axis back to the caller, which is why the axes are deleted here.
  Series->clear();
  for (QAbstractAxis* A : Chart->axes()) {
    Chart->removeAxis(A);
    delete A;
  }
  if (!Item) return;
  // One set holds one bar per value, in item order. The category labels are gathered in the same
  // loop so that label i stands under bar i.
  auto* Set = new QBarSet(QString());
  QStringList Labels;
  double Top = 0;
  for (int32_t i = 0; i < Item->ValueCount(); ++i) {
    *Set << Item->Probability(i);
    Top = std::max(Top, Item->Probability(i));
    Labels << QString::fromStdString(Item->ValueText(i));
  }
  Series->append(Set);
  auto* X = new QBarCategoryAxis;
  X->append(Labels);
  auto* Y = new QValueAxis;
  // Fifteen percent of headroom leaves space for the labels: a highest bar of 0.4 gives an axis up
  // to 0.46. When all are 0 the axis ends at 1, since a range from 0 to 0 could not be drawn.
  Y->setRange(0, Top > 0 ? Top * 1.15 : 1);
  Chart->addAxis(X, Qt::AlignBottom);
  Chart->addAxis(Y, Qt::AlignLeft);
  Series->attachAxis(X);
  Series->attachAxis(Y);
  // New bars can change the label widths while the plot area stays the same size, in which case
  // plotAreaChanged alone would not bring the labels up to date.
  TurnBarLabels();
}

void TFormCustomConditionItem::TurnBarLabels() {
  // plotAreaChanged can arrive before any bars exist; the two checks protect the access to set 0
  // and the division by the bar count.
  if (Series->count() == 0) return;
  const QBarSet* Set = Series->barSets().at(0);
  if (Set->count() == 0) return;
  const QFontMetricsF M(Set->labelFont());
  double Widest = 0;
  for (int i = 0; i < Set->count(); ++i)
    Widest = std::max(Widest, M.horizontalAdvance(QString::number(Set->at(i), 'g', 3)));
  // Each value gets an equal share of the plot and its bar takes 0.8 of that. A plot 400 wide with
  // 4 values gives bars of 80, enough for a label of 30 plus the margin of 4; with 40 values the
  // bar is 8 and the label is turned.
  const double Bar = Chart->plotArea().width() / Set->count() * Series->barWidth();
  const qreal Angle = Widest + 4 <= Bar ? 0 : -90;
  // Set only on a real change, so a repeated layout with the same result causes no further work.
  if (Series->labelsAngle() != Angle) Series->setLabelsAngle(Angle);
}

void TFormCustomConditionItem::GridProbabilityEnter() {
  // Redraws the chart but leaves the grid alone, so the text stays as typed. After a bad cell the
  // old chart remains.
  if (ReadProbabilities()) DrawProbabilities();
}

void TFormCustomConditionItem::miNormalizeClick() {
  if (!Item) return;
  // Works on the probabilities held by the item, then refills the grid from it, which redraws the
  // chart too.
  Item->NormalizeProbabilities();
  FillProbabilities();
}

// ---------------------------------------------------------------------------
// Identifier condition

TFormIdenConditionItem::TFormIdenConditionItem(QWidget* Owner) : TFormCustomConditionItem(Owner) {
  setWindowTitle("Элемент описания эксперимента");
  auto* R = Row(GeneralLayout);
  lIdenName = new QLabel(tsGeneral);
  R->addWidget(lIdenName);
  edIden = new QLineEdit(tsGeneral);
  R->addWidget(edIden);
  edIdenButton = new QPushButton("...", tsGeneral);
  R->addWidget(edIdenButton);
  auto* D = Row(GeneralLayout);
  lDefaultValueCaption = new QLabel("Значение по умолчанию", tsGeneral);
  lDefaultValue = new QLabel(tsGeneral);
  D->addWidget(lDefaultValueCaption);
  D->addWidget(lDefaultValue);
  // This stretch must stay the last entry of GeneralLayout: the radio form inserts its grid and
  // buttons at count() - 1, just above it.
  GeneralLayout->addStretch();
  connect(edIdenButton, &QPushButton::clicked, this, [this] { edIdenButtonClick(); });
}

void TFormIdenConditionItem::ShowItem() {
  TFormCustomConditionItem::ShowItem();
  auto* I = dynamic_cast<TIdenConditionItem*>(Item);
  if (!I) return;
  edIden->setText(QString::fromStdString(I->IdenName));
  // With ItemKind 1 the identifier is picked from the model: the edit is read-only, and the button
  // and the default value are visible. With any other kind the name is typed and those widgets are
  // hidden.
  const bool Optimisation = I->ItemKind == 1;
  lIdenName->setText(
      QString::fromStdString(LoadString(Optimisation ? TextIdenPicked : TextIdenTyped)));
  edIden->setReadOnly(Optimisation);
  edIdenButton->setVisible(Optimisation);
  lDefaultValueCaption->setVisible(Optimisation);
  lDefaultValue->setVisible(Optimisation);
  ShowDefaultValue();
}

void TFormIdenConditionItem::ShowDefaultValue() {
  // Looks up the name in the edit, not the one stored in the item, so it can follow a pick before
  // OK. A name not found in the open model leaves the label blank.
  TIdentifier* Id = OpenModelIdentifier(edIden->text().toStdString());
  lDefaultValue->setText(Id ? General(Id->GetValue()) : QString());
}

void TFormIdenConditionItem::SetItem(TCustomConditionItem* AItem) {
  TFormCustomConditionItem::SetItem(AItem);
  if (auto* I = dynamic_cast<TIdenConditionItem*>(Item))
    edIden->setText(QString::fromStdString(I->IdenName));
}

bool TFormIdenConditionItem::Apply() {
  // The name check comes first: if it refuses, IdenName is left as it was.
  if (!TFormCustomConditionItem::Apply()) return false;
  if (auto* I = dynamic_cast<TIdenConditionItem*>(Item)) I->IdenName = edIden->text().toStdString();
  return true;
}

void TFormIdenConditionItem::edIdenButtonClick() {
  // The lower left corner of the edit in screen coordinates, passed to the picker together with
  // the edit's width.
  const QPoint At = edIden->mapToGlobal(edIden->rect().bottomLeft());
  const std::string N = PickIdentifierName(At.x(), At.y(), edIden->width());
  // An empty name means nothing was picked; the edit and the default value stay.
  if (N.empty()) return;
  edIden->setText(QString::fromStdString(N));
  ShowDefaultValue();
}

// ---------------------------------------------------------------------------
// Numeric condition

TFormNumberConditionItem::TFormNumberConditionItem(QWidget* Owner) : TFormIdenConditionItem(Owner) {
  setWindowTitle("Значение");
  BuildWayEditor(this, tsChanging, ChangingLayout, &TFormNumberConditionItem::DeleteValue);
}

void TFormNumberConditionItem::edValueChange() { FollowValueEdit(edValue, btnAddValue, btnOK); }

// Serves both Del and the delete button. Row i of the list box is value i of the item, so both are
// removed together or neither is. takeItem releases the entry from the list, which is why it is
// deleted here.
void TFormNumberConditionItem::DeleteValue(int Row) {
  TNumberConditionItem* N = Number();
  if (!N || N->ValueMode != 0 || Row < 0 || Row >= N->ValueList.Count()) return;
  N->ValueList.Delete(Row);
  delete rgValues->takeItem(Row);
}

void TFormNumberConditionItem::rgValuesDragDrop(int From, int To) {
  TNumberConditionItem* N = Number();
  // Checks the upper bound alone; TValueListControl passes no negative rows. In loop mode there is
  // no list to reorder.
  if (!N || N->ValueMode != 0 || From >= N->ValueList.Count() || To >= N->ValueList.Count()) return;
  // The probability goes with its value.
  std::vector<double> P(size_t(N->ValueCount()));
  for (int32_t i = 0; i < N->ValueCount(); ++i) P[size_t(i)] = N->Probability(i);
  N->ValueList.MoveValueTo(false, From, To);
  // Saved before erase shifts the rest. With 0.2, 0.3, 0.5 and a move from 0 to 2, erasing leaves
  // 0.3, 0.5 and inserting gives 0.3, 0.5, 0.2, the same shift that MoveListEntry makes in the
  // list box.
  const double Moved = P[size_t(From)];
  P.erase(P.begin() + From);
  P.insert(P.begin() + To, Moved);
  N->Probabilities = P;
  MoveListEntry(rgValues, From, To);
}

TNumberConditionItem* TFormNumberConditionItem::Number() const {
  return dynamic_cast<TNumberConditionItem*>(Item);
}

void TFormNumberConditionItem::ShowItem() {
  TFormIdenConditionItem::ShowItem();
  ShowValues();
}

// Fills only the page of the current mode; rgTypeClick calls it again after a switch, so the other
// page is filled when it is opened.
void TFormNumberConditionItem::ShowValues() {
  TNumberConditionItem* N = Number();
  if (!N) return;
  rgTypeList->setChecked(N->ValueMode == 0);
  rgTypeLoop->setChecked(N->ValueMode == 1);
  Notebook->setCurrentIndex(N->ValueMode == 1 ? 1 : 0);
  if (N->ValueMode == 1) {
    edIteration->setValue(N->Loop.PointCount);
    edIntervalStart->setText(General(N->Loop.First));
    edIntervalEnd->setText(General(N->Loop.Last));
  } else {
    rgValues->clear();
    for (int32_t i = 0; i < N->ValueList.Count(); ++i)
      rgValues->addItem(General(N->ValueList.Values(i)));
  }
}

void TFormNumberConditionItem::rgTypeClick(int Mode) {
  TNumberConditionItem* N = Number();
  // A click on the mode already active changes nothing; otherwise it would throw away the
  // probabilities.
  if (!N || N->ValueMode == Mode) return;
  N->ValueMode = uint8_t(Mode);
  // List and loop give different sets of values, so probabilities set for one have no meaning for
  // the other.
  N->ResetProbabilities();
  ShowValues();
}

bool TFormNumberConditionItem::btnAddValueClick() {
  TNumberConditionItem* N = Number();
  double X = 0;
  if (!N) return false;
  // An unreadable text is left in the edit for correction and nothing is added.
  if (!ReadNumber(edValue->text(), X)) {
    edValue->setFocus();
    ErrorConditionForms(LoadString(TextNoNumber));
    return false;
  }
  N->ValueList.AddValue(true, X);
  rgValues->addItem(General(X));
  // Setting "0" makes OK the default button again through edValueChange. Typing 5 and pressing
  // Enter twice therefore adds 5 and then confirms the dialog. The selection lets the next number
  // replace the zero directly.
  edValue->setText("0");
  edValue->selectAll();
  return true;
}

// currentRow is -1 when there is no current entry; DeleteValue ignores it.
void TFormNumberConditionItem::btnDeleteValueClick() { DeleteValue(rgValues->currentRow()); }

bool TFormNumberConditionItem::Apply() {
  if (!TFormIdenConditionItem::Apply()) return false;
  TNumberConditionItem* N = Number();
  // Only loop mode has something left to store; list values entered the item as they were added.
  if (N && N->ValueMode == 1) {
    double A = 0, B = 0;
    // Both bounds must be numbers before any loop field is touched. The focus goes to the start if
    // that one is bad, otherwise to the end.
    if (!ReadNumber(edIntervalStart->text(), A) || !ReadNumber(edIntervalEnd->text(), B)) {
      (ReadNumber(edIntervalStart->text(), A) ? edIntervalEnd : edIntervalStart)->setFocus();
      ErrorConditionForms(LoadString(TextNoNumber));
      return false;
    }
    N->Loop.PointCount = edIteration->value();
    N->Loop.First = A;
    N->Loop.Last = B;
    // Comes after the count and both bounds are set, so the loop is generated from the new
    // numbers.
    N->Loop.Generate(true);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Radio condition

TFormRadioConditionItem::TFormRadioConditionItem(QWidget* Owner) : TFormIdenConditionItem(Owner) {
  setWindowTitle("Радио-группа");
  sgItems = new QTableWidget(0, 2, tsGeneral);
  sgItems->setHorizontalHeaderLabels({QString::fromStdString(LoadString(TextRadioName)),
                                      QString::fromStdString(LoadString(TextRadioValue))});
  sgItems->verticalHeader()->hide();
  // count() - 1 is the place just before the closing stretch. The grid goes in first and the
  // button row after it, giving grid, buttons, stretch.
  GeneralLayout->insertWidget(GeneralLayout->count() - 1, sgItems);
  auto* B = new QHBoxLayout;
  btnAddItem = new QPushButton("+", tsGeneral);
  btnAddItem->setToolTip("Добавить элемент в радио-группу (Alt+Ins)");
  btnAddItem->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Insert));
  btnDeleteItem = new QPushButton("-", tsGeneral);
  btnDeleteItem->setToolTip("Удалить элемент из радио-группы (Alt+Del)");
  btnDeleteItem->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Delete));
  B->addWidget(btnAddItem);
  B->addWidget(btnDeleteItem);
  B->addStretch();
  GeneralLayout->insertLayout(GeneralLayout->count() - 1, B);
  auto* G = new QGroupBox("Способ изменения", tsChanging);
  auto* GL = new QVBoxLayout(G);
  // Radio conditions have no loop, so this lone button is checked from the start and has no
  // handler.
  GL->addWidget(new QRadioButton("Список значений", G));
  static_cast<QRadioButton*>(GL->itemAt(0)->widget())->setChecked(true);
  ChangingLayout->addWidget(G);
  auto* R = Row(ChangingLayout);
  cbNames = new QComboBox(tsChanging);
  btnAddValue = new QPushButton("Добавить", tsChanging);
  btnDeleteValue = new QPushButton("Удалить", tsChanging);
  btnAddAllValues = new QPushButton("Добавить все", tsChanging);
  R->addWidget(cbNames, 1);
  R->addWidget(btnAddValue);
  R->addWidget(btnDeleteValue);
  R->addWidget(btnAddAllValues);
  rgValues = new QListWidget(tsChanging);
  ChangingLayout->addWidget(rgValues);
  connect(btnAddItem, &QPushButton::clicked, this, [this] { ActionElementAddExecute(); });
  connect(btnDeleteItem, &QPushButton::clicked, this, [this] { ActionElementDeleteExecute(); });
  connect(btnAddValue, &QPushButton::clicked, this, [this] { btnAddValueClick(); });
  connect(btnAddAllValues, &QPushButton::clicked, this, [this] { btnAddAllValuesClick(); });
  connect(btnDeleteValue, &QPushButton::clicked, this, [this] { btnDeleteValueClick(); });
  new TValueListControl(
      rgValues,
      [this](int Row) {
        // The delete handler works on the current row, so the row received is made current first.
        rgValues->setCurrentRow(Row);
        btnDeleteValueClick();
      },
      [this](int From, int To) { rgValuesDragDrop(From, To); });
}

void TFormRadioConditionItem::rgValuesDragDrop(int From, int To) {
  TRadioGroupConditionItem* R = Radio();
  if (!R || From >= R->Selection.Count() || To >= R->Selection.Count()) return;
  // Indices holds, for each chosen value, its position among the named values. Only this order
  // changes: 2, 0, 1 with a move from 0 to 2 becomes 0, 1, 2, and the named values stay where they
  // are.
  std::vector<int32_t>& I = R->Selection.Indices;
  const int32_t Moved = I[size_t(From)];
  I.erase(I.begin() + From);
  I.insert(I.begin() + To, Moved);
  // The probabilities are reset here rather than carried along, unlike in the numeric form.
  R->ResetProbabilities();
  MoveListEntry(rgValues, From, To);
}

TRadioGroupConditionItem* TFormRadioConditionItem::Radio() const {
  return dynamic_cast<TRadioGroupConditionItem*>(Item);
}

void TFormRadioConditionItem::ShowItem() {
  TFormIdenConditionItem::ShowItem();
  TRadioGroupConditionItem* R = Radio();
  if (!R) return;
  const int32_t N = R->NamedValueCount();
  // With no named values the grid shows a single explanatory row whose cells cannot be edited.
  // NamedValueCount is still 0 then, so storing and deleting pass over that row.
  sgItems->setRowCount(std::max(N, 1));
  if (N == 0) {
    auto* Empty = new QTableWidgetItem(QString::fromStdString(LoadString(TextNoNamedValues)));
    Empty->setFlags(Empty->flags() & ~Qt::ItemIsEditable);
    sgItems->setItem(0, 0, Empty);
    auto* V = new QTableWidgetItem;
    V->setFlags(V->flags() & ~Qt::ItemIsEditable);
    sgItems->setItem(0, 1, V);
  }
  for (int32_t i = 0; i < N; ++i) {
    sgItems->setItem(i, 0, new QTableWidgetItem(QString::fromStdString(R->NamedValues(i).Name)));
    sgItems->setItem(i, 1, new QTableWidgetItem(General(R->NamedValues(i).Value)));
  }
  ShowSelection();
}

// Expects a radio item: R is used without a test. Entry i of the combo box is named value i, which
// btnAddValueClick relies on when it passes the combo index to the selection.
void TFormRadioConditionItem::ShowSelection() {
  TRadioGroupConditionItem* R = Radio();
  cbNames->clear();
  for (int32_t i = 0; i < R->NamedValueCount(); ++i)
    cbNames->addItem(QString::fromStdString(R->NamedValues(i).Name) + " - " +
                     General(R->NamedValues(i).Value));
  if (cbNames->count() > 0) cbNames->setCurrentIndex(0);
  rgValues->clear();
  for (int32_t i = 0; i < R->ValueCount(); ++i)
    rgValues->addItem(QString::fromStdString(R->ValueText(i)));
}

// Rw counts from 1, whereas grid rows and named values count from 0, hence the Rw - 1 throughout:
// Rw = 1 stores grid row 0.
bool TFormRadioConditionItem::StoreRow(int Rw) {
  TRadioGroupConditionItem* R = Radio();
  if (!R || Rw < 1 || Rw > R->NamedValueCount()) return false;
  QTableWidgetItem* NameCell = sgItems->item(Rw - 1, 0);
  QTableWidgetItem* ValueCell = sgItems->item(Rw - 1, 1);
  const QString Name = NameCell ? NameCell->text().trimmed() : QString();
  if (Name.isEmpty()) {
    sgItems->setCurrentCell(Rw - 1, 0);
    ErrorConditionForms(LoadString(TextEmptyName));
    return false;
  }
  // The trimmed text serves only the test for emptiness. The name is stored as typed, cut to 255
  // characters.
  R->NamedValues(Rw - 1).Name = FirstCharacters(NameCell->text().toStdString(), 255);
  double V = 0;
  if (!ValueCell || !ReadNumber(ValueCell->text(), V)) {
    sgItems->setCurrentCell(Rw - 1, 1);
    ErrorConditionForms(LoadString(TextNoNumber));
    return false;
  }
  R->NamedValues(Rw - 1).Value = V;
  return true;
}

bool TFormRadioConditionItem::Apply() {
  if (!TFormIdenConditionItem::Apply()) return false;
  TRadioGroupConditionItem* R = Radio();
  // Goes through the rows from 1, as StoreRow counts, and stops at the first bad one, which has
  // then become the current cell and had its message shown.
  for (int32_t i = 1; R && i <= R->NamedValueCount(); ++i)
    if (!StoreRow(i)) return false;
  return true;
}

void TFormRadioConditionItem::ActionElementAddExecute() {
  TRadioGroupConditionItem* R = Radio();
  if (!R) return;
  R->AddNamedValue();
  // Rebuilds the grid, the combo box and the selection together, as all three show the named
  // values.
  ShowItem();
  sgItems->setFocus();
}

void TFormRadioConditionItem::ActionElementDeleteExecute() {
  TRadioGroupConditionItem* R = Radio();
  const int Rw = sgItems->currentRow();
  // Tests the count and not just the row, because the explanatory row of an empty grid can be
  // current too.
  if (!R || R->NamedValueCount() == 0 || Rw < 0 || Rw >= R->NamedValueCount()) return;
  R->NamedValueList.erase(R->NamedValueList.begin() + Rw);
  // The selection refers to the named values by position: entries of the
  // deleted value go, later ones move down one place.
  for (int32_t i = R->Selection.Count() - 1; i >= 0; --i) {
    // Counting down keeps i valid after a deletion and never meets a lowered index again. Deleting
    // named value 1 with the selection 0, 1, 2, 1 first removes the last entry, lowers 2 to 1,
    // then removes the second, leaving 0, 1. X must not be used after Delete.
    int32_t& X = R->Selection.Indices[size_t(i)];
    if (X == Rw)
      R->Selection.Delete(i);
    else if (X > Rw)
      --X;
  }
  // Entries may have gone, so the old probabilities need not match the remaining ones.
  R->ResetProbabilities();
  ShowItem();
  // The row that moved up becomes current. After deleting row 2 of three, two rows remain and the
  // result is row 1; ShowItem keeps at least one row, so it is never negative.
  sgItems->setCurrentCell(std::min(Rw, sgItems->rowCount() - 1), 0);
  sgItems->setFocus();
}

void TFormRadioConditionItem::btnAddValueClick() {
  TRadioGroupConditionItem* R = Radio();
  const int I = cbNames->currentIndex();
  if (!R || I < 0 || I >= R->NamedValueCount()) return;
  R->Selection.AddIndex(I, true);
  // The text is read back from the item's last value, which relies on the new index standing at
  // the end of the selection.
  rgValues->addItem(QString::fromStdString(R->ValueText(R->ValueCount() - 1)));
}

void TFormRadioConditionItem::btnAddAllValuesClick() {
  TRadioGroupConditionItem* R = Radio();
  if (!R) return;
  // Adds to what the list already holds; it is not cleared first.
  for (int32_t i = 0; i < R->NamedValueCount(); ++i) {
    R->Selection.AddIndex(i, true);
    rgValues->addItem(QString::fromStdString(R->ValueText(R->ValueCount() - 1)));
  }
}

void TFormRadioConditionItem::btnDeleteValueClick() {
  TRadioGroupConditionItem* R = Radio();
  const int Rw = rgValues->currentRow();
  // Row i of the list box is entry i of the selection, so one row number serves both removals.
  if (!R || Rw < 0 || Rw >= R->ValueCount()) return;
  R->Selection.Delete(Rw);
  R->ResetProbabilities();
  delete rgValues->takeItem(Rw);
}

std::unique_ptr<TFormCustomConditionItem> MakeConditionItemEditor(TCustomConditionItem& Item) {
  // The order of the tests matters: dynamic_cast also succeeds for a base type, so the numeric and
  // radio kinds are tried before the plain identifier. A kind that matches none gives null, and a
  // new kind needs its own branch here.
  std::unique_ptr<TFormCustomConditionItem> F;
  if (dynamic_cast<TNumberConditionItem*>(&Item))
    F = std::make_unique<TFormNumberConditionItem>();
  else if (dynamic_cast<TRadioGroupConditionItem*>(&Item))
    F = std::make_unique<TFormRadioConditionItem>();
  else if (dynamic_cast<TIdenConditionItem*>(&Item))
    F = std::make_unique<TFormIdenConditionItem>();
  else if (dynamic_cast<TProfileConditionItem*>(&Item))
    F = std::make_unique<TFormProfilesConditionItem>();
  else if (dynamic_cast<TTrackProfileConditionItem*>(&Item))
    F = std::make_unique<TFormTrackProfileConditionItem>();
  else if (dynamic_cast<TTrackTypeConditionItem*>(&Item))
    F = std::make_unique<TFormTrackTypeConditionItem>();
  // The form keeps a pointer to Item, which must live until the returned form is gone.
  if (F) F->SetItem(&Item);
  return F;
}

bool EditConditionItem(TCustomConditionItem& Item) {
  auto F = MakeConditionItemEditor(Item);
  // False on Cancel and also for a kind without an editor.
  return F && F->exec() == QDialog::Accepted;
}

// ---------------------------------------------------------------------------
// Varied identifier

TFormParamModification::TFormParamModification(QWidget* Owner) : QDialog(Owner) {
  setWindowTitle("Значения параметра");
  auto* Outer = new QVBoxLayout(this);
  auto* Top = Row(Outer);
  Top->addWidget(new QLabel("Параметр:", this));
  lParamName = new QLabel(this);
  Top->addWidget(lParamName);
  Top->addWidget(new QLabel("Текущее значение:", this));
  EditParamValue = new QLineEdit(this);
  EditParamValue->setReadOnly(true);
  Top->addWidget(EditParamValue);
  lMissing = new QLabel(this);
  lMissing->setWordWrap(true);
  lMissing->hide();
  Outer->addWidget(lMissing);
  auto* Middle = Row(Outer);
  auto* Left = new QVBoxLayout;
  Middle->addLayout(Left);
  // Left comes first in the middle row, so the list-or-loop editor stands beside the box of other
  // identifiers. Here Del removes the focused entry, while the delete button removes all selected
  // ones.
  BuildWayEditor(this, this, Left, &TFormParamModification::rgValuesDelete);
  gbSubsystems = new QGroupBox("Устанавливать также", this);
  auto* GL = new QVBoxLayout(gbSubsystems);
  chkIdents = new QListWidget(gbSubsystems);
  GL->addWidget(chkIdents);
  Middle->addWidget(gbSubsystems);
  auto* Buttons = Row(Outer);
  Buttons->addStretch();
  btnOk = new QPushButton("OK", this);
  btnOk->setDefault(true);
  btnCancel = new QPushButton("Отменить", this);
  Buttons->addWidget(btnOk);
  Buttons->addWidget(btnCancel);
  connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
}

void TFormParamModification::SetParameter(TVariableParameter* Parameter) {
  EditedParameter = Parameter;
  // All editing happens on this copy. Cancel leaves the parameter as it was, and Apply copies
  // everything back in one step.
  WorkingCopy.Assign(*Parameter);
  ShowParameter();
}

void TFormParamModification::ShowParameter() {
  lParamName->setText(QString::fromStdString(WorkingCopy.Name));
  // An identifier the open model lacks keeps its values: the form says so
  // and edits them all the same.
  TIdentifier* Id = OpenModelIdentifier(WorkingCopy.Name);
  EditParamValue->setText(Id ? General(Id->GetValue()) : QString());
  lMissing->setVisible(!Id);
  if (!Id)
    lMissing->setText(
        QString::fromStdString(FormatText(LoadString(TextModelLacks), {WorkingCopy.Name})));
  rgTypeList->setChecked(WorkingCopy.Kind == 0);
  rgTypeLoop->setChecked(WorkingCopy.Kind == 1);
  Notebook->setCurrentIndex(WorkingCopy.Kind == 1 ? 1 : 0);
  // Both pages are filled at once, whatever the kind, since the working copy carries a list and a
  // loop side by side.
  FillValues();
  FillLoop();
  // Without the identifier in the open model there is nothing to search for, and the box of other
  // identifiers is hidden below.
  Occurrences = Id ? FindIdentifierInSubsystems(WorkingCopy.Name) : TStrings();
  chkIdents->clear();
  // A single occurrence is taken to be the parameter itself, so there is nothing to offer. The
  // check list was cleared just before, so Apply then stores no additional names.
  if (Occurrences.size() < 2) {
    gbSubsystems->hide();
    return;
  }
  // The trailing space ends the name: "m " matches the entry "m (5)" but not "m1 (5)". Both sides
  // are folded, so case makes no difference.
  const std::string Own = FoldCase(WorkingCopy.Name) + " ";
  for (auto It = Occurrences.begin(); It != Occurrences.end(); ++It)
    if (FoldCase(*It).starts_with(Own)) {
      // erase makes the iterator invalid, so the loop has to end here; only one entry is the
      // parameter itself.
      Occurrences.erase(It);
      break;
    }
  for (const std::string& O : Occurrences) {
    auto* I = new QListWidgetItem(QString::fromStdString(O), chkIdents);
    I->setFlags(I->flags() | Qt::ItemIsUserCheckable);
    I->setCheckState(Qt::Checked);
  }
  gbSubsystems->show();
}

void TFormParamModification::FillValues() {
  rgValues->clear();
  for (int32_t i = 0; i < WorkingCopy.ValueList.Count(); ++i)
    rgValues->addItem(General(WorkingCopy.ValueList.Values(i)));
}

void TFormParamModification::FillLoop() {
  edIteration->setValue(WorkingCopy.Loop.PointCount);
  edIntervalStart->setText(General(WorkingCopy.Loop.First));
  edIntervalEnd->setText(General(WorkingCopy.Loop.Last));
}

void TFormParamModification::rgTypeClick(int Kind) {
  // Unlike in the numeric condition form, a switch here touches no probabilities; it changes the
  // kind in the working copy and refills the page being opened.
  if (WorkingCopy.Kind == Kind) return;
  WorkingCopy.Kind = uint8_t(Kind);
  Notebook->setCurrentIndex(Kind);
  rgTypeList->setChecked(Kind == 0);
  rgTypeLoop->setChecked(Kind == 1);
  Kind == 0 ? FillValues() : FillLoop();
}

bool TFormParamModification::btnAddValueClick() {
  double X = 0;
  if (!ReadNumber(edValue->text(), X)) {
    edValue->setFocus();
    ErrorConditionForms(FormatText(LoadString(TextNoNumber), {}));
    return false;
  }
  // The value goes to the end of both the working copy and the list box, so their rows keep
  // matching.
  WorkingCopy.ValueList.AddValue(true, X);
  rgValues->addItem(General(X));
  edValue->setText("0");
  edValue->selectAll();
  return true;
}

void TFormParamModification::btnDeleteValueClick() {
  // Every selected entry, from the last so that the positions hold.
  for (int R = rgValues->count() - 1; R >= 0; --R)
    if (rgValues->item(R)->isSelected() && R < WorkingCopy.ValueList.Count()) {
      WorkingCopy.ValueList.Delete(R);
      delete rgValues->takeItem(R);
    }
}

void TFormParamModification::edValueChange() { FollowValueEdit(edValue, btnAddValue, btnOk); }

void TFormParamModification::rgValuesDelete(int Row) {
  if (Row < 0 || Row >= WorkingCopy.ValueList.Count()) return;
  WorkingCopy.ValueList.Delete(Row);
  delete rgValues->takeItem(Row);
}

void TFormParamModification::rgValuesDragDrop(int From, int To) {
  const int32_t N = WorkingCopy.ValueList.Count();
  // Rows must exist in the working copy before both lists are reordered alike.
  if (From >= N || To >= N) return;
  WorkingCopy.ValueList.MoveValueTo(true, From, To);
  MoveListEntry(rgValues, From, To);
}

bool TFormParamModification::Apply() {
  if (WorkingCopy.Kind == 1) {
    double A = 0, B = 0;
    // Both texts are read before deciding, so that the focus can go to the first bad one.
    const bool OkA = ReadNumber(edIntervalStart->text(), A);
    const bool OkB = ReadNumber(edIntervalEnd->text(), B);
    if (!OkA || !OkB) {
      (OkA ? edIntervalEnd : edIntervalStart)->setFocus();
      ErrorConditionForms(LoadString(TextNoNumber));
      return false;
    }
    WorkingCopy.Loop.PointCount = edIteration->value();
    WorkingCopy.Loop.First = A;
    WorkingCopy.Loop.Last = B;
    // Needs the count and the bounds set above; it runs on the working copy, so the edited
    // parameter is still untouched.
    WorkingCopy.Loop.Generate(false);
  }
  // Rebuilt from the check marks on each call, so repeated calls do not pile up names.
  WorkingCopy.Additional.clear();
  for (int i = 0; i < chkIdents->count(); ++i)
    if (chkIdents->item(i)->checkState() == Qt::Checked) {
      // "name (value)": the identifier's full name.
      std::string S = chkIdents->item(i)->text().toStdString();
      // Cuts at the first " (": an entry "body.m (12.5)" yields "body.m". An entry without it is
      // taken whole.
      const size_t P = S.find(" (");
      WorkingCopy.Additional.push_back(P == std::string::npos ? S : S.substr(0, P));
    }
  // Reached only when every check has passed, so the original never receives half an edit.
  if (EditedParameter) EditedParameter->Assign(WorkingCopy);
  return true;
}

void TFormParamModification::btnOkClick() {
  if (Apply()) done(QDialog::Accepted);
}

// A function object rather than a plain function, so another editor can be assigned in its place.
// True means OK was pressed and the parameter has been overwritten.
std::function<bool(TVariableParameter& Parameter)> EditVariableParameter =
    [](TVariableParameter& Parameter) {
      TFormParamModification F;
      F.SetParameter(&Parameter);
      return F.exec() == QDialog::Accepted;
    };

// ---------------------------------------------------------------------------
// Binding of a condition

TFormFamilyCondition::TFormFamilyCondition(QWidget* Owner) : QDialog(Owner) {
  setWindowTitle("Настройка условий функционирования");
  auto* V = new QVBoxLayout(this);
  auto* R = Row(V);
  R->addWidget(new QLabel("Условие функционирования", this));
  LabelConditionName = new QLabel(this);
  R->addWidget(LabelConditionName);
  R->addStretch();
  V->addWidget(new QLabel("соответствует следующим идентификаторам модели:", this));
  auto* L = Row(V);
  lvIdentifiers = new QListWidget(this);
  L->addWidget(lvIdentifiers);
  auto* Tools = new QVBoxLayout();
  L->addLayout(Tools);
  btnIdenAdd = new QToolButton(this);
  btnIdenAdd->setText("+");
  btnIdenAdd->setToolTip("Добавить идентификатор");
  btnIdenDel = new QToolButton(this);
  btnIdenDel->setText("−");
  btnIdenDel->setToolTip("Удалить идентификатор");
  Tools->addWidget(btnIdenAdd);
  Tools->addWidget(btnIdenDel);
  Tools->addStretch();
  auto* B = Row(V);
  B->addStretch();
  btnClose = new QPushButton("Закрыть", this);
  btnClose->setDefault(true);
  btnClose->setAutoDefault(true);
  B->addWidget(btnClose);
  PopupMenu1 = new QMenu(this);
  miAddIden = PopupMenu1->addAction("Добавить идентификатор");
  miDelIden = PopupMenu1->addAction("Удалить идентификатор");
  lvIdentifiers->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(lvIdentifiers, &QWidget::customContextMenuRequested, this, [this](const QPoint& At) {
    PopupMenu1->popup(lvIdentifiers->viewport()->mapToGlobal(At));
  });
  lvIdentifiers->installEventFilter(this);
  connect(btnIdenAdd, &QToolButton::clicked, this, [this] { btnIdenAddClick(); });
  connect(btnIdenDel, &QToolButton::clicked, this, [this] { btnIdenDelClick(); });
  connect(miAddIden, &QAction::triggered, this, [this] { btnIdenAddClick(); });
  connect(miDelIden, &QAction::triggered, this, [this] { btnIdenDelClick(); });
  connect(btnClose, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
}

// Looked up anew on each use, because the pointer goes into ConditionLinks and would not survive a
// resize of that vector. Null when no family is set or the index is out of range.
TStrings* TFormFamilyCondition::Links() {
  if (!Family || ConditionIndex < 0 || size_t(ConditionIndex) >= Family->ConditionLinks.size())
    return nullptr;
  return &Family->ConditionLinks[size_t(ConditionIndex)];
}

void TFormFamilyCondition::Setup(TFamily* AFamily, const TConditionList* AConditions,
                                 int32_t Index) {
  Family = AFamily;
  Conditions = AConditions;
  ConditionIndex = Index;
  Modified = false;
  // The old contents go first, so an invalid family or index leaves an empty form instead of the
  // previous condition.
  lvIdentifiers->clear();
  LabelConditionName->clear();
  if (!Family || !Conditions || Index < 0 || Index >= Conditions->Count()) return;
  LabelConditionName->setText(QString::fromStdString(Conditions->Items(Index).Name));
  // Must precede the loop below: Links() gives null for an index past the end of ConditionLinks,
  // and the loop dereferences it.
  if (Family->ConditionLinks.size() != size_t(Conditions->Count()))
    Family->SyncConditionLinks(*Conditions);
  for (const std::string& N : *Links()) lvIdentifiers->addItem(QString::fromStdString(N));
  if (lvIdentifiers->count() > 0) lvIdentifiers->setCurrentRow(0);
}

void TFormFamilyCondition::btnIdenAddClick() {
  TStrings* L = Links();
  if (!L) return;
  const std::string N = PickIdentifierName(0, 0, 0);
  if (N.empty()) return;
  const QString Name = QString::fromStdString(N);
  // Names are compared without regard to case, so "mass" is refused with a warning when "Mass" is
  // already linked.
  for (const std::string& Old : *L)
    if (QString::fromStdString(Old).compare(Name, Qt::CaseInsensitive) == 0) {
      ShowMessageBox(LoadString(20054), mtWarning, TMsgDlgButtons{mbOK});
      return;
    }
  // Written to the family right away and to the list in the same position; there is no later step
  // that applies it.
  L->push_back(N);
  lvIdentifiers->addItem(Name);
  lvIdentifiers->setCurrentRow(lvIdentifiers->count() - 1);
  Modified = true;
}

void TFormFamilyCondition::btnIdenDelClick() {
  TStrings* L = Links();
  const int Row = lvIdentifiers->currentRow();
  // A row can be current without being selected, and then nothing is deleted. The row test stands
  // before currentItem is used, which would be null without a current row.
  if (!L || Row < 0 || size_t(Row) >= L->size() || !lvIdentifiers->currentItem()->isSelected())
    return;
  L->erase(L->begin() + Row);
  delete lvIdentifiers->takeItem(Row);
  Modified = true;
}

// Escape and the window's close button arrive here and act like the Close button. Links are
// changed as they are edited, so there is nothing to cancel.
void TFormFamilyCondition::reject() { btnClose->click(); }

bool TFormFamilyCondition::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == lvIdentifiers && Event->type() == QEvent::KeyPress) {
    const int K = static_cast<QKeyEvent*>(Event)->key();
    if (K == Qt::Key_Insert || K == Qt::Key_Delete) {
      // Both keys do the same as the buttons and the context menu, and are consumed so the list
      // does not handle them too.
      if (K == Qt::Key_Insert)
        btnIdenAddClick();
      else
        btnIdenDelClick();
      return true;
    }
  }
  return QDialog::eventFilter(Watched, Event);
}

std::function<bool(TFamily&, const TConditionList&, int32_t)> EditFamilyCondition =
    [](TFamily& Family, const TConditionList& Conditions, int32_t Index) {
      TFormFamilyCondition F;
      F.Setup(&Family, &Conditions, Index);
      F.exec();
      // The result of exec says nothing here, since each way out ends as accepted; Modified,
      // cleared by Setup, tells whether a link was added or removed.
      return F.Modified;
    };
