// Linear solve of one implicit step of a subsystem tree whose coupling
// constraints are treated by coordinate elimination (the null-space
// solution): the constraint rows are reduced so that every equation has one
// dependent coordinate, the tree matrix is projected onto the independent
// coordinates, solved, and the dependent coordinates follow from the
// reduced equations. The multipliers for the cut-joint reactions come from
// the residual of the tree equations at the dependent coordinates, mapped
// back through the record of the row operations.
#pragma once

#include "sim/solvers/ConstraintElimination.h"
#include "sim/solvers/NewtonCorrect.h"
#include "sim/solvers/TreeStep.h"

// A tree without constraint blocks goes to TreeStepSolve. Results in the
// members' Dq, Dv, Acc (first RhsCount of them); a singular reduced matrix
// sets run code 58 and the factor-failure flag. Redundant constraint rows
// drop out without an error.
void TreeStepSolveConstrained(TTreeView& T, double x, TTreeStepState& S, TConstraintSystem& C,
                              const TNewtonCallbacks& CB);
