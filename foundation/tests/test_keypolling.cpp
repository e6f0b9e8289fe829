/*
 * Feeds key and mouse events into the shared TKeyBuffer and checks what polling makes of them.
 * KeyPressed takes Shift and Ctrl events off the front and turns them into KeyShiftDown and
 * KeyCtrlDown; ReadKey then removes the waiting key and uses the Shift flag to choose the capital
 * or small letter. Buffer and flags outlive a single test, so the fixture resets them before each
 * one.
 */
#include "foundation/KeyPolling.h"

#include <gtest/gtest.h>

#include "platform/KeyBuffer.h"

namespace {

class KeyPollingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TKeyBuffer::Instance().Clear();
    KeyShiftDown = KeyCtrlDown = false;
  }
  void TearDown() override { TKeyBuffer::Instance().Clear(); }
  static void Down(int32_t k) { TKeyBuffer::Instance().PushKey(k, true); }
  static void Up(int32_t k) { TKeyBuffer::Instance().PushKey(k, false); }
};

TEST_F(KeyPollingTest, ShiftBeforeALetterGivesTheCapital) {
  Down(VK_SHIFT);
  Down(VK_SHIFT);  // auto-repeat of the held Shift
  Down('A');
  // A poll that takes a modifier reports no key even though 'A' waits behind it, so a caller has
  // to poll again.
  EXPECT_FALSE(KeyPressed());  // Shift taken
  EXPECT_TRUE(KeyShiftDown);
  EXPECT_TRUE(KeyPressed());
  EXPECT_TRUE(KeyPressed());  // the key stays waiting
  EXPECT_EQ(ReadKey(true), 'A');
  EXPECT_FALSE(KeyPressed());
  EXPECT_FALSE(KeyShiftDown);  // nothing waits behind it any more
}

TEST_F(KeyPollingTest, LettersComeBackSmallDigitsUnchanged) {
  Down('A');
  EXPECT_EQ(ReadKey(false), 'a');
  EXPECT_EQ(ReadKey(true), 'a');
  EXPECT_EQ(ReadKey(true), 0);
  KeyShiftDown = true;
  Down('7');
  Down('Z');
  // The flag stays set after '7' is read, because 'Z' still waits and needs it.
  EXPECT_EQ(ReadKey(true), '7');
  EXPECT_EQ(ReadKey(true), 'Z');
  KeyShiftDown = false;
  Down('5');
  EXPECT_EQ(ReadKey(true), '5');
}

TEST_F(KeyPollingTest, FlagsFollowReleasesAndAnEmptyQueue) {
  KeyShiftDown = true;
  EXPECT_FALSE(KeyPressed());
  EXPECT_FALSE(KeyShiftDown);

  Down(VK_CONTROL);
  Down(VK_SHIFT);  // directly behind Ctrl: taken with it
  Down('C');
  EXPECT_FALSE(KeyPressed());
  EXPECT_TRUE(KeyCtrlDown);
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(true), 'c');  // the Shift behind Ctrl did not count

  Down(VK_SHIFT);
  Up(VK_SHIFT);
  Down(VK_ESCAPE);
  // Each poll handles one step: first the press, then the release, and only the third reports
  // Escape.
  EXPECT_FALSE(KeyPressed());
  EXPECT_TRUE(KeyShiftDown);
  EXPECT_FALSE(KeyPressed());  // the release clears the flag and is removed
  EXPECT_FALSE(KeyShiftDown);
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(true), VK_ESCAPE);
}

TEST_F(KeyPollingTest, FlushesEmptyTheirKindOnly) {
  TKeyBuffer& buf = TKeyBuffer::Instance();
  Down(VK_ESCAPE);
  Up(VK_ESCAPE);
  Down(VK_SHIFT);
  Down('X');
  buf.Push({TInputKind::MouseMove, 0, 1, 2});
  buf.Push({TInputKind::MouseLeftDown, 0, 3, 4});
  FlushKeys();
  EXPECT_FALSE(buf.PeekKey().has_value());
  // The flushed Shift press is dropped without setting the flag.
  EXPECT_FALSE(KeyShiftDown);
  EXPECT_EQ(buf.Count(TInputKind::MouseMove), 1u);
  FlushMouseMoves();
  EXPECT_EQ(buf.Count(TInputKind::MouseMove), 0u);
  EXPECT_EQ(buf.Count(TInputKind::MouseLeftDown), 1u);
  FlushMouseClicks();
  EXPECT_EQ(buf.Count(TInputKind::MouseLeftDown), 0u);
}

}  // namespace
