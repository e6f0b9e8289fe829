/*
 * Tests a time function, which is one of four kinds: expression, external function, schedule or
 * file. One group of tests covers its text form: keys are read in, lines are saved, errors are
 * collected and identifiers are renamed. The other group compiles the function into an evaluator
 * that gives the value and two time derivatives. These tests set the global ModelTime before each
 * evaluation, because the compiled entries take t from there and not from an argument.
 */
#include "model/TimeFunctions.h"

#include <algorithm>
#include <cmath>

#include "model/ModelTime.h"
#include "model/tests/ModelTestSupport.h"

namespace {

class TimeFunctionTest : public ModelElementTest {
 protected:
  // ModelTime outlives a test, so it is put back to 0 here; otherwise the next test would start at
  // the time this one left.
  void TearDown() override {
    ModelTime = 0;
    ModelElementTest::TearDown();
  }
  // Reads the keys of the lines into F as a joint block reader routes them.
  static void ReadBack(const TStrings& Lines, TTimeFunction& F) {
    TReadUtilRec Rec;
    TStrings All = Lines;
    // Save writes only the function's own lines, so the end of the block is added to give the
    // reading loop something to stop at.
    All.push_back("with end;");
    LoadReadUtilRec(Rec, All);
    for (;;) {
      std::string S;
      if (ReadBlockKeyword(Rec, S) != 0) break;
      std::string Key, Value;
      SplitStatement(S, Key, Value, Rec);
      // A failed ASSERT leaves only this helper, not the test that called it; the caller then
      // compares a partly read F.
      ASSERT_EQ(Rec.ErrorFlag, 0) << S;
      F.ReadKey(Key, Value);
    }
  }
};

TEST_F(TimeFunctionTest, NewFunctionIsAnEmptyExpression) {
  TTimeFunction F;
  EXPECT_EQ(F.Kind, 0);
  TErrorLines Errors;
  TBasicElement Owner(nullptr);
  F.Verify(Errors, "j1", &Owner);
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0].Text, LoadString(272) + ": j1 - " + LoadString(248));
  EXPECT_EQ(Errors[0].Object, &Owner);
  TStrings Lines;
  F.Save(Lines);
  EXPECT_EQ(Lines, (TStrings{"  functiontype=expression;", "  function=;"}));
  // A schedule, even an empty one, passes; a blank file name does not.
  F.SetKind(2);
  // Cleared after the switch of kind, so that Verify meets a schedule without rows whatever
  // SetKind has put there.
  F.ScheduleTimes.clear();
  F.ScheduleValues.clear();
  Errors.clear();
  F.Verify(Errors, "j1", nullptr);
  EXPECT_TRUE(Errors.empty());
  F.SetKind(3);
  F.FileName = "  ";
  // Errors is still empty from the passing check above, so the single entry comes from this call.
  F.Verify(Errors, "j1", nullptr);
  EXPECT_EQ(Errors.size(), 1u);
}

TEST_F(TimeFunctionTest, KindNamesAreExact) {
  TTimeFunction F;
  F.ReadKey("functiontype", "Expression");
  EXPECT_EQ(F.Kind, 0);
  F.ReadKey("functiontype", "file");
  EXPECT_EQ(F.Kind, 3);
  // Case matters: "Shedule" is ignored and the kind stays at the 3 set before, while "shedule"
  // gives 2. That spelling is the keyword of the text format.
  F.ReadKey("functiontype", "Shedule");
  EXPECT_EQ(F.Kind, 3);
  F.ReadKey("functiontype", "shedule");
  EXPECT_EQ(F.Kind, 2);
  F.ReadKey("functiontype", "external");
  EXPECT_EQ(F.Kind, 1);
  F.ReadKey("functionname", "myfun");
  EXPECT_EQ(F.FunctionName, "myfun");
  EXPECT_EQ(F.Expression, "");
  // Set directly to a number outside 0 to 3: Save must still write both lines, with a placeholder
  // type and an empty function.
  F.Kind = 7;
  TStrings Lines;
  F.Save(Lines);
  EXPECT_EQ(Lines, (TStrings{"  functiontype=notype;", "  function=;"}));
}

