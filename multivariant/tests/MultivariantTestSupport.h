// The fixture of the multi-variant tests: a logged batch test with a
// temporary folder of its own (Root), removed after each test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "elementbase/MessageLog.h"
#include "elementbase/tests/BaseTestSupport.h"

class TFolderBatchTest : public LoggedBatchTest {
 protected:
  void SetUp() override {
    LoggedBatchTest::SetUp();
    char Tmpl[] = "/tmp/vx_mv_XXXXXX";
    ASSERT_NE(mkdtemp(Tmpl), nullptr);
    Root = Tmpl;
  }
  void TearDown() override {
    std::error_code Ec;
    std::filesystem::remove_all(Root, Ec);
    LoggedBatchTest::TearDown();
  }
  // The message log as one text, a line each.
  static std::string Log() {
    std::string S;
    for (const std::string& L : *MessageLog) S += L + "\n";
    return S;
  }
  std::filesystem::path Root;
};
