/*
 * Derives statistics, histograms, correlation and spectra from one series of samples, on demand,
 * skipping work whose flag is already set. Basic statistics feed the centring, centred samples
 * feed the spectrum and the autocorrelation, and the windowed autocorrelation feeds the
 * periodogram. Adding a value clears the flags but leaves the old arrays in place, so a result is
 * current only while its flag is set. Both transforms load their input in bit-reversed order and
 * share one in-place butterfly routine.
 */
#include "analysis/statistics/StatisticsMath.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

int32_t PowerOfTwoExponent(size_t L, bool Truncate) {
  if (L <= 1) return 0;
  // bit_width is one more than floor(log2 L): L = 1000 gives 10, so Floor is 9 and the length
  // becomes 512 when cutting or 1024 when filling up. An exact power such as 1024 gives 10 either
  // way.
  const int32_t Floor = int32_t(std::bit_width(L)) - 1;
  if (Truncate || std::has_single_bit(L)) return Floor;
  return Floor + 1;
}

namespace {

// Nearest integer, halves to the even neighbour.
int64_t Nearest(double x) { return int64_t(std::nearbyint(x)); }

// In-place radix-2 transform of a power-of-two array already in bit-reversed
// order; Sign -1 forward, +1 inverse (conjugate twiddles).
void Butterflies(TComplexArray& F, double Sign) {
  const size_t K = F.size();
  std::vector<std::complex<double>> Tw;
  for (size_t h = 1; h < K; h *= 2) {
    Tw.resize(h);
    for (size_t k = 0; k < h; ++k) {
      // Every twiddle comes straight from cos and sin instead of repeated multiplication, so
      // rounding errors do not build up along k.
      const double a = std::numbers::pi * double(k) / double(h);
      Tw[k] = {std::cos(a), Sign * std::sin(a)};
    }
    for (size_t g = 0; g < K; g += 2 * h)
      for (size_t k = 0; k < h; ++k) {
        const size_t j1 = g + k, j2 = j1 + h;
        // The product is saved first because both outputs need it, and F[j2] must be written while
        // F[j1] still holds its old value.
        const std::complex<double> t = F[j2] * Tw[k];
        F[j2] = F[j1] - t;
        F[j1] += t;
      }
  }
}

// Reverses the lowest n bits of j: with n = 4, j = 3 (0011) becomes 12 (1100). The result stays
// below 2^n.
size_t BitReverse(size_t j, int32_t n) {
  size_t r = 0;
  for (int32_t b = 0; b < n; ++b) {
    r = (r << 1) | (j & 1);
    j >>= 1;
  }
  return r;
}

}  // namespace

void TStatisticsMath::Reset() {
  CentredFlag = BasicFlag = HistogramFlag = SpectrumFlag = false;
  AutoCorrelationFlag = IntegralFlag = PeriodogramFlag = false;
}

void TStatisticsMath::Clear() {
  Data.clear();
  CentredData.clear();
  Reset();
}

void TStatisticsMath::AddValue(double x) {
  Data.push_back(x);
  Reset();
}

// Takes two passes, since the squared deviations need the finished mean. Samples 4, -1, 7.5, 2
// give mean 3.125, squared sum 38.1875 and StdDev sqrt(38.1875 / 3), about 3.57. The Enough test
// keeps N - 1 from being zero.
void TStatisticsMath::ComputeBasic() {
  if (BasicFlag || !Enough()) return;
  const size_t N = Data.size();
  Min = Max = Data[0];
  double Sum = 0;
  for (double x : Data) {
    if (x < Min) Min = x;
    if (x > Max) Max = x;
    Sum += x;
  }
  Mean = Sum / double(N);
  double Sq = 0;
  for (double x : Data) Sq += (x - Mean) * (x - Mean);
  StdDev = std::sqrt(Sq / double(N - 1));
  Count = int32_t(N);
  // Step is read only here for this value, so a later change of Step shows after the flag is
  // cleared; Step 0.02 gives 25.
  NyquistFrequency = 1.0 / (2.0 * Step);
  BasicFlag = true;
}

