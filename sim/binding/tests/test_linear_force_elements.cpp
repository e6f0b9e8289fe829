// The linear force element on a block that slides along x: preload and
// stiffness against the hand-computed load, the damping type on the
// velocity, and a disabled element that leaves the block unloaded.
#include <cmath>

#include "model/LinearForces.h"
#include "model/SFrcData.h"
#include "sim/binding/ElementServices.h"
#include "sim/binding/LinearForceElements.h"
#include "sim/binding/SimBuild.h"
#include "sim/binding/SimMath.h"
#include "sim/binding/SimRun.h"
#include "sim/binding/SubsystemTrees.h"
#include "sim/binding/TreeSolve.h"
#include "sim/binding/tests/BindingTestSupport.h"
#include "sim/binding/tests/PendulumCopy.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/RunLoop.h"

namespace fs = std::filesystem;

namespace {

class LinearForceElementTest : public BindingTest {
 protected:
  void SetUp() override {
    BindingTest::SetUp();
    InstallModelEvaluation();
  }
  TSimSubsystem& Open(const std::string& Element) {
    const fs::path F = Temp.Path / "lfrc";
    fs::create_directories(F);
    WriteModel(F, "type=mbs; autogravity=false;",
               "with body1; name=\"block\"; m=1.5; ixx=1; iyy=1; izz=1;\n"
               "with joint1; name=\"slide\"; type=transl; bd1=\"Base0\"; bd2=\"block\";\n"
               "with jnt1dof; e1x=1; e2x=1;\n" +
                   Element);
    EXPECT_TRUE(MainObject.OpenModelFolder(F));
    return *SimSubsystems[1];
  }
  static void Evaluate(TSimSubsystem& S, double q, double v) {
    S.Coords = S.PredictorCoords = {q};
    S.Velocities = S.PredictorVelocities = {v};
    ClearTreeForces(1);
    EvaluateTree(1, true);
  }
};

TEST_F(LinearForceElementTest, PreloadAndStiffnessPushTheBlock) {
  TSimSubsystem& S = Open(
      "with lfrc1; name=\"spring\"; type=elast; bd1=\"Base0\"; bd2=\"block\";\n"
      "  fx=3; fz=1;\n  c11=200; c33=50;\n");
  ASSERT_EQ(S.ElementLists[LinearForceList].size(), 1u);
  auto* L = static_cast<TSimLFrc*>(S.ElementLists[LinearForceList][0]);
  Evaluate(S, 0.1, 0);
  // The block sits 0.1 beyond the neutral point: F = F0 + C D, D = -q e_x.
  EXPECT_NEAR(L->Force[0], 3 - 200 * 0.1, 1e-12);
  EXPECT_NEAR(L->Force[2], 1, 1e-12);
  EXPECT_NEAR(S.BodyForce(1)[0], 3 - 200 * 0.1, 1e-12);
  EXPECT_NEAR(S.BodyForce(1)[2], 1, 1e-12);
  double o1[3], o2[3], o3[3];
  ASSERT_EQ(VxService::GetLinearForceState(1, 1, nullptr, nullptr, o1, o2, o3), 0);
  EXPECT_NEAR(o1[0], 0.1, 1e-12);
  EXPECT_EQ(VxService::GetLinearForceState(2, 1, nullptr, nullptr, o1, o2, o3), -1);
  // The force vectors the library can read.
  double F[3], M[3];
  VxService::GetForceVectors(5, 1, 1, F, M);
  EXPECT_NEAR(F[0], 3 - 200 * 0.1, 1e-12);
  // Disabled: nothing on the block, zero outputs.
  L->Enabled = false;
  Evaluate(S, 0.1, 0);
  EXPECT_EQ(S.BodyForce(1)[0], 0.0);
  EXPECT_EQ(L->Force[0], 0.0);
  VxService::GetForceVectors(5, 1, 1, F, M);
  EXPECT_EQ(F[0], 0.0);
}

TEST_F(LinearForceElementTest, DampingActsOnTheVelocityAndIgnoresThePreload) {
  TSimSubsystem& S = Open(
      "with lfrc1; name=\"damper\"; type=diss; bd1=\"Base0\"; bd2=\"block\";\n"
      "  c11=8;\n");
  auto* L = static_cast<TSimLFrc*>(S.ElementLists[LinearForceList][0]);
  Evaluate(S, 0.3, 0.5);
  EXPECT_NEAR(L->Force[0], -8 * 0.5, 1e-12);
  EXPECT_NEAR(S.BodyForce(1)[0], -4, 1e-12);
}

// A preload between two bodies: body 2 takes F0, body 1 the opposite with
// the moment of the lever arm, so that the pair is in balance.
TEST_F(LinearForceElementTest, APreloadBetweenTwoBodiesBalances) {
  const fs::path F = Temp.Path / "pair";
  fs::create_directories(F);
  WriteModel(F, "type=mbs; autogravity=false;",
             "with body1; name=\"a\"; m=1; ixx=1; iyy=1; izz=1;\n"
             "with body2; name=\"b\"; m=1; ixx=1; iyy=1; izz=1;\n"
             "with joint1; name=\"j1\"; type=transl; bd1=\"Base0\"; bd2=\"a\";\n"
             "with jnt1dof; e1x=1; e2x=1;\n"
             "with joint2; name=\"j2\"; type=transl; bd1=\"a\"; bd2=\"b\";\n"
             "with jnt1dof; e1y=1; e2y=1;\n"
             "with lfrc1; name=\"pre\"; type=elast; bd1=\"a\"; bd2=\"b\";\n"
             "  ro1z=0.5; ro2x=0.2;\n  fx=3; fy=-2; fz=1;\n");
  ASSERT_TRUE(MainObject.OpenModelFolder(F));
  TSimSubsystem& S = *SimSubsystems[1];
  ASSERT_EQ(S.ElementLists[LinearForceList].size(), 1u);
  S.Coords = S.PredictorCoords = {0.4, 0.7};
  S.Velocities = S.PredictorVelocities = {0, 0};
  ClearTreeForces(1);
  EvaluateTree(1, true);
  const double F0[3] = {3, -2, 1};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(S.BodyForce(2)[i], F0[i], 1e-12);
    EXPECT_NEAR(S.BodyForce(1)[i], -F0[i], 1e-12);
  }
  // Moments about the origin: both bodies keep their axes, origins at
  // (0.4, 0, 0) and (0.4, 0.7, 0).
  using namespace simmath;
  const V3 o1{0.4, 0, 0}, o2{0.4, 0.7, 0};
  const V3 f1{S.BodyForce(1)[0], S.BodyForce(1)[1], S.BodyForce(1)[2]};
  const V3 f2{S.BodyForce(2)[0], S.BodyForce(2)[1], S.BodyForce(2)[2]};
  const V3 m1{S.BodyMoment(1)[0], S.BodyMoment(1)[1], S.BodyMoment(1)[2]};
  const V3 m2{S.BodyMoment(2)[0], S.BodyMoment(2)[1], S.BodyMoment(2)[2]};
  const V3 Total = Add(Add(m1, Cross(o1, f1)), Add(m2, Cross(o2, f2)));
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(Total[size_t(i)], 0, 1e-12);
  // Body 2 takes F0 at its point (0.2, 0, 0).
  const V3 m2Want = Cross({0.2, 0, 0}, {3, -2, 1});
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(m2[size_t(i)], m2Want[size_t(i)], 1e-12);
}

