#include "railway/WheelRailPictures.h"

#include <cmath>

#include "railway/ContactGeometry.h"
#include "railway/RailVehicle.h"
#include "railway/SideContact.h"

TWheelRailScene* WheelRailScene = nullptr;

namespace {

using TRot = std::array<double, 9>;
using TVec = std::array<double, 3>;

TRot RotX(double A) {
  const double C = std::cos(A), S = std::sin(A);
  return {1, 0, 0, 0, C, -S, 0, S, C};
}
TRot RotZ(double A) {
  const double C = std::cos(A), S = std::sin(A);
  return {C, -S, 0, S, C, 0, 0, 0, 1};
}
TRot Mul(const TRot& A, const TRot& B) {
  TRot R{};
  for (int I = 0; I < 3; ++I)
    for (int J = 0; J < 3; ++J)
      for (int K = 0; K < 3; ++K)
        R[size_t(3 * I + J)] += A[size_t(3 * I + K)] * B[size_t(3 * K + J)];
  return R;
}
TVec Apply(const TRot& A, const TVec& V) {
  return {A[0] * V[0] + A[1] * V[1] + A[2] * V[2], A[3] * V[0] + A[4] * V[1] + A[5] * V[2],
          A[6] * V[0] + A[7] * V[1] + A[8] * V[2]};
}

// The display directions of a contact at angle Gamma with the cant Phi.
void Directions(int32_t S, double Gamma, double Phi, double& A, double& B) {
  if (S == 1) {
    A = std::sin(Gamma) + Phi * std::cos(Gamma);
    B = std::cos(Gamma) - Phi * std::sin(Gamma);
  } else {
    A = std::sin(Gamma) - Phi * std::cos(Gamma);
    B = std::cos(Gamma) + Phi * std::sin(Gamma);
  }
}

TRot Transposed(const TRot& A) { return {A[0], A[3], A[6], A[1], A[4], A[7], A[2], A[5], A[8]}; }

}  // namespace

std::array<double, 3> RailPictureOffset(const TIntRailWheel& W, int32_t S,
                                        const TContactGeometry& G, double GaugeDelta) {
  const double Sign = S == 1 ? 1 : -1;
  TVec V{G.IrrOffset[0], -Sign * GaugeDelta + G.IrrOffset[1], G.IrrOffset[2]};
  // The raised rail turns about the lower one: it is turned from the track
  // centre (side 1 lies HalfBase to the right of it), then the centre's own
  // displacement by that turn is added.
  const bool Raised = (S == 1 && G.CantHeight > 0) || (S == 2 && G.CantHeight < 0);
  const double Centre = Raised ? -Sign * W.HalfBase : 0;
  V[1] += Centre;
  V = Apply(InertialSC0 ? RotX(G.CantAngle) : Transposed(G.TrackFrame), V);
  if (Raised) {
    // The cant part of the offset (the curve's sagitta is no part of it).
    TVec Cant = G.CantOffset;
    if (!InertialSC0) Cant[1] -= G.TrackSagitta;
    for (size_t C = 0; C < 3; ++C) V[C] += Cant[C];
  }
  V[1] -= Centre;
  V[0] = 0;
  return V;
}

std::vector<TWheelRailPicture> CreatePictures() {
  std::vector<TWheelRailPicture> P;
  if (!RailVehicle || !RailTrack) return P;
  for (int32_t N = 0; N < RailVehicle->WheelCount(); ++N) {
    TIntRailWheel& W = *RailVehicle->Wheels.GetWheel(N);
    for (int32_t S = 1; S <= 2; ++S) {
      TWheelRailPicture Rail, Wheel;
      // The side's own rail profile while the rail profile evolves.
      Rail.Profile = W.GetRailProfile(*RailVehicle, *RailTrack, S);
      Wheel.Profile = W.GetWheelProfile(*RailVehicle, S);
      P.push_back(Rail);
      P.push_back(Wheel);
    }
  }
  PlacePictures(P);
  return P;
}

void PlacePictures(std::vector<TWheelRailPicture>& Pictures) {
  if (!RailTrack) return;
  const double D = RailTrack->GaugeDelta, I = RailTrack->RailInclination;
  for (size_t K = 0; K + 3 < Pictures.size(); K += 4) {
    Pictures[K].Position = {0, -PictureScale * D, 0};
    Pictures[K].Rotation = Mul(RotZ(M_PI), RotX(I));
    Pictures[K + 1].Position = {0, 0, 0};
    Pictures[K + 1].Rotation = RotZ(M_PI);
    Pictures[K + 2].Position = {0, PictureScale * D, 0};
    Pictures[K + 2].Rotation = RotX(I);
    Pictures[K + 3].Position = {0, 0, 0};
  }
}

std::vector<TWheelRailArrow> CreateForceArrows() {
  return std::vector<TWheelRailArrow>(RailVehicle ? size_t(10 * RailVehicle->WheelCount()) : 0);
}