double TStatisticsMath::GetMin() {
  ComputeBasic();
  return Enough() ? Min : 0.0;
}
double TStatisticsMath::GetMax() {
  ComputeBasic();
  return Enough() ? Max : 0.0;
}
double TStatisticsMath::GetMean() {
  ComputeBasic();
  return Enough() ? Mean : 0.0;
}
double TStatisticsMath::GetStdDev() {
  ComputeBasic();
  return Enough() ? StdDev : 0.0;
}
int32_t TStatisticsMath::GetCount() {
  ComputeBasic();
  return Enough() ? Count : 0;
}

// With fewer than two samples there is no mean to subtract, so the data are copied even when
// Centred is true.
void TStatisticsMath::Centre(bool Centred) {
  if (Centred == CentredMode && CentredFlag) return;
  CentredFlag = true;
  CentredMode = Centred;
  if (Centred && Enough()) {
    ComputeBasic();
    CentredData.resize(Data.size());
    for (size_t i = 0; i < Data.size(); ++i) CentredData[i] = Data[i] - Mean;
  } else {
    CentredData = Data;
  }
}

void TStatisticsMath::EnsureCentred() {
  // The size test catches samples put into the public Data without AddValue. The flag must drop
  // first, or Centre would return early for an unchanged mode.
  if (!CentredFlag || CentredData.size() != Data.size()) {
    CentredFlag = false;
    Centre(CentredMode);
  }
}

void TStatisticsMath::ComputeHistogram(int32_t Bins, TGistogram& Out) {
  if (!Enough()) {
    Out = TGistogram();
    return;
  }
  // Bins counts only while the flag is clear; afterwards the stored histogram is handed out
  // whatever Bins says.
  if (!HistogramFlag) {
    ComputeBasic();
    const size_t N = Data.size();
    int32_t B = Bins;
    // 100 samples give 2 * 3.3 + 1 = 7.6, hence 8 bins; two samples give 2.
    if (B <= 0) B = int32_t(Nearest(std::log10(double(N)) * 3.3 + 1));
    double Width = (Max - Min) / B;
    // Equal samples have no range; a width of 1 puts them all into the first bin.
    if (Width == 0) Width = 1.0;
    Histogram.Counts.assign(size_t(B), 0.0);
    for (double x : Data)
      for (int32_t j = 0; j < B; ++j) {
        // Bins are open on the left and closed on the right, except the first, which also takes
        // Min. For 0 to 10 in 5 bins, a sample of 2 falls into bin 0. The last bin ends at Max
        // itself, so rounding in j * Width cannot lose the largest sample.
        bool In;
        if (j == 0)
          In = Min <= x && x <= Min + Width;
        else if (j == B - 1)
          In = Min + j * Width < x && x <= Max;
        else
          In = Min + j * Width < x && x <= Min + (j + 1) * Width;
        if (In) {
          Histogram.Counts[size_t(j)] += 1;
          break;
        }
      }
    Histogram.Width = Width;
    Histogram.Min = Min;
    Histogram.Count = int32_t(N);
    Histogram.Bins = B;
    HistogramFlag = true;
  }
  Out = Histogram;
}

void TStatisticsMath::ComputeIntegral(int32_t Bins, TGistogram& Out) {
  if (!Enough()) {
    Out = TGistogram();
    return;
  }
  if (!HistogramFlag) {
    // H is only a throwaway output; the sums below read the member Histogram that the call fills.
    TGistogram H;
    ComputeHistogram(Bins, H);
  }
  // A new bin count needs this flag cleared along with HistogramFlag, or the old sums remain.
  // Counts 3, 1, 2 become 3, 4, 6.
  if (!IntegralFlag) {
    Integral.Width = Histogram.Width;
    Integral.Min = Histogram.Min;
    Integral.Bins = Histogram.Bins;
    Integral.Count = Histogram.Count;
    Integral.Counts = Histogram.Counts;
    for (size_t j = 1; j < Integral.Counts.size(); ++j)
      Integral.Counts[j] += Integral.Counts[j - 1];
    IntegralFlag = true;
  }
  Out = Integral;
}

