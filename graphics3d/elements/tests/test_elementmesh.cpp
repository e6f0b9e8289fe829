#include "graphics3d/elements/GraphicElement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace ElementMath;

namespace {

constexpr double kPiMesh = std::numbers::pi;

TGraphicElement* Make(TGraphicElement& E, int32_t Kind) {
  E.SetKind(Kind);
  return &E;
}

void ExpectVec(const TVector3& a, const TVector3& b, double tol, const char* what = "") {
  for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], tol) << what << " component " << i;
}

}  // namespace

TEST(ElementMesh, EllipseSegmentCounts) {
  struct Case {
    int32_t n, storedN, vertices;
  };
  const Case cases[] = {{0, 0, 30}, {2, 2, 30}, {3, 3, 4}, {650, 50, 51}, {20, 20, 21}};
  for (const auto& c : cases) {
    TGraphicElement E;
    Make(E, gekEllipse);
    E.ParamsAs<IEllRec>()->n = c.n;
    E.BuildMesh();
    EXPECT_EQ(E.ParamsAs<IEllRec>()->n, c.storedN) << c.n;
    ASSERT_TRUE(E.Mesh);
    EXPECT_EQ(E.Mesh->VertexCount(), c.vertices) << c.n;
    ASSERT_EQ(E.Mesh->FaceCount(), 1);
    EXPECT_EQ(E.Mesh->Faces[0].IndexCount(), c.vertices);
    // The full ellipse closes on its first vertex.
    ExpectVec(E.Mesh->Vertices.front(), E.Mesh->Vertices.back(), 1e-12);
  }
}

TEST(ElementMesh, FilledEllipseArcEndsInTheCentre) {
  TGraphicElement E;
  Make(E, gekEllipse);
  auto* p = E.ParamsAs<IEllRec>();
  p->a = "2";
  p->b = "1";
  p->f2 = 90;
  E.BuildMesh();
  const auto& M = *E.Mesh;
  ASSERT_EQ(M.VertexCount(), 21);
  ExpectVec(M.Vertices[0], V(2, 0, 0), 1e-12);
  ExpectVec(M.Vertices[19], V(0, 1, 0), 1e-12);
  ExpectVec(M.Vertices[20], V(0, 0, 0), 0);
  ASSERT_EQ(M.FaceCount(), 1);
  EXPECT_EQ(M.Faces[0].Attribute, 1);
  EXPECT_EQ(M.Faces[0].IndexCount(), 21);
  ExpectVec(M.Faces[0].Normal, V(0, 0, 1), 1e-12);  // counter-clockwise about z
  ASSERT_EQ(E.SnapPoints.size(), 5u);
  ExpectVec(E.SnapPoints[1], V(2, 0, 0), 0);
}

TEST(ElementMesh, ParametricCurveAndRangeDependence) {
  // Without a compiler of expressions nothing is built; a curve made by the
  // grid builder directly shows the dependence rules.
  struct Case {
    int32_t D;
    double p1min, p1max, p2min, p2max;
    int32_t np1, np2;
    int32_t vertices, np1After, np2After;
  };
  const Case cases[] = {
      {1, 0, 1, 0, 1, 7, 15, 7, 7, 1},    // p1 only: np2 := 1
      {1, 0, 1, 0, 1, 1, 15, 10, 10, 1},  // a single point becomes 10
      {2, 0, 1, 0, 1, 7, 1, 10, 1, 10},   // p2 only
      {3, 0, 0, 0, 0, 4, 4, 4, 4, 1},     // both ranges empty: p1 only
      {3, 0, 1, 0, 1, 1, -3, 4, 2, 2},    // surface: at least two points each
      {1, 0, 1, 0, 1, -5, 3, 5, 5, 1},    // counts made non-negative
  };
  for (const auto& c : cases) {
    TElementMesh M;
    TGridParams G;
    G.p1min = c.p1min;
    G.p1max = c.p1max;
    G.p2min = c.p2min;
    G.p2max = c.p2max;
    G.np1 = c.np1;
    G.np2 = c.np2;
    BuildGridSurface(M, G, c.D, [](double p1, double p2, TVector3& r) {
      r = V(p1, p2, p1 * p2);
      return true;
    });
    EXPECT_EQ(M.VertexCount(), c.vertices) << c.D << " " << c.np1;
    EXPECT_EQ(G.np1, c.np1After);
    EXPECT_EQ(G.np2, c.np2After);
    EXPECT_EQ(M.FaceCount() > 0, G.np1 > 1 && G.np2 > 1 && c.D == 3);
  }
}

