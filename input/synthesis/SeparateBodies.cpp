#include "input/synthesis/SeparateBodies.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "input/synthesis/DirectMethod.h"
#include "input/synthesis/FactorTree.h"
#include "input/synthesis/KinematicsOps.h"
#include "input/synthesis/RelativeKinematics.h"
#include "input/synthesis/SynthesisError.h"
#include "input/synthesis/SynthesisModel.h"
#include "input/synthesis/SynthesisWork.h"
#include "input/synthesis/TreeBodies.h"
#include "model/Body.h"
#include "model/VXObject.h"

using namespace synt;

std::vector<SepBodySRec> SepBodySRecs;

namespace {

TSynthesisState& S = SynthesisState;

// A^T J A with J the body's inertia tensor (body axes): the tensor in global
// axes, its entries above the diagonal freed.
PolyMatrix GlobalInertia(TSBody& B, const PolyMatrix& A) {
  PolyMatrix J;
  for (int32_t i = 1; i <= 3; ++i)
    for (int32_t k = 1; k <= 3; ++k) J[size_t(3 * (i - 1) + k - 1)] = PolyCopy(B.InertiaAt(i, k));
  PolyMatrix JA, R;
  MatMul(J, A, JA);
  MatMul(Transposed(A), JA, R);
  for (size_t i = 0; i < 3; ++i)
    for (size_t k = 0; k < 3; ++k) {
      Poly& P = R[3 * i + k];
      if (k > i) {
        PolyFree(P);
        continue;
      }
      Reduce(P);
      PolyCollectFactors(P);
    }
  return R;
}

}  // namespace

void AllocateSepBodySRecs() {
  if (S.BodyCount > S.JointCount)
    throw ESynthesisError("Separate bodies: the model has " + std::to_string(S.BodyCount) +
                          " bodies but only " + std::to_string(S.JointCount) +
                          " joints; every body needs a joint of the tree");
  SepBodySRecs.clear();
  SepBodySRecs.resize(size_t(S.JointCount) + 1);
}

void FreeSepBodySRecs() { SepBodySRecs.clear(); }

