/*
 * Holds the steps by which an optimisation project handles its task: opening the model, restoring
 * and saving its files, setting identifiers, recording results and running. They work on the
 * program's single open model and on global settings, so the task's model must be open before its
 * files are read or values set. A run scope switches those settings to batch use and puts them
 * back. The project's main file is read by a strict reader shared through a callback that assigns
 * each key.
 */
#include "optimisation/project/TaskRun.h"

#include <system_error>

#include "elementbase/KeptFiles.h"
#include "elementbase/MessageLog.h"
#include "elementbase/ReadFileScope.h"
#include "elementbase/ReadUtil.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "model/VXObject.h"
#include "multivariant/ConditionList.h"
#include "multivariant/FinishConditions.h"
#include "multivariant/ResultFolders.h"
#include "optimisation/hierarchy/Hierarchy.h"
#include "optimisation/project/OptParameters.h"
#include "sim/binding/IdentifierChanges.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimRun.h"
#include "sim/shell/ModelSession.h"
#include "sim/shell/SessionConfig.h"
#include "sim/solvers/ParFile.h"
#include "sim/solvers/StateFiles.h"
#include "sim/solvers/XvFile.h"
#include "sim/variables/VariableList.h"
#include "sim/varmodel/VariableLists.h"

namespace {

constexpr int32_t TextCannotCopy = 90564;

}  // namespace

namespace fs = std::filesystem;

namespace {
constexpr int32_t TextNotOpened = 20399;
constexpr int32_t TextNoLibrary = 20404;
}  // namespace

// Remembers the three globals before changing them, so scopes may nest if they end in reverse
// order. Log is kept by address and must outlive the scope.
TProjectRunScope::TProjectRunScope(TStrings& Log)
    : FBatchMode(BatchMode), FLog(MessageLog), FBatchFlag(BatchFlag) {
  BatchMode = 5;
  MessageLog = &Log;
  BatchFlag = true;
}

TProjectRunScope::~TProjectRunScope() {
  BatchMode = FBatchMode;
  MessageLog = FLog;
  BatchFlag = FBatchFlag;
}

bool OpenTaskModel(const fs::path& TaskFolder) { return MainObject.OpenModelFolder(TaskFolder); }

// An already open model is kept as it is, without rereading its files. On failure one line naming
// the folder is added to Lines.
bool EnsureTaskModel(const fs::path& TaskFolder, TStrings& Lines) {
  if (!IsModelFolder(TaskFolder)) {
    Lines.push_back(FormatText(LoadString(TextNoLibrary), {TaskFolder.string()}));
    return false;
  }
  if (TaskModelOpen(TaskFolder) || OpenTaskModel(TaskFolder)) return true;
  Lines.push_back(FormatText(LoadString(TextNotOpened), {TaskFolder.string()}));
  return false;
}

// Compares the folders themselves and not their spelling, so a relative path or a link to the same
// folder matches. If either cannot be examined, the answer is false.
bool TaskModelOpen(const fs::path& TaskFolder) {
  if (MainObject.Model() == nullptr || CurrentModelName.empty()) return false;
  std::error_code Ec;
  return fs::equivalent(fs::path(ModelsFolder) / CurrentModelName, TaskFolder, Ec);
}

// The .fix file is optional and is read last, into the states of the session just restored. For T
// = "car" the files are car.par, car.xv, car.icf, car.rwc and car.fix.
bool ReadTaskFiles(const fs::path& TaskFolder, const std::string& T) {
  TSessionFiles Files;
  Files.Parameters = T + ".par";
  Files.Initial = T + ".xv";
  Files.Config = T + ".icf";
  Files.Railway = T + ".rwc";
  if (!RestoreSession(TaskFolder, Files)) return false;
  std::error_code Ec;
  const fs::path Fix = TaskFolder / (T + ".fix");
  if (fs::exists(Fix, Ec)) ReadFixFile(Fix, OpenModelStates());
  return true;
}

