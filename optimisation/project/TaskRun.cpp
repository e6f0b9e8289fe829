#include "optimisation/project/TaskRun.h"

#include <system_error>

#include "elementbase/MessageLog.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "model/VXObject.h"
#include "multivariant/ResultFolders.h"
#include "sim/binding/IdentifierChanges.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimRun.h"
#include "sim/shell/ModelSession.h"
#include "sim/shell/SessionConfig.h"
#include "sim/solvers/ParFile.h"
#include "sim/solvers/StateFiles.h"
#include "sim/solvers/XvFile.h"
#include "sim/varmodel/VariableLists.h"

namespace fs = std::filesystem;

namespace {
constexpr int32_t TextNotOpened = 20399;
constexpr int32_t TextNoLibrary = 20404;
}  // namespace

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

bool EnsureTaskModel(const fs::path& TaskFolder, TStrings& Lines) {
  if (!IsModelFolder(TaskFolder)) {
    Lines.push_back(FormatText(LoadString(TextNoLibrary), {TaskFolder.string()}));
    return false;
  }
  if (TaskModelOpen(TaskFolder) || OpenTaskModel(TaskFolder)) return true;
  Lines.push_back(FormatText(LoadString(TextNotOpened), {TaskFolder.string()}));
  return false;
}

bool TaskModelOpen(const fs::path& TaskFolder) {
  if (MainObject.Model() == nullptr || CurrentModelName.empty()) return false;
  std::error_code Ec;
  return fs::equivalent(fs::path(ModelsFolder) / CurrentModelName, TaskFolder, Ec);
}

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

bool SetModelIdentifier(const std::string& Name, bool WithRoot, double Value) {
  TVXSimpleObject* M = MainObject.Model();
  return M != nullptr && M->SetIdentifierValue(Name, WithRoot, Value);
}

void ModelIdentifiersChanged() {
  MainObject.UpdateSubsystems();
  IdentifiersChanged();
}

std::string RootModelName() {
  TVXSimpleObject* M = MainObject.Model();
  return M != nullptr ? M->GetName() : std::string();
}

bool RecordResultsTo(const fs::path& ListFile, const fs::path& File) {
  std::error_code Ec;
  fs::copy_file(ListFile, File, fs::copy_options::overwrite_existing, Ec);
  if (Ec) {
    AddLogLine("The file cannot be copied: " + ListFile.string() + ": " + Ec.message());
    return false;
  }
  return LoadBatchVariableList(File);
}

void StopRecordingResults() { AutoSaveVariables = false; }

int32_t RunTaskModel() { return RunOpenModel(0); }

void RequestRunStop() { ServerStopRequested = true; }

std::string JoinedLines(const TStrings& Lines) {
  std::string S;
  for (size_t i = 0; i < Lines.size(); ++i) S += (i ? "\r\n" : "") + Lines[i];
  return S;
}
