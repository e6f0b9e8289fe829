/*
 * Computes friction with a spring-like sticking phase and a sliding phase, and offers the models
 * to libraries under numbers. Values arrive through a service, are stored in the model's state and
 * evaluated there; the 3D law is written out here, while the 1D model hands its state to the
 * functions of the scalar friction law. A 3D evaluation starts from what StepDone last committed,
 * so it can be repeated within a step. The services reach the models through the shared list
 * ExtraObjects.
 */
#include "sim/binding/FrictionModels.h"

#include <cmath>

#include "modellib/CommonData.h"
#include "sim/binding/ServiceSupport.h"
#include "sim/binding/SimServices.h"
#include "sim/solvers/GaussJordan.h"

using simmath::V3;

std::vector<std::unique_ptr<TCustomFrictionForce>> ExtraObjects;

namespace {
double Length(const V3& v) { return std::sqrt(simmath::Dot(v, v)); }
}  // namespace

// 1D model.

void T1DFrictionForce::Init(double C, double D, double Mu, double Mu0) {
  State.C = C;
  State.D = D;
  State.Mu = Mu;
  State.Mu0 = Mu0;
  State.Active = false;
  State.Stick = false;
  State.SavedStick = false;
  State.SavedActive = false;
}

void T1DFrictionForce::StepDone() { StepDoneFriction1D(State); }

void T1DFrictionForce::Reset() { ResetFriction1D(State); }

double T1DFrictionForce::Value(double N, double X, double V) {
  State.V = V;
  State.N = N;
  State.X = X;
  return EvalFriction1D(State);
}

// 3D model.

void EvalFriction3D(Friction3DState& S) {
  // The working flags are taken from the committed ones, so an earlier trial evaluation of the
  // same step has no influence on them.
  S.Stick = S.SavedStick;
  S.Active = S.SavedActive;
  // Written as a negation so that a NaN normal force counts as no contact too.
  if (!(S.N > 0)) {
    S.Active = false;
    S.F = {};
    return;
  }
  const double v = Length(S.V);
  // Sliding force: magnitude N * Mu against the velocity. Below 1e-30 it is zero, which avoids
  // dividing by a vanishing speed.
  const V3 Fs = v < 1e-30 ? V3{} : simmath::Scale(S.V, -S.N * S.Mu / v);
  const double FsLen = Length(Fs);
  // A new contact anchors its spring at the present position, so only the damping acts in this
  // first evaluation.
  if (!S.Active) {
    S.X0 = S.X;
    S.Stick = true;
    S.Active = true;
    S.F0 = {};
    S.F = simmath::Scale(S.V, -S.D);
    // FsLen is N * Mu while the contact moves, so this compares the force with N * Mu0 without a
    // division by Mu. With N = 100, Mu = 0.2, Mu0 = 0.3 and a force of 40, 8 > 6 holds and the
    // contact slides with 20.
    if (Length(S.F) * S.Mu > FsLen * S.Mu0) {
      S.F = Fs;
      S.Stick = false;
    }
    return;
  }
  // A velocity pointing against that of the last accepted step ends the sliding. The spring is
  // anchored anew here and carries the last accepted force as F0, so the force goes on from that
  // value instead of dropping to zero.
  if (!S.Stick && simmath::Dot(S.V, S.VPrev) < 0) {
    S.Stick = true;
    S.X0 = S.X;
    S.F0 = S.SavedF;
  }
  if (S.Stick) {
    S.F = simmath::Add(
        simmath::Sub(simmath::Scale(simmath::Sub(S.X, S.X0), -S.C), simmath::Scale(S.V, S.D)),
        S.F0);
    if (Length(S.F) * S.Mu > FsLen * S.Mu0) S.Stick = false;
  }
  if (!S.Stick) S.F = Fs;
}

void T3DFrictionForce::Init(double C, double D, double Mu, double Mu0) {
  State = Friction3DState{};
  State.C = C;
  State.D = D;
  State.Mu = Mu;
  State.Mu0 = Mu0;
}

void T3DFrictionForce::StepDone() {
  State.VPrev = State.V;
  State.SavedStick = State.Stick;
  if (!State.Active) State.F = {};
  State.SavedF = State.F;
  State.SavedActive = State.Active;
}

