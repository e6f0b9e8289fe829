/*
 * Computes the loads of contacts between two bodies, or a body and the ground, from a
 * spring-damper normal force and a friction force, and adds them to the bodies. Prepare turns the
 * geometry texts into numbers; Evaluate then goes from the body placements to penetration,
 * relative velocity, force and moments. In stiff runs with a law Jacobian, Evaluate also adds the
 * derivatives of the loads as coupling blocks about the global origin. Point contacts and cams
 * with a point or plane follower keep stick-slip state between steps through the step-done and
 * reset hooks, while sphere and circle contacts use a velocity-regularised friction without
 * memory. The read-outs near the end find the elements through the named lists of the subsystems
 * and report what the last Evaluate left.
 */
#include "sim/binding/ContactElements.h"

#include "sim/binding/ElementKeys.h"

#include <cmath>
#include <string>

#include "elementbase/BasicElement.h"
#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "foundation/Parser.h"
#include "graphics3d/elements/GraphicElement.h"
#include "graphs/curves/Continuum.h"
#include "model/CamSpring.h"
#include "model/Contacts.h"
#include "model/ModelEvaluator.h"
#include "model/ModelTime.h"
#include "model/Points.h"
#include "model/SFrcData.h"
#include "model/VXObject.h"
#include "sim/binding/Dispatch.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/ModelProcs.h"
#include "sim/binding/ScalarForces.h"
#include "sim/binding/SimBodies.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/binding/SubsystemTrees.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/XvaRecording.h"

using namespace simmath;

// Outside the dynamic analysis a sticking contact carries tangential force only while this is set;
// before that it is free to slide to its rest position.
bool EquilibriumFound = false;
// While set, Evaluate records the current tangential position of a point as its anchor and gives
// zero friction. In an equilibrium analysis that branch is reached only with EquilibriumFound set
// as well.
bool EquilibriumAnchorMode = false;

namespace {

using TBlocks = std::array<M3, 4>;

// The switched-on flag of the contact element a simulation element stands
// for (elements of other kinds are always on).
bool ContactOn(const TBasicElement* E) {
  // The cast gives null for an element that is not a contact force, and that counts as switched
  // on.
  const auto* C = dynamic_cast<const TContFrc*>(E);
  return C == nullptr || C->SwitchedOn != 0;
}

double Norm(const V3& a) { return std::sqrt(Dot(a, a)); }

// A zero vector comes back unchanged instead of being divided by zero, so callers can get a
// direction of length 0 and not 1.
V3 Unit(const V3& a) {
  const double l = Norm(a);
  return l > 0 ? Scale(a, 1 / l) : a;
}

// Gives s * a * b^T, stored row by row: element (i, j) is at 3 * i + j, the layout Skew uses too.
M3 Outer(const V3& a, const V3& b, double s = 1) {
  M3 m;
  for (size_t i = 0; i < 3; ++i)
    for (size_t j = 0; j < 3; ++j) m[3 * i + j] = s * a[i] * b[j];
  return m;
}

// The matrix form of the cross product: Skew(a) times b equals Cross(a, b). The coupling blocks
// use it to turn a force at a point into a moment about the origin.
M3 Skew(const V3& a) { return {0, -a[2], a[1], a[2], 0, -a[0], -a[1], a[0], 0}; }

M3 MatScale(const M3& a, double s) {
  M3 r;
  for (size_t i = 0; i < 9; ++i) r[i] = a[i] * s;
  return r;
}

M3 MatSub(const M3& a, const M3& b) { return MatAdd(a, MatScale(b, -1)); }

// The rotation about the unit axis k by the angle phi.
M3 AxisRotation(const V3& k, double phi) {
  // Rodrigues' formula, cos I + sin K + (1 - cos) k k^T. It is a rotation only for a k of length
  // 1; about z by 90 degrees it takes x to y.
  const double c = std::cos(phi), s = std::sin(phi);
  return MatAdd(MatAdd(MatScale(Identity(), c), MatScale(Skew(k), s)), Outer(k, k, 1 - c));
}

// A parameter text of a contact geometry over its model's identifiers; a
// blank text is 0.
double Eval(TBasicElement* Geometry, const std::string& Text) {
  if (Text.find_first_not_of(" \t") == std::string::npos) return 0;
  return EvaluateText(OwningIdentifiers(Geometry), Text);
}

// The two factors turn a damping and a stiffness into derivatives with respect to acceleration.
// With factors 0.001 and 1e-6, a damper of 100 and a spring of 1e5 give 0.1 + 0.1 = 0.2.
double StepVelocity() { return VelocityStepFactor; }
double StepPosition() { return PositionStepFactor; }

bool Playback() { return XvaReplaying; }

// A missing body stands for the ground, whose axes are the global ones. The identity is static
// because the function returns a reference, which must outlive the call.
const M3& OrientationOf(TSimRigidBody* B) {
  static const M3 I = Identity();
  return B != nullptr ? B->Orientation() : I;
}

V3 PositionOf(TSimRigidBody* B) { return B != nullptr ? B->Position() : V3{}; }

double MassOf(TSimRigidBody* B, int32_t Number) { return B != nullptr && Number > 0 ? B->Mass : 0; }

// The blocks to body 1 and body 2 as their couplings with themselves, and
// negated as the coupling between them.
void AddContactCouplings(TSimForce& E, const TBlocks& K, bool Cross) {
  // The same blocks serve both bodies because they are taken about the global origin, not about
  // the body origins. Moving one body acts on the other with the opposite sign, hence the negated
  // copy. Each side needs a positive number and an object, so the ground gets no blocks.
  if (E.Body1 > 0 && E.BodyObj1 != nullptr) E.BodyObj1->AddCoupling(E.Body1, E.Subsys1, K);
  if (E.Body2 > 0 && E.BodyObj2 != nullptr) E.BodyObj2->AddCoupling(E.Body2, E.Subsys2, K);
  if (Cross && E.Body1 > 0 && E.Body2 > 0 && E.BodyObj1 != nullptr && E.BodyObj2 != nullptr) {
    TBlocks Neg;
    for (size_t i = 0; i < 4; ++i) Neg[i] = MatScale(K[i], -1);
    E.BodyObj1->AddCoupling(E.Body2, E.Subsys2, Neg);
    E.BodyObj2->AddCoupling(E.Body1, E.Subsys1, Neg);
  }
}

// Force (global) and moment (global, about the body origin) to a body's own
// load; the moment is kept in body axes.
void AddOwnLoad(TSimRigidBody* B, int32_t Number, const V3& F, const V3& M) {
  if (B == nullptr || Number <= 0) return;
  B->AddOwnLoad(F, Mul(B->Orientation(), M));
}

// z, dz/dx, dz/dy of surface Number of the library of subsystem isubs; a
// flat surface z = 0 when the library has no such routine (refused at
// binding, so only without a library).
void Surface(int32_t isubs, int32_t Number, double x, double y, double& z, double& zx, double& zy) {
  // The outputs are zeroed before the subsystem test, so an early return leaves the flat surface
  // and not uninitialised values.
  z = zx = zy = 0;
  if (isubs < 1 || isubs > SubsystemCount || !SimSubsystems[size_t(isubs)]) return;
  CallCalcContFunc(isubs, Number, x, y, z, zx, zy);
}

}  // namespace

// ---------------------------------------------------------------------------
// TSimContPlanePoint

TSimContPlanePoint::TSimContPlanePoint(TBasicElement* AModelElement)
    : TSimAppliedForce(AModelElement) {
  // Connects the element with its plane-point geometry and creates one contact state for each
  // geometry point. Prepare pairs state i with geometry point i, so the geometry must not have
  // fewer points by then than it has here. Without a matching geometry there are no states and the
  // later methods have nothing to loop over.
  Contact = dynamic_cast<TContFrc*>(AModelElement);
  if (Contact != nullptr) Geometry = dynamic_cast<TContPlanePoint*>(Contact->Geometry.get());
  OnStepDone = [this] { StoreStepState(); };
  OnReset = [this] { ResetStates(); };
  if (Geometry != nullptr) {
    for (int32_t i = 0; i < Geometry->Points.Count(); ++i)
      Points.push_back(std::make_unique<TSinglePointContact>());
    Unilateral = Geometry->Unilateral ? 1 : 0;
  }
}

