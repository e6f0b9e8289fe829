#include "sim/analysis/Equilibrium.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "platform/Messages.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/binding/SubsystemTrees.h"
#include "sim/binding/TreeConstraints.h"
#include "sim/binding/TreeSolve.h"
#include "sim/errors/ErrorCodes.h"
#include "sim/solvers/ConstraintElimination.h"
#include "sim/solvers/GaussJordan.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/MassMatrixSolvers.h"
#include "sim/solvers/RunState.h"
#include "sim/solvers/StateFiles.h"

namespace {

constexpr int32_t TextNoQuaternionEquilibrium = 91108;

}  // namespace

double EqRelaxation = 1.0;
bool EqBreakBySingularJacobian = true;
double EqDXStep = 1e-7;
double EqError = 1e-9;
int32_t EqNMaxIteration = 20;

bool EquilibriumRunning = false;
bool TreeHasConstraints = false;

std::vector<std::vector<double>> StiffnessMatrix, DampingMatrix, ReducedMassMatrix;
std::vector<std::pair<int32_t, int32_t>> IndependentCoordinateList;

namespace {

using Dense = std::vector<std::vector<double>>;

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
  bool SavedCutReactions = ComputeCutReactions;
  int32_t SavedRhsCount = RhsCount;
  TSearchScope() {
    EquilibriumRunning = true;
    RunState.InStep = false;
    RunState.Reactions = false;
    ComputeCutReactions = false;
  }
  ~TSearchScope() {
    RunState.Reactions = SavedReactions;
    RunState.InStep = SavedInStep;
    ComputeCutReactions = SavedCutReactions;
    RhsCount = SavedRhsCount;
    EquilibriumRunning = false;
    EquilibriumFound = false;
  }
};

// One search over tree Tree: its members, the search variables (isubs,
// coordinate from 0) and the reference state of the difference quotients.
class TSearch {
 public:
  explicit TSearch(int32_t Tree) : Tree(Tree), Members(TreeList[size_t(Tree - 1)]->Members) {
    for (int32_t s : Members) NT += Sub(s).NCoords;
  }

  int32_t Tree;
  std::vector<int32_t> Members;
  int32_t NT = 0;
  std::vector<std::pair<int32_t, int32_t>> Vars;

  size_t MemberPosition(int32_t s) const {
    size_t m = 0;
    while (Members[m] != s) ++m;
    return m;
  }
  size_t Offset(size_t m) const {
    size_t o = 0;
    for (size_t k = 0; k < m; ++k) o += size_t(Sub(Members[k]).NCoords);
    return o;
  }

  void ToPredicted() {
    for (int32_t s : Members) {
      TSimSubsystem& S = Sub(s);
      S.PredictorCoords = S.Coords;
      S.PredictorVelocities = S.Velocities;
    }
  }
  void ZeroVelocities() {
    for (int32_t s : Members) std::fill(Sub(s).Velocities.begin(), Sub(s).Velocities.end(), 0.0);
  }
  void SaveReference() {
    RefQ.clear();
    RefV.clear();
    for (int32_t s : Members) {
      RefQ.push_back(Sub(s).Coords);
      RefV.push_back(Sub(s).Velocities);
    }
  }
  void RestoreReference() {
    for (size_t m = 0; m < Members.size(); ++m) {
      Sub(Members[m]).Coords = RefQ[m];
      Sub(Members[m]).Velocities = RefV[m];
    }
    ToPredicted();
  }

  // Every constraint pass moves only the dependent coordinates (fixation
  // flag 0): the blocks are eliminated once without fixation to choose them.
  // The search variables are the coordinates that stay fixed.
  void ChooseVariables() {
    Vars.clear();
    IndependentCoordinateList.clear();
    if (TreeHasConstraints) {
      SetTreeFixation(Tree, 0);
      TConstraintSystem C;
      RhsCount = 1;
      PrepareTreeConstraints(Tree, C, false);
      EliminateTreeConstraints(C, nullptr, true);
      SetTreeFixation(Tree, 1);
      for (const TConstraintGroup& G : C.Groups)
        for (int32_t r = 0; r < G.ActiveRows; ++r) {
          const auto [k, l] = G.Pivots[size_t(r)];
          if (k >= 0 && l >= 0) Sub(Members[size_t(k)]).Fixation[size_t(l)] = 0;
        }
    } else {
      SetTreeFixation(Tree, 1);
    }
    for (size_t m = 0; m < Members.size(); ++m)
      for (int32_t c = 0; c < Sub(Members[m]).NCoords; ++c)
        if (Sub(Members[m]).Fixation[size_t(c)] == 1) {
          Vars.push_back({Members[m], c});
          IndependentCoordinateList.push_back({int32_t(m) + 1, c + 1});
        }
  }

