// The animation window's camera controls, view state and settings.
#include "SceneFixture.h"

#include "foundation/ui/tests/CaptionLanguage.h"
#include "graphics3d/view/ui/AminWindParForm.h"
#include "platform/Registry.h"

#include <QDoubleSpinBox>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QGroupBox>
#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>

namespace {

// Gives each test a fresh window. The application object is created first because Qt widgets
// cannot exist without it, and the unique_ptr lets a test destroy the window early.
class AnimationWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApplication();
    W = std::make_unique<TSceneWindow>();
  }
  std::unique_ptr<TSceneWindow> W;
};

// Keeps processing events for the given time so that timers fire; a plain sleep would block them.
void Wait(int Ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < Ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Compares all nine elements with a tolerance for rounding in matrix products, and prints the
// index of an element that differs.
void ExpectMatrix(const TMatrix3& A, const TMatrix3& B) {
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(A[k], B[k], 1e-12) << k;
}

}  // namespace

TEST_F(AnimationWindowTest, CreationDefaults) {
  EXPECT_EQ(W->GridPlane, 0);  // the fixture switches the grid off
  TAnimationWindow plain;
  EXPECT_EQ(plain.GridPlane, 1);
  EXPECT_EQ(plain.ContourMode, 1);
  EXPECT_TRUE(plain.ShowAxes);
  EXPECT_EQ(plain.Solid, 1);
  EXPECT_EQ(plain.GridStep, 0.5);
  EXPECT_EQ(plain.BackColor, 0xEFEBF5);
  EXPECT_EQ(plain.GridColor, 0xFF0000);
  EXPECT_EQ(plain.View->FieldOfView, 30);
  EXPECT_EQ(plain.View->Projection, prPerspective);
  EXPECT_FALSE(plain.PickEnabled);
  EXPECT_EQ(plain.GetAxisLength(2), 3);
  // The window list follows creation and destruction.
  const size_t n = OpenAnimationWindows().size();
  {
    // The count is compared with n instead of a fixed number, since the fixture's window and plain
    // are alive as well.
    TAnimationWindow extra;
    EXPECT_EQ(OpenAnimationWindows().size(), n + 1);
  }
  EXPECT_EQ(OpenAnimationWindows().size(), n);
}

// Shift on a rotation button turns about the model axis; the keyboard keeps
// that choice afterwards. Ctrl+Z does nothing.
TEST_F(AnimationWindowTest, KeyboardKeepsTheButtonsAxisChoice) {
  // One key press turns by 5 degrees, about 0.0873 radians.
  const double a = 5 * std::numbers::pi / 180;
  const TMatrix3 start = ElementaryRotation(2, 0.6);
  W->CameraMatrix = start;
  // Press and release follow each other without events being processed, so the repeat timer cannot
  // fire and only the axis choice remains.
  W->ToolButtonDown(W->btnRotX, false, Qt::ShiftModifier);
  W->ToolButtonUp();
  ExpectMatrix(W->CameraMatrix, start);  // no tick has run
  EXPECT_TRUE(W->WorldAxisRotation);
  W->FormKeyDown(Qt::Key_X, Qt::NoModifier);
  TMatrix3 expect;
  // X turns about axis 3, multiplied from the left. Because start is a turn about axis 2, the
  // reverse order would give a different matrix.
  MatProductTo(expect, ElementaryRotation(3, a), start);
  ExpectMatrix(W->CameraMatrix, expect);
  // Shift+X turns back.
  W->FormKeyDown(Qt::Key_X, Qt::ShiftModifier);
  ExpectMatrix(W->CameraMatrix, start);
  // Z with Ctrl does nothing; without it turns about scene axis 2.
  W->FormKeyDown(Qt::Key_Z, Qt::ControlModifier);
  ExpectMatrix(W->CameraMatrix, start);
  W->FormKeyDown(Qt::Key_Z, Qt::NoModifier);
  // This turn shares axis 2 with start, so the result is a single turn by 0.6 plus a.
  MatProductTo(expect, ElementaryRotation(2, a), start);
  ExpectMatrix(W->CameraMatrix, expect);
  // Arrows and R.
  W->FormKeyDown(Qt::Key_Left, Qt::NoModifier);
  // A full step is 0.2, ten times the fine step used in the next test.
  EXPECT_NEAR(W->View->Target.x, 0.2, 1e-12);
  W->FormKeyDown(Qt::Key_R, Qt::NoModifier);
  ExpectMatrix(W->CameraMatrix, TViewGeometry::IdentityMatrix());
  EXPECT_EQ(W->View->Target.x, 0);
  EXPECT_EQ(W->CameraAction, 0);
}

