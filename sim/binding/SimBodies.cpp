/*
 * Turns model body data into the numbers of the simulation bodies and answers their motion in
 * inertial axes. Prepare comes first and reads mass, centre and inertia. After that, a getter
 * either returns its cached value or calls the library's routine and turns the answer by the
 * subsystem's placement. Without a library, KinematicsRecursion must run first: it fills the same
 * caches from the parent outwards and forms the joint rows Phi and Psi. ForceRecursion then
 * gathers masses and loads from the leaves inwards, and ProjectGeneralizedForces and the
 * mass-matrix methods only read its results.
 */
#include "sim/binding/SimBodies.h"

#include <cmath>

#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "model/Body.h"
#include "model/Joints.h"
#include "model/VXObject.h"
#include "sim/binding/Dispatch.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimMath.h"
#include "sim/binding/SimSubsystem.h"

using namespace simmath;

namespace {

V3 ToV3(const TVector3& v) { return {v.x, v.y, v.z}; }
M3 ToM3(const TMatrix3& m) {
  M3 r;
  for (int i = 0; i < 9; ++i) r[size_t(i)] = m.e[i];
  return r;
}

}  // namespace

double ReadMassText(const std::string& BodyName, const std::string& Text) {
  const std::string T = TrimText(Text);
  if (T.empty()) return 0.0;
  int32_t Err = 0;
  const double V = ReadFloat(T, Err);
  // A text that parses to an infinity or a NaN counts as no number, so neither can reach the mass
  // matrix.
  if (Err == 0 && std::isfinite(V)) return V;
  // A zero mass shows later as a singular matrix; the log says where it
  // came from.
  LoggedMessageDlg(FormatText(LoadString(90080), {BodyName, Text}), mtWarning,
                   TMsgDlgButtons{mbOK});
  return 0.0;
}

TSimRigidBody::TSimRigidBody(TSimSubsystem* ASubsystem, TBasicElement* AModelElement,
                             int32_t ANumber)
    : TSimCustomBody(ASubsystem), Subsystem(ASubsystem), Number(ANumber) {
  ModelElement = AModelElement;
  OwnerSubsystem = ASubsystem != nullptr ? ASubsystem->isubs : 0;
}

void TSimRigidBody::Prepare() {
  // The answers cached so far were computed with the parameters and the
  // placement that preparing replaces.
  CacheState = nullptr;
  // An object without body data leaves mass, centre and inertia as they are.
  auto* B = dynamic_cast<TBody*>(ModelElement);
  if (B == nullptr || !B->BodyData) return;
  TRigidBodyData& D = *B->BodyData;
  // Texts computed from the geometry are plain numbers; others are
  // expressions over the owner's identifiers.
  if (D.AutoCalcInertia) D.ComputeInertia();
  const bool Plain = D.AutoCalcInertia;
  auto Value = [&](const std::string& Text) {
    return Plain ? ReadMassText(B->GetName(), Text) : D.ValueOf(Text);
  };
  Mass = Value(D.m);
  for (int32_t k = 0; k < 3; ++k) Centre[size_t(k)] = Value(D.GetCenterText(k + 1));
  const double I11 = Value(D.ixx), I12 = Value(D.ixy), I13 = Value(D.ixz), I22 = Value(D.iyy),
               I23 = Value(D.iyz), I33 = Value(D.izz);
  // Six texts fill nine entries: each product of inertia stands on both sides of the diagonal.
  Inertia = {I11, I12, I13, I12, I22, I23, I13, I23, I33};
  HasCentre = Dot(Centre, Centre) > 0;
  OriginInertia = Inertia;
  // The parallel-axis shift from the mass centre to the body origin. With Mass 2 and Centre (0, 0,
  // 3), cc is 9: the first two diagonal entries grow by 2 * 9 = 18, the third by 2 * (9 - 9) = 0.
  // With a library, OriginInertia stays equal to the central inertia.
  if (HasCentre && Subsystem != nullptr && Subsystem->NoLibrary) {
    const double cc = Dot(Centre, Centre);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        OriginInertia[size_t(3 * i + j)] +=
            Mass * ((i == j ? cc : 0.0) - Centre[size_t(i)] * Centre[size_t(j)]);
  }
  // The per-body arrays the libraries read.
  if (Subsystem != nullptr && Number > 0) {
    // Both numbers count from 1 and the blocks from 0. Body 3 has k = 2: its mass goes to entry 2,
    // its centre to 6-8 and its inertia to 18-26. Only the mass block's size is tested, so the
    // centre and inertia blocks must hold 3 and 9 values for each of its bodies.
    const size_t s = size_t(Subsystem->isubs - 1), k = size_t(Number - 1);
    auto& Arr = MainObject.BodyArrays;
    if (s < Arr[baMass].Blocks.size() && k < Arr[baMass].Blocks[s].size()) {
      Arr[baMass].Blocks[s][k] = Mass;
      for (size_t i = 0; i < 3; ++i) Arr[baCenter].Blocks[s][3 * k + i] = Centre[i];
      for (size_t i = 0; i < 9; ++i) Arr[baInertia].Blocks[s][9 * k + i] = Inertia[i];
    }
  }
  HasParameterMatrix = false;
  if (D.am) {
    HasParameterMatrix = true;
    for (size_t i = 0; i < 6; ++i)
      for (size_t j = i; j < 6; ++j) {
        const bool UpperRight = i < 3 && j >= 3;
        ParameterMatrix[i][j] = D.ValueOf((*D.am)[i][j]);
        if (!UpperRight) ParameterMatrix[j][i] = ParameterMatrix[i][j];
      }
    // The upper-right block is full: its entries below the diagonal of the
    // whole matrix are read from their own texts.
    for (size_t i = 0; i < 3; ++i)
      for (size_t j = 3; j < 6; ++j) ParameterMatrix[i][j] = D.ValueOf((*D.am)[i][j]);
  }
}

