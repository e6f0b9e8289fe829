// How runs end, seen as a script or a service manager sees vxsimul: a run
// that SIGTERM or SIGINT asks to end stops as an interrupt does (whole
// frames, files under their own names that vxexport replays) and the
// program ends by the signal; inputs whose numbers are no finite numbers
// fail the run naming the file and the value, and never leave a result
// that is not a number.
#include <fcntl.h>
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <regex>
#include <sstream>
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

// Waits until the child has used no processor time for a second and a half
// (a window waiting in a box); false when that does not come within
// Seconds.
bool WaitUntilIdle(pid_t Pid, double Seconds) {
  const auto Until = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
  const fs::path Stat = "/proc/" + std::to_string(Pid) + "/stat";
  long long Last = -1;
  int Quiet = 0;
  while (std::chrono::steady_clock::now() < Until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    const std::string S = ReadAll(Stat);
    const size_t P = S.rfind(')');
    if (S.empty() || P == std::string::npos) return false;
    std::istringstream In(S.substr(P + 2));
    std::string Field;
    long long UTime = 0, STime = 0;
    // After the name: state is field 3; utime and stime are 14 and 15.
    for (int k = 3; k <= 15 && In >> Field; ++k) {
      if (k == 14) UTime = std::stoll(Field);
      if (k == 15) STime = std::stoll(Field);
    }
    const long long Used = UTime + STime;
    Quiet = Used == Last ? Quiet + 1 : 0;
    Last = Used;
    if (Quiet >= 6) return true;
  }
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
      // check is left to the in-process tests of the same windows. Each
      // signal and each start is replayed once (SIGTERM to /B /S, SIGINT to
      // /S): the four recordings share their writer, whose frames are
      // checked above for every case, and a replay costs seconds.
      if (!std::getenv("DISPLAY") || (Signal == SIGTERM) != (Start.size() == 2)) continue;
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

// SIGTERM while an open shows its box (the description of a sub-model is
// empty): the box is answered, the open ends, and only then the window
// closes; the program ends by the signal, never touching what the close
// of the model freed.
TEST_F(RunEndingsTest, AStopSignalDuringABoxEndsTheProgramByTheSignal) {
  const fs::path F = Temp.Path / "box";
  fs::copy(fs::path(VX_SOURCE_ROOT) / "examples" / "two_axle_vehicle", F,
           fs::copy_options::recursive);
  std::ofstream(F / "wheelset" / "input.dat", std::ios::trunc).flush();
  const fs::path Out = Temp.Path / "box.out";
  const pid_t Pid = StartInBackground(Bin("vxsimul"), {F.string()}, Out);
  ASSERT_GT(Pid, 0);
  // The window waits in the reader's error box.
  if (!WaitUntilIdle(Pid, 120)) {
    kill(Pid, SIGKILL);
    int Status = 0;
    waitpid(Pid, &Status, 0);
    FAIL() << "the window never waited: " << ReadAll(Out);
  }
  kill(Pid, SIGTERM);
  int Status = 0;
  ASSERT_TRUE(WaitFor(Pid, Status, 60)) << "the window stayed after SIGTERM";
  const std::string Output = ReadAll(Out);
  EXPECT_TRUE(WIFSIGNALED(Status) && WTERMSIG(Status) == SIGTERM) << Status << Output;
  EXPECT_EQ(Output.find("Sanitizer"), std::string::npos) << Output;
}

// The initial-condition file of a model of one coordinate.
void WriteXv(const fs::path& File, double Q, double V) {
  std::ofstream Out(File, std::ios::binary);
  Out << "xv1";
  Out.write(reinterpret_cast<const char*>(&Q), 8);
  Out.write(reinterpret_cast<const char*>(&V), 8);
}

// A file of 4-byte floats: Count copies of Fill with Value at Index.
void WriteFloats(const fs::path& File, size_t Count, float Fill, size_t Index, float Value) {
  std::vector<float> V(Count, Fill);
  V[Index] = Value;
  std::ofstream(File, std::ios::binary)
      .write(reinterpret_cast<const char*>(V.data()), std::streamsize(4 * V.size()));
}

// Replaces the first match of Pattern in File.
void Edit(const fs::path& File, const std::string& Pattern, const std::string& With) {
  const std::string Text = ReadAll(File);
  const std::string New =
      std::regex_replace(Text, std::regex(Pattern), With, std::regex_constants::format_first_only);
  ASSERT_NE(New, Text) << Pattern;
  std::ofstream(File, std::ios::binary) << New;
}

// Every input a run reads numbers from, each with a value that is no number,
// an infinite one and one too large for the results (1e300; the largest
// single in files of singles): the run fails, saying why with the file and
// the value, and leaves no result that is not a number; a huge value that
// does no harm still runs.
TEST_F(RunEndingsTest, InputsThatAreNoFiniteNumbersFailTheRunNamingTheirFile) {
  const double Nan = std::numeric_limits<double>::quiet_NaN();
  const double Inf = std::numeric_limits<double>::infinity();
  const float FNan = std::numeric_limits<float>::quiet_NaN();
  const float FInf = std::numeric_limits<float>::infinity();
  struct TRow {
    const char* Name;
    const char* Example;  // pendulum or wheelset_curve
    std::function<void(const fs::path&)> Prepare;
    int ExitCode;
    // Texts the output holds ("%F" stands for the model folder).
    std::vector<std::string> Said;
  };
  const TRow Rows[] = {
      // The initial state.
      {".xv angle nan",
       "pendulum",
       [&](const fs::path& F) { WriteXv(F / "last.xv", Nan, 0); },
       1,
       {"%F/last.xv", "= nan"}},
      {".xv velocity -inf",
       "pendulum",
       [&](const fs::path& F) { WriteXv(F / "last.xv", 0.5, -Inf); },
       1,
       {"%F/last.xv", "= -inf"}},
      {".xv angle 1e300",
       "pendulum",
       [](const fs::path& F) { WriteXv(F / "last.xv", 1e300, 0); },
       1,
       {"%F/last.xv", "= 1e+300"}},
      // Identifier values of a parameter file: the length squared in the
      // mass matrix, and the mass, which only scales.
      {".par l nan",
       "pendulum",
       [](const fs::path& F) { std::ofstream(F / "last.par") << "par\r\nl = nan\r\n"; },
       1,
       {"%F/last.par: l = nan"}},
      {".par l inf",
       "pendulum",
       [](const fs::path& F) { std::ofstream(F / "last.par") << "par\r\nl = inf\r\n"; },
       1,
       {"%F/last.par: l = inf"}},
      {".par l 1e400",
       "pendulum",
       [](const fs::path& F) { std::ofstream(F / "last.par") << "par\r\nl = 1e400\r\n"; },
       1,
       {"%F/last.par: l = 1e400"}},
      {".par l 1e300",
       "pendulum",
       [](const fs::path& F) { std::ofstream(F / "last.par") << "par\r\nl = 1e300\r\n"; },
       1,
       {"l = 1e+300 (%F/last.par)"}},
      {".par m 1e300 does no harm",
       "pendulum",
       [](const fs::path& F) { std::ofstream(F / "last.par") << "par\r\nm = 1e300\r\n"; },
       0,
       {}},
      // Identifier values of the description.
      {"input.dat l 1e400",
       "pendulum",
       [](const fs::path& F) { Edit(F / "input.dat", "cnst=\\(l, 1,", "cnst=(l, 1e400,"); },
       1,
       {"%F/input.dat"}},
      {"input.dat l 1e300*1e300",
       "pendulum",
       // An identifier given by an expression is compiled into the library:
       // the library built for the plain value is refused first.
       [](const fs::path& F) { Edit(F / "input.dat", "cnst=\\(l, 1,", "cnst=(l, 1e300*1e300,"); },
       1,
       {"%F/VxTask.so"}},
      {"input.dat l 1e300",
       "pendulum",
       [](const fs::path& F) { Edit(F / "input.dat", "cnst=\\(l, 1,", "cnst=(l, 1e300,"); },
       1,
       {"l = 1e+300"}},
      // Track irregularities (singles).
      {".way nan",
       "wheelset_curve",
       [&](const fs::path& F) { WriteFloats(F / "left_y.way", 4000, 0, 500, FNan); },
       1,
       {"%F/left_y.way", "501"}},
      {".way inf",
       "wheelset_curve",
       [&](const fs::path& F) { WriteFloats(F / "left_z.way", 4000, 0, 500, FInf); },
       1,
       {"%F/left_z.way", "501"}},
      // Above a metre in the fade-in: the question, answered No in batch.
      {".way largest single",
       "wheelset_curve",
       [](const fs::path& F) { WriteFloats(F / "right_y.way", 4000, 0, 250, FLT_MAX); },
       1,
       {"%F/right_y.way"}},
      // Wheel and rail profiles (text, millimetres).
      {".wpf nan",
       "wheelset_curve",
       [](const fs::path& F) {
         std::ofstream(F / "cone.wpf") << "-70\t3.5\tL\n0\tnan\tL\n70\t-3.5\tL\n";
       },
       1,
       {"%F/cone.wpf"}},
      {".wpf inf",
       "wheelset_curve",
       [](const fs::path& F) {
         std::ofstream(F / "cone.wpf") << "-70\t3.5\tL\n0\tinf\tL\n70\t-3.5\tL\n";
       },
       1,
       {"%F/cone.wpf"}},
      {".wpf height 1e300",
       "wheelset_curve",
       [](const fs::path& F) {
         std::ofstream(F / "cone.wpf") << "-70\t3.5\tL\n0\t1e300\tL\n70\t-3.5\tL\n";
       },
       1,
       {"%F/cone.wpf"}},
      {".rpf height 1e300",
       "wheelset_curve",
       [](const fs::path& F) { Edit(F / "head.rpf", "-2\tC", "1e300\tC"); },
       1,
       {"%F/head.rpf"}},
  };
  int n = 0;
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Name);
    const bool Rail = std::string(R.Example) == "wheelset_curve";
    const fs::path F = Model(R.Example, "f" + std::to_string(n++),
                             Rail ? "tout = 0.02; step = 0.01; error = 1e-6; method = park;"
                                  : "tout = 0.5; step = 0.01; error = 1e-6; method = bdf;");
    if (!Rail)
      fs::copy_file(fs::path(VX_SOURCE_ROOT) / "examples" / "pendulum" / "pend.var", F / "pend.var",
                    fs::copy_options::overwrite_existing);
    R.Prepare(F);
    std::vector<std::string> Args{F.string(), "/B", "/Xr"};
    if (!Rail) Args.push_back("/Vpend.var");
    const TProcessResult P = RunAndCapture(Bin("vxsimul"), Args, Temp.Path, 300000);
    ASSERT_TRUE(P.Started && !P.TimedOut && !P.Crashed) << P.Error << P.Output;
    EXPECT_EQ(P.ExitCode, R.ExitCode) << P.Output;
    for (std::string S : R.Said) {
      if (const size_t At = S.find("%F"); At != std::string::npos) S.replace(At, 2, F.string());
      EXPECT_NE(P.Output.find(S), std::string::npos) << S << "\n" << P.Output;
    }
    EXPECT_EQ(NonFiniteResult(F), "");
  }
}