// Evaluates the parameters again and resets the friction states, so a change of model identifiers
// takes effect here and not during a run. The base class is prepared first.
void TSimContPlanePoint::Prepare() {
  TSimAppliedForce::Prepare();
  if (Geometry == nullptr) return;
  TContPlanePoint& G = *Geometry;
  Clearance = std::fabs(Eval(&G, G.clearance));
  c = Eval(&G, G.cstiff);
  d = Eval(&G, G.cdiss);
  const double mu = Eval(&G, G.f), mu0 = Eval(&G, G.f0);
  // A close contact does not take its plane from the texts here, because UpdatePlane derives plane
  // point and normal from the placement of the two bodies.
  if (!G.CloseContact) {
    PlanePoint = {Eval(&G, G.px), Eval(&G, G.py), Eval(&G, G.pz)};
    Normal = Unit(V3{G.Normal.x, G.Normal.y, G.Normal.z});
  }
  for (int32_t i = 0; i < int32_t(Points.size()); ++i) {
    TSinglePointContact& R = *Points[size_t(i)];
    TVector3 P{0, 0, 0};
    G.Point(i)->Evaluate(P);
    R.LocalPoint = {P.x, P.y, P.z};
    R.Mu = mu;
    R.Mu0 = mu0;
    // The sticking spring-damper in the tangential plane uses the same stiffness and damping as
    // the normal direction.
    R.TangDamping = d;
    R.TangStiffness = c;
  }
  ResetStates();
  Limited = G.Unlimited ? 0 : 1;
  if (Limited) {
    xmin = Eval(&G, G.xmin);
    xmax = Eval(&G, G.xmax);
    ymin = Eval(&G, G.ymin);
    ymax = Eval(&G, G.ymax);
    const V3 nm{G.Normal.x, G.Normal.y, G.Normal.z}, z{0, 0, 1};
    const V3 a = Cross(nm, z);
    // The length of the cross product and the dot product both scale with the length of nm, so the
    // angle is right for a normal that is not of length 1.
    const double Angle = std::atan2(Norm(a), Dot(nm, z));
    // A normal along z needs no turn. For the opposite normal the cross product is zero and gives
    // no axis, so the half turn is taken about z.
    LimitFrame =
        std::fabs(Angle) <= 1e-10 ? Identity() : AxisRotation(Norm(a) > 0 ? Unit(a) : z, Angle);
    if (G.LimitAngle != 0) LimitFrame = MatMul(LimitFrame, AxisRotation(z, G.LimitAngle));
  }
}

// Fixes the plane on body 2 from where body 1 stands now. Plane point and normal are read in
// body-1 axes, taken to global axes and from there into body-2 axes, where Evaluate expects them.
// The bodies must therefore be in the wanted relative position when this is called.
void TSimContPlanePoint::UpdatePlane() {
  if (Geometry == nullptr) return;
  TContPlanePoint& G = *Geometry;
  if (G.AutoNormal) G.UpdateNormal();
  const V3 P1{Eval(&G, G.px), Eval(&G, G.py), Eval(&G, G.pz)};
  const V3 n1 = Unit(V3{G.Normal.x, G.Normal.y, G.Normal.z});
  const M3& A1 = OrientationOf(BodyObj1);
  const M3& A2 = OrientationOf(BodyObj2);
  const V3 Pg = Add(PositionOf(BodyObj1), MulT(A1, P1));
  PlanePoint = Mul(A2, Sub(Pg, PositionOf(BodyObj2)));
  Normal = Unit(Mul(A2, MulT(A1, n1)));
  // Moves the plane back against its normal by the clearance. With a clearance of 0.002 a point
  // lying on the original plane has penetration -0.002 and must travel that far before it touches.
  if (Unilateral) PlanePoint = Sub(PlanePoint, Scale(Normal, Clearance));
}

void TSimContPlanePoint::StoreStepState() {
  for (auto& R : Points) R->StoreStepState();
}

// The time of the last output returns to 0 with the states, so the first interval of the friction
// work counts from time 0.
void TSimContPlanePoint::ResetStates() {
  LastOutputTime = 0;
  for (auto& R : Points) R->ResetState();
}

// Adds up the friction work with the latest power held constant over the time since the previous
// output: a power of 2 over 0.5 adds 1. Call it after Evaluate at the same time, and once for each
// output, since a second call at the same time adds nothing.
void TSimContPlanePoint::UpdateOutputs() {
  const double Dt = ModelTime - LastOutputTime;
  for (auto& R : Points) R->FrictionWork = Add(R->FrictionWork, Scale(R->FrictionPower, Dt));
  LastOutputTime = ModelTime;
}

// Writes four numbers a point, the normal force and three friction components, in point order. A
// point out of contact writes zeros and is not skipped, which keeps the record length constant.
void TSimContPlanePoint::WriteState(std::vector<double>& Out) const {
  for (const auto& R : Points) {
    const bool On = R->InContact != 0;
    Out.push_back(On ? R->NormalForce : 0);
    for (size_t i = 0; i < 3; ++i) Out.push_back(On ? R->FrictionForce[i] : 0);
  }
}

// Must read in the order WriteState writes. The contact flag is not in the record; Evaluate sets
// it itself during a replay.
void TSimContPlanePoint::ReadState(const double* In) {
  for (auto& R : Points) {
    R->NormalForce = *In++;
    for (size_t i = 0; i < 3; ++i) R->FrictionForce[i] = *In++;
  }
}

// The plane is the same for each point, so this returns what Evaluate put in global axes just
// before its loop. TSimContZPoint replaces it with a surface that differs from point to point.
void TSimContPlanePoint::SurfaceAt(TSinglePointContact&, const V3&, V3& Pp, V3& n) {
  Pp = PlanePointGlobal;
  n = NormalGlobal;
}

// For each point: find the penetration, decide whether the point acts, compute normal and friction
// force, then sum the loads and, if wanted, the blocks. The forces are built as they act on body
// 1, and body 2 gets the opposite.
void TSimContPlanePoint::Evaluate() {
  auto Clear = [](TSinglePointContact& R) {
    R.NormalForce = 0;
    R.NormalForceVector = R.FrictionVector = R.TotalForce1 = R.TotalForce2 = V3{};
    R.Moment1 = R.Moment2 = V3{};
  };
  if (!Enabled || (Contact != nullptr && !Contact->SwitchedOn)) {
    Force = {};
    for (auto& R : Points) Clear(*R);
    return;
  }
  const bool Hold = Contact != nullptr && Contact->Sticking;
  const M3& A1 = OrientationOf(BodyObj1);
  const M3& A2 = OrientationOf(BodyObj2);
  const V3 r1 = PositionOf(BodyObj1), r2 = PositionOf(BodyObj2);
  PlanePointGlobal = Add(r2, MulT(A2, PlanePoint));
  NormalGlobal = MulT(A2, Normal);
  Force1 = Force2 = MomentSum1 = MomentSum2 = V3{};
  // The derivative of the normal force with respect to acceleration, used in the blocks for both
  // the sticking and the sliding case.
  const double k = StepVelocity() * d + StepPosition() * c;
  // One ten-thousandth of the weight of the two bodies, the least normal force a unilateral
  // contact may carry. For a body of 10 on the ground it is 10 * 9.81 * 1e-4 = 0.00981. The ground
  // counts as mass 0.
  const double Threshold = (MassOf(BodyObj1, Body1) + MassOf(BodyObj2, Body2)) * 9.81 * 1e-4;
  const bool Replay = Playback();
  const bool Blocks = Stiff && LawJacobian && !Replay && AnalysisMode == 0;
  M3 Ktt{}, Ktr{}, Krr{};
  bool Any = false;
  for (auto& Rp : Points) {
    TSinglePointContact& R = *Rp;
    // The record holds no contact flags, so each point starts as touching; the force tests below
    // clear it again where its recorded force is too small.
    if (Replay) R.InContact = 1;
    // Zeroed before the tests below, because a point that has just separated would otherwise keep
    // its last power and go on adding friction work.
    R.FrictionPower = V3{};
    R.GlobalPoint = Add(r1, MulT(A1, R.LocalPoint));
    V3 Pp, n;
    SurfaceAt(R, R.GlobalPoint, Pp, n);
    const V3 w = Sub(Pp, R.GlobalPoint);
    // The depth of the point below the plane: positive when it has passed the plane against the
    // normal, negative while there is a gap.
    double e = Dot(n, w);
    bool Within = true;
    if (Limited) {
      // The point relative to the plane point, in the frame in which the limits are given. The
      // depth is bounded as well, to a tenth of the summed side lengths, so a point far below the
      // plane is not caught: limits of 2 by 1 accept a depth up to 0.3.
      const V3 q = MulT(LimitFrame, Mul(A2, Sub(R.GlobalPoint, Pp)));
      Within = xmin <= q[0] && q[0] <= xmax && ymin <= q[1] && q[1] <= ymax &&
               e <= 0.1 * ((xmax - xmin) + (ymax - ymin));
    }
    // A unilateral contact acts from penetration 0 on. A bilateral one acts on both sides, but
    // only once the distance reaches the clearance. In the other analysis modes each point acts,
    // whatever its gap or limits.
    const bool Acts = AnalysisMode != 0 || ((e > 0 || !Unilateral) && Within &&
                                            (std::fabs(e) - Clearance >= 0 || Unilateral));
    if (!Acts) {
      Clear(R);
      R.InContact = 0;
      continue;
    }
    // In a bilateral contact the spring starts at the edge of the clearance and not at its middle.
    // With a clearance of 0.002 a distance of 0.005 becomes 0.003, and -0.005 becomes -0.003.
    if (!Unilateral && Clearance > 1e-20) e = e > 0 ? e - Clearance : e + Clearance;
    const V3 u = Sub(Mul(A2, Sub(Pp, r2)), Mul(A2, w));  // the point in body-2 axes
    V3 vr{}, v1{}, v2{};
    double vn = 0;
    // In a replay the normal force was filled by ReadState and must not be overwritten from
    // velocities.
    if (!Replay) {
      int32_t Index = -1;
      if (BodyObj2 != nullptr) BodyObj2->PointVelocity(u, v2, false, Index);
      if (BodyObj1 != nullptr) BodyObj1->PointVelocity(R.LocalPoint, v1, false, Index);
      // The velocity of body 2 relative to body 1 at the same place in space. Its part along n is
      // the rate at which the penetration grows, so the damper adds to the force on approach and
      // reduces it on separation.
      vr = Sub(v2, v1);
      vn = Dot(n, vr);
      R.NormalForce = c * e + d * vn;
    }
    // Keeps the damper from turning the contact into a pull. With a clearance, a spring part of 1
    // and a damper part of -3 give -2, which is opposite to the deflection, so the point is
    // released. A bilateral contact without clearance accepts either sign.
    const bool Accepted =
        AnalysisMode != 0 ||
        (Unilateral ? R.NormalForce >= Threshold : Clearance == 0 || R.NormalForce * e >= 0);
    if (!Accepted) {
      Clear(R);
      R.InContact = 0;
      continue;
    }
    R.NormalForceVector = Scale(n, R.NormalForce);
    R.TotalForce1 = R.NormalForceVector;
    const V3 vt = Sub(vr, Scale(n, vn));
    // A sticking contact holds at an equilibrium too: during the search it
    // carries no tangential force, the found equilibrium anchors its points
    // and from then on (the linearised matrices) its sticking spring holds
    // them there.
    const bool HeldAtRest = Hold && AnalysisMode != 0 && !Replay;
    if (((R.Mu > 0 || Hold) && AnalysisMode == 0) || (HeldAtRest && EquilibriumFound)) {
      if (!Replay) {
        R.NormalForceMag = Norm(R.NormalForceVector);
        // Friction is tracked in body-2 axes, so its memory turns with body 2 and a rotation of
        // both bodies together does not look like sliding. Position, velocity and normal force
        // must be set before UpdateFriction reads them.
        R.TangPosition = Mul(A2, Sub(w, Scale(n, e)));
        R.TangVelocity = Mul(A2, vt);
        if (EquilibriumAnchorMode) {
          R.EquilibriumAnchor = R.TangPosition;
          R.FrictionForce = V3{};
        } else if (AnalysisMode != 0) {
          // A linear spring-damper towards the anchor, with no limit by the friction coefficient,
          // so the matrices linearised at the equilibrium see a held point.
          R.FrictionForce = Sub(Scale(R.TangVelocity, -R.TangDamping),
                                Scale(Sub(R.TangPosition, R.EquilibriumAnchor), R.TangStiffness));
        } else {
          UpdateFriction(R, Hold);
        }
      }
      // The friction model gives the force on body 2, while the vectors collected here act on body
      // 1.
      R.FrictionVector = Scale(MulT(A2, R.FrictionForce), -1);
      R.TotalForce1 = Add(R.TotalForce1, R.FrictionVector);
      // The power of the friction force on body 1 against the sliding
      // velocity, both in global axes, by components.
      for (size_t i = 0; i < 3; ++i) R.FrictionPower[i] = -R.FrictionVector[i] * vt[i];
    } else {
      // A frictionless contact does not go through UpdateFriction, so its contact flag is set here
      // for the records and read-outs.
      if (R.Mu == 0 && AnalysisMode == 0) R.InContact = 1;
      R.FrictionVector = V3{};
    }
    R.TotalForce2 = Scale(R.TotalForce1, -1);
    // Moments are taken about the origin of each body but stay in global axes; AddOwnLoad does the
    // change to body axes.
    R.Moment1 = Cross(MulT(A1, R.LocalPoint), R.TotalForce1);
    R.Moment2 = Cross(MulT(A2, u), R.TotalForce2);
    Force1 = Add(Force1, R.TotalForce1);
    Force2 = Add(Force2, R.TotalForce2);
    MomentSum1 = Add(MomentSum1, R.Moment1);
    MomentSum2 = Add(MomentSum2, R.Moment2);
    Any = true;
    if (!Blocks) continue;
    const V3& D = R.GlobalPoint;
    // A sticking point is held in each direction, so the stiffness is k times the identity,
    // shifted to the global origin through the position D.
    if (R.Stick) {
      Ktt = MatAdd(Ktt, MatScale(Identity(), k));
      Ktr = MatSub(Ktr, Skew(Scale(D, k)));
      Krr = MatSub(Krr, MatMul(Skew(D), Skew(Scale(D, k))));
    } else {
      // A sliding point resists only along the normal: k n n^T, with D x n as the matching moment
      // direction.
      const V3 Dn = Cross(D, n);
      Ktt = MatAdd(Ktt, Outer(n, n, k));
      Ktr = MatAdd(Ktr, Outer(Scale(n, k), Dn));
      Krr = MatAdd(Krr, Outer(Dn, Dn, k));
      const double Speed = Norm(vt);
      if (R.Mu * Speed > 1e-10) {
        // The sliding friction has a fixed size but turns with the velocity, which gives a
        // stiffness L across the sliding direction. With friction coefficient 0.3, normal force
        // 100, velocity factor 0.001 and speed 0.1, L is 0.3. It grows as the speed falls, and
        // below a tenth of k it is left out.
        const double L = R.Mu * R.NormalForceMag * StepVelocity() / Speed;
        if (L > 0.1 * k) {
          const V3 b = Cross(Scale(vt, 1 / Speed), n);
          const V3 Db = Cross(D, Scale(b, L));
          Ktt = MatAdd(Ktt, Outer(b, b, L));
          Ktr = MatAdd(Ktr, Outer(b, Db));
          // Db already contains L, so the product of Db with itself holds L squared; dividing by L
          // leaves the single factor that belongs here.
          Krr = MatAdd(Krr, Outer(Db, Db, 1 / L));
        }
      }
    }
  }
  if (Any) {
    AddOwnLoad(BodyObj1, Body1, Force1, MomentSum1);
    AddOwnLoad(BodyObj2, Body2, Force2, MomentSum2);
    // With the block Jacobian setting, the coupling between the two bodies is left out and each
    // body keeps only its coupling with itself.
    if (Blocks)
      AddContactCouplings(*this, {Ktt, Ktr, Transpose(Ktr), Krr},
                          !IntegrationSettings.BlockJacobian);
  }
  Force = Force2;
}

// ---------------------------------------------------------------------------
// TSimContZPoint

void TSimContZPoint::SurfaceAt(TSinglePointContact& R, const V3& G, V3& Pp, V3& n) {
  // Gives the surface point and normal below a contact point. The surface z(x, y) is evaluated in
  // body-2 axes, and (-zx, -zy, 1) is perpendicular to it. The normal follows the current position
  // even while the surface point is kept.
  const M3& A2 = OrientationOf(BodyObj2);
  const V3 r2 = PositionOf(BodyObj2);
  const V3 p = Mul(A2, Sub(G, r2));
  double z, zx, zy;
  Surface(Subsys2, SurfaceNumber, p[0], p[1], z, zx, zy);
  n = MulT(A2, Unit(V3{-zx, -zy, 1}));
  // A point that stuck keeps the surface point where it stuck, so it does
  // not creep along a sloped surface.
  if (!(R.PrevStick && R.PrevInContact)) R.SurfacePoint = {p[0], p[1], z - h0};
  PlanePoint = R.SurfacePoint;
  Pp = Add(r2, MulT(A2, R.SurfacePoint));
}

// Shifts the surface so that the first point touches it in the current position; the other points
// share this offset. With the surface at 0.5 and the point at 0.7, h0 is -0.2 and SurfaceAt gets
// 0.5 + 0.2 = 0.7.
void TSimContZPoint::UpdatePlane() {
  if (Points.empty()) return;
  const M3& A2 = OrientationOf(BodyObj2);
  const V3 G = Add(PositionOf(BodyObj1), MulT(OrientationOf(BodyObj1), Points[0]->LocalPoint));
  const V3 p = Mul(A2, Sub(G, PositionOf(BodyObj2)));
  double z, zx, zy;
  Surface(Subsys2, SurfaceNumber, p[0], p[1], z, zx, zy);
  h0 = z - p[2];
}

// ---------------------------------------------------------------------------
// TSimBasicContact family

TSimBasicContact::TSimBasicContact(TBasicElement* AModelElement) : TSimAppliedForce(AModelElement) {
  if (auto* C = dynamic_cast<TContFrc*>(AModelElement)) Geometry = C->Geometry.get();
}

double TSimBasicContact::Value(const std::string& Text) const { return Eval(Geometry, Text); }

void TSimBasicContact::Prepare() {
  TSimAppliedForce::Prepare();
  if (Geometry == nullptr) return;
  c = Value(Geometry->cstiff);
  d = Value(Geometry->cdiss);
  mu = Value(Geometry->f);
  mu0 = Value(Geometry->f0);
}

void TSimBasicContact::GetAttachPosition(int32_t, TVec3& Position) const {
  Position = ContactPoint;
}

// P is a global position, so the lever is in global axes and the call passes true; the point and
// cam contacts pass body-axes levers with false. The ground has velocity 0.
V3 TSimBasicContact::VelocityAt(TSimRigidBody* B, const V3& P) const {
  if (B == nullptr) return {};
  TVec3 v;
  int32_t Index = -1;
  B->PointVelocity(Sub(P, B->Position()), v, true, Index);
  return v;
}

V3 TSimBasicContact::Global(TSimRigidBody* B, const V3& Local) const {
  return Add(PositionOf(B), MulT(OrientationOf(B), Local));
}

// The Evaluate methods of this family call this first, so that each early return without contact
// leaves zero forces and not those of the previous evaluation.
void TSimBasicContact::ClearOutputs() {
  Force = {};
  ExtraMoment = FrictionVector = NormalVector = V3{};
  Moment1 = Moment2 = {};
}

// The common end of the sphere and circle contacts: takes the spring force N, adds the damping and
// passes the result on if it still pushes. The caller must have set n, pointing from body 2 to
// body 1, and VReg. Moving must be true when there is friction, because ApplyContactForce reads
// the relative velocity computed here.
void TSimBasicContact::DampAndApply(double N, bool Moving, const V3& P1, const V3& P2,
                                    const V3& Origin2) {
  if (Moving) {
    RelVelocity = VelocityAt(BodyObj1, P1);
    if (Body2 > 0) RelVelocity = Sub(RelVelocity, VelocityAt(BodyObj2, P2));
    // This velocity is body 1 relative to body 2, the reverse of the point contacts, so separation
    // is positive and lowers the force. A spring force of 50 with damping 100 and separation at
    // 0.6 gives -10, and then no load is applied.
    N -= Dot(RelVelocity, n) * d;
  }
  if (N < 0) return;
  Lever1 = Sub(P1, PositionOf(BodyObj1));
  Lever2 = Sub(P2, Origin2);
  ApplyContactForce(N);
}

// Adds friction to the normal force, loads both bodies and, where needed, adds the coupling
// blocks. DampAndApply must have set the levers and the relative velocity.
void TSimBasicContact::ApplyContactForce(double N) {
  NormalVector = Scale(n, N);
  V3 F = NormalVector;
  double x = -1;  // no blocks
  if (mu > 0) {
    const V3 vt = Sub(RelVelocity, Scale(n, Dot(RelVelocity, n)));
    const double b = Norm(vt);
    if (b > 0) {
      const V3 t = Scale(vt, 1 / b);
      // Below VReg the friction grows linearly with the speed, which avoids a jump of direction at
      // rest but lets a loaded contact creep. With coefficient 0.2, force 100 and VReg 0.01, a
      // speed of 0.005 gives 10 and from 0.01 on it is 20. A VReg of 0 causes no division, since
      // each speed above 0 then takes the first branch.
      const double Fm = b >= VReg ? -N * mu : -N * mu * b / VReg;
      FrictionVector = Scale(t, Fm);
      F = Add(F, FrictionVector);
      // The derivative of the friction in the linear range. At full sliding it is 0 and the blocks
      // hold only the normal part; without friction or sliding speed x stays -1 and no blocks are
      // added.
      x = b < VReg ? mu * N * StepVelocity() / VReg : 0;
    }
  }
  Force = F;
  if (Body1 > 0 && BodyObj1 != nullptr) {
    TSimRigidBody& B = *BodyObj1;
    B.AddOwnLoad(F, Mul(B.Orientation(), Add(Cross(Lever1, F), ExtraMoment)));
  }
  if (Body2 > 0 && BodyObj2 != nullptr) {
    TSimRigidBody& B = *BodyObj2;
    // Cross(F, Lever2) equals Lever2 x (-F), the moment of the opposite force. The extra moment
    // also changes sign, so the pair stays in balance.
    B.AddOwnLoad(Scale(F, -1), Mul(B.Orientation(), Sub(Cross(F, Lever2), ExtraMoment)));
  }
  ContactPoint = Add(PositionOf(BodyObj1), Lever1);
  if (x < 0 || !Stiff || !LawJacobian || Playback()) return;
  const V3 P = ContactPoint;
  const double k = StepVelocity() * d + StepPosition() * c;
  const V3 a = Cross(P, n);
  // T is the tangential stiffness x (I - n n^T), equal in each direction of the contact plane. The
  // blocks below add k along n and shift both parts to the global origin with the position P.
  const M3 T = x > 1e-20 ? MatScale(MatSub(Identity(), Outer(n, n)), x) : M3{};
  const M3 SP = Skew(P);
  const TBlocks K{MatAdd(T, Outer(n, n, k)), MatAdd(Transpose(MatMul(SP, T)), Outer(n, a, k)),
                  MatAdd(MatMul(SP, T), Outer(a, n, k)),
                  MatAdd(MatMul(MatMul(SP, T), Transpose(SP)), Outer(a, a, k))};
  AddContactCouplings(*this, K, true);
}

TSimPlaneContact::TSimPlaneContact(TBasicElement* AModelElement) : TSimBasicContact(AModelElement) {
  if (auto* P = dynamic_cast<TPlaneContact*>(Geometry)) {
    // Taken by reference, so the normal in the geometry itself is brought to length 1 and later
    // readers see the changed values. A zero normal stays zero.
    TVector3& Nm = P->Normal;
    const double l = std::sqrt(Nm.x * Nm.x + Nm.y * Nm.y + Nm.z * Nm.z);
    if (l > 0) Nm = {Nm.x / l, Nm.y / l, Nm.z / l};
    PlaneNormal = {Nm.x, Nm.y, Nm.z};
  }
}

void TSimPlaneContact::Prepare() {
  TSimBasicContact::Prepare();
  auto* P = dynamic_cast<TPlaneContact*>(Geometry);
  if (P == nullptr) return;
  PlanePoint = {Value(P->px), Value(P->py), Value(P->pz)};
  minx = Value(P->minx);
  maxx = Value(P->maxx);
  // The range counts only if it has a positive width; equal bounds, such as two blank texts that
  // both give 0, mean no limit.
  XLimited = maxx > minx ? 1 : 0;
}

void TSimPlaneContact::GlobalPlane(V3& Pp, V3& nn) const {
  // Plane data of a contact with the ground are already global and need no transformation.
  if (Body2 == 0) {
    Pp = PlanePoint;
    nn = PlaneNormal;
  } else {
    Pp = Global(BodyObj2, PlanePoint);
    nn = MulT(OrientationOf(BodyObj2), PlaneNormal);
  }
}

void TSimSpherePlaneContact::Prepare() {
  TSimPlaneContact::Prepare();
  if (auto* S = dynamic_cast<TContPlaneSphere*>(Geometry)) {
    R = Value(S->sr);
    Centre = {Value(S->sx), Value(S->sy), Value(S->sz)};
  }
  RSmall = R * 0.001;
  RelAngularVelocity = V3{};
}

// The plane-sphere contact does not restrict itself to minx..maxx.
void TSimSpherePlaneContact::Evaluate() {
  ClearOutputs();
  if (!Enabled || !ContactOn(ModelElement)) return;
  const V3 C = Global(BodyObj1, Centre);
  GeometryPoint1 = C;
  VReg = 0.01 * R;
  V3 Pp;
  GlobalPlane(Pp, n);
  // The signed height of the centre over the plane. It becomes negative when the centre passes
  // below, and the force keeps growing: with radius 0.1, a height of 0.098 gives a penetration of
  // 0.002 and a height of -0.01 gives 0.11.
  const double Dist = Dot(Sub(C, Pp), n);
  if (Dist > R) return;
  double N = (R - Dist) * c;
  const V3 P = Sub(C, Scale(n, R));  // the contact point
  DampAndApply(N, d > 0 || mu > 0, P, P, PositionOf(BodyObj2));
}

TSimCirclePlaneContact::TSimCirclePlaneContact(TBasicElement* AModelElement)
    : TSimSpherePlaneContact(AModelElement) {
  if (auto* Cc = dynamic_cast<TContPlaneCircle*>(Geometry))
    Axis = Unit(V3{Cc->CircleNormal.x, Cc->CircleNormal.y, Cc->CircleNormal.z});
}

void TSimCirclePlaneContact::Evaluate() {
  ClearOutputs();
  if (!Enabled || !ContactOn(ModelElement)) return;
  const V3 C = Global(BodyObj1, Centre);
  GeometryPoint1 = C;
  VReg = 0.01;
  V3 Pp;
  GlobalPlane(Pp, n);
  const V3 ag = MulT(OrientationOf(BodyObj1), Axis);
  // The double product equals ag (ag . n) - n, the downward direction within the circle's plane.
  // Its length is the sine of the tilt, which is 0 when the circle lies flat.
  V3 p = Cross(ag, Cross(ag, n));  // from the centre to the lowest point
  const double l = Norm(p);
  if (l == 0) {
    p = V3{};
  } else if (l < 0.001) {
    Flat = 1;
    // Close to flat, the contact point moves in proportion to the tilt instead of jumping between
    // the centre and the rim. A length of 0.0005 becomes 0.5, so the point lies at half the
    // radius; at 0.001 it reaches the rim, where the next branch takes over.
    p = Scale(p, 1000);
  } else {
    Flat = 0;
    p = Scale(p, 1 / l);
  }
  p = Scale(p, R);
  const V3 P = Add(C, p);
  const V3 w = Sub(P, Pp);
  if (XLimited) {
    // The limit applies to the x coordinate of the contact point from the plane point, in body-2
    // axes.
    const double xl = Mul(OrientationOf(BodyObj2), w)[0];
    if (xl > maxx || xl < minx) return;
  }
  const double e = Dot(w, n);
  if (e > 0 && AnalysisMode == 0) return;
  double N = -e * c;
  DampAndApply(N, d > 0 || mu > 0 || R > 0, P, P, PositionOf(BodyObj2));
}

void TSimSphereSphereContact::Prepare() {
  TSimBasicContact::Prepare();
  if (auto* S = dynamic_cast<TContSphereSphere*>(Geometry)) {
    R1 = Value(S->s1r);
    R2 = Value(S->s2r);
    Centre1 = {Value(S->s1x), Value(S->s1y), Value(S->s1z)};
    Centre2 = {Value(S->s2x), Value(S->s2y), Value(S->s2z)};
  }
}

void TSimSphereSphereContact::Evaluate() {
  ClearOutputs();
  if (!Enabled || !ContactOn(ModelElement)) return;
  VReg = 0.01 * R1;
  const V3 C1 = Global(BodyObj1, Centre1);
  const V3 C2 = Body2 == 0 ? Centre2 : Global(BodyObj2, Centre2);
  GeometryPoint1 = C1;
  const double Dist = Norm(Sub(C1, C2));
  // Coinciding centres give no direction for the normal, so this case returns without a force
  // before the division below.
  if (R1 + R2 < Dist || Dist == 0) return;
  n = Scale(Sub(C1, C2), 1 / Dist);
  double N = (R1 + R2 - Dist) * c;
  // Each sphere has its own contact point on its surface, and the two are apart by the
  // penetration. With radii 0.1 and 0.2 and a distance of 0.29 that is 0.01.
  const V3 P1 = Sub(C1, Scale(n, R1)), P2 = Add(C2, Scale(n, R2));
  DampAndApply(N, d > 0 || mu > 0, P1, P2, PositionOf(BodyObj2));
}

void TSimZSphereContact::Prepare() {
  TSimZContact::Prepare();
  if (auto* S = dynamic_cast<TContZSphere*>(Geometry)) {
    R = Value(S->zsr);
    Centre = {Value(S->zsx), Value(S->zsy), Value(S->zsz)};
  }
}

