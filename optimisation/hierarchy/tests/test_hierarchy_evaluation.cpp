// The evaluation of alternatives from recorded result files through
// plug-in functionals and scales, against the test's own arithmetic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

#include "analysis/statistics/Functionals.h"
#include "multivariant/ExternalTemplate.h"
#include "optimisation/hierarchy/tests/HierarchyTestSupport.h"
#include "sim/variables/VariableList.h"

namespace fs = std::filesystem;

namespace {

// The test's plug-in functionals.
void MaxProc(const double*, const double* Y, int32_t N, double* Result, uint8_t* Status) {
  *Result = *std::max_element(Y, Y + N);
  *Status = 1;
}
void MeanProc(const double*, const double* Y, int32_t N, double* Result, uint8_t* Status) {
  *Result = std::accumulate(Y, Y + N, 0.0) / N;
  *Status = 1;
}

using Series = std::vector<double>;

class Evaluation : public HierarchyTest {
 protected:
  std::map<std::string, double> Values;
  // The variable lists of the groups: "Front" records u, v; "Rear" v, u.
  TVariableList FrontList, RearList;
  // Result files by (group, index, condition).
  std::map<std::tuple<int32_t, int32_t, int32_t>, std::string> Files;

  void SetUp() override {
    HierarchyTest::SetUp();
    TFunctionalList& F = FunctionalList();
    if (F.IndexOf("Max") < 0) F.Add("Max", &MaxProc, "test");
    if (F.IndexOf("Mean") < 0) F.Add("Mean", &MeanProc, "test");
    SetVariableValueHook([this](TVariableInfo& V) { return Values[V.Name]; });
    Fill(FrontList, {"u", "v"});
    Fill(RearList, {"v", "u"});
  }
  void TearDown() override {
    SetVariableValueHook({});
    HierarchyTest::TearDown();
  }
  static void Fill(TVariableList& L, const std::vector<std::string>& Names) {
    for (const auto& N : Names) {
      auto* I = new TVariableInfo;
      I->Name = N;
      I->Comment = "of " + N;
      AddVariableToPage(*L.Pages.back(), I);
    }
  }
  // Records u and v of alternative (g, l) under condition k with the
  // group's list writer.
  void Record(int32_t g, int32_t l, int32_t k, const Series& U, const Series& V) {
    TVariableList L;
    Fill(L, g == 0 ? std::vector<std::string>{"u", "v"} : std::vector<std::string>{"v", "u"});
    const fs::path File =
        Temp.Path / ("alt" + std::to_string(g) + std::to_string(l) + std::to_string(k) + ".var");
    L.SetFileName(File.string());
    ASSERT_TRUE(L.BeginRecording(false));
    for (size_t p = 0; p < U.size(); ++p) {
      Values["u"] = U[p];
      Values["v"] = V[p];
      L.WriteRecord(0.1 * double(p));
    }
    L.EndRecording();
    ASSERT_TRUE(fs::exists(fs::path(File).replace_extension(".sgr")));
    Files[{g, l, k}] = File.string();
  }
  // Groups "Front" (2 alternatives) and "Rear" (1) with their callbacks.
  void Groups(TnewAHPHierarchy& H) {
    H.GroupNames = {"Front", "Rear"};
    H.SetGroupCount(2);
    H.SetGroupSize(0, 2);
    H.SetGroupSize(1, 1);
    H.OnGetGroupVariables = [this](int32_t g) { return g == 0 ? &FrontList : &RearList; };
    H.OnGetResultFile = [this](int32_t g, int32_t l, int32_t k) { return Files[{g, l, k}]; };
  }
  // Root with the automatic leaves A (u) and B (v) weighted 0.6 and 0.4; A
  // scales Max in mode 1 with function 3 over [0, 10]; B has Mean in mode 0
  // with the sign changed and Max in mode 1 with function 4, 0.5 each.
  void Build(TnewAHPHierarchy& H) {
    Groups(H);
    ASSERT_TRUE(H.Root()->SetName("Goal"));
    auto* A = Add(H, 1, "A", {H.Root()});
    auto* B = Add(H, 1, "B", {H.Root()});
    for (const char* G : {"Front", "Rear"}) {
      Variable(A, G, "u");
      Variable(B, G, "v");
    }
    Weights(H, "Goal", {0.6, 0.4});
    Scale(H, "A", "Max", 3, 0, 10);
    Scale(H, "B", "Mean", 0, 0, 1, true);
    Scale(H, "B", "Max", 4, 0, 10);
    ASSERT_TRUE(H.IsComplete());
  }
  // The three alternatives: max u 2, 6, 12; v with max 5, 7, 3 and mean 3, 7, 2.
  const std::vector<Series> U = {{0, 2, 1, 0, 1}, {6, 1, 3, 2, 0}, {1, 12, 4, 5, 9}};
  const std::vector<Series> V = {{1, 3, 5, 5, 1}, {7, 7, 7, 7, 7}, {3, 1, 2, 3, 1}};
  void RecordAll(int32_t k, double Scale = 1) {
    auto S = [&](Series X) {
      for (double& x : X) x *= Scale;
      return X;
    };
    Record(0, 0, k, S(U[0]), V[0]);
    Record(0, 1, k, S(U[1]), V[1]);
    Record(1, 0, k, S(U[2]), V[2]);
  }
  static std::vector<double> Normalised(std::vector<double> E) {
    const double Sum = std::accumulate(E.begin(), E.end(), 0.0);
    for (double& e : E) e /= Sum;
    return E;
  }
  // Leaf A by hand: Max(u)/10 inside [0, 10], normalised.
  std::vector<double> HandA(double Scale = 1) const {
    std::vector<double> E;
    for (const Series& S : U) {
      const double m = *std::max_element(S.begin(), S.end()) * Scale;
      E.push_back(m >= 0 && m <= 10 ? m / 10 : 0);
    }
    return Normalised(E);
  }
  // Leaf B by hand: 0.5 × (−mean v) + 0.5 × the bell at max v / 10.
  std::vector<double> HandB() const {
    // Max v/10 = 0.5, 0.7, 0.3: the bell gives 1, e^-1, e^-1.
    const std::vector<double> Bell = Normalised({1, std::exp(-1.0), std::exp(-1.0)});
    const double Mean[] = {3, 7, 2};
    std::vector<double> E;
    for (size_t i = 0; i < 3; ++i) E.push_back(0.5 * -Mean[i] + 0.5 * Bell[i]);
    return E;
  }
  static std::vector<int32_t> RankOf(const std::vector<double>& E) {
    std::vector<int32_t> R(E.size());
    std::iota(R.begin(), R.end(), 0);
    std::stable_sort(R.begin(), R.end(),
                     [&](int32_t a, int32_t b) { return E[size_t(a)] > E[size_t(b)]; });
    return R;
  }
  static void ExpectEstimates(const TnewAHPHierarchy& H, const std::string& Name,
                              const std::vector<double>& E) {
    const TnewExpertOpinionAboutCriterion* O = H.Experts(0)->FindCriterionOpinion(Name);
    ASSERT_NE(O, nullptr) << Name;
    ASSERT_EQ(O->Estimates.size(), E.size()) << Name;
    for (size_t i = 0; i < E.size(); ++i)
      EXPECT_NEAR(O->Estimates[i], E[i], 1e-6) << Name << " " << i;
    EXPECT_EQ(O->Rank, RankOf(E)) << Name;
  }
};

TEST_F(Evaluation, LeavesScalesAndRootAgainstHandComputation) {
  TnewAHPHierarchy H;
  Build(H);
  RecordAll(0);
  H.SetNeedsEvaluation(true);
  H.Evaluate();
  EXPECT_FALSE(H.NeedsEvaluation());
  EXPECT_TRUE(MessageLog->empty()) << MessageLog->front();  // every file was read
  const std::vector<double> A = HandA(), B = HandB();
  EXPECT_NEAR(A[0], 0.25, 1e-7);
  EXPECT_NEAR(A[1], 0.75, 1e-7);
  ExpectEstimates(H, "A", A);
  ExpectEstimates(H, "B", B);
  std::vector<double> Root;
  for (size_t i = 0; i < 3; ++i) Root.push_back(0.6 * A[i] + 0.4 * B[i]);
  ExpectEstimates(H, "Goal", Root);
  // The per-condition estimates of the single column are the same values.
  const auto* O = H.Experts(0)->FindCriterionOpinion("Goal");
  for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(O->PerCondition[i][0], Root[i], 1e-6);

  // A second evaluation of unchanged results gives the same; progress is
  // told after each of the three criteria and after the expert.
  int32_t Calls = 0;
  H.Evaluate([&] { ++Calls; });
  ExpectEstimates(H, "Goal", Root);
  EXPECT_EQ(Calls, 4);
}

// A manual leaf adds the estimates the expert gave with its weight; equal
// estimates keep the order of the alternatives. Switching the leaf back to
// automatic drops them.
TEST_F(Evaluation, ManualLeafAddsGivenEstimates) {
  TnewAHPHierarchy H;
  Build(H);
  auto* M = Add(H, 1, "M", {H.Root()});
  M->SetEvaluativeMode(emManual);
  Weights(H, "Goal", {0.5, 0.3, 0.2});
  RecordAll(0);
  auto* O = H.Experts(0)->AddCriterionOpinion("M");
  O->Estimates = {0.3f, 0.3f, 0.4f};
  O->Manual = true;
  ASSERT_TRUE(H.IsComplete());
  H.Evaluate();
  const std::vector<double> A = HandA(), B = HandB(), Given = {0.3, 0.3, 0.4};
  std::vector<double> Root;
  for (size_t i = 0; i < 3; ++i) Root.push_back(0.5 * A[i] + 0.3 * B[i] + 0.2 * Given[i]);
  ExpectEstimates(H, "Goal", Root);
  ExpectEstimates(H, "M", Given);
  EXPECT_EQ(O->Rank, (std::vector<int32_t>{2, 0, 1}));

  M->SetEvaluativeMode(emAutomatic);
  EXPECT_FALSE(O->Manual);
  EXPECT_FALSE(H.IsComplete());  // M now needs a scale and variables
}

// A criterion with two parents is evaluated on both paths.
TEST_F(Evaluation, CriterionWithTwoParentsCountsOnBothPaths) {
  TnewAHPHierarchy H;
  Groups(H);
  ASSERT_TRUE(H.Root()->SetName("Goal"));
  auto* P1 = Add(H, 1, "P1", {H.Root()});
  auto* P2 = Add(H, 1, "P2", {H.Root()});
  auto* A = Add(H, 2, "A", {P1, P2});
  auto* B = Add(H, 2, "B", {P2});
  for (const char* G : {"Front", "Rear"}) {
    Variable(A, G, "u");
    Variable(B, G, "v");
  }
  Weights(H, "Goal", {0.7, 0.3});
  Weights(H, "P2", {0.25, 0.75});
  Scale(H, "A", "Max", 3, 0, 10);
  Scale(H, "B", "Mean", 0, 0, 1, true);
  Scale(H, "B", "Max", 4, 0, 10);
  ASSERT_TRUE(H.IsComplete());
  EXPECT_EQ(H.Root()->DescendantCount(), 5);  // A counted twice
  RecordAll(0);
  H.Evaluate();
  const std::vector<double> EA = HandA(), EB = HandB();
  std::vector<double> Root;
  for (size_t i = 0; i < 3; ++i) Root.push_back(0.7 * EA[i] + 0.3 * (0.25 * EA[i] + 0.75 * EB[i]));
  ExpectEstimates(H, "Goal", Root);
}

// Two condition experiments of probabilities 0.3 and 0.7; a restriction to
// the value of experiment 1 makes the leaf that column's estimate.
TEST_F(Evaluation, ConditionProbabilitiesAndRestriction) {
  TExternalConditionsTemplate T;
  auto* C = T.Conditions.Add<TNumberConditionItem>();
  C->Name = "Speed";
  C->ValueList.ParseValues("[10, 20]");
  C->Probabilities = {0.3, 0.7};
  T.RebuildTree();
  T.CollectExperiments();
  ASSERT_EQ(T.ExperimentCount(), 2);
  TnewAHPHierarchy H;
  H.Template = &T;
  Build(H);
  RecordAll(0);
  RecordAll(1, 0.5);  // max u 1, 3, 6 under the second condition
  H.Evaluate();
  const std::vector<double> A0 = HandA(), A1 = HandA(0.5);
  std::vector<double> A;
  for (size_t i = 0; i < 3; ++i) A.push_back(0.3 * A0[i] + 0.7 * A1[i]);
  ExpectEstimates(H, "A", A);

  H.FindCriterion("A")->SetExcIndex(0);
  H.FindCriterion("A")->SetExcSubIndex(1);
  H.Evaluate();
  ExpectEstimates(H, "A", A1);
  const auto* O = H.Experts(0)->FindCriterionOpinion("A");
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(O->PerCondition[i][0], 0);
    EXPECT_NEAR(O->PerCondition[i][1], A1[i] / 0.7, 1e-6);
  }
}

