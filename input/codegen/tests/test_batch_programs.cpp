// The programs as a user starts them, on copies of the examples: batch runs
// that fail say why on standard error and end with code 1, never abort;
// counts whose meshes cannot be held are refused by every program that
// reads a description; a VxInput killed during a build leaves no compiler
// running, and the next build succeeds without the killed one's scratch.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QProcess>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "foundation/LangTable.h"
#include "graphics3d/elements/GraphicElement.h"
#include "modellib/tests/harness/LibHarness.h"
#include "platform/tests/support/FileText.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

fs::path Program(const std::string& Name) { return fs::path(VX_BUILD_ROOT) / "bin" / Name; }

struct TRun {
  bool Finished = false;
  bool Crashed = false;
  int ExitCode = -1;
  std::string Out, Err;
};

// Runs a program without a display, standard output and error apart.
TRun RunProgram(const std::string& Name, const std::vector<std::string>& Args,
                int TimeoutMs = 300000) {
  QProcess P;
  QStringList L;
  for (const std::string& A : Args) L << QString::fromStdString(A);
  QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
  Env.remove("DISPLAY");
  Env.remove("WAYLAND_DISPLAY");
  // A runtime folder of the user's, so that Qt has nothing to say about it.
  static const THarnessTempFolder Runtime("vx-runtime");
  fs::permissions(Runtime.Path(), fs::perms::owner_all, fs::perm_options::replace);
  Env.insert("XDG_RUNTIME_DIR", QString::fromStdString(Runtime.Path().string()));
  P.setProcessEnvironment(Env);
  P.start(QString::fromStdString(Program(Name).string()), L);
  TRun R;
  R.Finished = P.waitForFinished(TimeoutMs);
  if (!R.Finished) P.kill(), P.waitForFinished();
  R.Crashed = P.exitStatus() == QProcess::CrashExit;
  R.ExitCode = P.exitCode();
  R.Out = P.readAllStandardOutput().toStdString();
  R.Err = P.readAllStandardError().toStdString();
  return R;
}

std::string Example(const std::string& Name) {
  return ReadAll(fs::path(VX_SOURCE_ROOT) / "examples" / Name / "input.dat");
}

// The texts of the table that the programs beside the build read.
void LoadProgramTable() {
  ASSERT_TRUE(LoadStringTableFrom(fs::path(VX_BUILD_ROOT) / "bin" / "vx.rsc"));
}

// /proc: a process's parent, group and state ("" when it is gone).
struct TProc {
  pid_t Parent = 0, Group = 0;
  char State = 0;
  std::string Name;
};

bool ReadProc(pid_t Pid, TProc& P) {
  const std::string S = ReadAll(fs::path("/proc") / std::to_string(Pid) / "stat");
  const size_t Open = S.find('('), Close = S.rfind(')');
  if (Open == std::string::npos || Close == std::string::npos || Close + 2 >= S.size())
    return false;
  P.Name = S.substr(Open + 1, Close - Open - 1);
  P.State = S[Close + 2];
  int Parent = 0, Group = 0;
  if (std::sscanf(S.c_str() + Close + 3, "%d %d", &Parent, &Group) != 2) return false;
  P.Parent = Parent;
  P.Group = Group;
  return true;
}

std::map<pid_t, TProc> AllProcesses() {
  std::map<pid_t, TProc> All;
  for (const auto& E : fs::directory_iterator("/proc")) {
    const std::string N = E.path().filename().string();
    if (N.empty() || N.find_first_not_of("0123456789") != std::string::npos) continue;
    TProc P;
    if (ReadProc(pid_t(std::stol(N)), P)) All[pid_t(std::stol(N))] = P;
  }
  return All;
}

// Every process below Root, with its details.
std::map<pid_t, TProc> Below(pid_t Root) {
  const std::map<pid_t, TProc> All = AllProcesses();
  std::map<pid_t, TProc> Out;
  for (const auto& [Pid, P] : All) {
    pid_t Up = P.Parent;
    for (int Depth = 0; Up > 1 && Depth < 64; ++Depth) {
      if (Up == Root) {
        Out[Pid] = P;
        break;
      }
      auto It = All.find(Up);
      if (It == All.end()) break;
      Up = It->second.Parent;
    }
  }
  return Out;
}

