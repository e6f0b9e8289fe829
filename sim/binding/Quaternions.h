// Quaternion normalisation of a subsystem tree. A fict joint describes the
// orientation of its body by four Euler parameters among the subsystem's
// coordinates; one of them is treated as dependent by the solvers. Before a
// Newton solution the dependent component of every quaternion is chosen and
// moved out of the solved set, the quaternion is normalised and its velocity
// made consistent; after the solution the dependent corrections are formed
// from the independent ones.
#pragma once

#include <array>
#include <cstdint>

class TSimQuaternion {
 public:
  int32_t Offset = 0;               // coordinates Offset+1 .. Offset+4 (numbers from 1)
  int32_t Dependent = 0;            // number of the dependent coordinate
  std::array<int32_t, 3> Others{};  // the three independent ones, ascending
  std::array<double, 3> Coef{};     // -e_i / e_dep
  double NormTerm = 0, DotQV = 0, VV = 0;
  std::array<double, 3> SavedR{};
};

// Norms below this are replaced by (1, 0, 0, 0).
constexpr double QuaternionNormThreshold = 1e-9;

// The start values of a quaternion from a rotation matrix M (by rows),
// normalised; a zero norm gives (1, 0, 0, 0). Rounded arguments of the roots
// are clamped at 0.
std::array<double, 4> QuaternionFromMatrix(const double* M);

void PrepareQuaternionElimination(int32_t Tree, bool UsePredictor);
void CompleteQuaternionCorrections(int32_t Tree);
void MarkDependentComponents(int32_t Tree);
void NormalizeTreeQuaternions(int32_t Tree);
void CorrectTreeQuaternions(int32_t Tree);
bool TreeHasQuaternions(int32_t Tree);
