#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "railway/ContactPatch.h"

namespace {

constexpr double Pi = std::numbers::pi;

// Each test starts from the default contact parameters (a run before it in
// the process leaves its last contact's friction there) and restores the
// program-wide record afterwards.
class ContactPatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Saved = ContactParams;
    ContactParams = TContactParams{};
  }
  void TearDown() override { ContactParams = Saved; }
  TContactParams Saved;
};

// Complete elliptic integrals of modulus e: K by the arithmetic-geometric
// mean, E by composite Simpson quadrature of sqrt(1 - e^2 sin^2 t).
double EllipticK(double E) {
  double A = 1, B = std::sqrt(1 - E * E);
  for (int I = 0; I < 40; ++I) {
    const double A1 = (A + B) / 2;
    B = std::sqrt(A * B);
    A = A1;
  }
  return Pi / (2 * A);
}

double EllipticE(double E) {
  const int N = 4000;
  const double H = Pi / 2 / N;
  double S = 0;
  for (int I = 0; I <= N; ++I) {
    const double T = I * H, F = std::sqrt(1 - E * E * std::sin(T) * std::sin(T));
    S += F * (I == 0 || I == N ? 1 : (I % 2 ? 4 : 2));
  }
  return S * H / 3;
}

// Hertz's m and n at (B - A) / (A + B) = CosTheta: the eccentricity e is
// found by bisection on cos theta = (E (2 - e^2) - 2 K (1 - e^2)) / (E e^2).
void ClosedFormMN(double CosTheta, double& M, double& N) {
  double Lo = 0, Hi = 1 - 1e-15;
  if (CosTheta > 1e-12) {
    for (int I = 0; I < 200; ++I) {
      const double E = (Lo + Hi) / 2;
      const double Ke = EllipticK(E), Ee = EllipticE(E);
      const double C = (Ee * (2 - E * E) - 2 * Ke * (1 - E * E)) / (Ee * E * E);
      (C < CosTheta ? Lo : Hi) = E;
    }
  }
  const double E = (Lo + Hi) / 2;
  M = std::cbrt(2 * EllipticE(E) / (Pi * (1 - E * E)));
  N = M * std::sqrt(1 - E * E);
}

double HertzQ(double Normal, double SumAB) {
  const TContactParams C;
  const double K = 2 * (1 - C.Mu * C.Mu) / (Pi * C.E);
  return std::cbrt(3 * Pi / 4 * Normal * K / SumAB);
}

TContactPatch TreadPatch(double Normal, double Xi, double Eta, double Phi) {
  TContactPatch P;
  P.RollRadius = 0.46;
  P.WheelRadiusY = 1e12;
  P.RailRadiusY = 0.3;
  P.Normal = Normal;
  P.Xi = Xi;
  P.Eta = Eta;
  P.Phi = Phi;
  return P;
}

// C1, C2 of the creep coefficient table at the ratio a/b, written out.
double TableC(int Which, double R) {
  const double X[] = {0.1, 0.2, 0.4, 0.6, 0.8, 1.0, 1.25, 1.6666666, 2.5, 5.0, 10.0};
  const double C[2][11] = {
      {0.806, 0.791, 0.755, 0.717, 0.682, 0.647, 0.612, 0.558, 0.479, 0.343, 0.228},
      {1.058, 1.013, 0.926, 0.849, 0.782, 0.727, 0.668, 0.599, 0.487, 0.328, 0.208}};
  int G = 1;
  while (G < 10 && X[G] <= R) ++G;
  return C[Which][G - 1] + (C[Which][G] - C[Which][G - 1]) * (R - X[G - 1]) / (X[G] - X[G - 1]);
}

}  // namespace