// Opinions made for other group sizes are resized by the evaluation; a
// manual one of the wrong size is reported by the validation.
TEST_F(Evaluation, OpinionsFollowTheGroupSizes) {
  TnewAHPHierarchy H;
  Build(H);
  RecordAll(0);
  H.Evaluate();
  Record(0, 2, 0, {4, 4, 4, 4, 4}, {5, 5, 5, 5, 5});
  H.SetGroupSize(0, 3);
  H.Evaluate();
  const auto* O = H.Experts(0)->FindCriterionOpinion("A");
  ASSERT_EQ(O->Estimates.size(), 4u);
  // Max u 2, 6, 4 (front) and 12 (rear, out of range).
  EXPECT_NEAR(O->Estimates[0], 0.2 / 1.2, 1e-6);
  EXPECT_NEAR(O->Estimates[2], 0.4 / 1.2, 1e-6);
  EXPECT_EQ(O->Estimates[3], 0);

  auto* M = Add(H, 1, "M", {H.Root()});
  M->SetEvaluativeMode(emManual);
  auto* MO = H.Experts(0)->AddCriterionOpinion("M");
  MO->Manual = true;
  H.SetGroupSize(0, 2);
  std::vector<std::string> Messages;
  EXPECT_FALSE(H.Validate(&Messages));
  EXPECT_NE(std::find(Messages.begin(), Messages.end(),
                      FormatText(LoadString(TextManualSizeMismatch), {"M"})),
            Messages.end());
}

}  // namespace
