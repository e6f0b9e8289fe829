// The cost of a variable's value at the current state against the cost of an
// output step of a run: chain8 with the model library that vxinput generates
// and g++ builds at set-up, opened once. BM_GetVariableValue/<kind> evaluates
// one variable per iteration (a coordinate, the velocity of a point of the
// last link against the ground, the force of a spring hung from the ground to
// the last link, which the chain carries for this benchmark only);
// BM_Chain8Run5s/BDF runs the plain chain 5 s with 500 output steps, so that
// one output step costs its time / 500 and 100 variables per output step
// cost 100 times a value.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "bench/BenchModels.h"
#include "elementbase/MessageLog.h"
#include "model/Joints.h"
#include "platform/Process.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimBuild.h"
#include "sim/binding/SimRun.h"
#include "sim/binding/SimServices.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/RunState.h"
#include "sim/varmodel/VariableServices.h"

namespace fs = std::filesystem;

namespace {

// A spring from the ground to the end of the last link.
const char* const Spring =
    "with bfrc; name=\"spring\"; type=linear; bd1=\"Base0\"; bd2=\"link8\"; \n"
    "  ro1x=1; ro2z=-0.25; argument=x; \n  k=50; x0=0.5; \n";

// chain8 (with the spring when WithSpring) generated and built once; empty
// when vxinput failed (its output in Error).
fs::path BuildChain(bool WithSpring, std::string& Error) {
  const std::string Name = WithSpring ? "chain8_spring" : "chain8";
  const fs::path Folder = fs::temp_directory_path() / ("vx_bench_variables_" + Name);
  fs::remove_all(Folder);
  fs::create_directories(Folder);
  std::ifstream In(fs::path(VX_SOURCE_ROOT) / "examples/chain8/input.dat", std::ios::binary);
  std::string Text(std::istreambuf_iterator<char>(In), {});
  if (WithSpring) Text.insert(Text.rfind("with end;"), Spring);
  std::ofstream(Folder / "input.dat", std::ios::binary) << Text;
  Error = GenerateBenchLibrary(Folder, Name);
  if (Error.empty()) return Folder;
  return {};
}

const fs::path& Chain(bool WithSpring, std::string& Error) {
  static fs::path Folders[2];
  static std::string Failures[2];
  const int k = WithSpring ? 1 : 0;
  if (Folders[k].empty() && Failures[k].empty()) Folders[k] = BuildChain(WithSpring, Failures[k]);
  Error = Failures[k];
  return Folders[k];
}

void Install() {
  BatchMode = 1;
  InstallJointServices();
  InstallSimulationServices();
  InstallModelEvaluation();
  InstallVariableServices();
}

// Fresh: the bodies' kinematics are recomputed for every value, as for the
// first variable after a step; otherwise the variables of one output step
// share them.
void BM_GetVariableValue(benchmark::State& State, int32_t Kind, bool Fresh = false) {
  Install();
  std::string Error;
  const fs::path& Folder = Chain(true, Error);
  if (Folder.empty() || !MainObject.OpenModelFolder(Folder)) {
    State.SkipWithError(Error.empty() ? "the model does not open" : Error.c_str());
    return;
  }
  TVariableInfo I;
  I.Kind = Kind;
  I.IElem = Kind == 0 ? 8 : Kind == 11 ? 8 : 1;
  I.LocType = Kind == 11 ? 1 : 0;
  I.Component = Kind == 8 ? 3 : 0;
  I.Point1 = {0, 0, -0.25};
  TVector3 V;
  double Sum = 0;
  for (auto _ : State) {
    if (Fresh) MainObject.UpdateSubsystems();
    Sum += GetVariableValue(I, V);
    benchmark::DoNotOptimize(Sum);
  }
  MainObject.CloseModel();
}
BENCHMARK_CAPTURE(BM_GetVariableValue, coordinate, 0)->Name("BM_GetVariableValue/coordinate");
BENCHMARK_CAPTURE(BM_GetVariableValue, rellin, 11)->Name("BM_GetVariableValue/rellin");
BENCHMARK_CAPTURE(BM_GetVariableValue, rellin_fresh, 11, true)
    ->Name("BM_GetVariableValue/rellin_fresh");
BENCHMARK_CAPTURE(BM_GetVariableValue, bipolar, 8)->Name("BM_GetVariableValue/bipolar");

void BM_Chain8Run5s(benchmark::State& State) {
  Install();
  std::string Error;
  const fs::path& Folder = Chain(false, Error);
  if (Folder.empty() || !MainObject.OpenModelFolder(Folder)) {
    State.SkipWithError(Error.empty() ? "the model does not open" : Error.c_str());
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
  // 500 output steps per run; the accepted steps of the last run.
  State.counters["output_steps"] = 500;
  State.counters["steps"] = double(RunState.AcceptedSteps);
  MainObject.CloseModel();
}
BENCHMARK(BM_Chain8Run5s)->Name("BM_Chain8Run5s/BDF")->Unit(benchmark::kMillisecond);

}  // namespace
