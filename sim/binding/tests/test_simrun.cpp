// The example pendulum opened from its model folder (built-in bodies) and
// run through the integration: its recording against the period of the
// pendulum, T = 4 K(sin(theta0/2)) / w (2.04194 s from half a radian) with w = sqrt(m g l / (m l^2
// + J)).
#include <gtest/gtest.h>

#include <unistd.h>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "BindingTestSupport.h"
#include "elementbase/MessageLog.h"
#include "foundation/LangTable.h"
#include "platform/SystemText.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimBuild.h"
#include "sim/binding/SimRun.h"
#include "sim/binding/SubsystemTrees.h"
#include "sim/binding/tests/PendulumCopy.h"
#include "sim/shell/BatchRun.h"
#include "sim/shell/SessionConfig.h"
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
  const fs::path F = CopyPendulumModel(Temp.Path / "pendulum");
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
  const fs::path F = CopyPendulumModel(Temp.Path / "pendulum");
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
    // As the program writes it: ended by its end statement.
    std::ofstream(F / "last.icf") << "icf\n" << Icf << "with end;\n";
    return F;
  }
  // The recording <name>.xva of folder F as singles after its marker.
  static std::vector<float> Frames(const fs::path& File) {
    std::ifstream in(File, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.size() < 4 || bytes.compare(0, 4, "xva.") != 0) return {};
    std::vector<float> f((bytes.size() - 4) / 4);
    std::memcpy(f.data(), bytes.data() + 4, f.size() * 4);
    return f;
  }
  static std::string JoinedLog() {
    std::string s;
    for (const auto& l : *MessageLog) s += l + "\n";
    return s;
  }
};

TEST_F(BatchRunTest, SwitchesFromTheSecondArgument) {
  const TSimulSwitches S = ReadSimulSwitches(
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
      "with graphwindow; step = 7;\nwith integr;\n  tout = 5; step = 0.01;\n  error = 1e-6; method "
      "= "
      "bdf;\nwith solvers; bdfmaxorder = 3;\nwith end;\n");
  ASSERT_TRUE(ReadSessionConfig(F / "last.icf"));
  EXPECT_EQ(IntegrationSettings.EndTime, 5);
  EXPECT_EQ(IntegrationSettings.OutputStep, 0.01);
  EXPECT_EQ(IntegrationSettings.Tolerance, 1e-6);
  EXPECT_EQ(IntegrationSettings.Method, MethodBDF);
  EXPECT_EQ(IntegrationSettings.BdfMaxOrder, 3);
  // A missing file is passed over and changes nothing.
  EXPECT_TRUE(ReadSessionConfig(F / "missing.icf"));
  EXPECT_EQ(IntegrationSettings.EndTime, 5);
}

// A run configuration as the program writes it: the tag line, the comment
// line, the sections with their E12 numbers, CR LF line ends.
TEST_F(BatchRunTest, WrittenRunConfigurationIsHonoured) {
  const fs::path F = Pendulum("");
  const std::string Icf =
      "icf\r\n"
      "$ Run configuration of pend\r\n"
      "with integr;\r\n"
      "  tout    =  2.000E+0000;\r\n"
      "  lastparfile    = \"last.par\";\r\n"
      "  step    =  2.500E-0002;\r\n"
      "  h       =  5.000E-0004;\r\n"
      "  error   =  1.000E-0006;\r\n"
      "  method  = bdf;\r\n"
      "with solvers;\r\n"
      "  bdfminstep=1E-10;\r\n"
      "  bdfmaxorder=4;\r\n"
      "  abmminstep=1E-10;\r\n"
      "  abmmaxorder=11;\r\n"
      "  parkpredict=high;\r\n"
      "  parkminstep=1E-10;\r\n"
      "  parkmaxiter=3;\r\n"
      "  parkmaxiterconst=4;\r\n"
      "  parkstartdiscr=2;\r\n"
      "with end;\r\n";
  std::ofstream(F / "last.icf", std::ios::binary) << Icf;
  ASSERT_TRUE(ReadSessionConfig(F / "last.icf"));
  EXPECT_EQ(IntegrationSettings.EndTime, 2);
  EXPECT_EQ(IntegrationSettings.OutputStep, 0.025);
  EXPECT_EQ(IntegrationSettings.ConstantStep, 5e-4);
  EXPECT_EQ(IntegrationSettings.Tolerance, 1e-6);
  EXPECT_EQ(IntegrationSettings.BdfMaxOrder, 4);

  // The batch run ends at the file's end time with one frame per output
  // point: 2 / 0.025 + 1 = 81 frames of t, q, v, a. An output point is
  // taken when the step reaches the output time, so frame k lies in
  // [k step, (k + 1) step).
  ASSERT_EQ(RunBatch(ReadSimulSwitches({F.string(), "/B", "/Xpend"})), 0) << JoinedLog();
  const std::vector<float> f = Frames(F / "pend.xva");
  ASSERT_EQ(f.size(), 81u * 4);
  for (size_t k = 0; k < 81; ++k) {
    EXPECT_GE(f[4 * k], float(0.025 * double(k)) * (1 - 1e-6f)) << k;
    EXPECT_LT(f[4 * k], float(0.025 * double(k + 1))) << k;
  }

  // Line 1 is the file's tag whatever it holds: a section written there is
  // not read.
  IntegrationSettings.EndTime = 7;
  std::ofstream(F / "last.icf", std::ios::binary) << "with integr; tout = 3;\nwith end;\n";
  ASSERT_TRUE(ReadSessionConfig(F / "last.icf"));
  EXPECT_EQ(IntegrationSettings.EndTime, 7);
}

