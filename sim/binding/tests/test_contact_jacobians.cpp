// The Jacobian blocks that the contact elements hand to their bodies for the
// stiff integrators, against central differences of the same elements'
// loads. Two bodies are placed by hand (no library: their kinematic values
// are set directly), about 8 from the global origin so that the levers are
// long; each element is evaluated at perturbed states. The blocks are the
// derivatives of the loads (forces, and moments about the global origin) on
// both bodies with respect to the translational and angular accelerations of
// both bodies, through heff for the velocities and heff^2 for the positions;
// with heff = 1 and heff^2 = 0 they are the velocity derivatives, with
// heff = 0 and heff^2 = 1 the position derivatives.
//
// The blocks leave out the terms of the loads' size (the turn of a force
// with its lever or its normal): the penetrations are kept at 1e-7 and below
// so that these stay below 1e-6 of the blocks. A sliding point contact's
// blocks leave out how its friction follows the normal force; its check is
// made along the motions that keep the normal force.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/CamSpring.h"
#include "sim/binding/ContactElements.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/ModelProcs.h"
#include "sim/binding/ScalarForces.h"
#include "sim/binding/SimBodies.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/binding/SubsystemTrees.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/XvaRecording.h"

using namespace simmath;

namespace {

using TVec12 = std::array<double, 12>;
using TMat12 = std::array<TVec12, 12>;

M3 Rotation(V3 Axis, double Angle) {
  const double l = std::sqrt(Dot(Axis, Axis));
  if (l == 0) return Identity();
  Axis = Scale(Axis, 1 / l);
  const double c = std::cos(Angle), s = std::sin(Angle);
  M3 R;
  const M3 K{0, -Axis[2], Axis[1], Axis[2], 0, -Axis[0], -Axis[1], Axis[0], 0};
  for (size_t i = 0; i < 3; ++i)
    for (size_t j = 0; j < 3; ++j)
      R[3 * i + j] = (i == j ? c : 0) + s * K[3 * i + j] + (1 - c) * Axis[i] * Axis[j];
  return R;
}

V3 Unit3(const V3& a) { return Scale(a, 1 / std::sqrt(Dot(a, a))); }

// A body's orientation (A maps global to body components), origin, and the
// velocity of its origin and its angular velocity (global).
struct TPose {
  M3 A = Identity();
  V3 r{}, v{}, w{};
  V3 Global(const V3& Local) const { return Add(r, MulT(A, Local)); }
  V3 Local(const V3& G) const { return Mul(A, Sub(G, r)); }
};

// The surface z = 0.3 x^2 - 0.2 x y + 0.1 y + 0.05 of body 2 (the z-point
// contacts), or the plane z = 0.2 x - 0.1 y (the z-sphere, whose foot-point
// search is exact on a plane only).
bool PlaneSurface = false;
void SurfaceOfBody2(int32_t, int32_t, double x, double y, double& z, double& zx, double& zy) {
  if (PlaneSurface) {
    z = 0.2 * x - 0.1 * y;
    zx = 0.2;
    zy = -0.1;
    return;
  }
  z = 0.3 * x * x - 0.2 * x * y + 0.1 * y + 0.05;
  zx = 0.6 * x - 0.2 * y;
  zy = -0.2 * x + 0.1;
}

class ContactJacobianTest : public testing::Test {
 protected:
  void SetUp() override {
    SavedSubsystems.swap(SimSubsystems);
    SavedCount = SubsystemCount;
    SavedJacobian = LawJacobian;
    SavedBlock = IntegrationSettings.BlockJacobian;
    SavedHv = VelocityStepFactor;
    SavedHp = PositionStepFactor;
    SimSubsystems.resize(2);
    SimSubsystems[1] = std::make_unique<TSimSubsystem>(nullptr);
    S = SimSubsystems[1].get();
    S->SetSubsystemNumber(1);
    for (int32_t k = 0; k <= 2; ++k)
      S->Bodies.push_back(std::make_unique<TSimRigidBody>(S, nullptr, k));
    S->Entries[meCalcContFunc] = reinterpret_cast<void*>(&SurfaceOfBody2);
    SubsystemCount = 1;
    LawJacobian = true;
    IntegrationSettings.BlockJacobian = false;
    AnalysisMode = 0;
    XvaReplaying = false;
    PlaneSurface = false;
    StartPoses();
  }
  // Two bodies in general positions, both still.
  void StartPoses() {
    Poses = {};
    Poses[0].A = Rotation({1, 2, -0.5}, 0.7);
    Poses[0].r = {5, -3, 4};
    Poses[1].A = Rotation({-0.3, 1, 0.4}, -0.4);
    Poses[1].r = {6.2, -2.1, 3.3};
  }
  void TearDown() override {
    SimSubsystems.swap(SavedSubsystems);
    SubsystemCount = SavedCount;
    LawJacobian = SavedJacobian;
    IntegrationSettings.BlockJacobian = SavedBlock;
    VelocityStepFactor = SavedHv;
    PositionStepFactor = SavedHp;
  }

