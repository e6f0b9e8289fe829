/*
 * Turns the force elements and joint force laws of a model into symbolic loads on its bodies, as
 * polynomials. CollectForcePairs and LinearForceKinematics each loop over a list of elements,
 * bring the loads to the body origins and add them to the bodies' Force (global axes) and Moment
 * (body axes), or queue force pairs. TJointForceWalk instead gathers the loads of one joint link
 * by link through Translation, Rotation and Turn, and Finish then balances and distributes them.
 * All of them work on the shared SynthesisState and SynthesisWork, so the bodies' rotations and
 * positions must be in place first.
 */
#include "input/synthesis/ForceSynthesis.h"

#include <filesystem>
#include <fstream>

#include "elementbase/BasicElement.h"
#include "input/synthesis/DirectMethod.h"
#include "input/synthesis/KinematicsOps.h"
#include "input/synthesis/PolyStatements.h"
#include "input/synthesis/SynthesisError.h"
#include "input/synthesis/SynthesisModel.h"
#include "input/synthesis/SynthesisWork.h"
#include "model/Joints.h"
#include "model/VXObject.h"

using namespace synt;

namespace {

TSynthesisState& S = SynthesisState;
TSynthesisWork& W = SynthesisWork;

// The name of element I (0-based) of a list of the model, for messages.
std::string ElementOwner(const char* What, int32_t Kind, size_t I) {
  std::string Name;
  if (S.CurrentModel != nullptr)
    if (auto* E =
            dynamic_cast<TBasicElement*>(S.CurrentModel->ElementByIndex(int32_t(I), Kind, false)))
      Name = S.CurrentModel->FullName(E, false);
  // Falls back to the one-based position, so I = 0 without a name gives "1" in the message.
  if (Name.empty()) Name = std::to_string(I + 1);
  return std::string(What) + " \"" + Name + "\"";
}

// The truncation order for the time of one step, Order during it and After
// once it ends (also when it ends by an error).
class TOrderGuard {
 public:
  TOrderGuard(bool Active, int32_t Order, int32_t After) : FActive(Active), FAfter(After) {
    // The previous order is not saved; the destructor sets the fixed value After instead.
    if (FActive) PolyState().TruncationOrder = Order;
  }
  ~TOrderGuard() {
    if (FActive) PolyState().TruncationOrder = FAfter;
  }

 private:
  bool FActive;
  int32_t FAfter;
};

void ReduceAll(PolyVector& V) {
  for (Poly& P : V) PolyReduceCosSquares(P);
}

// Collected outside linear mode, truncated to first order in it.
void Settle(PolyVector& V) {
  if (S.Engine.LinearMode)
    for (Poly& P : V) PolyTruncate(P, 1);
  else
    Collect(V);
}

PolyVector Negated(const PolyVector& V) { return Scaled(Copy(V), -1.0); }

// The placement of model object M (the root for nullptr or the model itself).
const TSyntSubsystem& FrameOfModel(TVXSimpleObject* M, const std::string& Owner) {
  if (S.SyntSubsystems.empty()) throw ESynthesisError(Owner + ": no placement of the model");
  if (M == nullptr || M == S.CurrentModel) return *S.SyntSubsystems.front();
  for (const auto& Sub : S.SyntSubsystems)
    if (Sub->Model == M) return *Sub;
  // A model without a placement of its own gets the root's placement, not an error.
  return *S.SyntSubsystems.front();
}

}  // namespace

int32_t CheckedBodyIndex(int32_t Index, bool OutsideAllowed, const std::string& Owner) {
  // Both limits are tested because callers use the result directly as an index into SyntBodies.
  if (Index >= 0 && Index <= S.BodyCount && size_t(Index) < S.SyntBodies.size()) return Index;
  if (OutsideAllowed && Index == BodyCode::External) return Index;
  if (Index == BodyCode::None || Index == BodyCode::External)
    throw ESynthesisError(Owner + ": a body of the element is missing");
  throw ESynthesisError(Owner + ": body number " + std::to_string(Index) +
                        " lies outside the bodies of the model");
}

