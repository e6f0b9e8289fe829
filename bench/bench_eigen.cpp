// Speed of the eigen solver of the linear analysis on random matrices: all
// eigenvalues (orders 200 and 400, cubic growth expected) and the sorted
// eigen system with modes (order 100).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "foundation/EigenVectors.h"
#include "foundation/Eigenproblem.h"

namespace {

// The fixed seed makes the matrix repeatable, so runs can be compared. The caller owns the result
// and must release it with DeleteMatrix.
MatrCalcMatrix RandomMatrix(int32_t n, unsigned Seed) {
  std::mt19937 Gen(Seed);
  std::uniform_real_distribution<double> U(-1, 1);
  MatrCalcMatrix A = nullptr;
  CreateMatrix(A, n, n);
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < n; ++j) MatrixRows(A)[i][j] = U(Gen);
  return A;
}

void BM_SolveEigenproblem(benchmark::State& state) {
  const int32_t n = int32_t(state.range(0));
  MatrCalcMatrix A = RandomMatrix(n, 200), W = nullptr;
  CreateMatrix(W, n, n);
  // The solver gets bare pointers to these, so each must already hold n values.
  std::vector<double> Re(size_t(n), 0.0), Im(size_t(n), 0.0);
  for (auto _ : state) {
    state.PauseTiming();
    // Each pass solves a new copy of A, made with the clock stopped, so whatever the solver leaves
    // in W cannot affect the next pass.
    CopyMatrix(A, W);
    state.ResumeTiming();
    benchmark::DoNotOptimize(SolveEigenproblem(n, W, Re.data(), Im.data()));
  }
  DeleteMatrix(A);
  DeleteMatrix(W);
}
// With cubic growth the doubled order should take about eight times as long.
BENCHMARK(BM_SolveEigenproblem)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);

void BM_SortedEigenSystem(benchmark::State& state) {
  const int32_t n = int32_t(state.range(0));
  MatrCalcMatrix A = RandomMatrix(n, 100), Modes = nullptr;
  // The results start as null, go into every pass through the same variables and are released once
  // after the loop.
  MatrCalcVector Re = nullptr, Im = nullptr;
  for (auto _ : state) benchmark::DoNotOptimize(SortedEigenSystem(A, Re, Im, Modes));
  DeleteMatrix(A);
  DeleteMatrix(Modes);
  DeleteVector(Re);
  DeleteVector(Im);
}
BENCHMARK(BM_SortedEigenSystem)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
