// Relative kinematics of one joint: the rotation M (parent-side components
// to child components), the position r, velocity v and acceleration rest ar
// of the child origin (parent axes), the angular velocity w and
// angular-acceleration rest er (child axes). The rests leave out the
// coordinates' second derivatives. The partial velocities go to the file
// VxTmp/bd_rel: per joint coordinate and axis k = 1..3 the partial angular
// velocity X[k] (child axes), then the partial linear velocity Y[k] (parent
// axes).
#pragma once

#include <cstdint>

#include "input/synthesis/PolyVector.h"

struct TRelativeKinematics {
  PolyMatrix M;
  PolyVector r, v, w, ar, er;
};

// A joint of kinds 0..3 whose motion is its chain of elementary
// transformations (joint record JointIndex of the synthesis state). Also
// sets the joint's entries of the generalized joint forces (empty for a
// coordinate without force law) and its joint point. ConstraintMode is 1
// when the constraint step calls it.
void ChainRelativeKinematics(int32_t JointIndex, TRelativeKinematics& K, int32_t Parent,
                             int32_t Child, int32_t ConstraintMode);

// A fictitious joint (kind 4): free translations and four Euler parameters.
void QuaternionRelativeKinematics(int32_t JointIndex, TRelativeKinematics& K);

// The partials of bd_rel, read back: Count coordinates, X then Y per
// coordinate.
struct TJointPartials {
  std::vector<PolyVector> X, Y;
};
void ReadRelativePartials(int32_t Count, TJointPartials& P);
