/*
 * Derives the symbolic relative motion across a joint and stores its partial velocities in a
 * temporary file. A chain joint is walked link by link: translations gather in a run, rotations
 * multiply the matrix, and each moving link leaves a slot from which the chain rule then forms
 * velocities and acceleration rests. A joint with Euler parameters takes closed formulas instead.
 * Both use the same file, so ReadRelativePartials has to run before the next joint replaces it.
 */
#include "input/synthesis/RelativeKinematics.h"

#include "input/synthesis/ForceSynthesis.h"
#include "input/synthesis/KinematicsOps.h"
#include "input/synthesis/PolyStatements.h"
#include "input/synthesis/SynthesisError.h"
#include "input/synthesis/SynthesisModel.h"
#include "input/synthesis/SynthesisWork.h"
#include "model/Joints.h"
#include "model/SpecialJoints.h"

using namespace synt;

namespace {

TSynthesisState& S = SynthesisState;

// One moving link of a chain: a translation or rotation driven by a joint
// coordinate (kinds 1, 3) or by a time function (kinds 2, 4).
struct TSlot {
  int32_t Kind = 0;
  bool Plain = true;   // derivative by the position symbol (else by the angle)
  int32_t Symbol = 0;  // position symbol (translations, small rotations)
  int32_t Angle = 0;   // angle number (other rotations)
  Poly Rate;           // the slot's rate: a velocity symbol or a time derivative
  // X stays zero for translations. For kind 2 both stay zero, as that motion enters through the
  // direct time derivative.
  PolyVector X, Y;     // partial angular (child axes) and linear (parent axes) velocity
};

void SlotDerivative(const TSlot& Slot, const Poly& P, Poly& R) {
  if (Slot.Plain)
    PolyDerivative(P, Slot.Symbol, R);
  else
    PolyAngleDerivative(P, Slot.Angle, R);
}

PolyVector SlotDerivative(const TSlot& Slot, const PolyVector& V) {
  PolyVector R;
  for (size_t i = 0; i < 3; ++i) SlotDerivative(Slot, V[i], R[i]);
  return R;
}

PolyVector TimeDerivative(const PolyVector& V) {
  PolyVector R;
  for (size_t i = 0; i < 3; ++i) PolyDerivative(V[i], PolyState().TimeSymbol, R[i]);
  return R;
}

// The truncation order for the time of one step.
class TOrderScope {
 public:
  // After is a fixed value, not the order found on entry; the destructor sets it even when a step
  // throws.
  explicit TOrderScope(int32_t Order, int32_t After) : FAfter(After) {
    PolyState().TruncationOrder = Order;
  }
  ~TOrderScope() { PolyState().TruncationOrder = FAfter; }

 private:
  int32_t FAfter;
};

// The sign of the result tells the sort: positive is a position symbol, negative a negated angle
// number. Zero means unassigned and ends in the error.
int32_t CoordSymbol(int32_t n, const std::string& Owner) {
  if (n < 1 || n >= int32_t(S.CoordSymbols.size()) || S.CoordSymbols[size_t(n)] == 0)
    throw ESynthesisError(Owner + ": coordinate " + std::to_string(n) + " has no symbol");
  return S.CoordSymbols[size_t(n)];
}

std::string JointOwner(const JointSRec& J, int32_t JointIndex) {
  if (J.Joint != nullptr && S.CurrentModel != nullptr)
    return "joint \"" + S.CurrentModel->FullName(J.Joint, false) + "\"";
  return "joint " + std::to_string(JointIndex);
}

// The angular partial velocity of a rotation slot: with D = dM/dS and
// P = M D^T, X = (P32, P13, P21).
PolyVector AngularPartial(const PolyMatrix& M, const TSlot& Slot) {
  PolyMatrix D;
  for (size_t i = 0; i < 9; ++i) SlotDerivative(Slot, M[i], D[i]);
  // Row a of M times row b of D. For a turn about the third axis, Component(1, 0) multiplies (-S,
  // C, 0) by itself, S^2 + C^2 = 1, so X = (0, 0, 1).
  auto Component = [&](int32_t a, int32_t b) {
    Poly Sum;
    for (int32_t i = 0; i < 3; ++i) {
      Poly P = Mul(M[size_t(3 * a + i)], D[size_t(3 * b + i)]);
      Reduce(P);
      AddTo(Sum, std::move(P));
    }
    return Sum;
  };
  return PolyVector{Component(2, 1), Component(0, 2), Component(1, 0)};
}

void WriteRelFile(std::vector<TSlot>& Slots, bool (*Written)(const TSlot&)) {
  const std::filesystem::path File = SynthesisWork.RelFile();
  // The previous joint's file goes first: a reader never finds it again.
  std::error_code Ec;
  std::filesystem::remove(File, Ec);
  if (Ec) FileError(File, TextSyntCannotReplace, Ec.value());
  std::ofstream Out = CreateTempFile(File);
  for (TSlot& Slot : Slots) {
    if (!Written(Slot)) continue;
    // X and Y alternate by axis. ReadRelativePartials depends on this order, as the records carry
    // no labels.
    for (size_t k = 0; k < 3; ++k) {
      PolyWriteTemp(Out, Slot.X[k]);
      PolyWriteTemp(Out, Slot.Y[k]);
    }
  }
  CheckWritten(Out, File);
}

}  // namespace

