/*
 * Sizes and empties the work areas of a run; Allocate takes its dimensions from SynthesisState, so
 * the counts there must be final before it is called.
 */
#include "input/synthesis/SynthesisWork.h"

#include "input/synthesis/SynthesisModel.h"

TSynthesisWork SynthesisWork;

void TSynthesisWork::Allocate() {
  const TSynthesisState& S = SynthesisState;
  // The extra element lets the 1-based joint and coordinate numbers serve directly as indices; for
  // bodies, slot 0 is the base.
  const size_t Bodies = size_t(S.BodyCount) + 1, Joints = size_t(S.JointCount) + 1;
  const size_t Dof = size_t(S.DofCount) + 1;
  BodyJointForces.assign(Bodies, PolyVector{});
  BodyJointMoments.assign(Bodies, PolyVector{});
  GravityAdded.assign(Bodies, 0);
  JointForceVectors.assign(Joints, PolyVector{});
  JointMomentVectors.assign(Joints, PolyVector{});
  JointCoordinateForces.assign(size_t(S.JointCoordCount) + 1, Poly{});
  SyntMassMatrix.assign(Dof, std::vector<Poly>(Dof));
  SyntForceColumn.assign(Dof, Poly{});
}

void TSynthesisWork::Clear() {
  BodyJointForces.clear();
  BodyJointMoments.clear();
  GravityAdded.clear();
  JointForceVectors.clear();
  JointMomentVectors.clear();
  JointCoordinateForces.clear();
  SyntMassMatrix.clear();
  SyntForceColumn.clear();
  TempDir.clear();
  BFiles.clear();
  DFiles.clear();
  MadeFolders.clear();
}
