// The articulated-body solver of a tree of rigid bodies joined by joints of
// 1..6 degrees of freedom: the position corrections dq of the implicit step
// relation q = qp + R1 + heff^2 a in time linear in the number of bodies,
// without a global mass matrix. Three passes: the known part of every
// body's acceleration from the root outwards, the articulated inertias and
// biases from the leaves inwards (a 6x6 spatial inertia per body, a small
// Cholesky factor per joint), and the joint values from the root outwards.
//
// Vectors of six are (linear, angular) for motions and (force, moment about
// the body's reference point) for forces, all in world axes.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

struct TArticulatedBody {
  int32_t Parent = -1;  // index of the parent body; -1: attached to the ground
  int32_t Dof = 1;      // degrees of freedom of the joint that carries the body
  int32_t First = 0;    // index of the joint's first coordinate
  // Joint motion columns at the body's reference point (Dof used).
  std::array<std::array<double, 6>, 6> S{};
  // From the parent's reference point (or the ground's origin) to this one.
  std::array<double, 3> R{};
  double Mass = 0;
  std::array<double, 9> Inertia{};          // about the centre of mass, row-major
  std::array<double, 3> Offset{};           // centre of mass from the reference point
  std::array<double, 3> Force{}, Moment{};  // applied, at the centre of mass
  // The joint's velocity-product acceleration (the body's acceleration
  // relative to its parent with the joint accelerations zero).
  std::array<double, 6> Kinematic{};

  // Work of the passes: the articulated inertia (formed once a child adds
  // to it; the body's own spatial inertia until then).
  std::array<double, 36> IA{};
  bool IAFormed = false;
  // The spatial inertia at the reference point and the mass, inertia and
  // offset it was formed from (formed again when they change).
  std::array<double, 36> BodyIA{};
  std::array<double, 13> BodyIAFrom{};
  bool BodyIAValid = false;
  std::array<double, 6> Bias{}, Known{}, Unknown{};
  bool BiasFormed = false;          // Bias holds the body's own bias (and its children's loads)
  std::array<double, 36> Factor{};  // Cholesky factor of D (Dof x Dof)
  std::array<std::array<double, 6>, 6> Y{};  // projected columns L^-1 (IA S)^T
  std::array<double, 6> U{};                 // L^-1 S^T bias
  std::array<double, 6> InvPivot{};          // 1 / L(i, i), 0 for a zeroed pivot
};

// Bodies in an order in which every parent precedes its children.
struct TArticulatedTree {
  std::vector<TArticulatedBody> Bodies;
};

// The corrections dq (Dq, indexed by the joints' coordinates) for the step
// factor Heff2 and the shift R1. Returns 0, or 58 on the first joint whose
// joint-space matrix has a pivot below 1e-12 (its values are then 0).
int32_t ArticulatedCorrection(TArticulatedTree& Tree, double Heff2, const double* R1, double* Dq);

// Every body's acceleration for the coordinate accelerations A (indexed by
// the joints' coordinates): its velocity-product part (Kinematic), its
// joint's columns times the joint's accelerations and the parent's
// acceleration moved to the body's reference point. Acc gets one vector of
// six per body, in tree order: linear at the reference point, then angular.
void ArticulatedBodyAccelerations(const TArticulatedTree& Tree, const double* A,
                                  std::vector<std::array<double, 6>>& Acc);
