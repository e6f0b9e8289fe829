/*
 * Turns names and path values into file system paths, and replaces files by renaming a finished
 * temporary file over them. ResolveInstallPath and JoinInsideFolder cut a value into segments and
 * refuse "..". A write first follows links to the real target, then fills a temporary file in that
 * target's folder and renames it. The temporary name carries the writer's process number, which
 * the cleanup reads back to tell leftovers from files still in use, so the code that builds the
 * name and the code that parses it must change together.
 */
#include "platform/Paths.h"
#include "platform/SystemText.h"
#include "platform/Text.h"
#include "platform/TextDecoding.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Both separators cut, so "\Bin\.\x" gives "Bin" and "x". A ".." is kept as a segment, and the
// callers must refuse it.
std::vector<std::string> SplitSegments(std::string_view text) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : text) {
    if (c == '/' || c == '\\') {
      if (!cur.empty() && cur != ".") parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty() && cur != ".") parts.push_back(cur);
  return parts;
}

void SetError(std::string* error, const std::string& what) {
  if (error) *error = what;
}

}  // namespace

std::optional<fs::path> ResolveInstallPath(const fs::path& root, std::string_view relative) {
  const std::vector<std::string> parts = SplitSegments(relative);
  fs::path cur = root;
  std::error_code ec;
  for (const std::string& seg : parts) {
    if (seg == "..") return std::nullopt;
    fs::path exact = cur / seg;
    // symlink_status does not follow a link, so a dangling link still counts as the exact entry
    // and no other spelling is tried; the check after the loop then gives nullopt.
    if (fs::exists(fs::symlink_status(exact, ec))) {
      cur = std::move(exact);
      continue;
    }
    // No entry of that exact spelling: the first match without case, in
    // name order so that the choice is the same on every run.
    std::vector<std::string> matches;
    for (fs::directory_iterator it(cur, ec), end; !ec && it != end; it.increment(ec)) {
      std::string name = it->path().filename().string();
      if (AsciiSameText(name, seg)) matches.push_back(std::move(name));
    }
    if (matches.empty()) return std::nullopt;
    std::sort(matches.begin(), matches.end());
    cur /= matches.front();
  }
  // Without segments, as for "" or "/", the loop does nothing and root itself is the result if it
  // exists.
  if (!fs::exists(cur, ec)) return std::nullopt;
  return cur;
}

bool IsPlainName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // The explicit length 3 keeps the NUL in the set; a view made from the bare literal would end
  // before it.
  return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::optional<fs::path> SafeJoin(const fs::path& folder, std::string_view name) {
  if (!IsPlainName(name)) return std::nullopt;
  return folder / fs::path(std::string(name));
}

std::optional<fs::path> JoinInsideFolder(const fs::path& folder, std::string_view value) {
  if (value.find('\0') != std::string_view::npos) return std::nullopt;
  // Only a leading "/" makes a value absolute: "\x" is split below and joined onto folder.
  if (!value.empty() && value.front() == '/') return fs::path(std::string(value));
  const std::vector<std::string> parts = SplitSegments(value);
  if (parts.empty()) return std::nullopt;
  fs::path out = folder;
  for (const std::string& seg : parts) {
    if (seg == "..") return std::nullopt;
    out /= seg;
  }
  return out;
}

namespace {

// The temporary files of AtomicWriteFile are "." + name + ".tmp" + pid +
// "_" + counter + "_" + random. The pid of such a name, or -1 when the name
// is not one of them.
pid_t TemporaryOwner(const std::string& entry, const std::string& base) {
  const std::string prefix = "." + base + ".tmp";
  if (!entry.starts_with(prefix)) return -1;
  std::string_view rest = std::string_view(entry).substr(prefix.size());
  long long pid = 0;
  int part = 0;
  size_t digits = 0;
  // Accepts exactly three groups of digits parted by "_". For base "a.txt", the entry
  // ".a.txt.tmp123_4_567" leaves "123_4_567" and gives 123, while "123__567" fails at the second
  // "_" because digits is 0 again.
  for (char c : rest) {
    if (c >= '0' && c <= '9') {
      if (part == 0) {
        pid = pid * 10 + (c - '0');
        // Tested after each digit, so pid cannot overflow and the cast to pid_t keeps its value.
        if (pid > 0x7fffffff) return -1;
      }
      ++digits;
    } else if (c == '_' && digits > 0 && part < 2) {
      ++part;
      digits = 0;
    } else {
      return -1;
    }
  }
  return (part == 2 && digits > 0 && pid > 0) ? static_cast<pid_t>(pid) : -1;
}

// The file a path names after following symbolic links (up to a limit), so
// that writing through a link replaces the file it points to.
fs::path FollowLinks(const fs::path& file) {
  fs::path cur = file;
  // The limit ends a cycle of links.
  for (int depth = 0; depth < 40; ++depth) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(cur, ec))) return cur;
    const fs::path target = fs::read_symlink(cur, ec);
    if (ec) return cur;
    // A relative target counts from the folder of the link, not from the working folder.
    cur = target.is_absolute() ? target : cur.parent_path() / target;
  }
  return cur;
}

fs::path FolderOf(const fs::path& file) {
  // A bare name has an empty parent path, which cannot be opened as a folder.
  return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

}  // namespace

