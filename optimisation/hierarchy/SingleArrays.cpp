/*
 * Scales float arrays to a sum of 1, fills them, and ranks them through an index array that leaves
 * the values in place.
 */
#include "optimisation/hierarchy/SingleArrays.h"

#include <cstddef>
#include <utility>

void NormalizeSingleArray(TSingleArray& A) {
  float Sum = 0;
  for (float V : A) Sum += V;
  if (Sum == 0) return;
  for (float& V : A) V /= Sum;
}

void FillSingleArray(TSingleArray& A, float Value) {
  for (float& V : A) V = Value;
}

void SortIndicesByValue(const TSingleArray& Values, std::vector<int32_t>& Index) {
  const size_t N = Values.size();
  Index.resize(N);
  for (size_t i = 0; i < N; ++i) Index[i] = int32_t(i);
  // Passes repeat until one makes no exchange: values 2, 5, 3 give the order 1, 2, 0.
  for (bool Swapped = true; Swapped;) {
    Swapped = false;
    for (size_t i = 0; i + 1 < N; ++i)
      if (Values[size_t(Index[i + 1])] > Values[size_t(Index[i])]) {
        std::swap(Index[i], Index[i + 1]);
        Swapped = true;
      }
  }
}
