/*
 * Turns the normal force and the creepages of one wheel-rail contact into tangential forces and
 * friction power. Velocities become creepages, these are packed with radii and friction into one
 * input record, and the main or flange entry point picks the law from the model number. The
 * Mueller law is a closed formula here, while both FASTSIM variants go through one helper that
 * fills the caller's patch and the global friction coefficient before solving. The entry points
 * turn away unloaded contacts, so the formulas behind them can divide by the normal force.
 */
#include "railway/CreepForces.h"

#include "railway/ContactGeometry.h"

#include <cmath>
#include <string>

#include "elementbase/MessageLog.h"
#include "foundation/LangTable.h"
#include "railway/RailVehicle.h"

namespace {
constexpr double SpinFloor = 0.001;
constexpr int32_t TextCreepWithoutLaw = 10044;
bool CreepWithoutLawWarned = false;

void WarnCreepWithoutLaw() {
  if (CreepWithoutLawWarned) return;
  // Stays set until ResetCreepWarning, so a run that meets the case at every step shows one
  // message.
  CreepWithoutLawWarned = true;
  LoggedMessageDlg(LoadString(TextCreepWithoutLaw), mtWarning, TMsgDlgButtons{mbOK});
}

// Reference forces P xi, P eta of a FASTSIM contact (Mueller form, n = 2).
void StoreReference(TContactPatch& Patch, double Normal, double Xi, double Eta, double Mu) {
  // The coefficient law works in kN; the factor -1000 below brings the result back to N, directed
  // against the creepage.
  const double Nk = 0.001 * Normal;
  const double F = CreepCoefficient(Normal);
  Patch.RefFx = Patch.RefFy = 0;
  if (F == 0) return;
  const double X = F * std::sqrt(Xi * Xi + Eta * Eta) / (Mu * Nk);
  const double P = -1000 * F / std::sqrt(X * X + 1);
  Patch.RefFx = P * Xi;
  Patch.RefFy = P * Eta;
}

TCreepResult FastSim(int32_t Model, const TCreepContact& In, TContactPatch& Patch) {
  Patch.Xi = In.Xi;
  Patch.Eta = In.Eta;
  Patch.Phi = In.Spin;
  Patch.RollRadius = In.Radius;
  Patch.WheelRadiusY = In.WheelRadiusY;
  Patch.RailRadiusY = In.RailRadiusY;
  Patch.Normal = In.Normal;
  ContactParams.FrictionCoeff = In.Mu;
  if (Model == CreepFastSimAnalytic) {
    // A spin of magnitude under 0.001, zero included, is replaced before the analytic solver runs,
    // and the result's Spin reports the replaced value.
    if (std::fabs(Patch.Phi) < SpinFloor) Patch.Phi = SpinFloor;
    FastSimAnalytic(Patch);
  } else {
    FastSimPatch(Patch, ContactPatchDetails);
  }
  // The reference forces are kept in the patch only; the returned forces come from the solver.
  StoreReference(Patch, In.Normal, In.Xi, In.Eta, In.Mu);
  TCreepResult R;
  R.Fx = Patch.Fx;
  R.Fy = Patch.Fy;
  R.Spin = Patch.Phi;
  R.Power = -Patch.Dissipation * In.V0;
  return R;
}
}  // namespace

bool ContactPatchDetails = false;

void ResetCreepWarning() { CreepWithoutLawWarned = false; }

double ContactFriction(double Gamma, double MuTread, double MuSide, double Alpha1, double Alpha2) {
  if (Gamma <= Alpha1) return MuTread;
  // With equal angles one of these two returns is taken, so the division below never meets a zero
  // difference.
  if (Gamma > Alpha2) return MuSide;
  // With angles 0.2 and 0.6, mu 0.3 and 0.1, Gamma 0.4 gives (-0.06 - 0.02) / -0.4 = 0.2.
  return ((Gamma - Alpha2) * MuTread - (Gamma - Alpha1) * MuSide) / (Alpha1 - Alpha2);
}

double ContactFriction(const TIntRailWheel& W, int32_t Side, double Gamma) {
  const auto& F = W.Friction[Side == 2 ? 1 : 0];
  // Without a track both angles are 0: a positive Gamma then takes the side coefficient, any other
  // the tread's.
  const double A1 = RailTrack ? RailTrack->SideFrictionAngle1 : 0;
  const double A2 = RailTrack ? RailTrack->SideFrictionAngle2 : 0;
  return ContactFriction(Gamma, F[0], F[1], A1, A2);
}

