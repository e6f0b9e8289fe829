/*
 * Extends the simulation animation window with arrows, trajectories and force sets drawn over the
 * scene, and with the list, menus, drops and status line that manage them. A dropped variable or a
 * menu command becomes an animation vector, which is stored in Vectors together with a list row of
 * the same index; much of the code relies on that match. Values are taken from the run either at
 * an output point or while painting, and the overlay then draws them. A right press on the scene
 * stores the picked element and point, and the menu commands that follow act on that pick. Changes
 * the code makes to existing list rows are bracketed by FUpdatingItems, which keeps them apart
 * from the user's ticks.
 */
#include "graphics3d/animation/ui/TrajectoryWindow.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QPalette>
#include <QPixmap>

#include <algorithm>
#include <cmath>

#include "elementbase/ReadUtil.h"
#include "foundation/FileUtils.h"
#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "foundation/ui/FileDialogs.h"
#include "graphics3d/animation/ui/VectorForms.h"
#include "graphics3d/elements/ElementMath.h"
#include "model/Body.h"
#include "model/GraphicObject.h"
#include "model/Points.h"
#include "model/VXObject.h"
#include "platform/Messages.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimBodies.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/shell/SimulatorOptions.h"
#include "sim/solvers/RunState.h"
#include "sim/solvers/XvaRecording.h"
#include "sim/variables/VariableNames.h"
#include "sim/variables/ui/ExprGrid.h"
#include "sim/varmodel/VariableLists.h"
#include "sim/varmodel/VariableServices.h"

namespace {

constexpr int32_t TextCannotWrite = 90500;

}  // namespace

// While set, OverlayActive lets the vectors be evaluated and drawn although neither a run nor a
// replay is going on.
bool LinearAnalysisOpen = false;
// Read when a run or a replay starts: if set, the trajectories of each trajectory window are
// emptied then; otherwise that step is left out.
bool ClearCurvesAtRunStart = true;

using ElementMath::MulMTV;
using ElementMath::MulMV;

namespace {

constexpr int32_t TextTrajectory = 113;
constexpr int32_t TextInfoAbout = 114;
constexpr int32_t TextFollow = 115;
constexpr int32_t TextHide = 116;
constexpr int32_t TextSolid = 117;
constexpr int32_t TextWire = 118;
constexpr int32_t TextVector = 144;
constexpr int32_t TextPointGlobal = 203;
constexpr int32_t TextPointLocal = 204;
constexpr int32_t TextNothingToSave = 543;
constexpr int32_t TextNothingToCopy = 544;
constexpr int32_t TextGraphicObjectOf = 849;
constexpr int32_t TextAllForcesFor = 858;
constexpr int32_t TextAllForcesComment = 859;
constexpr int32_t TextTrajectoryHead = 862;
constexpr int32_t TextColumn = 863;
constexpr int32_t TextCoordinate = 864;
constexpr int32_t TextX = 865, TextY = 866, TextZ = 867;

// Values for TVariableInfo::Kind. AddBodyQuantity uses the first two, miAllFrcForBodyClick the
// last.
constexpr int32_t vkRelAngularKind = 10, vkRelLinearKind = 11, vkBodyVectorsKind = 19;

// Not owned: the constructor adds a window and the destructor takes it out.
std::vector<TIntTrajectoryWindow*> Windows;

// The object hovered last, over all windows.
const void* LastHovered = nullptr;

TVXSimpleObject* OpenModelTrajectoryWindow() {
  return MainObject.IsOpen() ? MainObject.Model() : nullptr;
}

// TColor keeps red in the lowest byte, then green, then blue: 0x0000FF gives (255, 0, 0), a red
// swatch.
QIcon SwatchIcon(TColor C) {
  QPixmap P(16, 16);
  P.fill(QColor(C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF));
  return QIcon(P);
}

TVector3 ToVectorTrajectoryWindow(const TVec3& v) { return TVector3{v[0], v[1], v[2]}; }
TVec3 ToVec(const TVector3& v) { return TVec3{v.x, v.y, v.z}; }

// Both numbers count from 1, so number 0, which stands for no followed body, gives nil here. The
// subsystem is checked against SubsystemCount and against the array itself before it is used as an
// index.
TSimRigidBody* SimBodyOf(int32_t Body, int32_t Subsystem) {
  if (Subsystem < 1 || Subsystem > SubsystemCount || size_t(Subsystem) >= SimSubsystems.size())
    return nullptr;
  TSimSubsystem* S = SimSubsystems[size_t(Subsystem)].get();
  if (!S || Body < 1 || size_t(Body) >= S->Bodies.size()) return nullptr;
  return S->Body(Body);
}

// The simulation body of a model body, nil without one.
TSimRigidBody* SimBodyOf(const TBasicElement* Body) {
  // Searches by identity of the model element through the subsystems in order; the first match
  // wins. Slots without a subsystem or a body are skipped.
  for (int32_t s = 1; s <= SubsystemCount && size_t(s) < SimSubsystems.size(); ++s) {
    TSimSubsystem* S = SimSubsystems[size_t(s)].get();
    if (!S) continue;
    for (auto& B : S->Bodies)
      if (B && B->ModelElement == Body) return B.get();
  }
  return nullptr;
}

// The number of the simulation subsystem of a model object (1 when none
// is found).
int32_t SubsystemOf(const TVXSimpleObject* Model) {
  for (int32_t s = 1; s <= SubsystemCount && size_t(s) < SimSubsystems.size(); ++s)
    if (SimSubsystems[size_t(s)] && SimSubsystems[size_t(s)]->ModelObject == Model) return s;
  return 1;
}

// The run's number and subsystem of a model body: a body of an included
// sub-model belongs to its host's subsystem and is numbered there, among
// the host's bodies, not within the sub-model.
void RunBodyOf(const TBody* B, int32_t& Number, int32_t& Subsys) {
  // These defaults stay for a nil body or one without a model. Number 0 makes SimBodyOf answer
  // nil.
  Number = 0;
  Subsys = 1;
  TVXSimpleObject* M = B != nullptr ? B->Model() : nullptr;
  if (M == nullptr) return;
  // A positive SimIndex of the body's model is taken as it is; only without one are the subsystems
  // searched for the model.
  Subsys = M->SimIndex > 0 ? M->SimIndex : SubsystemOf(M);
  const TVXSimpleObject* Holder =
      Subsys >= 1 && size_t(Subsys) < SimSubsystems.size() && SimSubsystems[size_t(Subsys)]
          ? SimSubsystems[size_t(Subsys)]->ModelObject
          : nullptr;
  // The number is asked of the model the subsystem was built on, then of the body's own model if
  // that gives a negative result. Should both fail, the number ends as 0 rather than -1, so
  // callers can add to it or test it against 0.
  Number = Holder != nullptr ? Holder->BodyNumber(B) : -1;
  if (Number < 0) Number = M->BodyNumber(B);
  Number = std::max(Number, 0);
}

// Body axes into model axes.
TMatrix3 SceneRotationTrajectoryWindow(const TMat3& A) {
  // Copies transposed: element (i, j) comes from (j, i), for instance R.e[1] from A[3]. Without
  // the transposition the bodies' curves would turn the wrong way.
  TMatrix3 R;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) R.e[3 * i + j] = A[size_t(3 * j + i)];
  return R;
}

std::string G3(double v) { return FormatFloat(v, effGeneral, 3, 0); }

std::string Triple(const TVector3& v) {
  std::string Text(1, '(');
  Text += G3(v.x);
  Text += " : ";
  Text += G3(v.y);
  Text += " : ";
  Text += G3(v.z);
  Text += ')';
  return Text;
}

