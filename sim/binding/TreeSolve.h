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
// Whether View, made by MakeTreeView for tree Tree, still shows the tree's
// arrays: its sizes, the arrays' places and the members' profiles are the
// same. A step reuses such a view instead of making it again.
bool TreeViewCurrent(int32_t Tree, const TTreeView& View);
// One evaluation of every member: kinematics, the forces on the bodies,
// then the forces and mass-matrix pass; a run code set on the way is left
// in RunCode.
void EvaluateTree(int32_t Tree, bool UseStored);
// The kinematics pass alone at the current state, as the assembly makes it
// before each constraint solution: the bodies move to the state, no force
// is asked for.
void EvaluateTreeKinematics(int32_t Tree);
// Message to every member of tree Tree in member order, with its state
// (the stored one while the stored-state flag is set) and no accelerations;
// all members share one answer variable, whose last value is returned.
int32_t SendTreeMessage(int32_t Tree, int32_t Message);
// The evaluation before a correction of the step, at the stored (predicted)
// state: a kinematics pass (ParCalc of every member, then AllCalc with the
// predicted accelerations zeroed), a force pass (message 190, the forces on
// the bodies, the additional-variable equations, AllCalc of the forces) and
// a mass pass (each member's block zeroed in its profile, filled by AllCalc
// unless the model is linear, then EqCalc with the force vector). Leaves
// every member's block in its mass rows and its force vector in the
// second tree vector. Stops at once when the railway forces set a run code.
void EvaluateTreeForNewton(int32_t Tree);
// The step state of tree Tree: its force clearing, the evaluation for the
// step (EvaluateTreeForNewton) and the coupling terms of the bodies as the
// callbacks, the Jacobian switch and the method as given.
TTreeStepState MakeTreeStepState(int32_t Tree, int32_t Method, bool Jacobian);
