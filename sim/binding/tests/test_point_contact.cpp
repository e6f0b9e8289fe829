// The stick and slide friction law of a contact point: single steps against
// hand-derived forces, and a block sliding on it against mu g deceleration.
#include <gtest/gtest.h>

#include <cmath>

#include "sim/binding/PointContact.h"

using simmath::V3;

namespace {

// mu 0.25, mu0 0.3, d 100, c 1e4, N 10: sliding force 2.5, sticking limit 3.
TSinglePointContact Point(bool InContact, bool Stick) {
  // Friction and stiffness values stay at the defaults of the type. Only the normal force and what
  // the previous step left are set, since these choose the branch of the law.
  TSinglePointContact R;
  R.NormalForceMag = 10;
  R.PrevInContact = InContact;
  R.PrevStick = Stick;
  return R;
}

TEST(PointContactFriction, OneStepOfTheLaw) {
  struct {
    const char* Name;
    TSinglePointContact R;
    V3 Force;
    bool Stick;
    V3 Anchor;
  } Cases[] = {
      {"new contact, slow: damper",
       [] {
         // The damper gives 100 * 0.001 = 0.1, below the limit of 3, so the point sticks and takes
         // its current position as anchor.
         auto R = Point(false, false);
         R.TangVelocity = {0.001, 0, 0};
         R.TangPosition = {0.4, 0.1, 0};
         return R;
       }(),
       {-0.1, 0, 0},
       true,
       {0.4, 0.1, 0}},
      {"new contact, fast: slides",
       [] {
         auto R = Point(false, false);
         R.TangVelocity = {0, 1, 0};
         return R;
       }(),
       {0, -2.5, 0},
       false,
       {}},
      {"sticking spring within the limit",
       [] {
         // The anchor is at the origin: the spring gives -1e4 * 1e-4 = -1, and the offset of 0.5
         // leaves -0.5.
         auto R = Point(true, true);
         R.TangPosition = {1e-4, 0, 0};
         R.ForceOffset = {0.5, 0, 0};
         return R;
       }(),
       {-0.5, 0, 0},
       true,
       {}},
      {"sticking spring beyond the limit: slides",
       [] {
         // The spring alone would pull with 10 along x, over the limit of 3. The sliding force
         // then opposes the velocity along y, not the stretch.
         auto R = Point(true, true);
         R.TangPosition = {1e-3, 0, 0};
         R.TangVelocity = {0, 2, 0};
         return R;
       }(),
       {0, -2.5, 0},
       false,
       {}},
      {"sliding on",
       [] {
         // At speed 5 the direction is (0.6, 0.8), so 2.5 splits into 1.5 and 2.
         auto R = Point(true, false);
         R.TangVelocity = R.PrevTangVelocity = {3, 4, 0};
         return R;
       }(),
       {-1.5, -2, 0},
       false,
       {}},
      {"sliding velocity turns over: sticks with the last friction",
       [] {
         // The velocities of the two steps have a negative dot product. The expected force is the
         // stored one to 1e-12, which a bare damper term of 100 * 1e-6 = 1e-4 would miss.
         auto R = Point(true, false);
         R.PrevTangVelocity = {1, 0, 0};
         R.TangVelocity = {-1e-6, 0, 0};
         R.PrevFrictionForce = {-2.5, 0, 0};
         R.TangPosition = {0.3, 0, 0};
         return R;
       }(),
       {-2.5, 0, 0},
       true,
       {0.3, 0, 0}},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_TRUE(UpdateFriction(C.R));
    EXPECT_TRUE(C.R.InContact);
    EXPECT_EQ(bool(C.R.Stick), C.Stick);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(C.R.FrictionForce[size_t(i)], C.Force[size_t(i)], 1e-12);
      // The anchor matters only while sticking, so sliding cases leave it unchecked.
      if (C.Stick) {
        EXPECT_EQ(C.R.Anchor[size_t(i)], C.Anchor[size_t(i)]);
      }
    }
  }
  // No normal force: out of contact, no friction, whatever came before.
  auto R = Point(true, true);
  R.NormalForceMag = 0;
  R.FrictionForce = {1, 2, 3};
  EXPECT_FALSE(UpdateFriction(R));
  EXPECT_FALSE(R.InContact);
  EXPECT_EQ(R.FrictionForce, V3{});
  R.StoreStepState();
  EXPECT_EQ(R.PrevFrictionForce, V3{});
  EXPECT_FALSE(R.PrevInContact);
}

TEST(PointContactFriction, ASlidingBlockStopsAfterVSquaredOverTwoMuGAndStays) {
  const double m = 1, g = 9.81, v0 = 1, dt = 1e-5;
  TSinglePointContact R;
  R.NormalForceMag = m * g;
  double x = 0, v = v0, tStop = -1;
  // The stop is due at 1 / (0.25 * 9.81) = 0.408 s, which leaves about 0.59 s to show that the
  // block stays.
  for (int k = 0; k < 100000; ++k) {  // 1 s
    R.TangPosition = {x, 0, 0};
    R.TangVelocity = {v, 0, 0};
    UpdateFriction(R);
    const double a = R.FrictionForce[0] / m;
    if (k == 10) {
      EXPECT_NEAR(a, -R.Mu * g, 1e-12);  // sliding: mu g
    }
    // The new velocity moves the position, so the time reached here is (k + 1) * dt.
    v += a * dt;
    x += v * dt;
    if (tStop < 0 && v <= 0) tStop = (k + 1) * dt;
    // Must close each step: the next update detects a turned velocity by comparing with the values
    // stored here.
    R.StoreStepState();
  }
  EXPECT_NEAR(tStop, v0 / (R.Mu * g), 1e-3);
  // Stuck: at rest, held within the static limit near where it stopped.
  EXPECT_TRUE(R.Stick);
  EXPECT_NEAR(v, 0, 1e-6);
  EXPECT_NEAR(x, v0 * v0 / (2 * R.Mu * g), 1e-3);
  EXPECT_LE(std::fabs(R.FrictionForce[0]), R.Mu0 * m * g);
}

}  // namespace
