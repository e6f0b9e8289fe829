/*
 * Derives symbolic equations of motion for a tree of bodies by recursion, and the matching
 * kinematics and inertias in body axes for method 3. One kinematics call per body fills
 * CompBodySRecs and the synthesis bodies, and in method 2 also the joint screws. The passes then
 * run down the tree for bias accelerations and up it for composite forces and inertias. Method 2
 * finally projects these on the screws into W.SyntForceColumn and W.SyntMassMatrix. S.BodyDone and
 * Completion mark finished bodies, so the records must be allocated first and the marks cleared
 * before a pass can compute anew.
 */
#include "input/synthesis/CompositeMethod.h"

#include <algorithm>
#include <string>
#include <system_error>

#include "input/synthesis/DirectMethod.h"
#include "input/synthesis/KinematicsOps.h"
#include "input/synthesis/RelativeKinematics.h"
#include "input/synthesis/SynthesisError.h"
#include "input/synthesis/SynthesisModel.h"
#include "input/synthesis/SynthesisWork.h"
#include "input/synthesis/TreeBodies.h"
#include "model/Body.h"
#include "model/VXObject.h"

using namespace synt;

std::vector<CompBodySRec> CompBodySRecs;

namespace {

TSynthesisState& S = SynthesisState;
TSynthesisWork& W = SynthesisWork;

// Completion numbers of the passes, 32 bits wide, each with a done flag of
// its own (a number is never taken for a mark).
struct TCompletion {
  uint32_t Counter = 0;
  std::vector<uint32_t> Number;
  std::vector<char> Done;
  // With KeepCounter the numbering runs on while the flags are cleared: after three bodies took 1
  // to 3, the next pass hands out 4 to 6.
  void Reset(bool KeepCounter) {
    if (!KeepCounter) Counter = 0;
    Number.assign(size_t(S.BodyCount) + 1, 0);
    Done.assign(size_t(S.BodyCount) + 1, 0);
  }
  // The counter is raised first, so numbers start at 1 and 0 means not completed since the last
  // Reset. The recursions call this after their loop over the children, which gives a child a
  // smaller number than its parent.
  void Complete(int32_t b) {
    Number[size_t(b)] = ++Counter;
    Done[size_t(b)] = 1;
  }
};
TCompletion Completion;

// Later collection reuses only intermediate variables made from here on.
void MoveScopeStart() { S.Engine.FactorTree.ScopeStart = LastFactorNode(); }

// Upper-triangle indices of a 3 x 3 matrix stored by rows.
constexpr size_t Upper[6] = {0, 1, 2, 4, 5, 8};
// Mirrors the upper triangle, for example entry 3 from entry 1. The matrices passed in have only
// their upper triangle filled; the full products that follow read all nine entries.
void FillLower(PolyMatrix& M) {
  for (size_t i = 0; i < 3; ++i)
    for (size_t k = 0; k < i; ++k) M[3 * i + k] = PolyCopy(M[3 * k + i]);
}
void FreeLower(PolyMatrix& M) {
  for (size_t i = 0; i < 3; ++i)
    for (size_t k = 0; k < i; ++k) PolyFree(M[3 * i + k]);
}

void CollectReduced(PolyVector& V) {
  Reduce(V);
  Collect(V);
}

// Gives 0 for a body on the base.
int32_t ParentOf(int32_t b) { return S.JointSRecs[size_t(S.BodyJoint[size_t(b)])].Body1; }

// The children of every body through joints that are not cut, in joint order.
std::vector<std::vector<int32_t>> Children() {
  // List 0 stays empty, because joints with Body1 below 1 are skipped; bodies on the base are
  // reached by the callers' loops over all bodies instead. A body has one entry in BodyJoint, so
  // it appears in at most one list and is added to one parent only.
  std::vector<std::vector<int32_t>> C(size_t(S.BodyCount) + 1);
  std::vector<int32_t> ChildOfJoint(size_t(S.JointCount) + 1, 0);
  for (int32_t k = 1; k <= S.BodyCount; ++k) {
    const int32_t j = S.BodyJoint[size_t(k)];
    if (j >= 1 && j <= S.JointCount) ChildOfJoint[size_t(j)] = k;
  }
  for (int32_t j = 1; j <= S.JointCount; ++j) {
    const JointSRec& J = S.JointSRecs[size_t(j)];
    const int32_t k = ChildOfJoint[size_t(j)];
    if (k == 0 || J.Cut || J.Body1 < 1 || J.Body1 > S.BodyCount) continue;
    C[size_t(J.Body1)].push_back(k);
  }
  return C;
}

// A joint without coordinates gives no row or column, though its body still counts in the
// composite sums of its parent.
bool JointCarriesEquations(int32_t j) {
  if (j < 1 || j > S.JointCount) return false;
  const JointSRec& J = S.JointSRecs[size_t(j)];
  return !J.Cut && J.CoordCount > 0;
}

// SyntJoints counts from 0 while joint numbers start at 1. The result may be null, which callers
// must check; the force and mass passes call JointCarriesEquations first, which rules out j below
// 1.
tSyntJoint* JointAxes(int32_t j) {
  if (j - 1 < int32_t(S.SyntJoints.size())) return S.SyntJoints[size_t(j - 1)].get();
  return nullptr;
}

}  // namespace

