// The recording of a variable list: BM_WriteRecord appends the row of one
// output point of 50 variables to the list's row file. The values come from
// a value hook that returns a number at once, so that the time is the
// list's own (the evaluation of variables is BM_GetVariableValue).
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>
#include <string>

#include "sim/variables/VariableList.h"

namespace fs = std::filesystem;

namespace {

void BM_WriteRecord(benchmark::State& State) {
  const fs::path Folder = fs::temp_directory_path() / ("vx-bench-list-" + std::to_string(getpid()));
  fs::create_directories(Folder);
  SetVariableValueHook([](TVariableInfo& I) { return I.IElem * 0.25; });
  {
    TVariableList L;
    for (int32_t k = 1; k <= 50; ++k) {
      auto* I = new TVariableInfo;
      I->Name = "v" + std::to_string(k);
      I->IElem = k;
      AddVariableToPage(*L.Pages.back(), I);
    }
    L.SetFileName((Folder / "bench.var").string());
    if (!L.BeginRecording(false)) State.SkipWithError("the row file cannot be created");
    double t = 0;
    for (auto _ : State) {
      L.WriteRecord(t);
      t += 0.01;
    }
    L.EndRecording();
  }
  SetVariableValueHook(nullptr);
  std::error_code Ec;
  fs::remove_all(Folder, Ec);
}
BENCHMARK(BM_WriteRecord);

}  // namespace
