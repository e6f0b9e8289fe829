// One integration run of an example model: opened once, run for 5 s of model
// time per iteration with the BDF method, recording off.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "elementbase/MessageLog.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimBuild.h"
#include "sim/binding/SimRun.h"
#include "sim/binding/SimServices.h"
#include "sim/solvers/IntegrationSettings.h"

namespace {

void BM_PendulumRun5s(benchmark::State& State) {
  BatchMode = 1;
  InstallSimulationServices();
  InstallModelEvaluation();
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / "vx_bench_run_pendulum";
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(
      std::filesystem::path(VX_SOURCE_ROOT) / "examples" / "pendulum" / "input.dat",
      folder / "input.dat", std::filesystem::copy_options::overwrite_existing);
  if (!MainObject.OpenModelFolder(folder)) {
    State.SkipWithError("the pendulum does not open");
    return;
  }
  IntegrationSettings.Method = MethodBDF;
  IntegrationSettings.EndTime = 5;
  IntegrationSettings.OutputStep = 0.01;
  IntegrationSettings.Tolerance = 1e-6;
  for (auto _ : State) {
    if (RunOpenModel(0) != 0) {
      State.SkipWithError("the run failed");
      break;
    }
  }
  MainObject.CloseModel();
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_PendulumRun5s)->Name("BM_PendulumRun5s/BDF")->Unit(benchmark::kMillisecond);

}  // namespace