double CreepCoefficient(double Normal) {
  const double Nk = 0.001 * Normal;
  // At 50 kN this is 50 * (235 - 50 * 1.9) = 7000. The bracket has no real root, so the result
  // vanishes only with the load.
  return Nk * (235 - Nk * (2.4 - 0.01 * Nk));
}

TCreepages ComputeCreepages(const std::array<double, 3>& V, double CosGamma, double SignedSin,
                            const std::array<double, 3>& Omega, double V0, bool WithSpin) {
  TCreepages C;
  C.Xi = V[0] / V0;
  // Lateral and vertical velocity are projected onto the contact plane inclined by Gamma. V0 must
  // not be zero.
  C.Eta = (V[1] * CosGamma + V[2] * SignedSin) / V0;
  C.Nu = std::sqrt(C.Xi * C.Xi + C.Eta * C.Eta);
  if (WithSpin) C.Spin = (-Omega[1] * SignedSin + Omega[2] * CosGamma) / V0;
  return C;
}

TCreepResult MuellerCreep(double Normal, double Xi, double Eta, double Mu, int32_t Exponent,
                          double V0) {
  TCreepResult R;
  if (Normal == 0) return R;
  const double F = CreepCoefficient(Normal);
  if (F == 0) return R;
  const double Nu = std::sqrt(Xi * Xi + Eta * Eta);
  const double X = F * Nu / (Mu * 0.001 * Normal);
  const double N = Exponent;
  // Small X leaves the linear law -1000 F Nu; large X cancels F and the force approaches mu N.
  // With 50 kN, Xi 0.001, mu 0.25 and exponent 2, X is 0.56 and Fx about -6108 N, under the limit
  // of 12500 N.
  const double P = -1000 * F / MuellerPower(1 / N, MuellerPower(N, X) + 1);
  R.Fx = P * Xi;
  R.Fy = P * Eta;
  R.Power = (std::fabs(R.Fx * Xi) + std::fabs(R.Fy * Eta)) * V0;
  return R;
}

TCreepContact CreepContactOf(const TContactGeometry& G, const TIntRailWheel& W, bool Second,
                             double Normal, const TCreepages& C, double Mu, double V0) {
  TCreepContact In;
  In.Normal = Normal;
  In.Xi = C.Xi;
  In.Eta = C.Eta;
  In.Spin = C.Spin;
  In.Mu = Mu;
  In.V0 = V0;
  if (Second) {
    In.Radius = (W.WheelRadius - G.Wheel2Z) / G.CosGamma2;
    In.WheelRadiusY = G.Wheel2Curvature;
    In.RailRadiusY = -G.Rail2Curvature;
  } else {
    In.Radius = (W.WheelRadius - G.WheelZ) / G.CosGamma;
    In.WheelRadiusY = G.WheelCurvature;
    In.RailRadiusY = -G.RailCurvature;
  }
  return In;
}

TCreepResult ContactCreepForces(int32_t Model, const TCreepContact& In, TContactPatch& Patch,
                                int32_t MuellerExponent) {
  // Returns before the patch is touched, so it keeps the values of its last computed contact.
  if (In.Normal <= 0) return {};
  switch (Model) {
    case CreepMueller:
      return MuellerCreep(In.Normal, In.Xi, In.Eta, In.Mu, MuellerExponent, In.V0);
    case CreepFastSim:
    case CreepFastSimAnalytic:
      return FastSim(Model, In, Patch);
    default:
      WarnCreepWithoutLaw();
      return {};
  }
}

TCreepResult FlangeCreepForces(int32_t Model, const TCreepContact& In, TContactPatch& Patch) {
  if (In.Normal <= 0) return {};
  switch (Model) {
    case CreepMueller: {
      TCreepResult R;
      const double Vx = In.Xi * In.V0, W = In.Eta * In.V0;
      const double S = std::sqrt(Vx * Vx + W * W);
      // A contact that does not slide has no direction to oppose; going on would divide zero by
      // zero.
      if (S == 0) return R;
      // The force has magnitude mu N at any sliding speed: 20 kN, mu 0.25 and sliding (0.03, 0.04)
      // m/s give (-3000, -4000) N and 250 W.
      R.Fx = -In.Mu * In.Normal * Vx / S;
      R.Fy = -In.Mu * In.Normal * W / S;
      R.Power = S * In.Mu * In.Normal;
      return R;
    }
    case CreepFastSim:
    case CreepFastSimAnalytic:
      return FastSim(Model, In, Patch);
    default:
      WarnCreepWithoutLaw();
      return {};
  }
}
