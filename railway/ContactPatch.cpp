/*
 * Turns the normal force, radii and creepages of one contact patch into tangential forces by
 * cutting the contact ellipse into strips along the rolling direction. HertzSemiAxes comes first
 * in both solvers and supplies the ellipse, the pressure factor and the flexibility. FastSimPatch
 * then steps through elements of each strip and can record them, while FastSimAnalytic splits each
 * strip into an adhesion and a slip part and integrates these directly. The two share the settings
 * in ContactParams and write their results back into the patch they are given.
 */
#include "railway/ContactPatch.h"

#include <cmath>
#include <numbers>

TContactParams ContactParams;

namespace {

// Keys in degrees, ascending as UpperRow requires; the M and N tables must keep the same length
// and order.
constexpr std::array<double, 13> HertzTheta{30, 35, 40, 45, 50, 55, 60, 65, 70, 75, 80, 85, 90};
constexpr std::array<double, 13> HertzM{2.731, 2.397, 2.136, 1.926, 1.754, 1.611, 1.486,
                                        1.378, 1.284, 1.202, 1.128, 1.061, 1.0};
constexpr std::array<double, 13> HertzN{0.493, 0.530, 0.567, 0.604, 0.641, 0.678, 0.717,
                                        0.759, 0.802, 0.846, 0.893, 0.944, 1.0};

// Keys are the ratio of the semi-axis along rolling to the one across it, shared by the three
// coefficient tables below.
constexpr std::array<double, 11> CreepRatio{0.1,  0.2,       0.4, 0.6, 0.8, 1.0,
                                            1.25, 1.6666666, 2.5, 5.0, 10.0};
constexpr std::array<double, 11> CreepC1{0.806, 0.791, 0.755, 0.717, 0.682, 0.647,
                                         0.612, 0.558, 0.479, 0.343, 0.228};
constexpr std::array<double, 11> CreepC2{1.058, 1.013, 0.926, 0.849, 0.782, 0.727,
                                         0.668, 0.599, 0.487, 0.328, 0.208};
constexpr std::array<double, 11> CreepC3{0.525, 0.582, 0.604, 0.591, 0.562, 0.534,
                                         0.502, 0.455, 0.383, 0.265, 0.170};

// 0-based index of the upper of the two rows that bracket X: one past the
// leading rows not above X, kept within 1 .. size - 1.
template <size_t N>
size_t UpperRow(const std::array<double, N>& Keys, double X) {
  size_t G = 0;
  while (G < N && Keys[G] <= X) ++G;
  // Below the first or above the last key the end pair of rows is used, so Lerp extends the table
  // in a straight line. A key equal to the last one also ends here, with G brought back to N - 1.
  if (G < 1) G = 1;
  if (G > N - 1) G = N - 1;
  return G;
}

template <size_t N>
double Lerp(const std::array<double, N>& Keys, const std::array<double, N>& Values, size_t G,
            double X) {
  // An angle of 52 lies 0.4 of the way from 50 to 55, so M = 1.754 - 0.4 * 0.143 = 1.6968.
  return Values[G - 1] + (Values[G] - Values[G - 1]) * (X - Keys[G - 1]) / (Keys[G] - Keys[G - 1]);
}

constexpr double SpinFloor = 0.001;

// Nodes and weights of the 16-point Gauss-Legendre rule on [-1, 1].
struct TGauss16 {
  std::array<double, 16> X{}, W{};
  TGauss16() {
    constexpr int N = 16;
    for (int I = 0; I < N; ++I) {
      // A cosine estimate close to each root, which Newton's method below then refines; the nodes
      // come out from the largest to the smallest.
      double Z = std::cos(std::numbers::pi * (I + 0.75) / (N + 0.5));
      double Dp = 1;
      for (int It = 0; It < 100; ++It) {
        // The three-term recurrence leaves the Legendre polynomial of degree N in P1 and that of
        // degree N - 1 in P0, which the derivative below needs.
        double P0 = 1, P1 = Z;
        for (int K = 2; K <= N; ++K) {
          const double P2 = ((2.0 * K - 1) * Z * P1 - (K - 1.0) * P0) / K;
          P0 = P1;
          P1 = P2;
        }
        Dp = N * (Z * P1 - P0) / (Z * Z - 1);
        const double Dz = P1 / Dp;
        Z -= Dz;
        if (std::fabs(Dz) < 1e-16) break;
      }
      X[static_cast<size_t>(I)] = Z;
      W[static_cast<size_t>(I)] = 2 / ((1 - Z * Z) * Dp * Dp);
    }
  }
};

// The rule is computed on the first call and shared afterwards.
const TGauss16& Gauss16() {
  static const TGauss16 G;
  return G;
}

}  // namespace