TEST(ElementMesh, GridCheckerboardLidsAndBottom) {
  TElementMesh M;
  TGridParams G;
  G.np1 = 3;
  G.np2 = 3;
  G.triangl = true;
  G.Lid1 = G.Lid2 = G.Bottom = true;
  BuildGridSurface(M, G, 3, [](double p1, double p2, TVector3& r) {
    r = V(std::cos(2 * kPiMesh * p2), std::sin(2 * kPiMesh * p2), p1);
    return true;
  });
  // 4 cells x 2 triangles, 2 lids, 2 bottom strips.
  ASSERT_EQ(M.FaceCount(), 12);
  EXPECT_EQ(M.Faces[0].Indices, (std::vector<int32_t>{1, 2, 5}));
  EXPECT_EQ(M.Faces[4].Indices,
            (std::vector<int32_t>{1, 5, 4}));  // second triangles after all first ones
  // np2 = 3 is odd: attributes 1 2 / 2 1 form a checkerboard.
  EXPECT_EQ(M.Faces[0].Attribute, 1);
  EXPECT_EQ(M.Faces[1].Attribute, 2);
  EXPECT_EQ(M.Faces[2].Attribute, 2);
  EXPECT_EQ(M.Faces[3].Attribute, 1);
  EXPECT_EQ(M.Faces[8].Indices, (std::vector<int32_t>{3, 2, 1}));
  EXPECT_EQ(M.Faces[8].Flags, mfConcave);
  EXPECT_EQ(M.Faces[9].Indices, (std::vector<int32_t>{7, 8, 9}));
  EXPECT_EQ(M.Faces[10].Indices, (std::vector<int32_t>{1, 4, 6, 3}));
  EXPECT_TRUE(M.Faces[10].NormalIndices.empty());
  EXPECT_EQ(M.Faces[0].NormalIndices, M.Faces[0].Indices);
  // Outward normal of the cylinder r(p1, p2): (dr/dp2) x (dr/dp1) points out.
  ExpectVec(M.Normals[0], V(1, 0, 0), 0.02);  // from forward differences
}

TEST(ElementMesh, BarSizesSubdivisionAndOutwardFaces) {
  TGraphicElement E;
  Make(E, gekBar);
  auto* p = E.ParamsAs<IBarRec>();
  p->abc = {"0", "0", "0"};
  E.BuildMesh();
  EXPECT_FALSE(E.Mesh);
  p->abc = {"2", "1", "3"};
  p->discret = 7;
  E.BuildMesh();
  EXPECT_EQ(p->discret, 2);
  ASSERT_TRUE(E.Mesh);
  EXPECT_EQ(E.Mesh->VertexCount(), 6 * 25);
  EXPECT_EQ(E.Mesh->FaceCount(), 6 * 16);
  // Every face normal points away from the box centre (0, 0, 1.5).
  for (const auto& f : E.Mesh->Faces) {
    ASSERT_NEAR(Length(f.Normal), 1, 1e-12);
    EXPECT_GT(Dot(f.Normal, Sub(f.Centre, V(0, 0, 1.5))), 0);
  }
  ExpectVec(E.Mesh->BoxCentre, V(0, 0, 1.5), 1e-12);
  ExpectVec(E.Mesh->BoxHalf, V(1 * 1.01, 0.5 * 1.01, 1.5 * 1.01), 1e-12);
  TVector3 mn{1e300, 1e300, 1e300}, mx{-1e300, -1e300, -1e300};
  E.ExpandBounds(mn, mx);
  ExpectVec(mn, V(-1, -0.5, 0), 1e-12);
  ExpectVec(mx, V(1, 0.5, 3), 1e-12);
}

