/*
 * Turns run codes into messages and keeps the wording for a run that met a value that is not
 * finite. Readers leave notes on oversized inputs; the list set for a run is appended to the place
 * where a value failed. RunIntegration empties that detail and list at its start, but the notes
 * stay until ClearRunInputs.
 */
#include "sim/solvers/RunCodes.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "sim/errors/ErrorCodes.h"

namespace {

constexpr int32_t TextHugeInputs = 90985;

std::string Detail;
std::vector<std::string> HugeInputs;

struct TInputNote {
  std::string File, What;
  double Value;
};
std::vector<TInputNote> Notes;

}  // namespace

std::string RunValueText(double X) {
  // Handled apart because printf may add a sign or other marks to a NaN, depending on the
  // platform.
  if (std::isnan(X)) return "nan";
  char Buffer[40];
  std::snprintf(Buffer, sizeof Buffer, "%.15g", X);
  return Buffer;
}

// The bound is tested on the double, before any narrowing: 1e38 passes, 1e39 does not.
bool RecordableNumber(double X) { return std::isfinite(X) && std::fabs(X) <= FLT_MAX; }

void SetRunCodeNotFinite(const std::string& Where) {
  // Detail must stay paired with the code that set it, so a later call changes neither.
  if (RunCode != 0) return;
  SetRunCode(RunCodeNotFinite);
  Detail = Where;
  // The inputs too large for the results, unless the place is one of them.
  std::string Inputs;
  for (const std::string& I : HugeInputs)
    if (Where.find(I) == std::string::npos) Inputs += (Inputs.empty() ? "" : "; ") + I;
  if (!Inputs.empty()) Detail += " (" + FormatText(LoadString(TextHugeInputs), {Inputs}) + ")";
}

const std::string& NotFiniteDetail() { return Detail; }

void ClearNotFiniteDetail() { Detail.clear(); }

void NoteRunInput(const std::string& File, const std::string& What, double Value) {
  // Matches What alone, so a value from another file also replaces the note and each What has at
  // most one.
  std::erase_if(Notes, [&](const TInputNote& N) { return N.What == What; });
  if (!RecordableNumber(Value)) Notes.push_back({File, What, Value});
}

std::string RunInputFile(const std::string& What, double Value) {
  for (const TInputNote& N : Notes)
    if (N.What == What && N.Value == Value) return N.File;
  return {};
}

void ClearRunInputs() { Notes.clear(); }

void SetHugeRunInputs(std::vector<std::string> Inputs) { HugeInputs = std::move(Inputs); }

bool HugeRunInputsKnown() { return !HugeInputs.empty(); }

int32_t SolverCodeTextId(int32_t Code) {
  switch (Code) {
    case RunCodeNotANumber:
      return 189;
    case RunCodeWriteError:
      return 284;
    case RunCodeSingularMatrix:
      return 392;
    case RunCodeOutputStepZero:
      return 381;
    case RunCodeEndTimeZero:
      return 382;
    case RunCodeToleranceZero:
      return 383;
    case RunCodeNotFinite:
      return 90980;
    default:
      return 0;
  }
}

// A code without a language text falls back to its number: 53 with the name "x" gives "Error 53:
// x".
std::string SolverCodeMessage(int32_t Code, const std::string& Name) {
  const int32_t id = SolverCodeTextId(Code);
  std::string text = id > 0 ? LoadString(id) : std::string();
  if (text.empty()) text = "Error " + std::to_string(Code);
  if (Name.empty()) return text;
  if (text.find("%s") != std::string::npos) return FormatText(text, {Name});
  return text + ": " + Name;
}

void ReportSolverCode(int32_t Code, const std::string& Name) {
  LoggedMessageDlg(SolverCodeMessage(Code, Name), mtError, TMsgDlgButtons{mbOK});
}
