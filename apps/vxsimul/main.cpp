// vxsimul: program entry. With /B on the command line the run is unattended
// and happens here, without a display and without loading any window
// library. Any other start (the main window, a silent run of the
// calculation server) becomes the window program beside this one,
// vxsimul-window, with the same arguments and the same process.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "apps/common/ProgramStart.h"
#include "apps/vxsimul/batch/SimulBatch.h"
#include "platform/StopSignals.h"

namespace {

// Becomes the window program; returns only when it could not be started.
int StartWindowProgram(char** argv) {
  std::error_code Ec;
  const std::filesystem::path Self = std::filesystem::read_symlink("/proc/self/exe", Ec);
  const std::filesystem::path Window =
      (Ec ? std::filesystem::path(argv[0]) : Self).parent_path() / "vxsimul-window";
  const std::string Program = Window.string();
  argv[0] = const_cast<char*>(Program.c_str());
  execv(Program.c_str(), argv);
  std::cerr << "vxsimul: cannot start " << Program << ": " << std::strerror(errno) << '\n';
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (PrintVersionRequested(argc, argv, "vxsimul")) return 0;
  // From argument 2 on: /b a batch run (no display needed, messages go to
  // the log), /f<file> the file the log is written to (into the model
  // folder when the name has no folder).
  const TSimulSwitches Switches =
      ReadSimulSwitches(std::vector<std::string>(argv + 1, argv + argc));
  if (!Switches.Batch) return StartWindowProgram(argv);
  // SIGTERM and SIGINT end a run as an interrupt does (whole frames, files
  // closed under their names); the program then ends by the signal it got,
  // so that its caller sees why.
  InstallStopSignals();
  const int ExitCode = RunBatchProgram(argc, argv, Switches);
  if (const int Signal = StopSignalReceived(); Signal != 0) EndByStopSignal(Signal);
  return ExitCode;
}
