// The file that a reader of keyword texts is reading: while a scope names
// it, the reader's error messages (ShowLineError, ShowReadError) say the
// file and the line they stopped at, so that of several files of one kind
// (the variable lists of two families) the user knows which is meant.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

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

// Msg with the file of the innermost scope and the line it has taken last
// in front ("file, line N: Msg"); Msg as it is outside every scope.
std::string AtReadPlace(const std::string& Msg);
// Msg with the file of the innermost scope only ("file: Msg"), for a
// message that says its line itself.
std::string AtReadFile(const std::string& Msg);
