/*
 * Posts key and mouse events to Qt's queue, drains the queue in different ways, and checks where
 * each event ended up. Keys drained by ProcessMessages, which stands for long work, go to the
 * TKeyBuffer and not to the line edit; keys drained by an ordinary or nested event loop reach the
 * edit. Mouse events are both noted and delivered. The buffer is one instance shared by the tests,
 * so the fixture empties it before and after each.
 */
#include "platform/ui/InputFilter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QTimer>
#include <QWindow>

#include "UiTestApp.h"
#include "platform/KeyBuffer.h"
#include "platform/Messages.h"

namespace {

class InputFilterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureWidgetApp(); }
  void SetUp() override {
    InstallInputEventFilter(EnsureWidgetApp());
    InstallInputEventFilter(QApplication::instance());  // once only
    // The edit needs the focus to take typed keys. The buffer is cleared last, after the events of
    // showing the window have run, so a test starts with nothing noted.
    Edit.show();
    Edit.activateWindow();
    Edit.setFocus();
    QApplication::processEvents();
    TKeyBuffer::Instance().Clear();
  }
  void TearDown() override { TKeyBuffer::Instance().Clear(); }

  // Only queues the pair: nothing is delivered until the test runs a loop or ProcessMessages, and
  // that choice decides where the keys go. Qt's queue owns posted events and deletes them, hence
  // the plain new.
  void PostKey(int key, const QString& text) {
    QApplication::postEvent(&Edit, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
    QApplication::postEvent(&Edit, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
  }

  QLineEdit Edit;
};

TEST_F(InputFilterTest, KeysDuringProcessMessagesAreKeptForPolling) {
  TKeyBuffer& kb = TKeyBuffer::Instance();
  // The ordinary message loop: the key reaches the edit, nothing is kept.
  PostKey(Qt::Key_A, "a");
  QApplication::processEvents();
  EXPECT_EQ(Edit.text(), "a");
  EXPECT_FALSE(kb.PeekKey().has_value());

  // Inside long work: kept in the buffer, not typed.
  PostKey(Qt::Key_B, "b");
  PostKey(Qt::Key_Escape, "");
  ProcessMessages();
  EXPECT_EQ(Edit.text(), "a");
  // The buffer holds key codes, not the typed text: "b" comes out as 'B' (66), down and then up.
  // TakeKey removes what it returns, so four takes must leave the buffer empty.
  const TInputEvent want[] = {{TInputKind::KeyDown, 'B'},
                              {TInputKind::KeyUp, 'B'},
                              {TInputKind::KeyDown, VK_ESCAPE},
                              {TInputKind::KeyUp, VK_ESCAPE}};
  for (const TInputEvent& e : want) EXPECT_EQ(kb.TakeKey(), e);
  EXPECT_FALSE(kb.PeekKey().has_value());
}

TEST_F(InputFilterTest, UnpolledKeysAreDroppedWhenTheProgramWaitsIdle) {
  TKeyBuffer& kb = TKeyBuffer::Instance();
  PostKey(Qt::Key_Escape, "");
  ProcessMessages();
  ASSERT_TRUE(kb.PeekKey().has_value());
  ProcessMessages();  // more long work: still kept
  ASSERT_TRUE(kb.PeekKey().has_value());
  // The 30 ms leave the loop with nothing to do before it quits; that wait, not the mere return
  // from ProcessMessages, is what drops the Escape.
  QEventLoop idle;  // the long work is over and the loop waits
  QTimer::singleShot(30, &idle, &QEventLoop::quit);
  idle.exec();
  EXPECT_FALSE(kb.PeekKey().has_value());
}

TEST_F(InputFilterTest, ModalLoopsInsideLongWorkGetTheirKeys) {
  // A handler run by ProcessMessages opens a nested loop (a modal window):
  // typing there works as usual.
  QTimer::singleShot(0, [this] {
    QEventLoop loop;
    // The quit is set only after the key is posted, so that the key is handled while the nested
    // loop still runs.
    QTimer::singleShot(0, [&] {
      PostKey(Qt::Key_C, "c");
      QTimer::singleShot(0, &loop, &QEventLoop::quit);
    });
    loop.exec();
  });
  for (int i = 0; i < 5; ++i) ProcessMessages();
  EXPECT_EQ(Edit.text(), "c");
  EXPECT_FALSE(TKeyBuffer::Instance().PeekKey().has_value());
}

// Counts the mouse presses that reach a widget.
class TPressCounter : public QObject {
 public:
  int Presses = 0;

 protected:
  // Returning false lets the event go on to the edit, so counting does not change the delivery.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonPress) ++Presses;
    return false;
  }
};

TEST_F(InputFilterTest, MouseIsNotedAndStillDelivered) {
  TPressCounter counter;
  Edit.installEventFilter(&counter);
  // The events go to the native window, which exists only once SetUp has shown the edit; Qt then
  // turns them into events for the widget. One left press must still count once, although it
  // passes through both.
  QWindow* win = Edit.window()->windowHandle();
  ASSERT_NE(win, nullptr);
  const QPointF p(5, 5);
  QApplication::postEvent(
      win, new QMouseEvent(QEvent::MouseMove, p, p, p, Qt::NoButton, Qt::NoButton, Qt::NoModifier));
  QApplication::postEvent(win, new QMouseEvent(QEvent::MouseButtonPress, p, p, p, Qt::LeftButton,
                                               Qt::LeftButton, Qt::NoModifier));
  QApplication::postEvent(win, new QMouseEvent(QEvent::MouseButtonRelease, p, p, p, Qt::LeftButton,
                                               Qt::NoButton, Qt::NoModifier));
  QApplication::postEvent(win, new QMouseEvent(QEvent::MouseButtonPress, p, p, p, Qt::RightButton,
                                               Qt::RightButton, Qt::NoModifier));
  ProcessMessages();
  TKeyBuffer& kb = TKeyBuffer::Instance();
  EXPECT_EQ(kb.Count(TInputKind::MouseMove), 1u);
  EXPECT_EQ(kb.Count(TInputKind::MouseLeftDown), 1u);  // the right button is not noted
  EXPECT_EQ(counter.Presses, 2);
}

TEST(VirtualKeyTest, QtKeysMapToVirtualKeys) {
  // Letters and digits keep their codes, and both Return and Enter give 13. Key_Exclam, 33 in Qt,
  // gives 255: its own code would mean Page Up as a virtual key.
  const std::pair<int, int32_t> cases[] = {
      {Qt::Key_A, 65},      {Qt::Key_Z, 90},      {Qt::Key_0, 48},       {Qt::Key_9, 57},
      {Qt::Key_Escape, 27}, {Qt::Key_Shift, 16},  {Qt::Key_Control, 17}, {Qt::Key_Return, 13},
      {Qt::Key_Enter, 13},  {Qt::Key_F1, 112},    {Qt::Key_F12, 123},    {Qt::Key_Space, 32},
      {Qt::Key_Left, 37},   {Qt::Key_Delete, 46}, {Qt::Key_Exclam, 255}};
  for (const auto& [qt, vk] : cases) EXPECT_EQ(VirtualKeyOfQtKey(qt), vk) << qt;
}

}  // namespace
