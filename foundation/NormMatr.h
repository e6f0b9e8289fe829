// Small dense kernels of the linear analysis beside the MatrCalc matrices:
// the solution of A X = B with partial pivoting on row-pointer matrices,
// the exchange of two reals and the bare work vectors with their misuse
// messages.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/MatrCalc.h"

// X := A^-1 B into B, in place. A (square, order n) is destroyed and the row
// pointers of A and B are left permuted (row i of B still holds row i of X).
// False without a message when B has another row count than n (nothing is
// changed) or when a pivot column is exactly zero from the diagonal down
// (A and B are left partly eliminated). A tie in the pivot search keeps the
// upper row; any non-zero pivot is accepted.
bool GaussSolve(MatrCalcMatrix A, MatrCalcMatrix B);

void SwapReals(double& a, double& b);

// The message routine of the work vectors; null shows the platform's box.
// The analysis installs the logged box so the batch modes log the texts.
using TNormMatrMessageHook = void (*)(const std::string& Text);
extern TNormMatrMessageHook NormMatrMessageHook;

// Shows "NormMatr: " + Text with an OK button and returns.
void NormMatrError(const std::string& Text);

// V := an array of N doubles (contents undefined). A V that is not nil is
// reported and replaced; N <= 0 is reported and leaves V nil.
void CreateNormVector(double*& V, int32_t N);
// Frees V and sets it nil; a nil V or N <= 0 is reported first.
void DeleteNormVector(double*& V, int32_t N);