// Cached kinematics: with a library the answers come from it; without, the
// built-in recursion has set the flags.
const TMat3& TSimRigidBody::Orientation() {
  ReadBodiesAtState();
  // This has to come before the flag test: it lowers the flags of a library body when the
  // subsystem has switched to another state array, and the old answer would be returned otherwise.
  CacheAt(Subsystem->CurrentCoordinates());
  if (AFlag) return A;
  AFlag = true;
  TSimSubsystem& S = *Subsystem;
  CallAi0Calc(A.data(), S.CurrentCoordinates(), nullptr, Number, S.isubs);
  // The library answers relative to the subsystem frame, and Rotation takes frame components to
  // inertial ones. A takes inertial components in, so the transpose is applied on its right.
  if (!S.NoLibrary && S.Rotated) A = MatMul(A, Transpose(M3(S.Rotation)));
  return A;
}

const TVec3& TSimRigidBody::Position() {
  ReadBodiesAtState();
  CacheAt(Subsystem->CurrentCoordinates());
  if (rFlag) return rO;
  rFlag = true;
  TSimSubsystem& S = *Subsystem;
  CallCoorCalc(rO.data(), S.CurrentCoordinates(), nullptr, Number, S.isubs);
  if (!S.NoLibrary) {
    // Rotation comes before translation, since the translation is already in inertial axes. With a
    // quarter turn about z and a translation of (0, 0, 5), the answer (1, 0, 0) becomes (0, 1, 5).
    if (S.Rotated) rO = Mul(M3(S.Rotation), rO);
    if (S.Translated) rO = Add(rO, V3(S.Translation));
  }
  return rO;
}

const TVec3& TSimRigidBody::Velocity() {
  ReadBodiesAtState();
  CacheAt(Subsystem->CurrentCoordinates());
  if (vFlag) return vO;
  vFlag = true;
  TSimSubsystem& S = *Subsystem;
  CallVelCalc(vO.data(), S.CurrentCoordinates(), S.CurrentVelocities(), Number, S.isubs);
  if (!S.NoLibrary && S.Rotated) vO = Mul(M3(S.Rotation), vO);
  return vO;
}

