// The total energy of a railway vehicle along the recording of a run,
// measured in the inertial frame: the recording is replayed in this process
// and at every frame the kinetic and potential energy of every body is
// taken as the program takes it for its energy error (the potential along
// the first subsystem's gravity, so a body lifted by the track's cant or
// height gains it), less the work of what acts on the vehicle besides its
// contact with the rails:
// - a curve carried by transport terms (the frame not following the curve):
//   the lateral transport force -m K on every body of subsystem 1, the
//   moment -J L about its vertical axis (and the moment of -m K about its
//   centre), and the roll moment of the wheelsets' spin turned with the
//   track (polar moment of inertia 220 kg m^2), K and L as the run's
//   transport record holds them at the frame;
// - a wheelset whose frame takes no force along the track (type 0): what
//   holds its speed and its spin does the work the contact's force along
//   the track and its moment about the axle would have done.
// What is left changes only by the work of the contact forces, which
// dissipate: it never rises beyond the contact's tolerances.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "railway/RailVehicle.h"
#include "railway/RailwayConfig.h"
#include "railway/RailwayRun.h"
#include "sim/binding/BodyServices.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/ModelEnergy.h"
#include "sim/binding/Playback.h"
#include "sim/binding/SimSubsystem.h"

namespace railtest {

struct TRailEnergySample {
  double t = 0;
  // Kinetic and potential energy of every body.
  double Bodies = 0;
  // Work done up to t by the transport loads of a curve and by what holds
  // the speed and spin of wheelsets whose frame takes no force along the
  // track.
  double TransportWork = 0, HeldWork = 0;
  double Total() const { return Bodies - TransportWork - HeldWork; }
};

struct TRailEnergy {
  std::vector<TRailEnergySample> Samples;
  // At the first frame: per body (every subsystem, in order) the velocity
  // of its origin along the first global axis.
  std::vector<double> StartSpeeds;
  // Largest rise of the total above its start, and the least-squares
  // slope of the total (watts) from time From on.
  double LargestRise() const {
    double R = 0;
    for (const auto& S : Samples) R = std::max(R, S.Total() - Samples.front().Total());
    return R;
  }
  double Slope(double From) const {
    double N = 0, T = 0, E = 0;
    for (const auto& S : Samples)
      if (S.t >= From) {
        N += 1;
        T += S.t;
        E += S.Total();
      }
    if (N < 3) return 0;
    T /= N;
    E /= N;
    double Num = 0, Den = 0;
    for (const auto& S : Samples)
      if (S.t >= From) {
        Num += (S.t - T) * (S.Total() - E);
        Den += (S.t - T) * (S.t - T);
      }
    return Den > 0 ? Num / Den : 0;
  }
};

namespace energydetail {

using V3 = std::array<double, 3>;

inline V3 BodyAxes(const std::array<double, 9>& A, const V3& G) {
  return {A[0] * G[0] + A[1] * G[1] + A[2] * G[2], A[3] * G[0] + A[4] * G[1] + A[5] * G[2],
          A[6] * G[0] + A[7] * G[1] + A[8] * G[2]};
}

// Origin velocity (global), rotation (global into body axes) and angular
// velocity (body axes) of a body at the current state.
struct TBodyMotion {
  V3 V{}, Omega{};
  std::array<double, 9> A{};
};
inline TBodyMotion MotionOf(int32_t Body, int32_t Subsystem) {
  TBodyMotion M;
  const double Origin[3]{0, 0, 0};
  V3 W{};
  VxService::GetVel(Body, Subsystem, Origin, M.V.data());
  VxService::GetAi0(Body, Subsystem, M.A.data());
  VxService::GetVelAng(Body, Subsystem, W.data());
  M.Omega = BodyAxes(M.A, W);
  return M;
}

// The power of the transport loads at the current state (0 while the run's
// transport record is off).
inline double TransportPower() {
  if (SubsystemCount < 1) return 0;
  const TFrameAcceleration& F = SubsystemFrameAcceleration(1);
  if (!F.Active) return 0;
  const double K = F.Linear[1], L = F.Angular[2];
  double P = 0;
  const TSimSubsystem& S = *SimSubsystems[1];
  for (size_t b = 1; b < S.Bodies.size(); ++b) {
    const TSimRigidBody& B = *S.Bodies[b];
    const TBodyMotion M = MotionOf(int32_t(b), 1);
    const V3 Force{0, -B.Mass * K, 0};
    P += Force[1] * M.V[1];
    V3 Moment{0, 0, -B.Inertia[8] * L};
    if (B.HasCentre) {
      const V3 Fb = BodyAxes(M.A, Force);
      const TVec3& C = B.Centre;
      Moment[0] += C[1] * Fb[2] - C[2] * Fb[1];
      Moment[1] += C[2] * Fb[0] - C[0] * Fb[2];
      Moment[2] += C[0] * Fb[1] - C[1] * Fb[0];
    }
    for (size_t i = 0; i < 3; ++i) P += Moment[i] * M.Omega[i];
  }
  if (RailVehicle)
    for (auto& Wp : RailVehicle->Wheels.Items()) {
      const TIntRailWheel& W = *Wp;
      if (W.WheelType == 3 || W.FrameBody < 1 || W.WheelRadius <= 0) continue;
      const double Roll = (W.Reversed ? -1.0 : 1.0) * 220 * K / W.WheelRadius;
      P += Roll * MotionOf(W.FrameBody, W.Subsystem).Omega[0];
    }
  return P;
}

// The power with which what holds a type-0 wheelset's speed and spin acts:
// minus that of the contact's force along the track and of its moment
// about the axle, which the wheelset's frame does not take (the wheel turns
// at the speed over its rolling radius besides its frame).
inline double HeldPower() {
  if (!RailVehicle) return 0;
  double P = 0;
  for (auto& Wp : RailVehicle->Wheels.Items()) {
    const TIntRailWheel& W = *Wp;
    if (W.WheelType != 0 || W.FrameBody < 1 || W.Subsystem < 1 || W.Subsystem > SubsystemCount ||
        W.CoordX < 1)
      continue;
    TSimSubsystem& S = *SimSubsystems[size_t(W.Subsystem)];
    const double* V = S.CurrentVelocities();
    double Speed = InertialSC0 ? std::hypot(V[W.CoordX - 1], V[W.CoordY - 1])
                               : (W.Reversed ? -1.0 : 1.0) * V[W.CoordX - 1];
    if (std::fabs(Speed) < 0.1) Speed = Speed < 0 ? -0.1 : 0.1;
    const double Spin = Speed / (W.WheelRadius - W.InitialProfileHeight[0]);
    const TBodyMotion M = MotionOf(W.FrameBody, W.Subsystem);
    const V3 Mb = BodyAxes(M.A, W.ContactMoment);
    P -= W.ContactForce[0] * M.V[0] + Mb[1] * (M.Omega[1] + Spin);
  }
  return P;
}

}  // namespace energydetail

// Replays Recording of the model in Folder (opened here with the
// configuration it last saved; closed again) and measures its energy at
// every frame. The caller's test has the model evaluation and the railway
// vehicle installed. Empty when the model does not open or the replay fails.
inline TRailEnergy RecordedRailEnergy(const std::filesystem::path& Folder,
                                      const std::filesystem::path& Recording) {
  using namespace energydetail;
  TRailEnergy R;
  if (!MainObject.OpenModelFolder(Folder)) return R;
  if (ReadRailwayConfig((Folder / "last.rwc").string()) != 0) {
    MainObject.CloseModel();
    return R;
  }
  double TransportWork = 0, HeldWork = 0, LastT = 0, LastTransport = 0, LastHeld = 0;
  XvaReplayOutput = [&](double t, int32_t, int32_t) {
    // The contact at the frame (the replay shows the frame's state without
    // it): the wheels' contact loads and the curve's transport record.
    RailVehicleForces(false);
    const double PT = TransportPower(), PH = HeldPower();
    if (!R.Samples.empty()) {
      TransportWork += 0.5 * (PT + LastTransport) * (t - LastT);
      HeldWork += 0.5 * (PH + LastHeld) * (t - LastT);
    } else {
      for (int32_t s = 1; s <= SubsystemCount; ++s)
        for (size_t b = 1; b < SimSubsystems[size_t(s)]->Bodies.size(); ++b)
          R.StartSpeeds.push_back(MotionOf(int32_t(b), s).V[0]);
    }
    LastT = t;
    LastTransport = PT;
    LastHeld = PH;
    R.Samples.push_back({t, ComputeEnergy(), TransportWork, HeldWork});
  };
  const int32_t Code = PlayXvaFile(Recording.string(), true);
  XvaReplayOutput = nullptr;
  MainObject.CloseModel();
  if (Code != 0) R.Samples.clear();
  return R;
}

}  // namespace railtest
