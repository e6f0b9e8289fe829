/*
 * Removes one of the four components of each quaternion from the equations, using the unit-length
 * condition, and restores it after the solution. PrepareQuaternionElimination picks the dependent
 * component, packs the data of the other three into the first three places and writes the matrix
 * and vector blocks. CompleteQuaternionCorrections must follow it, because it unpacks with the
 * Others, Coef, VV and SavedR stored in the quaternion. The remaining routines keep length,
 * velocity and dependent marks consistent on the state itself.
 */
#include "sim/binding/Quaternions.h"

#include <cmath>

#include "sim/binding/MainObject.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/binding/SubsystemTrees.h"
#include "sim/solvers/MassMatrixSolvers.h"

namespace {

// Row j (0..3) of the 4x3 matrix L(e).
std::array<double, 3> LRow(const double* e, int32_t j) {
  // Each column of L is orthogonal to e. For e = (1, 0, 0, 0) row 0 is zero and rows 1 to 3 form
  // twice the unit matrix.
  switch (j) {
    case 0:
      return {-2 * e[1], -2 * e[2], -2 * e[3]};
    case 1:
      return {2 * e[0], -2 * e[3], 2 * e[2]};
    case 2:
      return {2 * e[3], 2 * e[0], -2 * e[1]};
    default:
      return {-2 * e[2], 2 * e[1], 2 * e[0]};
  }
}

// Calls F(S, k, Q) for every quaternion k (from 1) of every member.
template <class F>
void ForEachQuaternion(int32_t Tree, F&& Fn) {
  if (Tree < 1 || size_t(Tree) > TreeList.size()) return;
  for (int32_t s : TreeList[size_t(Tree - 1)]->Members) {
    TSimSubsystem& S = *SimSubsystems[size_t(s)];
    for (size_t k = 0; k < S.Quaternions.size(); ++k) Fn(S, int32_t(k) + 1, *S.Quaternions[k]);
  }
}

// The dependent component: the largest in magnitude (the first of equals);
// the other three in ascending order.
void ChooseDependent(TSimQuaternion& Q, const double* e) {
  // The largest component of a unit quaternion is at least 0.5 in magnitude, which keeps later
  // divisions by it well scaled. Indices are stored from 1: with Offset 7 and e = (0.1, -0.9, 0.3,
  // 0.3), Dependent is 9 and Others are 8, 10 and 11.
  int32_t Dep = 0;
  for (int32_t i = 1; i < 4; ++i)
    if (std::fabs(e[i]) > std::fabs(e[Dep])) Dep = i;
  Q.Dependent = Q.Offset + Dep + 1;
  int32_t p = 0;
  for (int32_t i = 0; i < 4; ++i)
    if (i != Dep) Q.Others[size_t(p++)] = Q.Offset + i + 1;
}

// The dependent component from the other three, with the sign it had.
double DependentFromOthers(const TSimQuaternion& Q, const double* q) {
  double Sum = 0;
  for (int32_t o : Q.Others) Sum += q[o - 1] * q[o - 1];
  // The absolute value keeps the root real when rounding lifts the sum slightly above 1.
  const double Root = std::sqrt(std::fabs(1.0 - Sum));
  return q[Q.Dependent - 1] < 0 ? -Root : Root;
}

void NormalizeOrReset(double* e) {
  const double S = e[0] * e[0] + e[1] * e[1] + e[2] * e[2] + e[3] * e[3];
  // The threshold is compared with the squared length. A quaternion too short to give a direction
  // becomes the unit rotation.
  if (std::fabs(S) < QuaternionNormThreshold) {
    e[0] = 1;
    e[1] = e[2] = e[3] = 0;
    return;
  }
  const double N = std::sqrt(S);
  for (int i = 0; i < 4; ++i) e[i] /= N;
}

// v_dep := v_dep - (e . v) / e_dep; a dependent component of 0 first hands
// the role to the largest one.
void CorrectDependentVelocity(TSimQuaternion& Q, double* q, double* v) {
  double* e = q + Q.Offset;
  if (e[Q.Dependent - Q.Offset - 1] == 0) ChooseDependent(Q, e);
  const double ed = q[Q.Dependent - 1];
  if (ed == 0) return;
  // The sum includes the dependent term, so afterwards e . v is 0. With e = (0.6, 0.8, 0, 0), v =
  // (1, 0, 0, 0) and the second component dependent, T is 0.6 and that velocity becomes -0.75.
  double T = 0;
  for (int i = 0; i < 4; ++i) T += v[Q.Offset + i] * e[i];
  v[Q.Dependent - 1] -= T / ed;
}

}  // namespace

