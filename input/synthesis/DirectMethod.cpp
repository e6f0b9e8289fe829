/*
 * Walks the tree of bodies outward from the base and turns each body into symbolic terms of the
 * equations of motion. BodyKinematicsDirect combines the parent's stored state with the joint's
 * relative motion, writes the partial velocities to two scratch files, stores the new state for
 * the children and hands over to BodyDynamicsDirect, which adds the inertia terms.
 * BipolarForceKinematics needs those stored placements and fills the force accumulators, so it has
 * to run before GeneralizedForces, which projects them on the coordinates. Model data are shared
 * through S, scratch files and the growing equations through W.
 */
#include "input/synthesis/DirectMethod.h"

#include <string>

#include "input/synthesis/KinematicsOps.h"
#include "input/synthesis/PolyStatements.h"
#include "input/synthesis/RelativeKinematics.h"
#include "input/synthesis/SynthesisError.h"
#include "input/synthesis/SynthesisModel.h"
#include "input/synthesis/SynthesisWork.h"
#include "input/synthesis/TreeBodies.h"
#include "model/Body.h"
#include "model/VXObject.h"

using namespace synt;

namespace {

TSynthesisState& S = SynthesisState;
TSynthesisWork& W = SynthesisWork;

constexpr double GravityAcceleration = 9.81;

// Cuts one 3x3 matrix out of the 27 added-mass polynomials; First is 0, 9 or 18. The entries are
// copied, so the stored table stays intact for later use.
PolyMatrix Block(const std::array<Poly, 27>& Added, size_t First) {
  PolyMatrix M;
  for (size_t i = 0; i < 9; ++i) M[i] = PolyCopy(Added[First + i]);
  return M;
}

PolyMatrix MatProduct(const PolyMatrix& A, const PolyMatrix& B) {
  PolyMatrix R;
  MatMul(A, B, R);
  return R;
}

// Product of two polynomials, reduced, added to Acc; the sum collected.
void AddCollected(Poly& Acc, Poly&& P) {
  Reduce(P);
  AddTo(Acc, std::move(P));
  PolyCollectFactors(Acc);
}

// Writes the three components of V to Out.
void WriteVector(std::ostream& Out, PolyVector V) {
  // Three records per vector, in the order in which ReadVector takes them back.
  for (Poly& P : V) PolyWriteTemp(Out, P);
}
void ReadVector(std::istream& In, PolyVector& V) {
  for (Poly& P : V) PolyReadTemp(In, P);
}

// One body step.
void PartialVelocitiesDirect(int32_t k, int32_t p, int32_t j, const PolyMatrix& AP,
                             const PolyMatrix& M, const PolyVector& rRel, PolyVector& a,
                             PolyVector& e, std::vector<PolyVector>& Vk,
                             std::vector<PolyVector>& Wk, std::vector<PolyVector>& JointTrans,
                             std::vector<PolyVector>& JointRot) {
  const JointSRec& J = S.JointSRecs[size_t(j)];
  // Coordinates count from 1, so entry 0 stays unused. A coordinate off the body's path keeps its
  // empty vectors, which the dynamics skip as zero.
  Vk.assign(size_t(S.DofCount) + 1, PolyVector{});
  Wk.assign(size_t(S.DofCount) + 1, PolyVector{});
  // MatTVec with a body's matrix turns that body's axes into global ones, MatVec does the reverse.
  // rg is thus the arm from the parent's origin to this body's origin in global axes.
  const PolyVector rg = MatTVec(AP, rRel);
  std::ofstream BOut = CreateTempFile(W.BFiles[size_t(k)]);
  std::ofstream DOut = CreateTempFile(W.DFiles[size_t(k)]);
  std::ifstream BIn, DIn;
  if (p > 0) {
    BIn = OpenTempFile(W.BFiles[size_t(p)]);
    DIn = OpenTempFile(W.DFiles[size_t(p)]);
  }
  // Only nonlinear models carry the predictor terms of the second derivatives in a and e.
  const bool Predict = !S.LinearModel;
  auto Coordinate = [&](int32_t g) {
    if (g < 1 || g > S.DofCount)
      throw ESynthesisError(BodyName(k) + ": coordinate " + std::to_string(g) +
                            " lies outside the model's coordinates");
    return size_t(g);
  };
  // Joints are visited in ascending number, and the parent's files were written in that same
  // order, so they can be read straight through. With parent joints 1 and 3 and own joint 2, the
  // loop reads joint 1, inserts joint 2, then reads joint 3. Changing the order here would pair
  // vectors with the wrong records.
  for (int32_t l = 1; l <= S.JointCount; ++l) {
    if (l == j) {
      const int32_t n = std::max(J.CoordCount, 0);
      TJointPartials P;
      ReadRelativePartials(n, P);
      std::error_code Ec;
      // The overload with an error code keeps a failed delete from raising an exception.
      std::filesystem::remove(W.RelFile(), Ec);
      for (int32_t m = 0; m < n; ++m) {
        // The joint's coordinates follow its offset: with CoordOffset 4 the first one (m = 0) is
        // number 5.
        const size_t g = Coordinate(J.CoordOffset + m + 1);
        PolyVector T = MatTVec(AP, P.Y[size_t(m)]);
        WriteNumberLine(BOut, int32_t(g));
        if (Predict)
          for (size_t i = 0; i < 3; ++i) {
            // The translational part goes to a in global axes, the rotational part to e in body
            // axes. This has to come before T and P.X are moved away below.
            AddTo(a[i], Mul(T[i], S.APredTerms[g]));
            PolyCollectFactors(a[i]);
            AddTo(e[i], Mul(P.X[size_t(m)][i], S.APredTerms[g]));
            PolyCollectFactors(e[i]);
          }
        Vk[g] = std::move(T);
        Wk[g] = std::move(P.X[size_t(m)]);
        Collect(Vk[g]);
        Collect(Wk[g]);
        WriteVector(DOut, Vk[g]);
        WriteVector(BOut, Wk[g]);
        // Computed afresh because T has been moved into Vk.
        JointTrans.push_back(MatTVec(AP, P.Y[size_t(m)]));
        JointRot.push_back(Copy(Wk[g]));
      }
    } else if (S.BodyPath[size_t(k)][size_t(l)] > 0) {
      if (p <= 0) throw ESynthesisError(BodyName(k) + ": its path names joints beyond the base");
      const int32_t n = S.BodyPath[size_t(k)][size_t(l)];
      for (int32_t m = 0; m < n; ++m) {
        // Only the B file carries coordinate numbers. The D file is read in step with it, one
        // vector per number, so both files must hold their records in the same order.
        const int32_t Number = ReadNumberLine(BIn, W.BFiles[size_t(p)]);
        const size_t g = Coordinate(Number);
        WriteNumberLine(BOut, Number);
        PolyVector wl, ul;
        ReadVector(BIn, wl);
        ReadVector(DIn, ul);
        // The parent's origin velocity plus the velocity caused by the parent's rotation about it;
        // wl is in the parent's axes and is turned to global axes first.
        Vk[g] = Sum(ul, Cross(MatTVec(AP, wl), rg));
        Wk[g] = MatVec(M, wl);
        Reduce(Vk[g]);
        Reduce(Wk[g]);
        Collect(Vk[g]);
        Collect(Wk[g]);
        WriteVector(DOut, Vk[g]);
        WriteVector(BOut, Wk[g]);
      }
    }
  }
  CheckWritten(BOut, W.BFiles[size_t(k)]);
  CheckWritten(DOut, W.DFiles[size_t(k)]);
}

}  // namespace

