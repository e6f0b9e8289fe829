// Newton correction of a constrained subsystem tree: the iteration matrix A
// of the tree bordered by the constraint rows C of its cut joints and
// constraints,
//     A x_l + C^T lambda_l = r_l,   C x_l = -g_l,   l = 1..RhsCount,
// solved through the factors of A and the Schur complement C A^-1 C^T. The
// corrections go to the members' Dq, Dv and Acc; the multipliers are handed
// on for the cut-joint reactions. A tree without constraint rows is handed
// to the plain tree step solve.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "sim/solvers/ConstraintElimination.h"
#include "sim/solvers/TreeStep.h"

constexpr int32_t RunCodeConstraintSingular = 59;

struct TNewtonCallbacks {
  // Number of constraint blocks of the tree, before any evaluation.
  std::function<int32_t()> CountBlocks;
  // Fills the constraint groups (rows over the members' Newton variables and
  // the right-hand sides g_1..g_3) at the evaluated state; may set RunCode.
  std::function<void(TTreeView&, TConstraintSystem&, TTreeStepState&)> PrepareConstraints;
  // The reaction scale of every constraint row (rows of all groups in
  // order): -lambda_1 / heff^2, -lambda_2 / heff or -lambda_3 by RhsCount.
  std::function<void(const std::vector<double>& Scale)> Reactions;
  // After the corrections are written: the cut joints correct their own
  // coordinates, the constraint blocks are released.
  std::function<void(TTreeView&)> CorrectCutJoints;
  std::function<void(TTreeView&)> ReleaseConstraints;
};

// Result flags of the last correction (cleared on entry).
struct TNewtonFlags {
  bool FactorFailed = false;
  bool ConstraintFailed = false;
};

// The evaluation both constrained solves start from: the step factors, the
// cleared forces, the model at the predicted state, its constraint groups,
// the tree matrix and the Newton right-hand sides. False when the run code
// is set (the constraint blocks already released).
bool EvaluateConstrainedTree(TTreeView& T, double Heff, TTreeStepState& S, TConstraintSystem& C,
                             const TNewtonCallbacks& CB);

void NewtonCorrect(TTreeView& T, double Heff, TTreeStepState& S, TConstraintSystem& C,
                   const TNewtonCallbacks& CB, TNewtonFlags& Flags);
