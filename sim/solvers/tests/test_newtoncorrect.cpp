// Newton correction of a constrained tree: the bordered solve against a
// dense solve of the saddle-point system written here, a point-mass
// pendulum in Cartesian coordinates against its closed-form acceleration and
// rod tension, and the failures of redundant and empty constraint rows.
#include <gtest/gtest.h>

#include "DenseReference.h"

#include <cmath>
#include <memory>
#include <vector>

#include "sim/solvers/ConstrainedTreeStep.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/MassMatrixSolvers.h"
#include "sim/solvers/NewtonCorrect.h"
#include "sim/solvers/RunCodes.h"

namespace {

class RhsCountGuardNewtoncorrect {
 public:
  explicit RhsCountGuardNewtoncorrect(int32_t c) : FOld(RhsCount) { RhsCount = c; }
  ~RhsCountGuardNewtoncorrect() { RhsCount = FOld; }

 private:
  int32_t FOld;
};

// A tree of members with full blocks; R1..R3 and F2 given per member.
struct Tree {
  struct Member {
    Dense B;
    std::vector<double*> Bp;
    std::vector<int32_t> prof, col;
    std::vector<double> F[3], R[3], dq, dv, acc;
  };
  std::vector<Member> m;
  Dense A;
  std::vector<double*> Ap;
  std::vector<int32_t> prof, col, saved;
  std::vector<double> rhs[3];
  TTreeView view;
  TConstraintSystem C;

