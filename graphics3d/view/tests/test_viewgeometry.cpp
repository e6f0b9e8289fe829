// Projection arithmetic of the view checked against a forward projection
// written from the GL matrix definitions (gluPerspective, glOrtho, viewport).
#include "graphics3d/view/ViewGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

struct TWin {
  double x, y, depth;  // window x, y from the bottom, z times w
};

TVector3 MV(const TMatrix3& M, const TVector3& v, bool T = false) {
  TVector3 r;
  return MatVecMulTo(r, M, v, T);
}

// Model point -> window coordinates, as GL computes them for the view's state.
TWin Project(const TViewGeometry& V, const TVector3& m) {
  TVector3 s = VecScaled(VecDiff(m, V.SceneOrigin), 1 / V.CharacteristicSize);
  s = MV(SceneFrameMatrix(), s);
  TVector3 e = MV(V.CameraRotation, s, true);
  e = VecDiff(e, V.Target);
  e.z -= V.Distance;
  const double N = V.NearPlane, F = V.FarPlane;
  double xn, yn, zn, w;
  if (V.Projection == prPerspective) {
    const double f = 1 / std::tan(V.FieldOfView / 2 * std::numbers::pi / 180);
    w = -e.z;
    xn = f / V.Aspect * e.x / w;
    yn = f * e.y / w;
    zn = ((F + N) / (N - F) * e.z + 2 * F * N / (N - F)) / w;
  } else {
    w = 1;
    xn = e.x / V.OrthoHalfWidth;
    yn = e.y / V.OrthoHalfHeight;
    zn = -2 / (F - N) * e.z - (F + N) / (F - N);
  }
  const double W = V.Viewport[2], H = V.Viewport[3];
  return {V.Viewport[0] + (xn + 1) * W / 2, V.Viewport[1] + (yn + 1) * H / 2, (zn + 1) / 2 * w};
}

TViewGeometry TurnedView(uint8_t Mode) {
  TViewGeometry V;
  V.SetProjectionMode(Mode);
  V.Viewport = {0, 0, 640, 480};
  V.FieldOfView = 40;
  V.OrthoHalfWidth = 3;
  V.UpdateProjectionSizes();
  MatProductTo(V.CameraRotation, ElementaryRotation(2, 0.4), ElementaryRotation(1, -0.3));
  V.Target = TVector3{0.2, -0.1, Mode == prPerspective ? -2.0 : 0.0};
  V.CharacteristicSize = 2.5;
  V.SceneOrigin = TVector3{1, 2, -1};
  return V;
}

}  // namespace

TEST(ViewGeometry, SceneFrameMapsXyzToYzx) {
  const struct {
    TVector3 m, s;
  } cases[] = {{{1, 0, 0}, {0, 0, 1}},
               {{0, 1, 0}, {1, 0, 0}},
               {{0, 0, 1}, {0, 1, 0}},
               {{1, 2, 3}, {2, 3, 1}}};
  for (const auto& c : cases) {
    const TVector3 s = MV(SceneFrameMatrix(), c.m);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(s[i], c.s[i], 1e-15);
  }
}

TEST(ViewGeometry, ProjectionModeDefaults) {
  TViewGeometry V;
  V.Target = TVector3{1, 2, 3};
  V.SetProjectionMode(prOrthographic);
  EXPECT_EQ(V.Distance, 0);
  EXPECT_EQ(V.NearPlane, -1000);
  EXPECT_EQ(V.OrthoHalfWidth, 2);
  EXPECT_EQ(V.Target.z, 0);
  V.Target = TVector3{1, 2, 3};
  V.SetProjectionMode(prPerspective);
  EXPECT_EQ(V.Distance, 10);
  EXPECT_EQ(V.NearPlane, 0.1);
  EXPECT_EQ(V.FarPlane, 1000);
  EXPECT_EQ(V.Target.x, 0);
  V.Viewport = {0, 0, 400, 200};
  V.OrthoHalfWidth = 2;
  V.UpdateProjectionSizes();
  EXPECT_EQ(V.Aspect, 2);
  EXPECT_EQ(V.OrthoHalfHeight, 1);
}

// A model point projected forward and taken back through FeedbackToWorld and
// the ray under its pixel, in both projections with a turned camera.
TEST(ViewGeometry, BackProjectionRoundTrip) {
  const TVector3 points[] = {{1, 2, -1}, {1.7, 2.9, -0.2}, {-0.5, 3, 0.4}, {2.2, 1.1, -1.8}};
  for (uint8_t mode : {prOrthographic, prPerspective}) {
    const TViewGeometry V = TurnedView(mode);
    for (const TVector3& m : points) {
      const TWin w = Project(V, m);
      const TVector3 back = V.FeedbackToWorld(w.x, w.y, w.depth);
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], m[i], 1e-7) << int(mode);
      // The ray under the pixel (Y from the top) passes through the point.
      TVector3 o, d;
      V.ModelRay(w.x, V.Viewport[3] - w.y, o, d);
      const TVector3 u = VecUnit(d);
      const TVector3 om = VecDiff(m, o);
      const double off = VecLength(VecDiff(om, VecScaled(u, VecDot(om, u))));
      EXPECT_NEAR(off, 0, 1e-7) << int(mode);
      EXPECT_GT(VecDot(om, u), 0) << "point in front of the ray origin";
    }
  }
}

