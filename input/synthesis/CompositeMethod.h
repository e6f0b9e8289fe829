// The composite-bodies method of the synthesis (method 2) and its body-axes
// variant (method 3).
//
// Method 2: the kinematics step places every body and keeps, per joint, the
// relative quantities that the recursive passes combine (relative position
// and rotation, the velocity-product and predictor parts of the relative
// accelerations, the joint's partial screws in global axes). The five passes
// then build the force column (recursive Newton-Euler) and the mass matrix
// (composite bodies) of a tree.
//
// Method 3: the same kinematics with every relative quantity in the child
// body's axes, the bias accelerations and the composite inertias about each
// body's origin in its axes. It yields no equations of motion: the driver
// refuses the run after its passes.
#pragma once

#include <cstdint>
#include <vector>

#include "input/synthesis/PolyVector.h"

// Per body (1..BodyCount) of methods 2 and 3.
struct CompBodySRec {
  int32_t Joint = 0;  // the body's joint
  int32_t Count = 0;  // its coordinate count
  // Parts of the relative accelerations: ta1, ra1 from the predicted
  // accelerations _ap, ta2, ra2 from the velocity products and the rests.
  PolyVector ta1, ra1;
  PolyVector d;  // relative position of the body origin
  PolyVector ta2;
  PolyMatrix R;  // relative rotation (parent-side to child components)
  PolyVector ra2;
  // Filled by the passes: inertia about the global origin (global axes,
  // upper triangle), mass times centre of mass, composite inertia (all nine
  // entries), composite first moment and mass, composite force and moment
  // about the global origin (global axes). Method 3 keeps its composite
  // values about the body origin in body axes.
  PolyMatrix JO;
  PolyVector mrcg;
  PolyMatrix Jc;
  PolyVector Sc;
  Poly mc;
  PolyVector Fc, Nc;
};

// CompBodySRecs[1..BodyCount]; entry 0 unused.
extern std::vector<CompBodySRec> CompBodySRecs;
// Sizes the records for the current synthesis state (all empty) and resets
// the completion counters of both methods.
void AllocateCompBodySRecs();
void FreeCompBodySRecs();

// Method 2 kinematics of body k (1..BodyCount), after its parent.
void BodyKinematicsComposite(int32_t k);
// The five passes of method 2, in the driver's order.
void BiasAccelerations(int32_t b);
void CompositeForces(int32_t b);
void RightHandSide();
void BodyInertiaAtOrigin();
void CompositeInertia(int32_t b);
void CompositeMassMatrix();
// All of method 2's dynamics: marks cleared, the passes in order, and the
// number of the last intermediate variable of the force part noted.
void CompositeDynamics();

// Method 3 kinematics of body k, after its parent.
void BodyKinematicsMethod3(int32_t k);
void BodyBiasAccelerations(int32_t b);
void BodyCompositeInertia(int32_t b);
// Method 3's dynamics passes in the driver's order.
void Method3Dynamics();
