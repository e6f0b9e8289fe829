#pragma once
// Projection and camera state of a 3D view and the arithmetic on it that needs
// no GL: the scene frame, rays under pixels, back-projection of feedback
// vertices and the hit tests of feedback primitives.

#include "foundation/Vectors.h"

#include <array>
#include <cstdint>

// Maps a model vector (x, y, z) to the scene vector (y, z, x): model X towards
// the viewer of the initial camera, model Y to the right, model Z up.
const TMatrix3& SceneFrameMatrix();

enum : uint8_t { prOrthographic = 0, prPerspective = 1 };

// Floats per vertex of the 4D colour-and-texture feedback type.
constexpr int32_t FeedbackVertexSize = 12;

struct TViewGeometry {
  double FieldOfView = 30;  // degrees, vertical
  uint8_t Projection = prPerspective;
  double Distance = 10;
  double NearPlane = 0.1, FarPlane = 1000;
  double Aspect = 1;
  double OrthoHalfWidth = 2, OrthoHalfHeight = 2;
  TVector3 Target{};  // in the rotated camera frame
  TMatrix3 CameraRotation = IdentityMatrix();
  std::array<int32_t, 4> Viewport{0, 0, 1, 1};  // X, Y (from the bottom), W, H
  // The owner's scale: scene point = (model point - SceneOrigin) / size.
  double CharacteristicSize = 1;
  TVector3 SceneOrigin{};

  static TMatrix3 IdentityMatrix();

  // Stores the mode and resets the target, distance, clipping planes (and in
  // orthographic the half width and aspect) to the mode's defaults.
  void SetProjectionMode(uint8_t Mode);
  // Aspect from the viewport (when its height is positive) and the derived
  // orthographic half height.
  void UpdateProjectionSizes();

  // The ray under the pixel (X, Y from the top left of the viewport): in
  // perspective both in model axes, scene units; in orthographic the
  // direction in model axes and the origin left in the rotated camera frame.
  void ScreenToRay(double X, double Y, TVector3& Origin, TVector3& Direction) const;
  // The same ray fully in model coordinates (origin in model units).
  void ModelRay(double X, double Y, TVector3& Origin, TVector3& Direction) const;
  // Model point of a feedback vertex: X, Y window coordinates (Y from the
  // bottom), Depth = window z times w.
  TVector3 FeedbackToWorld(double X, double Y, double Depth) const;
  // Model point from a point of the camera frame (before the target shift).
  TVector3 CameraToModel(const TVector3& P) const;
};

// Hit tests of one feedback primitive against the pick pixel (X, Y); a hit
// delivers its model point in P. Vertices are FeedbackVertexSize floats each.
bool HitFeedbackPolygon(const TViewGeometry& View, int32_t Count, const float* Vertices, double X,
                        double Y, TVector3& P);
bool HitFeedbackSegment(const TViewGeometry& View, const float* Vertices, TVector3& P, double X,
                        double Y);
// A point (or an icon's raster position) within 6 pixels: P is its model
// point, PixelDistance its distance from the pick pixel.
bool HitFeedbackPoint(const TViewGeometry& View, const float* Vertex, TVector3& P, double X,
                      double Y, double* PixelDistance = nullptr);
