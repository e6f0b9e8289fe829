/*
 * Loads and saves the statistics window's settings, each under its own name below one registry
 * key, and formats numbers by them. Read replaces unusable stored values as it goes, so the other
 * code finds legal choices; Write stores the fields as they stand. Both build the same paths
 * through one helper, so a name has to change in both together.
 */
#include "analysis/statistics/ui/StatisticsSettings.h"

#include "foundation/RegPath.h"
#include "platform/Text.h"

const char* const StatisticsRegistryKey = "\\Software\\Tarnex Software\\VX\\3.0\\Statistics";

namespace {
std::string Path(const char* Name) { return std::string(StatisticsRegistryKey) + "\\" + Name; }
}  // namespace

void TStatisticsSettings::Read() {
  // A default-constructed copy supplies both the fallback for a missing value and the replacement
  // for a rejected one.
  const TStatisticsSettings D;
  CoefWindowWidth = RegReadFloat(Path("CoefWindowWidth"), D.CoefWindowWidth);
  Format = RegReadInteger(Path("Format"), D.Format);
  if (Format < 0 || Format > 2) Format = D.Format;
  Precision = RegReadInteger(Path("Precision"), D.Precision);
  Digits = RegReadInteger(Path("Digits"), D.Digits);
  isLabel = RegReadBool(Path("isLabel"), D.isLabel);
  RowsCount = RegReadInteger(Path("RowsCount"), D.RowsCount);
  if (RowsCount < 0) RowsCount = D.RowsCount;
  // A window kind or an estimator that does not exist reads as the default.
  SpectralWindow = RegReadInteger(Path("SpectralWindow"), D.SpectralWindow);
  if (SpectralWindow < 0 || SpectralWindow > 4) SpectralWindow = D.SpectralWindow;
  // Any non-zero number counts as 1, so a stored 5 or -1 reads as 1 and not as the default.
  SpectrumView = RegReadInteger(Path("SpectrumView"), D.SpectrumView) == 0 ? 0 : 1;
  SampleFormat = RegReadInteger(Path("SampleFormat"), D.SampleFormat) == 0 ? 0 : 1;
  // The range is tested before narrowing to eight bits: 256 would otherwise turn into 0 and pass
  // as a valid estimator.
  const int32_t E = RegReadInteger(Path("AutoCorrelationEstimator"), D.AutoCorrelationEstimator);
  AutoCorrelationEstimator = (E == 0 || E == 1) ? uint8_t(E) : D.AutoCorrelationEstimator;
  // Only the low byte survives, for example 383 reads as 127.
  WhatDraw = uint8_t(RegReadInteger(Path("WhatDraw"), D.WhatDraw) & 0xFF);
  Logarithmic = false;
}

void TStatisticsSettings::Write() const {
  RegWriteFloat(Path("CoefWindowWidth"), CoefWindowWidth);
  RegWriteInteger(Path("Format"), Format);
  RegWriteInteger(Path("Precision"), Precision);
  RegWriteInteger(Path("Digits"), Digits);
  RegWriteBool(Path("isLabel"), isLabel);
  RegWriteInteger(Path("RowsCount"), RowsCount);
  RegWriteInteger(Path("SpectralWindow"), SpectralWindow);
  RegWriteInteger(Path("SpectrumView"), SpectrumView);
  RegWriteInteger(Path("SampleFormat"), SampleFormat);
  RegWriteInteger(Path("AutoCorrelationEstimator"), AutoCorrelationEstimator);
  RegWriteInteger(Path("WhatDraw"), WhatDraw);
}

std::string FormatStatNumber(const TStatisticsSettings& S, double Value) {
  return FormatFloat(Value, S.Format, S.Precision, S.Digits);
}
