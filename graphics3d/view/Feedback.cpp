/*
 * Walks a GL feedback buffer token by token and keeps the best hit at the pick pixel. A
 * pass-through token sets the current name, which applies to the primitives after it until the
 * next one. The hit tests of the view geometry supply the model points, and a hit replaces the
 * result only when it ranks nearer than the one held.
 */
#include "graphics3d/view/Feedback.h"

#include <cmath>

float PassThroughValue(const TPickName& Name) {
  // The half marks a single point, so index 4 travels as 4.5. A float can hold that half only for
  // indices below 2^23.
  if (Name.SinglePoint) return float(Name.PointIndex) + 0.5f;
  return float(Name.Index);
}

TFeedbackPick ParseFeedback(const TViewGeometry& View, const float* Buffer, int32_t Count,
                            const TVector3& Reference, double X, double Y) {
  TFeedbackPick R;
  TPickName current;
  bool ranked = false;
  double best = 0;
  // Records a hit at distance d from the reference; true when it ranks first.
  auto rankAt = [&](const TVector3& P, double d) {
    // Ties lose, so among equally distant hits the first in the buffer stays.
    if (ranked && d >= best) return false;
    ranked = true;
    best = d;
    R.Found = true;
    R.P = P;
    return true;
  };
  auto rank = [&](const TVector3& P) { return rankAt(P, VecLength(VecDiff(P, Reference))); };
  // Values available from 1-based position Pos on.
  auto has = [&](int64_t Pos, int64_t Need) { return Pos + Need <= Count; };
  // Counts from 1 and names the token's place, so Buffer + pos is already the token's first data
  // value.
  int64_t pos = 1;
  while (pos < Count) {
    const float tv = Buffer[pos - 1];
    if (tv != std::floor(tv)) {
      R.Error = "Non-integer feedback token!";
      break;
    }
    const int32_t token = int32_t(tv);
    const float* data = Buffer + pos;
    TVector3 P;
    if (token == fbPassThrough) {
      if (!has(pos, 1)) break;
      const double v = data[0];
      current = TPickName{};
      if (std::fabs(v - std::nearbyint(v)) > 0.1) {
        current.SinglePoint = true;
        current.PointIndex = int32_t(std::nearbyint(v - 0.5));
      } else {
        current.Index = int32_t(std::nearbyint(v));
      }
      pos += 2;
    } else if (token == fbPoint || token == fbDrawPixel) {
      if (!has(pos, FeedbackVertexSize)) break;
      // Points and icons are drawn over the bodies they mark: they rank
      // before any face, nearest to the pick pixel first.
      double pixels = 0;
      if (HitFeedbackPoint(View, data, P, X, Y, &pixels) &&
          (token == fbDrawPixel || !current.IsNil())) {
        // A hit is at most 6 pixels away, so its rank is at most 6e-9.
        if (rankAt(P, pixels * 1e-9)) R.Name = current;
      }
      pos += 1 + FeedbackVertexSize;
    } else if (token == fbLine || token == fbLineReset) {
      if (!has(pos, 2 * FeedbackVertexSize)) break;
      if (HitFeedbackSegment(View, data, P, X, Y) && rank(P)) R.Name = current;
      pos += 1 + 2 * FeedbackVertexSize;
    } else if (token == fbPolygon) {
      if (!has(pos, 1)) break;
      const float nv = data[0];
      // Checked before any vertex is read: a count of 1e6 needs 12 million values and ends parsing
      // here if they are not there.
      if (nv < 0 || nv != std::floor(nv) || !has(pos + 1, int64_t(nv) * FeedbackVertexSize)) break;
      const int32_t n = int32_t(nv);
      if (HitFeedbackPolygon(View, n, data + 1, X, Y, P) && rank(P)) R.Name = current;
      pos += 2 + int64_t(n) * FeedbackVertexSize;
    } else if (token == fbBitmap) {
      if (!has(pos, FeedbackVertexSize)) break;
      pos += 1 + FeedbackVertexSize;
    } else {
      R.Error = "Unknown TOKEN " + std::to_string(token);
      break;
    }
  }
  return R;
}
