// vxinput: program entry. With /G, /C or /B on the command line the batch
// run synthesises and builds the model folder of argument 1 inside the
// creation of the main window and ends with its exit code; no window is
// shown (and no display needed) without /I. Otherwise the main window opens
// with the model of argument 1, if any.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "apps/common/AppStart.h"
#include "graphics3d/view/ui/AnimationWindow.h"
#include "graphs/curves/ui/PlotWin.h"
#include "input/codegen/InputBatch.h"
#include "input/codegen/writers/ModelSource.h"
#include "input/model_ext/InputOptions.h"
#include "input/model_ext/VehicleSuspension.h"
#include "input/shell/ui/SizeTest.h"
#include "input/shell/ui/dmInput.h"
#include "input/shell/ui/vxMnFrm.h"
#include "platform/Messages.h"

int main(int argc, char** argv) {
  std::vector<std::string> Args(argv + 1, argv + argc);
  const TInputCommandLine Cmd = ParseInputCommandLine(Args);
  const bool Batch = Cmd.BatchMode != 0;
  if (Batch) {
    // Nobody answers a box in a batch run, and without /I nothing is shown.
    SetSilentMessageBoxes(true);
    if (!Cmd.ShowProgress) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  TProgramStart Start = StartProgram(argc, argv, "vxinput", 1);
  if (!Start.App) return Batch && Start.ExitCode == 0 ? 1 : Start.ExitCode;
  // The synthesis writes the library source through the installed writer.
  InstallModelSourceWriter();
  // Subsystems of kind 3 are vehicle suspensions with their geometry.
  InstallVehicleSuspension();
  // Curves are edited modally in the curve editor.
  InstallCurveEditor();
  // The options live from the start of the program to its end.
  StartInputOptions();
  // The camera step of the 3D windows, kept from one session to the next.
  LoadAnimationWindowSettings();
  int ExitCode = 0;
  {
    TdmInputForm Data;
    auto Main = std::make_unique<TMainForm>(Args);
    if (Main->Terminated) {
      ExitCode = Main->ExitCode;
    } else {
      TSizeTestForm SizeTest;
      Main->show();
      ExitCode = Start.App->exec();
    }
  }
  SaveAnimationWindowSettings();
  EndInputOptions();
  return ExitCode;
}
