// Priorities from a pairwise comparison: the principal eigenvector of a
// reciprocal comparison matrix by power iteration, and the consistency test
// against Saaty's random index.
#pragma once

#include <cstdint>
#include <vector>

#include "multivariant/ResultFolders.h"

using TSingleMatrix = std::vector<std::vector<float>>;

// The random consistency index of order N.
float RandomConsistencyIndex(int32_t N);

// Priorities (resized to the order n of Matrix) := the normalised principal
// eigenvector; Consistent := the consistency ratio is below 0.1 (always for
// n < 3). The iteration stops when successive vectors differ by less than
// 0.001; after 1000 rounds, or when a value stops being finite, it gives up
// and the matrix counts as not consistent. Lambda, when given, receives the
// estimate of the largest eigenvalue. One item has priority 1.
void PriorityVector(const TSingleMatrix& Matrix, TSingleArray& Priorities, bool& Consistent,
                    float* Lambda = nullptr);
