/*
 * Turns a family's experiments into summary values: one wizard draws them against a parameter as
 * curves and a table, the other exports them over two parameters as a surface. A change of family
 * refills the variables and parameters, a change of parameter refills the value combinations of
 * the remaining ones, and CheckReady then decides whether the build or export button is enabled.
 * The graph wizard keeps its formed graphs in Columns, from which both the grid and the curves are
 * redrawn. The family and parameter boxes are refilled with signals blocked, after which the
 * change handler is called once by hand.
 */
#include "multivariant/ui/SummaryWizards.h"
#include "platform/QtText.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDrag>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "analysis/statistics/Functionals.h"
#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "foundation/ui/FileDialogs.h"
#include "graphs/plot/ui/FilterParForm.h"
#include "graphs/plot/ui/VXDragDropGraphs.h"
#include "multivariant/MultiVariantProject.h"
#include "multivariant/ui/ProgressWaitForm.h"
#include "platform/Messages.h"
#include "platform/Text.h"
#include "sim/shell/SimulatorOptions.h"
#include "sim/variables/VariableInfo.h"
#include "sim/variables/ui/ExprGrid.h"
#include "sim/variables/ui/windows/VarListForm.h"

namespace {
// These numbers are keys into the language table read by LoadString, so a changed number shows
// another text and nothing fails at compile time.
constexpr int32_t TextTimeAbscissa = 7;
constexpr int32_t TextMakeAbscissa = 539;
constexpr int32_t TextTimeAsAbscissa = 851;
constexpr int32_t TextIntervalOrderSummaryWizards = 18;
constexpr int32_t TextTemplateNotLoadedSummaryWizards = 389;
constexpr int32_t TextNoFunctionals = 20065;
constexpr int32_t TextNoOtherParameters = 20066;
constexpr int32_t TextAgainstWith = 20068;
constexpr int32_t TextAgainst = 20069;
constexpr int32_t TextNotComputed = 20108;
constexpr int32_t TextShowTable = 20202;
constexpr int32_t TextShowGraph = 20203;
constexpr int32_t TextPickVariable = 20204;
constexpr int32_t TextChooseParameter = 20205;
constexpr int32_t TextChooseRest = 20206;
constexpr int32_t TextChooseConditions = 20207;
constexpr int32_t TextReady = 20208;
constexpr int32_t TextCriteria = 20433;
constexpr int32_t TextEvaluating = 20434;

// The loaded functionals, "MaxAbs" first chosen when there is one.
void FillFunctionals(QComboBox* C) {
  // findText gives -1 when "MaxAbs" is not loaded; the first functional is then chosen, or none
  // from an empty list. An empty list matters later: the surface wizard's SetCalculation takes it
  // as the sign to hide its panel and show the notice instead.
  std::vector<std::string> Names;
  GetFunctionalNames(Names);
  for (const std::string& N : Names) C->addItem(Q(N));
  const int i = C->findText("MaxAbs");
  C->setCurrentIndex(i >= 0 ? i : (C->count() ? 0 : -1));
}

// The position in the list is the unit's number: BuildSurface passes currentIndex on as
// Settings.Unit, so 0 is the plain unit and 4 is "Микро". Reordering the entries would change the
// meaning of the numbers.
QComboBox* UnitBox(QWidget* Owner) {
  auto* C = new QComboBox(Owner);
  C->addItems({"1", "Кило", "Мега", "Милли", "Микро"});
  return C;
}

// The family's variables, a line each.
void FillVariables(QListWidget* L, TMultiVariantCalculation* P, int32_t Family) {
  // The list is cleared before the check, so a missing project or a family index out of range
  // leaves it empty. Null variables are skipped, so a row number need not equal the variable's
  // index; the wizards therefore identify a variable by its name.
  L->clear();
  if (!P || Family < 0 || Family >= P->FamilyCount()) return;
  const TVariableList& V = P->Families(Family).Variables;
  for (int32_t i = 0; i < V.TotalCount(); ++i)
    if (const TVariableInfo* I = V.GetVariable(i)) L->addItem(Q(I->Name));
}

// A combo of the value combinations of Axes; disabled, with Empty as its
// text, when there are none.
void FillCombinations(QComboBox* C, QLabel* Label, TAxisCombinations& Comb, const TFamily& F,
                      const std::vector<TSummaryAxis>& Axes, const std::string& Empty) {
  // Whether the box is enabled carries meaning for CheckReady and ChosenRows: enabled says that a
  // combination has to be chosen, and the index starts at -1 so that the user must do it. Without
  // axes the box is disabled and nothing is asked. If an axis has no values the box is enabled but
  // empty, and the wizard cannot become ready.
  Comb = AxisCombinations(F, Axes);
  C->clear();
  const bool Any = !Axes.empty();
  if (!Any && !Empty.empty()) C->addItem(Q(Empty));
  for (const std::string& T : Comb.Texts) C->addItem(Q(T));
  C->setCurrentIndex(Any ? -1 : 0);
  C->setEnabled(Any);
  if (Label) Label->setEnabled(Any);
}

// The level row and the condition row of a family holding the chosen
// combinations of the other parameters.
void ChosenRows(const TFamily& F, const TAxisCombinations& Rest, const QComboBox* RestBox,
                const TAxisCombinations& Cond, const QComboBox* CondBox, TIntRow& Levels,
                TIntRow& Conditions) {
  // Both rows get full length, with 0 in each slot that no chosen combination fills, including the
  // slot of the wizard's own parameter. With three levels, axes for levels 0 and 2 and a chosen
  // row {2, 1}, Levels becomes {2, 0, 1}.
  Levels.assign(size_t(F.LevelCount()), 0);
  Conditions.assign(size_t(F.Project->Template.Conditions.Count()), 0);
  for (const auto* P : {&Rest, &Cond}) {
    const QComboBox* Box = P == &Rest ? RestBox : CondBox;
    // A disabled box shows at most a placeholder text, whose index 0 must not be taken for the
    // first combination, hence -1 for it.
    const int k = Box->isEnabled() ? Box->currentIndex() : -1;
    if (k < 0 || size_t(k) >= P->Rows.size()) continue;
    for (size_t a = 0; a < P->Axes.size(); ++a) {
      const TSummaryAxis A = P->Axes[a];
      (A.Kind == 1 ? Levels : Conditions).at(size_t(A.Index)) = P->Rows[size_t(k)][a];
    }
  }
}

// The other parameters of a family: levels and conditions apart.
void OtherAxes(const std::vector<TSummaryAxis>& All, const std::vector<TSummaryAxis>& Chosen,
               std::vector<TSummaryAxis>& Levels, std::vector<TSummaryAxis>& Conditions) {
  // Kind 1 is a level and any other kind goes to the conditions. The order of All is kept within
  // both lists, and it becomes the order of the parts in the combination texts.
  Levels.clear();
  Conditions.clear();
  for (TSummaryAxis A : All)
    if (std::find(Chosen.begin(), Chosen.end(), A) == Chosen.end())
      (A.Kind == 1 ? Levels : Conditions).push_back(A);
}

// The project's families (none without one) into Box, the first chosen,
// without signals: the wizard takes the choice itself.
void ListFamilies(QComboBox* Box, const TMultiVariantCalculation* Project) {
  const QSignalBlocker B(Box);
  Box->clear();
  if (Project)
    for (int32_t f = 0; f < Project->FamilyCount(); ++f) Box->addItem(Q(Project->Families(f).Name));
  Box->setCurrentIndex(Box->count() ? 0 : -1);
}

}  // namespace

// Lists the combinations like an odometer, the last axis turning fastest. Two axes with 2 and 3
// values give the rows 00, 01, 02, 10, 11, 12. Rows and Texts run in parallel, so the index of a
// box entry made from Texts is also the index of its row.
TAxisCombinations AxisCombinations(const TFamily& F, const std::vector<TSummaryAxis>& Axes) {
  TAxisCombinations C;
  C.Axes = Axes;
  std::vector<int32_t> Counts;
  for (TSummaryAxis A : Axes) {
    Counts.push_back(int32_t(AxisValues(F, A).size()));
    // An axis without values ends the work with no rows. Going on would list a value that does not
    // exist, and the counter below, which compares for equality after adding one, would not meet a
    // count of 0.
    if (Counts.back() == 0) return C;
  }
  // Without this check the loop would deliver one empty row with an empty text when there are no
  // axes.
  if (Axes.empty()) return C;
  std::vector<int32_t> Row(Axes.size(), 0);
  for (;;) {
    std::string Text;
    for (size_t a = 0; a < Axes.size(); ++a)
      Text += (a ? " | " : "") + AxisValueText(F, Axes[a], Row[a]);
    C.Rows.push_back(Row);
    C.Texts.push_back(Text);
    // Steps to the next row with carry. From {0, 2} with counts {2, 3} the last place reaches 3
    // and returns to 0, then the first becomes 1, which gives {1, 0}. After {1, 2} both places
    // overflow, a reaches 0 and the list is complete.
    size_t a = Axes.size();
    while (a > 0 && ++Row[a - 1] == Counts[a - 1]) Row[--a] = 0;
    if (a == 0) return C;
  }
}

