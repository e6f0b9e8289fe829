/*
 * Turns the generated sources of a model folder into its shared library with an external compiler,
 * and reports what went wrong. CompileSubsystemTree builds the root model first and then its
 * external sub-models, calling BuildModelLibrary for each. That function locks the scratch folder,
 * removes the old library, compiles through the shell script and renames the finished result into
 * place. Both the script and the parallel compile of C++ units leave their messages in
 * wCompile.er, which ShowCompilerError reads afterwards. The order lock, remove, clear, compile,
 * rename matters, because the scratch folder and the output file have fixed names that two builds
 * would share.
 */
#include "input/codegen/BuildDriver.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <fstream>
#include <system_error>
#include <thread>

#include "elementbase/MessageLog.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "input/codegen/UnitNames.h"
#include "input/model_ext/DevEnvironments.h"
#include "input/model_ext/InputOptions.h"
#include "model/Subsystems.h"
#include "model/VXObject.h"
#include "platform/FolderLock.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/Process.h"

namespace fs = std::filesystem;

// The text in BuildScriptText spells out the output and marker names again instead of using these
// constants, so a renamed file has to be changed in both places.
const char* const BuildScriptName = "CompWDll.sh";
const char* const CompilerOutputName = "wCompile.er";
const char* const EndMarkerName = "end";
const char* const ModelLibraryName = "VxTask.so";
const char* const SourceUnitListName = "VxTask.units";
// hardware_concurrency may return 0 when the number is unknown; the maximum then gives one job.
int32_t BuildJobs = int32_t(std::max(1u, std::thread::hardware_concurrency()));

std::vector<std::string> ReadSourceUnitList(const fs::path& List) {
  std::vector<std::string> Names;
  std::ifstream In(List, std::ios::binary);
  std::string Line;
  while (std::getline(In, Line)) {
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    // The length test leaves at least one character before ".cpp" and keeps End - 4 inside the
    // string. "Pump_1.cpp" passes, while ".cpp", "a.b.cpp" and "../x.cpp" are dropped, so a listed
    // name cannot lead out of the C folder or look like a compiler option.
    const bool Plain = Line.size() > 4 && Line.ends_with(".cpp") &&
                       std::all_of(Line.begin(), Line.end() - 4, [](unsigned char C) {
                         return std::isalnum(C) != 0 || C == '_';
                       });
    if (Plain) Names.push_back(Line);
  }
  return Names;
}

std::function<void(const fs::path& File, int32_t Line)> OpenSourceAtLineHook;

