// A response-surface run whose task is a railway vehicle that cannot run
// (its configuration names no irregularities on an uneven track): the run
// stops before the first point with the vehicle's reason in the protocol,
// and the point stays to be computed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "optimisation/project/tests/SpringMassTask.h"
#include "railway/RailwayRun.h"
#include "railway/tests/RailModelSupport.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimBuild.h"
#include "sim/binding/SimHooks.h"
#include "sim/shell/ModelSession.h"

namespace fs = std::filesystem;

namespace {

class RailwayTask : public SpringMassTask {
 protected:
  void SetUp() override {
    SpringMassTask::SetUp();
    if (railtest::BuiltModel().empty()) GTEST_SKIP() << "the model library was not built";
    FSimHooks = SimHooks;
    FSessionHooks = SessionHooks;
    InstallModelEvaluation();
    InstallRailwayVehicle();
  }
  void TearDown() override {
    MainObject.CloseModel();
    if (FSimHooks) {
      SimHooks = *FSimHooks;
      SessionHooks = *FSessionHooks;
    }
    SpringMassTask::TearDown();
  }
  std::optional<TSimHooks> FSimHooks;
  std::optional<TSessionHooks> FSessionHooks;
};

TEST_F(RailwayTask, AVehicleThatCannotRunStopsTheResponseSurfaceRun) {
  const fs::path Folder = Temp.Path / "prelim";
  fs::create_directories(Folder);
  fs::copy(railtest::BuiltModel(), Folder / "task", fs::copy_options::recursive);
  std::ofstream(Folder / "task" / "task.rwc") << "with track;\n  track=line_rough;\nwith end;\n";
  TPreliminaryAnalysisProject P;
  P.SetProjectFolder(Folder);
  P.TaskName = "task";
  ASSERT_TRUE(OpenTaskModel(P.TaskFolder()));
  P.Parameters.ReadParameterText("['v0', 4, 6]");
  ASSERT_EQ(P.ParameterCount(), 1);
  P.Approximation->SetParameterCount(P.ParameterCount());
  ASSERT_GT(P.PointCount(), 0);
  EXPECT_FALSE(P.Run());
  EXPECT_EQ(P.ComputedCount, 0);
  EXPECT_EQ(P.CurrentPoint, 0);
  EXPECT_FALSE(fs::exists(P.TaskFolder() / "0.xva"));
  const std::string Why = RailwayRunRefusal();
  ASSERT_FALSE(Why.empty());
  const auto& L = P.Protocol.Lines;
  const auto At = std::find(L.begin(), L.end(), Why);
  ASSERT_NE(At, L.end());
  EXPECT_EQ(*(At - 1), "");
}

}  // namespace
