// VxSimul's command line and its unattended run, and the working state of
// a model (last.icf, last.par, last.xv) saved and restored.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "ShellTestSupport.h"
#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "foundation/tests/ShippedText.h"
#include "model/VXObject.h"
#include "platform/tests/support/FileText.h"
#include "sim/binding/ForceOptions.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimElements.h"
#include "sim/binding/SimRun.h"
#include "sim/shell/ModelSession.h"
#include "sim/solvers/IntegrationSettings.h"

namespace fs = std::filesystem;

namespace {

class ShellBatchTest : public ShellTest {
 protected:
  // The frames of the recording <name>.xva of folder F (t, q, v, a each).
  static size_t FrameCount(const fs::path& File) {
    const std::string bytes = Slurp(File);
    if (bytes.size() < 4 || bytes.compare(0, 4, "xva.") != 0) return 0;
    return (bytes.size() - 4) / 16;
  }
};

TEST_F(ShellBatchTest, SwitchTable) {
  const struct {
    std::vector<std::string> Args;
    std::function<void(const TSimulSwitches&)> Check;
  } Rows[] = {
      // The first parameter is the model even when it looks like a switch.
      {{"/B", "/S"},
       [](const TSimulSwitches& S) {
         EXPECT_EQ(S.Model, "/B");
         EXPECT_FALSE(S.Batch);
         EXPECT_TRUE(S.Silent);
       }},
      // "/" alone, one character and parameters without "/" are ignored.
      {{"m", "/", "x", "b", "/Q7"},
       [](const TSimulSwitches& S) {
         EXPECT_FALSE(S.Batch || S.Silent || S.Record);
         EXPECT_TRUE(S.ConfigFile.empty() && S.OutputFile.empty());
       }},
      {{"m", "/Xresults.dat"},
       [](const TSimulSwitches& S) {
         EXPECT_TRUE(S.Record);
         EXPECT_EQ(S.RecordName, "results");
       }},
      {{"m", "/x"},
       [](const TSimulSwitches& S) {
         EXPECT_TRUE(S.Record);
         EXPECT_EQ(S.RecordName, "");
       }},
      {{"m", "/q"},
       [](const TSimulSwitches& S) {
         EXPECT_TRUE(S.SteadyStart);
         EXPECT_EQ(S.ElementFlagsFile, "");
       }},
      {{"m", "/Qfam.chc"},
       [](const TSimulSwitches& S) {
         EXPECT_TRUE(S.SteadyStart);
         EXPECT_EQ(S.ElementFlagsFile, "fam.chc");
       }},
      {{"m", "/b", "/cA.icf", "/EEnd.fin", "/fLog.txt", "/Iset.xv", "/Pset1.par", "/Rx.rwc",
        "/Vv.var", "/Pset2.par"},
       [](const TSimulSwitches& S) {
         EXPECT_TRUE(S.Batch);
         EXPECT_EQ(S.ConfigFile, "A.icf");
         EXPECT_EQ(S.FinishFile, "End.fin");
         EXPECT_EQ(S.OutputFile, "Log.txt");
         EXPECT_EQ(S.InitialFile, "set.xv");
         EXPECT_EQ(S.ParameterFile, "set2.par");  // the later one counts
         EXPECT_EQ(S.RailwayFile, "x.rwc");
         EXPECT_EQ(S.VariableFile, "v.var");
         EXPECT_FALSE(S.SteadyStart);
       }},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Args.back());
    R.Check(ReadSimulSwitches(R.Args));
  }
  // The model folder and the log file.
  EXPECT_EQ(ModelFolderOf("/m/Chain/VXTASK.SO"), fs::path("/m/Chain"));
  EXPECT_EQ(ModelFolderOf("/m/Chain/"), fs::path("/m/Chain"));
  EXPECT_EQ(OutputFileOf("/m/chain", "log.txt"), "/m/chain/log.txt");
  EXPECT_EQ(OutputFileOf("/m/chain", "/runs/log.txt"), "/runs/log.txt");
  EXPECT_EQ(OutputFileOf("/m/chain", ""), "");
}