TEST_F(AnimationWindowTest, HeldButtonRepeatsUntilReleased) {
  W->ToolButtonDown(W->btnLeftRight, true, Qt::ControlModifier);  // right button: command 2
  EXPECT_EQ(W->CameraAction, 2);
  EXPECT_TRUE(W->FineStep);
  // How many ticks fit into this time varies, so the checks below ask for at least two steps and a
  // whole multiple of 0.02, not for an exact position.
  Wait(120);
  W->ToolButtonUp();
  const double x = W->View->Target.x;
  EXPECT_LT(x, -0.02 * 2 + 1e-12) << "several fine steps to the right";
  // Every step is a multiple of the fine step.
  EXPECT_NEAR(std::remainder(x, 0.02), 0, 1e-9);
  Wait(40);
  EXPECT_EQ(W->View->Target.x, x) << "the timer stopped";
  EXPECT_FALSE(W->Timer1->isActive());
}

TEST_F(AnimationWindowTest, ViewStateRoundTripWithoutRepaint) {
  TAnimationViewRec rec;
  W->CameraMatrix = StandardViewMatrix(3);
  // The projection is set before the target, because switching it resets the target and the
  // distance, as the end of this test shows.
  W->View->SetProjection(prOrthographic);
  W->View->Target = TVector3{1, 2, 0};
  W->SetBackColor(0x102030);
  W->SetCharacteristicSize(0.25);
  W->ShowAxes = true;
  W->GetViewState(rec);
  auto other = std::make_unique<TSceneWindow>();
  other->show();
  // Drawing once and handling pending events gets the first paints done, so a later change in
  // FramesDrawn could only come from SetViewState.
  other->Grab();
  QApplication::processEvents();
  const int frames = other->FramesDrawn;
  other->SetViewState(rec);
  QApplication::processEvents();
  EXPECT_EQ(other->FramesDrawn, frames) << "the caller repaints";
  EXPECT_EQ(other->UpdateCount, 0);
  ExpectMatrix(other->CameraMatrix, rec.Camera);
  EXPECT_EQ(other->View->Projection, prOrthographic);
  EXPECT_EQ(other->View->Target.y, 2);
  EXPECT_EQ(other->View->BackColor, 0x102030);
  EXPECT_EQ(other->CharacteristicSize, 0.25);
  EXPECT_TRUE(other->ShowAxes);
  // Switching the projection back resets target and distance.
  other->View->SetProjection(prPerspective);
  EXPECT_EQ(other->View->Distance, 10);
  EXPECT_EQ(VecLength(other->View->Target), 0);
}

TEST(AnimationWindowSettings, CameraMovePercentReadAndWrittenBack) {
  const auto dir = std::filesystem::temp_directory_path() / "vx_anwin_registry";
  // Starts from an empty directory, so that the first load finds no stored value.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const char* old = std::getenv("XDG_CONFIG_HOME");
  // The text is copied because setenv may invalidate the pointer from getenv. Afterwards old only
  // tells whether the variable was set at all.
  const std::string saved = old ? old : "";
  setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  // Drops the shared store after the variable has changed, so that the next access uses the
  // temporary directory.
  TRegistryStore::ResetDefault();
  // A value other than the default of 2 shows that loading from an empty store really overwrites
  // the variable.
  AnWinPercentCameraMove = 7;
  LoadAnimationWindowSettings();
  EXPECT_EQ(AnWinPercentCameraMove, 2);
  AnWinPercentCameraMove = 5;
  SaveAnimationWindowSettings();
  // Resetting the store and the variable means the 5 read below must come from what was saved, not
  // from memory.
  TRegistryStore::ResetDefault();
  AnWinPercentCameraMove = 2;
  LoadAnimationWindowSettings();
  EXPECT_EQ(AnWinPercentCameraMove, 5);
  EXPECT_EQ(TRegistryStore::Default().ReadInteger(
                "\\Software\\Tarnex Software\\VX\\3.0\\AnimationWindows", "AnWinPercentCameraMove"),
            5);
  // The variable, the environment and the store are shared by the whole process, so they are put
  // back for the tests that follow.
  AnWinPercentCameraMove = 2;
  if (old)
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
  TRegistryStore::ResetDefault();
  std::filesystem::remove_all(dir);
}

