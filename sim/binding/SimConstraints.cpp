/*
 * Turns the loops of a simulated mechanism into linear constraint equations: rows of coefficients
 * per generalized coordinate, with residuals for position, velocity and acceleration as far as
 * RhsCount asks. An evaluation clears its rows, reads the bodies' motion and the subsystem's
 * JointRows, projects unit loads or velocities onto the coordinates and adds squared residuals to
 * one shared pair of sums. Body 2 writes into the rows of body 1 when both lie in one subsystem,
 * otherwise into a second set. The general cut joint also eliminates its own coordinates, and
 * CorrectJointCoordinates later recovers them from the eliminated rows. Elements are created from
 * the cut joints of a subsystem and must have their joint and arrays set before they are
 * evaluated.
 */
#include "sim/binding/SimConstraints.h"

#include <algorithm>
#include <cmath>

#include "elementbase/MessageLog.h"
#include "model/Joints.h"
#include "model/SpecialJoints.h"
#include "model/VXObject.h"
#include "sim/binding/Dispatch.h"
#include "sim/binding/GearElements.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimMath.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/binding/TreeConstraints.h"
#include "sim/errors/ErrorCodes.h"
#include "sim/solvers/ConstraintElimination.h"
#include "sim/solvers/MassMatrixSolvers.h"

using namespace simmath;

// Shared by all elements, so the sums span a whole pass. An unmet condition overwrites Algebraic
// with 1e20, and elements evaluated later still add to that value.
TConstraintErrorSums ConstraintErrorSums;

namespace {

// Subsystem numbers start at 1, so slot 0 is not reachable here: a list of size 4 answers for 1 to
// 3. The result is null for a number out of range and for an empty slot.
TSimSubsystem* SubsystemAt(int32_t s) {
  if (s < 1 || size_t(s) >= SimSubsystems.size()) return nullptr;
  return SimSubsystems[size_t(s)].get();
}

int32_t CoordCountOf(int32_t s) {
  const TSimSubsystem* S = SubsystemAt(s);
  return S != nullptr ? std::max(S->NCoords, 0) : 0;
}

// Residuals has exactly three arrays, so the level count is held to 1..3: a RhsCount of 0 gives 1,
// and 5 gives 3.
int32_t Levels() { return std::clamp(RhsCount, 1, 3); }

}  // namespace

// ---------------------------------------------------------------------------
// TSimConstraint

TSimConstraint::TSimConstraint(TBasicElement* AModelElement) : TSimForce(AModelElement) {}

TSimSubsystem* TSimConstraint::Subsystem1() const { return SubsystemAt(Subsys1); }

// Row length is the coordinate count at the time of the call, so the arrays must be made again
// when that count or RowCount changes. Residuals get all three levels whatever RhsCount says.
void TSimConstraint::AllocArrays() {
  Rows.assign(size_t(std::max(RowCount, 0)),
              std::vector<double>(size_t(CoordCountOf(Subsys1)), 0.0));
  for (auto& r : Residuals) r.assign(size_t(std::max(RowCount, 0)), 0.0);
}

// Clears coefficients only; residuals keep their old values until a derived class writes them. The
// clearing matters because body 2 is added onto what stands in the rows.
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
// TSimUserConstraint

TSimUserConstraint::TSimUserConstraint(TSimSubsystem& S) : TSimConstraint(S.ModelObject) {
  // The element belongs to the subsystem itself, whatever the model object
  // says about its place.
  OwnerSubsystem = Subsys1 = Subsys2 = S.isubs;
  Body1 = Body2 = 0;
  BodyObj1 = BodyObj2 = nullptr;
  JointCoordCount = 0;
}

// A negative count is taken as none. Here all rows are equations, since nothing is eliminated, and
// the reallocation makes earlier row addresses invalid.
void TSimUserConstraint::SetCount(int32_t N) {
  Count = std::max(N, 0);
  RowCount = EquationCount = Count;
  AllocArrays();
}

// The user routine gets its rows as raw pointers, which hold only as long as the row storage does.
// They are therefore rebuilt in the same step that reallocates Rows.
void TSimUserConstraint::AllocArrays() {
  TSimConstraint::AllocArrays();
  RowAddresses.assign(Rows.size(), nullptr);
  for (size_t i = 0; i < Rows.size(); ++i) RowAddresses[i] = Rows[i].data();
}

void TSimUserConstraint::Evaluate(bool UseStoredState) {
  TSimConstraint::Evaluate(UseStoredState);
  TSimSubsystem* S = Subsystem1();
  // A positive EquationCount is also what makes Rows[0] below legal to read.
  if (S == nullptr || EquationCount <= 0) return;
  // The coordinates may have grown since the rows were made (additional
  // variables declared later).
  if (Rows.size() != size_t(RowCount) || Rows[0].size() != size_t(std::max(S->NCoords, 0)))
    AllocArrays();
  double* x = UseStoredState ? S->PredictorCoords.data() : S->Coords.data();
  double* v = UseStoredState ? S->PredictorVelocities.data() : S->Velocities.data();
  // Must be made after the possible reallocation above, because it stores plain addresses of the
  // residual arrays.
  const TUserConRecord Record{{Residuals[0].data(), Residuals[1].data(), Residuals[2].data()}};
  // The routine is called once per equation with a zero-based index, and each call receives the
  // addresses of all rows, not just its own.
  for (int32_t i = 0; i < EquationCount; ++i)
    CallUserConCalc(x, v, RowAddresses.data(), Record, S->isubs, i, UseStoredState ? 1 : 0,
                    RhsCount);
  AccumulateErrors(0, EquationCount);
}

// ---------------------------------------------------------------------------
// TSimCutJoint

TSimCutJoint::TSimCutJoint(TBasicElement* AModelElement) : TSimConstraint(AModelElement) {
  if (auto* J = dynamic_cast<TJoint*>(AModelElement)) ExternalLink = J->IsExternalLink();
}

// Clears the flag of ReportOnce, so the element may report again in the next run.
void TSimCutJoint::Prepare() {
  TSimConstraint::Prepare();
  Reported = false;
}

// Rows2 stays empty when both bodies share a subsystem or there is no body 2. The code below takes
// an empty Rows2 as the sign that a second subsystem plays no part.
void TSimCutJoint::AllocArrays() {
  TSimConstraint::AllocArrays();
  Rows2.clear();
  if (Subsys2 != Subsys1 && Body2 != 0)
    Rows2.assign(size_t(std::max(RowCount, 0)),
                 std::vector<double>(size_t(CoordCountOf(Subsys2)), 0.0));
  ReactionRows.assign(size_t(std::max(RowCount, 0)), std::array<double, 6>{});
}

// Index is zero-based and JointNumber one-based, so index 0 gives joint 1. This has to come before
// the arrays are allocated, because the general joint sizes its own columns by JointCoordCount.
void TSimCutJoint::SetJoint(TSimJoint* AJoint, int32_t Index) {
  Joint = AJoint;
  JointNumber = Index + 1;
  JointCoordCount = AJoint != nullptr ? AJoint->CoordCount : 0;
}

bool TSimCutJoint::SameSubsystem() const { return Subsys1 == Subsys2; }

TSimSubsystem* TSimCutJoint::JointSubsystem() const {
  return SubsystemAt(OwnerSubsystem > 0 ? OwnerSubsystem : Subsys1);
}

// In the shared case the caller must add to these rows rather than set them, or it would erase
// body 1's part.
std::vector<std::vector<double>>& TSimCutJoint::Body2Rows() {
  return SameSubsystem() ? Rows : Rows2;
}

void TSimCutJoint::Evaluate(bool UseStoredState) {
  TSimConstraint::Evaluate(UseStoredState);
  for (auto& r : Rows2) std::fill(r.begin(), r.end(), 0.0);
}

// Computes Sign * (V2 . t + V1 . w) for each coordinate that moves the body, where t and w are the
// translational and angular parts in JointRows. V2 acts as a force and V1 as its moment about the
// origin. Coordinate 3 reads entries 12 to 17 and writes Row[2]. With Add false the old value is
// replaced, which suits only the first body written.
void TSimCutJoint::ProjectBodyLoad(int32_t Body, int32_t Subsys, std::vector<double>& Row,
                                   const TVec3& V1, const TVec3& V2, bool Add, double Sign) const {
  TSimSubsystem* S = SubsystemAt(Subsys);
  TSimRigidBody* B = S != nullptr ? S->Body(Body) : nullptr;
  if (B == nullptr) return;
  for (int32_t c : B->Coordinates) {
    const size_t k = 6 * size_t(c - 1);
    // The test c < 1 cannot be left to the others: for c = 0 the unsigned k wraps, k + 6 becomes 0
    // and would pass the size check.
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

// One flag covers all codes of the element: after a report of coincident points, a bad rod length
// stays silent until Prepare clears the flag.
void TSimCutJoint::ReportOnce(int32_t Code) {
  // The run reports its code once at its end; the element only sets it, so
  // a failing rod gives one message however often it is evaluated.
  if (!Reported) {
    Reported = true;
    // The report names the joint.
    SetRunCode(Code, Joint != nullptr && Joint->ModelJoint != nullptr ? Joint->ModelJoint->GetName()
                                                                      : std::string());
  }
}

// Without a library the joint's own one-based number counts, otherwise its library number; both
// are shifted by the joint's offset. Offset 4 and joint 2 without a library give 6.
int32_t TSimCutJoint::ConstrCalcNumber(const TSimSubsystem& S) const {
  return (Joint != nullptr ? Joint->JointNumberOffset : 0) +
         (S.NoLibrary ? JointNumber : LibraryNumber);
}

void TSimCutJoint::CorrectJointCoordinates(const std::array<double*, 3>& D1,
                                           const std::array<double*, 3>& D2,
                                           const std::array<double*, 3>& DJ) {
  if (Joint == nullptr) return;
  // If the elimination stopped early, only the coordinates that got a row of their own are
  // written; the others keep their values in DJ.
  const int32_t n = std::min({JointCoordCount, EliminatedRows, int32_t(Rows.size())});
  // A zero-based index, unlike the coordinate numbers in a body's list, which start at 1.
  const int32_t f = Joint->FirstCoord;
  for (int32_t i = 0; i < n; ++i)
    for (int32_t l = 0; l < Levels(); ++l) {
      // A level without a source or target array is skipped, so a caller may correct fewer than
      // three levels.
      if (D1[size_t(l)] == nullptr || DJ[size_t(l)] == nullptr) continue;
      double e = -Residuals[size_t(l)][size_t(i)];
      const std::vector<double>& r = Rows[size_t(i)];
      for (size_t c = 0; c < r.size(); ++c) e -= r[c] * D1[size_t(l)][c];
      if (!Rows2.empty() && D2[size_t(l)] != nullptr)
        for (size_t c = 0; c < Rows2[size_t(i)].size(); ++c)
          e -= Rows2[size_t(i)][c] * D2[size_t(l)][c];
      DJ[size_t(l)][f + i] = e;
    }
}

// ---------------------------------------------------------------------------
// TSimCutRod

TSimCutRod::TSimCutRod(TBasicElement* AModelElement) : TSimCutJoint(AModelElement) {
  // A rod imposes one scalar condition, its length. The end points, three components each, are
  // copied from the rod data into the joint's own point texts.
  RowCount = EquationCount = 1;
  if (auto* J = dynamic_cast<TJoint*>(AModelElement))
    if (auto* D = dynamic_cast<TRodJoint*>(J->Data.get()))
      for (int32_t p = 1; p <= 2; ++p)
        for (int32_t a = 1; a <= 3; ++a) J->SetPointText(p, a, D->GetPointText(p, a));
}

void TSimCutRod::Evaluate(bool UseStoredState) {
  TSimCutJoint::Evaluate(UseStoredState);
  TSimSubsystem* S = JointSubsystem();
  if (S == nullptr || Rows.empty()) return;
  const int32_t k = ConstrCalcNumber(*S);
  // The rod passes no coordinates or velocities. Of the returned data it uses entry 6 as the
  // length, 7 as its rate and 8 as its second derivative.
  CallConstrCalc(JointData.data(), nullptr, nullptr, S->isubs, k);
  UpdateAttachPoints(true, true);
  const V3 P1 = Pos1, P2 = Pos2;
  // Points from end 2 to end 1, which fixes the signs below: plus for body 1 and minus for body 2.
  const V3 d = Sub(P1, P2);
  double L = std::sqrt(Dot(d, d));
  V3 e;
  // Coincident ends have no direction. The tiny d itself serves as e, so the row almost vanishes,
  // and L = 0.001 keeps the later division by L finite.
  if (L <= 1e-10) {
    ReportOnce(RunCodeRodCoincident);
    L = 0.001;
    e = d;
  } else {
    e = Scale(d, 1 / L);
  }
  double L0 = JointData[6];
  // A zero or negative length is reported and replaced by 0.001, so the run can go on to its end
  // with a defined residual.
  if (L0 < 0 || std::fabs(L0) < 1e-10) {
    ReportOnce(RunCodeRodLength);
    L0 = 0.001;
  }
  // Ends apart by (3, 4, 0) with a length of 4.9 give L = 5, e = (0.6, 0.8, 0) and a residual of
  // 0.1.
  Residuals[0][0] = L - L0;
  if (RhsCount > 1) {
    V3 v1{}, v2{};
    int32_t idx = -1;
    // A missing body leaves its velocity at zero, so that end counts as fixed.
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
      Residuals[2][0] =
          Dot(e, da) + (Dot(dv, dv) - Residuals[1][0] * Residuals[1][0]) / L - JointData[8];
    }
  }
  if (ComputeCutReactions) {
    // The reaction row is the force -e at end 2 followed by its moment about the global origin, P2
    // x (-e).
    const V3 m = Cross(P2, e);
    ReactionRows[0] = {-e[0], -e[1], -e[2], -m[0], -m[1], -m[2]};
  }
  // Body 1 sets its entries and body 2 then subtracts from them. A shared coordinate that moves
  // both ends along e at rate 1 gives 1 - 1 = 0, as the rod does not stretch. Reversing the order
  // would lose body 2's part.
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
  // Three conditions, one per global axis, hold the two attachment points together; relative
  // rotation stays free.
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
  // Attachment offsets turned into global axes. Offset2 is the lever for the reaction moments
  // below.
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
    // The moments are about body 2's origin, not the global origin as for the rod: each is g x
    // force. For g = (0, 0, 2), the first row's force (-1, 0, 0) gives the moment (0, -2, 0).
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
    if (Body1 > 0)
      ProjectBodyLoad(Body1, Subsys1, Rows[size_t(i)], Cross(P1, unit), unit, false, 1);
    if (Body2 > 0) {
      auto& R2 = Body2Rows();
      if (R2.size() > size_t(i))
        ProjectBodyLoad(Body2, Subsys2, R2[size_t(i)], Cross(P2, unit), unit, true, -1);
    }
  }
  AccumulateErrors(0, 3);
}

// ---------------------------------------------------------------------------
// TSimCutGearing

TSimCutGearing::TSimCutGearing(TBasicElement* AModelElement, TSimGearing* AGearing)
    : TSimCutJoint(AModelElement), Gearing(AGearing) {
  RowCount = EquationCount = 1;
  // An own joint without coordinates lets the inherited code use Joint without a special case.
  // Joint then holds the address of a member of this same object, so it is right only while the
  // element stays in place.
  OwnJoint.SetCoordCount(0);
  Joint = &OwnJoint;
  JointCoordCount = 0;
}

void TSimCutGearing::Evaluate(bool UseStoredState) {
  if (Gearing == nullptr) return;
  // Leaves before the rows are cleared, so they keep their former content. ConstraintTakesRows
  // answers false for such an element.
  if (!Gearing->Enabled) {
    LoggedMessageDlg("Error: Disabled gearing", mtError, TMsgDlgButtons{mbOK});
    return;
  }
  TSimCutJoint::Evaluate(UseStoredState);
  if (Rows.empty()) return;
  TSimGearing& G = *Gearing;
  // Must run before the attachment points, radii vectors and mesh direction are read below.
  G.InitGearGeometry();
  // The mesh point on each wheel (body axes), its global position and
  // velocity.
  const V3 Q1 = Add(G.Attach1, Scale(G.W1, G.R1)), Q2 = Add(G.Attach2, Scale(G.W2, G.R2));
  // For a wheel without a body, the mesh point is taken as already global and at rest.
  V3 P1 = Q1, P2 = Q2, v1{}, v2{};
  int32_t idx = -1;
  if (BodyObj1 != nullptr) {
    BodyObj1->PointPosition(Q1, P1, false, idx);
    idx = -1;
    BodyObj1->PointVelocity(Q1, v1, false, idx);
  }
  idx = -1;
  if (BodyObj2 != nullptr) {
    BodyObj2->PointPosition(Q2, P2, false, idx);
    idx = -1;
    BodyObj2->PointVelocity(Q2, v2, false, idx);
  }
  const V3 n = G.MeshDir;
  // The mesh binds speeds, not positions, so no position error is formed and nothing is added to
  // the algebraic sum.
  Residuals[0][0] = 0;
  // Wheel 2 minus wheel 1, matching the row signs below. Mesh speeds of 2.0 and 2.5 along n give
  // 0.5.
  if (RhsCount > 1) Residuals[1][0] = Dot(Sub(v2, v1), n);
  // Column b: n . (t_b - Q x w_b) = n . t_b + (Q x n) . w_b, negative for
  // wheel 1 and positive for wheel 2.
  if (Body1 > 0) ProjectBodyLoad(Body1, Subsys1, Rows[0], Cross(P1, n), n, false, -1);
  if (Body2 > 0) {
    auto& R2 = Body2Rows();
    if (!R2.empty()) ProjectBodyLoad(Body2, Subsys2, R2[0], Cross(P2, n), n, true, 1);
  }
  AccumulateErrors(0, 1);
}

// Only gearings can be refused: when the caller ignores them, or when the gearing is absent or
// disabled.
bool ConstraintTakesRows(const TSimConstraint& C, bool IgnoreGearings) {
  const auto* G = dynamic_cast<const TSimCutGearing*>(&C);
  if (G == nullptr) return true;
  return !IgnoreGearings && G->Gearing != nullptr && G->Gearing->Enabled;
}

// ---------------------------------------------------------------------------
// TSimCutGeneralized

TSimCutGeneralized::TSimCutGeneralized(TBasicElement* AModelElement) : TSimCutJoint(AModelElement) {
  // Three translational and three rotational conditions are always formed. How many remain as
  // equations is known only after Evaluate has selected and eliminated rows.
  RowCount = 6;
  if (auto* J = dynamic_cast<TJoint*>(AModelElement))
    ExternalLink2 = J->ConnectionPoint != nullptr && J->IsExternalLink();
  EquationCount = 0;
}

// Besides the arrays, collects the zero-based columns the two bodies can touch, so row operations
// skip columns that stay zero. Bodies with coordinates {1, 2} and {1, 3} in one subsystem give
// Cols1 = {0, 1, 2}; duplicates must go, or a row operation would hit a column twice.
void TSimCutGeneralized::AllocArrays() {
  TSimCutJoint::AllocArrays();
  JointCols.assign(6, std::vector<double>(size_t(std::max(JointCoordCount, 0)), 0.0));
  Cols1.clear();
  Cols2.clear();
  auto Add = [](std::vector<int32_t>& L, int32_t Body, int32_t Subsys) {
    TSimSubsystem* S = SubsystemAt(Subsys);
    TSimRigidBody* B = S != nullptr && Body > 0 ? S->Body(Body) : nullptr;
    if (B == nullptr) return;
    for (int32_t c : B->Coordinates)
      if (std::find(L.begin(), L.end(), c - 1) == L.end()) L.push_back(c - 1);
  };
  Add(Cols1, Body1, Subsys1);
  if (SameSubsystem())
    Add(Cols1, Body2, Subsys2);
  else
    Add(Cols2, Body2, Subsys2);
  std::sort(Cols1.begin(), Cols1.end());
  std::sort(Cols2.begin(), Cols2.end());
}

// A row is spread over several arrays, and all its parts must move together or coefficients and
// residuals would belong to different conditions. Only the L levels in use are exchanged.
void TSimCutGeneralized::SwapRows(size_t a, size_t b, int32_t L) {
  if (a == b) return;
  std::swap(Rows[a], Rows[b]);
  std::swap(JointCols[a], JointCols[b]);
  if (!Rows2.empty()) std::swap(Rows2[a], Rows2[b]);
  if (ComputeCutReactions) std::swap(ReactionRows[a], ReactionRows[b]);
  for (int32_t l = 0; l < L; ++l) std::swap(Residuals[size_t(l)][a], Residuals[size_t(l)][b]);
}

