// The scene view under GL: placement of drawn objects on screen against hand
// predictions, back-projection against gluProject, and picking.
#include "SceneFixture.h"
#include "foundation/ui/tests/ScreenShots.h"

#include "model/Body.h"
#include "platform/Messages.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <QImage>
#include <QOpenGLContext>
#include <QRgb>

#include <cmath>
#include <numbers>

namespace {

constexpr TColorValue Green = 0x00C000;
const QRgb BackSceneView = qRgb(0xF5, 0xEB, 0xEF);  // $EFEBF5 as red, green, blue

class SceneView : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApplication();
    SetSilentMessageBoxes(true);
    W = std::make_unique<TSceneWindow>();
    W->show();
    if (!W->PaintBox->context() && (W->Grab(), !W->PaintBox->context()))
      GTEST_SKIP() << "no GL context (run under xvfb-run)";
  }
  void Place(TInpGraphicObject* G, const TVector3& Pos, TBasicElement* Name = nullptr) {
    W->Objects.push_back({G, TViewGeometry::IdentityMatrix(), Pos, Name});
  }
  std::unique_ptr<TSceneWindow> W;
};

}  // namespace

TEST_F(SceneView, BarMeshIsCentredOnItsAxis) {
  // The hand predictions below rest on the bar's extent: x and y about the
  // axis, z from 0 up.
  auto G = MakeBar(0.5, 0.5, 0.5, Green);
  const TElementMesh& M = *G->Elements[0]->Mesh;
  TVector3 lo = M.Vertices[0], hi = M.Vertices[0];
  for (const TVector3& v : M.Vertices)
    for (int i = 0; i < 3; ++i) lo[i] = std::min(lo[i], v[i]), hi[i] = std::max(hi[i], v[i]);
  EXPECT_NEAR(lo.x, -0.25, 1e-12);
  EXPECT_NEAR(hi.y, 0.25, 1e-12);
  EXPECT_NEAR(lo.z, 0, 1e-12);
  EXPECT_NEAR(hi.z, 0.5, 1e-12);
}

// Orthographic front view, half width 2 in 400 x 400: 100 pixels per metre,
// model Y to the right, Z up. The bar spans Y 0.25..0.75 and Z -0.25..0.25.
TEST_F(SceneView, OrthographicFrontViewPlacesTheSquare) {
  auto G = MakeBar(0.5, 0.5, 0.5, Green);
  Place(G.get(), TVector3{0, 0.5, -0.25});
  W->View->SetProjection(prOrthographic);
  const QImage img = W->Grab();
  ASSERT_EQ(img.width(), 400);
  const TPixelBox b = NonBackground(img, BackSceneView);
  EXPECT_NEAR(b.Left, 225, 1);
  EXPECT_NEAR(b.Right, 274, 1);
  EXPECT_NEAR(b.Top, 175, 1);
  EXPECT_NEAR(b.Bottom, 224, 1);
  EXPECT_NEAR(b.Count, 50 * 50, 2 * 50 + 2 * 50);
  SaveScreen(img, "bar_orthographic_front.png");
}

// Perspective, field of view 30, distance 10: the front face at eye distance
// 9.75 is 0.5 / 9.75 * 200 / tan(15 degrees) pixels wide.
TEST_F(SceneView, PerspectiveSizeFollowsThePinhole) {
  auto G = MakeBar(0.5, 0.5, 0.5, Green);
  Place(G.get(), TVector3{0, 0, -0.25});
  const QImage img = W->Grab();
  const TPixelBox b = NonBackground(img, BackSceneView);
  const double size = 0.5 / 9.75 * 200 / std::tan(std::numbers::pi / 12);
  EXPECT_NEAR(b.Right - b.Left + 1, size, 1.5);
  EXPECT_NEAR(b.Bottom - b.Top + 1, size, 1.5);
  EXPECT_NEAR((b.Left + b.Right + 1) / 2.0, 200, 1);
  EXPECT_NEAR((b.Top + b.Bottom + 1) / 2.0, 200, 1);
  SaveScreen(img, "bar_perspective_front.png");
}