const TSyntSubsystem& SubsystemFrameOf(TBasicElement* Element, const std::string& Owner) {
  if (S.SyntSubsystems.empty()) throw ESynthesisError(Owner + ": no placement of the model");
  TBasicElement* Up = Element != nullptr ? Element->GetOwner() : nullptr;
  // A null element, an element without owner and one owned directly by the synthesised model all
  // get the first, root entry.
  if (Up == nullptr || Up == S.CurrentModel) return *S.SyntSubsystems.front();
  for (const auto& Sub : S.SyntSubsystems)
    if (Sub->Model != nullptr && static_cast<TBasicElement*>(Sub->Model) == Up) return *Sub;
  throw ESynthesisError(Owner + ": the sub-model that holds it has no placement");
}

void BodyKinematicsDirect(int32_t k) {
  // Checks, the parent first, the joint's relative kinematics.
  int32_t j = 0, p = 0;
  TRelativeKinematics K;
  // The function passes itself along so that the parent can be processed by the same routine. When
  // the call returns false, this body is left without further work.
  if (!StartTreeBody(k, BodyKinematicsDirect, true, j, p, K)) return;

  // Parent state.
  PolyMatrix AP, A;
  PolyVector rP, vP, wP, eP, aP;
  BodyFrame(k, p, K, AP, rP, vP, wP, A);
  // For a body on the base eP and aP stay empty, which counts as zero.
  if (p > 0) {
    const TSBody& P = *S.SyntBodies[size_t(p)];
    eP = Copy(P.AngularAcceleration);
    aP = Copy(P.Acceleration);
  }
  PolyVector r = Sum(rP, MatTVec(AP, K.r));
  // r is formed before this switch. Order 1 then covers velocities and accelerations;
  // BodyDynamicsDirect changes it again for the mass terms, and 2 is set at the end.
  SetOrder(1);
  PolyVector w, e;
  if (p > 0) {
    const PolyVector MwP = MatVec(K.M, wP);
    w = Sum(MwP, K.w);
    Reduce(w);
    // In body axes: the parent's angular acceleration, the cross product that comes from
    // differentiating in the turning body frame, and the joint's own part.
    PolyVector Sum1 = Sum(MatVec(K.M, eP), Cross(MwP, K.w));
    e = Sum(Sum1, K.er);
    Reduce(e);
    Collect(e);
  } else {
    w = Copy(K.w);
    e = Copy(K.er);
  }
  PolyVector v = Sum(vP, MatTVec(AP, Sum(K.v, Cross(wP, K.r))));
  // Terms in the parent's axes: relative acceleration, tangential part eP x r, centripetal part wP
  // x (wP x r) and Coriolis part 2 wP x v. The sum is turned to global axes once.
  PolyVector Rest = Sum(K.ar, Cross(eP, K.r));
  AddTo(Rest, Cross(wP, Cross(wP, K.r)));
  AddTo(Rest, Scaled(Cross(wP, K.v), 2.0));
  PolyVector a = Sum(aP, MatTVec(AP, Rest));

  std::vector<PolyVector> Vk, Wk, JointTrans, JointRot;
  // Also adds the predictor terms to a and e, so it has to run before both are stored and before
  // the dynamics use them.
  PartialVelocitiesDirect(k, p, j, AP, K.M, K.r, a, e, Vk, Wk, JointTrans, JointRot);
  // The joint's partial axes: the velocity of the body point at the global
  // origin and the angular velocity (global axes) per unit coordinate rate.
  if (j - 1 < int32_t(S.SyntJoints.size()) && S.SyntJoints[size_t(j - 1)]) {
    tSyntJoint& SJ = *S.SyntJoints[size_t(j - 1)];
    SJ.TranslationalAxes.clear();
    SJ.RotationalAxes.clear();
    for (size_t m = 0; m < JointTrans.size(); ++m) {
      PolyVector G = MatTVec(A, JointRot[m]);
      // The point at the global origin lies at -r from the body's origin, which gives r x G. For r
      // = (2, 0, 0) and a unit turn about z this adds (0, -2, 0).
      PolyVector U = Sum(JointTrans[m], Cross(r, G));
      Collect(U);
      Collect(G);
      SJ.TranslationalAxes.push_back(std::move(U));
      SJ.RotationalAxes.push_back(std::move(G));
    }
  }

  // Store.
  Collect(r);
  Collect(v);
  Collect(w);
  Collect(e);
  Collect(a);
  TSBody& B = *S.SyntBodies[size_t(k)];
  B.Rotation = Copy(A);
  B.Position = Copy(r);
  B.Velocity = Copy(v);
  B.AngularVelocity = Copy(w);
  B.AngularAcceleration = Copy(e);
  // Stored before the dynamics call, because that call turns a into the acceleration of the centre
  // of mass, while the children need the one of the body's origin.
  B.Acceleration = Copy(a);
  BodyDynamicsDirect(k, a, e, v, w, A, Vk, Wk);
  SetOrder(2);
}

