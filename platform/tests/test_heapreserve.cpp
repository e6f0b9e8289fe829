#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/HeapReserve.h"

namespace {

long MinorFaults() {
  rusage U{};
  getrusage(RUSAGE_SELF, &U);
  return U.ru_minflt;
}

bool HugePagesOnRequest() {
  std::ifstream F("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string Modes;
  std::getline(F, Modes);
  return Modes.find("[madvise]") != std::string::npos ||
         Modes.find("[always]") != std::string::npos;
}

}  // namespace

// Small requests reserve nothing. A reserve serves many small objects from
// huge pages: 32 MB of 64-byte blocks, touched, fault far fewer than its
// 8,192 small pages. Afterwards the heap gives its room back to the system
// once the objects are freed (the allocator's thresholds are back).
TEST(HeapReserve, SmallObjectsOfALargeReadComeFromHugePages) {
  EXPECT_FALSE(THeapReserve(size_t(1) << 20).Reserved());
  std::vector<char*> Blocks;
  {
    THeapReserve R(size_t(64) << 20);
    if (!R.Reserved() || !HugePagesOnRequest())
      GTEST_SKIP() << "no huge pages on request here (or another allocator)";
    const long Before = MinorFaults();
    for (int i = 0; i < (32 << 20) / 64; ++i) {
      char* P = static_cast<char*>(std::malloc(48));
      P[0] = char(i);
      P[47] = char(i);
      Blocks.push_back(P);
    }
    EXPECT_LT(MinorFaults() - Before, 2048);
  }
  EXPECT_GE(mallinfo2().arena, size_t(64) << 20);
  for (char* P : Blocks) std::free(P);
  std::vector<char*>().swap(Blocks);  // a large free: the small ones are merged and the top trimmed
  EXPECT_LT(mallinfo2().arena, size_t(16) << 20);
}
