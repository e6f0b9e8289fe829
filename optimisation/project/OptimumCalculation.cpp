/*
 * Runs an optimisation project: it loads and saves the project's files, checks that a search can
 * start and drives the chosen method. Start hands the method Evaluate as its callback; each call
 * sets a point's values in the task model, runs it and turns the results into one criterion value,
 * through the hierarchy or through the model library's estimation function. FRunResultFile links
 * these steps: PrepareRecording sets it before the run, and the scoring reads that file
 * afterwards. Stop sets StopRequested, which Evaluate tests between its steps.
 */
#include "optimisation/project/OptimumCalculation.h"

#include <cmath>
#include <system_error>

#include "analysis/statistics/Functionals.h"
#include "elementbase/MessageLog.h"
#include "foundation/LangTable.h"
#include "modellib/CommonData.h"
#include "multivariant/ComplexConditionItems.h"
#include "multivariant/ConditionItems.h"
#include "multivariant/ConditionList.h"
#include "optimisation/project/TaskRun.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/ModelProcs.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/solvers/RunLoop.h"
#include "sim/variables/ResultLists.h"

namespace fs = std::filesystem;

// StopOptimizationService passes the model library's stop request to this project; while it is
// null the request is ignored.
TOptimumCalculation* OptimumProject = nullptr;

namespace {

// Numbers for LoadString. Texts that go through FormatText take arguments, so the arguments at
// each use must fit the text in number and order.
constexpr int32_t TextStarted = 20314;
constexpr int32_t TextPointEvaluated = 20315;
constexpr int32_t TextParameterValues = 20316;
constexpr int32_t TextParameterNotSet = 20317;
constexpr int32_t TextRunCode = 20318;
constexpr int32_t TextSeparator = 20319;
constexpr int32_t TextCriterion = 20322;
constexpr int32_t TextEvaluations = 20323;
constexpr int32_t TextBestPoint = 20324;
constexpr int32_t TextEstimationFailed = 20325;
constexpr int32_t TextLibraryMessage = 20326;
constexpr int32_t TextStopped = 20327;
constexpr int32_t TextResultFile = 20328;
constexpr int32_t TextCannotEstimate = 20329;
constexpr int32_t TextNoParameters = 20401;
constexpr int32_t TextNoTask = 20402;
constexpr int32_t TextTwoParameters = 20436;
constexpr int32_t TextComplexNeedsBounds = 20471;
constexpr int32_t TextFunctionalNotLoaded = 20472;
constexpr int32_t TextConstantScale = 20473;
constexpr int32_t TextTrialLimit = 20474;
constexpr int32_t TextEndChecked = 20475;
constexpr int32_t TextEndAtLimit = 20476;
constexpr int32_t TextIterationLimit = 20477;
constexpr int32_t TextRestartLimit = 20478;
constexpr int32_t TextEndUnconfirmed = 20479;
constexpr int32_t TextNoValidValue = 20491;

using TEstimationFuncCalc = void (*)(int32_t Mode, int32_t Count, ConditionModRec* Records,
                                     int32_t* OK, double* Value, char** Message);

std::string BoolText(bool B) { return B ? "true;" : "false;"; }

// A separator at the end would make filename() empty, and ProjectName with it: "work/p1/" has to
// become "work/p1" to give "p1". A lone "/" is kept.
std::string TrimFolder(const fs::path& Folder) {
  std::string S = TrimText(Folder.string());
  if (S.size() > 1 && (S.back() == '/' || S.back() == '\\')) S.pop_back();
  return S;
}

// The model library's stop request.
extern "C" void StopOptimizationService() {
  if (OptimumProject != nullptr) OptimumProject->StopFromModel();
}

}  // namespace

TOptimumCalculation::TOptimumCalculation() {
  Template.SetItemKind(1);
  Variables.SetListKind(lkRecording);
  Hierarchy.VariablesFromGroupLists = false;
  Hierarchy.ManualEstimationAllowed = false;
  // These callbacks hold the address of this object, so the hierarchy must not call them once the
  // object is gone or has moved.
  Hierarchy.OnGetGroupVariables = [this](int32_t G) { return VariableListOfGroup(G); };
  Hierarchy.OnGetResultFile = [this](int32_t G, int32_t A, int32_t E) {
    return ResultFileName(G, A, E);
  };
  PrepareHierarchy();
}

