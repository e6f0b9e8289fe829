// The energy of a railway model's run in the inertial frame, measured on
// the recording that vxsimul wrote in batch: the model folder is opened in
// this process with its library (under the binding of a RunBindingTest),
// each recorded frame's coordinates and velocities go into its subsystems,
// and the bodies' motion gives
//   the kinetic energy (the centre of mass's translation and the rotation
//   about it, every body of every subsystem),
//   the potential energy in gravity (9.81 m/s^2 along the model's gravity,
//   heights as they stand in the inertial frame, the track's included),
//   the energy of the linear springs among the bipolar forces,
//   1/2 k (L - x0)^2 at the length L between their points.
// The rails' own deflection under the wheels (massless springs holding a
// few joules) is not counted. With the frame following a curve (no
// inertial frame) the coordinates are not inertial and the measure does
// not apply as it stands.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "sim/binding/BodyServices.h"
#include "sim/binding/ForceElements.h"
#include "sim/binding/IdentifierChanges.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/ModelEnergy.h"
#include "sim/binding/ScalarForces.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/binding/SubsystemTrees.h"

namespace railtest {

// One body at a recorded frame (global axes): the velocity of its centre
// of mass, the position of its origin and its axes (rows: the body's
// first, second and third axis); its mass, its inertia about its centre
// and its angular velocity (both in its own axes), from which a measure of
// another frame (a curve carried by transport terms) can be built.
struct TBodyFrame {
  std::array<double, 3> Velocity{}, Origin{};
  std::array<double, 9> Axes{};
  double Mass = 0;
  std::array<double, 9> Inertia{};
  std::array<double, 3> Omega{};
};

// One recorded frame as the measure sees it; the bodies in the order of
// the trees' members (subsystem 1 first), each subsystem's in its order.
struct TEnergyFrame {
  double Time = 0;
  double Kinetic = 0, Gravity = 0, Springs = 0;
  std::vector<TBodyFrame> Bodies;
  double Total() const { return Kinetic + Gravity + Springs; }
};

// The energy of every frame of a recording (frames of singles as
// RecordingFrames cuts them: time, then q, v and a of every tree member)
// of the model in Folder. The model is opened here and closed again; false
// (with a test failure) when it does not open or a frame is too short.
inline bool MeasureRecording(const std::filesystem::path& Folder,
                             const std::vector<std::vector<float>>& Frames,
                             std::vector<TEnergyFrame>& Out) {
  Out.clear();
  if (!MainObject.OpenModelFolder(Folder)) {
    ADD_FAILURE() << "the model in " << Folder << " did not open";
    return false;
  }
  // The model's expressions evaluated as the program's session does it:
  // the placement of the subsystems (their frames) among them.
  IdentifiersChanged();
  std::vector<TSimSubsystem*> Members;
  size_t Length = 1;
  for (const auto& T : TreeList)
    for (int32_t s : T->Members) {
      TSimSubsystem* S = SimSubsystems[size_t(s)].get();
      Members.push_back(S);
      Length += 3 * size_t(S->NState);
    }
  // The linear springs among the bipolar forces of every subsystem.
  std::vector<std::pair<TSimBipolarFrc*, const TLinearScalarFrc*>> Springs;
  for (size_t s = 1; s < SimSubsystems.size(); ++s) {
    auto It = SimSubsystems[s]->ElementLists.find(BipolarForceList);
    if (It == SimSubsystems[s]->ElementLists.end()) continue;
    for (TSimBasicElement* E : It->second)
      if (auto* B = dynamic_cast<TSimBipolarFrc*>(E))
        if (auto* L = dynamic_cast<const TLinearScalarFrc*>(B->Law.get());
            L != nullptr && L->ArgumentIsX)
          Springs.push_back({B, L});
  }
  const std::array<double, 3> G = SimSubsystems[1]->Gravity;
  for (const std::vector<float>& F : Frames) {
    if (F.size() < Length) {
      ADD_FAILURE() << "a frame of " << F.size() << " values, the model asks for " << Length;
      MainObject.CloseModel();
      return false;
    }
    size_t At = 1;
    for (TSimSubsystem* S : Members) {
      const size_t N = size_t(S->NState);
      for (size_t i = 0; i < N; ++i) {
        S->Coords[i] = S->PredictorCoords[i] = F[At + i];
        S->Velocities[i] = S->PredictorVelocities[i] = F[At + N + i];
      }
      At += 3 * N;
    }
    // Every tree's kinematics at the frame's state, as an evaluation of the
    // run computes them (the libraries' own and the built-in bodies').
    for (TSimSubsystem* S : Members) S->UpdateKinematics();
    const UserVarsRec Saved = *UserVars;
    *UserVars = UserVarsRec{};
    UserVars->KinemCalculation = 1;
    for (size_t k = 1; k <= TreeList.size(); ++k) CalcTreeRightHandSides(false, int32_t(k));
    *UserVars = Saved;
    TEnergyFrame E;
    E.Time = F[0];
    for (TSimSubsystem* S : Members)
      for (int32_t b = 1; b < int32_t(S->Bodies.size()); ++b) {
        TBodyFrame Body;
        const double Zero[3]{0, 0, 0};
        VxService::GetPoint(b, S->isubs, Zero, Body.Origin.data());
        VxService::GetAi0(b, S->isubs, Body.Axes.data());
        E.Bodies.push_back(Body);
      }
    size_t Index = 0;
    for (const TEnergyBody& B : ModelEnergyBodies()) {
      const auto& A = B.A;
      const auto& w = B.Omega;
      const auto& c = B.Center;
      // The centre of mass and its velocity: r + A^T c, v + A^T (w x c).
      const std::array<double, 3> wc{w[1] * c[2] - w[2] * c[1], w[2] * c[0] - w[0] * c[2],
                                     w[0] * c[1] - w[1] * c[0]};
      std::array<double, 3> r{}, v{};
      for (size_t i = 0; i < 3; ++i) {
        r[i] = B.R[i] + A[i] * c[0] + A[3 + i] * c[1] + A[6 + i] * c[2];
        v[i] = B.V[i] + A[i] * wc[0] + A[3 + i] * wc[1] + A[6 + i] * wc[2];
      }
      const auto& J = B.Inertia;
      double Jw[3];
      for (size_t i = 0; i < 3; ++i)
        Jw[i] = J[3 * i] * w[0] + J[3 * i + 1] * w[1] + J[3 * i + 2] * w[2];
      E.Kinetic += 0.5 * B.Mass * (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) +
                   0.5 * (w[0] * Jw[0] + w[1] * Jw[1] + w[2] * Jw[2]);
      E.Gravity -= B.Mass * 9.81 * (r[0] * G[0] + r[1] * G[1] + r[2] * G[2]);
      if (Index < E.Bodies.size()) {
        TBodyFrame& Body = E.Bodies[Index++];
        Body.Velocity = v;
        Body.Mass = B.Mass;
        Body.Inertia = B.Inertia;
        Body.Omega = B.Omega;
      }
    }
    for (auto& [B, L] : Springs) {
      const double Stretch = B->GetArgument() - L->X0;
      E.Springs += 0.5 * std::fabs(L->K) * Stretch * Stretch;
    }
    Out.push_back(E);
  }
  MainObject.CloseModel();
  return true;
}

// How far the total energy rises above its value at the first frame, at
// most (0 when it never rises).
inline double LargestRise(const std::vector<TEnergyFrame>& E) {
  double Rise = 0;
  for (const TEnergyFrame& F : E) Rise = std::max(Rise, F.Total() - E.front().Total());
  return Rise;
}

// The slope (least squares, J/s) of the total energy over the frames from
// time From on.
inline double EnergySlope(const std::vector<TEnergyFrame>& E, double From) {
  double N = 0, St = 0, Se = 0, Stt = 0, Ste = 0;
  for (const TEnergyFrame& F : E) {
    if (F.Time < From) continue;
    const double t = F.Time - From, e = F.Total() - E.front().Total();
    N += 1, St += t, Se += e, Stt += t * t, Ste += t * e;
  }
  const double D = N * Stt - St * St;
  return N > 1 && D > 0 ? (N * Ste - St * Se) / D : 0.0;
}

}  // namespace railtest
