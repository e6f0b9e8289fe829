#include "sim/shell/BatchRun.h"

#include <cctype>

#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "model/VXObject.h"
#include "sim/analysis/Equilibrium.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/RunVerdict.h"
#include "sim/binding/SimHooks.h"
#include "sim/binding/SimRun.h"
#include "sim/shell/ModelSession.h"
#include "sim/shell/SessionConfig.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/ParFile.h"

namespace fs = std::filesystem;

TBatchHooks BatchHooks;

namespace {

constexpr int32_t TextEquilibriumFound = 94;
constexpr int32_t TextNoEquilibrium = 363;
constexpr int32_t TextRunFailed = 465;
constexpr int32_t TextSteadyStart = 20023;
constexpr int32_t TextSwitchNotAvailable = 90492;
constexpr int32_t TextNoModelPath = 90495;
constexpr int32_t TextVariablesDeleted = 90975;

// Resets the run's program-wide flags when the run ends, however it ends.
struct TBatchScope {
  explicit TBatchScope(bool Batch) { BatchFlag = Batch; }
  ~TBatchScope() { BatchFlag = false; }
};

// The state of the open model becomes the static equilibrium of its first
// tree, at rest; the search runs in the steady-state analysis mode and the
// run after it in the normal one. Not found: the state stays as it was.
void StartFromEquilibrium(const fs::path& Folder, const std::string& FlagsFile) {
  std::error_code ec;
  if (!FlagsFile.empty() && fs::is_regular_file(Folder / FlagsFile, ec))
    MainObject.ReadChcFile(Folder / FlagsFile);
  AnalysisMode = 3;
  const bool found = CalcEquilibrium(1, false, false, false, nullptr, false, false);
  AnalysisMode = 0;
  MainObject.ResetSubsystems(false);
  AddLogLine(LoadString(TextSteadyStart) + ": " +
             LoadString(found ? TextEquilibriumFound : TextNoEquilibrium));
}

}  // namespace

TSimulSwitches ReadSimulSwitches(const std::vector<std::string>& Args) {
  TSimulSwitches S;
  if (!Args.empty()) S.Model = Args[0];
  for (size_t i = 1; i < Args.size(); ++i) {
    const std::string& A = Args[i];
    if (A.size() < 2 || (A[0] != '/' && A[0] != '-')) continue;
    const std::string value = A.substr(2);
    switch (std::tolower(static_cast<unsigned char>(A[1]))) {
      case 'b':
        S.Batch = true;
        break;
      case 's':
        S.Silent = true;
        break;
      case 'c':
        S.ConfigFile = value;
        break;
      case 'e':
        S.FinishFile = value;
        break;
      case 'f':
        S.OutputFile = value;
        break;
      case 'i':
        S.InitialFile = value;
        break;
      case 'p':
        S.ParameterFile = value;
        break;
      case 'q':
        S.SteadyStart = true;
        S.ElementFlagsFile = value;
        break;
      case 'r':
        S.RailwayFile = value;
        break;
      case 'v':
        S.VariableFile = value;
        break;
      case 'x':
        S.Record = true;
        // The extension goes, also when it is the whole name (".xva"): the
        // recording then takes the model's name, never a hidden file named
        // after its extension.
        if (const std::string file = fs::path(value).filename().string();
            !file.empty() && file[0] == '.' && file.find('.', 1) == std::string::npos)
          S.RecordName.clear();
        else
          S.RecordName = fs::path(value).replace_extension().string();
        break;
      default:
        break;
    }
  }
  return S;
}

fs::path ModelFolderOf(const std::string& Path) {
  std::error_code ec;
  fs::path F = fs::absolute(fs::path(Path), ec).lexically_normal();
  if (!F.has_filename()) F = F.parent_path();
  if (LowerText(F.filename().string()) == "vxtask.so") F = F.parent_path();
  return F;
}

std::string OutputFileOf(const fs::path& ModelFolder, const std::string& Name) {
  if (Name.empty()) return {};
  const fs::path p(Name);
  return p.has_parent_path() ? Name : (ModelFolder / p).string();
}

