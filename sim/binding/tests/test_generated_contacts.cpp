// Contact elements on models whose library vxinput derives and g++ builds,
// opened and run in this process: a block on two slides (x, then z on a
// massless carrier) standing on a plane of the ground through one point,
// the recorded motion and contact states against the motion derived by
// hand (rest at the penetration m g / c, free fall outside the plane's
// limits, deceleration mu g while sliding, rest where the slide ends); a
// ball on a vertical slide resting on a plane, on a standing wheel's rim
// and on a sphere; a ball dragged by the friction of a turntable; two free
// bodies meeting through a contact, with their momenta and energy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "BindingTestSupport.h"
#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "model/Contacts.h"
#include "sim/binding/ContactElements.h"
#include "sim/binding/ElementServices.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimBodies.h"
#include "sim/binding/SimMath.h"
#include "sim/binding/SimRun.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/binding/SubsystemTrees.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/RunLoop.h"
#include "sim/solvers/RunState.h"

namespace fs = std::filesystem;

namespace {

constexpr double gContact = 9.81, mContact = 2, c = 1e5, mu = 0.3;

// The block model; Contact is the text of the floor's plane_point block,
// Point the coordinates of its one point on the block.
std::string BlockModel(const std::string& Contact, const std::string& Point = "'0' '0' '0'") {
  return SlidingBlockText() +
         "with cfrc; name=\"floor\"; type=plane_point; bd1=\"block\"; bd2=\"Base0\"; "
         "reverse=true; \n"
         "    f=0.3; f0=0.3; cstiff=1E5; cdiss=800; \n    ez= 1.; \n" +
         Contact + "    points={\n      " + Point +
         " \n    };\n"
         "with end;\n";
}

// One output point of the block: t, q (x, z), v, a, the point's recorded
// normal force and friction force (x, y, z).
struct TGeneratedContactsFrame {
  float t, x, z, vx, vz, ax, az, N, Fx, Fy, Fz;
};

class GeneratedContactTest : public RunBindingTest {
 protected:
  void TearDown() override {
    RunRecording = TRunRecording{};
    RunBindingTest::TearDown();
  }
  fs::path Generate(const std::string& Name, const std::string& Text) {
    GenerateModelLibrary(Temp.Path / Name, Text);
    return Temp.Path / Name;
  }
  // Opens the model, hands its subsystem to Start for the initial state and
  // runs 1 s, recording every 0.01 s into run.xva: its frames of L singles.
  std::vector<std::vector<float>> RunFrames(const fs::path& F,
                                            const std::function<void(TSimSubsystem&)>& Start,
                                            size_t L) {
    std::vector<std::vector<float>> Fr;
    if (!fs::exists(F / "VxTask.so")) return Fr;  // not built: reported by Generate
    if (!MainObject.OpenModelFolder(F)) {
      ADD_FAILURE() << "model not opened";
      return Fr;
    }
    IntegrationSettings.Method = MethodBDF;
    IntegrationSettings.EndTime = 1;
    IntegrationSettings.OutputStep = 0.01;
    IntegrationSettings.Tolerance = 1e-8;
    Start(*SimSubsystems[1]);
    RunRecording.On = true;
    RunRecording.Folder = F.string();
    RunRecording.Name = "run";
    EXPECT_EQ(RunOpenModel(RunModeFull), 0);
    RunRecording = TRunRecording{};
    std::ifstream In(F / "run.xva", std::ios::binary);
    Bytes.assign(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
    if (Bytes.size() < 4 || (Bytes.size() - 4) % (4 * L) != 0) {
      ADD_FAILURE() << "not a recording of frames of " << L << " singles: " << Bytes.size();
      return Fr;
    }
    for (size_t At = 4; At < Bytes.size(); At += 4 * L) {
      Fr.emplace_back(L);
      std::memcpy(Fr.back().data(), Bytes.data() + At, 4 * L);
    }
    EXPECT_GE(Fr.back()[0], 1.0f);
    return Fr;
  }
  // The block put at X0 moving at V0 along x; at Z0 when given, else at
  // the model's start height; Settings, when given, changes the integration
  // settings after the model opened.
  std::vector<TGeneratedContactsFrame> Run(const fs::path& F, double X0, double V0, double Z0 = NAN,
                                           const std::function<void()>& Settings = nullptr) {
    const auto Raw = RunFrames(
        F,
        [&](TSimSubsystem& S) {
          if (Settings) Settings();
          S.Coords[0] = X0;
          S.Velocities[0] = V0;
          if (!std::isnan(Z0)) S.Coords[1] = Z0;
        },
        sizeof(TGeneratedContactsFrame) / 4);
    std::vector<TGeneratedContactsFrame> Fr(Raw.size());
    for (size_t i = 0; i < Raw.size(); ++i)
      std::memcpy(&Fr[i], Raw[i].data(), sizeof(TGeneratedContactsFrame));
    return Fr;
  }

  std::string Bytes;
};

// The plane is limited to |x| <= 0.5 about its point: the block over it
// rests at the penetration m g / c carrying its weight; beyond the edge the
// point carries nothing and the block falls freely.
TEST_F(GeneratedContactTest, APointOutsideThePlaneLimitsCarriesNothing) {
  const fs::path F =
      Generate("limited", BlockModel("    planelimited=true; xmin=-0.5; xmax=0.5; ymin=-0.5; "
                                     "ymax=0.5; \n"));
  const double z0 = -mContact * gContact / c;
  {
    SCOPED_TRACE("over the plane");
    const std::vector<TGeneratedContactsFrame> Fr = Run(F, 0.2, 0);
    ASSERT_GT(Fr.size(), 100u);
    for (const TGeneratedContactsFrame& P : Fr) {
      EXPECT_NEAR(P.z, z0, 1e-9) << "t = " << P.t;
      EXPECT_NEAR(P.N / (mContact * gContact), 1.0, 1e-5) << "t = " << P.t;
      EXPECT_NEAR(P.x, 0.2, 1e-7);
    }
  }
  {
    SCOPED_TRACE("beyond the edge");
    const std::vector<TGeneratedContactsFrame> Fr = Run(F, 0.8, 0);
    ASSERT_GT(Fr.size(), 100u);
    for (const TGeneratedContactsFrame& P : Fr) {
      EXPECT_NEAR(P.z, z0 - gContact * P.t * P.t / 2, 1e-5) << "t = " << P.t;
      EXPECT_NEAR(P.az, -gContact, 1e-4) << "t = " << P.t;
      EXPECT_EQ(P.N, 0.0f);
      EXPECT_EQ(P.Fx, 0.0f);
    }
  }
}

// A close contact takes its plane from the zero configuration: it passes
// through the block's point (0.1 below the block's origin) where the point
// stands at zero coordinates, z = -0.1, lowered by the clearance. Put at
// x = 0.2 and at z = -clearance - m g / c, the block rests there, its
// weight carried. A plane through the point as the block starts would let
// it sink by m g / c; the default plane z = 0 of the ground would throw it
// up. A surface z = 0.5 of z-points is lowered by h0 = 0.6 to pass through
// the point in the same way.
TEST_F(GeneratedContactTest, ACloseContactRestsOnThePlaneOfTheZeroConfiguration) {
  const struct {
    const char* Name;
    double Clearance;
    bool Surface;
  } Cases[] = {{"touching", 0, false}, {"with clearance", 0.002, false}, {"surface", 0, true}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::string Text =
        BlockModel("    closecontact=true; clearance=" + std::to_string(C.Clearance) +
                       "; autonormal=false; \n",
                   "'0' '0' '-0.1'");
    if (C.Surface) {
      Text.replace(Text.find("plane_point"), 11, "z_points");
      Text.replace(Text.find("with end;"), 0, "    functiontype=expression; z(x,y)=0.5; \n");
    }
    const fs::path F = Generate(std::string("close") + std::to_string(&C - Cases), Text);
    const double z = -C.Clearance - mContact * gContact / c;
    const std::vector<TGeneratedContactsFrame> Fr = Run(F, 0.2, 0, z);
    ASSERT_GT(Fr.size(), 100u);
    for (const TGeneratedContactsFrame& P : Fr) {
      EXPECT_NEAR(P.z, z, 1e-8) << "t = " << P.t;
      EXPECT_NEAR(P.N / (mContact * gContact), 1.0, 1e-5) << "t = " << P.t;
      EXPECT_NEAR(P.x, 0.2, 1e-7);
    }
    // The plane in ground axes: through the point at zero coordinates.
    auto& List = SimSubsystems[1]->ElementLists[PointContactList];
    ASSERT_EQ(List.size(), 1u);
    auto* Floor = dynamic_cast<TSimContPlanePoint*>(List[0]);
    ASSERT_NE(Floor, nullptr);
    EXPECT_NEAR(Floor->PlanePoint[2], -0.1 - C.Clearance, 1e-12);
    EXPECT_NEAR(Floor->Normal[2], 1.0, 1e-12);
    if (C.Surface) {
      EXPECT_NEAR(static_cast<TSimContZPoint*>(Floor)->h0, 0.6, 1e-12);
    }
  }
}

// Started along x at 1 m/s, the block slides against mu m g and stops after
// v0 / (mu g) at v0^2 / (2 mu g), where it sticks. The recorded friction
// force of the point (on the plane, plane axes) is +mu N along x meanwhile.
TEST_F(GeneratedContactTest, ASlidingBlockDeceleratesAtMuGAndSticksWhereItStops) {
  const fs::path F = Generate("sliding", BlockModel(""));
  const double v0 = 1, Stop = v0 / (mu * gContact), Reach = v0 * v0 / (2 * mu * gContact);
  const std::vector<TGeneratedContactsFrame> Fr = Run(F, 0, v0);
  ASSERT_GT(Fr.size(), 100u);
  EXPECT_NEAR(Fr[0].vx, v0, 1e-7);
  int32_t Sliding = 0, Resting = 0;
  for (const TGeneratedContactsFrame& P : Fr) {
    EXPECT_NEAR(P.z, -mContact * gContact / c, 1e-7) << "t = " << P.t;
    if (P.t > 0.005 && P.t < Stop - 0.005) {
      ++Sliding;
      EXPECT_NEAR(P.vx, v0 - mu * gContact * P.t, 1e-4) << "t = " << P.t;
      EXPECT_NEAR(P.x, v0 * P.t - mu * gContact * P.t * P.t / 2, 1e-4) << "t = " << P.t;
      EXPECT_NEAR(P.ax, -mu * gContact, 1e-3) << "t = " << P.t;
      EXPECT_NEAR(P.Fx, mu * mContact * gContact, 1e-3) << "t = " << P.t;
      EXPECT_NEAR(P.Fy, 0, 1e-9);
    } else if (P.t > Stop + 0.1) {
      ++Resting;
      EXPECT_NEAR(P.vx, 0, 1e-4) << "t = " << P.t;
      EXPECT_NEAR(P.x, Reach, 1e-3) << "t = " << P.t;
    }
  }
  EXPECT_GT(Sliding, 25);
  EXPECT_GT(Resting, 50);
}

// The run-time flags of the contact element. Switched off, the floor
// carries nothing: the block, started where it rests, falls freely. Switched
// to sticking, the block started along x at 1 m/s does not slide the
// v0^2 / (2 mu g) = 0.17 m of friction: its point is held where it touched
// by the sticking spring (cstiff, cdiss), which damps the start within
// v0 / sqrt(cstiff / m) = 4.5 mm and brings it back there.
TEST_F(GeneratedContactTest, ASwitchedOffContactCarriesNothingAndAStickingOneHoldsTheBlock) {
  const fs::path F = Generate("flags", BlockModel(""));
  const auto Flags = [](uint8_t On, uint8_t Stick) {
    return [On, Stick] {
      auto* C = dynamic_cast<TContFrc*>(
          MainObject.Model()->ElementByIndex(0, ElementKind::ContactForces, true));
      ASSERT_NE(C, nullptr);
      EXPECT_EQ(C->SwitchedOn, 1);
      EXPECT_EQ(C->Sticking, 0);
      C->SwitchedOn = On;
      C->Sticking = Stick;
    };
  };
  const double z0 = -mContact * gContact / c;
  {
    SCOPED_TRACE("switched off");
    const std::vector<TGeneratedContactsFrame> Fr = Run(F, 0, 0, NAN, Flags(0, 0));
    ASSERT_GT(Fr.size(), 100u);
    for (const TGeneratedContactsFrame& P : Fr) {
      EXPECT_NEAR(P.z, z0 - gContact * P.t * P.t / 2, 1e-5) << "t = " << P.t;
      EXPECT_EQ(P.N, 0.0f);
    }
  }
  {
    SCOPED_TRACE("sticking");
    const std::vector<TGeneratedContactsFrame> Fr = Run(F, 0, 1, NAN, Flags(1, 1));
    ASSERT_GT(Fr.size(), 100u);
    for (const TGeneratedContactsFrame& P : Fr) {
      EXPECT_NEAR(P.z, z0, 1e-7) << "t = " << P.t;
      EXPECT_LT(std::fabs(P.x), 1 / std::sqrt(1e5 / mContact)) << "t = " << P.t;
      if (P.t > 0.2) {
        EXPECT_NEAR(P.x, 0, 1e-5) << "t = " << P.t;
        EXPECT_NEAR(P.vx, 0, 1e-4) << "t = " << P.t;
      }
    }
  }
}

// The same slide by the stiff Gear method with the contact's Jacobian blocks
// in the iteration matrix and without them: both follow the slide derived by
// hand to the stop and rest where they stopped, at the same place; the
// blocks spare evaluations. (The method steps across the output times: each
// frame is compared at its own time.)
TEST_F(GeneratedContactTest, TheSlideRunsTheSameWithTheContactJacobianOnAndOff) {
  const fs::path F = Generate("jacobian", BlockModel(""));
  const double v0 = 1, Stop = v0 / (mu * gContact);
  double Rest[2] = {0, 0};
  int64_t Evaluations[2] = {0, 0};
  for (const bool On : {false, true}) {
    SCOPED_TRACE(On ? "on" : "off");
    // The switch is honoured by the stiff methods only.
    const std::vector<TGeneratedContactsFrame> Fr = Run(F, 0, v0, NAN, [On] {
      IntegrationSettings.Method = MethodGearNonLinear;
      IntegrationSettings.Jacobian = On;
    });
    EXPECT_EQ(IntegrationSettings.Jacobian, On);
    Evaluations[On] = RunState.Evaluations;
    MainObject.CloseModel();
    ASSERT_GT(Fr.size(), 20u);
    Rest[On] = Fr.back().x;
    int32_t Sliding = 0, Resting = 0;
    for (const TGeneratedContactsFrame& P : Fr) {
      SCOPED_TRACE(P.t);
      EXPECT_NEAR(P.z, -mContact * gContact / c, 1e-7);
      if (P.t < Stop - 0.005) {
        ++Sliding;
        EXPECT_NEAR(P.x, v0 * P.t - mu * gContact * P.t * P.t / 2, 1e-4);
        EXPECT_NEAR(P.vx, v0 - mu * gContact * P.t, 1e-4);
        EXPECT_NEAR(P.Fx, mu * mContact * gContact, 1e-3);
      } else if (P.t > Stop + 0.05) {
        ++Resting;
        EXPECT_NEAR(P.vx, 0, 1e-5);
        EXPECT_NEAR(P.x, Rest[On], 1e-7);
      }
    }
    EXPECT_GT(Sliding, 5);
    EXPECT_GT(Resting, 10);
  }
  EXPECT_NEAR(Rest[0], Rest[1], 1e-6);
  EXPECT_NEAR(Rest[1], v0 * v0 / (2 * mu * gContact), 1e-3);
  EXPECT_LT(Evaluations[1], Evaluations[0] * 3 / 4);
}

// The same slide, its friction power and work read at every output point:
// the power is -mu m g v while the block slides, and the work done when it
// rests is its kinetic energy at the start, -m v0^2 / 2. The work sums the
// power of each output point over the output step before it, so it may
// miss the triangle under the power's fall, dt mu m g v0 / 2, and the part
// of the step in which the block stops, below dt mu m g (mu g dt).
TEST_F(GeneratedContactTest, TheFrictionWorkOfASlidingBlockIsItsKineticEnergy) {
  const fs::path F = Generate("work", BlockModel(""));
  ASSERT_TRUE(MainObject.OpenModelFolder(F));
  IntegrationSettings.Method = MethodBDF;
  IntegrationSettings.EndTime = 1;
  IntegrationSettings.OutputStep = 0.01;
  IntegrationSettings.Tolerance = 1e-8;
  const double v0 = 1;
  SimSubsystems[1]->Velocities[0] = v0;
  auto* Floor = dynamic_cast<TBasicElement*>(
      MainObject.Model()->ElementByIndex(0, ElementKind::ContactForces, false));
  ASSERT_NE(Floor, nullptr);
  struct TOutput {
    double t, v, Power, Work;
  };
  std::vector<TOutput> Out;
  TSimRun Run;
  BuildSimRun(Run);
  const auto Inner = Run.Model.OutputPoint;
  ASSERT_TRUE(Inner);
  Run.Model.OutputPoint = [&](double t) {
    Inner(t);
    TVec3 P, Power, Work;
    GetContactVectors(Floor, ContactVectorKind::Power, 1, P, Power);
    GetContactVectors(Floor, ContactVectorKind::Work, 0, P, Work);
    Out.push_back({t, SimSubsystems[1]->Velocities[0], Power[0] + Power[1] + Power[2],
                   Work[0] + Work[1] + Work[2]});
  };
  ASSERT_EQ(RunIntegration(Run.Model, RunModeFull), 0);
  ASSERT_GT(Out.size(), 100u);
  for (const TOutput& O : Out) {
    if (O.t > 0.005 && O.t < v0 / (mu * gContact) - 0.005) {
      EXPECT_NEAR(O.Power, -mu * mContact * gContact * O.v, 1e-3) << "t = " << O.t;
    }
  }
  const double dt = 0.01;
  EXPECT_NEAR(Out.back().Work, -mContact * v0 * v0 / 2,
              dt * mu * mContact * gContact * (v0 / 2 + mu * gContact * dt));
  EXPECT_LT(Out.back().Work, -0.9);
}

// A ball of mass 2 on a vertical slide, started touching at z = 0.1: it
// settles where its contact carries its weight, at the penetration m g / c.
TEST_F(GeneratedContactTest, ABallSettlesAtThePenetrationThatCarriesItsWeight) {
  const std::string Ball =
      "with main; version=30 ;\n"
      "  type=mbs; eqtype = nonlinear;  autogravity=true; size=1; scene=0; \n"
      "  with egravity; gravityz=-1.0; \n"
      "with body1; name=\"ball\"; \n  m=2; ixx=0.01; iyy=0.01; izz=0.01; \n"
      "with joint1; name=\"lift\"; type=transl; bd1=\"Base0\"; bd2=\"ball\"; \n"
      "  with jnt1dof; \n  e1z= 1.; e2z= 1.; \n  coord0= 0.1; \n"
      "with cfrc; name=\"touch\"; bd1=\"ball\"; bd2=\"Base0\"; reverse=true; \n";
  const struct {
    const char* Name;
    const char* Contact;
  } Cases[] = {
      {"sphere", "    type=plane_sphere; ez= 1.; sr=0.1; \n"},
      // A wheel standing on its rim: the axis along y, the lowest point 0.1
      // below the centre.
      {"wheel", "    type=plane_circle; ez= 1.; sr=0.1; circle_ey= 1.; \n"},
      // On a ground sphere of radius 0.2 whose centre lies 0.2 below the plane.
      {"spheres", "    type=sphere_sphere; s1r=0.1; s2r=0.2; s2z=-0.2; \n"},
      // On the surface z = 0 that the library computes.
      {"zsphere", "    type=z_sphere; zsr=0.1; \n    functiontype=expression; z(x,y)=0; \n"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::string Text = Ball;
    // The type first: it makes the geometry that takes the keys after it.
    Text += C.Contact;
    Text += "    f=0.3; f0=0.3; cstiff=1E5; cdiss=800; \nwith end;\n";
    const fs::path F = Generate(C.Name, Text);
    const auto Fr = RunFrames(
        F, [](TSimSubsystem&) {}, 4);
    ASSERT_GT(Fr.size(), 100u);
    EXPECT_NEAR(Fr[0][1], 0.1, 1e-7);
    EXPECT_NEAR(Fr[0][3], -gContact, 1e-4);  // touching without force at the start
    EXPECT_NEAR(Fr.back()[1], 0.1 - mContact * gContact / c, 1e-6);
    EXPECT_NEAR(Fr.back()[2], 0, 1e-6);
    // Some of the way the ball was pushed back up: the contact acted.
    float Lowest = 1;
    for (const auto& P : Fr) Lowest = std::min(Lowest, P[1]);
    EXPECT_LT(Lowest, 0.1 - mContact * gContact / c);
    if (std::string(C.Name) == "zsphere") {
      // The foot of the centre on a flat surface is found in one pass.
      const auto& L = SimSubsystems[1]->ElementLists[SphereContactList];
      ASSERT_EQ(L.size(), 1u);
      auto* Z = dynamic_cast<TSimZSphereContact*>(L[0]);
      ASSERT_NE(Z, nullptr);
      EXPECT_EQ(Z->SurfaceNumber, 1);
      EXPECT_EQ(Z->Passes, 1);
    }
  }
}

// A turntable turning at 1 rad/s about z under a ball held at x = 0.5 on
// three slides (x, y, z): the table's surface moves along y under the
// ball at 0.5 m/s, so friction drags the ball along y at mu g from the
// start. Taking the plane body's velocity at the plane point (on the axis)
// instead of at the contact point would leave the ball where it is.
TEST_F(GeneratedContactTest, AMovingPlaneDragsABallWithItsVelocityAtTheContactPoint) {
  const fs::path F =
      Generate("turntable",
               "with main; version=30 ;\n"
               "  type=mbs; eqtype = nonlinear;  autogravity=true; size=1; scene=0; \n"
               "  with egravity; gravityz=-1.0; \n"
               "with body1; name=\"table\"; \n  m=100; ixx=1E4; iyy=1E4; izz=1E4; \n"
               "with body2; name=\"cx\"; \n  m=0; ixx=0; iyy=0; izz=0; \n"
               "with body3; name=\"cy\"; \n  m=0; ixx=0; iyy=0; izz=0; \n"
               "with body4; name=\"ball\"; \n  m=2; ixx=0.01; iyy=0.01; izz=0.01; \n"
               "with joint1; name=\"spin\"; type=rotat; bd1=\"Base0\"; bd2=\"table\"; \n"
               "  with jnt1dof; \n  e1z= 1.; e2z= 1.; \n"
               "with joint2; name=\"along\"; type=transl; bd1=\"Base0\"; bd2=\"cx\"; \n"
               "  with jnt1dof; \n  e1x= 1.; e2x= 1.; \n  coord0= 0.5; \n"
               "with joint3; name=\"across\"; type=transl; bd1=\"cx\"; bd2=\"cy\"; \n"
               "  with jnt1dof; \n  e1y= 1.; e2y= 1.; \n"
               "with joint4; name=\"lift\"; type=transl; bd1=\"cy\"; bd2=\"ball\"; \n"
               "  with jnt1dof; \n  e1z= 1.; e2z= 1.; \n  coord0= 9.98038E-2; \n"
               "with cfrc; name=\"touch\"; type=plane_sphere; bd1=\"ball\"; bd2=\"table\"; "
               "reverse=true; \n"
               "    f=0.3; f0=0.3; cstiff=1E5; cdiss=800; ez= 1.; sr=0.1; \n"
               "with end;\n");
  const auto Fr = RunFrames(
      F, [](TSimSubsystem& S) { S.Velocities[0] = 1; }, 13);
  ASSERT_GT(Fr.size(), 10u);
  // t, q (spin, x, y, z), v, a.
  EXPECT_NEAR(Fr[0][2], 0.5, 1e-7);
  EXPECT_NEAR(Fr[0][5], 1, 1e-7);
  for (size_t i = 0; i <= 5; ++i) {
    SCOPED_TRACE(Fr[i][0]);
    EXPECT_NEAR(Fr[i][11], mu * gContact, 2e-2);
    EXPECT_NEAR(Fr[i][7], mu * gContact * Fr[i][0], 2e-3);
  }
}

// A block held by one point on the surface z = 0.1 x, whose slope is below
// the static friction 0.3: the point sticks where it touched. A sticking
// point keeps its surface point, so the stick spring holds the block; with
// the surface point following the block, only the damping would resist and
// the block would creep down by about m g sin(a) / d = 2.4 mm/s.
TEST_F(GeneratedContactTest, APointStickingOnASlopedSurfaceStaysWhereItTouched) {
  const fs::path F = Generate(
      "slope", SlidingBlockText() +
                   "with cfrc; name=\"floor\"; type=z_points; bd1=\"block\"; bd2=\"Base0\"; "
                   "reverse=true; \n"
                   "    f=0.25; f0=0.3; cstiff=1E5; cdiss=800; ez= 1.; \n"
                   "    points={\n      '0' '0' '0' \n    };\n"
                   "    functiontype=expression; z(x,y)=0.1*p1; \n"
                   "with end;\n");
  const std::vector<TGeneratedContactsFrame> Fr = Run(F, 0, 0);
  ASSERT_GT(Fr.size(), 100u);
  // The point carries the weight: normal force m g cos(a), and along the
  // slope the friction holds m g sin(a), so |F| = m g in all.
  const double Cos = 1 / std::sqrt(1.01);
  for (const TGeneratedContactsFrame& P : Fr) {
    if (P.t < 0.2) continue;
    EXPECT_NEAR(P.x, 0, 1e-4) << "t = " << P.t;
    EXPECT_NEAR(P.vx, 0, 1e-5) << "t = " << P.t;
    EXPECT_NEAR(P.N / (mContact * gContact * Cos), 1.0, 1e-3) << "t = " << P.t;
    EXPECT_NEAR(std::hypot(P.Fx, P.Fz) / (mContact * gContact * 0.1 * Cos), 1.0, 1e-3)
        << "t = " << P.t;
  }
}

// The block resting on two points 0.1 apart: the read-outs of the contact
// against its weight m g shared by the points, on the block as body 1 and
// the ground as body 2 of the contact.
TEST_F(GeneratedContactTest, TheContactOutputsShareTheWeightOfARestingBlock) {
  std::string Text = BlockModel("");
  Text.replace(Text.find("'0' '0' '0'"), 11, "'0.05' '0.02' '0' \n      '-0.05' '0.02' '0'");
  const fs::path F = Generate("outputs", Text);
  const double W = mContact * gContact, z0 = -W / (2 * c);  // each point carries half
  const auto Fr = RunFrames(
      F,
      [&](TSimSubsystem& S) {
        S.Coords[0] = 0.2;
        S.Coords[1] = z0;
      },
      15);
  ASSERT_GT(Fr.size(), 100u);
  // Both points' states are recorded: half the weight each, no friction.
  EXPECT_NEAR(Fr.back()[7] / (W / 2), 1.0, 1e-6);
  EXPECT_NEAR(Fr.back()[11] / (W / 2), 1.0, 1e-6);
  // The run's end cleared the contact states; the assembly (kinematics
  // alone) and one evaluation at the initial state give them again.
  {
    TSimRun Run;
    BuildSimRun(Run);
    ASSERT_EQ(AssembleTrees(Run.Model), 0);
    Run.Model.EvaluateTree(1, false);
  }
  auto* Floor = dynamic_cast<TBasicElement*>(
      MainObject.Model()->ElementByIndex(0, ElementKind::ContactForces, false));
  ASSERT_NE(Floor, nullptr);
  auto Near = [](const TVec3& A, const TVec3& B, double Tol) {
    for (size_t i = 0; i < 3; ++i)
      if (std::fabs(A[i] - B[i]) > Tol) return false;
    return true;
  };
  struct {
    int32_t Kind, Index;
    TVec3 Point, Vector;
  } Cases[] = {
      {ContactVectorKind::Normal, 0, {0.2, 0.02, z0}, {0, 0, W}},  // mean point, summed force
      {ContactVectorKind::Total, 0, {0.2, 0.02, z0}, {0, 0, W}},
      {ContactVectorKind::Friction, 0, {0.2, 0.02, z0}, {0, 0, 0}},
      {ContactVectorKind::Normal, 1, {0.25, 0.02, z0}, {0, 0, W / 2}},
      {ContactVectorKind::Total, 2, {0.15, 0.02, z0}, {0, 0, W / 2}},
      {ContactVectorKind::Normal, 3, {0, 0, 0}, {0, 0, 0}},  // no third point
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(testing::Message() << "kind " << C.Kind << " point " << C.Index);
    TVec3 P, V;
    GetContactVectors(Floor, C.Kind, C.Index, P, V);
    EXPECT_TRUE(Near(P, C.Point, 1e-6)) << P[0] << " " << P[1] << " " << P[2];
    EXPECT_TRUE(Near(V, C.Vector, 1e-4)) << V[0] << " " << V[1] << " " << V[2];
    // The library's service gives the same vector.
    const double Index = C.Index;
    double Sv[3] = {1, 1, 1};
    VxService::GetElementVectors(1, 1, C.Kind, &Index, Sv);
    EXPECT_TRUE(Near({Sv[0], Sv[1], Sv[2]}, C.Vector, 1e-4));
  }
  // The loads between the block (body 2) and the ground, either way round;
  // the weight acts at x = 0.2 and y = 0.02 about the block's origin at x = 0.2.
  TVec3 FA, MA, FB, MB;
  GetContactPairLoads(2, 1, 0, 1, FA, MA, FB, MB);
  EXPECT_TRUE(Near(FA, {0, 0, W}, 1e-4));
  EXPECT_TRUE(Near(FB, {0, 0, -W}, 1e-4));
  EXPECT_TRUE(Near(MA, {0.02 * W, 0, 0}, 1e-5)) << MA[0] << " " << MA[1] << " " << MA[2];
  GetContactPairLoads(0, 1, 2, 1, FA, MA, FB, MB);
  EXPECT_TRUE(Near(FA, {0, 0, -W}, 1e-4));
  EXPECT_TRUE(Near(FB, {0, 0, W}, 1e-4));
  GetContactPairLoads(1, 1, 0, 1, FA, MA, FB, MB);  // the carrier touches nothing
  EXPECT_TRUE(Near(FA, {0, 0, 0}, 0) && Near(FB, {0, 0, 0}, 0));
  double Fa[3], Ma[3], Fb[3], Mb[3];
  VxService::GetContactPatch(2, 1, 0, 1, Fa, Ma, Fb, Mb);
  EXPECT_TRUE(Near({Fa[0], Fa[1], Fa[2]}, {0, 0, W}, 1e-4));
  TVec3 Fo, Mo;
  GetBodyContactForce(2, 1, Fo, Mo);
  EXPECT_TRUE(Near(Fo, {0, 0, W}, 1e-4));
  GetBodyContactForce(1, 1, Fo, Mo);
  EXPECT_TRUE(Near(Fo, {0, 0, 0}, 0));
  // The drawn vectors (named by the contact's full name from the model, which
  // is named after its folder): normal and friction force of each point, on the
  // ground (the contact's body 2) the other way round.
  for (const int32_t Body : {2, 0}) {
    SCOPED_TRACE(Body);
    std::vector<TFixedVector> List;
    CollectContactForceVectors(Body, 1, List);
    ASSERT_EQ(List.size(), 4u);
    const double Sign = Body == 2 ? 1 : -1;
    EXPECT_EQ(List[0].Name, FormatText(LoadString(17), {"outputs.floor", "N"}));
    EXPECT_EQ(List[1].Name, FormatText(LoadString(17), {"outputs.floor", "Ffr"}));
    EXPECT_TRUE(Near(List[0].Vector, {0, 0, Sign * W / 2}, 1e-4));
    EXPECT_TRUE(Near(List[1].Vector, {0, 0, 0}, 1e-9));
    EXPECT_TRUE(Near(List[2].Point, {0.15, 0.02, z0}, 1e-6));
  }
  std::vector<TFixedVector> None;
  CollectContactForceVectors(1, 1, None);
  EXPECT_TRUE(None.empty());
}

// A disc turning once a second about x (its inertia so large that the cam
// does not slow it) carries an eccentric circular profile (radius 0.05, its
// centre 0.01 off the axis, drawn as a polygon of 90 sides); a follower of
// mass 1 on a vertical slide through the axis rests on it by its weight
// with a roller of radius 0.02. The roller's centre lies at the height
// h = e sin(a) + sqrt((Rc + R)^2 - e^2 cos^2(a)) at the disc's angle a, to
// within the polygon's sag Rc (1 - cos(pi / 90)) and the penetration
// m (g + h'') / c.
TEST_F(GeneratedContactTest, ACamFollowerLiftsAsTheProfileOverOneTurn) {
  const double e = 0.01, Rc = 0.05, R = 0.02, Stiff = 1e6, w = 2 * M_PI;
  auto Lift = [&](double a) {
    return e * std::sin(a) + std::sqrt((Rc + R) * (Rc + R) - e * e * std::cos(a) * std::cos(a));
  };
  std::string Profile;
  for (int k = 0; k <= 90; ++k) {
    const double a = 2 * M_PI * k / 90;
    Profile += "    " + std::to_string(e + Rc * std::cos(a)) + " " +
               std::to_string(Rc * std::sin(a)) + " L\n";
  }
  const fs::path F =
      Generate("cam",
               "with main; version=30 ;\n"
               "  type=mbs; eqtype = nonlinear;  autogravity=true; size=1; scene=0; \n"
               "  with egravity; gravityz=-1.0; \n"
               "with body1; name=\"disc\"; \n  m=1000; ixx=1E6; iyy=1E6; izz=1E6; \n"
               "with body2; name=\"follower\"; \n  m=1; ixx=0.01; iyy=0.01; izz=0.01; \n"
               "with joint1; name=\"turn\"; type=rotat; bd1=\"Base0\"; bd2=\"disc\"; \n"
               "  with jnt1dof; \n  e1x= 1.; e2x= 1.; \n"
               "with joint2; name=\"lift\"; type=transl; bd1=\"Base0\"; bd2=\"follower\"; \n"
               "  with jnt1dof; \n  e1z= 1.; e2z= 1.; \n"
               "with sfrc1; name=\"cam\"; type=cam; bd1=\"disc\"; bd2=\"follower\"; \n"
               "    contact=roller; e1x= 1.; e2z= 1.; \n"
               "    rroller=0.02; ffr=0; ffr0=0; cstiff=1E6; cdiss=1E3; unilateral=true; "
               "gofrombody=false; \n"
               "  profile={\n    continuum closed\n" +
                   Profile +
                   "  };\n"
                   "with end;\n");
  const auto Fr = RunFrames(
      F,
      [&](TSimSubsystem& S) {
        S.Coords[1] = Lift(0) - gContact / Stiff;
        S.Velocities[0] = w;
      },
      7);
  ASSERT_GT(Fr.size(), 100u);
  // The sag measured along the slide, which leans from the profile's normal
  // by up to asin(e / (Rc + R)).
  const double Sag =
      Rc * (1 - std::cos(M_PI / 90)) * (Rc + R) / std::sqrt((Rc + R) * (Rc + R) - e * e);
  double Largest = 0;
  for (const auto& P : Fr) {
    const double a = P[1];
    EXPECT_NEAR(a, w * P[0], 1e-4) << "t = " << P[0];
    // The weight and the follower's acceleration press it in by N / c.
    const double Press = (gContact + P[6]) / Stiff;
    EXPECT_NEAR(P[2], Lift(a) - Press, Sag + 2e-6) << "t = " << P[0];
    Largest = std::max(Largest, std::fabs(P[2] - Lift(a) + Press));
  }
  // The polygon shows: the follower does not run on the circle itself.
  EXPECT_GT(Largest, 0.1 * Sag);
  EXPECT_GT(Fr.back()[1], 2 * M_PI - 1e-3);
}

// A model with a z-surface contact whose library has no CalcContFunc is
// refused at binding, naming the routine; the same model with a plane
// contact opens with that library.
TEST_F(GeneratedContactTest, AZSurfaceContactWithoutTheSurfaceRoutineIsRefusedAtBinding) {
  const std::string Lines =
      "with body1; name=\"block\"; \n  m=2; ixx=0.01; iyy=0.01; izz=0.01; \n"
      "with joint1; name=\"lift\"; type=transl; bd1=\"Base0\"; bd2=\"block\"; \n"
      "  with jnt1dof; \n  e1z= 1.; e2z= 1.; \n"
      "with cfrc; name=\"floor\"; type=";
  const std::string Contact =
      "; bd1=\"block\"; bd2=\"Base0\"; reverse=true; \n"
      "    ez= 1.; \n    points={\n      '0' '0' '0' \n    };\n"
      "    functiontype=expression; z(x,y)=0; \n";
  for (const char* Type : {"z_points", "plane_point"}) {
    SCOPED_TRACE(Type);
    const fs::path Folder = Temp.Path / Type;
    WriteModel(Folder, "generation=composite;", Lines + Type + Contact);
    PutLibrary(Folder, "tl_v30");
    MessageLog->clear();
    const bool Z = std::string(Type) == "z_points";
    EXPECT_EQ(MainObject.OpenModelFolder(Folder), !Z);
    EXPECT_EQ(LogHas(FormatText(LoadString(391), {"CalcContFunc"})), Z);
    MainObject.CloseModel();
  }
}

}  // namespace

// Two free bodies (six-degree joints, no gravity) meet through a contact
// without friction or damping: body 1 turning and falling at 1 m/s onto
// body 2 off the line of their centres. Nothing else acts on them, so
// their linear momentum, their angular momentum about the global origin and
// their kinetic energy stay as they started through the collision, at every
// output point: a force or a moment on one body that is not the opposite of
// the other's, or a moment about the wrong point, breaks the momenta.
TEST_F(GeneratedContactTest, TwoFreeBodiesKeepMomentaAndEnergyThroughAContact) {
  using namespace simmath;
  const double m1 = 2, m2 = 3;
  const std::array<double, 3> I1{0.02, 0.03, 0.04}, I2{0.05, 0.06, 0.07};
  const std::string Bodies =
      "with main; version=30 ;\n"
      "  type=mbs; eqtype = nonlinear;  autogravity=false; size=1; scene=0; \n"
      "with body1; name=\"b1\"; \n  m=2; ixx=0.02; iyy=0.03; izz=0.04; \n"
      "with body2; name=\"b2\"; \n  m=3; ixx=0.05; iyy=0.06; izz=0.07; \n"
      "with joint1; name=\"f1\"; type=6dof; bd1=\"Base0\"; bd2=\"b1\"; \n"
      "  with jnt6dof; \n  angles=312; \n  x0=0; \n  y0=0; \n  z0=0.2; \n"
      "  angle1=0; \n  angle2=2.E1; \n  angle3=0; \n"
      "with joint2; name=\"f2\"; type=6dof; bd1=\"Base0\"; bd2=\"b2\"; \n"
      "  with jnt6dof; \n  angles=312; \n  x0=0; \n  y0=0; \n  z0=0; \n"
      "  angle1=0; \n  angle2=0; \n  angle3=0; \n"
      "with cfrc; name=\"touch\"; bd1=\"b1\"; bd2=\"b2\"; reverse=true; \n";
  const struct {
    const char* Name;
    const char* Contact;
  } Cases[] = {
      {"point",
       "    type=plane_point; ez= 1.; \n    points={\n      '0.1' '0.05' '-0.1' \n    };\n"},
      {"sphere", "    type=plane_sphere; ez= 1.; sx=0.1; sy=0.05; sz=-0.05; sr=0.05; \n"},
      {"spheres",
       "    type=sphere_sphere; s1x=0.1; s1y=0.05; s1z=-0.05; s1r=0.05; s2z=-0.2; s2r=0.2; \n"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const fs::path F =
        Generate(std::string("free_") + C.Name,
                 Bodies + C.Contact + "    f=0; f0=0; cstiff=1E4; cdiss=0; \nwith end;\n");
    if (!fs::exists(F / "VxTask.so")) continue;  // reported by Generate
    ASSERT_TRUE(MainObject.OpenModelFolder(F));
    IntegrationSettings.Method = MethodBDF;
    IntegrationSettings.EndTime = 0.4;
    IntegrationSettings.OutputStep = 0.01;
    IntegrationSettings.Tolerance = 1e-9;
    TSimSubsystem& S = *SimSubsystems[1];
    S.Velocities[2] = -1;  // body 1 falls
    S.Velocities[3] = 3;   // and turns
    S.Velocities[5] = -2;
    struct TSums {
      double t;
      V3 P, L;
      double E, V2;  // and body 2's velocity along z
    };
    std::vector<TSums> Out;
    TSimRun Run;
    BuildSimRun(Run);
    const auto Inner = Run.Model.OutputPoint;
    ASSERT_TRUE(Inner);
    Run.Model.OutputPoint = [&](double t) {
      Inner(t);
      TSums Sum{t, {}, {}, 0, S.Bodies[2]->Velocity()[2]};
      for (int32_t b = 1; b <= 2; ++b) {
        TSimRigidBody& B = *S.Bodies[size_t(b)];
        const double m = b == 1 ? m1 : m2;
        const std::array<double, 3>& I = b == 1 ? I1 : I2;
        const M3 A = B.Orientation();
        const V3 r = B.Position(), v = B.Velocity();
        const V3 wb = Mul(A, B.AngularVelocity());  // body axes
        const V3 Lb{I[0] * wb[0], I[1] * wb[1], I[2] * wb[2]};
        Sum.P = Add(Sum.P, Scale(v, m));
        Sum.L = Add(Sum.L, Add(Cross(r, Scale(v, m)), MulT(A, Lb)));
        Sum.E += 0.5 * m * Dot(v, v) + 0.5 * Dot(wb, Lb);
      }
      Out.push_back(Sum);
    };
    ASSERT_EQ(RunIntegration(Run.Model, RunModeFull), 0);
    ASSERT_GT(Out.size(), 30u);
    // The sums of the first step, before the bodies meet (the output at the
    // start precedes the first evaluation of the velocities set here).
    const TSums& O0 = Out[1];
    EXPECT_NEAR(O0.P[2], -m1, 1e-9);
    for (size_t k = 1; k < Out.size(); ++k) {
      const TSums& O = Out[k];
      for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(O.P[i], O0.P[i], 1e-6) << "t = " << O.t << ", P" << i;
        EXPECT_NEAR(O.L[i], O0.L[i], 1e-6) << "t = " << O.t << ", L" << i;
      }
    }
    // The contact spring holds part of the energy while the bodies touch:
    // once apart they have it all back.
    EXPECT_NEAR(Out.back().E, O0.E, 1e-5 * O0.E);
    // The bodies met: body 2 left its rest with part of the momentum.
    EXPECT_NEAR(Out[1].V2, 0, 1e-12);
    EXPECT_LT(Out.back().V2, -0.1);
    MainObject.CloseModel();
  }
}

// What a contact shows before a run is the force at the model's own start.
// A ball of a linear model stands 0.05 up its vertical slide on every
// contact kind at once, each written once with its bodies in the current
// order ("reverse=true") and once in the older order (the bodies exchanged
// when read), every one sinking 0.05 into its plane, sphere or surface: each
// carries c x 0.05 = 500 along z, before any run, with the built-in objects
// and with the libraries of both languages. The linear equations are formed
// at zero coordinates, where each would sink 0.1 and carry 1000.
TEST_F(GeneratedContactTest, EveryContactShowsTheForceOfTheModelsStartBeforeARun) {
  const struct {
    const char* Name;
    const char* Geometry;
  } Kinds[] = {
      {"point", "type=plane_point; ez= 1.; points={\n      '0' '0' '-0.1' \n    };"},
      {"sphere", "type=plane_sphere; ez= 1.; sr=0.1;"},
      {"wheel", "type=plane_circle; ez= 1.; sr=0.1; circle_ey= 1.;"},
      // On a ground sphere of radius 0.2 whose centre lies 0.2 below the plane.
      {"spheres", "type=sphere_sphere; s1r=0.1; s2r=0.2; s2z=-0.2;"},
      {"zpoint",
       "type=z_points; ez= 1.; points={\n      '0' '0' '-0.1' \n    };\n"
       "    functiontype=expression; z(x,y)=0;"},
      {"zsphere", "type=z_sphere; zsr=0.1; \n    functiontype=expression; z(x,y)=0;"},
  };
  constexpr double Stiffness = 1e4, Sink = 0.05;
  std::string Text =
      "with main; version=30 ;\n"
      "  type=mbs; eqtype = linear;  autogravity=true; size=1; scene=0; \n"
      "  with egravity; gravityz=-1.0; \n"
      "with body1; name=\"ball\"; \n  m=2; ixx=0.01; iyy=0.01; izz=0.01; \n"
      "with joint1; name=\"lift\"; type=transl; bd1=\"Base0\"; bd2=\"ball\"; \n"
      "  with jnt1dof; \n  e1z= 1.; e2z= 1.; \n  coord0= 0.05; \n";
  std::vector<std::string> Names;
  for (const auto& K : Kinds)
    for (const bool Reversed : {true, false}) {
      Names.push_back(std::string(K.Name) + (Reversed ? "" : " (older order)"));
      Text += "with cfrc; name=\"" + std::string(K.Name) + (Reversed ? "" : "_old") + "\"; " +
              (Reversed ? "bd1=\"ball\"; bd2=\"Base0\"; reverse=true; \n"
                        : "bd1=\"Base0\"; bd2=\"ball\"; \n") +
              "    " + K.Geometry + "\n    f=0; f0=0; cstiff=1E4; cdiss=100; \n";
    }
  Text += "with end;\n";
  const fs::path Built = Generate("gpp", Text);
  ASSERT_TRUE(fs::exists(Built / "VxTask.so"));
  const fs::path Pascal = Temp.Path / "pascal";
  ASSERT_TRUE(GenerateModelLibrary(Pascal, Text, ""));
  const fs::path Plain = Temp.Path / "builtin";
  fs::create_directories(Plain);
  fs::copy_file(Built / "input.dat", Plain / "input.dat");
  for (const fs::path& F : {Plain, Built, Pascal}) {
    SCOPED_TRACE(F.filename().string());
    ASSERT_TRUE(MainObject.OpenModelFolder(F));
    ASSERT_NEAR(SimSubsystems[1]->Coords[0], Sink, 1e-12);
    for (size_t i = 0; i < Names.size(); ++i) {
      SCOPED_TRACE(Names[i]);
      auto* E = dynamic_cast<TBasicElement*>(
          MainObject.Model()->ElementByIndex(int32_t(i), ElementKind::ContactForces, false));
      ASSERT_NE(E, nullptr);
      TVec3 P, V;
      GetContactVectors(E, ContactVectorKind::Total, 0, P, V);
      EXPECT_NEAR(V[0], 0, 1e-9);
      EXPECT_NEAR(V[1], 0, 1e-9);
      EXPECT_NEAR(V[2], Stiffness * Sink, 1e-6);
    }
    MainObject.CloseModel();
  }
}
