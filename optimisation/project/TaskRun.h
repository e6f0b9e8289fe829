// What the optimisation and the preliminary analysis share about their task
// folder and their main file: opening the task's model through the shell's model opening,
// putting the task's files back into the open model before every point,
// setting identifiers by name, and a batch run under the project's own
// message log.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "elementbase/ReadUtil.h"

class TFinishConditions;
class TnewAHPHierarchy;
class TVXSimpleObject;
class TVariableList;

// For the time of a project's runs: batch mode 5 (boxes logged, not shown),
// the project's list as the message log, the batch flag of the run
// configuration's reader. Everything is put back when the scope ends.
// Reads the criteria hierarchy of a project from File into H when the file
// is there; true when it is missing or read. A read error is logged and
// boxed: false. Evaluated: a hierarchy read needs no evaluation.
bool LoadProjectHierarchy(TnewAHPHierarchy& H, const std::filesystem::path& File,
                          bool Evaluated = false);

class TProjectRunScope {
 public:
  explicit TProjectRunScope(TStrings& Log);
  ~TProjectRunScope();
  TProjectRunScope(const TProjectRunScope&) = delete;
  TProjectRunScope& operator=(const TProjectRunScope&) = delete;

 private:
  uint8_t FBatchMode;
  std::vector<std::string>* FLog;
  bool FBatchFlag;
};

// Opens the model of the task folder (its library and description) as the
// shell opens a model; false, with the reason logged, when it cannot.
bool OpenTaskModel(const std::filesystem::path& TaskFolder);
// Opens the task's model unless it is the open one; false, with the reason
// in Lines (the task has no model library, or its model does not open).
bool EnsureTaskModel(const std::filesystem::path& TaskFolder, TStrings& Lines);
// The task's model is the open one.
bool TaskModelOpen(const std::filesystem::path& TaskFolder);
// Reads <task>/<T>.par into the identifiers, <T>.xv into the initial state
// (and <T>.rwc for a railway model), passes the identifiers on and
// evaluates the trees; then <T>.fix and the run configuration <T>.icf. A
// missing file is passed over. False when a file there cannot be read.
bool ReadTaskFiles(const std::filesystem::path& TaskFolder, const std::string& T);
// Writes the open model's state as the task's files <T>.par, <T>.xv,
// <T>.fix and <T>.icf (<T>.rwc for a railway model); false when one was not
// written.
bool SaveTaskFiles(const std::filesystem::path& TaskFolder, const std::string& T);
// Sets the identifier of the open model by its full dotted name, with the
// root model's name in front when WithRoot; false when there is none.
bool SetModelIdentifier(const std::string& Name, bool WithRoot, double Value);
// Passes changed identifier values on to the libraries and the trees.
void ModelIdentifiersChanged();
// The name of the open model's root object (its folder's name).
std::string RootModelName();
// Switches the recording of the program's variable list on with the list
// read from ListFile and File as its file name; false, logged, when the
// list does not load.
bool RecordResultsTo(const std::filesystem::path& ListFile, const std::filesystem::path& File);
// Switches the recording of the program's variable list off.
void StopRecordingResults();
// A project lets go of the program's variable list: when there is one it
// is emptied (one empty page, no result file), shown in its compact view
// and editable again, and nothing is recorded into it.
void ReleaseProgramVariableList();
// One batch run of the open model; the run code (0 ended normally).
int32_t RunTaskModel();
// Sets the stop flag that ends a batch run at its next step.
void RequestRunStop();
// The lines of a list joined by CR LF.
std::string JoinedLines(const TStrings& Lines);

// Reads a project's main file: its "with main;" section up to "with end;".
// Assign takes each statement (the key in lower case, the value trimmed)
// and answers 0 or the reader's error code (7: an unknown key); an
// EOptParamError it throws is shown with the file, the line and the
// statement. False, the error shown, when the file cannot be read or is
// malformed.
bool ReadProjectMainFile(
    const std::filesystem::path& File,
    const std::function<int32_t(const std::string& Key, const std::string& Value)>& Assign);

// The task's state beyond its files: opens the task's model, reads its
// files (ReadTaskFiles, under a run scope logging into Log), its finish
// conditions <T>.fin and its variable list <T>.var where they are (the
// list's names checked silently when SilentVarCheck). False when the model
// does not open.
bool LoadTaskState(const std::filesystem::path& TaskFolder, const std::string& T, TStrings& Log,
                   TFinishConditions& Finish, TVariableList& Variables, bool SilentVarCheck);
// Writes the open task's files (SaveTaskFiles), its finish conditions as
// <T>.fin and its variable list as <T>.var; false when one was not written.
bool SaveTaskState(const std::filesystem::path& TaskFolder, const std::string& T,
                   const TFinishConditions& Finish, const TVariableList& Variables);
