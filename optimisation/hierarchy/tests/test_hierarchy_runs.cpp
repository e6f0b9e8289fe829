// A hierarchy evaluated on the result files of real batch runs of the
// generated pendulum, through the installed plug-in functionals; the
// estimates against the test's own reading of the column files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

#include "analysis/statistics/Functionals.h"
#include "optimisation/hierarchy/Hierarchy.h"
#include "platform/Process.h"
#include "platform/tests/support/FileText.h"
#include "sim/binding/tests/BindingTestSupport.h"
#include "sim/variables/VariableList.h"

namespace fs = std::filesystem;

namespace {

// Makes two result sets with the external simulator, one per alternative, and ranks them with a
// goal over two leaf criteria. The order matters: the library is generated before the runs, and
// the runs must finish before Evaluate, which works on their files. Those same files are then read
// a second time to compute the expected minimum and RMS independently. Leaf estimates are compared
// first, then the weighted goal and its rank.
class HierarchyRuns : public BindingTest {};

TEST_F(HierarchyRuns, PendulumRunsRankedByTheHierarchy) {
  const fs::path Examples = fs::path(VX_SOURCE_ROOT) / "examples" / "pendulum";
  const fs::path F = Temp.Path / "pendulum";
  ASSERT_TRUE(GenerateModelLibrary(F, ReadAll(Examples / "input.dat")));
  // Two alternatives: a short run (the bob has not swung through) and a long one.
  const double Tout[] = {0.3, 3};
  for (int l = 0; l < 2; ++l) {
    const std::string List = "alt" + std::to_string(l) + ".var";
    fs::copy_file(Examples / "pend.var", F / List);
    // The temporary stream closes at the end of this statement, so the settings are on disk before
    // the simulator starts. The second pass overwrites them with the longer end time.
    std::ofstream(F / "last.icf") << "icf\nwith integr;\ntout = " << Tout[l]
                                  << "; step = 0.01; error = 1e-9; method = bdf;\nwith end;\n";
    const TProcessResult R =
        RunAndWait((fs::path(VX_BUILD_ROOT) / "bin" / "vxsimul").string(),
                   {F.string(), "/B", "/V" + List, "/Xpend", "/F" + F.string() + ".log"}, {},
                   F.string() + ".out", 300000);
    ASSERT_TRUE(R.Ok()) << ReadAll(F.string() + ".log");
  }
  TFunctionalList& Functionals = FunctionalList();
  Functionals.LoadPlugin((fs::path(VX_BUILD_ROOT) / "plugins" / "BasicFunctionals.so").string());
  // A scale whose functional is not loaded evaluates to 0, so a failed load is stopped here
  // instead of surfacing later as wrong estimates.
  ASSERT_GE(Functionals.IndexOf("Min"), 0);
  ASSERT_GE(Functionals.IndexOf("RMS"), 0);

  // The run's list: phi, omega, x, z.
  TVariableList List;
  ASSERT_TRUE(List.LoadFromFile((Examples / "pend.var").string()));
  ASSERT_EQ(List.Count(), 4);
  TnewAHPHierarchy H;
  H.GroupNames = {"Default"};
  H.SetGroupCount(1);
  H.SetGroupSize(0, 2);
  // The callbacks hold List and F by reference; both are declared before H and so outlive it.
  H.OnGetGroupVariables = [&](int32_t) { return &List; };
  H.OnGetResultFile = [&](int32_t, int32_t l, int32_t) {
    return (F / ("alt" + std::to_string(l) + ".var")).string();
  };
  ASSERT_TRUE(H.Root()->SetName("Goal"));
  auto* Swing = new TnewHierarchicalNode(&H, H.AddLevel());
  ASSERT_TRUE(Swing->SetName("Swing"));
  auto* Speed = new TnewHierarchicalNode(&H, H.Levels(1));
  ASSERT_TRUE(Speed->SetName("Speed"));
  H.Root()->Link(Swing);
  H.Root()->Link(Speed);
  Swing->CriterionVariables.SetVariable("Default", *List.GetVariable(0));
  Speed->CriterionVariables.SetVariable("Default", *List.GetVariable(1));
  // Creates the branch weights and scale lists fetched below, so it has to follow the naming and
  // linking. The weight entries keep link order: 0 is Swing, 1 is Speed.
  H.SyncExpertOpinions();
  TnewExpertOpinion& E = *H.Experts(0);
  E.FindBranchWeights("Goal")->Entries[0].Weight = 0.3;
  E.FindBranchWeights("Goal")->Entries[1].Weight = 0.7;
  // The least angle, falling over [-1, 1]: the wider swing scores higher.
  TnewCustomScale* S = E.FindScaleList("Swing")->AddNamedScale("Min");
  S->SetA(-1);
  S->SetB(1);
  S->SetEstimationFunction(CreateEstimationFunction(7));
  TnewCustomScale* V = E.FindScaleList("Speed")->AddNamedScale("RMS");
  // Mode 0 passes the raw RMS through, while Swing's estimates are shares that sum to 1. The
  // goal's estimates therefore need not sum to 1.
  V->SetEstimationMode(0);
  ASSERT_TRUE(H.IsComplete());
  MessageLog->clear();
  H.Evaluate();
  EXPECT_TRUE(MessageLog->empty()) << MessageLog->front();

  // By hand from the column files: column 1 the angle, 2 its rate.
  double MinPhi[2], Rms[2];
  for (int l = 0; l < 2; ++l) {
    const fs::path Sgr = F / ("alt" + std::to_string(l) + ".sgr");
    const auto C = ResultColumns(Sgr, 5);
    ASSERT_EQ(C.size(), 5u);
    const std::vector<float>&Phi = C[1], &Om = C[2];
    // Both ends of the interval are stored: 0.3 / 0.01 gives 30 steps and 31 rows. Rounding keeps
    // a quotient just below a whole number from losing a row.
    ASSERT_EQ(Phi.size(), size_t(std::lround(Tout[l] / 0.01)) + 1);
    MinPhi[l] = *std::min_element(Phi.begin(), Phi.end());
    double Sq = 0;
    for (float w : Om) Sq += double(w) * w;
    Rms[l] = std::sqrt(Sq / double(Om.size()));
  }
  EXPECT_GT(MinPhi[0], 0.1);   // still on the starting side
  EXPECT_LT(MinPhi[1], -0.4);  // swung through
  // For example, least angles 0.2 and -0.6 fall to 0.4 and 0.8, which normalise to shares of 1/3
  // and 2/3.
  const double Fall[] = {1 - (MinPhi[0] + 1) / 2, 1 - (MinPhi[1] + 1) / 2};
  const double A[] = {Fall[0] / (Fall[0] + Fall[1]), Fall[1] / (Fall[0] + Fall[1])};
  const auto* Goal = E.FindCriterionOpinion("Goal");
  ASSERT_NE(Goal, nullptr);
  for (int l = 0; l < 2; ++l) {
    EXPECT_NEAR(E.FindCriterionOpinion("Swing")->Estimates[size_t(l)], A[l], 1e-6);
    EXPECT_NEAR(E.FindCriterionOpinion("Speed")->Estimates[size_t(l)], Rms[l], 1e-5);
    EXPECT_NEAR(Goal->Estimates[size_t(l)], 0.3 * A[l] + 0.7 * Rms[l], 1e-5);
  }
  // Rank lists alternative indices from best to worst, so {1, 0} puts the long run first.
  const std::vector<int32_t> Order = 0.3 * A[1] + 0.7 * Rms[1] > 0.3 * A[0] + 0.7 * Rms[0]
                                         ? std::vector<int32_t>{1, 0}
                                         : std::vector<int32_t>{0, 1};
  EXPECT_EQ(Goal->Rank, Order);
}

}  // namespace