void TSimZSphereContact::Evaluate() {
  ClearOutputs();
  if (!Enabled || !ContactOn(ModelElement)) return;
  VReg = 0.01 * R;
  const V3 C = Global(BodyObj1, Centre);
  GeometryPoint1 = C;
  const M3& A2 = OrientationOf(BodyObj2);
  const V3 r2 = PositionOf(BodyObj2);
  const V3 c2 = Mul(A2, Sub(C, r2));
  // The foot of the centre on the surface, by projections on the tangent
  // plane.
  V3 s{c2[0], c2[1], 0};
  // Each pass takes the tangent plane at s and moves s to the projection of the centre on that
  // plane. On a flat surface the first pass already gives a zero step. The loop ends when the step
  // is below a thousandth of the radius, or after 21 passes, so a surface on which it does not
  // settle cannot hold up the run.
  Passes = 0;
  for (;;) {
    double zx, zy;
    Surface(Subsys2, SurfaceNumber, s[0], s[1], s[2], zx, zy);
    ++Passes;
    const V3 m = Unit(V3{-zx, -zy, 1});
    const V3 g = Sub(s, c2);
    const double h = Dot(m, g);
    const double dx = m[0] * h - g[0], dy = m[1] * h - g[1];
    s[0] += dx;
    s[1] += dy;
    if (std::fabs(dx) + std::fabs(dy) < 0.001 * R || Passes >= 21) break;
  }
  LastX = s[0];
  LastY = s[1];
  Iterated = 1;
  n = Unit(MulT(A2, Sub(c2, s)));
  // Keeps the normal pointing to positive global z. When the centre sinks below the surface, the
  // distance then becomes negative and the force keeps pushing the sphere up instead of reversing.
  if (n[2] < 0) n = Scale(n, -1);
  const double Dist = Dot(MulT(A2, Sub(c2, s)), n);
  if (Dist > R) return;
  double N = (R - Dist) * c;
  const V3 S = Add(r2, MulT(A2, s));
  const V3 P = Sub(C, Scale(n, R));
  DampAndApply(N, d > 0 || mu > 0, P, S, r2);
}

// ---------------------------------------------------------------------------
// TSimCam

TSimCam::TSimCam(TBasicElement* AModelElement) : TSimAppliedForce(AModelElement) {
  auto* F = dynamic_cast<TSpecialFrc*>(AModelElement);
  if (F != nullptr) Cam = dynamic_cast<TCamForce*>(F->Data.get());
  if (Cam == nullptr) return;
  // Chooses where the cam profile comes from. If it should come from a body but no element is
  // named and the cam has points of its own, the flag in the model object is cleared and those
  // points are used. A section taken from an element is held in OwnProfile, which must live as
  // long as Profile points to it.
  if (Cam->GoFromBody && Cam->ProfileElement == nullptr && Cam->Profile->Count() > 0) {
    Cam->GoFromBody = false;
    Profile = Cam->Profile.get();
  } else if (Cam->GoFromBody && Cam->ProfileElement != nullptr) {
    OwnProfile.reset(Cam->ProfileElement->GetSectionProfile());
    Profile = OwnProfile.get();
  } else {
    Profile = Cam->Profile.get();
  }
  Kind = Cam->Contact;
  // A roller has no friction state, so it needs no hooks.
  if (Kind == CamContact::Point || Kind == CamContact::Plane) {
    OnStepDone = [this] { Friction.StoreStepState(); };
    OnReset = [this] { Friction.ResetState(); };
  }
}

TSimCam::~TSimCam() = default;

void TSimCam::Prepare() {
  TSimAppliedForce::Prepare();
  if (Cam == nullptr) return;
  c = Eval(Cam, Cam->cstiff);
  d = Eval(Cam, Cam->cdiss);
  mu = Eval(Cam, Cam->ffr);
  mu0 = Eval(Cam, Cam->ffr0);
  // The radius is 0 for the other followers, which lets Evaluate use the same expression s - R for
  // each kind.
  R = Kind == CamContact::Roller ? Eval(Cam, Cam->RollerRadius) : 0;
  e2 = Unit(V3{Cam->E2.x, Cam->E2.y, Cam->E2.z});
  TVector3 P;
  TMatrix3 Rot;
  Cam->GetProfilePlacement(P, Rot, false);
  Attach1 = ProfileOrigin = {P.x, P.y, P.z};
  for (size_t i = 0; i < 9; ++i) M[i] = Rot.e[i];
  // Kept apart because Evaluate overwrites both attach points with the current contact point.
  FollowerPoint = Attach2;
  e1 = Cam->GoFromBody ? V3{M[0], M[3], M[6]} : Unit(V3{Cam->E1.x, Cam->E1.y, Cam->E1.z});
  Unilateral = Cam->Unilateral ? 1 : 0;
  Friction.Mu = mu;
  Friction.Mu0 = mu0;
  Friction.TangDamping = d;
  Friction.TangStiffness = c;
  Friction.ResetState();
}

void TSimCam::GetAttachPosition(int32_t, TVec3& Position) const { Position = ContactPoint; }

void TSimCam::Evaluate() {
  Force = {};
  ContactPoint = NormalVector = FrictionVector = V3{};
  if (!Enabled || Cam == nullptr || Profile == nullptr || Profile->Count() == 0) return;
  // The previous evaluation left the attach points at its contact point. They go back to the
  // profile origin and the follower point before UpdateAttachPoints, as Pos1 and Pos2 are measured
  // between those.
  Attach1 = ProfileOrigin;
  Attach2 = FollowerPoint;
  UpdateAttachPoints(true, true);
  const M3& A1 = OrientationOf(BodyObj1);
  const M3& A2 = OrientationOf(BodyObj2);
  const V3 dP = Sub(Pos2, Pos1);
  const V3 f = MulT(M, Mul(A1, dP));  // the follower point in the profile frame
  double py = 0, pz = 0, ny = 0, nz = 0, s = 0;
  V3 n, q2;
  if (Kind == CamContact::Roller || Kind == CamContact::Point) {
    // The profile lies in the y-z plane of its frame, so x plays no part in the search. If no
    // nearest point is found, the forces stay zero.
    if (!Profile->NearestPoint(f[1], f[2], py, pz, ny, nz)) return;
    s = Dot(Sub(f, V3{0, py, pz}), V3{0, ny, nz});
    if (s >= R && Unilateral && AnalysisMode == 0) return;
    q2 = FollowerPoint;
    n = MulT(A1, Mul(M, V3{0, ny, nz}));
  } else {
    // A plane follower is searched along its own direction e2, taken from body 2 through global
    // axes into the profile frame and flattened into the profile plane.
    V3 dir = MulT(M, Mul(A1, MulT(A2, e2)));
    dir[0] = 0;
    dir = Unit(dir);
    double nny = 0, nnz = 0;
    if (!Profile->RayIntersection(f[1], f[2], dir[1], dir[2], py, pz, nny, nnz)) return;
    const V3 np = Scale(dir, -1);
    // The signed gap along the ray: a hit 0.01 ahead of the follower gives s = 0.01 and no
    // contact, and a hit behind it gives a negative s, which is penetration.
    s = Dot(Sub(f, V3{0, py, pz}), np);
    if (s >= 0 && Unilateral && AnalysisMode == 0) return;
    n = MulT(A1, Mul(M, np));
    // The point of body 2 at the intersection, in body-2 axes.
    q2 = Sub(FollowerPoint, Mul(A2, MulT(A1, Mul(M, Sub(f, V3{0, py, pz})))));
  }
  const V3 cp = Add(Mul(M, V3{0, py, pz}), ProfileOrigin);  // body-1 axes
  double vn = 0;
  V3 vr{};
  // Outside the dynamic analysis the velocities stay zero, so the normal force is the spring part
  // alone.
  if (AnalysisMode == 0) {
    TVec3 v1{}, v2{};
    int32_t Index = -1;
    if (BodyObj2 != nullptr) BodyObj2->PointVelocity(q2, v2, false, Index);
    if (BodyObj1 != nullptr) BodyObj1->PointVelocity(cp, v1, false, Index);
    vr = Sub(v2, v1);
    vn = Dot(vr, n);
  }
  // The force on body 2 along n. For a roller of radius 0.02 whose centre is 0.019 from the
  // profile, a stiffness of 1e5 gives 100; a velocity of body 2 away from the profile lowers it.
  const double N = -(s - R) * c - vn * d;
  const bool Acts = N >= 0 || !Unilateral || AnalysisMode != 0;
  if (Acts) Force = Scale(n, N);
  NormalVector = Force;
  const V3 vt = Sub(vr, Scale(n, vn));
  if ((Kind == CamContact::Point || Kind == CamContact::Plane) && mu > 0 && AnalysisMode == 0) {
    if (!Playback()) {
      Friction.NormalForceMag = std::fabs(N);
      Friction.TangPosition = Mul(A2, Sub(dP, Scale(n, s)));
      Friction.TangVelocity = Mul(A2, vt);
      UpdateFriction(Friction);
    }
    // Not negated as in the point contacts, because Force is here the load on body 2, the side for
    // which the friction model gives its result.
    FrictionVector = MulT(A2, Friction.FrictionForce);
    Force = Add(Force, FrictionVector);
  }
  if (Acts && Stiff && LawJacobian && !Playback() && AnalysisMode == 0) AddJacobianBlocks(n, vt, N);
  ContactPoint = Add(PositionOf(BodyObj1), MulT(A1, cp));
  Attach1 = cp;
  Attach2 = q2;
  ApplyElementForce(false);
}

