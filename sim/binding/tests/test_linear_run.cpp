// Linear models run by vxsimul in batch with their prepared equations: the
// oscillator with Runge-Kutta 4 and Gear 2 against x0 cos(w t) with the
// orders measured, and the linear four-bar (a parallelogram upright at its
// operating point, one degree of freedom through three constraint rows)
// against its equation reduced by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/tests/ShippedText.h"
#include "platform/Process.h"
#include "platform/tests/support/FileText.h"

namespace fs = std::filesystem;

namespace {

class LinearRunTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char Tmpl[] = "/tmp/vx_linearrun_XXXXXX";
    ASSERT_NE(mkdtemp(Tmpl), nullptr);
    Root = Tmpl;
  }
  static void TearDownTestSuite() {
    std::error_code Ec;
    fs::remove_all(Root, Ec);
  }
  // The example built with the C++ back end; Edit changes its description.
  static fs::path Build(const std::string& Name, void (*Edit)(std::string&) = nullptr) {
    const fs::path F = Root / Name;
    if (fs::exists(F / "VxTask.so")) return F;
    fs::create_directories(F);
    std::string Text = ReadAll(fs::path(VX_SOURCE_ROOT) / "examples" / Name / "input.dat");
    if (Edit) Edit(Text);
    std::ofstream(F / "input.dat", std::ios::binary) << Text;
    const TProcessResult R = RunAndCapture(
        (fs::path(VX_BUILD_ROOT) / "bin" / "vxinput").string(),
        {F.string(), "/G", "/C", "/L1", "/F" + (Root / (Name + ".log")).string()}, {}, 600000);
    EXPECT_TRUE(R.Ok()) << R.Output << ReadAll(Root / (Name + ".log"));
    return F;
  }
  // A batch run; the recording's frames of Width singles each.
  static std::vector<std::vector<float>> Run(const fs::path& F, const std::string& Method,
                                             double End, double Output, double Step, size_t Width) {
    std::ofstream(F / "last.icf") << "icf\nwith integr;\ntout = " << End << "; step = " << Output
                                  << "; error = 1e-6; method = " << Method << "; h = " << Step
                                  << ";\nwith end;\n";
    fs::remove(F / "lin.xva");
    const TProcessResult Sim =
        RunAndWait((fs::path(VX_BUILD_ROOT) / "bin" / "vxsimul").string(),
                   {F.string(), "/B", "/Xlin", "/F" + (F / "vxsimul.log").string()}, {},
                   F / "vxsimul.out", 300000);
    EXPECT_TRUE(Sim.Ok()) << ReadAll(F / "vxsimul.log") << ReadAll(F / "vxsimul.out");
    // No fall-back to BDF: the prepared equations were used.
    // (The table's text 90440 up to its method number.)
    const std::string NotPrepared = ShippedText(90440).substr(0, ShippedText(90440).find("%s"));
    EXPECT_GT(NotPrepared.size(), 20u);
    EXPECT_EQ(ReadAll(F / "vxsimul.log").find(NotPrepared), std::string::npos)
        << ReadAll(F / "vxsimul.log");
    const std::string X = ReadAll(F / "lin.xva");
    std::vector<std::vector<float>> Frames;
    if (X.size() < 4 || X.substr(0, 4) != "xva.") return Frames;
    for (size_t p = 4; p + 4 * Width <= X.size(); p += 4 * Width) {
      Frames.emplace_back(Width);
      std::memcpy(Frames.back().data(), X.data() + p, 4 * Width);
    }
    return Frames;
  }
  static inline fs::path Root;
};