// The two globals are cleared only if they still point into this object; another project may have
// taken them over in the meantime.
TOptimumCalculation::~TOptimumCalculation() {
  if (OptimumProject == this) OptimumProject = nullptr;
  if (ActiveFinishConditions == &FinishConditions) ActiveFinishConditions = nullptr;
  ReleaseProgramVariableList();
}

// OpenProject calls this before it reads, so a setting that optimum.opt does not contain ends up
// with the value given here.
void TOptimumCalculation::Reset() {
  ProjectFolder.clear();
  TaskName.clear();
  Comments.clear();
  CommentsRead = TCommentsRead();
  Parameters.Clear();
  Template.Clear();
  EndStdDev = 0.01f;
  HJUseStdDev = false;
  NMUseParCoin = CUseParCoin = true;
  RewriteResultFile = true;
  ResultFileCount = 0;
  Protocol.SetFileName({});
  PrepareHierarchy();
}

void TOptimumCalculation::SetProjectFolder(const fs::path& Folder) {
  ProjectFolder = TrimFolder(Folder);
  Protocol.SetFileName(ProjectFolder / "protocol.opt");
}

std::string TOptimumCalculation::ProjectName() const {
  return ProjectFolder.empty() ? std::string() : ProjectFolder.filename().string();
}

// A search scores one point at a time, so a project with a task gets one group with one
// alternative. Evaluate relies on this when it takes Estimates[0] of the root as the criterion
// value.
void TOptimumCalculation::PrepareHierarchy() {
  // The criteria may be restricted to the values of the project's external
  // conditions: the hierarchy knows the template.
  Hierarchy.Template = &Template;
  if (HasTask()) {
    Hierarchy.GroupNames = {"Default"};
    Hierarchy.SetGroupCount(1);
    Hierarchy.SetGroupSize(0, 1);
  } else {
    Hierarchy.GroupNames.clear();
    Hierarchy.SetGroupCount(0);
  }
}

// The keys must be spelt as ReadMainFile compares them.
void TOptimumCalculation::WriteMainSection(TStrings& Strings) const {
  Strings.push_back("with main;");
  Strings.push_back("  taskname=\"" + TaskName + "\";");
  Strings.push_back("  endstddev=" + OptNumberText(double(EndStdDev)) + ";");
  Strings.push_back("  hjusestddev=" + BoolText(HJUseStdDev));
  Strings.push_back("  fnmuseparcoin=" + BoolText(NMUseParCoin));
  Strings.push_back("  fcuseparcoin=" + BoolText(CUseParCoin));
  Strings.push_back("  frewriteautosavedfile=" + BoolText(RewriteResultFile));
  Parameters.WriteParameterLines(Strings, 2);
  Strings.push_back("with end;");
}

// The callback returns an error code for each key, 0 for success. A malformed "optparam" does not
// set Err but leaves the callback as an EOptParamError.
bool TOptimumCalculation::ReadMainFile(const fs::path& File) {
  return ReadProjectMainFile(File, [this](const std::string& Key, const std::string& Value) {
    int32_t Err = 0;
    if (Key == "taskname") {
      TaskName = UnquotedValue(Value);
    } else if (Key == "endstddev") {
      const double X = ReadFloat(Value, Err);
      // A number that cannot be read leaves EndStdDev unchanged.
      if (Err == 0) EndStdDev = float(X);
    } else if (Key == "hjusestddev") {
      HJUseStdDev = ReadBool(Value, Err);
    } else if (Key == "fnmuseparcoin") {
      NMUseParCoin = ReadBool(Value, Err);
    } else if (Key == "fcuseparcoin") {
      CUseParCoin = ReadBool(Value, Err);
    } else if (Key == "frewriteautosavedfile") {
      RewriteResultFile = ReadBool(Value, Err);
    } else if (Key == "optparam") {
      Parameters.ReadParameterText(Value);
    } else {
      // An unknown key is an error and is not skipped, so a setting added to WriteMainSection
      // needs its own branch above.
      Err = 7;
    }
    return Err;
  });
}

