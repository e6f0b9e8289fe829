/*
 * Computes the loads that hold a wheelless wagon on the track and brake it by its running
 * resistance. The state is taken into track axes, where springs and dampers act on the lateral and
 * vertical offsets, and the results are turned back into global axes. Resistance is set first and
 * the holding force added to it; the moment comes separately from the misalignment of body and
 * track.
 */
#include "railway/DummyWagons.h"

#include <cmath>

namespace {
// Stiff enough that an offset of 1 mm already draws 100 kN.
constexpr double HoldStiffness = 1e8, HoldDamping = 1e6;
constexpr double TurnStiffness = 1e8, TurnDamping = 1e7;
constexpr double Gravity = 9.81;

using M3 = std::array<double, 9>;
using V3 = std::array<double, 3>;
M3 Mul(const M3& A, const M3& B) {
  M3 C{};
  for (size_t I = 0; I < 3; ++I)
    for (size_t J = 0; J < 3; ++J)
      for (size_t K = 0; K < 3; ++K) C[I * 3 + J] += A[I * 3 + K] * B[K * 3 + J];
  return C;
}
V3 Apply(const M3& A, const V3& V) {
  return {A[0] * V[0] + A[1] * V[1] + A[2] * V[2], A[3] * V[0] + A[4] * V[1] + A[5] * V[2],
          A[6] * V[0] + A[7] * V[1] + A[8] * V[2]};
}
V3 ApplyT(const M3& A, const V3& V) {
  return {A[0] * V[0] + A[3] * V[1] + A[6] * V[2], A[1] * V[0] + A[4] * V[1] + A[7] * V[2],
          A[2] * V[0] + A[5] * V[1] + A[8] * V[2]};
}
}  // namespace

bool DummyRunningResistance(int32_t Type, double Mass, double Speed, double& W) {
  const double Vk = 3.6 * Speed;
  if (Type == 0) {
    // The divisor is a quarter of the mass in tonnes, so Mass must not be zero. 60 t at 20 m/s (72
    // km/h) gives 0.7 + 39.62 / 15 = 3.34 N/kN.
    W = 0.7 + (8 + 0.18 * Vk + 0.0036 * Vk * Vk) / (0.001 * Mass / 4);
    return true;
  }
  if (Type == 1) {
    W = 0.7 + 0.05 * (8 + 0.1 * Vk + 0.0025 * Vk * Vk);
    return true;
  }
  W = 0;
  return false;
}

TDummyWagonLoads DummyWagonLoads(const TDummyWagonState& S, int32_t Type, double Factor) {
  TDummyWagonLoads L;
  const double Ch = std::cos(S.Heading), Sh = std::sin(S.Heading);
  const double Cc = std::cos(S.CantAngle), Sc = std::sin(S.CantAngle);
  // Track frame: Rz(heading) Rx(cant angle), track axes in global axes.
  const M3 T = Mul(M3{Ch, -Sh, 0, Sh, Ch, 0, 0, 0, 1}, M3{1, 0, 0, 0, Cc, -Sc, 0, Sc, Cc});
  V3 R = ApplyT(T, {S.Position[0] - S.TrackPoint[0], S.Position[1] - S.TrackPoint[1],
                    S.Position[2] - S.TrackPoint[2]});
  // The offset along the track is dropped, as is that velocity below, so the holding springs and
  // dampers neither pull nor brake the wagon lengthwise.
  R[0] = 0;
  R[2] = S.VerticalCoord - std::fabs(S.Cant) / 2;
  V3 U = ApplyT(T, S.Velocity);
  const double Vb = Apply(S.A, U)[0];
  U[0] = 0;
  double W = 0;
  L.Resisting = DummyRunningResistance(Type, S.Mass, Vb, W);
  if (L.Resisting) {
    // A radius of 350 m adds 2 N/kN.
    if (S.CurveRadius > 0) W += 700 / S.CurveRadius;
    // Stored before Factor is applied, which scales the force alone.
    L.Resistance = W;
    // Along the wagon's own longitudinal axis, into global axes.
    const double F = -W * S.Mass * Gravity / 1000 * Factor;
    L.Force = ApplyT(S.A, {F, 0, 0});
  }
  const V3 H = Apply(
      T, {-HoldStiffness * R[0] - HoldDamping * U[0], -HoldStiffness * R[1] - HoldDamping * U[1],
          -HoldStiffness * R[2] - HoldDamping * U[2]});
  for (size_t I = 0; I < 3; ++I) L.Force[I] += H[I];
  // Rotation from track to body axes, the identity when both are aligned. Half the differences of
  // its off-diagonal terms are the rotation axis times the sine of the angle: 0.1 rad of yaw gives
  // 0.0998.
  const M3 Q = Mul(S.A, T);
  const V3 Angles{(Q[5] - Q[7]) / 2, (Q[6] - Q[2]) / 2, (Q[1] - Q[3]) / 2};
  const V3 Mt = Apply(
      T, {-TurnStiffness * Angles[0], -TurnStiffness * Angles[1], -TurnStiffness * Angles[2]});
  for (size_t I = 0; I < 3; ++I) L.Moment[I] = Mt[I] - TurnDamping * S.Omega[I];
  return L;
}
