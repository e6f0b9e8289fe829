// The Hertz contact ellipse of one wheel-rail contact and its creep forces
// by Kalker's simplified theory: model 1 marches element by element along
// each strip of the patch, model 2 splits each strip into an adhesion and a
// slip part and integrates both in closed form.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

// Material and discretisation of the contact, one program-wide record.
struct TContactParams {
  double E = 2e11;
  double Mu = 0.3;  // Poisson's ratio
  // Friction coefficient of the contact being computed; the caller sets it.
  double FrictionCoeff = 0.25;
  int32_t NStrip = 10;
  int32_t NElement = 10;
  // G of the initial E and Mu; it does not follow later changes of them.
  double ShearModulus = 7.692307692307692e10;
};
extern TContactParams ContactParams;

// One contact of a wheel side: inputs, forces and (for the contact-patch
// window) the stress field of model 1.
struct TContactPatch {
  double Xi = 0, Eta = 0, Phi = 0;
  double RollRadius = 0;
  double WheelRadiusY = 0;  // negative for a concave profile; may be corrected
  double RailRadiusY = 0;
  double Normal = 0;
  double Fx = 0, Fy = 0;
  double RefFx = 0, RefFy = 0;
  double Dissipation = 0;
  std::vector<std::vector<std::array<double, 3>>> ElementPositions;
  std::vector<std::vector<std::array<double, 3>>> ElementStresses;
  std::vector<std::vector<bool>> SlipFlags;
  double StripWidth = 0;
  std::vector<double> ElementLengths;
  double SemiAxisA = 0, SemiAxisB = 0;
  // Flexibility L and the combined semi-axis sqrt(ab) of the last call.
  double Flexibility = 0, MeanSemiAxis = 0;
  double HertzA = 0, HertzB = 0;
};

// |B|^A; 1 when B is 0 (for any A).
double PowerAbs(double A, double B);
// arctan(sqrt|1 - x^2| / x) for x in [0, 1]; pi/2 at 0.
double ArcCosPositive(double X);

// m and n of the Hertz table at the auxiliary angle Theta (degrees), and
// C1, C2, C3 of the creep table at the ratio a/b; both linear, extrapolated
// beyond the ends from the first or last two entries.
void HertzCoefficients(double Theta, double& M, double& N);
void CreepCoefficients(double AOverB, double& C1, double& C2, double& C3);

// What the Hertz stage gives the two strip methods.
struct THertzStage {
  double Theta = 90;    // auxiliary angle, degrees
  double A = 0, B = 0;  // semi-axes: a along the rolling direction
  double CStar = 0;     // sqrt(ab)
  double Total = 0;     // total creepage
  double C1 = 0, C2 = 0, C3 = 0;
  double L = 0;         // flexibility
  double Delta = 0;     // strip width
  double Kp = 0;        // pressure factor: p = Kp (a(y)^2 - x^2)
  bool Loaded = false;  // false: no normal force or no creepage, no forces
};

// The common first stage: limits a concave wheel radius, finds the ellipse
// and, for a loaded contact with creepage, the flexibility and the strip
// width. Clears Dissipation. The semi-axes are 0 without normal force.
THertzStage HertzSemiAxes(TContactPatch& P);

// Model 1; Detailed also fills the element arrays of the patch.
void FastSimPatch(TContactPatch& P, bool Detailed);
// Model 2. A spin below 0.001 in magnitude is replaced by +0.001 (written
// to the patch), as the creep step does, so no call divides by zero.
void FastSimAnalytic(TContactPatch& P);

// The closed-form antiderivative of the slip part of a strip at x:
// (a_y^2 - x^2) (V, T + phi x / 2) / R(x), R(x) = sqrt((T + phi x/2)^2 + V^2).
struct TStripTerms {
  double Phi, V, T, A2;
};
void StripIntegralLong(const TStripTerms& S, double X, double& Ix, double& Iy);
