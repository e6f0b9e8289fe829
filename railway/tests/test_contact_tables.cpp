#include <gtest/gtest.h>

#include <cmath>

#include "elementbase/MessageLog.h"
#include "railway/ContactTables.h"
#include "railway/tests/ContactShapes.h"
#include "sim/errors/ErrorCodes.h"

using namespace railtest;

namespace {

constexpr double Alpha = 0.05;

TContactSearch Search() {
  TContactSearch S;
  S.RailInclination = Alpha;
  S.GaugeDelta = -0.003;
  S.WheelRadius = 0.46;
  return S;
}

// A coned wheel (1:10) on a circular rail head (r = 0.3): no flange.
struct TConeFixture {
  TConeFixture() {
    Sample(Wheel, ConeWheel(0.1), -0.13, 0.13);
    Sample(Rail, CircleRail(0.3), -0.035, 0.035);
    EXPECT_TRUE(BuildContactTable(Table, Rail, Wheel, Search()));
  }
  TRWProfile Wheel;
  TRailProfile Rail;
  TContactTable Table;
};

// The flanged wheel on the rail with a gauge corner.
struct TFlangeFixture {
  TFlangeFixture() {
    Sample(Wheel, WheelShape, -0.08, 0.12);
    Sample(Rail, RailShape, -0.035, 0.045);
    EXPECT_TRUE(BuildContactTable(Table, Rail, Wheel, Search()));
  }
  TShape WheelShape = FlangedWheel(), RailShape = CorneredRail();
  TRWProfile Wheel;
  TRailProfile Rail;
  TContactTable Table;
};

const TConeFixture& Cone() {
  static const TConeFixture F;
  return F;
}

const TFlangeFixture& Flange() {
  static const TFlangeFixture F;
  return F;
}

// The shift where the brute-force contact of the flanged pair at roll Phi
// jumps to the flange, to 1e-7.
double BruteJump(const TFlangeFixture& F, double Phi) {
  auto Rail = [&](double D) {
    return BruteContact(F.WheelShape, F.RailShape, -0.035, 0.045, D, Phi, Alpha).RailY;
  };
  double Hi = 0, Lo = 0;
  double Prev = Rail(0);
  for (double D = -0.0005; D > -0.07; D -= 0.0005) {
    const double Y = Rail(D);
    if (Y - Prev > 0.01) {
      Hi = D + 0.0005;
      Lo = D;
      break;
    }
    Prev = Y;
  }
  EXPECT_LT(Lo, 0);
  const double Before = Rail(Hi);
  while (Hi - Lo > 1e-7) {
    const double M = (Hi + Lo) / 2;
    (Rail(M) - Before > 0.01 ? Lo : Hi) = M;
  }
  return (Hi + Lo) / 2;
}

}  // namespace

// At roll 0 the rail contact stays where the turned rail's slope equals the
// cone's and the wheel contact moves one to one with the shift.
TEST(ContactTable, ConedWheelAtRollZeroFollowsTheClosedForm) {
  const TConeFixture& F = Cone();
  const double Lambda = 0.1, R = 0.3;
  const double S = (Alpha - Lambda) / (1 + Alpha * Lambda);
  const double Yc = -S * R / std::sqrt(1 + S * S);
  const double Zc = std::sqrt(R * R - Yc * Yc) - R, Ypc = Yc + Alpha * Zc;
  const TContactTableRow& Row = F.Table[25];
  EXPECT_EQ(Row.Roll, 0.0f);
  for (const auto& Rw : F.Table) {
    EXPECT_FALSE(Rw.HasFlange);
    EXPECT_EQ(Rw.FlangeShift, -0.07f);
    EXPECT_EQ(Rw.StartShift, 0.07f);
    EXPECT_EQ(Rw.WheelFitBefore.Count, 141);  // N = 142 shifts, all but the last
    EXPECT_EQ(Rw.WheelFitBefore.Degree, 10);
    EXPECT_EQ(Rw.WheelFitAfter.Count, 0);
  }
  for (double D : {0.065, 0.03, 0.0123, 0.0, -0.0047, -0.04, -0.069}) {
    EXPECT_NEAR(EvaluateStoredCurve(Row, 1, D, true), Yc, 5.1e-5) << D;
    EXPECT_NEAR(EvaluateStoredCurve(Row, 0, D, true), Ypc - D, 5.1e-5) << D;
  }
}

// At a roll the table agrees with a brute-force search on the shapes.
TEST(ContactTable, ConedWheelAtRollAgainstBruteForce) {
  const TConeFixture& F = Cone();
  for (int K : {5, 35, 49}) {
    const TContactTableRow& Row = F.Table[static_cast<size_t>(K)];
    const double Phi = -0.025 + 0.001 * K;
    EXPECT_NEAR(Row.Roll, Phi, 1e-9);
    for (double D : {0.05, 0.011, -0.0203, -0.06}) {
      const TBruteContact B =
          BruteContact(ConeWheel(0.1), CircleRail(0.3), -0.035, 0.035, D, Phi, Alpha);
      EXPECT_NEAR(EvaluateStoredCurve(Row, 1, D, true), B.RailY, 5e-5) << K << " " << D;
      EXPECT_NEAR(EvaluateStoredCurve(Row, 0, D, true), B.WheelY, 5e-5) << K << " " << D;
    }
  }
}

