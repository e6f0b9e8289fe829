#include "graphs/signal/SignalFilter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "foundation/NumUtils.h"
#include "foundation/RegPath.h"

namespace {

constexpr std::array<const char*, 7> KindNames = {
    "low_pass",       "high_pass",       "band_stop",       "band_pass",
    "lowrectangular", "low_butterworth", "high_butterworth"};

size_t PowerOfTwoNotBelow(size_t N) {
  size_t P = 1;
  while (P < N) P <<= 1;
  return P;
}

size_t PowerOfTwoNotAbove(size_t N) {
  size_t P = 1;
  while (P * 2 <= N) P <<= 1;
  return P;
}

// In-place radix-2 transform of Data (a power of two long) already placed
// in bit-reversed order; Sign −1 forward, +1 inverse.
void Butterflies(TComplexArray& Data, double Sign) {
  const size_t N = Data.size();
  for (size_t Half = 1; Half < N; Half <<= 1) {
    const double Step = Sign * std::numbers::pi / static_cast<double>(Half);
    for (size_t J = 0; J < Half; ++J) {
      const std::complex<double> W(std::cos(Step * static_cast<double>(J)),
                                   std::sin(Step * static_cast<double>(J)));
      for (size_t K = J; K < N; K += 2 * Half) {
        const std::complex<double> T = W * Data[K + Half];
        Data[K + Half] = Data[K] - T;
        Data[K] += T;
      }
    }
  }
}

size_t BitReversed(size_t I, size_t Bits) {
  size_t R = 0;
  for (size_t B = 0; B < Bits; ++B, I >>= 1) R = (R << 1) | (I & 1);
  return R;
}

size_t Log2(size_t N) {
  size_t Bits = 0;
  while ((size_t{1} << Bits) < N) ++Bits;
  return Bits;
}

void MovingAverage(TSingleArray& Y, double Dt, double Width) {
  const size_t n = Y.size();
  double Wd = Width / Dt;
  if (std::isnan(Wd)) return;
  // Wider than twice the signal averages everything for every sample anyway.
  Wd = std::clamp(Wd, 0.0, 2.0 * static_cast<double>(n) + 1.0);
  auto W = static_cast<int64_t>(std::nearbyint(Wd));  // ties to even
  if (W % 2 == 0) ++W;
  const int64_t HalfW = W / 2, Last = static_cast<int64_t>(n) - 1;
  // The windows read the unfiltered values.
  const TSingleArray Source = Y;
  for (int64_t I = 0; I <= Last; ++I) {
    const int64_t From = std::max<int64_t>(I - HalfW, 0), To = std::min(I + HalfW, Last);
    double S = 0.0;
    for (int64_t J = From; J <= To; ++J) S += Source[J];
    Y[I] = static_cast<float>(S / static_cast<double>(To - From + 1));
  }
}

// One recursive section: y[k] = B0·x[k] + B1·x[k−1] + B2·x[k−2] − A1·y[k−1] − A2·y[k−2].
struct TFilterSection {
  double B0, B1, B2, A1, A2;
};

// Runs the sections in order over every sample; each section's output is
// rounded to single precision before the next reads it, while the section
// keeps its own past outputs in double precision: fed back rounded, the
// rounding of a section with a low cut-off would come back multiplied by
// its gain at frequency 0 for the rounding (some tens), a constant offset
// of the output. Every section starts at its own steady state for the first
// sample (its input and output held at the values a constant Y[0] gives
// it), so a constant signal passes the cascade from the first sample on
// without a starting swing.
void Cascade(TSingleArray& Y, const std::vector<TFilterSection>& Sections) {
  const size_t M = Sections.size();
  std::vector<double> X1(M), X2(M), Y1(M), Y2(M);
  float In = Y[0];
  for (size_t J = 0; J < M; ++J) {
    const TFilterSection& S = Sections[J];
    const double DcGain = (S.B0 + S.B1 + S.B2) / (1.0 + S.A1 + S.A2);
    const double Out = DcGain * In;
    X1[J] = X2[J] = In;
    Y1[J] = Y2[J] = Out;
    In = static_cast<float>(Out);
  }
  for (float& V : Y)
    for (size_t J = 0; J < M; ++J) {
      const TFilterSection& S = Sections[J];
      const double X0 = V;
      const double Out = S.B0 * X0 + S.B1 * X1[J] + S.B2 * X2[J] - S.A1 * Y1[J] - S.A2 * Y2[J];
      V = static_cast<float>(Out);  // each section reads the single-precision output of the last
      X2[J] = X1[J];
      X1[J] = X0;
      Y2[J] = Y1[J];
      Y1[J] = Out;
    }
}

// The Butterworth filters of order Order and cut-off Fc: the analogue
// Butterworth low-pass (High: the high-pass, the prototype with s → Ωc/s),
// mapped by the bilinear transform with the cut-off pre-warped
// (Ωc = tan(πFcΔt)), so the gain is 1 at frequency 0 (High: at the Nyquist
// frequency), 1/√2 at Fc and 0 at the Nyquist frequency (High: at 0). Each
// pole pair of the prototype (p² + 2 sin θ p + 1) gives a section with the
// denominator (1 + 2 sin θ Ωc + Ωc²) + 2(Ωc² − 1) z⁻¹ + (1 − 2 sin θ Ωc + Ωc²) z⁻²
// and the numerator Ωc² (1 + z⁻¹)² (High: (1 − z⁻¹)²); an odd order one
// more, Ωc (1 + z⁻¹) / ((1 + Ωc) + (Ωc − 1) z⁻¹) (High: (1 − z⁻¹) over the
// same).
std::vector<TFilterSection> ButterworthSections(int32_t Order, double Fc, double Dt, bool High) {
  const double Pi = std::numbers::pi;
  const double W = std::tan(Pi * Fc * Dt), W2 = W * W;
  const double Sign = High ? -1.0 : 1.0;
  std::vector<TFilterSection> Sections;
  for (int32_t k = 1; k <= Order / 2; ++k) {
    const double SinTheta = std::sin((2 * k - 1) * Pi / (2.0 * Order));
    const double A0 = 1.0 + 2.0 * SinTheta * W + W2;
    const double G = (High ? 1.0 : W2) / A0;
    Sections.push_back(
        {G, 2.0 * Sign * G, G, 2.0 * (W2 - 1.0) / A0, (1.0 - 2.0 * SinTheta * W + W2) / A0});
  }
  if (Order % 2 == 1) {
    const double G = (High ? 1.0 : W) / (1.0 + W);
    Sections.push_back({G, Sign * G, 0.0, (W - 1.0) / (1.0 + W), 0.0});
  }
  return Sections;
}

void SpectralFilter(TSingleArray& Y, bool Absolute, double Scale, double LowFreq, double HighFreq,
                    uint8_t Kind, double Dt, double FN) {
  TComplexArray Spectrum;
  ForwardFFT(Y, Spectrum, false);
  const size_t N = Spectrum.size();
  double Lo, Hi;
  if (Absolute) {
    Lo = LowFreq / Scale;
    Hi = HighFreq / Scale;
  } else {
    Lo = LowFreq * FN;
    Hi = HighFreq * FN;
  }
  if (Kind == fkHighPass) Hi = FN;
  if (Kind == fkLowPass) Lo = 0.0;
  // A zero edge makes a ratio infinite (NaN at frequency 0), and comparisons
  // with NaN are false: a low-pass keeps bins below its band, a band stop
  // from 0 removes the zero-frequency bin.
  const double Span = static_cast<double>(N) * Dt;
  for (size_t K = 0; K < N; ++K) {
    const double f = static_cast<double>(K <= N / 2 ? K : N - K) / Span;
    const double RLo = f / Lo, RHi = f / Hi;
    const bool Remove = Kind == fkBandStop ? !(RLo <= 1.000001) && RHi < 0.999999
                                           : RLo < 0.999999 || !(RHi <= 1.000001);
    if (Remove) Spectrum[K] = 0.0;
  }
  TComplexArray Samples;
  InverseFFT(Spectrum, Samples);
  for (size_t I = 0; I < Y.size(); ++I) Y[I] = static_cast<float>(Samples[I].real());
}

}  // namespace

