#include "sim/binding/TreeConstraints.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "elementbase/MessageLog.h"
#include "model/Joints.h"
#include "model/ModelTime.h"
#include "model/SpecialJoints.h"
#include "model/TimeFunctions.h"
#include "sim/binding/Dispatch.h"
#include "sim/binding/LinearModelData.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/Quaternions.h"
#include "sim/binding/SimConstraints.h"
#include "sim/binding/SimHooks.h"
#include "sim/binding/SimMath.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/binding/SubsystemTrees.h"
#include "sim/binding/TreeSolve.h"
#include "sim/errors/ErrorCodes.h"
#include "sim/solvers/MassMatrixSolvers.h"
#include "sim/solvers/RunState.h"

using namespace simmath;

TNewtonFlags LastNewtonFlags;
bool NewtonConstraintFailed = false;

namespace {

TTreeInfo* TreeAt(int32_t Tree) {
  if (Tree < 1 || size_t(Tree) > TreeList.size()) return nullptr;
  return TreeList[size_t(Tree - 1)].get();
}

TSimSubsystem& Sub(int32_t s) { return *SimSubsystems[size_t(s)]; }

// The constraints of S that give rows, gear-mesh conditions left out with
// IgnoreGearings and while their gearing is switched off.
std::vector<TSimConstraint*> RowConstraints(TSimSubsystem& S, bool IgnoreGearings) {
  std::vector<TSimConstraint*> L;
  for (TSimConstraint* C : SubsystemConstraints(&S))
    if (ConstraintTakesRows(*C, IgnoreGearings)) L.push_back(C);
  return L;
}

int32_t OwnEquations(const std::vector<TSimConstraint*>& List) {
  int32_t n = 0;
  for (TSimConstraint* C : List) n += C->EquationCount;
  return n;
}

int32_t MemberIndex(const TTreeInfo& T, int32_t s) {
  for (size_t k = 0; k < T.Members.size(); ++k)
    if (T.Members[k] == s) return int32_t(k);
  return -1;
}

}  // namespace

int32_t LibraryJointNumber(const TSimSubsystem& S, int32_t Index) {
  if (Index < 0 || size_t(Index) >= S.Joints.size()) return 0;
  int32_t Number = 0;
  for (int32_t j = 0; j <= Index; ++j) {
    const TJoint* J = S.Joints[size_t(j)]->ModelJoint;
    if (J != nullptr && J->IsFreeCut()) {
      if (j == Index) return 0;
      continue;
    }
    ++Number;
  }
  return Number;
}

void CalcJointMatrices(TSimSubsystem& S, bool Stored) {
  if (S.NoLibrary || (S.ModelForm != 0 && S.ModelForm != 2)) return;
  if (!S.HasEntry(meSMatrCalc)) return;
  double* x = Stored ? S.PredictorCoords.data() : S.Coords.data();
  const M3 Rot(S.Rotation);
  const V3 Trans(S.Translation);
  int32_t Number = 0;
  for (const auto& P : S.Joints) {
    const TSimJoint& R = *P;
    if (R.ModelJoint != nullptr && R.ModelJoint->IsFreeCut()) continue;
    ++Number;
    const int32_t n = std::min(R.CoordCount, 6);
    if (n <= 0) continue;
    std::array<double, 36> M{};
    CallSMatrCalc(M.data(), x, R.JointNumberOffset + Number, S.isubs);
    for (int32_t k = 0; k < n; ++k) {
      const size_t e = size_t(R.FirstCoord + k);
      if (6 * (e + 1) > S.JointRows.size()) continue;
      const double* row = M.data() + 6 * k;
      V3 t{row[0], row[1], row[2]}, w{row[3], row[4], row[5]};
      if (S.Rotated) {
        t = Mul(Rot, t);
        w = Mul(Rot, w);
      }
      // The library's rows are taken at the subsystem's origin; a cut
      // joint's columns get the shift where its rows are formed.
      if (S.Translated && !R.Cut) t = Add(t, Cross(Trans, w));
      for (size_t c = 0; c < 3; ++c) {
        S.JointRows[6 * e + c] = t[c];
        S.JointRows[6 * e + 3 + c] = w[c];
      }
    }
  }
}

