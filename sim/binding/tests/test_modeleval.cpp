// Evaluation of an open model: joints, bodies and trees built from the model
// files, the built-in kinematics and composite-rigid-body mass matrix against
// the hand-derived equations of the example pendulums, quaternion
// elimination, expression names, model messages, and the handling of a
// model library that fails during an evaluation.
#include <cmath>
#include <numbers>

#include "elementbase/IdentMacr.h"
#include "foundation/LangTable.h"
#include "foundation/Translator.h"
#include "model/GraphicObject.h"
#include "model/ModelFile.h"
#include "model/ModelTime.h"
#include "sim/binding/Quaternions.h"
#include "sim/binding/SimBuild.h"
#include "sim/binding/SubsystemTrees.h"
#include "sim/binding/TreeSolve.h"
#include "sim/binding/tests/BindingTestSupport.h"
#include "sim/solvers/MassMatrixSolvers.h"
#include "sim/solvers/TreeStep.h"

namespace fs = std::filesystem;

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double Deg = Pi / 180.0;
constexpr double GModeleval = 9.81;

class ModelEvaluationTest : public BindingTest {
 protected:
  void SetUp() override {
    BindingTest::SetUp();
    InstallModelEvaluation();
  }
  void TearDown() override {
    BindingTest::TearDown();
    ExprNameHook = nullptr;
    TreeList.clear();
  }
  // A copy of an example model folder.
  fs::path Example(const std::string& Name) {
    const fs::path F = Temp.Path / Name;
    fs::create_directories(F);
    fs::copy_file(fs::path(VX_SOURCE_ROOT) / "examples" / Name / "input.dat", F / "input.dat");
    return F;
  }
  // One built-in evaluation of tree 1 at the subsystem's current state:
  // kinematics, the gravity forces, then forces and mass matrix.
  static void Evaluate() {
    ClearTreeForces(1);
    *UserVars = UserVarsRec{};
    UserVars->KinemCalculation = 1;
    SimSubsystems[1]->UpdateKinematics();
    CalcTreeRightHandSides(false, 1);
    CalcTreeForces(1, 0);
    UserVars->KinemCalculation = 0;
    UserVars->ForcesCalculation = 1;
    UserVars->MassMatrixCalculation = 1;
    CalcTreeRightHandSides(false, 1);
    *UserVars = UserVarsRec{};
  }
  static void ExpectVec(const TVec3& Got, const TVec3& Want, const char* What) {
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(Got[i], Want[i], 1e-12) << What << " [" << i << "]";
  }
};

// e(t) = (sin t, 0, cos t): the direction of a link hanging at angle t
// about y, and its derivative.
TVec3 E(double t) { return {std::sin(t), 0, std::cos(t)}; }
TVec3 Ed(double t) { return {std::cos(t), 0, -std::sin(t)}; }
TVec3 Lin(double a, const TVec3& x, double b = 0, const TVec3& y = {}) {
  return {a * x[0] + b * y[0], a * x[1] + b * y[1], a * x[2] + b * y[2]};
}
// A^T for a rotation by t about y: A maps inertial to body components.
TMat3 Ai0(double t) {
  const double c = std::cos(t), s = std::sin(t);
  return {c, 0, -s, 0, 1, 0, s, 0, c};
}

TEST_F(ModelEvaluationTest, BuiltInDoublePendulumFollowsTheHandDerivedEquations) {
  ASSERT_TRUE(MainObject.OpenModelFolder(Example("double_pendulum")));
  TSimSubsystem& S = *SimSubsystems[1];
  ASSERT_TRUE(S.NoLibrary);
  ASSERT_EQ(S.NCoords, 2);
  ASSERT_EQ(TreeList.size(), 1u);
  // Start values in degrees, turned into radians.
  EXPECT_NEAR(S.Coords[0], 30 * Deg, 1e-15);
  EXPECT_NEAR(S.Coords[1], -20 * Deg, 1e-15);
  // Body parameters of the model file (l1 = 1, l2 = 0.8, m1 = 1, m2 = 0.5).
  const double l1 = 1, l2 = 0.8, m1 = 1, m2 = 0.5, a1 = l1 / 2, a2 = l2 / 2;
  const double I1 = 0.0833 * m1 * l1 * l1, I2 = 0.0833 * m2 * l2 * l2;
  EXPECT_DOUBLE_EQ(S.Bodies[1]->Mass, m1);
  EXPECT_DOUBLE_EQ(S.Bodies[2]->Inertia[4], I2);

  struct TState {
    double q1, q2, v1, v2;
  };
  for (const TState& X : {TState{0.3, -0.2, 0, 0}, TState{1.1, 0.7, -0.4, 2.5},
                          TState{-2.0, 3.0, 1.5, -0.8}, TState{Pi, Pi / 2, 0.1, 0.2}}) {
    SCOPED_TRACE(testing::Message() << "q = (" << X.q1 << ", " << X.q2 << ")");
    S.Coords = {X.q1, X.q2};
    S.Velocities = {X.v1, X.v2};
    Evaluate();
    const double q12 = X.q1 + X.q2, w12 = X.v1 + X.v2;
    TSimRigidBody& B1 = *S.Bodies[1];
    TSimRigidBody& B2 = *S.Bodies[2];
    ExpectVec(B1.Position(), Lin(-a1, E(X.q1)), "r1");
    ExpectVec(B2.Position(), Lin(-l1, E(X.q1), -a2, E(q12)), "r2");
    ExpectVec(B1.Velocity(), Lin(-a1 * X.v1, Ed(X.q1)), "v1");
    ExpectVec(B2.Velocity(), Lin(-l1 * X.v1, Ed(X.q1), -a2 * w12, Ed(q12)), "v2");
    ExpectVec(B1.AngularVelocity(), {0, X.v1, 0}, "w1");
    ExpectVec(B2.AngularVelocity(), {0, w12, 0}, "w2");
    for (size_t i = 0; i < 9; ++i) {
      EXPECT_NEAR(B1.Orientation()[i], Ai0(X.q1)[i], 1e-12) << "A1 " << i;
      EXPECT_NEAR(B2.Orientation()[i], Ai0(q12)[i], 1e-12) << "A2 " << i;
    }
    // The textbook mass matrix of the double pendulum (lower triangle).
    const double c2 = std::cos(X.q2), s2 = std::sin(X.q2);
    ASSERT_NE(S.MassRows, nullptr);
    EXPECT_NEAR(S.MassRows[0][0],
                I1 + m1 * a1 * a1 + I2 + m2 * (l1 * l1 + a2 * a2 + 2 * l1 * a2 * c2), 1e-12);
    EXPECT_NEAR(S.MassRows[1][0], I2 + m2 * (a2 * a2 + l1 * a2 * c2), 1e-12);
    EXPECT_NEAR(S.MassRows[1][1], I2 + m2 * a2 * a2, 1e-12);
    // Force vector: velocity terms minus the generalized gravity forces
    // (M a + f = 0).
    const double h = m2 * l1 * a2 * s2;
    const double c1 = -h * (2 * X.v1 * X.v2 + X.v2 * X.v2), cc2 = h * X.v1 * X.v1;
    const double Q1 =
        -GModeleval * (m1 * a1 + m2 * l1) * std::sin(X.q1) - m2 * GModeleval * a2 * std::sin(q12);
    const double Q2 = -m2 * GModeleval * a2 * std::sin(q12);
    EXPECT_NEAR(S.ForceVector()[0], c1 - Q1, 1e-12);
    EXPECT_NEAR(S.ForceVector()[1], cc2 - Q2, 1e-12);
  }
}

