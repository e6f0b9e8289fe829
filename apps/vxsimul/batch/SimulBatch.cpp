#include "apps/vxsimul/batch/SimulBatch.h"

#include <iostream>
#include <string>
#include <vector>

#include "analysis/statistics/Functionals.h"
#include "apps/common/LanguageCheck.h"
#include "apps/common/ProgramStart.h"
#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "graphs/plot/GraphRes.h"
#include "graphs/signal/SignalFilter.h"
#include "multivariant/FinishConditions.h"
#include "optimisation/hierarchy/ProjectHierarchy.h"
#include "optimisation/project/OptimumCalculation.h"
#include "railway/RailwayRun.h"
#include "sim/analysis/LinearAnalysis.h"
#include "sim/binding/SimBuild.h"
#include "sim/binding/SimServices.h"
#include "sim/shell/SimulatorOptions.h"
#include "sim/variables/VariableList.h"
#include "sim/varmodel/VariableCheck.h"
#include "sim/varmodel/VariableLists.h"
#include "sim/varmodel/VariableServices.h"

namespace {

constexpr int32_t TextCannotWrite = 90500;

}  // namespace

void InstallSimulationCore() {
  InstallSimulationServices();
  InstallLinearAnalysis();
  // Functionals of the plug-ins folder, for the program and (services slot
  // 53) for model libraries; batch runs see them too.
  InstallFunctionalServices();
  LoadInstalledFunctionals();
  // A model library's stop request (slot 54) ends the running optimisation.
  InstallOptimumProjectStop();
  InstallModelEvaluation();
  // The variables: their values at the current state, their check against
  // the model, the model's names for them and the result-list service of
  // the model libraries.
  InstallVariableServices();
  InstallFinishConditions();
  // Multi-variant projects own a hierarchy of criteria (multi.ahp).
  InstallProjectHierarchy();
  InstallRailwayVehicle();
  // The program-wide variable list, recorded by runs and replays while
  // automatic saving is on; /V of a batch run loads it.
  CreateProgramVariableList();
  InstallVariableListServices();
  BatchHooks.LoadVariableList = LoadBatchVariableList;
  BatchHooks.VariablesDeleted = BatchVariablesDeleted;
}

void ApplyCoreOptions(const TSimulatorOptions& O) {
  AutoDeleteVars = O.AutoDeleteVars;
  ZDown = O.ZDown;
  CommentPrefix = O.CommentPrefix;
  TemporaryFolder = O.TemporaryPathes;
  // New pages of variable lists filter with the statistics defaults.
  DefaultFilter = ReadFilterDefaults();
}

int EndProgramRun(int ExitCode, bool Unattended) {
  // An unattended run that failed says why on standard error as well: the
  // log file may be missing or be the very thing that could not be
  // written.
  const std::vector<std::string> Log = *MessageLog;
  const std::string LogFile = OutputFileName;
  if (!SaveMessageLog()) {
    std::cerr << FormatText(LoadString(TextCannotWrite), {LogFile}) << '\n';
    if (Unattended && ExitCode == 0) ExitCode = 1;
  }
  if (Unattended && ExitCode != 0)
    for (const std::string& Line : Log) std::cerr << Line << '\n';
  return ExitCode;
}

int RunBatchProgram(int argc, char** argv, const TSimulSwitches& Switches) {
  TBatchStart Start = StartBatchProgram(argc, argv, "vxsimul", 2);
  if (!Start.App) return Start.ExitCode;
  BatchMode = 1;
  // The log file first, so that a failure to start lands in it too.
  if (!Switches.Model.empty())
    OutputFileName = OutputFileOf(ModelFolderOf(Switches.Model), Switches.OutputFile);
  // The graph windows' texts (beside the program) name variables too;
  // without them the program does not start.
  LoadGraphRes();
  InstallSimulationCore();
  SetProgramOptionsHook(ApplyCoreOptions);
  CreateProgramOptions();
  // The unattended run: open, restore the last working state, run once,
  // record with /X. A failed open, or a model library that failed and
  // asked for the close, ends with code 1. The language question has
  // nobody to answer it: No, and a log line.
  AskLanguageInstallation(true);
  return EndProgramRun(RunBatch(Switches), true);
}