bool TOptimumCalculation::OpenProject(const fs::path& Folder) {
  std::error_code Ec;
  const fs::path F = TrimFolder(Folder);
  // Tested before Reset, so a folder without optimum.opt leaves the project that is open now as it
  // is.
  if (!fs::exists(F / "optimum.opt", Ec)) return false;
  Reset();
  SetProjectFolder(F);
  LoadProjectComments(ProjectFolder / "comments.opt", Comments, CommentsRead);
  bool Ok = true;
  // The template file is optional; without it the template stays empty, as Reset left it.
  if (fs::exists(ProjectFolder / "optimum.mvt", Ec))
    Ok = Template.LoadFromFile(ProjectFolder / "optimum.mvt");
  UpdateExperiments();
  // After a failure the remaining files are not read, because && stops at the first false.
  Ok = Ok && LoadProjectHierarchy(Hierarchy, ProjectFolder / "optimum.ahp");
  Ok = Ok && ReadMainFile(ProjectFolder / "optimum.opt");
  if (!Ok) {
    // Half a project is not kept: without a folder nothing is saved over
    // the files that could not be read.
    Reset();
    return false;
  }
  // Reset prepared the groups before the main file had given the task name, so they are set up
  // again for the project as loaded.
  PrepareHierarchy();
  if (!HasTask()) return true;
  // A failure here returns false too, but the project stays open with its folder, unlike the
  // failures above.
  return LoadTaskState(TaskFolder(), TaskName, RunMessages, FinishConditions, Variables, true);
}

bool TOptimumCalculation::SaveProject() {
  if (ProjectFolder.empty()) return false;
  bool Ok = SaveProjectComments(Comments, ProjectFolder / "comments.opt", CommentsRead);
  // The call stands before "&& Ok", here and below, so one file that cannot be written does not
  // keep the others from being saved. The result is true only if every step succeeded.
  Ok = Template.SaveToFile(ProjectFolder / "optimum.mvt") && Ok;
  TStrings Lines;
  WriteMainSection(Lines);
  Ok = StoreLinesCrLf(Lines, ProjectFolder / "optimum.opt") && Ok;
  try {
    Hierarchy.SaveToFile((ProjectFolder / "optimum.ahp").string());
  } catch (const std::exception& E) {
    AddLogLine(E.what());
    Ok = false;
  }
  // With the task's model closed its state is not saved, and this does not count as a failure.
  if (HasTask() && TaskModelOpen(TaskFolder())) {
    Ok = SaveTaskState(TaskFolder(), TaskName, FinishConditions, Variables) && Ok;
  }
  return Ok;
}

