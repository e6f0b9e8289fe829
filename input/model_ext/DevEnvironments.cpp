/*
 * Finds usable Pascal and C++ compilers by running candidate programs with fixed arguments and
 * reading what they print. SearchCompiler drives the work: LocateCompiler picks the first
 * candidate that answers, then the library probe and, for C++, the header probe run on that same
 * program. ApplyCompilerSearch copies the non-empty results into the options. No answer is cached,
 * so a search starts several processes in turn, each with its own time limit. The queries about
 * Delphi, C++Builder and Visual C++ are constants.
 */
#include "input/model_ext/DevEnvironments.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "input/model_ext/InputOptions.h"
#include "platform/Process.h"
#include "platform/Text.h"

namespace fs = std::filesystem;

int32_t CppBuilderVersionCount = 0;

bool IsDelphiInstalled() { return false; }
std::vector<std::string> GetDelphiVersions() { return {}; }
bool DelphiVersionInstalled(const std::string&) { return false; }
std::string GetLatestDelphiVersion() { return {}; }
int32_t CountDelphiVersions() { return 0; }
bool CBuilderInstalled() { return false; }
std::vector<std::string> GetCBuilderVersions() { return {}; }
bool CBuilderVersionInstalled(const std::string&) { return false; }
std::string GetLatestCBuilderVersion() { return {}; }
int32_t CountCppBuilderVersions() { return 0; }
bool VisualCInstalled() { return false; }
std::vector<std::string> GetVisualCVersions() { return {}; }
bool VisualCVersionInstalled(const std::string&) { return false; }
int32_t CountVisualCppVersions() { return 0; }

std::string GetDelphiIDECommand() { return {}; }
std::string GetCBuilderIDECommand() { return {}; }
std::string GetVisualCIDECommand() { return {}; }

namespace {

// The first line of a probe's answer, trimmed; empty when the program did
// not run to a normal end with code 0.
std::string ProbeLine(const std::string& Program, const std::vector<std::string>& Args) {
  // Checked first so that a missing candidate costs a file lookup and not a process start.
  if (!IsExecutableFile(Program)) return {};
  const TProcessResult r = RunAndCapture(Program, Args, {}, CompilerProbeTimeoutMs);
  if (!r.Ok()) return {};
  // Only the first line counts, so a blank first line reads as no answer even when text follows
  // it.
  const std::vector<std::string> lines = SplitLines(r.Output);
  return lines.empty() ? std::string() : TrimSpaces(lines.front());
}

bool IsDirectory(const fs::path& p) {
  // The error_code overload does not throw; a path that cannot be examined reads as no folder.
  std::error_code ec;
  return fs::is_directory(p, ec);
}

bool IsRegularFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

// The installation prefixes of a program: the parent of its folder, for the
// path as given and for the file it finally links to.
std::vector<fs::path> InstallPrefixes(const std::string& Program) {
  std::vector<fs::path> out;
  auto add = [&](const fs::path& file) {
    // Two steps up from the file: "/usr/bin/fpc" gives "/usr/bin", then "/usr".
    const fs::path prefix = file.parent_path().parent_path();
    if (prefix.empty()) return;
    for (const fs::path& p : out)
      if (p == prefix) return;
    out.push_back(prefix);
  };
  std::error_code ec;
  // Made absolute first, since a relative "bin/fpc" has too few parent folders to go up two steps.
  const fs::path abs = fs::absolute(Program, ec);
  if (ec) return out;
  add(abs.lexically_normal());
  // A link can lead to another installation: "/usr/local/bin/fpc" linking to "/opt/fpc/bin/fpc"
  // yields "/usr/local" and then "/opt/fpc". When the link cannot be resolved, the first prefix is
  // still returned.
  const fs::path real = fs::canonical(abs, ec);
  if (!ec) add(real);
  return out;
}

std::vector<std::string> PathFolders() {
  std::vector<std::string> out;
  const char* path = std::getenv("PATH");
  if (path == nullptr) return out;
  std::string cur;
  for (const char* c = path;; ++c) {
    // The terminator is handled like a colon, so the last entry is stored without a step after the
    // loop. Relative entries are dropped along with empty ones.
    if (*c == ':' || *c == '\0') {
      // An empty entry would mean the current folder: never searched.
      if (!cur.empty() && cur.front() == '/') out.push_back(cur);
      cur.clear();
      if (*c == '\0') break;
    } else {
      cur += *c;
    }
  }
  return out;
}

bool CompilerAnswers(TCompilerKind Kind, const std::string& Program) {
  return Kind == TCompilerKind::Pascal ? !PascalCompilerVersion(Program).empty()
                                       : CppCompilerAnswers(Program);
}

}  // namespace

