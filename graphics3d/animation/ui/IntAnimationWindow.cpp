#include "graphics3d/animation/ui/IntAnimationWindow.h"
#include "graphics3d/animation/ui/TrajectoryWindow.h"

#include <algorithm>
#include <cstring>
#include <numbers>

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "foundation/Parser.h"
#include "foundation/Rotations.h"
#include "graphics3d/animation/ui/IntAminWindParForm.h"
#include "model/BiLink.h"
#include "model/Body.h"
#include "model/GraphicObject.h"
#include "model/Joints.h"
#include "model/SFrcData.h"
#include "model/Subsystems.h"
#include "model/VXObject.h"
#include "railway/RWTrack.h"
#include "railway/RailVehicle.h"
#include "railway/TrackGraphics.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/RunObservers.h"
#include "sim/binding/SimConstraints.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/binding/SubsystemTrees.h"
#include "sim/solvers/RunState.h"
#include "sim/variables/VariableInfo.h"

namespace {

std::vector<TIntAnimationWindow*> IntWindows;

// The model of the open run, nil without one.
TVXSimpleObject* OpenModel() { return MainObject.IsOpen() ? MainObject.Model() : nullptr; }

// The rotation of a simulation body as the scene draws it (body axes into
// model axes): the transposed orientation.
TMatrix3 SceneRotation(const TMat3& A) {
  TMatrix3 R;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) R.e[3 * i + j] = A[size_t(3 * j + i)];
  return R;
}

TVector3 ToVector(const TVec3& v) { return TVector3{v[0], v[1], v[2]}; }

// The simulation body (Body, Subsystem), nil outside the model.
TSimRigidBody* SimBody(int32_t Body, int32_t Subsystem) {
  if (Subsystem < 1 || Subsystem > SubsystemCount || size_t(Subsystem) >= SimSubsystems.size())
    return nullptr;
  TSimSubsystem* S = SimSubsystems[size_t(Subsystem)].get();
  if (!S || Body < 1 || size_t(Body) >= S->Bodies.size()) return nullptr;
  return S->Body(Body);
}

// The model's graphic object of Index, nil for none.
TInpGraphicObject* GraphicOf(const TVXObject& Model, int32_t Index) {
  if (Index < 0 || Index >= Model.GraphicObjects.Count()) return nullptr;
  return Model.GraphicObjects.Object(Index);
}

// The simulation body of a model body, nil for the base and bodies the run
// does not hold.
TSimRigidBody* SimulatedBodyOfElement(const TBasicElement* Body) {
  for (int32_t s = 1; s <= SubsystemCount && size_t(s) < SimSubsystems.size(); ++s)
    if (TSimSubsystem* S = SimSubsystems[size_t(s)].get())
      for (auto& B : S->Bodies)
        if (B && B->ModelElement == Body) return B.get();
  return nullptr;
}

// Where an included subsystem stands in the model's axes: its shifts and
// turns over its owner's identifiers, after the owner's placement
// (OwnerRotation, OwnerPosition). The run computes its bodies there.
void PlaceSubsystem(const TVXSimpleObject& Sub, const TMatrix3& OwnerRotation,
                    const TVector3& OwnerPosition, TMatrix3& Rotation, TVector3& Position) {
  const TVXObject* Owner = Sub.OwnerObject();
  TIdentifierList* Ids = Owner ? Owner->Identifiers.get() : nullptr;
  TMatrix3 Place;
  MatIdentity(Place);
  TVector3 Shift{}, Shift2{};
  for (int32_t k = 1; k <= 3; ++k) {
    Shift.Comp(k) = ::EvaluateText(Ids, Sub.Shift1Text[size_t(k - 1)]);
    if (const int32_t Axis = Sub.PlaceAxis[size_t(k - 1)]; Axis > 0)
      RotateAboutAxis(Axis, Place, false, Sub.PlaceAngle[size_t(k - 1)] * std::numbers::pi / 180);
    Shift2.Comp(k) = ::EvaluateText(Ids, Sub.Shift2Text[size_t(k - 1)]);
  }
  VecAdd(Shift, MatVecMul(Place, Shift2));
  MatProductTo(Rotation, OwnerRotation, Place);
  Position = VecSum(OwnerPosition, MatVecMul(OwnerRotation, Shift));
}

