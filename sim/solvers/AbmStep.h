// Variable-step, variable-order Adams predictor-corrector step of a subsystem
// tree, written in modified divided differences of the derivatives. The
// state of every member is (q, v), its derivative (v, a); the predictor is
// Adams-Bashforth, the corrector Adams-Moulton solved by one correction
// through the tree's callback, followed by an acceleration pass at the
// corrected state. The tables and step array of TBdfTree are reused: for
// this method the difference table holds derivative pairs.
#pragma once

#include "sim/solvers/BdfStep.h"

// One accepted step of the tree, or an exit with the run code set (18 for a
// step below the minimum step, 53 for an error estimate that is no number or
// too large).
void AbmStep(TBdfTree& Tree);
// The start phase: after a step taken below order 3 the tables gain one
// level and the order grows by one.
void RaiseAbmOrder(TBdfTree& Tree);
