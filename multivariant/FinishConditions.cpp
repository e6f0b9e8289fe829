/*
 * Decides when a simulation run may end, from up to three conditions that compare the model time
 * or a variable with a value. The set is read from and written to a text of "with" blocks, and a
 * file is accepted only if it is complete. InstallFinishConditions ties this to the program: one
 * hook loads a file and makes its set active, another gives the run model functions that question
 * the active set, a third releases it. The load must therefore come before a run model is
 * attached. One satisfied condition is enough, and only enabled ones count.
 */
#include "multivariant/FinishConditions.h"

#include <cstdio>
#include <fstream>
#include <system_error>

#include "elementbase/MessageLog.h"
#include "elementbase/ReadFileScope.h"
#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "model/PathCoordinate.h"
#include "multivariant/ConditionList.h"
#include "sim/binding/MainObject.h"
#include "sim/shell/ModelSession.h"
#include "sim/solvers/RunLoop.h"
#include "sim/solvers/RunState.h"
#include "sim/variables/RailwayQuantities.h"
#include "sim/varmodel/VariableCheck.h"

namespace {

constexpr int32_t TextFinishConditionsUnusable = 91103;

}  // namespace

// Points to the set in use without owning it; null means that runs have no finish conditions.
TFinishConditions* ActiveFinishConditions = nullptr;

bool FinishConditionsActive() { return ActiveFinishConditions != nullptr; }

namespace {

constexpr int32_t TextModelTime = 20047;
// Block codes compared with the result of BlockKeywordCode, so they must agree with the numbers
// that function gives.
constexpr int32_t bkGrvar = 26;
constexpr int32_t bkFinishCondition = 44;

}  // namespace

std::string GeneralFloatText(double X) {
  char Buf[64];
  // Fifteen significant digits hide rounding noise: 0.1 + 0.2 is written as 0.3. In return, a
  // value that needs more digits does not read back exactly.
  std::snprintf(Buf, sizeof Buf, "%.15G", X);
  std::string S = Buf;
  // "1E-07" → "1E-7", "1.5E+20" → "1.5E20".
  const size_t E = S.find('E');
  // Plain numbers such as 300 have no exponent and are done. 1E+15 goes on and becomes 1E15: a
  // plus sign is dropped, a minus sign is kept.
  if (E == std::string::npos) return S;
  std::string Mantissa = S.substr(0, E), Exp = S.substr(E + 1);
  std::string Sign;
  if (!Exp.empty() && (Exp[0] == '+' || Exp[0] == '-')) {
    if (Exp[0] == '-') Sign = "-";
    Exp.erase(0, 1);
  }
  while (Exp.size() > 1 && Exp[0] == '0') Exp.erase(0, 1);
  return Mantissa + "E" + Sign + Exp;
}

// A condition without a variable watches the model time; the other methods rely on the same
// meaning of a null Variable.
double TFinishCondition::Observed() const {
  return Variable ? GetVariableValue(*Variable) : RunState.t;
}

bool TFinishCondition::IsSatisfied() const {
  // If the observed value is not a number, each of the four comparisons is false and the condition
  // does not end the run.
  const double X = Observed();
  switch (Opcode) {
    case fcGreater:
      return X > Value;
    case fcGreaterEqual:
      return X >= Value;
    case fcLess:
      return X < Value;
    case fcLessEqual:
      return X <= Value;
    default:
      return true;
  }
}

// The result -1 means that no progress can be given: for opcodes from 2 up, and for a Value that
// is zero, negative or not a number. With Value 300, an observed 75 gives 0.25 and -5 gives 0; 330
// gives 1.1, as there is no upper cap.
double TFinishCondition::Progress() const {
  if (Opcode >= 2 || !(Value > 0)) return -1;
  const double P = Observed() / Value;
  return P < 0 ? 0 : P;
}

std::string TFinishCondition::GetCaption() const {
  return Variable ? Variable->GetFullName() : LoadString(TextModelTime);
}

// The variable block must come last: the reader ends the keys of a section at the next "with"
// statement, so keys written after it would not be taken as keys of this condition.
void TFinishCondition::WriteTo(TStrings& Lines, int32_t Indent) const {
  const std::string I(size_t(std::max(Indent, 0)), ' ');
  Lines.push_back(I + "with finishcondition;");
  Lines.push_back(I + (Enabled ? "  enabled=true; " : "  enabled=false;"));
  Lines.push_back(I + "  opcode=" + std::to_string(int(Opcode)) + "; ");
  Lines.push_back(I + "  value=" + GeneralFloatText(Value) + "; ");
  if (Variable) SaveVariableText(*Variable, Lines, Indent + 2);
}

TFinishConditions::TFinishConditions() { Conditions[0].Enabled = true; }

// With no condition enabled the result is false, so the set never asks for an end.
bool TFinishConditions::IsSatisfied() const {
  for (const TFinishCondition& C : Conditions)
    if (C.Enabled && C.IsSatisfied()) return true;
  return false;
}

