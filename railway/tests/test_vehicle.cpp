#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "elementbase/MessageLog.h"
#include "railway/RailVehicle.h"
#include "railway/RailwayState.h"
#include "railway/tests/RailTestSupport.h"
#include "sim/errors/ErrorCodes.h"

using railtest::TTempFolder;

namespace {

// A vehicle of wheels at given frame positions in given subsystems, with
// "v0" and body masses per subsystem.
struct TVehicleFixture {
  explicit TVehicleFixture(double V) : V0(V) {
    RailVehicle = std::make_unique<TRailVehicle>();
    RailTrack = std::make_unique<TRWTrack>();
    auto& M = RailVehicle->Model;
    M.IdentifierValue = [this](int32_t, const std::string& N) { return N == "v0" ? V0 : 0.0; };
    M.PutIdentifier = [this](int32_t, const std::string& N, double X) {
      if (N == "v0") V0 = X;
    };
    M.SubsystemCount = [this] { return static_cast<int32_t>(Masses.size()); };
    M.BodyMasses = [this](int32_t S) { return Masses[static_cast<size_t>(S - 1)]; };
    M.FrameX = [this](const TIntRailWheel& W) { return FrameX.at(&W); };
  }
  ~TVehicleFixture() {
    RailVehicle.reset();
    RailTrack.reset();
  }
  TIntRailWheel* AddWheel(double X, int32_t Subsystem = 1) {
    TIntRailWheel* W = RailVehicle->Wheels.Add();
    W->Number = RailVehicle->WheelCount() - 1;
    W->Subsystem = Subsystem;
    FrameX[W] = X;
    return W;
  }
  double V0;
  std::vector<std::vector<double>> Masses{{}};
  std::map<const TIntRailWheel*, double> FrameX;
};

}  // namespace

TEST(RailVehicle, ResetRenumbersFrontToBackAndFindsTheLeadingWheel) {
  const struct {
    double V0;
    int32_t Leading;  // position after sorting; rearmost: the first of the level pair
    double Speed;
  } Cases[] = {{12, 0, 12}, {-5, 2, 0.1}, {0.05, 0, 0.1}, {0, 2, 0.1}};
  for (const auto& C : Cases) {
    TVehicleFixture F(C.V0);
    // Created rear to front, two wheels level with each other.
    TIntRailWheel* W[4] = {F.AddWheel(-6), F.AddWheel(-6), F.AddWheel(2), F.AddWheel(6)};
    RailVehicle->ResetState();
    auto& Items = RailVehicle->Wheels.Items();
    const TIntRailWheel* Order[4] = {W[3], W[2], W[0], W[1]};
    for (int I = 0; I < 4; ++I) {
      EXPECT_EQ(Items[static_cast<size_t>(I)].get(), Order[I]) << C.V0 << " " << I;
      EXPECT_EQ(Items[static_cast<size_t>(I)]->Number, I);
    }
    EXPECT_EQ(RailVehicle->Wheels.GetWheel(1)->LongOffset, 2);
    EXPECT_EQ(RailVehicle->Wheels.GetWheel(4), nullptr);
    EXPECT_EQ(RailVehicle->LeadingWheel, C.Leading) << C.V0;
    EXPECT_EQ(RailVehicle->Speed, C.Speed) << C.V0;
  }
}

TEST(RailVehicle, StaticLoadsLeaveHeavyBodiesOut) {
  TVehicleFixture F(10);
  F.Masses = {{1000, 2000, 2e5, 3e5}, {500}, {700}};
  TIntRailWheel* A = F.AddWheel(1, 1);
  TIntRailWheel* B = F.AddWheel(2, 1);
  TIntRailWheel* C = F.AddWheel(3, 2);
  RailVehicle->ResetState();
  EXPECT_DOUBLE_EQ(A->StaticLoad, 3000 * 9.81 / 2 / 2);
  EXPECT_DOUBLE_EQ(B->StaticLoad, 3000 * 9.81 / 2 / 2);
  EXPECT_DOUBLE_EQ(C->StaticLoad, 500 * 9.81 / 1 / 2);
}

TEST(RailVehicle, InitializeSpinAndTooSlowSpeed) {
  TTempFolder T("init");
  const struct {
    double V0, Expect;
    bool Message;
  } Cases[] = {{-0.05, 0.1, true}, {-5, -5, false}, {20, 20, false}};
  for (const auto& C : Cases) {
    TVehicleFixture F(C.V0);
    TIntRailWheel* W = F.AddWheel(0);
    W->WheelRadius = 0.46;
    W->InitialProfileHeight[0] = 0.01;
    MessageLog->clear();
    RailVehicle->Initialize(true);
    EXPECT_EQ(RailVehicle->V0, C.Expect);
    EXPECT_EQ(F.V0, C.Expect);  // written back into "v0"
    EXPECT_DOUBLE_EQ(W->InitialSpin, C.Expect / (0.46 - 0.01));
    EXPECT_EQ(!MessageLog->empty(), C.Message) << C.V0;
    if (C.Message) {
      EXPECT_NE(MessageLog->back().find("0.1"), std::string::npos);
    }
  }
}

