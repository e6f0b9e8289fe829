#include "railway/RailwayRun.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <vector>
#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"

#include <cstring>
#include "foundation/Globals.h"
#include "model/Joints.h"
#include "model/ModelTime.h"
#include "railway/ContactTables.h"
#include "railway/DummyWagons.h"
#include "railway/RailVehicle.h"
#include "railway/RailwayConfig.h"
#include "railway/RailwayState.h"
#include "railway/SideContact.h"
#include "railway/TrackGraphics.h"
#include "railway/WheelCoupling.h"
#include "railway/WheelsetScan.h"
#include "sim/binding/BodyServices.h"
#include "sim/binding/ElementServices.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/Playback.h"
#include "sim/binding/RunObservers.h"
#include "sim/binding/ScalarForces.h"
#include "sim/binding/SimHooks.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/binding/SubsystemTrees.h"
#include "sim/binding/TreeSolve.h"
#include "sim/errors/ErrorCodes.h"
#include "sim/shell/ModelSession.h"
#include "sim/shell/SessionConfig.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/RunLoop.h"
#include "sim/solvers/RunState.h"
#include "sim/solvers/XvaRecording.h"
#include "sim/variables/RailwayHooks.h"

namespace {

constexpr int32_t TextDummyWithoutResistance = 10045;
// Names of the contact-force vectors of a wheel side.
constexpr int32_t TextLateralCreep = 10116, TextFlangeCreep = 10117, TextNormalForce = 10131,
                  TextFlangeNormalForce = 10132, TextLongitudinalCreep = 10133;

TSimSubsystem* SubsystemOf(int32_t S) {
  return S >= 1 && size_t(S) < SimSubsystems.size() ? SimSubsystems[size_t(S)].get() : nullptr;
}

// The binding's answers to the vehicle.
void BindVehicleModel(TRailVehicle& V) {
  V.Model.IdentifierValue = ModelIdentifierValue;
  V.Model.PutIdentifier = [](int32_t S, const std::string& Name, double Value) {
    VxService::PutSymbol(Name.c_str(), Value, S);
  };
  V.Model.SubsystemCount = [] { return SubsystemCount; };
  V.Model.BodyMasses = [](int32_t S) {
    std::vector<double> M;
    if (TSimSubsystem* Sub = SubsystemOf(S))
      for (size_t i = 1; i < Sub->Bodies.size(); ++i) M.push_back(Sub->Bodies[i]->Mass);
    return M;
  };
  V.Model.FrameX = [](const TIntRailWheel& W) {
    if (SubsystemOf(W.Subsystem) == nullptr || W.FrameBody < 1) return 0.0;
    double Zero[3]{0, 0, 0}, P[3]{0, 0, 0};
    VxService::GetPoint(W.FrameBody, W.Subsystem, Zero, P);
    return P[0];
  };
}

// What the body services tell of one side of a wheel.
TSideBodyState SideState(const TIntRailWheel& W, int32_t Side) {
  TSideBodyState B;
  double A[9];
  VxService::GetAi0(W.FrameBody, W.Subsystem, A);
  // The services' matrix turns global into body axes; the state holds the
  // body axes in global axes.
  B.Rotation = {A[0], A[3], A[6], A[1], A[4], A[7], A[2], A[5], A[8]};
  const auto& Off = Side == 1 ? W.LeftContactOffset : W.RightContactOffset;
  // The coupled wheels (type 3) turn on their own: the side's centre is its
  // wheel body's origin.
  const int32_t WheelBody = Side == 1 ? W.LeftWheelBody : W.RightWheelBody;
  const bool Coupled = W.WheelType == 3 && WheelBody > 0;
  double Local[3]{Off[0], Off[1], 0};
  if (Coupled) Local[0] = Local[1] = 0;
  VxService::GetPoint(Coupled ? WheelBody : W.FrameBody, W.Subsystem, Local, B.Centre.data());
  VxService::GetVel(Coupled ? WheelBody : W.FrameBody, W.Subsystem, Local, B.Velocity.data());
  const int32_t Spinning = Coupled ? WheelBody : W.WheelType == 0 ? W.FrameBody : W.AxleBody;
  VxService::GetVelAng(Spinning > 0 ? Spinning : W.FrameBody, W.Subsystem, B.Omega.data());
  if (TSimSubsystem* S = SubsystemOf(W.Subsystem); S != nullptr && W.CoordX >= 1)
    B.CoordX = S->CurrentCoordinates()[W.CoordX - 1];
  const double Origin[3]{0, 0, 0};
  VxService::GetPoint(W.FrameBody, W.Subsystem, Origin, B.Frame.data());
  return B;
}

double CoordinateVelocity(const TIntRailWheel& W, int32_t C) {
  TSimSubsystem* S = SubsystemOf(W.Subsystem);
  return S != nullptr && C >= 1 && C <= S->NState ? S->CurrentVelocities()[C - 1] : 0.0;
}

// The model library's track stiffness and track profile at position P of
// a wheel (each only when the library has it; the profile only on a track
// that is not even).
void AskTrackHooks(double P) {
  using TTrackFn =
      integer (*)(real_, real_*, real_*, real_*, real_*, real_*, real_*, real_*, real_*);
  TrackStiffnessValues.Active = false;
  RailVehicle->Geometry.LibraryProfile.Active = false;
  TSimSubsystem* S = SubsystemOf(1);
  if (S == nullptr) return;
  if (S->HasEntry(meTrackStiffness)) {
    TTrackStiffnessValues& H = TrackStiffnessValues;
    H.Active = S->Entry<TTrackFn>(meTrackStiffness)(P, &H.LeftZ, &H.RightZ, &H.LeftY, &H.RightY,
                                                    &H.DampLeftZ, &H.DampRightZ, &H.DampLeftY,
                                                    &H.DampRightY) == 1;
  }
  if (!EvenTrack && S->HasEntry(meTrackProfile)) {
    TTrackProfileValues& T = RailVehicle->Geometry.LibraryProfile;
    T.Active =
        S->Entry<TTrackFn>(meTrackProfile)(P, &T.LeftZ, &T.RightZ, &T.LeftY, &T.RightY, &T.DerLeftZ,
                                           &T.DerRightZ, &T.DerLeftY, &T.DerRightY) == 1;
  }
}

// Holding mode of the static and linear computations: stiff springs hold
// the wheelset's frame (force Fb, moments Mb in its axes; AxleMoment the
// moment about a rotating axle); Number counts the wheels from 1.
void HoldWheelset(const TIntRailWheel& W, int32_t Number, bool Rotating, double* Fb, double* Mb,
                  double& AxleMoment) {
  if (AnalysisMode < 1 || AnalysisMode > 3) return;
  TSimSubsystem* S = SubsystemOf(W.Subsystem);
  auto X = [&](int32_t C) {
    return S != nullptr && C >= 1 && C <= S->NState ? S->CurrentCoordinates()[C - 1] : 0.0;
  };
  const double Wk = std::sqrt(double(Number)) * 1e10;
  if (RailVehicle->FixWheelsets || AnalysisMode != 2) {
    Fb[0] += -Wk * X(W.CoordX);
    Fb[1] = -Wk * X(W.CoordY);
    Fb[2] = -Wk * X(W.CoordZ);
    Mb[0] = -Wk * X(W.CoordRoll);
    Mb[2] = -Wk * X(W.CoordYaw);
    if (Rotating) AxleMoment = -Wk * X(W.CoordSpin);
  } else if (Number == 1) {
    Fb[0] += -(1e4 * X(W.CoordX) + 100 * CoordinateVelocity(W, W.CoordX));
    if (Rotating) AxleMoment -= 10 * X(W.CoordSpin);
  }
}

// A wheel of type 3, whose wheels turn on the axle against a friction
// coupling: first the coupling of each wheel (its wheel's rotation against
// the axle into user variables 1 + 2n and 2 + 2n, its sliding into the
// side record), then each side's contact force on its wheel, the moments
// about the axle on the wheels and the others on the frame.
void ApplyCoupledWheelForces(TIntRailWheel& W, const TWheelForces& R, int32_t Number) {
  TSimSubsystem* S = SubsystemOf(W.Subsystem);
  if (S == nullptr || W.LeftWheelBody < 1 || W.RightWheelBody < 1 || W.AxleBody < 1) return;
  std::array<double, 9> A;
  VxService::GetAi0(W.FrameBody, W.Subsystem, A.data());
  std::array<double, 2> Vertical{0, 0}, Lateral{0, 0};
  for (int32_t Side = 1; Side <= 2; ++Side)
    if (const double* Rec = W.SideRecord(Side)) {
      Vertical[size_t(Side - 1)] = Rec[SideRec::RailFz];
      Lateral[size_t(Side - 1)] = Rec[SideRec::RailFy];
    }
  // The coupling's loads are a function of the state alone, whatever the
  // integrator's step in progress: every method integrates the same
  // equations.
  const TCouplingLoads C = ComputeWheelCoupling(W, S->CurrentCoordinates(), S->CurrentVelocities(),
                                                A, Vertical, Lateral);
  const int32_t Wheels[2]{W.LeftWheelBody, W.RightWheelBody};
  for (size_t K = 0; K < 2; ++K) {
    const size_t U = 1 + 2 * size_t(W.Number) + K;
    if (U < UserVariables.size()) UserVariables[U] = C.RelativeRotation[K];
    // The record holds the sliding as its byte 392.
    if (double* Rec = W.SideRecord(int32_t(K + 1))) {
      Rec[SideRec::Sliding] = 0;
      reinterpret_cast<unsigned char*>(Rec + SideRec::Sliding)[0] = C.Sliding[K] ? 1 : 0;
    }
    VxService::AddForceToBody(Wheels[K], W.Subsystem, C.WheelForce[K].data(), 1);
    const double Spin[3]{0, C.WheelSpinMoment[K], 0};
    VxService::AddMomentToBody(Wheels[K], W.Subsystem, Spin, 0);
  }
  VxService::AddForceToBody(W.AxleBody, W.Subsystem, C.AxleForce.data(), 1);
  const double AxleSpin[3]{0, C.AxleSpinMoment, 0};
  VxService::AddMomentToBody(W.AxleBody, W.Subsystem, AxleSpin, 0);
  // The contact: each side's force on its wheel (global axes), the moment
  // about the axle on the wheel, roll and yaw on the frame (frame axes).
  // The frame carries the coupling's moments about the axle: each body's
  // second axis in the frame's axes.
  auto SpinAxis = [&](int32_t Body) {
    double B[9];
    VxService::GetAi0(Body, W.Subsystem, B);
    std::array<double, 3> Axis{};
    for (size_t R = 0; R < 3; ++R)
      Axis[R] = A[3 * R] * B[3] + A[3 * R + 1] * B[4] + A[3 * R + 2] * B[5];
    return Axis;
  };
  const std::array<double, 3> Carried =
      CouplingFrameMoment(C, {SpinAxis(Wheels[0]), SpinAxis(Wheels[1])}, SpinAxis(W.AxleBody));
  double Fb[3]{0, 0, 0}, Mb[3]{Carried[0], Carried[1], Carried[2] + C.FrameYawMoment};
  const TRailVector3* Forces[2]{&R.FL, &R.FR};
  const TRailVector3* Moments[2]{&R.ML, &R.MR};
  for (size_t K = 0; K < 2; ++K) {
    VxService::AddForceToBody(Wheels[K], W.Subsystem, Forces[K]->data(), 1);
    const TRailVector3& M = *Moments[K];
    double Body[3];
    for (int i = 0; i < 3; ++i)
      Body[i] = A[size_t(3 * i)] * M[0] + A[size_t(3 * i + 1)] * M[1] + A[size_t(3 * i + 2)] * M[2];
    const double Spin[3]{0, Body[1], 0};
    VxService::AddMomentToBody(Wheels[K], W.Subsystem, Spin, 0);
    Mb[0] += Body[0];
    Mb[2] += Body[2];
  }
  double NoAxle = 0;
  HoldWheelset(W, Number, false, Fb, Mb, NoAxle);
  VxService::AddForceToBody(W.FrameBody, W.Subsystem, Fb, 0);
  VxService::AddMomentToBody(W.FrameBody, W.Subsystem, Mb, 0);
}

// The wheel's force and moment on its bodies (body axes): the frame takes
// the lateral and vertical force and the roll and yaw moments (the roll
// moment with the Gyroscopic term of the curve), a rotating
// axle ("6dof", "7dof") also the longitudinal force on the frame and the
// moment about the axle; the coupled wheels of type 3 take theirs on their
// own bodies. In the holding mode of the static and linear computations
// stiff springs hold the wheelset (Number: from 1). Along is the track's
// longitudinal direction at the wheel (global axes).
void ApplyWheelForces(TIntRailWheel& W, const TWheelForces& R, int32_t Number, double Gyroscopic,
                      const TRailVector3& Along) {
  if (W.WheelType == 3) {
    ApplyCoupledWheelForces(W, R, Number);
    return;
  }
  const bool Rotating = W.WheelType == 1 || W.WheelType == 2;
  double A[9];
  VxService::GetAi0(W.FrameBody, W.Subsystem, A);
  // A frame that does not turn with its wheels takes no force along the
  // track: the part along the track at the wheel goes (in the inertial
  // frame the curve turns it away from the global first axis), not the part
  // along the frame's own axis, which a slight pitch or yaw would tilt
  // against the track and turn the weight into a push.
  const double Ft = Rotating ? 0.0 : R.F[0] * Along[0] + R.F[1] * Along[1] + R.F[2] * Along[2];
  const double F[3]{R.F[0] - Ft * Along[0], R.F[1] - Ft * Along[1], R.F[2] - Ft * Along[2]};
  double Fb[3], Mb[3];
  for (int i = 0; i < 3; ++i) {
    Fb[i] = A[3 * i] * F[0] + A[3 * i + 1] * F[1] + A[3 * i + 2] * F[2];
    Mb[i] = A[3 * i] * R.M[0] + A[3 * i + 1] * R.M[1] + A[3 * i + 2] * R.M[2];
  }
  double AxleMoment = Rotating ? Mb[1] : 0;
  Mb[1] = 0;
  Mb[0] += Gyroscopic;
  HoldWheelset(W, Number, Rotating, Fb, Mb, AxleMoment);
  VxService::AddForceToBody(W.FrameBody, W.Subsystem, Fb, 0);
  VxService::AddMomentToBody(W.FrameBody, W.Subsystem, Mb, 0);
  if (Rotating && W.AxleBody > 0) {
    double Axle[3]{0, AxleMoment, 0};
    VxService::AddMomentToBody(W.AxleBody, W.Subsystem, Axle, 0);
  }
}

// The force vectors kept in the wheel (per side: 0 the normal force of the
// main contact, 1 that of the second, 2 and 3 the longitudinal and lateral
// creep force, 4 the creep force of the second contact, 5 and 6 the
// contact points).
enum { FvNormal1, FvNormal2, FvLongitudinal, FvLateral, FvCreep2, FvPoint1, FvPoint2 };

// The global contact points of both sides of W after its contact
// computation, through its frame body: the nominal circle's lateral offset
// less the profile coordinate on the side's own side, the profile height
// below the centre (the second contact ahead by its lead).
void SetContactPoints(TIntRailWheel& W) {
  for (int32_t Side = 1; Side <= 2; ++Side) {
    auto& V = W.ForceVectors[size_t(Side - 1)];
    V[FvPoint1] = V[FvPoint2] = {0, 0, 0};
    const double* R = W.SideRecord(Side);
    if (R == nullptr || W.FrameBody < 1) continue;
    const double Sg = (Side == 1) != W.Reversed ? 1.0 : -1.0;
    double Local[3]{0, Sg * (W.HalfBase - R[SideRec::WheelY]), R[SideRec::WheelZ] - W.WheelRadius};
    double P[3]{0, 0, 0};
    VxService::GetPoint(W.FrameBody, W.Subsystem, Local, P);
    V[FvPoint1] = {P[0], P[1], P[2]};
    if (!W.SecondContact[size_t(Side - 1)]) continue;
    double Local2[3]{R[SideRec::Lead2], Sg * (W.HalfBase - R[SideRec::Wheel2Y]),
                     R[SideRec::Wheel2Z] - W.WheelRadius};
    VxService::GetPoint(W.FrameBody, W.Subsystem, Local2, P);
    V[FvPoint2] = {P[0], P[1], P[2]};
  }
}

// The curve's radius at the last wheel computed; 1e10 for a straight piece.
double CurveRadiusOf(const TContactGeometry& G) {
  return std::fabs(G.CurveRadius) < 1e-5 ? 1e10 : G.CurveRadius;
}

// A curve carried by transport terms (the vehicle's coordinates follow the
// track): every subsystem moves with the transport acceleration (0, K, 0)
// and angular acceleration (0, 0, L), K = V^2 / R and L = V^2 dk/ds at the
// speed V; the bodies of subsystem 1 receive the inertial loads -m K and
// -J L (J about the vertical axis) and, when their centre lies off their
// origin, the moment of -m K about it.
void CurveTransportLoads(double Speed, const TContactGeometry& G, bool ApplyForces) {
  const double K = Speed * Speed / CurveRadiusOf(G), L = Speed * Speed * G.CurvatureRate;
  const bool On = std::fabs(K) + std::fabs(L) > 1e-6;
  for (int32_t S = 1; S <= SubsystemCount; ++S) {
    TFrameAcceleration& A = SubsystemFrameAcceleration(S);
    A.Active = On;
    const double Linear[3]{0, On ? K : 0, 0}, Angular[3]{0, 0, On ? L : 0};
    std::copy(Linear, Linear + 3, A.Linear);
    std::copy(Angular, Angular + 3, A.Angular);
  }
  TSimSubsystem* S1 = SubsystemOf(1);
  if (!On || !ApplyForces || S1 == nullptr) return;
  for (size_t b = 1; b < S1->Bodies.size(); ++b) {
    const TSimRigidBody& B = *S1->Bodies[b];
    const int32_t Body = int32_t(b);
    double F[3]{0, -B.Mass * K, 0}, M[3]{0, 0, -B.Inertia[8] * L};
    VxService::AddForceToBody(Body, 1, F, 1);
    // About the body's own vertical axis, whose moment of inertia it is: a
    // rolled body (on a cant) gets no moment about its other axes, which
    // nothing holds (a wheelset's pitch would drift and tilt its forces).
    VxService::AddMomentToBody(Body, 1, M, 0);
    const TVec3& C = B.Centre;
    if (!B.HasCentre || (C[0] == 0 && C[1] == 0 && C[2] == 0)) continue;
    double A[9];
    VxService::GetAi0(Body, 1, A);
    double Fb[3];
    for (int i = 0; i < 3; ++i) Fb[i] = A[3 * i] * F[0] + A[3 * i + 1] * F[1] + A[3 * i + 2] * F[2];
    double Mc[3]{C[1] * Fb[2] - C[2] * Fb[1], C[2] * Fb[0] - C[0] * Fb[2],
                 C[0] * Fb[1] - C[1] * Fb[0]};
    VxService::AddMomentToBody(Body, 1, Mc, 0);
  }
}

// The vehicle's path coordinate as the evaluations of a run take it at
// model time Time: with the inertial frame the distance the leading wheel
// covers at its speed since the run's start, otherwise the magnitude of its
// longitudinal coordinate.
double VehiclePathCoordinate(const TRailVehicle& V, double Time) {
  const TIntRailWheel* Lead = V.Wheels.GetWheel(V.LeadingWheel);
  TSimSubsystem* S = Lead != nullptr ? SubsystemOf(Lead->Subsystem) : nullptr;
  if (S == nullptr || Lead->CoordX < 1) return 0;
  if (InertialSC0) {
    const double vx = CoordinateVelocity(*Lead, Lead->CoordX),
                 vy = CoordinateVelocity(*Lead, Lead->CoordY);
    return Time * std::sqrt(vx * vx + vy * vy);
  }
  return std::fabs(S->CurrentCoordinates()[Lead->CoordX - 1]);
}

// The reset's zero of every side's gap: the gap and the profile height of
// each side's contact with the wheelset centred on the track, unrolled
// against it, at the mean height of its two sides (ResetSide), on the
// geometry the run's evaluations take at model time Time (the inertial
// frame or the track's, the vehicle's path coordinate, the frame body's
// place on the curve). The speed only gives the direction of travel: that
// of "v0", as the run's start gives it to every wheel.
double ZeroingSpeed(const TRailVehicle& V) {
  const double V0 = V.Model.IdentifierValue ? V.Model.IdentifierValue(1, "v0") : 0;
  return std::max(std::fabs(V0), 0.1) * (InertialSC0 || V0 >= 0 ? 1 : -1);
}

void ZeroSideGaps(TRailVehicle& V, double Time) {
  const double X = VehiclePathCoordinate(V, Time), Speed = ZeroingSpeed(V);
  for (auto& Wp : V.Wheels.Items()) {
    TIntRailWheel& W = *Wp;
    TContactGeometry& G = V.Geometry;
    const TSideBodyState Sides[2]{SideState(W, 1), SideState(W, 2)};
    G.ComputeTrackAtWheel(W, *RailTrack, X, Speed, Sides[0].Frame);
    // The height of the wheelset above its rails: the mean of its sides',
    // which its roll leaves alone (the rails' vertical irregularities aside).
    double Height = 0;
    for (int32_t Side = 1; Side <= 2; ++Side) {
      G.ComputeRailIrregularity(W, *RailTrack, Side);
      G.ComputeSideKinematics(W, Side, Sides[Side - 1], Speed);
      Height += (G.VerticalPosition + G.IrrOffset[2]) / 2;
    }
    for (int32_t Side = 1; Side <= 2; ++Side) {
      G.ComputeRailIrregularity(W, *RailTrack, Side);
      G.ComputeSideKinematics(W, Side, Sides[Side - 1], Speed);
      G.VerticalPosition = Height - G.IrrOffset[2];
      G.ResetSide(W, V, *RailTrack, Side);
    }
  }
}

// The gaps of the two sides of W at the current state (tread contact, the
// rails where the static load holds them) on the geometry of path
// coordinate X; the rails' state is kept for the side contact.
std::array<double, 2> SideGaps(TIntRailWheel& W, TRailVehicle& V, double X, double Speed) {
  std::array<double, 2> Gaps{0, 0};
  TContactGeometry& G = V.Geometry;
  const TSideBodyState Sides[2]{SideState(W, 1), SideState(W, 2)};
  G.ComputeTrackAtWheel(W, *RailTrack, X, Speed, Sides[0].Frame);
  for (int32_t Side = 1; Side <= 2; ++Side) {
    G.ComputeRailIrregularity(W, *RailTrack, Side);
    G.ComputeSideKinematics(W, Side, Sides[Side - 1], Speed);
    // The rail as the static load holds it at this state, as the gaps' zero
    // was taken; the side contact's balance starts from there.
    const size_t I = size_t(Side - 1);
    double Lateral = 0, Roll = 0;
    if (G.LoadedRailContact(W, V, *RailTrack, Side, Lateral, Roll)) {
      Gaps[I] = G.VerticalGap;
      W.RailLateralDisp[I] = Lateral;
      W.RailRoll[I] = Roll;
    }
  }
  return Gaps;
}

// The kinematics of every tree at the subsystems' coordinates, as an
// evaluation computes them (the bodies' places that the contact reads).
void EvaluateKinematics() {
  if (UserVars == nullptr) return;
  const UserVarsRec Saved = *UserVars;
  const bool SavedStored = StoredStateFlag;
  *UserVars = UserVarsRec{};
  UserVars->KinemCalculation = 1;
  for (size_t k = 1; k <= TreeList.size(); ++k) {
    for (int32_t s : TreeList[k - 1]->Members)
      if (TSimSubsystem* S = SubsystemOf(s)) S->UpdateKinematics();
    CalcTreeRightHandSides(false, int32_t(k));
  }
  *UserVars = Saved;
  StoredStateFlag = SavedStored;
}

// A wheelset started off the centre line stands on its rails as its
// profiles put it there: its height and roll are set so that both its gaps
// are zero (the zero being that of the centred wheelset), as a coned
// wheelset shifted sideways rolls and rises. Newton steps on the two
// coordinates with difference quotients; a wheelset that already stands
// (the centred one) keeps its coordinates.
void SettleWheelsets(TRailVehicle& V) {
  const double X = VehiclePathCoordinate(V, 0), Speed = ZeroingSpeed(V);
  for (auto& Wp : V.Wheels.Items()) {
    TIntRailWheel& W = *Wp;
    TSimSubsystem* S = SubsystemOf(W.Subsystem);
    if (S == nullptr || W.CoordZ < 1 || W.CoordRoll < 1 || W.CoordZ > S->NState ||
        W.CoordRoll > S->NState)
      continue;
    auto Move = [&](int32_t C, double D) {
      S->Coords[size_t(C - 1)] += D;
      if (S->PredictorCoords.size() == S->Coords.size()) S->PredictorCoords[size_t(C - 1)] += D;
      EvaluateKinematics();
    };
    for (int Step = 0; Step < 4; ++Step) {
      const std::array<double, 2> D = SideGaps(W, V, X, Speed);
      if (RunCode != 0) return;
      const double Sum = D[0] + D[1], Diff = D[0] - D[1];
      if (std::fabs(Sum) + std::fabs(Diff) < 1e-10) break;
      // The quotients of the sum and the difference of the gaps by the
      // height and by the roll.
      constexpr double H = 1e-6;
      double J[2][2];
      for (int K = 0; K < 2; ++K) {
        const int32_t C = K == 0 ? W.CoordZ : W.CoordRoll;
        Move(C, H);
        const std::array<double, 2> E = SideGaps(W, V, X, Speed);
        Move(C, -H);
        J[0][K] = (E[0] + E[1] - Sum) / H;
        J[1][K] = (E[0] - E[1] - Diff) / H;
      }
      const double Det = J[0][0] * J[1][1] - J[0][1] * J[1][0];
      if (!(std::fabs(Det) > 1e-12)) break;
      Move(W.CoordZ, -(J[1][1] * Sum - J[0][1] * Diff) / Det);
      Move(W.CoordRoll, -(J[0][0] * Diff - J[1][0] * Sum) / Det);
    }
    // The rails' state of the place the wheelset stands at.
    SideGaps(W, V, X, Speed);
  }
}

// The vehicle's speed V0 to every translation along the first axis of a
// joint between the base and a body, in every subsystem: V0 when the base is
// the joint's first body, -V0 when it is its second, turned once more for a
// body that stands reversed on the track (its first axis against the
// base's). The coordinates are counted along the joint's chain as the
// simulation numbers them (a joint taken against the tree counts from its
// end and holds its coordinates negated).
void GiveBaseJointsTheSpeed(double V0) {
  for (int32_t s = 1; s <= SubsystemCount; ++s) {
    TSimSubsystem* S = SubsystemOf(s);
    if (S == nullptr) continue;
    for (const auto& Jp : S->Joints) {
      const TSimJoint& R = *Jp;
      TJoint* J = R.ModelJoint;
      if (J == nullptr || R.Coupling || R.Cut || R.JointType < 0 || R.JointType > 3) continue;
      const bool BaseFirst = J->Body1 == Base0, BaseSecond = J->GetBody2() == Base0;
      const int32_t Moving = R.Body1 != 0 ? R.Body1 : R.Body2;
      TGeneralizedJoint* G = J->Chain();
      if (BaseFirst == BaseSecond || Moving < 1 || G == nullptr) continue;
      double A[9];
      VxService::GetAi0(Moving, s, A);
      const bool Flipped = std::fabs(A[0] + 1) <= 0.01;
      const double Speed = (BaseFirst ? V0 : -V0) * (Flipped ? -1 : 1) * (R.Direction < 0 ? -1 : 1);
      int32_t k = R.FirstCoord;
      const int32_t N = G->Count();
      for (int32_t Step = 0; Step < N; ++Step) {
        const TET* E = G->Item(R.Direction < 0 ? N - 1 - Step : Step);
        if (E == nullptr || !E->Active || !E->IsCoordinate()) continue;
        const TETGeneral* D = E->General();
        if (E->Type == ETType::tv && D != nullptr && D->Axis.y == 0 && D->Axis.z == 0 &&
            D->Axis.x != 0 && k >= 0 && k < S->NState)
          S->Velocities[size_t(k)] = D->Axis.x > 0 ? Speed : -Speed;
        ++k;
      }
    }
  }
}

}  // namespace

