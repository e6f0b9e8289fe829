// The constraint step of a synthesis run. For a nonlinear model it writes the
// unit Ct<name> of the model library, whose exported routine ConstrCalc
// returns, for the joint number the simulator passes, the relative
// kinematics of a cut joint (record NormPtr) or the attachment points and
// the length of a rod (record BeamPtr), evaluated at the current state.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "input/codegen/UnitNames.h"
#include "input/synthesis/PolyVector.h"

// Emits the statements of one cut joint of kinds 0..3 (the joint record at
// JointIndex, 1-based list position) and fills its partial axes in
// SyntJoints: per coordinate the angular velocity (global axes) and the
// velocity of the child-frame point at the global origin.
void CutJointKinematics(int32_t JointIndex, int32_t Body1, int32_t Body2);

// For k = 1..3 the statement Target[k] := V[k] (factors collected first).
void WriteJointVector(PolyVector& V, const std::string& Target);

// A factor-collected copy of P as one record of File; P stays as it is.
void WriteCollectedTemp(std::ostream& File, const Poly& P);

// Mode 105: writes the rod's two attachment points (body axes) as six
// collected records. Mode 5: D := R1 + A1^T P1 - R2 - A2^T P2, the terms of
// body 2 left out when it lies outside the model.
void RodEndVector(std::ostream& File, int32_t JointIndex, int32_t Body1,
                  const std::array<Poly, 6>& Points, int32_t Mode, PolyVector& D, int32_t Body2);

// A rod. Nonlinear models: its nine records (points, L, dL/dt, d2L/dt2).
// Linear models: the equation |d|^2 - L^2 through WriteConstraintRow.
void RodConstraint(std::ostream& File, int32_t JointIndex, int32_t Body1, int32_t Body2);

// Linear models: appends the expanded equation Phi to File (VxTmp/constr)
// and counts it in ConstraintEquationCount: the constant Jacobian row G(j),
// j = 1..JointCoordCount, from the first coordinate with a non-empty entry
// (the ones before it as empty records); then per coordinate j the
// second-derivative entries Gqq(j, k), k <= j, and the remainder Gq(j).
// An empty Phi, or one whose constant row is empty, writes nothing.
void WriteConstraintRow(std::ostream& File, const Poly& Phi);

// Linear models: the six closure equations of a cut joint of kinds 0..3,
// position A1^T r + R1 - R2 and orientation from A2^T M A1.
void CutJointConstraintsLinear(std::ostream& File, int32_t JointIndex, int32_t Body1,
                               int32_t Body2);

// Writes Ct<name> into the language folder of the model folder.
void ConstraintEquations();