const TVec3& TSimRigidBody::Acceleration() {
  ReadBodiesAtState();
  CacheAt(Subsystem->CurrentCoordinates());
  if (aFlag) return aO;
  aFlag = true;
  TSimSubsystem& S = *Subsystem;
  CallAccCalc(aO.data(), S.CurrentCoordinates(), S.CurrentVelocities(), Number, S.isubs);
  if (!S.NoLibrary && S.Rotated) aO = Mul(M3(S.Rotation), aO);
  return aO;
}

const TVec3& TSimRigidBody::AngularVelocity() {
  ReadBodiesAtState();
  CacheAt(Subsystem->CurrentCoordinates());
  if (OmegaFlag) return Omega;
  OmegaFlag = true;
  TSimSubsystem& S = *Subsystem;
  CallVelaCalc(Omega.data(), S.CurrentCoordinates(), S.CurrentVelocities(), Number, S.isubs);
  // Outside ModelForm 3 the library's vector is in body axes. Orientation already contains the
  // subsystem's rotation, so no separate turn by Rotation follows, unlike in Velocity.
  if (!S.NoLibrary && S.ModelForm != 3) Omega = MulT(Orientation(), Omega);
  return Omega;
}

const TVec3& TSimRigidBody::AngularAcceleration() {
  ReadBodiesAtState();
  CacheAt(Subsystem->CurrentCoordinates());
  if (EpsFlag) return Eps;
  EpsFlag = true;
  TSimSubsystem& S = *Subsystem;
  CallAccaCalc(Eps.data(), S.CurrentCoordinates(), S.CurrentVelocities(), Number, S.isubs);
  if (!S.NoLibrary && S.ModelForm != 3) Eps = MulT(Orientation(), Eps);
  return Eps;
}

// Kept apart from the other caches because the recursion does not compute it: it is formed on
// demand from A, for built-in bodies too, and so must be dropped whenever A changes.
const TVec3& TSimRigidBody::CentreOffset() {
  CacheAt(Subsystem->CurrentCoordinates());
  if (RhoCFlag) return RhoC;
  RhoCFlag = true;
  RhoC = MulT(Orientation(), Centre);
  return RhoC;
}

void TSimRigidBody::ResetBody() {
  // Only the count goes to zero; the entries keep their storage and AddCoupling overwrites them.
  CouplingCount = 0;
  if (OwnForceSet || OwnMomentSet) {
    OwnForce = OwnMoment = {};
    OwnForceSet = OwnMomentSet = false;
  }
  if (CompositeLoadsSet) {
    Fc = Tc = CentreAcceleration = MomentumRate = {};
    CompositeLoadsSet = false;
  }
  // The flags of a built-in body stay up: its values come from KinematicsRecursion, and lowering
  // them would send the getters to the library calls.
  if (Subsystem != nullptr && !Subsystem->NoLibrary)
    AFlag = rFlag = vFlag = OmegaFlag = aFlag = EpsFlag = false;
  RhoCFlag = false;
}

void TSimRigidBody::CacheAt(const double* State) {
  // The address is compared, not the contents. New values written into the same array go unnoticed
  // here, so ResetBody must run after such a change.
  if (State == CacheState) return;
  CacheState = State;
  if (Subsystem != nullptr && !Subsystem->NoLibrary) {
    AFlag = rFlag = vFlag = OmegaFlag = aFlag = EpsFlag = false;
    RhoCFlag = false;
  }
}

void TSimRigidBody::AddOwnLoad(const TVec3& Force, const TVec3& Moment) {
  OwnForce = Add(OwnForce, Force);
  OwnMoment = Add(OwnMoment, Moment);
  OwnForceSet = OwnMomentSet = true;
}

void TSimRigidBody::PointPosition(const TVec3& Rho, TVec3& r, bool Inertial, int32_t&) {
  const V3 p = Inertial ? Rho : MulT(Orientation(), Rho);
  r = Add(Position(), p);
}

void TSimRigidBody::PointVelocity(const TVec3& Rho, TVec3& v, bool Inertial, int32_t&) {
  const V3 p = Inertial ? Rho : MulT(Orientation(), Rho);
  v = Add(Velocity(), Cross(AngularVelocity(), p));
}

