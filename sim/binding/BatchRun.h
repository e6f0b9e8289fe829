// The unattended run of VxSimul from its command line:
//   vxsimul <model folder> /B [/S] [/C<file>] [/I<file>] [/P<file>] [/X<name>] [/F<log>]
// opens the model without windows, restores its last working state (the
// parameter and initial-condition files and the "with integr;" and "with
// solvers;" sections of the run configuration), runs the integration once
// and records it with /X. Exit code 0 only when the open and the run
// succeeded (and the recording, when asked for, was written).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct TSimulSwitches {
  std::string Model;  // argument 1
  bool Batch = false;
  bool Silent = false;
  std::string ConfigFile, InitialFile, ParameterFile, OutputFile;
  bool Record = false;
  std::string RecordName;
};

// Reads the switches from argument 2 on ("/" or "-", letter in either case,
// the value glued to it); argument 1 is the model folder.
TSimulSwitches ParseSimulSwitches(const std::vector<std::string>& Args);
// Reads the "with integr;" and "with solvers;" sections of a run
// configuration file into the integration settings; other sections are
// skipped, and line 1 (the tag "icf") is dropped unread. False when the
// file cannot be read (nothing changed then).
bool ReadRunConfigSections(const std::filesystem::path& File);
// The batch run of the switches; the exit code.
int32_t RunSimulBatch(const TSimulSwitches& S);
