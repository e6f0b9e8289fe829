/*
 * Guards the shell's session functions: restoring and saving go ahead only while a model is open,
 * and their result is passed on unchanged.
 */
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
  // Without an open model nothing is read and the caller gets false, the same result as for a
  // failed read.
  if (!MainObject.Model()) return false;
  return RestoreSession(ModelFolder, Files);
}

bool BridgeSaveModelSession(const std::filesystem::path& ModelFolder, bool Desktop,
                            bool Identifiers, bool Initial) {
  if (!MainObject.Model()) return false;
  return SaveModelSession(ModelFolder, Desktop, Identifiers, Initial);
}
