// Creep forces of one wheel-rail contact: the friction coefficient of the
// contact, the creepages, the creep coefficient of the normal force, the
// Mueller law and the filling of the contact patch for FASTSIM, for the main
// contact and for the second (flange) contact.
#pragma once

#include <array>
#include <cstdint>

#include "railway/ContactPatch.h"

class TContactGeometry;
class TIntRailWheel;

// Creep models of the configuration.
enum : int32_t {
  CreepMueller = 0,
  CreepFastSim = 1,
  CreepFastSimAnalytic = 2,
  CreepPoints = 4,  // kept from files; no creep law: zero creep forces
};

// |B|^A, 1 when B is 0: the same operation as PowerAbs.
inline double MuellerPower(double A, double B) { return PowerAbs(A, B); }

// mu of the tread up to Alpha1, of the rail side beyond Alpha2, linear in
// between (angles in the unit of Gamma).
double ContactFriction(double Gamma, double MuTread, double MuSide, double Alpha1, double Alpha2);
// The same with the side's coefficients of the wheel (side 1 left, 2 right)
// and the track's side friction angles.
double ContactFriction(const TIntRailWheel& W, int32_t Side, double Gamma);

// f = 235 Nk - 2.4 Nk^2 + 0.01 Nk^3 with Nk the normal force in kN.
double CreepCoefficient(double Normal);

struct TCreepages {
  double Xi = 0, Eta = 0, Nu = 0, Spin = 0;
};
// V: contact-point velocity relative to the rail in rail axes; Omega: the
// wheel's angular velocity in rail axes; V0 the reference speed.
TCreepages ComputeCreepages(const std::array<double, 3>& V, double CosGamma, double SignedSin,
                            const std::array<double, 3>& Omega, double V0, bool WithSpin);

struct TCreepResult {
  double Fx = 0, Fy = 0, Spin = 0, Power = 0;
};

// Mueller law of exponent N (at least 2); Power = (|Fx xi| + |Fy eta|) V0.
TCreepResult MuellerCreep(double Normal, double Xi, double Eta, double Mu, int32_t Exponent,
                          double V0);

struct TCreepContact {
  double Normal = 0;
  double Xi = 0, Eta = 0, Spin = 0;
  double Radius = 0;                         // rolling radius at the contact
  double WheelRadiusY = 0, RailRadiusY = 0;  // transverse radii for the patch
  double Mu = 0.25;
  double V0 = 1;
};

// The inputs of the main (Second false) or second contact of the side whose
// geometry G holds: the rolling radius (R - z) / cos gamma of the wheel, the
// wheel profile's radius and the rail profile's radius turned to the patch's
// sign (convex rail head positive).
TCreepContact CreepContactOf(const TContactGeometry& G, const TIntRailWheel& W, bool Second,
                             double Normal, const TCreepages& C, double Mu, double V0);

// The creep forces of a main contact by the configured model; FASTSIM
// models fill and compute Patch (and its reference forces RefFx, RefFy).
TCreepResult ContactCreepForces(int32_t Model, const TCreepContact& In, TContactPatch& Patch,
                                int32_t MuellerExponent);
// The second (flange) contact: In.Xi and In.Eta are v2x / V0 and w2 / V0.
// Mueller: full sliding at mu N against (v2x, w2); FASTSIM as the main one.
TCreepResult FlangeCreepForces(int32_t Model, const TCreepContact& In, TContactPatch& Patch);

// Forgets the warning about the creep model without law (a run start).
void ResetCreepWarning();

// Set while the contact-patch window is open: FASTSIM keeps the element
// data of every patch for drawing.
extern bool ContactPatchDetails;
