// Polling of the keyboard and mouse by long computations: the routines read
// the platform's key buffer (platform/KeyBuffer.h), which collects input
// while the work lets the message loop run.
#pragma once

#include <cstdint>

// Program-wide modifier flags, set while a Shift or Ctrl press waits ahead of
// a further key.
extern bool KeyShiftDown;
extern bool KeyCtrlDown;

// True when a key press other than Shift or Ctrl waits (it stays waiting).
// Shift and Ctrl presses and all key releases met on the way are removed and
// update the flags; both flags are cleared when no key message is left.
bool KeyPressed();
// Virtual-key code of the first waiting key message (removed when Remove);
// a letter comes back as its small letter unless Shift is down. 0, with
// both flags cleared, when no key message waits.
int32_t ReadKey(bool Remove);
// Removes every waiting key message.
void FlushKeys();
void FlushMouseMoves();
void FlushMouseClicks();
