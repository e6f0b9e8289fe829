/*
 * Computes a contact force made of an axial law force and a friction force that depends on it.
 * TSimComboFriction measures the relative motion of two attachment points, asks its law for the
 * axial force, passes the size of that force as the normal load to a friction model, and applies
 * the sum to the bodies. The combined models put a spring and damper in series with the sliding
 * contact and switch between sticking and sliding. Their state is saved in StepDone, and
 * evaluations start again from that saved state. The element needs its law set and Prepare called
 * before Evaluate gives meaningful forces.
 */
#include "sim/binding/ComboFriction.h"

#include <cmath>

#include "foundation/Parser.h"
#include "model/ModelEvaluator.h"
#include "model/ModelTime.h"
#include "model/SFrcData.h"
#include "model/VXObject.h"
#include "sim/binding/ElementKeys.h"
#include "sim/binding/ElementServices.h"
#include "sim/binding/SimBodies.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/solvers/GaussJordan.h"
#include "sim/solvers/RunState.h"

using namespace simmath;

// The combined models use this as the time increment over which the spring deflection relaxes
// while sliding.
double FrictionModelStep() { return RunState.StepTaken; }

namespace {

double Length(const V3& v) { return std::sqrt(Dot(v, v)); }

// The sliding force against V: 0 for a vanishing V.
double Sliding1D(double N, double Mu, double V) {
  // The size does not depend on speed, only the sign does: N = 100, Mu = 0.3 and V = -2 give +30.
  // The threshold avoids dividing by zero.
  return std::fabs(V) < 1e-30 ? 0.0 : -N * Mu * V / std::fabs(V);
}
V3 Sliding3D(double N, double Mu, const V3& V) {
  const double v = Length(V);
  return v < 1e-30 ? V3{} : Scale(V, -N * Mu / v);
}

// Below this sliding coefficient a combined model has no friction at all
// (its spring relaxation would divide by N Mu).
constexpr double NoFriction = 1e-6;

}  // namespace

// 1D combined model.

void T1DComboFrictionForce::StepDone() {
  T1DFrictionForce::StepDone();
  SavedY = Y;
  State.VPrev = State.V - Yv;
  SavedContact = Contact;
}

void T1DComboFrictionForce::Reset() {
  T1DFrictionForce::Reset();
  Y = Yv = SavedY = 0;
  SavedContact = 0;
}

