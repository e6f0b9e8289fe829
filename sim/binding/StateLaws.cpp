/*
 * Computes scalar forces that depend on their own past: friction, plastic flow, hysteresis and an
 * absorber. Prepare evaluates the parameters and GetForce finds a trial force from the memory held
 * so far. Where a law has a Commit, it runs on OnStepDone and turns the trial fields into the new
 * memory. Friction and plastic flow also own an integrated variable z, whose GetDerivative and
 * Jacobian term use fields left by earlier calls, so the order matters. The functions at the end
 * place these variables in a subsystem, write their equations and add their matrix terms, walking
 * the laws in one common order.
 */
#include "sim/binding/StateLaws.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "elementbase/BasicElement.h"
#include "elementbase/MessageLog.h"
#include "foundation/LangTable.h"
#include "model/ForceLaws.h"
#include "sim/binding/ForceElements.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimElements.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/binding/SubsystemTrees.h"
#include "sim/errors/ErrorCodes.h"

namespace {

double Sign(double x) { return x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0); }

// The subsystem's entry StateIndex of q or v as the model is evaluated now;
// null while the law has no place there.
const double* StateEntry(int32_t Subsystem, int32_t StateIndex, bool Velocity) {
  if (StateIndex < 1 || Subsystem < 1 || size_t(Subsystem) >= SimSubsystems.size() ||
      !SimSubsystems[size_t(Subsystem)])
    return nullptr;
  TSimSubsystem& S = *SimSubsystems[size_t(Subsystem)];
  const auto& A =
      Velocity ? (StoredStateFlag && !S.PredictorVelocities.empty() ? S.PredictorVelocities
                                                                    : S.Velocities)
               : (StoredStateFlag && !S.PredictorCoords.empty() ? S.PredictorCoords : S.Coords);
  return size_t(StateIndex) <= A.size() ? &A[size_t(StateIndex - 1)] : nullptr;
}

}  // namespace

// z stands in the velocity array, so the row that yields an acceleration for an ordinary
// coordinate yields dz/dt here, and the coordinate entry of the same index is its integral.
double TDiffScalarFrc::StateValue() const {
  const double* z = StateEntry(Subsystem, StateIndex, true);
  return z != nullptr ? *z : LocalZ;
}

double TDiffScalarFrc::StateIntegral() const {
  const double* z = StateEntry(Subsystem, StateIndex, false);
  return z != nullptr ? *z : LocalIntegral;
}

// Elastic friction.

TEFrictionScalarFrc::TEFrictionScalarFrc(TBasicElement* ALaw) : TDiffScalarFrc(ALaw) {
  OnStepDone = [this] { Commit(); };
  OnReset = [this] { ResetState(); };
}

void TEFrictionScalarFrc::Prepare() {
  auto* L = dynamic_cast<TBFrcFriction*>(Law);
  if (L == nullptr) return;
  N = Evaluate(L->n);
  Mu = Evaluate(L->ffr);
  Mu0 = Evaluate(L->ffr0);
  D = Evaluate(L->d);
  C = Evaluate(L->c);
}

// During sliding F = -D z' - C z, so z' = -(C z + F) / D and the slip is v - z'. With D = 10, C =
// 100, z = 0.02, SavedF = -5 and v = 0.5 it is 0.5 + (2 - 5) / 10 = 0.2.
double TEFrictionScalarFrc::SlipVelocity(double v, double z) const {
  return D == 0 ? 0.0 : v + (C * z + SavedF) / D;
}

