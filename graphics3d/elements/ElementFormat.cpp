/*
 * Turns numbers into text through std::to_chars, which ignores the locale, so the separator stays
 * a point. The fixed form falls back on the general one when its digits do not fit the buffer, and
 * fixed and integer texts share the same left padding.
 */
#include "graphics3d/elements/ElementFormat.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {

std::string StripZeros(std::string s) {
  // Without a point the zeros are part of the value: "100" must not become "1".
  if (s.find('.') == std::string::npos) return s;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

std::string Pad(std::string s, int W) {
  if (int(s.size()) < W) s.insert(0, size_t(W) - s.size(), ' ');
  return s;
}

}  // namespace

std::string GeneralText(double X, int N) {
  if (N < 1) N = 1;
  if (X == 0 || !std::isfinite(X)) {
    if (X == 0) return "0";
    return std::isnan(X) ? "NAN" : (X > 0 ? "INF" : "-INF");
  }
  char buf[128];
  // Exponent after rounding to N significant digits.
  auto r = std::to_chars(buf, buf + sizeof buf, X, std::chars_format::scientific, N - 1);
  std::string sci(buf, r.ptr);
  const auto epos = sci.find('e');
  // Rounding can raise the exponent: 9.9996 with N = 4 becomes 1.000e+01, so e is 1, two decimals
  // are written and "10.00" is stripped to "10".
  const int e = std::atoi(sci.c_str() + epos + 1);
  if (e >= N || std::fabs(X) < 0.00001) {
    std::string mant = StripZeros(sci.substr(0, epos));
    std::string out = mant + "E" + (e < 0 ? "-" : "+");
    const int ae = std::abs(e);
    out += (ae < 10 ? "0" : "") + std::to_string(ae);
    return out;
  }
  const int decimals = std::max(0, N - 1 - e);
  r = std::to_chars(buf, buf + sizeof buf, X, std::chars_format::fixed, decimals);
  std::string s = StripZeros(std::string(buf, r.ptr));
  if (s == "-0") s = "0";
  return s;
}

std::string FixedText(double X, int W, int D) {
  char buf[512];
  auto r = std::to_chars(buf, buf + sizeof buf, X, std::chars_format::fixed, D);
  if (r.ec != std::errc()) return Pad(GeneralText(X, 15), W);
  return Pad(std::string(buf, r.ptr), W);
}

std::string IntText(long long X, int W) { return Pad(std::to_string(X), W); }