// Starts vxinput in a process group of its own; its process id.
pid_t StartInput(const std::vector<std::string>& Args) {
  const std::string Path = Program("vxinput").string();
  std::vector<std::string> Words = {Path};
  Words.insert(Words.end(), Args.begin(), Args.end());
  std::vector<char*> Argv;
  for (std::string& W : Words) Argv.push_back(W.data());
  Argv.push_back(nullptr);
  // Everything the child needs is made before the fork: no display.
  std::vector<std::string> Vars;
  for (char** E = environ; *E != nullptr; ++E)
    if (std::strncmp(*E, "DISPLAY=", 8) != 0 && std::strncmp(*E, "WAYLAND_DISPLAY=", 16) != 0)
      Vars.push_back(*E);
  std::vector<char*> Envp;
  for (std::string& V : Vars) Envp.push_back(V.data());
  Envp.push_back(nullptr);
  const pid_t Pid = fork();
  if (Pid == 0) {
    setpgid(0, 0);
    execve(Path.c_str(), Argv.data(), Envp.data());
    _exit(127);
  }
  return Pid;
}

bool IsCompilerPart(const std::string& Name) {
  for (const char* C : {"cc1plus", "as", "ld", "collect2", "g++", "c++", "fpc", "ppcx64"})
    if (Name == C) return true;
  return false;
}

class BatchPrograms : public ::testing::Test {
 protected:
  void SetUp() override { LoadProgramTable(); }
  THarnessTempFolder Temp{"vx-programs"};
  const fs::path T = Temp.Path();
};

}  // namespace

// Every kind of element whose counts size a mesh, with counts that no
// memory holds: vxmodelinfo, vxsimul /B and vxinput /G /C end with code 1
// and a message naming the element and the key, where they used to abort.
TEST_F(BatchPrograms, CountsWhoseMeshCannotBeHeldAreRefusedByEveryProgram) {
  struct TCase {
    std::string Element, Key;
    std::string Text;  // the element's statements
  };
  const std::vector<TCase> Cases = {
      {"ELLIPSOID", "nm", "abc=0.1,0.1,0.1;\n    nm=1000000000; nl=1000000000;"},
      {"CYLINDER", "npc", "h=1; r1=0.1; r2=0.1;\n    npc=1000000000; npl=1000000000;"},
      {"PARAMETRICAL", "np1", "x=p1; y=p2; z=0;\n    np1=1000000000; np2=1000000000;"},
      {"ZPARAMETRICAL", "np1", "functionname=f;\n    np1=1000000000; np2=1000000000;"},
      {"PROFILED", "nptprof", "nptprof=1000000000; nptaxis=1000000000;"},
      {"SPRING", "n", "h=1; r=0.1; n=1000000000; np=1000000000;"},
  };
  const std::string Pendulum = Example("pendulum");
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Element);
    const fs::path Folder = T / ("pendulum_" + C.Element);
    std::string Text = Pendulum;
    const size_t At = Text.find("   CYLINDER;");
    ASSERT_NE(At, std::string::npos);
    Text.insert(At, "   " + C.Element + ";\n    " + C.Text + "\n");
    WriteAll(Folder / "input.dat", Text);
    const std::string Named = FormatText(
        LoadString(90013),
        {"GE2", C.Element, "bob", C.Key, "1000000000", std::to_string(MaxElementMeshVertices)});
    const std::vector<std::pair<std::string, std::vector<std::string>>> Runs = {
        {"vxmodelinfo", {Folder.string()}},
        {"vxsimul", {Folder.string(), "/B"}},
        {"vxinput", {Folder.string(), "/G", "/C"}},
    };
    for (const auto& [Name, Args] : Runs) {
      SCOPED_TRACE(Name);
      const TRun R = RunProgram(Name, Args);
      ASSERT_TRUE(R.Finished);
      EXPECT_FALSE(R.Crashed) << R.Err;
      EXPECT_EQ(R.ExitCode, 1) << R.Err;
      EXPECT_NE(R.Err.find(Named), std::string::npos) << R.Err;
    }
    EXPECT_FALSE(fs::exists(Folder / "VxTask.so"));
  }
}

