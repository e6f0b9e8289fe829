// One evaluation of the chain8 model library as the simulator calls it:
// ParCalc + AllCalc (kinematics and forces) + AllCalc (mass matrix) + EqCalc,
// for the C++ library (built at set-up by VxInput's batch run, -O1) and the
// Pascal library, beside a hand-written dense computation of the same mass
// matrix and force column of the planar 8-link chain. The set-up checks
// that the libraries answer what the reference computes.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchLibrary.h"
#include "elementbase/MessageLog.h"
#include "foundation/Globals.h"
#include "input/codegen/BuildDriver.h"
#include "input/codegen/writers/ModelSource.h"
#include "input/synthesis/SynthesisDriver.h"
#include "model/Joints.h"
#include "model/ModelFile.h"
#include "model/VXObject.h"
#include "modellib/tests/harness/LibHarness.h"
#include "platform/Process.h"

namespace fs = std::filesystem;

namespace {

constexpr int N = 8;
const double L = 0.5, Mass = 1, Iyy = 0.0833 * Mass * L * L, g = 9.81;

// The planar chain: link k turns by theta_k = q_1 + .. + q_k about y, its
// centre half a length below its hinge, gravity (0, 0, -g) in the equations.
void DenseReference(const double* q, const double* v, const double* ap, double (&M)[N][N],
                    double (&F)[N]) {
  double th = 0, om = 0;
  double s[N], c[N], w[N];
  for (int k = 0; k < N; ++k) {
    th += q[k];
    om += v[k];
    s[k] = std::sin(th);
    c[k] = std::cos(th);
    w[k] = om;
  }
  // Centre of link i moves with column j: sum over links k in [j, i) of
  // l d'(theta_k) plus half of it for k = i; d' = (-cos, 0, sin).
  double Jx[N][N] = {}, Jz[N][N] = {}, Ax[N] = {}, Az[N] = {};
  for (int i = 0; i < N; ++i) {
    double ax = 0, az = 0;
    for (int k = 0; k <= i; ++k) {
      const double f = k < i ? L : 0.5 * L;
      ax += f * w[k] * w[k] * s[k];  // -w^2 d(theta), d = (-sin, 0, -cos)
      az += f * w[k] * w[k] * c[k];
    }
    Ax[i] = ax;
    Az[i] = az;
    double sx = 0, sz = 0;
    for (int j = i; j >= 0; --j) {
      const double f = j < i ? L : 0.5 * L;
      sx += -f * c[j];
      sz += f * s[j];
      Jx[i][j] = sx;
      Jz[i][j] = sz;
    }
  }
  for (int a = 0; a < N; ++a) {
    for (int b = 0; b <= a; ++b) {
      double m = 0;
      for (int i = a; i < N; ++i) m += Mass * (Jx[i][a] * Jx[i][b] + Jz[i][a] * Jz[i][b]) + Iyy;
      M[a][b] = M[b][a] = m;
    }
  }
  for (int a = 0; a < N; ++a) {
    double f = 0;
    for (int i = a; i < N; ++i) f += Mass * (Jx[i][a] * Ax[i] + Jz[i][a] * (Az[i] + g));
    for (int b = 0; b < N; ++b) f += M[a][b] * ap[b];
    F[a] = f;
  }
}

struct TChainLib {
  std::unique_ptr<THarnessTempFolder> Work;
  std::unique_ptr<TLibHarness> H;
  void (*ParCalc)(double, int32_t, double*) = nullptr;
  void (*AllCalc)(double*, double*, int32_t&, double, double) = nullptr;
  void (*EqCalc)(double**&, double*, double*, double*&, double**, int32_t) = nullptr;
  std::string Error;

  explicit TChainLib(int32_t Language) {
    Work = std::make_unique<THarnessTempFolder>("vx_bench_chain8");
    const fs::path F = Work->Path() / "chain8";
    fs::copy(fs::path(VX_SOURCE_ROOT) / "examples" / "chain8", F, fs::copy_options::recursive);
    std::vector<std::string> Args = {F.string(), "/G", "/C",
                                     "/F" + (Work->Path() / "log").string()};
    if (Language == 1) Args.push_back("/L1");
    Error = BuildAndLoadLibrary(Args, Work->Path(), 600000, F / "VxTask.so", N, H);
    if (!Error.empty()) return;
    ParCalc = H->ProcAs<decltype(ParCalc)>("ParCalc");
    AllCalc = H->ProcAs<decltype(AllCalc)>("AllCalc");
    EqCalc = H->ProcAs<decltype(EqCalc)>("EqCalc");
  }

