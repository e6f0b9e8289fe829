#include "foundation/LangTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Messages.h"

namespace {

const std::filesystem::path DataDir = std::filesystem::path(VX_TEST_DATA_DIR) / "lang";

struct TLookup {
  int32_t Id;
  std::string Expected;
};

}  // namespace

TEST(LangTable, LooksUpTheFixtureTable) {
  ASSERT_TRUE(LoadStringTableFrom(DataDir / "cases.rsc"));
  const std::vector<TLookup> cases = {
      {5, "five"},
      {80700, "eighty thousand seven hundred"},
      {80699, ""},
      {80701, ""},
      {6, ""},
      // Block edges.
      {10000, "last of block 0"},
      {10001, "first of block 1"},
      {100000, "last of block 9"},
      // Out of the number space.
      {0, ""},
      {-5, ""},
      {-3, ""},
      {100001, ""},
      // Malformed lines are skipped.
      {1, ""},
      {7, ""},
      // Blanks after "=" and at the end stay part of the text.
      {12, "  two blanks "},
      // A text that begins with blanks keeps its opening quote; the closing
      // one is removed on its own.
      {13, "  \"after blanks"},
      // "\n" becomes CR LF, the length unchanged.
      {14, "A\r\nB"},
      {23, "\r\n\r\n-\\\r\n"},
      // Quotes.
      // One opening and one closing quote go, each on its own: a text with
      // only one of them loses it, a lone quote leaves the empty text.
      {15, "quoted"},
      {16, "open"},
      {17, "close"},
      {18, ""},
      {19, ""},
      // Further "=" belong to the text; the later of two lines wins.
      {20, "a=b=c"},
      {21, "second"},
      {22, "Größe тест"},
      {24, "$ not a comment"},
      // A text that begins or ends with a quote of its own is written inside
      // a further pair.
      {25, "%s\" is not a model folder: a name of letters, digits and \"_"},
      {26, "Invalid number \"%s"},
      {27, "\"%s\" wrapped"},
      {28, "\"%s\" is not a model folder: a name of letters, digits and \"_\""},
      {29, "Invalid number \"%s\""},
  };
  for (const auto& c : cases) EXPECT_EQ(LoadString(c.Id), c.Expected) << "Id " << c.Id;
  EXPECT_EQ(LoadString(14).size(), 4u);
  FreeStringTable();
  EXPECT_EQ(LoadString(5), "");
}

// Every text of the shipped tables, in both languages, reads with its own
// quotes in pairs: a text that begins or ends with a quoted name is written
// inside the table's further pair, which the lookup removes.
TEST(LangTable, TheShippedTablesReadWithTheirQuotesInPairs) {
  const std::filesystem::path Lang = std::filesystem::path(VX_SOURCE_ROOT) / "lang";
  int32_t Quoted = 0;
  for (const auto& File : {Lang / "vx.rsc", Lang / "en" / "vx.rsc", Lang / "GraphRes.rsc",
                           Lang / "en" / "GraphRes.rsc"}) {
    SCOPED_TRACE(File.string());
    TLangTable T;
    ASSERT_TRUE(T.LoadFromFile(File));
    for (int32_t Id = 1; Id <= TLangTable::MaxId; ++Id) {
      const std::string S = T.Get(Id);
      const auto N = std::count(S.begin(), S.end(), '"');
      EXPECT_EQ(N % 2, 0) << Id << ": " << S;
      Quoted += N > 0;
    }
  }
  EXPECT_GT(Quoted, 5);
  TLangTable English;
  ASSERT_TRUE(English.LoadFromFile(Lang / "en" / "vx.rsc"));
  EXPECT_EQ(English.Get(214), "\"%s\" is neither a number nor a valid name");
  EXPECT_EQ(English.Get(215), "Invalid number \"%s\"");
  EXPECT_EQ(English.Get(721).substr(0, 22), "\"%s\" is not a model fo");
}

