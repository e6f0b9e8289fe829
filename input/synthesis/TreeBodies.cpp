/*
 * Carries one body of the tree from its start to its stored state. StartTreeBody has the parent's
 * step run first through the Step callback, BodyFrame then reads the parent's state and forms the
 * rotation, and StoreBodyState puts the results where the children will read them. The marks in
 * BodyDone steer this recursion: 1 is done, 2 is waiting for the parent.
 */
#include "input/synthesis/TreeBodies.h"

#include "input/synthesis/DirectMethod.h"
#include "input/synthesis/KinematicsOps.h"
#include "input/synthesis/SynthesisError.h"
#include "input/synthesis/SynthesisModel.h"
#include "model/Body.h"
#include "model/VXObject.h"

namespace synt {

TBody* ModelBody(int32_t k) {
  TSynthesisState& S = SynthesisState;
  if (S.CurrentModel == nullptr) return nullptr;
  // Body numbers start at 1 and element indices at 0. An element that is no TBody also gives null
  // through the cast.
  return dynamic_cast<TBody*>(S.CurrentModel->ElementByIndex(k - 1, ElementKind::Bodies, false));
}

std::string BodyName(int32_t k) {
  TBody* B = ModelBody(k);
  return "body \"" +
         (B != nullptr ? SynthesisState.CurrentModel->FullName(B, false) : std::to_string(k)) +
         "\"";
}

void SetOrder(int32_t Order) { PolyState().TruncationOrder = Order; }

PolyMatrix InertiaMatrix(TSBody& B) {
  PolyMatrix J;
  for (int32_t i = 1; i <= 3; ++i)
    for (int32_t k = 1; k <= 3; ++k) J[size_t(3 * (i - 1) + k - 1)] = PolyCopy(B.InertiaAt(i, k));
  return J;
}

bool StartTreeBody(int32_t k, void (*Step)(int32_t), bool CollectChain, int32_t& j, int32_t& p,
                   TRelativeKinematics& K) {
  TSynthesisState& S = SynthesisState;
  if (k < 1 || k > S.BodyCount)
    throw ESynthesisError("Body " + std::to_string(k) + " does not exist");
  if (S.BodyDone[size_t(k)] == 1) return false;
  // Mark 2 is met only when the recursion returns to a body that still waits: if body 1 hangs on 2
  // and 2 on 1, the step of 1 calls that of 2, which asks for 1 again.
  if (S.BodyDone[size_t(k)] == 2)
    throw ESynthesisError(BodyName(k) + ": its chain of parent bodies is a cycle");
  j = S.BodyJoint[size_t(k)];
  if (j < 1 || j > S.JointCount)
    throw ESynthesisError(BodyName(k) + ": no joint of the tree carries the body");
  const JointSRec& J = S.JointSRecs[size_t(j)];
  p = J.Body1;
  if (p < 0 || p > S.BodyCount)
    throw ESynthesisError(BodyName(k) + ": its joint has no parent body in the model");
  // The base (p == 0) needs no step. Body k keeps mark 2 after the parent returns, until BodyFrame
  // sets it to 1.
  if (p > 0 && S.BodyDone[size_t(p)] != 1) {
    S.BodyDone[size_t(k)] = 2;
    Step(p);
  }
  if (J.Kind < 4) {
    ChainRelativeKinematics(j, K, p, k, 0);
    if (CollectChain) {
      Collect(K.r);
      Collect(K.v);
    }
  } else if (J.Kind == 4) {
    QuaternionRelativeKinematics(j, K);
  }
  return true;
}

void ParentFrame(int32_t k, int32_t p, PolyMatrix& AP, PolyVector& rP, PolyVector& vP,
                 PolyVector& wP) {
  TSynthesisState& S = SynthesisState;
  // This branch does not touch vP and wP, so the caller must pass them in empty to get zero
  // velocities.
  if (p == 0) {
    const TSyntSubsystem& Frame = SubsystemFrameOf(ModelBody(k), BodyName(k));
    AP = Copy(Frame.Rotation);
    rP = Copy(Frame.Position);
    JointSRec& J = S.JointSRecs[size_t(S.BodyJoint[size_t(k)])];
    // The placement is added to the point already there, so a second call for the same body would
    // shift it twice.
    AddTo(J.JointPoint, Copy(rP));
  } else {
    const TSBody& P = *S.SyntBodies[size_t(p)];
    AP = Copy(P.Rotation);
    rP = Copy(P.Position);
    vP = Copy(P.Velocity);
    wP = Copy(P.AngularVelocity);
  }
}

void BodyFrame(int32_t k, int32_t p, const TRelativeKinematics& K, PolyMatrix& AP, PolyVector& rP,
               PolyVector& vP, PolyVector& wP, PolyMatrix& A) {
  TSynthesisState& S = SynthesisState;
  ParentFrame(k, p, AP, rP, vP, wP);
  S.BodyDone[size_t(k)] = 1;
  // Set before the product because the order is a setting of the engine, not an argument; it also
  // stays in force for the caller's later products.
  SetOrder(S.CutEquationCount > 0 ? 2 : 1);
  MatMul(K.M, AP, A);
  Collect(A);
}

void StoreBodyState(int32_t k, PolyMatrix&& A, PolyVector&& r, PolyVector&& v, PolyVector&& w,
                    PolyVector&& e, PolyVector&& a) {
  TSBody& B = *SynthesisState.SyntBodies[size_t(k)];
  B.Rotation = std::move(A);
  B.Position = std::move(r);
  B.Velocity = std::move(v);
  B.AngularVelocity = std::move(w);
  B.AngularAcceleration = std::move(e);
  B.Acceleration = std::move(a);
}

}  // namespace synt
