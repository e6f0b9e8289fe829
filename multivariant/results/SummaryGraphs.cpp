/*
 * Turns the computed experiments of a family into curves and surfaces of summary values, and
 * surfaces into text or a spreadsheet. An axis is a level or a condition; its value indices go
 * into a level row and a condition row, which ComputedResultFile translates into the result file
 * to read. ComputeGraphColumn varies one entry of these rows, BuildSurface two, and both leave a
 * point without a value where no file or value is found. BuildSurface must run before
 * FormatSurface or ExportSurfaceToExcel, which only read the finished TSurface.
 */
#include "multivariant/results/SummaryGraphs.h"

#include <QFile>
#include <algorithm>
#include <cfenv>
#include <cmath>
#include <numeric>

#include "foundation/LangTable.h"
#include "multivariant/MultiVariantProject.h"
#include "platform/Text.h"

namespace {
// Ids for LoadString, so the headings come from the language table.
constexpr int32_t TextNoValue = 20400;
constexpr int32_t TextConditionsHeading = 20013;
constexpr int32_t TextParametersHeading = 20360;
constexpr int32_t TextParameter = 20361;
constexpr int32_t TextColumns = 20362;
constexpr int32_t TextRows = 20363;
constexpr int32_t TextOtherLevels = 20364;
constexpr int32_t TextVariable = 20370;
constexpr int32_t TextFunctional = 20371;
constexpr int32_t TextCriterion = 20372;
}  // namespace

std::vector<TSummaryAxis> SummaryAxes(const TFamily& F) {
  std::vector<TSummaryAxis> A;
  for (int32_t k = 0; k < F.LevelCount(); ++k) A.push_back({1, k});
  for (int32_t k = 0; k < F.Project->Template.Conditions.Count(); ++k) A.push_back({2, k});
  return A;
}

namespace {
// Null for an axis of the other kind or out of range, which lets callers try LevelOf and
// ConditionOf in turn.
const TCustomConditionItem* ConditionOf(const TFamily& F, TSummaryAxis A) {
  const TConditionList& C = F.Project->Template.Conditions;
  return A.Kind == 2 && A.Index >= 0 && A.Index < C.Count() ? &C.Items(A.Index) : nullptr;
}
const TFamilyLevel* LevelOf(const TFamily& F, TSummaryAxis A) {
  return A.Kind == 1 && A.Index >= 0 && A.Index < F.LevelCount() ? &F.Levels(A.Index) : nullptr;
}
}  // namespace

std::string AxisName(const TFamily& F, TSummaryAxis A) {
  // A level is named by the identifier whose values it shows.
  if (const TFamilyLevel* L = LevelOf(F, A)) return L->IsEmpty() ? L->Name : L->Parameters(0).Name;
  if (const TCustomConditionItem* C = ConditionOf(F, A)) return C->Name;
  return "";
}

// The values keep their stored order, because a position in this list is also the value index used
// in the level and condition rows. Sorting here would pair values with the wrong experiments.
std::vector<double> AxisValues(const TFamily& F, TSummaryAxis A) {
  std::vector<double> V;
  if (const TFamilyLevel* L = LevelOf(F, A)) {
    if (L->IsEmpty()) return V;
    const TVariableParameter& P = L->Parameters(0);
    for (int32_t i = 0; i < P.Count(); ++i) V.push_back(P.Values(i));
  } else if (const TCustomConditionItem* C = ConditionOf(F, A)) {
    for (int32_t i = 0; i < C->ValueCount(); ++i) V.push_back(C->Values(i));
  }
  return V;
}

// V is handed on without a range check, so it must be an index below the size of AxisValues for
// the same axis.
std::string AxisValueText(const TFamily& F, TSummaryAxis A, int32_t V) {
  if (const TFamilyLevel* L = LevelOf(F, A)) {
    if (L->IsEmpty()) return L->Name;
    const TVariableParameter& P = L->Parameters(0);
    return P.Name + "=" + FormatFloat(P.Values(V), 6);
  }
  if (const TCustomConditionItem* C = ConditionOf(F, A)) return C->Name + "=" + C->ValueText(V);
  return "";
}

