// The example pendulum opened from its model folder (built-in bodies) and
// run through the integration: its recording against the period of the
// pendulum, T = 4 K(sin(theta0/2)) / w (2.04194 s from half a radian) with w = sqrt(m g l / (m l^2
// + J)).
#include <gtest/gtest.h>

#include <unistd.h>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "BindingTestSupport.h"
#include "elementbase/MessageLog.h"
#include "foundation/LangTable.h"
#include "sim/binding/BatchRun.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimBuild.h"
#include "sim/binding/SimRun.h"
#include "sim/binding/SubsystemTrees.h"
#include "sim/solvers/IntegrationSettings.h"

namespace fs = std::filesystem;

namespace {

class SimRunTest : public RunBindingTest {
 protected:
  void TearDown() override {
    RunRecording = TRunRecording{};
    RunBindingTest::TearDown();
  }
};

TEST_F(SimRunTest, PendulumRecordingHasThePendulumsPeriod) {
  const fs::path F = Temp.Path / "pendulum";
  fs::create_directories(F);
  fs::copy_file(fs::path(VX_SOURCE_ROOT) / "examples" / "pendulum" / "input.dat", F / "input.dat");
  ASSERT_TRUE(MainObject.OpenModelFolder(F));
  IntegrationSettings.Method = MethodBDF;
  IntegrationSettings.EndTime = 5;
  IntegrationSettings.OutputStep = 0.01;
  IntegrationSettings.Tolerance = 1e-6;
  RunRecording.On = true;
  RunRecording.Folder = F.string();
  RunRecording.Name = "pend";
  const double q0 = SimSubsystems[1]->Coords[0];
  // 28.6478897565 degrees in the file (initial angles are in degrees).
  EXPECT_NEAR(q0, 0.5, 1e-11);
  ASSERT_EQ(RunOpenModel(RunModeFull), 0)
      << (MessageLog->empty() ? std::string() : MessageLog->back());
  EXPECT_FALSE(RunRecording.Failed);
  EXPECT_EQ(SimSubsystems[1]->Coords[0], q0);  // the run ends in its initial state

  std::ifstream in(F / "pend.xva", std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_EQ(bytes.size(), 8020u);  // marker and 501 frames of t, q, v, a
  std::vector<float> f((bytes.size() - 4) / 4);
  std::memcpy(f.data(), bytes.data() + 4, bytes.size() - 4);
  EXPECT_EQ(f[0], 0.0f);
  EXPECT_EQ(f[1], float(q0));
  EXPECT_EQ(f[2], 0.0f);
  std::vector<double> crossings;
  for (size_t i = 1; i < 501; ++i) {
    const double t0 = f[4 * (i - 1)], y0 = f[4 * (i - 1) + 1], t1 = f[4 * i], y1 = f[4 * i + 1];
    if (y0 > 0 && y1 <= 0) crossings.push_back(t0 + (t1 - t0) * y0 / (y0 - y1));
  }
  ASSERT_GE(crossings.size(), 2u);
  const double m = 2, l = 1, g = 9.81, J = 0.008;
  const double T =
      4 * std::comp_ellint_1(std::sin(q0 / 2)) / std::sqrt(m * g * l / (m * l * l + J));
  EXPECT_NEAR((crossings[1] - crossings[0]) / T, 1.0, 1e-4);
}

TEST_F(SimRunTest, EveryRunStartsAndEndsWithTheElementStatesReset) {
  const fs::path F = Temp.Path / "pendulum";
  fs::create_directories(F);
  fs::copy_file(fs::path(VX_SOURCE_ROOT) / "examples" / "pendulum" / "input.dat", F / "input.dat");
  ASSERT_TRUE(MainObject.OpenModelFolder(F));
  IntegrationSettings.Method = MethodBDF;
  IntegrationSettings.EndTime = 0.05;
  IntegrationSettings.OutputStep = 0.01;
  // An element keeping a state: committed after every accepted step, cleared
  // by its reset handler.
  auto E = std::make_unique<TSimBiLinkElement>(nullptr);
  int32_t Committed = 0;
  std::vector<int32_t> AtReset;
  E->OnStepDone = [&] { ++Committed; };
  E->OnReset = [&] {
    AtReset.push_back(Committed);
    Committed = 0;
  };
  SimSubsystems[1]->Elements.push_back(std::move(E));
  for (int Run = 0; Run < 2; ++Run) ASSERT_EQ(RunOpenModel(RunModeFull), 0);
  // Reset at each run's start (nothing committed yet) and at its end (the
  // run's steps committed).
  ASSERT_EQ(AtReset.size(), 4u);
  EXPECT_EQ(AtReset[0], 0);
  EXPECT_GT(AtReset[1], 0);
  EXPECT_EQ(AtReset[2], 0);
  EXPECT_EQ(AtReset[3], AtReset[1]);
}

}  // namespace

namespace {

class BatchRunTest : public SimRunTest {
 protected:
  fs::path Pendulum(const std::string& Icf) {
    const fs::path F = Temp.Path / "pend";
    fs::create_directories(F);
    fs::copy_file(fs::path(VX_SOURCE_ROOT) / "examples" / "pendulum" / "input.dat", F / "input.dat",
                  fs::copy_options::overwrite_existing);
    std::ofstream(F / "last.icf") << Icf;
    return F;
  }
  static std::string JoinedLog() {
    std::string s;
    for (const auto& l : *MessageLog) s += l + "\n";
    return s;
  }
};

TEST_F(BatchRunTest, SwitchesFromTheSecondArgument) {
  const TSimulSwitches S = ParseSimulSwitches(
      {"/models/pend", "/b", "-S", "/Cbatch.icf", "/Xpend.xva", "/Flog.txt", "x"});
  EXPECT_EQ(S.Model, "/models/pend");  // an absolute path is never a switch
  EXPECT_TRUE(S.Batch);
  EXPECT_TRUE(S.Silent);
  EXPECT_EQ(S.ConfigFile, "batch.icf");
  EXPECT_TRUE(S.Record);
  EXPECT_EQ(S.RecordName, "pend");
  EXPECT_EQ(S.OutputFile, "log.txt");
}

TEST_F(BatchRunTest, RunConfigurationSectionsSetTheIntegration) {
  const fs::path F = Pendulum(
      "with graph; step = 7;\nwith integr;\n  tout = 5; step = 0.01;\n  error = 1e-6; method = "
      "bdf;\nwith solvers; bdfmaxorder = 3;\nwith end;\n");
  ASSERT_TRUE(ReadRunConfigSections(F / "last.icf"));
  EXPECT_EQ(IntegrationSettings.EndTime, 5);
  EXPECT_EQ(IntegrationSettings.OutputStep, 0.01);
  EXPECT_EQ(IntegrationSettings.Tolerance, 1e-6);
  EXPECT_EQ(IntegrationSettings.Method, MethodBDF);
  EXPECT_EQ(IntegrationSettings.BdfMaxOrder, 3);
  EXPECT_FALSE(ReadRunConfigSections(F / "missing.icf"));
}

TEST_F(BatchRunTest, BatchRunRecordsAndFailuresExitNonZero) {
  const std::string good = "with integr; tout = 5; step = 0.01; error = 1e-6; method = bdf;\n";
  fs::path F = Pendulum(good);
  EXPECT_EQ(RunSimulBatch(ParseSimulSwitches({F.string(), "/B", "/Xpend"})), 0) << JoinedLog();
  EXPECT_EQ(fs::file_size(F / "pend.xva"), 8020u);
  EXPECT_TRUE(fs::exists(F / "pend.xvp"));

  // Method 7 has no step routine: refused, logged, non-zero.
  MessageLog->clear();
  F = Pendulum("with integr; tout = 1; step = 0.01; method = newmark;\n");
  EXPECT_EQ(RunSimulBatch(ParseSimulSwitches({F.string(), "/B"})), 1);
  EXPECT_NE(JoinedLog().find(LoadString(397).substr(0, 20)), std::string::npos) << JoinedLog();

  // A recording into a folder that cannot be written.
  MessageLog->clear();
  F = Pendulum(good);
  fs::permissions(F, fs::perms::owner_write, fs::perm_options::remove);
  const int32_t code = RunSimulBatch(ParseSimulSwitches({F.string(), "/B", "/Xpend"}));
  fs::permissions(F, fs::perms::owner_write, fs::perm_options::add);
  if (::geteuid() != 0) {
    EXPECT_EQ(code, 1);
    EXPECT_NE(JoinedLog().find("pend.xva"), std::string::npos) << JoinedLog();
  }

  // Permissions do not stop root; a recording whose folder is a regular file
  // cannot be created by anyone: 48 with the path, exit non-zero, the file
  // untouched and no part of a recording left behind.
  MessageLog->clear();
  F = Pendulum(good);
  std::ofstream(F / "blocked") << "not a folder";
  const fs::path Blocked = F / "blocked" / "pend";
  EXPECT_EQ(RunSimulBatch(ParseSimulSwitches({F.string(), "/B", "/X" + Blocked.string()})), 1);
  EXPECT_NE(JoinedLog().find(Blocked.string() + ".xva"), std::string::npos) << JoinedLog();
  EXPECT_NE(JoinedLog().find(FormatText(LoadString(465), {"48"})), std::string::npos)
      << JoinedLog();
  EXPECT_EQ(fs::file_size(F / "blocked"), 12u);
  for (const auto& E : fs::directory_iterator(F))
    EXPECT_EQ(E.path().filename().string().find(".xva.part"), std::string::npos) << E.path();

  // A folder without a model never reaches the run.
  MessageLog->clear();
  EXPECT_EQ(RunSimulBatch(ParseSimulSwitches({(Temp.Path / "none").string(), "/B"})), 1);
}

}  // namespace