// The configuration of examples/wheelset_curve as the program writes it
// back (the curve section last), with a second curve segment of another
// radius.
std::string TwoSegmentCurve(const fs::path& F) {
  std::string Cfg = ReadAll(F / "last.rwc");
  const std::string Curve =
      "with curve;\n  l0=10; p11=20; s1=40; r1=600; h1=0.05; p12=20; dy1=0;\n";
  const size_t At = Cfg.find(Curve);
  if (At == std::string::npos) return Cfg;
  Cfg.erase(At, Curve.size());
  Cfg.insert(Cfg.find("with end;"),
             Curve + "  l=50; p21=20; s2=40; r2=300; h2=0.05; p22=20; dy2=0;\n\n");
  return Cfg;
}

// Inserts Text before the first match of Before in File.
void InsertBefore(const fs::path& File, const std::string& Before, const std::string& Text) {
  std::string S = ReadAll(File);
  const size_t At = S.find(Before);
  ASSERT_NE(At, std::string::npos) << Before;
  S.insert(At, Text);
  std::ofstream(File, std::ios::binary | std::ios::trunc) << S;
}

// The line (from 1) of File on which Text begins.
int LineOf(const fs::path& File, const std::string& Text) {
  const std::string S = ReadAll(File);
  const size_t At = S.find(Text);
  return At == std::string::npos ? 0 : 1 + int(std::count(S.begin(), S.begin() + long(At), '\n'));
}

