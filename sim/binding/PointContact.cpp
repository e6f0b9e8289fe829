/*
 * Computes a contact point's friction from its tangential motion and normal force, which the
 * caller sets first. UpdateFriction starts from the Prev flags, so it can be repeated within a
 * step; StoreStepState then makes the outcome the next starting point.
 */
#include "sim/binding/PointContact.h"

#include <cmath>

using namespace simmath;

namespace {

double Norm(const V3& a) { return std::sqrt(Dot(a, a)); }

}  // namespace

void TSinglePointContact::StoreStepState() {
  PrevTangVelocity = TangVelocity;
  PrevStick = Stick;
  // Without contact the force is cleared, so no old friction is carried into a later stick phase.
  if (!InContact) FrictionForce = V3{};
  PrevFrictionForce = FrictionForce;
  PrevInContact = InContact;
}

void TSinglePointContact::ResetState() {
  FrictionWork = NormalForceVector = FrictionVector = V3{};
  NormalForce = 0;
  TotalForce1 = TotalForce2 = Moment1 = Moment2 = V3{};
  InContact = Stick = PrevStick = PrevInContact = 0;
  NormalForceMag = 0;
  TangVelocity = TangPosition = Anchor = FrictionForce = ForceOffset = V3{};
  PrevFrictionForce = PrevTangVelocity = V3{};
}

bool UpdateFriction(TSinglePointContact& R, bool Hold) {
  R.Stick = R.PrevStick;
  R.InContact = R.PrevInContact;
  if (!(R.NormalForceMag > 0)) {
    R.InContact = 0;
    R.FrictionForce = V3{};
    return false;
  }
  const double speed = Norm(R.TangVelocity);
  // Below 1e-30 the velocity gives no usable direction, and dividing by it must be avoided.
  const V3 Fs = speed < 1e-30 ? V3{} : Scale(R.TangVelocity, -R.Mu * R.NormalForceMag / speed);
  V3 F;
  if (R.InContact) {
    if (!R.Stick && (Hold || Dot(R.TangVelocity, R.PrevTangVelocity) < 0)) {
      // The sliding velocity turned over: the point sticks where it is.
      R.Stick = 1;
      R.Anchor = R.TangPosition;
      // The spring starts unstretched, so this offset keeps the force from jumping when sliding
      // turns to sticking.
      R.ForceOffset = R.PrevFrictionForce;
      if (speed < 1e-5) R.TangVelocity = V3{};
    }
    if (R.Stick) {
      F = Add(Sub(Scale(R.TangVelocity, -R.TangDamping),
                  Scale(Sub(R.TangPosition, R.Anchor), R.TangStiffness)),
              R.ForceOffset);
      // With Mu0 0.3, Mu 0.25 and a normal force of 100, sticking holds up to 30, then the force
      // drops to 25.
      if (!Hold && Norm(F) > R.Mu0 * R.NormalForceMag) {
        F = Fs;
        R.Stick = 0;
      }
    } else {
      F = Fs;
    }
  } else {
    // A new contact starts sticking where it touched.
    R.Anchor = R.TangPosition;
    R.Stick = 1;
    R.InContact = 1;
    R.ForceOffset = V3{};
    F = Scale(R.TangVelocity, -R.TangDamping);
    if (!Hold && Norm(F) * R.Mu > Norm(Fs) * R.Mu0) {
      F = Fs;
      R.Stick = 0;
    }
  }
  R.FrictionForce = F;
  return true;
}
