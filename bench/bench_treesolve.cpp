// Speed of the profile Cholesky solve of a tree's mass matrix with three
// right-hand sides, n = 8, 64 and 512, for two tree shapes: branches of seven
// coordinates hanging on a floating base of six coordinates (every row's
// profile reaches column 0), and chains of seven coordinates on a fixed base
// (the profile of a row starts at its chain).
#include <benchmark/benchmark.h>

#include <vector>

#include "sim/solvers/MassMatrixSolvers.h"

namespace {

// Lower triangle of a symmetric positive definite matrix with the tree's
// pattern (F^T F with F lower-triangular on the ancestor pattern).
struct TreeMatrix {
  int32_t n;
  std::vector<int32_t> Parent, Profile, ColProfile;
  std::vector<std::vector<double>> Rows, Work;
  std::vector<double*> Ptr;

  TreeMatrix(int32_t size, bool floatingBase) : n(size), Profile(size), ColProfile(size) {
    for (int32_t i = 0; i < n; ++i)
      if (floatingBase)
        Parent.push_back(i == 0 ? -1 : (i < 6 || (i - 6) % 7 != 0) ? i - 1 : 5);
      else
        Parent.push_back(i % 7 == 0 ? -1 : i - 1);
    std::vector<std::vector<double>> F(n, std::vector<double>(n, 0.0));
    for (int32_t i = 0; i < n; ++i) {
      F[i][i] = 1.5 + 0.01 * (i % 5);
      for (int32_t a = Parent[i]; a >= 0; a = Parent[a]) F[i][a] = 0.2 / (1 + i - a);
    }
    Rows.assign(n, {});
    for (int32_t i = 0; i < n; ++i) {
      Rows[i].assign(i + 1, 0.0);
      for (int32_t k = 0; k <= i; ++k) {
        double s = 0;
        for (int32_t j = i; j < n; ++j) s += F[j][i] * F[j][k];
        Rows[i][k] = s;
      }
    }
    Work = Rows;
    for (auto& r : Work) Ptr.push_back(r.data());
    RowProfile(Ptr.data(), n, Profile.data());
  }

  // Puts the matrix back into the work rows (the profile part only).
  void Reload() {
    for (int32_t i = 0; i < n; ++i)
      for (int32_t j = Profile[i]; j <= i; ++j) Work[i][j] = Rows[i][j];
  }
};

void BM_TreeProfileCholesky3(benchmark::State& state) {
  TreeMatrix m(int32_t(state.range(0)), state.range(1) != 0);
  std::vector<double> b1(m.n, 1.0), b2(m.n, -0.5), b3(m.n, 0.25);
  RhsTriple rhs;
  rhs.V[0] = b1.data();
  rhs.V[1] = b2.data();
  rhs.V[2] = b3.data();
  RhsCount = 3;
  int64_t envelope = 0;
  for (int32_t i = 0; i < m.n; ++i) envelope += i - m.Profile[i] + 1;
  for (auto _ : state) {
    m.Reload();  // the factor overwrites the matrix; reloading is part of the figure
    int32_t status = 0;
    ProfileCholeskySolve(m.Ptr.data(), rhs, m.n, status, m.Profile.data(), m.ColProfile.data(),
                         true);
    benchmark::DoNotOptimize(status);
    benchmark::DoNotOptimize(b1.data());
  }
  state.counters["envelope"] = double(envelope);
}
BENCHMARK(BM_TreeProfileCholesky3)
    ->ArgsProduct({{8, 64, 512}, {1, 0}})
    ->ArgNames({"n", "floating"});

void BM_TreeProfileSubstitute3(benchmark::State& state) {
  TreeMatrix m(int32_t(state.range(0)), state.range(1) != 0);
  int32_t status = 0;
  ProfileCholeskyFactor(m.Ptr.data(), m.n, status, m.Profile.data());
  ColumnProfileFromRows(m.n, m.Profile.data(), m.ColProfile.data());
  std::vector<double> b1(m.n, 1.0), b2(m.n, -0.5), b3(m.n, 0.25);
  RhsTriple rhs;
  rhs.V[0] = b1.data();
  rhs.V[1] = b2.data();
  rhs.V[2] = b3.data();
  RhsCount = 3;
  for (auto _ : state) {
    ProfileCholeskySubstitute(m.Ptr.data(), rhs, m.n, status, m.Profile.data(), m.ColProfile.data(),
                              false);
    benchmark::DoNotOptimize(b1.data());
  }
}
BENCHMARK(BM_TreeProfileSubstitute3)
    ->ArgsProduct({{8, 64, 512}, {1, 0}})
    ->ArgNames({"n", "floating"});

}  // namespace
