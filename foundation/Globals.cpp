/*
 * Holds values that other units share and works out the installation root while the program loads.
 * The locale routines form a sequence: EnsureDecimalSettings checks the separators and switches to
 * the C locale when they do not fit, and a static object undoes the switch at normal exit.
 * SavedNumericLocale and SeparatorsChanged carry the state between these steps. The remaining
 * routines read the clock and convert text or floating values, with fixed results for input that
 * cannot be converted.
 */
#include "foundation/Globals.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <system_error>

#include "platform/Text.h"

namespace {

// A lone "/" stays, since stripping it would turn the root folder into an empty path.
std::string StripTrailingSeparators(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

std::string DefaultInstallRoot() {
  if (const char* env = std::getenv("VX_INSTALL_ROOT"); env != nullptr && *env != '\0')
    return StripTrailingSeparators(env);
  const std::filesystem::path folder = ProgramFolder();
  if (folder.empty()) return {};
  // InstallRootOfProgram drops two path levels, so a placeholder file name is added first:
  // /opt/vx/bin becomes /opt/vx/bin/program and then /opt/vx.
  return InstallRootOfProgram(folder / "program");
}

}  // namespace

std::string InstallRootOfProgram(const std::filesystem::path& ProgramFile) {
  return StripTrailingSeparators(ProgramFile.parent_path().parent_path().string());
}

std::filesystem::path ProgramFolder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path();
}

std::string InstallRoot = DefaultInstallRoot();
std::string ModelsFolder;
std::string CurrentModelName;
std::string DialogFolder;
double ScreenScaleX = 1.0;
double ScreenScaleY = 1.0;
TList1 AnimationWindows;
TList1 GraphWindows;
std::vector<std::string> LibraryFolders;
std::vector<std::string> SearchFolders;
uint8_t ProgramKind = 0;
int32_t ModelFileVersion = 0;
TSyntParam SyntParam;
std::string ModelName;
std::string ModelParentDir;

void SetScreenScale(int32_t ScreenWidth, int32_t ScreenHeight) {
  ScreenScaleX = ScreenWidth / 1024.0;
  ScreenScaleY = ScreenHeight / 768.0;
}

// --- Number separators ------------------------------------------------------

namespace {

std::string SavedNumericLocale;  // the numeric locale found by the check
bool SeparatorsChanged = false;  // whether this run changed it

}  // namespace

bool DecimalSeparatorsOk() {
  // Once this run has changed the locale, a later check (VxInput repeats it)
  // must not take our own setting for the user's.
  if (!SeparatorsChanged)
    if (const char* name = std::setlocale(LC_NUMERIC, nullptr)) SavedNumericLocale = name;
  const std::lconv* lc = std::localeconv();
  const char dec = lc->decimal_point ? lc->decimal_point[0] : '\0';
  // An empty separator string has '\0' as its first character, which here means no grouping.
  const char thou = lc->thousands_sep ? lc->thousands_sep[0] : '\0';
  return dec == '.' && (thou == ' ' || thou == '\0');
}

bool SetDecimalSeparators() { return std::setlocale(LC_NUMERIC, "C") != nullptr; }

// A repeated call that finds the separators right returns early and leaves SeparatorsChanged as it
// was, so the restore at exit still happens.
bool EnsureDecimalSettings() {
  if (DecimalSeparatorsOk()) return true;
  const bool result = SetDecimalSeparators();
  SeparatorsChanged = result;
  return result;
}

void RestoreDecimalSeparators() {
  if (!SeparatorsChanged) return;
  std::setlocale(LC_NUMERIC, SavedNumericLocale.c_str());
  SeparatorsChanged = false;
}

namespace {

// Puts the user's numeric locale back when the program ends normally.
struct TSeparatorRestorer {
  // The object is defined after SavedNumericLocale and so destroyed before it; the saved name
  // still exists here.
  ~TSeparatorRestorer() { RestoreDecimalSeparators(); }
} SeparatorRestorer;

}  // namespace

// --- Small routines -----------------------------------------------------------

uint32_t TickCount() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const uint64_t ms =
      static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  // The count restarts at 0 after 2^32 ms, about 49.7 days; the unsigned difference of two
  // readings stays right across one wrap.
  return static_cast<uint32_t>(ms);  // wraps like the system tick counter
}

void DecodeNow(uint16_t& H, uint16_t& M, uint16_t& S, uint16_t& MS) {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm local{};
  const time_t secs = ts.tv_sec;
  localtime_r(&secs, &local);
  H = static_cast<uint16_t>(local.tm_hour);
  M = static_cast<uint16_t>(local.tm_min);
  // A leap second can appear as 60 and is held at 59.
  S = static_cast<uint16_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
  MS = static_cast<uint16_t>(ts.tv_nsec / 1000000);
}

double SecondsOfDay() {
  uint16_t h, m, s, ms;
  DecodeNow(h, m, s, ms);
  // For example, 01:02:03.500 gives 3600 + 120 + 3 + 0.5 = 3723.5.
  return h * 3600.0 + m * 60.0 + s + ms / 1000.0;
}

int32_t IntFloor(long double x) {
  if (std::isnan(x)) return std::numeric_limits<int32_t>::min();
  const long double f = std::floor(x);
  // The limits are tested before the cast, because converting a floating value outside the int32_t
  // range is undefined. In range, -2.5 gives -3.
  if (f <= std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  if (f >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(f);
}

std::string UnquoteStr(const std::string& s) {
  // The length counts characters, not the bytes of their UTF-8 form.
  size_t chars = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++chars;
  // A bare pair of quotes has two characters and stays as it is, while a quoted single letter has
  // three and loses its quotes.
  if (chars < 3) return s;
  size_t begin = 0, end = s.size();
  if (s.front() == '"') begin = 1;
  if (s.back() == '"') --end;
  return s.substr(begin, end - begin);
}

long double TrimStrToFloat(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  long double v = 0;
  if (!ParseFloat(std::string_view(s).substr(b, e - b), v)) return 0;
  return v;
}
