// Shared set-up of the solver tests: the language table of the source tree
// and the batch mode, so that every box goes to the message log.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "elementbase/MessageLog.h"
#include "foundation/LangTable.h"

class BatchLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadStringTableFrom(std::filesystem::path(VX_SOURCE_ROOT) / "lang" / "vx.rsc"));
    FOldBatch = BatchMode;
    BatchMode = 1;
    MessageLog->clear();
  }
  void TearDown() override {
    BatchMode = FOldBatch;
    MessageLog->clear();
  }
  // The log's lines joined, for "contains" checks.
  static std::string Log() {
    std::string s;
    for (const auto& l : *MessageLog) s += l + "\n";
    return s;
  }

 private:
  uint8_t FOldBatch = 0;
};