std::string CompilerProgramName(TCompilerKind Kind) {
  switch (Kind) {
    case TCompilerKind::Pascal:
      return "fpc";
    case TCompilerKind::Gnu:
      return "g++";
    case TCompilerKind::Clang:
      return "clang++";
  }
  return {};
}

bool IsExecutableFile(const std::string& Program) {
  // Folders usually carry the execute bit too, so access() alone would accept them; the regular
  // file test rules them out.
  return !Program.empty() && IsRegularFile(Program) && access(Program.c_str(), X_OK) == 0;
}

bool FolderHolds(const std::string& Folder, const std::string& FileName) {
  // FileName must be relative: joining an absolute path would discard Folder.
  return !Folder.empty() && IsDirectory(Folder) && IsRegularFile(fs::path(Folder) / FileName);
}

std::string PascalCompilerVersion(const std::string& Program) {
  const std::string v = ProbeLine(Program, {"-iV"});
  // A version begins with a digit ("3.2.2"); anything else is not fpc's answer.
  return !v.empty() && v.front() >= '0' && v.front() <= '9' ? v : std::string();
}

bool CppCompilerAnswers(const std::string& Program) {
  return !ProbeLine(Program, {"--version"}).empty();
}

std::string PascalUnitFolder(const std::string& Program) {
  const std::string version = PascalCompilerVersion(Program);
  if (version.empty()) return {};
  const std::string cpu = ProbeLine(Program, {"-iTP"});
  const std::string os = ProbeLine(Program, {"-iTO"});
  if (cpu.empty() || os.empty()) return {};
  // Version "3.2.2", processor "x86_64" and system "linux" give
  // "fpc/3.2.2/units/x86_64-linux/rtl".
  const fs::path tail = fs::path("fpc") / version / "units" / (cpu + "-" + os) / "rtl";
  for (const fs::path& prefix : InstallPrefixes(Program)) {
    // Upstream installs keep the units in <prefix>/lib/fpc, Debian's in
    // <prefix>/lib/<multiarch>/fpc.
    std::vector<fs::path> libs = {prefix / "lib", prefix / "lib64"};
    std::error_code ec;
    // A missing lib folder sets ec, so the loop body does not run and the two fixed candidates
    // remain.
    for (fs::directory_iterator it(prefix / "lib", ec), end; !ec && it != end; it.increment(ec))
      if (it->is_directory(ec)) libs.push_back(it->path());
    for (const fs::path& lib : libs)
      if (FolderHolds((lib / tail).string(), "system.ppu")) return (lib / tail).string();
  }
  return {};
}

std::string CppLibraryFolder(const std::string& Program) {
  const std::string file = ProbeLine(Program, {"-print-file-name=libstdc++.so"});
  // Without the library the compiler echoes the bare name back.
  if (file.empty() || file.front() != '/' || !IsRegularFile(file)) return {};
  // The folder stays as the compiler spells it, ".." parts included; the header folder, by
  // contrast, is normalized.
  return fs::path(file).parent_path().string();
}

