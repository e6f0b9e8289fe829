#include "model/TimeFunctions.h"

#include <algorithm>

#include "elementbase/MessageLog.h"
#include "foundation/Differentiate.h"
#include "foundation/ExprTransforms.h"
#include "foundation/LangTable.h"
#include "foundation/Translator.h"
#include "model/ModelTime.h"

TTimeFunction::TTimeFunction(TBasicElement*) {}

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
      return "shedule";
    case TTimeFunction::tfFile:
      return "file";
    default:
      return "notype";
  }
}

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
      ScheduleTimes.clear();
      ScheduleValues.clear();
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

bool CompileTimeFunctionExpression(const TTimeFunction& F, TBasicElement* Owner,
                                   std::unique_ptr<TModelEvaluator>& Evaluator) {
  TParser& P = *GlobalParser;
  P.ClearVariables();
  P.AddVariable("t", &ModelTime);
  Evaluator = std::make_unique<TModelEvaluator>(OwningIdentifiers(Owner));
  bool Ok = true;
  if (F.Kind == TTimeFunction::tfExpression) {
    Evaluator->Sources = {F.Expression};
    std::string D1 = "0/0", D2 = "0/0";
    try {
      D1 = DiffExpression(F.Expression, "t");
      D2 = DiffExpression(D1, "t");
    } catch (const EExpressionError& E) {
      Ok = false;
      LoggedMessageDlg(FormatText(LoadString(296), {F.Expression}) + E.what(), mtError,
                       TMsgDlgButtons{mbOK});
      D1 = D2 = "0/0";
    }
    try {
      Evaluator->Add(F.Expression);
      Evaluator->Add(D1);
      Evaluator->Add(D2);
    } catch (const EConvertError&) {
      Ok = false;
      Evaluator = std::make_unique<TModelEvaluator>(OwningIdentifiers(Owner));
      Evaluator->Sources = {F.Expression};
      for (int I = 0; I < 3; ++I) Evaluator->Add("0/0");
    }
  } else {
    Evaluator->Sources = {TimeFunctionKindName(F.Kind)};
  }
  P.ClearVariables();
  return Ok;
}

TModelEvaluator* TimeFunctionEvaluator(const TTimeFunction& F, TBasicElement* Owner,
                                       std::unique_ptr<TModelEvaluator>& Evaluator) {
  std::vector<std::string> Key{
      F.Kind == TTimeFunction::tfExpression ? F.Expression : TimeFunctionKindName(F.Kind)};
  if (CurrentEvaluator(Evaluator, Key, Owner) == nullptr)
    CompileTimeFunctionExpression(F, Owner, Evaluator);
  return Evaluator.get();
}
