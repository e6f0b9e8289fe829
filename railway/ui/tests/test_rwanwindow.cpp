// The wheel-rail animation window's layout of the scene: where each
// wheel's set lies, which pictures and arrows are shown, the arrow scale.
#include <gtest/gtest.h>

#include "foundation/ui/tests/ScreenShots.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPoint>
#include <QPointF>
#include <QRgb>
#include <QStatusBar>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "foundation/LangTable.h"
#include "model/GraphicObject.h"
#include "model/ModelServices.h"
#include "model/Points.h"
#include "platform/Messages.h"
#include "platform/ui/tests/UiTestApp.h"
#include "railway/ui/RWAnWindow.h"
#include "railway/ui/tests/RwanSetup.h"
#include "sim/solvers/ui/RadioGroup.h"

namespace fs = std::filesystem;

namespace {

struct TRwanFixture {
  explicit TRwanFixture(int Wheels) {
    EnsureWidgetApp();
    SetSilentMessageBoxes(true);
    Dir = fs::temp_directory_path() / ("vx_rwan_" + std::to_string(::getpid()));
    fs::create_directories(Dir);
    MakeWheelRailVehicle(Wheels, Dir.string());
    W = std::make_unique<TRWAnWindow>();
  }
  ~TRwanFixture() {
    W.reset();
    FreeWheelRailVehicle();
    SetSilentMessageBoxes(false);
    std::error_code Ec;
    fs::remove_all(Dir, Ec);
  }
  bool Near(const TVector3& A, double X, double Y, double Z) const {
    return std::fabs(A.x - X) < 1e-12 && std::fabs(A.y - Y) < 1e-12 && std::fabs(A.z - Z) < 1e-12;
  }
  fs::path Dir;
  std::unique_ptr<TRWAnWindow> W;
};

}  // namespace

// Two wheels: eight pictures (the profiles' polylines), twenty arrows; the
// sets at -0.3 and 0.3 along Z, or along X with the horizontal layout.
TEST(RWAnWindow, LayoutOfTheWheels) {
  TRwanFixture F(2);
  TRWAnWindow& W = *F.W;
  EXPECT_EQ(WheelRailWindow, &W);
  ASSERT_EQ(W.UserObjects->size(), 8u);
  ASSERT_EQ(W.UserVectors->size(), 20u);
  ASSERT_EQ(W.WheelShapes.size(), 2u);
  EXPECT_EQ(W.WheelShapes[0]->toolTip().toStdString(), LoadString(791) + " 2");
  for (const auto& O : *W.UserObjects) ASSERT_NE(*O->GraphicRef, nullptr);
  W.LayoutScene();
  // Wheel 2 (offset 0.3): vertical layout.
  EXPECT_TRUE(F.Near((*W.UserObjects)[4]->Shift, 0, 0.5, 0.3));
  EXPECT_TRUE(F.Near((*W.UserObjects)[6]->Shift, 0, -0.5, 0.3));
  EXPECT_TRUE(F.Near((*W.UserObjects)[0]->Shift, 0, 0.5, -0.3));
  EXPECT_TRUE(F.Near((*W.UserVectors)[15]->Offset, 0, -0.5, 0.3));
  W.rgPosition->Item(0)->click();
  EXPECT_FALSE(W.VerticalLayout);
  W.LayoutScene();
  EXPECT_TRUE(F.Near((*W.UserObjects)[5]->Shift, -0.3, 0.5, 0));
  EXPECT_TRUE(F.Near((*W.UserObjects)[7]->Shift, -0.3, -0.5, 0));
  // Clicking the top circle (wheel 2) hides its set; again shows it.
  W.WheelShapeMouseDown(0);
  W.LayoutScene();
  EXPECT_FALSE(W.WheelSelected(2));
  for (size_t I = 4; I < 8; ++I) EXPECT_FALSE((*W.UserObjects)[I]->Visible);
  EXPECT_TRUE((*W.UserObjects)[0]->Visible);
  W.WheelShapeMouseDown(0);
  W.LayoutScene();
  EXPECT_TRUE((*W.UserObjects)[4]->Visible);
}

TEST(RWAnWindow, OneWheelLiesAtTheOrigin) {
  TRwanFixture F(1);
  F.W->LayoutScene();
  EXPECT_TRUE(F.Near((*F.W->UserObjects)[0]->Shift, 0, 0.5, 0));
  EXPECT_TRUE(F.Near((*F.W->UserObjects)[3]->Shift, 0, -0.5, 0));
}

