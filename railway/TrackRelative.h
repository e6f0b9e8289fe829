// Motion of a body point relative to the track at the body's path
// coordinate: position, velocity, acceleration (optionally with the
// gravity share on the cant), orientation, angular velocity and angular
// acceleration in the track frame, or the track's roll.
#pragma once

#include <array>
#include <cstdint>

struct TTrackRelativeInput {
  // 0 position, 1 velocity, 2 acceleration, 3 orientation, 4 angular
  // velocity, 5 angular acceleration.
  int32_t Kind = 0;
  // 0 along the track, 1 across, 2 up; 3 the track's roll.
  int32_t Component = 0;
  bool Gravity = false;  // accelerations: add 9.81 times the track's roll across
  bool ZDown = false;    // y and z change sign
  // The body's initial longitudinal position.
  double InitialX = 0;
  // Of the point and the body, global axes; A the orientation (body axes
  // from global), A0 the one at zero coordinates.
  std::array<double, 3> Point{}, Velocity{}, Acceleration{}, Omega{}, Eps{};
  std::array<double, 9> A{1, 0, 0, 0, 1, 0, 0, 0, 1}, A0{1, 0, 0, 0, 1, 0, 0, 0, 1};
};

// The quantity at the open railway vehicle's travelled distance; 0 without
// a vehicle or a track.
double TrackRelativeQuantity(const TTrackRelativeInput& In);

// The track frame at path coordinate X for a point at global position G:
// the centre-line point T, its heading, the cant and the track's roll.
struct TTrackFrame {
  std::array<double, 3> Point{};
  double Heading = 0, Cant = 0, Roll = 0;
};
TTrackFrame ComputeTrackFrame(double X, double InitialX, const std::array<double, 3>& G);