void TSimRigidBody::PointAcceleration(const TVec3& Rho, TVec3& a, bool Inertial) {
  const V3 p = Inertial ? Rho : MulT(Orientation(), Rho);
  const V3 w = AngularVelocity();
  // The point is fixed in the body, so there is no Coriolis term. For w = (0, 0, 2) and p = (3, 0,
  // 0) the last term is (-12, 0, 0), directed towards the axis.
  a = Add(Add(Acceleration(), Cross(AngularAcceleration(), p)), Cross(w, Cross(w, p)));
}

// Body is both input and output: a body number going in, the index in Couplings coming out. It is
// unchanged when nothing is found. Entries from CouplingCount on are left over from earlier
// evaluations and are not searched.
bool TSimRigidBody::FindCoupling(int32_t& Body, int32_t OtherSubsystem) const {
  for (int32_t i = 0; i < CouplingCount; ++i)
    if (Couplings[size_t(i)].Body == Body && Couplings[size_t(i)].Subsystem == OtherSubsystem) {
      Body = i;
      return true;
    }
  return false;
}

void TSimRigidBody::AddCoupling(int32_t Body, int32_t OtherSubsystem,
                                const std::array<TMat3, 4>& M) {
  // The search overwrites its argument, so it works on a copy; Body is still needed as the number
  // of a new entry. A repeated pair adds its matrices to the existing entry, which keeps one entry
  // per pair.
  int32_t k = Body;
  if (FindCoupling(k, OtherSubsystem)) {
    for (size_t m = 0; m < 4; ++m)
      Couplings[size_t(k)].M[m] = MatAdd(Couplings[size_t(k)].M[m], M[m]);
    return;
  }
  if (size_t(CouplingCount) >= Couplings.size()) Couplings.resize(size_t(CouplingCount) + 1);
  Couplings[size_t(CouplingCount)] = TCoupling{Body, OtherSubsystem, M};
  ++CouplingCount;
}

void TSimRigidBody::KinematicsRecursion() {
  TSimSubsystem& S = *Subsystem;
  if (Number == 0) {
    // The subsystem frame stands at its model object's placement.
    rO = V3(S.Translation);
    // Only the placement is set here. The frame's velocities and accelerations keep their zero
    // initial values.
    A = Transpose(M3(S.Rotation));
  } else if (JointAbove >= 0) {
    // The joint's transform must already be composed for the current state: BuiltInAllCalc does
    // this for the joints that are not cut before it starts the recursion.
    const TSimJoint& SJ = *S.Joints[size_t(JointAbove)];
    const TJoint* MJ = SJ.ModelJoint;
    const V3 d = ToV3(MJ->Translation), u = ToV3(MJ->Velocity), w = ToV3(MJ->AngularVelocity),
             b = ToV3(MJ->Acceleration), beta = ToV3(MJ->AngularAcceleration);
    const M3 R = ToM3(MJ->Rotation);
    M3 Aq;
    if (Parent > 0) {
      TSimRigidBody& Q = *S.Bodies[size_t(Parent)];
      Aq = Q.A;
      const V3 d1 = MulT(Aq, d), u1 = MulT(Aq, u), w1 = MulT(Aq, w);
      rO = Add(Q.rO, d1);
      // R takes this body's components to the parent's, so its transpose follows the parent's A.
      A = MatMul(Transpose(R), Aq);
      vO = Add(Add(Q.vO, u1), Cross(Q.Omega, d1));
      Omega = Add(Q.Omega, w1);
      // The parent's acceleration carried to the new origin, then the Coriolis term 2 * Omega x u1
      // and the joint's own acceleration. Omega here must be the parent's; this body's Omega
      // already contains the joint's share.
      aO = Add(Add(Add(Q.aO, Cross(Q.Eps, d1)), Cross(Q.Omega, Cross(Q.Omega, d1))),
               Add(Scale(Cross(Q.Omega, u1), 2), MulT(Aq, b)));
      Eps = Add(Add(Q.Eps, Cross(Q.Omega, w1)), MulT(Aq, beta));
    } else {
      // The subsystem frame: body 0, or the included subsystem that holds
      // the body.
      V3 rF = S.Bodies[0]->rO;
      Aq = S.Bodies[0]->A;
      auto* MB = dynamic_cast<TBody*>(ModelElement);
      if (MB != nullptr && MB->Model() != nullptr && MB->Model() != S.ModelObject) {
        rF = ToV3(MB->Model()->Position);
        Aq = Transpose(ToM3(MB->Model()->Rotation));
      }
      rO = Add(rF, MulT(Aq, d));
      A = MatMul(Transpose(R), Aq);
      // The frame is at rest, so the transport and Coriolis terms of the other branch vanish.
      vO = MulT(Aq, u);
      Omega = MulT(Aq, w);
      aO = MulT(Aq, b);
      Eps = MulT(Aq, beta);
    }
    // The joint's rows in inertial axes, translational rows taken at the
    // inertial origin.
    const size_t n = MJ->CoordinateAxes.size();
    Phi.assign(n, {});
    Psi.assign(n, {});
    for (size_t i = 0; i < n; ++i) {
      Psi[i] = MulT(Aq, ToV3(MJ->CoordinateAxes[i].w));
      // The velocity at the inertial origin is that of the body origin plus rO x Psi. For a pure
      // rotation about z at rO = (2, 0, 0) this gives Phi = (0, -2, 0). With one common reference
      // point, rows of different bodies can be multiplied without shifting them.
      Phi[i] = Add(MulT(Aq, ToV3(MJ->CoordinateAxes[i].u)), Cross(rO, Psi[i]));
      const size_t e = size_t(SJ.FirstCoord) + i;
      if (6 * (e + 1) <= S.JointRows.size())
        for (size_t c = 0; c < 3; ++c) {
          S.JointRows[6 * e + c] = Phi[i][c];
          S.JointRows[6 * e + 3 + c] = Psi[i][c];
        }
    }
  }
  AFlag = rFlag = vFlag = OmegaFlag = aFlag = EpsFlag = true;
  RhoCFlag = false;
  for (int32_t c : Children) S.Bodies[size_t(c)]->KinematicsRecursion();
}

