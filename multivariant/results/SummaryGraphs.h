// Summary graphs and surfaces of a multi-variant project's results: a
// summary value of one variable per experiment against the values of one
// parameter of a family (a curve), or of two (a surface), the other
// parameters held at chosen values. The parameters of a family are its
// levels and the external conditions of the project's template.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "graphs/export/OfficeExport.h"
#include "multivariant/ResultFolders.h"
#include "multivariant/results/SummaryValues.h"

class TFamily;

// A parameter of a family: level Index (Kind 1) or external condition
// Index (Kind 2).
struct TSummaryAxis {
  int32_t Kind = 1;
  int32_t Index = 0;
  bool operator==(const TSummaryAxis&) const = default;
};
// The family's levels in order, then the template's conditions.
std::vector<TSummaryAxis> SummaryAxes(const TFamily& F);
// The level's or the condition's name.
std::string AxisName(const TFamily& F, TSummaryAxis A);
// A level's values are those of its first varied identifier; a
// condition's its own (none for an axis out of range).
std::vector<double> AxisValues(const TFamily& F, TSummaryAxis A);
// The text of value V of the axis: "name=value".
std::string AxisValueText(const TFamily& F, TSummaryAxis A, int32_t V);
// The indices that sort Values ascending (equal values keep their order).
std::vector<int32_t> AscendingOrder(const std::vector<double>& Values);
// The result list (.tgr) of the experiment of F with one value index per
// level (Levels) and per external condition (Conditions); empty when the
// experiment does not exist or is not computed.
std::string ComputedResultFile(TFamily& F, const TIntRow& Levels, const TIntRow& Conditions);

// One column of a summary graph: a variable of the family, the values of
// the other levels and of the conditions, and per value of the chosen
// level (in the level's own order) the summary value, none for an
// experiment that is missing, not computed, or whose value cannot be
// computed (no point then, never 0).
struct TGraphColumn {
  std::string Name;
  TIntRow RestRow;       // a value index per level
  TIntRow ConditionRow;  // a value index per external condition
  std::string Hint;      // the chosen values, "; " between them
  std::string AdditionalInfo;
  std::vector<std::optional<double>> Values;
};

// Fills C.Values for the values of axis A of F with the summary values of
// C.Name under Settings (the unit applied); the rows' entries of A itself
// are not used.
void ComputeGraphColumn(TFamily& F, TSummaryAxis A, const TSummarySettings& Settings,
                        TGraphColumn& C);
// The curve of a column: (parameter value, summary value) for the points
// with a value, in ascending parameter order.
void GraphColumnPoints(const std::vector<double>& ParameterValues, const TGraphColumn& C,
                       std::vector<float>& X, std::vector<float>& Y);

// How a surface is written as text.
struct TExportSurfaceStyle {
  uint8_t ExportMode = 0;  // 0 table, 1 list of points
  bool AddComments = true;
  bool AutoDigitFormat = true;
  std::string Separator = "\t";
  uint8_t Format = 0;  // 0 general, 1 exponential, 2 fixed
  int32_t Precision = 8;
  int32_t Digits = 4;
};

// What a surface shows: the summary value of Variable at every pair of
// values of the parameters Axis1 and Axis2, the other levels at RestRow's
// indices, the other conditions at ConditionRow's.
struct TSurfaceRequest {
  TSummaryAxis Axis1, Axis2;
  TIntRow RestRow;
  TIntRow ConditionRow;
  std::string Variable;
  std::string PickedText;  // the variable as the tree shows it
  TSummarySettings Settings;
  // Set: the surface of a criterion of the project's hierarchy, its value
  // at a computed experiment (the index of its levels' row in the family)
  // taken from here, unscaled; PickedText names the criterion.
  std::function<std::optional<double>(int32_t Experiment)> CriterionValue;
};

struct TSurface {
  // N2 + 1 rows of N1 + 1: row 0 the values of parameter 1 (from element
  // 1), column 0 those of parameter 2 (from row 1), (j + 1, i + 1) the
  // value at parameter 1's value i and parameter 2's value j, 0 without.
  TSingleMatrix Matrix;
  TBoolMatrix Computed;  // N2 rows of N1: the point has a value
  std::vector<std::string> Header;
  std::string ValueTitle, Name1, Name2;
};

TSurface BuildSurface(TFamily& F, const TSurfaceRequest& R, const TExportSurfaceStyle& Style);

// X in fixed notation with W significant digits and D decimals when the
// integer digits G < 6, else in general format of 6 digits when D > 0, else
// rounded to an integer (halves to even); then padded with blanks to Field
// characters: A = 3 after the text, A = 4 before it, else not at all.
std::string FormatNumberPadded(int32_t W, int32_t G, int32_t D, double X, int32_t Field, int32_t A);
std::string PadText(const std::string& Text, int32_t Field, int32_t A);

// The lines of a surface's text export (the header lines first when given
// and the style adds comments); a point without a value is an empty field.
std::vector<std::string> FormatSurface(const TSurface& S, bool WithHeader,
                                       const TExportSurfaceStyle& Style);
// The lines (each ended by CR LF) written to File through a temporary file
// in its folder; a file that cannot be written is reported with its path.
// False then.
bool WriteLinesFile(const std::filesystem::path& File, const std::vector<std::string>& Lines);
// The surface as a spreadsheet with its chart; cells without a value hold
// text 20400. The written file, or an empty path.
std::filesystem::path ExportSurfaceToExcel(const TSurface& S);