TEST_F(ModelEvaluationTest, BuiltInPendulumHasItsPointMassEquation) {
  ASSERT_TRUE(MainObject.OpenModelFolder(Example("pendulum")));
  TSimSubsystem& S = *SimSubsystems[1];
  const double m = 2, l = 1, I = 0.008;
  for (double q : {0.0, 0.5, -2.5}) {
    S.Coords = {q};
    S.Velocities = {1.5};
    Evaluate();
    ExpectVec(S.Bodies[1]->Position(), Lin(-l, E(q)), "r");
    ExpectVec(S.Bodies[1]->Acceleration(), Lin(l * 1.5 * 1.5, E(q)), "a (centripetal)");
    EXPECT_NEAR(S.MassRows[0][0], I + m * l * l, 1e-12);
    EXPECT_NEAR(S.ForceVector()[0], m * GModeleval * l * std::sin(q), 1e-12);
    // The evaluation for output hands the accelerations to the joints:
    // the body's acceleration gains its tangential part.
    S.Accelerations = {2.0};
    ClearTreeForces(1);
    CalcTreeState(1);
    ExpectVec(S.Bodies[1]->Acceleration(), Lin(l * 1.5 * 1.5, E(q), -l * 2.0, Ed(q)), "a");
    S.Accelerations = {0.0};
  }
}

TEST_F(ModelEvaluationTest, JointCoordinatesProfileAndJointOrder) {
  // A joint whose second body is the ground walks its transformations
  // backwards: the last one's coordinate comes first, both negated.
  const fs::path F = Temp.Path / "rev";
  WriteModel(F, "type=mbs; eqtype=nonlinear;",
             "$ Bodies\nwith body1; name=\"b\"; m=1; ixx=1; iyy=1; izz=1;\n"
             "$ Joints\nwith joint1; name=\"j\"; type=comm; bd1=\"b\"; bd2=\"Base0\";\n"
             "  with et; type=rv; ez=1; coord0=30;\n  with et; type=rv; ex=1; coord0=60;\n");
  ASSERT_TRUE(MainObject.OpenModelFolder(F));
  TSimSubsystem& S = *SimSubsystems[1];
  ASSERT_EQ(S.Joints.size(), 1u);
  EXPECT_EQ(S.Joints[0]->Direction, -1);
  ASSERT_EQ(S.NCoords, 2);
  EXPECT_NEAR(S.Coords[0], -Pi / 3, 1e-15);
  EXPECT_NEAR(S.Coords[1], -Pi / 6, 1e-15);
  // The reversed walk with negated values is the inverse chain: the body
  // keeps the orientation the chain gives it, Rz(30) Rx(60).
  Evaluate();
  const double c3 = std::cos(Pi / 6), s3 = std::sin(Pi / 6), c6 = std::cos(Pi / 3),
               s6 = std::sin(Pi / 3);
  const TMat3 Rz{c3, -s3, 0, s3, c3, 0, 0, 0, 1}, Rx{1, 0, 0, 0, c6, -s6, 0, s6, c6};
  for (size_t i = 0; i < 3; ++i)
    for (size_t j = 0; j < 3; ++j) {
      double V = 0;
      for (size_t k = 0; k < 3; ++k) V += Rz[3 * i + k] * Rx[3 * k + j];
      EXPECT_NEAR(S.Bodies[1]->Orientation()[3 * i + j], V, 1e-12) << i << j;
    }
  // Without MassIndx.txt: the full profile.
  EXPECT_EQ(S.ProfileUpper, (std::vector<int32_t>{2, 2}));
  EXPECT_EQ(S.ProfileLower, (std::vector<int32_t>{1, 1}));
  MainObject.CloseModel();

  // Profile files: only a consistent one is used; a damaged one gives the
  // full profile and a warning naming the file.
  struct TCase {
    const char* Text;
    std::vector<int32_t> Upper, Lower;
    bool Warned;
  };
  const std::vector<TCase> Cases{
      {"3\n3\n3\n1\n1\n3\n", {3, 3, 3}, {1, 1, 3}, false},
      {"3\n3\n9\n1\n1\n1\n", {3, 3, 3}, {1, 1, 1}, true},   // upper beyond n_q
      {"3\n1\n3\n1\n1\n1\n", {3, 3, 3}, {1, 1, 1}, true},   // upper below its own row
      {"3\n3\n3\n1\n3\n1\n", {3, 3, 3}, {1, 1, 1}, true},   // lower above its own row
      {"3\n3\n3\n1\n1\n", {3, 3, 3}, {1, 1, 1}, true},      // a line short
      {"3\n3\nx\n1\n1\n1\n", {3, 3, 3}, {1, 1, 1}, true}};  // no number
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Text);
    MessageLog->clear();
    const fs::path P = Temp.Path / "MassIndx.txt";
    WriteWholeFile(P, C.Text);
    std::vector<int32_t> Up, Lo;
    EXPECT_EQ(ReadMassProfile(P, 3, Up, Lo), C.Warned ? 2 : 1);
    EXPECT_EQ(Up, C.Upper);
    EXPECT_EQ(Lo, C.Lower);
    EXPECT_EQ(LogHas(P.string()), C.Warned);
  }
}

