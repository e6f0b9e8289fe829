#include <gtest/gtest.h>

#include "graphs/plot/GraphClip.h"

namespace {

TEST(GraphClip, SegmentTable) {
  // Plot 30..430 x 15..285; expected ends worked out by hand with the
  // truncating integer division.
  struct {
    int X1, Y1, X2, Y2;
    bool Visible;
    int EX1, EY1, EX2, EY2;
  } Cases[] = {
      {100, 100, 200, 200, true, 100, 100, 200, 200},  // inside
      {400, 100, 460, 160, true, 400, 100, 430, 130},  // leaves through the right edge
      {460, 160, 400, 100, true, 430, 130, 400, 100},  // same, given backwards
      {0, 100, 30, 100, false, 0, 0, 0, 0},            // left of the plot, ends on its edge
      {0, 0, 60, 60, true, 30, 30, 60, 60},            // enters through the left edge
      {100, 0, 100, 100, true, 100, 15, 100, 100},     // vertical, through the top
      {100, 0, 200, 10, false, 0, 0, 0, 0},            // above
      {100, 200, 200, 400, true, 100, 200, 142, 285},  // bottom: 100 + 8500 / 200 = 142
      {200, 400, 100, 200, true, 142, 285, 100, 200},
      {100, 290, 200, 300, false, 0, 0, 0, 0},     // below
      {0, 20, 40, 0, false, 0, 0, 0, 0},           // cuts the corner outside
      {0, 99, 40, 100, true, 30, 100, 40, 100},    // -10 / 40 truncates to 0, not -1
      {430, 100, 500, 100, false, 0, 0, 0, 0},     // starts on the right edge, goes out
      {30, 15, 430, 285, true, 30, 15, 430, 285},  // diagonal corner to corner
      {-10000, 150, 10000, 150, true, 30, 150, 430, 150},
  };
  for (const auto& C : Cases) {
    int X1 = C.X1, Y1 = C.Y1, X2 = C.X2, Y2 = C.Y2;
    SCOPED_TRACE(testing::Message() << C.X1 << "," << C.Y1 << " - " << C.X2 << "," << C.Y2);
    ASSERT_EQ(ClipSegmentToRect(30, 15, 430, 285, X1, X2, Y1, Y2), C.Visible);
    if (!C.Visible) continue;
    EXPECT_EQ(X1, C.EX1);
    EXPECT_EQ(Y1, C.EY1);
    EXPECT_EQ(X2, C.EX2);
    EXPECT_EQ(Y2, C.EY2);
  }
}

}  // namespace