bool TFinishConditions::HasTimeCondition() const {
  for (const TFinishCondition& C : Conditions)
    if (C.Enabled && !C.Variable) return true;
  return false;
}

// The smallest Value among the enabled time conditions, whatever their comparison: 25 and 10 give
// 10. Without one the result is 1e100, so callers ask HasTimeCondition first.
double TFinishConditions::TimeLimit() const {
  double Limit = 1e100;
  for (const TFinishCondition& C : Conditions)
    if (C.Enabled && !C.Variable && C.Value < Limit) Limit = C.Value;
  return Limit;
}

double TFinishConditions::ProgressFraction() const {
  const TFinishCondition* One = nullptr;
  int32_t N = 0;
  for (const TFinishCondition& C : Conditions)
    if (C.Enabled) {
      One = &C;
      ++N;
    }
  // With two or more enabled conditions any of them may end the run, so no single fraction
  // describes it and -1 is returned.
  return N == 1 ? One->Progress() : -1;
}

bool TFinishConditions::AnyEnabled() const {
  for (const TFinishCondition& C : Conditions)
    if (C.Enabled) return true;
  return false;
}

// Returns the message of the first enabled condition whose variable does not fit the model; an
// empty text means no objection. Disabled conditions are passed over, as they cannot affect a run.
std::string TFinishConditions::CheckVariables() {
  // Without an open model there is nothing to check against.
  if (!MainObject.IsOpen()) return {};
  for (TFinishCondition& C : Conditions)
    if (C.Enabled && C.Variable)
      if (std::string Message = VariableMismatch(*C.Variable); !Message.empty()) return Message;
  return {};
}

// Indexes outside 0 to 2 are ignored. An existing variable object is filled anew rather than
// replaced.
void TFinishConditions::SetVariable(int32_t I, const TVariableInfo& Info) {
  if (I < 0 || I > 2) return;
  TFinishCondition& C = Conditions[size_t(I)];
  if (!C.Variable) C.Variable = std::make_unique<TVariableInfo>();
  C.Variable->AssignFrom(Info, -1);
}

// Replaces variable, comparison and value of the first condition but leaves its Enabled flag and
// the other two conditions alone. The condition holds once the path reaches 300.
void TFinishConditions::SetRailwayDefault() {
  if (!IsRailwayModel) return;
  // The distance travelled by the vehicle, read at wheelset 1, left wheel.
  TVariableInfo Path;
  Path.Kind = 12;
  Path.IElem = 1;
  Path.Component = 0;
  Path.LocType = RailwayPathCode;
  Path.Name = LoadString(1);
  Path.Comment = LoadString(847);
  Path.UpdateUsageFlags();
  SetVariable(0, Path);
  Conditions[0].Opcode = fcGreaterEqual;
  Conditions[0].Value = 300;
}

// All three conditions go back to the model time with "less than 10", which already holds at time
// 0; only the first is enabled.
void TFinishConditions::Reset() {
  for (TFinishCondition& C : Conditions) {
    C.Enabled = false;
    C.Opcode = fcLess;
    C.Value = 10;
    C.Variable.reset();
  }
  Conditions[0].Enabled = true;
}