void AllocateCompBodySRecs() {
  CompBodySRecs.clear();
  CompBodySRecs.resize(size_t(S.BodyCount) + 1);
  Completion.Reset(false);
}

void FreeCompBodySRecs() {
  CompBodySRecs.clear();
  Completion = TCompletion{};
}

// ---------------------------------------------------------------------------
// Method 2

void BodyKinematicsComposite(int32_t k) {
  int32_t j = 0, p = 0;
  TRelativeKinematics K;
  if (!StartTreeBody(k, BodyKinematicsComposite, true, j, p, K)) return;
  const JointSRec& J = S.JointSRecs[size_t(j)];
  PolyMatrix AP, A;
  PolyVector rP, vP, wP;
  // AP and A take global components to parent and body components, so MatTVec with them turns a
  // vector back to global axes.
  BodyFrame(k, p, K, AP, rP, vP, wP, A);
  PolyVector Arm = MatTVec(AP, K.r);
  Collect(Arm);
  PolyVector r = Sum(rP, Arm);
  // Order 1 applies from here to the SetOrder(2) at the end; the position r is summed before the
  // switch.
  SetOrder(1);

  PolyVector w, ra2;
  if (p > 0) {
    // K.w and K.er come in child axes. They are turned to parent axes, where wP lives, and the sum
    // w is turned back, so the stored angular velocity is in the body's own axes.
    PolyVector wRel = MatTVec(K.M, K.w);
    Reduce(wRel);
    w = MatVec(K.M, Sum(wP, wRel));
    Reduce(w);
    PolyVector er = MatTVec(K.M, K.er);
    Reduce(er);
    // The rotating parent adds wP x wRel to the relative angular acceleration. The result stays in
    // parent axes, unlike the base case below, which keeps child axes; BiasAccelerations relies on
    // this difference.
    ra2 = Sum(er, Cross(wP, wRel));
    CollectReduced(ra2);
  } else {
    w = Copy(K.w);
    ra2 = Copy(K.er);
  }
  PolyVector U = Cross(wP, K.r);
  Collect(U);
  PolyVector v = Sum(vP, MatTVec(AP, Sum(K.v, U)));
  PolyVector ta2;
  if (p > 0) {
    // Coriolis and centripetal parts in one product: wP x (2 v + wP x r) equals 2 wP x v + wP x
    // (wP x r).
    ta2 = Sum(K.ar, Cross(wP, Sum(Scaled(Copy(K.v), 2.0), U)));
    CollectReduced(ta2);
  } else {
    ta2 = Copy(K.ar);
  }

  // Store.
  Collect(K.r);
  Collect(ta2);
  Collect(ra2);
  Collect(K.M);
  Collect(r);
  Collect(v);
  Collect(w);
  CompBodySRec& Rec = CompBodySRecs[size_t(k)];
  // d stays in parent axes here, since BiasAccelerations crosses it with the parent's angular
  // acceleration.
  Rec.d = Copy(K.r);
  Rec.ta2 = std::move(ta2);
  Rec.ra2 = std::move(ra2);
  Rec.R = Copy(K.M);
  TSBody& B = *S.SyntBodies[size_t(k)];
  B.Rotation = Copy(A);
  B.Position = Copy(r);
  B.Velocity = std::move(v);
  B.AngularVelocity = std::move(w);
  B.AngularAcceleration = PolyVector{};
  B.Acceleration = PolyVector{};

  // Centre of mass, predictor sums and the joint's partial screws.
  B.CenterGlobal = Sum(r, MatTVec(A, B.Center));
  Collect(B.CenterGlobal);
  const int32_t n = std::max(J.CoordCount, 0);
  Rec.Joint = j;
  Rec.Count = n;
  Rec.ta1 = PolyVector{};
  Rec.ra1 = PolyVector{};
  tSyntJoint* SJ = JointAxes(j);
  // The axes are appended further down, so the lists must be emptied first or a repeated run would
  // leave stale entries in front.
  if (SJ != nullptr) {
    SJ->TranslationalAxes.clear();
    SJ->RotationalAxes.clear();
  }
  TJointPartials Partials;
  ReadRelativePartials(n, Partials);
  std::error_code Ec;
  // The partials have been read into memory; the error code keeps a failed removal from throwing.
  std::filesystem::remove(W.RelFile(), Ec);
  const bool Predict = !S.LinearModel;
  for (int32_t m = 0; m < n; ++m) {
    // Global coordinate numbers start at 1: with CoordOffset 3 the joint's first coordinate, m =
    // 0, is number 4.
    const int32_t g = J.CoordOffset + m + 1;
    if (g < 1 || g > S.DofCount)
      throw ESynthesisError(BodyName(k) + ": coordinate " + std::to_string(g) +
                            " lies outside the model's coordinates");
    PolyVector& X = Partials.X[size_t(m)];
    PolyVector& Y = Partials.Y[size_t(m)];
    // X is the rotational partial in child axes and Y the translational one in parent axes; T is X
    // turned to parent axes.
    PolyVector T = MatTVec(K.M, X);
    CollectReduced(T);
    Collect(Y);
    if (Predict) {
      const Poly& Ap = S.APredTerms[size_t(g)];
      // ra1 must be in the same axes as ra2: parent axes for a body with a parent, child axes for
      // a body on the base.
      if (p > 0) {
        AddTo(Rec.ra1, Times(T, Ap));
      } else {
        Collect(X);
        AddTo(Rec.ra1, Times(X, Ap));
      }
      AddTo(Rec.ta1, Times(Y, Ap));
    }
    if (SJ != nullptr) {
      PolyVector G = MatTVec(AP, T);
      // The translational part is the velocity of the body-fixed point at the global origin. For a
      // turn about z at r = (a, 0, 0), r x G gives (0, -a, 0). With this common reference point,
      // screws, forces and inertias of different bodies combine without shifts.
      PolyVector Screw = Sum(MatTVec(AP, Y), Cross(r, G));
      CollectReduced(G);
      CollectReduced(Screw);
      SJ->TranslationalAxes.push_back(std::move(Screw));
      SJ->RotationalAxes.push_back(std::move(G));
    }
  }
  Collect(Rec.ta1);
  Collect(Rec.ra1);
  SetOrder(2);
  BeginFactorScope();
}

