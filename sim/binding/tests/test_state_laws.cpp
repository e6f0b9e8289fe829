// The force laws with a memory against hand-derived values: the Maxwell
// form of the elasto-plastic law dissipating the loop area of its complex
// stiffness, its nonlinear flow, the elastic friction contact, the linear
// case of the hysteresis law and the absorber's parameter table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "elementbase/tests/BaseTestSupport.h"
#include "foundation/LangTable.h"
#include "model/ForceLaws.h"
#include "platform/tests/support/FileText.h"
#include "sim/binding/ForceElements.h"
#include "sim/binding/SimBuild.h"
#include "sim/binding/StateLaws.h"
#include "sim/binding/SubsystemTrees.h"
#include "sim/binding/TreeSolve.h"
#include "sim/binding/tests/BindingTestSupport.h"
#include "sim/errors/ErrorCodes.h"

namespace fs = std::filesystem;

namespace {

// One RK4 step of the law's z under the displacement x(t).
template <class FX>
void StepZ(TEPlastScalarFrc& L, FX x, double t, double h) {
  auto Rate = [&](double tt, double z) {
    L.LocalZ = z;
    double F = 0, Dx = 0, Dv = 0;
    L.GetForce(F, Dx, x(tt), 0, tt, Dv);
    double dz = 0;
    L.GetDerivative(dz);
    return dz;
  };
  const double z = L.LocalZ;
  const double k1 = Rate(t, z), k2 = Rate(t + h / 2, z + h / 2 * k1);
  const double k3 = Rate(t + h / 2, z + h / 2 * k2), k4 = Rate(t + h, z + h * k3);
  L.LocalZ = z + h / 6 * (k1 + 2 * k2 + 2 * k3 + k4);
}

// With d2 = v1 = 0 the law is a spring C in series with a damper D. Under
// x = A sin(w t), once the start has died away, one cycle dissipates
// pi A^2 C w tau / (1 + (w tau)^2), tau = D / C: the area of the loop of
// the force over the displacement.
TEST(StateLaws, ElastoPlasticLoopDissipatesTheMaxwellArea) {
  TBElastPlast Data(nullptr);
  Data.c = "2000";
  Data.d = "100";
  Data.d2 = "0";
  Data.v1 = "0";
  TEPlastScalarFrc L(&Data);
  L.Prepare();
  ASSERT_TRUE(L.Active);
  const double A = 0.01, w = 15, C = 2000, tau = 0.05, T = 2 * M_PI / w;
  // The free length is taken at the first evaluation: start at x = 0.
  auto x = [&](double t) { return A * std::sin(w * t); };
  const int Steps = 4000;
  const double h = T / Steps;
  double t = 0;
  for (int c = 0; c < 10; ++c)
    for (int i = 0; i < Steps; ++i, t += h) StepZ(L, x, t, h);
  // The work done on the element over the next cycle (trapezoid rule).
  auto Force = [&](double tt) {
    double F = 0, Dx = 0, Dv = 0;
    L.GetForce(F, Dx, x(tt), 0, tt, Dv);
    return -F;
  };
  double W = 0, Fprev = Force(t), xprev = x(t);
  for (int i = 0; i < Steps; ++i, t += h) {
    StepZ(L, x, t, h);
    const double F = Force(t + h), xn = x(t + h);
    W += 0.5 * (F + Fprev) * (xn - xprev);
    Fprev = F;
    xprev = xn;
  }
  const double Area = M_PI * A * A * C * w * tau / (1 + w * tau * w * tau);
  EXPECT_NEAR(W / Area, 1, 1e-5);
}

// The flow rate of the plastic element: D2 r (r + Eps) = C |X - z| up to
// the rate limit v1, above it linear with slope 1/D; the sign of X - z; in
// the root-locus mode the extra term -0.01 times the integral of z.
TEST(StateLaws, ElastoPlasticFlowRate) {
  TBElastPlast Data(nullptr);
  Data.c = "1000";
  Data.d = "50";
  Data.d2 = "4";
  Data.v1 = "2";
  TEPlastScalarFrc L(&Data);
  L.Prepare();
  const double C = 1000, D = 50, D2 = 4, V1 = 2, Eps = 0.01, W = V1 * (V1 + Eps) * D2;
  struct TCase {
    double x, z, Integral;
    uint8_t Mode;
    double Rate;
  };
  const double r1 = 0.5;  // below the limit: C |X - z| = D2 r (r + Eps)
  const double s1 = D2 * r1 * (r1 + Eps) / C;
  const double s2 = 0.05;  // above: r = (C s - W) / D + V1
  const TCase Cases[] = {
      {s1, 0, 0, 0, r1},
      {-s1, 0, 0, 0, -r1},
      {s2, 0, 0, 0, (C * s2 - W) / D + V1},
      {0.1 + s1, 0.1, 3, 2, r1 - 0.03},
  };
  for (const TCase& Cs : Cases) {
    SCOPED_TRACE(Cs.x);
    AnalysisMode = Cs.Mode;
    L.X0Set = true;
    L.X0 = 0;
    L.LocalZ = Cs.z;
    L.LocalIntegral = Cs.Integral;
    double F = 0, Dx = 0, Dv = 0, dz = 0;
    L.GetForce(F, Dx, Cs.x, 0, 0, Dv);
    EXPECT_NEAR(F, -(Cs.x - Cs.z) * C, 1e-9);
    EXPECT_EQ(L.GetDerivative(dz), 1);
    EXPECT_NEAR(dz, Cs.Rate, 1e-9);
  }
  AnalysisMode = 0;
}

class StateLawMessages : public LoggedBatchTest {};

// A law without stiffness is inactive, gives no force and says so once;
// given its stiffness again it says it is back.
TEST_F(StateLawMessages, ElastoPlasticWithoutStiffnessIsSwitchedOff) {
  TBElastPlast Data(nullptr);
  Data.SetName("ep");
  Data.c = "0";
  TEPlastScalarFrc L(&Data);
  L.Prepare();
  L.Prepare();
  EXPECT_FALSE(L.Active);
  double F = 5, Dx = 0, Dv = 0;
  L.GetForce(F, Dx, 1, 1, 0, Dv);
  EXPECT_EQ(F, 0);
  const std::string Off = FormatText(LoadString(841), {"ep"});
  const std::string On = FormatText(LoadString(883), {"ep"});
  auto Count = [&](const std::string& T) {
    return std::count_if(MessageLog->begin(), MessageLog->end(),
                         [&](const std::string& L) { return L.find(T) != std::string::npos; });
  };
  EXPECT_EQ(Count(Off), 1);
  Data.c = "10";
  L.Prepare();
  EXPECT_TRUE(L.Active);
  EXPECT_EQ(Count(On), 1);
}

// Elastic friction: at rest it sticks and the spring follows the body
// (dz/dt = v); pushed beyond mu0 N it slides with mu N and the spring
// relaxes, dz/dt = -(F + C z) / D.
TEST(StateLaws, ElasticFrictionSticksThenSlides) {
  TBFrcElastFriction Data(nullptr);
  Data.n = "100";
  Data.ffr = "0.3";
  Data.ffr0 = "0.4";
  Data.c = "1000";
  Data.d = "10";
  TEFrictionScalarFrc L(&Data);
  L.Prepare();
  L.OnReset();
  double F = 0, Dx = 0, Dv = 0, dz = 0;
  L.LocalZ = 0;
  L.GetForce(F, Dx, 0, 0.5, 0, Dv);
  EXPECT_NEAR(F, -5, 1e-12);
  EXPECT_TRUE(L.Stick);
  L.GetDerivative(dz);
  EXPECT_NEAR(dz, 0.5, 1e-12);
  L.OnStepDone();
  L.LocalZ = 0.05;  // spring force 50 > 40
  L.GetForce(F, Dx, 0, 0.5, 0, Dv);
  EXPECT_FALSE(L.Stick);
  EXPECT_NEAR(F, -30, 1e-12);
  L.GetDerivative(dz);
  EXPECT_NEAR(dz, -(-30 + 1000 * 0.05) / 10, 1e-12);
}

// The hysteresis law without friction is one linear spring on both
// branches: F = -C D (x - l0) / (C + D).
TEST(StateLaws, HysteresisWithoutFrictionIsLinear) {
  TBFrcElastFriction2 Data(nullptr);
  Data.ffr = "0";
  Data.ffr0 = "0";
  Data.c = "300";
  Data.d = "100";
  Data.l0 = "0.5";
  TElastFrictionScalarFrc L(&Data);
  L.Prepare();
  L.OnReset();
  for (double x : {0.5, 0.6, 0.8, 0.7, 0.3, 0.45, 0.9}) {
    double F = 0, Dx = 0, Dv = 0;
    L.GetForce(F, Dx, x, 0, 0, Dv);
    EXPECT_NEAR(F, -300 * 100 * (x - 0.5) / 400, 1e-9) << x;
    L.OnStepDone();
  }
}

// The absorber: a parameter set whose wedge friction makes the loading
// stiffness negative sets run code 1005 (the force is still given); inside
// the clearance only the clearance damping acts, per absorber; beyond it
// the force opposes the deformation and on first loading stays below
// cbody d; n = 0 counts as one absorber.
TEST(StateLaws, AbsorberParameterTable) {
  struct TCase {
    const char* Ffr;
    int32_t n;
    double x, v;
    int32_t Code;
  };
  const TCase Cases[] = {
      {"0.4", 1, 0.625 + 0.1, 0, 0},     // compression
      {"0.4", 1, 0.625 - 0.1, 0, 0},     // extension
      {"0.4", 2, 0.625 + 0.02, 0.4, 0},  // inside 0.03 / 2 per absorber
      {"0.4", 0, 0.625 + 0.01, 0.4, 0},  // n = 0: one absorber
      {"0.6", 1, 0.625 + 0.1, 0, 1005},  // K3 - K4 mu < 0
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Ffr << " n " << C.n << " x " << C.x);
    ClearRunCode();
    TBFrcAutoCoplung Data(nullptr);
    *Data.Param("ffrbasic") = C.Ffr;
    Data.n = C.n;
    TAbsorbScalarFrc L(&Data);
    const double Nn = C.n < 1 ? 1 : C.n;
    EXPECT_EQ(L.Nn, Nn);
    double F = 0, Dx = 0, Dv = 0;
    L.GetForce(F, Dx, C.x, C.v, 0, Dv);
    EXPECT_TRUE(std::isfinite(F));
    EXPECT_EQ(RunCode, C.Code);
    const double u = (C.x - 0.625) / Nn, d = std::fabs(u) - 0.03 / Nn;
    if (d <= 0) {
      EXPECT_NEAR(F, -1.0e5 * C.v / Nn, 1e-9);
    } else if (C.Code == 0) {
      EXPECT_LT(F * u, 0);
      EXPECT_LE(std::fabs(F), 1.0e9 * d);
    }
  }
  ClearRunCode();
}

