// The BDF step and the run loop on small models written out here: a
// harmonic oscillator and a pendulum as one-member trees whose mass matrix
// and force column the test gives to the tree step solve. Checked against
// their analytic solutions, the measured order of the method, the output
// points and the state after a run.
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "OscillatorModel.h"
#include "SolverTestSupport.h"
#include "elementbase/ReadUtil.h"
#include "sim/errors/ErrorCodes.h"
#include "sim/solvers/BdfStep.h"
#include "sim/solvers/Energy.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/LinearModel.h"
#include "sim/solvers/ParkStep.h"
#include "sim/solvers/RunLoop.h"
#include "sim/solvers/RunState.h"
#include "sim/solvers/TreeStep.h"
#include "sim/solvers/XvaRecording.h"

namespace {

class RunLoopTest : public BatchLogTest {
 protected:
  void SetUp() override {
    BatchLogTest::SetUp();
    FSaved = IntegrationSettings;
    IntegrationSettings = TIntegrationSettings{};
    ClearRunCode();
  }
  void TearDown() override {
    IntegrationSettings = FSaved;
    RunRecording = TRunRecording{};
    BatchLogTest::TearDown();
  }
  static void Settings(double End, double Step, double Tol, int32_t MaxOrder = 5) {
    IntegrationSettings.Method = MethodBDF;
    IntegrationSettings.EndTime = End;
    IntegrationSettings.OutputStep = Step;
    IntegrationSettings.Tolerance = Tol;
    IntegrationSettings.BdfMaxOrder = MaxOrder;
  }

