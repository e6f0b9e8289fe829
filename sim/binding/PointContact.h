// The contact state of one point of a point contact and its stick and slide
// friction law (tangential quantities in the axes of the contact surface's
// body). A point that sticks is held by a spring-damper at the place where it
// stuck; it slides with the force mu N against its tangential velocity once
// that spring needs more than mu0 N.
#pragma once

#include <cstdint>

#include "sim/binding/SimMath.h"

struct TSinglePointContact {
  uint8_t InContact = 0;
  uint8_t Stick = 0;
  double Mu = 0.25, Mu0 = 0.3;
  double TangDamping = 100;    // of the stick spring
  double TangStiffness = 1e4;  // of the stick spring
  simmath::V3 TangVelocity{};
  double NormalForceMag = 0;  // the normal force the friction law uses
  simmath::V3 TangPosition{};
  simmath::V3 Anchor{};
  simmath::V3 EquilibriumAnchor{};
  simmath::V3 FrictionForce{};
  simmath::V3 ForceOffset{};  // friction force carried into a new stick phase
  simmath::V3 PrevFrictionForce{}, PrevTangVelocity{};
  uint8_t PrevStick = 0, PrevInContact = 0;
  simmath::V3 TotalForce1{}, TotalForce2{}, Moment1{}, Moment2{};
  double NormalForce = 0;
  simmath::V3 SurfacePoint{};
  simmath::V3 NormalForceVector{}, FrictionVector{};
  simmath::V3 LocalPoint{}, GlobalPoint{};
  simmath::V3 FrictionPower{}, FrictionWork{};

  // The end of an accepted step: the state the next step starts from.
  void StoreStepState();
  // Every force, flag and friction state back to zero (the start of a run).
  void ResetState();
};

// The friction law from the state of the previous accepted step; returns
// InContact. With Hold the point sticks as soon as it touches or slides and
// never breaks away (a contact switched to sticking).
bool UpdateFriction(TSinglePointContact& R, bool Hold = false);