  // Brings the dependent coordinates (and velocities) onto the constraints:
  // false (code 202) when the residual does not fall below 1e-10 in 20
  // passes or grows more than tenfold in one.
  bool SatisfyTreeConstraints() {
    if (!TreeHasConstraints) return true;
    RunState.InStep = false;
    double Previous = 1e30;
    for (int32_t Pass = 1; Pass <= 20; ++Pass) {
      ToPredicted();
      StoredStateFlag = false;
      UserVars->KinemCalculation = 1;
      for (int32_t s : Members) Sub(s).UpdateKinematics();
      CalcTreeRightHandSides(false, Tree);
      SolveTreeConstraints(Tree, true);
      if (RunCode != 0) return false;
      const double c = RunState.AlgebraicError;
      if (c < 1e-10) return true;
      if (Pass == 20 || !(std::fabs(c / Previous) <= 10)) {
        ReportError(202, "", ErrorKind::Error);
        return false;
      }
      Previous = c;
    }
    return false;
  }

  // The generalized forces reduced to the search variables at the current
  // state: R = T^T F with T the map from the independent to all coordinate
  // velocities; with Mass also T^T M T (lower triangle, row i of i + 1).
  bool Reduced(std::vector<double>& R, Dense* Mass = nullptr) {
    ToPredicted();
    std::vector<double> F;
    if (!EvalEquilibriumForces(Tree, F, Mass != nullptr)) return false;
    const size_t n = Vars.size();
    // Column i of T over all NT coordinates.
    Dense T(n, std::vector<double>(size_t(NT), 0.0));
    for (size_t i = 0; i < n; ++i)
      T[i][Offset(MemberPosition(Vars[i].first)) + size_t(Vars[i].second)] = 1;
    if (TreeHasConstraints) {
      TConstraintSystem C;
      const int32_t SavedRhs = RhsCount;
      RhsCount = 1;
      PrepareTreeConstraints(Tree, C, false);
      EliminateTreeConstraints(C, nullptr, true);
      RhsCount = SavedRhs;
      int32_t Count = NT;
      for (const TConstraintGroup& G : C.Groups) Count -= G.ActiveRows;
      if (Count != int32_t(n) || RunCode != 0) {
        if (RunCode == 0) ReportError(201, "", ErrorKind::Error);
        return false;
      }
      // A dependent coordinate d of row r: d = -sum over the independent
      // ones of the row's coefficient times their value.
      for (const TConstraintGroup& G : C.Groups)
        for (int32_t r = 0; r < G.ActiveRows; ++r) {
          const auto [pk, pl] = G.Pivots[size_t(r)];
          const size_t d = Offset(size_t(pk)) + size_t(pl);
          for (size_t i = 0; i < n; ++i) {
            const size_t m = MemberPosition(Vars[i].first);
            if (G.HasBlock(m)) T[i][d] = -G.Blocks[m][size_t(r)][size_t(Vars[i].second)];
          }
        }
    }
    R.assign(n, 0);
    for (size_t i = 0; i < n; ++i)
      for (size_t g = 0; g < size_t(NT); ++g) R[i] += T[i][g] * F[g];
    if (Mass) {
      // The members' blocks as one symmetric matrix over all coordinates.
      Dense M(size_t(NT), std::vector<double>(size_t(NT), 0.0));
      for (size_t m = 0; m < Members.size(); ++m) {
        const TSimSubsystem& S = Sub(Members[m]);
        const size_t o = Offset(m);
        for (int32_t a = 0; a < S.NCoords; ++a)
          for (int32_t b = 0; b <= a; ++b)
            M[o + size_t(a)][o + size_t(b)] = M[o + size_t(b)][o + size_t(a)] = S.MassRows[a][b];
      }
      Mass->assign(n, {});
      for (size_t j = 0; j < n; ++j) {
        std::vector<double> MT(size_t(NT), 0.0);
        for (size_t g = 0; g < size_t(NT); ++g)
          for (size_t h = 0; h < size_t(NT); ++h) MT[g] += M[g][h] * T[j][h];
        (*Mass)[j].assign(j + 1, 0.0);
        for (size_t i = 0; i <= j; ++i)
          for (size_t g = 0; g < size_t(NT); ++g) (*Mass)[j][i] += T[i][g] * MT[g];
      }
    }
    return true;
  }

