// Scratch folders and working files that two programs can meet in: two
// syntheses of models side by side share their parent's VxTmp, two builds of
// one model its .vxbuild, two runs of one model its recordings. Each pair is
// run at once, as real programs, and must leave what the same two runs
// leave one after the other.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "modellib/tests/harness/LibHarness.h"
#include "platform/Process.h"
#include "platform/tests/support/FileText.h"

namespace fs = std::filesystem;

namespace shared_scratch {

fs::path Program(const std::string& Name) { return fs::path(VX_BUILD_ROOT) / "bin" / Name; }

void CopyExample(const std::string& Name, const fs::path& To) {
  fs::create_directories(To);
  fs::copy(fs::path(VX_SOURCE_ROOT) / "examples" / Name, To, fs::copy_options::recursive);
}

struct TJob {
  std::string Program;
  std::vector<std::string> Args;
};

// Runs the jobs at once (Together) or one after the other; their results.
std::vector<TProcessResult> RunJobs(const std::vector<TJob>& Jobs, const fs::path& Logs,
                                    bool Together) {
  std::vector<TProcessResult> R(Jobs.size());
  auto Run = [&](size_t i) {
    R[i] = RunAndWait(Program(Jobs[i].Program).string(), Jobs[i].Args, {},
                      Logs / ("job" + std::to_string(i) + ".out"), 600000);
  };
  if (!Together) {
    for (size_t i = 0; i < Jobs.size(); ++i) Run(i);
    return R;
  }
  std::vector<std::thread> Threads;
  for (size_t i = 0; i < Jobs.size(); ++i) Threads.emplace_back(Run, i);
  for (std::thread& T : Threads) T.join();
  return R;
}

// The files below Root whose extension is one of Kinds (or whose name is),
// by their path relative to Root.
std::map<std::string, std::string> Snapshot(const fs::path& Root,
                                            const std::vector<std::string>& Kinds) {
  std::map<std::string, std::string> Files;
  for (const auto& E : fs::recursive_directory_iterator(Root)) {
    if (!E.is_regular_file()) continue;
    const fs::path& P = E.path();
    for (const std::string& K : Kinds)
      if (P.extension() == K || P.filename() == K) {
        Files[fs::relative(P, Root).string()] = ReadAll(P);
        break;
      }
  }
  return Files;
}

struct TCase {
  const char* Name;
  // Makes the model folders below Root (the same for both layouts) and
  // names the two jobs.
  std::function<std::vector<TJob>(const fs::path& Root)> Layout;
  // The files compared between the two layouts.
  std::vector<std::string> Compared;
  // Files that must exist afterwards, and scratch that must not.
  std::vector<std::string> Present, Absent;
};

// A model built before the pair runs: built once beside the layouts'
// folders, then copied into Root for each layout.
fs::path BuiltExample(const std::string& Name, const fs::path& Root) {
  const fs::path Built = Root.parent_path() / ("built-" + Name);
  if (!fs::exists(Built / "VxTask.so")) {
    CopyExample(Name, Built);
    const TProcessResult R = RunAndWait(Program("vxinput").string(),
                                        {Built.string(), "/G", "/C", "/L1"}, {}, {}, 600000);
    EXPECT_TRUE(R.Ok()) << "building " << Built;
  }
  const fs::path D = Root / Name;
  fs::copy(Built, D, fs::copy_options::recursive);
  return D;
}

}  // namespace shared_scratch

using namespace shared_scratch;

TEST(SharedScratch, TwoProgramsAtOnceLeaveWhatTheyLeaveOneAfterTheOther) {
  const std::vector<std::string> Sources = {".cpp",        ".hpp",         ".units",
                                            "integer.txt", "MassIndx.txt", "input.dat"};
  const TCase Cases[] = {
      {"two syntheses of models side by side (the parent's VxTmp)",
       [](const fs::path& Root) {
         // The direct method: its per-body files in VxTmp are what two runs
         // side by side wrote over each other.
         CopyExample("chain12", Root / "chain12");
         CopyExample("chain8", Root / "chain8");
         return std::vector<TJob>{
             {"vxinput", {(Root / "chain12").string(), "/G", "/M0", "/C", "/L1"}},
             {"vxinput", {(Root / "chain8").string(), "/G", "/M0", "/C", "/L1"}}};
       },
       Sources,
       {"chain12/VxTask.so", "chain8/VxTask.so"},
       {"VxTmp"}},
      {"two builds of one model (its .vxbuild)",
       [](const fs::path& Root) {
         CopyExample("chain8", Root / "chain8");
         const std::string D = (Root / "chain8").string();
         return std::vector<TJob>{{"vxinput", {D, "/G", "/C", "/L1"}},
                                  {"vxinput", {D, "/G", "/C", "/L1"}}};
       },
       Sources,
       {"chain8/VxTask.so"},
       {"VxTmp", "chain8/.vxbuild"}},
      {"two runs of one model (its recordings)",
       [](const fs::path& Root) {
         const std::string D = BuiltExample("pendulum", Root).string();
         return std::vector<TJob>{{"vxsimul", {D, "/B", "/Xrun"}}, {"vxsimul", {D, "/B", "/Xrun"}}};
       },
       {".tgr", ".sgr", ".xva", ".xvp", ".xvr"},
       {},
       {}},
  };
  const THarnessTempFolder Temp("vx-shared-scratch");
  int n = 0;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const fs::path Alone = Temp.Path() / (std::to_string(n) + "-alone");
    const fs::path Both = Temp.Path() / (std::to_string(n) + "-both");
    ++n;
    std::map<std::string, std::string> Expected, Got;
    for (const fs::path& Root : {Alone, Both}) {
      fs::create_directories(Root);
      const std::vector<TJob> Jobs = C.Layout(Root);
      const std::vector<TProcessResult> R = RunJobs(Jobs, Root, Root == Both);
      for (size_t i = 0; i < R.size(); ++i)
        EXPECT_TRUE(R[i].Ok()) << "job " << i << " in " << Root << ":\n"
                               << ReadAll(Root / ("job" + std::to_string(i) + ".out"));
      for (const std::string& P : C.Present) EXPECT_TRUE(fs::exists(Root / P)) << Root / P;
      for (const std::string& A : C.Absent) EXPECT_FALSE(fs::exists(Root / A)) << Root / A;
      (Root == Both ? Got : Expected) = Snapshot(Root, C.Compared);
    }
    EXPECT_FALSE(Expected.empty());
    for (const auto& [File, Bytes] : Expected) {
      ASSERT_TRUE(Got.count(File)) << File << " is missing after the runs at once";
      EXPECT_TRUE(Got.at(File) == Bytes) << File << " differs from the runs one after the other";
    }
    EXPECT_EQ(Got.size(), Expected.size());
  }
}
