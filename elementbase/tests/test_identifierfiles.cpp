/*
 * Checks the text form of an identifier list: constants and pages are written, read back, merged
 * into an existing list, and refused when a statement is faulty. Some tests go through whole
 * files, others call the section or entry reader directly to see its codes. Pages refer to the
 * identifiers of their list by pointer, so the tests compare them by name. Files live in a
 * temporary directory that is made before each test and removed after it.
 */
#include "elementbase/IdentifierFiles.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "elementbase/MessageLog.h"
#include "elementbase/tests/BaseTestSupport.h"
#include "foundation/LangTable.h"
#include "foundation/tests/TestSupport.h"
#include "platform/Messages.h"

namespace {

class IdentifierFilesTest : public LoggedBatchTest {
 protected:
  void SetUp() override {
    LoggedBatchTest::SetUp();
    // A failed assertion in the base SetUp only leaves that function, so without this check the
    // setup would carry on without a language table.
    if (HasFatalFailure()) return;
    // The process number keeps test programs that run at the same time out of each other's files.
    Dir =
        std::filesystem::temp_directory_path() / ("vx_identifierfiles_" + std::to_string(getpid()));
    std::filesystem::create_directories(Dir);
  }
  void TearDown() override {
    LoggedBatchTest::TearDown();
    std::filesystem::remove_all(Dir);
  }
  // Binary mode with explicit line ends gives the same bytes on every platform. The stream closes
  // on return, so the caller can read the file at once.
  std::filesystem::path Write(const std::string& Name, const TStrings& Lines) {
    std::ofstream F(Dir / Name, std::ios::binary);
    for (const auto& L : Lines) F << L << "\r\n";
    return Dir / Name;
  }
  std::filesystem::path Dir;
};

std::vector<std::string> PageNames(const TIdentifierPage& P) {
  std::vector<std::string> R;
  for (const TIdentifier* Id : P.Items) R.push_back(Id->Name);
  return R;
}

TEST_F(IdentifierFilesTest, WrittenListReadsBack) {
  TIdentifierList L(nullptr);
  TIdentifier* A = Add(L, "a", "2");
  // The comment holds a quote, a semicolon and a comma, characters that also delimit the statement
  // itself. Double quotes are written as single ones, so the text changes on the first save and is
  // stable from then on.
  TIdentifier* B = Add(L, "b", "a*3", "says \"hi\"; a, b");
  TIdentifier* C = Add(L, "c", "b+a");
  L.Pages.push_back({"Main \"one\"", {A, C}});
  L.Pages.push_back({"Empty", {}});
  L.Pages.push_back({"Other, too", {B}});

  TStrings Lines;
  WriteToStrings(L, Lines);
  // An identifier without a comment gets two fields, and a page without identifiers is still
  // written. The closing "with end;" is missing here; the saved file does end with it.
  EXPECT_EQ(Lines,
            (TStrings{"with const;", "  cnst=(a, 2);", "  cnst=(b, a*3, \"says 'hi'; a, b\");",
                      "  cnst=(c, b+a);", "", "with cnstpages;", "  page=(\"Main 'one'\", a, c);",
                      "  page=(\"Empty\");", "  page=(\"Other, too\", b);", ""}));

  const auto File = Dir / "params.clc";
  ASSERT_TRUE(SaveToFile(L, File));
  TIdentifierList R(nullptr);
  ASSERT_TRUE(LoadFromFile(R, File));
  EXPECT_TRUE(MessageLog->empty());
  ASSERT_EQ(Names(R), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(R.Identifier(1)->Expression, "a*3");
  EXPECT_EQ(R.Identifier(1)->Comment, "says 'hi'; a, b");
  EXPECT_EQ(R.Identifier(0)->Comment, "");
  // The file holds no such flag, so it has to be derived from the expression "2".
  EXPECT_TRUE(R.Identifier(0)->IsNumber);
  // a is 2 and b is a*3 = 6, so b+a gives 8 only if the expressions were linked again after
  // loading.
  EXPECT_DOUBLE_EQ(R.Identifier(2)->GetValue(), 8);
  ASSERT_EQ(R.Pages.size(), 3u);
  EXPECT_EQ(R.Pages[0].Name, "Main 'one'");
  EXPECT_EQ(PageNames(R.Pages[0]), (std::vector<std::string>{"a", "c"}));
  EXPECT_TRUE(R.Pages[1].Items.empty());
  EXPECT_EQ(PageNames(R.Pages[2]), (std::vector<std::string>{"b"}));

  // Written again, the file is the same byte for byte.
  const auto Again = Dir / "again.clc";
  ASSERT_TRUE(SaveToFile(R, Again));
  TStrings L1, L2;
  ASSERT_TRUE(LoadTextFile(File, &L1));
  ASSERT_TRUE(LoadTextFile(Again, &L2));
  EXPECT_EQ(L1, L2);
  EXPECT_EQ(L1.back(), "with end;");
}

TEST_F(IdentifierFilesTest, Entries) {
  struct Case {
    const char* Statement;
    bool Ok;
    const char* Name;
    const char* Expr;
    const char* Comment;
  };
  const Case Cases[] = {
      {"cnst=(a, 2*b)", true, "a", "2*b", ""},
      {"cexpr=( a , 2*b , \"comment\")", true, "a", "2*b", "comment"},
      {"cnst=(a, 2*)", true, "a", "2*", ""},  // no syntax check without a comment
      {"cnst=(k,  -1.5E-3 )", true, "k", "-1.5E-3", ""},
      {"cnst=(1a, 2)", false, "", "", ""},
      {"cnst=(a, 2*, \"x\")", false, "", "", ""},
      {"cnst=(, 2)", false, "", "", ""},
      {"cnst=(a, 2", false, "", "", ""},
      {"cnst=(a, , \"c\")", false, "", "", ""},
  };
  for (const Case& C : Cases) {
    MessageLog->clear();
    TIdentifierList L(nullptr);
    // An entry already present shows that a refused statement leaves the list as it was, and that
    // an accepted one is added behind it.
    Add(L, "first", "1");
    TReadUtilRec Rec;
    LoadReadUtilRec(Rec, {"with const;", std::string(C.Statement) + ";", "with end;"});
    std::string S, Next;
    // The section reader expects the block's opening statement to have been taken already.
    ASSERT_EQ(ReadBlockKeyword(Rec, S), bkConst);
    int32_t Code = ReadConstSection(L, Rec, Next);
    if (C.Ok) {
      EXPECT_EQ(Code, bkEnd) << C.Statement;
      ASSERT_EQ(L.Count(), 2) << C.Statement;
      EXPECT_EQ(L.Identifier(1)->Name, C.Name) << C.Statement;
      EXPECT_EQ(L.Identifier(1)->Expression, C.Expr) << C.Statement;
      EXPECT_EQ(L.Identifier(1)->Comment, C.Comment) << C.Statement;
      EXPECT_TRUE(MessageLog->empty()) << C.Statement;
    } else {
      EXPECT_EQ(Code, 0) << C.Statement;
      EXPECT_EQ(Rec.ErrorCode, 12) << C.Statement;
      EXPECT_EQ(Rec.ErrorFlag, 1) << C.Statement;
      EXPECT_EQ(L.Count(), 1) << C.Statement;  // nothing half-made is left behind
      ASSERT_EQ(MessageLog->size(), 1u) << C.Statement;
      // Built from the language table, so that a new wording there does not break the test.
      EXPECT_EQ(
          MessageLog->front(),
          LoadString(871) + " " +
              TrimText(FormatText(LoadString(296), {" " + std::string(C.Statement) + " (2)"})))
          << C.Statement;
    }
  }
}

TEST_F(IdentifierFilesTest, CommentWithoutClosingQuoteIsEmpty) {
  // (A scanner would join such a statement with the following lines.)
  TIdentifierList L(nullptr);
  // The entry reader gets only the part after the equals sign. The entry is still accepted and
  // loses just its comment.
  ASSERT_TRUE(ReadConstEntry(L, "(a, 1, \"open)"));
  ASSERT_EQ(L.Count(), 1);
  EXPECT_EQ(L.Identifier(0)->Expression, "1");
  EXPECT_EQ(L.Identifier(0)->Comment, "");
}

// Names match without regard to case: "a" from the file takes over the place of "A", with the new
// spelling and without the old comment. "x" is not in the file and stays. Pages are added behind
// the existing ones, and a name the list does not know, like "nosuch", is dropped from its page.
// "new" is a*2 with the updated a, hence 10.
TEST_F(IdentifierFilesTest, FileUpdatesTheListInPlace) {
  TIdentifierList L(nullptr);
  Add(L, "x", "1");
  Add(L, "A", "1", "old");
  L.Pages.push_back({"Old", {}});
  const auto File = Write("upd.clc", {"$ saved by the calculator", "with cexpr;", "  cnst=(a, 5);",
                                      "  cnst=(new, a*2, \"made\");", "with cnstpages;",
                                      "  page=(\"P1\", a, nosuch, new);", "with end;"});
  ASSERT_TRUE(LoadFromFile(L, File));
  EXPECT_EQ(Names(L), (std::vector<std::string>{"x", "a", "new"}));
  EXPECT_EQ(L.Identifier(1)->Expression, "5");
  EXPECT_EQ(L.Identifier(1)->Comment, "");
  EXPECT_DOUBLE_EQ(L.Identifier(2)->GetValue(), 10);
  ASSERT_EQ(L.Pages.size(), 2u);
  EXPECT_EQ(L.Pages[1].Name, "P1");
  EXPECT_EQ(PageNames(L.Pages[1]), (std::vector<std::string>{"a", "new"}));
}

TEST_F(IdentifierFilesTest, FileErrors) {
  struct Case {
    const char* What;
    TStrings Lines;
    int32_t Count;  // identifiers kept: none of a file that does not read whole
    int32_t Logged;
  };
  // Each file starts with a valid constant, so a count of 0 shows that nothing is taken over
  // before the whole file has been read. Each failure logs exactly one message.
  const Case Cases[] = {
      {"other block", {"with const;", "cnst=(a, 1);", "with body;", "name=b;"}, 0, 1},
      {"unknown key", {"with const;", "cnst=(a, 1);", "value=(b, 2);", "cnst=(c, 3);"}, 0, 1},
      {"bad page entry",
       {"with const;", "cnst=(a, 1);", "with cnstpages;", "page=(\"P\", a;"},
       0,
       1},
      {"statement without equals", {"with const;", "cnst=(a, 1);", "cnst;"}, 0, 1},
      {"unended last statement", {"with const;", "cnst=(a, 1);", "cnst=(b, 2)"}, 0, 1},
  };
  for (const Case& C : Cases) {
    MessageLog->clear();
    TIdentifierList L(nullptr);
    EXPECT_FALSE(LoadFromFile(L, Write("bad.clc", C.Lines))) << C.What;
    EXPECT_EQ(L.Count(), C.Count) << C.What;
    EXPECT_EQ(static_cast<int32_t>(MessageLog->size()), C.Logged) << C.What;
  }
  // A file that cannot be opened or created is reported by the result; the log is not checked
  // here.
  TIdentifierList L(nullptr);
  EXPECT_FALSE(LoadFromFile(L, Dir / "missing.clc"));
  EXPECT_FALSE(SaveToFile(L, Dir / "no" / "such" / "dir.clc"));
}

}  // namespace
