/*
 * Holds a quantity given as a function of time in text form, reads and writes it as description
 * lines, and turns it into numbers for the current ModelTime. ReadKey fills the texts for the
 * current kind and Save writes them back. For use in a run, TimeFunctionEvaluator compares the
 * texts with the evaluator held in the owner's slot and has CompileTimeFunctionExpression rebuild
 * it when they no longer match. TimeFunctionValues then picks the value and two derivatives out of
 * that evaluator by position, so the order in which the compile step adds texts and the indexes
 * read there must change together.
 */
#include "model/TimeFunctions.h"

#include <algorithm>

#include "elementbase/MessageLog.h"
#include "foundation/Differentiate.h"
#include "foundation/ExprTransforms.h"
#include "foundation/LangTable.h"
#include "foundation/Translator.h"
#include "model/ModelTime.h"

TTimeFunction::TTimeFunction(TBasicElement*) {}

// Copies the texts of all kinds, not just the current one, so a later change of kind in the copy
// finds the same texts as in the source.
void TTimeFunction::Assign(const TTimeFunction& Source) {
  if (&Source == this) return;
  SetKind(Source.Kind);
  Expression = Source.Expression;
  FunctionName = Source.FunctionName;
  FileName = Source.FileName;
  ScheduleTimes = Source.ScheduleTimes;
  ScheduleValues = Source.ScheduleValues;
}

std::string TimeFunctionKindName(int32_t Kind) {
  switch (Kind) {
    case TTimeFunction::tfExpression:
      return "expression";
    case TTimeFunction::tfExternal:
      return "external";
    case TTimeFunction::tfSchedule:
      // ReadKey compares with this exact spelling, so both places must keep it for saved models to
      // load.
      return "shedule";
    case TTimeFunction::tfFile:
      return "file";
    default:
      return "notype";
  }
}

// The kind decides which field receives the function text, so "functiontype" has to come first. An
// unknown type name leaves the kind as it was.
void TTimeFunction::ReadKey(const std::string& Key, const std::string& Value) {
  if (Key == "functiontype") {
    if (Value == "expression")
      SetKind(tfExpression);
    else if (Value == "external")
      SetKind(tfExternal);
    else if (Value == "file")
      SetKind(tfFile);
    else if (Value == "shedule")
      SetKind(tfSchedule);
    return;
  }
  if (Key != "function" && Key != "functionname") return;
  switch (Kind) {
    case tfExpression:
      Expression = Value;
      break;
    case tfExternal:
      FunctionName = Value;
      break;
    case tfFile:
      FileName = Value;
      break;
    case tfSchedule: {
      std::string S = Value;
      RemoveBraces(S);
      // A new function starts with two default rows, which must not stay in front of the ones
      // read.
      ScheduleTimes.clear();
      ScheduleValues.clear();
      // Items alternate between end time and expression, and an item counts once a comma follows
      // it, as Save writes after each row. "1, t, 2, 1," gives the times 1 and 2 and the values t
      // and 1.
      bool IsTime = true;
      size_t Start = 0;
      for (size_t Comma; (Comma = S.find(',', Start)) != std::string::npos; Start = Comma + 1) {
        std::string Item = TrimText(std::string_view(S).substr(Start, Comma - Start));
        (IsTime ? ScheduleTimes : ScheduleValues).push_back(std::move(Item));
        IsTime = !IsTime;
      }
      // An end time without its expression would leave rows of unequal
      // length, which the writer and the evaluation cannot use: drop it.
      if (ScheduleTimes.size() > ScheduleValues.size()) ScheduleTimes.pop_back();
      break;
    }
    default:
      break;
  }
}

// Returns the sum over the texts searched. Function and file names are not model identifiers and
// stay untouched.
int32_t TTimeFunction::ReplaceIdent(const std::string& OldName, const std::string& NewName) {
  int32_t N = 0;
  if (Kind == tfExpression) {
    N += ReplaceIdentifier(OldName, NewName, Expression);
  } else if (Kind == tfSchedule) {
    for (std::string& S : ScheduleTimes) N += ReplaceIdentifier(OldName, NewName, S);
    for (std::string& S : ScheduleValues) N += ReplaceIdentifier(OldName, NewName, S);
  }
  return N;
}

void TTimeFunction::Save(TStrings& Lines) const {
  Lines.push_back("  functiontype=" + TimeFunctionKindName(Kind) + ";");
  switch (Kind) {
    case tfExpression:
      Lines.push_back("  function=" + Expression + ";");
      break;
    case tfExternal:
      Lines.push_back("  function=" + FunctionName + ";");
      break;
    case tfFile:
      Lines.push_back("  function=" + FileName + ";");
      break;
    case tfSchedule: {
      Lines.push_back("  function={");
      size_t N = std::min(ScheduleTimes.size(), ScheduleValues.size());
      for (size_t I = 0; I < N; ++I)
        Lines.push_back("  " + ScheduleTimes[I] + ", " + ScheduleValues[I] + ",");
      Lines.push_back("  };");
      break;
    }
    default:
      Lines.push_back("  function=;");
      break;
  }
}

void TTimeFunction::Verify(TErrorLines& Errors, const std::string& Prefix,
                           TBasicElement* Obj) const {
  // Stays null for a schedule or an unknown kind, which are therefore not checked for empty text.
  const std::string* Text = nullptr;
  if (Kind == tfExpression)
    Text = &Expression;
  else if (Kind == tfExternal)
    Text = &FunctionName;
  else if (Kind == tfFile)
    Text = &FileName;
  if (Text != nullptr && TrimText(*Text).empty())
    Errors.push_back({LoadString(272) + ": " + Prefix + " - " + LoadString(248), Obj});
}

