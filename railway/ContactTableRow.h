// One row of a profile contact table: the contact coordinates on the wheel
// and on the rail profile as functions of the lateral shift of the wheel,
// before and after the jump of the contact to the flange, for one roll.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

// A contact coordinate over the shift: a polynomial (TableMode 0) or the
// samples themselves, 0.001 apart downwards from the first shift (1).
struct TContactFit {
  int32_t TableMode = 0;
  std::array<double, 12> Coefficients{};
  std::vector<float> Samples;
  int32_t Count = 0;
  int32_t Degree = 0;
};

struct TContactTableRow {
  double ShiftStep = 0;
  float Roll = 0;
  TContactFit WheelFitBefore, RailFitBefore, WheelFitAfter, RailFitAfter;
  float StartShift = 0;
  float FirstAfterShift = 0;
  float FlangeShift = 0;
  float WheelBefore = 0, WheelAtFlange = 0, RailBefore = 0, RailAtFlange = 0;
  float FlangeValue = 0;
  bool HasFlange = false;
};