  // The element between body 1 and body 2 of the subsystem.
  template <class T>
  T& Connect(T& E) {
    E.Body1 = 1;
    E.Body2 = 2;
    E.Subsys1 = E.Subsys2 = 1;
    E.BodyObj1 = S->Bodies[1].get();
    E.BodyObj2 = S->Bodies[2].get();
    return E;
  }

  // The bodies at the given poses, their loads and couplings cleared.
  void Place(const std::array<TPose, 2>& P) {
    for (size_t b = 0; b < 2; ++b) {
      TSimRigidBody& B = *S->Bodies[b + 1];
      B.A = P[b].A;
      B.rO = P[b].r;
      B.vO = P[b].v;
      B.Omega = P[b].w;
      B.aO = B.Eps = {};
      B.AFlag = B.rFlag = B.vFlag = B.OmegaFlag = B.aFlag = B.EpsFlag = true;
      B.ResetBody();
    }
  }

  // Forces and moments about the global origin on body 1 and body 2.
  TVec12 Loads() const {
    TVec12 L{};
    for (size_t b = 0; b < 2; ++b) {
      const TSimRigidBody& B = *S->Bodies[b + 1];
      const V3 M = Add(MulT(B.A, B.OwnMoment), Cross(B.rO, B.OwnForce));
      for (size_t i = 0; i < 3; ++i) {
        L[6 * b + i] = B.OwnForce[i];
        L[6 * b + 3 + i] = M[i];
      }
    }
    return L;
  }

  // The poses moved along coordinate j (translation of the body point at the
  // global origin, then rotation, body 1 then body 2) by Step, in the
  // velocities or in the positions.
  std::array<TPose, 2> Moved(size_t j, double Step, bool Velocities) const {
    std::array<TPose, 2> P = Poses;
    TPose& B = P[j / 6];
    V3 da{}, dw{};
    (j % 6 < 3 ? da : dw)[j % 3] = Step;
    if (Velocities) {
      B.v = Add(B.v, Add(da, Cross(dw, B.r)));
      B.w = Add(B.w, dw);
    } else {
      V3 Axis{};
      Axis[j % 3] = 1;
      const M3 R = j % 6 < 3 ? Identity() : Rotation(Axis, Step);
      B.r = Add(Mul(R, B.r), da);
      B.A = MatMul(B.A, Transpose(R));
    }
    return P;
  }

  // Minus the derivatives of the loads by central differences; Normal
  // receives those of the element's normal force.
  TMat12 Numeric(bool Velocities, double Step, TVec12& Normal) {
    TMat12 J{};
    for (size_t j = 0; j < 12; ++j) {
      double N[2];
      TVec12 L[2];
      for (int s = 0; s < 2; ++s) {
        Place(Moved(j, s == 0 ? Step : -Step, Velocities));
        Evaluate();
        L[s] = Loads();
        N[s] = NormalForce();
      }
      for (size_t i = 0; i < 12; ++i) J[i][j] = -(L[0][i] - L[1][i]) / (2 * Step);
      Normal[j] = (N[0] - N[1]) / (2 * Step);
    }
    return J;
  }

