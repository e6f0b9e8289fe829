// The open-object dialog's scan of a folder tree of 5,000 folders with 200
// model folders, against a plain recursive walk of the same tree in the same
// run (the goal: the scan within twice the walk, in Release).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "apps/common/ui/OpenFrm.h"

namespace fs = std::filesystem;

namespace {

QApplication& App() {
  static int Argc = 1;
  static char Name[] = "bench_open_form";
  static char* Argv[] = {Name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QApplication A(Argc, Argv);
  return A;
}

// 50 folders of 9 folders of 10 folders (5,000 in all); two leaves in every
// 45 hold the model library (200 model folders).
// A folder name of one letter and a number.
std::string BenchOpenFormPart(char Letter, int N) {
  std::string Part(1, Letter);
  Part += std::to_string(N);
  return Part;
}

struct TTree {
  fs::path Root;
  TTree() {
    Root = fs::temp_directory_path() / ("vx_bench_open_form_" + std::to_string(getpid()));
    fs::remove_all(Root);
    int leaf = 0;
    for (int a = 0; a < 50; ++a)
      for (int b = 0; b < 9; ++b)
        for (int c = 0; c < 10; ++c, ++leaf) {
          const fs::path d = Root / BenchOpenFormPart('a', a) / BenchOpenFormPart('b', b) /
                             BenchOpenFormPart('c', c);
          fs::create_directories(d);
          std::ofstream(d / "input.dat") << "x";
          if (leaf % 45 < 2) std::ofstream(d / "VxTask.so") << "x";
        }
  }
  ~TTree() { fs::remove_all(Root); }
};

const TTree& Tree() {
  static TTree T;
  return T;
}

void BM_PlainWalk(benchmark::State& State) {
  const fs::path root = Tree().Root;
  for (auto _ : State) {
    int64_t dirs = 0, found = 0;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
      if (e.is_directory())
        ++dirs;
      else if (e.path().filename() == "VxTask.so")
        ++found;
    }
    if (dirs != 5000 || found != 200) State.SkipWithError("unexpected tree");
    benchmark::DoNotOptimize(dirs);
  }
}
BENCHMARK(BM_PlainWalk)->Unit(benchmark::kMillisecond);

void BM_OpenFormScan(benchmark::State& State) {
  App();
  const QString root = QString::fromStdString(Tree().Root.string());
  TOpenForm form;
  form.FileMask = "VxTask.so";
  form.show();
  form.Folder = root;
  for (auto _ : State) {
    form.Scan();
    if (form.DirCount() != 5000 || form.FileCount() != 200) State.SkipWithError("unexpected scan");
  }
  State.counters["objects"] = form.tvObjects->topLevelItem(0)->childCount();
}
BENCHMARK(BM_OpenFormScan)->Unit(benchmark::kMillisecond);

}  // namespace
