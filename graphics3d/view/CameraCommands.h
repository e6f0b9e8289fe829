#pragma once
// Camera commands of the 3D windows on plain matrices: shifts, zoom,
// rotations, reset, standard views and the grid lines of a grid plane.

#include "graphics3d/view/ViewGeometry.h"

#include <array>
#include <vector>

enum : int32_t {
  caLeft = 1,
  caRight = 2,
  caUp = 3,
  caDown = 4,
  caZoomIn = 5,
  caZoomOut = 6,
  caRotXPlus = 7,
  caRotXMinus = 8,
  caRotYPlus = 9,
  caRotYMinus = 10,
  caRotZPlus = 11,
  caRotZMinus = 12,
  caReset = 20,
};

// The window's part of the camera state.
struct TCameraState {
  TMatrix3 CameraMatrix = TViewGeometry::IdentityMatrix();
  bool FineStep = false;           // steps are one tenth
  bool WorldAxisRotation = false;  // rotations about the model axes
  double CharacteristicSize = 1;
  double GridStep = 0.5;
  std::array<double, 3> AxisLengths{3, 3, 3};
  int32_t PercentMove = 2;  // shift step in percent of the eye distance
};

// Runs one camera command on the window's state and its view's projection
// state; true when the projection must be re-applied.
bool ApplyCameraCommand(TCameraState& Cam, TViewGeometry& View, int32_t Command);

// The camera matrix of standard view Tag: 1 front, 2 back, 3 right, 4 left,
// 5 top, 6 bottom, 7 general view; any other tag the front view.
TMatrix3 StandardViewMatrix(int32_t Tag);

// One grid or axis line in model axes, scene units.
struct TGridLine {
  TVector3 A, B;
};

// The lines of grid plane Plane (1 X-Y, 2 Y-Z, 3 Z-X; others none) with step
// Step (not above 0: half the size), axis lengths in sizes, centre lines
// ending at the origin when ShowAxes. Coordinates in model axes.
std::vector<TGridLine> GridLines(int32_t Plane, double Step, double Size,
                                 const std::array<double, 3>& AxisLengths, bool ShowAxes);