// A run, a replay or the mode shapes of the linear analysis.
bool OverlayActive() { return RunState.Running || XvaReplaying || LinearAnalysisOpen; }

}  // namespace

// Returns a copy of the list, so a caller's loop is not upset when a window opens or closes
// meanwhile; the pointers themselves remain borrowed.
std::vector<TIntTrajectoryWindow*> TrajectoryWindows() { return Windows; }

// Builds on what the base constructor made: the scene widget is moved from its layout into a
// splitter beside the list, and the base's context menu and status bar are extended. Handlers are
// lambdas with this as context object, so Qt drops the connections with the window.
TIntTrajectoryWindow::TIntTrajectoryWindow(QWidget* Parent) : TIntAnimationWindow(Parent) {
  Windows.push_back(this);
  // The vector list beside the scene.
  lvVectors = new QListWidget;
  lvVectors->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lvVectors->setContextMenuPolicy(Qt::CustomContextMenu);
  lvVectors->setAcceptDrops(true);
  lvVectors->viewport()->setAcceptDrops(true);
  // The filter goes on both the list and its viewport, because Qt delivers drags and mouse events
  // of an item view to the viewport but key presses to the view itself.
  lvVectors->viewport()->installEventFilter(this);
  lvVectors->installEventFilter(this);
  Splitter = new QSplitter(this);
  if (auto* L = layout()) {
    QWidget* Scene = SceneWidget();
    // The place is read before the scene is removed, so the splitter goes in exactly where the
    // scene stood. With a layout that is not a box layout the scene stays where it is.
    const int i = L->indexOf(Scene);
    if (auto* V = qobject_cast<QBoxLayout*>(L)) {
      V->removeWidget(Scene);
      Splitter->addWidget(lvVectors);
      Splitter->addWidget(Scene);
      Splitter->setStretchFactor(1, 1);
      V->insertWidget(i, Splitter, 1);
    }
  }
  if (PaintBox != nullptr) PaintBox->setAcceptDrops(true);
  connect(lvVectors, &QListWidget::itemChanged, this,
          [this](QListWidgetItem* I) { lvVectorsChange(I); });
  connect(lvVectors, &QListWidget::itemDoubleClicked, this, [this] { lvVectorsDblClick(); });
  PopupMenuVectors = new QMenu(this);
  miCopyToClipboard =
      PopupMenuVectors->addAction(QString::fromUtf8("Копировать траектории в буфер"));
  miSaveToTextFile =
      PopupMenuVectors->addAction(QString::fromUtf8("Сохранить траектории в текстовый файл..."));
  connect(miCopyToClipboard, &QAction::triggered, this, [this] { miCopyToClipboardClick(); });
  connect(miSaveToTextFile, &QAction::triggered, this, [this] { miSaveToTextFileClick(); });
  connect(PopupMenuVectors, &QMenu::aboutToShow, this, [this] { PopupMenuVectorsPopup(); });
  connect(lvVectors, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& P) { PopupMenuVectors->popup(lvVectors->mapToGlobal(P)); });

  // The status bar's panels.
  for (size_t i = 0; i < 2; ++i) {
    // HoverAt writes the numbers of the hovered point or vector into panel 0 and the name of the
    // object into panel 1.
    StatusPanels[i] = new TElidedLabel(StatusBar);
    StatusPanels[i]->setMinimumWidth(i == 0 ? 250 : 50);
    StatusBar->addWidget(StatusPanels[i], 1);
  }
  StatusBar->show();

  // The scene menu.
  PopupMenu->addSeparator();
  N12 = PopupMenu->addMenu(QString::fromUtf8("Положение списка векторов"));
  auto* Group = new QActionGroup(this);
  // The names, the item pointers and the tags 1 to 5 run in parallel, and miLeftClick translates
  // the tags; a change of order has to be made in all three places.
  const char* PosNames[] = {"Слева", "Справа", "Сверху", "Снизу", "Спрятать"};
  QAction** PosItems[] = {&miLeft, &miRight, &miTop, &miBottom, &miHide};
  for (int Tag = 1; Tag <= 5; ++Tag) {
    QAction* A = N12->addAction(QString::fromUtf8(PosNames[Tag - 1]));
    A->setCheckable(true);
    Group->addAction(A);
    connect(A, &QAction::triggered, this, [this, Tag] { miLeftClick(Tag); });
    *PosItems[Tag - 1] = A;
  }
  miLeft->setChecked(true);
  miSeparator = PopupMenu->addSeparator();
  miDelete = PopupMenu->addAction(QString::fromUtf8("Удалить вектор(ы)"));
  miDelete->setShortcut(QKeySequence(Qt::Key_Delete));
  connect(miDelete, &QAction::triggered, this, [this] { DeleteSelectedVectors(); });
  miClear = PopupMenu->addAction(QString::fromUtf8("Очистить список векторов"));
  miClear->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
  connect(miClear, &QAction::triggered, this, [this] { miClearClick(); });
  miScale = PopupMenu->addAction(QString::fromUtf8("Масштаб векторов"));
  connect(miScale, &QAction::triggered, this, [this] { miScaleClick(); });
  miColor = PopupMenu->addMenu(QString::fromUtf8("Цвет вектора"));
  auto* Colors = new QActionGroup(this);
  // The position in StandardColors serves as tag of the item and as its place in ColorItems.
  // TrajectoryMenuPopup relies on this when it ticks the item found by ColorToImageIndex.
  for (int i = 0; i < 16; ++i) {
    QAction* A = miColor->addAction(SwatchIcon(StandardColors[size_t(i)]), QString());
    A->setCheckable(true);
    Colors->addAction(A);
    connect(A, &QAction::triggered, this, [this, i] { mi0Click(i); });
    ColorItems[size_t(i)] = A;
  }
  miSeparator1 = PopupMenu->addSeparator();
  miSetGO = PopupMenu->addMenu(QString::fromUtf8("Назначить ГО"));
  miInfo = PopupMenu->addAction(QString::fromUtf8("Информация о"));
  connect(miInfo, &QAction::triggered, this, [this] { miInfoClick(); });
  miAdd = PopupMenu->addMenu(QString::fromUtf8("Добавить"));
  // Tags follow this order: 1 to 5 are the quantities AddBodyQuantity takes, 6 and 7 the two
  // groups miAddClick expands. Inserting a name in the middle shifts the meaning of those after
  // it.
  const char* AddNames[] = {"Траекторию",       "Вектор скорости",   "Вектор ускорения",
                            "Угловую скорость", "Угловое ускорение", "Все линейные",
                            "Все угловые"};
  QAction** AddItems[] = {&miAddTrajectory,
                          &miAddVelocity,
                          &miAddAcceleration,
                          &miAngleVelocity1,
                          &miAngleAcceleration,
                          &miAddAll,
                          &N13};
  for (int Tag = 1; Tag <= 7; ++Tag) {
    QAction* A = miAdd->addAction(QString::fromUtf8(AddNames[Tag - 1]));
    connect(A, &QAction::triggered, this, [this, Tag] { miAddClick(Tag); });
    *AddItems[Tag - 1] = A;
  }
  miAllFrcForBody = PopupMenu->addAction(QString::fromUtf8("Все силы для"));
  connect(miAllFrcForBody, &QAction::triggered, this, [this] { miAllFrcForBodyClick(); });
  miForceChain = PopupMenu->addAction(QString::fromUtf8("Построить силовую цепь"));
  // Has no text yet; text and data are set before the menu shows. Data 0 means back to the base, 1
  // means follow the picked body.
  miCK = PopupMenu->addAction(QString());
  connect(miCK, &QAction::triggered, this, [this] { miCKClick(miCK->data().toInt()); });
  for (QAction* A :
       {miSetGO->menuAction(), miInfo, miAdd->menuAction(), miAllFrcForBody, miForceChain, miCK})
    A->setVisible(false);
  // Runs just before the menu appears, so visibility and ticks follow the current pick, selection
  // and list position each time.
  connect(PopupMenu, &QMenu::aboutToShow, this, [this] { TrajectoryMenuPopup(); });
  if (itMakeUnvisible)
    connect(itMakeUnvisible, &QAction::triggered, this, [this] { itMakeUnvisibleClick(); });
  if (itMakeWire) connect(itMakeWire, &QAction::triggered, this, [this] { itMakeWireClick(); });

  // The list starts hidden but already has its place: position 3 is the left side, in agreement
  // with the tick on miLeft above.
  SetVectorListVisible(false);
  SetVectorListPosition(3);
}