// Semi-axes of the tabulated Hertz coefficients against Hertz's closed form,
// for a range of auxiliary angles and for a tread and a flange contact.
TEST_F(ContactPatchTest, HertzSemiAxesAgainstClosedForm) {
  struct TCase {
    double Theta;  // 0: from the radii below
    double R, Rw, Rr;
    double Tol;
  };
  const double Rho = 1 / 0.46;
  auto RailFor = [&](double Theta) {
    const double C = std::cos(Theta * Pi / 180);
    return 1 / (Rho * (1 + C) / (1 - C));
  };
  std::vector<TCase> Cases;
  for (double T : {30.0, 40.0, 55.0, 60.0, 70.0, 85.0}) Cases.push_back({T, 0.46, 1e12, 0, 0.003});
  for (double T : {32.5, 37.5, 47.5, 62.5, 77.5, 87.5}) Cases.push_back({T, 0.46, 1e12, 0, 0.005});
  Cases.push_back({0, 0.46, 1e12, 0.3, 0.005});       // tread on a rail crown
  Cases.push_back({0, 0.47, -0.0165, 0.013, 0.005});  // flange root on the gauge corner
  for (auto& C : Cases) {
    if (C.Theta > 0) C.Rr = RailFor(C.Theta);
    TContactPatch P = TreadPatch(50000, 0.001, 0, 0);
    P.RollRadius = C.R;
    P.WheelRadiusY = C.Rw;
    P.RailRadiusY = C.Rr;
    FastSimPatch(P, false);
    const double Cross = 1 / C.Rw + 1 / C.Rr, Roll = 1 / C.R;
    const double Sum = (Cross + Roll) / 2, Diff = std::fabs(Cross - Roll) / 2;
    double M = 0, N = 0;
    ClosedFormMN(Diff / Sum, M, N);
    const double Q = HertzQ(50000, Sum);
    EXPECT_NEAR(P.SemiAxisA / (M * Q), 1, C.Tol) << C.Theta << " " << C.Rr;
    EXPECT_NEAR(P.SemiAxisB / (N * Q), 1, C.Tol) << C.Theta << " " << C.Rr;
    EXPECT_DOUBLE_EQ(P.HertzA, P.SemiAxisA);
    EXPECT_DOUBLE_EQ(P.HertzB, P.SemiAxisB);
  }
}

TEST_F(ContactPatchTest, HertzCircleExchangeAndConcaveWheel) {
  // A sphere of radius 20 mm on a plane: a circle of Hertz's radius.
  TContactPatch S = TreadPatch(10000, 0.001, 0, 0);
  S.RollRadius = S.WheelRadiusY = 0.02;
  S.RailRadiusY = 1e15;
  FastSimPatch(S, false);
  const double Q = HertzQ(10000, 1 / 0.02);
  EXPECT_DOUBLE_EQ(S.SemiAxisA, S.SemiAxisB);
  EXPECT_NEAR(S.SemiAxisA, Q, 1e-12 * Q);
  // Independent: a^3 = 3 N R (1 - nu^2) / (2 E).
  EXPECT_NEAR(S.SemiAxisA, std::cbrt(3 * 10000 * 0.02 * (1 - 0.09) / (2 * 2e11)), 1e-9);

  // Rolling curvature dominates: the short axis lies along the rolling.
  TContactPatch X = TreadPatch(10000, 0.001, 0, 0);
  X.RollRadius = 0.1;
  X.RailRadiusY = 1.0;
  FastSimPatch(X, false);
  double M = 0, N = 0;
  ClosedFormMN((10 - 1.0) / (10 + 1.0), M, N);
  const double Qx = HertzQ(10000, 5.5);
  EXPECT_NEAR(X.SemiAxisA / (N * Qx), 1, 0.005);
  EXPECT_NEAR(X.SemiAxisB / (M * Qx), 1, 0.005);
  EXPECT_LT(X.SemiAxisA, X.SemiAxisB);

  // Concave wheel: limited to 5 % beyond the rail radius only when tighter.
  TContactPatch C1 = TreadPatch(10000, 0.001, 0, 0);
  C1.WheelRadiusY = -0.5;
  C1.RailRadiusY = 0.3;
  FastSimPatch(C1, false);
  EXPECT_DOUBLE_EQ(C1.WheelRadiusY, -0.5);
  C1.RailRadiusY = 0.5;
  FastSimPatch(C1, false);
  EXPECT_DOUBLE_EQ(C1.WheelRadiusY, -0.525);

  double Mt = 0, Nt = 0;
  HertzCoefficients(25, Mt, Nt);
  EXPECT_NEAR(Mt, 3.065, 1e-12);
  HertzCoefficients(90, Mt, Nt);
  EXPECT_EQ(Mt, 1.0);
  EXPECT_EQ(Nt, 1.0);
  EXPECT_DOUBLE_EQ(PowerAbs(1.0 / 3, 0), 1.0);
  EXPECT_DOUBLE_EQ(ArcCosPositive(0), Pi / 2);
  EXPECT_NEAR(ArcCosPositive(0.5), Pi / 3, 1e-15);
}

