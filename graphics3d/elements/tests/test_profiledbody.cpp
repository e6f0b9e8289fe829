#include "graphics3d/elements/GraphicElement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace ElementMath;

namespace {
constexpr double kPiProf = std::numbers::pi;
}

TEST(ProfiledBody, TubeOnStraightAxisCounts) {
  TGraphicElement E;
  E.SetKind(gekProfiled);
  auto* p = E.ParamsAs<IprfRec>();
  p->ascalex = 2;
  E.BuildMesh();
  const auto& M = *E.Mesh;
  EXPECT_EQ(M.VertexCount(), 100);
  ASSERT_EQ(M.FaceCount(), 81 + 9 + 2);
  const auto& start = M.Faces[90];
  const auto& end = M.Faces[91];
  EXPECT_TRUE(start.Multi());
  EXPECT_EQ(start.Indices, (std::vector<int32_t>{0, 9}));  // the repeated last point dropped
  EXPECT_EQ(end.Indices, (std::vector<int32_t>{90, -9}));
  EXPECT_NEAR(start.Normal[0], -1, 1e-15);
  EXPECT_NEAR(end.Normal[0], 1, 1e-15);
  // The axis runs from -1 to 1 along x; the profile is the unit circle.
  EXPECT_NEAR(M.Vertices.front()[0], -1, 1e-15);
  EXPECT_NEAR(M.Vertices.back()[0], 1, 1e-15);
  for (const auto& v : M.Vertices) EXPECT_NEAR(std::hypot(v[1], v[2]), 1, 1e-12);
  // Vertex normals point away from the axis.
  for (int32_t k = 1; k <= M.VertexCount(); ++k) {
    const auto& v = M.Vertex(k);
    EXPECT_GT(Dot(M.Normals[size_t(k - 1)], V(0, v[1], v[2])), 0.99);
  }
}

TEST(ProfiledBody, TorusMassMatchesPappus) {
  const double R = 2, r = 0.5, rho = 3;
  for (int n : {12, 48, 200}) {
    TGraphicElement E;
    E.SetKind(gekProfiled);
    auto* p = E.ParamsAs<IprfRec>();
    p->axistype = 1;
    p->ascalex = p->ascaley = R;
    p->pscalex = p->pscaley = r;
    p->nptprof = n + 1;  // n distinct profile points
    p->nptaxis = n + 1;  // n wedges
    E.Density = rho;
    E.BuildMesh();
    long double m = 0;
    TVector3 first{};
    TMatrix3 J{};
    ASSERT_EQ(E.GetMassProperties(m, first, J), TMassStatus::Added) << n;
    // Faceting error (1 - θ²/6)² ≈ 1 - 4π²/(3n²) against Pappus; the faceted torus: n wedges of
    // angle 2π/n over the inscribed n-gon profile; each wedge holds sin(2π/n) x area x centroid
    // radius.
    const double th = 2 * kPiProf / n;
    const double area = n * r * r * std::sin(th) / 2;
    const double faceted = n * std::sin(th) * area * R;
    EXPECT_NEAR(double(m), rho * faceted, 1e-10 * rho * faceted) << n;
    const double pappus = 2 * kPiProf * R * kPiProf * r * r;
    EXPECT_NEAR(double(m), rho * pappus,
                rho * pappus * (4 * kPiProf * kPiProf / (3.0 * n * n)) * 1.05)
        << n;
    // Symmetric about the origin: no first moment.
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(first[i], 0, 1e-9) << n;
    // The torus axis is y: Iyy about it from Pappus-like sum for large n.
    if (n == 200) {
      const double Iyy = rho * pappus * (R * R + 3 * r * r / 4);
      EXPECT_NEAR(J[4], Iyy, 1e-3 * Iyy);
    }
  }
}

TEST(ProfiledBody, ParametricProfileAndAxisMatchTheTube) {
  // The parametric circle (cos p, -sin p) is the tube's own profile.
  TGraphicElement tube, par;
  for (auto* E : {&tube, &par}) {
    E->SetKind(gekProfiled);
    auto* p = E->ParamsAs<IprfRec>();
    p->axistype = 1;
    p->ascalex = p->ascaley = 3;
    p->nptprof = 25;
    p->nptaxis = 31;
    E->Density = 1;
  }
  auto* p = par.ParamsAs<IprfRec>();
  p->proftype = 3;
  p->ParProfX = "cos(p)";
  p->ParProfY = "-sin(p)";
  p->ParProfPmax = 2 * kPiProf;
  tube.BuildMesh();
  par.BuildMesh();
  ASSERT_EQ(par.Mesh->VertexCount(), tube.Mesh->VertexCount());
  for (int32_t k = 1; k <= tube.Mesh->VertexCount(); ++k)
    for (int i = 0; i < 3; ++i)
      ASSERT_NEAR(par.Mesh->Vertex(k)[i], tube.Mesh->Vertex(k)[i], 1e-12) << k;
  // Central-difference tangents give nearly the same normals.
  for (int32_t k = 1; k <= tube.Mesh->NormalCount(); ++k)
    ASSERT_GT(Dot(par.Mesh->Normals[size_t(k - 1)], tube.Mesh->Normals[size_t(k - 1)]), 0.999) << k;
  // A parametric axis along the same circle.
  p->axistype = 3;
  p->ParAxisX = "cos(p)";
  p->ParAxisZ = "sin(p)";
  p->ParAxisPmax = 2 * kPiProf;
  par.BuildMesh();
  for (int32_t k = 1; k <= tube.Mesh->VertexCount(); ++k)
    for (int i = 0; i < 3; ++i)
      ASSERT_NEAR(par.Mesh->Vertex(k)[i], tube.Mesh->Vertex(k)[i], 1e-12) << k;
  long double m1 = 0, m2 = 0;
  TVector3 c{};
  TMatrix3 J{};
  tube.GetMassProperties(m1, c, J);
  par.GetMassProperties(m2, c, J);
  EXPECT_NEAR(double(m1), double(m2), 1e-9);
  EXPECT_GT(m1, 0);
  // A text that does not compile builds nothing.
  p->ParAxisZ = "sin(1.2.3*p)";
  par.BuildMesh();
  EXPECT_EQ(par.Mesh->VertexCount(), 0);
}

TEST(ProfiledBody, AxisOf3DPointsNeedsAPointPerStation) {
  TGraphicElement E;
  E.SetKind(gekProfiled);
  auto* p = E.ParamsAs<IprfRec>();
  p->axistype = 4;
  p->nptaxis = 3;
  p->nptprof = 5;
  p->AxisPoints = {V(0, 0, 0), V(1, 0, 0)};
  E.BuildMesh();
  EXPECT_EQ(E.Mesh->VertexCount(), 0);
  p->AxisPoints.push_back(V(1, 0, 1));
  E.BuildMesh();
  ASSERT_EQ(E.Mesh->VertexCount(), 15);
  // The last ring lies around the last point, in the plane normal to the last leg.
  for (int k = 11; k <= 15; ++k) EXPECT_NEAR(E.Mesh->Vertex(k)[2], 1, 1e-12);
}
