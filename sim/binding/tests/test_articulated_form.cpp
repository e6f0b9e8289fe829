// Runs of libraries of the articulated form (separate bodies, /M1) that
// vxinput really generated and g++ really built: examples/chain6 moves as
// the same chain generated in the direct form (/M0), in the simulator and
// through vxsimul's batch run, and a link without inertia on its hinge ends
// the run with the singular-matrix code. After a step the bodies'
// accelerations of the articulated form equal the direct form's for the same
// coordinate accelerations and the rates of the bodies' velocities.
//
// The two forms give the same accelerations to rounding, but the step and
// order choice of the variable-step method reacts to rounding, so the runs
// step at different times: the motions are compared at the steps of one run
// with the other run interpolated there (quintic Hermite over its steps'
// coordinates, velocities and accelerations).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "foundation/LangTable.h"
#include "foundation/tests/ShippedText.h"
#include "model/ModelTime.h"
#include "platform/Process.h"
#include "platform/tests/support/FileText.h"
#include "sim/binding/ArticulatedForm.h"
#include "sim/binding/Dispatch.h"
#include "sim/binding/ModelProcs.h"
#include "sim/binding/SimRun.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/binding/SubsystemTrees.h"
#include "sim/binding/TreeSolve.h"
#include "sim/binding/tests/BindingTestSupport.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/RunCodes.h"
#include "sim/solvers/RunLoop.h"
#include "sim/solvers/RunState.h"

namespace fs = std::filesystem;