int32_t CountTreeBlocks(int32_t Tree, bool IgnoreGearings) {
  TTreeInfo* T = TreeAt(Tree);
  if (T == nullptr) return 0;
  // Asked before every correction: counted in place, without the lists.
  static const std::string ListName = "Constraints";
  int32_t n = 0;
  for (int32_t s : T->Members) {
    const auto& Lists = Sub(s).ElementLists;
    const auto It = Lists.find(ListName);
    if (It == Lists.end()) continue;
    for (TSimBasicElement* E : It->second) {
      const auto* C = dynamic_cast<const TSimConstraint*>(E);
      if (C != nullptr && ConstraintTakesRows(*C, IgnoreGearings)) {
        ++n;
        break;
      }
    }
  }
  return n;
}

int32_t PrepareTreeConstraints(int32_t Tree, TConstraintSystem& C, bool Predicted) {
  C = TConstraintSystem{};
  ConstraintErrorSums = TConstraintErrorSums{};
  TTreeInfo* T = TreeAt(Tree);
  if (T == nullptr) return 0;
  for (int32_t s : T->Members) {
    TSimSubsystem& S = Sub(s);
    TEliminationMember m;
    m.CoordCount = S.NCoords;
    m.Fixation = S.Fixation.data();
    m.Solution = {S.CorrectionsQ.data(), S.CorrectionsV.data(), S.Accelerations.data()};
    C.Members.push_back(m);
  }
  const bool oldStored = StoredStateFlag;
  StoredStateFlag = Predicted;
  for (int32_t s : T->Members) CalcJointMatrices(Sub(s), Predicted);
  for (size_t k = 0; k < T->Members.size(); ++k) {
    TSimSubsystem& S = Sub(T->Members[k]);
    // A gear-mesh condition left out is not evaluated either: its geometry
    // set-up would restart the gearing's angles in the middle of a run.
    for (TSimConstraint* E : SubsystemConstraints(&S)) {
      if (Predicted && !ConstraintTakesRows(*E, true)) continue;
      if (E->Rows.size() != size_t(E->RowCount)) E->AllocArrays();
      E->Evaluate(Predicted);
    }
    const std::vector<TSimConstraint*> list = RowConstraints(S, Predicted);
    if (list.empty()) continue;
    const int32_t rows = OwnEquations(list);
    if (rows <= 0) continue;
    const size_t g = C.Groups.size();
    TConstraintGroup& G = C.AddGroup(rows);
    G.SearchOrder.clear();
    G.SearchOrder.push_back(int32_t(k));
    for (size_t o = 0; o < T->Members.size(); ++o)
      if (o != k) G.SearchOrder.push_back(int32_t(o));
    int32_t row = 0;
    for (TSimConstraint* E : list) {
      auto* Cut = dynamic_cast<TSimCutJoint*>(E);
      const int32_t other =
          Cut != nullptr && !Cut->Rows2.empty() ? MemberIndex(*T, E->Subsys2) : -1;
      // The rows run over the coordinates of body 1's subsystem, which for a
      // gearing coupling two subsystems need not be the list's own.
      const int32_t first = MemberIndex(*T, E->Subsys1);
      const size_t own = first >= 0 ? size_t(first) : k;
      for (int32_t i = 0; i < E->EquationCount; ++i, ++row) {
        const size_t src = size_t(E->FirstEquationRow + i);
        std::vector<double>& dst = C.Block(g, own)[size_t(row)];
        const std::vector<double>& r = E->Rows[src];
        std::copy(r.begin(), r.begin() + std::min(r.size(), dst.size()), dst.begin());
        if (other >= 0) {
          std::vector<double>& d2 = C.Block(g, size_t(other))[size_t(row)];
          const std::vector<double>& r2 = Cut->Rows2[src];
          std::copy(r2.begin(), r2.begin() + std::min(r2.size(), d2.size()), d2.begin());
        }
        for (size_t l = 0; l < 3; ++l) C.Groups[g].Rhs[l][size_t(row)] = E->Residuals[l][src];
      }
    }
  }
  StoredStateFlag = oldStored;
  RunState.AlgebraicError = std::sqrt(ConstraintErrorSums.Algebraic);
  if (RhsCount >= 2) RunState.DifferentialError = std::sqrt(ConstraintErrorSums.Differential);
  return int32_t(C.Groups.size());
}

