/*
 * Expresses the motion of a body point in axes that follow the track. TrackRelativeQuantity
 * derives the body's path coordinate from the travelled distance, has ComputeTrackFrame build the
 * frame there, turns the chosen vector by the transposed heading and roll, and picks one
 * component. Both read the global track and vehicle, so a result belongs to the moment of the
 * call.
 */
#include "railway/TrackRelative.h"

#include <cmath>

#include "railway/RailVehicle.h"

namespace {
using M3 = std::array<double, 9>;
using V3 = std::array<double, 3>;
M3 Mul(const M3& A, const M3& B) {
  M3 C{};
  for (size_t I = 0; I < 3; ++I)
    for (size_t J = 0; J < 3; ++J)
      for (size_t K = 0; K < 3; ++K) C[I * 3 + J] += A[I * 3 + K] * B[K * 3 + J];
  return C;
}
M3 Transposed(const M3& A) { return {A[0], A[3], A[6], A[1], A[4], A[7], A[2], A[5], A[8]}; }
V3 Apply(const M3& A, const V3& V) {
  return {A[0] * V[0] + A[1] * V[1] + A[2] * V[2], A[3] * V[0] + A[4] * V[1] + A[5] * V[2],
          A[6] * V[0] + A[7] * V[1] + A[8] * V[2]};
}
M3 Rz(double A) { return {std::cos(A), -std::sin(A), 0, std::sin(A), std::cos(A), 0, 0, 0, 1}; }
M3 Rx(double A) { return {1, 0, 0, 0, std::cos(A), -std::sin(A), 0, std::sin(A), std::cos(A)}; }

double HeadingAt(double S) {
  double X = 0, Y = 0, H = 0;
  TrackSectionGeometry(TrackSectionIndex(S), true, S, X, Y, H);
  return H;
}
}  // namespace

TTrackFrame ComputeTrackFrame(double X, double InitialX, const V3& G) {
  TTrackFrame F;
  if (!RailTrack) return F;
  const TRWTrack& T = *RailTrack;
  const double B0 = RailVehicle && RailVehicle->WheelCount() > 0
                        ? RailVehicle->Wheels.GetWheel(0)->HalfBase
                        : 0.75;
  const double R0 = RailVehicle && RailVehicle->WheelCount() > 0
                        ? RailVehicle->Wheels.GetWheel(0)->WheelRadius
                        : 0;
  F.Point = {G[0], 0, 0};
  if (CurvedTrack) {
    const int32_t S = TrackSectionIndex(X);
    if (InertialSC0) {
      double Px = 0, Py = 0, H = 0;
      // X is first only an estimate of where the point lies along the curve. Each pass measures
      // the point's offset along the tangent at X and moves X by it; the second reduces the error
      // that curvature leaves after the first. The section S stays that of the starting X.
      for (int K = 0; K < 2; ++K) {
        TrackSectionGeometry(S, true, X, Px, Py, H);
        const V3 D = Apply(Transposed(Rz(H)), {G[0] - (Px + T.L0), G[1] - Py, G[2]});
        X += D[0];
      }
      TrackSectionGeometry(S, true, X, Px, Py, H);
      F.Point = {Px + T.L0, Py, 0};
      F.Heading = H;
    } else {
      // The heading counts from the track's heading at the travelled distance, so a body with
      // InitialX 0 gets heading 0.
      F.Heading = HeadingAt(X) - HeadingAt(TravelledDistance - T.L0);
      F.Point = {
          G[0], TrackLateralOffset(InitialX, RailVehicle ? RailVehicle->Geometry.WheelPath : 0), 0};
    }
    double Widening = 0;
    F.Cant = TrackCantAt(X, Widening);
  }
  F.Point[2] = F.Cant / 2 - R0;
  // Small-angle roll: cant 0.15 with GaugeDelta 0 and B0 0.75 gives 0.15 / 0.75 / 2 = 0.1 rad.
  F.Roll = F.Cant / (std::fabs(T.GaugeDelta) + B0) / 2;
  return F;
}

double TrackRelativeQuantity(const TTrackRelativeInput& In) {
  if (!RailTrack) return 0;
  const double B0 = RailVehicle && RailVehicle->WheelCount() > 0
                        ? RailVehicle->Wheels.GetWheel(0)->HalfBase
                        : 0.75;
  const double X = TravelledDistance - RailTrack->L0 + In.InitialX;
  const TTrackFrame F = ComputeTrackFrame(X, In.InitialX, In.Point);
  const double Phi = F.Roll;
  M3 R = Transposed(Mul(Rz(F.Heading), Rx(Phi)));
  V3 r{};
  switch (In.Kind) {
    case 0:
      r = Apply(R, {In.Point[0] - F.Point[0], In.Point[1] - F.Point[1], In.Point[2] - F.Point[2]});
      r[1] += (F.Cant > 0 ? 1 : -1) * Phi * Phi * B0 / 2;
      break;
    case 1:
      r = Apply(R, In.Velocity);
      break;
    case 2:
      r = Apply(R, In.Acceleration);
      if (In.Gravity) r[1] += 9.81 * Phi;
      break;
    case 3: {
      R = Mul(R, Mul(Transposed(In.A), In.A0));
      // Half the difference of opposite elements is the rotation axis times the sine of the angle:
      // 0.1 rad about x reads 0.0998, so the values pass for angles only while small.
      r = {(R[7] - R[5]) / 2, (R[2] - R[6]) / 2, (R[3] - R[1]) / 2};
      break;
    }
    case 4:
      r = Apply(R, In.Omega);
      break;
    case 5:
      r = Apply(R, In.Eps);
      break;
    default:
      // An unknown Kind gives 0 even when Component asks for the roll.
      return 0;
  }
  double V = 0;
  if (In.Component == 3)
    V = Phi;
  else if (In.Component >= 0 && In.Component <= 2)
    V = r[size_t(In.Component)];
  if (In.ZDown && (In.Component == 1 || In.Component == 2)) V = -V;
  return V;
}
