// The total energy of a railway vehicle along the recording of a run,
// measured in the inertial frame. The model folder is opened in this
// process as the program opens it (its working state restored: identifiers,
// railway configuration), the recording is replayed through the program's
// own replay, and at every frame the measure takes
// - the kinetic and potential energy of every body as the program takes it
//   for its energy error (the potential along the first subsystem's
//   gravity, so a body lifted by the track's cant or height gains it);
// - the energy of the linear springs among the bipolar forces (a vehicle's
//   suspension), 1/2 k (L - x0)^2 at the length L between their points;
// less the work of what acts on the vehicle besides its contact with the
// rails and its own forces:
// - a curve carried by transport terms (the frame not following the curve):
//   the lateral transport force -m K on every body of subsystem 1, the
//   moment -J L about its vertical axis (and the moment of -m K about its
//   centre), and the roll moment of the wheelsets' spin turned with the
//   track (polar moment of inertia 220 kg m^2), K and L as the run's
//   transport record holds them at the frame;
// - a wheelset whose frame takes no force along the track (type 0): what
//   holds its speed and its spin does the work the contact's force along
//   the track and its moment about the axle would have done.
// What is left changes only by the work of the contact forces and of the
// dampers, which dissipate: it never rises beyond the contact's tolerances.
// The work the creep dissipated (the side records' creep power, trapezoids
// over the frames) is kept beside it: added back, what is left is what the
// dampers took.
// - the energy of the rails' deflection under the wheels: each side's
//   rail head pushed aside by its lateral displacement against the lateral
//   stiffness and rolled against the roll stiffness (massless springs: a
//   wheelset started with its flange pressed into the rail starts with the
//   rail pushed aside, holding what it gives back as it springs home), and
//   pressed down: the vertical force is the static load Q0 less cZ times
//   the side's gap d from the gaps' zero, the potential whose fall is its
//   work is -Q0 d + 1/2 cZ d^2 (constant once the wheel lifts, d > Q0/cZ),
//   taken from the zero the forces take: with the gravity of the weight
//   that Q0 carries it is the contact's vertical spring, preloaded.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "railway/RWTrack.h"
#include "railway/RailVehicle.h"
#include "railway/RailwayConfig.h"
#include "railway/RailwayRun.h"
#include "railway/SideContact.h"
#include "sim/binding/BodyServices.h"
#include "sim/binding/ForceElements.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/ModelEnergy.h"
#include "sim/binding/Playback.h"
#include "sim/binding/ScalarForces.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/binding/SubsystemTrees.h"
#include "sim/binding/tests/BindingTestSupport.h"
#include "sim/shell/ModelSession.h"