namespace {

// The folder of one build's own files (compiled units, the new library),
// inside the model folder so that the rename stays on one file system.
const char* const BuildWorkFolder = ".vxbuild";

// The folders this process has put a library it built into.
std::vector<fs::path>& PlacedLibraries() {
  // Built at the first call, so it does not depend on the order in which static objects of other
  // units are initialised.
  static std::vector<fs::path> Folders;
  return Folders;
}

// A null Protocol drops the text, but messages are still processed, so the window stays responsive
// between the steps of a build.
void Say(TStrings* Protocol, const std::string& Line) {
  if (Protocol) Protocol->push_back(Line);
  ProcessMessages();
}

// Texts of a scratch folder that another build holds.
constexpr int32_t TextFolderBusyWaiting = 91440;
constexpr int32_t TextFolderBusyRefused = 91441;
constexpr int32_t TextFolderLockFailed = 91442;

// Locks the build's scratch folder of model folder D: two builds of one
// model (two windows, two batch runs) take turns. False with an error box
// when it stays busy or cannot be locked.
bool LockBuildFolder(TFolderLock& Lock, const fs::path& D, TStrings* Protocol) {
  const fs::path Work = D / BuildWorkFolder;
  // Rounds up to whole seconds for the text: a count of 1500 is shown as 2, and 2000 stays 2.
  const std::string Wait = std::to_string((FolderLockWait.count() + 999) / 1000);
  std::string Error;
  const TFolderLock::TResult R = Lock.Acquire(
      Work, FolderLockWait,
      [&](bool Started) {
        // Only a call with Started set writes the waiting line; the others just process messages,
        // so the protocol is not filled with repeats.
        if (!Started) return ProcessMessages();
        const std::string Line =
            FormatText(LoadString(TextFolderBusyWaiting), {Work.string(), Wait});
        Say(Protocol, "   " + Line);
      },
      &Error);
  if (R == TFolderLock::TResult::Locked) return true;
  const std::string Text =
      R == TFolderLock::TResult::Busy
          ? FormatText(LoadString(TextFolderBusyRefused), {Work.string(), Wait})
          : FormatText(LoadString(TextFolderLockFailed), {Work.string(), Error});
  Say(Protocol, "   " + Text);
  LoggedMessageDlg(Text, mtError, TMsgDlgButtons{mbOK});
  return false;
}

// Empties the locked scratch folder, its lock file kept.
void ClearBuildFolder(const fs::path& Work) {
  std::error_code Ec;
  // The entries are collected before anything is deleted, because it is unspecified whether a
  // directory iterator still sees entries that are removed while it runs.
  std::vector<fs::path> Entries;
  for (fs::directory_iterator It(Work, Ec), End; !Ec && It != End; It.increment(Ec))
    if (It->path().filename() != ".lock") Entries.push_back(It->path());
  for (const fs::path& P : Entries) fs::remove_all(P, Ec);
}

bool Exists(const fs::path& P) {
  std::error_code Ec;
  return fs::exists(P, Ec);
}

void RemoveFile(const fs::path& P) {
  std::error_code Ec;
  fs::remove(P, Ec);
}

// A missing file counts as older than anything.
bool OlderThan(const fs::path& File, fs::file_time_type Time) {
  std::error_code Ec;
  const fs::file_time_type T = fs::last_write_time(File, Ec);
  // Any failure to read the time counts as older, not just a missing file. Equal times give false,
  // so a source with the same time stamp as the library leads to a rebuild.
  return Ec || T < Time;
}

bool AllDigits(const std::string& S) {
  if (S.empty()) return false;
  for (char c : S)
    if (c < '0' || c > '9') return false;
  return true;
}

int32_t ToLine(const std::string& S) {
  int32_t N = 0;
  for (char c : S) {
    if (c < '0' || c > '9') break;
    // Tested before the multiplication, so the largest result is 100000000 * 10 + 9, which fits in
    // int32_t. Longer numbers are cut: "12345678901" gives 123456789.
    if (N > 100000000) break;
    N = N * 10 + (c - '0');
  }
  return N;
}

std::vector<std::string> Words(const std::string& S) {
  std::vector<std::string> W;
  std::string Cur;
  for (char c : S) {
    // Runs of blanks and tabs act as one separator, so no empty word is ever stored and callers
    // can index the words directly.
    if (c == ' ' || c == '\t') {
      if (!Cur.empty()) W.push_back(Cur);
      Cur.clear();
    } else {
      Cur += c;
    }
  }
  if (!Cur.empty()) W.push_back(Cur);
  return W;
}

// Word occurs in Text as a word of its own, not inside a name ("VXErrorProc").
bool HasWord(const std::string& Text, const std::string& Word) {
  auto NamePart = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  for (size_t p = Text.find(Word); p != std::string::npos; p = Text.find(Word, p + 1)) {
    // Letters, digits and underscores count as parts of a name. "error:" matches "error", but
    // "errors" does not, so a summary such as "0 errors" is not taken for an error line.
    const bool Before = p == 0 || !NamePart(Text[p - 1]);
    const size_t e = p + Word.size();
    const bool After = e == Text.size() || !NamePart(Text[e]);
    if (Before && After) return true;
  }
  return false;
}

// Compares whole path components after links and ".." are resolved. "/m/Tank2/a.pas" is therefore
// not inside "/m/Tank", as a plain prefix test would claim. A path that cannot be resolved counts
// as outside.
bool Inside(const fs::path& File, const fs::path& Folder) {
  std::error_code Ec;
  const fs::path F = fs::weakly_canonical(File, Ec);
  if (Ec) return false;
  const fs::path D = fs::weakly_canonical(Folder, Ec);
  if (Ec || D.empty()) return false;
  auto f = F.begin();
  for (auto d = D.begin(); d != D.end(); ++d, ++f) {
    if (d->empty()) continue;  // a trailing separator
    if (f == F.end() || *f != *d) return false;
  }
  // Something must remain after the folder's own components, so a folder is not inside itself.
  return f != F.end();
}

}  // namespace

