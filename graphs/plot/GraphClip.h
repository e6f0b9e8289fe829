// Integer pixel arithmetic of the curves: clipping a segment to the plot.
#pragma once

#include <cstdint>

// Clips the segment (X1, Y1)-(X2, Y2) to the rectangle L..R x T..B (edges
// included); false when no part of it is visible. The points keep their
// order; products are formed before the truncating division.
bool ClipSegmentToRect(int32_t L, int32_t T, int32_t R, int32_t B, int32_t& X1, int32_t& X2,
                       int32_t& Y1, int32_t& Y2);