TEST(ElementMesh, CylinderEnds) {
  struct Case {
    double f1, f2;
    uint8_t closing;
    int32_t extraFaces, extraVertices;
  };
  const Case cases[] = {
      {0, 0, 0, 2, 0}, {0, 90, 0, 0, 0}, {0, 90, 1, 4, 2}, {0, 90, 2, 3, 0}, {0, 0, 1, 2, 2}};
  for (const auto& c : cases) {
    TGraphicElement E;
    Make(E, gekCylinder);
    auto* p = E.ParamsAs<ICylRec>();
    p->f1 = c.f1;
    p->f2 = c.f2;
    p->closing = c.closing;
    p->npc = 8;
    p->npl = 3;
    E.BuildMesh();
    const bool full = c.f1 == 0 && c.f2 == 0;
    const int32_t ring = full ? 9 : 8;
    EXPECT_EQ(E.Mesh->VertexCount(), 3 * ring + c.extraVertices) << c.f2 << int(c.closing);
    EXPECT_EQ(E.Mesh->FaceCount(), 2 * (ring - 1) + c.extraFaces) << c.f2 << int(c.closing);
    EXPECT_EQ(E.SnapPoints.size(), 14u);
  }
}

TEST(ElementMesh, RotatedElementIsExpressedInObjectFrame) {
  struct TModel2 : TGraphicElementModel {
    double CharacteristicSize() const override { return 2; }
    long double EvaluateText(const std::string& T) const override {
      return PlainElementModel().EvaluateText(T);
    }
    std::unique_ptr<TElementFunction> Compile(const std::vector<std::string>&,
                                              const std::vector<std::string>&) const override {
      return nullptr;
    }
  } model;
  TGraphicElement E(&model);
  Make(E, gekCylinder);
  E.Shift = {"1", "0", "0"};
  E.Shift2 = {"0", "0", "2"};
  E.Axis = {2, 0, 0};
  E.Angle = {90, 0, 0};  // z of the element becomes x of the object
  E.BuildMesh();
  const auto& M = *E.Mesh;
  ExpectVec(E.Origin, V(3, 0, 0), 1e-12);
  ExpectVec(M.BoxOrigin, V(1.5, 0, 0), 1e-12);
  // Vertex 1 is (r1, 0, 0) of the element: object (1, 0, -r1) + R (0, 0, 2), scaled by 1/2.
  const double r1 = 0.4;  // default 0.2 * S
  ExpectVec(M.Vertices[0], Scaled(V(3, 0, -r1), 0.5), 1e-12);
  // The outward normal at that vertex, (1, 0, 0) in the element, is (0, 0, -1) now.
  ExpectVec(M.Normals[0], V(0, 0, -1), 1e-2);
  // The bottom lid faces -z of the element: -x of the object.
  const auto& lid = M.Faces[M.Faces.size() - 2];
  ExpectVec(lid.Normal, V(-1, 0, 0), 1e-12);
  TVector3 q;
  E.TransformPoint(V(0, 0, 1), q);
  ExpectVec(q, V(4, 0, 0), 1e-12);
  ExpectVec(E.SnapPoints[1], V(3 + 2 * 1, 0, 0), 1e-12);  // (0, 0, h) with h = S
}

TEST(ElementMesh, RotationFormsComposeInOppositeOrders) {
  TGraphicElement L, S;
  for (auto* E : {&L, &S}) {
    Make(*E, gekEllipse);
    E->Axis = {1, 3, 0};
    E->Angle = {90, 30, 0};
  }
  S.LongRotationForm = false;
  L.BuildMesh();
  S.BuildMesh();
  const TMatrix3 Ex = Rotation(1, kPiMesh / 2), Ez = Rotation(3, kPiMesh / 6);
  const TMatrix3 long_ = MulMM(Ex, Ez), short_ = MulMM(Ez, Ex);
  for (size_t i = 0; i < 9; ++i) {
    EXPECT_NEAR(L.Rotation[i], long_[i], 1e-15);
    EXPECT_NEAR(S.Rotation[i], short_[i], 1e-15);
  }
}

