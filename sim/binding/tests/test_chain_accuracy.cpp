// The generated chain8 library run by ABM, BDF and Park against its own
// equations written out here: eight links of mass m and length l hanging in
// a plane, joined by hinges about y, with relative joint angles. In absolute
// link angles phi the mass matrix is M_jk = A_jk cos(phi_j - phi_k) + I
// delta_jk with A_jk = sum_i m d_ij d_ik (d_ij = l above link i, l/2 at its
// own centre), the velocity terms A_jk sin(phi_j - phi_k) w_k^2 and gravity
// g b_j sin(phi_j) with b_j = sum_i m d_ij. RK4 at h = 5e-5 is the truth:
// over 5 s it lies within 3e-11 of RK4 at 1e-5, far below every bound here.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>

#include "BindingTestSupport.h"
#include "platform/Process.h"
#include "platform/tests/support/FileText.h"
#include "sim/binding/ChainAccuracy.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimBuild.h"
#include "sim/binding/SimRun.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/binding/SubsystemTrees.h"
#include "sim/binding/TreeSolve.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/RunState.h"

namespace fs = std::filesystem;

namespace {

constexpr int N = 8;
constexpr double LinkM = 1, LinkL = 0.5, LinkI = 0.0833 * LinkM * LinkL * LinkL, G = 9.81;

using TVec = std::array<double, N>;

// The chain's constant mass terms: A_jk = sum_i m d_ij d_ik, b_j = sum_i m d_ij.
struct TChainTerms {
  double A[N][N], b[N];
  TChainTerms() {
    for (int j = 0; j < N; ++j) {
      b[j] = 0;
      for (int i = 0; i < N; ++i) b[j] += LinkM * (j < i ? LinkL : j == i ? LinkL / 2 : 0);
      for (int k = 0; k < N; ++k) {
        A[j][k] = 0;
        for (int i = 0; i < N; ++i) {
          const double dj = j < i ? LinkL : j == i ? LinkL / 2 : 0;
          const double dk = k < i ? LinkL : k == i ? LinkL / 2 : 0;
          A[j][k] += LinkM * dj * dk;
        }
      }
    }
  }
};

// Accelerations of the absolute link angles.
TVec ChainAccelerations(const TVec& phi, const TVec& w) {
  static const TChainTerms Terms;
  const auto& A = Terms.A;
  const auto& b = Terms.b;
  // cos(phi_j - phi_k) and sin(phi_j - phi_k) from the angles' own sines
  // and cosines: the reference run evaluates this two million times.
  double M[N][N + 1], Sin[N], Cos[N];
  for (int j = 0; j < N; ++j) {
    Sin[j] = std::sin(phi[j]);
    Cos[j] = std::cos(phi[j]);
  }
  for (int j = 0; j < N; ++j) {
    double q = -G * b[j] * Sin[j];
    for (int k = 0; k < N; ++k) {
      M[j][k] = A[j][k] * (Cos[j] * Cos[k] + Sin[j] * Sin[k]) + (j == k ? LinkI : 0);
      q -= A[j][k] * (Sin[j] * Cos[k] - Cos[j] * Sin[k]) * w[k] * w[k];
    }
    M[j][N] = q;
  }
  // Gaussian elimination (M is positive definite: no pivoting needed).
  for (int c = 0; c < N; ++c)
    for (int r = c + 1; r < N; ++r) {
      const double f = M[r][c] / M[c][c];
      for (int k = c; k <= N; ++k) M[r][k] -= f * M[c][k];
    }
  TVec a{};
  for (int r = N - 1; r >= 0; --r) {
    double s = M[r][N];
    for (int k = r + 1; k < N; ++k) s -= M[r][k] * a[k];
    a[r] = s / M[r][r];
  }
  return a;
}

// The chain's state in absolute link angles and their rates.
struct TChainState {
  TVec Phi{}, W{};
};

TChainState FromJoints(const TVec& theta) {
  TChainState S;
  for (int j = 0; j < N; ++j) S.Phi[j] = (j > 0 ? S.Phi[j - 1] : 0) + theta[j];
  return S;
}

TVec JointAngles(const TChainState& S) {
  TVec theta;
  for (int j = 0; j < N; ++j) theta[j] = S.Phi[j] - (j > 0 ? S.Phi[j - 1] : 0);
  return theta;
}

// Advances S by T (either sign) with RK4 at a step of at most 5e-5.
void ChainAdvance(TChainState& S, double T) {
  const int steps = std::max(1, int(std::ceil(std::fabs(T) / 5e-5)));
  const double h = T / steps;
  auto axpy = [](const TVec& x, double s, const TVec& y) {
    TVec r;
    for (int j = 0; j < N; ++j) r[j] = x[j] + s * y[j];
    return r;
  };
  TVec& phi = S.Phi;
  TVec& w = S.W;
  for (int n = 0; n < steps; ++n) {
    const TVec a1 = ChainAccelerations(phi, w);
    const TVec p2 = axpy(phi, h / 2, w), w2 = axpy(w, h / 2, a1);
    const TVec a2 = ChainAccelerations(p2, w2);
    const TVec p3 = axpy(phi, h / 2, w2), w3 = axpy(w, h / 2, a2);
    const TVec a3 = ChainAccelerations(p3, w3);
    const TVec p4 = axpy(phi, h, w3), w4 = axpy(w, h, a3);
    const TVec a4 = ChainAccelerations(p4, w4);
    for (int j = 0; j < N; ++j) {
      phi[j] += h / 6 * (w[j] + 2 * w2[j] + 2 * w3[j] + w4[j]);
      w[j] += h / 6 * (a1[j] + 2 * a2[j] + 2 * a3[j] + a4[j]);
    }
  }
}

class ChainAccuracyTest : public RunBindingTest {};

// The run of Method at Tolerance for 5 s: the joint angles at the last
// output point and its time.
struct TRunEnd {
  double Time = 0;
  TVec Theta{};
  int64_t Steps = 0;
};

TRunEnd RunChain(int32_t Method, double Tolerance) {
  IntegrationSettings.Method = Method;
  IntegrationSettings.EndTime = 5;
  IntegrationSettings.OutputStep = 0.01;
  IntegrationSettings.Tolerance = Tolerance;
  TSimRun Run;
  BuildSimRun(Run);
  TRunEnd E;
  Run.Model.OutputPoint = [&](double t) {
    E.Time = t;
    for (int j = 0; j < N; ++j) E.Theta[j] = SimSubsystems[1]->Coords[size_t(j)];
  };
  EXPECT_EQ(RunIntegration(Run.Model, RunModeFull), 0);
  E.Steps = RunState.AcceptedSteps;
  return E;
}

TEST_F(ChainAccuracyTest, GeneratedChainFollowsItsEquations) {
  const fs::path Folder = Temp.Path / "chain8";
  fs::create_directories(Folder);
  // The test's own chain8: the example's description as it was when its
  // hinges started 0.3 and 0.1 degrees out, for which the bounds are set.
  fs::copy_file(fs::path(VX_SOURCE_ROOT) / "sim/binding/tests/data/chain8/input.dat",
                Folder / "input.dat");
  const TProcessResult R = RunAndCapture((fs::path(VX_BUILD_ROOT) / "bin" / "vxinput").string(),
                                         {Folder.string(), "/G", "/C", "/L1"}, {}, 600000);
  ASSERT_TRUE(R.Ok()) << R.Output;
  ASSERT_TRUE(MainObject.OpenModelFolder(Folder));
  ASSERT_EQ(SimSubsystems[1]->NState, N);
  TVec theta0;
  for (int j = 0; j < N; ++j) theta0[j] = SimSubsystems[1]->Coords[size_t(j)];
  // The start lies away from rest, so the check sees motion.
  EXPECT_GT(std::fabs(theta0[0]), 1e-3);
  // The truth at 5 s, carried on to each run's last output time.
  TChainState At5 = FromJoints(theta0);
  ChainAdvance(At5, 5.0);
  struct TCase {
    int32_t Method;
    double Tolerance, MaxError;
  };
  const TCase Cases[] = {
      {MethodABM, ChainAbmTolerance, 1e-6},
      {MethodBDF, 1e-6, 1e-5},
      {MethodPark, 1e-7, 1e-4},
      {MethodGearNonLinear, 1e-7, 1e-4},
  };
  for (const TCase& C : Cases) {
    const TRunEnd E = RunChain(C.Method, C.Tolerance);
    ASSERT_GE(E.Time, 5.0 - 1e-6);
    ASSERT_LT(E.Time, 5.01);
    TChainState S = At5;
    ChainAdvance(S, E.Time - 5.0);
    const TVec truth = JointAngles(S);
    double err = 0, moved = 0;
    for (int j = 0; j < N; ++j) {
      err = std::max(err, std::fabs(E.Theta[j] - truth[j]));
      moved = std::max(moved, std::fabs(truth[j] - theta0[j]));
    }
    EXPECT_LE(err, C.MaxError) << "method " << C.Method;
    EXPECT_GT(moved, 100 * C.MaxError) << "method " << C.Method;
  }
  MainObject.CloseModel();
}

}  // namespace
