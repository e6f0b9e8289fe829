/*
 * Shows the coordinates and velocities of the simulation model in a grid, one row for each, and
 * lets the user type, step, zero, load and fix them. FillGrid builds parallel arrays that map a
 * row to a subsystem and a 1-based coordinate, and Value, Velocity and FixationFlag go through
 * that map straight into SimSubsystems, so an edit changes the live state at once. Typed text
 * enters through ApplyCell and held buttons through Tick and ComputePosition; both may call
 * Assemble, which closes the loops tree by tree. ShowCurrentValues then writes the state back to
 * the cells with the grid's signals blocked. Cells are filled and steps taken only while ModelTime
 * is 0.
 */
#include "sim/shell/ui/CoordFrm.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "apps/common/ui/ElemListFrm.h"
#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "foundation/ui/FileDialogs.h"
#include "graphics3d/animation/ui/IntAnimationWindow.h"
#include "model/ElementaryTransforms.h"
#include "model/Joints.h"
#include "model/ModelTime.h"
#include "model/SpecialJoints.h"
#include "model/Subsystems.h"
#include "model/VXObject.h"
#include "model/Wheelsets.h"
#include "platform/Messages.h"
#include "sim/analysis/Equilibrium.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/Quaternions.h"
#include "sim/binding/ScalarForces.h"
#include "sim/binding/SimRun.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/binding/SubsystemTrees.h"
#include "sim/binding/TreeConstraints.h"
#include "sim/errors/ErrorCodes.h"
#include "sim/shell/ui/AngCalc.h"
#include "sim/shell/ui/SimulationForm.h"
#include "sim/shell/ui/SubsystemPicker.h"
#include "sim/solvers/RunState.h"
#include "sim/solvers/StateFiles.h"
#include "sim/solvers/XvFile.h"
#include "sim/solvers/ui/IntegrationForm.h"
#include "sim/solvers/ui/MarkImages.h"

namespace {

constexpr int32_t TextNotANumber = 411;
constexpr int32_t TextZeroCoordinates = 409;
constexpr int32_t TextZeroVelocities = 410;
// Given to ReportError as a confirmation in Assemble; a true answer buys another round of
// iterations.
constexpr int32_t CodeAssemblyQuestion = 20;
constexpr int32_t TextDegreesOfFreedom = 100;
constexpr int32_t TextSubsystem = 428;
constexpr int32_t TextAdditionalVariable = 828;
constexpr int32_t MessageInitial = 100;

// Twelve significant digits, so 1/3 becomes "0.333333333333". ApplyCell compares a cell's text
// with this same output to tell an untouched cell from an edited one, so display and comparison
// must go on sharing this function.
std::string Number(double X) { return QString::number(X, 'g', 12).toStdString(); }

void SetText(QTableWidget* G, int Row, int Column, const std::string& Text) {
  QTableWidgetItem* I = G->item(Row, Column);
  // A new item belongs to the table once it is set. Writing text emits itemChanged, which the
  // panel takes for typing, so callers that fill cells block the grid's signals first.
  if (!I) G->setItem(Row, Column, I = new QTableWidgetItem);
  I->setText(QString::fromStdString(Text));
}

// A mark cell: a blank text and its picture (fixed: a pin, not fixable: a
// grey pin, stepping: a tick); an empty cell is not marked.
void SetMark(QTableWidget* G, int Row, int Column, const std::string& Text) {
  // SetText comes first because it creates a missing item, and the mark below needs one. The two
  // kinds of pin differ only in the number of blanks: one for the user's fixation, two for a
  // coordinate that cannot be fixed here.
  SetText(G, Row, Column, Text);
  int Image = -1;
  if (Column == 2 && !Text.empty()) Image = 0;
  if (Column == 1 && Text == " ") Image = 1;
  if (Column == 1 && Text == "  ") Image = 2;
  SetCellMark(G->item(Row, Column), Image);
}

QToolButton* Button(const char* Text, const char* Hint) {
  auto* B = new QToolButton;
  B->setText(QString::fromUtf8(Text));
  B->setToolTip(QString::fromUtf8(Hint));
  return B;
}

// The simulation joint record of a model joint (null: none).
TSimJoint* SimJointOf(const TJoint* J, int32_t& Subs) {
  // Subsystems count from 1, so entry 0 is passed over, and the loop keeps within both the count
  // and the vector. Subs is written only when a joint is found; on null the caller's value stands.
  for (int32_t S = 1; S <= SubsystemCount && size_t(S) < SimSubsystems.size(); ++S) {
    if (!SimSubsystems[size_t(S)]) continue;
    for (const auto& R : SimSubsystems[size_t(S)]->Joints)
      if (R->ModelJoint == J && !R->Coupling) {
        Subs = S;
        return R.get();
      }
  }
  return nullptr;
}

// The simulation subsystem whose own object Element is (0: none).
int32_t OwnSimSubsystem(const TVXSimpleObject* Element) {
  for (int32_t S = 1; S <= SubsystemCount && size_t(S) < SimSubsystems.size(); ++S)
    if (SimSubsystems[size_t(S)] && SimSubsystems[size_t(S)]->ModelObject == Element) return S;
  return 0;
}

}  // namespace

