// The calculation server's pool: 32 pendulum experiments of 5 s each (the
// library generated and built by vxinput at set-up) computed by separate
// vxsimul processes at 1 and at 4 parallel runs. On an idle machine of 4
// cores the second takes well under half the time of the first.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/BenchModels.h"
#include "foundation/LangTable.h"
#include "multivariant/NetJob.h"
#include "platform/Process.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t Experiments = 32;

// The job folder with the family "pend": the built pendulum, a run of 5 s
// and one parameter file per experiment; empty when vxinput failed.
const fs::path& JobFolder(std::string& Error) {
  static fs::path Folder;
  static std::string Failure;
  if (!Folder.empty() || !Failure.empty()) {
    Error = Failure;
    return Folder;
  }
  const fs::path Root = fs::temp_directory_path() / "vx_bench_cserver";
  const fs::path Pend = Root / "pend";
  fs::remove_all(Root);
  fs::create_directories(Pend);
  fs::copy_file(fs::path(VX_SOURCE_ROOT) / "examples" / "pendulum" / "input.dat",
                Pend / "input.dat");
  Failure = Error = GenerateBenchLibrary(Pend, "the pendulum");
  if (!Failure.empty()) return Folder;
  std::ofstream(Pend / "pend.icf") << "icf\nwith integr;\n"
                                      "tout = 5; step = 0.01; error = 1e-6; method = bdf;\n"
                                      "with end;\n";
  TNetJob Job;
  TNetJobModel M;
  M.CmdLine = "vxsimul pend /s /cpend.icf  /fvxoutput.txt /b";
  M.ModelDir = Pend.string() + "/";
  M.InFiles = {"VxTask.so", "input.dat", "pend.icf"};
  M.OutFiles = {"vxoutput.txt"};
  Job.Models = {M};
  std::ofstream(Root / "netjob.txt", std::ios::binary) << NetJobText(Job);
  Folder = Root;
  return Folder;
}

void BM_ServerPool(benchmark::State& State) {
  LoadStringTableFrom(fs::path(VX_SOURCE_ROOT) / "lang" / "vx.rsc");
  std::string Error;
  const fs::path& Root = JobFolder(Error);
  if (Root.empty()) {
    State.SkipWithError(Error.c_str());
    return;
  }
  TServerOptions O;
  O.JobFile = Root / "netjob.txt";
  O.SimulProgram = VX_VXSIMUL_BIN;
  O.Jobs = int32_t(State.range(0));
  for (auto _ : State) {
    State.PauseTiming();
    for (int32_t n = 1; n <= Experiments; ++n) {
      fs::remove(Root / "pend" / (std::to_string(n) + ".txt"));
      std::ofstream(Root / "pend" / (std::to_string(n) + ".par"), std::ios::binary)
          << "par\r\nl = " << 0.25 + 0.125 * n << "\r\n";
    }
    State.ResumeTiming();
    if (RunCalculationServer(O, [](const std::string&) {}) != 0) {
      State.SkipWithError("an experiment failed");
      break;
    }
  }
  State.counters["experiments"] = Experiments;
}
BENCHMARK(BM_ServerPool)->Arg(1)->Arg(4)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace
