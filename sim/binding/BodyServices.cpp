/*
 * Answers kinematic queries about simulation bodies: coordinates, point motion, orientation, and
 * the motion of one body relative to another. A service zeroes its vector output, checks the
 * numbers, wraps them in TBodyRef or TRel, computes in inertial axes and finally turns the result
 * into the reference body's axes. TBodyRef supplies the absolute motion, on which the relative
 * formulas are built. A shared table of frame accelerations, indexed by subsystem number, is added
 * to body accelerations as they are read.
 */
#include "sim/binding/BodyServices.h"

#include <cmath>
#include <vector>

#include "foundation/Rotations.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/ServiceSupport.h"
#include "sim/binding/SimMath.h"
#include "sim/errors/ErrorCodes.h"

using namespace simmath;
using namespace servicesupport;

namespace {

// Indexed directly by subsystem number and grown on demand, so readers must check the size first;
// a number beyond the end means no frame acceleration.
std::vector<TFrameAcceleration> FrameAccelerations;

void Zero(double* p) { Out(V3{}, p); }

// The motion of a body; body 0 (or no subsystem) is the subsystem frame,
// fixed at the subsystem's placement.
struct TBodyRef {
  // Holds numbers, not pointers: the body is looked up again on each call, so the answers follow
  // its present state.
  int32_t Body = 0, Isubs = 0;
  TSimRigidBody* Obj() const {
    TSimSubsystem* S = SubsysAt(Isubs);
    return Body > 0 && S != nullptr ? S->Body(Body) : nullptr;
  }
  // The matrix takes inertial components into body axes; its transpose takes them back. For body 0
  // the subsystem's rotation is transposed to follow the same convention.
  M3 A() const {
    if (TSimRigidBody* B = Obj()) return B->Orientation();
    TSimSubsystem* S = SubsysAt(Isubs);
    if (S != nullptr && S->Rotated) return Transpose(M3(S->Rotation));
    return Identity();
  }
  V3 Origin() const {
    if (TSimRigidBody* B = Obj()) return B->Position();
    TSimSubsystem* S = SubsysAt(Isubs);
    return S != nullptr && S->Translated ? V3(S->Translation) : V3{};
  }
  V3 Velocity() const {
    TSimRigidBody* B = Obj();
    return B != nullptr ? B->Velocity() : V3{};
  }
  V3 Omega() const {
    TSimRigidBody* B = Obj();
    return B != nullptr ? B->AngularVelocity() : V3{};
  }
  // Body 0 has no acceleration of its own, so it yields just the active frame acceleration, or
  // zero.
  V3 Acc() const {
    V3 a{};
    if (TSimRigidBody* B = Obj()) a = B->Acceleration();
    if (Isubs >= 1 && size_t(Isubs) < FrameAccelerations.size() &&
        FrameAccelerations[size_t(Isubs)].Active)
      a = Add(a, In(FrameAccelerations[size_t(Isubs)].Linear));
    return a;
  }
  V3 Eps() const {
    V3 e{};
    if (TSimRigidBody* B = Obj()) e = B->AngularAcceleration();
    if (Isubs >= 1 && size_t(Isubs) < FrameAccelerations.size() &&
        FrameAccelerations[size_t(Isubs)].Active)
      e = Add(e, In(FrameAccelerations[size_t(Isubs)].Angular));
    return e;
  }
  // A body point: inertial offset, position, velocity, acceleration.
  V3 Offset(const V3& Rho) const { return MulT(A(), Rho); }
  V3 Point(const V3& Rho) const { return Add(Origin(), Offset(Rho)); }
  // Rigid-body rule v + w x r, with r already in inertial axes. With w = (0,0,2) and r = (1,0,0)
  // the rotation adds (0,2,0).
  V3 PointVelocity(const V3& Rho) const { return Add(Velocity(), Cross(Omega(), Offset(Rho))); }
  // Adds to the origin's acceleration the tangential part eps x r and the centripetal part w x (w
  // x r). With w = (0,0,2) and r = (1,0,0) the latter is (-4,0,0).
  V3 PointAcc(const V3& Rho) const {
    const V3 r = Offset(Rho), w = Omega();
    return Add(Add(Acc(), Cross(Eps(), r)), Cross(w, Cross(w, r)));
  }
};

// The three bodies of a relative service, checked.
struct TRel {
  TBodyRef B1, B2, R;
  // Both numbers must be nonzero for body 1 to count as moving; otherwise its motion is not
  // subtracted and the result is relative to the inertial frame.
  bool Body1Given() const { return B1.Body != 0 && B1.Isubs != 0; }
  bool RefGiven() const { return R.Body != 0 && R.Isubs != 0; }
  // Into the reference body's axes (its orientation holds the placement).
  V3 ToRef(const V3& u) const { return RefGiven() ? Mul(R.A(), u) : u; }
};

// Subsystem 0 is accepted here, unlike in CheckServiceSubsystem, and body counts are tested only
// for subsystems from 1 on. All three subsystem numbers are tested before the body numbers,
// because BodyCount is asked with them. Rel is filled only on success.
bool CheckRel(int32_t ibody1, int32_t isubs1, int32_t ibody2, int32_t isubs2, int32_t ibodyR,
              int32_t isubsR, const char* Name, TRel& Rel) {
  for (int32_t s : {isubs1, isubs2, isubsR})
    if (s < 0 || s > SubsystemCount) {
      Fail(RunCodes::BadSubsystemNumber, Name);
      return false;
    }
  const int32_t B[3][2] = {{ibody1, isubs1}, {ibody2, isubs2}, {ibodyR, isubsR}};
  for (const auto& P : B)
    if (P[0] < 0 || (P[1] >= 1 && P[0] > BodyCount(P[1]))) {
      Fail(RunCodes::BadBodyNumber, Name);
      return false;
    }
  Rel = TRel{{ibody1, isubs1}, {ibody2, isubs2}, {ibodyR, isubsR}};
  return true;
}

// d from body 1's origin to point Rho of body 2 (inertial).
V3 FromOrigin1(const TRel& Rel, const V3& Rho) { return Sub(Rel.B2.Point(Rho), Rel.B1.Origin()); }

// Velocity of the point as seen from the rotating axes of body 1: body 1's velocity and w1 x d are
// taken off. A point carried along rigidly by body 1 gives zero.
V3 RelVeloc(const TRel& Rel, const V3& Rho) {
  V3 v = Rel.B2.PointVelocity(Rho);
  if (Rel.Body1Given()) {
    const V3 d = FromOrigin1(Rel, Rho);
    v = Sub(Sub(v, Rel.B1.Velocity()), Cross(Rel.B1.Omega(), d));
  }
  return v;
}

V3 RelVelAng(const TRel& Rel) {
  V3 w = Rel.B2.Omega();
  if (Rel.Body1Given()) w = Sub(w, Rel.B1.Omega());
  return w;
}

// The distance of two points, its unit vector, the relative velocity of the
// points and the distance's rate; false for coinciding points.
bool PointPair(const TRel& Rel, const V3& Rho1, const V3& Rho2, V3& e, double& L, V3& u,
               double& Rate) {
  const V3 d = Sub(Rel.B2.Point(Rho2), Rel.B1.Point(Rho1));
  L = std::sqrt(Dot(d, d));
  if (L < 1e-20) return false;
  e = Scale(d, 1.0 / L);
  u = Rel.B2.PointVelocity(Rho2);
  if (Rel.Body1Given()) u = Sub(u, Rel.B1.PointVelocity(Rho1));
  Rate = Dot(u, e);
  return true;
}

}  // namespace

// Creates missing entries, inactive at first. The reference lasts only until a call with a higher
// number enlarges the table or the table is cleared, so it should not be kept. Negative numbers
// share entry 0, which the acceleration queries do not read.
TFrameAcceleration& SubsystemFrameAcceleration(int32_t isubs) {
  if (isubs < 0) isubs = 0;
  if (size_t(isubs) >= FrameAccelerations.size()) FrameAccelerations.resize(size_t(isubs) + 1);
  return FrameAccelerations[size_t(isubs)];
}

void ClearFrameAccelerations() { FrameAccelerations.clear(); }

bool CheckServiceSubsystem(int32_t isubs, const char* Name) {
  if (SubsysAt(isubs) != nullptr) return true;
  Fail(RunCodes::BadSubsystemNumber, Name);
  return false;
}

bool CheckServiceBody(int32_t isubs, int32_t ibody, const char* Name) {
  if (ibody >= 0 && ibody <= BodyCount(isubs)) return true;
  Fail(RunCodes::BadBodyNumber, Name);
  return false;
}

// The subsystem is checked before the bodies, whose count is taken from it. The reference body
// supplies axes only; its own acceleration is not subtracted.
void GetBodyAcc(int32_t ibody, int32_t isubs, int32_t ibodyRef, double* a) {
  Zero(a);
  if (!CheckServiceSubsystem(isubs, "AccCalc") || !CheckServiceBody(isubs, ibody, "AccCalc") ||
      !CheckServiceBody(isubs, ibodyRef, "AccCalc"))
    return;
  V3 r = TBodyRef{ibody, isubs}.Acc();
  if (ibodyRef != 0) r = Mul(TBodyRef{ibodyRef, isubs}.A(), r);
  Out(r, a);
}