// Small creepage: no element slips and the force is the discrete linear sum.
TEST_F(ContactPatchTest, FastSimLinearRangeIsTheDiscreteKalkerSum) {
  const double G = 7.692307692307692e10;
  for (int Ne : {10, 50}) {
    ContactParams.NStrip = ContactParams.NElement = Ne;
    for (int Dir = 0; Dir < 2; ++Dir) {
      const double C = 1e-6;
      TContactPatch P = TreadPatch(50000, Dir == 0 ? C : 0, Dir == 1 ? C : 0, 0);
      FastSimPatch(P, true);
      const double A = P.SemiAxisA, B = P.SemiAxisB;
      const double L = TableC(Dir, A / B) * A / G, Delta = 2 * B / Ne;
      double Sum = 0;
      for (int I = 1; I <= Ne; ++I) {
        const double Y = -B + (I - 0.5) * Delta, Ay2 = A * A * (1 - Y * Y / (B * B));
        Sum += 2 * Ay2 * (1 + 1.0 / Ne);
      }
      const double Expected = -(C / L) * Delta * Sum;
      const double Got = Dir == 0 ? P.Fx : P.Fy;
      EXPECT_NEAR(Got, Expected, 1e-12 * std::fabs(Expected)) << Ne << " " << Dir;
      EXPECT_NEAR(Dir == 0 ? P.Fy : P.Fx, 0, 1e-15 * std::fabs(Expected));
      ASSERT_EQ(P.SlipFlags.size(), static_cast<size_t>(Ne));
      for (const auto& Strip : P.SlipFlags)
        for (bool S : Strip) EXPECT_FALSE(S);
      EXPECT_DOUBLE_EQ(P.StripWidth, Delta);
      EXPECT_LT(P.Dissipation, 0);
    }
  }
  ContactParams.NStrip = ContactParams.NElement = 10;
  TContactPatch P0 = TreadPatch(50000, 1e-7, 0, 0);
  FastSimPatch(P0, false);
  for (double Xi : {1e-6, 3e-6, 1e-5}) {
    TContactPatch P = TreadPatch(50000, Xi, 0, 0);
    FastSimPatch(P, false);
    EXPECT_NEAR((P.Fx / Xi) / (P0.Fx / 1e-7), 1, 1e-9) << Xi;
  }
}

// Large creepage: every element at the bound, the resultant mu sum p dx delta,
// which tends to mu N as the patch is divided more finely.
TEST_F(ContactPatchTest, FastSimSaturatesAtMuN) {
  const double Mu = 0.3, N = 50000;
  ContactParams.FrictionCoeff = Mu;
  for (int Ne : {10, 50}) {
    ContactParams.NStrip = ContactParams.NElement = Ne;
    for (auto [Xi, Eta] : {std::pair{1.0, 0.0}, {0.6, -0.8}, {-0.3, 0.2}}) {
      TContactPatch P = TreadPatch(N, Xi, Eta, 0);
      FastSimPatch(P, true);
      const double A = P.SemiAxisA, B = P.SemiAxisB, Delta = 2 * B / Ne;
      const double Kp = 2 * N / (Pi * A * A * A * B);
      double Sum = 0;
      for (int I = 1; I <= Ne; ++I) {
        const double Y = -B + (I - 0.5) * Delta, Ay = A * std::sqrt(1 - Y * Y / (B * B));
        const double Dx = 2 * Ay / Ne;
        for (int J = 1; J <= Ne; ++J) {
          const double X = Ay - (J - 0.5) * Dx;
          Sum += Mu * Kp * (Ay * Ay - X * X) * Dx * Delta;
        }
      }
      for (const auto& Strip : P.SlipFlags)
        for (bool S : Strip) EXPECT_TRUE(S);
      const double F = std::hypot(P.Fx, P.Fy);
      EXPECT_NEAR(F, Sum, 1e-10 * Sum) << Ne;
      // Opposite to the creepage.
      EXPECT_NEAR(P.Fx / F, -Xi / std::hypot(Xi, Eta), 1e-9);
      EXPECT_NEAR(F / (Mu * N), 1, Ne == 10 ? 0.01 : 0.001) << Ne;
    }
  }
}

