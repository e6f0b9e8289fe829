// Generalized force elements ("with afrc") on models whose library vxinput
// derives and g++ (once fpc) builds, run by vxsimul in batch, against closed
// forms. The element's force acts on its second body at the element's
// point, given in that body's axes; its first body takes the reaction
// there; the reference body gives the axes of the components. So a force
// from Base0 on a body moves the body, a force from the body on Base0 pushes
// the body back at a point fixed in space, and a second body External (a
// link to the outside with nothing connected) moves nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/tests/ModelFileTestUtil.h"
#include "platform/tests/support/FileText.h"
#include "sim/binding/tests/BindingTestSupport.h"

namespace fs = std::filesystem;

namespace {

const double m = 2, l = 1, F = 5, g = 9.81, Iyy = 0.008;

// The pendulum: a bob of mass m on a hinge about y, its centre l below the
// hinge (at the bob's origin), gravity along -z. The element follows the
// joint block; Coord0 is the start angle in degrees.
std::string PendulumText(const std::string& Element, const std::string& Coord0) {
  return "with main; version=30 ;\n"
         "  type=mbs; eqtype = nonlinear;  autogravity=true; size=1; scene=0; \n"
         "with const;\n"
         "  cnst=(l, 1, \"length\");\n"
         "  cnst=(m, 2, \"mass\");\n"
         "  cnst=(F, 5, \"push\");\n"
         "\n"
         "  with egravity; gravityz=-1.0; \n"
         "with body1; name=\"bob\"; \n"
         "  m=m; ixx=0.008; iyy=0.008; izz=0.008; \n"
         "with joint1; name=\"hinge\"; type=rotat; bd1=\"Base0\"; bd2=\"bob\"; \n"
         "  with jnt1dof; \n"
         "  ro2z=l; \n"
         "  e1y= 1.; e2y= 1.; \n"
         "  coord0= " +
         Coord0 + "; \n" + Element + "with end;\n";
}

std::string Degrees(double Radians) {
  char B[40];
  std::snprintf(B, sizeof B, "%.15g", Radians * 180 / M_PI);
  return B;
}

// Runs the model in Folder for Seconds at tolerance 1e-9, every 0.01 s; the
// frames of its N coordinates (t, then q, v and a of each).
std::vector<std::vector<float>> RunFrames(const fs::path& Folder, double Seconds, size_t N) {
  const std::string X = RunBatchRecording(
      Folder, "tout = " + std::to_string(Seconds) + "; step = 0.01; error = 1e-9; method = bdf;\n");
  std::vector<std::vector<float>> Fr;
  const size_t Frame = (1 + 3 * N) * sizeof(float);
  if (X.size() >= 4 && (X.size() - 4) % Frame == 0) Fr = RecordingFrames(X, (X.size() - 4) / Frame);
  EXPECT_GT(Fr.size(), 10u) << "no recording of " << N << " coordinates in " << Folder;
  return Fr;
}

// Start angle, rest angle: with J = iyy + m l^2 about the hinge and the bob
// at (-l sin q, 0, -l cos q), gravity gives -m g l sin q.
struct TPendulumCase {
  const char* Name;
  const char* Element;
  double Rest;   // the angle where the bob stays
  double Start;  // the angular acceleration from rest at q = 0
  const char* Language = "/L1";
};

TEST(GeneralizedForceRuns, PendulumRestsWhereTheElementsForceBalancesGravity) {
  const double J = Iyy + m * l * l, mg = m * g;
  const TPendulumCase Cases[] = {
      // From Base0 on the bob at its centre, global x: F (-l cos q) balances
      // gravity at tan q = -F / (m g).
      {"base_to_bob",
       "with afrc1; name=\"push\"; bd1=\"Base0\"; bd2=\"bob\"; bdref=\"Base0\"; \n  fx=F; \n",
       -std::atan2(F, mg), -F * l / J},
      // The same with a number instead of the identifier.
      {"base_to_bob_number",
       "with afrc1; name=\"push\"; bd1=\"Base0\"; bd2=\"bob\"; bdref=\"Base0\"; \n  fx=5; \n",
       -std::atan2(F, mg), -F * l / J},
      // Built with fpc.
      {"base_to_bob_pascal",
       "with afrc1; name=\"push\"; bd1=\"Base0\"; bd2=\"bob\"; bdref=\"Base0\"; \n  fx=F; \n",
       -std::atan2(F, mg), -F * l / J, "/L0"},
      // Components in the bob's axes: the force turns with the bob,
      // (F cos q, 0, -F sin q), and its generalized force is -F l at every
      // angle: rest at sin q = -F / (m g).
      {"base_to_bob_in_bob_axes",
       "with afrc1; name=\"push\"; bd1=\"Base0\"; bd2=\"bob\"; bdref=\"bob\"; \n  fx=F; \n",
       -std::asin(F / mg), -F * l / J},
      // From the bob on Base0: the bob takes -F at Base0's point, here its
      // origin, the hinge; no moment about it, the bob hangs straight.
      {"bob_to_base_at_hinge",
       "with afrc1; name=\"push\"; bd1=\"bob\"; bd2=\"Base0\"; bdref=\"Base0\"; \n  fx=F; \n", 0,
       0},
      // Base0's point l below the hinge: -F acts at that fixed point, a
      // constant moment F l about y, rest at sin q = F / (m g).
      {"bob_to_base_below_hinge",
       "with afrc1; name=\"push\"; bd1=\"bob\"; bd2=\"Base0\"; bdref=\"Base0\"; \n  ro2z=-l; \n"
       "  fx=F; \n",
       std::asin(F / mg), F * l / J},
      // A link to the outside with nothing connected acts on nothing.
      {"bob_to_external",
       "with afrc1; name=\"push\"; bd1=\"bob\"; bd2=\"External\"; bdref=\"Base0\"; \n"
       "  ro2z=-l; \n  fx=F; \n",
       0, 0},
  };
  TTempFolder Temp;
  for (const TPendulumCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const fs::path Folder = Temp.Path / C.Name;
    if (!GenerateModelLibrary(Folder, PendulumText(C.Element, Degrees(C.Rest)), C.Language))
      continue;
    // Started at its rest angle, the bob stays.
    std::vector<std::vector<float>> Fr = RunFrames(Folder, 1, 1);
    ASSERT_FALSE(Fr.empty());
    EXPECT_NEAR(Fr[0][1], C.Rest, 1e-6);
    double Drift = 0, Push = 0;
    for (const std::vector<float>& P : Fr) {
      Drift = std::max(Drift, std::abs(P[1] - C.Rest));
      Push = std::max(Push, std::abs(double(P[3])));
    }
    EXPECT_LT(Drift, 1e-6);
    EXPECT_LT(Push, 1e-5);
    // Started hanging straight, it sets off with the element's moment. Only
    // the start angle differs from the built description: its equations
    // are still those of the library.
    std::string Straight = PendulumText(C.Element, "0");
    Straight.insert(Straight.find('\n'), " eqn_ok=true;");
    std::ofstream(Folder / "input.dat", std::ios::binary) << Straight;
    Fr = RunFrames(Folder, 0.1, 1);
    ASSERT_FALSE(Fr.empty());
    EXPECT_EQ(Fr[0][1], 0.0f);
    EXPECT_NEAR(Fr[0][3], C.Start, 1e-5);
  }
}

// A free block of mass m (ixx 0.1, iyy 0.2, izz 0.3) on a six-degree joint
// from Base0, no gravity, turned by Turn degrees about z at the start.
std::string FreeBlockText(const std::string& Element, const std::string& Turn) {
  return "with main; version=30 ;\n"
         "  type=mbs; eqtype = nonlinear;  autogravity=true; size=1; scene=0; \n"
         "with const;\n"
         "  cnst=(m, 2, \"mass\");\n"
         "  cnst=(F, 5, \"push\");\n"
         "\n"
         "  with egravity; gravityz=0; \n"
         "with body1; name=\"block\"; \n"
         "  m=m; ixx=0.1; iyy=0.2; izz=0.3; \n"
         "with joint1; name=\"free\"; type=6dof; bd1=\"Base0\"; bd2=\"block\"; \n"
         "  with jnt6dof; \n"
         "  angles=Cardan(123); \n"
         "  x0=0; \n  y0=0; \n  z0=0; \n"
         "  angle1=0; \n  angle2=0; \n  angle3=" +
         Turn + "; \n" + Element + "with end;\n";
}

// The start accelerations of the block's six coordinates (x, y, z, then
// the three Cardan angles, whose rates are the angular velocity while the
// first two angles are 0).
struct TBlockCase {
  const char* Name;
  const char* Element;
  const char* Turn;
  double a[6];
};

TEST(GeneralizedForceRuns, FreeBlockAcceleratesWithTheElementsForce) {
  const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
  const TBlockCase Cases[] = {
      {"base_to_block",
       "with afrc1; name=\"push\"; bd1=\"Base0\"; bd2=\"block\"; bdref=\"Base0\"; \n  fx=F; \n",
       "30",
       {F / m, 0, 0, 0, 0, 0}},
      // Components in the block's axes, turned by 30 degrees about z.
      {"base_to_block_in_block_axes",
       "with afrc1; name=\"push\"; bd1=\"Base0\"; bd2=\"block\"; bdref=\"block\"; \n  fx=F; \n",
       "30",
       {F * c / m, F * s / m, 0, 0, 0, 0}},
      // The reaction -F at Base0's point (0, 0.5, 0): the moment 0.5 F about
      // z on top.
      {"block_to_base",
       "with afrc1; name=\"push\"; bd1=\"block\"; bd2=\"Base0\"; bdref=\"Base0\"; \n"
       "  ro2y=0.5; \n  fx=F; \n",
       "0",
       {-F / m, 0, 0, 0, 0, 0.5 * F / 0.3}},
      {"block_to_external",
       "with afrc1; name=\"push\"; bd1=\"block\"; bd2=\"External\"; bdref=\"Base0\"; \n"
       "  fx=F; \n",
       "0",
       {0, 0, 0, 0, 0, 0}},
  };
  TTempFolder Temp;
  for (const TBlockCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const fs::path Folder = Temp.Path / C.Name;
    if (!GenerateModelLibrary(Folder, FreeBlockText(C.Element, C.Turn))) continue;
    const std::vector<std::vector<float>> Fr = RunFrames(Folder, 0.1, 6);
    ASSERT_FALSE(Fr.empty());
    for (size_t i = 0; i < 6; ++i) {
      EXPECT_NEAR(Fr[0][1 + i], i == 5 ? std::atof(C.Turn) * M_PI / 180 : 0.0, 1e-6);
      EXPECT_NEAR(Fr[0][13 + i], C.a[i], 1e-5) << "coordinate " << i + 1;
    }
  }
}

}  // namespace
