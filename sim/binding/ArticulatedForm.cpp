#include "sim/binding/ArticulatedForm.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "elementbase/BasicElement.h"
#include "model/VXObject.h"
#include "sim/binding/Dispatch.h"
#include "sim/binding/GearElements.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/ModelProcs.h"
#include "sim/binding/SimConstraints.h"
#include "sim/binding/SimHooks.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/errors/ErrorCodes.h"
#include "sim/solvers/ArticulatedBody.h"

namespace {

using V3 = std::array<double, 3>;

TArticulatedTree Tree;
std::vector<int32_t> Order;  // body number of each tree entry
int32_t TreeSubsystem = 0;
// Work arrays of an evaluation, sized once per tree: zero accelerations for
// the library, the zero shift of the solve, the bodies' accelerations.
std::vector<double> ZeroWork, ShiftWork;
std::vector<std::array<double, 6>> BodyAccWork;
// The library's answers by body number (record b-1 for body b).
std::vector<TArtBodyRec> AnswerWork;

V3 Cross(const V3& a, const V3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// A^T v for A by rows (global to body axes): body to global components.
V3 MulT(const double* A, const V3& v) {
  return {A[0] * v[0] + A[3] * v[1] + A[6] * v[2], A[1] * v[0] + A[4] * v[1] + A[7] * v[2],
          A[2] * v[0] + A[5] * v[1] + A[8] * v[2]};
}
V3 MulV(const std::array<double, 9>& J, const V3& v) {
  return {J[0] * v[0] + J[1] * v[1] + J[2] * v[2], J[3] * v[0] + J[4] * v[1] + J[5] * v[2],
          J[6] * v[0] + J[7] * v[1] + J[8] * v[2]};
}

void BuildFor(TSimSubsystem& S) {
  Tree = TArticulatedTree{};
  Order.clear();
  TreeSubsystem = S.isubs;
  const int32_t nb = std::min(S.BodyCount, int32_t(S.Bodies.size()) - 1);
  std::vector<int32_t> Index(size_t(std::max(nb, 0)) + 1, -1);
  // Parents first: repeated sweeps take every body whose parent is placed.
  for (bool Placed = true; Placed && int32_t(Order.size()) < nb;) {
    Placed = false;
    for (int32_t b = 1; b <= nb; ++b) {
      const int32_t p = S.Bodies[size_t(b)]->Parent;
      if (Index[size_t(b)] >= 0 || (p > 0 && (p > nb || Index[size_t(p)] < 0))) continue;
      Index[size_t(b)] = int32_t(Order.size());
      Order.push_back(b);
      Placed = true;
    }
  }
  for (int32_t b : Order) {
    const TSimRigidBody& B = *S.Bodies[size_t(b)];
    TArticulatedBody A;
    A.Parent = B.Parent > 0 ? Index[size_t(B.Parent)] : -1;
    A.Dof = 0;
    if (B.JointAbove >= 0 && size_t(B.JointAbove) < S.Joints.size()) {
      A.Dof = std::clamp(B.JointCoordCount, 0, 6);
      A.First = S.Joints[size_t(B.JointAbove)]->FirstCoord;
    }
    A.Mass = B.Mass;
    Tree.Bodies.push_back(A);
  }
}

// Why the open model cannot be run in the articulated form: the solver
// takes a tree of bodies without constraints, coupled sub-models or
// quaternion joints. Empty when it can.
std::string Conflict() {
  if (SubsystemCount > 1 && SimSubsystems[2] && SimSubsystems[2]->ModelObject != nullptr)
    return "it is coupled to the sub-model \"" + SimSubsystems[2]->ModelObject->GetName() + "\"";
  TSimSubsystem& S = *SimSubsystems[1];
  for (TSimConstraint* C : SubsystemConstraints(&S))
    if (auto* Cut = dynamic_cast<TSimCutJoint*>(C);
        Cut != nullptr && dynamic_cast<TSimCutGearing*>(C) == nullptr) {
      const auto* E = dynamic_cast<TBasicElement*>(Cut->ModelElement);
      return "the joint \"" + (E != nullptr ? E->GetName() : std::string()) + "\" is a cut joint";
    }
  if (S.CutConstraintCount > 0) return "it has cut joints";
  if (S.UserConstraintCount > 0)
    return "its library declares " + std::to_string(S.UserConstraintCount) + " user constraints";
  if (!S.Quaternions.empty()) return "it has a fictitious joint";
  if (auto It = S.ElementLists.find(GearingList); It != S.ElementLists.end() && !It->second.empty())
    return "it has a gearing";
  return {};
}

}  // namespace

void BuildArticulatedTree() {
  if (SubsystemCount < 1 || SimSubsystems.size() < 2 || !SimSubsystems[1]) return;
  if (const std::string Why = Conflict(); !Why.empty()) {
    ReportError(166, MainObject.ModelName, ErrorKind::Error);
    throw std::runtime_error(
        "the articulated form (method 1) solves a tree of bodies without "
        "constraints, but " +
        Why + "; synthesise the model by method 0 or 2");
  }
  BuildFor(*SimSubsystems[1]);
}

void FreeArticulatedTree() {
  Tree = TArticulatedTree{};
  Order.clear();
  AnswerWork.clear();
  TreeSubsystem = 0;
}

namespace {

// One body's answers through the library's separate routines (a library
// without the gathered entry): the inertia, orientation, angular velocity
// and loads only with Loads.
void SeparateAnswers(TArtBodyRec& R, int32_t Dof, double* x, double* v, int32_t b, int32_t isubs,
                     bool Loads) {
  CallAccCalc(R.acc, x, v, b, isubs);
  CallAccaCalc(R.acca, x, v, b, isubs);
  double Cols[36] = {};
  CallSMatrCalc(Cols, x, b, isubs);
  for (int32_t d = 0; d < Dof; ++d)
    for (int i = 0; i < 6; ++i) R.slocal[d][i] = Cols[6 * d + i];
  std::fill(std::begin(R.rij), std::end(R.rij), 0.0);
  CallRijCalc(b, isubs, x, R.rij);
  if (!Loads) return;
  const double Identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::copy(Identity, Identity + 9, &R.a0[0][0]);
  CallAi0Calc(&R.a0[0][0], x, v, b, isubs);
  std::fill(std::begin(R.omega), std::end(R.omega), 0.0);
  CallVelaCalc(R.omega, x, v, b, isubs);
  CallMassMCalc(b, isubs, x, &R.massm[0][0]);
  std::fill(std::begin(R.jforce), std::end(R.jforce), 0.0);
  std::fill(std::begin(R.jmoment), std::end(R.jmoment), 0.0);
  CallJForceCalc(R.jforce, R.jmoment, x, v, b, isubs);
}

// The library's answers for every body of subsystem S on x, v with the
// joint accelerations zero: the joint columns, the joint vector and the
// velocity-product accelerations, and with Loads also the inertia, the
// centre offset and the loads with the body's velocity terms. A library
// answers all bodies in one call, or else each body in one call, or else
// through its separate routines (libraries generated before those entries).
void LoadBodies(TSimSubsystem& S, double* x, double* v, bool Loads) {
  if (TreeSubsystem != S.isubs) BuildFor(S);
  const int32_t n = std::max(S.NCoords, 0);
  const int32_t isubs = S.isubs;
  double* SavedPred = UserVars != nullptr ? UserVars->APredVector : nullptr;
  ZeroWork.assign(size_t(n), 0.0);
  if (UserVars != nullptr) UserVars->APredVector = ZeroWork.data();
  // The tree's entries are bodies 1 to nb.
  const int32_t nb = std::max(std::min(S.BodyCount, int32_t(S.Bodies.size()) - 1), 0);
  AnswerWork.resize(size_t(nb));
  const bool All = CallArtBodiesCalc(AnswerWork.data(), nb, x, v, isubs) == nb;
  const bool Gathered = S.HasEntry(meArtBodyCalc);
  for (size_t k = 0; k < Order.size(); ++k) {
    const int32_t b = Order[k];
    const TSimRigidBody& Body = *S.Bodies[size_t(b)];
    TArticulatedBody& A = Tree.Bodies[k];
    TArtBodyRec& R = AnswerWork[size_t(b - 1)];
    if (!All) {
      if (Gathered)
        CallArtBodyCalc(&R, x, v, b, isubs);
      else
        SeparateAnswers(R, A.Dof, x, v, b, isubs, Loads);
    }
    for (int32_t d = 0; d < A.Dof; ++d)
      for (int i = 0; i < 6; ++i) A.S[size_t(d)][size_t(i)] = R.slocal[d][i];
    for (size_t i = 0; i < 3; ++i) {
      A.R[i] = R.rij[i];
      A.Kinematic[i] = R.acc[i];
      A.Kinematic[i + 3] = R.acca[i];
    }
    if (!Loads) continue;
    const double* Ai = &R.a0[0][0];
    const V3 w = MulT(Ai, V3{R.omega[0], R.omega[1], R.omega[2]});
    std::copy(&R.massm[0][0], &R.massm[0][0] + 9, A.Inertia.begin());
    const V3 F{R.jforce[0], R.jforce[1], R.jforce[2]};
    const V3 N = MulT(Ai, V3{R.jmoment[0], R.jmoment[1], R.jmoment[2]});
    const V3 c = MulT(Ai, Body.Centre);
    A.Mass = Body.Mass;
    A.Offset = c;
    // The velocity terms of the body go with its loads.
    const V3 wwc = Cross(w, Cross(w, c)), cF = Cross(c, F), wJw = Cross(w, MulV(A.Inertia, w));
    for (size_t i = 0; i < 3; ++i) {
      A.Force[i] = F[i] - A.Mass * wwc[i];
      A.Moment[i] = N[i] - cF[i] - wJw[i];
    }
  }
  if (UserVars != nullptr) UserVars->APredVector = SavedPred;
}

}  // namespace

int32_t ArticulatedAccelerations(TSimSubsystem& S, double* a) {
  const int32_t n = std::max(S.NCoords, 0);
  std::fill(a, a + n, 0.0);
  // The library answers for the predicted state.
  const bool SavedStored = StoredStateFlag;
  StoredStateFlag = true;
  LoadBodies(S, S.PredictorCoords.data(), S.PredictorVelocities.data(), true);
  StoredStateFlag = SavedStored;
  ShiftWork.assign(size_t(n), 0.0);
  return ArticulatedCorrection(Tree, 1.0, ShiftWork.data(), a);
}

void ArticulatedBodyAccelerations(TSimSubsystem& S) {
  if (S.NoLibrary || S.ModelForm != 1 || S.Accelerations.size() < size_t(std::max(S.NCoords, 0)))
    return;
  LoadBodies(S, S.CurrentCoordinates(), S.CurrentVelocities(), false);
  std::vector<std::array<double, 6>>& Acc = BodyAccWork;
  ArticulatedBodyAccelerations(Tree, S.Accelerations.data(), Acc);
  for (size_t k = 0; k < Order.size() && k < Acc.size(); ++k) {
    TSimRigidBody& B = *S.Bodies[size_t(Order[k])];
    B.CacheAt(S.CurrentCoordinates());
    // World axes, as the bodies keep them; the form serves the root model
    // only, whose first subsystem is neither turned nor shifted.
    B.aO = {Acc[k][0], Acc[k][1], Acc[k][2]};
    B.Eps = {Acc[k][3], Acc[k][4], Acc[k][5]};
    B.aFlag = B.EpsFlag = true;
  }
}

void InstallArticulatedForm() {
  SimHooks.SetupArticulated = BuildArticulatedTree;
  SimHooks.FreeArticulated = FreeArticulatedTree;
}
