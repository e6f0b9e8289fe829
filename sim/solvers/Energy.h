// The total mechanical energy of the model's rigid bodies, as the progress
// table shows its relative change: kinetic energy plus the potential energy
// in a field of 9.81 along the first subsystem's gravity direction. The
// constant is 9.81 whatever the model's own gravity, so the figure means
// something for models in SI units with standard gravity only.
#pragma once

#include <array>
#include <vector>

// One rigid body as the energy sees it: mass, inertia tensor about its
// centre of mass in body axes (by rows), centre-of-mass offset c in body
// axes, the body origin's position r and velocity v (subsystem axes), the
// angular velocity omega (body axes) and the rotation matrix A (by rows,
// subsystem to body axes); optionally the 6x6 parameter matrix blocks.
struct TEnergyBody {
  double Mass = 0;
  std::array<double, 9> Inertia{};
  std::array<double, 3> Center{};
  std::array<double, 3> R{}, V{}, Omega{};
  std::array<double, 9> A{1, 0, 0, 0, 1, 0, 0, 0, 1};
  bool HasParameterMatrix = false;
  std::array<double, 9> M1{}, M2{}, M3{};
};

// The energy of the bodies; 0 for a linear model. Gravity is the direction
// vector (in units of g) of the first subsystem.
double ComputeEnergy(const std::vector<TEnergyBody>& Bodies, const std::array<double, 3>& Gravity,
                     bool Linear = false);
