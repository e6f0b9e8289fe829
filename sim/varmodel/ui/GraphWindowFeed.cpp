#include "sim/varmodel/ui/GraphWindowFeed.h"

#include "graphs/plot/ui/VXVarGraphs.h"
#include "platform/Messages.h"
#include "sim/binding/RunObservers.h"
#include "sim/solvers/RunState.h"
#include "sim/variables/VariableInfo.h"

bool ClearGraphCurves = true;

namespace {

// The reactions were switched on for the run by the windows' variables.
bool ReactionsSwitchedOn = false;
// The windows' commands run between output points, every few milliseconds.
TEventPacer Events;

bool NeedsReactions() {
  for (TVXVarGraphs* W : RegisteredGraphWindows())
    for (int32_t i = 0; i < W->VariableCount(); ++i) {
      const TVariableInfo* I = W->GetVariable(i)->Info();
      if (I && ReadsJointReactions(I->Kind)) return true;
    }
  return false;
}

bool Start(int32_t, bool) {
  Events = TEventPacer{};
  ReactionsSwitchedOn = false;
  if (RegisteredGraphWindows().empty()) return true;
  if (!RunState.Reactions && NeedsReactions()) {
    RunState.Reactions = true;
    ReactionsSwitchedOn = true;
  }
  StartGraphWindows(ClearGraphCurves);
  return true;
}

void Output(double) {
  if (RegisteredGraphWindows().empty()) return;
  // Commands on the windows (deleting a curve, another abscissa) run
  // between output points, never inside the appending.
  Events.Process();
  AppendGraphWindowsPoints();
}

int32_t End(int32_t) {
  if (ReactionsSwitchedOn) RunState.Reactions = false;
  ReactionsSwitchedOn = false;
  return 0;
}

}  // namespace

int32_t InstallGraphWindowFeed() {
  static int32_t Id = 0;
  if (Id == 0)
    Id = AddRunObserver(
        {Start, Output, End, nullptr, [] { return !RegisteredGraphWindows().empty(); }});
  return Id;
}