namespace {

// A link on a hinge at the end of a pendulum, with no mass and no inertia:
// its joint carries nothing.
const char* const MasslessLink =
    "with main; version=30 ;\n"
    "  type=mbs; eqtype = nonlinear;  autogravity=false; size=1; scene=0; \n"
    "  with egravity; gravityz=-1.0; \n"
    "$ Bodies\n"
    "with body1; name=\"rod\"; \n"
    "  m=1; ixx=0.08; iyy=0.08; izz=0.001; rcz=-0.25; \n"
    "with body2; name=\"vane\"; \n"
    "  m=0; ixx=0; iyy=0; izz=0; \n"
    "$ Joints\n"
    "with joint1; name=\"hinge\"; type=rotat; bd1=\"Base0\"; bd2=\"rod\"; \n"
    "  with jnt1dof; \n"
    "  e1y= 1.; e2y= 1.; coord0= 3.E-1; \n"
    "with joint2; name=\"spin\"; type=rotat; bd1=\"rod\"; bd2=\"vane\"; \n"
    "  with jnt1dof; \n"
    "  ro1z=-0.5; \n"
    "  e1z= 1.; e2z= 1.; \n"
    "with end;\n";

// The state after an accepted step: t, then q, v and a of subsystem 1.
using TSample = std::vector<double>;

class ArticulatedFormTest : public RunBindingTest {
 protected:
  // Writes Text as Temp/Name/input.dat and has vxinput synthesise it by
  // Method (/M0 direct, /M1 separate bodies) and build it with g++ (/L1) or
  // fpc (/L0).
  fs::path Generate(const std::string& Name, const std::string& Text, const std::string& Method,
                    const std::string& Language = "/L1") {
    const fs::path F = Temp.Path / Name;
    fs::create_directories(F);
    std::ofstream(F / "input.dat", std::ios::binary) << Text;
    const fs::path Log = Temp.Path / (Name + ".in.log");
    const TProcessResult R =
        RunAndWait((fs::path(VX_BUILD_ROOT) / "bin" / "vxinput").string(),
                   {F.string(), "/G", "/C", Language, Method, "/F" + Log.string()}, {},
                   Temp.Path / (Name + ".in.out"), 300000);
    EXPECT_TRUE(R.Ok()) << ReadAll(Log);
    EXPECT_TRUE(fs::exists(F / "VxTask.so")) << ReadAll(Log);
    return F;
  }
  // Opens the model of form Form and runs it with BDF for EndTime s;
  // Steps gets the start and the state after every accepted step, Outputs
  // (when given) at every output point the time, q, v and a of subsystem 1
  // and every body's acceleration and angular acceleration.
  int32_t RunInSimulator(const fs::path& F, int32_t Form, double EndTime,
                         std::vector<TSample>& Steps, std::vector<TSample>* Outputs = nullptr) {
    if (!MainObject.OpenModelFolder(F)) {
      ADD_FAILURE() << "cannot open " << F;
      return -1;
    }
    TSimSubsystem& S = *SimSubsystems[1];
    EXPECT_FALSE(S.NoLibrary);
    EXPECT_EQ(S.ModelForm, Form);
    ClearRunCode();
    IntegrationSettings.Method = MethodBDF;
    IntegrationSettings.EndTime = EndTime;
    IntegrationSettings.OutputStep = 0.01;
    IntegrationSettings.Tolerance = 1e-11;
    TSimRun Run;
    BuildSimRun(Run);
    auto Sample = [&S, &Steps](double t) {
      TSample P{t};
      for (const std::vector<double>* V : {&S.Coords, &S.Velocities, &S.Accelerations})
        P.insert(P.end(), V->begin(), V->begin() + S.NCoords);
      Steps.push_back(P);
    };
    Sample(0);
    auto After = Run.Model.AfterTreeStep;
    Run.Model.AfterTreeStep = [&, After](int32_t Tree) {
      After(Tree);
      Sample(RunState.t);
    };
    auto Output = Run.Model.OutputPoint;
    Run.Model.OutputPoint = [&, Output](double t) {
      Output(t);
      if (Outputs == nullptr) return;
      TSample P{t};
      for (const std::vector<double>* V : {&S.Coords, &S.Velocities, &S.Accelerations})
        P.insert(P.end(), V->begin(), V->begin() + S.NCoords);
      for (int32_t b = 1; b <= S.BodyCount; ++b)
        for (const TVec3* V :
             {&S.Bodies[size_t(b)]->Acceleration(), &S.Bodies[size_t(b)]->AngularAcceleration()})
          P.insert(P.end(), V->begin(), V->end());
      Outputs->push_back(P);
    };
    const int32_t Code = RunIntegration(Run.Model, RunModeFull);
    MainObject.CloseModel();
    TreeList.clear();
    return Code;
  }
  // vxsimul's batch run of the model for 1 s with BDF; the recording as
  // floats (false when the program failed).
  static bool RunBatch(const fs::path& F, std::vector<float>& Values, std::string& LogText) {
    std::ofstream(F / "last.icf") << "icf\nwith integr;\n"
                                     "tout = 1; step = 0.01; error = 1e-11; method = bdf;\n"
                                     "with end;\n";
    fs::remove(F / "run.xva");
    const fs::path Log = F.string() + ".sim.log";
    const TProcessResult R = RunAndWait((fs::path(VX_BUILD_ROOT) / "bin" / "vxsimul").string(),
                                        {F.string(), "/B", "/Xrun", "/F" + Log.string()}, {},
                                        F.string() + ".sim.out", 300000);
    LogText = ReadAll(Log);
    const std::string X = ReadAll(F / "run.xva");
    Values.clear();
    if (X.size() > 4 && X.substr(0, 4) == "xva.") {
      Values.resize((X.size() - 4) / sizeof(float));
      std::memcpy(Values.data(), X.data() + 4, Values.size() * sizeof(float));
    }
    return R.Ok();
  }
};

// A state of subsystem 1: time, coordinates, velocities.
struct TState {
  double t = 0;
  std::vector<double> q, v;
};

// Makes State the current and the predicted state of the open model.
void SetState(const TState& State) {
  TSimSubsystem& S = *SimSubsystems[1];
  ModelTime = State.t;
  std::copy(State.q.begin(), State.q.end(), S.Coords.begin());
  std::copy(State.q.begin(), State.q.end(), S.PredictorCoords.begin());
  std::copy(State.v.begin(), State.v.end(), S.Velocities.begin());
  std::copy(State.v.begin(), State.v.end(), S.PredictorVelocities.begin());
}

// The coordinate accelerations at the state set, as a step evaluates them:
// the articulated form by its solver, the direct form as -M^-1 f from its
// mass matrix and force vector (solved densely here).
std::vector<double> CoordinateAccelerations() {
  TSimSubsystem& S = *SimSubsystems[1];
  const size_t n = size_t(S.NCoords);
  ClearTreeForces(1);
  EvaluateTreeForNewton(1);
  std::vector<double> a(n, 0.0);
  if (S.ModelForm == 1) {
    EXPECT_EQ(ArticulatedAccelerations(S, a.data()), 0);
    return a;
  }
  return DenseTreeAccelerations();
}

// The output evaluation of the tree at the state set with accelerations a:
// per body its origin acceleration and angular acceleration (Rates false),
// or its origin velocity and angular velocity (Rates true); world axes.
std::vector<double> BodyMotion(const std::vector<double>& a, bool Velocities) {
  TSimSubsystem& S = *SimSubsystems[1];
  std::copy(a.begin(), a.end(), S.Accelerations.begin());
  ClearTreeForces(1);
  S.UpdateKinematics();
  GuardedParCalc(1);
  CalcTreeState(1);
  std::vector<double> Out;
  for (int32_t b = 1; b <= S.BodyCount; ++b) {
    TSimRigidBody& B = *S.Bodies[size_t(b)];
    for (const TVec3* V : Velocities ? std::array{&B.Velocity(), &B.AngularVelocity()}
                                     : std::array{&B.Acceleration(), &B.AngularAcceleration()})
      Out.insert(Out.end(), V->begin(), V->end());
  }
  return Out;
}

// At the state set: the library's answers for all bodies in one call equal
// its per-body answers record for record, those equal its separate
// routines' bit for bit, and the step's accelerations are the same, to the
// bit, when the library is asked body by body or through the separate
// routines (a library generated before the gathered entries).
void ExpectGatheredAnswersAsSeparate() {
  TSimSubsystem& S = *SimSubsystems[1];
  ASSERT_TRUE(S.HasEntry(meArtBodiesCalc));
  ASSERT_TRUE(S.HasEntry(meArtBodyCalc));
  const std::vector<double> All = CoordinateAccelerations();
  double* x = S.PredictorCoords.data();
  double* v = S.PredictorVelocities.data();
  auto Same = [](const double* a, const double* b, size_t n) {
    return std::memcmp(a, b, n * sizeof(double)) == 0;
  };
  constexpr size_t RecDoubles = sizeof(TArtBodyRec) / sizeof(double);
  {
    const int32_t nb = S.BodyCount;
    // One record more than the bodies: the library writes no further.
    std::vector<TArtBodyRec> Recs(size_t(nb) + 1);
    std::fill(&Recs[0].acc[0], &Recs[0].acc[0] + Recs.size() * RecDoubles, 7.25);
    // Too small an array for the bodies: nothing written, the count answered.
    EXPECT_EQ(CallArtBodiesCalc(Recs.data(), nb - 1, x, v, 1), nb);
    EXPECT_TRUE(std::all_of(&Recs[0].acc[0], &Recs[0].acc[0] + Recs.size() * RecDoubles,
                            [](double d) { return d == 7.25; }));
    ASSERT_EQ(CallArtBodiesCalc(Recs.data(), nb + 1, x, v, 1), nb);
    EXPECT_TRUE(std::all_of(&Recs[size_t(nb)].acc[0], &Recs[size_t(nb)].acc[0] + RecDoubles,
                            [](double d) { return d == 7.25; }));
    for (int32_t b = 1; b <= nb; ++b) {
      TArtBodyRec G;
      std::fill(&G.acc[0], &G.acc[0] + RecDoubles, 7.25);
      ASSERT_TRUE(CallArtBodyCalc(&G, x, v, b, 1));
      EXPECT_TRUE(Same(&G.acc[0], &Recs[size_t(b - 1)].acc[0], RecDoubles)) << "body " << b;
    }
  }
  void* AllEntry = S.Entries[meArtBodiesCalc];
  S.Entries[meArtBodiesCalc] = nullptr;
  const std::vector<double> Gathered = CoordinateAccelerations();
  for (int32_t b = 1; b <= S.BodyCount; ++b) {
    SCOPED_TRACE(testing::Message() << "body " << b);
    TArtBodyRec G;
    std::fill(&G.acc[0], &G.acc[0] + sizeof(G) / sizeof(double), 7.25);
    ASSERT_TRUE(CallArtBodyCalc(&G, x, v, b, 1));
    double acc[3], acca[3], Cols[36] = {}, rij[3], A[9], w[3], J[9], F[3], N[3];
    CallAccCalc(acc, x, v, b, 1);
    CallAccaCalc(acca, x, v, b, 1);
    CallSMatrCalc(Cols, x, b, 1);
    CallRijCalc(b, 1, x, rij);
    CallAi0Calc(A, x, v, b, 1);
    CallVelaCalc(w, x, v, b, 1);
    CallMassMCalc(b, 1, x, J);
    CallJForceCalc(F, N, x, v, b, 1);
    EXPECT_TRUE(Same(G.acc, acc, 3) && Same(G.acca, acca, 3));
    EXPECT_TRUE(Same(&G.slocal[0][0], Cols, 6 * size_t(S.Bodies[size_t(b)]->JointCoordCount)));
    EXPECT_TRUE(Same(G.rij, rij, 3) && Same(&G.a0[0][0], A, 9) && Same(G.omega, w, 3));
    EXPECT_TRUE(Same(&G.massm[0][0], J, 9));
    EXPECT_TRUE(Same(G.jforce, F, 3) && Same(G.jmoment, N, 3));
  }
  void* Entry = S.Entries[meArtBodyCalc];
  S.Entries[meArtBodyCalc] = nullptr;
  const std::vector<double> Separate = CoordinateAccelerations();
  S.Entries[meArtBodyCalc] = Entry;
  S.Entries[meArtBodiesCalc] = AllEntry;
  ASSERT_EQ(All.size(), Gathered.size());
  ASSERT_EQ(Gathered.size(), Separate.size());
  EXPECT_TRUE(Same(All.data(), Gathered.data(), All.size()));
  EXPECT_TRUE(Same(Gathered.data(), Separate.data(), Gathered.size()));
}

TEST_F(ArticulatedFormTest, BodyAccelerationsEqualTheDirectFormAndTheRatesOfTheVelocities) {
  // The direct form is built once per example, in C++; the articulated
  // libraries in C++ and, for chain6, in Pascal too.
  struct TCase {
    std::string Example, Language;
  };
  for (const auto& [Example, Language] :
       {TCase{"double_pendulum", "/L1"}, TCase{"chain6", "/L1"}, TCase{"chain6", "/L0"}}) {
    SCOPED_TRACE(Example + " " + Language);
    const std::string Text = ReadAll(fs::path(VX_SOURCE_ROOT) / "examples" / Example / "input.dat");
    ASSERT_FALSE(Text.empty());
    const fs::path Built = Temp.Path / (Example + "_acc_m0") / "VxTask.so";
    const fs::path Direct =
        fs::exists(Built) ? Built.parent_path() : Generate(Example + "_acc_m0", Text, "/M0");
    const fs::path Separate =
        Generate(Example + "_acc_m1" + Language.substr(1), Text, "/M1", Language);
    if (HasFailure()) return;

    // The articulated form: the description's state at rest and two moving
    // states at later times (chain6 drives a joint by a law of time).
    ASSERT_TRUE(MainObject.OpenModelFolder(Separate));
    TSimSubsystem& S = *SimSubsystems[1];
    ASSERT_EQ(S.ModelForm, 1);
    const size_t n = size_t(S.NCoords);
    std::vector<TState> States(3, TState{0, S.Coords, std::vector<double>(n, 0.0)});
    for (size_t i = 0; i < n; ++i) {
      States[1].q[i] += 0.3 * std::sin(double(i) + 1);
      States[1].v[i] = 1.5 * std::cos(2.0 * double(i) + 1);
      States[2].q[i] -= 0.5 * std::cos(double(i));
      States[2].v[i] = -2 * std::sin(double(i) + 0.5);
    }
    States[1].t = 0.7;
    States[2].t = 1.9;
    std::vector<std::vector<double>> Acc, BodyAcc;
    for (const TState& State : States) {
      SetState(State);
      ExpectGatheredAnswersAsSeparate();
      Acc.push_back(CoordinateAccelerations());
      BodyAcc.push_back(BodyMotion(Acc.back(), false));
      ASSERT_EQ(BodyAcc.back().size(), 6 * size_t(S.BodyCount));
      // The rates of the body velocities along the motion through the state,
      // by central differences in time, coordinates and velocities.
      const double h = 1e-5;
      std::vector<double> Rate[2];
      for (int Side = 0; Side < 2; ++Side) {
        const double d = Side == 0 ? h : -h;
        TState Moved = State;
        Moved.t += d;
        for (size_t i = 0; i < n; ++i) {
          Moved.q[i] += d * State.v[i];
          Moved.v[i] += d * Acc.back()[i];
        }
        SetState(Moved);
        Rate[Side] = BodyMotion(Acc.back(), true);
      }
      for (size_t k = 0; k < BodyAcc.back().size(); ++k) {
        const double Expected = (Rate[0][k] - Rate[1][k]) / (2 * h);
        EXPECT_NEAR(BodyAcc.back()[k], Expected, 1e-6 * std::max(1.0, std::fabs(Expected)))
            << "t " << State.t << " body " << k / 6 + 1 << " component " << k % 6;
      }
    }
    MainObject.CloseModel();
    TreeList.clear();

    // The direct form at the same states: the same coordinate accelerations,
    // and for them the same body accelerations from its own kinematics.
    ASSERT_TRUE(MainObject.OpenModelFolder(Direct));
    ASSERT_EQ(SimSubsystems[1]->ModelForm, 0);
    ASSERT_EQ(size_t(SimSubsystems[1]->NCoords), n);
    for (size_t s = 0; s < States.size(); ++s) {
      SetState(States[s]);
      const std::vector<double> a = CoordinateAccelerations();
      for (size_t i = 0; i < n; ++i)
        EXPECT_NEAR(Acc[s][i], a[i], 1e-9 * std::max(1.0, std::fabs(a[i])))
            << "t " << States[s].t << " coordinate " << i;
      const std::vector<double> Body = BodyMotion(Acc[s], false);
      ASSERT_EQ(Body.size(), BodyAcc[s].size());
      for (size_t k = 0; k < Body.size(); ++k)
        EXPECT_NEAR(BodyAcc[s][k], Body[k], 1e-9 * std::max(1.0, std::fabs(Body[k])))
            << "t " << States[s].t << " body " << k / 6 + 1 << " component " << k % 6;
    }
    MainObject.CloseModel();
    TreeList.clear();
  }
}

TEST_F(ArticulatedFormTest, Chain6MovesAsTheDirectFormInTheSimulatorAndInBatch) {
  const std::string Text = ReadAll(fs::path(VX_SOURCE_ROOT) / "examples" / "chain6" / "input.dat");
  ASSERT_FALSE(Text.empty());
  const fs::path Direct = Generate("chain6_m0", Text, "/M0");
  const fs::path Separate = Generate("chain6_m1", Text, "/M1");
  if (HasFailure()) return;

  std::vector<TSample> A, B, OutB;
  ASSERT_EQ(RunInSimulator(Direct, 0, 1.0, A), 0) << MessageLog->back();
  ASSERT_EQ(RunInSimulator(Separate, 1, 1.0, B, &OutB), 0) << MessageLog->back();
  ASSERT_GE(B.size(), 50u);
  ASSERT_GE(B.back()[0], 1.0);
  const size_t n = (B[0].size() - 1) / 3;
  ASSERT_EQ(n, 12u);
  // Every step of the articulated run against the direct run there.
  double WorstQ = 0, WorstV = 0, Moved = 0;
  for (const TSample& s : B) {
    if (s[0] > A.back()[0]) break;
    for (size_t i = 0; i < n; ++i) {
      WorstQ = std::max(WorstQ, std::fabs(s[1 + i] - HermiteAt(A, n, s[0], i, false)));
      WorstV = std::max(WorstV, std::fabs(s[1 + n + i] - HermiteAt(A, n, s[0], i, true)));
      Moved = std::max(Moved, std::fabs(s[1 + i] - B[0][1 + i]));
    }
  }
  EXPECT_LE(WorstQ, 1e-8);
  EXPECT_LE(WorstV, 1e-7);
  EXPECT_GT(Moved, 0.05);  // the chain really moved

  // The bodies' accelerations that the articulated run left at its output
  // points against the direct form's at the same states and accelerations.
  ASSERT_GE(OutB.size(), 100u);
  ASSERT_TRUE(MainObject.OpenModelFolder(Direct));
  TSimSubsystem& S = *SimSubsystems[1];
  for (size_t k = 1; k < OutB.size(); k += 10) {
    const TSample& P = OutB[k];
    ASSERT_EQ(P.size(), 1 + 3 * n + 6 * 6u);
    const auto At = [&](size_t From) {
      return std::vector<double>(P.begin() + long(From), P.begin() + long(From + n));
    };
    SetState(TState{P[0], At(1), At(1 + n)});
    const std::vector<double> Body = BodyMotion(At(1 + 2 * n), false);
    for (size_t i = 0; i < Body.size(); ++i)
      EXPECT_NEAR(P[1 + 3 * n + i], Body[i], 1e-9 * std::max(1.0, std::fabs(Body[i])))
          << "t " << P[0] << " body " << i / 6 + 1 << " component " << i % 6;
  }
  EXPECT_EQ(S.ModelForm, 0);
  MainObject.CloseModel();
  TreeList.clear();

  // vxsimul's batch run of the articulated library records the same motion
  // (single-precision frames: t, q, v, a).
  std::vector<float> Frames;
  std::string Log;
  ASSERT_TRUE(RunBatch(Separate, Frames, Log)) << Log;
  const size_t L = 1 + 3 * n;
  ASSERT_EQ(Frames.size() % L, 0u);
  ASSERT_GE(Frames.size() / L, 100u);
  EXPECT_GE(Frames[Frames.size() - L], 1.0f);
  for (size_t f = 0; f < Frames.size(); f += L) {
    const double t = Frames[f];
    if (t > A.back()[0]) break;
    for (size_t i = 0; i < n; ++i)
      EXPECT_NEAR(Frames[f + 1 + i], HermiteAt(A, n, t, i, false), 2e-6)
          << "t " << t << " coordinate " << i;
  }
}

// The articulated form solves trees without constraints: vxinput refuses
// method 1 for a model with a cut joint, naming it, and writes no library;
// a model whose description gained a gearing after its library was built in
// that form is refused at open, in the simulator and in batch, with the
// reason. A description that gained a cut joint has one joint more than the
// library tells: the library itself is refused as one of an earlier
// description.
TEST_F(ArticulatedFormTest, AModelWithACutJointOrAGearingIsRefusedInTheArticulatedForm) {
  const fs::path Four = Temp.Path / "fourbar_m1";
  fs::create_directories(Four);
  fs::copy_file(fs::path(VX_SOURCE_ROOT) / "examples" / "fourbar" / "input.dat",
                Four / "input.dat");
  const fs::path InLog = Temp.Path / "fourbar_m1.in.log";
  const TProcessResult R =
      RunAndWait((fs::path(VX_BUILD_ROOT) / "bin" / "vxinput").string(),
                 {Four.string(), "/G", "/C", "/L1", "/M1", "/F" + InLog.string()}, {},
                 Temp.Path / "fourbar_m1.in.out", 300000);
  EXPECT_TRUE(R.Started && !R.Crashed && R.ExitCode != 0);
  EXPECT_FALSE(fs::exists(Four / "VxTask.so"));
  EXPECT_NE(
      ReadAll(InLog).find(FormatText(LoadString(91238), {FormatText(LoadString(91247), {"bc"})})),
      std::string::npos)
      << ReadAll(InLog);

  const std::string Text =
      ReadAll(fs::path(VX_SOURCE_ROOT) / "examples" / "double_pendulum" / "input.dat");
  const fs::path F = Generate("double_pendulum_cut_m1", Text, "/M1");
  if (HasFailure()) return;
  // The description gains, after the library was built: the second link's
  // end tied to the ground by a cut hinge; a gear mesh between the links.
  struct TAdded {
    const char* Block;
    const char* Reason;
    bool LibraryFits;
  };
  const std::string Original = ReadAll(F / "input.dat");
  for (const TAdded& A :
       {TAdded{"with joint3; name=\"tie\"; type=rotat; bd1=\"Base0\"; bd2=\"link2\"; cut=true;\n"
               "  with jnt1dof;\n  ro1x=0.5; ro1z=-1.7; ro2z=-0.4;\n  e1y= 1.; e2y= 1.;\n",
               "is a cut joint", false},
        TAdded{"with sfrc1; name=\"mesh\"; type=gear; bd1=\"link1\"; bd2=\"link2\"; \n"
               "    e1y= 1.; e2y= 1.; \n    gearratio=2; clearance=0; cstiff=1e6; cdiss=1e3; "
               "gearangle=20; frictionangle=3; \n",
               "it has a gearing", true}}) {
    SCOPED_TRACE(A.Reason);
    std::string Added = Original;
    Added.insert(Added.rfind("with end;"), A.Block);
    std::ofstream(F / "input.dat", std::ios::binary) << Added;
    MessageLog->clear();
    EXPECT_FALSE(MainObject.OpenModelFolder(F));
    if (!A.LibraryFits) {
      const std::string Refused =
          FormatText(LoadString(90090), {(F / "VxTask.so").string(), LoadString(90093), "2", "3"});
      EXPECT_TRUE(LogHas(Refused)) << Refused;
      std::vector<float> Frames;
      std::string Log;
      EXPECT_FALSE(RunBatch(F, Frames, Log));
      EXPECT_NE(Log.find(Refused), std::string::npos) << Log;
      EXPECT_TRUE(Frames.empty());
      continue;
    }
    // The counts fit, but the library was built from the description
    // without the gearing: its fingerprint refuses it before the
    // articulated form is set up.
    const std::string Changed = LongestTextPiece(LoadString(91461));
    EXPECT_TRUE(LogHas(Changed));
    TreeList.clear();
    std::vector<float> Frames;
    std::string Log;
    EXPECT_FALSE(RunBatch(F, Frames, Log));
    EXPECT_NE(Log.find(LongestTextPiece(ShippedText(91461))), std::string::npos) << Log;
    EXPECT_TRUE(Frames.empty());
  }
}

// A library that declares user constraints opens in the direct form and is
// refused in the articulated form, which cannot keep them.
TEST_F(ArticulatedFormTest, UserConstraintsAreRefusedInTheArticulatedForm) {
  for (const bool Articulated : {false, true}) {
    SCOPED_TRACE(Articulated);
    const fs::path F = Temp.Path / (Articulated ? "declares_m1" : "declares_m0");
    WriteModel(F, Articulated ? "generation=articulated;" : "generation=direct;");
    PutLibrary(F, "tl_userconstraints");
    MessageLog->clear();
    EXPECT_EQ(MainObject.OpenModelFolder(F), !Articulated);
    EXPECT_EQ(LogHas("but its library declares 2 user constraints"), Articulated);
    EXPECT_EQ(LogHas(FormatText(LoadString(375), {"declares_m1"})), Articulated);
    if (!Articulated) {
      EXPECT_EQ(SimSubsystems[1]->UserConstraintCount, 2);
      MainObject.CloseModel();
    }
    EXPECT_FALSE(MainObject.IsOpen());
    TreeList.clear();
  }
}

TEST_F(ArticulatedFormTest, ALinkWithoutInertiaEndsTheRunWithTheSingularCode) {
  const fs::path F = Generate("massless_m1", MasslessLink, "/M1");
  if (HasFailure()) return;
  std::vector<TSample> Steps;
  EXPECT_EQ(RunInSimulator(F, 1, 0.1, Steps), RunCodeSingularMatrix);
  EXPECT_EQ(Steps.size(), 1u);  // no step was taken

  std::vector<float> Frames;
  std::string Log;
  EXPECT_FALSE(RunBatch(F, Frames, Log));
  const std::string Singular = LoadString(392);
  ASSERT_FALSE(Singular.empty());
  EXPECT_NE(Log.find(Singular), std::string::npos) << Log;
  EXPECT_NE(Log.find("58"), std::string::npos) << Log;
}

}  // namespace

