/*
 * Works out, for one wheel and one side at a time, where the rail lies, how the wheelset moves
 * against it and which points of the two profiles touch. Results pass from step to step through
 * the members of TContactGeometry, so the order counts: ComputeTrackAtWheel sets the track frame,
 * cant and widening, ComputeRailIrregularity builds the rail frame from them,
 * ComputeSideKinematics uses both for the side's position and roll, and ComputeContactGeometry
 * turns these into contact points, angles and the gap. LoadedRailContact repeats the last step
 * until the rail head is in balance with the static load. ResetSide uses that result to store the
 * zero of the gap, which later gaps are measured from.
 */
#include "railway/ContactGeometry.h"

#include <cmath>
#include <string>

#include "elementbase/MessageLog.h"
#include "foundation/LangTable.h"
#include "railway/ContactTables.h"
#include "railway/RailVehicle.h"
#include "railway/SideContact.h"
#include "sim/binding/MainObject.h"
#include "sim/errors/ErrorCodes.h"

namespace {
constexpr int32_t TextWheelLeavesRail = 10040;
// Stands for a flange shift where a row has no jump. It lies far below real lateral positions, so
// the test Delta >= Sj holds and the single-contact branch runs.
constexpr double NoJump = -1000;

// Row-major product. C must start zeroed because the inner loop adds into it.
TRailMatrix3 Mul(const TRailMatrix3& A, const TRailMatrix3& B) {
  TRailMatrix3 C{};
  for (size_t I = 0; I < 3; ++I)
    for (size_t J = 0; J < 3; ++J)
      for (size_t K = 0; K < 3; ++K) C[I * 3 + J] += A[I * 3 + K] * B[K * 3 + J];
  return C;
}

// For the rotations used here the transpose is also the inverse, which is how the code turns a
// frame round.
TRailMatrix3 Transposed(const TRailMatrix3& A) {
  return {A[0], A[3], A[6], A[1], A[4], A[7], A[2], A[5], A[8]};
}

TRailVector3 Apply(const TRailMatrix3& A, const TRailVector3& V) {
  return {A[0] * V[0] + A[1] * V[1] + A[2] * V[2], A[3] * V[0] + A[4] * V[1] + A[5] * V[2],
          A[6] * V[0] + A[7] * V[1] + A[8] * V[2]};
}

TRailVector3 Cross(const TRailVector3& A, const TRailVector3& B) {
  return {A[1] * B[2] - A[2] * B[1], A[2] * B[0] - A[0] * B[2], A[0] * B[1] - A[1] * B[0]};
}

TRailMatrix3 Rx(double A) {
  const double C = std::cos(A), S = std::sin(A);
  return {1, 0, 0, 0, C, -S, 0, S, C};
}
// A positive angle takes the x axis towards -z: Ry(A) applied to (1, 0, 0) gives (cos A, 0, -sin
// A).
TRailMatrix3 Ry(double A) {
  const double C = std::cos(A), S = std::sin(A);
  return {C, 0, S, 0, 1, 0, -S, 0, C};
}
TRailMatrix3 Rz(double A) {
  const double C = std::cos(A), S = std::sin(A);
  return {C, -S, 0, S, C, 0, 0, 0, 1};
}

double Heading(double S) {
  double X = 0, Y = 0, H = 0;
  TrackSectionGeometry(TrackSectionIndex(S), true, S, X, Y, H);
  return H;
}
}  // namespace

// The -1 is more than an error value: LookUpContactPoints reads it as "no table" and goes to the
// rail's on-line record.
int32_t ContactTableOfSide(const TIntRailWheel& W, int32_t S) {
  if (S == 1) return W.LeftTableIndex;
  if (S == 2) return W.RightTableIndex;
  return -1;
}

