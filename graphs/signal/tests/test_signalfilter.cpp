#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "foundation/tests/RegistryTestFixture.h"
#include "graphs/signal/SignalFilter.h"
#include "platform/Registry.h"

namespace {

constexpr double Pi = std::numbers::pi;

TSingleArray Times(size_t n, double Dt, double T0 = 0.0) {
  TSingleArray X(n);
  for (size_t i = 0; i < n; ++i) X[i] = static_cast<float>(T0 + i * Dt);
  return X;
}

TSingleArray Sine(size_t n, double Dt, double f) {
  TSingleArray Y(n);
  for (size_t i = 0; i < n; ++i) Y[i] = static_cast<float>(std::sin(2 * Pi * f * i * Dt));
  return Y;
}

// Amplitude of the component at f over the last M samples (a whole number
// of periods): the projection on sine and cosine.
double AmplitudeAt(const TSingleArray& Y, size_t M, double Dt, double f) {
  double S = 0, C = 0;
  for (size_t i = Y.size() - M; i < Y.size(); ++i) {
    S += Y[i] * std::sin(2 * Pi * f * i * Dt);
    C += Y[i] * std::cos(2 * Pi * f * i * Dt);
  }
  return 2.0 / M * std::hypot(S, C);
}

// The bilinear transform of the analogue Butterworth low-pass with its
// cut-off pre-warped: |H|² = 1 / (1 + Ω^(2N)) with Ω = tan(πfΔt)/tan(πf_cΔt).
double ButterworthMagnitude(double f, double fc, double Dt, int N) {
  const double Omega = std::tan(Pi * f * Dt) / std::tan(Pi * fc * Dt);
  return 1.0 / std::sqrt(1.0 + std::pow(Omega, 2.0 * N));
}

}  // namespace

// Steady-state amplitude of filtered unit sines against the closed form of
// the low-pass at fc.
TEST(SignalFilter, ButterworthMatchesItsClosedForm) {
  const double Dt = 0.001, FN = 500;
  const size_t n = 4000, M = 1000;  // the last second holds whole periods
  const TSingleArray X = Times(n, Dt);
  for (int Order : {1, 2, 3, 12}) {
    SCOPED_TRACE(Order);
    const double fc = 50;
    for (double f : {5.0, 30.0, 50.0, 80.0, 200.0, 480.0}) {
      TSingleArray Y = Sine(n, Dt, f);
      FilterSignal(X, Y, true, 1.0, 0.0, fc, fkLowButterworth, Order);
      EXPECT_NEAR(AmplitudeAt(Y, M, Dt, f), ButterworthMagnitude(f, fc, Dt, Order), 1e-3) << f;
    }
    // The half-power point lies at the cut-off, here given as a fraction of FN.
    TSingleArray Y = Sine(n, Dt, fc);
    FilterSignal(X, Y, false, 1.0, 0.0, fc / FN, fkLowButterworth, Order);
    EXPECT_NEAR(AmplitudeAt(Y, M, Dt, fc), std::sqrt(0.5), 1e-3);
  }
}

