/*
 * Decides what a pause does to a run. The answer travels through RunState.Interrupted:
 * ShowPauseWindow stores the hook's result there, and PauseHandling returns its negation. Both
 * hooks live in function-local statics, built on first use, and may be empty.
 */
#include "sim/solvers/PauseHook.h"

#include "elementbase/MessageLog.h"
#include "foundation/KeyPolling.h"
#include "platform/Messages.h"
#include "sim/solvers/RunState.h"

namespace {
std::function<void(bool)>& PauseState() {
  static std::function<void(bool)> h;
  return h;
}
TPauseWindowHook& Hook() {
  static TPauseWindowHook h;
  return h;
}
}  // namespace

TPauseWindowHook SetPauseWindowHook(TPauseWindowHook H) {
  TPauseWindowHook old = std::move(Hook());
  Hook() = std::move(H);
  return old;
}

bool PauseWindowInstalled() { return bool(Hook()); }

bool UnattendedRun() { return SilentMessageBoxes() || InBatchMode(); }

bool PauseHandling(bool Inside, const TPauseRequest& Request) {
  if (UnattendedRun()) {
    RunState.Interrupted = true;
    return Inside;
  }
  RunState.Interrupted = false;
  // KeySeen stands for a key noticed earlier; clearing it before the read keeps one key from
  // counting twice.
  if (KeyPressed() || RunState.KeySeen) {
    RunState.KeySeen = false;
    const int32_t key = ReadKey(true);
    if (key == 27 || key == 32) {
      FlushKeys();
      ShowPauseWindow(Request);
    } else if (key != 0 && Request.KeyToModel) {
      Request.KeyToModel(key);
    }
  } else {
    ShowPauseWindow(Request);
  }
  // Still true after a key went to the model, since the flag was cleared above.
  return !RunState.Interrupted;
}

void SetPauseStateHook(std::function<void(bool Paused)> Hook) { PauseState() = std::move(Hook); }

void ShowPauseWindow(const TPauseRequest& Request) {
  RunState.Pause = true;
  if (PauseState()) PauseState()(true);
  // Tested again because this function can be called directly, without PauseHandling's check.
  RunState.Interrupted = (Hook() && !UnattendedRun()) ? Hook()(Request) : true;
  RunState.Pause = false;
  if (PauseState()) PauseState()(false);
}
