// Filtering 2^16 samples: the spectral low-pass (one forward and one inverse
// transform) and the Butterworth low-pass of order 12.
#include <benchmark/benchmark.h>

#include <cmath>

#include "graphs/signal/SignalFilter.h"

static void BM_FilterSignal(benchmark::State& State) {
  const size_t n = size_t{1} << 16;
  const auto Kind = static_cast<uint8_t>(State.range(0));
  TSingleArray X(n), Y(n);
  for (size_t i = 0; i < n; ++i) {
    X[i] = static_cast<float>(i * 0.001);
    Y[i] = static_cast<float>(std::sin(0.05 * i) + 0.3 * std::sin(1.3 * i));
  }
  for (auto _ : State) {
    TSingleArray F = Y;
    FilterSignal(X, F, false, 1.0, 0.0, 0.1, Kind, 12);
    benchmark::DoNotOptimize(F.data());
  }
}
BENCHMARK(BM_FilterSignal)->Arg(fkLowPass)->Arg(fkLowButterworth)->Unit(benchmark::kMillisecond);
