// The gear-mesh condition and the user constraints in the constraint
// solution of a tree. Two wheels on parallel hinges in mesh: the condition's
// row against the pitch radii, left out of the run's steps and of a
// disabled gearing, and the assembly that closes the mesh velocities before
// a run whose tooth forces then keep the wheels at the ratio under a torque.
// User constraints that a model author writes into the user unit of a
// generated library (a bob held on a circle, a slide tied to another): runs
// in process with both solutions of the constrained steps and in batch,
// against the pendulum integrated here and the analytic oscillation; a count
// of 0 asks the library nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/tests/support/FileText.h"
#include "sim/binding/Dispatch.h"
#include "sim/binding/ElementServices.h"
#include "sim/binding/GearElements.h"
#include "sim/binding/SimConstraints.h"
#include "sim/binding/SimRun.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/binding/SubsystemTrees.h"
#include "sim/binding/TreeConstraints.h"
#include "sim/binding/TreeSolve.h"
#include "sim/binding/tests/BindingTestSupport.h"
#include "sim/solvers/ConstraintElimination.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/MassMatrixSolvers.h"
#include "sim/solvers/RunLoop.h"
#include "sim/solvers/RunState.h"
#include "sim/solvers/XvFile.h"

namespace fs = std::filesystem;

namespace {

// The frames of a recording of n coordinates: t, then q, v and a.
struct TGearUserConstraintsFrame {
  double t;
  std::vector<double> q, v;
};
std::vector<TGearUserConstraintsFrame> Frames(const std::string& X, size_t n) {
  std::vector<TGearUserConstraintsFrame> Fr;
  const size_t Len = (1 + 3 * n) * sizeof(float);
  if (X.size() < 4 || X.compare(0, 4, "xva.") != 0 || (X.size() - 4) % Len != 0) {
    ADD_FAILURE() << "no recording of " << n << " coordinates (" << X.size() << " bytes)";
    return Fr;
  }
  for (size_t p = 4; p < X.size(); p += Len) {
    std::vector<float> S(1 + 3 * n);
    std::memcpy(S.data(), X.data() + p, Len);
    Fr.push_back({S[0],
                  {S.begin() + 1, S.begin() + 1 + long(n)},
                  {S.begin() + 1 + long(n), S.begin() + 1 + 2 * long(n)}});
  }
  return Fr;
}

// Wheel 1 (izz 0.02) on a hinge about z at the origin, wheel 2 (izz 0.04)
// on a hinge about z at (0.3, 0, 0), in mesh with gear ratio 1/2: pitch
// radii 0.1 and 0.2 for the external gearing, 0.3 and 0.6 (wheel 1 inside
// the ring of wheel 2) for the internal one.
std::string GearPairText(const std::string& GearLines, const std::string& Torque = "") {
  return "with main; version=30 ;\n"
         "  type=mbs; eqtype = nonlinear;  autogravity=false; size=1; scene=0; \n"
         "  with egravity; gravityz=0; \n"
         "with body1; name=\"wheel1\"; \n  m=1; ixx=0.01; iyy=0.01; izz=0.02; \n"
         "with body2; name=\"wheel2\"; \n  m=1; ixx=0.02; iyy=0.02; izz=0.04; \n"
         "with joint1; name=\"hinge1\"; type=rotat; bd1=\"Base0\"; bd2=\"wheel1\"; \n"
         "  with jnt1dof; \n  e1z= 1.; e2z= 1.; \n" +
         Torque +
         "with joint2; name=\"hinge2\"; type=rotat; bd1=\"Base0\"; bd2=\"wheel2\"; \n"
         "  with jnt1dof; \n  ro1x=0.3; \n  e1z= 1.; e2z= 1.; \n"
         "with sfrc1; name=\"mesh\"; type=gear; bd1=\"wheel1\"; bd2=\"wheel2\"; \n"
         "  e1z= 1.; e2z= 1.; \n  " +
         GearLines + "\nwith end;\n";
}

class GearMeshTest : public RunBindingTest {
 protected:
  // The pair without a library (built-in bodies); the gearing.
  TSimGearing* Open(const std::string& GearLines) {
    const fs::path F = Temp.Path / "gears";
    fs::create_directories(F);
    std::ofstream(F / "input.dat") << GearPairText(GearLines);
    EXPECT_TRUE(MainObject.OpenModelFolder(F));
    if (SubsystemCount != 1) return nullptr;
    S = SimSubsystems[1].get();
    auto& L = S->ElementLists[GearingList];
    return L.size() == 1 ? static_cast<TSimGearing*>(L[0]) : nullptr;
  }
  // The constraint groups of the tree at the angles q and rates w.
  TConstraintSystem Evaluate(const std::pair<double, double>& q, const std::pair<double, double>& w,
                             bool Predicted) {
    S->Coords = S->PredictorCoords = {q.first, q.second};
    S->Velocities = S->PredictorVelocities = {w.first, w.second};
    EvaluateTree(1, Predicted);
    TConstraintSystem C;
    PrepareTreeConstraints(1, C, Predicted);
    return C;
  }
  TSimSubsystem* S = nullptr;
};

struct TGearCase {
  const char* Lines;
  double R1, R2;
  double Row1;  // the row's entry of wheel 1: R1 outside, -R1 inside a ring
};
const TGearCase GearCases[] = {
    {"gearratio=0.5; clearance=0; cstiff=1e6; cdiss=0;", 0.1, 0.2, 0.1},
    {"gearratio=0.5; clearance=0; cstiff=1e6; cdiss=0; gearing=internal;", 0.3, 0.6, -0.3},
};

// The mesh points move alike along the mesh direction: R1 w1 + R2 w2 = 0
// for wheels turning against each other, -R1 w1 + R2 w2 = 0 for a wheel
// inside a ring. The row holds these factors at any angle, the position
// residual is 0 and the velocity residual the row times the rates.
TEST_F(GearMeshTest, MeshRowAgainstThePitchRadii) {
  for (const TGearCase& G : GearCases) {
    SCOPED_TRACE(G.Lines);
    TSimGearing* Gear = Open(G.Lines);
    ASSERT_NE(Gear, nullptr);
    EXPECT_EQ(S->CountGearingConstraints(), (std::pair<int32_t, int32_t>{1, 0}));
    RhsCount = 2;
    const std::pair<double, double> Angles[] = {{0, 0}, {0.4, -0.7}, {-2.0, 1.3}};
    const std::pair<double, double> Rates[] = {{1, 0}, {0.3, -2.5}, {-1.2, 0.9}};
    for (size_t k = 0; k < 3; ++k) {
      const auto [w1, w2] = Rates[k];
      const TConstraintSystem C = Evaluate(Angles[k], Rates[k], false);
      ASSERT_EQ(C.Groups.size(), 1u);
      const TConstraintGroup& Grp = C.Groups[0];
      ASSERT_EQ(Grp.RowCount, 1);
      EXPECT_NEAR(Gear->R1, G.R1, 1e-12);
      EXPECT_NEAR(Gear->R2, G.R2, 1e-12);
      EXPECT_NEAR(Grp.Blocks[0][0][0], G.Row1, 1e-12);
      EXPECT_NEAR(Grp.Blocks[0][0][1], G.R2, 1e-12);
      EXPECT_EQ(Grp.Rhs[0][0], 0.0);
      EXPECT_NEAR(Grp.Rhs[1][0], G.Row1 * w1 + G.R2 * w2, 1e-12);
      EXPECT_NEAR(RunState.DifferentialError, std::fabs(G.Row1 * w1 + G.R2 * w2), 1e-12);
    }
    // The run's steps leave the condition to the tooth force and do not set
    // up the mesh again, which would restart the wheel angles.
    Gear->SavedAngle1 = 0.25;
    EXPECT_EQ(CountTreeBlocks(1, true), 0);
    EXPECT_EQ(CountTreeBlocks(1, false), 1);
    EXPECT_TRUE(Evaluate({0.1, 0.2}, {1, 1}, true).Groups.empty());
    EXPECT_EQ(Gear->SavedAngle1, 0.25);
    MainObject.CloseModel();
    TreeList.clear();
  }
}

// A switched-off gearing says so at every evaluation of its condition and
// gives no rows: no group, nothing to assemble.
TEST_F(GearMeshTest, DisabledGearingGivesNoRows) {
  TSimGearing* Gear = Open(GearCases[0].Lines);
  ASSERT_NE(Gear, nullptr);
  Gear->Enabled = false;
  MessageLog->clear();
  RhsCount = 2;
  EXPECT_TRUE(Evaluate({0, 0}, {4, 0}, false).Groups.empty());
  EXPECT_TRUE(LogHas("Error: Disabled gearing"));
  EXPECT_EQ(S->CountGearingConstraints(), (std::pair<int32_t, int32_t>{0, 0}));
  EXPECT_EQ(CountTreeBlocks(1, false), 0);
  TSimRun Run;
  BuildSimRun(Run);
  ASSERT_EQ(AssembleTrees(Run.Model), 0);
  EXPECT_EQ(S->Velocities[0], 4);
  EXPECT_EQ(S->Velocities[1], 0);
}

// The assembly closes the mesh velocities: the larger wheel's rate is the
// dependent one (the larger entry of the row), so wheel 1 keeps its 4 rad/s
// and wheel 2 takes -R1/R2 of it outside, +R1/R2 inside a ring. Afterwards
// the condition has left the constraint list; the next assembly takes it
// up again.
TEST_F(GearMeshTest, AssemblyClosesTheMeshVelocities) {
  for (const TGearCase& G : GearCases) {
    SCOPED_TRACE(G.Lines);
    ASSERT_NE(Open(G.Lines), nullptr);
    TSimRun Run;
    BuildSimRun(Run);
    // A second run joins the conditions again.
    for (int Pass = 1; Pass <= 2; ++Pass) {
      SCOPED_TRACE(Pass);
      S->Velocities = {4, 0};
      ASSERT_EQ(AssembleTrees(Run.Model), 0);
      EXPECT_NEAR(S->Velocities[0], 4, 1e-12);
      EXPECT_NEAR(S->Velocities[1], -G.Row1 / G.R2 * 4, 1e-12);
      EXPECT_TRUE(SubsystemConstraints(S).empty());
    }
    MainObject.CloseModel();
    TreeList.clear();
  }
}

// The external pair built by vxinput, wheel 1 driven by a torque of 0.3 and
// started at 4 rad/s with wheel 2 at rest. The assembly puts wheel 2 at
// -2 rad/s, and from the first frame on the stiff teeth keep w2 = -w1 / 2
// while both turn as one inertia J1 + (R1/R2)^2 J2 = 0.03:
// w1 = 4 + 0.3 t / 0.03. Without the closed start the teeth would strike
// at 2 rad/s and the rates would ring far off these lines.
class GeneratedGearTest : public RunBindingTest,
                          public ::testing::WithParamInterface<const char*> {};

TEST_P(GeneratedGearTest, AssembledPairTurnsAtTheRatioUnderATorque) {
  const std::string Lang = GetParam();
  const fs::path F = Temp.Path / ("gearpair" + Lang.substr(1));
  ASSERT_TRUE(GenerateModelLibrary(
      F,
      GearPairText("gearratio=0.5; clearance=0; cstiff=1e6; cdiss=1e3; gearangle=20; "
                   "frictionangle=3;",
                   "  jfrctype=expression; expression=0.3; \n"),
      Lang));
  ASSERT_TRUE(MainObject.OpenModelFolder(F));
  TSimSubsystem& S = *SimSubsystems[1];
  ASSERT_FALSE(S.NoLibrary);
  S.Velocities = {4, 0};
  const TSubsystemStates States{TSubsystemState{S.NCoords, S.NState, S.Coords.data(),
                                                S.Velocities.data(), nullptr, nullptr,
                                                S.Fixation.data()}};
  ASSERT_EQ(SaveInitialConditions(F, "last.xv", States), 0);
  MainObject.CloseModel();
  TreeList.clear();
  const std::vector<TGearUserConstraintsFrame> Fr =
      Frames(RunBatchRecording(F, "tout = 1; step = 0.01; error = 1e-9; method = bdf;\n"), 2);
  ASSERT_GT(Fr.size(), 90u);
  EXPECT_NEAR(Fr[0].v[0], 4, 1e-6);
  EXPECT_NEAR(Fr[0].v[1], -2, 1e-6);
  for (const TGearUserConstraintsFrame& P : Fr) {
    SCOPED_TRACE(P.t);
    ASSERT_NEAR(P.v[1] / P.v[0], -0.5, 1e-4);
    ASSERT_NEAR(P.v[0] / (4 + 0.3 * P.t / 0.03), 1, 1e-4);
  }
  EXPECT_NEAR(Fr.back().t, 1, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(BothBackEnds, GeneratedGearTest, ::testing::Values("/L1", "/L0"),
                         [](const auto& Info) { return std::string(Info.param).substr(1); });

}  // namespace

namespace {

// A bob of 2 kg free in the x-z plane (coordinates x, z) under gravity, and
// two blocks on slides along x (s1, s2; 1 kg and 0.5 kg) held by springs of
// 200 and 50 N/m at their zero. The user unit declares two constraints at
// message -10: the bob stays on the circle x^2 + z^2 = 1, and s2 = 2 s1.
std::string UserConstraintModel() {
  return "with main; version=30 ;\n"
         "  type=mbs; eqtype = nonlinear;  autogravity=true; size=1; scene=0; \n"
         "  with egravity; gravityz=-1.0; \n"
         "with body1; name=\"bob\"; \n  m=2; ixx=0.001; iyy=0.001; izz=0.001; \n"
         "with body2; name=\"b1\"; \n  m=1; ixx=0.001; iyy=0.001; izz=0.001; \n"
         "with body3; name=\"b2\"; \n  m=0.5; ixx=0.001; iyy=0.001; izz=0.001; \n"
         "with joint1; name=\"plane\"; type=6dof; bd1=\"Base0\"; bd2=\"bob\"; \n"
         "  with jnt6dof; \n  x0=0.6; \n  z0=-0.8; \n"
         "with joint2; name=\"s1\"; type=transl; bd1=\"Base0\"; bd2=\"b1\"; \n"
         "  with jnt1dof; \n  e1x= 1.; e2x= 1.; \n  coord0= 0.05; \n"
         "with joint3; name=\"s2\"; type=transl; bd1=\"Base0\"; bd2=\"b2\"; \n"
         "  with jnt1dof; \n  e1x= 1.; e2x= 1.; \n  coord0= 0.1; \n"
         "with bfrc; name=\"k1\"; type=linear; bd1=\"Base0\"; bd2=\"b1\"; \n"
         "  ro1x=-1; argument=x; \n  k=200; x0=1; \n"
         "with bfrc; name=\"k2\"; type=linear; bd1=\"Base0\"; bd2=\"b2\"; \n"
         "  ro1x=-1; argument=x; \n  k=50; x0=1; \n"
         "with end;\n";
}

// What a model author writes into the user unit: the declaration at
// message -10 and the two constraints, row by row.
bool WriteConstraintCode(const fs::path& F, bool Pascal) {
  std::string Text = ReadUserUnit(F, Pascal);
  if (Pascal)
    return InsertAfter(Text, "procedure UserCalc(", "case _VXMessage of\n",
                       "      -10 : SetUserConstraints(_isubs, 2);\n") &&
           InsertAfter(Text, "procedure UserConCalc(", "_PzAll[SubIndx[_isubs]];\n",
                       "    if _ic = 0 then begin\n"
                       "      _Jacobi^[1]^[1] := 2 * _x^[1];\n"
                       "      _Jacobi^[1]^[2] := 2 * _x^[2];\n"
                       "      _Error^[1]^[1] := sqr(_x^[1]) + sqr(_x^[2]) - 1;\n"
                       "      if _nright > 1 then\n"
                       "        _Error^[2]^[1] := 2 * (_x^[1] * _v^[1] + _x^[2] * _v^[2]);\n"
                       "    end else begin\n"
                       "      _Jacobi^[2]^[3] := -2;\n"
                       "      _Jacobi^[2]^[4] := 1;\n"
                       "      _Error^[1]^[2] := _x^[4] - 2 * _x^[3];\n"
                       "      if _nright > 1 then _Error^[2]^[2] := _v^[4] - 2 * _v^[3];\n"
                       "    end;\n") &&
           WriteUserUnit(F, Pascal, Text);
  return InsertAfter(Text, "void UserCalc(", "switch( _VXMessage )\n     {\n",
                     "      case -10 : SetUserConstraints(_isubs, 2); break;\n") &&
         InsertAfter(Text, "void UserConCalc(", "_PzAll[SubIndx[_isubs-1]-1];\n",
                     "    if (_ic == 0) {\n"
                     "      _Jacobi[0][0] = 2 * _x[0];\n"
                     "      _Jacobi[0][1] = 2 * _x[1];\n"
                     "      _Error[0][0] = _x[0] * _x[0] + _x[1] * _x[1] - 1;\n"
                     "      if (_nright > 1) _Error[1][0] = 2 * (_x[0] * _v[0] + _x[1] * _v[1]);\n"
                     "    } else {\n"
                     "      _Jacobi[1][2] = -2;\n"
                     "      _Jacobi[1][3] = 1;\n"
                     "      _Error[0][1] = _x[3] - 2 * _x[2];\n"
                     "      if (_nright > 1) _Error[1][1] = _v[3] - 2 * _v[2];\n"
                     "    }\n") &&
         WriteUserUnit(F, Pascal, Text);
}

// The pendulum angle th from the downward vertical, th'' = -g sin th (unit
// length), by RK4 from rest at th0, at the times asked for.
std::vector<double> PendulumAngles(double th0, const std::vector<double>& Times) {
  const double g = 9.81, h = 1e-4;
  double th = th0, w = 0, t = 0;
  std::vector<double> Out;
  for (double Want : Times) {
    while (t < Want - 1e-12) {
      const double s = std::min(h, Want - t);
      auto f = [g](double a) { return -g * std::sin(a); };
      const double k1 = w, l1 = f(th);
      const double k2 = w + s / 2 * l1, l2 = f(th + s / 2 * k1);
      const double k3 = w + s / 2 * l2, l3 = f(th + s / 2 * k2);
      const double k4 = w + s * l3, l4 = f(th + s * k3);
      th += s / 6 * (k1 + 2 * k2 + 2 * k3 + k4);
      w += s / 6 * (l1 + 2 * l2 + 2 * l3 + l4);
      t += s;
    }
    Out.push_back(th);
  }
  return Out;
}

class GeneratedUserConstraintTest : public RunBindingTest,
                                    public ::testing::WithParamInterface<const char*> {};

// The bob swings as the pendulum of length 1 from th0 = asin 0.6; the tied
// slides oscillate as one mass m1 + 4 m2 = 3 on the stiffness k1 + 4 k2 =
// 400: s1 = 0.05 cos(sqrt(400/3) t), s2 = 2 s1.
TEST_P(GeneratedUserConstraintTest, ConstraintsOfTheUserUnitHoldTheMotion) {
  const std::string Lang = GetParam();
  const fs::path F = Temp.Path / ("usercon" + Lang.substr(1));
  ASSERT_TRUE(GenerateModelLibrary(F, UserConstraintModel(), Lang));
  ASSERT_TRUE(WriteConstraintCode(F, Lang == "/L0"));
  ASSERT_TRUE(GenerateModelLibrary(F, UserConstraintModel(), Lang));

  // The declaration reaches the subsystem; the library's rows and residuals
  // reach the tree's constraint group.
  ASSERT_TRUE(MainObject.OpenModelFolder(F));
  TSimSubsystem& S = *SimSubsystems[1];
  ASSERT_EQ(S.NCoords, 4);
  EXPECT_EQ(S.UserConstraintCount, 2);
  ASSERT_EQ(TreeList.size(), 1u);
  EXPECT_EQ(TreeList[0]->OwnConstraintMembers, 1);
  S.Coords = {0.3, -0.9, 0.2, 0.5};
  S.Velocities = {1.5, -0.5, 0.1, 0.4};
  RhsCount = 2;
  EvaluateTree(1, false);
  TConstraintSystem C;
  ASSERT_EQ(PrepareTreeConstraints(1, C, false), 1);
  ASSERT_EQ(C.Groups[0].RowCount, 2);
  EXPECT_EQ(C.Groups[0].Blocks[0][0], (std::vector<double>{0.6, -1.8, 0, 0}));
  EXPECT_EQ(C.Groups[0].Blocks[0][1], (std::vector<double>{0, 0, -2, 1}));
  EXPECT_NEAR(C.Groups[0].Rhs[0][0], 0.09 + 0.81 - 1, 1e-15);
  EXPECT_NEAR(C.Groups[0].Rhs[0][1], 0.1, 1e-15);
  EXPECT_NEAR(C.Groups[0].Rhs[1][0], 2 * (0.45 + 0.45), 1e-15);
  EXPECT_NEAR(C.Groups[0].Rhs[1][1], 0.2, 1e-15);
  MainObject.CloseModel();
  TreeList.clear();

  auto Check = [](const std::vector<TGearUserConstraintsFrame>& Fr) {
    ASSERT_GT(Fr.size(), 190u);
    std::vector<double> Times;
    for (const TGearUserConstraintsFrame& P : Fr) Times.push_back(P.t);
    const std::vector<double> Th = PendulumAngles(std::asin(0.6), Times);
    const double w = std::sqrt(400.0 / 3);
    for (size_t i = 0; i < Fr.size(); ++i) {
      const TGearUserConstraintsFrame& P = Fr[i];
      SCOPED_TRACE(P.t);
      ASSERT_NEAR(P.q[0], std::sin(Th[i]), 2e-5);
      ASSERT_NEAR(P.q[1], -std::cos(Th[i]), 2e-5);
      ASSERT_NEAR(P.q[2], 0.05 * std::cos(w * P.t), 2e-5);
      ASSERT_NEAR(P.q[3], 2 * P.q[2], 1e-6);
    }
    EXPECT_NEAR(Fr.back().t, 2, 1e-3);
  };
  // In process with both solutions of the constrained steps (the Newton
  // correction with multipliers and the coordinate elimination).
  for (bool NullSpace : {false, true}) {
    SCOPED_TRACE(NullSpace ? "null space" : "direct");
    ASSERT_TRUE(MainObject.OpenModelFolder(F));
    IntegrationSettings.Method = MethodBDF;
    IntegrationSettings.NullSpace = NullSpace;
    IntegrationSettings.EndTime = 2;
    IntegrationSettings.OutputStep = 0.01;
    IntegrationSettings.Tolerance = 1e-9;
    TSimRun Run;
    BuildSimRun(Run);
    std::vector<TGearUserConstraintsFrame> Fr;
    TSimSubsystem* P = SimSubsystems[1].get();
    Run.Model.OutputPoint = [&](double) {
      Fr.push_back({RunState.t, {P->Coords.begin(), P->Coords.begin() + 4}, {}});
    };
    ASSERT_EQ(RunIntegration(Run.Model, RunModeFull), 0);
    Check(Fr);
    MainObject.CloseModel();
    TreeList.clear();
  }
  // vxsimul in batch.
  Check(Frames(RunBatchRecording(F, "tout = 2; step = 0.01; error = 1e-9; method = bdf;\n"), 4));
}

INSTANTIATE_TEST_SUITE_P(BothBackEnds, GeneratedUserConstraintTest, ::testing::Values("/L1", "/L0"),
                         [](const auto& Info) { return std::string(Info.param).substr(1); });

// The service declares the constraints: a refused count creates nothing, a
// second declaration changes the count of the one element. The element
// calls UserConCalc once per equation with the residual vectors and adds the
// squared residuals to the error sums; at a count of 0 it asks nothing and
// adds nothing.
TEST_F(BindingTest, UserConstraintCountDecidesTheLibraryCalls) {
  const fs::path Folder = Temp.Path / "m";
  WriteModel(Folder, "generation=composite;");
  PutLibrary(Folder, "tl_v30");
  ASSERT_TRUE(MainObject.OpenModelFolder(Folder));
  TSimSubsystem& S = *SimSubsystems[1];
  EXPECT_EQ(VxService::SetUserConstraints(1, 0), -1);
  EXPECT_TRUE(SubsystemConstraints(&S).empty());
  struct TCase {
    int32_t Count;
    int32_t Calls;
  };
  for (const TCase& K : {TCase{2, 2}, TCase{3, 3}, TCase{0, 0}}) {
    SCOPED_TRACE(K.Count);
    if (K.Count > 0)
      ASSERT_EQ(VxService::SetUserConstraints(1, K.Count), 0);
    else
      S.SetUserConstraintCount(0);
    const auto List = SubsystemConstraints(&S);
    ASSERT_EQ(List.size(), 1u);
    auto* U = dynamic_cast<TSimUserConstraint*>(List[0]);
    ASSERT_NE(U, nullptr);
    EXPECT_EQ(U->EquationCount, K.Count);
    // The test library reports the first position residual it was handed.
    for (int32_t i = 0; i < K.Count; ++i) U->Residuals[0][size_t(i)] = 3 + i;
    RhsCount = 2;
    ConstraintErrorSums = {0.5, 0.25, 0};
    LibEvents.clear();
    U->Evaluate(false);
    EXPECT_EQ(LibEvents, std::vector<TLibEvent>(size_t(K.Calls), TLibEvent{"UserConCalc", 1, 3}));
    double Sum = 0;
    for (int32_t i = 0; i < K.Count; ++i) Sum += (3 + i) * (3 + i);
    EXPECT_EQ(ConstraintErrorSums.Algebraic, 0.5 + Sum);
    EXPECT_EQ(ConstraintErrorSums.Differential, 0.25);
  }
  ConstraintErrorSums = {};
}

}  // namespace
