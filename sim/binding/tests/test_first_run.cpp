// The whole road of a model to its motion, as a user runs it: vxinput
// derives the equations of the pendulum example and has g++ or fpc build its
// model library, vxsimul runs that library in batch for 5 s and records the
// coordinates, and the recorded motion is checked against the pendulum's
// exact period.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BindingTestSupport.h"
#include "elementbase/MessageLog.h"
#include "foundation/LangTable.h"
#include "platform/Process.h"
#include "platform/tests/support/FileText.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/ModelEnergy.h"
#include "sim/binding/SimBuild.h"
#include "sim/binding/SimRun.h"
#include "sim/binding/SubsystemTrees.h"
#include "sim/binding/TreeSolve.h"
#include "sim/solvers/IntegrationSettings.h"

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
  std::ofstream(Model / "last.icf") << "icf\nwith integr;\n"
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

  // The start: half a radian at rest (28.6478897565 degrees in the file).
  const double Theta0 = 0.5;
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

// The example pendulum, which starts at half a radian (given in degrees in
// its description file), generated with the C++ back end and built once
// into a folder removed at program exit.
const fs::path& HalfRadianPendulum() { return GeneratedExample("pendulum"); }

// Bob of mass 2 at 1 below the hinge, inertia 0.008 about the hinge axis
// through its centre, standard gravity.
constexpr double PendM = 2, PendL = 1, PendJ = 0.008, PendG = 9.81;
const double PendOmega = std::sqrt(PendM * PendG * PendL / (PendM * PendL * PendL + PendJ));

std::vector<TFrame> RecordedFrames(const fs::path& Model, const std::string& Error,
                                   const std::string& Method = "bdf") {
  std::ofstream(Model / "last.icf") << "icf\nwith integr;\ntout = 5; step = 0.01; error = " << Error
                                    << "; method = " << Method << ";\nwith end;\n";
  fs::remove(Model / "pend.xva");
  const TProcessResult Sim =
      RunAndWait((fs::path(VX_BUILD_ROOT) / "bin" / "vxsimul").string(),
                 {Model.string(), "/B", "/Xpend", "/F" + (Model / "vxsimul.log").string()}, {},
                 Model / "vxsimul.out", 300000);
  EXPECT_TRUE(Sim.Ok()) << ReadAll(Model / "vxsimul.log") << ReadAll(Model / "vxsimul.out");
  const std::string X = ReadAll(Model / "pend.xva");
  EXPECT_EQ(X.size(), 8020u);
  std::vector<TFrame> F;
  if (X.size() != 8020u || X.substr(0, 4) != "xva.") return F;
  F.resize(501);
  std::memcpy(F.data(), X.data() + 4, 501 * sizeof(TFrame));
  return F;
}

// Periods between downward zero crossings (linear interpolation).
std::vector<double> Periods(const std::vector<TFrame>& F) {
  std::vector<double> Cross, P;
  for (size_t i = 1; i < F.size(); ++i)
    if (F[i - 1].q > 0 && F[i].q <= 0)
      Cross.push_back(F[i - 1].t + (F[i].t - F[i - 1].t) * F[i - 1].q / (F[i - 1].q - F[i].q));
  for (size_t i = 1; i < Cross.size(); ++i) P.push_back(Cross[i] - Cross[i - 1]);
  return P;
}

// Half a radian, the example's start: the period of
// the large swing from the complete elliptic integral (2.04194 s).
TEST(FirstRunLargeSwing, HalfARadianSwingsWithTheEllipticPeriod) {
  const fs::path& Model = HalfRadianPendulum();
  const std::vector<TFrame> F = RecordedFrames(Model, "1e-6");
  ASSERT_EQ(F.size(), 501u);
  EXPECT_NEAR(F[0].q, 0.5, 1e-7);
  EXPECT_EQ(F[0].v, 0.0f);
  const double T = 4 * EllipticK(std::sin(0.25)) / PendOmega;
  EXPECT_NEAR(T, 2.04194, 5e-6);
  const std::vector<double> P = Periods(F);
  ASSERT_GE(P.size(), 1u);
  for (double p : P) EXPECT_NEAR(p / T, 1.0, 1e-4);
}