void CollectForcePairs() {
  const bool Linear = S.Engine.LinearMode;
  // Lives to the end of the function, so order 1 covers the whole loop and order 2 is set even
  // when a body check throws.
  TOrderGuard Order(Linear, 1, 2);
  for (size_t n = 0; n < S.VecForces.size(); ++n) {
    VecFrcSRec& Rec = S.VecForces[n];
    const std::string Owner = ElementOwner("generalized force", ElementKind::GeneralizedForces, n);
    const bool Second = !Rec.NoSecondBody;
    const int32_t Body[2] = {CheckedBodyIndex(Rec.Body1, false, Owner),
                             Second ? CheckedBodyIndex(Rec.Body2, false, Owner) : 0};
    // Without a reference body, Ref is 0 and the components are taken as they stand, without a
    // rotation.
    const int32_t Ref =
        Rec.ReferenceBody == BodyCode::None ? 0 : CheckedBodyIndex(Rec.ReferenceBody, false, Owner);
    const int32_t PointBody = CheckedBodyIndex(Rec.PointBody, false, Owner);
    PolyVector F, T;
    if (Ref > 0) {
      const PolyMatrix A = Copy(S.SyntBodies[size_t(Ref)]->Rotation);
      F = MatTVec(A, Rec.Force);
      T = MatTVec(A, Rec.Torque);
    } else {
      F = Copy(Rec.Force);
      T = Copy(Rec.Torque);
    }
    // P is the application point in global axes, still measured from the origin of PointBody.
    const PolyVector P = PointBody != 0
                             ? MatTVec(S.SyntBodies[size_t(PointBody)]->Rotation, Rec.Point)
                             : Copy(Rec.Point);
    for (int32_t k = 0; k < (Second ? 2 : 1); ++k) {
      // A one-body element on body 0 is queued with its components unchanged: no rotation and no
      // moment of the force about an origin.
      if (!Second && Body[0] == 0) {
        S.ForcePairs.push_back(std::make_unique<TForcePair>(Rec.Force, Rec.Torque));
        continue;
      }
      const int32_t b = Body[k];
      // Body 0 has no accumulator to load, so its side of a two-body element is dropped.
      if (b <= 0) continue;
      const bool Reaction = Second && b != PointBody;
      PolyVector Fk = Copy(F), Tk = Copy(T);
      PolyVector r;
      if (Reaction) {
        Fk = Scaled(std::move(Fk), -1.0);
        Tk = Scaled(std::move(Tk), -1.0);
        // Lever arm from b's origin to the application point. Along one axis, with PointBody at 5,
        // P = 1 and b at 2, r = 1 + 5 - 2 = 4.
        r = Sum(P, S.SyntBodies[size_t(PointBody)]->Position);
        AddTo(r, Negated(S.SyntBodies[size_t(b)]->Position));
      } else {
        r = Copy(P);
      }
      AddTo(Tk, Cross(r, Fk));
      // Only the moment goes into body axes; the force stays in global axes, as the accumulators
      // expect.
      Tk = MatVec(S.SyntBodies[size_t(b)]->Rotation, Tk);
      ReduceAll(Fk);
      ReduceAll(Tk);
      if (!Second) {
        S.ForcePairs.push_back(std::make_unique<TForcePair>(Fk, Tk));
      } else {
        TSBody& B = *S.SyntBodies[size_t(b)];
        AddTo(B.Force, std::move(Fk));
        AddTo(B.Moment, std::move(Tk));
      }
    }
  }
}

