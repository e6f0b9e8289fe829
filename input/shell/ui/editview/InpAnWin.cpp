/*
 * Shows a model in the editing view and turns mouse and key events into picks, insertions, drags
 * and undo. DrawScene draws either the whole model or a view of the selected element chosen by
 * EditMode, giving what it draws a pick name that later clicks return. eventFilter feeds
 * PaintBoxMouseDown, InpMouseMove and InpMouseUp, which share the drag and insertion state;
 * results go out through optional callbacks. A body drag saves the coordinates at the press and
 * puts them on UndoList at the release. TSaveAnimationWindow reuses the drawing to write a preview
 * picture.
 */
#include "input/shell/ui/editview/InpAnWin.h"

#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "graphics3d/elements/ElementMath.h"
#include "graphics3d/elements/GraphicElement.h"
#include "graphs/curves/Continuum.h"
#include "input/model_ext/BodyDrag.h"
#include "input/model_ext/ModelEdits.h"
#include "input/model_ext/ModelWindows.h"
#include "input/shell/ui/editview/DragObjects.h"
#include "model/BiLink.h"
#include "model/BipolarForces.h"
#include "model/Body.h"
#include "model/CamSpring.h"
#include "model/Contacts.h"
#include "model/ElementaryTransforms.h"
#include "model/GraphicObject.h"
#include "model/Joints.h"
#include "model/LinearForces.h"
#include "model/Points.h"
#include "model/SFrcData.h"
#include "model/Subsystems.h"
#include "model/Topology.h"
#include "model/VXObject.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/ui/FlowLayout.h"

#include <unistd.h>

#include <filesystem>

#include <QApplication>
#include <QBoxLayout>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QLayout>
#include <QMouseEvent>
#include <QToolButton>

#include <algorithm>
#include <cstdlib>
#include <exception>

using ElementMath::MulMM;
using ElementMath::MulMTV;
using ElementMath::MulMV;

namespace {

constexpr int32_t IconJoint = 5, IconLastJoint = 6, IconExternal = 1, IconCentre = 4,
                  IconBodyPoint = 7, IconGeneralForce = 8, IconCamPoint = 0, IconFriction = 10,
                  IconGear = 11;

TMatrix3 Identity() { return TViewGeometry::IdentityMatrix(); }

// Every joint of the model that places a body: the joints of its list, then
// the bodies' own joints (a body placed by the palette stands on one).
std::vector<TJoint*> PlacingJoints(TVXSimpleObject* M) {
  // The order matters: JointCoordinates and StructureOf both walk this list, and saved values are
  // put back by position alone.
  std::vector<TJoint*> R;
  for (int32_t i = 0; i < M->Joints.Count(); ++i)
    if (auto* J = dynamic_cast<TJoint*>(M->Joints.Element(i))) R.push_back(J);
  for (int32_t i = 0; i < M->Bodies.Count(); ++i)
    if (auto* B = dynamic_cast<TBody*>(M->Bodies.Element(i)))
      if (auto* J = dynamic_cast<TJoint*>(B->BodyJoint.get())) R.push_back(J);
  return R;
}

// Every coordinate value of those joints, in their order.
std::vector<double*> JointCoordinates(TVXSimpleObject* M) {
  // The pointers lead into the live transformations, so they hold only until a joint or its chain
  // changes; take them anew for each use. Joints without a chain and items without a General part
  // add nothing.
  std::vector<double*> R;
  for (TJoint* J : PlacingJoints(M))
    if (TGeneralizedJoint* G = J->Chain())
      for (int32_t k = 0; k < G->Count(); ++k)
        if (TETGeneral* E = G->Item(k)->General()) R.push_back(&E->Coord0);
  return R;
}

// The body-joint structure the coordinates above are taken from: the
// joints in their order with their bodies, data and transformations, the
// bodies and the sub-models. Names and kinds go with it, so that an element
// made anew in the place of a deleted one still counts as a change.
void StructureOf(TVXSimpleObject* M, std::vector<const void*>& Items,
                 std::vector<std::string>& Names) {
  Items.clear();
  Names.clear();
  for (TJoint* J : PlacingJoints(M)) {
    Items.insert(Items.end(), {J, J->Body1, J->Body2, J->Data.get()});
    Names.push_back(J->GetName());
    if (TGeneralizedJoint* G = J->Chain()) {
      Names.push_back(std::to_string(G->JointKind) + ":" + std::to_string(G->Count()));
      // A null is stored as well, although JointCoordinates skips such items, so the list still
      // shows where they stand in the chain.
      for (int32_t k = 0; k < G->Count(); ++k) Items.push_back(G->Item(k)->General());
    }
  }
  for (int32_t i = 0; i < M->Bodies.Count(); ++i) {
    Items.push_back(M->Bodies.Element(i));
    Names.push_back(M->Bodies.Element(i)->GetName());
  }
  for (int32_t i = 0; i < M->Subsystems.Count(); ++i) {
    Items.push_back(M->Subsystems.Element(i));
    Names.push_back(M->Subsystems.Element(i)->GetName());
  }
}

}  // namespace

// May be empty; ShowMouseCursor then uses the arrow in place of a table cursor.
std::function<QCursor(int32_t Index)> ViewCursorHook;

// The three objects are static, so an axis has one address for the whole program and belongs to no
// model. Callers must not delete them, and any number other than 1 to 3 gives null.
TAxisElement* AxisElement(int32_t Axis) {
  static TAxisElement X(1), Y(2), Z(3);
  return Axis == 1 ? &X : Axis == 2 ? &Y : Axis == 3 ? &Z : nullptr;
}

void TInpAnimationWindow::DrawPickableAxes() {
  // Only the pick needs them: the grid draws the axes themselves.
  if (!ShowAxes || !View->FrameOk || !View->FeedbackMode) return;
  const TMatrix3& S = SceneFrameMatrix();
  for (int32_t i = 0; i < 3; ++i) {
    TVector3 e{};
    // The pick line runs a tenth past the axis length: a length of 0.5 gives a line of 0.55.
    e[i] = 1.1 * AxisLengths[size_t(i)];
    View->PassName(AxisElement(i + 1));
    DrawSceneSegment(TVector3{}, MulMV(S, e), 3, 0);
  }
  // The name is taken back so that what is drawn next does not pick the Z axis.
  View->PassName(nullptr);
}

TInpAnimationWindow::TInpAnimationWindow(QWidget* Parent) : TIAnimationWindow(Parent) {
  ShowCentresOfMass = true;
  FullView = true;
  ElementMode = false;
  N12 = PopupMenu->addMenu(QString::fromUtf8("Показать иконки"));
  // The action's lambda keeps the pointer to the member flag, so one helper serves all the icon
  // items. The flag is the truth and the check mark is set from it after each click.
  auto flag = [this](const char* Text, bool* Flag, bool ObjectViewOnly) {
    QAction* a = N12->addAction(QString::fromUtf8(Text));
    a->setCheckable(true);
    a->setChecked(*Flag);
    connect(a, &QAction::triggered, this, [this, a, Flag, ObjectViewOnly] {
      *Flag = !*Flag;
      a->setChecked(*Flag);
      // In the element view a change to an object-view item is stored without a repaint.
      if (!ObjectViewOnly || FullView) FormPaint();
    });
    return a;
  };
  N13 = flag("Шарниры", &ShowJoints, true);
  N14 = flag("Общие силы", &ShowGeneralForces, true);
  N15 = flag("Линейные силы", &ShowLinearForces, false);
  miConnectionPoints = flag("Точки связи", &ShowConnectionPoints, false);
  miShowSFrc = flag("Специальные силы", &ShowSpecialForces, false);
  miShowCenterMass = flag("Центры масс", &ShowCentresOfMass, true);
  QMenu* N16 = PopupMenu->addMenu(QString::fromUtf8("Режим"));
  miObjectMode = N16->addAction(QString::fromUtf8("Объект"));
  miElementMode = N16->addAction(QString::fromUtf8("Элемент"));
  for (QAction* a : {miObjectMode, miElementMode}) a->setCheckable(true);
  // Qt flips the mark of a checkable item even when its mode is already on, and then nothing else
  // happens here. InpPopupMenuPopup sets both marks from FullView each time the menu opens.
  connect(miObjectMode, &QAction::triggered, this, [this] {
    if (!FullView) btnFull_SingleClick();
  });
  connect(miElementMode, &QAction::triggered, this, [this] {
    if (FullView) btnFull_SingleClick();
  });
  btnFull_Single = new QToolButton(PanelTools);
  btnFull_Single->setObjectName("btnFull_Single");
  btnFull_Single->setText(QString::fromUtf8("◧"));
  btnFull_Single->setToolTip(QString::fromUtf8("Переключить объект/элемент"));
  btnFull_Single->setCheckable(true);
  btnFull_Single->setChecked(FullView);
  // Clicking the button leaves the keyboard focus where it was.
  btnFull_Single->setFocusPolicy(Qt::NoFocus);
  if (auto* tools = dynamic_cast<TFlowLayout*>(PanelTools->layout()))
    tools->InsertWidget(tools->count(), btnFull_Single);
  connect(btnFull_Single, &QToolButton::clicked, this, [this] { btnFull_SingleClick(); });
  Topology1 = PopupMenu->addAction(QString::fromUtf8("Топология"));
  Topology1->setVisible(false);
  miFix = PopupMenu->addAction(QString::fromUtf8("Фиксировать "));
  miFix->setCheckable(true);
  miFix->setVisible(false);
  connect(miFix, &QAction::triggered, this, [this] { miFixClick(); });
  miCanDrag = PopupMenu->addAction(QString::fromUtf8("Перенос тела мышью"));
  miCanDrag->setCheckable(true);
  connect(miCanDrag, &QAction::triggered, this, [this] { miCanDragClick(); });
  connect(PopupMenu, &QMenu::aboutToShow, this, [this] { InpPopupMenuPopup(); });
  StatusPanel0 = new QLabel(StatusBar);
  StatusPanel1 = new QLabel(StatusBar);
  StatusBar->addWidget(StatusPanel0, 1);
  StatusBar->addWidget(StatusPanel1, 1);
  StatusBar->show();
  // Hovering shows what is under the mouse.
  if (PaintBox) PaintBox->setMouseTracking(true);
}