// Kind 1 is checked through the hierarchy and kind 0 through the model library; other kinds pass
// without a test. Message is empty on success and otherwise holds the lines to show.
bool TOptimumCalculation::CheckCriterion(std::string& Message) {
  Message.clear();
  if (CriterionKind == 1) {
    std::vector<std::string> Lines;
    if (!Hierarchy.Validate(&Lines)) {
      Message = JoinedLines(Lines);
      return false;
    }
    // A scale whose functional is not loaded scores 0 at every point, and a
    // scale that normalises over the alternatives scores 1 at every point
    // of a search, which has one: the search would end where it started.
    Lines.clear();
    // Only the first expert is checked; it is also the one whose opinion Evaluate reads.
    const TnewExpertOpinion* E = Hierarchy.Experts(0);
    for (const TnewHierarchicalNode* C : Hierarchy.Criteria()) {
      // Only leaves with automatic estimation get their score from a scale's functional.
      if (!C->IsLeaf() || C->EvaluativeMode() != emAutomatic) continue;
      // A criterion without a parent that is not the root is not attached to the tree and so
      // cannot influence the root's value.
      if (C->ParentCount() == 0 && C != Hierarchy.Root()) continue;
      const TnewScaleList* L = E->FindScaleList(C->Name());
      for (int32_t i = 0; L != nullptr && i < L->Count(); ++i) {
        const TnewCustomScale* S = L->Items(i);
        if (FunctionalList().IndexOf(S->FunctionalName()) < 0)
          Lines.push_back(
              FormatText(LoadString(TextFunctionalNotLoaded), {C->Name(), S->FunctionalName()}));
        else if (S->EstimationMode() == 1 && Hierarchy.AlternativeCount() <= 1)
          Lines.push_back(
              FormatText(LoadString(TextConstantScale), {C->Name(), S->FunctionalName()}));
      }
    }
    Message = JoinedLines(Lines);
    return Lines.empty();
  }
  if (CriterionKind == 0) {
    // The subsystems are counted from 1, so index 1 is valid as soon as SubsystemCount is at least
    // 1.
    auto* S = SubsystemCount >= 1 ? SimSubsystems[1].get() : nullptr;
    if (S != nullptr && S->HasEntry(meEstimationFuncCalc)) {
      int32_t OK = 0;
      double V = 0;
      char* M = nullptr;
      // A trial call in mode 0 without records: only the OK flag counts, and the value and message
      // are dropped. The real estimation uses mode 2.
      S->Entry<TEstimationFuncCalc>(meEstimationFuncCalc)(0, 0, nullptr, &OK, &V, &M);
      if (OK != 0) return true;
    }
    Message = LoadString(TextCannotEstimate);
    return false;
  }
  return true;
}

void TOptimumCalculation::UpdateExperiments() {
  // An empty tree is rebuilt even if it is marked up to date, provided there are conditions. The
  // rebuild must come before the experiments are collected.
  if (!Template.TreeUpToDate || (Template.Root.Children.empty() && Template.Conditions.Count() > 0))
    Template.RebuildTree();
  Template.CollectExperiments();
}

// An empty result means that the search may start. The checks on the project's own data come
// first, and the model is opened only if they pass, since CheckCriterion needs its subsystem.
TStrings TOptimumCalculation::CheckProject() {
  TStrings Lines;
  if (!HasTask()) Lines.push_back(LoadString(TextNoTask));
  if (Parameters.Count() == 0) Lines.push_back(LoadString(TextNoParameters));
  // One or two parameters are accepted; a third adds a line here and so keeps Start from running.
  if (Parameters.Count() > 2) Lines.push_back(LoadString(TextTwoParameters));
  // The complex method draws its points between the bounds: without them
  // they lie 1e11 away and the search never leaves its start.
  if (MethodChoice == 2)
    for (int32_t i = 0; i < Parameters.Count(); ++i) {
      const TOptimumParameter& P = Parameters.Parameter(i);
      if (P.Restriction.NoLowerBound || P.Restriction.NoUpperBound)
        Lines.push_back(FormatText(LoadString(TextComplexNeedsBounds), {P.Name}));
    }
  if (!Lines.empty()) return Lines;
  if (!EnsureTaskModel(TaskFolder(), Lines)) return Lines;
  std::string Message;
  if (!CheckCriterion(Message)) Lines.push_back(Message);
  return Lines;
}

