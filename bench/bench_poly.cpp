// Speed of the polynomial engine: products of sparse polynomials, a chain of
// joint rotations with the cos^2 reduction, and the common-factor collection.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "input/synthesis/FactorTree.h"
#include "input/synthesis/Poly.h"
#include "input/synthesis/PolyEngineState.h"
#include "input/synthesis/PolyVector.h"

namespace {

// A model-like layout: 6 translational and 6 angle coordinates, 20 more symbols.
void SetUp(TPolyEngineState& S) {
  // The caller has already opened a TPolyStateScope on S, because ResetFactorTree takes no state
  // argument. Reset comes before the counts, so it cannot undo them.
  S.Reset();
  S.TransSymbolCount = 6;
  S.RotSymbolCount = 6;
  // The sum is 24 + 24 + 20 = 68 symbols, the range from which BM_PolyMul draws.
  S.SetGlobalSymbolCount(4 * 6 + 4 * 6 + 20);
  ResetFactorTree();
}

// Adds up Terms random monomials over the symbols 1 to N, with coefficients from -2 to 2.
Poly RandomPoly(std::mt19937& Rng, int Terms, int32_t N) {
  std::uniform_int_distribution<int32_t> Sym(1, N);
  std::uniform_int_distribution<int> Exp(1, 2);
  std::uniform_real_distribution<double> C(-2, 2);
  Poly R;
  for (int I = 0; I < Terms; ++I) {
    // Symbols count from 1, so the array has N + 1 entries and entry 0 stays zero.
    std::vector<int32_t> E(static_cast<size_t>(N) + 1, 0);
    // A symbol drawn again overwrites its exponent: draws of 5, 5 and 9 give a term in two
    // symbols, not three.
    for (int K = 0; K < 3; ++K) E[Sym(Rng)] = Exp(Rng);
    Poly T = PolyFromExponents(E, C(Rng));
    PolyAddInto(R, T, R);
  }
  return R;
}

void BM_PolyMul(benchmark::State& state) {
  TPolyEngineState S;
  TPolyStateScope Scope(S);
  SetUp(S);
  // The fixed seed gives the same operands in every run, so timings can be compared.
  std::mt19937 Rng(1);
  const int N = int(state.range(0));
  Poly A = RandomPoly(Rng, N, S.N_Global_Symbols), B = RandomPoly(Rng, N, S.N_Global_Symbols);
  for (auto _ : state) {
    Poly R;
    PolyMul(A, B, R);
    benchmark::DoNotOptimize(R.Terms.data());
  }
}
BENCHMARK(BM_PolyMul)->Arg(16)->Arg(64)->Arg(256);

// Six rotations about skew axes composed as E6 ... E1, then reduced.
void BM_RotationChain(benchmark::State& state) {
  TPolyEngineState S;
  TPolyStateScope Scope(S);
  SetUp(S);
  for (auto _ : state) {
    PolyMatrix M, E;
    for (int A = 1; A <= 6; ++A) {
      PolyVector Axis{PolyMonomial(0, 0, 0.3 * A), PolyMonomial(0, 0, 1.0),
                      PolyMonomial(0, 0, A % 2 ? 0.0 : 0.5)};
      // The first argument runs from 7 to 12, past the six translational coordinates.
      RotationMatrix(S.TransSymbolCount + A, 3, Axis, false, 0, E, 0.0);
      // The first rotation becomes M; each later one multiplies from the left, with M as both
      // operand and result.
      if (A == 1)
        M = std::move(E);
      else
        MatMul(E, M, M);
    }
    for (Poly& P : M) PolyReduceCosSquares(P);
    benchmark::DoNotOptimize(M[0].Terms.data());
  }
}
BENCHMARK(BM_RotationChain);

void BM_CollectFactors(benchmark::State& state) {
  TPolyEngineState S;
  TPolyStateScope Scope(S);
  SetUp(S);
  std::mt19937 Rng(2);
  std::vector<Poly> Polys;
  for (int I = 0; I < 200; ++I) Polys.push_back(RandomPoly(Rng, 20, 16));
  for (auto _ : state) {
    // Without this reset, later iterations would meet the factors of earlier ones, and the node
    // count would not be that of a single pass.
    ResetFactorTree();
    for (const Poly& P : Polys) {
      // Works on a copy so that Polys stays as generated; the copying is part of the measured
      // time.
      Poly Q = P;
      PolyCollectFactors(Q);
      benchmark::DoNotOptimize(Q.Terms.data());
    }
  }
  state.counters["nodes"] = S.FactorTree.NodeCount();
}
BENCHMARK(BM_CollectFactors);

}  // namespace
