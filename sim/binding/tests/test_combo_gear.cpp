// The combined friction models driven step by step against their
// hand-derived forces, and the gearing on two hinged wheels without a
// library: backlash, rolling without error, the separating force of
// parallel axes only, and the geometries that cannot mesh.
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/LangTable.h"
#include "sim/binding/ComboFriction.h"
#include "sim/binding/GearElements.h"
#include "sim/binding/ScalarForces.h"
#include "sim/binding/SimBuild.h"
#include "sim/binding/SubsystemTrees.h"
#include "sim/binding/TreeSolve.h"
#include "sim/binding/tests/BindingTestSupport.h"
#include "sim/solvers/RunState.h"

namespace fs = std::filesystem;
using simmath::V3;

namespace {

struct TStepSet {
  explicit TStepSet(double h) : Saved(RunState.StepTaken) { RunState.StepTaken = h; }
  ~TStepSet() { RunState.StepTaken = Saved; }
  double Saved;
};

// A point moving at V = 1 with N = 100, mu = 0.3, mu0 = 0.4 drags the
// intermediate body: it sticks, breaks away at N mu0 and slides at N mu.
// With the clearance on, the body reaches the stop at 0.05 and stays stuck
// there whatever the spring force: -C (X - GapMax) - D V.
TEST(ComboFrictionModels, ClearanceStopHoldsWhereSlidingWouldGoOn) {
  const double h = 1e-3, C = 1e4, D = 10, N = 100, V = 1;
  TStepSet Step(h);
  for (bool Clearance : {false, true}) {
    SCOPED_TRACE(Clearance);
    T1DComboFrictionForce M;
    M.Init(C, D, 0.3, 0.4);
    M.ClearanceOn = Clearance;
    M.GapMin = -0.05;
    M.GapMax = 0.05;
    double F = 0, X = 0;
    for (int k = 0; k <= 200; ++k) {
      X = k * h;
      F = M.Value(N, X, V);
      ASSERT_TRUE(std::isfinite(F));
      M.StepDone();
    }
    if (Clearance) {
      EXPECT_TRUE(M.State.Stick);
      EXPECT_EQ(M.Contact, 2);
      EXPECT_NEAR(F, -C * (X - 0.05) - D * V, 1e-9);
    } else {
      EXPECT_FALSE(M.State.Stick);
      EXPECT_NEAR(F, -30, 1e-9);
    }
  }
}

// The 3D combined model slides against the velocity with N mu; with mu
// below 1e-6 both combined models give no friction (they would divide by
// N mu) and stay finite.
TEST(ComboFrictionModels, SlidingForceAndNoFrictionBelowTinyMu) {
  TStepSet Step(1e-3);
  for (double Mu : {0.3, 0.0}) {
    SCOPED_TRACE(Mu);
    T3DComboFrictionForce M3;
    M3.Init(1e4, 10, Mu, 0.4);
    T1DComboFrictionForce M1;
    M1.Init(1e4, 10, Mu, 0.4);
    V3 F{};
    double F1 = 0;
    for (int k = 0; k <= 100; ++k) {
      bool Stick = false;
      M3.Calc({0, 1, 0}, {0, k * 1e-3, 0}, Mu, 0.4, 100, F, Stick);
      M3.StepDone();
      F1 = M1.Value(100, k * 1e-3, 1);
      M1.StepDone();
      ASSERT_TRUE(std::isfinite(F[1]) && std::isfinite(F1));
    }
    EXPECT_NEAR(F[0], 0, 1e-12);
    EXPECT_NEAR(F[1], -100 * Mu, 1e-9);
    EXPECT_NEAR(F1, -100 * Mu, 1e-9);
  }
}

class GearingTest : public BindingTest {
 protected:
  void SetUp() override {
    BindingTest::SetUp();
    InstallModelEvaluation();
  }
  void TearDown() override {
    AnalysisMode = 0;
    BindingTest::TearDown();
  }
  // Wheel 1 on a hinge about z at the origin, wheel 2 on a hinge about
  // Axis2 at (0.3, 0, 0), meshing with the gear's data lines.
  TSimGearing* Open(const std::string& Axis2, const std::string& GearLines) {
    const fs::path F = Temp.Path / "gear";
    fs::create_directories(F);
    WriteModel(F, "type=mbs; autogravity=false;",
               "with body1; name=\"w1\"; m=1; ixx=1; iyy=1; izz=1;\n"
               "with body2; name=\"w2\"; m=1; ixx=1; iyy=1; izz=1;\n"
               "with joint1; name=\"h1\"; type=rotat; bd1=\"Base0\"; bd2=\"w1\";\n"
               "with jnt1dof; e1z=1; e2z=1;\n"
               "with joint2; name=\"h2\"; type=rotat; bd1=\"Base0\"; bd2=\"w2\";\n"
               "with jnt1dof; ro1x=0.3; e1" +
                   Axis2 + "=1; e2" + Axis2 +
                   "=1;\n"
                   "with sfrc1; name=\"mesh\"; type=gear; bd1=\"w1\"; bd2=\"w2\";\n"
                   "  e1z=1; e2" +
                   Axis2 + "=1; " + GearLines + "\n");
    EXPECT_TRUE(MainObject.OpenModelFolder(F));
    auto& L = SimSubsystems[1]->ElementLists[GearingList];
    EXPECT_EQ(L.size(), 1u);
    if (L.size() != 1) return nullptr;
    Evaluate(0, 0);
    auto* G = static_cast<TSimGearing*>(L[0]);
    G->InitGearGeometry();
    return G;
  }
  void Evaluate(double q1, double q2) {
    TSimSubsystem& S = *SimSubsystems[1];
    S.Coords = S.PredictorCoords = {q1, q2};
    S.Velocities = S.PredictorVelocities = {0, 0};
    ClearTreeForces(1);
    EvaluateTree(1, true);
  }
};

// Ratio 2 at a distance of 0.3: pitch radii 0.2 and 0.1. Turning wheel 1
// alone by q1 opens a transmission error of 0.2 q1; the teeth touch beyond
// half the backlash of 0.002 (always in the static analyses) and push with
// C (|error| - backlash / 2) along the mesh direction (y), the parallel
// axes adding tan(20 + 3 degrees) of it across. Wheels that rolled on each
// other (q2 = -2 q1) carry no force.
TEST_F(GearingTest, ToothForceBeyondTheBacklash) {
  struct TCase {
    double q1, q2;
    uint8_t Mode;
    double Tooth;
  };
  const TCase Cases[] = {
      {0.004, 0, 0, 0},     // inside the backlash
      {0.01, 0, 0, 1000},   // 0.002 - 0.001
      {-0.01, 0, 0, 1000},  // the other flank
      {0.004, 0, 3, 800},   // equilibrium search: no backlash
      {0.01, -0.02, 0, 0},  // rolled together
  };
  TSimGearing* G = Open("z",
                        "gearratio=2; clearance=0.002; cstiff=1e6; cdiss=0; gearangle=20; "
                        "frictionangle=3;");
  ASSERT_NE(G, nullptr);
  EXPECT_NEAR(G->R1, 0.2, 1e-12);
  EXPECT_NEAR(G->R2, 0.1, 1e-12);
  EXPECT_TRUE(G->ParallelAxes);
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.q1 << " " << C.q2 << " mode " << int(C.Mode));
    AnalysisMode = C.Mode;
    Evaluate(C.q1, C.q2);
    EXPECT_NEAR(std::fabs(G->ToothForce), C.Tooth, 1e-6);
    const double Sep = std::tan(23 * M_PI / 180) * C.Tooth;
    EXPECT_NEAR(G->SeparatingForce, Sep, 1e-6);
    TSimSubsystem& S = *SimSubsystems[1];
    // Wheel 2 takes the tooth force along y and is pushed away from wheel 1.
    EXPECT_NEAR(std::fabs(S.BodyForce(2)[1]), C.Tooth, 1e-6);
    EXPECT_NEAR(S.BodyForce(2)[0], Sep, 1e-6);
    EXPECT_NEAR(S.BodyForce(1)[0], -Sep, 1e-6);
    // The tooth force acts at the pitch radii: the same turning sense on
    // both wheels (the reaction at the far side of wheel 1).
    EXPECT_NEAR(std::fabs(S.BodyMoment(1)[2]), 0.2 * C.Tooth, 1e-6);
    EXPECT_NEAR(S.BodyMoment(1)[2] * 0.1, S.BodyMoment(2)[2] * 0.2, 1e-9);
  }
}

