/*
 * Prepares a model with constant mass matrix and constraint rows, then steps it in time without
 * factorising anything again. PrepareLinearEquations fills the inverse or reduced matrices and the
 * dependent rows. The steppers then work on the same arrays of TLinearModel: they write a
 * prediction to Qp and Vp, get A from LinearModelAccelerations, combine the results for the
 * independent coordinates and fill in the dependent ones. Current time, step data and failure
 * codes pass through the global RunState and RunCode, and a positive run code ends a stepper
 * early.
 */
#include "sim/solvers/LinearModel.h"
#include "sim/solvers/RunCodes.h"

#include <cmath>
#include <utility>

#include "sim/errors/ErrorCodes.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/RunState.h"

bool GearStartPending = false;

namespace {

bool HasDependents(const TLinearModel& M) { return !M.SparseRows.empty() || !M.DenseRows.empty(); }

template <class F>
void ForIndependent(const TLinearModel& M, F Body) {
  // Without constraints the list is empty and the first m entries are all integrated, so an
  // emptied list changes which entries a stepper touches.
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
  // The count is rounded and one is added, so the last substep takes what is left. For D = 1, h =
  // 0.3 gives three steps of 0.3 and one of 0.1; h = 0.35 gives three of 0.35 and one of -0.05; h
  // = 0.25 gives four and a zero remainder that is skipped. A zero step runs the whole interval at
  // once.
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
  // Reached only when no substep aborted. A skipped remainder is missing from this time unless
  // CountSkipped is set.
  RunState.t = t;
}

bool Evaluate(TLinearModel& M, int32_t Stage) {
  LinearModelAccelerations(M, Stage);
  // Zero and negative run codes let the step go on; a positive one makes the stepper abandon its
  // substep.
  return RunCode <= 0;
}

// The divergence test: the sum of |q| + |v| + |a| over the coordinates.
bool DivergedLinearModel(const TLinearModel& M) {
  // Summing in long double keeps large finite doubles from overflowing the sum itself.
  long double s = 0;
  for (int32_t i = 0; i < M.CoordCount; ++i)
    s += std::fabs((long double)M.Q[size_t(i)]) + std::fabs((long double)M.V[size_t(i)]) +
         std::fabs((long double)M.A[size_t(i)]);
  // The negated comparison also reports a NaN sum as diverged, which s > 1e30 would miss.
  return !(s <= 1e30L);
}

// The subsystem's state taken in for one call of a stepper and handed back
// after it (nested calls load the state they left).
struct TAttached {
  TLinearModel& M;
  // Gear 2 nests the half-step scheme inside its own attachment. That happens before any substep
  // of the call has changed Q or V, so the second Load has no newer values to overwrite.
  explicit TAttached(TLinearModel& Model) : M(Model) {
    if (M.Load) M.Load(M);
  }
  // Being a destructor, this runs on aborted steps too, so the state reached so far is handed back
  // after a failure as well.
  ~TAttached() {
    if (M.Store) M.Store(M);
  }
};

}  // namespace

void TLinearModel::Resize(int32_t Count, int32_t Rows) {
  StateLength = Count;
  NewtonLength = Rows;
  // A count set beforehand is kept. It must not exceed StateLength, because the divergence test
  // indexes Q, V and A with it.
  if (CoordCount == 0) CoordCount = Rows;
  for (auto* v : {&Q, &V, &A, &Qp, &Vp, &PosAcc, &VelAcc, &P0q, &P0v, &P1q, &P1v, &F})
    v->assign(size_t(Count), 0.0);
  InverseMass.assign(size_t(Rows) * size_t(Rows), 0.0);
}

