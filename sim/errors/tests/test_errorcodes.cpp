// The code table, the report box in its kinds and the text-only lookup.
#include <gtest/gtest.h>

#include "elementbase/tests/BaseTestSupport.h"
#include "foundation/LangTable.h"
#include "sim/errors/ErrorCodes.h"

namespace {

class ErrorCodesTest : public LoggedBatchTest {};

TEST_F(ErrorCodesTest, EveryCodeHasItsTextInTheLanguageFile) {
  const int32_t Codes[] = {
      1,   4,   18,  19,  20,  22,  39,  40,  41,  43,   45,   46,   47,   48,   53,  54,  55,
      56,  57,  58,  59,  60,  61,  62,  63,  64,  65,   100,  101,  102,  160,  161, 162, 163,
      164, 165, 166, 167, 201, 202, 203, 204, 205, 206,  501,  502,  503,  515,  516, 517, 518,
      519, 520, 525, 530, 531, 532, 533, 534, 999, 1000, 1001, 1002, 1003, 1004, 1005};
  ASSERT_EQ(std::size(Codes), 66u);
  for (int32_t C : Codes) {
    EXPECT_TRUE(IsKnownErrorCode(C)) << C;
    EXPECT_FALSE(LoadString(ErrorTextNumber(C)).empty()) << C;
  }
  EXPECT_FALSE(LoadString(387).empty());
}

TEST_F(ErrorCodesTest, ReportShowsTheCodesText) {
  struct TCase {
    int32_t Code;
    std::string Name;
    int32_t Text;  // language text expected
    bool WithName;
  };
  const TCase Cases[] = {
      {161, "DBCalc", 391, true},  // the name goes into the text
      {42, "cut", 387, false},     // a code the table lacks: text 387, name dropped
      {46, "rod1", 370, true},     // the rod's length and its coinciding points name it
      {62, "rod1", 90995, true},
      {205, "", 361, false},  // shares its text with 202
      {202, "", 361, false},
      {4, "", 392, false},  // shares its text with 58
      {1001, "GetPoint", 354, true},
      {60, "", 394, false},  // shown, though the text-only table lacks it
  };
  for (const TCase& C : Cases) {
    MessageLog->clear();
    EXPECT_FALSE(ReportError(C.Code, C.Name, ErrorKind::Error));
    ASSERT_EQ(MessageLog->size(), 1u) << C.Code;
    const std::string Text = LoadString(C.Text);
    const std::string Expected =
        C.WithName ? Text.substr(0, Text.find("%s")) + C.Name + Text.substr(Text.find("%s") + 2)
                   : Text;
    EXPECT_NE(MessageLog->front().find(Expected), std::string::npos)
        << C.Code << ": " << MessageLog->front();
    if (!C.WithName && !C.Name.empty()) {
      EXPECT_EQ(MessageLog->front().find(C.Name), std::string::npos) << C.Code;
    }
  }
}

TEST_F(ErrorCodesTest, KindsOfTheBox) {
  // A question in a batch run is answered No; other kinds answer false.
  EXPECT_FALSE(ReportError(22, "", ErrorKind::Confirmation));
  EXPECT_FALSE(ReportError(22, "", ErrorKind::Information));
  EXPECT_EQ(MessageLog->size(), 2u);
  // A kind that is no box shows nothing.
  EXPECT_FALSE(ReportError(22, "", 0));
  EXPECT_FALSE(ReportError(22, "", 7));
  EXPECT_EQ(MessageLog->size(), 2u);
}

TEST_F(ErrorCodesTest, TextOnlyLookupLeavesOutGearAndEquilibriumCodes) {
  EXPECT_EQ(GetErrorText(60), "");
  EXPECT_EQ(GetErrorText(61), "");
  for (int32_t C = 201; C <= 205; ++C) EXPECT_EQ(GetErrorText(C), "") << C;
  EXPECT_EQ(GetErrorText(206), LoadString(364));
  EXPECT_EQ(GetErrorText(42), "");
  // No formatting: the %s stays.
  EXPECT_EQ(GetErrorText(525), LoadString(10041));
  EXPECT_EQ(GetErrorText(161), LoadString(391));
  EXPECT_NE(GetErrorText(161).find("%s"), std::string::npos);
  EXPECT_TRUE(MessageLog->empty());
}

TEST_F(ErrorCodesTest, RunCodeKeepsTheFirstFailure) {
  ClearRunCode();
  SetRunCode(58);
  SetRunCode(1000);
  EXPECT_EQ(RunCode, 58);
  ClearRunCode();
  EXPECT_EQ(RunCode, 0);
  SetRunCode(1000);
  EXPECT_EQ(RunCode, 1000);
  ClearRunCode();
}

}  // namespace