void BodyDynamicsDirect(int32_t k, PolyVector& a, const PolyVector& e, const PolyVector& /*v*/,
                        const PolyVector& w, const PolyMatrix& A, const std::vector<PolyVector>& Vk,
                        const std::vector<PolyVector>& Wk) {
  SetOrder(1);
  TSBody& B = *S.SyntBodies[size_t(k)];
  const PolyVector& rho = B.Center;
  // Centre-of-mass acceleration.
  PolyVector Arm = Sum(Cross(e, rho), Cross(w, Cross(w, rho)));
  AddTo(a, MatTVec(A, Arm));
  Reduce(a);
  Collect(a);
  const int32_t N = S.DofCount;
  B.PartialVelocities.assign(size_t(N) + 1, PolyVector{});
  for (int32_t g = 1; g <= N; ++g) {
    if (IsZero(Vk[size_t(g)]) && IsZero(Wk[size_t(g)])) continue;
    // Shifts the partial velocity from the body's origin to its centre of mass; the cross product
    // is in body axes and is turned to global ones.
    PolyVector U = Sum(Vk[size_t(g)], MatTVec(A, Cross(Wk[size_t(g)], rho)));
    Reduce(U);
    Collect(U);
    B.PartialVelocities[size_t(g)] = std::move(U);
  }
  // The body's inertia constants are collected once: each product of
  // identifiers (0.0833*m*l*l) becomes one intermediate that every force and
  // mass-matrix term of the body reads instead of repeating the product.
  PolyMatrix J = InertiaMatrix(B);
  Collect(J);
  Poly Mass = PolyCopy(B.Mass);
  PolyCollectFactors(Mass);
  // F is mass times acceleration in global axes, Mo is J e + w x (J w) in body axes. Both enter
  // the force column with a positive sign; applied forces are subtracted from it later.
  PolyVector F = Times(a, Mass);
  PolyVector Jw = MatVec(J, w);
  PolyVector Mo = Sum(MatVec(J, e), Cross(w, Jw));
  Reduce(Mo);
  Collect(Mo);
  Collect(F);
  const std::array<Poly, 27>* Added = S.AddedMass.size() > size_t(k) && S.AddedMass[size_t(k)]
                                          ? S.AddedMass[size_t(k)].get()
                                          : nullptr;
  PolyMatrix X1, X2, A12, A22;
  // The blocks are in body axes: A11 couples translations, A22 rotations, and A12 couples both,
  // its transpose serving as the fourth block. Hence a is first turned to body axes as b.
  if (Added != nullptr) {
    const PolyMatrix A11 = Block(*Added, 0);
    A12 = Block(*Added, 9);
    A22 = Block(*Added, 18);
    const PolyVector b = MatVec(A, a);
    AddTo(F, MatTVec(A, Sum(MatVec(A11, b), MatVec(A12, e))));
    AddTo(Mo, Sum(MatTVec(A12, b), MatVec(A22, e)));
    Reduce(F);
    Reduce(Mo);
    Collect(F);
    Collect(Mo);
    // Turned once for the body, so that the global partial velocities can be multiplied in
    // directly for each coordinate pair.
    X1 = MatProduct(Transposed(A), MatProduct(A11, A));
    X2 = MatProduct(Transposed(A), A12);
    Collect(X1);
    Collect(X2);
  }
  for (int32_t i = 1; i <= N; ++i) {
    const PolyVector& Ui = B.PartialVelocities[size_t(i)];
    const PolyVector& Wi = Wk[size_t(i)];
    if (IsZero(Ui) && IsZero(Wi)) continue;
    Poly Term = Dot(Ui, F);
    AddTo(Term, Dot(Wi, Mo));
    AddCollected(W.SyntForceColumn[size_t(i)], std::move(Term));
    // The mass-matrix products are formed at order 0. Order 1 is set again after the inner loop,
    // since the next row's force term relies on it.
    SetOrder(0);
    const PolyVector mUi = Times(Ui, Mass);
    const PolyVector JWi = MatVec(J, Wi);
    PolyVector X1Ui, X2TUi, AA12Wi, A22Wi;
    if (Added != nullptr) {
      X1Ui = MatVec(X1, Ui);
      X2TUi = MatTVec(X2, Ui);
      AA12Wi = MatTVec(A, MatVec(A12, Wi));
      A22Wi = MatVec(A22, Wi);
    }
    // Only one triangle is filled, with the smaller index first: i = 3 adds to entries [1][3],
    // [2][3] and [3][3].
    for (int32_t j = 1; j <= i; ++j) {
      const PolyVector& Uj = B.PartialVelocities[size_t(j)];
      const PolyVector& Wj = Wk[size_t(j)];
      if (IsZero(Uj) && IsZero(Wj)) continue;
      Poly Entry = Dot(mUi, Uj);
      AddTo(Entry, Dot(JWi, Wj));
      if (Added != nullptr) {
        AddTo(Entry, Dot(X1Ui, Uj));
        AddTo(Entry, Dot(X2TUi, Wj));
        AddTo(Entry, Dot(AA12Wi, Uj));
        AddTo(Entry, Dot(A22Wi, Wj));
      }
      // The entry gathers the terms of every body and is collected once
      // in the mass-matrix pass: the bodies' inertia constants merge and the
      // mass factors are shared instead of being applied body by body.
      Reduce(Entry);
      AddTo(W.SyntMassMatrix[size_t(j)][size_t(i)], std::move(Entry));
    }
    SetOrder(1);
  }
}