void FillDependentCoordinates(const TLinearModel& M, double* X, double* V, double* A) {
  // A row stands for x_dep + sum Coef x = 0, hence the minus sign. With Coef 2 on an independent
  // value of 3, the dependent value becomes -6. These rows go first because the dense rows below
  // read all m leading entries, including the ones set here.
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

namespace {

// F -= the multiplier terms of the constraints at the predicted positions.
void ConstraintForces(TLinearModel& M) {
  const size_t ns = size_t(M.StateLength), m = size_t(M.NewtonLength);
  const size_t nc = size_t(M.ConstraintCount), ne = M.DenseRows.size();
  std::vector<double> P1(nc * ns, 0.0), P2(nc * ns, 0.0);
  M.Constraints(M.Qp.data(), P1.data(), P2.data());
  auto Row = [&](std::vector<double>& P, size_t c) { return P.data() + c * ns; };
  // Removes the extra entries' columns from row c of P2.
  auto Reduce = [&](size_t c) {
    double* r = Row(P2, c);
    for (size_t j = 0; j < m; ++j) {
      double s = 0;
      for (size_t k = 0; k < ne; ++k) s += M.DenseRows[k][j] * r[m + k];
      r[j] -= s;
    }
  };
  const std::vector<int32_t>& Order = M.ConstraintOrder;
  std::vector<double> Q(ne * m, 0.0);
  if (ne > 0) {
    for (size_t k = 0; k < ne; ++k) Reduce(size_t(Order[k]));
    for (size_t i = 0; i < ne; ++i)
      for (size_t j = 0; j < m; ++j) {
        double s = 0;
        for (size_t k = 0; k < ne; ++k)
          s += M.ExtraTransform[i * ne + k] * Row(P2, size_t(Order[k]))[j];
        Q[i * m + j] = s;
      }
  }
  for (size_t i = 0; i < M.Multipliers.size(); ++i) {
    const double mu = M.Multipliers[i];
    // Negligible multipliers are skipped, and so is a NaN, since its comparison is false.
    if (!(std::fabs(mu) > 1e-10)) continue;
    // Preparation permuted the rows while eliminating extra entries, and multiplier i belongs to
    // the i-th row after those ne. Without extra entries nothing was swapped and the index is
    // direct.
    const size_t c = ne > 0 ? size_t(Order[ne + i]) : i;
    if (ne > 0) Reduce(c);
    const double* r2 = Row(P2, c);
    const double* r1 = Row(P1, c);
    for (size_t j = 0; j < m; ++j) {
      double s = r2[j];
      for (size_t k = 0; k < ne; ++k) s += r1[m + k] * Q[k * m + j];
      M.F[j] -= mu * s;
    }
  }
}

}  // namespace

void LinearModelAccelerations(TLinearModel& M, int32_t Stage) {
  ++RunState.Evaluations;
  // Stage 1 predictions are plain copies of Q and V, so their dependent entries are taken as they
  // stand. Later stages have moved only the independent entries and need the fill before the
  // forces are computed.
  if (Stage > 1) FillDependentCoordinates(M, M.Qp.data(), M.Vp.data(), nullptr);
  // F has to start from zero because the constraint terms are subtracted from whatever it holds.
  std::fill(M.F.begin(), M.F.end(), 0.0);
  if (M.Forces) M.Forces(RunState.t, M.Qp.data(), M.Vp.data(), M.F.data());
  const size_t m = size_t(M.NewtonLength);
  if (M.ConstraintCount > 0 && !M.Independent.empty()) {
    if (M.Constraints) ConstraintForces(M);
    for (size_t i = 0; i < M.Independent.size(); ++i) {
      double s = 0;
      const double* row = M.ReducedInverse.data() + i * m;
      for (size_t j = 0; j < m; ++j) s += row[j] * M.F[j];
      // Row i of the reduced inverse belongs to coordinate Independent[i]. The dependent
      // accelerations stay stale here until the stepper fills them at the end of its substep.
      M.A[size_t(M.Independent[i])] = -s;
    }
    return;
  }
  for (size_t i = 0; i < m; ++i) {
    double s = 0;
    const double* row = M.InverseMass.data() + i * m;
    for (size_t j = 0; j < m; ++j) s += row[j] * M.F[j];
    M.A[i] = -s;
  }
}

// Example: rows (0 2 | 2) and (4 1 | 6) are swapped because 4 is the larger pivot; back
// substitution gives x1 = 1, then x0 = (6 - 1) / 4 = 1.25.
void SolveDense(std::vector<double>& A, std::vector<double>& B, int32_t n, int32_t Count) {
  const size_t N = size_t(n), K = size_t(Count);
  auto a = [&](size_t i, size_t j) -> double& { return A[i * N + j]; };
  auto b = [&](size_t i, size_t c) -> double& { return B[i * K + c]; };
  for (size_t i = 0; i + 1 < N; ++i) {
    size_t p = i;
    for (size_t r = i + 1; r < N; ++r)
      if (std::fabs(a(r, i)) > std::fabs(a(p, i))) p = r;
    // A vanishing pivot gives a zero reciprocal, so its column causes no elimination and no
    // division by zero.
    const double Recip = std::fabs(a(p, i)) <= 1e-20 ? 0.0 : 1.0 / a(p, i);
    if (p != i) {
      for (size_t j = i; j < N; ++j) std::swap(a(i, j), a(p, j));
      for (size_t c = 0; c < K; ++c) std::swap(b(i, c), b(p, c));
    }
    for (size_t k = i + 1; k < N; ++k) {
      const double f = a(k, i) * Recip;
      if (!(std::fabs(f) > 1e-12)) continue;
      // The entries below the diagonal keep their old values; back substitution reads only the
      // upper triangle.
      for (size_t j = i + 1; j < N; ++j) a(k, j) -= f * a(i, j);
      for (size_t c = 0; c < K; ++c) b(k, c) -= f * b(i, c);
    }
  }
  for (size_t i = N; i-- > 0;) {
    if (!(std::fabs(a(i, i)) > 1e-12)) continue;
    for (size_t c = 0; c < K; ++c) {
      double s = b(i, c);
      for (size_t j = i + 1; j < N; ++j) s -= a(i, j) * b(j, c);
      b(i, c) = s / a(i, i);
    }
  }
}

// Example: the single row (1 2) takes column 1 as pivot and becomes (0.5 1), so x1 = -0.5 x0. With
// column 1 fixed, column 0 is the pivot, the row stays (1 2) and x0 = -2 x1.
void ReduceConstraints(std::vector<double>& C, int32_t Rows, int32_t Columns,
                       const std::vector<uint8_t>& Fixed, int32_t& Rank,
                       std::vector<int32_t>& Pivots, std::vector<int32_t>& Independent) {
  const size_t R = size_t(Rows), N = size_t(Columns);
  auto c = [&](size_t i, size_t j) -> double& { return C[i * N + j]; };
  std::vector<uint8_t> IsPivot(N, 0);
  Pivots.clear();
  Independent.clear();
  Rank = 0;
  for (size_t i = 0; i < R; ++i) {
    size_t Row = 0, Col = 0;
    double Best = 0;
    for (size_t j = 0; j < N; ++j) {
      if (IsPivot[j] || (j < Fixed.size() && Fixed[j])) continue;
      for (size_t k = i; k < R; ++k)
        if (std::fabs(c(k, j)) > Best) {
          Best = std::fabs(c(k, j));
          Row = k;
          Col = j;
        }
    }
    // Nothing usable is left in the free columns, as with a duplicate constraint whose row was
    // reduced to zero. The rank then stays below Rows.
    if (!(Best > 1e-7)) continue;
    ++Rank;
    IsPivot[Col] = 1;
    Pivots.push_back(int32_t(Col));
    for (size_t j = 0; j < N; ++j) std::swap(c(i, j), c(Row, j));
    const double Pivot = c(i, Col);
    // Rows above the pivot are cleared too, so each dependent coordinate ends up expressed by
    // non-pivot columns alone.
    for (size_t l = 0; l < R; ++l) {
      if (l == i) continue;
      const double f = c(l, Col) / Pivot;
      if (!(std::fabs(f) > 1e-12)) continue;
      for (size_t j = 0; j < N; ++j) c(l, j) -= f * c(i, j);
    }
  }
  // Fixed columns land in this list as well, since they can never be pivots.
  for (size_t j = 0; j < N; ++j)
    if (!IsPivot[j]) Independent.push_back(int32_t(j));
  // A row without a pivot leaves every later row without one: the pivot
  // rows are rows 0..Rank-1, in pivot order.
  std::vector<double> Out(size_t(Rank) * N, 0.0);
  for (size_t k = 0; k < size_t(Rank); ++k) {
    const double Pivot = c(k, size_t(Pivots[k]));
    for (size_t j = 0; j < N; ++j) Out[k * N + j] = c(k, j) / Pivot;
  }
  C = std::move(Out);
}

int32_t PrepareLinearEquations(TLinearModel& L, const std::vector<double>& Mass,
                               const std::vector<double>& f, std::vector<double> C, int32_t nc,
                               const std::vector<uint8_t>& Fixed) {
  const size_t m = size_t(L.NewtonLength), ns = size_t(L.StateLength);
  // The old data must go first: the steppers and the acceleration routine choose their path by
  // whether these lists are empty.
  L.SparseRows.clear();
  L.DenseRows.clear();
  L.Independent.clear();
  L.Multipliers.clear();
  L.ReducedInverse.clear();
  L.ExtraTransform.clear();
  L.ConstraintOrder.clear();
  L.ConstraintCount = nc;
  if (nc <= 0) {
    std::vector<double> A = Mass, I(m * m, 0.0);
    for (size_t i = 0; i < m; ++i) I[i * m + i] = 1;
    SolveDense(A, I, int32_t(m), int32_t(m));
    L.InverseMass = std::move(I);
    return 0;
  }
  int32_t Code = 0;
  // The extra state entries: each is eliminated by the row with its largest
  // entry; W records the same row operations on the extra-entry columns.
  const size_t K = ns > m ? ns - m : 0;
  std::vector<int32_t> Order(static_cast<size_t>(nc));
  for (size_t i = 0; i < Order.size(); ++i) Order[i] = int32_t(i);
  std::vector<double> W(K * K, 0.0);
  for (size_t k = 0; k < K; ++k) W[k * K + k] = 1;
  auto c = [&](size_t i, size_t j) -> double& { return C[i * ns + j]; };
  size_t Used = 0;
  for (size_t e = 0; e < K; ++e) {
    const size_t col = m + e;
    size_t p = Used;
    for (size_t r = Used; r < size_t(nc); ++r)
      if (std::fabs(c(r, col)) > std::fabs(c(p, col))) p = r;
    // The first test covers the case where every row is already used up, and must precede the
    // element access.
    if (p >= size_t(nc) || !(std::fabs(c(p, col)) > 1e-10)) {
      Code = 43;
      continue;
    }
    const size_t j = Used++;
    for (size_t q = 0; q < ns; ++q) std::swap(c(j, q), c(p, q));
    std::swap(Order[j], Order[p]);
    const double Pivot = c(j, col);
    for (size_t l = 0; l < size_t(nc); ++l) {
      if (l == j) continue;
      const double fct = c(l, col) / Pivot;
      if (!(std::fabs(fct) > 1e-12)) continue;
      for (size_t q = 0; q < ns; ++q) c(l, q) -= fct * c(j, q);
      if (l < K && j < K)
        for (size_t q = 0; q < K; ++q) W[l * K + q] -= fct * W[j * K + q];
    }
    // Scaling the pivot to 1 turns the row into extra entry + D x = 0, the form the dense rows are
    // stored in.
    for (size_t q = 0; q < ns; ++q) c(j, q) /= Pivot;
    for (size_t q = 0; q < K; ++q) W[j * K + q] /= Pivot;
  }
  for (size_t k = 0; k < Used; ++k)
    L.DenseRows.emplace_back(C.begin() + std::ptrdiff_t(k * ns),
                             C.begin() + std::ptrdiff_t(k * ns + m));
  L.ExtraTransform.assign(Used * Used, 0.0);
  for (size_t i = 0; i < Used; ++i)
    for (size_t k = 0; k < Used; ++k) L.ExtraTransform[i * Used + k] = W[i * K + k];
  L.ConstraintOrder = Order;
  // The remaining rows over the m coordinates.
  const size_t nr = size_t(nc) - Used;
  std::vector<double> Cr(nr * m);
  for (size_t i = 0; i < nr; ++i)
    for (size_t j = 0; j < m; ++j) Cr[i * m + j] = c(Used + i, j);
  // Multiplier factors (C C^T)^-1 C f.
  std::vector<double> G(nr * nr, 0.0), mu(nr, 0.0);
  // Solves (C C^T) mu = C f. For C = (1 1) and f = (3, 1) this is 2 mu = 4, so mu = 2. It must
  // come before ReduceConstraints, which overwrites Cr, while the multipliers belong to the
  // unreduced rows.
  for (size_t i = 0; i < nr; ++i) {
    for (size_t j = 0; j < m; ++j) mu[i] += Cr[i * m + j] * f[j];
    for (size_t k = 0; k < nr; ++k)
      for (size_t j = 0; j < m; ++j) G[i * nr + k] += Cr[i * m + j] * Cr[k * m + j];
  }
  SolveDense(G, mu, int32_t(nr), 1);
  L.Multipliers = mu;
  // Dependent coordinates.
  int32_t r = 0;
  std::vector<int32_t> Dep, Ind;
  ReduceConstraints(Cr, int32_t(nr), int32_t(m), Fixed, r, Dep, Ind);
  const size_t R = size_t(r), n = Ind.size();
  for (size_t k = 0; k < R; ++k) {
    TLinearModel::TSparseRow Row;
    Row.Dependent = Dep[k];
    for (size_t j = 0; j < n; ++j) {
      const double v = Cr[k * m + size_t(Ind[j])];
      if (std::fabs(v) > 1e-12) {
        Row.Index.push_back(Ind[j]);
        Row.Coef.push_back(v);
      }
    }
    L.SparseRows.push_back(std::move(Row));
  }
  // T: independent to all coordinates; column j is e_ind_j - sum_k C_k[ind_j] e_dep_k.
  auto T = [&](size_t i, size_t j) {
    if (i == size_t(Ind[j])) return 1.0;
    for (size_t k = 0; k < R; ++k)
      if (i == size_t(Dep[k])) return -Cr[k * m + size_t(Ind[j])];
    return 0.0;
  };
  std::vector<double> MT(m * n, 0.0), N(n * n, 0.0);
  for (size_t i = 0; i < m; ++i)
    for (size_t j = 0; j < n; ++j)
      for (size_t q = 0; q < m; ++q) MT[i * n + j] += Mass[i * m + q] * T(q, j);
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j)
      for (size_t q = 0; q < m; ++q) N[i * n + j] += T(q, i) * MT[q * n + j];
  std::vector<double> Ninv(n * n, 0.0);
  for (size_t i = 0; i < n; ++i) Ninv[i * n + i] = 1;
  SolveDense(N, Ninv, int32_t(n), int32_t(n));
  L.ReducedInverse.assign(n * m, 0.0);
  for (size_t i = 0; i < n; ++i)
    for (size_t q = 0; q < m; ++q)
      for (size_t j = 0; j < n; ++j) L.ReducedInverse[i * m + q] += Ninv[i * n + j] * T(q, j);
  L.Independent = Ind;
  return Code;
}

