#include "sim/binding/RunObservers.h"

#include "sim/solvers/PauseHook.h"

#include <utility>
#include <vector>

namespace {

struct TEntry {
  int32_t Id;
  TRunObserver Observer;
};
std::vector<TEntry> Observers;
int32_t NextId = 1;

}  // namespace

int32_t AddRunObserver(TRunObserver Observer) {
  // The run's pause window reaches the observers.
  SetPauseStateHook(RunPause);
  Observers.push_back({NextId, std::move(Observer)});
  return NextId++;
}

void RemoveRunObserver(int32_t Id) {
  std::erase_if(Observers, [Id](const TEntry& E) { return E.Id == Id; });
}

bool RunStart(int32_t Mode, bool Replay) {
  const std::vector<TEntry> Now = Observers;
  for (size_t k = 0; k < Now.size(); ++k) {
    if (!Now[k].Observer.Start || Now[k].Observer.Start(Mode, Replay)) continue;
    for (size_t j = 0; j < k; ++j)
      if (Now[j].Observer.End) Now[j].Observer.End(-1);
    return false;
  }
  return true;
}

void RunOutput(double t) {
  const std::vector<TEntry> Now = Observers;
  for (const auto& E : Now)
    if (E.Observer.Output) E.Observer.Output(t);
}

int32_t RunEnd(int32_t Code) {
  const std::vector<TEntry> Now = Observers;
  int32_t Result = 0;
  for (const auto& E : Now)
    if (E.Observer.End) {
      const int32_t c = E.Observer.End(Code);
      if (Result == 0) Result = c;
    }
  return Result;
}

void RunPause(bool Paused) {
  const std::vector<TEntry> Now = Observers;
  for (const auto& E : Now)
    if (E.Observer.Pause) E.Observer.Pause(Paused);
}
