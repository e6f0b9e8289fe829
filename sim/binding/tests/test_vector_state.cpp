// A run computes with the upper halves of the vector registers clear, read
// from the processor's in-use bitmap (XGETBV with ECX = 1): where the run
// loop is entered and after the windows' work at its output points (a run
// in this process), and at every entry into a really generated model
// library in vxsimul's batch and windowed runs, whatever left the state in
// use before (a library preloaded into vxsimul sets it at the start, as an
// X display's platform does).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "BindingTestSupport.h"
#include "platform/Process.h"
#include "platform/VectorState.h"
#include "platform/tests/support/FileText.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/RunObservers.h"
#include "sim/binding/SimRun.h"
#include "sim/binding/tests/PendulumCopy.h"
#include "sim/solvers/IntegrationSettings.h"

namespace fs = std::filesystem;

namespace {

// What a display platform or painting code may do: all ones in ymm0.
void LeaveUpperStateInUse() {
  if (UpperVectorStateExists) __asm__ volatile("vcmpps $15, %%ymm0, %%ymm0, %%ymm0" : : : "xmm0");
}

bool UpperStateInUse() { return (VectorStateInUse() & UpperVectorStateBits) != 0; }

// Skips a test where the in-use bitmap cannot be read or AVX is not there.
#define SKIP_WITHOUT_IN_USE_BITMAP()                          \
  if (!VectorStateInUseReadable() || !UpperVectorStateExists) \
  GTEST_SKIP() << "the processor has no AVX or no XGETBV with ECX = 1"

TEST(VectorState, ReadsTheUpperStateAndClearsIt) {
  SKIP_WITHOUT_IN_USE_BITMAP();
  LeaveUpperStateInUse();
  EXPECT_TRUE(UpperStateInUse()) << std::hex << VectorStateInUse();
  ClearUpperVectorState();
  EXPECT_FALSE(UpperStateInUse()) << std::hex << VectorStateInUse();
}

class VectorStateRunTest : public RunBindingTest {};

// The pendulum with built-in bodies (no library call clears anything): the
// state is left in use before the run and after every output point, as a
// graph window's painting would; the run loop must find it clear at every
// output point all the same.
TEST_F(VectorStateRunTest, TheRunLoopComputesWithTheUpperStateClear) {
  SKIP_WITHOUT_IN_USE_BITMAP();
  const fs::path F = CopyPendulumModel(Temp.Path / "pend");
  ASSERT_TRUE(MainObject.OpenModelFolder(F));
  IntegrationSettings.Method = MethodBDF;
  IntegrationSettings.EndTime = 0.2;
  IntegrationSettings.OutputStep = 0.01;
  int32_t Points = 0, InUse = 0;
  TRunObserver O;
  O.Start = [](int32_t, bool) {
    LeaveUpperStateInUse();
    return true;
  };
  O.Output = [&](double) {
    ++Points;
    if (UpperStateInUse()) ++InUse;
    LeaveUpperStateInUse();
  };
  const int32_t Id = AddRunObserver(O);
  const int32_t Code = RunOpenModel(0);
  RemoveRunObserver(Id);
  ClearUpperVectorState();
  EXPECT_EQ(Code, 0);
  EXPECT_GE(Points, 20);
  EXPECT_EQ(InUse, 0) << "of " << Points << " output points";
}

// The pendulum generated and built by vxinput (g++), its user unit counting
// the entries into its kinematics, forces and message routines and those
// that found the upper state in use; written to the notes file at unload.
const fs::path& CountingPendulum() {
  static TTempFolder Root;
  static fs::path Folder;
  if (!Folder.empty()) return Folder;
  Folder = Root.Path / "vpend";
  const std::string Text =
      ReadAll(fs::path(VX_SOURCE_ROOT) / "examples" / "pendulum" / "input.dat");
  if (!GenerateModelLibrary(Folder, Text)) return Folder;
  std::string U = ReadUserUnit(Folder, false);
  const std::string Notes = (Folder / "entries.txt").string();
  const std::string Check = "\n  VxEntry();";
  EXPECT_TRUE(InsertAfter(U, "void UserCalc(", "WhatDo = NOTHING;", Check));
  EXPECT_TRUE(InsertAfter(U, "void TimeFuncCalc(", "_ = _PzAll[SubIndx[_isubs-1]-1];", Check));
  EXPECT_TRUE(InsertAfter(U, "void ForceFuncCalc(", "_ = _PzAll[SubIndx[_isubs-1]-1];", Check));
  const size_t At = U.find("void TimeFuncCalc(");
  EXPECT_NE(At, std::string::npos);
  if (At == std::string::npos) return Folder;
  U.insert(At, R"(
#include <cstdio>
static long VxEntries = 0, VxInUse = 0;
static void VxEntry() {
  unsigned Lo = 0, Hi = 0;
  __asm__ volatile("xgetbv" : "=a"(Lo), "=d"(Hi) : "c"(1));
  ++VxEntries;
  if (Lo & 0x44) ++VxInUse;
}
struct TVxEntryReport {
  ~TVxEntryReport() {
    if (std::FILE* f = std::fopen(")" +
                   Notes + R"(", "w")) {
      std::fprintf(f, "%ld %ld\n", VxEntries, VxInUse);
      std::fclose(f);
    }
  }
};
static TVxEntryReport VxEntryReport;
)");
  EXPECT_TRUE(WriteUserUnit(Folder, false, U));
  fs::remove(Folder / "VxTask.so");
  const TProcessResult R = RunModelInput(Folder, {"/C", "/L1"});
  EXPECT_TRUE(R.Ok() && fs::exists(Folder / "VxTask.so")) << ReadAll(Folder / "wCompile.er");
  return Folder;
}

// Sets an environment variable for the programs this process starts and
// puts it back afterwards.
class TEnvironment {
 public:
  void Set(const char* Name, const std::string& Value) {
    const char* Old = std::getenv(Name);
    Saved.push_back({Name, Old ? std::optional<std::string>(Old) : std::nullopt});
    setenv(Name, Value.c_str(), 1);
  }
  ~TEnvironment() {
    for (auto It = Saved.rbegin(); It != Saved.rend(); ++It) {
      if (It->second)
        setenv(It->first.c_str(), It->second->c_str(), 1);
      else
        unsetenv(It->first.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> Saved;
};

TEST_F(VectorStateRunTest, EveryLibraryEntryOfVxSimulFindsTheUpperStateClear) {
  SKIP_WITHOUT_IN_USE_BITMAP();
  const fs::path& F = CountingPendulum();
  ASSERT_TRUE(fs::exists(F / "VxTask.so"));
  const struct {
    const char* Name;
    std::vector<std::string> Switches;
  } Rows[] = {
      {"batch", {"/B", "/Xrun"}},
      // The main window's silent run: on an X display when there is one
      // (whose platform leaves the state in use by itself), else offscreen.
      {"window", {"/S", "/Xrun"}},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    std::ofstream(F / "last.icf") << "icf\nwith integr;\n  tout = 0.5; step = 0.01; method = bdf;\n"
                                  << "with end;\n";
    fs::remove(F / "entries.txt");
    TEnvironment Env;
    Env.Set("LD_PRELOAD", (fs::path(VX_BINDING_TESTLIB_DIR) / "tl_vector_dirt.so").string());
    // A sanitizer runtime need not come first among the libraries here.
    const char* Asan = std::getenv("ASAN_OPTIONS");
    Env.Set("ASAN_OPTIONS", std::string(Asan ? Asan : "") + ":verify_asan_link_order=0");
    if (std::string(Row.Name) == "window" && std::getenv("DISPLAY"))
      Env.Set("QT_QPA_PLATFORM", "xcb");
    std::vector<std::string> Args{F.string()};
    Args.insert(Args.end(), Row.Switches.begin(), Row.Switches.end());
    Args.push_back("/F" + (F.parent_path() / "vpend.sim.log").string());
    const TProcessResult R =
        RunAndCapture((fs::path(VX_BUILD_ROOT) / "bin" / "vxsimul").string(), Args, {}, 120000);
    ASSERT_TRUE(R.Ok()) << R.Output << ReadAll(F.parent_path() / "vpend.sim.log");
    std::ifstream In(F / "entries.txt");
    long Entries = -1, InUse = -1;
    ASSERT_TRUE(In >> Entries >> InUse) << "no entries noted";
    // Messages, kinematics and forces of 50 output points at least.
    EXPECT_GT(Entries, 150);
    EXPECT_EQ(InUse, 0) << "of " << Entries << " entries";
  }
}

}  // namespace
