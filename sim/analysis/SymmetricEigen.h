// All eigenvalues, and on request the eigenvectors, of a dense real
// symmetric matrix: Givens reduction to tridiagonal form, shifted QR with
// deflation on the tridiagonal matrix, inverse iteration for the vectors and
// the recorded rotations applied back to them.
#pragma once

#include <cstdint>
#include <string>

// Divides V (N doubles) by its element of largest magnitude (the first of
// several) and returns that element's position from 1; 0 when V is zero.
int32_t NormalizeByLargest(int32_t N, double* V);

// A: N rows of N doubles (A[i][j], from 0), destroyed. Values receives the
// eigenvalues ascending; with WantVectors row k of Vectors the eigenvector of
// value k, scaled so that its largest element is 1. False when the matrix
// holds a value that is not finite, the QR iteration does not converge in
// 30 steps per eigenvalue, or a pair fails its check (|A v - lambda v| or
// its angle to another vector; "Cannot compute the eigenvector ..." is
// logged); Error then says why.
bool SymmetricEigen(int32_t N, double* Values, double** A, bool WantVectors, double** Vectors,
                    std::string* Error = nullptr);
