// Work during which no events may run.
#pragma once

// While one lives, ProcessMessages and ProcessPostedMessages (platform/
// Messages.h) let no events run. A window's destructor holds one over the
// work it hands on (closing its model, giving the main window its commands
// back): an event let run there could reach the window halfway through its
// destruction.
class TMessagesHeld {
 public:
  TMessagesHeld();
  ~TMessagesHeld();
  TMessagesHeld(const TMessagesHeld&) = delete;
  TMessagesHeld& operator=(const TMessagesHeld&) = delete;
};