  // The blocks the element hands to the bodies at the poses.
  TMat12 Analytic(bool Velocities) {
    VelocityStepFactor = Velocities ? 1 : 0;
    PositionStepFactor = Velocities ? 0 : 1;
    Place(Poses);
    Evaluate();
    TMat12 K{};
    for (size_t b = 0; b < 2; ++b) {
      const TSimRigidBody& B = *S->Bodies[b + 1];
      for (int32_t e = 0; e < B.CouplingCount; ++e) {
        const auto& C = B.Couplings[size_t(e)];
        EXPECT_EQ(C.Subsystem, 1);
        EXPECT_TRUE(C.Body == 1 || C.Body == 2) << C.Body;
        if (C.Body != 1 && C.Body != 2) continue;
        const size_t o = size_t(C.Body - 1);
        for (size_t q = 0; q < 4; ++q)  // force-translation, force-rotation, ...
          for (size_t i = 0; i < 3; ++i)
            for (size_t k = 0; k < 3; ++k)
              K[6 * b + 3 * (q / 2) + i][6 * o + 3 * (q % 2) + k] += C.M[q][3 * i + k];
      }
    }
    return K;
  }

  // The blocks against the differences along every coordinate, or, when
  // KeepNormal, along the coordinates made orthogonal to the gradient of
  // the normal force.
  void Check(bool Velocities, double Step, bool KeepNormal) {
    SCOPED_TRACE(Velocities ? "velocities" : "positions");
    const TMat12 K = Analytic(Velocities);
    TVec12 Grad;
    const TMat12 J = Numeric(Velocities, Step, Grad);
    double Scale12 = 0;
    for (const auto& Row : K)
      for (double x : Row) Scale12 = std::max(Scale12, std::fabs(x));
    ASSERT_GT(Scale12, 0) << "no blocks";
    double gg = 0;
    for (double x : Grad) gg += x * x;
    ASSERT_TRUE(!KeepNormal || gg > 0);
    for (size_t j = 0; j < 12; ++j) {
      TVec12 Probe{};
      Probe[j] = 1;
      if (KeepNormal)
        for (size_t i = 0; i < 12; ++i) Probe[i] -= Grad[i] * Grad[j] / gg;
      double Worst = 0;
      size_t At = 0;
      for (size_t i = 0; i < 12; ++i) {
        double a = 0, n = 0;
        for (size_t k = 0; k < 12; ++k) {
          a += K[i][k] * Probe[k];
          n += J[i][k] * Probe[k];
        }
        if (std::fabs(a - n) > Worst) {
          Worst = std::fabs(a - n);
          At = i;
        }
      }
      EXPECT_LE(Worst, 1e-6 * Scale12)
          << "along " << j << ", load " << At << ": block " << K[At][j] << ", differences "
          << J[At][j] << " (largest block " << Scale12 << ")";
    }
  }

  std::array<TPose, 2> Poses;
  std::function<void()> Evaluate;
  std::function<double()> NormalForce;
  TSimSubsystem* S = nullptr;

