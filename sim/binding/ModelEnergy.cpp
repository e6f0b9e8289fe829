/*
 * Gathers the mass, inertia and motion of the bodies of every subsystem listed in the trees and
 * passes them to the solver's energy routine. Without a library a body arrives already moved to
 * its centre of mass; with one it arrives at its origin, together with the centre offset.
 */
#include "sim/binding/ModelEnergy.h"

#include <cmath>

#include "sim/binding/Dispatch.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/binding/SubsystemTrees.h"

namespace {

using V3 = std::array<double, 3>;

// M is stored row by row: M[3] to M[5] form the second row.
V3 Mul(const TMat3& M, const V3& x) {
  return {M[0] * x[0] + M[1] * x[1] + M[2] * x[2], M[3] * x[0] + M[4] * x[1] + M[5] * x[2],
          M[6] * x[0] + M[7] * x[1] + M[8] * x[2]};
}

void AddBody(TSimSubsystem& S, TSimRigidBody& B, std::vector<TEnergyBody>& Out) {
  TEnergyBody e;
  e.Mass = B.Mass;
  e.Inertia = B.Inertia;
  if (S.NoLibrary) {
    // The body's own kinematics give the centre of mass directly.
    const TVec3& rho = B.CentreOffset();
    const TVec3& w = B.AngularVelocity();
    const TVec3& r = B.Position();
    const TVec3& v = B.Velocity();
    e.A = B.Orientation();
    for (size_t i = 0; i < 3; ++i) e.R[i] = r[i] + rho[i];
    // Velocity that the rotation adds at the centre: w = (0, 0, 2) and rho = (3, 0, 0) give (0, 6,
    // 0).
    const V3 wxr = {w[1] * rho[2] - w[2] * rho[1], w[2] * rho[0] - w[0] * rho[2],
                    w[0] * rho[1] - w[1] * rho[0]};
    for (size_t i = 0; i < 3; ++i) e.V[i] = v[i] + wxr[i];
    // The cross product needed w in the axes of rho; the energy takes it in body axes, as the
    // library answers it.
    e.Omega = Mul(e.A, w);
  } else {
    // The library's answers: origin position and velocity, angular velocity
    // in body axes; the solver moves them to the centre of mass.
    double* x = S.CurrentCoordinates();
    double* v = S.CurrentVelocities();
    CallCoorCalc(e.R.data(), x, nullptr, B.Number, S.isubs);
    CallVelCalc(e.V.data(), x, v, B.Number, S.isubs);
    CallVelaCalc(e.Omega.data(), x, v, B.Number, S.isubs);
    e.Center = B.Centre;
    // The rotation only serves to turn the offset, so a zero offset saves the call.
    if (std::sqrt(e.Center[0] * e.Center[0] + e.Center[1] * e.Center[1] +
                  e.Center[2] * e.Center[2]) > 1e-20)
      CallAi0Calc(e.A.data(), x, v, B.Number, S.isubs);
  }
  if (B.HasParameterMatrix) {
    e.HasParameterMatrix = true;
    const auto& P = B.ParameterMatrix;
    for (size_t i = 0; i < 3; ++i)
      for (size_t j = 0; j < 3; ++j) {
        // Upper left, upper right and lower right 3x3 blocks of the 6x6 matrix: i = 1, j = 2 puts
        // P[1][5] into M2[5].
        e.M1[3 * i + j] = P[i][j];
        e.M2[3 * i + j] = P[i][j + 3];
        e.M3[3 * i + j] = P[i + 3][j + 3];
      }
    // The parameter-matrix term needs the body's rotation in both paths.
    if (!S.NoLibrary) CallAi0Calc(e.A.data(), S.CurrentCoordinates(), nullptr, B.Number, S.isubs);
  }
  Out.push_back(e);
}

}  // namespace

std::vector<TEnergyBody> ModelEnergyBodies() {
  std::vector<TEnergyBody> Out;
  for (const auto& T : TreeList)
    for (int32_t s : T->Members) {
      // Slot 0 of SimSubsystems is empty and must not be dereferenced.
      if (s < 1 || s > SubsystemCount) continue;
      TSimSubsystem& S = *SimSubsystems[size_t(s)];
      for (size_t k = 1; k < S.Bodies.size(); ++k) AddBody(S, *S.Bodies[k], Out);
    }
  return Out;
}

double ComputeEnergy() {
  // The count check also protects the access to subsystem 1, whose gravity serves the whole model.
  if (LinearFlag || SubsystemCount < 1) return 0;
  return ComputeEnergy(ModelEnergyBodies(), SimSubsystems[1]->Gravity, false);
}