// Builds the controls under PanelParent and not under the form itself, so that
// InstallInitialConditionsPanel can move the visible content to another page while the form stays
// behind as the owner of the logic. SetSubsystem comes last because it fills the grid and sets the
// step boxes, which must exist by then.
TAutoCoordForm::TAutoCoordForm(QWidget* Parent) : QWidget(Parent) {
  PanelParent = new QWidget(this);
  auto* Main = new QVBoxLayout(PanelParent);
  TopPanel = new QWidget;
  auto* Top = new QVBoxLayout(TopPanel);
  Top->setContentsMargins(0, 0, 0, 0);
  auto* Tools = new QHBoxLayout;
  btnPlus = Button("+", "Пошаговое увеличение выделенных координат");
  btnMinus = Button("-", "Пошаговое уменьшение выделенных координат");
  btnCloseChains = Button("○", "Режим замыкания разрезанных цепей");
  btnCloseChains->setCheckable(true);
  btnCloseChains->setChecked(true);
  btnPoint = Button("=", "Расчет конфигурации при заданных значения координат");
  btnCoor0 = Button("q0", "Установить нулевые значения всем координатам");
  btnVloc0 = Button("v0", "Установить нулевые значения всем скоростям");
  btnReadXV = Button("xv", "Прочитать значения координат из файла");
  btnSaveXv = Button("xv>", "Записать значения координат в файл");
  btnMessage = Button("Сообщение", "Сообщение");
  btnSteady = Button("Равн.", "Расчет положения равновесия");
  ceDX = new QDoubleSpinBox;
  ceDX->setDecimals(6);
  ceDX->setRange(1e-10, 1e20);
  ceDX->setToolTip(QString::fromUtf8("Шаг изменения поступательной координаты"));
  ceDA = new QDoubleSpinBox;
  ceDA->setDecimals(6);
  ceDA->setRange(1e-10, 1e20);
  ceDA->setToolTip(QString::fromUtf8("Шаг изменения угловой координаты (рад)"));
  for (QWidget* W : std::initializer_list<QWidget*>{btnPlus, btnMinus, btnCloseChains, btnPoint,
                                                    btnCoor0, btnVloc0, btnReadXV, btnSaveXv,
                                                    btnMessage, btnSteady, ceDX, ceDA})
    Tools->addWidget(W);
  Tools->addStretch();
  Top->addLayout(Tools);
  ceSubsystem = new QLineEdit;
  ceSubsystem->setReadOnly(true);
  ceSubsystem->setToolTip(QString::fromUtf8("Выбор подсистемы"));
  // A line edit has no clicked signal, so eventFilter catches the mouse press and the keys that
  // open the picker.
  ceSubsystem->installEventFilter(this);
  Top->addWidget(ceSubsystem);
  Main->addWidget(TopPanel);
  StringGrid1 = new QTableWidget(0, 6);
  StringGrid1->setHorizontalHeaderLabels({"", "", "", QString::fromStdString(LoadString(406)),
                                          QString::fromStdString(LoadString(407)),
                                          QString::fromStdString(LoadString(408))});
  // Row -1 asks CellHint for the header's hint instead of a cell's.
  for (int C = 0; C < 6; ++C)
    StringGrid1->horizontalHeaderItem(C)->setToolTip(QString::fromStdString(CellHint(-1, C)));
  // The mark columns: their pictures in the cells and on the header.
  for (int C : {1, 2}) {
    // The view does not take ownership of a column delegate, so the grid is made its parent. The
    // header pictures below match those of SetMark: 1 for the fixation column, 0 for the stepping
    // column.
    StringGrid1->setItemDelegateForColumn(C, new TMarkDelegate(StringGrid1));
    StringGrid1->horizontalHeaderItem(C)->setIcon(
        QIcon(QPixmap::fromImage(SimulationMarkImage(C == 1 ? 1 : 0))));
  }
  int Widths[6] = {40, 21, 19, 111, 121, 310};
  // The value and step columns hold a number of twelve digits with its sign
  // and exponent whole.
  const int Number =
      StringGrid1->fontMetrics().horizontalAdvance(QStringLiteral("-0.00000000000e-00")) + 12;
  for (int C : {3, 4}) Widths[C] = std::max(Widths[C], Number);
  for (int C = 0; C < 6; ++C) StringGrid1->setColumnWidth(C, Widths[C]);
  StringGrid1->verticalHeader()->setVisible(false);
  StringGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
  StringGrid1->setMouseTracking(true);
  Main->addWidget(StringGrid1);
  StatusBar1 = new QLabel;
  Main->addWidget(StatusBar1);
  auto* Own = new QVBoxLayout(this);
  Own->setContentsMargins(0, 0, 0, 0);
  Own->addWidget(PanelParent);

  puCoordinates = new QMenu(this);
  miZeroCoordinates = puCoordinates->addAction(QString::fromUtf8("Обнулить координаты"));
  miZeroVelocities = puCoordinates->addAction(QString::fromUtf8("Обнулить скорости"));
  puCoordinates->addSeparator();
  miMessage = puCoordinates->addAction(QString::fromUtf8("Сообщение INITIAL_MESSAGE"));
  miInputXv = puCoordinates->addAction(QString::fromUtf8("Коорд. из файла данных"));
  puCoordinates->addSeparator();
  miSaveFixation = puCoordinates->addAction(QString::fromUtf8("Сохранить фиксацию..."));
  miReadFixation = puCoordinates->addAction(QString::fromUtf8("Прочитать фиксацию..."));
  puCoordinates->addSeparator();
  miQuaternion = puCoordinates->addAction(QString::fromUtf8("Расчет кватерниона..."));
  miQuaternion->setEnabled(false);
  connect(miZeroCoordinates, &QAction::triggered, this, [this] { btnCoor0Click(); });
  connect(miZeroVelocities, &QAction::triggered, this, [this] { btnVloc0Click(); });
  connect(miMessage, &QAction::triggered, this, [this] { btnMessageClick(); });
  connect(miInputXv, &QAction::triggered, this, [this] { ReadInputXvClick(); });
  connect(miSaveFixation, &QAction::triggered, this, [this] { SaveFixationClick(); });
  connect(miReadFixation, &QAction::triggered, this, [this] { ReadFixationClick(); });
  connect(miQuaternion, &QAction::triggered, this, [this] { OpenQuaternionCalculator(); });
  connect(puCoordinates, &QMenu::aboutToShow, this, [this] {
    // Saving the fixation needs a coordinate fixed by the user.
    bool Any = false;
    for (int32_t S = 1; S <= SubsystemCount && size_t(S) < SimSubsystems.size(); ++S)
      for (int32_t F : SimSubsystems[size_t(S)]->Fixation) Any = Any || F == 1;
    miSaveFixation->setEnabled(Any);
    // A read-only host offers only what leaves the state as it is.
    for (QAction* A : {miZeroCoordinates, miZeroVelocities, miMessage, miInputXv, miReadFixation})
      A->setEnabled(!ReadOnly);
    if (ReadOnly) miQuaternion->setEnabled(false);
  });
  // GridRightClick runs before the menu opens, since it records the clicked quaternion and enables
  // its menu item. The aboutToShow handler comes after it and can therefore disable the item again
  // for a read-only host.
  connect(StringGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint& P) {
    GridRightClick(StringGrid1->rowAt(P.y()));
    puCoordinates->popup(StringGrid1->viewport()->mapToGlobal(P));
  });

  Timer1 = new QTimer(this);
  Timer1->setInterval(30);
  connect(Timer1, &QTimer::timeout, this, [this] { Tick(); });
  // Stepping goes on for as long as the button is down: pressing sets the direction and starts the
  // timer, and Tick makes one step at each timeout, nominally every 30 ms.
  auto Hold = [this](QToolButton* B, int32_t Dir) {
    connect(B, &QToolButton::pressed, this, [this, Dir] {
      Direction = Dir;
      Timer1->start();
    });
    connect(B, &QToolButton::released, this, [this] { Timer1->stop(); });
  };
  Hold(btnPlus, 1);
  Hold(btnMinus, -1);
  connect(btnCloseChains, &QToolButton::toggled, this, [this](bool On) { CloseChains = On; });
  // The assembly's result is not needed here: whether it succeeded or was given up, the grid and
  // the animation are brought to the state it left behind.
  connect(btnPoint, &QToolButton::clicked, this, [this] {
    if (CloseChains) Assemble();
    ShowCurrentValues();
    StringGrid1->viewport()->update();
    RefreshAnimation();
  });
  connect(btnCoor0, &QToolButton::clicked, this, [this] { btnCoor0Click(); });
  connect(btnVloc0, &QToolButton::clicked, this, [this] { btnVloc0Click(); });
  connect(btnReadXV, &QToolButton::clicked, this, [this] { btnReadXVClick(); });
  connect(btnSaveXv, &QToolButton::clicked, this, [this] { btnSaveXvClick(); });
  connect(btnMessage, &QToolButton::clicked, this, [this] { btnMessageClick(); });
  connect(btnSteady, &QToolButton::clicked, this, [this] { btnSteadyClick(); });
  connect(ceDX, &QDoubleSpinBox::editingFinished, this, [this] { LinearStep = ceDX->value(); });
  connect(ceDA, &QDoubleSpinBox::editingFinished, this, [this] { AngularStep = ceDA->value(); });
  // The last two arguments are the cell being left, not the one entered, so moving away from a
  // value applies it. The row is -1 when there was no current cell before.
  connect(StringGrid1, &QTableWidget::currentCellChanged, this,
          [this](int, int, int Row, int Column) {
            if (Row < 0 || (Column != 3 && Column != 4) || ReadOnly) return;
            // A refused text keeps the selection on its cell.
            if (!ApplyCell(Row, Column)) {
              // Without the blocker, moving the selection back would emit currentCellChanged again
              // and apply the refused text a second time.
              const QSignalBlocker Block(StringGrid1);
              StringGrid1->setCurrentCell(Row, Column);
            } else if (Column == 3) {
              // Only the value column leads to a redraw; an edited velocity does not move the
              // picture.
              RefreshAnimation();
            }
          });
  connect(StringGrid1, &QTableWidget::cellClicked, this,
          [this](int Row, int Column) { MarkCell(Row, Column, false); });
  // A value typed and taken with Enter is applied at once.
  connect(StringGrid1, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* I) {
    // The signal also comes when the program writes a cell, which is why FillGrid and
    // ShowCurrentValues block it. Only the value and velocity columns carry input.
    if (ReadOnly || (I->column() != 3 && I->column() != 4)) return;
    if (!ApplyCell(I->row(), I->column())) {
      const QSignalBlocker Block(StringGrid1);
      StringGrid1->setCurrentCell(I->row(), I->column());
    } else if (I->column() == 3) {
      RefreshAnimation();
    }
  });
  StringGrid1->installEventFilter(this);
  // Starting steps for a panel without a model; SetSubsystem replaces the linear one when there is
  // an object.
  SetLinearStep(0.1);
  SetAngularStep(0.1);
  SetSubsystem(MainObject.Model());
}

