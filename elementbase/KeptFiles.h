// Files read in part: a file of the user's work (a run configuration,
// identifiers, an initial state, a project) whose reader stopped at an
// error is remembered, and before the program writes that file anew its
// bytes are kept beside it as <file>.bak, so the part that was not read is
// never lost to a file written from less.
#pragma once

#include <filesystem>
#include <string>

// The reader of File stopped before its end (or refused it): its next write
// keeps the file aside first.
void MarkReadIncomplete(const std::filesystem::path& File);
// File was read whole (or written): nothing to keep.
void MarkReadWhole(const std::filesystem::path& File);
bool WasReadIncomplete(const std::filesystem::path& File);
// File was read whole, but some of its text may be written back otherwise
// than it stands (bytes that were no text of its encoding): its next write
// keeps it aside first, without refusing the write. Forgotten when the file
// is read again without such bytes.
void MarkKeepAside(const std::filesystem::path& File);
void ForgetKeepAside(const std::filesystem::path& File);

// Copies File to File.bak, replacing an older copy as a whole. False, with
// the system's reason in Why, when the copy cannot be made; true when there
// is no File to keep.
bool KeepBackup(const std::filesystem::path& File, std::string& Why);

// Called by a writer before it writes File: when File was read in part (or
// marked by MarkKeepAside), its
// bytes go to File.bak and the user is told which copy holds them. False
// when the copy could not be made (also told, or with Error given the text
// goes there for the caller to show): the writer must leave File as it is.
// True otherwise, also when there was nothing to keep.
bool KeepIncompleteAside(const std::filesystem::path& File, std::string* Error = nullptr);

// The path under which the sets of this unit know File.
std::filesystem::path KeptFileKey(const std::filesystem::path& File);