void LinearForceKinematics() {
  const bool Linear = S.Engine.LinearMode;
  for (size_t n = 0; n < S.LinForces.size(); ++n) {
    LinFrcSRec& Rec = S.LinForces[n];
    if (Rec.SecondOutside || (Rec.Kind != 0 && Rec.Kind != 1) || Rec.Bilinear) continue;
    const std::string Owner = ElementOwner("linear force", ElementKind::LinearForces, n);
    const int32_t a = CheckedBodyIndex(Rec.Body1, false, Owner);
    const int32_t b = CheckedBodyIndex(Rec.Body2, false, Owner);
    PolyVector F = Copy(Rec.Preload), M = Copy(Rec.PreloadTorque);
    // Hands out copies, so truncating them leaves the stored placement of the body intact. Body 0
    // stands for the base of the element's own model, which may be a placed subsystem.
    auto Frame = [&](int32_t k, PolyMatrix& A, PolyVector& x) {
      if (k == 0) {
        const TSyntSubsystem& Sub = FrameOfModel(Rec.Model, Owner);
        A = Copy(Sub.Rotation);
        x = Copy(Sub.Position);
      } else {
        A = Copy(S.SyntBodies[size_t(k)]->Rotation);
        x = Copy(S.SyntBodies[size_t(k)]->Position);
      }
      if (S.CutEquationCount != 0) {
        for (Poly& P : A) PolyTruncate(P, 1);
        for (Poly& P : x) PolyTruncate(P, 1);
      }
    };
    PolyMatrix Aa, Ab;
    PolyVector xa, xb;
    Frame(a, Aa, xa);
    Frame(b, Ab, xb);
    // D maps body a components to body b components.
    PolyMatrix D;
    // D = Ab * Aa^T: entry (i, k) multiplies row i of Ab by row k of Aa, so D[5] takes row 1 of Ab
    // and row 2 of Aa.
    for (size_t i = 0; i < 3; ++i)
      for (size_t k = 0; k < 3; ++k) {
        Poly Entry;
        for (size_t l = 0; l < 3; ++l) AddTo(Entry, Mul(Ab[3 * i + l], Aa[3 * k + l]));
        PolyReduceCosSquares(Entry);
        D[3 * i + k] = std::move(Entry);
      }
    const PolyVector w = MatTVec(D, Rec.Point2);
    // Position of the second point seen from a's origin, in a's axes; w is its offset from b's
    // origin in the same axes.
    PolyVector rho = Sum(MatVec(Aa, Sum(xb, Negated(xa))), w);
    ReduceAll(rho);
    if (!Linear) Collect(rho);
    PolyVector delta, theta;
    // Kind 0 takes delta and theta from the relative position, kind 1 from the relative velocity;
    // the law below is the same for both.
    if (Rec.Kind == 0) {
      if (Linear) {
        // In linear mode the deflection is rho less its own zero-state part, so Point2InBody1 is
        // not used here.
        delta = Copy(rho);
        for (size_t i = 0; i < 3; ++i) {
          Poly Zero = PolyZeroStatePart(rho[i]);
          PolyScale(Zero, -1.0);
          AddTo(delta[i], std::move(Zero));
        }
      } else {
        delta = Sum(rho, Negated(Rec.Point2InBody1));
        Collect(delta);
      }
      // E = R0^T D; the small rotation vector of its skew part.
      PolyMatrix E;
      for (size_t i = 0; i < 3; ++i)
        for (size_t k = 0; k < 3; ++k) {
          Poly Entry;
          for (size_t l = 0; l < 3; ++l)
            AddTo(Entry, Mul(Rec.Orientation[3 * l + i], D[3 * l + k]));
          E[3 * i + k] = std::move(Entry);
        }
      auto Half = [&](size_t p, size_t q) {
        Poly X = PolyCopy(E[p]), Y = PolyCopy(E[q]);
        PolyScale(X, 0.5);
        PolyScale(Y, -0.5);
        AddTo(X, std::move(Y));
        return X;
      };
      // For a turn by angle q about the third axis E[1] = sin q and E[3] = -sin q, so the third
      // component is sin q, close to q only while q is small.
      theta = PolyVector{Half(5, 7), Half(6, 2), Half(1, 3)};
    } else {
      const TSBody& Ba = *S.SyntBodies[size_t(a)];
      const TSBody& Bb = *S.SyntBodies[size_t(b)];
      auto Truncated = [&](PolyVector V) {
        for (Poly& P : V) PolyTruncate(P, 1);
        if (!Linear) Collect(V);
        return V;
      };
      // Velocity of the second point in global axes: the body's velocity is global already, while
      // its angular velocity is in b's axes and needs Ab transposed.
      PolyVector Vb =
          Sum(Bb.Velocity, Truncated(MatTVec(Ab, Cross(Bb.AngularVelocity, Rec.Point2))));
      // Velocity, in a's axes, of the point fixed to a that coincides with the second point now.
      // Using rho as the arm keeps a common rigid motion of both bodies out of delta.
      PolyVector Va =
          Sum(Truncated(MatVec(Aa, Ba.Velocity)), Truncated(Cross(Ba.AngularVelocity, rho)));
      delta = Sum(Truncated(MatVec(Aa, Vb)), Negated(Va));
      theta = Sum(Truncated(MatTVec(D, Bb.AngularVelocity)), Negated(Ba.AngularVelocity));
      Reduce(delta);
      Reduce(theta);
    }
    // The law opposes the deflection. With one component, preload 5, stiffness 100 and delta 0.02,
    // F = 5 - 2 = 3. F and M act on b and are in a's axes.
    AddTo(F, Negated(Sum(MatVec(Rec.C[0], delta), MatVec(Rec.C[1], theta))));
    AddTo(M, Negated(Sum(MatVec(Rec.C[2], delta), MatVec(Rec.C[3], theta))));
    Settle(F);
    Settle(M);
    Rec.Moment = Copy(M);
    PolyVector Fg = MatTVec(Aa, F);
    // M acts at the second point, so each body adds the moment of F with its own arm: w from b's
    // origin, rho from a's origin with the sign reversed.
    PolyVector Mb = MatVec(D, Sum(M, Cross(w, F)));
    PolyVector Ma = Negated(Sum(M, Cross(rho, F)));
    PolyVector Fa = Negated(Fg);
    for (PolyVector* V : {&Fg, &Mb, &Ma, &Fa}) {
      // The cosine squares must be reduced first: after collection a polynomial is a single
      // reference and its cosines are no longer visible.
      ReduceAll(*V);
      Settle(*V);
    }
    // Copied before Fg and Fa are moved into the accumulators below. The record keeps the force on
    // a, or the one on b when b is body 0.
    Rec.Force = Copy(b == 0 ? Fg : Fa);
    if (!Linear) Collect(Rec.Force);
    if (a != 0) {
      TSBody& A = *S.SyntBodies[size_t(a)];
      AddTo(A.Force, std::move(Fa));
      AddTo(A.Moment, std::move(Ma));
      // The sum of two collected polynomials has several terms again, so the accumulator is
      // settled after each addition.
      Settle(A.Force);
      Settle(A.Moment);
    }
    if (b != 0) {
      TSBody& B = *S.SyntBodies[size_t(b)];
      AddTo(B.Force, std::move(Fg));
      AddTo(B.Moment, std::move(Mb));
      Settle(B.Force);
      Settle(B.Moment);
    }
  }
}

