// A force on one body of the railway vehicle whose three components are
// tables over the path, read from force files of 4-byte floats (one value
// every 0.1 m, in kN).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TFileForce {
 public:
  // Loads row Row (1..3) from a force file; other rows are ignored. A file
  // found nowhere changes nothing; an unreadable or empty one leaves the row
  // without samples. A sample that is not a finite number (after the
  // scaling to N) leaves the row without samples too, and is reported with
  // the file and its number; false then.
  bool LoadFile(int32_t Row, const std::string& FileName);
  // The three components at path coordinate X (N); 0 outside the data.
  std::array<double, 3> ValueAt(double X) const;

  int32_t BodyNumber = 1;
  int32_t Subsystem = 1;
  std::array<double, 3> Point{0, 0, 0};
  std::array<double, 3> Direction{1, 0, 0};
  std::array<std::vector<float>, 3> Samples;
  std::array<std::string, 3> FileNames;
};
