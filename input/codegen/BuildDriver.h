// The build of a model library: the generated sources of a model folder
// (Pascal/VxTask.dpr or C/VxTask.cpp) are turned into VxTask.so by the
// outside compiler of the output language (fpc or g++).
//
// The compiler runs through the build script CompWDll.sh, written into the
// model folder: it runs the program and arguments it is given, collects the
// output in wCompile.er and writes the end marker. Every path reaches the
// script as an argument, never as part of its text, and the script runs
// with the model folder as its working folder. The library is built under a
// temporary name and renamed over VxTask.so only when the compiler ended
// with code 0 and wrote it, so VxTask.so is never half written, and a
// library that a simulator has mapped is replaced, never truncated.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "elementbase/ReadUtil.h"

class TVXSimpleObject;

// Names of the files of a build in the model folder.
extern const char* const BuildScriptName;     // "CompWDll.sh"
extern const char* const CompilerOutputName;  // "wCompile.er"
extern const char* const EndMarkerName;       // "end"
extern const char* const ModelLibraryName;    // "VxTask.so"

// C++: the list, in the C folder, of the separate source units that the
// build compiles to objects at the same time (one file name a line) and
// links with VxTask.cpp; the element writer writes it.
extern const char* const SourceUnitListName;  // "VxTask.units"
// The names of the list that are plain C++ source names ([A-Za-z0-9_]+.cpp);
// none when the list is missing.
std::vector<std::string> ReadSourceUnitList(const std::filesystem::path& List);
// Jobs of the build that run at the same time (the processors of the machine).
extern int32_t BuildJobs;

// The folder of the generated sources of a language: "Pascal" or "C".
std::string LanguageFolder(int32_t Language);

// The user control unit that the user-unit writer leaves for the user:
// <folder>/<language folder>/Cl<unit name of Name>.pas (.hpp for C++), the
// name made as the writers make it (UnitModelName).
std::filesystem::path UserUnitFile(const std::filesystem::path& ModelFolder, int32_t Language,
                                   const std::string& Name);
// The user control unit of a model: in its build folder, named after its
// folder (ModelUnitName) as the writers name it.
std::filesystem::path UserUnitFile(const TVXSimpleObject& Model, int32_t Language);

// The model folder of a root model (its parent folder and name) or of an
// external sub-model (the folder GetSubsystemDir finds and its folder name);
// empty when an external sub-model's folder is not found.
std::filesystem::path ModelBuildFolder(const TVXSimpleObject& Model);

// The compiler of a language: the compiler file of the options (DCCPath for
// Pascal, VisualCLPath for C++) when it answers its check, otherwise the
// first fpc / g++ that answers on PATH or in the options' folders. Empty
// when none is found. Discovery alone: nothing is asked.
std::string FindBuildCompiler(int32_t Language);

// The program name the language builds with ("fpc", "g++").
std::string BuildCompilerName(int32_t Language);

// The argument list of the compiler for a build in ModelFolder (run with
// the model folder as working folder) that writes Output.
std::vector<std::string> CompilerArguments(int32_t Language,
                                           const std::filesystem::path& ModelFolder,
                                           const std::filesystem::path& Output,
                                           const std::filesystem::path& UnitFolder);

// The text of the build script; fixed, it holds no path.
std::string BuildScriptText();

// The first error line of a compiler's output, with its place.
struct TCompilerError {
  std::filesystem::path File;  // as resolved (relative names against the model folder)
  int32_t Line = 0;            // 1-based; 0 when the line gives none
  std::string Message;         // the compiler's line as it stands
};

// Reads one line of compiler output in one of the forms
//   file:line:col: error: text        (GNU; also "fatal error", no column)
//   file(line,col) Error: text        (Free Pascal; also Fatal, no column)
//   file(line) : error ...            (the older form)
//   Error E1234 file line: text       (the older command-line form)
// into File (as written) and Line; false when the line gives no place.
bool ParseCompilerErrorLine(const std::string& Text, std::string& File, int32_t& Line);

// Reads <ModelFolder>/wCompile.er: the first line that holds "error" or
// "fatal" (any case) as a word of its own becomes Err, its file resolved against the model
// folder (absolute names stay; a bare name that is not in the model folder
// is looked up in the language's source folder). The file is removed when
// an error line was found. False when there is no output file or no error
// line.
bool ShowCompilerError(const std::filesystem::path& ModelFolder, int32_t Language,
                       TCompilerError& Err);

// True when File lies inside the model folder or the installation's com/
// folder (compared as canonical paths): only such a file is opened in the
// text editor.
bool MayOpenInEditor(const std::filesystem::path& File, const std::filesystem::path& ModelFolder);

// The text editor of the main window: opens File (or activates its page)
// and selects Line (1-based). Installed by the editor window; until then a
// compiler error is only reported, nothing is opened.
extern std::function<void(const std::filesystem::path& File, int32_t Line)> OpenSourceAtLineHook;

// Builds the library of one model (root model or external sub-model) in its
// folder. Language 0 builds with fpc, 1 with g++. The old library is removed
// first (error 577 when it cannot be); a missing compiler is reader error
// 218 (text 283) with its name. After the build the first compiler error, if
// any, goes to an error box (the log in batch modes) and, interactively,
// the editor opens the source line. True only when the compiler ended with
// code 0 and its library became VxTask.so.
bool BuildModelLibrary(TVXSimpleObject& Model, int32_t Language, TStrings* Protocol);

// True when this process has put a library it built into Folder. What lies
// in the folder later may be another program's doing (a second build of the
// same model removes the old library first), so a run judges its own build
// by this, not by the folder.
bool LibraryPlacedIn(const std::filesystem::path& Folder);

// Builds the library of the model and of every external sub-model that
// needs one (each name once; an up-to-date library is kept), writing the
// progress into Protocol (may be null), and ends with the information box
// 575 or the error box 576. True when every build succeeded.
bool CompileSubsystemTree(TVXSimpleObject& Model, int32_t Language, TStrings* Protocol);