void BiasAccelerations(int32_t b) {
  if (S.BodyDone[size_t(b)] == 1) return;
  // Marked before the work is done; the parent is computed on demand below, so bodies may be
  // called in any order.
  S.BodyDone[size_t(b)] = 1;
  const int32_t p = ParentOf(b);
  CompBodySRec& Rec = CompBodySRecs[size_t(b)];
  PolyVector tSum = Sum(Rec.ta2, Rec.ta1), rSum = Sum(Rec.ra2, Rec.ra1);
  // The parts are used up here, so the kinematics must run again before this pass can be repeated.
  FreeVector(Rec.ta1);
  FreeVector(Rec.ta2);
  FreeVector(Rec.ra1);
  FreeVector(Rec.ra2);
  PolyVector a, eps;
  if (p == 0) {
    // ta1 + ta2 of a body on the base are in the axes of its (sub-)model's
    // placement: turned into global axes like every other body's.
    const TSyntSubsystem& Frame = SubsystemFrameOf(ModelBody(b), BodyName(b));
    a = MatTVec(Frame.Rotation, tSum);
    CollectReduced(a);
    // For a body on the base, ra1 and ra2 are already in its own axes, so no turn is needed.
    eps = std::move(rSum);
    Collect(eps);
  } else {
    if (S.BodyDone[size_t(p)] != 1) BiasAccelerations(p);
    const TSBody& P = *S.SyntBodies[size_t(p)];
    // Computed in parent axes: the parent's angular acceleration and d are both given there, and
    // the centripetal term is already part of ta2.
    PolyVector aRel = Sum(Cross(P.AngularAcceleration, Rec.d), tSum);
    CollectReduced(aRel);
    PolyVector epsRel = Sum(P.AngularAcceleration, rSum);
    CollectReduced(epsRel);
    eps = MatVec(Rec.R, epsRel);
    CollectReduced(eps);
    // Linear accelerations are kept in global axes, angular ones in body axes.
    a = Sum(P.Acceleration, MatTVec(P.Rotation, aRel));
    CollectReduced(a);
    MoveScopeStart();
  }
  TSBody& B = *S.SyntBodies[size_t(b)];
  B.Acceleration = std::move(a);
  B.AngularAcceleration = std::move(eps);
}

