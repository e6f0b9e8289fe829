// Start-up steps that both programs take with and without windows, and the
// start of a run without windows: an application object without a display,
// the services of the model, the language table with Qt's own texts in its
// language, and the number-separator check.
#pragma once

#include <QCoreApplication>
#include <cstdint>
#include <memory>

// Prints "<Name> <version>" and answers true when --version is among the
// arguments.
bool PrintVersionRequested(int argc, char** argv, const char* Name);
// The first steps of a program's start: false after --version, which ends
// the program (code 0). Otherwise ProgramKind becomes Kind, and batch (/b)
// and silent server (/s) runs, which have nobody to answer a box (not even
// the one of a broken installation), answer every box silently. Argument
// 1 is the model.
bool BeginProgramStart(int argc, char** argv, const char* Name, int32_t Kind);
// The language table (a missing one ends the program), Qt's own texts in
// its language (a language whose translation Qt lacks leaves them English
// and a line in the log) and the number separators; false when the
// separators cannot be had and the program is to end.
bool LoadProgramTexts();

// A started program: its application object, or none and the code to end
// with.
template <class TApp>
struct TStartOf {
  std::unique_ptr<TApp> App;
  int32_t ExitCode = 0;  // meaningful when App is empty: end the program with it
};

// LoadProgramTexts for Start: when the program is to end, its application
// object is gone and its code is 1.
template <class TApp>
bool LoadProgramTexts(TStartOf<TApp>& Start) {
  if (LoadProgramTexts()) return true;
  Start.App.reset();
  Start.ExitCode = 1;
  return false;
}

using TBatchStart = TStartOf<QCoreApplication>;

// The start of an unattended run, which needs no display and loads no
// window library: Kind is 2 for VxSimul.
TBatchStart StartBatchProgram(int& argc, char** argv, const char* Name, int32_t Kind);