void PrepareQuaternionElimination(int32_t Tree, bool UsePredictor) {
  ForEachQuaternion(Tree, [&](TSimSubsystem& S, int32_t k, TSimQuaternion& Q) {
    double* q = UsePredictor ? S.PredictorCoords.data() : S.Coords.data();
    double* V = UsePredictor ? S.PredictorVelocities.data() : S.Velocities.data();
    if (size_t(Q.Offset + 4) > S.Coords.size()) return;
    double* e = q + Q.Offset;
    ChooseDependent(Q, e);
    NormalizeOrReset(e);
    const int32_t jdep = Q.Dependent - Q.Offset - 1;
    e[jdep] = DependentFromOthers(Q, q);
    const double ed = e[jdep];
    Q.NormTerm = -0.5;
    Q.DotQV = 0;
    Q.VV = 0;
    for (int i = 0; i < 4; ++i) {
      Q.NormTerm += 0.5 * e[i] * e[i];
      Q.DotQV += e[i] * V[Q.Offset + i];
      Q.VV += V[Q.Offset + i] * V[Q.Offset + i];
    }
    std::vector<int32_t>& Fix = S.Fixation;
    // The flags are copied first because packing overwrites their places.
    int32_t OldFlags[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i)
      if (size_t(Q.Offset + i) < Fix.size()) OldFlags[i] = Fix[size_t(Q.Offset + i)];
    for (size_t p = 0; p < 3; ++p) {
      const int32_t i = Q.Others[p] - Q.Offset - 1;
      if (size_t(Q.Offset) + p < Fix.size()) Fix[size_t(Q.Offset) + p] = OldFlags[i];
      // From e . de = 0, the dependent change is the sum of Coef times the other three changes.
      Q.Coef[p] = -e[i] / ed;
    }
    if (size_t(Q.Offset + 3) < Fix.size()) Fix[size_t(Q.Offset + 3)] = 0;
    Q.NormTerm /= ed;
    Q.DotQV /= ed;
    Q.VV /= ed;
    V[Q.Dependent - 1] -= Q.DotQV;
    Q.NormTerm = 0;
    Q.DotQV = 0;
    const std::array<double, 3> l = LRow(e, jdep);
    double* bQ = nullptr;
    double* eQ = nullptr;
    auto& BM = MainObject.BodyArrays[baQuaternionMatrix].Blocks;
    auto& BV = MainObject.BodyArrays[baQuaternionVector].Blocks;
    const size_t s = size_t(S.isubs - 1);
    if (s < BM.size() && size_t(9 * k) <= BM[s].size()) bQ = BM[s].data() + 9 * (k - 1);
    if (s < BV.size() && size_t(3 * k) <= BV[s].size()) eQ = BV[s].data() + 3 * (k - 1);
    // Packing can overwrite the dependent residual, so it is saved here for
    // CompleteQuaternionCorrections to put back.
    for (size_t m = 0; m < 3; ++m)
      Q.SavedR[m] = S.Residuals[m].empty() ? 0.0 : S.Residuals[m][size_t(Q.Dependent - 1)];
    for (size_t p = 0; p < 3; ++p) {
      const int32_t j = Q.Others[p] - Q.Offset - 1;
      // Moving in place works because Others ascend: the source is never before the target, so no
      // value is lost before it is read.
      for (auto& R : S.Residuals)
        if (!R.empty()) R[size_t(Q.Offset) + p] = R[size_t(Q.Offset + j)];
      if (eQ != nullptr) eQ[p] = -l[p] * Q.VV;
      const std::array<double, 3> Lj = LRow(e, j);
      // The dependent row of L is folded into each independent row with weight Coef. For e = (1,
      // 0, 0, 0) the block is twice the unit matrix.
      if (bQ != nullptr)
        for (size_t c = 0; c < 3; ++c) bQ[3 * p + c] = Lj[c] + Q.Coef[p] * l[c];
    }
    // The fourth place no longer stands for an unknown, so its residuals are zero.
    for (auto& R : S.Residuals)
      if (!R.empty()) R[size_t(Q.Offset + 3)] = 0;
  });
}