// Every file of a run's inputs that does not read whole (the railway
// configuration, a wheel or rail profile and a track irregularity it names,
// the parameter file of /P or last.par): the batch run fails before it
// computes, naming the file and the line it stopped at, and writes none of
// them back; every file stays byte for byte as it was.
TEST_F(RunEndingsTest, AFileThatDoesNotReadWholeFailsTheBatchRunNamingFileAndLine) {
  const std::string Binary("\x01\x9c\xff\x02\xfe\x80\n", 7);
  struct TRow {
    const char* Name;
    const char* Example;
    const char* File;  // the damaged file
    std::function<void(const fs::path&)> Damage;
    std::vector<std::string> Switches;
    // The text on the line the output names ("" for line 1).
    std::string LineText;
  };
  const std::vector<TRow> Rows = {
      {"last.rwc, binary bytes before the curve",
       "wheelset_curve",
       "last.rwc",
       [&](const fs::path& F) {
         const std::string Cfg = TwoSegmentCurve(F);
         std::ofstream(F / "last.rwc", std::ios::binary | std::ios::trunc) << Cfg;
         InsertBefore(F / "last.rwc", "with curve;", Binary);
       },
       {},
       std::string("\x01\x9c", 2)},
      {"last.rwc, cut after p11=20; in its curve section",
       "wheelset_curve",
       "last.rwc",
       [](const fs::path& F) {
         const std::string Cfg = ReadAll(F / "last.rwc");
         std::ofstream(F / "last.rwc", std::ios::binary | std::ios::trunc)
             << Cfg.substr(0, Cfg.find("p11=20;") + 7);
       },
       {},
       "  l0=10; p11=20;"},
      {"last.xv, the bytes 80 BF inserted",
       "pendulum",
       "last.xv",
       [](const fs::path& F) {
         WriteXv(F / "last.xv", 0.5, 0);
         std::string B = ReadAll(F / "last.xv");
         B.insert(9, "\x80\xBF");
         std::ofstream(F / "last.xv", std::ios::binary | std::ios::trunc) << B;
       },
       {},
       ""},
      {"last.xv, a byte C0 inserted",
       "pendulum",
       "last.xv",
       [](const fs::path& F) {
         WriteXv(F / "last.xv", 0.5, 0);
         std::string B = ReadAll(F / "last.xv");
         B.insert(10, "\xC0");
         std::ofstream(F / "last.xv", std::ios::binary | std::ios::trunc) << B;
       },
       {},
       ""},
      {"last.rwc, scalez not a number",
       "wheelset_curve",
       "last.rwc",
       [](const fs::path& F) {
         InsertBefore(F / "last.rwc", "  railvisible", "  scalez=1e3x8;\n");
       },
       {},
       "  scalez=1e3x8;"},
      {"last.rwc, a statement without a value",
       "wheelset_curve",
       "last.rwc",
       [](const fs::path& F) { InsertBefore(F / "last.rwc", "  thinout", "  thinout;\n"); },
       {},
       "  thinout;"},
      {"last.rwc, a dummy type not a number",
       "wheelset_curve",
       "last.rwc",
       [](const fs::path& F) {
         InsertBefore(F / "last.rwc", "with end;", "with fictwagons;\n  dummytype=x;\n");
       },
       {},
       "  dummytype=x;"},
      {"a wheel profile with binary bytes among its points",
       "wheelset_curve",
       "cone.wpf",
       [](const fs::path& F) {
         std::ofstream(F / "cone.wpf") << "-70\t3.5\tL\n\x9c\xff\xfe\x80\n0\t0\tL\n70\t-3.5\tL\n";
       },
       {},
       "\x9c"},
      {"a track irregularity cut inside a sample",
       "wheelset_curve",
       "left_y.way",
       [](const fs::path& F) {
         fs::resize_file(F / "left_y.way", fs::file_size(F / "left_y.way") - 2);
       },
       {},
       ""},
      {"an empty track irregularity",
       "wheelset_curve",
       "left_z.way",
       [](const fs::path& F) { std::ofstream(F / "left_z.way", std::ios::trunc).flush(); },
       {},
       ""},
      {"last.par, an unknown name",
       "pendulum",
       "last.par",
       [](const fs::path& F) { std::ofstream(F / "last.par") << "par\r\nl = 2\r\nwobble = 3\r\n"; },
       {},
       "wobble = 3"},
      {"/P, random bytes",
       "pendulum",
       "p.par",
       [](const fs::path& F) {
         std::string B;
         for (int k = 0; k < 400; ++k) B += char((k * 97 + 13) % 256);
         std::ofstream(F / "p.par", std::ios::binary) << B;
       },
       {"/S", "/Pp.par"},
       ""},
      {"/P, UTF-16 text",
       "pendulum",
       "p.par",
       [](const fs::path& F) {
         std::string B("\xff\xfe", 2);
         for (char C : std::string("par\r\nl = 2\r\n")) B += std::string{C, '\0'};
         std::ofstream(F / "p.par", std::ios::binary) << B;
       },
       {"/S", "/Pp.par"},
       ""},
      {"/P, a 10 MB line",
       "pendulum",
       "p.par",
       [](const fs::path& F) {
         std::ofstream(F / "p.par", std::ios::binary) << "par\r\nl = 2\r\n"
                                                      << std::string(10 << 20, 'x') << "\r\n";
       },
       {"/S", "/Pp.par"},
       "xxxxxxxx"},
      {"/P, a value that is no number",
       "pendulum",
       "p.par",
       [](const fs::path& F) { std::ofstream(F / "p.par") << "par\r\nl = two\r\n"; },
       {"/S", "/Pp.par"},
       "l = two"},
  };
  int n = 0;
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Name);
    const bool Rail = std::string(R.Example) == "wheelset_curve";
    const fs::path F = Model(R.Example, "w" + std::to_string(n++),
                             Rail ? "tout = 0.02; step = 0.01; error = 1e-6; method = park;"
                                  : "tout = 0.1; step = 0.01; error = 1e-6; method = bdf;");
    R.Damage(F);
    std::map<std::string, std::string> Before;
    for (const auto& E : fs::directory_iterator(F))
      if (E.is_regular_file()) Before[E.path().filename().string()] = ReadAll(E.path());
    std::vector<std::string> Args{F.string(), "/B", "/Xr"};
    Args.insert(Args.end(), R.Switches.begin(), R.Switches.end());
    const TProcessResult P = RunAndCapture(Bin("vxsimul"), Args, Temp.Path, 300000);
    ASSERT_TRUE(P.Started && !P.TimedOut && !P.Crashed) << P.Error << P.Output;
    EXPECT_EQ(P.ExitCode, 1) << P.Output;
    const fs::path File = F / R.File;
    EXPECT_NE(P.Output.find(File.string()), std::string::npos) << P.Output;
    if (!R.LineText.empty()) {
      // The place as the readers' messages give it: "<file>, line <n>: ".
      const std::string Place = FormatText(
          LoadString(92023), {File.string(), std::to_string(LineOf(File, R.LineText)), ""});
      EXPECT_NE(P.Output.find(Place), std::string::npos) << Place << "\n" << P.Output;
    }
    EXPECT_FALSE(fs::exists(F / "r.xva")) << "the run computed";
    for (const auto& [Name, Bytes] : Before) EXPECT_EQ(ReadAll(F / Name), Bytes) << Name;
  }
}

