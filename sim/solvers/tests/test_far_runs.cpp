// Every method of the non-linear frame keeps the rates of a coordinate that
// grows without bound (the distance a vehicle travelled, the angle a wheel
// turned) as precise far from the origin as near it: a body coasting at
// constant speed from the origin and from 1e4 to 1e6 keeps its speed to the
// rounding of its distance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "MethodWords.h"
#include "OscillatorModel.h"
#include "SolverTestSupport.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/LinearModel.h"
#include "sim/solvers/RunLoop.h"
#include "sim/solvers/RunState.h"

namespace {

// A method of the non-linear frame by its word, and Park's prediction.
struct TMethodRow {
  const char* Name;
  const char* Word;
  uint8_t ParkPredict = 1;
};
const TMethodRow Methods[] = {
    {"bdf", "bdf"},           {"abm", "abm"},          {"park", "park"},
    {"park_high", "park", 0}, {"park_low", "park", 2}, {"gearnl", "gearnl"},
};

// Every method word of the non-linear frame that a run integrates with is a
// row of the table.
TEST(FarRunsTable, ListsEveryMethodOfTheNonLinearFrame) {
  const std::set<std::string> Words = RunnableMethodWords(TModelKindFlags{});
  EXPECT_GE(Words.size(), 4u);
  for (const std::string& W : Words)
    EXPECT_TRUE(std::any_of(std::begin(Methods), std::end(Methods), [&](const TMethodRow& R) {
      return W == R.Word;
    })) << W;
}

// The states (q - Offset, v) of every output point of a run of q'' =
// Force(q - Offset, v) from (Offset + q0, v0).
struct TTrack {
  std::vector<double> T, Q, V;
};

class FarRuns : public BatchLogTest, public ::testing::WithParamInterface<TMethodRow> {
 protected:
  void SetUp() override {
    BatchLogTest::SetUp();
    FSaved = IntegrationSettings;
    ClearRunCode();
  }
  void TearDown() override {
    IntegrationSettings = FSaved;
    BatchLogTest::TearDown();
  }
  static TTrack Run(double Offset, double q0, double v0,
                    const std::function<double(double, double)>& Force, double End,
                    double Tolerance) {
    IntegrationSettings = TIntegrationSettings{};
    EXPECT_TRUE(ReadIntegrKey("method", GetParam().Word));
    IntegrationSettings.ParkPredict = GetParam().ParkPredict;
    IntegrationSettings.EndTime = End;
    IntegrationSettings.OutputStep = 0.02;
    IntegrationSettings.Tolerance = Tolerance;
    TOscillatorModel m(Offset + q0, v0);
    m.Force = [&](double q, double v) { return m.Mass * Force(q - Offset, v); };
    TTrack Out;
    m.Run.OutputPoint = [&](double t) {
      Out.T.push_back(t);
      Out.Q.push_back(m.q - Offset);
      Out.V.push_back(m.v);
    };
    EXPECT_EQ(RunIntegration(m.Run, RunModeFull), 0) << Log();
    return Out;
  }

 private:
  TIntegrationSettings FSaved;
};

// A body coasting at 10 m/s for 100 s from X = 0, 1e4, 1e5 and 1e6: every
// method integrates free motion exactly but for rounding, so it keeps its
// speed to a few units of the last bit of the distance over the step, and
// its distance from X lies within half such a unit a step from 10 t. While
// Park's and the non-linear Gear's formulas summed the absolute coordinates
// of the history, the speed wandered by 2.5e-9 m/s from 0 and by 5e-6 m/s
// (Gear 2.8e-5) from 1e6, and the distance by up to 1.4 mm.
TEST_P(FarRuns, ABodyCoastingFarFromTheOriginKeepsItsSpeed) {
  auto Free = [](double, double) { return 0.0; };
  for (double X : {0.0, 1e4, 1e5, 1e6}) {
    SCOPED_TRACE(testing::Message() << "from " << X);
    const TTrack Far = Run(X, 0, 10, Free, 100, 1e-6);
    ASSERT_EQ(Far.T.size(), 5001u);
    ASSERT_GE(Far.T.back(), 100 - 1e-9);
    // The last bit of the largest distance of the run.
    const double Ulp = (X + 1000) * 0x1p-52;
    double dq = 0, dv = 0;
    for (size_t i = 0; i < Far.T.size(); ++i) {
      dq = std::max(dq, std::fabs(Far.Q[i] - 10 * Far.T[i]));
      dv = std::max(dv, std::fabs(Far.V[i] - 10));
    }
    const std::string Tag = std::to_string(int(X));
    RecordProperty("speed_error_from_" + Tag, testing::PrintToString(dv));
    RecordProperty("distance_error_from_" + Tag, testing::PrintToString(dq));
    EXPECT_LE(dv, 100 * Ulp);
    EXPECT_LE(dq, RunState.AcceptedSteps * Ulp);
  }
}

INSTANTIATE_TEST_SUITE_P(Methods, FarRuns, ::testing::ValuesIn(Methods),
                         [](const ::testing::TestParamInfo<TMethodRow>& I) {
                           return std::string(I.param.Name);
                         });

}  // namespace

