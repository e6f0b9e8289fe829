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

bool BridgeRestoreSession(const std::filesystem::path& ModelFolder, const TSessionFiles& Files) {
  if (!MainObject.Model()) return false;
  return RestoreSession(ModelFolder, Files);
}

bool BridgeSaveModelSession(const std::filesystem::path& ModelFolder, bool Desktop,
                            bool Identifiers, bool Initial) {
  if (!MainObject.Model()) return false;
  return SaveModelSession(ModelFolder, Desktop, Identifiers, Initial);
}

namespace {
constexpr int32_t TextRunFailed = 465;
}  // namespace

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
