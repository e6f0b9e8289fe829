// The editing view under a real GL context: snapping, the projection of model
// points against rendered pixels, the scene by edit mode, selection by click,
// body drags with their undo, and the preview picture.
#include "graphics3d/view/ui/tests/SceneFixture.h"
#include "input/shell/ui/editview/InpAnWin.h"

#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "graphics3d/elements/ElementMath.h"
#include "graphs/curves/Continuum.h"
#include "model/Body.h"
#include "model/CamSpring.h"
#include "model/Contacts.h"
#include "model/GraphicObject.h"
#include "model/Joints.h"
#include "model/LinearForces.h"
#include "model/ModelServices.h"
#include "model/SFrcData.h"
#include "model/Topology.h"
#include "model/VXObject.h"
#include "platform/Messages.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QObject>
#include <QRgb>
#include <QString>
#include <QTemporaryDir>

#include <cmath>
#include <fstream>
#include <functional>
#include <memory>

namespace {

// Two bodies of one red cube image: "a" slides along y from Base0 (its
// coordinate 0.5), "b" turns on "a" and is shifted 1 along z; "c" has no
// joint of its own.
const char* const ModelText = R"(with main; version=30 ;
  type=mbs; eqtype = linear;  autogravity=true; size=1; scene=0; 
  bkgcolor=16777215; gridcolor=16711680; axessaturation= 1.E2; 
  gridstep= 1.E-1; axelengthx= 3.; axelengthy= 3.; axelengthz= 3.; 
  with egravity; gravityz=-1.0; 
with images;
  OBJECT;
    name="cube";
   BAR;
    VisibleSide=vsFront;
    material=255,255,0,0,10,1;
    width=1;
    discret=0;
    box=0.2,0.2,0.2;
end;
$ Bodies
with body1; name="a"; igrobj=1; 
  m=1; ixx=0.01; iyy=0.01; izz=0.01; 
with body2; name="b"; igrobj=1; 
  m=1; ixx=0.01; iyy=0.01; izz=0.01; 
with body3; name="c"; igrobj=1; 
  m=1; ixx=0.01; iyy=0.01; izz=0.01; 

$ Joints
with joint1; name="slide"; type=transl; bd1="Base0"; bd2="a"; 
  with jnt1dof; 
  e1y= 1.; e2y= 1.; 
  coord0= 5.E-1; 
with joint2; name="pivot"; type=rotat; bd1="a"; bd2="b"; 
  with jnt1dof; 
  ro1z=1; 
  e1x= 1.; e2x= 1.; 
with end;
)";

class EditingViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApplication();
    InstallModelServices();
    ASSERT_TRUE(Dir.isValid());
    const std::string F = Dir.filePath("input.dat").toStdString();
    std::ofstream(F) << ModelText;
    M = std::make_unique<TVXSimpleObject>(nullptr);
    ASSERT_TRUE(M->Load(F));
    M->UpdateLists(true);
    M->UpdateJointTransforms(nullptr);
    W = std::make_unique<TInpAnimationWindow>();
    W->PaintBox->setFixedSize(400, 400);
    W->SetModel(M.get());
    W->ShowAxes = false;
    W->GridPlane = 0;
    W->show();
    if (!W->PaintBox->context() && (W->Grab(), !W->PaintBox->context()))
      GTEST_SKIP() << "no GL context (run under xvfb-run)";
  }
  void TearDown() override {
    W.reset();
    M.reset();
  }
  TBody* Body(int I) { return dynamic_cast<TBody*>(M->Bodies.Element(I)); }
  // The pixel of a body's cube centre (the cube stands on the body's origin),
  // shifted by Dy model units along y.
  void CubeCentre(const TVector3& Origin, int32_t& X, int32_t& Y, double Dy = 0) {
    W->ModelToScreen(VecSum(Origin, TVector3{0, Dy, 0.1}), X, Y);
  }
  // Pixels clearly redder than they are green or blue: the cube's faces.
  static TPixelBox Red(const QImage& Img) {
    return NonBackground(Img, 0, [](QRgb c) {
      return qRed(c) > 80 && qRed(c) > qGreen(c) + 60 && qRed(c) > qBlue(c) + 60;
    });
  }
  QTemporaryDir Dir;
  std::unique_ptr<TVXSimpleObject> M;
  std::unique_ptr<TInpAnimationWindow> W;
};

// A window that draws one small solid cube centred at a model point.
class TPointWindow : public TIAnimationWindow {
 public:
  TPointWindow() {
    GridPlane = 0;
    ShowAxes = false;
    PaintBox->setFixedSize(400, 300);
    SetBackColor(0xFFFFFF);
    Cube = MakeBar(0.04, 0.04, 0.04, 0x0000FF);
  }
  std::unique_ptr<TInpGraphicObject> Cube;
  TVector3 At{};
  // Draws instead of the cube when set.
  std::function<void()> Instead;
  void DrawScene() override {
    if (!BeginScene()) return;
    if (Instead) {
      Instead();
      EndScene();
      return;
    }
    // The bar stands on its base: its centre is half its height above.
    DrawGraphicObject(Cube.get(), TViewGeometry::IdentityMatrix(), VecDiff(At, {0, 0, 0.02}), false,
                      false, nullptr);
    EndScene();
  }
};

}  // namespace