void ForwardFFT(const TSingleArray& Samples, TComplexArray& Spectrum, bool Truncate) {
  Spectrum.clear();
  if (Samples.empty()) return;
  const size_t N =
      Truncate ? PowerOfTwoNotAbove(Samples.size()) : PowerOfTwoNotBelow(Samples.size());
  const size_t Bits = Log2(N);
  Spectrum.assign(N, 0.0);
  for (size_t I = 0; I < std::min(N, Samples.size()); ++I)
    Spectrum[BitReversed(I, Bits)] = Samples[I];
  Butterflies(Spectrum, -1.0);
}

void InverseFFT(const TComplexArray& Spectrum, TComplexArray& Samples) {
  Samples.clear();
  if (Spectrum.empty()) return;
  const size_t N = PowerOfTwoNotBelow(Spectrum.size());
  const size_t Bits = Log2(N);
  const double Length = static_cast<double>(Spectrum.size());
  Samples.assign(N, 0.0);
  for (size_t I = 0; I < Spectrum.size(); ++I) Samples[BitReversed(I, Bits)] = Spectrum[I] / Length;
  Butterflies(Samples, 1.0);
}

void ButterworthCoefficients(int32_t Order, std::vector<double>& A, std::vector<double>& B,
                             double Fc, double Dt, double& Gain) {
  A.clear();
  B.clear();
  Gain = 1.0;
  if (Order < 1) return;
  const double Pi = std::numbers::pi;
  // The sine rather than the tangent of the bilinear transform.
  const double s = std::sin(Pi * Fc * Dt);
  const int32_t m = Order / 2;
  double E = 1.0;
  for (int32_t k = 1; k <= m; ++k) {
    const double Theta = (k - 1) * Pi / Order + Pi / (2.0 * Order);
    const double t = s * std::sin(Theta);
    const double u = 1.0 - s * s;
    const double v = (std::sqrt(u * u + 4.0 * t * t) - u) / 2.0;
    const double w = std::sqrt(v + 1.0) + std::sqrt(v);
    const double a1 = 2.0 * (2.0 * t * t / v - 1.0) / (w * w);
    const double a2 = -1.0 / (w * w * w * w);
    A.push_back(-a1);
    B.push_back(-a2);
    E *= 1.0 - a1 - a2;
  }
  if (Order % 2 == 1) {
    const double c = (2.0 * s * s + 1.0) - 2.0 * s * std::sqrt(s * s + 1.0);
    A.push_back(-c);
    B.push_back(0.0);
    E *= 1.0 - c;
  }
  Gain = std::pow(E, 1.0 / static_cast<double>(A.size()));
}