// The window leaves the global list first, so later run events no longer reach it. The back
// pointers are cleared before the vectors are destroyed, so that none of them refers to a window
// being torn down.
TIntTrajectoryWindow::~TIntTrajectoryWindow() {
  Windows.erase(std::remove(Windows.begin(), Windows.end(), this), Windows.end());
  for (auto& V : Vectors) V->Window = nullptr;
  Vectors.clear();
  // Reset even if the object belonged to another window: it is only compared by address, and the
  // cost is that one name is written to the status bar again.
  if (LastHovered) LastHovered = nullptr;
}

// --- the vector list ------------------------------------------------------------

void TIntTrajectoryWindow::SetVectorListPosition(uint8_t Position) {
  // Codes: 1 top, 2 bottom, 3 left, 4 right. Any other value is stored but leaves the layout as it
  // is.
  VectorListPosition = Position;
  if (Position < 1 || Position > 4) return;
  Splitter->setOrientation(Position <= 2 ? Qt::Vertical : Qt::Horizontal);
  // Top and left: the list first.
  const bool First = Position == 1 || Position == 3;
  // For a widget the splitter already holds, insertWidget moves it, so this also swaps the two
  // sides.
  Splitter->insertWidget(First ? 0 : 1, lvVectors);
  // The scene gets factor 1 and the list 0, so resizing the window changes the scene and the list
  // keeps its size. The indices depend on the order just set: with the list first, the scene is at
  // 1.
  Splitter->setStretchFactor(First ? 1 : 0, 1);
  Splitter->setStretchFactor(First ? 0 : 1, 0);
}

void TIntTrajectoryWindow::SetVectorListVisible(bool Visible) {
  VectorListVisible = Visible;
  lvVectors->setVisible(Visible);
}

int32_t TIntTrajectoryWindow::GetVectorListSize() const {
  // The size that counts is the one across the splitter handle: height for top and bottom, width
  // for left and right.
  return VectorListPosition <= 2 ? lvVectors->height() : lvVectors->width();
}

void TIntTrajectoryWindow::SetVectorListSize(int32_t Size) {
  QList<int> Sizes = Splitter->sizes();
  // Needs exactly the list and the scene in the splitter. The total is kept: with 200 for the list
  // and 600 for the scene, a Size of 250 gives 250 and 550. A Size above the total leaves 0 for
  // the scene, not a negative number.
  if (Sizes.size() != 2) return;
  const int Total = Sizes[0] + Sizes[1];
  const int List = Splitter->indexOf(lvVectors);
  Sizes[List] = Size;
  Sizes[1 - List] = std::max(0, Total - Size);
  Splitter->setSizes(Sizes);
  // The widget's own size is set too, as GetVectorListSize reads it there and not from the
  // splitter.
  if (VectorListPosition <= 2)
    lvVectors->resize(lvVectors->width(), Size);
  else
    lvVectors->resize(Size, lvVectors->height());
}

// A row of the list and an index into Vectors are the same number. Rows outside the range, such as
// -1 for no item, give nil.
TAnimationVector* TIntTrajectoryWindow::VectorAt(int32_t Row) const {
  return Row >= 0 && size_t(Row) < Vectors.size() ? Vectors[size_t(Row)].get() : nullptr;
}

TAnimationVector* TIntTrajectoryWindow::AddVariableVector(const TCustomVariable& Variable) {
  auto V = std::make_unique<TAnimationVector>();
  V->Assign(Variable, -1);
  // The scale depends on what the variable measures. A vector without variable information keeps
  // the scale it was made with.
  if (V->Info()) SetScaleByKind(*V->Arrow, VariableVectorKind(*V->Info()));
  return AddAnimationVector(std::move(V));
}

// Takes ownership of V. The pointer returned is borrowed and holds only until the vector's row is
// deleted or the window closes.
TAnimationVector* TIntTrajectoryWindow::AddAnimationVector(std::unique_ptr<TAnimationVector> V) {
  TAnimationVector* Vector = V.get();
  Vectors.push_back(std::move(V));
  FUpdatingItems = true;
  auto* Item = new QListWidgetItem(QString::fromStdString(Vector->GetCaption()));
  Item->setFlags(Item->flags() | Qt::ItemIsUserCheckable);
  Item->setCheckState(Qt::Checked);
  lvVectors->addItem(Item);
  FUpdatingItems = false;
  // The vector is linked to the window only after its row exists, because VectorChanged finds the
  // row by the vector's index and would otherwise have no item to update. Visibility and colour
  // are then set again on the linked vector.
  Vector->Window = this;
  Vector->SetVisible(Vector->Visible);
  Vector->SetColor(Vector->Color);
  // Added while a run stands at an output point (paused): its values now.
  if (HoldingOutputPoint) EvaluateVector(*Vector, false);
  // Pending events are handled here, so paints and other handlers of this window may run before
  // the caller gets its pointer.
  QApplication::processEvents();
  return Vector;
}

// Brings a row into line with its vector: tick, colour swatch and the colour index kept as user
// data. A vector this window does not hold is ignored.
void TIntTrajectoryWindow::VectorChanged(TAnimationVector* Vector) {
  const auto It = std::find_if(Vectors.begin(), Vectors.end(),
                               [Vector](const auto& V) { return V.get() == Vector; });
  if (It == Vectors.end()) return;
  QListWidgetItem* Item = lvVectors->item(int(It - Vectors.begin()));
  if (!Item) return;
  // Each of the three setters below makes the list report a changed item. The flag stops
  // lvVectorsChange from treating that as a tick by the user.
  FUpdatingItems = true;
  Item->setCheckState(Vector->Visible ? Qt::Checked : Qt::Unchecked);
  Item->setIcon(SwatchIcon(Vector->Color));
  Item->setData(Qt::UserRole, ColorToImageIndex(Vector->Color));
  FUpdatingItems = false;
}

void TIntTrajectoryWindow::VectorDestroyed(TAnimationVector* Vector) {
  // The hover memory may hold the vector or its pick name. It is dropped so that a later object
  // allocated at the same address is not mistaken for the one already shown in the status bar.
  if (LastHovered == Vector || LastHovered == &Vector->PickName) LastHovered = nullptr;
}

void TIntTrajectoryWindow::lvVectorsChange(QListWidgetItem* Item) {
  if (FUpdatingItems || !Item) return;
  TAnimationVector* V = VectorAt(lvVectors->row(Item));
  if (!V) return;
  const bool Checked = Item->checkState() == Qt::Checked;
  // The list reports any change of an item, not only of its tick, so an unchanged tick ends here
  // without a repaint.
  if (Checked == V->Visible) return;
  V->SetVisible(Checked);
  FormPaint();
}

