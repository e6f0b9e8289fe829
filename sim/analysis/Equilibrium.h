// The static equilibrium of a subsystem tree: a damped Newton iteration over
// the tree's independent coordinates with the Jacobian from forward
// differences of the generalized forces. At the equilibrium it leaves the
// matrices of the linearised model: stiffness (derivative of the forces by
// the independent coordinates), on request the reduced mass matrix and the
// damping matrix (derivative by the independent velocities).
//
// The forces are the tree evaluation's force vectors f of M a + f = 0, so a
// restoring spring gives a positive stiffness.
#pragma once

#include "sim/binding/ContactElements.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "sim/binding/ScalarForces.h"

// Settings of the search, edited by the linear-analysis window.
extern double EqRelaxation;             // factor applied to every Newton correction
extern bool EqBreakBySingularJacobian;  // a singular Jacobian fails the step
extern double EqDXStep;                 // increment of the difference quotients
extern double EqError;                  // bound on the sum of |corrections|
extern int32_t EqNMaxIteration;         // iterations before the user is asked to stop

// True for the whole search. EquilibriumFound (true from convergence to the
// end of the call) and EquilibriumAnchorMode (true around the extra force
// computation of the stability mode) live with the contacts that read them
// (sim/binding/ContactElements.h).
extern bool EquilibriumRunning;
// AnalysisMode (sim/binding/ScalarForces.h): 0 in a simulation, 2 inside
// IsLinearlyStable, 3 while the linear-analysis window or the
// initial-conditions form searches an equilibrium.
extern bool TreeHasConstraints;

// n_I x n_I: element [j][i] is the change of force j per unit change of
// independent coordinate (velocity) i.
extern std::vector<std::vector<double>> StiffnessMatrix, DampingMatrix;
// Lower triangle: row i holds i + 1 entries.
extern std::vector<std::vector<double>> ReducedMassMatrix;
// Per independent coordinate: (member position in the tree, coordinate in
// the member), both from 1.
extern std::vector<std::pair<int32_t, int32_t>> IndependentCoordinateList;

// Receives the "e=" text of every iteration (the equilibrium page's label).
using TErrorLabel = std::function<void(const std::string&)>;

// True when an equilibrium was found (also when the tree has no independent
// coordinate); on failure the state of the entry is restored. Saved-state
// row 1 holds the state before the search, row 2 the state after it.
bool CalcEquilibrium(int32_t Tree, bool RedrawEachIteration, bool WithMass, bool WithDamping,
                     const TErrorLabel* ErrorLabel, bool RefreshOnFailure, bool Redraw);

// The generalized forces of every member of tree Tree at its current q and
// v, concatenated in member order (n_q per member); with WithMass also the
// members' mass blocks. False when a model call set a run code.
bool EvalEquilibriumForces(int32_t Tree, std::vector<double>& F, bool WithMass);