// The keys of a finish condition and of a variable that take a word or a
// number of a closed set, each given one value outside it, and the two
// files cut short (no "with end;"; the variable z of the list cut after
// "subs=1; ielem=1;", so that it has no "type="): the batch run of the
// pendulum with the finish conditions (t >= 2, and phi <= -0.45 on the
// variable phi) and the variable list fails before it computes, naming the
// file and the line. The files whole, the run goes through.
TEST_F(RunEndingsTest, AFinishConditionOrVariableKeyOutsideItsSetFailsTheBatchRun) {
  const std::string Fin =
      "with finishcondition;\r\n  enabled=true; \r\n  opcode=1; \r\n  value=2; \r\n"
      "with finishcondition;\r\n  enabled=true; \r\n  opcode=3; \r\n  value=-0.45; \r\n"
      "  with grvar;\r\n    name=phi;\r\n    comment=\"angle\";\r\n    subs=1; ielem=1;\r\n"
      "    type=coor; loctype=coor;\r\n"
      "with finishcondition;\r\n  enabled=false;\r\n  opcode=2; \r\n  value=10; \r\n"
      "with end;\r\n";
  // Text replaced in a file, and the text on the line the output names
  // ("" for the file's last line).
  struct TRow {
    const char* Name;
    const char* File;
    std::string Old, New, LineText;
  };
  const std::string Var = ReadAll(fs::path(VX_SOURCE_ROOT) / "examples" / "pendulum" / "pend.var");
  const size_t Z = Var.find("  name=z;");
  ASSERT_NE(Z, std::string::npos);
  const size_t ZCut = Var.find("ielem=1;", Z) + std::string("ielem=1;").size();
  const std::vector<TRow> Rows = {
      {"whole", "pend.fin", "", "", ""},
      {"enabled=ture", "pend.fin", "enabled=true; \r\n  opcode=3;", "enabled=ture; \r\n  opcode=3;",
       "enabled=ture;"},
      {"enabled=TRUE", "pend.fin", "enabled=false;", "enabled=TRUE;", "enabled=TRUE;"},
      {"enabled empty", "pend.fin", "enabled=false;", "enabled=;", "enabled=;"},
      {"opcode=9", "pend.fin", "opcode=3;", "opcode=9;", "opcode=9;"},
      {"opcode=4", "pend.fin", "opcode=1;", "opcode=4;", "opcode=4;"},
      {"opcode=-1", "pend.fin", "opcode=2;", "opcode=-1;", "opcode=-1;"},
      {"the finish conditions cut short", "pend.fin", "with end;\r\n", "", ""},
      {"type=bogus", "pend.var", "type=coor; loctype=vel;", "type=bogus; loctype=vel;",
       "type=bogus;"},
      {"loctype=bogus", "pend.var", "type=coor; loctype=vel;", "type=coor; loctype=bogus;",
       "loctype=bogus;"},
      {"wheel=middle", "pend.var", "type=coor; loctype=vel;",
       "type=coor; loctype=vel; wheel=middle;", "wheel=middle;"},
      {"the list cut inside z", "pend.var", Var.substr(ZCut), "", ""},
      {"the list without its end", "pend.var", "with end;", "", ""},
  };
  int n = 0;
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Name);
    const fs::path F = Model("pendulum", "k" + std::to_string(n++),
                             "tout = 5; step = 0.01; error = 1e-6; method = bdf;");
    std::ofstream(F / "pend.fin", std::ios::binary) << Fin;
    const fs::path File = F / R.File;
    if (!R.Old.empty()) {
      std::string S = ReadAll(File);
      const size_t At = S.find(R.Old);
      ASSERT_NE(At, std::string::npos) << R.Old;
      S.replace(At, R.Old.size(), R.New);
      std::ofstream(File, std::ios::binary | std::ios::trunc) << S;
    }
    const std::string Damaged = ReadAll(File);
    const TProcessResult P =
        RunAndCapture(Bin("vxsimul"), {F.string(), "/S", "/B", "/Xr", "/Epend.fin", "/Vpend.var"},
                      Temp.Path, 300000);
    ASSERT_TRUE(P.Started && !P.TimedOut && !P.Crashed) << P.Error << P.Output;
    if (R.Old.empty()) {
      EXPECT_EQ(P.ExitCode, 0) << P.Output;
      EXPECT_TRUE(fs::exists(F / "r.xva")) << P.Output;
      continue;
    }
    EXPECT_EQ(P.ExitCode, 1) << P.Output;
    int Line = 0;
    if (R.LineText.empty()) {
      // The last line that holds text.
      std::istringstream In(Damaged);
      int K = 0;
      for (std::string L; std::getline(In, L);) {
        ++K;
        if (L.find_first_not_of(" \r\t") != std::string::npos) Line = K;
      }
    } else {
      Line = LineOf(File, R.LineText);
    }
    const std::string Place =
        FormatText(LoadString(92023), {File.string(), std::to_string(Line), ""});
    EXPECT_NE(P.Output.find(Place), std::string::npos) << Place << "\n" << P.Output;
    EXPECT_FALSE(fs::exists(F / "r.xva")) << "the run computed";
    EXPECT_EQ(ReadAll(File), Damaged);
  }
}

