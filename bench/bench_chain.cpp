// A planar chain of N equal rods (m = 1, L = 1, centre of mass at L/2,
// Izz = mL^2/12) on hinges about z, hanging under gravity 9.81 along -y,
// joint 1 at 0.3 rad and the chain at rest. The set-up writes the model into
// a folder of the build tree and builds its library with vxinput (g++) by
// each synthesis method: direct (0), articulated (1) and composite bodies (2).
//
// BM_ChainRun5s/<N>/<method>/<ABM|BDF>: a run of 5 s at tolerance 1e-6,
// outputs every 0.01 s, recording off; counters: accepted steps, evaluations
// and the largest joint-angle error at 5 s against the chain's own equations
// written out below (dense M and Q in absolute link angles, Cholesky solve)
// integrated once by classical RK4.
// BM_ChainEvaluation/<N>/<method>: one step solve of the tree at a fixed
// state. BM_HandChainEvaluation/<N>: one evaluation of the written-out
// equations, the baseline of the same work. BM_HandChainRun5s/<N>/<ABM|BDF>:
// the written-out equations run by the same integrator, step solve and
// settings, the baseline of a run.
// BM_ChainRun5s/<N>/composite/BDF/program: the same run after the start-up
// of vxsimul /B (its application object on the offscreen platform), so that
// what the application object leaves behind shows in the run (registered
// last: the object stays for the rest of the process).
// BM_VxSimulBatch/<N>/<run5s|startup>: vxsimul <chain folder> /B as a whole
// process (real time), with the run's settings in last.icf, and with an end
// time of one output step: the start-up, open and close of the program.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "apps/common/AppStart.h"
#include "elementbase/MessageLog.h"
#include "model/Joints.h"
#include "platform/Process.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimBuild.h"
#include "sim/binding/SimRun.h"
#include "sim/binding/SimServices.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/binding/TreeSolve.h"
#include "sim/errors/ErrorCodes.h"
#include "sim/solvers/BdfStep.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/MassMatrixSolvers.h"
#include "sim/solvers/RunLoop.h"
#include "sim/solvers/RunState.h"
#include "sim/solvers/StateFiles.h"
#include "sim/solvers/TreeStep.h"

namespace fs = std::filesystem;