// The flanged pair: the jump where the brute force finds it, the half range
// from the first grid shift past it, the flange value from the normal there.
TEST(ContactTable, FlangeJumpAgainstBruteForce) {
  const TFlangeFixture& F = Flange();
  const double Jb = BruteJump(F, 0);
  const double Grid = -0.001 * std::ceil(-Jb / 0.001);
  const double H = -Grid + 2 * 0.003 + 0.015;
  const int32_t N = static_cast<int32_t>(std::lround(H / 0.001)) * 2 + 2;
  for (int K : {25, 10, 40}) {
    const TContactTableRow& Row = F.Table[static_cast<size_t>(K)];
    EXPECT_TRUE(Row.HasFlange) << K;
    EXPECT_EQ(Row.StartShift, static_cast<float>(H));
    EXPECT_EQ(Row.WheelFitBefore.Count + Row.WheelFitAfter.Count, N);
    EXPECT_EQ(Row.WheelFitBefore.Degree, 3);
    EXPECT_EQ(Row.WheelFitAfter.Degree, 5);
    EXPECT_EQ(Row.FirstAfterShift, Row.FlangeShift);
    // The 0.01 mm steps stop at the first shift whose millimetre scan meets
    // the flange: up to three steps past the jump of the fine search.
    const double J = K == 25 ? Jb : BruteJump(F, -0.025 + 0.001 * K);
    EXPECT_LE(Row.FlangeShift, J + 1e-7) << K;
    EXPECT_NEAR(Row.FlangeShift, J, 3e-5) << K;
    const double Phi = -0.025 + 0.001 * K;
    const TBruteContact After =
        BruteContact(F.WheelShape, F.RailShape, -0.035, 0.045, J - 2e-5, Phi, Alpha);
    const TBruteContact Before =
        BruteContact(F.WheelShape, F.RailShape, -0.035, 0.045, J + 2e-5, Phi, Alpha);
    EXPECT_NEAR(Row.RailAtFlange, After.RailY, 1e-4) << K;
    EXPECT_NEAR(Row.RailBefore, Before.RailY, 1e-4) << K;
    EXPECT_NEAR(Row.WheelAtFlange, After.WheelY, 1e-4) << K;
    const double S = F.RailShape.Slope(Row.RailAtFlange);
    EXPECT_NEAR(Row.FlangeValue, 0.46 * (Alpha - S) / (1 + Alpha * S) + Row.WheelAtFlange / 2,
                2e-3 * std::fabs(Row.FlangeValue))
        << K;
    // The branches: the tread before the jump, the flange after it.
    EXPECT_NEAR(EvaluateStoredCurve(Row, 1, J + 0.003, true),
                BruteContact(F.WheelShape, F.RailShape, -0.035, 0.045, J + 0.003, Phi, Alpha).RailY,
                1e-4);
    EXPECT_NEAR(EvaluateStoredCurve(Row, 1, J - 0.004, false),
                BruteContact(F.WheelShape, F.RailShape, -0.035, 0.045, J - 0.004, Phi, Alpha).RailY,
                1e-4);
  }
}

TEST(ContactTable, FitsAndTableMode) {
  std::vector<double> Cubic, Steps;
  for (int I = 0; I < 30; ++I) {
    const double X = 0.02 - 0.001 * I;
    Cubic.push_back(0.003 - 0.5 * X + 7 * X * X - 40 * X * X * X);
    Steps.push_back(I < 12 ? 0.001 : 0.0012);
  }
  TContactFit F;
  StoreContactFit(3, 30, Cubic.data(), F, 1e-6, -0.001, 0.02);
  EXPECT_EQ(F.TableMode, 0);
  EXPECT_TRUE(F.Samples.empty());
  EXPECT_NEAR(F.Coefficients[0], 0.003, 1e-9);
  EXPECT_NEAR(F.Coefficients[1], -0.5, 1e-7);
  EXPECT_NEAR(F.Coefficients[3], -40, 1e-3);
  StoreContactFit(5, 30, Steps.data(), F, 1e-6, -0.001, 0.02);
  EXPECT_EQ(F.TableMode, 1);
  ASSERT_EQ(F.Samples.size(), 30u);
  EXPECT_EQ(F.Count, 30);
  EXPECT_EQ(F.Samples[11], 0.001f);
  EXPECT_EQ(F.Samples[12], 0.0012f);
  // One sample for a cubic: singular; the samples are kept and no
  // coefficient is left from the failed solve.
  StoreContactFit(3, 1, Steps.data(), F, 1e-6, -0.001, 0.02);
  EXPECT_EQ(F.TableMode, 1);
  EXPECT_EQ(F.Samples.size(), 1u);
  for (double C : F.Coefficients) EXPECT_EQ(C, 0);

  // A tabulated tread branch is read linearly, and beyond its last sample
  // towards the jump coordinate.
  TContactTableRow Row;
  Row.StartShift = 0.01f;
  Row.HasFlange = true;
  Row.FlangeShift = 0.0045f;
  Row.WheelBefore = 0.009f;
  const double W[] = {0.001, 0.002, 0.004, 0.005, 0.006};
  StoreJumpSamples(3, 5, W, Row.WheelFitBefore);
  EXPECT_NEAR(EvaluateStoredCurve(Row, 0, 0.0085, true), 0.003, 1e-9);
  EXPECT_NEAR(EvaluateStoredCurve(Row, 0, 0.007, true), 0.005, 1e-9);
  // Between (0.006, 0.006) and (0.0045, 0.009): two thirds of the way at 0.005.
  EXPECT_NEAR(EvaluateStoredCurve(Row, 0, 0.005, true), 0.006 + 2.0 / 3 * 0.003, 1e-6);
  Row.HasFlange = false;
  EXPECT_NEAR(EvaluateStoredCurve(Row, 0, 0.005, true), 0.007, 1e-6);
}

