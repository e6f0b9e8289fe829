#include "sim/solvers/ParkStep.h"
#include "sim/solvers/RunCodes.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "sim/errors/ErrorCodes.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/MassMatrixSolvers.h"
#include "sim/solvers/RunState.h"

double ParkCurrentStep = 0.001;
int32_t ParkIteration = 0;
int32_t ParkMaxMember = 0;
int32_t ParkMaxComponent = 0;

namespace {

void ParkPublish(double h, double heff, double heff2) {
  RunState.StepTaken = h;
  RunState.Heff = heff;
  RunState.Heff2 = heff2;
}

void Fail(int32_t Code, double t0) {
  RunState.t = t0;
  SetRunCode(Code);
}

// Applies the corrections of one iteration: x_p += dx, R1 -= dx and
// v_p += dx * VelocityFactor.
void ApplyCorrections(TBdfTree& T, double VelocityFactor) {
  for (TBdfMember& m : T.Members)
    for (int32_t j = 0; j < m.N; ++j) {
      const double dx = m.Dq[j];
      m.Qp[j] += dx;
      m.R[0][j] -= dx;
      m.Vp[j] += dx * VelocityFactor;
    }
}

// The history at half the spacing: the value at t_n - h/2 interpolated
// from the three newest, into slot 2; the old slots 2 and 3 move down.
void ParkHalveHistory(TBdfTree& T) {
  for (TBdfMember& m : T.Members) {
    for (int32_t j = 0; j < 2 * m.N; ++j) {
      const double y0 = m.Table[1][j], y1 = m.Table[2][j], y2 = m.Table[3][j];
      m.Table[4][j] = y1 + (0.375 * (y0 - y1) - 0.125 * (y2 - y1));
    }
    std::swap(m.Table[2], m.Table[4]);
    std::swap(m.Table[3], m.Table[4]);
  }
}

// Halves the step of a regular step; false (run code 18) when half the
// step is not above the minimum step. The error-test halving stops there
// too, so a step that never passes cannot halve without end.
bool HalveStep(TBdfTree& T, double t0) {
  if (!(0.5 * T.H(1) > IntegrationSettings.ParkMinStep)) {
    Fail(RunCodeStepTooSmall, t0);
    return false;
  }
  RunState.t = t0;
  T.H(1) /= 2;
  ParkHalveHistory(T);
  T.ParkStepCount = 0;
  ++RunState.RejectedSteps;
  return true;
}

// The start phase: 2 x "parkstartdiscr" substeps of an implicit Taylor
// scheme from the state at the start time. True when the phase is done or a
// run code is set; false when the step was halved and ParkStep starts again.
bool StartPhase(TBdfTree& T) {
  const TIntegrationSettings& S = IntegrationSettings;
  const double tol = S.Tolerance;
  const int32_t D = std::max(S.ParkStartDiscr, 1);
  T.ParkStepCount = 0;
  const double hs = T.H(1) / D;
  if (T.ParkResume == 1) {
    T.ParkStartTime = RunState.t;
    for (TBdfMember& m : T.Members) {
      std::copy(m.Q, m.Q + m.N, m.Table[3].begin());
      std::copy(m.V, m.V + m.N, m.Table[3].begin() + m.N);
    }
  }
  // A failed substep: the step is halved and the phase begins again from
  // the start state, or the run ends.
  auto restart = [&](bool IterationLimit) {
    if (!S.ParkVarStep) {
      SetRunCode(RunCodeDiverged);
      return true;
    }
    const bool atFloor =
        IterationLimit ? !(0.5 * T.H(1) > S.ParkMinStep) : 0.01 * S.ParkMinStep >= 0.5 * T.H(1);
    if (atFloor) {
      SetRunCode(RunCodeStepTooSmall);
      return true;
    }
    T.H(1) /= 2;
    T.ParkResume = 1;
    RunState.t = T.ParkStartTime;
    for (TBdfMember& m : T.Members) {
      std::copy_n(m.Table[3].begin(), m.N, m.Q);
      std::copy_n(m.Table[3].begin() + m.N, m.N, m.V);
    }
    ++RunState.RejectedSteps;
    return false;
  };
  for (int32_t j = 1; j <= 2 * D; ++j) {
    for (TBdfMember& m : T.Members)
      for (int32_t i = 0; i < m.N; ++i) {
        m.R[0][i] = m.R[1][i] = m.R[2][i] = 0;
        m.Vp[i] = m.V[i];
        m.Qp[i] = m.Q[i] + hs * m.V[i];
      }
    RunState.t += hs;
    ParkPublish(hs, hs, hs * hs / 2);
    double prev = 0;
    for (int32_t k = 1;; ++k) {
      ParkIteration = k;
      if (T.Correct) T.Correct(T, hs);
      if (RunCode != 0) return true;
      ApplyCorrections(T, 2 / hs);
      const double c = ParkMaxCorrection(T);
      if (!std::isfinite(c)) {
        SetRunCode(RunCodeDiverged);
        return true;
      }
      if (c > tol) return restart(false);
      // A second correction below the acceptance bound passes whatever its
      // ratio to the first: at a state the iteration has reached (a model
      // at rest, a start just assembled) both are rounding noise, which may
      // double from one iteration to the next at every substep.
      const bool settled = k == 2 && c < 0.01 * tol;
      if (!settled && k > 1 && 0.5 * c > prev) return restart(false);
      prev = c;
      if (k > S.ParkMaxIterConst) return restart(true);
      if (settled) break;
    }
    T.Order = 2;
    for (TBdfMember& m : T.Members) {
      for (int32_t i = 0; i < m.N; ++i) m.A[i] = -m.R[0][i] / RunState.Heff2;
      std::copy(m.Qp, m.Qp + m.N, m.Q);
      std::copy(m.Vp, m.Vp + m.N, m.V);
      const int32_t slot = j == D ? 2 : j == 2 * D ? 1 : 0;
      if (slot != 0) {
        std::copy(m.Q, m.Q + m.N, m.Table[slot].begin());
        std::copy(m.V, m.V + m.N, m.Table[slot].begin() + m.N);
      }
    }
    // Every accepted substep is a step the model hears of.
    if (T.SubstepAccepted) T.SubstepAccepted();
    if (RunCode != 0) return true;
  }
  RunState.AcceptedSteps += 2 * D;
  T.ParkResume = 1;
  T.Restart = false;
  T.Time = RunState.t;
  return true;
}

}  // namespace