TEST(ElementMesh, PolygonFacesAndUnknownVertexNumbers) {
  TGraphicElement E;
  Make(E, gekPolygon);
  auto* p = E.ParamsAs<IPolRec>();
  for (auto xyz : {TCoorStr{"0", "0", "0"}, TCoorStr{"1", "0", "0"}, TCoorStr{"1", "1", "0"}})
    p->Vertices.push_back({xyz});
  p->Faces.push_back({1, {1, 2, 3}});
  p->Faces.push_back({0, {3, 9, 1}});  // 9 names no vertex
  E.BuildMesh();
  const auto& M = *E.Mesh;
  ASSERT_EQ(M.FaceCount(), 2);
  ExpectVec(M.Faces[0].Normal, V(0, 0, 1), 1e-15);
  ExpectVec(M.Faces[0].Centre, V(2.0 / 3, 1.0 / 3, 0), 1e-15);
  EXPECT_EQ(M.Faces[1].Indices[1], 0);
  // A polygon without faces is drawn as one polyline.
  p->Faces.clear();
  E.BuildMesh();
  ASSERT_EQ(E.Mesh->FaceCount(), 1);
  EXPECT_EQ(E.Mesh->Faces[0].Attribute, 0);
  EXPECT_EQ(E.Mesh->Faces[0].Indices, (std::vector<int32_t>{1, 2, 3}));
}

namespace {
extern "C" double TestSurface(int32_t fi, int32_t ss, double x, double y) {
  return fi + 10 * ss + x * y;
}
}  // namespace

TEST(ElementMesh, ZParametricalUsesTheBoundRoutine) {
  TGraphicElement E;
  Make(E, gekZParametrical);
  auto* p = E.ParamsAs<IZParRec>();
  p->np1 = -3;  // |np - 1| + 1
  p->np2 = 4;
  E.BuildMesh();
  EXPECT_EQ(p->np1, 5);
  // Nothing bound yet: the flat 5 x 4 grid at z = 0 over [0, 1] x [0, 1].
  {
    const auto& F = *E.Mesh;
    ASSERT_EQ(F.VertexCount(), 20);
    EXPECT_EQ(F.FaceCount(), 12);
    for (const TVector3& v : F.Vertices) EXPECT_EQ(v.z, 0.0);
    ExpectVec(F.Vertices.front(), V(0, 0, 0), 1e-15);
    ExpectVec(F.Vertices.back(), V(1, 1, 0), 1e-15);
    ASSERT_GT(F.NormalCount(), 0);
    for (const TVector3& n : F.Normals) EXPECT_NEAR(std::fabs(n.z), 1.0, 1e-12);
  }
  p->Callback = &TestSurface;
  p->FunctionIndex = 2;
  p->Subsystem = 1;
  E.BuildMesh();
  const auto& M = *E.Mesh;
  ASSERT_EQ(M.VertexCount(), 20);
  EXPECT_EQ(M.FaceCount(), 12);
  ExpectVec(M.Vertices.back(), V(1, 1, 13), 1e-15);
}

TEST(ElementMesh, AscSmoothingJoinsBelowTheAngleOnly) {
  // Two triangles folded along the edge (1, 2) by exactly 90 degrees.
  for (double smoothing : {90.0, 90.0001}) {
    TGraphicElement E;
    Make(E, gekAsc);
    auto* p = E.ParamsAs<IAscRec>();
    p->smoothing = smoothing;
    p->Vertices = {V(0, 0, 0), V(1, 0, 0), V(0.5, 1, 0), V(0.5, 0, 1)};
    p->Triangles = {{1, 2, 3}, {2, 1, 4}};
    E.BuildMesh();
    const auto& M = *E.Mesh;
    ASSERT_EQ(M.NormalCount(), 6);
    const TVector3 n1 = M.Normals[0];  // vertex 1 in triangle 1
    const TVector3 n2 = M.Normals[4];  // vertex 1 in triangle 2
    if (smoothing == 90.0) {
      ExpectVec(n1, V(0, 0, 1), 1e-12);
      EXPECT_LT(Dot(n1, n2), 0.9);
    } else {
      ExpectVec(n1, n2, 1e-12);
      ExpectVec(n1, Unit(Add(V(0, 0, 1), M.Faces[1].Normal)), 1e-12);
    }
    // Vertex 3 belongs to one triangle: its normal is the face normal.
    ExpectVec(M.Normals[2], V(0, 0, 1), 1e-12);
  }
}