  Tree(const std::vector<Dense>& blocks, const std::vector<std::vector<double>>& forces,
       bool symmetric) {
    m.resize(blocks.size());
    int32_t n = 0;
    for (size_t k = 0; k < blocks.size(); ++k) {
      Member& x = m[k];
      const int32_t r = int32_t(blocks[k].size());
      x.B = blocks[k];
      for (auto& row : x.B) x.Bp.push_back(row.data());
      x.prof.assign(size_t(r), 0);
      x.col.assign(size_t(r), r - 1);
      for (int l = 0; l < 3; ++l) x.R[l].assign(size_t(r), 0.0);
      x.F[0].assign(size_t(r), 0.0);
      x.F[1] = forces[k];
      x.F[2].assign(size_t(r), 0.0);
      x.dq.assign(size_t(r), 7.0);
      x.dv.assign(size_t(r), 7.0);
      x.acc.assign(size_t(r), 7.0);
      n += r;
    }
    A.assign(size_t(n), std::vector<double>(size_t(n), 0.0));
    for (auto& row : A) Ap.push_back(row.data());
    prof.assign(size_t(n), 0);
    col.assign(size_t(n), 0);
    saved.assign(size_t(n), 0);
    for (auto& r : rhs) r.assign(size_t(n), 0.0);
    view.N = n;
    view.A = Ap.data();
    view.Profile = prof.data();
    view.ColProfile = col.data();
    view.SavedProfile = saved.data();
    for (int l = 0; l < 3; ++l) view.Rhs[l] = rhs[l].data();
    view.Symmetric = symmetric;
    int32_t off = 0;
    for (Member& x : m) {
      TTreeMemberView v;
      v.Rows = v.CoordCount = v.StateLength = int32_t(x.B.size());
      v.Offset = off;
      off += v.Rows;
      v.B = x.Bp.data();
      v.Profile = x.prof.data();
      v.ColProfile = x.col.data();
      for (int l = 0; l < 3; ++l) {
        v.F[l] = x.F[l].data();
        v.R[l] = x.R[l].data();
      }
      v.Dq = x.dq.data();
      v.Dv = x.dv.data();
      v.Acc = x.acc.data();
      view.Members.push_back(v);
      TEliminationMember e;
      e.CoordCount = v.Rows;
      C.Members.push_back(e);
    }
  }
};

// One constraint group over the members (per member a block) with g_1..g_3.
struct Group {
  std::vector<Dense> blocks;
  std::vector<std::array<double, 3>> g;
};

TNewtonCallbacks Callbacks(const std::vector<Group>& groups, std::vector<double>* reactions) {
  TNewtonCallbacks cb;
  cb.CountBlocks = [n = int32_t(groups.size())] { return n; };
  cb.PrepareConstraints = [groups](TTreeView&, TConstraintSystem& C, TTreeStepState&) {
    for (const Group& gr : groups) {
      TConstraintGroup& G = C.AddGroup(int32_t(gr.g.size()));
      for (size_t i = 0; i < gr.g.size(); ++i)
        for (int l = 0; l < 3; ++l) G.Rhs[size_t(l)][i] = gr.g[i][size_t(l)];
      for (size_t k = 0; k < gr.blocks.size(); ++k)
        if (!gr.blocks[k].empty()) G.Blocks[k] = gr.blocks[k];
    }
  };
  if (reactions) cb.Reactions = [reactions](const std::vector<double>& s) { *reactions = s; };
  return cb;
}

TEST(NewtonCorrect, BorderedSolveAgainstDenseSaddlePoint) {
  // Two members (3 and 2 Newton variables), a symmetric positive definite
  // tree matrix, one group coupling both members and one internal to the
  // second; an unsymmetric variant adds a coupling term above the diagonal.
  const Dense B0 = {{4.0, 1.0, 0.5}, {1.0, 3.0, 0.2}, {0.5, 0.2, 2.5}};
  const Dense B1 = {{2.0, 0.3}, {0.3, 1.5}};
  const std::vector<std::vector<double>> F = {{0.4, -1.2, 0.7}, {2.0, -0.5}};
  const std::vector<Group> groups = {
      {{{{1.0, 0.0, 2.0}}, {{0.0, -1.0}}}, {{{0.05, -0.2, 0.3}}}},
      {{{}, {{1.0, 1.0}}}, {{{-0.01, 0.1, 0.0}}}},
  };
  const double h = 0.01;
  for (bool symmetric : {true, false})
    for (int32_t count = 1; count <= 3; ++count) {
      RhsCountGuardNewtoncorrect guard(count);
      Tree t({B0, B1}, F, symmetric);
      t.m[0].R[0] = {0.1, 0.0, -0.2};
      t.m[1].R[1] = {0.3, 0.4};
      TTreeStepState S;
      S.Method = MethodBDF;
      S.Jacobian = !symmetric;
      if (!symmetric)  // an unsymmetric coupling term between the members
        S.JointCoupling = [](TTreeView& v) { v.A[1][3] += 0.6; };
      t.view.Order = 2;
      std::vector<double> reactions;
      TNewtonFlags flags;
      NewtonCorrect(t.view, h, S, t.C, Callbacks(groups, &reactions), flags);
      ASSERT_EQ(S.RunCode, 0);
      EXPECT_FALSE(flags.FactorFailed || flags.ConstraintFailed);
      // The reference: [A C^T; C 0] [x; lambda] = [r; -g] written out.
      Dense A(5, std::vector<double>(5, 0.0));
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) A[size_t(i)][size_t(j)] = B0[size_t(i)][size_t(j)];
      for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) A[size_t(3 + i)][size_t(3 + j)] = B1[size_t(i)][size_t(j)];
      if (!symmetric) A[1][3] += 0.6;
      const Dense Cm = {{1, 0, 2, 0, -1}, {0, 0, 0, 1, 1}};
      const double gm[2][3] = {{0.05, -0.2, 0.3}, {-0.01, 0.1, 0.0}};
      const double h2 = h * h;
      const double fac[3] = {-h2, -h, -1};
      const std::vector<double> R[3] = {{0.1, 0, -0.2, 0, 0}, {0, 0, 0, 0.3, 0.4}, {0, 0, 0, 0, 0}};
      const std::vector<double> f = {0.4, -1.2, 0.7, 2.0, -0.5};
      for (int l = 0; l < count; ++l) {
        Dense K(7, std::vector<double>(7, 0.0));
        std::vector<double> rhs(7, 0.0);
        for (int i = 0; i < 5; ++i) {
          for (int j = 0; j < 5; ++j) K[size_t(i)][size_t(j)] = A[size_t(i)][size_t(j)];
          // B R_l uses the members' symmetric blocks only.
          double br = 0;
          for (int j = 0; j < 5; ++j)
            if ((i < 3) == (j < 3)) br += A[size_t(i)][size_t(j)] * R[l][size_t(j)];
          rhs[size_t(i)] = fac[l] * f[size_t(i)] + br;
        }
        for (int r = 0; r < 2; ++r) {
          for (int j = 0; j < 5; ++j)
            K[size_t(5 + r)][size_t(j)] = K[size_t(j)][size_t(5 + r)] = Cm[size_t(r)][size_t(j)];
          rhs[size_t(5 + r)] = -gm[r][l];
        }
        const std::vector<double> x = DenseSolve(K, rhs);
        const std::vector<double>* out[3][2] = {
            {&t.m[0].dq, &t.m[1].dq}, {&t.m[0].dv, &t.m[1].dv}, {&t.m[0].acc, &t.m[1].acc}};
        for (int i = 0; i < 5; ++i) {
          const double got = i < 3 ? (*out[l][0])[size_t(i)] : (*out[l][1])[size_t(i - 3)];
          EXPECT_NEAR(got, x[size_t(i)], 1e-12)
              << "sym " << symmetric << " rhs " << l << " i " << i;
        }
        if (l == count - 1) {
          ASSERT_EQ(reactions.size(), 2u);
          for (int r = 0; r < 2; ++r)
            EXPECT_NEAR(reactions[size_t(r)], -x[size_t(5 + r)] / -fac[l], 1e-9);
        }
      }
      for (int l = count; l < 3; ++l) {
        const std::vector<double>& v = l == 1 ? t.m[0].dv : t.m[0].acc;
        EXPECT_EQ(v[0], 7.0) << "only the first RhsCount corrections are formed";
      }
    }
}