void CreateRailWheels() {
  if (!RailTrack) RailTrack = std::make_unique<TRWTrack>();
  RailVehicle = std::make_unique<TRailVehicle>();
  BindVehicleModel(*RailVehicle);
  InertialSC0Allowed = false;
  bool Forbidden = false;
  for (const TWheelsetScan& E : ScanWheelsets()) {
    TIntRailWheel* W = RailVehicle->Wheels.Add();
    W->Number = RailVehicle->WheelCount() - 1;
    W->Subsystem = E.Subsystem;
    W->FrameBody = E.FrameBody;
    W->AxleBody = E.AxleBody;
    W->ExtraBody = E.ExtraBody;
    W->WheelRadius = E.WheelRadius;
    W->HalfBase = E.HalfBase;
    W->WheelType = E.WheelType;
    W->LeftWheelBody = E.LeftWheelBody;
    W->RightWheelBody = E.RightWheelBody;
    W->AxleCoord = E.AxleCoord;
    W->LeftWheelCoords = {E.LeftWheelCoords[0], E.LeftWheelCoords[1]};
    W->RightWheelCoords = {E.RightWheelCoords[0], E.RightWheelCoords[1]};
    W->DeltaRDiffLeft = E.DeltaRDiffLeft;
    W->DeltaRDiffRight = E.DeltaRDiffRight;
    W->RadiusCenter = E.RadiusCenter;
    W->ForceFactor = E.ForceFactor;
    W->MomentFactor = E.MomentFactor;
    double A[9];
    VxService::GetAi0(E.FrameBody, E.Subsystem, A);
    W->Reversed = A[0] < 0;
    // Six consecutive coordinates from the first coordinate of the joint
    // that moves the frame; roll before yaw for the angle order 132.
    if (E.FirstCoord > 0) {
      const int32_t a = E.FirstCoord;
      const bool Kind2 = E.AngleOrder == 2;
      W->CoordX = a;
      W->CoordY = a + 1;
      W->CoordZ = a + 2;
      W->CoordSpin = a + 5;
      W->CoordSpin2 = a + 6;
      W->CoordRoll = Kind2 ? a + 3 : a + 4;
      W->CoordYaw = Kind2 ? a + 4 : a + 3;
      if (Kind2) InertialSC0 = false;
      Forbidden = Forbidden || Kind2;
      InertialSC0Allowed = !Forbidden;
    }
  }
  RailVehicle->AssignSideRecords();
  // The side-record arrays go into the record's header (third and fourth
  // words) for the library and the variables.
  if (MainObject.RailwayRecord.size() >= 32) {
    double* L = RailVehicle->LeftRecords.data();
    double* R = RailVehicle->RightRecords.data();
    std::memcpy(MainObject.RailwayRecord.data() + 2 * sizeof(void*), &L, sizeof(L));
    std::memcpy(MainObject.RailwayRecord.data() + 3 * sizeof(void*), &R, sizeof(R));
  }
  for (auto& W : RailVehicle->Wheels.Items()) W->SetContactOffsets();
}