// Program with Args run in a mount namespace of its own (nothing outside
// sees it, and it goes with the program) where Mount is a small file system
// holding a copy of the folder From with FreeKiB left free: a full disk
// without touching the machine's. Skip is set when the machine cannot make
// one (no user or mount namespaces).
TProcessResult RunOnAFullDisk(const fs::path& Mount, const fs::path& From, int FreeKiB,
                              const std::string& Program, const std::vector<std::string>& Args,
                              const fs::path& Work, bool& Skip) {
  Skip = !RunAndCapture("unshare", {"-rm", "true"}, Work, 60000).Ok();
  if (Skip) return {};
  fs::create_directories(Mount);
  const std::string Script =
      "set -e\n"
      "mount -t tmpfs -o size=64m tmpfs \"$1\"\n"
      "cp -a \"$2\"/. \"$1\"/\n"
      "A=$(df -k --output=avail \"$1\" | tail -n 1)\n"
      "if [ \"$A\" -gt \"$3\" ]; then head -c $(( (A - $3) * 1024 )) /dev/zero > \"$1/.filler\"; "
      "fi\n"
      "shift 3\n"
      "exec \"$@\"\n";
  std::vector<std::string> A{"-rm",  "sh",           "-c",          Script,
                             "sh",   Mount.string(), From.string(), std::to_string(FreeKiB),
                             Program};
  A.insert(A.end(), Args.begin(), Args.end());
  return RunAndCapture("unshare", A, Work, 300000);
}