TEST(NewtonCorrect, PendulumAccelerationAndRodTension) {
  // A point mass m at (l sin th, -l cos th) in Cartesian coordinates, held
  // by a rod to the origin, at rest: the constraint row is the rod direction,
  // the acceleration g sin th along the tangent, the rod tension m g cos th.
  const double m = 1.7, g = 9.81, th = 0.5;
  RhsCountGuardNewtoncorrect guard(3);
  Tree t({{{m, 0}, {0, m}}}, {{0.0, m * g}}, true);  // M a + F2 = 0 with F2 = (0, m g)
  const double ex = std::sin(th), ey = -std::cos(th);
  const std::vector<Group> groups = {{{{{ex, ey}}}, {{{0.0, 0.0, 0.0}}}}};
  TTreeStepState S;
  S.Method = MethodBDF;
  t.view.Order = 2;
  std::vector<double> reactions;
  TNewtonFlags flags;
  NewtonCorrect(t.view, 0.01, S, t.C, Callbacks(groups, &reactions), flags);
  ASSERT_EQ(S.RunCode, 0);
  const double at = -g * std::sin(th);  // along the tangent (cos th, sin th)
  EXPECT_NEAR(t.m[0].acc[0], at * std::cos(th), 1e-12);
  EXPECT_NEAR(t.m[0].acc[1], at * std::sin(th), 1e-12);
  ASSERT_EQ(reactions.size(), 1u);
  // The reaction scale pulls the mass towards the origin: -e times tension.
  EXPECT_NEAR(reactions[0], -m * g * std::cos(th), 1e-12);
}

TEST(NewtonCorrect, ConstraintFailures) {
  RhsCountGuardNewtoncorrect guard(2);
  struct Case {
    const char* what;
    std::vector<Group> groups;
    bool constraintFailed, factorFailed;
  };
  const Dense B = {{4.0, 0.0}, {0.0, 9.0}};  // exact factors: the Schur pivot is exactly 0
  const Case cases[] = {
      {"redundant row: singular Schur matrix",
       {{{{{1.0, 0.0}, {2.0, 0.0}}}, {{{0.1, 0, 0}}, {{0.2, 0, 0}}}}},
       false,
       true},
      {"row that vanishes", {{{{{0.0, 0.0}}}, {{{0.1, 0, 0}}}}}, true, false},
  };
  for (const Case& c : cases) {
    Tree t({B}, {{1.0, 1.0}}, true);
    TTreeStepState S;
    S.Method = MethodBDF;
    TNewtonFlags flags;
    NewtonCorrect(t.view, 0.01, S, t.C, Callbacks(c.groups, nullptr), flags);
    EXPECT_EQ(S.RunCode, RunCodeConstraintSingular) << c.what;
    EXPECT_EQ(flags.ConstraintFailed, c.constraintFailed) << c.what;
    EXPECT_EQ(flags.FactorFailed, c.factorFailed) << c.what;
  }
  // Without blocks the plain tree step solve answers: the free mass.
  Tree t({B}, {{1.0, 1.0}}, true);
  TTreeStepState S;
  S.Method = MethodBDF;
  TNewtonFlags flags;
  RhsCountGuardNewtoncorrect three(3);
  NewtonCorrect(t.view, 0.01, S, t.C, Callbacks({}, nullptr), flags);
  EXPECT_EQ(S.RunCode, 0);
  EXPECT_NEAR(t.m[0].acc[0], -0.25, 1e-14);
  EXPECT_NEAR(t.m[0].acc[1], -1.0 / 9, 1e-14);
}

