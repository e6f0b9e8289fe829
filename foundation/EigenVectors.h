// Eigenvectors of a real square matrix from its eigenvalues: equal
// eigenvalues are gathered into groups, and each group's vectors are a basis
// of the null space of A - lambda I found by elimination with complete
// pivoting and a relative rank test. Sorted mode shapes on top.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/Eigenproblem.h"
#include "foundation/MatrCalc.h"

// Makes nearly real pairs (|Im| < 1e-6 |Re|) real and moves equal
// eigenvalues next to each other, each made exactly equal to the first of
// its group. G[k]: the group of position k, minus it for the conjugate
// partner of a complex eigenvalue. Two values below Unit in size are equal
// within 1e-6 Unit, others within 1e-6 of the size of the group's first.
void GroupEigenvalues(int32_t N, TEigenvalues& Eig, std::vector<int32_t>& G, double Unit = 1.0);

// Row k of ModeRows := the mode of eigenvalue k (for a pair at k, k+1 with
// Im > 0 at k: the real and the imaginary part of the eigenvector of the
// eigenvalue at k). Rows (N x N) is copied, not changed; Eig is regrouped.
// 0 success; 1 when the null space of a real eigenvalue is empty or larger
// than its multiplicity, or a complex eigenvalue has none; 2 when a complex
// eigenvalue yields another count of vectors than its multiplicity. The
// first failing group ends the routine; the rows of that group and of later
// groups are zero. A defective real eigenvalue repeats its vectors.
int32_t ComputeEigenvectors(int32_t N, double* const* Rows, TEigenvalues& Eig,
                            double* const* ModeRows, std::vector<int32_t>& G,
                            bool JordanChains = false);

// Eigenvalues and modes of the square A (unchanged); Re, Im (N) and Modes
// (N x N) are made or resized. True when every group gave its modes and the
// eigenvalues were found without a forced split.
bool EigenSystem(MatrCalcMatrix A, MatrCalcVector& Re, MatrCalcVector& Im, MatrCalcMatrix& Modes);

// As EigenSystem, then ordered by decreasing real part (a pair together, the
// positive imaginary part first), each mode scaled to unit norm of its
// first half (the coordinates of a state vector; a pair jointly); a mode
// whose first half is zero keeps its values.
bool SortedEigenSystem(MatrCalcMatrix A, MatrCalcVector& Re, MatrCalcVector& Im,
                       MatrCalcMatrix& Modes);
