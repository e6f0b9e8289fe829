// The colours of curves and vectors: packed RGB values and the 16 standard
// colours every curve takes one of.
#pragma once

#include <array>
#include <cstdint>

// A colour packed as red + 256 * green + 65536 * blue.
using TColor = int32_t;
constexpr TColor RGBColor(int32_t R, int32_t G, int32_t B) { return R | (G << 8) | (B << 16); }

// The 16 standard colours: black, maroon, green, olive, navy, purple, teal,
// gray, silver, red, lime, yellow, blue, fuchsia, aqua, white. Every curve
// and vector colour is one of these.
extern const std::array<TColor, 16> StandardColors;
bool IsStandardColor(TColor Color);
// The position of Color in StandardColors; 0 for black and any other value.
int32_t ColorToImageIndex(TColor Color);
// The colour after Color in the cycle of automatic curve colours (black,
// green, purple, blue, red, teal, maroon, navy, gray, fuchsia, silver, lime,
// olive, aqua, yellow, black ...); black for any value outside the cycle.
TColor NextGraphColor(TColor Color);
