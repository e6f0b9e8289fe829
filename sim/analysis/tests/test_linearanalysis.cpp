// The equilibrium search, the linearisation and the stability routines on
// models whose library vxinput derives and g++ builds, loaded in process:
// a pendulum and a double pendulum of equal point masses against their
// eigenfrequencies in closed form, a mass on a spring with a damper whose
// coefficient falls with the running speed "v0" against its static
// deflection m g / k, its damping, its stability and its analytic critical
// speed; the search that is stopped in batch after too many iterations;
// the general eigenvalues of a matrix of known spectrum.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "elementbase/MessageLog.h"
#include "foundation/EigenVectors.h"
#include "foundation/Identifiers.h"
#include "foundation/MatrCalc.h"
#include "foundation/NormMatr.h"
#include "model/VXObject.h"
#include "modellib/CommonData.h"
#include "platform/KeyBuffer.h"
#include "platform/Messages.h"
#include "platform/Process.h"
#include "sim/analysis/Equilibrium.h"
#include "sim/analysis/LinearAnalysis.h"
#include "sim/analysis/tests/LinearTestModels.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/binding/SubsystemTrees.h"
#include "sim/binding/tests/BindingTestSupport.h"
#include "sim/solvers/StateFiles.h"

namespace fs = std::filesystem;

