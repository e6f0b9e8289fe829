// The cursor test of a paint box, with positions around its borders.
#include <gtest/gtest.h>

#include <QPoint>
#include <QWidget>

#include "input/model_ext/ui/PaintBoxCursor.h"
#include "platform/ui/tests/UiTestApp.h"

TEST(PaintBoxCursor, BordersCountAsInside) {
  EnsureWidgetApp();
  QWidget Top;
  Top.resize(300, 200);
  QWidget Box(&Top);
  Box.setGeometry(40, 30, 100, 50);
  Top.show();
  // Taken after the window is shown, so the cases hold wherever it is placed. The box is 100 by
  // 50: its last pixel is (99, 49), yet (100, 50) still counts as inside and (101, 10) does not.
  const QPoint O = Box.mapToGlobal(QPoint(0, 0));
  const struct {
    int X, Y;
    bool In;
  } Cases[] = {{0, 0, true},     {100, 50, true}, {50, 25, true}, {-1, 10, false},
               {101, 10, false}, {10, -1, false}, {10, 51, false}};
  for (auto& C : Cases)
    EXPECT_EQ(CursorInPaintBox(&Box, O + QPoint(C.X, C.Y)), C.In) << C.X << "," << C.Y;
  EXPECT_FALSE(CursorInPaintBox(nullptr, O));
}
