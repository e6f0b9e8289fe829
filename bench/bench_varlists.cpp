// The recording of a variable list. BM_WriteRecord appends the row of one
// output point of 50 variables to the list's row file; the values come from
// a value hook that answers at once, so that the time is the list's own.
// BM_PendulumRun5s/BDF runs the pendulum example 5 s with 501 output points,
// .../list50 the same run recording 50 variables of the program-wide list
// (angle, rate and the bob's position, in turn) into its result files.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "elementbase/MessageLog.h"
#include "model/Joints.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimBuild.h"
#include "sim/binding/SimRun.h"
#include "sim/binding/SimServices.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/variables/VariableList.h"
#include "sim/varmodel/VariableLists.h"
#include "sim/varmodel/VariableServices.h"

namespace fs = std::filesystem;

namespace {

fs::path TempFolder(const std::string& Name) {
  const fs::path Folder = fs::temp_directory_path() / (Name + std::to_string(getpid()));
  fs::remove_all(Folder);
  fs::create_directories(Folder);
  return Folder;
}

// 50 variables of the pendulum: its angle and rate, the bob's x and z.
void FillList(TVariableList& L) {
  for (int32_t k = 0; k < 50; ++k) {
    auto* I = new TVariableInfo;
    I->Name.assign(1, 'v');
    I->Name += std::to_string(k + 1);
    I->IElem = 1;
    if (k % 4 < 2) {
      I->LocType = k % 4;
    } else {
      I->Kind = 11;
      I->Component = k % 4 == 2 ? 0 : 2;
    }
    AddVariableToPage(*L.Pages.back(), I);
  }
}

void BM_WriteRecord(benchmark::State& State) {
  const fs::path Folder = TempFolder("vx-bench-list-");
  SetVariableValueHook([](TVariableInfo& I) { return I.IElem * 0.25; });
  {
    TVariableList L;
    FillList(L);
    L.SetFileName((Folder / "bench.var").string());
    if (!L.BeginRecording(false)) State.SkipWithError("the row file cannot be created");
    double t = 0;
    for (auto _ : State) {
      L.WriteRecord(t);
      t += 0.01;
    }
    L.EndRecording();
  }
  SetVariableValueHook(nullptr);
  fs::remove_all(Folder);
}
BENCHMARK(BM_WriteRecord);

void BM_PendulumRun5s(benchmark::State& State, bool Record) {
  InstallJointServices();
  InstallSimulationServices();
  InstallModelEvaluation();
  InstallVariableServices();
  InstallVariableListServices();
  const fs::path Folder = TempFolder("vx-bench-pendulum-");
  fs::copy_file(fs::path(VX_SOURCE_ROOT) / "examples" / "pendulum" / "input.dat",
                Folder / "input.dat");
  BatchMode = 1;
  if (!MainObject.OpenModelFolder(Folder)) {
    State.SkipWithError("the model does not open");
    return;
  }
  IntegrationSettings.Method = MethodBDF;
  IntegrationSettings.EndTime = 5;
  IntegrationSettings.OutputStep = 0.01;
  IntegrationSettings.Tolerance = 1e-6;
  TVariableList& L = CreateProgramVariableList();
  L.Clear();
  if (Record) FillList(L);
  L.SetFileName((Folder / "bench.var").string());
  AutoSaveVariables = Record;
  for (auto _ : State)
    if (RunOpenModel(0) != 0) {
      State.SkipWithError("the run failed");
      break;
    }
  AutoSaveVariables = false;
  MainObject.CloseModel();
  fs::remove_all(Folder);
}
BENCHMARK_CAPTURE(BM_PendulumRun5s, plain, false)
    ->Name("BM_PendulumRun5s/BDF")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PendulumRun5s, list50, true)
    ->Name("BM_PendulumRun5s/BDF/list50")
    ->Unit(benchmark::kMillisecond);

}  // namespace
