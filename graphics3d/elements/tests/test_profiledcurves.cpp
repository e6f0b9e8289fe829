#include "graphics3d/elements/GraphicElement.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ElementMath;

namespace {

TCustomContinuum* Curve(TContinuumList& L, const std::string& Text) {
  auto* c = L.AddNew();
  EXPECT_TRUE(c->LoadFromString(Text));
  return c;
}

struct TMass {
  long double m = 0;
  TVector3 c{};
  TMatrix3 J{};
  TMassStatus s{};
};

TMass MassOf(const TGraphicElement& E) {
  TMass r;
  r.s = E.GetMassProperties(r.m, r.c, r.J);
  return r;
}

// A plane-profile body along a straight axis of length Len.
void Straight(TGraphicElement& E, double Len) {
  E.SetKind(gekProfiled);
  auto* p = E.ParamsAs<IprfRec>();
  p->proftype = 1;
  p->axistype = 0;
  p->ascalex = Len;
  p->nptaxis = 2;
  p->nptprof = 0;
  E.Density = 1;
}

}  // namespace

TEST(ProfiledCurves, RectangleEitherWayGivesOutwardNormalsAndExactPrism) {
  for (const char* text : {"0 0\n2 0\n2 1\n0 1\n0 0", "0 0\n0 1\n2 1\n2 0\n0 0"}) {
    TGraphicElement E;
    Straight(E, 3);
    Curve(*E.ParamsAs<IprfRec>()->Profiles, text);
    E.BuildMesh();
    const auto& M = *E.Mesh;
    // Corners are emitted twice: 8 points per ring, no face across a corner.
    ASSERT_EQ(M.VertexCount(), 16) << text;
    EXPECT_EQ(M.FaceCount(), 4 + 1 + 2) << text;  // four sides, the closing face, two lids
    // Profile (x, y) lies at (axis, x, y); the prism's centre is (0, 1, 0.5).
    const TVector3 centre = V(0, 1, 0.5);
    for (int32_t k = 1; k <= M.VertexCount(); ++k) {
      const TVector3 out = Sub(M.Vertex(k), centre);
      const TVector3& n = M.Normals[size_t(k - 1)];
      EXPECT_NEAR(Length(n), 1, 1e-12);
      EXPECT_GT(Dot(n, out), 0) << text << " vertex " << k;
      EXPECT_NEAR(n[0], 0, 1e-12);
      // Each copy of a corner takes the normal of its own side.
      EXPECT_NEAR(std::fabs(n[1]) + std::fabs(n[2]), 1, 1e-9) << text << " vertex " << k;
    }
    const TMass r = MassOf(E);
    ASSERT_EQ(r.s, TMassStatus::Added) << text;
    EXPECT_NEAR(double(r.m), 2 * 1 * 3, 1e-12) << text;
    EXPECT_NEAR(r.c[1], 6 * 1, 1e-12);
    EXPECT_NEAR(r.c[2], 6 * 0.5, 1e-12);
  }
}

TEST(ProfiledCurves, ProfileWithHoleAndFlatFigure) {
  TGraphicElement E;
  Straight(E, 2);
  auto& L = *E.ParamsAs<IprfRec>()->Profiles;
  Curve(L, "0 0\n4 0\n4 4\n0 4\n0 0");
  Curve(L, "1 1\n3 1\n3 3\n1 3\n1 1");
  E.BuildMesh();
  const TMass r = MassOf(E);
  ASSERT_EQ(r.s, TMassStatus::Added);
  EXPECT_NEAR(double(r.m), (16 - 4) * 2, 1e-12);
  const auto& lid = E.Mesh->Faces[E.Mesh->Faces.size() - 2];
  ASSERT_TRUE(lid.Multi());
  EXPECT_EQ(lid.IndexCount(), 2);  // both contours in one lid
  // A flat figure: one ring per contour and only the start lid.
  E.ParamsAs<IprfRec>()->ascalex = 0;
  E.ParamsAs<IprfRec>()->nptaxis = 10;
  E.BuildMesh();
  EXPECT_EQ(E.Mesh->VertexCount(), 16);
  ASSERT_EQ(E.Mesh->FaceCount(), 1);
  EXPECT_TRUE(E.Mesh->Faces[0].Multi());
  E.SolidType = 1;
  E.SurfaceWidth = 1000;
  EXPECT_NEAR(double(MassOf(E).m), 12, 1e-12);  // the shell of the figure is its area
}