TAutoCoordForm::~TAutoCoordForm() {
  // A panel goes with its host's page: the same as closing it.
  if (!QCoreApplication::closingDown()) SetJointDrawMode(0);
  ReleaseCalculator();
}

void TAutoCoordForm::closeEvent(QCloseEvent* Event) {
  // The joints of the animation windows are drawn as before; an open
  // calculator no longer answers to this panel.
  SetJointDrawMode(0);
  ReleaseCalculator();
  // With the row arrays empty, ApplyCell and MarkCell find each row out of range and leave the
  // state alone, even if the grid still sends signals.
  RowSubs.clear();
  RowCoord.clear();
  RowKind.clear();
  RowStep.clear();
  RowText.clear();
  ElemList.reset();
  QWidget::closeEvent(Event);
}

// The calculator can outlive the panel, and its OnAccept captures this panel. The "coordform"
// property names the panel that last claimed it: if panel A opened the calculator and panel B took
// it over later, closing A finds B's address there and leaves the calculator as it is.
void TAutoCoordForm::ReleaseCalculator() {
  if (TAngCalculatorForm* C = OpenAngleCalculator();
      C && C->property("coordform").value<void*>() == this) {
    C->btnAccept->setVisible(false);
    C->OnAccept = nullptr;
    C->setProperty("coordform", QVariant());
  }
}

bool TAutoCoordForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == StringGrid1 && Event->type() == QEvent::KeyPress) {
    const int Key = static_cast<QKeyEvent*>(Event)->key();
    const int Column = StringGrid1->currentColumn();
    // Enter on a mark cell is consumed here and passed on with ByEnter set, which, unlike a click,
    // can turn flag 2 into the user's fixation.
    if ((Key == Qt::Key_Return || Key == Qt::Key_Enter) && (Column == 1 || Column == 2)) {
      MarkCell(StringGrid1->currentRow(), Column, true);
      return true;
    }
  }
  if (Watched == ceSubsystem) {
    // Enter or a click drops the picker down; other keys are ignored.
    if (Event->type() == QEvent::MouseButtonPress) {
      ceSubsystemClick();
      return true;
    }
    if (Event->type() == QEvent::KeyPress) {
      const int Key = static_cast<QKeyEvent*>(Event)->key();
      if (Key == Qt::Key_Return || Key == Qt::Key_Enter) ceSubsystemClick();
      // Tab and Backtab go through so that the keyboard focus can leave the field; other keys are
      // swallowed.
      return Key != Qt::Key_Tab && Key != Qt::Key_Backtab;
    }
  }
  return QWidget::eventFilter(Watched, Event);
}

// Returns a reference into the subsystem's own vector, so assigning to it changes the model state.
// RowCoord counts from 1, the vector from 0: coordinate 7 is Coords[6]. The row is not checked
// here; the caller must pass one that FillGrid has made.
double& TAutoCoordForm::Value(int32_t Row) {
  return SimSubsystems[size_t(RowSubs[size_t(Row)])]->Coords[size_t(RowCoord[size_t(Row)] - 1)];
}

// The counterpart of Value, with the same mapping and the same demand on the row.
double& TAutoCoordForm::Velocity(int32_t Row) {
  return SimSubsystems[size_t(RowSubs[size_t(Row)])]->Velocities[size_t(RowCoord[size_t(Row)] - 1)];
}

