// The simulation animation window on the pendulum whose library vxinput
// derives and g++ builds: the bob drawn where the hand projection of its
// state puts it, the scene following the observed body, bodies hidden in
// one window only and wire frames in all, and a replay of a recording made
// by VxSimul driving the windows frame by frame through the run observers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "graphics3d/animation/ui/IntAnimationWindow.h"
#include "graphics3d/view/ui/tests/SceneFixture.h"
#include "model/Body.h"
#include "platform/Messages.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/Playback.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/binding/tests/BindingTestSupport.h"
#include "sim/solvers/IntegrationSettings.h"

namespace fs = std::filesystem;

namespace {

// The example pendulum: the bob (a sphere of radius 0.1) hangs l = 1 from
// the hinge at the origin, the angle q about y; model size 1.
constexpr double L = 1;
const QRgb Back = qRgb(0xF5, 0xEB, 0xEF);

std::string ReadText(const fs::path& P) {
  std::ifstream In(P, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

struct TCentroid {
  double X = 0, Y = 0;
  int Count = 0;
};
TCentroid Centroid(const QImage& Img) {
  TCentroid c;
  for (int y = 0; y < Img.height(); ++y)
    for (int x = 0; x < Img.width(); ++x)
      if ((Img.pixel(x, y) | 0xFF000000u) != Back) {
        c.X += x;
        c.Y += y;
        ++c.Count;
      }
  if (c.Count) {
    c.X /= c.Count;
    c.Y /= c.Count;
  }
  return c;
}

class IntAnimationTest : public RunBindingTest {
 protected:
  static void SetUpTestSuite() { Models = std::make_unique<TTempFolder>(); }
  static void TearDownTestSuite() { Models.reset(); }

  void SetUp() override {
    RunBindingTest::SetUp();
    TestApplication();
    SetSilentMessageBoxes(true);
    Folder = Models->Path / "pendulum";
    if (!fs::exists(Folder / "VxTask.so")) {
      ASSERT_TRUE(GenerateModelLibrary(
          Folder, ReadText(fs::path(VX_SOURCE_ROOT) / "examples/pendulum/input.dat")));
    }
    ASSERT_TRUE(MainObject.OpenModelFolder(Folder));
    ASSERT_EQ(SubsystemCount, 1);
    ASSERT_FALSE(SimSubsystems[1]->NoLibrary);
  }
  void TearDown() override {
    Windows.clear();
    MainObject.CloseModel();
    RunBindingTest::TearDown();
  }

  // A 400 x 400 window looking along the hinge axis, orthographic, 100
  // pixels per metre, without grid and axes.
  TIntAnimationWindow* NewWindow() {
    auto W = std::make_unique<TIntAnimationWindow>();
    W->LoadModelScene(MainObject.Model());
    W->GridPlane = 0;
    W->ShowAxes = false;
    W->PaintBox->setFixedSize(400, 400);
    W->show();
    W->Grab();
    W->View->SetProjection(prOrthographic);
    W->CameraView(4);  // x to the right, z up, y into the picture
    Windows.push_back(std::move(W));
    return Windows.back().get();
  }
  static void SetAngle(double q) {
    SimSubsystems[1]->Coords[0] = SimSubsystems[1]->PredictorCoords[0] = q;
    SimSubsystems[1]->Velocities[0] = SimSubsystems[1]->PredictorVelocities[0] = 0;
    RefreshAnimation();
  }
  // The bob's centre on the screen: (-l sin q, -l cos q) in the x-z plane,
  // x to the right and z up from the centre of the picture.
  static QPointF Hand(double q) {
    return QPointF(200 + 100 * (-L * std::sin(q)), 200 - 100 * (-L * std::cos(q)));
  }

  static std::unique_ptr<TTempFolder> Models;
  fs::path Folder;
  std::vector<std::unique_ptr<TIntAnimationWindow>> Windows;
};
std::unique_ptr<TTempFolder> IntAnimationTest::Models;

TEST_F(IntAnimationTest, BobDrawnAtTheStateAndFollowedWhenObserved) {
  TIntAnimationWindow* W = NewWindow();
  if (!W->PaintBox->context()) GTEST_SKIP() << "no GL context (run under xvfb-run)";
  ASSERT_EQ(W->BodyVisible, std::vector<int32_t>{1});
  for (double q : {0.5, -0.3, 1.1, 0.0}) {
    SCOPED_TRACE(q);
    SetAngle(q);
    const TCentroid c = Centroid(W->Grab());
    // A disc of radius 10 pixels.
    EXPECT_NEAR(c.Count, 3.14159 * 100, 60);
    EXPECT_NEAR(c.X, Hand(q).x(), 2);
    EXPECT_NEAR(c.Y, Hand(q).y(), 2);
  }
  if (std::getenv("VX_SCREENS_DIR")) {
    SetAngle(0.5);
    W->ShowAxes = true;
    W->GridPlane = 3;
    W->Grab().save(
        QString::fromStdString(std::string(std::getenv("VX_SCREENS_DIR")) + "/anim_pendulum.png"));
    W->ShowAxes = false;
    W->GridPlane = 0;
  }
  // Following the bob puts it in the middle whatever its angle; body 0 or a
  // body outside the model follows nothing.
  struct TCase {
    int32_t Body, Subsystem;
    bool Follows;
  };
  for (const TCase& C :
       {TCase{1, 1, true}, TCase{0, 1, false}, TCase{2, 1, false}, TCase{1, 2, false}}) {
    SCOPED_TRACE(testing::Message() << C.Body << " " << C.Subsystem);
    W->ObservedBody = C.Body;
    W->ObservedSubsystem = C.Subsystem;
    SetAngle(0.7);
    const TCentroid c = Centroid(W->Grab());
    const QPointF e = C.Follows ? QPointF(200, 200) : Hand(0.7);
    EXPECT_NEAR(c.X, e.x(), 2);
    EXPECT_NEAR(c.Y, e.y(), 2);
  }
}

TEST_F(IntAnimationTest, HiddenInOneWindowWireInAll) {
  TIntAnimationWindow* A = NewWindow();
  if (!A->PaintBox->context()) GTEST_SKIP() << "no GL context (run under xvfb-run)";
  TIntAnimationWindow* B = NewWindow();
  // Both follow the bob, 800 pixels per metre: a disc of radius 80.
  for (TIntAnimationWindow* W : {A, B}) {
    W->ObservedBody = W->ObservedSubsystem = 1;
    W->View->OrthoHalfWidth = 0.25;
    W->View->ApplyProjection();
  }
  SetAngle(0.4);
  const int Solid = Centroid(A->Grab()).Count;
  ASSERT_NEAR(Solid, 3.14159 * 80 * 80, 800);
  A->BodyVisible[0] = 0;
  EXPECT_EQ(Centroid(A->Grab()).Count, 0);
  EXPECT_EQ(Centroid(B->Grab()).Count, Solid);
  // The wire flag belongs to the body: both windows draw a thin mesh.
  A->BodyVisible[0] = 1;
  auto* Bob =
      static_cast<TBody*>(static_cast<TBasicElement*>(MainObject.Model()->AllBodies.Get(0)));
  Bob->Wire = true;
  for (TIntAnimationWindow* W : {A, B}) {
    const int n = Centroid(W->Grab()).Count;
    EXPECT_GT(n, 0);
    EXPECT_LT(n, Solid / 2);
  }
  Bob->Wire = false;
  // A body the model does not show is drawn in no window.
  Bob->Shown = false;
  EXPECT_EQ(Centroid(B->Grab()).Count, 0);
  Bob->Shown = true;
  // New bodies of the list come visible.
  A->BodyVisible.clear();
  A->UpdateBodyVisible();
  EXPECT_EQ(A->BodyVisible, std::vector<int32_t>{1});
}

// VxSimul records 0.5 s at output step 0.05; the replay repaints the window
// at every frame, with the bob at the frame's angle, and the window is
// repainted by nothing else.
TEST_F(IntAnimationTest, ReplayRepaintsAtEveryFrameWithItsState) {
  const std::string Xva =
      RunBatchRecording(Folder, "tout = 0.5; step = 0.05; error = 1e-9; method = bdf;\n");
  const std::vector<std::vector<float>> Frames = RecordingFrames(Xva, 11);
  ASSERT_EQ(Frames.size(), 11u);
  ASSERT_TRUE(MainObject.OpenModelFolder(Folder));
  TIntAnimationWindow* W = NewWindow();
  if (!W->PaintBox->context()) GTEST_SKIP() << "no GL context (run under xvfb-run)";
  InstallAnimationObserver();
  InstallAnimationObserver();  // once only
  std::vector<double> Drawn;
  W->OnAfterDraw = [&](TIntAnimationWindow*) {
    const TVec3& r = SimSubsystems[1]->Bodies[1]->Position();
    Drawn.push_back(std::atan2(-r[0], -r[2]));
  };
  ASSERT_EQ(PlayXvaFile((Folder / "run.xva").string(), true), 0);
  ASSERT_EQ(Drawn.size(), Frames.size());
  for (size_t f = 0; f < Frames.size(); ++f) EXPECT_NEAR(Drawn[f], Frames[f][1], 1e-5) << f;
}

// The block of the spring example on its slide, the spring pictured by a
// bar of unit length stretched from its end on the ground (1 behind the
// origin) to the block's origin; the block has no picture.
class LinkDrawingTest : public RunBindingTest {
 protected:
  void SetUp() override {
    RunBindingTest::SetUp();
    TestApplication();
    SetSilentMessageBoxes(true);
    std::string Text = ReadText(fs::path(VX_SOURCE_ROOT) / "examples/spring_mass/input.dat");
    Text.replace(Text.find("$ Bodies"), 0,
                 "with images;\n  OBJECT;\n    name=\"spring\";\n   BAR;\n"
                 "    material=255,16777215,0,0,10,1;\n    box=0.04,0.04,1;\nend;\n");
    Text.replace(Text.find("ro1x=-1;"), 0, "igrobj=1; ");
    const fs::path F = Temp.Path / "spring";
    ASSERT_TRUE(GenerateModelLibrary(F, Text));
    ASSERT_TRUE(MainObject.OpenModelFolder(F));
    InstallSimulatedBodyPoints();
  }
  void TearDown() override {
    BodyPointService = nullptr;
    SkipIncompleteExternalLinks = false;
    MainObject.CloseModel();
    RunBindingTest::TearDown();
  }
};

TEST_F(LinkDrawingTest, SpringStretchedBetweenItsPoints) {
  TIntAnimationWindow W;
  W.LoadModelScene(MainObject.Model());
  W.GridPlane = 0;
  W.ShowAxes = false;
  W.PaintBox->setFixedSize(400, 400);
  W.show();
  W.Grab();
  if (!W.PaintBox->context()) GTEST_SKIP() << "no GL context (run under xvfb-run)";
  W.View->SetProjection(prOrthographic);
  W.CameraView(4);
  for (double x : {0.05, 0.6, -0.4}) {
    SCOPED_TRACE(x);
    SimSubsystems[1]->Coords[0] = SimSubsystems[1]->PredictorCoords[0] = x;
    RefreshAnimation();
    const QImage I = W.Grab();
    int Left = 1000, Right = -1;
    for (int c = 0; c < 400; ++c)
      if ((I.pixel(c, 200) | 0xFF000000u) != Back) {
        Left = std::min(Left, c);
        Right = std::max(Right, c);
      }
    // From x = -1 to the block's origin, 100 pixels per metre.
    EXPECT_NEAR(Left, 100, 2);
    EXPECT_NEAR(Right, 200 + 100 * x, 2);
    // 4 pixels thick around z = 0.
    EXPECT_EQ((I.pixel(150, 195) | 0xFF000000u), Back);
  }
}

}  // namespace
