/*
 * Pins down the expression translator from outside: values, error codes and positions, name
 * lookup, the separate syntax check and the message texts. Most cases run through Eval, which
 * passes a text, optional locals and an optional identifier list to TranslateExpression and
 * reports through TExprError. Names are tried in the locals, then in ExprNameHook, then in the
 * list, where an expression may use only identifiers listed before its own. The hook and the
 * silent message mode outlive a single call, so tests that use them must mind what they leave or
 * find there.
 */
#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "foundation/Translator.h"
#include "platform/Messages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// Takes the text by value because TranslateExpression edits its argument; literals can be passed
// and the caller's string stays as it was.
double Eval(std::string text, TExprError& err, TTranslatorLocal* locals = nullptr,
            TIdentifierList* list = nullptr, bool create = false) {
  return TranslateExpression(list, text, locals, err, create);
}

TEST(Translator, ValuesAtHandComputedPoints) {
  // Powers group from the left, so 2^3^2 is (2^3)^2 = 64, and a leading sign binds tighter than
  // the power, so -2^2 is (-2)^2 = 4. In "2)+(3" the bracket counts balance, and the expected
  // result is the 2 before the first bracket.
  struct Case {
    const char* Text;
    double Value;
  } cases[] = {
      {"2+3*4", 14},
      {"2^3^2", 64},
      {"-2^2", 4},
      {"2^-2", 0.25},
      {"(-2)^3", -8},
      {"(-8)^2", 64},
      {"0^0", 0},
      {"1e-11^2", 0},
      {"1/1e-300", 1e300},
      {"2*-3", -6},
      {"2)+(3", 2},
      {"  + 2 ", 2},
      {"10-4-3", 3},
      {"12/3/2", 2},
      {"2.5e-3*2", 0.005},
      {".5+1", 1.5},
      {"sqr(3)", 9},
      {"sqrt(16)", 4},
      {"abs(-2.5)", 2.5},
      {"exp(0)", 1},
      {"sign(-2)", -1},
      {"sign(0)", 0},
      {"heavi(0)", 0},
      {"heavi(1e-9)", 1},
      {"cos(0)", 1},
      {"SIN(PI/2)", 1},
      {"e", 2.7182818285},
      {"pi", 3.141592653589793},
      {"-(3)", -3},
      {"+-+2", -2},
      {"2^0.5", std::sqrt(2.0)},
      {"arctan(1)", std::numbers::pi / 4},
      {"", 0},
  };
  for (const Case& c : cases) {
    // Starts with a non-zero code so that the check for 0 proves a successful evaluation resets
    // it.
    TExprError err{7, 7};
    EXPECT_DOUBLE_EQ(Eval(c.Text, err), c.Value) << c.Text;
    EXPECT_EQ(err.Code, 0) << c.Text;
  }
  TExprError err;
  // ln of the translator's e (a ten-digit decimal) is slightly above 1.
  double ln = Eval("ln(e)", err);
  // The decimal exceeds the true e by about 4.1e-11; divided by e, that puts the logarithm about
  // 1.5e-11 above 1, inside both bounds.
  EXPECT_GT(ln - 1, 1e-12);
  EXPECT_LT(ln - 1, 1e-10);
  // Overflow to infinity counts as a value, not as an error.
  EXPECT_TRUE(std::isinf(Eval("exp(1000)", err)));
  EXPECT_EQ(err.Code, 0);
}

TEST(Translator, ErrorCodesAndPositions) {
  // An unknown name is reported just past its end: "foo(1)" gives 4 and "a" gives 2. Each failing
  // text must also return 0, so a caller can tell failure from a true zero only by the code.
  struct Case {
    const char* Text;
    int Code;
    int Position;  // 0: not checked
  } cases[] = {
      {"1/0", 5, 5},      {"1/(2-2)", 5, 0},  {"0^-1", 5, 0},  {"(-8)^(1/3)", 6, 12},
      {"sqrt(-1)", 4, 0}, {"ln(0)", 6, 0},    {"2x", 10, 3},   {"2,5", 10, 4},
      {"foo(1)", 14, 4},  {"begin+1", 12, 6}, {"_a", 12, 3},   {"2*", 15, 3},
      {"+", 15, 2},       {"(2", 3, 2},       {"2)", 8, 1},    {"(2+3", 3, 4},
      {"a#b", 1, 2},      {"2\t", 1, 2},      {"a", 2, 2},     {"2+,", 1, 0},
      {"  ", 1, 2},       {"2^", 15, 3},      {"sin(2", 3, 5},
  };
  for (const Case& c : cases) {
    TExprError err;
    EXPECT_EQ(Eval(c.Text, err), 0) << c.Text;
    EXPECT_EQ(err.Code, c.Code) << c.Text;
    if (c.Position) {
      EXPECT_EQ(err.Position, c.Position) << c.Text;
    }
  }
}