// The switch files count with /S only and are taken in the model folder;
// with /B alone the last.* files count and /E /R are not looked at.
TEST_F(ShellBatchTest, SwitchFilesOnlyInASilentRun) {
  const fs::path F = Pendulum();
  std::ofstream(F / "last.icf") << "icf\nwith integr; tout=0.1; step=0.01;\nwith end;\n";
  std::ofstream(F / "other.icf") << "icf\nwith integr; tout=0.05; step=0.01;\nwith end;\n";
  std::ofstream(F / "last.par") << "par\r\nl = 1\r\n";
  std::ofstream(F / "set1.par") << "par\r\nl = 2\r\n";
  const std::vector<std::string> Files{"/Cother.icf", "/Eend.fin", "/Rx.rwc", "/Pset1.par",
                                       "/Imissing.xv"};
  double Length = 0;
  BatchHooks.LoadVariableList = [&](const fs::path&) {
    Length = MainObject.Model()->Identifiers->FindByName("l")->Value;
    return true;
  };
  std::vector<std::string> Args{F.string(), "/B", "/Xa", "/Vv.var"};
  Args.insert(Args.end(), Files.begin(), Files.end());
  ASSERT_EQ(RunBatch(ReadSimulSwitches(Args)), 0) << JoinedLog();
  EXPECT_EQ(FrameCount(F / "a.xva"), 11u);
  EXPECT_EQ(Length, 1);

  // /S: the files of the switches; /E and /R without their hooks refuse
  // the run before anything is written, each with one line.
  Args = {F.string(), "/S", "/B", "/Xb", "/Vv.var"};
  Args.insert(Args.end(), Files.begin(), Files.end());
  MessageLog->clear();
  EXPECT_EQ(RunBatch(ReadSimulSwitches(Args)), 1);
  EXPECT_EQ(*MessageLog, (std::vector<std::string>{
                             FormatText(LoadString(90492), {"/E"}),
                             FormatText(LoadString(90492), {"/R"}),
                         }));
  EXPECT_FALSE(fs::exists(F / "b.xva"));
  fs::path Finish;
  SessionHooks.LoadFinishConditions = [&](const fs::path& P) {
    Finish = P;
    return true;
  };
  SessionHooks.ReadRailwayConfig = [](const fs::path&) { return true; };
  MessageLog->clear();
  ASSERT_EQ(RunBatch(ReadSimulSwitches(Args)), 0) << JoinedLog();
  EXPECT_EQ(FrameCount(F / "b.xva"), 6u);
  EXPECT_EQ(Length, 2);
  EXPECT_EQ(Finish, F / "end.fin");

  // /V without its hook: also in a plain batch run.
  BatchHooks = TBatchHooks{};
  SessionHooks = TSessionHooks{};
  MessageLog->clear();
  EXPECT_EQ(RunBatch(ReadSimulSwitches({F.string(), "/B", "/Xc", "/Vv.var"})), 1);
  EXPECT_EQ(*MessageLog, (std::vector<std::string>{FormatText(LoadString(90492), {"/V"})}));
  EXPECT_FALSE(fs::exists(F / "c.xva"));
}

