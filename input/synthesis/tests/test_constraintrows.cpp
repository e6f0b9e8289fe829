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
    for (int i = 1; i <= 10; ++i) Names.push_back('s' + std::to_string(i));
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

// The linear four-bar: the closure equations of its cut joint "bc" at the
// operating point (every coordinate 0) against central differences of the
// closure computed here: position (coupler's end reached through the cut
// joint minus the rocker's origin reached through the tree) and the skew
// part of A2^T M A1.
#include "input/synthesis/DirectMethod.h"
#include "input/synthesis/ModelTranslation.h"
#include "input/synthesis/SynthesisDriver.h"
#include "input/synthesis/SynthesisError.h"
#include "input/synthesis/SynthesisWork.h"
#include "model/VXObject.h"
#include "model/tests/ModelFileTestUtil.h"

namespace {

namespace fs = std::filesystem;

const double a = 0.2, b = 0.5, c = 0.4, d = 0.45;

// The six closure functions at q = (q1, q2, q3, q4).
std::array<double, 6> Closure(const std::array<double, 4>& q) {
  const double p2 = q[0] + q[1], pc = p2 + q[3];
  const double Px = a * std::cos(q[0]) + b * std::cos(p2) - 0.5 * c * std::cos(pc);
  const double Py = a * std::sin(q[0]) + b * std::sin(p2) - 0.5 * c * std::sin(pc);
  const double Rx = d + 0.5 * c * std::cos(q[2]), Ry = 0.5 * c * std::sin(q[2]);
  // A2^T M A1 is the turn about z by q3 - q4 - p2; its (1,2) - (2,1) half.
  return {Px - Rx, Py - Ry, 0, 0, 0, -std::sin(q[2] - pc)};
}

TEST_F(SynthesisStateTest, LinearFourBarRowsMatchDifferencesOfTheClosure) {
  auto Model = std::make_unique<TVXSimpleObject>(nullptr);
  ASSERT_TRUE(LoadModel(Model.get(), fs::path(VX_SOURCE_ROOT) / "examples" / "fourbar"));
  TTempFolder Tmp;
  TSynthesisState& S = SynthesisState;
  S.Engine.LinearMode = S.LinearModel = true;
  S.Engine.FactorTree.CollectFactors = false;
  S.CurrentModel = Model.get();
  BuildSyntModel(Model.get());
  ASSERT_TRUE(S.Engine.LinearMode);
  ASSERT_EQ(S.JointCoordCount, 4);
  CreateTempFolders(Tmp.Path);
  SynthesisWork.Allocate();
  MakeTempFileNames();
  S.BodyDone.assign(size_t(S.BodyCount) + 1, 0);
  for (int32_t k = 1; k <= S.BodyCount; ++k) BodyKinematicsDirect(k);
  const JointSRec& J = S.JointSRecs[4];
  ASSERT_TRUE(J.Cut);
  std::ostringstream Out;
  CutJointConstraintsLinear(Out, 4, J.Body1, J.Body2);
  // A second body outside the model ends the run naming the joint.
  std::ostringstream Lost;
  try {
    CutJointConstraintsLinear(Lost, 4, J.Body1, -1);
    ADD_FAILURE() << "no error";
  } catch (const ESynthesisError& E) {
    EXPECT_NE(std::string(E.what()).find("\"bc\""), std::string::npos) << E.what();
  }
  EXPECT_EQ(Lost.str(), "");
  RemoveTempFolders();
  SynthesisWork.Clear();

  // Values of the symbols: the coordinates 0, the constants by name.
  std::vector<double> Values(size_t(S.N_Global_Symbols()) + 1, 0.0);
  for (int32_t s = 1; s <= S.N_Global_Symbols(); ++s) {
    const std::string& N = S.Engine.SymbolNames[size_t(s)];
    for (auto [Name, V] : {std::pair{"a", a}, {"b", b}, {"c", c}, {"d", d}})
      if (N == Name || N == std::string("_.") + Name) Values[size_t(s)] = V;
  }
  // Jacobians and Hessians of the closure by differences.
  const double h = 1e-4;
  auto F = [](std::array<double, 4> q, int i, int j, double s) {
    q[size_t(j)] += s;
    return Closure(q)[size_t(i)];
  };
  std::vector<int> Rows;
  for (int i = 0; i < 6; ++i) {
    double Norm = 0;
    for (int j = 0; j < 4; ++j) Norm += std::abs(F({}, i, j, h) - F({}, i, j, -h));
    if (Norm > 1e-9) Rows.push_back(i);
  }
  // At q = 0 the x row and the turns about x and y have no constant row.
  ASSERT_EQ(Rows, (std::vector<int>{1, 5}));
  ASSERT_EQ(S.ConstraintEquationCount, 2);
  std::istringstream In(Out.str());
  for (int i : Rows) {
    SCOPED_TRACE(i);
    for (int j = 0; j < 4; ++j) {
      Poly G;
      PolyReadTemp(In, G);
      const double Want = (F({}, i, j, h) - F({}, i, j, -h)) / (2 * h);
      EXPECT_NEAR(PolyEvaluate(G, Values), Want, 1e-7) << "G " << j;
    }
    for (int j = 0; j < 4; ++j) {
      for (int k = 0; k <= j; ++k) {
        Poly Q;
        PolyReadTemp(In, Q);
        std::array<double, 4> e{};
        auto At = [&](double sj, double sk) {
          std::array<double, 4> q = e;
          q[size_t(j)] += sj;
          q[size_t(k)] += sk;
          return Closure(q)[size_t(i)];
        };
        const double Want = (At(h, h) - At(h, -h) - At(-h, h) + At(-h, -h)) / (4 * h * h);
        EXPECT_NEAR(PolyEvaluate(Q, Values), Want, 1e-5) << "Gqq " << j << "," << k;
      }
      Poly Rest;
      PolyReadTemp(In, Rest);
    }
  }
  EXPECT_EQ(In.peek(), EOF);
}

}  // namespace
