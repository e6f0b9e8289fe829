/*
 * Solves one Newton step of a tree with constraint rows by block elimination.
 * EvaluateConstrainedTree must run first, since it fills the matrix, the right-hand sides and the
 * constraint groups that NewtonCorrect then reads. NewtonCorrect factors the tree matrix in place,
 * carries constraint rows and right-hand sides through the forward pass, solves a small dense
 * system for the multipliers, and only then runs the backward pass. The symmetric and the LU
 * branch follow the same stages and share the vectors y (right-hand side, then solution) and b
 * (reduced right-hand side, then multipliers).
 */
#include "sim/solvers/NewtonCorrect.h"

#include <algorithm>
#include <cmath>

#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/MassMatrixSolvers.h"
#include "sim/solvers/RunCodes.h"

namespace {

// Diagonals of this size or less are not divided by. The Cholesky factor leaves 0 on the diagonal
// of a singular column, so without this test the substitutions would produce infinities.
constexpr double TinyPivot = 1e-12;

// One eliminated constraint row with the range of its non-zeros.
struct TElimRow {
  // Full length N with zeros outside first..last, so another row's indices can be looked up in it
  // directly.
  std::vector<double> v;
  int32_t first = 0, last = -1;
  std::vector<int32_t> nz;
  // Must run after v, first and last are final, because the dot products and updates visit only
  // nz. The initial last = -1 leaves nz empty for a row that received no element.
  void Index() {
    nz.clear();
    for (int32_t i = first; i <= last; ++i)
      if (v[size_t(i)] != 0) nz.push_back(i);
  }
};

double Dot(const TElimRow& a, const double* y) {
  double s = 0;
  for (int32_t i : a.nz) s += a.v[size_t(i)] * y[i];
  return s;
}

// Rows whose ranges do not overlap give 0 without a loop; otherwise the non-zeros of a drive the
// sum.
double Dot(const TElimRow& a, const TElimRow& b) {
  if (a.nz.empty() || b.nz.empty() || a.last < b.first || b.last < a.first) return 0;
  double s = 0;
  for (int32_t i : a.nz) s += a.v[size_t(i)] * b.v[size_t(i)];
  return s;
}

// Keeps the first code: a singular tree matrix is not masked by a constraint failure that follows
// from it.
void SetCode(TTreeStepState& S, int32_t Code) {
  if (S.RunCode == 0) S.RunCode = Code;
}

}  // namespace

bool EvaluateConstrainedTree(TTreeView& T, double Heff, TTreeStepState& S, TConstraintSystem& C,
                             const TNewtonCallbacks& CB) {
  if (S.ClearForces) S.ClearForces(T);
  ++S.Evaluations;
  if (S.Method == MethodBDF || S.Method == MethodABM) {
    // First-order BDF halves the squared factor: Heff = 0.01 gives 5e-5 instead of 1e-4. Methods
    // other than these two keep the factors already in S, and the Heff argument is not used for
    // them.
    S.Heff2 = (S.Method == MethodBDF && T.Order == 1) ? Heff * Heff / 2 : Heff * Heff;
    S.Heff = Heff;
  }
  if (S.Evaluate) S.Evaluate(T, S);
  // Nothing has been prepared yet, so this exit needs no release, unlike the one after
  // PrepareConstraints.
  if (S.RunCode != 0) return false;
  C.Groups.clear();
  if (CB.PrepareConstraints) CB.PrepareConstraints(T, C, S);
  if (S.RunCode != 0) {
    if (CB.ReleaseConstraints) CB.ReleaseConstraints(T);
    return false;
  }
  AssembleTreeMatrix(T, S.Jacobian, S.JointCoupling);
  BuildNewtonRightHandSides(T, S.Heff, S.Heff2);
  return true;
}