void ChainRelativeKinematics(int32_t JointIndex, TRelativeKinematics& K, int32_t Parent,
                             int32_t Child, int32_t ConstraintMode) {
  JointSRec& J = S.JointSRecs[size_t(JointIndex)];
  const std::string Owner = JointOwner(J, JointIndex);
  TJointForceWalk Forces(JointIndex, Parent, Child, ConstraintMode, Owner);
  const int32_t T = S.T(), R = S.R();
  K = TRelativeKinematics{};
  K.M = Identity();
  bool Rotated = false, PointStored = false;
  PolyVector d;  // translation run, in the frame reached so far
  std::vector<TSlot> Slots;

  // d is in the axes of the frame reached so far, so it must go through M^T into parent axes
  // before the next rotation changes M. Until a rotation occurs, M is the identity and the product
  // is spared.
  auto Flush = [&] {
    if (IsZero(d)) return;
    AddTo(K.r, Rotated ? MatTVec(K.M, d) : std::move(d));
    d = PolyVector{};
  };
  // The first call wins: after a first moving translation has been added, before a first moving
  // rotation, or at the end of a chain without moving links.
  auto StorePoint = [&] {
    if (PointStored || !S.StoreJointPoints) return;
    PointStored = true;
    PolyVector P = Copy(K.r);
    if (!IsZero(d)) AddTo(P, Rotated ? MatTVec(K.M, d) : Copy(d));
    if (S.KinematicsFactors) Collect(P);
    J.JointPoint = std::move(P);
  };
  // The force is stored with its sign reversed; an empty one is copied too, and a coordinate
  // outside the list is passed over.
  auto ForceEntry = [&](const ETSRec& E) {
    std::vector<Poly>& F = SynthesisWork.JointCoordinateForces;
    if (E.Coordinate >= 1 && E.Coordinate < int32_t(F.size())) {
      F[size_t(E.Coordinate)] = PolyCopy(E.JointForce);
      PolyScale(F[size_t(E.Coordinate)], -1.0);
    }
  };

  for (ETSRec& E : J.Chain) {
    switch (E.Kind) {
      case 0:
        AddTo(d, Copy(E.Vector));
        break;
      case 1: {
        const int32_t q = CoordSymbol(E.Coordinate, Owner);
        if (q <= 0) throw ESynthesisError(Owner + ": a translation on an angle symbol");
        if (!E.JointForce.IsNil()) {
          // The arm is taken before the slide is added to d, so it ends at the point from which
          // the link moves.
          PolyVector Arm = Copy(K.r);
          if (!IsZero(d)) AddTo(Arm, Rotated ? MatTVec(K.M, d) : Copy(d));
          Forces.Translation(E, K.M, Rotated, Arm);
        }
        AddTo(d, Times(E.Vector, PolyMonomial(q, 1, 1.0)));
        TSlot Slot;
        Slot.Kind = 1;
        Slot.Symbol = q;
        // Rate symbols lie T + R above the position symbols: with T = 3 and R = 2, q = 2 has rate
        // symbol 7.
        Slot.Rate = PolyMonomial(q + T + R, 1, 1.0);
        Slots.push_back(std::move(Slot));
        ForceEntry(E);
        StorePoint();
        break;
      }
      case 2: {
        AddTo(d, Times(E.Vector, E.TimeValue));
        TSlot Slot;
        Slot.Kind = 2;
        Slots.push_back(std::move(Slot));
        StorePoint();
        break;
      }
      case 3:
      case 4:
      case 5: {
        Flush();
        // A copy, because RotationMatrix removes small terms from the axis it is given.
        PolyVector Axis = Copy(E.Vector);
        PolyMatrix Ek;
        if (E.Kind == 5) {
          RotationMatrix(0, 5, Axis, false, 0, Ek, E.Angle, Owner);
        } else {
          StorePoint();
          TSlot Slot;
          Slot.Kind = E.Kind;
          const int32_t s = CoordSymbol(E.Kind == 3 ? E.Coordinate : E.Aux, Owner);
          if (s > 0) {  // a small rotation of a linear model
            Slot.Plain = true;
            Slot.Symbol = s;
            RotationMatrix(s, 3, Axis, true, 0, Ek, 0.0, Owner);
          } else {
            Slot.Plain = false;
            Slot.Angle = -s;
            // s is the negated angle number, so T - s is T plus that number, and RotationMatrix
            // takes T off again. With T = 3 and R = 2, angle 1 gets rate symbol 2 * 3 + 2 + 1 = 9.
            RotationMatrix(T - s, E.Kind, Axis, false, 0, Ek, 0.0, Owner);
          }
          if (E.Kind == 3)
            Slot.Rate =
                s > 0 ? PolyMonomial(s + T + R, 1, 1.0) : PolyMonomial(2 * T + R - s, 1, 1.0);
          else
            Slot.Rate = PolyCopy(E.TimeDerivative1);
          Slots.push_back(std::move(Slot));
          if (E.Kind == 3) ForceEntry(E);
        }
        // Forces.Rotation gets M as it was before this turn. The new rotation then goes on the
        // left, because M maps parent components to child components.
        if (E.Kind == 3) Forces.Rotation(E, K.M, Rotated);
        Forces.Turn(Ek);
        MatMul(Ek, K.M, K.M);
        Rotated = true;
        break;
      }
      default:
        throw ESynthesisError(Owner + ": unknown transformation kind " + std::to_string(E.Kind));
    }
  }
  Flush();
  StorePoint();
  Forces.Finish(K.M, K.r);

  // Derivatives.
  {
    TOrderScope Order(1, 2);
    // Chain rule: dr/dt plus dr/dq times the rate of each slot. For r = L sin a with rate u this
    // gives v = L u cos a, and the second pass gives ar = -L u^2 sin a.
    K.v = TimeDerivative(K.r);
    for (TSlot& Slot : Slots) {
      if (Slot.Kind == 2) continue;
      Slot.Y = SlotDerivative(Slot, K.r);
      AddTo(K.v, Times(Slot.Y, Slot.Rate));
      if (Slot.Kind == 3 || Slot.Kind == 4) {
        Slot.X = AngularPartial(K.M, Slot);
        AddTo(K.w, Times(Slot.X, Slot.Rate));
      }
    }
    // Needs the loop above to be complete: v and w must hold the terms of all slots before they
    // are differentiated.
    K.ar = TimeDerivative(K.v);
    K.er = TimeDerivative(K.w);
    for (TSlot& Slot : Slots) {
      if (Slot.Kind == 2) continue;
      AddTo(K.ar, Times(SlotDerivative(Slot, K.v), Slot.Rate));
      AddTo(K.er, Times(SlotDerivative(Slot, K.w), Slot.Rate));
    }
    // Time-driven links took part in v and w but have no joint coordinate, so their partials are
    // not written.
    WriteRelFile(Slots, [](const TSlot& Slot) { return Slot.Kind == 1 || Slot.Kind == 3; });
  }
  Reduce(K.r);
  Reduce(K.v);
  Reduce(K.w);
  Reduce(K.ar);
  Reduce(K.er);
}