void TSimRigidBody::ForceRecursion() {
  TSimSubsystem& S = *Subsystem;
  CompositeLoadsSet = true;
  if (Number > 0) {
    Mc = Mass;
    const V3 rho = CentreOffset();
    const V3 rC = Add(rO, rho);
    // The member S is the first moment of mass; the local S, which hides it, is the subsystem.
    this->S = Scale(rC, Mass);
    J = MatMul(MatMul(Transpose(A), Inertia), A);
    const double* F = S.BodyForce(Number);
    const double* T = S.BodyMoment(Number);
    Fc = F != nullptr ? V3{F[0], F[1], F[2]} : V3{};
    // The applied moment is held in body axes and is turned to inertial ones; the applied force is
    // already inertial.
    Tc = T != nullptr ? MulT(A, V3{T[0], T[1], T[2]}) : V3{};
    V3 h;
    if (HasCentre) {
      V3 aC = Add(Add(aO, Cross(Omega, Cross(Omega, rho))), Cross(Eps, rho));
      aC = Scale(aC, Mass);
      CentreAcceleration = aC;
      // From here Fc is the inertia force minus the applied one, that is, what the joint above
      // still has to supply.
      Fc = Sub(aC, Fc);
      h = Add(Add(Mul(J, Eps), Cross(Omega, Mul(J, Omega))), Cross(rho, aC));
    } else {
      CentreAcceleration = Scale(aO, Mass);
      Fc = Sub(Scale(aO, Mass), Fc);
      h = Add(Mul(J, Eps), Cross(Omega, Mul(J, Omega)));
    }
    MomentumRate = h;
    // h and the applied moment refer to the body origin; the cross product moves their difference
    // to the inertial origin. It needs the net Fc, so it has to follow the subtraction above.
    Tc = Add(Sub(h, Tc), Cross(rO, Fc));
    const M3 SS = SkewSkew(this->S, rC);
    // Moves the inertia from the mass centre to the inertial origin. This must be done before the
    // children's J are added, which refer to that point already.
    for (size_t i = 0; i < 9; ++i) J[i] -= SS[i];
  }
  for (int32_t c : Children) {
    TSimRigidBody& C = *S.Bodies[size_t(c)];
    C.ForceRecursion();
    if (Number > 0) {
      Mc += C.Mc;
      this->S = Add(this->S, C.S);
      J = MatAdd(J, C.J);
      Fc = Add(Fc, C.Fc);
      Tc = Add(Tc, C.Tc);
    }
  }
  if (Number > 0) {
    P.assign(Phi.size(), {});
    L.assign(Phi.size(), {});
    for (size_t i = 0; i < Phi.size(); ++i) {
      // P and L are the linear and angular momentum of the whole subtree per unit rate of
      // coordinate i, so they can only be formed after the children have been added.
      P[i] = Sub(Scale(Phi[i], Mc), Cross(this->S, Psi[i]));
      L[i] = Add(Mul(J, Psi[i]), Cross(this->S, Phi[i]));
    }
  }
}