void NewtonCorrect(TTreeView& T, double Heff, TTreeStepState& S, TConstraintSystem& C,
                   const TNewtonCallbacks& CB, TNewtonFlags& Flags) {
  if (!CB.CountBlocks || CB.CountBlocks() == 0) {
    TreeStepSolve(T, Heff, S);
    return;
  }
  Flags = TNewtonFlags{};
  if (!EvaluateConstrainedTree(T, Heff, S, C, CB)) return;

  const int32_t N = T.N;
  // The same clamp as in the matrix solvers, so they process exactly the vectors set in t below.
  const int32_t nrhs = std::clamp(RhsCount, 1, 3);
  // The constraint rows over the tree's Newton variables, group after group.
  std::vector<std::vector<double>> c;
  std::vector<std::array<double, 3>> g;
  for (const TConstraintGroup& G : C.Groups)
    for (int32_t i = 0; i < G.RowCount; ++i) {
      std::vector<double>& row = c.emplace_back(size_t(N), 0.0);
      for (size_t k = 0; k < T.Members.size() && k < G.Blocks.size(); ++k) {
        if (!G.HasBlock(k)) continue;
        const TTreeMemberView& m = T.Members[k];
        const std::vector<double>& b = G.Blocks[k][size_t(i)];
        // Moves a member's local column to its tree column: with Offset 6, local column 2 lands in
        // column 8. Members without a block, and columns beyond the block's width, stay zero.
        for (int32_t j = 0; j < m.Rows && size_t(j) < b.size(); ++j)
          row[size_t(m.Offset + j)] = b[size_t(j)];
      }
      g.push_back({G.Rhs[0][size_t(i)], G.Rhs[1][size_t(i)], G.Rhs[2][size_t(i)]});
    }
  const int32_t M = int32_t(c.size());
  std::vector<TElimRow> w(static_cast<size_t>(M)), z;
  std::vector<std::vector<double>> y(static_cast<size_t>(nrhs),
                                     std::vector<double>(static_cast<size_t>(N)));
  // The substitutions overwrite y, so T.Rhs keeps its values.
  for (int32_t l = 0; l < nrhs; ++l) std::copy(T.Rhs[l], T.Rhs[l] + N, y[size_t(l)].begin());
  std::vector<double> Sdata(size_t(M) * size_t(M), 0.0);
  std::vector<double*> Srows(static_cast<size_t>(M));
  for (int32_t r = 0; r < M; ++r) Srows[size_t(r)] = Sdata.data() + size_t(r) * size_t(M);
  std::vector<std::vector<double>> b(3, std::vector<double>(size_t(M), 0.0));
  double** A = T.A;

  auto firstNonZero = [&](const std::vector<double>& v) {
    int32_t f = 0;
    while (f < N && v[size_t(f)] == 0) ++f;
    // N for an all-zero row, which skips the elimination loop and leaves the row empty.
    return f;
  };

  if (T.Symmetric) {
    int32_t status = 0;
    ProfileCholeskyFactor(A, N, status, T.Profile);
    if (status != SolverStatusOk) {
      SetCode(S, RunCodeSingularMatrix);
      Flags.FactorFailed = true;
    }
    // The smallest row-profile start from p on: a row w whose last non-zero
    // lies before it stays zero from p on.
    std::vector<int32_t> minStart(size_t(N) + 1, N);
    for (int32_t p = N - 1; p >= 0; --p)
      minStart[size_t(p)] = std::min(minStart[size_t(p) + 1], T.Profile[p]);
    // Forward substitution L w = c for each row. With L rows (2), (1, 3) and c = (4, 5): w0 = 4 /
    // 2 = 2, w1 = (5 - 1 * 2) / 3 = 1.
    for (int32_t r = 0; r < M; ++r) {
      const std::vector<double>& cr = c[size_t(r)];
      TElimRow& wr = w[size_t(r)];
      wr.v.assign(size_t(N), 0.0);
      int32_t lastC = N - 1;
      while (lastC >= 0 && cr[size_t(lastC)] == 0) --lastC;
      bool any = false;
      for (int32_t p = firstNonZero(cr); p < N; ++p) {
        // Past the last non-zero of c only fill from earlier elements can occur. With Profile = 0,
        // 0, 2, 2 and c non-zero in column 0 only, fill can reach column 1, and the loop stops at
        // p = 2 because minStart[2] = 2 lies beyond last.
        if (p > lastC && (!any || wr.last < minStart[size_t(p)])) break;
        double s = cr[size_t(p)];
        if (any)
          for (int32_t j = std::max(T.Profile[p], wr.first); j <= std::min(wr.last, p - 1); ++j)
            s -= A[p][j] * wr.v[size_t(j)];
        if (s == 0) continue;
        if (std::fabs(A[p][p]) > TinyPivot) s /= A[p][p];
        wr.v[size_t(p)] = s;
        if (!any) wr.first = p;
        wr.last = p;
        any = true;
      }
      wr.Index();
      // An empty row would put a zero row and column into the Schur matrix, so that system is not
      // solved at all.
      if (wr.nz.empty()) {
        SetCode(S, RunCodeConstraintSingular);
        Flags.ConstraintFailed = true;
      }
    }
    // Forward substitution L y = r; the reduced right-hand side is then g + w . y, which equals g
    // + C A^-1 r.
    for (int32_t l = 0; l < nrhs; ++l) {
      double* yl = y[size_t(l)].data();
      for (int32_t p = 0; p < N; ++p) {
        double s = yl[p];
        for (int32_t j = T.Profile[p]; j < p; ++j) s -= A[p][j] * yl[j];
        if (std::fabs(A[p][p]) > TinyPivot) s /= A[p][p];
        yl[p] = s;
      }
      for (int32_t r = 0; r < M; ++r)
        b[size_t(l)][size_t(r)] = g[size_t(r)][size_t(l)] + Dot(w[size_t(r)], yl);
    }
    // W W^T equals C A^-1 C^T because A = L L^T. The lower triangle is enough for the Cholesky
    // solve.
    for (int32_t r = 0; r < M; ++r)
      for (int32_t k = 0; k <= r; ++k) Srows[size_t(r)][k] = Dot(w[size_t(r)], w[size_t(k)]);
    if (!Flags.ConstraintFailed) {
      std::vector<int32_t> prof(static_cast<size_t>(M)), col(static_cast<size_t>(M));
      // Taken before the solve, which overwrites the matrix with its factor.
      RowProfile(Srows.data(), M, prof.data());
      RhsTriple t;
      for (int32_t l = 0; l < nrhs; ++l) t.V[l] = b[size_t(l)].data();
      int32_t st = 0;
      ProfileCholeskySolve(Srows.data(), t, M, st, prof.data(), col.data(), true);
      if (st != SolverStatusOk) {
        SetCode(S, RunCodeConstraintSingular);
        Flags.FactorFailed = true;
      }
    }
    // After a successful solve b holds the multipliers. Subtracting W^T lambda from y before the
    // backward pass L^T x = y spares a second forward pass.
    for (int32_t l = 0; l < nrhs; ++l) {
      double* yl = y[size_t(l)].data();
      for (int32_t r = 0; r < M; ++r) {
        const double lam = b[size_t(l)][size_t(r)];
        for (int32_t i : w[size_t(r)].nz) yl[i] -= lam * w[size_t(r)].v[size_t(i)];
      }
      for (int32_t i = N - 1; i >= 0; --i) {
        double s = yl[i];
        for (int32_t k = i + 1; k < N; ++k)
          if (T.Profile[k] <= i) s -= A[k][i] * yl[k];
        if (std::fabs(A[i][i]) > TinyPivot) s /= A[i][i];
        yl[i] = s;
      }
    }
  } else {
    // The column start of the upper part: the first row above the diagonal
    // holding a non-zero, else the column itself.
    std::vector<int32_t> colStart(static_cast<size_t>(N));
    for (int32_t i = 0; i < N; ++i) {
      int32_t k = 0;
      while (k < i && A[k][i] == 0) ++k;
      colStart[size_t(i)] = k;
    }
    int32_t status = 0;
    // colStart had to be read from the unfactored matrix. Afterwards A holds U with its diagonal,
    // and L below it with an implied unit diagonal.
    ProfileLUFactor(A, N, status, T.Profile, colStart.data());
    if (status != SolverStatusOk) {
      SetCode(S, RunCodeSingularMatrix);
      Flags.FactorFailed = true;
    }
    z.resize(size_t(M));
    for (int32_t r = 0; r < M; ++r) {
      const std::vector<double>& cr = c[size_t(r)];
      // Two eliminations per row: L w = c reads A by rows, U^T z = c reads it by columns. Only the
      // second divides, since L has a unit diagonal.
      for (bool lower : {true, false}) {
        TElimRow& e = lower ? w[size_t(r)] : z[size_t(r)];
        e.v.assign(size_t(N), 0.0);
        bool any = false;
        for (int32_t p = firstNonZero(cr); p < N; ++p) {
          double s = cr[size_t(p)];
          if (any) {
            const int32_t from = std::max(e.first, lower ? T.Profile[p] : colStart[size_t(p)]);
            for (int32_t j = from; j <= std::min(e.last, p - 1); ++j)
              s -= (lower ? A[p][j] : A[j][p]) * e.v[size_t(j)];
          }
          if (s == 0) continue;
          if (!lower && std::fabs(A[p][p]) > TinyPivot) s /= A[p][p];
          e.v[size_t(p)] = s;
          if (!any) e.first = p;
          e.last = p;
          any = true;
        }
        e.Index();
      }
      // Testing w is enough: the first non-zero of c enters it unchanged, so w is empty just when
      // c is all zero.
      if (w[size_t(r)].nz.empty()) {
        SetCode(S, RunCodeConstraintSingular);
        Flags.ConstraintFailed = true;
      }
    }
    for (int32_t l = 0; l < nrhs; ++l) {
      double* yl = y[size_t(l)].data();
      for (int32_t p = 0; p < N; ++p)
        for (int32_t j = T.Profile[p]; j < p; ++j) yl[p] -= A[p][j] * yl[j];
      for (int32_t r = 0; r < M; ++r)
        b[size_t(l)][size_t(r)] = g[size_t(r)][size_t(l)] + Dot(z[size_t(r)], yl);
    }
    // Here z . w gives c_r U^-1 L^-1 c_k^T, which is not symmetric in general, so all M by M
    // elements are formed.
    for (int32_t r = 0; r < M; ++r)
      for (int32_t k = 0; k < M; ++k) Srows[size_t(r)][k] = Dot(z[size_t(r)], w[size_t(k)]);
    if (!Flags.ConstraintFailed) {
      std::vector<int32_t> rs(static_cast<size_t>(M)), cs(static_cast<size_t>(M));
      RhsTriple t;
      for (int32_t l = 0; l < nrhs; ++l) t.V[l] = b[size_t(l)].data();
      int32_t st = 0;
      ProfileLUSolve(Srows.data(), t, M, st, rs.data(), cs.data());
      if (st != SolverStatusOk) {
        SetCode(S, RunCodeConstraintSingular);
        Flags.ConstraintFailed = true;
      }
    }
    for (int32_t l = 0; l < nrhs; ++l) {
      double* yl = y[size_t(l)].data();
      for (int32_t r = 0; r < M; ++r) {
        const double lam = b[size_t(l)][size_t(r)];
        for (int32_t i : w[size_t(r)].nz) yl[i] -= lam * w[size_t(r)].v[size_t(i)];
      }
      for (int32_t i = N - 1; i >= 0; --i) {
        double s = yl[i];
        for (int32_t p = i + 1; p < N; ++p) s -= A[i][p] * yl[p];
        // ProfileLUFactor stores 1 in place of a zero pivot, so the diagonal is not zero here.
        yl[i] = s / A[i][i];
      }
    }
  }

  for (TTreeMemberView& m : T.Members) {
    double* out[3] = {m.Dq, m.Dv, m.Acc};
    const int32_t n = std::min(m.Rows, m.StateLength);
    // Solutions 1, 2 and 3 go to Dq, Dv and Acc in that order; with fewer right-hand sides the
    // later arrays are not written here.
    for (int32_t l = 0; l < nrhs; ++l)
      std::copy(y[size_t(l)].begin() + m.Offset, y[size_t(l)].begin() + m.Offset + n, out[l]);
  }
  if (CB.Reactions && !Flags.ConstraintFailed) {
    std::vector<double> scale(static_cast<size_t>(M));
    // The last solved vector supplies the reactions. With one right-hand side, lambda = 0.002 and
    // Heff2 = 1e-4 give a scale of -20.
    const std::vector<double>& lam = b[size_t(nrhs - 1)];
    for (int32_t r = 0; r < M; ++r) {
      const double v = lam[size_t(r)];
      scale[size_t(r)] = nrhs == 1 ? -v / S.Heff2 : nrhs == 2 ? -v / S.Heff : -v;
    }
    CB.Reactions(scale);
  }
  // State entries beyond the member's rows have no equation in the tree system, so their
  // corrections are zeroed in all three arrays, whatever the number of right-hand sides.
  for (TTreeMemberView& m : T.Members)
    for (int32_t i = m.Rows; i < m.StateLength; ++i) m.Dq[i] = m.Dv[i] = m.Acc[i] = 0;
  if (CB.CorrectCutJoints) CB.CorrectCutJoints(T);
  if (CB.ReleaseConstraints) CB.ReleaseConstraints(T);
}