TEST(RailVehicle, ContactOffsetsMuellerPowerAndProfileSides) {
  TIntRailWheel W;
  W.WheelRadius = 0.5;
  W.HalfBase = 0.75;
  W.SetContactOffsets();
  EXPECT_EQ(W.LeftContactOffset, (std::array<double, 3>{0, 0.75, -0.5}));
  EXPECT_EQ(W.RightContactOffset, (std::array<double, 3>{0, -0.75, -0.5}));
  W.Reversed = true;
  W.SetContactOffsets();
  EXPECT_EQ(W.LeftContactOffset, (std::array<double, 3>{0, -0.75, -0.5}));
  EXPECT_EQ(W.RightContactOffset, (std::array<double, 3>{0, 0.75, -0.5}));

  TRailVehicle V;
  const struct { int32_t In, Out; } Powers[] = {{1, 2}, {-3, 2}, {2, 2}, {5, 5}};
  for (const auto& P : Powers) {
    V.SetMuellerPower(P.In);
    EXPECT_EQ(V.MuellerExponent, P.Out) << P.In;
  }
  // The evolution's own profile only when the side has an evolution list.
  TRWTrack T;
  V.RailEvolution = true;
  EXPECT_EQ(W.GetRailProfile(V, T, 1), &T.RailProfileLeft);
  T.RailProfileIndexRight = {0};
  EXPECT_EQ(W.GetRailProfile(V, T, 2), &W.CurrentRailProfile[1]);
  EXPECT_EQ(W.GetRailProfile(V, T, 3), nullptr);
}