// Every way of switching views ends here: the tool button and both menu items. ElementMode is kept
// as the opposite of FullView, and the callback runs after all flags are set, so it sees the new
// mode.
void TInpAnimationWindow::btnFull_SingleClick() {
  FullView = !FullView;
  ElementMode = !FullView;
  // A click in the object view selects in the model window; the object view
  // shows the model as its joints place it.
  if (FullView && Model != nullptr) Model->UpdateJointTransforms(nullptr);
  if (btnFull_Single != nullptr) btnFull_Single->setChecked(FullView);
  // Connection points are pickable in the element view alone, and just while a form has asked for
  // it through FollowConnectionMode.
  if (ConnectionModeOwner != nullptr) ConnectionPointMode = !FullView;
  if (OnViewModeChanged) OnViewModeChanged();
  FormPaint();
}

// The last form to follow becomes the owner. When an earlier form lets go afterwards, its address
// no longer matches and the mode of the later one stays.
void TInpAnimationWindow::FollowConnectionMode(const void* Owner, bool Follow) {
  if (Follow) {
    ConnectionModeOwner = Owner;
    ConnectionPointMode = !FullView;
  } else if (ConnectionModeOwner == Owner) {
    ConnectionModeOwner = nullptr;
    ConnectionPointMode = false;
  }
  FormPaint();
}

void TInpAnimationWindow::SetStatusText(const std::string& Text) {
  StatusPanel0->setText(QString::fromStdString(Text));
}

void TInpAnimationWindow::SetInsertMode(bool Value) {
  const bool Was = InsertMode;
  TIAnimationWindow::SetInsertMode(Value);
  // The status texts are cleared only on the way out of insert mode, so a repeated call with false
  // does not wipe what hovering has written.
  if (Was && !Value && StatusPanel0 != nullptr) {
    SetStatusText({});
    if (StatusPanel1 != nullptr) StatusPanel1->clear();
    // Forgetting the element makes the next hover count as a change and write its text again.
    StatusElement = nullptr;
  }
}

void TInpAnimationWindow::ShowMouseCursor(TBasicElement* Picked, Qt::KeyboardModifiers Mods) {
  // While FNoCursor is set, a press has chosen its own cursor, which must stay until InpMouseUp
  // releases it.
  if (PaintBox == nullptr || FNoCursor) return;
  auto table = [](int32_t Index) {
    return ViewCursorHook ? ViewCursorHook(Index) : QCursor(Qt::ArrowCursor);
  };
  const bool ctrl = Mods.testFlag(Qt::ControlModifier), shift = Mods.testFlag(Qt::ShiftModifier);
  QCursor c(Qt::ArrowCursor);
  // The first matching test decides, so the order of the tests is part of the result. Over empty
  // space neither or both of Ctrl and Shift give 1010, Ctrl alone 1009 and Shift alone 1011. An
  // axis takes 1005 plus its number, so X gives 1006 and Z gives 1008.
  if (ZoomPointMode || (Mods.testFlag(Qt::AltModifier) && shift))
    c = table(1012);
  else if (Picked == nullptr)
    // What a drag would do to the camera.
    c = table(ctrl == shift ? 1010 : ctrl ? 1009 : 1011);
  else if (auto* axis = dynamic_cast<TAxisElement*>(Picked))
    c = table(1005 + axis->Axis);
  else if (Picked == &SinglePoint() || dynamic_cast<TVX3DPoint*>(Picked) ||
           dynamic_cast<TJoint*>(Picked) || dynamic_cast<TAFrc*>(Picked) ||
           dynamic_cast<TSpecialFrc*>(Picked) || dynamic_cast<TGraphicElement*>(Picked))
    c = QCursor(Qt::PointingHandCursor);
  else if (dynamic_cast<TBody*>(Picked))
    c = table(1000);
  else if (dynamic_cast<TLFrc*>(Picked))
    c = table(1003);
  else if (Picked->IsModelObject())
    c = table(1005);
  else if (dynamic_cast<TBFrc*>(Picked))
    c = table(1004);
  PaintBox->setCursor(c);
}

// The leading blank lets callers append the text straight to a name. The point (1, 2.5, 0) reads "
// (1 : 2.5 : 0 )".
std::string TInpAnimationWindow::PositionText(const TVector3& P) {
  return " (" + FormatGeneral(P.x, 3) + " : " + FormatGeneral(P.y, 3) + " : " +
         FormatGeneral(P.z, 3) + " )";
}

// In insert mode it shows the current prompt and the point a click would take; otherwise it names
// the element under the mouse. For a body, the picked point P is in that body's axes, not in the
// model's.
void TInpAnimationWindow::ShowMouseStatus(Qt::KeyboardModifiers Mods, int X, int Y) {
  const bool ctrl = Mods.testFlag(Qt::ControlModifier), shift = Mods.testFlag(Qt::ShiftModifier);
  TVector3 P;
  TBasicElement* picked = TAnimationWindow::PickAt(X, Y, P, GridFrame);
  // The base counts as empty space here, so it gets neither a name nor a cursor of its own.
  if (picked == Base0) picked = nullptr;
  auto* body = dynamic_cast<TBody*>(picked);
  ShowMouseCursor(picked, Mods);
  auto text1 = [this](const std::string& T) { StatusPanel1->setText(QString::fromStdString(T)); };
  if (InsertMode) {
    // Three kinds of insertion share this mode: a template model, a drag object from the hook, and
    // a link started by BeginLinkInsert. The template's text goes before the prompts, and a drag
    // object's own hints go before InsertPrompts.
    const bool inserting = InsertTemplateModel && InsertTemplateModel() != nullptr;
    TDragElement* drag = PendingDragObject();
    const std::vector<std::string>& prompts = drag != nullptr ? drag->Hints : InsertPrompts;
    SetStatusText(inserting         ? LoadString(30008)
                  : prompts.empty() ? std::string()
                                    : prompts.front());
    const bool linking =
        InsertLink != nullptr ||
        (drag != nullptr && dynamic_cast<TBiLinkElement*>(drag->Element.get()) != nullptr);
    if (body != nullptr && linking) {
      // The point a click would take, in body axes.
      TVector3 Q;
      // Ctrl turns the snapping off, as it does for the click in PlaceLinkEnd, so the text shows
      // the point that would be used. When no near point is found, P stays as picked.
      if (!ctrl && NearestPointOnElement(body, P, Q)) {
        P = Q;
        int32_t cx = 0, cy = 0;
        ModelToScreen(GlobalBodyPoint(body, P), cx, cy);
        ShowCrossCursor(cx, cy, 1);
      }
      text1(body->GetName() + PositionText(P));
    } else if (GridFrame != nullptr && GridFrame->Hit) {
      // The snapped point and the cross cursor follow the rule a click uses, so the cross stands
      // where the insertion would go.
      TVector3 Q = GridFrame->HitPoint;
      if (!ctrl) {
        SnapToGrid(Q);
        int32_t cx = 0, cy = 0;
        ModelToScreen(Q, cx, cy);
        ShowCrossCursor(cx, cy, 0);
      }
      text1(LoadString(30009) + PositionText(Q));
    } else {
      // Nothing a click could take here.
      text1(LoadString(linking ? TextNoBodyNorGrid : TextGridNotHit));
    }
    return;
  }
  // The name is rebuilt only when the element changes, since the mouse may move many times over
  // one element. The coordinates of a body change with each move and are written separately below.
  if (picked != StatusElement) {
    StatusElement = picked;
    SetStatusText({});
    std::string T;
    if (auto* axis = dynamic_cast<TAxisElement*>(picked)) {
      // The letter is counted from X: axis 2 gives 'X' + 1, which is Y.
      T = FormatText(LoadString(632), {std::string(1, char('X' + axis->Axis - 1))});
    } else if (picked == &SinglePoint()) {
      T = LoadString(631) + " " + std::to_string(SinglePoint().Index);
    } else if (auto* point = dynamic_cast<TVX3DPoint*>(picked)) {
      auto* owner = dynamic_cast<TBody*>(point->Owner);
      TVector3 v;
      point->Evaluate(v);
      const std::string exprs = " r= (" + point->x + " : " + point->y + " : " + point->z + ") ";
      if (owner == nullptr)
        SetStatusText(exprs);
      else if (!shift)
        SetStatusText(LoadString(203) + " r= (" + FormatGeneral(GlobalBodyPoint(owner, v).x, 3) +
                      " : " + FormatGeneral(GlobalBodyPoint(owner, v).y, 3) + " : " +
                      FormatGeneral(GlobalBodyPoint(owner, v).z, 3) + ")");
      else
        SetStatusText(LoadString(204) + exprs);
      T = LoadString(631) + " : " + point->PointName + " " +
          (owner && Model ? Model->FullNameOrNone(owner) : std::string());
    } else if (picked != nullptr) {
      T = Model ? Model->FullNameOrNone(picked) : picked->GetName();
      if (T.empty()) T = picked->GetName();
    }
    text1(T);
  }
  if (body != nullptr) {
    // Ctrl shows the body's origin, Shift the point in the body's axes and no key the point in
    // model axes.
    if (ctrl)
      SetStatusText(" rO=" + PositionText(body->Position));
    else {
      // The element views may draw in the body's own axes.
      const TVector3 global = PickedToModel(body, P);
      // Undoes the placement: the body's position is subtracted and the transposed rotation turns
      // the rest into body axes. An unrotated body at (1, 0, 0) shows the model point (3, 0, 0) as
      // (2, 0, 0).
      const TVector3 local = MulMTV(body->Rotation, VecDiff(global, body->Position));
      SetStatusText(LoadString(shift ? 204 : 203) + " r=" + PositionText(shift ? local : global));
    }
  }
}

// Runs just before the menu appears. PopupElement has to be set by then, which the right-button
// branch of PaintBoxMouseDown does before it opens the menu.
void TInpAnimationWindow::InpPopupMenuPopup() {
  miObjectMode->setChecked(FullView);
  miElementMode->setChecked(!FullView);
  miCanDrag->setChecked(CanDrag);
  // A railway vehicle's bodies are not dragged.
  miCanDrag->setVisible(Model == nullptr || Model->ObjectType != 1);
  // The topology item only over a body.
  Topology1->setVisible(dynamic_cast<TBody*>(PopupElement) != nullptr);
  auto* element = dynamic_cast<TGraphicElement*>(PopupElement);
  miFix->setVisible(element != nullptr);
  miFix->setChecked(element != nullptr && element->Fixed);
}