// Flag 2 also for the coordinates beyond the tree's own (cut joints,
// additional variables): they cannot be fixed here.
int32_t TAutoCoordForm::FixationFlag(int32_t Row) const {
  const TSimSubsystem& S = *SimSubsystems[size_t(RowSubs[size_t(Row)])];
  const int32_t C = RowCoord[size_t(Row)];
  // With 10 coordinates of which 3 are additional variables, coordinates 8 to 10 give flag 2. The
  // second test covers a coordinate that has no entry in Fixation, and also keeps the index below
  // in range.
  if (C > S.NCoords - S.AdditionalVarCount() || C > int32_t(S.Fixation.size())) return 2;
  return S.Fixation[size_t(C - 1)];
}

void TAutoCoordForm::ToggleFixation(int32_t Row) { MarkCell(Row, 1, false); }

// Changes one mark of a row: column 1 is the fixation flag in the subsystem (0 free, 1 fixed by
// the user, 2 fixed otherwise), column 2 the stepping mark kept in RowStep. Calls for other
// columns, unknown rows or a read-only host do nothing.
void TAutoCoordForm::MarkCell(int32_t Row, int32_t Column, bool ByEnter) {
  if (ReadOnly || Row < 0 || size_t(Row) >= RowStep.size() || (Column != 1 && Column != 2)) return;
  TSimSubsystem& S = *SimSubsystems[size_t(RowSubs[size_t(Row)])];
  const int32_t C = RowCoord[size_t(Row)];
  if (C > S.NCoords - S.AdditionalVarCount() || C > int32_t(S.Fixation.size())) {
    // Beyond the generalized coordinates: neither mark.
    RowStep[size_t(Row)] = false;
  } else if (Column == 2) {
    // On a row with flag 2 this does not last: ShowCurrentValues, called below, clears the
    // stepping mark of such rows.
    RowStep[size_t(Row)] = !RowStep[size_t(Row)];
  } else if (int32_t& Flag = S.Fixation[size_t(C - 1)]; Flag == 2) {
    // Fixed otherwise: a click only takes the stepping mark away; Enter
    // makes it the user's fixation.
    if (ByEnter)
      Flag = 1;
    else
      RowStep[size_t(Row)] = false;
  } else {
    Flag = Flag == 1 ? 0 : 1;
  }
  ShowCurrentValues();
  StringGrid1->viewport()->update();
}

namespace {

std::filesystem::path ModelFolderPath() {
  return std::filesystem::path(ModelsFolder) / CurrentModelName;
}

}  // namespace

void TAutoCoordForm::btnReadXVClick() {
  if (ReadOnly) return;
  TFileDialogRequest R;
  R.Open = true;
  R.Dir = ModelFolderPath().string();
  R.Filter = "*.xv|*.xv";
  std::string Chosen;
  if (!RunFileDialog(R, Chosen)) return;
  LoadInitialConditionsFile(Chosen, true, OpenModelStates());
  // The grid is filled with the loaded values first; the kinematics are then brought up to date
  // before the animation is redrawn from them.
  FillGrid();
  for (int32_t S = 1; S <= SubsystemCount; ++S) SimSubsystems[size_t(S)]->UpdateKinematics();
  RefreshAnimation();
}

// Works for a read-only host too, since writing the file leaves the state as it is.
void TAutoCoordForm::btnSaveXvClick() {
  TFileDialogRequest R;
  R.Open = false;
  R.Dir = ModelFolderPath().string();
  R.FileName = "initial.xv";
  R.Filter = "*.xv|*.xv";
  R.DefaultExt = "xv";
  std::string Chosen;
  if (!RunFileDialog(R, Chosen)) return;
  // SaveInitialConditions takes the folder and the file name separately, so the chosen path is
  // split.
  const std::filesystem::path P(Chosen);
  const int32_t Code =
      SaveInitialConditions(P.parent_path(), P.filename().string(), OpenModelStates());
  if (Code != 0) ReportError(Code, Chosen, ErrorKind::Error);
}

void TAutoCoordForm::SaveFixationClick() {
  TFileDialogRequest R;
  R.Open = false;
  R.Dir = ModelFolderPath().string();
  // The suggested name is the last part of the model folder: for a folder "models/crane" it is
  // "crane.fix".
  R.FileName = ModelFolderPath().filename().string() + ".fix";
  R.Filter = "*.fix|*.fix";
  R.DefaultExt = "fix";
  std::string Chosen;
  if (RunFileDialog(R, Chosen)) SaveFixFile(Chosen, OpenModelStates());
}

void TAutoCoordForm::ReadFixationClick() {
  if (ReadOnly) return;
  TFileDialogRequest R;
  R.Open = true;
  R.Dir = ModelFolderPath().string();
  R.Filter = "*.fix|*.fix";
  std::string Chosen;
  if (RunFileDialog(R, Chosen)) ReadFixFile(Chosen, OpenModelStates());
  // The flags are shown anew even after a cancelled dialog. Rows that come back with flag 2 lose
  // their stepping mark on the way.
  ShowCurrentValues();
  StringGrid1->viewport()->update();
}

// Keeps the stored step and the box together. Setting the box from code does not emit
// editingFinished, so the handler does not write the box's rounded value back over Step.
void TAutoCoordForm::SetLinearStep(double Step) {
  LinearStep = Step;
  ceDX->setValue(Step);
}

void TAutoCoordForm::SetAngularStep(double Step) {
  AngularStep = Step;
  ceDA->setValue(Step);
}

// Disabling the buttons is only part of the lock: the grid and the context menu reach the same
// actions by other ways, so the handlers that write coordinates, velocities or marks test ReadOnly
// themselves. Saving to a file stays available.
void TAutoCoordForm::SetReadOnly(bool Flag) {
  ReadOnly = Flag;
  StringGrid1->setEditTriggers(Flag ? QAbstractItemView::NoEditTriggers
                                    : QAbstractItemView::AllEditTriggers);
  for (QToolButton* B :
       {btnPoint, btnCoor0, btnVloc0, btnReadXV, btnMessage, btnPlus, btnMinus, btnCloseChains})
    B->setEnabled(!Flag);
}