void AdvanceRungeKutta4(TLinearModel& M, double StartTime, double EndTime, double Step) {
  static constexpr double c[4] = {0, 0.5, 0.5, 1}, b[4] = {1, 2, 2, 1};
  TAttached Attached(M);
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
          // The position line must come first: it needs the velocity of the previous stage, which
          // the next line overwrites. A still holds that stage's accelerations.
          M.Qp[i] = M.Q[i] + g * M.Vp[i];
          M.Vp[i] = M.V[i] + g * M.A[i];
        });
      }
      RunState.t = t + c[j] * d;
      if (!Evaluate(M, j + 1)) return false;
      ForIndependent(M, [&](size_t i) {
        // The sums build up apart from Q and V, which every stage starts from and which stay
        // untouched if a stage fails. The weights come to d/6, d/3, d/3 and d/6.
        M.PosAcc[i] += ((d * M.Vp[i]) / 6) * b[j];
        M.VelAcc[i] += ((d * M.A[i]) / 6) * b[j];
      });
    }
    if (HasDependents(M)) FillDependentCoordinates(M, M.PosAcc.data(), M.VelAcc.data(), M.A.data());
    M.Q = M.PosAcc;
    M.V = M.VelAcc;
    // An explicit method on a stiff model grows without bound: divergence,
    // as Gear 2 reports it.
    if (DivergedLinearModel(M)) {
      SetRunCode(RunCodeDiverged);
      return false;
    }
    return true;
  });
}

