#include "railway/SideContact.h"

#include <algorithm>
#include <cmath>

#include "elementbase/MessageLog.h"
#include "foundation/LangTable.h"
#include "railway/CreepForces.h"
#include "railway/RailVehicle.h"
#include "railway/WheelRailPictures.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/ScalarForces.h"
#include "sim/errors/ErrorCodes.h"

TTrackStiffnessValues TrackStiffnessValues;

namespace {
constexpr double ResidualTolerance = 50;  // N
constexpr double SearchStep = 1e-5, RestartStep = 2e-5, LeastInterval = 1e-8;
constexpr int32_t MaxSearchSteps = 1250, MaxPasses = 15;
constexpr double FlangeLoad = 600, NadalFriction = 0.25, QuotientLimit = 5;
constexpr int32_t RunCodeDoubleFlange = 502;
constexpr int32_t TextDoubleFlange = 10039;

TRailVector3 Cross(const TRailVector3& A, const TRailVector3& B) {
  return {A[1] * B[2] - A[2] * B[1], A[2] * B[0] - A[0] * B[2], A[0] * B[1] - A[1] * B[0]};
}
TRailVector3 ApplyT(const TRailMatrix3& A, const TRailVector3& V) {
  return {A[0] * V[0] + A[3] * V[1] + A[6] * V[2], A[1] * V[0] + A[4] * V[1] + A[7] * V[2],
          A[2] * V[0] + A[5] * V[1] + A[8] * V[2]};
}
TRailVector3 Apply(const TRailMatrix3& A, const TRailVector3& V) {
  return {A[0] * V[0] + A[1] * V[1] + A[2] * V[2], A[3] * V[0] + A[4] * V[1] + A[5] * V[2],
          A[6] * V[0] + A[7] * V[1] + A[8] * V[2]};
}
TRailVector3 Plus(const TRailVector3& A, const TRailVector3& B) {
  return {A[0] + B[0], A[1] + B[1], A[2] + B[2]};
}
double Sign(double X) { return X < 0 ? -1.0 : 1.0; }

// Roll moment of the rail from the contact forces of a side.
double RailRollMoment(const TContactGeometry& G, double N1, double T1, double N2, double T2,
                      double Lever) {
  double Mr = (N1 * G.SinGamma - T1 * G.CosGamma) * (Lever + G.RailZ) -
              (N1 * G.CosGamma + T1 * G.SinGamma) * G.RailY;
  if (G.SecondContactActive)
    Mr += (N2 * G.SinGamma2 - T2 * G.CosGamma2) * (Lever + G.Rail2Z) -
          (N2 * G.CosGamma2 + T2 * G.SinGamma2) * G.Rail2Y;
  return Mr;
}
}  // namespace