// The harmonic response of each law with a memory, hand-computed: the
// elasto-plastic law answers the steady state of its spring C = 300 in series
// with its damper D = 20 under 0.1 sin(4 pi t) at t = 0.05 whatever x and v,
// -(C D w A / (C^2 + (D w)^2)) (D w sin(w t) + C cos(w t)); the elastic
// friction law its spring-damper at its frozen z = 0.01, -D v - C (x - z),
// cut at its sliding force Mu N = 5; the hysteresis law its force at x taken
// from its free length l0 = 1 (linear with ffr = ffr0 = 0: -C x D / (C + D)),
// committed at once.
TEST(StateLaws, HarmonicValueOfEachLawWithAMemory) {
  TBElastPlast Plastic(nullptr);
  Plastic.c = "300";
  Plastic.d = "20";
  Plastic.d2 = "0";
  Plastic.v1 = "0";
  TBFrcElastFriction Rub(nullptr);
  Rub.n = "10";
  Rub.ffr = "0.5";
  Rub.ffr0 = "0.6";
  Rub.c = "1000";
  Rub.d = "5";
  TBFrcElastFriction2 Hyst(nullptr);
  Hyst.ffr = "0";
  Hyst.ffr0 = "0";
  Hyst.c = "200";
  Hyst.d = "100";
  Hyst.l0 = "1";
  const struct {
    const char* Name;
    int32_t Kind;
    TBasicElement* Data;
    double x, v, t, f, A;
    double F;
  } Cases[] = {
      {"eplast", ForceLaw::ElastPlast, &Plastic, 7.5, -3, 0.05, 2, 0.1, -19.21964058703641},
      {"eplast at rest", ForceLaw::ElastPlast, &Plastic, 0.3, 1, 0.05, 0, 0.1, 0},
      {"efrict within the sliding force", ForceLaw::ElastFriction, &Rub, 0.012, 0.1, 0, 1, 0.1,
       -2.5},
      {"efrict cut at the sliding force", ForceLaw::ElastFriction, &Rub, 0.02, 0.1, 0, 1, 0.1, -5},
      {"efrict cut on the other side", ForceLaw::ElastFriction, &Rub, -0.01, 0.2, 0, 1, 0.1, 5},
      {"efrict2", ForceLaw::ElastFriction2, &Hyst, 0.03, 0.4, 0, 1, 0.1, -2},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto L = MakeScalarForce(C.Kind, C.Data);
    ASSERT_NE(L, nullptr);
    L->Prepare();
    if (L->OnReset) L->OnReset();
    if (auto* E = dynamic_cast<TEFrictionScalarFrc*>(L.get())) E->LocalZ = 0.01;
    EXPECT_NEAR(L->GetValue(C.x, C.v, C.t, C.f, C.A), C.F, 1e-12);
    // The hysteresis law keeps the split it answered with.
    if (auto* H = dynamic_cast<TElastFrictionScalarFrc*>(L.get())) {
      EXPECT_NEAR(H->SavedQ, 0.02, 1e-15);
      EXPECT_EQ(H->SavedState, 0);
    }
  }
}