bool PlaceSimulatedJoint(TBasicElement* Joint, TMatrix3& T, TVector3& t) {
  for (int32_t s = 1; s <= SubsystemCount && size_t(s) < SimSubsystems.size(); ++s)
    if (TSimSubsystem* S = SimSubsystems[size_t(s)].get())
      for (auto& E : S->Elements)
        if (E->ModelElement == Joint)
          if (auto* C = dynamic_cast<TSimCutGeneralized*>(E.get())) {
            simmath_M3 R;
            TVec3 v;
            if (!C->CurrentTransform(R, v)) return false;
            std::copy(R.begin(), R.end(), T.e);
            t = ToVector(v);
            return true;
          }
  return false;
}

}  // namespace

std::function<bool(TBasicElement* Joint, TMatrix3& T, TVector3& t)> JointPlacingHook;

void InstallJointPlacing() { JointPlacingHook = PlaceSimulatedJoint; }

namespace {

// The caption of a simulation animation window, the command's own words.
const char* const AnimationCaption = "Анимационное окно";

}  // namespace

TIntAnimationWindow::TIntAnimationWindow(QWidget* Parent) : TCopyAnimationWindow(Parent) {
  setWindowTitle(QString::fromUtf8(AnimationCaption));
  if (TVXSimpleObject* M = OpenModel()) BodyVisible.assign(size_t(M->AllBodies.Count()), 1);
  IntWindows.push_back(this);
  if (PopupMenu) {
    miVisibleBodies = PopupMenu->addMenu(QString::fromUtf8("Режимы изображения тел"));
    itVisible = miVisibleBodies->addAction(QString::fromUtf8("Видимые/Невидимые..."));
    itWire = miVisibleBodies->addAction(QString::fromUtf8("Сплошные/Проволочные..."));
    itMakeUnvisible = miVisibleBodies->addAction(QString());
    itMakeWire = miVisibleBodies->addAction(QString());
    itMakeUnvisible->setVisible(false);
    itMakeWire->setVisible(false);
    connect(itVisible, &QAction::triggered, this, [this] { itBodySetClick(1); });
    connect(itWire, &QAction::triggered, this, [this] { itBodySetClick(0); });
  }
  if (StatusBar) {
    QFont F = StatusBar->font();
    F.setPointSize(8);
    StatusBar->setFont(F);
  }
}

TIntAnimationWindow::~TIntAnimationWindow() {
  IntWindows.erase(std::remove(IntWindows.begin(), IntWindows.end(), this), IntWindows.end());
  BodyVisible.clear();
}

void TIntAnimationWindow::LoadModelScene(TVXObject* Model) {
  SceneSource = Model;
  if (!Model) return;
  const std::string Name = Model->GetName();
  setWindowTitle(QString::fromUtf8(AnimationCaption) +
                 (Name.empty() ? QString() : " - " + QString::fromStdString(Name)));
  BeginUpdate();
  SetGridIntensity(Model->AxesSaturation);
  SetGridColor(TColorValue(Model->GridColor));
  SetBackColor(TColorValue(Model->BkgColor));
  SetGridStep(Model->GridStep);
  for (int32_t a = 1; a <= 3; ++a) SetAxisLength(a, Model->GetAxeLength(a));
  ContourMode = Model->SelectionStyle;
  EndUpdate();
  if (PaintBox) FormPaint();
}

void TIntAnimationWindow::UpdateBodyVisible() {
  TVXSimpleObject* M = OpenModel();
  if (!M) return;
  BodyVisible.resize(size_t(M->AllBodies.Count()), 1);
}

