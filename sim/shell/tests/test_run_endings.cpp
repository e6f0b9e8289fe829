// How runs end, seen as a script or a service manager sees vxsimul: a run
// that SIGTERM or SIGINT asks to end stops as an interrupt does (whole
// frames, files under their own names that vxexport replays) and the
// program ends by the signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ShellTestSupport.h"
#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "platform/Process.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& File) {
  std::ifstream In(File, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

std::string Bin(const char* Program) {
  return (fs::path(VX_BUILD_ROOT) / "bin" / Program).string();
}

// A program started in the background, its output and errors into a file.
pid_t StartInBackground(const std::string& Program, const std::vector<std::string>& Args,
                        const fs::path& Output) {
  posix_spawn_file_actions_t A;
  posix_spawn_file_actions_init(&A);
  posix_spawn_file_actions_addopen(&A, 1, Output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&A, 1, 2);
  std::vector<std::string> Words{Program};
  Words.insert(Words.end(), Args.begin(), Args.end());
  std::vector<char*> Argv;
  for (std::string& W : Words) Argv.push_back(W.data());
  Argv.push_back(nullptr);
  pid_t Pid = -1;
  if (posix_spawn(&Pid, Program.c_str(), &A, nullptr, Argv.data(), environ) != 0) Pid = -1;
  posix_spawn_file_actions_destroy(&A);
  return Pid;
}

// Waits for the child up to Seconds; false (the child killed) when it does
// not end.
bool WaitFor(pid_t Pid, int& Status, double Seconds) {
  const auto Until = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
  while (std::chrono::steady_clock::now() < Until) {
    if (waitpid(Pid, &Status, WNOHANG) == Pid) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(Pid, SIGKILL);
  waitpid(Pid, &Status, 0);
  return false;
}

// The hidden files of unfinished writes in a folder (".name.tmp...").
std::vector<std::string> Temporaries(const fs::path& Folder) {
  std::vector<std::string> T;
  for (const auto& E : fs::directory_iterator(Folder)) {
    const std::string N = E.path().filename().string();
    if (N.size() > 1 && N[0] == '.' && N.find(".tmp") != std::string::npos) T.push_back(N);
  }
  return T;
}

// The size of the hidden recording file a run writes into, 0 when none.
uintmax_t RecordingUnderWay(const fs::path& Folder, const std::string& Name) {
  for (const auto& E : fs::directory_iterator(Folder)) {
    const std::string N = E.path().filename().string();
    if (N.starts_with("." + Name + ".xva.tmp")) {
      std::error_code Ec;
      const uintmax_t S = fs::file_size(E.path(), Ec);
      return Ec ? 0 : S;
    }
  }
  return 0;
}

// The first value of a run's result files (recordings, result rows and
// columns) that is not a finite number, as "file: value k"; empty when every
// value is one.
std::string NonFiniteResult(const fs::path& Folder) {
  for (const auto& E : fs::directory_iterator(Folder)) {
    const std::string Ext = E.path().extension().string();
    if (Ext != ".xva" && Ext != ".sgr" && Ext != ".igr") continue;
    std::ifstream In(E.path(), std::ios::binary);
    const std::string B{std::istreambuf_iterator<char>(In), {}};
    for (size_t p = Ext == ".xva" ? 4 : 0, k = 1; p + 4 <= B.size(); p += 4, ++k) {
      float X;
      std::memcpy(&X, B.data() + p, 4);
      if (!std::isfinite(X)) return E.path().filename().string() + ": value " + std::to_string(k);
    }
  }
  return {};
}

class RunEndingsTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The silent start shows its main window: no display is needed.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  // A copy of a generated example with a run configuration of its own and
  // the example's other files.
  fs::path Model(const std::string& Example, const std::string& Name,
                 const std::string& Integration) {
    const fs::path F = Temp.Path / Name;
    fs::copy(GeneratedExample(Example), F, fs::copy_options::recursive);
    for (const auto& E : fs::directory_iterator(fs::path(VX_SOURCE_ROOT) / "examples" / Example))
      if (E.path().filename() != "input.dat" && E.path().filename() != "last.icf")
        fs::copy_file(E.path(), F / E.path().filename(), fs::copy_options::overwrite_existing);
    std::ofstream(F / "last.icf") << "icf\nwith integr;\n" << Integration << "\nwith end;\n";
    return F;
  }
};

// SIGTERM and SIGINT, to the batch run and to the silent start of the main
// window: the run ends after its step as an interrupt does, its recording
// and result columns hold whole frames and rows under their own names, no
// hidden file is left, the program says why and ends by the signal, and
// vxexport replays the recording.
TEST_F(RunEndingsTest, StopSignalsEndTheRunAsAnInterrupt) {
  const std::vector<std::vector<std::string>> Starts = {{"/B", "/S"}, {"/S"}};
  int n = 0;
  for (const int Signal : {SIGTERM, SIGINT})
    for (const auto& Start : Starts) {
      const std::string Name = Signal == SIGTERM ? "SIGTERM" : "SIGINT";
      SCOPED_TRACE(Name + (Start.size() == 2 ? " (/B /S)" : " (/S)"));
      const fs::path F = Model("pendulum", "s" + std::to_string(n++),
                               "tout = 100000; step = 0.01; error = 1e-6; method = bdf;");
      std::vector<std::string> Args{F.string()};
      Args.insert(Args.end(), Start.begin(), Start.end());
      for (const char* A : {"/Vpend.var", "/Xr"}) Args.push_back(A);
      const fs::path Out = Temp.Path / (F.filename().string() + ".out");
      const pid_t Pid = StartInBackground(Bin("vxsimul"), Args, Out);
      ASSERT_GT(Pid, 0);
      // Under way: at least 20 frames of 16 bytes recorded.
      const auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
      while (RecordingUnderWay(F, "r") < 4 + 20 * 16 && std::chrono::steady_clock::now() < Until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      ASSERT_GE(RecordingUnderWay(F, "r"), 4u + 20 * 16) << ReadAll(Out);
      kill(Pid, Signal);
      int Status = 0;
      ASSERT_TRUE(WaitFor(Pid, Status, 60)) << "the run went on after " << Name;
      const std::string Output = ReadAll(Out);
      EXPECT_TRUE(WIFSIGNALED(Status) && WTERMSIG(Status) == Signal) << Status << Output;
      EXPECT_NE(Output.find(FormatText(LoadString(90981), {Name})), std::string::npos) << Output;

      EXPECT_TRUE(Temporaries(F).empty()) << Temporaries(F).front();
      std::ifstream In(F / "r.xva", std::ios::binary);
      const std::string X{std::istreambuf_iterator<char>(In), {}};
      ASSERT_GT(X.size(), 4u + 20 * 16);
      ASSERT_EQ((X.size() - 4) % 16, 0u) << "a frame cut short";
      const size_t Frames = (X.size() - 4) / 16;
      // Frame k at the first step at or past output time k x 0.01 s.
      for (size_t k = 0; k < Frames; ++k) {
        float T;
        std::memcpy(&T, X.data() + 4 + 16 * k, 4);
        ASSERT_GE(T, 0.01 * double(k) - 1e-6) << k;
        ASSERT_LT(T, 0.01 * double(k + 1)) << k;
      }
      EXPECT_TRUE(fs::exists(F / "r.xvp"));
      // The result columns: time and four variables, a row per frame.
      EXPECT_EQ(fs::file_size(F / "pend.sgr"), Frames * 5 * 4);
      EXPECT_EQ(NonFiniteResult(F), "");

      // vxexport draws with OpenGL on the X server; under the sanitizers its
      // GL stack keeps allocations without symbols until exit, so its leak
      // check is left to the in-process tests of the same windows.
      if (!std::getenv("DISPLAY")) continue;
      const char* Asan = std::getenv("ASAN_OPTIONS");
      const std::string OldAsan = Asan ? Asan : "";
      setenv("ASAN_OPTIONS", (OldAsan + (OldAsan.empty() ? "" : ":") + "detect_leaks=0").c_str(),
             1);
      unsetenv("QT_QPA_PLATFORM");
      const TProcessResult R = RunAndCapture(
          Bin("vxexport"),
          {F.string(), "/A" + (F / "r.xva").string(), "/V" + (F / "r.gif").string()}, {}, 300000);
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
      if (Asan)
        setenv("ASAN_OPTIONS", OldAsan.c_str(), 1);
      else
        unsetenv("ASAN_OPTIONS");
      EXPECT_TRUE(R.Ok()) << R.Output;
      EXPECT_NE(R.Output.find(" frames of 640 x 480"), std::string::npos) << R.Output;
    }
}

// An interactive main window that SIGTERM reaches between runs closes as its
// close command does, saving the model's working state, and the program
// ends by the signal.
TEST_F(RunEndingsTest, AStopSignalClosesTheMainWindowAsItsCloseDoes) {
  const fs::path F = Model("pendulum", "w", "tout = 1; step = 0.01; error = 1e-6; method = bdf;");
  const fs::path Out = Temp.Path / "w.out";
  const pid_t Pid = StartInBackground(Bin("vxsimul"), {F.string()}, Out);
  ASSERT_GT(Pid, 0);
  // The model is open once its initial state is written.
  const auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!fs::exists(F / "input.xv") && std::chrono::steady_clock::now() < Until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(fs::exists(F / "input.xv")) << ReadAll(Out);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_FALSE(fs::exists(F / "last.xv"));
  kill(Pid, SIGTERM);
  int Status = 0;
  ASSERT_TRUE(WaitFor(Pid, Status, 60)) << "the window stayed after SIGTERM";
  EXPECT_TRUE(WIFSIGNALED(Status) && WTERMSIG(Status) == SIGTERM) << Status << ReadAll(Out);
  EXPECT_TRUE(fs::exists(F / "last.xv"));
  EXPECT_TRUE(fs::exists(F / "last.par"));
  EXPECT_TRUE(Temporaries(F).empty());
}

}  // namespace