void TIntTrajectoryWindow::lvVectorsDblClick() {
  const std::vector<int32_t> Rows = SelectedRows();
  if (Rows.empty()) return;
  // With several rows selected, only the uppermost is edited, since SelectedRows returns them in
  // ascending order.
  if (TAnimationVector* V = VectorAt(Rows.front())) V->EditParams();
  FormPaint();
}

QString TIntTrajectoryWindow::lvVectorsInfoTip(int32_t Row) const {
  TAnimationVector* V = VectorAt(Row);
  if (!V) return QString();
  std::string S = V->GetCaption();
  // A set of force vectors (DisplayKind 2) gets neither word and shows its caption alone.
  if (V->DisplayKind == 0) S += " - " + LoadString(TextVector);
  if (V->DisplayKind == 1) S += " - " + LoadString(TextTrajectory);
  return QString::fromStdString(S);
}

std::vector<int32_t> TIntTrajectoryWindow::SelectedRows() const {
  std::vector<int32_t> Rows;
  for (int r = 0; r < lvVectors->count(); ++r)
    if (lvVectors->item(r)->isSelected()) Rows.push_back(r);
  return Rows;
}

// Removes each row from the list and from Vectors together, which keeps the two parallel. A row
// must not occur twice in Rows: after the first removal its number already belongs to the next
// vector. Rows out of range are skipped.
void TIntTrajectoryWindow::DeleteRows(std::vector<int32_t> Rows) {
  std::sort(Rows.begin(), Rows.end());
  // From the last item to the first.
  for (auto It = Rows.rbegin(); It != Rows.rend(); ++It) {
    const int32_t r = *It;
    if (r < 0 || size_t(r) >= Vectors.size()) continue;
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete lvVectors->takeItem(r);
    Vectors[size_t(r)]->Window = nullptr;
    VectorDestroyed(Vectors[size_t(r)].get());
    Vectors.erase(Vectors.begin() + r);
  }
  FormPaint();
}

void TIntTrajectoryWindow::DeleteSelectedVectors() { DeleteRows(SelectedRows()); }

void TIntTrajectoryWindow::miClearClick() {
  std::vector<int32_t> All(Vectors.size());
  for (size_t i = 0; i < All.size(); ++i) All[i] = int32_t(i);
  DeleteRows(All);
}

// --- scales ---------------------------------------------------------------------

void TIntTrajectoryWindow::SetScaleByKind(TAVector& Drawn, int32_t Kind) const {
  // Maps a vector kind to its entry in VectorScales: kinds 2 to 6 use entries 0 to 4, so kind 4
  // uses entry 2; kinds 7 and 9 share entry 5 and kind 8 uses entry 6. For any other kind the
  // scale stays unchanged.
  int32_t Entry = -1;
  switch (Kind) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
      Entry = Kind - 2;
      break;
    case 7:
    case 9:
      Entry = 5;
      break;
    case 8:
      Entry = 6;
      break;
    default:
      return;
  }
  Drawn.Scale = VectorScales[size_t(Entry)];
}

// Has to be called after VectorScales changes, since each arrow keeps its own copy of the scale.
// Members of a force set get theirs anew at every drawing.
void TIntTrajectoryWindow::ApplyVectorScales() {
  for (auto& V : Vectors)
    if (V->Info()) SetScaleByKind(*V->Arrow, VariableVectorKind(*V->Info()));
}

void TIntTrajectoryWindow::ClearTrajectories() {
  if (!lvVectors) return;
  for (auto& V : Vectors)
    if (V->DisplayKind == 1) V->ClearTrajectory();
}

// Derives the force and moment scales from the total mass and the size of the model. With a mass
// of 200 and a size of 4, the force entry becomes 10 * 200 / 4 = 500 and the moment entry 500 / 4
// / 4 = 31.25. Only the table changes; existing vectors follow with ApplyVectorScales.
void TIntTrajectoryWindow::AutoForceScale() {
  TVXSimpleObject* M = OpenModelTrajectoryWindow();
  if (!M) return;
  double Mass = 0;
  for (int32_t s = 1; s <= SubsystemCount && size_t(s) < SimSubsystems.size(); ++s) {
    TSimSubsystem* S = SimSubsystems[size_t(s)].get();
    if (!S) continue;
    // Starts at 1, the first body number; slot 0 does not count towards the mass.
    for (size_t k = 1; k < S->Bodies.size(); ++k)
      if (S->Bodies[k]) Mass += S->Bodies[k]->Mass;
  }
  // A model without a size counts as size 1, which avoids a division by zero below.
  const double Size = M->Size != 0 ? M->Size : 1;
  VectorScales[5] = 10 * Mass / Size;
  VectorScales[6] = VectorScales[5] / Size / 4;
}

// --- drops ----------------------------------------------------------------------

bool TIntTrajectoryWindow::DragOver(const void* Receiver, const TVXCustomDragObject* Source) const {
  // A drag is refused over the widget it started from, and also when no drag object was found.
  if (!Source || Source->Sender == Receiver) return false;
  // One item with the lowest usage bit set is enough to accept a mixed drag; DragDrop then leaves
  // out the items without it.
  return std::any_of(Source->Items.begin(), Source->Items.end(),
                     [](const TCustomVariable* V) { return V && (V->GetUsage() & 1) != 0; });
}

void TIntTrajectoryWindow::DragDrop(const void* Receiver, TVXCustomDragObject* Source) {
  // The same test as during the drag is made again here, and it also covers a nil Source, which
  // the event filter may pass on.
  if (!DragOver(Receiver, Source)) return;
  for (TCustomVariable* V : Source->Items)
    if (V && (V->GetUsage() & 1) != 0) {
      AddVariableVector(*V);
      ApplyVectorScales();
    }
  FormPaint();
}

// --- menus ----------------------------------------------------------------------

void TIntTrajectoryWindow::miLeftClick(int32_t Tag) {
  // Hiding leaves VectorListPosition alone; only the visibility flag decides that the menu ticks
  // this item.
  if (Tag == 5) {
    SetVectorListVisible(false);
    miHide->setChecked(true);
    return;
  }
  // Translates menu tags into position codes, as the menu has another order: left 1 to 3, right 2
  // to 4, top 3 to 1, bottom 4 to 2. Entry 0 only fills the place of the unused tag.
  static const uint8_t Position[] = {0, 3, 4, 1, 2};
  if (Tag < 1 || Tag > 4) return;
  SetVectorListVisible(true);
  SetVectorListPosition(Position[Tag]);
  QAction* Items[] = {nullptr, miLeft, miRight, miTop, miBottom};
  Items[Tag]->setChecked(true);
  FormResize();
}

void TIntTrajectoryWindow::mi0Click(int32_t ImageIndex) {
  if (ImageIndex < 0 || ImageIndex > 15) return;
  for (int32_t r : SelectedRows())
    if (TAnimationVector* V = VectorAt(r)) V->SetColor(StandardColors[size_t(ImageIndex)]);
  FormPaint();
}

void TIntTrajectoryWindow::miScaleClick() {
  TVectorScaleFrm F(this);
  F.LoadScales(VectorScales);
  // Leaving the dialog without OK does not touch the scales of the existing vectors.
  if (F.exec() != QDialog::Accepted) return;
  ApplyVectorScales();
  FormPaint();
}

// Nil when nothing is picked or when the picked element is not a body; the commands below test for
// this and then do nothing to a body.
TBody* TIntTrajectoryWindow::PickedBody() const { return dynamic_cast<TBody*>(PickedElement); }

