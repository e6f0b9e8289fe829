// The local run of a multi-variant project: every pending experiment, one
// after another, as an unattended run of the simulation program in the
// family folder, its results recorded under the experiment's result name
// and the experiment stored in the progress document.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <system_error>

#include "elementbase/MessageLog.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "multivariant/MultiVariantProject.h"
#include "platform/Messages.h"
#include "platform/Process.h"
#include "sim/shell/ShellState.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t TextRunStart = 20007;
constexpr int32_t TextSeparator = 20009;
constexpr int32_t TextModelNotOpened = 20010;
constexpr int32_t TextExperimentStart = 20011;
constexpr int32_t TextExperimentDone = 20014;
constexpr int32_t TextExperimentFailed = 20015;
constexpr int32_t TextExperimentStopped = 20016;
constexpr int32_t TextRunEnd = 20017;
constexpr int32_t TextAllComputed = 20018;
constexpr int32_t TextFamily = 20451;
constexpr int32_t TextNotStarted = 90566;
constexpr int32_t TextSilentFailure = 90953;
constexpr int32_t TextEndedBySignal = 91605;

std::string JoinLines(const TStrings& L) {
  std::string S;
  for (const std::string& X : L) S += (S.empty() ? "" : "\r\n") + X;
  return S;
}

TStrings ReadTextLines(const fs::path& F) {
  TStrings L;
  std::ifstream In(F, std::ios::binary);
  std::string S;
  while (std::getline(In, S)) {
    if (!S.empty() && S.back() == '\r') S.pop_back();
    if (!TrimText(S).empty()) L.push_back(S);
  }
  return L;
}

// The family folder holds a model (the run itself opens it and reports why
// it does not open).
bool FamilyModelPresent(const TFamily& F) { return IsModelFolder(F.FolderPath()); }

uint8_t SavedBatchMode = 0;
std::vector<std::string>* SavedMessageLog = nullptr;

}  // namespace

int32_t TMultiVariantCalculation::EnabledExperimentCount() const {
  int32_t N = 0;
  for (const auto& F : FamilyList) {
    std::vector<TResultNode*> L;
    F->ResultRoot.AddLeaves(L);
    for (TResultNode* R : L)
      if (R->Parent && R->Enabled()) ++N;
  }
  return N;
}

int32_t TMultiVariantCalculation::DoneExperimentCount() const {
  int32_t N = 0;
  for (const auto& F : FamilyList) {
    std::vector<TResultNode*> L;
    F->ResultRoot.AddLeaves(L);
    for (TResultNode* R : L)
      if (R->Parent && R->Computed) ++N;
  }
  return N;
}

bool TMultiVariantCalculation::FindNextExperiment() {
  for (auto& F : FamilyList)
    if (TResultNode* N = F->NextPendingExperiment()) {
      CurrentExperiment = N;
      CurrentFamily = F.get();
      return true;
    }
  return false;
}

void TMultiVariantCalculation::UpdateExperimentTrees() {
  Template.Update();
  for (auto& F : FamilyList) {
    if (F->ExperimentRoot.Children.empty() || !F->TreeCurrent) {
      F->RebuildTree();
      F->BuildExperimentTable();
      F->BuildResultDimensions();
      F->RebuildResultTree();
    } else if (F->ResultRoot.Children.empty()) {
      F->BuildExperimentTable();
      F->BuildResultDimensions();
      F->RebuildResultTree();
    }
    F->PrepareRun();
  }
}

void TMultiVariantCalculation::SetRunning(bool Flag) {
  if (Flag && !Running) {
    RunMessages.clear();
    SavedMessageLog = MessageLog;
    MessageLog = &RunMessages;
    SavedBatchMode = BatchMode;
    BatchMode = 5;
  } else if (!Flag && Running) {
    // Reports of a server run that wait for their store are stored now.
    StoreReportedExperiments();
    ServerRunActive = false;
    // What a server run stored without a flush goes to disk once, however
    // the run ends.
    if (ProgressUnflushed) {
      ProgressUnflushed = false;
      SaveProgress();
    }
    // The assignments of a server run end with it.
    for (auto& F : FamilyList) {
      std::vector<TResultNode*> L;
      F->ResultRoot.AddLeaves(L);
      for (TResultNode* R : L) R->Assigned = false;
    }
    if (SavedMessageLog) MessageLog = SavedMessageLog;
    SavedMessageLog = nullptr;
    RunMessages.clear();
    BatchMode = SavedBatchMode;
  }
  const bool Ended = !Flag && Running;
  Running = Flag;
  SetStopRequest(false);
  Template.SetReadOnly(Flag);
  if (Observer) Observer->RunningChanged(Flag);
  // Experiments that could not be stored are said once the run is over,
  // where the user sees it, not only in the run's log.
  if (Ended && !StoreFailures.empty()) {
    const std::string Text = StoreFailures;
    StoreFailures.clear();
    LoggedMessageDlg(Text, mtError, TMsgDlgButtons{mbOK});
  }
}

