// Variable-step, variable-order BDF step of a subsystem tree in divided-
// difference form. The model is second order: every member subsystem has
// coordinates q and velocities v; both are interpolated separately,
// predicted at the new time and corrected by one correction of the implicit
// equations, which the tree hands in as a callback (the tree step solve, or
// a Newton correction). The local error is estimated on the velocities; the
// step is accepted or repeated and the next step size and order are chosen.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

// Slots of the difference tables and of the step array.
constexpr int32_t BdfSlots = 14;
constexpr int32_t BdfHighestOrder = 11;

// One member subsystem of a tree as the BDF step sees it. Q, V, A are the
// subsystem's current state; Qp, Vp its stored (predicted) state at which the
// corrector evaluates the model. The step owns the tables and the vectors
// the corrector reads (R1..R3) and writes (Dq, Dv).
struct TBdfMember {
  int32_t N = 0;  // n_s
  double* Q = nullptr;
  double* V = nullptr;
  double* A = nullptr;
  double* Qp = nullptr;
  double* Vp = nullptr;
  std::array<std::vector<double>, 3> R;  // R1, R2, R3 (N each)
  std::vector<double> Dq, Dv;            // written by the corrector (N each)

  // Work arrays: each table slot holds q (first N) then v (next N).
  std::array<std::vector<double>, BdfSlots> Table, Work, Phi;
  std::vector<double> Sq, Sv, SavedVp;

  // Sizes the work arrays for n_s = Count and points at the state.
  void Bind(int32_t Count, double* q, double* v, double* a, double* qp, double* vp);
};

// True when the n steps a and b are the same bit for bit (the kept
// coefficients are reused only for the very steps they were formed from).
inline bool SameSteps(const double* a, const double* b, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    uint64_t x, y;
    std::memcpy(&x, a + i, sizeof x);
    std::memcpy(&y, b + i, sizeof y);
    if (x != y) return false;
  }
  return true;
}

// The coefficients of a BDF attempt at order k with h = H[k] (index 1..k;
// beta from 0), kept with the order and the steps H[0..k] they were formed
// from: while the step and the order stay, the next attempt reuses them.
// The step multiplies by the reciprocals kept here instead of dividing by
// psiPrev, alphaS, heff and h (differences of the last bits only).
struct TBdfCoefficients {
  std::array<double, BdfSlots> psi, psiPrev, beta, pi, alpha, A;
  // 1 / psiPrev[i], and pi[i] * beta[i]: the factor of level i + 1.
  std::array<double, BdfSlots> rPsiPrev, piBeta;
  double alphaS = 0, heff = 0, h = 0;
  double rAlphaS = 0, rHeff = 0, rH = 0;
  // The factors of the error test at this order and these steps, formed at
  // its first use.
  double ErrorC1 = 0, ErrorC2 = 0;
  bool ErrorFactors = false;
  int32_t Order = 0;  // 0: nothing kept
  std::array<double, BdfSlots> FromH;
};

// The coefficients of an Adams attempt at order k: the integration
// coefficients c[1..k+1], the predictor weights w[1..k], the sums psi[i] and
// products prodPsi[i] of the difference levels, the corrector coefficient Z
// and its value Zk one order lower; kept with the order, the kind of attempt
// and the steps H[0..k] they were formed from.
struct TAbmCoefficients {
  std::array<double, BdfSlots + 1> c{}, w{}, psi{}, prodPsi{};
  // 1 / psi[i]: the differences multiply by it instead of dividing.
  std::array<double, BdfSlots + 1> rPsi{};
  double Z = 1, Zk = 1;
  // The factors of the step check at this order and these steps, formed at
  // its first use.
  double CheckA = 0, CheckR = 0;
  bool CheckFactors = false;
  int32_t Order = 0;  // 0: nothing kept
  bool Highest = false;
  std::array<double, BdfSlots> FromH;
};

struct TBdfTree {
  std::vector<TBdfMember> Members;
  int32_t Order = 1;
  double Time = 0;
  std::array<double, BdfSlots> HStore{};  // H[-1..12]
  double& H(int32_t i) { return HStore[size_t(i + 1)]; }
  bool FirstStep = true;
  bool MayIncrease = false;
  bool StartPhase = false;
  bool Restart = true;
  bool NullSpace = true;
  bool Linear = false;  // a linear model: the increase test never blocks
  // The Park method's own fields: steps since the last change of step, the
  // resume index and the start time of its start phase.
  int32_t ParkStepCount = 0;
  int32_t ParkResume = 1;
  double ParkStartTime = 0;
  TBdfCoefficients BdfCoefficients;
  TAbmCoefficients AbmCoefficients;
  // The correction of one attempt: reads every member's predictor and R1..R3
  // and the published step values, writes Dq (and Dv with RhsCount >= 2);
  // sets the run code on failure.
  std::function<void(TBdfTree& Tree, double Heff)> Correct;
  // The Park start phase after each substep it accepted (the run's message
  // 140); may set the run code, which ends the phase.
  std::function<void()> SubstepAccepted;
};

// One accepted step of the tree, or an exit with the run code set.
void BdfStep(TBdfTree& Tree);
// Completes the two start steps; called after every step taken at order 1.
void BdfRaiseOrder(TBdfTree& Tree);