TEST(SnapToGrid, RoundsTheHitPointToHalfTheStep) {
  TestApplication();
  TIAnimationWindow W;
  TGridPlaneRec plane;
  struct TCase {
    double Step;
    bool Hit;
    TVector3 In, Out;
  };
  const TCase cases[] = {
      {0.1, true, {0.26, -0.13, 0}, {0.25, -0.15, 0}},
      {1.0, true, {0.25, 0.75, -0.25}, {0.0, 1.0, -0.0}},  // halves go to the even multiple
      {0.1, false, {0.26, -0.13, 0}, {9, 9, 9}},           // ray parallel to the plane
      {0.0, true, {0.26, -0.13, 0}, {9, 9, 9}},            // a zero step would give NaN
      {-1.0, true, {0.26, -0.13, 0}, {9, 9, 9}},
  };
  for (const TCase& c : cases) {
    W.GridFrame = &plane;
    W.SetGridStep(c.Step);
    plane.Hit = c.Hit;
    plane.HitPoint = c.In;
    TVector3 p{9, 9, 9};
    W.SnapToGrid(p);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(p[i], c.Out[i], 1e-12) << c.Step << " " << i;
  }
  W.GridFrame = nullptr;
  TVector3 p{9, 9, 9};
  W.SnapToGrid(p);
  EXPECT_EQ(p.x, 9);
}

TEST(ModelToScreen, MatchesTheRenderedPixel) {
  TestApplication();
  TPointWindow W;
  W.show();
  if (!W.PaintBox->context() && (W.Grab(), !W.PaintBox->context()))
    GTEST_SKIP() << "no GL context (run under xvfb-run)";
  // A turned camera so that every axis takes part.
  W.CameraMatrix = ElementMath::MulMM(ElementaryRotation(2, 0.4), ElementaryRotation(1, -0.3));
  for (uint8_t mode : {prOrthographic, prPerspective}) {
    W.View->SetProjection(mode);
    for (const TVector3& at : {TVector3{0.3, 0.5, 0.2}, TVector3{-0.4, -0.6, 0.5}}) {
      W.At = at;
      const QImage img = W.Grab();
      const TPixelBox box = NonBackground(img, 0xFFFFFF);
      ASSERT_GT(box.Count, 0) << int(mode);
      int32_t X = -1, Y = -1;
      W.ModelToScreen(at, X, Y);
      EXPECT_NEAR((box.Left + box.Right) / 2.0, X, 1.0) << int(mode);
      EXPECT_NEAR((box.Top + box.Bottom) / 2.0, Y, 1.0) << int(mode);
    }
  }
  // A point at the camera's depth has no pixel: the output is untouched.
  W.View->SetProjection(prPerspective);
  W.CameraMatrix = TViewGeometry::IdentityMatrix();
  int32_t X = 7, Y = 8;
  // The camera looks along -x of the model from x = Distance.
  W.ModelToScreen(TVector3{W.View->Distance, 0.3, 0.1}, X, Y);
  EXPECT_EQ(X, 7);
  EXPECT_EQ(Y, 8);
}

TEST_F(EditingViewTest, ObjectViewDrawsPlacedBodiesWhereTheyProject) {
  W->SetFullView(true);
  TBody* a = Body(0);
  TBody* c = Body(2);
  EXPECT_NEAR(a->Position.y, 0.5, 1e-12);
  const QImage img = W->Grab();
  const TPixelBox red = Red(img);
  ASSERT_GT(red.Count, 0);
  int32_t X = 0, Y = 0;
  CubeCentre(a->Position, X, Y);
  // Left of the centre-of-mass marker, which is drawn up and right of the
  // body's origin.
  EXPECT_EQ(Red(img.copy(X - 4, Y - 3, 4, 7)).Count, 28);
  // Every red pixel is inside the projected boxes of the placed bodies.
  // "c" is not in the body tree: nothing is drawn where it would stand.
  ASSERT_FALSE(c->Settled);
  int32_t Xc = 0, Yc = 0;
  CubeCentre(c->Position, Xc, Yc);
  EXPECT_EQ(Red(img.copy(Xc - 4, Yc - 3, 4, 7)).Count, 0);
  // Its own body view shows it (left of the centre of mass marker).
  W->SetFullView(false);
  W->SetEditMode(2);
  W->SetSelectedElement(c);
  EXPECT_EQ(Red(W->Grab().copy(Xc - 4, Yc - 3, 4, 7)).Count, 28);
}

TEST_F(EditingViewTest, ElementViewsFollowTheEditMode) {
  EXPECT_TRUE(W->FullView);  // a new view shows the whole model
  W->SetFullView(false);
  const QImage empty = W->Grab();
  EXPECT_EQ(Red(empty).Count, 0);  // nothing selected: grid and axes only
  // The body view draws the selected body alone at the origin.
  W->SetEditMode(2);
  W->SetSelectedElement(Body(1));
  const TVector3 saved = Body(1)->Position;
  const QImage one = W->Grab();
  EXPECT_EQ(Body(1)->Position.z, saved.z);  // the placement is given back
  const TPixelBox box = Red(one);
  ASSERT_GT(box.Count, 0);
  int32_t X = 0, Y = 0;
  CubeCentre(TVector3{}, X, Y);
  EXPECT_NEAR((box.Left + box.Right) / 2.0, X, 1);
  EXPECT_NEAR((box.Top + box.Bottom) / 2.0, Y, 1);
  // A joint view of a joint whose bodies are the same draws nothing.
  auto* J = dynamic_cast<TJoint*>(M->Joints.Element(1));
  W->SetEditMode(0);
  W->SetSelectedElement(J);
  EXPECT_EQ(W->EditMode, 3);  // the mode follows the element's class
  W->SetSelectedElement(M->GraphicObjects.Object(0));
  EXPECT_EQ(W->EditMode, 1);
  W->SetSelectedElement(J);
  EXPECT_GT(Red(W->Grab()).Count, 0);
  TBody* b2 = J->Body2;
  J->Body2 = J->Body1;
  EXPECT_EQ(Red(W->Grab()).Count, 0);
  J->Body2 = b2;
}

