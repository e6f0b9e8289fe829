// Runs of a model whose first subsystem is of the articulated form: its
// library gives no mass matrix, only per body the joint motion columns, the
// joint vector, the inertia tensor, the velocity-product accelerations and
// the loads. The step asks the articulated-body solver for the coordinate
// accelerations instead of solving a mass matrix.
#pragma once

#include <cstdint>

class TSimSubsystem;

// The body tree of subsystem 1, parents before children (at model open),
// and its release (at close).
void BuildArticulatedTree();
void FreeArticulatedTree();
// The coordinate accelerations a (NCoords) of subsystem S at its stored
// (predicted) state, after the evaluation's force pass. Returns 0, or run
// code 58 when a joint's joint-space matrix has a pivot below 1e-12 (a
// joint that carries no inertia); a then holds zeros for that joint.
int32_t ArticulatedAccelerations(TSimSubsystem& S, double* a);
// The accelerations of the bodies of subsystem S (of the articulated form)
// at its current state from its coordinate accelerations, written into its
// simulation bodies (origin and angular acceleration, world axes): the
// library gives the form's AccCalc and AccaCalc without the joint and
// parent accelerations, which are added here.
void ArticulatedBodyAccelerations(TSimSubsystem& S);
// Installs the tree's set-up and release as the open's hooks.
void InstallArticulatedForm();
