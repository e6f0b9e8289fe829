// Tree matrix, right-hand sides and the step solve of a tree without
// coupling constraints: the pendulum and the double pendulum against their
// hand-derived equations of motion, and trees of two subsystems against a
// dense solve of the same system written here.
#include <gtest/gtest.h>

#include "DenseReference.h"

#include <cmath>
#include <memory>
#include <vector>

#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/MassMatrixSolvers.h"
#include "sim/solvers/RunCodes.h"
#include "sim/solvers/TreeStep.h"

namespace {

// The arrays of one member subsystem.
struct Member {
  int32_t rows, ns;
  Dense B;  // lower-triangle rows
  std::vector<double*> Bp;
  std::vector<int32_t> prof, col;
  std::vector<double> F[3], R[3], dq, dv, acc;
  std::vector<int32_t> coupling;
  Member(int32_t n, int32_t stateLength) : rows(n), ns(stateLength) {
    B.resize(n);
    for (int32_t i = 0; i < n; ++i) B[i].assign(i + 1, 0.0);
    for (auto& r : B) Bp.push_back(r.data());
    prof.assign(n, 0);
    col.assign(n, 0);
    for (int l = 0; l < 3; ++l) {
      F[l].assign(n, 0.0);
      R[l].assign(n, 0.0);
    }
    dq.assign(ns, 7.0);
    dv.assign(ns, 7.0);
    acc.assign(ns, 7.0);
  }
  // Sets the symmetric block from a dense matrix and its profiles.
  void SetBlock(const Dense& M) {
    for (int32_t i = 0; i < rows; ++i)
      for (int32_t j = 0; j <= i; ++j) B[i][j] = M[i][j];
    RowProfile(Bp.data(), rows, prof.data());
    ColumnProfileFromMatrix(Bp.data(), rows, col.data());
  }
  TTreeMemberView View(int32_t offset, int32_t nq) {
    TTreeMemberView v;
    v.Rows = rows;
    v.CoordCount = nq;
    v.StateLength = ns;
    v.Offset = offset;
    v.B = Bp.data();
    v.Profile = prof.data();
    v.ColProfile = col.data();
    for (int l = 0; l < 3; ++l) {
      v.F[l] = F[l].data();
      v.R[l] = R[l].data();
    }
    v.Dq = dq.data();
    v.Dv = dv.data();
    v.Acc = acc.data();
    v.CouplingStart = coupling.empty() ? nullptr : coupling.data();
    return v;
  }
};

// A tree over members, with its matrix and vectors.
struct TreeTreestep {
  std::vector<std::unique_ptr<Member>> members;
  Dense A;
  std::vector<double*> Ap;
  std::vector<int32_t> prof, col, saved;
  std::vector<double> rhs[3];
  TTreeView view;
  void Build(bool symmetric, const std::vector<int32_t>& coordCounts = {}) {
    int32_t n = 0;
    view.Members.clear();
    for (size_t k = 0; k < members.size(); ++k) {
      Member& m = *members[k];
      view.Members.push_back(m.View(n, coordCounts.empty() ? m.rows : coordCounts[k]));
      n += m.rows;
    }
    A.assign(n, std::vector<double>(n, -99.0));  // full rows, garbage until assembled
    Ap.clear();
    for (auto& r : A) Ap.push_back(r.data());
    prof.assign(n, 0);
    col.assign(n, 0);
    saved.assign(n, -1);
    for (auto& r : rhs) r.assign(n, 0.0);
    view.N = n;
    view.A = Ap.data();
    view.Profile = prof.data();
    view.ColProfile = col.data();
    view.SavedProfile = saved.data();
    for (int l = 0; l < 3; ++l) view.Rhs[l] = rhs[l].data();
    view.Symmetric = symmetric;
  }
};

class RhsCountGuardTreestep {
 public:
  explicit RhsCountGuardTreestep(int32_t c) : FOld(RhsCount) { RhsCount = c; }
  ~RhsCountGuardTreestep() { RhsCount = FOld; }

