// vxsimul-window: the program with its windows, which vxsimul becomes for
// every start that is not an unattended run. The main window comes up and
// opens the model folder of argument 1 (or, when so set, the last model); a
// silent run (/S) runs it in the main window.
#include <string>
#include <vector>

#include "apps/common/AppStart.h"
#include "apps/vxsimul/batch/SimulBatch.h"
#include "apps/vxsimul/program/SimulProgram.h"
#include "elementbase/MessageLog.h"
#include "graphics3d/view/ui/AnimationWindow.h"
#include "graphs/plot/GraphRes.h"
#include "platform/StopSignals.h"
#include "sim/binding/MainObject.h"
#include "sim/shell/BatchRun.h"
#include "sim/shell/SimulatorOptions.h"
#include "sim/shell/ui/SimulationForm.h"

namespace {

int RunProgram(int argc, char** argv) {
  // From argument 2 on: /f<file> the file the log is written to (into the
  // model folder when the name has no folder), /s a silent run.
  const std::vector<std::string> Args(argv + 1, argv + argc);
  const TSimulSwitches Switches = ReadSimulSwitches(Args);
  // Started with /B itself, it runs the unattended run as vxsimul does.
  if (Switches.Batch) return RunBatchProgram(argc, argv, Switches);
  TProgramStart Start = StartProgram(argc, argv, "vxsimul", 2);
  if (!Start.App) return Start.ExitCode;
  // The log file first, so that a failure to start lands in it too.
  if (!Switches.Model.empty())
    OutputFileName = OutputFileOf(ModelFolderOf(Switches.Model), Switches.OutputFile);
  // The graph windows' texts (beside the program); without them the
  // program does not start.
  LoadGraphRes();
  // The services, hooks and windows of the program's parts, the main
  // window's commands among them; the program options last.
  InstallSimulationProgram();
  // The camera step of the 3D windows, kept from one session to the next.
  LoadAnimationWindowSettings();
  int ExitCode = 0;
  {  // the main window lives until here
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
  SaveAnimationWindowSettings();
  return EndProgramRun(ExitCode, Switches.Silent);
}

}  // namespace

int main(int argc, char** argv) {
  // SIGTERM and SIGINT end a run as an interrupt does (whole frames, files
  // closed under their names); the program then ends by the signal it got,
  // so that its caller sees why.
  InstallStopSignals();
  const int ExitCode = RunProgram(argc, argv);
  if (const int Signal = StopSignalReceived(); Signal != 0) EndByStopSignal(Signal);
  return ExitCode;
}