void FreeRailVehicle() {
  InertialSC0Allowed = false;
  RailVehicle.reset();
  RailTrack.reset();
  ContactTables.clear();
  ContactTablesOutdated = true;
}

void DummyWagonForces(double X) {
  if (!RailVehicle || !RailTrack) return;
  TRailVehicle& V = *RailVehicle;
  const TRWTrack& T = *RailTrack;
  for (const TDummyWagon& D : V.DummyWagons) {
    TSimSubsystem* S = SubsystemOf(D.Subsystem);
    if (S == nullptr || D.Body < 1) continue;
    TDummyWagonState St;
    St.Mass = S->Bodies[size_t(D.Body)]->Mass;
    double Zero[3]{0, 0, 0};
    VxService::GetPoint(D.Body, D.Subsystem, Zero, St.Position.data());
    VxService::GetVel(D.Body, D.Subsystem, Zero, St.Velocity.data());
    VxService::GetVelAng(D.Body, D.Subsystem, St.Omega.data());
    VxService::GetAi0(D.Body, D.Subsystem, St.A.data());
    if (D.FirstCoord >= 1 && D.FirstCoord + 2 <= S->NState)
      St.VerticalCoord = S->CurrentCoordinates()[D.FirstCoord + 1];
    const double Sp = X + D.PathOffset;
    if (CurvedTrack) {
      const int32_t I = TrackSectionIndex(Sp);
      double Px = 0, Py = 0, H = 0, Widening = 0;
      TrackSectionGeometry(I, true, Sp, Px, Py, H);
      St.Heading = H;
      St.Cant = TrackCantAt(Sp, Widening);
      // The wagon stands half the cant up (as the run start places it): the
      // point it is held to is raised alike, so that the lift, turned into
      // the canted track's axes, is no lateral offset.
      St.TrackPoint = {Px + T.L0, Py, std::fabs(St.Cant) / 2};
      const double B = V.WheelCount() > 0 ? V.Wheels.GetWheel(0)->HalfBase : 0.75;
      St.CantAngle = St.Cant / (2 * B);
      St.CurveRadius = I == 2 ? T.R1 : I == 6 ? T.R2 : 0;
    }
    const TDummyWagonLoads L = DummyWagonLoads(St, V.DummyType, V.DummyResistFactor);
    VxService::AddForceToBody(D.Body, D.Subsystem, L.Force.data(), 1);
    VxService::AddMomentToBody(D.Body, D.Subsystem, L.Moment.data(), 1);
  }
}