  double Params[2] = {L, Mass};
  double Mm[N][N];
  double* Rows[N];
  double Fv[N];

  void Evaluate(double* q, double* v, double* ap) {
    int32_t isubs = 1;
    ParCalc(0, 1, Params);
    H->UserVars.APredVector = ap;
    H->UserVars.KinemCalculation = H->UserVars.ForcesCalculation = 1;
    H->UserVars.MassMatrixCalculation = 0;
    AllCalc(q, v, isubs, 0, 0);
    for (int i = 0; i < N; ++i) Rows[i] = Mm[i];
    H->UserVars.MMatrixPtr = Rows;
    H->UserVars.KinemCalculation = H->UserVars.ForcesCalculation = 0;
    H->UserVars.MassMatrixCalculation = 1;
    AllCalc(q, v, isubs, 0, 0);
    H->UserVars.ForcesCalculation = 1;
    double** Mp = Rows;
    double* Fp = Fv;
    EqCalc(Mp, q, v, Fp, nullptr, 1);
  }

  // The library against the dense reference at a few random states.
  bool Check(std::string& Why) {
    std::mt19937 R(7);
    std::uniform_real_distribution<double> U(-2, 2);
    for (int n = 0; n < 5; ++n) {
      double q[N], v[N], ap[N], M[N][N], F[N];
      for (int i = 0; i < N; ++i) q[i] = U(R), v[i] = U(R), ap[i] = U(R);
      Evaluate(q, v, ap);
      DenseReference(q, v, ap, M, F);
      for (int a = 0; a < N; ++a) {
        if (std::abs(Fv[a] - F[a]) > 1e-11 * (1 + std::abs(F[a]))) {
          Why = "force " + std::to_string(a) + ": " + std::to_string(Fv[a]) + " vs " +
                std::to_string(F[a]);
          return false;
        }
        for (int b = 0; b <= a; ++b)
          if (std::abs(Mm[a][b] - M[a][b]) > 1e-11 * (1 + std::abs(M[a][b]))) {
            Why = "mass " + std::to_string(a) + "," + std::to_string(b);
            return false;
          }
      }
    }
    return true;
  }
};

void Run(benchmark::State& State, int32_t Language) {
  static std::unique_ptr<TChainLib> Libs[2];
  if (!Libs[Language]) Libs[Language] = std::make_unique<TChainLib>(Language);
  TChainLib& Lib = *Libs[Language];
  if (!Lib.Error.empty()) {
    State.SkipWithError(Lib.Error.c_str());
    return;
  }
  std::string Why;
  if (!Lib.Check(Why)) {
    State.SkipWithError(("the library differs from the dense reference: " + Why).c_str());
    return;
  }
  double q[N], v[N], ap[N];
  for (int i = 0; i < N; ++i) q[i] = 0.1 * i, v[i] = 0.2 - 0.05 * i, ap[i] = 0.01 * i;
  for (auto _ : State) {
    Lib.Evaluate(q, v, ap);
    benchmark::DoNotOptimize(Lib.Fv);
    benchmark::ClobberMemory();
  }
}

void BM_Chain8LibraryCpp(benchmark::State& State) { Run(State, 1); }
void BM_Chain8LibraryPascal(benchmark::State& State) { Run(State, 0); }

void BM_Chain8DenseReference(benchmark::State& State) {
  double q[N], v[N], ap[N], M[N][N], F[N];
  for (int i = 0; i < N; ++i) q[i] = 0.1 * i, v[i] = 0.2 - 0.05 * i, ap[i] = 0.01 * i;
  for (auto _ : State) {
    benchmark::DoNotOptimize(q);
    DenseReference(q, v, ap, M, F);
    benchmark::DoNotOptimize(M);
    benchmark::DoNotOptimize(F);
  }
}

// Synthesis (direct method) and C++ build of a 50-link chain (chain8's
// links repeated), in this process as VxInput does it, as one timed run.
void BM_Chain50SynthesisAndBuild(benchmark::State& State) {
  std::ifstream In(fs::path(VX_SOURCE_ROOT) / "examples" / "chain8" / "input.dat");
  std::string Text((std::istreambuf_iterator<char>(In)), {});
  std::string Model = Text.substr(0, Text.find("$ Bodies")) + "$ Bodies\r\n";
  const int Links = 50;
  for (int k = 1; k <= Links; ++k)
    Model += "with body" + std::to_string(k) + "; name=\"link" + std::to_string(k) +
             "\"; \r\n  m=m; ixx=0.0833*m*l*l; iyy=0.0833*m*l*l; izz=0.001; \r\n";
  Model += "\r\n$ Joints\r\n";
  for (int k = 1; k <= Links; ++k)
    Model += "with joint" + std::to_string(k) + "; name=\"hinge" + std::to_string(k) +
             "\"; type=rotat; bd1=\"" +
             (k == 1 ? std::string("Base0") : "link" + std::to_string(k - 1)) + "\"; bd2=\"link" +
             std::to_string(k) + "\"; \r\n  with jnt1dof; \r\n  " +
             (k == 1 ? std::string() : std::string("ro1z=-0.5*l; ")) +
             "ro2z=0.5*l; \r\n  e1y= 1.; e2y= 1.; \r\n  coord0= 1.E-1; \r\n";
  Model += "with end;\r\n";
  InstallJointServices();
  InstallModelSourceWriter();
  BatchMode = 1;
  for (auto _ : State) {
    State.PauseTiming();
    THarnessTempFolder Work("vx_bench_chain50");
    const fs::path F = Work.Path() / "chain50";
    fs::create_directories(F);
    std::ofstream(F / "input.dat", std::ios::binary) << Model;
    auto Obj = std::make_unique<TVXSimpleObject>(nullptr);
    if (!LoadModel(Obj.get(), F)) {
      State.SkipWithError("the 50-link chain does not load");
      break;
    }
    State.ResumeTiming();
    TSyntParam P;
    P.ModelName = ModelName = "chain50";
    P.ModelParentDir = ModelParentDir = Work.Path().string();
    P.OutputLanguage = 1;
    std::vector<std::string> Protocol;
    const auto Start = std::chrono::steady_clock::now();
    bool Ok = SynthesizeEquations(P, Obj.get(), Protocol);
    const auto Synthesised = std::chrono::steady_clock::now();
    Ok = Ok && BuildModelLibrary(*Obj, 1, &Protocol) && fs::exists(F / "VxTask.so");
    const auto Built = std::chrono::steady_clock::now();
    State.counters["Synthesis_s"] = std::chrono::duration<double>(Synthesised - Start).count();
    State.counters["Build_s"] = std::chrono::duration<double>(Built - Synthesised).count();
    // VX_BENCH_KEEP=<folder>: the model folder with its sources is copied
    // there, to time the compiler per unit by hand.
    if (const char* Keep = std::getenv("VX_BENCH_KEEP"); Keep != nullptr && *Keep != 0) {
      State.PauseTiming();
      std::error_code Ec;
      fs::remove_all(fs::path(Keep) / "chain50", Ec);
      fs::create_directories(Keep, Ec);
      fs::copy(F, fs::path(Keep) / "chain50", fs::copy_options::recursive, Ec);
      State.ResumeTiming();
    }
    if (!Ok) {
      std::string All;
      for (const auto& L : Protocol) All += L + "\n";
      State.SkipWithError(("synthesis or build failed: " + All).c_str());
      break;
    }
  }
}

}  // namespace

BENCHMARK(BM_Chain8LibraryCpp);
BENCHMARK(BM_Chain8LibraryPascal);
BENCHMARK(BM_Chain8DenseReference);
BENCHMARK(BM_Chain50SynthesisAndBuild)->Iterations(1)->Unit(benchmark::kSecond);
