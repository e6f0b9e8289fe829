/*
 * Checks that the check-box dialogs pass their arguments on as a TMessageBoxRequest and bring back
 * both the button and the tick. The fixture's hook stands in for the user, recording requests in
 * Seen and replying with Answer; in silent mode the queued answers and the message log take its
 * place.
 */
#include "foundation/vxDialogs.h"

#include <gtest/gtest.h>

namespace {

class VxDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Old = SetMessageBoxHook([this](const TMessageBoxRequest& r) {
      Seen.push_back(r);
      return Answer;
    });
    SetSilentMessageBoxes(false);
  }
  // The hook captures this, so it must be gone before the fixture is destroyed.
  void TearDown() override { SetMessageBoxHook(Old); }
  TMessageBoxHook Old;
  std::vector<TMessageBoxRequest> Seen;
  TMessageBoxAnswer Answer{mrYes, true};
};

TEST_F(VxDialogsTest, AsksThroughTheMessageRouteWithACheckBox) {
  bool checked = true;
  Answer = {mrNo, false};
  EXPECT_EQ(MessageDlgCheck("Save?", mtConfirmation, {mbYes, mbNo}, 12, "", checked), mrNo);
  EXPECT_FALSE(checked);  // written whatever came in
  ASSERT_EQ(Seen.size(), 1u);
  EXPECT_EQ(Seen[0].Text, "Save?");
  EXPECT_EQ(Seen[0].DlgType, mtConfirmation);
  EXPECT_EQ(Seen[0].Buttons, (TMsgDlgButtons{mbYes, mbNo}));
  EXPECT_TRUE(Seen[0].HasCheckBox);  // also with an empty caption
  EXPECT_EQ(Seen[0].HelpCtx, 12);
  EXPECT_EQ(Seen[0].X, -1);
  EXPECT_EQ(Seen[0].Y, -1);

  Answer = {mrIgnore, true};
  checked = false;
  EXPECT_EQ(MessageDlgCheckPosHelp("m", mtWarning, {mbYes, mbIgnore}, 0, 100, -1, "help.html",
                                   "Don't ask me again", checked),
            mrIgnore);
  EXPECT_TRUE(checked);
  EXPECT_EQ(Seen[1].CheckCaption, "Don't ask me again");
  EXPECT_EQ(Seen[1].X, 100);
  EXPECT_EQ(Seen[1].Y, -1);
}

TEST_F(VxDialogsTest, SilentRunsAnswerWithoutShowing) {
  SetSilentMessageBoxes(true);
  TakeSilentMessages();
  QueueSilentAnswer(mrYes, true);
  bool checked = false;
  EXPECT_EQ(MessageDlgCheck("Replace?", mtConfirmation, {mbYes, mbNo}, 0, "Always", checked),
            mrYes);
  EXPECT_TRUE(checked);
  // The first box used up the queued answer, so this one gets mrNo and no tick.
  EXPECT_EQ(MessageDlgCheck("Again?", mtConfirmation, {mbYes, mbNo}, 0, "Always", checked), mrNo);
  EXPECT_FALSE(checked);
  // Silent mode answers before the hook is reached; the requests appear only in the log.
  EXPECT_TRUE(Seen.empty());
  const auto logged = TakeSilentMessages();
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_EQ(logged[0].CheckCaption, "Always");
  SetSilentMessageBoxes(false);
  SetSilentAnswer(mrNo);
}

}  // namespace
