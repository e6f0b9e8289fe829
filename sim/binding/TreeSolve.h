// The subsystem trees handed to the step solve of the solvers: a view on a
// tree's arrays (tree matrix, right-hand sides, profiles, the members'
// mass-matrix blocks, force vectors, residuals and corrections) and the
// evaluation of the tree at the stored state as its callback.
#pragma once

#include <cstdint>

#include "sim/solvers/TreeStep.h"

// The view of tree Tree (from 1) on its arrays; the members' profiles are
// taken from their mass-matrix profiles.
void MakeTreeView(int32_t Tree, TTreeView& View);
// One evaluation of every member: kinematics, the forces on the bodies,
// then the forces and mass-matrix pass; a run code set on the way is left
// in RunCode.
void EvaluateTree(int32_t Tree, bool UseStored);
// The step state of tree Tree: its force clearing and evaluation as the
// callbacks, the Jacobian switch and the method as given.
TTreeStepState MakeTreeStepState(int32_t Tree, int32_t Method, bool Jacobian);
