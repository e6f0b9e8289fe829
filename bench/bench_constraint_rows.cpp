// Speed of the linear synthesis of a closed-loop model: ten loops of five
// links from the base, each closed to the base by a cut revolute joint (60
// joint coordinates, 10 cut joints). Every constraint row is differentiated
// twice over all coordinates; the library source writer is a no-op.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "elementbase/MessageLog.h"
#include "input/synthesis/SynthesisDriver.h"
#include "model/Joints.h"
#include "model/ModelFile.h"
#include "model/VXObject.h"

namespace fs = std::filesystem;

namespace {

// Loop k: links along x (a regular pentagon would close; the operating
// point need not close for the timing), every joint a hinge about z.
std::string LoopModelText(int Loops, int Links) {
  std::string T =
      "with main; version=30 ;\n  type=mbs; eqtype = linear;  autogravity=true; size=1; "
      "scene=0; \nwith const;\n  cnst=(l, 0.3, \"link\");\n\n  with egravity; gravityy=-1.0; \n"
      "$ Bodies\n";
  int Body = 0;
  for (int k = 1; k <= Loops; ++k)
    for (int i = 1; i <= Links; ++i)
      T += "with body" + std::to_string(++Body) + "; name=\"b" + std::to_string(k) + "_" +
           std::to_string(i) + "\"; \n  m=1; ixx=0.001; iyy=0.01; izz=0.01; \n";
  T += "\n$ Joints\n";
  int Joint = 0;
  auto Hinge = [&](const std::string& Name, const std::string& B1, const std::string& B2,
                   const std::string& Ro1, const std::string& Ro2, bool Cut) {
    T += "with joint" + std::to_string(++Joint) + "; name=\"" + Name + "\"; type=rotat; bd1=\"" +
         B1 + "\"; bd2=\"" + B2 + "\"; " + (Cut ? "cut=true; " : "") + "\n  with jnt1dof; \n  " +
         Ro1 + Ro2 + "\n  e1z= 1.; e2z= 1.; \n";
  };
  for (int k = 1; k <= Loops; ++k) {
    const std::string P = "b" + std::to_string(k) + "_";
    const std::string Z = "ro1z=" + std::to_string(0.1 * k) + "; ";
    Hinge("h" + std::to_string(k) + "_0", "Base0", P + "1", Z, "ro2x=-0.5*l; ", false);
    for (int i = 2; i <= Links; ++i) {
      std::string H(1, 'h');
      H += std::to_string(k);
      H += '_';
      H += std::to_string(i - 1);
      Hinge(H, P + std::to_string(i - 1), P + std::to_string(i), "ro1x=0.5*l; ", "ro2x=-0.5*l; ",
            false);
    }
    Hinge("c" + std::to_string(k), P + std::to_string(Links), "Base0", "ro1x=0.5*l; ",
          "ro2x=0.4; ro2z=" + std::to_string(0.1 * k) + "; ", true);
  }
  return T + "with end;\n";
}

void BM_ConstraintRows(benchmark::State& State) {
  InstallJointServices();
  BatchMode = 1;
  const fs::path Parent =
      fs::temp_directory_path() / ("vx_bench_constraint_rows_" + std::to_string(getpid()));
  fs::create_directories(Parent / "loops");
  std::ofstream(Parent / "loops" / "input.dat", std::ios::binary) << LoopModelText(10, 5);
  auto Model = std::make_unique<TVXSimpleObject>(nullptr);
  if (!LoadModel(Model.get(), Parent / "loops")) {
    State.SkipWithError("the loop model does not load");
    return;
  }
  SetModelSourceWriter([](TVXSimpleObject*) {});
  TSyntParam P;
  P.ModelName = "loops";
  P.ModelParentDir = Parent.string();
  P.OutputLanguage = 1;
  for (auto _ : State) {
    std::vector<std::string> Protocol;
    if (!SynthesizeEquations(P, Model.get(), Protocol)) State.SkipWithError("synthesis failed");
  }
  const std::string Integer = [&] {
    std::ifstream In(Parent / "loops" / "integer.txt");
    std::string a, b;
    In >> a >> b;
    return b;
  }();
  State.counters["constraint_rows"] = std::stod(Integer.empty() ? "0" : Integer);
  SetModelSourceWriter(nullptr);
  fs::remove_all(Parent);
}

}  // namespace

BENCHMARK(BM_ConstraintRows)->Unit(benchmark::kMillisecond)->Iterations(1);
