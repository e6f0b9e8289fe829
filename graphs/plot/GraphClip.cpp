/*
 * Clips a segment to a rectangle, first against the left and right sides, then against top and
 * bottom. The ends are sorted by x for the first pair and by y for the second, so each side has to
 * test one end only.
 */
#include "graphs/plot/GraphClip.h"

#include <utility>

bool ClipSegmentToRect(int32_t L, int32_t T, int32_t R, int32_t B, int32_t& X1, int32_t& X2,
                       int32_t& Y1, int32_t& Y2) {
  // Products of two 32-bit differences need 64 bits.
  int64_t x1 = X1, y1 = Y1, x2 = X2, y2 = Y2;
  // Orientation flags so the points go back in the order they came in.
  bool SwapX = false, SwapY = false;
  if (x1 > x2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
    SwapX = true;
  }
  if (x1 < L) {
    if (x2 <= L) return false;
    // x1 < L < x2 holds here, so the divisor is positive. For (0, 99)-(40, 100) and L = 30, y1 is
    // 100 + -1 * 10 / 40 = 100.
    y1 = y2 + (y1 - y2) * (x2 - L) / (x2 - x1);
    x1 = L;
  }
  if (x2 > R) {
    if (x1 >= R) return false;
    y2 = y2 + (y1 - y2) * (x2 - R) / (x2 - x1);
    x2 = R;
  }
  if (y1 > y2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
    SwapY = true;
  }
  if (y1 < T) {
    if (y2 < T) return false;
    x1 = x1 + (x2 - x1) * (T - y1) / (y2 - y1);
    y1 = T;
  }
  if (y2 > B) {
    if (y1 > B) return false;
    x2 = x1 + (B - y1) * (x2 - x1) / (y2 - y1);
    y2 = B;
  }
  if (SwapY) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  if (SwapX) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  X1 = static_cast<int32_t>(x1);
  Y1 = static_cast<int32_t>(y1);
  X2 = static_cast<int32_t>(x2);
  Y2 = static_cast<int32_t>(y2);
  return true;
}
