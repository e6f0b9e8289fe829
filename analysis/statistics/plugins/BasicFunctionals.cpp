// The installation's basic functionals of a sampled variable: each receives
// the abscissa values X and the ordinates Y of N samples, stores its value
// in Result and a non-zero Status when it could be computed.
#include <cmath>
#include <cstdint>

#define VX_FUNCTIONAL extern "C" __attribute__((visibility("default"))) void

VX_FUNCTIONAL Min(const double*, const double* Y, int32_t N, double* Result, uint8_t* Status) {
  if (N < 1) return;
  double M = Y[0];
  for (int32_t i = 1; i < N; ++i)
    if (Y[i] < M) M = Y[i];
  *Result = M;
  *Status = 1;
}

VX_FUNCTIONAL Max(const double*, const double* Y, int32_t N, double* Result, uint8_t* Status) {
  if (N < 1) return;
  double M = Y[0];
  for (int32_t i = 1; i < N; ++i)
    if (Y[i] > M) M = Y[i];
  *Result = M;
  *Status = 1;
}

// Peak-to-peak range.
VX_FUNCTIONAL Range(const double*, const double* Y, int32_t N, double* Result, uint8_t* Status) {
  if (N < 1) return;
  double Lo = Y[0], Hi = Y[0];
  for (int32_t i = 1; i < N; ++i) {
    if (Y[i] < Lo) Lo = Y[i];
    if (Y[i] > Hi) Hi = Y[i];
  }
  *Result = Hi - Lo;
  *Status = 1;
}

// Arithmetic mean of the samples.
VX_FUNCTIONAL Mean(const double*, const double* Y, int32_t N, double* Result, uint8_t* Status) {
  if (N < 1) return;
  double S = 0;
  for (int32_t i = 0; i < N; ++i) S += Y[i];
  *Result = S / N;
  *Status = 1;
}

// Root mean square of the samples.
VX_FUNCTIONAL RMS(const double*, const double* Y, int32_t N, double* Result, uint8_t* Status) {
  if (N < 1) return;
  double S = 0;
  for (int32_t i = 0; i < N; ++i) S += Y[i] * Y[i];
  *Result = std::sqrt(S / N);
  *Status = 1;
}

// Sample standard deviation (divisor N - 1).
VX_FUNCTIONAL StdDev(const double*, const double* Y, int32_t N, double* Result, uint8_t* Status) {
  if (N < 2) return;
  double S = 0;
  for (int32_t i = 0; i < N; ++i) S += Y[i];
  const double M = S / N;
  double Q = 0;
  for (int32_t i = 0; i < N; ++i) Q += (Y[i] - M) * (Y[i] - M);
  *Result = std::sqrt(Q / (N - 1));
  *Status = 1;
}

// Mean over the abscissa: the trapezoidal integral divided by the span.
VX_FUNCTIONAL IntegralMean(const double* X, const double* Y, int32_t N, double* Result,
                           uint8_t* Status) {
  if (N < 2 || X[N - 1] == X[0]) return;
  double S = 0;
  for (int32_t i = 1; i < N; ++i) S += (X[i] - X[i - 1]) * (Y[i] + Y[i - 1]) / 2;
  *Result = S / (X[N - 1] - X[0]);
  *Status = 1;
}