 private:
  int32_t FOld;
};

constexpr double g = 9.81;

// Pendulum: a body of mass m on a massless rod l with inertia J about its
// centre; equation (m l^2 + J) th'' + m g l sin th = 0.
struct Pendulum {
  double m = 2.0, l = 0.7, J = 0.05, th = 0.6;
  double Mass() const { return m * l * l + J; }
  double Force() const { return m * g * l * std::sin(th); }
  double Acc() const { return -m * g * l * std::sin(th) / (m * l * l + J); }
};

// Double pendulum of two point masses on rods l1 and l2, absolute angles.
struct DoublePendulum {
  double m1 = 1.5, m2 = 0.8, l1 = 1.1, l2 = 0.6;
  double t1 = 0.7, t2 = -0.4, w1 = 1.3, w2 = -2.1;
  Dense Mass() const {
    const double c = m2 * l1 * l2 * std::cos(t1 - t2);
    return {{(m1 + m2) * l1 * l1, c}, {c, m2 * l2 * l2}};
  }
  // Velocity and gravity terms: M th'' + F = 0.
  std::vector<double> Force() const {
    const double s = m2 * l1 * l2 * std::sin(t1 - t2);
    return {s * w2 * w2 + (m1 + m2) * g * l1 * std::sin(t1),
            -s * w1 * w1 + m2 * g * l2 * std::sin(t2)};
  }
  // The closed form of the accelerations.
  std::vector<double> Acc() const {
    const double d = 2 * m1 + m2 - m2 * std::cos(2 * t1 - 2 * t2);
    const double a1 =
        (-g * (2 * m1 + m2) * std::sin(t1) - m2 * g * std::sin(t1 - 2 * t2) -
         2 * std::sin(t1 - t2) * m2 * (w2 * w2 * l2 + w1 * w1 * l1 * std::cos(t1 - t2))) /
        (l1 * d);
    const double a2 = (2 * std::sin(t1 - t2) *
                       (w1 * w1 * l1 * (m1 + m2) + g * (m1 + m2) * std::cos(t1) +
                        w2 * w2 * l2 * m2 * std::cos(t1 - t2))) /
                      (l2 * d);
    return {a1, a2};
  }
};

// Evaluation callback: fills member k's block and force vector.
TTreeStepState StateFilling(const std::vector<Dense>& blocks,
                            const std::vector<std::vector<double>>& forces, TreeTreestep& t,
                            int32_t method, bool jacobian) {
  TTreeStepState S;
  S.Method = method;
  S.Jacobian = jacobian;
  S.Evaluate = [&t, blocks, forces](TTreeView&, TTreeStepState&) {
    for (size_t k = 0; k < t.members.size(); ++k) {
      t.members[k]->SetBlock(blocks[k]);
      t.members[k]->F[1] = forces[k];
    }
  };
  return S;
}

TEST(TreeStepSolve, PendulumAccelerationAndCorrections) {
  const Pendulum p;
  for (bool jacobian : {false, true})
    for (int32_t count = 1; count <= 3; ++count)
      for (int32_t method : {MethodBDF, MethodABM}) {
        RhsCountGuardTreestep guard(count);
        TreeTreestep t;
        t.members.push_back(std::make_unique<Member>(1, 1));
        t.members[0]->R[0] = {0.125};
        t.members[0]->R[1] = {-0.5};
        t.members[0]->R[2] = {0.0};
        t.Build(true);
        t.view.Order = 1;
        const double x = 0.01;
        TTreeStepState S = StateFilling({{{p.Mass()}}}, {{p.Force()}}, t, method, jacobian);
        TreeStepSolve(t.view, x, S);
        ASSERT_EQ(S.RunCode, 0);
        EXPECT_EQ(S.Evaluations, 1);
        const double h2 = method == MethodBDF ? x * x / 2 : x * x;  // order 1 of BDF
        EXPECT_DOUBLE_EQ(S.Heff2, h2);
        EXPECT_DOUBLE_EQ(S.Heff, x);
        const Member& m = *t.members[0];
        EXPECT_NEAR(m.dq[0], 0.125 + h2 * p.Acc(), 1e-14);
        if (count >= 2)
          EXPECT_NEAR(m.dv[0], -0.5 + x * p.Acc(), 1e-13);
        else
          EXPECT_EQ(m.dv[0], 7.0);  // only dq is formed
        if (count == 3)
          EXPECT_NEAR(m.acc[0], p.Acc(), 1e-12) << "jacobian " << jacobian;
        else
          EXPECT_EQ(m.acc[0], 7.0);
        EXPECT_EQ(RhsCount, count);
      }
}

TEST(TreeStepSolve, DoublePendulumAgainstItsEquationsAndADenseSolve) {
  const DoublePendulum dp;
  const Dense M = dp.Mass();
  const std::vector<double> F = dp.Force(), acc = dp.Acc();
  const std::vector<double> R1{0.01, -0.02}, R2{0.3, 0.1};
  const double x = 0.004, h2 = x * x;  // ABM
  // The corrections of a dense solve of the same matrix.
  auto dense = [&](int l) {
    const std::vector<double>& R = l == 0 ? R1 : R2;
    const double f = l == 0 ? -h2 : -x;
    std::vector<double> b(2);
    for (int i = 0; i < 2; ++i) b[i] = f * F[i] + M[i][0] * R[0] + M[i][1] * R[1];
    return DenseSolve(M, b);
  };
  const auto dq = dense(0), dv = dense(1);
  for (bool jacobian : {false, true})
    for (int32_t count : {2, 3}) {
      RhsCountGuardTreestep guard(count);
      TreeTreestep t;
      t.members.push_back(std::make_unique<Member>(2, 2));
      t.members[0]->R[0] = R1;
      t.members[0]->R[1] = R2;
      t.Build(true);
      TTreeStepState S = StateFilling({M}, {F}, t, MethodABM, jacobian);
      TreeStepSolve(t.view, x, S);
      ASSERT_EQ(S.RunCode, 0);
      const Member& m = *t.members[0];
      for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(m.dq[i], dq[i], 1e-14);
        EXPECT_NEAR(m.dv[i], dv[i], 1e-14);
        if (count == 3) {
          EXPECT_NEAR(m.acc[i], acc[i], 1e-12 * std::max(1.0, std::fabs(acc[i])));
        }
      }
    }
}

