#include "graphs/curves/PlaneGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr long double kPi = std::numbers::pi_v<long double>;

TEST(PlaneLines, IntersectionLimitsAndParallels) {
  TLine2 xAxis, vert, other;
  LineByPointDirection(xAxis, 1, 0, 0, 0);
  long double x = 0, y = 0;
  LineByPointDirection(vert, 0, 1, 1e6L - 1, 0);
  ASSERT_TRUE(LinesIntersection(x, y, xAxis, vert));
  EXPECT_NEAR((double)x, 999999.0, 1e-9);
  EXPECT_NEAR((double)y, 0.0, 1e-12);
  LineByPointDirection(vert, 0, 1, 1e6L, 0);
  EXPECT_FALSE(LinesIntersection(x, y, xAxis, vert));
  // Unit directions whose dot product differs from 1 by less than 1e-15.
  LineByPointDirection(other, 1, 1e-8L, 0, 1);
  EXPECT_FALSE(LinesIntersection(x, y, xAxis, other));
  // Two ordinary lines: y = x and y = -x + 2 meet at (1, 1).
  TLine2 a, b;
  LineByPointDirection(a, 1, 1, 0, 0);
  LineByPointDirection(b, 1, -1, 0, 2);
  ASSERT_TRUE(LinesIntersection(x, y, a, b));
  EXPECT_NEAR((double)x, 1, 1e-15);
  EXPECT_NEAR((double)y, 1, 1e-15);
}

TEST(PlaneLines, PerpendicularBisectorAndDistance) {
  TLine2 l, p, b;
  EXPECT_FALSE(LineByPointDirection(l, 0, 0, 1, 1));
  ASSERT_TRUE(LineByPointDirection(l, 3, 4, 0, 0));
  EXPECT_NEAR((double)PointLineDistance(l, 4, -3), 5.0, 1e-15);  // (4,-3) is 5 off the line
  EXPECT_NEAR((double)PointLineDistance(l, 3, 4), 0.0, 1e-15);
  ASSERT_TRUE(LinePerpendicular(p, l, 3, 4));
  EXPECT_EQ(p.DX, -4);
  EXPECT_EQ(p.DY, 3);
  EXPECT_NEAR((double)PointLineDistance(p, 0, 0), 5.0, 1e-15);
  // Bisector of the x axis and the y axis through the origin is y = x.
  TLine2 xa, ya;
  LineByPointDirection(xa, 1, 0, 0, 0);
  LineByPointDirection(ya, 0, 5, 0, 0);
  ASSERT_TRUE(LineBisector(b, xa, ya, 0, 0));
  EXPECT_NEAR((double)PointLineDistance(b, 2, 2), 0.0, 1e-15);
  EXPECT_NEAR((double)PointLineDistance(b, 1, 0), std::sqrt(0.5), 1e-15);
}

struct PipCase {
  double x, y;
  int expected;
};

TEST(PlanePolygons, PointInClockwiseDiamondAndSquare) {
  // Diamond with apexes on the axes, clockwise: the upward ray from the
  // centre passes through the top apex.
  const double dx[] = {0, 1, 0, -1}, dy[] = {1, 0, -1, 0};
  const PipCase diamond[] = {
      {0, 0, 1},  {0.9, 0, 1}, {-0.5, 0.2, 1}, {0, 0.99, 1},  {0, -0.99, 1},   {0, 1, 0},
      {1, 0, 0},  {0, -1, 0},  {-1, 0, 0},     {0.5, 0.5, 0}, {-0.5, -0.5, 0}, {0.25, -0.75, 0},
      {0, 2, -1}, {0, -2, -1}, {2, 0, -1},     {-1, 1, -1},   {1, -1, -1},
  };
  for (const auto& c : diamond)
    EXPECT_EQ(PointInPolygonDouble(4, dx, dy, c.x, c.y), c.expected)
        << "diamond " << c.x << "," << c.y;

  const double sx[] = {0, 1, 1, 0}, sy[] = {0, 0, 1, 1};
  const PipCase square[] = {
      {0.5, 0.5, 1}, {2, 0.5, -1}, {1, 0.5, 0}, {0, 0.5, 0},       {0, 0, 0},
      {1, 1, 0},     {0.5, 0, 0},  {0.5, 1, 0}, {-1, 0.5, -1},     {0.5, -1, -1},
      {1, -1, -1},   {0, -1, -1},  {1, 2, -1},  {0.999, 0.999, 1},
  };
  for (const auto& c : square)
    EXPECT_EQ(PointInPolygonDouble(4, sx, sy, c.x, c.y), c.expected)
        << "square " << c.x << "," << c.y;
  EXPECT_EQ(PointInPolygonDouble(4, nullptr, sy, 0.5, 0.5), -1);
}