void TSimRigidBody::ProjectGeneralizedForces() {
  TSimSubsystem& S = *Subsystem;
  double* Q = S.ForceVector();
  if (Number > 0 && JointAbove >= 0 && Q != nullptr) {
    const int32_t o = S.Joints[size_t(JointAbove)]->FirstCoord;
    // The entry is assigned, not added to. BuiltInAllCalc subtracts the joints' own coordinate
    // forces afterwards; in the reverse order they would be lost.
    for (size_t i = 0; i < Phi.size(); ++i)
      if (o + int32_t(i) < S.NCoords) Q[size_t(o) + i] = Dot(Phi[i], Fc) + Dot(Psi[i], Tc);
  }
  for (int32_t c : Children) S.Bodies[size_t(c)]->ProjectGeneralizedForces();
}

void TSimRigidBody::MassMatrixStep() {
  TSimSubsystem& S = *Subsystem;
  const size_t n = Phi.size();
  if (Number > 0 && JointAbove >= 0 && n > 0 && S.MassRows != nullptr) {
    const int32_t o = S.Joints[size_t(JointAbove)]->FirstCoord;
    for (size_t i = 0; i < n; ++i)
      for (size_t j = 0; j <= i; ++j)
        S.MassRows[size_t(o) + i][size_t(o) + j] = Dot(Phi[j], P[i]) + Dot(Psi[j], L[i]);
    for (int32_t c : Children) S.Bodies[size_t(c)]->MassCoupling(*this);
  }
  for (int32_t c : Children) S.Bodies[size_t(c)]->MassMatrixStep();
}

// Called for every body below Ancestor, whose JointAbove must be valid. The composite momentum of
// this body's subtree is projected on the ancestor's rows. Bodies on separate branches never meet
// here, so their entries are not written.
void TSimRigidBody::MassCoupling(const TSimRigidBody& Ancestor) {
  TSimSubsystem& S = *Subsystem;
  if (JointAbove >= 0 && !Phi.empty() && S.MassRows != nullptr) {
    const int32_t o = S.Joints[size_t(JointAbove)]->FirstCoord;
    const int32_t oa = S.Joints[size_t(Ancestor.JointAbove)]->FirstCoord;
    for (size_t i = 0; i < Phi.size(); ++i)
      for (size_t j = 0; j < Ancestor.Phi.size(); ++j) {
        const double V = Dot(Ancestor.Phi[j], P[i]) + Dot(Ancestor.Psi[j], L[i]);
        // Joint numbering need not follow the tree, so the larger coordinate is chosen as the row
        // to stay in the lower triangle. With o = 3 and oa = 0, i = 1 and j = 0 go to row 4,
        // column 0; with o = 0 and oa = 3 they go to row 3, column 1.
        if (oa < o)
          S.MassRows[size_t(o) + i][size_t(oa) + j] = V;
        else
          S.MassRows[size_t(oa) + j][size_t(o) + i] = V;
      }
  }
  for (int32_t c : Children) S.Bodies[size_t(c)]->MassCoupling(Ancestor);
}