// A batch run of VxInput that fails says why on standard error as well as
// in its log, whatever failed; a run that succeeds says nothing there.
TEST_F(BatchPrograms, FailedInputBatchSaysWhyOnStandardError) {
  std::mt19937 Random(110);
  std::string Noise(4096, '\0');
  for (char& C : Noise) C = char(Random() & 0xff);
  const std::string Log = (T / "log.txt").string();
  struct TCase {
    std::string Name;
    std::function<void(const fs::path&)> Make;  // leaves the model folder as the case needs
    std::vector<std::string> Switches;
    std::string Reason;  // a text the reason holds
  };
  const std::vector<TCase> Cases = {
      {"random bytes",
       [&](const fs::path& F) { WriteAll(F / "input.dat", Noise); },
       {"/G", "/C"},
       LoadString(319).substr(0, 12)},
      {"missing folder",
       [](const fs::path&) {},
       {"/G", "/C"},
       FormatText(LoadString(304), {""}).substr(0, 12)},
      {"folder without a description",
       [](const fs::path& F) { fs::create_directories(F); },
       {"/G", "/C"},
       FormatText(LoadString(304), {""}).substr(0, 12)},
      {"no bodies",
       [](const fs::path& F) { WriteAll(F / "input.dat", "with main; version=30 ;\nwith end;\n"); },
       {"/G", "/C"},
       LoadString(272)},
      {"build without equations",
       [&](const fs::path& F) { WriteAll(F / "input.dat", Example("pendulum")); },
       {"/C"},
       LoadString(279)},
      {"log that cannot be written",
       [&](const fs::path& F) {
         WriteAll(F / "input.dat", Example("pendulum"));
         fs::create_directories(Log + ".folder");
       },
       {"/C", "/F" + Log + ".folder"},
       FormatText(LoadString(90500), {Log + ".folder"})},
  };
  int N = 0;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const fs::path Folder = T / ("m" + std::to_string(N++));
    C.Make(Folder);
    std::vector<std::string> Args = {Folder.string()};
    Args.insert(Args.end(), C.Switches.begin(), C.Switches.end());
    const bool OwnLog = C.Switches.back().rfind("/F", 0) == 0;
    if (!OwnLog) Args.push_back("/F" + Log);
    fs::remove(Log);
    const TRun R = RunProgram("vxinput", Args);
    ASSERT_TRUE(R.Finished);
    EXPECT_FALSE(R.Crashed);
    EXPECT_EQ(R.ExitCode, 1);
    EXPECT_NE(R.Err.find(C.Reason), std::string::npos) << R.Err;
    // The reason on standard error is the one of the log.
    if (!OwnLog) {
      const std::string Written = ReadAll(Log);
      const std::string First = R.Err.substr(0, R.Err.find('\n'));
      EXPECT_FALSE(First.empty());
      EXPECT_NE(Written.find(First), std::string::npos) << Written;
    }
  }
  // Success: the sources written, nothing on standard error.
  const fs::path Good = T / "good";
  WriteAll(Good / "input.dat", Example("pendulum"));
  const TRun R = RunProgram("vxinput", {Good.string(), "/G", "/F" + Log});
  EXPECT_EQ(R.ExitCode, 0) << ReadAll(Log);
  EXPECT_EQ(R.Err, "");
}

namespace {

// The build's processes when the compiler proper first runs under VxInput
// (pid Input); empty when VxInput ended first.
std::map<pid_t, TProc> WaitForCompiler(pid_t Input, const std::string& Compiler) {
  for (int i = 0; i < 12000; ++i) {
    std::map<pid_t, TProc> Build = Below(Input);
    for (const auto& [Pid, P] : Build)
      if (P.Name == Compiler) return Build;
    if (waitpid(Input, nullptr, WNOHANG) == Input) return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return {};
}

// How long VxInput runs after the compiler proper appears in an unkilled
// build: the shorter of two builds, so that a kill at a share of it falls
// inside the build however fast the host is.
std::chrono::milliseconds CompilerPhase(const std::vector<std::string>& Args,
                                        const std::string& Compiler) {
  auto Shortest = std::chrono::milliseconds::max();
  for (int Round = 0; Round < 2; ++Round) {
    const pid_t Input = StartInput(Args);
    if (Input <= 0) return {};
    const bool Seen = !WaitForCompiler(Input, Compiler).empty();
    const auto From = std::chrono::steady_clock::now();
    int Status = 0;
    waitpid(Input, &Status, 0);
    if (!Seen) return {};
    Shortest = std::min(Shortest, std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::steady_clock::now() - From));
  }
  return Shortest;
}

}  // namespace