// Writes the straight-track values first, so the early return without CurvedTrack leaves nothing
// behind from a wheel computed before.
void TContactGeometry::ComputeTrackAtWheel(const TIntRailWheel& W, const TRWTrack& T,
                                           double VehiclePathCoord, double Speed,
                                           const TRailVector3& FramePosition) {
  VehiclePath = VehiclePathCoord - T.L0;
  // With LongOffset 1.25 and a vehicle path of 100 the wheel is at 101.25 for positive speed and
  // at 98.75 otherwise; zero speed takes the second form.
  WheelPath = Speed > 0 ? VehiclePath + W.LongOffset : VehiclePath - W.LongOffset;
  TrackHeading = TrackSagitta = SagittaRate = 0;
  // A huge radius instead of zero keeps Speed / CurveRadius defined and practically nil on
  // straight track.
  CurveRadius = 1e10;
  CurvatureRate = CantHeight = CantRate = CantAngle = Widening = WideningRate = 0;
  CantOffset = {0, 0, 0};
  TrackFrame = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  if (!CurvedTrack) return;
  const int32_t IV = TrackSectionIndex(VehiclePath), IW = TrackSectionIndex(WheelPath);
  if (InertialSC0) {
    // Two projections of the frame body on the centre line.
    double X = 0, Y = 0, H = 0;
    TrackSectionGeometry(IW, true, WheelPath, X, Y, H);
    for (int I = 0; I < 2; ++I) {
      // Section coordinates start at L0 while FramePosition is global, hence the shift of X before
      // the subtraction.
      const TRailVector3 Rel{FramePosition[0] - (X + T.L0), FramePosition[1] - Y, 0};
      // The first component in the tangent's axes is how far the body is ahead of the centre-line
      // point. Moving WheelPath by it and evaluating again brings the point abreast of the body;
      // on a curve one pass leaves a remainder, which the second reduces.
      WheelPath += Apply(Transposed(Rz(H)), Rel)[0];
      TrackSectionGeometry(IW, true, WheelPath, X, Y, H);
    }
    CentreX = X + T.L0;
    CentreY = Y;
    CentreHeading = H;
  }
  const double L = std::fabs(W.LongOffset);
  // Vehicle and wheel in the same one of these sections differ in heading alone, so sagitta and
  // its rate stay zero.
  if (IV == IW && (IV == 0 || IV == 4 || IV == 8)) {
    TrackHeading = Heading(WheelPath) - Heading(VehiclePath);
  } else if (IV == IW && IV == 2) {
    // Closed form for a constant radius. With L = 10 and R1 = 500 the sagitta is (cos 0.02 - 1) *
    // 500, about -0.1, and the heading is 10 / -500 = -0.02. Section 6 has the opposite signs with
    // R2.
    TrackSagitta = (std::cos(L / T.R1) - 1) * T.R1;
    CurveRadius = -T.R1;
    TrackHeading = W.LongOffset / (-T.R1);
  } else if (IV == IW && IV == 6) {
    TrackSagitta = (1 - std::cos(L / T.R2)) * T.R2;
    CurveRadius = T.R2;
    TrackHeading = W.LongOffset / T.R2;
  } else {
    // For the remaining sections, or when vehicle and wheel stand in different ones, there is no
    // single radius: the offset comes from the track line and its rate from a forward difference
    // over 0.01.
    TrackSagitta = TrackLateralOffset(VehiclePath, W.LongOffset);
    SagittaRate =
        InertialSC0 ? 0.0
                    : (TrackLateralOffset(VehiclePath + 0.01, W.LongOffset) - TrackSagitta) / 0.01;
    TrackHeading = Heading(WheelPath) - Heading(VehiclePath);
    TrackRadiusAt(VehiclePath, CurveRadius, CurvatureRate);
    if (W.Number == 0 && !InertialSC0) SetRailUserVariable(502, TrackSagitta);
  }
  CantHeight = TrackCantAt(WheelPath, Widening);
  double W2 = 0;
  // The second call, 0.01 further on, serves both rates: its return value for the cant and W2 for
  // the widening.
  CantRate = (TrackCantAt(WheelPath + 0.01, W2) - CantHeight) / 0.01;
  WideningRate = (W2 - Widening) / 0.01;
  // Small-angle form, height over width: a height of 0.15 with HalfBase 0.75 and no GaugeDelta
  // gives 0.1.
  CantAngle = CantHeight / (2 * (std::fabs(T.GaugeDelta) + W.HalfBase));
  const double B = W.HalfBase, F = CantAngle;
  // The track turns about its lower rail, so the centre rises for either sign of the cant while
  // the sideways shift changes sign. With B = 0.75 and F = 0.1 the offset is -0.00375 across and
  // about 0.0749 up.
  if (CantHeight > 0)
    CantOffset = {0, -B * F * F / 2, B * std::sin(F)};
  else
    CantOffset = {0, B * F * F / 2, -B * std::sin(F)};
  if (InertialSC0) {
    // Transposed so that the frame takes vectors into track axes. Here the heading is the global
    // one of the centre line; in the other branch it is relative to the vehicle, and the sagitta
    // must then be added to the offset.
    TrackFrame = Transposed(Mul(Rz(CentreHeading), Rx(F)));
  } else {
    TrackFrame = Transposed(Mul(Rz(TrackHeading), Rx(F)));
    CantOffset[1] += TrackSagitta;
  }
}

