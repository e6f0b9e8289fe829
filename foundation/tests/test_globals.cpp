/*
 * Checks the process-wide helpers: folders found from the program path, start values of the
 * globals, number and text conversion, the clock, and the switch of the decimal separator. The
 * start values are read as the process has them, so a test that runs earlier must not change those
 * globals. The separator tests work on the locale of the whole process and end with LC_NUMERIC at
 * "C", because printf and strtod in later tests would otherwise follow a comma.
 */
#include "foundation/Globals.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <thread>
#include <vector>

TEST(Globals, InstallRootIsTheParentOfTheProgramFolder) {
  // The last two path parts are dropped: "/opt/tarnex/bin/vxinput" loses "vxinput" and then "bin".
  // For "/bin/vxsimul" the result is "/", not an empty string.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/A/B/bin/vxsimul", "/A/B"},
      {"/opt/tarnex/bin/vxinput", "/opt/tarnex"},
      {"/bin/vxsimul", "/"},
  };
  for (const auto& [file, root] : cases) EXPECT_EQ(InstallRootOfProgram(file), root) << file;

  // The test program lives in <build>/tests, so the root found from it and
  // the one set for the tests are both the build folder.
  const auto build = std::filesystem::canonical(VX_BUILD_ROOT);
  EXPECT_EQ(ProgramFolder(), build / "tests");
  // Both sides are made canonical, so a symbolic link in either path makes no difference.
  // canonical throws on an empty path, so back() below is not reached with an empty InstallRoot.
  EXPECT_EQ(std::filesystem::canonical(InstallRoot), build);
  EXPECT_NE(InstallRoot.back(), '/');
}

TEST(Globals, StartValues) {
  EXPECT_TRUE(ModelsFolder.empty());
  EXPECT_TRUE(CurrentModelName.empty());
  EXPECT_TRUE(DialogFolder.empty());
  EXPECT_EQ(ProgramKind, 0);
  EXPECT_EQ(ModelFileVersion, 0);
  EXPECT_EQ(AnimationWindows.Count(), 0);
  EXPECT_EQ(GraphWindows.Count(), 0);
  EXPECT_FALSE(SyntParam.RewriteControlFile);
  EXPECT_EQ(SyntParam.Method, 0);
  EXPECT_EQ(SyntParam.OutputLanguage, 0);
  EXPECT_TRUE(SyntParam.ModelName.empty());
  EXPECT_TRUE(SyntParam.ModelParentDir.empty());

  // The factors are relative to a screen of 1024 by 768: 1920 / 1024 = 1.875 and 1080 / 768 =
  // 1.40625.
  SetScreenScale(1920, 1080);
  EXPECT_DOUBLE_EQ(ScreenScaleX, 1.875);
  EXPECT_DOUBLE_EQ(ScreenScaleY, 1.40625);
  SetScreenScale(1024, 768);
  EXPECT_DOUBLE_EQ(ScreenScaleX, 1.0);
  EXPECT_DOUBLE_EQ(ScreenScaleY, 1.0);
}

TEST(Globals, IntFloor) {
  const long double nan = std::numeric_limits<long double>::quiet_NaN();
  // Rounding goes towards minus infinity, not towards zero, so -0.0001 gives -1. Values beyond the
  // 32-bit range stop at its ends, and NaN gives the lowest value.
  const std::vector<std::pair<long double, int32_t>> cases = {
      {2.5L, 2},      {-2.5L, -3},  {-3.0L, -3},        {3.5L, 3},           {0.0L, 0},
      {-0.0001L, -1}, {2.9999L, 2}, {1e12L, INT32_MAX}, {-1e12L, INT32_MIN}, {nan, INT32_MIN},
  };
  for (const auto& [x, expected] : cases)
    EXPECT_EQ(IntFloor(x), expected) << static_cast<double>(x);
}