// Crossed axes mesh with a tooth force but no separating force.
TEST_F(GearingTest, CrossedAxesHaveNoSeparatingForce) {
  TSimGearing* G = Open("x", "gearratio=2; clearance=0; cstiff=1e6; cdiss=0;");
  ASSERT_NE(G, nullptr);
  EXPECT_FALSE(G->ParallelAxes);
  Evaluate(0.01, 0);
  EXPECT_GT(std::fabs(G->ToothForce), 100);
  EXPECT_EQ(G->SeparatingForce, 0);
}

// A ratio of 0 and an internal gearing of ratio 1 cannot mesh: run codes 61
// and 60, the geometry left as it was.
TEST_F(GearingTest, GeometriesThatCannotMesh) {
  const std::pair<const char*, int32_t> Cases[] = {{"gearratio=0;", 61},
                                                   {"gearratio=1; gearing=internal;", 60}};
  for (const auto& [Lines, Code] : Cases) {
    SCOPED_TRACE(Lines);
    ClearRunCode();
    TSimGearing* G = Open("z", Lines);
    ASSERT_NE(G, nullptr);
    EXPECT_EQ(RunCode, Code);
    EXPECT_EQ(G->R1, 0);
    MainObject.CloseModel();
  }
  ClearRunCode();
}

