// The scalar force laws against their hand-computed values: the linear law
// for either sign of k, friction through stick, slide and a change of
// direction, point tables at their edges, and a list that sums its members.
#include <gtest/gtest.h>

#include <cmath>

#include "graphs/curves/Curve.h"
#include "model/ForceLawLists.h"
#include "model/ForceLaws.h"
#include "model/PointForceLaws.h"
#include "sim/binding/ScalarForces.h"

namespace {

struct TJacobianOn {
  TJacobianOn() { LawJacobian = true; }
  ~TJacobianOn() { LawJacobian = false; }
};

TEST(ScalarForceLaws, LinearLawAlwaysRestores) {
  TJacobianOn J;
  for (const char* k : {"5", "-5"}) {
    TBFrcLinear Data(nullptr);
    Data.k = k;
    Data.x0 = "0.25";
    TLinearScalarFrc L(&Data);
    L.Prepare();
    double F = 0, Dx = 0, Dv = 0;
    L.GetForce(F, Dx, 1.25, 3, 0, Dv);
    EXPECT_DOUBLE_EQ(F, -5.0) << k;
    EXPECT_DOUBLE_EQ(Dx, -5.0);
    EXPECT_DOUBLE_EQ(Dv, 0.0);
  }
  // The velocity law, and no derivatives with the Jacobian switch off.
  TBFrcLinear Data(nullptr);
  Data.k = "2";
  Data.Argument = false;
  TLinearScalarFrc L(&Data);
  L.Prepare();
  LawJacobian = false;
  double F = 0, Dx = 7, Dv = 7;
  L.GetForce(F, Dx, 10, 1.5, 0, Dv);
  EXPECT_DOUBLE_EQ(F, -3.0);
  EXPECT_EQ(Dx, 7.0);
  EXPECT_EQ(Dv, 7.0);
}

TEST(ScalarForceLaws, FrictionSticksSlidesAndSticksAgain) {
  TBFrcFriction Data(nullptr);
  Data.n = "10";
  Data.ffr0 = "1.5";
  Data.c = "1000";
  Data.d = "0";
  TFrictionScalarFrc L(&Data);
  L.Prepare();
  L.OnReset();
  auto Step = [&](double x, double v, bool Accept = true) {
    double F = 0, Dx = 0, Dv = 0;
    L.GetForce(F, Dx, x, v, 0, Dv);
    if (Accept) L.OnStepDone();
    return F;
  };
  // At rest after a reset: sticking without force, anchored at x = 1.
  EXPECT_EQ(Step(1.0, 0), 0.0);
  EXPECT_TRUE(L.State.Stick);
  // A small push: the sticking spring holds, -c (x - x0).
  EXPECT_NEAR(Step(1.01, 0.1), -10.0, 1e-12);
  // Beyond ffr0 n = 15 it breaks away and slides with |F| = n.
  EXPECT_NEAR(Step(1.02, 0.1), -10.0, 1e-12);
  EXPECT_FALSE(L.State.Stick);
  EXPECT_NEAR(Step(1.10, 0.1), -10.0, 1e-12);
  // The velocity changes sign: sticking again from the last accepted force.
  EXPECT_NEAR(Step(1.10, -0.1), -10.0, 1e-12);
  EXPECT_TRUE(L.State.Stick);
  // An evaluation that is not accepted leaves the committed state.
  Step(1.5, -0.1, false);
  EXPECT_NEAR(Step(1.09, -0.1), -10.0 + 10.0, 1e-12);
  // No normal force: 0 and inactive; the next positive one sticks afresh.
  Data.n = "0";
  L.Prepare();
  EXPECT_EQ(Step(2.0, 0.3), 0.0);
  EXPECT_FALSE(L.State.Active);
  Data.n = "10";
  L.Prepare();
  EXPECT_EQ(Step(2.0, 0.3), 0.0);
  EXPECT_TRUE(L.State.Stick);
  // No force outside time integration.
  AnalysisMode = 3;
  double F = 5, Dx = 5, Dv = 5;
  L.GetForce(F, Dx, 3, 1, 0, Dv);
  AnalysisMode = 0;
  EXPECT_EQ(F + Dx + Dv, 0.0);
}

TEST(ScalarForceLaws, PointTablesAtTheirEdges) {
  struct TCase {
    std::vector<std::pair<double, double>> Points;
    double a, F, Slope;
  };
  const std::vector<TCase> Cases = {
      {{{1, 5}}, 1, 0, 0},                          // one point: nothing
      {{{0, 0}, {1, 2}, {3, 4}}, 2, 3, 1},          // inside
      {{{3, 4}, {0, 0}, {1, 2}}, 2, 3, 1},          // unsorted: the same
      {{{0, 0}, {1, 2}, {3, 4}}, -1, -2, 2},        // left of the table
      {{{0, 0}, {1, 2}, {3, 4}}, 5, 6, 1},          // right of the table
      {{{0, 0}, {1, 2}, {1, 7}, {2, 7}}, 1, 2, 2},  // the first point at a
      {{{1, 2}, {1, 7}}, 1, 7, 0},                  // equal abscissas
  };
  for (const TCase& C : Cases) {
    TBFrcPoints Data(nullptr);
    for (auto [x, y] : C.Points) Data.Curve->Add(new TCurve(x, y));
    Data.Multiplier.assign(1, '2');
    TPointsNumericScalarFrc L(&Data);
    L.Prepare();
    double F = 9, Dx = 9, Dv = 9;
    L.GetForce(F, Dx, C.a, 0, 0, Dv);
    EXPECT_NEAR(F, 2 * C.F, 1e-12) << C.a << " " << C.Points.size();
    EXPECT_NEAR(Dx, 2 * C.Slope, 1e-12);
    EXPECT_EQ(Dv, 0.0);
  }
}

TEST(ScalarForceLaws, AListSumsItsMembersWithOneExpressionAtMost) {
  TJacobianOn J;
  TBFrcList Data(nullptr);
  TBFrcSingle* Lin = Data.AddEntry();
  Lin->SetLawType(ForceLaw::Linear);
  static_cast<TBFrcLinear*>(Lin->Law.get())->k = "5";
  TBFrcSingle* Pts = Data.AddEntry();
  Pts->SetLawType(ForceLaw::Points);
  auto* Table = static_cast<TBFrcPoints*>(Pts->Law.get());
  Table->Curve->Add(new TCurve(0, 0));
  Table->Curve->Add(new TCurve(2, 4));
  for (const char* Text : {"10", "100"}) {
    TBFrcSingle* E = Data.AddEntry();
    E->SetLawType(ForceLaw::Expression);
    static_cast<TBFrcExpression*>(E->Law.get())->Expression = Text;
  }
  TListScalarFrc L(&Data);
  ASSERT_EQ(L.Members.size(), 3u);  // the second expression is skipped
  L.SetNumber(7);
  for (auto& M : L.Members) EXPECT_EQ(M->Number, 7);
  L.Prepare();
  L.Compile();
  double F = 0, Dx = 0, Dv = 0;
  L.GetForce(F, Dx, 1, 0, 0, Dv);
  EXPECT_NEAR(F, -5 + 2 + 10, 1e-9);
  EXPECT_NEAR(Dx, -5 + 2, 1e-4);
  EXPECT_NEAR(Dv, 0, 1e-4);
  EXPECT_NEAR(L.GetValue(1, 0, 0, 0, 0), 7, 1e-9);
}

}  // namespace
