#include "sim/solvers/BdfStep.h"
#include "sim/solvers/RunCodes.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "sim/errors/ErrorCodes.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/MassMatrixSolvers.h"
#include "sim/solvers/RunState.h"

TRunState RunState;
bool AutoSaveVariables = false;

namespace {

// The coefficients of an attempt at order k, formed from H[0..k]; left unset
// beyond k: the step reads no other element, and zeroing the arrays cost as
// much as forming them. Kept in the tree and formed again only when the
// order or one of those steps changed (compared bit for bit).
TBdfCoefficients& Coefficients(TBdfTree& T, int32_t k) {
  TBdfCoefficients& c = T.BdfCoefficients;
  if (c.Order == k && SameSteps(c.FromH.data(), &T.H(0), k + 1)) return c;
  std::copy_n(&T.H(0), k + 1, c.FromH.data());
  c.Order = k;
  c.ErrorFactors = false;
  c.h = T.H(k);
  double s = 0, sp = 0;
  c.beta[0] = 1;
  double p = 1, a = 0;
  for (int32_t i = 1; i <= k; ++i) {
    s += T.H(k - i + 1);
    sp += T.H(k - i);
    c.psi[i] = s;
    c.psiPrev[i] = sp;
    c.rPsiPrev[i] = 1 / sp;
    c.beta[i] = c.beta[i - 1] * s / sp;
    p *= sp;
    c.pi[i] = p;
    c.piBeta[i] = p * c.beta[i];
    c.alpha[i] = c.h / s;
    a += c.alpha[i];
    c.A[i] = a;
  }
  c.alphaS = c.A[k];
  c.heff = c.h / c.alphaS;
  c.rAlphaS = 1 / c.alphaS;
  c.rHeff = 1 / c.heff;
  c.rH = 1 / c.h;
  return c;
}

void BdfPublish(double h, double heff, double heff2) {
  RunState.StepTaken = h;
  RunState.Heff = heff;
  RunState.Heff2 = heff2;
}

bool StateFinite(const TBdfTree& T) {
  for (const TBdfMember& m : T.Members)
    for (int32_t j = 0; j < m.N; ++j)
      if (!std::isfinite(m.Q[j]) || !std::isfinite(m.V[j])) return false;
  return true;
}

// The longest first step of a start from the tree's velocities: the
// corrector of an Euler step sees only what the accelerations do within the
// step, nothing of what a coordinate moving at v meets on its way (a rail
// rising ahead of a wheelset at rest on its rails, where the accelerations
// vanish at the start). A coordinate is stepped no further than the error
// allows from its first derivative, h = sqrt(0.01 tol / max |v|) (the usual
// first-step estimate of a first-order method); a tree at rest keeps the
// step it was given.
double FirstStepBound(TBdfTree& T, double tol) {
  double Fastest = 0;
  for (const TBdfMember& m : T.Members)
    for (int32_t j = 0; j < m.N; ++j) Fastest = std::max(Fastest, std::fabs(m.V[j]));
  if (!(Fastest > 0) || !std::isfinite(Fastest) || !(tol > 0)) return T.H(1);
  return std::sqrt(0.01 * tol / Fastest);
}

void StartStep(TBdfTree& T) {
  const double tol = IntegrationSettings.Tolerance;
  const double t0 = RunState.t;
  const int32_t mode = RhsCount;
  T.H(1) = std::min(T.H(1), std::max(FirstStepBound(T, tol), IntegrationSettings.BdfMinStep));
  for (TBdfMember& m : T.Members) {
    std::copy(m.Q, m.Q + m.N, m.Table[1].begin());
    std::copy(m.V, m.V + m.N, m.Table[1].begin() + m.N);
  }
  for (;;) {
    const double h = T.H(1);
    for (TBdfMember& m : T.Members)
      for (int32_t j = 0; j < m.N; ++j) {
        m.Qp[j] = m.Q[j] + h * m.V[j];
        m.Vp[j] = m.V[j];
        m.R[0][j] = m.R[1][j] = m.R[2][j] = 0;
      }
    RunState.t = t0 + h;
    BdfPublish(h, h, h * h / 2);
    if (T.Correct) T.Correct(T, h);
    if (RunCode != 0) return;
    double mx = 1;
    bool finite = true;
    for (TBdfMember& m : T.Members)
      for (int32_t j = 0; j < m.N; ++j) {
        const double dq = m.Dq[j];
        const double dv = mode >= 2 ? m.Dv[j] : 2 * dq / h;
        m.A[j] = mode >= 2 ? dv / h : dq / (h * h);
        m.Qp[j] += dq;
        m.Vp[j] += dv;
        const double e = std::fabs(50 * dq / tol);
        if (!std::isfinite(e) || !std::isfinite(dv)) finite = false;
        mx = std::max(mx, e);
      }
    if (!finite) {
      // A correction that is no number is divergence, not a pass.
      RunState.t = t0;
      SetRunCode(RunCodeDiverged);
      return;
    }
    if (mx - 1 > tol) {
      if (T.H(1) > IntegrationSettings.BdfMinStep) {
        T.H(1) /= 4 * mx;
        continue;
      }
      RunState.t = t0;
      SetRunCode(RunCodeStepTooSmall);
      return;
    }
    break;
  }
  for (TBdfMember& m : T.Members) {
    std::copy(m.Qp, m.Qp + m.N, m.Table[2].begin());
    std::copy(m.Vp, m.Vp + m.N, m.Table[2].begin() + m.N);
    std::copy(m.Qp, m.Qp + m.N, m.Q);
    std::copy(m.Vp, m.Vp + m.N, m.V);
  }
  RunState.t = t0 + T.H(1);
  T.H(-1) = T.H(0);
  T.H(0) = T.H(1);
  ++RunState.AcceptedSteps;
}

// The error test of an attempt at order k >= 2 (after the step array moved
// down). Returns false when the estimate is no number (divergence). Its
// factors come from h and H[1..k-1], which are the steps H[2..k] the
// coefficients were formed from: they are kept with the coefficients.
bool ErrorTest(TBdfTree& T, int32_t k, TBdfCoefficients& c, bool& Reject, bool& Decrease,
               bool& Increase) {
  const double tol = IntegrationSettings.Tolerance;
  if (!c.ErrorFactors) {
    const double h = c.h;
    double sigma = 2 * h, V = 1;
    for (int32_t e = 1; e <= k; ++e) {
      if (e > 1) sigma += T.H(k - e + 1);
      V *= 2 * h * e / sigma;
    }
    if (V < 1) V = 1;
    c.ErrorC1 = c.A[k] / c.A[k - 1];
    c.ErrorC2 = V * std::ldexp(1.0, k) * c.ErrorC1;  // 2^k, exactly
    c.ErrorFactors = true;
  }
  const double c1 = c.ErrorC1, c2 = c.ErrorC2;
  // An estimate above 1e10 tolerances is divergence.
  const double diverged = 1e10 * tol;
  Reject = false;
  Decrease = true;
  Increase = true;
  T.MayIncrease = true;
  for (TBdfMember& m : T.Members) {
    const int32_t N = m.N;
    for (int32_t j = 0; j < N; ++j) {
      const double pk1 = m.Phi[k + 1][N + j], pk = m.Phi[k][N + j], pkm = m.Phi[k - 1][N + j];
      const double d = m.V[j] - m.Vp[j];
      const double E = d + pk1;
      m.SavedVp[j] = E;
      const double e1 = E + pk;
      const double e2 = e1 + pkm;
      if (!(std::fabs(e1) <= std::fabs(E) && std::fabs(E) <= std::fabs(d))) Decrease = false;
      const double r1 = d * e1 >= 0 ? std::fabs(pk) : std::fabs(e1);
      const double r2 = E * e2 >= 0 ? std::fabs(pkm) : std::fabs(e2);
      if (!T.Linear && Increase) {
        if (!(std::fabs(d) * r2 + std::fabs(E) * r1 <= 0.25 * r1 * r2 &&
              std::fabs(E) * r1 * r1 >= d * d * r2))
          Increase = false;
      }
      if (Reject) continue;
      const double rho1 = r1 <= 1e-20 ? 1 : std::fabs(d) / r1;
      const double rho2 = r2 <= 1e-20 ? 1 : std::fabs(E) / r2;
      const double rho = std::min({rho1, rho2, 0.75});
      // |d| / (1 - rho) once: both estimates below are multiples of it.
      const double q = std::fabs(d) / (1 - rho);
      const double err = c1 * q;
      // Both comparisons below are false for NaN: catch it first.
      if (!std::isfinite(err)) return false;
      if (err > diverged) SetRunCode(RunCodeDiverged);
      if (err > tol) {
        Reject = true;
        T.MayIncrease = false;
      }
      if (T.MayIncrease && q * c2 > tol) T.MayIncrease = false;
    }
  }
  return true;
}

}  // namespace