// Two subsystems coupled through Jacobian terms between coordinate 1 of the
// first and coordinate 0 of the second.
TEST(TreeStepSolve, TwoSubsystemsWithCouplingTermsAgainstADenseSolve) {
  const Dense M1{{3.0, 0.4, 0.0}, {0.4, 2.0, 0.3}, {0.0, 0.3, 1.5}};
  const Dense M2{{2.5, 0.0}, {0.0, 1.0}};
  const std::vector<double> F1{0.3, -1.2, 0.7}, F2{2.0, -0.1};
  const double x = 0.02, h2 = x * x / 2;  // BDF at order 1
  for (bool symmetric : {true, false}) {
    RhsCountGuardTreestep guard(3);
    TreeTreestep t;
    t.members.push_back(std::make_unique<Member>(3, 3));
    t.members.push_back(std::make_unique<Member>(2, 2));
    t.members[0]->R[0] = {0.1, 0.2, 0.3};
    t.members[0]->R[1] = {-1, 0.5, 0.25};
    t.members[1]->R[0] = {0.05, -0.05};
    t.members[1]->R[1] = {0.4, 0.0};
    // Row 3 (second member, coordinate 0) couples to tree column 1.
    if (!symmetric) t.members[1]->coupling = {1, 4};
    t.Build(symmetric);
    t.view.Order = 1;
    // The full tree matrix the solve must see.
    Dense K(5, std::vector<double>(5, 0.0));
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) K[i][j] = M1[i][j];
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j) K[3 + i][3 + j] = M2[i][j];
    const double kc = 0.35, ku = symmetric ? kc : -0.2;
    K[3][1] += kc;
    K[1][3] += ku;
    K[1][1] += 0.1;
    TTreeStepState S = StateFilling({M1, M2}, {F1, F2}, t, MethodBDF, true);
    S.JointCoupling = [&](TTreeView& v) {
      v.A[3][1] += kc;
      if (!v.Symmetric) v.A[1][3] += ku;
      v.A[1][1] += 0.1;
    };
    int32_t jointCalls = 0;
    S.JointMatrices = [&](TTreeView&) { ++jointCalls; };
    TreeStepSolve(t.view, x, S);
    ASSERT_EQ(S.RunCode, 0) << symmetric;
    EXPECT_EQ(jointCalls, 1);
    // Right-hand sides: -h2 F + M R1, -x F + M R2, -F (the blocks, not the couplings).
    const std::vector<double> F{F1[0], F1[1], F1[2], F2[0], F2[1]};
    std::vector<double> R1{0.1, 0.2, 0.3, 0.05, -0.05}, R2{-1, 0.5, 0.25, 0.4, 0.0};
    std::vector<double> b1(5), b2(5), b3(5);
    for (int i = 0; i < 5; ++i) {
      const int lo = i < 3 ? 0 : 3, hi = i < 3 ? 3 : 5;
      double s1 = 0, s2 = 0;
      for (int j = lo; j < hi; ++j) {
        const double Mij = i < 3 ? M1[i][j] : M2[i - 3][j - 3];
        s1 += Mij * R1[j];
        s2 += Mij * R2[j];
      }
      b1[i] = -h2 * F[i] + s1;
      b2[i] = -x * F[i] + s2;
      b3[i] = -F[i];
    }
    const auto x1 = DenseSolve(K, b1), x2 = DenseSolve(K, b2), x3 = DenseSolve(K, b3);
    for (int i = 0; i < 5; ++i) {
      const Member& m = *t.members[i < 3 ? 0 : 1];
      const int c = i < 3 ? i : i - 3;
      EXPECT_NEAR(m.dq[c], x1[i], 1e-14) << symmetric << " " << i;
      EXPECT_NEAR(m.dv[c], x2[i], 1e-14) << symmetric << " " << i;
      EXPECT_NEAR(m.acc[c], x3[i], 1e-13) << symmetric << " " << i;
    }
  }
}

