// The program-wide variable list and its recording during runs and replays
// of the open model, and the program-wide values of the variables that the
// program options set.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "sim/solvers/RunState.h"
#include "sim/variables/VariableList.h"

// Program options: the prefix of comments, the folder of temporary files.
extern std::string CommentPrefix;
extern std::string TemporaryFolder;

// The program-wide recording list (list kind 1), none until created.
extern std::unique_ptr<TVariableList> ProgramVariableList;
// The recording of the list's results; on from the start.
extern bool RecordVariableResults;

// Gives a graph variable the simulation's handlers over its descriptor: the
// current point (model time, value at the current state), a copy of the
// descriptor, the abscissa name and interval into the descriptor, whether
// it reads result files and how many, its usage, name and comment, its
// recorded values and its "with grvar;" block. Without a descriptor: no
// copy, not a group, usage 2, empty texts, no files.
void AttachVariableHandlers(TCustomVariable& Variable);

// Creates ProgramVariableList (kind 1) when it does not exist; returns it.
TVariableList& CreateProgramVariableList();

// Installs what the lists need of the open model (with
// AttachVariableHandlers for their new variables), and the recording of
// ProgramVariableList as an observer of runs and replays: the start begins
// the recording (asking only in an interactive run) and switches the joint
// reactions on when a variable needs them, every output point writes a row,
// the end (also after a failure) makes the columns. A row that cannot be
// written stops the run; the rows written so far are converted at its end.
// Calling it again changes nothing.
void InstallVariableListServices();

// The batch run's variable list: ProgramVariableList reads File, checked
// against the open model without dialogs (in a batch run each variable that
// does not fit the model is deleted with a line in the log), takes File as
// its file name and recording is switched on. False, with the reason logged
// and recording off, when the list does not load.
bool LoadBatchVariableList(const std::filesystem::path& File);
// The variables that the check deleted from the last list LoadBatchVariableList
// read.
int32_t BatchVariablesDeleted();