TEST_F(EditingViewTest, SelectedBodyShowsItsCorners) {
  W->SetFullView(true);
  W->SetContourMode(0);
  W->SetBackColor(0);
  auto white = [](const QImage& Img) {
    return NonBackground(Img, 0,
                         [](QRgb c) { return qRed(c) > 240 && qGreen(c) > 240 && qBlue(c) > 240; })
        .Count;
  };
  EXPECT_EQ(white(W->Grab()), 0);
  W->SetSelectedElement(Body(0));
  EXPECT_GT(white(W->Grab()), 20);
}

TEST_F(EditingViewTest, ClickSelectsTheBodyAndEmptySpaceMovesTheCamera) {
  W->SetFullView(true);
  W->Grab();
  TBasicElement* selected = nullptr;
  W->OnSelectElement = [&](TBasicElement* E) { selected = E; };
  // Left of the cube's centre: the joint marker at the body's origin is
  // drawn to the right.
  int32_t X = 0, Y = 0;
  CubeCentre(Body(0)->Position, X, Y, -0.05);
  W->PaintBoxMouseDown(Qt::LeftButton, Qt::NoModifier, X, Y);
  EXPECT_EQ(selected, Body(0));
  EXPECT_FALSE(W->Dragging);
  W->InpMouseUp(X, Y);
  selected = nullptr;
  W->PaintBoxMouseDown(Qt::RightButton, Qt::NoModifier, X, Y);
  EXPECT_EQ(W->PopupElement, Body(0));
  EXPECT_TRUE(W->Topology1->isVisible());
  EXPECT_EQ(selected, nullptr);
  W->PopupMenu->hide();
  selected = nullptr;
  W->PaintBoxMouseDown(Qt::LeftButton, Qt::NoModifier, 5, 5);
  EXPECT_EQ(selected, nullptr);
  EXPECT_TRUE(W->Dragging);
  W->InpMouseUp(5, 5);
}

TEST_F(EditingViewTest, DragMovesTheChainAndUndoRestoresItExactly) {
  W->SetFullView(true);
  // The Y-Z plane faces the initial camera.
  W->SetGridFrame(&W->GridPlanes[1]);
  W->Grab();
  std::vector<TVector3> before;
  for (int i = 0; i < 3; ++i) before.push_back(Body(i)->Position);
  int32_t X = 0, Y = 0;
  CubeCentre(Body(0)->Position, X, Y, -0.05);

  // Can-drag off: a click selects only; the menu item switches it on.
  W->CanDrag = false;
  W->PaintBoxMouseDown(Qt::LeftButton, Qt::NoModifier, X, Y);
  W->InpMouseMove(Qt::LeftButton, Qt::NoModifier, X + 40, Y);
  W->InpMouseUp(X + 40, Y);
  EXPECT_EQ(Body(0)->Position.y, before[0].y);
  EXPECT_TRUE(W->UndoList.empty());

  // A release without a move leaves no undo entry.
  W->miCanDrag->trigger();
  EXPECT_TRUE(W->CanDrag);
  W->PaintBoxMouseDown(Qt::LeftButton, Qt::NoModifier, X, Y);
  ASSERT_EQ(W->DragBody, Body(0));
  W->InpMouseUp(X, Y);
  EXPECT_TRUE(W->UndoList.empty());

  // Dragging to the right moves "a" along its slide (+y) and "b" with it.
  W->PaintBoxMouseDown(Qt::LeftButton, Qt::NoModifier, X, Y);
  W->InpMouseMove(Qt::LeftButton, Qt::NoModifier, X + 60, Y);
  W->InpMouseUp(X + 60, Y);
  ASSERT_EQ(W->UndoList.size(), 1u);
  const double dy = Body(0)->Position.y - before[0].y;
  EXPECT_GT(dy, 0.1);
  EXPECT_NEAR(Body(1)->Position.y - before[1].y, dy, 1e-9);
  EXPECT_EQ(Body(0)->Position.z, before[0].z);

  W->Undo();
  EXPECT_TRUE(W->UndoList.empty());
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(Body(i)->Position[k], before[size_t(i)][k]);
  // Undo on an empty list does not repaint.
  const int32_t repaints = W->UndoRepaints;
  W->Undo();
  EXPECT_EQ(W->UndoRepaints, repaints);
}

TEST_F(EditingViewTest, SavedPreviewIsAWholeRenderedPicture) {
  TSaveAnimationWindow S;
  S.show();
  ASSERT_EQ(S.SavePicture(M.get(), Dir.path()), TSaveAnimationWindow::srSaved);
  const QString f = QDir(Dir.path()).filePath("object.bmp");
  EXPECT_FALSE(QFile::exists(f + ".tmp"));
  QImage img(f);
  ASSERT_FALSE(img.isNull());
  EXPECT_GT(Red(img).Count, 0);
  // A folder that cannot take the picture leaves nothing behind.
  EXPECT_EQ(S.SavePicture(M.get(), Dir.filePath("missing/deeper")),
            TSaveAnimationWindow::srNotWritten);
  EXPECT_FALSE(QFile::exists(Dir.filePath("missing/deeper/object.bmp.tmp")));
  // The progress bar is full after 33 steps of 3 and a last one of 1.
  S.Timer1->stop();
  S.ProgressBar->setValue(0);
  for (int i = 0; i < 33; ++i) S.Timer1Timer();
  EXPECT_EQ(S.ProgressBar->value(), 99);
  S.Timer1Timer();
  EXPECT_EQ(S.ProgressBar->value(), 100);
  S.Timer1Timer();
  EXPECT_EQ(S.ProgressBar->value(), 100);
}