// Some of these calls return 0 for success and others true, hence the mixed tests. Each save comes
// before "&& Ok", so one failure does not keep the remaining files from being written.
bool SaveTaskFiles(const fs::path& TaskFolder, const std::string& T) {
  if (MainObject.Model() == nullptr) return false;
  bool Ok = SaveParameterFile(TaskFolder / (T + ".par"), *MainObject.Model(), true) == 0;
  if (IsRailwayModel && SessionHooks.SaveRailwayConfig)
    Ok = SessionHooks.SaveRailwayConfig(TaskFolder / (T + ".rwc")) && Ok;
  Ok = SaveInitialConditions(TaskFolder, T + ".xv", OpenModelStates()) == 0 && Ok;
  Ok = SaveFixFile(TaskFolder / (T + ".fix"), OpenModelStates()) && Ok;
  Ok = WriteSessionConfig(TaskFolder / (T + ".icf")) && Ok;
  return Ok;
}

// Returns false when no model is open or the model does not take the value. Callers set the
// identifiers they need and then call ModelIdentifiersChanged once.
bool SetModelIdentifier(const std::string& Name, bool WithRoot, double Value) {
  TVXSimpleObject* M = MainObject.Model();
  return M != nullptr && M->SetIdentifierValue(Name, WithRoot, Value);
}

// Subsystems are updated before the change is announced, so that listeners find them up to date.
void ModelIdentifiersChanged() {
  MainObject.UpdateSubsystems();
  IdentifiersChanged();
}

std::string RootModelName() {
  TVXSimpleObject* M = MainObject.Model();
  return M != nullptr ? M->GetName() : std::string();
}

// The result file begins as a copy of the variable list, which is then loaded as the batch list;
// an older file of that name is overwritten. If the copy fails, the reason is logged and the
// recording state is left untouched.
bool RecordResultsTo(const fs::path& ListFile, const fs::path& File) {
  std::error_code Ec;
  fs::copy_file(ListFile, File, fs::copy_options::overwrite_existing, Ec);
  if (Ec) {
    AddLogLine(FormatText(LoadString(TextCannotCopy), {ListFile.string()}) + ": " + Ec.message());
    return false;
  }
  return LoadBatchVariableList(File);
}

void StopRecordingResults() { AutoSaveVariables = false; }

// Recording is switched off before the list is emptied, and the file name is cleared so that the
// list is no longer tied to a result file.
void ReleaseProgramVariableList() {
  if (!ProgramVariableList) return;
  StopRecordingResults();
  ProgramVariableList->Clear();
  ProgramVariableList->SetFileName({});
  ProgramVariableList->SetCompactView(1);
  ProgramVariableList->SetReadOnly(false);
}

int32_t RunTaskModel() { return RunOpenModel(0); }

void RequestRunStop() { ServerStopRequested = true; }

// Puts breaks between lines only: "a" and "b" give "a\r\nb", and an empty list gives an empty
// string.
std::string JoinedLines(const TStrings& Lines) {
  std::string S;
  for (size_t i = 0; i < Lines.size(); ++i) S += (i ? "\r\n" : "") + Lines[i];
  return S;
}

namespace {

// The main section of a project file, read whole or refused: one "with
// main;" section of known keys with valid values, ended by the file's last
// statement "with end;". Every refusal names the file and the line (the
// read scope) and stops the reading.
bool ReadMainFileLines(
    const fs::path& File,
    const std::function<int32_t(const std::string& Key, const std::string& Value)>& Assign) {
  constexpr int32_t bkMain = 18;
  constexpr int32_t TextFileLine = 20320;
  constexpr int32_t TextNoEnd = 20492;
  constexpr int32_t ErrBlock = 6, ErrValue = 9;
  TStrings Lines;
  if (!LoadTextFile(File, &Lines)) {
    AddLogLine(FileReadProblem(File));
    return false;
  }
  TReadFileScope Scope(File);
  TReadUtilRec R;
  // Reports a file that ends too early, placing the error at its last line.
  auto NotWhole = [&] {
    Scope.Line = int32_t(Lines.size());
    LoggedMessageDlg(AtReadPlace(LoadString(TextNoEnd)), mtError, TMsgDlgButtons{mbOK});
    return false;
  };
  if (Lines.empty()) return NotWhole();
  LoadReadUtilRec(R, Lines);
  std::string S;
  ReadStatement(R, S);
  S = TrimText(S);
  bool MainRead = false;
  for (;;) {
    if (R.ErrorFlag != 0) return false;
    R.LastStatement = S;
    if (!S.starts_with("with ")) return StopReading(R, ErrBlock, S) != 0;
    std::string Keyword = S.substr(5);
    LowerNoBlanks(Keyword);
    const int32_t Code = BlockKeywordCode(Keyword);
    // The end statement counts only if nothing follows it and a main section came before; a file
    // holding just "with end;" is refused.
    if (Code == bkEnd) return (ReadStoppedAtLastEnd(Lines, R) && MainRead) || NotWhole();
    // One main section: a second one would be dropped on saving.
    if (Code != bkMain || MainRead) return StopReading(R, ErrBlock, S) != 0;
    MainRead = true;
    for (;;) {
      ReadStatement(R, S);
      if (R.ErrorFlag != 0) return false;
      S = TrimText(S);
      // The next block statement stays in S, and the outer loop judges it without reading again.
      if (S.starts_with("with ")) break;
      R.LastStatement = S;
      std::string Key, Value;
      SplitStatement(S, Key, Value, R);
      if (R.ErrorFlag != 0) {
        ShowLineError(R);
        return false;
      }
      int32_t Err = 0;
      try {
        // The key is lowered and the value keeps its case: TaskName="Car" arrives as taskname and
        // "Car", still in quotes.
        Err = Assign(LowerText(TrimText(Key)), TrimText(Value));
      } catch (const EOptParamError& E) {
        LoggedMessageDlg(FormatText(LoadString(TextFileLine),
                                    {File.string(), std::to_string(R.LineIndex + 1), E.what()}) +
                             "\r\n" + S,
                         mtError, TMsgDlgButtons{mbOK});
        return false;
      }
      if (Err != 0) return StopReading(R, Err == 7 ? Err : ErrValue, S) != 0;
    }
  }
}

}  // namespace