// The exponent comes first: PowerAbs(1.0 / 3, 8) is 2. A zero base gives 1 whatever the exponent,
// so callers must treat zero themselves.
double PowerAbs(double A, double B) {
  if (B == 0) return 1;
  return std::pow(std::fabs(B), A);
}

// Arc cosine through the arc tangent for X from 0 to 1: 0.5 gives atan(1.732), or 60 degrees. Zero
// is handled apart because of the division.
double ArcCosPositive(double X) {
  if (X == 0) return std::numbers::pi / 2;
  return std::atan(std::sqrt(std::fabs(1 - X * X)) / X);
}

void HertzCoefficients(double Theta, double& M, double& N) {
  const size_t G = UpperRow(HertzTheta, Theta);
  M = Lerp(HertzTheta, HertzM, G, Theta);
  N = Lerp(HertzTheta, HertzN, G, Theta);
}

void CreepCoefficients(double AOverB, double& C1, double& C2, double& C3) {
  const size_t G = UpperRow(CreepRatio, AOverB);
  C1 = Lerp(CreepRatio, CreepC1, G, AOverB);
  C2 = Lerp(CreepRatio, CreepC2, G, AOverB);
  C3 = Lerp(CreepRatio, CreepC3, G, AOverB);
}

// Loaded is set at the very end; on the early return the callers take it as a patch without
// tangential force. The wheel's profile radius in P may be changed.
THertzStage HertzSemiAxes(TContactPatch& P) {
  const TContactParams& C = ContactParams;
  THertzStage S;
  P.Dissipation = 0;
  // A concave wheel profile is kept at least 5 % wider than the rail head.
  if (P.WheelRadiusY < 0 && P.RailRadiusY > 0 && 1.05 * P.RailRadiusY > -P.WheelRadiusY)
    P.WheelRadiusY = -1.05 * P.RailRadiusY;
  const double K = 2 * (1 - C.Mu * C.Mu) / (std::numbers::pi * C.E);
  const double Roll = 1 / P.RollRadius;
  // The limit above keeps this sum positive for a concave wheel: radii 0.3 and -0.31 become 0.3
  // and -0.315, so 3.333 - 3.175 = 0.159.
  const double Cross = 1 / P.WheelRadiusY + 1 / P.RailRadiusY;
  const double Sum = (Roll + Cross) / 2;
  const double Diff = std::fabs(Roll - Cross) / 2;
  const double Ratio = std::fabs(Diff / Sum);
  S.Theta = Ratio > 1 ? 90.0 : ArcCosPositive(Ratio) * 180 / std::numbers::pi;
  double M = 1, N = 1;
  HertzCoefficients(S.Theta, M, N);
  // Without normal force there is no ellipse (|0|^(1/3) would read as 1).
  const double Q = P.Normal > 0 ? PowerAbs(1.0 / 3, P.Normal * 2.356194490192345 * K / Sum) : 0.0;
  S.A = M * Q;
  S.B = N * Q;
  // M is at least N, so A comes out as the longer axis. With the stronger curvature along rolling
  // the ellipse is short in that direction, and the swap keeps A the semi-axis along rolling.
  if (Cross < Roll) std::swap(S.A, S.B);
  S.CStar = std::sqrt(S.A * S.B);
  // Spin is multiplied by the mean semi-axis to make it comparable with the two creepages.
  S.Total = std::sqrt(P.Xi * P.Xi + P.Eta * P.Eta + S.CStar * P.Phi * S.CStar * P.Phi);
  P.MeanSemiAxis = S.CStar;
  // Must come before the divisions by Total and by S.B, either of which may be zero here.
  if (S.Total < 1e-10 || P.Normal <= 0) return S;
  CreepCoefficients(S.A / S.B, S.C1, S.C2, S.C3);
  // Mean of the three coefficients weighted by their creepages; with longitudinal creepage alone
  // it is C1 * A / ShearModulus.
  S.L = (std::fabs(P.Xi) * S.C1 + std::fabs(P.Eta) * S.C2 + std::fabs(P.Phi) * S.CStar * S.C3) /
        S.Total * S.A / C.ShearModulus;
  S.Delta = 2 * S.B / C.NStrip;
  // Scales a parabolic pressure so that its integral over the ellipse equals the normal force: the
  // peak is 2 * Normal / (pi * A * B).
  S.Kp = 2 * P.Normal / (std::numbers::pi * S.A * S.A * S.A * S.B);
  S.Loaded = true;
  P.Flexibility = S.L;
  return S;
}