namespace {

void CompositeForcesOf(int32_t b, const std::vector<std::vector<int32_t>>& C) {
  if (Completion.Done[size_t(b)]) return;
  TSBody& B = *S.SyntBodies[size_t(b)];
  PolyVector F, Mo;
  BodyForceSummary(b, F, Mo);
  const PolyVector& eps = B.AngularAcceleration;
  const PolyVector& om = B.AngularVelocity;
  // Bias acceleration of the centre of mass.
  PolyVector ac =
      Sum(B.Acceleration,
          MatTVec(B.Rotation, Sum(Cross(eps, B.Center), Cross(om, Cross(om, B.Center)))));
  CollectReduced(ac);
  CompBodySRec& Rec = CompBodySRecs[size_t(b)];
  // Inertia force minus applied force, in global axes.
  Rec.Fc = Sum(Times(ac, B.Mass), Scaled(std::move(F), -1.0));
  CollectReduced(Rec.Fc);
  const PolyMatrix J = InertiaMatrix(B);
  // Euler's equation about the centre of mass in body axes: J eps + om x (J om), less the applied
  // moment.
  PolyVector Body = Sum(MatVec(J, eps), Cross(om, MatVec(J, om)));
  AddTo(Body, Scaled(std::move(Mo), -1.0));
  CollectReduced(Body);
  // Must precede the loop over the children: the lever arm is this body's own centre of mass, so
  // Fc may hold only this body's force here.
  Rec.Nc = Sum(Cross(B.CenterGlobal, Rec.Fc), MatTVec(B.Rotation, Body));
  CollectReduced(Rec.Nc);
  for (int32_t c : C[size_t(b)]) {
    CompositeForcesOf(c, C);
    const CompBodySRec& Child = CompBodySRecs[size_t(c)];
    // Plain sums suffice, as every force and moment refers to the global origin and axes.
    AddTo(Rec.Fc, Copy(Child.Fc));
    AddTo(Rec.Nc, Copy(Child.Nc));
    Collect(Rec.Fc);
    Collect(Rec.Nc);
  }
  Completion.Complete(b);
}

void CompositeInertiaOf(int32_t b, const std::vector<std::vector<int32_t>>& C) {
  if (Completion.Done[size_t(b)]) return;
  CompBodySRec& Rec = CompBodySRecs[size_t(b)];
  Rec.mc = PolyCopy(S.SyntBodies[size_t(b)]->Mass);
  Rec.Sc = Copy(Rec.mrcg);
  Rec.Jc = PolyMatrix{};
  // Only the upper triangle is summed; FillLower completes it after the loop for the product with
  // wp in CompositeMassMatrix.
  for (size_t u : Upper) Rec.Jc[u] = PolyCopy(Rec.JO[u]);
  for (int32_t c : C[size_t(b)]) {
    CompositeInertiaOf(c, C);
    const CompBodySRec& Child = CompBodySRecs[size_t(c)];
    Poly m = PolyCopy(Child.mc);
    AddTo(Rec.mc, std::move(m));
    PolyCollectFactors(Rec.mc);
    AddTo(Rec.Sc, Copy(Child.Sc));
    Collect(Rec.Sc);
    for (size_t u : Upper) {
      AddTo(Rec.Jc[u], PolyCopy(Child.Jc[u]));
      PolyCollectFactors(Rec.Jc[u]);
    }
  }
  FillLower(Rec.Jc);
  Completion.Complete(b);
  MoveScopeStart();
}

}  // namespace