void TEFrictionScalarFrc::GetForce(double& Out, double& dFdx, double x, double v, double,
                                   double& dFdv) {
  X = x;
  V = v;
  dFdx = dFdv = 0;
  SlipRate = 0;
  const double z = StateValue();
  if (AnalysisMode >= 1 && AnalysisMode <= 3) {
    F = -D * v - C * z;
  } else if (AnalysisMode == 0) {
    bool Fresh = false;
    // A contact that stuck at the last commit goes on sticking while the trial force stays within
    // Mu0 N.
    if (SavedStick) {
      F = -D * v - C * z;
      Stick = Mu0 * N >= std::fabs(F);
    } else {
      // A sliding contact may stick again when its slip has changed sign since the last commit.
      // Fresh remembers this, since the attempt can still fail below.
      SlipRate = SlipVelocity(v, z);
      Stick = SlipRate * SavedRate < 0;
      Fresh = Stick;
    }
    if (Stick) {
      F = -D * v - C * z;
      if (Mu0 * N >= std::fabs(F)) {
        dFdx = -C;
        dFdv = -D;
      } else {
        Stick = false;
      }
    }
    if (!Stick) {
      // After a failed attempt to stick, F holds the trial force and gives the direction; in
      // continued sliding SavedF does. With N = 100, Mu = 0.3, Mu0 = 0.4 and a trial force of -45,
      // the limit 40 is exceeded and F becomes -30.
      const double Dir = (Fresh || SavedStick) ? (F >= 0 ? 1.0 : -1.0) : (SavedF >= 0 ? 1.0 : -1.0);
      F = N * Mu * Dir;
      JacX = 0;
      JacZ = D != 0 ? -C / D : 0.0;
    } else {
      JacX = JacZ = 0;
    }
  }
  Out = F;
}

// Needs the F, V and Stick of a GetForce at the same state. A sticking slider follows v; a sliding
// one solves F = -D dz - C z for dz.
int32_t TEFrictionScalarFrc::GetDerivative(double& dz) {
  const double z = StateValue();
  if (std::fabs(D) + std::fabs(C) == 0)
    dz = 0;
  else if (Stick)
    dz = V;
  else if (std::fabs(D) > 0)
    dz = -(F + C * z) / D;
  UserVariables[1] = dz;
  return StateCount;
}

double TEFrictionScalarFrc::GetValue(double x, double v, double, double, double) {
  const double Value = -D * v - C * (x - StateValue());
  const double Limit = std::fabs(Mu * N);
  return std::fabs(Value) > Limit ? (Value > 0 ? Limit : -Limit) : Value;
}

// Until the next commit each GetForce starts from these values, so repeated iterations within a
// step do not build on one another.
void TEFrictionScalarFrc::Commit() {
  SavedZ = StateValue();
  SavedStick = Stick;
  SavedF = F;
  SavedRate = SlipRate;
}

void TEFrictionScalarFrc::ResetState() {
  SavedStick = Stick = true;
  SavedZ = StateValue();
  SavedF = 0;
  SavedRate = 0;
}

void TEFrictionScalarFrc::AddElasticFrictionJacobian(double& Diagonal, double heff,
                                                     double heff2) const {
  if (!Stick) Diagonal = Diagonal - heff2 * JacX - heff * JacZ;
}

// Elasto-plastic law.

TEPlastScalarFrc::TEPlastScalarFrc(TBasicElement* ALaw) : TDiffScalarFrc(ALaw) {
  OnReset = [this] { X0Set = false; };
}

void TEPlastScalarFrc::Prepare() {
  auto* L = dynamic_cast<TBElastPlast*>(Law);
  if (L == nullptr) return;
  C = std::fabs(Evaluate(L->c));
  D = std::fabs(Evaluate(L->d));
  D2 = std::fabs(Evaluate(L->d2));
  V1 = std::fabs(Evaluate(L->v1));
  // Spring force at which the quadratic flow D2 r (r + Eps) reaches the rate V1; GetDerivative
  // joins its linear branch there without a jump. D2 = 100, V1 = 0.1 and Eps = 0.01 give 0.1 *
  // 0.11 * 100 = 1.1.
  W = V1 * (V1 + Eps) * D2;
  const bool Now = (D != 0 || (D2 != 0 && V1 != 0)) && C != 0;
  auto* Element = dynamic_cast<TSimForce*>(Owner);
  int32_t Text = 0;
  // A message goes out when Active changes, not at each Prepare. Active starts true, so a law
  // unusable from the outset is reported once.
  if (Active && !Now) Text = 841;
  if (!Active && Now && (Element == nullptr || Element->Enabled)) Text = 883;
  Active = Now;
  if (Text != 0)
    LoggedMessageDlg(FormatText(LoadString(Text), {Law->GetName()}), mtInformation,
                     TMsgDlgButtons{mbOK});
}

