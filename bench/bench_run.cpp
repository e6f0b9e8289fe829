// One integration run of an example model: opened once, run for 5 s of model
// time per iteration with BDF, ABM or Park, recording off. The pendulum runs
// with its built-in bodies; chain8 with the model library that vxinput
// generates and g++ builds at set-up, as a user's batch run would. Beside
// them, the floating-point check that follows every call into a library.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <filesystem>
#include <memory>
#include <string>

#include "bench/BenchModels.h"
#include "elementbase/MessageLog.h"
#include "model/Joints.h"
#include "platform/Process.h"
#include "sim/binding/ChainAccuracy.h"
#include "sim/binding/LibraryGuard.h"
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

// Opens the folder, runs 5 s with outputs every 0.01 s by Method at
// Tolerance per iteration, and closes the model. A batch run, or one as a
// window starts it (Interactive: keys read after every step).
void RunFiveSeconds(benchmark::State& State, const fs::path& Folder, int32_t Method = MethodBDF,
                    double Tolerance = 1e-6, bool Remove = true, bool Interactive = false) {
  BatchMode = Interactive ? 0 : 1;
  if (!MainObject.OpenModelFolder(Folder)) {
    State.SkipWithError("the model does not open");
    return;
  }
  IntegrationSettings.Method = Method;
  IntegrationSettings.EndTime = 5;
  IntegrationSettings.OutputStep = 0.01;
  IntegrationSettings.Tolerance = Tolerance;
  const uint32_t CallsBefore = LibraryCallCount;
  for (auto _ : State) {
    if (RunOpenModel(0) != 0) {
      State.SkipWithError("the run failed");
      break;
    }
  }
  // The accepted steps of the last run, to read the time per step.
  State.counters["steps"] = double(RunState.AcceptedSteps);
  // Calls into the model library per run.
  State.counters["calls"] = double(LibraryCallCount - CallsBefore) / double(State.iterations());
  // The tolerance beside the time: runs compare at equal accuracy only.
  State.counters["tolerance"] = Tolerance;
  MainObject.CloseModel();
  if (Remove) fs::remove_all(Folder);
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

// chain8 generated and built once for the three methods; empty when vxinput
// failed (its output in Error).
const fs::path& Chain8(std::string& Error) {
  static fs::path Folder;
  static std::string Failure;
  if (Folder.empty() && Failure.empty()) {
    const fs::path folder = CopyExample("chain8");
    Failure = GenerateBenchLibrary(folder, "chain8");
    if (Failure.empty()) Folder = folder;
  }
  Error = Failure;
  return Folder;
}

void BM_Chain8Run5s(benchmark::State& State, int32_t Method, double Tolerance,
                    bool Interactive = false) {
  Install();
  std::string error;
  const fs::path& folder = Chain8(error);
  if (folder.empty()) {
    State.SkipWithError(error.c_str());
    return;
  }
  RunFiveSeconds(State, folder, Method, Tolerance, false, Interactive);
  BatchMode = 1;
}
// Each method at the tolerance whose joint angles stay within 1e-6 of the
// exact motion over 5 s on the 8-rod planar chain of bench_chain (whose
// counters show the error): ABM at 1e-3 (chain8's accuracy test checks it
// too), BDF at 1e-6 and Park, a method of low order, at 1e-11 (1e-5 leaves
// an error of 1e-2 rad there).
BENCHMARK_CAPTURE(BM_Chain8Run5s, ABM, MethodABM, ChainAbmTolerance)
    ->Name("BM_Chain8Run5s/ABM")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Chain8Run5s, BDF, MethodBDF, 1e-6)
    ->Name("BM_Chain8Run5s/BDF")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Chain8Run5s, Park, MethodPark, 1e-11)
    ->Name("BM_Chain8Run5s/Park")
    ->Unit(benchmark::kMillisecond);

// The BDF run as a window starts it: the application object of Qt in this
// thread (the run lets the events run between steps) and the keys read
// after every step.
void BM_Chain8Run5sWindow(benchmark::State& State) {
  static int Argc = 1;
  static char Name[] = "bench_run";
  static char* Argv[] = {Name, nullptr};
  const auto App = std::make_unique<QCoreApplication>(Argc, Argv);
  BM_Chain8Run5s(State, MethodBDF, 1e-6, true);
}
BENCHMARK(BM_Chain8Run5sWindow)->Name("BM_Chain8Run5s/BDF/window")->Unit(benchmark::kMillisecond);

// The floating-point check after a call into a model library: in full (both
// control words read and compared, as on the first calls after a load), and
// on average over the calls after those (the x87 word compared and the SSE
// register loaded; read in full on every 64th call). Their cost per call
// times the calls of a run (counter "calls" of the runs above) is the check's
// share of a run.
void BM_FloatControlCheck(benchmark::State& State) {
  int64_t Changed = 0;
  for (auto _ : State) {
    Changed += !(ReadFloatControl() == ProgramFloatControl);
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(Changed);
}
BENCHMARK(BM_FloatControlCheck)->Name("BM_FloatControlCheck/full");

void BM_FloatControlCheckAfterCall(benchmark::State& State) {
  LibraryCallCount = FullyCheckedCalls;
  // The settings do not change here, so no subsystem is named.
  for (auto _ : State) CheckFloatControlAfterCall(nullptr, meAllCalc);
}
BENCHMARK(BM_FloatControlCheckAfterCall)->Name("BM_FloatControlCheck/after-call");

}  // namespace
