#include "sim/solvers/AbmStep.h"
#include "sim/solvers/RunCodes.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "sim/errors/ErrorCodes.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/MassMatrixSolvers.h"
#include "sim/solvers/RunState.h"

namespace {

// The decisions of the step check of an accepted attempt.
struct TAbmDecision {
  bool Halve = false, Raise = false, Lower = false;
};

void Publish(double h, double x) {
  RunState.StepTaken = h;
  RunState.Heff = x;
  RunState.Heff2 = x * x;
}

bool CorrectionsFinite(const TBdfTree& T) {
  for (const TBdfMember& m : T.Members)
    for (int32_t j = 0; j < m.N; ++j)
      if (!std::isfinite(m.Dq[j]) || !std::isfinite(m.Dv[j])) return false;
  return true;
}

// Rotates the table slots First..Last of every member down by one: the
// storage of slot First moves to slot Last.
void RotateDown(TBdfTree& T, int32_t First, int32_t Last) {
  for (TBdfMember& m : T.Members)
    for (int32_t s = First; s < Last; ++s) std::swap(m.Table[s], m.Table[s + 1]);
}

// Rotates the slots First..Last up by one: the storage of slot Last moves
// to slot First.
void RotateUp(TBdfTree& T, int32_t First, int32_t Last) {
  for (TBdfMember& m : T.Members)
    for (int32_t s = Last; s > First; --s) std::swap(m.Table[s], m.Table[s - 1]);
}

// Error estimate, step doubling and order proposal of an accepted attempt at
// order k >= 3 (the step array has moved down already). False when the
// estimate is no number. Its factors come from H[0..k], which are the steps
// H[1..k] the coefficients were formed from: they are kept with them.
bool AbmStepCheck(TBdfTree& T, int32_t k, TAbmCoefficients& C, TAbmDecision& D) {
  const double tol = IntegrationSettings.Tolerance;
  if (!C.CheckFactors) {
    const double h2 = 2 * T.H(k);
    double cA = 1, cB = 1, s = h2;
    for (int32_t i = 1; i <= k; ++i) {
      cB *= 2;
      cA = cA * h2 * i / s;
      s += T.H(k - i);
    }
    C.CheckR = std::fabs(C.Z - C.Zk) / C.Z;
    C.CheckA = std::max(cA, 1.0) * C.CheckR * cB;
    C.CheckFactors = true;
  }
  const double R = C.CheckR, cA = C.CheckA;
  // An estimate above 1e10 tolerances is divergence.
  const double diverged = 1e10 * tol;
  D.Raise = D.Lower = !T.Linear;
  D.Halve = false;
  T.MayIncrease = true;
  for (TBdfMember& m : T.Members) {
    for (int32_t e = 0; e < m.N && !D.Halve; ++e) {
      double S = 0;
      for (int32_t i = 1; i <= k + 1; ++i) S += C.c[i] * m.Phi[i][e];
      const double w = m.SavedVp[e];
      const double A = C.c[k] * m.Phi[k][e] + w;
      const double B = C.c[k - 1] * m.Phi[k - 1][e] + C.c[k] * m.Phi[k][e] + w;
      const double Cv = m.Vp[e] - S;
      const double a0 = std::fabs(w), a1 = std::fabs(A), a2 = std::fabs(B), a3 = std::fabs(Cv);
      if (a1 > a0 || a0 > a3) D.Lower = false;
      const double r1 = Cv * A < 0 ? a1 : std::fabs(w - A);
      const double r2 = w * B < 0 ? a2 : std::fabs(A - B);
      if (0.25 * r1 * r2 < a3 * r2 + a0 * r1 || a0 * r1 * r1 < a3 * a3 * r2) D.Raise = false;
      const double q1 = r1 > 1e-20 ? a3 / r1 : 1;
      const double q2 = r2 > 1e-20 ? a0 / r2 : 1;
      const double qm = std::min({q1, q2, 0.75});
      const double f = a3 / (1 - qm);
      const double E = R * f;
      // Every comparison below is false for NaN: catch it first.
      if (!std::isfinite(E)) return false;
      if (std::fabs(E) > diverged) SetRunCode(RunCodeDiverged);
      if (E > tol) {
        D.Halve = true;
        T.MayIncrease = D.Raise = D.Lower = false;
      }
      if (T.MayIncrease && cA * f > tol) T.MayIncrease = false;
    }
  }
  return true;
}

// The derivative at the start point of an order-1 step, from a tiny
// correction at the current state. False when the corrector set a code.
bool StartEvaluation(TBdfTree& T, double t0) {
  for (TBdfMember& m : T.Members) {
    for (int32_t j = 0; j < m.N; ++j) {
      m.R[0][j] = m.R[1][j] = m.R[2][j] = 0;
      m.Table[2][j] = m.V[j];
      m.Qp[j] = m.Q[j];
      m.Vp[j] = m.V[j];
    }
  }
  RhsCount = 3;
  const double x = T.H(1) / 100;
  RunState.t = t0 + x;
  Publish(x, x);
  if (T.Correct) T.Correct(T, x);
  if (RunCode != 0) return false;
  for (TBdfMember& m : T.Members) std::copy(m.A, m.A + m.N, m.Table[2].begin() + m.N);
  return true;
}

// 1 / (n + 1) for the coefficient sums: a multiplication in the inner loop
// instead of a chain of divisions.
constexpr std::array<double, BdfSlots + 2> Reciprocals = [] {
  std::array<double, BdfSlots + 2> r{};
  for (size_t n = 0; n < r.size(); ++n) r[n] = 1.0 / double(n + 1);
  return r;
}();

// The coefficients of an attempt at order k, formed from H[0..k]: the
// differences of the levels 1..k (k - 1 below the highest order) are formed.
// Kept in the tree and formed again only when the order, the kind of attempt
// or one of those steps changed (compared bit for bit).
TAbmCoefficients& Coefficients(TBdfTree& T, int32_t k, bool highest) {
  TAbmCoefficients& C = T.AbmCoefficients;
  if (C.Order == k && C.Highest == highest && SameSteps(C.FromH.data(), &T.H(0), k + 1)) return C;
  std::copy_n(&T.H(0), k + 1, C.FromH.data());
  C.Order = k;
  C.Highest = highest;
  C.CheckFactors = false;
  C.c.fill(0);
  std::array<double, BdfSlots + 1> g{};
  C.c[1] = 1;
  g[1] = 1;
  double sumH = 0, psi = 0, prod = 1, prodPsi = 1, hprod = 1, Z = 1;
  for (int32_t i = 1; i <= k; ++i) {
    C.w[i] = Z * C.c[i];
    const double r = psi / T.H(k);
    sumH += T.H(k - i + 1);
    if (i == k) C.Zk = Z;
    Z = 0;
    prod *= sumH;
    hprod *= T.H(k);
    for (int32_t n = i; n >= 0; --n) {
      g[n + 1] = g[n + 1] * r + g[n];
      Z += g[n + 1] * Reciprocals[size_t(n)];
    }
    Z = Z * hprod / prod;
    if (i < k || highest) {
      psi += T.H(k - i);
      prodPsi *= psi;
      C.psi[i] = psi;
      C.rPsi[i] = 1 / psi;
      C.prodPsi[i] = prodPsi;
      C.c[i + 1] = C.c[i] * sumH / psi;
    }
  }
  C.Z = Z;
  return C;
}

// Coefficients, divided differences and the predictor of an attempt at
// order k (the predictor into Qp, Vp; the sums into Sq, Sv).
TAbmCoefficients& Predict(TBdfTree& T, int32_t k) {
  const bool highest = k >= 3 && !T.FirstStep;
  TAbmCoefficients& C = Coefficients(T, k, highest);
  // Work takes the table's slots: the levels formed write their differences
  // over slots k, k - 1, ...; the others are copied as they are.
  const int32_t levels = highest ? k : k - 1;
  for (TBdfMember& m : T.Members) {
    for (int32_t s = 1; s <= k - levels; ++s) m.Work[s] = m.Table[s];
    m.Work[k + 1] = m.Table[k + 1];
    m.Phi[1] = m.Table[k + 1];
    std::fill(m.Qp, m.Qp + m.N, 0.0);
    std::fill(m.Vp, m.Vp + m.N, 0.0);
  }
  for (int32_t i = 1; i <= k; ++i) {
    const double w = C.w[i];
    for (TBdfMember& m : T.Members)
      for (int32_t j = 0; j < m.N; ++j) {
        m.Qp[j] += w * m.Phi[i][j];
        m.Vp[j] += w * m.Phi[i][m.N + j];
      }
    if (i < k || highest) {
      const double rPsi = C.rPsi[i], prodPsi = C.prodPsi[i];
      for (TBdfMember& m : T.Members) {
        const double* hi = m.Work[k - i + 2].data();
        const double* lo = m.Table[k - i + 1].data();
        double* out = m.Work[k - i + 1].data();
        double* phi = m.Phi[i + 1].data();
        for (int32_t j = 0; j < 2 * m.N; ++j) {
          const double d = (hi[j] - lo[j]) * rPsi;
          out[j] = d;
          phi[j] = d * prodPsi;
        }
      }
    }
  }
  const double h = T.H(k);
  for (TBdfMember& m : T.Members)
    for (int32_t j = 0; j < m.N; ++j) {
      m.Qp[j] = h * m.Qp[j] + m.Q[j];
      m.Vp[j] = h * m.Vp[j] + m.V[j];
      double sq = 0, sv = 0;
      for (int32_t i = 1; i <= k; ++i) {
        sq += C.c[i] * m.Phi[i][j];
        sv += C.c[i] * m.Phi[i][m.N + j];
      }
      m.Sq[j] = sq;
      m.Sv[j] = sv;
    }
  return C;
}

void Diverged(double t0) {
  RunState.t = t0;
  SetRunCode(RunCodeDiverged);
}

}  // namespace

