/*
 * Edits a function of time as an expression, a function name, a table of end times and
 * expressions, or a file name. The radio buttons choose the kind, SetFunctionType shows the
 * matching panel and ShowFunction fills it from Function. The exit handlers, ApplyEdits and the
 * line commands write back to that same object and report through SetModified. Loading is raised
 * while the grid is filled, so the form's own writes are not taken for edits. A schedule can also
 * be drawn in a modal plot window, one curve per table row.
 */
#include "input/forms/ui/TimeFrm.h"
#include "platform/QtText.h"

#include <QAction>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QRadioButton>
#include <QSplitter>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <filesystem>

#include "elementbase/ReadUtil.h"
#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "foundation/Parser.h"
#include "foundation/Translator.h"
#include "foundation/ui/FileDialogs.h"
#include "graphs/plot/GraphColors.h"
#include "graphs/plot/ui/VXVarGraphs.h"
#include "input/model_ext/ModelNames.h"
#include "model/ModelEvaluator.h"
#include "model/TimeFunctions.h"
#include "model/VXObject.h"

namespace {

// Closes the modal loop when the window is hidden or closed.
class TModalCloseFilter : public QObject {
 public:
  // The loop is borrowed, so it has to outlive the time this filter is installed.
  explicit TModalCloseFilter(QEventLoop* L) : FLoop(L) {}
  bool eventFilter(QObject* W, QEvent* E) override {
    // Hide is watched as well as Close because a window can be hidden without a close event. When
    // both arrive, the second quit does no harm.
    if (E->type() == QEvent::Close || E->type() == QEvent::Hide) FLoop->quit();
    return QObject::eventFilter(W, E);
  }

 private:
  QEventLoop* FLoop;
};

// The colours of the table rows' curves, by row number mod 15.
constexpr std::array<TColor, 15> RowColors{
    RGBColor(0, 0, 0),       RGBColor(0, 0, 255),     RGBColor(255, 0, 255),
    RGBColor(128, 128, 128), RGBColor(0, 128, 0),     RGBColor(0, 255, 0),
    RGBColor(192, 192, 192), RGBColor(128, 0, 0),     RGBColor(0, 0, 128),
    RGBColor(128, 128, 0),   RGBColor(128, 0, 128),   RGBColor(255, 0, 0),
    RGBColor(0, 128, 128),   RGBColor(255, 255, 255), RGBColor(255, 255, 0)};

}  // namespace

// Blocks until the window is closed or hidden, and does not delete it. Being a replaceable
// function object, it can be set to something that does not wait for a user. The filter goes in
// before show and comes off before it and the loop leave the stack.
std::function<void(TVXVarGraphs*)> ShowPlotWindowModal = [](TVXVarGraphs* W) {
  W->setWindowFlag(Qt::Window, true);
  W->setWindowModality(Qt::ApplicationModal);
  QEventLoop Loop;
  TModalCloseFilter Filter(&Loop);
  W->installEventFilter(&Filter);
  W->show();
  Loop.exec();
  W->removeEventFilter(&Filter);
};

void FitPlotWindow(TVXVarGraphs* W, const QWidget* Form) {
  // The window gets at least 600 by 400 and follows the form's height above that: a form 300 high
  // gives 400, one 700 high gives 700.
  W->resize(std::max(W->width(), 600), std::max(Form->height(), 400));
  W->SetListAlign(1);
  W->SetListSize(70);
  W->SplitterBasic->setStretchFactor(0, 0);
  W->SplitterBasic->setStretchFactor(1, 1);
  W->FullView();
}

// Owns the window for the length of the call, so it is destroyed on return, even when
// ShowPlotWindowModal is empty and nothing was shown.
void ShowPlotWindowOnce(std::unique_ptr<TVXVarGraphs> W) {
  if (W && ShowPlotWindowModal) ShowPlotWindowModal(W.get());
}