// Every value other than 1 selects Pascal, here and in the other functions that take a language.
std::string LanguageFolder(int32_t Language) { return Language == 1 ? "C" : "Pascal"; }

fs::path UserUnitFile(const fs::path& ModelFolder, int32_t Language, const std::string& Name) {
  return ModelFolder / LanguageFolder(Language) /
         ("Cl" + UnitModelName(Name) + (Language == 1 ? ".hpp" : ".pas"));
}

fs::path UserUnitFile(const TVXSimpleObject& Model, int32_t Language) {
  const fs::path Folder = ModelBuildFolder(Model);
  if (Folder.empty()) return {};
  return Folder / LanguageFolder(Language) /
         ("Cl" + ModelUnitName(&Model) + (Language == 1 ? ".hpp" : ".pas"));
}

fs::path ModelBuildFolder(const TVXSimpleObject& Model) { return Model.ModelFolder(); }

std::string BuildCompilerName(int32_t Language) {
  return CompilerProgramName(Language == 1 ? TCompilerKind::Gnu : TCompilerKind::Pascal);
}

std::string FindBuildCompiler(int32_t Language) {
  const bool Cpp = Language == 1;
  // The compiler stored in the options wins only if it answers; otherwise the search runs. Without
  // options the search gets no extra folders.
  if (InputOptions) {
    const std::string& Stored = Cpp ? InputOptions->VisualCLPath : InputOptions->DCCPath;
    if (!Stored.empty() &&
        (Cpp ? CppCompilerAnswers(Stored) : !PascalCompilerVersion(Stored).empty()))
      return Stored;
  }
  return LocateCompiler(
      Cpp ? TCompilerKind::Gnu : TCompilerKind::Pascal,
      InputOptions ? OptionCompilerFolders(*InputOptions) : std::vector<std::string>{});
}

std::vector<std::string> CompilerArguments(int32_t Language, const fs::path& ModelFolder,
                                           const fs::path& Output, const fs::path& UnitFolder) {
  // Names inside the model folder are given relative to it (the compiler
  // runs there), so the model folder's own name never reaches the compiler.
  auto Rel = [&](const fs::path& P) {
    std::error_code Ec;
    fs::path R = fs::relative(P, ModelFolder, Ec);
    // Falls back to the path as given when no relative form exists or when it would climb out of
    // the model folder. For the folder /m/Tank, the path /m/Tank/.vxbuild/VxTask.so becomes
    // .vxbuild/VxTask.so.
    return (Ec || R.empty() || *R.begin() == "..") ? P.string() : R.string();
  };
  const std::string Com = (fs::path(InstallRoot) / "com").string();
  std::vector<std::string> A;
  if (Language == 1) {
    A = {"-std=c++17", "-O1", "-shared", "-fPIC", "-I" + Com, "-IC"};
    for (const std::string& S : SearchFolders)
      if (!S.empty()) A.push_back("-I" + S);
    // CompileSourceUnits reuses this list and cuts it at "-o". Options that the separate units
    // need too must stand before it, and anything that concerns only the final link after it.
    A.insert(A.end(), {"-o", Rel(Output), "C/VxTask.cpp"});
    for (const std::string& U : ReadSourceUnitList(ModelFolder / "C" / SourceUnitListName))
      A.push_back(Rel(UnitFolder / (U + ".o")));
  } else {
    A = {"-Mdelphi", "-O1", "-Cg", "-Fu" + Com, "-FuPascal"};
    for (const std::string& S : SearchFolders)
      if (!S.empty()) A.push_back("-Fu" + S);
    // Sends the compiled units to the scratch folder, where ClearBuildFolder removes them with
    // everything else.
    A.push_back("-FU" + Rel(UnitFolder));
    A.push_back("-o" + Rel(Output));
    A.push_back("Pascal/VxTask.dpr");
  }
  return A;
}