void CompleteQuaternionCorrections(int32_t Tree) {
  ForEachQuaternion(Tree, [&](TSimSubsystem& S, int32_t, TSimQuaternion& Q) {
    for (size_t m = 0; m < 3; ++m) {
      std::vector<double>& R = S.Residuals[m];
      if (R.size() < size_t(Q.Offset + 4)) continue;
      // Unpacking needs copies: with the second component dependent, the second packed value lands
      // on the place of the third.
      const double Packed[3] = {R[size_t(Q.Offset)], R[size_t(Q.Offset + 1)],
                                R[size_t(Q.Offset + 2)]};
      for (size_t p = 0; p < 3; ++p) R[size_t(Q.Others[p] - 1)] = Packed[p];
      R[size_t(Q.Dependent - 1)] = Q.SavedR[m];
    }
    std::vector<double>* C[3] = {&S.CorrectionsQ, &S.CorrectionsV, &S.Accelerations};
    // PrepareQuaternionElimination leaves the first two terms at 0, so only the acceleration gets
    // one, from e . a = -v . v. If v . v = 1, the dependent component is 0.8 and the other
    // accelerations are 0, the dependent one is -1.25.
    const double X[3] = {Q.NormTerm, Q.DotQV, Q.VV};
    for (int32_t m = 0; m < std::min(RhsCount, 3); ++m) {
      std::vector<double>& V = *C[m];
      if (V.size() < size_t(Q.Offset + 4)) continue;
      const double c[3] = {V[size_t(Q.Offset)], V[size_t(Q.Offset + 1)], V[size_t(Q.Offset + 2)]};
      double Dep = -X[m];
      for (size_t p = 0; p < 3; ++p) {
        V[size_t(Q.Others[p] - 1)] = c[p];
        Dep += Q.Coef[p] * c[p];
      }
      V[size_t(Q.Dependent - 1)] = Dep;
    }
    std::vector<int32_t>& F = S.Fixation;
    if (F.size() >= size_t(Q.Offset + 4)) {
      const int32_t f[3] = {F[size_t(Q.Offset)], F[size_t(Q.Offset + 1)], F[size_t(Q.Offset + 2)]};
      for (size_t p = 0; p < 3; ++p) F[size_t(Q.Others[p] - 1)] = f[p];
      F[size_t(Q.Dependent - 1)] = 2;
    }
  });
  // A component that was dependent earlier can carry its old mark 2 through the packing; this pass
  // clears it.
  MarkDependentComponents(Tree);
}

void MarkDependentComponents(int32_t Tree) {
  ForEachQuaternion(Tree, [&](TSimSubsystem& S, int32_t, TSimQuaternion& Q) {
    std::vector<int32_t>& F = S.Fixation;
    if (F.size() < size_t(Q.Offset + 4)) return;
    // Only the mark 2 is reset; other fixation values stay as they are.
    for (int i = 0; i < 4; ++i)
      if (F[size_t(Q.Offset + i)] == 2) F[size_t(Q.Offset + i)] = 0;
    F[size_t(Q.Dependent - 1)] = 2;
  });
}

void NormalizeTreeQuaternions(int32_t Tree) {
  ForEachQuaternion(Tree, [&](TSimSubsystem& S, int32_t, TSimQuaternion& Q) {
    if (S.Coords.size() < size_t(Q.Offset + 4)) return;
    // Length comes first, because the velocity correction projects against the coordinates as they
    // then stand.
    NormalizeOrReset(S.Coords.data() + Q.Offset);
    CorrectDependentVelocity(Q, S.Coords.data(), S.Velocities.data());
  });
}

void CorrectTreeQuaternions(int32_t Tree) {
  ForEachQuaternion(Tree, [&](TSimSubsystem& S, int32_t, TSimQuaternion& Q) {
    if (S.Coords.size() < size_t(Q.Offset + 4)) return;
    double* q = S.Coords.data();
    if (q[Q.Dependent - 1] == 0) ChooseDependent(Q, q + Q.Offset);
    // Unlike NormalizeTreeQuaternions, this normally changes only the dependent coordinate and
    // leaves the other three as they were.
    q[Q.Dependent - 1] = DependentFromOthers(Q, q);
    if (q[Q.Dependent - 1] == 0) NormalizeOrReset(q + Q.Offset);
    CorrectDependentVelocity(Q, q, S.Velocities.data());
  });
}

bool TreeHasQuaternions(int32_t Tree) {
  if (TreeList.empty() || Tree < 1 || size_t(Tree) > TreeList.size()) return false;
  for (int32_t s : TreeList[size_t(Tree - 1)]->Members)
    if (!SimSubsystems[size_t(s)]->Quaternions.empty()) return true;
  return false;
}
