// Speed of the model description reader: reading must grow linearly with the
// number of bodies and of identifiers. 16,000 of either are read in well
// under 0.3 s (Release).
#include <benchmark/benchmark.h>

#include <string>

#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/Identifiers.h"
#include "model/Body.h"
#include "model/ModelFile.h"
#include "platform/Messages.h"

namespace {

// The text of a model with Bodies bodies and Identifiers identifiers, as the
// writer puts it.
TStrings MakeDescription(int32_t Bodies, int32_t Identifiers) {
  TVXSimpleObject M(nullptr);
  M.Name = "bench";
  for (int32_t I = 0; I < Identifiers; ++I)
    M.Identifiers->AddIdentifier("p" + std::to_string(I), true, 0.5 * I, true, "");
  for (int32_t I = 0; I < Bodies; ++I) {
    auto* B = new TBody(&M);
    B->Name = "b" + std::to_string(I);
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

}  // namespace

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