TEST(ContactTable, EmptyProfileIsRefused) {
  TTempFolder T("tables");
  TRWProfile Wheel, Empty;
  Sample(Wheel, ConeWheel(0.05), -0.05, 0.05);
  Empty.FileName = "blank.rpf";
  ClearRunCode();
  TContactTable Table;
  EXPECT_FALSE(BuildContactTable(Table, Empty, Wheel, Search()));
  EXPECT_EQ(RunCode, 1000);
  bool Logged = false;
  for (const auto& L : *MessageLog) Logged = Logged || L.find("blank.rpf") != std::string::npos;
  EXPECT_TRUE(Logged);
  EXPECT_EQ(EvaluateStoredCurve(Table[0], 0, 0.01, true), 0);
  ClearRunCode();
}

// The on-line record of a rail that does not evolve gives the table's
// contact coordinates.
TEST(ContactJumpRecord, AgreesWithTheTable) {
  const TConeFixture& C = Cone();
  TRailProfile Rail;
  Sample(Rail, CircleRail(0.3), -0.035, 0.035);
  for (int K : {25, 30}) {
    const double Phi = C.Table[static_cast<size_t>(K)].Roll;
    for (double D : {-0.0123, 0.004}) {
      Rail.BuildJumpTable(C.Wheel, Phi, D, Alpha);
      ASSERT_EQ(Rail.JumpTable.size(), 1u);
      const TContactTableRow& R = Rail.JumpTable[0];
      EXPECT_FALSE(R.HasFlange);
      EXPECT_EQ(R.FlangeShift, -0.07f);
      EXPECT_EQ(R.WheelFitBefore.Count, 20);
      EXPECT_EQ(R.WheelFitBefore.Degree, 10);
      EXPECT_EQ(R.WheelFitBefore.TableMode, 1);
      EXPECT_EQ(R.WheelFitAfter.Count, 0);
      EXPECT_NEAR(R.StartShift, std::nearbyint(D / 0.001) * 0.001 + 0.01, 1e-9);
      for (double X : {D, D + 0.0004, D - 0.0031}) {
        for (int Cv = 0; Cv < 2; ++Cv)
          EXPECT_NEAR(EvaluateProfileCurve(R, Cv, X, true),
                      EvaluateStoredCurve(C.Table[static_cast<size_t>(K)], Cv, X, true), 1e-5)
              << K << " " << X << " " << Cv;
      }
    }
  }

  // With the flange: the jump where the table has it, split 1-based at the
  // jump into the tread samples before and the flange samples from it on.
  const TFlangeFixture& F = Flange();
  TRailProfile FR;
  Sample(FR, F.RailShape, -0.035, 0.045);
  const TContactTableRow& Row = F.Table[25];
  FR.BuildJumpTable(F.Wheel, 0, Row.FlangeShift + 0.0053, Alpha);
  const TContactTableRow& J = FR.JumpTable[0];
  ASSERT_TRUE(J.HasFlange);
  // The bisection ends within 1e-5 of the jump.
  EXPECT_NEAR(J.FlangeShift, BruteJump(F, 0), 1e-5);
  EXPECT_NEAR(J.FlangeShift, Row.FlangeShift, 3e-5);
  EXPECT_EQ(J.WheelFitBefore.Count + J.WheelFitAfter.Count, 21);
  EXPECT_EQ(J.WheelFitBefore.Degree, 3);
  EXPECT_EQ(J.WheelFitAfter.Degree, 5);
  EXPECT_EQ(J.FirstAfterShift, J.FlangeShift);
  EXPECT_EQ(J.WheelFitAfter.Samples[0], J.WheelAtFlange);
  EXPECT_NEAR(J.RailAtFlange, Row.RailAtFlange, 1e-4);
  EXPECT_NEAR(EvaluateProfileCurve(J, 1, J.FlangeShift - 0.003, false),
              EvaluateStoredCurve(Row, 1, J.FlangeShift - 0.003, false), 1e-4);
  // Never at a non-negative shift: a record above the jump only.
  FR.BuildJumpTable(F.Wheel, 0, 0.02, Alpha);
  EXPECT_FALSE(FR.JumpTable[0].HasFlange);
}
