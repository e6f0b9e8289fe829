/*
 * Tests the small controls: the one-line text dialog, two kinds of panel, the shared icon list and
 * the edit field with a button showing its kind of expression. Modal dialogs are driven by steps
 * queued before Execute, panels report through callbacks, and painting is checked by reading
 * pixels from images. The widgets are local to each test, while the icon module is also reached
 * through a global pointer that follows the life of the object.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QRect>
#include <QRgb>
#include <QSize>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include "UiTest.h"
#include "foundation/ui/IconsDataModule.h"
#include "foundation/ui/StringEdit.h"
#include "foundation/ui/VXComps.h"

namespace {

// Whichever of the two is set first also fills the other while that is still empty; a later call
// changes only its own. So "Rename" serves as both until the prompt becomes "New name:", and the
// caption stays.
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
  // Execute blocks until the queued step closes the dialog, and only the OK button carries the
  // typed text back into Text.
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
  // One check serves both refusals: had Cancel or closing stored the text, it would read "lost".
  EXPECT_EQ(e.Text, "Empty and full");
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
  // The callback runs before the panel becomes visible, so the value recorded is false.
  host.show();  // shows the panel too
  QApplication::processEvents();
  ASSERT_EQ(seen, (std::vector<bool>{false}));
  seen.clear();
  panel->setVisible(false);
  panel->setVisible(false);  // no change, no call
  panel->show();
  // Three calls leave two entries: hiding records true and showing records false, each being the
  // state before the change.
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST(PanelsTest, VxPanelDrawsOnlyThroughItsEvent) {
  EnsureUiTestApp();
  TVXPanel panel;
  panel.resize(30, 20);
  QPalette pal = panel.palette();
  pal.setColor(QPalette::Window, QColor(240, 240, 240));
  panel.setPalette(pal);
  // grab paints the panel into a picture without showing it. The corner and the middle must both
  // have the plain background, so neither a frame nor a text is drawn.
  const QImage plain = panel.grab().toImage();
  EXPECT_EQ(plain.pixelColor(0, 0), QColor(240, 240, 240));
  EXPECT_EQ(plain.pixelColor(15, 10), QColor(240, 240, 240));

  int calls = 0;
  panel.OnPanelDraw = [&](TVXPanel* p) {
    ++calls;
    // Qt lets a painter work on a widget only during its paint event, so the callback has to be
    // called from there.
    QPainter painter(p);
    painter.fillRect(QRect(10, 5, 10, 10), Qt::red);
  };
  const QImage drawn = panel.grab().toImage();
  EXPECT_EQ(calls, 1);
  // The point (15, 10) lies in the red square, which covers x 10 to 19 and y 5 to 14; (2, 2) lies
  // outside it.
  EXPECT_EQ(drawn.pixelColor(15, 10), QColor(Qt::red));
  EXPECT_EQ(drawn.pixelColor(2, 2), QColor(240, 240, 240));
}

TEST(IconsDataModuleTest, HoldsTheSharedSmallPictures) {
  EnsureUiTestApp();
  {
    // The inner block ends the module's life before the last check, which expects the global
    // pointer to be null again.
    TIconsDataModule icons;
    EXPECT_EQ(IconsDataModule, &icons);
    // Index 11 is read below, which takes at least 12 entries.
    EXPECT_GE(icons.IconsList.size(), 12);
    EXPECT_EQ(icons.MenuIconsList.size(), icons.IconsList.size());
    for (int i : {2, 11}) {
      EXPECT_FALSE(icons.Icon(i).isNull());
      // value(0) gives an invalid size for an empty list, so an icon without pictures fails the
      // check instead of stopping the test.
      EXPECT_EQ(icons.Icon(i).availableSizes().value(0), QSize(16, 16));
    }
    EXPECT_TRUE(icons.Icon(-1).isNull());
  }
  EXPECT_EQ(IconsDataModule, nullptr);
}

}  // namespace

namespace {

// Accepts strong red only; a pixel blended half with white, about (255, 128, 128), does not count.
bool IsRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }

}  // namespace

TEST(VxEditTest, GlyphsShowTheKindAsARedLetterOnWhite) {
  EnsureUiTestApp();
  // Seven kinds share five letters, since three of them use IMP.
  const std::vector<std::pair<TExpressionType, std::string>> kinds = {
      {etConstant, "IMC"},        {etTimeFunction, "IMT"},    {etBFrcExpression, "IMP"},
      {etParGoExpression, "IMP"}, {etCurveExpression, "IMP"}, {etNumeric, "IMN"},
      {etAdvancedConst, "IMA"}};
  std::vector<QImage> distinct;
  for (const auto& [kind, name] : kinds) {
    EXPECT_EQ(GlyphResourceName(kind), name);
    const QImage g = ExpressionGlyph(kind).toImage();
    ASSERT_EQ(g.size(), QSize(20, 20)) << name;
    EXPECT_EQ(g.pixel(0, 0), qRgb(255, 255, 255));
    int red = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x)
        if (IsRed(g.pixel(x, y))) {
          ++red;
          EXPECT_TRUE(x >= 5 && x <= 14) << name << " letter outside the button's middle";
        }
    // Without this, a blank white glyph would pass the check on columns, which looks at red pixels
    // only.
    EXPECT_GT(red, 8) << name;
    bool seen = false;
    // Comparing images compares their pixels, so equal letters of different kinds count once.
    for (const QImage& d : distinct) seen = seen || d == g;
    if (!seen) distinct.push_back(g);
  }
  EXPECT_EQ(distinct.size(), 5u);  // s, t, p, n, a
}

TEST(VxEditTest, ButtonSitsAtTheRightEndAndPaintsItsFace) {
  EnsureUiTestApp();
  QWidget host;
  host.resize(200, 60);
  auto* e = new TVxEdit(&host);
  e->setGeometry(10, 10, 160, 24);
  e->setText("k*sin(t)");
  e->SetExpressionType(etTimeFunction);
  host.show();
  EXPECT_EQ(e->ExpressionType(), etTimeFunction);
  TVXEditButton* b = e->Button();
  EXPECT_EQ(b->width(), TVxEdit::ButtonWidth);
  // right() is the last column inside the button. In a field 160 wide it must be at least 156,
  // which leaves up to three columns for a frame.
  EXPECT_GE(b->geometry().right(), e->width() - 4);
  int clicks = 0;
  // The click goes to the button, but users of the field listen to the signal of the field itself.
  QObject::connect(e, &TVxEdit::ButtonClick, [&] { ++clicks; });
  b->click();
  EXPECT_EQ(clicks, 1);

  // A new QImage holds undefined pixels, so what is checked below must come from Paint.
  QImage face(b->size(), QImage::Format_ARGB32);
  b->Paint(face);
  const QRgb silver = qRgb(0xC0, 0xC0, 0xC0);
  // The first and last columns are silver over the full height; the count of red pixels therefore
  // runs from x = 1 to width - 2.
  for (int y = 0; y < face.height(); ++y) {
    EXPECT_EQ(face.pixel(0, y), silver);
    EXPECT_EQ(face.pixel(face.width() - 1, y), silver);
  }
  int red = 0;
  for (int y = 0; y < face.height(); ++y)
    for (int x = 1; x < face.width() - 1; ++x) red += IsRed(face.pixel(x, y)) ? 1 : 0;
  EXPECT_GT(red, 5);  // the letter shows in the middle
  // Beside the letter the face takes the Base colour of the field, so the button blends with the
  // text area.
  EXPECT_EQ(face.pixel(1, 1), e->palette().color(QPalette::Base).rgb());
  SaveShot(&host, "vxedit");
}