void BodyKinematicsArticulated(int32_t k) {
  if (k < 1 || k > S.BodyCount)
    throw ESynthesisError("Body " + std::to_string(k) + " does not exist");
  if (size_t(k) >= SepBodySRecs.size() || size_t(k) >= S.BodyDone.size())
    throw ESynthesisError(BodyName(k) + ": no separate-bodies record for the body");

  // 1. Checks, the parent first, the relative kinematics of the joint (its
  // partials go to bd_rel).
  int32_t j = 0, p = 0;
  TRelativeKinematics K;
  if (!StartTreeBody(k, BodyKinematicsArticulated, false, j, p, K)) return;
  JointSRec& J = S.JointSRecs[size_t(j)];

  // 2. The parent frame: the parent body, or for a body on Base0 the
  // placement of its (sub-)model (identity and origin for the main model),
  // at rest.
  PolyMatrix AP;
  PolyVector rP, vP, wP;
  bool Placed = false;
  if (p > 0) {
    const TSBody& P = *S.SyntBodies[size_t(p)];
    AP = Copy(P.Rotation);
    rP = Copy(P.Position);
    vP = Copy(P.Velocity);
    wP = Copy(P.AngularVelocity);
  } else {
    const TSyntSubsystem& Frame = SubsystemFrameOf(ModelBody(k), BodyName(k));
    Placed = Frame.Model != nullptr;
    if (Placed) {
      AP = Copy(Frame.Rotation);
      rP = Copy(Frame.Position);
    }
    AddTo(J.JointPoint, Copy(Frame.Position));
  }
  const bool HasFrame = p > 0 || Placed;

  // 3.-5. Rotation and position.
  S.BodyDone[size_t(k)] = 1;
  SetOrder(S.CutEquationCount > 0 ? 2 : 1);
  SepBodySRec& Rec = SepBodySRecs[size_t(k)];
  PolyMatrix A;
  PolyVector r;
  if (HasFrame) {
    MatMul(K.M, AP, A);
    Collect(A);
    PolyVector T = MatTVec(AP, K.r);
    Collect(T);
    r = Sum(rP, T);
    Rec.Rij = p > 0 ? std::move(T) : Copy(r);
  } else {
    A = Copy(K.M);
    r = Copy(K.r);
    Collect(r);
    Rec.Rij = Copy(r);
  }

  // 6.-10. Velocities and the joint's own velocity-product accelerations.
  SetOrder(1);
  PolyVector w, e, v, a;
  PolyVector T = MatTVec(K.M, K.er);
  Reduce(T);
  if (p > 0) {
    PolyVector wRel = MatTVec(K.M, K.w);  // parent axes
    Reduce(wRel);
    w = MatVec(K.M, Sum(wP, wRel));
    Reduce(w);
    PolyVector Inner = Sum(T, Cross(wP, wRel));
    Reduce(Inner);
    Collect(Inner);
    e = MatTVec(AP, Inner);
    Collect(e);
    PolyVector Rel = Sum(K.v, Cross(wP, K.r));
    Collect(Rel);
    PolyVector G = MatTVec(AP, Rel);
    Collect(G);
    v = Sum(vP, G);
    PolyVector Rest = Sum(K.ar, Cross(wP, Cross(wP, K.r)));
    AddTo(Rest, Scaled(Cross(wP, K.v), 2.0));
    Reduce(Rest);
    a = MatTVec(AP, Rest);
    Reduce(a);
    Collect(a);
  } else if (Placed) {
    w = Copy(K.w);
    e = MatTVec(AP, T);
    v = MatTVec(AP, K.v);
    a = MatTVec(AP, K.ar);
  } else {
    w = Copy(K.w);
    e = std::move(T);
    v = Copy(K.v);
    a = Copy(K.ar);
  }

  // 11. Factor collection of the body's quantities.
  PolyVector rRel = Copy(K.r);
  Collect(rRel);
  Collect(a);
  Collect(e);
  Collect(r);
  Collect(A);
  Collect(v);
  Collect(w);

  // 12. The inertia tensor in global axes.
  Rec.Inertia = GlobalInertia(*S.SyntBodies[size_t(k)], A);

  // 13. The partial velocities of the joint's coordinates, from bd_rel.
  const int32_t n = std::max(J.CoordCount, 0);
  Rec.CoordCount = n;
  Rec.PartialLinear.reset();
  Rec.PartialAngular.reset();
  TJointPartials Partials;
  ReadRelativePartials(n, Partials);
  std::error_code Ec;
  std::filesystem::remove(SynthesisWork.RelFile(), Ec);
  if (n > 0) {
    Rec.PartialLinear = std::make_unique<std::vector<PolyVector>>(size_t(n));
    Rec.PartialAngular = std::make_unique<std::vector<PolyVector>>(size_t(n));
    for (size_t m = 0; m < size_t(n); ++m) {
      PolyVector Tm = MatTVec(K.M, Partials.X[m]);
      Reduce(Tm);
      PolyVector& Ang = (*Rec.PartialAngular)[m];
      PolyVector& Lin = (*Rec.PartialLinear)[m];
      if (HasFrame) {
        Ang = MatTVec(AP, Tm);
        Lin = MatTVec(AP, Partials.Y[m]);
      } else {
        Ang = std::move(Tm);
        Lin = Copy(Partials.Y[m]);
      }
      Reduce(Ang);
      Reduce(Lin);
      Collect(Ang);
      Collect(Lin);
    }
  }

  // 14. Into the body.
  StoreBodyState(k, std::move(A), std::move(r), std::move(v), std::move(w), std::move(e),
                 std::move(a));

  // 15.-17. Order back, progress, a new factor scope for the next body.
  SetOrder(2);
  ++S.ProgressCount;
  ShowProgress(S.BodyCount);
  BeginFactorScope();
}