void AbmStep(TBdfTree& T) {
  const TIntegrationSettings& S = IntegrationSettings;
  const double tol = S.Tolerance;
  const int32_t maxOrder = std::clamp(S.AbmMaxOrder, 3, BdfHighestOrder);
  int32_t k = std::clamp(T.Order, 1, BdfHighestOrder);
  for (;;) {
    const double t0 = RunState.t;
    TAbmCoefficients* Coeffs = nullptr;
    double x = 0;
    // Attempts until the corrector passes the simple error test.
    for (;;) {
      if (k == 1 && !StartEvaluation(T, t0)) return;
      Coeffs = &Predict(T, k);
      const TAbmCoefficients& C = *Coeffs;
      x = C.Z * T.H(k);
      for (TBdfMember& m : T.Members)
        for (int32_t j = 0; j < m.N; ++j) {
          const double s = -x * m.Sv[j];
          m.R[0][j] = x * (m.Vp[j] - m.Sq[j] + s);
          m.R[1][j] = s;
          m.R[2][j] = 0;
        }
      RhsCount = 2;
      RunState.t = t0 + T.H(k);
      Publish(T.H(k), x);
      if (T.Correct) T.Correct(T, x);
      if (RunCode != 0) return;
      if (!CorrectionsFinite(T)) return Diverged(t0);
      double E = 1;
      if (!(k >= 3 && !T.FirstStep)) {
        const double f = (C.Z - C.Zk) / C.Z / tol * (k == 1 ? 10 : k == 2 ? 2 : 1);
        for (const TBdfMember& m : T.Members)
          for (int32_t j = 0; j < m.N; ++j) E = std::max(E, std::fabs(m.Dq[j] * f));
      }
      if (!(E - 1 > tol)) break;
      ++RunState.RejectedSteps;
      if (!(T.H(k) > S.AbmMinStep)) {
        RunState.t = t0;
        SetRunCode(RunCodeStepTooSmall);
        return;
      }
      T.H(k) *= std::pow(2 * E, -1.0 / k);
      RunState.t = t0;
    }
    // The accepted corrector, then the accelerations at the corrected state.
    for (TBdfMember& m : T.Members)
      for (int32_t j = 0; j < m.N; ++j) {
        m.Qp[j] += m.Dq[j];
        m.Vp[j] += m.Dv[j];
        if (k > 2) m.SavedVp[j] = m.Vp[j] - m.Sq[j];
        m.R[0][j] -= m.Dq[j];
        m.R[1][j] -= m.Dv[j];
        m.R[2][j] = 0;
      }
    RhsCount = 3;
    RunState.t = t0 + T.H(k);
    Publish(T.H(k), x);
    if (T.Correct) T.Correct(T, x);
    if (RunCode != 0) return;
    if (!CorrectionsFinite(T)) return Diverged(t0);
    for (TBdfMember& m : T.Members)
      for (int32_t j = 0; j < m.N; ++j) {
        m.Vp[j] += m.Dv[j];
        m.Qp[j] += m.Dq[j];
      }
    for (int32_t j = -1; j <= k - 1; ++j) T.H(j) = T.H(j + 1);
    TAbmDecision D;
    if (k >= 3 && !T.FirstStep && !AbmStepCheck(T, k, *Coeffs, D)) return Diverged(t0);
    if (D.Halve) {
      T.H(k) /= 2;
      RunState.t = t0;
      if (T.H(k) < S.AbmMinStep) {
        SetRunCode(RunCodeStepTooSmall);
        return;
      }
      for (int32_t j = k - 1; j >= 0; --j) T.H(j) = T.H(j - 1);
      if (k > 3) {
        --k;
        RotateDown(T, 1, k + 2);
        for (int32_t j = 0; j <= k; ++j) T.H(j) = T.H(j + 1);
      }
      ++RunState.RejectedSteps;
      continue;
    }
    // Acceptance.
    ++RunState.AcceptedSteps;
    for (TBdfMember& m : T.Members) {
      for (int32_t s = 1; s <= k - 1; ++s) std::swap(m.Table[s], m.Work[s + 1]);
      std::swap(m.Table[k], m.Table[k + 1]);
      std::copy(m.Vp, m.Vp + m.N, m.Table[k + 1].begin());
      std::copy(m.A, m.A + m.N, m.Table[k + 1].begin() + m.N);
      std::copy(m.Qp, m.Qp + m.N, m.Q);
      std::copy(m.Vp, m.Vp + m.N, m.V);
    }
    RunState.t = t0 + T.H(k);
    // Step and order of the next step.
    if (k < 3 || T.FirstStep) {
      T.FirstStep = false;
    } else {
      T.H(k + 1) = T.H(k);
      T.FirstStep = false;
      if (T.MayIncrease) T.H(k) = std::min(2 * T.H(k), S.OutputStep);
      if (D.Lower && k > 3) {
        --k;
        RotateDown(T, 1, k + 2);
        for (int32_t j = 0; j <= k; ++j) T.H(j) = T.H(j + 1);
      } else if (D.Raise && k < maxOrder) {
        ++k;
        T.FirstStep = true;
        RotateUp(T, 1, k + 1);
        for (int32_t j = 0; j <= k - 1; ++j) T.H(k - j) = T.H(k - j - 1);
      }
    }
    T.Order = k;
    T.Time = RunState.t;
    return;
  }
}

void RaiseAbmOrder(TBdfTree& T) {
  const int32_t k = T.Order;
  RotateUp(T, 1, k + 2);
  for (TBdfMember& m : T.Members) m.Table[1] = m.Table[2];
  T.H(k + 1) = T.H(k);
  T.StartPhase = false;
  ++T.Order;
}
