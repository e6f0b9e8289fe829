#include "sim/binding/TreeSolve.h"

#include "sim/binding/Dispatch.h"

#include "sim/binding/ArticulatedForm.h"

#include <algorithm>

#include "model/ModelTime.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimHooks.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/binding/StateLaws.h"
#include "sim/binding/SubsystemTrees.h"
#include "sim/binding/TreeConstraints.h"
#include "sim/errors/ErrorCodes.h"
#include "sim/solvers/RunState.h"

void MakeTreeView(int32_t Tree, TTreeView& View) {
  // The view's own arrays keep their storage: a view made again for the
  // same tree takes nothing from the heap.
  std::vector<TTreeMemberView> Members = std::move(View.Members);
  std::vector<int32_t> WorkColumns = std::move(View.WorkColumns);
  std::vector<double> WorkAccelerations = std::move(View.WorkAccelerations);
  View = TTreeView{};
  Members.clear();
  View.Members = std::move(Members);
  View.WorkColumns = std::move(WorkColumns);
  View.WorkAccelerations = std::move(WorkAccelerations);
  if (Tree < 1 || size_t(Tree) > TreeList.size()) return;
  TTreeInfo& T = *TreeList[size_t(Tree - 1)];
  if (T.Matrix.size() != size_t(T.NT)) AllocTreeArrays(Tree);
  View.N = T.NT;
  View.A = T.Matrix.data();
  View.Profile = T.IntVectors[0].data();
  View.ColProfile = T.IntVectors[1].data();
  View.SavedProfile = T.IntVectors[2].data();
  for (size_t l = 0; l < 3; ++l) View.Rhs[l] = T.Vectors[l].data();
  View.Symmetric = TreeMatrixSymmetric(Tree);
  for (size_t m = 0; m < T.Members.size(); ++m) {
    TSimSubsystem& S = *SimSubsystems[size_t(T.Members[m])];
    TTreeInfo::TMemberArrays& A = T.MemberArrays[m];
    const size_t nq = size_t(std::max(S.NCoords, 0));
    A.Profile.assign(nq, 0);
    A.ColProfile.assign(nq, 0);
    for (size_t i = 0; i < nq; ++i) {
      A.Profile[i] = i < S.ProfileLower.size() ? S.ProfileLower[i] - 1 : 0;
      A.ColProfile[i] = i < S.ProfileUpper.size() ? S.ProfileUpper[i] - 1 : int32_t(nq) - 1;
    }
    TTreeMemberView V;
    V.Rows = V.CoordCount = S.NCoords;
    V.StateLength = S.NState;
    V.Offset = S.TreeOffset;
    V.B = A.Rows.data();
    V.Profile = A.Profile.data();
    V.ColProfile = A.ColProfile.data();
    for (size_t l = 0; l < 3; ++l) {
      V.F[l] = A.Vectors[l].data();
      V.R[l] = S.Residuals[l].data();
    }
    V.Dq = S.CorrectionsQ.data();
    V.Dv = S.CorrectionsV.data();
    V.Acc = S.Accelerations.data();
    V.Articulated = !S.NoLibrary && S.ModelForm == 1;
    View.Members.push_back(V);
  }
}

