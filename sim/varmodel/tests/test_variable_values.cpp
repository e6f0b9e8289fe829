// The values of variables at states set by hand on models whose library
// vxinput derives and g++ builds, loaded in process: a pendulum (coordinate,
// velocity and acceleration against the equation of motion, the bob's
// position, velocity and acceleration and its angle against the geometry,
// the distance between two points and its rate), a block on a spring (the
// bipolar force, length and rate), a block on a slide with a pushing force
// and an elastic table (applied force, linear-force Kd, identifier,
// expression), the joint reaction of the pendulum against Newton-Euler by
// hand, and the vector sets of a block resting on a floor.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/LangTable.h"
#include "model/PathCoordinate.h"
#include "model/VXObject.h"
#include "sim/binding/ElementServices.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimRun.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/binding/SubsystemTrees.h"
#include "sim/binding/TreeSolve.h"
#include "sim/binding/tests/BindingTestSupport.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/RunLoop.h"
#include "sim/solvers/RunState.h"
#include "sim/variables/RailwayHooks.h"
#include "sim/variables/tests/OprListTestSupport.h"
#include "sim/varmodel/VariableServices.h"

namespace fs = std::filesystem;

namespace {

constexpr double g = 9.81;

// Pendulum of examples/pendulum: bob of mass 2 and inertia 0.008 about its
// origin, which lies l = 1 from the hinge; the angle about y.
constexpr double Mp = 2, Lp = 1, Jp = 0.008;
// Block on a spring of examples/spring_mass: stiffness 200, free length 1,
// the spring's end on the ground 1 behind the block's origin.
constexpr double Ks = 200;

const char* const PushedBlock =
    "with main; version=30; type=mbs; eqtype = nonlinear; autogravity=false; size=1; scene=0;\n"
    "with const;\n  cnst=(k, 40, \"stiffness\");\n  cnst=(f, 2.5, \"push\");\n"
    "  with egravity; gravityz=0;\n"
    "with body1; name=\"block\";\n  m=2; ixx=0.1; iyy=0.1; izz=0.1;\n"
    "with joint1; name=\"slide\"; type=transl; bd1=\"Base0\"; bd2=\"block\";\n"
    "  with jnt1dof;\n  e1x= 1.; e2x= 1.;\n  jfrctype=linear; argument=x; k=k; x0=0;\n"
    "  coord0= 1.E-1;\n"
    "with lfrc1; name=\"table\"; type=elast; bd1=\"Base0\"; bd2=\"block\";\n"
    "  c11=k; c22=k; c33=k; c44=1; c55=1; c66=1;\n"
    "with afrc1; name=\"push\"; bd1=\"Base0\"; bd2=\"block\"; bdref=\"Base0\";\n"
    "  fx=f; fz=1;\n"
    "with end;\n";

// A bob of mass 2 on the translations and rotations of a free joint, held
// by a rod of length 1.25 to the ground origin (a closing joint), hanging
// at rest.
const char* const RodBob =
    "with main; version=30; type=mbs; eqtype = nonlinear; autogravity=true;\n"
    "with const;\n  cnst=(l, 1.25, \"rod\");\n  cnst=(m, 2, \"mass\");\n"
    "  with egravity; gravityz=-1.0;\n"
    "with body1; name=\"bob\";\n  m=m; ixx=0.001; iyy=0.001; izz=0.001;\n"
    "with joint1; name=\"free\"; type=6dof; bd1=\"Base0\"; bd2=\"bob\";\n  with jnt6dof;\n"
    "  z0=-1.25;\n"
    "with joint2; name=\"rod\"; type=rod; bd1=\"Base0\"; bd2=\"bob\"; cut=true;\n"
    "  with rod;\n  length=l;\n"
    "with end;\n";

// A block on a slide pushed by a force in the ground's axes and lifted by
// one in its own axes, and a bob held by a rod whose ends lie 0.3 beside
// the ground origin and 0.3 beside the bob's origin.
const char* const TwoPushes =
    "with main; version=30; type=mbs; eqtype = nonlinear; autogravity=false; size=1; scene=0;\n"
    "with const;\n  cnst=(f, 2.5, \"push\");\n  with egravity; gravityz=0;\n"
    "with body1; name=\"block\";\n  m=2; ixx=0.1; iyy=0.1; izz=0.1;\n"
    "with joint1; name=\"slide\"; type=transl; bd1=\"Base0\"; bd2=\"block\";\n"
    "  with jnt1dof;\n  e1x= 1.; e2x= 1.;\n  coord0= 1.E-1;\n"
    "with afrc1; name=\"push\"; bd1=\"Base0\"; bd2=\"block\"; bdref=\"Base0\";\n"
    "  fx=f; fz=1;\n"
    "with afrc2; name=\"lift\"; bd1=\"Base0\"; bd2=\"block\"; bdref=\"block\";\n"
    "  fy=f;\n"
    "with end;\n";
const char* const OffsetRodBob =
    "with main; version=30; type=mbs; eqtype = nonlinear; autogravity=true;\n"
    "with const;\n  cnst=(l, 1.25, \"rod\");\n  cnst=(m, 2, \"mass\");\n"
    "  with egravity; gravityz=-1.0;\n"
    "with body1; name=\"bob\";\n  m=m; ixx=0.001; iyy=0.001; izz=0.001;\n"
    "with joint1; name=\"free\"; type=6dof; bd1=\"Base0\"; bd2=\"bob\";\n  with jnt6dof;\n"
    "  z0=-1.25;\n"
    "with joint2; name=\"rod\"; type=rod; bd1=\"Base0\"; bd2=\"bob\"; cut=true;\n"
    "  with rod;\n  length=l;\n  ro1x=0.3; ro2x=0.3;\n"
    "with end;\n";

std::string RestingBlock() {
  return SlidingBlockText() +
         "with cfrc; name=\"floor\"; type=plane_point; bd1=\"block\"; bd2=\"Base0\"; "
         "reverse=true; \n"
         "    f=0.3; f0=0.3; cstiff=1E5; cdiss=800; \n    ez= 1.; \n"
         "    points={\n      '0' '0' '0' \n    };\n"
         "with end;\n";
}

std::string ReadText(const fs::path& P) {
  std::ifstream In(P, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

struct TCase {
  const char* What;
  int32_t Kind, IElem, LocType, Component;
  double Expected;
  int32_t ActsOn = 1;
};

class VariableValueTest : public RunBindingTest {
 protected:
  // The models are derived and built on first use, once per test program
  // (ctest runs every test in a program of its own).
  static void SetUpTestSuite() { Models = std::make_unique<TTempFolder>(); }
  static std::string ModelText(const std::string& Name) {
    const fs::path Ex = fs::path(VX_SOURCE_ROOT) / "examples";
    if (Name == "pendulum") return ReadText(Ex / "pendulum/input.dat");
    if (Name == "offset") return ReadText(Ex / "synth_pendulum/input.dat");
    if (Name == "spring") return ReadText(Ex / "spring_mass/input.dat");
    if (Name == "pushed") return PushedBlock;
    if (Name == "blocks") return RestingBlock();
    if (Name == "twopushes") return TwoPushes;
    if (Name == "offsetrod") return OffsetRodBob;
    return RodBob;
  }
  static void TearDownTestSuite() { Models.reset(); }

  void SetUp() override {
    RunBindingTest::SetUp();
    InstallVariableServices();
    RunState.Reactions = false;
    ZDown = false;
  }
  void TearDown() override {
    RunState.Reactions = false;
    ZDown = false;
    SteadyParamValue = nullptr;
    SetVariableValueHook(nullptr);
    SetVariableVectorHook(nullptr);
    RunBindingTest::TearDown();
  }

  // A BDF run to End, output every Step at tolerance Tol, with reactions.
  static void ReactionRun(double End, double Step, double Tol) {
    IntegrationSettings.Method = MethodBDF;
    IntegrationSettings.EndTime = End;
    IntegrationSettings.OutputStep = Step;
    IntegrationSettings.Tolerance = Tol;
    RunState.Reactions = true;
  }
  TSimSubsystem& Open(const std::string& Name) {
    const fs::path F = Models->Path / Name;
    if (!fs::exists(F / "VxTask.so")) GenerateModelLibrary(F, ModelText(Name));
    // A model that does not open ends the test with the failure.
    if (!MainObject.OpenModelFolder(F) || SubsystemCount != 1)
      throw std::runtime_error("the model " + Name + " does not open");
    return *SimSubsystems[1];
  }

  // Puts the one-coordinate model at (q, v), has the model give the
  // acceleration (M a + f = 0 of its equations) and brings the bodies and the
  // force records to that state; the acceleration.
  static double SetState(TSimSubsystem& S, double q, double v) {
    S.Coords[0] = S.PredictorCoords[0] = q;
    S.Velocities[0] = S.PredictorVelocities[0] = v;
    ClearTreeForces(1);
    EvaluateTree(1, false);
    const double a = -S.ForceVector()[0] / S.MassRows[0][0];
    S.Accelerations[0] = a;
    MainObject.UpdateForceOutputs();
    return a;
  }

  static void Describe(TVariableInfo& I, int32_t Kind, int32_t IElem, int32_t LocType,
                       int32_t Component, int32_t ActsOn = 1) {
    I.Kind = Kind;
    I.IElem = IElem;
    I.LocType = LocType;
    I.Component = Component;
    I.ActsOn = ActsOn;
  }

  static void Check(const std::vector<TCase>& Cases, double Tol) {
    for (const TCase& C : Cases) {
      TVariableInfo I;
      Describe(I, C.Kind, C.IElem, C.LocType, C.Component, C.ActsOn);
      TVector3 V;
      EXPECT_NEAR(GetVariableValue(I, V), C.Expected, Tol) << C.What;
      // The descriptor unit reaches the same value through its hook.
      EXPECT_NEAR(GetVariableValue(I), C.Expected, Tol) << C.What;
    }
  }

  static std::unique_ptr<TTempFolder> Models;
};

std::unique_ptr<TTempFolder> VariableValueTest::Models;

TEST_F(VariableValueTest, PendulumCoordinatesAndKinematicsMatchTheGeometry) {
  TSimSubsystem& S = Open("pendulum");
  ASSERT_FALSE(S.NoLibrary);
  for (const auto& [q, w] : {std::pair{0.5, 0.0}, std::pair{-0.3, 1.2}, std::pair{1.1, -0.7}}) {
    SCOPED_TRACE(testing::Message() << "q " << q << " w " << w);
    const double a = SetState(S, q, w);
    const double Alpha = -Mp * g * Lp * std::sin(q) / (Mp * Lp * Lp + Jp);
    EXPECT_NEAR(a, Alpha, 1e-9);
    // The bob's origin hangs at l (-sin q, 0, -cos q) from the hinge.
    const double s = std::sin(q), c = std::cos(q);
    const double r[3] = {-Lp * s, 0, -Lp * c};
    const double v[3] = {-Lp * c * w, 0, Lp * s * w};
    const double acc[3] = {Lp * (s * w * w - c * Alpha), 0, Lp * (c * w * w + s * Alpha)};
    Check({{"q", 0, 1, 0, 0, q},
           {"v", 0, 1, 1, 0, w},
           {"a", 0, 1, 2, 0, Alpha},
           {"a of a coordinate not in the model", 0, 2, 2, 0, 0},
           {"r_r x", 11, 1, 0, 0, r[0]},
           {"r_r z", 11, 1, 0, 2, r[2]},
           {"r_r module", 11, 1, 0, 3, Lp},
           {"r_v x", 11, 1, 1, 0, v[0]},
           {"r_v z", 11, 1, 1, 2, v[2]},
           {"r_a x", 11, 1, 2, 0, acc[0]},
           {"r_a z", 11, 1, 2, 2, acc[2]},
           {"angle about y", 10, 1, 0, 1, q},
           {"angle", 10, 1, 0, 4, std::fabs(q)},
           {"angular velocity", 10, 1, 1, 1, w},
           {"angular acceleration", 10, 1, 2, 1, Alpha}},
          1e-9);
    // The drawn vectors: the bob's velocity at its origin, its angular
    // velocity at its origin; the position of the bob clears the second
    // point, which only the two-point kinds use.
    TVariableInfo I;
    Describe(I, 11, 1, 1, 0);
    TVector3 V, P;
    GetVariableVector(I, V, P);
    EXPECT_NEAR(V.x, v[0], 1e-9);
    EXPECT_NEAR(V.z, v[2], 1e-9);
    EXPECT_NEAR(P.x, r[0], 1e-12);
    EXPECT_NEAR(P.z, r[2], 1e-12);
    Describe(I, 10, 1, 1, 0);
    GetVariableVector(I, V, P);
    EXPECT_NEAR(V.y, w, 1e-9);
    EXPECT_NEAR(P.z, r[2], 1e-12);
    Describe(I, 11, 1, 0, 3);
    I.Point2 = {0.5, 0.5, 0.5};
    EXPECT_NEAR(GetVariableValue(I), Lp, 1e-12);
    EXPECT_TRUE(I.Point2.x == 0 && I.Point2.y == 0 && I.Point2.z == 0);
  }
}

TEST_F(VariableValueTest, DistanceRateOfTwoPointsIsTheDerivativeOfTheDistance) {
  TSimSubsystem& S = Open("pendulum");
  // Point 1 on the bob, point 2 on the ground.
  auto Distance = [&](double q, double w, int32_t LocType, int32_t Component) {
    SetState(S, q, w);
    TVariableInfo I;
    Describe(I, 11, 1, LocType, Component);
    I.Point1 = {0.1, 0, 0.2};
    I.Point2 = {0.3, 0.1, -0.4};
    TVector3 V;
    return GetVariableValue(I, V);
  };
  for (const auto& [q, w] : {std::pair{0.4, 0.9}, std::pair{-1.0, -1.5}}) {
    SCOPED_TRACE(q);
    // The bob's point in global axes, by hand: origin plus the turned point.
    const double s = std::sin(q), c = std::cos(q);
    const double P[3] = {-Lp * s + 0.1 * c + 0.2 * s, 0, -Lp * c - 0.1 * s + 0.2 * c};
    const double d = std::hypot(P[0] - 0.3, P[1] - 0.1, P[2] + 0.4);
    EXPECT_NEAR(Distance(q, w, 3, 3), d, 1e-12);
    EXPECT_NEAR(Distance(q, w, 3, 0), P[0] - 0.3, 1e-12);
    const double h = 1e-5;
    const double Rate = (Distance(q + w * h, w, 3, 3) - Distance(q - w * h, w, 3, 3)) / (2 * h);
    EXPECT_NEAR(Distance(q, w, 4, 3), Rate, 1e-7);
  }
}

TEST_F(VariableValueTest, BipolarForceLengthAndRateOfTheSpring) {
  TSimSubsystem& S = Open("spring");
  for (const auto& [q, w] : {std::pair{0.05, 0.3}, std::pair{-0.1, -0.2}}) {
    SCOPED_TRACE(q);
    SetState(S, q, w);
    // The spring runs from (-1, 0, 0) on the ground to the block's origin
    // and pulls the block back by k dl; the scalar force of body 1 is the
    // law's value along the line from body 1 to body 2.
    const double L = 1 + q, F = Ks * q;
    Check({{"scalar force", 8, 1, 0, 3, -F},
           {"scalar force on body 2", 8, 1, 0, 3, F, 2},
           {"force x on body 2", 8, 1, 0, 0, -F, 2},
           {"force x on body 1", 8, 1, 0, 0, F},
           {"length", 8, 1, 0, 5, L},
           {"rate of the length", 8, 1, 0, 6, w},
           {"no second element", 8, 2, 0, 5, 0}},
          1e-9);
    TVariableInfo I;
    Describe(I, 8, 1, 0, 0, 2);
    TVector3 V, P;
    GetVariableVector(I, V, P);
    EXPECT_NEAR(V.x, -F, 1e-9);
    EXPECT_NEAR(P.x, q, 1e-12);  // the point on the block
  }
}

TEST_F(VariableValueTest, ForcesIdentifiersUserVariablesAndExpressions) {
  TSimSubsystem& S = Open("pushed");
  for (const double q : {0.1, -0.25}) {
    SCOPED_TRACE(q);
    SetState(S, q, 0.4);
    UserVariables[0] = 1.25;
    UserVariables[UserVariableCount - 1] = 7;
    SteadyParamValue = [] { return 3.5; };
    Check({{"push x", 7, 1, 0, 0, 2.5, 2},
           {"push x on body 1", 7, 1, 0, 0, -2.5},
           {"push z", 7, 1, 0, 2, 1, 2},
           {"module of the push, body 1", 7, 1, 0, 3, -std::hypot(2.5, 1.0)},
           {"no second applied force", 7, 2, 0, 0, 0, 2},
           // The table holds the block at its neutral point with k = 40.
           {"table force x", 9, 1, 0, 0, -40 * q, 2},
           {"table force module", 9, 1, 0, 3, 40 * std::fabs(q), 2},
           {"Kd without reference force", 9, 1, 0, 5, 0, 2},
           {"identifier f", 14, 2, 0, 0, 2.5},
           {"identifier past the list", 14, 3, 0, 0, 0},
           {"user variable 0", 4, 0, 0, 0, 1.25},
           {"last user variable", 4, UserVariableCount - 1, 0, 0, 7},
           {"user variable past the array", 4, UserVariableCount, 0, 0, 0},
           {"steady parameter", 1001, 1, 0, 0, 3.5}},
          1e-9);
    // The push drawn at the block.
    TVariableInfo Push;
    Describe(Push, 7, 1, 0, 0, 2);
    TVector3 Pv, Pp;
    GetVariableVector(Push, Pv, Pp);
    EXPECT_TRUE(Pv.x == 2.5 && Pv.y == 0 && Pv.z == 1);
    EXPECT_NEAR(Pp.x, q, 1e-12);
    // The slide's own spring: k q against the block's motion on the block,
    // opposite on the ground.
    TVariableInfo J1, J2;
    Describe(J1, 21, 1, 0, 0);
    Describe(J2, 21, 1, 0, 0, 2);
    TVector3 Unused;
    const double F1 = GetVariableValue(J1, Unused), F2 = GetVariableValue(J2, Unused);
    EXPECT_NEAR(F2, -40 * q, 1e-9);  // on the block
    EXPECT_EQ(F1, -F2);
    J1.Component = 3;
    EXPECT_NEAR(GetVariableValue(J1, Unused), 40 * std::fabs(q), 1e-9);
    // The loads on the block, in order: its weight (no gravity here), the
    // slide's spring, the table, the push with its moment.
    TVariableInfo Set;
    Describe(Set, 19, 1, 0, 0);
    Set.BodySet = {1};
    Set.Conditions = {1};
    const std::vector<TFixedVector> Loads = GetContactForceVectors(Set);
    const std::vector<std::pair<int32_t, std::string>> Names = {
        {133, "block"}, {140, "slide"}, {138, "table"}, {138, "push"}, {139, "push"}};
    ASSERT_EQ(Loads.size(), Names.size());
    for (size_t k = 0; k < Names.size(); ++k)
      EXPECT_EQ(Loads[k].Name, FormatText(LoadString(Names[k].first), {Names[k].second}));
    EXPECT_NEAR(Loads[1].Vector[0], -40 * q, 1e-9);
    EXPECT_NEAR(Loads[2].Vector[0], -40 * q, 1e-9);
    EXPECT_TRUE(Loads[3].Vector[0] == 2.5 && Loads[3].Vector[2] == 1);
    // q times f over two inputs.
    TVariableInfo E;
    Describe(E, vkExpression, 1, 0, 0);
    auto* L = new TOprList;
    E.OprList = L;
    TVariableInfo* X = AddInput(*L, "x");
    X->Kind = 0;
    X->IElem = 1;
    TVariableInfo* F = AddInput(*L, "f");
    F->Kind = 14;
    F->IElem = 2;
    AddLine(*L, ocProduct, "y", "$x", "$f");
    TVector3 V;
    EXPECT_NEAR(GetVariableValue(E, V), 2.5 * q, 1e-12);
  }
  SteadyParamValue = nullptr;
  TVariableInfo I;
  Describe(I, 1001, 1, 0, 0);
  EXPECT_EQ(GetVariableValue(I), 0.0);
  // A user vector of the model's library, drawn as it was set.
  UserVectors.clear();
  TFixedVector U;
  U.Vector = {1, 2, 3};
  U.Point = {0.5, 0, 0};
  U.Kind = 8;
  UserVectors.push_back(U);
  TVariableInfo Uv;
  Describe(Uv, 18, 1, 0, 0);
  TVector3 V, P;
  GetVariableVector(Uv, V, P);
  EXPECT_TRUE(V.x == 1 && V.y == 2 && V.z == 3 && P.x == 0.5);
  EXPECT_EQ(VariableVectorKind(Uv), 8);
  Uv.IElem = 2;
  GetVariableVector(Uv, V, P);
  EXPECT_TRUE(V.x == 0 && V.y == 0 && V.z == 0 && P.x == 0);
  EXPECT_EQ(VariableVectorKind(Uv), 0);
  UserVectors.clear();
}

// Wheel quantities from a railway vehicle's records: wheelset w, side s
// holds w * 1000 + s * 100 + k + 0.5 in double k.
TEST_F(VariableValueTest, RailwayQuantitiesReadTheWheelStateRecords) {
  Open("spring");
  static std::vector<double> States[2][2];
  for (int w = 0; w < 2; ++w)
    for (int Side = 0; Side < 2; ++Side) {
      States[w][Side].resize(WheelStateSize);
      for (int k = 0; k < WheelStateSize; ++k)
        States[w][Side][size_t(k)] = w * 1000 + Side * 100 + k + 0.5;
    }
  TRailwayHooks H;
  H.VehiclePresent = [] { return true; };
  H.WheelCount = [] { return 2; };
  H.WheelState = [](int32_t w, int32_t Side) { return States[w][Side].data(); };
  H.WheelSideQuantity = [](int32_t w, int32_t q, int32_t Side) { return w * 10 + q + Side * 0.25; };
  H.InternalSlip = [](int32_t, int32_t Side) { return Side == 1; };
  H.TrackRelativeValue = [](const TVariableInfo& I) { return 2.0 * I.LocType; };
  const TRailwayHooks Before = SetRailwayHooks(H);
  PathCoordinate = 12.5;
  struct {
    int32_t Wheelset, Side, Code;
    double Expected;
  } Cases[] = {{1, 0, 0, 9.5},
               {1, 1, 5, 103.5},
               {2, 0, 9, 1017.5},
               {1, 0, 12, 39.5},
               {1, 0, 16, 25.5},
               {1, 0, 17, 0},
               {1, 0, 18, 30.5},
               {1, 0, 20, 33.5},
               {1, 0, 50, 12.5},
               {1, 0, 54, 20.5},
               {1, 0, 55, 41.5},
               {1, 0, 62, 48.5},
               {1, 0, 63, 38.5},
               {1, 0, 64, -50.5},
               {1, 0, 66, 51.5},
               {2, 1, 68, 12.5},
               {1, 0, 69, 53.5},
               {1, 0, 72, 56.5},
               {1, 1, 73, 139.5 / 140.5},
               {1, 0, 73, -39.5 / 40.5},
               {2, 1, 101, 10.25},
               {2, 0, 104, 13},
               {1, 1, 105, 1},
               {1, 0, 105, 0},
               {1, 0, 106, 57.5},
               {1, 0, 108, 59.5},
               {1, 0, 10, 0},
               {3, 0, 0, 0},
               {1, 2, 0, 0}};
  for (const auto& C : Cases) {
    TVariableInfo I;
    Describe(I, 12, C.Wheelset, C.Code, C.Side);
    EXPECT_DOUBLE_EQ(GetVariableValue(I), C.Expected) << C.Code << " " << C.Wheelset;
  }
  ZDown = true;
  Check({{"code 1 with z down", 12, 1, 1, 0, -10.5}, {"code 0 with z down", 12, 1, 0, 0, 9.5}}, 0);
  Check({{"relative to the track", 22, 1, 4, 0, 8}}, 0);
  SetRailwayHooks(Before);
  PathCoordinate = 0;
  Check({{"no vehicle", 12, 1, 0, 0, 0}, {"no track", 22, 1, 4, 0, 0}}, 0);
}

TEST_F(VariableValueTest, DescriptorsOutsideTheModelGiveZero) {
  Open("spring");
  SetState(*SimSubsystems[1], 0.05, 0.1);
  struct {
    int32_t Kind, Subs, IElem, Bd2;
  } Cases[] = {{0, 2, 1, 0},  {8, 1, 0, 0},   {8, 1, 9, 0}, {9, 1, 1, 0},  {11, 1, 5, 0},
               {11, 1, 1, 4}, {10, 1, 1, -1}, {2, 1, 7, 0}, {21, 1, 3, 0}, {17, 1, 1, 0},
               {16, 1, 3, 0}, {14, 1, 4, 0},  {7, 1, 1, 0}, {12, 1, 1, 0}, {22, 1, 1, 0}};
  RunState.Reactions = true;
  for (const auto& C : Cases) {
    SCOPED_TRACE(testing::Message() << "kind " << C.Kind << " subs " << C.Subs);
    TVariableInfo I;
    Describe(I, C.Kind, C.IElem, 0, 0);
    I.Subs = C.Subs;
    I.Bd2 = C.Bd2;
    TVector3 V{9, 9, 9}, P{9, 9, 9};
    EXPECT_EQ(GetVariableValue(I, V), 0.0);
    if (C.Subs == 1) {
      EXPECT_TRUE(V.x == 0 && V.y == 0 && V.z == 0);
    } else {
      EXPECT_EQ(V.x, 9);  // left as it was
    }
    GetModelVariableVector(I, V, P);
    EXPECT_TRUE(V.x == 0 && V.y == 0 && V.z == 0 && P.x == 0 && P.y == 0 && P.z == 0);
  }
  EXPECT_EQ(RunCode, 0);  // nothing reported by the services
}

TEST_F(VariableValueTest, PendulumReactionCarriesWeightAndCentripetalForce) {
  TSimSubsystem& S = Open("pendulum");
  ASSERT_EQ(S.Joints.size(), 1u);
  for (const double w : {0.0, 2.0, -3.0}) {
    SCOPED_TRACE(w);
    SetState(S, 0, w);
    RunState.Reactions = false;
    MainObject.CalcReactions();
    Check({{"reactions off", 2, 1, 0, 3, 0}}, 0);
    RunState.Reactions = true;
    MainObject.CalcReactions();
    // Newton-Euler at the lowest point: the rod pulls the bob up with
    // m (g + w^2 l); body 2 pulls the ground down as much.
    const double N = Mp * (g + w * w * Lp);
    Check({{"module", 2, 1, 0, 3, N},
           {"module, body 2", 2, 1, 0, 3, N, 2},
           {"z on the ground", 2, 1, 0, 2, -N},
           {"z on the bob", 2, 1, 0, 2, N, 2},
           {"x", 2, 1, 0, 0, 0},
           {"moment about the hinge", 2, 1, 1, 3, 0}},
          1e-9);
    ZDown = true;
    Check({{"z, z down", 2, 1, 0, 2, N}, {"module, z down", 2, 1, 0, 3, N}}, 1e-9);
    ZDown = false;
    S.Joints[0]->Direction = -1;
    Check({{"z, joint against the tree", 2, 1, 0, 2, N},
           {"module, joint against the tree", 2, 1, 0, 3, N}},
          1e-9);
    S.Joints[0]->Direction = 1;
  }
  // Away from the bottom at rest the rod carries m g cos q along itself.
  const double q = 0.6;
  const double Alpha = SetState(S, q, 0);
  MainObject.CalcReactions();
  TVariableInfo I;
  Describe(I, 2, 1, 0, 0, 2);
  TVector3 V, P;
  GetModelVariableVector(I, V, P);
  const double e[3] = {std::sin(q), 0, std::cos(q)};  // from the bob up the rod
  EXPECT_NEAR(V.x * e[0] + V.z * e[2], Mp * g * std::cos(q), 1e-9);
  // Across the rod: m (l alpha) + m g sin q = the part the rod takes.
  const double t[3] = {-std::cos(q), 0, std::sin(q)};  // direction of growing q
  EXPECT_NEAR(V.x * t[0] + V.z * t[2], Mp * Lp * Alpha + Mp * g * std::sin(q), 1e-9);
  EXPECT_NEAR(std::hypot(P.x, P.y, P.z), 0, 1e-12);  // at the hinge
}

// A pendulum whose centre of mass lies off the body origin (examples/
// synth_pendulum: c = (0.1, 0, 0.05) in body axes, l = 1, m = 2): the hinge
// supplies m a_c - m g_vec, a_c = alpha y x rho - w^2 rho for the centre at
// rho from the hinge, and no moment about its axis.
TEST_F(VariableValueTest, ReactionOfABodyWithItsCentreOffItsOrigin) {
  TSimSubsystem& S = Open("offset");
  RunState.Reactions = true;
  for (const auto& [q, w] : {std::pair{0.0, 2.0}, std::pair{0.4, -1.0}}) {
    SCOPED_TRACE(q);
    const double Alpha = SetState(S, q, w);
    MainObject.CalcReactions();
    const double s = std::sin(q), c = std::cos(q);
    const double rho[3] = {-s + 0.1 * c + 0.05 * s, 0, -c - 0.1 * s + 0.05 * c};
    const double a[3] = {Alpha * rho[2] - w * w * rho[0], 0, -Alpha * rho[0] - w * w * rho[2]};
    Check({{"x", 2, 1, 0, 0, 2 * a[0], 2},
           {"y", 2, 1, 0, 1, 0, 2},
           {"z", 2, 1, 0, 2, 2 * a[2] + 2 * g, 2},
           {"moment about the hinge axis", 2, 1, 1, 1, 0, 2}},
          1e-9);
  }
}

// A run whose outputs need reactions computes them at every output point:
// there the rod carries m (g cos q + w^2 l) at the state of the point.
TEST_F(VariableValueTest, ARunThatNeedsReactionsHasThemAtEveryOutputPoint) {
  TSimSubsystem& S = Open("pendulum");
  ReactionRun(0.5, 0.01, 1e-9);
  TSimRun Run;
  BuildSimRun(Run);
  int32_t Points = 0;
  double MaxW = 0;
  const auto Output = Run.Model.OutputPoint;
  Run.Model.OutputPoint = [&](double t) {
    Output(t);
    const double q = S.Coords[0], w = S.Velocities[0];
    TVariableInfo I;
    Describe(I, 2, 1, 0, 0, 2);
    TVector3 V, P;
    GetModelVariableVector(I, V, P);
    EXPECT_NEAR(V.x * std::sin(q) + V.z * std::cos(q), Mp * (g * std::cos(q) + w * w * Lp), 1e-9)
        << "t = " << t;
    MaxW = std::max(MaxW, std::fabs(w));
    ++Points;
  };
  ASSERT_EQ(RunIntegration(Run.Model, RunModeFull), 0);
  EXPECT_GE(Points, 50);
  EXPECT_GT(MaxW, 0.01);  // it swings
}

// The rod of a closed loop carries the hanging bob: the free joint of the
// tree carries nothing once the rod's force is counted on the bob.
TEST_F(VariableValueTest, ClosingJointTakesTheLoadOffTheTree) {
  Open("rodbob");
  ReactionRun(0.2, 0.05, 1e-8);
  TSimRun Run;
  BuildSimRun(Run);
  int32_t Points = 0;
  const auto Output = Run.Model.OutputPoint;
  Run.Model.OutputPoint = [&](double t) {
    Output(t);
    Check({{"free joint", 2, 1, 0, 3, 0},
           {"free joint, moment", 2, 1, 1, 3, 0},
           {"rod", 2, 2, 0, 3, 2 * g},
           {"rod: the bob pulls the ground down", 2, 2, 0, 2, -2 * g}},
          1e-6);
    ++Points;
    (void)t;
  };
  ASSERT_EQ(RunIntegration(Run.Model, RunModeFull), 0);
  EXPECT_GE(Points, 4);
}

// The drawn vectors of a subsystem placed a quarter turn about z (x to y):
// a force given in the subsystem's axes turns with it, one given in the
// block's axes is turned once, by the block's orientation; both act at the
// block's origin, q along the turned slide.
TEST_F(VariableValueTest, DrawnForcesOfATurnedSubsystemTurnWithIt) {
  TSimSubsystem& S = Open("twopushes");
  struct TRestorePlacement {
    TSimSubsystem& S;
    ~TRestorePlacement() {
      S.Rotation = {1, 0, 0, 0, 1, 0, 0, 0, 1};
      S.Rotated = 0;
    }
  } Restore{S};
  S.Rotation = {0, -1, 0, 1, 0, 0, 0, 0, 1};
  S.Rotated = 1;
  const double q = 0.3;
  SetState(S, q, 0);
  struct TPush {
    const char* What;
    int32_t IElem;
    double x, y, z;
  };
  for (const TPush& C :
       {TPush{"push, ground axes", 1, 0, 2.5, 1}, TPush{"lift, own axes", 2, -2.5, 0, 0}}) {
    SCOPED_TRACE(C.What);
    TVariableInfo I;
    Describe(I, 7, C.IElem, 0, 0, 2);
    TVector3 V, P;
    GetVariableVector(I, V, P);
    EXPECT_NEAR(V.x, C.x, 1e-9);
    EXPECT_NEAR(V.y, C.y, 1e-9);
    EXPECT_NEAR(V.z, C.z, 1e-9);
    EXPECT_NEAR(P.x, 0, 1e-9);
    EXPECT_NEAR(P.y, q, 1e-9);
    EXPECT_NEAR(P.z, 0, 1e-9);
    // Acting on the ground: the opposite vector at the same point.
    I.ActsOn = 1;
    TVector3 V1, P1;
    GetVariableVector(I, V1, P1);
    EXPECT_NEAR(V1.x, -C.x, 1e-9);
    EXPECT_NEAR(V1.y, -C.y, 1e-9);
  }
}

// The rod's reaction is drawn where the rod holds each body: 0.3 beside the
// ground origin on the ground's side, 0.3 beside the bob's origin on the
// bob's; the rod carries the bob's weight along itself.
TEST_F(VariableValueTest, RodReactionDrawnAtItsEnds) {
  Open("offsetrod");
  ReactionRun(0.1, 0.05, 1e-8);
  TSimRun Run;
  BuildSimRun(Run);
  int32_t Points = 0;
  const auto Output = Run.Model.OutputPoint;
  Run.Model.OutputPoint = [&](double t) {
    Output(t);
    const TVec3& Bob = SimSubsystems[1]->Bodies[1]->Position();
    struct TSide {
      int32_t ActsOn;
      double x, y, z;
    };
    for (const TSide& C : {TSide{1, 0.3, 0, 0}, TSide{2, Bob[0] + 0.3, Bob[1], Bob[2]}}) {
      SCOPED_TRACE(C.ActsOn);
      TVariableInfo I;
      Describe(I, 2, 2, 0, 0, C.ActsOn);
      TVector3 V, P;
      GetVariableVector(I, V, P);
      EXPECT_NEAR(P.x, C.x, 1e-6);
      EXPECT_NEAR(P.y, C.y, 1e-6);
      EXPECT_NEAR(P.z, C.z, 1e-6);
      EXPECT_NEAR(std::fabs(V.z), 2 * g, 1e-5);
    }
    EXPECT_NEAR(Bob[2], -1.25, 1e-6);
    ++Points;
    (void)t;
  };
  ASSERT_EQ(RunIntegration(Run.Model, RunModeFull), 0);
  EXPECT_GE(Points, 2);
}

TEST_F(VariableValueTest, ContactAndBodyVectorSetsOfARestingBlock) {
  TSimSubsystem& S = Open("blocks");
  const double W = 2 * g, z0 = -W / 1e5;
  S.Coords[0] = S.PredictorCoords[0] = 0.2;
  S.Coords[1] = S.PredictorCoords[1] = z0;
  MainObject.ResetSubsystems(true);
  {
    TSimRun Run;
    BuildSimRun(Run);
    ASSERT_EQ(AssembleTrees(Run.Model), 0);
    Run.Model.EvaluateTree(1, false);
  }
  RunState.Reactions = true;
  MainObject.CalcReactions();
  TVariableInfo Sum;
  Describe(Sum, 16, 2, 1, 2);
  TVariableInfo Floor;
  Describe(Floor, 17, 1, 0, 2);
  Floor.LocTypeAdv = 1;  // normal force
  Check({{"contact force z on the block", 16, 2, 1, 2, W},
         {"contact force module", 16, 2, 1, 3, W},
         {"contacts of the carrier", 16, 1, 1, 3, 0}},
        1e-4);
  TVector3 V;
  EXPECT_NEAR(GetVariableValue(Floor, V), W, 1e-4);
  Sum.LocTypeAdv = 1;  // the other way round
  EXPECT_NEAR(GetVariableValue(Sum, V), -W, 1e-4);

  TVariableInfo Set;
  Describe(Set, 16, 2, 0, 0);
  const std::vector<TFixedVector> Contacts = GetContactForceVectors(Set);
  ASSERT_EQ(Contacts.size(), 2u);
  EXPECT_NEAR(Contacts[0].Vector[2], W, 1e-4);

  TVariableInfo Bodies;
  Describe(Bodies, 19, 1, 0, 0);
  Bodies.BodySet = {2, 7};  // the block; 7 is not a body of the model
  Bodies.Conditions = {1, 1, 1};
  const std::vector<TFixedVector> L = GetContactForceVectors(Bodies);
  const std::string Block = "block", Lift = "lift";
  const std::vector<std::string> Names = {FormatText(LoadString(133), {Block}),
                                          FormatText(LoadString(17), {"blocks.floor", "N"}),
                                          FormatText(LoadString(17), {"blocks.floor", "Ffr"}),
                                          FormatText(LoadString(136), {Lift}),
                                          FormatText(LoadString(137), {Lift}),
                                          FormatText(LoadString(134), {Block}),
                                          FormatText(LoadString(135), {Block})};
  ASSERT_EQ(L.size(), Names.size());
  for (size_t k = 0; k < Names.size(); ++k) EXPECT_EQ(L[k].Name, Names[k]) << k;
  EXPECT_NEAR(L[0].Vector[2], -W, 1e-12);  // m 9.81 times the gravity (0, 0, -1)
  EXPECT_EQ(L[0].Kind, 7);
  EXPECT_NEAR(L[1].Vector[2], W, 1e-4);  // the floor carries the weight
  EXPECT_NEAR(L[3].Vector[2], 0, 1e-4);  // nothing left for the slide at rest
  EXPECT_NEAR(L[5].Vector[2], 0, 1e-6);  // no inertia force at rest
  EXPECT_EQ(L[4].Kind, 8);
  Bodies.Conditions = {1};  // reactions and inertia off
  EXPECT_EQ(GetContactForceVectors(Bodies).size(), 3u);
  TVariableInfo Coordinate;
  EXPECT_TRUE(GetContactForceVectors(Coordinate).empty());
}

TEST(VariableVectorKindTest, KindOfEveryVectorVariable) {
  struct {
    int32_t Kind, LocType, Expected;
  } Cases[] = {{10, 0, 4}, {10, 1, 5},  {10, 2, 6}, {11, 0, 1}, {11, 1, 2}, {11, 4, 2}, {11, 2, 3},
               {11, 5, 3}, {11, 3, 10}, {2, 0, 7},  {2, 1, 8},  {7, 0, 7},  {7, 1, 8},  {9, 0, 7},
               {9, 1, 8},  {21, 0, 7},  {21, 1, 8}, {8, 0, 7},  {17, 1, 7}, {16, 0, 9}, {16, 1, 7},
               {16, 2, 8}, {19, 0, 9},  {0, 0, 0},  {4, 0, 0},  {14, 0, 0}, {15, 0, 0}, {18, 1, 0}};
  for (const auto& C : Cases) {
    TVariableInfo I;
    I.Kind = C.Kind;
    I.LocType = C.LocType;
    EXPECT_EQ(VariableVectorKind(I), C.Expected) << C.Kind << "/" << C.LocType;
  }
}

}  // namespace