void AddWheelForceVectors(std::vector<TFixedVector>& List, int32_t Body, int32_t Subsystem) {
  if (!RailVehicle) return;
  auto Length = [](const std::array<double, 3>& X) {
    return std::sqrt(X[0] * X[0] + X[1] * X[1] + X[2] * X[2]);
  };
  auto Add = [&List](int32_t Text, const std::array<double, 3>& X,
                     const std::array<double, 3>& At) {
    TFixedVector F;
    F.Name = LoadString(Text);
    F.Vector = {X[0], X[1], X[2]};
    F.Point = {At[0], At[1], At[2]};
    List.push_back(F);
  };
  for (auto& Wp : RailVehicle->Wheels.Items()) {
    const TIntRailWheel& W = *Wp;
    if (W.FrameBody != Body || W.Subsystem != Subsystem) continue;
    for (const auto& V : W.ForceVectors) {
      if (Length(V[FvNormal1]) > 0) {
        Add(TextNormalForce, V[FvNormal1], V[FvPoint1]);
        Add(TextLongitudinalCreep, V[FvLongitudinal], V[FvPoint1]);
        Add(TextLateralCreep, V[FvLateral], V[FvPoint1]);
      }
      if (Length(V[FvNormal2]) > 0) {
        Add(TextFlangeNormalForce, V[FvNormal2], V[FvPoint2]);
        Add(TextFlangeCreep, V[FvCreep2], V[FvPoint2]);
      }
    }
  }
}

