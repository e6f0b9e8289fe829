// The fixture of tests that read or check model text: language table loaded,
// message boxes silent, batch mode on and the message log empty; the
// program-wide globals are put back after each test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "elementbase/MessageLog.h"
#include "foundation/LangTable.h"
#include "foundation/tests/GlobalsGuard.h"
#include "platform/Messages.h"

class LoggedBatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadStringTableFrom(std::filesystem::path(VX_SOURCE_ROOT) / "lang" / "vx.rsc"));
    SetSilentMessageBoxes(true);
    BatchMode = 1;
    MessageLog->clear();
  }
  void TearDown() override {
    BatchMode = 0;
    MessageLog->clear();
  }

 private:
  TGlobalsGuard FGlobals;
};