void QuaternionRelativeKinematics(int32_t JointIndex, TRelativeKinematics& K) {
  JointSRec& J = S.JointSRecs[size_t(JointIndex)];
  const std::string Owner = JointOwner(J, JointIndex);
  if (!J.Quaternion) throw ESynthesisError(Owner + ": the joint has no coordinates");
  const TQuaternionData& Q = *J.Quaternion;
  const int32_t T = S.T(), R = S.R();
  K = TRelativeKinematics{};
  const bool Reversed = J.Reversed != 0;
  // In a reversed joint the two points change places. a is negated because it leads from the joint
  // point back to the child origin.
  PolyVector b = Copy(Reversed ? Q.Point2 : Q.Point1);
  PolyVector a = Scaled(Copy(Reversed ? Q.Point1 : Q.Point2), -1.0);
  J.JointPoint = Copy(b);

  bool Free[3] = {true, true, true};
  if (J.Joint != nullptr)
    if (auto* F = dynamic_cast<TFictJoint*>(J.Joint->Data.get())) {
      Free[0] = F->FreeX;
      Free[1] = F->FreeY;
      Free[2] = F->FreeZ;
    }
  // Translations.
  PolyVector t, ut;
  std::vector<TSlot> Slots;
  int32_t m = 0;
  for (size_t i = 0; i < 3; ++i) {
    if (!Free[i]) continue;
    ++m;
    // Numbers run without gaps over the free axes. With X and Z free they take TransBase + 1 and +
    // 2, the Euler parameters + 3 to + 6, and the check below expects 6 coordinates.
    const int32_t s = J.TransBase + m;
    t[i] = PolyMonomial(s, 1, 1.0);
    ut[i] = PolyMonomial(s + T + R, 1, 1.0);
    TSlot Slot;
    Slot.Y[i] = PolyMonomial(0, 0, 1.0);
    Slots.push_back(std::move(Slot));
  }
  const int32_t QB = J.TransBase + m;
  if (QB + 4 != J.TransBase + std::max(J.CoordCount, 0))
    throw ESynthesisError(Owner + ": the coordinates do not match the free translations");
  Poly e[4], u[4];
  for (int32_t k = 0; k < 4; ++k) {
    e[k] = PolyMonomial(QB + 1 + k, 1, 1.0);
    u[k] = PolyMonomial(QB + 1 + k + T + R, 1, 1.0);
  }
  auto Term = [&](double c, const Poly& A, const Poly& B) {
    Poly P = Mul(A, B);
    PolyScale(P, c);
    return P;
  };
  // M = (1 - 2 |e|^2) I + 2 e e^T + 2 e0 K.
  Poly Square = Term(-2.0, e[1], e[1]);
  AddTo(Square, Term(-2.0, e[2], e[2]));
  AddTo(Square, Term(-2.0, e[3], e[3]));
  AddTo(Square, PolyMonomial(0, 0, 1.0));
  for (int32_t i = 0; i < 3; ++i)
    for (int32_t k = 0; k < 3; ++k) {
      Poly P = Term(2.0, e[i + 1], e[k + 1]);
      if (i == k) AddTo(P, PolyCopy(Square));
      K.M[size_t(3 * i + k)] = std::move(P);
    }
  // The terms in e0 carry the sense of rotation. For a quarter turn about the first axis, e0 = e1
  // = 0.7071, so M[5] = 1 and M[7] = -1.
  AddTo(K.M[1], Term(2.0, e[0], e[3]));
  AddTo(K.M[3], Term(-2.0, e[0], e[3]));
  AddTo(K.M[2], Term(-2.0, e[0], e[2]));
  AddTo(K.M[6], Term(2.0, e[0], e[2]));
  AddTo(K.M[5], Term(2.0, e[0], e[1]));
  AddTo(K.M[7], Term(-2.0, e[0], e[1]));
  // w = sum of X_m times the rate of e_m.
  auto V = [&](double c0, const Poly& p0, double c1, const Poly& p1, double c2, const Poly& p2) {
    PolyVector X;
    X[0] = Mul(p0, PolyMonomial(0, 0, c0));
    X[1] = Mul(p1, PolyMonomial(0, 0, c1));
    X[2] = Mul(p2, PolyMonomial(0, 0, c2));
    return X;
  };
  // At e = (1, 0, 0, 0) the sum reduces to w = 2 (u1, u2, u3), and u0 drops out.
  const PolyVector X[4] = {V(-2, e[1], -2, e[2], -2, e[3]), V(2, e[0], -2, e[3], 2, e[2]),
                           V(2, e[3], 2, e[0], -2, e[1]), V(-2, e[2], 2, e[1], 2, e[0])};
  for (int32_t k = 0; k < 4; ++k) AddTo(K.w, Times(X[k], u[k]));
  // Partials of the Euler parameters: the rows of _bQuaternion.
  for (int32_t k = 0; k < 4; ++k) {
    TSlot Slot;
    // The fourth parameter's slot stays empty, yet its zero records are written, so the file holds
    // one set per coordinate.
    if (k < 3) {
      for (size_t c = 0; c < 3; ++c) Slot.X[c] = PolyCopy(Q.BaseRotation[size_t(3 * k) + c]);
      Slot.Y = MatTVec(K.M, Cross(Slot.X, a));
    }
    Slots.push_back(std::move(Slot));
  }
  PolyVector Ma = MatTVec(K.M, a);
  K.r = Sum(Sum(b, t), Ma);
  K.v = Sum(ut, MatTVec(K.M, Cross(K.w, a)));
  K.er = Copy(Q.BaseVector);
  PolyVector wa = Cross(K.w, a);
  // Centripetal part w x (w x a) plus er x a, formed in child axes and then turned into parent
  // axes.
  K.ar = MatTVec(K.M, Sum(Cross(K.w, wa), Cross(Q.BaseVector, a)));
  Collect(K.M);
  Collect(K.r);
  Collect(K.v);
  Collect(K.ar);
  WriteRelFile(Slots, [](const TSlot&) { return true; });
}

void ReadRelativePartials(int32_t Count, TJointPartials& P) {
  const std::filesystem::path File = SynthesisWork.RelFile();
  // Sized first, so a joint without coordinates gets empty lists and no file is opened. A file
  // with too few records makes PolyReadTemp throw.
  P.X.assign(size_t(std::max(Count, 0)), PolyVector{});
  P.Y.assign(size_t(std::max(Count, 0)), PolyVector{});
  if (Count <= 0) return;
  std::ifstream In = OpenTempFile(File);
  for (int32_t m = 0; m < Count; ++m)
    for (size_t k = 0; k < 3; ++k) {
      PolyReadTemp(In, P.X[size_t(m)][k]);
      PolyReadTemp(In, P.Y[size_t(m)][k]);
    }
}
