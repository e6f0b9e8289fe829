/*
 * TreeStepSolve turns one evaluation of a subsystem tree into position and velocity corrections
 * and accelerations. With Jacobian terms it forms the right-hand sides, assembles one matrix for
 * the whole tree and solves that; otherwise it solves member by member. TakeStepSettings has to
 * fill the step state beforehand. Both ways overwrite the force vectors in F[1], so each solve
 * needs a fresh evaluation. The program-wide RhsCount sets how many of the three results are
 * produced.
 */
#include "sim/solvers/TreeStep.h"

#include <algorithm>
#include <utility>

#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/MassMatrixSolvers.h"
#include "sim/solvers/RunCodes.h"
#include "sim/solvers/RunState.h"

namespace {

// The first run code is kept, so a later singular block does not hide an earlier cause.
void SetSingularCode(TTreeStepState& S) {
  if (S.RunCode == 0) S.RunCode = RunCodeSingularMatrix;
  S.FactorFailed = true;
}

}  // namespace

void SymmetricTreeProfile(TTreeView& T) {
  // A member at Offset 6 with Profile[2] = 1 gives tree row 8 the start column 7.
  for (const TTreeMemberView& m : T.Members)
    for (int32_t i = 0; i < m.Rows; ++i) T.Profile[m.Offset + i] = m.Offset + m.Profile[i];
}

void UnsymmetricTreeProfile(TTreeView& T) {
  SymmetricTreeProfile(T);
  for (const TTreeMemberView& m : T.Members) {
    if (!m.CouplingStart) continue;
    for (int32_t i = 0; i < m.Rows; ++i) {
      int32_t& p = T.Profile[m.Offset + i];
      // The minimum can only widen a row: start 7 with coupling start 2 becomes 2, while coupling
      // start 9 leaves 7. Negative starts are cut to column 0.
      p = std::min(p, std::max(0, m.CouplingStart[i]));
    }
  }
}

void AssembleTreeMatrix(TTreeView& T, bool Jacobian,
                        const std::function<void(TTreeView&)>& Coupling) {
  const int32_t N = T.N;
  if (T.Symmetric) {
    for (int32_t i = 0; i < N; ++i) std::fill(T.A[i], T.A[i] + i + 1, 0.0);
    for (const TTreeMemberView& m : T.Members)
      for (int32_t i = 0; i < m.Rows; ++i)
        for (int32_t j = m.Profile[i]; j <= i; ++j) T.A[m.Offset + i][m.Offset + j] = m.B[i][j];
    // Coupling terms may lie left of a member's own block, so the profile is taken after they are
    // added. Without them the block profiles suffice.
    if (Jacobian) {
      if (Coupling) Coupling(T);
      RowProfile(T.A, N, T.Profile);
    } else {
      SymmetricTreeProfile(T);
    }
    return;
  }
  UnsymmetricTreeProfile(T);
  ColumnProfileFromRows(N, T.Profile, T.ColProfile);
  for (int32_t i = 0; i < N; ++i) std::fill(T.A[i], T.A[i] + N, 0.0);
  for (const TTreeMemberView& m : T.Members) {
    for (int32_t i = 0; i < m.Rows; ++i)
      for (int32_t j = m.Profile[i]; j <= i; ++j) T.A[m.Offset + i][m.Offset + j] = m.B[i][j];
    // The stored lower triangle is mirrored into the upper one: at Offset 6, B[3][1] goes to
    // A[9][7] above and to A[7][9] here. ColProfile[j] is the last row of column j, inclusive.
    for (int32_t j = 0; j < m.Rows; ++j)
      for (int32_t i = j + 1; i <= m.ColProfile[j]; ++i)
        T.A[m.Offset + j][m.Offset + i] = m.B[i][j];
  }
  if (Jacobian && Coupling) Coupling(T);
  // The copy has to be made before RefreshRowProfile changes the profile.
  if (T.SavedProfile) std::copy(T.Profile, T.Profile + N, T.SavedProfile);
  RefreshRowProfile(T.A, N, T.Profile);
}

// The system solved is B z = F + B R, hence z = R + B^-1 F, the same form the member-wise solve
// computes directly.
void BuildNewtonRightHandSides(TTreeView& T, double Heff, double Heff2) {
  const int32_t mode = std::clamp(RhsCount, 1, 3);
  for (TTreeMemberView& m : T.Members) {
    for (int32_t j = 0; j < m.Rows; ++j) {
      // F[1] is both source and target, so its value is saved first. With Heff 0.01, Heff2 0.0001
      // and a force of 5, F becomes -0.0005, -0.05 and -5.
      const double f2 = m.F[1][j];
      if (mode == 3) m.F[2][j] = -f2;
      m.F[0][j] = -Heff2 * f2;
      if (mode >= 2) m.F[1][j] = -Heff * f2;
    }
    for (int32_t l = 0; l < mode; ++l) {
      const double* R = m.R[l];
      double* r = T.Rhs[l] + m.Offset;
      for (int32_t j = 0; j < m.Rows; ++j) {
        double s = m.F[l][j];
        // B is symmetric but stored as its lower triangle: this loop takes row j up to the
        // diagonal, the next takes the rest from column j below it.
        for (int32_t c = m.Profile[j]; c <= j; ++c) s += m.B[j][c] * R[c];
        for (int32_t i = j + 1; i <= m.ColProfile[j]; ++i) s += m.B[i][j] * R[i];
        r[j] = s;
      }
    }
  }
}

