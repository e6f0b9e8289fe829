// The expanded constraint equations of linear models: one equation's records
// in VxTmp/constr, read back and compared with derivatives taken by hand.
#include <gtest/gtest.h>

#include <sstream>

#include "input/synthesis/ConstraintUnit.h"
#include "input/synthesis/PolyStatements.h"
#include "input/synthesis/tests/PolyTestSupport.h"
#include "input/synthesis/tests/SynthesisTestSupport.h"

namespace {

// Coordinates x1, x2, x3 (symbols 1..3) and the angle q (symbol 4, sine 9,
// cosine 10), all small.
class ConstraintRowTest : public SynthesisStateTest {
 protected:
  void SetUp() override {
    SynthesisStateTest::SetUp();
    std::vector<std::string> Names;
    for (int i = 1; i <= 10; ++i) Names.push_back("s" + std::to_string(i));
    NameSymbols(Names);
    TPolyEngineState& E = SynthesisState.Engine;
    E.TransSymbolCount = 3;
    E.RotSymbolCount = 1;
    E.LinearMode = true;
    E.TruncationOrder = 2;
    E.LinearisedSymbols.assign(11, 0);
    for (int s = 1; s <= 4; ++s) E.LinearisedSymbols[size_t(s)] = 1;
    SynthesisState.JointCoordCount = 4;
    SynthesisState.CoordSymbols = {0, 1, 2, 3, -1};
  }
  static std::vector<std::string> Records(const std::string& Text) {
    std::istringstream In(Text);
    std::vector<std::string> R;
    while (In.peek() != EOF) {
      Poly P;
      PolyReadTemp(In, P);
      R.push_back(PolyText(P));
    }
    return R;
  }
};

TEST_F(ConstraintRowTest, RowStartsAtTheFirstConstantEntryAndKeepsTheLowerHalf) {
  // Phi = 2 x3 + x1 x3 + x2^2 / 2 + 7 + 3 q x1 + 5 q.
  const Poly Phi = MakePoly({{2, {{3, 1}}},
                             {1, {{1, 1}, {3, 1}}},
                             {0.5, {{2, 2}}},
                             {7, {}},
                             {3, {{4, 1}, {1, 1}}},
                             {5, {{4, 1}}}});
  std::ostringstream Out;
  WriteConstraintRow(Out, Phi);
  EXPECT_EQ(SynthesisState.ConstraintEquationCount, 1);
  auto T = [](const std::vector<TTermSpec>& Terms) { return PolyText(MakePoly(Terms)); };
  const std::string Nil = "nil";
  const std::vector<std::string> Want = {
      // G: x1 and x2 have no constant derivative, so the row opens at x3.
      Nil, Nil, T({{2, {}}}), T({{5, {}}}),
      // j = 1: Gqq(1,1), Gq(1) = x3 + 3 q.
      Nil, T({{1, {{3, 1}}}, {3, {{4, 1}}}}),
      // j = 2: Gqq(2,1), Gqq(2,2) = 1, Gq(2) = x2.
      Nil, T({{1, {}}}), T({{1, {{2, 1}}}}),
      // j = 3: Gqq(3,1) = 1, Gqq(3,2), Gqq(3,3), Gq(3) = x1.
      T({{1, {}}}), Nil, Nil, T({{1, {{1, 1}}}}),
      // j = 4: Gqq(4,1) = 3, three empty, Gq(4) = 3 x1.
      T({{3, {}}}), Nil, Nil, Nil, T({{3, {{1, 1}}}})};
  EXPECT_EQ(Records(Out.str()), Want);
}

TEST_F(ConstraintRowTest, EquationsWithoutConstantRowAreDropped) {
  for (const Poly& Phi : {Poly{}, MakePoly({{1, {{1, 1}, {2, 1}}}}), MakePoly({{4, {}}})}) {
    std::ostringstream Out;
    WriteConstraintRow(Out, Phi);
    EXPECT_EQ(Out.str(), "");
    EXPECT_EQ(SynthesisState.ConstraintEquationCount, 0);
  }
}

}  // namespace
