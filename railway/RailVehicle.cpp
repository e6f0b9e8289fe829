/*
 * Keeps a rail vehicle's wheelsets consistent with their profiles, contact tables and result
 * records, and carries travelled distance and contact work through a run. Wheelsets refer to
 * profiles and tables by index, so deleting a profile renumbers the indices, and wheelsets with
 * equal profiles share a table. ResetState sorts the wheelsets front to back, binds each to its
 * slice of the record arrays and clears the results; AdvanceTravelledDistance then integrates from
 * that state and moves the evolving rail profiles along. CheckRailVehicle tests whether the global
 * vehicle and track hold enough data and sets RailwayReady accordingly.
 */
#include "railway/RailVehicle.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "railway/ContactTables.h"
#include "railway/CreepForces.h"
#include "railway/RailwayState.h"
#include "sim/errors/ErrorCodes.h"

std::unique_ptr<TRailVehicle> RailVehicle;
std::unique_ptr<TRWTrack> RailTrack;
bool CurvedTrack = false;
bool EvenTrack = false;
bool InertialSC0 = false;
bool InertialSC0Allowed = false;
int32_t CreepModel = 0;
double TravelledDistance = 0;
double PreviousStepTime = 0;
bool WheelRailAnimationOn = true;
bool RailwayReady = false;

namespace {
constexpr double HeavyBody = 2e5;  // kg: bodies this heavy carry no wheel load
constexpr double LeastSpeed = 0.1;
constexpr int32_t TextSlowSpeed = 10009;
}  // namespace

TIntRailWheel::TIntRailWheel() = default;

// The swap for Reversed comes before the type 3 corrections, so DeltaRDiffLeft applies to the
// final left point whichever way the wheelset faces. A positive difference raises the point:
// radius 0.45 and difference 0.01 give -0.44.
void TIntRailWheel::SetContactOffsets() {
  LeftContactOffset = {0, HalfBase, -WheelRadius};
  RightContactOffset = {0, -HalfBase, -WheelRadius};
  if (Reversed) std::swap(LeftContactOffset, RightContactOffset);
  CentreContactOffset = {0, 0, 0};
  if (WheelType == 3) {
    CentreContactOffset = {0, 0, -WheelRadius};
    LeftContactOffset[2] += DeltaRDiffLeft;
    RightContactOffset[2] += DeltaRDiffRight;
  }
}

// Side is 1 for left and 2 for right; another side, an unset index (-1) or one past the list gives
// null. The profile stays owned by V, so the pointer must not outlive a deletion from its list.
TRWProfile* TIntRailWheel::GetWheelProfile(const TRailVehicle& V, int32_t Side) const {
  int32_t I = -1;
  if (Side == 1) I = LeftProfileIndex;
  if (Side == 2) I = RightProfileIndex;
  if (I < 0 || I >= static_cast<int32_t>(V.WheelProfiles.size())) return nullptr;
  return V.WheelProfiles[static_cast<size_t>(I)].get();
}

TRailProfile* TIntRailWheel::GetRailProfile(const TRailVehicle& V, const TRWTrack& T,
                                            int32_t Side) {
  if (Side != 1 && Side != 2) return nullptr;
  const auto& List = Side == 1 ? T.RailProfileIndexLeft : T.RailProfileIndexRight;
  // Under evolution each wheelset has its own interpolated profile, since each stands at a
  // different place on the path; otherwise the wheelsets share the track's profile.
  if (V.RailEvolution && !List.empty()) return &CurrentRailProfile[static_cast<size_t>(Side - 1)];
  return const_cast<TRailProfile*>(Side == 1 ? &T.RailProfileLeft : &T.RailProfileRight);
}

namespace {
constexpr int32_t EvolutionPoints = 50;

// Points of a curve at equal chords, EvolutionPoints of them.
void ChordPoints(TCustomContinuum& C, std::vector<double>& X, std::vector<double>& Y) {
  std::vector<double> T;
  X.clear();
  Y.clear();
  // 50 points span 49 chords, so a length of 98 gives chords of 2. A curve without length leaves
  // both lists empty.
  const double Chord = C.PolylineLength() / (EvolutionPoints - 1);
  if (Chord > 0) C.DivideByChord(T, X, Y, 0, Chord);
}
}  // namespace

