// The statistics of a sampled signal against sums written out here.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

#include "analysis/statistics/StatisticsMath.h"

namespace {

using cd = std::complex<double>;
constexpr double Pi = std::numbers::pi;

// The fixed seed repeats the same samples on every run of a build, so the tolerances below meet
// the same data. The default range is centred on 1, not 0, so a forgotten mean shows up.
std::vector<double> RandomValues(size_t N, unsigned Seed, double Lo = -3.0, double Hi = 5.0) {
  std::mt19937 G(Seed);
  std::uniform_real_distribution<double> U(Lo, Hi);
  std::vector<double> V(N);
  for (auto& v : V) v = U(G);
  return V;
}

// Samples go in one at a time and in order, so the j-th element of V is the x_j of the sums
// written out here.
void Fill(TStatisticsMath& S, const std::vector<double>& V) {
  for (double v : V) S.AddValue(v);
}

// The direct O(N^2) transform.
std::vector<cd> DirectDFT(const std::vector<double>& x, size_t K) {
  // The sums start at zero and the inner loop stops at the shorter of K and x.size(). A small K
  // therefore cuts the signal, and a large one acts as zero fill: 1000 samples with K = 1024 just
  // lack 24 zero terms.
  std::vector<cd> F(K);
  for (size_t k = 0; k < K; ++k)
    for (size_t j = 0; j < K && j < x.size(); ++j)
      F[k] += x[j] * std::polar(1.0, -2.0 * Pi * double(j) * double(k) / double(K));
  return F;
}

TEST(StatisticsMath, BasicStatisticsMatchPlainLoops) {
  const auto V = RandomValues(1000, 7);
  TStatisticsMath S;
  S.Step = 0.01;
  Fill(S, V);
  double Mn = V[0], Mx = V[0], Sum = 0;
  for (double v : V) {
    Mn = std::min(Mn, v);
    Mx = std::max(Mx, v);
    Sum += v;
  }
  const double Mean = Sum / 1000;
  double Sq = 0;
  for (double v : V) Sq += (v - Mean) * (v - Mean);
  // Min and max are copies of samples, so they must match exactly; the mean and deviation come
  // from rounded sums and get a tolerance.
  EXPECT_EQ(S.GetMin(), Mn);
  EXPECT_EQ(S.GetMax(), Mx);
  EXPECT_NEAR(S.GetMean(), Mean, 1e-12);
  // The divisor is N - 1 = 999, the sample deviation, not the one divided by N.
  EXPECT_NEAR(S.GetStdDev(), std::sqrt(Sq / 999), 1e-12);
  EXPECT_EQ(S.GetCount(), 1000);
  // 1 / (2 * Step) = 1 / 0.02 = 50.
  EXPECT_DOUBLE_EQ(S.NyquistFrequency, 50.0);
  // Adding a sample resets: the new one counts.
  S.AddValue(100.0);
  // 100 lies far outside the -3..5 of the random values, so a maximum kept from the earlier
  // computation could not pass.
  EXPECT_EQ(S.GetMax(), 100.0);
  EXPECT_EQ(S.GetCount(), 1001);
}

TEST(StatisticsMath, FewerThanTwoSamplesComputeNothing) {
  for (size_t N : {0u, 1u}) {
    TStatisticsMath S;
    // The lone sample is 4, yet every result below stays 0, even the count: the getters report
    // computed results, not what was added.
    if (N) S.AddValue(4.0);
    EXPECT_EQ(S.GetMin(), 0.0);
    EXPECT_EQ(S.GetMax(), 0.0);
    EXPECT_EQ(S.GetMean(), 0.0);
    EXPECT_EQ(S.GetStdDev(), 0.0);
    EXPECT_EQ(S.GetCount(), 0);
    TGistogram H;
    S.ComputeHistogram(0, H);
    EXPECT_EQ(H.Bins, 0);
    EXPECT_TRUE(H.Counts.empty());
    S.ComputeIntegral(0, H);
    EXPECT_TRUE(H.Counts.empty());
    S.ComputeAutoCorrelation();
    S.ComputePeriodogram();
    S.EnsureComputed();
    EXPECT_TRUE(S.AutoCorrelation.empty());
    EXPECT_TRUE(S.Periodogram.empty());
    EXPECT_TRUE(S.SpectrumRe.empty());
    // One sample of 4 would give a share of 1 at x = 4; the 0 shows that the two-sample minimum
    // holds here too.
    EXPECT_EQ(S.DistributionAt(4.0f), 0.0f);
  }
}

TEST(StatisticsMath, HistogramEdgesAndBinCounts) {
  {  // all samples equal: width 1, every sample in bin 0, no spread
    TStatisticsMath S;
    Fill(S, {2.5, 2.5, 2.5, 2.5});
    TGistogram H;
    S.ComputeHistogram(3, H);
    // Max - Min is 0 here, so dividing the range by 3 bins would give a zero width; 1 takes its
    // place.
    EXPECT_EQ(H.Width, 1.0);
    EXPECT_EQ(H.Counts, (std::vector<double>{4, 0, 0}));
    EXPECT_EQ(S.GetStdDev(), 0.0);
    // The mean of the four samples is exactly 2.5, so centring leaves exact zeros and the spectrum
    // can be compared without a tolerance.
    S.Centre(true);
    S.ComputeSpectrum();
    for (size_t k = 0; k < S.SpectrumRe.size(); ++k) {
      EXPECT_EQ(S.SpectrumRe[k], 0.0);
      EXPECT_EQ(S.SpectrumIm[k], 0.0);
    }
  }
  {  // Min + Width lies in bin 0, an inner edge in the lower bin, Max in the last
    TStatisticsMath S;
    Fill(S, {0.0, 1.0, 2.0, 2.5, 3.0, 4.0});
    TGistogram H;
    S.ComputeHistogram(4, H);
    EXPECT_EQ(H.Width, 1.0);
    EXPECT_EQ(H.Min, 0.0);
    EXPECT_EQ(H.Count, 6);
    // Width is (4 - 0) / 4 = 1. Samples 0 and 1 fall in bin 0, 2 in bin 1, 2.5 and 3 in bin 2, and
    // 4 in bin 3.
    EXPECT_EQ(H.Counts, (std::vector<double>{2, 1, 2, 1}));
    // Another Bins has no effect until the flag is cleared.
    S.ComputeHistogram(2, H);
    EXPECT_EQ(H.Bins, 4);
    TGistogram I;
    S.ComputeIntegral(0, I);
    // Running sums of the counts 2, 1, 2, 1; the bin argument 0 takes over the four bins already
    // computed.
    EXPECT_EQ(I.Counts, (std::vector<double>{2, 3, 5, 6}));
    EXPECT_EQ(I.Width, 1.0);
    EXPECT_EQ(I.Bins, 4);
    // Reset drops the results but keeps the samples: all six are counted again with width 2, where
    // 0, 1 and 2 fall in bin 0 and 2.5, 3 and 4 in bin 1.
    S.Reset();
    S.ComputeHistogram(2, H);
    EXPECT_EQ(H.Counts, (std::vector<double>{3, 3}));
  }
  // Sturges' rule for the automatic number of bins.
  for (auto [N, Bins] : {std::pair{1000, 11}, std::pair{100, 8}}) {
    TStatisticsMath S;
    Fill(S, RandomValues(size_t(N), 3));
    TGistogram H;
    S.ComputeHistogram(0, H);
    // 1 + log2(N) is about 10.97 for 1000 samples and 7.64 for 100, taken up to 11 and 8.
    EXPECT_EQ(H.Bins, Bins);
    double Total = 0;
    for (double c : H.Counts) Total += c;
    EXPECT_EQ(Total, N);
    TGistogram I;
    S.ComputeIntegral(0, I);
    // The last running sum must reach N, or a sample at an edge was lost or counted twice.
    EXPECT_EQ(I.Counts.back(), N);
  }
}

// The result is the share of samples at or below x, in any input order. For {3, 1, 2, 2, 5} and x
// = 2 three of five count, equal values included, which gives 0.6.
TEST(StatisticsMath, DistributionAt) {
  struct Case {
    std::vector<double> V;
    float x, Expected;
  };
  for (const Case& C : {Case{{-1, 0, 1, 2}, 0.0f, 0.5f}, Case{{1, 2, 3}, 0.0f, 0.0f},
                        Case{{-3, -2, -1}, 0.0f, 1.0f}, Case{{3, 1, 2, 2, 5}, 2.0f, 0.6f}}) {
    TStatisticsMath S;
    Fill(S, C.V);
    EXPECT_FLOAT_EQ(S.DistributionAt(C.x), C.Expected);
  }
}

TEST(StatisticsMath, FFTOfASineHasTwoLines) {
  const size_t K = 256;
  const double A = 3.0;
  // k0 is a whole number of periods in K samples, so nothing leaks into other lines. The real sine
  // splits evenly between k0 and its mirror K - k0, each of size A * K / 2 = 384.
  for (size_t k0 : {1u, 5u, 37u}) {
    std::vector<double> x(K);
    for (size_t j = 0; j < K; ++j) x[j] = A * std::sin(2 * Pi * double(k0 * j) / double(K));
    TStatisticsMath S;
    TComplexArray F;
    S.FFT(x, F);
    ASSERT_EQ(F.size(), K);
    for (size_t k = 0; k < K; ++k) {
      if (k == k0 || k == K - k0)
        EXPECT_NEAR(std::abs(F[k]), A * K / 2, 1e-9 * A * K);
      else
        EXPECT_LT(std::abs(F[k]), 1e-9 * A * K) << k;
    }
  }
}

TEST(StatisticsMath, FFTMatchesDirectSumInBothFormatsAndInverts) {
  // Length 1000: truncation uses the first 512 samples, zero fill 1024.
  const auto x = RandomValues(1000, 11);
  for (auto [Format, K] :
       {std::pair{sfTruncate, size_t(512)}, std::pair{sfZeroFill, size_t(1024)}}) {
    TStatisticsMath S;
    S.SetSampleFormat(Format);
    TComplexArray F;
    S.FFT(x, F);
    ASSERT_EQ(F.size(), K);
    const auto D = DirectDFT(x, K);
    double Scale = 0;
    // Rounding errors spread over all lines, so the tolerance follows the largest line; a small
    // line could not meet one relative to itself.
    for (auto& d : D) Scale = std::max(Scale, std::abs(d));
    for (size_t k = 0; k < K; ++k) EXPECT_NEAR(std::abs(F[k] - D[k]), 0.0, 1e-9 * Scale) << k;
    // Parseval: sum |x|^2 = (1/K) sum |F|^2.
    double Ex = 0, EF = 0;
    // Only the samples the transform used enter the energy: the first 512 when truncated, all 1000
    // plus zeros when filled.
    for (size_t j = 0; j < K; ++j) Ex += j < x.size() ? x[j] * x[j] : 0.0;
    for (auto& f : F) EF += std::norm(f);
    EXPECT_NEAR(EF / double(K), Ex, 1e-9 * Ex);
    TComplexArray Back;
    // The inverse carries the factor 1/K itself, since Back is compared with x unscaled. In the
    // truncated case only the first 512 samples come back.
    S.InverseFFT(F, Back);
    ASSERT_EQ(Back.size(), K);
    for (size_t j = 0; j < K; ++j) {
      EXPECT_NEAR(Back[j].real(), j < x.size() ? x[j] : 0.0, 1e-12);
      EXPECT_NEAR(Back[j].imag(), 0.0, 1e-12);
    }
  }
}

// R(i) = (1/P) sum_j x_j x_(j+i) over the used centred samples.
std::vector<double> DirectCorrelation(const std::vector<double>& c, size_t P) {
  std::vector<double> R(P, 0.0);
  // U is the number of real samples in use: 512 of 1000 for P = 512, all 1000 for P = 1024.
  const size_t U = std::min(c.size(), P);
  // Stopping at j + i < U keeps products from wrapping round to the start, which is what separates
  // the linear sum from a circular one.
  for (size_t i = 0; i < P; ++i)
    for (size_t j = 0; j + i < U; ++j) R[i] += c[j] * c[j + i];
  // Every lag is divided by P, however few products it has; this is the biased estimate.
  for (auto& r : R) r /= double(P);
  return R;
}

TEST(StatisticsMath, AutoCorrelationIsTheLinearSum) {
  const auto x = RandomValues(1000, 5);
  // The mean covers all 1000 samples even when only 512 are used later, so the used part need not
  // sum to zero.
  double Mean = 0;
  for (double v : x) Mean += v;
  Mean /= double(x.size());
  std::vector<double> c(x.size());
  for (size_t j = 0; j < x.size(); ++j) c[j] = x[j] - Mean;
  for (auto [Format, P] : {std::pair{sfTruncate, size_t(512)}, std::pair{sfZeroFill, size_t(1024)}})
    for (uint8_t Est : {estBiased, estUnbiased}) {
      TStatisticsMath S;
      Fill(S, x);
      S.SetSampleFormat(Format);
      S.SetEstimator(Est);
      S.Centre(true);
      S.ComputeAutoCorrelation();
      EXPECT_EQ(S.CorrelationLength, int32_t(P));
      ASSERT_EQ(S.AutoCorrelation.size(), 2 * P);
      auto R = DirectCorrelation(c, P);
      // P / (P - i) swaps the divisor P for P - i: with P = 512, lag 256 is doubled. P is the
      // padded length, so under zero fill lag 24 is divided by 1000 although it has 976 products.
      if (Est == estUnbiased)
        for (size_t i = 0; i < P; ++i) R[i] *= double(P) / double(P - i);
      for (size_t i = 0; i < P; ++i) EXPECT_NEAR(S.AutoCorrelation[i], R[i], 1e-10) << i;
    }
}

// M is the last lag, not the number of lags. Bartlett, Hann, Parzen and Hamming divide by it, so
// it must be above 0. The two Parzen branches meet at i = M / 2, where both give 0.25.
double DirectWindow(int32_t Kind, double i, double M) {
  switch (Kind) {
    case swRectangular:
      return 1.0;
    case swBartlett:
      return 1.0 - i / M;
    case swHann:
      return std::pow(std::cos(Pi * i / (2 * M)), 2);
    case swParzen:
      return i <= M / 2 ? 1 - 6 * std::pow(i / M, 2) + 6 * std::pow(i / M, 3)
                        : 2 * std::pow(1 - i / M, 3);
    default:
      return 0.54 + 0.46 * std::cos(Pi * i / M);
  }
}

TEST(StatisticsMath, WindowsHaveTheirKnownValues) {
  TStatisticsMath S;
  // LagMax is set by hand so that the windows can be evaluated without samples or a correlation.
  S.LagMax = 10;
  struct Case {
    int32_t Kind;
    double At0, At5, At10;
  };
  for (const Case& C :
       {Case{swRectangular, 1, 1, 1}, Case{swBartlett, 1, 0.5, 0}, Case{swHann, 1, 0.5, 0},
        Case{swParzen, 1, 0.25, 0}, Case{swHamming, 1, 0.54, 0.08}}) {
    S.SetSpectralWindow(C.Kind);
    EXPECT_NEAR((S.*S.Window)(0), C.At0, 1e-15) << C.Kind;
    EXPECT_NEAR((S.*S.Window)(5), C.At5, 1e-15) << C.Kind;
    EXPECT_NEAR((S.*S.Window)(10), C.At10, 1e-15) << C.Kind;
  }
  S.SetSpectralWindow(7);  // unknown kind: the window stays
  // The loop ended with Hamming, the only kind giving 0.54 at the middle lag, so this value proves
  // that the window did not change.
  EXPECT_NEAR((S.*S.Window)(5), 0.54, 1e-15);
}

TEST(StatisticsMath, PeriodogramIsTheWindowedCosineSum) {
  // 512 lags in both cases: 1000 samples cut to 512, 400 filled up to 512.
  struct Case {
    size_t N;
    uint8_t Format;
    int32_t M;  // window length
    size_t K;
  };
  // K is the window length taken up to a power of two: 32 stays 32, 51 becomes 64.
  for (const Case& C : {Case{1000, sfTruncate, 32, 32}, Case{400, sfZeroFill, 51, 64}})
    for (int32_t Kind = swRectangular; Kind <= swHamming; ++Kind) {
      TStatisticsMath S;
      S.Step = 0.05;
      Fill(S, RandomValues(C.N, 21));
      S.SetSampleFormat(C.Format);
      S.SetSpectralWindow(Kind);
      S.Centre(true);
      S.ComputePeriodogram();
      EXPECT_EQ(S.LagMax, C.M - 1);
      ASSERT_EQ(S.Periodogram.size(), C.K);
      // The correlation comes from S itself, so this test checks only the windowing, the cosine
      // sum and the scale 2 * Step.
      const auto& R = S.AutoCorrelation;
      for (size_t k = 0; k < C.K; ++k) {
        // Lag 0 enters once; each other lag enters twice, standing for i and -i, as the
        // correlation is symmetric.
        double Sum = R[0];
        for (int32_t i = 1; i < C.M; ++i)
          Sum += 2 * DirectWindow(Kind, i, C.M - 1) * R[size_t(i)] *
                 std::cos(2 * Pi * i * double(k) / double(C.K));
        EXPECT_NEAR(S.Periodogram[k], 2 * S.Step * Sum, 1e-10 * std::abs(R[0])) << Kind << " " << k;
      }
    }
}

TEST(StatisticsMath, PeriodogramOfASinePeaksAtItsFrequency) {
  // 2048 samples of a sine with 40 periods; ratio 0.25 gives a 256-lag window.
  const size_t N = 2048, Periods = 40;
  TStatisticsMath S;
  S.Step = 0.01;
  for (size_t j = 0; j < N; ++j)
    S.AddValue(2.0 * std::sin(2 * Pi * double(Periods * j) / double(N)));
  S.WindowRatio = 0.25;
  S.SetSpectralWindow(swHann);
  S.Centre(true);
  S.ComputePeriodogram();
  const size_t K = S.Periodogram.size();
  ASSERT_EQ(K, 512u);
  size_t Peak = 0;
  // The cosine sum is the same at k and K - k, so the upper half only mirrors the lower and would
  // hold a second peak.
  for (size_t k = 0; k <= K / 2; ++k)
    if (S.Periodogram[k] > S.Periodogram[Peak]) Peak = k;
  const double f = double(Periods) / (double(N) * S.Step);
  EXPECT_NEAR(double(Peak) / (double(K) * S.Step), f, 1.0 / (double(K) * S.Step));
}

TEST(StatisticsMath, ShortWindowIsRaisedToTwoLags) {
  const auto x = RandomValues(64, 2);
  for (int32_t Kind : {swRectangular, swBartlett, swHamming})
    for (uint8_t Format : {sfTruncate, sfZeroFill}) {
      TStatisticsMath S;
      Fill(S, x);
      // This ratio asks for far less than one lag and so forces the lower limit of the window
      // length.
      S.WindowRatio = 1e-10;
      S.SetSpectralWindow(Kind);
      S.SetSampleFormat(Format);
      S.Centre(true);
      S.ComputePeriodogram();
      // The rectangular window does not divide by LagMax and can live with lag 0 alone. The others
      // would compute 0 / 0 at LagMax 0, so they need two lags.
      const int32_t M = Kind == swRectangular ? 1 : 2;
      EXPECT_EQ(S.LagMax, M - 1);
      ASSERT_EQ(S.Periodogram.size(), size_t(M));
      const auto& R = S.AutoCorrelation;
      for (size_t k = 0; k < size_t(M); ++k) {
        double Sum = R[0];
        // With LagMax 1 the weight at lag 1 is 0 for Bartlett and 0.08 for Hamming; cos(Pi * k) is
        // the cosine term for K = 2.
        if (M == 2) Sum += 2 * DirectWindow(Kind, 1, 1) * R[1] * std::cos(Pi * double(k));
        EXPECT_NEAR(S.Periodogram[k], 2 * S.Step * Sum, 1e-12);
        EXPECT_TRUE(std::isfinite(S.Periodogram[k]));
      }
    }
}

}  // namespace