// Returns false only if a check fails or no method could be created. A search that was stopped or
// found no valid value still returns true; the protocol tells how it ended.
bool TOptimumCalculation::Start() {
  const TStrings Problems = CheckProject();
  if (!Problems.empty()) {
    LoggedMessageDlg(JoinedLines(Problems), mtError, TMsgDlgButtons{mbOK});
    return false;
  }
  StopRequested = false;
  RunMessages.clear();
  Protocol.AddDateTime();
  Protocol.Add(LoadString(TextStarted));
  RunRecording = TRunRecording{};
  // Evaluate takes its experiments from the template, so they are brought up to date before the
  // first point.
  UpdateExperiments();
  ResultFileCount = 0;
  if (!CreateMethod()) return false;
  // Method is a member and outlives this call, so EndText and ResultText can still read its
  // counters and best point afterwards.
  Method->OnEvaluate = [this](const TOptDoubleArray& Point, double& Value) {
    Evaluate(Point, Value);
  };
  {
    // The braces end this scope right after the search, before recording is stopped and the
    // outcome is written.
    TProjectRunScope Scope(RunMessages);
    Method->Execute();
  }
  StopRecordingResults();
  // ApplyParameters set this pointer for each point; it is released only if it is still this
  // project's.
  if (ActiveFinishConditions == &FinishConditions) ActiveFinishConditions = nullptr;
  // Either flag is enough. A stopped search writes no best point to the protocol.
  if (StopRequested || Method->Stopped) {
    Protocol.Add("");
    Protocol.Add(LoadString(TextStopped));
  } else if (Method->SearchEnd == TCustomOptimizationMethod::seNoValidValue) {
    // No point was evaluated: there is no best point to report.
    Protocol.Add("");
    Protocol.Add(EndText());
  } else {
    Protocol.Add("");
    Protocol.Add(EndText());
    Protocol.Add("");
    Protocol.Add(LoadString(TextSeparator));
    Protocol.Add("");
    Protocol.Add(ResultText());
  }
  return true;
}

// Fills start values, steps and restrictions in the order of Parameters. The three arrays and
// every point passed to Evaluate share that index, so the parameter list must not change during a
// search.
bool TOptimumCalculation::CreateMethod() {
  TOptDoubleArray StartPoint;
  FSteps.clear();
  FRestrictions.clear();
  for (int32_t i = 0; i < Parameters.Count(); ++i) {
    const TOptimumParameter& P = Parameters.Parameter(i);
    StartPoint.push_back(P.StartValue);
    FSteps.push_back(P.Accuracy);
    FRestrictions.push_back(P.Restriction);
  }
  // The complex method is created directly because it also takes ComplexSeed, which
  // CreateOptimizationMethod is not given.
  if (MethodChoice == 2)
    Method = TCustomOptimizationMethod::Create<TComplexMethod>(&StartPoint, FSteps, FRestrictions,
                                                               ComplexPointCount, ComplexSeed);
  else
    Method = CreateOptimizationMethod(MethodChoice, StartPoint, FSteps, FRestrictions,
                                      ComplexPointCount);
  if (!Method) return false;
  // Each switch exists in one kind of method only; the cast gives null for the others and the
  // setting is then ignored.
  if (auto* H = dynamic_cast<THookJeevesMethod*>(Method.get())) H->UseStdDeviation = HJUseStdDev;
  if (auto* C = dynamic_cast<TComplexMethod*>(Method.get()))
    C->UseParameterCoincidence = CUseParCoin;
  else if (auto* N = dynamic_cast<TNelderMeadMethod*>(Method.get()))
    N->UseParameterCoincidence = NMUseParCoin;
  // The stop criterion edited with the method is the search's.
  Method->EndCriterion = double(EndStdDev);
  Method->Mode = 1;
  return true;
}

// With ResultFileCount 4 a run without experiments writes "4.tgr" and experiment 2 writes
// "4_2.tgr". When results are rewritten, all runs share "results.tgr" and only the last one
// remains.
fs::path TOptimumCalculation::NextResultFile(int32_t Experiment) const {
  if (RewriteResultFile) return TaskFolder() / "results.tgr";
  const std::string K = std::to_string(ResultFileCount);
  return TaskFolder() /
         (Experiment < 0 ? K + ".tgr" : K + "_" + std::to_string(Experiment) + ".tgr");
}

// Without a ".var" file nothing is recorded, yet the result is true: the run may go ahead, with
// FRunResultFile empty. False means that recording could not be started.
bool TOptimumCalculation::PrepareRecording(int32_t Experiment) {
  std::error_code Ec;
  FRunResultFile.clear();
  if (!fs::exists(TaskFile(".var"), Ec)) {
    StopRecordingResults();
    return true;
  }
  FRunResultFile = NextResultFile(Experiment);
  return RecordResultsTo(TaskFile(".var"), FRunResultFile);
}

