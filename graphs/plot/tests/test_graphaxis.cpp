#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "graphs/plot/GraphAxis.h"

namespace {

TEST(GraphAxis, ComputeStepTable) {
  // Expected values worked out by hand from the step rule.
  struct {
    double Min, Max;
    bool Log, AutoStep;
    int32_t Pixels;
    double DefaultStep;
    double Step, Range;
    int32_t Decade, Shift, Code;
  } Cases[] = {
      {0, 1, false, true, 400, 0, 0.2, 1, 0, 0, 1},         // D = 40
      {0, 1, false, true, 100, 0, 1, 1, 0, 0, 5},           // D = 10
      {0, 250, false, true, 300, 0, 100, 2.5, 2, 2, 5},     // 2.5e2, N 25, D 12
      {0, 0.05, false, true, 400, 0, 0.01, 5, -1, -2, 5},   // 5e-2, N 50, D 8
      {0, 0.5, false, true, 400, 0, 0.2, 0.5, 0, 0, 1},     // not normalised: N 5, D 80
      {-1, 1, false, true, 300, 0, 1, 2, 0, 0, 5},          // N 20, D 15
      {0, 1, true, true, 400, 0, 2, 1, 0, 0, 10},           // logarithmic
      {-3, 5, true, false, 50, 0.5, 2, 8, 0, 0, 10},        // logarithmic ignores the manual step
      {0, 1, false, false, 400, 0.5, 0.5, 1, 0, 0, 1},      // manual step, code still computed
      {0, 2000, false, false, 400, 0.5, 0.5, 2, 3, 3, 2},   // manual step, exponent from the range
      {0, 1, false, true, 3, 0, 2, 1, 0, 0, 10},            // 3 pixels over N 10: D 0 -> Code N
      {0, 1, false, true, 25, 0, 4, 1, 0, 0, 20},           // D 2
      {-700, 20, false, true, 500, 0, 200, 7.2, 3, 2, 10},  // |Min| larger: log10 700 = 2.85 -> 3
      {0, 1e-6, false, true, 400, 0, 2e-7, 1, -6, -6, 1},
  };
  for (const auto& C : Cases) {
    TGraphAxis A(nullptr);
    A.Min = C.Min;
    A.Max = C.Max;
    A.Logarithmic = C.Log;
    double Range = C.Max - C.Min, Step = -1;
    int32_t Decade = 99, Shift = 99, Code = 99;
    A.ComputeStep(C.AutoStep, C.Pixels, C.DefaultStep, Range, Step, Decade, Shift, Code);
    SCOPED_TRACE(testing::Message() << C.Min << ".." << C.Max << " over " << C.Pixels);
    EXPECT_NEAR(Step, C.Step, 1e-12 * std::fabs(C.Step));
    if (!C.Log) {
      EXPECT_NEAR(Range, C.Range, 1e-12);
    }
    EXPECT_EQ(Decade, C.Decade);
    EXPECT_EQ(Shift, C.Shift);
    EXPECT_EQ(Code, C.Code);
  }
}

TEST(GraphAxis, DegenerateSpanDoesNotHang) {
  TGraphAxis A(nullptr);
  A.Min = A.Max = 0;
  for (double R : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                   std::numeric_limits<double>::infinity()}) {
    double Range = R, Step = 0;
    int32_t Decade, Shift, Code;
    A.ComputeStep(true, 400, 0, Range, Step, Decade, Shift, Code);
    EXPECT_GT(Step, 0.0);
    EXPECT_EQ(Decade, 0);
  }
}

TEST(GraphAxis, Bounds) {
  TGraphAxis A(nullptr);
  EXPECT_EQ(A.GetMin(), 0.0);
  EXPECT_EQ(A.GetMax(), 1.0);
  A.SetMax(0.0);  // not above Min
  A.SetMin(1.0);  // not below Max
  A.SetMax(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(A.Min, 0.0);
  EXPECT_EQ(A.Max, 1.0);
  A.SetRange(false, 3, 3);
  EXPECT_EQ(A.Min, 2.5);
  EXPECT_EQ(A.Max, 3.5);
  A.SetRange(false, 7, -2);
  EXPECT_EQ(A.Min, -2.0);
  EXPECT_EQ(A.Max, 7.0);
  A.Shift(1.5);
  EXPECT_EQ(A.Min, -0.5);
  EXPECT_EQ(A.Max, 8.5);
  A.RestoreRange();  // nothing saved yet
  EXPECT_EQ(A.Min, -0.5);
  A.SaveRange();
  A.SetRange(false, 0, 1);
  A.RestoreRange();
  EXPECT_EQ(A.Min, -0.5);
  EXPECT_EQ(A.Max, 8.5);
  EXPECT_DOUBLE_EQ(A.GetRange(), 9.0);
}

TEST(GraphAxis, EqualScale) {
  TGraphAxesOwner W;
  W.PaintWidth = 400;
  W.PaintHeight = 200;
  W.YAxis.SetRange(false, 0, 1);
  W.XAxis.SetRange(true, 0, 4);  // rule off: Y untouched
  EXPECT_EQ(W.YAxis.Min, 0.0);
  EXPECT_EQ(W.YAxis.Max, 1.0);
  W.EqualScale = true;
  W.XAxis.SetRange(true, 0, 4);  // Y gets span 4 * 200 / 400 = 2 about 0.5
  EXPECT_DOUBLE_EQ(W.YAxis.Min, -0.5);
  EXPECT_DOUBLE_EQ(W.YAxis.Max, 1.5);
  W.YAxis.SetMax(3.5);  // Y span 4 -> X span 8 about 2
  EXPECT_DOUBLE_EQ(W.XAxis.Min, -2.0);
  EXPECT_DOUBLE_EQ(W.XAxis.Max, 6.0);
  W.XAxis.SetMin(4.0);  // X [4, 6] -> Y span 1 about 1.5
  EXPECT_DOUBLE_EQ(W.YAxis.Min, 1.0);
  EXPECT_DOUBLE_EQ(W.YAxis.Max, 2.0);
  W.XAxis.Shift(1.0);  // no rule
  EXPECT_DOUBLE_EQ(W.YAxis.Min, 1.0);
  W.PaintWidth = 0;  // no paint box yet: nothing to scale by
  W.XAxis.SetRange(true, 0, 100);
  EXPECT_DOUBLE_EQ(W.YAxis.Max, 2.0);
}

TEST(GraphAxis, RoundHalfEven) {
  struct {
    double In, Out;
  } Cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {0.5, 0}, {1.5, 2}, {2.4, 2}, {2.6, 3}, {-0.4, 0}};
  for (const auto& C : Cases) EXPECT_EQ(RoundHalfEven(C.In), C.Out) << C.In;
}

}  // namespace

namespace {

TEST(GraphAxis, LabelNumbers) {
  struct {
    double V;
    const char* Text;
  } Cases[] = {{0, "0"},
               {1, "1"},
               {-2.5, "-2.5"},
               {100 * 1e-2, "1"},
               {0.1 + 0.2, "0.3"},  // 11 digits hide the binary noise
               {123456.75, "123456.75"},
               {1e-5, "0.00001"},
               {1e-6, "1E-06"},
               {12345678901.0, "12345678901"},
               {123456789012.0, "1.2345678901E11"},
               {1e20, "1E20"},
               {-3.5e-123, "-3.5E-123"},
               {std::numeric_limits<double>::quiet_NaN(), "0"},
               {std::numeric_limits<double>::infinity(), "0"}};
  for (const auto& C : Cases) EXPECT_EQ(FormatGraphNumber(C.V), C.Text) << C.V;
}

}  // namespace