namespace {
// The entry of the level row or of the condition row that axis A sets.
int32_t& AxisEntry(TIntRow& Levels, TIntRow& Conditions, TSummaryAxis A) {
  // Returns a reference so that callers can set the entry. The call to at() throws when the row is
  // too short, hence SizeRows has to run first.
  return A.Kind == 1 ? Levels.at(size_t(A.Index)) : Conditions.at(size_t(A.Index));
}
// Missing entries become 0, the first value of their parameter; surplus entries are cut off.
void SizeRows(const TFamily& F, TIntRow& Levels, TIntRow& Conditions) {
  Levels.resize(size_t(F.LevelCount()), 0);
  Conditions.resize(size_t(F.Project->Template.Conditions.Count()), 0);
}
}  // namespace

// Sorts indices instead of values: {3, 1, 2} gives {1, 2, 0}. The values must not contain NaN,
// which would break the ordering the sort relies on.
std::vector<int32_t> AscendingOrder(const std::vector<double>& Values) {
  std::vector<int32_t> Order(Values.size());
  std::iota(Order.begin(), Order.end(), 0);
  std::stable_sort(Order.begin(), Order.end(),
                   [&](int32_t a, int32_t b) { return Values[size_t(a)] < Values[size_t(b)]; });
  return Order;
}

std::string ComputedResultFile(TFamily& F, const TIntRow& Levels, const TIntRow& Conditions) {
  // The result tree orders its dimensions as the project's hierarchy does.
  if (F.Dimensions.empty()) F.RebuildResultTree();
  // One entry per tree dimension, picked from the level or the condition row. With the dimensions
  // condition 0, level 0, the rows Levels {2} and Conditions {1} give Row {1, 2}.
  TIntRow Row(F.Dimensions.size(), 0);
  for (size_t i = 0; i < Row.size(); ++i) {
    const THierarchyElement& E = F.Dimensions[i].Element;
    const TIntRow& Part = E.Kind == 1 ? Levels : Conditions;
    // A row too short for the tree means no result, not the first value; callers avoid this by
    // sizing the rows beforehand.
    if (E.Index < 0 || size_t(E.Index) >= Part.size()) return "";
    Row[i] = Part[size_t(E.Index)];
  }
  const TResultNode* N = F.FindResultNode(Row);
  if (!N || !N->Computed || N->ResultName.empty()) return "";
  return (F.FolderPath() / (N->ResultName + ".tgr")).string();
}

void ComputeGraphColumn(TFamily& F, TSummaryAxis A, const TSummarySettings& Settings,
                        TGraphColumn& C) {
  const size_t N = AxisValues(F, A).size();
  // Clears the results of an earlier run; what the loop skips stays without a value.
  C.Values.assign(N, std::nullopt);
  // Works on copies, so the rows stored in the column keep the user's choice.
  TIntRow Levels = C.RestRow, Conditions = C.ConditionRow;
  SizeRows(F, Levels, Conditions);
  for (size_t i = 0; i < N; ++i) {
    AxisEntry(Levels, Conditions, A) = int32_t(i);
    const std::string File = ComputedResultFile(F, Levels, Conditions);
    if (File.empty()) continue;
    // The variable is looked up by name in each result file; a column number of 0 or less means it
    // was not found there.
    const int32_t Column = ListColumnOfName(File, C.Name);
    if (Column > 0) C.Values[i] = ComputeSummaryValue(File, Column, Settings);
  }
}

// X and Y stay equally long, since a point enters both or neither. Parameter values beyond the end
// of C.Values give no point.
void GraphColumnPoints(const std::vector<double>& ParameterValues, const TGraphColumn& C,
                       std::vector<float>& X, std::vector<float>& Y) {
  X.clear();
  Y.clear();
  for (int32_t i : AscendingOrder(ParameterValues))
    if (size_t(i) < C.Values.size() && C.Values[size_t(i)]) {
      X.push_back(float(ParameterValues[size_t(i)]));
      Y.push_back(float(*C.Values[size_t(i)]));
    }
}

// ---------------------------------------------------------------------------
// Surfaces