TEST(Globals, UnquoteStr) {
  // The length that protects short texts counts characters, not bytes. In longer texts each end
  // loses at most one quote, so three quotes leave one.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"\"\"", "\"\""},  // two characters: unchanged
      {"\"a", "\"a"},    // likewise
      {"\"a\"", "a"},       {"\"word\"", "word"}, {"\"open", "open"},
      {"close\"", "close"}, {"plain", "plain"},   {"\"я", "\"я"},  // two characters in three bytes
      {"\"яя\"", "яя"},     {"\"\"\"", "\""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(UnquoteStr(in), out) << in;
}

TEST(Globals, TrimStrToFloat) {
  // After trimming, the whole text must be a number: "12abc" gives 0, not 12. The comparison is
  // exact, so 0.1 has to be read in long double precision.
  const std::vector<std::pair<std::string, long double>> cases = {
      {"", 0},         {"   ", 0}, {"  1.5  ", 1.5L}, {"\t0.1\r\n", 0.1L},
      {"-2e3", -2000}, {"+4", 4},  {"1E-2", 0.01L},   {".5", 0.5L},
      {"1,5", 0},      {"abc", 0}, {"12abc", 0},      {"+-1", 0},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(TrimStrToFloat(text), expected) << text;
}

TEST(Globals, ClockRoutines) {
  const uint32_t t0 = TickCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  // Unsigned subtraction gives the right span even if the counter wraps between the two readings.
  const uint32_t elapsed = TickCount() - t0;
  EXPECT_GE(elapsed, 60u);
  EXPECT_LT(elapsed, 5000u);

  uint16_t h, m, s, ms;
  DecodeNow(h, m, s, ms);
  EXPECT_LT(h, 24);
  EXPECT_LT(m, 60);
  EXPECT_LT(s, 60);
  EXPECT_LT(ms, 1000);
  const double before = h * 3600.0 + m * 60.0 + s + ms / 1000.0;
  const double now = SecondsOfDay();
  // Same clock a moment later (or just after midnight).
  EXPECT_TRUE((now >= before && now - before < 5.0) || now < 5.0) << before << " " << now;
}

namespace {

// snprintf takes its decimal separator from LC_NUMERIC, so the result shows which one is in force.
std::string Printed(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

}  // namespace

TEST(Globals, SeparatorCheckPassesInTheCLocaleWithoutChanges) {
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_TRUE(DecimalSeparatorsOk());
  EXPECT_TRUE(EnsureDecimalSettings());
  // A name other than "C" is set after the check, so a restore that wrongly put back "C" would
  // show.
  std::setlocale(LC_NUMERIC, "C.UTF-8");
  RestoreDecimalSeparators();  // nothing was changed, nothing is put back
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C.UTF-8");
  std::setlocale(LC_NUMERIC, "C");
}

// A user locale with a decimal comma: the check switches this process to the
// point and the end of the run puts the user's locale back.
TEST(Globals, SeparatorCheckSetsThePointUnderACommaLocaleAndRestoresIt) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("vx-locale-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string cmd =
      "localedef -i de_DE -f UTF-8 '" + (dir / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
  const int rc = std::system(cmd.c_str());
  // setlocale searches LOCPATH, so it must be set before the call below. That call decides whether
  // the test can run; the exit code of localedef only goes into the skip message.
  setenv("LOCPATH", dir.c_str(), 1);
  const bool haveLocale = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  if (!haveLocale) {
    // GTEST_SKIP returns from the test, so the cleanup has to come first.
    unsetenv("LOCPATH");
    std::filesystem::remove_all(dir);
    GTEST_SKIP() << "no German locale could be built (localedef exit " << rc << ")";
  }
  EXPECT_EQ(Printed(1.5), "1,5");
  EXPECT_FALSE(DecimalSeparatorsOk());

  EXPECT_TRUE(EnsureDecimalSettings());
  EXPECT_EQ(Printed(1.5), "1.5");
  // A second check (as the input program repeats it) passes and keeps the
  // user's locale for the restore.
  EXPECT_TRUE(DecimalSeparatorsOk());
  EXPECT_TRUE(EnsureDecimalSettings());
  // With a decimal comma strtod would stop at the point and return 2.
  EXPECT_DOUBLE_EQ(std::strtod("2.25", nullptr), 2.25);

  RestoreDecimalSeparators();
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "de_DE.UTF-8");
  EXPECT_EQ(Printed(1.5), "1,5");
  RestoreDecimalSeparators();  // only once
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "de_DE.UTF-8");

  std::setlocale(LC_NUMERIC, "C");
  unsetenv("LOCPATH");
  std::filesystem::remove_all(dir);
}
