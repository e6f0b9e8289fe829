#include "platform/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace fs = std::filesystem;

std::chrono::milliseconds FolderLockWait{std::chrono::minutes(10)};

namespace {

const char* const LockFileName = ".lock";

std::string Reason(const std::string& What) { return What + ": " + std::strerror(errno); }

}  // namespace

TFolderLock::TResult TFolderLock::Acquire(const fs::path& Folder, std::chrono::milliseconds Wait,
                                          const std::function<void(bool)>& OnWait,
                                          std::string* Error) {
  Release();
  auto Fail = [&](const std::string& Why) {
    if (Error) *Error = Why;
    return TResult::Failed;
  };
  const fs::path LockFile = Folder / LockFileName;
  const auto Deadline = std::chrono::steady_clock::now() + Wait;
  bool Waiting = false;
  // A holder that ends removes the lock file and the folder; a waiter that
  // then gets the lock of the removed file starts again on the new one.
  int Changes = 0;
  for (;;) {
    struct stat St {};
    if (::lstat(Folder.c_str(), &St) != 0) {
      if (errno != ENOENT) return Fail(Reason(Folder.string()));
      if (::mkdir(Folder.c_str(), 0777) != 0 && errno != EEXIST)
        return Fail(Reason(Folder.string()));
      continue;
    }
    if (S_ISLNK(St.st_mode)) return Fail(Folder.string() + " is a symbolic link");
    if (!S_ISDIR(St.st_mode)) return Fail(Folder.string() + " is not a folder");
    int F = ::open(LockFile.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (F < 0) {
      // The folder went between the look and the open: once more.
      if (errno == ENOENT && ++Changes < 1000) continue;
      return Fail(Reason(LockFile.string()));
    }
    if (::flock(F, LOCK_EX | LOCK_NB) != 0) {
      const int E = errno;
      ::close(F);
      if (E != EWOULDBLOCK && E != EINTR) {
        errno = E;
        return Fail(Reason(LockFile.string()));
      }
      if (std::chrono::steady_clock::now() >= Deadline) return TResult::Busy;
      if (OnWait) OnWait(!Waiting);
      Waiting = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      continue;
    }
    struct stat Mine {
    }, Now{};
    if (::fstat(F, &Mine) == 0 && ::lstat(LockFile.c_str(), &Now) == 0 &&
        Mine.st_dev == Now.st_dev && Mine.st_ino == Now.st_ino) {
      Fd = F;
      Path = Folder;
      return TResult::Locked;
    }
    ::close(F);
    if (++Changes >= 1000) return Fail(LockFile.string() + " keeps changing");
  }
}

void TFolderLock::Release() {
  if (Fd < 0) return;
  // Still the holder: nobody else removes or replaces the file meanwhile.
  ::unlink((Path / LockFileName).c_str());
  ::rmdir(Path.c_str());
  ::close(Fd);
  Fd = -1;
  Path.clear();
}