void RailVehicleForces(bool ApplyForces) {
  if (!RailwayReady || !RailVehicle || !RailTrack) return;
  TRailVehicle& V = *RailVehicle;
  if (V.WheelCount() == 0) return;
  if (SubsystemCount > 1) InertialSC0 = true;
  const TIntRailWheel& Lead = *V.Wheels.GetWheel(V.LeadingWheel);
  TSimSubsystem* LS = SubsystemOf(Lead.Subsystem);
  if (LS == nullptr || Lead.CoordX < 1) return;
  const double X = VehiclePathCoordinate(V, ModelTime);
  DummyWagonForces(X);
  PlaceTrackPicture(X);
  double LastSpeed = 0;
  for (auto& Wp : V.Wheels.Items()) {
    TIntRailWheel& W = *Wp;
    double Speed = 0;
    if (InertialSC0) {
      const double vx = CoordinateVelocity(W, W.CoordX), vy = CoordinateVelocity(W, W.CoordY);
      Speed = std::sqrt(vx * vx + vy * vy);
    } else {
      Speed = CoordinateVelocity(W, W.CoordX);
      if (W.Reversed) Speed = -Speed;
    }
    if (std::fabs(Speed) < 0.1) Speed = Speed < 0 ? -0.1 : 0.1;
    AskTrackHooks(X + W.LongOffset);
    TWheelForces R;
    const bool Ok =
        ComputeWheelContacts(W, V, *RailTrack, X, Speed, SideState(W, 1), SideState(W, 2), R);
    if (!Ok || RunCode != 0) return;
    W.ContactForce = R.F;
    W.ContactMoment = R.M;
    SetContactPoints(W);
    // A curve carried by transport terms: the wheelset's spin turned with
    // the track gives a roll moment (polar moment of inertia 220 kg m^2).
    double Gyroscopic = 0;
    if (CurvedTrack && !InertialSC0 && W.WheelType != 3)
      Gyroscopic = (W.Reversed ? -1 : 1) * Speed * (220 * Speed) /
                   (W.WheelRadius * CurveRadiusOf(V.Geometry));
    LastSpeed = Speed;
    const TRailMatrix3& T = V.Geometry.TrackFrame;
    W.TrackAlong = {T[0], T[1], T[2]};
    if (ApplyForces) ApplyWheelForces(W, R, W.Number + 1, Gyroscopic, W.TrackAlong);
    // The contact matrices are not symmetric (the creep forces couple the
    // lateral motion to the yaw one way only): the tree's matrix is then
    // solved in full.
    if (V.LinearisedContact && !V.JacobianPass)
      if (TSimSubsystem* S = SubsystemOf(W.Subsystem)) S->Symmetric = 0;
  }
  if (ApplyForces && V.LongForceOn) ApplyFileForces(X);
  if (CurvedTrack && !InertialSC0) CurveTransportLoads(LastSpeed, V.Geometry, ApplyForces);
}

void PlaceTrackPicture(double X) {
  if (InertialSC0 || !CurvedTrack || !RailTrack || !RailTrack->RailVisible) return;
  const double S = X - RailTrack->L0;
  double Px = 0, Py = 0, H = 0;
  TrackSectionGeometry(TrackSectionIndex(S), true, S, Px, Py, H);
  Px += RailTrack->L0;
  const double C = std::cos(H), Sn = std::sin(H);
  // Rz(-h) and the place that takes P onto (X, 0, 0).
  RailTrack->FrameRotation = {C, Sn, 0, -Sn, C, 0, 0, 0, 1};
  RailTrack->FramePosition = {X - (C * Px + Sn * Py), -(-Sn * Px + C * Py), 0};
}

void ApplyFileForces(double X) {
  if (!RailVehicle) return;
  const TFileForce* Forces[2] = {&RailVehicle->FrontForce, &RailVehicle->RearForce};
  for (size_t K = 0; K < 2; ++K) {
    const TFileForce& F = *Forces[K];
    if (F.BodyNumber < 1 || SubsystemOf(F.Subsystem) == nullptr) continue;
    const std::array<double, 3> V = F.ValueAt(X);
    for (size_t I = 0; I < 3; ++I) UserVariables[1101 + 3 * K + I] = V[I];
    if (V[0] == 0 && V[1] == 0 && V[2] == 0) continue;
    const double NoMoment[3]{0, 0, 0};
    VxService::AddForceToBodyAtPoint(0, 0, F.BodyNumber, F.Subsystem, F.Point.data(), V.data(),
                                     NoMoment, 1);
  }
}

