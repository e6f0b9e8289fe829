// Track irregularities: the deviation of one rail along the path, read from
// a file of 4-byte floats (one value every 0.1 m), faded in over the first
// 300 samples and evaluated as a uniform cubic B-spline over the samples.
#pragma once

#include <string>
#include <vector>

class TRWIrregularity {
 public:
  // Reads an irregularity file; see the source for the outcomes. A failed
  // read leaves FileName and Samples empty.
  bool LoadFromFile(const std::string& Name);
  // Value (m) and derivative (m/m) at path coordinate X.
  void ValueAt(double X, double& Value, double& Derivative) const;

  std::string FileName;
  std::vector<float> Samples;
  double Step = 0.1;
};
