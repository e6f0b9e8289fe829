/*
 * Passes a non-empty program name to StartDetached and maps its answer to 0 or -1.
 */
#include "apps/common/WExecute.h"

#include "platform/Process.h"

int32_t ExecuteProgram(const std::string& Program, const std::vector<std::string>& Args,
                       int32_t /*ShowWindow*/) {
  if (Program.empty()) return -1;
  return StartDetached(Program, Args) ? 0 : -1;
}