void TEPlastScalarFrc::GetForce(double& F, double&, double x, double v, double, double&) {
  if (AnalysisMode == 1 || AnalysisMode == 3 || !Active) {
    F = 0;
    return;
  }
  if (!X0Set) {
    X0 = x;
    X0Set = true;
  }
  X = x - X0;
  V = v;
  F = -(X - StateValue()) * C;
}

int32_t TEPlastScalarFrc::GetDerivative(double& dz) {
  if (AnalysisMode == 1 || AnalysisMode == 3) return StateCount;
  const double z = StateValue();
  double r = 0;
  if (D2 * V1 > 0) {
    // Positive root of D2 r^2 + D2 Eps r = C |X - z|; the sign is put on afterwards.
    r = (std::sqrt(std::fabs(X - z) * 4 * D2 * C + (D2 * Eps) * (D2 * Eps)) - D2 * Eps) / (2 * D2);
    if (z > X) r = -r;
    UserVariables[2] = r;
    // Above the rate limit the flow goes on linearly with slope 1/D; without
    // a damper it stays at the limit.
    if (std::fabs(r) > V1)
      r = D > 0 ? ((X - z) * C - Sign(r) * W) / D + Sign(r) * V1 : Sign(r) * V1;
  } else if (std::fabs(D) > 0) {
    r = (X - z) * C / D;
  }
  if (AnalysisMode == 2) r -= 0.01 * StateIntegral();
  LastRate = r;
  dz = r;
  return StateCount;
}

double TEPlastScalarFrc::GetValue(double, double, double t, double Frequency, double Amplitude) {
  const double w = 2 * M_PI * Frequency, Dw = D * w;
  const double Den = C * C + Dw * Dw;
  if (Den == 0) return 0;
  return -(C * Dw * Amplitude / Den) * (Dw * std::sin(w * t) + C * std::cos(w * t));
}

// Adds heff times the derivative of the flow rate by X - z: C / D on a linear branch, C over the
// root on the quadratic one. LastRate tells which branch GetDerivative took, so that call must
// come first.
void TEPlastScalarFrc::AddPlasticJacobian(double& Diagonal, double heff) {
  const double z = StateValue();
  double b = 0;
  if (!(D2 * V1 > 0) || V1 <= std::fabs(LastRate))
    b = std::fabs(D) > 0 ? C / D : 0.0;
  else if (z != X || Eps != 0)
    b = C / std::sqrt(std::fabs(X - z) * C * 4 * D2 + (D2 * Eps) * (D2 * Eps));
  UserVariables[1] = LastRate;
  Diagonal += heff * b;
}

// Two-branch hysteresis.

TElastFrictionScalarFrc::TElastFrictionScalarFrc(TBasicElement* ALaw) : TBasicScalarForce(ALaw) {
  OnStepDone = [this] { Commit(); };
  OnReset = [this] { ResetState(); };
}

void TElastFrictionScalarFrc::Prepare() {
  auto* L = dynamic_cast<TBFrcElastFriction2*>(Law);
  if (L == nullptr) return;
  Mu = Evaluate(L->ffr);
  Mu0 = Evaluate(L->ffr0);
  D = Evaluate(L->d);
  C = Evaluate(L->c);
  L0 = Evaluate(L->l0);
}

