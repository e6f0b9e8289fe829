// Reader of .usm signal files: a title, then named parameters, each a
// series of 4-byte float samples at a constant step, texts in the DOS code
// page (CP866).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class TPOSParameter {
 public:
  std::string Name, Characteristic, Dimension;  // UTF-8
  float Step = 0;                               // sampling step
  float K0 = 0, K1 = 0;                         // coefficients, shown only
  int32_t Count = 0;                            // number of samples
  std::vector<float> Samples;
  float T0 = 0, T1 = 0;  // start and end of the abscissa
};

struct TUsmFile {
  std::string Title;  // UTF-8
  std::vector<TPOSParameter> Parameters;
};

enum class TUsmRead { Read, Ignored, Failed };

// Reads the whole file into Out. Ignored (Out untouched): the file does not
// exist or its extension is not ".usm" in any case. Failed (Out untouched,
// Error names the file): the file cannot be read or is shorter than its
// headers promise, or a sample, a step or a start T0 is not a finite number,
// or bytes follow the data (the message names their offset);
// the counts are checked against the file's size before anything is
// allocated.
TUsmRead ReadUsmFile(const std::filesystem::path& File, TUsmFile& Out, std::string& Error);

// A fixed-width text field: cut at the first zero byte, CP866 to UTF-8.
std::string UsmText(const char* Field, size_t Width);