namespace {

// The largest of Value(member, component) over the tree; its place is kept in
// ParkMaxMember/ParkMaxComponent. A value that is not finite ends the search.
template <class TValue>
double ParkLargest(const TBdfTree& T, TValue Value) {
  double mx = 0;
  for (size_t s = 0; s < T.Members.size(); ++s) {
    const TBdfMember& m = T.Members[s];
    for (int32_t j = 0; j < m.N; ++j) {
      const double d = Value(m, j);
      if (!std::isfinite(d)) return d;
      if (d > mx) {
        mx = d;
        ParkMaxMember = int32_t(s + 1);
        ParkMaxComponent = j + 1;
      }
    }
  }
  return mx;
}

}  // namespace

double ParkMaxCorrection(const TBdfTree& T) {
  return ParkLargest(T, [](const TBdfMember& m, int32_t j) { return std::fabs(m.Dq[j]); });
}

double ParkErrorNorm(const TBdfTree& T) {
  return ParkLargest(T,
                     [](const TBdfMember& m, int32_t j) { return std::fabs(m.Qp[j] - m.Sq[j]); });
}

void ParkStep(TBdfTree& T, int32_t Method) {
  const TIntegrationSettings& S = IntegrationSettings;
  const double tol = S.Tolerance;
  for (;;) {
    const double t0 = RunState.t;
    const double h = T.H(1);
    ParkCurrentStep = h;
    bool doubled = false;
    if (T.Restart) {
      if (StartPhase(T)) return;
      continue;
    }
    ++T.ParkStepCount;
    const bool park = Method == MethodPark;
    const double heff = park ? 0.6 * h : 2 * h / 3;
    const double errorConstant = park ? 0.12 : 2.0 / 9;
    for (TBdfMember& m : T.Members) {
      const int32_t N = m.N;
      const double *x0 = m.Table[1].data(), *x1 = m.Table[2].data(), *x2 = m.Table[3].data(),
                   *x3 = m.Table[4].data();
      const double *v0 = x0 + N, *v1 = x1 + N, *v2 = x2 + N;
      for (int32_t j = 0; j < N; ++j) {
        // Every formula on the differences of the history: a coordinate
        // far from the origin (a distance travelled, an angle turned)
        // loses in a sum of its absolute values what its rate is made of.
        const double d1 = x0[j] - x1[j], d2 = x1[j] - x2[j], d3 = x2[j] - x3[j];
        const double medium = 2 * d1 - d2;  // 3 x0 - 3 x1 + x2, less x0
        double dp = medium;                 // the predictor, less x0
        if (park) {
          if (S.ParkPredict == 0 && T.ParkStepCount >= 2)
            dp = 3 * d1 - 3 * d2 + d3;  // 4 x0 - 6 x1 + 4 x2 - x3, less x0
          else if (S.ParkPredict == 2)
            dp = h * v0[j];
          // x_P - x0: 1.5 x0 - 0.6 x1 + 0.1 x2 + h (...), less x0.
          const double dP = 0.5 * d1 - 0.1 * d2 + h * (0.9 * v0[j] - 0.36 * v1[j] + 0.06 * v2[j]);
          // (10 xp - 15 x0 + 6 x1 - x2) / (6 h).
          m.Vp[j] = (10 * dp - 5 * d1 + d2) / (6 * h);
          m.R[0][j] = dP - dp;
        } else {
          // (3 xp - 4 x0 + x1) / (2 h); x_G - xp with x2 - 8/3 x1 + 5/3 x0
          // = 5/3 (x0 - x1) - (x1 - x2).
          m.Vp[j] = (3 * dp - d1) / (2 * h);
          m.R[0][j] = -((5.0 / 3) * d1 - d2) - (v1[j] - 4 * v0[j]) * (2 * h / 9);
        }
        m.Qp[j] = x0[j] + dp;
        m.Sq[j] = x0[j] + medium;  // the extrapolation of the error estimate
        m.R[1][j] = m.R[2][j] = 0;
      }
    }
    RunState.t = t0 + h;
    ParkPublish(h, heff, heff * heff);
    bool halve = false;
    double prev = 0;
    for (int32_t k = 1;; ++k) {
      ParkIteration = k;
      RunState.StepTaken = h;
      if (T.Correct) T.Correct(T, heff);
      if (RunCode != 0) return;
      ApplyCorrections(T, 1 / heff);
      const double c = ParkMaxCorrection(T);
      if (!std::isfinite(c)) return Fail(RunCodeDiverged, t0);
      if (k > 1 && 0.5 * c > prev) {
        if (!S.ParkVarStep) return Fail(RunCodeDiverged, t0);
        halve = true;
        break;
      }
      prev = c;
      if (S.ParkVarStep && k > S.ParkMaxIter) {
        halve = true;
        break;
      }
      if (!S.ParkVarStep && k > S.ParkMaxIterConst) return Fail(RunCodeDiverged, t0);
      if (c < tol) {
        T.Order = k;
        break;
      }
    }
    if (!halve && S.ParkVarStep) {
      const double err = errorConstant * ParkErrorNorm(T);
      if (!std::isfinite(err)) return Fail(RunCodeDiverged, t0);
      if (err > tol) {
        halve = true;
      } else if (32 * err < tol && h < S.ParkReferenceStep && T.ParkStepCount > S.ParkCountLimit) {
        T.ParkStepCount = 0;
        T.H(1) = 2 * h;
        doubled = true;
      }
    }
    if (halve) {
      if (!HalveStep(T, t0)) return;
      continue;
    }
    for (TBdfMember& m : T.Members) {
      for (int32_t j = 0; j < m.N; ++j) m.A[j] = -m.R[0][j] / (heff * heff);
      std::copy(m.Qp, m.Qp + m.N, m.Q);
      std::copy(m.Vp, m.Vp + m.N, m.V);
      if (doubled) {
        std::swap(m.Table[3], m.Table[4]);
      } else {
        for (int32_t s = 4; s > 1; --s) std::swap(m.Table[s], m.Table[s - 1]);
      }
      std::copy(m.Q, m.Q + m.N, m.Table[1].begin());
      std::copy(m.V, m.V + m.N, m.Table[1].begin() + m.N);
    }
    ++RunState.AcceptedSteps;
    RunState.t = t0 + h;
    T.Time = RunState.t;
    return;
  }
}
