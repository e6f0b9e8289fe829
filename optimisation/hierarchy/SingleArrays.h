// Small helpers on arrays of singles shared by the estimates of the
// hierarchy and the pairwise comparison.
#pragma once

#include <cstdint>
#include <vector>

using TSingleArray = std::vector<float>;

// Divides every element by the sum of all; nothing when the sum is 0.
void NormalizeSingleArray(TSingleArray& A);
// Sets every element to Value.
void FillSingleArray(TSingleArray& A, float Value);
// Index becomes 0 … n−1 ordered by Values, largest first; equal values keep
// the lower index first (adjacent exchanges only when the later is strictly
// larger).
void SortIndicesByValue(const TSingleArray& Values, std::vector<int32_t>& Index);