// /X alone records under the model's name; /F without a folder lands in the
// model folder.
TEST_F(ShellBatchTest, RecordingAndLogNames) {
  const fs::path F = Pendulum("Swing");
  std::ofstream(F / "last.icf")
      << "icf\nwith integr; tout=0.1; step=0.02; error=1e-30;\nwith end;\n";
  // No step meets the tolerance: the run fails with a logged line.
  EXPECT_EQ(RunBatch(ReadSimulSwitches({F.string(), "/B", "/X", "/Frun.log"})), 1);
  EXPECT_EQ(OutputFileName, (F / "run.log").string());
  ASSERT_TRUE(SaveMessageLog());
  EXPECT_NE(ReadAll(F / "run.log").find(LoadString(371).substr(0, 20)), std::string::npos);
  std::ofstream(F / "last.icf") << "icf\nwith integr; tout=0.1; step=0.02;\nwith end;\n";
  EXPECT_EQ(RunBatch(ReadSimulSwitches({F.string(), "/B", "/X"})), 0) << JoinedLog();
  EXPECT_EQ(FrameCount(F / "Swing.xva"), 6u);
}

// The working state of a model: written under each flag, read back after
// the model is opened again.
TEST_F(ShellBatchTest, WorkingStateRoundTrip) {
  const fs::path F = Pendulum("Pendulum");
  ASSERT_TRUE(MainObject.OpenModelFolder(F));
  IntegrationSettings.EndTime = 3.5;
  IntegrationSettings.Tolerance = 2.5e-5;
  MainObject.Model()->Identifiers->FindByName("m")->Value = 4.5;
  SimSubsystems[1]->Coords[0] = 0.25;

  // Each flag off writes nothing.
  const struct {
    bool Config, Identifiers, Initial;
    const char* Written;
  } Flags[] = {{true, false, false, "last.icf"},
               {false, true, false, "last.par"},
               {false, false, true, "last.xv"}};
  for (const auto& C : Flags) {
    for (const char* N : {"last.icf", "last.par", "last.xv"}) fs::remove(F / N);
    ASSERT_TRUE(SaveModelSession(F, C.Config, C.Identifiers, C.Initial));
    for (const char* N : {"last.icf", "last.par", "last.xv"})
      EXPECT_EQ(fs::exists(F / N), std::string(N) == C.Written) << N;
  }
  ASSERT_TRUE(SaveModelSession(F, true, true, true));
  EXPECT_NE(Slurp(F / "last.icf").find("$ " + LoadString(111) + " Pendulum\r\n"),
            std::string::npos);
  MainObject.CloseModel();

  // Opened again: the defaults, then the working state.
  ASSERT_TRUE(MainObject.OpenModelFolder(F));
  EXPECT_EQ(IntegrationSettings.EndTime, 10);
  EXPECT_EQ(MainObject.Model()->Identifiers->FindByName("m")->Value, 2);
  ASSERT_TRUE(RestoreSession(F));
  EXPECT_EQ(IntegrationSettings.EndTime, 3.5);
  EXPECT_EQ(IntegrationSettings.Tolerance, 2.5e-5);
  EXPECT_EQ(MainObject.Model()->Identifiers->FindByName("m")->Value, 4.5);
  EXPECT_EQ(SimSubsystems[1]->Coords[0], 0.25);

  // A folder that cannot take the files: each reported, false.
  MessageLog->clear();
  std::ofstream(Temp.Path / "blocked") << "x";
  EXPECT_FALSE(SaveModelSession(Temp.Path / "blocked", true, true, true));
  EXPECT_EQ(MessageLog->size(), 3u) << JoinedLog();

  // No model folder: no session file anywhere, the current folder included.
  const fs::path Here = fs::current_path();
  fs::create_directory(Temp.Path / "cwd");
  fs::current_path(Temp.Path / "cwd");
  EXPECT_TRUE(SaveModelSession({}, true, true, true));
  EXPECT_TRUE(SaveRailwaySession({}));
  fs::current_path(Here);
  EXPECT_TRUE(fs::is_empty(Temp.Path / "cwd"));
}

