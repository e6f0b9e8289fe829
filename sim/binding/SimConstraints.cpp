#include "sim/binding/SimConstraints.h"

#include <algorithm>
#include <cmath>

#include "model/Joints.h"
#include "model/SpecialJoints.h"
#include "sim/binding/Dispatch.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimMath.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/errors/ErrorCodes.h"
#include "sim/solvers/ConstraintElimination.h"
#include "sim/solvers/MassMatrixSolvers.h"

using namespace simmath;

TConstraintErrorSums ConstraintErrorSums;

namespace {

TSimSubsystem* SubsystemAt(int32_t s) {
  if (s < 1 || size_t(s) >= SimSubsystems.size()) return nullptr;
  return SimSubsystems[size_t(s)].get();
}

int32_t CoordCountOf(int32_t s) {
  const TSimSubsystem* S = SubsystemAt(s);
  return S != nullptr ? std::max(S->NCoords, 0) : 0;
}

int32_t Levels() { return std::clamp(RhsCount, 1, 3); }

}  // namespace

// ---------------------------------------------------------------------------
// TSimConstraint

TSimConstraint::TSimConstraint(TBasicElement* AModelElement) : TSimForce(AModelElement) {}

TSimSubsystem* TSimConstraint::Subsystem1() const { return SubsystemAt(Subsys1); }

void TSimConstraint::AllocArrays() {
  Rows.assign(size_t(std::max(RowCount, 0)), std::vector<double>(size_t(CoordCountOf(Subsys1)), 0.0));
  for (auto& r : Residuals) r.assign(size_t(std::max(RowCount, 0)), 0.0);
}

void TSimConstraint::Evaluate(bool) {
  for (auto& r : Rows) std::fill(r.begin(), r.end(), 0.0);
}

void TSimConstraint::AccumulateErrors(int32_t From, int32_t To) const {
  for (int32_t i = From; i < To; ++i) {
    ConstraintErrorSums.Algebraic += Residuals[0][size_t(i)] * Residuals[0][size_t(i)];
    if (RhsCount > 1)
      ConstraintErrorSums.Differential += Residuals[1][size_t(i)] * Residuals[1][size_t(i)];
  }
}

// ---------------------------------------------------------------------------
// TSimCutJoint

TSimCutJoint::TSimCutJoint(TBasicElement* AModelElement) : TSimConstraint(AModelElement) {
  if (auto* J = dynamic_cast<TJoint*>(AModelElement)) ExternalLink = J->IsExternalLink();
}

void TSimCutJoint::Prepare() {
  TSimConstraint::Prepare();
  Reported = false;
}

void TSimCutJoint::AllocArrays() {
  TSimConstraint::AllocArrays();
  Rows2.clear();
  if (Subsys2 != Subsys1 && Body2 != 0)
    Rows2.assign(size_t(std::max(RowCount, 0)), std::vector<double>(size_t(CoordCountOf(Subsys2)), 0.0));
  ReactionRows.assign(size_t(std::max(RowCount, 0)), std::array<double, 6>{});
}

void TSimCutJoint::SetJoint(TSimJoint* AJoint, int32_t Index) {
  Joint = AJoint;
  JointNumber = Index + 1;
  JointCoordCount = AJoint != nullptr ? AJoint->CoordCount : 0;
}

bool TSimCutJoint::SameSubsystem() const { return Subsys1 == Subsys2; }

std::vector<std::vector<double>>& TSimCutJoint::Body2Rows() { return SameSubsystem() ? Rows : Rows2; }

void TSimCutJoint::Evaluate(bool UseStoredState) {
  TSimConstraint::Evaluate(UseStoredState);
  for (auto& r : Rows2) std::fill(r.begin(), r.end(), 0.0);
}

void TSimCutJoint::ProjectBodyLoad(int32_t Body, int32_t Subsys, std::vector<double>& Row,
                                   const TVec3& V1, const TVec3& V2, bool Add, double Sign) const {
  TSimSubsystem* S = SubsystemAt(Subsys);
  TSimRigidBody* B = S != nullptr ? S->Body(Body) : nullptr;
  if (B == nullptr) return;
  for (int32_t c : B->Coordinates) {
    const size_t k = 6 * size_t(c - 1);
    if (c < 1 || k + 6 > S->JointRows.size() || size_t(c) > Row.size()) continue;
    const V3 t{S->JointRows[k], S->JointRows[k + 1], S->JointRows[k + 2]};
    const V3 w{S->JointRows[k + 3], S->JointRows[k + 4], S->JointRows[k + 5]};
    const double v = Sign * (Dot(V2, t) + Dot(V1, w));
    if (Add)
      Row[size_t(c - 1)] += v;
    else
      Row[size_t(c - 1)] = v;
  }
}