void TMultiVariantCalculation::SetStopRequest(bool Flag) {
  // The server's runs are not this program's to stop.
  if (Flag && Running && ServerRunActive) {
    LoggedMessageDlg(LoadString(20410), mtInformation, TMsgDlgButtons{mbOK});
    return;
  }
  StopRequested = Flag;
}

int32_t TMultiVariantCalculation::RunExperiment(TFamily& F, TResultNode& Leaf, TStrings& Messages) {
  const fs::path D = F.FolderPath();
  const std::string N = Leaf.ResultName;
  std::error_code Ec;
  std::vector<std::string> Args = {D.string(), "/B", "/S", "/P" + N + ".par"};
  auto Optional = [&](const char* Switch, const std::string& Ext) {
    if (fs::exists(F.FamilyFile(Ext), Ec)) Args.push_back(Switch + F.FolderName + Ext);
  };
  Optional("/I", ".xv");
  Optional("/C", ".icf");
  Optional("/E", ".fin");
  // Each experiment starts from the equilibrium, with the family's contact
  // flags when it has them.
  if (SteadyStart)
    Args.push_back("/Q" + (fs::exists(F.FamilyFile(".chc"), Ec) ? F.FolderName + ".chc" : ""));
  // The railway configuration of the experiment's complex conditions.
  if (fs::exists(D / (N + ".rwc"), Ec)) Args.push_back("/R" + N + ".rwc");
  if (F.Variables.Count() > 0) Args.push_back("/V" + N + ".tgr");
  if (SaveXva) Args.push_back("/X" + N);
  Args.push_back("/F" + N + ".txt");
  fs::remove(D / (N + ".txt"), Ec);
  const std::string Program =
      SimulProgram.empty() ? (fs::path(InstallRoot) / "bin" / "vxsimul").string() : SimulProgram;
  const fs::path Out = D / (N + ".out");
  // Stop ends the running experiment, not only the run after it.
  const TProcessResult R = RunAndWait(Program, Args, D, Out, ExperimentTimeLimit, true,
                                      [this] { return StopRequested; });
  Messages = ReadTextLines(D / (N + ".txt"));
  int32_t Code = R.ExitCode;
  if (R.Crashed) {
    // It ran: its end is said with its signal, the code as a shell gives it.
    Messages.push_back(
        FormatText(LoadString(TextEndedBySignal), {Program, std::to_string(R.Signal)}));
    Code = 128 + R.Signal;
  } else if (!R.Started || R.TimedOut) {
    Messages.push_back(FormatText(LoadString(TextNotStarted), {Program, R.Error}));
    Code = R.Started ? -2 : -1;
  }
  // The program's own output adds what its log did not say: a line that
  // it wrote to both is said once.
  if (Code != 0)
    for (const std::string& L : ReadTextLines(Out))
      if (std::find(Messages.begin(), Messages.end(), L) == Messages.end()) Messages.push_back(L);
  // A failed run always says why, even when it wrote nothing.
  if (Code != 0 && Messages.empty())
    Messages.push_back(FormatText(LoadString(TextSilentFailure), {Program, std::to_string(Code)}));
  fs::remove(Out, Ec);
  fs::remove(D / (N + ".txt"), Ec);
  return Code;
}

