// VxInput's open models and their model windows, index for index: the model
// at OpenModels[i] is shown by ModelWindows[i]. Neither list owns its
// items; the shell keeps both in step when it opens and closes windows.
#pragma once

#include <vector>

class TVXObject;

// What the rest of VxInput needs of a model window here; the window of the
// GUI implements it.
class TModelWindowLink {
 public:
  virtual ~TModelWindowLink() = default;
  // While raised, the window ignores changes and double-clicks of its
  // element tree.
  bool TreeReactionsSuppressed = false;
  // The page tabs (TabControl) wrap into several rows, or stay in one.
  virtual void SetTabControlMultiLine(bool MultiLine) = 0;
};

extern std::vector<TVXObject*> OpenModels;
extern std::vector<TModelWindowLink*> ModelWindows;

// Sets the multi-line mode of every model window's tabs, with the window's
// tree reactions suppressed meanwhile.
void SetModelWindowsMultiLine(bool MultiLine);
