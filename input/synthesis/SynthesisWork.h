// Work areas of one synthesis run, beside the synthesis state: the joint
// force accumulators, the equations being built (mass matrix and force
// column), the generalized joint-force entries and the temporary folder with
// its per-body file names. Everything here is owned: Clear releases it all,
// so a run that failed leaves nothing that changes the next one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "input/synthesis/PolyVector.h"

struct TSynthesisWork {
  // Per body 0..BodyCount: joint forces (global axes) and moments (body axes)
  // that the joint force laws exert on it; BodyForceSummary consumes them.
  std::vector<PolyVector> BodyJointForces, BodyJointMoments;
  // Per body: gravity was added to its accumulators in this run.
  std::vector<char> GravityAdded;
  // Per joint 1..JointCount: the force (base axes) and moment on the parent.
  std::vector<PolyVector> JointForceVectors, JointMomentVectors;
  // Per joint coordinate 1..JointCoordCount: minus its joint-force law.
  std::vector<Poly> JointCoordinateForces;
  // Entry (j, i) of the symmetric mass matrix, j <= i, both 1..DofCount, is
  // SyntMassMatrix[j][i]; the entries below the diagonal stay empty.
  std::vector<std::vector<Poly>> SyntMassMatrix;
  // Per coordinate 1..DofCount: generalized inertia forces minus applied
  // forces; with the predicted accelerations _ap the equations read
  // SyntForceColumn = 0.
  std::vector<Poly> SyntForceColumn;

  // The temporary folder <parent>/VxTmp, its sub-folders b_ and d_, the
  // per-body files b_/B_<k> and d_/D_<k> (k = 0..BodyCount), and which of
  // the folders this run made (only those are removed).
  std::filesystem::path TempDir;
  std::vector<std::filesystem::path> BFiles, DFiles;
  std::vector<std::filesystem::path> MadeFolders;

  // Sizes every area for the current synthesis state (all entries empty).
  void Allocate();
  // Releases everything.
  void Clear();

  std::filesystem::path RelFile() const { return TempDir / "bd_rel"; }
};

extern TSynthesisWork SynthesisWork;
