// The program-wide recording list on the pages "Переменные объекта" of the
// simulation inspector and of the pause window. The list's window is a
// higher part: it installs these hooks; empty ones leave the pages empty.
#pragma once

#include <functional>
#include <string>

class QWidget;

struct TAutoVarListHooks {
  // Docks the recording list's panel into Panel. Mode 1: the inspector
  // (list view silver, the target-name edit shown with the target name or
  // the model's name, compact view 1); mode 2: the pause window (compact
  // view 2; only when the list is recorded and holds variables). False
  // when nothing was docked.
  std::function<bool(QWidget* Panel, int Mode)> Show;
  // The list's window takes its panel back.
  std::function<void()> Release;
  // The docked view is rebuilt from the list.
  std::function<void()> Refresh;
  // A full run is about to start with automatic saving on: the list's file
  // name follows the target name (or the target name the file name).
  std::function<void()> BeforeRun;
  // The list leaves its locked state (its variables evaluate the current
  // state again).
  std::function<void()> Unlock;
  // The list's file name (empty without one).
  std::function<std::string()> FileName;
};
extern TAutoVarListHooks AutoVarListHooks;
