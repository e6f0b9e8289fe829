/*
 * Asks the processor through CPUID and XGETBV whether AVX state is usable and which state
 * components are in use; other architectures answer false or 0.
 */
#include "platform/VectorState.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace {

#if defined(__x86_64__) || defined(__i386__)
// OSXSAVE (XGETBV usable) and AVX, from CPUID leaf 1.
bool OsSavesExtendedState(bool& Avx) {
  unsigned a = 0, b = 0, c = 0, d = 0;
  Avx = false;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  Avx = (c & bit_AVX) != 0;
  return (c & bit_OSXSAVE) != 0;
}

// XGETBV faults unless OSXSAVE is set, so callers check that first; the result comes in two 32-bit
// halves.
uint64_t ReadXcr(uint32_t Index) {
  uint32_t Lo = 0, Hi = 0;
  __asm__ volatile("xgetbv" : "=a"(Lo), "=d"(Hi) : "c"(Index));
  return (uint64_t(Hi) << 32) | Lo;
}
#endif

bool DetectUpperVectorState() {
#if defined(__x86_64__) || defined(__i386__)
  bool Avx = false;
  // An XCR0 of 7 gives 6 below and passes; 3, without the AVX bit, gives 2 and fails.
  if (!OsSavesExtendedState(Avx) || !Avx) return false;
  // The system saves the SSE and AVX state across switches (XCR0 bits 1, 2).
  return (ReadXcr(0) & 6) == 6;
#else
  return false;
#endif
}

}  // namespace

const bool UpperVectorStateExists = DetectUpperVectorState();

bool VectorStateInUseReadable() {
#if defined(__x86_64__) || defined(__i386__)
  bool Avx = false;
  if (!OsSavesExtendedState(Avx)) return false;
  unsigned a = 0, b = 0, c = 0, d = 0;
  // A leaf above the highest one may return unrelated data.
  if (__get_cpuid_max(0, nullptr) < 0xD) return false;
  __cpuid_count(0xD, 1, a, b, c, d);
  return (a & (1u << 2)) != 0;  // XGETBV with ECX = 1
#else
  return false;
#endif
}

uint64_t VectorStateInUse() {
#if defined(__x86_64__) || defined(__i386__)
  // 0 also stands for a state that cannot be read.
  return VectorStateInUseReadable() ? ReadXcr(1) : 0;
#else
  return 0;
#endif
}