void FilterSignal(const TSingleArray& X, TSingleArray& Y, bool Absolute, double Scale,
                  double LowFreq, double HighFreq, uint8_t Kind, int32_t Order) {
  const size_t n = X.size();
  if (n < 2 || Y.size() != n) return;
  const double Dt = (static_cast<double>(X[n - 1]) - X[0]) / static_cast<double>(n - 1);
  const double FN = 1.0 / (2.0 * Dt);
  switch (Kind) {
    case fkRectangular:
      MovingAverage(Y, Dt, Scale * HighFreq);
      break;
    case fkLowButterworth: {
      if (Order < 1) return;
      const double Fc = Absolute ? HighFreq : HighFreq * FN;
      // A cut-off of 0 is the limit of a filter that no longer moves from
      // its start: every sample holds the first; one at or above the Nyquist
      // frequency keeps everything the samples can hold.
      if (!(Fc > 0.0)) {
        std::fill(Y.begin(), Y.end(), Y[0]);
        return;
      }
      if (Fc >= FN) return;
      Cascade(Y, ButterworthSections(Order, Fc, Dt, false));
      break;
    }
    case fkHighButterworth: {
      if (Order < 1) return;
      const double Fl = Absolute ? LowFreq : LowFreq * FN;
      // No cut-off keeps everything; a cut-off at or above the Nyquist
      // frequency removes every frequency the samples can hold.
      if (!(Fl > 0.0)) return;
      if (Fl >= FN) {
        std::fill(Y.begin(), Y.end(), 0.0f);
        return;
      }
      Cascade(Y, ButterworthSections(Order, Fl, Dt, true));
      break;
    }
    default:
      SpectralFilter(Y, Absolute, Scale, LowFreq, HighFreq, Kind, Dt, FN);
  }
}