TEST_F(AnimationWindowTest, ParametersDialogReadsAndSetsTheWindow) {
  W->SetAxisLength(1, 1.5);
  W->GridStep = 0.2;
  // A fractional angle shows the rounding: the slider holds whole numbers and displays 34, while
  // the window has 33.6.
  W->View->SetFieldOfView(33.6);
  TAminWindParForm F(W.get());
  EXPECT_EQ(F.windowTitle(), QString::fromUtf8("Параметры анимационного окна"));
  // Its captions are Russian but for the axes' letters.
  const auto English = CaptionLanguage::EnglishCaptions(&F);
  EXPECT_TRUE(English.empty()) << ::testing::PrintToString(English);
  EXPECT_EQ(F.SliderPerspect->value(), 34) << "the nearest integer";
  EXPECT_DOUBLE_EQ(F.seXLength->value(), 1.5);
  EXPECT_DOUBLE_EQ(F.seGridStep->value(), 0.2);
  EXPECT_TRUE(F.rbPerspective->isChecked());
  // From here on the controls are changed and the window is read, the reverse of the checks above.
  F.seZLength->setValue(2.5);
  EXPECT_DOUBLE_EQ(W->GetAxisLength(3), 2.5);
  F.seGridStep->setValue(0.05);
  EXPECT_DOUBLE_EQ(W->GridStep, 0.05);
  F.SliderPerspect->setValue(20);
  EXPECT_EQ(W->View->FieldOfView, 20);
  F.rbOrthogonal->click();
  EXPECT_EQ(W->View->Projection, prOrthographic);
  // Locked: nothing reaches the window.
  F.Lock = true;
  // The controls take the new values, yet the window must keep the 1.5 and 20 it had before the
  // lock.
  F.seXLength->setValue(4);
  F.SliderPerspect->setValue(45);
  EXPECT_DOUBLE_EQ(W->GetAxisLength(1), 1.5);
  EXPECT_EQ(W->View->FieldOfView, 20);
}

// After zooming towards a pixel, the model point that was under it lies on
// the viewing axis (the centre of the view).
TEST_F(AnimationWindowTest, ZoomTowardsAPointCentresIt) {
  // Sets the viewport without showing the window. The size is asserted because the test relies on
  // pixel (200, 200) being the centre.
  W->FormResize();
  ASSERT_EQ(W->View->Viewport[2], 400);
  for (uint8_t mode : {prOrthographic, prPerspective}) {
    W->View->SetProjection(mode);
    W->CameraMatrix = StandardViewMatrix(7);
    // The view holds its own camera rotation, which must match the window's before a ray is
    // computed.
    W->View->CameraRotation = W->CameraMatrix;
    W->View->UpdateProjectionSizes();
    // The point under (300, 120) on the camera plane through the target.
    TVector3 o, d;
    // The point q is worked out before the click, since the click moves the camera.
    W->View->ModelRay(300, 120, o, d);
    TVector3 q;
    if (mode == prOrthographic) {
      TVector3 oc, dc;
      W->View->ScreenToRay(300, 120, oc, dc);
      q = W->View->CameraToModel(TVector3{oc.x - W->View->Target.x, oc.y - W->View->Target.y, 0});
    } else {
      // Eye at distance 10 from the plane: the ray reaches it at depth 10.
      const TVector3 eye = W->View->CameraToModel(TVector3{0, 0, 10});
      const TVector3 u = VecUnit(d);
      TVector3 axis;
      MatVecMulTo(axis, W->CameraMatrix, TVector3{0, 0, -1});
      MatVecMulTo(axis, SceneFrameMatrix(), axis, true);
      // A step along the unit ray advances by its dot product with the viewing axis, so dividing
      // 10 by it gives the ray length at depth 10. For a dot product of 0.8 that is 12.5.
      q = VecSum(eye, VecScaled(u, 10 / VecDot(u, axis)));
    }
    W->PaintBoxMouseDown(Qt::LeftButton, Qt::AltModifier | Qt::ShiftModifier, 300, 120);
    W->View->CameraRotation = W->CameraMatrix;
    TVector3 oc, dc;
    W->View->ModelRay(200, 200, oc, dc);
    const TVector3 u = VecUnit(dc), oq = VecDiff(q, oc);
    // Subtracting the part of oq along the ray leaves the offset perpendicular to it, whose length
    // is the distance from q to the central ray.
    EXPECT_NEAR(VecLength(VecDiff(oq, VecScaled(u, VecDot(oq, u)))), 0, 1e-9) << int(mode);
    if (mode == prOrthographic) {
      // Ten steps each keep 0.9 of the half width, so 2 shrinks to about 0.697.
      EXPECT_NEAR(W->View->OrthoHalfWidth, 2 * std::pow(0.9, 10), 1e-12);
    } else {
      // Ten steps each keep 0.94 of the remaining distance. About 5.39 of 10 is left, so the
      // target's z is about -4.61.
      EXPECT_NEAR(W->View->Target.z, -10 * (1 - std::pow(1 - 0.06, 10)), 1e-9);
    }
  }
}