  // Column i := (W - F0) / dx with search variable i moved by dx from the
  // reference state, in q (Velocity false; the other velocities stay) or in
  // v (all other velocities 0); the reference is put back afterwards.
  bool DifferenceMatrix(const std::vector<double>& F0, bool Velocity, Dense& K) {
    const size_t n = Vars.size();
    K.assign(n, std::vector<double>(n, 0));
    std::vector<double> W;
    SaveReference();
    for (size_t i = 0; i < n; ++i) {
      TSimSubsystem& S = Sub(Vars[i].first);
      if (Velocity) {
        ZeroVelocities();
        S.Velocities[size_t(Vars[i].second)] = EqDXStep;
      } else {
        S.Coords[size_t(Vars[i].second)] += EqDXStep;
      }
      const bool Ok = SatisfyTreeConstraints() && Reduced(W);
      RestoreReference();
      if (!Ok) return false;
      for (size_t j = 0; j < n; ++j) K[j][i] = (W[j] - F0[j]) / EqDXStep;
    }
    return true;
  }

 private:
  Dense RefQ, RefV;
};

// Pivots below it make the Newton step's matrix singular.
constexpr double SingularPivot = 1e-8;

// The Newton system K dx = F without its rounding noise. Each force is a
// sum of loads at least as large as the largest force, rounded relative to
// them, and a difference quotient over EqDXStep resolves nothing below that
// rounding over the step: entries below a thousand times these levels are
// set to zero. A coupling or a load that is structurally zero comes exactly
// zero from one form of the equations and as rounding noise from another,
// and the solve must decide alike on both (whether a column is singular,
// whether a free coordinate carries load).
void DropRoundingNoise(Dense& K, std::vector<double>& F) {
  double FMax = 0;
  for (double f : F) FMax = std::max(FMax, std::fabs(f));
  const double Force = 1e3 * std::numeric_limits<double>::epsilon() * FMax;
  const double Quotient = Force / EqDXStep;
  for (double& f : F)
    if (std::fabs(f) < Force) f = 0;
  for (auto& Row : K)
    for (double& k : Row)
      if (std::fabs(k) < Quotient) k = 0;
}

