// The boundary between the simulator and its model libraries. Every call into
// a library runs through LibraryCall: an exception of the library never
// reaches the simulator, and floating-point control settings that the library
// changed (an unmasked trap, another rounding mode or precision) are put back
// before the simulator computes again.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/VectorState.h"
#include "sim/binding/ModelProcs.h"

class TSimSubsystem;

// The floating-point control state of this thread: the SSE control register
// without its sticky exception flags, and the x87 control word.
struct TFloatControl {
  uint32_t Mxcsr = 0;
  uint16_t X87 = 0;
  bool operator==(const TFloatControl&) const = default;
};

// Both control words, the sticky flags left out.
inline TFloatControl ReadFloatControl() {
  TFloatControl C;
#if defined(__x86_64__) || defined(__i386__)
  uint32_t Csr = 0;
  uint16_t Cw = 0;
  // "memory": never moved across the call whose effect it checks.
  __asm__ volatile("stmxcsr %0" : "=m"(Csr) : : "memory");
  __asm__ volatile("fnstcw %0" : "=m"(Cw) : : "memory");
  C.Mxcsr = Csr & ~uint32_t(0x3F);
  C.X87 = Cw;
#endif
  return C;
}

// The settings the simulator computes with: those of the thread when the
// program started (every exception masked, round to nearest).
extern TFloatControl ProgramFloatControl;
// Loads C (the sticky flags of the SSE register stay as they are).
void SetFloatControl(const TFloatControl& C);

// Puts the program's settings back after the library File changed them
// during Place (an entry's name, or the library's start-up or clean-up code)
// and warns once per loaded library. Call only when the settings differ.
void FloatControlChanged(const std::filesystem::path& File, const std::string& Place);
// FloatControlChanged for entry E of the library of subsystem S: out of line,
// so that the check after every call stays small enough to be inlined.
[[gnu::noinline, gnu::cold]] void FloatControlChangedIn(const TSimSubsystem* S, TModelEntry E);
// The library file of a subsystem (its folder's VxTask.so).
std::filesystem::path LibraryFileOf(const TSimSubsystem& S);
// A library is loaded (again): it may warn once more, and the next calls
// are checked in full.
void ForgetFloatControlWarning(const std::filesystem::path& File);
// Texts for Place of the library's start-up and clean-up code.
std::string LibraryStartupPlace();
std::string LibraryCleanupPlace();

// Inside a catch handler: the exception being handled in words, its what()
// or the name of its type.
std::string CurrentExceptionText();

// Called inside a catch handler for a call of entry E of the library of
// subsystem S: reports the exception (or keeps it for the open, below).
void LibraryException(TSimSubsystem& S, TModelEntry E) noexcept;

// Calls into libraries since the last library was loaded.
inline uint32_t LibraryCallCount = 0;
// The first calls after a load, and every such call after them, read the
// SSE control register in full.
constexpr uint32_t FullyCheckedCalls = 64;

// After every call into a library. The x87 control word is read and compared
// (about a cycle). Reading the SSE control register costs some twenty cycles
// on current AMD processors, as much as a small library routine, while
// loading it costs about one: it is read on the sampled calls above and
// loaded with the program's value after all others (its sticky flags
// cleared, which the simulator does not use). So the simulator never
// computes with a library's settings, and a library that changes them is
// named in the log.
inline void CheckFloatControlAfterCall(const TSimSubsystem* S, TModelEntry E) {
  const uint32_t N = LibraryCallCount++;
  if (N < FullyCheckedCalls || N % FullyCheckedCalls == 0) {
    if (!(ReadFloatControl() == ProgramFloatControl)) FloatControlChangedIn(S, E);
    return;
  }
#if defined(__x86_64__) || defined(__i386__)
  uint16_t Cw = 0;
  __asm__ volatile("fnstcw %0" : "=m"(Cw) : : "memory");
  if (Cw != ProgramFloatControl.X87) {
    FloatControlChangedIn(S, E);
    return;
  }
  __asm__ volatile("ldmxcsr %0" : : "m"(ProgramFloatControl.Mxcsr) : "memory");
#endif
}

// Runs Call, one call through entry E of the library of subsystem S. An
// exception is caught and handled by LibraryException; the floating-point
// settings are checked after the call in every case. The library, legacy SSE
// code, is entered with the upper vector state clear. True when the call
// returned normally.
template <class TCall>
bool LibraryCall(TSimSubsystem& S, TModelEntry E, TCall&& Call) noexcept {
  bool Ok = true;
  ClearUpperVectorState();
  try {
    Call();
  } catch (...) {
    LibraryException(S, E);
    Ok = false;
  }
  CheckFloatControlAfterCall(&S, E);
  return Ok;
}

// While a model opens, an exception of a library is not reported where it
// happens: the first one is kept and the open ends with it (the library's
// state is undefined after it, so nothing more is asked of it). At other
// times it is reported at once: the model is closed and the run stops.
class TLibraryOpenScope {
 public:
  TLibraryOpenScope();
  ~TLibraryOpenScope();
  TLibraryOpenScope(const TLibraryOpenScope&) = delete;
  TLibraryOpenScope& operator=(const TLibraryOpenScope&) = delete;

 private:
  bool FOuter;
};
// True when a library failed during the open; the text names the library,
// the entry and the exception.
bool LibraryFaultPending();
const std::string& PendingLibraryFault();
// Throws the kept failure as a std::runtime_error when there is one.
void ThrowPendingLibraryFault();