std::string TIntTrajectoryWindow::PickedName() const {
  TBody* B = PickedBody();
  if (!B) return std::string();
  TVXSimpleObject* M = OpenModelTrajectoryWindow();
  return M ? M->FullName(B, false) : B->Name;
}

void TIntTrajectoryWindow::AddBodyQuantity(int32_t Quantity) {
  TBody* B = PickedBody();
  if (!B) return;
  TCustomVariable Temp;
  auto* I = new TVariableInfo;
  Temp.SetInfo(I);
  // Quantities 1 to 3 are trajectory, velocity and acceleration of the picked point, stored as
  // linear kind with LocType 0, 1 and 2. Quantities 4 and 5 are angular velocity and acceleration,
  // stored as angular kind with LocType 1 and 2; 5 gives 5 - 3 = 2.
  if (Quantity <= 3) {
    I->Kind = vkRelLinearKind;
    I->LocType = Quantity - 1;
  } else {
    I->Kind = vkRelAngularKind;
    I->LocType = Quantity - 3;
  }
  I->Component = 4;
  // The picked point is in the body's own axes, so the variable keeps to the same material point
  // while the body moves.
  I->Point1 = PickedPoint;
  RunBodyOf(B, I->IElem, I->Subs);
  // Name and comment are made from the fields of the information, so body, subsystem and point
  // have to be filled in before.
  MakeVariableName(I->Kind, *I, I->Name);
  MakeVariableComment(I->Kind, *I, I->Comment);
  AttachVariableHandlers(Temp);
  AddVariableVector(Temp);
}

void TIntTrajectoryWindow::miAddClick(int32_t Tag) {
  // Tags 6 and 7 add a whole group as separate vectors, each with its own row; tags outside 1 to 7
  // add nothing.
  switch (Tag) {
    case 6:
      for (int32_t q : {1, 2, 3}) AddBodyQuantity(q);
      break;
    case 7:
      for (int32_t q : {4, 5}) AddBodyQuantity(q);
      break;
    default:
      if (Tag >= 1 && Tag <= 5) AddBodyQuantity(Tag);
  }
  FormPaint();
}

void TIntTrajectoryWindow::miAllFrcForBodyClick() {
  TBody* B = PickedBody();
  TVXSimpleObject* M = OpenModelTrajectoryWindow();
  if (!B || !M) return;
  TCustomVariable Temp;
  auto* I = new TVariableInfo;
  Temp.SetInfo(I);
  I->Kind = vkBodyVectorsKind;
  MakeVariableName(I->Kind, *I, I->Name);
  I->Comment = FormatText(LoadString(TextAllForcesComment), {PickedName()});
  I->Conditions = {1, 1, 1};
  // Bodies of the whole model are numbered over the subsystems in order.
  int32_t Number = 0, Subsys = 1;
  RunBodyOf(B, Number, Subsys);
  // Adds the body counts of the preceding subsystems: body 3 of subsystem 2, after a subsystem of
  // 5 bodies, becomes number 8. The subsystem's own number is stored beside it in Subs.
  for (int32_t s = 1; s < Subsys && size_t(s) < SimSubsystems.size(); ++s)
    if (SimSubsystems[size_t(s)]) Number += SimSubsystems[size_t(s)]->BodyCount;
  I->BodySet = {Number};
  I->Subs = Subsys;
  AttachVariableHandlers(Temp);
  AddVariableVector(Temp);
  FormPaint();
}

void TIntTrajectoryWindow::miInfoClick() {
  if (OnElementPick) OnElementPick(PickedElement);
  // These items speak of the picked body and stay away until a right press picks a body again.
  for (QAction* A : {miInfo, miAdd->menuAction(), miAllFrcForBody, miForceChain})
    A->setVisible(false);
}

void TIntTrajectoryWindow::miCKClick(int32_t Tag) {
  if (Tag == 0) {
    // Body 0 means nothing is followed: DrawScene then leaves the scene origin at zero, whatever
    // the subsystem number.
    ObservedBody = 0;
    ObservedSubsystem = 1;
  } else if (TBody* B = PickedBody()) {
    RunBodyOf(B, ObservedBody, ObservedSubsystem);
  }
  FormPaint();
}

void TIntTrajectoryWindow::SetBodyGraphicObject(int32_t Tag) {
  TBody* B = PickedBody();
  if (!B) return;
  // Tag is an index into the graphic objects of the body's own model, not of the root model.
  B->SetGraphicIndex(Tag);
  FormPaint();
  // An identifier named "go" plus the body's name, such as goWheel for Wheel, receives the same
  // index if the model has one; none is created.
  if (TVXSimpleObject* M = B->Model())
    if (TIdentifierList* L = M->Identifiers.get())
      if (TIdentifier* Id = L->FindByName("go" + B->Name)) Id->SetValue(Tag);
}

void TIntTrajectoryWindow::itMakeUnvisibleClick() {
  TBody* B = PickedBody();
  TVXSimpleObject* M = OpenModelTrajectoryWindow();
  if (!B || !M) return;
  // Brings the array to the current number of bodies first; otherwise a body added since would
  // have no entry to clear. The mark hides the body in this window only.
  UpdateBodyVisible();
  const int32_t f = M->AllBodies.IndexOf(static_cast<TBasicElement*>(B));
  if (f >= 0 && size_t(f) < BodyVisible.size()) BodyVisible[size_t(f)] = 0;
  FormPaint();
}

void TIntTrajectoryWindow::itMakeWireClick() {
  // Unlike hiding, the wire flag belongs to the body itself, so other windows also draw it that
  // way from their next paint.
  if (TBody* B = PickedBody()) B->Wire = !B->Wire;
  FormPaint();
}

void TIntTrajectoryWindow::TrajectoryMenuPopup() {
  TBody* B = PickedBody();
  // Offered with a picked body, to follow it, and also without one while a body is followed, to
  // return to the base. The text for a picked body was already set at the mouse press.
  miCK->setVisible(B || ObservedBody != 0);
  if (!B && miCK->isVisible()) {
    miCK->setText(QString::fromStdString(FormatText(LoadString(TextFollow), {"Base0"})));
    miCK->setData(0);
  } else {
    miCK->setData(1);
  }
  miSetGO->menuAction()->setVisible(B != nullptr);
  const std::vector<int32_t> Rows = SelectedRows();
  miClear->setVisible(!Vectors.empty());
  miDelete->setVisible(!Rows.empty());
  miSeparator->setVisible(miClear->isVisible() && miDelete->isVisible());
  miSeparator1->setVisible(miDelete->isVisible());
  miColor->menuAction()->setVisible(miDelete->isVisible());
  if (!Rows.empty()) {
    // The selected rows always have a vector here, because rows and Vectors are kept parallel.
    const TColor C = VectorAt(Rows.front())->Color;
    const bool Same =
        std::all_of(Rows.begin(), Rows.end(), [&](int32_t r) { return VectorAt(r)->Color == C; });
    for (QAction* A : ColorItems) A->setChecked(false);
    // Only a colour shared by the whole selection is ticked; a mixed selection shows no current
    // colour.
    if (Same) ColorItems[size_t(ColorToImageIndex(C))]->setChecked(true);
  }
  if (!VectorListVisible)
    miHide->setChecked(true);
  else
    (VectorListPosition == 1   ? miTop
     : VectorListPosition == 2 ? miBottom
     : VectorListPosition == 4 ? miRight
                               : miLeft)
        ->setChecked(true);
  // The submenu is filled once, when the menu first opens with a body picked, from the graphic
  // objects of that body's model. Later openings reuse the items.
  if (GraphicObjectItems.empty() && B) {
    if (TVXSimpleObject* M = B->Model())
      for (int32_t i = 0; i < M->GraphicObjects.Count(); ++i) {
        QAction* A = miSetGO->addAction(QString::fromStdString(M->GraphicObjects.Object(i)->Name));
        A->setData(i);
        connect(A, &QAction::triggered, this, [this, i] { SetBodyGraphicObject(i); });
        GraphicObjectItems.push_back(A);
      }
  }
}

