// Speed of the wheel-rail contact: building the contact table of one pair
// of profiles (a flanged wheel on a rail head with a gauge corner), FASTSIM
// by elements and by closed-form strips, the Mueller law as the baseline,
// one evaluation of a wheelset's contact forces from the tables, and 10 s
// of the coned wheelset hunting on straight track (its library built by
// vxinput at set-up).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "bench/BenchModels.h"
#include "elementbase/MessageLog.h"
#include "platform/Process.h"
#include "railway/RailwayConfig.h"
#include "railway/RailwayRun.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimBuild.h"
#include "sim/binding/SimRun.h"
#include "sim/binding/SimServices.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/RunLoop.h"

#include "railway/ContactPatch.h"
#include "railway/ContactTables.h"
#include "railway/CreepForces.h"
#include "railway/RailVehicle.h"
#include "railway/SideContact.h"
#include "railway/tests/ContactShapes.h"

// The joints' services (model/Joints.h, whose vector types the contact's
// would meet here).
void InstallJointServices();

namespace {

void BM_BuildContactTable(benchmark::State& state) {
  TRWProfile Wheel;
  TRailProfile Rail;
  railtest::Sample(Wheel, railtest::FlangedWheel(), -0.08, 0.12);
  railtest::Sample(Rail, railtest::CorneredRail(), -0.035, 0.045);
  TContactTable Table;
  for (auto _ : state) {
    BuildContactTable(Table, Rail, Wheel, TContactSearch{});
    benchmark::DoNotOptimize(Table[0].FlangeShift);
  }
}
BENCHMARK(BM_BuildContactTable)->Unit(benchmark::kMillisecond);

TContactPatch Patch() {
  TContactPatch P;
  P.RollRadius = 0.46;
  P.WheelRadiusY = 1e12;
  P.RailRadiusY = 0.3;
  P.Normal = 60000;
  P.Xi = 0.002;
  P.Eta = 0.001;
  P.Phi = 0.05;
  return P;
}

void BM_FastSimPatch(benchmark::State& state) {
  ContactParams.NStrip = static_cast<int32_t>(state.range(0));
  ContactParams.NElement = static_cast<int32_t>(state.range(1));
  TContactPatch P = Patch();
  for (auto _ : state) {
    FastSimPatch(P, false);
    benchmark::DoNotOptimize(P.Fx);
    P.Xi += 1e-12;
  }
  ContactParams = TContactParams{};
}
BENCHMARK(BM_FastSimPatch)->ArgsProduct({{10}, {10, 50}});

void BM_FastSimAnalytic(benchmark::State& state) {
  ContactParams.NStrip = static_cast<int32_t>(state.range(0));
  TContactPatch P = Patch();
  for (auto _ : state) {
    FastSimAnalytic(P);
    benchmark::DoNotOptimize(P.Fx);
    P.Xi += 1e-12;
  }
  ContactParams = TContactParams{};
}
BENCHMARK(BM_FastSimAnalytic)->Arg(10);

void BM_MuellerContact(benchmark::State& state) {
  double Xi = 0.002;
  for (auto _ : state) {
    const TCreepResult R = MuellerCreep(60000, Xi, 0.001, 0.25, 3, 30);
    benchmark::DoNotOptimize(R.Fx);
    Xi += 1e-12;
  }
}
BENCHMARK(BM_MuellerContact);

// One wheelset of a coned tread on circular rail heads, its contact from the
// tables, creep by Mueller's law: the contact forces of both sides at a
// state off the centre line, as every right-hand side evaluates them.
void BM_ComputeContactForces(benchmark::State& state) {
  RailVehicle = std::make_unique<TRailVehicle>();
  RailTrack = std::make_unique<TRWTrack>();
  EvenTrack = true;
  CreepModel = CreepMueller;
  RailVehicle->WheelProfiles.push_back(std::make_unique<TRWProfile>());
  railtest::Sample(*RailVehicle->WheelProfiles.back(), railtest::ConeWheel(0.05), -0.06, 0.06);
  for (TRailProfile* R : {&RailTrack->RailProfileLeft, &RailTrack->RailProfileRight}) {
    railtest::Sample(*R, railtest::CircleRail(0.3), -0.035, 0.035);
    R->FileName = "head.rpf";
  }
  RailVehicle->V0 = 10;
  TIntRailWheel& W = *RailVehicle->Wheels.Add();
  W.WheelRadius = 0.46;
  W.HalfBase = 0.75;
  W.WheelType = 1;
  W.LeftProfileIndex = W.RightProfileIndex = 0;
  W.StaticLoad = 30000;
  W.SetContactOffsets();
  RailVehicle->AssignSideRecords();
  RailVehicle->AssignContactTables();
  auto Side = [&](int32_t S, double Y) {
    TSideBodyState B;
    const double Psi = 0.001;
    B.Rotation = {std::cos(Psi), -std::sin(Psi), 0, std::sin(Psi), std::cos(Psi), 0, 0, 0, 1};
    B.Centre = {0, Y + (S == 1 ? 0.75 : -0.75), 0.46};
    B.Velocity = {10, 0.01, 0};
    B.Omega = {0, 10 / 0.46, 0.002};
    return B;
  };
  // The gap zero of both sides at the centred position.
  for (int32_t S = 1; S <= 2; ++S) {
    TContactGeometry& G = RailVehicle->Geometry;
    G.ComputeTrackAtWheel(W, *RailTrack, RailTrack->L0, 10);
    G.ComputeRailIrregularity(W, *RailTrack, S);
    TSideBodyState B = Side(S, 0);
    B.Rotation = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    G.ComputeSideKinematics(W, S, B, 10);
    G.ResetSide(W, *RailVehicle, *RailTrack, S);
  }
  TWheelForces Out;
  double Y = 0.002;
  for (auto _ : state) {
    ComputeWheelContacts(W, *RailVehicle, *RailTrack, RailTrack->L0, 10, Side(1, Y), Side(2, Y),
                         Out);
    benchmark::DoNotOptimize(Out.F[1]);
    Y += 1e-9;
  }
  RailVehicle.reset();
  RailTrack.reset();
  EvenTrack = false;
}
BENCHMARK(BM_ComputeContactForces)->Unit(benchmark::kMicrosecond);

// The coned wheelset of the railway tests, generated and built once; empty
// when vxinput failed (its output in Error).
std::filesystem::path WheelsetModel(std::string& Error) {
  namespace fs = std::filesystem;
  static fs::path Folder;
  static std::string Failure;
  if (Folder.empty() && Failure.empty()) {
    const fs::path Data = fs::path(VX_SOURCE_ROOT) / "railway" / "tests" / "data" / "wheelset_cone";
    const fs::path F = fs::temp_directory_path() / "vx_bench_wheelset_cone";
    fs::remove_all(F);
    fs::create_directories(F);
    for (const char* N : {"input.dat", "cone.wpf", "head.rpf", "last.rwc"})
      fs::copy_file(Data / N, F / N);
    Failure = GenerateBenchLibrary(F, "the wheelset");
    if (Failure.empty()) Folder = F;
  }
  Error = Failure;
  return Folder;
}

void BM_WheelsetRun10s(benchmark::State& State) {
  BatchMode = 1;
  InstallJointServices();
  InstallSimulationServices();
  InstallModelEvaluation();
  InstallRailwayVehicle();
  std::string Error;
  const std::filesystem::path Folder = WheelsetModel(Error);
  if (Folder.empty() || !MainObject.OpenModelFolder(Folder) ||
      ReadRailwayConfig((Folder / "last.rwc").string()) != 0) {
    State.SkipWithError(Error.empty() ? "the wheelset does not open" : Error.c_str());
    return;
  }
  IntegrationSettings.Method = MethodBDF;
  IntegrationSettings.EndTime = 10;
  IntegrationSettings.OutputStep = 0.01;
  IntegrationSettings.Tolerance = 1e-6;
  for (auto _ : State)
    if (RunOpenModel(0) != 0) {
      State.SkipWithError("the run failed");
      break;
    }
  MainObject.CloseModel();
}
BENCHMARK(BM_WheelsetRun10s)->Unit(benchmark::kMillisecond);

}  // namespace