// A missing or unreadable file returns false before Reset and leaves the set as it was. A later
// failure leaves it partly filled, so the set may be used only after true.
bool TFinishConditions::LoadFromFile(const std::filesystem::path& FileName) {
  std::error_code Ec;
  if (!std::filesystem::is_regular_file(FileName, Ec)) return false;
  TStrings Lines;
  if (!LoadTextFile(FileName, &Lines)) return false;
  Reset();
  const TReadFileScope Reading(FileName);
  TReadUtilRec R;
  LoadReadUtilRec(R, Lines);
  int32_t Section = -1;
  // Keeps an error code set earlier, as it is nearer to the cause, and reports the line. It
  // returns false so that callers can leave in one statement.
  auto Fail = [&](int32_t Code) {
    if (R.ErrorCode == 0) R.ErrorCode = Code;
    R.ErrorFlag = 1;
    ShowLineError(R);
    return false;
  };
  std::string S;
  ReadStatement(R, S);
  // At the top of the loop S holds a statement that is read but not yet handled. Both block
  // readers stop on the statement after their block and leave it in S, so reading another one here
  // would lose a block heading.
  for (;;) {
    if (R.ErrorFlag != 0) return false;  // the scanner reported it
    S = TrimText(S);
    R.LastStatement = S;
    if (!S.starts_with("with ")) return Fail(Section < 0 ? 8 : 7);
    std::string Keyword = S.substr(5);
    LowerNoBlanks(Keyword);
    const int32_t Code = BlockKeywordCode(Keyword);
    if (Code == bkEnd) break;
    if (Code == bkFinishCondition) {
      // Sections fill the conditions in file order, and a fourth one is refused. A key missing
      // from a section keeps its value from Reset, for example 10 for the value.
      if (++Section >= 3) return Fail(7);
      TFinishCondition& C = Conditions[size_t(Section)];
      for (;;) {
        ReadStatement(R, S);
        if (R.ErrorFlag != 0) return false;
        S = TrimText(S);
        if (S.starts_with("with ")) break;
        R.LastStatement = S;
        std::string Key, Val;
        SplitStatement(S, Key, Val, R);
        int32_t Err = 0;
        if (Key == "enabled") {
          // The writer's two words: any other would switch the condition
          // off unseen and let the run go on past it.
          const std::string V = TrimText(Val);
          if (V != "true" && V != "false") return Fail(9);
          C.Enabled = V == "true";
        } else if (Key == "opcode") {
          std::string V = Val;
          RemoveBlanks(V);
          // An empty opcode counts as 0 and then passes through the same range test.
          const int32_t N = V.empty() ? 0 : ReadInt(V, Err);
          // The four comparisons; any other number would end the run at once.
          if (Err != 0 || N < fcGreater || N > fcLessEqual) return Fail(1);
          C.Opcode = uint8_t(N);
        } else if (Key == "value") {
          const double X = ReadFloat(Val, Err);
          if (Err != 0) return Fail(1);
          C.Value = X;
        } else {
          // An unknown key is refused rather than skipped, since the condition might otherwise
          // mean something else than its file says.
          return Fail(7);
        }
      }
      continue;
    }
    if (Code == bkGrvar) {
      TVariableInfo Info;
      const int32_t Next = Info.ReadFromText(S, R);
      if (Next == 0 || R.ErrorFlag != 0) return Fail(R.ErrorCode != 0 ? R.ErrorCode : 3);
      // The variable belongs to the section read last. A block before the first section is read
      // through and dropped.
      if (Section >= 0) SetVariable(Section, Info);
      continue;  // S holds the statement that ended the block
    }
    return Fail(8);
  }
  // A file without any section would leave the reset state, which ends a
  // run at once: it is refused. The writer ends the file with "with end;":
  // a file cut short lacks it (the scanner takes the end of the lines for
  // it), and its last condition may have lost its keys.
  if (Section < 0) return false;
  if (!EndsWithEndStatement(Lines)) return ShowMissingEndStatement(FileName, Lines);
  return true;
}

void TFinishConditions::WriteTo(TStrings& Lines, int32_t Indent) const {
  // Disabled conditions are written too, so each one returns to its own place when the file is
  // read.
  for (const TFinishCondition& C : Conditions) C.WriteTo(Lines, Indent);
  Lines.push_back(std::string(size_t(std::max(Indent, 0)), ' ') + "with end;");
}

bool TFinishConditions::SaveToFile(const std::filesystem::path& FileName) const {
  // An empty name counts as success although nothing is written.
  if (FileName.empty()) return true;
  TStrings Lines;
  WriteTo(Lines, 0);
  return StoreLinesCrLf(Lines, FileName);
}

void InstallFinishConditions() {
  AttachFinishConditions = [](TRunModel& M) {
    // The pointer is taken once, when the model is attached, and the functions below keep it.
    // Clearing ActiveFinishConditions later does not detach them, so the set must outlive the run
    // model.
    TFinishConditions* Set = ActiveFinishConditions;
    if (!Set) return;
    M.HasFinishConditions = true;
    M.FinishConditionsEnabled = Set->AnyEnabled();
    M.FinishConditionsPending = [Set] { return !Set->IsSatisfied(); };
    M.FinishProgress = [Set] { return Set->ProgressFraction(); };
    // Zero stands for no time condition, so the 1e100 of TimeLimit is not handed on.
    M.FinishTimeLimit = Set->HasTimeCondition() ? Set->TimeLimit() : 0;
    M.FinishConditionsMismatch = Set->CheckVariables();
  };
  SessionHooks.LoadFinishConditions = [](const std::filesystem::path& File) {
    // The set of the batch run, owned here for the program's lifetime.
    static TFinishConditions BatchSet;
    // Cleared before loading, so a refused file leaves no set active, not even the one loaded
    // before it.
    ActiveFinishConditions = nullptr;
    if (!BatchSet.LoadFromFile(File)) {
      AddLogLine(FormatText(LoadString(TextFinishConditionsUnusable), {File.string()}));
      return false;
    }
    // Refused before the run: a condition on a variable the model lacks
    // would never end it.
    if (std::string Message = BatchSet.CheckVariables(); !Message.empty()) {
      LoggedMessageDlg(Message, mtError, TMsgDlgButtons{mbOK});
      AddLogLine("The finish conditions cannot be used: " + File.string());
      return false;
    }
    ActiveFinishConditions = &BatchSet;
    return true;
  };
  SessionHooks.ReleaseFinishConditions = [] { ActiveFinishConditions = nullptr; };
}
