// Test plug-in: max (taken already by the first plug-in), Median, a
// functional that fails on fewer than three samples, one that throws and
// one that changes the floating-point settings.
#include <xmmintrin.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

extern "C" __attribute__((visibility("default"))) void max(const double*, const double*, int32_t,
                                                           double* Result, uint8_t* Status) {
  *Result = -1;
  *Status = 1;
}

extern "C" __attribute__((visibility("default"))) void Median(const double*, const double* Y,
                                                              int32_t N, double* Result,
                                                              uint8_t* Status) {
  if (N < 3) {
    *Status = 0;
    return;
  }
  std::vector<double> V(Y, Y + N);
  std::sort(V.begin(), V.end());
  *Result = N % 2 ? V[size_t(N / 2)] : (V[size_t(N / 2) - 1] + V[size_t(N / 2)]) / 2;
  *Status = 1;
}

extern "C" __attribute__((visibility("default"))) void Throws(const double*, const double*, int32_t,
                                                              double* Result, uint8_t* Status) {
  *Result = 5;
  *Status = 1;
  throw std::runtime_error("plug-in failure");
}

extern "C" __attribute__((visibility("default"))) void RoundsDown(const double*, const double* Y,
                                                                  int32_t, double* Result,
                                                                  uint8_t* Status) {
  // Round towards zero and flush denormals: the host's settings are changed.
  _mm_setcsr((_mm_getcsr() & ~0x6000u) | 0x6000u | 0x8000u);
  *Result = Y[0];
  *Status = 1;
}
