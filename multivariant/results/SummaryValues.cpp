/*
 * Reduces recorded result columns to single numbers for the cells of a summary table.
 * ComputeSummaryTable finds each variable's column in each list file and passes it to
 * ComputeSummaryValue, which reads the points, filters them if asked, applies the functional and
 * scales the result. A value that cannot be had is an empty optional, so one bad cell does not
 * stop the rest of the table.
 */
#include "multivariant/results/SummaryValues.h"

#include <algorithm>
#include <memory>

#include "analysis/statistics/Functionals.h"
#include "elementbase/ReadUtil.h"
#include "sim/variables/ResultLists.h"
#include "sim/variables/VariableInfo.h"
#include "sim/variables/VariableList.h"

const char* const UncomputableMark = "*******";

// The factor converts a value into the chosen unit: 2500 with unit 1 becomes 2.5, and 0.002 with
// unit 3 becomes 2.
double UnitFactor(int32_t Unit) {
  switch (Unit) {
    case 1:
      return 0.001;
    case 2:
      return 1e-6;
    case 3:
      return 1000.0;
    case 4:
      return 1e6;
    default:
      return 1.0;
  }
}

TSummarySettings SummarySettingsOfPage(const TVarPageInfo& Page) {
  TSummarySettings S;
  S.Functional = Page.Functional;
  S.Unit = Page.Unit;
  S.UseFilter = Page.UseFilter;
  S.Filter = Page.Filter;
  return S;
}

bool IsTimeAbscissa(const std::string& Name) {
  const std::string T = TrimText(Name);
  return T.empty() || T == "t" || T == "T";
}

std::optional<double> ComputeSummaryValue(const std::string& ListFile, int32_t Column,
                                          const TSummarySettings& Settings) {
  if (Column < 1) return std::nullopt;
  int32_t Abscissa = Settings.AbscissaColumn;
  // A name the list lacks gives -1, which is raised to 0 and so means time.
  if (!IsTimeAbscissa(Settings.AbscissaName))
    Abscissa = std::max(0, ListColumnOfName(ListFile, TrimText(Settings.AbscissaName)));
  std::vector<float> X, Y;
  double Speed = 1.0;
  try {
    // The upper limit is passed before the lower one; swapping them compiles without complaint.
    // Both are narrowed to float.
    if (!ReadResultColumn(ListFile, Column, X, Speed, float(Settings.IntervalMax),
                          float(Settings.IntervalMin), Settings.UseInterval, Abscissa, Y))
      return std::nullopt;
  } catch (const std::exception&) {
    // A damaged or missing result file is a value that cannot be computed.
    return std::nullopt;
  }
  if (X.empty() || X.size() != Y.size()) return std::nullopt;
  // Filtering comes after the interval was applied and before the functional, so the functional
  // works on the filtered points.
  if (Settings.UseFilter) {
    const TFilterParams& F = Settings.Filter;
    FilterSignal(X, Y, F.PassType == 1, Speed, F.LowFreq, F.HighFreq, F.Kind, F.Order);
  }
  uint8_t Status = 0;
  const double Value = CallFunctional(Settings.Functional, X, Y, &Status);
  // Status starts at 0, so a value counts only if the functional has set it to something else.
  if (Status == 0) return std::nullopt;
  return Value * UnitFactor(Settings.Unit);
}

namespace {
// Only a to z are folded; other bytes, such as those of accented letters in UTF-8, must match
// exactly.
bool SameAsciiText(const std::string& A, const std::string& B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i) {
    char a = A[i], b = B[i];
    if (a >= 'a' && a <= 'z') a = char(a - 32);
    if (b >= 'a' && b <= 'z') b = char(b - 32);
    if (a != b) return false;
  }
  return true;
}
}  // namespace

bool VariableRange(const std::string& ListFile, const std::string& Name, double& Min, double& Max) {
  // Set before any return, so a failed call leaves both at 0.
  Min = Max = 0;
  std::vector<float> X, Y;
  try {
    if (!ReadListVariableValues(ListFile, Name, X, Y) || Y.empty()) return false;
  } catch (const std::exception&) {
    return false;
  }
  const auto [Lo, Hi] = std::minmax_element(Y.begin(), Y.end());
  Min = *Lo;
  Max = *Hi;
  return true;
}

int32_t ListColumnOfName(const std::string& ListFile, const std::string& Name) {
  std::vector<std::unique_ptr<TVariableInfo>> Vars;
  if (!ReadListFileVariables(ListFile, Vars)) return -1;
  // The first match wins if a name occurs twice; index 1 is column 2.
  for (size_t i = 0; i < Vars.size(); ++i)
    if (SameAsciiText(Vars[i]->Name, Name)) return int32_t(i) + 1;
  return -1;
}

std::vector<std::vector<std::optional<double>>> ComputeSummaryTable(
    const std::vector<std::string>& ListFiles, const std::vector<TSummaryColumn>& Columns) {
  std::vector<std::vector<std::optional<double>>> Table;
  Table.reserve(ListFiles.size());
  for (const std::string& File : ListFiles) {
    std::vector<std::optional<double>>& Row = Table.emplace_back();
    Row.reserve(Columns.size());
    for (const TSummaryColumn& C : Columns) {
      // Looked up per file, since the same variable can stand in different columns of different
      // lists.
      const int32_t Col = ListColumnOfName(File, C.Name);
      Row.push_back(Col > 0 ? ComputeSummaryValue(File, Col, C.Settings) : std::nullopt);
    }
  }
  return Table;
}
