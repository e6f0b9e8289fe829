// One sampled signal (values of a variable at equal abscissa steps) and what
// the statistics window shows of it: basic statistics, histogram and
// cumulative counts, empirical distribution, autocorrelation, power spectral
// density by the correlation method with five lag windows, and the discrete
// Fourier spectrum. Each result is computed once and kept until Reset.
#pragma once

#include <complex>
#include <cstdint>
#include <string>
#include <vector>

// A histogram or its running sum.
struct TGistogram {
  std::vector<double> Counts;  // one per bin
  double Width = 0;            // bin width
  double Min = 0;              // left edge of the first bin
  int32_t Bins = 0;
  int32_t Count = 0;  // samples it was made from
};

using TComplexArray = std::vector<std::complex<double>>;

// Kinds of SetSpectralWindow.
constexpr int32_t swRectangular = 0, swBartlett = 1, swHann = 2, swParzen = 3, swHamming = 4;
// SampleFormat: cut the samples to a power of two, or fill them up with zeros.
constexpr uint8_t sfZeroFill = 0, sfTruncate = 1;
// Estimator of the autocorrelation.
constexpr uint8_t estUnbiased = 0, estBiased = 1;

class TStatisticsMath {
 public:
  TStatisticsMath() = default;
  virtual ~TStatisticsMath() = default;

  // Clears every computed flag.
  virtual void Reset();
  // Empties the samples, then Reset.
  virtual void Clear();
  // Min, Max, Mean, StdDev (divisor N - 1), Count and NyquistFrequency; sets
  // nothing for fewer than two samples.
  virtual void ComputeBasic();
  // SpectrumRe/SpectrumIm := FFT of CentredData, unscaled.
  virtual void ComputeSpectrum();
  virtual void EnsureComputed();

  void AddValue(double x);
  // With fewer than two samples every getter answers 0.
  double GetMin();
  double GetMax();
  double GetMean();
  double GetStdDev();
  int32_t GetCount();

  // CentredData := Data - Mean (Centred true) or a copy of Data.
  void Centre(bool Centred);
  // Bins = 0: Sturges' rule. Computed once until the flag is cleared; a copy
  // is handed out.
  void ComputeHistogram(int32_t Bins, TGistogram& Out);
  void ComputeIntegral(int32_t Bins, TGistogram& Out);
  // R(i) = (1/2^n) sum x_j x_(j+i) of the used centred samples, by FFT.
  void ComputeAutoCorrelation();
  // Power spectral density of the windowed autocorrelation.
  void ComputePeriodogram();
  // Empirical distribution function at x.
  float DistributionAt(float x);

  // Forward transform F[k] = sum x_j exp(-2 pi i j k / K), K the power of two
  // that SampleFormat makes of the length of X.
  void FFT(const std::vector<double>& X, TComplexArray& F) const;
  // X[j] = (1/K) sum F[k] exp(+2 pi i j k / K), the input filled up with
  // zeros to a power of two.
  void InverseFFT(const TComplexArray& F, TComplexArray& X) const;

  // Store the option; the caller clears the flags it affects. Another Kind
  // leaves the window as it is.
  void SetSpectralWindow(int32_t Kind);
  void SetEstimator(uint8_t Value) { Estimator = Value; }
  void SetSampleFormat(uint8_t Value) { SampleFormat = Value; }
  void SetVisible(bool Value) { Visible = Value; }
  void SetColor(uint32_t Value) { Color = Value; }

  // The lag windows w(i) with M = LagMax.
  double RectangularWindow(int32_t i) const;
  double BartlettWindow(int32_t i) const;
  double HannWindow(int32_t i) const;
  double ParzenWindow(int32_t i) const;
  double HammingWindow(int32_t i) const;

  double Min = 0, Max = 0, Mean = 0, StdDev = 0;
  double NyquistFrequency = 0;
  int32_t Count = 0;
  int32_t CorrelationLength = 0;
  bool Visible = true;
  bool CentredMode = true;
  uint32_t Color = 0;
  std::string Comment, Name;
  double LagMax = 0;
  bool CentredFlag = false, BasicFlag = false, HistogramFlag = false, SpectrumFlag = false,
       AutoCorrelationFlag = false, IntegralFlag = false, PeriodogramFlag = false;
  uint8_t SampleFormat = sfTruncate;
  std::vector<double> Data;
  std::vector<double> CentredData;
  double Step = 0.02;
  double WindowRatio = 0.1;
  TGistogram Integral;
  TGistogram Histogram;
  std::vector<double> AutoCorrelation, Periodogram, SpectrumRe, SpectrumIm;
  double (TStatisticsMath::*Window)(int32_t) const = &TStatisticsMath::BartlettWindow;
  uint8_t Estimator = estBiased;

 private:
  bool Enough() const { return Data.size() >= 2; }
  // CentredData as the current mode asks, when the flag is clear.
  void EnsureCentred();
};

// Exponent n of the power of two 2^n made of a length L >= 1: floor(log2 L)
// when truncating, ceil(log2 L) when filling up with zeros.
int32_t PowerOfTwoExponent(size_t L, bool Truncate);