// The quoted "$@" passes each argument on unchanged, so paths with blanks stay whole. The exit
// code is saved before the echo, which would otherwise replace it with its own and make each build
// look successful.
std::string BuildScriptText() {
  return "#!/bin/sh\n"
         "# Model library build. Runs the compiler and the arguments given on the\n"
         "# command line in this folder, collects its output in wCompile.er,\n"
         "# writes the end marker and ends with the compiler's exit code.\n"
         "\"$@\" >wCompile.er 2>&1\n"
         "code=$?\n"
         "echo end >end\n"
         "exit $code\n";
}

bool ParseCompilerErrorLine(const std::string& Text, std::string& File, int32_t& Line) {
  File.clear();
  Line = 0;
  const std::string T = TrimText(Text);
  const std::string Lower = LowerText(T);
  if (Lower.starts_with("error") || Lower.starts_with("fatal")) {
    // "Error E2451 file 12: text": the code, when there is one, comes first.
    std::vector<std::string> W = Words(T);
    size_t i = 1;
    // A code is one letter followed by digits, with at least four words on the line. In "Error
    // E2451 a.cpp 12: text" the file is then word 2 and the line word 3. In "Error a.cpp 12: text"
    // the second word is no code, so they are words 1 and 2.
    if (W.size() > 3 && W[1].size() > 1 && std::isalpha(static_cast<unsigned char>(W[1][0])) &&
        AllDigits(W[1].substr(1)))
      i = 2;
    if (i + 1 >= W.size()) return false;
    std::string L = W[i + 1];
    while (!L.empty() && L.back() == ':') L.pop_back();
    if (!AllDigits(L)) return false;
    File = W[i];
    Line = ToLine(L);
    return true;
  }
  // "file(line,col) Error: text" or "file(line) : error ...": a parenthesis
  // that holds the line (and column) and is followed by a blank or a colon.
  for (size_t p = T.find('('); p != std::string::npos; p = T.find('(', p + 1)) {
    const size_t q = T.find(')', p);
    if (q == std::string::npos || p == 0) break;
    std::string Inner = T.substr(p + 1, q - p - 1);
    const std::string Num = Inner.substr(0, Inner.find(','));
    const bool After = q + 1 == T.size() || T[q + 1] == ' ' || T[q + 1] == ':';
    if (AllDigits(Num) && After) {
      File = T.substr(0, p);
      Line = ToLine(Num);
      return true;
    }
  }
  // GNU: "file:line:col: error: text" or "file:line: error: text".
  for (size_t p = T.find(':'); p != std::string::npos; p = T.find(':', p + 1)) {
    size_t q = p + 1;
    while (q < T.size() && T[q] >= '0' && T[q] <= '9') ++q;
    if (q > p + 1 && q < T.size() && T[q] == ':' && p > 0) {
      File = T.substr(0, p);
      Line = ToLine(T.substr(p + 1, q - p - 1));
      return true;
    }
  }
  return false;
}

bool ShowCompilerError(const fs::path& ModelFolder, int32_t Language, TCompilerError& Err) {
  const fs::path Out = ModelFolder / CompilerOutputName;
  std::ifstream In(Out, std::ios::binary);
  if (!In) return false;
  std::string L;
  bool Found = false;
  while (std::getline(In, L)) {
    if (!L.empty() && L.back() == '\r') L.pop_back();
    // Only the first match is used, since later errors often just follow from it.
    if (HasWord(LowerText(L), "error") || HasWord(LowerText(L), "fatal")) {
      Found = true;
      break;
    }
  }
  In.close();
  if (!Found) return false;
  Err = TCompilerError{};
  Err.Message = TrimText(L);
  std::string File;
  int32_t Line = 0;
  if (ParseCompilerErrorLine(L, File, Line) && !File.empty()) {
    fs::path F(File);
    if (F.is_relative()) {
      // Free Pascal names a unit by its bare name: look into the sources.
      const fs::path InModel = ModelFolder / F;
      const fs::path InSources = ModelFolder / LanguageFolder(Language) / F;
      // The source folder is chosen only when the file is missing in the model folder and present
      // among the sources. If it is in neither, the model folder path stands, so callers must
      // still check that the file exists.
      F = (!Exists(InModel) && Exists(InSources)) ? InSources : InModel;
    }
    Err.File = F.lexically_normal();
    Err.Line = Line;
  }
  RemoveFile(Out);
  return true;
}

