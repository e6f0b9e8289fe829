/*
 * Checks mass, first moments and inertia, first for single polygons through PolygonIntegrals, then
 * for whole elements through GetMassProperties. Expected values come from closed formulas or from
 * separate sums over triangles and tetrahedra. Element tests set the kind, then the parameters,
 * then call BuildMesh, because the mass is taken from the mesh. Density, SolidType and the section
 * sizes can change afterwards without a rebuild. Moments and inertia refer to the origin, not to
 * the centre of mass.
 */
#include "graphics3d/elements/GraphicElement.h"
#include "graphics3d/elements/MassProperties.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr double Pi = std::numbers::pi;

// Model of a given characteristic size; sizes are plain numbers.
class TSizedModel : public TGraphicElementModel {
 public:
  explicit TSizedModel(double S) : Size(S) {}
  double CharacteristicSize() const override { return Size; }
  long double EvaluateText(const std::string& T) const override {
    return PlainElementModel().EvaluateText(T);
  }
  std::unique_ptr<TElementFunction> Compile(const std::vector<std::string>& T,
                                            const std::vector<std::string>& V) const override {
    return PlainElementModel().Compile(T, V);
  }
  double Size;
};

// Starts at zero so that a call which adds nothing reads back as zero mass.
struct TMassResult {
  long double Mass = 0;
  TVector3 First{};
  TMatrix3 J{};
  TMassStatus Status{};
};

TMassResult Mass(const TGraphicElement& E) {
  TMassResult r;
  r.Status = E.GetMassProperties(r.Mass, r.First, r.J);
  return r;
}

