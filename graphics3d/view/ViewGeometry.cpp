/*
 * Converts between window pixels, the camera frame and model coordinates, and tests feedback
 * primitives against a pick pixel. A hit test works in window coordinates, derives a depth for the
 * hit and passes it to FeedbackToWorld, which rebuilds the camera-frame point and hands it to
 * CameraToModel. Rays take the opposite start, from a pixel and the projection state alone. The
 * results depend on the viewport and on sizes that UpdateProjectionSizes derives, so that call has
 * to follow a change of either.
 */
#include "graphics3d/view/ViewGeometry.h"

#include "graphics3d/elements/ElementMath.h"

#include <cmath>
#include <numbers>

namespace {

// The right factor acts first: model X goes to -y and then to scene z. As the result is a
// rotation, its transpose leads from scene back to model.
TMatrix3 MakeSceneFrame() {
  TMatrix3 R;
  MatProductTo(R, ElementaryRotation(1, -std::numbers::pi / 2),
               ElementaryRotation(3, -std::numbers::pi / 2));
  return R;
}

using ElementMath::MulMTV;
using ElementMath::MulMV;

// Solves the 3x3 system A x = b by elimination with partial pivoting; false
// when a pivot vanishes.
bool Solve3(double A[3][3], double b[3], double x[3]) {
  // Works in place, so A and b are destroyed; x is written only once all three pivots have passed.
  for (int k = 0; k < 3; ++k) {
    int p = k;
    for (int i = k + 1; i < 3; ++i)
      if (std::fabs(A[i][k]) > std::fabs(A[p][k])) p = i;
    if (std::fabs(A[p][k]) < 1e-12) return false;
    if (p != k) {
      for (int j = 0; j < 3; ++j) std::swap(A[k][j], A[p][j]);
      std::swap(b[k], b[p]);
    }
    for (int i = k + 1; i < 3; ++i) {
      const double f = A[i][k] / A[k][k];
      for (int j = k; j < 3; ++j) A[i][j] -= f * A[k][j];
      b[i] -= f * b[k];
    }
  }
  for (int i = 2; i >= 0; --i) {
    double s = b[i];
    for (int j = i + 1; j < 3; ++j) s -= A[i][j] * x[j];
    x[i] = s / A[i][i];
  }
  return true;
}

// A vertex starts with x, y, z, w. In perspective, z times w is linear in eye distance, which
// FeedbackToWorld inverts.
double Depth(const float* v) { return double(v[2]) * double(v[3]); }

}  // namespace

const TMatrix3& SceneFrameMatrix() {
  static const TMatrix3 M = MakeSceneFrame();
  return M;
}

TMatrix3 TViewGeometry::IdentityMatrix() {
  TMatrix3 I;
  return MatIdentity(I);
}

// CameraRotation is kept. OrthoHalfHeight is not set here either, so UpdateProjectionSizes has to
// run afterwards.
void TViewGeometry::SetProjectionMode(uint8_t Mode) {
  Projection = Mode;
  Target = TVector3{};
  if (Mode == prOrthographic) {
    FarPlane = 1000;
    NearPlane = -1000;
    OrthoHalfWidth = 2;
    Distance = 0;
    Aspect = 1;
  } else if (Mode == prPerspective) {
    Distance = 10;
    NearPlane = 0.1;
    FarPlane = 1000;
  }
}

void TViewGeometry::UpdateProjectionSizes() {
  // A zero width or height keeps the old value instead of dividing by it. A viewport of 800 by 400
  // with half width 2 gives aspect 2 and half height 1.
  const double W = Viewport[2], H = Viewport[3];
  if (H > 0) Aspect = W / H;
  if (W > 0) OrthoHalfHeight = H * OrthoHalfWidth / W;
}

void TViewGeometry::ScreenToRay(double X, double Y, TVector3& Origin, TVector3& Direction) const {
  const double X0 = Viewport[0], W = Viewport[2], H = Viewport[3];
  const TMatrix3& S = SceneFrameMatrix();
  if (Projection == prPerspective) {
    const double t = std::tan(FieldOfView / 2 * std::numbers::pi / 180);
    // With z at -1 and no normalising, the ray parameter counts depth along the view axis. Y is
    // negated because pixels count downwards here.
    const TVector3 d{t * (X - (X0 + W / 2)) / (W / 2) * Aspect, t * (-(Y - H / 2)) / (H / 2), -1};
    TVector3 o{NearPlane * d.x, NearPlane * d.y, NearPlane * d.z};
    o.z += Distance;
    Direction = MulMTV(S, MulMV(CameraRotation, d));
    Origin = MulMTV(S, MulMV(CameraRotation, VecSum(o, Target)));
  } else {
    Direction = MulMTV(S, MulMV(CameraRotation, TVector3{0, 0, -1}));
    Origin = TVector3{(X - (X0 + W / 2)) / (W / 2) * OrthoHalfWidth,
                      -(Y - H / 2) / (H / 2) * OrthoHalfHeight, std::fabs(NearPlane)};
    VecAdd(Origin, Target);
  }
}

void TViewGeometry::ModelRay(double X, double Y, TVector3& Origin, TVector3& Direction) const {
  ScreenToRay(X, Y, Origin, Direction);
  // ScreenToRay has already turned the perspective origin; a second turn would misplace it.
  if (Projection != prPerspective)
    Origin = MulMTV(SceneFrameMatrix(), MulMV(CameraRotation, Origin));
  Origin = VecSum(VecScaled(Origin, CharacteristicSize), SceneOrigin);
}

