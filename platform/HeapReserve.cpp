#include "platform/HeapReserve.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace {

constexpr size_t HugePage = size_t(2) << 20;
// The allocator's own defaults of the two thresholds.
constexpr int DefaultThreshold = 128 * 1024;

}  // namespace

THeapReserve::THeapReserve(size_t Bytes) {
  if (Bytes < 2 * HugePage || Bytes > (size_t(256) << 20)) return;
  // A block this large would otherwise be mapped apart from the heap, and
  // freeing it would shrink the heap again at once: the room it leaves on
  // top is kept up to twice its size.
  if (mallopt(M_MMAP_THRESHOLD, int(Bytes + HugePage)) != 1) return;
  FActive = true;
  mallopt(M_TRIM_THRESHOLD, int(2 * Bytes));
  char* P = static_cast<char*>(std::malloc(Bytes));
  if (P == nullptr) return;
  const uintptr_t From = (uintptr_t(P) + HugePage - 1) & ~uintptr_t(HugePage - 1);
  const uintptr_t To = (uintptr_t(P) + Bytes) & ~uintptr_t(HugePage - 1);
  FReserved = To > From && madvise(reinterpret_cast<void*>(From), To - From, MADV_HUGEPAGE) == 0;
  std::free(P);
}

THeapReserve::~THeapReserve() {
  if (!FActive) return;
  mallopt(M_MMAP_THRESHOLD, DefaultThreshold);
  mallopt(M_TRIM_THRESHOLD, DefaultThreshold);
}