TEST_F(ModelEvaluationTest, NumberingOfContactsSurfacesAndJointForces) {
  EXPECT_EQ(NumberZContacts({0, 4, 1, 5, 4}), (std::vector<int32_t>{0, 1, 0, 2, 3}));
  EXPECT_EQ(NumberSurfaceNames({"Road", "road", "Hill"}), (std::vector<int32_t>{0, 0, 1}));
  EXPECT_EQ(JointForceCode(1, 4, 3), 30015002);
}

TEST_F(ModelEvaluationTest, MassTextsThatAreNoNumberAreLoggedWithTheBody) {
  EXPECT_DOUBLE_EQ(ReadMassText("arm", " 12.5 "), 12.5);
  EXPECT_DOUBLE_EQ(ReadMassText("arm", ""), 0.0);
  EXPECT_FALSE(LogHas("arm"));
  EXPECT_DOUBLE_EQ(ReadMassText("arm", "m1*2"), 0.0);
  EXPECT_TRUE(LogHas("arm"));
  EXPECT_TRUE(LogHas("m1*2"));
}

TEST_F(ModelEvaluationTest, QuaternionStartValues) {
  const double Id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  EXPECT_EQ(QuaternionFromMatrix(Id), (std::array<double, 4>{1, 0, 0, 0}));
  // A half turn about x whose rounded trace lies just below -1: the roots
  // of slightly negative arguments are clamped, not NaN.
  const double Half[9] = {1, 0, 0, 0, -1 - 1e-16, 0, 0, 0, -1 - 1e-16};
  const std::array<double, 4> e = QuaternionFromMatrix(Half);
  for (double x : e) EXPECT_TRUE(std::isfinite(x));
  EXPECT_NEAR(e[0], 0, 1e-7);
  EXPECT_NEAR(std::fabs(e[1]), 1, 1e-12);
  // A rotation by 90 degrees about z, as the fict joint applies it.
  const double Rz[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
  const std::array<double, 4> q = QuaternionFromMatrix(Rz);
  EXPECT_NEAR(q[0], std::sqrt(0.5), 1e-15);
  EXPECT_NEAR(q[3], std::sqrt(0.5), 1e-15);
}

// A tree of hand-made subsystems without model objects.
class HandMadeTreeTest : public ModelEvaluationTest {
 protected:
  TSimSubsystem& AddSubsystem(int32_t nq) {
    if (SimSubsystems.empty()) SimSubsystems.push_back(nullptr);
    auto S = std::make_unique<TSimSubsystem>(nullptr);
    S->NCoords = S->NState = nq;
    S->AllocState();
    S->isubs = int32_t(SimSubsystems.size());
    SimSubsystems.push_back(std::move(S));
    SubsystemCount = int32_t(SimSubsystems.size()) - 1;
    return *SimSubsystems.back();
  }
  void OneTree() {
    TreeList.clear();
    auto T = std::make_unique<TTreeInfo>();
    for (int32_t s = 1; s <= SubsystemCount; ++s) T->Members.push_back(s);
    TreeList.push_back(std::move(T));
  }
  void TearDown() override {
    SimSubsystems.clear();
    SubsystemCount = 0;
    ModelEvaluationTest::TearDown();
  }
  static TSimQuaternion& AddQuaternion(TSimSubsystem& S, int32_t Offset) {
    S.Quaternions.push_back(std::make_unique<TSimQuaternion>());
    S.Quaternions.back()->Offset = Offset;
    return *S.Quaternions.back();
  }
};

TEST_F(HandMadeTreeTest, QuaternionEliminationAndCorrections) {
  TSimSubsystem& S = AddSubsystem(9);
  TSimQuaternion& A = AddQuaternion(S, 0);
  TSimQuaternion& B = AddQuaternion(S, 4);
  OneTree();
  EXPECT_TRUE(TreeHasQuaternions(1));
  S.Coords = {0.5, 0.5, 0.5, 0.5, 0, 0, 0, 0, 7};
  S.Velocities = {0.3, -0.1, 0.2, 0.4, 1, 2, 3, 4, 0};
  MainObject.BodyArrays[baQuaternionMatrix].Blocks = {std::vector<double>(18, -1.0)};
  MainObject.BodyArrays[baQuaternionVector].Blocks = {std::vector<double>(6, -1.0)};
  PrepareQuaternionElimination(1, false);
  // The blocks of the unit quaternion with e0 dependent: rows L_1..L_3 of
  // L(e) = 2 E, and no velocity term (l = L_0(e) = 0).
  EXPECT_EQ(std::vector<double>(MainObject.BodyArrays[baQuaternionMatrix].Blocks[0].begin() + 9,
                                MainObject.BodyArrays[baQuaternionMatrix].Blocks[0].end()),
            (std::vector<double>{2, 0, 0, 0, 2, 0, 0, 0, 2}));
  EXPECT_EQ(std::vector<double>(MainObject.BodyArrays[baQuaternionVector].Blocks[0].begin() + 3,
                                MainObject.BodyArrays[baQuaternionVector].Blocks[0].end()),
            (std::vector<double>{-0.0, -0.0, -0.0}));
  MainObject.FreeBodyArrays();
  // Equal magnitudes: the first is dependent.
  EXPECT_EQ(A.Dependent, 1);
  EXPECT_EQ(A.Others, (std::array<int32_t, 3>{2, 3, 4}));
  for (double c : A.Coef) EXPECT_DOUBLE_EQ(c, -1);
  // The zero quaternion becomes (1, 0, 0, 0) with e0 dependent.
  EXPECT_EQ(B.Dependent, 5);
  EXPECT_EQ(std::vector<double>(S.Coords.begin() + 4, S.Coords.begin() + 8),
            (std::vector<double>{1, 0, 0, 0}));
  // e . v = 0 for both.
  for (int32_t o : {0, 4}) {
    double Dot = 0;
    for (int i = 0; i < 4; ++i) Dot += S.Coords[size_t(o + i)] * S.Velocities[size_t(o + i)];
    EXPECT_NEAR(Dot, 0, 1e-15) << o;
  }
  // The dependent position correction is the sum of Coef times the
  // independent ones (packed into the first three places).
  RhsCount = 1;
  S.CorrectionsQ = {0.01, 0.02, 0.03, 99, 0.1, 0.2, 0.3, 99, 0.5};
  CompleteQuaternionCorrections(1);
  EXPECT_NEAR(S.CorrectionsQ[0], -(0.01 + 0.02 + 0.03), 1e-15);
  EXPECT_EQ(std::vector<double>(S.CorrectionsQ.begin() + 1, S.CorrectionsQ.begin() + 4),
            (std::vector<double>{0.01, 0.02, 0.03}));
  EXPECT_EQ(S.Fixation[0], 2);
  EXPECT_EQ(S.Fixation[4], 2);
  EXPECT_DOUBLE_EQ(S.CorrectionsQ[8], 0.5);

  // A quaternion that collapsed to zero, and one whose dependent component
  // became 0: no division by zero.
  S.Coords = {0, 0, 0, 0, 0, 0.6, 0.8, 0, 7};
  NormalizeTreeQuaternions(1);
  EXPECT_EQ(std::vector<double>(S.Coords.begin(), S.Coords.begin() + 4),
            (std::vector<double>{1, 0, 0, 0}));
  CorrectTreeQuaternions(1);
  for (double x : S.Coords) EXPECT_TRUE(std::isfinite(x));
  for (double x : S.Velocities) EXPECT_TRUE(std::isfinite(x));
  EXPECT_EQ(B.Dependent, 7);  // the largest component took over
  double Dot = 0;
  for (int i = 4; i < 8; ++i) Dot += S.Coords[size_t(i)] * S.Velocities[size_t(i)];
  EXPECT_NEAR(Dot, 0, 1e-14);
}

TEST_F(HandMadeTreeTest, ExpressionNames) {
  TSimSubsystem& S = AddSubsystem(4);
  S.Coords = {1, 2, 3, 4};
  S.Velocities = {5, 6, 7, 8};
  S.Accelerations = {9, 10, 11, 12};
  ModelTime = 2.5;
  struct TCase {
    const char* Name;
    bool Found;
    double Value;
  };
  for (const TCase& C :
       {TCase{"t", true, 2.5}, TCase{"T", false, 0}, TCase{"x1_1", true, 1}, TCase{"v1_1", true, 5},
        TCase{"a1_4", true, 12}, TCase{"x0_1", false, 0}, TCase{"x1_0", false, 0},
        TCase{"x1_", false, 0}, TCase{"xa_1", false, 0}, TCase{"x1_5", false, 0},
        TCase{"y1_1", false, 0}, TCase{"x2_1", false, 0}}) {
    double V = -1;
    EXPECT_EQ(ExprNameLookup(C.Name, V), C.Found) << C.Name;
    if (C.Found) {
      EXPECT_EQ(V, C.Value) << C.Name;
    }
  }
  ModelTime = 0;
}

TEST_F(HandMadeTreeTest, TreeOffsetsAndArrays) {
  for (int32_t nq : {6, 4, 2}) AddSubsystem(nq);
  MainObject.CoordCounts.assign(3, 0);
  MainObject.StateLengths.assign(3, 0);
  OneTree();
  InitTree(1);
  EXPECT_EQ(TreeList[0]->NT, 12);
  EXPECT_EQ(SimSubsystems[2]->TreeOffset, 6);
  EXPECT_EQ(SimSubsystems[3]->TreeOffset, 10);
  EXPECT_EQ(MainObject.CoordCounts, (std::vector<int32_t>{6, 4, 2}));
  ASSERT_NE(SimSubsystems[2]->MassRows, nullptr);
  SimSubsystems[2]->MassRows[3][3] = 1;  // the block is n_q x n_q
  FreeTreeArrays(1);
  EXPECT_EQ(SimSubsystems[2]->MassRows, nullptr);
}

TEST_F(ModelEvaluationTest, GroupingOfSubsystemsIntoTrees) {
  struct TCase {
    const char* What;
    std::vector<std::vector<int32_t>> Links;  // [0] unused
    std::vector<int32_t> Trees;               // tree number of 1..n
    int32_t ParentOf3;                        // subsystem whose node holds 3
  };
  const std::vector<TCase> Cases{
      {"2 links to 1, 3 alone", {{}, {}, {1}, {}}, {1, 1, 2}, 0},
      {"3 links to 2, found from the other side", {{}, {}, {1}, {2}}, {1, 1, 1}, 2},
      {"1 links to 3", {{}, {3}, {}, {}}, {1, 2, 1}, 1}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    std::vector<std::unique_ptr<TSubsTree>> Roots;
    const std::vector<int32_t> T = GroupSubsystems(3, C.Links, Roots);
    EXPECT_EQ(std::vector<int32_t>(T.begin() + 1, T.end()), C.Trees);
    // Find the node that holds 3 and its parent.
    int32_t Parent = -1;
    std::function<void(const TSubsTree&, int32_t)> Walk = [&](const TSubsTree& N, int32_t P) {
      if (N.Subsystem == 3) Parent = P;
      for (auto& Ch : N.Children) Walk(*Ch, N.Subsystem);
    };
    for (auto& R : Roots) Walk(*R, 0);
    EXPECT_EQ(Parent, C.ParentOf3);
  }
}

TEST_F(ModelEvaluationTest, ConstraintFlagAndOneEvaluationBetweenForceClearings) {
  ASSERT_TRUE(MainObject.OpenModelFolder(Example("fourbar")));
  EXPECT_TRUE(ConstraintFlag);  // a cut joint inside the root model
  MainObject.CloseModel();
  ASSERT_TRUE(MainObject.OpenModelFolder(Example("pendulum")));
  EXPECT_FALSE(ConstraintFlag);
  int32_t Calls = 0;
  auto Inner = SimHooks.BuiltInAllCalc;
  SimHooks.BuiltInAllCalc = [&](TSimSubsystem* S, bool St, double* x, double* v, int32_t& i,
                                double a, double b) {
    ++Calls;
    Inner(S, St, x, v, i, a, b);
  };
  CalcTreeState(1);
  CalcTreeState(1);
  EXPECT_EQ(Calls, 1);
  ClearTreeForces(1);
  CalcTreeState(1);
  EXPECT_EQ(Calls, 2);
}

TEST_F(ModelEvaluationTest, JointsFollowTheStateArraysWhenTheyGrow) {
  ASSERT_TRUE(MainObject.OpenModelFolder(Example("double_pendulum")));
  TSimSubsystem& S = *SimSubsystems[1];
  S.SetFirstOrderCount(50);  // q and v grow and move
  S.AllocState();
  ASSERT_NE(S.Joints[1]->ModelJoint, nullptr);
  EXPECT_EQ(S.Joints[1]->ModelJoint->StateValues, S.Coords.data() + 1);
  EXPECT_EQ(S.Joints[1]->ModelJoint->StoredVelocities, S.PredictorVelocities.data() + 1);
  // A model object that outlives its subsystem keeps no pointers into the
  // freed state.
  MainObject.CloseModel();
  auto M = std::make_unique<TVXSimpleObject>(nullptr);
  ASSERT_TRUE(::LoadModel(M.get(), Temp.Path / "double_pendulum"));
  TJoint* J = nullptr;
  {
    TSimSubsystem Sub(M.get());
    Sub.AllocState();
    J = Sub.Joints[0]->ModelJoint;
    ASSERT_NE(J, nullptr);
    ASSERT_EQ(J->StateValues, Sub.Coords.data());
  }
  EXPECT_EQ(J->StateValues, nullptr);
  EXPECT_EQ(J->StoredVelocities, nullptr);
}

TEST_F(ModelEvaluationTest, MacroQuestionIsAnsweredNoInBatch) {
  const fs::path F = Example("pendulum");
  TOOList List;
  auto* M = new TIdentMacros();
  M->Name = "set";
  M->Identifiers = {"gone"};
  M->ValueNames = {"a"};
  M->FurtherNames.assign(1, {});
  M->Values = {{1.0}};
  List.Add(M);
  ASSERT_TRUE(SaveIdentMacros(F / "macros", List));
  const std::string Before = ReadWholeFile(F / "macros");
  ASSERT_TRUE(MainObject.OpenModelFolder(F));
  EXPECT_TRUE(LogHas("gone"));  // the question went to the log
  EXPECT_EQ(ReadWholeFile(F / "macros"), Before);
}

TEST_F(ModelEvaluationTest, ModelMessagesAndTheAnswerOfTheLastSubsystem) {
  const fs::path R = Temp.Path / "root";
  WriteWholeFile(R / "input.dat",
                 "with main; version=30; generation=composite;\n"
                 "with subs1; name=\"w1\"; type=mbsexternal;\n  parent=a;\n"
                 "with subs2; name=\"w2\"; type=mbsexternal;\n  parent=b;\n"
                 "with main;\nwith end;\n");
  // Each external subsystem: one body on a hinge, so it has a state.
  for (const char* P : {"a", "b"})
    WriteWholeFile(R / P / "input.dat",
                   "with main; version=30; generation=composite;\n$ Bodies\n"
                   "with body1; name=\"b\"; m=1; ixx=1; iyy=1; izz=1;\n$ Joints\n"
                   "with joint1; name=\"h\"; type=rotat; bd1=\"Base0\"; bd2=\"b\";\n"
                   "  with jnt1dof; e1y=1; e2y=1;\nwith end;\n");
  PutLibrary(R / "a", "tl_answer1100");
  PutLibrary(R / "b", "tl_answer0");
  ASSERT_TRUE(MainObject.OpenModelFolder(R));
  ASSERT_EQ(SubsystemCount, 3);
  // -10 without any state, 1 with q and v but no accelerations.
  EXPECT_EQ(EventsNamed("UserCalcState"), (std::vector<TLibEvent>{{"UserCalcState", 0, -10},
                                                                  {"UserCalcState", 0, -10},
                                                                  {"UserCalcState", 3, 1},
                                                                  {"UserCalcState", 3, 1}}));
  // Subsystem 2 answers 1100, subsystem 3 answers 0: the last answer counts.
  EXPECT_EQ(MainObject.SendUserMessage(140), 0);
  LibEvents.clear();
  MainObject.CloseModel();
  EXPECT_EQ(EventsNamed("UserCalcState"),
            (std::vector<TLibEvent>{{"UserCalcState", 3, 150}, {"UserCalcState", 3, 150}}));
}

TEST_F(ModelEvaluationTest, AFailingLibraryIsReportedOnceAndEndsTheRun) {
  for (const auto& [Variant, Name] :
       {std::pair{"tl_ffail", "FFuncCalc"}, std::pair{"tl_tfail", "TFuncCalc"}}) {
    SCOPED_TRACE(Variant);
    MessageLog->clear();
    ClearRunCode();
    const fs::path F = Temp.Path / Variant;
    WriteModel(F, "generation=composite;");
    PutLibrary(F, Variant);
    int32_t Closes = 0;
    SimHooks.RequestClose = [&] { ++Closes; };
    // The open evaluates the model once: the failure is seen there.
    ASSERT_TRUE(MainObject.OpenModelFolder(F));
    EXPECT_EQ(RunCode, LibraryFailureRunCode);
    EXPECT_TRUE(ModelCloseRequested);
    EXPECT_GE(Closes, 1);
    UserVars->KinemCalculation = 1;
    CalcTreeRightHandSides(false, 1);
    CalcTreeRightHandSides(true, 1);
    const std::string Text = FormatText(LoadString(220), {Name});
    int32_t Lines = 0;
    for (const std::string& L : *MessageLog) Lines += L.find(Text) != std::string::npos;
    EXPECT_EQ(Lines, 1);
    // Every evaluation still reached the library.
    EXPECT_EQ(CountEvents("AllCalc"), 3);
    MainObject.CloseModel();
    LibEvents.clear();
  }
}

}  // namespace

