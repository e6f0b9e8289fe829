// The stiff spring-mass example (a soft spring k1 = 1 from the ground to the
// first block, a stiff spring k2 = 1e8 between the blocks) run in batch
// with the stiffly stable methods (Park and its BDF2 variant, with the force
// Jacobians in the iteration matrix). Both blocks start displaced together and
// at rest, so the stiff mode is hardly excited; the recording is compared
// with the two-mode solution of x'' = -K x (unit masses).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "BindingTestSupport.h"
#include "elementbase/MessageLog.h"
#include "sim/binding/BatchRun.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/binding/TreeSolve.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/RunLoop.h"
#include "sim/solvers/RunState.h"

namespace fs = std::filesystem;

namespace {

// x1(t) of the two-block chain from x1 = x2 = x0 at rest: the sum of both
// modes, each projected on the initial displacement.
double FirstBlock(double t, double x0) {
  const double k1 = 1, k2 = 1e8;
  const double a = k1 + k2, b = -k2, d = k2;  // K = [[a, b], [b, d]]
  const double mean = (a + d) / 2, r = std::sqrt((a - d) * (a - d) / 4 + b * b);
  double x = 0;
  for (double lambda : {mean - r, mean + r}) {
    // Eigenvector (b, lambda - a) normalised.
    double e1 = b, e2 = lambda - a;
    const double n = std::hypot(e1, e2);
    e1 /= n;
    e2 /= n;
    x += e1 * (e1 * x0 + e2 * x0) * std::cos(std::sqrt(lambda) * t);
  }
  return x;
}

class StiffRunTest : public RunBindingTest {
 protected:
  void TearDown() override {
    RunRecording = TRunRecording{};
    RunBindingTest::TearDown();
  }
};

TEST_F(StiffRunTest, StiffSpringMassRunsWithBdf2AndPark) {
  const struct {
    const char* Word;
    int32_t Method;
  } cases[] = {{"gearnl", MethodGearNonLinear}, {"park", MethodPark}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Word);
    const fs::path F = Temp.Path / c.Word;
    fs::create_directories(F);
    fs::copy_file(fs::path(VX_SOURCE_ROOT) / "examples" / "spring_mass_stiff" / "input.dat",
                  F / "input.dat");
    std::ofstream(F / "last.icf")
        << "icf\nwith integr; tout = 5; step = 0.01; error = 1e-6; method = " << c.Word
        << "; jacobian = true;\nwith end;\n";
    MessageLog->clear();
    ASSERT_EQ(RunSimulBatch(ParseSimulSwitches({F.string(), "/B", "/Xstiff"})), 0)
        << (MessageLog->empty() ? std::string() : MessageLog->back());
    EXPECT_EQ(IntegrationSettings.Method, c.Method);
    EXPECT_GT(RunState.AcceptedSteps, 0);
    EXPECT_LT(RunState.AcceptedSteps, 5000);

    std::ifstream in(F / "stiff.xva", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    constexpr size_t FrameLength = 7;  // t, q1, q2, v1, v2, a1, a2
    ASSERT_EQ(bytes.size(), 4 + 501 * FrameLength * 4);
    std::vector<float> f((bytes.size() - 4) / 4);
    std::memcpy(f.data(), bytes.data() + 4, bytes.size() - 4);
    double worst = 0, worstRelative = 0;
    for (size_t i = 0; i < 501; ++i) {
      const float* p = &f[i * FrameLength];
      worst = std::max(worst, std::fabs(p[1] - FirstBlock(p[0], 0.1)));
      worstRelative = std::max(worstRelative, double(std::fabs(p[2])));
    }
    EXPECT_LT(worst, 1e-4);
    // The Park driver steps across output times (up to twice the output
    // step): a frame carries the time the tree reached.
    EXPECT_GE(f[500 * FrameLength], 5.0f);
    EXPECT_LE(f[500 * FrameLength], 5.02f);
    // The stiff spring stays unstretched within the slow mode's share.
    EXPECT_LT(worstRelative, 1e-6);
  }
}

// The rows of the joints of a double pendulum (a hinge about y at the
// origin, a second one at the end of the first link, length 1) that the
// stiff step forms before the coupling terms of the bodies go into the tree
// matrix: the angular rows are the hinge axis, the translational rows the
// velocity of the body point at the origin, axis x (0 - hinge). They follow
// the coordinates the step is taken at.
TEST_F(StiffRunTest, TheStiffStepFormsTheJointRowsAtTheCurrentCoordinates) {
  std::ifstream In(fs::path(VX_SOURCE_ROOT) / "examples" / "double_pendulum" / "input.dat");
  const std::string Text{std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
  const fs::path F = Temp.Path / "rows";
  if (!GenerateModelLibrary(F, Text)) return;
  ASSERT_TRUE(MainObject.OpenModelFolder(F));
  TSimSubsystem& S = *SimSubsystems[1];
  TTreeStepState Step = MakeTreeStepState(1, MethodGearNonLinear, true);
  ASSERT_TRUE(Step.JointMatrices);
  TTreeView View;
  MakeTreeView(1, View);
  for (const double q1 : {0.4, -1.1}) {
    SCOPED_TRACE(q1);
    S.Coords = {q1, 0.7};
    // The step evaluates the tree first, then forms the rows.
    EvaluateTree(1, false);
    std::fill(S.JointRows.begin(), S.JointRows.end(), 99.0);
    Step.JointMatrices(View);
    ASSERT_EQ(S.JointRows.size(), 12u);
    // The second hinge, one link length down the first link.
    const double Hinge[3] = {-std::sin(q1), 0, -std::cos(q1)};
    for (size_t e = 0; e < 2; ++e) {
      const double* Row = &S.JointRows[6 * e];
      EXPECT_NEAR(std::fabs(Row[4]), 1, 1e-12);
      EXPECT_NEAR(Row[3], 0, 1e-12);
      EXPECT_NEAR(Row[5], 0, 1e-12);
      // axis x (0 - hinge) with the axis (0, w, 0): (-w h.z, 0, w h.x).
      const double w = Row[4], h[3] = {e == 0 ? 0 : Hinge[0], 0, e == 0 ? 0 : Hinge[2]};
      EXPECT_NEAR(Row[0], -w * h[2], 1e-12) << e;
      EXPECT_NEAR(Row[1], 0, 1e-12) << e;
      EXPECT_NEAR(Row[2], w * h[0], 1e-12) << e;
    }
  }
  MainObject.CloseModel();
}

}  // namespace
