/*
 * Exercises the text table through its public functions: parsing, gaps, unquoting, the file in the
 * source tree and the missing file. The table is shared by the process, so each test that looks up
 * texts fills it first and does not depend on the order of the tests.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "graphs/plot/GraphRes.h"
#include "platform/Messages.h"

namespace {

TEST(GraphRes, TableFromLines) {
  // The largest identifier accepted is 30003, hence three slots; 29999 and 40000 lie outside the
  // range and add none. The blanks around the key 30003 are trimmed, those after the equals sign
  // are not.
  ParseGraphRes({"$ comment 30001=not a text", "", "30001=first", "  30003 = third",
                 "a line without equals sign", "30002=\"two\\nlines\"", "29999=below",
                 "40000=above", "x1=bad", "30001=first again"});
  EXPECT_EQ(GraphResCount(), 3u);
  EXPECT_EQ(GraphResString(30001), "first again");   // a later line wins
  EXPECT_EQ(GraphResString(30002), "two\r\nlines");  // quotes dropped, \n a line break
  EXPECT_EQ(GraphResString(30003), " third");        // blank after '=' kept
  for (int32_t Id : {30000, 1, -5, 30004, 29999}) EXPECT_EQ(GraphResString(Id), "") << Id;
}

TEST(GraphRes, GapsKeepEveryText) {
  ParseGraphRes({"30001=one", "30003=three", "30021=last"});
  // 30021 - 30001 + 1 = 21 slots for only three lines; the slots between them hold empty texts.
  EXPECT_EQ(GraphResCount(), 21u);
  EXPECT_EQ(GraphResString(30002), "");
  EXPECT_EQ(GraphResString(30003), "three");
  EXPECT_EQ(GraphResString(30021), "last");
  EXPECT_EQ(GraphResString(30022), "");
}

TEST(GraphRes, Unquote) {
  struct {
    const char* In;
    const char* Out;
  } Cases[] = {{"", ""},
               {"\"", ""},
               {"\"\"", ""},
               {"\"a", "a"},
               {"a\"", "a"},
               {"\"a\"b\"", "a\"b"},
               {"x\\ny\\n", "x\r\ny\r\n"},
               {"\\", "\\"},
               {"a\\tb", "a\\tb"}};
  for (const auto& C : Cases) {
    // Starts non-empty to show that the result replaces the old content.
    std::string S = "old";
    UnquoteGraphResText(C.In, S);
    EXPECT_EQ(S, C.Out) << C.In;
  }
}

TEST(GraphRes, InstalledFileHoldsTheNamedTexts) {
  std::filesystem::path Lang = std::filesystem::path(VX_SOURCE_ROOT) / "lang";
  ASSERT_TRUE(LoadGraphRes(Lang));
  for (int32_t Id : {30001, 30002, 30003, 30004, 30008, 30009, 30010, 30021})
    EXPECT_FALSE(GraphResString(Id).empty()) << Id;
  // Lines are split at line feeds, so a CR LF inside a text can only come from a converted "\n"
  // pair.
  EXPECT_NE(GraphResString(30021).find("\r\n"), std::string::npos);
}

TEST(GraphRes, MissingFileReportsAndStops) {
  SetSilentMessageBoxes(true);
  // The result is dropped so that the count of one box below covers this test alone.
  TakeSilentMessages();
  std::filesystem::path Dir = std::filesystem::temp_directory_path() / "vx_graphres_missing";
  std::filesystem::create_directories(Dir);
  // The folder lies in the shared temporary directory and may still exist from an earlier run.
  std::filesystem::remove(Dir / "GraphRes.rsc");
  // Fills a slot first, so the empty lookup below proves that the failed load cleared the table.
  ParseGraphRes({"30001=x"});
  EXPECT_FALSE(LoadGraphRes(Dir));
  EXPECT_EQ(GraphResString(30001), "");
  auto Boxes = TakeSilentMessages();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].DlgType, mtError);
  EXPECT_EQ(Boxes[0].Text,
            "File " + Dir.string() +
                "/GraphRes.rsc not found! Installation is incomplete! Program terminated!");
  // Beside the test program there is no GraphRes.rsc: the program stops with
  // a failure code and says why on standard error.
  EXPECT_EXIT(LoadGraphRes(), testing::ExitedWithCode(1),
              "GraphRes.rsc not found! Installation is incomplete!");
}

}  // namespace