// FactorFailed and the evaluation count carry over from earlier solves.
void TakeStepSettings(TTreeStepState& S) {
  S.Method = IntegrationSettings.Method;
  S.Jacobian = IntegrationSettings.Jacobian;
  S.Heff = RunState.Heff;
  S.Heff2 = RunState.Heff2;
  S.RunCode = 0;
}

void TreeStepSolve(TTreeView& T, double x, TTreeStepState& S) {
  if (S.ClearForces) S.ClearForces(T);
  ++S.Evaluations;
  if (S.Method == MethodBDF || S.Method == MethodABM) {
    // The factors must be set before Evaluate, which receives S. For x = 0.01, first-order BDF
    // gives Heff2 = 0.00005, the other cases here 0.0001.
    S.Heff2 = (S.Method == MethodBDF && T.Order == 1) ? x * x / 2 : x * x;
    S.Heff = x;
  }
  if (S.Evaluate) S.Evaluate(T, S);
  if (S.RunCode != 0) return;

  // A single articulated member sends the whole tree down the member-wise path, even with the
  // Jacobian switch on.
  const bool Articulated = std::any_of(T.Members.begin(), T.Members.end(),
                                       [](const TTreeMemberView& m) { return m.Articulated; });
  if (S.Jacobian && !Articulated) {
    if (S.JointMatrices) S.JointMatrices(T);
    BuildNewtonRightHandSides(T, S.Heff, S.Heff2);
    AssembleTreeMatrix(T, true, S.JointCoupling);
    RhsTriple rhs;
    for (int32_t l = 0; l < 3; ++l) rhs.V[l] = T.Rhs[l];
    int32_t status = 0;
    if (T.Symmetric) {
      ProfileCholeskySolve(T.A, rhs, T.N, status, T.Profile, T.ColProfile, true);
    } else {
      if (T.WorkColumns.size() < size_t(std::max(T.N, 1))) T.WorkColumns.resize(size_t(T.N));
      ProfileLUSolve(T.A, rhs, T.N, status, T.Profile, T.WorkColumns.data());
    }
    if (status != SolverStatusOk) {
      SetSingularCode(S);  // the right-hand sides are unsolved: nothing to hand out
      return;
    }
    const int32_t count = std::clamp(RhsCount, 1, 3);
    for (TTreeMemberView& m : T.Members) {
      double* out[3] = {m.Dq, m.Dv, m.Acc};
      const int32_t n = std::min(m.Rows, m.StateLength);
      // With RhsCount 1 only Dq is written; Dv and Acc keep their former values.
      for (int32_t l = 0; l < count; ++l)
        std::copy(T.Rhs[l] + m.Offset, T.Rhs[l] + m.Offset + n, out[l]);
    }
    return;
  }

  // Without Jacobian terms each member's mass matrix is solved on its own
  // for its force vector, once; the corrections follow from that one solve.
  const int32_t s = std::clamp(RhsCount, 1, 3);
  // The solver is to handle one right-hand side per member. Failures in the loop use continue, not
  // return, so that the count is restored at the end.
  RhsCount = 1;
  if (T.WorkColumns.size() < size_t(std::max(T.N, 1)))
    T.WorkColumns.resize(size_t(std::max(T.N, 1)));
  int32_t* colProfile = T.WorkColumns.data();
  for (size_t k = 0; k < T.Members.size(); ++k) {
    TTreeMemberView& m = T.Members[k];
    if (m.Articulated) {
      std::vector<double>& a = T.WorkAccelerations;
      if (a.size() < size_t(std::max(m.CoordCount, 0))) a.resize(size_t(m.CoordCount));
      // The buffer may be longer than this member needs. Without a callback the zeros remain, and
      // the corrections reduce to R.
      std::fill(a.begin(), a.begin() + std::max(m.CoordCount, 0), 0.0);
      const int32_t code =
          S.ArticulatedAccelerations ? S.ArticulatedAccelerations(T, k, a.data()) : 0;
      if (code != 0) {
        if (S.RunCode == 0) S.RunCode = code;
        S.FactorFailed = true;
        continue;
      }
      for (int32_t i = m.CoordCount; i < m.StateLength; ++i) m.Dq[i] = m.Dv[i] = m.Acc[i] = 0;
      for (int32_t i = 0; i < m.CoordCount; ++i) {
        m.Dq[i] = m.R[0][i] + a[size_t(i)] * S.Heff2;
        if (s > 1) m.Dv[i] = m.R[1][i] + x * a[size_t(i)];
        if (s == 3) m.Acc[i] = a[size_t(i)];
      }
      continue;
    }
    for (int32_t i = m.CoordCount; i < m.StateLength; ++i) m.Dq[i] = m.Dv[i] = m.Acc[i] = 0;
    RhsTriple rhs;
    // The solve works in place, so F[1] then holds y = B^-1 F2 and no longer the force.
    rhs.V[0] = m.F[1];
    rhs.V[1] = m.F[0];
    int32_t status = 0;
    ProfileCholeskySolve(m.B, rhs, m.CoordCount, status, m.Profile, colProfile, true);
    if (status != SolverStatusOk) {
      SetSingularCode(S);
      continue;
    }
    const double* y = rhs.V[0];
    for (int32_t i = 0; i < m.CoordCount; ++i) {
      // The acceleration is -y, hence the minus: R = 0.002, y = 5 and Heff2 = 0.0001 give 0.0015.
      m.Dq[i] = m.R[0][i] - y[i] * S.Heff2;
      if (s > 1) m.Dv[i] = m.R[1][i] - x * y[i];
      if (s == 3) m.Acc[i] = -y[i];
    }
  }
  RhsCount = s;
}