// A coil spring along z: the axial rate on the height, and the sign of the
// lateral-bending coupling reversed by the "-" direction of the axis.
TEST_F(LinearForceElementTest, CoilSpringRatesAndCoupling) {
  struct TCase {
    const char* Slide;
    int32_t IAxis;
    double q, Fx, Fz, My;
  };
  const double cl = 500, cs = 100, H = 1, c = 0.5 * H * cs;
  const TCase Cases[] = {
      {"e1z=1; e2z=1;", 4, 1.1, 0, cl * (H - 1.1), 0},
      {"e1x=1; e2x=1;", 4, 0.2, -cs * 0.2, cl * H, c * 0.2},
      {"e1x=1; e2x=1;", 5, 0.2, -cs * 0.2, -cl * H, -c * 0.2},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Slide << " iaxis " << C.IAxis);
    const fs::path F = Temp.Path / "coil";
    fs::create_directories(F);
    WriteModel(F, "type=mbs; autogravity=false;",
               std::string("with body1; name=\"block\"; m=1.5; ixx=1; iyy=1; izz=1;\n"
                           "with joint1; name=\"slide\"; type=transl; bd1=\"Base0\"; "
                           "bd2=\"block\";\nwith jnt1dof; ") +
                   C.Slide +
                   "\nwith sfrc1; name=\"coil\"; type=spring; bd1=\"Base0\"; bd2=\"block\";\n"
                   "  iaxis=" +
                   std::to_string(C.IAxis) + "; height=1; cl=500; cs=100; cphi=20; ca=0;\n");
    ASSERT_TRUE(MainObject.OpenModelFolder(F));
    TSimSubsystem& T = *SimSubsystems[1];
    ASSERT_EQ(T.ElementLists[SpringList].size(), 1u);
    Evaluate(T, C.q, 0);
    EXPECT_NEAR(T.BodyForce(1)[0], C.Fx, 1e-9);
    EXPECT_NEAR(T.BodyForce(1)[2], C.Fz, 1e-9);
    EXPECT_NEAR(T.BodyMoment(1)[1], C.My, 1e-9);
    MainObject.CloseModel();
  }
}

}  // namespace

