/*
 * Carries out a designed experiment on a task's model and fits a second-order surface to its
 * criterion. Opening a project restores its settings and the count of points already computed. Run
 * then continues from that count: it puts the task's files back, sets the point's parameter
 * values, runs the model and records the run under the point's number. EvaluateKeyPoints replays
 * those recordings to obtain the variables of the criterion, and ComputeApproximation collects one
 * value per point from the hierarchy and derives the stationary point and the maxima. The number
 * of design points follows from the number of parameters, so approximation and hierarchy are
 * resized whenever that may have changed.
 */
#include "optimisation/project/PreliminaryAnalysis.h"

#include <cmath>
#include <system_error>

#include "elementbase/MessageLog.h"
#include "foundation/LangTable.h"
#include "model/PathCoordinate.h"
#include "multivariant/ConditionItems.h"
#include "multivariant/ConditionList.h"
#include "optimisation/project/TaskRun.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "railway/RailwayRun.h"
#include "sim/binding/IdentifierChanges.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/Playback.h"
#include "sim/solvers/ParFile.h"
#include "sim/solvers/RunLoop.h"
#include "sim/varmodel/VariableLists.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t TextSeparatorPreliminaryAnalysis = 20009;
constexpr int32_t TextExperiment = 20011;
constexpr int32_t TextComputed = 20014;
constexpr int32_t TextRunFailed = 20015;
constexpr int32_t TextStoppedPreliminaryAnalysis = 20016;
constexpr int32_t TextProgress = 20024;
constexpr int32_t TextRunEnded = 20337;
constexpr int32_t TextStartedPreliminaryAnalysis = 20340;
constexpr int32_t TextNoParametersPreliminaryAnalysis = 20401;
constexpr int32_t TextNoTaskPreliminaryAnalysis = 20402;
constexpr int32_t TextRecoveryNotWritten = 20403;
constexpr int32_t TextTwoParametersPreliminaryAnalysis = 20436;

// Drops one trailing separator, so that "work/demo/" becomes "work/demo" and ProjectName gets
// "demo" from the last path element instead of an empty name. A lone "/" is kept.
std::string TrimFolderPreliminaryAnalysis(const fs::path& F) {
  std::string S = TrimText(F.string());
  if (S.size() > 1 && (S.back() == '/' || S.back() == '\\')) S.pop_back();
  return S;
}

}  // namespace

// Gives the hierarchy one group whose alternatives are the design points. Both callbacks look
// things up through this object when they are called, so they see the list that
// BuildCriterionVariables puts in place later. They also hold its address, which therefore must
// not change.
TPreliminaryAnalysisProject::TPreliminaryAnalysisProject() {
  Variables.SetListKind(lkRecording);
  Variables.SilentCheck = true;
  CriterionVariables = std::make_unique<TVariableList>();
  CriterionVariables->SetListKind(lkRecording);
  CriterionVariables->SilentCheck = true;
  Approximation = std::make_unique<TOCAPApproximation>();
  Hierarchy.GroupNames = {"Default"};
  Hierarchy.SetGroupCount(1);
  Hierarchy.SetGroupSize(0, PointCount());
  Hierarchy.OnGetGroupVariables = [this](int32_t) { return CriterionVariables.get(); };
  Hierarchy.OnGetResultFile = [this](int32_t, int32_t K, int32_t) { return KeyPointResultFile(K); };
  Hierarchy.ManualEstimationAllowed = false;
}

// The run scope goes first because it points the message log at RunMessages, a member about to be
// destroyed. The pointer to the finish conditions is cleared only if it is this project's own, so
// another owner's setting survives.
TPreliminaryAnalysisProject::~TPreliminaryAnalysisProject() {
  FRunScope.reset();
  if (ActiveFinishConditions == &FinishConditions) ActiveFinishConditions = nullptr;
  ReleaseProgramVariableList();
}