void FastSimPatch(TContactPatch& P, bool Detailed) {
  const TContactParams& C = ContactParams;
  const THertzStage S = HertzSemiAxes(P);
  P.HertzA = S.A;
  P.HertzB = S.B;
  P.SemiAxisA = S.A;
  P.SemiAxisB = S.B;
  P.Fx = P.Fy = 0;
  // Cleared before the test for load, so an unloaded patch does not keep the elements of an
  // earlier call.
  if (Detailed) {
    P.ElementPositions.clear();
    P.ElementStresses.clear();
    P.SlipFlags.clear();
    P.ElementLengths.clear();
    P.StripWidth = 0;
  }
  if (!S.Loaded) return;
  const int32_t NS = C.NStrip, NE = C.NElement;
  const double Mu = C.FrictionCoeff;
  if (Detailed) {
    P.StripWidth = S.Delta;
    P.ElementPositions.assign(static_cast<size_t>(NS), {});
    P.ElementStresses.assign(static_cast<size_t>(NS), {});
    P.SlipFlags.assign(static_cast<size_t>(NS), {});
    P.ElementLengths.assign(static_cast<size_t>(NS), 0);
  }
  for (int32_t I = 0; I < NS; ++I) {
    // Middle of the strip: with B = 0.005 and 10 strips Delta is 0.001 and the first Y is -0.0045.
    const double Y = -S.B + (I + 0.5) * S.Delta;
    const double Ay = S.A * std::sqrt(std::fabs(1 - (Y / S.B) * (Y / S.B)));
    const double Dx = 2 * Ay / NE;
    const double Area = Dx * S.Delta;
    const double XiL = P.Xi - P.Phi * Y;
    // Material enters each strip unstressed, so the stresses start again from zero.
    double Tx = 0, Ty = 0, SumX = 0, SumY = 0;
    if (Detailed) {
      P.ElementLengths[static_cast<size_t>(I)] = Dx;
      P.ElementPositions[static_cast<size_t>(I)].resize(static_cast<size_t>(NE));
      P.ElementStresses[static_cast<size_t>(I)].resize(static_cast<size_t>(NE));
      P.SlipFlags[static_cast<size_t>(I)].resize(static_cast<size_t>(NE));
    }
    for (int32_t J = 0; J < NE; ++J) {
      // Runs from the leading edge backwards. The order matters, since each element builds on the
      // stress left by the one before.
      const double X = Ay - (J + 0.5) * Dx;
      const double Pr = S.Kp * (Ay * Ay - X * X);
      const double EtaL = P.Eta + P.Phi * X;
      Tx -= XiL * Dx / S.L;
      Ty -= EtaL * Dx / S.L;
      const double T = std::sqrt(Tx * Tx + Ty * Ty);
      // The test T > 0 comes first to avoid dividing by zero. Slip begins where the stress exceeds
      // the friction limit.
      const bool Slip = T > 0 && Mu * Pr / T < 1;
      if (Slip) {
        // Brings the stress back to the limit and keeps its direction: 300 against a limit of 240
        // gives 0.8. The reduced stress is what the next element goes on from.
        const double F = Mu * Pr / T;
        Tx *= F;
        Ty *= F;
      }
      if (Detailed) {
        const auto K = static_cast<size_t>(J);
        P.SlipFlags[static_cast<size_t>(I)][K] = Slip;
        P.ElementPositions[static_cast<size_t>(I)][K] = {X, Y, 0};
        P.ElementStresses[static_cast<size_t>(I)][K] = {Tx * Area, Ty * Area, Pr * Area};
      }
      // Accumulates as a value of zero or below; HertzSemiAxes set it to zero beforehand.
      P.Dissipation -= (std::fabs(Tx * XiL) + std::fabs(Ty * EtaL)) * Area;
      SumX += Tx;
      SumY += Ty;
    }
    P.Fx += SumX * Area;
    P.Fy += SumY * Area;
  }
}

