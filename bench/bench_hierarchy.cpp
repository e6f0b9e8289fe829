// Reading hierarchy files of many criteria, as an optimisation project's
// optimum.ahp is read when the project opens:
//   BM_ReadHierarchy/<n>: a goal with n automatic leaves below it, each
//     with its scale list, the goal with its n weights (goal: 50,000 read
//     in under 1 s);
//   BM_ReadHierarchyLinkedLevels/<k>: three levels of k criteria below the
//     goal, each criterion linked to all k of the level above (k = 1000:
//     a file of some 10 MB);
//   BM_OpenOptimumProject/<n>: an optimisation project whose hierarchy is
//     the file of n leaves, opened as the program opens it;
//   BM_OpenOptimumProjectWindow/<n>: the same project opened in its window,
//     shown on its page "Целевая функция" with the hierarchy's editor (the
//     offscreen platform unless another is set).
// The files are written once per size by the hierarchy itself.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <QApplication>
#include <QTabWidget>
#include <cstdlib>

#include <filesystem>
#include <map>
#include <string>

#include "foundation/LangTable.h"
#include "optimisation/hierarchy/Hierarchy.h"
#include "optimisation/hierarchy/ui/HierarchyEditorInstall.h"
#include "optimisation/project/OptimumCalculation.h"
#include "optimisation/project/ui/OptMainForm.h"

namespace fs = std::filesystem;

namespace {

// The folder of the benchmark's files, removed at the end of the program.
struct TBenchFolder {
  fs::path Path = fs::temp_directory_path() / "vx_bench_hierarchy" / std::to_string(::getpid());
  TBenchFolder() {
    fs::create_directories(Path);
    LoadStringTableFrom(fs::path(VX_SOURCE_ROOT) / "lang" / "vx.rsc");
  }
  ~TBenchFolder() {
    std::error_code Ec;
    fs::remove_all(Path, Ec);
  }
};

const fs::path& BenchFolder() {
  static const TBenchFolder F;
  return F.Path;
}

// A goal with N leaves (one level) or Levels levels of N criteria, each
// criterion linked to every criterion of the level above.
void Build(TnewAHPHierarchy& H, int32_t Levels, int32_t N) {
  H.Root()->SetName("Goal");
  std::vector<TnewHierarchicalNode*> Above = {H.Root()};
  for (int32_t l = 1; l <= Levels; ++l) {
    TnewHierarchicalLevel* L = H.AddLevel();
    std::vector<TnewHierarchicalNode*> Here;
    for (int32_t i = 0; i < N; ++i) {
      auto* C = new TnewHierarchicalNode(&H, L);
      // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on a
      // literal put in front of a number's text at -O3.
      std::string Name = "L";
      Name += std::to_string(l);
      Name += 'C';
      Name += std::to_string(i);
      C->SetName(Name);
      for (TnewHierarchicalNode* P : Above) P->Link(C);
      Here.push_back(C);
    }
    Above = std::move(Here);
  }
  H.SyncExpertOpinions();
}

const fs::path& FileOf(int32_t Levels, int32_t N) {
  static std::map<std::pair<int32_t, int32_t>, fs::path> Files;
  fs::path& F = Files[{Levels, N}];
  if (F.empty()) {
    std::string Name = "h";
    Name += std::to_string(Levels);
    Name += '_';
    Name += std::to_string(N);
    F = BenchFolder() / (Name + ".ahp");
    TnewAHPHierarchy H;
    Build(H, Levels, N);
    H.SaveToFile(F.string());
  }
  return F;
}

void Read(benchmark::State& State, int32_t Levels, int32_t N) {
  const fs::path& F = FileOf(Levels, N);
  for (auto _ : State) {
    TnewAHPHierarchy H;
    if (!H.LoadFromFile(F.string())) State.SkipWithError("the file did not read whole");
    benchmark::DoNotOptimize(H.Root());
  }
  State.counters["criteria"] = double(Levels) * double(N) + 1;
  State.counters["MB"] = double(fs::file_size(F)) / 1e6;
}

void BM_ReadHierarchy(benchmark::State& State) { Read(State, 1, int32_t(State.range(0))); }
BENCHMARK(BM_ReadHierarchy)
    ->Arg(5000)
    ->Arg(20000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_ReadHierarchyLinkedLevels(benchmark::State& State) {
  Read(State, 3, int32_t(State.range(0)));
}
BENCHMARK(BM_ReadHierarchyLinkedLevels)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The folder of a saved optimisation project whose hierarchy has N leaves;
// empty when it cannot be saved.
fs::path ProjectOf(int32_t N) {
  std::string Name = "opt";
  Name += std::to_string(N);
  const fs::path Folder = BenchFolder() / Name;
  if (!fs::exists(Folder / "optimum.opt")) {
    fs::create_directories(Folder);
    TOptimumCalculation P;
    P.SetProjectFolder(Folder);
    P.PrepareHierarchy();
    Build(P.Hierarchy, 1, N);
    if (!P.SaveProject()) return {};
  }
  return Folder;
}

void BM_OpenOptimumProject(benchmark::State& State) {
  const int32_t N = int32_t(State.range(0));
  const fs::path Folder = ProjectOf(N);
  if (Folder.empty()) {
    State.SkipWithError("the project cannot be saved");
    return;
  }
  for (auto _ : State) {
    TOptimumCalculation P;
    if (!P.OpenProject(Folder)) State.SkipWithError("the project did not open");
    benchmark::DoNotOptimize(P.Hierarchy.Root());
  }
  State.counters["criteria"] = double(N) + 1;
}
BENCHMARK(BM_OpenOptimumProject)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenOptimumProjectWindow(benchmark::State& State) {
  const int32_t N = int32_t(State.range(0));
  const fs::path Folder = ProjectOf(N);
  if (Folder.empty()) {
    State.SkipWithError("the project cannot be saved");
    return;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int Argc = 1;
  static char Name[] = "bench_hierarchy";
  static char* Argv[] = {Name, nullptr};
  if (!QApplication::instance()) new QApplication(Argc, Argv);
  InstallHierarchyEditor();
  for (auto _ : State) {
    TFormOptMain* W = OpenOptProjectWindow(Folder.string());
    if (W == nullptr) {
      State.SkipWithError("the project did not open");
      return;
    }
    W->show();
    W->PageControlMain->setCurrentWidget(W->tsAHP);
    QApplication::processEvents();
    delete W;
  }
  State.counters["criteria"] = double(N) + 1;
}
BENCHMARK(BM_OpenOptimumProjectWindow)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
