/*
 * Turns the model's scalar force laws into objects that give a force and its derivatives for a
 * given x, v and t. MakeScalarForce picks the class by the law's kind; Prepare then evaluates the
 * law's parameter texts to numbers, so it has to run before GetForce and again when a parameter
 * changes. An expression law uses its compiled form once Compile has succeeded and the model
 * library until then. The friction law starts each evaluation from the stick state kept at the
 * last finished step, so its OnStepDone belongs after accepted steps only. A list owns its member
 * laws, forwards these calls to them and sums their forces.
 */
#include "sim/binding/ScalarForces.h"

#include <cmath>

#include "foundation/Parser.h"
#include "model/ForceLawLists.h"
#include "model/ForceLaws.h"
#include "model/ModelTime.h"
#include "model/PointForceLaws.h"
#include "model/Points.h"
#include "model/VXObject.h"
#include "sim/binding/Dispatch.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/StateLaws.h"
#include "sim/solvers/IntegrationSettings.h"

uint8_t AnalysisMode = 0;
// A reference, not a copy: switching the solver setting switches the derivative code of the laws
// at once.
bool& LawJacobian = IntegrationSettings.Jacobian;

namespace {

// Climbs the owner chain, starting with E itself, to the nearest model object; null when the chain
// ends without one.
TVXObject* ModelObjectOf(TBasicElement* E) {
  for (TBasicElement* O = E; O != nullptr; O = O->GetOwner())
    if (auto* M = dynamic_cast<TVXObject*>(O)) return M;
  return nullptr;
}

}  // namespace

TBasicScalarForce::TBasicScalarForce(TBasicElement* ALaw) : Law(ALaw) {
  TVXObject* M = ModelObjectOf(ALaw);
  // A law outside a model object, or in one without a positive index, counts as part of subsystem
  // 1.
  Subsystem = M != nullptr && M->SimIndex > 0 ? M->SimIndex : 1;
}

double TBasicScalarForce::Evaluate(const std::string& Text) const {
  TVXObject* M = ModelObjectOf(Law);
  return ::EvaluateText(M != nullptr ? M->Identifiers.get() : nullptr, Text);
}

double TBasicScalarForce::GetValue(double x, double v, double t, double, double) {
  double F = 0, Dx = 0, Dv = 0;
  GetForce(F, Dx, x, v, t, Dv);
  return F;
}

// Linear law.

TLinearScalarFrc::TLinearScalarFrc(TBasicElement* ALaw) : TBasicScalarForce(ALaw) {
  if (auto* L = dynamic_cast<TBFrcLinear*>(ALaw)) ArgumentIsX = L->Argument;
}

void TLinearScalarFrc::Prepare() {
  auto* L = dynamic_cast<TBFrcLinear*>(Law);
  if (L == nullptr) return;
  // Always restoring, whatever the sign of k.
  K = -std::fabs(Evaluate(L->k));
  X0 = Evaluate(L->x0);
}

void TLinearScalarFrc::GetForce(double& F, double& dFdx, double x, double v, double, double& dFdv) {
  if (ArgumentIsX) {
    // With k = 200, x0 = 1 and x = 1.5, K is -200 and F = -100. The derivatives are written only
    // when LawJacobian is set, so otherwise the caller's values stand.
    F = K * (x - X0);
    if (LawJacobian) {
      dFdx = K;
      dFdv = 0;
    }
  } else {
    F = K * v;
    if (LawJacobian) {
      dFdv = K;
      dFdx = 0;
    }
  }
}

// Friction.