// Antiderivative at X of (A2 - x²) / R times V and times T + Phi * x / 2, where R² = J * x² + Xc *
// x + Y. Only the difference of two calls has a meaning, and Phi must not be zero because of the
// divisions by H and J.
void StripIntegralLong(const TStripTerms& S, double X, double& Ix, double& Iy) {
  const double H = S.Phi / 2, J = H * H;
  const double Xc = S.T * S.Phi;
  const double Y = S.V * S.V + S.T * S.T;
  const double Rr = J * Y, O = Xc * Xc;
  const double Ph2 = S.Phi * S.Phi / 2;
  const double R = std::sqrt(std::fabs(J * X * X + Xc * X + Y));
  // L, M and G1 are the integrals of 1 / R, x² / R and x / R, from which both results are put
  // together.
  const double L = std::log(std::fabs(Xc + std::fabs(S.Phi) * R + Ph2 * X)) / std::fabs(H);
  const double M = (R * (X / 2 - 0.75 * Xc / J) + L * (0.375 * O - 0.5 * Rr) / J) / J;
  Ix = (L * S.A2 - M) * S.V;
  const double G1 = (R - L * Xc / 2) / J;
  Iy = (L * S.A2 - M) * S.T +
       H * (S.A2 * G1 - (1 / J) * ((1 / J) * (R * (R * R / 3 - (1 / J) * Xc * (Ph2 * X + Xc) / 8) -
                                              L * Xc * (4 * Rr - O) / (16 * J)) -
                                   M * Xc - G1 * Y));
}

namespace {
// The slip part of a strip from X0 up to X1 by 16-point Gauss-Legendre: used
// where the spin is too small against the creepage for the closed form,
// whose terms of order 1/J^2 would cancel in double precision.
void StripIntegralGauss(const TStripTerms& S, double X0, double X1, double& Ix, double& Iy) {
  const TGauss16& G = Gauss16();
  const double Mid = (X0 + X1) / 2, Half = (X1 - X0) / 2;
  Ix = Iy = 0;
  for (size_t K = 0; K < 16; ++K) {
    const double X = Mid + Half * G.X[K];
    const double Ty = S.T + S.Phi * X / 2;
    const double R = std::sqrt(S.V * S.V + Ty * Ty);
    // Without any slip velocity the direction is undefined, so the node adds nothing.
    if (R == 0) continue;
    const double F = G.W[K] * Half * (S.A2 - X * X) / R;
    Ix += F * S.V;
    Iy += F * Ty;
  }
}
}  // namespace

