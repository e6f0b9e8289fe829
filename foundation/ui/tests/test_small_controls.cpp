#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include "UiTest.h"
#include "foundation/ui/ExelLimitForm.h"
#include "foundation/ui/IconsDataModule.h"
#include "foundation/ui/StringEdit.h"
#include "foundation/ui/VXComps.h"

namespace {

TEST(StringEditTest, PromptAndCaptionStandInForEachOther) {
  TStringEdit a;
  a.SetCaption("Rename");
  EXPECT_EQ(a.Prompt, "Rename");
  a.SetPrompt("New name:");
  EXPECT_EQ(a.Prompt, "New name:");
  EXPECT_EQ(a.Caption, "Rename");
  TStringEdit b;
  b.SetPrompt("Value:");
  EXPECT_EQ(b.Caption, "Value:");
  b.SetCaption("Edit");
  EXPECT_EQ(b.Prompt, "Value:");
}

TEST(StringEditTest, OkTakesTheTextCancelAndCloseKeepIt) {
  EnsureUiTestApp();
  TStringEdit e;
  e.SetCaption("Имя макроса");
  e.Text = "Load cases";
  WhenModal<TStringEditForm>([](TStringEditForm* f) {
    EXPECT_EQ(f->windowTitle(), QString::fromUtf8("Имя макроса"));
    EXPECT_EQ(f->AboutL->text(), QString::fromUtf8("Имя макроса"));  // only a caption was set
    EXPECT_EQ(f->Edit->text(), "Load cases");
    SaveShot(f, "string_edit");
    f->Edit->setText("Empty and full");
    f->BitBtn1->click();
  });
  EXPECT_TRUE(e.Execute());
  EXPECT_EQ(e.Text, "Empty and full");

  WhenModal<TStringEditForm>([](TStringEditForm* f) {
    f->Edit->setText("lost");
    f->BitBtn2->click();
  });
  EXPECT_FALSE(e.Execute());
  WhenModal<TStringEditForm>([](TStringEditForm* f) {
    f->Edit->setText("lost");
    f->close();
  });
  EXPECT_FALSE(e.Execute());
  EXPECT_EQ(e.Text, "Empty and full");
}

TEST(ExelLimitFormTest, ButtonsAnswerCutThinOutAndCancel) {
  EnsureUiTestApp();
  TExelLimitForm form;
  form.Label1->setText(QString::fromUtf8("Таблица длиннее листа: 70000 строк"));
  EXPECT_EQ(form.windowTitle(), QString::fromUtf8("Запрос"));
  EXPECT_EQ(form.btnCut->text(), QString::fromUtf8("Отсечь"));
  EXPECT_EQ(form.btnThinOut->text(), QString::fromUtf8("Проредить"));
  EXPECT_EQ(form.Button3->text(), QString::fromUtf8("Отмена"));
  EXPECT_TRUE(form.btnThinOut->isDefault());
  EXPECT_EQ(form.Label1->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
  form.show();
  QApplication::processEvents();
  SaveShot(&form, "exel_limit");
  form.hide();
  const std::pair<QPushButton*, int> cases[] = {
      {form.btnCut, 6}, {form.btnThinOut, 1}, {form.Button3, 2}};
  for (const auto& [button, result] : cases) {
    QPushButton* b = button;
    WhenModal<TExelLimitForm>([b](TExelLimitForm*) { b->click(); });
    EXPECT_EQ(form.exec(), result);
  }
}

TEST(PanelsTest, DockedPanelReportsVisibilityChangesFirst) {
  EnsureUiTestApp();
  QWidget host;
  auto* panel = new TDockedPanel(&host);
  std::vector<bool> seen;  // visibility at the moment of the call
  panel->onSetUnvisible = [&](TDockedPanel* sender) {
    EXPECT_EQ(sender, panel);
    seen.push_back(sender->isVisible());
  };
  host.show();  // shows the panel too
  QApplication::processEvents();
  ASSERT_EQ(seen, (std::vector<bool>{false}));
  seen.clear();
  panel->setVisible(false);
  panel->setVisible(false);  // no change, no call
  panel->show();
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST(PanelsTest, VxPanelDrawsOnlyThroughItsEvent) {
  EnsureUiTestApp();
  TVXPanel panel;
  panel.resize(30, 20);
  QPalette pal = panel.palette();
  pal.setColor(QPalette::Window, QColor(240, 240, 240));
  panel.setPalette(pal);
  const QImage plain = panel.grab().toImage();
  EXPECT_EQ(plain.pixelColor(0, 0), QColor(240, 240, 240));
  EXPECT_EQ(plain.pixelColor(15, 10), QColor(240, 240, 240));

  int calls = 0;
  panel.OnPanelDraw = [&](TVXPanel* p) {
    ++calls;
    QPainter painter(p);
    painter.fillRect(QRect(10, 5, 10, 10), Qt::red);
  };
  const QImage drawn = panel.grab().toImage();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(drawn.pixelColor(15, 10), QColor(Qt::red));
  EXPECT_EQ(drawn.pixelColor(2, 2), QColor(240, 240, 240));
}

TEST(IconsDataModuleTest, HoldsTheSharedSmallPictures) {
  EnsureUiTestApp();
  {
    TIconsDataModule icons;
    EXPECT_EQ(IconsDataModule, &icons);
    EXPECT_GE(icons.IconsList.size(), 12);
    EXPECT_EQ(icons.MenuIconsList.size(), icons.IconsList.size());
    for (int i : {2, 11}) {
      EXPECT_FALSE(icons.Icon(i).isNull());
      EXPECT_EQ(icons.Icon(i).availableSizes().value(0), QSize(16, 16));
    }
    EXPECT_TRUE(icons.Icon(-1).isNull());
  }
  EXPECT_EQ(IconsDataModule, nullptr);
}

}  // namespace