void CompositeForces(int32_t b) { CompositeForcesOf(b, Children()); }

void RightHandSide() {
  // Clears the flags, so all composite forces are computed in this call.
  Completion.Reset(false);
  const auto C = Children();
  for (int32_t b = 1; b <= S.BodyCount; ++b) CompositeForcesOf(b, C);
  for (int32_t b = 1; b <= S.BodyCount; ++b) {
    const int32_t j = S.BodyJoint[size_t(b)];
    if (!JointCarriesEquations(j)) continue;
    const JointSRec& J = S.JointSRecs[size_t(j)];
    const tSyntJoint* SJ = JointAxes(j);
    if (SJ == nullptr) continue;
    const CompBodySRec& Rec = CompBodySRecs[size_t(b)];
    for (int32_t i = 1; i <= J.CoordCount; ++i) {
      const int32_t g = J.CoordOffset + i;
      if (g < 1 || g > S.DofCount || size_t(i) > SJ->TranslationalAxes.size()) continue;
      // Virtual power of the composite force and moment on coordinate g's screw. Both sides refer
      // to the global origin, so two dot products are enough.
      Poly s = Dot(SJ->TranslationalAxes[size_t(i - 1)], Rec.Fc);
      AddTo(s, Dot(SJ->RotationalAxes[size_t(i - 1)], Rec.Nc));
      if (size_t(g) < W.JointCoordinateForces.size()) {
        // Moved out and replaced by an empty polynomial, so the joint's own force enters the
        // column once.
        AddTo(s, std::move(W.JointCoordinateForces[size_t(g)]));
        W.JointCoordinateForces[size_t(g)] = Poly{};
      }
      Reduce(s);
      Poly& Column = W.SyntForceColumn[size_t(g)];
      PolyFree(Column);
      Column = std::move(s);
    }
  }
}

void BodyInertiaAtOrigin() {
  // Pass 4's numbers run on from pass 2's.
  Completion.Reset(true);
  for (int32_t b = 1; b <= S.BodyCount; ++b) {
    TSBody& B = *S.SyntBodies[size_t(b)];
    CompBodySRec& Rec = CompBodySRecs[size_t(b)];
    PolyMatrix JA, JO;
    MatMul(InertiaMatrix(B), B.Rotation, JA);
    // A^T J A turns the inertia about the centre of mass to global axes. The result is symmetric,
    // so the lower triangle is dropped.
    MatTransMul(B.Rotation, JA, JO);
    FreeLower(JO);
    const PolyVector& c = B.CenterGlobal;
    Rec.mrcg = Times(c, B.Mass);
    Collect(Rec.mrcg);
    const PolyVector& mc = Rec.mrcg;
    // Parallel-axis shift to the global origin; 4 * i is the diagonal index. With mass 2 and c =
    // (1, 2, 0), mc is (2, 4, 0): entry 0 gains 2 * 4 = 8 and entry 1 gains -1 * 4 = -4.
    for (size_t i = 0; i < 3; ++i) {
      for (size_t k = 0; k < 3; ++k)
        if (k != i) AddTo(JO[4 * i], Mul(c[k], mc[k]));
      for (size_t k = i + 1; k < 3; ++k) {
        Poly X = Mul(c[i], mc[k]);
        PolyScale(X, -1.0);
        AddTo(JO[3 * i + k], std::move(X));
      }
    }
    for (size_t u : Upper) {
      Reduce(JO[u]);
      PolyCollectFactors(JO[u]);
    }
    Rec.JO = std::move(JO);
    MoveScopeStart();
  }
}

void CompositeInertia(int32_t b) { CompositeInertiaOf(b, Children()); }