// Unit cube [0,1]^3 with faces counter-clockwise seen from outside.
const TVector3 CubeV[8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                           {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
// Indices count from 1. Neighbouring faces run along their shared edge in opposite directions, as
// a closed outward surface requires.
const std::vector<std::vector<int32_t>> CubeF = {{1, 4, 3, 2}, {5, 6, 7, 8}, {1, 2, 6, 5},
                                                 {2, 3, 7, 6}, {3, 4, 8, 7}, {4, 1, 5, 8}};

TVector3 FaceNormal(const std::vector<int32_t>& f) {
  using namespace ElementMath;
  // Crosses the first two edges, so the vertex order decides the sign. Face {1,4,3,2} has edges
  // (0,1,0) and (1,0,0), which give (0,0,-1), outward for the bottom.
  return Unit(Cross(Sub(CubeV[f[1] - 1], CubeV[f[0] - 1]), Sub(CubeV[f[2] - 1], CubeV[f[1] - 1])));
}

}  // namespace

TEST(PolygonIntegrals, UnitCubeAsSolidShellAndWire) {
  struct Case {
    int dim;
    long double measure, mom, j11, j12;
  };
  // Solid: volume 1, moments 1/2, ∫(y²+z²) = 2/3, -∫xy = -1/4.
  // Shell: area 6; ∫x dS = 3; ∫y² dS = 2/3 + 1 + 2/3, so ∫(y²+z²) dS = 14/3; ∫xy dS = 3/2.
  // Wire through every face: 24 (each edge twice); ∫x = 12; ∫y² = 32/3; ∫xy = 6.
  const Case cases[] = {
      {3, 1, 0.5L, 2.0L / 3, -0.25L}, {2, 6, 3, 14.0L / 3, -1.5L}, {1, 24, 12, 64.0L / 3, -6}};
  for (const auto& c : cases) {
    long double m = 0;
    long double mom[3] = {0, 0, 0};
    long double J[3][3] = {};
    // The totals are cleared once per case and not per face, because PolygonIntegrals adds to
    // them.
    for (const auto& f : CubeF)
      PolygonIntegrals(4, CubeV, f.data(), FaceNormal(f), c.dim, &m, &mom, &J);
    EXPECT_NEAR(double(m), double(c.measure), 1e-14) << c.dim;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(double(mom[i]), double(c.mom), 1e-14) << c.dim;
    EXPECT_NEAR(double(J[0][0]), double(c.j11), 1e-14) << c.dim;
    EXPECT_NEAR(double(J[2][2]), double(c.j11), 1e-14) << c.dim;
    EXPECT_NEAR(double(J[0][1]), double(c.j12), 1e-14) << c.dim;
    EXPECT_NEAR(double(J[1][2]), double(c.j12), 1e-14) << c.dim;
    // Compared exactly: the mirrored entries must be identical, not just close.
    EXPECT_EQ(J[1][0], J[0][1]);
  }
}

TEST(PolygonIntegrals, OrientationCountSignAndDegenerateInput) {
  const TVector3 sq[4] = {{0, 0, 0}, {0, 2, 0}, {2, 2, 0}, {2, 0, 0}};  // clockwise about +z
  const TVector3 up{0, 0, 1};
  // The order runs against the normal, so the area of the 2 x 2 square comes out as -4. A negative
  // count reverses the walk and gives +4. Without an index list the points are taken in array
  // order.
  EXPECT_NEAR(double(PolygonIntegrals(4, sq, nullptr, up, 2, nullptr, nullptr, nullptr)), -4,
              1e-15);
  EXPECT_NEAR(double(PolygonIntegrals(-4, sq, nullptr, up, 2, nullptr, nullptr, nullptr)), 4,
              1e-15);
  // A marker value: the three rejected calls below must return 0 and leave it as it is.
  long double m = 7;
  EXPECT_EQ(PolygonIntegrals(1, sq, nullptr, up, 2, &m, nullptr, nullptr), 0);
  EXPECT_EQ(PolygonIntegrals(4, nullptr, nullptr, up, 2, &m, nullptr, nullptr), 0);
  EXPECT_EQ(PolygonIntegrals(4, sq, nullptr, TVector3{}, 2, &m, nullptr, nullptr),
            0);  // zero normal, shell
  EXPECT_EQ(m, 7);
}

// Exact second moments of a triangle by the edge-midpoint rule (exact for quadratics).
TEST(PolygonIntegrals, ShellOfSlantedPolygonMatchesTriangleSplit) {
  using namespace ElementMath;
  // A planar pentagon on the plane x + 2y + 3z = 4.
  auto onPlane = [](double x, double y) { return V(x, y, (4 - x - 2 * y) / 3); };
  const TVector3 P[5] = {onPlane(0, 0), onPlane(2, -0.5), onPlane(3, 1), onPlane(1.5, 2.5),
                         onPlane(-0.5, 1.5)};
  const TVector3 n = Unit(V(1, 2, 3));
  long double m = 0, mom[3] = {0, 0, 0}, J[3][3] = {};
  PolygonIntegrals(5, P, nullptr, n, 2, &m, &mom, &J);

  long double area = 0, fm[3] = {0, 0, 0}, xx[3][3] = {};
  // Splits the pentagon into three triangles that share P[0]. Their areas are unsigned, so this
  // holds only because the other points turn one way around P[0] and the triangles do not overlap.
  for (int k = 1; k + 1 < 5; ++k) {
    const TVector3 &a = P[0], &b = P[k], &c = P[k + 1];
    const long double A = Length(Cross(Sub(b, a), Sub(c, a))) / 2;
    area += A;
    const TVector3 mids[3] = {Scaled(Add(a, b), 0.5), Scaled(Add(b, c), 0.5),
                              Scaled(Add(c, a), 0.5)};
    for (int i = 0; i < 3; ++i) {
      fm[i] += A * (a[i] + b[i] + c[i]) / 3;
      for (int j = 0; j < 3; ++j)
        for (const auto& q : mids) xx[i][j] += A / 3 * q[i] * q[j];
    }
  }
  EXPECT_NEAR(double(m), double(area), 1e-13);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(double(mom[i]), double(fm[i]), 1e-13);
  // A diagonal term is the sum of the second moments along the other two axes; the off-diagonal
  // terms are negated products.
  EXPECT_NEAR(double(J[0][0]), double(xx[1][1] + xx[2][2]), 1e-12);
  EXPECT_NEAR(double(J[1][1]), double(xx[2][2] + xx[0][0]), 1e-12);
  EXPECT_NEAR(double(J[2][2]), double(xx[0][0] + xx[1][1]), 1e-12);
  EXPECT_NEAR(double(J[0][1]), double(-xx[0][1]), 1e-12);
  EXPECT_NEAR(double(J[1][2]), double(-xx[1][2]), 1e-12);
  EXPECT_NEAR(double(J[0][2]), double(-xx[0][2]), 1e-12);
}

class BarMass : public ::testing::Test {
 protected:
  // Declared before E, which takes its address, so that it is constructed first and destroyed
  // last.
  TSizedModel model{2.0};
  TGraphicElement E{&model};
  // These must match the texts assigned to abc in SetUp, since the expected values are computed
  // from them.
  const double a = 0.6, b = 0.4, c = 1.2, rho = 7800;
  void SetUp() override {
    E.SetKind(gekBar);
    auto* p = E.ParamsAs<IBarRec>();
    p->abc = {"0.6", "0.4", "1.2"};
    p->discret = 1;
    E.Density = rho;
    E.Shift = {"0.3", "-0.2", "0.5"};
    E.Axis = {3, 1, 0};
    E.Angle = {30, 40, 0};
    E.BuildMesh();
    ASSERT_TRUE(E.Mesh);
  }
};

TEST_F(BarMass, SolidMatchesBoxWithParallelAxisTheorem) {
  using namespace ElementMath;
  const auto r = Mass(E);
  ASSERT_EQ(r.Status, TMassStatus::Added);
  // 7800 x 0.6 x 0.4 x 1.2 = 2246.4.
  const double m = rho * a * b * c;
  EXPECT_NEAR(double(r.Mass), m, 1e-9 * m);
  // Centre: shift + R (0, 0, c/2).
  const TVector3 d = Add(V(0.3, -0.2, 0.5), MulMV(E.Rotation, V(0, 0, c / 2)));
  // First holds mass times centre, not the centre itself.
  for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(r.First[i], m * d[i], 1e-9 * m);
  // Inertia about the origin: R Ic R^T + m (|d|² I - d d^T).
  const TMatrix3 Ic{m * (b * b + c * c) / 12, 0, 0, 0, m * (a * a + c * c) / 12, 0, 0, 0,
                    m * (a * a + b * b) / 12};
  TMatrix3 Rt{};
  // Matrices are stored by rows, entry (i, j) at 3 * i + j, so swapping i and j transposes.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) Rt[size_t(3 * i + j)] = E.Rotation[size_t(3 * j + i)];
  const TMatrix3 Irot = MulMM(MulMM(E.Rotation, Ic), Rt);
  for (size_t i = 0; i < 3; ++i)
    for (size_t j = 0; j < 3; ++j) {
      const double expect = Irot[3 * i + j] + m * ((i == j ? Dot(d, d) : 0) - d[i] * d[j]);
      EXPECT_NEAR(r.J[3 * i + j], expect, 1e-9 * m) << i << j;
    }
}

TEST_F(BarMass, ShellAndWireCountEveryEdgeOnce) {
  E.SolidType = 1;
  E.SurfaceWidth = 2;  // thousandths
  auto r = Mass(E);
  // The sides total 2 x (0.24 + 0.48 + 0.72) = 2.88, and 2.88 x 0.002 x 7800 gives 44.928.
  EXPECT_NEAR(double(r.Mass), rho * 0.002 * 2 * (a * b + b * c + c * a), 1e-9);
  E.SolidType = 2;
  E.WireSection = 3;  // millionths
  r = Mass(E);
  // Twelve box edges plus the mid lines of the subdivided sides (discret 1 adds
  // a + b on an a x b side), each once although the sides are separate grids.
  EXPECT_NEAR(double(r.Mass), rho * 3e-6 * 8 * (a + b + c), 1e-12);
  // Without subdivision only the twelve box edges remain, 4 x 2.2 = 8.8 long instead of 17.6. The
  // lines come from the mesh, so it has to be rebuilt.
  E.ParamsAs<IBarRec>()->discret = 0;
  E.BuildMesh();
  r = Mass(E);
  EXPECT_NEAR(double(r.Mass), rho * 3e-6 * 4 * (a + b + c), 1e-12);
  // A type other than 0, 1 or 2 gives no mass.
  E.SolidType = 5;
  r = Mass(E);
  EXPECT_EQ(r.Mass, 0);
  // Back to solid, so that the zero mass below can only come from the density.
  E.SolidType = 0;
  E.Density = 0;
  r = Mass(E);
  EXPECT_EQ(r.Mass, 0);
}

TEST(ElementMass, FacetedCylinderIsAnExactPrism) {
  for (int n : {3, 6, 17}) {
    TGraphicElement E;
    E.SetKind(gekCylinder);
    auto* p = E.ParamsAs<ICylRec>();
    const double r = 0.5, h = 2, rho = 3;
    p->r1 = p->r2 = "0.5";
    p->h.assign(1, '2');
    p->npc = n;
    E.Density = rho;
    E.BuildMesh();
    const auto res = Mass(E);
    ASSERT_EQ(res.Status, TMassStatus::Added) << n;
    const double th = 2 * Pi / n;
    // The cross-section is the inscribed polygon, not the circle: for n = 6 it is 0.6495 against
    // 0.7854, which makes the mass 3.897.
    const double A = n * r * r * std::sin(th) / 2;
    const double Jp = n * std::pow(r, 4) * std::sin(th) * (2 + std::cos(th)) / 12;  // polar moment
    const double m = rho * A * h;
    EXPECT_NEAR(double(res.Mass), m, 1e-12 * m) << n;
    EXPECT_NEAR(res.First[2], m * h / 2, 1e-12 * m) << n;
    EXPECT_NEAR(res.First[0], 0, 1e-12 * m) << n;
    EXPECT_NEAR(res.J[8], rho * h * Jp, 1e-12 * m) << n;
    // A regular polygon has equal moments about x and y, half the polar one each. The A h³/3 term
    // arises because the base stands at z = 0.
    EXPECT_NEAR(res.J[0], rho * (h * Jp / 2 + A * h * h * h / 3), 1e-12 * m) << n;
    EXPECT_NEAR(res.J[4], res.J[0], 1e-12 * m) << n;
    EXPECT_NEAR(res.J[1], 0, 1e-12 * m) << n;
  }
}

TEST(ElementMass, ClosedTriangleMeshMatchesSignedTetrahedra) {
  using namespace ElementMath;
  TGraphicElement E;
  E.SetKind(gekAsc);
  auto* p = E.ParamsAs<IAscRec>();
  // A skewed, non-convex double pyramid: outward triangles.
  p->Vertices = {V(1.2, 0.1, 0.3),  V(0.2, 1.1, 0.2), V(-0.9, 0.3, 0.1),
                 V(0.1, -1.3, 0.4), V(0.3, 0.2, 1.5), V(0.1, 0.0, -0.2)};
  // Every edge is used once in each direction, for example 1 to 2 in the first triangle and 2 to 1
  // in the fifth, which closes the surface.
  p->Triangles = {{1, 2, 5}, {2, 3, 5}, {3, 4, 5}, {4, 1, 5},
                  {2, 1, 6}, {3, 2, 6}, {4, 3, 6}, {1, 4, 6}};
  E.Density = 2.5;
  E.Shift = {"1", "2", "-1"};
  E.BuildMesh();
  const auto r = Mass(E);
  ASSERT_EQ(r.Status, TMassStatus::Added);
  // Independent sums over tetrahedra (origin, a, b, c) of the placed vertices.
  const auto& M = *E.Mesh;
  long double vol = 0, fm[3] = {0, 0, 0}, xx[3][3] = {};
  for (const auto& t : p->Triangles) {
    const TVector3 &a = M.Vertex(t[0]), &b = M.Vertex(t[1]), &c = M.Vertex(t[2]);
    // The volume is signed, so parts of tetrahedra that lie outside the body cancel out. This
    // keeps the sum right for a non-convex body placed away from the origin.
    const long double v = Dot(a, Cross(b, c)) / 6.0L;
    vol += v;
    const TVector3* q[3] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i) {
      // The fourth corner is the origin; it adds nothing to the sum but still counts in the
      // division by 4.
      fm[i] += v * (a[i] + b[i] + c[i]) / 4;
      for (int j = 0; j < 3; ++j) {
        long double sum = 0, si = 0, sj = 0;
        for (auto* w : q) {
          sum += (*w)[i] * (*w)[j];
          si += (*w)[i];
          sj += (*w)[j];
        }
        // Exact integral of a product of two coordinates over a tetrahedron with one corner at the
        // origin.
        xx[i][j] += v / 20 * (sum + si * sj);
      }
    }
  }
  // Confirms that the triangles face outward; otherwise both volumes could agree with the wrong
  // sign.
  EXPECT_GT(vol, 0);
  const double rho = 2.5;
  EXPECT_NEAR(double(r.Mass), double(rho * vol), 1e-12);
  for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(r.First[i], double(rho * fm[i]), 1e-12);
  EXPECT_NEAR(r.J[0], double(rho * (xx[1][1] + xx[2][2])), 1e-12);
  EXPECT_NEAR(r.J[4], double(rho * (xx[0][0] + xx[2][2])), 1e-12);
  EXPECT_NEAR(r.J[8], double(rho * (xx[0][0] + xx[1][1])), 1e-12);
  EXPECT_NEAR(r.J[1], double(-rho * xx[0][1]), 1e-12);
  EXPECT_NEAR(r.J[5], double(-rho * xx[1][2]), 1e-12);
  EXPECT_NEAR(r.J[2], double(-rho * xx[0][2]), 1e-12);
}

