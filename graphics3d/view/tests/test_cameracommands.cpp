// Camera commands, standard views and grid lines.
#include "graphics3d/view/CameraCommands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

void ExpectMatrix(const TMatrix3& A, const TMatrix3& B, const char* what) {
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(A[k], B[k], 1e-12) << what << " element " << k;
}

// Takes the elements row by row. Pass exactly nine: the loop has no bound of its own and does not
// clear elements left out.
TMatrix3 M(std::initializer_list<double> v) {
  TMatrix3 m;
  int k = 0;
  for (double x : v) m[k++] = x;
  return m;
}

}  // namespace

// The expected numbers follow from the defaults. A perspective shift is 2 percent of distance 10,
// so 0.2, and a zoom step is three times that, 0.6; fine steps are a tenth. Orthographic zoom
// scales the half width instead: 2 * 0.9 = 1.8, or 2 * 0.98 = 1.96 when fine. Command 15 matches
// no constant and must change nothing.
TEST(CameraCommands, ShiftAndZoomSteps) {
  const struct {
    uint8_t mode;
    bool fine;
    int32_t cmd;
    TVector3 target;
    double halfWidth;
  } cases[] = {
      {prPerspective, false, caLeft, {0.2, 0, 0}, 2},
      {prPerspective, true, caLeft, {0.02, 0, 0}, 2},
      {prPerspective, false, caRight, {-0.2, 0, 0}, 2},
      {prPerspective, false, caUp, {0, -0.2, 0}, 2},
      {prPerspective, true, caDown, {0, 0.02, 0}, 2},
      {prPerspective, false, caZoomIn, {0, 0, -0.6}, 2},
      {prPerspective, true, caZoomOut, {0, 0, 0.06}, 2},
      {prOrthographic, false, caLeft, {0.2, 0, 0}, 2},
      {prOrthographic, true, caDown, {0, 0.02, 0}, 2},
      {prOrthographic, false, caZoomIn, {0, 0, 0}, 1.8},
      {prOrthographic, true, caZoomIn, {0, 0, 0}, 1.96},
      {prOrthographic, false, caZoomOut, {0, 0, 0}, 2.2},
      {prOrthographic, true, caZoomOut, {0, 0, 0}, 2.04},
      {prOrthographic, false, 15, {0, 0, 0}, 2},
  };
  for (const auto& c : cases) {
    TViewGeometry V;
    V.SetProjectionMode(c.mode);
    // Pins the starting width in both modes, so a case that expects 2 shows that the command left
    // it alone.
    V.OrthoHalfWidth = 2;
    TCameraState cam;
    cam.FineStep = c.fine;
    const bool reapply = ApplyCameraCommand(cam, V, c.cmd);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(V.Target[i], c.target[i], 1e-12) << int(c.cmd);
    EXPECT_NEAR(V.OrthoHalfWidth, c.halfWidth, 1e-12) << int(c.cmd);
    // A re-apply is due exactly in the cases whose half width moves away from 2.
    EXPECT_EQ(reapply, c.halfWidth != 2) << int(c.cmd);
  }
  // The step grows with the eye distance (distance 10 plus target z 5).
  TViewGeometry V;
  V.Target.z = 5;
  TCameraState cam;
  ApplyCameraCommand(cam, V, caLeft);
  // 2 percent of 15 is 0.3.
  EXPECT_NEAR(V.Target.x, 0.3, 1e-12);
}

TEST(CameraCommands, RotationsAboutViewOrModelAxes) {
  const double a = 5 * std::numbers::pi / 180;
  // The start must not be the identity, or both multiplication orders would agree. Being a turn
  // about axis 1, it commutes with the Y commands, so only the X and Z cases tell the two orders
  // apart.
  const TMatrix3 start = ElementaryRotation(1, 0.7);
  const struct {
    int32_t cmd, axis;
    double angle;
  } cases[] = {{caRotXPlus, 3, a},   {caRotXMinus, 3, -a}, {caRotYPlus, 1, a},
               {caRotYMinus, 1, -a}, {caRotZPlus, 2, a},   {caRotZMinus, 2, -a}};
  for (const auto& c : cases) {
    for (bool world : {false, true}) {
      TViewGeometry V;
      TCameraState cam;
      cam.CameraMatrix = start;
      cam.WorldAxisRotation = world;
      ApplyCameraCommand(cam, V, c.cmd);
      TMatrix3 expect;
      const TMatrix3 E = ElementaryRotation(c.axis, c.angle);
      if (world)
        MatProductTo(expect, E, start);
      else
        MatProductTo(expect, start, E);
      // The expected product has its own destination while the command multiplies in place, so
      // this also covers the matrix being operand and result at once.
      ExpectMatrix(cam.CameraMatrix, expect, world ? "model axis" : "view axis");
    }
  }
  // Fine rotation: half a degree.
  TViewGeometry V;
  TCameraState cam;
  cam.FineStep = true;
  ApplyCameraCommand(cam, V, caRotXPlus);
  ExpectMatrix(cam.CameraMatrix, ElementaryRotation(3, a / 10), "fine");
}

