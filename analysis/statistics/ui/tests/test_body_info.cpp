// The body record handed to the body-information library: a library built
// here copies what it receives; the generated pendulum's bob at the start
// and during a run against its hand values.
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "analysis/statistics/ui/BodyInfo.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "model/ModelTime.h"
#include "platform/Messages.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/RunObservers.h"
#include "sim/binding/SimBodies.h"
#include "sim/binding/SimRun.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/binding/tests/BindingTestSupport.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/RunCodes.h"
#include "sim/solvers/RunLoop.h"
#include "sim/solvers/RunState.h"

namespace fs = std::filesystem;

namespace {

// Bob of mass 2 on a rod of 1 about the y axis, inertia 0.008, standard
// gravity along -z.
constexpr double M = 2, L = 1, J = 0.008, G = 9.81;

class BodyInfo : public RunBindingTest {
 protected:
  void SetUp() override {
    RunBindingTest::SetUp();
    TakeSilentMessages();
    InstallRoot = (Temp.Path / "install").string();
    fs::create_directories(Temp.Path / "install" / "bin");
    Out = Temp.Path / "record.bin";
    setenv("VX_SARVIK_OUT", Out.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("VX_SARVIK_OUT");
    RunBindingTest::TearDown();
  }
  void Install() {
    fs::copy_file(VX_TEST_SARVIK, BodyInfoLibrary(), fs::copy_options::overwrite_existing);
  }
  // What the library received: the record and the name it pointed to.
  bool Received(TInfoBody& R, std::string& Name) {
    std::string B;
    if (!ReadFileBytes(Out, B) || B.size() < sizeof R) return false;
    std::memcpy(&R, B.data(), sizeof R);
    Name = B.substr(sizeof R);
    fs::remove(Out);
    return true;
  }
  fs::path Out;
};

void ExpectVec(const double* A, std::initializer_list<double> B, double Tol, const char* What) {
  size_t i = 0;
  for (double b : B) EXPECT_NEAR(A[i++], b, Tol) << What << " " << i - 1;
}

}  // namespace

TEST_F(BodyInfo, WithoutTheLibraryTheCommandSaysSo) {
  TInfoBody R{};
  EXPECT_FALSE(CallSetInfo(R));
  const auto Boxes = TakeSilentMessages();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, FormatText(LoadString(71), {BodyInfoLibrary().string()}));
}

TEST_F(BodyInfo, PendulumBobReachesTheLibrary) {
  Install();
  const fs::path F = Temp.Path / "pendulum";
  fs::create_directories(F);
  fs::copy_file(fs::path(VX_SOURCE_ROOT) / "examples" / "pendulum" / "input.dat", F / "input.dat");
  const TProcessResult In = RunModelInput(F, {"/G", "/C", "/L1"});
  ASSERT_TRUE(In.Ok()) << In.Output;
  ASSERT_TRUE(MainObject.OpenModelFolder(F));
  TSimSubsystem& S = *SimSubsystems[1];
  ASSERT_FALSE(S.NoLibrary);
  ClearRunCode();
  IntegrationSettings.Method = MethodBDF;
  IntegrationSettings.EndTime = 0.5;
  IntegrationSettings.OutputStep = 0.25;
  IntegrationSettings.Tolerance = 1e-10;
  TSimRun Run;
  BuildSimRun(Run);
  int Checked = 0;
  auto Output = Run.Model.OutputPoint;
  Run.Model.OutputPoint = [&](double t) {
    Output(t);
    // The start, and the output point at the end of the 0.5 s run.
    if (t != 0 && t < 0.5) return;
    TSimRigidBody& Bob = *S.Bodies[1];
    TInfoBody R;
    std::string Keep;
    FillInfoBody(Bob, "bob", ModelTime, R, Keep);
    ASSERT_TRUE(CallSetInfo(R));
    TInfoBody Got;
    std::string Name;
    ASSERT_TRUE(Received(Got, Name));
    EXPECT_EQ(Name, "bob");
    EXPECT_EQ(Got.Info.ClassRef, 0u);
    const double q = S.Coords[0], w = S.Velocities[0];
    if (t == 0) {
      EXPECT_NEAR(q, 0.5, 1e-9);
      EXPECT_EQ(w, 0.0);
    }
    EXPECT_EQ(Got.Mass, M);
    ExpectVec(Got.Inertia, {J, 0, 0, 0, J, 0, 0, 0, J}, 1e-15, "inertia");
    ExpectVec(Got.MassCentre, {0, 0, 0}, 1e-15, "centre");
    // The bob hangs l from the hinge at the origin, turned by q about y.
    const double s = std::sin(q), c = std::cos(q);
    ExpectVec(Got.Position, {-L * s, 0, -L * c}, 1e-9, "position");
    ExpectVec(Got.Orientation, {c, 0, -s, 0, 1, 0, s, 0, c}, 1e-9, "orientation");
    ExpectVec(Got.AngularVelocity, {0, w, 0}, 1e-9, "angular velocity");
    ExpectVec(Got.Velocity, {-L * c * w, 0, L * s * w}, 1e-9, "velocity");
    if (t == 0) {
      ExpectVec(Got.Acceleration, {0, 0, 0}, 0, "acceleration");
      ExpectVec(Got.AngularAcceleration, {0, 0, 0}, 0, "angular acceleration");
    } else {
      // e = -m g l sin q / (m l^2 + J); a = e x r + w x (w x r).
      const double e = -M * G * L * s / (M * L * L + J);
      ExpectVec(Got.AngularAcceleration, {0, e, 0}, 1e-6, "angular acceleration");
      ExpectVec(Got.Acceleration, {-L * c * e + L * s * w * w, 0, L * s * e + L * c * w * w}, 1e-6,
                "acceleration");
    }
    ++Checked;
  };
  EXPECT_EQ(RunIntegration(Run.Model, RunModeFull), 0);
  MainObject.CloseModel();
  EXPECT_EQ(Checked, 2);
}

// Nothing else reads the bodies at the output points of the run, which may
// leave the kinematics pass out there: the records handed to the library
// are those of the run that an observer reading the output points forces
// the pass in, byte for byte.
TEST_F(BodyInfo, TheRecordIsThatOfTheRunWithTheOutputPass) {
  Install();
  const fs::path& F = GeneratedExample("pendulum");
  std::string Records[2];
  for (int Forced = 0; Forced < 2; ++Forced) {
    ASSERT_TRUE(MainObject.OpenModelFolder(F));
    TSimSubsystem& S = *SimSubsystems[1];
    ClearRunCode();
    const int32_t Id = PrepareOutputPointRun(Forced != 0);
    TSimRun Run;
    BuildSimRun(Run);
    auto Output = Run.Model.OutputPoint;
    Run.Model.OutputPoint = [&](double t) {
      Output(t);
      TInfoBody R;
      std::string Keep;
      FillInfoBody(*S.Bodies[1], "bob", ModelTime, R, Keep);
      ASSERT_TRUE(CallSetInfo(R));
      TInfoBody Got;
      std::string Name;
      ASSERT_TRUE(Received(Got, Name));
      Records[Forced].append(reinterpret_cast<const char*>(&Got.Mass),
                             sizeof Got - offsetof(TInfoBody, Mass));
    };
    EXPECT_EQ(RunIntegration(Run.Model, RunModeFull), 0);
    if (Id >= 0) RemoveRunObserver(Id);
    MainObject.CloseModel();
  }
  EXPECT_EQ(Records[0].size(), 11 * (sizeof(TInfoBody) - offsetof(TInfoBody, Mass)));
  EXPECT_TRUE(Records[0] == Records[1]) << "the records differ";
}
