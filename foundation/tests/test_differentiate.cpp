#include "foundation/Differentiate.h"
#include "foundation/LangTable.h"
#include "foundation/Translator.h"

#include <gtest/gtest.h>

namespace {

std::string D(const std::string& text, const std::string& var = "t") {
  return DiffExpression(text, var);
}

TEST(Differentiate, DerivativeTexts) {
  struct Case {
    const char *Text, *Expected;
  } cases[] = {
      {"5", "0"},
      {"a*t", "a"},
      {"t", "1"},
      {"T", "0"},
      {"-t", "-(1)"},
      {"t*t", "t+t"},
      {"t^2", "2*t"},
      {"t^3", "3*sqr(t)"},
      {"t^4", "4*power(t,3)"},
      {"t^1", "1"},
      {"t^0.5", "0.5*power(t,-0.5)"},
      {"2^t", "power(2,t)*ln(2)"},
      {"2^(3*t)", "power(2,(3*t))*(3*ln(2))"},
      {"t^t", "power(t,t)*(ln(t)+t*1/t)"},
      {"t^n", "n*power(t,n-1)"},
      {"sin(2*t)", "cos(2*t)*2"},
      {"cos(t)", "-sin(t)"},
      {"ln(t)", "1.0/(t)"},
      {"tan(t)", "1/sqr(cos(t))"},
      {"abs(t)", "sign(t)"},
      {"heavi(t)", "0*(t)"},
      {"sqrt(t)", "0.5/sqrt(t)"},
      {"1/t", "1*(-power(t,-2))"},
      {"2*t-3*t^2", "2-(3*2*t)"},
      {"(t+1)*(t-1)", "t+t-(1)+1"},
      {"5+t", "1"},
      {"2e-3*t", "2e-3"},           // the exponent sign is no term separator
      {"x*cos(t)", "x*(-sin(t))"},  // a signed derivative after "*" is enclosed
      // arctan: 1/(1+u^2) times the derivative of u
      {"arctan(t)", "1/(1+sqr(t))"},
      {"arctan(2*t)", "1/(1+sqr(2*t))*2"},
      // function names without regard to case
      {"SIN(t)", "cos(t)"},
      {"Power(t,2)", "2*t"},
      {"power(t+1,2)", "2*(t+1)"},
      {"t^-2", "(-2)*power(t,-3)"},
      {"-t^2", "2*(-t)*(-(1))"},  // the evaluators read (-t)^2
      {"t^1.5", "1.5*power(t,0.5)"},
  };
  for (const Case& c : cases) EXPECT_EQ(D(c.Text), c.Expected) << c.Text;
}

TEST(Differentiate, OtherVariableAndConstants) {
  EXPECT_EQ(D("a*x+t", "x"), "a");
  EXPECT_EQ(D("sin(x)*t", "x"), "cos(x)*t");
  EXPECT_EQ(D("pi*e", "t"), "0");
}

TEST(Differentiate, UnknownFunctionIsReported) {
  // The message is the language table's text naming the function.
  ASSERT_TRUE(LoadStringTableFrom(VX_SOURCE_ROOT "/lang/en/vx.rsc"));
  try {
    DiffExpression("2*foo(t)+t", "t");
    ADD_FAILURE() << "no exception";
  } catch (const EExpressionError& e) {
    EXPECT_STREQ(e.what(), "Cannot differentiate \"foo\"");
  }
  ASSERT_TRUE(LoadStringTableFrom(VX_SOURCE_ROOT "/lang/vx.rsc"));
  try {
    DiffExpression("bar(t)", "t");
    ADD_FAILURE() << "no exception";
  } catch (const EExpressionError& e) {
    EXPECT_STREQ(e.what(), "Невозможно продифференцировать \"bar\"");
  }
  EXPECT_THROW(DiffExpression("power(t)", "t"), EExpressionError);
  EXPECT_THROW(DiffExpression("sin(t,1)", "t"), EExpressionError);
  EXPECT_THROW(DiffExpression("x*(t)(t)", "t"), EExpressionError);
  // A function of a constant argument needs no derivative rule.
  EXPECT_EQ(DiffExpression("foo(a)+t", "t"), "1");
}

}  // namespace
