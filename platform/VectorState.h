// The upper halves of the AVX registers. This project and the model
// libraries are compiled as legacy SSE code, yet system libraries (the
// display platform of Qt, glibc's vector routines) run AVX code and may leave
// the upper halves of the vector registers marked in use. On Intel
// processors every switch between such a state and SSE code then costs a
// transition penalty (a sine of a model library several times slower). The
// programs clear that state after the application object is made, where a
// run starts and after its event passes, and before every call into a model
// library: one vzeroupper, where the processor has AVX.
#pragma once

#include <cstdint>

// The components of the in-use bitmap (XINUSE) whose being in use slows
// legacy SSE code: the upper halves of ymm0-15 (AVX state) and the upper
// halves of zmm0-15 (AVX-512).
constexpr uint64_t UpperVectorStateBits = (uint64_t(1) << 2) | (uint64_t(1) << 6);

// True when the processor has AVX and the system has enabled its state (only
// then may vzeroupper run).
extern const bool UpperVectorStateExists;

// True when XGETBV with ECX = 1 (the in-use bitmap) may run.
bool VectorStateInUseReadable();
// The in-use bitmap of the extended processor state; 0 where it cannot be
// read.
uint64_t VectorStateInUse();

// Marks the upper halves of the vector registers unused (their lower halves,
// all that SSE code uses, stay).
inline void ClearUpperVectorState() {
#if defined(__x86_64__) || defined(__i386__)
  if (UpperVectorStateExists) {
#ifdef __AVX__
    // Code built with AVX may hold values in the upper halves.
    __asm__ volatile("vzeroupper"
                     :
                     :
                     : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8",
                       "xmm9", "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15");
#else
    __asm__ volatile("vzeroupper");
#endif
  }
#endif
}