// Arrows show only with the force animation, the main normal forces only
// with N1 too; the scale is the force in kN per metre, at least 1.
TEST(RWAnWindow, ArrowsAndTheirScale) {
  TRwanFixture F(2);
  TRWAnWindow& W = *F.W;
  W.LayoutScene();
  for (const auto& V : *W.UserVectors) EXPECT_FALSE(V->Visible);
  W.chkAnimation->click();
  EXPECT_TRUE(W.chkN1->isChecked());
  W.chkN1->click();
  W.LayoutScene();
  for (size_t I = 0; I < 20; ++I) EXPECT_EQ((*W.UserVectors)[I]->Visible, I % 5 != 2) << I;
  W.chkAnimation->click();
  EXPECT_FALSE(W.chkN1->isChecked());
  W.LayoutScene();
  for (const auto& V : *W.UserVectors) EXPECT_FALSE(V->Visible);

  EXPECT_TRUE(W.seScaleExit("0.5"));
  EXPECT_EQ(W.ForceScale, 1);
  EXPECT_TRUE(W.seScaleExit("-200"));
  EXPECT_EQ(W.ForceScale, 200);
  EXPECT_FALSE(W.seScaleExit("abc"));
  EXPECT_EQ(W.ForceScale, 200);
  EXPECT_TRUE(W.seScaleExit("100"));
  // 50 kN at 100 kN/m: half a metre of scene.
  W.Scene.Arrows[2].Vector = {0, 0, 50000};
  W.LayoutScene();
  const TAVector& N1 = *(*W.UserVectors)[2];
  EXPECT_DOUBLE_EQ(N1.Vector.z / N1.Scale, 0.5);
  W.Scene.Arrows[6].Vector = {0, 12000, 0};
  EXPECT_EQ(W.ArrowStatusText(6), LoadString(10136) + " --> 12.00 kN");
}

// Under a GL display: the profiles and a force arrow are drawn (picture for
// looking at in the screenshots folder).
TEST(RWAnWindow, DrawsTheProfilesAndArrows) {
  TRwanFixture F(2);
  // The offscreen platform's GL draws nothing that can be looked at.
  if (QGuiApplication::platformName() == "offscreen") GTEST_SKIP() << "offscreen platform";
  TRWAnWindow& W = *F.W;
  W.PaintBox->setFixedSize(500, 400);
  W.show();
  W.Grab();
  if (!W.PaintBox->context() || !W.PaintBox->isValid())
    GTEST_SKIP() << "no GL context (run under xvfb-run)";
  if (VectorArrowObject == nullptr) InstallModelServices();
  ASSERT_NE(VectorArrowObject, nullptr);
  for (auto& V : *W.UserVectors) V->Arrow = VectorArrowObject;
  W.chkAnimation->click();
  W.Scene.Arrows[2].Vector = {0, 0, 60000};
  W.Scene.Arrows[7].Vector = {0, 0, 60000};
  const QImage Img = W.Grab();
  int Lit = 0;
  for (int Y = 0; Y < Img.height(); Y += 2)
    for (int X = 0; X < Img.width(); X += 2) Lit += qGray(Img.pixel(X, Y)) > 40;
  EXPECT_GT(Lit, 50);
  int Red = 0;
  for (int Y = 0; Y < Img.height(); ++Y)
    for (int X = 0; X < Img.width(); ++X)
      Red += qRed(Img.pixel(X, Y)) > 150 && qGreen(Img.pixel(X, Y)) < 80;
  EXPECT_GT(Red, 20);
  SaveScreen(W, "wheel_rail_animation.png", true);
}