TEST(CameraCommands, ResetRestoresCameraGridAndAxes) {
  // The starting values differ from the reset ones, so a member that reset forgot would show up.
  TViewGeometry V;
  V.Target = TVector3{1, 2, 3};
  TCameraState cam;
  cam.CameraMatrix = ElementaryRotation(2, 1);
  cam.CharacteristicSize = 4;
  cam.GridStep = 0.1;
  cam.AxisLengths = {1, 2, 5};
  ApplyCameraCommand(cam, V, caReset);
  ExpectMatrix(cam.CameraMatrix, TViewGeometry::IdentityMatrix(), "reset");
  // Half of the characteristic size 4, not the default step of 0.5.
  EXPECT_EQ(cam.GridStep, 2);
  EXPECT_EQ(cam.AxisLengths, (std::array<double, 3>{3, 3, 3}));
  EXPECT_EQ(VecLength(V.Target), 0);
}

// Hand-written camera matrices and the model direction each view looks along.
TEST(CameraCommands, StandardViews) {
  // Sine and cosine of 30 degrees, the angle of both turns of view 7.
  const double s = 0.5, c = std::sqrt(3.0) / 2;
  const struct {
    int32_t tag;
    TMatrix3 m;
    TVector3 look;  // model axes
  } cases[] = {
      {1, M({1, 0, 0, 0, 1, 0, 0, 0, 1}), {-1, 0, 0}},
      {2, M({-1, 0, 0, 0, 1, 0, 0, 0, -1}), {1, 0, 0}},
      {3, M({0, 0, 1, 0, 1, 0, -1, 0, 0}), {0, -1, 0}},
      {4, M({0, 0, -1, 0, 1, 0, 1, 0, 0}), {0, 1, 0}},
      {5, M({1, 0, 0, 0, 0, 1, 0, -1, 0}), {0, 0, -1}},
      {6, M({1, 0, 0, 0, 0, -1, 0, 1, 0}), {0, 0, 1}},
      {7, M({c, s * s, -s * c, 0, c, s, s, -s * c, c * c}), {-c * c, s * c, -s}},
  };
  for (const auto& t : cases) {
    const TMatrix3 R = StandardViewMatrix(t.tag);
    ExpectMatrix(R, t.m, "view matrix");
    TVector3 d, look;
    // The camera looks along its own -z. The view matrix takes that to the scene and the
    // transposed scene frame takes it on to model axes: for view 3, (0, 0, -1) becomes (-1, 0, 0)
    // and then (0, -1, 0).
    MatVecMulTo(d, R, TVector3{0, 0, -1});
    MatVecMulTo(look, SceneFrameMatrix(), d, true);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(look[i], t.look[i], 1e-12) << "view " << t.tag;
  }
}

TEST(CameraCommands, GridLinesOddWithCentreLineToOrigin) {
  for (int32_t plane : {1, 2, 3}) {
    for (bool axes : {false, true}) {
      const auto lines = GridLines(plane, 0.5, 1, {3, 2, 1}, axes);
      ASSERT_FALSE(lines.empty());
      // Plane 1 spans X 3 and Y 2; plane 2 Z 1 and Y 2; plane 3 X 3 and Z 1.
      const int32_t n1 = plane == 2 ? 5 : 13;
      // n1 counts the lines of the first loop and n2 those of the second. Length 3 at step 0.5
      // gives 2 * 3 / 0.5 + 1 = 13, length 2 gives 9 and length 1 gives 5.
      const int32_t n2 = plane == 3 ? 5 : 9;
      EXPECT_EQ(int32_t(lines.size()), n1 + n2) << plane;
      EXPECT_EQ(n1 % 2, 1);
      // Every line lies in its plane; centre lines end at the origin with axes.
      const int32_t normal = plane == 1 ? 2 : plane == 2 ? 0 : 1;
      int centreAtOrigin = 0;
      for (const auto& l : lines) {
        EXPECT_NEAR(l.A[normal], 0, 1e-12);
        EXPECT_NEAR(l.B[normal], 0, 1e-12);
        // Checking B is enough, because a shortened line is always added with its origin end
        // second.
        if (VecLength(l.B) < 1e-12) ++centreAtOrigin;
      }
      // One centre line from each of the two directions; without axes they run on to the far edge.
      EXPECT_EQ(centreAtOrigin, axes ? 2 : 0) << plane;
    }
  }
  // A step not above 0 becomes half the size.
  EXPECT_EQ(GridLines(1, 0, 2, {3, 3, 3}, false).size(),
            GridLines(1, 1, 2, {3, 3, 3}, false).size());
  // Plane numbers start at 1, so 0 yields no lines even though step and size are valid.
  EXPECT_TRUE(GridLines(0, 0.5, 1, {3, 3, 3}, true).empty());
}
