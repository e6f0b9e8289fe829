/*
 * Runs the expression checks used by readers against short texts and compares the result, the
 * message log, the reported position and the shared ProductSumCheck code. The checks that need a
 * model get a fake one, whose identifier list the tests then inspect for names the check has
 * added. ProductSumCheck and MessageLog outlive a single call, so each expectation on them must
 * follow directly the call it is about.
 */
#include "elementbase/ReaderChecks.h"

#include <gtest/gtest.h>

#include "elementbase/BasicElement.h"
#include "elementbase/MessageLog.h"
#include "elementbase/tests/BaseTestSupport.h"
#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "foundation/ProductSum.h"
#include "foundation/Translator.h"
#include "platform/Messages.h"

namespace {

// A model object with its identifier list, as the readers see it.
class TReaderFakeModel : public TBasicElement {
 public:
  TReaderFakeModel() : TBasicElement(nullptr), Identifiers(nullptr) {}
  TIdentifierList Identifiers;
  bool IsModelObject() const override { return true; }
  // The method is const but must hand out a writable list, because a check adds unknown names to
  // it. The cast returns the member itself, so the tests see those additions in Identifiers.
  TIdentifierList* GetIdentifierList() const override {
    return const_cast<TIdentifierList*>(&Identifiers);
  }
};

class ReaderChecksTest : public LoggedBatchTest {};

TEST_F(ReaderChecksTest, ExpressionsByKind) {
  struct Case {
    const char* Text;
    int32_t Kind;
    bool WithModel;
    bool Ok;
  };
  // The same form of text can pass or fail by kind alone: "p1" fails for kind 4, where "p*2"
  // passes, while "p1*p2-1" passes for kind 3. Empty or blank text passes for each kind it is
  // tried with.
  const Case Cases[] = {
      {"", 0, true, true},         {"", 1, false, true},         {"", 5, false, true},
      {"   ", 6, false, true},     {" 1.E-3", 5, false, true},   {"abc", 5, false, false},
      {"1e101", 5, false, false},  {"sin(t)*2", 1, false, true}, {"x*2", 1, false, false},
      {"x*v+t^2", 2, false, true}, {"p1*p2-1", 3, false, true},  {"p*2", 4, false, true},
      {"p1", 4, false, false},     {"2*(3", 6, true, false},     {"2*m*l^2+J0", 0, true, true},
      {"a/2", 0, true, false},     {"sin(a)", 0, true, false},
  };
  for (const Case& C : Cases) {
    // Log and model start afresh for each row, so the count of one message belongs to this row and
    // no identifier carries over from an earlier one.
    MessageLog->clear();
    TReaderFakeModel Model;
    // A passing check must leave Pos alone; -7 is a value that would show any write to it.
    int32_t Pos = -7;
    bool Ok = CheckExpression(C.Text, C.Kind, C.WithModel ? &Model : nullptr, true, Pos);
    EXPECT_EQ(Ok, C.Ok) << C.Text << " kind " << C.Kind;
    EXPECT_EQ(MessageLog->size(), C.Ok ? 0u : 1u) << C.Text << " kind " << C.Kind;
    if (C.Ok) {
      EXPECT_EQ(ProductSumCheck.Code, 0) << C.Text;
      EXPECT_EQ(Pos, -7) << C.Text;
    } else if (C.Kind != 0) {
      EXPECT_EQ(ProductSumCheck.Code, 1) << C.Text;
    }
  }
}

TEST_F(ReaderChecksTest, MessagesAndPositions) {
  int32_t Pos = 0;
  EXPECT_FALSE(CheckExpression("abc", ExprKind::PlainNumber, nullptr, true, Pos));
  EXPECT_EQ(MessageLog->back(), LoadString(871) + " " + FormatText(LoadString(286), {"abc"}));

  MessageLog->clear();
  std::string Bad = "x*2";
  TExprError Err;
  // The direct translation works on a copy, so Bad is unchanged when the check gets it, and both
  // calls can be compared on the same text for position and error code.
  std::string Copy = Bad;
  TranslateExpression(nullptr, Copy, nullptr, Err, true);
  ASSERT_NE(Err.Code, 0);
  EXPECT_FALSE(CheckExpression(Bad, ExprKind::TimeFunction, nullptr, true, Pos));
  EXPECT_EQ(Pos, Err.Position);
  EXPECT_EQ(MessageLog->back(), LoadString(871) + " " +
                                    TrimText(FormatText(LoadString(296), {"x*2"})) + " " +
                                    TranslationErrorText(Err.Code));

  // Without messages an expression check reports nothing and passes.
  MessageLog->clear();
  EXPECT_TRUE(CheckExpression(Bad, ExprKind::TimeFunction, nullptr, false, Pos));
  EXPECT_TRUE(MessageLog->empty());

  TReaderFakeModel Model;
  EXPECT_FALSE(CheckExpression("a/2", ExprKind::IdentifiersOnly, &Model, false, Pos));
  EXPECT_EQ(ProductSumCheck.Code, 8);
  EXPECT_EQ(Pos, 1);
  EXPECT_EQ(MessageLog->size(), 1u);  // kind 0 shows its error whatever ShowErrors says
}

TEST_F(ReaderChecksTest, UnknownNamesBecomeIdentifiersOfTheModel) {
  TReaderFakeModel Model;
  auto* A = new TIdentifier(&Model.Identifiers);
  A->Name = "a";
  A->SetValue(2);
  Model.Identifiers.Items.Add(A);
  int32_t Pos = 0;
  EXPECT_TRUE(CheckExpression("k*2+a", ExprKind::General, &Model, true, Pos));
  TIdentifier* K = Model.Identifiers.FindByName("k");
  ASSERT_NE(K, nullptr);
  EXPECT_DOUBLE_EQ(K->GetValue(), 0);
  // Only "k" was added: "a" was found in the list, so 1 + 1 = 2.
  EXPECT_EQ(Model.Identifiers.Count(), 2);
  // The free variables of a kind are no identifiers.
  EXPECT_TRUE(CheckExpression("x*v*t", ExprKind::Force, &Model, true, Pos));
  EXPECT_EQ(Model.Identifiers.Count(), 2);
  EXPECT_TRUE(MessageLog->empty());
}

TEST_F(ReaderChecksTest, CheckedTextsAndIdentifierNames) {
  TReaderFakeModel Model;
  std::string Dest;
  int32_t Err = 0;
  ReadCheckedText(&Model, "q+1", Err, Dest, true);
  EXPECT_EQ(Err, 0);
  EXPECT_EQ(Dest, "q+1");
  EXPECT_NE(Model.Identifiers.FindByName("q"), nullptr);

  ReadCheckedText(&Model, "a/2", Err, Dest, false);
  EXPECT_EQ(Err, 8);
  EXPECT_EQ(Dest, "a/2");

  // Cleared because the 8 from the previous call would otherwise hide whether this one reports an
  // error. Without a model the same "a/2" is copied and no error is set.
  Err = 0;
  ReadCheckedText(nullptr, "a/2", Err, Dest, false);
  EXPECT_EQ(Err, 0);
  EXPECT_EQ(Dest, "a/2");

  TReadUtilRec Rec;
  ReadIdentifierName("fun_1", Rec, Dest);
  EXPECT_EQ(Rec.ErrorCode, 0);
  EXPECT_EQ(Dest, "fun_1");
  // A rejected name still reaches Dest, so the caller has the text to show with the error.
  ReadIdentifierName("1abc", Rec, Dest);
  EXPECT_EQ(Rec.ErrorCode, 14);
  EXPECT_EQ(Dest, "1abc");
}

}  // namespace