void TInpAnimationWindow::miFixClick() {
  if (auto* element = dynamic_cast<TGraphicElement*>(PopupElement)) {
    element->Fixed = !element->Fixed;
    // Qt has already flipped the mark; it is set from the element so that the two cannot drift
    // apart.
    miFix->setChecked(element->Fixed);
    if (Model) Model->SetChanged(true);
  }
}

void TInpAnimationWindow::miCanDragClick() {
  CanDrag = !CanDrag;
  miCanDrag->setChecked(CanDrag);
  if (CanDragChanged) CanDragChanged(CanDrag);
}

TInpAnimationWindow::~TInpAnimationWindow() = default;

void TInpAnimationWindow::SetSelectedElement(TBasicElement* Element) {
  // Choosing the same element again does nothing, not even a repaint. Null is let through so that
  // a selection can be cleared at any time.
  if (Element != nullptr && Element == SelectedElement) return;
  SelectedElement = Element;
  // The edit mode follows the element's class.
  if (dynamic_cast<TBody*>(Element))
    EditMode = 2;
  else if (dynamic_cast<TJoint*>(Element))
    EditMode = 3;
  else if (dynamic_cast<TInpGraphicObject*>(Element))
    EditMode = 1;
  else if (dynamic_cast<TBiLinkElement*>(Element))
    EditMode = 4;
  else if (dynamic_cast<TSubsystem*>(Element))
    EditMode = 6;
  FormPaint();
}

// The pointers into the old model are dropped first, and with them the undo entries, whose values
// belong to its joints. The base version comes last because it repaints, and by then the grid
// planes must be those of the new model.
void TInpAnimationWindow::SetModel(TVXSimpleObject* AModel) {
  UndoList.clear();
  DragBody = nullptr;
  DragRoot = nullptr;
  DragElement = nullptr;
  CurrentGraphicElement = nullptr;
  SelectedElement = nullptr;
  if (AModel) {
    std::vector<TObject*> grids;
    for (int32_t i = 0; i < AModel->Grids.Count(); ++i) grids.push_back(AModel->Grids.Get(i));
    SetGridFrameList(grids);
    // SetGridFrameList has just cleared the current plane; without a new one no click on the grid
    // would hit.
    if (!GridPlanes.empty()) SetGridFrame(&GridPlanes[0]);
  }
  TIAnimationWindow::SetModel(AModel);
}

void TInpAnimationWindow::SetEditMode(uint8_t Mode) {
  TakeEditMode(Mode);
  FormPaint();
}

// Changes the mode without a repaint, which SetEditMode adds. The joints are applied on entering
// mode 5 only, not when the mode is set to 5 again.
void TInpAnimationWindow::TakeEditMode(uint8_t Mode) {
  const uint8_t Old = EditMode;
  EditMode = Mode;
  // The whole model is shown where its joints put the bodies now.
  if (Mode == 5 && Old != 5 && Model != nullptr) Model->UpdateJointTransforms(nullptr);
}

// This and the setters below share one pattern: the view takes the value, then the model gets it
// and is marked changed, but only when it held another one. Setting a value the model already has
// therefore leaves it unmarked.
void TInpAnimationWindow::SetContourMode(uint8_t Mode) {
  TIAnimationWindow::SetContourMode(Mode);
  if (Model && Model->SelectionStyle != Mode) {
    Model->SetSelectionStyle(Mode);
    Model->SetChanged(true);
  }
}

void TInpAnimationWindow::SetGridIntensity(float Percent) {
  TIAnimationWindow::SetGridIntensity(Percent);
  if (Model && Model->AxesSaturation != Percent) {
    Model->SetAxesSaturation(Percent);
    Model->SetChanged(true);
  }
}

void TInpAnimationWindow::SetGridColor(TColorValue Color) {
  TIAnimationWindow::SetGridColor(Color);
  if (Model && TColorValue(Model->GridColor) != Color) {
    Model->SetGridColor(int32_t(Color));
    Model->SetChanged(true);
  }
}

void TInpAnimationWindow::SetBackColor(TColorValue Color) {
  TIAnimationWindow::SetBackColor(Color);
  if (Model && TColorValue(Model->BkgColor) != Color) {
    Model->SetBkgColor(int32_t(Color));
    Model->SetChanged(true);
    // Told only when the model's colour really changed, not on each call.
    if (BackColorChanged) BackColorChanged();
  }
}

void TInpAnimationWindow::SetAxisLength(int32_t Axis, double Fraction) {
  TIAnimationWindow::SetAxisLength(Axis, Fraction);
  // Axis numbers outside 1 to 3 do not reach the model.
  if (Model && Axis >= 1 && Axis <= 3 && Model->GetAxeLength(Axis) != Fraction) {
    Model->SetAxeLength(Axis, Fraction);
    Model->SetChanged(true);
  }
}

void TInpAnimationWindow::SetGridStep(double Step) {
  TIAnimationWindow::SetGridStep(Step);
  if (Model && Model->GridStep != Step) {
    Model->SetGridStep(Step);
    Model->SetChanged(true);
  }
}

bool TInpAnimationWindow::ModelIsOpen() const {
  if (Model == nullptr) return false;
  // The list holds top-level models, so a sub-model counts as open when the model at its root is.
  const TVXObject* root = Model->Root();
  return std::find(OpenModels.begin(), OpenModels.end(), root) != OpenModels.end();
}

bool TInpAnimationWindow::Selected(const TBasicElement* E) const {
  return E != nullptr && E == SelectedElement;
}

// Returns null when the body belongs to no model or has no picture, so callers have to allow for
// that. The model owns the result.
TInpGraphicObject* TInpAnimationWindow::BodyImage(const TBody* Body) const {
  TVXSimpleObject* M = Body ? Body->Model() : nullptr;
  if (M == nullptr) return nullptr;
  int32_t index = Body->GraphicIndex;
  // A wheelset body without its own image shows the model's wheelset image.
  if (index < 0 && (Body->Kind == 2 || Body->Kind == 4) && M->Bodies.Count() > 1)
    if (auto* second = dynamic_cast<TBody*>(M->Bodies.Element(1)); second && second->Kind == 3)
      index = second->GraphicIndex;
  // The index may be negative for "no picture" or lie past the end of the list, and both give
  // null.
  if (index < 0 || index >= M->GraphicObjects.Count()) return nullptr;
  return M->GraphicObjects.Object(index);
}

void TInpAnimationWindow::DrawScene() {
  if (BeforeDraw) BeforeDraw();
  if (NeedsModelWindow && !ModelIsOpen()) return;
  // Picking is off while the scene is built. The guard object turns it on again on every way out,
  // including the early returns below.
  SetPickEnabled(false);
  struct TEnablePick {
    TInpAnimationWindow* W;
    ~TEnablePick() { W->SetPickEnabled(true); }
  } enable{this};
  if (QWidget* host = OwnerForm ? OwnerForm : window(); host == nullptr) return;
  if (!BeginScene()) return;
  try {
    // While an element between two bodies is inserted, every body is drawn
    // where it stands, so that a click reaches any of them.
    const bool linking = LinkInsertRunning();
    // Linking is tested before the edit mode, so an element view gives way to the whole model
    // until the insertion ends.
    if (Model && (SelectedElement != nullptr || EditMode == 5 || FullView || linking)) {
      if (FullView || linking) {
        DrawObject(Model);
      } else {
        // SetEditMode and SetSelectedElement can be called apart, so the mode may not fit the
        // selection. Each view casts without testing the result, and the check here keeps it from
        // running on an element of another class.
        switch (EditMode) {
          case 1:
            if (dynamic_cast<TInpGraphicObject*>(SelectedElement)) DrawGraphicObjectView();
            break;
          case 2:
            if (dynamic_cast<TBody*>(SelectedElement)) DrawBodyView();
            break;
          case 3:
            if (dynamic_cast<TJoint*>(SelectedElement)) DrawJointView();
            break;
          case 4:
            if (dynamic_cast<TBiLinkElement*>(SelectedElement)) DrawLinkView();
            break;
          case 5:
            DrawObject(Model);
            break;
          case 6:
            if (dynamic_cast<TSubsystem*>(SelectedElement)) DrawSubsystemView();
            break;
          default:
            break;
        }
      }
    }
    // Before the grid: a grid line along an axis must not hide the axis.
    DrawPickableAxes();
    DrawGrid();
    // Reached only when the whole frame was drawn, so the next failure starts a new sequence and
    // is logged again.
    DrawErrorsLogged = 0;
  } catch (const std::exception& e) {
    // The frame stays alive; the first failure of a sequence is logged so that
    // an empty view has a reason.
    if (DrawErrorsLogged++ == 0) {
      LastDrawError = e.what();
      qWarning("3D view: drawing failed: %s", e.what());
    }
  }
  // Stands after the catch so that EndScene closes what BeginScene opened even when drawing threw.
  EndScene();
}