void TBdfMember::Bind(int32_t Count, double* q, double* v, double* a, double* qp, double* vp) {
  N = Count;
  Q = q;
  V = v;
  A = a;
  Qp = qp;
  Vp = vp;
  for (auto& r : R) r.assign(size_t(N), 0.0);
  Dq.assign(size_t(N), 0.0);
  Dv.assign(size_t(N), 0.0);
  for (auto& s : Table) s.assign(size_t(2 * N), 0.0);
  for (auto& s : Work) s.assign(size_t(2 * N), 0.0);
  for (auto& s : Phi) s.assign(size_t(2 * N), 0.0);
  Sq.assign(size_t(N), 0.0);
  Sv.assign(size_t(N), 0.0);
  SavedVp.assign(size_t(N), 0.0);
}

void BdfStep(TBdfTree& T) {
  if (T.Order <= 1) {
    StartStep(T);
    return;
  }
  const double tol = IntegrationSettings.Tolerance;
  const int32_t mode = RhsCount;
  int32_t k = std::min(T.Order, BdfHighestOrder);
  double t0 = RunState.t;
  for (;;) {
    // Step 2: predictor and the corrector's right-hand sides.
    TBdfCoefficients& c = Coefficients(T, k);
    const double h = c.h, heff = c.heff, aS = c.alphaS;
    const double rAS = c.rAlphaS, rHeff = c.rHeff, rH = c.rH;
    for (TBdfMember& m : T.Members) {
      const int32_t N2 = 2 * m.N;
      // The divided differences of the table into Work[1..k], each formed
      // from the table's slot and the difference above it (the newest value
      // itself for the first), and the level Phi[i + 1] with them; Phi[1] is
      // the newest value (beta[0] = 1). Level by level over the whole state:
      // one pass per entry through all levels ran slower.
      std::copy_n(m.Table[k + 1].begin(), N2, m.Phi[1].begin());
      for (int32_t i = 1; i <= k; ++i) {
        const double* hi = i == 1 ? m.Table[k + 1].data() : m.Work[k - i + 2].data();
        const double* lo = m.Table[k - i + 1].data();
        double* out = m.Work[k - i + 1].data();
        double* phi = m.Phi[i + 1].data();
        const double r = c.rPsiPrev[i], f = c.piBeta[i];
        for (int32_t j = 0; j < N2; ++j) {
          const double dd = (hi[j] - lo[j]) * r;
          out[j] = dd;
          phi[j] = dd * f;
        }
      }
      const int32_t N = m.N;
      for (int32_t j = 0; j < N; ++j) {
        double pq = 0, pv = 0, sq = 0, sv = 0;
        for (int32_t i = 1; i <= k + 1; ++i) {
          pq += m.Phi[i][j];
          pv += m.Phi[i][N + j];
        }
        for (int32_t i = 1; i <= k - 1; ++i) {
          sq += c.A[i] * m.Phi[i + 1][j];
          sv += c.A[i] * m.Phi[i + 1][N + j];
        }
        const double fq = m.Phi[k + 1][j], fv = m.Phi[k + 1][N + j];
        m.Qp[j] = pq;
        m.Vp[j] = pv;
        m.Sq[j] = sq;
        m.Sv[j] = sv;
        m.SavedVp[j] = pv - fv;
        m.R[2][j] = -fq - sq * rAS;
        m.R[1][j] = -fv - sv * rAS;
        m.R[0][j] = (h * (pv - fv) - sq - heff * sv) * rAS - fq;
      }
    }
    // Step 4: the correction.
    RunState.t = t0 + h;
    BdfPublish(h, heff, heff * heff);
    if (T.Correct) T.Correct(T, heff);
    if (RunCode != 0) return;
    double mx = 0;
    for (TBdfMember& m : T.Members) {
      const int32_t N = m.N;
      for (int32_t j = 0; j < N; ++j) {
        const double dq = m.Dq[j];
        m.Q[j] = m.Qp[j] + dq;
        if (mode <= 1) {
          m.V[j] = m.Sq[j] * rH + (m.Phi[k + 1][j] + dq) * rHeff;
          m.A[j] = ((m.V[j] - m.Vp[j] + m.Phi[k + 1][N + j]) * aS + m.Sv[j]) * rH;
        } else {
          m.V[j] = m.Vp[j] + m.Dv[j];
          m.A[j] = (m.Dv[j] - m.R[1][j]) * rHeff;
        }
        mx = std::max(mx, std::fabs(dq));
      }
    }
    if (!StateFinite(T) || !std::isfinite(mx)) {
      RunState.t = t0;
      SetRunCode(RunCodeDiverged);
      return;
    }
    // Step 5: the first step after a start or an order change only halves
    // its step while the correction is large.
    if (T.FirstStep && mx > tol) {
      T.MayIncrease = false;
      T.H(k) /= 2;
      ++RunState.RejectedSteps;
      continue;
    }
    // Step 6.
    RunState.t = t0 + h;
    for (int32_t i = -1; i <= k - 1; ++i) T.H(i) = T.H(i + 1);
    bool reject = false, decrease = false, increase = false;
    if (k > 1 && !T.FirstStep) {
      if (!ErrorTest(T, k, c, reject, decrease, increase)) {
        RunState.t = t0;
        SetRunCode(RunCodeDiverged);
        return;
      }
      if (reject) {
        T.H(k) /= 2;
        RunState.t = t0;
        if (T.H(k) < IntegrationSettings.BdfMinStep) {
          SetRunCode(RunCodeStepTooSmall);
          return;
        }
        for (int32_t i = k - 1; i >= 0; --i) T.H(i) = T.H(i - 1);
        ++RunState.RejectedSteps;
        t0 = RunState.t;
        continue;
      }
    }
    // Step 8: acceptance.
    for (TBdfMember& m : T.Members) {
      for (int32_t s = 0; s <= k - 1; ++s) std::swap(m.Table[s], m.Work[s + 1]);
      std::swap(m.Table[k], m.Table[k + 1]);
      std::copy(m.Q, m.Q + m.N, m.Table[k + 1].begin());
      std::copy(m.V, m.V + m.N, m.Table[k + 1].begin() + m.N);
    }
    ++RunState.AcceptedSteps;
    // Step 9: step and order of the next step.
    if (k <= 1 || T.FirstStep) {
      T.FirstStep = false;
    } else {
      T.H(k + 1) = T.H(k);
      if (T.MayIncrease) T.H(k) = std::min(2 * T.H(k), IntegrationSettings.OutputStep);
      if (decrease && k > 3) {
        --k;
        for (TBdfMember& m : T.Members)
          for (int32_t s = 1; s <= k + 1; ++s) std::swap(m.Table[s], m.Table[s + 1]);
        for (int32_t i = -1; i <= k; ++i) T.H(i) = T.H(i + 1);
      } else if (increase && k < std::min(IntegrationSettings.BdfMaxOrder, BdfHighestOrder)) {
        ++k;
        T.FirstStep = true;
        for (TBdfMember& m : T.Members)
          for (int32_t s = k + 1; s >= 1; --s) std::swap(m.Table[s], m.Table[s - 1]);
        for (int32_t i = k; i >= 0; --i) T.H(i) = T.H(i - 1);
      }
    }
    T.Order = k;
    T.Time = RunState.t;
    return;
  }
}

void BdfRaiseOrder(TBdfTree& T) {
  if (!T.StartPhase) {
    for (TBdfMember& m : T.Members) {
      std::swap(m.Table[0], m.Table[1]);  // slot 0 := y_0, slot 1 := old slot 0
      std::swap(m.Table[1], m.Table[2]);  // slot 1 := y_1, slot 2 := old slot 0
    }
    T.H(1) = RunState.InitialStep;
    T.StartPhase = true;
    return;
  }
  for (TBdfMember& m : T.Members) {
    const double h = T.H(-1);
    for (size_t j = 0; j < m.Table[0].size(); ++j)
      m.Table[0][j] = (m.Table[1][j] - m.Table[0][j]) / h;
    m.Table[3] = m.Table[2];
    m.Table[2] = m.Table[1];
    m.Table[1] = m.Table[0];
  }
  T.H(2) = T.H(1);
  T.H(1) = T.H(0);
  T.H(0) = T.H(-1);
  T.Order = 2;
}
