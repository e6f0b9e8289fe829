/*
 * Solves the linear step equations of one tree whose coordinates are tied by constraint rows. The
 * elimination gives each active row one dependent coordinate, and the matrix and right-hand sides
 * are projected onto the remaining independent ones. The smaller dense system is solved there and
 * expanded back to all coordinates, so the corrections meet the active rows by construction.
 * Reactions, when wanted, come afterwards from what the unreduced equations leave over at the
 * dependent coordinates. Without constraint blocks the plain tree solve does the whole job.
 */
#include "sim/solvers/ConstrainedTreeStep.h"

#include <algorithm>
#include <utility>

#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/MassMatrixSolvers.h"
#include "sim/solvers/RunCodes.h"

void TreeStepSolveConstrained(TTreeView& T, double x, TTreeStepState& S, TConstraintSystem& C,
                              const TNewtonCallbacks& CB) {
  if (!CB.CountBlocks || CB.CountBlocks() == 0) {
    TreeStepSolve(T, x, S);
    return;
  }
  // ABM's corrector pass at two right-hand sides computes no reactions.
  const bool oldReactions = ComputeCutReactions;
  if (S.Method == MethodABM && RhsCount == 2) ComputeCutReactions = false;
  // Puts the global flag back on every way out, including the early return after a failed
  // evaluation.
  struct TRestore {
    bool v;
    ~TRestore() { ComputeCutReactions = v; }
  } restore{oldReactions};

  if (!EvaluateConstrainedTree(T, x, S, C, CB)) return;

  const int32_t N = T.N;
  // At most three, one for each output vector Dq, Dv and Acc; a count below 1 is solved as one.
  const int32_t nrhs = std::clamp(RhsCount, 1, 3);
  // A symmetric matrix is read from its lower triangle only: M(2, 5) returns A[5][2]. The indices
  // are copies, so the swap stays local.
  auto M = [&](int32_t i, int32_t j) {
    if (T.Symmetric && j > i) std::swap(i, j);
    return T.A[i][j];
  };
  // The tree index of member k's coordinate l.
  auto Index = [&](int32_t k, int32_t l) { return T.Members[size_t(k)].Offset + l; };

  const bool reactions = ComputeCutReactions && CB.Reactions;
  const int32_t L = C.TotalRows();
  TTransform transform;
  if (reactions) {
    transform.assign(size_t(L), std::vector<double>(size_t(L), 0.0));
    for (int32_t i = 0; i < L; ++i) transform[size_t(i)][size_t(i)] = 1;
  }
  EliminateTreeConstraints(C, reactions ? &transform : nullptr, true);

  // Active rows with their pivots as tree indices.
  struct TActive {
    size_t g;
    int32_t row, pivot;
  };
  std::vector<TActive> active;
  std::vector<bool> dependent(size_t(N), false);
  for (size_t g = 0; g < C.Groups.size(); ++g)
    for (int32_t i = 0; i < C.Groups[g].ActiveRows; ++i) {
      // A pivot is a member and a coordinate within it: coordinate 2 of a member at offset 6 is
      // tree index 8.
      const auto [pk, pl] = C.Groups[g].Pivots[size_t(i)];
      const int32_t p = Index(pk, pl);
      active.push_back({g, i, p});
      dependent[size_t(p)] = true;
    }
  std::vector<int32_t> ind;
  for (int32_t i = 0; i < N; ++i)
    if (!dependent[size_t(i)]) ind.push_back(i);
  // Zero when every coordinate is dependent; the solve is then skipped and the particular solution
  // is the whole answer.
  const int32_t m = int32_t(ind.size());
  // Row coefficient of active row a at tree index j.
  auto Coef = [&](const TActive& a, int32_t j) {
    const TConstraintGroup& G = C.Groups[a.g];
    for (size_t k = 0; k < T.Members.size(); ++k) {
      const TTreeMemberView& mv = T.Members[k];
      if (j < mv.Offset || j >= mv.Offset + mv.Rows) continue;
      return G.HasBlock(k) ? G.Blocks[k][size_t(a.row)][size_t(j - mv.Offset)] : 0.0;
    }
    return 0.0;
  };
  // Z: independent coordinate k -> all coordinates; dependent ones as minus
  // the block entries.
  std::vector<std::vector<double>> Z(size_t(N), std::vector<double>(size_t(m), 0.0));
  for (int32_t k = 0; k < m; ++k) Z[size_t(ind[size_t(k)])][size_t(k)] = 1;
  // Relies on fully eliminated rows: pivot entry 1 and no other row's pivot present, since neither
  // is read here. For x2 + 3 x0 + g = 0 with pivot 2 and g = 0.5, Z gets -3 and x_p gets -0.5, so
  // x0 = 1 gives x2 = -3.5.
  for (const TActive& a : active)
    for (int32_t k = 0; k < m; ++k) Z[size_t(a.pivot)][size_t(k)] = -Coef(a, ind[size_t(k)]);

  // Kept for the last right-hand side only, the one whose solution the reactions are formed from.
  std::vector<double> saved;
  if (reactions)
    for (const TActive& a : active) saved.push_back(T.Rhs[nrhs - 1][a.pivot]);

  // Particular solution x_p (dependent = -g), right-hand side r - M x_p,
  // reduced Z^T (r - M x_p), reduced matrix Z^T M Z.
  std::vector<std::vector<double>> xp(size_t(nrhs), std::vector<double>(size_t(N), 0.0));
  for (int32_t l = 0; l < nrhs; ++l)
    for (const TActive& a : active)
      xp[size_t(l)][size_t(a.pivot)] = -C.Groups[a.g].Rhs[size_t(l)][size_t(a.row)];
  std::vector<std::vector<double>> red(3, std::vector<double>(size_t(std::max(m, 1)), 0.0));
  for (int32_t l = 0; l < nrhs; ++l) {
    std::vector<double> r(T.Rhs[l], T.Rhs[l] + N);
    for (const TActive& a : active) {
      const double v = xp[size_t(l)][size_t(a.pivot)];
      if (v != 0)
        for (int32_t j = 0; j < N; ++j) r[size_t(j)] -= M(j, a.pivot) * v;
    }
    for (int32_t k = 0; k < m; ++k) {
      double s = 0;
      for (int32_t j = 0; j < N; ++j) s += Z[size_t(j)][size_t(k)] * r[size_t(j)];
      red[size_t(l)][size_t(k)] = s;
    }
  }
  // Forming M Z first costs about N*N*m + N*m*m products instead of N*N*m*m for the direct double
  // sum.
  std::vector<std::vector<double>> MZ(size_t(N), std::vector<double>(size_t(m), 0.0));
  for (int32_t i = 0; i < N; ++i)
    for (int32_t j = 0; j < N; ++j) {
      const double a = M(i, j);
      if (a == 0) continue;
      for (int32_t k = 0; k < m; ++k) MZ[size_t(i)][size_t(k)] += a * Z[size_t(j)][size_t(k)];
    }
  std::vector<double> Rdata(size_t(std::max(m, 1)) * size_t(std::max(m, 1)), 0.0);
  std::vector<double*> Rrows(size_t(std::max(m, 1)));
  for (int32_t i = 0; i < m; ++i) Rrows[size_t(i)] = Rdata.data() + size_t(i) * size_t(m);
  for (int32_t i = 0; i < m; ++i)
    for (int32_t j = 0; j < m; ++j) {
      // The upper entries stay zero in the symmetric case, which saves nearly half the products.
      if (T.Symmetric && j > i) continue;
      double s = 0;
      for (int32_t q = 0; q < N; ++q) s += Z[size_t(q)][size_t(i)] * MZ[size_t(q)][size_t(j)];
      Rrows[size_t(i)][j] = s;
    }
  if (m > 0) {
    RhsTriple t;
    // The solver works in place: after it, red holds the independent values y that the expansion
    // below reads.
    for (int32_t l = 0; l < nrhs; ++l) t.V[l] = red[size_t(l)].data();
    int32_t status = 0;
    std::vector<int32_t> p1(static_cast<size_t>(m)), p2(static_cast<size_t>(m));
    if (T.Symmetric) {
      RowProfile(Rrows.data(), m, p1.data());
      ProfileCholeskySolve(Rrows.data(), t, m, status, p1.data(), p2.data(), true);
    } else {
      ProfileLUSolve(Rrows.data(), t, m, status, p1.data(), p2.data());
    }
    // A failed factorization does not return: the flag marks it, an earlier run code is kept, and
    // the remaining steps still run.
    if (status != SolverStatusOk) {
      if (S.RunCode == 0) S.RunCode = RunCodeSingularMatrix;
      S.FactorFailed = true;
    }
  }
  // The full solutions: x = x_p + Z y.
  std::vector<std::vector<double>> sol(size_t(nrhs), std::vector<double>(size_t(N), 0.0));
  for (int32_t l = 0; l < nrhs; ++l)
    for (int32_t i = 0; i < N; ++i) {
      double s = xp[size_t(l)][size_t(i)];
      for (int32_t k = 0; k < m; ++k) s += Z[size_t(i)][size_t(k)] * red[size_t(l)][size_t(k)];
      sol[size_t(l)][size_t(i)] = s;
    }
  for (TTreeMemberView& mv : T.Members) {
    double* out[3] = {mv.Dq, mv.Dv, mv.Acc};
    // A member may have more rows than state entries or fewer; surplus rows are not copied, and
    // missing ones are zeroed near the end.
    const int32_t n = std::min(mv.Rows, mv.StateLength);
    for (int32_t l = 0; l < nrhs; ++l)
      std::copy(sol[size_t(l)].begin() + mv.Offset, sol[size_t(l)].begin() + mv.Offset + n, out[l]);
  }

  if (reactions) {
    // mu: the residual of the tree equations at the dependent coordinates;
    // lambda = T^T mu over the active rows, scaled to the reaction of each
    // original row.
    const std::vector<double>& v = sol[size_t(nrhs - 1)];
    std::vector<double> mu(active.size());
    for (size_t k = 0; k < active.size(); ++k) {
      double s = 0;
      for (int32_t j = 0; j < N; ++j) s += M(active[k].pivot, j) * v[size_t(j)];
      mu[k] = s - saved[k];
    }
    std::vector<double> lambda(size_t(L), 0.0);
    for (int32_t e = 0; e < L; ++e)
      for (size_t k = 0; k < active.size(); ++k)
        lambda[size_t(e)] += transform[k][size_t(e)] * mu[k];
    // The last solution is Dq, Dv or Acc depending on the count; dividing by heff^2, heff or 1
    // brings its multipliers to the same force scale.
    const double div = nrhs == 1 ? S.Heff2 : nrhs == 2 ? S.Heff : 1.0;
    // Original row e of group g sits at position t of the group.
    std::vector<double> scale(size_t(L), 0.0);
    // off advances by active rows and first by original rows: after a group of 3 rows with 2
    // active they are 2 and 3. Original rows that no active row maps to keep a reaction of 0.
    int32_t off = 0, first = 0;
    for (const TConstraintGroup& G : C.Groups) {
      for (int32_t t = 0; t < G.ActiveRows; ++t)
        scale[size_t(first + G.Permutation[size_t(t)])] = lambda[size_t(off + t)] / div;
      off += G.ActiveRows;
      first += G.RowCount;
    }
    CB.Reactions(scale);
  }
  for (TTreeMemberView& mv : T.Members)
    for (int32_t i = mv.Rows; i < mv.StateLength; ++i) mv.Dq[i] = mv.Dv[i] = mv.Acc[i] = 0;
  // Both callbacks come last because they get the tree with its corrections complete, zeroed tails
  // included.
  if (CB.CorrectCutJoints) CB.CorrectCutJoints(T);
  if (CB.ReleaseConstraints) CB.ReleaseConstraints(T);
}
