// VxInput's command line and its batch run: synthesis (/G), build (/C) or
// both of the model folder given as argument 1, without a window or a
// question, the messages and progress in the log file of /F, and an exit
// code that tells success (0) from failure.
#pragma once

#include <cstdint>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "elementbase/ReadUtil.h"

struct TInputCommandLine {
  std::string ModelPath;       // argument 1
  uint8_t BatchMode = 0;       // 0 interactive, 2 synthesis, 3 build, 4 synthesis and build
  std::string LogFile;         // /F<file>
  bool ShowProgress = false;   // /I: the progress window is shown
  bool SynthesizeAll = false;  // /B: every external sub-model is synthesised
  bool RewriteOff = false;     // /N: the user unit is not rewritten
  int32_t Language = -1;       // /L0 Pascal, /L1 C++; -1 when not given
  int32_t Method = -1;         // /M0../M3: synthesis method; -1: the recommended one
};

// Reads the arguments after the program name. Argument 1 is the model path
// whatever it looks like; from argument 2 on, "/x..." and "-x..." are
// switches (letter in either case); other arguments are ignored.
TInputCommandLine ParseInputCommandLine(const std::vector<std::string>& Args);

// The batch run of a batch mode 2, 3 or 4: loads and verifies the model
// into the message log, synthesises and/or builds, appends the progress
// lines to the log and writes it to the /F file. Progress receives the
// progress lines as they come (the progress window follows it). The
// result is the process exit code: 0 only when the model was read and
// valid and every synthesis and build succeeded. A run that failed writes
// its messages to Reasons as well (standard error): the log of /F may be
// missing or may be what could not be written.
int32_t RunInputBatch(const TInputCommandLine& Cmd, TStrings& Progress,
                      std::ostream& Reasons = std::cerr);