TEST(PlanePolygons, PointInTypedArrays) {
  // The clockwise diamond as 4-byte integers, X and Y apart.
  const int32_t ix[] = {0, 2, 0, -2}, iy[] = {2, 0, -2, 0};
  EXPECT_EQ(PointInPolygon(-4, 4, ix, 0, 0, iy), 1);
  EXPECT_EQ(PointInPolygon(-4, 4, ix, 0, 2, iy), 0);
  EXPECT_EQ(PointInPolygon(-4, 4, ix, 1, 1, iy), 0);
  EXPECT_EQ(PointInPolygon(-4, 4, ix, 0, -3, iy), -1);
  // The unit square as interleaved single pairs, 8 bytes per vertex.
  const float sq[] = {0, 0, 1, 0, 1, 1, 0, 1};
  EXPECT_EQ(PointInPolygon(4, 4, sq, 0.5L, 0.5L, nullptr, nullptr, 8), 1);
  EXPECT_EQ(PointInPolygon(4, 4, sq, 1, 0.5L, nullptr, nullptr, 8), 0);
  EXPECT_EQ(PointInPolygon(4, 4, sq, 1.5L, 0.5L, nullptr, nullptr, 8), -1);
  // Doubles chosen through a 1-based index array: vertices 5, 2, 3, 4 of X.
  const double dx[] = {9, 1, 1, 0, 0}, dy[] = {9, 0, 1, 1, 0};
  const int32_t idx[] = {5, 2, 3, 4};
  EXPECT_EQ(PointInPolygon(8, 4, dx, 0.5L, 0.5L, dy, idx), 1);
  EXPECT_EQ(PointInPolygon(8, 4, dx, 0.5L, 0.5L, dy),
            -1);  // without the index the first vertex is (9, 9)
  EXPECT_EQ(PointInPolygon(8, 4, nullptr, 0.5L, 0.5L, dy), -1);
}

TEST(PlanePolygons, AreaOrientationAndNesting) {
  const double sx[] = {0, 1, 1, 0}, sy[] = {0, 0, 1, 1};
  EXPECT_DOUBLE_EQ((double)PolygonSignedArea(4, sx, sy), 1.0);
  EXPECT_EQ(PolygonOrientation(4, sx, sy), 1);
  const double cx[] = {0, 0, 1, 1}, cy[] = {0, 1, 1, 0};
  EXPECT_DOUBLE_EQ((double)PolygonSignedArea(4, cx, cy), -1.0);
  EXPECT_EQ(PolygonOrientation(4, cx, cy), -1);
  EXPECT_EQ(PolygonSignedArea(0, cx, cy), 0);
  EXPECT_EQ(PolygonOrientation(2, cx, cy), -1);  // zero area counts as clockwise

  // Counter-clockwise square with a counter-clockwise square hole.
  std::vector<std::vector<double>> xs = {{0, 4, 4, 0}, {1, 2, 2, 1}},
                                   ys = {{0, 0, 4, 4}, {1, 1, 2, 2}};
  EXPECT_EQ(ContoursToReverse({4, 4}, xs, ys), (std::vector<int32_t>{0, 1}));
  // Two disjoint clockwise squares.
  xs = {{0, 0, 1, 1}, {5, 5, 6, 6}};
  ys = {{0, 1, 1, 0}, {0, 1, 1, 0}};
  EXPECT_EQ(ContoursToReverse({4, 4}, xs, ys), (std::vector<int32_t>{1, 1}));
  // The contour count is the smallest of the three lengths.
  EXPECT_EQ(ContoursToReverse({4}, xs, ys).size(), 1u);
}

long double SinF(void*, long double t) { return std::sin(t); }
long double TouchF(void*, long double t) { return (t - 1) * (t - 1); }
long double PoleF(void*, long double t) { return 1 / (t - 1); }
long double Sqr2F(void*, long double t) { return t * t - 2; }
long double Sqr2DF(void*, long double t) { return 2 * t; }
long double FlatDerivF(void*, long double) { return 0; }

