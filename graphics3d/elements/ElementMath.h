#pragma once
// The few vector and matrix operations the element geometry needs, in value
// form, on the numeric library's TVector3 and TMatrix3 (components 0-based).

#if __has_include("foundation/Vectors.h")
#include "foundation/Vectors.h"
#define VX_ELEMENTS_HAVE_VECTORS 1
#else
#include <array>
using TVector3 = std::array<double, 3>;
using TMatrix3 = std::array<double, 9>;  // by rows
#endif

#include <cmath>

namespace ElementMath {

inline TVector3 V(double x, double y, double z) { return TVector3{x, y, z}; }
inline TVector3 Add(const TVector3& a, const TVector3& b) { return V(a[0] + b[0], a[1] + b[1], a[2] + b[2]); }
inline TVector3 Sub(const TVector3& a, const TVector3& b) { return V(a[0] - b[0], a[1] - b[1], a[2] - b[2]); }
inline TVector3 Scaled(const TVector3& a, double s) { return V(a[0] * s, a[1] * s, a[2] * s); }
inline double Dot(const TVector3& a, const TVector3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline double Length(const TVector3& a) { return std::sqrt(Dot(a, a)); }
inline TVector3 Cross(const TVector3& a, const TVector3& b)
{
    return V(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]);
}
// a / |a|, or a unchanged when its length is 0.
inline TVector3 Unit(const TVector3& a)
{
    const double l = Length(a);
    return l != 0 ? Scaled(a, 1.0 / l) : a;
}
inline TMatrix3 Identity() { return TMatrix3{1, 0, 0, 0, 1, 0, 0, 0, 1}; }
inline TVector3 MulMV(const TMatrix3& M, const TVector3& v)
{
    return V(M[0] * v[0] + M[1] * v[1] + M[2] * v[2], M[3] * v[0] + M[4] * v[1] + M[5] * v[2],
             M[6] * v[0] + M[7] * v[1] + M[8] * v[2]);
}
inline TVector3 MulMTV(const TMatrix3& M, const TVector3& v)
{
    return V(M[0] * v[0] + M[3] * v[1] + M[6] * v[2], M[1] * v[0] + M[4] * v[1] + M[7] * v[2],
             M[2] * v[0] + M[5] * v[1] + M[8] * v[2]);
}
inline TMatrix3 MulMM(const TMatrix3& A, const TMatrix3& B)
{
    TMatrix3 R{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            R[3 * i + j] = A[3 * i] * B[j] + A[3 * i + 1] * B[3 + j] + A[3 * i + 2] * B[6 + j];
    return R;
}
// Right-handed rotation about axis k (1 x, 2 y, 3 z) by t radians.
inline TMatrix3 Rotation(int k, double t)
{
    const double c = std::cos(t), s = std::sin(t);
    switch (k) {
    case 1: return TMatrix3{1, 0, 0, 0, c, -s, 0, s, c};
    case 2: return TMatrix3{c, 0, s, 0, 1, 0, -s, 0, c};
    case 3: return TMatrix3{c, -s, 0, s, c, 0, 0, 0, 1};
    default: return Identity();
    }
}

}  // namespace ElementMath