double T1DComboFrictionForce::Value(double N, double X, double V) {
  Friction1DState& S = State;
  // Trial state is reloaded from the saved one, so repeated evaluations within a step do not build
  // on each other.
  S.Stick = S.SavedStick;
  S.Active = S.SavedActive;
  Contact = SavedContact;
  S.N = N;
  S.X = X;
  S.V = V;
  // Written as a negation so that a NaN load also counts as no contact. The next loaded evaluation
  // then starts with a new anchor.
  if (!(N > 0) || S.Mu < NoFriction) {
    S.Active = false;
    S.F = 0;
    return 0;
  }
  if (!S.Active) {
    Anchor = X;
    Y = Yv = 0;
    S.Stick = true;
    S.Active = true;
    S.F = -S.D * V;
    const double Fs = Sliding1D(N, S.Mu, V);
    // Mu cancels on both sides, leaving the test D|V| > N Mu0. With N = 100, Mu = 0.3, Mu0 = 0.4,
    // D = 50 and V = 1 it is 15 > 12, so the contact slides at once with force -30.
    if (std::fabs(S.F) * S.Mu > std::fabs(Fs) * S.Mu0) {
      S.F = Fs;
      S.Stick = false;
    }
    return S.F;
  }
  if (!S.Stick && Contact == 0) {
    const double Kd = S.D / N / S.Mu;
    K = S.C / N / S.Mu;
    const double h = FrictionModelStep();
    Y = SavedY;
    // Solves Y = SavedY + h Yv by Newton's method, where spring plus damper force must equal the
    // sliding force N Mu. The divisor hK/Kd + 1 is the derivative of that equation. Six passes at
    // most.
    for (int Pass = 0; Pass < 6; ++Pass) {
      const double s = V * Kd + Y * K;
      if (std::fabs(s) < 1e-10 || Kd <= 0) {
        Yv = 0;
        Y = 0;
        break;
      }
      // With V = 1, Kd = 2 and Y = 0, s is 2 and Yv is 0.5; the damper then carries Kd Yv = 1,
      // which is exactly the sliding force in units of N Mu.
      Yv = V - s * (std::fabs(s) - 1) / (Kd * std::fabs(s));
      const double Delta = (Y - SavedY - Yv * h) / (h * K / Kd + 1);
      Y -= Delta;
      if (std::fabs(Delta) < 1e-8) break;
    }
    const double Vr = V - Yv;
    // A sign change against the last completed step means the sliding passed through zero, so the
    // contact sticks. The anchor X - Y keeps the deflection, and so the spring force, continuous.
    if (Vr * S.VPrev < 0) {
      S.Stick = true;
      Anchor = X - Y;
    } else if (ClearanceOn) {
      // Position of the contact without the spring's deflection. With GapMax = 2, X = 2.5 and Y =
      // 0.3 it is 2.2, beyond the stop, so the anchor goes to 2 and the deflection becomes 0.5.
      const double g = X - Y;
      if (g > GapMax) {
        S.Stick = true;
        Contact = 2;
        Anchor = GapMax;
      } else if (g < GapMin) {
        S.Stick = true;
        Contact = 1;
        Anchor = GapMin;
      }
    }
    if (!S.Stick) S.F = Sliding1D(N, S.Mu, Vr);
  }
  if (S.Stick) {
    Y = X - Anchor;
    Yv = V;
    S.F = -S.C * Y - S.D * Yv;
    // While the stop itself carries the load in its holding direction, the friction limit does not
    // apply and the force may exceed N Mu0.
    const bool Held = (Contact == 2 && S.F <= 0) || (Contact == 1 && S.F >= 0);
    if (std::fabs(S.F) > N * S.Mu0 && !Held) {
      Contact = 0;
      // At vanishing velocity there is no direction to slide in, so the spring force keeps its
      // sign and is scaled from the static to the sliding level.
      S.F = std::fabs(Yv) < 1e-30 ? S.F * S.Mu / S.Mu0 : Sliding1D(N, S.Mu, Yv);
      S.Stick = false;
    }
  }
  return S.F;
}

// 3D combined model.

void T3DComboFrictionForce::StepDone() {
  T3DFrictionForce::StepDone();
  SavedY = Y;
  State.VPrev = Sub(State.V, Yv);
}

void T3DComboFrictionForce::Reset() {
  T3DFrictionForce::Reset();
  Y = Yv = SavedY = V3{};
}

// Vector counterpart of the 1D model without clearance: the same saved-state restart and stick and
// slide tests, with lengths in place of absolute values.
void T3DComboFrictionForce::Evaluate() {
  Friction3DState& S = State;
  S.Stick = S.SavedStick;
  S.Active = S.SavedActive;
  if (!(S.N > 0) || S.Mu < NoFriction) {
    S.Active = false;
    S.F = {};
    return;
  }
  if (!S.Active) {
    S.X0 = S.X;
    Y = Yv = V3{};
    S.Stick = true;
    S.Active = true;
    S.F = Scale(S.V, -S.D);
    const V3 Fs = Sliding3D(S.N, S.Mu, S.V);
    if (Length(S.F) * S.Mu > Length(Fs) * S.Mu0) {
      S.F = Fs;
      S.Stick = false;
    }
    return;
  }
  if (!S.Stick) {
    const double Kd = S.D / S.N / S.Mu, K = S.C / S.N / S.Mu;
    const double h = FrictionModelStep();
    Y = SavedY;
    for (int Pass = 0; Pass < 21; ++Pass) {
      const V3 s = Add(Scale(S.V, Kd), Scale(Y, K));
      const double sl = Length(s);
      if (sl < 1e-10 || Kd <= 0) {
        Yv = S.V;
        Y = S.X;
        break;
      }
      const double q = (sl - 1) / Kd / sl;
      Yv = Sub(S.V, Scale(s, q));
      const double f = h * K / Kd / (sl * sl * sl);
      double A[3][3];
      double* Rows[3] = {A[0], A[1], A[2]};
      // Derivative of Y - SavedY - h Yv with respect to Y. The outer product of s appears because
      // the direction of sliding also changes with Y; this couples the three components.
      for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 3; ++j) A[i][j] = f * s[i] * s[j] + (i == j ? 1 + h * q * K : 0.0);
      V3 b = Sub(Sub(Y, SavedY), Scale(Yv, h));
      int32_t Ok = 1;
      GaussJordanSolve(Rows, b.data(), 3, &Ok, 1e-10);
      Y = Sub(Y, b);
      if (std::fabs(b[0]) + std::fabs(b[1]) + std::fabs(b[2]) < 1e-8) break;
    }
    const V3 Vr = Sub(S.V, Yv);
    // A turn of more than 90 degrees from the last completed sliding velocity counts as a
    // reversal.
    if (Dot(Vr, S.VPrev) < 0) {
      S.Stick = true;
      S.X0 = Sub(S.X, Y);
    } else {
      S.F = Sliding3D(S.N, S.Mu, Vr);
    }
  }
  if (S.Stick) {
    Y = Sub(S.X, S.X0);
    Yv = S.V;
    S.F = Sub(Scale(Yv, -S.D), Scale(Y, S.C));
    if (Length(S.F) > S.N * S.Mu0) {
      S.F = Length(Yv) < 1e-30 ? Scale(S.F, S.Mu / S.Mu0) : Sliding3D(S.N, S.Mu, Yv);
      S.Stick = false;
    }
  }
}