TEST(ElementMesh, AscWithoutTrianglesIsAPolyline) {
  TGraphicElement E;
  Make(E, gekAsc);
  E.ParamsAs<IAscRec>()->Vertices = {V(0, 0, 0), V(1, 0, 0)};
  E.BuildMesh();
  ASSERT_EQ(E.Mesh->FaceCount(), 1);
  EXPECT_EQ(E.Mesh->Faces[0].Attribute, 0);
}

TEST(ElementMesh, SectionProfileAndFrame) {
  TGraphicElement B;
  Make(B, gekBar);
  B.ParamsAs<IBarRec>()->abc = {"1", "1", "4"};
  B.Shift = {"1", "2", "3"};
  B.BuildMesh();
  EXPECT_TRUE(B.HasSectionProfile());
  TVector3 o;
  TMatrix3 ax;
  B.GetSectionFrame(o, ax);
  ExpectVec(o, V(1, 2, 5), 1e-12);
  ExpectVec(MulMV(ax, V(1, 0, 0)), V(0, 0, 1), 1e-12);  // the section's x runs along the bar
  TGraphicElement C;
  Make(C, gekCylinder);
  C.ParamsAs<ICylRec>()->r2 = "0.3";
  EXPECT_FALSE(C.HasSectionProfile());
  C.GetSectionFrame(o, ax);
  ExpectVec(o, V(0, 0, 0), 0);
  TGraphicElement S;
  Make(S, gekSpring);
  EXPECT_FALSE(S.HasSectionProfile());
}

TEST(ElementMesh, ParametricalSurfaceCurveAndBadText) {
  TGraphicElement E;
  E.SetKind(gekParametrical);
  auto* p = E.ParamsAs<IParRec>();
  // A closed sphere of radius 2 with its poles as lids.
  p->x = "2*cos(p1)*cos(p2)";
  p->y = "2*cos(p1)*sin(p2)";
  p->z = "2*sin(p1)";
  p->p1min = -kPiMesh / 2;
  p->p1max = kPiMesh / 2;
  p->p2max = 2 * kPiMesh;
  p->np1 = 17;
  p->np2 = 33;
  E.BuildMesh();
  const auto& M = *E.Mesh;
  ASSERT_EQ(M.VertexCount(), 17 * 33);
  ASSERT_EQ(M.FaceCount(), 16 * 32);
  for (const auto& v : M.Vertices) ASSERT_NEAR(Length(v), 2, 1e-12);
  // Outward normals, so the solid comes out positive.
  E.Density = 1;
  long double m = 0;
  TVector3 c{};
  TMatrix3 J{};
  ASSERT_EQ(E.GetMassProperties(m, c, J), TMassStatus::Added);
  EXPECT_NEAR(double(m), 4.0 / 3 * kPiMesh * 8, 0.02 * 4.0 / 3 * kPiMesh * 8);
  EXPECT_LT(double(m), 4.0 / 3 * kPiMesh * 8);
  // Texts in p1 only: a curve of np1 points and one polyline face.
  p->x = "p1";
  p->y = "p1^2";
  p->z = "0";
  E.BuildMesh();
  EXPECT_EQ(p->np2, 1);
  EXPECT_EQ(E.Mesh->VertexCount(), 17);
  ASSERT_EQ(E.Mesh->FaceCount(), 1);
  EXPECT_EQ(E.Mesh->Faces[0].Attribute, 0);
  EXPECT_NEAR(E.Mesh->Vertices[16][1], kPiMesh * kPiMesh / 4, 1e-12);
  // Both ranges empty: treated as depending on p1 only.
  p->x = "p2";
  p->p1max = p->p1min;
  p->p2max = p->p2min = 0;
  p->np1 = 4;
  E.BuildMesh();
  EXPECT_EQ(E.Mesh->VertexCount(), 4);
  EXPECT_EQ(p->np2, 1);
  p->x = "1.2.3*p1";  // a malformed number does not compile
  E.BuildMesh();
  EXPECT_EQ(E.Mesh->VertexCount(), 0);
}