TEST(TreeStepSolve, MasslessBodyGivesRunCode58) {
  for (bool jacobian : {false, true}) {
    RhsCountGuardTreestep guard(3);
    TreeTreestep t;
    t.members.push_back(std::make_unique<Member>(1, 1));
    t.members.push_back(std::make_unique<Member>(1, 1));
    t.Build(true);
    const Pendulum p;
    TTreeStepState S =
        StateFilling({{{p.Mass()}}, {{0.0}}}, {{p.Force()}, {0.0}}, t, MethodBDF, jacobian);
    TreeStepSolve(t.view, 0.01, S);
    EXPECT_EQ(S.RunCode, RunCodeSingularMatrix) << jacobian;
    EXPECT_TRUE(S.FactorFailed);
    EXPECT_EQ(t.members[1]->acc[0], 7.0);  // nothing unsolved is handed out
    if (!jacobian) {
      EXPECT_NEAR(t.members[0]->acc[0], p.Acc(), 1e-12);
    }
    EXPECT_EQ(RhsCount, 3);
  }
  // A run code from the evaluation ends the call before any solve.
  TreeTreestep t;
  t.members.push_back(std::make_unique<Member>(1, 1));
  t.Build(true);
  TTreeStepState S;
  S.Evaluate = [](TTreeView&, TTreeStepState& s) { s.RunCode = 1000; };
  bool cleared = false;
  S.ClearForces = [&](TTreeView&) { cleared = true; };
  TreeStepSolve(t.view, 0.01, S);
  EXPECT_TRUE(cleared);
  EXPECT_EQ(S.RunCode, 1000);
  EXPECT_FALSE(S.FactorFailed);
  EXPECT_EQ(t.members[0]->dq[0], 7.0);
}

