#include "sim/varmodel/VariableLists.h"

#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/RunObservers.h"
#include "sim/errors/ErrorCodes.h"
#include "sim/solvers/RunLoop.h"
#include "sim/solvers/RunState.h"
#include "sim/variables/ResultLists.h"

std::string CommentPrefix;
std::string TemporaryFolder;
std::unique_ptr<TVariableList> ProgramVariableList;
bool AutoSaveVariables = false;
bool RecordVariableResults = true;

namespace {

constexpr int32_t TextListNotLoaded = 456;

// The recording of the program-wide list during one run or replay.
struct TRecording {
  bool Active = false;
  bool WriteFailed = false;
  bool SavedReactions = false;
};
TRecording Recording;
bool Installed = false;

bool StartRecording(int32_t Mode, bool) {
  Recording = TRecording{};
  if (Mode == RunModeForceTest || !AutoSaveVariables || !RecordVariableResults ||
      !ProgramVariableList)
    return true;
  TVariableList& L = *ProgramVariableList;
  L.OnGetSpeed = nullptr;
  Recording.SavedReactions = RunState.Reactions;
  if (L.NeedsReactions()) RunState.Reactions = true;
  if (!L.BeginRecording(!InBatchMode())) {
    RunState.Reactions = Recording.SavedReactions;
    return false;
  }
  Recording.Active = true;
  return true;
}

void WriteRow(double t) {
  if (!Recording.Active || Recording.WriteFailed || !ProgramVariableList) return;
  try {
    ProgramVariableList->WriteRecord(t);
  } catch (const EInOutError& E) {
    // The run stops at its next step with the failure as its code.
    Recording.WriteFailed = true;
    LoggedMessageDlg(E.what(), mtError, TMsgDlgButtons{mbOK});
    SetRunCode(RunCodeException);
  }
}

int32_t EndRecording(int32_t) {
  if (!Recording.Active) return 0;
  Recording.Active = false;
  RunState.Reactions = Recording.SavedReactions;
  if (!ProgramVariableList) return 0;
  try {
    ProgramVariableList->EndRecording();
  } catch (const EInOutError& E) {
    LoggedMessageDlg(E.what(), mtError, TMsgDlgButtons{mbOK});
    return RunCodeException;
  }
  return Recording.WriteFailed ? RunCodeException : 0;
}

}  // namespace

TVariableList& CreateProgramVariableList() {
  if (!ProgramVariableList) {
    ProgramVariableList = std::make_unique<TVariableList>();
    ProgramVariableList->SetListKind(lkRecording);
  }
  return *ProgramVariableList;
}

void InstallVariableListServices() {
  if (Installed) return;
  Installed = true;
  TVariableListHooks H;
  H.ModelOpen = [] { return MainObject.IsOpen(); };
  H.DefaultListFile = [] {
    return (std::filesystem::path(ModelsFolder) / CurrentModelName / (CurrentModelName + ".var"))
        .string();
  };
  SetVariableListHooks(std::move(H));
  AddRunObserver({StartRecording, WriteRow, EndRecording});
}

bool LoadBatchVariableList(const std::filesystem::path& File) {
  TVariableList& L = CreateProgramVariableList();
  L.SilentCheck = true;
  const bool Ok = L.LoadFromFile(File.string());
  L.SilentCheck = false;
  if (!Ok) {
    AutoSaveVariables = false;
    AddLogLine(FormatText(LoadString(TextListNotLoaded), {File.string()}));
    return false;
  }
  L.SetFileName(File.string());
  AutoSaveVariables = true;
  return true;
}
