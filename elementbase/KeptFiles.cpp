/*
 * Remembers, for the life of the process, which files need a copy before they are next
 * overwritten. Marks go into two sets under one normalised path, so different spellings of a path
 * meet in the same entry. A writer calls KeepIncompleteAside first; a mark in either set leads to
 * KeepBackup, and a successful copy clears both.
 */
#include "elementbase/KeptFiles.h"

#include <cerrno>
#include <set>
#include <system_error>

#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "platform/Paths.h"
#include "platform/SystemText.h"
#include "platform/Text.h"

namespace {

constexpr int32_t TextKeptAside = 90436;
constexpr int32_t TextCannotKeepAside = 90437;

// Built on the first call, so it is ready even for a mark set during another unit's static
// initialisation.
std::set<std::filesystem::path>& Incomplete() {
  static std::set<std::filesystem::path> Files;
  return Files;
}

std::set<std::filesystem::path>& ToKeepAside() {
  static std::set<std::filesystem::path> Files;
  return Files;
}

}  // namespace

std::filesystem::path KeptFileKey(const std::filesystem::path& File) {
  std::error_code Ec;
  // The weak form accepts a path whose last parts do not exist yet; on an error the path serves as
  // given.
  auto C = std::filesystem::weakly_canonical(std::filesystem::absolute(File, Ec), Ec);
  return Ec ? File : C;
}

void MarkReadIncomplete(const std::filesystem::path& File) {
  Incomplete().insert(KeptFileKey(File));
}

void MarkReadWhole(const std::filesystem::path& File) { Incomplete().erase(KeptFileKey(File)); }

bool WasReadIncomplete(const std::filesystem::path& File) {
  return Incomplete().count(KeptFileKey(File)) != 0;
}

void MarkKeepAside(const std::filesystem::path& File) { ToKeepAside().insert(KeptFileKey(File)); }

void ForgetKeepAside(const std::filesystem::path& File) { ToKeepAside().erase(KeptFileKey(File)); }

bool KeepBackup(const std::filesystem::path& File, std::string& Why) {
  bool NotFound = false;
  Why = FileReadProblem(File, &NotFound);
  if (NotFound) return true;
  if (!Why.empty()) return false;
  std::string Bytes;
  if (!ReadFileBytes(File, Bytes)) {
    // No reason came from the check above, so the general input/output error text stands in.
    Why = SystemErrorText(EIO);
    return false;
  }
  std::filesystem::path Backup = File;
  // Appended to the full name: "a.clc" gives "a.clc.bak", not "a.bak".
  Backup += ".bak";
  return AtomicWriteFile(Backup, Bytes, &Why);
}

bool KeepIncompleteAside(const std::filesystem::path& File, std::string* Error) {
  const std::filesystem::path Key = KeptFileKey(File);
  if (Incomplete().count(Key) == 0 && ToKeepAside().count(Key) == 0) return true;
  std::filesystem::path Backup = File;
  Backup += ".bak";
  std::error_code Ec;
  // KeepBackup also succeeds for a missing file; this keeps the closing message from announcing a
  // copy then.
  const bool Exists = std::filesystem::exists(File, Ec);
  std::string Why;
  if (!KeepBackup(File, Why)) {
    const std::string Text =
        FormatText(LoadString(TextCannotKeepAside), {File.string(), Backup.string(), Why});
    if (Error)
      *Error = Text;
    else
      LoggedMessageDlg(Text, mtError, TMsgDlgButtons{mbOK});
    // Both marks stay, so the next write tries the copy again.
    return false;
  }
  // Kept once: a later write of the same file must not replace the copy
  // with what the program wrote itself.
  Incomplete().erase(Key);
  ToKeepAside().erase(Key);
  if (Exists)
    LoggedMessageDlg(FormatText(LoadString(TextKeptAside), {File.string(), Backup.string()}),
                     mtWarning, TMsgDlgButtons{mbOK});
  return true;
}
