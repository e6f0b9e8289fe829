// vxsimul: program entry. With /B on the command line the run is unattended:
// no window is shown and no display is needed.
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "apps/common/AppStart.h"
#include "elementbase/MessageLog.h"
#include "sim/analysis/LinearAnalysis.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimBuild.h"
#include "sim/binding/SimHooks.h"
#include "sim/binding/SimServices.h"
#include "sim/binding/ui/SimWindowServices.h"
#include "sim/shell/BatchRun.h"
#include "sim/variables/ui/VarCorrectForm.h"
#include "sim/varmodel/VariableCheck.h"

int main(int argc, char** argv) {
  // From argument 2 on: /b a batch run (no display needed, messages go to
  // the log), /f<file> the file the log is written to (into the model
  // folder when the name has no folder).
  const std::vector<std::string> Args(argv + 1, argv + argc);
  const TSimulSwitches Switches = ReadSimulSwitches(Args);
  if (Switches.Batch) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  TProgramStart Start = StartProgram(argc, argv, "vxsimul", 2);
  if (!Start.App) return Start.ExitCode;
  if (Switches.Batch) BatchMode = 1;
  if (!Switches.Model.empty())
    OutputFileName = OutputFileOf(ModelFolderOf(Switches.Model), Switches.OutputFile);
  InstallSimulationServices();
  InstallLinearAnalysis();
  InstallModelEvaluation();
  // The check of variables against the model, with its correction dialog.
  InstallVariableCheck();
  InstallVarCorrectForm();
  // The pause windows and the services of the run's windows.
  InstallSimWindowServices();
  // Argument 1 is the model folder: opened (libraries bound and
  // initialised, the model evaluated once) and closed again; a failed open,
  // or a model library that failed and asked for the close, ends with code 1.
  int ExitCode = 0;
  if (Switches.Batch && !Switches.Model.empty()) {
    // The unattended run: open, restore the last working state, run once,
    // record with /X.
    ExitCode = RunBatch(Switches);
  } else if (argc > 1 && argv[1][0] != '\0') {
    if (!MainObject.OpenModelFolder(argv[1]) || ModelCloseRequested) ExitCode = 1;
    MainObject.CloseModel();
  }
  SaveMessageLog();
  return ExitCode;
}
