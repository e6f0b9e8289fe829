// All eigenvalues, real and complex, of a real square matrix that need not
// be symmetric: reduction to upper Hessenberg form by plane rotations, then
// a recursive deflating QR iteration that mixes unshifted single steps and
// implicit double-shift steps, with closed forms for blocks of order 1 and 2.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/MatrCalc.h"

// Eigenvalue k (k = 1..N) at index k-1: the one the iteration settles at
// diagonal position k. A complex conjugate pair takes two adjacent places,
// the positive imaginary part first; otherwise unsorted.
struct TEigenvalues {
  std::vector<double> Re, Im;
};

// Rows: N row pointers (row k at Rows[k-1], column j at [j-1]); the matrix
// is overwritten by the quasi-triangular form reached. Eig is always filled.
// False when the input holds a NaN or an infinity (found before any rotation;
// Eig is then all NaN), when a block did not converge in 1000 iterations and
// was split by force at its smallest subdiagonal element (its eigenvalues may
// be wrong), or when a value came out not finite.
bool SolveEigenproblem(int32_t N, double** Rows, TEigenvalues& Eig);

// The same on the first n rows and columns of a MatrCalc matrix, the values
// into Re[0..n-1] and Im[0..n-1].
bool SolveEigenproblem(int32_t n, MatrCalcMatrix A, double* Re, double* Im);