TVector3 TViewGeometry::CameraToModel(const TVector3& P) const {
  // Target is given in the rotated camera frame, so it must be added before the rotation.
  const TVector3 s = MulMTV(SceneFrameMatrix(), MulMV(CameraRotation, VecSum(P, Target)));
  return VecSum(VecScaled(s, CharacteristicSize), SceneOrigin);
}

TVector3 TViewGeometry::FeedbackToWorld(double X, double Y, double Depth) const {
  const double X0 = Viewport[0], W = Viewport[2], H = Viewport[3];
  TVector3 P;
  if (Projection == prPerspective) {
    const double t = std::tan(FieldOfView / 2 * std::numbers::pi / 180);
    // With planes 0.1 and 1000, depth 0 gives s = 0.1 and depth 1000 gives s = 1000.
    const double s = NearPlane + (FarPlane - NearPlane) * Depth / FarPlane;
    P = TVector3{t * (X - (X0 + W / 2)) / (W / 2) * Aspect * s, t * (Y - H / 2) / (H / 2) * s, -s};
    P.z += Distance;
  } else {
    // Feedback Y counts from the bottom in both projections.
    P = TVector3{(X - (X0 + W / 2)) / (W / 2) * OrthoHalfWidth,
                 (Y - H / 2) / (H / 2) * OrthoHalfHeight,
                 -(FarPlane - NearPlane) * Depth - NearPlane + Distance};
  }
  // In orthographic with planes -1000 and 1000 and Distance 0, depth 0.4 has become z = -800 +
  // 1000 = 200.
  return CameraToModel(P);
}

bool HitFeedbackPolygon(const TViewGeometry& View, int32_t Count, const float* Vertices, double X,
                        double Y, TVector3& P) {
  if (Count < 3) return false;
  int crossings = 0;
  for (int32_t i = 0; i < Count; ++i) {
    const float* a = Vertices + i * FeedbackVertexSize;
    const float* b = Vertices + ((i + 1) % Count) * FeedbackVertexSize;
    const double xa = a[0], ya = a[1], xb = b[0], yb = b[1];
    // X equal to an end point's x counts as left of that end point.
    if ((xa >= X) == (xb >= X)) continue;
    // Only edges that straddle X get here, so xb - xa is not zero. Crossings above Y are counted,
    // and an odd number means inside: a square from 0 to 10 picked at (5, 5) counts just its top
    // edge.
    const double yAt = ya + (X - xa) * (yb - ya) / (xb - xa);
    if (yAt > Y) ++crossings;
  }
  if (crossings % 2 == 0) return false;
  P = TVector3{};
  double A[3][3], b[3], abc[3];
  for (int k = 0; k < 3; ++k) {
    const float* v = Vertices + k * FeedbackVertexSize;
    A[k][0] = v[0];
    A[k][1] = v[1];
    A[k][2] = 1;
    b[k] = Depth(v);
  }
  // Fits depth as a plane over the first three vertices. If they are collinear on screen, P stays
  // the zero vector and the hit still counts.
  if (Solve3(A, b, abc)) P = View.FeedbackToWorld(X, Y, abc[0] * X + abc[1] * Y + abc[2]);
  return true;
}

bool HitFeedbackSegment(const TViewGeometry& View, const float* Vertices, TVector3& P, double X,
                        double Y) {
  const float* a = Vertices;
  const float* b = Vertices + FeedbackVertexSize;
  const double x1 = a[0], y1 = a[1], x2 = b[0], y2 = b[1];
  const double dx = x2 - x1, dy = y2 - y1;
  const double len2 = dx * dx + dy * dy;
  if (len2 == 0) return false;
  const double len = std::sqrt(len2);
  // The cross product over the length is the pixel distance to the endless line; the ends are
  // checked below.
  if (std::fabs((X - x1) * dy - (Y - y1) * dx) / len > 2) return false;
  const double s = ((X - x1) * dx + (Y - y1) * dy) / len2;
  const double fx = x1 + s * dx, fy = y1 + s * dy;
  const bool inside = fx >= std::min(x1, x2) && fx <= std::max(x1, x2) && fy >= std::min(y1, y2) &&
                      fy <= std::max(y1, y2);
  if (!inside) {
    const double d1 = std::hypot(X - x1, Y - y1), d2 = std::hypot(X - x2, Y - y2);
    if (std::min(d1, d2) > 2) return false;
  }
  double u = 0.5;
  if (std::fabs(dx) > std::fabs(dy))
    u = (fx - x1) / dx;
  else if (std::fabs(dy) > std::fabs(dx))
    u = (fy - y1) / dy;
  const double depth = Depth(a) + u * (Depth(b) - Depth(a));
  // Uses the pick pixel itself, not the foot of the perpendicular on the segment.
  P = View.FeedbackToWorld(X, Y, depth);
  return true;
}

bool HitFeedbackPoint(const TViewGeometry& View, const float* Vertex, TVector3& P, double X,
                      double Y, double* PixelDistance) {
  const double dist = std::hypot(double(Vertex[0]) - X, double(Vertex[1]) - Y);
  // On a miss P and PixelDistance keep their old values.
  if (dist > 6) return false;
  // The point's own place: an icon stands for the point it marks, never for
  // the eye the pick looks from.
  P = View.FeedbackToWorld(Vertex[0], Vertex[1], Depth(Vertex));
  if (PixelDistance != nullptr) *PixelDistance = dist;
  return true;
}