TEST_F(TimeFunctionTest, ScheduleIsReadInPairsAndAnUnpairedTimeIsDropped) {
  TTimeFunction F;
  F.SetKind(2);
  // Each item ends at a comma, so this text gives four items and two rows: 2*t up to 0.5, then 1
  // up to 3.
  F.ReadKey("function", "{0.5, 2*t, 3, 1, }");
  EXPECT_EQ(F.ScheduleTimes, (std::vector<std::string>{"0.5", "3"}));
  EXPECT_EQ(F.ScheduleValues, (std::vector<std::string>{"2*t", "1"}));
  // What follows the last comma is dropped; an end time without expression too.
  F.ReadKey("function", "{1, t, 2, 5}");
  // The items were 1, t and 2; the 5 had no comma after it. That leaves 2 without a partner, so
  // one row remains, and it replaces the two rows read before.
  EXPECT_EQ(F.ScheduleTimes, (std::vector<std::string>{"1"}));
  EXPECT_EQ(F.ScheduleValues, (std::vector<std::string>{"t"}));
  F.ReadKey("function", "{1, t, 2, }");
  EXPECT_EQ(F.ScheduleTimes.size(), F.ScheduleValues.size());
}

TEST_F(TimeFunctionTest, EveryKindReadsBackWhatItWrites) {
  TTimeFunction Expr, Ext, Sched, File;
  Expr.Expression = "0.1*sin(2*t)+a";
  Ext.SetKind(1);
  Ext.FunctionName = "drive";
  File.SetKind(3);
  File.FileName = "motion.txt";
  Sched.SetKind(2);
  Sched.ScheduleTimes = {"0.5", "t1", "3"};
  Sched.ScheduleValues = {"2*t", "1", "1-(t-t1)"};
  for (TTimeFunction* F : {&Expr, &Ext, &Sched, &File}) {
    TStrings Lines;
    F->Save(Lines);
    TTimeFunction G;
    // A stray end time shows that reading a schedule replaces the rows instead of adding to them.
    G.ScheduleTimes = {"9"};
    ReadBack(Lines, G);
    TStrings Again;
    G.Save(Again);
    EXPECT_EQ(Again, Lines);
    EXPECT_EQ(G.Kind, F->Kind);
    EXPECT_EQ(G.Expression, F->Expression);
    EXPECT_EQ(G.FunctionName, F->FunctionName);
    EXPECT_EQ(G.FileName, F->FileName);
    // Rows are compared for schedules only, since with the other kinds the stray "9" may still
    // stand in G.
    if (F->Kind == 2) {
      EXPECT_EQ(G.ScheduleTimes, F->ScheduleTimes);
      EXPECT_EQ(G.ScheduleValues, F->ScheduleValues);
    }
  }
  TTimeFunction Copy;
  Copy.Assign(Sched);
  EXPECT_EQ(Copy.Kind, 2);
  EXPECT_EQ(Copy.ScheduleValues, Sched.ScheduleValues);
}

TEST_F(TimeFunctionTest, ReplaceIdentCountsExpressionsOfItsKindOnly) {
  TTimeFunction F;
  F.SetKind(2);
  F.ScheduleTimes = {"a"};
  F.ScheduleValues = {"a*t"};
  // One hit in the end time and one in the value make 2.
  EXPECT_EQ(F.ReplaceIdent("a", "b"), 2);
  EXPECT_EQ(F.ScheduleTimes[0], "b");
  EXPECT_EQ(F.ScheduleValues[0], "b*t");
  F.SetKind(1);
  F.FunctionName = "b";
  // The name of an external function is no expression, so an equal identifier leaves it alone.
  EXPECT_EQ(F.ReplaceIdent("b", "c"), 0);
  EXPECT_EQ(F.FunctionName, "b");
  F.SetKind(0);
  F.Expression = "A+ab+a";
  // The result counts occurrences, not expressions: "A" matches without regard to case and the
  // last "a" matches too, while "ab" is a different identifier.
  EXPECT_EQ(F.ReplaceIdent("a", "k"), 2);
  EXPECT_EQ(F.Expression, "k+ab+k");
}

