#include "sim/binding/RunObservers.h"

#include "sim/binding/MainObject.h"
#include "sim/solvers/PauseHook.h"

#include <memory>
#include <utility>
#include <vector>

namespace {

struct TEntry {
  int32_t Id;
  std::shared_ptr<const TRunObserver> Observer;
};
std::vector<TEntry> Observers;
int32_t NextId = 1;

using TSnapshot = std::vector<std::shared_ptr<const TRunObserver>>;

// The observers as they stand when a call round begins: one that adds or
// removes observers (itself too) changes the list, not the round, and a
// removed one lives until the round ends. The snapshot's room is kept for
// the next round, so an output point does no heap work.
class TRound {
 public:
  TRound() {
    Now.swap(Spare);
    Now.clear();
    for (const TEntry& E : Observers) Now.push_back(E.Observer);
  }
  ~TRound() {
    Now.clear();
    Spare.swap(Now);
  }
  TRound(const TRound&) = delete;
  TRound& operator=(const TRound&) = delete;
  const TSnapshot& operator*() const { return Now; }

 private:
  // A round inside a round (an observer that starts one) finds no spare
  // room and makes its own.
  static inline TSnapshot Spare;
  TSnapshot Now;
};

}  // namespace

bool RunOutputRead() {
  for (const TEntry& E : Observers)
    if (E.Observer->Output && (!E.Observer->ReadsOutput || E.Observer->ReadsOutput())) return true;
  return false;
}

int32_t AddRunObserver(TRunObserver Observer) {
  // The run's pause window reaches the observers.
  SetPauseStateHook(RunPause);
  Observers.push_back({NextId, std::make_shared<const TRunObserver>(std::move(Observer))});
  return NextId++;
}

void RemoveRunObserver(int32_t Id) {
  std::erase_if(Observers, [Id](const TEntry& E) { return E.Id == Id; });
}

bool RunStart(int32_t Mode, bool Replay) {
  const TRound Round;
  const TSnapshot& Now = *Round;
  for (size_t k = 0; k < Now.size(); ++k) {
    if (!Now[k]->Start || Now[k]->Start(Mode, Replay)) continue;
    for (size_t j = 0; j < k; ++j)
      if (Now[j]->End) Now[j]->End(-1);
    return false;
  }
  return true;
}

void RunOutput(double t) {
  const TRound Round;
  for (const auto& O : *Round)
    if (O->Output) O->Output(t);
}

int32_t RunEnd(int32_t Code) {
  const TRound Round;
  int32_t Result = 0;
  for (const auto& O : *Round)
    if (O->End) {
      const int32_t c = O->End(Code);
      if (Result == 0) Result = c;
    }
  return Result;
}

void RunPause(bool Paused) {
  // What the pause shows and its windows read finds the bodies at the state.
  if (Paused) MainObject.EnsureOutputKinematics();
  const TRound Round;
  for (const auto& O : *Round)
    if (O->Pause) O->Pause(Paused);
}