std::string TOptimumCalculation::ResultFileName(int32_t, int32_t Alternative,
                                                int32_t Experiment) const {
  // The hierarchy reads the file that the run has just written.
  if (!FRunResultFile.empty()) return FRunResultFile.string();
  if (RewriteResultFile) return (TaskFolder() / "results.tgr").string();
  // Reached only while no run has set a file. A negative experiment counts as 0, so alternative 0
  // with experiment -1 gives "0_0.tgr".
  return (TaskFolder() /
          (std::to_string(Alternative) + "_" + std::to_string(std::max(Experiment, 0)) + ".tgr"))
      .string();
}

// Failures do not throw on purpose: the point gets WorstCriterionValue, so the search can turn to
// other points. Each return goes through Finish, so OnEvaluated also hears of failed and stopped
// points.
void TOptimumCalculation::Evaluate(const TOptDoubleArray& Point, double& Value) {
  Value = 0;
  auto Finish = [&] {
    if (OnEvaluated) OnEvaluated(Point, Value);
  };
  auto Failed = [&](int32_t Code) {
    Value = WorstCriterionValue;
    Protocol.Add(LoadString(TextEstimationFailed));
    if (Code != 0) Protocol.Add(FormatText(LoadString(TextRunCode), {std::to_string(Code)}));
  };
  // Without experiments one run is scored by the hierarchy. With them the model runs once per
  // experiment and the library's estimates are summed.
  const int32_t M = Template.Conditions.Count() > 0 ? Template.ExperimentCount() : 0;
  if (M == 0) {
    if (!PrepareRecording(-1) || !ApplyParameters(Point, -1, true) || StopRequested) {
      Failed(0);
      return Finish();
    }
    if (!RewriteResultFile)
      Protocol.Add(LoadString(TextResultFile) + " " + FRunResultFile.string());
    const int32_t Code = RunTaskModel();
    StopRecordingResults();
    // Counted even if the run failed, so the next point gets a new file name.
    if (!RewriteResultFile) ++ResultFileCount;
    // Tested before the run code, so an interrupted run is not logged as a failed one.
    if (StopRequested) {
      Value = WorstCriterionValue;
      return Finish();
    }
    if (Code != 0) {
      Failed(Code);
      return Finish();
    }
    Hierarchy.Evaluate();
    // Stays 0 if the hierarchy has no expert, no root or no estimate for the root.
    Value = 0;
    if (Hierarchy.ExpertCount() > 0 && Hierarchy.Root() != nullptr)
      if (auto* O = Hierarchy.Experts(0)->FindCriterionOpinion(Hierarchy.Root()->Name()))
        if (!O->Estimates.empty()) Value = double(O->Estimates[0]);
    Protocol.Add(LoadString(TextCriterion) + " - " + OptNumberText(Value));
    return Finish();
  }
  // One record per condition, refilled for each experiment. FreeRecords runs after each library
  // call and once more after the loop for the early exits, so FreeConditionModRec must accept a
  // record that it has already freed.
  std::vector<ConditionModRec> Records(size_t(Template.Conditions.Count()));
  auto FreeRecords = [&] {
    for (ConditionModRec& R : Records) FreeConditionModRec(R);
  };
  for (int32_t r = 0; r < M; ++r) {
    if (!PrepareRecording(r) || !ApplyParameters(Point, r, true)) {
      Failed(0);
      break;
    }
    Template.GetModifications(r, Records);
    if (!RewriteResultFile)
      Protocol.Add(LoadString(TextResultFile) + " " + FRunResultFile.string());
    // A stop that came in while the parameters were applied skips the run. The 0 is not taken for
    // success, because StopRequested is tested next.
    const int32_t Code = StopRequested ? 0 : RunTaskModel();
    StopRecordingResults();
    if (StopRequested) {
      Value = WorstCriterionValue;
      break;
    }
    if (Code != 0) {
      Failed(Code);
      break;
    }
    std::string Message;
    bool OK = false;
    double Estimate = 0;
    CallEstimationFunction(int32_t(Records.size()), Records.data(), FRunResultFile.string(),
                           Message, OK, Estimate);
    FreeRecords();
    // One failed experiment spoils the whole point: Failed replaces the sum gathered so far, and
    // the remaining experiments are not run.
    if (!OK) {
      Failed(0);
      if (!Message.empty()) Protocol.Add(LoadString(TextLibraryMessage) + " " + Message);
      break;
    }
    // Probabilities 0.25 and 0.75 with estimates 8 and 4 give 2 and then 5. The protocol line
    // below shows this running sum, not the single estimate.
    Value += Template.ExperimentProbability(r) * Estimate;
    Protocol.Add(LoadString(TextCriterion) + " - " + OptNumberText(Value));
    if (!Message.empty()) Protocol.Add(LoadString(TextLibraryMessage) + " " + Message);
  }
  FreeRecords();
  // Counted once per point, not per experiment, so the files of one point share their first
  // number: 4_0 and 4_1, then 5_0.
  if (!RewriteResultFile) ++ResultFileCount;
  Finish();
}