// ---------------------------------------------------------------------------
// Abscissa box

namespace {
// The width of an edit that shows Text whole: its text, its frame and the
// margins of its text.
int FieldWidth(const QLineEdit* E, const QString& Text) {
  const QMargins M = E->textMargins();
  return E->fontMetrics().horizontalAdvance(Text) + M.left() + M.right() + 12;
}
}  // namespace

// The panel itself stays hidden; the graph wizard puts its group box gbFilter into its own layout
// and works with the panel's controls. Quiet is cleared after the presets are in. The range 0 to
// 10 is the same one that SetAbscissa restores for time.
TFormVarListFilter* NewIntervalPanel(QWidget* Owner) {
  auto* Panel = new TFormVarListFilter(Owner);
  Panel->hide();
  Panel->ceFilter_Min->setText("0");
  Panel->ceFilter_Max->setText("10");
  Panel->cbFilterClick();
  Panel->Quiet = false;
  Panel->gbFilter->setTitle("Интервал");
  return Panel;
}

// The filter goes on the list's viewport because a Qt item view receives its mouse events there,
// not on the list widget. The box keeps no abscissa of its own: it reports a pick through OnPick,
// with an empty name for time, and the owner answers by calling Show. OnPick is set after
// construction, so it is tested before each call.
TAbscissaBox::TAbscissaBox(QListWidget* Variables, QWidget* Parent)
    : QObject(Parent), FList(Variables), FViewport(Variables->viewport()) {
  gbAbscissa = new QGroupBox(Q(LoadString(TextMakeAbscissa)), Parent);
  auto* L = new QHBoxLayout(gbAbscissa);
  ceAbscissa = new QLineEdit(gbAbscissa);
  ceAbscissa->setReadOnly(true);
  // The field holds the time's text whole, and a variable's name up to the
  // width of a few words (the whole text is its hint).
  ceAbscissa->setMinimumWidth(FieldWidth(ceAbscissa, Q(LoadString(TextTimeAbscissa))));
  ceAbscissaButton = new QToolButton(gbAbscissa);
  ceAbscissaButton->setText("t");
  ceAbscissaButton->setToolTip(Q(LoadString(TextTimeAsAbscissa)));
  L->addWidget(ceAbscissa, 1);
  L->addWidget(ceAbscissaButton);
  pmVariables = new QMenu(Variables);
  miAbscissa = pmVariables->addAction(Q(LoadString(TextMakeAbscissa)));
  // The current item is the one under the mouse, because the context menu branch of eventFilter
  // makes it current before the menu opens.
  connect(miAbscissa, &QAction::triggered, this, [this] {
    if (OnPick && FList->currentItem()) OnPick(FList->currentItem()->text().toStdString());
  });
  connect(ceAbscissaButton, &QToolButton::clicked, this, [this] {
    if (OnPick) OnPick({});
  });
  FViewport->installEventFilter(this);
  Show({});
}

// Changes only what the field displays. A variable with a comment reads as its name, two spaces
// and the comment in parentheses; an empty comment leaves the parentheses out.
void TAbscissaBox::Show(const std::string& Name, const std::string& Comment) {
  const QString T = IsTimeAbscissa(Name)
                        ? Q(LoadString(TextTimeAbscissa))
                        : Q(Name + (Comment.empty() ? std::string() : "  (" + Comment + ")"));
  ceAbscissa->setText(T);
  ceAbscissa->setToolTip(T);
  // The field grows with its text up to 240 pixels. With no text margins, a text 100 pixels wide
  // asks for 112, and one of 400 pixels is held at 240 and can be read in full from the tool tip.
  ceAbscissa->setMinimumWidth(std::min(FieldWidth(ceAbscissa, T), 240));
  // Puts the cursor at the start, so that a text too long for the field shows its beginning and
  // not its end.
  ceAbscissa->setCursorPosition(0);
}

// The pop-up of a variable (a right click) with the item of the
// abscissa, enabled on a variable only; a drag of a variable released over
// the field makes it the abscissa.
bool TAbscissaBox::eventFilter(QObject* Watched, QEvent* Event) {
  // The drag is followed by hand on the viewport: the press notes the row, a move beyond Qt's drag
  // distance starts the drag, and the release checks where the mouse is. Events that are not
  // consumed go on to the list, so ordinary selection keeps working.
  if (Watched != FViewport) return QObject::eventFilter(Watched, Event);
  switch (Event->type()) {
    case QEvent::MouseButtonPress: {
      auto* M = static_cast<QMouseEvent*>(Event);
      FDragging = false;
      // A press on empty space gives an invalid index whose row is -1, the same mark as for
      // another button, so neither can start a drag.
      FFrom = M->button() == Qt::LeftButton ? FList->indexAt(M->position().toPoint()).row() : -1;
      FStart = M->position().toPoint();
      break;
    }
    case QEvent::MouseMove: {
      auto* M = static_cast<QMouseEvent*>(Event);
      if (FFrom < 0 || !(M->buttons() & Qt::LeftButton)) break;
      if (!FDragging && (M->position().toPoint() - FStart).manhattanLength() >=
                            QApplication::startDragDistance()) {
        FDragging = true;
        FViewport->setCursor(Qt::DragCopyCursor);
      }
      // Moves during a drag are swallowed; the list would otherwise take them as its own and could
      // move the selection along with the mouse.
      if (FDragging) return true;
      break;
    }
    case QEvent::ContextMenu: {
      auto* C = static_cast<QContextMenuEvent*>(Event);
      const QModelIndex I = FList->indexAt(C->pos());
      // The variable under the mouse becomes current, so the menu acts on it. Over empty space the
      // menu still opens, with the item disabled.
      if (I.isValid()) FList->setCurrentRow(I.row());
      miAbscissa->setEnabled(I.isValid());
      pmVariables->popup(C->globalPos());
      return true;
    }
    case QEvent::MouseButtonRelease: {
      auto* M = static_cast<QMouseEvent*>(Event);
      if (!FDragging) break;
      FDragging = false;
      FViewport->unsetCursor();
      // The viewport holds the mouse since the press and so receives the release even outside
      // itself. The point is taken through global coordinates into those of the field, and can
      // then be compared with the field's rectangle.
      const QPoint At = ceAbscissa->mapFromGlobal(FViewport->mapToGlobal(M->position().toPoint()));
      // The row is copied and the drag state reset before OnPick runs, so the handler finds the
      // box at rest. The row is also checked against the list's present length, as the list may
      // have been refilled since the press.
      const int From = FFrom;
      FFrom = -1;
      if (ceAbscissa->isVisible() && ceAbscissa->rect().contains(At) && From >= 0 &&
          From < FList->count() && OnPick)
        OnPick(FList->item(From)->text().toStdString());
      return true;
    }
    default:
      break;
  }
  return QObject::eventFilter(Watched, Event);
}

std::string FamilyVariableComment(const TMultiVariantCalculation* P, int32_t Family,
                                  const std::string& Name) {
  // Gives an empty text when there is no project, the family index is out of range or no variable
  // has the name, so callers can pass the result to Show unchecked.
  if (!P || Family < 0 || Family >= P->FamilyCount()) return {};
  const TVariableList& V = P->Families(Family).Variables;
  for (int32_t i = 0; i < V.TotalCount(); ++i)
    if (const TVariableInfo* I = V.GetVariable(i); I && SameText(I->Name, Name)) return I->Comment;
  return {};
}

namespace {

// Enter or the down arrow opens a closed list of the wizards' choice boxes
// (the arrow would otherwise step to the next entry unseen).
class TDropDownKeys : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    auto* C = qobject_cast<QComboBox*>(Watched);
    // Works only while the list is closed. Once it is open, the arrow moves in it and Enter takes
    // the entry, as usual in Qt.
    if (C && Event->type() == QEvent::KeyPress && !C->view()->isVisible()) {
      const auto* K = static_cast<QKeyEvent*>(Event);
      // Enter on the numeric keypad arrives with KeypadModifier set, so that bit is masked out
      // before the test for no modifiers. Shift, Ctrl or Alt leave the key to the box itself.
      const bool Plain = (K->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
      if (Plain &&
          (K->key() == Qt::Key_Down || K->key() == Qt::Key_Return || K->key() == Qt::Key_Enter)) {
        C->showPopup();
        return true;
      }
    }
    return QObject::eventFilter(Watched, Event);
  }
};