TTimeForm::TTimeForm(QWidget* Owner) : TDataForm(Owner) {
  if (auto* D = dynamic_cast<TDataForm*>(Owner)) ParentForm = D;
  auto* Top = new QVBoxLayout(PanelData);
  Top->setContentsMargins(2, 2, 2, 2);
  rgTFunctionType = new QGroupBox(PanelData);
  auto* RL = new QHBoxLayout(rgTFunctionType);
  TFunctionTypeButtons = new QButtonGroup(rgTFunctionType);
  const char* Kinds[] = {"Выражение", "Функция", "Расписание", "Файл"};
  for (int i = 0; i < 4; ++i) {
    auto* R = new QRadioButton(U(Kinds[i]), rgTFunctionType);
    // The button id is used directly as the function type, both in rgTFunctionTypeClick and in
    // ShowFunction, so the order of the captions must follow the type numbers.
    TFunctionTypeButtons->addButton(R, i);
    RL->addWidget(R);
  }
  Top->addWidget(rgTFunctionType);

  PanelForTExpression = new QWidget(PanelData);
  auto* EL = new QHBoxLayout(PanelForTExpression);
  EL->setContentsMargins(0, 0, 0, 0);
  EL->addWidget(new QLabel("f(t) =", PanelForTExpression));
  edTimeFunction = new TVxEdit(PanelForTExpression);
  edTimeFunction->setObjectName("edTimeFunction");
  edTimeFunction->SetExpressionType(etTimeFunction);
  BindEdit(edTimeFunction, TEditKind::Time);
  EL->addWidget(edTimeFunction, 1);
  Top->addWidget(PanelForTExpression);

  PanelForFunctionName = new QWidget(PanelData);
  auto* NL = new QHBoxLayout(PanelForFunctionName);
  NL->setContentsMargins(0, 0, 0, 0);
  NL->addWidget(new QLabel(U("Имя "), PanelForFunctionName));
  edFunctionName = new QLineEdit(PanelForFunctionName);
  edFunctionName->setObjectName("edFunctionName");
  BindEdit(edFunctionName, TEditKind::FunctionName);
  NL->addWidget(edFunctionName, 1);
  NL->addWidget(new QLabel("(t)", PanelForFunctionName));
  Top->addWidget(PanelForFunctionName);

  PanelForFileName = new QWidget(PanelData);
  auto* FL = new QHBoxLayout(PanelForFileName);
  FL->setContentsMargins(0, 0, 0, 0);
  FL->addWidget(new QLabel(U("Файл"), PanelForFileName));
  FilenameEdit = new QLineEdit(PanelForFileName);
  FilenameEdit->setObjectName("FilenameEdit");
  // This edit is not passed to BindEdit; its focus loss and Enter key reach the form through
  // eventFilter.
  FilenameEdit->installEventFilter(this);
  FL->addWidget(FilenameEdit, 1);
  FilenameButton = new QToolButton(PanelForFileName);
  FilenameButton->setText("...");
  FL->addWidget(FilenameButton);
  Top->addWidget(PanelForFileName);

  StringGrid = new QTableWidget(0, 2, PanelData);
  StringGrid->setObjectName("StringGrid");
  StringGrid->setHorizontalHeaderLabels({"T", QString::fromStdString(LoadString(769))});
  StringGrid->setColumnWidth(0, 64);
  StringGrid->setColumnWidth(1, 167);
  StringGrid->verticalHeader()->hide();
  StringGrid->setContextMenuPolicy(Qt::CustomContextMenu);
  StringGrid->installEventFilter(this);
  BindConstGrid(StringGrid);
  Top->addWidget(StringGrid, 1);
  Top->addStretch(0);
  // Column 0 holds constant end times, column 1 expressions in t.
  ConstColumns = {0};
  TimeColumns = {1};

  PopupMenu = new QMenu(this);
  miAddLine = PopupMenu->addAction(U("Добавить строку"));
  miDeleteLine = PopupMenu->addAction(U("Удалить строку"));
  miInsertLine = PopupMenu->addAction(U("Вставить строку"));
  PopupMenu->addSeparator();
  miShowPlot = PopupMenu->addAction(U("Нарисовать..."));

  // idClicked is sent for a user's click and not for setChecked, so ShowFunction can mark a button
  // without changing the function.
  connect(TFunctionTypeButtons, &QButtonGroup::idClicked, this,
          [this](int Id) { rgTFunctionTypeClick(Id); });
  connect(FilenameButton, &QToolButton::clicked, this, [this] { FilenameButtonClick(); });
  connect(miAddLine, &QAction::triggered, this, [this] { AddDeleteLine(0); });
  connect(miDeleteLine, &QAction::triggered, this, [this] { AddDeleteLine(1); });
  connect(miInsertLine, &QAction::triggered, this, [this] { AddDeleteLine(2); });
  connect(miShowPlot, &QAction::triggered, this, [this] { miShowPlotClick(); });
  connect(PopupMenu, &QMenu::aboutToShow, this, [this] { PopupMenuPopup(); });
  connect(StringGrid, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& P) { PopupMenu->popup(StringGrid->viewport()->mapToGlobal(P)); });
  // cellChanged also fires when code sets an item, hence the Loading test. The signal gives row
  // then column, while ConstStringGridSetEditText takes column then row.
  connect(StringGrid, &QTableWidget::cellChanged, this, [this](int Row, int Col) {
    if (Loading) return;
    ConstStringGridSetEditText(StringGrid, Col, Row);
    ConstStringGridVerifyCell(StringGrid);
  });
  // Function is still null here, so this only picks the visible panel and changes no data.
  SetFunctionType(TTimeFunction::tfSchedule);
}