// The callers in this code use indices up to 1000, and one past the end is dropped without a
// message.
void SetRailUserVariable(size_t Index, double Value) {
  if (Index < UserVariables.size()) UserVariables[Index] = Value;
}

// Needs WheelPath, TrackFrame and the cant and widening values of the same wheel from
// ComputeTrackAtWheel. On an even track the irregularities stay zero, but widening and cant still
// act.
void TContactGeometry::ComputeRailIrregularity(const TIntRailWheel& W, const TRWTrack& T,
                                               int32_t S) {
  IrrZ = IrrZSlope = IrrY = IrrYSlope = 0;
  if (!EvenTrack) {
    const double X = WheelPath + T.L0;
    (S == 1 ? T.IrrLeftZ : T.IrrRightZ).ValueAt(X, IrrZ, IrrZSlope);
    (S == 1 ? T.IrrLeftY : T.IrrRightY).ValueAt(X, IrrY, IrrYSlope);
    if (LibraryProfile.Active) {
      const TTrackProfileValues& P = LibraryProfile;
      // Added before the scaling below, so ScaleZ and ScaleY act on the library's offsets as well
      // as on the track's own.
      IrrZ += S == 1 ? P.LeftZ : P.RightZ;
      IrrZSlope += S == 1 ? P.DerLeftZ : P.DerRightZ;
      IrrY += S == 1 ? P.LeftY : P.RightY;
      IrrYSlope += S == 1 ? P.DerLeftY : P.DerRightY;
      if (S == 1 && W.Number == 0) {
        SetRailUserVariable(1, P.LeftZ);
        SetRailUserVariable(2, P.DerLeftZ);
      }
    }
    IrrZ *= T.ScaleZ;
    IrrZSlope *= T.ScaleZ;
    IrrY *= T.ScaleY;
    IrrYSlope *= T.ScaleY;
  }
  RailPitch = IrrZSlope;
  if (CurvedTrack) {
    const double Sign = S == 1 ? 1 : -1;
    // Each rail takes half the widening, outwards and unscaled: 0.01 moves the left rail by +0.005
    // and the right one by -0.005.
    IrrY += Sign * Widening / 2;
    IrrYSlope += Sign * WideningRate / 2;
    // Only the raised rail climbs with the cant. A rising right rail means a CantHeight going
    // further below zero, so its negative rate is subtracted to give the same sense of pitch.
    if (S == 1 && CantHeight > 0) RailPitch += CantRate;
    if (S == 2 && CantHeight < 0) RailPitch -= CantRate;
  }
  RailFrame = Mul(Mul(Ry(RailPitch), TrackFrame), Transposed(Rz(IrrYSlope)));
  // Must follow the building of RailFrame: the frame is turned by the slope of irregularity and
  // widening alone, while the stored slope also carries the sagitta's rate.
  if (CurvedTrack && !InertialSC0) IrrYSlope += SagittaRate;
  IrrOffset = {0, IrrY, IrrZ};
}