// Call it last in a constructor, since findChildren sees only the boxes that exist by then. One
// filter object, owned by the form, serves them all. Editable boxes are left out because Enter
// belongs to their text.
void DropDownOnEnterAndDown(QWidget* Form) {
  auto* Keys = new TDropDownKeys(Form);
  for (QComboBox* C : Form->findChildren<QComboBox*>())
    if (!C->isEditable()) C->installEventFilter(Keys);
}

}  // namespace

// ---------------------------------------------------------------------------
// Graph wizard

TFormSummaryGraphWizard::TFormSummaryGraphWizard(QWidget* Owner) : QWidget(Owner) {
  // The form has two faces, the notice that no functionals are loaded and PanelBack with the
  // wizard; SetCalculation shows one of them. The widgets are created first, then the signals
  // connected, and the closing calls bring the whole into its state without a project. Those calls
  // use the graph, the table, the abscissa box and the interval panel, so they have to stay at the
  // end.
  auto* Outer = new QVBoxLayout(this);
  Outer->setContentsMargins(2, 2, 2, 2);
  lbNotAvailable = new QLabel(Q(LoadString(TextNoFunctionals)), this);
  lbNotAvailable->setAlignment(Qt::AlignCenter);
  Outer->addWidget(lbNotAvailable);
  PanelBack = new QWidget(this);
  Outer->addWidget(PanelBack, 1);
  auto* G = new QGridLayout(PanelBack);
  G->setContentsMargins(0, 0, 0, 0);
  auto* Left = new QVBoxLayout;
  cbFamilies = new QComboBox(PanelBack);
  cbParameterNames = new QComboBox(PanelBack);
  cbRestParams = new QComboBox(PanelBack);
  ceExternalConditions = new QComboBox(PanelBack);
  lbVariables = new QListWidget(PanelBack);
  Left->addWidget(new QLabel("Семейство", PanelBack));
  Left->addWidget(cbFamilies);
  Left->addWidget(new QLabel("Параметр", PanelBack));
  Left->addWidget(cbParameterNames);
  Left->addWidget(new QLabel("Другие уровни", PanelBack));
  Left->addWidget(cbRestParams);
  Left->addWidget(new QLabel("Внешние условия", PanelBack));
  Left->addWidget(ceExternalConditions);
  Left->addWidget(lbVariables, 1);
  Memo = new QPlainTextEdit(PanelBack);
  Memo->setReadOnly(true);
  Memo->setMaximumHeight(70);
  Left->addWidget(Memo);
  btnVariableForm = new QPushButton("Построить", PanelBack);
  Left->addWidget(btnVariableForm);
  auto* Templates = new QHBoxLayout;
  btnSave = new QPushButton("Сохранить шаблон", PanelBack);
  btnRead = new QPushButton("Загрузить шаблон", PanelBack);
  Templates->addWidget(btnSave);
  Templates->addWidget(btnRead);
  Left->addLayout(Templates);
  G->addLayout(Left, 0, 0, 2, 1);

  auto* Settings = new QVBoxLayout;
  // The page-settings panel on the graph's one page, "MaxAbs" first.
  GroupForm = new TGroupParamForm(this);
  // Page is the store of the settings: the panel is given its address, and CurrentSettings reads
  // Page, not the controls. It has to be filled before SetPage, which ReadTemplate also calls
  // again after it has changed the fields.
  Page.Functional = "MaxAbs";
  GroupForm->SetPage(&Page);
  // These three pointers, and the interval ones below, are shortcuts to controls that belong to
  // the panels.
  cbFunctional = GroupForm->cbFunctional;
  cbUnit = GroupForm->cbUnit;
  chkFilter = GroupForm->cbUseFilter;
  // The interval panel, filled quietly.
  Interval = NewIntervalPanel(this);
  cbInterval = Interval->cbFilter;
  edIntervalMin = Interval->ceFilter_Min;
  edIntervalMax = Interval->ceFilter_Max;
  btnRefresh = new QPushButton("Обновить", PanelBack);
  btnClear = new QPushButton("Очистить", PanelBack);
  btnTypeSwitch = new QPushButton(PanelBack);
  Abscissa = new TAbscissaBox(lbVariables, PanelBack);
  Abscissa->OnPick = [this](const std::string& Name) { SetAbscissa(Name); };
  // The functional's settings in one row, the abscissa and the interval in
  // a row below: side by side they made the wizard wider than a screen of
  // 1024 pixels, and the window cut their texts.
  auto* Functional = new QHBoxLayout;
  Functional->addWidget(GroupForm->PanelForGroupParams);
  Functional->addStretch();
  auto* Range = new QHBoxLayout;
  Range->addWidget(Abscissa->gbAbscissa, 1);
  Range->addWidget(Interval->gbFilter, 1);
  Settings->addLayout(Functional);
  Settings->addLayout(Range);
  // The interval's edits hold a number of the abscissa's range whole.
  for (QLineEdit* E : {edIntervalMin, edIntervalMax})
    E->setMinimumWidth(E->fontMetrics().horizontalAdvance("-00000.0000") + 12);
  auto* Commands = new QHBoxLayout;
  for (QPushButton* B : {btnRefresh, btnClear, btnTypeSwitch}) Commands->addWidget(B);
  Left->addLayout(Commands);
  G->addLayout(Settings, 0, 1);
  Views = new QStackedWidget(PanelBack);
  Graph = new TSummaryGraphWindow;
  // A curve removed in the plot itself takes its column with it, which keeps the grid and the plot
  // in step.
  Graph->OnCurveDeleted = [this](int32_t Index) { CurveDeleted(Index); };
  Graph->RejectDrops = true;
  Graph->ServiceWindow = true;
  Graph->SetListAlign(2);
  // The axes show the values as they are (the curves are in the page's
  // unit already): no powers of ten.
  Graph->AutoScaleX = Graph->AutoScaleY = false;
  Graph->ScaleExpX = Graph->ScaleExpY = 0;
  Graph->ShowScaleFactors = false;
  // The plot takes the room; the list of curves a strip below it.
  Graph->SplitterBasic->setSizes({400, 70});
  sgTable = new QTableWidget(2, 2);
  // The table's own headers are hidden because FillGrid writes the headings into row 0 and the
  // parameter values into column 0.
  sgTable->verticalHeader()->hide();
  sgTable->horizontalHeader()->hide();
  sgTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The order of these two pages is the meaning of ViewKind: 0 the graph, 1 the table.
  Views->addWidget(Graph);
  Views->addWidget(sgTable);
  sgTable->viewport()->installEventFilter(this);
  G->addWidget(Views, 1, 1);
  G->setColumnStretch(1, 1);
  G->setRowStretch(1, 1);

  connect(cbFamilies, &QComboBox::currentIndexChanged, this, [this] { cbFamiliesChange(); });
  connect(cbParameterNames, &QComboBox::currentIndexChanged, this,
          [this] { cbParameterNamesChange(); });
  // Another combination of the remaining parameters changes only the readiness. The columns
  // already formed keep the RestRow and ConditionRow they were made with, so graphs for several
  // combinations can stand side by side.
  for (QComboBox* C : {cbRestParams, ceExternalConditions})
    connect(C, &QComboBox::currentIndexChanged, this, [this] { CheckReady(); });
  connect(lbVariables, &QListWidget::currentRowChanged, this, [this] { CheckReady(); });
  connect(lbVariables, &QListWidget::itemDoubleClicked, this, [this] {
    // A double click does not pass through the button, so the button's state is asked here; a
    // column just formed is not formed a second time.
    if (btnVariableForm->isEnabled()) btnVariableFormClick();
  });
  connect(btnVariableForm, &QPushButton::clicked, this, [this] { btnVariableFormClick(); });
  connect(btnRefresh, &QPushButton::clicked, this, [this] { RefreshColumns(); });
  connect(btnClear, &QPushButton::clicked, this, [this] { btnClearClick(); });
  connect(btnTypeSwitch, &QPushButton::clicked, this, [this] { SetViewKind(1 - ViewKind); });
  // The handlers below copy this lambda, as the local one is gone when the constructor ends. An
  // empty path stands for a cancelled dialog.
  auto AskFile = [this](bool Save) -> std::filesystem::path {
    TFileDialogRequest R;
    R.Open = !Save;
    if (Project != nullptr) R.Dir = Project->ProjectFolder.string();
    R.Filter = "Шаблоны графиков (*.grt)|*.grt";
    R.DefaultExt = "grt";
    std::string F;
    return RunFileDialog(R, F) ? std::filesystem::path(F) : std::filesystem::path();
  };
  connect(btnSave, &QPushButton::clicked, this, [this, AskFile] {
    const std::filesystem::path F = AskFile(true);
    if (!F.empty()) SaveTemplate(F);
  });
  connect(btnRead, &QPushButton::clicked, this, [this, AskFile] {
    const std::filesystem::path F = AskFile(false);
    if (!F.empty()) ReadTemplate(F);
  });
  // A changed page setting recomputes every column.
  GroupForm->OnChange = [this](QObject*) { RefreshColumns(); };
  Interval->OnApply = [this](QObject*) { RefreshColumns(); };
  SetViewKind(0);
  SetCalculation(nullptr);
  DropDownOnEnterAndDown(this);
}

