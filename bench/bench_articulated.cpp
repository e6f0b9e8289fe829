// The articulated-body solve of a chain of n bodies on hinges (alternating
// axes, offset centres of mass, loads): time per solve, linear in n.
#include <benchmark/benchmark.h>

#include <vector>

#include "sim/solvers/ArticulatedBody.h"

namespace {

TArticulatedTree Chain(int n) {
  TArticulatedTree T;
  for (int k = 0; k < n; ++k) {
    TArticulatedBody b;
    b.Parent = k - 1;
    b.First = k;
    b.S[0] =
        k % 2 ? std::array<double, 6>{0, 0, 0, 0, 1, 0} : std::array<double, 6>{0, 0, 0, 1, 0, 0};
    b.R = {0, 0, k == 0 ? 0.0 : -0.5};
    b.Mass = 1;
    b.Inertia = {0.02, 0, 0, 0, 0.02, 0, 0, 0, 0.001};
    b.Offset = {0, 0, -0.25};
    b.Force = {0, 0, -9.81};
    T.Bodies.push_back(b);
  }
  return T;
}

void BM_ArticulatedBodySolve(benchmark::State& State) {
  const int n = int(State.range(0));
  TArticulatedTree T = Chain(n);
  std::vector<double> R1(size_t(n), 1e-4);
  std::vector<double> dq(size_t(n), 0.0);
  for (auto _ : State) {
    ArticulatedCorrection(T, 1e-6, R1.data(), dq.data());
    benchmark::DoNotOptimize(dq.data());
  }
  State.SetComplexityN(n);
  State.counters["ns_per_body"] = benchmark::Counter(
      double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ArticulatedBodySolve)->RangeMultiplier(2)->Range(16, 128)->Complexity(benchmark::oN);

}  // namespace
