// Expression text of the generated source, per output language.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/Identifiers.h"
#include "input/codegen/VXPolyglot.h"
#include "input/synthesis/ExpressionText.h"
#include "input/synthesis/SynthesisError.h"
#include "input/synthesis/tests/SynthesisTestSupport.h"
#include "model/Subsystems.h"

namespace {

// Builds a term from its coefficient and (symbol, exponent) pairs, keeping Symbols, Exponents and
// FactorCount in step. Without pairs the term is a bare constant.
TermChunk Term(double C, std::vector<std::pair<int32_t, int32_t>> F = {}) {
  TermChunk T;
  T.Coefficient = C;
  for (auto [s, e] : F) {
    T.Symbols.push_back(s);
    T.Exponents.push_back(e);
    ++T.FactorCount;
  }
  return T;
}

// Gives each test a fresh state in which symbols 1, 2 and 3 print as a, b and c. The base SetUp
// has to run first, since the names are entered into the state it prepares.
class ExpressionTextTest : public SynthesisStateTest {
 protected:
  void SetUp() override {
    SynthesisStateTest::SetUp();
    NameSymbols({"a", "b", "c"});
  }
};

// The cases pin both edges of the fixed notation: 1e-5 is still written out while 1.5e-7 turns
// scientific, and the 15-digit 123456789012345 stays fixed while 1e15, with 16 digits, does not.
// 1/3 is cut to 15 significant digits.
TEST(GeneralNumberText, FifteenDigitsFixedOrScientific) {
  const std::pair<double, const char*> Cases[] = {
      {0, "0"},
      {1, "1"},
      {-3, "-3"},
      {2.5, "2.5"},
      {0.1, "0.1"},
      {1e-5, "0.00001"},
      {1.5e-7, "1.5E-7"},
      {1e20, "1E20"},
      {1e15, "1E15"},
      {123456789012345, "123456789012345"},
      {1.0 / 3, "0.333333333333333"},
      {-2.5e-12, "-2.5E-12"},
      {100, "100"},
      {9.81, "9.81"},
  };
  for (auto [X, Text] : Cases) EXPECT_EQ(GeneralNumberText(X), Text) << X;
}

// In C++ 1/2 would be an integer division yielding 0, so bare integers gain ".0". Digits within a
// name (x1) or an index ([i+1][2]) must stay as they are, and numbers that already have a point or
// an exponent are doubles as written.
TEST(CppDoubleLiterals, EveryNumberOutsideIndicesIsADouble) {
  const std::pair<const char*, const char*> Cases[] = {
      {"1/2", "1.0/2.0"},
      {"x1*2", "x1*2.0"},
      {"1.5E-7+3", "1.5E-7+3.0"},
      {"_x[3]*2", "_x[3]*2.0"},
      {"a[i+1][2]/4", "a[i+1][2]/4.0"},
      {"power(t,2)", "power(t,2.0)"},
      {".5+5.", ".5+5."},
      {"2e3", "2e3"},
  };
  for (auto [In, Out] : Cases) EXPECT_EQ(CppDoubleLiterals(In), Out) << In;
}

TEST_F(ExpressionTextTest, TermsAndPolynomialsPerLanguage) {
  EXPECT_EQ(ChunksToText({}), "0");
  // ChunksToText drops the plus of the first term, whereas TermToText on its own keeps the sign so
  // that terms can be joined. Powers are written as repeated factors: exponent 2 on b gives b*b.
  EXPECT_EQ(ChunksToText({Term(1, {{1, 1}}), Term(-2, {{2, 1}})}), "a-2*b");
  EXPECT_EQ(TermToText(Term(2.5, {{1, 1}, {2, 2}})), "+2.5*a*b*b");
  EXPECT_EQ(TermToText(Term(-1, {{1, 1}})), "-a");
  EXPECT_EQ(TermToText(Term(1)), "+1");
  EXPECT_EQ(TermToText(Term(-3)), "-3");
  EXPECT_EQ(TermToText(Term(1e-16, {{1, 1}})), "");  // not above the threshold
  // A single -a leaves the addition count unchanged.
  AdditionCount = 0;
  EXPECT_EQ(ChunksToText({Term(-1, {{1, 1}})}), "-a");
  EXPECT_EQ(AdditionCount, 0);
  // Intermediate variables: 1-based in Pascal, 0-based in C++.
  const int32_t N = SynthesisState.N_Global_Symbols();
  // Symbol numbers above the count of global symbols denote intermediate variables, so N + 3 is
  // the third one: index 3 in Pascal, 2 in C++.
  EXPECT_EQ(TermToText(Term(1, {{N + 3, 1}})), "+_._[3]");
  SynthesisState.OutputLanguage = olCpp;
  EXPECT_EQ(TermToText(Term(1, {{N + 3, 1}})), "+_->_[2]");
  // C++: every coefficient is a double literal.
  EXPECT_EQ(ChunksToText({Term(2, {{1, 1}}), Term(-3), Term(0.5)}), "2.0*a-3.0+0.5");
  // The exponent already makes 1E20 a double literal, so no ".0" is appended.
  EXPECT_EQ(TermToText(Term(1e20, {{1, 1}})), "+1E20*a");
}

TEST_F(ExpressionTextTest, LongPolynomialsBreakAfterWholeTerms) {
  TermChunkList L;
  // All coefficients are positive and each term ends in c, so the loop below can recognise a whole
  // term by a line's first and last characters.
  for (int i = 0; i < 20; ++i) L.push_back(Term(1.25 + i, {{1, 1}, {2, 1}, {3, 1}}));
  const std::string Text = ChunksToText(L);
  size_t Start = 0, Lines = 0;
  while (Start < Text.size()) {
    size_t End = Text.find("\r\n", Start);
    std::string Line = Text.substr(Start, End == std::string::npos ? End : End - Start);
    ++Lines;
    if (Lines > 1) {
      EXPECT_EQ(Line.substr(0, 3), "  +") << Line;  // a whole term follows
    }
    if (End == std::string::npos) break;
    EXPECT_EQ(Line.back(), 'c') << Line;  // the break falls after a whole term
    Start = End + 2;
  }
  EXPECT_GT(Lines, 2u);
}

TEST_F(ExpressionTextTest, InternalErrorsEndTheRun) {
  // Symbol numbers start at 1, so 0 is refused, as are coefficients that are not finite.
  EXPECT_THROW(TermToText(Term(1, {{0, 1}})), ESynthesisError);
  EXPECT_THROW(TermToText(Term(std::numeric_limits<double>::quiet_NaN(), {{1, 1}})),
               ESynthesisError);
  EXPECT_THROW(TermToText(Term(INFINITY)), ESynthesisError);
  // A symbol whose name is empty must throw too, or the source would contain a factor with nothing
  // in its place.
  SynthesisState.Engine.SymbolNames[2].clear();
  EXPECT_THROW(TermToText(Term(1, {{2, 1}})), ESynthesisError);
}

TEST_F(ExpressionTextTest, IntermediateStatements) {
  const int32_t N = SynthesisState.N_Global_Symbols();
  TVXPolyglot& P = PolyglotOf(olPascal);
  P.Clear();
  // A 0 among the operands stands for the constant 1: it vanishes from the product {1, 0, 3},
  // giving a*c, but is written out when it is the only factor or a summand. The sum takes its
  // signs from the second list, hence a-c+1.
  IntermediateProductStatement({1, 0, 3}, N + 4);
  IntermediateProductStatement({0}, N + 5);
  IntermediateSumStatement({1, 3, 0}, {1, -1, 1}, 3, N + 6);
  const std::string Text = P.Text();
  EXPECT_NE(Text.find("_._[4]"), std::string::npos);
  EXPECT_NE(Text.find("a*c;"), std::string::npos) << Text;
  EXPECT_NE(Text.find("1;"), std::string::npos) << Text;
  EXPECT_NE(Text.find("a-c+1;"), std::string::npos) << Text;
  P.Clear();
}

// LookupModel and IdentifierMode are set outside the call and keep their values between calls, so
// each block sets what it depends on. The model decides which identifiers are known and the path
// they get (_.k, _.wheel.c); the mode decides which variables are, such as x and v in mode 2 or p1
// in mode 3.
TEST_F(ExpressionTextTest, UserExpressionsReachTheSourceOnlyThroughKnownNames) {
  TVXSimpleObject M(nullptr);
  M.Identifiers->AddIdentifier("k", true, 2, true, "");
  auto* H = new TSubsystem(&M);
  M.Subsystems.Add(H);
  H->SetKind(SubsystemKind::Included);
  H->ModelObject()->SetDirName("wheel");
  H->ModelObject()->Identifiers->AddIdentifier("c", true, 3, true, "");

  LookupModel = &M;
  IdentifierMode = 2;
  EXPECT_EQ(UserExpressionText("k*x+v/2", "law"), "_.k*_x+_v/2");
  IdentifierMode = 1;
  EXPECT_THROW(UserExpressionText("x", "law"), ESynthesisError);  // x is no variable here
  // Function names are accepted in any case and written in lower case, and ^ becomes a call of
  // power.
  EXPECT_EQ(UserExpressionText("SIN(t)*k^2", "f"), "sin(t)*power(_.k,2)");
  LookupModel = H->ModelObject();
  EXPECT_EQ(UserExpressionText("c", "f"), "_.wheel.c");
  IdentifierMode = 3;
  SynthesisState.OutputLanguage = olCpp;
  EXPECT_EQ(UserExpressionText("p1*c/2", "surface"), "_p1*_->wheel.c/2.0");
  // The largest double is a number; one that underflows reads as 0 and is one too.
  EXPECT_EQ(UserExpressionText("1.7e308*p1+1e-400", "surface"), "1.7e308*_p1+1e-400");

  const std::pair<const char*, const char*> Refused[] = {
      {"k+y", "Unknown name \"y\""},
      {"foo(t)", "the function \"foo\" is unknown"},
      {"t;system(1)", "the character ';'"},
      {"t//x", "Unknown name \"x\""},
      {"(t", "unbalanced parentheses"},
      {"\"t\"", "the character '\"'"},
      {"a[1]", "the character '['"},
      {"k*1.5.2", "the number \"1.5.2\" is not valid"},
      {"2k", "the number \"2k\" is not valid"},
      {"k*1e400", "the number \"1e400\" is not finite as a double"},
      {"t-2.5E+309*k", "the number \"2.5E+309\" is not finite as a double"},
  };
  // Back to the model that knows k, in mode 1 where t is a variable, so that each text is refused
  // for its listed reason and not for an earlier unknown name.
  LookupModel = &M;
  IdentifierMode = 1;
  for (auto [Text, Message] : Refused) {
    try {
      UserExpressionText(Text, "element e");
      ADD_FAILURE() << Text << " was accepted";
    } catch (const ESynthesisError& E) {
      const std::string W = E.what();
      // The message has to give both the reason and the caller's description of the place, so that
      // a user can find the faulty expression in the model.
      EXPECT_NE(W.find(Message), std::string::npos) << W;
      EXPECT_NE(W.find("element e"), std::string::npos) << W;
    }
  }
}

TEST(BreakLongLine, BreaksAtOperatorsButNotInsideAnExponent) {
  EXPECT_EQ(BreakLongLine("a+b"), "a+b");
  // 200 characters without an operator in the first 80: the window doubles.
  std::string Long = std::string(100, 'x') + "+" + std::string(99, 'y');
  // The plus is character 101, outside the first window of 80 but inside the doubled one of 160.
  // The 99 characters after it contain no operator and therefore stay on one line.
  EXPECT_EQ(BreakLongLine(Long), std::string(100, 'x') + "+\r\n" + std::string(99, 'y'));
  // An exponent's sign at the window's edge is passed over.
  std::string T = std::string(74, 'a') + "*1.5E-7+b";
  // With 74 letters, the asterisk is character 75 and the exponent's minus is character 80, the
  // last in the window. Breaking there would split the number 1.5E-7, so the break falls back to
  // the asterisk.
  const std::string R = BreakLongLine(T);
  EXPECT_EQ(R, std::string(74, 'a') + "*\r\n1.5E-7+b");
  EXPECT_EQ(R.find("E-\r\n"), std::string::npos);
}

}  // namespace
