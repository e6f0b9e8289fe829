// Elimination of the coupling constraints: pivot choice on hand-made
// examples, redundant rows leaving the active set, fill-in, the transform
// of the row operations, and the dependent values recomputed from
// independent ones checked against the original equations.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "sim/solvers/ConstraintElimination.h"
#include "sim/solvers/MassMatrixSolvers.h"

namespace {

using Rows = std::vector<std::vector<double>>;

class RhsCountGuard {
 public:
  explicit RhsCountGuard(int32_t c) : FOld(RhsCount) { RhsCount = c; }
  ~RhsCountGuard() { RhsCount = FOld; }

 private:
  int32_t FOld;
};

// Members with their solution vectors and fixation flags.
struct Fixture {
  std::vector<std::vector<int32_t>> fix;
  std::vector<std::array<std::vector<double>, 3>> sol;
  TConstraintSystem S;
  explicit Fixture(const std::vector<int32_t>& counts) {
    fix.resize(counts.size());
    sol.resize(counts.size());
    for (size_t k = 0; k < counts.size(); ++k) {
      fix[k].assign(size_t(counts[k]), 0);
      TEliminationMember m;
      m.CoordCount = counts[k];
      m.Fixation = fix[k].data();
      for (int r = 0; r < 3; ++r) {
        sol[k][size_t(r)].assign(size_t(counts[k]), 0.0);
        m.Solution[size_t(r)] = sol[k][size_t(r)].data();
      }
      S.Members.push_back(m);
    }
  }
  // A group from per-member rows (an empty Rows: no block) and one rhs.
  void Group(const std::vector<Rows>& blocks, const std::vector<double>& rhs) {
    TConstraintGroup& G = S.AddGroup(int32_t(rhs.size()));
    for (int r = 0; r < 3; ++r)
      for (size_t i = 0; i < rhs.size(); ++i) G.Rhs[size_t(r)][i] = rhs[i] * (r + 1);
    for (size_t k = 0; k < blocks.size(); ++k)
      if (!blocks[k].empty()) S.Block(S.Groups.size() - 1, k) = blocks[k];
  }
  // max |A x + rhs| of the equations saved in Orig over solution vector r.
  double Residual(const TConstraintSystem& Orig, int r) const {
    double worst = 0;
    for (const TConstraintGroup& G : Orig.Groups)
      for (int32_t i = 0; i < G.RowCount; ++i) {
        double s = G.Rhs[size_t(r)][size_t(i)];
        for (size_t k = 0; k < G.Blocks.size(); ++k)
          if (G.HasBlock(k))
            for (size_t l = 0; l < G.Blocks[k][size_t(i)].size(); ++l)
              s += G.Blocks[k][size_t(i)][l] * sol[k][size_t(r)][l];
        worst = std::max(worst, std::fabs(s));
      }
    return worst;
  }
};

// Three groups over two members of three coordinates each: group 1 is
// internal to member 0, group 2 couples both, group 3 is internal to
// member 1. The entries are chosen so that the two pivot searches differ.
Fixture ThreeBlocks() {
  Fixture f({3, 3});
  f.Group({{{0.5, 2.0, 0.0}}, {}}, {0.1});
  f.Group({{{0.0, 0.0, 0.3}}, {{4.0, 0.0, 1.0}}}, {-0.2});
  f.Group({{}, {{0.0, 1.0, 3.0}, {1.0, 1.0, 0.0}}}, {0.3, -0.4});
  return f;
}

TEST(EliminateTreeConstraints, PivotChoiceOnThreeBlocks) {
  RhsCountGuard guard(3);
  struct Case {
    bool best;
    std::vector<std::pair<int32_t, int32_t>> pivots;  // per group, per active row
  };
  // Row of group 2: member 0 has 0.3 > 1e-5, so the first-member search takes
  // it although member 1 holds 4.0; the best-pivot search takes 4.0.
  const Case cases[] = {
      {false, {{0, 1}, {0, 2}, {1, 2}, {1, 0}}},
      {true, {{0, 1}, {1, 0}, {1, 2}, {1, 1}}},
  };
  for (const Case& c : cases) {
    Fixture f = ThreeBlocks();
    const TConstraintSystem orig = f.S;
    if (c.best)
      EliminateTreeConstraintsBestPivot(f.S, nullptr, true);
    else
      EliminateTreeConstraints(f.S, nullptr, true);
    std::vector<std::pair<int32_t, int32_t>> got;
    for (const TConstraintGroup& G : f.S.Groups) {
      EXPECT_EQ(G.DependentRows, 0);
      for (int32_t i = 0; i < G.ActiveRows; ++i) got.push_back(G.Pivots[size_t(i)]);
    }
    EXPECT_EQ(got, c.pivots) << "best " << c.best;
    // Fully reduced: each pivot column is 1 in its row and 0 in every other row.
    size_t n = 0;
    for (size_t g = 0; g < f.S.Groups.size(); ++g)
      for (int32_t i = 0; i < f.S.Groups[g].ActiveRows; ++i, ++n) {
        const auto [pk, pl] = got[n];
        for (size_t h = 0; h < f.S.Groups.size(); ++h) {
          const TConstraintGroup& H = f.S.Groups[h];
          if (!H.HasBlock(size_t(pk))) continue;
          for (int32_t j = 0; j < H.ActiveRows; ++j)
            EXPECT_NEAR(H.Blocks[size_t(pk)][size_t(j)][size_t(pl)], (h == g && j == i) ? 1.0 : 0.0,
                        1e-14);
        }
      }
    // Dependent values from arbitrary independent ones satisfy the original
    // equations for every right-hand side.
    for (size_t k = 0; k < 2; ++k)
      for (int r = 0; r < 3; ++r)
        for (size_t l = 0; l < 3; ++l) f.sol[k][size_t(r)][l] = 0.3 * double(l + 1) - double(k) + r;
    BackSubstituteTreeConstraints(f.S);
    for (int r = 0; r < 3; ++r) EXPECT_LT(f.Residual(orig, r), 1e-13) << "rhs " << r;
    // The independent values are kept.
    const std::vector<std::pair<int32_t, int32_t>> pv = got;
    for (size_t k = 0; k < 2; ++k)
      for (int32_t l = 0; l < 3; ++l)
        if (std::find(pv.begin(), pv.end(), std::make_pair(int32_t(k), l)) == pv.end()) {
          EXPECT_EQ(f.sol[k][0][size_t(l)], 0.3 * double(l + 1) - double(k));
        }
  }
}

TEST(EliminateTreeConstraints, PivotCandidatesTable) {
  RhsCountGuard guard(1);
  struct Case {
    const char* what;
    Rows m0, m1;
    std::vector<int32_t> fixed0;
    bool best;
    int32_t active;
    std::pair<int32_t, int32_t> pivot;
  };
  const Case cases[] = {
      {"largest entry fixed: next one taken", {{0.0, 5.0, 2.0}}, {}, {0, 1, 0}, true, 1, {0, 2}},
      {"exactly 1e-5 is no pivot", {{1e-5, 0.0, 0.0}}, {}, {}, true, 0, {-1, -1}},
      {"only candidate fixed: redundant", {{0.0, 3.0, 0.0}}, {}, {0, 1, 0}, false, 0, {-1, -1}},
      {"tie across members, best pivot: earlier member",
       {{0.0, 2.0, 0.0}},
       {{2.0, 0.0, 0.0}},
       {},
       true,
       1,
       {0, 1}},
      {"tie across members, first member",
       {{0.0, 2.0, 0.0}},
       {{2.0, 0.0, 0.0}},
       {},
       false,
       1,
       {0, 1}},
      {"small first member: later larger wins",
       {{0.0, 1e-6, 0.0}},
       {{0.0, 0.0, 2.0}},
       {},
       false,
       1,
       {1, 2}},
  };
  for (const Case& c : cases) {
    Fixture f({3, 3});
    if (!c.fixed0.empty()) f.fix[0] = c.fixed0;
    f.S.Members[0].Fixation = f.fix[0].data();
    f.Group({c.m0, c.m1}, {1.0});
    if (c.best)
      EliminateTreeConstraintsBestPivot(f.S, nullptr, true);
    else
      EliminateTreeConstraints(f.S, nullptr, true);
    const TConstraintGroup& G = f.S.Groups[0];
    EXPECT_EQ(G.ActiveRows, c.active) << c.what;
    EXPECT_EQ(G.DependentRows, 1 - c.active) << c.what;
    if (c.active == 1) {
      EXPECT_EQ(G.Pivots[0], c.pivot) << c.what;
    }
  }
}

TEST(EliminateTreeConstraints, RedundantRowsLeaveTheActiveSet) {
  RhsCountGuard guard(2);
  // A loop closed twice: rows 1 and 3 repeat rows 0 and 2 (scaled). Row 1
  // is found redundant and exchanged with the last row; row 3 takes its
  // place and becomes a pivot row, which leaves row 2 redundant in turn. The
  // permutation says where each equation went.
  Fixture f({3});
  f.Group({{{1.0, 2.0, 0.0}, {2.0, 4.0, 0.0}, {0.0, 1.0, 1.0}, {0.0, -3.0, -3.0}}},
          {0.5, 1.0, 0.25, -0.75});
  const TConstraintSystem orig = f.S;
  EliminateTreeConstraintsBestPivot(f.S, nullptr, false);
  const TConstraintGroup& G = f.S.Groups[0];
  EXPECT_EQ(G.ActiveRows, 2);
  EXPECT_EQ(G.DependentRows, 2);
  EXPECT_EQ(G.Permutation, (std::vector<int32_t>{0, 3, 2, 1}));
  // The redundant rows are zero after elimination; so are their right-hand
  // sides, the equations being consistent.
  for (int32_t i = 2; i < 4; ++i) {
    for (double v : G.Blocks[0][size_t(i)]) EXPECT_NEAR(v, 0.0, 1e-14);
    EXPECT_NEAR(G.Rhs[0][size_t(i)], 0.0, 1e-14);
  }
  f.sol[0][0] = {0.0, 0.0, 0.7};
  f.sol[0][1] = {0.0, 0.0, -0.2};
  BackSubstituteTreeConstraints(f.S);
  EXPECT_LT(f.Residual(orig, 0), 1e-14);
  EXPECT_LT(f.Residual(orig, 1), 1e-14);
}

TEST(EliminateTreeConstraints, FillInAndGroupsBeforeTheCurrentOne) {
  RhsCountGuard guard(1);
  // Group 0 couples both members; group 1 has a block for member 0 only.
  // Group 0's pivot (member 0, coordinate 0) is eliminated from group 1,
  // which creates group 1's block for member 1 with the fill-in only.
  for (bool all : {false, true}) {
    Fixture f({2, 2});
    f.Group({{{1.0, 0.5}}, {{0.0, 1.0}}}, {0.2});
    f.Group({{{3.0, 0.0}}, {}}, {0.0});
    const TConstraintSystem orig = f.S;
    EliminateTreeConstraints(f.S, nullptr, all);
    const TConstraintGroup& G0 = f.S.Groups[0];
    const TConstraintGroup& G1 = f.S.Groups[1];
    // Group 1's row becomes (0, -1.5 | 0, -3), rhs -0.6; pivot coordinate 1
    // of member 0, normalised by -1.5.
    EXPECT_EQ(G1.Pivots[0], std::make_pair(0, 1));
    ASSERT_TRUE(G1.HasBlock(1));
    EXPECT_NEAR(G1.Blocks[1][0][0], 0.0, 1e-15);
    EXPECT_NEAR(G1.Blocks[1][0][1], 2.0, 1e-15);
    EXPECT_NEAR(G1.Rhs[0][0], 0.4, 1e-15);
    // With AllGroups false group 0 keeps the column of group 1's pivot;
    // with AllGroups true it is eliminated there.
    EXPECT_NEAR(G0.Blocks[0][0][1], all ? 0.0 : 0.5, 1e-15) << all;
    EXPECT_NEAR(G0.Blocks[1][0][1], all ? 0.0 : 1.0, 1e-15) << all;
    f.sol[1][0] = {0.3, -0.8};
    BackSubstituteTreeConstraints(f.S);
    EXPECT_LT(f.Residual(orig, 0), 1e-14) << all;
  }
}

TEST(EliminateTreeConstraints, TransformMapsOriginalRowsToReducedOnes) {
  RhsCountGuard guard(1);
  const bool old = ComputeCutReactions;
  ComputeCutReactions = true;
  Fixture f({3, 2});
  f.Group({{{1.0, 2.0, 0.5}, {2.0, 4.0, 1.0}}, {{0.0, 1.0}, {0.0, 2.0}}}, {0.1, 0.2});
  f.Group({{{0.0, 1.0, 0.0}}, {{3.0, 0.0}}}, {-0.3});
  const TConstraintSystem orig = f.S;
  const size_t n = 3;
  TTransform T(n, std::vector<double>(n, 0.0));
  for (size_t i = 0; i < n; ++i) T[i][i] = 1;
  EliminateTreeConstraints(f.S, &T, true);
  ComputeCutReactions = old;
  EXPECT_EQ(f.S.TotalActiveRows(), 2);
  // Row i of the reduced active system is sum_e T[i][e] * original row o[e]:
  // the redundant equation (group 0's second) moved to the end, so the
  // columns follow the equations in the order 0, 2, 1.
  const size_t o[3] = {0, 2, 1};
  std::vector<std::pair<size_t, int32_t>> eq;  // global equation -> (group, row)
  for (size_t h = 0; h < 2; ++h)
    for (int32_t j = 0; j < orig.Groups[h].RowCount; ++j) eq.emplace_back(h, j);
  size_t row = 0;
  for (size_t g = 0; g < 2; ++g)
    for (int32_t i = 0; i < f.S.Groups[g].ActiveRows; ++i, ++row)
      for (size_t k = 0; k < 2; ++k)
        for (size_t l = 0; l < size_t(f.S.Members[k].CoordCount); ++l) {
          double s = 0;
          for (size_t e = 0; e < n; ++e) {
            const auto [h, j] = eq[o[e]];
            if (orig.Groups[h].HasBlock(k)) s += T[row][e] * orig.Groups[h].Blocks[k][size_t(j)][l];
          }
          const TConstraintGroup& G = f.S.Groups[g];
          const double want = G.HasBlock(k) ? G.Blocks[k][size_t(i)][l] : 0.0;
          EXPECT_NEAR(s, want, 1e-14) << "row " << row << " member " << k << " coord " << l;
        }
}

}  // namespace
