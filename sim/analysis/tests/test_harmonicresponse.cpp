// The harmonic response of force laws: a damper's loop is the ellipse of
// area pi c w A^2, a friction law's the rectangle of area 4 N A (its own
// sliding force N = Mu N with Mu = 1); the equivalent stiffness, damping,
// phase and amplitude of linear laws of x and of v, and the equivalent
// damping 4 N / (pi w A) of friction.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/ModelTime.h"
#include "sim/analysis/HarmonicResponse.h"
#include "sim/binding/ScalarForces.h"

namespace {

// The area enclosed by the loop (X, F) by the trapezoidal rule.
double LoopArea(const std::vector<float>& X, const std::vector<float>& F) {
  double A = 0;
  for (size_t i = 0; i + 1 < X.size(); ++i)
    A += 0.5 * (double(F[i]) + F[i + 1]) * (double(X[i + 1]) - X[i]);
  return std::fabs(A);
}

TLinearScalarFrc Linear(double k, bool OfX) {
  TLinearScalarFrc L(nullptr);
  L.K = -std::fabs(k);
  L.ArgumentIsX = OfX;
  return L;
}

std::unique_ptr<TFrictionScalarFrc> Friction(double N) {
  auto L = std::make_unique<TFrictionScalarFrc>(nullptr);
  L->State.Mu = 1;
  L->State.Mu0 = 1;
  L->State.C = 1e7;  // stiff sticking: the corners are sharp
  L->State.D = 0;
  L->SlidingForce = N;
  return L;
}

TEST(HarmonicResponseTest, DamperDrawsAnEllipseAndFrictionARectangle) {
  const double c = 3, f = 1.5, A = 0.2, Mean = 0.4, N = 5;
  const double w = 2 * M_PI * f;
  TLinearScalarFrc Damper = Linear(c, false);
  std::vector<float> F(1001), X, V;
  HysteresisLoop(Damper, F, X, f, Mean, A, V);
  ASSERT_EQ(X.size(), 1001u);
  ASSERT_EQ(V.size(), 1001u);
  EXPECT_NEAR(LoopArea(X, F) / (M_PI * c * w * A * A), 1.0, 1e-4);
  // Both ends of the period are sampled; the model time ends one step on.
  EXPECT_NEAR(X.front(), Mean, 1e-6);
  EXPECT_NEAR(X.back(), Mean, 1e-6);
  EXPECT_NEAR(V.front(), A * w, 1e-5);
  EXPECT_NEAR(F.front(), -c * A * w, 1e-5);
  EXPECT_NEAR(ModelTime, (1 + 1.0 / 1000) / f, 1e-12);

  auto Rub = Friction(N);
  HysteresisLoop(*Rub, F, X, f, Mean, A, V);
  EXPECT_NEAR(LoopArea(X, F) / (4 * N * A), 1.0, 1e-3);
  // A second loop starts from the reset state again and draws the same.
  std::vector<float> F2(1001), X2, V2;
  HysteresisLoop(*Rub, F2, X2, f, Mean, A, V2);
  EXPECT_EQ(F, F2);
  // Fewer than two samples change nothing.
  std::vector<float> One = {7.0f}, Xs = {1.0f}, Vs;
  HysteresisLoop(Damper, One, Xs, f, Mean, A, Vs);
  EXPECT_EQ(One[0], 7.0f);
  EXPECT_EQ(Xs[0], 1.0f);
}

TEST(HarmonicResponseTest, EquivalentLinearElementsOfKnownLaws) {
  const double k = 40, A = 0.1, N = 2;
  struct TCase {
    const char* Name;
    bool Friction, OfX;
    int32_t Mode;
    double R;      // at f = 2 (the second of the frequencies 1, 2, 3)
    double Phase;  // NaN: not checked
  };
  const double w2 = 2 * M_PI * 2;
  const TCase Cases[] = {
      {"spring stiffness", false, true, 0, k, 0},
      {"spring damping", false, true, 1, 0, 0},
      {"spring amplitude", false, true, 3, k * A, NAN},
      {"damper stiffness", false, false, 0, 0, 90},
      {"damper damping", false, false, 1, k, 90},
      {"friction damping", true, false, 1, 4 * N / (M_PI * w2 * A), 90},
      {"friction amplitude", true, false, 3, N, NAN},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TLinearScalarFrc L = Linear(k, C.OfX);
    auto Rub = Friction(N);
    TBasicScalarForce& Law = C.Friction ? static_cast<TBasicScalarForce&>(*Rub) : L;
    std::vector<float> R(3), Phase, Abscissa;
    EquivalentLinearization(Law, R, Phase, 1, 3, 0.05, A, Abscissa, C.Mode);
    ASSERT_EQ(Abscissa.size(), 3u);
    EXPECT_EQ(Abscissa, (std::vector<float>{1, 2, 3}));
    const double Tol = C.Friction ? 2e-3 : 1e-4;
    EXPECT_NEAR(R[1], C.R, Tol * std::max(1.0, std::fabs(C.R)));
    // The sticking corners of friction leave a small stiffness.
    if (!std::isnan(C.Phase)) {
      EXPECT_NEAR(Phase[1], C.Phase, C.Friction ? 0.5 : 1e-3);
    }
  }
}

TEST(HarmonicResponseTest, OneFrequencyAndFrequencyZeroStayFinite) {
  TLinearScalarFrc Spring = Linear(40, true);
  std::vector<float> R(1), Phase, Abscissa;
  EquivalentLinearization(Spring, R, Phase, 0, 5, 0, 0.1, Abscissa, 0);
  EXPECT_EQ(Abscissa[0], 0.0f);
  // Swept quasi-statically: the static stiffness.
  EXPECT_NEAR(R[0], 40, 1e-3);
  EquivalentLinearization(Spring, R, Phase, 0, 5, 0, 0.1, Abscissa, 1);
  EXPECT_EQ(R[0], 0.0f);
}

}  // namespace
