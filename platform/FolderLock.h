// A scratch folder that one process at a time works in. The folder holds the
// lock file ".lock", locked with flock: the kernel lets the lock go when its
// holder ends in any way (a killed program included), so a folder is never
// left locked by a process that no longer runs.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

// How long a second program waits for a scratch folder that another one
// holds before it gives up.
extern std::chrono::milliseconds FolderLockWait;

class TFolderLock {
 public:
  enum class TResult { Locked, Busy, Failed };

  TFolderLock() = default;
  ~TFolderLock() { Release(); }
  TFolderLock(const TFolderLock&) = delete;
  TFolderLock& operator=(const TFolderLock&) = delete;

  // Makes Folder when it is missing (its parent must exist) and locks it.
  // While another process holds it, OnWait is called once when the wait
  // begins (Started true) and then at every poll (Started false), and the
  // lock is tried again every 50 ms for at most Wait: Busy when the wait
  // ended without it. Failed when the folder cannot be made or locked (a
  // symbolic link or no folder included); Error then holds the reason.
  TResult Acquire(const std::filesystem::path& Folder, std::chrono::milliseconds Wait,
                  const std::function<void(bool Started)>& OnWait = {},
                  std::string* Error = nullptr);
  // Removes the lock file, then the folder when it is empty, and lets the
  // lock go. Nothing when no lock is held.
  void Release();
  bool Held() const { return Fd >= 0; }
  const std::filesystem::path& Folder() const { return Path; }

 private:
  int Fd = -1;
  std::filesystem::path Path;
};
