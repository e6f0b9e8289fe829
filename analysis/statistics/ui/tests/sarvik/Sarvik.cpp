// A body-information library for the tests: "SetInfo" writes the record it
// receives (its 312 bytes, then the name) to the file named by
// VX_SARVIK_OUT.
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" __attribute__((visibility("default"))) void SetInfo(const unsigned char* Record) {
  const char* Out = std::getenv("VX_SARVIK_OUT");
  if (!Out) return;
  FILE* F = std::fopen(Out, "wb");
  if (!F) return;
  std::fwrite(Record, 1, 312, F);
  const char* Name = nullptr;
  std::memcpy(&Name, Record + 8, sizeof Name);
  if (Name) std::fwrite(Name, 1, std::strlen(Name), F);
  std::fclose(F);
}