TEST(RootSearch, FindsRootsInOrderAndIsReproducible) {
  long double r[5];
  ASSERT_EQ(FindRoots(SinF, -1, 7, 1e-9L, 5, r, 5, nullptr), 3);
  EXPECT_EQ(r[0], 0);  // hit exactly by the midpoints
  EXPECT_NEAR((double)r[1], (double)kPi, 1e-9);
  EXPECT_NEAR((double)r[2], 2 * (double)kPi, 1e-9);
  // The bounds may come in either order; the result does not change from call to call.
  long double r2[5];
  ASSERT_EQ(FindRoots(SinF, 7, -1, 1e-9L, 5, r2, 5, nullptr), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(r[i], r2[i]);
  // MaxRoots limits the search.
  EXPECT_EQ(FindRoots(SinF, -1, 7, 1e-9L, 5, r, 2, nullptr), 2);
  // A touching root found as a zero plateau at the first midpoint.
  ASSERT_EQ(FindRoots(TouchF, 0, 2, 0, 3, r, 5, nullptr), 1);
  EXPECT_EQ(r[0], 1);
  // A pole is not a root.
  EXPECT_EQ(FindRoots(PoleF, 0, 3, 0, 2, r, 5, nullptr), 0);
  // Exact zeros at the ends are recorded.
  ASSERT_GE(FindRoots(SinF, 0, 1, 1e-9L, 2, r, 5, nullptr), 1);
  EXPECT_EQ(r[0], 0);
}

TEST(RootSearch, NewtonAndFloatStep) {
  EXPECT_NEAR((double)NewtonRoot(Sqr2F, Sqr2DF, nullptr, 1e-15L, 1), std::sqrt(2.0), 1e-15);
  // A zero derivative ends the iteration at the best point so far.
  EXPECT_EQ(NewtonRoot(Sqr2F, FlatDerivF, nullptr, 1e-12L, 3), 3);
  EXPECT_EQ(FloatStep(1, 0), std::ldexp(1.0L, -50));
  EXPECT_EQ(FloatStep(2, 1), 1 + std::ldexp(1.0L, -48));  // 1 = 0.5 * 2^1
  EXPECT_EQ(FloatStep(-1, -0.75L), -0.75L - std::ldexp(1.0L, -50));
}

TEST(Polynomials, LinearAndQuadratic) {
  long double x1, x2;
  EXPECT_EQ(SolveLinearEq(x1, 3, 2), 1);
  EXPECT_EQ(x1, -1.5L);
  EXPECT_EQ(SolveLinearEq(x1, -3, 0), 0);
  EXPECT_EQ(x1, -1.1e4932L);
  EXPECT_EQ(SolveLinearEq(x1, 0, 0), 0);
  EXPECT_EQ(x1, 0);
  EXPECT_EQ(SolveQuadraticEq(x1, x2, 1, 0, 1), 0);
  EXPECT_EQ(x1, 0);
  EXPECT_EQ(x2, 1);
  EXPECT_EQ(SolveQuadraticEq(x1, x2, -4, 2, 1e-12L), 1);
  EXPECT_EQ(x1, 2);
  EXPECT_EQ(x2, 2);
  EXPECT_EQ(SolveQuadraticEq(x1, x2, 6, -5, 1), 2);
  EXPECT_NEAR((double)x1, 3, 1e-15);
  EXPECT_NEAR((double)x2, 2, 1e-15);
}

std::vector<double> Sorted(std::initializer_list<long double> v, int n) {
  std::vector<double> r;
  for (auto it = v.begin(); it != v.begin() + n; ++it) r.push_back((double)*it);
  std::sort(r.begin(), r.end());
  return r;
}

void ExpectRoots(const std::vector<double>& got, const std::vector<double>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-12) << i;
}

TEST(Polynomials, Cubic) {
  long double a, b, c;
  ASSERT_EQ(SolveCubicEq(a, b, c, 6, -7, 0, 1), 3);
  ExpectRoots(Sorted({a, b, c}, 3), {-3, 1, 2});
  ASSERT_EQ(SolveCubicEq(a, b, c, 2, 1, 0, 1), 1);
  EXPECT_NEAR((double)a, -1, 1e-15);
  EXPECT_NEAR((double)b, 0.5, 1e-15);
  EXPECT_NEAR((double)c, std::sqrt(7.0) / 2, 1e-15);
  // One real root with the hyperbolic-cosine branch: (x - 3)(x^2 + 1), shifted.
  ASSERT_EQ(SolveCubicEq(a, b, c, -3, 1, -3, 1), 1);
  EXPECT_NEAR((double)a, 3, 1e-14);
  EXPECT_NEAR((double)b, 0, 1e-14);
  EXPECT_NEAR(std::fabs((double)c), 1, 1e-14);
  // Degenerate depressed forms: q = 0 and p = 0, and a triple root.
  ASSERT_EQ(SolveCubicEq(a, b, c, 0, -1, 0, 1), 3);
  ExpectRoots(Sorted({a, b, c}, 3), {-1, 0, 1});
  ASSERT_EQ(SolveCubicEq(a, b, c, 0, 4, 0, 1), 1);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
  EXPECT_NEAR((double)c, 2, 1e-15);
  ASSERT_EQ(SolveCubicEq(a, b, c, -8, 0, 0, 1), 1);
  EXPECT_NEAR((double)a, 2, 1e-15);
  EXPECT_NEAR((double)b, -1, 1e-15);
  EXPECT_NEAR((double)c, std::sqrt(3.0), 1e-15);
  ASSERT_EQ(SolveCubicEq(a, b, c, 0, 0, 0, 2), 3);  // 2x^3: a triple root
  ExpectRoots(Sorted({a, b, c}, 3), {0, 0, 0});
  // (x - 1)^3 in rounded arithmetic: at least one real root at 1.
  SolveCubicEq(a, b, c, -1, 3, -3, 1);
  EXPECT_NEAR((double)a, 1, 1e-6);
}