TEST_F(TimeFunctionTest, CompiledExpressionGivesValueAndTwoDerivativesAtModelTime) {
  TElemTestModel Model;
  Model.Set("w", "2");
  TBasicElement Owner(&Model);
  TTimeFunction F;
  F.Expression = "sin(w*t)+t*t";
  std::unique_ptr<TModelEvaluator> E;
  ASSERT_TRUE(CompileTimeFunctionExpression(F, &Owner, E));
  // Entry 0 is the value, 1 the first and 2 the second derivative by t.
  ASSERT_EQ(E->Count(), 3);
  struct {
    double T;
  } Points[] = {{0.0}, {0.3}, {1.1}, {-2.5}};
  for (auto P : Points) {
    ModelTime = P.T;
    EXPECT_NEAR(E->Evaluate(0), std::sin(2 * P.T) + P.T * P.T, 1e-12) << P.T;
    EXPECT_NEAR(E->Evaluate(1), 2 * std::cos(2 * P.T) + 2 * P.T, 1e-12) << P.T;
    EXPECT_NEAR(E->Evaluate(2), -4 * std::sin(2 * P.T) + 2, 1e-12) << P.T;
  }
  // Other kinds leave the evaluator empty.
  F.SetKind(1);
  // Success with no entries: a kind without an expression is not an error, so callers must look at
  // Count before evaluating.
  ASSERT_TRUE(CompileTimeFunctionExpression(F, &Owner, E));
  EXPECT_EQ(E->Count(), 0);
}

TEST_F(TimeFunctionTest, ScheduleTakesTheRowOfTheTimeAndTheLastRowGoesOn) {
  TElemTestModel Model;
  Model.Set("a", "2");
  TBasicElement Owner(&Model);
  TTimeFunction F;
  F.SetKind(TTimeFunction::tfSchedule);
  // End times are expressions too: with a = 2 the rows end at 1, 2 and 3.
  F.ScheduleTimes = {"1", "a", "3"};
  F.ScheduleValues = {"2*t", "t*t", "sin(t)"};
  std::unique_ptr<TModelEvaluator> E;
  ASSERT_TRUE(CompileTimeFunctionExpression(F, &Owner, E));
  // Three rows, each with an end time, a value and two derivatives: 3 * (1 + 3) = 12.
  ASSERT_EQ(E->Count(), 12);
  struct {
    double T, V, D1, D2;
  } Points[] = {
      {-1.0, -2.0, 2.0, 0.0},  // before the first end time: the first row
      {0.5, 1.0, 2.0, 0.0},
      {1.0, 1.0, 2.0, 2.0},  // an end time belongs to the next row
      {1.5, 2.25, 3.0, 2.0},
      {2.0, std::sin(2.0), std::cos(2.0), -std::sin(2.0)},
      {4.0, std::sin(4.0), std::cos(4.0), -std::sin(4.0)},  // beyond the last end time
  };
  for (auto P : Points) {
    ModelTime = P.T;
    double V[3];
    // The row is chosen by ModelTime: 1.5 lies past 1 and before 2, so t*t applies and gives 2.25,
    // 3 and 2.
    ASSERT_TRUE(TimeFunctionValues(F, *E, V));
    EXPECT_NEAR(V[0], P.V, 1e-12) << P.T;
    EXPECT_NEAR(V[1], P.D1, 1e-12) << P.T;
    EXPECT_NEAR(V[2], P.D2, 1e-12) << P.T;
  }
  // An edited row is compiled anew.
  F.ScheduleValues[2] = "7";
  TModelEvaluator* New = TimeFunctionEvaluator(F, &Owner, E);
  // Past the last end time 3, so the edited last row is the one that answers.
  ModelTime = 5;
  double V[3];
  ASSERT_TRUE(TimeFunctionValues(F, *New, V));
  EXPECT_EQ(V[0], 7.0);
  // An empty schedule is 0; an external function gives no values.
  F.ScheduleTimes.clear();
  F.ScheduleValues.clear();
  ASSERT_TRUE(CompileTimeFunctionExpression(F, &Owner, E));
  // An empty schedule succeeds with 0, whereas the external kind below returns false; the result
  // must be checked before V is used.
  EXPECT_TRUE(TimeFunctionValues(F, *E, V));
  EXPECT_EQ(V[0], 0.0);
  F.SetKind(TTimeFunction::tfExternal);
  ASSERT_TRUE(CompileTimeFunctionExpression(F, &Owner, E));
  EXPECT_FALSE(TimeFunctionValues(F, *E, V));
}