void TSimCutGeneralized::JointColumns(const simmath_M3& A1, const TVec3& r2) {
  // The columns of the joint's own coordinates: velocity of the body-2
  // origin (u) and angular velocity (w) per unit rate, in body-1 axes, turned
  // global and referred to the inertial origin.
  const TJoint* MJ = Joint != nullptr ? Joint->ModelJoint : nullptr;
  // With a library the joint matrices of the joint's subsystem hold the
  // joint's columns (SMatrCalc, at the subsystem origin), as far as the
  // library knows the joint's bodies: a body in another subsystem is not
  // among its bodies.
  const TSimSubsystem* S = JointSubsystem();
  const bool FromLibrary = S != nullptr && !S->NoLibrary && Joint != nullptr;
  const bool Knows1 = S != nullptr && Subsys1 == S->isubs;
  const bool Knows2 = S != nullptr && Subsys2 == S->isubs;
  for (int32_t k = 0; k < JointCoordCount; ++k) {
    V3 t{}, w{};
    const size_t e = FromLibrary ? size_t(Joint->FirstCoord + k) : 0;
    if (FromLibrary) {
      // A coordinate beyond the stored joint matrices leaves t and w at zero, and so gives an
      // empty column.
      if (6 * (e + 1) <= S->JointRows.size()) {
        t = {S->JointRows[6 * e], S->JointRows[6 * e + 1], S->JointRows[6 * e + 2]};
        w = {S->JointRows[6 * e + 3], S->JointRows[6 * e + 4], S->JointRows[6 * e + 5]};
        if (Knows1) {
          // Global axes.
          if (S->Translated && !ExternalLink) t = Add(t, Cross(V3(S->Translation), w));
          // A second body in another subsystem is unknown to the library:
          // its columns are referred to the inertial origin here, as the
          // translational conditions are (about body 2's origin, and
          // through the connection point's offset when the joint ends
          // there).
          if (!Knows2 && Body2 > 0) t = Add(t, Cross(Add(r2, Link2Offset), w));
        } else {
          // Body 1 lies in another subsystem: the library holds the joint's
          // axis (G) and the velocity of body 2's origin (Y) in body 1's
          // axes, Y with the lever of body 2's origin when it knows body 2.
          V3 G = w, Y = t;
          const M3 Rot(S->Rotation);
          if (S->Rotated) {
            G = MulT(Rot, G);
            Y = MulT(Rot, Y);
          }
          if (Knows2) {
            // Brings r2 through the same translation and rotation as the axis, so that lever and
            // axis share one frame before their product is taken out of Y.
            V3 r2l = S->Translated ? Sub(r2, V3(S->Translation)) : r2;
            if (S->Rotated) r2l = MulT(Rot, r2l);
            Y = Sub(Y, Cross(r2l, G));
          }
          w = MulT(A1, G);
          t = Add(MulT(A1, Y), Cross(Add(r2, Link2Offset), w));
        }
      }
    } else if (MJ != nullptr && size_t(k) < MJ->CoordinateAxes.size()) {
      // The term r2 x w moves the velocity from body 2's origin to the global origin. With w = (0,
      // 0, 1) and r2 = (2, 0, 0) it adds (0, -2, 0).
      const TCoordinateAxis& X = MJ->CoordinateAxes[size_t(k)];
      w = MulT(A1, V3{X.w.x, X.w.y, X.w.z});
      t = Add(MulT(A1, V3{X.u.x, X.u.y, X.u.z}), Cross(r2, w));
    }
    for (size_t i = 0; i < 3; ++i) {
      JointCols[i][size_t(k)] = t[i];
      JointCols[3 + i][size_t(k)] = w[i];
    }
  }
}

// Returns false and leaves R and T untouched when there is no subsystem or the library does not
// number the joint. It uses the current state, not the predictor's, and does not apply the
// connection-point shift made in Evaluate.
bool TSimCutGeneralized::CurrentTransform(simmath_M3& R, TVec3& T) {
  TSimSubsystem* S = JointSubsystem();
  if (S == nullptr || (!S->NoLibrary && LibraryNumber == 0)) return false;
  // A buffer of its own: the rows of the solver keep the joint's data.
  std::array<double, 60> Data = JointData;
  CallConstrCalc(Data.data(), S->CurrentCoordinates(), S->CurrentVelocities(), S->isubs,
                 ConstrCalcNumber(*S));
  std::copy(Data.begin(), Data.begin() + 9, R.begin());
  T = {Data[9], Data[10], Data[11]};
  return true;
}

