#pragma once
// Value forms of the numeric library's vector and matrix routines, as the
// element geometry uses them (results copied out of the rings of temporaries).

#include "foundation/Vectors.h"

namespace ElementMath {

inline TVector3 V(double x, double y, double z) {
  TVector3 v;
  VecSet(v, x, y, z);
  return v;
}
inline TVector3 Add(const TVector3& a, const TVector3& b) { return VecSum(a, b); }
inline TVector3 Sub(const TVector3& a, const TVector3& b) { return VecDiff(a, b); }
inline TVector3 Scaled(const TVector3& a, double s) { return VecScaled(a, s); }
inline double Dot(const TVector3& a, const TVector3& b) { return VecDot(a, b); }
inline double Length(const TVector3& a) { return VecLength(a); }
inline TVector3 Cross(const TVector3& a, const TVector3& b) { return VecCross(a, b); }
// a / |a|; the zero vector stays zero.
inline TVector3 Unit(const TVector3& a) { return VecUnit(a); }
inline TMatrix3 Identity() { return TempIdentity(); }
inline TVector3 MulMV(const TMatrix3& M, const TVector3& v) { return MatVecMul(M, v); }
inline TVector3 MulMTV(const TMatrix3& M, const TVector3& v) { return MatTVecMul(M, v); }
inline TMatrix3 MulMM(const TMatrix3& A, const TMatrix3& B) { return MatProduct(A, B); }
// Right-handed rotation about axis k (1 x, 2 y, 3 z) by t radians.
inline TMatrix3 Rotation(int k, double t) { return ElementaryRotation(k, t); }

}  // namespace ElementMath
