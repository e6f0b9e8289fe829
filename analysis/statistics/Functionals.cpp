/*
 * Finds numeric routines in shared libraries, registers them by name and calls them on arrays of
 * samples. Loading turns the usable exports of a library into records that hold raw routine
 * addresses, while the list keeps the library itself loaded beside them. Callers with float
 * arrays, a variable or the C services table all pass through one lookup by name, a widening to
 * double and one guarded call. That call turns exceptions into a logged 0.0 and puts changed
 * floating-point settings back. Libraries must be loaded before a name can be found; until then a
 * lookup fails and the value is 0.0.
 */
#include "analysis/statistics/Functionals.h"

#include <algorithm>
#include <filesystem>

#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/FileUtils.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "modellib/CommonData.h"
#include "platform/DynLib.h"
#include "sim/variables/CustomVariable.h"

namespace {

// Both texts are filled with the functional's name and library path; the first also takes the
// exception's text as a third argument.
constexpr int32_t TextFunctionalFailed = 91111;
constexpr int32_t TextFunctionalFpControl = 91112;

}  // namespace

namespace {

char UpperAZ(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// The size test must come first, because std::equal with three iterators reads as many characters
// from b as a has. Bytes outside a-z must match exactly, whatever the locale.
bool SameNameAZ(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return UpperAZ(x) == UpperAZ(y);
         });
}

// A routine that a plug-in exports under a plain C name: an identifier that
// is neither a mangled C++ name ("_Z...") nor reserved to the compiler and
// its libraries ("__...", "_init", "_fini"). A C++ routine or the template
// code of the standard library, called with a functional's arguments, would
// run on arguments it was never written for.
bool PlainFunctionName(const std::string& N) {
  if (N.empty() || N.starts_with("_Z") || N.starts_with("__") || N == "_init" || N == "_fini")
    return false;
  auto Letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (!Letter(N[0])) return false;
  return std::all_of(N.begin(), N.end(),
                     [&](char c) { return Letter(c) || (c >= '0' && c <= '9'); });
}

// Cut to Limit bytes at a character boundary.
std::string CutText(const std::string& s) {
  if (s.size() <= FunctionalTextLimit) return s;
  // s[n] is the first byte dropped. While it is a UTF-8 continuation byte (10xxxxxx) the cut moves
  // back, so a two-byte character at bytes 254 and 255 goes entirely and 254 bytes remain.
  size_t n = FunctionalTextLimit;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return s.substr(0, n);
}

// The floating-point control state: SSE control register without its sticky
// flags, and the x87 control word.
struct TFpControl {
  uint32_t Mxcsr = 0;
  uint16_t X87 = 0;
};

// On other processors both fields stay 0, so GuardedCall finds no difference and restores nothing.
TFpControl SaveFpControl() {
  TFpControl C;
#if defined(__x86_64__) || defined(__i386__)
  __asm__ volatile("stmxcsr %0" : "=m"(C.Mxcsr) : : "memory");
  __asm__ volatile("fnstcw %0" : "=m"(C.X87) : : "memory");
#endif
  return C;
}

void RestoreFpControl(const TFpControl& C) {
#if defined(__x86_64__) || defined(__i386__)
  __asm__ volatile("ldmxcsr %0" : : "m"(C.Mxcsr) : "memory");
  __asm__ volatile("fldcw %0" : : "m"(C.X87) : "memory");
#endif
}

// Rethrows the exception being handled to learn its type, so it may only be called inside a catch
// block; elsewhere the bare throw ends the program.
std::string ExceptionText() {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

// Calls the routine of functional i; a plug-in's exception or changed
// control settings never reach the caller.
double GuardedCall(int32_t i, const std::vector<double>& X, const std::vector<double>& Y,
                   uint8_t* Status) {
  TFunctionalList& L = FunctionalList();
  double Result = 0.0;
  uint8_t Scratch = 0;
  // The routine gets a valid status address even when the caller passes null.
  uint8_t* S = Status ? Status : &Scratch;
  const TFpControl Saved = SaveFpControl();
  try {
    L.Procs(i)(X.data(), Y.data(), int32_t(X.size()), &Result, S);
  } catch (...) {
    AddLogLine(
        FormatText(LoadString(TextFunctionalFailed), {L.Names(i), L.DllNames(i), ExceptionText()}));
    // The routine may have written a partial result or a status before it threw, so both are
    // reset.
    Result = 0.0;
    *S = 0;
  }
  const TFpControl After = SaveFpControl();
  // The low six bits of MXCSR are sticky exception flags that ordinary arithmetic sets, so they
  // are masked out. A change from 0x1F80 to 0x1FA0 only records an inexact result and is ignored;
  // 0x9F80 turns on flush-to-zero and is undone.
  if ((After.Mxcsr & ~uint32_t(0x3F)) != (Saved.Mxcsr & ~uint32_t(0x3F)) ||
      After.X87 != Saved.X87) {
    RestoreFpControl(Saved);
    AddLogLine(FormatText(LoadString(TextFunctionalFpControl), {L.Names(i), L.DllNames(i)}));
  }
  return Result;
}

}  // namespace

TFunctionalList::TFunctionalList() = default;

TFunctionalList::~TFunctionalList() {
  // The records point at code inside the libraries, so they go before the libraries are freed.
  FRecords.clear();
  for (auto& M : FModules) M->Free();
  FModules.clear();
}

