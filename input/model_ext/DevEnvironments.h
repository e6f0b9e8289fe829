// Outside compilers and development environments.
//
// The installed-product queries ask about development environments that
// exist only on another platform (Delphi, C++Builder, Visual C++): here none
// is ever installed, so they answer false, an empty list, 0 or an empty
// command; callers keep their logic for a machine without them.
//
// The compiler search of the options dialog finds the compilers this system
// builds with: fpc for the Pascal back end, g++ (or clang++) for the C++
// back end. A candidate is looked up on PATH and then in the folders of the
// options, and only counts when running it answers: every run is a program
// with an argument list and a time limit, never a shell command.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TInputOptions;

// Installed-product queries (none is installed here).
bool IsDelphiInstalled();
std::vector<std::string> GetDelphiVersions();
bool DelphiVersionInstalled(const std::string& Version);
std::string GetLatestDelphiVersion();
int32_t CountDelphiVersions();
bool CBuilderInstalled();
std::vector<std::string> GetCBuilderVersions();
bool CBuilderVersionInstalled(const std::string& Version);
std::string GetLatestCBuilderVersion();
int32_t CountCppBuilderVersions();
bool VisualCInstalled();
std::vector<std::string> GetVisualCVersions();
bool VisualCVersionInstalled(const std::string& Version);
int32_t CountVisualCppVersions();

// Command lines that open a generated project in an environment: empty when
// the option is off or no environment is found (never a command that cannot
// start). The shell opens the generated source folder instead.
std::string GetDelphiIDECommand();
std::string GetCBuilderIDECommand();
std::string GetVisualCIDECommand();

// The number of installed C++Builder versions, counted once at VxInput's
// start (StartInputOptions) and not refreshed.
extern int32_t CppBuilderVersionCount;

// Time limit of one probing run of a compiler.
constexpr int32_t CompilerProbeTimeoutMs = 15000;

// The compilers the three find buttons look for.
enum class TCompilerKind : int32_t {
  Pascal,  // fpc ("Найти Delphi")
  Gnu,     // g++ ("Найти Visual C")
  Clang,   // clang++ ("Найти Borland C++ Builder ")
};

// The program name looked for ("fpc", "g++", "clang++").
std::string CompilerProgramName(TCompilerKind Kind);

// fpc: the version that "-iV" answers (trimmed), or empty when the file is
// not an executable that answers one.
std::string PascalCompilerVersion(const std::string& Program);
// g++ / clang++: true when the file is an executable that answers
// "--version" with exit code 0 and some text.
bool CppCompilerAnswers(const std::string& Program);
// True when Program names an existing regular file that may be executed.
bool IsExecutableFile(const std::string& Program);

// The folder of fpc's run-time units: the folder holding system.ppu for the
// compiler's version and target ("-iV", "-iTP", "-iTO"); empty when none.
std::string PascalUnitFolder(const std::string& Program);
// The folder of the C++ run-time library ("-print-file-name=libstdc++.so",
// when the answer names an existing file); empty when none.
std::string CppLibraryFolder(const std::string& Program);
// A folder of the compiler's include search list that holds stdlib.h (the
// last one, the plain C headers); empty when none.
std::string CppHeaderFolder(const std::string& Program);

// The folder holds a file of that name (exact spelling).
bool FolderHolds(const std::string& Folder, const std::string& FileName);

// The first program of Kind that answers its check, looked up in PATH's
// folders and then in ExtraFolders (each folder, then its "bin" sub-folder);
// empty when none answers.
std::string LocateCompiler(TCompilerKind Kind, const std::vector<std::string>& ExtraFolders);

// The folders of the options that the search looks into after PATH: the
// folders of the stored compiler files (DCCPath, VisualCLPath, BCCPath).
std::vector<std::string> OptionCompilerFolders(const TInputOptions& Options);

// What a find button found, in the order of its checks.
struct TCompilerSearch {
  bool Complete = false;    // every check passed
  std::string Compiler;     // DCCPath / VisualCLPath
  std::string LibraryPath;  // DCUPath / VisualCLibPath
  std::string HeaderPath;   // VisualCHPath (C++ only)
};

// The search of one find button: the checks run in order and stop at the
// first that fails; what passed before stays found.
TCompilerSearch SearchCompiler(TCompilerKind Kind, const std::vector<std::string>& ExtraFolders);

// Stores what a search found into Options (the fields of Kind), leaving the
// fields it did not find as they were.
void ApplyCompilerSearch(TCompilerKind Kind, const TCompilerSearch& Found, TInputOptions& Options);

// Language text 633 for Kind: the failure of a search, naming the compiler.
std::string CompilerNotFoundText(TCompilerKind Kind);
