/*
 * Restores the program's floating-point settings after a library changed them, and turns a
 * library's exceptions into text for a report. A changed setting is undone at once, and the
 * warning is held back if that library had one since it was loaded. An exception is either
 * reported directly or, while an open scope exists, kept as the pending fault that the opening
 * code can query or throw. The set of warned libraries, the scope flag and the pending text are
 * shared by the whole program.
 */
#include "sim/binding/LibraryGuard.h"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <set>
#include <stdexcept>
#include <typeinfo>

#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/ModelLibrary.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/binding/SubsystemTrees.h"
#include "sim/errors/ErrorCodes.h"

// Read during static initialisation; an initialiser in another file may run earlier and still find
// zeros here.
TFloatControl ProgramFloatControl = ReadFloatControl();

namespace {

// Libraries that were warned about their floating-point settings since they
// were loaded, by canonical path.
std::set<std::string> WarnedLibraries;

bool OpenScopeActive = false;
// An empty text means that no fault is pending.
std::string PendingFault;

std::string LibraryKey(const std::filesystem::path& File) {
  std::error_code Ec;
  // The canonical path makes different spellings of one file share a key; if it cannot be formed,
  // the path is only tidied as text.
  const std::filesystem::path P = std::filesystem::weakly_canonical(File, Ec);
  return (Ec ? File.lexically_normal() : P).string();
}

std::string Hex(uint32_t V, int Digits) {
  static const char D[] = "0123456789ABCDEF";
  std::string S(size_t(Digits), '0');
  // Fills from the right, four bits at a time: 0x37F with 4 digits becomes 037F. Bits above the
  // requested digits are dropped.
  for (int i = Digits - 1; i >= 0; --i, V >>= 4) S[size_t(i)] = D[V & 15];
  return S;
}

// What changed, as "MXCSR 1F80 to 1D80, x87 control word 037F to 037B".
std::string ChangeText(const TFloatControl& Now) {
  std::string T;
  if (Now.Mxcsr != ProgramFloatControl.Mxcsr)
    T = "MXCSR " + Hex(ProgramFloatControl.Mxcsr, 4) + " to " + Hex(Now.Mxcsr, 4);
  if (Now.X87 != ProgramFloatControl.X87) {
    if (!T.empty()) T += ", ";
    T += "x87 control word " + Hex(ProgramFloatControl.X87, 4) + " to " + Hex(Now.X87, 4);
  }
  return T;
}

}  // namespace

std::string CurrentExceptionText() {
  try {
    // Throws the caller's exception again to learn its type. Without an exception in handling,
    // this would end the program.
    throw;
  } catch (const std::exception& E) {
    return E.what();
  } catch (...) {
  }
  std::string Type = "?";
  // The inner handler has ended, so the current exception is again the one the caller is handling.
  if (const std::type_info* T = abi::__cxa_current_exception_type()) {
    int Status = 0;
    char* Name = abi::__cxa_demangle(T->name(), nullptr, nullptr, &Status);
    Type = Status == 0 && Name != nullptr ? Name : T->name();
    // The demangled name was allocated with malloc; its text has been copied, and freeing a null
    // pointer does nothing.
    std::free(Name);
  }
  return FormatText(LoadString(90066), {Type});
}

void SetFloatControl(const TFloatControl& C) {
#if defined(__x86_64__) || defined(__i386__)
  uint32_t Csr = 0;
  __asm__ volatile("stmxcsr %0" : "=m"(Csr) : : "memory");
  // The low six bits are the sticky flags and come from the register: 1F80 wanted and 1D21 present
  // load 1FA1.
  Csr = C.Mxcsr | (Csr & 0x3Fu);
  uint16_t Cw = C.X87;
  // Pending x87 exceptions are dropped before the masks come back, so that
  // none fires at the next x87 instruction.
  __asm__ volatile("fnclex\n\tfldcw %0" : : "m"(Cw) : "memory");
  __asm__ volatile("ldmxcsr %0" : : "m"(Csr) : "memory");
#else
  (void)C;
#endif
}

void FloatControlChanged(const std::filesystem::path& File, const std::string& Place) {
  const TFloatControl Now = ReadFloatControl();
  if (Now == ProgramFloatControl) return;
  const std::string Change = ChangeText(Now);
  // Comes before the test for an earlier warning, because the settings must be restored even when
  // nothing is logged.
  SetFloatControl(ProgramFloatControl);
  if (!WarnedLibraries.insert(LibraryKey(File)).second) return;
  LoggedMessageDlg(FormatText(LoadString(90064), {File.string(), Change, Place}), mtWarning,
                   TMsgDlgButtons{mbOK});
}

void FloatControlChangedIn(const TSimSubsystem* S, TModelEntry E) {
  FloatControlChanged(LibraryFileOf(*S), ModelEntryNames[size_t(E)]);
}

std::filesystem::path LibraryFileOf(const TSimSubsystem& S) {
  return S.Folder / ModelLibraryFileName;
}

void ForgetFloatControlWarning(const std::filesystem::path& File) {
  WarnedLibraries.erase(LibraryKey(File));
  LibraryCallCount = 0;
}

std::string LibraryStartupPlace() { return LoadString(90067); }
std::string LibraryCleanupPlace() { return LoadString(90068); }

void LibraryException(TSimSubsystem& S, TModelEntry E) noexcept {
  try {
    const std::string Entry = ModelEntryNames[size_t(E)];
    const std::string Detail =
        FormatText(LoadString(90065), {LibraryFileOf(S).string(), Entry, CurrentExceptionText()});
    if (OpenScopeActive) {
      // Only the first fault is kept; later ones may merely follow from it.
      if (PendingFault.empty()) PendingFault = Detail;
      return;
    }
    // The names of the model's generated units for the two calls of an
    // evaluation that have their own texts; the entry's name otherwise.
    const std::string& Model = MainObject.ModelName;
    if (E == meParCalc)
      LibraryFailure(221, Model + "C", Detail);
    else if (E == meAllCalc)
      LibraryFailure(222, "Al" + Model, Detail);
    else
      LibraryFailure(222, Entry, Detail);
  } catch (...) {
    // Out of memory while reporting: the run still stops.
    SetRunCode(LibraryFailureRunCode);
  }
}

// Scopes may be nested: only the outermost one starts the collecting and ends it, so an inner
// scope cannot discard a fault.
TLibraryOpenScope::TLibraryOpenScope() : FOuter(!OpenScopeActive) {
  if (FOuter) {
    OpenScopeActive = true;
    PendingFault.clear();
    ResetLibraryFailures();
  }
}

TLibraryOpenScope::~TLibraryOpenScope() {
  if (FOuter) {
    OpenScopeActive = false;
    // The text is gone after this, so it has to be read or thrown while the outermost scope lives.
    PendingFault.clear();
  }
}

bool LibraryFaultPending() { return !PendingFault.empty(); }
// The reference shows the live text, which empties when the outermost scope ends; copy it to keep
// it longer.
const std::string& PendingLibraryFault() { return PendingFault; }

void ThrowPendingLibraryFault() {
  // The exception holds its own copy of the text, so it survives the clearing while the stack
  // unwinds.
  if (!PendingFault.empty()) throw std::runtime_error(PendingFault);
}
