// The settings of the statistics window, kept in the registry key
// "Statistics" below the product key of the current user.
#pragma once

#include <cstdint>
#include <string>

// "\Software\Tarnex Software\VX\3.0\Statistics".
extern const char* const StatisticsRegistryKey;

// Page bits of WhatDraw, one per page of the window.
constexpr uint8_t wdHistogram = 1, wdIntegral = 2, wdCorrelation = 4, wdDensity = 8,
                  wdSpectrum1 = 16, wdSpectrum2 = 32, wdTable = 64, wdAll = 127;

struct TStatisticsSettings {
  uint8_t WhatDraw = wdAll;
  int32_t Format = 0;  // 0 general, 1 exponent, 2 fixed
  int32_t Precision = 7;
  int32_t Digits = 4;
  double CoefWindowWidth = 0.8;          // m/N handed to every signal
  int32_t SpectralWindow = 1;            // lag window 0..4
  uint8_t AutoCorrelationEstimator = 1;  // 1 biased, 0 unbiased
  int32_t SpectrumView = 1;              // 0 real and imaginary parts, 1 modulus and phase
  uint8_t SampleFormat = 1;              // 1 truncation, 0 zero-fill
  int32_t RowsCount = 0;                 // histogram bins, 0 automatic
  bool isLabel = true;
  bool Logarithmic = false;  // never stored

  // Reads the eleven values; a value outside its range reads as its default.
  void Read();
  void Write() const;
  bool operator==(const TStatisticsSettings&) const = default;
};

// Value in the window's number format.
std::string FormatStatNumber(const TStatisticsSettings& S, double Value);