bool SameFilterParams(const TFilterParams& A, const TFilterParams& B) {
  return A.Kind == B.Kind && A.LowFreq == B.LowFreq && A.HighFreq == B.HighFreq &&
         A.PassType == B.PassType && A.Order == B.Order;
}

void WriteFilterParams(const TFilterParams& Params, TStrings& Strings) {
  const char* Name = Params.Kind < KindNames.size() ? KindNames[Params.Kind] : KindNames[0];
  Strings.push_back(std::string("  filtertype=") + Name + ";");
  Strings.push_back("  lowfreq=" + FormatGeneral(Params.LowFreq, 6) + ";");
  Strings.push_back("  highfreq=" + FormatGeneral(Params.HighFreq, 6) + ";");
  Strings.push_back(std::string("  passtype=") +
                    (Params.PassType != 0 ? "absolutevalue" : "fractionvalue") + ";");
  Strings.push_back("  filterorder=" + std::to_string(Params.Order) + ";");
}

bool ReadFilterParamKey(TFilterParams& Params, const std::string& Key, const std::string& Value,
                        int32_t& Err) {
  if (Key == "filtertype") {
    const std::string V = LowerText(TrimText(Value));
    auto It = std::find(KindNames.begin(), KindNames.end(), V);
    Params.Kind = It == KindNames.end() ? 0 : static_cast<uint8_t>(It - KindNames.begin());
  } else if (Key == "lowfreq") {
    Params.LowFreq = ReadFloat(Value, Err);
  } else if (Key == "highfreq") {
    Params.HighFreq = ReadFloat(Value, Err);
  } else if (Key == "passtype") {
    Params.PassType = LowerText(TrimText(Value)) == "fractionvalue" ? 0 : 1;
  } else if (Key == "filterorder") {
    // The order sizes the filter's sections: one its editor cannot give is a
    // bad number and leaves the order as it was.
    const int32_t N = ReadInt(Value, Err);
    if (Err == 0 && (N < 1 || N > MaxFilterOrder)) Err = 1;
    if (Err == 0) Params.Order = N;
  } else {
    return false;
  }
  return true;
}

const char* const FilterRegistryKey = "\\Software\\Tarnex Software\\VX\\3.0\\Statistics";

TFilterParams ReadFilterDefaults() {
  const std::string K = std::string(FilterRegistryKey) + "\\";
  const TFilterParams D;
  TFilterParams P;
  P.Kind = static_cast<uint8_t>(RegReadInteger(K + "FilterType", D.Kind));
  P.PassType = static_cast<uint8_t>(RegReadInteger(K + "PassType", D.PassType));
  P.LowFreq = RegReadFloat(K + "LowFreq", D.LowFreq);
  P.HighFreq = RegReadFloat(K + "HighFreq", D.HighFreq);
  P.Order = RegReadInteger(K + "FilterOrder", D.Order);
  return P;
}

void WriteFilterDefaults(const TFilterParams& Params) {
  const std::string K = std::string(FilterRegistryKey) + "\\";
  RegWriteInteger(K + "FilterType", Params.Kind);
  RegWriteInteger(K + "PassType", Params.PassType);
  RegWriteFloat(K + "LowFreq", Params.LowFreq);
  RegWriteFloat(K + "HighFreq", Params.HighFreq);
  RegWriteInteger(K + "FilterOrder", Params.Order);
}