void TElastFrictionScalarFrc::GetForce(double& Out, double&, double x, double, double, double&) {
  if (!(C > 0) || !(D > 0)) {
    F = 0;
    Out = 0;
    return;
  }
  const double Delta = x - L0;
  State = SavedState;
  if (SavedState == 0) {
    if (SavedS == 0) SavedS = Q != SavedQ ? Sign(Q - SavedQ) : (Delta > 0 ? 1.0 : -1.0);
    const double k = SavedQ * SavedS >= 0 ? 1 + Mu : 1 - Mu;
    // Balance of the spring C with the friction-laden spring D: C (Delta - Q) = D k Q. For C = D =
    // 100, Mu = 0.2 and Delta = 0.022 on loading, Q = 2.2 / 220 = 0.01 and the force is -1.2.
    Q = C * Delta / (C + D * k);
    S = Q >= SavedQ ? 1.0 : -1.0;
    if (SavedS * S < 0) State = 1;
  }
  if (State == 1) {
    const double Fx = -(Delta - SavedQ) * C, F0 = -D * SavedQ;
    // Q stays put while the force at frozen Q is within Mu0 |F0| of F0. With C = D = 100, SavedQ =
    // 0.01 and Mu0 = 0.3 this holds for Delta from 0.017 to 0.023.
    if (std::fabs(Fx - F0) <= std::fabs(Mu0 * F0)) {
      Q = SavedQ;
    } else {
      S = -(Fx - F0);
      const double k = S * Q > 0 ? 1 + Mu : 1 - Mu;
      Q = C * Delta / (C + D * k);
      State = 0;
    }
  }
  F = -(Delta - Q) * C;
  UserVariables[1] = Q;
  UserVariables[2] = S;
  Out = F;
}

double TElastFrictionScalarFrc::GetValue(double x, double v, double t, double, double) {
  double Value = 0, Dx = 0, Dv = 0;
  GetForce(Value, Dx, x + L0, v, t, Dv);
  // Committing makes successive calls trace one loop, so the order of the points matters.
  Commit();
  return Value;
}

void TElastFrictionScalarFrc::Commit() {
  SavedQ = Q;
  SavedState = State;
  SavedS = S;
  SavedF = F;
}

void TElastFrictionScalarFrc::ResetState() {
  Q = SavedQ = 0;
  State = SavedState = 1;
  S = SavedS = 0;
  F = SavedF = 0;
}

// Absorber of an automatic coupler.

TAbsorbScalarFrc::TAbsorbScalarFrc(TBasicElement* ALaw) : TBasicScalarForce(ALaw) {
  OnStepDone = [this] { Commit(); };
  OnReset = [this] { ResetState(); };
  // At least one absorber, as the count divides the clearance, deformation and rate.
  if (auto* L = dynamic_cast<TBFrcAutoCoplung*>(ALaw)) Nn = L->n < 1 ? 1 : L->n;
  Prepare();
}

void TAbsorbScalarFrc::Prepare() {
  auto* L = dynamic_cast<TBFrcAutoCoplung*>(Law);
  if (L == nullptr) return;
  auto P = [&](const char* Key) { return Evaluate(*L->Param(Key)); };
  const double Deg = M_PI / 180;
  Clearance = P("clearance");
  MaxStroke = P("maxstroke");
  PreInterference = P("preinterference");
  CBody = P("cbody");
  CRelaxFr = P("crelaxfr");
  CStiff = P("cstiff");
  CDissWork = P("cdisswork");
  CDissClearance = P("cdissclearance");
  L1Stage = P("l1stage");
  FfrBasic = P("ffrbasic");
  FfrAux = P("ffraux");
  Alpha = P("alpha") * Deg;
  Beta = P("beta") * Deg;
  Gamma = P("gamma") * Deg;
  Theta = P("theta") * Deg;
  Length = P("length");
  AbsorberConstants();
}

void TAbsorbScalarFrc::AbsorberConstants() {
  using std::tan;
  Clr = Clearance / Nn;
  const double PhiA = std::atan(FfrAux), Rho = std::atan(FfrBasic) / std::sin(Theta);
  K1 = (1 + tan(Gamma) * tan(Beta + PhiA)) * std::sin(Theta) * CStiff;
  K2 = (tan(Beta + PhiA) - tan(Gamma)) * CStiff;
  K3 = (1 - tan(Gamma) * tan(Alpha + PhiA)) * std::sin(Theta);
  K4 = tan(Alpha + PhiA) + tan(Gamma);
  K5 = 2 * tan(Gamma);
  K6 = tan(Gamma);
  const double R =
      (1 + tan(Beta - PhiA) * tan(Gamma - Rho)) / (1 - tan(Alpha - PhiA) * tan(Gamma - Rho));
  // The unloading stiffnesses use FfrBasic without its rate dependence, so they are fixed here;
  // the loading ones change with the rate and are formed in AbsorberForce from K1 to K6.
  K7 = R * CStiff;
  K8 = R / (1 + 2 * FfrBasic * (R - 1) / tan(Gamma - Rho)) * CStiff;
}

