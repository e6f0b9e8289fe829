// The synthesis methods on a 20-body spatial chain (hinges about x, y and z
// in turn, centres of mass off the hinge lines): one synthesis run by the
// direct method (0) and by composite bodies (2), the library source writer
// replaced by a no-op; and one evaluation of each method's library as the
// simulator calls it (AllCalc for kinematics and forces, AllCalc for the mass
// matrix, EqCalc), the libraries built at set-up by VxInput's batch run with
// g++ (-O1). The set-up checks that both libraries answer the same mass
// matrix and force column.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchLibrary.h"
#include "elementbase/MessageLog.h"
#include "foundation/Globals.h"
#include "input/synthesis/SynthesisDriver.h"
#include "model/Joints.h"
#include "model/ModelFile.h"
#include "model/VXObject.h"

namespace fs = std::filesystem;

namespace {

// Sets the bodies in the text, the sizes of the matrix and vectors, and the count given to the
// library loader. The name chain20 is spelled out separately.
constexpr int N = 20;

// Writes the model description: constants and gravity first, then N equal bodies, then N hinges
// that each join a link to the one before it. Joint 1 attaches link1 to Base0.
std::string ChainText() {
  std::string S =
      "with main; version=30 ;\n"
      "  type=mbs; eqtype = nonlinear;  autogravity=false; size=1; scene=0; \n"
      "with const;\n  cnst=(l, 0.3, \"link length\");\n  cnst=(m, 0.5, \"link mass\");\n\n"
      "  with egravity; gravityz=-1; \n$ Bodies\n";
  for (int i = 1; i <= N; ++i)
    S += "with body" + std::to_string(i) + "; name=\"link" + std::to_string(i) +
         "\"; \n  m=m; ixx=0.01; iyy=0.012; izz=0.004; rcx=0.02; rcz=-0.05; \n";
  S += "\n$ Joints\n";
  const char Axis[3] = {'x', 'y', 'z'};
  for (int i = 1; i <= N; ++i) {
    const std::string Parent = i == 1 ? "Base0" : "link" + std::to_string(i - 1);
    // The axis repeats every three joints: joints 1, 2 and 3 turn about x, y and z, and joint 4
    // about x again.
    const char a = Axis[(i - 1) % 3];
    // Joint 1 has no ro1z, since its first body is the base. Later hinges sit at -0.5*l on the
    // parent link and 0.5*l on the child, which is 0.15 either way for l = 0.3.
    S += "with joint" + std::to_string(i) + "; name=\"hinge" + std::to_string(i) +
         "\"; type=rotat; bd1=\"" + Parent + "\"; bd2=\"link" + std::to_string(i) +
         "\"; \n  with jnt1dof; \n" +
         (i == 1 ? "  ro2z=0.5*l; \n" : "  ro1z=-0.5*l; ro2z=0.5*l; \n") + "  e1" + a + "= 1.; e2" +
         a + "= 1.; \n  coord0= 1.E-1; \n";
  }
  return S + "with end;\n";
}

// A temporary folder holding the chain's model folder.
struct TChainFolder {
  // LoadModel takes Folder itself, while the synthesis parameters take Parent and the model name;
  // Parent also holds the build log, and removing it removes everything.
  fs::path Parent, Folder;
  TChainFolder(const std::string& Tag) {
    Parent =
        fs::temp_directory_path() / ("vx_bench_methods_" + Tag + "_" + std::to_string(getpid()));
    Folder = Parent / "chain20";
    fs::create_directories(Folder);
    // The temporary stream closes at the end of this statement, so the file is complete before
    // anyone reads it.
    std::ofstream(Folder / "input.dat", std::ios::binary) << ChainText();
  }
  ~TChainFolder() {
    // The overload with an error code does not throw on a failed removal; an exception leaving a
    // destructor would end the program.
    std::error_code Ec;
    fs::remove_all(Parent, Ec);
  }
};

void BM_SynthesisMethods(benchmark::State& State) {
  InstallJointServices();
  BatchMode = 1;
  const int32_t Method = int32_t(State.range(0));
  // Declared before Model and so destroyed after it: the folder outlives the model loaded from it.
  TChainFolder F("synth" + std::to_string(Method));
  auto Model = std::make_unique<TVXSimpleObject>(nullptr);
  if (!LoadModel(Model.get(), F.Folder)) {
    State.SkipWithError("chain20 does not load");
    return;
  }
  SetModelSourceWriter([](TVXSimpleObject*) {});
  TSyntParam P;
  P.Method = Method;
  P.ModelName = "chain20";
  P.ModelParentDir = F.Parent.string();
  for (auto _ : State) {
    std::vector<std::string> Protocol;
    if (!SynthesizeEquations(P, Model.get(), Protocol)) {
      State.SkipWithError("synthesis failed");
      break;
    }
  }
  SetModelSourceWriter(nullptr);
  State.SetLabel(Method == 0 ? "direct" : "composite bodies");
}
// The iteration count is fixed, so each method is timed over a single synthesis.
BENCHMARK(BM_SynthesisMethods)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);

