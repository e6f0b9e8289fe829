// The step's evaluation of a tree on model libraries that vxinput really
// generated and g++ or fpc really built: the mass matrix and force vector of
// the synthesized pendulum and double pendulum against their equations of
// motion derived here by hand, the accelerations and corrections of the
// step solve against the same equations, and a massless body that ends the
// step and the batch run with the singular-matrix code.
#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>

#include "foundation/LangTable.h"
#include "foundation/Translator.h"
#include "platform/Process.h"
#include "sim/binding/SimBuild.h"
#include "sim/binding/SubsystemTrees.h"
#include "sim/binding/TreeSolve.h"
#include "sim/binding/tests/BindingTestSupport.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/MassMatrixSolvers.h"
#include "sim/solvers/RunCodes.h"
#include "sim/solvers/TreeStep.h"

namespace fs = std::filesystem;

namespace {

using Vec = std::array<double, 3>;
using Mat = std::array<Vec, 3>;  // rows

constexpr double GTrees = 9.81;

Vec Add(const Vec& a, const Vec& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec Sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec Scale(const Vec& a, double s) { return {s * a[0], s * a[1], s * a[2]}; }
double Dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec Cross(const Vec& a, const Vec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Vec Apply(const Mat& A, const Vec& v) { return {Dot(A[0], v), Dot(A[1], v), Dot(A[2], v)}; }
Mat Mul(const Mat& A, const Mat& B) {
  Mat C{};
  for (size_t i = 0; i < 3; ++i)
    for (size_t j = 0; j < 3; ++j)
      for (size_t k = 0; k < 3; ++k) C[i][j] += A[i][k] * B[k][j];
  return C;
}
Mat Transposed(const Mat& A) {
  Mat T{};
  for (size_t i = 0; i < 3; ++i)
    for (size_t j = 0; j < 3; ++j) T[i][j] = A[j][i];
  return T;
}
// Body axes to global axes for a turn by q about the body's y or x axis.
Mat RotY(double q) {
  const double c = std::cos(q), s = std::sin(q);
  return {{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
}
Mat RotX(double q) {
  const double c = std::cos(q), s = std::sin(q);
  return {{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
}

// The equations M a + f = 0 of a model at one state (f: the velocity terms
// minus the generalized applied forces), as the tree evaluation leaves them.
// The placement of a body: rotation R (body to global axes), origin r, its
// velocity u and the angular velocity w (global axes).
struct TBodyTruth {
  Mat R;
  Vec r, u, w;
};

struct TEquations {
  std::vector<std::vector<double>> M;
  std::vector<double> f;
  std::vector<TBodyTruth> Bodies;
  // a = -M^-1 f by Cramer's rule (n = 1 or 2).
  std::vector<double> Accelerations() const {
    if (f.size() == 1) return {-f[0] / M[0][0]};
    const double Det = M[0][0] * M[1][1] - M[0][1] * M[1][0];
    return {-(M[1][1] * f[0] - M[0][1] * f[1]) / Det, -(M[0][0] * f[1] - M[1][0] * f[0]) / Det};
  }
};

// examples/synth_pendulum: the body (mass 2, inertia 0.02 about y through
// its centre) hangs on a hinge about y through the body point (0, 0, 1); its
// centre is at (0.1, 0, 0.05) in body axes, so d = (0.1, 0, -0.95) from the
// hinge. Gravity -9.81 z acts through the simulator's loads (autogravity).
// With z_c = -0.1 sin q - 0.95 cos q: M = J + m |d|^2 and f = dV/dq with
// V = m g z_c; a single hinge about a fixed axis has no velocity terms.
// The body origin hangs 1 below the hinge.
TEquations Pendulum(double q, double v) {
  const double m = 2, J = 0.02;
  const Vec d = {0.1, 0, 0.05 - 1.0};
  const double c = std::cos(q), s = std::sin(q);
  const Mat R = RotY(q);
  const Vec r = Apply(R, {0, 0, -1}), w = {0, v, 0};
  return {{{J + m * Dot(d, d)}}, {m * GTrees * (-0.1 * c + 0.95 * s)}, {{R, r, Cross(w, r), w}}};
}

// examples/synth_double_pendulum: link 1 (m 1, inertia diag(0.08, 0.09,
// 0.01) about its centre (0, 0.02, 0)) turns about the global y axis through
// its point (0, 0, 0.5); link 2 (m 0.5, inertia diag(0.03, 0.04, 0.005)
// about its centre (0.03, 0, 0)) turns about link 1's x axis through link
// 1's point (0, 0, -0.5) and its own point (0, 0, 0.4). Gravity -9.81 z is
// in the equations (of the library; Gravity false leaves it out). Per body: centre c_k, centre
// Jacobian J_k, angular Jacobian W_k, and the accelerations at zero coordinate accelerations
// (centripetal and Coriolis parts) a_k, alpha_k:
//   M_ij = sum m_k J_ki.J_kj + W_ki.I_k W_kj,
//   f_i  = sum J_ki.(m_k a_k - m_k g) + W_ki.(I_k alpha_k + w_k x I_k w_k).
TEquations DoublePendulum(const std::array<double, 2>& q, const std::array<double, 2>& v,
                          bool Gravity) {
  const double m[2] = {1, 0.5};
  const Mat Ib[2] = {{{{0.08, 0, 0}, {0, 0.09, 0}, {0, 0, 0.01}}},
                     {{{0.03, 0, 0}, {0, 0.04, 0}, {0, 0, 0.005}}}};
  const Mat R1 = RotY(q[0]), R2 = Mul(R1, RotX(q[1]));
  const Vec r1 = Apply(R1, {0, 0, -0.5});
  const Vec h2 = Add(r1, Apply(R1, {0, 0, -0.5}));
  const Vec r2 = Sub(h2, Apply(R2, {0, 0, 0.4}));
  const Vec c[2] = {Add(r1, Apply(R1, {0, 0.02, 0})), Add(r2, Apply(R2, {0.03, 0, 0}))};
  const Vec e1 = {0, 1, 0}, e2 = Apply(R1, {1, 0, 0});
  const Vec Zero = {0, 0, 0};
  const Vec J[2][2] = {{Cross(e1, c[0]), Zero}, {Cross(e1, c[1]), Cross(e2, Sub(c[1], h2))}};
  const Vec W[2][2] = {{e1, Zero}, {e1, e2}};
  const Mat I[2] = {Mul(Mul(R1, Ib[0]), Transposed(R1)), Mul(Mul(R2, Ib[1]), Transposed(R2))};
  const Vec w1 = Scale(e1, v[0]), w2 = Add(w1, Scale(e2, v[1]));
  const Vec w[2] = {w1, w2};
  // e2 turns with link 1: de2/dt = w1 x e2.
  const Vec alpha[2] = {Zero, Cross(w1, Scale(e2, v[1]))};
  const Vec p2 = Sub(c[1], h2);
  const Vec a[2] = {
      Cross(w1, Cross(w1, c[0])),
      Add(Cross(w1, Cross(w1, h2)), Add(Cross(alpha[1], p2), Cross(w2, Cross(w2, p2))))};
  const Vec g = {0, 0, Gravity ? -GTrees : 0.0};
  TEquations E{
      {{0, 0}, {0, 0}},
      {0, 0},
      {{R1, r1, Cross(w1, r1), w1}, {R2, r2, Add(Cross(w1, h2), Cross(w2, Sub(r2, h2))), w2}}};
  for (size_t k = 0; k < 2; ++k) {
    const Vec Lin = Scale(Sub(a[k], g), m[k]);
    const Vec Rot = Add(Apply(I[k], alpha[k]), Cross(w[k], Apply(I[k], w[k])));
    for (size_t i = 0; i < 2; ++i) {
      E.f[i] += Dot(J[k][i], Lin) + Dot(W[k][i], Rot);
      for (size_t j = 0; j < 2; ++j)
        E.M[i][j] += m[k] * Dot(J[k][i], J[k][j]) + Dot(W[k][i], Apply(I[k], W[k][j]));
    }
  }
  return E;
}

std::string ReadAll(const fs::path& P) {
  std::ifstream In(P, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

class GeneratedTreeTest : public BindingTest {
 protected:
  void SetUp() override {
    BindingTest::SetUp();
    InstallModelEvaluation();
  }
  void TearDown() override {
    BindingTest::TearDown();
    ExprNameHook = nullptr;
    TreeList.clear();
    RhsCount = 1;
  }
  // The model folder Name with the example's input.dat (edited by Edit),
  // its library generated and built by vxinput in language Lang (/L0 or
  // /L1).
  fs::path Generate(const std::string& Example, const std::string& Lang,
                    const std::string& Name = {},
                    const std::function<void(std::string&)>& Edit = {}) {
    const fs::path F = Temp.Path / (Name.empty() ? Example + Lang.substr(1) : Name);
    fs::create_directories(F);
    std::string Text = ReadAll(fs::path(VX_SOURCE_ROOT) / "examples" / Example / "input.dat");
    if (Edit) Edit(Text);
    std::ofstream(F / "input.dat", std::ios::binary) << Text;
    const fs::path Log = Temp.Path / (F.filename().string() + ".vxinput.log");
    const TProcessResult In =
        RunAndWait((fs::path(VX_BUILD_ROOT) / "bin" / "vxinput").string(),
                   {F.string(), "/G", "/C", Lang, "/F" + Log.string()}, {},
                   Temp.Path / (F.filename().string() + ".vxinput.out"), 300000);
    EXPECT_TRUE(In.Ok()) << ReadAll(Log);
    EXPECT_TRUE(fs::exists(F / "VxTask.so"));
    return F;
  }
  // Sets the predicted state of subsystem 1 and evaluates tree 1 for a step.
  static void EvaluateAt(const std::vector<double>& q, const std::vector<double>& v) {
    TSimSubsystem& S = *SimSubsystems[1];
    std::copy(q.begin(), q.end(), S.PredictorCoords.begin());
    std::copy(v.begin(), v.end(), S.PredictorVelocities.begin());
    ClearTreeForces(1);
    EvaluateTreeForNewton(1);
  }
};

struct TCase {
  const char* Example;
  const char* Lang;
};

class GeneratedModelsTest : public GeneratedTreeTest,
                            public ::testing::WithParamInterface<TCase> {};

// Mass matrix and force vector from the library at random states equal the
// hand-derived equations; the step solve gives their accelerations and the
// corrections that follow from them, with and without the tree matrix.
TEST_P(GeneratedModelsTest, StepEvaluationAndSolveFollowTheHandDerivedEquations) {
  const TCase C = GetParam();
  const fs::path F = Generate(C.Example, C.Lang);
  ASSERT_TRUE(MainObject.OpenModelFolder(F));
  TSimSubsystem& S = *SimSubsystems[1];
  ASSERT_FALSE(S.NoLibrary);
  const bool Double = std::string(C.Example) == "synth_double_pendulum";
  const size_t n = Double ? 2 : 1;
  ASSERT_EQ(S.NCoords, int32_t(n));
  auto Equations = [&](const std::vector<double>& q, const std::vector<double>& v,
                       bool Gravity = true) {
    return Double ? DoublePendulum({q[0], q[1]}, {v[0], v[1]}, Gravity) : Pendulum(q[0], v[0]);
  };
  // What the bodies give and the evaluation left, kept to compare the
  // built-in evaluation of the same model with.
  struct TGot {
    std::vector<double> M, f, Bodies;
  };
  auto Got = [&] {
    StoredStateFlag = true;
    TSimSubsystem& Now = *SimSubsystems[1];  // the library's or the built-in one
    TGot R;
    for (size_t i = 0; i < n; ++i) {
      R.f.push_back(Now.ForceVector()[i]);
      for (size_t j = 0; j <= i; ++j) R.M.push_back(Now.MassRows[i][j]);
    }
    for (size_t b = 1; b <= n; ++b) {
      TSimRigidBody& B = *SimSubsystems[1]->Bodies[b];
      for (const auto* V : {&B.Position(), &B.Velocity(), &B.AngularVelocity()})
        R.Bodies.insert(R.Bodies.end(), V->begin(), V->end());
      R.Bodies.insert(R.Bodies.end(), B.Orientation().begin(), B.Orientation().end());
    }
    return R;
  };
  // The bodies are read as the force elements of the evaluation read them:
  // for the stored (predicted) state the evaluation was made at.
  auto ExpectBodies = [&](const TEquations& E) {
    StoredStateFlag = true;
    for (size_t b = 1; b <= n; ++b) {
      TSimRigidBody& B = *SimSubsystems[1]->Bodies[b];
      const TBodyTruth& T = E.Bodies[b - 1];
      for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(B.Position()[i], T.r[i], 1e-12) << "r" << b << " " << i;
        EXPECT_NEAR(B.Velocity()[i], T.u[i], 1e-12) << "u" << b << " " << i;
        EXPECT_NEAR(B.AngularVelocity()[i], T.w[i], 1e-12) << "w" << b << " " << i;
        for (size_t j = 0; j < 3; ++j)  // Ai0: global to body axes
          EXPECT_NEAR(B.Orientation()[3 * i + j], T.R[j][i], 1e-12) << "A" << b << " " << i << j;
      }
    }
  };
  std::vector<std::vector<double>> States;
  std::vector<TGot> FromLibrary;
  std::mt19937 Rng(2024);
  auto U = [&](double a) { return std::uniform_real_distribution<double>(-a, a)(Rng); };

  for (int k = 0; k < 10; ++k) {
    std::vector<double> q(n), v(n);
    for (size_t i = 0; i < n; ++i) q[i] = U(3), v[i] = U(4);
    SCOPED_TRACE(testing::Message() << "q0 = " << q[0] << ", v0 = " << v[0]);
    const TEquations E = Equations(q, v);
    EvaluateAt(q, v);
    EXPECT_EQ(RunCode, 0);
    for (size_t i = 0; i < n; ++i) {
      EXPECT_NEAR(S.ForceVector()[i], E.f[i], 1e-10) << "f " << i;
      for (size_t j = 0; j <= i; ++j) EXPECT_NEAR(S.MassRows[i][j], E.M[i][j], 1e-10) << i << j;
    }
    ExpectBodies(E);
    States.push_back(q);
    States.back().insert(States.back().end(), v.begin(), v.end());
    FromLibrary.push_back(Got());

    // The step solve of a BDF step of order 1 (heff^2 = x^2 / 2) with
    // reference vectors R1, R2 and R3 = 0: a = -M^-1 f, dq = R1 + heff^2 a,
    // dv = R2 + x a, whether the tree matrix is solved or the member's block.
    const std::vector<double> a = E.Accelerations();
    const double x = 0.004;
    for (int32_t Count : {2, 3})
      for (bool Jacobian : {false, true}) {
        SCOPED_TRACE(testing::Message() << (Jacobian ? "tree matrix" : "member block")
                                        << ", right-hand sides " << Count);
        for (size_t i = 0; i < n; ++i) {
          S.Residuals[0][i] = U(1e-3);
          S.Residuals[1][i] = U(1e-2);
          S.Residuals[2][i] = 0;
          S.Accelerations[i] = 7.0;
        }
        std::copy(q.begin(), q.end(), S.PredictorCoords.begin());
        std::copy(v.begin(), v.end(), S.PredictorVelocities.begin());
        TTreeView View;
        MakeTreeView(1, View);
        View.Order = 1;
        TTreeStepState St = MakeTreeStepState(1, MethodBDF, Jacobian);
        RhsCount = Count;
        TreeStepSolve(View, x, St);
        ASSERT_EQ(St.RunCode, 0);
        EXPECT_EQ(RhsCount, Count);
        for (size_t i = 0; i < n; ++i) {
          const double Scale = std::max(1.0, std::fabs(a[i]));
          // Two right-hand sides leave the accelerations alone.
          EXPECT_NEAR(S.Accelerations[i], Count == 3 ? a[i] : 7.0, 1e-10 * Scale) << "a " << i;
          EXPECT_NEAR(S.CorrectionsQ[i], S.Residuals[0][i] + x * x / 2 * a[i], 1e-12 * Scale);
          EXPECT_NEAR(S.CorrectionsV[i], S.Residuals[1][i] + x * a[i], 1e-12 * Scale);
        }
      }

    // The evaluation for output at the current state leaves the same
    // equations.
    std::copy(q.begin(), q.end(), S.Coords.begin());
    std::copy(v.begin(), v.end(), S.Velocities.begin());
    ClearTreeForces(1);
    EvaluateTree(1, false);
    for (size_t i = 0; i < n; ++i) {
      EXPECT_NEAR(S.ForceVector()[i], E.f[i], 1e-10) << "output f " << i;
      for (size_t j = 0; j <= i; ++j)
        EXPECT_NEAR(S.MassRows[i][j], E.M[i][j], 1e-10) << "output " << i << j;
    }
  }

  // The same model without its library: the built-in bodies and the
  // composite-rigid-body mass matrix give the library's numbers, and the
  // built-in objects apply the gravity that the double pendulum has in its
  // equations (autogravity off).
  MainObject.CloseModel();
  ASSERT_TRUE(fs::remove(F / "VxTask.so"));
  ASSERT_TRUE(MainObject.OpenModelFolder(F));
  ASSERT_TRUE(SimSubsystems[1]->NoLibrary);
  for (size_t k = 0; k < States.size(); ++k) {
    const std::vector<double> q(States[k].begin(), States[k].begin() + long(n));
    const std::vector<double> v(States[k].begin() + long(n), States[k].end());
    SCOPED_TRACE(testing::Message() << "built in, q0 = " << q[0] << ", v0 = " << v[0]);
    EvaluateAt(q, v);
    TSimSubsystem& B = *SimSubsystems[1];
    const TEquations E = Equations(q, v);
    ExpectBodies(E);
    const TGot Own = Got();
    for (size_t i = 0; i < Own.M.size(); ++i) EXPECT_NEAR(Own.M[i], FromLibrary[k].M[i], 1e-12);
    for (size_t i = 0; i < Own.Bodies.size(); ++i)
      EXPECT_NEAR(Own.Bodies[i], FromLibrary[k].Bodies[i], 1e-12) << i;
    for (size_t i = 0; i < n; ++i) EXPECT_NEAR(B.ForceVector()[i], E.f[i], 1e-10) << "f " << i;
  }
}

// The pendulum with a body of no mass and no inertia: its mass matrix is
// zero. The step solve ends with the singular-matrix code and hands out
// nothing; a batch run of the model ends after its first step with that
// code's text, once, and a non-zero exit code.
TEST_F(GeneratedTreeTest, AMasslessBodyEndsTheStepWithTheSingularMatrixCode) {
  const fs::path F = Generate("synth_pendulum", "/L1", "massless", [](std::string& Text) {
    auto Replace = [&](const std::string& From, const std::string& To) {
      const size_t p = Text.find(From);
      ASSERT_NE(p, std::string::npos) << From;
      Text.replace(p, From.size(), To);
    };
    Replace("cnst=(m, 2,", "cnst=(m, 0,");
    Replace("ixx=0.01; iyy=0.02; izz=0.03;", "ixx=0; iyy=0; izz=0;");
  });
  ASSERT_TRUE(MainObject.OpenModelFolder(F));
  TSimSubsystem& S = *SimSubsystems[1];
  for (bool Jacobian : {false, true}) {
    SCOPED_TRACE(Jacobian ? "tree matrix" : "member block");
    ClearRunCode();
    S.PredictorCoords[0] = 0.3;
    S.PredictorVelocities[0] = 0.1;
    S.Accelerations[0] = S.CorrectionsQ[0] = S.CorrectionsV[0] = 7.0;
    TTreeView View;
    MakeTreeView(1, View);
    TTreeStepState St = MakeTreeStepState(1, MethodBDF, Jacobian);
    RhsCount = 3;
    TreeStepSolve(View, 0.01, St);
    EXPECT_EQ(St.RunCode, RunCodeSingularMatrix);
    EXPECT_TRUE(St.FactorFailed);
    EXPECT_EQ(S.MassRows[0][0], 0.0);
    EXPECT_EQ(S.Accelerations[0], 7.0);
    EXPECT_EQ(S.CorrectionsQ[0], 7.0);
    EXPECT_EQ(S.CorrectionsV[0], 7.0);
    EXPECT_EQ(RhsCount, 3);
  }
  MainObject.CloseModel();

  const fs::path Log = Temp.Path / "massless.vxsimul.log";
  const TProcessResult Sim = RunAndWait((fs::path(VX_BUILD_ROOT) / "bin" / "vxsimul").string(),
                                        {F.string(), "/B", "/Xrun", "/F" + Log.string()}, {},
                                        Temp.Path / "massless.vxsimul.out", 300000);
  EXPECT_FALSE(Sim.Ok());
  const std::string Text = ReadAll(Log), Singular = LoadString(392);
  ASSERT_FALSE(Singular.empty());
  size_t Count = 0;
  for (size_t p = Text.find(Singular); p != std::string::npos; p = Text.find(Singular, p + 1))
    ++Count;
  EXPECT_EQ(Count, 1u) << Text;
  // Nothing else went wrong on the way: the text and the run's end are the
  // only errors logged (lines led by the table's text 871, "Error:").
  const std::string ErrorMark = LoadString(871);
  ASSERT_FALSE(ErrorMark.empty());
  size_t Errors = 0;
  for (size_t p = Text.find(ErrorMark); p != std::string::npos; p = Text.find(ErrorMark, p + 1))
    ++Errors;
  EXPECT_EQ(Errors, 2u) << Text;
  EXPECT_NE(Text.find("58"), std::string::npos) << Text;
}

INSTANTIATE_TEST_SUITE_P(
    Examples, GeneratedModelsTest,
    ::testing::Values(TCase{"synth_pendulum", "/L1"}, TCase{"synth_pendulum", "/L0"},
                      TCase{"synth_double_pendulum", "/L1"}, TCase{"synth_double_pendulum", "/L0"}),
    [](const ::testing::TestParamInfo<TCase>& I) {
      return std::string(I.param.Example).substr(6) + (I.param.Lang[2] == '1' ? "_Cpp" : "_Pascal");
    });

}  // namespace
