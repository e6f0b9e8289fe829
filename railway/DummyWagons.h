// Dummy wagons: bodies of the model that stand in for the rest of a train.
// They have no wheels: stiff springs and dampers keep them on the track's
// centre line, and they run against the resistance of a wagon of their
// mass, plus the curve resistance in circular curves.
#pragma once

#include <array>
#include <cstdint>

// Running resistance in N/kN of a wagon of Mass kg at Speed m/s: type 0
// (passenger, four axles) or 1 (freight); false for another type, which
// has no resistance.
bool DummyRunningResistance(int32_t Type, double Mass, double Speed, double& W);

// The state of a dummy wagon and the track at its path coordinate.
struct TDummyWagonState {
  double Mass = 0;
  std::array<double, 3> Position{}, Velocity{}, Omega{};  // global axes
  std::array<double, 9> A{1, 0, 0, 0, 1, 0, 0, 0, 1};     // body axes from global
  double VerticalCoord = 0;                               // the value of its vertical coordinate
  // Track: centre-line point, heading, cant height and angle, curve radius
  // (0: no circular curve, no curve resistance).
  std::array<double, 3> TrackPoint{};
  double Heading = 0, Cant = 0, CantAngle = 0, CurveRadius = 0;
};

struct TDummyWagonLoads {
  std::array<double, 3> Force{}, Moment{};  // global axes
  double Resistance = 0;                    // N/kN, curve resistance included
  bool Resisting = false;
};

// Force and moment on a dummy wagon of Type with the resistance Factor.
TDummyWagonLoads DummyWagonLoads(const TDummyWagonState& S, int32_t Type, double Factor);
