// Shared fixture of the settings tests: a registry store, a language table
// and an installation root of their own.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "platform/Registry.h"

class TSettingsTest : public testing::Test {
 protected:
  void SetUp() override {
    Dir = std::filesystem::temp_directory_path() /
          ("vx-settings-" + std::to_string(getpid()) + "-" +
           testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir / "install");
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) FOldConfig = old;
    setenv("XDG_CONFIG_HOME", (Dir / "config").c_str(), 1);
    TRegistryStore::ResetDefault();
    ASSERT_TRUE(LoadStringTableFrom(std::filesystem::path(VX_SOURCE_ROOT) / "lang" / "vx.rsc"));
    FOldRoot = InstallRoot;
    InstallRoot = (Dir / "install").string();
    LibraryFolders.clear();
    SearchFolders.clear();
  }
  void TearDown() override {
    TRegistryStore::ResetDefault();
    if (FOldConfig)
      setenv("XDG_CONFIG_HOME", FOldConfig->c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    InstallRoot = FOldRoot;
    LibraryFolders.clear();
    SearchFolders.clear();
    if (!std::getenv("VX_KEEP_TEST_DIR")) std::filesystem::remove_all(Dir);
  }
  static TRegistryStore& Store() { return TRegistryStore::Default(); }

  std::filesystem::path Dir;

 private:
  std::optional<std::string> FOldConfig;
  std::string FOldRoot;
};