// Under a GL display: the mouse moved over a force arrow (a pixel of its
// red found in the drawn picture) shows the arrow's text, its force in kN;
// over empty space the text is cleared.
TEST(RWAnWindow, HoverShowsTheForceUnderTheMouse) {
  TRwanFixture F(1);
  if (QGuiApplication::platformName() == "offscreen") GTEST_SKIP() << "offscreen platform";
  TRWAnWindow& W = *F.W;
  W.PaintBox->setFixedSize(500, 400);
  W.show();
  W.Grab();
  if (!W.PaintBox->context() || !W.PaintBox->isValid())
    GTEST_SKIP() << "no GL context (run under xvfb-run)";
  if (VectorArrowObject == nullptr) InstallModelServices();
  for (auto& V : *W.UserVectors) V->Arrow = VectorArrowObject;
  W.chkAnimation->click();
  // The left side's main normal force points up, the right side's lateral
  // creep force sideways: two arrows apart from each other.
  W.Scene.Arrows[2].Vector = {0, 0, 60000};
  W.Scene.Arrows[6].Vector = {0, -12345, 0};
  const QImage Img = W.Grab();
  const auto IsRed = [&](int X, int Y) {
    const QRgb C = Img.pixel(X, Y);
    return qRed(C) > 150 && qGreen(C) < 80 && qBlue(C) < 80;
  };
  // The red pixel farthest left (the right side's arrow lies left of the
  // left side's on the screen) and farthest right; a dark pixel far from both.
  QPoint Left(-1, -1), Right(-1, -1), Empty(-1, -1);
  for (int Y = 0; Y < Img.height(); ++Y)
    for (int X = 0; X < Img.width(); ++X)
      if (IsRed(X, Y)) {
        if (Left.x() < 0 || X < Left.x()) Left = {X, Y};
        if (X > Right.x()) Right = {X, Y};
      }
  ASSERT_GE(Left.x(), 0) << "no arrow drawn";
  for (int Y = 5; Y < Img.height() && Empty.x() < 0; Y += 5)
    for (int X = 5; X < Img.width() && Empty.x() < 0; X += 5) {
      bool Dark = true;
      for (int DY = -12; DY <= 12 && Dark; ++DY)
        for (int DX = -12; DX <= 12 && Dark; ++DX) {
          const int PX = std::clamp(X + DX, 0, Img.width() - 1),
                    PY = std::clamp(Y + DY, 0, Img.height() - 1);
          Dark = qGray(Img.pixel(PX, PY)) < 30;
        }
      if (Dark) Empty = {X, Y};
    }
  ASSERT_GE(Empty.x(), 0);
  const auto MoveTo = [&](QPoint P) {
    // Two pixels inwards along the arrow's shaft are still on it.
    QMouseEvent E(QEvent::MouseMove, QPointF(P), W.PaintBox->mapToGlobal(QPointF(P)), Qt::NoButton,
                  Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(W.PaintBox, &E);
    return W.StatusBar->currentMessage().toStdString();
  };
  const std::string Lateral = LoadString(10136) + " --> 12.35 kN";
  const std::string Normal = LoadString(10137) + " --> 60.00 kN";
  const std::string AtLeft = MoveTo(Left), AtRight = MoveTo(Right);
  EXPECT_TRUE((AtLeft == Lateral && AtRight == Normal) || (AtLeft == Normal && AtRight == Lateral))
      << AtLeft << " | " << AtRight;
  EXPECT_NE(AtLeft, AtRight);
  EXPECT_EQ(MoveTo(Empty), "");
  EXPECT_EQ(W.PaintBoxCursor, 1010);
}

// The window opens tall enough to show its scene beside the controls: its
// layout, laid out at the opening size, gives the scene that room (not
// shown, which the offscreen platform's GL cannot).
TEST(RWAnWindow, OpensLargeEnoughForItsScene) {
  TRwanFixture F(1);
  F.W->layout()->activate();
  F.W->layout()->setGeometry(F.W->rect());
  for (QWidget* C : F.W->findChildren<QWidget*>())
    if (C->layout() != nullptr) C->layout()->setGeometry(C->rect());
  EXPECT_GE(F.W->SceneWidget()->height(), 350);
  EXPECT_GE(F.W->SceneWidget()->width(), 500);
}

// On a platform without a GL surface (Qt's offscreen one) the window comes
// up without drawing: no drawing surface, the scene's place says why, and
// showing and painting the window leaves the program standing.
TEST(RWAnWindow, WithoutAGLSurfaceTheWindowShowsWhyItDrawsNothing) {
  if (QGuiApplication::platformName() != "offscreen") GTEST_SKIP() << "a GL display";
  TRwanFixture F(2);
  TRWAnWindow& W = *F.W;
  EXPECT_EQ(W.PaintBox, nullptr);
  ASSERT_NE(W.NoSceneLabel, nullptr);
  EXPECT_EQ(W.SceneWidget(), W.NoSceneLabel);
  EXPECT_FALSE(W.NoSceneLabel->text().isEmpty());
  EXPECT_EQ(W.NoSceneLabel->text().toStdString(), LoadString(90580));
  W.show();
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  W.FormPaint();
  EXPECT_TRUE(W.Grab().isNull());
  EXPECT_TRUE(W.NoSceneLabel->isVisible());
}