// Draws the scene picture, bodies, joints and forces, then calls itself for each sub-model. A
// model without an owner has to be in OpenModels when the view needs a model window; a sub-model
// has an owner and passes.
void TInpAnimationWindow::DrawObject(TVXSimpleObject* Object) {
  if (Object == nullptr) return;
  if (Object->Owner == nullptr &&
      std::find(OpenModels.begin(), OpenModels.end(), Object) == OpenModels.end() &&
      NeedsModelWindow)
    return;
  // Only the view's own model is handled here; the scene of a sub-model is drawn by
  // DrawSubsystemScene, which applies its placement.
  if (Object == Model && Model->SceneIndex >= 0 &&
      Model->SceneIndex < Model->GraphicObjects.Count())
    DrawGraphicObject(Model->GraphicObjects.Object(Model->SceneIndex), Identity(), TVector3{},
                      false, false, Base0);
  for (int32_t i = 0; i < Object->Bodies.Count(); ++i)
    if (auto* B = dynamic_cast<TBody*>(Object->Bodies.Element(i))) DrawBody(B);
  for (int32_t i = 0; i < Object->Joints.Count(); ++i) {
    auto* J = dynamic_cast<TJoint*>(Object->Joints.Element(i));
    if (J == nullptr) continue;
    if (FullView && ShowJoints && Object == Model && J->Body1 != nullptr) {
      const TVector3 p = GlobalBodyPoint(J->Body1, J->JointPoint);
      DrawPoint(p, J, J == Model->LastChanged ? IconLastJoint : IconJoint);
    }
    if (J->Kind == 5) DrawJoint(J, false);
    // Cut joints get their extra picture only while joints are being edited.
    if (EditMode == 3 && J->Cut && J->Kind >= 0 && J->Kind <= 4) DrawCutJointImage(J, Object);
    if (J->IsExternalLink() && J->ConnectionPoint == nullptr && !J->IsLinkComplete() &&
        J->Body1 != nullptr)
      DrawPoint(GlobalBodyPoint(J->Body1, J->JointPoint), J, IconExternal);
  }
  if (FullView && ShowGeneralForces && Object == Model)
    for (int32_t i = 0; i < Object->AFrcs.Count(); ++i)
      if (auto* F = dynamic_cast<TBiLinkElement*>(Object->AFrcs.Element(i))) {
        // A force that links outside the model has no second body here to carry the icon, so its
        // first body does.
        TBody* on = F->IsExternalLink() ? F->Body1 : F->GetBody2();
        if (on != nullptr) DrawPoint(GlobalBodyPoint(on, F->PointVector[1]), F, IconGeneralForce);
      }
  for (int32_t i = 0; i < Object->SFrcs.Count(); ++i) {
    auto* S = dynamic_cast<TSpecialFrc*>(Object->SFrcs.Element(i));
    if (S == nullptr || S->Body1 == nullptr) continue;
    if (FullView && ShowSpecialForces && Object == Model) {
      const TVector3 at = GlobalBodyPoint(S->Body1, S->PointVector[0]);
      if (dynamic_cast<TComboFriction*>(S->Data.get()))
        DrawPoint(at, S, IconFriction);
      else if (dynamic_cast<TGearingFRC*>(S->Data.get()))
        DrawPoint(at, S, IconGear);
    }
    if (auto* L = SpringData(S)) {
      // The force counts as selected when it or the graphic object that shows it is the selection.
      bool sel = Selected(S);
      if (S->GraphicIndex >= 0 && S->GraphicIndex < Object->GraphicObjects.Count() &&
          Selected(Object->GraphicObjects.Object(S->GraphicIndex)))
        sel = true;
      // Without a picture of its own the spring is not drawn as a joint, yet its lines and frames
      // below can still appear.
      if (S->GraphicIndex >= 0) DrawJoint(L, sel);
      if (ShowLinearForces) DrawLinearForce(L);
    }
  }
  for (TElementList* L : {&Object->BFrcs, &Object->LFrcs, &Object->AFrcs})
    for (int32_t i = 0; i < L->Count(); ++i) {
      auto* F = dynamic_cast<TBiLinkElement*>(L->Element(i));
      if (F == nullptr) continue;
      bool sel = Selected(F);
      if (F->GraphicIndex >= 0 && F->GraphicIndex < Object->GraphicObjects.Count() &&
          Selected(Object->GraphicObjects.Object(F->GraphicIndex)))
        sel = true;
      DrawJoint(F, sel);
      if (auto* L = dynamic_cast<TLFrc*>(F); L != nullptr && ShowLinearForces) DrawLinearForce(L);
    }
  // The scene of the sub-model comes first, then its contents; the recursion repeats this for
  // models nested deeper.
  for (const auto& [sub, kind] : Object->SubsystemObjects()) {
    (void)kind;
    DrawSubsystemScene(sub);
    DrawObject(sub);
  }
}

void TInpAnimationWindow::DrawSubsystemScene(TVXSimpleObject* Sub) {
  // An included model's scene picture stands where the sub-model is placed;
  // a click on it picks the base.
  if (Sub == nullptr || Sub->SceneIndex < 0 || Sub->SceneIndex >= Sub->GraphicObjects.Count())
    return;
  DrawGraphicObject(Sub->GraphicObjects.Object(Sub->SceneIndex), Sub->Rotation, Sub->Position,
                    false, false, Base0);
}

void TInpAnimationWindow::DrawCutJointImage(TJoint* J, TVXSimpleObject* Object) {
  TBody* first = J->Body1;
  TBody* second = J->GetBody2();
  auto inModel = [&](const TBody* B) { return B == Base0 || (B && B->Model() == Object); };
  // Both bodies must belong to this model or be the base, and they must differ; otherwise there is
  // no frame in which to place the second one.
  if (!inModel(first) || !inModel(second) || first == second) return;
  J->ComposeInitialTransform();
  TMatrix3 M = J->Rotation;
  TVector3 p = J->Translation;
  // The joint gives x = M y + p. Solved for y this is the transposed M times x, minus the
  // transposed M times p, which is what the block computes. With M the identity and p = (0, 0, 2),
  // the new shift is (0, 0, -2).
  if (second == Base0) {
    // The base stays: the first body is shown where the inverse frame puts it.
    std::swap(first, second);
    TMatrix3 T;
    MatTransposeTo(T, M);
    M = T;
    p = VecScaled(MulMV(T, p), -1);
  }
  TInpGraphicObject* image = BodyImage(second);
  // The placement is built upon the first body, so that body must be settled itself unless it is
  // the base.
  if (image == nullptr || (first != Base0 && !first->Settled)) return;
  const TMatrix3 R0 = first == Base0 ? Object->Rotation : first->Rotation;
  const TVector3 r0 = first == Base0 ? Object->Position : first->Position;
  // Where the cut joint would put the second body, as a wire picture that
  // picks the joint; then the body where the tree puts it.
  const int32_t solid = Solid;
  Solid = 0;
  DrawGraphicObject(image, MulMM(R0, M), VecSum(r0, MulMV(R0, p)), false, true, J);
  Solid = solid;
  DrawGraphicObject(image, second->Rotation, second->Position, false, true, second);
}

void TInpAnimationWindow::DrawBody(TBody* Body) {
  // name is what a click on the picture returns; it starts as the body and may be replaced by the
  // object that holds it.
  TBasicElement* name = Body;
  // A body of an included subsystem picks that subsystem's object below the
  // view's model, unless a form picks bodies.
  if (Body->Model() != Model && !OnElementPick) {
    TBasicElement* o = Body->Model();
    // Climbs the owners and stops at the object that belongs directly to the view's model. A click
    // on a body nested two models deep thus picks the outermost included object, not one in
    // between.
    while (o != nullptr && o->Owner != nullptr && o->Owner != Model &&
           TBasicElement::GetModelObject(o->Owner) != Model)
      o = o->Owner;
    if (o != nullptr) name = o;
  }
  // An unsettled body shows neither its picture nor its points nor its centre of mass.
  if (!Body->Settled) return;
  TInpGraphicObject* image = BodyImage(Body);
  bool axes = false, selected = false;
  if (image != nullptr && Selected(image)) axes = selected = true;
  // A selected joint that is not cut highlights both bodies it connects and shows their axes.
  if (auto* J = dynamic_cast<TJoint*>(SelectedElement);
      J && !J->Cut && (J->Body1 == Body || J->GetBody2() == Body))
    axes = selected = true;
  if (Selected(name)) selected = true;
  DrawGraphicObject(image, Body->Rotation, Body->Position, selected, axes, name);
  if (ConnectionPointMode || (OnElementPick && ShowConnectionPoints)) DrawPointList(Body, true);
  if (ShowCentresOfMass && Body->BodyData)
    DrawPoint(GlobalBodyPoint(Body, Body->BodyData->Center), Body, IconCentre);
}

// Points are stored in body axes. Global turns them into model axes for the whole model; the body
// view passes false because it draws in the body's own axes.
void TInpAnimationWindow::DrawPointList(TBody* Body, bool Global) {
  auto place = [&](const TVector3& P) { return Global ? GlobalBodyPoint(Body, P) : P; };
  for (int32_t i = 0; i < Body->ContactPoints.Count(); ++i)
    if (auto* P = dynamic_cast<TVX3DPoint*>(Body->ContactPoints.Get(i))) {
      TVector3 v;
      P->Evaluate(v);
      DrawPoint(place(v), P, IconBodyPoint);
    }
  for (int32_t i = 0; i < Body->OrientedPoints.Count(); ++i)
    if (auto* P = dynamic_cast<TVX3DOrientedPoint*>(Body->OrientedPoints.Get(i))) {
      TVector3 v;
      P->Evaluate(v);
      // An oriented point carries its own frame, which has to be turned with the body as its place
      // is.
      const TMatrix3 R = Global ? MulMM(Body->Rotation, P->Orientation) : P->Orientation;
      DrawOrientedPoint(place(v), R, IconBodyPoint, P);
    }
}

void TInpAnimationWindow::DrawGraphicObjectView() {
  auto* G = dynamic_cast<TInpGraphicObject*>(SelectedElement);
  // Each element picks itself; the current one is highlighted and shows its
  // vertices or numbered points.
  const TVector3 scene = VecScaled(VecDiff(G->Position, SceneOrigin), 1 / CharacteristicSize);
  TGraphicElement* current = nullptr;
  for (auto& E : G->Elements) {
    const bool isCurrent = E.get() == CurrentGraphicElement;
    if (isCurrent) current = E.get();
    // The flag belongs to the model, so it is raised for this one drawing and then given back its
    // former value.
    const bool h = E->Highlighted;
    E->Highlighted = h || isCurrent;
    DrawElementOrObject(E.get(), G->Rotation, scene, E.get(), false);
    E->Highlighted = h;
  }
  if (current == nullptr) return;
  if (current->Kind == gekPolygon) {
    if (const auto* p = std::get_if<IPolRec>(&current->Params))
      for (size_t i = 0; i < p->Vertices.size(); ++i) {
        TVector3 v;
        // The vertices of a polygon are texts that may hold expressions, so the element's
        // evaluator works out each coordinate before it is turned and shifted.
        for (int k = 0; k < 3; ++k)
          v[k] = double(current->Evaluator().EvaluateText(p->Vertices[i].Coord[size_t(k)]));
        // One shared point object stands for all vertices, so its number has to be set right
        // before each one is drawn.
        SinglePoint().Index = int32_t(i);
        DrawPoint(VecSum(G->Position, MulMV(G->Rotation, ElementToObject(current, v))),
                  &SinglePoint(), -1);
      }
  } else if (current->Kind == gekAsc) {
    DrawGraphicElementPoints(current, G);
  }
}