void TIntTrajectoryWindow::PopupMenuVectorsPopup() {
  // Copying and saving concern trajectories only, so one selected trajectory enables both commands
  // and a selection of plain vectors disables them.
  bool Any = false;
  for (int32_t r : SelectedRows())
    if (VectorAt(r)->DisplayKind == 1) Any = true;
  miCopyToClipboard->setEnabled(Any);
  miSaveToTextFile->setEnabled(Any);
}

// --- trajectory text ------------------------------------------------------------

std::optional<TStrings> TIntTrajectoryWindow::TrajectoryText() const {
  // Collects the selected trajectories in row order and writes a block for each: heading, name
  // with comment, three column legends, a blank line, one line per point and a closing blank line.
  // No selected trajectory gives no value at all, which callers tell apart from a trajectory
  // without points.
  std::vector<const TAnimationVector*> Chosen;
  for (int32_t r : SelectedRows())
    if (VectorAt(r)->DisplayKind == 1) Chosen.push_back(VectorAt(r));
  if (Chosen.empty()) return std::nullopt;
  const TSimulatorOptions& O = SimulatorOptions();
  TStrings T;
  for (const TAnimationVector* V : Chosen) {
    T.push_back(LoadString(TextTrajectoryHead));
    T.push_back(V->GetName() + " [" + V->GetComment() + "]");
    const std::string Col = LoadString(TextColumn), Coord = LoadString(TextCoordinate);
    T.push_back(Col + " 1 - " + Coord + LoadString(TextX));
    T.push_back(Col + " 2 - " + Coord + LoadString(TextY));
    T.push_back(Col + " 3 - " + Coord + LoadString(TextZ));
    T.push_back("");
    if (const std::vector<TVector3>* P = V->TrajectoryPoints())
      for (const TVector3& p : *P) {
        auto F = [&](double v) {
          // The value passes through single precision before formatting, so 0.1 becomes about
          // 0.1000000015; with enough digits in the export options this is visible in the text.
          return FormatFloat(double(float(v)), O.ExportFloatFormat, O.Precision, O.Digits);
        };
        T.push_back(F(p.x) + " " + F(p.y) + " " + F(p.z));
      }
    T.push_back("");
  }
  return T;
}

namespace {
QString Joined(const TStrings& T) {
  QString S;
  for (const std::string& L : T) S += QString::fromStdString(L) + "\n";
  return S;
}
}  // namespace

void TIntTrajectoryWindow::miCopyToClipboardClick() {
  const std::optional<TStrings> T = TrajectoryText();
  // With nothing to copy, the clipboard keeps its content.
  if (!T) {
    ShowMessageBox(LoadString(TextNothingToCopy), mtInformation, TMsgDlgButtons{mbYes});
    return;
  }
  QApplication::clipboard()->setText(Joined(*T));
}

void TIntTrajectoryWindow::miSaveToTextFileClick(const QString& File) {
  // The text is made before a file name is asked for, so the dialog does not open when there is
  // nothing to save. A name passed in File skips the dialog altogether.
  const std::optional<TStrings> T = TrajectoryText();
  if (!T) {
    ShowMessageBox(LoadString(TextNothingToSave), mtInformation, TMsgDlgButtons{mbYes});
    return;
  }
  QString Name = File;
  if (Name.isEmpty()) {
    // The system's save dialog: the model folder, ".txt" given to a bare
    // name, the question before a file is replaced.
    TFileDialogRequest R;
    R.Open = false;
    R.Dir = GetModelDir();
    R.Title = "Сохранение значений переменных";
    R.Filter = "Текстовые файлы - (*.txt)|*.txt|Все файлы|*.*";
    R.DefaultExt = "txt";
    std::string Chosen;
    if (!RunFileDialog(R, Chosen)) return;
    Name = QString::fromStdString(Chosen);
  }
  QFile F(Name);
  // Opening truncates an existing file at once. Without the text flag Qt leaves line ends alone,
  // so the file has plain line feeds on every platform.
  if (!F.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    ShowMessageBox(FormatText(LoadString(TextCannotWrite), {Name.toStdString()}), mtError,
                   TMsgDlgButtons{mbOK});
    return;
  }
  F.write(Joined(*T).toUtf8());
}

// --- mouse ----------------------------------------------------------------------

TBasicElement* TIntTrajectoryWindow::PickAt(int32_t X, int32_t Y, TVector3& P,
                                            TGridPlaneRec* Frame) {
  // The base pick returns a body's point in its own axes whatever the
  // scene origin (the feedback is read back into model coordinates), so a
  // window that follows a body needs no correction here.
  return TIntAnimationWindow::PickAt(X, Y, P, Frame);
}

void TIntTrajectoryWindow::PaintBoxMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Mods,
                                             int X, int Y) {
  // Every press starts by forgetting the last pick and hiding the items that refer to it, so a
  // menu opened over empty space cannot act on an earlier body.
  PickedElement = nullptr;
  for (QAction* A : {itMakeUnvisible, itMakeWire, miAdd->menuAction(), miAllFrcForBody, miInfo,
                     miSetGO->menuAction()})
    if (A) A->setVisible(false);
  // Inside another form with a tool panel, Y is lowered by the panel's height. HoverAt does the
  // same, so that hovering and pressing hit the same object.
  if (OwnerForm && OwnerForm != this && PanelTools) Y -= PanelTools->height();
  const bool AltShift = Mods.testFlag(Qt::AltModifier) && Mods.testFlag(Qt::ShiftModifier);
  // The zoom gestures belong to the base window, which gets the press with the corrected Y and
  // without any picking here.
  if (ZoomPointMode || AltShift) {
    TIntAnimationWindow::PaintBoxMouseDown(Button, Mods, X, Y);
    return;
  }
  TVector3 P{};
  TBasicElement* E = nullptr;
  const bool CtrlShift = Mods.testFlag(Qt::ControlModifier) && Mods.testFlag(Qt::ShiftModifier);
  // With Ctrl and Shift held nothing is picked, so a left press always begins a drag, even over a
  // body. Without them a left press on an object does not move the view.
  if (!CtrlShift) E = PickAt(X, Y, P);
  if (Button == Qt::LeftButton && !E) {
    Dragging = true;
    LastMouseX = X;
    LastMouseY = Y;
  }
  if (Button != Qt::RightButton) return;
  if (auto* B = dynamic_cast<TBody*>(E)) {
    // Needed before the lookup below, which reads the entry of this body.
    UpdateBodyVisible();
    PickedElement = B;
    PickedPoint = P;
    const std::string N = PickedName();
    miAdd->menuAction()->setVisible(true);
    miAllFrcForBody->setVisible(true);
    miAllFrcForBody->setText(QString::fromStdString(FormatText(LoadString(TextAllForcesFor), {N})));
    // Information about the element goes to this callback, so the item appears only when one is
    // set.
    if (OnElementPick) {
      miInfo->setVisible(true);
      miInfo->setText(QString::fromStdString(FormatText(LoadString(TextInfoAbout), {N})));
      miSetGO->setTitle(QString::fromStdString(FormatText(LoadString(TextGraphicObjectOf), {N})));
    }
    miCK->setText(QString::fromStdString(FormatText(LoadString(TextFollow), {N})));
    TVXSimpleObject* M = OpenModelTrajectoryWindow();
    const int32_t f = M ? M->AllBodies.IndexOf(static_cast<TBasicElement*>(B)) : -1;
    if (itMakeUnvisible) {
      // Hiding is offered only for a body now visible in this window; one already hidden has
      // nothing to hide.
      itMakeUnvisible->setVisible(f >= 0 && size_t(f) < BodyVisible.size() &&
                                  BodyVisible[size_t(f)] == 1);
      itMakeUnvisible->setText(QString::fromStdString(LoadString(TextHide) + " (" + N + ")"));
    }
    if (itMakeWire) {
      itMakeWire->setVisible(true);
      itMakeWire->setText(
          QString::fromStdString(LoadString(B->Wire ? TextSolid : TextWire) + " (" + N + ")"));
    }
  }
  // The menu also opens when no body was hit, as the commands for the vector list do not need one.
  if (ShowPopupOnRightClick) PopupMenu->popup(SceneWidget()->mapToGlobal(QPoint(X, Y)));
}

