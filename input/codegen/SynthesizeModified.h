// The synthesis of a model and of its modified external sub-models,
// followed by the build: the work that the synthesis dialog and VxInput's
// batch switches share.
//
// The equation synthesis itself sits above this target; it reaches the
// driver through SynthesizeEquationsHook, which the synthesis installs at
// program start. Until then every synthesis fails with the protocol line
// and error "Equation synthesis not available", never as a success.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "elementbase/ReadUtil.h"

class TVXSimpleObject;
class TSyntParam;

// One synthesis run of Model with Param, its progress in Protocol; true when
// the equations were derived and their sources written.
using TSynthesizeEquationsProc =
    std::function<bool(TSyntParam& Param, TVXSimpleObject& Model, TStrings& Protocol)>;
extern TSynthesizeEquationsProc SynthesizeEquationsHook;

// Whether the last synthesis run began writing the model's files; the
// installed synthesis sets it (false for a run refused before it wrote
// anything), and it stays true when the synthesis cannot tell.
extern bool SynthesisOutputWritten;

// The text a synthesis gives while no synthesis is installed.
extern const char* const SynthesisNotAvailableText;

// Runs the installed synthesis, or reports that there is none (protocol
// line and error box, the log in batch modes) and answers false.
bool SynthesizeEquations(TSyntParam& Param, TVXSimpleObject& Model, TStrings& Protocol);

// The compiler check before a build: true when the compiler of Language is
// found (discovery alone). Otherwise, interactively, CheckCompilerQuery (the
// main window's question that may open the options) is asked when installed;
// in batch modes, or without it, the missing compiler is reported by name
// (text 633) and the answer is false.
extern std::function<bool(int32_t Language)> CheckCompilerQuery;
bool CheckCompiler(int32_t Language);

// Synthesises Model (the current model) with SyntParam and then every
// external sub-model that needs it, saves them, and builds when Compile is
// set and the compiler check passes. Automatic takes each model's
// recommended method; All re-synthesises every external sub-model. ModelName
// and ModelParentDir, and each sub-model's owner, are put back whatever
// happens. True when every synthesis (and, with Compile, every build)
// succeeded; a failed synthesis reports error 214 (text 279) and builds
// nothing.
bool SynthesizeModified(TVXSimpleObject& Model, TStrings& Protocol, bool Automatic, bool Compile,
                        bool All);
