// The force elements of the open model as the inspector lists them, and
// their "enabled" and "stiff" switches by full name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TSimForce;

// One line of the inspector's force lists: a subsystem header (its model
// object's full name in upper case, Element null) or a force element (the
// full name of its model element).
struct TForceEntry {
  std::string Name;
  TSimForce* Element = nullptr;
};

// Every force element of every simulation subsystem, each subsystem's
// elements after its header, in subsystem and element order.
std::vector<TForceEntry> CollectForceEntries();

// Switch 0 (Enabled) or 1 (Stiff) := Value for every force element whose
// full name equals Name (both trimmed, without regard to case). The
// run-configuration reader switches forces off with Value false. Returns the
// number of elements changed.
int32_t SetForceOption(const std::string& Name, int32_t Option, bool Value = false);
