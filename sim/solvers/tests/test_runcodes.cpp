// The solver codes' texts and their report through the message log.
#include <gtest/gtest.h>

#include "SolverTestSupport.h"
#include "elementbase/ReadUtil.h"
#include "sim/solvers/RunCodes.h"

namespace {

class RunCodesTest : public BatchLogTest {};

TEST_F(RunCodesTest, CodesShowTheirTextsInTheLog) {
  struct Case {
    int32_t Code, TextId;
    const char* Name;
    std::string Expected;  // the message, before the log's error prefix
  };
  // The name reaches the message in two ways: it fills the place in text 284, but is appended
  // after ": " to text 189.
  const Case cases[] = {
      {RunCodeSingularMatrix, 392, "", LoadString(392)},
      {RunCodeOutputStepZero, 381, "", LoadString(381)},
      {RunCodeEndTimeZero, 382, "", LoadString(382)},
      {RunCodeToleranceZero, 383, "", LoadString(383)},
      {RunCodeWriteError, 284, "/m/a.fix", FormatText(LoadString(284), {"/m/a.fix"})},
      {RunCodeNotANumber, 189, "1,5", LoadString(189) + ": 1,5"},  // text without a place
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SolverCodeTextId(c.Code), c.TextId);
    // Expected comes from the same table, so a missing text would match itself below; this check
    // rules that out.
    ASSERT_FALSE(LoadString(c.TextId).empty()) << c.TextId;
    // Emptied for each case, so that the size of 1 counts this report alone.
    MessageLog->clear();
    ReportSolverCode(c.Code, c.Name);
    ASSERT_EQ(MessageLog->size(), 1u);
    EXPECT_EQ(MessageLog->front(), LoadString(871) + " " + c.Expected);
  }
  // A code without a text gives id 0, and its message falls back to the number and the name.
  EXPECT_EQ(SolverCodeTextId(62), 0);
  EXPECT_EQ(SolverCodeMessage(62, "x"), "Error 62: x");
}

}  // namespace