TCheckListForm::TCheckListForm(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(QString::fromStdString(LoadString(404)));
  List = new QListWidget(this);
  List->setToolTip(QString::fromStdString(LoadString(405)));
  btnOK = new QPushButton("OK", this);
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QString::fromUtf8("Отмена"), this);
  auto* Row = new QHBoxLayout;
  Row->addStretch(1);
  Row->addWidget(btnOK);
  Row->addWidget(btnCancel);
  auto* V = new QVBoxLayout(this);
  V->addWidget(List);
  V->addLayout(Row);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TIntAnimationWindow::itBodySetClick(int32_t Tag) {
  TVXSimpleObject* M = OpenModel();
  if (!M) return false;
  UpdateBodyVisible();
  // The bodies with a picture and their places in the list of all bodies.
  std::vector<TBody*> Bodies;
  std::vector<int32_t> Places;
  for (int32_t f = 0; f < M->AllBodies.Count(); ++f) {
    auto* B = dynamic_cast<TBody*>(static_cast<TBasicElement*>(M->AllBodies.Get(f)));
    if (B && B->GraphicIndex >= 0) {
      Bodies.push_back(B);
      Places.push_back(f);
    }
  }
  if (Bodies.empty()) return false;
  TCheckListForm F(this);
  for (size_t i = 0; i < Bodies.size(); ++i) {
    auto* Item = new QListWidgetItem(QString::fromStdString(M->FullName(Bodies[i], false)));
    Item->setFlags(Item->flags() | Qt::ItemIsUserCheckable);
    const bool On = Tag == 1 ? BodyVisible[size_t(Places[i])] == 1 : !Bodies[i]->Wire;
    Item->setCheckState(On ? Qt::Checked : Qt::Unchecked);
    F.List->addItem(Item);
  }
  if (F.exec() != QDialog::Accepted) return true;
  for (size_t i = 0; i < Bodies.size(); ++i) {
    const bool On = F.List->item(int(i))->checkState() == Qt::Checked;
    // A hidden body is marked at its own place among all bodies, which is
    // where the scene looks it up.
    if (Tag == 1)
      BodyVisible[size_t(Places[i])] = On ? 1 : 0;
    else
      Bodies[i]->Wire = !On;
  }
  FormPaint();
  return true;
}

void TIntAnimationWindow::SetAWndParams() {
  TIntAminWindParForm F(this);
  if (ObservedBody < 0) ObservedBody = 0;
  F.ObservedBody = ObservedBody;
  F.ObservedSubsystem = ObservedSubsystem;
  if (ObservedBody > 0)
    if (TSimRigidBody* B = SimBody(ObservedBody, ObservedSubsystem))
      if (TVXSimpleObject* M = OpenModel())
        F.seObservedBody->setText(QString::fromStdString(M->FullName(B->ModelElement, false)));
  F.exec();
  if (F.ObservedBody >= 0) {
    ObservedBody = F.ObservedBody;
    ObservedSubsystem = F.ObservedSubsystem;
  }
  for (TAnimationWindow* W : OpenAnimationWindows())
    if (W->View) W->View->ApplyProjection();
  FormPaint();
}

void TIntAnimationWindow::DrawScene() {
  TVXSimpleObject* M = OpenModel();
  if (!M || !View) return;
  if (!BeginScene()) return;
  try {
    // The scene follows the observed body's origin.
    SceneOrigin = TVector3{};
    if (ObservedBody != 0 && ObservedSubsystem != 0)
      if (TSimRigidBody* B = SimBody(ObservedBody, ObservedSubsystem))
        SceneOrigin = ToVector(B->Position());
    DrawRailTrack();
    // The bodies of every subsystem at the state of the run.
    for (int32_t s = 1; s <= SubsystemCount && size_t(s) < SimSubsystems.size(); ++s) {
      TSimSubsystem* S = SimSubsystems[size_t(s)].get();
      if (!S) continue;
      for (size_t k = 1; k < S->Bodies.size(); ++k) {
        TSimRigidBody* B = S->Bodies[k].get();
        auto* Body = dynamic_cast<TBody*>(B ? B->ModelElement : nullptr);
        if (!Body || !Body->Shown) continue;
        const TMatrix3 R = SceneRotation(B->Orientation());
        const TVector3 P = ToVector(B->Position());
        Body->Position = P;
        Body->Rotation = R;
        TVXSimpleObject* Owner = Body->Model();
        TInpGraphicObject* G = Owner ? GraphicOf(*Owner, Body->GraphicIndex) : nullptr;
        if (!G) continue;
        G->SetWireframe(Body->Wire);
        const int32_t f = M->AllBodies.IndexOf(static_cast<TBasicElement*>(Body));
        if (f >= 0 && size_t(f) < BodyVisible.size() && BodyVisible[size_t(f)] != 1) continue;
        DrawGraphicObject(G, R, P, false, false, Body);
      }
    }
    DrawModelExtras(*M, TViewGeometry::IdentityMatrix(), TVector3{});
    DrawOverlay();
    if (OnAfterDraw) OnAfterDraw(this);
  } catch (...) {
    // A failed frame stays incomplete; the next paint starts over.
  }
  DrawGrid();
  EndScene();
  SetPickEnabled(true);
}

