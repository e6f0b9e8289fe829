/*
 * Runs power iteration from the uniform vector: each round multiplies the matrix by the current
 * priorities, normalises the product and measures how far it moved. The raw product's sum
 * estimates the largest eigenvalue, from which the consistency ratio follows.
 */
#include "optimisation/hierarchy/PairwiseCompare.h"

#include <cmath>

float RandomConsistencyIndex(int32_t N) {
  static const float Table[] = {0,     0,     0,     0.58f, 0.9f,  1.12f, 1.24f, 1.32f,
                                1.41f, 1.45f, 1.49f, 1.51f, 1.48f, 1.56f, 1.57f};
  if (N < 0) return 0;
  if (N >= 15) return 1.59f;
  return Table[N];
}

void PriorityVector(const TSingleMatrix& Matrix, TSingleArray& Priorities, bool& Consistent,
                    float* Lambda) {
  const size_t n = Matrix.size();
  Priorities.assign(n, n > 0 ? 1.0f / float(n) : 0.0f);
  Consistent = true;
  if (Lambda) *Lambda = float(n);
  if (n <= 1) return;
  TSingleArray S(n, 1.0f / float(n)), W(n);
  float L = 0;
  bool Converged = false;
  for (int32_t Round = 0; Round < 1000; ++Round) {
    L = 0;
    for (size_t i = 0; i < n; ++i) {
      float Sum = 0;
      for (size_t j = 0; j < n && j < Matrix[i].size(); ++j) Sum += Matrix[i][j] * S[j];
      W[i] = Sum;
      // S sums to 1, so at convergence this sum of the raw product is the eigenvalue; it must be
      // taken before W is normalised.
      L += Sum;
    }
    NormalizeSingleArray(W);
    double D = 0;
    bool Finite = std::isfinite(L);
    for (size_t i = 0; i < n; ++i) {
      Finite = Finite && std::isfinite(W[i]);
      const double d = double(W[i]) - double(S[i]);
      D += d * d;
    }
    if (!Finite) break;
    if (std::sqrt(D) < 0.001) {
      Converged = true;
      break;
    }
    S = W;
  }
  Priorities = W;
  if (Lambda) *Lambda = L;
  if (!Converged) {
    Consistent = false;
    return;
  }
  // The index is 0 below order 3 and would be a zero divisor.
  if (n < 3) return;
  const float CI = (L - float(n)) / float(n - 1);
  // For n = 3 and L = 3.1, CI is 0.05 and CR about 0.086, which passes.
  const float CR = CI / RandomConsistencyIndex(int32_t(n));
  Consistent = CR < 0.1f;
}
