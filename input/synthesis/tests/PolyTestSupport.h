// Fixtures of the polynomial engine tests: a fresh engine state per test,
// polynomials written as term lists, evaluation at a point, random polynomials.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "input/synthesis/Poly.h"
#include "input/synthesis/PolyEngineState.h"

// One term: coefficient and (symbol, exponent) factors.
struct TTermSpec {
  double Coefficient;
  std::vector<std::pair<int32_t, int32_t>> Factors;
};

// Sum of the terms, built through the engine (sorted, merged).
inline Poly MakePoly(const std::vector<TTermSpec>& Terms) {
  Poly R;
  for (const TTermSpec& T : Terms) {
    std::vector<int32_t> E(static_cast<size_t>(PolyState().N_Global_Symbols) + 1, 0);
    for (auto [S, X] : T.Factors) E[S] += X;
    Poly P = PolyFromExponents(E, T.Coefficient);
    PolyAddInto(R, P, R);
  }
  return R;
}

// "3*s10 + 2*s1^2 + 5": the terms in stored order, factors in chunk order.
inline std::string PolyText(const Poly& P) {
  if (P.IsNil()) return "nil";
  std::ostringstream Out;
  bool First = true;
  for (const PolyTerm& T : P.Terms) {
    if (!First) Out << " + ";
    First = false;
    Out << T.Coefficient;
    TermChunk C;
    TermFactors(T, C);
    for (int32_t I = 0; I < C.FactorCount; ++I) {
      Out << "*s" << C.Symbols[I];
      if (C.Exponents[I] != 1) Out << "^" << C.Exponents[I];
    }
  }
  return Out.str();
}

// Terms in strictly descending order: sorted, no two equal word lists, and
// every word non-zero in descending word index.
inline bool IsSortedPoly(const Poly& P) {
  for (size_t I = 0; I < P.Terms.size(); ++I) {
    const auto& W = P.Terms[I].Words;
    for (size_t K = 0; K < W.size(); ++K)
      if (W[K].Value <= 0 || (K > 0 && W[K - 1].Index <= W[K].Index)) return false;
    if (I > 0 && CompareTermWords(P.Terms[I - 1], P.Terms[I]) <= 0) return false;
  }
  return true;
}

// Value of a polynomial with symbol s at X[s]; Scale receives the sum of the
// magnitudes of the term values (the size that rounding is measured against).
inline double Evaluate(const Poly& P, const std::vector<double>& X, double* Scale = nullptr) {
  double Sum = 0.0, Abs = 0.0;
  for (const PolyTerm& T : P.Terms) {
    double V = T.Coefficient;
    TermChunk C;
    TermFactors(T, C);
    for (int32_t I = 0; I < C.FactorCount; ++I) V *= std::pow(X.at(C.Symbols[I]), C.Exponents[I]);
    Sum += V;
    Abs += std::fabs(V);
  }
  if (Scale) *Scale = Abs;
  return Sum;
}

// Installs a fresh engine state with the symbol layout used by most tests:
// T = 2, R = 2 (positions 1-2, angles 3-4, velocities 5-8, sines 9-10,
// cosines 11-12), t = 13, a time function with value 14 and derivatives
// 15, 16, and free symbols 17-20.
class PolyTest : public ::testing::Test {
 protected:
  PolyTest() : Scope(State) {
    State.Reset();
    State.TransSymbolCount = 2;
    State.RotSymbolCount = 2;
    State.SetGlobalSymbolCount(20);
    State.TimeSymbol = 13;
  }

  // A random point that respects the angles: the position symbol of angle a
  // holds an angle and its sine and cosine symbols hold its sine and cosine.
  std::vector<double> RandomPoint() {
    std::uniform_real_distribution<double> U(-1.5, 1.5);
    std::vector<double> X(static_cast<size_t>(State.N_Global_Symbols) + 1, 0.0);
    for (size_t S = 1; S < X.size(); ++S) X[S] = U(Rng);
    SetAngles(X);
    return X;
  }
  void SetAngles(std::vector<double>& X) const {
    const int32_t T = State.TransSymbolCount, R = State.RotSymbolCount;
    for (int32_t A = 1; A <= R; ++A) {
      X[2 * T + 2 * R + A] = std::sin(X[T + A]);
      X[2 * T + 3 * R + A] = std::cos(X[T + A]);
    }
  }

  // Random polynomial of up to Terms terms over Symbols with exponents 0..MaxExp.
  Poly RandomPoly(int Terms, const std::vector<int32_t>& Symbols, int MaxExp = 2) {
    std::uniform_real_distribution<double> C(-2.0, 2.0);
    std::uniform_int_distribution<int> E(0, MaxExp);
    std::vector<TTermSpec> Spec;
    for (int I = 0; I < Terms; ++I) {
      TTermSpec T{C(Rng), {}};
      for (int32_t S : Symbols)
        if (int X = E(Rng); X > 0 && E(Rng) > 0) T.Factors.push_back({S, X});
      Spec.push_back(T);
    }
    return MakePoly(Spec);
  }

  TPolyEngineState State;
  TPolyStateScope Scope;
  std::mt19937 Rng{20261214};
};