TSurface BuildSurface(TFamily& F, const TSurfaceRequest& R, const TExportSurfaceStyle& Style) {
  TSurface S;
  const std::vector<double> V1 = AxisValues(F, R.Axis1);
  const std::vector<double> V2 = AxisValues(F, R.Axis2);
  S.Name1 = AxisName(F, R.Axis1);
  S.Name2 = AxisName(F, R.Axis2);
  // A set callback switches the whole surface from a variable's summary value to a criterion.
  const bool Criterion = bool(R.CriterionValue);
  S.ValueTitle = Criterion ? R.PickedText : R.Settings.Functional + "(" + R.PickedText + ")";
  const bool Table = Style.ExportMode == 0;
  S.Header = {
      Criterion ? LoadString(TextCriterion) + " " + R.PickedText
                : LoadString(TextVariable) + " " + R.PickedText,
      Criterion ? std::string() : LoadString(TextFunctional) + " " + R.Settings.Functional,
      "",
      LoadString(TextParametersHeading),
      LoadString(TextParameter) + "1: " + S.Name1 + (Table ? " " + LoadString(TextColumns) : ""),
      LoadString(TextParameter) + "2: " + S.Name2 + (Table ? " " + LoadString(TextRows) : "")};
  TIntRow Levels = R.RestRow, Conditions = R.ConditionRow;
  SizeRows(F, Levels, Conditions);
  // The values at which the other parameters are held.
  std::vector<std::string> Others[2];
  // Kind is 1 or 2, so Kind - 1 sorts the held levels into Others[0] and the held conditions into
  // Others[1]. The two axes of the surface are left out because they have no single value.
  for (TSummaryAxis A : SummaryAxes(F))
    if (!(A == R.Axis1) && !(A == R.Axis2))
      Others[A.Kind - 1].push_back(AxisValueText(F, A, AxisEntry(Levels, Conditions, A)));
  if (!Others[0].empty()) {
    S.Header.push_back("");
    S.Header.push_back(LoadString(TextOtherLevels));
    S.Header.insert(S.Header.end(), Others[0].begin(), Others[0].end());
  }
  if (!Others[1].empty()) {
    S.Header.push_back("");
    S.Header.push_back(LoadString(TextConditionsHeading));
    S.Header.insert(S.Header.end(), Others[1].begin(), Others[1].end());
  }

  // One extra row and column hold the axis values: 3 values on axis 1 and 2 on axis 2 give 3 rows
  // of 4. Computed has no such border, so its (j, i) belongs to (j + 1, i + 1) here.
  S.Matrix.assign(V2.size() + 1, std::vector<float>(V1.size() + 1, 0.0f));
  S.Computed.assign(V2.size(), std::vector<bool>(V1.size(), false));
  for (size_t i = 0; i < V1.size(); ++i) S.Matrix[0][i + 1] = float(V1[i]);
  for (size_t j = 0; j < V2.size(); ++j) S.Matrix[j + 1][0] = float(V2[j]);
  // With the same parameter on both axes the two index assignments below would hit one entry, so
  // the surface is returned with its axes and no values.
  if (R.Axis1 == R.Axis2) return S;
  for (size_t i = 0; i < V1.size(); ++i)
    for (size_t j = 0; j < V2.size(); ++j) {
      AxisEntry(Levels, Conditions, R.Axis1) = int32_t(i);
      AxisEntry(Levels, Conditions, R.Axis2) = int32_t(j);
      const std::string File = ComputedResultFile(F, Levels, Conditions);
      if (File.empty()) continue;
      std::optional<double> V;
      if (Criterion) {
        // The experiment is found from the level row alone; the condition row only decides,
        // through File, whether the point counts as computed.
        const int32_t e = F.FindExperiment(Levels);
        if (e >= 0) V = R.CriterionValue(e);
      } else if (const int32_t Column = ListColumnOfName(File, R.Variable); Column > 0) {
        V = ComputeSummaryValue(File, Column, R.Settings);
      }
      // Matrix keeps its 0 and Computed its false, which is the only way to tell a missing point
      // from a real value of 0.
      if (!V) continue;
      S.Matrix[j + 1][i + 1] = float(*V);
      S.Computed[j][i] = true;
    }
  return S;
}

// Text that already fills the field is returned whole, never cut. "12" in a field of 5 gets three
// blanks, before it for A = 4 and after it for A = 3.
std::string PadText(const std::string& Text, int32_t Field, int32_t A) {
  const int32_t Missing = Field - int32_t(Text.size());
  if (Missing <= 0) return Text;
  if (A == 3) return Text + std::string(size_t(Missing), ' ');
  if (A == 4) return std::string(size_t(Missing), ' ') + Text;
  return Text;
}