// The button names the view it leads to, not the one shown: with the graph in view (Kind 0) it
// offers the table.
void TFormSummaryGraphWizard::SetViewKind(int32_t Kind) {
  ViewKind = Kind;
  Views->setCurrentIndex(Kind);
  btnTypeSwitch->setText(Q(LoadString(Kind == 0 ? TextShowTable : TextShowGraph)));
}

void TFormSummaryGraphWizard::SetCalculation(TMultiVariantCalculation* AProject) {
  Project = AProject;
  const bool Available = cbFunctional->count() > 0;
  lbNotAvailable->setVisible(!Available);
  PanelBack->setVisible(Available);
  ListFamilies(cbFamilies, Project);
  // The columns must go before cbFamiliesChange, which would otherwise keep those of the former
  // project whenever the new family has variables of the same names.
  Columns.clear();
  cbFamiliesChange();
}

// ListFamilies adds the families in project order, so the index in the box is the family's index;
// -1 says that there is no project or no choice.
int32_t TFormSummaryGraphWizard::CurrentFamily() const {
  const int32_t f = cbFamilies->currentIndex();
  return Project && f >= 0 && f < Project->FamilyCount() ? f : -1;
}

// Kind 0 means that no parameter is chosen; callers test for it before they use the axis.
TSummaryAxis TFormSummaryGraphWizard::CurrentAxis() const {
  const int k = cbParameterNames->currentIndex();
  return k >= 0 && size_t(k) < Axes.size() ? Axes[size_t(k)] : TSummaryAxis{0, 0};
}

// The interval is not included. ReadInterval adds it separately, because reading it can fail with
// a message.
TSummarySettings TFormSummaryGraphWizard::CurrentSettings() const {
  TSummarySettings S;
  S.AbscissaName = AbscissaName;
  S.Functional = Page.Functional;
  S.Unit = Page.Unit;
  S.UseFilter = Page.UseFilter;
  S.Filter = Page.Filter;
  return S;
}

std::string TFormSummaryGraphWizard::FirstResultFile() const {
  const int32_t f = CurrentFamily();
  if (f < 0) return {};
  TFamily& F = Project->Families(f);
  std::vector<TResultNode*> L;
  F.ResultRoot.AddLeaves(L);
  // The test of Parent passes over a node without one, such as the root itself. The first computed
  // experiment with a result name decides, and the file is its name with .tgr in the family's
  // folder. Empty when there is none.
  for (const TResultNode* N : L)
    if (N->Parent && N->Computed && !N->ResultName.empty())
      return (F.FolderPath() / (N->ResultName + ".tgr")).string();
  return {};
}

// A name that the variable list does not contain counts as time. Only a real change presets the
// interval and recomputes; picking the present abscissa again leaves an interval typed by the user
// untouched.
void TFormSummaryGraphWizard::SetAbscissa(const std::string& Name) {
  const bool Known = !IsTimeAbscissa(Name) &&
                     !lbVariables->findItems(Q(TrimText(Name)), Qt::MatchFixedString).isEmpty();
  const bool Changed = Known ? !SameText(Name, AbscissaName) : !IsTimeAbscissa(AbscissaName);
  if (Changed) {
    // The interval of a new abscissa spans its values; time's is 0 to 10.
    double Min = 0, Max = 10;
    if (Known) VariableRange(FirstResultFile(), TrimText(Name), Min, Max);
    AbscissaName = Known ? TrimText(Name) : std::string();
    // The former value of Quiet is put back instead of a plain false, so a caller that had already
    // silenced the panel still finds it silent. Quiet covers both edits, which are changed one
    // after the other and form a valid pair only together.
    const bool Quiet = Interval->Quiet;
    Interval->Quiet = true;
    edIntervalMin->setText(Q(FormatFloat(Min)));
    edIntervalMax->setText(Q(FormatFloat(Max)));
    Interval->Quiet = Quiet;
  }
  Abscissa->Show(AbscissaName, FamilyVariableComment(Project, CurrentFamily(), AbscissaName));
  if (Changed && !Columns.empty()) RefreshColumns();
}

// A new family keeps the columns only when it has all their variables.
void TFormSummaryGraphWizard::cbFamiliesChange() {
  // The variable list is refilled first, because the checks of the abscissa and of the columns
  // below look names up in it. The parameter box is then refilled and cbParameterNamesChange
  // called once, which recomputes and redraws.
  const int32_t f = CurrentFamily();
  FillVariables(lbVariables, Project, f);
  // An abscissa the family does not record is time.
  if (!AbscissaName.empty() &&
      lbVariables->findItems(Q(AbscissaName), Qt::MatchFixedString).isEmpty())
    AbscissaName.clear();
  Abscissa->Show(AbscissaName, FamilyVariableComment(Project, f, AbscissaName));
  bool Keep = f >= 0;
  // One missing variable is enough to drop the whole set. Without columns Keep stays true for a
  // valid family, so the chosen parameter can still be carried over.
  for (const TGraphColumn& C : Columns) {
    const auto Items = lbVariables->findItems(Q(C.Name), Qt::MatchFixedString);
    Keep = Keep && !Items.isEmpty();
  }
  // Must be read before Axes is replaced: CurrentAxis looks up the box's index in Axes, and with
  // the new list the old index could mean another parameter.
  const TSummaryAxis Old = CurrentAxis();
  Axes = f >= 0 ? SummaryAxes(Project->Families(f)) : std::vector<TSummaryAxis>{};
  {
    // Clearing, adding and choosing would each run cbParameterNamesChange on a half-filled box; it
    // is called once at the end instead.
    const QSignalBlocker B(cbParameterNames);
    cbParameterNames->clear();
    for (TSummaryAxis A : Axes) cbParameterNames->addItem(Q(AxisName(Project->Families(f), A)));
    const auto It = std::find(Axes.begin(), Axes.end(), Old);
    cbParameterNames->setCurrentIndex(Keep && It != Axes.end() ? int(It - Axes.begin()) : -1);
  }
  if (!Keep) {
    // Columns is emptied before the graph. Curves that Clear destroys are reported to
    // CurveDeleted, which then finds no column at their index and returns.
    Columns.clear();
    Graph->Clear();
  }
  cbParameterNamesChange();
}

// Takes over the chosen parameter: its values, the combinations of the other parameters and the
// ascending order, then the columns, the grid and the readiness. The values come first since the
// order and the grid are made from them.
void TFormSummaryGraphWizard::cbParameterNamesChange() {
  const int32_t f = CurrentFamily();
  const TSummaryAxis A = CurrentAxis();
  ParameterValues.clear();
  std::vector<TSummaryAxis> Levels, Conditions;
  if (f >= 0 && A.Kind != 0) {
    const TFamily& F = Project->Families(f);
    ParameterValues = AxisValues(F, A);
    OtherAxes(Axes, {A}, Levels, Conditions);
    FillCombinations(cbRestParams, nullptr, RestCombinations, F, Levels,
                     LoadString(TextNoOtherParameters));
    FillCombinations(ceExternalConditions, nullptr, ConditionCombinations, F, Conditions, "");
  } else {
    cbRestParams->clear();
    ceExternalConditions->clear();
    // Disabled boxes are not asked for by CheckReady, so without a parameter it reports the
    // parameter itself as missing and not the combinations that depend on it. ChosenRows ignores
    // disabled boxes too.
    cbRestParams->setEnabled(false);
    ceExternalConditions->setEnabled(false);
  }
  Order = AscendingOrder(ParameterValues);
  // The columns of another parameter go.
  bool Same = !Columns.empty();
  for (const TGraphColumn& C : Columns) Same = Same && C.Values.size() == ParameterValues.size();
  if (!Same) {
    Columns.clear();
    Graph->Clear();
  }
  // Needed even when no columns are left, because the grid still has to show the new parameter's
  // name and values. Without columns the interval is not read, so no message can appear here.
  RefreshColumns();
  CheckReady();
}