TEST(ElementMass, SolidOnOpenSurfaceIsReportedNotIntegrated) {
  TGraphicElement E;
  E.SetKind(gekCylinder);
  auto* p = E.ParamsAs<ICylRec>();
  p->f1 = 0;
  p->f2 = 90;  // a quarter shell without ends
  E.Density = 1;
  E.BuildMesh();
  auto r = Mass(E);
  EXPECT_EQ(r.Status, TMassStatus::OpenSurface);
  EXPECT_EQ(r.Mass, 0);
  p->closing = 1;  // sector ends close it
  E.BuildMesh();
  r = Mass(E);
  EXPECT_EQ(r.Status, TMassStatus::Added);
  // The default 15 points on the open arc make 14 flat facets, so the area is 14 triangles of
  // radius 0.2, about 0.03135 against 0.03142 for the true quarter circle.
  EXPECT_NEAR(double(r.Mass), 1.0 * 0.2 * 0.2 / 2 * std::sin(Pi / 2 / 14) * 14 * 1.0, 1e-12);
}

TEST(ElementMass, EllipsoidPoleOpeningsAreTolerated) {
  TGraphicElement E;
  E.SetKind(gekEllipsoid);
  E.ParamsAs<IEldRec>()->abc = {"1", "2", "3"};
  E.ParamsAs<IEldRec>()->nm = 60;
  E.ParamsAs<IEldRec>()->nl = 40;
  E.Density = 1;
  E.BuildMesh();
  const auto r = Mass(E);
  ASSERT_EQ(r.Status, TMassStatus::Added);
  EXPECT_NEAR(double(r.Mass), 4.0 / 3 * Pi * 6, 0.01 * 4.0 / 3 * Pi * 6);
  // The mesh is inscribed in the ellipsoid, so its volume stays below the exact 8π.
  EXPECT_LT(double(r.Mass), 4.0 / 3 * Pi * 6);
}