bool ComputeSideContact(TIntRailWheel& W, TRailVehicle& V, TRWTrack& T, int32_t S, TRailVector3& F,
                        TRailVector3& M) {
  F = M = {0, 0, 0};
  TContactGeometry& G = V.Geometry;
  const size_t I = static_cast<size_t>(S - 1);
  // The balance of the rail head is written in the side's own lateral
  // sense (outwards positive for the normal force's part N1 sin(gamma)):
  // the right side's lateral forces, kept negated in the wheel, enter it
  // negated, so that mirrored sides give mirrored rails.
  const double SigmaT = S == 1 ? 1.0 : -1.0;
  double* Rec = W.SideRecord(S);
  double Scratch[60] = {};
  if (Rec == nullptr) Rec = Scratch;

  // Rail stiffness: the library's when it answered, else the track's.
  double cZ = T.StiffnessZ, cY = T.StiffnessY, dZ = T.DampingZ, dY = T.DampingY;
  if (TrackStiffnessValues.Active) {
    const TTrackStiffnessValues& H = TrackStiffnessValues;
    cZ = S == 1 ? H.LeftZ : H.RightZ;
    cY = S == 1 ? H.LeftY : H.RightY;
    dZ = S == 1 ? H.DampLeftZ : H.DampRightZ;
    dY = S == 1 ? H.DampLeftY : H.DampRightY;
    if (!(cZ > 0)) cZ = T.StiffnessZ;
    if (!(cY > 0)) cY = T.StiffnessY;
  }
  // User variables of the contact: n the wheel's number, the first wheel's
  // left side also the search's values.
  const size_t Un = 2 * static_cast<size_t>(std::max(W.Number, 0));
  const bool FirstLeft = W.Number == 0 && S == 1;
  if (S == 1) {
    SetRailUserVariable(601 + Un, 0);
    SetRailUserVariable(602 + Un, 0);
  }
  // The free wheelset of the linear computation: its equilibrium search and
  // the difference quotients of its matrices need forces that follow from
  // the state alone, not from where the last evaluation left the rail. The
  // rail head's balance and the tangential forces are then solved to
  // rounding, where a run stops at the tolerance of its steps.
  const bool Settled = AnalysisMode == 2 && !V.FixWheelsets;
  const double Tolerance = Settled ? 1e-6 : ResidualTolerance;
  const double Interval = Settled ? 1e-16 : LeastInterval;
  const int32_t Passes = Settled ? 200 : MaxPasses;
  const double Q0 = W.StaticLoad;
  const double StaticDeflection = Q0 / cZ;
  const double Lever = 0.14;
  bool Tread = !W.FlangeOnly[I];
  bool SecondContactSeen = false;
  bool PrevSecond = false;
  int32_t NoPointPasses = 0;

  double Gl = 0, T1 = 0, T2 = 0, Q = 0, N1 = 0, N2 = 0, Delta = 0, Y = 0;
  TCreepResult C1, C2;
  TCreepages K1, K2;
  TRailVector3 FR{0, 0, 0}, MR{0, 0, 0};
  bool Contact = true;
  for (int32_t Pass = 0;; ++Pass) {
    Gl = W.RailLateralDisp[I];
    T1 = W.TreadLateralForce[I];
    T2 = W.FlangeLateralForce[I];
    double Roll = W.RailRoll[I];

    // Inner search of the rail head's lateral displacement.
    double Lo = -1, Hi = 1, Step = SearchStep, RPrev = 0, RLo = 0;
    const double GStart = Gl;
    int32_t Count = 0, Dir = 0;
    bool Bracketing = true;
    TRailVector3 q1{0, 0, 0};
    for (;;) {
      G.SignedYaw = S == 1 ? G.RelYaw : -G.RelYaw;
      Rec[SideRec::SignedYaw] = G.SignedYaw;
      if (FirstLeft) SetRailUserVariable(655, G.SagittaRate);
      const bool Hold = Pass >= 2 && SecondContactSeen && !PrevSecond && Tread;
      PrevSecond = G.SecondContactActive;
      if (!G.ComputeContactGeometry(W, V, T, S, Tread, Hold, Roll, Gl)) {
        F = M = {0, 0, 0};
        return false;
      }
      Delta = G.VerticalGap + (S == 2 ? static_cast<double>(W.RadiusDefect) * 0.001 : 0.0);
      const TRailVector3 r1 = G.ContactPoint1();
      q1 = Plus(G.ContactVelocity, Cross(G.Omega, r1));
      Rec[SideRec::ContactLead] = G.ContactLead;
      double uy = 0, uz = 0;
      if (!G.SecondContactActive) {
        uz = G.CosGamma * (q1[2] * G.CosGamma - q1[1] * G.SignedSin);
      } else {
        const TRailVector3 r2 = G.ContactPoint2();
        const TRailVector3 q2 = Plus(G.ContactVelocity, Cross(G.Omega, r2));
        const double Dy = q1[1] - q2[1], Dz = q1[2] - q2[2];
        const double Den = G.SignedSin2 * G.CosGamma - G.CosGamma2 * G.SignedSin;
        const double A = Den != 0 ? (Dy * G.SignedSin2 - Dz * G.CosGamma2) / Den : 0;
        uy = q1[1] - A * G.CosGamma;
        uz = q1[2] - A * G.SignedSin;
        SetRailUserVariable(601 + Un, uy);
        SetRailUserVariable(602 + Un, uz);
      }
      Rec[SideRec::Lead2] = G.LeadCoefficient;
      Rec[SideRec::LeadCopy] = G.LeadCoefficient;
      SetRailUserVariable(1050 + Un + static_cast<size_t>(S), G.LeadCoefficient);
      if (FirstLeft) {
        SetRailUserVariable(899, uz);
        SetRailUserVariable(802, Gl + G.JumpDepth);
      }
      Q = Q0 - cZ * Delta - dZ * uz;
      const double Yd = SigmaT * dY * uy;
      const double s1 = G.SinGamma, c1 = G.CosGamma;
      if (G.SecondContactActive) {
        const double s2 = G.SinGamma2, c2 = G.CosGamma2;
        Y = cY * (Gl + G.JumpDepth) + Yd;
        const double Den = s2 * c1 - s1 * c2;
        N2 = Den != 0 ? (-(Q - T2 * s2) * s1 + (Y + T2 * c2) * c1 + T1) / Den : 0;
        N1 = (Q - N2 * c2 - T1 * s1 - T2 * s2) / c1;
        if (N1 < 0) {
          // The tread lifts off: the flange carries alone.
          T1 = T2;
          T2 = 0;
          N1 = 0;
          N2 = (Q - T1 * s2) / c2;
          Tread = false;
          Gl += G.JumpDepth;
          G.JumpDepth = 0;
        }
      } else {
        N2 = 0;
        N1 = (Q - T1 * s1) / c1;
      }
      Roll = RailRollMoment(G, N1, T1, N2, T2, Lever) / T.StiffnessPhi;
      const double R = cY * Gl - N1 * s1 + T1 * c1;
      if (std::fabs(R) <= Tolerance || Count >= MaxSearchSteps - 1 || Hi - Lo <= Interval) break;
      ++Count;
      if (Bracketing) {
        if (Dir == 0) {
          Dir = R >= 0 ? -1 : 1;
          Gl += Dir * Step;
        } else if (Sign(R) == Sign(RPrev)) {
          if (std::fabs(R) <= std::fabs(RPrev)) {
            Gl += Dir * Step;
          } else {
            Dir = -Dir;
            Step = RestartStep;
            Gl = GStart + Dir * Step;
          }
        } else {
          Bracketing = false;
          if (Dir > 0) {
            Lo = Gl - Step;
            Hi = Gl;
            RLo = RPrev;
          } else {
            Lo = Gl;
            Hi = Gl + Step;
            RLo = R;
          }
          Gl = (Lo + Hi) / 2;
        }
        RPrev = R;
      } else {
        if (Sign(R) == Sign(RLo)) {
          Lo = Gl;
          RLo = R;
        } else {
          Hi = Gl;
        }
        Gl = (Lo + Hi) / 2;
      }
    }

    if (N2 < 0) N2 = 0;
    if (Q < 0 || N1 < 0 || (W.EntryHasJump && Delta > StaticDeflection && Tread)) {
      Contact = false;
      break;
    }
    if (S == 2 && G.SecondContactActive && W.LeftSide && W.LeftSide[SideRec::N2] > 0) {
      if (RunCode == 0)
        LoggedMessageDlg(LoadString(TextDoubleFlange) + ": " + std::to_string(W.Number + 1),
                         mtWarning, TMsgDlgButtons{mbOK});
      SetRunCode(RunCodeDoubleFlange);
      return false;
    }

    // Creep forces of the main and the second contact.
    W.SecondContact[I] = G.SecondContactActive;
    const bool Spin = CreepModel == CreepFastSim || CreepModel == CreepFastSimAnalytic;
    K1 = ComputeCreepages(q1, G.CosGamma, G.SignedSin, G.Omega, V.V0, Spin);
    const double Mu = ContactFriction(W, S, G.ContactAngle);
    TContactPatch& P1 = W.Patches[I];
    C1 = ContactCreepForces(CreepModel, CreepContactOf(G, W, false, N1, K1, Mu, V.V0), P1,
                            V.MuellerExponent);
    C2 = {};
    K2 = {};
    if (G.SecondContactActive) {
      const TRailVector3 r2 = G.ContactPoint2();
      const TRailVector3 q2 = Plus(G.ContactVelocity, Cross(G.Omega, r2));
      K2 = ComputeCreepages(q2, G.CosGamma2, G.SignedSin2, G.Omega, V.V0, Spin);
      const double Mu2 = ContactFriction(W, S, G.ContactAngle2);
      C2 = FlangeCreepForces(CreepModel, CreepContactOf(G, W, true, N2, K2, Mu2, V.V0),
                             W.Patches[I + 2]);
    }
    const double T1New = SigmaT * C1.Fy, T2New = G.SecondContactActive ? SigmaT * C2.Fy : 0.0;

    // Force and moment in rail axes, about the nominal contact point. On a
    // rail sloped along the track (its irregularity, the rise of the cant)
    // that point lies ahead of the centre by R times the slope already: the
    // kinematics take it across the pitched rail.
    const TRailVector3 r1 = G.ContactPoint1();
    FR = {C1.Fx, C1.Fy * G.CosGamma - N1 * G.SignedSin, N1 * G.CosGamma + C1.Fy * G.SignedSin};
    MR = Cross(r1, FR);
    if (G.SecondContactActive) {
      const TRailVector3 r2 = G.ContactPoint2();
      const TRailVector3 F2{C2.Fx, C2.Fy * G.CosGamma2 - N2 * G.SignedSin2,
                            N2 * G.CosGamma2 + C2.Fy * G.SignedSin2};
      FR = Plus(FR, F2);
      MR = Plus(MR, Cross(r2, F2));
    }

    // The rail's new state from the new forces.
    W.RailLateralDisp[I] = (N1 * G.SinGamma - T1New * G.CosGamma) / cY;
    W.RailRoll[I] = RailRollMoment(G, N1, T1New, N2, T2New, Lever) / T.StiffnessPhi;
    if (FirstLeft) SetRailUserVariable(1001, W.RailRoll[I]);

    // Relaxation of the tangential forces.
    const double DT = std::fabs(T1 - T1New) + std::fabs(T2 - T2New);
    bool Again = false;
    if (G.NoTablePoint && NoPointPasses < 3) {
      ++NoPointPasses;
      Again = true;
    } else if (DT > Tolerance && Pass < Passes && (AnalysisMode == 0 || Settled) &&
               (!G.SecondContactActive || N2 >= FlangeLoad || DT >= FlangeLoad)) {
      // Held wheelsets (the static computation, the linear one with the
      // wheelsets held) take one pass.
      Again = true;
    }
    if (Again) {
      W.TreadLateralForce[I] = (T1 + T1New) / 2;
      W.FlangeLateralForce[I] = (T2 + T2New) / 2;
      if (G.SecondContactActive) SecondContactSeen = true;
      continue;
    }
    W.TreadLateralForce[I] = T1New;
    W.FlangeLateralForce[I] = T2New;
    break;
  }

  W.Normal1 = Contact ? N1 : 0;
  W.Normal2 = Contact ? N2 : 0;
  W.ContactGap[I] = Delta;
  if (FirstLeft) {
    SetRailUserVariable(541, G.IrrY);
    SetRailUserVariable(542, G.IrrYSlope);
  }
  Rec[SideRec::Quotient] = QuotientLimit;
  if (!Contact) {
    Rec[SideRec::Lift] = std::max(0.0, Delta - StaticDeflection);
    Rec[SideRec::LoadFactor] = -1;
    W.RailLateralDisp[I] = W.TreadLateralForce[I] = W.FlangeLateralForce[I] = 0;
    W.RailRoll[I] = 0;
    W.SecondContact[I] = false;
    W.FlangeOnly[I] = !Tread;
    return true;
  }

  // Side record.
  Rec[SideRec::N1] = N1;
  Rec[SideRec::Fx] = C1.Fx;
  Rec[SideRec::Fy] = C1.Fy;
  Rec[SideRec::Xi] = K1.Xi;
  Rec[SideRec::Eta] = K1.Eta;
  Rec[SideRec::Nu] = K1.Nu;
  Rec[SideRec::Spin1] = K1.Spin;
  Rec[SideRec::Gamma1] = G.ContactAngle;
  Rec[SideRec::Power1] = C1.Power;
  Rec[SideRec::WheelY] = G.WheelY;
  Rec[SideRec::WheelZ] = G.WheelZ;
  Rec[SideRec::RailY] = G.RailY;
  Rec[SideRec::RailZ] = G.RailZ;
  Rec[SideRec::Shift] = G.SideShift;
  Rec[SideRec::IrrY] = G.IrrY;
  Rec[SideRec::IrrZ] = G.IrrZ;
  Rec[SideRec::Lift] = std::max(0.0, Delta - StaticDeflection);
  if (G.SecondContactActive) {
    Rec[SideRec::N2] = N2;
    Rec[SideRec::F2x] = C2.Fx;
    Rec[SideRec::F2y] = C2.Fy;
    Rec[SideRec::Xi2] = K2.Xi;
    Rec[SideRec::Eta2] = K2.Eta;
    Rec[SideRec::Nu2] = K2.Nu;
    Rec[SideRec::Spin2] = K2.Spin;
    Rec[SideRec::Gamma2] = G.ContactAngle2;
    Rec[SideRec::N2Sin] = N2 * G.SinGamma2;
    Rec[SideRec::Power2] = C2.Power;
    Rec[SideRec::Wheel2Y] = G.Wheel2Y;
    Rec[SideRec::Wheel2Z] = G.Wheel2Z;
    Rec[SideRec::Rail2Y] = G.Rail2Y;
    Rec[SideRec::Rail2Z] = G.Rail2Z;
  }
  Rec[SideRec::RailFx] = FR[0];
  Rec[SideRec::RailFy] = FR[1];
  Rec[SideRec::RailFz] = FR[2];
  if (!Tread) Rec[SideRec::Lift] = std::max(0.0, -((G.Rail2Z - G.RailZ) - (G.Wheel2Z - G.WheelZ)));
  W.FlangeOnly[I] = !Tread;
  // Derailment quotient.
  if (Q > 0) {
    double Quot = QuotientLimit;
    if (G.SecondContactActive || !Tread) {
      const double t = G.SecondContactActive ? G.SinGamma2 / G.CosGamma2 : G.SinGamma / G.CosGamma;
      const double L = (t - NadalFriction) / (1 + NadalFriction * t);
      Rec[SideRec::Nadal] = Q * L;
      const double Yl = G.SecondContactActive ? Y : cY * Gl;
      if (Yl != 0) Quot = Q / std::fabs(Yl) * L;
    } else if (!W.EntryHasJump && G.SinGamma > 0.2 && FR[1] != 0) {
      Quot = Q / std::fabs(FR[1]);
    }
    Rec[SideRec::Quotient] = std::min(Quot, QuotientLimit);
  }
  Rec[SideRec::LoadFactor] = Q0 != 0 ? (Q - Q0) / Q0 : 0;
  // Into global axes.
  F = ApplyT(G.RailFrame, FR);
  M = ApplyT(G.RailFrame, MR);
  return true;
}