TEST(Translator, DeepNestingIsRefused) {
  TExprError err;
  // Nesting must end in an error code instead of exhausting the stack. The limit lies somewhere
  // between the 500 levels accepted below and the 100000 refused here.
  std::string deep = std::string(100000, '(') + "1" + std::string(100000, ')');
  EXPECT_EQ(Eval(deep, err), 0);
  EXPECT_EQ(err.Code, 1);
  // A run of signs is limited as well, though it contains no bracket.
  std::string signs = std::string(100000, '-') + "1";
  EXPECT_EQ(Eval(signs, err), 0);
  EXPECT_EQ(err.Code, 1);
  std::string fine = std::string(500, '(') + "2" + std::string(500, ')');
  EXPECT_EQ(Eval(fine, err), 2);
  EXPECT_EQ(err.Code, 0);
}

TEST(Translator, TextIsCleanedInPlace) {
  // Blanks vanish even between letters, so "a b" turns into the single name "ab". Leading plus
  // signs go too, except when nothing else would remain, and a tab is kept.
  struct Case {
    const char *Text, *After;
  } cases[] = {{"  + 2 ", "2"}, {"++2", "2"}, {"+", "+"}, {"a b", "ab"}, {"\t1", "\t1"}};
  for (const Case& c : cases) {
    std::string text = c.Text;
    TExprError err;
    TranslateExpression(nullptr, text, nullptr, err, false);
    EXPECT_EQ(text, c.After) << c.Text;
  }
}

TEST(Translator, LocalsAndNameHook) {
  // y starts as used, so finding it false after "x*x" proves that the flags of the whole chain are
  // reset, not just set on use.
  TTranslatorLocal y{"y", 4, true, nullptr};
  TTranslatorLocal x{"x", 3, false, &y};
  TExprError err;
  EXPECT_EQ(Eval("x*x", err, &x), 9);
  EXPECT_TRUE(x.Used);
  EXPECT_FALSE(y.Used);                // cleared before the evaluation
  EXPECT_EQ(Eval("X+y", err, &x), 7);  // the text is lower-cased
  EXPECT_TRUE(y.Used);

  // Only the text is lower-cased, not the local's name: "X*2" looks for "x" and misses "X". Locals
  // must therefore be given lower-case names.
  TTranslatorLocal upper{"X", 3, false, nullptr};
  EXPECT_EQ(Eval("X*2", err, &upper), 0);
  EXPECT_EQ(err.Code, 2);

  TTranslatorLocal a{"a", 1, false, nullptr};
  Eval("a.b", err, &a);
  EXPECT_EQ(err.Code, 10);
  Eval("a.b", err);
  EXPECT_EQ(err.Code, 2);

  // The hook comes before the identifier list.
  TIdentifierList list(nullptr);
  // The list holds 1 and the hook gives 5, so t*2 tells them apart: 10 through the hook, 2 once it
  // is removed.
  list.AddIdentifier("t", true, 1, true, "");
  ExprNameHook = [](const std::string& name, double& v) {
    if (name != "t") return false;
    v = 5;
    return true;
  };
  EXPECT_EQ(Eval("t*2", err, nullptr, &list), 10);
  EXPECT_EQ(Eval("x+t", err, &x, &list), 8);  // locals before the hook

  // A failure inside the hook is no success.
  ExprNameHook = [](const std::string&, double&) -> bool {
    throw std::runtime_error("lookup failed");
  };
  EXPECT_EQ(Eval("2+t", err, nullptr, &list), 0);
  EXPECT_NE(err.Code, 0);
  // The hook is shared beyond this test; left in place it would throw in later evaluations that
  // look up a name.
  ExprNameHook = nullptr;
  EXPECT_EQ(Eval("t*2", err, nullptr, &list), 2);
}