// A profile of 4 points with ten segments per point: 40 lines and the one
// that closes the outline; nothing for an empty curve or a negative count.
TEST_F(EditingViewTest, CurveIsDrawnWithItsSegmentsAndTheClosingLine) {
  TCustomContinuum profile;
  ASSERT_TRUE(profile.LoadFromString("{0 0\n1 0\n1 1\n0 1}"));
  TCustomContinuum empty;
  struct TCase {
    TCustomContinuum* Curve;
    int32_t Segments, Lines;
  };
  for (const TCase& c : {TCase{&profile, 40, 41}, TCase{&profile, -1, 0}, TCase{&empty, 40, 0}}) {
    const int32_t before = W->SegmentsDrawn;
    // Drawn inside a frame of the view, as the scene does.
    W->View->PrepareFrame();
    ASSERT_TRUE(W->BeginScene());
    W->DrawCurve(c.Curve, TVector3{}, c.Segments, TViewGeometry::IdentityMatrix());
    W->EndScene();
    EXPECT_EQ(W->SegmentsDrawn - before, c.Lines) << c.Segments;
  }
}

// A joint inserted by two clicks: body 1 with its point, then body 2; the
// same body twice is refused with text 244 and the insertion waits.
TEST_F(EditingViewTest, LinkIsInsertedByClickingItsTwoBodies) {
  W->SetFullView(true);
  W->SetGridFrame(&W->GridPlanes[1]);
  W->Grab();
  SetSilentMessageBoxes(true);
  TakeSilentMessages();
  TJoint joint(M.get());
  TBiLinkElement* inserted = nullptr;
  W->OnLinkInserted = [&](TBiLinkElement* E) { inserted = E; };
  W->BeginLinkInsert(&joint);
  EXPECT_TRUE(W->InsertMode);
  int32_t Xa = 0, Ya = 0, Xb = 0, Yb = 0;
  CubeCentre(Body(0)->Position, Xa, Ya, -0.05);
  CubeCentre(Body(1)->Position, Xb, Yb, -0.05);
  // Ctrl: the clicked point itself.
  W->PaintBoxMouseDown(Qt::LeftButton, Qt::ControlModifier, Xa, Ya);
  EXPECT_EQ(joint.Body1, Body(0));
  EXPECT_EQ(W->InsertStep, 1);
  W->PaintBoxMouseDown(Qt::LeftButton, Qt::NoModifier, Xa, Ya);
  const auto boxes = TakeSilentMessages();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, LoadString(244));
  EXPECT_EQ(W->InsertStep, 1);
  EXPECT_EQ(inserted, nullptr);
  W->PaintBoxMouseDown(Qt::LeftButton, Qt::NoModifier, Xb, Yb);
  EXPECT_EQ(inserted, &joint);
  EXPECT_EQ(joint.GetBody2(), Body(1));
  EXPECT_FALSE(W->InsertMode);
  // The attachment point is the clicked point of the cube in body 1's axes:
  // on its surface, half its height up.
  EXPECT_NEAR(std::stod(joint.GetPointText(1, 3)), 0.1, 0.02);
  EXPECT_NEAR(std::stod(joint.GetPointText(1, 2)), -0.05, 0.02);
  // Without Ctrl the point goes to the nearest corner of the cube (0.2 wide
  // and high, standing on the body's origin); with Shift as well its part
  // along the grid plane's normal (x) is dropped.
  struct TCase {
    Qt::KeyboardModifiers Mods;
    TVector3 Expected;
  };
  for (const TCase& c :
       {TCase{Qt::NoModifier, {0.1, -0.1, 0.2}}, TCase{Qt::ShiftModifier, {0, -0.1, 0.2}}}) {
    TJoint second(M.get());
    W->OnLinkInserted = [&](TBiLinkElement* E) { inserted = E; };
    W->BeginLinkInsert(&second);
    int32_t X = 0, Y = 0;
    W->ModelToScreen(VecSum(Body(0)->Position, TVector3{0, -0.06, 0.16}), X, Y);
    W->PaintBoxMouseDown(Qt::LeftButton, c.Mods, X, Y);
    ASSERT_EQ(second.Body1, Body(0));
    for (int i = 1; i <= 3; ++i)
      EXPECT_NEAR(std::stod(second.GetPointText(1, i)), c.Expected[i - 1], 1e-9) << i;
    W->BeginLinkInsert(nullptr);
  }
  SetSilentMessageBoxes(false);
}

// Scene settings changed in the view go into the model and mark it changed;
// attaching the model copies its settings without marking it.
TEST_F(EditingViewTest, SceneSettingsGoIntoTheModel) {
  M->IsChanged = false;
  W->SetModel(M.get());
  EXPECT_FALSE(M->IsChanged);
  EXPECT_EQ(W->GridStep, 0.1);
  EXPECT_EQ(W->BackColor, 16777215u);
  W->SetGridStep(0.1);
  EXPECT_FALSE(M->IsChanged);
  W->SetGridStep(0.25);
  EXPECT_EQ(M->GridStep, 0.25);
  EXPECT_TRUE(M->IsChanged);
  M->IsChanged = false;
  W->SetBackColor(0x00FF00);
  EXPECT_EQ(M->BkgColor, 0x00FF00);
  W->SetAxisLength(2, 1.5);
  EXPECT_EQ(M->GetAxeLength(2), 1.5);
  EXPECT_TRUE(M->IsChanged);
}

// Wire spheres and circles: centred where the point projects, as wide as
// their radius (orthographic: 100 pixels per unit).
TEST(WireShapes, SphereAndCircleAreCentredAndSized) {
  TestApplication();
  TPointWindow W;
  W.PaintBox->setFixedSize(400, 400);
  W.show();
  if (!W.PaintBox->context() && (W.Grab(), !W.PaintBox->context()))
    GTEST_SKIP() << "no GL context (run under xvfb-run)";
  W.View->SetProjection(prOrthographic);
  const TVector3 c{0, 0.4, -0.3};
  int32_t X = 0, Y = 0;
  W.ModelToScreen(c, X, Y);
  // The circle's normal along the view (model x): a full ring of radius 0.5.
  for (int shape = 0; shape < 2; ++shape) {
    W.Instead = [&] {
      if (shape == 0)
        W.DrawSphere(c, nullptr, 0.5);
      else
        W.DrawCircle(c, TVector3{2, 0, 0}, nullptr, 0.5);
    };
    const TPixelBox box = NonBackground(W.Grab(), 0xFFFFFF);
    ASSERT_GT(box.Count, 0) << shape;
    EXPECT_NEAR((box.Left + box.Right) / 2.0, X, 2) << shape;
    EXPECT_NEAR((box.Top + box.Bottom) / 2.0, Y, 2) << shape;
    EXPECT_NEAR(box.Right - box.Left, 100, 4) << shape;
    EXPECT_NEAR(box.Bottom - box.Top, 100, 4) << shape;
  }
}