// Condition values are applied after the parameters, so a condition on the same identifier wins.
// ModelIdentifiersChanged follows once, after the last value has been set.
bool TOptimumCalculation::ApplyParameters(const TOptDoubleArray& Point, int32_t Experiment,
                                          bool Log) {
  if (!TaskModelOpen(TaskFolder()) && !OpenTaskModel(TaskFolder())) return false;
  ReadTaskFiles(TaskFolder(), TaskName);
  ActiveFinishConditions = &FinishConditions;
  std::string Text = LoadString(TextParameterValues) + "\r\n";
  bool Ok = true;
  // Stops at the shorter of the two lists, so a point with fewer values leaves the remaining
  // parameters alone.
  for (int32_t i = 0; i < Parameters.Count() && size_t(i) < Point.size(); ++i) {
    const std::string& Name = Parameters.Parameter(i).Name;
    if (!SetModelIdentifier(Name, true, Point[size_t(i)])) {
      // The first identifier that cannot be set ends the loop. Those set before it keep their new
      // values in the model, but false keeps Evaluate from running it.
      LoggedMessageDlg(FormatText(LoadString(TextParameterNotSet), {Name}), mtError,
                       TMsgDlgButtons{mbOK});
      Text += "  " + FormatText(LoadString(TextParameterNotSet), {Name}) + "\r\n";
      Ok = false;
      break;
    }
    Text += "  " + Name + " = " + OptNumberText(Point[size_t(i)]) + "\r\n";
  }
  if (Ok && Experiment >= 0 && Template.Conditions.Count() > 0)
    ApplyConditionValues(Experiment, Text);
  if (Ok) ModelIdentifiersChanged();
  // Written even if a parameter could not be set, so the protocol shows the point before the
  // message that its estimation failed.
  if (Log) {
    Protocol.Add(LoadString(TextSeparator));
    Protocol.AddTime();
    Protocol.Add(LoadString(TextPointEvaluated));
    if (!Text.empty() && Text.ends_with("\r\n")) Text.resize(Text.size() - 2);
    Protocol.Add(Text);
  }
  return Ok;
}

// A row holds one value index per condition: {1, 0} sets the first condition to its value 1 and
// the second to its value 0. An experiment out of range changes nothing.
void TOptimumCalculation::ApplyConditionValues(int32_t Experiment, std::string& Text) {
  if (Experiment < 0 || Experiment >= Template.ExperimentCount()) return;
  const std::vector<int32_t>& Row = Template.Experiments[size_t(Experiment)];
  for (int32_t c = 0; c < Template.Conditions.Count() && size_t(c) < Row.size(); ++c) {
    TCustomConditionItem& Item = Template.Conditions.Items(c);
    const int32_t v = Row[size_t(c)];
    if (auto* I = dynamic_cast<TIdenConditionItem*>(&Item);
        I != nullptr && Item.IsIdentifierCondition) {
      SetModelIdentifier(I->IdenName, false, Item.Values(v));
      Text += "  " + I->IdenName + " = " + OptNumberText(Item.Values(v)) + "\r\n";
    } else if (auto* X = dynamic_cast<TCustomComplexConditionItem*>(&Item)) {
      // Applied to the open railway model; the estimation records carry the
      // value to the model library as well.
      X->AppliedText.clear();
      // AppliedText was emptied above, so text found in it now comes from this call. If it is
      // still empty, the condition's name and value text are logged instead.
      X->ApplyValue(v);
      Text +=
          "  " +
          (X->AppliedText.empty() ? Item.GetName() + " = " + Item.ValueText(v) : X->AppliedText) +
          "\r\n";
    }
  }
}