bool TMultiVariantCalculation::Run() {
  SetRunning(true);
  UpdateExperimentTrees();
  Protocol.AddDateTime();
  Protocol.Add(LoadString(TextRunStart));
  if (Observer) Observer->ProgressChanged(DoneExperimentCount(), EnabledExperimentCount());
  RunMessages.clear();
  bool Ok = true;
  while (!StopRequested && FindNextExperiment()) {
    ProcessMessages();
    TFamily& F = *CurrentFamily;
    TResultNode& Leaf = *CurrentExperiment;
    if (!FamilyModelPresent(F)) {
      const std::string T = FormatText(LoadString(TextModelNotOpened), {F.FolderPath().string()});
      Protocol.Add(LoadString(TextSeparator));
      Protocol.AddTime();
      Protocol.Add(T);
      LoggedMessageDlg(T, mtWarning, TMsgDlgButtons{mbOK});
      Ok = false;
      break;
    }
    std::string Description;
    const bool Applied = F.ApplyExperiment(Leaf, Description);
    if (Observer) Observer->ExperimentStarting(F, Leaf);
    const auto Start = std::chrono::steady_clock::now();
    std::error_code Ec;
    if (F.Variables.Count() > 0)
      SafeCopyFile(F.FamilyFile(".var"), F.FolderPath() / (Leaf.ResultName + ".tgr"));
    Protocol.Add(LoadString(TextSeparator));
    Protocol.AddTime();
    Protocol.Add(LoadString(TextExperimentStart));
    if (FamilyCount() > 1) Protocol.Add(LoadString(TextFamily) + " " + F.Name);
    Protocol.Add(Description);
    TStrings Messages;
    const int32_t Code = Applied ? RunExperiment(F, Leaf, Messages) : 48;
    if (!Applied) Messages = RunMessages;
    const fs::path Par = F.FolderPath() / (Leaf.ResultName + ".par");
    if (StopRequested) {
      Leaf.Assigned = false;
      Leaf.DeleteResults();
      fs::remove(Par, Ec);
      fs::remove(fs::path(Par).replace_extension(".rwc"), Ec);
      Protocol.AddTime();
      Protocol.Add(LoadString(TextExperimentStopped));
      break;
    }
    Protocol.AddTime();
    if (Code != 0) {
      // A failed run is no result: its files go, it is not stored and it
      // stays pending for the next run.
      Protocol.Add(FormatText(LoadString(TextExperimentFailed),
                              {std::to_string(Code), JoinLines(Messages)}));
      Leaf.Assigned = false;
      Leaf.DeleteResults();
      fs::remove(Par, Ec);
      fs::remove(fs::path(Par).replace_extension(".rwc"), Ec);
      Leaf.ResultName.clear();
      Ok = false;
    } else {
      Leaf.SetComputed(true);
      Leaf.Assigned = false;
      const fs::path Base = F.FolderPath() / Leaf.ResultName;
      Leaf.ResultsFlag = F.Variables.Count() > 0 && fs::exists(Base.string() + ".sgr", Ec);
      Leaf.RecordingFlag = SaveXva && fs::exists(Base.string() + ".xva", Ec);
      Leaf.Duration =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start)
              .count();
      // Stored first: an experiment that could not be stored is not said to
      // be computed, and the run ends, as every further store would fail.
      if (WriteProgressEntry(F, Leaf)) {
        Protocol.Add(LoadString(TextExperimentDone) +
                     (Messages.empty() ? std::string() : "\r\n" + JoinLines(Messages)));
      } else {
        RunMessages.clear();
        Ok = false;
        break;
      }
    }
    RunMessages.clear();
    if (Observer) Observer->ProgressChanged(DoneExperimentCount(), EnabledExperimentCount());
  }
  Protocol.Add(LoadString(TextSeparator));
  Protocol.Add("");
  Protocol.Add(LoadString(TextRunEnd));
  SetRunning(false);
  if (AllDone()) LoggedMessageDlg(LoadString(TextAllComputed), mtInformation, TMsgDlgButtons{mbOK});
  if (Observer) Observer->ResultsChanged();
  ActiveFinishConditions = nullptr;
  CurrentExperiment = nullptr;
  return Ok;
}

void TMultiVariantCalculation::ClearAllResults() {
  for (auto& F : FamilyList) F->DeleteResults(false);
}

bool TMultiVariantCalculation::EstimateRemainingTime(int32_t& Hours, int32_t& Minutes,
                                                     int32_t& Seconds) const {
  Hours = Minutes = Seconds = 0;
  const int32_t Done = DoneExperimentCount();
  if (Done == 0) return false;
  double T = 0;
  for (const auto& F : FamilyList) T += F->ResultRoot.TotalDuration();
  double R = std::round(T * EnabledExperimentCount() / Done - T);
  // The server runs experiments side by side: what is left takes the time
  // per experiment that this run has taken so far, not their sum.
  if (IsServerRun() && Done > ServerRunDoneAtStart) {
    const double Elapsed =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - ServerRunStart)
            .count();
    R = std::round(Elapsed * (EnabledExperimentCount() - Done) / (Done - ServerRunDoneAtStart));
  }
  Hours = int32_t(std::floor(R / 1000 / 60 / 60));
  R -= Hours * 3600000.0;
  Minutes = int32_t(std::floor(R / 1000 / 60));
  Seconds = int32_t(std::round((R - Minutes * 60000.0) / 1000));
  return true;
}