// Binds the panel to an object; null empties the picker's tree and the grid. The quaternion calls
// for the trees come before FillGrid, so the rows are read after them.
void TAutoCoordForm::SetSubsystem(TVXSimpleObject* Object) {
  Subsystem = Object;
  btnSteady->setVisible(LinearAnalysisAllowed());
  if (Object) {
    // The step follows the size of the object: a characteristic size of 5 gives a linear step of
    // 0.5. The angular step does not depend on it.
    SetLinearStep(0.1 * Object->CharacteristicSize());
    for (int32_t T = 1; T <= int32_t(TreeList.size()); ++T) {
      NormalizeTreeQuaternions(T);
      PrepareQuaternionElimination(T, false);
    }
    // The tree is taken from the root and not from Object, so the picker can lead back from a
    // subsystem to the whole model.
    if (TVXSimpleObject* Root = MainObject.Model()) ElemList = Root->GetSubsystemTree(Root);
    // Without included subsystems there is nothing to pick: the top panel
    // keeps the buttons only.
    const bool Included = MainObject.Model() && MainObject.Model()->Subsystems.Count() > 0;
    ceSubsystem->setVisible(Included);
  } else {
    ElemList.reset();
  }
  FillGrid(Object);
}

// The four arrays grow together and share the row index. RowStep is not among them; FillGrid sizes
// it once the rows are complete. Kind 0 steps by the linear step, 1 by the angular one, and 2 to 5
// mark the first to fourth orientation parameter.
void TAutoCoordForm::AddRow(int32_t Subs, int32_t Coord, int32_t Kind, const std::string& Text) {
  RowSubs.push_back(Subs);
  RowCoord.push_back(Coord);
  RowKind.push_back(Kind);
  RowText.push_back(Text);
}

// Rebuilds the rows for Element in three stages: the row arrays from its joints and additional
// variables, then cleared stepping marks, then the grid cells. A null Element leaves no rows.
void TAutoCoordForm::FillGrid(TVXSimpleObject* Element) {
  RowSubs.clear();
  RowCoord.clear();
  RowKind.clear();
  RowText.clear();
  TVXSimpleObject* Root = MainObject.Model();
  if (Element && Root) {
    // The prefix may end with a dot, which is cut for display: "car.bogie." is shown as
    // "car.bogie".
    const std::string Name = Root->GetObjectPrefix(Element, true);
    const std::string Shown =
        Name.empty() || Name.back() != '.' ? Name : Name.substr(0, Name.size() - 1);
    ceSubsystem->setText(QString::fromStdString(Shown));
    ceSubsystem->setToolTip(QString::fromStdString(LoadString(TextSubsystem) + ": " + Shown));
  }
  btnSteady->setEnabled(!(SubsystemCount >= 1 && SimSubsystems.size() > 1 && SimSubsystems[1] &&
                          SimSubsystems[1]->ModelForm == 1));
  const int32_t Own = Element ? OwnSimSubsystem(Element) : 0;
  const bool ModelClass = Element && (Element == Root || dynamic_cast<TMBSSubsystem*>(Element) ||
                                      dynamic_cast<TRailWheelNew*>(Element));
  if (Element && !ModelClass && Own > 0) {
    // A subsystem of another kind: its generalized coordinates as they are.
    const TSimSubsystem& S = *SimSubsystems[size_t(Own)];
    for (int32_t C = 1; C <= S.NCoords; ++C) AddRow(Own, C, 0, "Something");
  } else if (Element) {
    const int32_t Count = Element->ElementCount(ElementKind::Joints, false);
    for (int32_t I = 0; I < Count; ++I) {
      auto* J = dynamic_cast<TJoint*>(Element->ElementByIndex(I, ElementKind::Joints, false));
      // Joints without data, free joints and, below, joints without a simulation record get no
      // row.
      if (!J || !J->Data || J->Data->IsFree()) continue;
      int32_t Subs = 0;
      const TSimJoint* R = SimJointOf(J, Subs);
      if (!R) continue;
      // The joint's name with the subsystems between it and the element.
      std::string Prefix = J->GetName() + " ";
      // Walks up from the joint's owner and puts each name in front, so the outermost subsystem
      // comes first: joint "jA" in "bogie" within "car" gives "car.bogie.jA ". The walk stops at
      // Element, whose own name is left out.
      for (const TBasicElement* Up = J->Owner; Up && Up != Element; Up = Up->Owner)
        Prefix = Up->GetName() + "." + Prefix;
      const std::string Cut = R->Cut ? "(cut)" : "";
      // K numbers the coordinates within the joint, and FirstCoord is the count before them: with
      // FirstCoord 6, the joint's first coordinate is 7.
      int32_t K = 0;
      if (J->Kind >= JointType::Rotat && J->Kind <= JointType::Comm && J->Chain()) {
        const TGeneralizedJoint* G = J->Chain();
        for (int32_t E = 0; E < G->Count() && K < R->CoordCount; ++E) {
          const TET* T = G->Item(E);
          // Inactive transforms and those that are not coordinates are skipped without advancing
          // K, so that K stays in step with the simulation's numbering.
          if (!T || !T->Active || !T->IsCoordinate()) continue;
          ++K;
          const bool Angular = T->Type == ETType::rv;
          AddRow(Subs, R->FirstCoord + K, Angular ? 1 : 0,
                 Prefix + std::to_string(K) + (Angular ? "a" : "c") + Cut);
        }
      } else if (auto* F = dynamic_cast<const TFictJoint*>(J->Data.get());
                 F && J->Kind == JointType::Fict && !R->Cut) {
        // The present translations, then the four orientation parameters.
        for (bool Free : {F->FreeX, F->FreeY, F->FreeZ})
          if (Free && K < R->CoordCount - 4) {
            // The limit in the test above keeps the last four coordinates of the joint for the
            // orientation parameters.
            ++K;
            AddRow(Subs, R->FirstCoord + K, 0, Prefix + std::to_string(K) + "c");
          }
        // Kind 2 + Q tells GridRightClick which of the four a row holds. With three translations
        // and seven coordinates, K runs from 4 to 7 here, the kinds from 2 to 5 and the labels
        // from q3 to q6.
        for (int32_t Q = 0; Q < 4 && K < R->CoordCount; ++Q) {
          ++K;
          AddRow(Subs, R->FirstCoord + K, 2 + Q, Prefix + "q" + std::to_string(K - 1));
        }
      }
    }
    if (Own > 0) {
      // The additional variables of the library, in their three groups.
      const TSimSubsystem& S = *SimSubsystems[size_t(Own)];
      const int32_t Groups[3] = {S.ForceLawVarCount, S.FirstOrderCount, S.SecondOrderCount};
      // The additional variables stand at the end of the vector. With 10 coordinates and 3
      // variables C starts at 7, and the first row gets coordinate 8. The order of Groups must
      // match their order in the vector.
      int32_t C = S.NCoords - S.AdditionalVarCount();
      for (int G = 0; G < 3; ++G)
        for (int32_t A = 1; A <= Groups[G]; ++A)
          AddRow(Own, ++C, 0,
                 FormatText(LoadString(TextAdditionalVariable), {G < 2 ? "1" : "2"}) +
                     std::to_string(A));
    }
  }
  // Filling the grid clears the stepping marks; the fixation flags survive because they live in
  // the subsystems.
  RowStep.assign(RowSubs.size(), false);
  // Without this the texts written below would reach ApplyCell as if the user had typed them.
  const QSignalBlocker Block(StringGrid1);
  StringGrid1->clearContents();
  StringGrid1->setRowCount(int(RowSubs.size()));
  for (int R = 0; R < int(RowSubs.size()); ++R) {
    for (int C = 0; C < 6; ++C) {
      SetText(StringGrid1, R, C, "");
      StringGrid1->item(R, C)->setToolTip(QString::fromStdString(CellHint(R, C)));
    }
    // Leaves out the editable flag, so text can be typed only in the value and velocity columns.
    for (int C : {0, 1, 2, 5}) StringGrid1->item(R, C)->setFlags(Qt::ItemIsEnabled);
    // Away from time zero the rows exist but stay blank; ShowCurrentValues returns early for the
    // same reason.
    if (ModelTime != 0) continue;
    SetText(StringGrid1, R, 0,
            std::to_string(RowSubs[size_t(R)]) + "." + std::to_string(RowCoord[size_t(R)]));
    SetText(StringGrid1, R, 5, RowText[size_t(R)]);
  }
  ShowCurrentValues();
}