// Clearing Folder is what protects the files on disk after a failed opening: SaveProject refuses
// to write without a folder.
void TPreliminaryAnalysisProject::Reset() {
  Folder.clear();
  TaskName.clear();
  Comments.clear();
  CommentsRead = TCommentsRead();
  Parameters.Clear();
  UseHierarchy = true;
  ComputedCount = CurrentPoint = 0;
  ApproximationReady = false;
  Protocol.SetFileName({});
}

void TPreliminaryAnalysisProject::SetProjectFolder(const fs::path& AFolder) {
  Folder = TrimFolderPreliminaryAnalysis(AFolder);
  Protocol.SetFileName(Folder / "protocol.opt");
}

std::string TPreliminaryAnalysisProject::ProjectName() const {
  return Folder.empty() ? std::string() : Folder.filename().string();
}

// Corner points, two axis points per parameter and one centre: one parameter gives 2 + 2 + 1 = 5
// points, two give 4 + 4 + 1 = 9. With no parameter the formula still gives 2, which is why
// CheckProject tests the parameter count itself.
int32_t TPreliminaryAnalysisProject::PointCount() const {
  const int32_t N = ParameterCount();
  return (1 << N) + 2 * N + 1;
}

std::string TPreliminaryAnalysisProject::ProgressText() const {
  return LoadString(TextProgress) + " " + std::to_string(ComputedCount) + "/" +
         std::to_string(PointCount());
}

// Collects the reasons instead of stopping at the first, so the user sees them together. Lines is
// appended to, not cleared.
bool TPreliminaryAnalysisProject::CheckProject(TStrings& Lines) const {
  bool Ok = true;
  if (!HasTask()) {
    Lines.push_back(LoadString(TextNoTaskPreliminaryAnalysis));
    Ok = false;
  }
  if (ParameterCount() == 0) {
    Lines.push_back(LoadString(TextNoParametersPreliminaryAnalysis));
    Ok = false;
  }
  if (ParameterCount() > 2) {
    Lines.push_back(LoadString(TextTwoParametersPreliminaryAnalysis));
    Ok = false;
  }
  return Ok;
}

// The keys written here must stay among those ReadMainFile accepts, since an unknown key makes it
// refuse the whole file.
void TPreliminaryAnalysisProject::WriteMainSection(TStrings& Lines) const {
  Lines.push_back("with main;");
  Lines.push_back("  taskname=\"" + TaskName + "\";");
  Lines.push_back(std::string("  useahp=") + (UseHierarchy ? "true;" : "false;"));
  Parameters.WritePreParameterLines(Lines, 2);
  Lines.push_back("with end;");
}

bool TPreliminaryAnalysisProject::ReadMainFile(const fs::path& File) {
  // The callback answers 0 for an accepted key and 7 for an unknown one; the reader passes 7 on
  // unchanged and turns other non-zero codes into its value error. Keys arrive in lower case.
  return ReadProjectMainFile(File, [this](const std::string& Key, const std::string& Value) {
    int32_t Err = 0;
    if (Key == "taskname")
      TaskName = UnquotedValue(Value);
    else if (Key == "useahp")
      UseHierarchy = ReadBool(Value, Err);
    else if (Key == "optparam")
      Parameters.ReadParameterText(Value);
    else
      return 7;
    return Err;
  });
}

// A folder without prelim.opt is refused before Reset, so the project in memory stays as it was. A
// later failure in the hierarchy or the main file leaves it empty.
bool TPreliminaryAnalysisProject::OpenProject(const fs::path& AFolder) {
  std::error_code Ec;
  const fs::path F = TrimFolderPreliminaryAnalysis(AFolder);
  if (!fs::exists(F / "prelim.opt", Ec)) return false;
  Reset();
  SetProjectFolder(F);
  LoadProjectComments(Folder / "comments.opt", Comments, CommentsRead);
  bool Ok = LoadProjectHierarchy(Hierarchy, Folder / "prelim.ahp", true);
  Ok = Ok && ReadMainFile(Folder / "prelim.opt");
  if (!Ok) {
    Reset();
    return false;
  }
  // The steps from here on need the main file to be read already: the parameter count fixes the
  // size of the approximation and the number of alternatives in the group.
  LoadRecovery();
  Approximation->SetParameterCount(ParameterCount());
  Hierarchy.GroupNames = {"Default"};
  Hierarchy.SetGroupCount(1);
  Hierarchy.SetGroupSize(0, PointCount());
  if (!HasTask()) return true;
  // The last argument is false so that the variable list keeps the silent checking set in the
  // constructor; with true, it would be switched off after loading.
  return LoadTaskState(TaskFolder(), TaskName, RunMessages, FinishConditions, Variables, false);
}

