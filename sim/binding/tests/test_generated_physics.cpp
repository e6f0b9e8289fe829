// Force laws and force elements on models whose library vxinput derives and
// g++ (once also fpc) builds, run by vxsimul in batch: the recorded motion
// against periods derived by hand, a torsion law against the equivalent
// elastic element, the linear element's load counted once with and without
// a library, joints driven by files of samples, and a law, a spring and an
// element together on a driven cart against an independent integration.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "model/tests/ModelFileTestUtil.h"
#include "platform/tests/support/FileText.h"
#include "sim/binding/FileFunctions.h"
#include "sim/binding/tests/BindingTestSupport.h"

namespace fs = std::filesystem;

namespace {

// One output point of a recording of a single coordinate.
struct TGeneratedPhysicsFrame {
  float t, q, v, a;
};

const char* const HeadGeneratedPhysics =
    "with main; version=30 ;\n"
    "  type=mbs; eqtype = nonlinear;  autogravity=false; size=1; scene=0; \n"
    "with const;\n"
    "  cnst=(k, 30, \"stiffness\");\n"
    "  with egravity; gravityz=0; \n";

class GeneratedPhysicsTest : public ::testing::Test {
 protected:
  // Writes the model's description, has vxinput derive and build its library.
  // Language: "/L1" builds with g++, "/L0" with fpc.
  fs::path Generate(const std::string& Name, const std::string& Text,
                    const std::string& Language = "/L1") {
    const fs::path F = Temp.Path / Name;
    GenerateModelLibrary(F, Text, Language);
    return F;
  }
  // Runs the model for 3 s in batch at tolerance 1e-9, recording every 0.01 s.
  std::vector<TGeneratedPhysicsFrame> Run(const fs::path& F) {
    const std::string X =
        RunBatchRecording(F, "tout = 3; step = 0.01; error = 1e-9; method = bdf;\n");
    std::vector<TGeneratedPhysicsFrame> Fr;
    if (X.size() < 4 || X.substr(0, 4) != "xva." ||
        (X.size() - 4) % sizeof(TGeneratedPhysicsFrame) != 0) {
      ADD_FAILURE() << "no recording of one coordinate in " << F;
      return Fr;
    }
    Fr.resize((X.size() - 4) / sizeof(TGeneratedPhysicsFrame));
    std::memcpy(Fr.data(), X.data() + 4, Fr.size() * sizeof(TGeneratedPhysicsFrame));
    EXPECT_GE(Fr.back().t, 3.0f);
    return Fr;
  }
  // The mean period between the first and the last downward zero crossing.
  static double Period(const std::vector<TGeneratedPhysicsFrame>& F) {
    std::vector<double> Cross;
    for (size_t i = 1; i < F.size(); ++i)
      if (F[i - 1].q > 0 && F[i].q <= 0)
        Cross.push_back(F[i - 1].t + (F[i].t - F[i - 1].t) * F[i - 1].q / (F[i - 1].q - F[i].q));
    EXPECT_GE(Cross.size(), 4u);
    if (Cross.size() < 2) return 0;
    return (Cross.back() - Cross.front()) / double(Cross.size() - 1);
  }

  // The cart's motion: 41 samples of 0.2 sin(1.3 t) + 0.05 t^2 over 4 s.
  static void WriteLift(const fs::path& F) {
    std::ofstream Samples(F / "lift.txt");
    Samples << "% t s\n";
    for (int i = 0; i <= 40; ++i) {
      const double t = 0.1 * i;
      Samples << t << ' ' << 0.2 * std::sin(1.3 * t) + 0.05 * t * t << '\n';
    }
  }