class ComboFrictionElementTest : public BindingTest {
 protected:
  void SetUp() override {
    BindingTest::SetUp();
    InstallModelEvaluation();
  }
};

// A block on a slide along z pressed by the axial law -|k| (z - 0.1) of a
// combined friction element (k = 500): below 0.1 the law pushes the block
// up; above it a unilateral element lets go entirely and forgets its
// contact, a two-sided one pulls the block back.
TEST_F(ComboFrictionElementTest, UnilateralElementLetsGoOfANegativeAxialForce) {
  struct TCase {
    bool Unilateral;
    double q, Fz;
    bool Active;
  };
  const TCase Cases[] = {
      {true, 0.0, 50, true},
      {true, 0.2, 0, false},
      {false, 0.2, -50, true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Unilateral << " q " << C.q);
    const fs::path F = Temp.Path / "combo";
    fs::create_directories(F);
    WriteModel(F, "type=mbs; autogravity=false;",
               std::string("with body1; name=\"block\"; m=1; ixx=1; iyy=1; izz=1;\n"
                           "with joint1; name=\"slide\"; type=transl; bd1=\"Base0\"; "
                           "bd2=\"block\";\nwith jnt1dof; e1z=1; e2z=1;\n"
                           "with sfrc1; name=\"guide\"; type=combofriction; bd1=\"Base0\"; "
                           "bd2=\"block\";\n"
                           "  flat=true; sc1=true; clearance=false; ez=1; exf=1;\n"
                           "  ffr=0.3; ffr0=0.4; cstiff=1e5; cdiss=100; fictbody=false; "
                           "unilateral=") +
                   (C.Unilateral ? "true" : "false") +
                   ";\n  with axlefrc; frctype=linear; k=500; x0=0.1;\n");
    ASSERT_TRUE(MainObject.OpenModelFolder(F));
    TSimSubsystem& S = *SimSubsystems[1];
    ASSERT_EQ(S.ElementLists[ComboFrictionList].size(), 1u);
    auto* E = static_cast<TSimComboFriction*>(S.ElementLists[ComboFrictionList][0]);
    EXPECT_EQ(E->Unilateral, C.Unilateral);
    // A contact committed at rest first, then the state of the case.
    for (double q : {0.0, C.q}) {
      E->OnStepDone();
      S.Coords = S.PredictorCoords = {q};
      S.Velocities = S.PredictorVelocities = {0};
      ClearTreeForces(1);
      EvaluateTree(1, true);
    }
    EXPECT_NEAR(S.BodyForce(1)[2], C.Fz, 1e-9);
    EXPECT_NEAR(E->AxialForce[2], C.Fz, 1e-9);
    auto* M = dynamic_cast<T1DFrictionForce*>(E->Model.get());
    ASSERT_NE(M, nullptr);
    EXPECT_EQ(M->State.SavedActive, C.Active);
    MainObject.CloseModel();
  }
}

// An axial law with an additional variable has no place among the
// coordinates outside a bipolar force: the element is left out and said.
TEST_F(ComboFrictionElementTest, AxialLawWithAVariableIsLeftOut) {
  const fs::path F = Temp.Path / "combo";
  fs::create_directories(F);
  WriteModel(F, "type=mbs; autogravity=false;",
             "with body1; name=\"block\"; m=1; ixx=1; iyy=1; izz=1;\n"
             "with joint1; name=\"slide\"; type=transl; bd1=\"Base0\"; bd2=\"block\";\n"
             "with jnt1dof; e1z=1; e2z=1;\n"
             "with sfrc1; name=\"guide\"; type=combofriction; bd1=\"Base0\"; bd2=\"block\";\n"
             "  flat=true; ez=1; exf=1;\n"
             "  with axlefrc; frctype=eplast; c=300; d=20;\n");
  ASSERT_TRUE(MainObject.OpenModelFolder(F));
  TSimSubsystem& S = *SimSubsystems[1];
  ASSERT_EQ(S.ElementLists[ComboFrictionList].size(), 1u);
  EXPECT_FALSE(static_cast<TSimComboFriction*>(S.ElementLists[ComboFrictionList][0])->Enabled);
  EXPECT_EQ(S.ForceLawVarCount, 0);
  EXPECT_TRUE(LogHas(FormatText(LoadString(90461), {"guide", "4"})));
}

}  // namespace