void TSimCutJoint::ReportOnce(int32_t Code) {
  // The run reports its code once at its end; the element only sets it, so
  // a failing rod gives one message however often it is evaluated.
  if (!Reported) {
    Reported = true;
    SetRunCode(Code);
  }
}

void TSimCutJoint::CorrectJointCoordinates(const std::array<double*, 3>& D1,
                                           const std::array<double*, 3>& D2) {
  if (Joint == nullptr) return;
  const int32_t n = std::min({JointCoordCount, EliminatedRows, int32_t(Rows.size())});
  const int32_t f = Joint->FirstCoord;
  for (int32_t i = 0; i < n; ++i)
    for (int32_t l = 0; l < Levels(); ++l) {
      if (D1[size_t(l)] == nullptr) continue;
      double e = -Residuals[size_t(l)][size_t(i)];
      const std::vector<double>& r = Rows[size_t(i)];
      for (size_t c = 0; c < r.size(); ++c) e -= r[c] * D1[size_t(l)][c];
      if (!Rows2.empty() && D2[size_t(l)] != nullptr)
        for (size_t c = 0; c < Rows2[size_t(i)].size(); ++c) e -= Rows2[size_t(i)][c] * D2[size_t(l)][c];
      D1[size_t(l)][f + i] = e;
    }
}

// ---------------------------------------------------------------------------
// TSimCutRod

TSimCutRod::TSimCutRod(TBasicElement* AModelElement) : TSimCutJoint(AModelElement) {
  RowCount = EquationCount = 1;
  if (auto* J = dynamic_cast<TJoint*>(AModelElement))
    if (auto* D = dynamic_cast<TRodJoint*>(J->Data.get()))
      for (int32_t p = 1; p <= 2; ++p)
        for (int32_t a = 1; a <= 3; ++a) J->SetPointText(p, a, D->GetPointText(p, a));
}

void TSimCutRod::Evaluate(bool UseStoredState) {
  TSimCutJoint::Evaluate(UseStoredState);
  TSimSubsystem* S = Subsystem1();
  if (S == nullptr || Rows.empty()) return;
  const int32_t k = (Joint != nullptr ? Joint->JointNumberOffset : 0) + JointNumber;
  CallConstrCalc(JointData.data(), nullptr, nullptr, S->isubs, k);
  UpdateAttachPoints(true, true);
  const V3 P1 = Pos1, P2 = Pos2;
  const V3 d = Sub(P1, P2);
  double L = std::sqrt(Dot(d, d));
  V3 e;
  if (L <= 1e-10) {
    ReportOnce(RunCodeRodCoincident);
    L = 0.001;
    e = d;
  } else {
    e = Scale(d, 1 / L);
  }
  double L0 = JointData[6];
  if (L0 < 0 || std::fabs(L0) < 1e-10) {
    ReportOnce(RunCodeRodLength);
    L0 = 0.001;
  }
  Residuals[0][0] = L - L0;
  if (RhsCount > 1) {
    V3 v1{}, v2{};
    int32_t idx = -1;
    if (BodyObj1 != nullptr) BodyObj1->PointVelocity(Attach1, v1, false, idx);
    if (BodyObj2 != nullptr) BodyObj2->PointVelocity(Attach2, v2, false, idx);
    const V3 dv = Sub(v1, v2);
    Residuals[1][0] = Dot(e, dv) - JointData[7];
    if (RhsCount == 3) {
      V3 a1{}, a2{};
      if (BodyObj1 != nullptr) BodyObj1->PointAcceleration(Attach1, a1, false);
      if (BodyObj2 != nullptr) BodyObj2->PointAcceleration(Attach2, a2, false);
      const V3 da = Sub(a1, a2);
      // The curvature term uses the velocity residual, so that a length
      // changing in time enters it too.
      Residuals[2][0] = Dot(e, da) + (Dot(dv, dv) - Residuals[1][0] * Residuals[1][0]) / L -
                        JointData[8];
    }
  }
  if (ComputeCutReactions) {
    const V3 m = Cross(P2, e);
    ReactionRows[0] = {-e[0], -e[1], -e[2], -m[0], -m[1], -m[2]};
  }
  if (Body1 > 0) ProjectBodyLoad(Body1, Subsys1, Rows[0], Cross(P1, e), e, false, 1);
  if (Body2 > 0) {
    auto& R2 = Body2Rows();
    if (!R2.empty()) ProjectBodyLoad(Body2, Subsys2, R2[0], Cross(P2, e), e, true, -1);
  }
  AccumulateErrors(0, 1);
}

// ---------------------------------------------------------------------------
// TSimCutQuaternion