bool TPreliminaryAnalysisProject::SaveProject() {
  if (Folder.empty()) return false;
  bool Ok = SaveProjectComments(Comments, Folder / "comments.opt", CommentsRead);
  TStrings Lines;
  WriteMainSection(Lines);
  // The call stands before "&& Ok" so that a file is still written after an earlier one failed.
  Ok = StoreLinesCrLf(Lines, Folder / "prelim.opt") && Ok;
  // The hierarchy reports a failed save by an exception; turning it into a log line and a false
  // result lets the task's files still be saved.
  try {
    Hierarchy.SaveToFile((Folder / "prelim.ahp").string());
  } catch (const std::exception& E) {
    AddLogLine(E.what());
    Ok = false;
  }
  // The task's files are written from the open model's values, so they are saved only while that
  // model is this task's.
  if (HasTask() && TaskModelOpen(TaskFolder())) {
    Ok = SaveTaskState(TaskFolder(), TaskName, FinishConditions, Variables) && Ok;
  }
  return Ok;
}

// Starting clears the messages and then redirects the log to them; ending restores the log before
// clearing them. Whatever is to be kept from RunMessages must reach the protocol before the run is
// ended here.
void TPreliminaryAnalysisProject::SetRunning(bool On) {
  Running = On;
  SetStopRequest(false);
  if (On) {
    RunMessages.clear();
    FRunScope = std::make_unique<TProjectRunScope>(RunMessages);
  } else {
    FRunScope.reset();
    RunMessages.clear();
  }
  if (OnProgress) OnProgress();
}

// A request also signals the model run in progress. Withdrawing it resets only this project's
// flag.
void TPreliminaryAnalysisProject::SetStopRequest(bool On) {
  if (On) RequestRunStop();
  StopRequested = On;
}

// Both counters move together: the next point to run is the number of points done, as the points
// are computed in order from 0.
void TPreliminaryAnalysisProject::PointDone() {
  ++CurrentPoint;
  ++ComputedCount;
}

// A failed write goes to the protocol with its reason, and the run may go on. Reopening the
// project would then resume from the last count that was written.
bool TPreliminaryAnalysisProject::SaveRecovery() {
  std::string Why;
  if (AtomicWriteFile(Folder / "recovery.dat", std::to_string(ComputedCount) + "\r\n", &Why))
    return true;
  Protocol.Add(
      FormatText(LoadString(TextRecoveryNotWritten), {(Folder / "recovery.dat").string(), Why}));
  return false;
}

// Without a file, or with an empty, unreadable or negative number in it, the count is 0 and the
// design starts afresh. A count of 4 makes point 4, the fifth, the next one.
void TPreliminaryAnalysisProject::LoadRecovery() {
  if (Folder.empty()) return;
  ComputedCount = 0;
  TStrings Lines;
  if (LoadTextFile(Folder / "recovery.dat", &Lines) && !Lines.empty()) {
    int32_t Err = 0;
    const std::string S = TrimText(Lines[0]);
    const int32_t N = ReadInt(S, Err);
    if (Err == 0 && !S.empty() && N >= 0) ComputedCount = N;
  }
  CurrentPoint = ComputedCount;
}

void TPreliminaryAnalysisProject::DeleteRecovery() {
  std::error_code Ec;
  fs::remove(Folder / "recovery.dat", Ec);
}

// Maps the coded range onto the parameter's range. With centre 10 and half-range 2, X = 0 gives
// 10, X = CodedBound gives 12 and X = -CodedBound gives 8.
double TPreliminaryAnalysisProject::FromCodedValue(int32_t J, double X) const {
  const TPreOptimumParameter& P = Parameters.Parameter(J);
  return P.Center() + P.HalfRange() * X / Approximation->CodedBound();
}

