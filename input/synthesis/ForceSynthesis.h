// The applied forces of a synthesis run besides gravity and the bipolar
// elements: generalized force elements (into the bodies' accumulators or as
// force pairs for the library's external-force routine), linear elastic and
// dissipative elements between two body frames, and the joint force laws met
// along a joint's chain of elementary transformations.
#pragma once

#include <cstdint>
#include <string>

#include "input/synthesis/PolyVector.h"

struct ETSRec;

// Body index Index of a force element or joint, checked against the bodies of
// the run: 0 (Base0) and 1..BodyCount pass, and so does -1 (External) when
// OutsideAllowed. Anything else (a damaged translation, a body that is
// missing) ends the run with a message naming Owner.
int32_t CheckedBodyIndex(int32_t Index, bool OutsideAllowed, const std::string& Owner);

// Every generalized force element, in list order. In linear mode products keep
// first-order terms during the step; the truncation order is 2 afterwards.
void CollectForcePairs();

// Every linear force element, in list order; bilinear ones and unknown law
// types are skipped.
void LinearForceKinematics();

// The joint-force duties of one walk along a joint's chain: the force F on
// the parent (base axes), the moment Mp on the parent about the base origin
// (base axes) and the torque T (axes of the frame reached so far, the
// child's at the end), then their distribution to the bodies.
// While set, a walk along a joint's chain takes its kinematics only: its
// forces and its block of the joints to the outside are left to the walk
// that owns them (a joint to the outside is walked for its forces once).
extern bool JointForceWalkKinematicsOnly;

class TJointForceWalk {
 public:
  TJointForceWalk(int32_t JointIndex, int32_t Parent, int32_t Child, int32_t ConstraintMode,
                  const std::string& Owner);
  // A translation by a coordinate. M: rotation reached so far (base to
  // current frame), Rotated: a rotation precedes the link, Arm: the
  // translation reached before the link's own displacement (base axes).
  void Translation(ETSRec& E, const PolyMatrix& M, bool Rotated, const PolyVector& Arm);
  // The torque of a rotation by a coordinate, before its rotation turns T.
  void Rotation(ETSRec& E, const PolyMatrix& M, bool Rotated);
  // Every elementary rotation Ek (previous frame to new frame) turns T.
  void Turn(const PolyMatrix& Ek);
  // The end of the chain with its rotation R and translation p: the child's
  // moment about its origin, the external-joint file and the distribution.
  void Finish(const PolyMatrix& R, const PolyVector& p);

 private:
  void WriteExternalBlock(const PolyMatrix& R, const PolyVector& p);
  void Apply();
  int32_t FJoint, FParent, FChild, FConstraint;
  std::string FOwner;
  bool FTranslational = false, FAny = false;
  PolyVector F, Mp, T;
};
