// The working state of the open model (identifiers, initial state, run
// configuration) as the main window reads it when a model opens and writes
// it when the model is left, and the one run of a silent start.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "sim/binding/BatchRun.h"

// Files given by switches, relative to the model folder unless absolute;
// an empty name means the last.* file of the model folder.
struct TSessionFiles {
  std::string Parameters;  // last.par
  std::string Initial;     // last.xv
  std::string Config;      // last.icf
};

// Reads the working state of the open model from ModelFolder: identifiers,
// initial state (the libraries and trees are brought up to date), run
// configuration. A missing file is skipped without a message; one that is
// there but cannot be read is reported, and the result is then false.
bool BridgeRestoreSession(const std::filesystem::path& ModelFolder, const TSessionFiles& Files);

// Writes last.icf (Desktop), last.par (Identifiers) and last.xv (Initial)
// of the open model into ModelFolder; false when a file could not be
// written (the old one stays).
bool BridgeSaveModelSession(const std::filesystem::path& ModelFolder, bool Desktop,
                            bool Identifiers, bool Initial);

// The writer of the run configuration file (last.icf); until it is
// installed the file is not written.
using TSessionConfigWriter = std::function<bool(const std::filesystem::path& File)>;
void SetSessionConfigWriter(TSessionConfigWriter Writer);

// The one run of a silent start on the open model: the log file (a name
// without a folder goes into the model folder), the recording of /X, the
// run. The exit code: 0 when the run ended normally.
int32_t BridgeRunOnce(const std::filesystem::path& ModelFolder, const TSimulSwitches& Switches);