void AdvanceHalfStep(TLinearModel& M, double StartTime, double EndTime, double Step) {
  TAttached Attached(M);
  RunState.StepTaken = std::fabs(Step);
  Substeps(StartTime, EndTime, Step, true, [&](double t, double d) {
    M.Qp = M.Q;
    M.Vp = M.V;
    // Half the substep is the factor by which the corrector below weights the new velocity and
    // acceleration.
    RunState.Heff = d / 2;
    // The time is not set before this evaluation, so RunState.t must already be StartTime on
    // entry; later substeps inherit it from the second evaluation.
    if (!Evaluate(M, 1)) return false;
    ForIndependent(M, [&](size_t i) {
      M.Qp[i] = M.Q[i] + d * M.Vp[i];
      M.Vp[i] = M.V[i] + d * M.A[i];
    });
    // Keeps the accelerations at the start of the substep, because the next evaluation overwrites
    // A.
    M.VelAcc = M.A;
    RunState.t = t + d;
    if (!Evaluate(M, 2)) return false;
    ForIndependent(M, [&](size_t i) {
      // Works out to Q + d/2 (V + Vp), so it has to run before V is replaced. From Q = 0, V = 1
      // with a constant acceleration of 2 and d = 0.1, the prediction 0.1 is corrected to 0.11.
      M.Q[i] = M.Qp[i] + (d / 2) * (M.Vp[i] - M.V[i]);
      M.V[i] = M.Vp[i] + (d / 2) * (M.A[i] - M.VelAcc[i]);
    });
    if (HasDependents(M)) FillDependentCoordinates(M, M.Q.data(), M.V.data(), M.A.data());
    return true;
  });
}