// EvolutionInterval holds the index of the next node ahead and only grows here, so X is expected
// to rise during a run. With nodes at 0, 100 and 300, a first call at X = 150 moves it from 0 to
// 2, and the shape lies a quarter of the way from profile 1 to profile 2. The costly point lists
// are rebuilt only when a node is passed; other calls just shift the existing points.
void TIntRailWheel::UpdateRailProfiles(const TRailVehicle& V, const TRWTrack& T, double X) {
  for (size_t Side = 0; Side < 2; ++Side) {
    const auto& Index = Side == 0 ? T.RailProfileIndexLeft : T.RailProfileIndexRight;
    const auto& Pos = Side == 0 ? T.RailProfilePositionLeft : T.RailProfilePositionRight;
    TRailProfile& P = CurrentRailProfile[Side];
    // The own profile changes shape along the path, so contact must be searched on-line instead of
    // read from tables.
    P.UseTables = false;
    const int32_t N = static_cast<int32_t>(std::min(Index.size(), Pos.size()));
    int32_t& K = EvolutionInterval[Side];
    // Covers both a side without nodes (N = 0) and a wheelset past the last node, whose profile
    // then keeps its last shape.
    if (K > N - 1) continue;
    auto& XA = EvolutionXA[Side];
    auto& YA = EvolutionYA[Side];
    auto& DX = EvolutionDX[Side];
    auto& DY = EvolutionDY[Side];
    auto Profile = [&](int32_t I) -> TRailProfile* {
      const int32_t J = Index[static_cast<size_t>(I)];
      return J >= 0 && J < static_cast<int32_t>(V.RailProfiles.size())
                 ? V.RailProfiles[static_cast<size_t>(J)].get()
                 : nullptr;
    };
    if (X >= Pos[static_cast<size_t>(K)]) {
      ++K;
      while (K < N - 1 && X >= Pos[static_cast<size_t>(K)]) ++K;
      if (K > N - 1) continue;
      TRailProfile* A = Profile(K - 1);
      TRailProfile* B = Profile(K);
      if (!A || !B) continue;
      std::vector<double> XB, YB;
      ChordPoints(*A->Curve, XA, YA);
      ChordPoints(*B->Curve, XB, YB);
      // The two divisions may return different numbers of points; pairs are needed, so the longer
      // list loses its tail.
      const size_t M = std::min(XA.size(), XB.size());
      XA.resize(M);
      YA.resize(M);
      DX.assign(M, 0);
      DY.assign(M, 0);
      for (size_t J = 0; J < M; ++J) {
        DX[J] = XB[J] - XA[J];
        DY[J] = YB[J] - YA[J];
      }
      P.Curve->Clear();
      for (size_t J = 0; J < M; ++J) P.Curve->Add(TSpline1::ClassRef.Create(XA[J], YA[J]));
      P.PointsX = XA;
      P.PointsY = YA;
      // With the same profile at both ends the shape is constant over the interval and the step
      // below is skipped, so one sampling here, slopes and radii included, is enough.
      if (Index[static_cast<size_t>(K)] == Index[static_cast<size_t>(K - 1)]) P.Sample(true);
    }
    // K = 0 means that no node has been reached yet, so there is no interval to interpolate. The
    // count test keeps GetCurve(J) within the curve when its points do not match the lists.
    if (K >= 1 && X > 0 && Index[static_cast<size_t>(K)] != Index[static_cast<size_t>(K - 1)] &&
        static_cast<int32_t>(XA.size()) == P.Curve->Count()) {
      const double P0 = Pos[static_cast<size_t>(K - 1)], P1 = Pos[static_cast<size_t>(K)];
      // An interval without length takes the end profile at once, which avoids a division by zero.
      const double H = P1 > P0 ? (X - P0) / (P1 - P0) : 1;
      P.Curve->BeginUpdate();
      for (size_t J = 0; J < XA.size(); ++J) {
        P.PointsX[J] = XA[J] + H * DX[J];
        P.PointsY[J] = YA[J] + H * DY[J];
        P.Curve->GetCurve(static_cast<int32_t>(J))->SetXY(P.PointsX[J], P.PointsY[J]);
      }
      P.Curve->EndUpdate();
      P.Sample(false);
    }
  }
}

