#include "sim/shell/ModelSession.h"

#include "sim/shell/SimulatorOptions.h"

#include <cerrno>
#include <system_error>

#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "model/VXObject.h"
#include "platform/Text.h"
#include "sim/binding/IdentifierChanges.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/RunVerdict.h"
#include "sim/binding/SimBuild.h"
#include "sim/binding/SimHooks.h"
#include "sim/binding/SimRun.h"
#include "sim/binding/SubsystemTrees.h"
#include "sim/errors/ErrorCodes.h"
#include "sim/shell/SessionConfig.h"
#include "sim/shell/SimulatorOptions.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/ParFile.h"
#include "sim/solvers/RunCodes.h"
#include "sim/solvers/XvFile.h"

namespace fs = std::filesystem;

TSessionHooks SessionHooks;

namespace {

constexpr int32_t TextCannotRead = 90421;
constexpr int32_t CodeCannotCreate = 48;
constexpr int32_t TextSwitchNotAvailableModelSession = 90492;
constexpr int32_t TextNotReadWhole = 90494;
constexpr int32_t TextSessionNotWritten = 93701;

fs::path InFolder(const fs::path& Folder, const std::string& Name, const char* Default) {
  if (Name.empty()) return Folder / Default;
  const fs::path p(Name);
  return p.is_absolute() ? p : Folder / p;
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

// Makes a model folder the current location for the time of a scope.
class TLocationScope {
 public:
  explicit TLocationScope(const fs::path& ModelFolder)
      : FFolder(ModelsFolder), FName(CurrentModelName) {
    fs::path F = ModelFolder.lexically_normal();
    if (!F.has_filename()) F = F.parent_path();
    ModelsFolder = F.parent_path().string();
    CurrentModelName = F.filename().string();
  }
  ~TLocationScope() {
    ModelsFolder = FFolder;
    CurrentModelName = FName;
  }

 private:
  std::string FFolder, FName;
};

}  // namespace

namespace {
// The first file of the open model's working state that did not read
// whole; empty when every one did (or none was there).
fs::path NotWholeFile;
// A file of the working state did not read whole: the working state is not
// written back over it (nor over the files read with it) when the model is
// left.
void NoteNotWhole(const fs::path& File) {
  if (NotWholeFile.empty()) NotWholeFile = File;
  // Nor does a run start from it (the run configuration says so itself).
  if (File.filename() != "last.icf")
    SetRunBar(TRunBarKind::StateNotWhole, File.string(),
              FormatText(LoadString(TextNotReadWhole), {File.string()}));
}
}  // namespace

bool SessionReadWhole() { return NotWholeFile.empty(); }
std::string SessionNotWholeFile() { return NotWholeFile.string(); }

bool RestoreSession(const fs::path& ModelFolder, const TSessionFiles& Files) {
  NotWholeFile.clear();
  bool unreadable = false;
  // A file that is there but cannot be read is logged and fails the
  // restore; a missing one is passed over without a word.
  auto present = [&](const fs::path& File) {
    bool missing = false;
    std::string why = FileReadProblem(File, &missing);
    if (missing) return false;
    if (why.empty()) return true;
    LoggedMessageDlg(FormatText(LoadString(TextCannotRead), {File.string(), why}), mtError,
                     TMsgDlgButtons{mbOK});
    NoteNotWhole(File);
    unreadable = true;
    return false;
  };
  auto refuse = [&](const fs::path& File) {
    std::string why = FileReadProblem(File);
    if (why.empty()) why = std::generic_category().message(EIO);
    LoggedMessageDlg(FormatText(LoadString(TextCannotRead), {File.string(), why}), mtError,
                     TMsgDlgButtons{mbOK});
    NoteNotWhole(File);
    unreadable = true;
  };

  const fs::path par = InFolder(ModelFolder, Files.Parameters, "last.par");
  if (present(par) && MainObject.Model()) {
    // A value that is not a finite number was reported with its line by the
    // reader; another failure is the file's.
    TParUnread Unread;
    const int32_t code =
        ReadParameterFile(par, *MainObject.Model(), nullptr, nullptr, nullptr, &Unread);
    if (code == RunCodeNotFinite) {
      NoteNotWhole(par);
      unreadable = true;
    } else if (code != 0) {
      refuse(par);
    } else if (Unread.Line > 0) {
      // A line that set nothing: an unattended run would compute with other
      // values than the file holds, so it stops; the window goes on with
      // the lines it could take and says which line it could not.
      LoggedMessageDlg(UnreadParameterLineText(par, Unread), Files.Strict ? mtError : mtWarning,
                       TMsgDlgButtons{mbOK});
      NoteNotWhole(par);
      if (Files.Strict) {
        AddLogLine(FormatText(LoadString(TextNotReadWhole), {par.string()}));
        unreadable = true;
      }
    }
  }
  if (unreadable) return false;
  auto notAvailable = [](const char* Switch) {
    AddLogLine(FormatText(LoadString(TextSwitchNotAvailableModelSession), {Switch}));
    return false;
  };
  if (IsRailwayModel) {
    const fs::path rwc = InFolder(ModelFolder, Files.Railway, "last.rwc");
    if (!SessionHooks.ReadRailwayConfig) {
      if (!Files.Railway.empty()) return notAvailable("/R");
    } else if (present(rwc) && !SessionHooks.ReadRailwayConfig(rwc)) {
      // The reader said why, with the file and the line. An unattended run
      // stops; the window reads the model's other files on, so that none of
      // them is lost with it, and writes none of them back.
      NoteNotWhole(rwc);
      if (Files.Strict) {
        AddLogLine(FormatText(LoadString(TextNotReadWhole), {rwc.string()}));
        return false;
      }
    }
    if (unreadable) return false;
  }
  // A file of an unattended run that was not read whole: its reader said
  // why; the log says that the run stops for it.
  auto notWhole = [&](const fs::path& File) {
    AddLogLine(FormatText(LoadString(TextNotReadWhole), {File.string()}));
    unreadable = true;
  };
  const fs::path xv = InFolder(ModelFolder, Files.Initial, "last.xv");
  if (present(xv) && LoadInitialConditionsFile(xv, true, OpenModelStates()) != 0) {
    NoteNotWhole(xv);
    if (Files.Strict) notWhole(xv);
  }
  if (unreadable) return false;
  // The contact switches of the model, <model name>.chc.
  const fs::path Name =
      ModelFolder.has_filename() ? ModelFolder.filename() : ModelFolder.parent_path().filename();
  MainObject.ReadChcFile(ModelFolder / (Name.string() + ".chc"));
  // The identifiers read reach the libraries and the built-in objects.
  MainObject.UpdateSubsystems();
  IdentifiersChanged();
  EvaluateAllTrees();

  const fs::path icf = InFolder(ModelFolder, Files.Config, "last.icf");
  if (present(icf) && !ReadSessionConfig(icf)) {
    // A file that stops at an error keeps what was read, and the run gate
    // refuses every run until a configuration reads whole: only a file that
    // cannot be loaded at all fails the restore.
    NoteNotWhole(icf);
    TStrings lines;
    if (!LoadTextFile(icf, &lines)) refuse(icf);
  }
  if (unreadable) return false;
  if (!Files.Finish.empty()) {
    if (!SessionHooks.LoadFinishConditions) return notAvailable("/E");
    if (!SessionHooks.LoadFinishConditions(InFolder(ModelFolder, Files.Finish, ""))) return false;
  }
  return true;
}

bool SaveModelSession(const fs::path& ModelFolder, bool SaveConfig, bool SaveIdentifiers,
                      bool SaveInitial) {
  if (ModelFolder.empty()) return true;
  if (!NotWholeFile.empty()) {
    // What was read in part is not written back with less, and the files
    // read with it stay as they are: the user is told once, and the model's
    // next opening reads them all again.
    LoggedMessageDlg(FormatText(LoadString(TextSessionNotWritten), {NotWholeFile.string()}),
                     mtWarning, TMsgDlgButtons{mbOK});
    NotWholeFile.clear();
    return true;
  }
  const TLocationScope location(ModelFolder);
  bool ok = true;
  if (SaveConfig) ok = WriteSessionConfig(ModelFolder / "last.icf") && ok;
  if (SaveIdentifiers && MainObject.Model())
    ok = SaveParameterFile(ModelFolder / "last.par", *MainObject.Model(), true) == 0 && ok;
  if (SaveInitial && MainObject.IsOpen()) {
    if (SaveInitialConditions(ModelFolder, "last.xv", OpenModelStates()) != 0) {
      ReportError(CodeCannotCreate, (ModelFolder / "last.xv").string(), ErrorKind::Error);
      ok = false;
    }
  }
  return SaveRailwaySession(ModelFolder) && ok;
}

bool SaveRailwaySession(const fs::path& ModelFolder) {
  // Without a model folder there is no session to keep: never the current
  // folder of the process.
  if (ModelFolder.empty() || !IsRailwayModel || !SimulatorOptions().AutoSaveRWCfg ||
      !SessionHooks.SaveRailwayConfig || !NotWholeFile.empty())
    return true;
  return SessionHooks.SaveRailwayConfig(ModelFolder / "last.rwc");
}