class StateLawPlacementTest : public BindingTest {
 protected:
  void SetUp() override {
    BindingTest::SetUp();
    InstallModelEvaluation();
  }
};

// An elasto-plastic bipolar force on a block on a slide: its variable comes
// right after the slide's coordinate, its rate (X - z) C / D goes into the
// equations with the sign of the other entries, and with the Jacobian
// switch on the iteration matrix gains heff C / D on its diagonal only.
TEST_F(StateLawPlacementTest, VariableAfterTheTreeWithItsRateAndMatrixTerm) {
  const fs::path F = Temp.Path / "ep";
  fs::create_directories(F);
  WriteModel(F, "type=mbs; autogravity=false;",
             "with body1; name=\"block\"; m=1; ixx=1; iyy=1; izz=1;\n"
             "with joint1; name=\"slide\"; type=transl; bd1=\"Base0\"; bd2=\"block\";\n"
             "with jnt1dof; e1x=1; e2x=1;\n"
             "with bfrc; name=\"flow\"; type=eplast; bd1=\"Base0\"; bd2=\"block\";\n"
             "  ro1x=-1; c=300; d=20; d2=0; v1=0;\n");
  ASSERT_TRUE(MainObject.OpenModelFolder(F));
  TSimSubsystem& S = *SimSubsystems[1];
  EXPECT_EQ(S.ForceLawVarCount, 1);
  ASSERT_EQ(S.NCoords, 2);
  auto* B = static_cast<TSimBipolarFrc*>(S.ElementLists[BipolarForceList][0]);
  auto* L = dynamic_cast<TEPlastScalarFrc*>(B->Law.get());
  ASSERT_NE(L, nullptr);
  EXPECT_EQ(L->StateIndex, 2);
  // Free length at q = 0; then q = 0.1 with z = 0.04.
  for (double q : {0.0, 0.1}) {
    S.Coords = S.PredictorCoords = {q, 0};
    S.Velocities = S.PredictorVelocities = {0, 0.04};
    EvaluateTreeForNewton(1);
  }
  EXPECT_NEAR(B->LawForce, -(0.1 - 0.04) * 300, 1e-9);
  ASSERT_NE(S.ForceVector(), nullptr);
  EXPECT_NEAR(S.ForceVector()[1], -(0.1 - 0.04) * 300 / 20, 1e-9);
  double A[2][2] = {{1, 0}, {0, 1}};
  double* Rows[2] = {A[0], A[1]};
  const bool Saved = LawJacobian;
  LawJacobian = true;
  VelocityStepFactor = 0.01;
  AddForceLawJacobians(S, Rows, 2);
  LawJacobian = Saved;
  VelocityStepFactor = 0;
  EXPECT_EQ(A[0][0], 1);
  EXPECT_EQ(A[0][1], 0);
  EXPECT_NEAR(A[1][1], 1 + 0.01 * 300 / 20, 1e-12);
}