int32_t RunBatch(const TSimulSwitches& S) {
  const TBatchScope scope(S.Batch);
  // The finish conditions of /E hold for this run only.
  struct TReleaseFinish {
    ~TReleaseFinish() {
      if (SessionHooks.ReleaseFinishConditions) SessionHooks.ReleaseFinishConditions();
    }
  } releaseFinish;
  BatchMode = 1;
  if (S.Model.empty()) {
    AddLogLine(LoadString(TextNoModelPath));
    return 1;
  }
  const fs::path folder = ModelFolderOf(S.Model);
  if (!S.OutputFile.empty()) OutputFileName = OutputFileOf(folder, S.OutputFile);
  auto failed = [](const std::string& Code) {
    LoggedMessageDlg(FormatText(LoadString(TextRunFailed), {Code}), mtError, TMsgDlgButtons{mbOK});
    MainObject.CloseModel();
    return 1;
  };

  // The switches whose work a later part of the program does: without it
  // the run would compute something else than was asked for.
  bool unavailable = false;
  auto need = [&](const std::string& Value, bool Counts, const auto& Hook, const char* Switch) {
    if (Value.empty() || !Counts || Hook) return;
    AddLogLine(FormatText(LoadString(TextSwitchNotAvailable), {Switch}));
    unavailable = true;
  };
  need(S.FinishFile, S.Silent, SessionHooks.LoadFinishConditions, "/E");
  need(S.RailwayFile, S.Silent, SessionHooks.ReadRailwayConfig, "/R");
  need(S.VariableFile, true, BatchHooks.LoadVariableList, "/V");
  if (unavailable) return 1;

  if (!MainObject.OpenModelFolder(folder)) {
    // The open reported its reason; the run is not reached.
    return failed("160");
  }
  if (!RestoreSession(folder, BatchSessionFiles(S))) {
    MainObject.CloseModel();
    return 1;
  }
  return RunBatchOnOpenModel(S);
}

TSessionFiles BatchSessionFiles(const TSimulSwitches& S) {
  // The switch files count in a silent run only.
  TSessionFiles files;
  if (S.Silent)
    files =
        TSessionFiles{S.ParameterFile, S.InitialFile, S.ConfigFile, S.RailwayFile, S.FinishFile};
  files.Strict = true;
  return files;
}

int32_t RunBatchOnOpenModel(const TSimulSwitches& S, bool CloseAfter) {
  const fs::path folder = ModelFolderOf(S.Model);
  auto finish = [CloseAfter](int32_t Code) {
    if (CloseAfter) MainObject.CloseModel();
    return Code;
  };
  // Nothing of the run (its variable list, the equilibrium it starts from)
  // is done for a model that may not run; the gate logs why.
  if (!RunMayStart()) return finish(1);
  if (!S.VariableFile.empty()) {
    if (!BatchHooks.LoadVariableList)
      AddLogLine(FormatText(LoadString(TextSwitchNotAvailable), {"/V"}));
    if (!BatchHooks.LoadVariableList || !BatchHooks.LoadVariableList(folder / S.VariableFile))
      return finish(1);
  }

  if (S.SteadyStart) StartFromEquilibrium(folder, S.ElementFlagsFile);

  RunRecording = TRunRecording{};
  if (S.Record) {
    RunRecording.On = true;
    RunRecording.Folder = folder.string();
    RunRecording.Name = S.RecordName.empty() ? folder.filename().string() : S.RecordName;
    RunRecording.WriteParameters = [](const std::string& Path) {
      return MainObject.Model() && SaveParameterFile(Path, *MainObject.Model(), false) == 0;
    };
  }
  const int32_t code = RunOpenModel(0);
  const bool recordFailed = S.Record && RunRecording.Failed;
  const bool libraryFailed = ModelCloseRequested;
  RunRecording = TRunRecording{};
  if (code != 0 || recordFailed) {
    LoggedMessageDlg(FormatText(LoadString(TextRunFailed), {std::to_string(code != 0 ? code : 48)}),
                     mtError, TMsgDlgButtons{mbOK});
    return finish(1);
  }
  const bool saved = SaveRailwaySession(folder);
  // The columns of the variables deleted from /V are missing: not what was
  // asked for.
  const int32_t deleted =
      !S.VariableFile.empty() && BatchHooks.VariablesDeleted ? BatchHooks.VariablesDeleted() : 0;
  if (deleted > 0)
    AddLogLine(
        FormatText(LoadString(TextVariablesDeleted), {S.VariableFile, std::to_string(deleted)}));
  return finish(libraryFailed || !saved || deleted > 0 ? 1 : 0);
}
