#include "railway/WheelCoupling.h"

#include <algorithm>
#include <cmath>

#include "railway/RailVehicle.h"

namespace {
constexpr std::array<double, 7> SlipPoints{0, 0.00005, 0.0001, 0.00015, 0.0002, 0.00024, 0.00025};
constexpr std::array<double, 7> SlipValues{0, 0.25, 0.47, 0.68, 0.87, 1.0, 1.0};
constexpr double RotationDamping = 5;  // N m s
}  // namespace

double SlippageFriction(double X) {
  size_t K = 0;
  while (K < SlipPoints.size() && SlipPoints[K] < X) ++K;
  if (K >= SlipPoints.size()) K = SlipPoints.size() - 1;
  if (K == 0) K = 1;
  const double X0 = SlipPoints[K - 1], X1 = SlipPoints[K];
  if (std::fabs(X1 - X0) < 1e-12) return SlipValues[K];
  return SlipValues[K - 1] + (SlipValues[K] - SlipValues[K - 1]) * (X - X0) / (X1 - X0);
}

TCouplingLoads ComputeWheelCoupling(TIntRailWheel& W, const double* X, const double* V,
                                    const std::array<double, 9>& A,
                                    const std::array<double, 2>& Vertical,
                                    const std::array<double, 2>& Lateral) {
  TCouplingLoads L;
  auto At = [](const double* P, int32_t C) { return C >= 1 ? P[C - 1] : 0.0; };
  int32_t Marks = 0;
  for (int32_t K = 1; K <= 2; ++K) {
    const size_t I = size_t(K - 1);
    const double Delta = K == 1 ? W.DeltaRDiffLeft : W.DeltaRDiffRight;
    const double Mu = W.CouplingFriction[I];
    const auto& C = K == 1 ? W.LeftWheelCoords : W.RightWheelCoords;
    const double Rc = W.RadiusCenter;
    double Q = Vertical[I];
    const double Y = std::fabs(Lateral[I]);
    L.RelativeRotation[I] = At(X, C[1]) - At(X, W.AxleCoord);
    const double Theta = At(X, C[0]);
    if (std::cos(Theta) < 0) {
      Marks += 10 * K;
      continue;
    }
    Q *= std::cos(Theta);
    // Both sides stick while the variant of this side is being filled.
    const bool Held = W.MatrixVariant == 3 || W.MatrixVariant == K;
    double S = 0;
    const double Vx = At(V, W.CoordX);
    if (!Held && Vx != 0)
      S = (At(V, W.AxleCoord) - At(V, C[0]) - (Delta / Rc + 1) * At(V, C[1])) / Vx;
    W.CouplingState[I][0] = -S;
    W.CouplingState[I][1] = -S * Rc;
    if (std::fabs(S) < 1e-20) S = 1e-20;
    const double Phi = SlippageFriction(std::fabs(S));
    L.Sliding[I] = std::fabs(S) > SlippageThreshold;
    if (L.Sliding[I]) Marks += K;
    double T = Mu * Q * Phi;
    if (S > 0) T = -T;
    L.Torque[I] = T;
    W.CouplingState[I][2] = -Theta;
    W.CouplingState[I][3] = -T;
    // The coupling force in the wheel's frame, with the axial term.
    const double E = Mu * Y * W.ForceFactor;
    const double G = E * Rc * (2 * W.MomentFactor - 1);
    const double Side = K == 1 ? 1.0 : -1.0;
    const std::array<double, 3> Fb{std::cos(Theta) * T + E, 0, -std::sin(Theta) * T};
    for (size_t R = 0; R < 3; ++R) {
      const double Fg = A[R] * Fb[0] + A[3 + R] * Fb[1] + A[6 + R] * Fb[2];
      L.WheelForce[I][R] += Fg;
      L.AxleForce[R] -= Fg;
    }
    // The damping acts on the rate at which the axle slides past the wheel,
    // with the torque's lever ratio (Rc + Delta) / Rc between them, so that
    // it takes energy out and never puts it in: the axle turns faster than
    // the wheel by that ratio when nothing slides.
    const double Ratio = Rc != 0 ? 1 + Delta / Rc : 1.0;
    const double D = RotationDamping * (At(V, W.AxleCoord) - Ratio * At(V, C[1]));
    L.WheelSpinMoment[I] += G - ((Rc + Delta) * T - Ratio * D);
    L.AxleSpinMoment += -G + T * Rc - D;
    L.FrameYawMoment += Side * W.HalfBase * (E + T);
  }
  W.LastVariant = Marks;
  return L;
}

std::array<double, 3> CouplingFrameMoment(const TCouplingLoads& L,
                                          const std::array<std::array<double, 3>, 2>& WheelAxes,
                                          const std::array<double, 3>& AxleAxis) {
  std::array<double, 3> M{};
  for (size_t R = 0; R < 3; ++R)
    M[R] = -(L.WheelSpinMoment[0] * WheelAxes[0][R] + L.WheelSpinMoment[1] * WheelAxes[1][R] +
             L.AxleSpinMoment * AxleAxis[R]);
  return M;
}