// A model point through GL's own matrices (gluProject) and back through the
// view's arithmetic, with a turned camera and a non-unit size.
TEST_F(SceneView, GluProjectRoundTrip) {
  for (uint8_t mode : {prOrthographic, prPerspective}) {
    W->View->SetProjection(mode);
    W->CameraMatrix = StandardViewMatrix(7);
    W->SetCharacteristicSize(2);
    W->SceneOrigin = TVector3{0.5, -0.5, 0.2};
    W->View->Target = TVector3{0.1, 0.2, mode == prPerspective ? -1.0 : 0.0};
    const TVector3 m{1.2, 0.4, -0.7};
    std::array<GLdouble, 16> mv{}, pr{};
    std::array<GLint, 4> vp{};
    W->Extra = [&] {
      const TVector3 s = VecScaled(VecDiff(m, W->SceneOrigin), 1 / W->CharacteristicSize);
      glPushMatrix();
      MultTransform(SceneFrameMatrix(), TVector3{});
      glTranslated(s.x, s.y, s.z);
      glGetDoublev(GL_MODELVIEW_MATRIX, mv.data());
      glPopMatrix();
      glGetDoublev(GL_PROJECTION_MATRIX, pr.data());
      glGetIntegerv(GL_VIEWPORT, vp.data());
    };
    W->Grab();
    GLdouble wx, wy, wz;
    ASSERT_EQ(gluProject(0, 0, 0, mv.data(), pr.data(), vp.data(), &wx, &wy, &wz), GL_TRUE);
    const double w = mode == prPerspective ? -mv[14] : 1;  // clip w = -eye z
    const TVector3 back = W->View->FeedbackToWorld(wx, wy, wz * w);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], m[i], 1e-4 * 2) << int(mode);
    TVector3 o, d;
    W->View->ModelRay(wx, vp[3] - wy, o, d);
    const TVector3 u = VecUnit(d), om = VecDiff(m, o);
    EXPECT_NEAR(VecLength(VecDiff(om, VecScaled(u, VecDot(om, u)))), 0, 1e-4 * 2) << int(mode);
  }
}

TEST_F(SceneView, PickingNamesPointsAndPlanes) {
  auto G = MakeBar(0.5, 0.5, 0.5, Green);
  auto Near = MakeBar(0.5, 0.5, 0.5, 0x0000FF);
  TBody A(nullptr), B(nullptr);
  A.Position = TVector3{0, 0.5, -0.25};
  MatIdentity(A.Rotation);
  W->Objects.push_back({G.get(), A.Rotation, A.Position, &A});
  W->SetPickEnabled(true);
  for (uint8_t mode : {prOrthographic, prPerspective}) {
    W->View->SetProjection(mode);
    W->Grab();
    // The centre of the front face: model (0.25, 0.5, 0), body axes (0.25, 0, 0.25).
    const double col =
        mode == prOrthographic ? 250 : 200 + 0.5 / 9.75 * 200 / std::tan(std::numbers::pi / 12);
    TVector3 P{9, 9, 9};
    EXPECT_EQ(W->PickAt(int32_t(std::lround(col)), 200, P), &A) << int(mode);
    EXPECT_NEAR(P.x, 0.25, 1e-3);
    EXPECT_NEAR(P.y, 0, mode == prOrthographic ? 1e-3 : 2e-2);
    EXPECT_NEAR(P.z, 0.25, mode == prOrthographic ? 1e-3 : 2e-2);
    // Beside: nothing, P untouched.
    P = TVector3{9, 9, 9};
    EXPECT_EQ(W->PickAt(50, 50, P), nullptr);
    EXPECT_EQ(P.x, 9);
  }
  // A second bar in front (nearer the viewer on +X) covering the first.
  W->View->SetProjection(prOrthographic);
  B.Position = TVector3{1, 0.5, -0.25};
  MatIdentity(B.Rotation);
  W->Objects.push_back({Near.get(), B.Rotation, B.Position, &B});
  TVector3 P;
  EXPECT_EQ(W->PickAt(250, 200, P), &B);
  EXPECT_NEAR(P.x, 0.25, 1e-3);
  // Drawing order does not matter.
  std::swap(W->Objects[0], W->Objects[1]);
  EXPECT_EQ(W->PickAt(250, 200, P), &B);
  W->Objects.clear();

  // A point with icon 3 and index 7 within 6 pixels.
  TSinglePoint pt;
  pt.Index = 7;
  SinglePoint().Index = -1;
  W->Extra = [&] { W->DrawPoint(TVector3{0, -1, 1}, &pt, 3); };  // pixel (100, 100)
  EXPECT_EQ(W->PickAt(104, 103, P), &SinglePoint());
  EXPECT_EQ(SinglePoint().Index, 7);
  EXPECT_EQ(W->PickAt(110, 100, P), nullptr);
  W->Extra = nullptr;

  // Grid and axes pick nothing; the plane frame gets the ray's intersection.
  W->Grid = true;
  W->GridPlane = 2;  // the Y-Z plane faces the front view
  W->ShowAxes = true;
  TGridPlaneRec frame;
  frame.Point = TVector3{0.3, 0, 0};
  frame.Normal = TVector3{1, 0, 0};
  P = TVector3{9, 9, 9};
  EXPECT_EQ(W->PickAt(250, 200, P, &frame), nullptr);  // on the Y axis line
  EXPECT_EQ(W->PickAt(200, 200, P, &frame), nullptr);
  EXPECT_EQ(P.x, 9);
  ASSERT_TRUE(frame.Hit);
  EXPECT_NEAR(frame.HitPoint.x, 0.3, 1e-9);
  EXPECT_NEAR(frame.HitPoint.y, 0, 1e-9);
  EXPECT_NEAR(frame.HitPoint.z, 0, 1e-9);
  EXPECT_EQ(W->PickAt(300, 100, P, &frame), nullptr);
  EXPECT_NEAR(frame.HitPoint.y, 1, 1e-9);
  EXPECT_NEAR(frame.HitPoint.z, 1, 1e-9);
  frame.Normal = TVector3{0, 0, 1};  // parallel to the ray
  W->PickAt(300, 100, P, &frame);
  EXPECT_FALSE(frame.Hit);
}