// The library of one method, built by VxInput.
struct TMethodLib {
  // Members are destroyed in reverse order, so the harness H goes before the folder its library
  // was built in.
  std::unique_ptr<TChainFolder> F;
  std::unique_ptr<TLibHarness> H;
  // Both entry points stay null if the build fails, so Error must be empty before Evaluate is
  // called.
  void (*AllCalc)(double*, double*, int32_t&, double, double) = nullptr;
  void (*EqCalc)(double**&, double*, double*, double*&, double**, int32_t) = nullptr;
  std::string Error;
  // Values of l and m, in the order of the cnst lines in ChainText.
  double Params[2] = {0.3, 0.5};
  // M holds the matrix row by row, with element (i, j) at i * N + j; Rows gives the library a
  // pointer to each row.
  std::vector<double> M = std::vector<double>(N * N), Fc = std::vector<double>(N);
  std::vector<double*> Rows = std::vector<double*>(N);
  std::vector<double> q = std::vector<double>(N), v = std::vector<double>(N),
                      ap = std::vector<double>(N);

  explicit TMethodLib(int32_t Method) {
    F = std::make_unique<TChainFolder>("lib" + std::to_string(Method));
    const std::vector<std::string> Args = {F->Folder.string(),
                                           "/G",
                                           "/C",
                                           "/L1",
                                           "/M" + std::to_string(Method),
                                           "/F" + (F->Parent / "log").string()};
    Error = BuildAndLoadLibrary(Args, F->Parent, 1200000, F->Folder / "VxTask.so", N, H);
    if (!Error.empty()) return;
    // The parameters go in before the first evaluation.
    H->ProcAs<void (*)(double, int32_t, double*)>("ParCalc")(0.0, 1, Params);
    AllCalc = H->ProcAs<decltype(AllCalc)>("AllCalc");
    EqCalc = H->ProcAs<decltype(EqCalc)>("EqCalc");
    // The same seed for both methods gives both libraries the same state, without which
    // CompareLibraries could not compare their answers.
    std::mt19937 Gen(7);
    std::uniform_real_distribution<double> U(-1, 1);
    for (int i = 0; i < N; ++i)
      q[size_t(i)] = U(Gen), v[size_t(i)] = U(Gen), ap[size_t(i)] = U(Gen);
    for (int i = 0; i < N; ++i) Rows[size_t(i)] = &M[size_t(i * N)];
    // The library keeps these raw pointers between calls, so ap and Rows must not be resized from
    // here on.
    H->UserVars.APredVector = ap.data();
    H->UserVars.MMatrixPtr = Rows.data();
  }
  ~TMethodLib() {
    // This body runs before the members are destroyed, so the library is still there to free its
    // memory. H is empty if none was loaded.
    if (H) H->ProcAs<void (*)(int32_t)>("FreePzMem")(1);
  }
  // One evaluation as the simulator does it.
  void Evaluate() {
    int32_t isubs = 1;
    // The flags select the work of each call: the first AllCalc does kinematics and forces, the
    // second only the mass matrix.
    H->UserVars.KinemCalculation = 1;
    H->UserVars.ForcesCalculation = 1;
    H->UserVars.MassMatrixCalculation = 0;
    AllCalc(q.data(), v.data(), isubs, 0, 0);
    H->UserVars.KinemCalculation = 0;
    H->UserVars.ForcesCalculation = 0;
    H->UserVars.MassMatrixCalculation = 1;
    AllCalc(q.data(), v.data(), isubs, 0, 0);
    // EqCalc takes these pointers by reference, so it gets local copies and cannot redirect the
    // members.
    double* Fp = Fc.data();
    double** Mp = Rows.data();
    // Forces are switched on again while the mass matrix flag is still 1 from the second AllCalc,
    // so EqCalc runs with both set.
    H->UserVars.ForcesCalculation = 1;
    EqCalc(Mp, q.data(), v.data(), Fp, nullptr, 1);
  }
};