bool ComputeWheelContacts(TIntRailWheel& W, TRailVehicle& V, TRWTrack& T, double X, double Speed,
                          const TSideBodyState& Left, const TSideBodyState& Right,
                          TWheelForces& Out) {
  Out = TWheelForces{};
  if (W.LeftSide) std::fill(W.LeftSide, W.LeftSide + SideRecordBytes / 8, 0.0);
  if (W.RightSide) std::fill(W.RightSide, W.RightSide + SideRecordBytes / 8, 0.0);
  TContactGeometry& G = V.Geometry;
  G.ComputeTrackAtWheel(W, T, X, Speed, Left.Frame);
  // The track's friction at the wheel's path coordinate: tread and gauge
  // side of each rail, constant or from its curve along the path.
  const double P = G.WheelPath + T.L0;
  W.Friction = {
      {{T.ParameterAt(0, P), T.ParameterAt(1, P)}, {T.ParameterAt(2, P), T.ParameterAt(3, P)}}};
  for (int32_t S = 1; S <= 2; ++S) {
    const TSideBodyState& B = S == 1 ? Left : Right;
    double* Rec = W.SideRecord(S);
    if (Rec) {
      if (S == 1) Rec[SideRec::Sagitta] = G.TrackSagitta;
      if (S == 1) Rec[SideRec::Cant] = G.CantAngle;
      Rec[SideRec::Heading] = G.TrackHeading;
    }
    G.ComputeRailIrregularity(W, T, S);
    G.ComputeSideKinematics(W, S, B, Speed);
    TRailVector3& F = S == 1 ? Out.FL : Out.FR;
    TRailVector3& M = S == 1 ? Out.ML : Out.MR;
    if (!ComputeSideContact(W, V, T, S, F, M)) return false;
    UpdateForceVectors(W, S, G);
    if (WheelRailAnimationOn && WheelRailScene) {
      int32_t Index = 0;
      while (Index < V.WheelCount() && V.Wheels.GetWheel(Index) != &W) ++Index;
      UpdateWheelPictures(*WheelRailScene, Index, W, S, G);
    }
    // About the wheelset centre: the nominal contact point's offset; the
    // coupled wheels (type 3) about the centre's contact point, whose
    // moment about the axle drives each wheel (user variables 11 + 2n and
    // 12 + 2n: its share per radius of the coupling, sign turned). The
    // radius to that point is the kinematics': across the rail, not turned
    // with the frame's pitch (a wheel is round; turned with a frame that
    // does not turn with the wheel, the radius would lever the normal force
    // into a moment about the axle that drives it).
    const bool Coupled = W.WheelType == 3;
    const TRailVector3& Nominal = Coupled  ? W.CentreContactOffset
                                  : S == 1 ? W.LeftContactOffset
                                           : W.RightContactOffset;
    const TRailVector3 Offset =
        Plus(Apply(B.Rotation, {Nominal[0], Nominal[1], 0}), ApplyT(G.RailFrame, G.ContactOffset));
    M = Plus(M, Cross(Offset, F));
    if (Coupled && W.RadiusCenter != 0) {
      const size_t U = size_t(10 + 2 * W.Number + S);
      if (U < UserVariables.size()) UserVariables[U] = -ApplyT(B.Rotation, M)[1] / W.RadiusCenter;
    }
  }
  Out.F = Plus(Out.FL, Out.FR);
  Out.M = Plus(Out.ML, Out.MR);
  return true;
}