TEST_F(EditingViewTest, LinearForceShowsItsLineFromTheFirstPointAndPicksTheForce) {
  // Linear forces are shown once their icons are switched on in the menu.
  W->N15->trigger();
  ASSERT_TRUE(W->ShowLinearForces);
  // A spring from "a" at (0, 0.3, 0) of its axes to its point (0, 0.3, 0.6)
  // of the same axes: a vertical line in the y-z picture beside the cube.
  auto* F = new TLFrc(M.get());
  F->SetName("spring");
  F->SetBody1(Body(0));
  F->SetBody2(Body(1));
  F->SetPointText(1, 2, "0.3");
  F->SetPoint2Text(2, "0.3");
  F->SetPoint2Text(3, "0.6");
  M->LFrcs.Add(F);
  F->Recalculate();
  W->SetFullView(true);
  W->SetBackColor(0);
  const TVector3 a = Body(0)->Position;
  int32_t X = 0, Y = 0;
  W->ModelToScreen(VecSum(a, TVector3{0, 0.3, 0.3}), X, Y);
  // Nearly white pixels within a pixel of the line's middle.
  auto onLine = [&] {
    const QImage img = W->Grab().copy(X - 1, Y - 3, 3, 7);
    return NonBackground(img, 0,
                         [](QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 200; })
        .Count;
  };
  EXPECT_GE(onLine(), 5);
  EXPECT_EQ(W->PickAt(X, Y), F);
  // The icon and the first frame stand at the point; the force's own end
  // has its line only while linear forces are shown.
  W->ShowLinearForces = false;
  EXPECT_EQ(onLine(), 0);
  W->ShowLinearForces = true;
  // A dissipative element and one without a second body draw nothing.
  F->SetKind(1);
  EXPECT_EQ(onLine(), 0);
  F->SetKind(0);
  F->SetBody2(nullptr);
  EXPECT_EQ(onLine(), 0);
  // The link view draws it too.
  F->SetBody2(Body(1));
  W->SetFullView(false);
  W->SetSelectedElement(F);
  EXPECT_EQ(W->EditMode, 4);
  EXPECT_GE(onLine(), 5);
}

TEST_F(EditingViewTest, ContactViewDrawsItsSphereAndItsSurface) {
  auto* C = new TContFrc(M.get());
  C->SetName("touch");
  C->SetBody1(Body(0));
  C->SetBody2(Base0);
  C->SetKind(ContactType::PlaneSphere);
  M->CFrcs.Add(C);
  auto* S = dynamic_cast<TContPlaneSphere*>(C->Geometry.get());
  ASSERT_NE(S, nullptr);
  // A sphere of radius 0.1 at (0, -0.9, 0.5) of "a": away from the cubes,
  // the plane's normal at the origin and the grid plane z = 0.
  S->SetCenterText(2, "-0.9");
  S->SetCenterText(3, "0.5");
  S->SetRadiusText("0.1");
  W->SetBackColor(0);
  W->SetFullView(false);
  W->SetSelectedElement(C);
  ASSERT_EQ(W->EditMode, 4);
  const TVector3 centre = VecSum(Body(0)->Position, TVector3{0, -0.9, 0.5});
  int32_t X = 0, Y = 0, Xr = 0, Yr = 0;
  W->ModelToScreen(centre, X, Y);
  W->ModelToScreen(VecSum(centre, TVector3{0, 0.1, 0}), Xr, Yr);
  const int32_t r = Xr - X;
  ASSERT_GT(r, 5);
  // The wire sphere's outline fills its projected circle's box.
  const QImage around = W->Grab().copy(X - 2 * r, Y - 2 * r, 4 * r + 1, 4 * r + 1);
  const TPixelBox box = NonBackground(around, 0);
  ASSERT_GT(box.Count, 0);
  EXPECT_NEAR((box.Left + box.Right) / 2.0, 2 * r, 1.5);
  EXPECT_NEAR((box.Top + box.Bottom) / 2.0, 2 * r, 1.5);
  EXPECT_NEAR(box.Right - box.Left, 2 * r, 2);

  // A z contact whose surface is z = 0.3 on Base0: seen from the side, a
  // line at that height across the characteristic size (1) both ways.
  C->SetKind(ContactType::ZSphere);
  auto* Z = dynamic_cast<TContZSphere*>(C->Geometry.get());
  ASSERT_NE(Z, nullptr);
  Z->SetRadiusText("0.01");
  Z->SetFunctionType(SurfaceFunction::Expression);
  Z->SetFunctionText("0.3");
  W->FormPaint();
  int32_t Xs = 0, Ys = 0;
  W->ModelToScreen(TVector3{0, -0.8, 0.3}, Xs, Ys);
  auto surface = [&] { return NonBackground(W->Grab().copy(Xs - 3, Ys - 2, 7, 5), 0).Count; };
  EXPECT_GE(surface(), 7);
  // A surface of the model library is not drawn.
  Z->SetFunctionType(SurfaceFunction::External);
  EXPECT_EQ(surface(), 0);
}