// The element.

namespace {

// Null when the element is not a special force or carries other data; callers test for it.
TComboFriction* ComboData(TBasicElement* E) {
  auto* S = dynamic_cast<TSpecialFrc*>(E);
  return S != nullptr ? dynamic_cast<TComboFriction*>(S->Data.get()) : nullptr;
}

TVec3 Unit(const TVector3& v) {
  const V3 a{v.x, v.y, v.z};
  const double l = Length(a);
  return l > 0 ? Scale(a, 1 / l) : V3{};
}

M3 RotationOf(const double* R) {
  M3 m = Identity();
  if (R != nullptr)
    for (size_t k = 0; k < 9; ++k) m[k] = R[k];
  return m;
}

}  // namespace

// FictBody selects the models with the series spring, Flat the one-dimensional ones. Clearance is
// switched on only for the flat model with FictBody set. The number computed last is handed to the
// law later, in SetLawKind.
TSimComboFriction::TSimComboFriction(TBasicElement* AModelElement)
    : TSimCustomScalarFrc(AModelElement) {
  OnStepDone = [this] { ComboStepDone(); };
  OnReset = [this] { ComboReset(); };
  TComboFriction* D = ComboData(AModelElement);
  if (D != nullptr) {
    Unilateral = D->Unilateral;
    FictBody = D->FictBody;
    Flat = D->Flat;
    UseBody1Axes = D->SC1;
    LawData = D->FrictionLaw.get();
  }
  if (FictBody && Flat) {
    auto M = std::make_unique<T1DComboFrictionForce>();
    M->ClearanceOn = D != nullptr && D->Clearance && D->ClearanceForFict;
    Model = std::move(M);
  } else if (FictBody) {
    Model = std::make_unique<T3DComboFrictionForce>();
  } else if (Flat) {
    Model = std::make_unique<T1DFrictionForce>();
  } else {
    Model = std::make_unique<T3DFrictionForce>();
  }
  if (auto* M = dynamic_cast<TVXSimpleObject*>(TBasicElement::GetModelObject(AModelElement)))
    Number = M->IndexOfElement(ElementKind::SpecialForces, AModelElement) + 1000;
}

bool TSimComboFriction::SetLawKind(int32_t Kind, bool NoLibrary) {
  const bool Made = TSimCustomScalarFrc::SetLawKind(Kind, NoLibrary);
  if (Made) Law->SetNumber(Number);
  // The hooks are set again after the base call so that the element's own ones are in force; they
  // pass the event on to the law's hooks.
  OnStepDone = [this] { ComboStepDone(); };
  OnReset = [this] { ComboReset(); };
  return Made;
}