// A last.icf written by WriteSessionConfig drives vxsimul /B on a model
// library built by vxinput; /F without a folder lands in the model folder
// whatever the current folder; /S /B runs once.
TEST_F(ShellBatchTest, WrittenConfigurationDrivesVxsimul) {
  const fs::path F = Temp.Path / "pendel";
  ASSERT_TRUE(GenerateModelLibrary(
      F, ReadAll(fs::path(VX_SOURCE_ROOT) / "examples" / "pendulum" / "input.dat")));
  IntegrationSettings = TIntegrationSettings{};
  IntegrationSettings.EndTime = 1;
  IntegrationSettings.OutputStep = 0.01;
  IntegrationSettings.Tolerance = 1e-6;
  ModelsFolder = Temp.Path.string();
  CurrentModelName = "pendel";
  ASSERT_EQ(SaveSessionConfig(), F / "last.icf");

  const fs::path Elsewhere = Temp.Path / "elsewhere";
  fs::create_directories(Elsewhere);
  const std::string Simul = (fs::path(VX_BUILD_ROOT) / "bin" / "vxsimul").string();
  TProcessResult R =
      RunAndWait(Simul, {F.string(), "/B", "/Xrun", "/Flog.txt"}, Elsewhere, {}, 300000);
  ASSERT_TRUE(R.Ok()) << ReadAll(F / "log.txt");
  const std::vector<std::vector<float>> Frames = RecordingFrames(ReadAll(F / "run.xva"), 101);
  ASSERT_EQ(Frames.size(), 101u);
  EXPECT_NEAR(Frames[100][0], 1.0, 0.01);
  EXPECT_TRUE(fs::exists(F / "log.txt"));
  EXPECT_FALSE(fs::exists(Elsewhere / "log.txt"));

  // A failing run: its message reaches the log once.
  std::ofstream(F / "last.icf")
      << "icf\nwith integr; tout=0.1; step=0.01; error=1e-30;\nwith end;\n";
  R = RunAndWait(Simul, {F.string(), "/S", "/B", "/Flog2.txt"}, Elsewhere, {}, 300000);
  EXPECT_EQ(R.ExitCode, 1);
  const std::string Log = ReadAll(F / "log2.txt");
  const std::string Failed = LoadString(465).substr(0, LoadString(465).find("%s"));
  size_t Count = 0;
  for (size_t p = Log.find(Failed); p != std::string::npos; p = Log.find(Failed, p + 1)) ++Count;
  EXPECT_EQ(Count, 1u) << Log;
}

}  // namespace