void BodyForceSummary(int32_t k, PolyVector& Force, PolyVector& Moment) {
  if (k < 1 || k > S.BodyCount)
    throw ESynthesisError("Body " + std::to_string(k) + " does not exist");
  TSBody& B = *S.SyntBodies[size_t(k)];
  // Gravity once per body and run, however often the summary is asked for.
  const bool GravityDue = size_t(k) >= W.GravityAdded.size() || !W.GravityAdded[size_t(k)];
  if (size_t(k) < W.GravityAdded.size()) W.GravityAdded[size_t(k)] = 1;
  if (GravityDue && S.CurrentModel != nullptr && !S.CurrentModel->AutoGravity) {
    PolyVector Fg;
    for (size_t i = 0; i < 3; ++i) {
      Poly G = PolyCopy(S.GravityVector[i]);
      // A gravity vector of (0, 0, -1) and a mass of 2 give a force of -19.62 along z.
      PolyScale(G, GravityAcceleration);
      Fg[i] = Mul(G, B.Mass);
    }
    AddTo(B.Force, Copy(Fg));
    PolyVector c = Cross(B.Center, MatVec(B.Rotation, Fg));
    AddTo(B.Moment, std::move(c));
  }
  if (S.SynthesisMethod != 1) {
    Force = Copy(B.Force);
    Moment = Copy(B.Moment);
    PolyVector c = Cross(B.Center, MatVec(B.Rotation, Force));
    Reduce(c);
    // The accumulator holds the moment about the body's origin. Taking off Center x F moves it to
    // the centre of mass, which also cancels the gravity moment added above. Method 1 leaves Force
    // and Moment untouched.
    AddTo(Moment, Scaled(std::move(c), -1.0));
    Collect(Force);
    Collect(Moment);
  }
  // Done after the copies above, so the returned totals do not contain the joint forces. The
  // sources are emptied so that a second call adds nothing twice.
  if (size_t(k) < W.BodyJointForces.size()) {
    AddTo(B.Force, std::move(W.BodyJointForces[size_t(k)]));
    AddTo(B.Moment, std::move(W.BodyJointMoments[size_t(k)]));
    W.BodyJointForces[size_t(k)] = PolyVector{};
    W.BodyJointMoments[size_t(k)] = PolyVector{};
  }
  Collect(B.Force);
  Collect(B.Moment);
}

