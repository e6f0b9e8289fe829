// The separate-bodies method of the synthesis (the articulated form of the
// equations): no mass matrix of the model, but per body its placement and
// velocities, the velocity-product accelerations of its own joint, its
// inertia tensor in global axes, its position relative to its parent and the
// partial velocities of its joint's coordinates. The model library's
// SMatrCalc (body form), MassMCalc and RijCalc answer them at run time, and
// the simulator's articulated solver works from them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "input/synthesis/PolyVector.h"

// One body's record of the method.
struct SepBodySRec {
  int32_t CoordCount = 0;  // coordinates of the joint that carries the body
  PolyVector Rij;          // origin relative to the parent's origin, global axes
  // Per coordinate of the joint: partial linear and angular velocities
  // (global axes); nil when the joint has no coordinates.
  std::unique_ptr<std::vector<PolyVector>> PartialLinear, PartialAngular;
  // The inertia tensor in global axes by rows; only the entries on and below
  // the diagonal are held, those above stay empty.
  PolyMatrix Inertia;
};

// Indexed by body number 1..BodyCount; sized by the joints of the model.
extern std::vector<SepBodySRec> SepBodySRecs;

// One record per joint (entry 0 unused). A model with more bodies than
// joints raises ESynthesisError: the records are indexed by body number.
void AllocateSepBodySRecs();
void FreeSepBodySRecs();

// Kinematics of body k (1..BodyCount) by the separate-bodies method, after
// its parent. A body on Base0 takes the placement of the (sub-)model that
// holds it as its parent frame, with zero velocities. A body without tree
// joint or in a cycle of parents raises ESynthesisError naming it.
void BodyKinematicsArticulated(int32_t k);
