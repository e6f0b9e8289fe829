#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "foundation/LangTable.h"
#include "graphs/curves/tests/CurveTestUtil.h"

namespace {

constexpr double kPiSeg = std::numbers::pi;

struct Pt {
  double x = 0, y = 0;
};

Pt At(TCurve* s, int order, double t) {
  Pt p;
  s->GetPoint(order, p.x, p.y, t);
  return p;
}

#define EXPECT_PT(p, ex, ey, tol)   \
  do {                              \
    Pt _p = (p);                    \
    EXPECT_NEAR(_p.x, (ex), (tol)); \
    EXPECT_NEAR(_p.y, (ey), (tol)); \
  } while (0)

TEST(CurveKinds, RegistryCodesAndNames) {
  ASSERT_TRUE(LoadStringTableFrom(std::string(VX_SOURCE_ROOT) + "/lang/vx.rsc"));
  // The names are the table's texts of the kinds: line, parametric spline,
  // B-spline, arc, spline y(x).
  EXPECT_EQ(CurveKindNames(),
            (std::vector<std::string>{LoadString(529), LoadString(530), LoadString(531),
                                      LoadString(532), LoadString(533)}));
  for (int32_t Id = 529; Id <= 533; ++Id) EXPECT_FALSE(LoadString(Id).empty()) << Id;
  const char* codes[] = {"L", "S2", "B", "C", "S"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(CurveKinds()[i]->Code, std::string(codes[i]));
    EXPECT_EQ(CurveKindIndex(CurveClassByCode(codes[i])), i);
    std::unique_ptr<TCurve> n(CurveKinds()[i]->Create(1, 2));
    EXPECT_EQ(n->GetKindCode(), codes[i]);
  }
  EXPECT_EQ(CurveClassByCode("s2"), S2());
  EXPECT_EQ(CurveClassByCode("X"), nullptr);
  EXPECT_EQ(CurveKindIndex(&TCurve::BareClass), -1);
}

TEST(CurveLine, EvaluationFunctionAndNearestPoint) {
  TCustomContinuum c;
  Fill(c, {{0, 0}, {3, 4}});
  TCurve* s = c.GetCurve(1);
  EXPECT_PT(At(s, 0, 2.5), 1.5, 2, 1e-15);
  EXPECT_EQ(s->T0, 0);
  EXPECT_EQ(s->T1, 5);
  EXPECT_PT(At(s, 1, 2.5), 0.6, 0.8, 1e-15);
  EXPECT_PT(At(s, 2, 2.5), 0, 0, 0);
  EXPECT_DOUBLE_EQ(s->FunctionValue(0, 1.5), 2);
  EXPECT_DOUBLE_EQ(s->FunctionValue(1, 1.5), 4.0 / 3);
  // A free node evaluates nothing.
  TLine free(1, 1);
  double x, y;
  EXPECT_FALSE(free.GetPoint(0, x, y, 0));

  TCustomContinuum v;
  Fill(v, {{1, 0}, {1, 2}});
  EXPECT_EQ(v.GetCurve(1)->FunctionValue(0, 7), 1);
  EXPECT_EQ(v.GetCurve(1)->FunctionValue(1, 7), 0);

  TCustomContinuum h;
  Fill(h, {{0, 0}, {10, 0}});
  double px, py, t;
  ASSERT_TRUE(h.GetCurve(1)->NearestPoint(0, 5, px, py, t));
  EXPECT_EQ(px, 0);
  EXPECT_EQ(py, 0);
  EXPECT_EQ(t, h.GetCurve(1)->T0);
  ASSERT_TRUE(h.GetCurve(1)->NearestPoint(4, -2, px, py, t));
  EXPECT_NEAR(px, 4, 1e-15);
  EXPECT_NEAR(t, 4, 1e-15);
  EXPECT_FALSE(h.GetCurve(1)->NearestPoint(-1, 5, px, py, t));
}

TEST(CurveLine, TangentSharedAtTheJoint) {
  // A line followed by a B-spline run whose parameter restarts at 0.
  TCustomContinuum c;
  Fill(c, {{-1, 0}, {0, 0}, {1, 1, B()}, {2, 0, B()}, {3, 1, B()}, {4, 0, B()}});
  c.Update();
  Pt b = At(c.GetCurve(2), 1, 0);
  EXPECT_PT(b, 1, 1, 1e-15);  // P1 - P0 of the first B-spline segment
  EXPECT_PT(At(c.GetCurve(1), 1, 1), 1, 0.5, 1e-15);
  EXPECT_PT(At(c.GetCurve(1), 1, 0.5), 1, 0, 1e-15);
  // A line before the last segment keeps its own tangent at its end.
  EXPECT_PT(At(c.GetCurve(1), 0, 1), 0, 0, 1e-15);
}

TEST(CurveLine, SamplesReuseThePointList) {
  TCustomContinuum c;
  Fill(c, {{0, 0}, {4, 0}, {4, 2}});
  TPointList list;
  int32_t count = 0;
  ASSERT_TRUE(c.GetCurve(1)->AppendSamples(list, count, 1));
  ASSERT_EQ(count, 3);
  EXPECT_EQ(list[0]->X(), 0);
  EXPECT_EQ(list[1]->X(), 2);
  EXPECT_EQ(list[2]->X(), 4);
  // The list is lengthened and reused; a last point lying on the segment's
  // own node is overwritten.
  ASSERT_TRUE(c.GetCurve(2)->AppendSamples(list, count, 1));
  EXPECT_EQ(count, 6);
  EXPECT_EQ(list[4]->Y(), 1);
  EXPECT_EQ(list[5]->Y(), 2);
  count = 6;
  ASSERT_TRUE(c.GetCurve(2)->AppendSamples(list, count, 1));
  EXPECT_EQ(count, 8);
  EXPECT_EQ(list.size(), 8u);
}

TEST(CurveSpline1, NaturalEndsAndLineTangent) {
  TCustomContinuum c;
  Fill(c, {{0, 0, S1()}, {1, 1, S1()}, {2, 0, S1()}});
  TCurve* s1 = c.GetCurve(1);
  TCurve* s2 = c.GetCurve(2);
  EXPECT_NEAR(At(s1, 2, 0).y, 0, 1e-14);
  EXPECT_NEAR(At(s2, 2, 2).y, 0, 1e-14);
  EXPECT_NEAR(s1->FunctionValue(0, 1), 1, 1e-14);
  EXPECT_NEAR(s2->FunctionValue(0, 2), 0, 1e-14);
  EXPECT_EQ(s1->T0, 0);
  EXPECT_EQ(s2->T1, 2);
  // Symmetric natural spline through the three points: y = 1.5x - 0.5x^3 on [0, 1].
  EXPECT_NEAR(s1->FunctionValue(0, 0.5), 0.75 - 0.0625, 1e-14);

  TCustomContinuum d;
  Fill(d, {{-1, -1}, {0, 0}, {1, 1, S1()}, {2, 0, S1()}});
  EXPECT_NEAR(d.GetCurve(2)->FunctionValue(1, 0), 1, 1e-14);
  EXPECT_NEAR(d.GetCurve(3)->FunctionValue(0, 2), 0, 1e-14);
}

TEST(CurveSpline2, ChordLengthRunThroughNodes) {
  TCustomContinuum c;
  Fill(c, {{0, 0, S2()}, {1, 1, S2()}, {2, 0, S2()}});
  c.Update();
  TCurve* a = c.GetCurve(1);
  TCurve* b = c.GetCurve(2);
  const double r2 = std::sqrt(2.0);
  EXPECT_NEAR(a->T0, 0, 1e-15);
  EXPECT_NEAR(a->T1, r2, 1e-15);
  EXPECT_NEAR(b->T0, r2, 1e-15);
  EXPECT_NEAR(b->T1, 2 * r2, 1e-15);
  EXPECT_PT(At(a, 0, 0), 0, 0, 1e-14);
  EXPECT_PT(At(a, 0, r2), 1, 1, 1e-14);
  EXPECT_PT(At(b, 0, r2), 1, 1, 1e-14);
  EXPECT_PT(At(b, 0, 2 * r2), 2, 0, 1e-14);
  EXPECT_PT(At(a, 2, 0), 0, 0, 1e-14);
  EXPECT_PT(At(b, 2, 2 * r2), 0, 0, 1e-14);
  // Read as y(x): the value at a node and the symmetric slope 0 at the top.
  EXPECT_NEAR(b->FunctionValue(0, 2), 0, 1e-9);
  EXPECT_NEAR(a->FunctionValue(1, 1), 0, 1e-9);
  // Nearest point of a point above the top node is the top node.
  double px, py, t;
  ASSERT_TRUE(a->NearestPoint(1, 3, px, py, t));
  EXPECT_NEAR(px, 1, 1e-9);
  EXPECT_NEAR(py, 1, 1e-9);
  EXPECT_NEAR(t, r2, 1e-9);
}

TEST(CurveSpline2, TangentFromSmoothLineBefore) {
  TCustomContinuum c;
  Fill(c, {{-2, 0}, {0, 0}, {1, 1, S2()}, {2, 0, S2()}});
  c.Update();
  Pt d = At(c.GetCurve(2), 1, c.GetCurve(2)->T0);
  EXPECT_NEAR(d.y, 0, 1e-14);
  EXPECT_NEAR(d.x, 1, 1e-14);
  EXPECT_NEAR(c.GetCurve(2)->T0, 2, 1e-15);  // the run continues the line's parameter
}

TEST(CurveSpline2, ClosedContourAndLineAfter) {
  // The whole closed run: both ends take the chord across the closing node.
  TCustomContinuum c;
  Fill(c, {{0, 0, S2()}, {4, 0, S2()}, {4, 3, S2()}, {0, 0, S2()}}, true);
  c.Update();
  TCurve* first = c.GetCurve(1);
  TCurve* last = c.GetCurve(3);
  EXPECT_PT(At(first, 1, first->T0), 0, -1, 1e-14);
  EXPECT_PT(At(last, 1, last->T1), 0, -1, 1e-14);
  EXPECT_NEAR(c.ParamLength(), 12, 1e-12);  // cumulative chords 4 + 3 + 5

  // A run followed by a smooth line: tangent to the line, and the line's
  // range starts where the run ends.
  TCustomContinuum d;
  Fill(d, {{0, 0}, {1, 1, S2()}, {2, 0, S2()}, {3, 0}});
  d.Update();
  TCurve* r = d.GetCurve(2);
  Pt t = At(r, 1, r->T1);
  EXPECT_NEAR(t.x, 1, 1e-14);
  EXPECT_NEAR(t.y, 0, 1e-14);
  EXPECT_NEAR(d.GetCurve(3)->T0, r->T1, 1e-15);
  EXPECT_NEAR(d.ParamLength(), 2 * std::sqrt(2.0) + 1, 1e-14);
}

TEST(CurveBSpline, FourNodesAndThreeNodes) {
  TCustomContinuum c;
  Fill(c, {{0, 0, B()}, {1, 2, B()}, {3, 2, B()}, {4, 0, B()}});
  c.Update();
  TCurve* first = c.GetCurve(1);
  TCurve* last = c.GetCurve(3);
  EXPECT_EQ(first->T0, 0);
  EXPECT_EQ(first->T1, 1);
  EXPECT_PT(At(first, 0, 0), 0, 0, 1e-15);
  EXPECT_PT(At(last, 0, 1), 4, 0, 1e-15);
  Pt j = At(first, 0, 1);  // not the inner node: (P0 + 4 P1 + P2) / 6
  EXPECT_NEAR(j.x, 7.0 / 6, 1e-15);
  EXPECT_NEAR(j.y, 10.0 / 6, 1e-15);
  EXPECT_PT(At(c.GetCurve(2), 0, 0), 7.0 / 6, 10.0 / 6, 1e-15);

  TCustomContinuum t;
  Fill(t, {{0, 0, B()}, {1, 3, B()}, {2, 0, B()}});
  TCurve* a = t.GetCurve(1);
  TCurve* b = t.GetCurve(2);
  EXPECT_PT(At(a, 0, 0), 0, 0, 1e-15);
  EXPECT_PT(At(b, 0, 1), 2, 0, 1e-15);
  EXPECT_PT(At(a, 0, 1), 1, 2, 1e-15);
  for (int order = 0; order <= 2; ++order) {
    Pt l = At(a, order, 1), r = At(b, order, 0);
    EXPECT_NEAR(l.x, r.x, 1e-14) << order;
    EXPECT_NEAR(l.y, r.y, 1e-14) << order;
  }
}

TEST(CurveBSpline, ThreeNodesBetweenLinesFollowTheirDirections) {
  // Smooth lines on both sides: the run leaves along the line before and
  // arrives along the line after.
  TCustomContinuum c;
  Fill(c, {{-1, 0}, {0, 0}, {1, 1, B()}, {2, 0, B()}, {2, -1}});
  Pt s = At(c.GetCurve(2), 1, 0);
  Pt e = At(c.GetCurve(3), 1, 1);
  EXPECT_NEAR(s.y, 0, 1e-14);
  EXPECT_GT(s.x, 0);
  EXPECT_NEAR(e.x, 0, 1e-14);
  EXPECT_LT(e.y, 0);
  EXPECT_PT(At(c.GetCurve(3), 0, 1), 2, 0, 1e-14);
  for (int order = 0; order <= 2; ++order) {
    Pt l = At(c.GetCurve(2), order, 1), r = At(c.GetCurve(3), order, 0);
    EXPECT_NEAR(l.x, r.x, 1e-14) << order;
    EXPECT_NEAR(l.y, r.y, 1e-14) << order;
  }
}

class Recorder : public TContinuumObserver {
 public:
  std::vector<std::pair<int32_t, TCurve*>> Calls;
  bool Destroyed = false;
  void ContinuumChanged(TContinuum*, int32_t Code, TCurve* Item) override {
    Calls.push_back({Code, Item});
  }
  void ContinuumDestroyed(TContinuum*) override { Destroyed = true; }
};

TEST(CurveNode, SmoothnessOfAClosedCurveAndChangeCodes) {
  Recorder r;
  {
    TContinuum c;
    Fill(c, {{0, 0}, {1, 0}, {1, 1}, {0, 0}}, true);
    c.SetInspector(&r);
    c.GetCurve(0)->SetSmooth(false);
    EXPECT_FALSE(c.GetCurve(3)->Smooth());
    ASSERT_EQ(r.Calls.size(), 2u);
    EXPECT_EQ(r.Calls[0], std::make_pair(32, c.GetCurve(0)));
    EXPECT_EQ(r.Calls[1], std::make_pair(32, c.GetCurve(3)));
    r.Calls.clear();
    c.GetCurve(1)->SetX(2);
    c.GetCurve(1)->SetY(2);
    c.GetCurve(1)->SetX(2);  // unchanged: no notice
    c.SetParam(1.5);
    c.SetClosed(false);
    ASSERT_EQ(r.Calls.size(), 4u);
    EXPECT_EQ(r.Calls[0].first, 4);
    EXPECT_EQ(r.Calls[1].first, 8);
    EXPECT_EQ(r.Calls[2].first, 2);
    EXPECT_EQ(r.Calls[3].first, 1);
    // Updates suppress the announcements.
    r.Calls.clear();
    c.BeginUpdate();
    c.GetCurve(1)->SetX(3);
    c.EndUpdate();
    EXPECT_TRUE(r.Calls.empty());
    EXPECT_TRUE(c.IsChanged());
  }
  EXPECT_TRUE(r.Destroyed);
}

TEST(CurveNode, ChangeKindInsertBeforeAndPrev) {
  TCustomContinuum c;
  Fill(c, {{0, 0}, {1, 1}, {2, 0}});
  TCurve* n1 = c.GetCurve(1);
  EXPECT_EQ(n1->Prev(), c.GetCurve(0));
  EXPECT_EQ(c.GetCurve(0)->Prev(), c.GetCurve(0));
  n1->SetSmooth(false);
  EXPECT_FALSE(n1->ChangeKind(&TCurve::BareClass));
  ASSERT_TRUE(n1->ChangeKind(S2()));  // frees n1
  TCurve* k = c.GetCurve(1);
  EXPECT_EQ(k->Class(), S2());
  EXPECT_EQ(k->X(), 1);
  EXPECT_FALSE(k->Smooth());
  EXPECT_EQ(k->Index, 1);
  EXPECT_EQ(c.Count(), 3);
  ASSERT_TRUE(c.GetCurve(2)->InsertBefore(1.5, 0.5));
  EXPECT_EQ(c.Count(), 4);
  EXPECT_EQ(c.GetCurve(2)->X(), 1.5);
  EXPECT_EQ(c.GetCurve(2)->Class(), L());
  EXPECT_EQ(c.GetCurve(3)->Index, 3);
  TLine free(0, 0);
  EXPECT_FALSE(free.InsertBefore(1, 1));
  EXPECT_FALSE(free.ChangeKind(S2()));
  // Deleting a node directly takes it out of its continuum.
  delete c.GetCurve(3);
  EXPECT_EQ(c.Count(), 3);
}

// ---------------------------------------------------------------------------
// Arcs

TEST(CurveArc, FullCircleOfTwoNodes) {
  TCustomContinuum c;
  Fill(c, {{0, 0}, {1, 0, C()}});
  auto* a = static_cast<TCircle*>(c.GetCurve(1));
  EXPECT_PT(At(a, 0, kPiSeg / 2), 0, 1, 1e-15);
  EXPECT_TRUE(c.Closed());
  EXPECT_EQ(a->R, 1);
  EXPECT_FALSE(a->Clockwise);
  EXPECT_NEAR(a->T1, 2 * kPiSeg, 1e-15);
  EXPECT_PT(At(a, 1, 0), 0, 1, 1e-15);
  EXPECT_PT(At(a, 2, 0), -1, 0, 1e-15);
  EXPECT_PT(At(a, 4, 0), 1, 0, 1e-15);  // the fourth derivative repeats the cycle
  EXPECT_EQ(a->SampleCount(1), 5);
  EXPECT_EQ(a->SampleCount(10), 10);
  EXPECT_EQ(a->SampleCount(1e6), 1000);
  EXPECT_NEAR(a->FunctionValue(0, 0.5), -std::sqrt(0.75), 1e-15);
  EXPECT_EQ(a->FunctionValue(0, 2), 0);
  EXPECT_NEAR(a->FunctionValue(1, 0.5), 0.5 / std::sqrt(0.75), 1e-15);
  // Nearest point on a full circle lies on the ray from the centre.
  double px, py, t;
  ASSERT_TRUE(a->NearestPoint(0, -3, px, py, t));
  EXPECT_NEAR(px, 0, 1e-15);
  EXPECT_NEAR(py, -1, 1e-15);
  EXPECT_NEAR(t, 1.5 * kPiSeg, 1e-15);
  EXPECT_FALSE(c.IsClockwise());
  EXPECT_TRUE(c.HasInterior());
}

TEST(CurveArc, MovingTheCentreOfAFullCircle) {
  TCustomContinuum c;
  Fill(c, {{0, 0, C()}, {1, 0, C()}});
  c.GetCurve(0)->SetXY(1, 1);
  EXPECT_EQ(c.GetCurve(1)->X(), 2);
  EXPECT_EQ(c.GetCurve(1)->Y(), 1);
  c.Update();
  EXPECT_EQ(static_cast<TCircle*>(c.GetCurve(1))->R, 1);

  TCustomContinuum d;
  Fill(d, {{0, 0}, {1, 0, C()}});
  d.GetCurve(0)->SetXY(1, 1);
  EXPECT_EQ(d.GetCurve(1)->X(), 1);
  EXPECT_EQ(d.GetCurve(1)->Y(), 0);
  d.ParamLength();
  EXPECT_EQ(static_cast<TCircle*>(d.GetCurve(1))->R, 1);  // |(1,0) - (1,1)|
  // Inserting into a full circle opens it.
  ASSERT_TRUE(d.GetCurve(1)->InsertBefore(2, 2));
  EXPECT_FALSE(d.Closed());
}

TEST(CurveArc, ThroughThreeNodes) {
  TCustomContinuum c;
  Fill(c, {{0, 0}, {1, 1, C()}, {2, 0, C()}});
  c.Update();
  auto* a = static_cast<TCircle*>(c.GetCurve(1));
  auto* b = static_cast<TCircle*>(c.GetCurve(2));
  EXPECT_NEAR((double)a->Xc, 1, 1e-15);
  EXPECT_NEAR((double)a->Yc, 0, 1e-15);
  EXPECT_NEAR((double)a->R, 1, 1e-15);
  EXPECT_TRUE(a->Clockwise);
  EXPECT_TRUE(b->Clockwise);
  EXPECT_NEAR((double)b->Xc, 1, 1e-15);
  EXPECT_NEAR(a->T1 - a->T0, kPiSeg / 2, 1e-15);
  EXPECT_NEAR(b->T0, a->T1, 1e-15);  // ranges follow one another
  EXPECT_NEAR(c.ParamLength(), kPiSeg, 1e-15);
  EXPECT_PT(At(a, 0, a->T0 + kPiSeg / 4), 1 - std::sqrt(0.5), std::sqrt(0.5), 1e-15);
  EXPECT_NEAR(a->FunctionValue(0, 1), 1, 1e-15);  // clockwise: the upper half
  // Nearest point: the opposite direction is tried when the point lies inside.
  double px, py, t;
  ASSERT_TRUE(a->NearestPoint(0.5, 0.5, px, py, t));
  EXPECT_NEAR(px, 1 - std::sqrt(0.5), 1e-15);
  EXPECT_NEAR(py, std::sqrt(0.5), 1e-15);
  EXPECT_FALSE(a->NearestPoint(2, 1, px, py, t));  // neither direction lies on the arc
}

TEST(CurveArc, TangentToLineBeforeAndFillet) {
  TCustomContinuum c;
  Fill(c, {{0, 0}, {5, 0}, {6, 1, C()}});
  auto* a = static_cast<TCircle*>(c.GetCurve(2));
  c.ParamLength();
  EXPECT_NEAR((double)a->Xc, 5, 1e-15);
  EXPECT_NEAR((double)a->Yc, 1, 1e-15);
  EXPECT_FALSE(a->Clockwise);
  EXPECT_NEAR(a->T0, 5, 1e-15);
  EXPECT_NEAR(a->T1, 5 + kPiSeg / 2, 1e-15);

  for (double endY : {1.0, 2.0}) {
    TCustomContinuum f;
    Fill(f, {{0, 0}, {2, 0}, {3, endY, C()}, {3, 3}});
    f.ParamLength();
    auto* arc = static_cast<TCircle*>(f.GetCurve(2));
    EXPECT_NEAR((double)arc->Xc, 2, 1e-15) << endY;
    EXPECT_NEAR((double)arc->Yc, 1, 1e-15);
    EXPECT_NEAR((double)arc->R, 1, 1e-15);
    EXPECT_FALSE(arc->Clockwise);
    EXPECT_NEAR(arc->X(), 3, 1e-15);
    EXPECT_NEAR(arc->Y(), 1, 1e-15);
    EXPECT_NEAR(arc->T1 - arc->T0, kPiSeg / 2, 1e-15);
    EXPECT_NEAR(f.ParamLength(), 2 + kPiSeg / 2 + 2, 1e-14);
  }
}

TEST(CurveArc, RunsTangentToTheLineAfter) {
  // Two arcs after a smooth line: both on the circle about (5, 1); the line
  // after ends inside that circle and shrinks onto its start.
  TCustomContinuum c;
  Fill(c, {{0, 0}, {5, 0}, {6, 1, C()}, {5, 2, C()}, {5.5, 1.5}});
  c.ParamLength();
  auto* b = static_cast<TCircle*>(c.GetCurve(3));
  EXPECT_NEAR((double)b->Xc, 5, 1e-15);
  EXPECT_NEAR((double)b->Yc, 1, 1e-15);
  EXPECT_FALSE(b->Clockwise);
  EXPECT_EQ(c.GetCurve(4)->X(), 5);
  EXPECT_EQ(c.GetCurve(4)->Y(), 2);

  // An arc before a smooth line only: tangent to it at its end node; the
  // line (1, 2) -> (3, 2) leaves the arc from (0, 0) to (1, 2) tangentially.
  TCustomContinuum d;
  Fill(d, {{0, 0}, {1, 2, C()}, {3, 2}});
  d.ParamLength();
  auto* e = static_cast<TCircle*>(d.GetCurve(1));
  Pt tan = At(e, 1, e->T1);
  EXPECT_NEAR(tan.x, 1, 1e-14);
  EXPECT_NEAR(tan.y, 0, 1e-14);
  EXPECT_NEAR((double)e->Xc, 1, 1e-14);  // centre below the end node on x = 1
  EXPECT_NEAR((double)e->Yc, 0.75, 1e-14);
  EXPECT_NEAR((double)e->R, 1.25, 1e-14);
  EXPECT_TRUE(e->Clockwise);
}

TEST(CurveArc, LoneArcIsStraight) {
  TCustomContinuum c;
  Fill(c, {{0, 0}, {3, 4, C(), false}, {6, 0}});
  auto* a = static_cast<TCircle*>(c.GetCurve(1));
  EXPECT_PT(At(a, 0, 2.5), 1.5, 2, 1e-15);
  EXPECT_EQ(a->R, 0);
  EXPECT_NEAR(a->FunctionValue(0, 1.5), 2, 1e-15);
  EXPECT_DOUBLE_EQ(c.ParamLength(), 10);
}

}  // namespace
