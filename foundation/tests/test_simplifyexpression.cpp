/*
 * Checks SimplifyExpression first against a table of written forms, then by generating random
 * expressions and comparing their value before and after. Both texts of a pair go through
 * TranslateExpression with the same a, b and c, so the translator is the judge of equality. A
 * separate test covers ShortPathName for empty, existing and missing paths.
 */
#include "foundation/FileUtils.h"
#include "foundation/SimplifyExpression.h"
#include "foundation/Translator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

namespace {

// The value of Text with a, b and c set; Ok false on an evaluation error.
double ValueSimplifyexpression(std::string Text, double a, double b, double c, bool& Ok) {
  // Built from c back to a, since each link stores the address of the next; the translator is
  // handed only &la and reaches the others through it.
  TTranslatorLocal lc{"c", c, false, nullptr};
  TTranslatorLocal lb{"b", b, false, &lc};
  TTranslatorLocal la{"a", a, false, &lb};
  TExprError Err;
  double v = TranslateExpression(nullptr, Text, &la, Err, false);
  Ok = Err.Code == 0;
  return v;
}

TEST(SimplifyExpression, GivesTheDocumentedForms) {
  const std::pair<const char*, const char*> Cases[] = {
      {"", ""},
      {" 1 * a ", "a"},
      {"a*1*b", "a*b"},
      {"1", "1"},
      {"1*1", "1"},
      {"--a", "a"},
      {"+-a", "-a"},
      {"a - -b", "a+b"},
      {"a*(b*c)", "a*b*c"},
      {"a*(-b*c)", "-a*b*c"},
      {"a/(b*c)", "a/b/c"},
      {"a/(b/c)", "a/b*c"},
      {"-(a-b)", "-a+b"},
      {"(a+b)*c", "(a+b)*c"},
      {"1/a", "1/a"},
      {"2.5e-3*a", "2.5e-3*a"},
      {"a-1.5E+2", "a-1.5E+2"},
      {"-a^2", "(-a)^2"},
      {"-(a^2)", "-1*a^2"},
      {"b-a^2", "b-a^2"},
      {"b--a^2", "b-(-a)^2"},
      {"sin(a+1*b)*1", "sin(a+1*b)"},
      {"a^-2", "a^-2"},
  };
  for (const auto& [In, Out] : Cases) EXPECT_EQ(SimplifyExpression(In), Out) << In;
}

TEST(SimplifyExpression, KeepsTheValueOfRandomTexts) {
  // Random sums of products over a, b, c with groups, signs, divisions and
  // powers; the simplified text evaluates like the original.
  std::mt19937 Gen(7);
  // Gives 0 to n - 1. The constant seed makes each run draw the same 300 texts, so a failure can
  // be repeated.
  auto Pick = [&](int n) { return int(Gen() % unsigned(n)); };
  std::function<std::string(int)> Expr = [&](int Depth) {
    std::string s;
    int Terms = 1 + Pick(3);
    for (int t = 0; t < Terms; ++t) {
      s += t == 0 ? (Pick(3) == 0 ? "-" : "") : (Pick(2) ? "+" : "-");
      if (Pick(5) == 0) s += "-";
      int Factors = 1 + Pick(3);
      for (int f = 0; f < Factors; ++f) {
        if (f > 0) s += Pick(4) == 0 ? "/" : "*";
        // At depth 0 only the four leaf kinds are drawn, which ends the recursion; Expr(2)
        // therefore nests at most two levels of brackets.
        int k = Pick(Depth > 0 ? 6 : 4);
        if (k == 0)
          s += "1";
        else if (k == 1)
          s += "2.5";
        else if (k == 2)
          s += std::string(1, char('a' + Pick(3)));
        else if (k == 3)
          s += std::string(1, char('a' + Pick(3))) + "^2";
        else
          s += '(' + Expr(Depth - 1) + ')';
      }
    }
    return s;
  };
  for (int n = 0; n < 300; ++n) {
    std::string Text = Expr(2);
    std::string Simple = SimplifyExpression(Text);
    bool Ok1 = false, Ok2 = false;
    double v1 = ValueSimplifyexpression(Text, 1.3, -0.7, 2.1, Ok1);
    double v2 = ValueSimplifyexpression(Simple, 1.3, -0.7, 2.1, Ok2);
    if (!Ok1) continue;  // a division by zero of the random text
    ASSERT_TRUE(Ok2) << Text << " -> " << Simple;
    // The tolerance grows with the value: 1e-9 at v1 = 0, about 1e-6 at v1 = 1000.
    EXPECT_NEAR(v1, v2, 1e-9 * (1 + std::abs(v1))) << Text << " -> " << Simple;
  }
}

TEST(ShortPathName, IsThePathItselfOnLinux) {
  EXPECT_EQ(ShortPathName("", false), "");
  const std::string Dir = std::filesystem::temp_directory_path().string();
  EXPECT_EQ(ShortPathName(Dir, true), Dir);
  EXPECT_EQ(ShortPathName(Dir + "/no such folder 123", false), "");
}

}  // namespace