TEST(TreeStepSolve, StepFactorsByMethodAndAdditionalVariables) {
  RhsCountGuardTreestep guard(3);
  struct Case {
    int32_t Method, Order;
    double Heff2;
  };
  const double x = 0.1;
  for (const Case c : {Case{MethodBDF, 1, x * x / 2}, Case{MethodBDF, 3, x * x},
                       Case{MethodABM, 1, x * x}, Case{MethodPark, 1, 0.5}}) {
    TreeTreestep t;
    t.members.push_back(std::make_unique<Member>(2, 3));  // one additional variable
    t.Build(true, {1});
    t.view.Order = c.Order;
    TTreeStepState S = StateFilling({{{2.0, 0.0}, {0.0, 1.0}}}, {{4.0, 1.0}}, t, c.Method, false);
    S.Heff = 0.7;
    S.Heff2 = 0.5;
    TreeStepSolve(t.view, x, S);
    EXPECT_DOUBLE_EQ(S.Heff2, c.Heff2);
    EXPECT_DOUBLE_EQ(S.Heff, c.Method == MethodPark ? 0.7 : x);
    const Member& m = *t.members[0];
    EXPECT_DOUBLE_EQ(m.acc[0], -2.0);
    for (size_t i = 1; i < 3; ++i) {  // entries beyond the coordinates
      EXPECT_EQ(m.dq[i], 0.0);
      EXPECT_EQ(m.dv[i], 0.0);
      EXPECT_EQ(m.acc[i], 0.0);
    }
  }
}

TEST(TreeMatrix, AssemblyAndProfiles) {
  TreeTreestep t;
  t.members.push_back(std::make_unique<Member>(3, 3));
  t.members.push_back(std::make_unique<Member>(2, 2));
  // Member 0: row 2 stored from column 0, its entry there zero.
  t.members[0]->SetBlock({{1, 0, 0}, {0.5, 2, 0}, {0, 0.25, 3}});
  t.members[0]->prof = {0, 0, 0};
  t.members[0]->col = {1, 2, 2};
  t.members[1]->SetBlock({{4, 0}, {0.75, 5}});
  t.Build(true);
  AssembleTreeMatrix(t.view, false, nullptr);
  EXPECT_EQ(t.prof, (std::vector<int32_t>{0, 0, 0, 3, 3}));
  const Dense lower{{1}, {0.5, 2}, {0, 0.25, 3}, {0, 0, 0, 4}, {0, 0, 0, 0.75, 5}};
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j <= i; ++j) EXPECT_EQ(t.A[i][j], lower[i][j]) << i << "," << j;

  // Unsymmetric: the upper triangle mirrors the blocks; the coupling start
  // lowers row 3 to column 1 and the refresh moves row 2 forward.
  t.members[1]->coupling = {1, 9};
  t.Build(false);
  AssembleTreeMatrix(t.view, false, nullptr);
  EXPECT_EQ(t.saved, (std::vector<int32_t>{0, 0, 0, 1, 3}));
  EXPECT_EQ(t.prof, (std::vector<int32_t>{0, 0, 1, 1, 3}));  // row 3 keeps its empty start
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) {
      const double expected = j <= i ? lower[i][j] : lower[j][i];
      EXPECT_EQ(t.A[i][j], expected) << i << "," << j;
    }
}

