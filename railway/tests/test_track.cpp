#include <gtest/gtest.h>

#include <cmath>

#include "railway/RWTrack.h"

namespace {

struct TKeysCase {
  const char* Name;
  bool SCurve;
  double P11, S1, R1, P12, L, P21, S2, R2, P22, H1, H2;
};

const TKeysCase KeyCases[] = {
    {"defaults", false, 50, 200, 300, 50, 50, 50, 200, 300, 50, 0.09, 0.09},
    {"s-curve", true, 50, 200, 300, 50, 50, 40, 100, 500, 60, 0.09, 0.05},
    {"short transitions", true, 0.5, 100, 400, 0.5, 30, 0.8, 80, 600, 2, 0.09, 0.05},
    {"R1 = 0", true, 50, 20, 0, 50, 40, 50, 60, 250, 50, 0.09, 0.05},
    {"P12 = 0", true, 50, 120, 300, 0, 40, 50, 60, 250, 50, 0.09, 0.05},
    {"no cant in the first curve", true, 50, 120, 300, 50, 40, 50, 60, 250, 50, 0.0, 0.05},
};

void Apply(const TKeysCase& C, TRWTrack& T) {
  T.SCurve = C.SCurve;
  T.P11 = C.P11, T.S1 = C.S1, T.R1 = C.R1, T.P12 = C.P12, T.L = C.L;
  T.P21 = C.P21, T.S2 = C.S2, T.R2 = C.R2, T.P22 = C.P22, T.H1 = C.H1, T.H2 = C.H2;
}

int32_t LastJoint(const TRWTrack& T) { return T.SCurve ? 7 : 3; }
// The section that follows section I.
int32_t NextSection(const TRWTrack& T, int32_t I) { return I == LastJoint(T) ? 8 : I + 1; }

// Centre of the circle through three points.
void Circumcentre(const double P[3][2], double& Xc, double& Yc) {
  const double Ax = P[0][0], Ay = P[0][1], Bx = P[1][0], By = P[1][1], Cx = P[2][0], Cy = P[2][1];
  const double D = 2 * (Ax * (By - Cy) + Bx * (Cy - Ay) + Cx * (Ay - By));
  const double A2 = Ax * Ax + Ay * Ay, B2 = Bx * Bx + By * By, C2 = Cx * Cx + Cy * Cy;
  Xc = (A2 * (By - Cy) + B2 * (Cy - Ay) + C2 * (Ay - By)) / D;
  Yc = (A2 * (Cx - Bx) + B2 * (Ax - Cx) + C2 * (Bx - Ax)) / D;
}

}  // namespace