// Column 5 shows the row's own text, the other columns a fixed text each. A negative row stands
// for the header, and a row beyond the list gives an empty hint.
std::string TAutoCoordForm::CellHint(int32_t Row, int32_t Column) const {
  static const int32_t Texts[5] = {126, 127, 128, 97, 98};
  if (Column >= 0 && Column < 5) return LoadString(Texts[Column]);
  if (Column != 5) return "";
  if (Row < 0) return LoadString(99);
  return size_t(Row) < RowText.size() ? RowText[size_t(Row)] : "";
}

// Copies the state into the cells and is the counterpart of ApplyCell. It overwrites whatever text
// stands in the value columns, so typed text must have been applied before.
void TAutoCoordForm::ShowCurrentValues() {
  if (ModelTime != 0) return;
  const QSignalBlocker Block(StringGrid1);
  for (int R = 0; R < int(RowSubs.size()); ++R) {
    const int32_t Flag = FixationFlag(R);
    // A row that cannot be changed here never steps.
    if (Flag == 2) RowStep[size_t(R)] = false;
    SetMark(StringGrid1, R, 1, Flag == 1 ? " " : (Flag == 2 ? "  " : ""));
    SetMark(StringGrid1, R, 2, RowStep[size_t(R)] ? "  " : "");
    SetText(StringGrid1, R, 3, Number(Value(R)));
    SetText(StringGrid1, R, 4, Number(Velocity(R)));
  }
}

void TAutoCoordForm::RefreshValues() {
  ShowCurrentValues();
  StringGrid1->viewport()->update();
}

// Takes the text of one cell into the state. False means only that the text is not a number and
// the caller should keep the selection there; cells that hold no input and unchanged texts return
// true.
bool TAutoCoordForm::ApplyCell(int32_t Row, int32_t Column) {
  if (Row < 0 || Row >= int32_t(RowSubs.size()) || (Column != 3 && Column != 4)) return true;
  QTableWidgetItem* I = StringGrid1->item(Row, Column);
  const std::string Text = TrimText(I ? I->text().toStdString() : std::string());
  double& Stored = Column == 3 ? Value(Row) : Velocity(Row);
  // The text shown for the stored value leaves it as it is (the text has
  // only 12 digits).
  if (Text == Number(Stored)) return true;
  double X = 0;
  // An empty cell counts as zero, since X keeps its starting value.
  if (!Text.empty()) {
    int32_t Err = 0;
    X = ReadFloat(Text, Err);
    if (Err != 0 || !IsNumberText(Text)) {
      LoggedMessageDlg(LoadString(TextNotANumber), mtError, TMsgDlgButtons{mbOK});
      return false;
    }
  }
  // Typing "0.50" over 0.5 changes nothing in the state and starts no assembly; the call below
  // only rewrites the text. The typed coordinate is not held during the assembly, as
  // ComputePosition holds the stepped ones.
  if (X != Stored) {
    Stored = X;
    if (CloseChains) Assemble();
  }
  ShowCurrentValues();
  return true;
}

void TAutoCoordForm::ComputePosition(int32_t Dir) {
  if (ModelTime == 0) {
    for (int R = 0; R < int(RowSubs.size()); ++R) {
      // Takes over a velocity text still standing in the cell before the redraw at the end
      // overwrites it. A refused text ends the whole step, before any loop closing.
      if (!ApplyCell(R, 4)) return;
      double& V = Value(R);
      if (RowStep[size_t(R)]) {
        // An orientation parameter moves by at most 0.1 whatever the linear step: with a linear
        // step of 0.5 and Dir -1 it changes by -0.1, while a translation changes by -0.5.
        const int32_t Kind = RowKind[size_t(R)];
        const double Step =
            Kind == 1 ? AngularStep : (Kind == 0 ? LinearStep : std::min(LinearStep, 0.1));
        V += Dir * Step;
      }
    }
  }
  // The stepped coordinates are held while the loops close, so that the
  // step stays and the other coordinates follow it.
  std::vector<std::pair<int32_t*, int32_t>> Held;
  for (int R = 0; R < int(RowSubs.size()); ++R) {
    std::vector<int32_t>& Fix = SimSubsystems[size_t(RowSubs[size_t(R)])]->Fixation;
    const size_t C = size_t(RowCoord[size_t(R)] - 1);
    if (RowStep[size_t(R)] && C < Fix.size() && Fix[C] == 0) {
      // Only free coordinates are held; flags 1 and 2 already have their effect. The pointers lead
      // into the Fixation vectors, so nothing called before the flags are put back may resize
      // those vectors.
      Held.emplace_back(&Fix[C], Fix[C]);
      Fix[C] = 1;
    }
  }
  if (CloseChains) Assemble();
  // The flags go back whether the assembly succeeded or not, so a step never leaves a fixation
  // behind.
  for (auto& [Flag, Old] : Held) *Flag = Old;
  ShowCurrentValues();
  StringGrid1->viewport()->update();
}