void TTimeForm::SetTimeFunction(TTimeFunction* F) {
  Function = F;
  if (F == nullptr) return;
  // The type passed is the function's own, so SetFunctionType switches panels without calling
  // SetKind. With a null function the controls keep their last contents.
  SetFunctionType(F->GetFunctionType());
  ShowFunction();
}

void TTimeForm::SetFunctionType(int32_t Type) {
  // The function is converted only if the type differs from both the shown one and its own, and no
  // load is running. Showing an existing function therefore does not count as a change.
  if (Type != ShownType && Function != nullptr && !Loading && Function->GetFunctionType() != Type) {
    Function->SetKind(Type);
    ShownType = Type;
    SetModified(true);
  }
  ShownType = Type;
  PanelForTExpression->setVisible(Type == TTimeFunction::tfExpression);
  PanelForFunctionName->setVisible(Type == TTimeFunction::tfExternal);
  StringGrid->setVisible(Type == TTimeFunction::tfSchedule);
  PanelForFileName->setVisible(Type == TTimeFunction::tfFile);
}

void TTimeForm::ShowFunction() {
  if (Function == nullptr) return;
  const int32_t Type = Function->GetFunctionType();
  if (QAbstractButton* B = TFunctionTypeButtons->button(Type)) B->setChecked(true);
  switch (Type) {
    case TTimeFunction::tfExpression:
      edTimeFunction->setText(QString::fromStdString(Function->Expression));
      break;
    case TTimeFunction::tfExternal:
      edFunctionName->setText(QString::fromStdString(Function->FunctionName));
      break;
    case TTimeFunction::tfSchedule:
      FillGrid();
      break;
    case TTimeFunction::tfFile:
      FilenameEdit->setText(QString::fromStdString(Function->FileName));
      break;
    default:
      break;
  }
}

void TTimeForm::FillGrid() {
  const bool Was = Loading;
  Loading = true;
  // The shorter list sets the row count, so lists of unequal length are not read past their end.
  const size_t Rows = std::min(Function->ScheduleTimes.size(), Function->ScheduleValues.size());
  StringGrid->setRowCount(int(Rows));
  for (size_t r = 0; r < Rows; ++r) {
    // The table owns its items and deletes the one it replaces, so refilling does not leak.
    StringGrid->setItem(int(r), 0,
                        new QTableWidgetItem(QString::fromStdString(Function->ScheduleTimes[r])));
    StringGrid->setItem(int(r), 1,
                        new QTableWidgetItem(QString::fromStdString(Function->ScheduleValues[r])));
  }
  Loading = Was;
}

// Copies the grid cells back into the schedule lists, pairing them by row number. Rows are neither
// added nor removed here; AddDeleteLine does that. SetModified is called once at the end, however
// many cells changed.
void TTimeForm::ApplyEdits() {
  if (Function == nullptr) return;
  bool Changed = false;
  const size_t Rows = std::min(Function->ScheduleTimes.size(), Function->ScheduleValues.size());
  for (size_t r = 0; r < Rows && int(r) < StringGrid->rowCount(); ++r) {
    std::string* Lists[] = {&Function->ScheduleTimes[r], &Function->ScheduleValues[r]};
    for (int c = 0; c < 2; ++c) {
      QTableWidgetItem* It = StringGrid->item(int(r), c);
      const std::string T = It != nullptr ? It->text().toStdString() : std::string();
      // Blanks at the ends do not count as a change: a cell with " 5 " leaves a stored "5" as it
      // is. A missing item reads as empty text.
      if (TrimText(T) == TrimText(*Lists[c])) continue;
      *Lists[c] = T;
      Changed = true;
    }
  }
  if (Changed) SetModified(true);
}

