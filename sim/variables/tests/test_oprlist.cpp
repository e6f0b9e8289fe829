/*
 * Builds short operation lists from text, runs them and compares the result of the last line,
 * which is what Calculate returns. References such as "@0" count lines from 0, while grid rows and
 * cell columns count from 1. The first tests cover arithmetic, blocks, curves and the time and
 * path arguments; the later ones cover typed cells, replacing and deleting lines, dropped
 * variables and curves, cloning and hints. The fixture supplies input values by name and answers
 * message boxes silently, so a test must set its values before it runs the list.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "model/ModelTime.h"
#include "model/PathCoordinate.h"
#include "sim/variables/tests/OprListTestSupport.h"

namespace {

using OprListEval = OprListFixture;

// y := x + 1; y := y × 2 with the input x = 3: the second line writes into
// the first (its holder), so both read 8.
TEST_F(OprListEval, RepeatedNameWritesIntoTheFirstLine) {
  TOprList L;
  AddInput(L, "x");
  Values["x"] = 3;
  AddLine(L, ocSum, "y", "$x", "1");
  AddLine(L, ocProduct, "Y", "@0", "2");  // names compared without case
  AddLine(L, ocCopy, "z", "@0");
  // The holder is the first line with the same name and owns the stored result; a line whose name
  // is new is its own holder.
  EXPECT_EQ(L.Line(1)->Holder, L.Line(0));
  EXPECT_EQ(L.Line(2)->Holder, L.Line(2));
  // Makes the product the last line, so the list returns its value directly: 3 + 1 = 4, then 4 × 2
  // = 8.
  L.Delete(2);
  EXPECT_DOUBLE_EQ(RunList(L), 8);
  AddLine(L, ocCopy, "z", "@0");
  EXPECT_DOUBLE_EQ(RunList(L), 8);  // a reference to the first line reads the latest value
}

// One line to compute, with its operands as typed text: "1,2,3" is a vector, and an empty B
// belongs to a one-operand code.
struct ScalarCase {
  const char* What;
  int32_t Code;
  const char* A;
  const char* B;
  double Expected;
};

class OneLine : public OprListFixture, public ::testing::WithParamInterface<ScalarCase> {};

// Constants are typed into the cells, so no input values are needed and the whole table runs
// through the same text parsing as user entry.
TEST_P(OneLine, ComputesItsValue) {
  const ScalarCase& C = GetParam();
  TOprList L;
  AddLine(L, C.Code, "r", C.A, C.B);
  int32_t Shape = 0;
  double R = RunList(L, nullptr, &Shape);
  EXPECT_EQ(Shape, shScalar) << C.What;
  // Infinity is checked apart because the difference of two infinities is NaN, which EXPECT_NEAR
  // would reject.
  if (std::isinf(C.Expected))
    EXPECT_TRUE(std::isinf(R) && R > 0) << C.What;
  else
    EXPECT_NEAR(R, C.Expected, 1e-12) << C.What;
}

// Several codes are defined where plain arithmetic is not: a quotient by 0 and ln 0 give 0, and
// sqrt and ln take the absolute value, so sqrt of -4 is 2. Power keeps the usual floating-point
// result instead, so 0 to the power -1 is infinity. Heaviside is 0 at exactly 0.
INSTANTIATE_TEST_SUITE_P(
    Table, OneLine,
    ::testing::Values(
        ScalarCase{"sum", ocSum, "2", "3", 5}, ScalarCase{"difference", ocDifference, "2", "3", -1},
        ScalarCase{"product", ocProduct, "2", "3", 6},
        ScalarCase{"quotient", ocQuotient, "3", "2", 1.5},
        ScalarCase{"quotient by 0", ocQuotient, "3", "0", 0},
        ScalarCase{"norm", ocNorm, "3,4,0", "", 5}, ScalarCase{"abs", ocAbs, "-2.5", "", 2.5},
        ScalarCase{"sin", ocSin, "0.5", "", std::sin(0.5)},
        ScalarCase{"cos", ocCos, "0.5", "", std::cos(0.5)},
        ScalarCase{"dot", ocDot, "1,2,3", "4,5,6", 32}, ScalarCase{"x", ocX, "1,2,3", "", 1},
        ScalarCase{"y", ocY, "1,2,3", "", 2}, ScalarCase{"z", ocZ, "1,2,3", "", 3},
        ScalarCase{"sqrt of |a|", ocSqrt, "-4", "", 2}, ScalarCase{"sign", ocSign, "-3", "", -1},
        ScalarCase{"sign of 0", ocSign, "0", "", 0},
        ScalarCase{"exp", ocExp, "1", "", std::exp(1.0)}, ScalarCase{"sqr", ocSqr, "-3", "", 9},
        ScalarCase{"ln |a|", ocLn, "-2", "", std::log(2.0)}, ScalarCase{"ln 0", ocLn, "0", "", 0},
        ScalarCase{"heaviside", ocHeaviside, "0", "", 0},
        ScalarCase{"heaviside +", ocHeaviside, "1e-9", "", 1},
        ScalarCase{"arctan", ocArctan, "1", "", std::atan(1.0)},
        ScalarCase{"power", ocPower, "2", "10", 1024},
        ScalarCase{"0 to the power 0", ocPower, "0", "0", 1},
        ScalarCase{"0 to a negative power", ocPower, "0", "-1",
                   std::numeric_limits<double>::infinity()},
        ScalarCase{"odd power of a negative", ocPower, "-2", "3", -8},
        ScalarCase{"copy", ocCopy, "7", "", 7}));

// Same layout as ScalarCase, but the result is a vector; either operand may be a scalar.
struct VectorCase {
  const char* What;
  int32_t Code;
  const char* A;
  const char* B;
  TVector3 Expected;
};

class VectorLine : public OprListFixture, public ::testing::WithParamInterface<VectorCase> {};

TEST_P(VectorLine, ComputesItsVector) {
  const VectorCase& C = GetParam();
  TOprList L;
  AddLine(L, C.Code, "r", C.A, C.B);
  TVector3 V;
  int32_t Shape = 0;
  RunList(L, &V, &Shape);
  // The shape is checked as well as the components, since a scalar result would leave the vector
  // without meaning.
  EXPECT_EQ(Shape, shVector) << C.What;
  for (int I = 0; I < 3; ++I) EXPECT_DOUBLE_EQ(V[I], C.Expected[I]) << C.What << " " << I;
}

// A scalar paired with a vector acts on each component, so 1 - (1,2,3) is (0,-1,-2). The product
// of two vectors is the cross product, hence x × y = z. Division by 0 gives the zero vector,
// matching the scalar quotient.
INSTANTIATE_TEST_SUITE_P(
    Table, VectorLine,
    ::testing::Values(VectorCase{"v + v", ocSum, "1,2,3", "1,1,1", {2, 3, 4}},
                      VectorCase{"v - v", ocDifference, "1,2,3", "1,1,1", {0, 1, 2}},
                      VectorCase{"v × v", ocProduct, "1,0,0", "0,1,0", {0, 0, 1}},
                      VectorCase{"s + v", ocSum, "1", "1,2,3", {2, 3, 4}},
                      VectorCase{"v - s", ocDifference, "1,2,3", "1", {0, 1, 2}},
                      VectorCase{"s - v", ocDifference, "1", "1,2,3", {0, -1, -2}},
                      VectorCase{"s × v", ocProduct, "2", "1,2,3", {2, 4, 6}},
                      VectorCase{"v / s", ocQuotient, "2,4,6", "2", {1, 2, 3}},
                      VectorCase{"v / 0", ocQuotient, "2,4,6", "0", {0, 0, 0}},
                      VectorCase{"copy", ocCopy, "1,2,3", "", {1, 2, 3}}));

// The relation "=" is exact: 0.1 + 0.2 is not 0.3.
TEST_F(OprListEval, EqualityIsExact) {
  TOprList L;
  AddLine(L, ocSum, "a", "0.1", "0.2");
  AddLine(L, ocCopy, "r", "0");
  AddIf(L, ocIf, "@0", "=", "0.3");
  AddLine(L, ocCopy, "r", "1");
  AddLine(L, ocEndIf, "");
  AddLine(L, ocCopy, "out", "@1");
  EXPECT_DOUBLE_EQ(RunList(L), 0);
  // Column 3 is the right-hand operand, column 2 being the relation. These digits read back as the
  // very double that 0.1 + 0.2 produces.
  L.Line(2)->SetCellText(3, "0.30000000000000004");
  EXPECT_DOUBLE_EQ(RunList(L), 1);
}

// IF a < b { IF c > 0 { r := r + 1 } IF c > 1 { r := r + 10 } } with r
// starting at 0: the inner blocks run only when the outer one holds.
TEST_F(OprListEval, NestedBlocksOpenAndClose) {
  TOprList L;
  AddInput(L, "a");
  AddInput(L, "c");
  AddLine(L, ocCopy, "r", "0");        // 0
  AddIf(L, ocIf, "$a", "<", "1");      // 1
  AddIf(L, ocIf, "$c", ">", "0");      // 2
  AddLine(L, ocSum, "r", "@0", "1");   // 3
  AddLine(L, ocEndIf, "");             // 4
  AddIf(L, ocIf, "$c", ">", "1");      // 5
  AddLine(L, ocSum, "r", "@0", "10");  // 6
  AddLine(L, ocEndIf, "");             // 7
  AddLine(L, ocEndIf, "");             // 8
  AddLine(L, ocCopy, "out", "@0");     // 9
  EXPECT_EQ(L.BlockLength(1), 8);
  EXPECT_EQ(L.BlockLength(2), 3);
  // With a = 0 and c = 2 both inner blocks run: 0 + 1 + 10 = 11. At c = 0.5 the second is skipped,
  // and at a = 5 the outer block skips both although c = 2 would satisfy them.
  struct {
    double A, C, Expected;
  } Cases[] = {{0, 2, 11}, {0, 0.5, 1}, {0, 0, 0}, {5, 2, 0}};
  for (const auto& K : Cases) {
    Values["a"] = K.A;
    Values["c"] = K.C;
    EXPECT_DOUBLE_EQ(RunList(L), K.Expected) << K.A << " " << K.C;
  }
}

TEST_F(OprListEval, IfElseRunsOnePart) {
  TOprList L;
  AddInput(L, "a");
  AddLine(L, ocCopy, "then", "0");
  AddLine(L, ocCopy, "else", "0");
  AddIf(L, ocIfElse, "$a", ">=", "0");
  AddLine(L, ocCopy, "then", "1");
  AddLine(L, ocElse, "");
  AddLine(L, ocCopy, "else", "1");
  AddLine(L, ocEndIf, "");
  // Packs both flags into one number: 10 means the first part ran alone, 1 the else-part alone,
  // and 11 would mean both. The next line shares the name "r", so it adds to this line's value and
  // stores it back here.
  AddLine(L, ocProduct, "r", "@0", "10");
  AddLine(L, ocSum, "r", "@7", "@1");
  EXPECT_EQ(L.BlockLength(2), 5);
  Values["a"] = 1;
  EXPECT_DOUBLE_EQ(RunList(L), 10);
  Values["a"] = -1;
  EXPECT_DOUBLE_EQ(RunList(L), 1);
}

// An IF-ELSE line whose block has no ELSE (a damaged text): the lines after
// its ENDIF are no else-part and run whatever the condition.
TEST_F(OprListEval, IfElseWithoutElseLeavesLaterLinesAlone) {
  TOprList L;
  AddInput(L, "a");
  AddIf(L, ocIfElse, "$a", ">", "0");
  AddLine(L, ocCopy, "r", "1");
  AddLine(L, ocEndIf, "");
  AddLine(L, ocCopy, "out", "5");
  for (double A : {1.0, -1.0}) {
    Values["a"] = A;
    EXPECT_DOUBLE_EQ(RunList(L), 5) << A;
  }
}

TEST_F(OprListEval, BlockLengthOfAnUnclosedBlockIsTheLinesAfterIt) {
  TOprList L;
  AddLine(L, ocCopy, "a", "1");
  AddIf(L, ocIf, "1", "<", "2");
  AddLine(L, ocCopy, "b", "1");
  AddLine(L, ocCopy, "c", "1");
  EXPECT_EQ(L.BlockLength(1), 2);
  EXPECT_EQ(L.BlockLength(0), 1);
  EXPECT_DOUBLE_EQ(RunList(L), 1);  // the open part runs to the end of the list
}

// A curve 0/1/2 → 0/10/20, looked up at the time argument.
TEST_F(OprListEval, CurveOperandInterpolatesAndExtrapolatesBackwards) {
  TOprList L;
  // The operand is left empty here, for the curve to fill column 1 below.
  AddLine(L, ocCopy, "r");
  auto* C = new TVarArray;
  C->Name = "c";
  C->X = {0, 1, 2};
  C->Y = {0, 10, 20};
  ASSERT_TRUE(L.Line(0)->SetCurveOperand(C, 1));
  // Before the first sample the first segment is extended, so -1 gives -10. Past the last sample
  // the value is 0, not 30, while the last sample itself still gives 20.
  struct {
    double T, Expected;
  } Cases[] = {{0.5, 5}, {-1, -10}, {3, 0}, {2, 20}, {1, 10}};
  for (const auto& K : Cases) {
    double S = 0;
    TVector3 V;
    L.Calculate(K.T, 0, S, V, true);
    EXPECT_DOUBLE_EQ(S, K.Expected) << K.T;
  }
  // A path curve read by a time list: looked up at T × Scale.
  C->AbscissaKind = akPath;
  // The operand refers to this same curve object, so the change takes effect without setting it
  // again: 0.25 × 2 = 0.5, which reads 5.
  C->Scale = 2;
  double S = 0;
  TVector3 V;
  L.Calculate(0.25, 0, S, V, true);
  EXPECT_DOUBLE_EQ(S, 5);
}

TEST_F(OprListEval, TimeAndPathOperands) {
  // Must be set before "s" is typed, since the text is resolved to the path operand at that
  // moment.
  IsRailwayModel = true;
  TOprList L;
  AddLine(L, ocCopy, "t", "t");
  AddLine(L, ocCopy, "s", "s");
  AddLine(L, ocSum, "r", "@0", "@1");
  ASSERT_EQ(L.Line(1)->Operands[0]->Kind, okPath);
  ModelTime = 7;
  PathCoordinate = 100;
  double S = 0;
  TVector3 V;
  L.Calculate(0, 5, S, V);  // T = 0: the current state, even though S is 5
  EXPECT_DOUBLE_EQ(S, 107);
  // A nonzero T makes the list use the arguments: t + s = 2 + 5.
  L.Calculate(2, 5, S, V);
  EXPECT_DOUBLE_EQ(S, 7);
  L.Calculate(0, 5, S, V, true);  // arguments given: t = 0 is 0
  EXPECT_DOUBLE_EQ(S, 5);
  // These are globals shared with other tests, so they go back to their neutral values.
  IsRailwayModel = false;
  ModelTime = 0;
  PathCoordinate = 0;
  // Without a railway model "s" is no name: it does not read as a number.
  EXPECT_FALSE(L.Line(1)->SetCellText(1, "s"));
}

TEST_F(OprListEval, EmptyListHasNoShape) {
  TOprList L;
  // Filled beforehand to show that an empty list clears both outputs and does not leave them as
  // they were.
  double S = 5;
  TVector3 V{1, 2, 3};
  EXPECT_EQ(L.Calculate(0, 0, S, V), shUndefined);
  EXPECT_EQ(S, 0);
  EXPECT_EQ(V[0] + V[1] + V[2], 0);
}

TEST_F(OprListEval, VectorInputReadsItsVector) {
  TOprList L;
  // The vector flag is needed: a norm does not accept a scalar operand. The length of (1,2,2) is
  // 3.
  AddInput(L, "f", true);
  Vectors["f"] = {1, 2, 2};
  AddLine(L, ocNorm, "n", "$f");
  EXPECT_DOUBLE_EQ(RunList(L), 3);
}

// ---------------------------------------------------------------------------
// Typing

TEST_F(OprListEval, TypedOperands) {
  TOprList L;
  AddLine(L, ocSum, "r");
  TOperation& Op = *L.Line(0);
  EXPECT_TRUE(Op.SetCellText(1, "1,2,3"));
  EXPECT_EQ(Op.Operands[0]->Shape, shVector);
  // Relies on the vector typed just before: 1,2,3 becomes 5,2,7.
  EXPECT_TRUE(Op.SetCellText(1, "5,,7"));  // an empty piece keeps its component
  EXPECT_DOUBLE_EQ(Op.Operands[0]->Vector[1], 2);
  EXPECT_DOUBLE_EQ(Op.Operands[0]->Vector[2], 7);
  EXPECT_TRUE(Boxes().empty());

  // Two pieces make neither a scalar nor a vector. Boxes() empties the record when read, so each
  // check below sees the messages raised since the previous one.
  EXPECT_FALSE(Op.SetCellText(1, "1,2"));
  EXPECT_EQ(Boxes(), std::vector<std::string>{LoadString(189)});
  EXPECT_FALSE(Op.SetCellText(3, "abc"));
  EXPECT_EQ(Boxes(), std::vector<std::string>{LoadString(189)});
  EXPECT_EQ(Op.Operands[1]->Kind, okConstant);  // the text stays in the cell
  EXPECT_EQ(Op.Operands[1]->DisplayName(), "abc");
  EXPECT_EQ(Op.Shape, shUndefined);

  // Clearing a cell also returns false but raises no box; one would turn up in the next Boxes()
  // check.
  EXPECT_FALSE(Op.SetCellText(3, ""));
  EXPECT_EQ(Op.Operands[1]->Kind, okUndefined);
  EXPECT_EQ(Op.Operands[1]->DisplayName(), "...");

  AddLine(L, ocSin, "s");
  // A one-operand function such as sine shows its operand in column 2. A value of the wrong shape
  // is dropped and the operand stays undefined, unlike unreadable text, which is kept in the cell.
  EXPECT_FALSE(L.Line(1)->SetCellText(2, "1,2,3"));
  EXPECT_EQ(Boxes(), std::vector<std::string>{LoadString(186)});
  EXPECT_EQ(L.Line(1)->Operands[0]->Kind, okUndefined);
  AddLine(L, ocNorm, "n");
  EXPECT_FALSE(L.Line(2)->SetCellText(2, "4"));
  EXPECT_EQ(Boxes(), std::vector<std::string>{LoadString(187)});
  // The left operand may be a vector; the refusal concerns the divisor in column 3.
  AddLine(L, ocQuotient, "q", "1");
  EXPECT_FALSE(L.Line(3)->SetCellText(3, "1,2,3"));  // no vector divisor
  EXPECT_EQ(Boxes(), std::vector<std::string>{LoadString(186)});
}

// ---------------------------------------------------------------------------
// Editing the list

class FakeGrid : public TOprGrid {
 public:
  // Row r stands for line r - 1 of the list, so Row = 1 selects Line(0).
  int32_t Row = 1, Rows = 2;
  int32_t CurrentRow() const override { return Row; }
  int32_t RowCount() const override { return Rows; }
  void SetRowCount(int32_t N) override { Rows = N; }
  void Invalidate() override {}
};

TEST_F(OprListEval, ReplacingALineKeepsLaterReferencesValid) {
  TOprList L;
  FakeGrid G;
  int32_t Counter = 0;
  auto* Glyph = reinterpret_cast<const TGlyph*>(&G);  // any address: lines only point
  L.InsertOperation(G, ocSum, Glyph, Counter);
  G.Row = 2;
  L.InsertOperation(G, ocCopy, Glyph, Counter);
  PutOperand(L, 0, 1, "1");
  PutOperand(L, 0, 3, "2");
  PutOperand(L, 1, 1, "@0");
  // The first inserted line received the generated name "_x1", so this one becomes its dependant
  // and holds a pointer that the replacement has to renew.
  AddLine(L, ocSum, "_x1", "5", "5");  // a later line with the same name
  ASSERT_EQ(L.Line(2)->Holder, L.Line(0));
  G.Row = 1;
  // Must be queued before the insertion asks: the fixture's standing answer is No.
  QueueSilentAnswer(mrYes);
  L.InsertOperation(G, ocSin, Glyph, Counter);  // another group: asks 781
  EXPECT_EQ(Boxes(), std::vector<std::string>{LoadString(781)});
  EXPECT_EQ(L.Line(0)->Code, ocSin);
  // Checks that the reference follows the position to the new line object. A pointer to the
  // replaced one would be left dangling.
  EXPECT_EQ(L.Line(1)->Operands[0]->Line(), L.Line(0));
  EXPECT_EQ(L.Line(2)->Holder, L.Line(2));
  RunList(L);  // no stale line is touched
}

TEST_F(OprListEval, DeletingABlockClearsLaterReferences) {
  TOprList L;
  AddLine(L, ocCopy, "a", "1");           // 0
  AddIf(L, ocIf, "@0", "<", "2");         // 1
  AddLine(L, ocSum, "b", "@0", "1");      // 2
  AddLine(L, ocEndIf, "");                // 3
  AddLine(L, ocProduct, "c", "@2", "2");  // 4 uses b
  AddLine(L, ocCopy, "d", "@4");          // 5 uses c
  AddLine(L, ocCopy, "b", "7");           // 6 held by b until the block goes
  L.DeleteLines(1);
  ASSERT_EQ(L.Count(), 4);
  EXPECT_EQ(L.Line(1)->Operands[0]->Kind, okUndefined);
  EXPECT_EQ(L.Line(1)->Operands[0]->DisplayName(), "...");
  EXPECT_EQ(L.Line(1)->Shape, shUndefined);
  EXPECT_EQ(L.Line(2)->Shape, shUndefined);  // cleared in turn
  EXPECT_EQ(L.Line(3)->Holder, L.Line(3));
  EXPECT_DOUBLE_EQ(RunList(L), 7);
}

TEST_F(OprListEval, VariableDropReusesAnInputOfTheSameName) {
  TOprList L;
  AddLine(L, ocSum, "r");
  TVariableInfo V;
  V.Name = "Speed";
  // The position is a grid row and column, both from 1: row 1 is Line(0), column 1 its left
  // operand and column 3 its right.
  L.AddVariableOperand(V, 1, 1);
  V.Name = "SPEED";
  L.AddVariableOperand(V, 1, 3);
  // "Speed" and "SPEED" are one input, so both operands follow a single value.
  ASSERT_EQ(L.Inputs.Count(), 1);
  EXPECT_EQ(L.Line(0)->Operands[1]->Variable(), L.Input(0));
  V.IsVector = true;  // a vector cannot be a sine's operand: no input is added
  V.Name = "f";
  AddLine(L, ocSin, "s");
  L.AddVariableOperand(V, 2, 2);
  EXPECT_EQ(L.Inputs.Count(), 1);
}

TEST_F(OprListEval, CurveDropNeedsTwoSamplesAndAKnownAbscissa) {
  TOprList L;
  AddLine(L, ocSum, "r");
  TCustomGraphVar G;
  G.Name = "v";
  // The curve's abscissa name and path scale are read from this descriptor.
  G.SetInfo(new TVariableInfo);
  G.AddPoint(0, 1);
  L.AddCurveOperand(G, 1, 1);
  EXPECT_EQ(L.Line(0)->Operands[0]->Kind, okUndefined);
  G.AddPoint(5, 2);
  // Two samples are now enough, but "x" is neither time nor path, so the drop is still refused.
  G.Info()->AbscissaName = "x";
  L.AddCurveOperand(G, 1, 1);
  EXPECT_EQ(L.Line(0)->Operands[0]->Kind, okUndefined);
  // Surrounding blanks in the name are ignored.
  G.Info()->AbscissaName = " Path ";
  G.Info()->PathScale = 4;
  L.AddCurveOperand(G, 1, 1);
  ASSERT_EQ(L.FirstCurve(), L.Line(0)->Operands[0]->Curve());
  EXPECT_EQ(L.FirstCurve()->AbscissaKind, akPath);
  // The last sample lies at path 5, and a scale of 4 turns it into time 1.25. Once the list itself
  // runs over the path, the limit is 5 unscaled.
  EXPECT_DOUBLE_EQ(L.CommonAbscissaLimit(), 5.0 / 4);  // the time list reads it in time
  L.SetAbscissaKind(akPath);
  EXPECT_DOUBLE_EQ(L.CommonAbscissaLimit(), 5);
}

TEST_F(OprListEval, CloneIsDeepAndRepointed) {
  TOprList L;
  L.ExprName = "e";
  AddInput(L, "x");
  Values["x"] = 2;
  AddLine(L, ocSum, "a", "$x", "1");
  AddLine(L, ocProduct, "b", "@0", "@0");
  AddLine(L, ocCopy, "c", "@1");
  auto* C = new TVarArray;
  C->X = {0, 1};
  C->Y = {5, 5};
  AddLine(L, ocCopy, "k");
  L.Line(3)->SetCurveOperand(C, 1);
  // Takes the first two lines along with the inputs; the copy belongs to the caller.
  std::unique_ptr<TOprList> K(L.Clone(2));
  ASSERT_EQ(K->Count(), 2);
  EXPECT_EQ(K->ExprName, "e");
  EXPECT_EQ(K->Line(1)->Operands[0]->Line(), K->Line(0));
  EXPECT_EQ(K->Line(0)->Operands[0]->Variable(), K->Input(0));
  // The inputs are separate objects, yet the fixture looks values up by name, so the clone still
  // reads x = 2.
  EXPECT_NE(K->Input(0), L.Input(0));
  EXPECT_DOUBLE_EQ(RunList(*K), 9);
  // A curve is not copied: the cloned operand keeps its name and reads 0.
  std::unique_ptr<TOprList> All(L.Clone(L.Count()));
  EXPECT_EQ(All->Line(3)->Operands[0]->Kind, okCurve);
  EXPECT_EQ(All->Line(3)->Operands[0]->Curve(), nullptr);
  EXPECT_DOUBLE_EQ(RunList(*All), 0);
  // The original's lines and inputs go away here; the clone must still give 9, which it could not
  // do through pointers into L.
  L.Clear();
  EXPECT_DOUBLE_EQ(RunList(*K), 9);
}

TEST_F(OprListEval, HintTexts) {
  TOprList L;
  // The second operand is left out on purpose. Column 0 asks about the whole line, which is
  // undefined while any operand is missing, even though the first is a valid vector.
  AddLine(L, ocSum, "r", "1,2,3");
  EXPECT_EQ(L.Line(0)->GetHintText(0), "r: не определен");
  EXPECT_EQ(L.Line(0)->GetHintText(3), "Операнд не определен");
  EXPECT_EQ(L.Line(0)->GetHintText(1),
            LoadString(158) + " 1,2,3: " + LoadString(160) + "; " + LoadString(129) + "; ");
  EXPECT_EQ(L.Line(0)->GetHintText(2), "");
}

}  // namespace