void TIntTrajectoryWindow::HoverAt(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Mods, int X,
                                   int Y) {
  if (OwnerForm && OwnerForm != this && PanelTools) Y -= PanelTools->height();
  // While the view is dragged, moves go to the base's handling and no picking takes place.
  if (Dragging) {
    PaintBoxMouseMove(Buttons, Mods, X, Y);
    return;
  }
  const bool Ctrl = Mods.testFlag(Qt::ControlModifier), Shift = Mods.testFlag(Qt::ShiftModifier),
             Alt = Mods.testFlag(Qt::AltModifier);
  TBasicElement* E = nullptr;
  TVector3 P{};
  // A pick draws the scene again, so it is done only before the run has advanced or while it is
  // paused. In between, the code goes on as if nothing were under the pointer.
  if ((RunState.t == 0 || RunState.Pause) && !(Ctrl && Shift)) E = PickAt(X, Y, P);
  int32_t Cursor = 0;
  if (E) {
    auto* VN = dynamic_cast<TVectorPickName*>(E);
    TAnimationVector* AV = VN ? VN->Vector : nullptr;
    // The member number is checked against the current set, because a set may shrink while the
    // pick names of its former members remain.
    const bool Member = VN && VN->Member >= 0 && AV && size_t(VN->Member) < AV->VectorSet.size();
    const bool Trajectory = AV && !Member && AV->DisplayKind == 1;
    // The name is rebuilt only when another object comes under the pointer; the numbers below are
    // renewed at every move, since the point changes within one object.
    if (E != LastHovered) {
      std::string S;
      if (Member) {
        S = LoadString(TextVector) + ": \"" + AV->GetCaption() + "\" " +
            AV->VectorSet[size_t(VN->Member)].Name;
      } else if (Trajectory) {
        S = LoadString(TextTrajectory) + ": " + AV->GetCaption();
      } else if (AV) {
        S = LoadString(TextVector) + ": " + AV->GetCaption();
      } else if (TVXSimpleObject* M = OpenModelTrajectoryWindow()) {
        S = M->FullName(E, true);
        if (S.empty()) S = E->Name;
      }
      StatusPanels[1]->SetFullText(QString::fromStdString(S));
      LastHovered = E;
    }
    std::string S0;
    if (auto* B = dynamic_cast<TBody*>(E)) {
      S0 = LoadString(Shift ? TextPointLocal : TextPointGlobal);
      TSimRigidBody* SB = SimBodyOf(B);
      TVector3 q;
      const TMatrix3& R = B->Rotation;
      // Alt with Ctrl shows the acceleration, but only after time 0; at time 0 the same keys fall
      // through to the velocity. Without Ctrl the position is shown.
      if (Alt && Ctrl && RunState.t > 0) {
        TVec3 a{};
        // Without a simulation body the value stays zero. The same holds for the velocity below.
        if (SB) SB->PointAcceleration(ToVec(P), a, false);
        q = ToVectorTrajectoryWindow(a);
        if (Shift) q = MulMTV(R, q);
        S0 += " a= ";
      } else if (!Ctrl) {
        // P is in the body's axes and is shown unchanged with Shift. Otherwise it is turned and
        // shifted into model axes: for an unturned body at (1, 0, 0), the point (0, 2, 0) gives
        // (1, 2, 0) with length 2.24.
        q = Shift ? P : VecSum(B->Position, MulMV(R, P));
        S0 += " r=";
      } else {
        TVec3 v{};
        int32_t Index = 0;
        if (SB) SB->PointVelocity(ToVec(P), v, false, Index);
        q = ToVectorTrajectoryWindow(v);
        if (Shift) q = MulMTV(R, q);
        S0 += " v= ";
      }
      S0 += Triple(q) + "; m=" + G3(VecLength(q));
      Cursor = 1000;
    } else if (Member) {
      const TFixedVector& F = AV->VectorSet[size_t(VN->Member)];
      const TVector3 v = ToVectorTrajectoryWindow(F.Vector);
      S0 = Triple(v) + " m=" + G3(VecLength(v));
      Cursor = 1001;
    } else if (Trajectory) {
      Cursor = 1002;
    } else if (AV) {
      S0 = Triple(AV->Arrow->Vector) + "; m=" + G3(VecLength(AV->Arrow->Vector));
      Cursor = 1001;
    } else if (TVXSimpleObject* M = OpenModelTrajectoryWindow()) {
      if (M->LFrcs.IndexOf(E) >= 0)
        Cursor = 1003;
      else if (M->BFrcs.IndexOf(E) >= 0)
        Cursor = 1004;
    }
    // Reached only with an object under the pointer, so over empty space both panels keep their
    // last text.
    StatusPanels[0]->SetFullText(QString::fromStdString(S0));
    if (ZoomPointMode || (Alt && Shift)) Cursor = 1012;
  } else {
    if (ZoomPointMode || (Alt && Shift))
      Cursor = 1012;
    else if (Ctrl && Shift)
      Cursor = 1010;
    else if (Ctrl)
      Cursor = 1009;
    else if (Shift)
      Cursor = 1011;
    else
      Cursor = 1010;
  }
  SetPaintBoxCursor(Cursor);
}

void TIntTrajectoryWindow::SetOwnerForm(QWidget* Form) {
  TIntAnimationWindow::SetOwnerForm(Form);
  if (!Form || !PaintBox) return;
  QPalette P = PaintBox->palette();
  P.setColor(QPalette::Window, palette().color(QPalette::Window));
  PaintBox->setPalette(P);
}

void TIntTrajectoryWindow::PaintBoxDblClick(int X, int Y) {
  // Without the callback a double click does nothing at all, not even on a vector.
  if (!OnElementPick) return;
  TVector3 P{};
  TBasicElement* E = PickAt(X, Y, P);
  if (!E) return;
  // A vector opens its parameters and does not become the picked element. For other elements the
  // pick is stored, but only a body is passed to the callback.
  if (auto* VN = dynamic_cast<TVectorPickName*>(E)) {
    if (VN->Vector) VN->Vector->EditParams();
    FormPaint();
    return;
  }
  PickedElement = E;
  if (dynamic_cast<TBody*>(E)) {
    PickedPoint = P;
    OnElementPick(E);
  }
}