namespace {

constexpr double G = 9.81;

std::string ReadAll(const fs::path& P) {
  std::ifstream In(P, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

// Two point masses 1 on hinges about y, each 0.8 below its hinge.
const char* const DoublePendulum = DoublePendulumModel;

// A block of mass 2 on a vertical slide, a spring of stiffness 300 and a
// damper of coefficient 5 - v0 to the ground, gravity down.
const std::string Oscillator =
    SlideOscillatorModel("  cnst=(k, 300);\n  cnst=(v0, 2, \"speed\");\n  cnst=(c, 5-v0);\n", "2");

// A bob of mass 2 on the two translations x and z of a plane joint, held by
// a rod of length 1.25 to the ground origin (a cut joint: one constraint
// equation), started off the rod's circle.
const char* const RodBob =
    "with main; version=30; type=mbs; eqtype = nonlinear; autogravity=true;\n"
    "with const;\n  cnst=(l, 1.25, \"rod\");\n  cnst=(m, 2, \"mass\");\n"
    "  with egravity; gravityz=-1.0;\n"
    "with body1; name=\"bob\";\n  m=m; ixx=0.001; iyy=0.001; izz=0.001;\n"
    "with joint1; name=\"plane\"; type=6dof; bd1=\"Base0\"; bd2=\"bob\";\n  with jnt6dof;\n"
    "  x0=0.3;\n  z0=-0.8;\n"
    "with joint2; name=\"rod\"; type=rod; bd1=\"Base0\"; bd2=\"bob\"; cut=true;\n"
    "  with rod;\n  length=l;\n"
    "with end;\n";

class LinearAnalysisTest : public RunBindingTest {
 protected:
  // The models are derived and built once for the suite.
  static void SetUpTestSuite() {
    Models = std::make_unique<TTempFolder>();
    Build("pendulum", ReadAll(fs::path(VX_SOURCE_ROOT) / "examples/synth_pendulum/input.dat"));
    Build("double", DoublePendulum);
    Build("oscillator", Oscillator);
    Build("rodbob", RodBob);
    std::string Massless = Oscillator;
    Massless.replace(Massless.find("m=2; ixx=0.01; iyy=0.01; izz=0.01;"), 34,
                     "m=0; ixx=0.01; iyy=0.01; izz=0.01;");
    Build("massless", Massless);
    std::string Msd = Oscillator;
    Msd.replace(Msd.find("cnst=(k, 300);"), 14, "cnst=(k, 8);");
    Msd.replace(Msd.find("cnst=(c, 5-v0);"), 15, "cnst=(c, 0.4);");
    Build("msd", Msd);
    // The rod fixes the only coordinate of the slide: nothing independent.
    Build("fixed",
          "with main; version=30; type=mbs; eqtype = nonlinear; autogravity=true;\n"
          "with const;\n  cnst=(l, 1.25, \"rod\");\n  with egravity; gravityz=-1.0;\n"
          "with body1; name=\"bob\";\n  m=2; ixx=0.001; iyy=0.001; izz=0.001;\n"
          "with joint1; name=\"slide\"; type=transl; bd1=\"Base0\"; bd2=\"bob\";\n"
          "  with jnt1dof;\n  e1x= 1.; e2x= 1.;\n  coord0= 1.2;\n"
          "with joint2; name=\"rod\"; type=rod; bd1=\"Base0\"; bd2=\"bob\"; cut=true;\n"
          "  with rod;\n  length=l;\n"
          "with end;\n");
    Build("chain5", ReadAll(fs::path(VX_SOURCE_ROOT) / "examples/spring_chain5/input.dat"));
  }
  static void TearDownTestSuite() { Models.reset(); }
  static void Build(const std::string& Name, const std::string& Text) {
    const fs::path F = Models->Path / Name;
    fs::create_directories(F);
    std::ofstream(F / "input.dat", std::ios::binary) << Text;
    const fs::path Log = Models->Path / (Name + ".log");
    const TProcessResult R = RunAndWait((fs::path(VX_BUILD_ROOT) / "bin" / "vxinput").string(),
                                        {F.string(), "/G", "/C", "/L1", "/F" + Log.string()}, {},
                                        Models->Path / (Name + ".out"), 300000);
    EXPECT_TRUE(R.Ok()) << ReadAll(Log);
  }

  void SetUp() override {
    RunBindingTest::SetUp();
    InstallLinearAnalysis();
    Saved = {EqRelaxation, EqDXStep, EqError, double(EqNMaxIteration)};
  }
  void TearDown() override {
    FreeLinearizedMatrices();
    EqRelaxation = Saved[0];
    EqDXStep = Saved[1];
    EqError = Saved[2];
    EqNMaxIteration = int32_t(Saved[3]);
    RunBindingTest::TearDown();
  }
  // Opens model Name; its subsystem 1.
  TSimSubsystem& Open(const std::string& Name) {
    const fs::path F = Models->Path / Name;
    EXPECT_TRUE(fs::exists(F / "VxTask.so"));
    EXPECT_TRUE(MainObject.OpenModelFolder(F));
    EXPECT_EQ(SubsystemCount, 1);
    EXPECT_FALSE(SimSubsystems[1]->NoLibrary);
    return *SimSubsystems[1];
  }
  TIdentifier* Speed() {
    auto* M = dynamic_cast<TVXObject*>(SimSubsystems[1]->ModelObject);
    return M ? M->Identifiers->FindByName("v0") : nullptr;
  }
  // The parameter of identifier Name that the library reads.
  static double& Parameter(const std::string& Name) {
    auto* M = dynamic_cast<TVXObject*>(SimSubsystems[1]->ModelObject);
    int32_t i = 0;
    while (M->Identifiers->Identifier(i) != M->Identifiers->FindByName(Name)) ++i;
    return MainObject.Parameters[0][size_t(i)];
  }

  static std::string Log() {
    std::string L;
    for (const std::string& Line : *MessageLog) L += Line + "\n";
    return L;
  }

  static std::unique_ptr<TTempFolder> Models;
  std::vector<double> Saved;
};
std::unique_ptr<TTempFolder> LinearAnalysisTest::Models;

// examples/synth_pendulum: mass 2, inertia 0.02 about its centre, the
// centre d = (0.1, 0, -0.95) from the hinge: it rests where the centre is
// below the hinge, tan q = 0.1 / 0.95, and swings with
// w^2 = m g |d| / (J + m |d|^2).
TEST_F(LinearAnalysisTest, PendulumRestsBelowItsHingeAndSwingsWithItsFrequency) {
  TSimSubsystem& S = Open("pendulum");
  ASSERT_EQ(S.NCoords, 1);
  S.Coords[0] = 0.5;
  S.Velocities[0] = 0.7;
  std::vector<std::string> Labels;
  const TErrorLabel Label = [&](const std::string& T) { Labels.push_back(T); };
  ASSERT_TRUE(CalcEquilibrium(1, false, false, false, &Label, false, true));
  const double qe = std::atan2(0.1, 0.95);
  EXPECT_NEAR(S.Coords[0], qe, 1e-9);
  EXPECT_EQ(S.Velocities[0], 0.0);
  ASSERT_GE(Labels.size(), 2u);
  EXPECT_EQ(Labels.back().substr(0, 2), "e=");
  EXPECT_LT(std::stod(Labels.back().substr(2)), EqError);
  // Row 1 of the saved states: the entry; row 2: the equilibrium.
  ASSERT_GE(SavedStates.size(), 2u);
  EXPECT_EQ(SavedStates[0][0], 0.5);
  EXPECT_EQ(SavedStates[0][1], 0.7);
  EXPECT_NEAR(SavedStates[1][0], qe, 1e-9);
  EXPECT_FALSE(EquilibriumRunning);

  const double m = 2, J = 0.02, d = std::sqrt(0.1 * 0.1 + 0.95 * 0.95);
  ASSERT_EQ(StiffnessMatrix.size(), 1u);
  EXPECT_NEAR(StiffnessMatrix[0][0] / (m * G * d), 1.0, 1e-6);
  std::vector<double> Freq;
  std::vector<std::vector<double>> Modes;
  ASSERT_TRUE(CalcLinearizedMatrices(1, Freq, &Modes, true));
  ASSERT_EQ(Freq.size(), 1u);
  EXPECT_NEAR(Freq[0] / std::sqrt(m * G * d / (J + m * d * d)), 1.0, 1e-6);
  ASSERT_EQ(ReducedMassMatrix.size(), 1u);
  EXPECT_NEAR(ReducedMassMatrix[0][0], J + m * d * d, 1e-12);
  EXPECT_EQ(Modes, (std::vector<std::vector<double>>{{1.0}}));

  // Started near the top, Newton finds the inverted equilibrium: a negative
  // eigenvalue, given as minus the root of its magnitude.
  S.Coords[0] = M_PI + 0.3;
  ASSERT_TRUE(CalcLinearizedMatrices(1, Freq, &Modes, true));
  EXPECT_NEAR(S.Coords[0], qe + M_PI, 1e-9);
  EXPECT_NEAR(Freq[0] / -std::sqrt(m * G * d / (J + m * d * d)), 1.0, 1e-6);
}

// Equal point masses m and lengths l: w^2 = (g / l)(2 -+ sqrt 2), modes
// (1, sqrt 2) and (1, -sqrt 2) in the hinge angles.
TEST_F(LinearAnalysisTest, DoublePendulumOfEqualPointMassesHasItsTwoFrequencies) {
  TSimSubsystem& S = Open("double");
  ASSERT_EQ(S.NCoords, 2);
  std::vector<double> Freq;
  std::vector<std::vector<double>> Modes;
  ASSERT_TRUE(CalcLinearizedMatrices(1, Freq, &Modes, true));
  EXPECT_NEAR(S.Coords[0], 0.0, 1e-9);
  EXPECT_NEAR(S.Coords[1], 0.0, 1e-9);
  const double l = 0.8;
  ASSERT_EQ(Freq.size(), 2u);
  EXPECT_NEAR(Freq[0] * Freq[0] / (G / l * (2 - std::sqrt(2.0))), 1.0, 1e-6);
  EXPECT_NEAR(Freq[1] * Freq[1] / (G / l * (2 + std::sqrt(2.0))), 1.0, 1e-6);
  ASSERT_EQ(Modes.size(), 2u);
  // The relative angle q2 = q_lower - q_upper: (1, sqrt 2 - 1) and
  // (1, -sqrt 2 - 1), each scaled by its largest element.
  EXPECT_NEAR(Modes[0][0], 1.0, 1e-6);
  EXPECT_NEAR(Modes[0][1], std::sqrt(2.0) - 1, 1e-6);
  EXPECT_NEAR(Modes[1][0], -1 / (1 + std::sqrt(2.0)), 1e-6);
  EXPECT_NEAR(Modes[1][1], 1.0, 1e-6);
}

// The rod closes the loop: one of x and z is independent, the other follows
// from the rod. The bob rests straight below the origin and swings as a
// mathematical pendulum of length 1.25 (its own rotation is no coordinate).
TEST_F(LinearAnalysisTest, BobOnARodRestsBelowItAndSwingsAsAPendulum) {
  TSimSubsystem& S = Open("rodbob");
  ASSERT_EQ(S.NCoords, 2);
  std::vector<double> Freq;
  std::vector<std::vector<double>> Modes;
  ASSERT_TRUE(CalcLinearizedMatrices(1, Freq, &Modes, true)) << Log();
  EXPECT_TRUE(TreeHasConstraints);
  EXPECT_NEAR(S.Coords[0], 0.0, 1e-8);
  EXPECT_NEAR(S.Coords[1], -1.25, 1e-8);
  ASSERT_EQ(Freq.size(), 1u);
  ASSERT_EQ(IndependentCoordinateList.size(), 1u);
  // At the bottom only x moves the bob along its path: M = m, K = m g / l.
  EXPECT_EQ(IndependentCoordinateList[0], std::make_pair(1, 1));
  EXPECT_NEAR(ReducedMassMatrix[0][0], 2.0, 1e-8);
  EXPECT_NEAR(Freq[0] / std::sqrt(G / 1.25), 1.0, 1e-6);
}

TEST_F(LinearAnalysisTest, MassOnASpringSagsByItsWeightAndIsStableWhileDamped) {
  TSimSubsystem& S = Open("oscillator");
  ASSERT_EQ(S.NCoords, 1);
  const double m = 2, k = 300;
  ASSERT_TRUE(CalcEquilibrium(1, false, true, true, nullptr, false, true));
  EXPECT_NEAR(S.Coords[0], -m * G / k, 1e-9);
  EXPECT_NEAR(StiffnessMatrix[0][0], k, 1e-4);
  EXPECT_NEAR(DampingMatrix[0][0], 3.0, 1e-6);  // c = 5 - v0, v0 = 2
  EXPECT_NEAR(ReducedMassMatrix[0][0], m, 1e-12);
  std::vector<double> Freq;
  ASSERT_TRUE(CalcLinearizedMatrices(1, Freq, nullptr, false));
  EXPECT_NEAR(Freq[0], std::sqrt(k / m), 1e-6);
  // The force derivatives of the subsystem at the equilibrium.
  double dq = 0, dv = 0;
  double* DQ[1] = {&dq};
  double* DV[1] = {&dv};
  SubsystemForceJacobian(1, 1, 1, DQ, DV);
  EXPECT_NEAR(dq, k, 1e-4);
  EXPECT_NEAR(dv, 3.0, 1e-6);

  // x' = A x with roots -c / 2m +- i sqrt(k/m - (c/2m)^2).
  double MaxRe = 0;
  EXPECT_EQ(IsLinearlyStable(&MaxRe), 1);
  EXPECT_NEAR(MaxRe, -3.0 / (2 * m), 1e-6);
  EXPECT_EQ(AnalysisMode, 0);
  // Through the services table, as a model library calls it.
  auto Slot56 = reinterpret_cast<TIsLinearlyStableProc>(CommonData.Slots[slotIsLinearlyStable]);
  // Negative damping at v0 = 7.
  TIdentifier* V0 = Speed();
  ASSERT_NE(V0, nullptr);
  Parameter("v0") = 7;
  EXPECT_EQ(Slot56(&MaxRe), 0);
  EXPECT_NEAR(MaxRe, 2.0 / (2 * m), 1e-6);
  Parameter("v0") = 2;
}

// Stable while c = 5 - v0 > 0: the search passes v0 = 10 unstable and
// bisects down to 5; "v0" is put back afterwards.
TEST_F(LinearAnalysisTest, StabilityLimitIsTheSpeedWhereTheDampingVanishes) {
  Open("oscillator");
  auto Slot57 = reinterpret_cast<TFindStabilityLimitProc>(CommonData.Slots[slotFindStabilityLimit]);
  const double Limit = Slot57();
  EXPECT_LE(Limit, 5.0);
  EXPECT_GT(Limit, 5.0 - 0.011);
  EXPECT_EQ(Speed()->GetValue(), 2.0);
  EXPECT_EQ(Parameter("v0"), 2.0);
}

// A key during the search asks whether to stop (OK stops): -1, and "v0"
// keeps the value being tried.
TEST_F(LinearAnalysisTest, KeyPressStopsTheStabilityLimitSearch) {
  Open("oscillator");
  BatchMode = 0;
  TKeyBuffer::Instance().Clear();
  TKeyBuffer::Instance().PushKey(27, true);
  SetSilentAnswer(mrOk);
  const double Limit = FindStabilityLimit();
  SetSilentAnswer(mrNo);
  BatchMode = 1;
  EXPECT_EQ(Limit, -1.0);
  EXPECT_EQ(TKeyBuffer::Instance().Count(TInputKind::KeyDown), 0u);
  EXPECT_EQ(Speed()->GetValue(), 2.0);  // the key came before the first value was tried
  ASSERT_FALSE(TakeSilentMessages().empty());
}

TEST_F(LinearAnalysisTest, StabilityLimitWithoutRunningSpeedRefuses) {
  Open("pendulum");
  EXPECT_EQ(FindStabilityLimit(), -1.0);
  EXPECT_TRUE(LogHas("\"v0\""));
}

// A search damped to a tenth of each Newton step needs many iterations: in
// batch the question after EqNMaxIteration stops it, logged, with the state
// of the entry put back.
TEST_F(LinearAnalysisTest, TooManyIterationsStopTheSearchInBatch) {
  TSimSubsystem& S = Open("pendulum");
  S.Coords[0] = 0.5;
  EqRelaxation = 0.1;
  EqNMaxIteration = 5;
  EXPECT_FALSE(CalcEquilibrium(1, false, false, false, nullptr, false, true));
  EXPECT_EQ(S.Coords[0], 0.5);
  EXPECT_EQ(SavedStates[1][0], 0.5);
  EXPECT_FALSE(EquilibriumRunning);
  EXPECT_TRUE(LogHas(GetErrorText(206).substr(0, 20))) << GetErrorText(206);
  // Allowed enough iterations, the same search converges.
  EqNMaxIteration = 400;
  EXPECT_TRUE(CalcEquilibrium(1, false, false, false, nullptr, false, true));
  EXPECT_NEAR(S.Coords[0], std::atan2(0.1, 0.95), 1e-8);
}

// A stiffness that is not a number makes every force NaN: the search fails
// at once with the entry state put back.
TEST_F(LinearAnalysisTest, ForcesThatAreNotNumbersFailTheSearch) {
  TSimSubsystem& S = Open("oscillator");
  Parameter("k") = NAN;
  S.Coords[0] = 0.25;
  EXPECT_FALSE(CalcEquilibrium(1, false, true, true, nullptr, false, true));
  EXPECT_EQ(S.Coords[0], 0.25);
  double MaxRe = 0;
  EXPECT_EQ(IsLinearlyStable(&MaxRe), 0);
  EXPECT_EQ(MaxRe, -1e100);
  EXPECT_EQ(AnalysisMode, 0);
}

// The state matrix of the damped oscillator is the hand [[0, 1], [-k/m,
// -c/m]]; a larger matrix given in is reused without its old contents
// showing through, and its eigenvalues are -c/2m +- i sqrt(k/m - (c/2m)^2).
TEST_F(LinearAnalysisTest, StateMatrixOfTheDampedOscillator) {
  Open("oscillator");
  const double m = 2, k = 300, c = 3;
  const double Want[2][2] = {{0, 1}, {-k / m, -c / m}};
  MatrCalcMatrix Fresh = nullptr, Reused = nullptr;
  CreateMatrix(Reused, 5, 7);
  for (int32_t i = 0; i < 5; ++i)
    for (int32_t j = 0; j < 7; ++j) MatrixRows(Reused)[i][j] = 99;
  ASSERT_TRUE(BuildStateMatrix(1, Fresh));
  ASSERT_TRUE(BuildStateMatrix(1, Reused));
  for (MatrCalcMatrix A : {Fresh, Reused}) {
    int32_t Rows = 0, Cols = 0;
    GetDimensions(A, Rows, Cols);
    ASSERT_EQ(Rows, 2);
    ASSERT_EQ(Cols, 2);
    for (int32_t i = 0; i < 2; ++i)
      for (int32_t j = 0; j < 2; ++j)
        EXPECT_NEAR(MatrixRows(A)[i][j], Want[i][j], 1e-4) << i << "," << j;
  }
  for (int32_t i = 0; i < 2; ++i)
    for (int32_t j = 0; j < 2; ++j)
      EXPECT_EQ(MatrixRows(Reused)[i][j], MatrixRows(Fresh)[i][j]) << i << "," << j;
  double Re[2], Im[2];
  ASSERT_TRUE(SolveEigenproblem(2, Fresh, Re, Im));
  const double s = c / (2 * m);
  for (int i = 0; i < 2; ++i) EXPECT_NEAR(Re[i], -s, 1e-6);
  EXPECT_NEAR(Im[0], std::sqrt(k / m - s * s), 1e-5);
  EXPECT_NEAR(Im[1], -std::sqrt(k / m - s * s), 1e-5);
  DeleteMatrix(Fresh);
  DeleteMatrix(Reused);
}

// M = 2, C = 0.4, K = 8: A = [[0, 1], [-4, -0.2]], lambda = -0.1 +- i sqrt 3.99.
TEST_F(LinearAnalysisTest, StateMatrixOfTheOneCoordinateMassSpringDamper) {
  Open("msd");
  MatrCalcMatrix A = nullptr;
  ASSERT_TRUE(BuildStateMatrix(1, A));
  const double Want[2][2] = {{0, 1}, {-4, -0.2}};
  for (int32_t i = 0; i < 2; ++i)
    for (int32_t j = 0; j < 2; ++j)
      EXPECT_NEAR(MatrixRows(A)[i][j], Want[i][j], 1e-6) << i << "," << j;
  double Re[2], Im[2];
  ASSERT_TRUE(SolveEigenproblem(2, A, Re, Im));
  EXPECT_NEAR(Re[0], -0.1, 1e-6);
  EXPECT_NEAR(Re[1], -0.1, 1e-6);
  EXPECT_NEAR(Im[0], std::sqrt(3.99), 1e-6);
  EXPECT_NEAR(Im[1], -std::sqrt(3.99), 1e-6);
  DeleteMatrix(A);
}

// Five equal masses between two walls, joined by equal springs:
// w_j = 2 sqrt(k/m) sin(j pi / 12), mode j proportional to sin(i j pi / 6).
TEST_F(LinearAnalysisTest, SpringChainHasItsClosedFormFrequenciesAndModes) {
  TSimSubsystem& S = Open("chain5");
  ASSERT_EQ(S.NCoords, 5);
  MatrCalcMatrix A = nullptr, Modes = nullptr;
  MatrCalcVector Re = nullptr, Im = nullptr;
  ASSERT_TRUE(BuildStateMatrix(1, A));
  ASSERT_TRUE(SortedEigenSystem(A, Re, Im, Modes));
  const double k = 100, m = 1;
  const double Pi = std::acos(-1.0);
  // Sorted by decreasing real part (all about 0): collect the pairs.
  std::vector<std::pair<double, size_t>> Pairs;
  for (size_t i = 0; i < 10; ++i)
    if (VectorData(Im)[i] > 0) Pairs.push_back({VectorData(Im)[i], i});
  std::sort(Pairs.begin(), Pairs.end());
  ASSERT_EQ(Pairs.size(), 5u);
  for (size_t j = 1; j <= 5; ++j) {
    const double w = 2 * std::sqrt(k / m) * std::sin(double(j) * Pi / 12);
    const size_t Row = Pairs[j - 1].second;
    EXPECT_NEAR(Pairs[j - 1].first / w, 1.0, 1e-6) << j;
    EXPECT_NEAR(VectorData(Re)[Row], 0, 1e-6) << j;
    // The coordinate half of the complex mode against sin(i j pi / 6).
    std::complex<double> Dot = 0;
    double Nv = 0, Nu = 0;
    for (size_t i = 1; i <= 5; ++i) {
      const std::complex<double> v(MatrixRows(Modes)[Row][i - 1],
                                   MatrixRows(Modes)[Row + 1][i - 1]);
      const double u = std::sin(double(i * j) * Pi / 6);
      Dot += v * u;
      Nv += std::norm(v);
      Nu += u * u;
    }
    EXPECT_GE(std::abs(Dot) / std::sqrt(Nv * Nu), 1 - 1e-6) << j;
    EXPECT_NEAR(Nv, 1.0, 1e-12) << j;  // unit coordinate half
  }
  DeleteMatrix(A);
  DeleteMatrix(Modes);
  DeleteVector(Re);
  DeleteVector(Im);
}

// The mode shapes of the same chain from the symmetric solver: every mode
// j is sin(i j pi / 6) scaled by its largest element, the fourth (w^2 =
// 3k/m) exactly (1, -1, 0, 1, -1) up to its sign.
TEST_F(LinearAnalysisTest, SpringChainModeShapesAreItsClosedForms) {
  TSimSubsystem& S = Open("chain5");
  ASSERT_EQ(S.NCoords, 5);
  std::vector<double> Freq;
  std::vector<std::vector<double>> Modes;
  ASSERT_TRUE(CalcLinearizedMatrices(1, Freq, &Modes, true)) << Log();
  const double k = 100, m = 1;
  const double Pi = std::acos(-1.0);
  ASSERT_EQ(Freq.size(), 5u);
  ASSERT_EQ(Modes.size(), 5u);
  for (size_t j = 1; j <= 5; ++j) {
    EXPECT_NEAR(Freq[j - 1] / (2 * std::sqrt(k / m) * std::sin(double(j) * Pi / 12)), 1.0, 1e-6)
        << j;
    std::vector<double> u(5);
    double Largest = 0;
    for (size_t i = 1; i <= 5; ++i) {
      u[i - 1] = std::sin(double(i * j) * Pi / 6);
      if (std::fabs(u[i - 1]) > std::fabs(Largest) + 1e-9) Largest = u[i - 1];
    }
    const double Sign = Modes[j - 1][0] * u[0] > 0 ? 1 : -1;
    for (size_t i = 0; i < 5; ++i)
      EXPECT_NEAR(Modes[j - 1][i], Sign * u[i] / std::fabs(Largest), 1e-6) << "mode " << j;
  }
}

// Undamped: the state matrix's eigenvalues are +-i w with
// w^2 = (g / l)(2 -+ sqrt 2).
TEST_F(LinearAnalysisTest, StateMatrixOfTheDoublePendulumHasItsFrequencies) {
  Open("double");
  MatrCalcMatrix A = nullptr;
  ASSERT_TRUE(BuildStateMatrix(1, A));
  ASSERT_EQ(MatrixRowCount(A), 4);
  double Re[4], Im[4];
  ASSERT_TRUE(SolveEigenproblem(4, A, Re, Im));
  std::vector<double> Omega;
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(Re[i], 0, 1e-6);
    if (Im[i] > 0) Omega.push_back(Im[i]);
  }
  std::sort(Omega.begin(), Omega.end());
  ASSERT_EQ(Omega.size(), 2u);
  const double l = 0.8;
  EXPECT_NEAR(Omega[0] / std::sqrt(G / l * (2 - std::sqrt(2.0))), 1.0, 1e-6);
  EXPECT_NEAR(Omega[1] / std::sqrt(G / l * (2 + std::sqrt(2.0))), 1.0, 1e-6);
  DeleteMatrix(A);
}

// A massless coordinate makes the mass matrix singular: no state matrix,
// and the stability test logs the result as not determined.
TEST_F(LinearAnalysisTest, MasslessCoordinateGivesNoStateMatrix) {
  Open("massless");
  ASSERT_TRUE(CalcEquilibrium(1, false, true, true, nullptr, false, true));
  ASSERT_EQ(ReducedMassMatrix.size(), 1u);
  EXPECT_EQ(ReducedMassMatrix[0][0], 0.0);
  MatrCalcMatrix A = nullptr;
  EXPECT_FALSE(BuildStateMatrix(1, A));
  DeleteMatrix(A);
  double MaxRe = 0;
  EXPECT_EQ(IsLinearlyStable(&MaxRe), 0);
  EXPECT_EQ(MaxRe, -1e100);
  EXPECT_TRUE(LogHas(LoadString(91107)));  // stability not determined
}

// A tree whose only coordinate is held by a cut joint has no independent
// coordinate: no linear system and no state matrix, and a matrix given in
// is left as it was.
TEST_F(LinearAnalysisTest, TreeWithoutIndependentCoordinatesGivesNoStateMatrix) {
  Open("fixed");
  ASSERT_TRUE(CalcEquilibrium(1, false, true, true, nullptr, false, true));
  EXPECT_TRUE(StiffnessMatrix.empty());
  MatrCalcMatrix M = nullptr, C = nullptr, K = nullptr, A = nullptr;
  EXPECT_FALSE(GetLinearSystemMatrices(1, M, C, K, true));
  EXPECT_EQ(M, nullptr);
  EXPECT_EQ(C, nullptr);
  EXPECT_EQ(K, nullptr);
  CreateMatrix(A, 3, 3);
  MatrixRows(A)[2][2] = 7;
  EXPECT_FALSE(BuildStateMatrix(1, A));
  EXPECT_EQ(MatrixRowCount(A), 3);
  EXPECT_EQ(MatrixRows(A)[2][2], 7);
  DeleteMatrix(A);
}

// With the analysis installed, the work-vector messages reach the log in
// batch mode, in UTF-8.
TEST_F(LinearAnalysisTest, WorkVectorMessagesAreLogged) {
  double* V = nullptr;
  CreateNormVector(V, 0);
  EXPECT_EQ(V, nullptr);
  EXPECT_TRUE(LogHas("NormMatr: Неверная размерность вектора при создании"));
}

// B diag-blocks B^-1 with B not orthogonal: eigenvalues -1 +- 2i, 3, -0.5.
TEST(GeneralEigenTest, KnownSpectrumAndFailureOnNaN) {
  const double D[4][4] = {{-1, 2, 0, 0}, {-2, -1, 0, 0}, {0, 0, 3, 0}, {0, 0, 0, -0.5}};
  const double B[4][4] = {{1, 0.5, 0, 0.2}, {0, 1, 0.3, 0}, {0.1, 0, 1, 0.4}, {0, 0.2, 0, 1}};
  // B^-1 by solving with the reference: Gauss-Jordan here on a copy.
  double Inv[4][8];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 8; ++j) Inv[i][j] = j < 4 ? B[i][j] : (j - 4 == i);
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r)
      if (r != c) {
        const double f = Inv[r][c] / Inv[c][c];
        for (int j = 0; j < 8; ++j) Inv[r][j] -= f * Inv[c][j];
      }
  }
  MatrCalcMatrix A = nullptr;
  CreateMatrix(A, 4, 4);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double s = 0;
      for (int k = 0; k < 4; ++k)
        for (int l = 0; l < 4; ++l) s += B[i][k] * D[k][l] * Inv[l][j + 4] / Inv[l][l];
      MatrixRows(A)[i][j] = s;
    }
  double Re[4], Im[4];
  ASSERT_TRUE(SolveEigenproblem(4, A, Re, Im));
  std::vector<std::pair<double, double>> Got;
  for (int i = 0; i < 4; ++i) Got.push_back({Re[i], std::fabs(Im[i])});
  std::sort(Got.begin(), Got.end());
  const std::vector<std::pair<double, double>> Want = {{-1, 2}, {-1, 2}, {-0.5, 0}, {3, 0}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(Got[i].first, Want[i].first, 1e-10) << i;
    EXPECT_NEAR(Got[i].second, Want[i].second, 1e-10) << i;
  }
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) MatrixRows(A)[i][j] = i == 2 && j == 1 ? NAN : 1.0 + i * j;
  EXPECT_FALSE(SolveEigenproblem(4, A, Re, Im));
  DeleteMatrix(A);
}

}  // namespace
