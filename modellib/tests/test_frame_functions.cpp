// The C++ frame's VXSinCos, which generated kinematics call for every
// rotation angle, gives the bits of sin and cos: a model library's results
// do not depend on whether the compiler fused the two calls.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "modellib/NoxSt.hpp"

namespace {

bool SameBits(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(FrameFunctions, SinCosGivesTheBitsOfSinAndCos) {
  const double Inf = std::numeric_limits<double>::infinity();
  const double NaN = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> Angles = {0.0,   -0.0, 1e-300, -4.9e-324, 0.3,  -0.3,  M_PI_4, M_PI_2, M_PI,
                                -M_PI, 6.5,  1e5,    -7.25e8,   1e22, 1e300, Inf,    NaN};
  std::mt19937_64 Gen(7);
  for (int e = -20; e <= 40; e += 4) {
    std::uniform_real_distribution<double> U(-std::ldexp(1.0, e), std::ldexp(1.0, e));
    for (int i = 0; i < 2000; ++i) Angles.push_back(U(Gen));
  }
  // sin and cos called apart, through pointers the compiler cannot see
  // through (it would fuse two direct calls into sincos as well).
  double (*volatile Sin)(double) = &::sin;
  double (*volatile Cos)(double) = &::cos;
  int Differing = 0;
  for (const double a : Angles) {
    volatile double Held = a;  // an angle the compiler cannot fold
    double s = 0, c = 0;
    VXSinCos(Held, s, c);
    const double x = Held;
    if (!SameBits(s, Sin(x)) || !SameBits(c, Cos(x))) {
      if (++Differing <= 5) ADD_FAILURE() << "angle " << a;
    }
  }
  EXPECT_EQ(Differing, 0) << "of " << Angles.size();
}

}  // namespace