bool TreeViewCurrent(int32_t Tree, const TTreeView& View) {
  // Asked before every correction: one pass over the members, the
  // symmetry of the tree matrix (every member symmetric) gathered on the way.
  if (Tree < 1 || size_t(Tree) > TreeList.size()) return false;
  const TTreeInfo& T = *TreeList[size_t(Tree - 1)];
  const size_t Count = T.Members.size();
  if (View.N != T.NT || T.Matrix.size() != size_t(T.NT) || View.A != T.Matrix.data() ||
      View.Members.size() != Count || T.MemberArrays.size() != Count ||
      View.Profile != T.IntVectors[0].data() || View.Rhs[0] != T.Vectors[0].data())
    return false;
  bool Symmetric = true;
  for (size_t m = 0; m < Count; ++m) {
    const TSimSubsystem& S = *SimSubsystems[size_t(T.Members[m])];
    const TTreeInfo::TMemberArrays& A = T.MemberArrays[m];
    const TTreeMemberView& V = View.Members[m];
    const size_t nq = size_t(std::max(S.NCoords, 0));
    if (S.Symmetric == 0) Symmetric = false;
    if (V.Rows != S.NCoords || V.StateLength != S.NState || V.Offset != S.TreeOffset ||
        V.B != A.Rows.data() || V.Profile != A.Profile.data() || A.Profile.size() != nq ||
        V.Dq != S.CorrectionsQ.data() || V.Dv != S.CorrectionsV.data() ||
        V.Acc != S.Accelerations.data() || V.Articulated != (!S.NoLibrary && S.ModelForm == 1))
      return false;
    for (size_t l = 0; l < 3; ++l)
      if (V.F[l] != A.Vectors[l].data() || V.R[l] != S.Residuals[l].data()) return false;
    // The profiles as the mass-matrix profiles give them.
    const int32_t* Row = A.Profile.data();
    const int32_t* Col = A.ColProfile.data();
    const int32_t* Lower = S.ProfileLower.data();
    const int32_t* Upper = S.ProfileUpper.data();
    const size_t nl = std::min(nq, S.ProfileLower.size()), nu = std::min(nq, S.ProfileUpper.size());
    if (A.ColProfile.size() < nq) return false;
    for (size_t i = 0; i < nq; ++i)
      if (Row[i] != (i < nl ? Lower[i] - 1 : 0) ||
          Col[i] != (i < nu ? Upper[i] - 1 : int32_t(nq) - 1))
        return false;
  }
  return View.Symmetric == Symmetric;
}

void EvaluateTree(int32_t Tree, bool UseStored) {
  if (UserVars == nullptr || Tree < 1 || size_t(Tree) > TreeList.size()) return;
  // The kinematics first: the forces on the bodies need the bodies' state.
  *UserVars = UserVarsRec{};
  UserVars->KinemCalculation = 1;
  for (int32_t s : TreeList[size_t(Tree - 1)]->Members)
    SimSubsystems[size_t(s)]->UpdateKinematics();
  CalcTreeRightHandSides(UseStored, Tree);
  CalcTreeForces(Tree, 0, UseStored);
  UserVars->KinemCalculation = 0;
  UserVars->ForcesCalculation = 1;
  UserVars->MassMatrixCalculation = 1;
  CalcTreeRightHandSides(UseStored, Tree);
  // A library of the direct or composite form gives its generalized forces
  // through EqCalc, after the passes that filled its work array.
  UserVars->MassMatrixCalculation = 0;
  UserVars->ForcesCalculation = 1;
  for (int32_t s : TreeList[size_t(Tree - 1)]->Members) {
    TSimSubsystem& S = *SimSubsystems[size_t(s)];
    if (S.NoLibrary || !(S.ModelForm == 0 || S.ModelForm == 2 || S.ModelForm == 3)) continue;
    double* F = S.ForceVector();
    if (F == nullptr) continue;
    double* x = UseStored ? S.PredictorCoords.data() : S.Coords.data();
    double* v = UseStored ? S.PredictorVelocities.data() : S.Velocities.data();
    CallEqCalc(S.MassRows, x, v, F, nullptr, s);
  }
  *UserVars = UserVarsRec{};
  StoredStateFlag = false;
}

void EvaluateTreeKinematics(int32_t Tree) {
  if (UserVars == nullptr || Tree < 1 || size_t(Tree) > TreeList.size()) return;
  *UserVars = UserVarsRec{};
  UserVars->KinemCalculation = 1;
  for (int32_t s : TreeList[size_t(Tree - 1)]->Members)
    SimSubsystems[size_t(s)]->UpdateKinematics();
  CalcTreeRightHandSides(false, Tree);
  *UserVars = UserVarsRec{};
  StoredStateFlag = false;
}

