// The points a trajectory keeps: scaled to scene units, the newest MaxPoints
// of them, a limit below 1 taken as 1, and drawable from two points on.
#include <gtest/gtest.h>

#include <vector>

#include "graphics3d/animation/TrajectoryStore.h"

namespace {

std::vector<double> Xs(const TTrajectoryStore& T) {
  std::vector<double> x;
  for (const TVector3& p : T.Points) x.push_back(p.x);
  return x;
}

TEST(TrajectoryStore, KeepsTheNewestPointsInSceneUnits) {
  TTrajectoryStore T;
  T.SetMaxPoints(3);
  EXPECT_FALSE(T.Drawable());
  T.Append(TVector3{2, 4, -6}, 2);
  EXPECT_FALSE(T.Drawable());
  EXPECT_EQ(T.Points[0].y, 2);
  EXPECT_EQ(T.Points[0].z, -3);
  for (int k = 2; k <= 5; ++k) T.Append(TVector3{2.0 * k, 0, 0}, 2);
  EXPECT_TRUE(T.Drawable());
  EXPECT_EQ(Xs(T), (std::vector<double>{3, 4, 5}));
  // Lowering the limit keeps the newest; raising it lets the list grow.
  T.SetMaxPoints(2);
  EXPECT_EQ(Xs(T), (std::vector<double>{4, 5}));
  T.SetMaxPoints(4);
  T.Append(TVector3{12, 0, 0}, 2);
  EXPECT_EQ(Xs(T), (std::vector<double>{4, 5, 6}));
  T.Clear();
  EXPECT_TRUE(T.Points.empty());
}

TEST(TrajectoryStore, LimitBelowOneIsOne) {
  for (int N : {0, -5, 1}) {
    TTrajectoryStore T;
    T.SetMaxPoints(N);
    EXPECT_EQ(T.MaxPoints(), 1) << N;
    T.Append(TVector3{1, 0, 0}, 1);
    T.Append(TVector3{7, 0, 0}, 1);
    EXPECT_EQ(Xs(T), (std::vector<double>{7})) << N;
    EXPECT_FALSE(T.Drawable());
  }
}

}  // namespace
