// Whether the open model may run, with its reasons. Every start of a run
// (the batch run, the main window's commands, the inspector, the
// multi-variant runs through the batch run, optimisation, linear analysis)
// asks RunMayStart; RunOpenModel asks it itself, so a start that forgets
// cannot run a model that must not run.
#pragma once

#include <functional>
#include <string>
#include <vector>

enum class TRunBarKind {
  LeftOut,         // no library, and the built-in objects leave elements out
  LibraryOlder,    // the library was built from an earlier description
  ConfigNotWhole,  // the run configuration did not read whole
  StateNotWhole,   // a file of the model's working state did not read whole
  Method,          // the method in force is not one the model's kind takes
};

struct TRunBar {
  TRunBarKind Kind = TRunBarKind::LeftOut;
  // The reason in the words of an unattended run's refusal.
  std::string Text;
  // The model folder whose equations and library a build would make anew;
  // empty where a build is no remedy.
  std::string BuildFolder;
  // Already said where it was found (in an unattended run's log): the gate
  // does not log it again.
  bool Told = false;
};

// The reasons the open model cannot run now; empty when it may run. The
// elements left out and the method are read off the model and the settings
// as they stand; the others are recorded where they are found.
std::vector<TRunBar> RunBars();

// Recorded reasons: Key tells apart reasons of one kind (the subsystem
// folder of a library, the file of a configuration). Setting a kind's
// reason for a key replaces it.
void SetRunBar(TRunBarKind Kind, const std::string& Key, const std::string& Text,
               const std::string& BuildFolder = {}, bool Told = false);
void ClearRunBar(TRunBarKind Kind);
// At every open and close of a model.
void ClearRunBars();

// The gate: true when the open model may run. Otherwise every reason goes
// through the message-box hook (logged in an unattended run) and false is
// returned; in the window the refusal is the RunGateHooks.Refused hook's,
// which may offer the build.
bool RunMayStart();

// The text of all reasons, one paragraph each.
std::string RunBarsText(const std::vector<TRunBar>& Bars);

struct TRunGateHooks {
  // The window's refusal (installed by the main window): shows the reasons
  // and offers the build where one is the remedy.
  std::function<void(const std::vector<TRunBar>&)> Refused;
};
extern TRunGateHooks RunGateHooks;