// Forms six closure conditions, fills their body and joint columns, drops empty rows, solves the
// joint's own coordinates out and, when reactions are wanted, moves dependent rows to the end. The
// counts set at the end tell which rows are equations.
void TSimCutGeneralized::Evaluate(bool UseStoredState) {
  TSimCutJoint::Evaluate(UseStoredState);
  TSimSubsystem* S = JointSubsystem();
  if (S == nullptr || Rows.size() < 6) return;
  const int32_t L = Levels();
  for (auto& c : JointCols) std::fill(c.begin(), c.end(), 0.0);
  if (!S->NoLibrary && LibraryNumber == 0) {
    // A free cut joint imposes nothing; the library has neither its
    // geometry nor its columns, so it gives no rows.
    for (auto& r : Residuals) std::fill(r.begin(), r.end(), 0.0);
    EliminatedRows = FirstEquationRow = EquationCount = 0;
    return;
  }
  const int32_t k = ConstrCalcNumber(*S);
  double* x = UseStoredState ? S->PredictorCoords.data() : S->Coords.data();
  double* v = UseStoredState ? S->PredictorVelocities.data() : S->Velocities.data();
  CallConstrCalc(JointData.data(), x, v, S->isubs, k);
  if (ComputeCutReactions)
    for (size_t i = 0; i < 6; ++i) {
      // Starts as minus the identity and then undergoes the same row operations as the
      // coefficients, so each final row records how it combines the six original conditions.
      ReactionRows[i] = {};
      ReactionRows[i][i] = -1;
    }
  const M3 R{JointData[0], JointData[1], JointData[2], JointData[3], JointData[4],
             JointData[5], JointData[6], JointData[7], JointData[8]};
  // Entries 9 to 23 hold five vectors in body-1 axes: offset, relative velocity, relative angular
  // velocity, and the two accelerations in the same order.
  V3 T{JointData[9], JointData[10], JointData[11]};
  V3 vrel{JointData[12], JointData[13], JointData[14]};
  V3 wrel{JointData[15], JointData[16], JointData[17]};
  V3 arel{JointData[18], JointData[19], JointData[20]};
  V3 erel{JointData[21], JointData[22], JointData[23]};
  // A joint that ends at a connection point of another subsystem: the
  // library's transform reaches the joint's end frame, which sits at the
  // point Attach2 of body 2; body 2's origin lies -R^T Attach2 from there.
  Link2Offset = {};
  if (ExternalLink2 && !SameSubsystem()) {
    const V3 s = MulT(R, V3(Attach2));
    T = Sub(T, s);
    // Velocity of a point at -s from the joint's end: wrel x (-s) equals s x wrel.
    vrel = Add(vrel, Cross(s, wrel));
    if (L > 2) arel = Sub(arel, Add(Cross(wrel, Cross(wrel, s)), Cross(erel, s)));
  }
  const M3 A1 = BodyObj1 != nullptr ? BodyObj1->Orientation() : Identity();
  const M3 A2 = BodyObj2 != nullptr ? BodyObj2->Orientation() : Identity();
  const V3 r1 = BodyObj1 != nullptr ? BodyObj1->Position() : V3{};
  const V3 r2 = BodyObj2 != nullptr ? BodyObj2->Position() : V3{};
  const V3 Tg = MulT(A1, T);
  // Becomes the identity when body 2 is turned exactly as the joint prescribes, that is when A2 =
  // R A1.
  const M3 E = MatMul(MatMul(Transpose(A2), R), A1);
  // The gap between where body 1 and the joint put body 2's origin and where it is.
  V3 d = Sub(Add(r1, Tg), r2);
  // Half the skew part of E, a small-angle error vector. Entries 1 and 3 of 0.01 and -0.01 give a
  // third component of 0.01. For an error angle a its length is sin a.
  const V3 th{(E[5] - E[7]) / 2, (E[6] - E[2]) / 2, (E[1] - E[3]) / 2};
  V3 dv{}, dw{}, da{}, de{};
  if (L > 1) {
    const V3 u1 = BodyObj1 != nullptr ? BodyObj1->Velocity() : V3{};
    const V3 u2 = BodyObj2 != nullptr ? BodyObj2->Velocity() : V3{};
    const V3 w1 = BodyObj1 != nullptr ? BodyObj1->AngularVelocity() : V3{};
    const V3 w2 = BodyObj2 != nullptr ? BodyObj2->AngularVelocity() : V3{};
    // Turned global in place, because the Coriolis term and the angular acceleration below need
    // the global vectors too.
    vrel = MulT(A1, vrel);
    wrel = MulT(A1, wrel);
    dv = Sub(Add(Add(u1, Cross(w1, Tg)), vrel), u2);
    dw = Add(Sub(w1, w2), wrel);
    if (L > 2) {
      const V3 a1 = BodyObj1 != nullptr ? BodyObj1->Acceleration() : V3{};
      const V3 a2 = BodyObj2 != nullptr ? BodyObj2->Acceleration() : V3{};
      const V3 e1 = BodyObj1 != nullptr ? BodyObj1->AngularAcceleration() : V3{};
      const V3 e2 = BodyObj2 != nullptr ? BodyObj2->AngularAcceleration() : V3{};
      arel = MulT(A1, arel);
      erel = MulT(A1, erel);
      // Relative acceleration as seen from the turning body 1: the Coriolis term 2 w1 x vrel, then
      // the tangential and centripetal parts of the lever Tg.
      da = Add(Add(Add(Sub(a1, a2), arel), Scale(Cross(w1, vrel), 2)),
               Add(Cross(e1, Tg), Cross(w1, Cross(w1, Tg))));
      de = Add(Add(Sub(e1, e2), erel), Cross(w1, wrel));
    }
  }
  // The translational conditions referred to the subsystem origin.
  d = Add(d, Cross(r2, th));
  dv = Add(dv, Cross(r2, dw));
  da = Add(da, Cross(r2, de));
  for (size_t i = 0; i < 3; ++i) {
    Residuals[0][i] = d[i];
    Residuals[0][3 + i] = th[i];
    Residuals[1][i] = dv[i];
    Residuals[1][3 + i] = dw[i];
    Residuals[2][i] = da[i];
    Residuals[2][3 + i] = de[i];
  }
  // Cleared further up and set only now, but it must stand before JointColumns, which reads it as
  // part of the lever.
  if (ExternalLink2 && !SameSubsystem()) Link2Offset = MulT(A1, MulT(R, V3(Attach2)));
  JointColumns(A1, r2);
  // Rows: t_b into rows 1-3 and w_b into rows 4-6 for body 1, subtracted
  // for body 2.
  auto Columns = [&](int32_t Body, int32_t Subsys, std::vector<std::vector<double>>& Target,
                     double Sign) {
    TSimSubsystem* B = SubsystemAt(Subsys);
    TSimRigidBody* Obj = B != nullptr ? B->Body(Body) : nullptr;
    if (Obj == nullptr || Target.size() < 6) return;
    for (int32_t c : Obj->Coordinates) {
      const size_t o = 6 * size_t(c - 1);
      if (c < 1 || o + 6 > B->JointRows.size() || size_t(c) > Target[0].size()) continue;
      for (size_t i = 0; i < 6; ++i) Target[i][size_t(c - 1)] += Sign * B->JointRows[o + i];
    }
  };
  if (Body1 > 0) Columns(Body1, Subsys1, Rows, 1);
  if (Body2 > 0) Columns(Body2, Subsys2, Body2Rows(), -1);

  // Row selection: identically zero rows are dropped; a dropped row whose
  // residual is not zero is a condition no coordinate can meet.
  int32_t kept = 0;
  const int32_t n = JointCoordCount;
  // Packs the useful rows to the front. If only row 1 is empty, row 2 is exchanged with it and
  // becomes the second kept row. Since kept never exceeds j, rows still to be examined are not
  // disturbed.
  for (size_t j = 0; j < 6; ++j) {
    bool nonZero = false;
    for (int32_t c : Cols1) nonZero = nonZero || std::fabs(Rows[j][size_t(c)]) > 1e-9;
    if (!nonZero && !Rows2.empty())
      for (int32_t c : Cols2) nonZero = nonZero || std::fabs(Rows2[j][size_t(c)]) > 1e-9;
    if (!nonZero)
      for (int32_t q = 0; q < n; ++q)
        nonZero = nonZero || std::fabs(JointCols[j][size_t(q)]) > 1e-9;
    if (nonZero) {
      SwapRows(size_t(kept), j, L);
      // Summed before the elimination, which scales and mixes the residuals.
      AccumulateErrors(kept, kept + 1);
      ++kept;
    } else {
      double r = 0;
      for (int32_t l = 0; l < L; ++l) r += std::fabs(Residuals[size_t(l)][j]);
      if (r > 1e-9) {
        SetRunCode(RunCodeUnmetCondition);
        // Replaces the sum instead of adding to it, so that the failure outweighs ordinary
        // residuals.
        ConstraintErrorSums.Algebraic = 1e20;
      }
    }
  }
  // Elimination of the joint's own coordinates.
  auto Axpy = [&](size_t dst, size_t src, double g, int32_t fromCol) {
    // Columns left of fromCol are already settled and are skipped. The same multiple is taken from
    // coefficients, reactions and residuals, which keeps the equation valid.
    for (int32_t q = fromCol; q < n; ++q)
      JointCols[dst][size_t(q)] -= g * JointCols[src][size_t(q)];
    for (int32_t c : Cols1) Rows[dst][size_t(c)] -= g * Rows[src][size_t(c)];
    if (!Rows2.empty())
      for (int32_t c : Cols2) Rows2[dst][size_t(c)] -= g * Rows2[src][size_t(c)];
    if (ComputeCutReactions)
      for (size_t m = 0; m < 6; ++m) ReactionRows[dst][m] -= g * ReactionRows[src][m];
    for (int32_t l = 0; l < L; ++l) Residuals[size_t(l)][dst] -= g * Residuals[size_t(l)][src];
  };
  int32_t eliminated = 0;
  bool failed = false;
  // Gauss-Jordan elimination with row pivoting: afterwards row i holds coordinate i with factor 1,
  // and the rows behind are free of joint coordinates. With joint entries 2 and 1 and residuals
  // 0.4 and 0.5, the first row's residual becomes 0.2, and the second keeps 0.5 - 0.2 = 0.3 as a
  // true equation.
  for (int32_t i = 0; i < n && i < kept; ++i) {
    int32_t b = i;
    for (int32_t r = i + 1; r < kept; ++r)
      if (std::fabs(JointCols[size_t(r)][size_t(i)]) > std::fabs(JointCols[size_t(b)][size_t(i)]))
        b = r;
    const double p = JointCols[size_t(b)][size_t(i)];
    // No remaining row contains this coordinate independently. The rows eliminated so far still
    // count, but the search for dependent rows is skipped.
    if (std::fabs(p) < 1e-15) {
      SetRunCode(RunCodeJointNotEliminated);
      failed = true;
      break;
    }
    // Divide row b by its pivot, then exchange it with row i.
    const double inv = 1 / p;
    for (int32_t q = i; q < n; ++q) JointCols[size_t(b)][size_t(q)] *= inv;
    for (int32_t c : Cols1) Rows[size_t(b)][size_t(c)] *= inv;
    if (!Rows2.empty())
      for (int32_t c : Cols2) Rows2[size_t(b)][size_t(c)] *= inv;
    if (ComputeCutReactions)
      for (size_t m = 0; m < 6; ++m) ReactionRows[size_t(b)][m] *= inv;
    for (int32_t l = 0; l < L; ++l) Residuals[size_t(l)][size_t(b)] *= inv;
    SwapRows(size_t(b), size_t(i), L);
    // Rows above i are cleared as well, since CorrectJointCoordinates expects only one joint
    // coordinate in each eliminated row.
    for (int32_t r = 0; r < kept; ++r) {
      if (r == i) continue;
      const double g = JointCols[size_t(r)][size_t(i)];
      if (g != 0) Axpy(size_t(r), size_t(i), g, i);
    }
    ++eliminated;
  }
  // Rows 0 to eliminated - 1 serve to recover the joint's coordinates; the equations begin right
  // after them.
  EliminatedRows = eliminated;
  FirstEquationRow = eliminated;
  int32_t dep = 0;
  // Without reactions dep stays 0, and dependent rows remain among the equations.
  if (!failed && ComputeCutReactions) {
    std::vector<bool> used1(Rows.empty() ? 0 : Rows[0].size(), false);
    std::vector<bool> used2(Rows2.empty() ? 0 : Rows2[0].size(), false);
    for (int32_t dd = n; dd < kept; ++dd) {
      // The row to examine lags behind dd by the dependent rows found. With n = 1 and kept = 6, a
      // dependent row 1 changes places with row 5, dep becomes 1, and dd = 2 looks at row 1 again.
      const int32_t g = dd - dep;
      if (g >= kept - dep) break;
      // Stays -1 when no unused column is left, which falls under the limit below, so such a row
      // counts as dependent and col is not used.
      double best = -1;
      int32_t col = -1;
      bool second = false;
      for (int32_t c : Cols1)
        if (!used1[size_t(c)] && std::fabs(Rows[size_t(g)][size_t(c)]) > best) {
          best = std::fabs(Rows[size_t(g)][size_t(c)]);
          col = c;
          second = false;
        }
      if (!Rows2.empty())
        for (int32_t c : Cols2)
          if (!used2[size_t(c)] && std::fabs(Rows2[size_t(g)][size_t(c)]) > best) {
            best = std::fabs(Rows2[size_t(g)][size_t(c)]);
            col = c;
            second = true;
          }
      if (best < 1e-7) {
        SwapRows(size_t(g), size_t(kept - dep - 1), L);
        ++dep;
        // g stays where it is for the next d: the row moved there is examined next.
        continue;
      }
      (second ? used2 : used1)[size_t(col)] = true;
      const double pv = second ? Rows2[size_t(g)][size_t(col)] : Rows[size_t(g)][size_t(col)];
      // Only the rows below are cleared, which is enough to reveal dependence. Passing n as the
      // first joint column leaves the joint columns out, as they are already zero here.
      for (int32_t r = g + 1; r < kept - dep; ++r) {
        const double e = second ? Rows2[size_t(r)][size_t(col)] : Rows[size_t(r)][size_t(col)];
        if (e != 0) Axpy(size_t(r), size_t(g), e / pv, n);
      }
    }
  }
  // Six kept rows with one eliminated and one dependent leave four equations. The dependent ones
  // lie behind these and are not counted.
  EquationCount = std::max(kept - eliminated - dep, 0);
}

