/*
 * Checks the Qt message box twice over: first as a built widget, shown without blocking so its
 * parts can be read, then through ShowMessageBox, which blocks until the box is answered. For the
 * blocking calls WhenShown must be armed beforehand; its step then runs inside the box's own event
 * loop and presses the buttons. The hook, the silent mode and the help handler outlive a single
 * call, so the second test sets them first and resets them at its end.
 */
#include "platform/ui/MessageBoxUi.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QKeyEvent>
#include <QList>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "UiTestApp.h"

namespace {

// Gives the buttons as "name:caption" from left to right. The box's own list need not follow the
// screen, so they are sorted by x, which means something only after the box was shown and laid
// out. Each button must be a QPushButton, as the cast is not checked.
QStringList ButtonNames(QMessageBox* box) {
  QList<QPushButton*> buttons;
  for (QAbstractButton* b : box->buttons()) buttons << qobject_cast<QPushButton*>(b);
  std::sort(buttons.begin(), buttons.end(),
            [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
  QStringList names;
  for (QPushButton* b : buttons) names << b->objectName() + ":" + b->text();
  return names;
}

// Runs step on the box once it is shown modally.
void WhenShown(std::function<void(QMessageBox*)> step) {
  // A zero timer fires once an event loop runs, here that of the modal box. While no box is up it
  // arms itself again, so each call needs a box to follow it.
  QTimer::singleShot(0, [step] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) {
      WhenShown(step);  // not up yet
      return;
    }
    step(box);
  });
}

TEST(MessageBoxUiTest, BuiltAsTheSystemDescribesIt) {
  EnsureWidgetApp();
  TMessageBoxRequest r;
  r.Text = "Replace the file?";
  r.DlgType = mtConfirmation;
  // Asked for as No, Cancel, Yes, but expected on screen as Yes, No, Cancel: the order of the
  // request does not count.
  r.Buttons = {mbNo, mbCancel, mbYes};
  r.HasCheckBox = true;
  r.CheckCaption = "Don't ask me again";
  std::unique_ptr<QMessageBox> box(CreateQtMessageBox(r));
  box->show();
  QApplication::processEvents();
  EXPECT_EQ(box->windowTitle(), "Подтверждение");
  EXPECT_EQ(box->icon(), QMessageBox::Question);
  EXPECT_EQ(box->text(), "Replace the file?");
  EXPECT_EQ(ButtonNames(box.get()),
            (QStringList{"Yes:&Да", "No:&Нет", "Cancel:Отмена"}));  // kind order
  EXPECT_EQ(box->defaultButton()->objectName(), "Yes");
  EXPECT_EQ(box->escapeButton()->objectName(), "Cancel");
  ASSERT_NE(box->checkBox(), nullptr);
  EXPECT_EQ(box->checkBox()->objectName(), "CheckBox");
  EXPECT_EQ(box->checkBox()->text(), "Don't ask me again");
  EXPECT_FALSE(box->checkBox()->isChecked());
  // The picture is written only when the environment variable names a folder; the checks do not
  // depend on it.
  if (const char* shot = std::getenv("VX_SCREENSHOT_DIR"))
    box->grab().save(QString::fromUtf8(shot) + "/messagebox.png");

  const std::pair<TMsgDlgType, QString> titles[] = {
      {mtWarning, "Предупреждение"}, {mtError, "Ошибка"}, {mtInformation, "Информация"}};
  for (const auto& [type, title] : titles) {
    r.DlgType = type;
    std::unique_ptr<QMessageBox> b(CreateQtMessageBox(r));
    EXPECT_EQ(b->windowTitle(), title);
  }
  r.Buttons = {mbYes, mbAbort};  // no button answers Esc
  std::unique_ptr<QMessageBox> b(CreateQtMessageBox(r));
  EXPECT_EQ(b->escapeButton(), nullptr);
  EXPECT_EQ(b->defaultButton()->objectName(), "Yes");
}

TEST(MessageBoxUiTest, AnswerAndCheckBoxComeBack) {
  EnsureWidgetApp();
  InstallQtMessageBoxHook();
  // In silent mode no box would come up, and the steps armed below would wait in vain.
  SetSilentMessageBoxes(false);
  WhenShown([](QMessageBox* box) {
    box->checkBox()->setChecked(true);
    box->findChild<QPushButton*>("No")->click();
  });
  bool checked = false;
  EXPECT_EQ(ShowMessageBox("Save?", mtConfirmation, {mbYes, mbNo}, "Always", &checked), mrNo);
  EXPECT_TRUE(checked);

  // Esc answers with the cancel button; the box starts unchecked again.
  WhenShown([](QMessageBox* box) {
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(box, &esc);
  });
  // Set to true on purpose: the flag only carries the answer out, so the untouched check box must
  // turn it to false.
  checked = true;
  EXPECT_EQ(ShowMessageBox("Go on?", mtWarning, {mbOK, mbCancel}, "x", &checked), mrCancel);
  EXPECT_FALSE(checked);

  // Help keeps the box open and calls the help handler.
  int helpCtx = -1;
  SetMessageBoxHelpHandler([&](int32_t ctx) { helpCtx = ctx; });
  WhenShown([](QMessageBox* box) {
    box->findChild<QPushButton*>("Help")->click();
    // Armed after the click on Help, so it finds the box that is up once the handler has run, and
    // its click gives the final answer. The handler must have received the 77 of the request.
    WhenShown([](QMessageBox* again) { again->findChild<QPushButton*>("YesToAll")->click(); });
  });
  TMessageBoxRequest r;
  r.Text = "Overwrite all?";
  r.Buttons = {mbYesToAll, mbNoToAll, mbHelp};
  r.HelpCtx = 77;
  EXPECT_EQ(ShowMessageBox(r).ModalResult, mrYesToAll);
  EXPECT_EQ(helpCtx, 77);
  // The handler refers to the local helpCtx, so it is removed before that goes out of scope.
  SetMessageBoxHelpHandler({});

  // A box without buttons still closes, as a closed window (mrCancel).
  WhenShown([](QMessageBox* box) {
    auto* close = box->findChild<QPushButton*>("Close");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), QStringLiteral("Закрыть"));
    close->click();
  });
  // With an empty set the box still gets a button named Close, and pressing it counts as mrCancel.
  r.Buttons = {};
  EXPECT_EQ(ShowMessageBox(r).ModalResult, mrCancel);

  // Silent mode shows nothing even with the Qt hook installed.
  SetSilentMessageBoxes(true);
  // No step is armed, as no box opens: the call returns at once with mrNo, though only OK was
  // offered, and the message is kept for TakeSilentMessages.
  EXPECT_EQ(ShowMessageBox("quiet", mtError, {mbOK}), mrNo);
  EXPECT_EQ(TakeSilentMessages().size(), 1u);
  SetSilentMessageBoxes(false);
  SetMessageBoxHook({});
}

}  // namespace
