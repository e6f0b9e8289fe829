/*
 * Checks macros that hold several named sets of values for a group of identifiers: their default
 * names, file format, tolerance of uneven data, and the changes made when identifiers are chosen
 * anew or have vanished from the model. In a macro, FurtherNames runs parallel to Identifiers, and
 * each value set has one number for each identifier, so the tests compare these together after
 * every change. Messages are caught by silent message boxes, and answers are queued before the
 * call that asks.
 */
#include "elementbase/IdentMacr.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "platform/Messages.h"

namespace fs = std::filesystem;

namespace {

class IdentMacrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadStringTableFrom(fs::path(VX_SOURCE_ROOT) / "lang" / "vx.rsc"));
    Dir = fs::temp_directory_path() / ("vx_macros_" + std::to_string(getpid()));
    // Clears what an earlier run with the same process number may have left behind.
    fs::remove_all(Dir);
    fs::create_directories(Dir);
    SetSilentMessageBoxes(true);
    // Taking the messages also empties their store, so a test does not see those of the test
    // before it.
    TakeSilentMessages();
  }
  void TearDown() override {
    // The answer is shared by the whole program and must not carry over to later tests.
    SetSilentAnswer(mrNo);
    SetSilentMessageBoxes(false);
    fs::remove_all(Dir);
  }
  std::string ReadBytes(const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void WriteText(const std::string& text) {
    // The temporary stream is closed at the end of the statement, so the file is complete before a
    // test loads it. Earlier content is replaced.
    std::ofstream(Dir / "macros", std::ios::binary) << text;
  }
  // The cast is unchecked, so the list may hold nothing but macros.
  static TIdentMacros* At(const TOOList& l, int32_t i) {
    return static_cast<TIdentMacros*>(l.Get(i));
  }
  fs::path Dir;
};

TEST_F(IdentMacrTest, NewMacroIsNamedFromTheLanguageTable) {
  TIdentMacros m;
  EXPECT_EQ(m.Name, LoadString(821) + "1");
  EXPECT_EQ(m.ValueNames, (TStrings{LoadString(335) + "1", LoadString(335) + "2"}));
  ASSERT_EQ(m.Values.size(), 2u);
  EXPECT_TRUE(m.Values[0].empty());
  EXPECT_TRUE(m.Identifiers.empty());

  std::string name;
  // Case and surrounding blanks are ignored, so " macro1 " occupies number 1. The lowest free
  // number is taken, here 2, even though 3 is in use.
  UniqueName({" macro1 ", "Macro3"}, "Macro", name);
  EXPECT_EQ(name, "Macro2");
  UniqueName({}, "Value", name);
  EXPECT_EQ(name, "Value1");
}