bool MayOpenInEditor(const fs::path& File, const fs::path& ModelFolder) {
  return Inside(File, ModelFolder) || Inside(File, fs::path(InstallRoot) / "com");
}

namespace {

// C++: compiles the separate source units of the list to objects in
// UnitFolder, BuildJobs at a time, each with its output in a file of its own.
// False when a unit fails: the output of the first that failed then stands
// in wCompile.er.
bool CompileSourceUnits(const std::string& Compiler, const fs::path& ModelFolder,
                        const fs::path& UnitFolder, std::string& Failure) {
  const std::vector<std::string> Units = ReadSourceUnitList(ModelFolder / "C" / SourceUnitListName);
  if (Units.empty()) return true;
  // The options of the library's compile, up to its output.
  std::vector<std::string> Base = CompilerArguments(1, ModelFolder, UnitFolder / "x", UnitFolder);
  // Drops the output, VxTask.cpp and the objects in one step, which is why the "x" passed as
  // output above never reaches a compiler. The "-shared" removed next belongs to linking, while
  // the units are only compiled.
  Base.erase(std::find(Base.begin(), Base.end(), "-o"), Base.end());
  Base.erase(std::remove(Base.begin(), Base.end(), "-shared"), Base.end());
  std::vector<TProcessResult> Results(Units.size());
  std::atomic<size_t> Next{0};
  auto Work = [&]() {
    // The atomic counter gives each index to exactly one worker, and Results has its full size
    // beforehand, so the threads write to separate elements without a lock. With three units and
    // two jobs, whichever worker finishes first takes index 2. A failed unit does not stop the
    // others.
    for (size_t i = Next++; i < Units.size(); i = Next++) {
      std::vector<std::string> A = Base;
      // Names relative to the model folder, where the compiler runs.
      const fs::path Object = fs::path(BuildWorkFolder) / (Units[i] + ".o");
      A.insert(A.end(), {"-c", "C/" + Units[i], "-o", Object.string()});
      // The compiler's own programs (cc1plus, as, ld) die with it and with us.
      Results[i] = RunTreeAndWait(Compiler, A, ModelFolder, UnitFolder / (Units[i] + ".er"));
    }
  };
  std::vector<std::thread> Workers;
  // A BuildJobs of zero or less counts as one, and there are never more workers than units.
  const size_t Jobs = std::min<size_t>(size_t(std::max(BuildJobs, 1)), Units.size());
  // Starts at 1 because the calling thread is a worker itself: four jobs mean three extra threads.
  // All are joined before Results is read.
  for (size_t j = 1; j < Jobs; ++j) Workers.emplace_back(Work);
  Work();
  for (std::thread& T : Workers) T.join();
  // Goes through the units in list order, not in the order they finished, so the same set of
  // failures reports the same unit each time.
  for (size_t i = 0; i < Units.size(); ++i) {
    const TProcessResult& R = Results[i];
    if (R.Ok()) continue;
    std::ifstream In(UnitFolder / (Units[i] + ".er"), std::ios::binary);
    const std::string Text((std::istreambuf_iterator<char>(In)), {});
    // Puts the unit's output where the script would have left its own, so ShowCompilerError needs
    // no separate path for unit errors.
    AtomicWriteFile(ModelFolder / CompilerOutputName, Text);
    Failure = !R.Started
                  ? "   " + Compiler + " could not be started: " + R.Error
                  : "   " + Compiler + " ended with " +
                        (R.Crashed ? "a signal" : "exit code " + std::to_string(R.ExitCode)) +
                        " on C/" + Units[i];
    return false;
  }
  return true;
}

}  // namespace