// A value far longer than a message may be is cut in the log; the run
// configuration was not read whole, so the batch run is not made.
TEST_F(BatchRunTest, OverlongValueIsLoggedCut) {
  const fs::path F =
      Pendulum("with integr; tout = 0.1; step = 0.01; error = " + std::string(5000, '7') + "x;\n");
  EXPECT_EQ(RunBatch(ReadSimulSwitches({F.string(), "/B", "/Xpend"})), 1);
  bool Cut = false;
  for (const std::string& L : *MessageLog) {
    EXPECT_LE(L.size(), MessageLimit + LoadString(871).size() + 1) << L.substr(0, 80);
    Cut = Cut || (L.find("7777") != std::string::npos && L.find("... (") != std::string::npos);
  }
  EXPECT_TRUE(Cut) << JoinedLog().substr(0, 400);
  EXPECT_FALSE(fs::exists(F / "pend.xva"));
}

// A working-state file that is there but cannot be read (a loop of symbolic
// links, a folder) ends the batch run with its name and reason, before
// anything is written.
TEST_F(BatchRunTest, UnreadableWorkingStateFilesFailTheRun) {
  const std::string good = "with integr; tout = 0.1; step = 0.01;\n";
  const struct {
    const char* Name;
    bool Loop;
    int Errno;
  } Cases[] = {{"last.icf", true, ELOOP},
               {"last.xv", true, ELOOP},
               {"last.par", true, ELOOP},
               {"last.par", false, EISDIR}};
  for (const auto& C : Cases) {
    MessageLog->clear();
    const fs::path F = Pendulum(good);
    fs::remove(F / C.Name);
    if (C.Loop)
      fs::create_symlink(C.Name, F / C.Name);  // a link to itself
    else
      fs::create_directory(F / C.Name);
    EXPECT_EQ(RunBatch(ReadSimulSwitches({F.string(), "/B", "/Xpend"})), 1) << C.Name;
    EXPECT_NE(JoinedLog().find(
                  FormatText(LoadString(90421), {(F / C.Name).string(), SystemErrorText(C.Errno)})),
              std::string::npos)
        << C.Name << ": " << JoinedLog();
    EXPECT_FALSE(fs::exists(F / "pend.xva")) << C.Name;
    EXPECT_FALSE(fs::exists(F / "pend.xvp")) << C.Name;
    fs::remove_all(F);
  }
}

TEST_F(BatchRunTest, BatchRunRecordsAndFailuresExitNonZero) {
  const std::string good = "with integr; tout = 5; step = 0.01; error = 1e-6; method = bdf;\n";
  fs::path F = Pendulum(good);
  EXPECT_EQ(RunBatch(ReadSimulSwitches({F.string(), "/B", "/Xpend"})), 0) << JoinedLog();
  EXPECT_EQ(fs::file_size(F / "pend.xva"), 8020u);
  EXPECT_TRUE(fs::exists(F / "pend.xvp"));

  // A tolerance no step meets: the steps fall below their least (code 18),
  // logged, non-zero.
  MessageLog->clear();
  F = Pendulum("with integr; tout = 1; step = 0.01; error = 1e-30; method = bdf;\n");
  EXPECT_EQ(RunBatch(ReadSimulSwitches({F.string(), "/B"})), 1);
  EXPECT_NE(JoinedLog().find(LoadString(371).substr(0, 20)), std::string::npos) << JoinedLog();

  // Newmark has no step routine: the word is refused as the configuration
  // is read and nothing runs.
  MessageLog->clear();
  F = Pendulum("with integr; tout = 1; step = 0.01; method = newmark;\n");
  EXPECT_EQ(RunBatch(ReadSimulSwitches({F.string(), "/B"})), 1);
  EXPECT_NE(JoinedLog().find(FormatText(LoadString(90488), {"newmark", "bdf, abm, park, gearnl"})),
            std::string::npos)
      << JoinedLog();
  EXPECT_EQ(JoinedLog().find(LoadString(397).substr(0, 20)), std::string::npos) << JoinedLog();

  // A recording into a folder that cannot be written.
  MessageLog->clear();
  F = Pendulum(good);
  fs::permissions(F, fs::perms::owner_write, fs::perm_options::remove);
  const int32_t code = RunBatch(ReadSimulSwitches({F.string(), "/B", "/Xpend"}));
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
  EXPECT_EQ(RunBatch(ReadSimulSwitches({F.string(), "/B", "/X" + Blocked.string()})), 1);
  EXPECT_NE(JoinedLog().find(Blocked.string() + ".xva"), std::string::npos) << JoinedLog();
  EXPECT_NE(JoinedLog().find(FormatText(LoadString(465), {"48"})), std::string::npos)
      << JoinedLog();
  EXPECT_EQ(fs::file_size(F / "blocked"), 12u);
  for (const auto& E : fs::directory_iterator(F))
    EXPECT_NE(E.path().filename().string().rfind(".pend.xv", 0), 0u) << E.path();

  // A folder without a model never reaches the run.
  MessageLog->clear();
  EXPECT_EQ(RunBatch(ReadSimulSwitches({(Temp.Path / "none").string(), "/B"})), 1);
}

}  // namespace