void CorrectTreeCutJoints(int32_t Tree) {
  TTreeInfo* T = TreeAt(Tree);
  if (T == nullptr) return;
  for (int32_t s : T->Members) {
    TSimSubsystem& S = Sub(s);
    for (TSimConstraint* E : SubsystemConstraints(&S)) {
      auto* Cut = dynamic_cast<TSimCutJoint*>(E);
      if (Cut == nullptr) continue;
      // The joint's coordinates are this subsystem's; its rows run over the
      // coordinates of its bodies' subsystems, wherever those lie.
      auto Corrections = [](int32_t s) -> std::array<double*, 3> {
        if (s < 1 || size_t(s) >= SimSubsystems.size() || !SimSubsystems[size_t(s)])
          return {nullptr, nullptr, nullptr};
        TSimSubsystem& O = Sub(s);
        return {O.CorrectionsQ.data(), O.CorrectionsV.data(), O.Accelerations.data()};
      };
      const std::array<double*, 3> DJ{S.CorrectionsQ.data(), S.CorrectionsV.data(),
                                      S.Accelerations.data()};
      const std::array<double*, 3> D1 = Corrections(Cut->Subsys1);
      const std::array<double*, 3> D2 = Cut->Subsys2 != Cut->Subsys1
                                            ? Corrections(Cut->Subsys2)
                                            : std::array<double*, 3>{nullptr, nullptr, nullptr};
      Cut->CorrectJointCoordinates(D1, D2, DJ);
    }
  }
}

void SolveTreeConstraints(int32_t Tree, bool Apply) {
  TTreeInfo* T = TreeAt(Tree);
  if (T == nullptr) return;
  // A code left by an earlier operation would end the solution before its
  // blocks are built: only a code set from here on does.
  ClearRunCode();
  RhsCount = 2;
  const bool oldReactions = ComputeCutReactions;
  ComputeCutReactions = false;
  struct TRestore {
    bool v;
    ~TRestore() { ComputeCutReactions = v; }
  } restore{oldReactions};
  // Quaternion coordinates: the rows run over three components of each
  // quaternion (the library's columns follow the choice made here); the
  // dependent corrections are formed from them, and the quaternions leave
  // normalised whatever happened.
  const bool quaternions = TreeHasQuaternions(Tree);
  if (quaternions) PrepareQuaternionElimination(Tree, false);
  struct TQuaternionsDone {
    int32_t Tree;
    bool On;
    bool Corrected = false;
    ~TQuaternionsDone() {
      if (!On) return;
      if (!Corrected) {
        // Nothing solved: the packed order goes back with no corrections.
        for (int32_t s : TreeList[size_t(Tree - 1)]->Members) {
          TSimSubsystem& S = *SimSubsystems[size_t(s)];
          std::fill(S.CorrectionsQ.begin(), S.CorrectionsQ.end(), 0.0);
          std::fill(S.CorrectionsV.begin(), S.CorrectionsV.end(), 0.0);
        }
        CompleteQuaternionCorrections(Tree);
      }
      NormalizeTreeQuaternions(Tree);
    }
  } quaternionsDone{Tree, quaternions};
  TConstraintSystem C;
  const int32_t groups = PrepareTreeConstraints(Tree, C, false);
  if (RunCode != 0 || groups == 0) return;
  EliminateTreeConstraintsBestPivot(C, nullptr, false);
  for (int32_t s : T->Members) {
    TSimSubsystem& S = Sub(s);
    std::fill(S.CorrectionsQ.begin(), S.CorrectionsQ.end(), 0.0);
    std::fill(S.CorrectionsV.begin(), S.CorrectionsV.end(), 0.0);
  }
  BackSubstituteTreeConstraints(C);
  CorrectTreeCutJoints(Tree);
  if (quaternions) {
    CompleteQuaternionCorrections(Tree);
    quaternionsDone.Corrected = true;
  }
  if (!Apply) return;
  for (int32_t s : T->Members) {
    TSimSubsystem& S = Sub(s);
    for (size_t i = 0; i < S.CorrectionsQ.size() && i < S.Coords.size(); ++i) {
      S.Coords[i] += S.CorrectionsQ[i];
      S.Velocities[i] += S.CorrectionsV[i];
    }
  }
}