TEST(Polynomials, QuarticAndQuintic) {
  long double r[5];
  ASSERT_EQ(SolveQuarticEq(r[0], r[1], r[2], r[3], 4, 0, -5, 0, 1), 4);
  ExpectRoots(Sorted({r[0], r[1], r[2], r[3]}, 4), {-2, -1, 1, 2});
  // (x - 1)(x - 2)(x^2 + 1): the real roots first, then the pair.
  ASSERT_EQ(SolveQuarticEq(r[0], r[1], r[2], r[3], 2, -3, 3, -3, 1), 2);
  ExpectRoots(Sorted({r[0], r[1]}, 2), {1, 2});
  EXPECT_NEAR((double)r[2], 0, 1e-12);
  EXPECT_NEAR(std::fabs((double)r[3]), 1, 1e-12);
  ASSERT_EQ(SolveQuarticEq(r[0], r[1], r[2], r[3], 1, 0, 0, 0, 1), 0);  // x^4 + 1
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(std::fabs((double)r[i]), std::sqrt(0.5), 1e-12);
  // x^4 - 1: the resolvent gives R = 0 for the biquadratic form.
  ASSERT_EQ(SolveQuarticEq(r[0], r[1], r[2], r[3], -1, 0, 0, 0, 1), 2);
  ExpectRoots(Sorted({r[0], r[1]}, 2), {-1, 1});

  ASSERT_EQ(SolveQuinticEq(r[0], r[1], r[2], r[3], r[4], -1, 0, 0, 0, 0, 1), 1);
  EXPECT_EQ(r[0], 1);
  std::vector<std::pair<double, double>> pairs = {{(double)r[1], std::fabs((double)r[2])},
                                                  {(double)r[3], std::fabs((double)r[4])}};
  std::sort(pairs.begin(), pairs.end());
  EXPECT_NEAR(pairs[0].first, std::cos(0.8 * std::numbers::pi), 1e-12);
  EXPECT_NEAR(pairs[0].second, std::sin(0.8 * std::numbers::pi), 1e-12);
  EXPECT_NEAR(pairs[1].first, std::cos(0.4 * std::numbers::pi), 1e-12);
  EXPECT_NEAR(pairs[1].second, std::sin(0.4 * std::numbers::pi), 1e-12);
  // x (x^2 - 1)(x^2 - 4) = x^5 - 5x^3 + 4x
  ASSERT_EQ(SolveQuinticEq(r[0], r[1], r[2], r[3], r[4], 0, 4, 0, -5, 0, 1), 5);
  ExpectRoots(Sorted({r[0], r[1], r[2], r[3], r[4]}, 5), {-2, -1, 0, 1, 2});
}

TEST(Polynomials, BoundsAndDivision) {
  double c[] = {1, 0, -4};
  EXPECT_EQ(PolyRootBound(2, c), 3);
  EXPECT_EQ(c[0], 1);       // restored
  double n[] = {-2, 0, 8};  // -2x^2 + 8, negated inside (2x^2 - 8) and restored
  EXPECT_EQ(PolyRootBound(2, n), 3);
  EXPECT_EQ(n[0], -2);
  double asc[] = {-1, 0, 0, 0, 0, 1};
  long double lo, hi;
  PolyRootBounds(5, asc, lo, hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 2);
  EXPECT_EQ(asc[1], 0);
  EXPECT_EQ(asc[0], -1);
  // (x^3 - 1) / (x - 1) = x^2 + x + 1, remainder 0.
  double p[] = {-1, 0, 0, 1};
  const double d[] = {-1, 1, 0};
  double q[3];
  ASSERT_EQ(PolyDivide(3, p, 2, nullptr, q, d), 2);  // the divisor's zero leading term is skipped
  EXPECT_EQ(p[0], 0);
  EXPECT_EQ(q[0], 1);
  EXPECT_EQ(q[1], 1);
  EXPECT_EQ(q[2], 1);
  const double z[] = {0, 0};
  EXPECT_LT(PolyDivide(3, p, 1, nullptr, nullptr, z), 0);
  double s[] = {1, 1};
  const double big[] = {1, 1, 1};
  EXPECT_EQ(PolyDivide(1, s, 2, nullptr, nullptr, big), -1);
  double v[] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(PolyValue5(v, 2), 1 + 2 * 2 + 3 * 4 + 4 * 8 + 5 * 16 + 6 * 32);
}

}  // namespace