std::string FormatNumberPadded(int32_t W, int32_t G, int32_t D, double X, int32_t Field,
                               int32_t A) {
  // Infinity and NaN give an empty text without padding.
  if (!std::isfinite(X)) return "";
  std::string S;
  if (G < 6) {
    S = FormatFloat(X, effFixed, W, D);
  } else if (D > 0) {
    S = FormatFloat(X, effGeneral, 6, 0);
  } else {
    // nearbyint follows the current rounding mode, so it is set to nearest for this call and then
    // restored for the rest of the program. Halves go to the even neighbour: 2.5 gives 2, 3.5
    // gives 4.
    const int Old = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double R = std::nearbyint(X);
    std::fesetround(Old);
    // Just under the largest int64_t; converting a larger value would be undefined.
    if (std::fabs(R) > 9.2e18) return "";
    S = std::to_string(int64_t(R));
  }
  return PadText(S, Field, A);
}

namespace {

// Width, integer digits and decimals of a column of numbers.
struct TNumberLayout {
  // These defaults serve an axis without values.
  int32_t Width = 1, Integer = 1, Decimals = 0;
};

int32_t RoundToInt(double V) { return int32_t(std::lround(V)); }

// An axis from its first and last values.
TNumberLayout AxisLayout(double First, double Last) {
  TNumberLayout L;
  if (First == 0 || Last == 0) {
    // No ratio of the ends: the larger end decides the integer digits.
    const double M = std::max(std::fabs(First), std::fabs(Last));
    // The ends 0 and 50 give log10(50) = 1.7, so Integer 2, Decimals 3 and Width 7. Two zero ends
    // take 1, as log10(0) is no finite number.
    L.Integer = M > 0 ? RoundToInt(std::log10(M)) : 1;
    L.Decimals = L.Integer < 3 ? 3 : 0;
  } else {
    // The closer the ends, the more decimals: 1 to 10 gives log10(10 / 1000) = -2, so 2 decimals,
    // while 1 to 1000 gives 0.
    const int32_t r = RoundToInt(std::log10(std::fabs(Last / First) / 1000));
    L.Decimals = r < 0 ? -r : 0;
    L.Integer = RoundToInt(std::log10(std::fabs(Last)));
    // From three integer digits on decimals are dropped: 100 to 500 first gets 2 decimals, then
    // none, as log10(500) rounds to 3.
    if (L.Integer >= 3) L.Decimals = 0;
  }
  L.Width = L.Integer + 2 + L.Decimals;
  return L;
}

// The values: six significant digits of the largest magnitude, at most ten
// decimals, the precision holding every digit.
TNumberLayout ValueLayout(const TSurface& S) {
  double M = 0;
  for (size_t j = 0; j < S.Computed.size(); ++j)
    for (size_t i = 0; i < S.Computed[j].size(); ++i)
      if (S.Computed[j][i]) M = std::max(M, std::fabs(double(S.Matrix[j + 1][i + 1])));
  TNumberLayout L;
  // For a largest magnitude of 250 this gives Integer 3, then Decimals 3 and Width 8.
  L.Integer = M >= 1 ? int32_t(std::floor(std::log10(M))) + 1 : 1;
  L.Decimals = std::clamp(6 - L.Integer, 0, 10);
  // Below 1 the leading zeros are not significant, so the decimals are counted from the first
  // nonzero digit: 0.02 has floor(log10) = -2 and gets 7 decimals.
  if (M > 0 && M < 1) L.Decimals = std::clamp(5 - int32_t(std::floor(std::log10(M))), 0, 10);
  L.Width = L.Integer + 2 + L.Decimals;
  return L;
}

}  // namespace

