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
  // The line (from 1) where the statement read last began (the line taken
  // last before the first statement); 0 before it starts.
  int32_t Line = 0;
  TReadFileScope* Outer;

  // The file did not read whole: a reader error was shown while the scope
  // named it, its lines ran out before its end statement, or its reader
  // refused it. A file left so is marked as read in part when the scope
  // ends, and the program's writers do not write it back with less.
  bool Whole() const { return !Damaged; }
  void Refuse() { Damaged = true; }
  // The file's kind has no "with end;" of its own: lines running out end it.
  bool NoEndStatement = false;
  // A control byte was found when the scope began (and said then): every
  // scan of the file's text under this scope stops at once, so no reader
  // takes the file as read, whether or not it asks Whole().
  bool HasControlByte() const { return ControlByte; }

 private:
  bool Damaged = false;
  bool ControlByte = false;
};

// The innermost scope of this thread; none outside every scope.
TReadFileScope* CurrentReadFileScope();

// Msg with the file of the innermost scope and the line it has taken last
// in front ("file, line N: Msg"); Msg as it is outside every scope.
std::string AtReadPlace(const std::string& Msg);
// Msg with the file of the innermost scope only ("file: Msg"), for a
// message that says its line itself.
std::string AtReadFile(const std::string& Msg);