double EvalFriction1D(Friction1DState& S) {
  // Solver trials may evaluate a step many times; restoring the flags of the last finished step
  // keeps a rejected trial from switching between stick and slip for good.
  S.Stick = S.SavedStick;
  S.Active = S.SavedActive;
  if (S.Mu < 1e-6) {
    S.Active = false;
    S.F = 0;
    return 0;
  }
  if (!(S.N > 0)) {
    S.Active = false;
    return 0;
  }
  // Sliding force against the motion. Near zero speed it is 0, which avoids dividing by zero and
  // also bars the change to sliding below.
  const double Fs = std::fabs(S.V) < 1e-30 ? 0.0 : -S.Mu * S.N * S.V / std::fabs(S.V);
  if (!S.Active) {
    S.F = 0;
    // Contact starts anew: the stick spring is anchored at the present position with no preload,
    // so its first force is only the damping part.
    S.X0 = S.X;
    S.VPrev = S.V;
    S.Stick = true;
    S.Active = true;
    S.F0 = 0;
    S.SavedF = 0;
  }
  // The speed changed sign since the last finished step, so the body sticks again. Taking that
  // step's force as preload F0 and anchoring the spring here avoids a jump in the force.
  if (!S.Stick && S.V * S.VPrev < 0) {
    S.F0 = S.SavedF;
    S.Stick = true;
    S.X0 = S.X;
  }
  if (S.Stick) {
    S.F = -S.C * (S.X - S.X0) - S.D * S.V + S.F0;
    // Breakaway: with N = 100, Mu = 1 and Mu0 = 1.2, a stick force of 130 exceeds 120 and drops to
    // the sliding force of 100.
    if (std::fabs(S.F) > std::fabs(S.N) * S.Mu0 && std::fabs(Fs) > 0) {
      S.F = Fs;
      S.Stick = false;
    }
  }
  if (!S.Stick) S.F = Fs;
  return S.F;
}

// Makes the last evaluation the start of the next step, so the state must come from the accepted
// point. Without contact the stored force becomes 0.
void StepDoneFriction1D(Friction1DState& S) {
  S.VPrev = S.V;
  S.SavedStick = S.Stick;
  if (!S.Active) S.F = 0;
  S.SavedF = S.F;
  S.SavedActive = S.Active;
}

// Clearing the saved flags is enough: the next evaluation with contact finds the state inactive
// and sets the anchor and preload itself.
void ResetFriction1D(Friction1DState& S) {
  S.Active = false;
  S.SavedStick = false;
  S.SavedActive = false;
}

TFrictionScalarFrc::TFrictionScalarFrc(TBasicElement* ALaw) : TBasicScalarForce(ALaw) {
  OnStepDone = [this] { StepDoneFriction1D(State); };
  OnReset = [this] { ResetFriction1D(State); };
}

void TFrictionScalarFrc::Prepare() {
  auto* L = dynamic_cast<TBFrcFriction*>(Law);
  if (L == nullptr) return;
  // With Mu fixed at 1 and the normal force set to SlidingForce, the law slides at exactly n and
  // sticks up to n times ffr0.
  State.Mu = 1;
  State.Mu0 = Evaluate(L->ffr0);
  State.D = Evaluate(L->d);
  State.C = Evaluate(L->c);
  SlidingForce = Evaluate(L->n);
}

void TFrictionScalarFrc::GetForce(double& F, double& dFdx, double x, double v, double,
                                  double& dFdv) {
  if (AnalysisMode >= 1 && AnalysisMode <= 3) {
    F = dFdx = dFdv = 0;
    return;
  }
  if (AnalysisMode != 0) return;
  State.V = v;
  State.X = x;
  State.N = SlidingForce;
  F = EvalFriction1D(State);
  if (State.Active && State.Stick) {
    dFdx = -State.C;
    dFdv = -State.D;
  }
}

// Point tables.

void TPointsScalarFrc::Prepare() {
  if (auto* L = dynamic_cast<TBFrcPoints*>(Law)) Multiplier = Evaluate(L->Multiplier);
}

// Swaps whole pairs and only on a strict greater-than, so points with equal abscissas keep their
// order.
void TPointsScalarFrc::SortPointsByAbscissa() {
  const size_t n = X.size();
  for (size_t i = 0; i + 1 < n; ++i)
    for (size_t j = 0; j + 1 < n - i; ++j)
      if (X[j] > X[j + 1]) {
        std::swap(X[j], X[j + 1]);
        std::swap(Y[j], Y[j + 1]);
      }
}