namespace {

// The force of an external link comes from the library and goes to the
// body pair; a zero force and moment add nothing.
TEST_F(LinearForceElementTest, ExternalForceFromTheLibrary) {
  const fs::path F = CopyPendulumModel(Temp.Path / "ext");
  PutLibrary(F, "tl_pendulum");
  ASSERT_TRUE(MainObject.OpenModelFolder(F));
  TSimSubsystem& S = *SimSubsystems[1];
  TSimExternalFrc E(nullptr, 3);
  E.Body1 = 1;
  E.Subsys1 = E.Subsys2 = 1;
  E.Body2 = 0;
  for (double q : {0.0, 0.3}) {
    SCOPED_TRACE(q);
    S.Coords = S.PredictorCoords = {q};
    S.Velocities = S.PredictorVelocities = {0};
    ClearTreeForces(1);
    for (auto& B : S.Bodies) B->ResetBody();
    E.Evaluate();
    using namespace simmath;
    const V3 Fl{q == 0 ? 0.0 : 3.0, 0, 2 * q}, Ml{0, 1.5 * q, 0};
    const V3 o1 = S.Body(1)->Position();
    const V3 Want = Mul(M3(S.Body(1)->Orientation()), Add(Ml, Cross(Fl, o1)));
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_NEAR(S.BodyForce(1)[i], -Fl[i], 1e-12);
      EXPECT_NEAR(S.BodyMoment(1)[i], -Want[i], 1e-12);
    }
  }
}

}  // namespace

namespace {

class SecondPointTest : public RunBindingTest {};

// A linear force and a coil spring that place their second point
// themselves (autodetection2) place it where their neutral point lies at
// zero coordinates, whatever the initial coordinates: a block of mass 2 on
// a slide along x whose origin is at x = 0.5 + q, started at q = 0.3, swings
// about q = 0 as q = 0.3 cos(10 t) under the stiffness 200 along x, and the
// element's point-2 texts say where the point went in the block's axes
// (the neutral point's x less 0.5).
TEST_F(SecondPointTest, TheSecondPointIsPlacedAtTheZeroConfiguration) {
  const struct {
    const char* Name;
    const char* Element;
    const char* X2;  // the text of point 2's x
  } Cases[] = {
      // The neutral point given in body-1 axes.
      {"linear force",
       "with lfrc1; name=\"spring\"; type=elast; bd1=\"Base0\"; bd2=\"block\";\n"
       "  ro2x1=0.25; c11=200;\n  autodetection2=true;\n",
       "-0.25"},
      // The neutral point one height along the spring's axis x from point 1.
      {"coil spring",
       "with sfrc1; name=\"coil\"; type=spring; bd1=\"Base0\"; bd2=\"block\";\n"
       "  iaxis=0; height=1; cl=200; cs=0; cphi=0; ca=0;\n  autodetection2=true;\n",
       "0.5"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const fs::path F = Temp.Path / "auto";
    fs::create_directories(F);
    WriteModel(F, "type=mbs; autogravity=false;",
               std::string("with body1; name=\"block\"; m=2; ixx=1; iyy=1; izz=1;\n"
                           "with joint1; name=\"slide\"; type=transl; bd1=\"Base0\"; "
                           "bd2=\"block\";\nwith jnt1dof; ro1x=0.5; e1x=1; e2x=1; coord0=0.3;\n") +
                   C.Element);
    ASSERT_TRUE(MainObject.OpenModelFolder(F));
    TSimSubsystem& S = *SimSubsystems[1];
    ASSERT_EQ(S.Coords.size(), 1u);
    EXPECT_EQ(S.Coords[0], 0.3);
    IntegrationSettings.EndTime = 0.5;
    IntegrationSettings.Tolerance = 1e-9;
    TSimRun Run;
    BuildSimRun(Run);
    const auto Output = Run.Model.OutputPoint;
    double Largest = 0;
    int32_t Points = 0;
    Run.Model.OutputPoint = [&](double t) {
      Output(t);
      ++Points;
      Largest = std::max(Largest, std::fabs(S.Coords[0] - 0.3 * std::cos(10 * t)));
    };
    ASSERT_EQ(RunIntegration(Run.Model, RunModeFull), 0);
    EXPECT_EQ(Points, 26);
    EXPECT_LT(Largest, 1e-5);
    // The neutral point on the ground is the point of the block at q = 0.
    auto* L = dynamic_cast<TBiLinkElement*>(MainObject.Model()->ElementByIndex(
        0,
        std::string(C.Name) == "linear force" ? ElementKind::LinearForces
                                              : ElementKind::SpecialForces,
        false));
    ASSERT_NE(L, nullptr);
    EXPECT_EQ(L->GetPointText(2, 1), C.X2);
    EXPECT_EQ(L->GetPointText(2, 2), "0");
    EXPECT_EQ(L->GetPointText(2, 3), "0");
    MainObject.CloseModel();
  }
}

}  // namespace