bool BuildModelLibrary(TVXSimpleObject& Model, int32_t Language, TStrings* Protocol) {
  const fs::path D = ModelBuildFolder(Model);
  std::error_code Ec;
  if (D.empty() || !fs::is_directory(D, Ec)) {
    ShowReadError(207, D.empty() ? Model.GetName() : D.string(), 1);
    return false;
  }
  TFolderLock BuildLock;
  // Comes before the first change to the folder, so a build that is refused the lock leaves the
  // existing library alone.
  if (!LockBuildFolder(BuildLock, D, Protocol)) return false;
  // The old library goes first: a failed build leaves none behind.
  const fs::path Lib = D / ModelLibraryName;
  // Removing a file that does not exist is not an error, so a first build passes. As this precedes
  // the search for a compiler, a missing compiler also leaves no library behind.
  fs::remove(Lib, Ec);
  if (Ec || Exists(Lib)) {
    LoggedMessageDlg(FormatText(LoadString(577), {Lib.string()}), mtError, TMsgDlgButtons{mbOK});
    return false;
  }
  const std::string Compiler = FindBuildCompiler(Language);
  if (Compiler.empty()) {
    ShowReadError(218, BuildCompilerName(Language), 1);
    return false;
  }
  const fs::path Script = D / BuildScriptName;
  std::string WriteError;
  if (!AtomicWriteFile(Script, BuildScriptText(), &WriteError)) {
    LoggedMessageDlg(FormatText(LoadString(274), {Script.string()}), mtError, TMsgDlgButtons{mbOK});
    return false;
  }
  // Output left by an earlier build would otherwise be read by ShowCompilerError as the result of
  // this one.
  RemoveFile(D / CompilerOutputName);
  RemoveFile(D / EndMarkerName);
  const fs::path Work = D / BuildWorkFolder;
  // What a killed build left goes; the lock stays.
  ClearBuildFolder(Work);
  const fs::path Output = Work / ModelLibraryName;

  // C++: the separate source units first, all at once; then VxTask.cpp,
  // linked with their objects.
  std::string UnitFailure;
  // Pascal skips the unit step and counts as successful here. When a C++ unit fails, the link is
  // not started and R keeps its default values, which is why UnitsOk is tested before R further
  // down.
  const bool UnitsOk = Language != 1 || CompileSourceUnits(Compiler, D, Work, UnitFailure);
  TProcessResult R;
  if (UnitsOk) {
    // The shell reads the script by its bare name, which works because it runs in D. It also means
    // the script file needs no execute permission. The compiler comes next and so becomes the
    // first word of "$@".
    std::vector<std::string> Args = {BuildScriptName, Compiler};
    for (std::string& A : CompilerArguments(Language, D, Output, Work))
      Args.push_back(std::move(A));
    // The script, the compiler and every program they start die with the
    // build: a killed VxInput leaves no compiler running.
    R = RunTreeAndWait("/bin/sh", Args, D, {}, -1, true);
  }

  // The exit code alone is not enough: the library must also exist and not be empty. Ec is tested
  // last because file_size returns a huge value on failure, which would pass the test for a size
  // above zero.
  bool Ok =
      UnitsOk && R.Ok() && fs::is_regular_file(Output, Ec) && fs::file_size(Output, Ec) > 0 && !Ec;
  if (Ok) {
    fs::rename(Output, Lib, Ec);
    Ok = !Ec;
    // Stored in canonical form, since LibraryPlacedIn compares canonical paths. Recorded only
    // after the rename has succeeded.
    if (Ok) PlacedLibraries().push_back(fs::weakly_canonical(D, Ec));
  }
  if (!UnitsOk)
    Say(Protocol, UnitFailure);
  else if (!R.Started)
    Say(Protocol, "   The build script could not be started: " + R.Error);
  else if (!R.Ok())
    Say(Protocol, "   " + Compiler + " ended with " +
                      (R.Crashed ? "a signal" : "exit code " + std::to_string(R.ExitCode)));
  // The output of a failed unit has already been copied to wCompile.er, which lies outside this
  // folder, so clearing it loses no message.
  ClearBuildFolder(Work);
  RemoveFile(D / EndMarkerName);

  TCompilerError Err;
  // Reporting does not change Ok; the result was settled by the exit code, the library file and
  // the rename.
  if (ShowCompilerError(D, Language, Err)) {
    std::string Text = Err.Message;
    if (!Err.File.empty())
      Text = Err.File.string() + ":" + std::to_string(Err.Line) + ": " + Err.Message;
    Say(Protocol, "   " + Text);
    LoggedMessageDlg(Text, mtError, TMsgDlgButtons{mbOK});
    // The path comes from compiler output, so the editor opens it only if the file exists and lies
    // in the model folder or the installation's com folder. In batch mode nothing is opened.
    if (!InBatchMode() && OpenSourceAtLineHook && !Err.File.empty() &&
        fs::is_regular_file(Err.File, Ec) && MayOpenInEditor(Err.File, D))
      OpenSourceAtLineHook(Err.File, Err.Line);
  }
  return Ok;
}

