// Summary values of a multi-variant project's results: each is a
// functional of the recorded values of one variable in the result files of
// one experiment, restricted to an interval of the abscissa, optionally
// filtered, and scaled by the unit of the variable's page.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "graphs/signal/SignalFilter.h"

class TVarPageInfo;

// What a table cell shows for a value that cannot be computed.
extern const char* const UncomputableMark;  // "*******"

// Factor of a page's unit: 0 → 1, 1 (kilo) → 0.001, 2 (mega) → 1e-6,
// 3 (milli) → 1000, 4 (micro) → 1e6; any other unit 1.
double UnitFactor(int32_t Unit);

// How the values of one column are summarised.
struct TSummarySettings {
  std::string Functional;
  int32_t Unit = 0;
  bool UseFilter = false;
  TFilterParams Filter;
  // 0: time; else the 1-based column of the abscissa variable.
  int32_t AbscissaColumn = 0;
  // The abscissa variable by name, looked up in each list file (families
  // differ in their lists); "t", empty or a name the list lacks: time.
  // When set it decides instead of AbscissaColumn.
  std::string AbscissaName;
  // Only the points whose abscissa lies in [IntervalMin, IntervalMax].
  bool UseInterval = false;
  double IntervalMin = 0;
  double IntervalMax = 10;
};

// The functional, unit and filter of a page; no interval, time abscissa.
TSummarySettings SummarySettingsOfPage(const TVarPageInfo& Page);

// The summary value of column Column (1-based) of the list ListFile (.tgr,
// its values in the .sgr beside it), already multiplied by the unit factor;
// none when the files cannot be read, the column does not exist, no point
// lies in the interval or the functional cannot be computed.
std::optional<double> ComputeSummaryValue(const std::string& ListFile, int32_t Column,
                                          const TSummarySettings& Settings);

// The least and the greatest recorded value of the variable Name of the
// list ListFile; false, with both 0, when the list, the variable or its
// values cannot be read.
bool VariableRange(const std::string& ListFile, const std::string& Name, double& Min, double& Max);

// True for "t" (any case, blanks around) and for an empty name: time.
bool IsTimeAbscissa(const std::string& Name);

// The 1-based column of the variable named Name (ASCII letters without
// regard to case) in the list ListFile; -1 when the list cannot be read or
// lacks it.
int32_t ListColumnOfName(const std::string& ListFile, const std::string& Name);

// One column of a summary table: a variable by name, and how it is
// summarised.
struct TSummaryColumn {
  std::string Name;
  TSummarySettings Settings;
};

// The summary table: one row per experiment's list file, one cell per
// column; each column is found by name in each experiment's list (a
// variable that an experiment lacks gives no value there).
std::vector<std::vector<std::optional<double>>> ComputeSummaryTable(
    const std::vector<std::string>& ListFiles, const std::vector<TSummaryColumn>& Columns);

// The text of a cell: Format of the value, or the mark without a value.
template <class TFormat>
std::string SummaryCellText(const std::optional<double>& Value, const TFormat& Format) {
  return Value ? std::string(Format(*Value)) : std::string(UncomputableMark);
}