// Whether dx solves K dx = F to rounding; a column the solve skipped leaves
// up to the pivot threshold in its unknown. The strict solve skips a column
// whose pivot candidates are all negligible when the right-hand side of the
// candidate it picks is small, and a loaded equation may then be left
// unsolved: the step is no Newton step and the Jacobian counts as singular.
bool SolvesNewtonSystem(const Dense& K, const std::vector<double>& dx,
                        const std::vector<double>& F) {
  double KMax = 0, XMax = 0, FMax = 0, RMax = 0;
  for (size_t i = 0; i < F.size(); ++i) {
    double r = -F[i];
    for (size_t j = 0; j < dx.size(); ++j) {
      r += K[i][j] * dx[j];
      KMax = std::max(KMax, std::fabs(K[i][j]));
    }
    RMax = std::max(RMax, std::fabs(r));
    FMax = std::max(FMax, std::fabs(F[i]));
  }
  for (double x : dx) XMax = std::max(XMax, std::fabs(x));
  return RMax <= 1e-9 * (FMax + KMax * XMax) + SingularPivot * (1 + KMax);
}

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
  // The model libraries learn that an equilibrium search starts.
  MainObject.SendUserMessage(230);
  SaveStateRow(1, AllStates());
  ClearRunCode();
  const TTreeInfo& Info = *TreeList[size_t(Tree - 1)];
  TreeHasConstraints = Info.OwnConstraintMembers > 0 || Info.CouplingConstraints > 0;
  TSearch S(Tree);
  auto Finish = [&](bool Ok) {
    if (!Ok) RestoreStateRow(1, true, AllStates());
    SaveStateRow(2, AllStates());
    return Ok;
  };

  // Free bodies turned by quaternions need the quaternion elimination,
  // which this search does not carry: refused rather than searched wrongly.
  for (int32_t s : S.Members)
    if (Sub(s).TreeQuaternionCount > 0) {
      LoggedMessageDlg(LoadString(TextNoQuaternionEquilibrium), mtError, {mbOK});
      return Finish(false);
    }

  for (int32_t s : S.Members) Sub(s).UpdateKinematics();
  S.ZeroVelocities();
  S.ToPredicted();
  S.ChooseVariables();
  const size_t n = S.Vars.size();
  if (n < 1) return Finish(true);
  if (!StiffnessMatrix.empty() && StiffnessMatrix.size() != n)
    ReportError(203, "", ErrorKind::Error);
  if (!S.SatisfyTreeConstraints()) return Finish(false);
  S.ZeroVelocities();

  std::vector<double> F0;
  int32_t Iteration = 0;
  for (;;) {
    if (!S.Reduced(F0) || !S.DifferenceMatrix(F0, false, StiffnessMatrix)) return Finish(false);
    // Newton step: K dx = F0, q := q - relaxation dx.
    Dense K0 = StiffnessMatrix;
    std::vector<double> F = F0;
    DropRoundingNoise(K0, F);
    Dense K = K0;
    std::vector<double*> Rows;
    for (auto& Row : K) Rows.push_back(Row.data());
    std::vector<double> dx = F;
    int32_t Ok = 0;
    GaussJordanSolveRegularized(Rows.data(), dx.data(), int32_t(n), &Ok, SingularPivot,
                                EqBreakBySingularJacobian);
    if (Ok && EqBreakBySingularJacobian && !SolvesNewtonSystem(K0, dx, F)) Ok = 0;
    if (!Ok) {
      ReportError(204, "", ErrorKind::Error);
      return Finish(false);
    }
    double Sum = 0;
    for (size_t i = 0; i < n; ++i) {
      Sum += std::fabs(dx[i]);
      Sub(S.Vars[i].first).Coords[size_t(S.Vars[i].second)] -= dx[i] * EqRelaxation;
    }
    if (ErrorLabel && *ErrorLabel) (*ErrorLabel)("e=" + GeneralFormat(Sum));
    ProcessMessages();
    if (!S.SatisfyTreeConstraints()) return Finish(false);
    if (Sum < EqError) break;
    if (!std::isfinite(Sum) || Sum > 1e22) {
      ReportError(205, "", ErrorKind::Error);
      return Finish(false);
    }
    if (++Iteration > EqNMaxIteration) {
      if (StopAfterTooManyIterations()) return Finish(false);
      Iteration = 0;
    }
    // The elimination may choose other dependent coordinates at the new state.
    S.ChooseVariables();
    if (S.Vars.size() != n) {
      ReportError(201, "", ErrorKind::Error);
      return Finish(false);
    }
  }

  // Converged: the matrices of the linearised model at the equilibrium.
  EquilibriumFound = true;
  S.ToPredicted();
  if (WithMass && !S.Reduced(F0, &ReducedMassMatrix)) return Finish(false);
  if (AnalysisMode == 2) {
    UserVars->KinemCalculation = 1;
    CalcTreeRightHandSides(false, 1);
    EquilibriumAnchorMode = true;
    Sub(1).CalcForces(1);
    EquilibriumAnchorMode = false;
  }
  if (!S.Reduced(F0) || !S.DifferenceMatrix(F0, false, StiffnessMatrix)) return Finish(false);
  if (WithDamping && !S.DifferenceMatrix(F0, true, DampingMatrix)) return Finish(false);
  S.ZeroVelocities();
  S.ToPredicted();
  return Finish(true);
}