double Slope(const std::vector<double>& x, const std::vector<double>& y) {
  const size_t n = x.size();
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (size_t i = 0; i < n; ++i) {
    sx += x[i];
    sy += y[i];
    sxx += x[i] * x[i];
    sxy += x[i] * y[i];
  }
  return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

// Mass 2 on a spring of 200 (w = 10), started at 0.05 at rest.
TEST_F(LinearRunTest, OscillatorReachesTheOrdersOfRungeKutta4AndGear2) {
  const fs::path F = Build("oscillator_linear");
  struct TCase {
    const char* Method;
    double FirstStep;
    int Order;
  };
  const double x0 = 0.05, w = 10, End = 2;
  for (const TCase& C : {TCase{"r-k", 0.04, 4}, TCase{"gear", 0.004, 2}}) {
    SCOPED_TRACE(C.Method);
    std::vector<double> LogN, LogE;
    for (double h = C.FirstStep; h > C.FirstStep / 5; h /= 2) {
      const auto Frames = Run(F, C.Method, End, 0.04, h, 4);
      ASSERT_EQ(Frames.size(), 51u);
      EXPECT_NEAR(Frames.back()[0], End, 1e-6);
      double Error = 0;
      for (const auto& Fr : Frames)
        Error = std::max(Error, std::fabs(Fr[1] - x0 * std::cos(w * Fr[0])));
      LogN.push_back(std::log(End / h));
      LogE.push_back(std::log(Error));
    }
    EXPECT_NEAR(Slope(LogN, LogE), -C.Order, 0.3);
    EXPECT_LT(std::exp(LogE.back()), C.Order == 4 ? 1e-6 : 1e-4);
  }
}

// The four-bar upright under gravity along -y, started on its constraint
// at 0.1 degrees: the crank angle follows theta0 cosh(l t) with l^2 = g
// (a/2 + a + c/2) / J, J the inertia of crank and rocker about their hinges
// plus the translating coupler's m a^2, and the other angles follow the
// parallelogram. (The example hangs under gravity along +y and starts 10
// degrees out: its gravity and start angles are replaced.)
TEST_F(LinearRunTest, ConstrainedFourBarFollowsItsHandReducedEquation) {
  const fs::path F = Build("fourbar_linear", [](std::string& Text) {
    const size_t G = Text.find("gravityy=1.0;");
    ASSERT_NE(G, std::string::npos);
    Text.replace(G, 13, "gravityy=-1.0;");
    for (size_t At; (At = Text.find("  coord0=")) != std::string::npos;)
      Text.erase(At, Text.find('\n', At) + 1 - At);
    for (auto [Name, Value] :
         {std::pair{"a0", "0.1"}, {"ab", "-0.1"}, {"c0", "0.1"}, {"bc", "0.1"}}) {
      const size_t Axis =
          Text.find("e1z= 1.; e2z= 1.; ", Text.find("name=\"" + std::string(Name) + "\""));
      ASSERT_NE(Axis, std::string::npos);
      const size_t At = Text.find('\n', Axis) + 1;
      Text.insert(At, std::string("  coord0= ") + Value + "; \r\n");
    }
  });
  const double a = 0.3, c = 0.3, m = 1, Izz = 0.01, g = 9.81;
  const double J = 2 * (Izz + m * (a / 2) * (a / 2)) + m * a * a;
  const double l = std::sqrt(g * m * (a / 2 + a + c / 2) / J), Theta0 = 0.1 * M_PI / 180;
  for (const char* Method : {"r-k", "gear"}) {
    SCOPED_TRACE(Method);
    // Frames: t, then q, v and a of the four coordinates, then the rest.
    const auto Frames = Run(F, Method, 0.5, 0.01, 1e-4, 49);
    ASSERT_EQ(Frames.size(), 51u);
    for (const auto& Fr : Frames) {
      const double Theta = Theta0 * std::cosh(l * Fr[0]);
      EXPECT_NEAR(Fr[1] / Theta, 1, 2e-6) << Fr[0];
      EXPECT_NEAR(Fr[5] / (Theta0 * l * std::sinh(l * Fr[0]) + 1e-30), Fr[0] > 0 ? 1 : 0, 2e-6);
      EXPECT_FLOAT_EQ(Fr[2], -Fr[1]);
      EXPECT_FLOAT_EQ(Fr[3], Fr[1]);
      EXPECT_FLOAT_EQ(Fr[4], Fr[1]);
    }
  }
}

}  // namespace