void TIntAnimationWindow::DrawModelExtras(TVXSimpleObject& Model, const TMatrix3& Rotation,
                                          const TVector3& Position) {
  // The scene object of the root at the origin.
  if (&Model == OpenModel())
    if (TInpGraphicObject* Scene = GraphicOf(Model, Model.SceneIndex))
      DrawGraphicObject(Scene, TViewGeometry::IdentityMatrix(), TVector3{}, false, false, nullptr);
  // Links: rod joints with a picture, bipolar and linear forces, special
  // forces of type 3.
  for (int32_t i = 0; i < Model.Joints.Count(); ++i) {
    auto* J = dynamic_cast<TBiLinkElement*>(static_cast<TBasicElement*>(Model.Joints.Get(i)));
    if (J && J->Kind == JointType::Rod && J->GraphicIndex >= 0) DrawJoint(J, false);
  }
  for (TElementList* List : {&Model.BFrcs, &Model.LFrcs})
    for (int32_t i = 0; i < List->Count(); ++i)
      DrawJoint(static_cast<TBasicElement*>(List->Get(i)), false);
  for (int32_t i = 0; i < Model.SFrcs.Count(); ++i) {
    auto* F = dynamic_cast<TBiLinkElement*>(static_cast<TBasicElement*>(Model.SFrcs.Get(i)));
    if (F && F->Kind == SpecialForceType::Spring) DrawJoint(F, false);
  }
  // The poses the cut joints give their second bodies (not for a linear
  // model, whose library places no joint).
  if (JointDrawMode == 1 && !LinearFlag && JointPlacingHook)
    for (int32_t i = 0; i < Model.Joints.Count(); ++i) {
      auto* J = dynamic_cast<TJoint*>(static_cast<TBasicElement*>(Model.Joints.Get(i)));
      if (J && J->Cut && J->Kind >= JointType::Rotat && J->Kind <= JointType::Comm &&
          J->IsLinkComplete())
        DrawJointPose(*J);
    }
  // Each included subsystem: its own scene object, when it is shown, at the
  // subsystem's place; then its extras.
  for (auto& [Sub, Kind] : Model.SubsystemObjects()) {
    (void)Kind;
    if (!Sub) continue;
    TMatrix3 R;
    TVector3 P;
    PlaceSubsystem(*Sub, Rotation, Position, R, P);
    if (auto* M = dynamic_cast<TMBSSubsystem*>(Sub); M && M->SceneVisible)
      if (TInpGraphicObject* G = GraphicOf(*M, M->SceneIndex))
        DrawGraphicObject(G, R, P, false, false, nullptr);
    DrawModelExtras(*Sub, R, P);
  }
}

void TIntAnimationWindow::DrawRailTrack() {
  if (!IsRailwayModel || !RailTrack || !RailTrack->RailVisible) return;
  TMatrix3 R;
  std::copy(RailTrack->FrameRotation.begin(), RailTrack->FrameRotation.end(), R.e);
  const TVector3 P{RailTrack->FramePosition[0], RailTrack->FramePosition[1],
                   RailTrack->FramePosition[2]};
  for (TInpGraphicObject* G : {TrackRailGraphic(), TrackSleeperGraphic()})
    if (G) DrawGraphicObject(G, R, P, false, false, nullptr);
}

void TIntAnimationWindow::DrawJointPose(TJoint& Joint) {
  TBasicElement* B1 = Joint.Body1;
  TBasicElement* B2 = Joint.GetBody2();
  const bool Swapped = B2 == Base0;
  if (Swapped) std::swap(B1, B2);
  auto* Second = dynamic_cast<TBody*>(B2);
  if (!B1 || !Second || Second == Base0) return;
  TSimRigidBody* First = B1 == Base0 ? nullptr : SimulatedBodyOfElement(B1);
  if (B1 != Base0) {
    auto* FirstBody = dynamic_cast<TBody*>(B1);
    if (!First || !FirstBody || !FirstBody->Shown) return;
  }
  TVXSimpleObject* Owner = Second->Model();
  TInpGraphicObject* G = Owner ? GraphicOf(*Owner, Second->GraphicIndex) : nullptr;
  if (!G) return;
  TMatrix3 T;
  TVector3 t;
  if (!JointPlacingHook(&Joint, T, t)) return;
  // The scene's rotation of the second body (its axes into the model's) and
  // its position.
  TMatrix3 R;
  TVector3 P;
  if (Swapped) {
    R = T;
    P = MatVecMul(T, t);
    VecNegate(P);
  } else if (!First) {
    MatTransposeTo(R, T);
    P = t;
  } else {
    const TMatrix3 R1 = SceneRotation(First->Orientation());
    MatProductTo(R, R1, MatTransposed(T));
    P = VecSum(ToVector(First->Position()), MatVecMul(R1, t));
  }
  // Wire, and solid again also when the drawing fails.
  struct TSolidAgain {
    int32_t& Solid;
    const int32_t Old = Solid;
    ~TSolidAgain() { Solid = Old; }
  } Again{Solid};
  Solid = 0;
  DrawGraphicObject(G, R, P, false, true, nullptr);
}

