// vxsimul: program entry. With /B on the command line the run is unattended:
// no window is shown and no display is needed. Otherwise the main window
// comes up and opens the model folder of argument 1 (or, when so set, the
// last model).
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/common/AppStart.h"
#include "apps/common/ui/LanguageCheck.h"
#include "elementbase/MessageLog.h"
#include "sim/analysis/LinearAnalysis.h"
#include "sim/binding/BatchRun.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimBuild.h"
#include "sim/binding/SimHooks.h"
#include "sim/binding/SimServices.h"
#include "sim/binding/ui/SimWindowServices.h"
#include "sim/shell/SimulatorOptions.h"
#include "sim/shell/ui/SimulationForm.h"
#include "sim/variables/ui/VarCorrectForm.h"
#include "sim/varmodel/VariableCheck.h"
#include "sim/varmodel/VariableNameServices.h"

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
  // Outside a batch run the log of /F without a folder goes into the model
  // folder.
  if (BatchMode == 0 && argc > 1 && !OutputFileName.empty() &&
      !std::filesystem::path(OutputFileName).has_parent_path())
    OutputFileName = (std::filesystem::path(argv[1]) / OutputFileName).string();
  InstallSimulationServices();
  InstallLinearAnalysis();
  InstallModelEvaluation();
  // The check of variables against the model, with its correction dialog.
  InstallVariableCheck();
  InstallVarCorrectForm();
  // The pause windows and the services of the run's windows.
  InstallSimWindowServices();
  // The model's names for variables and the result-list service of the
  // model libraries.
  InstallVariableNameServices();
  // The program options; the settings of other parts follow them.
  SetProgramOptionsHook([](const TSimulatorOptions& O) { AutoDeleteVars = O.AutoDeleteVars; });
  CreateProgramOptions();
  int ExitCode = 0;
  std::vector<std::string> Args(argv + 1, argv + argc);
  const TSimulSwitches Switches = ParseSimulSwitches(Args);
  if (Switches.Batch) {
    // The unattended run: open, restore the last working state, run once,
    // record with /X. A failed open, or a model library that failed and
    // asked for the close, ends with code 1.
    // The language question has nobody to answer it: No, and a log line.
    AskLanguageInstallation(true);
    if (!Switches.Model.empty()) ExitCode = RunSimulBatch(Switches);
  } else {
    TSimulationForm Form(Args);
    if (!Form.TerminateRequested) {
      Form.show();
      Start.App->exec();
    }
    ExitCode = Form.ExitCode;
    // A model still open (a silent run leaves it) is closed while the
    // program's own objects still exist, never by their destructors.
    MainObject.CloseModel();
    // The options of an interactive session outlive it.
    SimulatorOptions().Save();
  }
  SaveMessageLog();
  return ExitCode;
}