TEST_F(IdentMacrTest, FileIsWrittenInTheKeywordFormatAndReadBack) {
  TOOList list;
  auto* a = new TIdentMacros;
  a->Name = "Load cases";
  a->Identifiers = {"m", "body.c"};
  a->FurtherNames = {{}, {}};
  a->ValueNames = {"empty", "full"};
  // The outer index is the value set and the inner one the identifier: "empty" has 1200 for m and
  // 35000 for body.c.
  a->Values = {{1200, 35000}, {1800, 42000}};
  list.Add(a);
  ASSERT_TRUE(SaveIdentMacros(Dir / "macros", list));
  const std::string expected =
      "with macros; \r\n  name=Load cases;\r\n"
      "  ident={\r\n    m,\r\n  };\r\n  ident={\r\n    body.c,\r\n  };\r\n"
      "  valuename={\r\n    empty,\r\n    full,\r\n  };\r\n"
      "  value={\r\n    1200,35000,\r\n  };\r\n  value={\r\n    1800,42000,\r\n  };\r\n"
      "with end;\r\n";
  EXPECT_EQ(ReadBytes(Dir / "macros"), expected);

  auto* b = new TIdentMacros;
  b->Name = "Tuning";
  b->Identifiers = {"k", "sub.inner.d"};
  b->FurtherNames = {{"k2", "k3"}, {}};
  b->ValueNames = {"soft", "hard", "Value3"};
  b->Values = {{0.123456789012345, -1e-7}, {2.5e12, 0}, {-3, 1.0 / 3.0}};
  list.Add(b);
  ASSERT_TRUE(SaveIdentMacros(Dir / "macros", list));

  TOOList back;
  back.Add(new TIdentMacros);  // emptied by the reader
  LoadIdentMacros(Dir / "macros", back);
  EXPECT_TRUE(TakeSilentMessages().empty());
  ASSERT_EQ(back.Count(), 2);
  for (int32_t i = 0; i < 2; ++i) {
    const TIdentMacros* w = At(list, i);
    const TIdentMacros* r = At(back, i);
    SCOPED_TRACE(w->Name);
    EXPECT_EQ(r->Name, w->Name);
    EXPECT_EQ(r->Identifiers, w->Identifiers);
    EXPECT_EQ(r->FurtherNames, w->FurtherNames);
    EXPECT_EQ(r->ValueNames, w->ValueNames);
    ASSERT_EQ(r->Values.size(), w->Values.size());
    // Rounding to 12 significant digits shifts a number by at most 5e-12 of its size, which is
    // within this tolerance. For 0 the tolerance is 0 as well, so it must come back exactly.
    for (size_t k = 0; k < w->Values.size(); ++k)
      for (size_t j = 0; j < w->Values[k].size(); ++j)
        EXPECT_NEAR(r->Values[k][j], w->Values[k][j], std::abs(w->Values[k][j]) * 1e-11);
  }
  EXPECT_EQ(At(back, 1)->Values[0][0], 0.123456789012);  // 12 significant digits

  // The copy is deep and equal.
  TIdentMacros copy;
  copy.Assign(*At(back, 1));
  EXPECT_EQ(copy.FurtherNames, At(back, 1)->FurtherNames);
  EXPECT_EQ(copy.Values, At(back, 1)->Values);

  TOOList none;
  ASSERT_TRUE(SaveIdentMacros(Dir / "macros", none));
  // An empty list still gives a file with its closing statement.
  EXPECT_EQ(ReadBytes(Dir / "macros"), "with end;\r\n");
}

TEST_F(IdentMacrTest, SurplusValuesAreIgnoredAndMissingOnesAreZero) {
  WriteText(
      "with macros;\n name=M;\n ident={a,};\n ident={b};\n valuename={x,y};\n"
      " value={1,2,3,4};\n value={5};\n value={7,8};\n"
      "with macros;\n name=N;\n ident={c};\n value={oops};\nwith end;\n");
  TOOList list;
  LoadIdentMacros(Dir / "macros", list);
  EXPECT_TRUE(TakeSilentMessages().empty());
  ASSERT_EQ(list.Count(), 2);
  // Two identifiers and two value names allow two sets of two numbers. So 3 and 4 are cut off, {5}
  // is filled up with 0, and the third set is dropped.
  EXPECT_EQ(At(list, 0)->Values, (std::vector<std::vector<double>>{{1, 2}, {5, 0}}));
  // Without value names the new macro's two value sets stay.
  EXPECT_EQ(At(list, 1)->ValueNames.size(), 2u);
  // "oops" reads as 0 without a message.
  EXPECT_EQ(At(list, 1)->Values, (std::vector<std::vector<double>>{{0}, {0}}));

  TOOList missing;
  missing.Add(new TIdentMacros);
  LoadIdentMacros(Dir / "nosuch", missing);
  // A missing file also empties the list, so no old macros remain.
  EXPECT_EQ(missing.Count(), 0);
}

