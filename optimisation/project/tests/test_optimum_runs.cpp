// The optimisation project on the generated spring-mass model: the
// stiffness that makes the block oscillate at 2 Hz, found by a search over
// batch runs of the task's model evaluated through the hierarchy.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numbers>

#include "elementbase/MessageLog.h"
#include "modellib/CommonData.h"
#include "multivariant/ConditionItems.h"
#include "optimisation/project/OptimumCalculation.h"
#include "optimisation/project/TaskRun.h"
#include "optimisation/project/tests/SpringMassTask.h"
#include "sim/binding/MainObject.h"

namespace fs = std::filesystem;

namespace {

class OptimumRuns : public SpringMassTask {
 protected:
  fs::path Project;

  void SetUp() override {
    SpringMassTask::SetUp();
    ASSERT_FALSE(Library(vPlain).empty());
    Project = Temp.Path / "opt";
    MakeTask(Project / "task", vPlain);
  }
  void TearDown() override {
    MainObject.CloseModel();
    SpringMassTask::TearDown();
  }

  void MakeProject() { MakeOptimumProject(Project); }

  int32_t ProtocolCount(const TOptimumCalculation& P, int32_t Text) const {
    return int32_t(
        std::count_if(P.Protocol.Lines.begin(), P.Protocol.Lines.end(),
                      [&](const std::string& L) { return L.starts_with(LoadString(Text)); }));
  }
};

TEST_F(OptimumRuns, PowellFindsTheStiffnessOfTwoHertz) {
  MakeProject();
  const TStrings Files = {"optimum.opt",  "optimum.ahp",   "optimum.mvt",   "task/task.par",
                          "task/task.xv", "task/task.fin", "task/task.var", "task/task.icf"};
  std::vector<std::string> Saved;
  for (const auto& F : Files) Saved.push_back(ReadAll(Project / F));

  TOptimumCalculation P;
  ASSERT_TRUE(P.OpenProject(Project));
  ASSERT_EQ(P.Parameters.Count(), 1);
  // Opened and saved again, every file stays as it was.
  ASSERT_TRUE(P.SaveProject());
  for (size_t i = 0; i < Files.size(); ++i)
    EXPECT_EQ(ReadAll(Project / Files[i]), Saved[i]) << Files[i];

  std::vector<std::pair<double, double>> Evaluated;
  P.OnEvaluated = [&](const TOptDoubleArray& X, double V) { Evaluated.emplace_back(X[0], V); };
  P.MethodChoice = 3;
  MessageLog->clear();
  ASSERT_TRUE(P.Start());
  ASSERT_NE(P.Method, nullptr);
  EXPECT_FALSE(P.Method->Stopped);
  const double Best = P.Method->BestPoint()[0];
  const double K = 1.5 * std::pow(2 * std::numbers::pi * 2, 2);
  EXPECT_NEAR(Best, K, 0.005 * K);
  // Each value is -(f - 2)^2 of the run at that stiffness: f = sqrt(k/m)/2pi.
  ASSERT_GE(Evaluated.size(), 3u);
  for (const auto& [k, V] : Evaluated) {
    const double F = std::sqrt(k / 1.5) / (2 * std::numbers::pi);
    EXPECT_NEAR(V, -(F - 2) * (F - 2), 2e-3 + 0.01 * (F - 2) * (F - 2)) << k;
  }
  EXPECT_EQ(P.Method->EvaluationCount, int32_t(Evaluated.size()));
  EXPECT_EQ(ProtocolCount(P, 20322), P.Method->EvaluationCount);
  const std::string R = P.ResultText();
  EXPECT_NE(R.find(FormatText(LoadString(20323), {std::to_string(P.Method->EvaluationCount)})),
            std::string::npos)
      << R;
  EXPECT_NE(R.find("  " + P.Parameters.Parameter(0).Name + " = " + OptNumberText(Best)),
            std::string::npos)
      << R;
  EXPECT_EQ(P.Protocol.Lines.back(), R);
  // The runs logged into the project's list, not the program's.
  EXPECT_EQ(BatchMode, 1);
}

// Every method of the window's choice finds the stiffness (the simplex
// methods with parameter coincidence, the complex from a fixed seed).
TEST_F(OptimumRuns, EveryMethodFindsTheStiffness) {
  MakeProject();
  const double K = 1.5 * std::pow(2 * std::numbers::pi * 2, 2);
  for (int32_t Choice : {0, 1, 2}) {
    SCOPED_TRACE(Choice);
    TOptimumCalculation P;
    ASSERT_TRUE(P.OpenProject(Project));
    P.MethodChoice = Choice;
    P.NMUseParCoin = P.CUseParCoin = true;
    P.ComplexSeed = 7;
    ASSERT_TRUE(P.Start());
    ASSERT_NE(P.Method, nullptr);
    EXPECT_NEAR(P.Method->BestPoint()[0], K, 0.005 * K);
    EXPECT_EQ(P.Method->EndCriterion, double(0.01f));
  }
}

// What keeps a project from running is logged, and nothing is run.
TEST_F(OptimumRuns, BadProjectsAreRefusedWithTheReason) {
  MakeProject();
  struct TCase {
    const char* What;
    std::function<void(TOptimumCalculation&)> Spoil;
    std::string Logged;
  };
  const TCase Cases[] = {
      {"no task", [](TOptimumCalculation& P) { P.TaskName.clear(); }, LoadString(20402)},
      {"no parameter", [](TOptimumCalculation& P) { P.Parameters.Clear(); }, LoadString(20401)},
      {"three parameters",
       [](TOptimumCalculation& P) {
         *P.Parameters.Add() = P.Parameters.Parameter(0);
         *P.Parameters.Add() = P.Parameters.Parameter(0);
       },
       LoadString(20436)},
      {"incomplete hierarchy",
       [](TOptimumCalculation& P) {
         P.Hierarchy.Experts(0)->FindScaleList("Частота")->DeleteScale(0);
       },
       ""},
      {"complex method, a parameter without an upper bound",
       [](TOptimumCalculation& P) {
         P.MethodChoice = 2;
         P.Parameters.Parameter(0).Restriction.NoUpperBound = true;
       },
       FormatText(LoadString(20471), {RootModelName() + ".k"})},
      {"functional not loaded",
       [](TOptimumCalculation& P) {
         P.Hierarchy.Experts(0)->FindScaleList("Частота")->Items(0)->SetFunctionalName("Gone");
       },
       FormatText(LoadString(20472), {"Частота", "Gone"})},
      {"scale normalised over the single alternative",
       [](TOptimumCalculation& P) {
         P.Hierarchy.Experts(0)->FindScaleList("Частота")->Items(0)->SetEstimationMode(1);
       },
       FormatText(LoadString(20473), {"Частота", "FreqError2Hz"})},
      {"no model library",
       [&](TOptimumCalculation&) {
         MainObject.CloseModel();
         fs::remove(Project / "task" / "VxTask.so");
       },
       FormatText(LoadString(20404), {(Project / "task").string()})},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TOptimumCalculation P;
    ASSERT_TRUE(P.OpenProject(Project));
    C.Spoil(P);
    const TStrings Problems = P.CheckProject();
    ASSERT_FALSE(Problems.empty());
    MessageLog->clear();
    EXPECT_FALSE(P.Start());
    ASSERT_FALSE(MessageLog->empty());
    // The box names what the check found (the hierarchy's own text for an
    // incomplete one).
    const std::string Last = Problems.back().substr(Problems.back().rfind('\n') + 1);
    EXPECT_NE(MessageLog->back().find(Last), std::string::npos) << MessageLog->back();
    if (!C.Logged.empty()) {
      EXPECT_EQ(Problems.back(), C.Logged);
    }
    EXPECT_EQ(P.Method, nullptr);
    EXPECT_TRUE(P.Protocol.Lines.empty());
  }
}

TEST_F(OptimumRuns, FailedPointsScoreTheWorstValue) {
  MakeProject();
  TOptimumCalculation P;
  ASSERT_TRUE(P.OpenProject(Project));
  P.RewriteResultFile = false;
  double V = 0;
  // A good point records to 0.tgr, and the hierarchy reads that file.
  P.Evaluate({236.87}, V);
  EXPECT_NEAR(V, 0, 1e-3);
  // 5 s at 0.01 s: the time and the block's coordinate at 501 points.
  const auto Columns = ResultColumns(Project / "task" / "0.sgr", 2);
  ASSERT_EQ(Columns.size(), 2u);
  EXPECT_EQ(Columns[0].size(), 501u);
  P.Evaluate({150}, V);
  EXPECT_TRUE(fs::exists(Project / "task" / "1.sgr"));
  const double F = std::sqrt(150 / 1.5) / (2 * std::numbers::pi);
  EXPECT_NEAR(V, -(F - 2) * (F - 2), 2e-3);
  // A stiffness that is no number: the run fails with a non-zero code.
  P.Evaluate({std::nan("")}, V);
  EXPECT_EQ(V, WorstCriterionValue);
  EXPECT_EQ(P.Protocol.Lines.back().substr(0, 10), LoadString(20318).substr(0, 10));
  // An identifier the model lacks: the point is not run.
  P.Parameters.Parameter(0).Name = RootModelName() + ".nosuch";
  const size_t Runs = P.Protocol.Lines.size();
  P.Evaluate({200}, V);
  EXPECT_EQ(V, WorstCriterionValue);
  EXPECT_FALSE(fs::exists(Project / "task" / "3.sgr"));
  bool Named = false;
  for (size_t i = Runs; i < P.Protocol.Lines.size(); ++i)
    Named = Named || P.Protocol.Lines[i].find(".nosuch") != std::string::npos;
  EXPECT_TRUE(Named);
}

TEST_F(OptimumRuns, StopEndsTheSearch) {
  MakeProject();
  TOptimumCalculation P;
  ASSERT_TRUE(P.OpenProject(Project));
  P.MethodChoice = 0;
  // The model library's stop request reaches the program's project.
  InstallOptimumProjectStop();
  OptimumProject = &P;
  int32_t Count = 0;
  P.OnEvaluated = [&](const TOptDoubleArray&, double) {
    if (++Count == 2) reinterpret_cast<void (*)()>(CommonData.Slots[slotStopOptimizationService])();
  };
  ASSERT_TRUE(P.Start());
  OptimumProject = nullptr;
  EXPECT_EQ(Count, 2);
  EXPECT_TRUE(P.StopRequested);
  EXPECT_EQ(P.Protocol.Lines.back(), LoadString(20327));
}

// A search that reaches its limit of trial points ends with the best point
// found, and the protocol says so before the result.
TEST_F(OptimumRuns, TrialLimitEndsTheSearchWithItsText) {
  MakeProject();
  TOptimumCalculation P;
  ASSERT_TRUE(P.OpenProject(Project));
  P.MethodChoice = 0;
  P.OnEvaluated = [&](const TOptDoubleArray&, double) { P.Method->TrialLimit = 3; };
  ASSERT_TRUE(P.Start());
  EXPECT_FALSE(P.StopRequested);
  EXPECT_FALSE(P.Method->Stopped);
  EXPECT_TRUE(P.Method->TrialLimitReached());
  const std::string Limit = FormatText(LoadString(20474), {std::to_string(P.Method->TrialCount)});
  const auto& L = P.Protocol.Lines;
  const auto At = std::find(L.begin(), L.end(), Limit);
  ASSERT_NE(At, L.end());
  ASSERT_GE(L.end() - At, 4);
  EXPECT_EQ(*(At + 2), LoadString(20319));
  EXPECT_EQ(L.back(), P.ResultText());
  EXPECT_EQ(P.Method->BestPoint().size(), 1u);
}

}  // namespace