namespace {

// A batch run reads the solver tuning and the switched-off forces of its
// run configuration as an interactive run does, and passes over the window
// sections: in process every setting equals the file's, and a vxsimul run
// of a library built by vxinput leaves the block at rest without its
// spring.
TEST_F(ShellBatchTest, BatchRunTakesSolversAndForces) {
  const fs::path F = Temp.Path / "springs";
  ASSERT_TRUE(GenerateModelLibrary(
      F, ReadAll(fs::path(VX_SOURCE_ROOT) / "examples" / "spring_mass" / "input.dat")));
  const std::string Icf =
      "icf\r\n$ Run configuration of springs\r\n"
      "with integr;\r\n  tout    =  5.000E-0001;\r\n  step    =  1.000E-0002;\r\n"
      "  error   =  1.000E-0007;\r\n  method  = bdf;\r\n"
      "with solvers;\r\n  bdfminstep=1E-12;\r\n  bdfmaxorder=3;\r\n  abmmaxorder=7;\r\n"
      "  parkvarstep=false;\r\n  parkpredict=low;\r\n  parkmaxiter=4;\r\n"
      "with graphwindow; \r\n  left=3;\r\n  with grwindowvar;\r\n  with grvar;\r\n  name=\"q\";\r\n"
      "with forces;\r\n  unenable=Spring;\r\n"
      "with cntarea;\r\n  left=1;\r\n"
      "with end;\r\n";
  std::ofstream(F / "last.icf", std::ios::binary) << Icf;

  ASSERT_TRUE(MainObject.OpenModelFolder(F)) << JoinedLog();
  BatchFlag = true;
  ASSERT_TRUE(ReadSessionConfig(F / "last.icf")) << JoinedLog();
  const TIntegrationSettings& S = IntegrationSettings;
  EXPECT_EQ(S.EndTime, 0.5);
  EXPECT_EQ(S.OutputStep, 0.01);
  EXPECT_EQ(S.Tolerance, 1e-7);
  EXPECT_EQ(S.Method, MethodBDF);
  EXPECT_EQ(S.BdfMinStep, 1e-12);
  EXPECT_EQ(S.BdfMaxOrder, 3);
  EXPECT_EQ(S.AbmMaxOrder, 7);
  EXPECT_FALSE(S.ParkVarStep);
  EXPECT_EQ(S.ParkPredict, 2);
  EXPECT_EQ(S.ParkMaxIter, 4);
  bool SpringOff = false;
  for (const TForceEntry& E : CollectForceEntries())
    if (E.Element && E.Name == "spring") SpringOff = !E.Element->Enabled;
  EXPECT_TRUE(SpringOff);
  EXPECT_TRUE(MessageLog->empty()) << JoinedLog();
  MainObject.CloseModel();
  BatchFlag = false;

  auto Run = [&] {
    const TProcessResult R = RunModelBatch(F);
    EXPECT_TRUE(R.Ok()) << ReadAll(F.string() + ".sim.log");
    return RecordingFrames(ReadAll(F / "run.xva"), 51);
  };
  const auto Still = Run();
  ASSERT_EQ(Still.size(), 51u);
  for (const auto& Frame : Still) EXPECT_FLOAT_EQ(Frame[1], 0.05f) << Frame[0];
  // With the spring the block swings: the same file without the section.
  std::string WithSpring = Icf;
  WithSpring.erase(WithSpring.find("with forces;"),
                   WithSpring.find("with cntarea;") - WithSpring.find("with forces;"));
  std::ofstream(F / "last.icf", std::ios::binary) << WithSpring;
  const auto Moving = Run();
  ASSERT_EQ(Moving.size(), 51u);
  // x(t) = 0.05 cos(w t), w = sqrt(k / m) = sqrt(200 / 1.5).
  const double w = std::sqrt(200 / 1.5);
  for (const auto& Frame : Moving)
    EXPECT_NEAR(Frame[1], 0.05 * std::cos(w * Frame[0]), 2e-5) << Frame[0];
}

}  // namespace

namespace {

// VxSimul installed without GraphRes.rsc: a batch run stops with exit code
// 1 and says why on standard error and in its log file, which it knows
// before the graph texts are loaded.
TEST_F(ShellBatchTest, MissingGraphTextsAreReportedByABatchRun) {
  const fs::path Bin = fs::path(VX_BUILD_ROOT) / ("graphres-missing-" + std::to_string(getpid()));
  struct TRemove {
    fs::path Folder;
    ~TRemove() {
      std::error_code Ec;
      fs::remove_all(Folder, Ec);
    }
  } Remove{Bin};
  fs::create_directories(Bin / "bin");
  // A hard link keeps the program's own folder the copy's folder.
  std::error_code Ec;
  fs::create_hard_link(fs::path(VX_BUILD_ROOT) / "bin" / "vxsimul", Bin / "bin" / "vxsimul", Ec);
  if (Ec) fs::copy_file(fs::path(VX_BUILD_ROOT) / "bin" / "vxsimul", Bin / "bin" / "vxsimul");
  fs::copy_file(fs::path(VX_BUILD_ROOT) / "bin" / "vx.rsc", Bin / "bin" / "vx.rsc");
  const fs::path F = Pendulum();
  const TProcessResult R = RunAndCapture((Bin / "bin" / "vxsimul").string(),
                                         {F.string(), "/B", "/Frun.log"}, {}, 120000);
  ASSERT_TRUE(R.Started && !R.Crashed && !R.TimedOut) << R.Error;
  EXPECT_EQ(R.ExitCode, 1);
  const std::string Reason =
      "File " + (Bin / "bin").string() + "/GraphRes.rsc not found! Installation is incomplete!";
  EXPECT_NE(R.Output.find(Reason), std::string::npos) << R.Output;
  EXPECT_NE(Slurp(F / "run.log").find(Reason), std::string::npos) << Slurp(F / "run.log");
}

}  // namespace