void TContactGeometry::ComputeSideKinematics(const TIntRailWheel& W, int32_t S,
                                             const TSideBodyState& B, double Speed) {
  // A reversed wheelset is turned by half a revolution about z, so that its axle and running
  // direction point as those of a forward one.
  const TRailMatrix3 Rot = W.Reversed ? Mul(B.Rotation, Rz(3.14159265358979323846)) : B.Rotation;
  TRailVector3 Om = B.Omega;
  // For this type the rolling spin is added here about the axle. Both sides use the profile height
  // of side 1, so the two wheels get one common spin: speed 20 and a radius of 0.5 give 40.
  if (W.WheelType == 0) {
    const TRailVector3 Spin =
        Apply(Rot, {0, Speed / (W.WheelRadius - W.InitialProfileHeight[0]), 0});
    for (size_t I = 0; I < 3; ++I) Om[I] += Spin[I];
  }
  TRailVector3 V = B.Velocity;
  const double Side = S == 1 ? W.HalfBase : -W.HalfBase;
  if (CurvedTrack && !InertialSC0) {
    // The vehicle's axes turn with the curve, so that turning is added to the velocities. With
    // speed 20, CurveRadius -500 and Side 0.75 the turn is -0.04 and the wheel gains 0.03 along
    // the track, being the outer one.
    const TRailVector3 Turn{0, 0, Speed / CurveRadius};
    Om[2] += Turn[2];
    const TRailVector3 Extra = Cross(Turn, {W.LongOffset, Side, 0});
    for (size_t I = 0; I < 3; ++I) V[I] += Extra[I];
  }
  Omega = Apply(RailFrame, Om);
  CentreVelocity = Apply(RailFrame, V);
  // Of the wheelset's rotation against the rail the contact sees only the
  // direction of its axle: a wheel is round, and a turn about the axle (of
  // a frame that does not turn with the wheels) moves no contact point.
  Relative = Mul(RailFrame, Rot);
  // The second column of Relative, the axle's direction in rail axes. For an axle lying straight
  // across, (0, 1, 0), the offset below becomes (0, 0, -WheelRadius).
  const TRailVector3 Axle{Relative[1], Relative[4], Relative[7]};
  // The radius to the nominal contact point: in the wheel's plane, down
  // against the rail's normal, across the rail's running direction.
  ContactOffset = {0, Axle[2] * Axle[1], Axle[2] * Axle[2] - 1};
  // An axle along the rail's normal gives a zero vector, which is left alone instead of being
  // divided by its length.
  if (const double L = std::hypot(ContactOffset[1], ContactOffset[2]); L > 0)
    for (size_t I = 1; I < 3; ++I) ContactOffset[I] *= W.WheelRadius / L;
  const TRailVector3 Rel = Cross(Omega, ContactOffset);
  for (size_t I = 0; I < 3; ++I) ContactVelocity[I] = CentreVelocity[I] + Rel[I];
  TRailVector3 Pos = B.Centre;
  TRailVector3 P{};
  if (InertialSC0 && CurvedTrack) {
    const TRailVector3 Rel{Pos[0] - CentreX, Pos[1] - CentreY, Pos[2]};
    P = Apply(Transposed(Rz(CentreHeading)), Rel);
    if (S == 1) {
      LongitudinalDrift = P[0] * Speed / CurveRadius;
      SetRailUserVariable(1000, LongitudinalDrift);
    }
    // The longitudinal part has been used for the drift; left in, the turn by RailPitch further
    // down would mix it into the vertical position.
    P[0] = 0;
    for (size_t I = 0; I < 3; ++I) P[I] -= CantOffset[I];
    P = Apply(Transposed(Rx(CantAngle)), P);
  } else {
    // Takes out the travelled distance and the wheel's place in the vehicle, so that x is small
    // before the turns, for the same reason as in the other branch.
    Pos[0] += W.Reversed ? B.CoordX : -B.CoordX;
    Pos[0] -= W.LongOffset;
    for (size_t I = 0; I < 3; ++I) Pos[I] -= CantOffset[I];
    P = Apply(TrackFrame, Pos);
  }
  P[1] += W.Reversed ? Side : -Side;
  P = Apply(Ry(RailPitch), P);
  for (size_t I = 0; I < 3; ++I) P[I] -= IrrOffset[I];
  LateralPosition = P[1];
  VerticalPosition = P[2];
  // Components of the axle's unit vector serve as angles, which holds while roll and yaw are
  // small.
  RelRoll = Axle[2];
  RelYaw = -Axle[0];
  PictureRoll = CantAngle - RelRoll;
}

