// Operation counts of the generated element routine for the 8-link planar
// chain examples/chain8: the additions/subtractions and
// multiplications of its kinematics, forces and mass-matrix passes, as the
// synthesis protocol reports them, shown as counters beside the time of a
// whole run with the library source written (Pascal).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "elementbase/MessageLog.h"
#include "input/codegen/writers/ModelSource.h"
#include "input/synthesis/SynthesisDriver.h"
#include "model/Joints.h"
#include "model/ModelFile.h"
#include "model/VXObject.h"

namespace fs = std::filesystem;

static void BM_Chain8OperationCounts(benchmark::State& State) {
  InstallJointServices();
  BatchMode = 1;
  const fs::path Parent =
      fs::temp_directory_path() / ("vx_bench_codegen_" + std::to_string(getpid()));
  fs::create_directories(Parent / "chain8");
  fs::copy_file(fs::path(VX_SOURCE_ROOT) / "examples" / "chain8" / "input.dat",
                Parent / "chain8" / "input.dat", fs::copy_options::overwrite_existing);
  auto Model = std::make_unique<TVXSimpleObject>(nullptr);
  if (!LoadModel(Model.get(), Parent / "chain8")) {
    State.SkipWithError("examples/chain8 does not load");
    return;
  }
  InstallModelSourceWriter();
  TSyntParam P;
  P.ModelName = "chain8";
  P.ModelParentDir = Parent.string();
  for (auto _ : State) {
    std::vector<std::string> Protocol;
    if (!SynthesizeEquations(P, Model.get(), Protocol)) State.SkipWithError("synthesis failed");
  }
  const TElementPasses& R = ElementPasses;
  const int MassAdd = R.TotalAdd - R.ForAdd - R.KinAdd, MassMul = R.TotalMul - R.ForMul - R.KinMul;
  State.counters["Kinematics"] = R.KinAdd + R.KinMul;
  State.counters["Forces"] = R.ForAdd + R.ForMul;
  State.counters["MassMatrix"] = MassAdd + MassMul;
  State.counters["Altogether"] = R.TotalAdd + R.TotalMul;
  State.counters["Kinematics_add"] = R.KinAdd;
  State.counters["Kinematics_mul"] = R.KinMul;
  State.counters["Forces_add"] = R.ForAdd;
  State.counters["Forces_mul"] = R.ForMul;
  State.counters["MassMatrix_add"] = MassAdd;
  State.counters["MassMatrix_mul"] = MassMul;
  SetModelSourceWriter(nullptr);
  fs::remove_all(Parent);
}
BENCHMARK(BM_Chain8OperationCounts)->Unit(benchmark::kMillisecond);