 private:
  std::vector<std::unique_ptr<TSimSubsystem>> SavedSubsystems;
  int32_t SavedCount = 0;
  bool SavedJacobian = false, SavedBlock = false;
  double SavedHv = 0, SavedHp = 0;
};

// A point on body 1 against a plane or the surface of body 2: touching (no
// friction), sticking, sliding. c 1e4, d 100, penetration 1e-6.
TEST_F(ContactJacobianTest, PointContactBlocksAreTheDerivativesOfTheirLoads) {
  enum { Plain, Stick, Slide };
  const struct {
    const char* Name;
    bool Surface;
    int State;
  } Cases[] = {{"plane, no friction", false, Plain}, {"plane, sticking", false, Stick},
               {"plane, sliding", false, Slide},     {"surface, no friction", true, Plain},
               {"surface, sticking", true, Stick},   {"surface, sliding", true, Slide}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    StartPoses();
    std::unique_ptr<TSimContPlanePoint> E;
    if (C.Surface) {
      auto Z = std::make_unique<TSimContZPoint>(nullptr);
      Z->h0 = 0.02;
      E = std::move(Z);
    } else {
      E = std::make_unique<TSimContPlanePoint>(nullptr);
    }
    Connect(*E);
    E->c = 1e4;
    E->d = 100;
    E->Points.push_back(std::make_unique<TSinglePointContact>());
    TSinglePointContact& R = *E->Points[0];
    R.LocalPoint = {0.2, -0.1, 0.3};
    R.Mu = C.State == Plain ? 0 : 0.3;
    R.Mu0 = C.State == Stick ? 1e6 : 0.3;  // a stick that holds whatever the step
    R.TangDamping = E->d;
    R.TangStiffness = E->c;
    // The plane through the point's place 1e-6 beyond it, its point off to
    // the side; the surface point below it at the same depth.
    const V3 G = Poses[0].Global(R.LocalPoint);
    const double e0 = 1e-7;
    V3 n;
    if (C.Surface) {
      const V3 g2 = Poses[1].Local(G);
      double z, zx, zy;
      SurfaceOfBody2(0, 1, g2[0], g2[1], z, zx, zy);
      const double l = std::sqrt(1 + zx * zx + zy * zy);
      const V3 Moved2{g2[0], g2[1], z - 0.02 - e0 * l};
      Poses[1].r = Add(Poses[1].r, MulT(Poses[1].A, Sub(g2, Moved2)));
      n = MulT(Poses[1].A, V3{-zx / l, -zy / l, 1 / l});
    } else {
      E->Normal = {0.36, 0.48, 0.8};
      n = MulT(Poses[1].A, E->Normal);
      const V3 t = Cross(n, {1, 0, 0});
      E->PlanePoint = Poses[1].Local(Add(G, Add(Scale(n, e0), Scale(t, 0.4))));
    }
    // Sliding at 1e-5 across the normal (the friction's direction then
    // turns fast enough for its block); sticking and plain contacts still.
    if (C.State == Slide) Poses[0].v = Scale(Unit3(Cross(n, {0.6, -0.8, 0})), 1e-5);
    Evaluate = [&] { E->Evaluate(); };
    NormalForce = [&] { return R.NormalForce; };
    // One evaluation as a new contact anchors the point; from then on it
    // was in contact (and sticking, when it sticks) at the last step.
    VelocityStepFactor = PositionStepFactor = 0;
    Place(Poses);
    E->Evaluate();
    ASSERT_NEAR(R.NormalForce, E->c * e0, 1e-6 * E->c * e0);
    R.PrevInContact = 1;
    R.PrevStick = C.State == Stick;
    R.PrevTangVelocity = R.TangVelocity;
    E->Evaluate();
    ASSERT_EQ(R.Stick, C.State == Stick);
    ASSERT_TRUE(R.InContact);
    if (C.State == Slide) {
      ASSERT_GT(std::sqrt(Dot(R.FrictionVector, R.FrictionVector)), 0.99 * R.Mu * R.NormalForce);
    }
    Check(true, 1e-10, C.State == Slide);
    Check(false, 1e-9, C.State == Slide);
    // The block-diagonal switch keeps each body's own blocks and drops the
    // coupling between the two.
    const TMat12 Full = Analytic(true);
    IntegrationSettings.BlockJacobian = true;
    const TMat12 Diagonal = Analytic(true);
    IntegrationSettings.BlockJacobian = false;
    for (size_t i = 0; i < 12; ++i)
      for (size_t j = 0; j < 12; ++j)
        EXPECT_EQ(Diagonal[i][j], i / 6 == j / 6 ? Full[i][j] : 0.0) << i << " " << j;
  }
}

// A sphere or a circle of body 1 against a plane, a sphere or the plane
// surface of body 2, creeping across the normal at 1e-10 (far below the
// regularisation speed, where the friction is linear in the sliding speed).
TEST_F(ContactJacobianTest, SphereAndCircleContactBlocksAreTheDerivativesOfTheirLoads) {
  const char* Kinds[] = {"plane-sphere", "plane-circle", "sphere-sphere", "z-sphere"};
  for (const std::string Kind : Kinds) {
    SCOPED_TRACE(Kind);
    StartPoses();
    const double e0 = 1e-7, R = 0.1;
    std::unique_ptr<TSimBasicContact> E;
    V3 n;  // the normal (global) at the contact
    if (Kind == "plane-sphere" || Kind == "plane-circle") {
      std::unique_ptr<TSimSpherePlaneContact> P;
      if (Kind == "plane-sphere") {
        P = std::make_unique<TSimSpherePlaneContact>(nullptr);
      } else {
        auto Circle = std::make_unique<TSimCirclePlaneContact>(nullptr);
        Circle->Axis = {0, 0.6, 0.8};
        P = std::move(Circle);
      }
      P->R = R;
      P->Centre = {0.2, -0.1, 0.3};
      P->PlaneNormal = {0.36, 0.48, 0.8};
      n = MulT(Poses[1].A, P->PlaneNormal);
      // The lowest point of the sphere or of the circle 1e-6 below the plane.
      const V3 C = Poses[0].Global(P->Centre);
      V3 Low = Scale(n, -R);
      if (Kind == "plane-circle") {
        const V3 a = MulT(Poses[0].A, V3{0, 0.6, 0.8});
        const V3 p = Cross(a, Cross(a, n));
        Low = Scale(p, R / std::sqrt(Dot(p, p)));
      }
      const V3 t = Cross(n, {1, 0, 0});
      P->PlanePoint = Poses[1].Local(Add(Add(C, Low), Add(Scale(n, e0), Scale(t, 0.4))));
      E = std::move(P);
    } else if (Kind == "sphere-sphere") {
      auto P = std::make_unique<TSimSphereSphereContact>(nullptr);
      P->R1 = R;
      P->R2 = 0.3;
      P->Centre1 = {0.2, -0.1, 0.3};
      n = Unit3({0.36, 0.48, 0.8});
      const V3 C2 = Sub(Poses[0].Global(P->Centre1), Scale(n, R + 0.3 - e0));
      P->Centre2 = Poses[1].Local(C2);
      E = std::move(P);
    } else {
      PlaneSurface = true;
      auto P = std::make_unique<TSimZSphereContact>(nullptr);
      P->R = R;
      P->Centre = {0.2, -0.1, 0.3};
      P->SurfaceNumber = 1;
      // Body 2 moved so that its surface passes 1e-6 within the sphere.
      const V3 C2 = Poses[1].Local(Poses[0].Global(P->Centre));
      const V3 m2 = Unit3({-0.2, 0.1, 1});
      const double h = (C2[2] - (0.2 * C2[0] - 0.1 * C2[1])) * m2[2];  // centre over the plane
      Poses[1].r = Add(Poses[1].r, MulT(Poses[1].A, Scale(m2, h - (R - e0))));
      n = MulT(Poses[1].A, m2);
      E = std::move(P);
    }
    Connect(*E);
    E->c = 1e4;
    E->d = 100;
    E->mu = 0.3;
    Poses[0].v = Scale(Cross(n, {0.6, -0.8, 0}), 1e-10);
    Evaluate = [&] { E->Evaluate(); };
    NormalForce = [&] { return Dot(E->NormalVector, E->n); };
    VelocityStepFactor = PositionStepFactor = 0;
    Place(Poses);
    E->Evaluate();
    ASSERT_NEAR(Dot(E->NormalVector, n), E->c * e0, 1e-6 * E->c * e0);
    Check(true, 1e-6, false);
    Check(false, 1e-9, false);
  }
}

// The cam: a roller on a profile circle (drawn as a regular polygon about
// the profile origin), a plane follower on a nose at the profile origin, and
// a point follower on a straight edge through the profile origin, sticking
// and sliding. c 1e5,
// d 1e3; the follower stands on the profile's normal through the profile
// origin, 1e-8 within it.
TEST_F(ContactJacobianTest, CamBlocksAreTheDerivativesOfTheirLoads) {
  enum { Plain, Stick, Slide };
  const struct {
    const char* Name;
    int32_t Kind;
    int State;
  } Cases[] = {{"roller", CamContact::Roller, Plain},
               {"plane follower", CamContact::Plane, Plain},
               {"point, sticking", CamContact::Point, Stick},
               {"point, sliding", CamContact::Point, Slide}};
  const double Rc = 0.5, Rr = 0.05, e0 = 1e-8, Half = M_PI / 72;
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    StartPoses();
    TCamForce Model(nullptr);
    std::string Text = "continuum closed\n";
    const bool Edge = C.Kind != CamContact::Roller;
    if (C.Kind == CamContact::Point) {
      Text += "    -1 -1 L\n    1 -1 L\n    1 0 L\n    -1 0 L\n    -1 -1 L\n";
    } else if (C.Kind == CamContact::Plane) {
      // A nose at the origin: the plane follower presses on its tip.
      Text += "    -1 -1 L\n    1 -1 L\n    1 -0.01 L\n    0 0 L\n    -1 -0.01 L\n    -1 -1 L\n";
    } else {
      for (int k = 0; k <= 72; ++k) {
        const double a = M_PI / 2 + Half + 2 * Half * k;
        char Line[80];
        std::snprintf(Line, sizeof Line, "    %.17g %.17g L\n", Rc * std::cos(a), Rc * std::sin(a));
        Text += Line;
      }
    }
    ASSERT_TRUE(Model.Profile->LoadFromString(Text));
    TSimCam E(nullptr);
    Connect(E);
    E.Cam = &Model;
    E.Profile = Model.Profile.get();
    E.Kind = C.Kind;
    E.c = 1e5;
    E.d = 1e3;
    E.mu = C.State == Plain ? 0 : 0.3;
    E.R = C.Kind == CamContact::Roller ? Rr : 0;
    E.M = Rotation({0, 1, 1}, 0.3);
    E.ProfileOrigin = {0.3, 0.2, -0.1};
    E.Friction.Mu = E.mu;
    E.Friction.Mu0 = C.State == Stick ? 1e6 : 0.3;
    E.Friction.TangDamping = E.d;
    E.Friction.TangStiffness = E.c;
    // The edge's top (or the polygon's side) on z of the profile frame.
    const double Top = Edge ? 0 : Rc * std::cos(Half);
    const V3 Follower{0, 0, Top + E.R - e0};
    const M3 ToGlobal = Transpose(MatMul(Transpose(E.M), Poses[0].A));  // profile to global
    const V3 F = Add(Poses[0].Global(E.ProfileOrigin), Mul(ToGlobal, Follower));
    E.FollowerPoint = Poses[1].Local(F);
    const V3 n = Mul(ToGlobal, V3{0, 0, 1});
    // The plane follower looks along -n.
    E.e2 = Mul(Poses[1].A, Scale(n, -1));
    if (C.State == Slide) Poses[1].v = Mul(ToGlobal, V3{0, 1, 0});  // along the edge at 1
    Evaluate = [&] { E.Evaluate(); };
    NormalForce = [&] { return Dot(E.NormalVector, n); };
    VelocityStepFactor = PositionStepFactor = 0;
    Place(Poses);
    E.Evaluate();
    ASSERT_NEAR(Dot(E.NormalVector, n), E.c * e0, 1e-6 * E.c * e0);
    E.Friction.PrevInContact = 1;
    E.Friction.PrevStick = C.State == Stick;
    E.Friction.PrevTangVelocity = E.Friction.TangVelocity;
    E.Evaluate();
    ASSERT_EQ(bool(E.Friction.Stick), C.State == Stick);
    Check(true, C.State == Slide ? 1e-7 : 1e-9, false);
    // The damping follows the turn of the normal against the sliding
    // velocity, d |vt| per radian, which the blocks leave out: the positions
    // are checked sliding at 1e-5.
    if (C.State == Slide) Poses[1].v = Scale(Poses[1].v, 1e-5);
    Check(false, 1e-10, false);
  }
}

}  // namespace

