// vxsimul: program entry. With /B on the command line the run is unattended:
// no window is shown and no display is needed.
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "apps/common/AppStart.h"
#include "elementbase/MessageLog.h"
#include "sim/analysis/LinearAnalysis.h"
#include "sim/binding/BatchRun.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimBuild.h"
#include "sim/binding/SimHooks.h"
#include "sim/binding/SimServices.h"
#include "sim/binding/ui/SimWindowServices.h"
#include "sim/variables/ui/VarCorrectForm.h"
#include "sim/varmodel/VariableCheck.h"
#include "sim/varmodel/VariableNameServices.h"
#include "sim/varmodel/VariableServices.h"

int main(int argc, char** argv) {
  for (int i = 2; i < argc; ++i) {
    const std::string A = argv[i];
    if (A.size() == 2 && (A[0] == '/' || A[0] == '-') && (A[1] == 'b' || A[1] == 'B'))
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  TProgramStart Start = StartProgram(argc, argv, "vxsimul", 2);
  if (!Start.App) return Start.ExitCode;
  // From argument 2 on: /b a batch run (messages go to the log), /f<file>
  // the file the log is written to at the end.
  for (int i = 2; i < argc; ++i) {
    const std::string A = argv[i];
    if (A.size() < 2 || (A[0] != '/' && A[0] != '-')) continue;
    const char K = char(std::tolower(static_cast<unsigned char>(A[1])));
    if (K == 'b' && A.size() == 2) BatchMode = 1;
    if (K == 'f' && A.size() > 2) OutputFileName = A.substr(2);
  }
  InstallSimulationServices();
  InstallLinearAnalysis();
  InstallModelEvaluation();
  // The variables' values at the current state.
  InstallVariableServices();
  // The check of variables against the model, with its correction dialog.
  InstallVariableCheck();
  InstallVarCorrectForm();
  // The pause windows and the services of the run's windows.
  InstallSimWindowServices();
  // The model's names for variables and the result-list service of the
  // model libraries.
  InstallVariableNameServices();
  // Argument 1 is the model folder: opened (libraries bound and
  // initialised, the model evaluated once) and closed again; a failed open,
  // or a model library that failed and asked for the close, ends with code 1.
  int ExitCode = 0;
  std::vector<std::string> Args(argv + 1, argv + argc);
  const TSimulSwitches Switches = ParseSimulSwitches(Args);
  if (Switches.Batch && !Switches.Model.empty()) {
    // The unattended run: open, restore the last working state, run once,
    // record with /X.
    ExitCode = RunSimulBatch(Switches);
  } else if (argc > 1 && argv[1][0] != '\0') {
    if (!MainObject.OpenModelFolder(argv[1]) || ModelCloseRequested) ExitCode = 1;
    MainObject.CloseModel();
  }
  SaveMessageLog();
  return ExitCode;
}