void FastSimAnalytic(TContactPatch& P) {
  const TContactParams& C = ContactParams;
  // The closed form divides by the spin, so a smaller one of either sign becomes +0.001, and the
  // caller sees this in P.
  if (std::fabs(P.Phi) < SpinFloor) P.Phi = SpinFloor;
  const THertzStage S = HertzSemiAxes(P);
  P.SemiAxisA = S.A;
  P.SemiAxisB = S.B;
  P.Fx = P.Fy = 0;
  if (!S.Loaded) return;
  const double Mu = C.FrictionCoeff;
  const double Phi = P.Phi, Eta = P.Eta;
  const double H = Phi / 2;
  const double K = Mu * S.Kp * S.L;
  const double Kq = K * K - H * H;
  const double Sq = -Phi * Eta;
  double Ax = 0, Q = 0, W = 0, Sx = 0, Sy = 0;
  for (int32_t I = 0; I < C.NStrip; ++I) {
    const double Y = -S.B + (I + 0.5) * S.Delta;
    const double Ay = S.A * std::sqrt(std::fabs(1 - (Y / S.B) * (Y / S.B)));
    const double V = P.Xi - Phi * Y;
    const double T = Phi * Ay / 2 + Eta;
    // Boundary between the adhesion part (ahead) and the slip part.
    const double Qc = -Eta * Eta - V * V;
    // With u the distance from the trailing edge, adhesion ends where K² * u² = V² + (Eta + H *
    // u)². This is the quadratic Kq * u² + Sq * u + Qc = 0, and Xs = u - Ay.
    const double D = Sq * Sq - 4 * Kq * Qc;
    double Xs = Ay;
    if (D >= 0) {
      Xs = (std::sqrt(D) - Sq) / (2 * Kq) - Ay;
      // Written as a negated comparison so that NaN is caught as well. Xs = Ay makes the whole
      // strip slip.
      if (!(std::fabs(Xs) <= Ay)) Xs = Ay;
    }
    const double Dd = Ay - Xs;
    // Adhesion stress grows linearly from the leading edge, so its integral goes with the square
    // of the adhesion length; the factor 1 / (2 * L) follows after the loop.
    Ax -= V * Dd * Dd;
    Q -= Dd * Dd;
    W -= Xs * Xs * Xs / 3 + (2 * Ay / 3 - Xs) * Ay * Ay;
    // The boundary at the trailing edge means the strip adheres throughout and has no slip part to
    // add.
    if (Xs <= -Ay) continue;
    const TStripTerms St{Phi, V, T, Ay * Ay};
    double Ix = 0, Iy = 0;
    // Compares the spin's share at the strip's end with the creepage. For Ay = 0.006 and creepage
    // 0.004, a spin of 0.001 gives 3e-6 against 4e-6 and takes the quadrature; a spin of 0.1 takes
    // the closed form.
    if (std::fabs(Phi) * Ay / 2 < 1e-3 * std::sqrt(V * V + T * T)) {
      StripIntegralGauss(St, -Ay, Xs, Ix, Iy);
    } else {
      double X1 = 0, Y1 = 0, X0 = 0, Y0 = 0;
      StripIntegralLong(St, Xs, X1, Y1);
      StripIntegralLong(St, -Ay, X0, Y0);
      Ix = X1 - X0;
      Iy = Y1 - Y0;
    }
    Sx += Ix;
    Sy += Iy;
  }
  // Adhesion part first, then the slip part at the friction limit; the minus sign sets friction
  // against the slip.
  P.Fx = S.Delta * Ax / S.L / 2 - S.Delta * Mu * S.Kp * Sx;
  P.Fy = (Q * Eta + W * Phi) * S.Delta / S.L / 2 - S.Delta * Mu * S.Kp * Sy;
}