TEST_F(EditingViewTest, GraphicElementsAreDraggedFixedAndShowTheirPoints) {
  TInpGraphicObject* cube = M->GraphicObjects.Object(0);
  TGraphicElement* bar = cube->Elements[0].get();
  W->SetFullView(false);
  W->SetSelectedElement(cube);
  ASSERT_EQ(W->EditMode, 1);
  W->CanDrag = true;
  // Looking along -x: the Y-Z plane takes the drag.
  W->SetGridFrame(&W->GridPlanes[1]);
  TBasicElement* selected = nullptr;
  W->OnSelectElement = [&](TBasicElement* E) { selected = E; };
  TGraphicElement* reported = nullptr;
  W->OnGraphicElementMoved = [&](TGraphicElement* E) { reported = E; };
  const TPixelBox before = Red(W->Grab());
  int32_t X = 0, Y = 0, Y1 = 0, X1 = 0;
  CubeCentre(TVector3{}, X, Y);
  W->ModelToScreen(TVector3{0, 0, 1.1}, X1, Y1);
  const double perUnit = Y - Y1;  // pixels of one model unit
  M->SetChanged(false);
  W->PaintBoxMouseDown(Qt::LeftButton, Qt::NoModifier, X, Y);
  EXPECT_EQ(selected, bar);
  EXPECT_EQ(W->CurrentGraphicElement, bar);
  ASSERT_EQ(W->DragElement, bar);
  W->InpMouseMove(Qt::LeftButton, Qt::NoModifier, X, Y - 40);
  W->InpMouseUp(X, Y - 40);
  EXPECT_EQ(W->DragElement, nullptr);
  EXPECT_EQ(reported, bar);
  EXPECT_TRUE(M->IsChanged);
  // The element's shift is the plane's move, as numbers of 3 digits.
  EXPECT_NEAR(bar->Origin.z, 40 / perUnit, 1.5 / perUnit);
  EXPECT_EQ(bar->Shift[2], FormatGeneral(bar->Origin.z, 3));
  EXPECT_TRUE(bar->Shift2[2].empty());
  const TPixelBox after = Red(W->Grab());
  EXPECT_NEAR(after.Top, before.Top - 40, 2);

  // The menu over the element offers fixing it; a fixed element stays.
  W->PaintBoxMouseDown(Qt::RightButton, Qt::NoModifier, X, Y - 40);
  EXPECT_EQ(W->PopupElement, bar);
  EXPECT_TRUE(W->miFix->isVisible());
  EXPECT_FALSE(W->miFix->isChecked());
  EXPECT_TRUE(W->miCanDrag->isVisible());
  W->PopupMenu->hide();
  M->ObjectType = 1;  // a railway vehicle: no body drags offered
  W->InpPopupMenuPopup();
  EXPECT_FALSE(W->miCanDrag->isVisible());
  M->ObjectType = 0;
  W->miFixClick();
  EXPECT_TRUE(bar->Fixed);
  const std::string z = bar->Shift[2];
  W->PaintBoxMouseDown(Qt::LeftButton, Qt::NoModifier, X, Y - 40);
  EXPECT_EQ(W->DragElement, nullptr);
  EXPECT_EQ(W->PaintBox->cursor().shape(), Qt::ForbiddenCursor);
  W->InpMouseMove(Qt::LeftButton, Qt::NoModifier, X, Y);
  W->InpMouseUp(X, Y);
  EXPECT_EQ(bar->Shift[2], z);
  EXPECT_NE(W->PaintBox->cursor().shape(), Qt::ForbiddenCursor);

  // The current element's numbered points: a click on point 2 of an ASC
  // element gives the pick handler the single point numbered 1.
  TGraphicElement* asc = cube->AddElement(gekAsc);
  asc->ParamsAs<IAscRec>()->Vertices = {{0, 0.6, 0.5}, {0, -0.6, 0.5}};
  W->CurrentGraphicElement = asc;
  W->Grab();
  int32_t Xp = 0, Yp = 0;
  W->ModelToScreen(TVector3{0, -0.6, 0.5}, Xp, Yp);
  int32_t number = -1;
  W->SetPickHandler(
      [&](TBasicElement* E) {
        if (auto* p = dynamic_cast<TSinglePoint*>(E)) number = p->Index;
      },
      this);
  W->PaintBoxMouseDown(Qt::LeftButton, Qt::NoModifier, Xp, Yp);
  W->InpMouseUp(Xp, Yp);
  EXPECT_EQ(number, 1);
  W->ClearPickHandler(this);
}