TEST_F(AnimationWindowTest, MouseDragRotatesShiftsAndZooms) {
  W->FormResize();
  // The drag state is set directly in place of a mouse press, with (100, 100) as the last
  // position.
  W->Dragging = true;
  W->LastMouseX = 100;
  W->LastMouseY = 100;
  // The pointer moves by (-10, 20) pixels. At 0.01 radians a pixel that is 0.1 about axis 2 and
  // -0.2 about axis 1.
  W->PaintBoxMouseMove(Qt::LeftButton, Qt::NoModifier, 90, 120);
  TMatrix3 expect;
  MatProductTo(expect, ElementaryRotation(2, 0.1), ElementaryRotation(1, -0.2));
  ExpectMatrix(W->CameraMatrix, expect);
  // Each move is measured from the previous one: (90, 120) to (80, 130) is 10 pixels on each axis,
  // which shifts the target by 0.1 in x and y.
  W->PaintBoxMouseMove(Qt::LeftButton, Qt::ControlModifier, 80, 130);
  EXPECT_NEAR(W->View->Target.x, 0.1, 1e-12);
  EXPECT_NEAR(W->View->Target.y, 0.1, 1e-12);
  W->PaintBoxMouseMove(Qt::LeftButton, Qt::ShiftModifier, 80, 120);  // up: zoom in
  EXPECT_NEAR(W->View->Target.z, -0.6, 1e-12);
  // A move with no button held ends the drag, so a release that went unnoticed does not leave it
  // running.
  W->PaintBoxMouseMove(Qt::NoButton, Qt::NoModifier, 80, 120);
  EXPECT_FALSE(W->Dragging);
}

TEST_F(AnimationWindowTest, PopupMenuItemsRunTheirCommands) {
  // The view items count from 0 and the standard views from 1, so item 4 selects view 5. For the
  // grid items below, index and plane number agree.
  W->ViewItems[4]->trigger();  // "Сверху"
  ExpectMatrix(W->CameraMatrix, StandardViewMatrix(5));
  EXPECT_TRUE(W->ViewItems[4]->isChecked());
  W->GridItems[3]->trigger();
  EXPECT_EQ(W->GridPlane, 3);
  W->itAxes->trigger();  // ticked at start: off
  EXPECT_FALSE(W->ShowAxes);
  W->sItemGabarites->trigger();
  EXPECT_EQ(W->ContourMode, 0);
  W->itProjection->trigger();
  EXPECT_EQ(W->View->Projection, prOrthographic);
  EXPECT_FALSE(W->itProjection->isChecked());
  W->miSmoothing->trigger();
  EXPECT_FALSE(W->GetSmoothing());
  // The field is changed behind the menu's back, so the ticks are right only if opening the menu
  // reads the window's state again.
  W->ContourMode = 1;
  W->PopupMenuPopup();
  EXPECT_TRUE(W->sItemContour->isChecked());
  EXPECT_FALSE(W->sItemGabarites->isChecked());
  EXPECT_TRUE(W->GridItems[3]->isChecked());
}

