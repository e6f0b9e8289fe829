// The file that a reader of keyword texts is reading: while a scope names
// it, the reader's error messages (ShowLineError, ShowReadError) say the
// file and the line they stopped at, so that of several files of one kind
// (the variable lists of two families) the user knows which is meant.
#pragma once

#include <cstdint>
#include <filesystem>

class TReadFileScope {
 public:
  explicit TReadFileScope(std::filesystem::path File);
  ~TReadFileScope();
  TReadFileScope(const TReadFileScope&) = delete;
  TReadFileScope& operator=(const TReadFileScope&) = delete;

  std::filesystem::path File;
  // The line (from 1) that the reading has taken last; 0 before it starts.
  int32_t Line = 0;
  TReadFileScope* Outer;
};

// The innermost scope of this thread; none outside every scope.
TReadFileScope* CurrentReadFileScope();