// Uses the completion numbers of CompositeInertiaOf, which must have run for all bodies. In a
// chain 1-2-3 body 3 was completed first and is handled first.
void CompositeMassMatrix() {
  const int32_t n = S.BodyCount;
  std::vector<char> Handled(size_t(n) + 1, 0);
  for (int32_t Round = 0; Round < n; ++Round) {
    // The body completed first among those left (leaves before parents).
    int32_t A = 0;
    for (int32_t b = 1; b <= n; ++b)
      if (!Handled[size_t(b)] &&
          (A == 0 || Completion.Number[size_t(b)] < Completion.Number[size_t(A)]))
        A = b;
    Handled[size_t(A)] = 1;
    const int32_t jA = S.BodyJoint[size_t(A)];
    if (!JointCarriesEquations(jA)) continue;
    const tSyntJoint* SA = JointAxes(jA);
    if (SA == nullptr) continue;
    const CompBodySRec& Rec = CompBodySRecs[size_t(A)];
    const JointSRec& JA = S.JointSRecs[size_t(jA)];
    for (int32_t p = 1; p <= JA.CoordCount && size_t(p) <= SA->TranslationalAxes.size(); ++p) {
      const PolyVector& tp = SA->TranslationalAxes[size_t(p - 1)];
      const PolyVector& wp = SA->RotationalAxes[size_t(p - 1)];
      // Momentum of the composite body, moving rigidly with unit speed of coordinate p: force part
      // m t + w x S, moment part S x t + J w about the global origin.
      PolyVector Fp = Sum(Times(tp, Rec.mc), Scaled(Cross(Rec.Sc, wp), -1.0));
      PolyVector Np = Sum(Cross(Rec.Sc, tp), MatVec(Rec.Jc, wp));
      CollectReduced(Fp);
      CollectReduced(Np);
      for (int32_t k = 1; k <= S.JointCount; ++k) {
        // Only the body's own joint and joints on its path are paired; coordinates on separate
        // branches do not couple, and their cells are left untouched.
        if (k != jA && S.BodyPath[size_t(A)][size_t(k)] <= 0) continue;
        if (!JointCarriesEquations(k)) continue;
        const tSyntJoint* Sk = JointAxes(k);
        if (Sk == nullptr) continue;
        const JointSRec& Jk = S.JointSRecs[size_t(k)];
        // Within the joint itself q starts at p, because the block is symmetric.
        for (int32_t q = k == jA ? p : 1;
             q <= Jk.CoordCount && size_t(q) <= Sk->TranslationalAxes.size(); ++q) {
          const int32_t g1 = JA.CoordOffset + p, g2 = Jk.CoordOffset + q;
          // Just the upper triangle is written: coordinates 5 and 2 go to row 2, column 5.
          const int32_t Row = std::min(g1, g2), Col = std::max(g1, g2);
          if (Row < 1 || Col > S.DofCount) continue;
          Poly Entry = Dot(Sk->TranslationalAxes[size_t(q - 1)], Fp);
          AddTo(Entry, Dot(Sk->RotationalAxes[size_t(q - 1)], Np));
          Reduce(Entry);
          PolyCollectFactors(Entry);
          Poly& Cell = W.SyntMassMatrix[size_t(Row)][size_t(Col)];
          PolyFree(Cell);
          Cell = std::move(Entry);
        }
      }
    }
    MoveScopeStart();
  }
}

void CompositeDynamics() {
  // The bias pass needs fresh marks, or bodies already marked 1 would be skipped.
  S.BodyDone.assign(size_t(S.BodyCount) + 1, 0);
  for (int32_t b = 1; b <= S.BodyCount; ++b) BiasAccelerations(b);
  if (!S.Engine.LinearMode) S.Engine.FactorTree.FastProductMode = true;
  RightHandSide();
  for (int32_t i = 1; i <= S.DofCount; ++i) PolyCollectFactors(W.SyntForceColumn[size_t(i)]);
  // Noted before the inertia passes add nodes of their own, so the number bounds the force part.
  // An empty tree leaves the old value.
  if (const FactorNode* Last = S.Engine.FactorTree.LastNode()) S.LastIntermediate = Last->Id;
  S.BodyDone.assign(size_t(S.BodyCount) + 1, 0);
  BodyInertiaAtOrigin();
  const auto C = Children();
  for (int32_t b = 1; b <= S.BodyCount; ++b) CompositeInertiaOf(b, C);
  CompositeMassMatrix();
}

// ---------------------------------------------------------------------------
// Method 3