// The coefficients C, D, Mu and Mu0 survive; only the contact's history is forgotten.
void T3DFrictionForce::Reset() {
  State.Active = State.Stick = State.SavedStick = State.SavedActive = false;
  State.N = 0;
  State.V = State.X = State.X0 = State.F = State.F0 = State.SavedF = State.VPrev = V3{};
}

void T3DFrictionForce::Calc(const V3& V, const V3& X, double Mu, double Mu0, double N, V3& F,
                            bool& Stick) {
  State.Mu = Mu;
  State.Mu0 = Mu0;
  State.N = N;
  State.V = V;
  State.X = X;
  Evaluate();
  F = State.F;
  Stick = State.Stick;
}

// The list of extra objects.

void StepDoneExtraObjects() {
  for (auto& O : ExtraObjects) O->StepDone();
}

void ResetExtraObjects() {
  for (auto& O : ExtraObjects) O->Reset();
}

// Numbers handed out before become invalid, and the next model created gets number 1 again.
void ClearExtraObjects() { ExtraObjects.clear(); }

// Services.

namespace VxService {

using servicesupport::Fail;

namespace {
TCustomFrictionForce* ExtraObject(integer n) {
  if (n < 1 || size_t(n) > ExtraObjects.size()) return nullptr;
  return ExtraObjects[size_t(n - 1)].get();
}
}  // namespace

integer CreateFrictionForce(real_ Mu, real_ Mu0, real_ C, real_ D, integer Kind) {
  std::unique_ptr<TCustomFrictionForce> M;
  if (Kind == 0) M = std::make_unique<T1DFrictionForce>();
  if (Kind == 1) M = std::make_unique<T3DFrictionForce>();
  if (M == nullptr) return -1;
  // Init takes the stiffness and damping first, the service takes the friction coefficients first;
  // all are plain numbers, so a mix-up would compile.
  M->Init(C, D, Mu, Mu0);
  ExtraObjects.push_back(std::move(M));
  return integer(ExtraObjects.size());
}

real_ FrictionForceValue(integer n, real_ Normal, real_ X, real_ V) {
  TCustomFrictionForce* O = ExtraObject(n);
  if (O == nullptr) return 0;
  auto* M = dynamic_cast<T1DFrictionForce*>(O);
  if (M == nullptr) {
    Fail(RunCodes::BadCoordinateNumber, "FrictionForceValue");
    return 0;
  }
  return M->Value(Normal, X, V);
}

void Friction3DForce(integer n, real_ Mu, real_ Mu0, real_ Normal, const real_* V, const real_* X,
                     real_* F, uint8_t* Stick) {
  V3 Force{};
  bool S = false;
  // Force and S stay zero and false when the number or the model's kind does not fit, and are
  // still written out below.
  if (TCustomFrictionForce* O = ExtraObject(n)) {
    if (auto* M = dynamic_cast<T3DFrictionForce*>(O))
      M->Calc(servicesupport::In(V), servicesupport::In(X), Mu, Mu0, Normal, Force, S);
    else
      Fail(RunCodes::BadCoordinateNumber, "Friction3DForce");
  }
  servicesupport::Out(Force, F);
  if (Stick != nullptr) *Stick = S ? 1 : 0;
}

}  // namespace VxService

namespace {
template <class F>
void Put(int32_t Slot, F Proc) {
  TServiceProc& Entry = CommonData.Slots[size_t(Slot)];
  // A slot that already holds a real procedure keeps it; only empty slots and stubs are filled.
  if (Entry == nullptr || IsServiceStub(Slot)) Entry = reinterpret_cast<TServiceProc>(Proc);
}
}  // namespace

void InstallFrictionServices() {
  using namespace VxService;
  // The cast to the slot's procedure type lets the compiler check each signature before Put erases
  // it.
  Put(slotCreateFrictionForce, static_cast<TCreateFrictionForceProc>(&CreateFrictionForce));
  Put(slotFrictionForceValue, static_cast<TFrictionForceValueProc>(&FrictionForceValue));
  Put(slotFriction3DForce, static_cast<TFriction3DForceProc>(&Friction3DForce));
  Put(slotGaussJordanSolveMulti, static_cast<TGaussJordanSolveMultiProc>(&GaussJordanSolveMulti));
  Put(slotGaussJordanSolve, static_cast<TGaussJordanSolveProc>(&GaussJordanSolve));
}
