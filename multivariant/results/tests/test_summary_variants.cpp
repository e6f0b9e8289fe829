// The summary values of a pendulum project's run: the variants are its
// computed experiments, and the maximum of the hinge angle recorded in each
// is the starting angle.
#include <gtest/gtest.h>

#include <algorithm>

#include "analysis/statistics/Functionals.h"
#include "multivariant/results/SummaryValues.h"
#include "multivariant/results/SummaryVariants.h"
#include "multivariant/tests/PendulumProject.h"
#include "sim/variables/ResultLists.h"

namespace fs = std::filesystem;

namespace {

void MaxProcSummaryVariants(const double*, const double* Y, int32_t N, double* Result,
                            uint8_t* Status) {
  if (N <= 0) return;
  *Result = *std::max_element(Y, Y + N);
  *Status = 1;
}

void MinProcSummaryVariants(const double*, const double* Y, int32_t N, double* Result,
                            uint8_t* Status) {
  if (N <= 0) return;
  *Result = *std::min_element(Y, Y + N);
  *Status = 1;
}

TEST_F(ProjectRunTest, SummaryOfThePendulumRun) {
  if (FunctionalList().IndexOf("summax") < 0)
    FunctionalList().Add("summax", MaxProcSummaryVariants, "test");
  if (FunctionalList().IndexOf("summin") < 0)
    FunctionalList().Add("summin", MinProcSummaryVariants, "test");
  auto P = NewProject({1, 2});
  TFamily& F = P->Families(0);
  AddPendulumVariables(F);
  P->SetSaveXva(false);
  ASSERT_TRUE(P->SaveProject());
  // Before the run nothing is computed: no variant.
  TSummaryVariants V = BuildSummaryVariants(*P);
  EXPECT_TRUE(V.Items.empty());
  EXPECT_EQ(V.FamilyEnds, std::vector<int32_t>{0});

  ASSERT_TRUE(P->Run()) << ProtocolText(*P);
  V = BuildSummaryVariants(*P);
  ASSERT_EQ(V.Items.size(), 2u);
  EXPECT_EQ(V.FamilyEnds, std::vector<int32_t>{2});
  for (int32_t k = 0; k < 2; ++k) {
    const TSummaryVariant& S = V.Items[size_t(k)];
    EXPECT_EQ(S.Family, 0);
    EXPECT_EQ(S.Experiment, k);
    EXPECT_EQ(S.Text, F.ExperimentCaption(k));
    EXPECT_EQ(S.ResultFile, P->GetExperimentResultFile(0, k, 0));
    EXPECT_EQ(V.FamilyOfVariant(k), 0);
    EXPECT_EQ(S.Node, F.FindResultNode({k}));
  }
  TSummaryColumn Phi{"phi", {}};
  Phi.Settings.Functional = "summax";
  TSummaryColumn Milli = Phi;
  Milli.Settings.Unit = 3;
  const auto T = ComputeSummaryTable({V.Items[0].ResultFile, V.Items[1].ResultFile}, {Phi, Milli});
  for (const auto& Row : T) {
    ASSERT_TRUE(Row[0] && Row[1]);
    EXPECT_NEAR(*Row[0], Theta0, 1e-6);
    EXPECT_DOUBLE_EQ(*Row[1], 1000 * *Row[0]);
  }
  // Over [0, T/4] the angle falls all the way: its minimum is the angle at
  // the last output point not after T/4.
  for (int32_t k = 0; k < 2; ++k) {
    const double Quarter = ExactPeriod(k + 1.0, 2) / 4;
    TSummarySettings S;
    S.Functional = "summin";
    S.UseInterval = true;
    S.IntervalMax = Quarter;
    const auto Min = ComputeSummaryValue(V.Items[size_t(k)].ResultFile, 1, S);
    std::vector<float> X, Y;
    ASSERT_TRUE(ReadListVariableValues(V.Items[size_t(k)].ResultFile, "phi", X, Y));
    size_t Last = 0;
    while (Last + 1 < X.size() && X[Last + 1] <= float(Quarter)) ++Last;
    ASSERT_TRUE(Min);
    EXPECT_EQ(*Min, double(Y[Last])) << "l " << k + 1;
    EXPECT_LT(std::abs(Y[Last]), 0.05);
  }
}

}  // namespace