// ---------------------------------------------------------------------------
// Joint forces along a chain

TJointForceWalk::TJointForceWalk(int32_t JointIndex, int32_t Parent, int32_t Child,
                                 int32_t ConstraintMode, const std::string& Owner)
    : FJoint(JointIndex), FConstraint(ConstraintMode), FOwner(Owner) {
  // External (-1) is accepted here; Apply loads only indices above 0, so neither it nor body 0
  // receives anything there.
  FParent = CheckedBodyIndex(Parent, true, Owner);
  FChild = CheckedBodyIndex(Child, true, Owner);
}

void TJointForceWalk::Translation(ETSRec& E, const PolyMatrix& M, bool Rotated,
                                  const PolyVector& Arm) {
  if (E.JointForce.IsNil()) return;
  FTranslational = FAny = true;
  // The minus sign gives the force on the parent; Apply gives the child the opposite one.
  PolyVector f = Scaled(Times(E.Vector, E.JointForce), -1.0);
  if (Rotated) f = MatTVec(M, f);
  const JointSRec& J = S.JointSRecs[size_t(FJoint)];
  if (FConstraint != 0 || J.External) {
    // Work1 is the link's axis in base axes and Work2 the moment of a unit force along it about
    // the base origin.
    E.Work1 = Rotated ? MatTVec(M, E.Vector) : Copy(E.Vector);
    E.Work2 = Cross(Arm, E.Work1);
    ReduceAll(E.Work2);
  }
  // Must come before the next line, which moves f away.
  AddTo(Mp, Cross(Arm, f));
  AddTo(F, std::move(f));
}

void TJointForceWalk::Rotation(ETSRec& E, const PolyMatrix& M, bool Rotated) {
  if (E.JointForce.IsNil()) return;
  FAny = true;
  const JointSRec& J = S.JointSRecs[size_t(FJoint)];
  if (FConstraint != 0 || J.External) E.Work1 = Rotated ? MatTVec(M, E.Vector) : Copy(E.Vector);
  // T has the child's sign and the axes of the current frame, so Turn has to be called for every
  // later rotation.
  AddTo(T, Times(E.Vector, E.JointForce));
}

void TJointForceWalk::Turn(const PolyMatrix& Ek) {
  if (!IsZero(T)) T = MatVec(Ek, T);
}

bool JointForceWalkKinematicsOnly = false;

