/*
 * Adds up kinetic and potential energy body by body, first shifting position and velocity from the
 * body origin to the centre of mass. The small vector helpers serve the changes between body and
 * subsystem axes that this needs.
 */
#include "sim/solvers/Energy.h"

#include <cmath>

namespace {

using V3 = std::array<double, 3>;
using M3 = std::array<double, 9>;

V3 EnergyMul(const M3& M, const V3& x) {
  return {M[0] * x[0] + M[1] * x[1] + M[2] * x[2], M[3] * x[0] + M[4] * x[1] + M[5] * x[2],
          M[6] * x[0] + M[7] * x[1] + M[8] * x[2]};
}
// The transpose of a rotation matrix is its inverse, so with A this turns body axes back into
// subsystem axes.
V3 EnergyMulT(const M3& M, const V3& x) {
  return {M[0] * x[0] + M[3] * x[1] + M[6] * x[2], M[1] * x[0] + M[4] * x[1] + M[7] * x[2],
          M[2] * x[0] + M[5] * x[1] + M[8] * x[2]};
}
double EnergyDot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
V3 EnergyCross(const V3& a, const V3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

}  // namespace

double ComputeEnergy(const std::vector<TEnergyBody>& Bodies, const std::array<double, 3>& Gravity,
                     bool Linear) {
  if (Linear) return 0;
  double E = 0;
  for (const TEnergyBody& b : Bodies) {
    V3 v = b.V, r = b.R;
    const V3& w = b.Omega;
    // The velocity and position of the centre of mass.
    if (std::sqrt(EnergyDot(b.Center, b.Center)) > 1e-20) {
      const V3 dv = EnergyMulT(b.A, EnergyCross(w, b.Center));
      const V3 dr = EnergyMulT(b.A, b.Center);
      for (int i = 0; i < 3; ++i) {
        v[size_t(i)] += dv[size_t(i)];
        r[size_t(i)] += dr[size_t(i)];
      }
    }
    // The potential term is negative because Gravity points downwards: mass 2 at height 3 with
    // Gravity (0, 0, -1) contributes -2 * 9.81 * (-3) = 58.86.
    E += 0.5 * (EnergyDot(w, EnergyMul(b.Inertia, w)) + b.Mass * EnergyDot(v, v)) -
         b.Mass * 9.81 * EnergyDot(r, Gravity);
    if (b.HasParameterMatrix) {
      const V3 u = EnergyMul(b.A, v);
      E += 0.5 * EnergyDot(u, EnergyMul(b.M1, u)) + EnergyDot(u, EnergyMul(b.M2, w)) +
           0.5 * EnergyDot(w, EnergyMul(b.M3, w));
    }
  }
  return E;
}
