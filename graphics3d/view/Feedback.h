#pragma once
// Reading the feedback buffer of a pick: the tokens, the hit tests of their
// primitives and the ranking of the hits by distance from a reference point.

#include "graphics3d/view/ViewGeometry.h"

#include <string>

// Feedback token values of GL.
enum : int32_t {
  fbPassThrough = 1792,
  fbPoint = 1793,
  fbLine = 1794,
  fbPolygon = 1795,
  fbBitmap = 1796,
  fbDrawPixel = 1797,
  fbCopyPixel = 1798,
  fbLineReset = 1799,
};

// A pass-through name: an index of the scene's name table (0 = nil) or the
// program-wide single point with its index.
struct TPickName {
  int32_t Index = 0;
  bool SinglePoint = false;
  int32_t PointIndex = -1;
  bool IsNil() const { return Index == 0 && !SinglePoint; }
};

// The float announcing a name: the table index itself, or for a single point
// its index + 0.5.
float PassThroughValue(const TPickName& Name);

struct TFeedbackPick {
  bool Found = false;  // a hit ranked first
  TPickName Name;      // the result (may be nil even when Found)
  TVector3 P{};        // its model point
  std::string Error;   // the message of malformed data, empty otherwise
};

// Parses Count values of Buffer; hits are tested at the pixel (X, Y) and
// ranked by their distance from Reference. A token whose data would run past
// Count ends parsing; what was picked before a bad token stays the result.
TFeedbackPick ParseFeedback(const TViewGeometry& View, const float* Buffer, int32_t Count,
                            const TVector3& Reference, double X = 5, double Y = 5);