// Closes the loops of the trees one after another by repeated evaluation and solving, until the
// summed constraint errors fall to 1e-9. It returns false after a run error, or when the user
// declines to go on with a growing error; a tree that merely ran out of iterations is restored and
// the next one gets its turn.
bool TAutoCoordForm::Assemble() {
  // The timer can fire while a message is open, and Tick would then step the coordinates in the
  // middle of an assembly. The flag makes it return, and Leave clears it on each way out of the
  // method.
  Computing = true;
  struct TLeave {
    bool& Flag;
    ~TLeave() { Flag = false; }
  } Leave{Computing};
  TSimRun Run;
  BuildSimRun(Run);
  TRunModel& M = Run.Model;
  for (size_t K = 1; K <= TreeList.size(); ++K) {
    const TTreeInfo& T = *TreeList[K - 1];
    // The tree's state, restored when the assembly is given up.
    std::vector<std::pair<std::vector<double>, std::vector<double>>> Saved;
    // Restore relies on this order: entry N belongs to the Nth member of the tree.
    for (int32_t S : T.Members)
      Saved.emplace_back(SimSubsystems[size_t(S)]->Coords, SimSubsystems[size_t(S)]->Velocities);
    auto Restore = [&] {
      size_t N = 0;
      for (int32_t S : T.Members) {
        SimSubsystems[size_t(S)]->Coords = Saved[N].first;
        SimSubsystems[size_t(S)]->Velocities = Saved[N].second;
        ++N;
      }
      // The coordinates have just been replaced, so what was computed from them must follow.
      if (M.UpdateKinematics) M.UpdateKinematics();
    };
    // Each pass allows up to 20 iterations. Confirming the question starts another pass from the
    // state reached, not from the saved one.
    for (;;) {
      double R = 1, Previous = 1;
      int32_t Growths = 0;
      bool Ask = false;
      for (int32_t It = 1; It <= 20 && R > 1e-9; ++It) {
        if (M.UpdateKinematics) M.UpdateKinematics();
        if (M.AssemblyConstraints) M.AssemblyConstraints(true);
        // Cleared before the evaluation, so that the sum below measures this iteration alone.
        RunState.AlgebraicError = RunState.DifferentialError = 0;
        ClearRunCode();
        if (M.EvaluateTree) M.EvaluateTree(int32_t(K), true);
        if (RunCode == 0 && M.SolveTreeConstraints) M.SolveTreeConstraints(int32_t(K));
        // Switched off before the run code is examined, so that the early return does not leave
        // the assembly constraints on.
        if (M.AssemblyConstraints) M.AssemblyConstraints(false);
        if (RunCode != 0) {
          ReportError(RunCode, "", ErrorKind::Error);
          ClearRunCode();
          // With the button still held, the timer would otherwise bring up the same message again
          // and again.
          Timer1->stop();
          return false;
        }
        Previous = R;
        R = std::fabs(RunState.AlgebraicError) + std::fabs(RunState.DifferentialError);
        // Growth counts from the third iteration, and the growing steps need not follow one
        // another. If the error rises at iterations 3, 4, 5 and 6, the question comes after the
        // sixth instead of after the twentieth.
        if (It >= 3 && R > Previous && ++Growths >= 4) {
          Ask = true;
          break;
        }
      }
      // An error that is not a number also ends the iterations, as it fails the loop's test, but
      // it fails this one too and so leads to the question.
      if (!Ask && R <= 1e-9) break;
      if (ReportError(CodeAssemblyQuestion, "", ErrorKind::Confirmation)) continue;
      Restore();
      Timer1->stop();
      if (Ask) return false;
      break;
    }
  }
  // The last solution may have changed the coordinates after the kinematics were computed, so they
  // are brought up to date once more.
  if (M.UpdateKinematics) M.UpdateKinematics();
  StatusBar1->setText(QString::fromStdString(LoadString(TextDegreesOfFreedom) + " = " +
                                             std::to_string(DegreesOfFreedom())));
  return true;
}

// Counts the generalized coordinates of the trees and takes off the constraint rows still active
// after elimination: 7 coordinates with 2 active rows give 5. Coordinates fixed by the user do not
// lower the number.
int32_t TAutoCoordForm::DegreesOfFreedom() {
  int32_t Dof = 0;
  for (int32_t T = 1; T <= int32_t(TreeList.size()); ++T) {
    for (int32_t S : TreeList[size_t(T - 1)]->Members)
      Dof += SimSubsystems[size_t(S)]->NCoords - SimSubsystems[size_t(S)]->AdditionalVarCount();
    // The rank of the constraint equations: the rows left active by the
    // elimination (fixed coordinates are no pivots: they count as free
    // here, so the fixation is set aside meanwhile).
    std::vector<std::vector<int32_t>> Fixation;
    for (int32_t S : TreeList[size_t(T - 1)]->Members) {
      Fixation.push_back(SimSubsystems[size_t(S)]->Fixation);
      std::fill(SimSubsystems[size_t(S)]->Fixation.begin(),
                SimSubsystems[size_t(S)]->Fixation.end(), 0);
    }
    TConstraintSystem C;
    if (PrepareTreeConstraints(T, C, false) > 0) {
      EliminateTreeConstraints(C, nullptr, true);
      Dof -= C.TotalActiveRows();
    }
    // The flags were set to zero above and return here in the same member order. A return in
    // between would lose the user's fixation.
    size_t N = 0;
    for (int32_t S : TreeList[size_t(T - 1)]->Members)
      SimSubsystems[size_t(S)]->Fixation = Fixation[N++];
  }
  return Dof;
}

void TAutoCoordForm::Tick() {
  // Drops the timeout instead of queuing it; the next one tries again.
  if (Computing) return;
  ComputePosition(Direction);
}

// After confirmation, zeroes the whole Coords vector of each subsystem, additional variables
// included, and not just the rows now in the grid.
void TAutoCoordForm::btnCoor0Click() {
  if (ReadOnly) return;
  if (LoggedMessageDlg(LoadString(TextZeroCoordinates), mtConfirmation,
                       TMsgDlgButtons{mbYes, mbCancel}) == mrYes)
    for (int32_t S = 1; S <= SubsystemCount; ++S)
      std::fill(SimSubsystems[size_t(S)]->Coords.begin(), SimSubsystems[size_t(S)]->Coords.end(),
                0.0);
  FillGrid();
  RefreshAnimation();
}