TEST_F(ContactPatchTest, FastSimSymmetries) {
  for (double Eta : {0.0005, 0.003, 0.02}) {
    TContactPatch A = TreadPatch(60000, 0.002, Eta, 0), B = TreadPatch(60000, 0.002, -Eta, 0);
    FastSimPatch(A, false);
    FastSimPatch(B, false);
    EXPECT_DOUBLE_EQ(A.Fx, B.Fx);
    EXPECT_DOUBLE_EQ(A.Fy, -B.Fy);
  }
  TContactPatch S = TreadPatch(60000, 0, 0, 0.5);
  FastSimPatch(S, false);
  EXPECT_GT(std::fabs(S.Fy), 100);
  EXPECT_NEAR(S.Fx, 0, 1e-9 * std::fabs(S.Fy));

  for (int Model = 1; Model <= 2; ++Model) {
    for (auto C : {std::array{0.002, 0.001, 0.3}, {0.1, -0.05, 0.001}, {0.0, 0.004, -2.0}}) {
      TContactPatch P = TreadPatch(60000, C[0], C[1], C[2]);
      TContactPatch M = TreadPatch(60000, -C[0], -C[1], -C[2]);
      if (Model == 1) {
        FastSimPatch(P, false);
        FastSimPatch(M, false);
      } else {
        FastSimAnalytic(P);
        FastSimAnalytic(M);
      }
      const double F = std::hypot(P.Fx, P.Fy);
      EXPECT_NEAR(M.Fx, -P.Fx, 1e-12 * F) << Model;
      EXPECT_NEAR(M.Fy, -P.Fy, 1e-12 * F) << Model;
    }
  }
}

TEST_F(ContactPatchTest, NoCreepageOrNoLoadGivesNoForce) {
  TContactPatch P = TreadPatch(50000, 0.01, 0, 0);
  FastSimPatch(P, true);
  ASSERT_FALSE(P.SlipFlags.empty());
  for (auto [N, Xi] : {std::pair{50000.0, 0.0}, {0.0, 0.01}, {-10.0, 0.01}}) {
    P.Normal = N;
    P.Xi = Xi;
    P.Fx = P.Fy = 7;
    FastSimPatch(P, true);
    EXPECT_EQ(P.Fx, 0);
    EXPECT_EQ(P.Fy, 0);
    EXPECT_TRUE(P.SlipFlags.empty() && P.ElementStresses.empty() && P.ElementPositions.empty());
    if (N <= 0) {
      EXPECT_EQ(P.SemiAxisA, 0);
    }
    if (N <= 0) {
      TContactPatch Q = TreadPatch(N, Xi, 0, 0);
      FastSimAnalytic(Q);
      EXPECT_EQ(Q.Fx, 0);
      EXPECT_EQ(Q.Fy, 0);
    }
  }
  // Model 2 floors a small spin.
  TContactPatch Z = TreadPatch(50000, 0.001, 0, 0);
  FastSimAnalytic(Z);
  EXPECT_EQ(Z.Phi, 0.001);
  // One strip lies on the centre line.
  ContactParams.NStrip = 1;
  TContactPatch One = TreadPatch(50000, 0, 0, 0);
  One.Phi = 0.8;  // spin alone: xi_l = -phi y vanishes on y = 0
  FastSimPatch(One, true);
  EXPECT_EQ(One.ElementPositions[0][0][1], 0);
  EXPECT_EQ(One.Fx, 0);
}