TEST_F(TimeFunctionTest, EvaluatorIsRebuiltWhenIdentifiersOrTheExpressionChange) {
  TElemTestModel Model;
  TIdentifier* A = Model.Set("a", "2");
  Model.Set("b", "a*5");
  TBasicElement Owner(&Model);
  TTimeFunction F;
  F.Expression = "a*t+b";
  std::unique_ptr<TModelEvaluator> Slot;
  ModelTime = 3;
  // The evaluator lives in Slot and may be replaced by a later call, so the returned pointer is
  // fetched again after every change.
  TModelEvaluator* E = TimeFunctionEvaluator(F, &Owner, Slot);
  EXPECT_DOUBLE_EQ(E->Evaluate(0), 2 * 3 + 10);
  EXPECT_EQ(TimeFunctionEvaluator(F, &Owner, Slot), E);  // unchanged: kept

  A->SetExpression("4");  // b follows a through its expression
  E = TimeFunctionEvaluator(F, &Owner, Slot);
  // With a = 4, b becomes 20 and the value at t = 3 is 32; a stale evaluator would still give 16.
  EXPECT_DOUBLE_EQ(E->Evaluate(0), 4 * 3 + 20);
  EXPECT_DOUBLE_EQ(E->Evaluate(1), 4);

  F.Expression = "a*t*t";
  E = TimeFunctionEvaluator(F, &Owner, Slot);
  EXPECT_DOUBLE_EQ(E->Evaluate(0), 36);
  EXPECT_DOUBLE_EQ(E->Evaluate(2), 8);

  // A name that was no identifier at compile time and is one now.
  F.Expression = "c*t";
  E = TimeFunctionEvaluator(F, &Owner, Slot);
  // An unknown name counts as 0. Defining c later must trigger a rebuild although the expression
  // text stays the same: 1.5 * 3 = 4.5.
  EXPECT_DOUBLE_EQ(E->Evaluate(0), 0);
  Model.Set("c", "1.5");
  E = TimeFunctionEvaluator(F, &Owner, Slot);
  EXPECT_DOUBLE_EQ(E->Evaluate(0), 4.5);
}

TEST_F(TimeFunctionTest, FunctionWithoutDerivativeFailsWithNaNDerivatives) {
  TElemTestModel Model;
  TBasicElement Owner(&Model);
  TTimeFunction F;
  F.Expression = "foo(t)";
  std::unique_ptr<TModelEvaluator> E;
  EXPECT_FALSE(CompileTimeFunctionExpression(F, &Owner, E));
  // Compilation failed, yet all three entries exist, so the indices stay valid and the missing
  // derivatives show up as NaN.
  ASSERT_EQ(E->Count(), 3);
  EXPECT_TRUE(std::isnan(E->Evaluate(1)));
  EXPECT_TRUE(std::isnan(E->Evaluate(2)));
  // The message names the expression and the function, both in the
  // language of the table.
  const std::string Expression = TrimText(FormatText(LoadString(296), {"foo(t)"}));
  const std::string Function = FormatText(LoadString(90296), {"foo"});
  // The function text is searched from the position of the expression onwards, so both must stand
  // in one message and in that order.
  EXPECT_TRUE(std::any_of(MessageLog->begin(), MessageLog->end(), [&](const std::string& M) {
    const size_t p = M.find(Expression);
    return p != std::string::npos && M.find(Function, p) != std::string::npos;
  })) << testing::PrintToString(*MessageLog);
  for (const std::string& M : *MessageLog) EXPECT_EQ(M.find("Cannot"), std::string::npos) << M;
  // A malformed number: nothing evaluates.
  F.Expression = "1.2.3*t";
  EXPECT_FALSE(CompileTimeFunctionExpression(F, &Owner, E));
  ASSERT_EQ(E->Count(), 3);
  // Unlike the missing derivative above, a syntax error turns the value itself into NaN.
  EXPECT_TRUE(std::isnan(E->Evaluate(0)));
}

}  // namespace