// Reads the positions, RelRoll and SignedYaw of the same side. It also returns false when a
// profile is absent or empty, and the contact members then keep their earlier values.
bool TContactGeometry::ComputeContactGeometry(TIntRailWheel& W, const TRailVehicle& V, TRWTrack& T,
                                              int32_t S, bool& Tread, bool Hold,
                                              double /*RailRoll*/, double RailLateral) {
  // Mirrors the left side so that both sides share one sign convention. With no GaugeDelta and no
  // rail displacement, a lateral position of 0.004 gives Delta -0.004 on the left and 0.004 on the
  // right.
  const double Sigma = S == 1 ? -1 : 1;
  Inclination = T.RailInclination;
  const double Roll = V.UseAlphaW ? Sigma * RelRoll : 0;
  const double Delta = Sigma * LateralPosition - T.GaugeDelta + RailLateral;
  if (Delta > 0.1) {
    // A run that already has a code shows no further message, though the code is set again.
    if (RunCode == 0)
      LoggedMessageDlg(LoadString(TextWheelLeavesRail) + ": " + std::to_string(W.Number + 1),
                       mtWarning, TMsgDlgButtons{mbOK});
    SetRunCode(RunCodes::StoppedByModel);
    return false;
  }
  const TRWProfile* Wheel = W.GetWheelProfile(V, S);
  TRailProfile* Rail = W.GetRailProfile(V, T, S);
  if (!Wheel || !Rail || Wheel->Ordinates.empty() || Rail->Ordinates.empty()) return false;
  LookUpContactPoints(W, *Wheel, *Rail, S, Delta, Roll, Tread, Hold);
  if (S == 1 && W.Number == 0) SetRailUserVariable(100, LeadCoefficient);
  // In two-point contact Delta + JumpDepth is the jump position itself, so the shift stands still
  // there: -0.007 + 0.001 = -0.006.
  SideShift = (S == 1 ? 1 : -1) * (Delta + T.GaugeDelta + JumpDepth);
  WheelZ = Wheel->HeightAt(WheelY);
  WheelCurvature = Wheel->RadiusAt(WheelY);
  RailZ = Rail->HeightAt(RailY);
  RailCurvature = Rail->RadiusAt(RailY);
  RailSlope = Rail->SlopeAt(RailY);
  ContactAngle = std::atan2(-RailSlope, 1) + T.RailInclination;
  CosGamma = std::cos(ContactAngle);
  SinGamma = std::sin(ContactAngle);
  // On a yawed wheelset the contact point runs ahead by the tangent of the contact angle times the
  // local radius times the yaw; without yaw there is no lead.
  ContactLead = std::fabs(SinGamma / CosGamma) * (W.WheelRadius - WheelZ) * SignedYaw;
  SignedSin = S == 1 ? SinGamma : -SinGamma;
  SignedWheelY = S == 1 ? WheelY : -WheelY;
  GapOffset = RailY * T.RailInclination - RailZ + WheelY * Roll + WheelZ;
  // InitialGap is the zero stored by ResetSide, indexed from 0 while S counts from 1.
  VerticalGap = GapOffset + VerticalPosition - W.InitialGap[static_cast<size_t>(S - 1)];
  // Without a second contact these members keep old values, so readers must test
  // SecondContactActive first.
  if (SecondContactActive) {
    Wheel2Z = Wheel->HeightAt(Wheel2Y);
    Wheel2Curvature = Wheel->RadiusAt(Wheel2Y);
    Rail2Z = Rail->HeightAt(Rail2Y);
    Rail2Curvature = Rail->RadiusAt(Rail2Y);
    ContactAngle2 = std::atan2(-Rail->SlopeAt(Rail2Y), 1) + T.RailInclination;
    CosGamma2 = std::cos(ContactAngle2);
    SinGamma2 = std::sin(ContactAngle2);
    SignedSin2 = S == 1 ? SinGamma2 : -SinGamma2;
    SignedWheel2Y = S == 1 ? Wheel2Y : -Wheel2Y;
  }
  return true;
}

