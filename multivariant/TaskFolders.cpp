/*
 * Fills a task's folder from the open model: the model files are copied from disk, then the
 * identifiers, railway configuration and initial state held in memory are written under the task
 * folder's name. The second part depends on CurrentModel; without an open model only the copies
 * are made.
 */
#include "multivariant/TaskFolders.h"

#include <system_error>

#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "model/PathCoordinate.h"
#include "multivariant/ResultFolders.h"
#include "sim/binding/SimRun.h"
#include "sim/shell/ModelSession.h"
#include "sim/shell/ShellState.h"
#include "sim/solvers/ParFile.h"
#include "sim/solvers/XvFile.h"

namespace fs = std::filesystem;

namespace {
constexpr int32_t TextFileNotCopiedTaskFolders = 90564;
}

bool CopyModelToTask(const fs::path& ModelFolder, const fs::path& TaskFolder) {
  std::string M = ModelFolder.string();
  if (M.size() > 1 && M.back() == '/') M.pop_back();
  std::string T = TaskFolder.string();
  // A trailing slash is cut before the name is taken, so "/a/t/" gives N = "t"; a lone "/" stays.
  if (T.size() > 1 && T.back() == '/') T.pop_back();
  const std::string N = ExtractLastFolderName(T);
  std::error_code Ec;
  if (!fs::is_directory(M, Ec) || !IsModelFolder(M)) return false;
  fs::create_directory(T, Ec);
  // A file that cannot be copied is reported and the loop goes on with the next one.
  for (const char* F : ModelFileNames)
    if (!SafeCopyFile(fs::path(M) / F, fs::path(T) / F))
      LoggedMessageDlg(
          FormatText(LoadString(TextFileNotCopiedTaskFolders), {(fs::path(M) / F).string()}),
          mtError, TMsgDlgButtons{mbOK});
  if (TVXSimpleObject* Model = CurrentModel()) {
    SaveParameterFile(fs::path(T) / (N + ".par"), *Model, true);
    // A railway model's configuration in force (the writer reports).
    if (IsRailwayModel && SessionHooks.SaveRailwayConfig)
      SessionHooks.SaveRailwayConfig(fs::path(T) / (N + ".rwc"));
    SaveInitialConditions(T, N + ".xv", OpenModelStates());
  }
  return true;
}
