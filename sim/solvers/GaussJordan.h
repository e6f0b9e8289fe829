// Small dense systems A X = B solved in place by Gauss-Jordan elimination
// with row pivoting. A is a table of n row addresses (rows of n doubles);
// pivoting swaps the row addresses, never the rows. A is destroyed and the
// right-hand sides receive the solution. *Ok (when given) is 1 when solved,
// 0 when a pivot below Threshold stopped the elimination; n <= 0 does
// nothing and reports 1. No allocation, no message.
#pragma once

#include <cstdint>

// m right-hand sides: B is a table of n row addresses (rows of m doubles)
// swapped together with A's. Any small pivot stops with *Ok = 0.
void GaussJordanSolveMulti(double** A, double** B, int32_t n, int32_t m, int32_t* Ok,
                           double Threshold);
// One right-hand side b (n doubles). A small pivot whose row has b <= Threshold
// (signed) skips that column; otherwise the solve stops with *Ok = 0.
void GaussJordanSolve(double** A, double* b, int32_t n, int32_t* Ok, double Threshold);
// As GaussJordanSolve; a small pivot with b > Threshold stops the solve when
// Strict, otherwise the diagonal entry of the column becomes 100 b[i] (b[i]
// of the row itself, before any swap) and the elimination goes on. A
// replacement pivot below Threshold in magnitude is raised to Threshold
// with its sign (positive for 0), so the result stays finite.
void GaussJordanSolveRegularized(double** A, double* b, int32_t n, int32_t* Ok, double Threshold,
                                 bool Strict);
