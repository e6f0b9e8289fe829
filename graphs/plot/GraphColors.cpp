/*
 * Answers colour questions by searching one fixed table. Both the image index and the automatic
 * cycle are positions in that table, so reordering its entries changes both.
 */
#include "graphs/plot/GraphColors.h"

#include <algorithm>

const std::array<TColor, 16> StandardColors = {
    RGBColor(0, 0, 0),       RGBColor(128, 0, 0),   RGBColor(0, 128, 0),   RGBColor(128, 128, 0),
    RGBColor(0, 0, 128),     RGBColor(128, 0, 128), RGBColor(0, 128, 128), RGBColor(128, 128, 128),
    RGBColor(192, 192, 192), RGBColor(255, 0, 0),   RGBColor(0, 255, 0),   RGBColor(255, 255, 0),
    RGBColor(0, 0, 255),     RGBColor(255, 0, 255), RGBColor(0, 255, 255), RGBColor(255, 255, 255)};

bool IsStandardColor(TColor Color) {
  return std::find(StandardColors.begin(), StandardColors.end(), Color) != StandardColors.end();
}

int32_t ColorToImageIndex(TColor Color) {
  // Black and an unknown colour both give 0; IsStandardColor tells them apart.
  auto It = std::find(StandardColors.begin(), StandardColors.end(), Color);
  return It == StandardColors.end() ? 0 : static_cast<int32_t>(It - StandardColors.begin());
}

TColor NextGraphColor(TColor Color) {
  // Positions in StandardColors: black, green, purple, blue, red, teal,
  // maroon, navy, gray, fuchsia, silver, lime, olive, aqua, yellow.
  static constexpr std::array<int32_t, 15> Cycle = {0, 2,  5, 12, 9, 6,  1, 4,
                                                    7, 13, 8, 10, 3, 14, 11};
  // Stops one short of the end because the body reads entry I + 1. Yellow, the last entry,
  // therefore falls through to black, as does white, which is not in the cycle.
  for (size_t I = 0; I + 1 < Cycle.size(); ++I)
    if (StandardColors[Cycle[I]] == Color) return StandardColors[Cycle[I + 1]];
  return StandardColors[0];
}
