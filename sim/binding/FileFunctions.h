// Time functions given by a text file of samples ("t value" per line, "%"
// starts a comment), read when the model is prepared and evaluated as a
// smooth spline of the samples. A model library reads them through
// GetFileFunctionValue (GetTFunctionFromFile) in the order in which the
// subsystem's joints name them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "modellib/VxLibIface.h"

class TContinuum;
class TSimSubsystem;

class TFileFunction {
 public:
  TFileFunction();
  ~TFileFunction();
  // Reads the samples; false (and unloaded) for a missing or unreadable
  // file, a bad number, or a file without any sample.
  bool LoadFromFile(const std::filesystem::path& FileName);
  // Value and the first two derivatives at T; beyond the last sample its
  // value with zero derivatives; all three 0 while unloaded.
  void GetValue(double& Value, double& Rate, double& Acceleration, double T) const;

  bool Loaded = false;
  std::unique_ptr<TContinuum> Samples;
};

// Builds the file functions of a subsystem once per open model: one for
// every time function of its joints (a time transformation, a rod's length)
// that is a file, in the order the library numbers them, the file named
// relative to the model folder (an absolute name kept, a name
// leading outside the folder refused). Each file that cannot be used is
// reported once; its function yields 0.
void PrepareFileFunctions(TSimSubsystem& S);

namespace VxService {
void GetFileFunctionValue(integer isubs, integer n, real_& value, real_& d1, real_& d2);
}  // namespace VxService