void BodyKinematicsMethod3(int32_t k) {
  int32_t j = 0, p = 0;
  TRelativeKinematics K;
  if (!StartTreeBody(k, BodyKinematicsMethod3, true, j, p, K)) return;
  PolyMatrix AP, A;
  PolyVector rP, vP, wP;
  BodyFrame(k, p, K, AP, rP, vP, wP, A);
  PolyVector ar = MatVec(K.M, K.ar);
  Reduce(ar);
  PolyVector Arm = MatTVec(AP, K.r);
  Collect(Arm);
  PolyVector r = Sum(rP, Arm);
  PolyVector v, w, d, ta2, ra2;
  // d is kept unturned here; the passes of this method read it only for a body with a parent.
  if (p == 0) {
    // A body on the base: its (sub-)model's placement, zero velocities.
    v = MatTVec(AP, K.v);
    ta2 = std::move(ar);
    w = Copy(K.w);
    ra2 = Copy(K.er);
    d = Copy(K.r);
  } else {
    PolyVector vRel = MatVec(K.M, K.v);
    Reduce(vRel);
    // The parent's angular velocity in child axes, the axes used for all relative terms below.
    PolyVector wp = MatVec(K.M, wP);
    CollectReduced(wp);
    d = MatVec(K.M, K.r);
    CollectReduced(d);
    SetOrder(1);
    w = Sum(wp, K.w);
    ra2 = Cross(wp, K.w);
    Reduce(ra2);
    AddTo(ra2, Copy(K.er));
    Collect(ra2);
    PolyVector Wd = Cross(wp, d);
    CollectReduced(Wd);
    PolyVector T = Sum(vRel, Wd);
    Collect(T);
    PolyVector Ad = MatTVec(A, T);
    Reduce(Ad);
    v = Sum(vP, Ad);
    // U is 2 vRel + wp x d, so wp x U yields the Coriolis and centripetal parts together.
    PolyVector U = Sum(vRel, T);
    Collect(U);
    ta2 = Sum(Cross(wp, U), ar);
    Collect(ta2);
  }
  Collect(d);
  Collect(ta2);
  Collect(ra2);
  Collect(K.M);
  CompBodySRec& Rec = CompBodySRecs[size_t(k)];
  Rec.d = std::move(d);
  // Copied, because the originals are moved into the body state below.
  Rec.ta2 = Copy(ta2);
  Rec.ra2 = Copy(ra2);
  Rec.R = Copy(K.M);
  Collect(r);
  Collect(v);
  Collect(w);
  StoreBodyState(k, std::move(A), std::move(r), std::move(v), std::move(w), std::move(ra2),
                 std::move(ta2));
  SetOrder(2);
}

void BodyBiasAccelerations(int32_t b) {
  if (S.BodyDone[size_t(b)] == 1) return;
  S.BodyDone[size_t(b)] = 1;
  const int32_t p = ParentOf(b);
  CompBodySRec& Rec = CompBodySRecs[size_t(b)];
  // Method 3's kinematics does not set ta1 and ra1; they stay empty after AllocateCompBodySRecs,
  // so ta2 and ra2 make up the sums.
  PolyVector tSum = Sum(Rec.ta2, Rec.ta1), rSum = Sum(Rec.ra2, Rec.ra1);
  PolyVector a, eps;
  if (p == 0) {
    a = std::move(tSum);
    eps = std::move(rSum);
  } else {
    if (S.BodyDone[size_t(p)] != 1) BodyBiasAccelerations(p);
    const TSBody& P = *S.SyntBodies[size_t(p)];
    // Unlike in method 2, both accelerations are kept in body axes, so R first turns the parent's
    // values into child axes, where d is given too.
    PolyVector ap = MatVec(Rec.R, P.Acceleration), ep = MatVec(Rec.R, P.AngularAcceleration);
    Reduce(ap);
    Reduce(ep);
    a = Sum(ap, tSum);
    AddTo(a, Cross(ep, Rec.d));
    eps = Sum(ep, rSum);
    Reduce(a);
    Reduce(eps);
  }
  Collect(a);
  Collect(eps);
  TSBody& B = *S.SyntBodies[size_t(b)];
  B.Acceleration = std::move(a);
  B.AngularAcceleration = std::move(eps);
}