// A disk with no room left, met by the batch run when it starts to record
// its variables (the list pend.tgr cannot be written) and by one that ends
// while the run's rows are turned into columns (pend.sgr cannot be
// written), and by the build of a model (its temporary files): each says
// so in the words of the language table with the real reason, "на диске
// нет места", and the batch run fails.
TEST_F(RunEndingsTest, AFullDiskIsSaidWithItsReasonInTheTablesWords) {
  const std::string NoSpace = LoadString(92620);
  struct TRow {
    const char* Name;
    int FreeKiB;
    std::string Tout;
    std::function<std::string(const fs::path& Mount)> Said;  // what the output holds
  };
  const std::vector<TRow> Rows = {
      {"no room for the list", 0, "1",
       [](const fs::path& M) {
         return FormatText(LoadString(459), {(M / "pend.tgr").string()}) + ": ";
       }},
      // About 800 KiB of rows (40000 rows of five numbers), with room for
      // them and not for their columns beside them.
      {"no room for the columns", 1100, "400",
       [](const fs::path& M) {
         const std::string T = LoadString(93807);
         return FormatText(T.substr(0, T.rfind("%s")), {(M / "pend.sgr").string()});
       }},
  };
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Name);
    const fs::path F = Model("pendulum", std::string("full") + std::to_string(R.FreeKiB),
                             "tout = " + R.Tout + "; step = 0.01; error = 1e-6; method = bdf;");
    const fs::path M = Temp.Path / (std::string("disk") + std::to_string(R.FreeKiB));
    bool Skip = false;
    const TProcessResult P = RunOnAFullDisk(M, F, R.FreeKiB, Bin("vxsimul"),
                                            {M.string(), "/B", "/Vpend.var"}, Temp.Path, Skip);
    if (Skip) GTEST_SKIP() << "no mount namespace on this machine";
    ASSERT_TRUE(P.Started && !P.TimedOut && !P.Crashed) << P.Error << P.Output;
    EXPECT_EQ(P.ExitCode, 1) << P.Output;
    const std::string Said = R.Said(M);
    const size_t At = P.Output.find(Said);
    ASSERT_NE(At, std::string::npos) << Said << "\n" << P.Output;
    const std::string Line = P.Output.substr(At, P.Output.find('\n', At) - At);
    EXPECT_NE(Line.find(NoSpace), std::string::npos) << Line;
    EXPECT_EQ(P.Output.find("cannot be written"), std::string::npos) << P.Output;
  }
  // The build: the pendulum's description alone on the full disk, the log
  // outside it.
  const fs::path Source = Temp.Path / "source" / "pend";
  fs::create_directories(Source);
  fs::copy_file(fs::path(VX_SOURCE_ROOT) / "examples" / "pendulum" / "input.dat",
                Source / "input.dat");
  const fs::path M = Temp.Path / "builddisk";
  bool Skip = false;
  const fs::path Log = Temp.Path / "build.log";
  const TProcessResult P =
      RunOnAFullDisk(M, Source.parent_path(), 0, Bin("vxinput"),
                     {(M / "pend").string(), "/G", "/C", "/F" + Log.string()}, Temp.Path, Skip);
  if (Skip) GTEST_SKIP() << "no mount namespace on this machine";
  ASSERT_TRUE(P.Started && !P.TimedOut && !P.Crashed) << P.Error << P.Output;
  EXPECT_NE(P.ExitCode, 0) << P.Output;
  const std::string Said = P.Output + ReadAll(Log);
  EXPECT_NE(Said.find(NoSpace), std::string::npos) << Said;
  EXPECT_EQ(Said.find("Input/output error"), std::string::npos) << Said;
}