// The derivatives of the loads on both bodies (global axes, moments about
// the global origin) with respect to their accelerations through heff and
// heff^2. Body 1 takes its load at the profile origin P1, body 2 at the
// follower point P2. A sticking follower is held by a spring-damper k
// between the two points; otherwise the normal force follows the approach
// of the two points along n, and a sliding friction mu |N| against vt
// follows it as well, which makes the blocks unsymmetric.
void TSimCam::AddJacobianBlocks(const V3& n, const V3& vt, double N) {
  const double k = StepVelocity() * d + StepPosition() * c;
  const V3 P1 = Pos1, P2 = Pos2;
  TBlocks K1, K2, K12, K21;
  auto Neg = [](const M3& a) { return MatScale(a, -1); };
  if (Friction.Stick) {
    const M3 S1 = Skew(P1), S2 = Skew(P2), Ktt = MatScale(Identity(), k);
    const M3 K12rr = MatScale(MatMul(S1, S2), k);
    K1 = {Ktt, MatScale(S1, -k), MatScale(S1, k), MatScale(MatMul(S1, S1), -k)};
    K2 = {Ktt, MatScale(S2, -k), MatScale(S2, k), MatScale(MatMul(S2, S2), -k)};
    // In a block between the bodies the force and moment rows belong to the loaded body and the
    // rotation columns to the moved one. K12 therefore takes its column from P2 and its row from
    // P1, and K21 the other way round.
    K12 = {Neg(Ktt), Neg(K2[1]), Neg(K1[2]), K12rr};
    K21 = {Neg(Ktt), Neg(K1[1]), Neg(K2[2]), Transpose(K12rr)};
  } else {
    V3 g = Scale(n, k);
    const double Speed = Norm(vt);
    if ((Kind == CamContact::Point || Kind == CamContact::Plane) && mu * Speed > 1e-10) {
      // The friction on body 2 is -mu |N| vt / |vt|.
      g = Scale(Sub(n, Scale(vt, (N >= 0 ? mu : -mu) / Speed)), k);
      // The blocks g n^T are not symmetric, so the subsystems of both bodies are marked for it.
      // Subsystem numbers start at 1, and a number without a subsystem is passed over.
      for (int32_t s : {Subsys1, Subsys2})
        if (s >= 1 && s <= SubsystemCount && size_t(s) < SimSubsystems.size() &&
            SimSubsystems[size_t(s)])
          SimSubsystems[size_t(s)]->Symmetric = 0;
    }
    const V3 a1 = Cross(P1, n), a2 = Cross(P2, n), b1 = Cross(P1, g), b2 = Cross(P2, g);
    K1 = {Outer(g, n), Outer(g, a1), Outer(b1, n), Outer(b1, a1)};
    K2 = {Outer(g, n), Outer(g, a2), Outer(b2, n), Outer(b2, a2)};
    K12 = {Outer(g, n, -1), Outer(g, a2, -1), Outer(b1, n, -1), Outer(b1, a2, -1)};
    K21 = {Outer(g, n, -1), Outer(g, a1, -1), Outer(b2, n, -1), Outer(b2, a1, -1)};
  }
  if (Body1 > 0 && BodyObj1 != nullptr) BodyObj1->AddCoupling(Body1, Subsys1, K1);
  if (Body2 > 0 && BodyObj2 != nullptr) BodyObj2->AddCoupling(Body2, Subsys2, K2);
  if (Body1 > 0 && Body2 > 0 && BodyObj1 != nullptr && BodyObj2 != nullptr) {
    BodyObj1->AddCoupling(Body2, Subsys2, K12);
    BodyObj2->AddCoupling(Body1, Subsys1, K21);
  }
}

// ---------------------------------------------------------------------------
// Read-outs

namespace {

// Visits the point contacts by subsystem and then in list order. The state records depend on this
// order being the same for writing and reading. Missing subsystems and subsystems without such a
// list are skipped.
template <class F>
void ForEachPointContact(F&& Visit) {
  for (int32_t s = 1; s <= SubsystemCount; ++s) {
    if (size_t(s) >= SimSubsystems.size() || !SimSubsystems[size_t(s)]) continue;
    auto& Lists = SimSubsystems[size_t(s)]->ElementLists;
    auto It = Lists.find(PointContactList);
    if (It == Lists.end()) continue;
    for (TSimBasicElement* E : It->second)
      if (auto* P = dynamic_cast<TSimContPlanePoint*>(E)) Visit(*P);
  }
}

// Outside the dynamic analysis the contact flag is not set by the evaluation, so a point with a
// force also counts as carrying.
bool Carries(const TSinglePointContact& R) { return R.InContact != 0 || R.TotalForce1 != V3{}; }

}  // namespace

// Returns one chosen vector of a contact and the place to draw it. For point contacts, index 0
// asks for the sum and 1 upwards for a single point. An unknown element or index leaves both
// results zero.
void GetContactVectors(TBasicElement* Element, int32_t Kind, int32_t PointIndex, TVec3& Point,
                       TVec3& Vector) {
  Point = Vector = {};
  auto* C = dynamic_cast<TContFrc*>(Element);
  if (C == nullptr) return;
  const int32_t Type = C->Geometry ? C->Geometry->ContactKind() : ContactType::None;
  auto Of = [Kind](const TSinglePointContact& R) {
    switch (Kind) {
      case ContactVectorKind::Total:
        return R.TotalForce1;
      case ContactVectorKind::Normal:
        return R.NormalForceVector;
      case ContactVectorKind::Friction:
        return R.FrictionVector;
      case ContactVectorKind::Power:
        return R.FrictionPower;
      case ContactVectorKind::Work:
        return R.FrictionWork;
      default:
        return V3{};
    }
  };
  if (Type == ContactType::PlanePoint || Type == ContactType::ZPoints) {
    TSimContPlanePoint* E = nullptr;
    ForEachPointContact([&](TSimContPlanePoint& P) {
      if (E == nullptr && P.ModelElement == Element) E = &P;
    });
    if (E == nullptr || E->Points.empty()) return;
    // Power and work are read for points out of contact too, since a point keeps the work of
    // earlier contacts after it separates.
    const bool PerPoint = Kind == ContactVectorKind::Power || Kind == ContactVectorKind::Work;
    if (PointIndex == 0) {
      V3 P{}, V{};
      for (const auto& R : E->Points) {
        P = Add(P, R->GlobalPoint);
        if (PerPoint || Carries(*R)) V = Add(V, Of(*R));
      }
      // The sum is placed at the mean position of the element's points, including those that carry
      // nothing, so it does not jump when a point lifts off.
      Point = Scale(P, 1.0 / double(E->Points.size()));
      Vector = V;
    } else if (PointIndex >= 1 && PointIndex <= int32_t(E->Points.size())) {
      const TSinglePointContact& R = *E->Points[size_t(PointIndex - 1)];
      if (PerPoint) {
        Vector = Of(R);
      } else if (Carries(R)) {
        Point = R.GlobalPoint;
        Vector = Of(R);
      }
    }
    return;
  }
  for (int32_t s = 1; s <= SubsystemCount; ++s) {
    auto& Lists = SimSubsystems[size_t(s)]->ElementLists;
    auto It = Lists.find(SphereContactList);
    if (It == Lists.end()) continue;
    for (TSimBasicElement* E : It->second) {
      auto* B = dynamic_cast<TSimBasicContact*>(E);
      // Sphere and circle contacts are recognised by the shared geometry object. They have one
      // contact point, so the index is ignored, and they keep no power or work, for which zero is
      // returned.
      if (B == nullptr || B->Geometry != C->Geometry.get()) continue;
      Point = B->ContactPoint;
      Vector = Kind == ContactVectorKind::Total      ? B->Force
               : Kind == ContactVectorKind::Normal   ? B->NormalVector
               : Kind == ContactVectorKind::Friction ? B->FrictionVector
                                                     : V3{};
      return;
    }
  }
}

