// The combined friction element, the gearing and a force law with an
// additional variable on models that vxinput derives and g++ builds, run by
// vxsimul in batch: the recorded motion against the motion derived by hand
// or integrated independently.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "model/tests/ModelFileTestUtil.h"
#include "platform/tests/support/FileText.h"
#include "sim/binding/tests/BindingTestSupport.h"

namespace fs = std::filesystem;

namespace {

// One output point: time, then q, v and a of every coordinate.
struct TFrictionGearPhysicsFrame {
  double t;
  std::vector<double> q, v, a;
};

class FrictionGearPhysicsTest : public ::testing::Test {
 protected:
  fs::path Generate(const std::string& Name, const std::string& Text) {
    const fs::path F = Temp.Path / Name;
    GenerateModelLibrary(F, Text);
    return F;
  }
  // Runs the model in batch with BDF at tolerance 1e-9, recording every
  // 0.01 s, and reads the recording of its n coordinates back.
  std::vector<TFrictionGearPhysicsFrame> Run(const fs::path& F, double TOut, size_t n) {
    std::ostringstream Settings;
    Settings << "tout = " << TOut << "; step = 0.01; error = 1e-9; method = bdf;\n";
    const std::string X = RunBatchRecording(F, Settings.str());
    const fs::path Log = F.string() + ".sim.log";
    std::vector<TFrictionGearPhysicsFrame> Fr;
    const size_t Len = (1 + 3 * n) * sizeof(float);
    if (X.size() < 4 || X.substr(0, 4) != "xva." || (X.size() - 4) % Len != 0) {
      ADD_FAILURE() << "no recording of " << n << " coordinates in " << F << "\n" << ReadAll(Log);
      return Fr;
    }
    for (size_t p = 4; p < X.size(); p += Len) {
      std::vector<float> S(1 + 3 * n);
      std::memcpy(S.data(), X.data() + p, Len);
      TFrictionGearPhysicsFrame Fm{S[0], {}, {}, {}};
      for (size_t i = 0; i < n; ++i) {
        Fm.q.push_back(S[1 + i]);
        Fm.v.push_back(S[1 + n + i]);
        Fm.a.push_back(S[1 + 2 * n + i]);
      }
      Fr.push_back(Fm);
    }
    EXPECT_GE(Fr.back().t, TOut - 1e-6);
    return Fr;
  }