// Works like btnCoor0Click on the Velocities vectors; the coordinates keep their values.
void TAutoCoordForm::btnVloc0Click() {
  if (ReadOnly) return;
  if (LoggedMessageDlg(LoadString(TextZeroVelocities), mtConfirmation,
                       TMsgDlgButtons{mbYes, mbCancel}) == mrYes)
    for (int32_t S = 1; S <= SubsystemCount; ++S)
      std::fill(SimSubsystems[size_t(S)]->Velocities.begin(),
                SimSubsystems[size_t(S)]->Velocities.end(), 0.0);
  FillGrid();
  RefreshAnimation();
}

// Reads "input.xv" from the model folder without asking for a file, unlike btnReadXVClick.
void TAutoCoordForm::ReadInputXvClick() {
  if (ReadOnly) return;
  LoadInitialConditions(ModelFolderPath(), "input.xv", false, OpenModelStates());
  FillGrid();
  RefreshAnimation();
}

void TAutoCoordForm::btnMessageClick() {
  if (ReadOnly) return;
  MainObject.SendUserMessage(MessageInitial);
  // Handling the message can change the state, so the cells are read anew.
  ShowCurrentValues();
  StringGrid1->viewport()->update();
}

bool TAutoCoordForm::btnSteadyClick() {
  // AnalysisMode is shared with the rest of the program: it is 3 only for the equilibrium
  // calculation and gets its former value back right after it.
  const uint8_t Mode = AnalysisMode;
  AnalysisMode = 3;
  const bool Found = CalcEquilibrium(1, false, false, false, nullptr, true, true);
  AnalysisMode = Mode;
  // The grid takes the found position before the subsystems are reset; without a result it keeps
  // what it showed.
  if (Found) ShowCurrentValues();
  MainObject.ResetSubsystems(false);
  SetTreeFixation(1, 0);
  StringGrid1->viewport()->update();
  return Found;
}

// Remembers the quaternion under the mouse for the calculator. A click on another kind of row, or
// below the last one where the row is -1, returns early and leaves an earlier choice in force.
void TAutoCoordForm::GridRightClick(int32_t Row) {
  if (Row < 0 || size_t(Row) >= RowKind.size() || RowKind[size_t(Row)] < 2 ||
      RowKind[size_t(Row)] > 5)
    return;
  // The group's first parameter and the four as the grid shows them.
  QuaternionSubs = RowSubs[size_t(Row)];
  // Goes back to the first of the four from whichever was clicked: coordinate 12 with kind 4 is
  // the third parameter, so the group starts at 10.
  QuaternionCoord = RowCoord[size_t(Row)] - (RowKind[size_t(Row)] - 2);
  const TSimSubsystem& S = *SimSubsystems[size_t(QuaternionSubs)];
  for (size_t K = 0; K < 4; ++K) {
    const size_t C = size_t(QuaternionCoord - 1) + K;
    QuaternionValues[K] = C < S.Coords.size() ? S.Coords[C] : 0;
    QuaternionRates[K] = C < S.Velocities.size() ? S.Velocities[C] : 0;
  }
  QuaternionClicked = true;
  miQuaternion->setEnabled(true);
}

// Opens the calculator with the values taken at the right click, not with those of the moment of
// opening. Returns null when no quaternion has been clicked yet or there is no simulation form.
TAngCalculatorForm* TAutoCoordForm::OpenQuaternionCalculator() {
  if (!QuaternionClicked || !SimulationForm) return nullptr;
  TAngCalculatorForm* C = ShowAngleCalculator(*SimulationForm);
  C->btnAccept->setVisible(true);
  // Marks the calculator as this panel's, which is how ReleaseCalculator recognises it. The
  // callback set next holds this panel's address and must be taken away before the panel is
  // destroyed.
  C->setProperty("coordform", QVariant::fromValue(static_cast<void*>(this)));
  C->OnAccept = [this](TAngCalculatorForm* F) { AcceptQuaternion(F); };
  TQuaternionRec Q;
  Q.Q = QuaternionValues;
  Q.DQ = QuaternionRates;
  C->SetQuaternion(Q);
  return C;
}

void TAutoCoordForm::AcceptQuaternion(TAngCalculatorForm* Calculator) {
  // A calculator opened before the host turned read-only writes nothing.
  if (ReadOnly || !QuaternionClicked || size_t(QuaternionSubs) >= SimSubsystems.size()) return;
  // The group was chosen at the right click and the subsystems may have changed since, so the
  // subsystem index is tested above and each coordinate index in the loop.
  TSimSubsystem& S = *SimSubsystems[size_t(QuaternionSubs)];
  for (size_t K = 0; K < 4; ++K) {
    const size_t C = size_t(QuaternionCoord - 1) + K;
    if (C >= S.Coords.size()) return;
    S.Coords[C] = Calculator->Quaternion.Q[K];
    S.Velocities[C] = Calculator->Quaternion.DQ[K];
  }
  FillGrid();
  RefreshAnimation();
}

void TAutoCoordForm::ceSubsystemClick() {
  // Picker is set for as long as the list is open, so a second click does not open another; the
  // last callback clears it when the list goes away.
  if (!ElemList || Picker) return;
  Picker = DropSubsystemPicker(
      *ElemList, ceSubsystem, Subsystem,
      [this](TVXSimpleObject* Obj) {
        if (Obj != Subsystem) {
          // A choice here changes only the rows. Unlike SetSubsystem it keeps the step sizes and
          // the tree offered by the picker.
          Subsystem = Obj;
          FillGrid(Obj);
        }
      },
      [this] { Picker = nullptr; });
}

// Gives the integration window a function that builds the panel on a page it supplies, and the
// function that sets the joint drawing. Nothing is created until the window calls the first one.
void InstallInitialConditionsPanel() {
  IntegrationFormServices.InitialConditionsPanel = [](QWidget* Page) {
    // The form stays hidden with the page as its owner; its panel is the
    // page's content.
    auto* F = new TAutoCoordForm(Page);
    F->hide();
    // The panel needs a layout to go into; a page that already has one keeps it. Adding the panel
    // moves it from the form to the page, while the form's pointers to the controls stay good.
    if (!Page->layout()) new QVBoxLayout(Page);
    Page->layout()->addWidget(F->PanelParent);
  };
  IntegrationFormServices.JointDrawMode = SetJointDrawMode;
}

void UninstallInitialConditionsPanel() {
  IntegrationFormServices.InitialConditionsPanel = nullptr;
  IntegrationFormServices.JointDrawMode = nullptr;
}
