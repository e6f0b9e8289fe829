// The direct method of the synthesis: per body its absolute placement,
// velocities and accelerations (with the predictor terms _ap of the
// coordinates' second derivatives in a and e), the partial velocities with
// respect to every coordinate of its path to the base (files b_/B_<k> and
// d_/D_<k> of VxTmp), and its contributions to the mass matrix and the force
// column; then the applied forces: gravity and the force accumulators per
// body, bipolar force elements, generalized forces.
#pragma once

#include <cstdint>
#include <vector>

#include "input/synthesis/PolyVector.h"

class TBasicElement;
class TSyntSubsystem;

// The placement of the (sub-)model that owns Element: the entry of the
// synthesis sub-models whose model object is the element's owner, the root
// entry when the owner is the model being synthesised. An owner without an
// entry raises ESynthesisError naming Owner.
const TSyntSubsystem& SubsystemFrameOf(TBasicElement* Element, const std::string& Owner);

// Kinematics of body k (1..BodyCount) by the direct method, after its
// parent; ends with the body's dynamics. A body without tree joint or in a
// cycle of parents raises ESynthesisError naming it.
void BodyKinematicsDirect(int32_t k);

// Adds body k's inertia terms to the mass matrix and the force column; a
// becomes the acceleration of the centre of mass. Vk and Wk: partial
// velocities of the body origin (global) and partial angular velocities
// (body axes), indexed 1..DofCount.
void BodyDynamicsDirect(int32_t k, PolyVector& a, const PolyVector& e, const PolyVector& v,
                        const PolyVector& w, const PolyMatrix& A, const std::vector<PolyVector>& Vk,
                        const std::vector<PolyVector>& Wk);

// Total applied force on body k (global axes) and moment about its centre of
// mass (body axes), gravity added first when the model's autogravity is off;
// the joint-force accumulators are then added to the body's accumulators.
void BodyForceSummary(int32_t k, PolyVector& Force, PolyVector& Moment);

// The forces of the bipolar force elements, into the bodies' accumulators.
void BipolarForceKinematics();

// Subtracts the generalized applied forces from the force column (method 0).
void GeneralizedForces();
