// Safe path handling: installation files found without regard to case,
// names from files kept inside their folder, and atomic file replacement.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Finds an installation file below root. The relative path may be written
// with "/" or "\" ("\Bin\Graph\x.vxi" or "bin/graph/x.vxi"); each segment is
// matched exactly when such an entry exists, else without regard to ASCII
// case. Empty and "." segments are skipped, so a leading separator still
// means "below root". A ".." segment or a path that does not exist gives
// nullopt: the result is always inside root.
std::optional<std::filesystem::path> ResolveInstallPath(const std::filesystem::path& root,
                                                        std::string_view relative);

// True for a single file or folder name: not empty, not "." or "..", and
// without "/", "\" or NUL.
bool IsPlainName(std::string_view name);

// folder / name when name is plain (see IsPlainName), nullopt otherwise.
std::optional<std::filesystem::path> SafeJoin(const std::filesystem::path& folder,
                                              std::string_view name);

// A path value taken from a file or a command-line switch, relative to
// folder: an absolute value stays as it is; a relative one is joined onto
// folder unless one of its segments is ".." (it would lead outside the
// folder), which gives nullopt. "\" counts as a separator.
std::optional<std::filesystem::path> JoinInsideFolder(const std::filesystem::path& folder,
                                                      std::string_view value);

// Replaces file with bytes so that a reader sees either the old or the new
// contents, never a part: writes a temporary file in the same folder,
// flushes it to disk and renames it over file. A new file gets the usual
// permissions, a replaced one keeps its own. On failure the old file is
// left as it was and error (when given) receives the reason.
// A symbolic link is followed: the file it points to is replaced, the link
// stays. Temporary files of this file's name that a killed writer left
// behind (their process no longer runs) are removed on the way.
// With flush false the file is replaced as atomically but not forced to
// disk: for scratch files that a crash may lose because they are made again.
// With removeStale false the folder is not searched for them: for a writer
// of many new files in one folder that removes them once by
// RemoveStaleTemporariesIn.
bool AtomicWriteFile(const std::filesystem::path& file, std::string_view bytes,
                     std::string* error = nullptr, bool flush = true, bool removeStale = true);
// AtomicWriteFile of a text file: the stray bytes its reading held as
// characters (StoredTextBytes) are written back as the bytes they were.
bool AtomicWriteText(const std::filesystem::path& file, std::string_view text,
                     std::string* error = nullptr, bool flush = true, bool removeStale = true);

// Creates an empty temporary file for file in file's folder, named as
// AtomicWriteFile names its own ("." + name + ".tmp" + pid + "_" + counter +
// "_" + random) and open for writing: its descriptor, or -1 with errno set.
// tmp receives its path. For writers that keep a file open for long and
// rename it into place themselves.
int CreateTemporaryFile(const std::filesystem::path& file, std::filesystem::path& tmp);

// Removes the temporary files of file's name (see CreateTemporaryFile) whose
// writer process no longer runs: what a killed writer left behind.
void RemoveStaleTemporaries(const std::filesystem::path& file);
// The same for the temporary files of every name in folder.
void RemoveStaleTemporariesIn(const std::filesystem::path& folder);
