// Park's stiffly stable three-step method (method 5) and the second-order
// backward difference formula (method 8) in one driver. Each step predicts
// the coordinates, iterates corrections through the tree's callback until
// they fall below the tolerance, and with variable step halves the step on
// failure and doubles it after quiet steps. A restarted tree first makes a
// start phase of small self-starting substeps. The history of four state
// pairs lives in table slots 1..4 of every member (slot 1 the newest).
#pragma once

#include <cstdint>

#include "sim/solvers/BdfStep.h"

// The current Park step (shown by the progress table) and the iteration of
// the current step (read by the corrector).
extern double ParkCurrentStep;
extern int32_t ParkIteration;
// Where the largest correction of the last iteration, or the largest
// difference of the last error estimate, occurred (member from 1,
// component from 1).
extern int32_t ParkMaxMember;
extern int32_t ParkMaxComponent;

// One accepted step (or the whole start phase) of the tree with Method 5 or
// 8, or an exit with the run code set: 53 for divergence or too many
// iterations with constant step, 18 when the step can be halved no more.
void ParkStep(TBdfTree& Tree, int32_t Method);
// The largest |dq| over the tree's members.
double ParkMaxCorrection(const TBdfTree& Tree);
// The largest |x_p - x_e| over the tree's members: the distance of the
// corrected coordinates from their extrapolation, which the error estimate
// scales. Both keep their place (the first of equal values) in
// ParkMaxMember and ParkMaxComponent.
double ParkErrorNorm(const TBdfTree& Tree);
