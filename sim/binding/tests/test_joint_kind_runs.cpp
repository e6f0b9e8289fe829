// Every kind of tree joint under every implicit integration method, as a
// user runs them: one model (tests/data/joint_kinds) hangs a body on each
// kind from the ground, without gravity, built by vxinput and run by
// vxsimul in batch from a start state with velocities (last.xv). Each body
// moves as a free body must: a hinge, a slide and a driven axle keep their
// rates; a six-coordinate body and a quaternion body thrown while spinning
// about a principal axis fly straight and keep turning at their rate; a
// quaternion body tumbling about no principal axis keeps its energy and its
// angular momentum and a unit quaternion. Park on a linear four-bar whose
// loop is closed by a cut joint follows Runge-Kutta and Gear.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/tests/ModelFileTestUtil.h"
#include "platform/tests/support/FileText.h"
#include "sim/binding/tests/BindingTestSupport.h"

namespace fs = std::filesystem;

namespace {

const fs::path Data = fs::path(VX_SOURCE_ROOT) / "sim" / "binding" / "tests" / "data";

constexpr size_t N = 23;  // coordinates of the joint-kinds model
constexpr double Step = 0.05;
constexpr size_t Frames = 11;

// The start state: the model's own positions, with velocities.
void WriteStart(const fs::path& Folder) {
  std::array<double, N> q{}, v{};
  q[3] = 2;    // the six-coordinate body starts at y = 2
  q[12] = 1;   // the thrown body's quaternion (1, 0, 0, 0)
  q[17] = 5;   // the tumbling body starts at y = 5
  q[19] = 1;   // its quaternion
  v[0] = 1;    // hinge: 1 rad/s
  v[1] = 0.5;  // slide: 0.5 m/s
  v[2] = 0.2;  // six coordinates: thrown along (0.2, -0.1, 0.3) ...
  v[3] = -0.1;
  v[4] = 0.3;
  v[7] = 1;    // ... turning at 1 rad/s about its z axis
  v[8] = 1;    // driven axle: 1 rad/s
  v[9] = 0.3;  // quaternion body thrown along (0.3, 0.2, -0.1) ...
  v[10] = 0.2;
  v[11] = -0.1;
  v[15] = 0.5;  // ... turning at 1 rad/s about its z axis
  // Tumbling at (0.3, 0.5, 1) rad/s in its axes: de = e * (0, w) / 2.
  v[20] = 0.15;
  v[21] = 0.25;
  v[22] = 0.5;
  std::string B = "xv" + std::to_string(N);
  B.append(reinterpret_cast<const char*>(q.data()), sizeof q);
  B.append(reinterpret_cast<const char*>(v.data()), sizeof v);
  std::ofstream(Folder / "last.xv", std::ios::binary) << B;
}

// The body's angular velocity in its own axes from a quaternion and its
// rate.
std::array<double, 3> BodyRate(const float* e, const float* d) {
  return {2 * (-e[1] * d[0] + e[0] * d[1] + e[3] * d[2] - e[2] * d[3]),
          2 * (-e[2] * d[0] - e[3] * d[1] + e[0] * d[2] + e[1] * d[3]),
          2 * (-e[3] * d[0] + e[2] * d[1] - e[1] * d[2] + e[0] * d[3])};
}

class JointKindRuns : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Folder = new fs::path(TempRoot().Path / "joint_kinds");
    fs::create_directories(*Folder);
    ASSERT_TRUE(GenerateModelLibrary(*Folder, ReadAll(Data / "joint_kinds" / "input.dat")));
    WriteStart(*Folder);
  }
  static void TearDownTestSuite() {
    delete Folder;
    Folder = nullptr;
  }
  static TTempFolder& TempRoot() {
    static TTempFolder T;
    return T;
  }
  static fs::path* Folder;
};

fs::path* JointKindRuns::Folder = nullptr;

