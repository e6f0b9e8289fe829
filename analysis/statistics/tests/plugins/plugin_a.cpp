// Test plug-in: Max and Mean, and Calls, the number of calls of both so far.
#include <cstdint>

// Internal linkage gives this library its own counter, shared by Max and Mean.
static int32_t CallsMade = 0;

// Needs N of at least 1, as Y[0] is read without a check.
extern "C" __attribute__((visibility("default"))) void Max(const double*, const double* Y,
                                                           int32_t N, double* Result,
                                                           uint8_t* Status) {
  ++CallsMade;
  double M = Y[0];
  for (int32_t i = 1; i < N; ++i)
    if (Y[i] > M) M = Y[i];
  *Result = M;
  *Status = 1;
}

// Needs N of at least 1 as well: zero samples would give 0 / 0 with status 1.
extern "C" __attribute__((visibility("default"))) void Mean(const double*, const double* Y,
                                                            int32_t N, double* Result,
                                                            uint8_t* Status) {
  ++CallsMade;
  double S = 0;
  for (int32_t i = 0; i < N; ++i) S += Y[i];
  *Result = S / N;
  *Status = 1;
}

// Does not count itself, so asking twice in a row gives the same number.
extern "C" __attribute__((visibility("default"))) void Calls(const double*, const double*, int32_t,
                                                             double* Result, uint8_t* Status) {
  *Result = CallsMade;
  *Status = 1;
}
