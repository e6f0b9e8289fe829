// The text forms of the optimisation and response-surface parameters.
#include <gtest/gtest.h>

#include "optimisation/project/OptParameters.h"

namespace {

// Each text is read into a fresh list, checked field by field, then written and read again, so a
// change to the reader or the writer alone shows up here.
TEST(OptParameters, OptimisationStatementsReadAndWriteBack) {
  struct TCase {
    const char* Text;
    double Start, Accuracy;
    // With this flag true the bound itself is still expected to be 0, not left unset.
    bool NoLower;
    double Lower;
    bool NoUpper;
    double Upper;
    const char* Written;
  };
  // Spelling may differ on input but the output has one form: 5E-1 comes back as 0.5, 1e-7 as
  // 1E-7, and spaces are evened out. A quoted word in a bound's place means no bound, so 'x' is
  // written as 'None'. A quote inside a name stays doubled.
  const TCase Cases[] = {
      {"['a', 1, 0.5, 'None', 'None']", 1, 0.5, true, 0, true, 0, "['a', 1, 0.5, 'None', 'None']"},
      {"['a', 1, 0.5, 0, 2]", 1, 0.5, false, 0, false, 2, "['a', 1, 0.5, 0, 2]"},
      {"['a', 1.0, 5E-1, 0, 2]", 1, 0.5, false, 0, false, 2, "['a', 1, 0.5, 0, 2]"},
      {"[ 'chain.m1' , 1.5,0.015, -3, 'x' ] ", 1.5, 0.015, false, -3, true, 0,
       "['chain.m1', 1.5, 0.015, -3, 'None']"},
      {"['it''s', 0.1, 1e-7, 'None', 123456.789012345]", 0.1, 1e-7, true, 0, false,
       123456.789012345, "['it''s', 0.1, 1E-7, 'None', 123456.789012345]"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Text);
    TOptimumParameterList L;
    L.ReadParameterText(C.Text);
    // Fatal on failure, because the next line takes parameter 0.
    ASSERT_EQ(L.Count(), 1);
    const TOptimumParameter& P = L.Parameter(0);
    EXPECT_DOUBLE_EQ(P.StartValue, C.Start);
    EXPECT_DOUBLE_EQ(P.Accuracy, C.Accuracy);
    EXPECT_EQ(P.Restriction.NoLowerBound, C.NoLower);
    EXPECT_DOUBLE_EQ(P.Restriction.LowerBound, C.Lower);
    EXPECT_EQ(P.Restriction.NoUpperBound, C.NoUpper);
    EXPECT_DOUBLE_EQ(P.Restriction.UpperBound, C.Upper);
    TStrings Lines;
    // The 2 is the indent, seen as the two spaces before optparam.
    L.WriteParameterLines(Lines, 2);
    ASSERT_EQ(Lines.size(), 1u);
    EXPECT_EQ(Lines[0], std::string("  optparam=") + C.Written + ";");
    // What is written reads back to the same parameter.
    TOptimumParameterList Back;
    Back.ReadParameterText(std::string(C.Written));
    EXPECT_EQ(Back.Parameter(0).ParameterText(), C.Written);
  }
}

// The cases cover missing brackets, commas, quotes and values, a word for a number, and 1e999,
// which overflows a double.
TEST(OptParameters, MalformedStatementsAreRefusedWithoutAParameter) {
  for (const char* Text :
       {"'a', 1, 0.5, 0, 2]", "['a' 1, 0.5, 0, 2]", "['a', 1, 0.5, 0]", "['a', x, 0.5, 0, 2]",
        "[a, 1, 0.5, 0, 2]", "['a, 1, 0.5, 0, 2]", "['a', 1e999, 0.5, 0, 2]",
        // What follows the upper bound would be lost on saving.
        "['a', 1, 0.5, 0, 2, 7]", "['a', 1, 0.5, 0, 2] trailing", "['a', 1, 0.5, 0, 2"}) {
    SCOPED_TRACE(Text);
    TOptimumParameterList L;
    EXPECT_THROW(L.ReadParameterText(Text), EOptParamError);
    // A refused statement must not leave a half-filled parameter in the list.
    EXPECT_EQ(L.Count(), 0);
  }
  // The list with further names is as strict: a missing comma before a name, no closing bracket,
  // or text after it.
  TPreOptimumParameterList P;
  EXPECT_THROW(P.ReadParameterText("['b', -1, 1 'sub1.b']"), EOptParamError);
  EXPECT_THROW(P.ReadParameterText("['b', -1, 1, 'sub1.b'"), EOptParamError);
  EXPECT_THROW(P.ReadParameterText("['b', -1, 1, 'sub1.b'] 'sub2.b'"), EOptParamError);
  EXPECT_EQ(P.Count(), 0);
}

TEST(OptParameters, NewParametersHaveTheirDefaults) {
  TOptimumParameterList L;
  const TOptimumParameter* P = L.Add();
  EXPECT_EQ(P->Accuracy, 1.0);
  EXPECT_EQ(P->StartValue, 0.0);
  // A new parameter is bounded below at 0 and open above.
  EXPECT_FALSE(P->Restriction.NoLowerBound);
  EXPECT_EQ(P->Restriction.LowerBound, 0.0);
  EXPECT_TRUE(P->Restriction.NoUpperBound);
  TPreOptimumParameterList R;
  const TPreOptimumParameter* Q = R.Add();
  EXPECT_EQ(Q->LowerLimit, 0.0);
  EXPECT_EQ(Q->UpperLimit, 1.0);
  EXPECT_EQ(Q->Owner, &R);
}

TEST(OptParameters, ResponseSurfaceStatements) {
  TPreOptimumParameterList L;
  L.ReadParameterText("['b', -1, 1]");
  L.ReadParameterText("['c', -1, 3, 'sub1.c', 'sub2.c']");
  ASSERT_EQ(L.Count(), 2);
  EXPECT_TRUE(L.Parameter(0).AlsoSet.empty());
  EXPECT_EQ(L.Parameter(1).AlsoSet, (TStrings{"sub1.c", "sub2.c"}));
  EXPECT_EQ(L.Parameter(1).Owner, &L);
  // For the limits -1 and 3: centre (-1 + 3) / 2 = 1, half range 2, range 4.
  EXPECT_DOUBLE_EQ(L.Parameter(1).Center(), 1);
  EXPECT_DOUBLE_EQ(L.Parameter(1).HalfRange(), 2);
  EXPECT_DOUBLE_EQ(L.Parameter(1).Range(), 4);
  TStrings Lines;
  L.WritePreParameterLines(Lines, 2);
  EXPECT_EQ(Lines,
            (TStrings{"  optparam=['b', -1, 1];", "  optparam=['c', -1, 3, 'sub1.c', 'sub2.c'];"}));
  // The lookup ignores case.
  EXPECT_EQ(L.FindByName("C"), &L.Parameter(1));
  // The parameter passed in is left out of the search, so it does not count as a duplicate of
  // itself.
  EXPECT_EQ(L.FindOther("c", &L.Parameter(1)), nullptr);
  EXPECT_EQ(L.FindByName("d"), nullptr);
  // The name is compared without regard to case and as a whole, up to the bracketed value: sub1.c
  // is no match for sub1.cc.
  EXPECT_TRUE(IsOwnIdentifierItem("sub1.c", "SUB1.C (2.5)"));
  EXPECT_FALSE(IsOwnIdentifierItem("sub1.c", "sub1.cc (2.5)"));
  EXPECT_EQ(ItemIdentifierName("sub2.c (1)"), "sub2.c");
}

}  // namespace
