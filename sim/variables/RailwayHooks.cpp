/*
 * Keeps one process-wide record of callbacks and answers questions about the railway vehicle
 * through it, with a neutral value where a callback is empty or an index is out of range. The
 * per-wheelset answers take their upper bound from RailWheelCount, which is 0 without a vehicle,
 * so they need no presence test of their own. Nothing is cached: the installed callbacks are asked
 * again on each call.
 */
#include "sim/variables/RailwayHooks.h"

#include <utility>

namespace {
// Built on the first call, so static initialisers of other units can already use it.
TRailwayHooks& Hooks() {
  static TRailwayHooks H;
  return H;
}
}  // namespace

// The old record is moved out to the caller, who can pass it back to restore it.
TRailwayHooks SetRailwayHooks(TRailwayHooks New) { return std::exchange(Hooks(), std::move(New)); }

bool RailVehiclePresent() { return Hooks().VehiclePresent && Hooks().VehiclePresent(); }

int32_t RailWheelCount() {
  return RailVehiclePresent() && Hooks().WheelCount ? Hooks().WheelCount() : 0;
}

int32_t RailWheelContactKind(int32_t Wheelset) {
  if (Wheelset < 0 || Wheelset >= RailWheelCount() || !Hooks().WheelContactKind) return 0;
  return Hooks().WheelContactKind(Wheelset);
}

double RailWheelSideQuantity(int32_t Wheelset, int32_t Quantity, int32_t Side) {
  if (Wheelset < 0 || Wheelset >= RailWheelCount() || Quantity < 0 || Quantity > 3 || Side < 0 ||
      Side > 1 || !Hooks().WheelSideQuantity)
    return 0;
  return Hooks().WheelSideQuantity(Wheelset, Quantity, Side);
}

const double* RailWheelState(int32_t Wheelset, int32_t Side) {
  if (Wheelset < 0 || Wheelset >= RailWheelCount() || Side < 0 || Side > 1 || !Hooks().WheelState)
    return nullptr;
  return Hooks().WheelState(Wheelset, Side);
}

bool RailInternalSlip(int32_t Wheelset, int32_t Side) {
  if (Wheelset < 0 || Wheelset >= RailWheelCount() || Side < 0 || Side > 1 || !Hooks().InternalSlip)
    return false;
  return Hooks().InternalSlip(Wheelset, Side);
}

double RailTrackRelativeValue(const TVariableInfo& Info) {
  return RailVehiclePresent() && Hooks().TrackRelativeValue ? Hooks().TrackRelativeValue(Info)
                                                            : 0.0;
}

double RailVehicleSpeed() { return RailVehiclePresent() && Hooks().Speed ? Hooks().Speed() : 0.0; }
