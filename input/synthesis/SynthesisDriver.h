// One synthesis run: the equations of motion of one model derived by the
// direct method (0) or the composite-bodies method (2), the constraints unit and integer.txt
// written into the model folder, and the library source handed to the installed source writer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/Globals.h"

class TFolderLock;
class TVXSimpleObject;

// Derives the equations of Model in <ModelParentDir>/<ModelName>/ and
// appends the protocol lines to Protocol. True when the source was written.
// On failure an error box names the cause, a second one shows language text
// 384, the result is false, the temporary folder VxTmp (in ModelParentDir)
// is kept for inspection and the old library is left alone. Models holding
// parts the synthesis does not build yet, and method 1 for a model that does
// not allow separate bodies, are refused before anything is written; method
// 3 is refused after its passes (it yields no equations of motion).
bool SynthesizeEquations(const TSyntParam& Param, TVXSimpleObject* Model,
                         std::vector<std::string>& Protocol);
// Whether the last run of SynthesizeEquations began writing the library's
// source (before that, a failed run has changed no file of the model).
bool SynthesisWroteOutput();

// Releases everything a run holds (synthesis state, work areas, the
// emitter's pending text). Every run starts and ends with it.
void FreeSynthesis();

// Locks <TempRoot>/VxTmp for one run (made when missing): while another
// process holds it the run waits up to FolderLockWait, with a protocol
// line; then it raises ESynthesisError saying the folder stays busy.
void LockTempFolder(TFolderLock& Lock, const std::filesystem::path& TempRoot);
// The temporary folders of a run: <TempRoot>/VxTmp with b_ and d_. A folder
// that cannot be made, or a VxTmp that is a symbolic link or no folder,
// raises ESynthesisError naming it.
void CreateTempFolders(const std::filesystem::path& TempRoot);
// Removes the files a run writes there, then the three folders when they are
// empty; nothing else, and no symbolic link is followed.
void RemoveTempFolders();
// The per-body names b_/B_<n> and d_/D_<n>, n = 0..BodyCount.
void MakeTempFileNames();

// The library source writer (the step that writes every other unit of the
// model library). Installed by the source writers; while none is installed
// a run fails with a message saying so.
using TModelSourceWriter = std::function<void(TVXSimpleObject* Model)>;
void SetModelSourceWriter(TModelSourceWriter Writer);
bool ModelSourceWriterInstalled();

// Checks the names and texts that the source writer will build from the
// model, before its translation and again after it (with the user routines
// the translation registers), both before the run writes anything (folders,
// work files, units); raises ESynthesisError naming the fault. Installed with
// the source writer; while none is installed, the writer's own checks stop
// the run when it starts writing.
using TModelSourceCheck = std::function<void(TVXSimpleObject* Model)>;
void SetModelSourceCheck(TModelSourceCheck Check);

// Called by a successful run after its files are written and before its
// data is released, and by a method-3 run after its passes before it is
// refused, so that tests read the synthesis state, the common-factor list
// and the equations. Empty by default.
using TSynthesisInspector = std::function<void()>;
void SetSynthesisInspector(TSynthesisInspector Inspector);
