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
  const std::string E = LoadString(272), W = LoadString(271);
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
  EXPECT_EQ(P.Lines[0].Object, &M);
  EXPECT_EQ(P.Lines[1].Text, E + ": e2");
  EXPECT_EQ(P.Lines[2].Text, W + ": w1");
  EXPECT_EQ(P.Lines[3].Text, W + ": w2");
}

TEST_F(TModelProtocolTest, ReportEscapesTheModelsTextsAndWritesTheFolderOnce) {
  InstallModelServices();
  TVXSimpleObject M(nullptr);
  M.SetName("probe");
  M.Dir = "/tmp/a<b&c\\d";
  M.ObjectType = 1;
  M.Generation = 2;
  const std::string H = WriteModelProtocol(&M, 3, 1);
  EXPECT_NE(H.find("/tmp/a&lt;b&amp;c\\d"), std::string::npos);
  EXPECT_EQ(H.find("a<b"), std::string::npos);
  EXPECT_EQ(H.find("c\\\\d"), std::string::npos);
  EXPECT_NE(H.find(HtmlEscape(LoadString(647))), std::string::npos);  // railway vehicle
  EXPECT_NE(H.find(HtmlEscape(LoadString(570))), std::string::npos);  // composite bodies
  EXPECT_NE(H.find(HtmlEscape(LoadString(599) + "3; " + LoadString(600) + "1")), std::string::npos);
  EXPECT_NE(H.find(HtmlEscape(LoadString(573))), std::string::npos);  // no library
  EXPECT_EQ(HtmlEscape("x\"<>&"), "x&quot;&lt;&gt;&amp;");
}

}  // namespace