// Where the output points of a run lie: no method shortens a step to meet
// an output time; the point is taken at the end of the first step that
// reaches it, so a point and its frame lie at or past the output time, up
// to almost one output step, under BDF and ABM alike.
TEST(FirstRunLargeSwing, OutputPointsLieAtOrPastTheOutputTimesWithinAnOutputStep) {
  const fs::path& Model = HalfRadianPendulum();
  struct TCase {
    const char* Method;
    const char* Error;
    double LeastLate, MostLate;  // the largest lateness of the 500 points (s)
  };
  for (const TCase& C : {TCase{"bdf", "1e-6", 0.004, 0.0099}, TCase{"abm", "1e-3", 0.008, 0.0099},
                         TCase{"abm", "1e-6", 0.007, 0.0099}}) {
    SCOPED_TRACE(std::string(C.Method) + " at error " + C.Error);
    const std::vector<TFrame> F = RecordedFrames(Model, C.Error, C.Method);
    ASSERT_EQ(F.size(), 501u);
    double Latest = 0;
    for (size_t k = 0; k < F.size(); ++k) {
      const double Late = double(F[k].t) - 0.01 * double(k);
      EXPECT_GE(Late, -1e-6) << "point " << k;
      EXPECT_LT(Late, 0.01) << "point " << k;
      Latest = std::max(Latest, Late);
    }
    EXPECT_GE(Latest, C.LeastLate);
    EXPECT_LE(Latest, C.MostLate);
  }
}

// 0.01 rad given through the start file last.xv (header "xv1", then q and
// v as doubles): the swing is harmonic, with the angular frequency
// sqrt(m g l / (m l^2 + J)).
TEST(FirstRunLargeSwing, SmallSwingFromAStartFileHasTheLinearFrequency) {
  const fs::path& Model = HalfRadianPendulum();
  {
    std::ofstream Xv(Model / "last.xv", std::ios::binary);
    const double State[2] = {0.01, 0.0};
    Xv.write("xv1", 3);
    Xv.write(reinterpret_cast<const char*>(State), sizeof State);
  }
  const std::vector<TFrame> F = RecordedFrames(Model, "1e-9");
  fs::remove(Model / "last.xv");
  ASSERT_EQ(F.size(), 501u);
  EXPECT_NEAR(F[0].q, 0.01, 1e-9);
  const std::vector<double> P = Periods(F);
  ASSERT_GE(P.size(), 1u);
  for (double p : P) EXPECT_NEAR((2 * M_PI / p) / PendOmega, 1.0, 1e-5);
}

// A parameter file read by the batch run sets the length of the rod: from
// half a radian the pendulum of l = 2 swings with the elliptic period of
// l = 2 (2.88 s against 2.04 s for l = 1), through the generated library and
// through the built-in objects alike, and the recording's parameters say so.
TEST(FirstRunLargeSwing, AParameterFileSetsTheLengthOfTheSwing) {
  const fs::path& Generated = HalfRadianPendulum();
  TTempFolder Temp;
  const fs::path BuiltIn = Temp.Path / "pendulum";
  fs::create_directories(BuiltIn);
  fs::copy_file(Generated / "input.dat", BuiltIn / "input.dat");
  const double l = 2;
  const double w = std::sqrt(PendM * PendG * l / (PendM * l * l + PendJ));
  const double T = 4 * EllipticK(std::sin(0.25)) / w;
  for (const fs::path& Model : {Generated, BuiltIn}) {
    SCOPED_TRACE(Model == BuiltIn ? "built-in objects" : "generated library");
    std::ofstream(Model / "last.par", std::ios::binary) << "par\nl = 2\n";
    const std::vector<TFrame> F = RecordedFrames(Model, "1e-6");
    fs::remove(Model / "last.par");
    ASSERT_EQ(F.size(), 501u);
    EXPECT_NEAR(F[0].q, 0.5, 1e-7);
    const std::vector<double> P = Periods(F);
    ASSERT_GE(P.size(), 1u);
    for (double p : P) EXPECT_NEAR(p / T, 1.0, 1e-4);
    EXPECT_EQ(ReadAll(Model / "pend.xvp"), "par\r\nl = 2\r\nm = 2\r\n");
  }
}

