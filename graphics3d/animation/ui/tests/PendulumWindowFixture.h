// A fixture of animation windows on the example pendulum, whose library
// vxinput derives and g++ builds once per test suite: the bob (a sphere of
// radius 0.1, mass 2, light grey, drawn without the example's rod) hangs
// l = 1 from the hinge at the origin, the angle q about y; model size 1.
// Windows look along the hinge axis, orthographic, 100 pixels per metre,
// without grid and axes, the hinge in the middle.
#pragma once

#include <gtest/gtest.h>

#include <QPointF>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "elementbase/MessageLog.h"
#include "graphics3d/animation/ui/IntAnimationWindow.h"
#include "graphics3d/view/ui/tests/SceneFixture.h"
#include "platform/Messages.h"
#include "platform/tests/support/FileText.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/binding/tests/BindingTestSupport.h"
#include "sim/solvers/RunState.h"

template <class TWindow>
class TPendulumWindowTest : public RunBindingTest {
 protected:
  static constexpr double L = 1;

  static void SetUpTestSuite() { Models = std::make_unique<TTempFolder>(); }
  static void TearDownTestSuite() { Models.reset(); }

  void SetUp() override {
    RunBindingTest::SetUp();
    TestApplication();
    SetSilentMessageBoxes(true);
    Folder = Models->Path / "pendulum";
    if (!std::filesystem::exists(Folder / "VxTask.so")) {
      // The bob alone, in the light grey of the program's default material:
      // the example's rod is left out of its picture, so that every pixel
      // away from the background is the bob's and none is red like a vector.
      std::string Text =
          ReadAll(std::filesystem::path(VX_SOURCE_ROOT) / "examples/pendulum/input.dat");
      const size_t Rod = Text.find(" CYLINDER;");
      ASSERT_NE(Rod, std::string::npos);
      Text.erase(Rod, Text.find("end;", Rod) - Rod);
      const size_t Red = Text.find("material=2237106,");
      ASSERT_NE(Red, std::string::npos);
      Text.replace(Red, 17, "material=14540253,");
      ASSERT_TRUE(GenerateModelLibrary(Folder, Text));
    }
    ASSERT_TRUE(MainObject.OpenModelFolder(Folder));
    ASSERT_EQ(SubsystemCount, 1);
    ASSERT_FALSE(SimSubsystems[1]->NoLibrary);
  }
  void TearDown() override {
    Windows.clear();
    RunState = TRunState{};
    MainObject.CloseModel();
    RunBindingTest::TearDown();
  }

  TWindow* NewWindow(int Width = 400, int Height = 400) {
    auto W = std::make_unique<TWindow>();
    W->LoadModelScene(MainObject.Model());
    W->GridPlane = 0;
    W->ShowAxes = false;
    W->PaintBox->setFixedSize(Width, Height);
    W->show();
    W->Grab();
    W->View->SetProjection(prOrthographic);
    W->View->OrthoHalfWidth = Width / 200.0;
    W->View->ApplyProjection();
    W->CameraView(4);  // x to the right, z up, y into the picture
    Windows.push_back(std::move(W));
    return Windows.back().get();
  }
  // The pendulum at angle q and rate qd, the windows repainted.
  static void SetState(double q, double qd) {
    TSimSubsystem& S = *SimSubsystems[1];
    S.Coords[0] = S.PredictorCoords[0] = q;
    S.Velocities[0] = S.PredictorVelocities[0] = qd;
    RefreshAnimation();
  }
  // The bob's centre on a 400 x 400 picture: (-l sin q, -l cos q) in the
  // x-z plane, x to the right and z up from the middle.
  static QPointF Hand(double q) {
    return QPointF(200 - 100 * L * std::sin(q), 200 + 100 * L * std::cos(q));
  }
  // Lines of the batch message log that hold Text.
  static int LogLines(const std::string& Text) {
    int n = 0;
    for (const std::string& Line : *MessageLog) n += Line.find(Text) != std::string::npos;
    return n;
  }

  static inline std::unique_ptr<TTempFolder> Models;
  std::filesystem::path Folder;
  std::vector<std::unique_ptr<TWindow>> Windows;
};