// The text inputs of a batch run (the railway configuration, the run
// configuration and the variable list of /V), each damaged every way: cut
// before every section, a NUL, binary bytes inside a value, a 10 MB line,
// an unknown key, the whole text in UTF-16. Every one fails the run with
// exit 1 before it computes, naming the file; no file of the model is
// written (byte for byte as it was, no .bak).
TEST_F(RunEndingsTest, EveryDamageOfARunsTextInputFailsTheBatchRun) {
  struct TKind {
    const char* File;
    const char* Example;
    std::vector<std::string> Switches;
    // The file as the run reads it, before the damage.
    std::function<std::string(const fs::path&)> Text;
    std::string UnknownKeyAfter;  // a line of the first section
    // Set while the kind's reader is mended elsewhere: its rows are listed
    // as skipped with this condition, not run.
    const char* Awaits = nullptr;
  };
  const std::vector<TKind> Kinds = {
      {"last.rwc",
       "wheelset_curve",
       {},
       [](const fs::path& F) { return ReadAll(F / "last.rwc"); },
       "  railvisible=true;\n"},
      {"last.icf",
       "pendulum",
       {},
       [](const fs::path&) {
         std::string T = ReadAll(fs::path(VX_SOURCE_ROOT) / "examples/pendulum/last.icf");
         return std::regex_replace(T, std::regex("tout = 5;"), "tout = 0.05;");
       },
       "method = bdf;\n"},
      {"pend.var",
       "pendulum",
       {"/Vpend.var"},
       [](const fs::path&) {
         return ReadAll(fs::path(VX_SOURCE_ROOT) / "examples/pendulum/pend.var");
       },
       "  functional=RMS;\r\n",
       nullptr},
  };
  struct TDamage {
    std::string What;
    std::string Bytes;
  };
  int n = 0;
  for (const TKind& K : Kinds) {
    const bool Rail = std::string(K.Example) == "wheelset_curve";
    const fs::path Base = Model(K.Example, "base" + std::to_string(n++),
                                Rail ? "tout = 0.02; step = 0.01; error = 1e-6; method = park;"
                                     : "tout = 0.05; step = 0.01; error = 1e-6; method = bdf;");
    const std::string Text = K.Text(Base);
    std::vector<TDamage> Damages;
    for (size_t At = Text.find("\nwith ", 0); At != std::string::npos;
         At = Text.find("\nwith ", At + 1))
      Damages.push_back(
          {"cut before line " +
               std::to_string(1 + std::count(Text.begin(), Text.begin() + long(At) + 1, '\n')),
           Text.substr(0, At + 1)});
    const size_t Second = Text.find('\n') + 1;
    const size_t Key = Text.find(K.UnknownKeyAfter);
    ASSERT_NE(Key, std::string::npos) << K.File;
    const size_t KeyEnd = Key + K.UnknownKeyAfter.size();
    Damages.push_back({"a NUL", Text.substr(0, Second + 2) + '\0' + Text.substr(Second + 2)});
    Damages.push_back(
        {"binary bytes in a value",
         Text.substr(0, KeyEnd - 3) + std::string("\x01\x9c\xff", 3) + Text.substr(KeyEnd - 3)});
    Damages.push_back({"a 10 MB line", Text.substr(0, KeyEnd) + std::string(10 << 20, 'x') + "\n" +
                                           Text.substr(KeyEnd)});
    Damages.push_back(
        {"an unknown key", Text.substr(0, KeyEnd) + "  wobble=1;\n" + Text.substr(KeyEnd)});
    std::string Utf16("\xff\xfe", 2);
    for (char C : Text) Utf16 += std::string{C, '\0'};
    Damages.push_back({"UTF-16", Utf16});
    for (const TDamage& D : Damages) {
      SCOPED_TRACE(std::string(K.File) + ", " + D.What);
      if (K.Awaits) {
        std::printf("[  SKIPPED ] %s, %s: until %s\n", K.File, D.What.c_str(), K.Awaits);
        continue;
      }
      const fs::path F = Temp.Path / ("d" + std::to_string(n++));
      fs::copy(Base, F, fs::copy_options::recursive);
      std::ofstream(F / K.File, std::ios::binary | std::ios::trunc) << D.Bytes;
      std::map<std::string, std::string> Before;
      for (const auto& E : fs::directory_iterator(F))
        if (E.is_regular_file()) Before[E.path().filename().string()] = ReadAll(E.path());
      std::vector<std::string> Args{F.string(), "/B", "/Xr"};
      Args.insert(Args.end(), K.Switches.begin(), K.Switches.end());
      const TProcessResult P = RunAndCapture(Bin("vxsimul"), Args, Temp.Path, 300000);
      ASSERT_TRUE(P.Started && !P.TimedOut && !P.Crashed) << P.Error << P.Output;
      EXPECT_EQ(P.ExitCode, 1) << P.Output.substr(0, 4000);
      EXPECT_NE(P.Output.find((F / K.File).string()), std::string::npos)
          << P.Output.substr(0, 4000);
      EXPECT_FALSE(fs::exists(F / "r.xva")) << "the run computed";
      // Nothing was kept aside: nothing was written over.
      for (const auto& E : fs::directory_iterator(F))
        EXPECT_NE(E.path().extension(), ".bak") << E.path().filename();
      for (const auto& [Name, Bytes] : Before) EXPECT_EQ(ReadAll(F / Name), Bytes) << Name;
      fs::remove_all(F);
    }
  }
}