namespace {

// A batch run loads only what it needs: the loader's trace of vxsimul's run
// on a generated pendulum names the program's Qt and the model library it
// opened, and none of FFmpeg's libraries, which come only with the video
// writer module on the first video.
TEST_F(ShellBatchTest, BatchRunLoadsNoVideoLibraries) {
  const fs::path F = Temp.Path / "pend";
  fs::copy(GeneratedExample("pendulum"), F, fs::copy_options::recursive);
  std::ofstream(F / "last.icf") << "icf\nwith integr;\n"
                                   "tout = 0.5; step = 0.01; error = 1e-6; method = bdf;\n"
                                   "with end;\n";
  const std::string Simul = (fs::path(VX_BUILD_ROOT) / "bin" / "vxsimul").string();
  const TProcessResult R =
      RunAndCapture("/usr/bin/env",
                    {"LD_DEBUG=files", Simul, F.string(), "/B", "/Xrun", "/Flog.txt"}, {}, 120000);
  ASSERT_TRUE(R.Ok()) << R.Error << Slurp(F / "log.txt");
  EXPECT_EQ(FrameCount(F / "run.xva"), 51u);
  // The trace is there: the libraries the program needs, and the model
  // library opened during the run.
  EXPECT_NE(R.Output.find("file=libQt6Core.so"), std::string::npos) << R.Output.substr(0, 2000);
  EXPECT_NE(R.Output.find((F / "VxTask.so").string()), std::string::npos);
  for (const char* Lib : {"libavcodec", "libavformat", "libavutil", "libswscale", "vxvideo.so"})
    EXPECT_EQ(R.Output.find(Lib), std::string::npos) << Lib;
}

}  // namespace

namespace {

// An end time, output step or tolerance of 0 in last.icf runs with its
// fallback, and the batch run's log says so with the code's text: each
// zero alone, the run recorded with the fallback's frames.
TEST_F(ShellBatchTest, ZeroIntegrationValuesOfTheRunConfigurationAreLogged) {
  struct TCase {
    const char* Settings;
    int32_t Text;   // the text of the code that replaced the zero
    size_t Frames;  // of the recording: end time / output step + 1
  };
  const TCase Cases[] = {
      {"tout = 0.2; step = 0; error = 1e-6;", 381, 11},
      {"tout = 0; step = 0.5; error = 1e-6;", 382, 21},
      {"tout = 0.2; step = 0.01; error = 0;", 383, 21},
  };
  const std::string Simul = (fs::path(VX_BUILD_ROOT) / "bin" / "vxsimul").string();
  int32_t N = 0;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Settings);
    const fs::path F = Temp.Path / ("zero" + std::to_string(N++));
    fs::copy(GeneratedExample("pendulum"), F, fs::copy_options::recursive);
    std::ofstream(F / "last.icf", std::ios::binary)
        << "icf\r\nwith integr;\r\n"
        << C.Settings << " method = bdf;\r\nwith end;\r\n";
    const TProcessResult R =
        RunAndCapture(Simul, {F.string(), "/B", "/Xrun", "/Flog.txt"}, {}, 120000);
    const std::string Log = Slurp(F / "log.txt");
    ASSERT_TRUE(R.Ok()) << R.Error << Log;
    ASSERT_FALSE(ShippedText(C.Text).empty());
    EXPECT_NE(Log.find(ShippedText(C.Text)), std::string::npos) << Log;
    EXPECT_EQ(FrameCount(F / "run.xva"), C.Frames);
  }
}

}  // namespace
