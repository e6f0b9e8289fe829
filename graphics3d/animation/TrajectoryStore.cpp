#include "graphics3d/animation/TrajectoryStore.h"

#include <algorithm>

void TTrajectoryStore::SetMaxPoints(int32_t N) {
  FMaxPoints = std::max<int32_t>(1, N);
  // Lowering the limit keeps the newest points.
  if (Points.size() > size_t(FMaxPoints)) Points.erase(Points.begin(), Points.end() - FMaxPoints);
}

void TTrajectoryStore::Append(const TVector3& P, double Size) {
  const double s = Size != 0 ? Size : 1;
  if (Points.size() >= size_t(FMaxPoints))
    Points.erase(Points.begin(), Points.end() - (FMaxPoints - 1));
  Points.push_back(TVector3{P.x / s, P.y / s, P.z / s});
}