// vxexport replays the recordings of the railway examples (the vehicle's
// wheels in every frame) into a GIF whose frames giflib counts, one per
// 0.05 s of the run; a video named other than .avi or .gif is refused.
TEST_F(RunEndingsTest, VxexportReplaysRailwayRecordingsAndRefusesOtherVideoNames) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server (run under xvfb-run)";
  for (const char* Example : {"wheelset_curve", "two_axle_vehicle"}) {
    SCOPED_TRACE(Example);
    // The vehicle's wheelsets are sub-models in folders of their own: the
    // example's whole folder, its library built by vxinput.
    const fs::path F = Temp.Path / (std::string("x_") + Example);
    fs::copy(fs::path(VX_SOURCE_ROOT) / "examples" / Example, F, fs::copy_options::recursive);
    std::ofstream(F / "last.icf", std::ios::trunc)
        << "icf\nwith integr;\ntout = 0.2; step = 0.01; error = 1e-6; method = park;\nwith "
           "end;\n";
    const TProcessResult Built = RunModelInput(F, {"/G", "/C", "/L1"});
    ASSERT_TRUE(Built.Ok() && fs::exists(F / "VxTask.so")) << ReadAll(F.string() + ".in.log");
    const TProcessResult Run =
        RunAndCapture(Bin("vxsimul"), {F.string(), "/B", "/Xrun"}, Temp.Path, 600000);
    ASSERT_TRUE(Run.Ok()) << Run.Output;
    ASSERT_TRUE(fs::exists(F / "run.xva"));
    // The video needs OpenGL on the X server, not the offscreen platform.
    unsetenv("QT_QPA_PLATFORM");
#if defined(__SANITIZE_ADDRESS__)
    // Open: under the sanitizers the railway replay's export ends with two
    // 56-byte blocks from calloc that the leak checker reports without any
    // symbol (after the GL driver is unloaded); the export runs without the
    // leak checker here until they are traced.
    const std::string Asan = getenv("ASAN_OPTIONS") != nullptr ? getenv("ASAN_OPTIONS") : "";
    setenv("ASAN_OPTIONS", (Asan + ":detect_leaks=0").c_str(), 1);
#endif
    const TProcessResult Gif =
        RunAndCapture(Bin("vxexport"), {F.string(), "/Arun.xva", "/Vv.gif"}, Temp.Path, 300000);
#if defined(__SANITIZE_ADDRESS__)
    setenv("ASAN_OPTIONS", Asan.c_str(), 1);
#endif
    const TProcessResult Mp4 =
        RunAndCapture(Bin("vxexport"), {F.string(), "/Arun.xva", "/Vv.mp4"}, Temp.Path, 300000);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ASSERT_TRUE(Gif.Ok()) << Gif.Output;
    int Err = 0;
    GifFileType* G = DGifOpenFileName((F / "v.gif").c_str(), &Err);
    ASSERT_NE(G, nullptr) << Err;
    ASSERT_EQ(DGifSlurp(G), GIF_OK);
    const int Frames = G->ImageCount;
    DGifCloseFile(G, &Err);
    EXPECT_GE(Frames, 4);
    EXPECT_LE(Frames, 5);
    EXPECT_NE(Gif.Output.find(std::to_string(Frames) + " frames of 640 x 480"), std::string::npos)
        << Gif.Output;
    EXPECT_EQ(Mp4.ExitCode, 1) << Mp4.Output;
    EXPECT_NE(Mp4.Output.find(".avi or .gif"), std::string::npos) << Mp4.Output;
    EXPECT_FALSE(fs::exists(F / "v.mp4"));
  }
}

// A run killed mid-way leaves its result rows (pend.igr) and no columns:
// vxexport still draws what was recorded and says that the run did not
// finish; the results of a finished run are drawn without that word.
TEST_F(RunEndingsTest, TheResultsOfAKilledRunSayTheyAreCutShort) {
  const fs::path Killed =
      Model("pendulum", "k", "tout = 100000; step = 0.01; error = 1e-6; method = bdf;");
  const fs::path Done =
      Model("pendulum", "d", "tout = 0.5; step = 0.01; error = 1e-6; method = bdf;");
  for (const fs::path& F : {Killed, Done})
    fs::copy_file(fs::path(VX_SOURCE_ROOT) / "examples" / "pendulum" / "pend.var", F / "pend.var",
                  fs::copy_options::overwrite_existing);
  const pid_t Pid =
      StartInBackground(Bin("vxsimul"), {Killed.string(), "/B", "/Vpend.var"}, Temp.Path / "k.out");
  ASSERT_GT(Pid, 0);
  const auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  std::error_code Ec;
  while ((!fs::exists(Killed / "pend.igr") || fs::file_size(Killed / "pend.igr", Ec) < 20 * 20) &&
         std::chrono::steady_clock::now() < Until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  kill(Pid, SIGKILL);
  int Status = 0;
  ASSERT_TRUE(WaitFor(Pid, Status, 60));
  ASSERT_TRUE(fs::exists(Killed / "pend.igr")) << ReadAll(Temp.Path / "k.out");
  ASSERT_FALSE(fs::exists(Killed / "pend.sgr"));
  const TProcessResult Run =
      RunAndCapture(Bin("vxsimul"), {Done.string(), "/B", "/Vpend.var"}, Temp.Path, 300000);
  ASSERT_TRUE(Run.Ok()) << Run.Output;
  for (const fs::path& F : {Killed, Done}) {
    SCOPED_TRACE(F.filename().string());
    const TProcessResult R = RunAndCapture(
        Bin("vxexport"), {F.string(), "/Gpend.tgr", "/P" + (F / "pend.png").string()}, {}, 300000);
    EXPECT_TRUE(R.Ok()) << R.Output;
    EXPECT_NE(R.Output.find(": 4 curves, 800 x 600"), std::string::npos) << R.Output;
    // Text 93508: the results of the list were recorded by a run that did
    // not finish.
    const std::string Said = FormatText(LoadString(93508), {(F / "pend.tgr").string()});
    EXPECT_EQ(R.Output.find(Said) != std::string::npos, F == Killed) << R.Output;
  }
}

}  // namespace