void BipolarForceKinematics() {
  for (BiFrcSRec& Rec : S.BiForces) {
    if (Rec.ForceSymbol.IsNil() || Rec.NoSecondPoint) continue;
    const std::string Owner =
        "bipolar force \"" +
        (Rec.Element != nullptr ? S.CurrentModel->FullName(Rec.Element, false) : std::string()) +
        "\"";
    const int32_t Body[2] = {Rec.Body1, Rec.Body2};
    const PolyVector* Point[2] = {&Rec.Point1, &Rec.Point2};
    PolyVector Arm[2], At[2];
    for (int32_t End = 0; End < 2; ++End) {
      const int32_t b = Body[End];
      if (b < 0 || b > S.BodyCount) throw ESynthesisError(Owner + ": an end has no body");
      PolyMatrix R;
      PolyVector x;
      // Body 0 is the base: the end point is then given in the frame of the sub-model that owns
      // the element.
      if (b == 0) {
        const TSyntSubsystem& Frame = SubsystemFrameOf(Rec.Element, Owner);
        R = Copy(Frame.Rotation);
        x = Copy(Frame.Position);
      } else {
        R = Copy(S.SyntBodies[size_t(b)]->Rotation);
        x = Copy(S.SyntBodies[size_t(b)]->Position);
      }
      Arm[End] = MatTVec(R, *Point[End]);
      Collect(Arm[End]);
      At[End] = Sum(Arm[End], x);
    }
    PolyVector d = Sum(At[1], Scaled(Copy(At[0]), -1.0));
    Collect(d);
    // d is not normalised, so the symbol acts as force per unit length. For d = (0, 0, 2) and
    // symbol f the second body gets (0, 0, 2f) and the first the opposite.
    PolyVector F2 = Times(d, Rec.ForceSymbol);
    Collect(F2);
    // Braced initialisers are evaluated from left to right, so the copy is taken before F2 is
    // moved.
    PolyVector Fs[2] = {Scaled(Copy(F2), -1.0), std::move(F2)};
    for (int32_t End = 0; End < 2; ++End) {
      const int32_t b = Body[End];
      if (b == 0) continue;
      TSBody& B = *S.SyntBodies[size_t(b)];
      PolyVector Mk = MatVec(B.Rotation, Cross(Arm[End], Fs[End]));
      Collect(Mk);
      AddTo(B.Force, Copy(Fs[End]));
      AddTo(B.Moment, std::move(Mk));
    }
  }
}

