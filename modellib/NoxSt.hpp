// Frame unit NoxSt of a model library in C++: the basic types, the words
// that the generated routine heads use, the functions of the expression
// language over real_, and the library's zero-filling allocator.
//
// Every generated unit is a header included into the one source file of the
// library, so the frame is a set of headers too.
#ifndef __NOXST_HPP__
#define __NOXST_HPP__

#include <cmath>
#include <cstdlib>
#include <new>

#include "VxLibIface.h"

// The C calling convention is the only one on x86-64; exports carry default
// visibility and C names.
#define cdecl
#define EXTERN_C extern "C" __attribute__((visibility("default")))

// abs of a real_ must never reach the integer abs of the C library.
using std::abs;

#pragma GCC visibility push(hidden)

// Functions of the expression language that C++ lacks, with the values of
// the system's evaluator. Arguments outside a function's domain give NaN or
// an infinity, never an exception.
inline real_ sqr(real_ x) { return x * x; }
inline real_ ln(real_ x) { return std::log(x); }
inline real_ arctan(real_ x) { return std::atan(x); }
inline real_ ctan(real_ x) { return std::cos(x) / std::sin(x); }
inline real_ sign(real_ x) { return x > 0 ? 1.0 : x == 0 ? 0.0 : -1.0; }
inline real_ heavi(real_ x) { return x > 0 ? 1.0 : 0.0; }
// The sine and cosine of one angle. Taken by value, the angle is one value
// to the compiler, which makes the two calls one sincos; glibc's sincos gives
// the same bits as sin and cos.
inline void VXSinCos(real_ a, real_& s, real_& c) {
  s = std::sin(a);
  c = std::cos(a);
}
// x to the power y. A negative base needs a whole exponent (the sign follows
// its parity); otherwise the result is NaN. 0 to a negative power is +inf.
inline real_ power(real_ x, real_ y) {
  if (x == 0) {
    if (y > 0) return 0;
    if (y < 0) return HUGE_VAL;
    return y == 0 ? 1.0 : std::nan("");
  }
  if (x < 0) {
    if (!std::isfinite(y) || std::trunc(y) != y) return std::nan("");
    real_ r = std::pow(-x, y);
    return std::fmod(y, 2.0) != 0 ? -r : r;
  }
  return std::pow(x, y);
}

// A block returned by VXGetMem converts to any pointer type, so generated
// text assigns it to typed pointers as the Pascal text does.
struct TVXMemBlock {
  void* Address;
  template <class T>
  operator T*() const {
    return static_cast<T*>(Address);
  }
};

// A new block of Size bytes filled with zeros, from the library's own heap.
// Out of memory (or a negative size) raises std::bad_alloc.
inline TVXMemBlock VXGetMem(int64_t Size) {
  if (Size < 0) throw std::bad_alloc();
  void* p = std::calloc(1, Size > 0 ? size_t(Size) : 1);
  if (p == nullptr) throw std::bad_alloc();
  return TVXMemBlock{p};
}

// Releases a block of VXGetMem; the caller's variable keeps its value.
inline void VXFreeMem(const void* Block) { std::free(const_cast<void*>(Block)); }

#pragma GCC visibility pop

#endif  // __NOXST_HPP__