void TFunctionalList::LoadFromFolder(const std::string& Folder) {
  std::error_code Ec;
  if (!std::filesystem::is_directory(Folder, Ec)) return;
  auto Files = FindFiles((std::filesystem::path(Folder) / "*.so").string(), faArchive | faReadOnly);
  if (!Files) return;
  std::vector<std::string> Names = Files->Strings();
  // Sorting makes the registration order repeatable. It also decides duplicates: if a.so and b.so
  // both export Min, the one from a.so is kept.
  std::sort(Names.begin(), Names.end());
  for (const std::string& N : Names) LoadPlugin((std::filesystem::path(Folder) / N).string());
}

void TFunctionalList::LoadPlugin(const std::string& Path) {
  std::error_code Ec;
  if (!std::filesystem::is_regular_file(Path, Ec)) return;
  std::unique_ptr<TDynLib> Module;
  std::string Error;
  std::vector<TDllProc> Procs = ListDllProcs(Path, &Module, &Error);
  std::erase_if(Procs, [](const TDllProc& P) { return !PlainFunctionName(P.Name); });
  if (Procs.empty() || !Module) {
    if (!Error.empty()) AddLogLine("Plug-in " + Path + " is skipped: " + Error);
    return;
  }
  for (const TDllProc& P : Procs)
    if (P.Address) Add(P.Name, reinterpret_cast<TFunctionalProc>(P.Address), Path);
  // The list takes over the library here and must hold it for as long as records point to its
  // routines.
  FModules.push_back(std::move(Module));
}

int32_t TFunctionalList::Add(const std::string& Name, TFunctionalProc Proc,
                             const std::string& DllPath) {
  // The name is cut before the lookup, so two names that agree in their first 255 bytes, apart
  // from case, count as duplicates.
  const std::string Cut = CutText(Name);
  const int32_t i = IndexOf(Cut);
  if (i >= 0) {
    LoggedMessageDlg(FormatText(LoadString(66), {Cut, DllNames(i)}), mtError, {mbOK});
    return -1;
  }
  FRecords.push_back(std::make_unique<TFunctionalRec>(TFunctionalRec{Cut, Proc, CutText(DllPath)}));
  // Records are only appended until the list is destroyed, so an index stays valid once given out.
  return Count() - 1;
}

int32_t TFunctionalList::IndexOf(const std::string& Name) const {
  for (size_t i = 0; i < FRecords.size(); ++i)
    if (SameNameAZ(FRecords[i]->Name, Name)) return int32_t(i);
  return -1;
}

TFunctionalList& FunctionalList() {
  static TFunctionalList List;
  return List;
}

void GetFunctionalNames(std::vector<std::string>& List) {
  List.clear();
  const TFunctionalList& L = FunctionalList();
  for (int32_t i = 0; i < L.Count(); ++i) List.push_back(L.Names(i));
}

void GetFunctionalNames(std::unique_ptr<std::vector<std::string>>& List) {
  if (!List) List = std::make_unique<std::vector<std::string>>();
  GetFunctionalNames(*List);
}

double CallFunctional(const std::string& Name, const std::vector<float>& X,
                      const std::vector<float>& Y, uint8_t* Status) {
  if (Name.empty() || X.empty() || X.size() != Y.size()) return 0.0;
  const int32_t i = FunctionalList().IndexOf(Name);
  if (i < 0) return 0.0;
  // Routines take double arrays; widening from float is exact.
  const std::vector<double> DX(X.begin(), X.end()), DY(Y.begin(), Y.end());
  return GuardedCall(i, DX, DY, Status);
}

double CallFunctionalOnVariable(const std::string& Name, const TCustomVariable* Variable,
                                uint8_t* Status) {
  if (Name.empty() || !Variable) return 0.0;
  // Checked before the samples are fetched, so an unknown name costs no copy of the variable's
  // data.
  if (FunctionalList().IndexOf(Name) < 0) return 0.0;
  TSingleArray X, Y;
  Variable->GetValues(X, Y);
  if (X.empty()) return 0.0;
  // The two arrays of a variable have equal length; a shorter Y is filled.
  Y.resize(X.size(), 0.0f);
  return CallFunctional(Name, X, Y, Status);
}

extern "C" void FunctionalServiceCallback(const char* Name, const float* X, const float* Y,
                                          integer N, real_* Result, integer* Status) {
  // Outputs are cleared first, so each early return and a caught exception leave 0.0 and 0. Either
  // pointer may be null.
  if (Result) *Result = 0.0;
  if (Status) *Status = 0;
  if (!Name || N <= 0 || !X || !Y) return;
  try {
    const std::vector<float> AX(X, X + N), AY(Y, Y + N);
    // Starts at 0 because CallFunctional leaves the status untouched when it calls nothing.
    uint8_t S = 0;
    const double R = CallFunctional(Name, AX, AY, &S);
    if (Result) *Result = R;
    if (Status) *Status = integer(S);
  } catch (...) {
    // Nothing crosses back into the library.
  }
}

void InstallFunctionalServices() {
  // The static_cast lets the compiler check the function against the slot's signature before the
  // reinterpret_cast drops that type.
  CommonData.Slots[slotFunctionalServiceCallback] = reinterpret_cast<TServiceProc>(
      static_cast<TFunctionalServiceCallbackProc>(&FunctionalServiceCallback));
}

void LoadInstalledFunctionals() {
  static bool Loaded = false;
  if (Loaded) return;
  // A second scan would find the names already registered and raise the duplicate message for
  // them.
  Loaded = true;
  FunctionalList().LoadFromFolder((std::filesystem::path(InstallRoot) / "plugins").string());
}