// Texts are evaluated here and not during Evaluate, so a changed identifier takes effect only
// after another Prepare. An empty text counts as 0, and clearance limits given in reverse order
// are swapped.
void TSimComboFriction::Prepare() {
  TSimCustomScalarFrc::Prepare();
  TComboFriction* D = ComboData(ModelElement);
  if (D == nullptr) return;
  Axis = Unit(D->E);
  FrictionAxis = Unit(D->EF);
  TIdentifierList* Ids = OwningIdentifiers(D);
  auto Value = [&](const std::string& T) { return T.empty() ? 0.0 : EvaluateText(Ids, T); };
  Mu = Value(D->ffr);
  Mu0 = Value(D->ffr0);
  Cs = Value(D->cstiff);
  Ds = Value(D->cdiss);
  Model->Init(Cs, Ds, Mu, Mu0);
  if (auto* M = dynamic_cast<T1DComboFrictionForce*>(Model.get()); M != nullptr && M->ClearanceOn) {
    M->GapMin = Value(D->dxmin);
    M->GapMax = Value(D->dxmax);
    if (M->GapMin > M->GapMax) std::swap(M->GapMin, M->GapMax);
  }
}

void TSimComboFriction::ComboStepDone() {
  Model->StepDone();
  if (Law && Law->OnStepDone) Law->OnStepDone();
}

void TSimComboFriction::ComboReset() {
  if (Law && Law->OnReset) Law->OnReset();
  Model->Reset();
}

void TSimComboFriction::Evaluate() {
  AxialForce = FrictionForce = Force = {};
  if (!Enabled || !Law) return;
  UpdateAttachPoints(true, true);
  // Takes inertial vectors into the axes of the chosen body, where Axis and FrictionAxis are
  // defined; MulT below brings the forces back.
  const M3 R = RotationOf(UseBody1Axes ? Rot1 : Rot2);
  const V3 d = Mul(R, Sub(Pos2, Pos1));
  const double xa = Dot(d, Axis);
  TVec3 v1{}, v2{};
  if (BodyObj1 != nullptr) BodyObj1->PointVelocity(Attach1, v1, false, PointIndex1);
  if (BodyObj2 != nullptr) BodyObj2->PointVelocity(Attach2, v2, false, PointIndex2);
  const V3 dv = Mul(R, Sub(v2, v1));
  const double va = Dot(dv, Axis);
  Argument = xa;
  Rate = va;
  double Fa = 0, Dx = 0, Dv = 0;
  Law->GetForce(Fa, Dx, xa, va, ModelTime, Dv);
  // A one-sided contact cannot pull: the forces stay zero, and the reset makes the next touch
  // begin with a fresh anchor.
  if (Unilateral && Fa < 0) {
    Model->Reset();
    return;
  }
  const double N = std::fabs(Fa);
  if (auto* M3d = dynamic_cast<T3DFrictionForce*>(Model.get())) {
    V3 F{};
    bool Stick = false;
    // The axial part is removed from both vectors, so friction sees only motion in the contact
    // plane: d = (1,2,3) with Axis = (0,0,1) leaves (1,2,0).
    M3d->Calc(Sub(dv, Scale(Axis, va)), Sub(d, Scale(Axis, xa)), Mu, Mu0, N, F, Stick);
    FrictionForce = MulT(R, F);
  } else if (auto* M1d = dynamic_cast<T1DFrictionForce*>(Model.get())) {
    const double r = M1d->Value(N, Dot(d, FrictionAxis), Dot(dv, FrictionAxis));
    FrictionForce = Scale(MulT(R, FrictionAxis), r);
  }
  AxialForce = Scale(MulT(R, Axis), Fa);
  Force = Add(AxialForce, FrictionForce);
  const double NoMoment[3] = {0, 0, 0};
  VxService::AddForceToBodyAtPoint(Body1, Subsys1, Body2, Subsys2, Attach2.data(), Force.data(),
                                   NoMoment, 1);
}

void InstallComboFriction() {
  RegisterSimElementClass(ElementKind::SpecialForces, SpecialForceType::ComboFriction,
                          {ComboFrictionList,
                           [](TSimSubsystem* S, TBasicElement* E) {
                             auto F = std::make_unique<TSimComboFriction>(E);
                             TComboFriction* D = ComboData(E);
                             // Without combined friction data the law type is -1.
                             F->SetLawKind(D != nullptr ? D->GetFrictionLawType() : -1,
                                           S->NoLibrary);
                             return std::unique_ptr<TSimBasicElement>(std::move(F));
                           },
                           // Computed here with a library too, from its whole
                           // block, except an outside friction law: only a
                           // library answers that (its name, "forcename").
                           [](TBasicElement& E) {
                             std::vector<std::string> Keys = KeysOf(E);
                             std::erase(Keys, std::string("forcename"));
                             return Keys;
                           }});
}