TEST_F(AnimationWindowTest, MouseModeCursorFollowsModifiers) {
  const struct {
    Qt::KeyboardModifiers mods;
    bool rotateMode;
    int32_t cursor;
  } cases[] = {
      {Qt::ControlModifier | Qt::ShiftModifier, true, 1010},
      {Qt::AltModifier | Qt::ShiftModifier, true, 1012},
      {Qt::ControlModifier, true, 1009},
      {Qt::ShiftModifier, false, 1011},
      {Qt::NoModifier, true, 1010},
      {Qt::NoModifier, false, 1009},
  };
  // Ctrl with Shift, Alt with Shift, or a single modifier overrides RotateMode; with no modifier
  // RotateMode picks 1010 or 1009.
  for (const auto& c : cases) {
    W->RotateMode = c.rotateMode;
    // Each case starts from a mouse-mode cursor, because the keys change the cursor only while one
    // is active.
    W->SetPaintBoxCursor(1011);
    W->FormKeyDown(Qt::Key_Shift, c.mods);
    EXPECT_EQ(W->PaintBoxCursor, c.cursor) << int(c.mods);
  }
  EXPECT_EQ(W->PaintBox->cursor().shape(), Qt::SizeAllCursor);
  // Outside the mouse modes the keys leave the cursor alone.
  W->SetPaintBoxCursor(0);
  W->FormKeyDown(Qt::Key_Control, Qt::ControlModifier);
  EXPECT_EQ(W->PaintBoxCursor, 0);
  // Key release re-selects by the remaining modifiers.
  W->RotateMode = true;
  W->SetPaintBoxCursor(1009);
  W->FormKeyUp(Qt::NoModifier);
  EXPECT_EQ(W->PaintBoxCursor, 1010);
  // Esc leaves the zoom-point mode.
  W->btnZoomPoint->click();
  EXPECT_TRUE(W->ZoomPointMode);
  EXPECT_EQ(W->PaintBoxCursor, 1012);
  W->FormKeyDown(Qt::Key_Escape, Qt::NoModifier);
  EXPECT_FALSE(W->ZoomPointMode);
  EXPECT_EQ(W->PaintBoxCursor, 0);
}

TEST_F(AnimationWindowTest, HostedInAnotherForm) {
  QWidget host;
  auto* layout = new QVBoxLayout(&host);
  host.resize(500, 520);
  // Moves the controls into the host, whose layout has to exist before this call.
  W->SetOwnerForm(&host);
  EXPECT_EQ(W->OwnerForm, &host);
  EXPECT_EQ(W->PaintBox->window(), &host);
  EXPECT_EQ(W->PanelTools->window(), &host);
  host.show();
  EXPECT_TRUE(W->StatusBar->isVisible());
  // The picture still comes from the view, at the hosted size.
  const QImage img = W->Grab();
  EXPECT_EQ(img.size(), QSize(400, 400));
  EXPECT_EQ(layout->count(), 1);
  // Closing the window takes its controls out of the host form.
  W.reset();
  EXPECT_EQ(host.findChildren<TGLPaintBox*>().size(), 0);
}

TEST_F(AnimationWindowTest, HostDestroyedBeforeTheWindow) {
  auto host = std::make_unique<QWidget>();
  new QVBoxLayout(host.get());
  W->SetOwnerForm(host.get());
  // Qt deletes child widgets with their parent. The calls below must therefore cope with a missing
  // surface: no image, no picked object and a null Control.
  host.reset();  // takes the drawing surface with it
  EXPECT_TRUE(W->Grab().isNull());
  W->SetPickEnabled(true);
  TVector3 P;
  EXPECT_EQ(W->PickAt(10, 10, P), nullptr);
  EXPECT_EQ(W->View->Control, nullptr);
  W->FormPaint();
  W.reset();  // must not touch the destroyed surface
}

TEST_F(AnimationWindowTest, ClosingLeavesTheListBeforeTheCloseHandler) {
  // Allocated with new and held by a plain pointer, because closing the window frees it.
  auto* w = new TAnimationWindow;
  // Starts as true, so the final check fails if the handler never runs.
  bool listed = true;
  int calls = 0;
  w->OnClose = [&](TAnimationWindow* Self) {
    ++calls;
    const auto& l = OpenAnimationWindows();
    listed = std::find(l.begin(), l.end(), Self) != l.end();
  };
  w->show();
  w->close();  // frees itself
  // The deletion is deferred to the event queue, so it is delivered here explicitly. The pointer w
  // must not be used afterwards.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(listed);
}

TEST_F(AnimationWindowTest, GridFrameSelectsItsPlane) {
  std::vector<TGridPlaneRec> frames(3);
  W->GridFrames = &frames;
  // The plane number is the frame's position in the vector plus one, so frames[2] is plane 3 and
  // plane 2 is frames[1]. Plane 0 means no grid and clears the frame pointer.
  W->SetGridFrame(&frames[2]);
  EXPECT_EQ(W->GridPlane, 3);
  W->SetStandardGrid(2);
  EXPECT_EQ(W->GridFrame, &frames[1]);
  W->SetStandardGrid(0);
  EXPECT_EQ(W->GridFrame, nullptr);
  EXPECT_EQ(W->GridPlane, 0);
}