  TTempFolder Temp;
};

const char* const Head =
    "with main; version=30 ;\n"
    "  type=mbs; eqtype = nonlinear;  autogravity=false; size=1; scene=0; \n"
    "  with egravity; gravityz=0; \n";

// A block of mass 2 on a horizontal slide along x, pressed on its guide by
// the axial law of a combined friction element (N = 100 along z, mu0 = 0.4,
// mu = 0.3, friction along x) and pushed along the slide by 20 t. It holds
// (up to the sticking spring's give, F / c) until 20 t_b = mu0 N, then
// slides with m x'' = 20 t - mu N. With the plain and the combined models,
// each in 1D along x and in 2D across the axis.
TEST_F(FrictionGearPhysicsTest, RampedPushBreaksAwayAtStaticLimitThenSlides) {
  const double m = 2, N = 100, Mu0 = 0.4, Mu = 0.3, a = 20, C = 1e6;
  const double tb = Mu0 * N / a, xb = Mu0 * N / C;
  const std::pair<const char*, const char*> Models[] = {
      {"true", "false"}, {"true", "true"}, {"false", "false"}, {"false", "true"}};
  for (const auto& [Flat, Fict] : Models) {
    SCOPED_TRACE(std::string("flat ") + Flat + ", fictbody " + Fict);
    const fs::path F = Generate(
        std::string("block_") + Flat + "_" + Fict,
        std::string(Head) +
            "with body1; name=\"block\"; \n  m=2; ixx=0.1; iyy=0.1; izz=0.1; \n"
            "with joint1; name=\"slide\"; type=transl; bd1=\"Base0\"; bd2=\"block\"; \n"
            "  with jnt1dof; \n  e1x= 1.; e2x= 1.; \n"
            "  jfrctype=expression; expression=20*t; \n"
            "with sfrc1; name=\"guide\"; type=combofriction; bd1=\"Base0\"; bd2=\"block\"; \n"
            "    flat=" +
            Flat +
            "; sc1=true; clearance=false; \n"
            "    ez= 1.; exf= 1.; \n"
            "    ffr=0.3; ffr0=0.4; cstiff=1e6; cdiss=2000; unilateral=false; fictbody=" +
            Fict +
            "; \n"
            "  with axlefrc; frctype=linear; k=1; x0=100; \n"
            "with end;\n");
    const std::vector<TFrictionGearPhysicsFrame> Fr = Run(F, 3, 1);
    ASSERT_GT(Fr.size(), 250u);
    for (const TFrictionGearPhysicsFrame& P : Fr) {
      SCOPED_TRACE(P.t);
      double x = 0, v = 0;
      if (P.t <= tb - 0.01) {
        x = a * P.t / C;
      } else if (P.t >= tb + 0.01) {
        const double s = P.t - tb;
        x = xb +
            (a / 6 * (P.t * P.t * P.t - tb * tb * tb) - a / 2 * tb * tb * s - Mu * N / 2 * s * s) /
                m;
        v = (a / 2 * (P.t * P.t - tb * tb) - Mu * N * s) / m;
      } else {
        continue;
      }
      ASSERT_NEAR(P.q[0], x, 1e-4);
      ASSERT_NEAR(P.v[0], v, 1e-4);
    }
  }
}

// Two wheels on parallel hinges about z, 0.3 apart, in mesh with ratio 2
// (pitch radii 0.2 and 0.1), wheel 1 driven by a torque of 0.1. Once the
// mesh spring has settled, wheel 2 turns twice as fast the other way, and
// both accelerate as one inertia J1 + 4 J2 under the torque.
TEST_F(FrictionGearPhysicsTest, TorqueDrivenGearPairTurnsAtTheRatio) {
  const double J1 = 0.02, J2 = 0.005, T = 0.1;
  const fs::path F = Generate(
      "gears", std::string(Head) +
                   "with body1; name=\"wheel1\"; \n  m=1; ixx=0.01; iyy=0.01; izz=0.02; \n"
                   "with body2; name=\"wheel2\"; \n  m=0.5; ixx=0.003; iyy=0.003; izz=0.005; \n"
                   "with joint1; name=\"hinge1\"; type=rotat; bd1=\"Base0\"; bd2=\"wheel1\"; \n"
                   "  with jnt1dof; \n  e1z= 1.; e2z= 1.; \n"
                   "  jfrctype=expression; expression=0.1; \n"
                   "with joint2; name=\"hinge2\"; type=rotat; bd1=\"Base0\"; bd2=\"wheel2\"; \n"
                   "  with jnt1dof; \n  ro1x=0.3; \n  e1z= 1.; e2z= 1.; \n"
                   "with sfrc1; name=\"mesh\"; type=gear; bd1=\"wheel1\"; bd2=\"wheel2\"; \n"
                   "    e1z= 1.; e2z= 1.; \n"
                   "    gearratio=2; clearance=0; cstiff=1e6; cdiss=1e3; gearangle=20; "
                   "frictionangle=3; \n"
                   "with end;\n");
  const std::vector<TFrictionGearPhysicsFrame> Fr = Run(F, 1, 2);
  ASSERT_GT(Fr.size(), 90u);
  for (const TFrictionGearPhysicsFrame& P : Fr) {
    if (P.t < 0.2) continue;
    SCOPED_TRACE(P.t);
    ASSERT_NEAR(P.v[1] / P.v[0], -2, 1e-4);
    ASSERT_NEAR(P.v[0] / (T * P.t / (J1 + 4 * J2)), 1, 1e-3);
  }
}

// A block of mass 1.5 on a slide, held by a linear spring (k = 200) and by
// an elasto-plastic law in its Maxwell form (C = 300 in series with
// D = 20), released at q = 0.05. The law's free length is the start, so
//   m q'' = -k q - C (q - q0 - z),  z' = C (q - q0 - z) / D,
// with z the law's additional variable, recorded after the slide's
// coordinate. Against an RK4 integration of the same equations.
TEST_F(FrictionGearPhysicsTest, MaxwellLawVariableIntegratesWithTheCoordinates) {
  const double m = 1.5, k = 200, C = 300, D = 20, q0 = 0.05;
  const fs::path F = Generate(
      "maxwell", std::string(Head) +
                     "with body1; name=\"block\"; \n  m=1.5; ixx=0.01; iyy=0.01; izz=0.01; \n"
                     "with joint1; name=\"slide\"; type=transl; bd1=\"Base0\"; "
                     "bd2=\"block\"; \n"
                     "  with jnt1dof; \n  e1x= 1.; e2x= 1.; \n  coord0= 5.E-2; \n"
                     "with bfrc; name=\"spring\"; type=linear; bd1=\"Base0\"; bd2=\"block\"; \n"
                     "  ro1x=-1; argument=x; \n  k=200; x0=1; \n"
                     "with bfrc; name=\"flow\"; type=eplast; bd1=\"Base0\"; bd2=\"block\"; \n"
                     "  ro1x=-1; \n  c=300; d=20; d2=0; v1=0; \n"
                     "with end;\n");
  const std::vector<TFrictionGearPhysicsFrame> Fr = Run(F, 3, 2);
  ASSERT_GT(Fr.size(), 290u);
  // The reference: y = (q, v, z).
  std::array<double, 3> y{q0, 0, 0};
  auto Rate = [&](const std::array<double, 3>& s) {
    const double f = C * (s[0] - q0 - s[2]);
    return std::array<double, 3>{s[1], (-k * s[0] - f) / m, f / D};
  };
  const double h = 1e-4;
  double t = 0;
  double MaxZ = 0;
  for (const TFrictionGearPhysicsFrame& P : Fr) {
    // Up to the frame's own time (the run records where its steps end).
    while (t < P.t - 1e-12) {
      const double s = std::min(h, P.t - t);
      auto Add = [](std::array<double, 3> a, const std::array<double, 3>& b, double f) {
        for (size_t i = 0; i < 3; ++i) a[i] += f * b[i];
        return a;
      };
      const auto k1 = Rate(y), k2 = Rate(Add(y, k1, s / 2)), k3 = Rate(Add(y, k2, s / 2));
      const auto k4 = Rate(Add(y, k3, s));
      for (size_t i = 0; i < 3; ++i) y[i] += s / 6 * (k1[i] + 2 * k2[i] + 2 * k3[i] + k4[i]);
      t += s;
    }
    SCOPED_TRACE(P.t);
    ASSERT_NEAR(P.q[0], y[0], 1e-4);
    ASSERT_NEAR(P.v[0], y[1], 1e-4);
    ASSERT_NEAR(P.v[1], y[2], 1e-4);
    MaxZ = std::max(MaxZ, std::fabs(y[2]));
  }
  // The variable did move: the law is not a plain spring.
  EXPECT_GT(MaxZ, 0.01);
}

}  // namespace