namespace railtest {

// One body at a recorded frame (global axes): the velocity of its centre
// of mass, the position of its origin and its axes (rows: the body's
// first, second and third axis).
struct TBodyFrame {
  std::array<double, 3> Velocity{}, Origin{};
  std::array<double, 9> Axes{};
};

// One recorded frame as the measure sees it; the bodies of every subsystem
// in order.
struct TEnergyFrame {
  double Time = 0;
  // Kinetic and potential energy of every body; the springs' energy; the
  // rails' deflection energy.
  double Bodies = 0, Springs = 0, Rails = 0;
  // Work done up to Time by the transport loads of a curve and by what
  // holds the speed and spin of wheelsets whose frame takes no force along
  // the track.
  double TransportWork = 0, HeldWork = 0;
  // Work the creep forces of the wheels' contacts dissipated up to Time.
  double FrictionWork = 0;
  std::vector<TBodyFrame> BodyFrames;
  double Total() const { return Bodies + Springs + Rails - TransportWork - HeldWork; }
};

struct TRailEnergy {
  std::vector<TEnergyFrame> Frames;
  // What the recording resolves of the bodies' energy at the start: its
  // values are singles (relative rounding 2^-24), so a body's kinetic
  // energy 1/2 m v^2 is known to m v^2 2^-24 and its potential m g h to
  // m g |h| 2^-24; the sum over the bodies. Two frames' totals differ by up
  // to twice it with nothing changed.
  double Resolution = 0;
  // Largest rise of the total above its start (0 when it never rises).
  double LargestRise() const {
    double R = 0;
    for (const auto& F : Frames) R = std::max(R, F.Total() - Frames.front().Total());
    return R;
  }
  // The total at the end with what the contacts' creep dissipated added
  // back, less the total at the start: what is left was lost by the
  // dampers (never gained), so it does not rise above the start.
  double EndBalance() const {
    if (Frames.empty()) return 0;
    return Frames.back().Total() + Frames.back().FrictionWork - Frames.front().Total();
  }
  // Least-squares slope of the total (watts) from time From on.
  double Slope(double From) const {
    double N = 0, T = 0, E = 0;
    for (const auto& F : Frames)
      if (F.Time >= From) {
        N += 1;
        T += F.Time;
        E += F.Total();
      }
    if (N < 3) return 0;
    T /= N;
    E /= N;
    double Num = 0, Den = 0;
    for (const auto& F : Frames)
      if (F.Time >= From) {
        Num += (F.Time - T) * (F.Total() - E);
        Den += (F.Time - T) * (F.Time - T);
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

// Body b of subsystem s at the current state.
inline TBodyFrame FrameOf(int32_t b, int32_t s) {
  TBodyFrame F;
  const double Origin[3]{0, 0, 0};
  VxService::GetPoint(b, s, Origin, F.Origin.data());
  VxService::GetAi0(b, s, F.Axes.data());
  VxService::GetVel(b, s, SimSubsystems[size_t(s)]->Bodies[size_t(b)]->Centre.data(),
                    F.Velocity.data());
  return F;
}

// The linear springs among the bipolar forces of every subsystem.
using TSprings = std::vector<std::pair<TSimBipolarFrc*, const TLinearScalarFrc*>>;
inline TSprings LinearSprings() {
  TSprings Out;
  for (size_t s = 1; s < SimSubsystems.size(); ++s) {
    auto It = SimSubsystems[s]->ElementLists.find(BipolarForceList);
    if (It == SimSubsystems[s]->ElementLists.end()) continue;
    for (TSimBasicElement* E : It->second)
      if (auto* B = dynamic_cast<TSimBipolarFrc*>(E))
        if (auto* L = dynamic_cast<const TLinearScalarFrc*>(B->Law.get());
            L != nullptr && L->ArgumentIsX)
          Out.push_back({B, L});
  }
  return Out;
}
inline double SpringEnergy(const TSprings& Springs) {
  double E = 0;
  for (const auto& [B, L] : Springs) {
    const double Stretch = B->GetArgument() - L->X0;
    E += 0.5 * std::fabs(L->K) * Stretch * Stretch;
  }
  return E;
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
// minus that of the contact's force along the track at the wheel (in the
// inertial frame the curve turns it away from the first global axis) and
// of its moment about the axle, which the wheelset's frame does not take
// (the wheel turns at the speed over its rolling radius besides its frame).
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
    const TRailVector3& T = W.TrackAlong;
    const V3& F = W.ContactForce;
    const double Along = F[0] * T[0] + F[1] * T[1] + F[2] * T[2];
    const double Moving = M.V[0] * T[0] + M.V[1] * T[1] + M.V[2] * T[2];
    P -= Along * Moving + Mb[1] * (M.Omega[1] + Spin);
  }
  return P;
}

// The power the creep forces of the wheels' contacts dissipate at the
// current contact, as the contact's side records give it (the main and the
// second contact of each side).
inline double FrictionPower() {
  if (!RailVehicle) return 0;
  double P = 0;
  for (const auto& W : RailVehicle->Wheels.Items())
    for (int32_t S = 1; S <= 2; ++S)
      if (const double* R = W->SideRecord(S))
        P += R[SideRec::Power1] + (W->SecondContact[size_t(S - 1)] ? R[SideRec::Power2] : 0.0);
  return P;
}

// The rails' deflection energy at the current contact: per side 1/2 cY g^2
// for the rail head's lateral displacement g and 1/2 cPhi phi^2 for its
// roll, and -Q0 d + 1/2 cZ d^2 for its vertical gap d from the gaps' zero
// under the static load Q0 (-Q0^2 / 2 cZ once the wheel lifts), with the
// stiffness the contact takes (the library's when it answered, else the
// track's).
inline double RailDeflectionEnergy() {
  if (!RailVehicle || !RailTrack) return 0;
  double E = 0;
  for (const auto& W : RailVehicle->Wheels.Items())
    for (size_t S = 0; S < 2; ++S) {
      double cY = RailTrack->StiffnessY, cZ = RailTrack->StiffnessZ;
      if (TrackStiffnessValues.Active) {
        const double H = S == 0 ? TrackStiffnessValues.LeftY : TrackStiffnessValues.RightY;
        if (H > 0) cY = H;
        const double V = S == 0 ? TrackStiffnessValues.LeftZ : TrackStiffnessValues.RightZ;
        if (V > 0) cZ = V;
      }
      E += 0.5 * cY * W->RailLateralDisp[S] * W->RailLateralDisp[S] +
           0.5 * RailTrack->StiffnessPhi * W->RailRoll[S] * W->RailRoll[S];
      const double Q0 = W->StaticLoad;
      if (cZ > 0 && Q0 > 0) {
        const double D = std::min(W->ContactGap[S], Q0 / cZ);
        E += -Q0 * D + 0.5 * cZ * D * D;
      }
    }
  return E;
}

}  // namespace energydetail

// Replays Recording of the model in Folder (opened here with its working
// state; closed again) and measures its energy at every frame. The caller's
// test has the model evaluation and the railway vehicle installed (a
// RailwayRunTest). Empty when the model does not open or the replay fails.
inline TRailEnergy RecordedRailEnergy(const std::filesystem::path& Folder,
                                      const std::filesystem::path& Recording) {
  using namespace energydetail;
  TRailEnergy R;
  if (!MainObject.OpenModelFolder(Folder)) return R;
  if (!RestoreSession(Folder)) {
    MainObject.CloseModel();
    return R;
  }
  const TSprings Springs = LinearSprings();
  double TransportWork = 0, HeldWork = 0, LastT = 0, LastTransport = 0, LastHeld = 0;
  double FrictionWork = 0, LastFriction = 0;
  XvaReplayOutput = [&](double t, int32_t, int32_t) {
    // The contact at the frame (the replay shows the frame's state without
    // it): the wheels' contact loads and the curve's transport record.
    RailVehicleForces(false);
    const double PT = TransportPower(), PH = HeldPower(), PF = FrictionPower();
    if (!R.Frames.empty()) {
      TransportWork += 0.5 * (PT + LastTransport) * (t - LastT);
      HeldWork += 0.5 * (PH + LastHeld) * (t - LastT);
      FrictionWork += 0.5 * (PF + LastFriction) * (t - LastT);
    }
    LastT = t;
    LastTransport = PT;
    LastHeld = PH;
    LastFriction = PF;
    if (R.Frames.empty()) {
      const std::vector<TEnergyBody> Bodies = ModelEnergyBodies();
      const std::array<double, 3> Still{0, 0, 0};
      for (const TEnergyBody& B : Bodies) {
        const double Kinetic = ::ComputeEnergy({B}, Still);
        const double Potential = ::ComputeEnergy({B}, SimSubsystems[1]->Gravity) - Kinetic;
        R.Resolution += (2 * Kinetic + std::fabs(Potential)) * std::ldexp(1.0, -24);
      }
    }
    TEnergyFrame F{t,
                   ComputeEnergy(),
                   SpringEnergy(Springs),
                   RailDeflectionEnergy(),
                   TransportWork,
                   HeldWork,
                   FrictionWork,
                   {}};
    for (int32_t s = 1; s <= SubsystemCount; ++s)
      for (size_t b = 1; b < SimSubsystems[size_t(s)]->Bodies.size(); ++b)
        F.BodyFrames.push_back(FrameOf(int32_t(b), s));
    R.Frames.push_back(std::move(F));
  };
  const int32_t Code = PlayXvaFile(Recording.string(), true);
  XvaReplayOutput = nullptr;
  MainObject.CloseModel();
  if (Code != 0) R.Frames.clear();
  return R;
}

// The fixture of tests that run railway models by vxsimul in batch and
// measure their recordings here: the model evaluation and the railway
// vehicle installed; the replay's output and the model let go afterwards.
class RailwayRunTest : public RunBindingTest {
 protected:
  void SetUp() override {
    RunBindingTest::SetUp();
    InstallRailwayVehicle();
  }
  void TearDown() override {
    XvaReplayOutput = nullptr;
    MainObject.CloseModel();
    RunBindingTest::TearDown();
  }
};

}  // namespace railtest
