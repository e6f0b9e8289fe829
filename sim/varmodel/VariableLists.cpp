#include "sim/varmodel/VariableLists.h"

#include <algorithm>

#include "elementbase/MessageLog.h"
#include "elementbase/ReadFileScope.h"
#include "elementbase/ReadUtil.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "model/ModelTime.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/RunObservers.h"
#include "sim/errors/ErrorCodes.h"
#include "sim/solvers/RunCodes.h"
#include "sim/solvers/RunLoop.h"
#include "sim/solvers/RunState.h"
#include "sim/variables/RailwayHooks.h"
#include "sim/variables/ResultLists.h"

std::string CommentPrefix;
std::string TemporaryFolder;
std::unique_ptr<TVariableList> ProgramVariableList;
bool RecordVariableResults = true;

namespace {

constexpr int32_t TextListNotLoaded = 456;
constexpr int32_t TextAtTime = 90987;
constexpr int32_t TextVariable = 90992;

// The recording of the program-wide list during one run or replay.
struct TRecording {
  bool Active = false;
  bool WriteFailed = false;
  bool SavedReactions = false;
};
TRecording Recording;
bool Installed = false;
int32_t BatchDeleted = 0;

// The speed answer of a railway model: its vehicle's speed.
double VehicleSpeedAnswer() {
  double Speed = 0;
  RailVehicleSpeed(Speed);
  return Speed;
}

bool StartRecording(int32_t Mode, bool) {
  Recording = TRecording{};
  if (ProgramVariableList) ProgramVariableList->OnGetSpeed = nullptr;
  if (Mode == RunModeForceTest || !AutoSaveVariables || !RecordVariableResults ||
      !ProgramVariableList)
    return true;
  TVariableList& L = *ProgramVariableList;
  // A railway vehicle's speed turns the recorded times into the path: every
  // variable of the list takes it as its path scale (the railway start has
  // set the vehicle's speed before this observer).
  if (double Speed = 0; RailVehicleSpeed(Speed)) {
    L.OnGetSpeed = VehicleSpeedAnswer;
    L.UpdateSpeed();
  }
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
    // A value that the results cannot hold ends the run before its row.
    if (const std::string Refused = ProgramVariableList->WriteRecord(t); !Refused.empty())
      SetRunCodeNotFinite(
          FormatText(LoadString(TextAtTime),
                     {RunValueText(t), FormatText(LoadString(TextVariable), {Refused})}));
  } catch (const EInOutError& E) {
    // The run stops at its next step with the failure as its code.
    Recording.WriteFailed = true;
    LoggedMessageDlg(E.what(), mtError, TMsgDlgButtons{mbOK});
    SetRunCode(RunCodeException);
  }
}

// A paused run's rows are on disk while the pause window is open: other
// programs and the user's copies read them then.
void PauseRecording(bool Paused) {
  if (Paused && Recording.Active && !Recording.WriteFailed && ProgramVariableList)
    ProgramVariableList->FlushRecording();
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

void AttachVariableHandlers(TCustomVariable& V) {
  V.OnGetCurrentPoint = [](TVariableInfo* I, double& X, double& Y) {
    X = ModelTime;
    Y = I != nullptr ? GetVariableValue(*I) : 0.0;
  };
  V.OnCloneInfo = [](TVariableInfo* I, TVariableInfo*& NewInfo, int32_t Index) {
    NewInfo = nullptr;
    if (I == nullptr) return;
    NewInfo = new TVariableInfo;
    NewInfo->AssignFrom(*I, Index);
  };
  V.OnSetAbscissaName = [](TVariableInfo* I, const std::string& Name) {
    if (I != nullptr) I->AbscissaName = Name;
  };
  V.OnIntervalChange = [](TVariableInfo* I, TCustomVariable& From) {
    if (I == nullptr) return;
    I->IntervalUsed = From.UseInterval;
    I->IntervalMin = From.IntervalMin;
    I->IntervalMax = From.IntervalMax;
  };
  V.OnIsGroup = [](TVariableInfo* I, bool& Result) { Result = I != nullptr && I->FromFile; };
  V.OnGetUsage = [](TVariableInfo* I, uint8_t& Usage) {
    Usage = I != nullptr ? I->GetUsageFlags() : 2;
  };
  V.OnGetComment = [](TVariableInfo* I, std::string& S) { S = I != nullptr ? I->Comment : ""; };
  V.OnGetName = [](TVariableInfo* I, std::string& S) { S = I != nullptr ? I->Name : ""; };
  V.OnGetGroupCount = [](TVariableInfo* I, int32_t& Count) {
    Count = I != nullptr ? static_cast<int32_t>(I->FileNames.size()) : 0;
  };
  V.OnGetValues = [](TVariableInfo* I, TSingleArray& X, TSingleArray& Y) {
    if (I != nullptr) I->ReadResultValues(X, Y);
  };
  V.OnWriteData = [](TVariableInfo* I, TStrings& Strings, int32_t Indent) {
    if (I != nullptr) SaveVariableText(*I, Strings, Indent);
  };
}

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
  H.AttachHandlers = AttachVariableHandlers;
  // A list file of a railway model names the vehicle's speed after "var".
  H.RailwaySpeed = RailVehicleSpeed;
  SetVariableListHooks(std::move(H));
  AddRunObserver(
      {StartRecording, WriteRow, EndRecording, PauseRecording, [] { return Recording.Active; }});
}

bool LoadBatchVariableList(const std::filesystem::path& File) {
  TVariableList& L = CreateProgramVariableList();
  // In a batch run the check asks nothing: every variable that does not fit
  // the model is deleted with its line in the log.
  L.SilentCheck = !InBatchMode();
  // The reader's messages name the file and the line. The writer ends a
  // list with "with end;": a list cut short would read its last variable
  // with the keys it kept (a variable cut before its "type=" is read as a
  // coordinate and records another quantity under its name).
  const TReadFileScope Reading(File);
  TStrings Lines;
  // (A file without text is refused below as a list of no variable.)
  const bool Text = LoadTextFile(File, &Lines) &&
                    std::any_of(Lines.begin(), Lines.end(),
                                [](const std::string& S) { return !TrimText(S).empty(); });
  bool Ok = !Text || EndsWithEndStatement(Lines) || ShowMissingEndStatement(File, Lines);
  Ok = Ok && L.LoadFromFile(File.string());
  L.SilentCheck = false;
  BatchDeleted = L.DeletedOnLoad;
  // A file that holds no variable (empty, a header alone, one word) is no
  // list to record: the run would record nothing and look done.
  if (Ok && L.Count() == 0 && L.DeletedOnLoad == 0) Ok = false;
  if (!Ok) {
    AutoSaveVariables = false;
    AddLogLine(FormatText(LoadString(TextListNotLoaded), {File.string()}));
    return false;
  }
  L.SetFileName(File.string());
  AutoSaveVariables = true;
  return true;
}

int32_t BatchVariablesDeleted() { return BatchDeleted; }
