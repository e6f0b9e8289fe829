#include <gtest/gtest.h>

#include <cmath>

#include "railway/DummyWagons.h"

// A wagon of 40 t at rest on the centre line: only the running resistance
// of its type acts, 0.7 + 8 / q0 N/kN (q0 = 10 t per axle) for type 0 and
// 0.7 + 0.4 N/kN for type 1, times its weight and the factor, against its
// longitudinal axis; a circular curve of radius 300 adds 700 / 300 N/kN.
TEST(DummyWagons, ResistanceAtRest) {
  TDummyWagonState S;
  S.Mass = 40000;
  struct TCase {
    int32_t Type;
    double Radius, Factor, W;
  };
  for (const TCase& C : {TCase{0, 0, 1, 0.7 + 8 / 10.0}, TCase{1, 0, 1, 1.1},
                         TCase{1, 300, 2, 1.1 + 700 / 300.0}, TCase{0, 0, 0, 1.5}}) {
    SCOPED_TRACE(C.Type);
    S.CurveRadius = C.Radius;
    const TDummyWagonLoads L = DummyWagonLoads(S, C.Type, C.Factor);
    EXPECT_NEAR(L.Resistance, C.W, 1e-12);
    EXPECT_NEAR(L.Force[0], -C.W * 40000 * 9.81 / 1000 * C.Factor, 1e-9);
    EXPECT_NEAR(L.Force[1], 0, 1e-9);
    EXPECT_NEAR(L.Force[2], 0, 1e-9);
    for (double M : L.Moment) EXPECT_NEAR(M, 0, 1e-9);
  }
  // Another type: no resistance, the holding springs stay.
  S.Position = {0, 0.001, 0};
  const TDummyWagonLoads L = DummyWagonLoads(S, 5, 1);
  EXPECT_FALSE(L.Resisting);
  EXPECT_NEAR(L.Force[0], 0, 1e-9);
  EXPECT_NEAR(L.Force[1], -1e8 * 0.001, 1e-6);
}

// Running at 72 km/h the speed terms enter; a wagon turned by a small yaw
// is turned back by the rotational spring, and a lateral speed is damped.
TEST(DummyWagons, SpeedAndHolding) {
  TDummyWagonState S;
  S.Mass = 40000;
  S.Velocity = {20, 0.01, 0};
  const double Psi = 1e-3;
  S.A = {std::cos(Psi), std::sin(Psi), 0, -std::sin(Psi), std::cos(Psi), 0, 0, 0, 1};
  const TDummyWagonLoads L = DummyWagonLoads(S, 1, 1);
  const double Vb = 20 * std::cos(Psi) + 0.01 * std::sin(Psi), Vk = 3.6 * Vb;
  EXPECT_NEAR(L.Resistance, 0.7 + 0.05 * (8 + 0.1 * Vk + 0.0025 * Vk * Vk), 1e-12);
  EXPECT_NEAR(L.Moment[2], -1e8 * std::sin(Psi), 1e-3);
  const double R = -L.Resistance * 40000 * 9.81 / 1000;
  EXPECT_NEAR(L.Force[1], R * std::sin(Psi) - 1e6 * 0.01, 1e-6);
}
