/*
 * Small curves with known geometry are built with Fill and the computed parameters, points,
 * normals and divisions are compared with values worked out by hand. Nodes are placed so that
 * chords, radii and slopes come out simple, such as 3-4-5 segments or circles of radius 1. Later
 * checks in a test often reuse the curve, vectors and count left by earlier ones, so their order
 * matters. The last tests move from single continua to lists, where one division is shared between
 * several curves and ownership passes between list and caller.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "graphs/curves/tests/CurveTestUtil.h"

namespace {

constexpr double kPiContinuum = std::numbers::pi;

TEST(Continuum, PolylineParameterAndFunction) {
  TCustomContinuum c;
  Fill(c, {{0, 0}, {3, 4}, {6, 0}});
  EXPECT_EQ(c.ParamLength(), 10);
  EXPECT_EQ(c.GetCurve(1)->T1, 5);
  EXPECT_EQ(c.GetCurve(2)->T0, 5);
  EXPECT_EQ(c.GetCurve(2)->T1, 10);
  EXPECT_EQ(c.PolylineLength(), 10);
  double x, y;
  // Both segments are 5 long, so 7.5 lies halfway along the second: (3, 4) + 2.5 * (0.6, -0.8) =
  // (4.5, 2).
  c.PointAtParam(0, 7.5, x, y);
  EXPECT_DOUBLE_EQ(x, 4.5);
  EXPECT_DOUBLE_EQ(y, 2);
  // Parameters outside 0..10 extend the end segments as straight lines: -5 runs back along (0.6,
  // 0.8) to (-3, -4), and 12 goes 7 past the middle node to (7.2, -1.6).
  c.PointAtParam(0, -5, x, y);
  EXPECT_DOUBLE_EQ(x, -3);
  EXPECT_DOUBLE_EQ(y, -4);
  c.PointAtParam(0, 12, x, y);
  EXPECT_DOUBLE_EQ(x, 7.2);
  EXPECT_DOUBLE_EQ(y, -1.6);
  EXPECT_DOUBLE_EQ(c.FunctionValue(0, 4.5), 2);
  // At x = 7 the extended last segment has gone one unit past its end with slope -4/3, so the
  // value and the first derivative happen to be the same number.
  EXPECT_DOUBLE_EQ(c.FunctionValue(0, 7), -4.0 / 3);
  EXPECT_DOUBLE_EQ(c.FunctionValue(1, 7), -4.0 / 3);
  EXPECT_EQ(c.FunctionValue(2, 7), 0);
  EXPECT_DOUBLE_EQ(c.FunctionValue(0, -1), -4.0 / 3);
  EXPECT_EQ(c.Curvature(1), 0);

  std::vector<double> p;
  int32_t count = 0;
  // Asking for 0 points yields the minimum: both ends of each straight segment, which is why the
  // joint at 5 appears twice. The count passed in is raised to match.
  ASSERT_EQ(c.Discretize(count, p), 4);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(p, (std::vector<double>{0, 5, 5, 10}));

  TCustomContinuum empty;
  EXPECT_EQ(empty.FunctionValue(0, 1), 0);
  empty.PointAtParam(0, 1, x, y);
  EXPECT_EQ(x, 0);
  count = 3;
  // The vector still holds the four values from above, so this also shows that an empty curve
  // clears the old output.
  EXPECT_EQ(empty.Discretize(count, p), 0);
  EXPECT_TRUE(p.empty());
}

TEST(Continuum, DiscretizeSpreadsExtraPointsOverCurvedRuns) {
  TCustomContinuum c;
  Fill(c, {{0, 0}, {1, 0, C()}});
  std::vector<double> p;
  int32_t count = 6;
  ASSERT_EQ(c.Discretize(count, p), 6);
  // Six points on one run of length 2*pi make five equal steps, with both ends included.
  for (int i = 0; i <= 5; ++i) EXPECT_NEAR(p[i], 2 * kPiContinuum * i / 5, 1e-14) << i;

  // A corner between two arcs is emitted twice and ends one run.
  TCustomContinuum d;
  Fill(d, {{0, 0}, {1, 1, C()}, {2, 0, C(), false}, {3, 1, C()}, {4, 0, C()}});
  count = 0;
  ASSERT_EQ(d.Discretize(count, p), 4);
  EXPECT_NEAR(p[1], kPiContinuum, 1e-14);
  EXPECT_NEAR(p[2], kPiContinuum, 1e-14);
  EXPECT_NEAR(p[3], 2 * kPiContinuum, 1e-14);
  count = 8;
  // Each half circle has radius 1 and length pi. The eight points split into four per run, so the
  // step is pi / 3 and the corner value pi is still present twice.
  ASSERT_EQ(d.Discretize(count, p), 8);
  EXPECT_NEAR(p[1], kPiContinuum / 3, 1e-14);
  EXPECT_NEAR(p[2], 2 * kPiContinuum / 3, 1e-14);
  EXPECT_NEAR(p[7], 2 * kPiContinuum, 1e-14);
}

// The first node is repeated as the last one, the form a closed contour has here. Each edge is 1
// long, so the parameter runs from 0 to 4.
std::unique_ptr<TCustomContinuum> UnitSquare(bool Clockwise) {
  auto c = std::make_unique<TCustomContinuum>();
  if (Clockwise)
    Fill(*c, {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}}, true);
  else
    Fill(*c, {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, true);
  return c;
}

TEST(Continuum, OrientationNearestAndSupportPoints) {
  EXPECT_TRUE(UnitSquare(true)->IsClockwise());
  auto sq = UnitSquare(false);
  EXPECT_FALSE(sq->IsClockwise());
  EXPECT_EQ(sq->Orientation(), 1);

  double px, py, nx, ny, s;
  // The edges are passed in the order bottom, right, top, left. The top edge covers 2..3 and its
  // middle is the foot, hence s = 2.5.
  ASSERT_TRUE(sq->NearestPoint(0.5, 2, px, py, nx, ny, &s));
  EXPECT_DOUBLE_EQ(px, 0.5);
  EXPECT_DOUBLE_EQ(py, 1);
  EXPECT_DOUBLE_EQ(nx, 0);
  EXPECT_DOUBLE_EQ(ny, 1);
  EXPECT_DOUBLE_EQ(s, 2.5);
  // Beyond a corner the node wins, with the normal along the way to it.
  ASSERT_TRUE(sq->NearestPoint(2, 2, px, py, nx, ny));
  EXPECT_EQ(px, 1);
  EXPECT_EQ(py, 1);
  EXPECT_NEAR(nx, std::sqrt(0.5), 1e-15);
  EXPECT_NEAR(ny, std::sqrt(0.5), 1e-15);
  // Inside: the nearest edge, with the outward normal.
  ASSERT_TRUE(sq->NearestPoint(0.9, 0.5, px, py, nx, ny));
  EXPECT_EQ(px, 1);
  EXPECT_DOUBLE_EQ(py, 0.5);
  EXPECT_DOUBLE_EQ(nx, 1);

  // The start lies above the square and the direction points up, yet the bottom is found: the
  // contact is the first one met coming from far behind, not the first one ahead of the start. The
  // normal points against the direction.
  ASSERT_TRUE(sq->RayIntersection(0, 5, 0, 1, px, py, nx, ny));
  EXPECT_EQ(px, 0);
  EXPECT_EQ(py, 0);
  EXPECT_DOUBLE_EQ(nx, 0);
  EXPECT_DOUBLE_EQ(ny, -1);
  ASSERT_TRUE(sq->RayIntersection(5, 0.5, -1, 0, px, py, nx, ny));
  EXPECT_EQ(px, 1);
  EXPECT_DOUBLE_EQ(nx, 1);

  // An open curve is searched as if closed, and stays open.
  TCustomContinuum open;
  Fill(open, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  ASSERT_TRUE(open.RayIntersection(0.5, 5, 0, 1, px, py, nx, ny));
  EXPECT_EQ(py, 0);
  EXPECT_DOUBLE_EQ(ny, -1);
  EXPECT_FALSE(open.Closed());
  EXPECT_EQ(open.Count(), 4);
  // From the left the closing edge (0,1)-(0,0) supports.
  ASSERT_TRUE(open.RayIntersection(-5, 0.5, 1, 0, px, py, nx, ny));
  EXPECT_EQ(px, 0);
  EXPECT_DOUBLE_EQ(nx, -1);

  // A circle's support point lies where the tangent is perpendicular.
  TCustomContinuum circ;
  Fill(circ, {{0, 0}, {2, 0, C()}});
  // The x tolerance can be coarse because the circle is flat at its lowest point: with radius 2,
  // an x error of 1e-3 moves y by only about 2.5e-7, well within the 1e-6 asked for.
  ASSERT_TRUE(circ.RayIntersection(0, -10, 0, 1, px, py, nx, ny));
  EXPECT_NEAR(px, 0, 1e-3);
  EXPECT_NEAR(py, -2, 1e-6);
  EXPECT_NEAR(ny, -1, 1e-6);
}

TEST(Continuum, SplineOfYOverXFootAndSupportPoints) {
  // y = 1.5x - 0.5x^3 on [0, 1], mirrored on [1, 2]; the top is at (1, 1).
  TCustomContinuum c;
  Fill(c, {{0, 0, S1()}, {1, 1, S1()}, {2, 0, S1()}});
  double px, py, t;
  ASSERT_TRUE(c.GetCurve(1)->NearestPoint(1, 3, px, py, t));
  EXPECT_NEAR(px, 1, 1e-12);
  EXPECT_NEAR(py, 1, 1e-12);
  EXPECT_NEAR(t, 1, 1e-12);
  // The foot from (0.5, 2) lies where (P - Q) is normal to the curve.
  ASSERT_TRUE(c.GetCurve(1)->NearestPoint(0.5, 2, px, py, t));
  double slope = 1.5 - 1.5 * px * px;
  // The vector from the given point to its foot is multiplied with the tangent (1, slope); a
  // product of zero means they are perpendicular.
  EXPECT_NEAR((px - 0.5) + (py - 2) * slope, 0, 1e-5);
  // Pushing down from above meets the top node; a node is reported with the
  // vector from the start point to it.
  double nx, ny;
  ASSERT_TRUE(c.RayIntersection(1, 5, 0, -1, px, py, nx, ny));
  EXPECT_EQ(px, 1);
  EXPECT_EQ(py, 1);
  EXPECT_EQ(nx, 0);
  EXPECT_EQ(ny, -4);
  EXPECT_EQ(c.Count(), 3);
}

TEST(Continuum, ClosingAndLosingNodes) {
  TCustomContinuum c;
  Fill(c, {{0, 0}, {2, 0}, {2, 2, S2()}});
  c.CloseContour();
  EXPECT_TRUE(c.Closed());
  ASSERT_EQ(c.Count(), 4);
  // The node added by closing takes the kind of the node that was last, here S2, and after the
  // update lies on the first node.
  EXPECT_EQ(c.Last()->Class(), S2());
  c.Update();
  EXPECT_EQ(c.Last()->X(), 0);
  EXPECT_EQ(c.Last()->Y(), 0);
  c.CloseContour();  // already closed: nothing
  EXPECT_EQ(c.Count(), 4);
  // Going from four nodes to three keeps the curve closed; taking out one more, which leaves two,
  // opens it.
  c.Delete(3);
  EXPECT_TRUE(c.Closed());
  // Extract hands the node over without freeing it. It no longer refers to the continuum, and the
  // caller must delete it.
  TCurve* n = c.Extract(c.GetCurve(2));
  EXPECT_FALSE(c.Closed());
  EXPECT_EQ(n->Continuum, nullptr);
  EXPECT_EQ(n->Index, -1);
  delete n;
  EXPECT_THROW(c.GetCurve(5), EListError);
  c.Put(1, new TCircle(3, 3));  // the replaced node is freed
  EXPECT_EQ(c.GetCurve(1)->Index, 1);
  EXPECT_EQ(c.GetCurve(1)->Continuum, &c);
  c.Clear();
  EXPECT_EQ(c.Count(), 0);
  EXPECT_TRUE(c.IsChanged());
  // Exchange swaps nodes and their indexes.
  Fill(c, {{0, 0}, {1, 1}});
  // The pointer is kept to show that the node objects themselves change places, rather than their
  // coordinates being copied.
  TCurve* a = c.GetCurve(0);
  c.Exchange(0, 1);
  EXPECT_EQ(c.GetCurve(1), a);
  EXPECT_EQ(a->Index, 1);
}

TEST(Continuum, FitCurvatureOfParabolas) {
  for (double sign : {1.0, -1.0}) {
    TCustomContinuum c;
    // Counting in whole steps puts a node exactly at x = 0. The range reaches to -1 and 1 so that
    // the spline's ends, where its second derivative is 0 instead of 2, have little effect in the
    // middle.
    for (int i = -20; i <= 20; ++i) {
      double x = i * 0.05;
      c.Add(new TSpline1(x, sign * x * x));
    }
    // At x = 0 the slope is 0, so the curvature equals the second derivative, 2 or -2, and its
    // sign tells which way the curve bends.
    EXPECT_NEAR(c.FitCurvature(20, 0, 0.2), 2 * sign, 0.05) << sign;
    EXPECT_NEAR(c.Curvature(0), 2 * sign, 0.01);
  }
  TCustomContinuum line;
  Fill(line, {{-1, -1}, {1, 1}});
  EXPECT_EQ(line.FitCurvature(20, 0, 0.2), 0);
}

TEST(Continuum, DivideByChord) {
  TCustomContinuum c;
  Fill(c, {{0, 0}, {3.5, 0}});
  std::vector<double> t, x, y;
  // Chords of length 1 on a line of 3.5 give points at 0, 1, 2 and 3; the remaining 0.5 is too
  // short for another chord and gets no point.
  c.DivideByChord(t, x, y, 0, 1);
  ASSERT_EQ(t.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(t[i], i, 1e-6);
    EXPECT_NEAR(x[i], i, 1e-6);
  }
  // On a circle of radius 1 the chords are 1 apart: steps of 60 degrees.
  TCustomContinuum circ;
  Fill(circ, {{0, 0}, {1, 0, C()}});
  t.clear();
  x.clear();
  y.clear();
  circ.DivideByChord(t, x, y, 0, 1);
  // Six steps of 60 degrees end exactly at the full turn, so rounding may decide whether a seventh
  // point appears. Hence only a lower bound is checked.
  ASSERT_GE(t.size(), 6u);
  EXPECT_NEAR(t[1], kPiContinuum / 3, 1e-5);
  EXPECT_NEAR(std::hypot(x[2] - x[1], y[2] - y[1]), 1, 1e-5);
}

TEST(ContinuumList, DivisionAndCommonDivision) {
  TContinuumList list;
  Fill(*list.AddNew(), {{0, 0}, {3, 4}, {6, 0}});
  Fill(*list.AddNew(), {{0, 0}, {1, 0}, {1, 1}});
  int32_t count = 0;
  std::vector<std::vector<double>> p;
  bool irregular = true;
  // Both polylines have two segments and fit one pattern of four values, 0, 0.5, 0.5 and 1 of the
  // length: 0, 5, 5, 10 for the first and 0, 1, 1, 2 for the second.
  ASSERT_EQ(list.CommonDivision(count, p, irregular), 4);
  EXPECT_FALSE(irregular);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0][1], 5);
  EXPECT_EQ(p[0][3], 10);
  EXPECT_EQ(p[1][1], 1);
  EXPECT_EQ(p[1][3], 2);

  list.GetContinuum(1)->GetCurve(2)->ChangeKind(S2());
  // The count is input as well as output, so the 4 left by the first call must be reset or it
  // would be taken as a request.
  count = 0;
  int32_t n = list.CommonDivision(count, p, irregular);
  EXPECT_TRUE(irregular);
  // Relative values 0, 0.5 and 1 of the polyline; the spline run adds 0 and 1.
  ASSERT_EQ(n, 3);
  EXPECT_EQ(p[0][1], 5);
  EXPECT_EQ(p[0][2], 10);
  double L1 = list.GetContinuum(1)->ParamLength();
  EXPECT_NEAR(p[1][1], L1 / 2, 1e-12);
  EXPECT_NEAR(p[1][2], L1, 1e-12);

  // Extra points by turning: two equal circles share them equally.
  TContinuumList circles;
  Fill(*circles.AddNew(), {{0, 0}, {1, 0, C()}});
  Fill(*circles.AddNew(), {{5, 0}, {7, 0, C()}});
  count = 8;
  std::vector<int32_t> counts;
  circles.Discretize(count, counts, p);
  // The radii are 1 and 2, but both circles turn through the same angle, so each gets four of the
  // eight points. The second is 4*pi long and its three steps are 4*pi / 3 each.
  EXPECT_EQ(counts, (std::vector<int32_t>{4, 4}));
  EXPECT_NEAR(p[1][1], 4 * kPiContinuum / 3, 1e-12);
  EXPECT_NEAR(SegmentTurning(circles.GetContinuum(0)->GetCurve(1)), 2 * kPiContinuum * 0.98, 1e-12);
}

TEST(ContinuumList, OwnsItsContinua) {
  TContinuumList list;
  list.SetItemClass(&NewContinuum);
  TCustomContinuum* c = list.AddNew();
  EXPECT_NE(dynamic_cast<TContinuum*>(c), nullptr);
  EXPECT_EQ(list.Last(), c);
  list.AddNew();
  // Extract passes ownership to the caller, who deletes the continuum; the one still in the list
  // is left for Clear.
  EXPECT_EQ(list.Extract(c), c);
  EXPECT_EQ(list.Count(), 1);
  delete c;
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

}  // namespace