std::vector<std::string> FormatSurface(const TSurface& S, bool WithHeader,
                                       const TExportSurfaceStyle& Style) {
  std::vector<std::string> Out;
  const bool Auto = Style.AutoDigitFormat;
  // Automatic format aligns by padding, so it separates with a blank and ignores the style's
  // separator.
  const std::string Sep = Auto ? " " : Style.Separator;
  if (Style.AddComments && WithHeader) Out = S.Header;
  if (S.Matrix.empty()) return Out;
  const size_t N1 = S.Matrix[0].size() - 1, N2 = S.Matrix.size() - 1;
  const TNumberLayout L1 = N1 ? AxisLayout(S.Matrix[0][1], S.Matrix[0][N1]) : TNumberLayout();
  const TNumberLayout L2 = N2 ? AxisLayout(S.Matrix[1][0], S.Matrix[N2][0]) : TNumberLayout();
  const TNumberLayout LV = ValueLayout(S);
  // Field and A matter only in automatic format; otherwise the style's own format applies and
  // nothing is padded.
  auto Num = [&](const TNumberLayout& L, double X, int32_t Field, int32_t A) {
    return Auto ? FormatNumberPadded(L.Width, L.Integer, L.Decimals, X, Field, A)
                : FormatFloat(X, Style.Format, Style.Precision, Style.Digits);
  };
  // A point without a value: an empty field (blanks to the width).
  auto Value = [&](size_t j, size_t i, int32_t Field) {
    return S.Computed[j][i] ? Num(LV, S.Matrix[j + 1][i + 1], Field, 4)
                            : (Auto ? std::string(size_t(std::max(Field, 0)), ' ') : "");
  };
  if (Style.ExportMode == 0) {
    // Column headings and values share one width, which keeps each column aligned.
    const int32_t W = std::max(L1.Width, LV.Width);
    // The empty corner above the row headings. Width can fall below zero, for example to -4 for
    // the ends 0 and 1e-9 (Integer -9, Decimals 3), and would turn into a huge count as size_t.
    std::string Line = Auto ? std::string(size_t(std::max(L2.Width, 0)), ' ') : "";
    for (size_t i = 1; i <= N1; ++i) Line += Sep + Num(L1, S.Matrix[0][i], W, 4);
    Out.push_back(Line);
    for (size_t j = 0; j < N2; ++j) {
      Line = Num(L2, S.Matrix[j + 1][0], L2.Width, 3);
      for (size_t i = 0; i < N1; ++i) Line += Sep + Value(j, i, W);
      Out.push_back(Line);
    }
    return Out;
  }
  // Each field is at least as wide as its title, so the title line and the points line up.
  const int32_t F1 = std::max(L1.Width, int32_t(S.Name1.size()));
  const int32_t F2 = std::max(L2.Width, int32_t(S.Name2.size()));
  const int32_t FV = std::max(LV.Width, int32_t(S.ValueTitle.size()));
  if (Style.AddComments)
    Out.push_back(Auto ? PadText(S.Name1, F1, 4) + Sep + PadText(S.Name2, F2, 4) + Sep +
                             PadText(S.ValueTitle, FV, 4)
                       : S.Name1 + Sep + S.Name2 + Sep + S.ValueTitle);
  // Parameter 2 runs fastest: all its values are listed for the first value of parameter 1, then
  // for the second.
  for (size_t i = 0; i < N1; ++i)
    for (size_t j = 0; j < N2; ++j)
      Out.push_back(Num(L1, S.Matrix[0][i + 1], F1, 4) + Sep + Num(L2, S.Matrix[j + 1][0], F2, 4) +
                    Sep + Value(j, i, FV));
  return Out;
}

bool WriteLinesFile(const std::filesystem::path& File, const std::vector<std::string>& Lines) {
  const std::filesystem::path Written = WriteExportFile(
      File.stem().string(), File.extension().string(),
      [&](const std::filesystem::path& Tmp, std::string& Error) {
        QFile Q(QString::fromStdString(Tmp.string()));
        // Opened without text mode, so the CR LF added below reaches the file unchanged.
        if (!Q.open(QIODevice::WriteOnly)) {
          Error = Q.errorString().toStdString();
          return false;
        }
        for (const std::string& L : Lines) {
          const std::string Line = L + "\r\n";
          // A short write counts as a failure too; returning false with Error set hands the reason
          // to WriteExportFile.
          if (Q.write(Line.data(), qint64(Line.size())) != qint64(Line.size())) {
            Error = Q.errorString().toStdString();
            return false;
          }
        }
        return true;
      },
      File);
  return !Written.empty();
}

std::filesystem::path ExportSurfaceToExcel(const TSurface& S) {
  // Computed goes along as the mask because Matrix alone holds 0 for a missing point.
  return MaskedSurfaceToExcel(&S.Header, S.Matrix, S.Computed, S.ValueTitle, S.Name2, S.Name1,
                              LoadString(TextNoValue));
}