// ---------------------------------------------------------------------------

std::vector<TSimConstraint*> SubsystemConstraints(TSimSubsystem* S) {
  std::vector<TSimConstraint*> R;
  if (S == nullptr) return R;
  // Looks the list up with find, so that asking does not create an empty one. The returned
  // pointers do not own the elements.
  auto It = S->ElementLists.find("Constraints");
  if (It == S->ElementLists.end()) return R;
  for (TSimBasicElement* E : It->second)
    if (auto* C = dynamic_cast<TSimConstraint*>(E)) R.push_back(C);
  return R;
}

// Appends without clearing, so a second call on the same subsystem would add a second set of
// elements.
void BuildCutJointElements(TSimSubsystem* S) {
  if (S == nullptr) return;
  for (size_t j = 0; j < S->Joints.size(); ++j) {
    TSimJoint& R = *S->Joints[j];
    if (R.ModelJoint == nullptr || !R.Cut || !R.HasState()) continue;
    std::unique_ptr<TSimCutJoint> C;
    if (R.JointType == JointType::Rod)
      C = std::make_unique<TSimCutRod>(R.ModelJoint);
    else if (R.JointType == JointType::Fict)
      C = std::make_unique<TSimCutQuaternion>(R.ModelJoint);
    else if (R.JointType >= JointType::Rotat && R.JointType <= JointType::Comm)
      C = std::make_unique<TSimCutGeneralized>(R.ModelJoint);
    // A joint type without a matching element is passed over.
    if (!C) continue;
    // Keeps the joint's address, so the subsystem's joint must outlive the element. It comes
    // before Prepare because the coordinate count sizes the arrays.
    C->SetJoint(&R, int32_t(j));
    // The joint's coordinates and its library are those of the subsystem
    // whose joint list holds it, wherever its bodies lie.
    C->OwnerSubsystem = S->isubs;
    C->LibraryNumber = LibraryJointNumber(*S, int32_t(j));
    C->Prepare();
    // The plain pointer must be stored first: the next line moves ownership to Elements and leaves
    // C empty.
    S->ElementLists["Constraints"].push_back(C.get());
    S->Elements.push_back(std::move(C));
  }
}

// Lets cut joints report again by preparing them anew. User constraints are passed over, as they
// hold no such flag.
void ResetConstraintReports() {
  for (int32_t s = 1; size_t(s) < SimSubsystems.size(); ++s)
    for (TSimConstraint* C : SubsystemConstraints(SimSubsystems[size_t(s)].get()))
      if (auto* Cut = dynamic_cast<TSimCutJoint*>(C)) Cut->Prepare();
}