double TAbsorbScalarFrc::AbsorberForce(double u, double w, double uprev, double& s1,
                                       double& s2) const {
  const double d = std::fabs(u) - Clr;
  double F = 0;
  if (d > 0) {
    const double Dd = d + PreInterference;
    const double mu = FfrBasic * std::exp(-CRelaxFr * std::fabs(w));
    const double k = (K2 * mu + K1) / (K3 - K4 * mu);
    const double kk = k + (k - CStiff) * (2 - K5 * mu) * mu / (K6 + mu);
    if (k < 0 || kk < 0) SetRunCode(1005);
    const double Fload = k * Dd, Frange = (kk - k) * Dd, Fa = K7 * Dd, Fb = Fa - K8 * Dd;
    const double s1o = s1;
    const double e1 = d - L1Stage - s1o, t1 = e1 * CBody;
    double Fup = t1 > 0 ? Fload + t1 : Fload;
    // Past the band s1 is dragged along until CBody (d - L1Stage - s1) equals Frange, so a
    // reversal starts from the edge of the band.
    if (t1 > Frange) {
      Fup = Fload + Frange;
      s1 = s1o + e1 - Frange / CBody;
    }
    const double e2 = s1o - d, t2 = e2 * CBody;
    double Fdn = t2 > 0 ? Fa - t2 : Fa;
    if (t2 > Fb) {
      Fdn = Fa - Fb;
      s1 = s1o - e2 + Fb / CBody;
    }
    const double Fm = (Fup + Fdn) / 2, Fh = (Fup - Fdn) / 2;
    const double t3 = (d - s2) * CBody;
    F = Fm + t3;
    // s2 is the point from which the body spring is stretched. For CBody = 1000, Fm = 50, Fh = 10,
    // d = 0.03 and s2 = 0 on loading, t3 = 30 exceeds Fh: F = 60 and s2 = 0.02, so the same stroke
    // then gives t3 = 10. The factor 1.001 keeps rounding from triggering this again.
    if (std::fabs(t3) > 1.001 * Fh) {
      const double q = d - (std::fabs(uprev) - Clr);
      F = Fm + Sign(q) * Fh;
      s2 = d - Sign(q) * Fh / CBody;
    }
    // Lets the force rise from zero as the clearance closes, in spite of PreInterference.
    if (F > CBody * d) F = CBody * d;
    if (d > MaxStroke) F += (d - MaxStroke) * CBody;
  } else {
    s1 = s2 = 0;
  }
  double Fr = -Sign(u) * F;
  Fr -= (d > 0 ? CDissWork : CDissClearance) * w;
  return Fr;
}

void TAbsorbScalarFrc::GetForce(double& F, double&, double x, double v, double, double&) {
  U = (x - Length) / Nn;
  // Each call starts from the committed points. The chain carries the force of one absorber, which
  // takes 1 / Nn of the deformation and rate.
  S1 = S1c;
  S2 = S2c;
  F = AbsorberForce(U, v / Nn, Uprev, S1, S2);
}

void TAbsorbScalarFrc::Commit() {
  Uprev = U;
  S1c = S1;
  S2c = S2;
}

void TAbsorbScalarFrc::ResetState() { Uprev = S1 = S2 = S1c = S2c = 0; }

void CollectDiffLaws(TSimCustomScalarFrc& Element, std::vector<TDiffScalarFrc*>& List) {
  if (!Element.Law) return;
  if (Element.LawKind == ForceLaw::ElastFriction || Element.LawKind == ForceLaw::ElastPlast) {
    if (auto* L = dynamic_cast<TDiffScalarFrc*>(Element.Law.get())) List.push_back(L);
  } else if (Element.LawKind == ForceLaw::List) {
    if (auto* L = dynamic_cast<TListScalarFrc*>(Element.Law.get()))
      for (auto& M : L->Members)
        if (auto* D = dynamic_cast<TDiffScalarFrc*>(M.get())) List.push_back(D);
  }
}

