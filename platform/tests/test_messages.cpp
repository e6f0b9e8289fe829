#include "platform/Messages.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <random>

#include "TestUtil.h"
#include "platform/KeyBuffer.h"

namespace {

// Leaves the program-wide box state as it found it.
class MessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FOldHook = SetMessageBoxHook({});
    SetSilentMessageBoxes(false);
    SetSilentAnswer(mrNo);
    TakeSilentMessages();
  }
  void TearDown() override {
    SetMessageBoxHook(FOldHook);
    SetSilentMessageBoxes(false);
    SetSilentAnswer(mrNo);
    while (!TakeSilentMessages().empty()) {
    }
  }
  TMessageBoxHook FOldHook;
};

TEST_F(MessageBoxTest, SilentModeAnswersWithoutTheHook) {
  int hookCalls = 0;
  SetMessageBoxHook([&](const TMessageBoxRequest&) {
    ++hookCalls;
    return TMessageBoxAnswer{mrYes, true};
  });
  SetSilentMessageBoxes(true);
  bool checked = true;
  EXPECT_EQ(ShowMessageBox("Save changes?", mtConfirmation, {mbYes, mbNo}, "Don't ask", &checked),
            mrNo);
  EXPECT_FALSE(checked);  // written in every case

  QueueSilentAnswer(mrYes, true);
  QueueSilentAnswer(mrCancel);
  EXPECT_EQ(ShowMessageBox("q1", mtWarning, {mbYes, mbNo, mbCancel}, "c", &checked), mrYes);
  EXPECT_TRUE(checked);
  EXPECT_EQ(ShowMessageBox("q2", mtWarning, {mbYes, mbNo, mbCancel}), mrCancel);
  SetSilentAnswer(mrOk);
  EXPECT_EQ(ShowMessageBox("q3", mtError, {mbOK}), mrOk);
  EXPECT_EQ(hookCalls, 0);

  const std::vector<TMessageBoxRequest> log = TakeSilentMessages();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].Text, "Save changes?");
  EXPECT_EQ(log[0].DlgType, mtConfirmation);
  EXPECT_EQ(log[0].Buttons, (TMsgDlgButtons{mbNo, mbYes}));
  EXPECT_TRUE(log[0].HasCheckBox);
  EXPECT_EQ(log[0].CheckCaption, "Don't ask");
  EXPECT_FALSE(log[2].HasCheckBox);
  EXPECT_EQ(log[3].DlgType, mtError);
  EXPECT_TRUE(TakeSilentMessages().empty());
}

TEST_F(MessageBoxTest, HookGetsTheRequestWhenNotSilent) {
  // No hook at all: answered silently, never blocking.
  EXPECT_EQ(ShowMessageBox("x", mtInformation, {mbOK}), mrNo);
  EXPECT_EQ(TakeSilentMessages().size(), 1u);

  TMessageBoxRequest seen;
  SetMessageBoxHook([&](const TMessageBoxRequest& r) {
    seen = r;
    return TMessageBoxAnswer{mrRetry, true};
  });
  bool checked = false;
  EXPECT_EQ(ShowMessageBox("Disk?", mtError, {mbAbort, mbRetry, mbIgnore}, "", &checked), mrRetry);
  EXPECT_TRUE(checked);
  EXPECT_EQ(seen.Text, "Disk?");
  EXPECT_EQ(seen.Buttons, (TMsgDlgButtons{mbAbort, mbRetry, mbIgnore}));
  EXPECT_TRUE(seen.HasCheckBox);  // an empty caption still has a check box
  EXPECT_TRUE(TakeSilentMessages().empty());
}

TEST(MessageButtonsTest, DefaultCancelAndResults) {
  struct TCase {
    TMsgDlgButtons Set;
    int32_t Default, Cancel;
  };
  const TCase cases[] = {
      {{mbYes, mbNo}, mbYes, mbNo},
      {{mbYes, mbAbort}, mbYes, -1},
      {{mbOK, mbCancel}, mbOK, mbCancel},
      {{mbYes, mbNo, mbCancel}, mbYes, mbCancel},
      {{mbAbort, mbRetry, mbIgnore}, mbRetry, -1},
      {{mbOK}, mbOK, mbOK},
      {{}, -1, -1},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(DefaultButtonOf(c.Set), c.Default) << c.Set.Bits();
    EXPECT_EQ(CancelButtonOf(c.Set), c.Cancel) << c.Set.Bits();
  }
  const int32_t results[] = {mrYes,    mrNo,  mrOk,      mrCancel,   mrAbort, mrRetry,
                             mrIgnore, mrAll, mrNoToAll, mrYesToAll, mrNone};
  const int32_t numbers[] = {6, 7, 1, 2, 3, 4, 5, 8, 9, 10, 0};
  for (int b = mbYes; b <= mbHelp; ++b) {
    EXPECT_EQ(ModalResultOf(static_cast<TMsgDlgBtn>(b)), results[b]);
    EXPECT_EQ(results[b], numbers[b]);
  }
}

