#include "sim/analysis/Equilibrium.h"

#include <cmath>
#include <cstdio>

#include "elementbase/MessageLog.h"
#include "platform/Messages.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/binding/SubsystemTrees.h"
#include "sim/binding/TreeSolve.h"
#include "sim/errors/ErrorCodes.h"
#include "sim/solvers/GaussJordan.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/RunState.h"
#include "sim/solvers/StateFiles.h"

double EqRelaxation = 1.0;
bool EqBreakBySingularJacobian = true;
double EqDXStep = 1e-7;
double EqError = 1e-9;
int32_t EqNMaxIteration = 20;

bool EquilibriumRunning = false, EquilibriumFound = false, EquilibriumAnchorMode = false;
bool TreeHasConstraints = false;

std::vector<std::vector<double>> StiffnessMatrix, DampingMatrix, ReducedMassMatrix;
std::vector<std::pair<int32_t, int32_t>> IndependentCoordinateList;

namespace {

TSimSubsystem& Sub(int32_t s) { return *SimSubsystems[size_t(s)]; }

TSubsystemStates AllStates() {
  TSubsystemStates R;
  for (int32_t s = 1; s <= SubsystemCount; ++s) {
    TSimSubsystem& S = Sub(s);
    R.push_back(TSubsystemState{S.NCoords, S.NState, S.Coords.data(), S.Velocities.data(),
                                S.PredictorCoords.data(), S.PredictorVelocities.data(),
                                S.Fixation.data()});
  }
  return R;
}

// The search variables: (isubs, coordinate from 0), member by member.
using TVariables = std::vector<std::pair<int32_t, int32_t>>;

void ToPredicted(const std::vector<int32_t>& Members) {
  for (int32_t s : Members) {
    TSimSubsystem& S = Sub(s);
    S.PredictorCoords = S.Coords;
    S.PredictorVelocities = S.Velocities;
  }
}

// The reduced forces of the search variables at the current state.
bool Reduced(int32_t Tree, const TVariables& Vars, std::vector<double>& R, bool WithMass = false) {
  std::vector<double> F;
  if (!EvalEquilibriumForces(Tree, F, WithMass)) return false;
  const TTreeInfo& T = *TreeList[size_t(Tree - 1)];
  std::vector<size_t> Start;
  size_t Offset = 0;
  for (int32_t s : T.Members) {
    Start.push_back(Offset);
    Offset += size_t(Sub(s).NCoords);
  }
  R.assign(Vars.size(), 0);
  for (size_t i = 0; i < Vars.size(); ++i) {
    size_t m = 0;
    while (T.Members[m] != Vars[i].first) ++m;
    R[i] = F[Start[m] + size_t(Vars[i].second)];
  }
  return true;
}

// Column i of K := (W - F0) / dx for every search variable moved by dx in q
// (Velocity false) or v (true) from the reference state; the reference is
// put back afterwards.
bool DifferenceMatrix(int32_t Tree, const TVariables& Vars, const std::vector<double>& F0,
                      bool Velocity, std::vector<std::vector<double>>& K) {
  const size_t n = Vars.size();
  K.assign(n, std::vector<double>(n, 0));
  const std::vector<int32_t>& Members = TreeList[size_t(Tree - 1)]->Members;
  std::vector<double> W;
  for (size_t i = 0; i < n; ++i) {
    std::vector<double>& x = Velocity ? Sub(Vars[i].first).Velocities : Sub(Vars[i].first).Coords;
    const double Saved = x[size_t(Vars[i].second)];
    x[size_t(Vars[i].second)] += EqDXStep;
    ToPredicted(Members);
    const bool Ok = Reduced(Tree, Vars, W);
    x[size_t(Vars[i].second)] = Saved;
    ToPredicted(Members);
    if (!Ok) return false;
    for (size_t j = 0; j < n; ++j) K[j][i] = (W[j] - F0[j]) / EqDXStep;
  }
  return true;
}

// Question 206 after too many iterations: Yes stops. Nothing waits for a
// person in the batch and silent modes: there the search stops, logged.
bool StopAfterTooManyIterations() {
  if (InBatchMode() || SilentMessageBoxes()) {
    ReportError(206, "", ErrorKind::Error);
    return true;
  }
  return ReportError(206, "", ErrorKind::Confirmation);
}

std::string GeneralFormat(double S) {
  char b[40];
  std::snprintf(b, sizeof b, "%.5g", S);
  return b;
}

// Flags that the search sets for its duration and puts back on every path.
struct TSearchScope {
  bool SavedReactions = RunState.Reactions;
  bool SavedInStep = RunState.InStep;
  TSearchScope() {
    EquilibriumRunning = true;
    RunState.InStep = false;
    RunState.Reactions = false;
  }
  ~TSearchScope() {
    RunState.Reactions = SavedReactions;
    RunState.InStep = SavedInStep;
    EquilibriumRunning = false;
    EquilibriumFound = false;
  }
};

}  // namespace

bool EvalEquilibriumForces(int32_t Tree, std::vector<double>& F, bool WithMass) {
  F.clear();
  if (!UserVars || Tree < 1 || size_t(Tree) > TreeList.size()) return false;
  const TTreeInfo& T = *TreeList[size_t(Tree - 1)];
  // No Jacobian terms and no step factors in these forces.
  const bool SavedJacobian = IntegrationSettings.Jacobian;
  const double SavedV = VelocityStepFactor, SavedP = PositionStepFactor;
  IntegrationSettings.Jacobian = false;
  VelocityStepFactor = PositionStepFactor = 0;
  ClearTreeForces(Tree);
  EvaluateTreeForNewton(Tree);
  IntegrationSettings.Jacobian = SavedJacobian;
  VelocityStepFactor = SavedV;
  PositionStepFactor = SavedP;
  (void)WithMass;  // the evaluation for a step always fills the mass blocks
  if (RunCode != 0) return false;
  for (int32_t s : T.Members) {
    const TSimSubsystem& S = Sub(s);
    const double* f = S.ForceVector();
    if (!f) return false;
    F.insert(F.end(), f, f + S.NCoords);
  }
  for (double x : F)
    if (!std::isfinite(x)) {
      SetRunCode(RunCodes::NotANumber);
      return false;
    }
  return true;
}

