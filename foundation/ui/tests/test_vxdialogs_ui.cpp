#include "foundation/ui/vxDialogsUi.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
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
  EXPECT_EQ(box->windowTitle(), "Warning");
  auto* cb = box->findChild<QCheckBox*>("CheckBox");
  ASSERT_NE(cb, nullptr);
  EXPECT_TRUE(cb->isVisible());  // shown also without a caption
  EXPECT_FALSE(cb->isChecked());
  auto* yes = box->findChild<QPushButton*>("Yes");
  auto* abort = box->findChild<QPushButton*>("Abort");
  ASSERT_TRUE(yes && abort);
  EXPECT_EQ(abort->text(), "&Abort");
  EXPECT_LT(yes->x(), abort->x());
  EXPECT_LT(cb->mapTo(box.get(), QPoint(0, 0)).y(), yes->mapTo(box.get(), QPoint(0, 0)).y());
  EXPECT_EQ(box->defaultButton(), yes);
  EXPECT_EQ(box->escapeButton(), nullptr);  // neither Cancel, No nor OK
}

TEST(VxMessageFormTest, QtBoxAnswersWithTheButtonAndTheCheckBox) {
  EnsureUiTestApp();
  const TMessageBoxHook old = SetMessageBoxHook(ShowQtMessageBox);
  SetSilentMessageBoxes(false);
  WhenModal<QMessageBox>([](QMessageBox* box) {
    box->findChild<QCheckBox*>("CheckBox")->setChecked(true);
    box->findChild<QPushButton*>("No")->click();
  });
  bool checked = false;
  EXPECT_EQ(MessageDlgCheck("Close the model?", mtConfirmation, {mbYes, mbNo}, 0,
                            "Don't ask me again", checked),
            mrNo);
  EXPECT_TRUE(checked);

  // Closing the window gives Cancel; the check box is still read.
  WhenModal<QMessageBox>([](QMessageBox* box) { box->reject(); });
  checked = true;
  EXPECT_EQ(MessageDlgCheckPosHelp("Go on?", mtInformation, {mbYes, mbAbort}, 0, 100, -1, "", "",
                                   checked),
            mrCancel);
  EXPECT_FALSE(checked);
  SetMessageBoxHook(old);
}

}  // namespace
