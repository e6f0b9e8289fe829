/*
 * Bounds a trajectory by erasing its oldest points, both on append and when the limit drops.
 */
#include "graphics3d/animation/TrajectoryStore.h"

#include <algorithm>
#include <cstddef>

void TTrajectoryStore::SetMaxPoints(int32_t N) {
  FMaxPoints = std::max<int32_t>(1, N);
  // Lowering the limit keeps the newest points.
  if (Points.size() > size_t(FMaxPoints)) Points.erase(Points.begin(), Points.end() - FMaxPoints);
}

void AppendLimitedPoint(std::vector<TVector3>& Points, int32_t MaxPoints, const TVector3& P,
                        double Size) {
  // Size 0 stores the point unscaled instead of dividing by zero.
  const double s = Size != 0 ? Size : 1;
  const size_t Max = size_t(std::max<int32_t>(1, MaxPoints));
  // Leaves room for P: at Max 3, five points shrink to the newest two.
  if (Points.size() >= Max) Points.erase(Points.begin(), Points.end() - std::ptrdiff_t(Max - 1));
  Points.push_back(TVector3{P.x / s, P.y / s, P.z / s});
}

void TTrajectoryStore::Append(const TVector3& P, double Size) {
  AppendLimitedPoint(Points, FMaxPoints, P, Size);
}