// Collects everything that is missing, not just the first point, and shows it a line each in the
// memo. Its result also sets the build button, so it has to run after every change of a choice.
bool TFormSummaryGraphWizard::CheckReady() {
  std::vector<int32_t> Missing;
  if (!lbVariables->currentItem()) Missing.push_back(TextPickVariable);
  if (CurrentAxis().Kind == 0) Missing.push_back(TextChooseParameter);
  if (cbRestParams->isEnabled() && cbRestParams->currentIndex() < 0)
    Missing.push_back(TextChooseRest);
  if (ceExternalConditions->isEnabled() && ceExternalConditions->currentIndex() < 0)
    Missing.push_back(TextChooseConditions);
  QStringList Lines;
  for (int32_t T : Missing) Lines << Q(LoadString(T));
  if (Missing.empty()) Lines << Q(LoadString(TextReady));
  Memo->setPlainText(Lines.join("\n"));
  btnVariableForm->setEnabled(Missing.empty());
  return Missing.empty();
}

bool TFormSummaryGraphWizard::ReadInterval(TSummarySettings& S) const {
  bool OkMin = false, OkMax = false;
  const double Min = edIntervalMin->text().toDouble(&OkMin);
  const double Max = edIntervalMax->text().toDouble(&OkMax);
  S.UseInterval = cbInterval->isChecked();
  if (S.UseInterval && (!OkMin || !OkMax || Min > Max)) {
    ShowMessageBox(LoadString(TextIntervalOrderSummaryWizards), mtError, {mbOK});
    return false;
  }
  S.IntervalMin = Min;
  S.IntervalMax = Max;
  return true;
}

bool TFormSummaryGraphWizard::btnVariableFormClick() {
  // Passing this check also guarantees a project and a family: a parameter can be chosen only from
  // Axes, which is empty without a family. The lines below rely on it.
  if (!CheckReady()) return false;
  TSummarySettings S = CurrentSettings();
  if (!ReadInterval(S)) return false;
  TFamily& F = Project->Families(CurrentFamily());
  TGraphColumn C;
  C.Name = lbVariables->currentItem()->text().toStdString();
  ChosenRows(F, RestCombinations, cbRestParams, ConditionCombinations, ceExternalConditions,
             C.RestRow, C.ConditionRow);
  std::string Hint;
  if (cbRestParams->isEnabled()) Hint = cbRestParams->currentText().toStdString();
  if (ceExternalConditions->isEnabled())
    Hint += (Hint.empty() ? "" : " | ") + ceExternalConditions->currentText().toStdString();
  // The combination texts join their parts with " | ", and the same sign joins the two boxes. With
  // "1 | 2" and "3" the hint is first "1 | 2 | 3" and then "1 ; 2 ; 3".
  for (char& c : Hint)
    if (c == '|') c = ';';
  C.Hint = Hint;
  const std::vector<std::string> Args{S.Functional, cbParameterNames->currentText().toStdString()};
  C.AdditionalInfo = Hint.empty()
                         ? "[" + FormatText(LoadString(TextAgainst), Args) + "]"
                         : "[" + FormatText(LoadString(TextAgainstWith), Args) + Hint + "]";
  ComputeGraphColumn(F, CurrentAxis(), S, C);
  Columns.push_back(std::move(C));
  FillGrid();
  FillCurves();
  // Disabled until a choice changes and CheckReady runs again, so that a second click does not add
  // the same column twice. Deleting a curve or clearing the columns also runs CheckReady.
  btnVariableForm->setEnabled(false);
  return true;
}

bool TFormSummaryGraphWizard::RefreshColumns() {
  TSummarySettings S = CurrentSettings();
  if (!Columns.empty()) {
    // Returning here, before any column is computed, leaves the columns, the grid and the plot as
    // they were when the interval is refused.
    if (!ReadInterval(S)) return false;
    TFamily& F = Project->Families(CurrentFamily());
    for (TGraphColumn& C : Columns) ComputeGraphColumn(F, CurrentAxis(), S, C);
  }
  FillGrid();
  FillCurves();
  return true;
}

std::unique_ptr<TVXCustomDragObject> TFormSummaryGraphWizard::StartGridDrag(int32_t Column) {
  // Column is a grid column: 0, the parameter values, drags all graphs, and k drags the graph
  // Columns[k - 1]. A point outside the columns arrives as -1. With a single parameter value there
  // is no line to draw, so no drag starts.
  if (ParameterValues.size() <= 1 || Columns.empty() || Column < 0 ||
      size_t(Column) > Columns.size())
    return nullptr;
  auto D = std::make_unique<TVXCustomDragObject>();
  D->Sender = this;
  // DraggedCurves owns the curves, while the drag object holds bare pointers to them. They have to
  // outlive the drag and are therefore released only when the next one starts.
  DraggedCurves.clear();
  for (size_t c = 0; c < Columns.size(); ++c) {
    if (Column > 0 && c != size_t(Column - 1)) continue;
    auto V = std::make_unique<TCustomGraphVar>();
    std::vector<float> X, Y;
    GraphColumnPoints(ParameterValues, Columns[c], X, Y);
    V->SetValues(std::move(X), std::move(Y));
    V->IsStatic = true;
    V->DefaultUsage = 2 | 4;
    V->Name = Columns[c].Name;
    V->Comment = Columns[c].AdditionalInfo;
    // Markers run from 1 to 7 and begin at 3: the fifth curve gets 6 % 7 + 1 = 7 and the sixth 7 %
    // 7 + 1 = 1. FillCurves uses the same formula, so when the whole table is dragged each curve
    // keeps the marker it has in the plot; a single dragged curve gets 3. Markers 5 to 7 are drawn
    // at size 13, the others at 11.
    const int32_t Marker = int32_t(D->Items.size() + 2) % 7 + 1;
    V->SetMarker(Marker);
    V->SetMarkerSize(Marker - 1 >= 4 ? 13 : 11);
    V->SetMarkedLine(true);
    D->Items.push_back(V.get());
    DraggedCurves.push_back(std::move(V));
  }
  return D;
}

bool TFormSummaryGraphWizard::eventFilter(QObject* Watched, QEvent* Event) {
  const QEvent::Type T = Event->type();
  if (Watched == sgTable->viewport() &&
      (T == QEvent::MouseButtonPress || T == QEvent::MouseButtonRelease ||
       T == QEvent::MouseMove)) {
    auto* M = static_cast<QMouseEvent*>(Event);
    if (Event->type() == QEvent::MouseButtonPress) {
      FPressed = M->button() == Qt::LeftButton;
      FPressAt = M->position().toPoint();
    } else if (Event->type() == QEvent::MouseButtonRelease) {
      FPressed = false;
    } else if (Event->type() == QEvent::MouseMove && FPressed &&
               (M->position().toPoint() - FPressAt).manhattanLength() >= 5) {
      // Reset before the drag starts. Drag->exec runs its own event loop and takes the release of
      // the button, so the viewport may not see it, and a later move would start another drag.
      FPressed = false;
      // The column is taken from where the button went down, not from where the mouse is now,
      // which may already be over the neighbouring column.
      if (std::unique_ptr<TVXCustomDragObject> D = StartGridDrag(sgTable->columnAt(FPressAt.x()))) {
        auto* Drag = new QDrag(sgTable);
        Drag->setMimeData(TExprForm::MimeOf(*D));
        Drag->exec(Qt::CopyAction);
      }
      return true;
    }
  }
  return QWidget::eventFilter(Watched, Event);
}

void TSummaryGraphWindow::GraphVarDestroyed(TCustomGraphVar* Var) {
  // The index is asked before the inherited method runs, as the variable may no longer be in the
  // list afterwards. Rebuilding suppresses the report while FillCurves replaces the curves itself.
  const int32_t Index = IndexOfVariable(Var);
  TVXDragDropGraphs::GraphVarDestroyed(Var);
  if (!Rebuilding && Index >= 0 && OnCurveDeleted) OnCurveDeleted(Index);
}

