// Summary values of recorded variables: result files written here (a list
// with two variables and its column file), functionals registered here,
// each value checked against the same functional taken over the samples
// written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>

#include "analysis/statistics/Functionals.h"
#include "multivariant/results/SummaryValues.h"
#include "multivariant/tests/MultivariantTestSupport.h"
#include "sim/variables/ResultLists.h"

namespace {

void MaxProc(const double*, const double* Y, int32_t N, double* Result, uint8_t* Status) {
  if (N <= 0) return;
  *Result = *std::max_element(Y, Y + N);
  *Status = 1;
}
void MinProc(const double*, const double* Y, int32_t N, double* Result, uint8_t* Status) {
  if (N <= 0) return;
  *Result = *std::min_element(Y, Y + N);
  *Status = 1;
}
// Never computable: the functional of a signal it does not apply to.
void NoneProc(const double*, const double*, int32_t, double*, uint8_t* Status) { *Status = 0; }

class SummaryValues : public TFolderBatchTest {
 protected:
  void SetUp() override {
    TFolderBatchTest::SetUp();
    TFunctionalList& L = FunctionalList();
    if (L.IndexOf("summax") < 0) L.Add("summax", MaxProc, "summary test");
    if (L.IndexOf("summin") < 0) L.Add("summin", MinProc, "summary test");
    if (L.IndexOf("sumnone") < 0) L.Add("sumnone", NoneProc, "summary test");
  }
  static float Angle(float A, int K) { return A * std::cos(float(2 * M_PI) * (K / 100.0f)); }
  // An experiment's results: the list Base.tgr of the given variables and,
  // unless Failed, its column file of 101 output points t = k/100 (period
  // 1): phi (or PHI) = A cos 2πt, w = k.
  std::string WriteExperiment(const std::string& Base, float A,
                              const std::vector<std::string>& Names = {"phi", "w"},
                              bool Failed = false) {
    const std::filesystem::path List = Root / (Base + ".tgr");
    {
      std::ofstream F(List);
      F << "var\r\nwith page;\r\n  name=\"p\";\r\n  functional=RMS;\r\n  unit=0;\r\n";
      for (const auto& N : Names)
        F << "with grvar;\r\n  name=" << N << ";\r\n  comment=\"\";\r\n  subs=1; ielem=1;\r\n"
          << "  type=calc;\r\n";
      F << "with end;\r\n";
    }
    if (Failed) return List.string();
    std::ofstream Rows(Root / (Base + ".igr"), std::ios::binary);
    for (int K = 0; K <= 100; ++K) {
      std::vector<float> R{K / 100.0f};
      for (const auto& N : Names) R.push_back(N == "phi" || N == "PHI" ? Angle(A, K) : float(K));
      Rows.write(reinterpret_cast<const char*>(R.data()), std::streamsize(R.size() * 4));
    }
    Rows.close();
    ConvertIgrToSgr(List.string());
    return List.string();
  }
};

TEST_F(SummaryValues, UnitFactors) {
  const std::pair<int32_t, double> Cases[] = {{0, 1},   {1, 0.001}, {2, 1e-6}, {3, 1000},
                                              {4, 1e6}, {5, 1},     {-1, 1}};
  for (auto [Unit, Factor] : Cases) EXPECT_EQ(UnitFactor(Unit), Factor) << Unit;
}

// The maximum of the angle is the amplitude; over an interval of time or of
// another variable the minimum is the angle at that interval's last output
// point; the unit multiplies.
TEST_F(SummaryValues, FunctionalOfOneExperiment) {
  const std::string List = WriteExperiment("e1", 0.5f);
  TSummarySettings S;
  S.Functional = "summax";
  auto V = ComputeSummaryValue(List, 1, S);
  ASSERT_TRUE(V);
  EXPECT_EQ(*V, double(0.5f));

  S.Functional = "SUMMIN";  // names without regard to case
  V = ComputeSummaryValue(List, 1, S);
  ASSERT_TRUE(V);
  EXPECT_EQ(*V, double(Angle(0.5f, 50)));

  // Time in [0, T/4]: the angle falls to its value at t = 0.25.
  S.UseInterval = true;
  S.IntervalMin = 0;
  S.IntervalMax = 0.25;
  V = ComputeSummaryValue(List, 1, S);
  ASSERT_TRUE(V);
  EXPECT_EQ(*V, double(Angle(0.5f, 25)));

  // Against w (column 2, w = k): the points 10 <= k <= 30, in milli.
  S.AbscissaColumn = 2;
  S.IntervalMin = 10;
  S.IntervalMax = 30;
  S.Unit = 3;
  V = ComputeSummaryValue(List, 1, S);
  ASSERT_TRUE(V);
  EXPECT_DOUBLE_EQ(*V, 1000.0 * double(Angle(0.5f, 30)));

  // The page's filter (a moving average over 0.2 s) smooths the samples
  // before the functional: the maximum of the filtered angle, below the
  // amplitude.
  S.AbscissaColumn = 0;
  S.UseInterval = false;
  S.Unit = 0;
  S.Functional = "summax";
  S.UseFilter = true;
  S.Filter.Kind = fkRectangular;
  S.Filter.PassType = 1;
  S.Filter.HighFreq = 0.2;
  std::vector<float> X, Y;
  ASSERT_TRUE(ReadListVariableValues(List, "phi", X, Y));
  FilterSignal(X, Y, true, 1.0, 0, 0.2, fkRectangular, S.Filter.Order);
  V = ComputeSummaryValue(List, 1, S);
  ASSERT_TRUE(V);
  EXPECT_EQ(*V, double(*std::max_element(Y.begin(), Y.end())));
  EXPECT_LT(*V, 0.49);
  S.UseFilter = false;

  // No point in the interval, a functional that cannot be computed, an
  // unknown functional, a column out of range: no value.
  S.UseInterval = true;
  S.AbscissaColumn = 2;
  S.IntervalMin = 200;
  S.IntervalMax = 300;
  EXPECT_FALSE(ComputeSummaryValue(List, 1, S));
  S.UseInterval = false;
  S.AbscissaColumn = 0;
  S.Functional = "sumnone";
  EXPECT_FALSE(ComputeSummaryValue(List, 1, S));
  S.Functional = "no such functional";
  EXPECT_FALSE(ComputeSummaryValue(List, 1, S));
  S.Functional = "summax";
  EXPECT_FALSE(ComputeSummaryValue(List, 3, S));
  EXPECT_FALSE(ComputeSummaryValue(List, 0, S));
}

// Rows are experiments, columns variables by name: an experiment without
// the variable and an experiment whose run failed (no column file) give no
// value, shown as the mark.
TEST_F(SummaryValues, TableOfExperiments) {
  const std::vector<std::string> Files{
      WriteExperiment("a", 0.5f), WriteExperiment("b", 0.25f, {"w", "PHI"}),
      WriteExperiment("c", 0.3f, {"phi"}), WriteExperiment("d", 0.4f, {"phi", "w"}, true)};
  TSummaryColumn Phi{"phi", {}};
  Phi.Settings.Functional = "summax";
  TSummaryColumn W{"w", {}};
  W.Settings.Functional = "summax";
  W.Settings.Unit = 1;
  const auto T = ComputeSummaryTable(Files, {Phi, W});
  ASSERT_EQ(T.size(), 4u);
  const double Nan = std::numeric_limits<double>::quiet_NaN();
  const double Expected[4][2] = {{0.5f, 0.1}, {0.25f, 0.1}, {0.3f, Nan}, {Nan, Nan}};
  for (size_t R = 0; R < 4; ++R) {
    ASSERT_EQ(T[R].size(), 2u);
    for (size_t C = 0; C < 2; ++C) {
      if (std::isnan(Expected[R][C])) {
        EXPECT_FALSE(T[R][C]) << R << "," << C;
      } else {
        ASSERT_TRUE(T[R][C]) << R << "," << C;
        EXPECT_DOUBLE_EQ(*T[R][C], Expected[R][C]) << R << "," << C;
      }
    }
  }
  auto Fmt = [](double V) { return std::to_string(V); };
  EXPECT_EQ(SummaryCellText(T[0][0], Fmt), std::to_string(0.5));
  EXPECT_EQ(SummaryCellText(T[3][0], Fmt), "*******");
  EXPECT_EQ(ListColumnOfName(Files[1], "phi"), 2);
  EXPECT_EQ(ListColumnOfName(Files[2], "w"), -1);
}

}  // namespace
