#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "model/GraphicObject.h"
#include "railway/RWTrack.h"
#include "railway/TrackGraphics.h"

namespace {
constexpr double B0 = 0.75, R0 = 0.45;
const std::string Folder =
    (std::filesystem::path(VX_SOURCE_ROOT) / "install" / "bin" / "graph").string();

const IprfRec& Rail(size_t Side) {
  return *TrackRailGraphic()->Elements[Side]->ParamsAs<IprfRec>();
}
}  // namespace

// Too short a stretch builds nothing; 4 m at a step of 4 on a curve gives
// the two ends of each rail and 4 / 0.8 + 1 sleepers; a straight track
// has two points per rail at the rail heads' places.
TEST(TrackGraphics, CountsOfRailPointsAndSleepers) {
  FreeTrackGraphics();
  TRWTrack T;
  BuildTrackGraphics(T, true, -20, 3, 4, B0, R0, Folder);
  EXPECT_EQ(TrackRailGraphic(), nullptr);
  BuildTrackGraphics(T, true, -20, 4, 4, B0, R0, Folder);
  ASSERT_NE(TrackRailGraphic(), nullptr);
  ASSERT_NE(TrackSleeperGraphic(), nullptr);
  EXPECT_EQ(Rail(0).AxisPoints.size(), 2u);
  EXPECT_EQ(Rail(1).AxisPoints.size(), 2u);
  EXPECT_EQ(TrackSleeperGraphic()->Elements.size(), 6u);
  BuildTrackGraphics(T, false, -20, 100, 4, B0, R0, Folder);
  ASSERT_EQ(Rail(0).AxisPoints.size(), 2u);
  const TVector3 A = Rail(0).AxisPoints[0], B = Rail(1).AxisPoints[1];
  EXPECT_EQ(A.x, -20);
  EXPECT_EQ(A.y, B0 + 0.003);
  EXPECT_EQ(A.z, -R0);
  EXPECT_EQ(B.x, 80);
  EXPECT_EQ(B.y, -(B0 + 0.003));
  EXPECT_EQ(Rail(0).axistype, 4);
  EXPECT_EQ(TrackSleeperGraphic()->Elements.size(), 126u);
  EXPECT_EQ(TrackSleeperGraphic()->Elements[3]->Shift[0], "-17.6");
  FreeTrackGraphics();
}

// On a curved track the two rail points of one path coordinate lie 2 b0
// apart in plan, their middle the centre-line point (L0 added in x)
// shifted by 0.003 plus the gauge widening across.
TEST(TrackGraphics, CurvedRailsFollowTheCentreLine) {
  FreeTrackGraphics();
  TRWTrack T;
  const double From = -20, Step = 4, Length = 600;
  BuildTrackGraphics(T, true, From, Length, Step, B0, R0, Folder);
  ASSERT_NE(TrackRailGraphic(), nullptr);
  const auto& L = Rail(0).AxisPoints;
  const auto& R = Rail(1).AxisPoints;
  ASSERT_EQ(L.size(), 151u);
  ASSERT_EQ(R.size(), L.size());
  bool Canted = false;
  for (size_t I = 0; I < L.size(); ++I) {
    const double S = From + double(I) * Step - T.L0;
    double X = 0, Y = 0, H = 0, W = 0;
    TrackSectionGeometry(TrackSectionIndex(S), true, S, X, Y, H);
    const double Cant = TrackCantAt(S, W);
    Canted = Canted || Cant != 0;
    EXPECT_NEAR(std::hypot(L[I].x - R[I].x, L[I].y - R[I].y), 2 * B0, 1e-12) << I;
    EXPECT_NEAR((L[I].x + R[I].x) / 2, X + T.L0, 1e-12) << I;
    EXPECT_NEAR((L[I].y + R[I].y) / 2, Y + 0.003 + W, 1e-12) << I;
    EXPECT_NEAR(L[I].z - R[I].z, Cant, 1e-12) << I;
  }
  EXPECT_TRUE(Canted);
  FreeTrackGraphics();
}
