/*
 * Gives error codes their words: SystemErrorText finds the table number and PlatformText asks the
 * installed source for it, with the strerror text as the fallback.
 */
#include "platform/SystemText.h"

#include <cerrno>
#include <cstring>

namespace {

TPlatformTextSource TextSource = nullptr;

struct TErrorText {
  int Err;
  int32_t Id;
};

// The reasons a user meets when a file cannot be read or written.
constexpr TErrorText ErrorTexts[] = {
    {ENOSPC, 92620},       {EDQUOT, 92621}, {EACCES, 92622}, {EPERM, 92623},
    {EROFS, 92624},        {ENOENT, 92625}, {EISDIR, 92626}, {EIO, 92627},
    {ENOTDIR, 92628},      {EEXIST, 92629}, {EMFILE, 92630}, {ENFILE, 92630},
    {ENAMETOOLONG, 92631}, {EFBIG, 92632},  {EBUSY, 92633},  {ELOOP, 92634},
};

}  // namespace

void SetPlatformTextSource(TPlatformTextSource Source) { TextSource = Source; }

std::string PlatformText(int32_t Id, const char* English) {
  if (TextSource != nullptr) {
    std::string T = TextSource(Id);
    // An empty answer counts as no text, so the English words are used.
    if (!T.empty()) return T;
  }
  return English;
}

std::string SystemErrorText(int Err) {
  for (const TErrorText& E : ErrorTexts)
    if (E.Err == Err) return PlatformText(E.Id, std::strerror(Err));
  // A code without a number never reaches the source.
  return std::strerror(Err);
}