TEST(Translator, IdentifierValuesCyclesAndCreatedNames) {
  // The order of adding matters: b may use a, and c may use both. Here b = 2*3 = 6 and c = 6+2 =
  // 8, hence 80 for c*10.
  TIdentifierList list(nullptr);
  TIdentifier* a = list.AddIdentifier("a", true, 2, true, "");
  TIdentifier* b = list.AddIdentifier("b", true, 0, true, "");
  b->SetExpression("a*3");
  TIdentifier* c = list.AddIdentifier("c", true, 0, true, "");
  c->SetExpression("b+A");
  TExprError err;
  EXPECT_EQ(Eval("c*10", err, nullptr, &list), 80);
  EXPECT_EQ(err.Code, 0);
  EXPECT_EQ(c->GetValue(), 8);

  // A reference to an identifier listed later is cyclic.
  a->SetExpression("c+1");
  EXPECT_EQ(a->GetValue(), 0);
  EXPECT_EQ(a->ErrorCode, 13);
  // The flags must be down again after the failure, although the evaluation broke off inside
  // nested identifiers.
  EXPECT_FALSE(b->Evaluating);
  EXPECT_FALSE(c->Evaluating);
  // c uses b, which uses a (= 0 after its failure): c's own evaluation ends
  // with code 13 inside a but c itself evaluates.
  EXPECT_EQ(Eval("c", err, nullptr, &list), 0);
  EXPECT_EQ(err.Code, 0);

  // Unknown names: created when allowed (mark -1), else code 2.
  EXPECT_EQ(Eval("k*2+1", err, nullptr, &list, false), 0);
  EXPECT_EQ(err.Code, 2);
  EXPECT_EQ(list.Count(), 3);
  // The new k counts as 0, so the result is 0*2+1 = 1. Code -1 marks the creation and is no
  // failure, so callers must not treat every non-zero code as an error.
  EXPECT_EQ(Eval("k*2+1", err, nullptr, &list, true), 1);
  EXPECT_EQ(err.Code, -1);
  EXPECT_EQ(err.Position, 0);
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list.Identifier(3)->Name, "k");
  EXPECT_EQ(list.AutoItems.Count(), 1);
  // An error after a creation stops with 0 and keeps the mark.
  EXPECT_EQ(Eval("q+1/0", err, nullptr, &list, true), 0);
  EXPECT_EQ(err.Code, -1);
  EXPECT_EQ(err.Position, 0);
  // "t" is never created.
  EXPECT_EQ(Eval("t*2", err, nullptr, &list, true), 0);
  EXPECT_EQ(err.Code, 2);
}