// FillCurves adds one curve per column in order, so the curve's index is the column's index. Only
// the grid is redrawn: the plot has dropped the curve by itself and is still inside its own
// notification, where rebuilding the curves would interfere.
void TFormSummaryGraphWizard::CurveDeleted(int32_t Index) {
  if (Index < 0 || size_t(Index) >= Columns.size()) return;
  Columns.erase(Columns.begin() + Index);
  FillGrid();
  CheckReady();
}

void TFormSummaryGraphWizard::btnClearClick() {
  Columns.clear();
  FillGrid();
  FillCurves();
  CheckReady();
}

// Keeps the choices and not the computed values; ReadTemplate computes those anew. The parameter
// is stored as its index in the box, -1 for none, and an interval text that is not a number is
// stored as 0.
TGraphTableData TFormSummaryGraphWizard::CurrentTable() const {
  TGraphTableData T;
  T.Name = "Table 1";
  T.Family = CurrentFamily();
  T.Parameter = cbParameterNames->currentIndex();
  T.AbscissaName = AbscissaName;
  T.UseInterval = cbInterval->isChecked();
  T.IntervalMin = edIntervalMin->text().toDouble();
  T.IntervalMax = edIntervalMax->text().toDouble();
  const TSummarySettings S = CurrentSettings();
  T.Page.Functional = S.Functional;
  T.Page.Unit = S.Unit;
  T.Page.UseFilter = S.UseFilter;
  T.Page.Filter = S.Filter;
  for (const TGraphColumn& C : Columns)
    T.Columns.push_back({C.Name, C.RestRow, C.ConditionRow, C.Hint, C.AdditionalInfo});
  return T;
}

bool TFormSummaryGraphWizard::SaveTemplate(const std::filesystem::path& File) const {
  TGraphTables Tables;
  Tables.push_back(CurrentTable());
  TStrings Lines;
  WriteGraphTemplate(Tables, Lines);
  return WriteLinesFile(File, Lines);
}

bool TFormSummaryGraphWizard::ReadTemplate(const std::filesystem::path& File) {
  if (!Project) return false;
  TStrings Lines;
  if (!LoadTextFile(File, &Lines)) {
    ShowMessageBox(FormatText(LoadString(TextTemplateNotLoadedSummaryWizards), {File.string()}),
                   mtError, {mbOK});
    return false;
  }
  TGraphTables Tables;
  // The checks up to here change nothing, so a failed load leaves the wizard as it was. The next
  // line takes the last table and so relies on a successful read delivering at least one.
  if (!ReadGraphTemplate(Lines, *Project, Tables)) return false;
  const TGraphTableData& T = Tables.back();
  Page.Functional = T.Page.Functional;
  // A unit outside 0 to 4 falls back to 0, the plain unit, so a stored 7 is read as 0.
  Page.Unit = T.Page.Unit >= 0 && T.Page.Unit <= 4 ? T.Page.Unit : 0;
  Page.UseFilter = T.Page.UseFilter;
  Page.Filter = T.Page.Filter;
  GroupForm->SetPage(&Page);
  cbInterval->setChecked(T.UseInterval);
  edIntervalMin->setText(Q(FormatFloat(T.IntervalMin)));
  edIntervalMax->setText(Q(FormatFloat(T.IntervalMax)));
  Columns.clear();
  {
    // cbFamiliesChange is called by hand below. The signal would not come at all when the
    // template's family is the one already chosen, and would come in addition otherwise.
    const QSignalBlocker B(cbFamilies);
    cbFamilies->setCurrentIndex(T.Family);
  }
  cbFamiliesChange();
  // The template's abscissa with the template's interval.
  AbscissaName = IsTimeAbscissa(T.AbscissaName) ||
                         lbVariables->findItems(Q(T.AbscissaName), Qt::MatchFixedString).isEmpty()
                     ? std::string()
                     : T.AbscissaName;
  // The abscissa is set directly and not through SetAbscissa, which would replace the template's
  // interval by the range of the variable's values.
  Abscissa->Show(AbscissaName, FamilyVariableComment(Project, CurrentFamily(), AbscissaName));
  cbInterval->setChecked(T.UseInterval);
  edIntervalMin->setText(Q(FormatFloat(T.IntervalMin)));
  edIntervalMax->setText(Q(FormatFloat(T.IntervalMax)));
  if (T.Parameter >= 0 && T.Parameter < cbParameterNames->count())
    cbParameterNames->setCurrentIndex(T.Parameter);
  // The columns are added after the parameter is chosen. They carry no values yet, and
  // cbParameterNamesChange drops columns whose number of values differs from the parameter's.
  for (const TGraphTableData::TColumn& C : T.Columns) {
    TGraphColumn G;
    G.Name = C.Name;
    G.RestRow = C.RestRow;
    G.ConditionRow = C.ConditionRow;
    G.Hint = C.Hint;
    G.AdditionalInfo = C.AdditionalInfo;
    Columns.push_back(std::move(G));
  }
  // The one place where the loaded columns get their values; it also redraws the grid and the
  // plot.
  RefreshColumns();
  return true;
}

// Column 0 the parameter values ascending, a column per formed graph:
// its values, text 20108 where there is none.
void TFormSummaryGraphWizard::FillGrid() {
  sgTable->clearContents();
  // At least two columns and two rows, the size the table is created with. Three parameter values
  // and two graphs give 3 columns and 4 rows, the first row and column being the headings.
  sgTable->setColumnCount(int(Columns.size()) + 1 < 2 ? 2 : int(Columns.size()) + 1);
  sgTable->setRowCount(ParameterValues.empty() ? 2 : int(ParameterValues.size()) + 1);
  auto Set = [this](int R, int C, const std::string& T) {
    sgTable->setItem(R, C, new QTableWidgetItem(Q(T)));
  };
  Set(0, 0,
      cbParameterNames->currentIndex() >= 0 ? cbParameterNames->currentText().toStdString() : "");
  const TSimulatorOptions& O = SimulatorOptions();
  for (size_t r = 0; r < Order.size(); ++r) {
    // Order maps a grid row to the index of the value. For the values 30, 10, 20 it is {1, 2, 0},
    // so the first data row shows 10. The columns' Values keep the original order and must be read
    // with this index, not with r.
    const size_t i = size_t(Order[r]);
    Set(int(r) + 1, 0, FormatFloat(ParameterValues[i], 6));
    for (size_t c = 0; c < Columns.size(); ++c) {
      const auto& V =
          c < Columns.size() && i < Columns[c].Values.size() ? Columns[c].Values[i] : std::nullopt;
      Set(int(r) + 1, int(c) + 1, V ? O.FormatNumber(*V) : LoadString(TextNotComputed));
    }
  }
  for (size_t c = 0; c < Columns.size(); ++c) {
    Set(0, int(c) + 1, Columns[c].Name);
    sgTable->item(0, int(c) + 1)->setToolTip(Q(Columns[c].AdditionalInfo));
  }
  sgTable->resizeColumnsToContents();
}

// A curve per column through its points in ascending parameter order.
void TFormSummaryGraphWizard::FillCurves() {
  Graph->BeginUpdate();
  // Without the flag, each curve that Clear destroys would be reported to CurveDeleted and its
  // column erased, although the columns are about to be drawn again.
  Graph->Rebuilding = true;
  Graph->Clear();
  Graph->Rebuilding = false;
  for (size_t c = 0; c < Columns.size(); ++c) {
    std::vector<float> X, Y;
    GraphColumnPoints(ParameterValues, Columns[c], X, Y);
    const int32_t Marker = int32_t(c + 2) % 7 + 1;
    auto* V =
        Graph->AddArrays(X, Y, Columns[c].Name + " " + Columns[c].Hint, 0, true, true, Marker);
    V->SetMarkerSize(Marker - 1 >= 4 ? 13 : 11);
  }
  Graph->SetXAxisTitle(cbParameterNames->currentText().toStdString());
  Graph->SetYAxisTitle(cbFunctional->currentText().toStdString());
  Graph->EndUpdate();
  Graph->Refresh();
  if (!Columns.empty()) Graph->FullView();
}

// ---------------------------------------------------------------------------
// Surface wizard

