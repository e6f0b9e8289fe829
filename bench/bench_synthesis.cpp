// Speed of one synthesis run by the direct method on an n-link chain (the
// library source writer replaced by a no-op, so only the equations count).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "elementbase/MessageLog.h"
#include "input/synthesis/SynthesisDriver.h"
#include "model/Joints.h"
#include "model/ModelFile.h"
#include "model/VXObject.h"
#include "model/tests/ChainModel.h"

namespace fs = std::filesystem;

static void BM_SynthesizeChain(benchmark::State& State) {
  InstallJointServices();
  BatchMode = 1;
  const int N = int(State.range(0));
  // The process id keeps two benchmark processes running at once out of each other's folder.
  const fs::path Parent =
      fs::temp_directory_path() / ("vx_bench_synthesis_" + std::to_string(getpid()));
  fs::create_directories(Parent / "chain");
  auto Model = MakeChainModel(N, "chain");
  // The writer is set for the program and not for this model, so it stays in force until it is
  // replaced after the loop.
  SetModelSourceWriter([](TVXSimpleObject*) {});
  TSyntParam P;
  // Name and parent directory together point to the folder created above, Parent/chain.
  P.ModelName = "chain";
  P.ModelParentDir = Parent.string();
  for (auto _ : State) {
    // A new protocol per run keeps messages from piling up over the iterations.
    std::vector<std::string> Protocol;
    if (!SynthesizeEquations(P, Model.get(), Protocol)) State.SkipWithError("synthesis failed");
  }
  // Left in place, the no-op would also serve whatever runs later in this process.
  SetModelSourceWriter(nullptr);
  fs::remove_all(Parent);
}
// Three lengths show how the time grows with the number of links.
BENCHMARK(BM_SynthesizeChain)->Arg(8)->Arg(20)->Arg(50)->Unit(benchmark::kMillisecond);

// The same run on examples/forces_chain, which carries every force kind.
static void BM_SynthesizeForcesChain(benchmark::State& State) {
  InstallJointServices();
  BatchMode = 1;
  const fs::path Parent =
      fs::temp_directory_path() / ("vx_bench_forces_" + std::to_string(getpid()));
  fs::create_directories(Parent / "forces_chain");
  // Overwriting lets the copy succeed even if a folder of the same name was left behind with its
  // input file.
  fs::copy_file(fs::path(VX_SOURCE_ROOT) / "examples" / "forces_chain" / "input.dat",
                Parent / "forces_chain" / "input.dat", fs::copy_options::overwrite_existing);
  auto Model = std::make_unique<TVXSimpleObject>(nullptr);
  // Loading happens once, outside the timed loop; all iterations then synthesize the same Model
  // object. The return comes before the writer is replaced, so a failed load leaves that setting
  // alone.
  if (!LoadModel(Model.get(), Parent / "forces_chain")) {
    State.SkipWithError("examples/forces_chain does not load");
    return;
  }
  SetModelSourceWriter([](TVXSimpleObject*) {});
  TSyntParam P;
  P.ModelName = "forces_chain";
  P.ModelParentDir = Parent.string();
  for (auto _ : State) {
    std::vector<std::string> Protocol;
    if (!SynthesizeEquations(P, Model.get(), Protocol)) State.SkipWithError("synthesis failed");
  }
  SetModelSourceWriter(nullptr);
  fs::remove_all(Parent);
}
BENCHMARK(BM_SynthesizeForcesChain)->Unit(benchmark::kMillisecond);
