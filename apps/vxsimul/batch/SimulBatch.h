// VxSimul without its windows: what the program installs for its parts
// that need no display, the options those parts follow, and the whole of
// an unattended run (vxsimul <model> /B), which loads no window library.
#pragma once

#include "sim/shell/BatchRun.h"

struct TSimulatorOptions;

// The services of the model libraries and the hooks of the parts without
// windows, in the order they need them: simulation, linear analysis,
// functionals of the plug-ins, evaluation of variables, finish conditions,
// the projects' hierarchy of criteria, the railway vehicle, the program's
// variable list and its recording, and the batch run's variable list. The
// program with windows installs its windows after these.
void InstallSimulationCore();
// What the parts without windows take of the program options.
void ApplyCoreOptions(const TSimulatorOptions& O);
// The end of a run: the log file completed; for an unattended run
// (Unattended) a log that cannot be written fails the run, and a failed
// run's log goes to standard error as well. The exit code.
int EndProgramRun(int ExitCode, bool Unattended);
// vxsimul <model> /B: the start without a display, the installation above
// and the program options, the run, the log. The exit code.
int RunBatchProgram(int argc, char** argv, const TSimulSwitches& Switches);