void CutJointReactions(int32_t Tree, const std::vector<double>& Scale) {
  TTreeInfo* T = TreeAt(Tree);
  if (T == nullptr) return;
  size_t row = 0;
  for (int32_t s : T->Members) {
    TSimSubsystem& S = Sub(s);
    // The rows of the run's steps, in the order they were placed.
    for (TSimConstraint* E : RowConstraints(S, true)) {
      auto* Cut = dynamic_cast<TSimCutJoint*>(E);
      V3 F{}, Mo{};
      for (int32_t i = 0; i < E->EquationCount; ++i, ++row) {
        if (Cut == nullptr || row >= Scale.size()) continue;
        const std::array<double, 6>& r = Cut->ReactionRows[size_t(E->FirstEquationRow + i)];
        const double b = Scale[row];
        for (size_t c = 0; c < 3; ++c) {
          F[c] += b * r[c];
          Mo[c] += b * r[3 + c];
        }
      }
      if (Cut == nullptr) continue;
      Cut->UpdateAttachPoints(true, true);
      const V3 P1 = Cut->Pos1, P2 = Cut->Pos2;
      const auto* J = dynamic_cast<TJoint*>(Cut->ModelElement);
      const bool pointed = J != nullptr && (J->Kind == JointType::Rod || J->Chain() != nullptr);
      V3 A;
      if (pointed) {
        A = Sub(Cross(P1, F), Mo);
        Mo = Add(Mo, Cross(F, P2));
      } else {
        A = Sub(Cross(F, Sub(P2, P1)), Mo);
      }
      Cut->ReactionForce = F;
      Cut->ReactionMoment1 = A;
      Cut->ReactionMoment2 = Mo;
    }
  }
}

const TLinearModel* LinearStepModel(int32_t Tree) {
  if (!LinearFlag || Tree != 1 || SubsystemCount < 1) return nullptr;
  const TLinearModel* L = PreparedLinearModel();
  if (L == nullptr || (L->SparseRows.empty() && L->DenseRows.empty())) return nullptr;
  return L;
}

TNewtonCallbacks MakeLinearNewtonCallbacks(const TLinearModel& L) {
  TNewtonCallbacks CB;
  const TLinearModel* M = &L;
  CB.CountBlocks = [M] { return M->SparseRows.empty() ? 0 : 1; };
  // Row e: x[dependent] + sum of Coef x[index] = 0, at the predicted state
  // (positions, velocities); the accelerations meet it with nothing left.
  CB.PrepareConstraints = [M](TTreeView&, TConstraintSystem& C, TTreeStepState&) {
    C = TConstraintSystem{};
    TSimSubsystem& S = Sub(1);
    TEliminationMember e;
    e.CoordCount = S.NCoords;
    e.Fixation = S.Fixation.data();
    e.Solution = {S.CorrectionsQ.data(), S.CorrectionsV.data(), S.Accelerations.data()};
    C.Members.push_back(e);
    const int32_t rows = int32_t(M->SparseRows.size());
    if (rows == 0) return;
    C.AddGroup(rows);
    std::vector<std::vector<double>>& B = C.Block(0, 0);
    TConstraintGroup& G = C.Groups[0];
    double sq = 0, sv = 0;
    for (int32_t i = 0; i < rows; ++i) {
      const TLinearModel::TSparseRow& r = M->SparseRows[size_t(i)];
      std::vector<double>& row = B[size_t(i)];
      double gq = 0, gv = 0;
      auto put = [&](int32_t j, double c) {
        if (j < 0 || size_t(j) >= row.size()) return;
        row[size_t(j)] += c;
        gq += c * S.PredictorCoords[size_t(j)];
        gv += c * S.PredictorVelocities[size_t(j)];
      };
      put(r.Dependent, 1.0);
      for (size_t l = 0; l < r.Index.size(); ++l) put(r.Index[l], r.Coef[l]);
      G.Rhs[0][size_t(i)] = gq;
      G.Rhs[1][size_t(i)] = gv;
      G.Rhs[2][size_t(i)] = 0;
      sq += gq * gq;
      sv += gv * gv;
    }
    RunState.AlgebraicError = std::sqrt(sq);
    if (RhsCount >= 2) RunState.DifferentialError = std::sqrt(sv);
  };
  return CB;
}