// The high-pass against the analogue Butterworth high-pass
// |H| = 1/√(1 + (fc/f)^2N): nothing at frequency 0, the steep fall below the
// cut-off, half power at it and full gain above. Well below the Nyquist
// frequency the frequency warping of a digital design stays within 3 %.
TEST(SignalFilter, ButterworthHighPassMatchesTheAnalogueHighPass) {
  const double Dt = 0.002, fc = 10;  // 500 Hz sampling
  const size_t n = 2500, M = 500;    // five seconds; the last holds whole periods
  const TSingleArray X = Times(n, Dt);
  for (int Order : {1, 2, 3, 4, 12}) {
    SCOPED_TRACE(Order);
    TSingleArray C(n, 1.0f);
    FilterSignal(X, C, true, 1.0, fc, 0.0, fkHighButterworth, Order);
    EXPECT_LT(std::abs(C.back()), 1e-6) << "frequency 0";
    for (double f : {1.0, 2.0, 5.0, 8.0, 10.0, 15.0, 20.0, 50.0, 200.0}) {
      TSingleArray Y = Sine(n, Dt, f);
      FilterSignal(X, Y, true, 1.0, fc, 0.0, fkHighButterworth, Order);
      const double Analogue = 1.0 / std::sqrt(1.0 + std::pow(fc / f, 2.0 * Order));
      EXPECT_NEAR(AmplitudeAt(Y, M, Dt, f), Analogue, 0.03 * Analogue + 2e-6) << f;
    }
    // The cut-off given as a fraction of the Nyquist frequency.
    TSingleArray Y = Sine(n, Dt, fc);
    FilterSignal(X, Y, false, 1.0, fc * 2 * Dt, 0.0, fkHighButterworth, Order);
    EXPECT_NEAR(AmplitudeAt(Y, M, Dt, fc), std::sqrt(0.5), 1e-4);
  }
  // A cut-off of 0 keeps the signal, one at the Nyquist frequency removes it.
  const TSingleArray S = Sine(n, Dt, 3);
  TSingleArray Y = S;
  FilterSignal(X, Y, true, 1.0, 0.0, 0.0, fkHighButterworth, 4);
  EXPECT_EQ(Y, S);
  FilterSignal(X, Y, true, 1.0, 250.0, 0.0, fkHighButterworth, 4);
  EXPECT_EQ(Y, TSingleArray(n, 0.0f));
}

// Every section starts at its own steady state: a constant passes the
// low-pass unchanged and the high-pass gives 0 from the first sample on; a
// unit step through the low-pass rises without undershoot and settles at 1.
TEST(SignalFilter, ButterworthStartsWithoutSwing) {
  const double Dt = 0.002;
  const size_t n = 1500;
  const TSingleArray X = Times(n, Dt);
  for (int Order = 1; Order <= 12; ++Order) {
    SCOPED_TRACE(Order);
    TSingleArray Low(n, 1.0f), High(n, 2.5f);
    FilterSignal(X, Low, true, 1.0, 0.0, 10.0, fkLowButterworth, Order);
    FilterSignal(X, High, true, 1.0, 10.0, 0.0, fkHighButterworth, Order);
    double WorstLow = 0, WorstHigh = 0;
    for (size_t i = 0; i < n; ++i) {
      WorstLow = std::max(WorstLow, std::abs(Low[i] - 1.0));
      WorstHigh = std::max(WorstHigh, std::abs(double(High[i])));
    }
    EXPECT_LT(WorstLow, 1e-6);
    EXPECT_LT(WorstHigh, 1e-6);

    TSingleArray Step(n, 1.0f);
    std::fill(Step.begin(), Step.begin() + 50, 0.0f);
    FilterSignal(X, Step, true, 1.0, 0.0, 10.0, fkLowButterworth, Order);
    EXPECT_GE(*std::min_element(Step.begin(), Step.end()), 0.0f);
    EXPECT_NEAR(Step.back(), 1.0, 1e-5);
  }
}

TEST(SignalFilter, ButterworthSections) {
  struct TCase {
    int Order;
    size_t Sections;
    bool FirstOrderLast;
  };
  for (TCase C : {TCase{1, 1, true}, TCase{2, 1, false}, TCase{3, 2, true}, TCase{12, 6, false}}) {
    std::vector<double> A, B;
    double G = 0;
    ButterworthCoefficients(C.Order, A, B, 50, 0.001, G);
    ASSERT_EQ(A.size(), C.Sections) << C.Order;
    ASSERT_EQ(B.size(), C.Sections);
    EXPECT_EQ(B.back() == 0.0, C.FirstOrderLast) << C.Order;
    // Gain 1 at frequency 0: G^m / Π(1 + A + B) = 1.
    double P = 1;
    for (size_t j = 0; j < A.size(); ++j) P *= 1 + A[j] + B[j];
    EXPECT_NEAR(std::pow(G, double(A.size())) / P, 1.0, 1e-12) << C.Order;
  }
}

