// One evaluation of an optimisation project on the spring-mass example:
// BM_OptimisationEvaluate/spring_mass applies the point to the task's
// model, runs it 5 s at 0.01 s in batch recording the block's coordinate,
// and evaluates the hierarchy (one criterion through a frequency
// functional). BM_OptimisationEvaluate/bare_run is the batch run alone on
// the same open model from the same initial state, the measure the
// evaluation is compared with (at most 1.3 times its time).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "analysis/statistics/Functionals.h"
#include "elementbase/MessageLog.h"
#include "foundation/LangTable.h"
#include "model/Joints.h"
#include "multivariant/FinishConditions.h"
#include "optimisation/project/OptimumCalculation.h"
#include "optimisation/project/TaskRun.h"
#include "platform/Process.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimBuild.h"
#include "sim/binding/SimServices.h"
#include "sim/varmodel/VariableLists.h"
#include "sim/varmodel/VariableServices.h"

namespace fs = std::filesystem;

namespace {

// Finds the frequency of Y over X from its upward zero crossings and returns the squared distance
// from 2. Crossings at 0.25, 0.75 and 1.25 give 2 periods in 1.0, so F = 2 and the result is 0.
extern "C" void BenchFreqError(const double* X, const double* Y, int32_t N, double* Result,
                               uint8_t* Status) {
  double First = 0, Last = 0;
  int32_t Count = 0;
  for (int32_t i = 1; i < N; ++i)
    if (Y[i - 1] < 0 && Y[i] >= 0) {
      // Linear interpolation between the two samples: Y from -1 to 3 over X from 0 to 0.01 crosses
      // at 0.0025. The divisor is positive, because the test above lets in only a negative value
      // followed by a non-negative one.
      const double T = X[i - 1] - Y[i - 1] * (X[i] - X[i - 1]) / (Y[i] - Y[i - 1]);
      if (Count++ == 0) First = T;
      Last = T;
    }
  // One crossing spans no period, so fewer than two give F = 0, which sets the status to 0.
  const double F = Count > 1 ? (Count - 1) / (Last - First) : 0;
  *Result = (F - 2) * (F - 2);
  *Status = F > 0 ? 1 : 0;
}

// Binary mode keeps the \r\n of the texts as written, and the temporary stream closes at the end
// of the statement, so the file is complete on return.
void Write(const fs::path& P, const std::string& Text) {
  std::ofstream(P, std::ios::binary) << Text;
}

// Both cases share this set-up and differ only in the timed loop. The benchmark library may call
// the function several times while it settles the iteration count, so the set-up has to bear
// repetition.
void BM_OptimisationEvaluate(benchmark::State& State, bool Bare) {
  LoadStringTableFrom(fs::path(VX_SOURCE_ROOT) / "lang" / "vx.rsc");
  InstallJointServices();
  InstallSimulationServices();
  InstallModelEvaluation();
  InstallVariableServices();
  InstallVariableListServices();
  InstallFinishConditions();
  CreateProgramVariableList();
  // The list outlives one call of this function, so the name is looked up first to avoid adding it
  // twice.
  if (FunctionalList().IndexOf("FreqError2Hz") < 0)
    FunctionalList().Add("FreqError2Hz", &BenchFreqError, "");
  BatchMode = 1;
  const fs::path Project = fs::temp_directory_path() / ("vx-bench-opt-" + std::to_string(getpid()));
  const fs::path Task = Project / "task";
  fs::remove_all(Project);
  fs::create_directories(Task);
  fs::copy_file(fs::path(VX_SOURCE_ROOT) / "examples" / "spring_mass" / "input.dat",
                Task / "input.dat");
  // The library is built from the copied input.dat, and the file itself is checked as well as the
  // exit of the process.
  const TProcessResult R =
      RunAndCapture(VX_VXINPUT_BIN, {Task.string(), "/G", "/C", "/L1"}, Task, 300000);
  if (!R.Ok() || !fs::exists(Task / "VxTask.so")) {
    State.SkipWithError("vxinput failed");
    return;
  }
  Write(
      Task / "task.var",
      "var\r\nwith page;\r\n  name=\"block\";\r\nwith grvar;\r\n  name=x;\r\n  subs=1; ielem=1;\r\n"
      "  type=coor; loctype=coor;\r\nwith end;\r\n");
  // With tout = 5 and step = 0.01 a run covers 500 steps.
  Write(
      Task / "task.icf",
      "icf\r\nwith integr;\r\ntout = 5; step = 0.01; error = 1e-9; method = bdf;\r\nwith end;\r\n");
  {
    // This block ends before CloseModel below, so P is destroyed while the model is still open.
    TOptimumCalculation P;
    P.SetProjectFolder(Project);
    P.TaskName = "task";
    P.PrepareHierarchy();
    // The order matters: the model is opened first, then its task files are read, and the
    // variables come last; a failure stops the chain.
    if (!OpenTaskModel(Task) || !ReadTaskFiles(Task, "task") ||
        !P.Variables.LoadFromFile((Task / "task.var").string())) {
      State.SkipWithError("the task does not open");
      return;
    }
    // The runs end by the project's finish condition on the time: 5 s.
    P.FinishConditions.Items(0).Value = 5;
    // This is the only parameter, so the point given to Evaluate has one value, here equal to the
    // start value.
    TOptimumParameter* K = P.Parameters.Add();
    K->Name = RootModelName() + ".k";
    K->StartValue = 200;
    K->Accuracy = 0.1;
    TnewAHPHierarchy& H = P.Hierarchy;
    H.Root()->SetName("Goal");
    auto* C = new TnewHierarchicalNode(&H, H.AddLevel());
    C->SetName("Частота");
    H.Root()->Link(C);
    C->CriterionVariables.SetVariable("Default", *P.Variables.GetVariable(0));
    H.SyncExpertOpinions();
    // The lookups here and below are used without a null test, so their names must match those
    // given to the nodes above; the scale's name must be the one registered in FunctionalList.
    H.Experts(0)->FindBranchWeights("Goal")->Entries[0].Weight = 1;
    TnewCustomScale* S = H.Experts(0)->FindScaleList("Частота")->AddNamedScale("FreqError2Hz");
    S->SetEstimationMode(0);
    S->SetChangeSign(true);
    if (Bare) {
      RecordResultsTo(Task / "task.var", Task / "results.tgr");
      for (auto _ : State) {
        // Every run from the task's initial state, as an evaluation runs.
        State.PauseTiming();
        // A run leaves the model in its final state, so the files are read again, off the clock,
        // before the next one.
        ReadTaskFiles(Task, "task");
        ActiveFinishConditions = &P.FinishConditions;
        State.ResumeTiming();
        if (RunTaskModel() != 0) {
          State.SkipWithError("the run failed");
          break;
        }
      }
      StopRecordingResults();
    } else {
      double V = 0;
      for (auto _ : State) {
        P.Evaluate({200}, V);
        benchmark::DoNotOptimize(V);
      }
      // Every pass evaluates the same point, so V of the last one is tested once, outside the
      // timing.
      if (V == WorstCriterionValue) State.SkipWithError("the evaluation failed");
    }
  }
  // The model is closed before its folder, with the library in it, is deleted.
  MainObject.CloseModel();
  fs::remove_all(Project);
}
BENCHMARK_CAPTURE(BM_OptimisationEvaluate, spring_mass, false)
    ->Name("BM_OptimisationEvaluate/spring_mass")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OptimisationEvaluate, bare_run, true)
    ->Name("BM_OptimisationEvaluate/bare_run")
    ->Unit(benchmark::kMillisecond);

}  // namespace
