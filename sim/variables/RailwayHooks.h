// What the variables read of a railway vehicle: whether the open model has
// one, its wheelsets with their contact kind, two-sided quantities and wheel
// states, and the kinematics of a body relative to the track. The railway
// vehicle installs the record; until then every answer is "no railway
// vehicle" (no wheelsets, zero values).
#pragma once

#include <cstdint>
#include <functional>

class TVariableInfo;

// The number of doubles of one wheel-state record (one wheelset, one side).
constexpr int32_t WheelStateSize = 60;

struct TRailwayHooks {
  // The program's railway vehicle object exists.
  std::function<bool()> VehiclePresent;
  // The number of wheelsets of the vehicle.
  std::function<int32_t()> WheelCount;
  // The contact kind of wheelset Wheelset (from 0).
  std::function<int32_t(int32_t Wheelset)> WheelContactKind;
  // Side Side (0 left, 1 right) of two-sided quantity array Quantity (0..3)
  // of wheelset Wheelset (from 0).
  std::function<double(int32_t Wheelset, int32_t Quantity, int32_t Side)> WheelSideQuantity;
  // The wheel-state record of wheelset Wheelset (from 0) and side Side:
  // WheelStateSize doubles, or null when there is none.
  std::function<const double*(int32_t Wheelset, int32_t Side)> WheelState;
  // The internal-slip flag of that record.
  std::function<bool(int32_t Wheelset, int32_t Side)> InternalSlip;
  // The value of a track-relative variable (kinematics of a body relative to
  // the track) at the current state.
  std::function<double(const TVariableInfo& Info)> TrackRelativeValue;
  // The vehicle's speed (the path travelled per second of model time).
  std::function<double()> Speed;
};

// Installs the railway vehicle's answers; returns the record installed
// before. An empty member keeps its "no railway vehicle" answer.
TRailwayHooks SetRailwayHooks(TRailwayHooks Hooks);

// The answers, "no railway vehicle" where nothing is installed: false, 0
// wheelsets, contact kind 0, zero values, a null record.
bool RailVehiclePresent();
int32_t RailWheelCount();
int32_t RailWheelContactKind(int32_t Wheelset);
double RailWheelSideQuantity(int32_t Wheelset, int32_t Quantity, int32_t Side);
const double* RailWheelState(int32_t Wheelset, int32_t Side);
bool RailInternalSlip(int32_t Wheelset, int32_t Side);
double RailTrackRelativeValue(const TVariableInfo& Info);
// The vehicle's speed, 0 without a vehicle.
double RailVehicleSpeed();
