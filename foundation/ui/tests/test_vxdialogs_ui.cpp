#include "foundation/ui/vxDialogsUi.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPoint>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QWidget>
#include <memory>

#include "UiTest.h"
#include "foundation/vxDialogs.h"
#include "platform/ui/MessageBoxUi.h"

namespace {

TEST(VxMessageFormTest, BuiltWithAnUncheckedCheckBoxAboveTheButtons) {
  EnsureUiTestApp();
  std::unique_ptr<TvxMessageForm> box(
      CreateMessageDialogCheck("Set the decimal point?", mtWarning, {mbYes, mbAbort}, ""));
  box->show();
  QApplication::processEvents();
  SaveShot(box.get(), "message_check_box");
  EXPECT_EQ(box->windowTitle(), "Предупреждение");
  auto* cb = box->findChild<QCheckBox*>("CheckBox");
  ASSERT_NE(cb, nullptr);
  EXPECT_TRUE(cb->isVisible());  // shown also without a caption
  EXPECT_FALSE(cb->isChecked());
  auto* yes = box->findChild<QPushButton*>("Yes");
  auto* abort = box->findChild<QPushButton*>("Abort");
  ASSERT_TRUE(yes && abort);
  EXPECT_EQ(abort->text(), "&Прервать");
  EXPECT_LT(yes->x(), abort->x());
  EXPECT_LT(cb->mapTo(box.get(), QPoint(0, 0)).y(), yes->mapTo(box.get(), QPoint(0, 0)).y());
  EXPECT_EQ(box->defaultButton(), yes);
  EXPECT_EQ(box->escapeButton(), nullptr);  // neither Cancel, No nor OK
}

TEST(VxMessageFormTest, QtBoxAnswersWithTheButtonAndTheCheckBox) {
  EnsureUiTestApp();
  const TMessageBoxHook old = SetMessageBoxHook(ShowQtMessageBox);
  SetSilentMessageBoxes(false);
  // The check box and the button clicked with the mouse, where a user
  // clicks them.
  WhenModal<QMessageBox>([](QMessageBox* box) {
    auto* cb = box->findChild<QCheckBox*>("CheckBox");
    QStyleOptionButton o;
    o.initFrom(cb);
    QTest::mouseClick(cb, Qt::LeftButton, {},
                      cb->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &o, cb).center());
    QTest::mouseClick(box->findChild<QPushButton*>("No"), Qt::LeftButton);
  });
  bool checked = false;
  EXPECT_EQ(MessageDlgCheck("Close the model?", mtConfirmation, {mbYes, mbNo}, 0,
                            "Don't ask me again", checked),
            mrNo);
  EXPECT_TRUE(checked);

  // Closing the window gives Cancel; the check box is still read.
  WhenModal<QMessageBox>([](QMessageBox* box) { box->close(); });
  checked = true;
  EXPECT_EQ(MessageDlgCheckPosHelp("Go on?", mtInformation, {mbYes, mbAbort}, 0, 100, -1, "", "",
                                   checked),
            mrCancel);
  EXPECT_FALSE(checked);
  SetMessageBoxHook(old);
}

// The window's close button and Esc, sent as the events the window system
// gives: the close button always answers Cancel (2); Esc answers through
// Cancel, else No, else OK, and does nothing in a box without any of them.
TEST(VxMessageFormTest, CloseButtonAndEscAnswerAsTheBoxPromises) {
  EnsureUiTestApp();
  const TMessageBoxHook old = SetMessageBoxHook(ShowQtMessageBox);
  SetSilentMessageBoxes(false);
  struct {
    TMsgDlgButtons Buttons;
    bool Esc;        // Esc key, else the window's close button
    int32_t Answer;  // -1: the key leaves the box open
  } Cases[] = {
      {{mbYes, mbNo}, false, mrCancel},
      {{mbYes, mbNo}, true, mrNo},
      {{mbYes, mbAbort}, false, mrCancel},
      {{mbYes, mbAbort}, true, -1},
      {{mbYes}, false, mrCancel},
      {{mbYes}, true, -1},
      {{mbOK}, true, mrOk},
      {{mbYes, mbNo, mbCancel}, true, mrCancel},
      {{mbYes, mbNo, mbCancel}, false, mrCancel},
      {{}, false, mrCancel},
  };
  for (const auto& C : Cases) {
    bool stayedOpen = false;
    WhenModal<QMessageBox>([&C, &stayedOpen](QMessageBox* box) {
      box->findChild<QCheckBox*>("CheckBox")->setChecked(true);
      if (C.Esc) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(box, &press);
        if (C.Answer >= 0) return;
        stayedOpen = box->isVisible();
      }
      QCloseEvent close;
      QApplication::sendEvent(box, &close);
    });
    bool checked = false;
    const int32_t r = MessageDlgCheck("Go on?", mtConfirmation, C.Buttons, 0, "", checked);
    EXPECT_EQ(r, C.Answer >= 0 ? C.Answer : mrCancel) << &C - Cases;
    EXPECT_TRUE(checked);
    if (C.Answer < 0) {
      EXPECT_TRUE(stayedOpen) << &C - Cases;
    }
  }
  SetMessageBoxHook(old);
}

}  // namespace