void TInpAnimationWindow::DrawGraphicElementPoints(TGraphicElement* Element,
                                                   TInpGraphicObject* Object) {
  const auto* p = std::get_if<IAscRec>(&Element->Params);
  if (p == nullptr) return;
  for (size_t i = 0; i < p->Vertices.size(); ++i) {
    // The shared single point carries the number of the point drawn.
    SinglePoint().Index = int32_t(i);
    DrawPoint(
        VecSum(Object->Position, MulMV(Object->Rotation, ElementToObject(Element, p->Vertices[i]))),
        &SinglePoint(), -1);
  }
}

void TInpAnimationWindow::DrawBodyView() {
  auto* B = dynamic_cast<TBody*>(SelectedElement);
  // The body in its own axes: its placement is set aside while it is drawn.
  const TVector3 p = B->Position;
  const TMatrix3 r = B->Rotation;
  // With a zero position and no rotation, anything that asks for the body's placement gets its own
  // axes. The guard below puts the real placement back even when drawing throws, since DrawScene
  // catches the exception and the model lives on.
  B->Position = TVector3{};
  B->Rotation = Identity();
  struct TRestore {
    TBody* B;
    TVector3 P;
    TMatrix3 R;
    ~TRestore() {
      B->Position = P;
      B->Rotation = R;
    }
  } restore{B, p, r};
  DrawGraphicObject(BodyImage(B), Identity(), TVector3{}, false, false, B);
  DrawPointList(B, false);
  if (B->BodyData) DrawPoint(B->BodyData->Center, B, IconCentre);
}

void TInpAnimationWindow::DrawJointView() {
  auto* J = dynamic_cast<TJoint*>(SelectedElement);
  TBody* b1 = J->Body1;
  TBody* b2 = J->GetBody2();
  if (b1 == b2 || b1 == nullptr || b2 == nullptr) return;
  // A joint of kind 5 shows both bodies where they stand now, without a fixed frame.
  if (J->Kind == 5) {
    DrawGraphicObject(BodyImage(b1), b1->Rotation, b1->Position, false, true, b1);
    DrawGraphicObject(BodyImage(b2), b2->Rotation, b2->Position, false, true, b2);
    DrawJoint(J, false);
    return;
  }
  // The second body placed relative to the first as the joint's initial
  // coordinates place it.
  TBody* fixed = b1;
  TBody* moved = b2;
  // The base is kept fixed when it is the second body, and a negative direction makes the second
  // body the fixed one too. PickedToModel repeats this choice, so the two have to be changed
  // together.
  if (b2 == Base0 || J->Direction < 0) std::swap(fixed, moved);
  TMatrix3 fixedT;
  MatTransposeTo(fixedT, fixed->Rotation);
  // The placement of one body seen from the other: with two unrotated bodies, the fixed at (1, 0,
  // 0) and the moved at (1, 0, 3), t is (0, 0, 3).
  const TMatrix3 R = MulMM(fixedT, moved->Rotation);
  const TVector3 t = MulMTV(fixed->Rotation, VecDiff(moved->Position, fixed->Position));
  if (fixed == Base0) {
    if (Model->SceneIndex >= 0 && Model->SceneIndex < Model->GraphicObjects.Count())
      DrawGraphicObject(Model->GraphicObjects.Object(Model->SceneIndex), Identity(), TVector3{},
                        false, false, Base0);
  } else {
    DrawGraphicObject(BodyImage(fixed), Identity(), TVector3{}, false, true, fixed);
  }
  if (moved != Base0) DrawGraphicObject(BodyImage(moved), R, t, false, true, moved);
}

void TInpAnimationWindow::DrawLinkView() {
  auto* E = dynamic_cast<TBiLinkElement*>(SelectedElement);
  TBody* b1 = E->Body1;
  TBody* b2 = E->GetBody2();
  // Also leaves when both are null, as there is nothing to show.
  if (b1 == b2) return;
  // The bodies are drawn at their stored placements, so the joints are applied first.
  Model->UpdateJointTransforms(nullptr);
  for (TBody* B : {b1, b2}) {
    if (B == nullptr) continue;
    if (B == Base0) {
      if (Model->SceneIndex >= 0 && Model->SceneIndex < Model->GraphicObjects.Count())
        DrawGraphicObject(Model->GraphicObjects.Object(Model->SceneIndex), Identity(), TVector3{},
                          false, false, Base0);
      continue;
    }
    DrawGraphicObject(BodyImage(B), B->Rotation, B->Position, false, true, B);
    if (ShowConnectionPoints) DrawPointList(B, true);
  }
  if (auto* C = dynamic_cast<TContFrc*>(E)) DrawContactGeometry(C);
  // A special force draws its own symbols, and the steps for ordinary links below are left out.
  if (auto* S = dynamic_cast<TSpecialFrc*>(E)) {
    DrawSpecialForce(S);
    return;
  }
  if (dynamic_cast<TAFrc*>(E) != nullptr) {
    TBody* on = E->IsExternalLink() ? b1 : b2;
    if (on != nullptr) DrawPoint(GlobalBodyPoint(on, E->PointVector[1]), E, IconGeneralForce);
  }
  DrawJoint(E, true);
  if (auto* L = dynamic_cast<TLFrc*>(E)) DrawLinearForce(L);
}

void TInpAnimationWindow::DrawContactGeometry(TContFrc* Force) {
  TBasicContact* G = Force->Geometry.get();
  TBody* b1 = Force->Body1;
  TBody* b2 = Force->GetBody2();
  if (G == nullptr || b1 == nullptr) return;
  // Points on the base, or without a body, are in model axes already and are used unchanged.
  auto on = [](const TBody* B, const TVector3& P) {
    return B == nullptr || B == Base0 ? P : GlobalBodyPoint(B, P);
  };
  const TMatrix3 R1 = b1 == Base0 ? Identity() : b1->Rotation;
  const int32_t kind = G->ContactKind();
  if (auto* P = dynamic_cast<TContPlanePoint*>(G))
    for (int32_t i = 0; i < P->Points.Count(); ++i)
      if (TVX3DPoint* pt = P->Point(i)) {
        TVector3 v;
        pt->Evaluate(v);
        DrawPoint(on(b1, v), pt, IconBodyPoint);
      }
  // A contact of the Z-points kind shows its points but no normal.
  if (auto* P = dynamic_cast<TPlaneContact*>(G); P != nullptr && kind != ContactType::ZPoints)
    if (TAVector* normal = P->UpdateNormalVector()) DrawVector(normal, Force);
  // The casts below are static, so they depend on ContactKind naming the real class of the
  // geometry.
  switch (kind) {
    case ContactType::PlaneCircle: {
      auto* C = static_cast<TContPlaneCircle*>(G);
      if (TAVector* normal = ShowNormal(C)) DrawVector(normal, Force);
      DrawCircle(on(b1, C->SphereCenter), MulMV(R1, C->CircleNormal), Model, C->SphereRadius);
      break;
    }
    case ContactType::PlaneSphere: {
      auto* C = static_cast<TContPlaneSphere*>(G);
      DrawSphere(on(b1, C->SphereCenter), Model, C->SphereRadius);
      break;
    }
    case ContactType::SphereSphere: {
      auto* C = static_cast<TContSphereSphere*>(G);
      DrawSphere(on(b1, C->Sphere1Center), Model, C->Sphere1Radius);
      // A second body outside the model has no place here, so its sphere is left out.
      if (b2 != nullptr && b2 != External)
        DrawSphere(on(b2, C->Sphere2Center), Model, C->Sphere2Radius);
      break;
    }
    case ContactType::ZSphere: {
      auto* C = static_cast<TContZSphere*>(G);
      DrawSphere(on(b1, C->SphereCenter), Model, C->SphereRadius);
      break;
    }
    default:
      break;
  }
  // A surface given by an expression stands at the second body's position.
  if (auto* S = dynamic_cast<TSurfaceFunction*>(G);
      S != nullptr && S->FunctionType == SurfaceFunction::Expression && b2 != nullptr &&
      b2 != External)
    DrawSurface(b2 == Base0 ? TVector3{} : b2->Position, S->FunctionText, Model);
}

TLFrc* TInpAnimationWindow::SpringData(TSpecialFrc* Force) {
  auto* L = dynamic_cast<TLFrc*>(Force->Data.get());
  // Null means the force's data is not a linear force, and callers then choose another drawing.
  // Otherwise the fields of the data are overwritten at each call, so they follow the force; the
  // result still belongs to Force.
  if (L == nullptr) return nullptr;
  // The data is drawn as a link of the force's bodies and points.
  L->Body1 = Force->Body1;
  L->Body2 = Force->Body2;
  L->ExternalLink = Force->ExternalLink;
  L->ConnectionPoint = Force->ConnectionPoint;
  L->GraphicIndex = Force->GraphicIndex;
  L->PointVector = Force->PointVector;
  return L;
}