void TPointsScalarFrc::GetForce(double& F, double& dFdx, double x, double v, double t,
                                double& dFdv) {
  const size_t Count = X.size();
  if (Count < 2) {
    F = dFdx = dFdv = 0;
    return;
  }
  const double a = Argument == 0 ? x : Argument == 1 ? v : t;
  // Finds the first point at or above the argument; beyond the table the end segments are
  // extended. For points (0, 0), (1, 10), (3, 14), the argument 2 gives 12 and 4 gives 16.
  size_t i = Count - 1;
  for (size_t k = 0; k < Count; ++k)
    if (X[k] >= a) {
      i = k;
      break;
    }
  if (i == 0) i = 1;
  const double dX = X[i] - X[i - 1];
  double s = 0;
  // Two points at practically one abscissa form a step: the upper point's value is taken, with
  // slope 0, instead of dividing by nearly zero.
  if (std::fabs(dX) < 1e-12) {
    F = Y[i];
  } else {
    s = (Y[i] - Y[i - 1]) / dX;
    F = (Y[i] - Y[i - 1]) * (a - X[i - 1]) / dX + Y[i - 1];
  }
  F *= Multiplier;
  dFdx = dFdv = 0;
  if (Argument == 0) dFdx = s * Multiplier;
  if (Argument == 1) dFdv = s * Multiplier;
}

TPointsNumericScalarFrc::TPointsNumericScalarFrc(TBasicElement* ALaw) : TPointsScalarFrc(ALaw) {
  auto* L = dynamic_cast<TBFrcPoints*>(ALaw);
  if (L == nullptr) return;
  for (int32_t i = 0; i < L->Curve->Count(); ++i) {
    X.push_back(L->Curve->GetCurve(i)->X());
    Y.push_back(L->Curve->GetCurve(i)->Y());
  }
  Argument = L->Argument;
  SortPointsByAbscissa();
}

TPointsExpressionScalarFrc::TPointsExpressionScalarFrc(TBasicElement* ALaw)
    : TPointsScalarFrc(ALaw) {
  auto* L = dynamic_cast<TBFrcPointsSymb*>(ALaw);
  if (L == nullptr) return;
  X.resize(size_t(L->Points.Count()));
  Y.resize(X.size());
  Argument = L->Argument;
}

// The coordinates are texts, so they are evaluated and sorted anew each time. The number of points
// stays that of construction.
void TPointsExpressionScalarFrc::Prepare() {
  Multiplier = 1;
  auto* L = dynamic_cast<TBFrcPointsSymb*>(Law);
  if (L == nullptr) return;
  for (size_t i = 0; i < X.size(); ++i) {
    auto* P = static_cast<TVX3DPoint*>(L->Points.Get(int32_t(i)));
    X[i] = Evaluate(P->x);
    Y[i] = Evaluate(P->y);
  }
  SortPointsByAbscissa();
}

// Expression and external laws.

void TExpressionScalarFrc::Compile() {
  auto* L = dynamic_cast<TBFrcExpression*>(Law);
  if (L == nullptr) return;
  CompileForceExpression(*L);
  Compiled = true;
}

double TExpressionScalarFrc::Value(double x, double v, double t) {
  if (Compiled) return static_cast<TBFrcExpression*>(Law)->Evaluate(x, v);
  return CallCalcBiFrc(Number, Subsystem, x, v, t);
}

void TExpressionScalarFrc::GetForce(double& F, double& dFdx, double x, double v, double t,
                                    double& dFdv) {
  F = Value(x, v, t);
  if (LawJacobian) {
    const double h = 1e-5;
    dFdx = (Value(x + h, v, t) - F) / h;
    dFdv = (Value(x, v + h, t) - F) / h;
    // The result is dropped on purpose: the call leaves the law last evaluated at the true point,
    // not at the shifted v + h.
    if (Compiled) static_cast<TBFrcExpression*>(Law)->Evaluate(x, v);
  } else {
    dFdx = dFdv = 0;
  }
}