namespace {

// Points tried under external conditions: the model library's estimate of
// each experiment weighted by its probability.
class OptimumExperiments : public SpringMassTask {
 protected:
  fs::path Project;

  void SetUp() override {
    SpringMassTask::SetUp();
    ASSERT_FALSE(Library(vEstimation).empty());
    Project = Temp.Path / "opt";
    MakeTask(Project / "task", vEstimation);
  }
  void TearDown() override {
    MainObject.CloseModel();
    SpringMassTask::TearDown();
  }
  // The project over the free length with one condition on the stiffness.
  void Prepare(TOptimumCalculation& P, const char* Values, std::vector<double> Probabilities) {
    P.SetProjectFolder(Project);
    P.TaskName = "task";
    P.PrepareHierarchy();
    ASSERT_TRUE(OpenTaskModel(P.TaskFolder()));
    ASSERT_TRUE(ReadTaskFiles(P.TaskFolder(), P.TaskName));
    P.FinishConditions.Items(0).Value = 5;
    TOptimumParameter* L = P.Parameters.Add();
    L->Name = RootModelName() + ".l0";
    auto* C = P.Template.Conditions.Add<TNumberConditionItem>();
    C->Name = "stiffness";
    C->IdenName = "k";
    C->ValueList.ParseValues(Values);
    C->Probabilities = Probabilities;
    P.UpdateExperiments();
    ASSERT_EQ(P.Template.ExperimentCount(), int32_t(Probabilities.size()));
  }
  static std::vector<std::string> CriterionLines(const TOptimumCalculation& P) {
    std::vector<std::string> L;
    for (const std::string& S : P.Protocol.Lines)
      if (S.starts_with(LoadString(20322) + " - "))
        L.push_back(S.substr(LoadString(20322).size() + 3));
    return L;
  }
};

TEST_F(OptimumExperiments, EstimatesAreWeightedByTheProbabilities) {
  TOptimumCalculation P;
  Prepare(P, "[200, 236.87]", {0.3, 0.7});
  double V = 0;
  P.Evaluate({1}, V);
  EXPECT_NEAR(V, 1.7, 1e-12);
  EXPECT_EQ(CriterionLines(P), (std::vector<std::string>{"0.3", "1.7"}));
  // Each experiment ran with its stiffness.
  bool Set = false;
  for (const std::string& S : P.Protocol.Lines)
    Set = Set || S.find("  k = 236.87") != std::string::npos;
  EXPECT_TRUE(Set);
}

TEST_F(OptimumExperiments, AFailedEstimateEndsThePointWithTheWorstValue) {
  TOptimumCalculation P;
  Prepare(P, "[1, 2, 3]", {0.2, 0.3, 0.5});
  P.RewriteResultFile = false;
  double V = 0;
  P.Evaluate({1}, V);
  EXPECT_EQ(V, WorstCriterionValue);
  EXPECT_EQ(CriterionLines(P), (std::vector<std::string>{"0.2"}));
  EXPECT_TRUE(fs::exists(Project / "task" / "0_0.sgr"));
  EXPECT_TRUE(fs::exists(Project / "task" / "0_1.sgr"));
  EXPECT_FALSE(fs::exists(Project / "task" / "0_2.tgr"));
  EXPECT_EQ(P.ResultFileCount, 1);
}

}  // namespace