namespace {

TEST_F(ModelEvaluationTest, TreesOfAModelWithExternalSubsystems) {
  // The root links its body to the body of w1 by a spring (a joint would
  // close a loop across the subsystems, which the opening refuses); w2 is
  // not linked: trees {1, 2} and {3}, w1's coordinates after the root's in
  // tree 1.
  const fs::path R = Temp.Path / "root";
  const std::string Hinge =
      "$ Bodies\nwith body1; name=\"b\"; m=1; ixx=1; iyy=1; izz=1;\n$ Joints\n"
      "with joint1; name=\"h\"; type=rotat; bd1=\"Base0\"; bd2=\"b\";\n"
      "  with jnt1dof; e1y=1; e2y=1;\n";
  WriteWholeFile(R / "input.dat",
                 "with main; version=30;\n"
                 "with subs1; name=\"w1\"; type=mbsexternal;\n  parent=a;\n"
                 "with subs2; name=\"w2\"; type=mbsexternal;\n  parent=b;\n"
                 "with main;\n" +
                     Hinge +
                     "with bfrc; name=\"link\"; type=linear; bd1=\"b\"; bd2=\"w1.b\";\n"
                     "  argument=x; k=100; x0=0;\nwith end;\n");
  for (const char* P : {"a", "b"})
    WriteWholeFile(R / P / "input.dat", "with main; version=30;\n" + Hinge + "with end;\n");
  ASSERT_TRUE(MainObject.OpenModelFolder(R));
  ASSERT_EQ(SubsystemCount, 3);
  ASSERT_EQ(TreeList.size(), 2u);
  EXPECT_EQ(TreeList[0]->Members, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(TreeList[1]->Members, (std::vector<int32_t>{3}));
  EXPECT_EQ(SimSubsystems[2]->TreeOffset, SimSubsystems[1]->NCoords);
  EXPECT_EQ(TreeList[0]->NT, SimSubsystems[1]->NCoords + SimSubsystems[2]->NCoords);
}

}  // namespace

namespace {

TEST_F(ModelEvaluationTest, WithALibraryTheBodiesAskItOncePerEvaluation) {
  const fs::path F = Temp.Path / "lib";
  WriteModel(F, "generation=composite;",
             "$ Bodies\nwith body1; name=\"b\"; m=1; ixx=1; iyy=1; izz=1;\n$ Joints\n"
             "with joint1; name=\"h\"; type=rotat; bd1=\"Base0\"; bd2=\"b\";\n"
             "  with jnt1dof; e1y=1; e2y=1;\n");
  PutLibrary(F, "tl_answer0");
  ASSERT_TRUE(MainObject.OpenModelFolder(F));
  TSimSubsystem& S = *SimSubsystems[1];
  ASSERT_FALSE(S.NoLibrary);
  LibEvents.clear();
  S.UpdateKinematics();
  EXPECT_EQ(S.Bodies[1]->Orientation()[0], 1.0);  // the library's answer: the body number
  S.Bodies[1]->Orientation();
  S.Bodies[1]->CentreOffset();
  EXPECT_EQ(CountEvents("Ai0Calc"), 1);
  S.UpdateKinematics();  // the next evaluation asks again
  S.Bodies[1]->Orientation();
  EXPECT_EQ(CountEvents("Ai0Calc"), 2);
  // ParCalc only in the kinematics pass.
  UserVars->KinemCalculation = 0;
  CalcTreeRightHandSides(false, 1);
  EXPECT_EQ(CountEvents("ParCalc"), 0);
  EXPECT_EQ(CountEvents("AllCalc"), 1);
  UserVars->KinemCalculation = 1;
  CalcTreeRightHandSides(false, 1);
  EXPECT_EQ(CountEvents("ParCalc"), 1);
}

TEST_F(ModelEvaluationTest, CutJointCoordinatesFollowTheAdditionalVariables) {
  ASSERT_TRUE(MainObject.OpenModelFolder(Example("fourbar")));
  TSimSubsystem& S = *SimSubsystems[1];
  const int32_t nq = S.NCoords, Cut = S.NState - S.NCoords;
  ASSERT_GT(Cut, 0);
  TSimJoint* CutJoint = nullptr;
  for (auto& J : S.Joints)
    if (J->Cut) CutJoint = J.get();
  ASSERT_NE(CutJoint, nullptr);
  EXPECT_EQ(CutJoint->FirstCoord, nq);
  std::vector<double> CutValues(S.Coords.begin() + nq, S.Coords.end());
  for (size_t i = 0; i < CutValues.size(); ++i)
    S.Coords[size_t(nq) + i] = CutValues[i] = 0.1 + double(i);
  S.SetFirstOrderCount(2);
  S.AllocState();
  S.PlaceAdditionalVars();
  S.PlaceAdditionalVars();  // nothing new to place
  EXPECT_EQ(CutJoint->FirstCoord, nq + 2);
  EXPECT_EQ(std::vector<double>(S.Coords.begin() + nq + 2, S.Coords.end()), CutValues);
  EXPECT_EQ(S.Coords[size_t(nq)], 0.0);
  EXPECT_EQ(S.Coords[size_t(nq) + 1], 0.0);
  EXPECT_EQ(CutJoint->ModelJoint->StateValues, S.Coords.data() + nq + 2);
}

}  // namespace

namespace {

// The double pendulum's tree handed to the step solve: the accelerations
// it solves for are those of the hand-derived equations M a = Q - c.
TEST_F(ModelEvaluationTest, TheStepSolveGivesTheHandDerivedAccelerations) {
  ASSERT_TRUE(MainObject.OpenModelFolder(Example("double_pendulum")));
  TSimSubsystem& S = *SimSubsystems[1];
  const double l1 = 1, l2 = 0.8, m1 = 1, m2 = 0.5, a1 = l1 / 2, a2 = l2 / 2;
  const double I1 = 0.0833 * m1 * l1 * l1, I2 = 0.0833 * m2 * l2 * l2;
  const double q1 = 0.9, q2 = -0.6, v1 = 1.2, v2 = -2.0;
  const double c2 = std::cos(q2), s2 = std::sin(q2), h = m2 * l1 * a2 * s2;
  const double M11 = I1 + m1 * a1 * a1 + I2 + m2 * (l1 * l1 + a2 * a2 + 2 * l1 * a2 * c2);
  const double M21 = I2 + m2 * (a2 * a2 + l1 * a2 * c2), M22 = I2 + m2 * a2 * a2;
  const double r1 = -GModeleval * (m1 * a1 + m2 * l1) * std::sin(q1) -
                    m2 * GModeleval * a2 * std::sin(q1 + q2) + h * (2 * v1 * v2 + v2 * v2);
  const double r2 = -m2 * GModeleval * a2 * std::sin(q1 + q2) - h * v1 * v1;
  const double Det = M11 * M22 - M21 * M21;
  const double Acc1 = (M22 * r1 - M21 * r2) / Det, Acc2 = (M11 * r2 - M21 * r1) / Det;
  for (bool Jacobian : {false, true}) {
    SCOPED_TRACE(Jacobian ? "tree matrix" : "member blocks");
    S.PredictorCoords = {q1, q2};
    S.PredictorVelocities = {v1, v2};
    S.Coords = {0, 0};  // the step evaluates the stored state only
    TTreeView View;
    MakeTreeView(1, View);
    TTreeStepState St = MakeTreeStepState(1, 0, Jacobian);
    RhsCount = 3;
    const double x = 0.01;
    TreeStepSolve(View, x, St);
    EXPECT_EQ(St.RunCode, 0);
    EXPECT_NEAR(S.Accelerations[0], Acc1, 1e-10);
    EXPECT_NEAR(S.Accelerations[1], Acc2, 1e-10);
    // BDF of order 1: heff^2 = x^2 / 2, and with zero residuals the
    // position correction is heff^2 a.
    EXPECT_NEAR(S.CorrectionsQ[0], x * x / 2 * Acc1, 1e-12);
    EXPECT_NEAR(S.CorrectionsV[1], x * Acc2, 1e-12);
  }
  RhsCount = 1;
}

}  // namespace

namespace {

TEST_F(ModelEvaluationTest, FictJointsStartFromTheirInitialRotation) {
  struct TCase {
    double Angle;
    std::vector<double> Coords;  // the free translation, then e0..e3
  };
  const double r = std::sqrt(0.5);
  for (const TCase& C : {TCase{0, {0.5, 1, 0, 0, 0}}, TCase{90, {0.5, r, 0, 0, -r}}}) {
    SCOPED_TRACE(C.Angle);
    const fs::path F = Temp.Path / ("fict" + std::to_string(int(C.Angle)));
    WriteModel(F, "type=mbs; eqtype=nonlinear;",
               "$ Bodies\nwith body1; name=\"b\"; m=1; ixx=1; iyy=1; izz=1;\n"
               "$ Joints\nwith joint1; name=\"f\"; type=fict; bd1=\"Base0\"; bd2=\"b\";\n"
               "  with fict; ez=1; angle=" +
                   std::to_string(C.Angle) + "; x0=0.5; fixed=yz;\n");
    ASSERT_TRUE(MainObject.OpenModelFolder(F));
    TSimSubsystem& S = *SimSubsystems[1];
    ASSERT_EQ(S.NCoords, 5);
    // The root of a rounded zero leaves components of the order 1e-8.
    for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(S.Coords[i], C.Coords[i], 1e-8) << i;
    ASSERT_EQ(S.Quaternions.size(), 1u);
    EXPECT_EQ(S.Quaternions[0]->Offset, 1);
    EXPECT_TRUE(TreeHasQuaternions(1));
    MainObject.CloseModel();
  }
}

}  // namespace

namespace {

TEST_F(ModelEvaluationTest, CouplingTermsOfTheBodiesEnterTheTreeMatrix) {
  // Body 2 coupled to body 1 by a rotational stiffness k about every axis:
  // both hinges turn about y, so every pair of their coordinates gets k.
  ASSERT_TRUE(MainObject.OpenModelFolder(Example("double_pendulum")));
  TSimSubsystem& S = *SimSubsystems[1];
  S.Coords = {0.4, -1.0};
  Evaluate();
  const double k = 7.5;
  std::array<TMat3, 4> M{};
  M[3] = {k, 0, 0, 0, k, 0, 0, 0, k};
  S.Bodies[2]->AddCoupling(1, 1, M);
  S.Bodies[2]->AddCoupling(1, 1, M);  // the same pair: one entry, added
  EXPECT_EQ(S.Bodies[2]->CouplingCount, 1);
  TTreeInfo& T = *TreeList[0];
  std::fill(T.MatrixData.begin(), T.MatrixData.end(), 0.0);
  CalcTreeJointCoupling(1);
  // Coordinates of body 2: 1 and 2; of body 1: 1. Lower triangle only.
  EXPECT_NEAR(T.Matrix[0][0], 2 * k, 1e-12);
  EXPECT_NEAR(T.Matrix[1][0], 2 * k, 1e-12);
  EXPECT_EQ(T.Matrix[0][1], 0.0);
  EXPECT_EQ(T.Matrix[1][1], 0.0);
}

}  // namespace

namespace {

TEST_F(ModelEvaluationTest, GraphicSurfacesGetTheirFunctionNumbers) {
  const fs::path F = Temp.Path / "surf";
  WriteModel(F, "type=mbs; eqtype=nonlinear;",
             "with images;\n  OBJECT;\n    name=\"ground\";\n"
             "   ZPARAMETRICAL;\n    functionname=Road;\n"
             "   ZPARAMETRICAL;\n    functionname=road;\n"
             "   ZPARAMETRICAL;\n    functionname=Hill;\nend;\n");
  ASSERT_TRUE(MainObject.OpenModelFolder(F));
  std::vector<int32_t> Numbers;
  TInpGraphicObject* O = MainObject.Model()->GraphicObjects.Object(0);
  ASSERT_NE(O, nullptr);
  for (auto& E : O->Elements)
    if (auto* Z = std::get_if<IZParRec>(&E->Params)) Numbers.push_back(Z->FunctionIndex);
  EXPECT_EQ(Numbers, (std::vector<int32_t>{0, 0, 1}));
}

}  // namespace

namespace {

// The same pendulum computed by a library and by the built-in bodies: the
// bodies give the same kinematics, and the library's mass pass fills the
// subsystem's block of the tree.
TEST_F(ModelEvaluationTest, LibraryAndBuiltInPendulumAgree) {
  struct TAnswer {
    TMat3 A;
    TVec3 r, v, w, a;
    double M;
  };
  auto Run = [&](bool WithLibrary) {
    const fs::path F = Temp.Path / (WithLibrary ? "lib" : "builtin");
    fs::create_directories(F);
    fs::copy_file(fs::path(VX_SOURCE_ROOT) / "examples" / "pendulum" / "input.dat",
                  F / "input.dat");
    if (WithLibrary) PutLibrary(F, "tl_pendulum");
    EXPECT_TRUE(MainObject.OpenModelFolder(F));
    TSimSubsystem& S = *SimSubsystems[1];
    EXPECT_EQ(S.NoLibrary, !WithLibrary);
    S.Coords = {0.7};
    S.Velocities = {-1.3};
    S.PredictorCoords = S.Coords;
    S.PredictorVelocities = S.Velocities;
    EvaluateTree(1, false);
    TSimRigidBody& B = *S.Bodies[1];
    TAnswer R{B.Orientation(),     B.Position(),     B.Velocity(),
              B.AngularVelocity(), B.Acceleration(), S.MassRows[0][0]};
    MainObject.CloseModel();
    return R;
  };
  const TAnswer Lib = Run(true), Own = Run(false);
  for (size_t i = 0; i < 9; ++i) EXPECT_NEAR(Lib.A[i], Own.A[i], 1e-12) << i;
  ExpectVec(Lib.r, Own.r, "r");
  ExpectVec(Lib.v, Own.v, "v");
  ExpectVec(Lib.w, Own.w, "w");
  ExpectVec(Lib.a, Own.a, "a");
  EXPECT_NEAR(Lib.M, Own.M, 1e-12);
  EXPECT_NEAR(Own.M, 0.008 + 2.0, 1e-12);
}

}  // namespace
