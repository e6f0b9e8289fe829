#include "sim/shell/ui/SessionBridge.h"

#include <cerrno>
#include <system_error>

#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "model/VXObject.h"
#include "sim/binding/IdentifierChanges.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimHooks.h"
#include "sim/binding/SimRun.h"
#include "sim/binding/SubsystemTrees.h"
#include "sim/solvers/ParFile.h"
#include "sim/solvers/RunLoop.h"
#include "sim/solvers/XvFile.h"

namespace {

constexpr int32_t TextRunFailed = 465;
constexpr int32_t TextCannotRead = 90421;

TSessionConfigWriter& ConfigWriter() {
  static TSessionConfigWriter W;
  return W;
}

std::filesystem::path InFolder(const std::filesystem::path& Folder, const std::string& Name,
                               const char* Default) {
  if (Name.empty()) return Folder / Default;
  const std::filesystem::path p(Name);
  return p.is_absolute() ? p : Folder / p;
}

TSubsystemStates States() {
  TSubsystemStates R;
  for (int32_t s = 1; s <= SubsystemCount; ++s) {
    TSimSubsystem& S = *SimSubsystems[size_t(s)];
    R.push_back(TSubsystemState{S.NCoords, S.NState, S.Coords.data(), S.Velocities.data(),
                                S.PredictorCoords.data(), S.PredictorVelocities.data(),
                                S.Fixation.data()});
  }
  return R;
}

void EvaluateAllTrees() {
  if (!UserVars) return;
  for (size_t k = 1; k <= TreeList.size(); ++k) {
    *UserVars = UserVarsRec{};
    UserVars->KinemCalculation = 1;
    CalcTreeRightHandSides(false, int32_t(k));
  }
  *UserVars = UserVarsRec{};
}

}  // namespace

bool BridgeRestoreSession(const std::filesystem::path& ModelFolder, const TSessionFiles& Files) {
  if (!MainObject.Model()) return false;
  bool ok = true;
  auto refuse = [&](const std::filesystem::path& File) {
    std::string why = FileReadProblem(File);
    if (why.empty()) why = std::generic_category().message(EIO);
    LoggedMessageDlg(FormatText(LoadString(TextCannotRead), {File.string(), why}), mtError,
                     TMsgDlgButtons{mbOK});
    ok = false;
  };
  auto present = [](const std::filesystem::path& File) {
    bool missing = false;
    FileReadProblem(File, &missing);
    return !missing;
  };
  const auto par = InFolder(ModelFolder, Files.Parameters, "last.par");
  if (present(par) && ReadParameterFile(par, *MainObject.Model()) != 0) refuse(par);
  const auto xv = InFolder(ModelFolder, Files.Initial, "last.xv");
  if (present(xv) && LoadInitialConditionsFile(xv, false, States()) != 0) refuse(xv);
  MainObject.UpdateSubsystems();
  IdentifiersChanged();
  EvaluateAllTrees();
  const auto icf = InFolder(ModelFolder, Files.Config, "last.icf");
  if (present(icf) && !ReadRunConfigSections(icf)) refuse(icf);
  return ok;
}

bool BridgeSaveModelSession(const std::filesystem::path& ModelFolder, bool Desktop,
                            bool Identifiers, bool Initial) {
  if (!MainObject.Model()) return false;
  bool ok = true;
  if (Desktop && ConfigWriter()) ok = ConfigWriter()(ModelFolder / "last.icf") && ok;
  if (Identifiers)
    ok = SaveParameterFile(ModelFolder / "last.par", *MainObject.Model(), true) == 0 && ok;
  if (Initial) ok = SaveInitialConditions(ModelFolder, "last.xv", States()) == 0 && ok;
  return ok;
}

void SetSessionConfigWriter(TSessionConfigWriter Writer) { ConfigWriter() = std::move(Writer); }

int32_t BridgeRunOnce(const std::filesystem::path& ModelFolder, const TSimulSwitches& S) {
  if (!S.OutputFile.empty()) {
    const std::filesystem::path f(S.OutputFile);
    OutputFileName = f.has_parent_path() ? f.string() : (ModelFolder / f).string();
  }
  RunRecording = TRunRecording{};
  if (S.Record) {
    RunRecording.On = true;
    RunRecording.Folder = ModelFolder.string();
    RunRecording.Name = S.RecordName.empty() ? ModelFolder.filename().string() : S.RecordName;
    RunRecording.WriteParameters = [](const std::string& Path) {
      return MainObject.Model() && SaveParameterFile(Path, *MainObject.Model(), false) == 0;
    };
  }
  const int32_t code = RunOpenModel(0);
  const bool recordFailed = S.Record && RunRecording.Failed;
  if (code != 0 || recordFailed)
    LoggedMessageDlg(FormatText(LoadString(TextRunFailed), {std::to_string(code != 0 ? code : 48)}),
                     mtError, TMsgDlgButtons{mbOK});
  RunRecording = TRunRecording{};
  return (code == 0 && !recordFailed && !ModelCloseRequested) ? 0 : 1;
}