TMethodLib& Lib(int32_t Method) {
  // Indexed directly by method number, so Method must be 0 to 2. A library is built on first
  // request and kept until the program ends; a failed build is kept too, with its Error, and is
  // not tried again.
  static std::unique_ptr<TMethodLib> Libs[3];
  if (!Libs[Method]) Libs[Method] = std::make_unique<TMethodLib>(Method);
  return *Libs[Method];
}

// The two libraries answer the same equations (lower triangle and column).
std::string CompareLibraries() {
  TMethodLib &D = Lib(0), &C = Lib(2);
  if (!D.Error.empty()) return D.Error;
  if (!C.Error.empty()) return C.Error;
  // Cleared first, so an element that neither library writes compares as equal zeros.
  std::fill(D.M.begin(), D.M.end(), 0.0);
  std::fill(C.M.begin(), C.M.end(), 0.0);
  D.Evaluate();
  C.Evaluate();
  double Scale = 0, Diff = 0;
  for (int i = 0; i < N; ++i) {
    // Compares 210 of the 400 elements; those above the diagonal are not looked at.
    for (int j = 0; j <= i; ++j) {
      Scale = std::max(Scale, std::abs(D.M[size_t(i * N + j)]));
      Diff = std::max(Diff, std::abs(D.M[size_t(i * N + j)] - C.M[size_t(i * N + j)]));
    }
    Scale = std::max(Scale, std::abs(D.Fc[size_t(i)]));
    Diff = std::max(Diff, std::abs(D.Fc[size_t(i)] - C.Fc[size_t(i)]));
  }
  // The tolerance is relative to the largest magnitude in the direct method's triangle and column
  // together: with Scale = 2, a difference up to 2e-12 passes.
  if (!(Diff <= 1e-12 * Scale))
    return "the libraries differ by " + std::to_string(Diff) + " of " + std::to_string(Scale);
  return {};
}

void BM_SynthesisMethodsEvaluation(benchmark::State& State) {
  // Being static, the check runs once, on first entry, and builds both libraries before anything
  // is timed. If it fails, both methods are skipped.
  static const std::string Check = CompareLibraries();
  if (!Check.empty()) {
    State.SkipWithError(Check.c_str());
    return;
  }
  const int32_t Method = int32_t(State.range(0));
  TMethodLib& L = Lib(Method);
  for (auto _ : State) {
    // One iteration covers the whole sequence of two AllCalc calls and one EqCalc.
    L.Evaluate();
    benchmark::DoNotOptimize(L.Fc.data());
  }
  State.SetLabel(Method == 0 ? "direct" : "composite bodies");
}
BENCHMARK(BM_SynthesisMethodsEvaluation)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