namespace {

// Placement, equations and matrix terms all rely on this order, so the list must not change
// between PlaceForceLawVariables and the later calls.
std::vector<TDiffScalarFrc*> SubsystemDiffLaws(TSimSubsystem& S) {
  std::vector<TDiffScalarFrc*> List;
  auto It = S.ElementLists.find(BipolarForceList);
  if (It != S.ElementLists.end())
    for (TSimBasicElement* E : It->second)
      if (auto* F = dynamic_cast<TSimCustomScalarFrc*>(E)) CollectDiffLaws(*F, List);
  return List;
}

}  // namespace

void PlaceForceLawVariables(TSimSubsystem& S) {
  // Only the bipolar forces get places for their laws' variables: any other
  // element with such a law would integrate nothing and is left out.
  auto It = S.ElementLists.find(BipolarForceList);
  for (auto& E : S.Elements) {
    auto* F = dynamic_cast<TSimCustomScalarFrc*>(E.get());
    if (F == nullptr || !F->Enabled ||
        (It != S.ElementLists.end() &&
         std::find(It->second.begin(), It->second.end(), E.get()) != It->second.end()))
      continue;
    std::vector<TDiffScalarFrc*> Laws;
    CollectDiffLaws(*F, Laws);
    if (Laws.empty()) continue;
    // Being disabled, the element is skipped at the next rebuild and the warning is not repeated.
    F->Enabled = false;
    const std::string Name = F->ModelElement != nullptr ? F->ModelElement->GetName() : "";
    LoggedMessageDlg(FormatText(LoadString(90461), {Name, std::to_string(F->LawKind)}), mtWarning,
                     TMsgDlgButtons{mbOK});
  }
  // With NCoords = 8, of which 2 are additional, the first place is 7.
  const int32_t First = S.NCoords - S.AdditionalVarCount() + 1;
  int32_t Count = 0;
  for (TDiffScalarFrc* L : SubsystemDiffLaws(S)) {
    L->StateIndex = First + Count;
    Count += L->StateCount;
  }
  // The change against the present count is passed, not the total: a rebuild with the same laws
  // passes 0.
  S.SetForceLawVarCount(Count - S.ForceLawVarCount);
}

void ForceLawEquations(TSimSubsystem& S, double* Rhs) {
  if (Rhs == nullptr) return;
  int32_t k = 0;
  for (TDiffScalarFrc* L : SubsystemDiffLaws(S)) {
    // Stops before a law that has no declared row.
    if (k >= S.ForceLawVarCount) break;
    k += L->GetDerivative(Rhs[k]);
  }
}

void AddForceLawJacobians(TSimSubsystem& S, double** Rows, int32_t NT) {
  if (!LawJacobian || Rows == nullptr) return;
  for (TDiffScalarFrc* L : SubsystemDiffLaws(S)) {
    // Zero-based row in the tree matrix: TreeOffset 6 and StateIndex 3 give 8.
    const int32_t i = S.TreeOffset + L->StateIndex - 1;
    if (L->StateIndex < 1 || i < 0 || i >= NT || Rows[i] == nullptr) continue;
    if (auto* E = dynamic_cast<TEFrictionScalarFrc*>(L))
      E->AddElasticFrictionJacobian(Rows[i][i], VelocityStepFactor, PositionStepFactor);
    else if (auto* P = dynamic_cast<TEPlastScalarFrc*>(L))
      P->AddPlasticJacobian(Rows[i][i], VelocityStepFactor);
  }
}

std::unique_ptr<TBasicScalarForce> MakeStateLaw(int32_t Kind, TBasicElement* LawData) {
  switch (Kind) {
    case ForceLaw::ElastFriction:
      return std::make_unique<TEFrictionScalarFrc>(LawData);
    case ForceLaw::ElastPlast:
      return std::make_unique<TEPlastScalarFrc>(LawData);
    case ForceLaw::ElastFriction2:
      return std::make_unique<TElastFrictionScalarFrc>(LawData);
    case ForceLaw::AutoCoupler:
      return std::make_unique<TAbsorbScalarFrc>(LawData);
    default:
      return nullptr;
  }
}
