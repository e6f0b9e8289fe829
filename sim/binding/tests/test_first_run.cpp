// The whole road of a model to its motion, as a user runs it: vxinput
// derives the equations of the pendulum example and has g++ or fpc build its
// model library, vxsimul runs that library in batch for 5 s and records the
// coordinates, and the recorded motion is checked against the pendulum's
// exact period.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Process.h"
#include "platform/tests/support/FileText.h"

namespace fs = std::filesystem;

namespace {

struct TFrame {
  float t, q, v, a;
};

// The complete elliptic integral of the first kind by the arithmetic-
// geometric mean.
double EllipticK(double k) {
  double a = 1, b = std::sqrt(1 - k * k);
  for (int i = 0; i < 40; ++i) {
    const double an = (a + b) / 2;
    b = std::sqrt(a * b);
    a = an;
  }
  return M_PI / (2 * a);
}

class FirstRunTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    char Tmpl[] = "/tmp/vx_firstrun_XXXXXX";
    ASSERT_NE(mkdtemp(Tmpl), nullptr);
    Root = Tmpl;
  }
  void TearDown() override {
    std::error_code Ec;
    if (!Root.empty()) fs::remove_all(Root, Ec);
  }
  fs::path Root;
};

TEST_P(FirstRunTest, GeneratedPendulumSwingsWithItsExactPeriod) {
  const fs::path Model = Root / "pendulum";
  fs::create_directories(Model);
  fs::copy_file(fs::path(VX_SOURCE_ROOT) / "examples" / "pendulum" / "input.dat",
                Model / "input.dat");
  std::ofstream(Model / "last.icf") << "with integr;\n"
                                       "tout = 5; step = 0.01; error = 1e-6; method = bdf;\n"
                                       "with end;\n";
  const fs::path Bin = fs::path(VX_BUILD_ROOT) / "bin";

  const TProcessResult In =
      RunAndWait((Bin / "vxinput").string(),
                 {Model.string(), "/G", "/C", GetParam(), "/F" + (Root / "vxinput.log").string()},
                 {}, Root / "vxinput.out", 300000);
  ASSERT_TRUE(In.Ok()) << ReadAll(Root / "vxinput.log") << ReadAll(Root / "vxinput.out");
  ASSERT_TRUE(fs::exists(Model / "VxTask.so"));

  const TProcessResult Sim =
      RunAndWait((Bin / "vxsimul").string(),
                 {Model.string(), "/B", "/Xpend", "/F" + (Root / "vxsimul.log").string()}, {},
                 Root / "vxsimul.out", 300000);
  ASSERT_TRUE(Sim.Ok()) << ReadAll(Root / "vxsimul.log") << ReadAll(Root / "vxsimul.out");

  // The recording: the marker, then t, q, v, a of the one coordinate as
  // singles, one frame per output point from 0 to 5 s.
  const std::string X = ReadAll(Model / "pend.xva");
  ASSERT_EQ(X.size(), 4u + 501u * 16u);
  ASSERT_EQ(X.substr(0, 4), "xva.");
  std::vector<TFrame> F(501);
  std::memcpy(F.data(), X.data() + 4, 501 * sizeof(TFrame));

  // The start: 0.5 degrees at rest.
  const double Theta0 = 0.5 * M_PI / 180;
  EXPECT_NEAR(F[0].t, 0.0, 1e-7);
  EXPECT_NEAR(F[0].q, Theta0, 1e-7);
  EXPECT_NEAR(F[0].v, 0.0, 1e-7);
  EXPECT_GE(F[500].t, 5.0f);

  // Bob of mass 2 at distance 1 on a rod, inertia 0.008 about the hinge axis
  // through its centre, gravity 9.81: the exact period of the swing.
  const double m = 2, l = 1, J = 0.008, g = 9.81;
  const double w = std::sqrt(m * g * l / (m * l * l + J));
  const double T = 4 * EllipticK(std::sin(Theta0 / 2)) / w;

  // Downward zero crossings, found by linear interpolation between frames.
  std::vector<double> Cross;
  for (size_t i = 1; i < F.size(); ++i)
    if (F[i - 1].q > 0 && F[i].q <= 0)
      Cross.push_back(F[i - 1].t + (F[i].t - F[i - 1].t) * F[i - 1].q / (F[i - 1].q - F[i].q));
  ASSERT_GE(Cross.size(), 2u);
  for (size_t i = 1; i < Cross.size(); ++i)
    EXPECT_NEAR((Cross[i] - Cross[i - 1]) / T, 1.0, 1e-4) << "swing " << i;

  // The amplitude stays what it was: no energy gained or lost in 5 s.
  float Max = 0;
  for (const TFrame& Fr : F) Max = std::max(Max, std::fabs(Fr.q));
  EXPECT_NEAR(Max / Theta0, 1.0, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(BothBackEnds, FirstRunTest, ::testing::Values("/L1", "/L0"),
                         [](const ::testing::TestParamInfo<const char*>& I) {
                           return std::string(I.param[2] == '1' ? "Cpp" : "Pascal");
                         });

}  // namespace