bool TIntTrajectoryWindow::eventFilter(QObject* Watched, QEvent* Event) {
  const bool OnList = Watched == lvVectors || Watched == lvVectors->viewport();
  if (Watched == PaintBox || OnList) {
    // The list and its viewport count as one receiver, so a drag that comes from the list is
    // refused over both.
    const void* Receiver = OnList ? static_cast<const void*>(lvVectors) : PaintBox;
    switch (Event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both event types.
        auto* D = static_cast<QDragMoveEvent*>(Event);
        const QMimeData* M = D->mimeData();
        // The drag data is only a decimal number, from which Find gets the drag object. A drag of
        // another format leaves this nil, and DragOver then refuses it.
        TVXCustomDragObject* Src = nullptr;
        if (M && M->hasFormat(TExprForm::DragObjectMime))
          Src = TVXCustomDragObject::Find(
              uintptr_t(M->data(TExprForm::DragObjectMime).toULongLong()));
        if (DragOver(Receiver, Src))
          D->acceptProposedAction();
        else
          D->ignore();
        return true;
      }
      case QEvent::Drop: {
        auto* D = static_cast<QDropEvent*>(Event);
        const QMimeData* M = D->mimeData();
        if (M && M->hasFormat(TExprForm::DragObjectMime))
          DragDrop(Receiver, TVXCustomDragObject::Find(
                                 uintptr_t(M->data(TExprForm::DragObjectMime).toULongLong())));
        D->acceptProposedAction();
        return true;
      }
      case QEvent::KeyPress:
        if (OnList && static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Delete) {
          DeleteSelectedVectors();
          return true;
        }
        break;
      case QEvent::ToolTip:
        if (OnList) {
          // The text is set before the event goes on to the list, so the tip belongs to the row
          // under the pointer. itemAt expects viewport coordinates, hence the second mapping.
          auto* H = static_cast<QHelpEvent*>(Event);
          if (QListWidgetItem* I = lvVectors->itemAt(lvVectors->viewport()->mapFrom(
                  lvVectors, lvVectors->mapFromGlobal(H->globalPos()))))
            lvVectors->setToolTip(lvVectorsInfoTip(lvVectors->row(I)));
        }
        break;
      case QEvent::MouseMove:
        if (Watched == PaintBox) {
          auto* m = static_cast<QMouseEvent*>(Event);
          HoverAt(m->buttons(), m->modifiers(), int(m->position().x()), int(m->position().y()));
          // Goes past the base window's filter, since HoverAt has already forwarded the move where
          // a drag needs it. The event itself still reaches the paint box.
          return QWidget::eventFilter(Watched, Event);
        }
        break;
      case QEvent::MouseButtonDblClick:
        if (Watched == PaintBox) {
          auto* m = static_cast<QMouseEvent*>(Event);
          PaintBoxDblClick(int(m->position().x()), int(m->position().y()));
          return true;
        }
        break;
      default:
        break;
    }
  }
  return TIntAnimationWindow::eventFilter(Watched, Event);
}

// --- the overlay ----------------------------------------------------------------

void TIntTrajectoryWindow::EvaluateVector(TAnimationVector& V, bool AppendPoint) {
  // Fills a vector from the current state according to its DisplayKind: 0 a single arrow, 1 a
  // trajectory, 2 a set of force vectors. AppendPoint matters only for trajectories, where false
  // leaves the curve as it is.
  TVariableInfo* I = V.Info();
  if (!I) return;
  TAVector& A = *V.Arrow;
  if (V.DisplayKind == 0) {
    GetVariableVector(*I, A.Vector, A.Origin);
  } else if (V.DisplayKind == 1) {
    if (!AppendPoint) return;
    TVXSimpleObject* M = OpenModelTrajectoryWindow();
    TVector3 Origin;
    // For a trajectory the point arrives in the vector part; the origin is not used.
    GetVariableVector(*I, A.Vector, Origin);
    V.AppendTrajectoryPoint(A.Vector, M && M->Size != 0 ? M->Size : 1);
  } else if (V.DisplayKind == 2) {
    V.VectorSet = GetContactForceVectors(*I);
    // Pick names are only added, never removed, so their addresses stay valid for picking and
    // hovering. If a set grows from 3 to 5 members, names with the numbers 3 and 4 are appended.
    while (V.MemberNames.size() < V.VectorSet.size())
      V.MemberNames.push_back(std::make_unique<TVectorPickName>(&V, int32_t(V.MemberNames.size())));
  }
}

// Takes the values of an output point and adds one point to each trajectory. From then on
// DrawOverlay paints these values without evaluating again, so several repaints of one output
// point do not lengthen the curves.
void TIntTrajectoryWindow::HoldOutputPoint() {
  for (auto& V : Vectors) EvaluateVector(*V, true);
  HoldingOutputPoint = true;
}

void TIntTrajectoryWindow::DrawOverlay() {
  // Outside a run, a replay and the linear analysis the vectors are neither evaluated nor drawn,
  // though they stay in the list.
  if (!OverlayActive()) return;
  // Outside the output points of a run the vectors are taken as they are
  // drawn; a pick draws the scene again: no point is added then.
  if (!HoldingOutputPoint)
    for (auto& V : Vectors) EvaluateVector(*V, !RunState.Pause && !View->FeedbackMode);
  for (auto& VP : Vectors) {
    TAnimationVector& V = *VP;
    TVariableInfo* I = V.Info();
    if (!I) continue;
    TAVector& A = *V.Arrow;
    if (V.DisplayKind == 0) {
      if (!V.Visible) continue;
      const int32_t K = VariableVectorKind(*I);
      // Kinds 4, 5, 6 and 8 get the moment arrow, the others the plain vector arrow; the same
      // choice is made for the members of a set below.
      A.Arrow = (K == 4 || K == 5 || K == 6 || K == 8) ? MomentArrowObject : VectorArrowObject;
      DrawVector(&A, &V.PickName);
    } else if (V.DisplayKind == 1) {
      const std::vector<TVector3>* P = V.TrajectoryPoints();
      // A curve needs at least two points, so the first output point alone shows nothing.
      if (!P || P->size() < 2 || !V.Visible) continue;
      A.SetColor(V.Color);
      // Without a reference body the points are drawn directly in model axes. With one they are
      // relative to it, and the whole curve is drawn at that body's present position and
      // orientation; if the run does not hold the body, the curve is left out.
      if (I->BdRef <= 0) {
        DrawGraphicObject(V.TrajectoryObject(), TViewGeometry::IdentityMatrix(), TVector3{}, false,
                          false, &V.PickName);
      } else if (TSimRigidBody* B = SimBodyOf(I->BdRef, I->SubRef)) {
        DrawGraphicObject(V.TrajectoryObject(), SceneRotationTrajectoryWindow(B->Orientation()),
                          ToVectorTrajectoryWindow(B->Position()), false, false, &V.PickName);
      }
    } else if (V.DisplayKind == 2) {
      for (size_t k = 0; k < V.VectorSet.size() && k < V.MemberNames.size(); ++k) {
        const TFixedVector& F = V.VectorSet[k];
        // All members share the one arrow of the vector, so vector, origin, scale and shape are
        // set anew before each is drawn.
        A.Vector = ToVectorTrajectoryWindow(F.Vector);
        A.Origin = ToVectorTrajectoryWindow(F.Point);
        // Kind 0 is treated as kind 7, so it takes scale entry 5 and the plain arrow.
        const int32_t K = F.Kind == 0 ? 7 : F.Kind;
        SetScaleByKind(A, K);
        A.Arrow = (K == 4 || K == 5 || K == 6 || K == 8) ? MomentArrowObject : VectorArrowObject;
        // Each member is drawn under its own pick name, from which HoverAt learns which force of
        // the set is under the pointer.
        DrawVector(&A, V.MemberNames[k].get());
      }
    }
  }
}