bool CalcEquilibrium(int32_t Tree, bool RedrawEachIteration, bool WithMass, bool WithDamping,
                     const TErrorLabel* ErrorLabel, bool RefreshOnFailure, bool Redraw) {
  (void)RedrawEachIteration;
  (void)RefreshOnFailure;
  (void)Redraw;
  if (!UserVars || Tree < 1 || size_t(Tree) > TreeList.size()) return false;
  TSearchScope Scope;
  SaveStateRow(1, AllStates());
  ClearRunCode();
  TTreeInfo& T = *TreeList[size_t(Tree - 1)];
  const std::vector<int32_t> Members = T.Members;
  TreeHasConstraints = T.OwnConstraintMembers > 0 || T.CouplingConstraints > 0;
  IndependentCoordinateList.clear();

  bool Result = false;
  auto Finish = [&](bool Ok) {
    if (!Ok) RestoreStateRow(1, true, AllStates());
    SaveStateRow(2, AllStates());
    return Ok;
  };

  // Trees closed by constraints and free bodies turned by quaternions need
  // the constraint and quaternion elimination, which this search does not
  // carry: refused with a message rather than searched wrongly.
  bool Quaternions = false;
  for (int32_t s : Members) Quaternions = Quaternions || Sub(s).TreeQuaternionCount > 0;
  if (TreeHasConstraints || Quaternions) {
    LoggedMessageDlg(
        "The equilibrium search does not handle trees with closed loops or "
        "quaternion joints",
        mtError, {mbOK});
    return Finish(false);
  }

  for (int32_t s : Members) {
    Sub(s).UpdateKinematics();
    std::fill(Sub(s).Velocities.begin(), Sub(s).Velocities.end(), 0.0);
  }
  ToPredicted(Members);
  SetTreeFixation(Tree, 1);
  TVariables Vars;
  for (size_t m = 0; m < Members.size(); ++m)
    for (int32_t c = 0; c < Sub(Members[m]).NCoords; ++c) {
      Vars.push_back({Members[m], c});
      IndependentCoordinateList.push_back({int32_t(m) + 1, c + 1});
    }
  const size_t n = Vars.size();
  if (n < 1) return Finish(true);
  if (!StiffnessMatrix.empty() && StiffnessMatrix.size() != n)
    ReportError(203, "", ErrorKind::Error);

  std::vector<double> F0;
  int32_t Iteration = 0;
  for (;;) {
    if (!Reduced(Tree, Vars, F0)) return Finish(false);
    if (!DifferenceMatrix(Tree, Vars, F0, false, StiffnessMatrix)) return Finish(false);
    // Newton step: K dx = F0, q := q - relaxation dx.
    std::vector<std::vector<double>> K = StiffnessMatrix;
    std::vector<double*> Rows;
    for (auto& Row : K) Rows.push_back(Row.data());
    std::vector<double> dx = F0;
    int32_t Ok = 0;
    GaussJordanSolveRegularized(Rows.data(), dx.data(), int32_t(n), &Ok, 1e-8,
                                EqBreakBySingularJacobian);
    if (!Ok) {
      ReportError(204, "", ErrorKind::Error);
      return Finish(false);
    }
    double S = 0;
    for (size_t i = 0; i < n; ++i) {
      S += std::fabs(dx[i]);
      Sub(Vars[i].first).Coords[size_t(Vars[i].second)] -= dx[i] * EqRelaxation;
    }
    ToPredicted(Members);
    if (ErrorLabel && *ErrorLabel) (*ErrorLabel)("e=" + GeneralFormat(S));
    if (S < EqError) break;
    if (!std::isfinite(S) || S > 1e22) {
      ReportError(205, "", ErrorKind::Error);
      return Finish(false);
    }
    if (++Iteration > EqNMaxIteration) {
      if (StopAfterTooManyIterations()) return Finish(false);
      Iteration = 0;
    }
  }

  // Converged: the matrices of the linearised model at the equilibrium.
  EquilibriumFound = true;
  for (int32_t s : Members) Sub(s).UpdateKinematics();
  if (WithMass) {
    if (!Reduced(Tree, Vars, F0, true)) return Finish(false);
    ReducedMassMatrix.assign(n, {});
    size_t g = 0;
    for (int32_t s : Members) {
      const TSimSubsystem& M = Sub(s);
      for (int32_t r = 0; r < M.NCoords; ++r, ++g) {
        ReducedMassMatrix[g].assign(g + 1, 0.0);
        for (int32_t c = 0; c <= r; ++c) ReducedMassMatrix[g][g - size_t(r - c)] = M.MassRows[r][c];
      }
    }
  }
  if (!Reduced(Tree, Vars, F0)) return Finish(false);
  if (!DifferenceMatrix(Tree, Vars, F0, false, StiffnessMatrix)) return Finish(false);
  if (WithDamping && !DifferenceMatrix(Tree, Vars, F0, true, DampingMatrix)) return Finish(false);
  Result = true;
  return Finish(Result);
}
