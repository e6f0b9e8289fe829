#include "model/JointGeometry.h"

#include <cmath>

#include "elementbase/ReadUtil.h"
#include "model/JointTransforms.h"

const std::array<std::pair<const char*, int32_t>, 16> AngleConventionNames = {{
    {"Euler(313)", 0},
    {"Cardan(123)", 1},
    {"132", 2},
    {"321", 3},
    {"312", 4},
    {"213", 5},
    {"231", 6},
    {"121", 7},
    {"131", 8},
    {"212", 9},
    {"232", 10},
    {"323", 11},
    {"313", 0},
    {"123", 1},
    {"Euler", 0},
    {"Cardan", 1},
}};

int32_t AngleConventionByName(const std::string& Name) {
  std::string N = Name;
  LowerNoBlanks(N);
  int32_t Result = 0;
  for (const auto& [Text, Index] : AngleConventionNames) {
    std::string T = Text;
    LowerNoBlanks(T);
    if (T == N) Result = Index;
  }
  return Result;
}

int32_t CanLinearKeyIndex(const std::string& Key) {
  if (Key.empty()) return 0;
  char C = Key.back();
  return C >= '1' && C <= '3' ? C - '0' : 0;
}

void FictFreeTransform(const TVector3& Axis, double AngleDeg, const TVector3& Shift,
                       const std::array<bool, 3>& Free, const TVector3& P1, const TVector3& P2,
                       TVector3& Translation, TMatrix3& Rotation) {
  TVector3 t = Shift;
  for (int I = 0; I < 3; ++I)
    if (!Free[static_cast<size_t>(I)]) t[I] = 0;
  Rotation = AxisRotation(Axis, AngleDeg * M_PI / 180.0);
  TVector3 d;
  MatVecMulTo(d, Rotation, P2);
  VecSumTo(Translation, P1, t);
  VecSub(Translation, d);
}

void FictCutTransform(const TMatrix3& Rotation1, const TMatrix3& Rotation2, const TVector3& P1,
                      const TVector3& P2, TVector3& Translation, TMatrix3& Rotation) {
  TMatrix3 R1t;
  MatTransposeTo(R1t, Rotation1);
  MatProductTo(Rotation, R1t, Rotation2);
  TVector3 d;
  MatVecMulTo(d, Rotation, P2);
  VecDiffTo(Translation, P1, d);
}