std::string CppHeaderFolder(const std::string& Program) {
  if (!IsExecutableFile(Program)) return {};
  // Preprocessing the empty /dev/null yields no code, and -v makes the compiler list its include
  // folders. gcc and clang print that list on the error stream, so r.Output has to include it.
  const TProcessResult r =
      RunAndCapture(Program, {"-E", "-v", "-x", "c++", "/dev/null"}, {}, CompilerProbeTimeoutMs);
  if (!r.Ok()) return {};
  std::string found;
  bool inList = false;
  for (const std::string& raw : SplitLines(r.Output)) {
    const std::string line = TrimSpaces(raw);
    if (line.rfind("#include <...> search starts here", 0) == 0) {
      inList = true;
    } else if (line.rfind("End of search list", 0) == 0) {
      inList = false;
    } else if (inList && !line.empty() && line.front() == '/') {
      std::string folder = line;
      // clang can add a note to an entry, as in "/System/Library/Frameworks (framework
      // directory)"; the path ends before " (".
      if (const size_t p = folder.find(" ("); p != std::string::npos) folder.resize(p);
      // Each match replaces the one before. libstdc++ has a stdlib.h of its own in a folder listed
      // earlier, so stopping at the first match would return the C++ folder.
      if (FolderHolds(folder, "stdlib.h")) found = fs::path(folder).lexically_normal().string();
    }
  }
  return found;
}

// PATH is tried before the extra folders, so a compiler there wins over one from the options. An
// extra folder "/opt/fpc" adds "/opt/fpc/fpc" and then "/opt/fpc/bin/fpc". Candidates are probed
// in that order, and the first answer ends the search.
std::string LocateCompiler(TCompilerKind Kind, const std::vector<std::string>& ExtraFolders) {
  const std::string name = CompilerProgramName(Kind);
  std::vector<fs::path> candidates;
  for (const std::string& f : PathFolders()) candidates.push_back(fs::path(f) / name);
  for (const std::string& f : ExtraFolders) {
    if (f.empty()) continue;
    candidates.push_back(fs::path(f) / name);
    candidates.push_back(fs::path(f) / "bin" / name);
  }
  for (const fs::path& c : candidates)
    if (CompilerAnswers(Kind, c.string())) return c.string();
  return {};
}

std::vector<std::string> OptionCompilerFolders(const TInputOptions& Options) {
  std::vector<std::string> out;
  // All three stored files contribute, whatever compiler is searched for. A bare file name has no
  // parent folder and adds nothing.
  for (const std::string* file : {&Options.DCCPath, &Options.VisualCLPath, &Options.BCCPath}) {
    if (file->empty()) continue;
    const std::string folder = fs::path(*file).parent_path().string();
    if (!folder.empty()) out.push_back(folder);
  }
  return out;
}

// Complete is set only by the last check of a kind. When g++ answers but its library is not found,
// Compiler is filled, Complete stays false and the header probe does not run.
TCompilerSearch SearchCompiler(TCompilerKind Kind, const std::vector<std::string>& ExtraFolders) {
  TCompilerSearch s;
  s.Compiler = LocateCompiler(Kind, ExtraFolders);
  if (s.Compiler.empty()) return s;
  if (Kind == TCompilerKind::Pascal) {
    s.LibraryPath = PascalUnitFolder(s.Compiler);
    s.Complete = !s.LibraryPath.empty();
    return s;
  }
  s.LibraryPath = CppLibraryFolder(s.Compiler);
  if (s.LibraryPath.empty()) return s;
  s.HeaderPath = CppHeaderFolder(s.Compiler);
  s.Complete = !s.HeaderPath.empty();
  return s;
}

void ApplyCompilerSearch(TCompilerKind Kind, const TCompilerSearch& Found, TInputOptions& Options) {
  if (Kind == TCompilerKind::Pascal) {
    if (!Found.Compiler.empty()) Options.DCCPath = Found.Compiler;
    if (!Found.LibraryPath.empty()) Options.DCUPath = Found.LibraryPath;
    return;
  }
  // Gnu and Clang share these fields, so the later of two successful searches replaces the
  // compiler of the earlier one. BCCPath is not written.
  if (!Found.Compiler.empty()) Options.VisualCLPath = Found.Compiler;
  if (!Found.LibraryPath.empty()) Options.VisualCLibPath = Found.LibraryPath;
  if (!Found.HeaderPath.empty()) Options.VisualCHPath = Found.HeaderPath;
}

std::string CompilerNotFoundText(TCompilerKind Kind) {
  return FormatText(LoadString(633), {CompilerProgramName(Kind)});
}