TEST(ProfiledCurves, RegularProfilesLoftLinearlyFromOneToTheNext) {
  TGraphicElement E;
  E.SetKind(gekProfiled);
  auto* p = E.ParamsAs<IprfRec>();
  p->proftype = 2;
  p->ascalex = 4;  // axis from -2 to 2
  p->nptprof = 0;
  E.Density = 1;
  // Squares of side 2, 1 and 2 at positions 0, 1, 2: two frusta. The
  // squares are drawn counter-clockwise: the body still comes out positive.
  Curve(*p->Profiles, "continuum param=0\n-1 -1\n1 -1\n1 1\n-1 1\n-1 -1");
  Curve(*p->Profiles, "continuum param=1\n-0.5 -0.5\n0.5 -0.5\n0.5 0.5\n-0.5 0.5\n-0.5 -0.5");
  Curve(*p->Profiles, "continuum param=2\n-1 -1\n1 -1\n1 1\n-1 1\n-1 -1");
  E.BuildMesh();
  const auto& M = *E.Mesh;
  // One station per profile, the inner one twice: 4 rings.
  ASSERT_EQ(M.VertexCount() % 4, 0);
  const int32_t J = M.VertexCount() / 4;
  EXPECT_NEAR(M.Vertex(1)[0], -2, 1e-12);
  EXPECT_NEAR(M.Vertex(J + 1)[0], 0, 1e-12);
  EXPECT_NEAR(M.Vertex(2 * J + 1)[0], 0, 1e-12);
  EXPECT_NEAR(M.Vertex(3 * J + 1)[0], 2, 1e-12);
  // Frustum of height 2 between areas 4 and 1: h/3 (A1 + A2 + sqrt(A1 A2)).
  const TMass r = MassOf(E);
  ASSERT_EQ(r.s, TMassStatus::Added);
  EXPECT_NEAR(double(r.m), 2 * 2.0 / 3 * (4 + 1 + 2), 1e-9);
}

TEST(ProfiledCurves, UserAxisCurveAndSectionProfile) {
  TGraphicElement E;
  E.SetKind(gekProfiled);
  auto* p = E.ParamsAs<IprfRec>();
  p->proftype = 1;
  p->axistype = 2;
  p->nptaxis = 0;
  E.Density = 1;
  Curve(*p->Profiles, "-1 -1\n1 -1\n1 1\n-1 1\n-1 -1");
  ASSERT_TRUE(p->AxisCurve->LoadFromString("0 0\n3 0\n3 2"));  // an L-shaped axis in x-z
  E.BuildMesh();
  const TMass r = MassOf(E);
  ASSERT_EQ(r.s, TMassStatus::Added);
  EXPECT_GT(r.m, 0);
  // The axis runs through (3, 0, 0) and ends at (3, 0, 2).
  TVector3 mn{1e300, 1e300, 1e300}, mx{-1e300, -1e300, -1e300};
  E.ExpandBounds(mn, mx);
  // The first profile stands in the plane x = 0, the last in z = 2 around x = 3.
  EXPECT_NEAR(mn[0], 0, 1e-9);
  EXPECT_NEAR(mx[0], 4, 1e-9);
  EXPECT_NEAR(mn[2], -1, 1e-9);
  EXPECT_NEAR(mx[2], 2, 1e-9);
  EXPECT_FALSE(E.HasSectionProfile());
  p->axistype = 0;
  EXPECT_TRUE(E.HasSectionProfile());
  std::unique_ptr<TCustomContinuum> sec(E.GetSectionProfile());
  ASSERT_TRUE(sec);
  EXPECT_EQ(sec->Count(), 5);
  p->pscalex = 2;
  EXPECT_FALSE(E.HasSectionProfile());
  EXPECT_EQ(E.GetSectionProfile(), nullptr);

  TGraphicElement B;
  B.SetKind(gekBar);
  B.ParamsAs<IBarRec>()->abc = {"2", "4", "1"};
  std::unique_ptr<TCustomContinuum> box(B.GetSectionProfile());
  ASSERT_TRUE(box);
  ASSERT_EQ(box->Count(), 4);
  EXPECT_EQ(box->GetCurve(1)->X(), -1);
  EXPECT_EQ(box->GetCurve(1)->Y(), 2);
}

TEST(ProfiledCurves, CurvesTravelInTheTextAndCopies) {
  TGraphicElement E;
  E.SetKind(gekProfiled);
  auto* p = E.ParamsAs<IprfRec>();
  p->proftype = 1;
  p->axistype = 2;
  Curve(*p->Profiles, "0 0\n1 0\n1 1\n0 0");
  Curve(*p->Profiles, "continuum closed\n0.2 0.2\n0.5 0.2\n0.5 0.5");
  ASSERT_TRUE(p->AxisCurve->LoadFromString("0 0\n1 0\t\tS2\n2 1"));
  std::vector<std::string> text;
  E.SaveText(text);
  // Read back through the key handler, as the object reader hands the braced values on.
  TGraphicElement R;
  R.SetKind(gekProfiled);
  for (const auto& item : text) {
    const size_t b = item.find("={");
    if (b == std::string::npos) continue;
    const std::string key = item.substr(0, b);
    const std::string body = item.substr(b + 2, item.rfind("};") - b - 2);
    ASSERT_EQ(R.ReadElementKey(key, body, nullptr), 0) << key;
  }
  std::vector<std::string> again;
  R.ParamsAs<IprfRec>()->proftype = 1;
  R.ParamsAs<IprfRec>()->axistype = 2;
  R.SaveText(again);
  EXPECT_EQ(again, text);
  EXPECT_EQ(R.ParamsAs<IprfRec>()->Profiles->Count(), 2);
  EXPECT_TRUE(R.ParamsAs<IprfRec>()->Profiles->GetContinuum(1)->Closed());
  // A copy owns its own curves.
  TGraphicElement C;
  C.ElAssign(&E, false);
  p->Profiles->Clear();
  EXPECT_EQ(C.ParamsAs<IprfRec>()->Profiles->Count(), 2);
  EXPECT_EQ(C.ParamsAs<IprfRec>()->AxisCurve->Count(), 3);
}
