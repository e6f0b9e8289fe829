// Speed of the numeric library: nested vector formulas through the rings of
// temporaries, dense and profile linear solves, spline evaluation.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "foundation/DynMatrix.h"
#include "foundation/NumUtils.h"
#include "foundation/Rotations.h"

namespace {

void BM_NestedVectorFormula(benchmark::State& state) {
  TVector3 a{1, 2, 3}, b{-0.5, 0.25, 2}, w{0.1, 0.2, 0.3};
  TMatrix3 R;
  AnglesToMatrix(R, 1, 0, 0.1, 0.2, 0.3);
  for (auto _ : state) {
    // v = R (a + w x b) - 2 a
    TVector3 v = VecDiff(MatVecMul(R, VecSum(a, VecCross(w, b))), VecScaled(a, 2));
    benchmark::DoNotOptimize(v);
    // The tiny step gives each pass a new input, so the formula cannot be computed once and
    // reused.
    a.x += 1e-9;
  }
}
BENCHMARK(BM_NestedVectorFormula);

void BM_DenseSolve(benchmark::State& state) {
  const int n = int(state.range(0));
  double** A;
  AllocMatrix(A, n, n, false);
  std::vector<double> b(static_cast<size_t>(n));
  for (auto _ : state) {
    // Both A and b are refilled off the clock, so each solve gets the same system whatever the
    // previous one left in them.
    state.PauseTiming();
    for (int r = 0; r < n; ++r) {
      // Adding n to the diagonal keeps the matrix far from singular: for n = 20 a diagonal entry
      // is at least 19, against 19 others of at most 1 each.
      for (int c = 0; c < n; ++c) A[r][c] = std::sin(1.0 + r * 0.37 + c * 1.11) + (r == c ? n : 0);
      b[size_t(r)] = r;
    }
    state.ResumeTiming();
    benchmark::DoNotOptimize(SolveLinearSystem(n, A, b.data(), 1e-8));
  }
  FreeMatrix(A, n);
}
BENCHMARK(BM_DenseSolve)->Arg(20)->Arg(100)->Arg(300);

void BM_TridiagonalProfileSolve(benchmark::State& state) {
  const int n = int(state.range(0));
  double** A;
  int32_t *first = nullptr, *last = nullptr;
  AllocProfileMatrix(A, n, n, 3, first, last);
  std::vector<double> b(static_cast<size_t>(n));
  for (auto _ : state) {
    state.PauseTiming();
    for (int r = 0; r < n; ++r) {
      // Only columns first[r] to last[r] are written, as the profile bounds what may be touched in
      // a row.
      for (int c = first[r]; c <= last[r]; ++c) A[r][c] = r == c ? 4 : -1;
      b[size_t(r)] = 1;
    }
    state.ResumeTiming();
    benchmark::DoNotOptimize(SolveLinearSystem(n, A, b.data(), 0.0, first, last));
  }
  FreeProfileMatrix(A, n, first, last, false);
}
BENCHMARK(BM_TridiagonalProfileSolve)->Arg(1000)->Arg(10000);

void BM_SplineBuildAndSweep(benchmark::State& state) {
  const int n = int(state.range(0));
  std::vector<double> x(static_cast<size_t>(n)), y(static_cast<size_t>(n));
  // The knots are uneven but still increase: the sine term changes by at most 0.6 between
  // neighbours, so each gap is at least 0.4.
  for (int k = 0; k < n; ++k)
    x[size_t(k)] = k + 0.3 * std::sin(k), y[size_t(k)] = std::cos(0.1 * k);
  for (auto _ : state) {
    // The spline is built inside the timed loop, so the figure covers construction plus the sweep,
    // nearly 2,000 values for n = 100.
    TCubicSpline s(n, x.data(), y.data(), 0, 0, 2, SplineAtStart, 0, 2, SplineAtEnd, 0);
    double sum = 0;
    for (double t = x.front(); t < x.back(); t += 0.05) sum += s.Value(0, t);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_SplineBuildAndSweep)->Arg(100)->Arg(1000);

}  // namespace