void TJointForceWalk::Finish(const PolyMatrix& R, const PolyVector& p) {
  if (JointForceWalkKinematicsOnly) return;
  if (FAny) {
    // T needs the moment from before Mp is changed. With R the identity, Mp = 3 and T = 2, the
    // results are 1 and -1; reading the new Mp would give T = 1.
    PolyVector Mp0 = Copy(Mp);
    AddTo(Mp, Negated(MatTVec(R, T)));
    AddTo(T, Negated(MatVec(R, Mp0)));
    ReduceAll(Mp);
    ReduceAll(T);
  }
  if (FTranslational) {
    // Moves the child's moment from the base origin to the child's origin: the force on the child
    // is -F, and shifting it by p adds p x F.
    AddTo(T, MatVec(R, Cross(p, F)));
    ReduceAll(T);
  }
  const JointSRec& J = S.JointSRecs[size_t(FJoint)];
  // Has to precede Apply, because it may clear FChild and so change which bodies Apply loads.
  if (J.External) WriteExternalBlock(R, p);
  if (FAny || J.External) Apply();
}

void TJointForceWalk::WriteExternalBlock(const PolyMatrix& R, const PolyVector& p) {
  const std::filesystem::path File = W.TempDir / "ExtFrc$.dat";
  std::error_code Ec;
  // Appended to; created only when it does not exist yet. Any other failure
  // is the run's input/output error, never a truncated file.
  const bool Exists = std::filesystem::exists(File, Ec);
  if (Ec) FileError(File, TextSyntCannotOpen, Ec.value());
  // Cleared so that an old error code is not reported as the reason if the open fails.
  errno = 0;
  std::ofstream Out(File, Exists ? std::ios::binary | std::ios::app : std::ios::binary);
  if (!Out)
    FileError(File, Exists ? TextSyntCannotAppend : TextSyntCannotCreate, errno != 0 ? errno : EIO);
  const JointSRec& J = S.JointSRecs[size_t(FJoint)];
  if (J.SecondFlag != 0) {
    for (const Poly& P : p) {
      Poly X = PolyCopy(P);
      PolyWriteTemp(Out, X);
    }
  } else {
    // The child's force and torque go into the file instead, so Apply must not add them to a body
    // as well.
    FChild = 0;
    PolyVector RF = Negated(MatVec(R, F));
    for (Poly& P : RF) PolyWriteTemp(Out, P);
    PolyVector Tc = Copy(T);
    for (Poly& P : Tc) PolyWriteTemp(Out, P);
  }
  CheckWritten(Out, File);
}

void TJointForceWalk::Apply() {
  const JointSRec& J = S.JointSRecs[size_t(FJoint)];
  if (size_t(FJoint) < W.JointForceVectors.size()) {
    W.JointForceVectors[size_t(FJoint)] = Copy(F);
    W.JointMomentVectors[size_t(FJoint)] = Copy(Mp);
  }
  // The force in global axes, for both sides: turned with the parent's
  // rotation, or the placement of the model that holds the joint when the
  // parent is its base.
  PolyVector Fg;
  if (FTranslational) {
    if (FParent > 0)
      Fg = MatTVec(S.SyntBodies[size_t(FParent)]->Rotation, F);
    else
      Fg = MatTVec(SubsystemFrameOf(J.Joint, FOwner).Rotation, F);
  }
  // Constraint and external joints bypass the separate joint-force sums in W.
  const bool Direct = FConstraint != 0 || J.External;
  if (FParent > 0) {
    if (J.External) {
      S.ForcePairs.push_back(std::make_unique<TForcePair>(Fg, Mp));
      // The child is not loaded on this path; the parent's load leaves as a force pair.
      return;
    }
    if (Direct) {
      TSBody& B = *S.SyntBodies[size_t(FParent)];
      AddTo(B.Force, Copy(Fg));
      AddTo(B.Moment, Copy(Mp));
    } else {
      if (FTranslational) AddTo(W.BodyJointForces[size_t(FParent)], Copy(Fg));
      AddTo(W.BodyJointMoments[size_t(FParent)], Copy(Mp));
    }
  }
  if (FChild > 0) {
    if (Direct) {
      TSBody& B = *S.SyntBodies[size_t(FChild)];
      AddTo(B.Force, Negated(Fg));
      // T is added without a sign change, since Finish already made it the moment on the child in
      // the child's axes.
      AddTo(B.Moment, Copy(T));
    } else {
      if (FTranslational) AddTo(W.BodyJointForces[size_t(FChild)], Negated(Fg));
      AddTo(W.BodyJointMoments[size_t(FChild)], Copy(T));
    }
  }
}
