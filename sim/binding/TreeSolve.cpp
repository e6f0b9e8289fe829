#include "sim/binding/TreeSolve.h"

#include "sim/binding/Dispatch.h"

#include <algorithm>

#include "sim/binding/MainObject.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/binding/SubsystemTrees.h"
#include "sim/errors/ErrorCodes.h"

void MakeTreeView(int32_t Tree, TTreeView& View) {
  View = TTreeView{};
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
    View.Members.push_back(V);
  }
}

void EvaluateTree(int32_t Tree, bool UseStored) {
  if (UserVars == nullptr || Tree < 1 || size_t(Tree) > TreeList.size()) return;
  // The kinematics first: the forces on the bodies need the bodies' state.
  *UserVars = UserVarsRec{};
  UserVars->KinemCalculation = 1;
  for (int32_t s : TreeList[size_t(Tree - 1)]->Members)
    SimSubsystems[size_t(s)]->UpdateKinematics();
  CalcTreeRightHandSides(UseStored, Tree);
  CalcTreeForces(Tree, 0);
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

TTreeStepState MakeTreeStepState(int32_t Tree, int32_t Method, bool Jacobian) {
  TTreeStepState S;
  S.Method = Method;
  S.Jacobian = Jacobian;
  S.ClearForces = [Tree](TTreeView&) { ClearTreeForces(Tree); };
  S.Evaluate = [Tree](TTreeView&, TTreeStepState& St) {
    VelocityStepFactor = St.Heff;
    PositionStepFactor = St.Heff2;
    EvaluateTree(Tree, true);
    if (RunCode != 0 && St.RunCode == 0) St.RunCode = RunCode;
  };
  return S;
}