namespace {

void BodyCompositeInertiaOf(int32_t b, const std::vector<std::vector<int32_t>>& C) {
  // Switched off before the flag is tested, so even a call for a finished body resets the mode.
  S.Engine.FactorTree.FastProductMode = false;
  if (Completion.Done[size_t(b)]) return;
  TSBody& B = *S.SyntBodies[size_t(b)];
  CompBodySRec& Rec = CompBodySRecs[size_t(b)];
  // The body itself about its origin: first moment m rc, inertia shifted
  // from the centre of mass by m (|rc|^2 I - rc rc^T).
  Rec.mc = PolyCopy(B.Mass);
  Rec.Sc = Times(B.Center, B.Mass);
  Collect(Rec.Sc);
  Rec.Jc = PolyMatrix{};
  const PolyVector& rc = B.Center;
  for (size_t i = 0; i < 3; ++i)
    for (size_t k = i; k < 3; ++k) {
      Poly X = PolyCopy(B.InertiaAt(int32_t(i + 1), int32_t(k + 1)));
      if (i == k) {
        for (size_t l = 0; l < 3; ++l)
          if (l != i) AddTo(X, Mul(rc[l], Rec.Sc[l]));
      } else {
        Poly Y = Mul(rc[i], Rec.Sc[k]);
        PolyScale(Y, -1.0);
        AddTo(X, std::move(Y));
      }
      PolyCollectFactors(X);
      Rec.Jc[3 * i + k] = std::move(X);
    }
  for (int32_t c : C[size_t(b)]) {
    BodyCompositeInertiaOf(c, C);
    const CompBodySRec& Ch = CompBodySRecs[size_t(c)];
    const PolyVector& d = Ch.d;
    const PolyVector& Sv = Ch.Sc;
    AddTo(Rec.mc, PolyCopy(Ch.mc));
    PolyCollectFactors(Rec.mc);
    // First moment about the parent's origin, still in child axes; R^T then turns it. With mass 2,
    // d = (3, 0, 0) and Sv = (1, 0, 0) it is (7, 0, 0).
    PolyVector md = Sum(Times(d, Ch.mc), Sv);
    AddTo(Rec.Sc, MatTVec(Ch.R, md));
    CollectReduced(Rec.Sc);
    // The child's composite inertia moved to this body's origin (child axes).
    PolyMatrix X;
    for (size_t i = 0; i < 3; ++i)
      for (size_t k = i; k < 3; ++k) {
        Poly T;
        if (i == k) {
          for (size_t l = 0; l < 3; ++l) {
            if (l == i) continue;
            // The shift starts from the child's origin, not its centre of mass, hence the mixed
            // terms with Sv. In the same example the yy entry gains 2 * 9 + 2 * 1 * 3 = 24.
            AddTo(T, Mul(Ch.mc, Mul(d[l], d[l])));
            Poly Y = Mul(Sv[l], d[l]);
            PolyScale(Y, 2.0);
            AddTo(T, std::move(Y));
          }
        } else {
          AddTo(T, Mul(Ch.mc, Mul(d[i], d[k])));
          AddTo(T, Mul(Sv[i], d[k]));
          AddTo(T, Mul(Sv[k], d[i]));
          PolyScale(T, -1.0);
        }
        AddTo(T, PolyCopy(Ch.Jc[3 * i + k]));
        X[3 * i + k] = std::move(T);
      }
    FillLower(X);
    PolyMatrix XR, Turned;
    MatMul(X, Ch.R, XR);
    // R^T X R gives parent axes; only the upper triangle of the result is taken over.
    MatTransMul(Ch.R, XR, Turned);
    for (size_t u : Upper) {
      AddTo(Rec.Jc[u], std::move(Turned[u]));
      Reduce(Rec.Jc[u]);
      PolyCollectFactors(Rec.Jc[u]);
    }
  }
  FillLower(Rec.Jc);
  Completion.Complete(b);
}

}  // namespace

void BodyCompositeInertia(int32_t b) { BodyCompositeInertiaOf(b, Children()); }

void Method3Dynamics() {
  S.BodyDone.assign(size_t(S.BodyCount) + 1, 0);
  for (int32_t b = 1; b <= S.BodyCount; ++b) BodyBiasAccelerations(b);
  // Passes 2, 3 and 5 of this method compute nothing.
  S.BodyDone.assign(size_t(S.BodyCount) + 1, 0);
  // Numbering starts again at 1, and the cleared flags let each body's inertia be computed.
  Completion.Reset(false);
  const auto C = Children();
  for (int32_t b = 1; b <= S.BodyCount; ++b) BodyCompositeInertiaOf(b, C);
}