TEST_F(EditingViewTest, StatusLineTellsWhatIsUnderTheMouseAndWhatAClickWouldTake) {
  W->SetFullView(true);
  W->SetGridFrame(&W->GridPlanes[1]);
  W->Grab();
  TBody* a = Body(0);
  int32_t X = 0, Y = 0;
  W->ModelToScreen(VecSum(a->Position, TVector3{0, -0.06, 0.16}), X, Y);
  auto hover = [&](Qt::KeyboardModifiers Mods, int Px, int Py) {
    W->LastMouseX = W->LastMouseY = -1;
    W->InpMouseMove(Qt::NoButton, Mods, Px, Py);
  };
  auto panel0 = [&] { return W->StatusPanel0->text().toStdString(); };
  auto panel1 = [&] { return W->StatusPanel1->text().toStdString(); };
  hover(Qt::NoModifier, X, Y);
  EXPECT_EQ(panel1(), M->FullNameOrNone(a));
  EXPECT_EQ(panel0().rfind(LoadString(203) + " r= (", 0), 0u) << panel0();
  hover(Qt::ShiftModifier, X, Y);
  EXPECT_EQ(panel0().rfind(LoadString(204) + " r= (", 0), 0u) << panel0();
  hover(Qt::ControlModifier, X, Y);
  EXPECT_EQ(panel0(), " rO=" + W->PositionText(a->Position));
  hover(Qt::NoModifier, 3, 3);
  EXPECT_EQ(panel1(), "");
  EXPECT_EQ(panel0(), "");
  // The body view draws "a" in its own axes: the same cube point reads the
  // same in model axes as in the object view.
  auto value = [&](int I) {
    const std::string t = panel0();
    size_t at = t.find('(');
    for (int k = 0; k < I; ++k) at = t.find(':', at + 1);
    return std::stod(t.substr(at + 1));
  };
  hover(Qt::NoModifier, X, Y);
  const double zObject = value(2);
  EXPECT_NEAR(zObject, a->Position.z + 0.16, 0.02);
  W->SetFullView(false);
  W->SetEditMode(2);
  W->SetSelectedElement(a);
  W->Grab();
  int32_t Xl = 0, Yl = 0;
  W->ModelToScreen(TVector3{0, -0.06, 0.16}, Xl, Yl);
  hover(Qt::NoModifier, Xl, Yl);
  EXPECT_NEAR(value(1), a->Position.y - 0.06, 0.02) << panel0();
  EXPECT_NEAR(value(2), zObject, 0.02);
  hover(Qt::ShiftModifier, Xl, Yl);
  EXPECT_NEAR(value(1), -0.06, 0.02) << panel0();
  W->SetFullView(true);

  // During an insertion: the prompt, and the point a click would take.
  TJoint joint(M.get());
  W->BeginLinkInsert(&joint);
  W->InsertPrompts = {"first body", "second body"};
  hover(Qt::NoModifier, 3, 3);
  EXPECT_EQ(panel0(), "first body");
  ASSERT_TRUE(W->GridFrame->Hit);
  TVector3 grid = W->GridFrame->HitPoint;
  W->SnapToGrid(grid);
  EXPECT_EQ(panel1(), LoadString(30009) + W->PositionText(grid));
  EXPECT_TRUE(W->CrossCursor.Visible);
  // Over the cube: its nearest corner in body axes.
  hover(Qt::NoModifier, X, Y);
  EXPECT_EQ(panel1(), a->GetName() + " (0.1 : -0.1 : 0.2 )");
  W->PaintBoxMouseDown(Qt::LeftButton, Qt::NoModifier, X, Y);
  hover(Qt::NoModifier, 3, 3);
  EXPECT_EQ(panel0(), "second body");
  W->BeginLinkInsert(nullptr);
}

TEST_F(EditingViewTest, SpecialForcesShowTheirMarkersAndTheirGeometry) {
  W->miShowSFrc->trigger();
  ASSERT_TRUE(W->ShowSpecialForces);
  auto add = [&](const char* Name, int32_t Kind, const char* Y) {
    auto* S = new TSpecialFrc(M.get());
    S->SetName(Name);
    S->SetBody1(Body(0));
    S->SetBody2(Body(1));
    S->SetKind(Kind);
    S->SetPointText(1, 2, Y);
    S->SetPointText(1, 3, "0.5");
    M->SFrcs.Add(S);
    S->Recalculate();
    return S;
  };
  // A gear's marker beside the cube of "a": it picks the gear while special
  // forces are shown.
  TSpecialFrc* gear = add("gear", SpecialForceType::Gear, "-0.6");
  W->SetFullView(true);
  W->Grab();
  int32_t X = 0, Y = 0;
  W->ModelToScreen(VecSum(Body(0)->Position, TVector3{0, -0.6, 0.5}), X, Y);
  EXPECT_EQ(W->PickAt(X, Y), gear);
  W->ShowSpecialForces = false;
  W->Grab();
  EXPECT_EQ(W->PickAt(X, Y), nullptr);

  // A cam's own view draws its profile of 4 points with 40 lines and the
  // closing one.
  TSpecialFrc* cam = add("cam", SpecialForceType::Cam, "0.6");
  auto* data = dynamic_cast<TCamForce*>(cam->Data.get());
  ASSERT_NE(data, nullptr);
  ASSERT_TRUE(data->Profile->LoadFromString("{0 0\n0.1 0\n0.1 0.1\n0 0.1}"));
  W->SetFullView(false);
  W->SetSelectedElement(cam);
  ASSERT_EQ(W->EditMode, 4);
  const int32_t before = W->SegmentsDrawn;
  W->Grab();
  EXPECT_EQ(W->SegmentsDrawn - before, 41);
}

TEST_F(EditingViewTest, ClickingAnAxisChoosesTheGridPlaneAcrossIt) {
  W->SetFullView(true);
  W->ShowAxes = true;
  W->SetGridFrame(&W->GridPlanes[1]);
  // A turned camera, so that no axis points at the viewer.
  W->CameraMatrix = ElementMath::MulMM(ElementaryRotation(3, 0.6), ElementaryRotation(1, -0.5));
  W->Grab();
  struct TCase {
    TVector3 At;
    size_t Plane;
    const char* Name;
  };
  for (const TCase& c :
       {TCase{{0, 0, 2.5}, 0, "Z"}, TCase{{2.5, 0, 0}, 1, "X"}, TCase{{0, 2.5, 0}, 2, "Y"}}) {
    int32_t X = 0, Y = 0;
    W->ModelToScreen(c.At, X, Y);
    W->LastMouseX = W->LastMouseY = -1;
    W->InpMouseMove(Qt::NoButton, Qt::NoModifier, X, Y);
    EXPECT_EQ(W->StatusPanel1->text().toStdString(), FormatText(LoadString(632), {c.Name}));
    W->PaintBoxMouseDown(Qt::LeftButton, Qt::NoModifier, X, Y);
    W->InpMouseUp(X, Y);
    EXPECT_EQ(W->GridFrame, &W->GridPlanes[c.Plane]) << c.Name;
    EXPECT_FALSE(W->Dragging);
  }
  // During an insertion an axis click leaves the plane.
  TJoint joint(M.get());
  W->BeginLinkInsert(&joint);
  int32_t X = 0, Y = 0;
  W->ModelToScreen(TVector3{0, 0, 2.5}, X, Y);
  W->PaintBoxMouseDown(Qt::LeftButton, Qt::ControlModifier, X, Y);
  EXPECT_EQ(W->GridFrame, &W->GridPlanes[2]);
  W->BeginLinkInsert(nullptr);
}