void TInpAnimationWindow::DrawSpecialForce(TSpecialFrc* Force) {
  TBody* b1 = Force->Body1;
  TBody* b2 = Force->GetBody2();
  // The second end is drawn only for a body that is present and lies in the model.
  const bool second = b2 != nullptr && b2 != External;
  auto vector = [&](TAVector* V) {
    if (V != nullptr) DrawVector(V, Force);
  };
  if (auto* F = dynamic_cast<TComboFriction*>(Force->Data.get())) {
    vector(ShowAxis(F, 1));
    if (F->Flat || F->Clearance) vector(ShowAxis(F, 2));
    if (b1 != nullptr) DrawPoint(GlobalBodyPoint(b1, Force->PointVector[0]), Force, IconBodyPoint);
    if (second) DrawPoint(GlobalBodyPoint(b2, Force->PointVector[1]), Force, IconBodyPoint);
  } else if (auto* C = dynamic_cast<TCamForce*>(Force->Data.get())) {
    if (b1 != nullptr) {
      vector(ShowAxis(C, 1));
      // The profile in its frame, ten lines per profile point.
      TVector3 origin;
      TMatrix3 R;
      C->GetProfilePlacement(origin, R, true);
      // The lines of DrawCurve set no name themselves, so the force is named here to make a click
      // on the profile pick it.
      View->PassName(Force);
      // A profile with 12 points is drawn in 120 segments and a closing line.
      DrawCurve(C->Profile.get(), origin, 10 * C->Profile->Count(), R);
    }
    if (second) {
      if (C->Contact == 2) vector(ShowAxis(C, 2));
      DrawPoint(GlobalBodyPoint(b2, Force->PointVector[1]), Force, IconCamPoint);
    }
  } else if (auto* G = dynamic_cast<TGearingFRC*>(Force->Data.get())) {
    vector(ShowAxis(G, 1));
    vector(ShowAxis(G, 2));
    if (b1 != nullptr && second) {
      // The radii are brought up to date before they are read; a radius of zero draws no circle.
      UpdateRadii(G);
      if (G->Value1 != 0)
        DrawCircle(GlobalBodyPoint(b1, Force->PointVector[0]), MulMV(b1->Rotation, G->E1), Model,
                   G->Value1);
      if (G->Value2 != 0)
        DrawCircle(GlobalBodyPoint(b2, Force->PointVector[1]), MulMV(b2->Rotation, G->E2), Model,
                   G->Value2);
    }
  } else if (TLFrc* L = SpringData(Force)) {
    DrawJoint(L, true);
    DrawLinearForce(L);
  }
}

void TInpAnimationWindow::DrawSubsystemView() {
  auto* S = dynamic_cast<TSubsystem*>(SelectedElement);
  Model->UpdateJointTransforms(nullptr);
  // When the subsystem holds no model of this class, the result is null and both calls below do
  // nothing.
  auto* Sub = dynamic_cast<TVXSimpleObject*>(S->GetHeldObject());
  DrawSubsystemScene(Sub);
  DrawObject(Sub);
}

// --- picking, selection and dragging ------------------------------------------------

TBasicElement* TInpAnimationWindow::PickAt(int32_t X, int32_t Y) {
  TVector3 P;
  return TAnimationWindow::PickAt(X, Y, P, GridFrame);
}

// The first list in Coordinates holds all joint values; after it comes one list of twelve numbers
// per body, three for the position and nine for the rotation. Without a model the entry stays
// empty, which PutCoordinates refuses.
TInpAnimationWindow::TUndoEntry TInpAnimationWindow::TakeCoordinates() const {
  TUndoEntry E;
  if (Model == nullptr) return E;
  std::vector<double> c;
  for (double* v : JointCoordinates(Model)) c.push_back(*v);
  E.Coordinates.push_back(c);
  StructureOf(Model, E.Structure, E.Names);
  for (int32_t i = 0; i < Model->Bodies.Count(); ++i)
    if (auto* B = dynamic_cast<TBody*>(Model->Bodies.Element(i))) {
      std::vector<double> b(B->Position.Data(), B->Position.Data() + 3);
      for (int k = 0; k < 9; ++k) b.push_back(B->Rotation[k]);
      E.Coordinates.push_back(b);
    }
  return E;
}

// Puts a saved state back and tells whether it did. The structure is compared before anything is
// written, so a refused entry leaves the model untouched.
bool TInpAnimationWindow::PutCoordinates(const TUndoEntry& Entry) {
  if (Model == nullptr || Entry.Coordinates.empty()) return false;
  // Values of another structure would land in other joints.
  std::vector<const void*> Items;
  std::vector<std::string> Names;
  StructureOf(Model, Items, Names);
  if (Items != Entry.Structure || Names != Entry.Names) return false;
  const std::vector<double*> c = JointCoordinates(Model);
  for (size_t i = 0; i < c.size() && i < Entry.Coordinates[0].size(); ++i)
    *c[i] = Entry.Coordinates[0][i];
  // The values alone do not move a joint; its transformation has to be composed from them again.
  for (TJoint* J : PlacingJoints(Model)) J->ComposeInitialTransform();
  // List 0 held the joint values, so the bodies start at 1. The walk over the bodies is the one in
  // TakeCoordinates, which makes the lists line up.
  size_t k = 1;
  for (int32_t i = 0; i < Model->Bodies.Count() && k < Entry.Coordinates.size(); ++i)
    if (auto* B = dynamic_cast<TBody*>(Model->Bodies.Element(i))) {
      const std::vector<double>& b = Entry.Coordinates[k++];
      for (int j = 0; j < 3; ++j) B->Position[j] = b[size_t(j)];
      for (int j = 0; j < 9; ++j) B->Rotation[j] = b[size_t(3 + j)];
    }
  return true;
}

// The branches are tried in a fixed order: zoom, menu, the three kinds of insertion, empty space,
// axis, element view, and last selection with a possible body drag. Each of the earlier ones
// returns, so an insertion in progress keeps a click from selecting or dragging.
void TInpAnimationWindow::PaintBoxMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Mods,
                                            int X, int Y) {
  // The model window's state (an insertion just started) before the click.
  if (BeforeDraw) BeforeDraw();
  FocusKeyInput();
  const bool special =
      ZoomPointMode || (Mods.testFlag(Qt::AltModifier) && Mods.testFlag(Qt::ShiftModifier));
  if (special) {
    TAnimationWindow::PaintBoxMouseDown(Button, Mods, X, Y);
    return;
  }
  // Without a model window nothing is picked: a click only moves the camera.
  const bool canPick = (Model && ModelIsOpen()) || !NeedsModelWindow;
  if (Button == Qt::RightButton) {
    // The element under the cursor decides the menu's items.
    TVector3 P;
    PopupElement = canPick ? TAnimationWindow::PickAt(X, Y, P, GridFrame) : nullptr;
    // The base and the axes have no menu entries of their own and count as empty space.
    if (PopupElement == Base0 || dynamic_cast<TAxisElement*>(PopupElement)) PopupElement = nullptr;
    if (PopupElement != nullptr && !FullView) ElementViewClick(Button, PopupElement, P);
    if (PopupMenu) {
      PopupMenuPopup();
      PopupMenu->popup(PaintBox ? PaintBox->mapToGlobal(QPoint(X, Y)) : QPoint(X, Y));
    }
    return;
  }
  // Taken at the press, for the comparison in InpMouseMove and for the pending pick in
  // ElementViewClick.
  LastMouseX = X;
  LastMouseY = Y;
  DragBody = nullptr;
  DragRoot = nullptr;
  DragMoved = false;
  if (InsertMode && InsertTemplateModel)
    if (TVXSimpleObject* T = InsertTemplateModel(); T != nullptr && Model != nullptr) {
      TVector3 P;
      TAnimationWindow::PickAt(X, Y, P, GridFrame);
      // A miss is reported in the status bar and the insertion goes on, so the user can click
      // again.
      if (GridFrame == nullptr || !GridFrame->Hit) {
        SayGridNotHit(false);
        return;
      }
      P = GridFrame->HitPoint;
      if (!Mods.testFlag(Qt::ControlModifier)) SnapToGrid(P);
      TBody* B = InsertTemplateBody(Model, T, P);
      if (OnTemplateInserted) OnTemplateInserted(B);
      FormPaint();
      return;
    }
  if (TDragElement* D = PendingDragObject()) {
    DragObjectClick(D, Mods, X, Y);
    return;
  }
  if (InsertMode && InsertLink != nullptr) {
    InsertClick(Mods, X, Y);
    return;
  }
  TVector3 P;
  // When nothing may be picked, null leads into the branch below and the press moves the camera.
  TBasicElement* picked = canPick ? TAnimationWindow::PickAt(X, Y, P, GridFrame) : nullptr;
  if (picked == nullptr || picked == Base0) {
    Dragging = true;
    return;
  }
  if (auto* axis = dynamic_cast<TAxisElement*>(picked)) {
    // The grid plane across the axis: X gives Y-Z (1), Y Z-X (2), Z X-Y (0).
    const size_t plane = size_t(axis->Axis % 3);
    if (!InsertMode && plane < GridPlanes.size()) {
      SetGridFrame(&GridPlanes[plane]);
      FormPaint();
    }
    return;
  }
  if (!FullView) {
    ElementViewClick(Button, picked, P);
    return;
  }
  // OnElementPick is called from InpMouseUp, not here, because a press cannot yet be told from the
  // start of a drag.
  if (OnElementPick) {
    // A click offers the element to the form; a press that drags drags.
    PendingPickAt(picked, X, Y);
  } else if (PickHandler && dynamic_cast<TVX3DPoint*>(picked)) {
    PickHandler(picked);
    return;
  } else if (OnSelectElement) {
    OnSelectElement(picked);
  }
  auto* body = dynamic_cast<TBody*>(picked);
  // A body of a sub-model is not dragged from here. The plane must have been hit because the whole
  // drag is measured within it.
  if (CanDrag && body != nullptr && body->Model() == Model && GridFrame && GridFrame->Hit) {
    // Taken before anything moves, as both CancelDrag and the undo entry return to this state.
    FDragStart = TakeCoordinates();
    // The drag adds the way covered in the plane to the starting point, so the body does not jump
    // to the cursor at the first move.
    DragPlaneStart = GridFrame->HitPoint;
    // A chain that hangs on a body with its own joint moves as a whole
    // through that joint's translation; otherwise the clicked point is
    // pulled through the coordinates of the joints between it and the base.
    DragRoot = FindChainRootBody(body);
    if (DragRoot != nullptr) {
      DragBody = DragRoot;
      DragObjectStart = DragRoot->Position;
    } else {
      DragBody = body;
      DragObjectStart = GlobalBodyPoint(body, P);
      SetDragAnchor(body, DragObjectStart);
      if (PaintBox) {
        PaintBox->setCursor(Qt::ForbiddenCursor);
        FNoCursor = true;
      }
    }
  }
}