// A buffer too small for the scene doubles until it fits and keeps that
// size; one that would pass 1e6 values ends the pick and starts again small.
TEST_F(SceneView, FeedbackBufferGrowsAndIsCapped) {
  auto G = MakeBar(0.5, 0.5, 0.5, Green);
  TBody A(nullptr);
  MatIdentity(A.Rotation);
  A.Position = TVector3{0, 0, -0.25};
  W->Objects.push_back({G.get(), A.Rotation, A.Position, &A});
  W->SetPickEnabled(true);
  W->View->SetProjection(prOrthographic);
  W->Grab();
  TVector3 P;
  TAnimationWindow::FeedbackBufferSize = 8;
  EXPECT_EQ(W->PickAt(200, 200, P), &A);
  const int32_t grown = TAnimationWindow::FeedbackBufferSize;
  EXPECT_GT(grown, 8);
  EXPECT_EQ(grown & (grown - 1), 0) << "doubled from 8";
  EXPECT_EQ(W->PickAt(200, 200, P), &A);
  EXPECT_EQ(TAnimationWindow::FeedbackBufferSize, grown);
  TAnimationWindow::FeedbackBufferSize = 2000000;
  P = TVector3{9, 9, 9};
  EXPECT_EQ(W->PickAt(200, 200, P), nullptr);
  EXPECT_EQ(P.x, 9);
  EXPECT_EQ(TAnimationWindow::FeedbackBufferSize, 10000);
  // The view is restored after every pick.
  EXPECT_EQ(W->View->Viewport[2], 400);
  EXPECT_EQ(W->View->OrthoHalfWidth, 2);
  EXPECT_FALSE(W->View->FeedbackMode);
  TAnimationWindow::FeedbackBufferSize = 100000;
}

// A scene drawing that throws during the pick leaves the view as it was:
// render mode, viewport, projection and feedback flag restored.
TEST_F(SceneView, PickRestoresTheViewWhenTheSceneThrows) {
  auto G = MakeBar(0.5, 0.5, 0.5, Green);
  Place(G.get(), TVector3{});
  W->SetPickEnabled(true);
  W->Grab();
  W->Extra = [&] {
    if (W->View->FeedbackMode) throw std::runtime_error("scene failed");
  };
  TVector3 P;
  EXPECT_THROW(W->PickAt(200, 200, P), std::runtime_error);
  EXPECT_FALSE(W->View->FeedbackMode);
  EXPECT_EQ(W->View->Viewport[2], 400);
  EXPECT_EQ(W->View->FieldOfView, 30);
  W->PaintBox->makeCurrent();
  GLint mode = 0;
  glGetIntegerv(GL_RENDER_MODE, &mode);
  EXPECT_EQ(mode, GL_RENDER);
  W->Extra = nullptr;
  EXPECT_GT(NonBackground(W->Grab(), BackSceneView).Count, 1000) << "the next frame draws normally";
}