bool LibraryPlacedIn(const fs::path& Folder) {
  std::error_code Ec;
  const fs::path F = fs::weakly_canonical(Folder, Ec);
  // Matches the folder itself only, not its subfolders.
  for (const fs::path& P : PlacedLibraries())
    if (P == F) return true;
  return false;
}

bool CompileSubsystemTree(TVXSimpleObject& Model, int32_t Language, TStrings* Protocol) {
  // Stands in for a missing protocol, so the code below can use P without checking it.
  TStrings Own;
  TStrings* P = Protocol ? Protocol : &Own;
  // Whatever happens, the root model's name and folder are current at the end.
  struct TRootAgain {
    const TVXSimpleObject& Root;
    ~TRootAgain() {
      ModelName = Root.GetName();
      ModelParentDir = Root.Dir;
    }
  } RootAgain{Model};

  Say(P, "Compiling : " + Model.Dir + "-->" + Model.GetName());
  // The root is built on every call, without the up-to-date check that sub-models get.
  ModelName = Model.GetName();
  ModelParentDir = Model.Dir;
  bool Ok = BuildModelLibrary(Model, Language, P);
  Say(P, "   " + LoadString(Ok ? 575 : 576));

  std::vector<fs::path> Done;
  const int32_t Count = Model.ElementCount(3, true);
  for (int32_t i = 0; i < Count; ++i) {
    auto* Holder = dynamic_cast<TSubsystem*>(Model.ElementByIndex(i, 3, true));
    if (Holder == nullptr || Holder->Kind != SubsystemKind::External) continue;
    TMBSSubsystem* S = Holder->ModelObject();
    if (S == nullptr) continue;
    const std::string Name = S->FolderName.empty() ? S->GetName() : S->FolderName;
    const fs::path F = ModelBuildFolder(*S);
    // One library per sub-model folder, however often the sub-model is used.
    bool Seen = false;
    for (const fs::path& d : Done) Seen = Seen || d == F;
    if (Seen) {
      Say(P, "VXTask.DLL exists : -->" + Name);
      continue;
    }
    // Entered before the build and whatever its result, so a sub-model that fails is not tried
    // again for its next use.
    Done.push_back(F);
    // A negative language means the sub-model has none of its own and takes that of the root
    // build.
    const int32_t SubLanguage = S->Language < 0 ? Language : S->Language;
    std::error_code Ec;
    if (!F.empty() && fs::is_regular_file(F / ModelLibraryName, Ec)) {
      const fs::file_time_type Built = fs::last_write_time(F / ModelLibraryName, Ec);
      // The library is kept only if it is newer than both the model's input and the user's control
      // unit. Built at 10:00 with the unit saved at 10:05, it is rebuilt. A missing unit counts as
      // older and does not force a build.
      if (!Ec && OlderThan(F / "input.dat", Built) &&
          OlderThan(UserUnitFile(*S, SubLanguage), Built)) {
        Say(P, "Old DLL exists : -->" + Name);
        continue;
      }
    }
    const std::string Parent = F.empty() ? std::string() : F.parent_path().string();
    Say(P, "Compiling : " + Parent + "-->" + Name);
    ModelName = Name;
    ModelParentDir = Parent;
    const bool SubOk = BuildModelLibrary(*S, SubLanguage, P);
    Say(P, "   " + LoadString(SubOk ? 575 : 576));
    // SubOk is already known here, so the remaining sub-models are still built after a failure,
    // and one failure makes the overall result false.
    Ok = Ok && SubOk;
  }
  if (Ok)
    LoggedMessageDlg(LoadString(575), mtInformation, TMsgDlgButtons{mbOK});
  else
    LoggedMessageDlg(LoadString(576), mtError, TMsgDlgButtons{mbOK});
  return Ok;
}