// The inverse of FromCodedValue: with centre 10 and half-range 2, 12 gives CodedBound again. The
// half-range must not be zero.
double TPreliminaryAnalysisProject::ToCodedValue(int32_t J, double Value) const {
  const TPreOptimumParameter& P = Parameters.Parameter(J);
  return (Value - P.Center()) * Approximation->CodedBound() / P.HalfRange();
}

// Matches the approximation to the current parameter count first, because the design points depend
// on it; this is why the method is not const. K must be below PointCount.
double TPreliminaryAnalysisProject::DesignValue(int32_t K, int32_t J) {
  if (Approximation->ParameterCount() != ParameterCount())
    Approximation->SetParameterCount(ParameterCount());
  return FromCodedValue(J, Approximation->DesignPoint(K)[size_t(J)]);
}

bool TPreliminaryAnalysisProject::Run() {
  TStrings Problems;
  if (!CheckProject(Problems)) {
    LoggedMessageDlg(JoinedLines(Problems), mtError, TMsgDlgButtons{mbOK});
    return false;
  }
  if (!EnsureTaskModel(TaskFolder(), Problems)) {
    LoggedMessageDlg(JoinedLines(Problems), mtError, TMsgDlgButtons{mbOK});
    return false;
  }
  Approximation->SetParameterCount(ParameterCount());
  Hierarchy.SetGroupSize(0, PointCount());
  SetRunning(true);
  Protocol.AddDateTime();
  Protocol.Add(LoadString(TextStartedPreliminaryAnalysis));
  bool Ok = true;
  std::error_code Ec;
  while (!AllComputed() && !StopRequested) {
    ProcessMessages();
    const int32_t K = CurrentPoint;
    // Each point starts from the task's saved files, so values set for the previous point do not
    // carry over. Finish conditions are read again too, which replaces unsaved changes to them in
    // memory.
    ReadTaskFiles(TaskFolder(), TaskName);
    if (fs::exists(TaskFile(".fin"), Ec)) FinishConditions.LoadFromFile(TaskFile(".fin"));
    ActiveFinishConditions = &FinishConditions;
    std::string Text;
    for (int32_t j = 0; j < ParameterCount(); ++j) {
      const TPreOptimumParameter& P = Parameters.Parameter(j);
      const double V = DesignValue(K, j);
      auto Set = [&](const std::string& Name) {
        SetModelIdentifier(Name, false, V);
        Text += "  " + Name + " = " + OptNumberText(V) + "\r\n";
      };
      Set(P.Name);
      // Linked identifiers get the same value as the parameter and are listed in the protocol text
      // as well.
      for (const std::string& A : P.AlsoSet) Set(A);
    }
    // Called once, after the point's last value is set, so that dependent parts of the model are
    // updated from the complete set.
    ModelIdentifiersChanged();
    const std::string Stem = std::to_string(K);
    // Starts from a blank recording, so nothing remains from an earlier run. The stem is the
    // point's number, under which EvaluateKeyPoints looks for the files: point 3 is read back from
    // 3.xvp and 3.xva.
    RunRecording = TRunRecording{};
    RunRecording.On = true;
    RunRecording.Folder = TaskFolder().string();
    RunRecording.Name = Stem;
    RunRecording.Step = 0.01;
    RunRecording.WriteParameters = [](const std::string& Path) {
      return MainObject.Model() && SaveParameterFile(Path, *MainObject.Model(), false) == 0;
    };
    // The user's own variables go to 3.tgr for point 3, apart from the criterion's 3_ahp.tgr. With
    // an empty list, result recording is switched off explicitly.
    if (Variables.Count() > 0)
      RecordResultsTo(TaskFile(".var"), TaskFolder() / (Stem + ".tgr"));
    else
      StopRecordingResults();
    Protocol.Add(LoadString(TextSeparatorPreliminaryAnalysis));
    Protocol.AddTime();
    Protocol.Add(LoadString(TextExperiment));
    if (Text.ends_with("\r\n")) Text.resize(Text.size() - 2);
    Protocol.Add(Text);
    // A railway vehicle that cannot run stops the run before the point,
    // which stays to be computed.
    const std::string Refusal = IsRailwayModel ? RailwayRunRefusal() : std::string();
    if (!Refusal.empty()) {
      RunRecording = TRunRecording{};
      StopRecordingResults();
      Protocol.Add("");
      Protocol.Add(Refusal);
      StopRequested = true;
      Ok = false;
      break;
    }
    const int32_t Code = RunTaskModel();
    RunRecording = TRunRecording{};
    StopRecordingResults();
    Protocol.AddTime();
    // Tested before the code, so a run the user stopped is not reported as failed and does not
    // make Run return false. The point is not counted and is run again next time.
    if (StopRequested) {
      Protocol.Add(LoadString(TextStoppedPreliminaryAnalysis));
      break;
    }
    if (Code != 0) {
      // A failed point is not counted: the next run tries it again, and no
      // surface is fitted over it.
      Protocol.Add(
          FormatText(LoadString(TextRunFailed), {std::to_string(Code), JoinedLines(RunMessages)}));
      Ok = false;
      break;
    }
    Protocol.Add(LoadString(TextComputed) +
                 (RunMessages.empty() ? std::string() : "\r\n" + JoinedLines(RunMessages)));
    // Emptied for each point, so that the next entry in the protocol holds only its own messages.
    RunMessages.clear();
    // The count must go up before SaveRecovery, which writes it to disk.
    PointDone();
    ApproximationReady = false;
    SaveRecovery();
    if (OnProgress) OnProgress();
  }
  Protocol.Add(LoadString(TextSeparatorPreliminaryAnalysis));
  Protocol.Add("");
  Protocol.Add(LoadString(TextRunEnded));
  Protocol.Add("");
  // Each way out of the loop comes through here, so the global pointer is released and the message
  // log restored after a stop or a failure too.
  if (ActiveFinishConditions == &FinishConditions) ActiveFinishConditions = nullptr;
  SetRunning(false);
  if (AllComputed())
    LoggedMessageDlg(LoadString(TextRunEnded), mtInformation, TMsgDlgButtons{mbOK});
  return Ok;
}