bool ReadProjectMainFile(
    const fs::path& File,
    const std::function<int32_t(const std::string& Key, const std::string& Value)>& Assign) {
  // The reader has many early returns; wrapping it marks the file as whole or incomplete whichever
  // one was taken.
  const bool Whole = ReadMainFileLines(File, Assign);
  if (Whole)
    MarkReadWhole(File);
  else
    MarkReadIncomplete(File);
  return Whole;
}

// True means that the model opened. A missing .fin or .var file is no error and leaves Finish or
// Variables as they were.
bool LoadTaskState(const fs::path& TaskFolder, const std::string& T, TStrings& Log,
                   TFinishConditions& Finish, TVariableList& Variables, bool SilentVarCheck) {
  if (!OpenTaskModel(TaskFolder)) return false;
  {
    // The scope covers only the reading of the task's files, whose messages go to Log; the finish
    // conditions and variables are loaded under the program's own settings again.
    TProjectRunScope Scope(Log);
    ReadTaskFiles(TaskFolder, T);
  }
  std::error_code Ec;
  const fs::path Fin = TaskFolder / (T + ".fin");
  const fs::path Var = TaskFolder / (T + ".var");
  if (fs::exists(Fin, Ec)) Finish.LoadFromFile(Fin);
  if (fs::exists(Var, Ec)) {
    if (SilentVarCheck) Variables.SilentCheck = true;
    Variables.LoadFromFile(Var.string());
    if (SilentVarCheck) Variables.SilentCheck = false;
  }
  return true;
}

// Needs the task's model to be open, as its current values are what is written. Finish conditions
// and variables are saved even if the model's files fail.
bool SaveTaskState(const fs::path& TaskFolder, const std::string& T,
                   const TFinishConditions& Finish, const TVariableList& Variables) {
  bool Ok = SaveTaskFiles(TaskFolder, T);
  Ok = Finish.SaveToFile(TaskFolder / (T + ".fin")) && Ok;
  Ok = Variables.SaveToFile((TaskFolder / (T + ".var")).string()) && Ok;
  return Ok;
}

// A project without a hierarchy file is valid, and H then stays unchanged. Evaluated tells that
// the stored estimates still hold, so the flag asking for a new evaluation is cleared after
// loading. An exception ends in a message and false.
bool LoadProjectHierarchy(TnewAHPHierarchy& H, const std::filesystem::path& File, bool Evaluated) {
  std::error_code Ec;
  if (!std::filesystem::exists(File, Ec)) return true;
  try {
    const bool Read = H.LoadFromFile(File.string());
    if (Evaluated) H.SetNeedsEvaluation(false);
    return Read;
  } catch (const std::exception& E) {
    LoggedMessageDlg(E.what(), mtError, TMsgDlgButtons{mbOK});
    return false;
  }
}
