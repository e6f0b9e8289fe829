// Reading a typed decimal number (the point as separator, blanks around it
// allowed).
#pragma once

#include <charconv>
#include <cmath>
#include <string>

// True with the value when Text is one finite decimal number.
inline bool ParseNumberText(const std::string& Text, double& Value) {
  size_t B = Text.find_first_not_of(" \t");
  size_t E = Text.find_last_not_of(" \t");
  if (B == std::string::npos) return false;
  const char* First = Text.data() + B;
  const char* Last = Text.data() + E + 1;
  if (*First == '+') ++First;
  double V = 0;
  auto R = std::from_chars(First, Last, V, std::chars_format::general);
  if (R.ec != std::errc() || R.ptr != Last || !std::isfinite(V)) return false;
  Value = V;
  return true;
}
