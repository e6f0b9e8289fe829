// The observers of runs and replays: whatever records or shows the outputs
// of a run (the variable lists, later the graph and animation windows)
// hears of its start, of every output point and of its end.
#pragma once

#include <cstdint>
#include <functional>

struct TRunObserver {
  // A run in Mode (Replay false) or a replay of a recording (Replay true)
  // is about to start; false refuses it (the observer said why).
  std::function<bool(int32_t Mode, bool Replay)> Start;
  // After every output point, the model's outputs updated; t is the model
  // time of the point.
  std::function<void(double t)> Output;
  // The end of a run that started, also after a failure (Code, 0 when it
  // ended normally; -1 when another observer refused the start); a non-zero
  // answer is the observer's own failure.
  std::function<int32_t(int32_t Code)> End;
  // The run's pause window opens (true) and closes again (false).
  std::function<void(bool Paused)> Pause;
  // Whether Output reads the model's state in the run that started (the
  // bodies at the output point): asked at every output point; an observer
  // without it reads whenever it has an Output.
  std::function<bool()> ReadsOutput;
};

// Adds an observer; the id removes it again.
int32_t AddRunObserver(TRunObserver Observer);
void RemoveRunObserver(int32_t Id);

// What the runs call. RunStart asks every observer in order; when one
// refuses, those that accepted hear the end at once and the answer is
// false. RunEnd returns the first non-zero answer of the observers.
bool RunStart(int32_t Mode, bool Replay);
void RunOutput(double t);
int32_t RunEnd(int32_t Code);
void RunPause(bool Paused);
// True when some observer reads the model's state at the output points.
bool RunOutputRead();