int32_t SendTreeMessage(int32_t Tree, int32_t Message) {
  WhatDo = 0;
  if (Tree < 1 || size_t(Tree) > TreeList.size()) return WhatDo;
  for (int32_t s : TreeList[size_t(Tree - 1)]->Members) {
    TSimSubsystem& S = *SimSubsystems[size_t(s)];
    const bool NoState = S.Coords.empty();
    CallUserCalc(NoState ? nullptr : S.CurrentCoordinates(),
                 NoState ? nullptr : S.CurrentVelocities(), nullptr, s, Message, WhatDo);
  }
  return WhatDo;
}

namespace {

// The member's predicted accelerations, zeroed over its coordinates, as the
// library's APredVector.
double* ZeroedPredictedAccelerations(TSimSubsystem& S) {
  if (S.PredAccelerations.empty()) return nullptr;
  const size_t n = std::min(S.PredAccelerations.size(), size_t(std::max(S.NCoords, 0)));
  std::fill(S.PredAccelerations.begin(), S.PredAccelerations.begin() + long(n), 0.0);
  return S.PredAccelerations.data();
}

// Whether the member's step uses a mass-matrix block: the articulated form
// has none (its step asks the bodies).
bool HasMassBlock(const TSimSubsystem& S) {
  return S.MassRows != nullptr && (S.NoLibrary || S.ModelForm != 1);
}

// AllCalc of every member at its predicted state with the flags as set.
void AllCalcPass(const std::vector<int32_t>& Members) {
  for (int32_t s : Members) {
    TSimSubsystem& S = *SimSubsystems[size_t(s)];
    UserVars->APredVector = ZeroedPredictedAccelerations(S);
    GuardedAllCalc(s, S.PredictorCoords.data(), S.PredictorVelocities.data());
    UserVars->APredVector = nullptr;
  }
}

// The equations of the additional variables: the last n_a entries of the
// force vector get the library's first- and second-order right-hand sides,
// negated as the other entries (M a + f = 0).
void AdditionalVariableEquations(TSimSubsystem& S) {
  const int32_t na = S.AdditionalVarCount();
  double* F = S.ForceVector();
  if (na <= 0 || F == nullptr || na > S.NCoords) return;
  const int32_t m = S.NCoords, c1 = S.FirstOrderCount, c2 = S.SecondOrderCount;
  std::fill(F + (m - na), F + m, 0.0);
  ForceLawEquations(S, F + (m - na));
  if (c1 > 0)
    CallGet1stOrderODE(ModelTime, S.PredictorVelocities.data(), F + (m - c1 - c2), S.isubs);
  if (c2 > 0)
    CallGet2ndOrderODE(ModelTime, S.PredictorCoords.data(), S.PredictorVelocities.data(),
                       F + (m - c2), S.isubs);
  for (int32_t i = m - na; i < m; ++i) F[i] = -F[i];
}

}  // namespace