TEST(LangTable, ATableOfTwoLinesHoldsOnlyThem) {
  TLangTable t;
  t.LoadFromText("5=a\n80700=b");
  for (int32_t id = 1; id <= TLangTable::MaxId; ++id) {
    const std::string expected = id == 5 ? "a" : id == 80700 ? "b" : "";
    ASSERT_EQ(t.Get(id), expected) << "Id " << id;
  }
  // Loading again replaces the whole table.
  t.LoadFromText("6=c");
  EXPECT_EQ(t.Get(5), "");
  EXPECT_EQ(t.Get(80700), "");
  EXPECT_EQ(t.Get(6), "c");
}

TEST(LangTable, ReadsAFileThatIsNotUtf8AsCp1251) {
  TLangTable t;
  ASSERT_TRUE(t.LoadFromFile(DataDir / "cp1251.rsc"));
  EXPECT_EQ(t.Get(1), "Привет, мир");
  EXPECT_EQ(t.Get(2), "№ 5 — ё");
  // A UTF-8 byte order mark is not part of the first line.
  t.LoadFromText(
      "\xEF\xBB\xBF"
      "3=x");
  EXPECT_EQ(t.Get(3), "x");
}

TEST(LangTable, MissingFileLeavesAnEmptyTable) {
  TLangTable t;
  t.LoadFromText("1=x");
  EXPECT_FALSE(t.LoadFromFile(DataDir / "no-such.rsc"));
  EXPECT_EQ(t.Get(1), "");
}

TEST(LangTableDeathTest, MissingFileStopsTheProgramWithAMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::filesystem::path empty = DataDir / "no-table-here";
  const std::string message = "File " + empty.string() +
                              "/vx.rsc not found! Installation is incomplete! Program terminated!";
  // Without a box hook (unattended runs) the message reaches the error output.
  EXPECT_EXIT(LoadStringTableOrStop(empty), testing::ExitedWithCode(1), message);
  // With one, it is shown as an error box with one OK button.
  EXPECT_EXIT(
      {
        SetMessageBoxHook([](const TMessageBoxRequest& r) {
          std::fprintf(stderr, "box type=%d ok-only=%d text=%s\n", static_cast<int>(r.DlgType),
                       r.Buttons == TMsgDlgButtons{mbOK}, r.Text.c_str());
          return TMessageBoxAnswer{mrOk, false};
        });
        LoadStringTableOrStop(empty);
      },
      testing::ExitedWithCode(1),
      "box type=" + std::to_string(mtError) + " ok-only=1 text=" + message);
}

// Every line of the shipped tables (Russian and English) is a comment or a
// definition, numbers strictly ascending, so that the file stays readable and
// no text is lost to a duplicate.
TEST(LangTable, ShippedTablesAreWellFormedAndInNumberOrder) {
  const std::filesystem::path root = std::filesystem::path(VX_SOURCE_ROOT) / "lang";
  for (const auto& file : {root / "vx.rsc", root / "en" / "vx.rsc"}) {
    SCOPED_TRACE(file.string());
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    std::istringstream lines(text);
    std::string line;
    int32_t previous = 0;
    int lineNo = 0;
    while (std::getline(lines, line)) {
      ++lineNo;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty() || line[0] == '$') continue;
      const auto eq = line.find('=');
      ASSERT_NE(eq, std::string::npos) << "line " << lineNo << ": " << line;
      const int32_t id = std::atoi(line.substr(0, eq).c_str());
      ASSERT_EQ(std::to_string(id), line.substr(0, eq)) << "line " << lineNo;
      ASSERT_GT(id, previous) << "line " << lineNo << ": numbers must ascend";
      ASSERT_LE(id, TLangTable::MaxId);
      EXPECT_FALSE(line.substr(eq + 1).empty()) << "line " << lineNo << ": empty text";
      previous = id;
    }
  }
}
