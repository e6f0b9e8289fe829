// The command line of VxSimul and its unattended run:
//   vxsimul <model folder> [/B] [/S] [/C<file>] [/E<file>] [/F<log>] [/I<file>]
//           [/P<file>] [/Q[<file>]] [/R<file>] [/V<file>] [/X<name>]
// /B opens the model without windows, restores its last working state, runs
// the integration once and records it with /X. /C, /E, /I, /P and /R count
// in a silent run (/S) only; their files are relative to the model folder.
// /Q starts the run from the static equilibrium of the first subsystem tree,
// the on/off flags of the contacts read from its file (.chc) first; the
// search's outcome is one line of the log, and a run whose equilibrium was
// not found starts where the working state left it.
// Exit code 0 only when the open and the run succeeded (and the recording,
// when asked for, was written, and every variable of /V fitted the model).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "sim/shell/ModelSession.h"

struct TSimulSwitches {
  std::string Model;  // argument 1, never a switch
  bool Batch = false;
  bool Silent = false;
  std::string ConfigFile;        // /C
  std::string FinishFile;        // /E
  std::string OutputFile;        // /F
  std::string InitialFile;       // /I
  std::string ParameterFile;     // /P
  bool SteadyStart = false;      // /Q
  std::string ElementFlagsFile;  // its value: the contacts' on/off flags
  std::string RailwayFile;       // /R
  std::string VariableFile;      // /V
  bool Record = false;           // /X
  std::string RecordName;        // its value without the extension (".xva" alone: empty)
};

// Reads the switches from argument 2 on: a parameter of at least two
// characters beginning with "/" (or "-"); the letter, in either case,
// selects the switch and the rest is its value. Other parameters and
// letters are ignored; a repeated switch overwrites the earlier value.
TSimulSwitches ReadSimulSwitches(const std::vector<std::string>& Args);

// The model folder of a path: a path naming the model library (VxTask.so,
// its name in any case) is cut to its folder; made absolute, case kept.
std::filesystem::path ModelFolderOf(const std::string& Path);
// The file of /F: a name without a folder goes into the model folder, a
// path with a folder stays as given. Empty when Name is.
std::string OutputFileOf(const std::filesystem::path& ModelFolder, const std::string& Name);

// What the run needs from a later part of the program for /V (the hooks of
// /E and /R are those of restoring the working state, SessionHooks).
struct TBatchHooks {
  // Loads the variable list of File (/V) and switches the recording of its
  // results on; false when it cannot be loaded (no run is made then).
  std::function<bool(const std::filesystem::path& File)> LoadVariableList;
  // The variables of that list that did not fit the model and were
  // deleted: the run is made with the others, and exits non-zero.
  std::function<int32_t()> VariablesDeleted;
};
extern TBatchHooks BatchHooks;

// The working-state files of an unattended run: those of the switches in a
// silent run (/S), the last.* files otherwise; strict, so that a file that
// is there but not read whole fails the run.
TSessionFiles BatchSessionFiles(const TSimulSwitches& S);

// The run steps of RunBatch for a model that is open with its working
// state restored (BatchSessionFiles): the variable list of /V, the
// recording of /X, the run; with CloseAfter the model is closed at the end.
// The exit code. The batch run and the silent start of the main window both
// end here.
int32_t RunBatchOnOpenModel(const TSimulSwitches& S, bool CloseAfter = true);
// The unattended run of the switches: opens the model, restores its working
// state (RestoreSession) and runs it (RunBatchOnOpenModel); the exit code. A
// switch whose hook is not installed logs one line "not available" and
// fails the run before anything is written; so does a missing model path.
int32_t RunBatch(const TSimulSwitches& S);