void TTimeForm::rgTFunctionTypeClick(int32_t Index) {
  // The type has to change first, because ShowFunction fills the controls for the type the
  // function has by then.
  SetFunctionType(Index);
  ShowFunction();
}

void TTimeForm::edTFuncExit(QObject* Sender) {
  auto* E = dynamic_cast<QLineEdit*>(Sender);
  if (E == nullptr) return;
  const std::string T = E->text().toStdString();
  // The text is checked before the test for a function, so a bad expression is rejected even when
  // there is nothing to store it in.
  if (!CheckEditExpression(T, etTimeFunction, Model)) {
    RejectEdit(E);
    return;
  }
  if (Function == nullptr || Loading || T == EnterText) return;
  Function->Expression = T;
  EnterText = T;
  SetModified(true);
}

void TTimeForm::edFunctionNameExit(QObject* Sender) {
  auto* E = dynamic_cast<QLineEdit*>(Sender);
  if (E == nullptr) return;
  const std::string T = TrimText(E->text().toStdString());
  // Blanks around a name are no error: the name is stored without them.
  if (!IsIdentifierText(T) || IsReservedWord(T)) {
    TDataForm::edFunctionNameExit(Sender);
    return;
  }
  if (Function == nullptr || Loading) return;
  // Names are compared without regard to case, so retyping "Road" as "road" stores nothing.
  if (LowerText(T) == LowerText(Function->FunctionName)) return;
  Function->FunctionName = T;
  SetModified(true);
}

void TTimeForm::FilenameEditExit() {
  if (Function == nullptr || Loading) return;
  const std::string T = TrimText(FilenameEdit->text().toStdString());
  // Enter commits the name and the later focus loss calls this again; the second call finds the
  // same name and stops here. Case and outer blanks are ignored in the comparison.
  if (LowerText(T) == LowerText(TrimText(Function->FileName))) return;
  Function->FileName = T;
  // A changed file name is a change of the model like every other field, so
  // closing the model asks to save it.
  SetModified(true);
}

void TTimeForm::FilenameEditKeyDown(int Key) {
  if (Key == Qt::Key_Return || Key == Qt::Key_Enter) FilenameEditExit();
}

void TTimeForm::FilenameEditAfterDialog(const std::string& Chosen) {
  // Only the last part of the path is kept: "data/road.txt" becomes "road.txt". Setting the text
  // raises no focus event, so the commit is called directly.
  FilenameEdit->setText(QString::fromStdString(std::filesystem::path(Chosen).filename().string()));
  FilenameEditExit();
}

void TTimeForm::FilenameButtonClick() {
  TFileDialogRequest R;
  R.Open = true;
  R.Dir = Model != nullptr ? Model->DirName : std::string();
  R.FileName = FilenameEdit->text().toStdString();
  R.Filter = "*.*|*.*";
  std::string Chosen;
  // A dialog that returns false leaves both the edit and the function untouched.
  if (RunFileDialog(R, Chosen)) FilenameEditAfterDialog(Chosen);
}

// Tag 0 appends a row, 1 deletes the current row and 2 inserts an empty one before it. Both lists
// are changed together so that a time and its expression keep the same index.
void TTimeForm::AddDeleteLine(int32_t Tag) {
  if (Function == nullptr) return;
  auto& Times = Function->ScheduleTimes;
  auto& Values = Function->ScheduleValues;
  const int32_t Row = StringGrid->currentRow();
  // currentRow is -1 when no cell is current, and the grid may not match the lists, so the row
  // must exist in both before it is used as an offset.
  const bool TableRow = Row >= 0 && size_t(Row) < Times.size() && size_t(Row) < Values.size();
  switch (Tag) {
    case 0:
      if (Times.empty()) {
        // A table read without rows starts as a new function does.
        Times.push_back("1");
        Values.push_back("t");
      } else {
        // The new end time is built as text from the last one: after "5" comes "5+1", after that
        // "5+1+1". It thus stays one above its predecessor even if that is an expression. The
        // value starts empty.
        Times.push_back(Times.back() + "+1");
        Values.emplace_back();
      }
      break;
    case 1:
      if (!TableRow) return;
      Times.erase(Times.begin() + Row);
      Values.erase(Values.begin() + Row);
      break;
    case 2:
      if (!TableRow) return;
      Times.insert(Times.begin() + Row, std::string());
      Values.insert(Values.begin() + Row, std::string());
      break;
    default:
      return;
  }
  // The grid is refilled before the change is reported, because ApplyEdits matches grid rows to
  // list rows by number and an outdated grid would overwrite the wrong ones.
  ShowFunction();
  SetModified(true);
}