TVector3 TInpAnimationWindow::PickedToModel(TBasicElement* Picked, const TVector3& P) const {
  // The pick gives a body's point in its axes at its placement; the point as
  // drawn is that placement applied again.
  TVector3 drawn = P;
  if (auto* body = dynamic_cast<TBody*>(Picked)) drawn = GlobalBodyPoint(body, P);
  if (FullView) return drawn;
  // Element views draw in the axes of one body: the body view in the body's,
  // the joint view in those of the joint's fixed body.
  TBody* frame = nullptr;
  if (EditMode == 2) {
    frame = dynamic_cast<TBody*>(SelectedElement);
  } else if (auto* J = dynamic_cast<TJoint*>(SelectedElement); EditMode == 3 && J && J->Kind != 5) {
    frame = J->Body1;
    if (J->GetBody2() == Base0 || J->Direction < 0) frame = J->GetBody2();
  }
  if (frame == nullptr || frame == Base0) return drawn;
  // In the body view of an unrotated body at (1, 0, 0), a click on its point (2, 0, 0) is drawn at
  // (2, 0, 0). The pick takes the placement off and gives (1, 0, 0); the first step restores (2,
  // 0, 0), and this one yields the model point (3, 0, 0).
  return GlobalBodyPoint(frame, drawn);
}

// Handles a click in an element view. Numbered points go to the pick handler, outside links are
// marked in connection mode, graphic elements become current and may be dragged, and what is left
// can yield a point on the element.
void TInpAnimationWindow::ElementViewClick(Qt::MouseButton Button, TBasicElement* Picked,
                                           const TVector3& P) {
  if (Picked == &SinglePoint()) {
    if (PickHandler) PickHandler(Picked);
    return;
  }
  auto* link = dynamic_cast<TBiLinkElement*>(Picked);
  if (ConnectionPointMode && link != nullptr && link->IsExternalLink()) {
    link->SetSelected(true);
    FormPaint();
    return;
  }
  if (auto* element = dynamic_cast<TGraphicElement*>(Picked)) {
    if (Button == Qt::LeftButton) {
      CurrentGraphicElement = element;
      // Needs the plane hit as well, since InpMouseMove shifts the element by the way covered in
      // that plane.
      if (CanDrag && element->IsMovable() && GridFrame && GridFrame->Hit) {
        DragElement = element;
        FElementPlaneStart = GridFrame->HitPoint;
        FElementStart = element->Origin;
      } else if (PaintBox) {
        // Cannot be moved: the "no" cursor until the button is released.
        PaintBox->setCursor(Qt::ForbiddenCursor);
        FNoCursor = true;
      }
    }
    // The graphic element form takes it when open, else the model window.
    if (OnElementPick)
      OnElementPick(Picked);
    else if (OnSelectElement)
      OnSelectElement(Picked);
    FormPaint();
    return;
  }
  // In connection mode either button takes a body's point; otherwise only the right one does, and
  // a left click goes on to the point handler below.
  if (dynamic_cast<TVX3DPoint*>(Picked) && (Button == Qt::RightButton || ConnectionPointMode)) {
    if (PickHandler) PickHandler(Picked);
    return;
  }
  if (Button != Qt::LeftButton) return;
  if (PointOnElementHandler) {
    // The point is made with new and handed to the handler, which has to free it.
    PointOnElementHandler(new TVisualPoint(PickedToModel(Picked, P), Picked));
    return;
  }
  // Without a point handler a two-body form still takes the body clicked,
  // at the release.
  if (OnElementPick) PendingPickAt(Picked, LastMouseX, LastMouseY);
}

// InpMouseUp offers the element only when the release is close enough to this place.
void TInpAnimationWindow::PendingPickAt(TBasicElement* Element, int X, int Y) {
  FPendingPick = Element;
  FPendingPickX = X;
  FPendingPickY = Y;
}

// Null cancels a running insertion. For an element the prompts are left alone, so the caller fills
// InsertPrompts itself, one text per click still to come.
void TInpAnimationWindow::BeginLinkInsert(TBiLinkElement* Element) {
  InsertLink = Element;
  InsertStep = 0;
  if (Element == nullptr) InsertPrompts.clear();
  SetInsertMode(Element != nullptr);
}

// Sets one end of the link and returns the new step: 0 becomes 1 after the first body and 1
// becomes 2 after the second. A refused click returns Step unchanged, with the link and the
// prompts as they were, so the same end is asked for again.
int32_t TInpAnimationWindow::PlaceLinkEnd(TBiLinkElement* Link, int32_t Step,
                                          std::vector<std::string>& Prompts,
                                          Qt::KeyboardModifiers Mods, int X, int Y) {
  TVector3 P;
  TBasicElement* picked = TAnimationWindow::PickAt(X, Y, P, GridFrame);
  if (dynamic_cast<TAxisElement*>(picked)) picked = nullptr;
  TBody* body = dynamic_cast<TBody*>(picked);
  if (body != nullptr && body != Base0) {
    // The picked point in body axes goes to the nearest point of the body's
    // picture unless Ctrl is held; Shift drops its part along the grid
    // plane's normal.
    TVector3 Q;
    if (!Mods.testFlag(Qt::ControlModifier) && NearestPointOnElement(body, P, Q)) P = Q;
    // P is in body axes, so the plane's normal is turned into them by the transposed rotation
    // before the projection.
    if (Mods.testFlag(Qt::ShiftModifier) && GridFrame != nullptr)
      P = PlaneProjection(P, MulMTV(body->Rotation, GridFrame->Normal));
  }
  if (body == nullptr)
    if (auto* point = dynamic_cast<TVX3DPoint*>(picked)) {
      // A click on a body's point stands for the body, with the point's own value in place of the
      // picked spot.
      body = dynamic_cast<TBody*>(point->Owner);
      if (body != nullptr) P = point->Value;
    }
  if (body == nullptr) {
    // Empty space: the base body at the grid point.
    if (GridFrame == nullptr || !GridFrame->Hit) {
      SayGridNotHit(true);
      return Step;
    }
    body = Base0;
    P = GridFrame->HitPoint;
    if (!Mods.testFlag(Qt::ControlModifier)) SnapToGrid(P);
  }
  // Tested before the link is written, so the first end survives the error.
  if (Step == 1 && body == Link->Body1) {
    // Both ends on one body (or both on the base) link nothing.
    ShowMessageBox(LoadString(244), mtError, TMsgDlgButtons{mbOK});
    return Step;
  }
  const int32_t end = Step + 1;
  if (end == 1)
    Link->SetBody1(body);
  else
    Link->SetBody2(body);
  for (int32_t i = 1; i <= 3; ++i) Link->SetPointText(end, i, FormatGeneral(P[i - 1], 15));
  // One prompt goes with each end that is set, so the front text belongs to the next click.
  if (!Prompts.empty()) Prompts.erase(Prompts.begin());
  return end;
}

void TInpAnimationWindow::SayGridNotHit(bool Linking) {
  if (StatusPanel1 != nullptr)
    StatusPanel1->setText(
        QString::fromStdString(LoadString(Linking ? TextNoBodyNorGrid : TextGridNotHit)));
}

void TInpAnimationWindow::InsertClick(Qt::KeyboardModifiers Mods, int X, int Y) {
  InsertStep = PlaceLinkEnd(InsertLink, InsertStep, InsertPrompts, Mods, X, Y);
  if (InsertStep < 2) return;
  // The state is cleared before the callback runs. The callback therefore finds the insertion
  // finished and may start another one, which would be lost if the clearing came after it.
  TBiLinkElement* done = InsertLink;
  InsertLink = nullptr;
  InsertStep = 0;
  InsertPrompts.clear();
  SetInsertMode(false);
  if (OnLinkInserted) OnLinkInserted(done);
  FormPaint();
}

bool TInpAnimationWindow::LinkInsertRunning() const {
  if (!InsertMode) return false;
  if (InsertLink != nullptr) return true;
  TDragElement* D = PendingDragObject();
  return D != nullptr && dynamic_cast<TBiLinkElement*>(D->Element.get()) != nullptr;
}

TDragElement* TInpAnimationWindow::PendingDragObject() const {
  // The hook is asked each time and nothing is kept here; outside insert mode the answer is null
  // even when a hook is set.
  return InsertMode && DragObjectHook ? DragObjectHook() : nullptr;
}

void TInpAnimationWindow::DragObjectClick(TDragElement* Drag, Qt::KeyboardModifiers Mods, int X,
                                          int Y) {
  if (auto* G = dynamic_cast<TDragGE*>(Drag)) {
    // A graphic object goes where the grid plane was clicked.
    TVector3 P;
    TAnimationWindow::PickAt(X, Y, P, GridFrame);
    if (GridFrame == nullptr || !GridFrame->Hit) {
      SayGridNotHit(false);
      return;
    }
    P = GridFrame->HitPoint;
    if (!Mods.testFlag(Qt::ControlModifier)) SnapToGrid(P);
    G->Place(P);
  } else if (auto* L = dynamic_cast<TBiLinkElement*>(Drag->Element.get())) {
    // The drag object's element keeps the state: no first body yet, or the
    // first chosen and the second to come.
    const int32_t step = L->Body1 == nullptr ? 0 : 1;
    if (PlaceLinkEnd(L, step, Drag->Hints, Mods, X, Y) < 2) {
      // The first end may just have been set, so the status is rebuilt at once to show the hint
      // for the second without waiting for a mouse move.
      StatusElement = nullptr;
      ShowMouseStatus(Mods, X, Y);
      return;
    }
  } else {
    return;
  }
  // Insert mode ends before the callback, so PendingDragObject gives null while the callback runs.
  SetInsertMode(false);
  if (OnDragObjectDone) OnDragObjectDone(Drag);
  FormPaint();
}