namespace {

// The texts a schedule's evaluator is compiled from: the kind name, then
// per row its end time and expression.
std::vector<std::string> ScheduleSources(const TTimeFunction& F) {
  // Serves both as the evaluator's Sources and as the key it is later compared with. The leading
  // kind name keeps the list non-empty for a schedule without rows.
  std::vector<std::string> R{TimeFunctionKindName(F.Kind)};
  const size_t Rows = std::min(F.ScheduleTimes.size(), F.ScheduleValues.size());
  for (size_t I = 0; I < Rows; ++I) {
    R.push_back(F.ScheduleTimes[I]);
    R.push_back(F.ScheduleValues[I]);
  }
  return R;
}

}  // namespace

bool CompileTimeFunctionExpression(const TTimeFunction& F, TBasicElement* Owner,
                                   std::unique_ptr<TModelEvaluator>& Evaluator) {
  // The parser is shared, so its variables are cleared before and after, and t does not remain
  // defined for the next user.
  TParser& P = *GlobalParser;
  P.ClearVariables();
  P.AddVariable("t", &ModelTime);
  // Replacing the slot destroys the previous evaluator, so pointers obtained from it earlier
  // become invalid.
  Evaluator = std::make_unique<TModelEvaluator>(OwningIdentifiers(Owner));
  bool Ok = true;
  // Adds Text and its two time derivatives; a text without derivatives
  // gives NaN derivatives, one that does not compile NaN for all three.
  auto AddWithDerivatives = [&](const std::string& Text) {
    std::string D1 = "0/0", D2 = "0/0";
    try {
      D1 = DiffExpression(Text, "t");
      D2 = DiffExpression(D1, "t");
    } catch (const EExpressionError& E) {
      Ok = false;
      LoggedMessageDlg(FormatText(LoadString(296), {Text}) + E.what(), mtError,
                       TMsgDlgButtons{mbOK});
      // D1 may already hold a good derivative when the second differentiation throws; both are
      // reset together.
      D1 = D2 = "0/0";
    }
    Evaluator->Add(Text);
    Evaluator->Add(D1);
    Evaluator->Add(D2);
  };
  if (F.Kind == TTimeFunction::tfExpression) {
    Evaluator->Sources = {F.Expression};
    try {
      AddWithDerivatives(F.Expression);
    } catch (const EConvertError&) {
      Ok = false;
      // Some texts may have been added before the failure, so a fresh evaluator is filled with
      // exactly three NaN entries, the count TimeFunctionValues expects.
      Evaluator = std::make_unique<TModelEvaluator>(OwningIdentifiers(Owner));
      Evaluator->Sources = {F.Expression};
      for (int I = 0; I < 3; ++I) Evaluator->Add("0/0");
    }
  } else if (F.Kind == TTimeFunction::tfSchedule) {
    Evaluator->Sources = ScheduleSources(F);
    const size_t Rows = std::min(F.ScheduleTimes.size(), F.ScheduleValues.size());
    try {
      for (size_t I = 0; I < Rows; ++I) {
        Evaluator->Add(F.ScheduleTimes[I]);
        AddWithDerivatives(F.ScheduleValues[I]);
      }
    } catch (const EConvertError&) {
      Ok = false;
      Evaluator = std::make_unique<TModelEvaluator>(OwningIdentifiers(Owner));
      Evaluator->Sources = ScheduleSources(F);
      // One bad row turns the whole schedule into NaN: two rows give eight entries, keeping the
      // count a multiple of four.
      for (size_t I = 0; I < 4 * Rows; ++I) Evaluator->Add("0/0");
    }
  } else {
    Evaluator->Sources = {TimeFunctionKindName(F.Kind)};
  }
  P.ClearVariables();
  return Ok;
}

bool TimeFunctionValues(const TTimeFunction& F, const TModelEvaluator& E, double V[3]) {
  V[0] = V[1] = V[2] = 0.0;
  if (F.Kind == TTimeFunction::tfExpression) {
    if (E.Count() < 3) return false;
    for (int32_t I = 0; I < 3; ++I) V[I] = E.Evaluate(I);
    return true;
  }
  if (F.Kind != TTimeFunction::tfSchedule || E.Count() % 4 != 0) return false;
  const int32_t Rows = E.Count() / 4;
  if (Rows == 0) return true;
  // With end times 1 and 2 and expressions t and 1, t = 0.5 stays in row 0 and gives 0.5, 1, 0. At
  // t = 1 the row moves on to entries 5 to 7 and gives 1, 0, 0, which also holds after 2. The
  // negated comparison steps past a NaN end time.
  int32_t Row = 0;
  while (Row < Rows - 1 && !(ModelTime < E.Evaluate(4 * Row))) ++Row;
  for (int32_t I = 0; I < 3; ++I) V[I] = E.Evaluate(4 * Row + 1 + I);
  return true;
}

// The slot keeps ownership of the returned evaluator. A failed compile is not reported here; it
// shows as NaN values.
TModelEvaluator* TimeFunctionEvaluator(const TTimeFunction& F, TBasicElement* Owner,
                                       std::unique_ptr<TModelEvaluator>& Evaluator) {
  std::vector<std::string> Key = F.Kind == TTimeFunction::tfExpression
                                     ? std::vector<std::string>{F.Expression}
                                 : F.Kind == TTimeFunction::tfSchedule
                                     ? ScheduleSources(F)
                                     : std::vector<std::string>{TimeFunctionKindName(F.Kind)};
  if (CurrentEvaluator(Evaluator, Key, Owner) == nullptr)
    CompileTimeFunctionExpression(F, Owner, Evaluator);
  return Evaluator.get();
}