TRailVehicle::TRailVehicle() { ContactTablesOutdated = true; }

// Switching on gives each wheelset a copy of the first listed rail profile as its starting shape,
// used until the first interval is entered. Switching off, or having no track, changes only the
// flag.
void TRailVehicle::SetRailEvolution(bool Value) {
  RailEvolution = Value;
  if (!RailTrack) return;
  for (auto& W : Wheels.Items()) {
    for (size_t Side = 0; Side < 2; ++Side) {
      const auto& Index =
          Side == 0 ? RailTrack->RailProfileIndexLeft : RailTrack->RailProfileIndexRight;
      if (!Value || Index.empty()) continue;
      const int32_t J = Index[0];
      if (J < 0 || J >= static_cast<int32_t>(RailProfiles.size())) continue;
      TRailProfile& P = W->CurrentRailProfile[Side];
      P.Curve->Assign(*RailProfiles[static_cast<size_t>(J)]->Curve);
      P.Sample(false);
    }
  }
}

// The exponent is at least 2: 1, 0 and negative values all become 2.
void TRailVehicle::SetMuellerPower(int32_t N) { MuellerExponent = N > 1 ? N : 2; }

// Spreads the weight of each subsystem evenly over its wheelsets and their two wheels: 80000 kg on
// 4 wheelsets gives 80000 * 9.81 / 4 / 2 = 98100 N per wheel. A subsystem without wheelsets is
// skipped, which also avoids dividing by zero.
void TRailVehicle::ComputeStaticLoads() {
  const int32_t Count = Model.SubsystemCount ? Model.SubsystemCount() : 0;
  for (int32_t S = 1; S <= Count; ++S) {
    double W = 0;
    if (Model.BodyMasses)
      for (double M : Model.BodyMasses(S))
        if (M < HeavyBody) W += M * 9.81;
    int32_t K = 0;
    for (auto& Wh : Wheels.Items()) K += Wh->Subsystem == S ? 1 : 0;
    if (K == 0) continue;
    for (auto& Wh : Wheels.Items())
      if (Wh->Subsystem == S) Wh->StaticLoad = W / K / 2;
  }
}

void TRailVehicle::RecordInitialPositions() {
  const double V = Model.IdentifierValue ? Model.IdentifierValue(1, "v0") : 0;
  auto& W = Wheels.Items();
  for (auto& Wh : W) Wh->LongOffset = Model.FrameX ? Model.FrameX(*Wh) : 0;
  TIntRailWheel* Leading = nullptr;
  for (auto& Wh : W) {
    // Forward travel makes the largest offset lead, zero or negative speed the smallest; of equal
    // offsets the first one found stays.
    if (!Leading ||
        (V > 0 ? Wh->LongOffset > Leading->LongOffset : Wh->LongOffset < Leading->LongOffset))
      Leading = Wh.get();
  }
  // Front to back; equal offsets keep their order.
  std::stable_sort(W.begin(), W.end(),
                   [](const auto& A, const auto& B) { return A->LongOffset > B->LongOffset; });
  LeadingWheel = 0;
  for (size_t I = 0; I < W.size(); ++I) {
    // Leading points to the wheelset itself and not to its place in the list, so it still
    // identifies it after the sort.
    W[I]->Number = static_cast<int32_t>(I);
    if (W[I].get() == Leading) LeadingWheel = static_cast<int32_t>(I);
  }
  // The sort changed the positions, so each wheelset must be bound again to the slice of its new
  // number.
  AssignSideRecords();
}