// The loads themselves against a hand computation: the contact force N n
// acts on body 1 at the contact point P and its opposite on body 2 at the
// same point, so each body's moment about its own origin is the lever from
// that origin to P crossed with its force, whatever the bodies' turns. Body
// 1 is turned and P lies off its origin, so a moment taken about another
// point or in the wrong axes shows. No friction, still bodies.
TEST_F(ContactJacobianTest, EachBodyTakesTheContactForceAtTheContactPoint) {
  const double e0 = 1e-4, R = 0.1, c = 1e4;
  const char* Kinds[] = {"plane-point", "plane-sphere", "sphere-sphere"};
  for (const std::string Kind : Kinds) {
    SCOPED_TRACE(Kind);
    StartPoses();
    const V3 Centre{0.2, -0.1, 0.3};
    V3 n, P;  // the normal on body 1 and the contact point, global
    std::unique_ptr<TSimContPlanePoint> Point;
    std::unique_ptr<TSimBasicContact> Basic;
    if (Kind == "plane-point") {
      Point = std::make_unique<TSimContPlanePoint>(nullptr);
      Point->Points.push_back(std::make_unique<TSinglePointContact>());
      Point->Points[0]->LocalPoint = Centre;
      Point->Normal = {0.36, 0.48, 0.8};
      n = MulT(Poses[1].A, Point->Normal);
      P = Poses[0].Global(Centre);
      Point->PlanePoint =
          Poses[1].Local(Add(P, Add(Scale(n, e0), Scale(Cross(n, {1, 0, 0}), 0.4))));
      Connect(*Point);
      Point->c = c;
    } else if (Kind == "plane-sphere") {
      auto S2 = std::make_unique<TSimSpherePlaneContact>(nullptr);
      S2->R = R;
      S2->Centre = Centre;
      S2->PlaneNormal = {0.36, 0.48, 0.8};
      n = MulT(Poses[1].A, S2->PlaneNormal);
      P = Sub(Poses[0].Global(Centre), Scale(n, R));
      S2->PlanePoint = Poses[1].Local(Add(P, Add(Scale(n, e0), Scale(Cross(n, {1, 0, 0}), 0.4))));
      Basic = std::move(S2);
    } else {
      auto S2 = std::make_unique<TSimSphereSphereContact>(nullptr);
      S2->R1 = R;
      S2->R2 = 0.3;
      S2->Centre1 = Centre;
      n = Unit3({0.36, 0.48, 0.8});
      P = Sub(Poses[0].Global(Centre), Scale(n, R));
      S2->Centre2 = Poses[1].Local(Sub(Poses[0].Global(Centre), Scale(n, R + 0.3 - e0)));
      Basic = std::move(S2);
    }
    if (Basic) {
      Connect(*Basic);
      Basic->c = c;
    }
    VelocityStepFactor = PositionStepFactor = 0;
    Place(Poses);
    if (Point)
      Point->Evaluate();
    else
      Basic->Evaluate();
    // The force on body 1 and the moments about the bodies' origins, global.
    const V3 F = Scale(n, c * e0);
    const V3 M1 = Cross(Sub(P, Poses[0].r), F);
    const V3 M2 = Cross(Sub(P, Poses[1].r), Scale(F, -1));
    const TSimRigidBody& B1 = *S->Bodies[1];
    const TSimRigidBody& B2 = *S->Bodies[2];
    const double Tol = 1e-5 * c * e0;
    for (size_t i = 0; i < 3; ++i) {
      // The contact point shifts with the penetration, well within Tol.
      EXPECT_NEAR(B1.OwnForce[i], F[i], Tol) << i;
      EXPECT_NEAR(B2.OwnForce[i], -F[i], Tol) << i;
      EXPECT_NEAR(MulT(B1.A, B1.OwnMoment)[i], M1[i], Tol) << i;
      EXPECT_NEAR(MulT(B2.A, B2.OwnMoment)[i], M2[i], Tol) << i;
    }
    // Together the two loads are no force and no moment about any point.
    const TVec12 L = Loads();
    for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(L[i] + L[6 + i], 0, Tol) << i;
  }
}
