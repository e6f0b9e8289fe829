// The working state of the open model (identifiers, initial state, run
// configuration) as the main window reads it when a model opens and writes
// it when the model is left.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "sim/shell/BatchRun.h"
#include "sim/shell/ModelSession.h"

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