TEST(Translator, IdentifierLookups) {
  TIdentifierList list(nullptr);
  TIdentifier* a = list.AddIdentifier("a", true, 0.1, true, "mass");
  EXPECT_EQ(a->GetExpression(), "0.1");
  EXPECT_TRUE(a->IsNumber);
  EXPECT_EQ(list.FindByName(" A "), a);
  a->Active = false;
  EXPECT_EQ(list.FindByName("a"), nullptr);
  double v = 0;
  bool cyclic = false, created = false;
  EXPECT_TRUE(list.LookupValue("A", v, false, cyclic, created));  // inactive ones too
  EXPECT_EQ(v, 0.1);
  // An inactive identifier is reported as missing here, and v, still 0.1 from the lookup above, is
  // overwritten with 0.
  EXPECT_EQ(list.GetValueByName("a", v), -1);
  EXPECT_EQ(v, 0);
  a->Active = true;
  EXPECT_EQ(list.GetValueByName("a", v), 0);
  EXPECT_EQ(v, 0.1);

  // "v0" goes to the front; an existing one only becomes not deletable.
  TIdentifier* v0 = list.AddIdentifier("v0", false, 20, false, "");
  // Being first in the list also decides what v0 may refer to, which the cyclic case below relies
  // on.
  EXPECT_EQ(list.Identifier(0), v0);
  v0->SetValue(12.5);
  EXPECT_EQ(list.AddIdentifier("V0", false, 20, false, ""), v0);
  EXPECT_EQ(v0->GetValue(), 12.5);
  EXPECT_FALSE(v0->Deletable);
  EXPECT_EQ(list.Count(), 2);

  v0->SetExpression(" 1e-3 ");
  EXPECT_TRUE(v0->IsNumber);
  EXPECT_EQ(v0->Value, 1e-3);
  v0->SetExpression("2*a");
  EXPECT_FALSE(v0->IsNumber);
  // v0 is listed before a, so its expression may not use a.
  EXPECT_EQ(v0->GetValue(), 0);
  EXPECT_EQ(v0->ErrorCode, 13);
  EXPECT_EQ(v0->ErrorPos, 4);  // just past the name
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

TEST(Translator, SyntaxCheck) {
  // Names are not looked up here, so "sin(x)*2" passes with no x defined. The check is also
  // stricter than the evaluation: "2*-3" and "2^-1" evaluate, yet are refused with code 11 unless
  // the sign is bracketed.
  for (const char* good : {"2+3", "a.b", "2)+(3", "sin(x)*2", "-x", "2e-3*x", "(a)", "2^(-1)",
                           "+pi", "SIN ( X )", "1.5E+3"}) {
    TExprError err{5, 5};
    EXPECT_TRUE(CheckExpressionSyntax(good, err)) << good;
    EXPECT_EQ(err.Code, 0) << good;
  }
  struct Case {
    const char* Text;
    int Code, Position;
  } cases[] = {
      {"", 11, 1},     {"2*-3", 11, 3},  {"_a", 1, 1},        {"2,", 1, 2},  {"(2", 3, 2},
      {"2)", 8, 1},    {"sin*2", 11, 4}, {"2..3", 10, 5},     {"*2", 11, 1}, {"2*", 11, 3},
      {"2^-1", 11, 3}, {"a(2)", 11, 2},  {"x sin(t)", 11, 5}, {"2x", 11, 2},
  };
  for (const Case& c : cases) {
    TExprError err;
    EXPECT_FALSE(CheckExpressionSyntax(c.Text, err)) << c.Text;
    EXPECT_EQ(err.Code, c.Code) << c.Text;
    EXPECT_EQ(err.Position, c.Position) << c.Text;
  }
  std::string text = "A + B";
  TExprError err;
  CheckExpressionSyntax(text, err);
  EXPECT_EQ(text, "A + B");
}

TEST(Translator, NameTests) {
  // Positions count from 1. An empty name fails with position 0, the same as a valid one, so the
  // position alone does not tell whether the name is good.
  struct IdCase {
    const char* Name;
    bool Ok;
    int BadPos;
  } ids[] = {{"a1_", true, 0}, {"1a", false, 1}, {"ab-c", false, 3}, {"", false, 0},
             {"_x", true, 0},  {"Zz9", true, 0}, {"a b", false, 2},  {"ä", false, 1}};
  for (const IdCase& c : ids) {
    int32_t bad = -1;
    EXPECT_EQ(IsIdentifier(c.Name, bad), c.Ok) << c.Name;
    EXPECT_EQ(bad, c.BadPos) << c.Name;
  }
  // Case and surrounding blanks are ignored. A leading underscore makes "_x" reserved although
  // IsIdentifier accepts it, and one trailing underscore is tolerated where two are not.
  for (const char* w : {"Begin", "begin_", "_x", "subindx", " end ", "RESOURCESTRING", "xor"})
    EXPECT_TRUE(IsReservedWord(w)) << w;
  for (const char* w : {"beginx", "", "   ", "begin__", "sin", "e", "an", "subind"})
    EXPECT_FALSE(IsReservedWord(w)) << w;
  EXPECT_EQ(ReservedWords.size(), 65u);
}

TEST(Translator, ErrorTexts) {
  // The comparisons below need the loaded table, so a failed load ends the test at once.
  ASSERT_TRUE(LoadStringTableFrom(VX_SOURCE_ROOT "/lang/vx.rsc"));
  EXPECT_EQ(TranslationErrorText(5), LoadString(321));
  EXPECT_EQ(TranslationErrorText(0), LoadString(348));
  EXPECT_EQ(TranslationErrorText(14), LoadString(329));
  EXPECT_FALSE(TranslationErrorText(13).empty());
  std::string t15 = TranslationErrorText(15);
  EXPECT_FALSE(t15.empty());
  EXPECT_EQ(t15.find("%s"), std::string::npos);
  EXPECT_EQ(TranslationErrorText(-1), "");
  EXPECT_EQ(TranslationErrorText(9), "");
  for (int code = 1; code <= 15; ++code)
    if (code != 9) {
      EXPECT_FALSE(TranslationErrorText(code).empty()) << code;
    }
}

TEST(Translator, ReservedWordThroughListShowsMessage) {
  SetSilentMessageBoxes(true);
  // Drops messages logged by earlier tests; otherwise the count of one box below could be wrong.
  TakeSilentMessages();
  TIdentifierList list(nullptr);
  // The outputs start with the opposite of what is expected, so the checks prove that v and
  // created are written. The lookup returns true although the word yields only 0 and adds nothing
  // to the list.
  double v = 1;
  bool cyclic = true, created = true;
  EXPECT_TRUE(list.LookupValue("Begin", v, true, cyclic, created));
  EXPECT_EQ(v, 0);
  EXPECT_FALSE(created);
  EXPECT_EQ(list.Count(), 0);
  std::vector<TMessageBoxRequest> boxes = TakeSilentMessages();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].DlgType, mtError);
}

}  // namespace