namespace {

// The tree that holds subsystem S (from 1; 0 none).
int32_t TreeOf(int32_t S) {
  for (size_t k = 0; k < TreeList.size(); ++k)
    for (int32_t m : TreeList[k]->Members)
      if (m == S) return int32_t(k + 1);
  return 0;
}

// The vertical load of every wheel that holds the vehicle up where it
// stands: for each tree of subsystems that holds wheels, the loads at which
// the generalized force along each wheelset's vertical coordinate vanishes
// (the force vector f of M a + f = 0 at the current state, without the
// contact, with a load split evenly between the wheel's two nominal contact
// points), whatever body the weight comes from: the wheelset's own, a car
// body of another subsystem on its springs, not a body hung from the base.
// Each side's StaticLoad is half of it. A wheel without a vertical
// coordinate, or a tree whose loads cannot be solved, keeps its load.
void CarryVehicleWeight(TRailVehicle& V) {
  if (UserVars == nullptr) return;
  constexpr double Unit = 1e4;  // N, the trial load
  for (size_t k = 1; k <= TreeList.size(); ++k) {
    const int32_t Tree = int32_t(k);
    std::vector<TIntRailWheel*> Held;
    for (auto& Wp : V.Wheels.Items()) {
      TIntRailWheel& W = *Wp;
      const TSimSubsystem* S = SubsystemOf(W.Subsystem);
      const bool Wheels = W.WheelType != 3 || (W.LeftWheelBody > 0 && W.RightWheelBody > 0);
      if (S != nullptr && TreeOf(W.Subsystem) == Tree && W.FrameBody >= 1 && W.CoordZ >= 1 &&
          W.CoordZ <= S->NCoords && Wheels)
        Held.push_back(&W);
    }
    if (Held.empty()) continue;
    const size_t N = Held.size();
    // The evaluation reads the stored state: the current one, put back
    // afterwards.
    const std::vector<int32_t>& Members = TreeList[k - 1]->Members;
    std::vector<std::pair<std::vector<double>, std::vector<double>>> Kept;
    for (int32_t m : Members) {
      TSimSubsystem& S = *SubsystemOf(m);
      Kept.emplace_back(S.PredictorCoords, S.PredictorVelocities);
      if (S.PredictorCoords.size() == S.Coords.size()) S.PredictorCoords = S.Coords;
      if (S.PredictorVelocities.size() == S.Velocities.size()) S.PredictorVelocities = S.Velocities;
    }
    std::vector<double> Loads(N, 0.0);
    const auto SavedHook = SimHooks.RailwayForces;
    SimHooks.RailwayForces = [&] {
      for (size_t j = 0; j < N; ++j) {
        if (Loads[j] == 0) continue;
        const TIntRailWheel& W = *Held[j];
        double A[9];
        VxService::GetAi0(W.FrameBody, W.Subsystem, A);
        for (int32_t Side = 1; Side <= 2; ++Side) {
          const double F[3]{0, 0, Loads[j] / 2};
          if (W.WheelType == 3) {
            VxService::AddForceToBody(Side == 1 ? W.LeftWheelBody : W.RightWheelBody, W.Subsystem,
                                      F, 1);
            continue;
          }
          // On the frame at the side's nominal contact point (body axes).
          const auto& Off = Side == 1 ? W.LeftContactOffset : W.RightContactOffset;
          double Fb[3], Mb[3];
          for (int i = 0; i < 3; ++i) Fb[i] = A[3 * i + 2] * F[2];
          Mb[0] = Off[1] * Fb[2] - Off[2] * Fb[1];
          Mb[1] = Off[2] * Fb[0] - Off[0] * Fb[2];
          Mb[2] = Off[0] * Fb[1] - Off[1] * Fb[0];
          VxService::AddForceToBody(W.FrameBody, W.Subsystem, Fb, 0);
          VxService::AddMomentToBody(W.FrameBody, W.Subsystem, Mb, 0);
        }
      }
    };
    auto Forces = [&] {
      std::vector<double> Out(N, 0.0);
      ClearTreeForces(Tree);
      EvaluateTreeForNewton(Tree);
      for (size_t i = 0; i < N; ++i) {
        const double* G = SubsystemOf(Held[i]->Subsystem)->ForceVector();
        Out[i] = G != nullptr ? G[Held[i]->CoordZ - 1] : 0.0;
      }
      return Out;
    };
    const std::vector<double> F0 = Forces();
    std::vector<std::vector<double>> B(N, std::vector<double>(N + 1, 0.0));
    for (size_t j = 0; j < N && RunCode == 0; ++j) {
      std::fill(Loads.begin(), Loads.end(), 0.0);
      Loads[j] = Unit;
      const std::vector<double> Fj = Forces();
      for (size_t i = 0; i < N; ++i) B[i][j] = (Fj[i] - F0[i]) / Unit;
    }
    SimHooks.RailwayForces = SavedHook;
    for (size_t m = 0; m < Members.size(); ++m) {
      TSimSubsystem& S = *SubsystemOf(Members[m]);
      S.PredictorCoords = Kept[m].first;
      S.PredictorVelocities = Kept[m].second;
    }
    ClearTreeForces(Tree);
    if (RunCode != 0) return;
    // B Q = -F0, by elimination with the largest pivot.
    for (size_t i = 0; i < N; ++i) B[i][N] = -F0[i];
    bool Solved = true;
    for (size_t c = 0; c < N && Solved; ++c) {
      size_t P = c;
      for (size_t r = c + 1; r < N; ++r)
        if (std::fabs(B[r][c]) > std::fabs(B[P][c])) P = r;
      std::swap(B[c], B[P]);
      if (!(std::fabs(B[c][c]) > 1e-6)) Solved = false;
      for (size_t r = 0; r < N && Solved; ++r) {
        if (r == c) continue;
        const double Q = B[r][c] / B[c][c];
        for (size_t j = c; j <= N; ++j) B[r][j] -= Q * B[c][j];
      }
    }
    for (size_t i = 0; i < N && Solved; ++i) {
      const double Q = B[i][N] / B[i][i];
      if (std::isfinite(Q) && Q > 0) Held[i]->StaticLoad = Q / 2;
    }
  }
}

}  // namespace

bool RailwayRunStart(bool Quiet) {
  if (!IsRailwayModel || !RailVehicle || !RailTrack) return true;
  if (CheckRailVehicle(Quiet) != 0) return false;
  ClearFrameAccelerations();
  if (CurvedTrack) InitTrackSections(*RailTrack);
  TRailVehicle& V = *RailVehicle;
  // A vehicle of several subsystems runs in the inertial frame: its gaps
  // are zeroed in it too.
  if (SubsystemCount > 1) InertialSC0 = true;
  RecordInitialBodyPositions();
  V.ResetState();
  PathCoordinate = 0;
  ZeroSideGaps(V, 0);
  // The weight each wheel carries, as the vehicle stands before its
  // wheelsets are set on their rails (a wheelset started off the centre line
  // would otherwise take the springs' pull of that moment for its load), so
  // that it starts without a jolt and settles as a centred one.
  CarryVehicleWeight(V);
  // The gaps' zero again, now of the rails under the loads just found (the
  // wheelsets have not moved).
  ZeroSideGaps(V, 0);
  SettleWheelsets(V);
  WheelRailAnimationOn = true;
  V.Initialize(true);
  V.PrepareRun();

  if (RailTrack->RailVisible) {
    const TIntRailWheel* W0 = V.Wheels.GetWheel(0);
    BuildTrackGraphics(*RailTrack, CurvedTrack, -20, V.V0 * IntegrationSettings.EndTime + 50, 4,
                       W0 ? W0->HalfBase : 0.75, W0 ? W0->WheelRadius : 0,
                       (std::filesystem::path(InstallRoot) / "bin" / "graph").string());
  }
  // The dummy wagons: their coordinates and their offsets along the path;
  // on a curved track each is set on the centre line at its offset (the
  // frame then follows the curve): its origin on the line's point, half
  // the cant up, turned to the line's heading and rolled by the cant.
  for (TDummyWagon& D : V.DummyWagons) {
    D.FirstCoord = BodyFirstCoord(D.Subsystem, D.Body);
    double Zero[3]{0, 0, 0}, P[3]{0, 0, 0};
    VxService::GetPoint(D.Body, D.Subsystem, Zero, P);
    D.PathOffset = P[0] - RailTrack->L0;
    if (!CurvedTrack) continue;
    InertialSC0 = true;
    TSimSubsystem* S = SubsystemOf(D.Subsystem);
    if (S == nullptr || D.FirstCoord < 1 || D.FirstCoord + 5 > S->NState) continue;
    double Px = 0, Py = 0, Heading = 0, Widening = 0;
    TrackSectionGeometry(TrackSectionIndex(D.PathOffset), true, D.PathOffset, Px, Py, Heading);
    const double Cant = TrackCantAt(D.PathOffset, Widening);
    const TIntRailWheel* W0 = V.Wheels.GetWheel(0);
    const double B = W0 != nullptr && W0->HalfBase > 0 ? W0->HalfBase : 0.75;
    const bool RollFirst = BodyAngleOrder(D.Subsystem, D.Body) == 2;
    double* Q = S->Coords.data() + (D.FirstCoord - 1);
    Q[0] += Px + RailTrack->L0 - P[0];
    Q[1] += Py - P[1];
    Q[2] = std::fabs(Cant) / 2;
    Q[RollFirst ? 4 : 3] = Heading;
    Q[RollFirst ? 3 : 4] = Cant / (2 * B);
    S->UpdateKinematics();
  }
  if (!V.DummyWagons.empty() && V.DummyType != 0 && V.DummyType != 1)
    LoggedMessageDlg(
        FormatText(LoadString(TextDummyWithoutResistance), {std::to_string(V.DummyType)}),
        mtWarning, TMsgDlgButtons{mbOK});
  // Initial speeds: every body moved along the track by a joint on the
  // base runs at V0 (the wheelsets among them), a rotating axle turns at
  // V0 / (R - z0).
  GiveBaseJointsTheSpeed(V.V0);
  // A dummy wagon set on a curve runs along the track there.
  for (const TDummyWagon& D : V.DummyWagons) {
    TSimSubsystem* S = SubsystemOf(D.Subsystem);
    if (!CurvedTrack || S == nullptr || D.FirstCoord < 1 || D.FirstCoord + 5 > S->NState) continue;
    double Px = 0, Py = 0, Heading = 0;
    TrackSectionGeometry(TrackSectionIndex(D.PathOffset), true, D.PathOffset, Px, Py, Heading);
    double* U = S->Velocities.data() + (D.FirstCoord - 1);
    const double Along = U[0];
    U[0] = Along * std::cos(Heading);
    U[1] = Along * std::sin(Heading);
  }
  for (auto& Wp : V.Wheels.Items()) {
    TIntRailWheel& W = *Wp;
    TSimSubsystem* S = SubsystemOf(W.Subsystem);
    if (S == nullptr || W.CoordX < 1 || W.CoordX > S->NState) continue;
    const double Sign = W.Reversed ? -1.0 : 1.0;
    if (W.WheelType == 1 || W.WheelType == 2) {
      if (W.AxleBody > 0) {
        const int32_t J = S->Bodies[size_t(W.AxleBody)]->JointAbove;
        if (J >= 0 && S->Joints[size_t(J)]->CoordCount == 1)
          S->Velocities[size_t(S->Joints[size_t(J)]->FirstCoord)] = Sign * W.InitialSpin;
      } else if (W.CoordSpin >= 1 && W.CoordSpin <= S->NState) {
        S->Velocities[size_t(W.CoordSpin - 1)] = Sign * W.InitialSpin;
      }
    }
    // Coupled wheels (type 3): each wheel turns at V0 / (R - z0), the axle
    // faster by the left radius difference over the centre radius.
    if (W.WheelType == 3) {
      auto Put = [&](int32_t C, double Value) {
        if (C >= 1 && C <= S->NState) S->Velocities[size_t(C - 1)] = Value;
      };
      const double Ratio = W.RadiusCenter != 0 ? W.DeltaRDiffLeft / W.RadiusCenter + 1 : 1;
      Put(W.AxleCoord, Sign * Ratio * W.InitialSpin);
      Put(W.LeftWheelCoords[1], Sign * W.InitialSpin);
      Put(W.RightWheelCoords[1], Sign * W.InitialSpin);
    }
  }
  // The linearised contact at the initial state, speeds included.
  V.LinearisedContact = RailContactJacobian;
  if (V.LinearisedContact && !Quiet) UpdateContactMatrices();
  return true;
}