void UpdateWheelPictures(TWheelRailScene& Scene, int32_t Wheel, const TIntRailWheel& W, int32_t S,
                         const TContactGeometry& G) {
  const size_t P = size_t(4 * Wheel + 2 * S - 2);
  const double* Rec = W.SideRecord(S);
  if (!RailTrack || Rec == nullptr || P + 1 >= Scene.Pictures.size()) return;
  const TRWTrack& T = *RailTrack;
  const size_t I = size_t(S - 1);
  const double Phi = G.CantAngle, Sign = S == 1 ? 1 : -1;
  double A = 0, B = 0, A2 = 0, B2 = 0;
  Directions(S, G.ContactAngle, Phi, A, B);
  Directions(S, G.ContactAngle2, Phi, A2, B2);

  // Rail picture: the gauge, the irregularity, the gap, the rail's roll
  // and lateral displacement.
  TWheelRailPicture& Rail = Scene.Pictures[P];
  if (RailVehicle) Rail.Profile = const_cast<TIntRailWheel&>(W).GetRailProfile(*RailVehicle, T, S);
  const TVec Offset = RailPictureOffset(W, S, G, T.GaugeDelta);
  // Both pictures of the side stand lowered by the side's rest gap (the
  // height of the wheelset centre above the rails at the reset): the rail
  // keeps its place at the scene's centre whatever height the model gives
  // the wheelset centre, and the wheel sits on it as the contact has it.
  Rail.Position = {0, PictureScale * Offset[1], PictureScale * (Offset[2] + G.VerticalGap)};
  Rail.Position[1] += Sign * PictureScale * (G.JumpDepth + W.RailLateralDisp[I]);
  Rail.Rotation = S == 1 ? Mul(RotZ(M_PI), RotX(W.RailRoll[I] - T.RailInclination - Phi))
                         : RotX(T.RailInclination - W.RailRoll[I] - Phi);
  // Wheel picture: the wheelset centre against the rail.
  TWheelRailPicture& Wh = Scene.Pictures[P + 1];
  Wh.Position = {0, PictureScale * G.LateralPosition,
                 PictureScale * (G.VerticalPosition - W.InitialGap[I])};
  Wh.Rotation = S == 1 ? Mul(RotZ(M_PI), RotX(-G.PictureRoll)) : RotX(-G.PictureRoll);
  if (S == 2) Wh.Position[2] += PictureScale * 0.001 * W.RadiusDefect;

  // Arrows at the contact points on the rail picture.
  const size_t K = size_t(10 * Wheel + 5 * S - 5);
  if (K + 4 >= Scene.Arrows.size()) return;
  auto OnRail = [&](double Y, double Z) {
    TVec O = Apply(Rail.Rotation, {0, PictureScale * Y, PictureScale * Z});
    for (size_t C = 0; C < 3; ++C) O[C] += Rail.Position[C];
    O[0] = 0;
    return O;
  };
  const double N1 = Rec[SideRec::N1], Fx = Rec[SideRec::Fx], Fy = Rec[SideRec::Fy];
  const TVec O1 = OnRail(G.RailY, G.RailZ);
  Scene.Arrows[K] = {O1, {Fx, 0, 0}};
  Scene.Arrows[K + 1] = {O1, {0, B * Fy, Sign * A * Fy}};
  Scene.Arrows[K + 2] = {O1, {0, -Sign * A * N1, B * N1}};
  if (!W.SecondContact[I]) {
    Scene.Arrows[K + 3] = Scene.Arrows[K + 4] = TWheelRailArrow{};
    return;
  }
  const double N2 = Rec[SideRec::N2], F2x = Rec[SideRec::F2x], F2y = Rec[SideRec::F2y];
  TVec O2 = OnRail(G.Rail2Y, G.Rail2Z);
  O2[0] = PictureScale * Rec[SideRec::Lead2];
  Scene.Arrows[K + 3] = {O2, {F2x, B2 * F2y, Sign * A2 * F2y}};
  Scene.Arrows[K + 4] = {O2, {0, -Sign * A2 * N2, B2 * N2}};
}

void UpdateForceVectors(TIntRailWheel& W, int32_t S, const TContactGeometry& G) {
  const double* Rec = W.SideRecord(S);
  if (Rec == nullptr) return;
  auto& V = W.ForceVectors[size_t(S - 1)];
  const double Phi = G.CantAngle;
  double A = 0, B = 0;
  Directions(S, G.ContactAngle, Phi, A, B);
  const double Sign = S == 1 ? 1 : -1;
  const double N1 = Rec[SideRec::N1], Fx = Rec[SideRec::Fx], Fy = Rec[SideRec::Fy];
  V[0] = {0, -Sign * N1 * A, N1 * std::cos(G.ContactAngle)};
  V[2] = {Fx, 0, 0};
  V[3] = {0, Fy * std::cos(G.ContactAngle), Sign * Fy * A};
  if (W.SecondContact[size_t(S - 1)]) {
    double A2 = 0, B2 = 0;
    Directions(S, G.ContactAngle2, Phi, A2, B2);
    const double N2 = Rec[SideRec::N2];
    V[1] = {0, -Sign * N2 * A2, N2 * B2};
    V[4] = {Rec[SideRec::F2x], Rec[SideRec::F2y] * std::cos(G.ContactAngle2),
            Sign * Rec[SideRec::F2y] * A2};
  } else {
    V[1] = V[4] = {0, 0, 0};
  }
  V[5] = V[6] = {0, 0, 0};
}