// Law lists.

TListScalarFrc::TListScalarFrc(TBasicElement* ALaw) : TBasicScalarForce(ALaw) {
  auto* L = dynamic_cast<TBFrcList*>(ALaw);
  if (L == nullptr) return;
  bool HaveExpression = false;
  for (int32_t i = 0; i < L->Count(); ++i) {
    TBFrcSingle* E = L->Entry(i);
    if (E == nullptr || !E->Law) continue;
    const int32_t Kind = E->LawType;
    if (Kind == 7 || Kind == 8) {
      // SetNumber gives all members the same number, so a second external law would make the very
      // same library call as the first.
      if (HaveExpression) continue;  // one expression or external law per list
      HaveExpression = true;
    } else if (Kind < 0 || Kind > 6) {
      continue;
    }
    if (auto M = MakeScalarForce(Kind, E->Law.get())) {
      // Each member can be examined on its own in the force-element analysis.
      MainObject.RegisterLaw(MainObject.ElementFullName(ALaw) + ":" + E->GetName(), M.get());
      // The move hands over ownership without moving the object, so the pointer registered above
      // stays valid while the list lives.
      Members.push_back(std::move(M));
    }
  }
  OnStepDone = [this] {
    for (auto& M : Members)
      if (M->OnStepDone) M->OnStepDone();
  };
  OnReset = [this] {
    for (auto& M : Members)
      if (M->OnReset) M->OnReset();
  };
}

void TListScalarFrc::SetNumber(int32_t N) {
  Number = N;
  for (auto& M : Members) M->SetNumber(N);
}

void TListScalarFrc::SetOwner(TSimBasicElement* Element) {
  Owner = Element;
  for (auto& M : Members) M->SetOwner(Element);
}

void TListScalarFrc::Prepare() {
  for (auto& M : Members) M->Prepare();
}

void TListScalarFrc::Compile() {
  for (auto& M : Members)
    if (dynamic_cast<TExpressionScalarFrc*>(M.get())) M->Compile();
}

void TListScalarFrc::GetForce(double& F, double& dFdx, double x, double v, double t, double& dFdv) {
  F = dFdx = dFdv = 0;
  for (auto& M : Members) {
    // Fresh zeros for each member: a law that leaves its derivatives unwritten, such as sliding
    // friction, then adds nothing instead of the previous member's values.
    double f = 0, dx = 0, dv = 0;
    M->GetForce(f, dx, x, v, t, dv);
    F += f;
    dFdx += dx;
    dFdv += dv;
  }
}

double TListScalarFrc::GetValue(double x, double v, double t, double Frequency, double Amplitude) {
  double Sum = 0;
  for (auto& M : Members) Sum += M->GetValue(x, v, t, Frequency, Amplitude);
  return Sum;
}

// Returns null without law data, and callers must also expect null for a kind that has no law.
std::unique_ptr<TBasicScalarForce> MakeScalarForce(int32_t Kind, TBasicElement* LawData) {
  if (LawData == nullptr) return nullptr;
  switch (Kind) {
    case 0:
      return std::make_unique<TLinearScalarFrc>(LawData);
    case 1:
      return std::make_unique<TFrictionScalarFrc>(LawData);
    case 5:
      return std::make_unique<TPointsNumericScalarFrc>(LawData);
    case 6:
      return std::make_unique<TPointsExpressionScalarFrc>(LawData);
    case 7:
    case 8:
      return std::make_unique<TExpressionScalarFrc>(LawData);
    case 9:
      return std::make_unique<TListScalarFrc>(LawData);
    default:
      // The laws with a memory of their own (elastic friction, hysteresis,
      // elasto-plastic, absorber); kinds outside the table have no law.
      return MakeStateLaw(Kind, LawData);
  }
}
