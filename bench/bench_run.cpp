// One integration run of an example model: opened once, run for 5 s of model
// time per iteration with the BDF method, recording off. The pendulum runs
// with its built-in bodies; chain8 with the model library that vxinput
// generates and g++ builds at set-up, as a user's batch run would.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "elementbase/MessageLog.h"
#include "model/Joints.h"
#include "platform/Process.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimBuild.h"
#include "sim/binding/SimRun.h"
#include "sim/binding/SimServices.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/RunState.h"

namespace fs = std::filesystem;

namespace {

// A fresh copy of examples/<Example> in a temporary folder.
fs::path CopyExample(const std::string& Example) {
  const fs::path folder = fs::temp_directory_path() / ("vx_bench_run_" + Example);
  fs::remove_all(folder);
  fs::create_directories(folder);
  fs::copy_file(fs::path(VX_SOURCE_ROOT) / "examples" / Example / "input.dat",
                folder / "input.dat");
  return folder;
}

// Opens the folder, runs 5 s with outputs every 0.01 s at tolerance 1e-6 per
// iteration, and closes the model.
void RunFiveSeconds(benchmark::State& State, const fs::path& Folder) {
  BatchMode = 1;
  if (!MainObject.OpenModelFolder(Folder)) {
    State.SkipWithError("the model does not open");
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
  // The accepted steps of the last run, to read the time per step.
  State.counters["steps"] = double(RunState.AcceptedSteps);
  MainObject.CloseModel();
  fs::remove_all(Folder);
}

void Install() {
  InstallJointServices();
  InstallSimulationServices();
  InstallModelEvaluation();
}

void BM_PendulumRun5s(benchmark::State& State) {
  Install();
  RunFiveSeconds(State, CopyExample("pendulum"));
}
BENCHMARK(BM_PendulumRun5s)->Name("BM_PendulumRun5s/BDF")->Unit(benchmark::kMillisecond);

void BM_Chain8Run5s(benchmark::State& State) {
  Install();
  const fs::path folder = CopyExample("chain8");
  const TProcessResult R =
      RunAndCapture(VX_VXINPUT_BIN, {folder.string(), "/G", "/C", "/L1"}, {}, 600000);
  if (!R.Ok() || !fs::exists(folder / "VxTask.so")) {
    State.SkipWithError(("vxinput did not build chain8: " + R.Output).c_str());
    return;
  }
  RunFiveSeconds(State, folder);
}
BENCHMARK(BM_Chain8Run5s)->Name("BM_Chain8Run5s/BDF")->Unit(benchmark::kMillisecond);

}  // namespace
