// Whole-file reading and writing for tests: the bytes as they stand.
#pragma once

#include <filesystem>
#include <fstream>
#include <ios>
#include <iterator>
#include <string>

// The file's bytes; empty when it cannot be read. A file of /proc whose
// process ends while it is read fails the read itself (ESRCH), which the
// stream buffer reports by throwing: that too gives empty.
inline std::string ReadAll(const std::filesystem::path& P) {
  std::ifstream In(P, std::ios::binary);
  std::string Bytes;
  try {
    // Read in blocks: byte by byte a test's hashing of whole folders
    // costs more than what it checks.
    char Block[1 << 16];
    while (In.read(Block, sizeof Block) || In.gcount() > 0)
      Bytes.append(Block, static_cast<size_t>(In.gcount()));
  } catch (const std::ios_base::failure&) {
    return {};
  }
  return In.bad() ? std::string() : Bytes;
}

// Writes Bytes as the whole file, making its folder first.
inline void WriteAll(const std::filesystem::path& P, const std::string& Bytes) {
  if (P.has_parent_path()) std::filesystem::create_directories(P.parent_path());
  std::ofstream(P, std::ios::binary) << Bytes;
}
