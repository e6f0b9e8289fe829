// Speed of the wheel-rail contact: building the contact table of one pair
// of profiles (a flanged wheel on a rail head with a gauge corner), FASTSIM
// by elements and by closed-form strips, and the Mueller law as the baseline.
#include <benchmark/benchmark.h>

#include "railway/ContactPatch.h"
#include "railway/ContactTables.h"
#include "railway/CreepForces.h"
#include "railway/tests/ContactShapes.h"

namespace {

void BM_BuildContactTable(benchmark::State& state) {
  TRWProfile Wheel;
  TRailProfile Rail;
  railtest::Sample(Wheel, railtest::FlangedWheel(), -0.08, 0.12);
  railtest::Sample(Rail, railtest::CorneredRail(), -0.035, 0.045);
  TContactTable Table;
  for (auto _ : state) {
    BuildContactTable(Table, Rail, Wheel, TContactSearch{});
    benchmark::DoNotOptimize(Table[0].FlangeShift);
  }
}
BENCHMARK(BM_BuildContactTable)->Unit(benchmark::kMillisecond);

TContactPatch Patch() {
  TContactPatch P;
  P.RollRadius = 0.46;
  P.WheelRadiusY = 1e12;
  P.RailRadiusY = 0.3;
  P.Normal = 60000;
  P.Xi = 0.002;
  P.Eta = 0.001;
  P.Phi = 0.05;
  return P;
}

void BM_FastSimPatch(benchmark::State& state) {
  ContactParams.NStrip = static_cast<int32_t>(state.range(0));
  ContactParams.NElement = static_cast<int32_t>(state.range(1));
  TContactPatch P = Patch();
  for (auto _ : state) {
    FastSimPatch(P, false);
    benchmark::DoNotOptimize(P.Fx);
    P.Xi += 1e-12;
  }
  ContactParams = TContactParams{};
}
BENCHMARK(BM_FastSimPatch)->ArgsProduct({{10}, {10, 50}});

void BM_FastSimAnalytic(benchmark::State& state) {
  ContactParams.NStrip = static_cast<int32_t>(state.range(0));
  TContactPatch P = Patch();
  for (auto _ : state) {
    FastSimAnalytic(P);
    benchmark::DoNotOptimize(P.Fx);
    P.Xi += 1e-12;
  }
  ContactParams = TContactParams{};
}
BENCHMARK(BM_FastSimAnalytic)->Arg(10);

void BM_MuellerContact(benchmark::State& state) {
  double Xi = 0.002;
  for (auto _ : state) {
    const TCreepResult R = MuellerCreep(60000, Xi, 0.001, 0.25, 3, 30);
    benchmark::DoNotOptimize(R.Fx);
    Xi += 1e-12;
  }
}
BENCHMARK(BM_MuellerContact);

}  // namespace
