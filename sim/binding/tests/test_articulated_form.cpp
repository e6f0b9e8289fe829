// Runs of libraries of the articulated form (separate bodies, /M1) that
// vxinput really generated and g++ really built: examples/chain6 moves as
// the same chain generated in the direct form (/M0), in the simulator and
// through vxsimul's batch run, and a link without inertia on its hinge ends
// the run with the singular-matrix code.
//
// The two forms give the same accelerations to rounding, but the step and
// order choice of the variable-step method reacts to rounding, so the runs
// step at different times: the motions are compared at the steps of one run
// with the other run interpolated there (quintic Hermite over its steps'
// coordinates, velocities and accelerations).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/LangTable.h"
#include "platform/Process.h"
#include "platform/tests/support/FileText.h"
#include "sim/binding/SimRun.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/binding/SubsystemTrees.h"
#include "sim/binding/tests/BindingTestSupport.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/RunCodes.h"
#include "sim/solvers/RunLoop.h"
#include "sim/solvers/RunState.h"

namespace fs = std::filesystem;

namespace {

// A link on a hinge at the end of a pendulum, with no mass and no inertia:
// its joint carries nothing.
const char* const MasslessLink =
    "with main; version=30 ;\n"
    "  type=mbs; eqtype = nonlinear;  autogravity=false; size=1; scene=0; \n"
    "  with egravity; gravityz=-1.0; \n"
    "$ Bodies\n"
    "with body1; name=\"rod\"; \n"
    "  m=1; ixx=0.08; iyy=0.08; izz=0.001; rcz=-0.25; \n"
    "with body2; name=\"vane\"; \n"
    "  m=0; ixx=0; iyy=0; izz=0; \n"
    "$ Joints\n"
    "with joint1; name=\"hinge\"; type=rotat; bd1=\"Base0\"; bd2=\"rod\"; \n"
    "  with jnt1dof; \n"
    "  e1y= 1.; e2y= 1.; coord0= 3.E-1; \n"
    "with joint2; name=\"spin\"; type=rotat; bd1=\"rod\"; bd2=\"vane\"; \n"
    "  with jnt1dof; \n"
    "  ro1z=-0.5; \n"
    "  e1z= 1.; e2z= 1.; \n"
    "with end;\n";

// The state after an accepted step: t, then q, v and a of subsystem 1.
using TSample = std::vector<double>;

class ArticulatedFormTest : public RunBindingTest {
 protected:
  // Writes Text as Temp/Name/input.dat and has vxinput synthesise it by
  // Method (/M0 direct, /M1 separate bodies) and build it with g++.
  fs::path Generate(const std::string& Name, const std::string& Text, const std::string& Method) {
    const fs::path F = Temp.Path / Name;
    fs::create_directories(F);
    std::ofstream(F / "input.dat", std::ios::binary) << Text;
    const fs::path Log = Temp.Path / (Name + ".in.log");
    const TProcessResult R =
        RunAndWait((fs::path(VX_BUILD_ROOT) / "bin" / "vxinput").string(),
                   {F.string(), "/G", "/C", "/L1", Method, "/F" + Log.string()}, {},
                   Temp.Path / (Name + ".in.out"), 300000);
    EXPECT_TRUE(R.Ok()) << ReadAll(Log);
    EXPECT_TRUE(fs::exists(F / "VxTask.so")) << ReadAll(Log);
    return F;
  }
  // Opens the model of form Form and runs it with BDF for EndTime s;
  // Steps gets the start and the state after every accepted step.
  int32_t RunInSimulator(const fs::path& F, int32_t Form, double EndTime,
                         std::vector<TSample>& Steps) {
    if (!MainObject.OpenModelFolder(F)) {
      ADD_FAILURE() << "cannot open " << F;
      return -1;
    }
    TSimSubsystem& S = *SimSubsystems[1];
    EXPECT_FALSE(S.NoLibrary);
    EXPECT_EQ(S.ModelForm, Form);
    ClearRunCode();
    IntegrationSettings.Method = MethodBDF;
    IntegrationSettings.EndTime = EndTime;
    IntegrationSettings.OutputStep = 0.01;
    IntegrationSettings.Tolerance = 1e-11;
    TSimRun Run;
    BuildSimRun(Run);
    auto Sample = [&S, &Steps](double t) {
      TSample P{t};
      for (const std::vector<double>* V : {&S.Coords, &S.Velocities, &S.Accelerations})
        P.insert(P.end(), V->begin(), V->begin() + S.NCoords);
      Steps.push_back(P);
    };
    Sample(0);
    auto After = Run.Model.AfterTreeStep;
    Run.Model.AfterTreeStep = [&, After](int32_t Tree) {
      After(Tree);
      Sample(RunState.t);
    };
    const int32_t Code = RunIntegration(Run.Model, RunModeFull);
    MainObject.CloseModel();
    TreeList.clear();
    return Code;
  }
  // vxsimul's batch run of the model for 1 s with BDF; the recording as
  // floats (false when the program failed).
  static bool RunBatch(const fs::path& F, std::vector<float>& Values, std::string& LogText) {
    std::ofstream(F / "last.icf") << "with integr;\n"
                                     "tout = 1; step = 0.01; error = 1e-11; method = bdf;\n"
                                     "with end;\n";
    fs::remove(F / "run.xva");
    const fs::path Log = F.string() + ".sim.log";
    const TProcessResult R = RunAndWait((fs::path(VX_BUILD_ROOT) / "bin" / "vxsimul").string(),
                                        {F.string(), "/B", "/Xrun", "/F" + Log.string()}, {},
                                        F.string() + ".sim.out", 300000);
    LogText = ReadAll(Log);
    const std::string X = ReadAll(F / "run.xva");
    Values.clear();
    if (X.size() > 4 && X.substr(0, 4) == "xva.") {
      Values.resize((X.size() - 4) / sizeof(float));
      std::memcpy(Values.data(), X.data() + 4, Values.size() * sizeof(float));
    }
    return R.Ok();
  }
};

TEST_F(ArticulatedFormTest, Chain6MovesAsTheDirectFormInTheSimulatorAndInBatch) {
  const std::string Text = ReadAll(fs::path(VX_SOURCE_ROOT) / "examples" / "chain6" / "input.dat");
  ASSERT_FALSE(Text.empty());
  const fs::path Direct = Generate("chain6_m0", Text, "/M0");
  const fs::path Separate = Generate("chain6_m1", Text, "/M1");
  if (HasFailure()) return;

  std::vector<TSample> A, B;
  ASSERT_EQ(RunInSimulator(Direct, 0, 1.0, A), 0) << MessageLog->back();
  ASSERT_EQ(RunInSimulator(Separate, 1, 1.0, B), 0) << MessageLog->back();
  ASSERT_GE(B.size(), 50u);
  ASSERT_GE(B.back()[0], 1.0);
  const size_t n = (B[0].size() - 1) / 3;
  ASSERT_EQ(n, 12u);
  // Every step of the articulated run against the direct run there.
  double WorstQ = 0, WorstV = 0, Moved = 0;
  for (const TSample& s : B) {
    if (s[0] > A.back()[0]) break;
    for (size_t i = 0; i < n; ++i) {
      WorstQ = std::max(WorstQ, std::fabs(s[1 + i] - HermiteAt(A, n, s[0], i, false)));
      WorstV = std::max(WorstV, std::fabs(s[1 + n + i] - HermiteAt(A, n, s[0], i, true)));
      Moved = std::max(Moved, std::fabs(s[1 + i] - B[0][1 + i]));
    }
  }
  EXPECT_LE(WorstQ, 1e-8);
  EXPECT_LE(WorstV, 1e-7);
  EXPECT_GT(Moved, 0.05);  // the chain really moved

  // vxsimul's batch run of the articulated library records the same motion
  // (single-precision frames: t, q, v, a).
  std::vector<float> Frames;
  std::string Log;
  ASSERT_TRUE(RunBatch(Separate, Frames, Log)) << Log;
  const size_t L = 1 + 3 * n;
  ASSERT_EQ(Frames.size() % L, 0u);
  ASSERT_GE(Frames.size() / L, 100u);
  EXPECT_GE(Frames[Frames.size() - L], 1.0f);
  for (size_t f = 0; f < Frames.size(); f += L) {
    const double t = Frames[f];
    if (t > A.back()[0]) break;
    for (size_t i = 0; i < n; ++i)
      EXPECT_NEAR(Frames[f + 1 + i], HermiteAt(A, n, t, i, false), 2e-6)
          << "t " << t << " coordinate " << i;
  }
}

TEST_F(ArticulatedFormTest, ALinkWithoutInertiaEndsTheRunWithTheSingularCode) {
  const fs::path F = Generate("massless_m1", MasslessLink, "/M1");
  if (HasFailure()) return;
  std::vector<TSample> Steps;
  EXPECT_EQ(RunInSimulator(F, 1, 0.1, Steps), RunCodeSingularMatrix);
  EXPECT_EQ(Steps.size(), 1u);  // no step was taken

  std::vector<float> Frames;
  std::string Log;
  EXPECT_FALSE(RunBatch(F, Frames, Log));
  const std::string Singular = LoadString(392);
  ASSERT_FALSE(Singular.empty());
  EXPECT_NE(Log.find(Singular), std::string::npos) << Log;
  EXPECT_NE(Log.find("58"), std::string::npos) << Log;
}

}  // namespace