  TTempFolder Temp;
};

// A disk of mass 2 on a hinge about y, its centre 0.3 from the axis, iyy
// 0.04: J = 0.04 + 2 * 0.3^2 about the hinge, no gravity. Held once by a
// linear law on the joint coordinate, once by an elastic element at the
// hinge point with torsion stiffness c55 about y; both with k = 30, started
// at 0.2 degrees, where sin(theta) and theta differ by 2e-6 relative.
TEST_F(GeneratedPhysicsTest, TorsionLawAndEquivalentElasticElementSwingAlike) {
  const std::string Body =
      "with body1; name=\"disk\"; \n"
      "  m=2; ixx=0.05; iyy=0.04; izz=0.03; \n"
      "with joint1; name=\"hinge\"; type=rotat; bd1=\"Base0\"; bd2=\"disk\"; \n"
      "  with jnt1dof; \n"
      "  ro2z=0.3; \n"
      "  e1y= 1.; e2y= 1.; \n";
  const fs::path Law = Generate("law", HeadGeneratedPhysics + Body +
                                           "  jfrctype=linear; argument=x; k=k; x0=0; \n"
                                           "  coord0= 2.E-1; \nwith end;\n");
  const fs::path Element =
      Generate("element", HeadGeneratedPhysics + Body +
                              "  coord0= 2.E-1; \n"
                              "with lfrc1; name=\"torsion\"; type=elast; bd1=\"Base0\"; "
                              "bd2=\"disk\"; \n  ro2z=0.3; \n  c55=k; \nwith end;\n");
  const double J = 0.04 + 2 * 0.3 * 0.3, k = 30;
  const double Theta0 = 0.2 * M_PI / 180;
  const double T = 2 * M_PI * std::sqrt(J / k);
  double Periods[2];
  int i = 0;
  for (const fs::path& F : {Law, Element}) {
    SCOPED_TRACE(F.filename().string());
    const std::vector<TGeneratedPhysicsFrame> Fr = Run(F);
    ASSERT_GT(Fr.size(), 2u);
    EXPECT_NEAR(Fr[0].q, Theta0, 1e-9);
    // The start: the law's torque is -k theta0; the element takes its small
    // rotation from the skew part of the relative turn, -k sin(theta0).
    const double Torque = -k * (i == 0 ? Theta0 : std::sin(Theta0));
    EXPECT_NEAR(Fr[0].a / (Torque / J), 1.0, 1e-6);
    Periods[i] = Period(Fr);
    EXPECT_NEAR(Periods[i++] / T, 1.0, 1e-5);
  }
  EXPECT_NEAR(Periods[0] / Periods[1], 1.0, 1e-5);
}

// A block of mass 1.5 on a slide along x, held by an elastic linear element
// with c11 = 200 to the ground: the library carries the element in its
// equations, the simulator applies it only when there is no library. Both
// runs swing with 2 pi sqrt(m / k); a load counted twice would shorten the
// period by sqrt(2) and double the start acceleration.
TEST_F(GeneratedPhysicsTest, LinearElementLoadsTheSlideOnceWithAndWithoutLibrary) {
  const fs::path Lib = Generate(
      "slide", std::string(HeadGeneratedPhysics) +
                   "with body1; name=\"block\"; \n"
                   "  m=1.5; ixx=0.01; iyy=0.01; izz=0.01; \n"
                   "with joint1; name=\"slide\"; type=transl; bd1=\"Base0\"; bd2=\"block\"; \n"
                   "  with jnt1dof; \n  e1x= 1.; e2x= 1.; \n  coord0= 5.E-2; \n"
                   "with lfrc1; name=\"mount\"; type=elast; bd1=\"Base0\"; bd2=\"block\"; \n"
                   "  c11=200; c22=200; c33=200; c44=1; c55=1; c66=1; \n"
                   "with end;\n");
  const fs::path Bare = Temp.Path / "bare";
  fs::create_directories(Bare);
  fs::copy_file(Lib / "input.dat", Bare / "input.dat");
  const double m = 1.5, k = 200, T = 2 * M_PI * std::sqrt(m / k);
  for (const fs::path& F : {Lib, Bare}) {
    SCOPED_TRACE(F.filename().string());
    const std::vector<TGeneratedPhysicsFrame> Fr = Run(F);
    ASSERT_GT(Fr.size(), 2u);
    EXPECT_NEAR(Fr[0].q, 0.05, 1e-9);
    EXPECT_NEAR(Fr[0].a / (-k * 0.05 / m), 1.0, 1e-6);
    EXPECT_NEAR(Period(Fr) / T, 1.0, 1e-5);
  }
}

// A cart moved along x by a file of samples, a trolley moved across it
// along y by a second file, a free rider on a rail along x on the trolley.
// The trolley's joint comes first in the list, the cart's first in the
// model's joint sequence (complete, or short and completed in list order),
// so a library and a simulator that take the joints in different orders
// number the files differently and drive the rider with the wrong samples.
// Nothing pushes the rider along x, so its absolute position s(t) + q(t)
// moves uniformly: from rest on the rail, q(t) = s(0) + s'(0) t - s(t) and
// q'(t) = s'(0) - s'(t), with s the cart's samples interpolated as the
// simulator's file function does. Built once with each back end.
const char* const DrivenLines =
    "  with egravity; gravityz=0; \n"
    "with body1; name=\"cart\"; \n  m=3; ixx=0.1; iyy=0.1; izz=0.1; \n"
    "with body2; name=\"rider\"; \n  m=0.5; ixx=0.01; iyy=0.01; izz=0.01; \n"
    "with body3; name=\"trolley\"; \n  m=1; ixx=0.1; iyy=0.1; izz=0.1; \n"
    "with joint1; name=\"across\"; type=comm; bd1=\"cart\"; bd2=\"trolley\"; \n"
    "  with et; type=tt; ey=1; functiontype=file; function=side.txt;\n"
    "with joint2; name=\"drive\"; type=comm; bd1=\"Base0\"; bd2=\"cart\"; \n"
    "  with et; type=tt; ex=1; functiontype=file; function=lift.txt;\n"
    "with joint3; name=\"rail\"; type=transl; bd1=\"trolley\"; bd2=\"rider\"; \n"
    "  with jnt1dof; \n  e1x= 1.; e2x= 1.; \n"
    "with end;\n";

TEST_F(GeneratedPhysicsTest, FileDrivenJointMovesAsItsSamples) {
  const std::pair<const char*, const char*> Runs[] = {{"/L1", "2,1,3"}, {"/L0", "2"}};
  for (const auto& [Language, Sequence] : Runs) {
    SCOPED_TRACE(Language);
    const std::string Text =
        "with main; version=30 ;\n"
        "  type=mbs; eqtype = nonlinear;  autogravity=false; size=1; scene=0; \n"
        "  jointseq=" +
        std::string(Sequence) + ";\n" + DrivenLines;
    const fs::path F =
        Generate(std::string("driven") + (Language[2] == '1' ? "_cpp" : "_pas"), Text, Language);
    std::ofstream(F / "side.txt") << "0 0\n1 0.7\n2 2.8\n3 6.3\n4 11.2\n";
    WriteLift(F);
    TFileFunction S;
    ASSERT_TRUE(S.LoadFromFile(F / "lift.txt"));
    double s0, ds0, dds;
    S.GetValue(s0, ds0, dds, 0);
    const std::vector<TGeneratedPhysicsFrame> Fr = Run(F);
    ASSERT_GT(Fr.size(), 100u);
    double Largest = 0;
    for (const TGeneratedPhysicsFrame& P : Fr) {
      double s, ds;
      S.GetValue(s, ds, dds, P.t);
      EXPECT_NEAR(P.q, s0 + ds0 * P.t - s, 2e-6) << "t = " << P.t;
      EXPECT_NEAR(P.v, ds0 - ds, 2e-6) << "t = " << P.t;
      EXPECT_NEAR(P.a, -dds, 1e-4) << "t = " << P.t;
      Largest = std::max(Largest, std::fabs(double(P.q)));
    }
    // The rider is carried well away from where a motionless cart leaves it.
    EXPECT_GT(Largest, 0.3);
  }
}

// A block of mass 1.5 on a slide along a cart that a file of samples moves
// along x, held to the cart at once by a linear law on the slide coordinate
// (50), a bipolar spring along the slide (120) and an elastic linear
// element (30). Each force reaches the equations once, so relative to the
// cart m q'' = -(50 + 120 + 30) q - m s''(t): the recording against that
// equation integrated here by Runge-Kutta with the file's interpolation.
TEST_F(GeneratedPhysicsTest, LawSpringAndElementOnAFileDrivenCartAddUp) {
  const fs::path F = Generate(
      "all", std::string(HeadGeneratedPhysics) +
                 "with body1; name=\"cart\"; \n  m=3; ixx=0.1; iyy=0.1; izz=0.1; \n"
                 "with body2; name=\"block\"; \n  m=1.5; ixx=0.01; iyy=0.01; izz=0.01; \n"
                 "with joint1; name=\"drive\"; type=comm; bd1=\"Base0\"; bd2=\"cart\"; \n"
                 "  with et; type=tt; ex=1; functiontype=file; function=lift.txt;\n"
                 "with joint2; name=\"slide\"; type=transl; bd1=\"cart\"; bd2=\"block\"; \n"
                 "  with jnt1dof; \n  e1x= 1.; e2x= 1.; \n"
                 "  jfrctype=linear; argument=x; k=50; x0=0; \n  coord0= 5.E-2; \n"
                 "with bfrc; name=\"spring\"; type=linear; bd1=\"cart\"; bd2=\"block\"; \n"
                 "  ro1x=-1; argument=x; \n  k=120; x0=1; \n"
                 "with lfrc1; name=\"mount\"; type=elast; bd1=\"cart\"; bd2=\"block\"; \n"
                 "  c11=30; c22=30; c33=30; \n"
                 "with end;\n");
  WriteLift(F);
  TFileFunction S;
  ASSERT_TRUE(S.LoadFromFile(F / "lift.txt"));
  const double W2 = 200 / 1.5;
  auto Acc = [&](double t, double q) {
    double s, ds, dds;
    S.GetValue(s, ds, dds, t);
    return -W2 * q - dds;
  };
  const std::vector<TGeneratedPhysicsFrame> Fr = Run(F);
  ASSERT_GT(Fr.size(), 100u);
  EXPECT_NEAR(Fr[0].a / (-W2 * 0.05), 1.0, 1e-6);
  double t = 0, q = 0.05, v = 0;
  for (const TGeneratedPhysicsFrame& P : Fr) {
    const int n = std::max(1, int(std::ceil((P.t - t) / 1e-4)));
    const double h = (P.t - t) / n;
    for (int i = 0; i < n; ++i, t += h) {
      const double a1 = Acc(t, q), q2 = q + h / 2 * v, v2 = v + h / 2 * a1;
      const double a2 = Acc(t + h / 2, q2), q3 = q + h / 2 * v2, v3 = v + h / 2 * a2;
      const double a3 = Acc(t + h / 2, q3), q4 = q + h * v3, v4 = v + h * a3;
      const double a4 = Acc(t + h, q4);
      q += h / 6 * (v + 2 * v2 + 2 * v3 + v4);
      v += h / 6 * (a1 + 2 * a2 + 2 * a3 + a4);
    }
    t = P.t;
    EXPECT_NEAR(P.q, q, 1e-6) << "t = " << P.t;
    EXPECT_NEAR(P.v, v, 1e-5) << "t = " << P.t;
  }
}

}  // namespace
