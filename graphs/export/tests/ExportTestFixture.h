// The set-up shared by the office-export tests: the language table, a
// fresh folder for temporary files, boxes silenced, and the opener hook
// collecting the files instead of handing them to the desktop.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/LangTable.h"
#include "graphs/export/OfficeExport.h"
#include "platform/Messages.h"

class TExportTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadStringTableFrom(std::filesystem::path(VX_SOURCE_ROOT) / "lang" / "vx.rsc"));
    Dir = std::filesystem::temp_directory_path() /
          ("vx-export-" + std::to_string(getpid()) + "-" +
           testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "-" +
           testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir);
    OfficeExportOptions() = TOfficeExportOptions();
    OfficeExportOptions().TemporaryFolder = Dir.string();
    SetSilentMessageBoxes(true);
    TakeSilentMessages();
    SetExportOpenHook([this](const std::filesystem::path& F) { Opened.push_back(F); });
  }
  void TearDown() override {
    SetExportOpenHook({});
    SetExcelLimitQuery({});
    SetSilentMessageBoxes(false);
    if (!std::getenv("VX_KEEP_TEST_DIR")) std::filesystem::remove_all(Dir);
  }

  std::filesystem::path Dir;
  std::vector<std::filesystem::path> Opened;
};