// Sums the point contacts of one body, in global axes with moments about the body's origin.
// Sphere, circle and cam contacts are not included. A contact with this body on both sides counts
// its first side only.
void GetBodyContactForce(int32_t Body, int32_t Subsystem, TVec3& Force, TVec3& Moment) {
  Force = Moment = {};
  ForEachPointContact([&](TSimContPlanePoint& P) {
    if (P.Body1 == Body && P.Subsys1 == Subsystem) {
      Force = Add(Force, P.Force1);
      Moment = Add(Moment, P.MomentSum1);
    } else if (P.Body2 == Body && P.Subsys2 == Subsystem) {
      Force = Add(Force, P.Force2);
      Moment = Add(Moment, P.MomentSum2);
    }
  });
}

void CollectContactForceVectors(int32_t Body, int32_t Subsystem, std::vector<TFixedVector>& List) {
  ForEachPointContact([&](TSimContPlanePoint& P) {
    const bool First = P.Body1 == Body && P.Subsys1 == Subsystem;
    const bool Second = P.Body2 == Body && P.Subsys2 == Subsystem;
    if (!First && !Second) return;
    // The stored vectors act on body 1, so they are reversed when the asked body is the second
    // one.
    const double Sign = First ? 1 : -1;
    std::string Name;
    if (P.ModelElement != nullptr) {
      Name = P.ModelElement->GetName();
      if (auto* M = dynamic_cast<TVXSimpleObject*>(TBasicElement::GetModelObject(P.ModelElement)))
        Name = M->FullName(P.ModelElement, true);
    }
    for (const auto& R : P.Points) {
      // A point without normal force gives no arrows, and therefore no friction arrow either.
      if (!R->InContact || R->NormalForce == 0) continue;
      TFixedVector N, F;
      N.Name = FormatText(LoadString(17), {Name, "N"});
      F.Name = FormatText(LoadString(17), {Name, "Ffr"});
      N.Vector = Scale(R->NormalForceVector, Sign);
      F.Vector = Scale(R->FrictionVector, Sign);
      N.Point = F.Point = R->GlobalPoint;
      List.push_back(N);
      List.push_back(F);
    }
  });
}

// Sums the loads between two given bodies whichever way round an element names them; in the
// reversed case its first side goes to B. Each body is identified by number and subsystem
// together.
void GetContactPairLoads(int32_t BodyA, int32_t SubsA, int32_t BodyB, int32_t SubsB, TVec3& FA,
                         TVec3& MA, TVec3& FB, TVec3& MB) {
  FA = MA = FB = MB = {};
  ForEachPointContact([&](TSimContPlanePoint& P) {
    if (P.Body1 == BodyA && P.Subsys1 == SubsA && P.Body2 == BodyB && P.Subsys2 == SubsB) {
      FA = Add(FA, P.Force1);
      MA = Add(MA, P.MomentSum1);
      FB = Add(FB, P.Force2);
      MB = Add(MB, P.MomentSum2);
    } else if (P.Body1 == BodyB && P.Subsys1 == SubsB && P.Body2 == BodyA && P.Subsys2 == SubsA) {
      FA = Add(FA, P.Force2);
      MA = Add(MA, P.MomentSum2);
      FB = Add(FB, P.Force1);
      MB = Add(MB, P.MomentSum1);
    }
  });
}

// The number of values WriteContactStates appends, and that ReadContactStates expects behind its
// pointer.
int32_t ContactRecordLength() {
  int32_t L = 0;
  ForEachPointContact([&](TSimContPlanePoint& P) { L += P.RecordLength(); });
  return L;
}

void WriteContactStates(std::vector<double>& Out) {
  ForEachPointContact([&](TSimContPlanePoint& P) { P.WriteState(Out); });
}

void ReadContactStates(const double* In) {
  ForEachPointContact([&](TSimContPlanePoint& P) {
    P.ReadState(In);
    // The next element starts after this one's values, so a record from a model with other
    // contacts or point counts would be read out of step.
    In += P.RecordLength();
  });
}

// ---------------------------------------------------------------------------

namespace {

// Gives the surface number bound to this element in the subsystem, or 0 if it has none.
int32_t ZNumber(TSimSubsystem* S, TBasicElement* E) {
  for (const auto& [Element, Number] : S->ZContacts)
    if (Element == E) return Number;
  return 0;
}

template <class T>
TSimElementFactory Factory(const char* List) {
  return {List,
          [](TSimSubsystem* S, TBasicElement* E) {
            auto Obj = std::make_unique<T>(E);
            // Compiled only for the classes with a surface number, so one factory serves the plane
            // and sphere contacts as well. The number is set before the object is handed over.
            if constexpr (requires { Obj->SurfaceNumber; }) Obj->SurfaceNumber = ZNumber(S, E);
            return std::unique_ptr<TSimBasicElement>(std::move(Obj));
          },
          // A contact is computed by its simulation object with a model library
          // too, from its whole block (the z-surfaces, which the library
          // answers, are refused apart).
          [](TBasicElement& E) { return KeysOf(E); }};
}

}  // namespace

// The list name decides which read-outs see an element: ForEachPointContact looks only in
// PointContactList and GetContactVectors searches SphereContactList for the rest. A new class must
// be registered under the list whose readers can cast to it.
void InstallContactElements() {
  using namespace ContactType;
  RegisterSimElementClass(ElementKind::ContactForces, PlanePoint,
                          Factory<TSimContPlanePoint>(PointContactList));
  RegisterSimElementClass(ElementKind::ContactForces, ZPoints,
                          Factory<TSimContZPoint>(PointContactList));
  RegisterSimElementClass(ElementKind::ContactForces, PlaneSphere,
                          Factory<TSimSpherePlaneContact>(SphereContactList));
  RegisterSimElementClass(ElementKind::ContactForces, PlaneCircle,
                          Factory<TSimCirclePlaneContact>(SphereContactList));
  RegisterSimElementClass(ElementKind::ContactForces, SphereSphere,
                          Factory<TSimSphereSphereContact>(SphereContactList));
  RegisterSimElementClass(ElementKind::ContactForces, ZSphere,
                          Factory<TSimZSphereContact>(SphereContactList));
  RegisterSimElementClass(ElementKind::SpecialForces, SpecialForceType::Cam,
                          Factory<TSimCam>(CamList));
}
