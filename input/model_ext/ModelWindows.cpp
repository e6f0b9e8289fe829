/*
 * Holds the two parallel lists and switches tab wrapping window by window, muting tree reactions
 * around each switch.
 */
#include "input/model_ext/ModelWindows.h"

std::vector<TVXObject*> OpenModels;
std::vector<TModelWindowLink*> ModelWindows;

void SetModelWindowsMultiLine(bool MultiLine) {
  for (TModelWindowLink* w : ModelWindows) {
    if (w == nullptr) continue;
    w->TreeReactionsSuppressed = true;
    w->SetTabControlMultiLine(MultiLine);
    w->TreeReactionsSuppressed = false;
  }
}