void UpdateTravelledDistance() {
  if (!RailVehicle || RailVehicle->WheelCount() == 0) return;
  const TIntRailWheel& W = *RailVehicle->Wheels.GetWheel(0);
  TSimSubsystem* S = SubsystemOf(W.Subsystem);
  const double X0 = S != nullptr && W.CoordX >= 1 ? S->Coords[size_t(W.CoordX - 1)] : 0.0;
  const double Vx = S != nullptr && W.CoordX >= 1 ? S->Velocities[size_t(W.CoordX - 1)] : 0.0;
  const double Vy = S != nullptr && W.CoordY >= 1 ? S->Velocities[size_t(W.CoordY - 1)] : 0.0;
  RailVehicle->AdvanceTravelledDistance(RunState.t, Vx, Vy, X0);
  UserVariables[1004] = TravelledDistance;
  // The path that variables (code 68), expressions ("s") and finish
  // conditions read.
  PathCoordinate = TravelledDistance;
}

namespace {
constexpr double DifferenceStep = 1e-7;

// The order of a wheelset's contact matrices: its coordinates from its
// first up to the last one of the joints above its bodies (frame, axle,
// third part, the coupled wheels), at least 6 (10 for coupled wheels). A
// frame free in all six degrees puts the axle's turn (and the coupled
// wheels' last turn) beyond the first 6 (10): cut there, the matrices would
// miss the creep's coupling of the wheels' turn with the travel.
int32_t WheelMatrixOrder(const TIntRailWheel& W, const TSimSubsystem& S) {
  int32_t Last = W.CoordX - 1 + (W.WheelType == 3 ? 10 : 6);
  for (const int32_t B :
       {W.FrameBody, W.AxleBody, W.ExtraBody, W.LeftWheelBody, W.RightWheelBody}) {
    if (B < 1 || size_t(B) >= S.Bodies.size()) continue;
    const int32_t J = S.Bodies[size_t(B)]->JointAbove;
    if (J < 0 || size_t(J) >= S.Joints.size()) continue;
    Last = std::max(Last, S.Joints[size_t(J)]->FirstCoord + S.Joints[size_t(J)]->CoordCount);
  }
  return Last - (W.CoordX - 1);
}

}  // namespace

void UpdateContactMatrices() {
  if (!RailVehicle || RailVehicle->WheelCount() == 0) return;
  TRailVehicle& V = *RailVehicle;
  TIntRailWheel& W = *V.Wheels.GetWheel(0);
  TSimSubsystem* S = SubsystemOf(W.Subsystem);
  const int32_t Tree = TreeOf(W.Subsystem);
  if (S == nullptr || Tree == 0 || W.CoordX < 1) return;
  const int32_t N = WheelMatrixOrder(W, *S), Variants = W.WheelType == 3 ? 4 : 1;
  if (W.CoordX - 1 + N > S->NCoords) return;
  V.JacobianPass = true;
  W.MatrixOrder = N;
  W.ContactStiffness.assign(size_t(Variants), std::vector<double>(size_t(N * N), 0.0));
  W.ContactDamping.assign(size_t(Variants), std::vector<double>(size_t(N * N), 0.0));
  // The stored state the evaluation reads, kept to be put back.
  const std::vector<double> Q = S->PredictorCoords, Vq = S->PredictorVelocities;
  std::copy(S->Coords.begin(), S->Coords.end(), S->PredictorCoords.begin());
  std::copy(S->Velocities.begin(), S->Velocities.end(), S->PredictorVelocities.begin());
  const size_t C0 = size_t(W.CoordX - 1);
  // Every evaluation starts from the same rail states, so that the search
  // of each side takes the same path and the differences stay smooth.
  struct TKept {
    std::array<double, 2> G, T1, T2, Roll;
    std::array<bool, 2> Flange, Second;
  };
  std::vector<TKept> Kept;
  for (auto& Wp : V.Wheels.Items())
    Kept.push_back({Wp->RailLateralDisp, Wp->TreadLateralForce, Wp->FlangeLateralForce,
                    Wp->RailRoll, Wp->FlangeOnly, Wp->SecondContact});
  auto Restore = [&] {
    for (size_t k = 0; k < Kept.size(); ++k) {
      TIntRailWheel& X = *V.Wheels.Items()[k];
      X.RailLateralDisp = Kept[k].G;
      X.TreadLateralForce = Kept[k].T1;
      X.FlangeLateralForce = Kept[k].T2;
      X.RailRoll = Kept[k].Roll;
      X.FlangeOnly = Kept[k].Flange;
      X.SecondContact = Kept[k].Second;
    }
  };
  auto Forces = [&](std::vector<double>& F) {
    Restore();
    ClearTreeForces(Tree);
    EvaluateTreeForNewton(Tree);
    const double* G = S->ForceVector();
    for (int32_t i = 0; i < N; ++i) F[size_t(i)] = G != nullptr ? G[C0 + size_t(i)] : 0.0;
  };
  std::vector<double> F0(static_cast<size_t>(N)), F1(static_cast<size_t>(N));
  for (int32_t v = 0; v < Variants; ++v) {
    W.MatrixVariant = v;
    Forces(F0);
    for (int32_t j = 0; j < N; ++j)
      for (std::vector<double>* State : {&S->PredictorCoords, &S->PredictorVelocities}) {
        double& X = (*State)[C0 + size_t(j)];
        const double Keep = X;
        X += DifferenceStep;
        Forces(F1);
        X = Keep;
        auto& M = State == &S->PredictorCoords ? W.ContactStiffness[size_t(v)]
                                               : W.ContactDamping[size_t(v)];
        for (int32_t i = 0; i < N; ++i)
          M[size_t(i * N + j)] = (F1[size_t(i)] - F0[size_t(i)]) / DifferenceStep;
      }
  }
  W.MatrixVariant = 0;
  S->PredictorCoords = Q;
  S->PredictorVelocities = Vq;
  V.JacobianPass = false;
  // The wheels' contact state and the bodies' loads as at the start.
  Restore();
  ClearTreeForces(Tree);
}

void AddWheelMatrices(int32_t Tree) {
  if (!RailVehicle || !RailVehicle->LinearisedContact || RailVehicle->WheelCount() == 0) return;
  if (Tree < 1 || size_t(Tree) > TreeList.size()) return;
  TTreeInfo& T = *TreeList[size_t(Tree - 1)];
  if (T.Matrix.size() != size_t(T.NT)) return;
  const TIntRailWheel& W0 = *RailVehicle->Wheels.GetWheel(0);
  const int32_t N = W0.MatrixOrder;
  if (N <= 0 || W0.ContactStiffness.empty()) return;
  // A symmetric tree matrix holds its lower triangle only.
  const bool Symmetric = TreeMatrixSymmetric(Tree);
  const double WK = PositionStepFactor, WD = VelocityStepFactor;
  for (auto& Wp : RailVehicle->Wheels.Items()) {
    const TIntRailWheel& W = *Wp;
    if (TreeOf(W.Subsystem) != Tree) continue;
    const TSimSubsystem* S = SubsystemOf(W.Subsystem);
    if (S == nullptr || W.CoordX < 1 || W.CoordX - 1 + N > S->NCoords) continue;
    const double *L = W.SideRecord(1), *R = W.SideRecord(2);
    if (L == nullptr || R == nullptr || std::fabs(L[SideRec::Nu]) > 0.003 ||
        std::fabs(R[SideRec::Nu]) > 0.003)
      continue;
    const int32_t Variant = W.WheelType == 3 ? W.LastVariant : 0;
    if (Variant < 0 || size_t(Variant) >= W0.ContactStiffness.size()) continue;
    const std::vector<double>& K = W0.ContactStiffness[size_t(Variant)];
    const std::vector<double>& D = W0.ContactDamping[size_t(Variant)];
    const int32_t R0 = S->TreeOffset + W.CoordX - 1;
    if (R0 < 0 || R0 + N > T.NT) continue;
    for (int32_t i = 0; i < N; ++i)
      for (int32_t j = 0; j < (Symmetric ? i + 1 : N); ++j)
        T.Matrix[size_t(R0 + i)][size_t(R0 + j)] +=
            WK * K[size_t(i * N + j)] + WD * D[size_t(i * N + j)];
  }
}

