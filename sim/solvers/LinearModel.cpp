#include "sim/solvers/LinearModel.h"

#include <cmath>
#include <utility>

#include "sim/errors/ErrorCodes.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/RunState.h"

bool GearStartPending = false;

namespace {

constexpr int32_t CodeDiverged = 53;

bool HasDependents(const TLinearModel& M) { return !M.SparseRows.empty() || !M.DenseRows.empty(); }

template <class F>
void ForIndependent(const TLinearModel& M, F Body) {
  if (M.Independent.empty()) {
    for (int32_t i = 0; i < M.NewtonLength; ++i) Body(size_t(i));
  } else {
    for (int32_t i : M.Independent) Body(size_t(i));
  }
}

// Splits StartTime..EndTime into substeps of Step (the last one the
// remainder, negative when the count was rounded up) and runs Body(t, d) on
// each; a substep of 1e-10 or less is skipped (and counted in the local time
// only when CountSkipped). Body returns false to abort; the model time then
// stays where Body left it.
template <class F>
void Substeps(double StartTime, double EndTime, double Step, bool CountSkipped, F Body) {
  const double D = EndTime - StartTime;
  double h = std::fabs(Step);
  if (D < 0) h = -h;
  const int64_t N = h == 0 ? 1 : int64_t(std::nearbyint(D / h)) + 1;
  double t = StartTime;
  for (int64_t k = 1; k <= N; ++k) {
    const double d = k < N ? h : D - double(N - 1) * h;
    if (std::fabs(d) <= 1e-10) {
      if (CountSkipped) t += d;
      continue;
    }
    if (!Body(t, d)) return;
    t += d;
  }
  RunState.t = t;
}

bool Evaluate(TLinearModel& M, int32_t Stage) {
  LinearModelAccelerations(M, Stage);
  return RunCode <= 0;
}

// The divergence test: the sum of |q| + |v| + |a| over the coordinates.
bool Diverged(const TLinearModel& M) {
  long double s = 0;
  for (int32_t i = 0; i < M.CoordCount; ++i)
    s += std::fabs((long double)M.Q[size_t(i)]) + std::fabs((long double)M.V[size_t(i)]) +
         std::fabs((long double)M.A[size_t(i)]);
  return !(s <= 1e30L);
}

}  // namespace

void TLinearModel::Resize(int32_t Count, int32_t Rows) {
  StateLength = Count;
  NewtonLength = Rows;
  if (CoordCount == 0) CoordCount = Rows;
  for (auto* v : {&Q, &V, &A, &Qp, &Vp, &PosAcc, &VelAcc, &P0q, &P0v, &P1q, &P1v, &F})
    v->assign(size_t(Count), 0.0);
  InverseMass.assign(size_t(Rows) * size_t(Rows), 0.0);
}

void FillDependentCoordinates(const TLinearModel& M, double* X, double* V, double* A) {
  for (const TLinearModel::TSparseRow& r : M.SparseRows) {
    double sx = 0, sv = 0, sa = 0;
    for (size_t l = 0; l < r.Index.size(); ++l) {
      sx += r.Coef[l] * X[r.Index[l]];
      sv += r.Coef[l] * V[r.Index[l]];
      if (A) sa += r.Coef[l] * A[r.Index[l]];
    }
    X[r.Dependent] = -sx;
    V[r.Dependent] = -sv;
    if (A) A[r.Dependent] = -sa;
  }
  const int32_t m = M.NewtonLength;
  for (size_t k = 0; k < M.DenseRows.size(); ++k) {
    const std::vector<double>& D = M.DenseRows[k];
    double sx = 0, sv = 0, sa = 0;
    for (int32_t r = 0; r < m; ++r) {
      sx += D[size_t(r)] * X[r];
      sv += D[size_t(r)] * V[r];
      if (A) sa += D[size_t(r)] * A[r];
    }
    X[size_t(m) + k] = -sx;
    V[size_t(m) + k] = -sv;
    if (A) A[size_t(m) + k] = -sa;
  }
}

void LinearModelAccelerations(TLinearModel& M, int32_t Stage) {
  ++RunState.Evaluations;
  if (Stage > 1) FillDependentCoordinates(M, M.Qp.data(), M.Vp.data(), nullptr);
  std::fill(M.F.begin(), M.F.end(), 0.0);
  if (M.Forces) M.Forces(RunState.t, M.Qp.data(), M.Vp.data(), M.F.data());
  const size_t m = size_t(M.NewtonLength);
  for (size_t i = 0; i < m; ++i) {
    double s = 0;
    const double* row = M.InverseMass.data() + i * m;
    for (size_t j = 0; j < m; ++j) s += row[j] * M.F[j];
    M.A[i] = -s;
  }
}

