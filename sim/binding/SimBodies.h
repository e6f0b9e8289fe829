// The simulation bodies: one per model body plus body 0 for the subsystem
// frame. A body answers the kinematic questions of the program (orientation,
// position, velocities and accelerations of its origin and of its points),
// each cached until the next evaluation. With a model library the answers
// come from the library; without one the bodies compute the motion by a
// recursion from body 0 along the joint tree, and build the subsystem's mass
// matrix and generalized forces by the composite-rigid-body method.
//
// A (3x3, by rows) maps inertial components to body components; a body
// point with body components p lies at r_O + A^T p.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/binding/SimElements.h"

using TMat3 = std::array<double, 9>;

// A mass or inertia text computed from the geometry, read as a plain
// number; an empty text is 0, and a text that is no number is 0 with a
// logged warning naming the body.
double ReadMassText(const std::string& BodyName, const std::string& Text);

class TSimCustomBody : public TSimBasicElement {
 public:
  using TSimBasicElement::TSimBasicElement;
};

class TSimRigidBody : public TSimCustomBody {
 public:
  TSimRigidBody(TSimSubsystem* ASubsystem, TBasicElement* AModelElement, int32_t ANumber);

  // Mass, centre and inertia from the model body; the per-body arrays that
  // the libraries read get them.
  void Prepare() override;

  const TMat3& Orientation();
  const TVec3& Position();
  const TVec3& AngularVelocity();
  const TVec3& Velocity();
  const TVec3& CentreOffset();
  const TVec3& AngularAcceleration();
  const TVec3& Acceleration();
  void ResetBody();
  // A library body's caches hold the motion at one state: asked at the
  // other (the current coordinates after the stored ones, or the reverse),
  // they are dropped and computed anew. The built-in bodies hold what their
  // recursion computed.
  void CacheAt(const double* State);
  // Adds to the body's own load: Force in inertial axes, Moment in body axes
  // about the body origin. Sets both flags, which the reset and the loads'
  // hand-over read: the one way to write the own load.
  void AddOwnLoad(const TVec3& Force, const TVec3& Moment);
  // Inertial selects the axes of Rho: false for body axes.
  void PointPosition(const TVec3& Rho, TVec3& r, bool Inertial, int32_t& PointIndex);
  void PointVelocity(const TVec3& Rho, TVec3& v, bool Inertial, int32_t& PointIndex);
  void PointAcceleration(const TVec3& Rho, TVec3& a, bool Inertial);

  struct TCoupling {
    int32_t Body = 0, Subsystem = 0;
    std::array<TMat3, 4> M{};
  };
  bool FindCoupling(int32_t& Body, int32_t Subsystem) const;
  void AddCoupling(int32_t Body, int32_t Subsystem, const std::array<TMat3, 4>& M);

  // Built-in path (no library).
  void KinematicsRecursion();
  void ForceRecursion();
  void ProjectGeneralizedForces();
  void MassMatrixStep();
  void MassCoupling(const TSimRigidBody& Ancestor);

  TSimSubsystem* Subsystem = nullptr;
  int32_t Number = 0;

  // What a reset clears, side by side after the subsystem pointer it reads:
  // a reset touches one or two cache lines of the body instead of eight (it
  // runs twice per evaluation). The own load is cleared only where it was
  // set: AddOwnLoad sets both flags.
  bool OwnForceSet = false, OwnMomentSet = false;
  // The kinematic caches' flags (the caches below).
  bool AFlag = false, rFlag = false, vFlag = false, OmegaFlag = false, aFlag = false,
       EpsFlag = false, RhoCFlag = false;
  // Whether the force recursion wrote its composite loads since the last
  // reset (only it writes them).
  bool CompositeLoadsSet = false;
  int32_t CouplingCount = 0;
  // The state a library body's kinematic caches belong to: the subsystem's
  // current or its stored (predicted) coordinates.
  const double* CacheState = nullptr;
  TVec3 OwnForce{}, OwnMoment{};

  int32_t JointAbove = -1;  // index in the subsystem's joint list; -1 for none
  int32_t JointCoordCount = 0;
  int32_t Parent = 0;
  std::vector<int32_t> Children;
  std::vector<int32_t> Coordinates;  // numbers from 1

  double Mass = 0;
  TVec3 Centre{};
  bool HasCentre = false;
  TMat3 Inertia{};        // central
  TMat3 OriginInertia{};  // about the body origin
  bool HasParameterMatrix = false;
  std::array<std::array<double, 6>, 6> ParameterMatrix{};

  // Kinematic caches (their flags above).
  TMat3 A{1, 0, 0, 0, 1, 0, 0, 0, 1};
  TVec3 rO{}, vO{}, Omega{}, aO{}, Eps{}, RhoC{};
  TMat3 ZeroOrientation{1, 0, 0, 0, 1, 0, 0, 0, 1};
  TVec3 ZeroPosition{};

  // Composite quantities of the force recursion (inertial axes, about the
  // inertial origin).
  double Mc = 0;
  TVec3 S{}, Fc{}, Tc{}, CentreAcceleration{}, MomentumRate{};
  TMat3 J{};
  // Per coordinate of the joint above: its rows (velocity of the point at
  // the inertial origin and angular velocity per unit rate) and the
  // composite momentum per unit rate.
  std::vector<TVec3> Phi, Psi, P, L;

  std::vector<TCoupling> Couplings;
};