void TRailVehicle::AssignSideRecords() {
  const size_t N = SideRecordBytes / sizeof(double);
  const size_t Count = static_cast<size_t>(WheelCount());
  if (LeftRecords.size() != N * Count) {
    LeftRecords.assign(N * Count, 0.0);
    RightRecords.assign(N * Count, 0.0);
  }
  for (size_t I = 0; I < Count; ++I) {
    Wheels.Items()[I]->LeftSide = LeftRecords.data() + N * I;
    Wheels.Items()[I]->RightSide = RightRecords.data() + N * I;
  }
}

void TRailVehicle::ResetState() {
  // Loads and positions come first, because the sorting also sizes the record arrays that are
  // cleared further down.
  ComputeStaticLoads();
  RecordInitialPositions();
  for (auto& Wh : Wheels.Items()) {
    Wh->InitialGap = {0, 0};
    Wh->InitialProfileHeight = {0, 0};
    Wh->WorkIntegrals = {0, 0, 0, 0};
    Wh->WorkPerDistance = {0, 0, 0, 0};
    Wh->FlangeOnly = {false, false};
    Wh->SecondContact = {false, false};
    Wh->RailLateralDisp = {0, 0};
    Wh->TreadLateralForce = {0, 0};
    Wh->FlangeLateralForce = {0, 0};
    Wh->RailRoll = {0, 0};
    Wh->Normal1 = Wh->Normal2 = 0;
    for (auto& P : Wh->Patches) P.Fx = P.Fy = P.SemiAxisA = P.SemiAxisB = 0;
  }
  // AssignSideRecords keeps old values when the number of wheelsets is unchanged, so results of
  // the previous run must be wiped here.
  std::fill(LeftRecords.begin(), LeftRecords.end(), 0.0);
  std::fill(RightRecords.begin(), RightRecords.end(), 0.0);
  Speed = Model.IdentifierValue ? Model.IdentifierValue(1, "v0") : 0;
  if (Speed < LeastSpeed) Speed = LeastSpeed;
  PreviousStepTime = 0;
  TravelledDistance = 0;
  ResetCreepWarning();
  if (RailTrack) {
    RailTrack->FramePosition = {0, 0, 0};
    RailTrack->FrameRotation = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  }
  // Building tables is skipped unless they are marked outdated; the constructor sets the mark, so
  // the first reset builds them.
  if (ContactTablesOutdated) {
    AssignContactTables();
    ContactTablesOutdated = false;
  }
}

