#include "foundation/ExprTransforms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "platform/Text.h"

namespace {

TEST(ExprTransforms, ReplaceIdentifierSkipsFunctionsExponentsAndOtherNames) {
  struct Case {
    const char *Old, *New, *Text, *Expected;
    int Count;
  } cases[] = {
      {"k", "stiff", "k*x+sin(k)+K2+1e5+k(1)", "stiff*x+sin(stiff)+K2+1e5+k(1)", 2},
      {"k", "K", "2*k", "2*k", 1},  // same name in another case: counted only
      {"K", "m", "k+K -k2", "m+m -k2", 2},
      {"e", "q", "2.5e-3*e+1E2", "2.5e-3*q+1E2", 1},
      {"x", "y", "x(", "x(", 0},
      {"", "y", "a+b", "a+b", 0},
      {"abc", "d", "abc", "d", 1},          // name at the very end
      {"f", "g", "f (x)+f", "f (x)+g", 1},  // blanks before "(" still make a call
  };
  for (const Case& c : cases) {
    std::string text = c.Text;
    EXPECT_EQ(ReplaceIdentifier(c.Old, c.New, text), c.Count) << c.Text;
    EXPECT_EQ(text, c.Expected) << c.Text;
  }
}

TEST(ExprTransforms, ExpressionUsesName) {
  EXPECT_TRUE(ExpressionUsesName("2*Mass+m1", " mass "));
  EXPECT_FALSE(ExpressionUsesName("exp(m)", "exp"));
  EXPECT_TRUE(ExpressionUsesName("exp(m)", "M"));
  EXPECT_FALSE(ExpressionUsesName("1e5", "e5"));
  EXPECT_FALSE(ExpressionUsesName("a+b", "  "));
}

TEST(ExprTransforms, SplitArguments) {
  TArrayOfString args;
  std::string t = "f(a, g(b,c), [d,e])+1";
  EXPECT_EQ(SplitArguments(t, 1, &args), 19);
  EXPECT_EQ(args, (TArrayOfString{"a", " g(b,c)", " [d,e]"}));
  EXPECT_EQ(SplitArguments(t, 0, &args), 0);  // not at "("
  EXPECT_TRUE(args.empty());
  std::string open = "(a,b";
  EXPECT_EQ(SplitArguments(open, 0, &args), 4);
  EXPECT_EQ(args, (TArrayOfString{"a", "b"}));
  EXPECT_EQ(SplitArguments(open, 0, nullptr), 4);
}

TEST(ExprTransforms, SplitTermsAndFactors) {
  TArrayOfString plus, minus;
  EXPECT_EQ(SplitTerms("-a + b*(c-d) - 2e-3", plus, minus), 3);
  EXPECT_EQ(plus, (TArrayOfString{"b*(c-d)"}));
  EXPECT_EQ(minus, (TArrayOfString{"a", "2e-3"}));

  plus.clear(), minus.clear();
  EXPECT_EQ(SplitTerms("  ", plus, minus), 0);
  // An identifier ending in "e" followed by a sign is no exponent.
  EXPECT_EQ(SplitTerms("x2e+3-[a-b]", plus, minus), 3);
  EXPECT_EQ(plus, (TArrayOfString{"x2e", "3"}));
  EXPECT_EQ(minus, (TArrayOfString{"[a-b]"}));

  // Two signs in a row and a sign at the end give empty terms.
  plus.clear(), minus.clear();
  EXPECT_EQ(SplitTerms("a+-b+", plus, minus), 4);
  EXPECT_EQ(plus, (TArrayOfString{"a", "", ""}));
  EXPECT_EQ(minus, (TArrayOfString{"b"}));

  TArrayOfString mul, div;
  EXPECT_EQ(SplitFactors("a*b/c*d", mul, div), 4);
  EXPECT_EQ(mul, (TArrayOfString{"a", "b", "d"}));
  EXPECT_EQ(div, (TArrayOfString{"c"}));
  mul.clear(), div.clear();
  EXPECT_EQ(SplitFactors(" 2e-3 * (a*b) / sin(x)+y", mul, div), 3);
  EXPECT_EQ(mul, (TArrayOfString{"2e-3", "(a*b)"}));
  EXPECT_EQ(div, (TArrayOfString{"sin(x)"}));
}

TEST(ExprTransforms, SplitPower) {
  std::string l, r;
  EXPECT_TRUE(SplitPower("(a+b)^2^3", l, r));
  EXPECT_EQ(l, "(a+b)");
  EXPECT_EQ(r, "2^3");
  EXPECT_TRUE(SplitPower(" x ^ n ", l, r));
  EXPECT_EQ(l, "x");
  EXPECT_EQ(r, "n");
  EXPECT_FALSE(SplitPower("(a^b)", l, r));
  EXPECT_EQ(l, "");
  EXPECT_EQ(r, "");
}

TEST(ExprTransforms, ReplacePowerOperator) {
  struct Case {
    const char *Text, *Expected;
  } cases[] = {
      {"x^2+(a+b)^n+sin(t)^2+2.5e-3^k",
       "power(x,2)+power((a+b),n)+power(sin(t),2)+power(2.5e-3,k)"},
      {"x^y^z", "power(power(x,y),z)"},
      {"a*x ^ 2 +1", "a*power(x , 2 )+1"},
      {"2^f (t)*3", "power(2,f (t))*3"},
      {"(a^2+b)", "(power(a,2)+b)"},
      {"x-3^2", "x-power(3,2)"},
      {"1.5E+2^x", "power(1.5E+2,x)"},
      {"ab.c^2", "ab.power(c,2)"},
      // A signed exponent stays with its power, as both evaluators read it.
      {"t^-2", "power(t,-2)"},
      {"2^-(t+1)", "power(2,-(t+1))"},
      // A unary sign belongs to the base (-t^2 is (-t)^2), a binary one not.
      {"-t^2", "power(-t,2)"},
      {"2*-t^2+a-b^3", "2*power(-t,2)+a-power(b,3)"},
      {"(- t^2)", "(power(- t,2))"},
      {"no power", "no power"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReplacePowerOperator(c.Text, "power"), c.Expected) << c.Text;
}

TEST(ExprTransforms, ExpandExpression) {
  struct Case {
    const char *Text, *Expected;
  } cases[] = {
      {"(a+b)*(c-d)", "c*a-d*a+c*b-d*b"},
      {"(a+b)*(a-b)", "a*a-b*a+a*b-b*b"},
      {"x^2", "x*x"},
      {"x^0*y", "1*y"},
      {"(a+b)/d", "a*1/d+b*1/d"},
      {"-(a-b)", "b-a"},
      {"x-(y-z)", "x+z-y"},
      {"a*b", "a*b"},
      {"2*m*l^2+J0", "l*l*2*m+J0"},
      {"(a+b)^2", "a*a+b*a+a*b+b*b"},
      {"a+-b", "a+-b"},  // keeps the value a - b
      {"a+", "a+"},
      {"sin(a)^2", "sin(a)*sin(a)"},
      {"(a+b)^n", "(a+b)^n"},  // no integer power, not a whole group
      {"x^1000", "x^1000"},    // too large to multiply out
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandExpression(c.Text), c.Expected) << c.Text;
  // Deep nesting is left as it stands instead of exhausting the stack.
  std::string deep = std::string(2000, '(') + "a" + std::string(2000, ')');
  EXPECT_NE(ExpandExpression(deep).find('('), std::string::npos);
}

TEST(ExprTransforms, NumbersFromText) {
  int32_t err = -5;
  EXPECT_DOUBLE_EQ(StrToFloatNoSep("1,234.5", err, ','), 1234.5);
  EXPECT_EQ(err, 0);
  EXPECT_DOUBLE_EQ(StrToFloatNoSep("1 000 000", err), 1e6);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(StrToFloatNoSep("1,2x", err, ','), 0.0);
  EXPECT_EQ(err, 1);

  struct Case {
    const char* Text;
    bool Ok;
    double Value;
  } cases[] = {
      {"2.5", true, 2.5},  {" -1e-5 ", true, -1e-5}, {"+.5", true, 0.5}, {"3.", true, 3.0},
      {"1E+3", true, 1e3}, {"1e-320", true, 1e-320}, {"2x", false, 0},   {"1e", false, 0},
      {"inf", false, 0},   {"nan", false, 0},        {"", false, 0},     {"-", false, 0},
      {"1.2.3", false, 0}, {"0x10", false, 0},
  };
  for (const Case& c : cases) {
    double v = -7;
    EXPECT_EQ(TextToNumber(c.Text, v), c.Ok) << c.Text;
    if (c.Ok) {
      EXPECT_DOUBLE_EQ(v, c.Value) << c.Text;
    }
  }
  double v = 0;
  ASSERT_TRUE(TextToNumber("1e400", v));
  EXPECT_TRUE(std::isinf(v));
}

// Short decimals take a quicker path than the full extended-precision
// reading; both must give the same double to the last bit, also for texts
// that lie next to a midpoint between two doubles, where rounding twice
// could differ.
TEST(ExprTransforms, ShortDecimalsReadAsTheFullReadingDoes) {
  std::mt19937_64 Rng(12345);
  auto Full = [](const std::string& T, double& V) {
    long double X = 0;
    if (!ParseFloat(TrimSpaces(T), X)) return false;
    V = double(X);
    return true;
  };
  auto Check = [&](const std::string& T) {
    double A = -7, B = -7;
    const bool OkA = TextToNumber(T, A), OkB = Full(T, B);
    ASSERT_EQ(OkA, OkB) << T;
    if (OkA) {
      ASSERT_EQ(std::memcmp(&A, &B, sizeof A), 0) << T;
    }
  };
  for (const char* T : {"0", "-0", "+0", "0.", ".0", "-.5", "1.", ".", "-", "+", "+-1", "--1",
                        "1..2", "9999999999999999999", "0.0000000000000000001",
                        "18446744073709551615", "12345678901234567890", "1.7976931348623157"})
    Check(T);
  for (int I = 0; I < 20000; ++I) {
    // Random digits with a point somewhere and a sign.
    const int N = 1 + int(Rng() % 19);
    std::string T = Rng() % 3 == 0 ? "-" : (Rng() % 5 == 0 ? "+" : "");
    const int Point = int(Rng() % (N + 2)) - 1;
    for (int K = 0; K < N; ++K) {
      if (K == Point) T += '.';
      T += char('0' + Rng() % 10);
    }
    Check(T);
    // The midpoint between a random double and the next one, cut to 19
    // significant digits, and its neighbours in the last digit.
    const double D = std::ldexp(double(Rng() >> 11), -int(Rng() % 53));
    const long double Mid = (static_cast<long double>(D) + std::nextafter(D, 1e300)) / 2;
    char Buf[64];
    std::snprintf(Buf, sizeof Buf, "%.18Le", Mid);
    const std::string E(Buf);
    const int Exp = std::stoi(E.substr(E.find('e') + 1));
    std::string Digits = E.substr(0, 1) + E.substr(2, 18);
    if (Exp < 0 || Exp > 18) continue;
    for (int Delta = -1; Delta <= 1; ++Delta) {
      std::string G = std::to_string(std::stoull(Digits) + uint64_t(Delta));
      if (G.size() != 19) continue;
      const size_t Point = size_t(Exp) + 1;
      Check(G.substr(0, Point) + "." + G.substr(Point));
    }
  }
}

}  // namespace