void GeneralizedForces() {
  for (auto& Pair : S.ForcePairs) CollectForcePairFactors(*Pair);
  // Here the summary is called only for its effect on the accumulators; F and M are dropped.
  if (S.SynthesisMethod == 1) {
    for (int32_t k = 1; k <= S.BodyCount; ++k) {
      PolyVector F, M;
      BodyForceSummary(k, F, M);
    }
    return;
  }
  for (int32_t k = 1; k <= S.BodyCount; ++k) {
    PolyVector F, M;
    BodyForceSummary(k, F, M);
    F = Scaled(std::move(F), -1.0);
    M = Scaled(std::move(M), -1.0);
    // The partial angular velocities of the body, by coordinate number.
    std::vector<PolyVector> Wg(size_t(S.DofCount) + 1);
    // Tells a record that was read as zero from one that is absent, which raises an error below.
    std::vector<char> Found(size_t(S.DofCount) + 1, 0);
    bool Any = false;
    for (int32_t l = 1; l <= S.JointCount; ++l) Any = Any || S.BodyPath[size_t(k)][size_t(l)] > 0;
    if (Any) {
      std::ifstream In = OpenTempFile(W.BFiles[size_t(k)]);
      for (;;) {
        // The end of file only shows after a read attempt, so peek tests for it before the next
        // record is started.
        In.peek();
        if (In.eof()) break;
        const int32_t g = ReadNumberLine(In, W.BFiles[size_t(k)]);
        if (g < 1 || g > S.DofCount)
          throw ESynthesisError(93818, {std::to_string(g), W.BFiles[size_t(k)].string()});
        ReadVector(In, Wg[size_t(g)]);
        Found[size_t(g)] = 1;
      }
    }
    const TSBody& B = *S.SyntBodies[size_t(k)];
    for (int32_t l = 1; l <= S.JointCount; ++l) {
      const int32_t n = S.BodyPath[size_t(k)][size_t(l)];
      for (int32_t m = 1; m <= n; ++m) {
        const int32_t g = S.JointSRecs[size_t(l)].CoordOffset + m;
        if (g < 1 || g > S.DofCount || !Found[size_t(g)])
          throw ESynthesisError(93819, {std::to_string(g), W.BFiles[size_t(k)].string()});
        // The partial velocities are those of the centre of mass, so the moment has to refer to
        // that point too, as BodyForceSummary delivers it.
        Poly s = Dot(B.PartialVelocities[size_t(g)], F);
        AddTo(s, Dot(Wg[size_t(g)], M));
        Reduce(s);
        Poly& Column = W.SyntForceColumn[size_t(g)];
        AddTo(s, std::move(Column));
        if (size_t(g) < W.JointCoordinateForces.size())
          AddTo(s, std::move(W.JointCoordinateForces[size_t(g)]));
        Column = std::move(s);
        // Emptied after use, because several bodies can share the coordinate and its joint force
        // must enter once. Unlike F and M it is not negated.
        if (size_t(g) < W.JointCoordinateForces.size()) W.JointCoordinateForces[size_t(g)] = Poly{};
      }
    }
  }
}