TEST_F(EditingViewTest, KeysAfterAClickGoToTheViewAndDeleteToTheTree) {
  int32_t deletes = 0;
  W->OnDeleteKey = [&] { ++deletes; };
  auto key = [&](int Key, Qt::KeyboardModifiers Mods) {
    QKeyEvent press(QEvent::KeyPress, Key, Mods);
    QApplication::sendEvent(W->EditFocus, &press);
  };
  key(Qt::Key_Delete, Qt::NoModifier);
  key(Qt::Key_A, Qt::NoModifier);
  EXPECT_EQ(deletes, 1);
  // Ctrl+Z undoes the last drag from the keyboard too.
  W->UndoList.push_back(TInpAnimationWindow::TUndoEntry{});
  key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(W->UndoList.empty());
  EXPECT_EQ(deletes, 1);
}

TEST_F(EditingViewTest, JointsPageShowsWhereACutJointWouldPutItsBody) {
  // A second joint of "b", from Base0 along y: the loop is cut at one joint.
  std::string text = ModelText;
  text.insert(text.find("with end;"),
              R"(with joint3; name="loop"; type=transl; bd1="Base0"; bd2="b"; 
  with jnt1dof; 
  e1y= 1.; e2y= 1.; 
  coord0= -7.E-1; 
)");
  QDir(Dir.path()).mkdir("loop");
  const std::string F = Dir.filePath("loop/input.dat").toStdString();
  std::ofstream(F) << text;
  TVXSimpleObject loop(nullptr);
  ASSERT_TRUE(loop.Load(F));
  loop.UpdateLists(true);
  loop.UpdateJointTransforms(nullptr);
  W->SetModel(&loop);
  TJoint* cut = nullptr;
  for (int i = 0; i < loop.Joints.Count(); ++i)
    if (auto* J = dynamic_cast<TJoint*>(loop.Joints.Element(i)); J && J->Cut) cut = J;
  ASSERT_NE(cut, nullptr);
  ASSERT_NE(cut->GetBody2(), Base0);
  // Where the cut joint puts the second body's cube, away from both cubes.
  cut->ComposeInitialTransform();
  TBody* first = cut->Body1;
  const TMatrix3 R0 = first == Base0 ? loop.Rotation : first->Rotation;
  const TVector3 r0 = first == Base0 ? loop.Position : first->Position;
  const TVector3 ghost = VecSum(r0, ElementMath::MulMV(R0, cut->Translation));
  for (int i = 0; i < 2; ++i) {
    auto* B = dynamic_cast<TBody*>(loop.Bodies.Element(i));
    ASSERT_GT(VecLength(VecDiff(B->Position, ghost)), 0.4) << B->GetName();
  }
  int32_t X = 0, Y = 0;
  CubeCentre(ghost, X, Y);
  W->SetFullView(true);
  W->ShowJoints = false;  // the joint markers stand at joint points
  W->SetEditMode(5);
  EXPECT_EQ(Red(W->Grab().copy(X - 12, Y - 12, 25, 25)).Count, 0);
  // The wire cube there picks the joint at its left edge.
  W->SetEditMode(3);
  const TPixelBox box = Red(W->Grab().copy(X - 12, Y - 12, 25, 25));
  ASSERT_GT(box.Count, 0);
  EXPECT_NEAR((box.Left + box.Right) / 2.0, 12, 2);
  EXPECT_EQ(W->PickAt(X - 12 + box.Left, Y - 12 + (box.Top + box.Bottom) / 2), cut);
  W->SetModel(M.get());
}

TEST_F(EditingViewTest, CursorTellsWhatIsUnderTheMouse) {
  ViewCursorHook = [](int32_t Index) {
    switch (Index) {
      case 1000:
        return QCursor(Qt::CrossCursor);
      case 1009:
        return QCursor(Qt::SizeAllCursor);
      case 1010:
        return QCursor(Qt::OpenHandCursor);
      case 1011:
        return QCursor(Qt::SizeVerCursor);
      default:
        return QCursor(Qt::WaitCursor);
    }
  };
  W->SetFullView(true);
  W->Grab();
  int32_t X = 0, Y = 0;
  CubeCentre(Body(0)->Position, X, Y, -0.05);
  struct TCase {
    int Px, Py;
    Qt::KeyboardModifiers Mods;
    Qt::CursorShape Shape;
  };
  for (const TCase& c : {TCase{X, Y, Qt::NoModifier, Qt::CrossCursor},
                         TCase{5, 5, Qt::NoModifier, Qt::OpenHandCursor},
                         TCase{5, 5, Qt::ControlModifier, Qt::SizeAllCursor},
                         TCase{5, 5, Qt::ShiftModifier, Qt::SizeVerCursor},
                         TCase{5, 5, Qt::ControlModifier | Qt::ShiftModifier, Qt::OpenHandCursor},
                         TCase{X, Y, Qt::AltModifier | Qt::ShiftModifier, Qt::WaitCursor}}) {
    W->LastMouseX = W->LastMouseY = -1;
    W->InpMouseMove(Qt::NoButton, c.Mods, c.Px, c.Py);
    EXPECT_EQ(W->PaintBox->cursor().shape(), c.Shape) << c.Px << " " << int(c.Mods);
  }
  ViewCursorHook = nullptr;
}
