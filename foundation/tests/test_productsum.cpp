/*
 * Runs CheckProductSum over accepted and rejected expressions and reads the outcome from the
 * global ProductSumCheck. Each call replaces that outcome, so it is examined before the next call.
 * Names that the check does not know may be added to the identifier list as a side effect, and the
 * tests verify when this happens. Message boxes are kept silent and collected, which lets a test
 * count them.
 */
#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "foundation/ProductSum.h"
#include "platform/Messages.h"

#include <gtest/gtest.h>

namespace {

class ProductSumTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSilentMessageBoxes(true);
    // Throws away messages left by earlier tests, since taking them also empties the store.
    TakeSilentMessages();
  }
  // Built anew for each test, but shared by the calls within one test, so names added by one call
  // are still there for the next.
  TIdentifierList List{nullptr};
};

TEST_F(ProductSumTest, PolynomialsPassAndCreateUnknownNames) {
  List.AddIdentifier("m", true, 2, true, "");
  CheckProductSum(&List, "2*m*l^2+J0");
  EXPECT_EQ(ProductSumCheck.Code, 0);
  // The name m was there before, so just l and J0 are new. They are appended in the order they
  // occur, and AutoItems counts those two without m.
  ASSERT_EQ(List.Count(), 3);
  EXPECT_EQ(List.Identifier(1)->Name, "l");
  EXPECT_EQ(List.Identifier(2)->Name, "J0");
  EXPECT_EQ(List.AutoItems.Count(), 2);
  EXPECT_EQ(List.Identifier(2)->GetValue(), 0);

  for (const char* good : {"(a+b)*c", "", "1e20*a", "1E200*a", "-a-2.5*b", "2e-3*k+1e+5", "x^0",
                           " a * b ", "-0.5", "+.5", "12", "7."}) {
    CheckProductSum(&List, good);
    EXPECT_EQ(ProductSumCheck.Code, 0) << good;
  }
  EXPECT_TRUE(TakeSilentMessages().empty());
}

TEST_F(ProductSumTest, FailuresWithCodeTextAndPosition) {
  // Position counts from 0 in the text: in "a+-b" the failing "-b" starts at 2.
  struct Case {
    const char* Text;
    int Code;
    const char* Failed;
    int Position;
  } cases[] = {
      {"sin(a)", 5, "sin(a)", 0}, {"a/2", 8, "/", 1},         {"a+-b", 6, "-b", 2},
      {"a+", 7, "a+", 0},         {"a**b", 4, "", 3},         {"a*", 4, "", 1},
      {"1e200*a", 4, "1e200", 0}, {"t*2", 2, "t", 0},         {"2x", 4, "2x", 0},
      {"x.y", 3, "x.y", 0},       {"b*1e5.5", 4, "1e5.5", 2}, {"a+b*c$d", 3, "c$d", 4},
      {"a*(b+c)^n", 5, "(b", 2},  {"1.2.3", 4, "1.2.3", 0},   {"-.", 4, ".", 1},
  };
  for (const Case& c : cases) {
    CheckProductSum(&List, c.Text);
    EXPECT_EQ(ProductSumCheck.Code, c.Code) << c.Text;
    EXPECT_EQ(ProductSumCheck.Text, c.Failed) << c.Text;
    EXPECT_EQ(ProductSumCheck.Position, c.Position) << c.Text;
  }
  // A name from a rejected text is not left behind in the list.
  EXPECT_EQ(List.FindByName("t"), nullptr);
  // An operator out of place that the expansion of the brackets would read
  // over: the text is no expression at all.
  for (const char* Bad : {"*(0.52+1)", "*(2)"}) {
    CheckProductSum(&List, Bad);
    EXPECT_EQ(ProductSumCheck.Code, 7) << Bad;
    EXPECT_EQ(ProductSumCheck.Text, Bad) << Bad;
  }
}

TEST_F(ProductSumTest, ReservedWordAndMessages) {
  CheckProductSum(&List, "begin*2");
  EXPECT_EQ(ProductSumCheck.Code, 1);
  EXPECT_EQ(ProductSumCheck.Text, "begin");
  std::vector<TMessageBoxRequest> boxes = TakeSilentMessages();
  ASSERT_EQ(boxes.size(), 1u);  // the lookup's own message about the word
  EXPECT_EQ(List.Count(), 0);

  // The table is loaded before the errors are shown. Code 42 then falls back to the plain text
  // "Error".
  ASSERT_TRUE(LoadStringTableFrom(VX_SOURCE_ROOT "/lang/vx.rsc"));
  ShowIdentifierError(3, "x.y");
  ShowIdentifierError(42, "x");
  boxes = TakeSilentMessages();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[0].Text.find("x.y"), std::string::npos);
  EXPECT_EQ(boxes[0].DlgType, mtError);
  EXPECT_EQ(boxes[1].Text, "Error");
}

}  // namespace