void TTimeForm::PopupMenuPopup() {
  // Deleting is offered from three rows up, so the menu leaves at least two. AddDeleteLine does
  // not check this itself.
  miDeleteLine->setEnabled(Function != nullptr && Function->ScheduleTimes.size() > 2);
}

// Builds the hidden plot window with a curve for each schedule row, or returns null without a
// function. The caller takes the window over; miShowPlotClick deletes it after showing, which also
// detaches it from its parent form.
TVXVarGraphs* TTimeForm::BuildPlotWindow() {
  if (Function == nullptr) return nullptr;
  auto* W = new TVXVarGraphs(this);
  W->setWindowFlag(Qt::Window, true);
  W->hide();
  W->setWindowTitle(QString());
  W->SetListAlign(1);
  W->SetListSize(70);
  // Room gained when the window is laid out goes to the plot.
  W->SplitterBasic->setStretchFactor(0, 0);
  W->SplitterBasic->setStretchFactor(1, 1);
  W->SetGraphWidth(2);
  W->BeginUpdate();
  TParser& P = *GlobalParser;
  double T = 0;
  P.ClearVariables();
  // The parser gets the address of T, so the sampling loop changes t by assigning to T. The
  // variable has to be registered before the expressions are added below.
  P.AddVariable("t", &T);
  TIdentifierList* Ids = Model != nullptr ? Model->Identifiers.get() : nullptr;
  TModelEvaluator E(Ids);
  const size_t Rows = std::min(Function->ScheduleTimes.size(), Function->ScheduleValues.size());
  bool Compiled = true;
  try {
    for (size_t r = 0; r < Rows; ++r) {
      // Each row adds two expressions, its end time at index 2r and its value at 2r + 1; row 3 has
      // 6 and 7. The evaluation below relies on this order.
      E.Add(Function->ScheduleTimes[r]);
      E.Add(Function->ScheduleValues[r]);
    }
  } catch (...) {
    // One expression that throws leaves out all curves; the window is still returned, with none in
    // it.
    Compiled = false;
  }
  if (Compiled) {
    double Start = 0;
    for (size_t r = 0; r < Rows; ++r) {
      auto* V = new TCustomGraphVar;
      // The colours repeat after 15 rows, so row 15 has the colour of row 0.
      V->SetColor(RowColors[r % RowColors.size()]);
      V->SetCaption(Function->ScheduleValues[r]);
      const double End = E.Evaluate(int32_t(2 * r));
      // Each row is sampled at 101 points, both ends included. With end times 2 and 4 the second
      // row runs from 2 to 4, and k = 50 gives T = 2 + 50 * 2 / 100 = 3.
      for (int k = 0; k <= 100; ++k) {
        T = Start + k * (End - Start) / 100;
        V->AddPoint(float(T), float(E.Evaluate(int32_t(2 * r + 1))));
      }
      W->AddVariable(V, false);
      // A row begins where the previous one ended; the first begins at 0.
      Start = End;
    }
  }
  // The parser is global and holds the address of the local T, so the variable must be removed
  // before this method returns.
  P.ClearVariables();
  W->EndUpdate();
  // The fit ends with FullView, so it comes after the curves have been added and the update is
  // closed.
  FitPlotWindow(W, this);
  return W;
}

void TTimeForm::miShowPlotClick() {
  ShowPlotWindowOnce(std::unique_ptr<TVXVarGraphs>(BuildPlotWindow()));
}

bool TTimeForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == FilenameEdit) {
    if (Event->type() == QEvent::FocusOut) FilenameEditExit();
    if (Event->type() == QEvent::KeyPress)
      FilenameEditKeyDown(static_cast<QKeyEvent*>(Event)->key());
  } else if (Watched == StringGrid && Event->type() == QEvent::KeyPress) {
    ConstStringGridKeyDown(StringGrid, static_cast<QKeyEvent*>(Event)->key());
  }
  // The event always goes on to the base filter, so handling a key or a focus loss here does not
  // take it from the control by itself.
  return TDataForm::eventFilter(Watched, Event);
}