// The batch run leaves the model's own start in input.xv, a template for
// initial conditions: "xv1", then q = 0.5 and v = 0 as doubles, also when
// the run itself starts from last.xv.
TEST(FirstRunLargeSwing, TheBatchRunLeavesTheModelsStartAsInputXv) {
  const fs::path& Model = HalfRadianPendulum();
  fs::remove(Model / "input.xv");
  {
    std::ofstream Xv(Model / "last.xv", std::ios::binary);
    const double State[2] = {0.01, 0.0};
    Xv.write("xv1", 3);
    Xv.write(reinterpret_cast<const char*>(State), sizeof State);
  }
  const std::vector<TFrame> F = RecordedFrames(Model, "1e-6");
  fs::remove(Model / "last.xv");
  ASSERT_EQ(F.size(), 501u);
  EXPECT_NEAR(F[0].q, 0.01, 1e-9);
  const std::string X = ReadAll(Model / "input.xv");
  ASSERT_EQ(X.size(), 3u + 16u);
  EXPECT_EQ(X.substr(0, 3), "xv1");
  double State[2];
  std::memcpy(State, X.data() + 3, sizeof State);
  EXPECT_NEAR(State[0], 0.5, 1e-9);  // as the description file writes it
  EXPECT_EQ(State[1], 0.0);
  // The next run finds the same start there and leaves the file as it is;
  // a file that holds another start is written anew.
  const fs::file_time_type Old = fs::file_time_type::clock::now() - std::chrono::hours(24);
  fs::last_write_time(Model / "input.xv", Old);
  EXPECT_EQ(RecordedFrames(Model, "1e-6").size(), 501u);
  EXPECT_EQ(fs::last_write_time(Model / "input.xv"), Old);
  std::ofstream(Model / "input.xv", std::ios::binary | std::ios::trunc) << "xv1";
  EXPECT_EQ(RecordedFrames(Model, "1e-6").size(), 501u);
  EXPECT_EQ(ReadAll(Model / "input.xv"), X);
}

// The energy of the open model from its bodies: against the hand formula
// E = (m l^2 + J) w^2 / 2 - m g l cos(theta) with and without the model
// library, and kept by the run: at tolerance 1e-6 within 1e-4 of E0, at
// 1e-8 at least five times closer. The BDF step never exceeds the output
// step, so the run outputs every 0.1 s: at 0.01 s the step limit, not the
// tolerance, would set the error.
class ModelEnergyTest : public RunBindingTest {};

double HandEnergy(double Theta, double W) {
  return 0.5 * (PendM * PendL * PendL + PendJ) * W * W - PendM * PendG * PendL * std::cos(Theta);
}

TEST_F(ModelEnergyTest, EnergyOfTheBodiesWithAndWithoutALibrary) {
  const fs::path& Generated = HalfRadianPendulum();
  const fs::path BuiltIn = Temp.Path / "builtin";
  fs::create_directories(BuiltIn);
  fs::copy_file(Generated / "input.dat", BuiltIn / "input.dat");
  for (const fs::path& Model : {Generated, BuiltIn}) {
    SCOPED_TRACE(Model.filename().string());
    ASSERT_TRUE(MainObject.OpenModelFolder(Model));
    EXPECT_EQ(SimSubsystems[1]->NoLibrary, Model == BuiltIn);
    for (const auto& [Theta, W] : {std::pair{0.5, 0.0}, {-1.2, 0.7}, {2.5, -3.0}}) {
      SimSubsystems[1]->Coords[0] = Theta;
      SimSubsystems[1]->Velocities[0] = W;
      EvaluateTree(1, false);
      EXPECT_NEAR(ComputeEnergy(), HandEnergy(Theta, W), 1e-12) << Theta << " " << W;
    }
    MainObject.CloseModel();
  }
}