// Both sources follow one scheme: a single contact at or above the jump position Sj, two contacts
// below it. A false Tread keeps the single contact even below Sj. Delta is a copy, so the shift
// made by Hold stays inside this method.
void TContactGeometry::LookUpContactPoints(TIntRailWheel& W, const TRWProfile& Wheel,
                                           TRailProfile& Rail, int32_t S, double Delta, double Roll,
                                           bool& Tread, bool Hold) {
  const int32_t Index = ContactTableOfSide(W, S);
  NoTablePoint = false;
  const bool Tables =
      Rail.UseTables && Index >= 0 && static_cast<size_t>(Index) < ContactTables.size();
  if (!Tables) {
    // The on-line record for this roll and position, no interpolation.
    Rail.BuildJumpTable(Wheel, Roll, Delta, Inclination);
    const TContactTableRow& R = Rail.JumpTable[0];
    W.EntryHasJump = R.HasFlange;
    const double Sj = R.HasFlange ? static_cast<double>(R.FlangeShift) : NoJump;
    // Puts the position just above the jump, so that the single-contact branch is taken.
    if (Hold && Delta < Sj) Delta = Sj + 1e-10;
    if (Delta >= Sj || !Tread) {
      SecondContactActive = false;
      JumpDepth = 0;
      LeadCoefficient = 0;
      WheelY = EvaluateProfileCurve(R, 0, Delta, Tread);
      RailY = EvaluateProfileCurve(R, 1, Delta, Tread);
      if (!Tread) {
        Wheel2Y = R.WheelAtFlange;
        Rail2Y = R.RailAtFlange;
      }
      // Tread returns only once the position is 0.001 past the jump, which stops the flag from
      // flickering there: with Sj = -0.006, Delta must exceed -0.005.
      if (Sj + 0.001 < Delta) Tread = true;
    } else {
      SecondContactActive = true;
      JumpDepth = Sj - Delta;
      // The main point rests at the row's place before the jump, the second at the flange, and
      // JumpDepth tells how far the wheel has gone beyond.
      WheelY = R.WheelBefore;
      RailY = R.RailBefore;
      LeadCoefficient = R.FlangeValue * SignedYaw;
      Wheel2Y = R.WheelAtFlange;
      Rail2Y = R.RailAtFlange;
    }
    return;
  }
  const TContactTable& Tb = ContactTables[static_cast<size_t>(Index)];
  // K is the upper of two neighbouring rows, counted from 1; row 1 stands for roll -0.025 and the
  // step is 0.001. Roll 0.0103 gives 34.8, rounded to 35, so K = 37. The clamp keeps K - 1 and K
  // within rows 1 to 50.
  int32_t K = static_cast<int32_t>(std::nearbyint((Roll + 0.025 - 0.0005) / 0.001)) + 2;
  K = std::max(2, std::min(50, K));
  // Share of the way from row K - 1 to row K: roll 0.0103 lies 0.3 past the lower row's 0.010. For
  // rolls beyond the table F leaves 0..1 and the end rows are extended linearly.
  const double F = (Roll - ((K - 2) * 0.001 - 0.025)) / 0.001;
  auto Entry = [&](int32_t I) -> const TContactTableRow& { return Tb[static_cast<size_t>(I - 1)]; };
  W.EntryHasJump = Entry(K).HasFlange;
  double Sj = NoJump;
  if (Entry(K).HasFlange && Entry(K - 1).HasFlange) {
    Sj = Entry(K - 1).FlangeShift + (Entry(K).FlangeShift - Entry(K - 1).FlangeShift) * F;
  } else if (Entry(K).HasFlange) {
    // Jump and no jump cannot be interpolated, so the lower row, which has none, is used alone. K
    // may now be 1, so K - 1 must not be read from here on; Sj is still NoJump, which keeps the
    // two-contact branch out of reach.
    NoTablePoint = true;
    K = K - 1;
  }
  auto Lerp = [&](double A, double B) { return A + (B - A) * F; };
  if (Hold && Delta < Sj) Delta = Sj + 1e-10;
  if (Delta >= Sj || !Tread) {
    SecondContactActive = false;
    JumpDepth = 0;
    LeadCoefficient = 0;
    if (NoTablePoint) {
      WheelY = EvaluateStoredCurve(Entry(K), 0, Delta, true);
      RailY = EvaluateStoredCurve(Entry(K), 1, Delta, true);
    } else {
      WheelY = Lerp(EvaluateStoredCurve(Entry(K - 1), 0, Delta, Tread),
                    EvaluateStoredCurve(Entry(K), 0, Delta, Tread));
      RailY = Lerp(EvaluateStoredCurve(Entry(K - 1), 1, Delta, Tread),
                   EvaluateStoredCurve(Entry(K), 1, Delta, Tread));
      if (!Tread) {
        Wheel2Y = Lerp(Entry(K - 1).WheelAtFlange, Entry(K).WheelAtFlange);
        Rail2Y = Lerp(Entry(K - 1).RailAtFlange, Entry(K).RailAtFlange);
      }
    }
    if (Sj + 0.001 < Delta) Tread = true;
  } else {
    SecondContactActive = true;
    JumpDepth = Sj - Delta;
    WheelY = Lerp(Entry(K - 1).WheelBefore, Entry(K).WheelBefore);
    RailY = Lerp(Entry(K - 1).RailBefore, Entry(K).RailBefore);
    LeadCoefficient = Lerp(Entry(K - 1).FlangeValue, Entry(K).FlangeValue) * SignedYaw;
    Wheel2Y = Lerp(Entry(K - 1).WheelAtFlange, Entry(K).WheelAtFlange);
    Rail2Y = Lerp(Entry(K - 1).RailAtFlange, Entry(K).RailAtFlange);
  }
}

