/*
 * Runs the replay pause window against a live widget application. Where a test works in the window
 * opened by ShowXvaPauseWindow, it first queues a zero-delay timer and then makes the call, which
 * returns after the lambda has found the form through Open and pressed something in it. The result
 * tells continue (true) from interrupt (false). Run state, replay interval and silent mode are
 * globals shared by the tests.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <filesystem>

#include "foundation/LangTable.h"
#include "platform/Messages.h"
#include "platform/ui/tests/UiTestApp.h"
#include "sim/solvers/RunState.h"
#include "sim/solvers/ui/XvaPauseForm.h"

namespace {

class XvaPauseFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureWidgetApp();
    LoadStringTableFrom(std::filesystem::path(VX_SOURCE_ROOT) / "lang" / "vx.rsc");
    // The first test leaves 25 behind, so the interval is set back before each test.
    XvaReplayInterval = 1;
  }
  // Silent mode outlives a test unless it is dropped here, and tests that wait for a visible
  // window would then find none.
  void TearDown() override { SetSilentMessageBoxes(false); }
  // The open replay pause window.
  static TXVAPauseForm* Open() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = dynamic_cast<TXVAPauseForm*>(w); f && f->isVisible()) return f;
    return nullptr;
  }
};

TEST_F(XvaPauseFormTest, ContinueStoresTheIntervalAndInterruptStops) {
  bool paused = false;
  QTimer::singleShot(0, [&] {
    TXVAPauseForm* f = Open();
    ASSERT_NE(f, nullptr);
    paused = RunState.Pause;
    EXPECT_TRUE(f->btnInterrupt->isEnabled());
    f->seXVAStep->setValue(25);
    f->btnContinue->click();
  });
  EXPECT_TRUE(ShowXvaPauseWindow(false));
  EXPECT_TRUE(paused);
  EXPECT_FALSE(RunState.Pause);
  EXPECT_EQ(XvaReplayInterval, 25);

  QTimer::singleShot(0, [] {
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(Open(), &esc);
  });
  EXPECT_FALSE(ShowXvaPauseWindow(false));
}

TEST_F(XvaPauseFormTest, AtTheEndOnlyContinue) {
  QTimer::singleShot(0, [] {
    TXVAPauseForm* f = Open();
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->btnInterrupt->isEnabled());
    EXPECT_FALSE(f->seXVAStep->isEnabled());
    EXPECT_EQ(f->btnContinue->text().toStdString(), LoadString(24));
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(f, &esc);  // Interrupt is not offered: nothing happens
    EXPECT_EQ(f->State, -1);
    f->btnContinue->click();
  });
  EXPECT_TRUE(ShowXvaPauseWindow(true));
}

TEST_F(XvaPauseFormTest, UnattendedRunsOpenNoWindow) {
  SetSilentMessageBoxes(true);
  bool opened = false;
  // The lambda writes to a local, so processEvents below must let it fire before the test returns.
  QTimer::singleShot(0, [&] { opened = Open() != nullptr; });
  EXPECT_TRUE(ShowXvaPauseWindow(true));
  EXPECT_FALSE(ShowXvaPauseWindow(false));
  QApplication::processEvents();
  EXPECT_FALSE(opened);
}

TEST_F(XvaPauseFormTest, WindowIsPictured) {
  const auto dir = std::filesystem::path(VX_BUILD_ROOT) / "screenshots";
  std::filesystem::create_directories(dir);
  TXVAPauseForm f;
  f.show();
  QApplication::processEvents();
  EXPECT_TRUE(f.grab().save(QString::fromStdString((dir / "xvapauseform.png").string())));
}

}  // namespace