TSimCutQuaternion::TSimCutQuaternion(TBasicElement* AModelElement) : TSimCutJoint(AModelElement) {
  RowCount = EquationCount = 3;
  if (auto* J = dynamic_cast<TJoint*>(AModelElement))
    if (J->Data)
      for (int32_t p = 1; p <= 2; ++p)
        for (int32_t a = 1; a <= 3; ++a) J->SetPointText(p, a, J->Data->GetPointText(p, a));
}

void TSimCutQuaternion::Evaluate(bool UseStoredState) {
  TSimCutJoint::Evaluate(UseStoredState);
  if (Rows.size() < 3) return;
  UpdateAttachPoints(true, true);
  const M3 A1 = BodyObj1 != nullptr ? BodyObj1->Orientation() : Identity();
  const M3 A2 = BodyObj2 != nullptr ? BodyObj2->Orientation() : Identity();
  Offset1 = MulT(A1, Attach1);
  Offset2 = MulT(A2, Attach2);
  const V3 P1 = Pos1, P2 = Pos2;
  for (int i = 0; i < 3; ++i) Residuals[0][size_t(i)] = P1[size_t(i)] - P2[size_t(i)];
  if (RhsCount > 1) {
    V3 v1{}, v2{};
    int32_t idx = -1;
    if (BodyObj1 != nullptr) BodyObj1->PointVelocity(Attach1, v1, false, idx);
    if (BodyObj2 != nullptr) BodyObj2->PointVelocity(Attach2, v2, false, idx);
    for (int i = 0; i < 3; ++i) Residuals[1][size_t(i)] = v1[size_t(i)] - v2[size_t(i)];
    if (RhsCount == 3) {
      V3 a1{}, a2{};
      if (BodyObj1 != nullptr) BodyObj1->PointAcceleration(Attach1, a1, false);
      if (BodyObj2 != nullptr) BodyObj2->PointAcceleration(Attach2, a2, false);
      for (int i = 0; i < 3; ++i) Residuals[2][size_t(i)] = a1[size_t(i)] - a2[size_t(i)];
    }
  }
  if (ComputeCutReactions) {
    const V3& g = Offset2;
    ReactionRows[0] = {-1, 0, 0, 0, -g[2], g[1]};
    ReactionRows[1] = {0, -1, 0, g[2], 0, -g[0]};
    ReactionRows[2] = {0, 0, -1, -g[1], g[0], 0};
  }
  // Row i, column b: component i of the velocity of the point per unit rate
  // of b, t_b - P x w_b = t_b + w_b x P.
  for (int i = 0; i < 3; ++i) {
    V3 unit{};
    unit[size_t(i)] = 1;
    // (t - P x w) . unit = unit . t + (unit x P) . w  ... with V1 = P x unit
    // the projection gives V2 . t + V1 . w = t_i + (P x unit) . w.
    if (Body1 > 0) ProjectBodyLoad(Body1, Subsys1, Rows[size_t(i)], Cross(P1, unit), unit, false, 1);
    if (Body2 > 0) {
      auto& R2 = Body2Rows();
      if (R2.size() > size_t(i))
        ProjectBodyLoad(Body2, Subsys2, R2[size_t(i)], Cross(P2, unit), unit, true, -1);
    }
  }
  AccumulateErrors(0, 3);
}

// ---------------------------------------------------------------------------

std::vector<TSimConstraint*> SubsystemConstraints(TSimSubsystem* S) {
  std::vector<TSimConstraint*> R;
  if (S == nullptr) return R;
  auto It = S->ElementLists.find("Constraints");
  if (It == S->ElementLists.end()) return R;
  for (TSimBasicElement* E : It->second)
    if (auto* C = dynamic_cast<TSimConstraint*>(E)) R.push_back(C);
  return R;
}

void BuildCutJointElements(TSimSubsystem* S) {
  if (S == nullptr) return;
  for (size_t j = 0; j < S->Joints.size(); ++j) {
    TSimJoint& R = *S->Joints[j];
    if (R.ModelJoint == nullptr || !R.Cut || R.Coupling) continue;
    std::unique_ptr<TSimCutJoint> C;
    if (R.JointType == JointType::Rod)
      C = std::make_unique<TSimCutRod>(R.ModelJoint);
    else if (R.JointType == JointType::Fict)
      C = std::make_unique<TSimCutQuaternion>(R.ModelJoint);
    if (!C) continue;
    C->SetJoint(&R, int32_t(j));
    C->Prepare();
    S->ElementLists["Constraints"].push_back(C.get());
    S->Elements.push_back(std::move(C));
  }
}

void ResetConstraintReports() {
  for (int32_t s = 1; size_t(s) < SimSubsystems.size(); ++s)
    for (TSimConstraint* C : SubsystemConstraints(SimSubsystems[size_t(s)].get()))
      if (auto* Cut = dynamic_cast<TSimCutJoint*>(C)) Cut->Prepare();
}