// The outputs are reset first, so a model without the entry returns with OK false, which Evaluate
// treats as a failed point.
void TOptimumCalculation::CallEstimationFunction(int32_t Count, ConditionModRec* Records,
                                                 const std::string& ResultFile,
                                                 std::string& Message, bool& OK, double& Value) {
  Message.clear();
  OK = false;
  Value = 0;
  auto* S = SubsystemCount >= 1 ? SimSubsystems[1].get() : nullptr;
  if (S == nullptr || !S->HasEntry(meEstimationFuncCalc)) return;
  int32_t Flag = 0;
  double V = 0;
  char* Text = nullptr;
  // The library reads the run's results through the result-variable
  // service for the time of the call.
  struct TResultListScope {
    // The destructor clears the global again even if the library call ends with an exception.
    explicit TResultListScope(const std::string& F) { CurrentResultList = F; }
    ~TResultListScope() { CurrentResultList.clear(); }
  } Scope(ResultFile);
  S->Entry<TEstimationFuncCalc>(meEstimationFuncCalc)(2, Count, Records, &Flag, &V, &Text);
  OK = Flag != 0;
  // The text is copied into Message; its buffer is not freed here.
  if (Text != nullptr) Message = Text;
  Value = V;
}

// Acts on three levels: the model run in progress, the steps of Evaluate and the search itself.
// Method is null until the first Start has created one.
void TOptimumCalculation::Stop() {
  RequestRunStop();
  StopRequested = true;
  if (Method) Method->Stop();
}

// The restart and iteration limits share one sentence into which the name of the limit is
// inserted. The default branch takes each end not listed above as the iteration limit.
std::string TOptimumCalculation::EndText() const {
  if (!Method) return {};
  using M = TCustomOptimizationMethod;
  switch (Method->SearchEnd) {
    case M::seOptimum:
      return FormatText(LoadString(TextEndChecked), {std::to_string(Method->CheckEvaluations)});
    case M::seUnconfirmed:
      return LoadString(TextEndUnconfirmed);
    case M::seTrialLimit:
      return FormatText(LoadString(TextTrialLimit), {std::to_string(Method->TrialCount)});
    case M::seRestartLimit:
      return FormatText(LoadString(TextEndAtLimit), {LoadString(TextRestartLimit)});
    case M::seStopped:
      return LoadString(TextStopped);
    case M::seNoValidValue:
      return FormatText(LoadString(TextNoValidValue), {std::to_string(Method->TrialCount)});
    default:
      return FormatText(LoadString(TextEndAtLimit), {LoadString(TextIterationLimit)});
  }
}

// Reads the finished search from Method, so it describes the last one until CreateMethod replaces
// it; before the first search the text is empty.
std::string TOptimumCalculation::ResultText() const {
  if (!Method) return {};
  TStrings L;
  L.push_back(FormatText(LoadString(TextEvaluations), {std::to_string(Method->EvaluationCount)}));
  L.push_back(LoadString(TextBestPoint));
  L.push_back(LoadString(TextParameterValues));
  const TOptDoubleArray& B = Method->BestPoint();
  for (int32_t i = 0; i < Parameters.Count() && size_t(i) < B.size(); ++i)
    L.push_back("  " + Parameters.Parameter(i).Name + " = " + OptNumberText(B[size_t(i)]));
  L.push_back(LoadString(TextCriterion) + " - " + OptNumberText(Method->BestValue()));
  return JoinedLines(L);
}

// Enters the stop function in the service table, through which the model library reaches it. The
// cast only fits the slot's common type; the caller must call it as a function without arguments.
void InstallOptimumProjectStop() {
  CommonData.Slots[slotStopOptimizationService] =
      reinterpret_cast<TServiceProc>(&StopOptimizationService);
}