namespace {

// A planar chain of Rods equal rods (m = 1, L = 1, centres at the middle)
// on hinges about z, hanging along -y.
std::string PlanarChain(int Rods) {
  std::string S =
      "with main; version=30 ;\n"
      "  type=mbs; eqtype = nonlinear;  autogravity=false; size=1; scene=0; \n"
      "  with egravity; gravityy=-1; \n$ Bodies\n";
  for (int i = 1; i <= Rods; ++i)
    S += "with body" + std::to_string(i) + "; name=\"rod" + std::to_string(i) +
         "\"; \n  m=1; ixx=8.3333333333333329E-2; iyy=0.001; izz=8.3333333333333329E-2; \n";
  S += "\n$ Joints\n";
  for (int i = 1; i <= Rods; ++i)
    S += "with joint" + std::to_string(i) + "; name=\"hinge" + std::to_string(i) +
         "\"; type=rotat; bd1=\"" +
         (i == 1 ? std::string("Base0") : "rod" + std::to_string(i - 1)) + "\"; bd2=\"rod" +
         std::to_string(i) + "\"; \n  with jnt1dof; \n" +
         (i == 1 ? "  ro2y=0.5; \n" : "  ro1y=-0.5; ro2y=0.5; \n") + "  e1z= 1.; e2z= 1.; \n";
  return S + "with end;\n";
}

}  // namespace