void EvaluateTreeForNewton(int32_t Tree) {
  if (UserVars == nullptr || Tree < 1 || size_t(Tree) > TreeList.size()) return;
  TTreeInfo& T = *TreeList[size_t(Tree - 1)];
  if (T.MemberArrays.size() != T.Members.size()) AllocTreeArrays(Tree);
  const std::vector<int32_t>& Members = T.Members;
  RunState.InStep = true;
  StoredStateFlag = true;
  *UserVars = UserVarsRec{};

  // Kinematics.
  UserVars->KinemCalculation = 1;
  for (int32_t s : Members) SimSubsystems[size_t(s)]->UpdateKinematics();
  for (int32_t s : Members) GuardedParCalc(s);
  AllCalcPass(Members);

  // Forces: the bodies' loads, the additional variables, then the library.
  UserVars->KinemCalculation = 0;
  SendTreeMessage(Tree, 190);
  CalcTreeForces(Tree, 0);
  for (int32_t s : Members) AdditionalVariableEquations(*SimSubsystems[size_t(s)]);
  UserVars->ForcesCalculation = 1;
  UserVars->MassMatrixCalculation = 0;
  UserVars->MMatrixPtr = nullptr;
  if (IsRailwayModel && SimHooks.RailwayForces) {
    SimHooks.RailwayForces();
    if (RunCode > 0) {  // the flags of the call record stay as they are
      StoredStateFlag = false;
      return;
    }
  }
  // The library's forces and, in the same call, its mass matrix: nothing
  // runs between the two passes, and one call saves the library interface
  // one crossing per evaluation. A linear member's matrix is its own.
  for (int32_t s : Members) {
    TSimSubsystem& S = *SimSubsystems[size_t(s)];
    const bool HasRows = HasMassBlock(S);
    if (HasRows) {
      for (int32_t i = 0; i < S.NCoords; ++i) {
        const int32_t p =
            size_t(i) < S.ProfileLower.size() ? std::max(S.ProfileLower[i] - 1, 0) : 0;
        std::fill(S.MassRows[i] + std::min(p, i), S.MassRows[i] + i + 1, 0.0);
      }
    }
    const bool Mass = HasRows && !S.Linear;
    UserVars->MassMatrixCalculation = Mass ? 1 : 0;
    UserVars->MMatrixPtr = Mass ? S.MassRows : nullptr;
    UserVars->APredVector = ZeroedPredictedAccelerations(S);
    GuardedAllCalc(s, S.PredictorCoords.data(), S.PredictorVelocities.data());
    UserVars->APredVector = nullptr;
  }

  // EqCalc for the force vectors.
  UserVars->MassMatrixCalculation = 1;
  for (int32_t s : Members) {
    TSimSubsystem& S = *SimSubsystems[size_t(s)];
    if (!HasMassBlock(S)) continue;
    const int32_t m = S.NCoords;
    UserVars->MMatrixPtr = S.MassRows;
    for (int32_t i = std::max(m - S.AdditionalVarCount(), 0); i < m; ++i) S.MassRows[i][i] = 1.0;
    UserVars->ForcesCalculation = 1;
    CallEqCalc(S.MassRows, S.PredictorCoords.data(), S.PredictorVelocities.data(), S.ForceVector(),
               nullptr, s);
    UserVars->ForcesCalculation = 0;
  }
  UserVars->MassMatrixCalculation = 0;
  UserVars->MMatrixPtr = nullptr;
  StoredStateFlag = false;
}

TTreeStepState MakeTreeStepState(int32_t Tree, int32_t Method, bool Jacobian) {
  TTreeStepState S;
  S.Method = Method;
  S.Jacobian = Jacobian;
  S.ClearForces = [Tree](TTreeView&) { ClearTreeForces(Tree); };
  // The joint rows that carry the bodies' couplings into the tree matrix;
  // with constraints the constraint preparation has formed them already.
  S.JointMatrices = [Tree](TTreeView&) {
    for (int32_t s : TreeList[size_t(Tree - 1)]->Members)
      CalcJointMatrices(*SimSubsystems[size_t(s)], false);
  };
  S.JointCoupling = [Tree](TTreeView&) { CalcTreeJointCoupling(Tree); };
  S.Evaluate = [Tree](TTreeView& View, TTreeStepState& St) {
    VelocityStepFactor = St.Heff;
    PositionStepFactor = St.Heff2;
    EvaluateTreeForNewton(Tree);
    if (RunCode != 0 && St.RunCode == 0) St.RunCode = RunCode;
    // The evaluation decides whether the tree matrix is symmetric (a
    // sliding contact, a railway vehicle's contact matrices make it
    // unsymmetric): the terms added to the matrix read that decision, so
    // the solve takes it too, not the one of the evaluation before.
    View.Symmetric = TreeMatrixSymmetric(Tree);
  };
  S.ArticulatedAccelerations = [Tree](TTreeView&, size_t Member, double* Acc) -> int32_t {
    const std::vector<int32_t>& Members = TreeList[size_t(Tree - 1)]->Members;
    if (Member >= Members.size()) return 0;
    return ArticulatedAccelerations(*SimSubsystems[size_t(Members[Member])], Acc);
  };
  return S;
}