 private:
  TIntegrationSettings FSaved;
};

TEST_F(RunLoopTest, OscillatorFollowsItsAnalyticSolutionAndEndsInTheInitialState) {
  Settings(5, 0.1, 1e-7);
  TOscillatorModel m(1.0, 0.0);
  m.Force = [&m](double q, double) { return -m.Mass * 4.0 * q; };  // w = 2
  ASSERT_EQ(RunIntegration(m.Run, RunModeFull), 0) << Log();
  // 51 output points: t = 0 and one per step, the last the first >= 5 s.
  ASSERT_EQ(m.Outputs.size(), 51u);
  EXPECT_EQ(m.Outputs[0].first, 0.0);
  EXPECT_EQ(m.Outputs[0].second, 1.0);
  EXPECT_GE(m.Outputs.back().first, 5.0);
  EXPECT_LT(m.Outputs[m.Outputs.size() - 2].first, 5.0);
  for (const auto& [t, q] : m.Outputs) EXPECT_NEAR(q, std::cos(2 * t), 2e-5) << t;
  // Every output point except t = 0 lies at or just beyond its output time.
  for (size_t i = 1; i < m.Outputs.size(); ++i)
    EXPECT_GE(m.Outputs[i].first, 0.1 * double(i) * (1 - 1e-9));
  // The run ends in the state it started from.
  EXPECT_EQ(m.q, 1.0);
  EXPECT_EQ(m.v, 0.0);
  EXPECT_EQ(RunState.t, 0.0);
  EXPECT_FALSE(RunState.Running);
  // Messages: 30, 31 first, 40 last, 50 once per output point.
  ASSERT_GE(m.Messages.size(), 3u);
  EXPECT_EQ(m.Messages[0], 30);
  EXPECT_EQ(m.Messages[1], 31);
  EXPECT_EQ(m.Messages.back(), 40);
  EXPECT_EQ(std::count(m.Messages.begin(), m.Messages.end(), 50), 51);
}

// Least-squares slope of Y over X.
double Slope(const std::vector<double>& X, const std::vector<double>& Y) {
  const double n = double(X.size());
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (size_t i = 0; i < X.size(); ++i) {
    sx += X[i];
    sy += Y[i];
    sxx += X[i] * X[i];
    sxy += X[i] * Y[i];
  }
  return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

// The oscillator q'' = -q from (1, 0) over 5 s with the settings as they
// stand: log of the accepted steps and log of the state error at the end.
std::pair<double, double> OscillatorErrorPoint() {
  TOscillatorModel m(1.0, 0.0);
  m.Force = [&m](double q, double) { return -m.Mass * q; };
  double tEnd = 0, qEnd = 0, vEnd = 0;
  m.Run.OutputPoint = [&](double t) {
    tEnd = t;
    qEnd = m.q;
    vEnd = m.v;
  };
  EXPECT_EQ(RunIntegration(m.Run, RunModeFull), 0);
  const double err = std::hypot(qEnd - std::cos(tEnd), vEnd + std::sin(tEnd));
  return {std::log(double(RunState.AcceptedSteps)), std::log(err)};
}

// Global error at the end against the step count for every maximum order:
// the slope of log(error) over log(steps) is -k. Over 40 s and eleven
// tolerances the start, which climbs through the low orders, weighs little
// and the fit does not hang on where the step control lands at one tolerance.
TEST_F(RunLoopTest, BdfOrderIsMeasuredForEveryMaximumOrder) {
  for (int32_t k = 2; k <= 5; ++k) {
    std::vector<double> logN, logE;
    for (double tol : {1e-5, 3e-6, 1e-6, 3e-7, 1e-7, 3e-8, 1e-8, 3e-9, 1e-9, 3e-10, 1e-10}) {
      Settings(40, 1, tol, k);
      const auto [n, e] = OscillatorErrorPoint();
      logN.push_back(n);
      logE.push_back(e);
    }
    EXPECT_NEAR(Slope(logN, logE), -double(k), 0.3) << "max order " << k;
  }
}

// ABM at order k corrects with the (k+1)-point Adams-Moulton formula and its
// acceleration pass (at order 1 the trapezoidal rule), so its global error
// falls as h^(k+1). The step only halves and doubles: over 40 s the start
// steps weigh little against the step count.
TEST_F(RunLoopTest, AbmReachesOrderOneAboveItsMaximumOrder) {
  for (int32_t k = 3; k <= 6; ++k) {
    std::vector<double> logN, logE;
    for (double tol : {1e-6, 1e-7, 1e-8, 1e-9, 1e-10, 1e-11}) {
      Settings(40, 1, tol);
      IntegrationSettings.Method = MethodABM;
      IntegrationSettings.AbmMaxOrder = k;
      const auto [n, e] = OscillatorErrorPoint();
      logN.push_back(n);
      logE.push_back(e);
    }
    EXPECT_NEAR(Slope(logN, logE), -double(k + 1), 0.3) << "ABM max order " << k;
  }
}

// Park (5) and BDF2 (8) with constant step: the output step, which is the
// step, halved four times. Both are of order 2.
TEST_F(RunLoopTest, ParkAndBdf2WithConstantStepAreOfOrderTwo) {
  for (int32_t method : {MethodPark, MethodGearNonLinear}) {
    std::vector<double> logN, logE;
    for (double h = 0.1; h > 0.006; h /= 2) {
      Settings(5, h, 2e-3);
      IntegrationSettings.Method = method;
      IntegrationSettings.ParkVarStep = false;
      const auto [n, e] = OscillatorErrorPoint();
      logN.push_back(n);
      logE.push_back(e);
    }
    ASSERT_EQ(logN.size(), 5u);
    EXPECT_NEAR(Slope(logN, logE), -2, 0.3) << "method " << method;
  }
}

// With variable step both follow the oscillator within the tolerance's
// reach and the step grows from the start phase's substeps.
TEST_F(RunLoopTest, ParkAndBdf2WithVariableStepFollowTheOscillator) {
  for (int32_t method : {MethodPark, MethodGearNonLinear}) {
    Settings(5, 0.1, 1e-6);
    IntegrationSettings.Method = method;
    TOscillatorModel m(1.0, 0.0);
    m.Force = [&m](double q, double) { return -m.Mass * 4.0 * q; };
    double maxErr = 0;
    m.Run.OutputPoint = [&](double t) {
      maxErr = std::max(maxErr, std::fabs(m.q - std::cos(2 * t)));
    };
    ASSERT_EQ(RunIntegration(m.Run, RunModeFull), 0) << Log();
    EXPECT_LT(maxErr, 1e-3) << "method " << method;
    EXPECT_GT(maxErr, 0) << "method " << method;
    EXPECT_LT(RunState.AcceptedSteps, 20000) << "method " << method;
  }
}

// The model hears of every step the start phase accepts (message 140 at
// each substep, then the loop's own after the phase), for both methods and
// each start discretisation: after the output point at t = 0 the first
// messages come at the substeps hs, 2 hs, ..., 2 D hs.
TEST_F(RunLoopTest, TheParkStartPhaseSendsMessage140AfterEverySubstep) {
  for (int32_t method : {MethodPark, MethodGearNonLinear})
    for (int32_t D : {1, 2, 3}) {
      SCOPED_TRACE(testing::Message() << "method " << method << ", parkstartdiscr " << D);
      Settings(0.05, 0.01, 1e-2);
      IntegrationSettings.Method = method;
      IntegrationSettings.ParkVarStep = false;
      IntegrationSettings.ParkStartDiscr = D;
      TOscillatorModel m(1.0, 0.0);
      m.Force = [&m](double q, double) { return -m.Mass * q; };
      std::vector<double> times;
      bool started = false;
      m.Run.SendRunMessage = [&](int32_t Msg) {
        if (Msg == 50) started = true;
        if (Msg == 140 && started) times.push_back(RunState.t);
        return 0;
      };
      ASSERT_EQ(RunIntegration(m.Run, RunModeFull), 0) << Log();
      ASSERT_GE(times.size(), size_t(2 * D + 1));
      const double hs = times[0];
      ASSERT_GT(hs, 0);
      for (int32_t j = 1; j <= 2 * D; ++j) EXPECT_NEAR(times[size_t(j - 1)], j * hs, 1e-12 * j);
      EXPECT_DOUBLE_EQ(times[size_t(2 * D)], times[size_t(2 * D - 1)]);
    }
}

// The error estimate's norm keeps its place as the correction's does: the
// member and component of the largest distance from the extrapolation, the
// first of equal ones.
TEST(ParkErrorNormTest, TheLargestDistanceKeepsItsPlace) {
  std::vector<double> q(3), v(3), a(3), vp(3), qp1 = {0, 0.5, -0.2}, qp2 = {0.1, 0.9, 0.9};
  TBdfTree T;
  T.Members.resize(2);
  T.Members[0].Bind(3, q.data(), v.data(), a.data(), qp1.data(), vp.data());
  T.Members[1].Bind(3, q.data(), v.data(), a.data(), qp2.data(), vp.data());
  T.Members[0].Sq.assign(3, 0.0);
  T.Members[1].Sq = {0, 0.2, 0.2};
  ParkMaxMember = ParkMaxComponent = 0;
  EXPECT_NEAR(ParkErrorNorm(T), 0.7, 1e-15);
  EXPECT_EQ(ParkMaxMember, 2);
  EXPECT_EQ(ParkMaxComponent, 2);
}

// q'' = -w^2 q as a linear model: inverse mass 1/m, force vector k q.
struct TLinearOscillator {
  double Mass = 2, Stiffness = 8;  // w = 2
  TLinearModel L;
  TBdfTree Tree;
  TRunModel Run;
  double tEnd = 0, qEnd = 0, vEnd = 0;

  explicit TLinearOscillator(double q0) {
    L.Resize(1, 1);
    L.InverseMass = {1 / Mass};
    L.Forces = [this](double, const double* q, const double*, double* F) {
      F[0] = Stiffness * q[0];
    };
    L.Q[0] = q0;
    Run.Trees.push_back(&Tree);
    Run.Linear = true;
    Run.LinearModel = &L;
    Run.States.push_back(
        TSubsystemState{1, 1, L.Q.data(), L.V.data(), L.Qp.data(), L.Vp.data(), nullptr});
    Run.OutputPoint = [this](double t) {
      tEnd = t;
      qEnd = L.Q[0];
      vEnd = L.V[0];
    };
  }
  double Omega() const { return std::sqrt(Stiffness / Mass); }
};

// Runge-Kutta 4 and Gear 2 with the constant step halved four times: orders
// 4 and 2 against x0 cos(w t).
TEST_F(RunLoopTest, ConstantStepMethodsReachTheirOrder) {
  struct TCase {
    int32_t Method, Order;
    double FirstStep;
  };
  for (const TCase& C : {TCase{MethodRungeKutta4, 4, 0.04}, TCase{MethodGear2, 2, 0.01}}) {
    std::vector<double> logN, logE;
    for (double h = C.FirstStep; h > C.FirstStep / 20; h /= 2) {
      Settings(5, 0.2, 1e-3);
      IntegrationSettings.Method = C.Method;
      IntegrationSettings.ConstantStep = h;
      TLinearOscillator m(0.7);
      ASSERT_EQ(RunIntegration(m.Run, RunModeFull), 0) << Log();
      ASSERT_NEAR(m.tEnd, 5, 1e-9);
      const double w = m.Omega();
      logN.push_back(std::log(m.tEnd / h));
      logE.push_back(std::log(std::hypot(m.qEnd - 0.7 * std::cos(w * m.tEnd),
                                         (m.vEnd + 0.7 * w * std::sin(w * m.tEnd)) / w)));
      EXPECT_EQ(IntegrationSettings.Method, C.Method);
    }
    ASSERT_EQ(logN.size(), 5u);
    EXPECT_NEAR(Slope(logN, logE), -double(C.Order), 0.3) << "method " << C.Method;
  }
}

// Force laws with internal state read the current step: under the constant-
// step methods it is h0 at every evaluation of the run (the Gear 2 start
// takes half steps), never a value left by an earlier variable-step run.
TEST_F(RunLoopTest, ConstantStepMethodsPublishTheirStep) {
  for (int32_t method : {MethodRungeKutta4, MethodGear2}) {
    Settings(1, 0.1, 1e-3);
    IntegrationSettings.Method = method;
    IntegrationSettings.ConstantStep = 0.005;
    TLinearOscillator m(0.7);
    const auto forces = m.L.Forces;
    std::vector<double> seen;
    m.L.Forces = [&](double t, const double* q, const double* v, double* F) {
      if (t > 0.01 + 1e-12) seen.push_back(RunState.StepTaken);
      forces(t, q, v, F);
    };
    RunState.StepTaken = 0.123;  // left by an earlier run
    ASSERT_EQ(RunIntegration(m.Run, RunModeFull), 0) << Log();
    ASSERT_FALSE(seen.empty());
    for (double h : seen) ASSERT_EQ(h, 0.005) << "method " << method;
  }
}

// The substeps of an interval: the remainder step (negative when the count
// was rounded up), the skipped rounding residue, an empty and a backward
// interval. Runge-Kutta 4 evaluates four times per substep.
TEST_F(RunLoopTest, RungeKuttaSubstepsCoverTheInterval) {
  struct TCase {
    double Start, End, Step;
    int64_t Evaluations;
  };
  const TCase Cases[] = {
      {0, 0.027, 0.01, 16},    // 3 steps of 0.01 and one of -0.003
      {0, 0.02, 0.0005, 160},  // 40 steps; the residue is skipped
      {0.3, 0.3, 0.01, 0},     // nothing to do
      {0, -0.02, 0.01, 8},     // backwards with -0.01
  };
  for (const TCase& C : Cases) {
    TLinearOscillator m(0.7);
    const double w = m.Omega();
    // The state at Start on the exact solution.
    m.L.Q[0] = 0.7 * std::cos(w * C.Start);
    m.L.V[0] = -0.7 * w * std::sin(w * C.Start);
    RunState.Evaluations = 0;
    AdvanceRungeKutta4(m.L, C.Start, C.End, C.Step);
    EXPECT_EQ(RunState.Evaluations, C.Evaluations) << C.End;
    EXPECT_DOUBLE_EQ(RunState.t, C.End);
    EXPECT_NEAR(m.L.Q[0], 0.7 * std::cos(w * C.End), 1e-9) << C.End;
  }
}

// An explicit method on a stiff spring: divergence, never an endless run;
// methods 2 and 4 without prepared equations fall back to BDF with a log line.
TEST_F(RunLoopTest, ConstantStepMethodsFailAndFallBackAsFailuresShould) {
  for (int32_t method : {MethodRungeKutta4, MethodGear2}) {
    MessageLog->clear();
    Settings(5, 0.1, 1e-3);
    IntegrationSettings.Method = method;
    TLinearOscillator m(0.7);
    m.Stiffness = 1e8;
    EXPECT_EQ(RunIntegration(m.Run, RunModeFull), RunCodeDiverged) << method;
    EXPECT_EQ(m.L.Q[0], 0.7);
    EXPECT_NE(Log().find(LoadString(400).substr(0, 10)), std::string::npos) << Log();
  }
  MessageLog->clear();
  Settings(1, 0.1, 1e-7);
  IntegrationSettings.Method = MethodRungeKutta4;
  TOscillatorModel m(1.0, 0.0);
  m.Force = [&m](double q, double) { return -m.Mass * 4.0 * q; };
  ASSERT_EQ(RunIntegration(m.Run, RunModeFull), 0) << Log();
  EXPECT_EQ(IntegrationSettings.Method, MethodBDF);
  EXPECT_NE(Log().find(FormatText(LoadString(90440), {"2"})), std::string::npos) << Log();
  EXPECT_NEAR(m.Outputs.back().second, std::cos(2 * m.Outputs.back().first), 1e-5);
}

// Runs that fail: each ends with its code in the log and puts the initial
// state back.
TEST_F(RunLoopTest, FailuresEndWithTheirCodeAndTheInitialState) {
  struct TCase {
    const char* What;
    int32_t Method;
    std::function<void(TOscillatorModel&)> Change;
    int32_t Code;
    int32_t LogText;
  };
  const TCase Cases[] = {
      {"a method number without a step routine", 7, nullptr, RunCodeMethodNotBuilt, 397},
      {"zero mass", MethodBDF, [](TOscillatorModel& m) { m.Mass = 0; }, 58, 392},
      {"force NaN after 1 s", MethodBDF,
       [](TOscillatorModel& m) {
         m.Force = [](double, double) { return RunState.t > 1 ? std::nan("") : -1.0; };
       },
       RunCodeDiverged, 400},
      {"ABM: force NaN after 1 s", MethodABM,
       [](TOscillatorModel& m) {
         m.Force = [](double, double) { return RunState.t > 1 ? std::nan("") : -1.0; };
       },
       RunCodeDiverged, 400},
      {"ABM: zero mass", MethodABM, [](TOscillatorModel& m) { m.Mass = 0; }, 58, 392},
      {"BDF2: force NaN after 1 s", MethodGearNonLinear,
       [](TOscillatorModel& m) {
         m.Force = [](double, double) { return RunState.t > 1 ? std::nan("") : -1.0; };
       },
       RunCodeDiverged, 400},
      // A tolerance no step can meet: the halvings stop at the minimum step.
      {"Park: error test never passes", MethodPark,
       [](TOscillatorModel&) {
         IntegrationSettings.Tolerance = 1e-300;
         IntegrationSettings.ParkMinStep = 1e-6;
       },
       RunCodeStepTooSmall, 371},
      // A stiff spring with constant step: the corrections grow.
      {"Park with constant step on a stiff spring", MethodPark,
       [](TOscillatorModel& m) {
         IntegrationSettings.ParkVarStep = false;
         m.Force = [&m](double q, double) { return -m.Mass * 1e8 * q; };
       },
       RunCodeDiverged, 400},
      {"answer 1100 to message 140", MethodBDF,
       [](TOscillatorModel& m) {
         m.Run.SendRunMessage = [](int32_t Msg) { return Msg == 140 ? StopAnswer : 0; };
       },
       RunCodeStopped, 816},
      {"exception in message 30", MethodBDF,
       [](TOscillatorModel& m) {
         m.Run.SendRunMessage = [](int32_t Msg) -> int32_t {
           if (Msg == 30) throw std::runtime_error("user routine");
           return 0;
         };
       },
       RunCodeException, 0},
      {"exception in an output", MethodBDF,
       [](TOscillatorModel& m) {
         m.Run.OutputPoint = [](double t) {
           if (t > 0.5) throw std::runtime_error("output");
         };
       },
       RunCodeException, 384},
  };
  for (const TCase& C : Cases) {
    MessageLog->clear();
    Settings(5, 0.1, 1e-6);
    IntegrationSettings.Method = C.Method;
    TOscillatorModel m(0.3, 0.2);
    m.Force = [&m](double q, double) { return -m.Mass * q; };
    if (C.Change) C.Change(m);
    EXPECT_EQ(RunIntegration(m.Run, RunModeFull), C.Code) << C.What;
    EXPECT_EQ(m.q, 0.3) << C.What;
    EXPECT_EQ(m.v, 0.2) << C.What;
    EXPECT_EQ(RunCode, 0) << C.What;
    ASSERT_FALSE(MessageLog->empty()) << C.What;
    if (C.LogText != 0) {
      std::string text = LoadString(C.LogText);
      text = text.substr(0, text.find('%'));
      EXPECT_NE(Log().find(text), std::string::npos) << C.What << "\n" << Log();
    } else {
      EXPECT_NE(Log().find("Error in control file, INTEGRBEGIN_MESSAGE"), std::string::npos);
    }
  }
}

TEST_F(RunLoopTest, ForceTestModeGivesOnlyTheInitialPoint) {
  Settings(5, 0.1, 1e-6);
  TOscillatorModel m(0.5, 0.0);
  m.Force = [&m](double q, double) { return -m.Mass * 9.81 * q; };
  ASSERT_EQ(RunIntegration(m.Run, RunModeForceTest), 0);
  ASSERT_EQ(m.Outputs.size(), 1u);
  EXPECT_EQ(m.Outputs[0].first, 0.0);
  // The trial step leaves the acceleration at t = 0.
  EXPECT_NEAR(m.a, -9.81 * 0.5, 1e-6);
}

TEST_F(RunLoopTest, FinishConditionsWithNoneEnabledAreIgnoredInBatchWithAWarning) {
  Settings(1, 0.1, 1e-6);
  TOscillatorModel m(1.0, 0.0);
  m.Force = [&m](double q, double) { return -m.Mass * q; };
  m.Run.HasFinishConditions = true;
  m.Run.FinishConditionsEnabled = false;
  m.Run.FinishConditionsPending = [] { return true; };  // none would ever be met
  ASSERT_EQ(RunIntegration(m.Run, RunModeFull), 0);
  EXPECT_EQ(m.Outputs.size(), 11u);
  EXPECT_NE(Log().find(LoadString(386)), std::string::npos);
}

// An enabled set is obeyed in batch: the run goes past the end time until
// the set is satisfied, checked before every output step.
TEST_F(RunLoopTest, FinishConditionsWithAnEnabledOneEndTheBatchRun) {
  Settings(1, 0.1, 1e-6);
  TOscillatorModel m(1.0, 0.0);
  m.Force = [&m](double q, double) { return -m.Mass * q; };
  m.Run.HasFinishConditions = true;
  m.Run.FinishConditionsPending = [] { return !(RunState.t > 1.5 + 1e-9); };
  ASSERT_EQ(RunIntegration(m.Run, RunModeFull), 0);
  // Well past the end time 1: the first point above 1.5 ends the run
  // (points are at the trees' times, a little past the nominal ones).
  ASSERT_GE(m.Outputs.size(), 16u);
  EXPECT_LE(m.Outputs.size(), 17u);
  EXPECT_GT(m.Outputs.back().first, 1.5 + 1e-9);
  EXPECT_LE(m.Outputs[m.Outputs.size() - 2].first, 1.5 + 1e-9);
  EXPECT_EQ(Log().find(LoadString(386)), std::string::npos);
}

// The recording: marker, one frame per output point, written with its
// parameters under temporary names and renamed at the end.
TEST_F(RunLoopTest, RecordingHoldsTheMarkerAndOneFramePerOutputPoint) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("vx_runloop_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  Settings(1, 0.1, 1e-7);
  TOscillatorModel m(0.5, 0.0);
  m.Force = [&m](double q, double) { return -m.Mass * q; };
  RunRecording.On = true;
  RunRecording.Folder = dir.string();
  RunRecording.Name = "osc";
  // The parameters go to a temporary beside the recording, renamed with it.
  std::string xvp;
  RunRecording.WriteParameters = [&](const std::string& Path) {
    xvp = Path;
    std::ofstream(Path, std::ios::binary) << "par\r\n";
    return true;
  };
  ASSERT_EQ(RunIntegration(m.Run, RunModeFull), 0) << Log();
  EXPECT_FALSE(RunRecording.Failed);
  EXPECT_EQ(std::filesystem::path(xvp).parent_path(), dir);
  EXPECT_NE(xvp, (dir / "osc.xvp").string());
  EXPECT_FALSE(std::filesystem::exists(xvp));
  std::ifstream par(dir / "osc.xvp", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(par), std::istreambuf_iterator<char>()),
            "par\r\n");
  std::ifstream in(dir / "osc.xva", std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_EQ(bytes.size(), 4u + 11u * 4u * 4u);
  EXPECT_EQ(bytes.substr(0, 4), "xva.");
  float f[4];
  std::memcpy(f, bytes.data() + 4, sizeof f);
  EXPECT_EQ(f[0], 0.0f);
  EXPECT_EQ(f[1], 0.5f);
  EXPECT_EQ(f[2], 0.0f);
  EXPECT_NEAR(f[3], -0.5f, 1e-5);
  std::memcpy(f, bytes.data() + 4 + 10 * 16, sizeof f);
  // The last frame is at the tree's time, the first at or past 1 s.
  EXPECT_GE(f[0], 1.0f);
  EXPECT_LT(f[0], 1.1f);
  EXPECT_NEAR(f[1], 0.5 * std::cos(double(f[0])), 1e-5);
  // Nothing else is left in the folder.
  size_t files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++files;
  EXPECT_EQ(files, 2u);
  std::filesystem::remove_all(dir);
}

TEST_F(RunLoopTest, RecordingThatCannotBeCreatedIsReportedAndTheRunGoesOn) {
  Settings(0.5, 0.1, 1e-6);
  TOscillatorModel m(0.5, 0.0);
  m.Force = [&m](double q, double) { return -m.Mass * q; };
  RunRecording.On = true;
  RunRecording.Folder = "/nonexistent_folder_of_the_test";
  RunRecording.Name = "osc";
  EXPECT_EQ(RunIntegration(m.Run, RunModeFull), 0);
  EXPECT_TRUE(RunRecording.Failed);
  EXPECT_NE(Log().find("/nonexistent_folder_of_the_test/osc.xva"), std::string::npos) << Log();
  EXPECT_EQ(m.Outputs.size(), 6u);
}

// The example pendulum (m = 2, l = 1, J = 0.008, g = 9.81, from 0.5 rad at
// rest) as a one-coordinate tree: its period against the complete elliptic
// integral, its energy (through the body energy) against its initial value.
struct TPendulumRun {
  std::vector<std::pair<double, double>> Points;  // (t, q)
  double MaxDrift = 0;                            // max |E - E0| / |E0|
};

TPendulumRun RunPendulum(double Step, double Tol) {
  const double m = 2, l = 1, J = 0.008, g = 9.81;
  IntegrationSettings.EndTime = 5;
  IntegrationSettings.OutputStep = Step;
  IntegrationSettings.Tolerance = Tol;
  TOscillatorModel p(0.5, 0.0);
  p.Mass = m * l * l + J;
  p.Force = [&](double q, double) { return -m * g * l * std::sin(q); };
  auto energy = [&]() {
    TEnergyBody b;
    b.Mass = m;
    b.Inertia = {0, 0, 0, 0, 0, 0, 0, 0, J};
    b.Center = {0, -l, 0};
    const double c = std::cos(p.q), s = std::sin(p.q);
    b.A = {c, s, 0, -s, c, 0, 0, 0, 1};
    b.Omega = {0, 0, p.v};
    return ComputeEnergy({b}, {0, -1, 0});
  };
  const double E0 = energy();
  TPendulumRun R;
  p.Run.OutputPoint = [&](double t) {
    R.Points.emplace_back(t, p.q);
    R.MaxDrift = std::max(R.MaxDrift, std::fabs(energy() - E0) / std::fabs(E0));
  };
  EXPECT_EQ(RunIntegration(p.Run, RunModeFull), 0);
  return R;
}

TEST_F(RunLoopTest, PendulumPeriodMatchesTheEllipticIntegral) {
  const double m = 2, l = 1, J = 0.008, g = 9.81, theta0 = 0.5;
  const double period =
      4 * std::comp_ellint_1(std::sin(theta0 / 2)) / std::sqrt(m * g * l / (m * l * l + J));
  EXPECT_NEAR(period, 2.04194, 1e-5);
  const TPendulumRun R = RunPendulum(0.01, 1e-6);
  ASSERT_EQ(R.Points.size(), 501u);
  // Downward zero crossings (q from + to -), linearly interpolated.
  std::vector<double> crossings;
  for (size_t i = 1; i < R.Points.size(); ++i) {
    const auto [t0, q0] = R.Points[i - 1];
    const auto [t1, q1] = R.Points[i];
    if (q0 > 0 && q1 <= 0) crossings.push_back(t0 + (t1 - t0) * q0 / (q0 - q1));
  }
  ASSERT_GE(crossings.size(), 2u);
  EXPECT_NEAR((crossings[1] - crossings[0]) / period, 1.0, 1e-4);
}

// With a step cap that leaves the tolerance in charge, a hundred times
// smaller tolerance keeps the energy at least five times closer.
TEST_F(RunLoopTest, PendulumEnergyFollowsTheTolerance) {
  const double coarse = RunPendulum(0.5, 1e-6).MaxDrift;
  const double fine = RunPendulum(0.5, 1e-8).MaxDrift;
  EXPECT_LE(coarse, 1e-4);
  EXPECT_LE(5 * fine, coarse) << coarse << " " << fine;
}

// A run that diverges keeps the frames up to the failure, each complete.
TEST_F(RunLoopTest, DivergingRunKeepsWholeFramesUpToTheFailure) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("vx_runloop_div_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  Settings(5, 0.1, 1e-6);
  TOscillatorModel m(0.5, 0.0);
  m.Force = [](double, double) { return RunState.t > 1 ? std::nan("") : -1.0; };
  RunRecording.On = true;
  RunRecording.Folder = dir.string();
  RunRecording.Name = "div";
  EXPECT_EQ(RunIntegration(m.Run, RunModeFull), RunCodeDiverged);
  const auto size = std::filesystem::file_size(dir / "div.xva");
  EXPECT_EQ((size - 4) % 16, 0u);
  EXPECT_GE((size - 4) / 16, 10u);  // the points up to 1 s
  EXPECT_LT((size - 4) / 16, 51u);
  std::filesystem::remove_all(dir);
}

}  // namespace
namespace {

// Neither BDF nor ABM shortens a step to meet an output time: an output
// point is the end of the first step that reaches it, at most one output
// step later, and its state is the solution at that point's own time.
TEST_F(RunLoopTest, OutputPointsLieAtOrPastTheirOutputTimesWithinOneOutputStep) {
  for (int32_t Method : {MethodABM, MethodBDF})
    for (double Tol : {1e-3, 1e-9}) {
      SCOPED_TRACE(testing::Message() << "method " << Method << ", tolerance " << Tol);
      Settings(2, 0.01, Tol);
      IntegrationSettings.Method = Method;
      TOscillatorModel m(1.0, 0.0);
      m.Force = [&m](double q, double) { return -m.Mass * 4.0 * q; };
      ASSERT_EQ(RunIntegration(m.Run, RunModeFull), 0) << Log();
      ASSERT_EQ(m.Outputs.size(), 201u);
      double Late = 0;
      for (size_t i = 1; i < m.Outputs.size(); ++i) {
        const auto [t, q] = m.Outputs[i];
        const double Nominal = 0.01 * double(i);
        EXPECT_GE(t, Nominal * (1 - 1e-9)) << i;
        EXPECT_LT(t, Nominal + 0.01) << i;
        EXPECT_NEAR(q, std::cos(2 * t), Tol < 1e-6 ? 1e-6 : 2e-2) << i;
        Late = std::max(Late, t - Nominal);
      }
      // Past the output times by more than rounding: no step was shortened.
      EXPECT_GT(Late, 1e-3);
    }
}

}  // namespace