// kill -9 of VxInput while g++ or fpc builds the library: nothing of the
// build's processes outlives it by a second, whatever part of the build
// was running; the next build succeeds and leaves no scratch of the killed
// one.
TEST_F(BatchPrograms, KilledBuildLeavesNoCompilerAndTheNextBuildCleansUp) {
  const fs::path Folder = T / "chain8";
  WriteAll(Folder / "input.dat", Example("chain8"));
  const std::string Log = (T / "log.txt").string();
  const std::vector<std::string> Cpp = {Folder.string(), "/G", "/C", "/L1", "/F" + Log};
  // The kills after the compiler appeared fall at shares of the time the
  // build then takes here: fixed delays ran past the end on a fast host.
  const std::chrono::milliseconds Phase = CompilerPhase(Cpp, "cc1plus");
  ASSERT_GT(Phase.count(), 0);
  struct TKill {
    std::string Language, Compiler;  // the switch, the compiler proper
    double Share;                    // of the phase, after the compiler appeared
  };
  // One killed build: the kill at Share of the phase after the compiler
  // appeared; whether a compiler part was still running when it fell.
  auto KillBuild = [&](const TKill& K, double Share) {
    const pid_t Input = StartInput({Folder.string(), "/G", "/C", K.Language, "/F" + Log});
    EXPECT_GT(Input, 0);
    if (Input <= 0) return false;
    // Until the compiler runs; the build's processes as seen then (a fast
    // compiler may be gone by a second look), or after the delay.
    std::map<pid_t, TProc> Build = WaitForCompiler(Input, K.Compiler);
    EXPECT_FALSE(Build.empty());
    if (Share > 0) {
      std::this_thread::sleep_for(Phase * Share);
      Build = Below(Input);
    }
    std::set<pid_t> Groups = {Input};
    bool SawCompiler = false;
    for (const auto& [Pid, P] : Build) {
      Groups.insert(P.Group);
      SawCompiler = SawCompiler || IsCompilerPart(P.Name);
    }
    EXPECT_EQ(kill(Input, SIGKILL), 0);
    int Status = 0;
    EXPECT_EQ(waitpid(Input, &Status, 0), Input);
    // Looked at as soon as the build's processes are gone, at the latest
    // after a second.
    auto Outlived = [&] {
      for (const auto& [Pid, P] : AllProcesses())
        if (P.State != 'Z' && (Build.count(Pid) || Groups.count(P.Group))) return true;
      return false;
    };
    const auto Deadline = std::chrono::steady_clock::now() + 1s;
    while (Outlived() && std::chrono::steady_clock::now() < Deadline)
      std::this_thread::sleep_for(20ms);
    for (const auto& [Pid, P] : AllProcesses()) {
      if (P.State == 'Z') continue;
      EXPECT_FALSE(Build.count(Pid)) << P.Name << " " << Pid << " outlived the build";
      EXPECT_FALSE(Groups.count(P.Group)) << P.Name << " " << Pid << " is of the build's group";
    }
    return SawCompiler;
  };
  for (const TKill& K : {TKill{"/L1", "cc1plus", 0}, TKill{"/L1", "cc1plus", 0.25},
                         TKill{"/L1", "cc1plus", 0.5}, TKill{"/L0", "ppcx64", 0}}) {
    SCOPED_TRACE(K.Language + " " + std::to_string(K.Share));
    // A build quicker than the measured ones may be past its compiler when
    // the delay ends: the kill is then tried again at half the delay.
    bool SawCompiler = false;
    double Share = K.Share;
    for (int Try = 0; Try < 4 && !SawCompiler; ++Try, Share /= 2) SawCompiler = KillBuild(K, Share);
    EXPECT_TRUE(SawCompiler) << "every kill fell after the compiler";
  }
  // The killed builds' scratch is there; the next build takes it away.
  EXPECT_TRUE(fs::exists(Folder / ".vxbuild"));
  const TRun R = RunProgram("vxinput", {Folder.string(), "/G", "/C", "/L1", "/F" + Log});
  EXPECT_EQ(R.ExitCode, 0) << ReadAll(Log);
  EXPECT_TRUE(fs::is_regular_file(Folder / "VxTask.so"));
  EXPECT_FALSE(fs::exists(Folder / ".vxbuild"));
  EXPECT_FALSE(fs::exists(Folder / "end"));
  for (const auto& E : fs::directory_iterator(Folder))
    EXPECT_EQ(E.path().filename().string().find(".tmp"), std::string::npos) << E.path();
}
