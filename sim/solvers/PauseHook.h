// The pause of a run: PauseHandling decides, by mode, whether a pause opens
// the pause window, and ShowPauseWindow hands it to the window that the
// windows target installs. The run waits inside the hook until the window
// has gone.
//
// No window ever opens in silent or batch runs (or before the hook is
// installed): there a pause ends the run as an interrupt, at the end of the
// output step when it came inside a step.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct TBdfTree;

// What the pause window needs of the run.
struct TPauseRequest {
  int32_t Mode = 0;                               // the run mode; not 0: only Continue is offered
  bool Linear = false;                            // a linear model: the linear solver frame
  bool AtEnd = false;                             // the end of the run in interactive mode
  const std::vector<TBdfTree*>* Trees = nullptr;  // restarted by a method change
  double ElapsedSeconds = 0;                      // wall time since the run started
  double WorkSeconds = 0;                         // wall time of the output steps
  // A key other than Esc or space pressed during the run: message 180 to
  // the model with the key code (nothing when empty).
  std::function<void(int32_t Key)> KeyToModel;
};

// Shows the pause window and waits until it has gone; true when the user
// interrupted the run.
using TPauseWindowHook = std::function<bool(const TPauseRequest&)>;
// Installs the hook (an empty one removes it); returns the one before.
TPauseWindowHook SetPauseWindowHook(TPauseWindowHook Hook);
bool PauseWindowInstalled();

// Told when the pause window opens (true) and has closed (false); the run
// observers of the binding install it (RunPause).
void SetPauseStateHook(std::function<void(bool Paused)> Hook);

// True while no window may open: silent message boxes or a batch mode.
bool UnattendedRun();

// The pause entry of the run: in an unattended run sets the interrupted flag
// and returns Inside (a step under way finishes; the run ends at the end of
// its output step); otherwise clears the flag and, when a key waits or was
// seen, reads it: Esc and space open the pause window, any other key goes
// to the model. Without a key the window opens. False when the run is to
// end.
bool PauseHandling(bool Inside, const TPauseRequest& Request);
// Sets the pause flag for the time the window is open and keeps the window's
// interrupted answer in RunState (interrupted when no window is installed).
void ShowPauseWindow(const TPauseRequest& Request);