void TStatisticsMath::FFT(const std::vector<double>& X, TComplexArray& F) const {
  F.clear();
  if (X.empty()) return;
  const int32_t n = PowerOfTwoExponent(X.size(), SampleFormat == sfTruncate);
  const size_t K = size_t(1) << n;
  F.resize(K);
  for (size_t j = 0; j < K; ++j) {
    // When truncating, r stays below K, so samples beyond K are never read; when filling up, an r
    // past the end of X supplies a zero.
    const size_t r = BitReverse(j, n);
    F[j] = {r < X.size() ? X[r] : 0.0, 0.0};
  }
  Butterflies(F, -1.0);
}

// X must not be the same array as F, because it is emptied before F is read. SampleFormat plays no
// part here.
void TStatisticsMath::InverseFFT(const TComplexArray& F, TComplexArray& X) const {
  X.clear();
  if (F.empty()) return;
  const int32_t n = PowerOfTwoExponent(F.size(), false);
  const size_t K = size_t(1) << n;
  const double Scale = 1.0 / double(F.size());
  X.resize(K);
  for (size_t j = 0; j < K; ++j) {
    const size_t r = BitReverse(j, n);
    X[j] = r < F.size() ? F[r] * Scale : std::complex<double>(0.0, 0.0);
  }
  Butterflies(X, 1.0);
}

void TStatisticsMath::ComputeSpectrum() {
  if (SpectrumFlag || !Enough()) return;
  ComputeBasic();
  EnsureCentred();
  TComplexArray F;
  FFT(CentredData, F);
  SpectrumRe.resize(F.size());
  SpectrumIm.resize(F.size());
  for (size_t k = 0; k < F.size(); ++k) {
    SpectrumRe[k] = F[k].real();
    SpectrumIm[k] = F[k].imag();
  }
  SpectrumFlag = true;
}

void TStatisticsMath::EnsureComputed() {
  if (!BasicFlag) ComputeBasic();
  if (!SpectrumFlag) ComputeSpectrum();
}

// Inverting the squared magnitudes of the transform yields the lag sums, which are then divided by
// P. Uncentred samples 1, 2 give R(0) = 5 / 2 = 2.5 and R(1) = 2 / 2 = 1.
void TStatisticsMath::ComputeAutoCorrelation() {
  if (AutoCorrelationFlag || !Enough()) return;
  ComputeBasic();
  EnsureCentred();
  const size_t L = CentredData.size();
  const int32_t n = PowerOfTwoExponent(L, SampleFormat == sfTruncate);
  const size_t P = size_t(1) << n;
  // The second half of zeros keeps lags below P from wrapping round onto the start of the samples.
  // The length 2P is a power of two, so FFT neither cuts nor extends it.
  std::vector<double> Buffer(2 * P, 0.0);
  std::copy_n(CentredData.begin(), std::min(L, P), Buffer.begin());
  TComplexArray F, G;
  FFT(Buffer, F);
  for (auto& f : F) f = {std::norm(f), 0.0};
  InverseFFT(F, G);
  AutoCorrelation.resize(G.size());
  for (size_t i = 0; i < G.size(); ++i) AutoCorrelation[i] = 2.0 * G[i].real() / double(2 * P);
  CorrelationLength = int32_t(P);
  // Lag i has P - i products, so the unbiased estimate divides by that instead of P; in the
  // example above R(1) becomes 2. The factor stays finite because i < P.
  if (Estimator == estUnbiased)
    for (size_t i = 0; i < P; ++i) AutoCorrelation[i] *= double(P) / double(P - i);
  AutoCorrelationFlag = true;
}