// Sums of sines on bin frequencies (1024 samples over one second: bin k is
// k Hz) keep or lose each component exactly.
TEST(SignalFilter, SpectralKindsKeepOrRemoveWholeBins) {
  const size_t n = 1024;
  const double Dt = 1.0 / n;
  const TSingleArray X = Times(n, Dt);
  const std::vector<double> Freq = {0, 5, 10, 20, 40, 100};  // 0: a constant offset
  auto Component = [&](size_t c, size_t i) {
    return Freq[c] == 0 ? 0.5 : std::sin(2 * Pi * Freq[c] * i * Dt + c) / (1 + c);
  };
  struct TCase {
    const char* What;
    uint8_t Kind;
    bool Absolute;
    double Scale, Lo, Hi;
    std::vector<bool> Kept;  // per entry of Freq
  };
  const std::vector<TCase> Cases = {
      {"low-pass to 20 Hz", fkLowPass, true, 1, 0, 20, {1, 1, 1, 1, 0, 0}},
      {"low-pass fraction 1 keeps all", fkLowPass, false, 1, 0, 1, {1, 1, 1, 1, 1, 1}},
      {"low-pass fraction 40/512", fkLowPass, false, 1, 0, 40.0 / 512, {1, 1, 1, 1, 1, 0}},
      {"high-pass from 20 Hz", fkHighPass, true, 1, 20, 0, {0, 0, 0, 1, 1, 1}},
      {"band pass 10..40", fkBandPass, true, 1, 10, 40, {0, 0, 1, 1, 1, 0}},
      {"band stop 10..40 keeps its edges", fkBandStop, true, 1, 10, 40, {1, 1, 1, 0, 1, 1}},
      {"band stop from 0 removes the offset", fkBandStop, true, 1, 0, 10, {0, 0, 1, 1, 1, 1}},
      {"scale divides absolute edges", fkBandPass, true, 2, 20, 80, {0, 0, 1, 1, 1, 0}},
      {"unknown code is a band pass", 9, true, 1, 5, 10, {0, 1, 1, 0, 0, 0}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TSingleArray Y(n);
    for (size_t i = 0; i < n; ++i) {
      double S = 0;
      for (size_t c = 0; c < Freq.size(); ++c) S += Component(c, i);
      Y[i] = static_cast<float>(S);
    }
    FilterSignal(X, Y, C.Absolute, C.Scale, C.Lo, C.Hi, C.Kind, 12);
    double Worst = 0;
    for (size_t i = 0; i < n; ++i) {
      double E = 0;
      for (size_t c = 0; c < Freq.size(); ++c)
        if (C.Kept[c]) E += Component(c, i);
      Worst = std::max(Worst, std::abs(Y[i] - E));
    }
    EXPECT_LT(Worst, 1e-5);
  }
}

// 1000 samples are padded to 1024; keeping every bin gives them back and the
// padding never reaches Y.
TEST(SignalFilter, PaddedSpectrumKeepsTheSamples) {
  const size_t n = 1000;
  const TSingleArray X = Times(n, 0.01);
  std::mt19937 Gen(7);
  std::uniform_real_distribution<float> U(-1, 1);
  TSingleArray Y(n);
  for (float& v : Y) v = U(Gen);
  const TSingleArray Original = Y;
  FilterSignal(X, Y, false, 1, 0, 1, fkLowPass, 12);
  ASSERT_EQ(Y.size(), n);
  for (size_t i = 0; i < n; ++i) EXPECT_NEAR(Y[i], Original[i], 1e-6) << i;
}

// A moving average of width W samples on a sine has the gain
// sin(πfWΔt) / (W sin πfΔt) wherever the whole window lies in the signal; a
// ramp comes back unchanged there and the end windows are shorter.
TEST(SignalFilter, MovingAverageOfTheUnfilteredValues) {
  const double Dt = 0.01;
  const size_t n = 500, W = 11;     // width 0.1 s: 10 samples, made odd
  for (double T0 : {0.0, 100.0}) {  // samples need not start at 0
    SCOPED_TRACE(T0);
    const TSingleArray X = Times(n, Dt, T0);
    for (double f : {1.0, 3.0, 7.0}) {
      TSingleArray Y = Sine(n, Dt, f);
      FilterSignal(X, Y, true, 1.0, 0, 0.1, fkRectangular, 0);
      const double Gain = std::sin(Pi * f * W * Dt) / (W * std::sin(Pi * f * Dt));
      for (size_t i = W / 2; i + W / 2 < n; ++i)
        ASSERT_NEAR(Y[i], Gain * std::sin(2 * Pi * f * i * Dt), 1e-5) << f << " " << i;
    }
    TSingleArray R(n);
    for (size_t i = 0; i < n; ++i) R[i] = static_cast<float>(2 + 3 * i * Dt);
    TSingleArray Y = R;
    // Width 0.05 s at scale 2 is the same 11 samples.
    FilterSignal(X, Y, true, 2.0, 0, 0.05, fkRectangular, 0);
    for (size_t i = W / 2; i + W / 2 < n; ++i) ASSERT_NEAR(Y[i], R[i], 1e-5) << i;
    // At the ends: samples 0..5 for the first, 0..7 for the third, the last six for the last.
    EXPECT_NEAR(Y[0], 2 + 3 * 2.5 * Dt, 1e-5);
    EXPECT_NEAR(Y[2], 2 + 3 * 3.5 * Dt, 1e-5);
    EXPECT_NEAR(Y[n - 1], 2 + 3 * (n - 1 - 2.5) * Dt, 1e-4);
  }
}

// Inputs the filter cannot use leave Y as it is.
TEST(SignalFilter, UnusableInputLeavesTheSignal) {
  struct TCase {
    const char* What;
    TSingleArray X, Y;
    uint8_t Kind;
    int Order;
  };
  const std::vector<TCase> Cases = {
      {"empty X", {}, {1, 2, 3}, fkLowPass, 12},
      {"one sample", {0}, {4}, fkRectangular, 12},
      {"one sample, Butterworth", {0}, {4}, fkLowButterworth, 2},
      {"Y of another length", {0, 1, 2}, {1, 2}, fkRectangular, 12},
      {"order 0", {0, 1, 2, 3}, {1, -1, 1, -1}, fkLowButterworth, 0},
      {"negative order", {0, 1, 2, 3}, {1, -1, 1, -1}, fkHighButterworth, -3},
  };
  for (const TCase& C : Cases) {
    TSingleArray Y = C.Y;
    FilterSignal(C.X, Y, false, 1, 0.2, 0.5, C.Kind, C.Order);
    EXPECT_EQ(Y, C.Y) << C.What;
  }
}

// The transforms against a direct discrete Fourier transform.
TEST(SignalFilter, TransformsMatchTheDirectSums) {
  std::mt19937 Gen(3);
  std::uniform_real_distribution<float> U(-1, 1);
  TSingleArray S(1000);
  for (float& v : S) v = U(Gen);
  for (bool Truncate : {false, true}) {
    SCOPED_TRACE(Truncate);
    const size_t N = Truncate ? 512 : 1024;
    TComplexArray F;
    ForwardFFT(S, F, Truncate);
    ASSERT_EQ(F.size(), N);
    double Worst = 0;
    for (size_t k = 0; k < N; ++k) {
      std::complex<double> D = 0;
      for (size_t j = 0; j < std::min(N, S.size()); ++j)
        D += double(S[j]) * std::polar(1.0, -2 * Pi * double(j * k % N) / N);
      Worst = std::max(Worst, std::abs(F[k] - D));
    }
    EXPECT_LT(Worst, 1e-9);
    // The inverse divides by the length: it gives the (padded) samples back.
    TComplexArray B;
    InverseFFT(F, B);
    ASSERT_EQ(B.size(), N);
    for (size_t j = 0; j < N; ++j) {
      const double Expected = j < S.size() ? S[j] : 0.0;
      ASSERT_NEAR(B[j].real(), Expected, 1e-12) << j;
      ASSERT_NEAR(B[j].imag(), 0.0, 1e-12) << j;
    }
  }
  // A spectrum of length 3 is padded to 4 and divided by 3: the inverse of
  // (3, 0, 0) is 1 everywhere.
  TComplexArray B;
  InverseFFT({3.0, 0.0, 0.0}, B);
  ASSERT_EQ(B.size(), 4u);
  for (auto v : B) EXPECT_NEAR(std::abs(v - 1.0), 0.0, 1e-15);
}

namespace {

// Independent computations of the seven kinds, on samples one unit apart
// (Δt = 1, the Nyquist frequency 1/2) with band edges given as fractions of
// the Nyquist frequency.

// A plain discrete Fourier transform (Sign −1 forward, +1 inverse, no
// scaling).
std::vector<std::complex<double>> PlainDft(const std::vector<std::complex<double>>& In,
                                           double Sign) {
  const size_t N = In.size();
  std::vector<std::complex<double>> Out(N);
  for (size_t k = 0; k < N; ++k)
    for (size_t j = 0; j < N; ++j)
      Out[k] += In[j] * std::polar(1.0, Sign * 2 * Pi * double(j * k % N) / double(N));
  return Out;
}

// The spectral kinds: the samples padded with zeros to a power of two, the
// bins outside the kept band (edges within a millionth) set to zero, back.
TSingleArray SpectralReference(const TSingleArray& Y, uint8_t Kind, double Lo, double Hi) {
  size_t N = 1;
  while (N < Y.size()) N *= 2;
  std::vector<std::complex<double>> S(N);
  for (size_t i = 0; i < Y.size(); ++i) S[i] = Y[i];
  S = PlainDft(S, -1);
  const double FN = 0.5, L = Lo * FN, H = Hi * FN;
  for (size_t k = 0; k < N; ++k) {
    const double f = double(std::min(k, N - k)) / double(N);
    bool Keep = true;
    switch (Kind) {
      case fkLowPass:
        Keep = f <= H * (1 + 1e-6);
        break;
      case fkHighPass:
        Keep = f >= L * (1 - 1e-6);
        break;
      case fkBandPass:
        Keep = f >= L * (1 - 1e-6) && f <= H * (1 + 1e-6);
        break;
      case fkBandStop:
        Keep = !(f > L * (1 + 1e-6) && f < H * (1 - 1e-6));
        break;
    }
    if (!Keep) S[k] = 0;
  }
  S = PlainDft(S, 1);
  TSingleArray Out(Y.size());
  for (size_t i = 0; i < Y.size(); ++i) Out[i] = static_cast<float>(S[i].real() / double(N));
  return Out;
}

// The running mean over W samples centred on each (W the width in samples
// rounded, made odd), fewer at the ends.
TSingleArray RunningMean(const TSingleArray& Y, double Width) {
  int64_t W = std::llround(Width);
  if (W % 2 == 0) ++W;
  const int64_t n = int64_t(Y.size());
  TSingleArray Out(Y.size());
  for (int64_t i = 0; i < n; ++i) {
    double Sum = 0;
    int64_t Count = 0;
    for (int64_t j = i - W / 2; j <= i + W / 2; ++j)
      if (j >= 0 && j < n) {
        Sum += Y[size_t(j)];
        ++Count;
      }
    Out[size_t(i)] = static_cast<float>(Sum / double(Count));
  }
  return Out;
}

// The Butterworth filter of order N and cut-off Fraction × Nyquist from its
// poles: the analogue prototype's poles p on the left half of the unit
// circle, mapped by the bilinear transform pre-warped at the cut-off
// (W = tan(π Fraction / 2)): z = (1 + W p)/(1 − W p) for the low-pass with N
// zeros at −1, z = (p + W)/(p − W) for the high-pass with N zeros at +1;
// scaled to gain 1 at 0 (low-pass) or at the Nyquist frequency (high-pass).
struct TPoleDesign {
  std::vector<std::complex<double>> Poles;
  double Zero = 0;  // −1 or +1, N times
  std::complex<double> Gain;
  int N = 0;

  TPoleDesign(int Order, double Fraction, bool High) : N(Order) {
    const double W = std::tan(Pi * Fraction / 2);
    for (int k = 1; k <= N; ++k) {
      const std::complex<double> p = std::polar(1.0, Pi * (2.0 * k + N - 1) / (2.0 * N));
      Poles.push_back(High ? (p + W) / (p - W) : (1.0 + W * p) / (1.0 - W * p));
    }
    Zero = High ? 1.0 : -1.0;
    Gain = 1.0;
    const std::complex<double> z = High ? -1.0 : 1.0;
    Gain = 1.0 / Response(z);
  }
  std::complex<double> Response(std::complex<double> z) const {
    std::complex<double> H = Gain;
    for (const auto& p : Poles) H *= (z - Zero) / (z - p);
    return H;
  }
  // |H| at a frequency given as a fraction of the Nyquist frequency.
  double Magnitude(double Fraction) const {
    return std::abs(Response(std::polar(1.0, Pi * Fraction)));
  }
  // The filter's first samples for X from rest, by its difference equation
  // with the polynomials multiplied out.
  std::vector<double> Run(const std::vector<double>& X) const {
    std::vector<std::complex<double>> B{1.0}, A{1.0};  // in powers of z⁻¹
    auto Times = [](std::vector<std::complex<double>>& P, std::complex<double> Root) {
      P.push_back(0.0);
      for (size_t j = P.size() - 1; j > 0; --j) P[j] -= Root * P[j - 1];
    };
    for (const auto& p : Poles) {
      Times(A, p);
      Times(B, Zero);
    }
    std::vector<double> Y(X.size());
    for (size_t i = 0; i < X.size(); ++i) {
      std::complex<double> v = 0;
      for (size_t j = 0; j <= size_t(N) && j <= i; ++j) v += Gain * B[j] * X[i - j];
      for (size_t j = 1; j <= size_t(N) && j <= i; ++j) v -= A[j] * Y[i - j];
      Y[i] = v.real();
    }
    return Y;
  }
};

// Steady amplitude of Y at a frequency given as a fraction of the Nyquist
// frequency, over its last M samples (whole periods).
double SteadyAmplitude(const TSingleArray& Y, size_t M, double Fraction) {
  double S = 0, C = 0;
  for (size_t i = Y.size() - M; i < Y.size(); ++i) {
    S += Y[i] * std::sin(Pi * Fraction * double(i));
    C += Y[i] * std::cos(Pi * Fraction * double(i));
  }
  // At the Nyquist frequency the cosine's square averages 1, not 1/2.
  return (Fraction == 1.0 ? 1.0 : 2.0) / double(M) * std::hypot(S, C);
}

}  // namespace

// Every kind of filter against a computation of its own at cut-offs from
// 0.02 to 0.9 of the Nyquist frequency: the spectral kinds against a plain
// Fourier transform that zeroes the same bins, the moving average against a
// running mean, the two Butterworth kinds of orders 1 to 8 against their
// poles and zeros (the gain at 0, at the cut-off, near and at the Nyquist
// frequency, and the first samples of a step).
TEST(SignalFilter, EveryKindAgainstAnIndependentComputation) {
  const std::vector<double> CutOffs = {0.02, 0.1, 0.25, 0.5, 0.75, 0.8, 0.9};
  std::mt19937 Gen(11);
  std::uniform_real_distribution<float> U(-1, 1);
  TSingleArray Noise(200);  // padded to 256
  for (float& v : Noise) v = U(Gen);
  const TSingleArray NoiseX = Times(Noise.size(), 1.0);
  for (const double F : CutOffs) {
    SCOPED_TRACE("cut-off " + std::to_string(F));
    for (const uint8_t Kind : {fkLowPass, fkHighPass, fkBandStop, fkBandPass}) {
      SCOPED_TRACE("kind " + std::to_string(Kind));
      // The band kinds from half the cut-off to the cut-off.
      const double Lo = Kind == fkLowPass ? 0 : Kind == fkHighPass ? F : F / 2;
      const double Hi = Kind == fkHighPass ? 0 : F;
      TSingleArray Y = Noise;
      FilterSignal(NoiseX, Y, false, 1.0, Lo, Hi, Kind, 4);
      const TSingleArray R = SpectralReference(Noise, Kind, Lo, Hi);
      for (size_t i = 0; i < Y.size(); ++i) ASSERT_NEAR(Y[i], R[i], 1e-5) << i;
    }
    {
      // The moving average whose first zero lies at the cut-off: 2 / F
      // samples wide.
      SCOPED_TRACE("moving average");
      TSingleArray Y = Noise;
      FilterSignal(NoiseX, Y, true, 1.0, 0, 2 / F, fkRectangular, 4);
      const TSingleArray R = RunningMean(Noise, 2 / F);
      for (size_t i = 0; i < Y.size(); ++i) ASSERT_NEAR(Y[i], R[i], 1e-6) << i;
    }
    const size_t n = 4000, M = 1000;  // the last thousand samples hold whole periods
    const TSingleArray X = Times(n, 1.0);
    for (const bool High : {false, true}) {
      for (int Order = 1; Order <= 8; ++Order) {
        SCOPED_TRACE(std::string(High ? "high" : "low") + "-pass order " + std::to_string(Order));
        const TPoleDesign D(Order, F, High);
        const uint8_t Kind = High ? fkHighButterworth : fkLowButterworth;
        auto Filtered = [&](TSingleArray Y) {
          FilterSignal(X, Y, false, 1.0, High ? F : 0, High ? 0 : F, Kind, Order);
          return Y;
        };
        auto Near = [](double Measured, double Expected) {
          EXPECT_NEAR(Measured, Expected, 1e-5 + 1e-4 * Expected);
        };
        Near(std::abs(Filtered(TSingleArray(n, 1.0f)).back()), D.Magnitude(0));
        for (const double At : {F, 0.96, 1.0}) {
          SCOPED_TRACE("at " + std::to_string(At));
          TSingleArray S(n);
          for (size_t i = 0; i < n; ++i) S[i] = static_cast<float>(std::cos(Pi * At * double(i)));
          Near(SteadyAmplitude(Filtered(S), M, At), D.Magnitude(At));
        }
        // A unit step after one sample at rest.
        TSingleArray Step(n, 1.0f);
        Step[0] = 0;
        const TSingleArray Y = Filtered(Step);
        const std::vector<double> R = D.Run(std::vector<double>(Step.begin(), Step.begin() + 64));
        for (size_t i = 0; i < R.size(); ++i) ASSERT_NEAR(Y[i], R[i], 1e-5) << i;
      }
    }
  }
}

TEST(SignalFilter, TextFormRoundTrip) {
  auto ReadLines = [](const TStrings& Lines, TFilterParams& P, int32_t& Err) {
    for (const std::string& L : Lines) {
      const size_t Eq = L.find('='), Semi = L.rfind(';');
      ASSERT_NE(Eq, std::string::npos);
      std::string Key = L.substr(0, Eq);
      Key.erase(0, Key.find_first_not_of(' '));
      EXPECT_TRUE(ReadFilterParamKey(P, Key, L.substr(Eq + 1, Semi - Eq - 1), Err)) << L;
    }
  };
  const TFilterParams A{fkHighButterworth, 0.25, 12.5, 1, 7};
  TStrings Lines;
  WriteFilterParams(A, Lines);
  EXPECT_EQ(Lines, (TStrings{"  filtertype=high_butterworth;", "  lowfreq=0.25;",
                             "  highfreq=12.5;", "  passtype=absolutevalue;", "  filterorder=7;"}));
  TFilterParams B{0, 0, 0, 0, 0};
  int32_t Err = 0;
  ReadLines(Lines, B, Err);
  EXPECT_EQ(Err, 0);
  EXPECT_TRUE(SameFilterParams(A, B));

  // Six significant digits, tiny and huge values in exponent form, read back.
  const TFilterParams E{fkBandPass, 1.5e-7, 2.5e8, 0, 1};
  Lines.clear();
  WriteFilterParams(E, Lines);
  EXPECT_EQ(Lines[1], "  lowfreq=1.5E-7;");
  EXPECT_EQ(Lines[2], "  highfreq=2.5E8;");
  ReadLines(Lines, B, Err);
  EXPECT_EQ(Err, 0);
  EXPECT_TRUE(SameFilterParams(E, B));

  // A kind outside the table writes "low_pass" and reads back as 0.
  TFilterParams C{9, 0, 0.1, 0, 12};
  Lines.clear();
  WriteFilterParams(C, Lines);
  EXPECT_EQ(Lines[0], "  filtertype=low_pass;");
  EXPECT_EQ(Lines[3], "  passtype=fractionvalue;");
  ReadLines(Lines, B, Err);
  EXPECT_EQ(B.Kind, 0);
  EXPECT_TRUE(SameFilterParams(B, TFilterParams{}));

  // Unknown names and words, bad numbers, other keys.
  TFilterParams D;
  EXPECT_TRUE(ReadFilterParamKey(D, "filtertype", "notch", Err));
  EXPECT_EQ(D.Kind, 0);
  EXPECT_TRUE(ReadFilterParamKey(D, "passtype", "hertz", Err));
  EXPECT_EQ(D.PassType, 1);
  EXPECT_FALSE(ReadFilterParamKey(D, "usefilter", "true", Err));
  EXPECT_EQ(Err, 0);
  EXPECT_TRUE(ReadFilterParamKey(D, "lowfreq", "1.2.3", Err));
  EXPECT_NE(Err, 0);
  EXPECT_FALSE(SameFilterParams(TFilterParams{}, TFilterParams{0, 0, 0.1, 0, 11}));
}

class SignalFilterRegistry : public TRegistryTestFixture {};

TEST_F(SignalFilterRegistry, DefaultsRoundTrip) {
  const TFilterParams Absent = ReadFilterDefaults();
  EXPECT_TRUE(SameFilterParams(Absent, TFilterParams{0, 0, 0.1, 0, 12}));
  const TFilterParams P{fkBandStop, 1.0 / 3, 2.75, 1, 5};
  WriteFilterDefaults(P);
  EXPECT_TRUE(SameFilterParams(ReadFilterDefaults(), P));  // the reals keep all their bits
  auto V = Reg().ReadValue("\\Software\\Tarnex Software\\VX\\3.0\\Statistics", "HighFreq");
  ASSERT_TRUE(V.has_value());
  EXPECT_EQ(V->Kind, TRegKind::Binary);
  EXPECT_EQ(V->Bin.size(), 8u);
  EXPECT_TRUE(Reg().ValueExists("\\Software\\Tarnex Software\\VX\\3.0\\Statistics", "FilterOrder"));
}