// Fixed-point iteration: the contact angle gives the rail's displacement, which gives a new
// contact point and angle. It starts from an undisplaced rail and ends after at most eight passes.
bool TContactGeometry::LoadedRailContact(TIntRailWheel& W, const TRailVehicle& V, TRWTrack& T,
                                         int32_t S, double& RailLateral, double& RailRoll) {
  RailLateral = RailRoll = 0;
  bool Tread = true;
  bool Found = ComputeContactGeometry(W, V, T, S, Tread, false, 0, 0);
  // The rail as the wheel's static load holds it: its head pushed sideways
  // and rolled until the side contact's balance holds, which moves the
  // contact point and the gap by a micrometre, tens of newtons of the load.
  double cY = T.StiffnessY;
  if (TrackStiffnessValues.Active) {
    const double Own = S == 1 ? TrackStiffnessValues.LeftY : TrackStiffnessValues.RightY;
    if (Own > 0) cY = Own;
  }
  constexpr double Lever = 0.14;
  // The conditions guard the divisions below, and the balance is written for one contact point, so
  // a second contact ends the loop.
  for (int Pass = 0; Found && Pass < 8 && W.StaticLoad > 0 && cY > 0 && T.StiffnessPhi > 0 &&
                     CosGamma > 0 && !SecondContactActive;
       ++Pass) {
    // The normal force whose vertical part is the load. A load of 50000 at an angle of 0.05 pushes
    // sideways with about 2502, which moves a rail of stiffness 2e7 by about 0.000125.
    const double N1 = W.StaticLoad / CosGamma;
    const double Lateral = N1 * SinGamma / cY;
    const double Roll = (N1 * SinGamma * (Lever + RailZ) - N1 * CosGamma * RailY) / T.StiffnessPhi;
    // Compared before the old values are overwritten; the contact is still computed once more, so
    // the geometry belongs to the displacement returned.
    const bool Settled =
        std::fabs(Lateral - RailLateral) < 1e-13 && std::fabs(Roll - RailRoll) < 1e-15;
    RailLateral = Lateral;
    RailRoll = Roll;
    Tread = true;
    Found = ComputeContactGeometry(W, V, T, S, Tread, false, RailRoll, RailLateral);
    if (Settled) break;
  }
  return Found;
}

// Needs the side's current position and IrrOffset, so the three Compute steps for track, rail and
// kinematics come first.
void TContactGeometry::ResetSide(TIntRailWheel& W, const TRailVehicle& V, TRWTrack& T, int32_t S) {
  const size_t I = static_cast<size_t>(S - 1);
  // Cleared first, because VerticalGap subtracts it and the raw gap is wanted below.
  W.InitialGap[I] = 0;
  // The zero of the gaps is the wheelset centred on the track and unrolled
  // against it, at the height the side is given: zeroed where it starts off
  // the centre line the two sides would keep the difference of their
  // rolling radii there as a difference of the rails' heights, and the
  // wheelset would run rolled on a straight track for ever after. The rail
  // head stands where the static load holds it (on unloaded rails the
  // wheels started 0.6 % under their load).
  const double Lateral = LateralPosition, Roll = RelRoll;
  // The position is measured from the displaced rail, so a centred wheelset reads as minus the
  // rail's own offset.
  LateralPosition = -IrrOffset[1];
  RelRoll = 0;
  double RailLateral = 0, RailRoll = 0;
  const bool Found = LoadedRailContact(W, V, T, S, RailLateral, RailRoll);
  // Restored before the test, so a failed lookup leaves the side's position unchanged as well;
  // InitialGap is then zero.
  LateralPosition = Lateral;
  RelRoll = Roll;
  if (!Found) return;
  // The side contact's balance starts from there.
  W.RailLateralDisp[I] = RailLateral;
  W.RailRoll[I] = RailRoll;
  W.InitialGap[I] = VerticalGap;
  // ComputeSideKinematics takes the rolling radius for the spin from this height.
  W.InitialProfileHeight[I] = WheelZ;
  VerticalGap = 0;
}