namespace {
// Composite Gauss-Legendre (4 points, Panels panels) of F over [X0, X1].
double Integrate(const std::function<double(double)>& F, double X0, double X1, int Panels) {
  static const double Xg[4] = {-0.8611363115940526, -0.3399810435848563, 0.3399810435848563,
                               0.8611363115940526};
  static const double Wg[4] = {0.3478548451374538, 0.6521451548625461, 0.6521451548625461,
                               0.3478548451374538};
  const double H = (X1 - X0) / Panels;
  double S = 0;
  for (int P = 0; P < Panels; ++P) {
    const double M = X0 + (P + 0.5) * H;
    for (int K = 0; K < 4; ++K) S += Wg[K] * H / 2 * F(M + H / 2 * Xg[K]);
  }
  return S;
}

// Model 2's strip integrals done numerically: the adhesion traction
// -(t/L)(V, eta + phi (a_y + x)/2) ahead of the boundary, the slip traction
// -mu p (V, T + phi x/2)/R(x) behind it.
void NumericModel2(const TContactPatch& P, double Mu, int NStrip, double& Fx, double& Fy) {
  const double A = P.SemiAxisA, B = P.SemiAxisB, L = P.Flexibility;
  const double Kp = 2 * P.Normal / (Pi * A * A * A * B), Delta = 2 * B / NStrip;
  const double Phi = P.Phi, Eta = P.Eta, K = Mu * Kp * L;
  Fx = Fy = 0;
  for (int I = 1; I <= NStrip; ++I) {
    const double Y = -B + (I - 0.5) * Delta, Ay = A * std::sqrt(1 - Y * Y / (B * B));
    const double V = P.Xi - Phi * Y, T = Phi * Ay / 2 + Eta;
    // |(V, eta + phi u / 2)| = K u with u = a_y + x.
    const double Qa = K * K - Phi * Phi / 4, Qb = -Phi * Eta, Qc = -(Eta * Eta + V * V);
    const double D = Qb * Qb - 4 * Qa * Qc;
    double Xs = Ay;
    if (D >= 0) {
      Xs = (std::sqrt(D) - Qb) / (2 * Qa) - Ay;
      if (std::fabs(Xs) > Ay) Xs = Ay;
    }
    auto Ax = [&](double X) { return -(Ay - X) / L * V; };
    auto Ayf = [&](double X) { return -(Ay - X) / L * (Eta + Phi * (Ay + X) / 2); };
    auto R = [&](double X) { return std::hypot(V, T + Phi * X / 2); };
    auto Sx = [&](double X) { return -Mu * Kp * (Ay * Ay - X * X) * V / R(X); };
    auto Sy = [&](double X) { return -Mu * Kp * (Ay * Ay - X * X) * (T + Phi * X / 2) / R(X); };
    Fx += Delta * (Integrate(Ax, Xs, Ay, 50) + Integrate(Sx, -Ay, Xs, 4000));
    Fy += Delta * (Integrate(Ayf, Xs, Ay, 50) + Integrate(Sy, -Ay, Xs, 4000));
  }
}
}  // namespace

TEST_F(ContactPatchTest, FastSimAnalyticAgainstNumericalStrips) {
  const double Mu = 0.3, N = 50000;
  ContactParams.FrictionCoeff = Mu;
  const std::vector<std::array<double, 3>> Cases = {
      {1e-4, 0, 0.001},     {0.001, 0, 0.001},  {0.003, 0.001, 0.01}, {0.01, -0.002, 0.1},
      {0.1, 0.0, 0.001},    {0.3, 0.0, 0.001},  {1.0, 0.0, 0.001},    {0.3, 0.05, 0.5},
      {0.0, 0.005, 2.0},    {0.002, 0.002, -1}, {-0.005, 0.003, 0.3}, {0.0, 0.0, 2.0},
      {0.0005, 0.0, -0.002}};
  for (const auto& C : Cases) {
    TContactPatch P = TreadPatch(N, C[0], C[1], C[2]);
    FastSimAnalytic(P);
    double Fx = 0, Fy = 0;
    NumericModel2(P, Mu, ContactParams.NStrip, Fx, Fy);
    EXPECT_NEAR(P.Fx, Fx, 1e-6 * Mu * N) << C[0] << " " << C[1] << " " << C[2];
    EXPECT_NEAR(P.Fy, Fy, 1e-6 * Mu * N) << C[0] << " " << C[1] << " " << C[2];
    EXPECT_EQ(P.Dissipation, 0);
  }
  // Full slip: the resultant is mu N.
  for (const auto& C : {std::array{1.0, 0.0, 0.001}, {0.6, 0.8, 0.001}, {0.0, -1.0, 0.01}}) {
    TContactPatch P = TreadPatch(N, C[0], C[1], C[2]);
    FastSimAnalytic(P);
    EXPECT_NEAR(std::hypot(P.Fx, P.Fy) / (Mu * N), 1, 0.005) << C[0] << " " << C[1];
  }
}

// Where the spin does not matter the element march with fine elements and
// the closed-form strips agree.
TEST_F(ContactPatchTest, FastSimModelsAgreeWithoutSpin) {
  const double Mu = 0.3, N = 50000;
  ContactParams.FrictionCoeff = Mu;
  for (const auto& C :
       {std::array{0.0005, 0.0}, {0.002, 0.0}, {0.01, 0.0}, {0.0, 0.003}, {0.0, 0.01}}) {
    ContactParams.NElement = 2000;
    TContactPatch A = TreadPatch(N, C[0], C[1], 0.001);
    FastSimPatch(A, false);
    TContactPatch B = TreadPatch(N, C[0], C[1], 0.001);
    FastSimAnalytic(B);
    EXPECT_NEAR(A.Fx, B.Fx, 1e-3 * Mu * N) << C[0] << " " << C[1];
    EXPECT_NEAR(A.Fy, B.Fy, 1e-3 * Mu * N) << C[0] << " " << C[1];
  }
}