namespace {

// The constant-step methods of the linear frame (Runge-Kutta 4 and Gear 2,
// step 0.005) on a free coordinate of a linear model coasting at 10 for 100
// from X: the same rule (both step the velocity on its own values and add
// increments to the coordinate, so its rate never comes from the
// coordinate's absolute values). Park, BDF, ABM and the non-linear Gear,
// which a linear model takes too, are steps of the non-linear frame's table.
class FarLinearRuns : public BatchLogTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    BatchLogTest::SetUp();
    FSaved = IntegrationSettings;
    ClearRunCode();
  }
  void TearDown() override {
    IntegrationSettings = FSaved;
    BatchLogTest::TearDown();
  }

 private:
  TIntegrationSettings FSaved;
};

TEST(FarRunsTable, ListsEveryConstantStepMethodOfTheLinearFrame) {
  TModelKindFlags Kind;
  Kind.Linear = true;
  // Park, BDF, ABM and the non-linear Gear run a linear model by the steps
  // of the non-linear frame's table.
  TModelKindFlags NonLinear;
  const std::set<std::string> Stepped = RunnableMethodWords(NonLinear);
  for (const std::string& W : RunnableMethodWords(Kind)) {
    EXPECT_TRUE(W == "r-k" || W == "gear" || Stepped.count(W) == 1) << W;
  }
}

TEST_P(FarLinearRuns, AFreeCoordinateFarFromTheOriginKeepsItsRate) {
  for (double X : {0.0, 1e4, 1e5, 1e6}) {
    SCOPED_TRACE(testing::Message() << "from " << X);
    IntegrationSettings = TIntegrationSettings{};
    TModelKindFlags Kind;
    Kind.Linear = true;
    IntegrationSettings.Model = Kind;
    ASSERT_TRUE(ReadIntegrKey("method", GetParam()));
    IntegrationSettings.EndTime = 100;
    IntegrationSettings.OutputStep = 0.02;
    IntegrationSettings.ConstantStep = 0.005;
    TLinearModel L;
    L.Resize(1, 1);
    L.InverseMass = {0.5};
    L.Forces = [](double, const double*, const double*, double* F) { F[0] = 0; };
    L.Q[0] = X;
    L.V[0] = 10;
    TBdfTree Tree;
    TRunModel Run;
    Run.Trees.push_back(&Tree);
    Run.Linear = true;
    Run.LinearModel = &L;
    Run.States.push_back(
        TSubsystemState{1, 1, L.Q.data(), L.V.data(), L.Qp.data(), L.Vp.data(), nullptr});
    double dq = 0, dv = 0;
    size_t Points = 0;
    Run.OutputPoint = [&](double t) {
      ++Points;
      dq = std::max(dq, std::fabs(L.Q[0] - X - 10 * t));
      dv = std::max(dv, std::fabs(L.V[0] - 10));
    };
    ASSERT_EQ(RunIntegration(Run, RunModeFull), 0) << Log();
    ASSERT_EQ(Points, 5001u);
    const double Ulp = (X + 1000) * 0x1p-52;
    EXPECT_LE(dv, 100 * Ulp);
    EXPECT_LE(dq, 20000 * Ulp);
  }
}

INSTANTIATE_TEST_SUITE_P(Methods, FarLinearRuns, ::testing::Values("r-k", "gear"),
                         [](const ::testing::TestParamInfo<const char*>& I) {
                           return std::string(I.param == std::string("r-k") ? "rk" : I.param);
                         });

}  // namespace
