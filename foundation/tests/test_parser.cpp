#include "foundation/Differentiate.h"
#include "foundation/Identifiers.h"
#include "foundation/NumUtils.h"
#include "foundation/Parser.h"
#include "platform/Messages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

// Compiles with the parser as it stands and evaluates once.
double Value(const std::string& text) { return GlobalParser->Parse(text)->Evaluate(); }

class ParserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSilentMessageBoxes(true);
    TakeSilentMessages();
    GlobalParser->ClearVariables();
  }
  void TearDown() override { GlobalParser->ClearVariables(); }
};

TEST_F(ParserTest, ValuesAtHandComputedPoints) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* Text;
    double Value;
  } cases[] = {
      {"2+3*4", 14},
      {"2^3^2", 64},
      {"-2^2", 4},
      {"2^-1", 0.5},
      {"2*-3", -6},
      {"(-2)^3", -8},
      {"(-2)^2", 4},
      {"0^0", 1},
      {"0^-1", inf},
      {"1/0", inf},
      {"sqrt(-4)", 0},
      {"ln(0)", 0},
      {"SIN(PI/2)", 1},
      {"e", std::numbers::e},
      {"2 * ( 3 + 4 )", 14},
      {"10-4-3", 3},
      {"12/3/2", 2},
      {"+3", 3},
      {"--2", 2},
      {"sqr(3)", 9},
      {"abs(-1.5)", 1.5},
      {"sign(-3)", -1},
      {"heavi(0)", 0},
      {"heavi(2)", 1},
      {"exp(0)", 1},
      {"ln(e)", 1},
      {"sqrt(16)", 4},
      {"arctan(1)", std::numbers::pi / 4},
      {"cos(0)", 1},
      {"SIN (PI/2)*2", 2},
      {"sqr(2+1", 9},
      {"2*abs( -3 ) + 1", 7},
      // numbers with a signed exponent
      {"1e-5*2", 2e-5},
      {"2.5E+3", 2500},
      {"1e+2-1e-2", 99.99},
      {".5e1", 5},
      // the two-argument power of the symbolic derivatives
      {"power(2,10)", 1024},
      {"power(1+1,2)", 4},
      {"2*power(3 , 2)+1", 19},
      // a missing closing parenthesis and a missing last operand are accepted
      {"(2+3", 5},
      {"2+", 2},
      {"", 0},
  };
  for (const Case& c : cases) {
    if (std::isinf(c.Value)) {
      EXPECT_EQ(Value(c.Text), c.Value) << c.Text;
    } else {
      EXPECT_NEAR(Value(c.Text), c.Value, 1e-12 * (1 + std::fabs(c.Value))) << c.Text;
    }
  }
  // A negative base with a fractional exponent: the numeric power function
  // of the system decides, for "^" and power() alike.
  double root = double(RealPower(-8, 1.0 / 3));
  for (const char* text : {"(-8)^(1/3)", "POWER (-8, 1/3)"}) {
    double v = Value(text);
    EXPECT_TRUE(v == root || (std::isnan(v) && std::isnan(root))) << text;
  }
  // No message without a lookup callback, even for the empty names of "2+".
  EXPECT_TRUE(TakeSilentMessages().empty());
}

TEST_F(ParserTest, VariablesAreReadAtEachEvaluation) {
  double x = 2, v = 3;
  GlobalParser->AddVariable("x", &x);
  GlobalParser->AddVariable("V", &v);
  std::unique_ptr<TUnit> tree = GlobalParser->Parse("X*v + x^2");
  EXPECT_EQ(tree->Evaluate(), 10);
  x = -1;
  EXPECT_EQ(tree->Evaluate(), -2);

  // A caller's list is used, not owned, and emptied by ClearVariables.
  TParserVariables own{{"q", &v}};
  GlobalParser->SetVariables(&own);
  EXPECT_EQ(Value("q*2"), 6);
  GlobalParser->ClearVariables();
  EXPECT_TRUE(own.empty());
  GlobalParser->SetVariables(nullptr);
}

TEST_F(ParserTest, IdentifiersAreFoldedAtCompileTime) {
  TIdentifierList list(nullptr);
  TIdentifier* k = list.AddIdentifier("k", true, 2, true, "");
  double x = 5;
  GlobalParser->AddVariable("x", &x);
  GlobalParser->LookupCallback = [&list](const std::string& n, double& v) {
    return list.GetValueByName(n, v);
  };
  TEvaluatorList ev;
  ev.Add("K*x");
  ev.Add("");
  EXPECT_EQ(ev.Count(), 2);
  k->SetValue(3);
  EXPECT_EQ(ev.Evaluate(0), 10);  // still 2 until compiled again
  EXPECT_EQ(ev.Evaluate(1), 0);
  EXPECT_THROW(ev.Evaluate(2), std::out_of_range);
  ev.Add("k*x");
  EXPECT_EQ(ev.Evaluate(2), 15);
  EXPECT_TRUE(TakeSilentMessages().empty());
}