TFileForce* RailFileForce(int32_t N) {
  if (!RailVehicle || (N != 0 && N != 1)) return nullptr;
  return N == 0 ? &RailVehicle->FrontForce : &RailVehicle->RearForce;
}

void SetFileForcesOn(bool On) {
  if (RailVehicle) RailVehicle->LongForceOn = On;
}

int32_t ContactMatrices(int32_t Variant, std::vector<double>& Stiffness,
                        std::vector<double>& Damping) {
  const TIntRailWheel* W = RailVehicle ? RailVehicle->Wheels.GetWheel(0) : nullptr;
  if (W == nullptr || Variant < 0 || size_t(Variant) >= W->ContactStiffness.size()) return 0;
  Stiffness = W->ContactStiffness[size_t(Variant)];
  Damping = W->ContactDamping[size_t(Variant)];
  return W->MatrixOrder;
}

void WriteWheelStates(std::vector<double>& Out) {
  if (!RailVehicle) return;
  for (auto& W : RailVehicle->Wheels.Items())
    for (size_t S = 0; S < 2; ++S) {
      Out.push_back(W->RailLateralDisp[S]);
      Out.push_back(W->RailRoll[S]);
      Out.push_back(W->TreadLateralForce[S]);
      Out.push_back(W->FlangeLateralForce[S]);
    }
}

void ReadWheelStates(const double* In) {
  if (!RailVehicle) return;
  for (auto& W : RailVehicle->Wheels.Items())
    for (size_t S = 0; S < 2; ++S) {
      W->RailLateralDisp[S] = *In++;
      W->RailRoll[S] = *In++;
      W->TreadLateralForce[S] = *In++;
      W->FlangeLateralForce[S] = *In++;
    }
}

void BeginRailwayReplay(const std::string& Recording) {
  const std::filesystem::path Xvr = std::filesystem::path(Recording).replace_extension(".xvr");
  const std::filesystem::path Tmp = Xvr.parent_path() / "tmp.rwc";
  WriteRailwayConfig(Tmp.string());
  if (std::filesystem::exists(Xvr)) ReadRailwayConfig(Xvr.string());
}

void EndRailwayReplay(const std::string& Recording) {
  const std::filesystem::path Tmp = std::filesystem::path(Recording).parent_path() / "tmp.rwc";
  ReadRailwayConfig(Tmp.string());
}

std::string RailwayRunRefusal() {
  std::string Message;
  if (CheckRailVehicle(true, Message) == 0) Message.clear();
  return Message;
}

void RailwayRunEnd() {
  if (!IsRailwayModel || !RailVehicle) return;
  WheelRailAnimationOn = true;
  // The run's static loads stay: the reset would take the first guess.
  std::vector<std::pair<TIntRailWheel*, double>> Loads;
  for (auto& W : RailVehicle->Wheels.Items()) Loads.emplace_back(W.get(), W->StaticLoad);
  RailVehicle->ResetState();
  for (auto& [W, Load] : Loads) W->StaticLoad = Load;
  if (RailTrack) ZeroSideGaps(*RailVehicle, ModelTime);
  RailVehicle->SetRailEvolution(RailVehicle->RailEvolution);
  // The contact of the state the run ended in, for the windows that show it
  // (side records, force vectors, pictures); nothing is applied.
  RailVehicleForces(false);
}

void InstallRailwayVehicle() {
  TRailwayHooks H;
  H.VehiclePresent = [] { return RailVehicle != nullptr; };
  H.WheelCount = [] { return RailVehicle ? RailVehicle->WheelCount() : 0; };
  auto Wheel = [](int32_t N) { return RailVehicle ? RailVehicle->Wheels.GetWheel(N) : nullptr; };
  H.WheelContactKind = [Wheel](int32_t N) {
    const TIntRailWheel* W = Wheel(N);
    return W != nullptr ? W->WheelType : 0;
  };
  H.WheelSideQuantity = [Wheel](int32_t N, int32_t Q, int32_t Side) {
    const TIntRailWheel* W = Wheel(N);
    if (W == nullptr || Q < 0 || Q > 3 || Side < 0 || Side > 1) return 0.0;
    return W->CouplingState[size_t(Side)][size_t(Q)];
  };
  H.WheelState = [Wheel](int32_t N, int32_t Side) -> const double* {
    const TIntRailWheel* W = Wheel(N);
    return W != nullptr && (Side == 0 || Side == 1) ? W->SideRecord(Side + 1) : nullptr;
  };
  H.InternalSlip = [Wheel](int32_t N, int32_t Side) {
    const TIntRailWheel* W = Wheel(N);
    const double* R = W != nullptr && (Side == 0 || Side == 1) ? W->SideRecord(Side + 1) : nullptr;
    return R != nullptr && R[SideRec::Sliding] != 0;
  };
  H.TrackRelativeValue = [](const TVariableInfo& I) { return TrackRelativeValueOf(I); };
  H.VehicleSpeed = [](double& Speed) {
    if (!IsRailwayModel || !RailVehicle) return false;
    Speed = RailVehicle->Speed;
    return true;
  };
  SetRailwayHooks(H);
  SimHooks.CreateRailWheels = [] { CreateRailWheels(); };
  SimHooks.FreeRailway = [] { FreeRailVehicle(); };
  SimHooks.RailwayForces = [] { RailVehicleForces(true); };
  SimHooks.RailwayMatrixTerms = [](int32_t Tree) { AddWheelMatrices(Tree); };
  SimHooks.RailwayForceVectors = [](std::vector<TFixedVector>& List, int32_t Body,
                                    int32_t Subsystem) {
    AddWheelForceVectors(List, Body, Subsystem);
  };
  SimHooks.RailwayStepDone = [] { UpdateTravelledDistance(); };
  SimHooks.RailwayBlockLength = [] { return RailVehicle ? 8 * RailVehicle->WheelCount() : 0; };
  SimHooks.WriteRailwayBlock = [](std::vector<double>& Out) { WriteWheelStates(Out); };
  SimHooks.ReadRailwayBlock = [](const double* In) { ReadWheelStates(In); };
  TRunObserver O;
  O.Start = [](int32_t, bool Replay) {
    if (!IsRailwayModel || !RailVehicle) return true;
    if (Replay) {
      BeginRailwayReplay(XvaReplayPath);
    } else if (RunRecording.On) {
      // The recording keeps the configuration it was made with.
      WriteRailwayConfig(
          (std::filesystem::path(RunRecording.Folder) / (RunRecording.Name + ".xvr")).string());
    }
    return RailwayRunStart(Replay);
  };
  O.Output = [](double) {
    if (!IsRailwayModel || !RailVehicle) return;
    RailVehicle->UpdateWheelContactData(MainObject.RailwayRecord.data(),
                                        MainObject.RailwayRecord.size(), UserVariables.data(),
                                        UserVariables.size());
  };
  // The wheels' contact is read only for a railway vehicle.
  O.ReadsOutput = [] { return IsRailwayModel && RailVehicle != nullptr; };
  O.End = [](int32_t) {
    if (!IsRailwayModel || !RailVehicle) return 0;
    RailwayRunEnd();
    if (XvaReplaying || !XvaReplayPath.empty()) EndRailwayReplay(XvaReplayPath);
    return 0;
  };
  // Installed again (a second start-up, a test), the observer replaces its
  // predecessor.
  static int32_t Observer = -1;
  if (Observer >= 0) RemoveRunObserver(Observer);
  Observer = AddRunObserver(O);
  SessionHooks.ReadRailwayConfig = [](const std::filesystem::path& File) {
    return ReadRailwayConfig(File.string()) == 0;
  };
  SessionHooks.SaveRailwayConfig = [](const std::filesystem::path& File) {
    return WriteRailwayConfig(File.string()) == 0;
  };
}