TEST(TreeStepSolveConstrained, AgreesWithTheBorderedSolve) {
  // The same two-member tree solved by coordinate elimination and by the
  // Newton correction: equal corrections and equal reactions, for every
  // number of right-hand sides. A third, redundant group (twice the second)
  // drops out of the elimination without an error.
  const Dense B0 = {{4.0, 1.0, 0.5}, {1.0, 3.0, 0.2}, {0.5, 0.2, 2.5}};
  const Dense B1 = {{2.0, 0.3}, {0.3, 1.5}};
  const std::vector<std::vector<double>> F = {{0.4, -1.2, 0.7}, {2.0, -0.5}};
  const std::vector<Group> groups = {
      {{{{1.0, 0.0, 2.0}}, {{0.0, -1.0}}}, {{{0.05, -0.2, 0.3}}}},
      {{{}, {{1.0, 1.0}}}, {{{-0.01, 0.1, 0.0}}}},
  };
  std::vector<Group> redundant = groups;
  redundant.push_back({{{}, {{2.0, 2.0}}}, {{{-0.02, 0.2, 0.0}}}});
  const bool old = ComputeCutReactions;
  ComputeCutReactions = true;
  for (bool symmetric : {true, false})
    for (int32_t count = 1; count <= 3; ++count) {
      RhsCountGuardNewtoncorrect guard(count);
      auto Make = [&] {
        auto t = std::make_unique<Tree>(std::vector<Dense>{B0, B1}, F, symmetric);
        t->m[0].R[0] = {0.1, 0.0, -0.2};
        t->m[1].R[1] = {0.3, 0.4};
        t->view.Order = 2;
        return t;
      };
      TTreeStepState S1, S2, S3;
      for (TTreeStepState* s : {&S1, &S2, &S3}) {
        s->Method = MethodBDF;
        s->Jacobian = !symmetric;
        if (!symmetric) s->JointCoupling = [](TTreeView& v) { v.A[1][3] += 0.6; };
      }
      auto a = Make(), b = Make(), c = Make();
      std::vector<double> ra, rb, rc;
      TNewtonFlags flags;
      NewtonCorrect(a->view, 0.01, S1, a->C, Callbacks(groups, &ra), flags);
      TreeStepSolveConstrained(b->view, 0.01, S2, b->C, Callbacks(groups, &rb));
      TreeStepSolveConstrained(c->view, 0.01, S3, c->C, Callbacks(redundant, &rc));
      ASSERT_EQ(S1.RunCode, 0);
      ASSERT_EQ(S2.RunCode, 0);
      EXPECT_EQ(S3.RunCode, 0) << "redundant rows are no error";
      for (int k = 0; k < 2; ++k)
        for (size_t i = 0; i < a->m[size_t(k)].dq.size(); ++i) {
          const double* va[3] = {&a->m[size_t(k)].dq[i], &a->m[size_t(k)].dv[i],
                                 &a->m[size_t(k)].acc[i]};
          const double* vb[3] = {&b->m[size_t(k)].dq[i], &b->m[size_t(k)].dv[i],
                                 &b->m[size_t(k)].acc[i]};
          const double* vc[3] = {&c->m[size_t(k)].dq[i], &c->m[size_t(k)].dv[i],
                                 &c->m[size_t(k)].acc[i]};
          for (int l = 0; l < count; ++l) {
            EXPECT_NEAR(*vb[l], *va[l], 1e-12) << "sym " << symmetric << " count " << count;
            EXPECT_NEAR(*vc[l], *va[l], 1e-12) << "redundant, sym " << symmetric;
          }
        }
      ASSERT_EQ(rb.size(), 2u);
      for (size_t r = 0; r < 2; ++r)
        EXPECT_NEAR(rb[r], ra[r], 1e-9 * std::max(1.0, std::fabs(ra[r])));
      // The redundant pair shares one multiplier: the reactions of rows 2
      // and 3 together equal that of row 2 alone in the bordered solve.
      ASSERT_EQ(rc.size(), 3u);
      EXPECT_NEAR(rc[0], ra[0], 1e-9 * std::max(1.0, std::fabs(ra[0])));
      EXPECT_NEAR(rc[1] + 2 * rc[2], ra[1], 1e-9 * std::max(1.0, std::fabs(ra[1])));
    }
  ComputeCutReactions = old;
}

}  // namespace
