// The transform of a chain of elementary transformations: the translation r
// and rotation A that map the axes of a joint's second body into those of its
// first (x1 = r + A x2), composed with every coordinate at its initial value,
// or from the coordinates of a running simulation together with the velocity
// and acceleration terms and the directions of every coordinate.
//
// The chain is walked from the first body to the second: x1 = T0(T1(... Tn-1(x2))).
// For chains built for rotational, translational and six-degree joints the
// first item holds the attachment point on the first body and the last item
// that on the second body, which enters subtracted; in a general ("comm")
// chain every constant translation is a translation of the chain.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/Vectors.h"
#include "model/ElementaryTransforms.h"

// The rotation by Theta radians about Axis; the identity for a zero axis, so
// that an axis nobody gave never scales a chain.
TMatrix3 AxisRotation(const TVector3& Axis, double Theta);

// The initial chain: r, A and the joint point (the point of the chain right
// after the first active tv, rv or rt; the final r when there is none).
// Comm: every tc is a translation, none enters subtracted.
void ComposeInitialChain(const TETList& List, bool Comm, TVector3& R, TMatrix3& A,
                         TVector3& JointPoint);

// The fixed transform: the chain from the first body up to its last
// coordinate or time-driven transformation, every value at its initial value.
void GetChainFixedTransform(const TETList& List, TVector3& P, TMatrix3& M);

// The number of active tv and rv transformations with data.
int32_t ChainFreeCount(const TETList& List);

// The direction of one joint coordinate in the first body's axes: u for a
// translation, w for a rotation axis.
struct TCoordinateAxis {
  TVector3 u;
  TVector3 w;
};

// The simulation's state of the chain's coordinates, from its first one.
struct TChainState {
  const double* Values = nullptr;         // q
  const double* Velocities = nullptr;     // q'
  const double* Accelerations = nullptr;  // q'' (may be absent)
  bool UseAccelerations = false;          // predicted accelerations are given
};

// The results of the current composition, in the first body's axes.
struct TChainMotion {
  TVector3 Translation;
  TMatrix3 Rotation;
  TVector3 Velocity, AngularVelocity, Acceleration, AngularAcceleration;
  TVector3 JointPoint;
  std::vector<TCoordinateAxis> CoordinateAxes;  // one per coordinate
  std::vector<double> CoordinateForces;         // expression-law values, one per coordinate
};

// The current chain (UnitAxis of every item prepared, PrepareUnitAxes).
// Direction < 0 walks the list from its end. ConnectionPoint, when given,
// is subtracted after the walk. The arrays of Out are sized to the
// coordinates met. Time-driven items take the function of the model time and
// its first two derivatives from their compiled evaluator; a function that
// has no compiled values (kinds other than expression) counts as 0.
void ComposeCurrentChain(const TETList& List, bool Comm, int32_t Direction,
                         const TChainState& State, bool WithAcceleration,
                         const TVector3* ConnectionPoint, TChainMotion& Out);
