#pragma once
// The points of a trajectory: at most MaxPoints of them, oldest first, in
// scene units (model coordinates divided by the characteristic size).

#include <cstdint>
#include <vector>

#include "foundation/Vectors.h"

// Appends P / Size to Points, keeping at most MaxPoints (at least 1): when
// full, the newest MaxPoints - 1 points move to the start.
void AppendLimitedPoint(std::vector<TVector3>& Points, int32_t MaxPoints, const TVector3& P,
                        double Size);

class TTrajectoryStore {
 public:
  // The most points kept; a value below 1 (as read from a file) is taken as 1.
  void SetMaxPoints(int32_t N);
  int32_t MaxPoints() const { return FMaxPoints; }
  // Appends the point P (model coordinates) of a model of characteristic
  // size Size; when full, the oldest point drops out.
  void Append(const TVector3& P, double Size);
  // Empties the trajectory (a new run).
  void Clear() { Points.clear(); }
  // A trajectory is drawn from two points on.
  bool Drawable() const { return Points.size() > 1; }

  std::vector<TVector3> Points;

 private:
  int32_t FMaxPoints = 100;
};