void GetBodyAngAcc(int32_t ibody, int32_t isubs, int32_t ibodyRef, double* eps) {
  Zero(eps);
  if (!CheckServiceSubsystem(isubs, "AccACalc") || !CheckServiceBody(isubs, ibody, "AccACalc") ||
      !CheckServiceBody(isubs, ibodyRef, "AccACalc"))
    return;
  V3 r = TBodyRef{ibody, isubs}.Eps();
  if (ibodyRef != 0) r = Mul(TBodyRef{ibodyRef, isubs}.A(), r);
  Out(r, eps);
}

namespace VxService {

// The index starts at 1. Kind 0 gives coordinates, 1 velocities, 2 accelerations, and other kinds
// give 0 without an error. A vector shorter than NState also reads as 0.
real_ GetCoord(integer index, integer isubs, integer kind) {
  TSimSubsystem* S = SubsysAt(isubs);
  if (S == nullptr) {
    Fail(RunCodes::BadSubsystemNumber, "GetCoord");
    return 0;
  }
  if (index < 1 || index > S->NState) {
    Fail(RunCodes::BadCoordinateNumber, "GetCoord");
    return 0;
  }
  const size_t i = size_t(index - 1);
  auto At = [&](const std::vector<double>& V) { return i < V.size() ? V[i] : 0.0; };
  switch (kind) {
    case 0:
      // With the stored-state flag on, the predictor values are used, but only when their vector
      // has the same size as the current one; otherwise the current values serve.
      return StoredStateFlag && S->PredictorCoords.size() == S->Coords.size()
                 ? At(S->PredictorCoords)
                 : At(S->Coords);
    case 1:
      return StoredStateFlag && S->PredictorVelocities.size() == S->Velocities.size()
                 ? At(S->PredictorVelocities)
                 : At(S->Velocities);
    case 2:
      return At(S->Accelerations);
    default:
      return 0;
  }
}

// Body 0 is valid here and gives the point in the subsystem's placed frame.
void GetPoint(integer ibody, integer isubs, const real_* local, real_* point) {
  Zero(point);
  if (!CheckServiceSubsystem(isubs, "GetPoint") || !CheckServiceBody(isubs, ibody, "GetPoint"))
    return;
  Out(TBodyRef{ibody, isubs}.Point(In(local)), point);
}

void GetVel(integer ibody, integer isubs, const real_* local, real_* velocity) {
  Zero(velocity);
  // Subsystem 0 or body 0 counts as being at rest: the zero output stands and no error is raised.
  if (isubs == 0 || ibody == 0) return;
  if (!CheckServiceSubsystem(isubs, "GetVel") || !CheckServiceBody(isubs, ibody, "GetVel")) return;
  Out(TBodyRef{ibody, isubs}.PointVelocity(In(local)), velocity);
}

void GetAi0(integer ibody, integer isubs, real_* matrix) {
  if (!CheckServiceSubsystem(isubs, "GetAi0") || !CheckServiceBody(isubs, ibody, "GetAi0")) return;
  if (matrix == nullptr) return;
  const M3 A = TBodyRef{ibody, isubs}.A();
  // Nine entries are copied in the storage order of M3; the matrix takes inertial components into
  // body axes.
  for (size_t i = 0; i < 9; ++i) matrix[i] = A[i];
}

void GetLinAngle(integer ibody, integer isubs, real_* angles) {
  Zero(angles);
  if (isubs == 0 || ibody == 0) return;
  if (!CheckServiceSubsystem(isubs, "GetLinAngle") ||
      !CheckServiceBody(isubs, ibody, "GetLinAngle"))
    return;
  const M3 A = TBodyRef{ibody, isubs}.A();
  // Off-diagonal entries of the rotation matrix stand in for the angles, which holds for small
  // rotations only: a turn of 0.01 about one axis reads as sin(0.01), while a turn of pi/2 would
  // read as 1.
  Out({A[5], -A[2], A[1]}, angles);
}

void GetVelAng(integer ibody, integer isubs, real_* omega) {
  Zero(omega);
  if (isubs == 0 || ibody == 0) return;
  if (!CheckServiceSubsystem(isubs, "GetVelAng") || !CheckServiceBody(isubs, ibody, "GetVelAng"))
    return;
  Out(TBodyRef{ibody, isubs}.Omega(), omega);
}

void GetRelCoord(integer ibody1, integer isubs1, integer ibody2, integer isubs2, integer ibodyR,
                 integer isubsR, const real_* point1, const real_* point2, real_* r) {
  Zero(r);
  TRel Rel;
  if (!CheckRel(ibody1, isubs1, ibody2, isubs2, ibodyR, isubsR, "GetRelCoord", Rel)) return;
  // Subsystem 0 for body 2 means there is nothing to measure; the zero output is kept without an
  // error.
  if (isubs2 == 0) return;
  const V3 d = Sub(Rel.B2.Point(In(point2)), Rel.B1.Point(In(point1)));
  Out(Rel.ToRef(d), r);
}

void GetRelVelPoints(integer ibody1, integer isubs1, integer ibody2, integer isubs2, integer ibodyR,
                     integer isubsR, const real_* point1, const real_* point2, real_* v,
                     real_* rate) {
  Zero(v);
  if (rate != nullptr) *rate = 0;
  TRel Rel;
  if (!CheckRel(ibody1, isubs1, ibody2, isubs2, ibodyR, isubsR, "GetRelVelPoints", Rel)) return;
  if (isubs2 == 0) return;
  V3 e, u;
  double L = 0, s = 0;
  if (!PointPair(Rel, In(point1), In(point2), e, L, u, s)) return;
  if (rate != nullptr) *rate = s;
  // The vector holds only the part of the relative velocity along the line between the points,
  // that is the rate times the unit vector; sideways motion does not appear in it.
  Out(Rel.ToRef(Scale(e, s)), v);
}

// The second derivative of the distance takes the accelerations of the two
// points themselves, so that it is the derivative of the rate above.
void GetRelAccPoints(integer ibody1, integer isubs1, integer ibody2, integer isubs2, integer ibodyR,
                     integer isubsR, const real_* point1, const real_* point2, real_* a,
                     real_* rate) {
  Zero(a);
  if (rate != nullptr) *rate = 0;
  TRel Rel;
  if (!CheckRel(ibody1, isubs1, ibody2, isubs2, ibodyR, isubsR, "GetRelAccPoints", Rel)) return;
  if (isubs2 == 0) return;
  V3 e, u;
  double L = 0, s = 0;
  if (!PointPair(Rel, In(point1), In(point2), e, L, u, s)) return;
  V3 acc = Rel.B2.PointAcc(In(point2));
  if (Rel.Body1Given()) acc = Sub(acc, Rel.B1.PointAcc(In(point1)));
  // The first term comes from sideways motion, which lengthens the distance even without
  // acceleration. For L = 5, u = (1,0,0) and s = 0.6 it is (1 - 0.36) / 5 = 0.128.
  const double r2 = (Dot(u, u) - s * s) / L + Dot(acc, e);
  if (rate != nullptr) *rate = r2;
  Out(Rel.ToRef(Scale(e, r2)), a);
}

void GetRelVeloc(integer ibody1, integer isubs1, integer ibody2, integer isubs2, integer ibodyR,
                 integer isubsR, const real_* point, real_* v) {
  Zero(v);
  TRel Rel;
  if (!CheckRel(ibody1, isubs1, ibody2, isubs2, ibodyR, isubsR, "GetRelVeloc", Rel)) return;
  if (isubs2 == 0) return;
  Out(Rel.ToRef(RelVeloc(Rel, In(point))), v);
}

// Acceleration as seen from the rotating axes of body 1. Taken off in turn are its origin's
// acceleration, the angular acceleration part, the centripetal part and the Coriolis part.
void GetRelAcc(integer ibody1, integer isubs1, integer ibody2, integer isubs2, integer ibodyR,
               integer isubsR, const real_* point, real_* a) {
  Zero(a);
  TRel Rel;
  if (!CheckRel(ibody1, isubs1, ibody2, isubs2, ibodyR, isubsR, "GetRelAcc", Rel)) return;
  if (isubs2 == 0) return;
  const V3 Rho = In(point);
  V3 r = Rel.B2.PointAcc(Rho);
  if (Rel.Body1Given()) {
    const V3 d = FromOrigin1(Rel, Rho), w1 = Rel.B1.Omega();
    // Despite its letter this is the relative linear velocity, already measured in body 1's
    // rotating axes as the Coriolis term needs it.
    const V3 w = RelVeloc(Rel, Rho);
    r = Sub(r, Rel.B1.Acc());
    r = Sub(r, Cross(Rel.B1.Eps(), d));
    r = Sub(r, Cross(w1, Cross(w1, d)));
    r = Sub(r, Scale(Cross(w1, w), 2.0));
  }
  Out(Rel.ToRef(r), a);
}

void GetRelAng(integer ibody1, integer isubs1, integer ibody2, integer isubs2, integer ibodyR,
               integer isubsR, real_* angles, real_* angle, boolean fromZero) {
  Zero(angles);
  if (angle != nullptr) *angle = 0;
  TRel Rel;
  if (!CheckRel(ibody1, isubs1, ibody2, isubs2, ibodyR, isubsR, "GetRelAng", Rel)) return;
  if (isubs2 == 0) return;
  const M3 A2 = Rel.B2.A();
  M3 M;
  if (fromZero == 0) {
    M = A2;
    if (Rel.Body1Given()) M = MatMul(A2, Transpose(Rel.B1.A()));
  } else {
    auto ZeroA = [](const TBodyRef& B) {
      TSimRigidBody* O = B.Obj();
      return O != nullptr ? O->ZeroOrientation : Identity();
    };
    M = MatMul(Transpose(ZeroA(Rel.B2)), A2);
    if (Rel.Body1Given()) M = MatMul(M, Transpose(MatMul(Rel.B1.A(), Transpose(ZeroA(Rel.B1)))));
  }
  double Phi = 0;
  V3 k{};
  MatrixToAxisAngle(&Phi, k.data(), M.data());
  // The output is the unit axis times the angle, so its length is the angle itself.
  k = Scale(k, Phi);
  if (angle != nullptr) *angle = Phi;
  // With fromZero at 0, the axis of the relative rotation has the same components in the axes of
  // both bodies, so no conversion is needed when either one is the reference.
  const bool RefIsBody =
      (ibodyR == ibody1 && isubsR == isubs1) || (ibodyR == ibody2 && isubsR == isubs2);
  if (!RefIsBody) {
    // The axis is in body 2's axes at this point; the transpose brings it to inertial axes, where
    // it remains if no reference body is given.
    if (fromZero == 0) k = MulT(A2, k);
    if (Rel.RefGiven()) k = Mul(Rel.R.A(), k);
  }
  Out(k, angles);
}

void GetRelVelAng(integer ibody1, integer isubs1, integer ibody2, integer isubs2, integer ibodyR,
                  integer isubsR, real_* omega) {
  Zero(omega);
  TRel Rel;
  if (!CheckRel(ibody1, isubs1, ibody2, isubs2, ibodyR, isubsR, "GetRelVelAng", Rel)) return;
  if (isubs2 == 0) return;
  Out(Rel.ToRef(RelVelAng(Rel)), omega);
}

void GetRelAccAng(integer ibody1, integer isubs1, integer ibody2, integer isubs2, integer ibodyR,
                  integer isubsR, real_* epsilon) {
  Zero(epsilon);
  TRel Rel;
  if (!CheckRel(ibody1, isubs1, ibody2, isubs2, ibodyR, isubsR, "GetRelAccAng", Rel)) return;
  if (isubs2 == 0) return;
  V3 e = Rel.B2.Eps();
  // The cross product is there because the relative angular velocity is differentiated in body 1's
  // rotating axes; without it a constant relative spin on a turning body 1 would be reported
  // wrongly.
  if (Rel.Body1Given()) e = Sub(Sub(e, Rel.B1.Eps()), Cross(Rel.B1.Omega(), RelVelAng(Rel)));
  Out(Rel.ToRef(e), epsilon);
}

}  // namespace VxService