// The example four-bar with a torsion spring on its cut hinge (a joint
// force the library fetches by GetJFrc), run by vxsimul /B with one or two
// elasto-plastic forces too weak to act, whose variables come before the
// cut hinge's coordinate: the spring still reads the hinge's angle, and the
// linkage moves as it does without them.
TEST_F(StateLawPlacementTest, JointForceOfACutJointFollowsItsCoordinatePastTheVariables) {
  const std::string Example =
      ReadAll(fs::path(VX_SOURCE_ROOT) / "examples" / "fourbar" / "input.dat");
  const size_t Cut = Example.find("with joint4;"), End = Example.find("with end;");
  ASSERT_NE(Cut, std::string::npos);
  ASSERT_NE(End, std::string::npos);
  const std::string Spring =
      Example.substr(0, Cut) +
      "with joint4; name=\"bc\"; type=comm; bd1=\"coupler\"; bd2=\"rocker\"; cut=true;\n"
      "  with et; type=tc; ex=0.5*b;\n"
      "  with et; type=rv; ez=1; coord0=49.9279806637; jfrctype=linear; k=5; x0=0;\n"
      "  with et; type=tc; ex=-0.5*c;\n";
  auto Flow = [](int32_t n) {
    return "with bfrc; name=\"flow" + std::to_string(n) +
           "\"; type=eplast; bd1=\"Base0\"; bd2=\"crank\";\n"
           "  ro1y=-1; c=1e-9; d=1; d2=0; v1=0;\n";
  };
  const std::string Settings = "tout = 0.3; step = 0.05; error = 1e-8; method = bdf;\n";
  // Frames of t, q, v, a (3 tree coordinates, Nav variables, the hinge's
  // angle) and the cut joint's six reaction slots.
  auto Run = [&](int32_t Nav) {
    std::string Text = Spring;
    for (int32_t n = 1; n <= Nav; ++n) Text += Flow(n);
    const fs::path F = Temp.Path / ("fourbar" + std::to_string(Nav));
    EXPECT_TRUE(GenerateModelLibrary(F, Text + "with end;\n"));
    return RecordingFrames(RunBatchRecording(F, Settings), 7);
  };
  const auto Plain = Run(0);
  ASSERT_EQ(Plain.size(), 7u);
  ASSERT_EQ(Plain[0].size(), 1u + 3 * 4 + 36);
  for (const int32_t Nav : {1, 2}) {
    SCOPED_TRACE(Nav);
    const auto Frames = Run(Nav);
    ASSERT_EQ(Frames.size(), 7u);
    const size_t n = size_t(4 + Nav);
    ASSERT_EQ(Frames[0].size(), 1u + 3 * n + 36);
    for (size_t k = 0; k < 7; ++k) {
      // The output points may lie a little apart: the plain run's state is
      // carried to the time of the other with its rates.
      const double dt = double(Frames[k][0]) - double(Plain[k][0]);
      ASSERT_LT(std::fabs(dt), 1e-3);
      for (size_t i = 0; i < 4; ++i) {
        const size_t j = i < 3 ? i : n - 1;  // the hinge's angle comes last
        const double Want = double(Plain[k][1 + i]) + dt * double(Plain[k][1 + 4 + i]);
        EXPECT_NEAR(Frames[k][1 + j], Want, 1e-4) << "frame " << k << " coordinate " << i;
      }
    }
  }
  // The linkage moves: the crank turns by more than a tenth of a radian.
  EXPECT_GT(std::fabs(Plain[6][1] - Plain[0][1]), 0.1);
}

}  // namespace
