#include "graphics3d/animation/ui/IntAnimationWindow.h"
#include "graphics3d/animation/ui/TrajectoryWindow.h"

#include <algorithm>
#include <cstring>

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/LangTable.h"
#include "graphics3d/animation/ui/IntAminWindParForm.h"
#include "model/BiLink.h"
#include "model/Body.h"
#include "model/GraphicObject.h"
#include "model/Joints.h"
#include "model/SFrcData.h"
#include "model/VXObject.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/RunObservers.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/binding/SubsystemTrees.h"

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

}  // namespace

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
    DrawModelExtras(*M);
    DrawOverlay();
    if (OnAfterDraw) OnAfterDraw(this);
  } catch (...) {
    // A failed frame stays incomplete; the next paint starts over.
  }
  DrawGrid();
  EndScene();
  SetPickEnabled(true);
}

void TIntAnimationWindow::DrawModelExtras(TVXSimpleObject& Model) {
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
  // The extras of the included subsystems.
  for (auto& [Sub, Kind] : Model.SubsystemObjects()) {
    (void)Kind;
    if (Sub) DrawModelExtras(*Sub);
  }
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

int32_t InstallAnimationObserver() {
  static int32_t Id = 0;
  if (Id == 0)
    Id = AddRunObserver({[](int32_t, bool) {
                           if (ClearCurvesAtRunStart)
                             for (TIntTrajectoryWindow* W : TrajectoryWindows())
                               W->ClearTrajectories();
                           return true;
                         },
                         [](double) {
                           RedrawAllAnimations();
                           for (TCopyAnimationWindow* W : CopyAnimationWindows()) W->SaveFrame();
                         },
                         [](int32_t) {
                           for (TCopyAnimationWindow* W : CopyAnimationWindows())
                             W->FinishRecording();
                           return 0;
                         },
                         nullptr});
  return Id;
}