// Builds one table per distinct wheel profile and side, or per profile alone when both rails come
// from the same file. Four wheelsets with one profile throughout need one table on equal rails and
// two on different ones.
void TRailVehicle::AssignContactTables() {
  const auto Start = std::chrono::steady_clock::now();
  ContactTables.clear();
  auto& W = Wheels.Items();
  for (auto& Wh : W) Wh->LeftTableIndex = Wh->RightTableIndex = -1;
  const bool SameRail = RailTrack && LowerText(TrimText(RailTrack->RailProfileLeft.FileName)) ==
                                         LowerText(TrimText(RailTrack->RailProfileRight.FileName));
  for (int32_t Side = 1; Side <= 2; ++Side) {
    for (size_t J = 0; J < W.size(); ++J) {
      TIntRailWheel& Wj = *W[J];
      const int32_t Profile = Side == 1 ? Wj.LeftProfileIndex : Wj.RightProfileIndex;
      int32_t& Table = Side == 1 ? Wj.LeftTableIndex : Wj.RightTableIndex;
      if (Profile < 0) continue;
      // Only earlier wheelsets can already have a table for this side, so the search stops at J.
      for (size_t K = 0; K < J && Table < 0; ++K) {
        const TIntRailWheel& Wk = *W[K];
        if ((Side == 1 ? Wk.LeftProfileIndex : Wk.RightProfileIndex) == Profile)
          Table = Side == 1 ? Wk.LeftTableIndex : Wk.RightTableIndex;
      }
      // The left side is finished by now, so all wheelsets can be searched for a left table to
      // share.
      if (Side == 2 && SameRail)
        for (size_t K = 0; K < W.size() && Table < 0; ++K)
          if (W[K]->LeftProfileIndex == Profile) Table = W[K]->LeftTableIndex;
      if (Table >= 0) continue;
      const TRWProfile* Wheel = Wj.GetWheelProfile(*this, Side);
      if (!Wheel || !RailTrack) continue;
      // The number is that of the next free entry, so BuildContactTable must extend the list
      // before another table is numbered.
      Table = static_cast<int32_t>(ContactTables.size());
      BuildContactTable(Table, Side == 1 ? RailTrack->RailProfileLeft : RailTrack->RailProfileRight,
                        *Wheel);
    }
  }
  TableBuildSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

void TRailVehicle::Initialize(bool /*PlaceDummies*/) {
  V0 = Model.IdentifierValue ? Model.IdentifierValue(1, "v0") : 0;
  // Speeds under 0.1 in either direction become +0.1, and the new value is written back so that
  // the model's v0 agrees with V0. Faster reverse travel keeps its sign.
  if (std::fabs(V0) < LeastSpeed) {
    const std::string T = "0.1";
    LoggedMessageDlg(FormatText(LoadString(TextSlowSpeed), {T, T}), mtInformation,
                     TMsgDlgButtons{mbOK});
    V0 = LeastSpeed;
    Speed = LeastSpeed;
    if (Model.PutIdentifier) Model.PutIdentifier(1, "v0", LeastSpeed);
  }
  for (auto& Wh : Wheels.Items()) {
    const double Z0 = Wh->InitialProfileHeight[0];
    // Spin of rolling without slip on the radius corrected by the first side's profile height: V0
    // = 10, radius 0.5 and height 0 give 20.
    Wh->InitialSpin = V0 / (Wh->WheelRadius - Z0);
  }
}

void TRailVehicle::PrepareRun() {
  for (auto& Wh : Wheels.Items()) {
    // UpdateRailProfiles never steps back, so a new run must start again from the first node.
    Wh->EvolutionInterval = {0, 0};
    if (Wh->WheelType == 3 && Model.IdentifierValue)
      Wh->CouplingFriction = {Model.IdentifierValue(Wh->Subsystem, "ffr_ocl"),
                              Model.IdentifierValue(Wh->Subsystem, "ffr_ocr")};
  }
}

void TRailVehicle::DeleteWheelProfile(int32_t N) {
  if (N < 0 || N >= static_cast<int32_t>(WheelProfiles.size())) return;
  WheelProfiles.erase(WheelProfiles.begin() + N);
  // Deleting 1 turns index 1 into -1 and 2 into 1, while 0 and -1 stay. A wheelset left with -1
  // makes CheckRailVehicle refuse with code 531.
  auto Fix = [N](int32_t& I) {
    if (I == N)
      I = -1;
    else if (I > N)
      --I;
  };
  for (auto& Wh : Wheels.Items()) {
    Fix(Wh->LeftProfileIndex);
    Fix(Wh->RightProfileIndex);
  }
}

// The result tells whether an evolution node of the track used the profile, not whether the
// profile was deleted: an unused one is removed and still gives false.
bool TRailVehicle::DeleteRailProfile(int32_t N) {
  if (N < 0 || N >= static_cast<int32_t>(RailProfiles.size())) return false;
  RailProfiles.erase(RailProfiles.begin() + N);
  if (!RailTrack) return false;
  bool Removed = false;
  auto Fix = [&](std::vector<int32_t>& Index, std::vector<double>& Pos) {
    // Runs backwards because an erase shifts the entries behind it; each position goes with its
    // index so that the two lists stay paired.
    for (size_t I = Index.size(); I-- > 0;) {
      if (Index[I] == N) {
        Index.erase(Index.begin() + static_cast<std::ptrdiff_t>(I));
        if (I < Pos.size()) Pos.erase(Pos.begin() + static_cast<std::ptrdiff_t>(I));
        Removed = true;
      } else if (Index[I] > N) {
        --Index[I];
      }
    }
  };
  Fix(RailTrack->RailProfileIndexLeft, RailTrack->RailProfilePositionLeft);
  Fix(RailTrack->RailProfileIndexRight, RailTrack->RailProfilePositionRight);
  return Removed;
}

namespace {
constexpr int32_t TextFileNotFound = 10194, TextNoIrregularitiesNamed = 10195;

// After a refusal for want of irregularity (code 530), wheel profile (531)
// or rail profile (532) files: each file of that kind that the
// configuration named and that was found nowhere, with its key; when the
// configuration named no irregularity file at all, that.
void ReportMissingFiles(int32_t Code) {
  auto Cut = [](std::string S) { return S.size() > 80 ? S.substr(0, 80) + "..." : S; };
  auto OfKind = [Code](const std::string& K) {
    if (Code == 530) return K == "ly" || K == "lz" || K == "ry" || K == "rz";
    // rfind from position 0 can match only at the start, so this is a prefix test.
    const bool Rail = K == "rpf" || K.rfind("rail_c", 0) == 0;
    return Code == 532 ? Rail : Code == 531 && !Rail;
  };
  bool Named = false;
  for (const auto& [Key, File] : MissingRailwayFiles)
    if (OfKind(Key)) {
      Named = true;
      LoggedMessageDlg(
          FormatText(LoadString(TextFileNotFound), {Cut(File), Key, Cut(RailwayConfigFile)}),
          mtError, TMsgDlgButtons{mbOK});
    }
  if (!Named && Code == 530)
    LoggedMessageDlg(FormatText(LoadString(TextNoIrregularitiesNamed), {Cut(RailwayConfigFile)}),
                     mtError, TMsgDlgButtons{mbOK});
}
}  // namespace

// The first failing condition decides both the error code and the result, and 0 means ready.
// RailwayReady is cleared at the start, so a refusal never leaves an older true value. Message is
// filled even when Quiet suppresses the dialogs.
int32_t CheckRailVehicle(bool Quiet, std::string& Message) {
  RailwayReady = false;
  Message.clear();
  int32_t Code = 0, Result = 0;
  const TRailVehicle* V = RailVehicle.get();
  const TRWTrack* T = RailTrack.get();
  if (!V || V->WheelCount() == 0) {
    Code = 525, Result = 1;
  } else if (!EvenTrack && (!T || T->IrrLeftZ.Samples.empty() || T->IrrLeftY.Samples.empty() ||
                            T->IrrRightZ.Samples.empty() || T->IrrRightY.Samples.empty())) {
    Code = 530, Result = 2;
  } else if (V->WheelProfiles.empty()) {
    Code = 531, Result = 3;
  } else if (!T || T->RailProfileLeft.Ordinates.empty() || T->RailProfileRight.Ordinates.empty()) {
    // T is tested again because an even track passes the irregularity test without one.
    Code = 532, Result = 3;
  } else {
    for (const auto& Wh : const_cast<TRailVehicle*>(V)->Wheels.Items())
      if (Wh->LeftProfileIndex == -1 || Wh->RightProfileIndex == -1) {
        Code = 531, Result = 4;
        break;
      }
  }
  if (Result == 0) {
    RailwayReady = true;
    return 0;
  }
  Message = GetErrorText(Code);
  if (!Quiet) {
    ReportError(Code, "", ErrorKind::Error);
    ReportMissingFiles(Code);
  }
  return Result;
}

int32_t CheckRailVehicle(bool Quiet) {
  std::string Message;
  return CheckRailVehicle(Quiet, Message);
}

void TRailVehicle::AdvanceTravelledDistance(double T, double Vx, double Vy, double X0) {
  // The step is measured from the previous call, which is why PreviousStepTime is stored last and
  // zeroed by ResetState.
  const double Dt = T - PreviousStepTime;
  TravelledDistance += std::sqrt(Vx * Vx + Vy * Vy) * Dt;
  const double D = InertialSC0 ? TravelledDistance : X0;
  // Side-record places (doubles) of the powers, their integrals and the
  // integrals per distance: second contact, then main contact.
  constexpr size_t Power[2] = {23, 57}, Integral[2] = {24, 58}, PerDistance[2] = {25, 59};
  for (auto& W : Wheels.Items()) {
    // The offset places each wheelset at its own point of the path, so the front one meets a
    // profile node first.
    if (RailEvolution && RailTrack)
      W->UpdateRailProfiles(*this, *RailTrack, TravelledDistance + W->LongOffset);
    for (int32_t S = 1; S <= 2; ++S) {
      double* R = W->SideRecord(S);
      if (R == nullptr) continue;
      for (size_t K = 0; K < 2; ++K) {
        // WorkIntegrals holds side 1 in places 0 and 1 and side 2 in 2 and 3, second contact
        // before main; the main contact of side 2 is place 3.
        const size_t J = size_t(2 * (S - 1)) + K;
        double& I = W->WorkIntegrals[J];
        I += Dt * R[Power[K]];
        R[Integral[K]] = I;
        // At the start, or with no distance covered, the last quotient is kept instead of dividing
        // by zero.
        if (T > 0 && D != 0) W->WorkPerDistance[J] = I / D;
        R[PerDistance[K]] = W->WorkPerDistance[J];
      }
    }
  }
  PreviousStepTime = T;
}

void TRailVehicle::UpdateWheelContactData(const uint8_t* Record, size_t RecordBytes, double* U,
                                          size_t Count) {
  // Slots beyond the caller's array are dropped silently, so a shorter U is allowed.
  auto Put = [&](size_t I, double V) {
    if (I < Count) U[I] = V;
  };
  const size_t N = static_cast<size_t>(WheelCount());
  for (size_t I = 0; I < N; ++I) {
    TIntRailWheel& W = *Wheels.Items()[I];
    auto& P = W.Patches;
    // Each wheelset has a block of 712 bytes after 16 leading ones. For I = 1 the block starts at
    // 728 and its four forces fill bytes 824 to 855, hence the test that 128 bytes fit. They are
    // copied with memcpy because a byte buffer need not be aligned for doubles.
    const size_t Base = 16 + 712 * I;
    if (CreepModel == 0 && Record != nullptr && Base + 128 <= RecordBytes) {
      double F[4];
      std::memcpy(F, Record + Base + 96, sizeof F);
      P[0].Fx = P[2].Fx = F[0];
      P[0].Fy = P[2].Fy = F[1];
      P[1].Fx = P[3].Fx = F[2];
      P[1].Fy = P[3].Fy = F[3];
      for (auto& Q : P) Q.SemiAxisA = Q.SemiAxisB = Q.RefFx = Q.RefFy = 0;
    }
    if (N > 2) Put(912, Wheels.Items()[2]->Patches[2].HertzA);
    Put(671 + 2 * I, P[0].Phi);
    Put(672 + 2 * I, P[1].Phi);
    Put(771 + 2 * I, P[2].Phi);
    Put(772 + 2 * I, P[3].Phi);
    P[2].Phi = P[3].Phi = 0;
    // Ten wheelsets fill slots 851 to 870; an eleventh would run into the HertzB values that start
    // at 871.
    if (I < 10) {
      Put(851 + 2 * I, P[0].HertzA);
      Put(852 + 2 * I, P[1].HertzA);
      Put(871 + 2 * I, P[0].HertzB);
      Put(872 + 2 * I, P[1].HertzB);
      Put(951 + 2 * I, P[2].HertzA);
      Put(952 + 2 * I, P[3].HertzA);
      Put(971 + 2 * I, P[2].HertzB);
      Put(972 + 2 * I, P[3].HertzB);
    }
    // Cleared only after being copied to U, so values of patches 2 and 3 that are not computed
    // anew read as zero next time.
    P[2].HertzA = P[2].HertzB = P[3].HertzA = P[3].HertzB = 0;
  }
}
