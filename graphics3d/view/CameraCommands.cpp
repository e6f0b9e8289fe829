/*
 * Turns numeric commands into changes of the camera matrix, target and orthographic half width,
 * and builds the standard camera matrices and the grid lines. Each command takes its step from the
 * current state, so shifts and zooms scale with what is visible. Grid lines are laid out flat in
 * units of the characteristic size, then turned into their plane.
 */
#include "graphics3d/view/CameraCommands.h"

#include <cmath>
#include <numbers>

bool ApplyCameraCommand(TCameraState& Cam, TViewGeometry& View, int32_t Command) {
  const double c = Cam.FineStep ? 0.1 : 1;
  // With the defaults both modes step 0.2: 2 / 100 * 10 in perspective, 2 * 0.1 in orthographic.
  const double d = View.Projection == prPerspective
                       ? Cam.PercentMove * c / 100 * (View.Distance + View.Target.z)
                       : c * View.OrthoHalfWidth * 0.1;
  const double a = 5 * c * std::numbers::pi / 180;
  // Axis numbers are scene axes. The scene frame puts model X on scene z, so the X commands pass
  // 3, Y passes 1 and Z passes 2.
  auto rotate = [&](int32_t Axis, double Angle) {
    const TMatrix3 E = ElementaryRotation(Axis, Angle);
    if (Cam.WorldAxisRotation)
      MatProductTo(Cam.CameraMatrix, E, Cam.CameraMatrix);
    else
      MatProductTo(Cam.CameraMatrix, Cam.CameraMatrix, E);
  };
  switch (Command) {
    case caLeft:
      View.Target.x += d;
      break;
    case caRight:
      View.Target.x -= d;
      break;
    case caUp:
      View.Target.y -= d;
      break;
    case caDown:
      View.Target.y += d;
      break;
    case caZoomIn:
    case caZoomOut: {
      const bool in = Command == caZoomIn;
      if (View.Projection == prPerspective) {
        // The step is a share of the remaining distance: at 2 percent, zooming in goes from 10 to
        // 9.4, then to 8.836.
        View.Target.z += in ? -3 * d : 3 * d;
        return false;
      }
      View.OrthoHalfWidth *= in ? (Cam.FineStep ? 0.98 : 0.9) : (Cam.FineStep ? 1.02 : 1.1);
      // OrthoHalfHeight depends on the width just changed, so the caller has to refresh the
      // projection.
      return true;
    }
    case caRotXPlus:
      rotate(3, a);
      break;
    case caRotXMinus:
      rotate(3, -a);
      break;
    case caRotYPlus:
      rotate(1, a);
      break;
    case caRotYMinus:
      rotate(1, -a);
      break;
    case caRotZPlus:
      rotate(2, a);
      break;
    case caRotZMinus:
      rotate(2, -a);
      break;
    case caReset:
      MatIdentity(Cam.CameraMatrix);
      Cam.GridStep = Cam.CharacteristicSize / 2;
      Cam.AxisLengths = {3, 3, 3};
      View.Target = TVector3{};
      break;
    default:
      break;
  }
  return false;
}

TMatrix3 StandardViewMatrix(int32_t Tag) {
  const double pi = std::numbers::pi;
  TMatrix3 M = TViewGeometry::IdentityMatrix();
  // Multiplies on the left, so a later turn acts after the earlier ones. The final transpose
  // inverts the whole product, which makes a turn of the scene into one of the camera.
  auto turn = [&](int32_t Axis, double Angle) {
    MatProductTo(M, ElementaryRotation(Axis, Angle), M);
  };
  switch (Tag) {
    case 2:
      turn(2, pi);
      break;
    case 3:
      turn(2, -pi / 2);
      break;
    case 4:
      turn(2, pi / 2);
      break;
    case 5:
      turn(1, pi / 2);
      break;
    case 6:
      turn(1, -pi / 2);
      break;
    case 7:
      turn(2, pi / 6);
      turn(1, pi / 6);
      break;
    default:
      break;
  }
  return MatTransposeTo(M, M);
}

std::vector<TGridLine> GridLines(int32_t Plane, double Step, double Size,
                                 const std::array<double, 3>& AxisLengths, bool ShowAxes) {
  std::vector<TGridLine> lines;
  if (Plane < 1 || Plane > 3 || Size <= 0) return lines;
  const double g = Step > 0 ? Step : Size / 2;
  const double S = Size;
  // Rounds to whole steps: L 1.1, size 1 and step 0.5 give 2 steps, so 1.0.
  auto half = [&](double L) { return g * std::nearbyint(L * S / g) / S; };
  const double L1 = AxisLengths[0], L2 = AxisLengths[1], L3 = AxisLengths[2];
  double u = 0, t = 0;
  if (Plane == 1) u = half(L1), t = half(L2);
  if (Plane == 2) u = half(L3), t = half(L2);
  if (Plane == 3) u = half(L1), t = half(L3);
  // The grid is drawn in a plane (x, y) and then turned into its place:
  // plane 2 about model Y by 90 degrees, plane 3 about model X by 90 degrees.
  TMatrix3 turn = TViewGeometry::IdentityMatrix();
  if (Plane == 2) turn = ElementaryRotation(2, std::numbers::pi / 2);
  if (Plane == 3) turn = ElementaryRotation(1, std::numbers::pi / 2);
  auto add = [&](double x1, double y1, double x2, double y2) {
    TGridLine l;
    MatVecMulTo(l.A, turn, TVector3{x1, y1, 0});
    MatVecMulTo(l.B, turn, TVector3{x2, y2, 0});
    lines.push_back(l);
  };
  // u holds whole steps, so the count is odd and one line passes through the centre: u 3, size 1
  // and step 0.5 give 13.
  int32_t n = int32_t(std::nearbyint(2 * u * S / g)) + 1;
  if (n % 2 == 0) ++n;
  for (int32_t i = 0; i < n; ++i) {
    const double x = i * g / S - u;
    const bool centre = std::fabs(x) < 1e-7 && ShowAxes;  // the axis covers the rest
    add(x, -t, x, centre ? 0 : t);
  }
  int32_t m = int32_t(std::nearbyint(2 * t * S / g)) + 1;
  if (m % 2 == 0) ++m;
  for (int32_t j = 0; j < m; ++j) {
    const double y = j * g / S - t;
    const bool centre = std::fabs(y) < g / S / 100 && ShowAxes;
    // The plane 2 turn takes local +x to model -Z, so the ends are swapped to keep the negative
    // half of the centre line, as in the other planes.
    if (Plane == 2)
      add(u, y, centre ? 0 : -u, y);
    else
      add(-u, y, centre ? 0 : u, y);
  }
  return lines;
}