namespace {

constexpr double RodM = 1, RodL = 1, RodI = RodM * RodL * RodL / 12, Gravity = 9.81;
constexpr double Theta1 = 0.3, EndTime = 5;
const char* const MethodNames[3] = {"direct", "articulated", "composite"};

std::string ChainText(int N) {
  std::ostringstream S;
  S << "with main; version=30 ;\n"
       "  type=mbs; eqtype = nonlinear;  autogravity=false; size=1; scene=0; \n"
       "with const;\n  cnst=(l, 1, \"rod length\");\n  cnst=(m, 1, \"rod mass\");\n\n"
       "  with egravity; gravityy=-1; \n$ Bodies\n";
  for (int i = 1; i <= N; ++i)
    S << "with body" << i << "; name=\"rod" << i << "\"; \n"
      << "  m=m; ixx=8.3333333333333329E-2; iyy=0.001; izz=8.3333333333333329E-2; \n";
  S << "\n$ Joints\n";
  for (int i = 1; i <= N; ++i) {
    S << "with joint" << i << "; name=\"hinge" << i << "\"; type=rotat; bd1=\""
      << (i == 1 ? std::string("Base0") : "rod" + std::to_string(i - 1)) << "\"; bd2=\"rod" << i
      << "\"; \n  with jnt1dof; \n"
      << (i == 1 ? "  ro2y=0.5*l; \n" : "  ro1y=-0.5*l; ro2y=0.5*l; \n")
      << "  e1z= 1.; e2z= 1.; \n";
    // The initial angle is read in degrees.
    if (i == 1) S << "  coord0= 1.7188733853924695E1; \n";
  }
  S << "with end;\n";
  return S.str();
}

// --- The chain's equations written out -------------------------------------
// In absolute rod angles phi (from -y, positive about z):
// M_jk = A_jk cos(phi_j - phi_k) + I delta_jk, A_jk = sum_i m d_ij d_ik with
// d_ij = L when rod j lies above rod i, L/2 at i = j; the generalized force
// Q_j = -sum_k A_jk sin(phi_j - phi_k) w_k^2 - g b_j sin(phi_j) with
// b_j = sum_i m d_ij. Then M phi'' = Q.
struct THandChain {
  int N;
  std::vector<double> A, b, M, Q, c, s;
  explicit THandChain(int n)
      : N(n),
        A(size_t(n * n)),
        b(size_t(n)),
        M(size_t(n * n)),
        Q(size_t(n)),
        c(size_t(n)),
        s(size_t(n)) {
    auto d = [](int j, int i) { return j < i ? RodL : j == i ? RodL / 2 : 0.0; };
    for (int j = 0; j < N; ++j) {
      for (int i = 0; i < N; ++i) b[size_t(j)] += RodM * d(j, i);
      for (int k = 0; k < N; ++k)
        for (int i = 0; i < N; ++i) A[size_t(j * N + k)] += RodM * d(j, i) * d(k, i);
    }
  }
  // M (lower triangle) and Q at (phi, w).
  void MassAndForces(const double* phi, const double* w) {
    for (int j = 0; j < N; ++j) c[size_t(j)] = std::cos(phi[j]), s[size_t(j)] = std::sin(phi[j]);
    for (int j = 0; j < N; ++j) {
      double q = -Gravity * b[size_t(j)] * s[size_t(j)];
      for (int k = 0; k <= j; ++k) {
        const double cjk = c[size_t(j)] * c[size_t(k)] + s[size_t(j)] * s[size_t(k)];
        M[size_t(j * N + k)] = A[size_t(j * N + k)] * cjk + (j == k ? RodI : 0);
      }
      for (int k = 0; k < N; ++k) {
        const double sjk = s[size_t(j)] * c[size_t(k)] - c[size_t(j)] * s[size_t(k)];
        q -= A[size_t(j * N + k)] * sjk * w[k] * w[k];
      }
      Q[size_t(j)] = q;
    }
  }
  // The accelerations phi'' at (phi, w) into a.
  void Accelerations(const double* phi, const double* w, double* a) {
    MassAndForces(phi, w);
    // Cholesky M = L L^T in the lower triangle, then the two solves.
    for (int j = 0; j < N; ++j) {
      double* Mj = &M[size_t(j * N)];
      for (int k = 0; k < j; ++k) {
        const double* Mk = &M[size_t(k * N)];
        double t = Mj[k];
        for (int p = 0; p < k; ++p) t -= Mj[p] * Mk[p];
        Mj[k] = t / Mk[k];
      }
      double t = Mj[j];
      for (int p = 0; p < j; ++p) t -= Mj[p] * Mj[p];
      Mj[j] = std::sqrt(t);
    }
    for (int j = 0; j < N; ++j) {
      double t = Q[size_t(j)];
      for (int p = 0; p < j; ++p) t -= M[size_t(j * N + p)] * a[p];
      a[j] = t / M[size_t(j * N + j)];
    }
    for (int j = N - 1; j >= 0; --j) {
      double t = a[j];
      for (int p = j + 1; p < N; ++p) t -= M[size_t(p * N + j)] * a[p];
      a[j] = t / M[size_t(j * N + j)];
    }
  }
};

// Advances (phi, w) by T with RK4 at steps of at most H.
void HandAdvance(THandChain& C, std::vector<double>& phi, std::vector<double>& w, double T,
                 double H) {
  const int steps = std::max(1, int(std::ceil(std::fabs(T) / H - 1e-9)));
  const double h = T / steps;
  const size_t n = size_t(C.N);
  std::vector<double> a1(n), a2(n), a3(n), a4(n), p(n), v2(n), v3(n), v4(n);
  for (int k = 0; k < steps; ++k) {
    C.Accelerations(phi.data(), w.data(), a1.data());
    for (size_t j = 0; j < n; ++j) p[j] = phi[j] + h / 2 * w[j], v2[j] = w[j] + h / 2 * a1[j];
    C.Accelerations(p.data(), v2.data(), a2.data());
    for (size_t j = 0; j < n; ++j) p[j] = phi[j] + h / 2 * v2[j], v3[j] = w[j] + h / 2 * a2[j];
    C.Accelerations(p.data(), v3.data(), a3.data());
    for (size_t j = 0; j < n; ++j) p[j] = phi[j] + h * v3[j], v4[j] = w[j] + h * a3[j];
    C.Accelerations(p.data(), v4.data(), a4.data());
    for (size_t j = 0; j < n; ++j) {
      phi[j] += h / 6 * (w[j] + 2 * v2[j] + 2 * v3[j] + v4[j]);
      w[j] += h / 6 * (a1[j] + 2 * a2[j] + 2 * a3[j] + a4[j]);
    }
  }
}

// The reference step: 1e-5 where the set-up stays within about a minute; the
// chains of more than 32 rods at 1e-4, which keeps the 128-rod chain's set-up
// near a minute too.
double ReferenceStep(int N) { return N <= 32 ? 1e-5 : 1e-4; }

// The built chains and the references are kept in the build tree of this
// program, so that two build trees never rebuild each other's chains.
fs::path ChainCacheFolder() {
  return fs::path(VX_VXINPUT_BIN).parent_path().parent_path() / "vx_bench_chain";
}

// The state at 5 s in absolute angles and rates, integrated once per N and
// kept in the temporary folder for later runs of the benchmark.
struct TReference {
  std::vector<double> Phi, W;
};

const TReference& Reference(int N, double Start) {
  static std::map<std::pair<int, double>, TReference> Cache;
  auto it = Cache.find({N, Start});
  if (it != Cache.end()) return it->second;
  TReference& R = Cache[{N, Start}];
  // The model's start (read in degrees) and the hand run's may differ in the
  // last digits: each has its own file.
  const fs::path File = ChainCacheFolder() /
                        ("reference" + std::to_string(N) + (Start == Theta1 ? "h" : "") + ".txt");
  std::ifstream In(File);
  double h = 0, Theta = 0;
  if (In >> h >> Theta && h == ReferenceStep(N) && Theta == Start) {
    R.Phi.resize(size_t(N));
    R.W.resize(size_t(N));
    for (int j = 0; j < N; ++j) In >> R.Phi[size_t(j)] >> R.W[size_t(j)];
    if (In) return R;
  }
  THandChain C(N);
  R.Phi.assign(size_t(N), Start);
  R.W.assign(size_t(N), 0.0);
  HandAdvance(C, R.Phi, R.W, EndTime, ReferenceStep(N));
  fs::create_directories(File.parent_path());
  std::ofstream Out(File);
  Out.precision(17);
  Out << ReferenceStep(N) << " " << Start << "\n";
  for (int j = 0; j < N; ++j) Out << R.Phi[size_t(j)] << " " << R.W[size_t(j)] << "\n";
  return R;
}

// --- The generated chains --------------------------------------------------

// What decides the chain's library: the chain's size, the method and the
// description the set-up writes. vxinput rewrites input.dat in its own form,
// so the key is kept in a file of its own beside the library, written once
// the library is built.
std::string ChainKey(int N, int Method, const std::string& Text) {
  std::string Key = "rods=";
  Key += std::to_string(N);
  Key += "\nmethod=";
  Key += MethodNames[Method];
  Key += "\n";
  Key += Text;
  return Key;
}

// The model folder of the N-rod chain built by Method; empty (and Error set)
// when vxinput failed. A library built before from the same key, by the same
// vxinput or an older build of it, is reused.
fs::path ChainFolder(int N, int Method, std::string& Error) {
  static std::map<std::pair<int, int>, std::pair<fs::path, std::string>> Cache;
  auto& E = Cache[{N, Method}];
  if (E.first.empty() && E.second.empty()) {
    const fs::path Folder =
        ChainCacheFolder() / ("chain" + std::to_string(N) + "_" + MethodNames[Method]);
    const fs::path KeyFile = Folder / "chain.key";
    const std::string Text = ChainText(N);
    const std::string Key = ChainKey(N, Method, Text);
    std::string Old;
    if (std::ifstream In{KeyFile, std::ios::binary}) {
      std::stringstream B;
      B << In.rdbuf();
      Old = B.str();
    }
    std::error_code Ec;
    const bool Fresh = Old == Key && fs::exists(Folder / "VxTask.so", Ec) &&
                       fs::last_write_time(Folder / "VxTask.so", Ec) >
                           fs::last_write_time(fs::path(VX_VXINPUT_BIN), Ec);
    if (Fresh) {
      E.first = Folder;
    } else {
      fs::remove_all(Folder);
      fs::create_directories(Folder);
      std::ofstream(Folder / "input.dat", std::ios::binary) << Text;
      const TProcessResult R =
          RunAndCapture(VX_VXINPUT_BIN,
                        {Folder.string(), "/G", "/C", "/L1", "/M" + std::to_string(Method),
                         "/F" + (Folder / "vxinput.log").string()},
                        {}, 3600000);
      if (R.Ok() && fs::exists(Folder / "VxTask.so")) {
        E.first = Folder;
        std::ofstream(KeyFile, std::ios::binary) << Key;
      } else {
        E.second = "vxinput did not build the chain: " + R.Output.substr(0, 400);
      }
    }
  }
  Error = E.second;
  return E.first;
}

void Install() {
  InstallJointServices();
  InstallSimulationServices();
  InstallModelEvaluation();
  BatchMode = 1;
  RunRecording.On = false;
}

bool OpenChain(benchmark::State& State, int N, int Method) {
  Install();
  std::string Error;
  const fs::path Folder = ChainFolder(N, Method, Error);
  if (Folder.empty()) {
    State.SkipWithError(Error.c_str());
    return false;
  }
  if (!MainObject.OpenModelFolder(Folder) || SubsystemCount < 1 || SimSubsystems[1]->NCoords != N) {
    State.SkipWithError("the chain does not open");
    MainObject.CloseModel();
    return false;
  }
  // Joint 1 is read in degrees: its angle in radians may differ from 0.3 in
  // the last digits; the reference starts where the model does.
  const std::vector<double>& q = SimSubsystems[1]->Coords;
  for (int j = 0; j < N; ++j)
    if (std::fabs(q[size_t(j)] - (j == 0 ? Theta1 : 0.0)) > 1e-9) {
      State.SkipWithError("the chain does not start where it should");
      MainObject.CloseModel();
      return false;
    }
  return true;
}

// The counters of a run that started at Start and last output at LastTime:
// accepted steps, evaluations and the largest error of the joint angles
// Joint(j) (relative, as the model's coordinates) against the reference.
template <class TJointAngle>
void RunCounters(benchmark::State& State, int N, double Start, double LastTime, TJointAngle Joint) {
  State.counters["steps"] = double(RunState.AcceptedSteps);
  State.counters["evaluations"] = double(RunState.Evaluations);
  TReference R = Reference(N, Start);
  THandChain C(N);
  HandAdvance(C, R.Phi, R.W, LastTime - EndTime, 1e-5);
  double Error = 0;
  for (int j = 0; j < N; ++j) {
    const double truth = R.Phi[size_t(j)] - (j > 0 ? R.Phi[size_t(j - 1)] : 0.0);
    Error = std::max(Error, std::fabs(Joint(j) - truth));
  }
  State.counters["error"] = Error;
}

void BM_ChainRun5s(benchmark::State& State, int N, int Method, int32_t Integrator) {
  if (!OpenChain(State, N, Method)) return;
  const double Start = SimSubsystems[1]->Coords[0];
  IntegrationSettings.Method = Integrator;
  IntegrationSettings.EndTime = EndTime;
  IntegrationSettings.OutputStep = 0.01;
  IntegrationSettings.Tolerance = 1e-6;
  double LastTime = 0;
  std::vector<double> Theta(static_cast<size_t>(N));
  for (auto _ : State) {
    TSimRun Run;
    BuildSimRun(Run);
    auto Output = Run.Model.OutputPoint;
    Run.Model.OutputPoint = [&](double t) {
      Output(t);
      LastTime = t;
      const double* q = SimSubsystems[1]->Coords.data();
      std::copy(q, q + N, Theta.begin());
    };
    if (RunIntegration(Run.Model, RunModeFull) != 0) {
      State.SkipWithError("the run failed");
      break;
    }
  }
  RunCounters(State, N, Start, LastTime, [&](int j) { return Theta[size_t(j)]; });
  MainObject.CloseModel();
}

// A fixed state away from rest: the same for every method.
void ChainState(int N, double* q, double* v) {
  std::mt19937 Gen(11);
  std::uniform_real_distribution<double> U(-0.5, 0.5);
  for (int j = 0; j < N; ++j) q[j] = U(Gen), v[j] = U(Gen);
}

void BM_ChainEvaluation(benchmark::State& State, int N, int Method) {
  if (!OpenChain(State, N, Method)) return;
  TSimSubsystem& S = *SimSubsystems[1];
  ChainState(N, S.PredictorCoords.data(), S.PredictorVelocities.data());
  for (int j = 0; j < N; ++j) {
    S.Residuals[0][size_t(j)] = 1e-6;
    S.Residuals[1][size_t(j)] = 1e-4;
    S.Residuals[2][size_t(j)] = 0;
  }
  TTreeView View;
  MakeTreeView(1, View);
  View.Order = 2;
  TTreeStepState St = MakeTreeStepState(1, MethodBDF, false);
  RhsCount = 3;
  for (auto _ : State) {
    St.RunCode = 0;
    TreeStepSolve(View, 1e-3, St);
    benchmark::DoNotOptimize(S.Accelerations.data());
  }
  if (St.RunCode != 0) State.SkipWithError("the step solve failed");
  State.counters["ns_per_body"] = benchmark::Counter(
      double(N), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  MainObject.CloseModel();
}

void BM_HandChainEvaluation(benchmark::State& State) {
  const int N = int(State.range(0));
  THandChain C(N);
  const size_t n = static_cast<size_t>(N);
  std::vector<double> q(n), v(n), a(n);
  ChainState(N, q.data(), v.data());
  for (auto _ : State) {
    C.Accelerations(q.data(), v.data(), a.data());
    benchmark::DoNotOptimize(a.data());
  }
  State.counters["ns_per_body"] = benchmark::Counter(
      double(N), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HandChainEvaluation)->Arg(2)->Arg(8)->Arg(32)->Arg(128);

// The written-out equations as one tree member of N coordinates (absolute
// angles) under the same integrator, step solve and settings as the model's
// runs: the evaluation fills the dense mass matrix and the force column; the
// output point only keeps the angles.
struct THandChainRun {
  int N;
  THandChain C;
  std::vector<double> q, v, a, qp, vp;
  std::array<std::vector<double>, 3> F, Rhs;
  std::vector<double*> BRows;
  std::vector<double> BStore;
  std::vector<int32_t> Prof, Col, TreeProf, TreeCol, Saved;
  std::vector<double*> ARows;
  std::vector<double> AStore;
  TBdfTree Tree;
  TTreeView View;
  TTreeStepState Step;
  TRunModel Run;
  double LastTime = 0;
  std::vector<double> Phi;

  explicit THandChainRun(int n)
      : N(n),
        C(n),
        q(size_t(n), Theta1),
        v(size_t(n)),
        a(size_t(n)),
        qp(size_t(n)),
        vp(size_t(n)),
        BRows(size_t(n)),
        BStore(size_t(n * n)),
        Prof(size_t(n)),
        Col(size_t(n), n - 1),
        TreeProf(size_t(n)),
        TreeCol(size_t(n), n - 1),
        Saved(size_t(n)),
        ARows(size_t(n)),
        AStore(size_t(n * n)),
        Phi(size_t(n)) {
    for (int i = 0; i < N; ++i) {
      BRows[size_t(i)] = &BStore[size_t(i * N)];
      ARows[size_t(i)] = &AStore[size_t(i * N)];
    }
    for (int l = 0; l < 3; ++l) F[size_t(l)].resize(size_t(n)), Rhs[size_t(l)].resize(size_t(n));
    Tree.Members.resize(1);
    TBdfMember& b = Tree.Members[0];
    b.Bind(N, q.data(), v.data(), a.data(), qp.data(), vp.data());
    TTreeMemberView m;
    m.Rows = m.CoordCount = m.StateLength = N;
    m.B = BRows.data();
    m.Profile = Prof.data();
    m.ColProfile = Col.data();
    for (int l = 0; l < 3; ++l) {
      m.F[l] = F[size_t(l)].data();
      m.R[l] = b.R[size_t(l)].data();
      View.Rhs[l] = Rhs[size_t(l)].data();
    }
    m.Dq = b.Dq.data();
    m.Dv = b.Dv.data();
    m.Acc = a.data();
    View.Members.push_back(m);
    View.N = N;
    View.A = ARows.data();
    View.Profile = TreeProf.data();
    View.ColProfile = TreeCol.data();
    View.SavedProfile = Saved.data();
    Step.Evaluate = [this](TTreeView&, TTreeStepState&) {
      C.MassAndForces(qp.data(), vp.data());
      for (int j = 0; j < N; ++j) {
        std::copy_n(&C.M[size_t(j * N)], j + 1, BRows[size_t(j)]);
        F[1][size_t(j)] = -C.Q[size_t(j)];
      }
    };
    Tree.Correct = [this](TBdfTree& T, double Heff) {
      View.Order = T.Order;
      TakeStepSettings(Step);
      TreeStepSolve(View, Heff, Step);
      ++RunState.Evaluations;
      if (Step.RunCode != 0) SetRunCode(Step.RunCode);
    };
    Run.Trees.push_back(&Tree);
    Run.States.push_back(TSubsystemState{N, N, q.data(), v.data(), qp.data(), vp.data(), nullptr});
    Run.OutputPoint = [this](double t) {
      LastTime = t;
      std::copy(q.begin(), q.end(), Phi.begin());
    };
    Run.SendRunMessage = [](int32_t) { return 0; };
  }
};

void BM_HandChainRun5s(benchmark::State& State, int N, int32_t Integrator) {
  IntegrationSettings.Method = Integrator;
  IntegrationSettings.EndTime = EndTime;
  IntegrationSettings.OutputStep = 0.01;
  IntegrationSettings.Tolerance = 1e-6;
  // A batch run as the model's: no keys read between steps, whichever
  // benchmark ran before.
  BatchMode = 1;
  RunRecording.On = false;
  double LastTime = 0;
  std::vector<double> Phi(static_cast<size_t>(N));
  for (auto _ : State) {
    THandChainRun H(N);
    if (RunIntegration(H.Run, RunModeFull) != 0) {
      State.SkipWithError("the run failed");
      return;
    }
    LastTime = H.LastTime;
    Phi = H.Phi;
  }
  RunCounters(State, N, Theta1, LastTime,
              [&](int j) { return Phi[size_t(j)] - (j > 0 ? Phi[size_t(j - 1)] : 0.0); });
}

// The application object as vxsimul /B makes it, once per process.
void StartAsVxSimulBatch(const fs::path& Folder) {
  static std::unique_ptr<TProgramStart> Start;
  if (Start) return;
  static int Argc = 3;
  static std::string Model = Folder.string();
  static char Name[] = "vxsimul", Batch[] = "/B";
  static char* Argv[] = {Name, Model.data(), Batch, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  Start = std::make_unique<TProgramStart>(StartProgram(Argc, Argv, "vxsimul", 2));
  BatchMode = 1;
}

void BM_ChainRun5sProgram(benchmark::State& State, int N) {
  std::string Error;
  const fs::path Folder = ChainFolder(N, 2, Error);
  if (Folder.empty()) {
    State.SkipWithError(Error.c_str());
    return;
  }
  StartAsVxSimulBatch(Folder);
  BM_ChainRun5s(State, N, 2, MethodBDF);
}

// A copy of the chain's folder for the program's batch runs (the program
// keeps its working state there), with Settings as its integration block.
fs::path BatchFolder(int N, const std::string& Kind, const std::string& Settings,
                     std::string& Error) {
  const fs::path Source = ChainFolder(N, 2, Error);
  if (Source.empty()) return {};
  const fs::path Folder = ChainCacheFolder() / ("batch" + std::to_string(N) + "_" + Kind);
  fs::remove_all(Folder);
  fs::create_directories(Folder);
  for (const fs::directory_entry& E : fs::directory_iterator(Source))
    if (E.is_regular_file()) fs::copy_file(E.path(), Folder / E.path().filename());
  std::ofstream(Folder / "last.icf") << "icf\nwith integr;\n  " << Settings << "\nwith end;\n";
  return Folder;
}

void BM_VxSimulBatch(benchmark::State& State, int N, bool Run) {
  std::string Error;
  const fs::path Folder = BatchFolder(
      N, Run ? "run5s" : "startup",
      std::string("tout = ") + (Run ? "5" : "0.01") + "; step = 0.01; error = 1e-6; method = bdf;",
      Error);
  if (Folder.empty()) {
    State.SkipWithError(Error.c_str());
    return;
  }
  const std::vector<std::string> Args{Folder.string(), "/B",
                                      "/F" + (Folder / "vxsimul.log").string()};
  for (auto _ : State) {
    const TProcessResult R = RunAndCapture(VX_VXSIMUL_BIN, Args, {}, 600000);
    if (!R.Ok()) {
      State.SkipWithError(("vxsimul failed: " + R.Output.substr(0, 400)).c_str());
      break;
    }
  }
}

const int Sizes[] = {2, 8, 32, 48, 64, 128};

// Registered at start-up: every size and method.
const bool Registered = [] {
  for (int N : Sizes)
    for (int Method = 0; Method < 3; ++Method) {
      const std::string Tail = std::to_string(N) + "/" + MethodNames[Method];
      benchmark::RegisterBenchmark(("BM_ChainEvaluation/" + Tail).c_str(), BM_ChainEvaluation, N,
                                   Method);
    }
  for (int N : Sizes)
    for (int32_t Integrator : {MethodABM, MethodBDF})
      benchmark::RegisterBenchmark(
          ("BM_HandChainRun5s/" + std::to_string(N) + (Integrator == MethodABM ? "/ABM" : "/BDF"))
              .c_str(),
          BM_HandChainRun5s, N, Integrator)
          ->Unit(benchmark::kMillisecond)
          ->MinTime(0.2);
  for (int N : Sizes)
    for (int Method = 0; Method < 3; ++Method)
      for (int32_t Integrator : {MethodABM, MethodBDF}) {
        const std::string Name = "BM_ChainRun5s/" + std::to_string(N) + "/" + MethodNames[Method] +
                                 (Integrator == MethodABM ? "/ABM" : "/BDF");
        benchmark::RegisterBenchmark(Name.c_str(), BM_ChainRun5s, N, Method, Integrator)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.2);
      }
  for (int N : {8, 32}) {
    for (bool Run : {false, true})
      benchmark::RegisterBenchmark(
          ("BM_VxSimulBatch/" + std::to_string(N) + (Run ? "/run5s" : "/startup")).c_str(),
          BM_VxSimulBatch, N, Run)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->MinTime(0.5);
  }
  for (int N : {8, 32})
    benchmark::RegisterBenchmark(
        ("BM_ChainRun5s/" + std::to_string(N) + "/composite/BDF/program").c_str(),
        BM_ChainRun5sProgram, N)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.2);
  return true;
}();

}  // namespace
