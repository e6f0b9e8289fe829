// Time functions: a quantity of the model given as a function of the model
// time t (the value of a time-driven joint transformation, the length of a
// rod). A plain object owned by the element that uses it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "elementbase/BasicElement.h"
#include "model/ModelEvaluator.h"

class TTimeFunction : public TObject {
 public:
  static constexpr int32_t tfExpression = 0;
  static constexpr int32_t tfExternal = 1;
  static constexpr int32_t tfSchedule = 2;
  static constexpr int32_t tfFile = 3;

  int32_t Kind = tfExpression;
  std::string Expression;    // kind 0: an expression in t
  std::string FunctionName;  // kind 1: an outside function of t
  std::string FileName;      // kind 3: a file of values in the model's folder
  // Kind 2: row i runs from the end time of row i-1 (0 for the first) to
  // ScheduleTimes[i] with the expression in t ScheduleValues[i].
  std::vector<std::string> ScheduleTimes{"1", "2"};
  std::vector<std::string> ScheduleValues{"t", "1"};

  // The element that creates the function passes itself; it is not kept.
  explicit TTimeFunction(TBasicElement* Owner = nullptr);

  void Assign(const TTimeFunction& Source);
  void SetKind(int32_t AKind) { Kind = AKind; }
  int32_t GetFunctionType() const { return Kind; }
  // One key of a time function's block ("functiontype" before "function").
  void ReadKey(const std::string& Key, const std::string& Value);
  int32_t ReplaceIdent(const std::string& OldName, const std::string& NewName);
  void Save(TStrings& Lines) const;
  void Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) const;
};

// The kind name of the description file ("notype" for an unknown kind).
std::string TimeFunctionKindName(int32_t Kind);

// Compiles F for evaluation into Evaluator (the slot of the owner that uses
// it): t bound to ModelTime, identifiers of Owner's model object. For an
// expression the values 0, 1 and 2 are the function and its first and second
// time derivatives; for a schedule row i gives the values 4i .. 4i+3: its end
// time, its expression and the expression's two time derivatives; other
// kinds leave the evaluator empty. False when the
// expression has a function without a known derivative: the derivatives then
// evaluate to NaN, so a run stops on them instead of using wrong values.
bool CompileTimeFunctionExpression(const TTimeFunction& F, TBasicElement* Owner,
                                   std::unique_ptr<TModelEvaluator>& Evaluator);

// The value and the first two time derivatives of F at ModelTime from its
// compiled evaluator E. A schedule takes the first row whose end time is
// above t; beyond the last end time the last row's expression goes on; an
// empty schedule is 0. False when E gives no values (external and file
// functions, an evaluator of another kind).
bool TimeFunctionValues(const TTimeFunction& F, const TModelEvaluator& E, double V[3]);

// The owner's evaluator of F, compiled anew when there is none or when the
// expression or the model's identifiers changed since it was compiled.
TModelEvaluator* TimeFunctionEvaluator(const TTimeFunction& F, TBasicElement* Owner,
                                       std::unique_ptr<TModelEvaluator>& Evaluator);