TEST(RailVehicle, DeletingProfilesRenumbersTheirUsers) {
  TVehicleFixture F(10);
  for (int I = 0; I < 3; ++I) {
    RailVehicle->WheelProfiles.push_back(std::make_unique<TRWProfile>());
    RailVehicle->RailProfiles.push_back(std::make_unique<TRailProfile>());
  }
  TIntRailWheel* W = F.AddWheel(0);
  W->LeftProfileIndex = 1;
  W->RightProfileIndex = 2;
  RailVehicle->DeleteWheelProfile(1);
  EXPECT_EQ(W->LeftProfileIndex, -1);
  EXPECT_EQ(W->RightProfileIndex, 1);

  RailTrack->RailProfileIndexLeft = {0, 1, 1, 2};
  RailTrack->RailProfilePositionLeft = {0, 100, 200, 300};
  RailTrack->RailProfileIndexRight = {2, 0};
  RailTrack->RailProfilePositionRight = {0, 50};
  EXPECT_TRUE(RailVehicle->DeleteRailProfile(1));
  EXPECT_EQ(RailTrack->RailProfileIndexLeft, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(RailTrack->RailProfilePositionLeft, (std::vector<double>{0, 300}));
  EXPECT_EQ(RailTrack->RailProfileIndexRight, (std::vector<int32_t>{1, 0}));
  // The profile that was index 2 is now 1: used once on each side.
  EXPECT_TRUE(RailVehicle->DeleteRailProfile(1));
  EXPECT_EQ(RailTrack->RailProfileIndexLeft, (std::vector<int32_t>{0}));
  EXPECT_EQ(RailTrack->RailProfilePositionLeft, (std::vector<double>{0}));
  EXPECT_EQ(RailTrack->RailProfileIndexRight, (std::vector<int32_t>{0}));
  EXPECT_EQ(RailTrack->RailProfilePositionRight, (std::vector<double>{50}));
  EXPECT_EQ(RailVehicle->RailProfiles.size(), 1u);
}

TEST(RailVehicle, ReadinessCheck) {
  TTempFolder T("check");
  const std::string Prof = T.Write("p.wpf", "0\t0\tL\n10\t1\tL\n");
  // The message is the text of the run's error: 525 no wheels, 530 the
  // irregularity files are missing, 531 the profiles are missing, 532 the
  // profile tables are missing.
  struct Case {
    const char* Name;
    int32_t Result;
    int32_t Error;
  } Cases[] = {
      {"no wheels", 1, 525},
      {"uneven without irregularities", 2, 530},
      {"even without irregularities, no wheel profiles", 3, 531},
      {"no rail profile points", 3, 532},
      {"right profile unset", 4, 531},
      {"ready", 0, 0},
  };
  for (int K = 0; K < 6; ++K) {
    SCOPED_TRACE(Cases[K].Name);
    TVehicleFixture F(10);
    EvenTrack = K >= 2;
    if (K >= 1) {
      TIntRailWheel* W = F.AddWheel(0);
      W->LeftProfileIndex = 0;
      W->RightProfileIndex = K == 4 ? -1 : 0;
    }
    if (K >= 3) {
      RailVehicle->WheelProfiles.push_back(std::make_unique<TRWProfile>());
      ASSERT_TRUE(RailVehicle->WheelProfiles[0]->LoadFromFile(Prof));
    }
    if (K >= 4) {
      ASSERT_TRUE(RailTrack->RailProfileLeft.LoadFromFile(Prof));
      ASSERT_TRUE(RailTrack->RailProfileRight.LoadFromFile(Prof));
    }
    std::string Message;
    MessageLog->clear();
    EXPECT_EQ(CheckRailVehicle(true, Message), Cases[K].Result);
    EXPECT_TRUE(MessageLog->empty());
    if (Cases[K].Error != 0) {
      EXPECT_FALSE(GetErrorText(Cases[K].Error).empty());
      EXPECT_EQ(Message, GetErrorText(Cases[K].Error));
    } else {
      EXPECT_TRUE(Message.empty()) << Message;
    }
    EXPECT_EQ(RailwayReady, Cases[K].Result == 0);
    EXPECT_EQ(CheckRailVehicle(false), Cases[K].Result);
    EXPECT_EQ(MessageLog->empty(), Cases[K].Result == 0);
  }
  EvenTrack = false;
}

// Rail profiles changing along the path: between entries at 0 and 100 m a
// side at 25 m has every node a quarter of the way from the first profile's
// to the second's. A: flat from -10 to 10 mm; B: from (-10, 4) to (10, 8).
TEST(RailVehicle, RailProfileEvolutionInterpolatesNodeByNode) {
  TTempFolder T("evo");
  TVehicleFixture F(10);
  for (const char* Text : {"-10\t0\tL\n10\t0\tL\n", "-10\t4\tL\n10\t8\tL\n"}) {
    RailVehicle->RailProfiles.push_back(std::make_unique<TRailProfile>());
    ASSERT_TRUE(RailVehicle->RailProfiles.back()->LoadFromFile(
        T.Write('r' + std::to_string(RailVehicle->RailProfiles.size()) + ".rpf", Text)));
  }
  RailTrack->RailProfileIndexLeft = {0, 1};
  RailTrack->RailProfilePositionLeft = {0, 100};
  TIntRailWheel* W = F.AddWheel(0);
  RailVehicle->SetRailEvolution(true);
  TRailProfile& P = W->CurrentRailProfile[0];
  // Before the first entry the side keeps the copy of the first profile.
  W->UpdateRailProfiles(*RailVehicle, *RailTrack, -5);
  EXPECT_NEAR(P.HeightAt(0.005), 0, 1e-9);
  EXPECT_EQ(W->GetRailProfile(*RailVehicle, *RailTrack, 1), &P);
  EXPECT_EQ(W->GetRailProfile(*RailVehicle, *RailTrack, 2), &RailTrack->RailProfileRight);

  W->UpdateRailProfiles(*RailVehicle, *RailTrack, 25);
  EXPECT_FALSE(P.UseTables);
  ASSERT_GE(P.PointsY.size(), 49u);
  for (size_t J = 0; J < P.PointsY.size(); ++J) {
    EXPECT_NEAR(P.PointsX[J], -10 + 20.0 * J / 49, 1e-5) << J;
    EXPECT_NEAR(P.PointsY[J], 0.25 * (4 + 4.0 * J / 49), 1e-5) << J;
  }
  // Heights of the quarter-way profile: y = 1 + (x + 10) / 20 mm.
  for (double X : {-0.008, 0.0, 0.0071})
    EXPECT_NEAR(P.HeightAt(X), (1 + (X * 1000 + 10) / 20) / 1000, 1e-7) << X;
  // Three quarters further on, and past the last entry nothing changes.
  W->UpdateRailProfiles(*RailVehicle, *RailTrack, 75);
  EXPECT_NEAR(P.HeightAt(0.0), (1 + 10.0 / 20) * 3 / 1000, 1e-7);
  W->UpdateRailProfiles(*RailVehicle, *RailTrack, 150);
  EXPECT_NEAR(P.HeightAt(0.0), (1 + 10.0 / 20) * 3 / 1000, 1e-7);
}

// The travelled distance and the friction work integrals after each step:
// powers integrated over the step, divided by the distance; at time 0 and
// at a distance of 0 the quotients stay as they were.
TEST(RailVehicle, TravelledDistanceAndWorkIntegrals) {
  TVehicleFixture F(5);
  F.AddWheel(0);
  RailVehicle->AssignSideRecords();
  TIntRailWheel& W = *RailVehicle->Wheels.GetWheel(0);
  PreviousStepTime = 0;
  TravelledDistance = 0;
  InertialSC0 = false;
  auto Set = [&] {
    W.LeftSide[23] = 100;   // second contact's friction power
    W.LeftSide[57] = 2000;  // main contact's
    W.RightSide[57] = 500;
  };
  Set();
  RailVehicle->AdvanceTravelledDistance(0, 3, 4, 0);
  EXPECT_EQ(TravelledDistance, 0);
  EXPECT_EQ(W.LeftSide[59], 0);
  Set();
  RailVehicle->AdvanceTravelledDistance(0.1, 3, 4, 2.0);
  EXPECT_DOUBLE_EQ(TravelledDistance, 0.5);
  EXPECT_DOUBLE_EQ(W.LeftSide[24], 10);
  EXPECT_DOUBLE_EQ(W.LeftSide[58], 200);
  EXPECT_DOUBLE_EQ(W.LeftSide[25], 10 / 2.0);
  EXPECT_DOUBLE_EQ(W.LeftSide[59], 200 / 2.0);
  EXPECT_DOUBLE_EQ(W.RightSide[59], 50 / 2.0);
  // A wheel standing at the origin: the quotients keep their values.
  Set();
  RailVehicle->AdvanceTravelledDistance(0.2, 0, 0, 0);
  EXPECT_DOUBLE_EQ(TravelledDistance, 0.5);
  EXPECT_DOUBLE_EQ(W.LeftSide[58], 400);
  EXPECT_DOUBLE_EQ(W.LeftSide[59], 100);
  // With InertialSC0 the distance is the travelled one.
  InertialSC0 = true;
  Set();
  RailVehicle->AdvanceTravelledDistance(0.3, 6, 8, 0);
  EXPECT_DOUBLE_EQ(TravelledDistance, 1.5);
  EXPECT_DOUBLE_EQ(W.LeftSide[59], 600 / 1.5);
  InertialSC0 = false;
  EXPECT_DOUBLE_EQ(PreviousStepTime, 0.3);
}

// After an output step: the creep forces the model library left in its
// record reach the patches (Mueller's law); spins and semi-axes reach the
// user variables, the second contact's cleared afterwards; the semi-axis
// blocks hold 10 wheels, so wheel 10 writes nothing onto the next block.
TEST(RailVehicle, WheelContactDataOfAnOutputStep) {
  TVehicleFixture F(5);
  for (int I = 0; I < 11; ++I) F.AddWheel(-I);
  CreepModel = 0;
  std::vector<uint8_t> Record(16 + 712 * 16, 0);
  const double Forces[4] = {100, -20, 300, 40};
  std::memcpy(Record.data() + 16 + 712 * 1 + 96, Forces, sizeof Forces);
  for (int I = 0; I < 11; ++I) {
    auto& P = RailVehicle->Wheels.GetWheel(I)->Patches;
    for (int K = 0; K < 4; ++K) {
      P[size_t(K)].Phi = 0.1 * K + I;
      P[size_t(K)].HertzA = 0.01 * (K + 1) + I;
      P[size_t(K)].HertzB = 0.001 * (K + 1) + I;
    }
  }
  std::vector<double> U(1202, -1);
  RailVehicle->UpdateWheelContactData(Record.data(), Record.size(), U.data(), U.size());
  const auto& P1 = RailVehicle->Wheels.GetWheel(1)->Patches;
  EXPECT_EQ(P1[0].Fx, 100);
  EXPECT_EQ(P1[2].Fy, -20);
  EXPECT_EQ(P1[1].Fx, 300);
  EXPECT_EQ(P1[3].Fy, 40);
  EXPECT_EQ(U[671 + 2], 1.0);
  EXPECT_EQ(U[772 + 2], 1.3);
  EXPECT_EQ(U[851 + 2], 1.01);
  EXPECT_EQ(U[872 + 2], 1.002);
  EXPECT_EQ(U[971 + 2], 1.003);
  // 912 is written in every pass, after wheel 2 cleared its second contact:
  // with more than three wheels it ends as 0.
  EXPECT_EQ(U[912], 0);
  // Wheel 10: its spins written, its semi-axes not ([871] keeps wheel 0's).
  EXPECT_EQ(U[671 + 20], 10.0);
  EXPECT_EQ(U[871], 0.001);
  EXPECT_EQ(U[891], -1);
  EXPECT_EQ(P1[2].Phi, 0);
  EXPECT_EQ(P1[3].HertzA, 0);
  EXPECT_EQ(P1[0].HertzA, 1.01);
}