void CompleteLinearCorrections(const TLinearModel& L) {
  TSimSubsystem& S = Sub(1);
  const size_t m = size_t(L.NewtonLength);
  const std::array<std::vector<double>*, 3> D{&S.CorrectionsQ, &S.CorrectionsV, &S.Accelerations};
  const std::array<const std::vector<double>*, 2> P{&S.PredictorCoords, &S.PredictorVelocities};
  for (size_t k = 0; k < L.DenseRows.size(); ++k) {
    const std::vector<double>& Row = L.DenseRows[k];
    for (size_t l = 0; l < size_t(std::clamp(RhsCount, 1, 3)); ++l) {
      std::vector<double>& X = *D[l];
      if (X.size() <= m + k) continue;
      // Corrections of positions and velocities lead from the prediction to
      // the state; the accelerations are the state's own.
      const std::vector<double>* Pred = l < 2 ? P[l] : nullptr;
      double s = 0;
      for (size_t r = 0; r < m && r < Row.size(); ++r)
        s += Row[r] * (X[r] + (Pred != nullptr ? (*Pred)[r] : 0.0));
      X[m + k] = -s - (Pred != nullptr ? (*Pred)[m + k] : 0.0);
    }
  }
}

TNewtonCallbacks MakeNewtonCallbacks(int32_t Tree) {
  TNewtonCallbacks CB;
  CB.CountBlocks = [Tree] { return CountTreeBlocks(Tree, true); };
  CB.PrepareConstraints = [Tree](TTreeView&, TConstraintSystem& C, TTreeStepState& S) {
    PrepareTreeConstraints(Tree, C, true);
    if (RunCode != 0 && S.RunCode == 0) S.RunCode = RunCode;
  };
  CB.Reactions = [Tree](const std::vector<double>& Scale) {
    if (ComputeCutReactions) CutJointReactions(Tree, Scale);
  };
  CB.CorrectCutJoints = [Tree](TTreeView&) { CorrectTreeCutJoints(Tree); };
  return CB;
}

namespace {

// The built-in geometry of cut joint k (from 1 in the subsystem's joint
// list) without a model library. A rod: the value of its length function
// (entry 7) and its first and second time derivatives (entries 8, 9). A joint of elementary
// transformations: its current composition at the state being evaluated,
// entries 1-9 the rotation from body-1 to body-2 axes, 10-12 the
// translation, then the relative velocity, angular velocity, acceleration
// and angular acceleration, all in body-1 axes.
void CutJointGeometry(TSimSubsystem* S, int32_t k, double* c) {
  if (S == nullptr || k < 1 || size_t(k) > S->Joints.size()) return;
  TSimJoint& R = *S->Joints[size_t(k - 1)];
  TJoint* J = R.ModelJoint;
  if (J == nullptr) return;
  if (R.JointType == JointType::Rod) {
    auto* D = dynamic_cast<TRodJoint*>(J->Data.get());
    if (D == nullptr) return;
    TModelEvaluator* E = TimeFunctionEvaluator(*D->LengthFunction, D, D->Evaluator);
    if (E == nullptr || E->Count() < 1) return;
    // The time derivatives by central differences in the model time.
    const double t = ModelTime, h = 1e-4;
    ModelTime = t + h;
    const double Lp = E->Evaluate(0);
    ModelTime = t - h;
    const double Lm = E->Evaluate(0);
    ModelTime = t;
    c[6] = E->Evaluate(0);
    c[7] = (Lp - Lm) / (2 * h);
    c[8] = (Lp - 2 * c[6] + Lm) / (h * h);
    return;
  }
  if (R.JointType < JointType::Rotat || R.JointType > JointType::Comm) return;
  J->ComposeCurrentTransform(StoredStateFlag, RhsCount > 2);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) c[3 * i + j] = J->Rotation.e[3 * j + i];
  const TVector3* V[5] = {&J->Translation, &J->Velocity, &J->AngularVelocity, &J->Acceleration,
                          &J->AngularAcceleration};
  for (int m = 0; m < 5; ++m) {
    c[9 + 3 * m] = V[m]->x;
    c[10 + 3 * m] = V[m]->y;
    c[11 + 3 * m] = V[m]->z;
  }
}

}  // namespace

void InstallTreeConstraints() {
  SimHooks.JointConstraintGeometry = [](TSimSubsystem* S, int32_t k, double* c) {
    CutJointGeometry(S, k, c);
  };
}
