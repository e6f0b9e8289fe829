// Reading feedback buffers: names, ranking, malformed and truncated data.
#include "graphics3d/view/Feedback.h"

#include <gtest/gtest.h>

namespace {

struct TBuf {
  std::vector<float> v;
  TBuf& Name(float x) {
    v.insert(v.end(), {float(fbPassThrough), x});
    return *this;
  }
  TBuf& Vertex(double x, double y, double z) {
    const float a[FeedbackVertexSize] = {float(x), float(y), float(z), 1};
    v.insert(v.end(), a, a + FeedbackVertexSize);
    return *this;
  }
  // A square around the pick pixel (5, 5) at depth z.
  TBuf& Square(double z) {
    v.insert(v.end(), {float(fbPolygon), 4});
    return Vertex(0, 0, z).Vertex(10, 0, z).Vertex(10, 10, z).Vertex(0, 10, z);
  }
  TBuf& Point(double x, double y) {
    v.push_back(float(fbPoint));
    return Vertex(x, y, 0.5);
  }
};

TViewGeometry PickView() {
  TViewGeometry V;
  V.SetProjectionMode(prOrthographic);
  V.Viewport = {0, 0, 10, 10};
  V.UpdateProjectionSizes();
  return V;
}

// Reference point in front of the scene on model +X, as the orthographic pick
// places it.
const TVector3 Ref{1000, 0, 0};

}  // namespace

TEST(Feedback, NearerFaceWinsWhateverTheOrder) {
  const TViewGeometry V = PickView();
  // Depth 0.4 is eye z 200 (model X 200), depth 0.6 is model X -200.
  for (bool nearFirst : {true, false}) {
    TBuf b;
    if (nearFirst)
      b.Name(3).Square(0.4).Name(4).Square(0.6);
    else
      b.Name(4).Square(0.6).Name(3).Square(0.4);
    const TFeedbackPick r = ParseFeedback(V, b.v.data(), int32_t(b.v.size()), Ref);
    ASSERT_TRUE(r.Found);
    EXPECT_EQ(r.Name.Index, 3);
    EXPECT_NEAR(r.P.x, 200, 1e-3);
    EXPECT_TRUE(r.Error.empty());
  }
  // Equal distances: the first drawn stays.
  TBuf same;
  same.Name(5).Square(0.5).Name(6).Square(0.5);
  EXPECT_EQ(ParseFeedback(V, same.v.data(), int32_t(same.v.size()), Ref).Name.Index, 5);
}

TEST(Feedback, SinglePointAndNames) {
  const TViewGeometry V = PickView();
  EXPECT_EQ(PassThroughValue(TPickName{0, true, 4}), 4.5f);
  EXPECT_EQ(PassThroughValue(TPickName{12, false, -1}), 12.0f);
  TBuf b;
  b.Name(PassThroughValue(TPickName{0, true, 7})).Point(7, 8);
  TFeedbackPick r = ParseFeedback(V, b.v.data(), int32_t(b.v.size()), Ref);
  ASSERT_TRUE(r.Found);
  EXPECT_TRUE(r.Name.SinglePoint);
  EXPECT_EQ(r.Name.PointIndex, 7);
  // A point without a current name is not a result; outside 6 units neither.
  TBuf nameless;
  nameless.Point(5, 5).Name(2).Point(12, 5);
  r = ParseFeedback(V, nameless.v.data(), int32_t(nameless.v.size()), Ref);
  EXPECT_FALSE(r.Found);
  // A nil name before a face makes a nil result (grid lines pick nothing).
  TBuf grid;
  grid.Name(0).Square(0.5);
  r = ParseFeedback(V, grid.v.data(), int32_t(grid.v.size()), Ref);
  EXPECT_TRUE(r.Found);
  EXPECT_TRUE(r.Name.IsNil());
}

TEST(Feedback, MalformedAndTruncatedDataKeepEarlierResult) {
  const TViewGeometry V = PickView();
  TBuf good;
  good.Name(3).Square(0.5);
  const size_t goodSize = good.v.size();
  struct TCase {
    const char* what;
    std::vector<float> tail;
    std::string error;
  };
  TBuf nearer;
  nearer.Name(9).Square(0.1);
  std::vector<float> cut = nearer.v;
  cut.resize(cut.size() - 5);  // the polygon's vertices run past the count
  const TCase cases[] = {
      {"non-integer token", {1794.5f, 0, 0}, "Non-integer feedback token!"},
      {"copy pixel", {float(fbCopyPixel), 0}, "Unknown TOKEN 1798"},
      {"unknown", {42, 0}, "Unknown TOKEN 42"},
      {"truncated polygon", cut, ""},
      {"polygon count past the end", {float(fbPolygon), 1e6f, 0, 0}, ""},
      {"truncated pass-through", {float(fbPassThrough)}, ""},
  };
  for (const TCase& c : cases) {
    std::vector<float> b = good.v;
    b.insert(b.end(), c.tail.begin(), c.tail.end());
    // Data after the end of the count must never be read: poison it.
    std::vector<float> padded = b;
    padded.resize(b.size() + 64, 1795);
    const TFeedbackPick r = ParseFeedback(V, padded.data(), int32_t(b.size()), Ref);
    EXPECT_TRUE(r.Found) << c.what;
    EXPECT_EQ(r.Name.Index, 3) << c.what;
    EXPECT_EQ(r.Error, c.error) << c.what;
  }
  EXPECT_EQ(good.v.size(), goodSize);
  // Bitmap tokens are skipped; a line through the pixel is hit.
  TBuf mix;
  mix.v.push_back(float(fbBitmap));
  mix.Vertex(5, 5, 0.5).Name(8);
  mix.v.push_back(float(fbLine));
  mix.Vertex(0, 5, 0.3).Vertex(10, 5, 0.3);
  const TFeedbackPick r = ParseFeedback(V, mix.v.data(), int32_t(mix.v.size()), Ref);
  EXPECT_EQ(r.Name.Index, 8);
  EXPECT_NEAR(r.P.x, 1000 - 2000 * 0.3, 1e-3);
}

// A point or icon hit gives the point itself, not the eye the pick looks
// from, and still ranks before the face it is drawn over.
TEST(Feedback, PointHitGivesThePointItselfBeforeTheFace) {
  const TViewGeometry V = PickView();
  for (int32_t Token : {int32_t(fbPoint), int32_t(fbDrawPixel)}) {
    TBuf b;
    b.Name(3).Square(0.2).Name(4);
    b.v.push_back(float(Token));
    b.Vertex(6, 5, 0.5);
    const TFeedbackPick r = ParseFeedback(V, b.v.data(), int32_t(b.v.size()), Ref);
    ASSERT_TRUE(r.Found) << Token;
    EXPECT_EQ(r.Name.Index, 4) << Token;
    // Depth 0.5 is model X 0: the point behind the face, one pixel aside.
    const TVector3 Expected = V.FeedbackToWorld(6, 5, 0.5);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(r.P[i], Expected[i], 1e-9) << Token << " " << i;
    EXPECT_NEAR(r.P.x, 0, 1e-3) << Token;
  }
}