// The orthographic ray's origin stays in the rotated camera frame.
TEST(ViewGeometry, OrthographicRayInCameraFrame) {
  TViewGeometry V;
  V.SetProjectionMode(prOrthographic);
  V.Viewport = {0, 0, 400, 400};
  V.UpdateProjectionSizes();
  V.Target = TVector3{0.5, 0.25, 0};
  TVector3 o, d;
  V.ScreenToRay(300, 100, o, d);  // right half, upper half
  EXPECT_NEAR(o.x, 1 + 0.5, 1e-12);
  EXPECT_NEAR(o.y, 1 + 0.25, 1e-12);
  EXPECT_NEAR(o.z, 1000, 1e-12);
  // Looking along model -X.
  EXPECT_NEAR(d.x, -1, 1e-12);
  EXPECT_NEAR(d.y, 0, 1e-12);
  EXPECT_NEAR(d.z, 0, 1e-12);
}

namespace {
// Feedback vertices: x, y, z, w and eight colour and texture values.
void PutVertex(std::vector<float>& B, double x, double y, double z, double w = 1) {
  const float v[FeedbackVertexSize] = {float(x), float(y), float(z), float(w)};
  B.insert(B.end(), v, v + FeedbackVertexSize);
}
}  // namespace

TEST(ViewGeometry, HitPolygonCrossingAndDepth) {
  TViewGeometry V;
  V.SetProjectionMode(prOrthographic);
  V.Viewport = {0, 0, 10, 10};
  V.UpdateProjectionSizes();
  // A square 2..8 with a depth plane rising along x, and a concave L.
  std::vector<float> sq;
  PutVertex(sq, 2, 2, 0.4);
  PutVertex(sq, 8, 2, 0.7);
  PutVertex(sq, 8, 8, 0.7);
  PutVertex(sq, 2, 8, 0.4);
  std::vector<float> L;
  for (auto [x, y] : {std::pair{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}})
    PutVertex(L, x, y, 0.5);
  const struct {
    const std::vector<float>* poly;
    double x, y;
    bool hit;
  } cases[] = {{&sq, 5, 5, true},  {&sq, 1, 5, false}, {&sq, 5, 9, false},
               {&sq, 2, 5, false}, {&sq, 8, 5, true},  {&L, 2, 8, true},
               {&L, 8, 2, true},   {&L, 7, 7, false},  {&L, 11, 2, false}};
  for (const auto& c : cases) {
    TVector3 P{9, 9, 9};
    EXPECT_EQ(HitFeedbackPolygon(V, int32_t(c.poly->size() / FeedbackVertexSize), c.poly->data(),
                                 c.x, c.y, P),
              c.hit)
        << c.x << "," << c.y;
  }
  // The depth at (5, 5) is 0.55: orthographic eye z = 1000 - 2000 * 0.55.
  TVector3 P;
  ASSERT_TRUE(HitFeedbackPolygon(V, 4, sq.data(), 5, 5, P));
  const TVector3 expect = V.FeedbackToWorld(5, 5, 0.55);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(P[i], expect[i], 1e-4);
  EXPECT_NEAR(P.x, -100, 1e-3);  // model X is the eye z
  // Collinear first vertices: still a hit, the point stays zero.
  std::vector<float> flat;
  PutVertex(flat, 0, 0, 0.5);
  PutVertex(flat, 5, 0, 0.5);
  PutVertex(flat, 10, 0, 0.5);
  PutVertex(flat, 10, 10, 0.5);
  PutVertex(flat, 0, 10, 0.5);
  ASSERT_TRUE(HitFeedbackPolygon(V, 5, flat.data(), 5, 5, P));
  EXPECT_EQ(VecLength(P), 0);
}

TEST(ViewGeometry, HitSegmentAndPoint) {
  TViewGeometry V;
  V.SetProjectionMode(prOrthographic);
  V.Viewport = {0, 0, 10, 10};
  V.UpdateProjectionSizes();
  std::vector<float> seg;
  PutVertex(seg, 0, 4, 0.2);
  PutVertex(seg, 8, 4, 0.6);
  const struct {
    double x, y;
    bool hit;
    double depth;
  } cases[] = {{5, 5, true, 0.45},
               {5, 6.5, false, 0},
               {9.5, 4, true, 0.675},
               {10.5, 4, false, 0},
               {-1.5, 5, true, 0.125}};
  for (const auto& c : cases) {
    TVector3 P;
    ASSERT_EQ(HitFeedbackSegment(V, seg.data(), P, c.x, c.y), c.hit) << c.x << "," << c.y;
    if (c.hit) {
      EXPECT_NEAR(P.x, V.FeedbackToWorld(c.x, c.y, c.depth).x, 1e-3) << c.x;
    }
  }
  std::vector<float> dot;
  PutVertex(dot, 5, 5, 0.5);
  PutVertex(dot, 5, 5, 0.5);
  TVector3 P;
  EXPECT_FALSE(HitFeedbackSegment(V, dot.data(), P, 5, 5)) << "degenerate segment";

  std::vector<float> pt;
  PutVertex(pt, 8, 9, 0.5);  // 5 units from (5, 5)
  double Pixels = 0;
  ASSERT_TRUE(HitFeedbackPoint(V, pt.data(), P, 5, 5, &Pixels));
  EXPECT_NEAR(Pixels, 5, 1e-12);
  const TVector3 At = V.FeedbackToWorld(8, 9, 0.5);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(P[i], At[i], 1e-9) << i;
  EXPECT_FALSE(HitFeedbackPoint(V, pt.data(), P, 1, 1));
}