TFormSummarySurfaceWizard::TFormSummarySurfaceWizard(QWidget* Owner) : QWidget(Owner) {
  auto* Outer = new QVBoxLayout(this);
  Outer->setContentsMargins(2, 2, 2, 2);
  lbNotAvailable = new QLabel(Q(LoadString(TextNoFunctionals)), this);
  lbNotAvailable->setAlignment(Qt::AlignCenter);
  Outer->addWidget(lbNotAvailable);
  PanelMain = new QWidget(this);
  Outer->addWidget(PanelMain, 1);
  auto* G = new QGridLayout(PanelMain);
  G->setContentsMargins(0, 0, 0, 0);
  cbFamilies = new QComboBox(PanelMain);
  cbParameter1 = new QComboBox(PanelMain);
  cbParameter2 = new QComboBox(PanelMain);
  cbRestParams = new QComboBox(PanelMain);
  ceExternalConditions = new QComboBox(PanelMain);
  lbVariables = new QListWidget(PanelMain);
  cbFunctionalName = new QComboBox(PanelMain);
  // Has to be filled before SetCalculation runs at the end, since the number of functionals
  // decides whether the wizard is shown at all.
  FillFunctionals(cbFunctionalName);
  rgUnit = UnitBox(PanelMain);
  chkFilter = new QCheckBox("Фильтровать", PanelMain);
  btnFilterOptions = new QPushButton("Параметры", PanelMain);
  cbExportMode = new QComboBox(PanelMain);
  cbExportMode->addItems({"Таблица", "Список точек"});
  chkAddComments = new QCheckBox("Комментарии", PanelMain);
  chkAutoFormat = new QCheckBox("Автоматический формат чисел", PanelMain);
  cbSeparator = new QComboBox(PanelMain);
  cbSeparator->setEditable(true);
  // The first two entries are names for a tab and a space. ShowStyle and StoreStyle rely on their
  // positions, while any other text in the box is itself the separator.
  cbSeparator->addItems({"Табуляция", "Пробел"});
  cbNumberFormat = new QComboBox(PanelMain);
  cbNumberFormat->addItems({"Общий", "Экспоненциальный", "Фиксированный"});
  sePrecision = new QSpinBox(PanelMain);
  sePrecision->setRange(1, 15);
  seDigits = new QSpinBox(PanelMain);
  seDigits->setRange(0, 18);
  btnExportTo = new QPushButton("Экспорт", PanelMain);
  pmExportTo = new QMenu(btnExportTo);
  QAction* ToText = pmExportTo->addAction("В текстовый файл...");
  QAction* ToClipboard = pmExportTo->addAction("В буфер обмена");
  QAction* ToExcel = pmExportTo->addAction("В электронную таблицу");
  btnExportTo->setMenu(pmExportTo);
  int Row = 0;
  // Adds a caption and its control in the current grid row and moves on to the next. Rows without
  // a caption advance Row themselves, so the order of the calls is the layout.
  auto Add = [&](const char* Caption, QWidget* W) {
    G->addWidget(new QLabel(Caption, PanelMain), Row, 0);
    G->addWidget(W, Row++, 1);
  };
  Add("Семейство", cbFamilies);
  Add("Параметр 1", cbParameter1);
  Add("Параметр 2", cbParameter2);
  Add("Другие уровни", cbRestParams);
  Add("Внешние условия", ceExternalConditions);
  Add("Функционал", cbFunctionalName);
  Add("Единица измерения", rgUnit);
  auto* Filter = new QHBoxLayout;
  Filter->addWidget(chkFilter);
  Filter->addWidget(btnFilterOptions);
  G->addLayout(Filter, Row++, 1);
  Add("Вид", cbExportMode);
  G->addWidget(chkAddComments, Row++, 1);
  G->addWidget(chkAutoFormat, Row++, 1);
  Add("Разделитель", cbSeparator);
  Add("Формат чисел", cbNumberFormat);
  auto* Digits = new QHBoxLayout;
  Digits->addWidget(sePrecision);
  Digits->addWidget(seDigits);
  G->addWidget(new QLabel("Точность, знаки", PanelMain), Row, 0);
  G->addLayout(Digits, Row++, 1);
  G->addWidget(btnExportTo, Row++, 1);
  // The list spans all the rows used so far, so it has to be added after the last of them.
  G->addWidget(lbVariables, 0, 2, Row, 1);
  G->setColumnStretch(2, 1);

  const TSimulatorOptions& O = SimulatorOptions();
  // The style starts from the simulator's options, with an unknown export mode read as 0 and the
  // format limited to 0 to 2. ShowStyle then runs before any signal is connected, so no handler is
  // triggered by it.
  Style.ExportMode = uint8_t(O.esExportMode == 1 ? 1 : 0);
  Style.AddComments = O.esAddComments;
  Style.AutoDigitFormat = O.esAutoDigitFormat;
  Style.Separator = O.esSeparator;
  Style.Format = uint8_t(std::clamp(O.esFormat, 0, 2));
  Style.Precision = O.esPrecision;
  Style.Digits = O.esDigits;
  ShowStyle();
  FilterSettings = ReadFilterDefaults();

  connect(cbFamilies, &QComboBox::currentIndexChanged, this, [this] { cbFamiliesChange(); });
  for (QComboBox* C : {cbParameter1, cbParameter2})
    connect(C, &QComboBox::currentIndexChanged, this, [this] { cbParameterChange(); });
  for (QComboBox* C : {cbRestParams, ceExternalConditions, cbFunctionalName})
    connect(C, &QComboBox::currentIndexChanged, this, [this] { CheckReady(); });
  connect(lbVariables, &QListWidget::currentRowChanged, this, [this] {
    // A criterion's value is exported unscaled and unfiltered.
    const QListWidgetItem* I = lbVariables->currentItem();
    // A criterion is recognised by its name stored under UserRole; variables have nothing there.
    // No current item counts as a variable, which leaves the controls enabled.
    const bool Variable = !I || !I->data(Qt::UserRole).isValid();
    for (QWidget* W :
         std::initializer_list<QWidget*>{cbFunctionalName, rgUnit, chkFilter, btnFilterOptions})
      W->setEnabled(Variable);
    CheckReady();
  });
  connect(chkAutoFormat, &QCheckBox::toggled, this, [this](bool On) {
    for (QWidget* W :
         std::initializer_list<QWidget*>{cbSeparator, cbNumberFormat, sePrecision, seDigits})
      W->setEnabled(!On);
  });
  connect(btnFilterOptions, &QPushButton::clicked, this, [this] {
    TFilterParForm F(this);
    F.SetFilterParams(FilterSettings);
    // The dialog works on its own parameters, and they are taken over only when it is accepted.
    if (F.exec() == QDialog::Accepted) FilterSettings = F.Params;
  });
  connect(ToText, &QAction::triggered, this, [this] { miExportToTextFileClick(); });
  connect(ToClipboard, &QAction::triggered, this, [this] { miExportToClipboardClick(); });
  connect(ToExcel, &QAction::triggered, this, [this] { miExportToExcelClick(); });
  SetCalculation(nullptr);
  DropDownOnEnterAndDown(this);
}

void TFormSummarySurfaceWizard::SetCalculation(TMultiVariantCalculation* AProject) {
  Project = AProject;
  const bool Available = cbFunctionalName->count() > 0;
  lbNotAvailable->setVisible(!Available);
  PanelMain->setVisible(Available);
  ListFamilies(cbFamilies, Project);
  cbFamiliesChange();
}

int32_t TFormSummarySurfaceWizard::CurrentFamily() const {
  const int32_t f = cbFamilies->currentIndex();
  return Project && f >= 0 && f < Project->FamilyCount() ? f : -1;
}

// Parameter 1 the first parameter, parameter 2 the second.
void TFormSummarySurfaceWizard::cbFamiliesChange() {
  const int32_t f = CurrentFamily();
  FillVariables(lbVariables, Project, f);
  // The criteria of a complete hierarchy follow the variables.
  if (f >= 0 && Project->Hierarchy)
    for (const auto& Level : Project->Hierarchy->CriterionLevels())
      for (const std::string& Name : Level) {
        // The item shows the name with a caption in front, so the text alone cannot identify the
        // criterion; BuildSurface uses the plain name from UserRole. Giving the list as the parent
        // also adds the item to it.
        auto* I = new QListWidgetItem(Q(LoadString(TextCriteria) + ": " + Name), lbVariables);
        I->setData(Qt::UserRole, Q(Name));
      }
  Axes = f >= 0 ? SummaryAxes(Project->Families(f)) : std::vector<TSummaryAxis>{};
  {
    const QSignalBlocker B1(cbParameter1), B2(cbParameter2);
    cbParameter1->clear();
    cbParameter2->clear();
    for (TSummaryAxis A : Axes) {
      cbParameter1->addItem(Q(AxisName(Project->Families(f), A)));
      cbParameter2->addItem(Q(AxisName(Project->Families(f), A)));
    }
    // A surface needs two different parameters. With fewer than two in the family nothing is
    // chosen in either box, and the export stays disabled.
    cbParameter1->setCurrentIndex(Axes.size() > 1 ? 0 : -1);
    cbParameter2->setCurrentIndex(Axes.size() > 1 ? 1 : -1);
  }
  cbParameterChange();
}

