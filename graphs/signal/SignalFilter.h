// Filters of sampled signals: four kinds that zero bins of the discrete
// Fourier spectrum, a moving average and recursive Butterworth low- and
// high-pass filters; the settings record of one filter with its text keys
// (inside the page blocks of variable lists) and its registry defaults.
#pragma once

#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "elementbase/ReadUtil.h"

using TSingleArray = std::vector<float>;
using TComplexArray = std::vector<std::complex<double>>;

// Filter kinds.
constexpr uint8_t fkLowPass = 0;         // keeps the spectrum from 0 to HighFreq
constexpr uint8_t fkHighPass = 1;        // keeps the spectrum from LowFreq to the Nyquist frequency
constexpr uint8_t fkBandStop = 2;        // removes the spectrum strictly between the edges
constexpr uint8_t fkBandPass = 3;        // keeps the spectrum from LowFreq to HighFreq
constexpr uint8_t fkRectangular = 4;     // moving average of width HighFreq
constexpr uint8_t fkLowButterworth = 5;  // cut-off HighFreq
constexpr uint8_t fkHighButterworth = 6;  // cut-off LowFreq

// The highest order of a Butterworth filter, as its editor offers.
constexpr int32_t MaxFilterOrder = 20;

// The settings of one filter; a new record holds the program's registry
// defaults.
struct TFilterParams {
  uint8_t Kind = fkLowPass;
  double LowFreq = 0.0;
  double HighFreq = 0.1;  // for the moving average the averaging width
  uint8_t PassType = 0;   // 1 frequencies in hertz, 0 fractions of the Nyquist frequency
  int32_t Order = 12;     // of the Butterworth filters, 1 .. MaxFilterOrder
};

// All five fields equal.
bool SameFilterParams(const TFilterParams& A, const TFilterParams& B);

// Appends the five key lines ("  filtertype=low_pass;" ...).
void WriteFilterParams(const TFilterParams& Params, TStrings& Strings);
// Reads one key (already in lower case) of the text form into Params; false
// for a key that is not a filter key. A bad number sets Err.
bool ReadFilterParamKey(TFilterParams& Params, const std::string& Key, const std::string& Value,
                        int32_t& Err);

// The registry key of the defaults: the product key's sub-key Statistics.
extern const char* const FilterRegistryKey;  // "\Software\Tarnex Software\VX\3.0\Statistics"
// All five registry defaults (FilterType, PassType, LowFreq, HighFreq,
// FilterOrder), each falling back to the record's default when absent.
TFilterParams ReadFilterDefaults();
void WriteFilterDefaults(const TFilterParams& Params);

// Filters Y in place. X gives the sampling (its first and last values);
// Absolute: the frequencies are in hertz, else fractions of the Nyquist
// frequency; Scale: the abscissa unit factor applied to absolute spectral
// edges and the averaging width. Fewer than two samples, Y of another
// length than X, or a Butterworth order below 1 leave Y unchanged. The
// Butterworth low-pass and high-pass are the bilinear transforms of the
// analogue Butterworth filters with their cut-offs pre-warped. A low-pass
// cut-off of 0 holds every sample at the first, one at or above the Nyquist
// frequency leaves Y unchanged; a high-pass cut-off of 0 leaves Y unchanged,
// one at or above the Nyquist frequency sets Y to 0. The Butterworth
// sections start at the steady state of the first sample.
void FilterSignal(const TSingleArray& X, TSingleArray& Y, bool Absolute, double Scale,
                  double LowFreq, double HighFreq, uint8_t Kind, int32_t Order);

// Section coefficients of the all-pole Butterworth low-pass of order Order
// and cut-off Fc at sample step Dt, warped with the sine (FilterSignal uses
// the bilinear design instead, which has its stop band up to the Nyquist
// frequency): y[k] = Gain·x[k] − A·y[k−1] − B·y[k−2] per
// section (Order div 2 second-order sections, one first-order section for an
// odd order); the cascade has gain 1 at frequency 0. An order below 1 gives
// no section and Gain 1.
void ButterworthCoefficients(int32_t Order, std::vector<double>& A, std::vector<double>& B,
                             double Fc, double Dt, double& Gain);

// The discrete Fourier transform (kernel e^(−2πi·jk/N), no scaling) of the
// samples zero-padded to the next power of two (Truncate: cut to the largest
// power of two not above their number).
void ForwardFFT(const TSingleArray& Samples, TComplexArray& Spectrum, bool Truncate);
// The inverse transform (kernel e^(+2πi·jk/N)), every entry divided by the
// spectrum's length; a length that is no power of two is padded with zeros.
void InverseFFT(const TComplexArray& Spectrum, TComplexArray& Samples);