// Deletes by extension, so files of these kinds in the task folder go whatever their names;
// subfolders are not entered. The counters return to the first point, while recovery.dat is left
// to DeleteRecovery.
void TPreliminaryAnalysisProject::ClearResults() {
  std::error_code Ec;
  for (const char* Ext : {".igr", ".sgr", ".tgr", ".xva", ".xvp", ".xvr"})
    for (const auto& E : fs::directory_iterator(TaskFolder(), Ec))
      if (E.is_regular_file(Ec) && E.path().extension() == Ext) fs::remove(E.path(), Ec);
  CurrentPoint = ComputedCount = 0;
  ApproximationReady = false;
}

std::string TPreliminaryAnalysisProject::KeyPointResultFile(int32_t K) const {
  return (TaskFolder() / (std::to_string(K) + "_ahp.tgr")).string();
}

// The hierarchy may hand back no list, in which case an empty one is put in its place: other
// methods use the pointer without a test. Kind and silent checking are set again because the list
// may be a new object.
void TPreliminaryAnalysisProject::BuildCriterionVariables() {
  Hierarchy.BuildCriterionVariableList(CriterionVariables);
  if (!CriterionVariables) CriterionVariables = std::make_unique<TVariableList>();
  CriterionVariables->SetListKind(lkRecording);
  CriterionVariables->SilentCheck = true;
}