TEST_F(IdentMacrTest, AnUnknownKeyOrBlockStopsTheReading) {
  struct Case {
    const char* Text;
    // The macro in which the reading stops is counted too: B is kept despite its unknown key,
    // while C is never reached.
    int32_t Read;
  };
  const Case cases[] = {
      {"with macros; name=A;\nwith macros; name=B; colour=red;\nwith macros; name=C;\nwith end;",
       2},
      {"with macros; name=A;\nwith const;\nwith macros; name=C;\nwith end;", 1},
      {"with macros; name=A; novalue;\nwith end;", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    WriteText(c.Text);
    TOOList list;
    LoadIdentMacros(Dir / "macros", list);
    EXPECT_EQ(list.Count(), c.Read);
    const auto msgs = TakeSilentMessages();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].DlgType, mtError);
  }
}

TEST_F(IdentMacrTest, ChoosingIdentifiersAnewKeepsTheValuesOfThoseThatStay) {
  TIdentifierList model(nullptr);
  model.AddIdentifier("m", true, 1500, true, "");
  model.AddIdentifier("c", true, 7, true, "");
  TIdentMacros macro;
  macro.Identifiers = {"M", "old"};
  macro.FurtherNames = {{"mass"}, {}};
  macro.Values = {{1, 2}, {3, 4}};
  const TNamedIdentifiers all = {{"m", model.FindByName("m")}, {"sub.c", model.FindByName("c")}};
  // "m" is found again as "M", so its values move from the first column to the second, and the
  // model's 1500 is not used. "sub.c" is new and gets its current value 7 in each set. "ghost" is
  // in neither place and gets 0, and "old" disappears with its values.
  macro.SetIdentifiers({"sub.c", "m", "ghost"}, all);
  EXPECT_EQ(macro.Identifiers, (TStrings{"sub.c", "m", "ghost"}));
  EXPECT_EQ(macro.Values, (std::vector<std::vector<double>>{{7, 1, 0}, {7, 3, 0}}));
  EXPECT_EQ(macro.FurtherNames, (std::vector<TStrings>{{}, {"mass"}, {}}));
}

TEST_F(IdentMacrTest, MissingIdentifiersAreRemovedOnlyWhenTheUserAgrees) {
  // Makes a fresh macro for each round, because deleting identifiers changes it.
  auto makeMacro = [] {
    TIdentMacros m;
    m.Name = "Cases";
    m.Identifiers = {"a", "Sub.B", "gone", "c"};
    m.FurtherNames = {{}, {}, {}, {}};
    m.Values = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    return m;
  };
  const TStrings model = {"A", "sub.b", "c", "d"};
  TIdentMacros m = makeMacro();
  // Takes out "gone", the only name the model lacks. The others match without regard to case.
  m.DeleteIdentifier(2);
  EXPECT_FALSE(CheckMacroIdentifiers(m, model));  // nothing missing, nothing asked
  EXPECT_TRUE(TakeSilentMessages().empty());

  m = makeMacro();
  // Ignoring leaves the macro whole, and the result is false because nothing was removed.
  QueueSilentAnswer(mrIgnore);
  EXPECT_FALSE(CheckMacroIdentifiers(m, model));
  EXPECT_EQ(m.IdentifierCount(), 4);
  auto asked = TakeSilentMessages();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].Text.find("Cases"), std::string::npos);
  EXPECT_NE(asked[0].Text.find("  gone"), std::string::npos);
  EXPECT_EQ(asked[0].Buttons, (TMsgDlgButtons{mbYes, mbIgnore}));

  QueueSilentAnswer(mrYes);
  EXPECT_TRUE(CheckMacroIdentifiers(m, model));
  EXPECT_EQ(m.Identifiers, (TStrings{"a", "Sub.B", "c"}));
  // The third column goes from each set along with its identifier, so {1, 2, 3, 4} becomes {1, 2,
  // 4}. Had it stayed, the values of "c" would be read from the wrong place.
  EXPECT_EQ(m.Values, (std::vector<std::vector<double>>{{1, 2, 4}, {5, 6, 8}}));
  EXPECT_EQ(m.FurtherNames.size(), 3u);
}

}  // namespace