TEST_F(ModelEnergyTest, TheRunKeepsTheEnergyWithinTheTolerance) {
  const fs::path& Model = HalfRadianPendulum();
  ASSERT_TRUE(MainObject.OpenModelFolder(Model));
  ASSERT_FALSE(SimSubsystems[1]->NoLibrary);
  const double E0 = HandEnergy(0.5, 0);
  double Drift[2] = {0, 0};
  const double Tolerances[2] = {1e-6, 1e-8};
  for (int i = 0; i < 2; ++i) {
    IntegrationSettings.Method = MethodBDF;
    IntegrationSettings.EndTime = 5;
    IntegrationSettings.OutputStep = 0.1;
    IntegrationSettings.Tolerance = Tolerances[i];
    TSimRun Run;
    BuildSimRun(Run);
    int32_t Points = 0;
    Run.Model.OutputPoint = [&](double) {
      ++Points;
      Drift[i] = std::max(Drift[i], std::fabs(ComputeEnergy() - E0) / std::fabs(E0));
    };
    ASSERT_EQ(RunIntegration(Run.Model, RunModeFull), 0);
    EXPECT_EQ(Points, 51);
  }
  EXPECT_LE(Drift[0], 1e-4);
  EXPECT_LE(Drift[1] * 5, Drift[0]);
  EXPECT_GT(Drift[0], 0);  // the check sees the state move
}

// A recording asked for into a read-only model folder: vxsimul reports 48
// with the path and exits non-zero, and no recording appears. Permissions do
// not stop root, so as root the folder is made read-only by a read-only bind
// mount in a private mount namespace (skipped where namespaces are not
// allowed); otherwise by its permissions.
TEST(FirstRunReadOnlyFolder, ARecordingIntoAReadOnlyFolderFailsTheRun) {
  ASSERT_TRUE(LoadStringTableFrom(fs::path(VX_SOURCE_ROOT) / "lang" / "vx.rsc"));
  const fs::path& Model = HalfRadianPendulum();
  std::ofstream(Model / "last.icf")
      << "icf\nwith integr;\ntout = 0.1; step = 0.01; error = 1e-6; method = bdf;\nwith end;\n";
  fs::remove(Model / "pend.xva");
  TTempFolder Out;
  const fs::path Log = Out.Path / "vxsimul.log", Mounted = Out.Path / "mounted";
  const std::string Vxsimul = (fs::path(VX_BUILD_ROOT) / "bin" / "vxsimul").string();
  TProcessResult R;
  if (::geteuid() == 0) {
    R = RunAndWait("unshare",
                   {"-m", "sh", "-c",
                    "mount --bind -o ro \"$1\" \"$1\" && touch \"$4\" && exec \"$2\" \"$1\" /B "
                    "/Xpend \"/F$3\"",
                    "sh", Model.string(), Vxsimul, Log.string(), Mounted.string()},
                   {}, Out.Path / "out", 300000);
    if (!fs::exists(Mounted)) GTEST_SKIP() << "no private read-only mount here";
  } else {
    const auto Write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    fs::permissions(Model, Write, fs::perm_options::remove);
    R = RunAndWait(Vxsimul, {Model.string(), "/B", "/Xpend", "/F" + Log.string()}, {},
                   Out.Path / "out", 300000);
    fs::permissions(Model, fs::perms::owner_write, fs::perm_options::add);
  }
  ASSERT_TRUE(R.Started && !R.Crashed && !R.TimedOut) << R.Error;
  EXPECT_NE(R.ExitCode, 0);
  const std::string Text = ReadAll(Log);
  EXPECT_NE(Text.find((Model / "pend.xva").string()), std::string::npos) << Text;
  EXPECT_NE(Text.find(FormatText(LoadString(465), {"48"})), std::string::npos) << Text;
  for (const auto& E : fs::directory_iterator(Model))
    EXPECT_EQ(E.path().filename().string().find(".xva"), std::string::npos) << E.path();
}

INSTANTIATE_TEST_SUITE_P(BothBackEnds, FirstRunTest, ::testing::Values("/L1", "/L0"),
                         [](const ::testing::TestParamInfo<const char*>& I) {
                           return std::string(I.param[2] == '1' ? "Cpp" : "Pascal");
                         });

}  // namespace
