// Factorisation and solution of the mass matrices and iteration matrices of
// the subsystem trees.
//
// A matrix is a table of n row pointers; element (i, j) is A[i][j], indices
// from 0. The symmetric routines read and write only the lower triangle
// (j <= i), so row i needs i + 1 elements; the LU routines use full rows.
// The factors overwrite the matrix. None of the routines pivots: a pivot that
// is too small is reported through the status word and the factorisation
// goes on with that column zeroed (Cholesky) or with a unit pivot (LU), so
// the caller decides what a singular matrix means.
//
// Profiles (skyline):
//  - row profile: Profile[i] is the first column j < i of row i holding a
//    non-zero element, or i when there is none;
//  - column profile: ColProfile[i] is the last row k > i of column i holding
//    a non-zero element, or i when there is none;
//  - column start (LU): ColStart[i] is the first row k < i of column i
//    holding a non-zero element, or i.
//
// The solves work in place on the first RhsCount vectors of an RhsTriple:
// the right-hand sides on entry, the solutions on return. The other vectors
// are not read.
#pragma once

#include <cstdint>

// Status words of the factorisations and substitutions.
constexpr int32_t SolverStatusOk = 0;
constexpr int32_t SolverStatusSingularPivot = 1;  // during factorisation
constexpr int32_t SolverStatusTinyDiagonal = 2;   // during substitution

// Thresholds, compared with the stored 64-bit values.
constexpr double DenseCholeskyPivotMin = 1e-12;    // x <= this: singular
constexpr double ProfileCholeskyPivotMin = 1e-15;  // x <= this: singular
constexpr double SubstitutionDiagonalMin = 1e-20;  // |d| < this: status 2
constexpr double TriangleInverseDiagonalMin = 1e-7;

// Three right-hand-side vectors of n reals each.
struct RhsTriple {
  double* V[3] = {nullptr, nullptr, nullptr};
};

// The number of right-hand sides the solves process (1, 2 or 3), set by the
// integrators and the run loop.
extern int32_t RhsCount;

// Dense Cholesky A = L L^T in the lower triangle, skipping zero products.
void CholeskyFactor(double** A, int32_t n, int32_t& Status);

void RowProfile(double* const* A, int32_t n, int32_t* Profile);
// For each row, the first non-zero between the stored start and the
// diagonal; a row with none there keeps its stored start.
void RefreshRowProfile(double* const* A, int32_t n, int32_t* Profile);
// Column profile by scanning the lower triangle of A.
void ColumnProfileFromMatrix(double* const* A, int32_t n, int32_t* ColProfile);
// Each column gets the last row whose profile covers it; columns no row
// covers keep their value.
void ColumnProfileFromRows(int32_t n, const int32_t* Profile, int32_t* ColProfile);
// For each row i in order and each j from Source[i] to i: Target[j] := Source[i].
void SpreadProfileStart(int32_t n, const int32_t* Source, int32_t* Target);

// Cholesky inside the row profile.
void ProfileCholeskyFactor(double** A, int32_t n, int32_t& Status, const int32_t* Profile);
// Factorises A, (with RebuildColumns) rebuilds the column profile from the
// row profile and, when the factorisation succeeded, substitutes. On a
// singular pivot the right-hand sides are left untouched.
void ProfileCholeskySolve(double** A, const RhsTriple& Rhs, int32_t n, int32_t& Status,
                          const int32_t* Profile, int32_t* ColProfile, bool RebuildColumns);
// Substitutes with a factor L made before. Status is written only on
// failure (the caller clears it); a tiny diagonal returns at once and leaves
// the vectors partly updated.
void ProfileCholeskySubstitute(double* const* L, const RhsTriple& Rhs, int32_t n, int32_t& Status,
                               const int32_t* Profile, int32_t* ColProfile, bool RebuildColumns);

// Replaces a lower-triangular L by its inverse in place.
void InvertLowerTriangle(double** L, int32_t n);

// Doolittle LU (unit lower L, U with the diagonal) inside the profiles.
void ProfileLUFactor(double** A, int32_t n, int32_t& Status, const int32_t* RowStart,
                     const int32_t* ColStart);
// Builds the row start and column start of A, factorises and, when the
// factorisation succeeded, substitutes. On a singular pivot the right-hand
// sides are left untouched. RowStart and ColStart receive the profiles.
void ProfileLUSolve(double** A, const RhsTriple& Rhs, int32_t n, int32_t& Status, int32_t* RowStart,
                    int32_t* ColStart);