void AdvanceRungeKutta4(TLinearModel& M, double StartTime, double EndTime, double Step) {
  static constexpr double c[4] = {0, 0.5, 0.5, 1}, b[4] = {1, 2, 2, 1};
  // Force laws with internal state read the current step.
  RunState.StepTaken = std::fabs(Step);
  Substeps(StartTime, EndTime, Step, false, [&](double t, double d) {
    M.Qp = M.Q;
    M.Vp = M.V;
    M.PosAcc = M.Q;
    M.VelAcc = M.V;
    for (int32_t j = 0; j < 4; ++j) {
      if (j > 0) {
        const double g = d * c[j];
        ForIndependent(M, [&](size_t i) {
          M.Qp[i] = M.Q[i] + g * M.Vp[i];
          M.Vp[i] = M.V[i] + g * M.A[i];
        });
      }
      RunState.t = t + c[j] * d;
      if (!Evaluate(M, j + 1)) return false;
      ForIndependent(M, [&](size_t i) {
        M.PosAcc[i] += ((d * M.Vp[i]) / 6) * b[j];
        M.VelAcc[i] += ((d * M.A[i]) / 6) * b[j];
      });
    }
    if (HasDependents(M)) FillDependentCoordinates(M, M.PosAcc.data(), M.VelAcc.data(), M.A.data());
    M.Q = M.PosAcc;
    M.V = M.VelAcc;
    // An explicit method on a stiff model grows without bound: divergence,
    // as Gear 2 reports it.
    if (Diverged(M)) {
      SetRunCode(CodeDiverged);
      return false;
    }
    return true;
  });
}

void AdvanceHalfStep(TLinearModel& M, double StartTime, double EndTime, double Step) {
  RunState.StepTaken = std::fabs(Step);
  Substeps(StartTime, EndTime, Step, true, [&](double t, double d) {
    M.Qp = M.Q;
    M.Vp = M.V;
    RunState.Heff = d / 2;
    if (!Evaluate(M, 1)) return false;
    ForIndependent(M, [&](size_t i) {
      M.Qp[i] = M.Q[i] + d * M.Vp[i];
      M.Vp[i] = M.V[i] + d * M.A[i];
    });
    M.VelAcc = M.A;
    RunState.t = t + d;
    if (!Evaluate(M, 2)) return false;
    ForIndependent(M, [&](size_t i) {
      M.Q[i] = M.Qp[i] + (d / 2) * (M.Vp[i] - M.V[i]);
      M.V[i] = M.Vp[i] + (d / 2) * (M.A[i] - M.VelAcc[i]);
    });
    if (HasDependents(M)) FillDependentCoordinates(M, M.Q.data(), M.V.data(), M.A.data());
    return true;
  });
}

void AdvanceGear2(TLinearModel& M, double StartTime, double EndTime, double Step) {
  RunState.StepTaken = std::fabs(Step);
  Substeps(StartTime, EndTime, Step, false, [&](double t, double d) {
    if (GearStartPending) {
      IntegrationSettings.Method = MethodGear2Start;
      M.P0q = M.Q;
      M.P0v = M.V;
      const double h = std::fabs(Step) * (d < 0 ? -1 : 1);
      AdvanceHalfStep(M, t, t + h, h / 2);
      IntegrationSettings.Method = MethodGear2;
      RunState.StepTaken = std::fabs(Step);
      if (RunCode > 0) return false;
      GearStartPending = false;
      return true;
    }
    M.P1q = M.Q;
    M.P1v = M.V;
    ForIndependent(M, [&](size_t i) {
      M.Qp[i] = 2 * M.P1q[i] - M.P0q[i];
      M.Vp[i] = 2 * M.P1v[i] - M.P0v[i];
    });
    RunState.t = t + d;
    RunState.Heff = 2.0 / 3 * d;
    if (!Evaluate(M, 2)) return false;
    ForIndependent(M, [&](size_t i) {
      M.V[i] = M.Vp[i] + 2.0 / 3 * (d * M.A[i] + M.P0v[i] - M.P1v[i]);
      M.Q[i] = M.Qp[i] + 2.0 / 3 * (d * M.V[i] + M.P0q[i] - M.P1q[i]);
    });
    if (HasDependents(M)) FillDependentCoordinates(M, M.Q.data(), M.V.data(), M.A.data());
    if (Diverged(M)) {
      SetRunCode(CodeDiverged);
      return false;
    }
    std::swap(M.P0q, M.P1q);
    std::swap(M.P0v, M.P1v);
    return true;
  });
}