void TPreliminaryAnalysisProject::EvaluateKeyPoints() {
  if (!TaskModelOpen(TaskFolder()) && !OpenTaskModel(TaskFolder())) return;
  BuildCriterionVariables();
  TStrings Log;
  // Messages of the replays go to a local log that ends with this method, and the former log is
  // restored on leaving.
  TProjectRunScope Scope(Log);
  std::error_code Ec;
  for (int32_t K = 0; K < PointCount(); ++K) {
    const fs::path E = TaskFolder() / std::to_string(K);
    // The replay needs the parameter values of the recorded run, so these are read back before the
    // motion is played.
    if (MainObject.Model() && fs::exists(E.string() + ".xvp", Ec)) {
      ReadParameterFile(E.string() + ".xvp", *MainObject.Model());
      ModelIdentifiersChanged();
    }
    const bool Record = CriterionVariables->Count() > 0;
    if (Record) {
      // The result file first receives the variable list and is then loaded as the list to record
      // by, so the replay fills the same file.
      CriterionVariables->SaveToFile(KeyPointResultFile(K));
      if (!LoadBatchVariableList(KeyPointResultFile(K))) StopRecordingResults();
    } else {
      StopRecordingResults();
    }
    PlayXvaFile(E.string() + ".xva", true);
    StopRecordingResults();
    if (OnProgress) OnProgress();
  }
  // New results make earlier estimates stale: with the hierarchy in use, CriterionReady says no
  // until this flag is cleared.
  Hierarchy.SetNeedsEvaluation(true);
  ApproximationReady = false;
}

// Either form of a result counts: point 3 needs 3_ahp.tgr or 3_ahp.sgr. One point without both is
// enough for false.
bool TPreliminaryAnalysisProject::KeyPointResultsExist() const {
  std::error_code Ec;
  for (int32_t K = 0; K < PointCount(); ++K) {
    const fs::path T = KeyPointResultFile(K);
    fs::path S = T;
    S.replace_extension(".sgr");
    if (!fs::exists(T, Ec) && !fs::exists(S, Ec)) return false;
  }
  return true;
}

bool TPreliminaryAnalysisProject::CriterionReady() const {
  return !UseHierarchy || (!Hierarchy.NeedsEvaluation() && KeyPointResultsExist());
}

// Takes the first expert's estimates for the root criterion, the index being the design point.
// Without an expert, a root or an opinion the values stay 0, as do those of points beyond the end
// of the estimates.
void TPreliminaryAnalysisProject::CollectCriterionValues() {
  BuildCriterionVariables();
  Hierarchy.SetGroupSize(0, PointCount());
  Hierarchy.Evaluate();
  CriterionValues.assign(size_t(PointCount()), 0.0);
  if (Hierarchy.ExpertCount() == 0 || Hierarchy.Root() == nullptr) return;
  const auto* O = Hierarchy.Experts(0)->FindCriterionOpinion(Hierarchy.Root()->Name());
  if (O == nullptr) return;
  for (size_t k = 0; k < CriterionValues.size() && k < O->Estimates.size(); ++k)
    CriterionValues[k] = double(O->Estimates[k]);
}

// Keeps its result until a run, a replay or a reset clears ApproximationReady; a change made
// elsewhere must clear it to take effect. After false, the stationary point and the maxima still
// hold what they held before.
bool TPreliminaryAnalysisProject::ComputeApproximation() {
  if (ApproximationReady) return true;
  Approximation->SetParameterCount(ParameterCount());
  CollectCriterionValues();
  Approximation->SetValues(CriterionValues);
  if (!Approximation->Validate()) {
    ApproximationReady = false;
    return false;
  }
  StationaryCoded.clear();
  StationaryValues.clear();
  // Without a stationary point StationaryValues stays empty, so test its size before indexing.
  if (Approximation->StationaryPoint(StationaryCoded))
    for (int32_t j = 0; j < ParameterCount(); ++j)
      StationaryValues.push_back(FromCodedValue(j, StationaryCoded[size_t(j)]));
  Approximation->FindMaxima(MaximaCoded);
  MaximaValues.clear();
  for (const TRealArray& M : MaximaCoded) {
    TRealArray V;
    for (int32_t j = 0; j < ParameterCount(); ++j) V.push_back(FromCodedValue(j, M[size_t(j)]));
    MaximaValues.push_back(V);
  }
  ApproximationReady = true;
  return true;
}