TEST_F(ArticulatedFormTest, AccelerationsOfLongChainsEqualTheCompositeForm) {
  // The two forms round differently; the 32-rod chain's mass matrix is
  // conditioned so that the rounding shows some 10 times more.
  for (const auto& [Rods, Limit] : {std::pair{8, 1e-12}, std::pair{32, 2e-11}}) {
    SCOPED_TRACE(testing::Message() << Rods << " rods");
    const std::string Text = PlanarChain(Rods);
    const std::string Name = "planar" + std::to_string(Rods);
    const fs::path Separate = Generate(Name + "_m1", Text, "/M1");
    const fs::path Composite = Generate(Name + "_m2", Text, "/M2");
    if (HasFailure()) return;
    // 20 states with the joints bent by up to a radian either way and moving.
    std::mt19937 Gen(static_cast<uint32_t>(Rods));
    std::uniform_real_distribution<double> Angle(-1, 1), Rate(-2, 2);
    std::vector<TState> States(20);
    for (TState& State : States)
      for (int i = 0; i < Rods; ++i) {
        State.q.push_back(Angle(Gen));
        State.v.push_back(Rate(Gen));
      }
    std::vector<std::vector<double>> Acc[2];
    for (int Form : {1, 2}) {
      ASSERT_TRUE(MainObject.OpenModelFolder(Form == 1 ? Separate : Composite));
      ASSERT_EQ(SimSubsystems[1]->ModelForm, Form);
      ASSERT_EQ(SimSubsystems[1]->NCoords, Rods);
      for (const TState& State : States) {
        SetState(State);
        Acc[Form - 1].push_back(CoordinateAccelerations());
      }
      MainObject.CloseModel();
      TreeList.clear();
    }
    for (size_t s = 0; s < States.size(); ++s) {
      double Scale = 0, Diff = 0;
      for (int i = 0; i < Rods; ++i) {
        Scale = std::max(Scale, std::fabs(Acc[1][s][size_t(i)]));
        Diff = std::max(Diff, std::fabs(Acc[0][s][size_t(i)] - Acc[1][s][size_t(i)]));
      }
      EXPECT_GT(Scale, 1.0) << "state " << s;
      EXPECT_LE(Diff, Limit * Scale) << "state " << s;
    }
  }
}
