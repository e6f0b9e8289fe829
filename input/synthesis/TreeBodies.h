// What the body steps of the synthesis methods share: the model body behind
// a synthesis body and its name for messages, the truncation order, the
// inertia tensor as a full matrix, and the start of a body step (checks,
// the parent body first, the joint's relative kinematics).
#pragma once

#include <cstdint>
#include <string>

#include "input/synthesis/PolyVector.h"
#include "input/synthesis/RelativeKinematics.h"

class TBody;
class TSBody;

namespace synt {

// The model body of synthesis body k (1..BodyCount); null without a model.
TBody* ModelBody(int32_t k);
// `body "<full name>"`, or the number when the model has no such body.
std::string BodyName(int32_t k);
// Truncation order of the polynomial products from here on.
void SetOrder(int32_t Order);
// Inertia tensor of body B as a full matrix (entries below the diagonal
// copied from InertiaAt, which mirrors them).
PolyMatrix InertiaMatrix(TSBody& B);

// The start of body k's step: checks its place in the tree, makes the parent
// body's step (Step) first with k marked as in progress, then the joint's
// relative kinematics into K (for chain joints with r and v collected when
// CollectChain). j and p receive the joint and the parent body. False when
// the body is done already; a missing body, joint or parent, or a cycle of
// parents raises ESynthesisError naming the body.
bool StartTreeBody(int32_t k, void (*Step)(int32_t), bool CollectChain, int32_t& j, int32_t& p,
                   TRelativeKinematics& K);

// The parent frame of body k: the parent body's rotation, position and
// velocities, or for a body on the base (p == 0) the placement of its
// (sub-)model with zero velocities; then the joint point also moves with the
// placement.
void ParentFrame(int32_t k, int32_t p, PolyMatrix& AP, PolyVector& rP, PolyVector& vP,
                 PolyVector& wP);

// The frame of body k after StartTreeBody: the parent frame (ParentFrame),
// the body marked done, the truncation order the cut equations need, and the
// body's rotation A = K.M AP (collected).
void BodyFrame(int32_t k, int32_t p, const TRelativeKinematics& K, PolyMatrix& AP, PolyVector& rP,
               PolyVector& vP, PolyVector& wP, PolyMatrix& A);

// Moves the state of body k into its synthesis body: rotation A (global to
// body), position r, velocity v, angular velocity w, angular acceleration e
// and acceleration a.
void StoreBodyState(int32_t k, PolyMatrix&& A, PolyVector&& r, PolyVector&& v, PolyVector&& w,
                    PolyVector&& e, PolyVector&& a);

}  // namespace synt