TEST(TrackGeometry, JointsArcsCurvatureAndCant) {
  const double OldSmooth = SmoothLength;
  for (const auto& C : KeyCases) {
    SCOPED_TRACE(C.Name);
    TRWTrack T;
    Apply(C, T);
    InitTrackSections(T);
    // Replacements stored in the track.
    if (C.R1 == 0) {
      EXPECT_EQ(T.R1, 1);
    }
    if (C.P12 == 0) {
      EXPECT_EQ(T.P12, 1e-10);
    }
    if (C.P11 < 1 || C.P12 < 1) {
      EXPECT_EQ(T.H1, 0);
    }
    if (C.P21 < 1 || C.P22 < 1) {
      EXPECT_EQ(T.H2, 0);
    }

    // Point and heading of both neighbours agree at every joint.
    for (int32_t I = 0; I <= LastJoint(T); ++I) {
      const double Sj = TrackSectionTable[static_cast<size_t>(I)].S;
      double X1, Y1, T1, X2, Y2, T2;
      TrackSectionGeometry(I, true, Sj, X1, Y1, T1);
      TrackSectionGeometry(NextSection(T, I), true, Sj, X2, Y2, T2);
      EXPECT_NEAR(X1, X2, 1e-9) << "joint " << I;
      EXPECT_NEAR(Y1, Y2, 1e-9) << "joint " << I;
      EXPECT_NEAR(T1, T2, 1e-9) << "joint " << I;
      const double Eps = 1e-9 * (1 + Sj);
      const bool Empty =
          I < LastJoint(T) && TrackSectionTable[static_cast<size_t>(I + 1)].S - Sj < 2 * Eps;
      if (!Empty) {
        EXPECT_EQ(TrackSectionIndex(Sj + Eps), NextSection(T, I)) << "joint " << I;
      }
    }

    // The arcs are circles of their radii: fitted through three points,
    // the centre lies R away from two more points.
    for (int32_t Sec : {2, 6}) {
      if (Sec == 6 && !T.SCurve) continue;
      const double S0 = TrackSectionTable[static_cast<size_t>(Sec - 1)].S;
      const double Len = Sec == 2 ? T.S1 : T.S2, R = Sec == 2 ? T.R1 : T.R2;
      double P[5][2], H;
      const double At[5] = {0.25, 0.5, 0.75, 0.0, 1.0};
      for (int K = 0; K < 5; ++K)
        TrackSectionGeometry(Sec, false, S0 + At[K] * Len, P[K][0], P[K][1], H);
      double Xc, Yc;
      Circumcentre(P, Xc, Yc);
      for (int K = 0; K < 5; ++K)
        EXPECT_NEAR(std::hypot(P[K][0] - Xc, P[K][1] - Yc), R, 1e-7 * R) << Sec << " " << K;
      // The first curve turns towards -Y, the second towards +Y: the centre
      // lies right or left of the heading at the arc's start.
      const auto& Rec = TrackSectionTable[static_cast<size_t>(Sec - 1)];
      const double Side = -Rec.Sin * (Xc - Rec.X) + Rec.Cos * (Yc - Rec.Y);
      EXPECT_NEAR(Side, Sec == 2 ? -R : R, 1e-6 * R);
      // Offset of the centre line ahead on the arc: the chord's sagitta.
      const double Mid = S0 + Len / 2, D = std::min(10.0, Len / 4);
      EXPECT_NEAR(TrackLateralOffset(Mid, D), (Sec == 2 ? -1 : 1) * R * (1 - std::cos(D / R)),
                  1e-9 * R);
    }

    // Curvature left and right of the joints: the cubic parabola ends with
    // dθ/dS = (1/R) / (1 + (P/2R)^2) against the arc's 1/R; the other
    // joints match, and the straights have none.
    const bool Regular = T.P11 >= 1 && T.P12 >= 1 && T.P21 >= 1 && T.P22 >= 1;
    if (Regular) {
      for (int32_t I = 1; I <= LastJoint(T); ++I) {
        const double Sj = TrackSectionTable[static_cast<size_t>(I)].S;
        double RL, RR, Rate;
        TrackRadiusAt(Sj - 1e-7, RL, Rate);
        TrackRadiusAt(Sj + 1e-7, RR, Rate);
        const double KL = 1 / RL, KR = 1 / RR;
        double Factor = 1;
        if (I == 1) Factor = 1 + std::pow(T.P11 / (2 * T.R1), 2);
        if (I == 5) Factor = 1 + std::pow(T.P21 / (2 * T.R2), 2);
        if (I == 3 || I == 4 || I == 7) {
          EXPECT_LT(std::fabs(KL) + std::fabs(KR), 1e-6) << "joint " << I;
        } else {
          EXPECT_NEAR(KR / KL, Factor, 1e-3 * Factor) << "joint " << I;
        }
      }
      double R, Rate;
      TrackRadiusAt(-3, R, Rate);
      EXPECT_EQ(R, 1e10);
      // Middle of the cubic parabola: θ = -atan(3 K S²), so
      // dθ/dS = -6 K S / (1 + 9 K² S⁴).
      const double Sm = T.P11 / 2, Km = T.K1;
      TrackRadiusAt(Sm, R, Rate);
      const double Expect = -(1 + 9 * Km * Km * std::pow(Sm, 4)) / (6 * Km * Sm);
      EXPECT_NEAR(R, Expect, 1e-3 * std::fabs(Expect));
    }

    // Cant continuous at every joint, with and without blends, and H1 in
    // the middle of the first arc.
    for (double Ls : {4.0, 0.0}) {
      SmoothLength = Ls;
      double W;
      for (int32_t I = 0; I <= LastJoint(T); ++I) {
        const double Sj = TrackSectionTable[static_cast<size_t>(I)].S;
        const double Eps = 1e-9 * (1 + Sj);
        EXPECT_NEAR(TrackCantAt(Sj - Eps, W), TrackCantAt(Sj + Eps, W), 1e-7)
            << "joint " << I << " Ls " << Ls;
      }
      EXPECT_NEAR(TrackCantAt(T.P11 + T.S1 / 2, W), T.H1, 1e-15);
      EXPECT_NEAR(W, T.DY1, 1e-15);
      if (Ls == 0) {
        EXPECT_NEAR(TrackCantAt(T.P11 * 0.3, W), 0.3 * T.H1, 1e-12);
      }
    }
    SmoothLength = OldSmooth;
  }
}