// A drag of a graphic element comes first, then hovering or a camera move, then the drag of a
// body.
void TInpAnimationWindow::InpMouseMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Mods, int X,
                                       int Y) {
  if (BeforeDraw && DragElement == nullptr && DragBody == nullptr) BeforeDraw();
  if (DragElement != nullptr) {
    if (!Buttons.testFlag(Qt::LeftButton) || GridFrame == nullptr) return;
    TVector3 P;
    TAnimationWindow::PickAt(X, Y, P, GridFrame);
    if (!GridFrame->Hit) return;
    // The element follows the mouse within the grid plane.
    SetElementShift(DragElement,
                    VecSum(FElementStart, VecDiff(GridFrame->HitPoint, FElementPlaneStart)));
    DragElement->BuildMesh();
    ElementMoved = true;
    FormPaint();
    return;
  }
  if (DragBody == nullptr) {
    // Without a model there is nothing to follow: the moves waiting behind
    // this one are dropped.
    if (Model == nullptr && PaintBox) DropQueuedMoves();
    // Camera drags, held buttons and an unchanged position go to the base class. Hovering needs a
    // pick, so it is also left out while picking is off or no model is open.
    if (Dragging || Buttons != Qt::NoButton || (X == LastMouseX && Y == LastMouseY) ||
        !PickEnabled || Model == nullptr || (NeedsModelWindow && !ModelIsOpen())) {
      PaintBoxMouseMove(Buttons, Mods, X, Y);
      return;
    }
    LastMouseX = X;
    LastMouseY = Y;
    ShowMouseStatus(Mods, X, Y);
    return;
  }
  // OnBodyMoved may let further events through, and a move arriving in the middle of a step must
  // not start another one.
  if (FTellingBodyMoved || FDroppingMoves || !Buttons.testFlag(Qt::LeftButton) ||
      GridFrame == nullptr)
    return;
  TVector3 P;
  TAnimationWindow::PickAt(X, Y, P, GridFrame);
  if (!GridFrame->Hit) return;
  // The dragged point follows the mouse within the grid plane.
  const TVector3 target = VecSum(DragObjectStart, VecDiff(GridFrame->HitPoint, DragPlaneStart));
  if (DragRoot != nullptr) {
    // The root's joint takes the target directly, and the joints are applied afterwards so that
    // the bodies hanging on it follow.
    SetJointPosition(DragRoot, target);
    Model->UpdateJointTransforms(nullptr);
  } else {
    // Without Shift only the joint that carries the body moves, when it has
    // coordinates; with Shift the joints further down the chain join in.
    BeginDrag(DragBody, target, !Mods.testFlag(Qt::ShiftModifier));
  }
  DragMoved = true;
  LastMouseX = X;
  LastMouseY = Y;
  // The page showing the body shows its new place; mouse moves that come
  // meanwhile are not steps of their own.
  if (OnBodyMoved && !FTellingBodyMoved) {
    FTellingBodyMoved = true;
    OnBodyMoved();
    FTellingBodyMoved = false;
  }
  // A step takes the body to where the mouse is now; the moves that queued
  // up while it ran are stale, and the next move after the repaint follows.
  DropQueuedMoves();
  FormPaint();
}

void TInpAnimationWindow::DropQueuedMoves() {
  if (PaintBox) QCoreApplication::removePostedEvents(PaintBox, QEvent::MouseMove);
  // The moves the window system delivers before the event loop comes back
  // were queued meanwhile: they pass unseen until then.
  if (FDroppingMoves) return;
  // The queued call runs when control is back in the event loop, and only then do moves count
  // again. InpMouseUp also clears the flag, so a release in between does not hold up the next
  // drag.
  FDroppingMoves = true;
  QMetaObject::invokeMethod(
      this, [this] { FDroppingMoves = false; }, Qt::QueuedConnection);
}

void TInpAnimationWindow::InpMouseUp(int X, int Y) {
  // The next drag starts without moves to drop.
  FDroppingMoves = false;
  // Taken out first, so a later release cannot offer the same element twice.
  TBasicElement* Pick = FPendingPick;
  FPendingPick = nullptr;
  // The way is the sum of both directions. With a start distance of 10, a release 4 pixels right
  // and 5 down gives 9 and is still a click.
  const bool Dragged = DragMoved || ElementMoved ||
                       std::abs(X - FPendingPickX) + std::abs(Y - FPendingPickY) >=
                           QApplication::startDragDistance();
  PaintBoxMouseUp();
  if (DragElement != nullptr) {
    TGraphicElement* moved = DragElement;
    // Cleared before the callback, so moves that arrive while it runs no longer shift the element.
    DragElement = nullptr;
    if (ElementMoved) {
      if (Model) Model->SetChanged(true);
      if (OnGraphicElementMoved) OnGraphicElementMoved(moved);
    }
    ElementMoved = false;
  }
  if (FNoCursor && PaintBox) {
    PaintBox->unsetCursor();
    FNoCursor = false;
  }
  if (DragBody != nullptr) {
    // A release without a move leaves nothing to undo.
    if (DragMoved) {
      // Old entries of another structure go before the new one is added, which keeps every entry
      // in the list on one structure.
      DropStaleUndo();
      UndoList.push_back(FDragStart);
      DragBody->SavedCoordinates.clear();
      if (Model) Model->SetChanged(true);
    }
    DragBody = nullptr;
    DragRoot = nullptr;
  }
  // A click (a press released where it was, nothing dragged) offers the
  // element to the form that asked for picks.
  if (Pick != nullptr && !Dragged && OnElementPick) OnElementPick(Pick);
}

void TInpAnimationWindow::CancelDrag() {
  if (DragBody == nullptr) return;
  // Goes back to the state saved at the press and adds no undo entry. DragMoved stays as it is, so
  // after a real drag the release that follows is not taken for a click.
  PutCoordinates(FDragStart);
  DragBody->SavedCoordinates.clear();
  DragBody = nullptr;
  DragRoot = nullptr;
  FormPaint();
}

// Returns true only when it really dropped entries; an empty list or a missing model gives false.
bool TInpAnimationWindow::DropStaleUndo() {
  if (Model == nullptr || UndoList.empty()) return false;
  std::vector<const void*> Items;
  std::vector<std::string> Names;
  StructureOf(Model, Items, Names);
  // Every entry is older than the newest one: one change drops them all.
  const TUndoEntry& Last = UndoList.back();
  if (Items == Last.Structure && Names == Last.Names) return false;
  UndoList.clear();
  return true;
}

void TInpAnimationWindow::Undo() {
  // When the entries were stale, nothing is left to undo, and the view is not repainted.
  if (DropStaleUndo() || UndoList.empty()) return;
  // The model differs from its saved file again: Save writes it and closing
  // asks about it.
  if (PutCoordinates(UndoList.back())) Model->SetChanged(true);
  // The entry goes even if it was refused, so it cannot block the next undo.
  UndoList.pop_back();
  ++UndoRepaints;
  FormPaint();
}

// Returning true ends the event here, so the paint box does not handle its presses, moves and
// releases a second time.
bool TInpAnimationWindow::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == PaintBox && PaintBox) {
    switch (Event->type()) {
      case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(Event);
        PaintBoxMouseDown(m->button(), m->modifiers(), int(m->position().x()),
                          int(m->position().y()));
        return true;
      }
      case QEvent::MouseMove: {
        auto* m = static_cast<QMouseEvent*>(Event);
        InpMouseMove(m->buttons(), m->modifiers(), int(m->position().x()), int(m->position().y()));
        return true;
      }
      case QEvent::MouseButtonRelease: {
        auto* m = static_cast<QMouseEvent*>(Event);
        InpMouseUp(int(m->position().x()), int(m->position().y()));
        return true;
      }
      case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(Event);
        if (k->key() == Qt::Key_Z && k->modifiers().testFlag(Qt::ControlModifier)) {
          Undo();
          return true;
        }
        // Escape is taken only during a body drag; at other times it goes on to the base class.
        if (k->key() == Qt::Key_Escape && DragBody) {
          CancelDrag();
          return true;
        }
        break;
      }
      default:
        break;
    }
  }
  // The hidden field keeps no text: each key press is used up here. Delete calls its callback and
  // then still reaches FormKeyDown like the other keys.
  if (Watched == EditFocus && Event->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(Event);
    if (k->key() == Qt::Key_Z && k->modifiers().testFlag(Qt::ControlModifier)) {
      Undo();
      return true;
    }
    // Delete removes the element selected in the model window's tree.
    if (k->key() == Qt::Key_Delete && OnDeleteKey) OnDeleteKey();
    FormKeyDown(k->key(), k->modifiers());
    return true;
  }
  return TIAnimationWindow::eventFilter(Watched, Event);
}

// --- the preview picture -----------------------------------------------------------

TSaveAnimationWindow::TSaveAnimationWindow(QWidget* Parent) : TInpAnimationWindow(Parent) {
  FullView = true;
  ElementMode = false;
  setWindowTitle(QString::fromUtf8("Запись..."));
  // The fixed size of the paint box sets the size of the saved picture.
  if (PaintBox) PaintBox->setFixedSize(221, 215);
  ProgressBar = new QProgressBar(this);
  ProgressBar->setObjectName("ProgressBar");
  ProgressBar->setRange(0, 100);
  ProgressBar->setValue(0);
  if (layout()) layout()->addWidget(ProgressBar);
  Timer1 = new QTimer(this);
  Timer1->setInterval(3);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  Timer1->start();
}

void TSaveAnimationWindow::Timer1Timer() {
  // The bar runs on the timer and does not measure the work. From 0 it takes 33 steps of 3 to
  // reach 99, and the next one is capped at 100.
  if (ProgressBar->value() < ProgressBar->maximum())
    ProgressBar->setValue(std::min(ProgressBar->value() + 3, ProgressBar->maximum()));
}

// Draws the whole model into an image and puts it into Folder as object.bmp. The result tells a
// picture that could not be rendered from one that could not be written.
TSaveAnimationWindow::TSaveResult TSaveAnimationWindow::SavePicture(TVXSimpleObject* AModel,
                                                                    const QString& Folder) {
  SetModel(AModel);
  FullView = true;
  const QImage img = Grab();
  if (img.isNull()) return srNotRendered;
  const QString final = QDir(Folder).filePath("object.bmp");
  // A temporary name of its own: two programs saving the picture at once
  // never write into one file.
  std::filesystem::path tempPath;
  // The call creates the file to reserve its name. The descriptor is not needed after that, as the
  // image is saved by name.
  const int fd = CreateTemporaryFile(final.toStdString(), tempPath);
  if (fd < 0) return srNotWritten;
  ::close(fd);
  const QString temp = QString::fromStdString(tempPath.string());
  // Written aside and renamed: a failed render never leaves a cut picture.
  if (!img.save(temp, "BMP")) {
    QFile::remove(temp);
    return srNotWritten;
  }
  // QFile::rename does not overwrite an existing file, so the former picture has to be removed
  // first.
  QFile::remove(final);
  if (!QFile::rename(temp, final)) {
    // The temporary file is removed on failure, so none is left behind in the folder.
    QFile::remove(temp);
    return srNotWritten;
  }
  return srSaved;
}
