// The quantities of a linear analysis from the matrices the equilibrium
// search leaves: eigenfrequencies and mode shapes of the undamped
// linearised tree, the stability of the linearised model, the highest
// stable value of the running speed "v0", and the force derivatives of one
// subsystem. IsLinearlyStable and FindStabilityLimit are also services of
// the model libraries (slots 56 and 57).
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/Eigenproblem.h"
#include "foundation/MatrCalc.h"

// Clears the forces of tree 1 and releases the three matrices.
void FreeLinearizedMatrices();

// Freq: n_I frequencies (rad/s), ascending by eigenvalue; a negative entry
// is minus the root of a negative eigenvalue. With WantModes, Modes: row i
// the mode of frequency i in independent coordinates, its largest element
// 1. False when the equilibrium search fails or the reduced mass matrix is
// not positive definite (code 4); Freq is then left as it was.
bool CalcLinearizedMatrices(int32_t Tree, std::vector<double>& Freq,
                            std::vector<std::vector<double>>* Modes, bool WantModes);

// M, C and K (n_I x n_I) of tree Tree linearised at its equilibrium: M
// full from the stored lower triangle, C zero without WithDamping. Each is
// made or resized. False, matrices untouched, when the search fails or the
// tree has no independent coordinate.
bool GetLinearSystemMatrices(int32_t Tree, MatrCalcMatrix& M, MatrCalcMatrix& C, MatrCalcMatrix& K,
                             bool WithDamping);

// The first-order state matrix of order 2 n_I of tree Tree at its
// equilibrium: x = (q, v), x' = [[0, I], [-M^-1 K, -M^-1 C]] x. A (nil or
// existing) is made or resized and fully overwritten. False, without a
// message, when the search fails, the tree has no independent coordinate or
// the mass matrix is singular; A is then not a state matrix.
bool BuildStateMatrix(int32_t Tree, MatrCalcMatrix& A);

// Services slot 56: true when every eigenvalue of the state matrix of tree
// 1 has a negative real part; MaxRe the largest real part (-1e100 when the
// state matrix could not be built).
extern "C" int32_t IsLinearlyStable(double* MaxRe);
// Services slot 57: the highest value of the identifier "v0" up to 1000 at
// which the model is linearly stable (steps of 10, then bisection to 0.01);
// -1 when cancelled by a key or when the model has no identifier "v0".
extern "C" double FindStabilityLimit();

// DQ[j][i] and DV[j][i] (i, j = 0..Count-1): derivatives of the applied
// force component First + j of subsystem isubs (components from 1) by its
// coordinate and by its velocity First + i.
void SubsystemForceJacobian(int32_t isubs, int32_t First, int32_t Count, double** DQ, double** DV);

// Puts IsLinearlyStable and FindStabilityLimit into the services table and
// routes the work-vector messages to the logged box.
void InstallLinearAnalysis();
