#pragma once
// Number formats of the graphic-element text, always with "." as separator.

#include <string>

// At most N significant digits, trailing zeros and a bare point dropped; fixed
// notation unless the number has more than N digits before the point or is
// below 0.00001 in magnitude (zero excepted), then mantissa, "E", sign, exponent.
std::string GeneralText(double X, int N);
// X rounded to D decimals, right-aligned in a field of W characters (wider
// when needed).
std::string FixedText(double X, int W, int D);
// An integer right-aligned in a field of W characters.
std::string IntText(long long X, int W = 0);
