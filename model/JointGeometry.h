// Geometry helpers of the six-degree and fictitious joints that need no
// element: the names of the angle conventions of the six-degree joint's
// rotations, the rotation index of its "canlinear" keys, and the transform of
// a fictitious joint.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "foundation/Vectors.h"

// Names of the angle conventions as the "angles" key gives them; the first
// twelve are written (entry = convention index).
extern const std::array<std::pair<const char*, int32_t>, 16> AngleConventionNames;
// The index of the entry that equals Name with blanks removed from both and
// case ignored (the last such entry); 0 when none matches.
int32_t AngleConventionByName(const std::string& Name);

// The rotation (1..3) of a "canlinear" key of the six-degree block, taken
// from the key's last character; 0 when that is not a digit 1 to 3.
int32_t CanLinearKeyIndex(const std::string& Key);

// The transform of a fictitious joint that is not cut: the shift with the
// fixed components set to 0, the rotation by AngleDeg degrees about Axis
// (identity for a zero axis), and the translation that carries the second
// attachment point P2 onto the first P1 plus the shift.
void FictFreeTransform(const TVector3& Axis, double AngleDeg, const TVector3& Shift,
                       const std::array<bool, 3>& Free, const TVector3& P1, const TVector3& P2,
                       TVector3& Translation, TMatrix3& Rotation);
// The transform of a cut fictitious joint: the rotation that the bodies have
// (Rotation1^T Rotation2), the translation that makes the points meet.
void FictCutTransform(const TMatrix3& Rotation1, const TMatrix3& Rotation2, const TVector3& P1,
                      const TVector3& P2, TVector3& Translation, TMatrix3& Rotation);