void TFormSummarySurfaceWizard::cbParameterChange() {
  const int32_t f = CurrentFamily();
  const int a = cbParameter1->currentIndex(), b = cbParameter2->currentIndex();
  std::vector<TSummaryAxis> Levels, Conditions;
  // The same parameter in both boxes counts as no choice: the combinations are cleared and
  // CheckReady, which makes the same test, keeps the export disabled.
  if (f >= 0 && a >= 0 && b >= 0 && a != b) {
    OtherAxes(Axes, {Axes[size_t(a)], Axes[size_t(b)]}, Levels, Conditions);
    const TFamily& F = Project->Families(f);
    FillCombinations(cbRestParams, nullptr, RestCombinations, F, Levels,
                     LoadString(TextNoOtherParameters));
    FillCombinations(ceExternalConditions, nullptr, ConditionCombinations, F, Conditions, "");
  } else {
    for (QComboBox* C : {cbRestParams, ceExternalConditions}) {
      C->clear();
      C->setEnabled(false);
    }
  }
  CheckReady();
}

bool TFormSummarySurfaceWizard::CheckReady() {
  const int a = cbParameter1->currentIndex(), b = cbParameter2->currentIndex();
  const bool Ready =
      CurrentFamily() >= 0 && lbVariables->currentItem() &&
      !cbFunctionalName->currentText().isEmpty() && a >= 0 && b >= 0 && a != b &&
      (!cbRestParams->isEnabled() || cbRestParams->currentIndex() >= 0) &&
      (!ceExternalConditions->isEnabled() || ceExternalConditions->currentIndex() >= 0);
  btnExportTo->setEnabled(Ready);
  return Ready;
}

// Checks nothing itself: the family, both parameters and the variable are used without a test. The
// three export methods therefore call CheckReady first, and StoreStyle as well, because Style goes
// into the surface.
TSurface TFormSummarySurfaceWizard::BuildSurface() {
  TFamily& F = Project->Families(CurrentFamily());
  TSurfaceRequest R;
  R.Axis1 = Axes[size_t(cbParameter1->currentIndex())];
  R.Axis2 = Axes[size_t(cbParameter2->currentIndex())];
  ChosenRows(F, RestCombinations, cbRestParams, ConditionCombinations, ceExternalConditions,
             R.RestRow, R.ConditionRow);
  R.Variable = lbVariables->currentItem()->text().toStdString();
  R.PickedText = R.Variable;
  if (const QVariant C = lbVariables->currentItem()->data(Qt::UserRole);
      C.isValid() && Project->Hierarchy) {
    // A criterion: the hierarchy evaluated first when it needs it, under
    // the wait form; its estimates are taken as they are.
    TProjectHierarchy& H = *Project->Hierarchy;
    {
      // The inner block ends the life of the wait form as soon as the evaluation is over, before
      // the surface itself is built.
      TProgressWaitForm Wait;
      Wait.SetText(LoadString(TextEvaluating));
      Wait.pbProgress->setMaximum(H.EvaluationSteps());
      Wait.show();
      ShownWaitForm = &Wait;
      H.EvaluateIfNeeded(AdvanceWaitProgress);
    }
    // The hierarchy numbers the experiments through all families, the request within one. If the
    // two families before hold 12 and 8 experiments, Offset is 20 and experiment 3 of this family
    // is asked for as 23.
    int32_t Offset = 0;
    for (int32_t f = 0; f < CurrentFamily(); ++f) Offset += Project->Families(f).ExperimentCount();
    const std::string Name = C.toString().toStdString();
    R.PickedText = Name;
    // Name and Offset are copied into the function, but the hierarchy is held by reference and has
    // to exist for as long as the function is called.
    R.CriterionValue = [&H, Name, Offset](int32_t e) { return H.CriterionValue(Name, e + Offset); };
  }
  R.Settings.Functional = cbFunctionalName->currentText().toStdString();
  R.Settings.Unit = rgUnit->currentIndex();
  R.Settings.UseFilter = chkFilter->isChecked();
  R.Settings.Filter = FilterSettings;
  // The interval of the family's variable list, as its results form shows it.
  const TVariableList& L = F.Variables;
  R.Settings.AbscissaColumn = L.AbscissaColumn;
  R.Settings.UseInterval = L.IntervalUsed;
  R.Settings.IntervalMin = L.IntervalMin;
  R.Settings.IntervalMax = L.IntervalMax;
  // The leading colons select the free function; without them the name would mean this method.
  return ::BuildSurface(F, R, Style);
}

void TFormSummarySurfaceWizard::ShowStyle() {
  cbExportMode->setCurrentIndex(Style.ExportMode == 1 ? 1 : 0);
  chkAddComments->setChecked(Style.AddComments);
  chkAutoFormat->setChecked(Style.AutoDigitFormat);
  if (Style.Separator == "\t")
    cbSeparator->setCurrentIndex(0);
  else if (Style.Separator == " ")
    cbSeparator->setCurrentIndex(1);
  else
    cbSeparator->setCurrentText(Q(Style.Separator));
  cbNumberFormat->setCurrentIndex(std::clamp<int>(Style.Format, 0, 2));
  sePrecision->setValue(Style.Precision);
  seDigits->setValue(Style.Digits);
  // Enabled here directly, because the toggled signal does not come when the check box already had
  // the right state, nor before it is connected.
  for (QWidget* W :
       std::initializer_list<QWidget*>{cbSeparator, cbNumberFormat, sePrecision, seDigits})
    W->setEnabled(!Style.AutoDigitFormat);
}

// Reads the controls into Style and also into the simulator's options, from which the next wizard
// created takes its starting style.
void TFormSummarySurfaceWizard::StoreStyle() {
  Style.ExportMode = uint8_t(cbExportMode->currentIndex() == 1 ? 1 : 0);
  Style.AddComments = chkAddComments->isChecked();
  Style.AutoDigitFormat = chkAutoFormat->isChecked();
  const QString Sep = cbSeparator->currentText();
  // The entry is compared by its displayed text, so typing the word for space has the same effect
  // as choosing it. A typed ";" is used as it stands.
  Style.Separator = Sep == cbSeparator->itemText(0)   ? "\t"
                    : Sep == cbSeparator->itemText(1) ? " "
                                                      : Sep.toStdString();
  Style.Format = uint8_t(cbNumberFormat->currentIndex());
  Style.Precision = sePrecision->value();
  Style.Digits = seDigits->value();
  TSimulatorOptions& O = SimulatorOptions();
  O.esExportMode = Style.ExportMode;
  O.esAddComments = Style.AddComments;
  O.esAutoDigitFormat = Style.AutoDigitFormat;
  O.esSeparator = Style.Separator;
  O.esFormat = Style.Format;
  O.esPrecision = Style.Precision;
  O.esDigits = Style.Digits;
}

bool TFormSummarySurfaceWizard::miExportToTextFileClick() {
  if (!CheckReady()) return false;
  // The style is stored before the file is asked for, so it is kept even when the dialog is
  // cancelled. The surface is built only after a file is chosen, and a cancelled dialog costs no
  // computation.
  StoreStyle();
  TFileDialogRequest R;
  R.Open = false;
  if (Project != nullptr) R.Dir = Project->ProjectFolder.string();
  R.Filter = "Текстовые файлы (*.txt)|*.txt|Все файлы (*)|*";
  R.DefaultExt = "txt";
  std::string Chosen;
  if (!RunFileDialog(R, Chosen) || Chosen.empty()) return false;
  const std::filesystem::path File = Chosen;
  return WriteLinesFile(File, FormatSurface(BuildSurface(), true, Style));
}

bool TFormSummarySurfaceWizard::miExportToClipboardClick() {
  if (!CheckReady()) return false;
  StoreStyle();
  std::string Text;
  // Every line, the last one included, ends with a carriage return and a line feed.
  for (const std::string& L : FormatSurface(BuildSurface(), false, Style)) Text += L + "\r\n";
  QApplication::clipboard()->setText(Q(Text));
  return true;
}

std::filesystem::path TFormSummarySurfaceWizard::miExportToExcelClick() {
  // An empty path tells the caller that the choices were incomplete and nothing was exported.
  if (!CheckReady()) return {};
  StoreStyle();
  return ExportSurfaceToExcel(BuildSurface());
}