TEST_F(JointKindRuns, EveryKindMovesAsAFreeBodyUnderEveryMethod) {
  ASSERT_NE(Folder, nullptr);
  ASSERT_TRUE(fs::exists(*Folder / "VxTask.so"));
  // Each method with the null-space solve and with the direct one.
  for (const char* Method :
       {"bdf", "abm", "park", "gearnl", "bdf; inverse = true", "abm; inverse = true",
        "park; inverse = true", "gearnl; inverse = true"}) {
    SCOPED_TRACE(Method);
    const std::string X = RunBatchRecording(
        *Folder, "tout = 0.5; step = 0.05; error = 1e-7; method = " + std::string(Method) + ";\n");
    const std::vector<std::vector<float>> F = RecordingFrames(X, Frames);
    ASSERT_EQ(F.size(), Frames) << ReadAll(Folder->string() + ".sim.log");
    ASSERT_GE(F[0].size(), 1 + 3 * N);
    double E0 = 0, L0 = 0;
    for (size_t f = 0; f < Frames; ++f) {
      const std::vector<float>& R = F[f];
      // A frame holds the state of the step that passed its output time.
      const double t = R[0];
      ASSERT_GE(t, f * Step - 1e-6);
      const float* q = R.data() + 1;
      const float* v = q + N;
      struct TRow {
        const char* What;
        size_t i;
        double Expected;
      };
      const TRow Rows[] = {
          {"hinge angle", 0, t},
          {"hinge rate", N + 0, 1},
          {"slide", 1, 0.5 * t},
          {"six coordinates x", 2, 0.2 * t},
          {"six coordinates y", 3, 2 - 0.1 * t},
          {"six coordinates z", 4, 0.3 * t},
          {"six coordinates angle 1", 5, 0},
          {"six coordinates angle 2", 6, 0},
          {"six coordinates angle 3", 7, t},
          {"six coordinates rate 3", N + 7, 1},
          {"driven axle", 8, t},
          {"quaternion body x", 9, 0.3 * t},
          {"quaternion body y", 10, 0.2 * t},
          {"quaternion body z", 11, -0.1 * t},
          {"quaternion body e0", 12, std::cos(t / 2)},
          {"quaternion body e1", 13, 0},
          {"quaternion body e2", 14, 0},
          {"quaternion body e3", 15, std::sin(t / 2)},
          {"quaternion body rate of e3", N + 15, std::cos(t / 2) / 2},
          {"tumbling body x", 16, 0},
          {"tumbling body y", 17, 5},
          {"tumbling body z", 18, 0},
      };
      for (const TRow& Row : Rows)
        EXPECT_NEAR(Row.i < N ? q[Row.i] : v[Row.i - N], Row.Expected, 2e-5)
            << Row.What << " at t = " << t;
      const float* e = q + 19;
      const float* d = v + 19;
      EXPECT_NEAR(e[0] * e[0] + e[1] * e[1] + e[2] * e[2] + e[3] * e[3], 1.0, 1e-5) << t;
      const std::array<double, 3> w = BodyRate(e, d);
      const double I[3] = {1, 2, 3};
      double E = 0, L = 0;
      for (size_t k = 0; k < 3; ++k) {
        E += 0.5 * I[k] * w[k] * w[k];
        L += I[k] * w[k] * I[k] * w[k];
      }
      L = std::sqrt(L);
      if (f == 0) {
        E0 = E;
        L0 = L;
        EXPECT_NEAR(E, 0.5 * (0.09 + 2 * 0.25 + 3 * 1.0), 1e-6);
      }
      EXPECT_NEAR(E, E0, 2e-5 * E0) << "energy at t = " << t;
      EXPECT_NEAR(L, L0, 2e-5 * L0) << "angular momentum at t = " << t;
    }
    // The tumbling body did tumble: its rate turned away from its start.
    const float* e = F.back().data() + 1 + 19;
    const float* d = F.back().data() + 1 + N + 19;
    EXPECT_GT(std::fabs(BodyRate(e, d)[0] - 0.3), 1e-3);
  }
}

// Park and BDF2 on the linear four-bar (its loop closed by a cut joint)
// run, and move as the constant-step methods of linear models move it.
TEST(LinearLoopRuns, ParkAndBdf2FollowRungeKuttaAndGearOnTheLinearFourBar) {
  const fs::path& Built = GeneratedExample("fourbar_linear");
  TTempFolder Temp;
  const fs::path F = Temp.Path / "fourbar_linear";
  fs::copy(Built, F, fs::copy_options::recursive);
  // From its operating point with rates of 1 (the start projects them onto
  // the loop).
  const double qv[8] = {0, 0, 0, 0, 1, 1, 1, 1};
  std::ofstream(F / "last.xv", std::ios::binary)
      << "xv4" << std::string(reinterpret_cast<const char*>(qv), sizeof qv);
  const size_t Count = 21;
  auto Run = [&](const std::string& Method) {
    const std::string X = RunBatchRecording(
        F, "tout = 0.2; step = 0.01; error = 1e-8; method = " + Method + "; h = 1e-4;\n");
    return RecordingFrames(X, Count);
  };
  const std::vector<std::vector<float>> Reference = Run("r-k");
  ASSERT_EQ(Reference.size(), Count);
  // It moves.
  double Moved = 0;
  for (size_t i = 1; i < Reference[0].size(); ++i)
    Moved = std::max(Moved, double(std::fabs(Reference.back()[i] - Reference.front()[i])));
  EXPECT_GT(Moved, 1e-3);
  // The reference motion as samples t, q, v, a, read between its frames
  // (a run records the step that passed each output time).
  const size_t n = (Reference[0].size() - 1 - 6 * 6) / 3;
  std::vector<std::vector<double>> Samples;
  for (const std::vector<float>& R : Reference)
    Samples.emplace_back(R.begin(), R.begin() + 1 + 3 * n);
  for (const char* Method : {"gear", "park", "gearnl", "bdf", "abm"}) {
    SCOPED_TRACE(Method);
    const std::vector<std::vector<float>> M = Run(Method);
    ASSERT_EQ(M.size(), Count) << ReadAll(F.string() + ".sim.log");
    ASSERT_EQ(M[0].size(), Reference[0].size());
    for (size_t f = 0; f + 1 < Count; ++f)
      for (size_t i = 0; i < n; ++i)
        for (bool Velocity : {false, true}) {
          const double Expected = HermiteAt(Samples, n, M[f][0], i, Velocity);
          EXPECT_NEAR(M[f][1 + i + (Velocity ? n : 0)], Expected, 1e-4 * (1 + std::fabs(Expected)))
              << (Velocity ? "rate " : "coordinate ") << i << " at t = " << M[f][0];
        }
  }
}

}  // namespace