void InstallSimulatedBodyPoints() {
  SkipIncompleteExternalLinks = true;
  BodyPointService = [](const TBasicElement* Body, const TVector3& Local, TVector3& Global) {
    for (int32_t s = 1; s <= SubsystemCount && size_t(s) < SimSubsystems.size(); ++s) {
      TSimSubsystem* S = SimSubsystems[size_t(s)].get();
      if (!S) continue;
      for (auto& B : S->Bodies) {
        if (!B || B->ModelElement != Body) continue;
        TVec3 r{};
        int32_t Index = 0;
        B->PointPosition(TVec3{Local.x, Local.y, Local.z}, r, false, Index);
        Global = ToVector(r);
        return true;
      }
    }
    return false;
  };
}

const std::vector<TIntAnimationWindow*>& IntAnimationWindows() { return IntWindows; }

void RedrawAllAnimations() { RedrawAnimationWindows(); }

void SetJointDrawMode(uint8_t Mode) {
  for (TIntAnimationWindow* W : IntWindows) W->JointDrawMode = Mode;
  RedrawAllAnimations();
}

void RefreshAnimation() {
  if (OpenModel()) {
    CallParCalcAll();
    for (size_t t = 0; t < TreeList.size(); ++t) CalcTreeRightHandSides(false, int32_t(t) + 1);
    for (int32_t s = 1; s <= SubsystemCount && size_t(s) < SimSubsystems.size(); ++s)
      if (SimSubsystems[size_t(s)]) SimSubsystems[size_t(s)]->UpdateKinematics();
    MainObject.CallRunHooks();
  }
  RedrawAllAnimations();
}

namespace {

// The joint reactions were switched on for the run by the vectors of the
// trajectory windows.
bool AnimationReactionsOn = false;
// The run is a replay of a recording.
bool AnimationReplay = false;

// Whether a vector of a trajectory window reads joint reactions (a force
// set of a body shows the reactions of its joints and its inertia forces).
bool TrajectoriesNeedReactions() {
  for (TIntTrajectoryWindow* W : TrajectoryWindows())
    for (const auto& V : W->Vectors)
      if (const TVariableInfo* I = V->Info(); I != nullptr && ReadsJointReactions(I->Kind))
        return true;
  return false;
}

bool AnimationRunStart(int32_t, bool Replay) {
  AnimationReplay = Replay;
  for (TIntTrajectoryWindow* W : TrajectoryWindows()) {
    W->ReleaseOutputPoint();
    if (ClearCurvesAtRunStart) W->ClearTrajectories();
  }
  AnimationReactionsOn = false;
  if (!RunState.Reactions && TrajectoriesNeedReactions()) {
    RunState.Reactions = true;
    AnimationReactionsOn = true;
  }
  return true;
}

void AnimationOutput(double) {
  // A run's paints come after the steps that follow its output point: the
  // vectors keep the point's values. A replay shows each frame before its
  // output point and paints it then: its vectors are taken as drawn.
  if (!AnimationReplay)
    for (TIntTrajectoryWindow* W : TrajectoryWindows()) W->HoldOutputPoint();
  RedrawAllAnimations();
  for (TCopyAnimationWindow* W : CopyAnimationWindows()) W->SaveFrame();
}

int32_t AnimationRunEnd(int32_t) {
  for (TCopyAnimationWindow* W : CopyAnimationWindows()) W->FinishRecording();
  for (TIntTrajectoryWindow* W : TrajectoryWindows()) W->ReleaseOutputPoint();
  if (AnimationReactionsOn) RunState.Reactions = false;
  AnimationReactionsOn = false;
  AnimationReplay = false;
  return 0;
}

}  // namespace

int32_t InstallAnimationObserver() {
  static int32_t Id = 0;
  if (Id == 0)
    Id = AddRunObserver({AnimationRunStart, AnimationOutput, AnimationRunEnd, nullptr, [] {
                           return !OpenAnimationWindows().empty() ||
                                  !CopyAnimationWindows().empty() || !TrajectoryWindows().empty();
                         }});
  return Id;
}
