// The joint reactions of the open model: every body's Newton-Euler balance
// (inertia load minus the loads applied to it) carried along the joint tree
// from the leaves to the root, so that a joint carries the whole subtree
// below it.
#include <vector>

#include "sim/binding/Dispatch.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimConstraints.h"
#include "sim/binding/SimMath.h"
#include "sim/binding/SimSubsystem.h"

using namespace simmath;

namespace {

// Joint records of a subsystem's own tree leave their body subsystems 0.
bool Own(int32_t Subs, const TSimSubsystem& S) { return Subs == 0 || Subs == S.isubs; }

// The global position of joint j's point (from 0 in the joint list), which
// the library gives in the axes of the joint's first body.
V3 JointPointGlobal(TSimSubsystem& S, int32_t j) {
  TSimJoint& J = *S.Joints[size_t(j)];
  V3 p{};
  CallJointPtCalc(p.data(), S.CurrentCoordinates(), nullptr, S.isubs, j + 1);
  if (TSimRigidBody* B = J.Body1 >= 1 && Own(J.Subsys1, S) ? S.Body(J.Body1) : nullptr)
    return Add(B->Position(), MulT(B->Orientation(), p));
  V3 r = S.Rotated ? Mul(M3(S.Rotation), p) : p;
  return S.Translated ? Add(r, V3(S.Translation)) : r;
}

void SubsystemReactions(TSimSubsystem& S) {
  const int32_t nb = int32_t(S.Bodies.size()) - 1;
  if (nb < 1) return;
  // Per body: the force the joint above must supply and the moment about the
  // body's centre of mass (global axes).
  std::vector<V3> F(size_t(nb) + 1), M(size_t(nb) + 1), C(size_t(nb) + 1);
  for (int32_t b = 1; b <= nb; ++b) {
    TSimRigidBody& B = *S.Bodies[size_t(b)];
    const M3& A = B.Orientation();
    V3 Fa{}, Ma{};
    if (S.NoLibrary) {
      if (const double* f = S.BodyForce(b)) Fa = {f[0], f[1], f[2]};
      if (const double* m = S.BodyMoment(b)) Ma = {m[0], m[1], m[2]};
    } else {
      CallJForceCalc(Fa.data(), Ma.data(), S.CurrentCoordinates(), S.CurrentVelocities(), b,
                     S.isubs);
    }
    if (S.Rotated) Fa = Mul(M3(S.Rotation), Fa);
    Ma = MulT(A, Ma);  // body axes, about the body origin
    const V3& w = B.AngularVelocity();
    const V3& e = B.AngularAcceleration();
    V3 a = B.Acceleration();
    const V3 c = B.HasCentre ? MulT(A, B.Centre) : V3{};
    if (B.HasCentre) {
      a = Add(a, Add(Cross(e, c), Cross(w, Cross(w, c))));
      Ma = Sub(Ma, Cross(c, Fa));
    }
    const M3 Jg = MatMul(Transpose(A), MatMul(B.Inertia, A));
    F[size_t(b)] = Sub(Scale(a, B.Mass), Fa);
    M[size_t(b)] = Sub(Add(Mul(Jg, e), Cross(w, Mul(Jg, w))), Ma);
    if (B.HasParameterMatrix) {
      // The extra inertia of the body's 6x6 matrix, whose kinetic energy is
      // u.M1 u / 2 + u.M2 w + w.M3 w / 2 in body axes (u the velocity of the
      // centre of mass): its momenta p = M1 u + M2 w and h = M2^T u + M3 w
      // in body axes, with F = p' + w x p and M = h' + w x h + u x p.
      const V3 vc = Add(B.Velocity(), Cross(w, c));
      const V3 wb = Mul(A, w), eb = Mul(A, e), u = Mul(A, vc);
      const V3 du = Sub(Mul(A, a), Cross(wb, u));
      M3 M1{}, M2{}, M3b{};
      for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 3; ++j) {
          M1[3 * i + j] = B.ParameterMatrix[i][j];
          M2[3 * i + j] = B.ParameterMatrix[i][j + 3];
          M3b[3 * i + j] = B.ParameterMatrix[i + 3][j + 3];
        }
      const V3 p = Add(Mul(M1, u), Mul(M2, wb));
      const V3 h = Add(MulT(M2, u), Mul(M3b, wb));
      const V3 Fb = Add(Add(Mul(M1, du), Mul(M2, eb)), Cross(wb, p));
      const V3 Mb = Add(Add(Add(MulT(M2, du), Mul(M3b, eb)), Cross(wb, h)), Cross(u, p));
      F[size_t(b)] = Add(F[size_t(b)], MulT(A, Fb));
      M[size_t(b)] = Add(M[size_t(b)], MulT(A, Mb));
    }
    C[size_t(b)] = Add(B.Position(), c);
  }
  // The closing (cut) joints act on their bodies like applied loads: the
  // solver's reaction F on body 2 at its point with the moment about it,
  // the opposite on body 1 (gear meshes close no loop of joints).
  for (TSimConstraint* E : SubsystemConstraints(&S)) {
    auto* Cut = dynamic_cast<TSimCutJoint*>(E);
    if (Cut == nullptr || dynamic_cast<TSimCutGearing*>(E) != nullptr) continue;
    Cut->UpdateAttachPoints(true, true);
    const V3 Fc = Cut->ReactionForce;
    auto Take = [&](int32_t b, int32_t Subs, const V3& f, const V3& m, const V3& P) {
      if (b < 1 || b > nb || !Own(Subs, S)) return;
      F[size_t(b)] = Sub(F[size_t(b)], f);
      M[size_t(b)] = Sub(M[size_t(b)], Add(m, Cross(Sub(P, C[size_t(b)]), f)));
    };
    Take(Cut->Body2, Cut->Subsys2, Fc, Cut->ReactionMoment2, Cut->Pos2);
    Take(Cut->Body1, Cut->Subsys1, Scale(Fc, -1), Cut->ReactionMoment1, Cut->Pos1);
    if (Cut->Joint != nullptr) {
      Cut->Joint->ReactionForce = Scale(Fc, -1);
      Cut->Joint->ReactionMoment = Cut->ReactionMoment1;
    }
  }
  for (const int32_t j : S.JointOrder) {
    if (j < 0 || size_t(j) >= S.Joints.size()) continue;
    TSimJoint& J = *S.Joints[size_t(j)];
    const int32_t b2 = J.Body2, b1 = J.Body1;
    if (b2 < 1 || b2 > nb || !Own(J.Subsys2, S)) continue;
    const V3 P = JointPointGlobal(S, j);
    const V3 Rf = F[size_t(b2)];
    const V3 Rm = Add(M[size_t(b2)], Cross(Sub(C[size_t(b2)], P), Rf));
    if (b1 >= 1 && b1 <= nb && Own(J.Subsys1, S)) {
      F[size_t(b1)] = Add(F[size_t(b1)], Rf);
      M[size_t(b1)] = Add(M[size_t(b1)], Add(Rm, Cross(Sub(P, C[size_t(b1)]), Rf)));
    }
    // Stored as the load body 2 puts on body 1.
    J.ReactionForce = Scale(Rf, -1);
    J.ReactionMoment = Scale(Rm, -1);
  }
}

}  // namespace

void TMainObject::CalcReactions() {
  for (int32_t s = 1; s <= SubsystemCount; ++s) SimSubsystems[size_t(s)]->UpdateKinematics();
  for (int32_t s = 1; s <= SubsystemCount; ++s) SubsystemReactions(*SimSubsystems[size_t(s)]);
}
