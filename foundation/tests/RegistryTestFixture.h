// A test fixture with its own registry store (a temporary XDG_CONFIG_HOME),
// its own installation folder and the language table of the source tree.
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

// Isolates each test from the user's registry and installation by redirecting process-wide state:
// XDG_CONFIG_HOME and InstallRoot. SetUp saves the old values and TearDown puts them back.
class TRegistryTestFixture : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run at the same time in different folders;
    // leftovers under the same name are removed first.
    Dir = std::filesystem::temp_directory_path() /
          ("vx-registry-" + std::to_string(getpid()) + "-" +
           testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir / "install" / "bin");
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) FOldConfig = old;
    setenv("XDG_CONFIG_HOME", (Dir / "config").c_str(), 1);
    TRegistryStore::ResetDefault();
    ASSERT_TRUE(LoadStringTableFrom(std::filesystem::path(VX_SOURCE_ROOT) / "lang" / "vx.rsc"));
    FOldRoot = InstallRoot;
    InstallRoot = (Dir / "install").string();
  }
  void TearDown() override {
    TRegistryStore::ResetDefault();
    if (FOldConfig)
      setenv("XDG_CONFIG_HOME", FOldConfig->c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    InstallRoot = FOldRoot;
    // Setting VX_KEEP_TEST_DIR to any value, even an empty one, leaves the folder for inspection.
    if (!std::getenv("VX_KEEP_TEST_DIR")) std::filesystem::remove_all(Dir);
  }
  TRegistryStore& Reg() { return TRegistryStore::Default(); }

  std::filesystem::path Dir;

 private:
  // Empty means the variable was not set, so TearDown unsets it instead of setting an empty value.
  std::optional<std::string> FOldConfig;
  std::string FOldRoot;
};
