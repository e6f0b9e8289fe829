// Speed of the model description reader: reading must grow linearly with the
// number of bodies and of identifiers. 16,000 of either are read in well
// under 0.3 s (Release). Opening a model folder of a chain with loops, and
// its topology analysis alone (the tree of joints), by the number of bodies.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/Identifiers.h"
#include "model/Body.h"
#include "model/Joints.h"
#include "model/ModelFile.h"
#include "model/Topology.h"
#include "platform/Messages.h"

namespace {

// The text of a model with Bodies bodies and Identifiers identifiers, as the
// writer puts it.
TStrings MakeDescription(int32_t Bodies, int32_t Identifiers) {
  TVXSimpleObject M(nullptr);
  M.Name = "bench";
  for (int32_t I = 0; I < Identifiers; ++I) {
    std::string Name(1, 'p');
    Name += std::to_string(I);
    M.Identifiers->AddIdentifier(Name, true, 0.5 * I, true, "");
  }
  for (int32_t I = 0; I < Bodies; ++I) {
    auto* B = new TBody(&M);
    B->Name.assign(1, 'b');
    B->Name += std::to_string(I);
    M.Bodies.Add(B);
  }
  TStrings Lines;
  SaveDescription(&M, Lines);
  return Lines;
}

void Read(benchmark::State& State, const TStrings& Lines) {
  SetSilentMessageBoxes(true);

  for (auto _ : State) {
    TVXSimpleObject M(nullptr);
    M.Name = "bench";
    TReadUtilRec Rec;
    LoadReadUtilRec(Rec, Lines);
    if (!ReadModel(&M, Rec)) State.SkipWithError("the description did not read");
    benchmark::DoNotOptimize(M.Bodies.Count());
  }
  State.SetComplexityN(State.range(0));
}

void BM_ReadBodies(benchmark::State& State) {
  Read(State, MakeDescription(int32_t(State.range(0)), 0));
}

void BM_ReadIdentifiers(benchmark::State& State) {
  Read(State, MakeDescription(0, int32_t(State.range(0))));
}

// A model of Bodies bodies: a spatial chain on hinges from Base0 whose every
// tenth body is also tied to the body five before it, so that the tree
// search cuts joints too.
std::string ChainWithLoops(int32_t Bodies) {
  std::ostringstream S;
  S << "with main; version=30 ;\n  type=mbs; eqtype = nonlinear;  autogravity=false; size=1; "
       "scene=0; \n  with egravity; gravityz=-1; \n$ Bodies\n";
  for (int32_t I = 1; I <= Bodies; ++I)
    S << "with body" << I << "; name=\"b" << I << "\"; \n  m=1; ixx=0.1; iyy=0.1; izz=0.1; \n";
  S << "\n$ Joints\n";
  int32_t K = 0;
  auto Joint = [&](int32_t From, int32_t To) {
    ++K;
    S << "with joint" << K << "; name=\"j" << K << "\"; type=rotat; bd1=\"";
    if (From == 0)
      S << "Base0";
    else
      S << 'b' << From;
    S << "\"; bd2=\"b" << To
      << "\"; \n  with jnt1dof; \n  ro1z=-0.5; ro2z=0.5; \n  e1x= 1.; e2x= 1.; \n";
  };
  for (int32_t I = 1; I <= Bodies; ++I) {
    Joint(I - 1, I);
    if (I % 10 == 0) Joint(I - 5, I);
  }
  S << "with end;\n";
  return S.str();
}

// The model folder of a chain of State's range(0) bodies in a temporary
// folder, removed at the end; message boxes are silent and the joint
// services that open it installed.
struct TChainFolder {
  std::filesystem::path Folder;
  int32_t Bodies;
  explicit TChainFolder(const benchmark::State& State) : Bodies(int32_t(State.range(0))) {
    SetSilentMessageBoxes(true);
    InstallJointServices();
    Folder = std::filesystem::temp_directory_path() /
             ("vx_bench_open_" + std::to_string(getpid())) / "chain";
    std::filesystem::create_directories(Folder);
    std::ofstream(Folder / "input.dat", std::ios::binary) << ChainWithLoops(Bodies);
  }
  ~TChainFolder() {
    std::error_code Ec;
    std::filesystem::remove_all(Folder.parent_path(), Ec);
  }
};

// Opening the folder: reading its description (joints find their bodies by
// name). The topology analysis is timed on its own below. Counter: the heap
// the open model holds per body.
void BM_OpenModel(benchmark::State& State) {
  TChainFolder F(State);
  const int32_t Bodies = F.Bodies;
  size_t Held = 0;
  for (auto _ : State) {
    TVXSimpleObject M(nullptr);
    const size_t Before = mallinfo2().uordblks;
    if (!LoadModel(&M, F.Folder)) {
      State.SkipWithError("the model did not open");
      break;
    }
    Held = mallinfo2().uordblks - Before;
    benchmark::DoNotOptimize(M.TreeDepth);
  }
  // The heap the open model holds per body (its joint included).
  State.counters["bytes_per_body"] = double(Held) / Bodies;
  State.SetComplexityN(Bodies);
}

// The topology analysis of the opened chain alone: the tree search, the cut
// joints and the counts.
void BM_AnalyzeTopology(benchmark::State& State) {
  TChainFolder F(State);
  const int32_t Bodies = F.Bodies;
  TVXSimpleObject M(nullptr);
  if (!LoadModel(&M, F.Folder)) {
    State.SkipWithError("the model did not open");
    return;
  }
  for (auto _ : State) {
    AnalyzeTopology(&M, true);
    benchmark::DoNotOptimize(M.TreeDepth);
  }
  // Every body hangs on one hinge of the tree; the loops' joints are cut.
  if (TopologyCounts.TreeCoordinates != Bodies || TopologyCounts.CutConstraintCount <= 0)
    State.SkipWithError("the tree is not the chain's");
  State.SetComplexityN(Bodies);
}

// The first topology analysis of a freshly opened chain, as a program opens
// a model: the joints' transforms are made on demand. Counter: the heap the
// open model then holds per body (its joint included).
void BM_AnalyzeTopologyFirst(benchmark::State& State) {
  TChainFolder F(State);
  const int32_t Bodies = F.Bodies;
  size_t Held = 0;
  for (auto _ : State) {
    State.PauseTiming();
    auto M = std::make_unique<TVXSimpleObject>(nullptr);
    const size_t Before = mallinfo2().uordblks;
    if (!LoadModel(M.get(), F.Folder)) {
      State.SkipWithError("the model did not open");
      break;
    }
    State.ResumeTiming();
    AnalyzeTopology(M.get(), true);
    State.PauseTiming();
    Held = mallinfo2().uordblks - Before;
    benchmark::DoNotOptimize(M->TreeDepth);
    M.reset();
    State.ResumeTiming();
  }
  if (TopologyCounts.TreeCoordinates != Bodies || TopologyCounts.CutConstraintCount <= 0)
    State.SkipWithError("the tree is not the chain's");
  State.counters["bytes_per_body"] = double(Held) / Bodies;
  State.counters["us_per_body"] =
      benchmark::Counter(double(Bodies) * 1e-6, benchmark::Counter::kIsIterationInvariantRate |
                                                    benchmark::Counter::kInvert);
  State.SetComplexityN(Bodies);
}

}  // namespace

BENCHMARK(BM_AnalyzeTopologyFirst)
    ->RangeMultiplier(2)
    ->Range(1 << 10, 32 << 10)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);
BENCHMARK(BM_OpenModel)
    ->RangeMultiplier(2)
    ->Range(1 << 10, 32 << 10)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);
BENCHMARK(BM_AnalyzeTopology)
    ->RangeMultiplier(2)
    ->Range(1 << 10, 32 << 10)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);
BENCHMARK(BM_ReadBodies)
    ->RangeMultiplier(2)
    ->Range(1 << 10, 16 << 10)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_ReadIdentifiers)
    ->RangeMultiplier(2)
    ->Range(1 << 10, 16 << 10)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