TEST(TrackGeometry, SectionsOfTheDefaultCurve) {
  TRWTrack T;
  InitTrackSections(T);
  const struct {
    double S;
    int32_t Section;
  } Cases[] = {{-5, 0}, {0, 0}, {10, 1}, {60, 2}, {260, 3}, {300, 8}, {1000, 8}};
  for (const auto& C : Cases) EXPECT_EQ(TrackSectionIndex(C.S), C.Section) << C.S;
  double X, Y, H = 99;
  TrackSectionGeometry(0, false, -5, X, Y, H);
  EXPECT_EQ(X, -5);
  EXPECT_EQ(Y, 0);
  EXPECT_EQ(H, 0);
  // No widening anywhere without widening keys.
  T.DY1 = T.DY2 = 0;
  InitTrackSections(T);
  double W = 1;
  for (double S : {-1.0, 20.0, 150.0, 270.0, 400.0}) {
    TrackCantAt(S, W);
    EXPECT_EQ(W, 0) << S;
  }
}

TEST(Track, DefaultsWideningAndFriction) {
  const struct { double R, W; } Cases[] = {{299.99, 0.015}, {300, 0.01}, {350, 0.01}, {350.01, 0}};
  for (const auto& C : Cases) EXPECT_EQ(TRWTrack::GaugeWidening(C.R), C.W) << C.R;
  TRWTrack T;
  EXPECT_EQ(T.DY1, 0.01);
  EXPECT_EQ(T.DY2, 0.01);
  EXPECT_NEAR(T.SideFrictionAngle2, 40 * M_PI / 180, 1e-15);
  T.FrictionLeft = 0.1, T.FrictionLeftSide = 0.2, T.FrictionRight = 0.3, T.FrictionRightSide = 0.4;
  const double Expect[] = {0.1, 0.2, 0.3, 0.4, 0, 0};
  const int32_t Kinds[] = {0, 1, 2, 3, 4, -1};
  for (int K = 0; K < 6; ++K) EXPECT_EQ(T.ParameterAt(Kinds[K], 7), Expect[K]) << Kinds[K];
  // A friction curve with a segment replaces the constant, also beyond its ends.
  ASSERT_TRUE(T.FrictionRightSideCurve.LoadFromString("0\t0.2\tL\n100\t0.4\tL\n"));
  EXPECT_NEAR(T.ParameterAt(3, 50), 0.3, 1e-12);
  EXPECT_NEAR(T.ParameterAt(3, 150), 0.5, 1e-12);
  EXPECT_FALSE(T.LoadIrregularity("", 4));
}