TEST(ElementMass, WireOfOpenPolylineIsNotClosed) {
  TGraphicElement E;
  E.SetKind(gekSpring);
  auto* p = E.ParamsAs<ISprRec>();
  p->h = "1";
  p->r = "0.2";
  E.SolidType = 2;
  // WireSection is in millionths, so this is a section of 1; with density 1 the mass equals the
  // wire length.
  E.WireSection = 1e6;
  E.Density = 1;
  E.BuildMesh();
  const auto& M = *E.Mesh;
  long double len = 0;
  // Adds the segments between consecutive vertices only. A segment from the last back to the first
  // would make the element's mass larger than this sum.
  for (int32_t k = 1; k < M.VertexCount(); ++k)
    len += ElementMath::Length(ElementMath::Sub(M.Vertex(k + 1), M.Vertex(k)));
  const auto r = Mass(E);
  EXPECT_NEAR(double(r.Mass), double(len), 1e-12);
}

TEST(ElementMass, NoMeshAddsNothing) {
  TGraphicElement E;
  E.SetKind(gekBar);
  E.Density = 1;
  // BuildMesh has not been called, so there is nothing to integrate.
  const auto r = Mass(E);
  EXPECT_EQ(r.Status, TMassStatus::NoMesh);
  EXPECT_EQ(r.Mass, 0);
}