namespace {

// Removes the temporary files in folder whose owner (Owner of the entry's
// name; -1 for another file) no longer runs.
template <class TOwner>
void RemoveDeadWritersFiles(const fs::path& folder, TOwner Owner) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const pid_t pid = Owner(name);
    // Files of this process are kept too: another thread may be writing one now.
    if (pid <= 0 || pid == ::getpid()) continue;
    // Signal 0 sends nothing and only tests for the process. EPERM means that it exists under
    // another user, so only ESRCH proves the writer gone.
    if (::kill(pid, 0) == 0 || errno != ESRCH) continue;  // running, or not ours to judge
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(it->path().c_str());
  }
}

}  // namespace

void RemoveStaleTemporaries(const fs::path& file) {
  const std::string base = file.filename().string();
  if (base.empty()) return;
  RemoveDeadWritersFiles(FolderOf(file),
                         [&](const std::string& name) { return TemporaryOwner(name, base); });
}

void RemoveStaleTemporariesIn(const fs::path& folder) {
  RemoveDeadWritersFiles(folder, [](const std::string& name) -> pid_t {
    // "." + base + ".tmp" + ...: the base may hold ".tmp" itself, so each
    // place is tried.
    if (!name.starts_with(".")) return -1;
    // For ".a.tmp.tmp12_0_7" the first place gives base "a" and the rest ".tmp12_0_7", which does
    // not parse; the second gives base "a.tmp" and process 12.
    for (size_t at = name.find(".tmp", 1); at != std::string::npos; at = name.find(".tmp", at + 1))
      if (at > 1)
        if (const pid_t pid = TemporaryOwner(name, name.substr(1, at - 1)); pid > 0) return pid;
    return -1;
  });
}

int CreateTemporaryFile(const fs::path& file, fs::path& tmp) {
  // Shared by all threads, which have the same process number, so that each attempt gets a number
  // of its own.
  static std::atomic<unsigned> counter{0};
  std::random_device rd;
  const fs::path folder = FolderOf(file);
  const std::string base = file.filename().string();
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    tmp = folder / ("." + base + ".tmp" + std::to_string(::getpid()) + "_" +
                    std::to_string(counter++) + "_" + std::to_string(rd() % 100000));
    // O_EXCL makes open fail on an existing entry, even a link, so no other file is ever written
    // through this name. The umask reduces 0666 to the usual permissions.
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // Only a name already taken is worth another attempt; a missing folder or a full disk would
    // fail again.
    if (fd < 0 && errno != EEXIST) break;
  }
  return fd;
}

bool AtomicWriteText(const fs::path& file, std::string_view text, std::string* error, bool flush,
                     bool removeStale) {
  return AtomicWriteFile(file, StoredTextBytes(text), error, flush, removeStale);
}

bool AtomicWriteFile(const fs::path& link, std::string_view bytes, std::string* error, bool flush,
                     bool removeStale) {
  const fs::path file = FollowLinks(link);
  const fs::path folder = FolderOf(file);
  const std::string base = file.filename().string();
  if (base.empty() || base == "." || base == "..") {
    SetError(error, PlatformText(92616, "not a file name:") + " " + file.string());
    return false;
  }

  // The mode of the file being replaced, so that the rename does not change it.
  struct stat old {};
  const bool replacing = ::stat(file.c_str(), &old) == 0;
  if (replacing && !S_ISREG(old.st_mode)) {
    SetError(error, PlatformText(92614, "cannot replace") + " " + file.string() + ": " +
                        (S_ISDIR(old.st_mode) ? SystemErrorText(EISDIR)
                                              : PlatformText(92617, "not a regular file")));
    return false;
  }

  if (removeStale) RemoveStaleTemporaries(file);
  fs::path tmp;
  int fd = CreateTemporaryFile(file, tmp);
  if (fd < 0) {
    SetError(error, PlatformText(92615, "cannot create a temporary file in") + " " +
                        folder.string() + ": " + SystemErrorText(errno));
    return false;
  }

  // The step that failed and why, in the words of the program's table.
  auto fail = [&](const std::string& what) {
    // Saved first, because close and unlink may change errno.
    const int err = errno;
    if (fd >= 0) ::close(fd);
    ::unlink(tmp.c_str());
    SetError(error, what + " " + file.string() + ": " + SystemErrorText(err));
    return false;
  };

  const char* p = bytes.data();
  size_t left = bytes.size();
  // write may take fewer bytes than asked, so the rest is sent again from where it stopped. Empty
  // bytes skip the loop and leave an empty file.
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(PlatformText(92610, "cannot write"));
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  // Done before the rename, so the new contents never appear under other permissions. The mask
  // drops the file type: 0100640 becomes 0640. Unlike the mode given to open, this one is not
  // reduced by the umask.
  if (replacing && ::fchmod(fd, old.st_mode & 07777) != 0)
    return fail(PlatformText(92611, "cannot set the mode of"));
  // The contents must reach the disk before the rename does, or a crash could leave the new name
  // on incomplete data.
  if (flush && ::fsync(fd) != 0) return fail(PlatformText(92612, "cannot flush"));
  if (::close(fd) != 0) {
    // Linux releases the descriptor even when close fails, and another thread may already have the
    // number, so fail must not close it again.
    fd = -1;
    return fail(PlatformText(92613, "cannot close"));
  }
  fd = -1;
  if (::rename(tmp.c_str(), file.c_str()) != 0) return fail(PlatformText(92614, "cannot replace"));

  if (!flush) return true;
  // Make the rename itself durable.
  const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}
