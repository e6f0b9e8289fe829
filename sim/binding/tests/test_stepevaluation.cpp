// The passes of a tree's evaluation for a step, seen from a model library
// that reports every call with the flags it was made under: the order of
// parameters, kinematics, message 190, forces with the mass matrix in one
// call, and EqCalc; the equations of additional variables; a linear model;
// the railway forces that end the evaluation.
#include "foundation/LangTable.h"
#include "foundation/Translator.h"
#include "sim/binding/SimBuild.h"
#include "sim/binding/SubsystemTrees.h"
#include "sim/binding/TreeSolve.h"
#include "sim/binding/tests/BindingTestSupport.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/TreeStep.h"

namespace fs = std::filesystem;

namespace {

class StepEvaluationTest : public BindingTest {
 protected:
  void SetUp() override {
    BindingTest::SetUp();
    InstallModelEvaluation();
    const fs::path F = Temp.Path / "passes";
    WriteModel(F, "generation=composite;",
               "$ Bodies\nwith body1; name=\"b\"; m=1; ixx=1; iyy=1; izz=1;\n$ Joints\n"
               "with joint1; name=\"h\"; type=rotat; bd1=\"Base0\"; bd2=\"b\";\n"
               "  with jnt1dof; e1y=1; e2y=1;\n");
    PutLibrary(F, "tl_passes");
    ASSERT_TRUE(MainObject.OpenModelFolder(F));
    ASSERT_FALSE(SimSubsystems[1]->NoLibrary);
  }
  void TearDown() override {
    IsRailwayModel = false;
    BindingTest::TearDown();
    ExprNameHook = nullptr;
    TreeList.clear();
  }
  // The reports of the library that show the passes, in order.
  static std::vector<TLibEvent> Passes() {
    std::vector<TLibEvent> R;
    for (const TLibEvent& E : LibEvents)
      if (E.Name == "ParCalc" || E.Name == "Pass" || E.Name == "EqCalc" || E.Name == "Ode1" ||
          E.Name == "Ode2" || (E.Name == "UserCalc" && E.B == 190))
        R.push_back(E.Name == "ParCalc" ? TLibEvent{E.Name, E.A, 0} : E);
    return R;
  }
  // One evaluation at the predicted state q = 0.25, v = -1.5 with a stale
  // predicted acceleration and a stale block entry.
  static void Evaluate() {
    TSimSubsystem& S = *SimSubsystems[1];
    S.PredictorCoords[0] = 0.25;
    S.PredictorVelocities[0] = -1.5;
    S.PredAccelerations[0] = 9;
    S.MassRows[0][0] = 77;
    LibEvents.clear();
    ClearTreeForces(1);
    EvaluateTreeForNewton(1);
  }
};

TEST_F(StepEvaluationTest, PassesInOrderWithTheirFlags) {
  TSimSubsystem& S = *SimSubsystems[1];
  Evaluate();
  // Kinematics with zeroed predicted accelerations, message 190, then one
  // call for the forces and the mass pass writing the block it is given,
  // then EqCalc under the force and mass flags seeing that block.
  EXPECT_EQ(Passes(), (std::vector<TLibEvent>{{"ParCalc", 1, 0},
                                              {"Pass", 100, 1},
                                              {"UserCalc", 1, 190},
                                              {"Pass", 11, 3},
                                              {"EqCalc", 11, 5}}));
  EXPECT_EQ(S.MassRows[0][0], 5.0);
  EXPECT_EQ(S.ForceVector()[0], 4.25);  // EqCalc at the predicted state
  EXPECT_EQ(
      UserVars->KinemCalculation + UserVars->ForcesCalculation + UserVars->MassMatrixCalculation,
      0);
  EXPECT_EQ(UserVars->MMatrixPtr, nullptr);
  EXPECT_EQ(UserVars->APredVector, nullptr);
  EXPECT_EQ(RunCode, 0);
}

// A tree of two subsystems with a library each: ParCalc of every member
// before any kinematics, message 190 to the members in order, each pass over
// all members, and every member's own block filled before the EqCalc calls.
TEST_F(StepEvaluationTest, EveryPassGoesOverTheMembersInOrder) {
  MainObject.CloseModel();
  const fs::path R = Temp.Path / "root";
  const std::string Hinge =
      "$ Bodies\nwith body1; name=\"b\"; m=1; ixx=1; iyy=1; izz=1;\n$ Joints\n"
      "with joint1; name=\"h\"; type=rotat; bd1=\"Base0\"; bd2=\"b\";\n"
      "  with jnt1dof; e1y=1; e2y=1;\n";
  WriteWholeFile(R / "input.dat",
                 "with main; version=30; generation=composite;\n"
                 "with subs1; name=\"w1\"; type=mbsexternal;\n  parent=a;\n"
                 "with main;\n" +
                     Hinge +
                     "with bfrc; name=\"link\"; type=linear; bd1=\"b\"; bd2=\"w1.b\";\n"
                     "  argument=x; k=100; x0=0;\nwith end;\n");
  WriteWholeFile(R / "a" / "input.dat",
                 "with main; version=30; generation=composite;\n" + Hinge + "with end;\n");
  PutLibrary(R, "tl_passes");
  PutLibrary(R / "a", "tl_passes");
  ASSERT_TRUE(MainObject.OpenModelFolder(R));
  ASSERT_EQ(TreeList.size(), 1u);
  ASSERT_EQ(TreeList[0]->Members, (std::vector<int32_t>{1, 2}));
  for (int32_t s : {1, 2}) {
    ASSERT_FALSE(SimSubsystems[size_t(s)]->NoLibrary) << s;
    SimSubsystems[size_t(s)]->MassRows[0][0] = 77;
  }
  LibEvents.clear();
  ClearTreeForces(1);
  EvaluateTreeForNewton(1);
  std::vector<TLibEvent> Seen;
  for (const TLibEvent& E : LibEvents)
    if (E.Name == "ParCalc" || E.Name == "AllCalc" || E.Name == "EqCalc" ||
        (E.Name == "UserCalc" && E.B == 190))
      Seen.push_back(E.Name == "ParCalc" ? TLibEvent{E.Name, E.A, 0} : E);
  EXPECT_EQ(Seen, (std::vector<TLibEvent>{{"ParCalc", 1, 0},
                                          {"ParCalc", 2, 0},
                                          {"AllCalc", 1, 0},
                                          {"AllCalc", 2, 0},
                                          {"UserCalc", 1, 190},
                                          {"UserCalc", 2, 190},
                                          {"AllCalc", 1, 0},
                                          {"AllCalc", 2, 0},
                                          {"EqCalc", 11, 5},
                                          {"EqCalc", 11, 5}}));
}

TEST_F(StepEvaluationTest, AdditionalVariablesGetTheLibrarysEquations) {
  // One first-order and one second-order variable after the coordinate.
  TSimSubsystem& S = *SimSubsystems[1];
  S.SetFirstOrderCount(1);
  S.SetSecondOrderCount(1);
  S.AllocState();
  S.PlaceAdditionalVars();
  InitTree(1);
  ASSERT_EQ(S.NCoords, 3);
  Evaluate();
  std::vector<TLibEvent> P = Passes();
  ASSERT_GE(P.size(), 4u);
  EXPECT_EQ(P[2], (TLibEvent{"UserCalc", 1, 190}));
  EXPECT_EQ(P[3], (TLibEvent{"Ode1", 1, 0}));
  EXPECT_EQ(P[4], (TLibEvent{"Ode2", 1, 0}));
  // f = (EqCalc, -(10 + v), -(20 + x)); the variables' rows of the block
  // are 1 on the diagonal.
  EXPECT_EQ(S.ForceVector()[0], 4.25);
  EXPECT_EQ(S.ForceVector()[1], -(10 - 1.5));
  EXPECT_EQ(S.ForceVector()[2], -(20 + 0.25));
  EXPECT_EQ(S.MassRows[1][1], 1.0);
  EXPECT_EQ(S.MassRows[2][2], 1.0);
  EXPECT_EQ(S.MassRows[2][1], 0.0);
}

TEST_F(StepEvaluationTest, ALinearModelKeepsItsBlockFromEqCalc) {
  // No mass pass of AllCalc; the block is zeroed in its profile, EqCalc
  // (which fills a linear model's matrix) still runs.
  SimSubsystems[1]->Linear = true;
  Evaluate();
  EXPECT_EQ(Passes(), (std::vector<TLibEvent>{{"ParCalc", 1, 0},
                                              {"Pass", 100, 1},
                                              {"UserCalc", 1, 190},
                                              {"Pass", 10, 1},
                                              {"EqCalc", 11, 0}}));
}

TEST_F(StepEvaluationTest, RailwayForcesWithARunCodeEndTheEvaluation) {
  IsRailwayModel = true;
  int32_t Calls = 0;
  SimHooks.RailwayForces = [&] {
    ++Calls;
    SetRunCode(1017);
  };
  Evaluate();
  EXPECT_EQ(Calls, 1);
  EXPECT_EQ(Passes(),
            (std::vector<TLibEvent>{{"ParCalc", 1, 0}, {"Pass", 100, 1}, {"UserCalc", 1, 190}}));
  EXPECT_EQ(UserVars->ForcesCalculation, 1);  // left as they were
  EXPECT_EQ(RunCode, 1017);
}

TEST_F(StepEvaluationTest, AFailingLibraryEndsTheStepWithItsTextOnce) {
  MainObject.CloseModel();
  const fs::path F = Temp.Path / "ffail";
  WriteModel(F, "generation=composite;",
             "$ Bodies\nwith body1; name=\"b\"; m=1; ixx=1; iyy=1; izz=1;\n$ Joints\n"
             "with joint1; name=\"h\"; type=rotat; bd1=\"Base0\"; bd2=\"b\";\n"
             "  with jnt1dof; e1y=1; e2y=1;\n");
  PutLibrary(F, "tl_ffail");
  MessageLog->clear();
  ASSERT_TRUE(MainObject.OpenModelFolder(F));  // the open's evaluation fails first
  ClearRunCode();
  TSimSubsystem& S = *SimSubsystems[1];
  S.CorrectionsQ[0] = 7;
  for (int Step = 0; Step < 3; ++Step) {
    TTreeView View;
    MakeTreeView(1, View);
    TTreeStepState St = MakeTreeStepState(1, MethodBDF, false);
    TreeStepSolve(View, 0.01, St);
    EXPECT_EQ(St.RunCode, LibraryFailureRunCode);
    EXPECT_EQ(S.CorrectionsQ[0], 7.0);  // nothing solved
  }
  EXPECT_EQ(RunCode, LibraryFailureRunCode);
  EXPECT_TRUE(ModelCloseRequested);
  const std::string Text = FormatText(LoadString(220), {"FFuncCalc"});
  int32_t Lines = 0;
  for (const std::string& L : *MessageLog) Lines += L.find(Text) != std::string::npos;
  EXPECT_EQ(Lines, 1);
}

}  // namespace
