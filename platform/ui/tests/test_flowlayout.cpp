#include "platform/ui/FlowLayout.h"

#include <gtest/gtest.h>

#include <QToolButton>
#include <QWidget>
#include <vector>

#include "UiTestApp.h"

namespace {

// Ten buttons of 40 x 20 pixels (spacing 2, no margins) laid out at a
// width: every button lies inside it, rows start at the left edge, and the
// height is that of the rows the width needs; a hidden button takes no place.
TEST(FlowLayout, EveryButtonLiesInsideTheWidthInAsManyRowsAsItNeeds) {
  EnsureWidgetApp();
  QWidget Panel;
  auto* L = new TFlowLayout(&Panel);
  L->setContentsMargins(0, 0, 0, 0);
  L->setSpacing(2);
  std::vector<QToolButton*> Buttons;
  for (int i = 0; i < 10; ++i) {
    auto* B = new QToolButton(&Panel);
    B->setFixedSize(40, 20);
    L->addWidget(B);
    Buttons.push_back(B);
  }
  // The last button inserted first.
  L->InsertWidget(0, Buttons.back());
  EXPECT_EQ(L->sizeHint(), QSize(10 * 40 + 9 * 2, 20));
  EXPECT_EQ(L->minimumSize(), QSize(40, 20));
  struct TCase {
    int Width, Rows, PerRow;
  };
  for (const TCase& C : {TCase{418, 1, 10}, TCase{417, 2, 9}, TCase{200, 3, 4}, TCase{40, 10, 1}}) {
    SCOPED_TRACE(C.Width);
    EXPECT_EQ(L->heightForWidth(C.Width), C.Rows * 20 + (C.Rows - 1) * 2);
    L->setGeometry(QRect(0, 0, C.Width, L->heightForWidth(C.Width)));
    int InFirstRow = 0;
    for (QToolButton* B : Buttons) {
      EXPECT_LE(B->geometry().right(), C.Width - 1);
      EXPECT_EQ(B->geometry().left() % 42, 0);
      if (B->geometry().top() == 0) ++InFirstRow;
    }
    EXPECT_EQ(InFirstRow, C.PerRow);
    EXPECT_EQ(Buttons.back()->geometry().topLeft(), QPoint(0, 0));
  }
  Buttons[0]->hide();
  EXPECT_EQ(L->heightForWidth(417), 20);
}

}  // namespace
