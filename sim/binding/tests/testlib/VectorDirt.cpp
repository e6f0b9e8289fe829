// Preloaded into a program by the tests: leaves the upper halves of the AVX
// registers in use before the program starts, as a display platform or a
// system library may, so that the program must clear them itself.
#include <cpuid.h>

__attribute__((constructor)) static void LeaveUpperVectorStateInUse() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d) || (c & bit_AVX) == 0 || (c & bit_OSXSAVE) == 0) return;
  // All ones in ymm0 (an AVX compare that is always true).
  __asm__ volatile("vcmpps $15, %%ymm0, %%ymm0, %%ymm0" : : : "xmm0");
}