void AdvanceGear2(TLinearModel& M, double StartTime, double EndTime, double Step) {
  TAttached Attached(M);
  RunState.StepTaken = std::fabs(Step);
  Substeps(StartTime, EndTime, Step, false, [&](double t, double d) {
    if (GearStartPending) {
      IntegrationSettings.Method = MethodGear2Start;
      // The state before the start step becomes the older history point of the two-step formula.
      M.P0q = M.Q;
      M.P0v = M.V;
      const double h = std::fabs(Step) * (d < 0 ? -1 : 1);
      // Two substeps of h / 2 cover one full step; the remainder is zero and is skipped.
      AdvanceHalfStep(M, t, t + h, h / 2);
      // Method and StepTaken are restored before the run code is checked, so a failed start does
      // not leave the start method selected. The pending flag stays set in that case.
      IntegrationSettings.Method = MethodGear2;
      RunState.StepTaken = std::fabs(Step);
      if (RunCode > 0) return false;
      GearStartPending = false;
      return true;
    }
    M.P1q = M.Q;
    M.P1v = M.V;
    ForIndependent(M, [&](size_t i) {
      // Extrapolates linearly from the last two states; the accelerations are evaluated once at
      // this prediction, without iteration.
      M.Qp[i] = 2 * M.P1q[i] - M.P0q[i];
      M.Vp[i] = 2 * M.P1v[i] - M.P0v[i];
    });
    RunState.t = t + d;
    RunState.Heff = 2.0 / 3 * d;
    if (!Evaluate(M, 2)) return false;
    ForIndependent(M, [&](size_t i) {
      // Expands to 4/3 P1 - 1/3 P0 + 2/3 d A. The position line uses the corrected velocity, so
      // the order of the two matters. With P0v = 0, P1v = 0.2, A = 2 and d = 0.1, both the
      // prediction and the result are 0.4.
      M.V[i] = M.Vp[i] + 2.0 / 3 * (d * M.A[i] + M.P0v[i] - M.P1v[i]);
      M.Q[i] = M.Qp[i] + 2.0 / 3 * (d * M.V[i] + M.P0q[i] - M.P1q[i]);
    });
    if (HasDependents(M)) FillDependentCoordinates(M, M.Q.data(), M.V.data(), M.A.data());
    if (DivergedLinearModel(M)) {
      SetRunCode(RunCodeDiverged);
      return false;
    }
    // The state before this substep becomes the older point for the next one. Swapping avoids a
    // copy, as P1 is refilled from Q and V at the start of the next substep.
    std::swap(M.P0q, M.P1q);
    std::swap(M.P0v, M.P1v);
    return true;
  });
}
