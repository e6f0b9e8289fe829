/*
 * Holds a constant table of wheel-rail quantities and builds code words and descriptions from it
 * on request. The table stores language text numbers instead of texts, so RailwayQuantityRow looks
 * them up at each call. FillRailwayNamingLists copies the rows that the current model offers into
 * two global lists, which keep their texts until it is called again.
 */
#include "sim/variables/RailwayQuantities.h"

#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "model/PathCoordinate.h"
#include "sim/variables/RailwayHooks.h"

std::vector<std::string> RailwayCodeWords;
std::vector<std::string> RailwayDescriptions;

namespace {

// How a row's description is made from its language text.
enum TDescForm { dfPlain, dfFormat, dfSuffix };

struct TRow {
  int32_t Code;
  const char* Word;  // nullptr: a header; "" with WordText: from the language table
  int32_t Text;
  TDescForm Form;
  const char* Arg;  // format argument or suffix
};

constexpr int32_t H = RailwayHeaderCode;

// The order matters: the rows for contact kind 3 must stay last, because RailwayRowsOffered leaves
// them out by returning a smaller count. Too few rows would still compile and leave zeroed entries
// at the end, with code 0.
const TRow Rows[RailwayRowCount] = {
    {H, nullptr, 164, dfPlain, ""},
    {0, "creep1x", 166, dfPlain, ""},
    {1, "creep1y", 167, dfPlain, ""},
    {69, "spin1", 10179, dfPlain, ""},
    {2, "creep1", 168, dfPlain, ""},
    {3, "FCreep1x", 169, dfPlain, ""},
    {4, "FCreep1y", 170, dfPlain, ""},
    {5, "N1", 171, dfPlain, ""},
    {53, "Beta1", 172, dfPlain, ""},
    {55, "YWContact1", 173, dfFormat, "Y"},
    {56, "ZWContact1", 173, dfFormat, "Z"},
    {71, "XRContact1", 174, dfFormat, "X"},
    {57, "YRContact1", 174, dfFormat, "Y"},
    {58, "ZRContact1", 174, dfFormat, "Z"},
    {19, "ZLifting", 148, dfPlain, ""},
    {106, "MWear1", 176, dfSuffix, " 1"},
    {107, "AWear1", 145, dfSuffix, " 1"},
    {108, "SWear1", 146, dfSuffix, " 1"},
    {H, nullptr, 165, dfPlain, ""},
    {50, "creep2x", 166, dfPlain, ""},
    {51, "creep2y", 167, dfPlain, ""},
    {70, "spin2", 10180, dfPlain, ""},
    {52, "creep2", 168, dfPlain, ""},
    {6, "FCreep2x", 169, dfPlain, ""},
    {7, "FCreep2y", 170, dfPlain, ""},
    {8, "N2", 171, dfPlain, ""},
    {54, "Beta2", 172, dfPlain, ""},
    {59, "YWContact2", 173, dfFormat, "Y"},
    {60, "ZWContact2", 173, dfFormat, "Z"},
    {72, "XRContact2", 174, dfFormat, "X"},
    {61, "YRContact2", 174, dfFormat, "Y"},
    {62, "ZRContact2", 174, dfFormat, "Z"},
    {20, "N2y", 175, dfPlain, ""},
    {14, "MWear2", 176, dfSuffix, " 2"},
    {15, "AWear2", 145, dfSuffix, " 2"},
    {16, "SWear2", 146, dfSuffix, " 2"},
    {H, nullptr, 149, dfPlain, ""},
    {18, "CSafety", 147, dfSuffix, " (Rus)"},
    {73, "CSafety2", 147, dfSuffix, " (West)"},
    {9, "psi", 150, dfPlain, ""},
    {63, "Fx", 151, dfPlain, ""},
    {12, "Fy", 152, dfPlain, ""},
    {13, "Fz", 153, dfPlain, ""},
    {64, "dyW/R", 154, dfPlain, ""},
    {65, "", 155, dfPlain, ""},  // language text 808 followed by "(W/R)"
    {66, "dyTrack", 156, dfPlain, ""},
    {67, "dzTrack", 157, dfPlain, ""},
    {68, "", 847, dfPlain, ""},  // language text 1: the path
    {H, nullptr, 10070, dfPlain, ""},
    {101, "Creep_phi_oc", 10071, dfPlain, ""},
    {102, "Creep_oc", 10072, dfPlain, ""},
    {103, "Phi_oc", 10073, dfPlain, ""},
    {104, "FCreep_oc", 10074, dfPlain, ""},
    {105, "InernalSlipMode", 10075, dfPlain, ""},
};

constexpr int32_t TextPath = 1;
constexpr int32_t TextDeviation = 808;

}  // namespace

int32_t RailwayRowCode(int32_t Row) {
  return Row >= 0 && Row < RailwayRowCount ? Rows[Row].Code : RailwayHeaderCode;
}

// The row can lie beyond the filled naming lists: code 101 gives row 49 even when only 48 rows are
// offered, so check it against the list size before indexing.
int32_t VariableKindIndex(int32_t Code) {
  for (int32_t R = 0; R < RailwayRowCount; ++R)
    if (Rows[R].Code == Code) return R;
  return 0;
}

int32_t RailwayRowsOffered() {
  const bool Kind3 = IsRailwayModel && RailVehiclePresent() && RailWheelCount() > 0 &&
                     RailWheelContactKind(0) == 3;
  return Kind3 ? RailwayRowCount : RailwayRowsWithoutKind3;
}

TRailwayQuantity RailwayQuantityRow(int32_t Row) {
  if (Row < 0 || Row >= RailwayRowCount) return {RailwayHeaderCode, "", ""};
  const TRow& R = Rows[Row];
  // A header's null Word must become "" here, since a std::string cannot be made from a null
  // pointer.
  TRailwayQuantity Q{R.Code, R.Word ? R.Word : "", LoadString(R.Text)};
  // Rows share a language text and differ by Arg: codes 55 and 56 both use text 173, with "Y" and
  // "Z", while codes 106 and 14 append " 1" and " 2" to text 176.
  if (R.Form == dfFormat) Q.Description = FormatText(Q.Description, {R.Arg});
  if (R.Form == dfSuffix) Q.Description += R.Arg;
  // The two rows with an empty Word get their code word from the language table here.
  if (R.Code == 65) Q.CodeWord = LoadString(TextDeviation) + "(W/R)";
  if (R.Code == RailwayPathCode) Q.CodeWord = LoadString(TextPath);
  return Q;
}

void FillRailwayNamingLists() {
  RailwayCodeWords.clear();
  RailwayDescriptions.clear();
  const int32_t N = RailwayRowsOffered();
  // Header rows are added too, with an empty code word, so that an index in either list equals the
  // table row.
  for (int32_t Row = 0; Row < N; ++Row) {
    TRailwayQuantity Q = RailwayQuantityRow(Row);
    RailwayCodeWords.push_back(Q.CodeWord);
    RailwayDescriptions.push_back(Q.Description);
  }
}