void TStatisticsMath::ComputePeriodogram() {
  if (PeriodogramFlag || !Enough()) return;
  ComputeBasic();
  Periodogram.clear();
  ComputeAutoCorrelation();
  // The array holds 2P values, but only its first half are the lags 0 to P - 1.
  const int64_t Lmax = int64_t(AutoCorrelation.size() / 2);
  // A lag window needs two lags (the rectangular one, one): LagMax is its
  // denominator.
  const int64_t MinM = Window == &TStatisticsMath::RectangularWindow ? 1 : 2;
  int64_t m;
  if (SampleFormat == sfTruncate) {
    const int64_t m0 = std::max<int64_t>(Nearest(double(Lmax) * WindowRatio), 1);
    // Rounds the lag count down to a power of two so that FFT does not cut the windowed lags: 512
    // lags at ratio 0.1 give 51, then 32.
    m = int64_t(1) << PowerOfTwoExponent(size_t(m0), true);
  } else {
    m = Nearest(double(Lmax) * WindowRatio);
  }
  // Two samples already give Lmax = 2, so the lower bound never exceeds the upper one.
  m = std::clamp(m, MinM, Lmax);
  // Must be set before the loop, as the window functions divide by it.
  LagMax = double(m - 1);
  std::vector<double> W(static_cast<size_t>(m));
  for (int64_t i = 0; i < m; ++i)
    W[size_t(i)] = (this->*Window)(int32_t(i)) * AutoCorrelation[size_t(i)];
  TComplexArray F;
  FFT(W, F);
  // Lag 0 has weight 1 in all five windows and would count twice in 4 * Step * Re F, so one share
  // is taken off. What remains is 2 * Step * (R(0) + 2 * the cosine sum over the later lags).
  Periodogram.resize(F.size());
  for (size_t k = 0; k < F.size(); ++k)
    Periodogram[k] = 4.0 * Step * F[k].real() - 2.0 * Step * AutoCorrelation[0];
  PeriodogramFlag = true;
}

float TStatisticsMath::DistributionAt(float x) {
  if (!Enough()) return 0.0f;
  ComputeBasic();
  const double v = x;
  if (Min >= v) return 0.0f;
  if (Max <= v) return 1.0f;
  // Sorts a copy because the transforms depend on the order of Data. The answer is the share of
  // samples not above v: 1, 2, 2, 4 at 2 give 3 / 4.
  std::vector<double> Sorted = Data;
  std::sort(Sorted.begin(), Sorted.end());
  const size_t NotGreater =
      size_t(std::upper_bound(Sorted.begin(), Sorted.end(), v) - Sorted.begin());
  return float(double(NotGreater) / double(Sorted.size()));
}

void TStatisticsMath::SetSpectralWindow(int32_t Kind) {
  switch (Kind) {
    case swRectangular:
      Window = &TStatisticsMath::RectangularWindow;
      break;
    case swBartlett:
      Window = &TStatisticsMath::BartlettWindow;
      break;
    case swHann:
      Window = &TStatisticsMath::HannWindow;
      break;
    case swParzen:
      Window = &TStatisticsMath::ParzenWindow;
      break;
    case swHamming:
      Window = &TStatisticsMath::HammingWindow;
      break;
    default:
      break;
  }
}

double TStatisticsMath::RectangularWindow(int32_t) const { return 1.0; }

double TStatisticsMath::BartlettWindow(int32_t i) const { return 1.0 - i / LagMax; }

// Falls from 1 at lag 0 through 0.5 at LagMax / 2 to 0 at LagMax.
double TStatisticsMath::HannWindow(int32_t i) const {
  const double c = std::cos(std::numbers::pi * i / (2.0 * LagMax));
  return c * c;
}

double TStatisticsMath::ParzenWindow(int32_t i) const {
  const double r = i / LagMax;
  // The two cubic pieces meet at r = 0.5, where both give 0.25.
  if (i <= LagMax / 2) return 1.0 - 6.0 * r * r + 6.0 * r * r * r;
  const double q = 1.0 - r;
  return 2.0 * q * q * q;
}

// Ends at 0.54 - 0.46 = 0.08 at LagMax, not at zero.
double TStatisticsMath::HammingWindow(int32_t i) const {
  return 0.54 + 0.46 * std::cos(std::numbers::pi * i / LagMax);
}
