// The constraints of a subsystem tree gathered into constraint groups (one
// group per member with constraint equations of its own), the constraint
// solution that moves a tree onto its constraints, the Newton correction of
// a constrained tree in a run, and the cut-joint reactions from the
// multipliers.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/solvers/ConstraintElimination.h"
#include "sim/solvers/NewtonCorrect.h"
#include "sim/solvers/TreeStep.h"

// Members of the tree with constraint equations of their own; with
// IgnoreGearings the gear-mesh conditions do not count.
int32_t CountTreeBlocks(int32_t Tree, bool IgnoreGearings);
// Evaluates every constraint of the tree's members (at the stored state when
// Predicted) and fills C: per group the rows over the members' coordinates
// and the residuals as right-hand sides. Sets the constraint error
// estimates of the run (square roots of the sums). Returns the group count.
// The steps of a run (Predicted) leave the gear-mesh conditions out: there
// the gearings' tooth forces carry the meshes; a disabled gearing gives no
// rows at all.
int32_t PrepareTreeConstraints(int32_t Tree, TConstraintSystem& C, bool Predicted);
// The joint matrices of a subsystem with a model library of form 0 or 2:
// SMatrCalc for every joint (numbered from 1 in list order, free cut joints
// left out) at the stored (predicted) or current coordinates, turned into
// global axes and referred to the global origin, six doubles per coordinate
// from the joint's first coordinate on. Without such a library the rows
// come from the built-in kinematics and this does nothing.
class TSimSubsystem;
void CalcJointMatrices(TSimSubsystem& S, bool Stored);
// The joint's number in the library's joint routines: its place in the
// subsystem's joint list (from 1) with free cut joints left out; 0 for a
// free cut joint or an index out of range.
int32_t LibraryJointNumber(const TSimSubsystem& S, int32_t Index);
// The cut joints correct their own coordinates from the corrections.
void CorrectTreeCutJoints(int32_t Tree);
// One linear correction of the tree's coordinates and velocities onto its
// constraints (evaluation mode 2; the reactions flag is off meanwhile).
// With Apply the corrections are added to q and v.
void SolveTreeConstraints(int32_t Tree, bool Apply);
// The reactions of the tree's cut joints from the reaction scale of every
// constraint row (rows of the groups in order).
void CutJointReactions(int32_t Tree, const std::vector<double>& Scale);
// The Newton correction's callbacks for tree Tree.
TNewtonCallbacks MakeNewtonCallbacks(int32_t Tree);
// A prepared linear model's dependent coordinates are its constraints in
// the steps of the implicit methods too (its library answers no cut-joint
// geometry): the prepared model when tree Tree is such a model's tree with
// dependent coordinates, else nullptr.
struct TLinearModel;
const TLinearModel* LinearStepModel(int32_t Tree);
// The Newton correction's callbacks of such a model: one group of the rows
// of its dependent coordinates within the Newton variables.
TNewtonCallbacks MakeLinearNewtonCallbacks(const TLinearModel& L);
// After its solve: the extra state entries (the cut joints' own
// coordinates) of the corrections and accelerations from their rows.
void CompleteLinearCorrections(const TLinearModel& L);
// The latest flags of the Newton correction; a constraint failure during a
// run is logged at the run's end.
extern TNewtonFlags LastNewtonFlags;
// Set when a Newton correction of the current run met a constraint failure.
extern bool NewtonConstraintFailed;

void InstallTreeConstraints();
