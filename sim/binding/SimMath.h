// Small 3-vector and 3x3 matrix helpers (matrices by rows) of the simulation
// bodies and the built-in evaluation.
#pragma once

#include <array>

namespace simmath {

using V3 = std::array<double, 3>;
using M3 = std::array<double, 9>;

inline V3 Add(const V3& a, const V3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
inline V3 Sub(const V3& a, const V3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline V3 Scale(const V3& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
inline double Dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline V3 Cross(const V3& a, const V3& b) {
  // The order of the arguments sets the sign: (1,0,0) with (0,1,0) gives (0,0,1), swapped
  // (0,0,-1).
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// M v
inline V3 Mul(const M3& m, const V3& v) {
  return {m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
          m[6] * v[0] + m[7] * v[1] + m[8] * v[2]};
}
// M^T v
inline V3 MulT(const M3& m, const V3& v) {
  // Walks the columns of m, so for a rotation matrix it undoes Mul without forming the transpose.
  return {m[0] * v[0] + m[3] * v[1] + m[6] * v[2], m[1] * v[0] + m[4] * v[1] + m[7] * v[2],
          m[2] * v[0] + m[5] * v[1] + m[8] * v[2]};
}
inline M3 MatMul(const M3& a, const M3& b) {
  // Has to start at zero because the loop accumulates into r; MatAdd assigns all nine entries and
  // can leave its result uninitialised.
  M3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) r[3 * i + j] += a[3 * i + k] * b[3 * k + j];
  return r;
}
inline M3 Transpose(const M3& a) { return {a[0], a[3], a[6], a[1], a[4], a[7], a[2], a[5], a[8]}; }
inline M3 Identity() { return {1, 0, 0, 0, 1, 0, 0, 0, 1}; }
inline M3 MatAdd(const M3& a, const M3& b) {
  M3 r;
  for (int i = 0; i < 9; ++i) r[i] = a[i] + b[i];
  return r;
}
// [a]x [b]x
inline M3 SkewSkew(const V3& a, const V3& b) {
  // [a]x[b]x = b a^T - (a.b) E
  M3 r;
  // The product applied to v equals Cross(a, Cross(b, v)), so a and b may not be swapped. With a =
  // b = (0,0,1), d is 1 and the result is diag(-1,-1,0): the part of v along the axis vanishes and
  // the rest changes sign.
  const double d = Dot(a, b);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[3 * i + j] = b[i] * a[j] - (i == j ? d : 0.0);
  return r;
}

}  // namespace simmath
