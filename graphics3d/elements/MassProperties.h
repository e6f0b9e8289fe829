#pragma once
// Exact integrals over polygons: line (Dim 1), surface (Dim 2) and, for a face
// of a closed solid, volume integrals by the divergence theorem (Dim 3).

#include "graphics3d/elements/ElementMath.h"

#include <cstdint>

// Extended-precision accumulators.
using TLVector3 = long double[3];
using TLMatrix3 = long double[3][3];

// Integrates over the closed polygon of |Count| vertices, taken from Vertices
// through the 1-based Numbers when given, else Vertices[0 .. |Count|-1].
// Adds to the optional accumulators and returns the polygon's measure. A
// negative Count negates every result; |Count| < 2 contributes nothing.
long double PolygonIntegrals(int32_t Count, const TVector3* Vertices, const int32_t* Numbers,
                             const TVector3& Normal, int32_t Dim, long double* Measure,
                             TLVector3* Moment, TLMatrix3* Second);
