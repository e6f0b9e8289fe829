// The check report and the split of the verification messages.
#include <gtest/gtest.h>

#include "foundation/LangTable.h"
#include "foundation/tests/RegistryTestFixture.h"
#include "input/shell/ModelProtocol.h"
#include "model/ModelServices.h"
#include "model/VXObject.h"
#include "platform/Text.h"

namespace {

using TModelProtocolTest = TRegistryTestFixture;

TEST_F(TModelProtocolTest, ErrorsComeFirstAndOtherLinesAreDropped) {
  TVXSimpleObject M(nullptr);
  // The prefixes come from the string table, 272 for errors and 271 for warnings, so the test
  // follows whatever language is loaded.
  const std::string E = LoadString(272), W = LoadString(271);
  // Warnings and errors are interleaved, and "plain" carries neither prefix: five lines go in and
  // four must come out.
  const TErrorLines In{{W + ": w1", nullptr},
                       {"plain", nullptr},
                       {E + ": e1", &M},
                       {W + ": w2", nullptr},
                       {E + ": e2", nullptr}};
  const TProtocolMessages P = SplitProtocolMessages(In);
  EXPECT_EQ(P.Errors, 2);
  EXPECT_EQ(P.Warnings, 2);
  ASSERT_EQ(P.Lines.size(), 4u);
  EXPECT_EQ(P.Lines[0].Text, E + ": e1");
  // The object pointer has to move with its text when the errors are brought forward.
  EXPECT_EQ(P.Lines[0].Object, &M);
  // Within each group the input order is kept: e1 stays before e2, and w1 before w2.
  EXPECT_EQ(P.Lines[1].Text, E + ": e2");
  EXPECT_EQ(P.Lines[2].Text, W + ": w1");
  EXPECT_EQ(P.Lines[3].Text, W + ": w2");
}

TEST_F(TModelProtocolTest, ReportEscapesTheModelsTextsAndWritesTheFolderOnce) {
  InstallModelServices();
  TVXSimpleObject M(nullptr);
  M.SetName("probe");
  // The folder holds two characters that HTML reserves and one backslash, which HTML does not.
  M.Dir = "/tmp/a<b&c\\d";
  M.ObjectType = 1;
  M.Generation = 2;
  // The second argument is the count shown after text 599, the third the count shown after text
  // 600.
  const std::string H = WriteModelProtocol(&M, 3, 1);
  EXPECT_NE(H.find("/tmp/a&lt;b&amp;c\\d"), std::string::npos);
  EXPECT_EQ(H.find("a<b"), std::string::npos);
  // As a C++ literal this is two backslashes in a row; the folder's single one must not come out
  // doubled.
  EXPECT_EQ(H.find("c\\\\d"), std::string::npos);
  EXPECT_NE(H.find(HtmlEscape(LoadString(647))), std::string::npos);  // railway vehicle
  EXPECT_NE(H.find(HtmlEscape(LoadString(570))), std::string::npos);  // composite bodies
  EXPECT_NE(H.find(HtmlEscape(LoadString(599) + "3; " + LoadString(600) + "1")), std::string::npos);
  EXPECT_NE(H.find(HtmlEscape(LoadString(573))), std::string::npos);  // no library
  EXPECT_EQ(HtmlEscape("x\"<>&"), "x&quot;&lt;&gt;&amp;");
}

// Each row of the report: its label followed by its value, for the kinds
// of models, equations and synthesis methods; a type or method the report
// has no word for leaves its row out.
TEST_F(TModelProtocolTest, EachRowOfTheReportShowsItsValue) {
  InstallModelServices();
  struct TCase {
    int ObjectType, EqType, Generation;
    int32_t TypeText, EqText, MethodText;  // 0: no row
  };
  // The last case has no word for type 5 or method 7, yet its equation row must still appear, with
  // text 681.
  const TCase Cases[] = {{0, 0, 0, 668, 681, 601},
                         {1, 1, 1, 647, 680, 571},
                         {0, 1, 2, 668, 680, 570},
                         {5, 0, 7, 0, 681, 0}};
  for (const TCase& C : Cases) {
    // Gives each case its own number in a failure message: 0, 101, 2 and 507.
    SCOPED_TRACE(C.ObjectType * 100 + C.Generation);
    TVXSimpleObject M(nullptr);
    M.SetName("probe");
    M.Dir = "/tmp/models";
    M.ObjectType = static_cast<decltype(M.ObjectType)>(C.ObjectType);
    M.EqType = static_cast<decltype(M.EqType)>(C.EqType);
    M.Generation = static_cast<decltype(M.Generation)>(C.Generation);
    const std::string H = WriteModelProtocol(&M, 0, 2);
    // The label's cell, then the value's cell of the same row.
    const auto Value = [&](int32_t Label) -> std::string {
      // The closing tags belong to the key, so the label's text elsewhere in the report is not
      // taken for its row.
      const std::string Key = "<b>" + HtmlEscape(LoadString(Label)) + "</b></td><td>";
      const size_t At = H.find(Key);
      if (At == std::string::npos) return "(no row)";
      const size_t From = At + Key.size();
      return H.substr(From, H.find("</td>", From) - From);
    };
    EXPECT_NE(H.find(HtmlEscape(LoadString(588))), std::string::npos);
    EXPECT_NE(H.find(HtmlEscape(LoadString(589))), std::string::npos);
    EXPECT_NE(H.find(HtmlEscape(LoadString(590))), std::string::npos);
    EXPECT_EQ(Value(591), "probe");
    // Comparing with "(no row)" proves that the row is left out, not merely that its value is
    // empty.
    EXPECT_EQ(Value(598), C.TypeText ? HtmlEscape(LoadString(C.TypeText)) : "(no row)");
    EXPECT_EQ(Value(592), "/tmp/models");
    EXPECT_EQ(Value(597), HtmlEscape(LoadString(C.EqText)));
    EXPECT_EQ(Value(594), "NONE");
    EXPECT_EQ(Value(593), HtmlEscape(LoadString(599) + "0; " + LoadString(600) + "2"));
    EXPECT_EQ(Value(595), C.MethodText ? HtmlEscape(LoadString(C.MethodText)) : "(no row)");
    EXPECT_EQ(Value(596), "NONE");
  }
}

}  // namespace