TEST(KeyBufferTest, KeysAndMouseAreKeptApart) {
  TKeyBuffer kb;
  EXPECT_FALSE(kb.PeekKey().has_value());
  kb.Push({TInputKind::MouseMove, 0, 1, 2});
  kb.PushKey(VK_SHIFT, true);
  kb.Push({TInputKind::MouseLeftDown, 0, 3, 4});
  kb.PushKey('A', true);
  kb.PushKey('A', false);
  EXPECT_EQ(kb.PeekKey(), (TInputEvent{TInputKind::KeyDown, VK_SHIFT, 0, 0}));
  EXPECT_EQ(kb.TakeKey()->Key, VK_SHIFT);
  EXPECT_EQ(kb.PeekKey()->Key, 'A');
  EXPECT_EQ(kb.Count(TInputKind::MouseMove), 1u);
  kb.FlushMouseMoves();
  EXPECT_EQ(kb.Count(TInputKind::MouseMove), 0u);
  EXPECT_EQ(kb.Count(TInputKind::MouseLeftDown), 1u);
  kb.FlushKeys();
  EXPECT_FALSE(kb.PeekKey().has_value());
  EXPECT_EQ(kb.Count(TInputKind::MouseLeftDown), 1u);
  kb.FlushMouseClicks();
  EXPECT_EQ(kb.Count(TInputKind::MouseLeftDown), 0u);

  // Full: the oldest events go first.
  for (int i = 0; i < static_cast<int>(TKeyBuffer::Capacity) + 10; ++i) kb.PushKey(i, true);
  EXPECT_EQ(kb.Count(TInputKind::KeyDown), TKeyBuffer::Capacity);
  EXPECT_EQ(kb.TakeKey()->Key, 10);
}

// Whether a key waits is answered without the lock from a count of the
// key events: it must follow every change, the oldest events dropped when
// the buffer is full too.
TEST(KeyBufferTest, TheWaitingKeyFollowsEveryChange) {
  TKeyBuffer kb;
  std::mt19937 gen(3);
  for (int step = 0; step < 6000; ++step) {
    // Phases that fill the buffer past its capacity (keys and mouse events
    // dropped at its front) and phases that drain it, flushing at their end.
    const bool filling = step / 600 % 2 == 0, flushing = step % 600 >= 500;
    const int op = int(gen() % (flushing ? 100 : 94));
    if (op < (filling ? 45 : 10))
      kb.PushKey(int32_t(gen() % 90), gen() % 2 == 0);
    else if (op < (filling ? 85 : 30))
      kb.Push({gen() % 2 ? TInputKind::MouseMove : TInputKind::MouseLeftDown, 0, 1, 1});
    else if (op < (filling ? 100 : 94))
      kb.TakeKey();
    else if (op < 96)
      kb.FlushKeys();
    else if (op < 97)
      kb.FlushMouseMoves();
    else if (op < 98)
      kb.FlushMouseClicks();
    else
      kb.Clear();
    const size_t keys = kb.Count(TInputKind::KeyDown) + kb.Count(TInputKind::KeyUp);
    ASSERT_EQ(kb.KeyWaiting(), keys > 0) << "step " << step;
    ASSERT_EQ(kb.PeekKey().has_value(), keys > 0) << "step " << step;
  }
}

TEST(ProcessMessagesTest, RunsPendingWorkAndMarksCapture) {
  ProcessMessages();  // no application yet: nothing happens, nothing breaks
  EnsureCoreApp();
  TKeyBuffer& kb = TKeyBuffer::Instance();
  ASSERT_EQ(kb.CaptureLevel(), -1);
  int outerLevel = -2, nestedLevel = -2, loopLevel = -2;
  bool ran = false;
  QTimer::singleShot(0, [&] {
    ran = true;
    outerLevel = kb.CaptureLevel();
    // A modal loop opened by a handler runs one level higher.
    QEventLoop loop;
    QTimer::singleShot(0, [&] {
      nestedLevel = kb.CaptureLevel();
      loopLevel = static_cast<int>(QThread::currentThread()->loopLevel());
      loop.quit();
    });
    loop.exec();
  });
  for (int i = 0; i < 20 && !ran; ++i) ProcessMessages();
  EXPECT_TRUE(ran);
  EXPECT_EQ(outerLevel, 0);
  EXPECT_EQ(nestedLevel, 0);
  EXPECT_EQ(loopLevel, 1);  // so the filter passes its input through
  EXPECT_EQ(kb.CaptureLevel(), -1);
}

// The pacer is due at once, then never before its interval has passed on the
// precise clock; the coarse clock it asks first never leads the precise one.
TEST(PacerTest, DueOnlyOnceEveryInterval) {
  using namespace std::chrono;
  for (int i = 0; i < 1000; ++i) {
    const auto Coarse = CoarseSteadyNow();
    const auto Fine = steady_clock::now();
    ASSERT_LE(Coarse, Fine);
    ASSERT_LT(Fine - Coarse, seconds(1));
  }
  TPacer P(milliseconds(15));
  auto Last = steady_clock::now();
  ASSERT_TRUE(P.Due());
  EXPECT_FALSE(P.Due());
  int DueCount = 0;
  const auto GiveUp = Last + seconds(5);
  while (DueCount < 3 && steady_clock::now() < GiveUp) {
    const auto Before = steady_clock::now();
    if (!P.Due()) continue;
    // Due no earlier than 15 ms after the last due call began.
    EXPECT_GE(steady_clock::now() - Last, milliseconds(15));
    Last = Before;
    ++DueCount;
  }
  EXPECT_EQ(DueCount, 3);
}

}  // namespace
