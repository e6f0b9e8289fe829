// Making room on the heap before a large read.
//
// Reading a large model creates tens of megabytes of small objects, and the
// first touch of each fresh 4 KiB page costs a page fault: for a 32k-body
// model that was most of the first open. A reserve grows the heap once by
// the expected amount, asks the kernel for transparent huge pages on it (2
// MiB per fault where the system allows them on request) and hands it back
// to the allocator, which then serves the read from it. While the reserve
// lives, the allocator keeps the room instead of giving it back to the
// system; afterwards its usual thresholds hold again.
#pragma once

#include <cstddef>

class THeapReserve {
 public:
  // Reserves Bytes (nothing when 0).
  explicit THeapReserve(size_t Bytes);
  ~THeapReserve();
  THeapReserve(const THeapReserve&) = delete;
  THeapReserve& operator=(const THeapReserve&) = delete;

  // Whether the room was reserved and marked for huge pages.
  bool Reserved() const { return FReserved; }

 private:
  bool FActive = false;
  bool FReserved = false;
};