TEST_F(ParserTest, UnknownNamesAndMalformedNumbers) {
  TIdentifierList list(nullptr);
  GlobalParser->LookupCallback = [&list](const std::string& n, double& v) {
    return list.GetValueByName(n, v);
  };
  EXPECT_EQ(Value("foo*2+1"), 1);
  std::vector<TMessageBoxRequest> boxes = TakeSilentMessages();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, "Ошибка : неверный идентификатор foo!!!");
  // An identifier named like a constant wins over the constant.
  list.AddIdentifier("e", true, 7, true, "");
  EXPECT_EQ(Value("e"), 7);

  EXPECT_THROW(GlobalParser->Parse("2x"), EConvertError);
  EXPECT_THROW(GlobalParser->Parse("1.2.3"), EConvertError);
  EXPECT_THROW(GlobalParser->Parse("1e-"), EConvertError);

  // A function name must be followed by "(": anything else is a syntax
  // error at that character (counted from 1 in the text as given).
  struct {
    const char* Text;
    int32_t Position;
  } Bad[] = {{"sin[1]+1", 4}, {"2*cos 1", 7}, {"+exp", 5}, {"sqrt", 5}, {"1+abs+2", 6}};
  for (const auto& B : Bad) {
    try {
      GlobalParser->Parse(B.Text);
      ADD_FAILURE() << B.Text << " compiled";
    } catch (const EParseError& E) {
      EXPECT_EQ(E.Code, 1) << B.Text;
      EXPECT_EQ(E.Position, B.Position) << B.Text;
    }
  }
  EXPECT_EQ(Value("sin (0)+1"), 1);  // blanks before the parenthesis are fine
  EXPECT_TRUE(std::isnan(EvaluateText(&list, "sin[1]+1")));
}

TEST_F(ParserTest, EvaluateText) {
  TIdentifierList list(nullptr);
  list.AddIdentifier("k", true, 0, true, "")->SetExpression("1+1");
  EXPECT_EQ(EvaluateText(&list, "2.5"), 2.5);
  EXPECT_EQ(EvaluateText(&list, "k*2"), 4);
  EXPECT_EQ(EvaluateText(&list, "   "), 0);
  EXPECT_EQ(EvaluateText(nullptr, "k*2"), 0);
  EXPECT_EQ(EvaluateText(nullptr, " -1e-3 "), -1e-3);
  EXPECT_EQ(EvaluateText(&list, "2x"), 0);
  // The parser keeps no callback into the list afterwards.
  EXPECT_FALSE(GlobalParser->LookupCallback);
}

// Derivatives compiled by the parser against central differences.
TEST_F(ParserTest, DerivativesMatchFiniteDifferences) {
  TIdentifierList list(nullptr);
  list.AddIdentifier("a", true, 1.7, true, "");
  double t = 0;
  GlobalParser->AddVariable("t", &t);
  GlobalParser->LookupCallback = [&list](const std::string& n, double& v) {
    return list.GetValueByName(n, v);
  };
  const char* exprs[] = {
      "t^3",         "sin(2*t)*t",   "exp(-t)",        "ln(t)/t",   "arctan(t^2)", "t^t",
      "2^(3*t)",     "(t+1)*(t-1)",  "sqrt(t)*cos(t)", "a*t^2-t/a", "1/(1+t^2)",   "t^-2",
      "sqr(sin(t))", "abs(t-3)",     "power(t,2.5)",   "t^4-2*t",   "a^t",         "(t+a)^3",
      "ARCTAN(a*t)", "exp(t)*ln(t)", "t/(t+a)",        "-(t-a)^2",  "t*1e-2",      "-t^2+a",
      "2*-t^3",      "cos(t)^2/t",
  };
  for (const char* f : exprs) {
    std::string d = DiffExpression(f, "t");
    std::unique_ptr<TUnit> ft = GlobalParser->Parse(f);
    std::unique_ptr<TUnit> dt = GlobalParser->Parse(d);
    for (double p : {0.7, 1.3, 2.1}) {
      const double h = 1e-6;
      t = p + h;
      double fp = ft->Evaluate();
      t = p - h;
      double fm = ft->Evaluate();
      t = p;
      double fd = (fp - fm) / (2 * h);
      EXPECT_NEAR(dt->Evaluate(), fd, 1e-5 * (1 + std::fabs(fd)))
          << f << " -> " << d << " at " << p;
    }
  }
  EXPECT_TRUE(TakeSilentMessages().empty());
}

}  // namespace
