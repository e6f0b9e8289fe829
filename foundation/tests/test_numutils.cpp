/*
 * Checks a library of numeric helpers against values worked out by hand: splines, complex numbers,
 * powers and ranges, raw typed data, name lookup, number formatting, temporary files, sorting and
 * the listing of a shared library's routines. A cubic spline takes its points and end conditions
 * in the constructor and is then read through its values, coefficients or second derivatives. The
 * tests share no data, so their order does not matter. The one on shared libraries asks the
 * dynamic loader which file holds cos and expects the listing of that file to give the same
 * address.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/NumUtils.h"
#include "platform/DynLib.h"

namespace {

// --- spline ------------------------------------------------------------------

double Cubic(double x, double c) {
  // Written in x - c so that a shift of the grid to 1e6 costs no precision here. At c the value is
  // 2, the slope -0.5 and the second derivative 0.5; the third derivative is -0.75 everywhere.
  const double u = x - c;
  return 2 - 0.5 * u + 0.25 * u * u - 0.125 * u * u * u;
}
// The derivative of Cubic, used both as the end slopes given to the spline and as the expected
// first derivative.
double CubicD1(double x, double c) {
  const double u = x - c;
  return -0.5 + 0.5 * u - 0.375 * u * u;
}

// With the exact end slopes the spline through a cubic is that cubic: on a
// non-uniform grid, on a uniform grid, and far from 0 (evaluated in x - x_k,
// so the values keep their precision there).
TEST(Splines, ClampedSplineReproducesACubic) {
  for (double c : {0.0, 1e6}) {
    const std::vector<double> xs = {c - 2, c - 1.5, c - 0.2, c + 0.5, c + 1.1, c + 3};
    std::vector<double> ys;
    for (double x : xs) ys.push_back(Cubic(x, c));
    // With abscissas given, the range arguments after the ordinates are left at 0. Each end
    // condition is a kind, a place and a value.
    TCubicSpline s(int32_t(xs.size()), xs.data(), ys.data(), 0, 0, scFirstDerivative, SplineAtStart,
                   CubicD1(xs.front(), c), scFirstDerivative, SplineAtEnd, CubicD1(xs.back(), c));
    ASSERT_TRUE(s.Valid());
    for (double x = c - 2; x <= c + 3; x += 0.37) {
      // Near 1e6 neighbouring doubles are about 1.2e-10 apart, which limits how closely the values
      // can agree there.
      EXPECT_NEAR(s.Value(0, x), Cubic(x, c), 1e-9) << "x - c = " << x - c;
      EXPECT_NEAR(s.Value(1, x), CubicD1(x, c), 1e-8);
      EXPECT_NEAR(s.Value(2, x), 0.5 - 0.75 * (x - c), 1e-7);
      EXPECT_NEAR(s.Value(3, x), -0.75, 1e-6);
    }
    // Orders above 3 give 0, as for any cubic.
    EXPECT_EQ(s.Value(4, c), 0);
    // Outside the range the end polynomials go on.
    EXPECT_NEAR(s.Value(0, c + 4), Cubic(c + 4, c), 1e-8);

    // Uniform grid from XStart to XEnd.
    std::vector<double> yu;
    // The step is the range divided by the number of intervals, 4 / 5 = 0.8; the ordinates must be
    // taken at exactly these places.
    for (int k = 0; k < 6; ++k) yu.push_back(Cubic(c - 1 + k * 0.8, c));
    // A null abscissa pointer selects the uniform grid, and only then do the start and end of the
    // range count.
    TCubicSpline u(6, nullptr, yu.data(), c - 1, c + 3, scFirstDerivative, SplineAtStart,
                   CubicD1(c - 1, c), scFirstDerivative, SplineAtEnd, CubicD1(c + 3, c));
    for (double x = c - 1; x <= c + 3; x += 0.13) EXPECT_NEAR(u.Value(0, x), Cubic(x, c), 1e-9);
  }
}

TEST(Splines, CoefficientsAreInTheAbsoluteAbscissa) {
  const double xs[] = {1, 2, 4, 5}, ys[] = {0, 3, -1, 2};
  TCubicSpline s(4, xs, ys, 0, 0, scSecondDerivative, SplineAtStart, 0, scSecondDerivative,
                 SplineAtEnd, 0);
  const double *a0, *a1, *a2, *a3;
  // Sets the four pointers to arrays that the caller does not free; they are read here while the
  // spline still exists.
  s.GetCoefficients(a0, a1, a2, a3);
  // Four points make three intervals. The polynomials are in x itself, not in the distance from
  // the interval's start, and testing both ends shows that neighbours meet at the points.
  for (int k = 0; k < 3; ++k)
    for (double x : {xs[k], (xs[k] + xs[k + 1]) / 2, xs[k + 1]})
      EXPECT_NEAR(a0[k] + a1[k] * x + a2[k] * x * x + a3[k] * x * x * x, s.Value(0, x), 1e-12) << k;
  // Natural ends: zero second derivatives; the spline interpolates.
  EXPECT_NEAR(s.SecondDerivatives()[0], 0, 1e-15);
  EXPECT_NEAR(s.SecondDerivatives()[3], 0, 1e-15);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(s.Value(0, xs[k]), ys[k], 1e-14);
}

// The points lie on 2x + 1, so each interval must have the coefficients 1, 2, 0, 0 although the
// intervals differ in length.
TEST(Splines, NaturalSplineThroughALineIsTheLine) {
  const double xs[] = {0, 1, 3}, ys[] = {1, 3, 7};
  TCubicSpline s(3, xs, ys, 0, 0, scSecondDerivative, SplineAtStart, 0, scSecondDerivative,
                 SplineAtEnd, 0);
  const double *a0, *a1, *a2, *a3;
  s.GetCoefficients(a0, a1, a2, a3);
  for (int k = 0; k < 2; ++k) {
    EXPECT_NEAR(a0[k], 1, 1e-14);
    EXPECT_NEAR(a1[k], 2, 1e-14);
    EXPECT_NEAR(a2[k], 0, 1e-14);
    EXPECT_NEAR(a3[k], 0, 1e-14);
  }
  for (double m : s.SecondDerivatives()) EXPECT_NEAR(m, 0, 1e-14);
}

TEST(Splines, UniformGridMatchesTheSameNonUniformSpline) {
  const double ys[] = {0, 1, 0, -1, 0.5};
  const double xs[] = {0, 0.5, 1, 1.5, 2};
  TCubicSpline u(5, nullptr, ys, 0, 2, scSecondDerivative, SplineAtStart, 0, scSecondDerivative,
                 SplineAtEnd, 0);
  TCubicSpline n(5, xs, ys, 0, 0, scSecondDerivative, SplineAtStart, 0, scSecondDerivative,
                 SplineAtEnd, 0);
  // 0.49 / 0.5 = 0.98 belongs to interval 0; rounding to the nearest number would pick interval 1.
  // The values -0.5 and 2.5 compare the extrapolation at both ends.
  for (double x : {0.1, 0.4, 0.49, 0.74, 1.3, 1.99, -0.5, 2.5})  // right halves included
    for (int order = 0; order <= 3; ++order)
      EXPECT_NEAR(u.Value(order, x), n.Value(order, x), 1e-12) << x;
}

TEST(Splines, OutsideZeroAndInvalidSplines) {
  const double xs[] = {0, 1, 2}, ys[] = {0, 1, 4};
  TCubicSpline s(3, xs, ys, 0, 0, scSecondDerivative, SplineAtStart, 0, scSecondDerivative,
                 SplineAtEnd, 0);
  const double extrapolated = s.Value(0, 3);
  EXPECT_NE(extrapolated, 0);
  // Acts on the finished spline at the next evaluation; nothing has to be built again, and values
  // inside the range stay as they were.
  s.OutsideZero = 1;
  EXPECT_EQ(s.Value(0, 3), 0);
  EXPECT_EQ(s.Value(0, -1), 0);
  EXPECT_NE(s.Value(0, 1.5), 0);

  // Two equal abscissas: not valid, not solved, straight segments.
  const double xd[] = {0, 1, 1, 3}, yd[] = {0, 2, 4, 8};
  TCubicSpline d(4, xd, yd, 0, 0, scSecondDerivative, SplineAtStart, 0, scSecondDerivative,
                 SplineAtEnd, 0);
  EXPECT_FALSE(d.Valid());
  EXPECT_FALSE(d.Solved());
  // Halfway from (0, 0) to (1, 2).
  EXPECT_DOUBLE_EQ(d.Value(0, 0.5), 1);
  // Halfway from (1, 4) to (3, 8): the interval starts with the second of the two ordinates at x =
  // 1.
  EXPECT_DOUBLE_EQ(d.Value(0, 2), 6);
  const double *a0, *a1, *a2, *a3;
  d.GetCoefficients(a0, a1, a2, a3);
  EXPECT_EQ(a0[1], 3);  // the zero-length interval: the mean of its ends
  // A slope of 0 avoids dividing by the interval's zero length.
  EXPECT_EQ(a1[1], 0);

  // One point: a constant.
  const double y1[] = {7};
  TCubicSpline one(1, xs, y1, 0, 0, 2, SplineAtStart, 0, 2, SplineAtEnd, 0);
  EXPECT_FALSE(one.Valid());
  // Valid tells only that there is no proper spline; Value can still be called and gives the
  // single ordinate at any x.
  EXPECT_EQ(one.Value(0, 5), 7);
}

// Conditions given through the boundary callback, at an inner abscissa.
TEST(Splines, BoundaryCallbackAddsConditions) {
  // y = x^2 on 0..3: second derivative 2 everywhere; given at x = 0.5 and 2.5.
  const double xs[] = {0, 1, 2, 3}, ys[] = {0, 1, 4, 9};
  // The end condition arguments are all 0, so the two conditions that a cubic spline needs beyond
  // its points come from the callback, which has to run before the system is solved.
  TCubicSpline s(4, xs, ys, 0, 0, 0, 0, 0, 0, 0, 0, [](TCubicSpline& sp) {
    sp.AddCondition(0, scSecondDerivative, 0.5, 2);  // row below 1 counts as 1
    sp.AddCondition(5, scSecondDerivative, 2.5, 2);  // row above 2 counts as 2
  });
  ASSERT_TRUE(s.Valid());
  for (double x : {0.25, 1.7, 2.9}) EXPECT_NEAR(s.Value(0, x), x * x, 1e-13);
  // A third-derivative and a value condition: the spline through the cubic x^3.
  const double yc[] = {0, 1, 8, 27};
  // The third derivative of x^3 is 6, and 2.5^3 = 15.625 is a value between two points, so a
  // condition need not lie on a given abscissa.
  TCubicSpline c(4, xs, yc, 0, 0, scThirdDerivative, SplineAtStart, 6, scValue, 2.5, 15.625);
  ASSERT_TRUE(c.Valid());
  EXPECT_NEAR(c.Value(0, 1.5), 3.375, 1e-12);
}

TEST(Splines, UniformBSpline) {
  // Control values of a straight line give the line; the end weights are 1/6, 4/6, 1/6.
  const float line[] = {0, 1, 2, 3};
  double v, d;
  // The last two arguments are the length of the interval and the fraction of it: the value is 1 +
  // 0.25, and the slope is one unit per 0.5.
  UniformBSplineValue(line, 2, v, d, 0.5, 0.25);
  EXPECT_NEAR(v, 1.25, 1e-12);
  EXPECT_NEAR(d, 1 / 0.5, 1e-12);
  // The first control value weighs (1 - t)^3 / 6.
  const float spike[] = {6, 0, 0, 0};
  UniformBSplineValue(spike, 2, v, d, 2, 0);
  EXPECT_NEAR(v, 1, 1e-12);
  // The weight's derivative at t = 0 is -3 / 6, times the control value 6 is -3, divided by the
  // length 2 is -1.5.
  EXPECT_NEAR(d, -3.0 / 2, 1e-12);
  UniformBSplineValue(spike, 2, v, d, 2, 1);
  EXPECT_NEAR(v, 0, 1e-12);
  EXPECT_NEAR(d, 0, 1e-12);
  const float second[] = {0, 6, 0, 0};  // weight (3t^3 - 6t^2 + 4) / 6
  UniformBSplineValue(second, 2, v, d, 1, 0);
  EXPECT_NEAR(v, 4, 1e-12);
  UniformBSplineValue(second, 2, v, d, 1, 1);
  EXPECT_NEAR(v, 1, 1e-12);
  // 6 times the weight is 3t^3 - 6t^2 + 4, with the derivative 9t^2 - 12t, which is -3 at t = 1.
  EXPECT_NEAR(d, -3, 1e-12);
}

// --- complex numbers -------------------------------------------------------------

TEST(Complex, ArithmeticAgainstKnownValues) {
  TComplex z;
  // The result is the argument itself, so calls can be chained.
  EXPECT_EQ(&ComplexSet(z, 3, 4), &z);
  EXPECT_EQ(ComplexAbs(z), 5);
  ComplexInvert(z);  // 1/(3+4i) = (3-4i)/25
  EXPECT_DOUBLE_EQ(z.Re, 0.12);
  EXPECT_DOUBLE_EQ(z.Im, -0.16);

  double re, im;
  ComplexDiv(1, 2, 3, 4, re, im);  // (1+2i)/(3+4i) = (11+2i)/25
  EXPECT_DOUBLE_EQ(re, 0.44);
  EXPECT_DOUBLE_EQ(im, 0.08);
  ComplexDiv(1, 0, 0, 0, re, im);  // no test for a zero divisor
  EXPECT_TRUE(std::isinf(re) || std::isnan(re));

  // (1+i)^2 = 2i; a cube root of unity cubed is 1.
  double p = 1, q = 1;
  // The product replaces the first pair. Both old parts are needed for each new one: 1 * 1 - 1 * 1
  // = 0 and 1 * 1 + 1 * 1 = 2.
  ComplexMul(p, q, 1, 1);
  EXPECT_EQ(p, 0);
  EXPECT_EQ(q, 2);
  const double wr = -0.5, wi = std::sqrt(3.0) / 2;
  p = wr, q = wi;
  ComplexMul(p, q, wr, wi);
  ComplexMul(p, q, wr, wi);
  EXPECT_NEAR(p, 1, 1e-15);
  EXPECT_NEAR(q, 0, 1e-15);
  // Division undoes multiplication.
  ComplexDiv(p, q, wr, wi, re, im);
  EXPECT_NEAR(re, wr, 1e-15);
  EXPECT_NEAR(im, -wi, 1e-15);  // 1 / w = conj(w)
}

// --- numeric utilities -------------------------------------------------------------

TEST(NumUtils, RealPower) {
  // A negative base is accepted when the exponent is a whole number; an odd one keeps the sign, an
  // even one drops it.
  EXPECT_EQ(RealPower(-2, 3), -8);
  EXPECT_EQ(RealPower(-2, 2), 4);
  EXPECT_EQ(RealPower(-2, -1), -0.5);
  EXPECT_EQ(RealPower(0, -1), INFINITY);
  EXPECT_EQ(RealPower(0, 2), 0);
  EXPECT_EQ(RealPower(0, 0), 1);
  EXPECT_NEAR(double(RealPower(8, 1.0L / 3)), 2, 1e-15);
  EXPECT_NEAR(double(RealPower(10, 2)), 100, 1e-15);
  // A negative base with a non-integer exponent has no real power.
  EXPECT_TRUE(std::isnan(RealPower(-8, 1.0L / 3)));
  EXPECT_TRUE(std::isnan(RealPower(-2, 0.5)));
}

TEST(NumUtils, SignsRangesAndPairs) {
  EXPECT_EQ(Sign(-0.1L), -1);
  EXPECT_EQ(Sign(0), 0);
  // There is no tolerance around zero: the smallest positive number still counts as positive.
  EXPECT_EQ(Sign(1e-300L), 1);
  EXPECT_EQ(IsPositive(0), 0);
  EXPECT_EQ(IsPositive(2), 1);
  EXPECT_EQ(IntSign(-7), -1);
  EXPECT_EQ(IntSign(0), 0);

  TValueRange r;
  RangeInit(r);
  EXPECT_FALSE(r.Defined);
  // An empty range starts with its minimum above any usual value, so that the first number added
  // becomes both ends.
  EXPECT_GT(r.Min, 1e300L);
  // The answer is a sum of flags, 1 for a new minimum and 2 for a new maximum: the first value
  // sets both, 2 lowers the minimum, 9 raises the maximum and 6 changes nothing.
  EXPECT_EQ(RangeAdd(r, 5), 3);
  EXPECT_EQ(RangeAdd(r, 2), 1);
  EXPECT_EQ(RangeAdd(r, 9), 2);
  EXPECT_EQ(RangeAdd(r, 6), 0);
  EXPECT_EQ(r.Min, 2);
  EXPECT_EQ(r.Max, 9);

  // Two zeros count as equal; dividing by the larger magnitude would give 0 / 0.
  EXPECT_EQ(RelativeDifference(0, 0), 0);
  EXPECT_EQ(RelativeDifference(1, 2), 0.5);
  EXPECT_EQ(RelativeDifference(4, 2), 0.5);
  // Negative values: still a magnitude, so that "close" tests work.
  EXPECT_EQ(RelativeDifference(-1, -2), 0.5);
  // The difference 4 over the larger magnitude 2: with opposite signs the result can exceed 1.
  EXPECT_EQ(RelativeDifference(-2, 2), 2);

  double a = 3, b = -4;
  // Returns the length and scales the pair to length 1 in place.
  EXPECT_EQ(NormalizePair(a, b), 5);
  EXPECT_DOUBLE_EQ(a, 0.6);
  EXPECT_DOUBLE_EQ(b, -0.8);
  a = b = 0;
  // A pair without a direction gives 0, which the caller can test before using the pair.
  EXPECT_EQ(NormalizePair(a, b), 0);
  long double ea = 5, eb = 12;
  EXPECT_EQ(NormalizePairExt(ea, eb), 13);

  EXPECT_FALSE(SpansLevel(1, 2, 0.5));
  EXPECT_FALSE(SpansLevel(-1, -2, 0));
  EXPECT_TRUE(SpansLevel(-1, 2, 0));
  // A level equal to one of the ends counts as spanned, and the ends may come in falling order, as
  // in the next check.
  EXPECT_TRUE(SpansLevel(0, 2, 0));
  EXPECT_TRUE(SpansLevel(3, 1, 1));

  int32_t a2, a3;
  CyclicAxes(1, a2, a3);
  // Both axes are packed into one number, so 23 means axis 2 followed by axis 3.
  EXPECT_EQ(a2 * 10 + a3, 23);
  CyclicAxes(2, a2, a3);
  EXPECT_EQ(a2 * 10 + a3, 31);
  CyclicAxes(3, a2, a3);
  EXPECT_EQ(a2 * 10 + a3, 12);
  // A number other than 1 or 2 is treated like 3, as shown here with 9.
  CyclicAxes(9, a2, a3);
  EXPECT_EQ(a2 * 10 + a3, 12);
}

TEST(NumUtils, RawDataAndBytes) {
  double d[5] = {1, 2, 3, 4, 5};
  Swap8(&d[0], &d[1]);
  EXPECT_EQ(d[0], 2);
  // The exchange left 2, 1, 3, 4, 5; reversed this is 5, 4, 3, 1, 2, with the middle element in
  // place.
  ReverseArray8(d, 5);
  EXPECT_EQ(d[0], 5);
  EXPECT_EQ(d[2], 3);
  EXPECT_EQ(d[4], 2);

  const int16_t s[3] = {-5, 300, -32768};
  // The first argument is the element's size in bytes and its sign selects the kind; the third is
  // the index from 0, and a last argument of 0 means elements without gaps.
  EXPECT_EQ(TypedValue(2, s, 2, 0), -32768);
  // The same two bytes read without a sign: 65536 - 5 = 65531.
  EXPECT_EQ(TypedValue(-2, s, 0, 0), 65531);
  const float f[2] = {1.5f, -0.25f};
  EXPECT_EQ(TypedValue(4, f, 1, 0), -0.25);
  const double dd[5] = {1, 2, 3, 4, 5};
  EXPECT_EQ(TypedValue(8, dd, 3, 0), 4);
  // The last argument is the distance between elements in bytes, so index 1 starts at byte 16,
  // which is the third double.
  EXPECT_EQ(TypedValue(8, dd, 1, 16), 3);  // every second double
  const int8_t b[2] = {-1, 7};
  EXPECT_EQ(TypedValue(1, b, 0, 0), -1);
  EXPECT_EQ(TypedValue(-1, b, 0, 0), 255);
  const int32_t i32 = -123456;
  // For four and eight bytes the minus sign selects signed integers, since the plus sign stands
  // for floating-point numbers there.
  EXPECT_EQ(TypedValue(-4, &i32, 0, 0), -123456);
  const int64_t i64 = -(int64_t(1) << 40);
  EXPECT_EQ(TypedValue(-8, &i64, 0, 0), -1099511627776.0L);
  unsigned char ext[10];
  const long double third = 1.0L / 3;
  // Only ten bytes of a long double carry its value here; the rest of its storage is padding and
  // is left out.
  std::memcpy(ext, &third, 10);
  EXPECT_EQ(TypedValue(10, ext, 0, 0), third);
  // Six-byte reals: 1.0, -2.5, 0 (exponent byte 0), and 0.75.
  const unsigned char r48[4][6] = {{0x81, 0, 0, 0, 0, 0x00},
                                   {0x82, 0, 0, 0, 0, 0xA0},
                                   {0x00, 1, 2, 3, 4, 0x55},
                                   {0x80, 0, 0, 0, 0, 0x40}};
  EXPECT_EQ(TypedValue(6, r48, 0, 0), 1);
  EXPECT_EQ(TypedValue(6, r48, 1, 0), -2.5);
  EXPECT_EQ(TypedValue(6, r48, 2, 0), 0);
  EXPECT_EQ(TypedValue(6, r48, 3, 0), 0.75);
  // A size that is not supported gives infinity and raises nothing.
  EXPECT_EQ(TypedValue(5, d, 0, 0), INFINITY);

  // The last four bytes hold a pattern that shows whether anything is written past the fourth.
  unsigned char bytes[8] = {0, 0, 0, 0, 0xEE, 0xEE, 0xEE, 0xEE};
  // False says that the number does not fit into two bytes; its two low bytes are stored
  // nevertheless, the lowest first, and the third byte stays 0.
  EXPECT_FALSE(IntToBytes(0x12345678, 2, bytes));
  EXPECT_EQ(bytes[0], 0x78);
  EXPECT_EQ(bytes[1], 0x56);
  EXPECT_EQ(bytes[2], 0);
  EXPECT_TRUE(IntToBytes(-2, 8, bytes));
  EXPECT_EQ(bytes[3], 0xFF);
  EXPECT_EQ(bytes[4], 0xEE);  // never more than four bytes
  // At most four bytes are read as well, so the pattern behind them does not spoil the -2.
  EXPECT_EQ(BytesToInt(bytes, 8), -2);
  // Fewer than four bytes are not extended by sign: one byte 0xFE is 254, not -2.
  EXPECT_EQ(BytesToInt(bytes, 1), 0xFE);
  EXPECT_EQ(BytesToInt(bytes, 0), 0);
}

TEST(NumUtils, NameTables) {
  const std::string names[] = {"linear", "", "Spline", "Окно"};
  // The last argument is the highest index, not the number of names.
  EXPECT_EQ(NameToIndex("SPLINE", names, 3), 2);
  EXPECT_EQ(NameToIndex("Linear", names, 3), 0);
  EXPECT_EQ(NameToIndex("ОКНО", names, 3), 3);  // case folding beyond ASCII
  EXPECT_EQ(NameToIndex("", names, 3), -1);     // the empty entry is not matched
  // A text that is a whole number is returned as it stands, without comparing it with the table's
  // limits, so the caller has to check the range; trailing letters, as in "12x", make it an
  // unknown name.
  EXPECT_EQ(NameToIndex("17", names, 3), 17);
  EXPECT_EQ(NameToIndex("-3", names, 3), -3);
  EXPECT_EQ(NameToIndex("cubic", names, 3), -1);
  EXPECT_EQ(NameToIndex("12x", names, 3), -1);
  EXPECT_EQ(NameToIndex("Okno", names, 2), -1);
  const char* const table[] = {"none", "tube"};
  EXPECT_EQ(NameToIndex("TUBE", table, 1), 1);
  EXPECT_EQ(StringArrayItem(1, table, 1), "tube");
  // An index outside the table, above or below, gives an empty text.
  EXPECT_EQ(StringArrayItem(2, table, 1), "");
  EXPECT_EQ(StringArrayItem(-1, names, 3), "");
  EXPECT_EQ(StringArrayItem(3, names, 3), "Окно");
}

TEST(NumUtils, GeneralNumberFormat) {
  const struct {
    long double x;
    int digits;
    const char* text;
  } cases[] = {{1500, 4, "1500"},
               {12346, 4, "1.235E4"},
               {0.00012L, 4, "0.00012"},
               {0.000012L, 4, "1.2E-5"},
               {0.0000001L, 4, "1E-7"},
               {0, 6, "0"},
               {-2.5, 6, "-2.5"},
               {9999.6L, 4, "1E4"},
               {0.1L, 14, "0.1"},
               {1.0L / 3, 14, "0.33333333333333"},
               {-123456789012345.0L, 15, "-123456789012345"},
               {1e15L, 15, "1E15"},
               {3.14159L, 1, "3.1"},
               {100, 3, "100"}};
  // The form is chosen after rounding: 9999.6 with 4 digits becomes 10000, which has five, so it
  // is written as 1E4. The small numbers show the other limit, 0.00012 staying plain and 0.000012
  // getting an exponent. One digit is treated as two, which gives 3.1.
  for (const auto& c : cases) EXPECT_EQ(FormatGeneral(c.x, c.digits), c.text) << double(c.x);
  // Without a digit count, 14 significant digits are written.
  EXPECT_EQ(FloatToText(2.0L / 3), "0.66666666666667");
  EXPECT_EQ(FloatToText(-1e-20L), "-1E-20");
}

TEST(NumUtils, TempFileNameMakesAnEmptyFileInTheTemporaryFolder) {
  // The call creates the file and so reserves the name; the second call cannot get the same one,
  // and both files must be removed at the end.
  const std::string a = TempFileName("VX_abc"), b = TempFileName("../x");
  ASSERT_FALSE(a.empty());
  ASSERT_NE(a, b);
  const std::filesystem::path pa(a), pb(b);
  EXPECT_TRUE(std::filesystem::exists(pa));
  EXPECT_EQ(std::filesystem::file_size(pa), 0u);
  EXPECT_EQ(pa.filename().string().substr(0, 3), "VX_");
  EXPECT_EQ(pb.parent_path(), pa.parent_path());  // ".." cannot lead out of the folder
  // The first three characters of the given text begin the name, and those that could form a path
  // are replaced: "../" becomes "___".
  EXPECT_EQ(pb.filename().string().substr(0, 3), "___");
  std::filesystem::remove(pa);
  std::filesystem::remove(pb);
}

// Compares the leading 32-bit key of two records. Subtracting two comparisons gives -1, 0 or 1 and
// cannot overflow as a difference of the keys could.
int CompareRecords(const void* a, const void* b) {
  const auto* x = static_cast<const int32_t*>(a);
  const auto* y = static_cast<const int32_t*>(b);
  return (x[0] > y[0]) - (x[0] < y[0]);
}

// For an array of pointers the sort passes the pointers themselves, not the addresses of their
// slots as the C library's qsort would.
int CompareStrings(const void* a, const void* b) {
  return std::strcmp(static_cast<const char*>(a), static_cast<const char*>(b));
}

// Called while the outer sort is running, so QuickSortArray must keep no state between calls that
// an inner one could spoil. Sorting a sorted row again changes nothing, which keeps repeated
// comparisons consistent.
int CompareRows(const void* a, const void* b) {
  // Sorting inside a comparison: each row is sorted, then the first elements compared.
  auto* x = const_cast<int32_t*>(static_cast<const int32_t*>(a));
  auto* y = const_cast<int32_t*>(static_cast<const int32_t*>(b));
  QuickSortArray(x, 3, qsInt32, 0, nullptr);
  QuickSortArray(y, 3, qsInt32, 0, nullptr);
  return (x[0] > y[0]) - (x[0] < y[0]);
}

TEST(NumUtils, QuickSortArray) {
  int32_t ints[] = {1, 3, 0, 0};
  // The record size and the comparison are needed only for records and pointers; for plain numbers
  // they are 0 and null.
  QuickSortArray(ints, 4, qsInt32, 0, nullptr);
  EXPECT_EQ(std::vector<int32_t>(ints, ints + 4), (std::vector<int32_t>{0, 0, 1, 3}));
  // Extreme values would overflow a comparison by difference.
  int32_t wide[] = {INT32_MAX, INT32_MIN, 0, -1, INT32_MAX - 1};
  QuickSortArray(wide, 5, qsInt32, 0, nullptr);
  EXPECT_EQ(std::vector<int32_t>(wide, wide + 5),
            (std::vector<int32_t>{INT32_MIN, -1, 0, INT32_MAX - 1, INT32_MAX}));
  // Equal elements must neither stop the partitioning from ending nor drive it past the array.
  double same[] = {2, 2, 2, 2, 2};
  QuickSortArray(same, 5, qsDouble, 0, nullptr);
  for (double x : same) EXPECT_EQ(x, 2);
  std::vector<double> ds = {5.5, -1, 3, 1e-9, -7, 3, 2};
  QuickSortArray(ds.data(), int32_t(ds.size()), qsDouble, 0, nullptr);
  EXPECT_TRUE(std::is_sorted(ds.begin(), ds.end()));

  const char* words[] = {"pear", "apple", "fig", "banana"};
  QuickSortArray(words, 4, qsPointer, 0, CompareStrings);
  EXPECT_STREQ(words[0], "apple");
  EXPECT_STREQ(words[3], "pear");
  QuickSortArray(words, 4, qsPointer, 0, nullptr);  // no comparison: nothing happens
  EXPECT_STREQ(words[0], "apple");

  struct TRec {
    int32_t key;
    char pad[92];  // records larger than the exchange chunk
  };
  std::vector<TRec> recs(40);
  for (int i = 0; i < 40; ++i) {
    // 17 and 40 have no common factor, so the keys are the numbers 0 to 39, each once and well
    // mixed.
    recs[size_t(i)].key = (i * 17) % 40;
    // The text repeats the key, so a record that was moved only in part would be noticed.
    std::snprintf(recs[size_t(i)].pad, sizeof recs[size_t(i)].pad, "record %d",
                  recs[size_t(i)].key);
  }
  QuickSortArray(recs.data(), 40, qsRecord, int32_t(sizeof(TRec)), CompareRecords);
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ(recs[size_t(i)].key, i);
    EXPECT_EQ(std::string(recs[size_t(i)].pad), "record " + std::to_string(i));
  }
  int32_t rows[3][3] = {{9, 8, 7}, {3, 2, 1}, {6, 5, 4}};
  // Each row is one record of 12 bytes. The comparisons leave 1 2 3, 4 5 6 and 7 8 9, both the
  // rows and their contents in order.
  QuickSortArray(rows, 3, qsRecord, int32_t(sizeof rows[0]), CompareRows);
  EXPECT_EQ(rows[0][0], 1);
  EXPECT_EQ(rows[1][0], 4);
  EXPECT_EQ(rows[2][2], 9);
}

}  // namespace

namespace {

// The mathematics library this test runs with lists "cos" at the address the
// program itself calls.
TEST(NumUtils, ListDllProcsResolvesTheLibrarysOwnRoutines) {
  Dl_info info{};
  // The declared type picks the double version among the overloads of cos.
  double (*cosine)(double) = &::cos;
  // Asks the loader for the file that contains this address, so that no library name has to be
  // written here.
  ASSERT_NE(dladdr(reinterpret_cast<void*>(cosine), &info), 0);
  const std::string file = info.dli_fname;

  std::unique_ptr<TDynLib> module;
  // Handing over a module keeps the library loaded, and the addresses in the list stay usable as
  // long as it lives.
  const std::vector<TDllProc> procs = ListDllProcs(file, &module);
  ASSERT_FALSE(procs.empty());
  ASSERT_TRUE(module && module->Loaded());
  bool found = false;
  for (const TDllProc& p : procs) {
    EXPECT_NE(p.Address, nullptr);
    if (p.Name == "cos") {
      found = true;
      // The library is already in the process, and the loader does not map the same file twice, so
      // both ways must lead to one address.
      EXPECT_EQ(p.Address, reinterpret_cast<void*>(cosine));
    }
  }
  EXPECT_TRUE(found);
  // Without a module the library is not kept.
  EXPECT_FALSE(ListDllProcs(file).empty());

  // A file that is no library gives an empty list, with the reason.
  std::string error;
  // The module still holds the mathematics library from before; a failed call must clear it, so
  // that the caller does not take the old library for the new one.
  EXPECT_TRUE(ListDllProcs(std::string(VX_SOURCE_ROOT) + "/lang/vx.rsc", &module, &error).empty());
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(module, nullptr);
  // A missing file is handled in the same way, also when the caller asks for no reason.
  EXPECT_TRUE(ListDllProcs("/nonexistent/lib.so").empty());
}

}  // namespace
