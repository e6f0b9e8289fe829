// The statistics of a sampled signal: the autocorrelation by transform of a
// zero-filled buffer (4,096 and 65,536 samples; N log N keeps their time
// ratio near 21) and the transform of 65,536 samples.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "analysis/statistics/StatisticsMath.h"

namespace {

std::vector<double> Signal(size_t n) {
  std::vector<double> V(n);
  for (size_t i = 0; i < n; ++i)
    V[i] = std::sin(0.05 * double(i)) + 0.3 * std::sin(1.3 * double(i));
  return V;
}

}  // namespace

static void BM_AutoCorrelation(benchmark::State& State) {
  TStatisticsMath S;
  for (double v : Signal(size_t(State.range(0)))) S.AddValue(v);
  S.Centre(true);
  for (auto _ : State) {
    S.AutoCorrelationFlag = false;
    S.ComputeAutoCorrelation();
    benchmark::DoNotOptimize(S.AutoCorrelation.data());
  }
}
BENCHMARK(BM_AutoCorrelation)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);

static void BM_FFT(benchmark::State& State) {
  TStatisticsMath S;
  const std::vector<double> X = Signal(size_t(State.range(0)));
  TComplexArray F;
  for (auto _ : State) {
    S.FFT(X, F);
    benchmark::DoNotOptimize(F.data());
  }
}
BENCHMARK(BM_FFT)->Arg(65536)->Unit(benchmark::kMillisecond);