TEST(TreeMatrix, RightHandSidesByMode) {
  for (int32_t mode = 1; mode <= 3; ++mode) {
    RhsCountGuardTreestep guard(mode);
    TreeTreestep t;
    t.members.push_back(std::make_unique<Member>(2, 2));
    t.members[0]->SetBlock({{2, 0.5}, {0.5, 3}});
    t.members[0]->F[1] = {1, -2};
    t.members[0]->R[0] = {1, 1};
    t.members[0]->R[1] = {0, 2};
    t.members[0]->R[2] = {5, 5};
    t.Build(true);
    BuildNewtonRightHandSides(t.view, 0.1, 0.01);
    EXPECT_NEAR(t.rhs[0][0], -0.01 * 1 + 2.5, 1e-15);
    EXPECT_NEAR(t.rhs[0][1], 0.02 + 3.5, 1e-15);
    const Member& m = *t.members[0];
    if (mode == 1) {
      EXPECT_EQ(m.F[1], (std::vector<double>{1, -2}));  // the force vector stays unscaled
      EXPECT_EQ(t.rhs[1], (std::vector<double>{0, 0}));
    } else {
      EXPECT_NEAR(t.rhs[1][0], -0.1 + 1.0, 1e-15);
      EXPECT_NEAR(t.rhs[1][1], 0.2 + 6.0, 1e-15);
    }
    if (mode == 3) {
      EXPECT_EQ(m.F[2], (std::vector<double>{-1, 2}));
      EXPECT_NEAR(t.rhs[2][0], -1 + 12.5, 1e-15);
      EXPECT_NEAR(t.rhs[2][1], 2 + 17.5, 1e-15);
    } else {
      EXPECT_EQ(t.rhs[2], (std::vector<double>{0, 0}));
    }
  }
}

}  // namespace

namespace {

// A tree of a direct member (the pendulum's block) and an articulated one
// (two coordinates and an additional state entry) whose accelerations come
// from the callback: its corrections follow from them as from a solve, the
// Jacobian switch changes nothing, and a joint-space failure code ends the
// step without handing out anything of that member.
TEST(TreeStepSolve, ArticulatedMemberTakesTheSolversAccelerations) {
  const Pendulum p;
  for (bool jacobian : {false, true})
    for (int32_t code : {0, RunCodeSingularMatrix}) {
      SCOPED_TRACE(testing::Message() << "jacobian " << jacobian << ", code " << code);
      RhsCountGuardTreestep guard(3);
      TreeTreestep t;
      t.members.push_back(std::make_unique<Member>(1, 1));
      t.members.push_back(std::make_unique<Member>(2, 3));
      Member& a = *t.members[1];
      a.R[0] = {0.125, -0.25};
      a.R[1] = {0.5, 1.5};
      t.Build(true);
      t.view.Members[1].Articulated = true;
      t.view.Order = 2;
      TTreeStepState S = StateFilling({{{p.Mass()}}, {{0.0}, {0.0, 0.0}}},
                                      {{p.Force()}, {0.0, 0.0}}, t, MethodBDF, jacobian);
      size_t asked = 99;
      S.ArticulatedAccelerations = [&](TTreeView&, size_t Member, double* Acc) {
        asked = Member;
        Acc[0] = 3.0;
        Acc[1] = -4.0;
        return code;
      };
      const double x = 0.02;
      TreeStepSolve(t.view, x, S);
      EXPECT_EQ(asked, 1u);
      EXPECT_EQ(S.RunCode, code);
      EXPECT_EQ(S.FactorFailed, code != 0);
      EXPECT_NEAR(t.members[0]->acc[0], p.Acc(), 1e-12);  // the direct member is solved
      if (code != 0) {
        for (double v : {a.dq[0], a.dv[1], a.acc[0], a.acc[2]}) EXPECT_EQ(v, 7.0);
        continue;
      }
      const double h2 = x * x, acc[2] = {3.0, -4.0};
      for (size_t i = 0; i < 2; ++i) {
        EXPECT_DOUBLE_EQ(a.dq[i], a.R[0][i] + h2 * acc[i]);
        EXPECT_DOUBLE_EQ(a.dv[i], a.R[1][i] + x * acc[i]);
        EXPECT_DOUBLE_EQ(a.acc[i], acc[i]);
      }
      EXPECT_EQ(a.dq[2], 0.0);  // past the coordinates
      EXPECT_EQ(RhsCount, 3);
    }
}

}  // namespace
