// Symbolic vector algebra: 3-vectors and 3 x 3 matrices whose entries are
// sparse polynomials, and the rotation matrix of an elementary rotation.
// Components are 0-based here: component k of the formulas is V[k - 1], and
// matrix entry (i, j) is M[3 * (i - 1) + (j - 1)] (stored by rows). An empty
// entry is zero. Outputs may be the same objects as the operands.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "input/synthesis/Poly.h"

using PolyVector = std::array<Poly, 3>;
using PolyMatrix = std::array<Poly, 9>;

void FreeVector(PolyVector& V);
void FreeMatrix(PolyMatrix& M);

// r := A1 B1 + A2 B2 + A3 B3.
void VecDot(const PolyVector& A, const PolyVector& B, Poly& R);
// C := A x B.
void VecCross(const PolyVector& A, const PolyVector& B, PolyVector& C);
// C := A B.
void MatMul(const PolyMatrix& A, const PolyMatrix& B, PolyMatrix& C);
// C := A^T B.
void MatTransMul(const PolyMatrix& A, const PolyMatrix& B, PolyMatrix& C);
// R := M v when Transposed is 0, M^T v otherwise.
void MatVecMul(int32_t Transposed, const PolyMatrix& M, const PolyVector& V, PolyVector& R);

// The matrix C I + (1 - C) e e^T - S [e]x of the rotation about axis E
// (normalised numerically) by an angle: it maps components in the frame
// before the rotation to components in the rotated frame.
// The angle by Kind: 3 or 4, a joint coordinate or time-driven angle whose
// position symbol is A (sine and cosine symbols of angle A - T; with
// SmallAngle the linearised s = q, 1 - c = q^2 / 2); any other kind a constant
// angle: X radians when PairIndex is 0, else the cosine and sine symbols
// PairIndex + 1 and PairIndex + 2 (marked in TrigSymbolUsed).
// Terms below 1e-15 are removed from E's components. A zero axis ends the run
// with ESynthesisError; Owner, when given, names the joint in the message.
void RotationMatrix(int32_t A, int32_t Kind, PolyVector& E, bool SmallAngle, int32_t PairIndex,
                    PolyMatrix& M, double X, const std::string& Owner = {});
