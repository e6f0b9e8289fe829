// vxsimul: program entry. With /B on the command line the run is unattended:
// no window is shown and no display is needed. Otherwise the main window
// comes up and opens the model folder of argument 1 (or, when so set, the
// last model).
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "apps/common/AppStart.h"
#include "apps/common/ui/LanguageCheck.h"
#include "apps/vxsimul/program/SimulProgram.h"
#include "elementbase/MessageLog.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "graphics3d/view/ui/AnimationWindow.h"
#include "graphs/plot/GraphRes.h"
#include "platform/StopSignals.h"
#include "sim/binding/MainObject.h"
#include "sim/shell/BatchRun.h"
#include "sim/shell/SimulatorOptions.h"
#include "sim/shell/ui/SimulationForm.h"

namespace {

constexpr int32_t TextCannotWrite = 90500;

int RunProgram(int argc, char** argv) {
  // From argument 2 on: /b a batch run (no display needed, messages go to
  // the log), /f<file> the file the log is written to (into the model
  // folder when the name has no folder).
  const std::vector<std::string> Args(argv + 1, argv + argc);
  const TSimulSwitches Switches = ReadSimulSwitches(Args);
  if (Switches.Batch) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  TProgramStart Start = StartProgram(argc, argv, "vxsimul", 2);
  if (!Start.App) return Start.ExitCode;
  if (Switches.Batch) BatchMode = 1;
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
  if (Switches.Batch) {
    // The unattended run: open, restore the last working state, run once,
    // record with /X. A failed open, or a model library that failed and
    // asked for the close, ends with code 1.
    // The language question has nobody to answer it: No, and a log line.
    AskLanguageInstallation(true);
    ExitCode = RunBatch(Switches);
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
  SaveAnimationWindowSettings();
  // An unattended run that failed says why on standard error as well: the
  // log file may be missing or be the very thing that could not be
  // written.
  const bool Unattended = Switches.Batch || Switches.Silent;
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
