// The composite-bodies method (2) and its body-axes variant (3) against the
// direct method (0): the synthesis results of each run evaluated at random
// states through the common-factor nodes. Method 2's mass matrix and force
// column equal method 0's; method 3's placements and velocities equal
// method 0's, its bias accelerations are method 2's in body axes, and its
// composite inertias are the subtree sums computed here from the bodies'
// data and placements.
#include <functional>
#include <random>
#include <set>

#include "input/synthesis/CompositeMethod.h"
#include "input/synthesis/tests/DirectTestSupport.h"

namespace {

// What the direct-method snapshot does not hold: per body its bias
// accelerations, its data and its composite values, and the parent body.
struct TBodyExtra {
  PolyVector a, eps, rc, Sc;
  Poly m, mc;
  PolyMatrix J, Jc;
  int32_t Parent = 0;
};
struct TExtraSnap {
  std::vector<TBodyExtra> Body;
  int32_t BelowDiagonal = 0;  // mass-matrix entries stored below the diagonal

  void Take() {
    const TSynthesisState& S = SynthesisState;
    Body.assign(size_t(S.BodyCount) + 1, TBodyExtra{});
    for (int32_t k = 1; k <= S.BodyCount; ++k) {
      TSBody& B = *S.SyntBodies[size_t(k)];
      TBodyExtra& X = Body[size_t(k)];
      for (size_t i = 0; i < 3; ++i) {
        X.a[i] = PolyCopy(B.Acceleration[i]);
        X.eps[i] = PolyCopy(B.AngularAcceleration[i]);
        X.rc[i] = PolyCopy(B.Center[i]);
      }
      X.m = PolyCopy(B.Mass);
      for (int32_t i = 1; i <= 3; ++i)
        for (int32_t c = 1; c <= 3; ++c) X.J[size_t(3 * i + c - 4)] = PolyCopy(B.InertiaAt(i, c));
      X.Parent = S.JointSRecs[size_t(S.BodyJoint[size_t(k)])].Body1;
      if (size_t(k) < CompBodySRecs.size()) {
        const CompBodySRec& R = CompBodySRecs[size_t(k)];
        X.mc = PolyCopy(R.mc);
        for (size_t i = 0; i < 3; ++i) X.Sc[i] = PolyCopy(R.Sc[i]);
        for (size_t i = 0; i < 9; ++i) X.Jc[i] = PolyCopy(R.Jc[i]);
      }
    }
    BelowDiagonal = 0;
    const auto& M = SynthesisWork.SyntMassMatrix;
    for (size_t r = 1; r < M.size(); ++r)
      for (size_t c = 1; c < r; ++c) BelowDiagonal += !M[r][c].IsNil();
  }
};

// One synthesis run's results.
struct TRun {
  TSynthSnapshot Snap;
  TExtraSnap Extra;
};

// A random state: coordinates, rates, predicted accelerations, time and the
// time-driven coordinates from Seed; every other symbol (identifiers,
// time-function values, body loads, force-element values) from its name, so
// that runs whose symbols are numbered differently see the same values.
TEvalState RandomState(const TSynthSnapshot& S, uint32_t Seed, bool ZeroAp) {
  std::mt19937 Gen(Seed);
  std::uniform_real_distribution<double> U(-1, 1);
  TEvalState E;
  for (int32_t i = 0; i < S.Dof; ++i) {
    E.q.push_back(2 * U(Gen));
    E.qd.push_back(2 * U(Gen));
    E.ap.push_back(ZeroAp ? 0.0 : 2 * U(Gen));
  }
  E.t = U(Gen);
  std::set<int32_t> Reserved;
  for (int32_t n = 1; n < int32_t(S.CoordSymbols.size()); ++n) {
    if (n > S.Dof) {
      E.Driven.push_back(2 * U(Gen));
      E.DrivenRate.push_back(2 * U(Gen));
    }
    const int32_t c = S.CoordSymbols[size_t(n)];
    if (c > 0) {
      Reserved.insert({c, c + S.T + S.R});
    } else if (c < 0) {
      const int32_t a = -c;
      Reserved.insert({S.T + a, 2 * S.T + S.R + a, 2 * S.T + 2 * S.R + a, 2 * S.T + 3 * S.R + a});
    }
  }
  for (int32_t s = 1; s <= S.N; ++s) {
    const std::string& Name = S.Names[size_t(s)];
    if (Reserved.count(s) || Name == "t" || Name.rfind("_._ap[", 0) == 0) continue;
    std::mt19937 G(Seed ^ uint32_t(std::hash<std::string>{}(Name)));
    E.Named[Name] = 0.5 + 0.5 * std::uniform_real_distribution<double>(0, 1)(G);
  }
  return E;
}

using V3 = std::array<double, 3>;
using M3 = std::array<double, 9>;

V3 Eval(const PolyVector& P, const std::vector<double>& V) {
  return {Value(P[0], V), Value(P[1], V), Value(P[2], V)};
}
M3 Eval(const PolyMatrix& P, const std::vector<double>& V) {
  M3 R;
  for (size_t i = 0; i < 9; ++i) R[i] = Value(P[i], V);
  return R;
}
V3 MulV(const M3& A, const V3& x) {
  V3 y{};
  for (size_t i = 0; i < 3; ++i)
    for (size_t k = 0; k < 3; ++k) y[i] += A[3 * i + k] * x[k];
  return y;
}
V3 MulTV(const M3& A, const V3& x) {
  V3 y{};
  for (size_t i = 0; i < 3; ++i)
    for (size_t k = 0; k < 3; ++k) y[i] += A[3 * k + i] * x[k];
  return y;
}
M3 Mul(const M3& A, const M3& B) {
  M3 C{};
  for (size_t i = 0; i < 3; ++i)
    for (size_t k = 0; k < 3; ++k)
      for (size_t l = 0; l < 3; ++l) C[3 * i + k] += A[3 * i + l] * B[3 * l + k];
  return C;
}
M3 Tr(const M3& A) {
  M3 T;
  for (size_t i = 0; i < 3; ++i)
    for (size_t k = 0; k < 3; ++k) T[3 * i + k] = A[3 * k + i];
  return T;
}

double MaxAbs(const std::vector<double>& X) {
  double m = 0;
  for (double x : X) m = std::max(m, std::abs(x));
  return m;
}

// Every entry of B equals A's within Rel times A's largest entry.
void ExpectSameRelative(const std::vector<double>& A, const std::vector<double>& B, double Rel,
                        const std::string& What) {
  ASSERT_EQ(A.size(), B.size()) << What;
  const double Scale = std::max(MaxAbs(A), 1e-300);
  for (size_t i = 0; i < A.size(); ++i)
    EXPECT_LE(std::abs(A[i] - B[i]), Rel * Scale)
        << What << " entry " << i << ": " << A[i] << " against " << B[i];
}

class CompositeMethodTest : public DirectSynthesisTest {
 protected:
  TRun Synthesise(const std::string& Name, int32_t Method, bool Ok = true,
                  const std::string& Text = {}) {
    TRun R;
    SetSynthesisInspector([&R] {
      R.Snap.Take();
      R.Extra.Take();
    });
    Prepare(Name, Text);
    EXPECT_EQ(Run(Name, Method), Ok)
        << Name << " method " << Method << ": " << (MessageLog->empty() ? "" : MessageLog->front());
    SetSynthesisInspector(nullptr);
    return R;
  }
};

const char* const TreeModels[] = {
    "pendulum",       "double_pendulum",       "chain6", "forces_chain", "fourbar",
    "with_subsystem", "with_subsystem_rotated"};

// double_pendulum with a third body welded to the second by a joint without
// coordinates: it adds to its parent's composite values and gets no entries.
std::string WeldedText() {
  std::ifstream In(fs::path(VX_SOURCE_ROOT) / "examples" / "double_pendulum" / "input.dat");
  std::stringstream S;
  S << In.rdbuf();
  std::string T = S.str();
  T.insert(T.find("$ Joints"),
           "with body3; name=\"weight\"; \n  m=0.7; ixx=0.01; iyy=0.02; izz=0.03; rcx=0.1; \n");
  T.insert(T.rfind("with end;"),
           "with joint3; name=\"weld\"; type=comm; bd1=\"link2\"; bd2=\"weight\"; \n"
           "  with et; type=tc; ex=0.2; ez=-0.3; \n"
           "  with et; type=rc; ey= 1.; coord0= 3.E1; \n");
  return T;
}

TEST_F(CompositeMethodTest, MassMatrixAndForceColumnEqualTheDirectMethods) {
  std::vector<std::pair<std::string, std::string>> Models;
  for (const char* Name : TreeModels) Models.push_back({Name, ""});
  Models.push_back({"welded", WeldedText()});
  for (const auto& [Name, Text] : Models) {
    SCOPED_TRACE(Name);
    const TRun Direct = Synthesise(Name, 0, true, Text);
    const TRun Composite = Synthesise(Name, 2, true, Text);
    ASSERT_TRUE(Direct.Snap.Taken && Composite.Snap.Taken);
    ASSERT_EQ(Direct.Snap.Dof, Composite.Snap.Dof);
    ASSERT_GT(Direct.Snap.Dof, 0);
    if (Name == "welded") {
      EXPECT_EQ(Direct.Snap.Bodies, 3);
      EXPECT_EQ(Direct.Snap.Dof, 2);
    }
    // Coupled entries are stored once, above the diagonal.
    EXPECT_EQ(Composite.Extra.BelowDiagonal, 0);
    for (uint32_t Seed = 1; Seed <= 5; ++Seed) {
      SCOPED_TRACE(Seed);
      const TEvalState State = RandomState(Direct.Snap, Seed, false);
      const TEquations E0 = EvaluateEquations(Direct.Snap, State);
      const TEquations E2 = EvaluateEquations(Composite.Snap, State);
      std::vector<double> M0, M2;
      for (size_t i = 0; i < E0.M.size(); ++i)
        for (size_t j = 0; j < E0.M.size(); ++j) {
          M0.push_back(E0.M[i][j]);
          M2.push_back(E2.M[i][j]);
        }
      ASSERT_GT(MaxAbs(M0), 0);
      ASSERT_GT(MaxAbs(E0.Column), 0);
      ExpectSameRelative(M0, M2, 1e-12, "mass matrix");
      ExpectSameRelative(E0.Column, E2.Column, 1e-12, "force column");
    }
  }
}

TEST_F(CompositeMethodTest, Method3KinematicsBiasesAndCompositeInertias) {
  for (const char* Name : {"double_pendulum", "chain6", "forces_chain", "with_subsystem_rotated"}) {
    SCOPED_TRACE(Name);
    const TRun Direct = Synthesise(Name, 0);
    const TRun Composite = Synthesise(Name, 2);
    // Method 3 ends with its refusal; its state is taken before that.
    const TRun M3run = Synthesise(Name, 3, false);
    ASSERT_TRUE(M3run.Snap.Taken);
    const int32_t n = M3run.Snap.Bodies;
    for (uint32_t Seed = 11; Seed <= 15; ++Seed) {
      SCOPED_TRACE(Seed);
      const TEvalState State = RandomState(Direct.Snap, Seed, true);
      const std::vector<double> Val0 = EvaluateSnapshot(Direct.Snap, State);
      const std::vector<double> Val2 = EvaluateSnapshot(Composite.Snap, State);
      const std::vector<double> Val3 = EvaluateSnapshot(M3run.Snap, State);
      std::vector<M3> A(size_t(n) + 1);
      std::vector<V3> r(size_t(n) + 1);
      for (int32_t k = 1; k <= n; ++k) {
        SCOPED_TRACE(k);
        const TSnapBody& B0 = Direct.Snap.Body[size_t(k)];
        const TSnapBody& B3 = M3run.Snap.Body[size_t(k)];
        A[size_t(k)] = Eval(B0.A, Val0);
        r[size_t(k)] = Eval(B0.r, Val0);
        const M3 A3 = Eval(B3.A, Val3);
        ExpectSameRelative({A[size_t(k)].begin(), A[size_t(k)].end()}, {A3.begin(), A3.end()},
                           1e-12, "A");
        for (auto Member : {&TSnapBody::r, &TSnapBody::v, &TSnapBody::w}) {
          const V3 x0 = Eval(B0.*Member, Val0), x3 = Eval(B3.*Member, Val3);
          ExpectSameRelative({x0.begin(), x0.end()}, {x3.begin(), x3.end()}, 1e-12, "r, v or w");
        }
        // Biases: method 2's origin acceleration turned into body axes.
        const TBodyExtra& X2 = Composite.Extra.Body[size_t(k)];
        const TBodyExtra& X3 = M3run.Extra.Body[size_t(k)];
        const V3 a2 = MulV(A[size_t(k)], Eval(X2.a, Val2)), a3 = Eval(X3.a, Val3);
        const V3 e2 = Eval(X2.eps, Val2), e3 = Eval(X3.eps, Val3);
        ExpectSameRelative({a2.begin(), a2.end()}, {a3.begin(), a3.end()}, 1e-12, "a");
        ExpectSameRelative({e2.begin(), e2.end()}, {e3.begin(), e3.end()}, 1e-12, "eps");
      }
      // Composite values: the subtree sums about each body's origin, in its axes.
      for (int32_t b = 1; b <= n; ++b) {
        SCOPED_TRACE(b);
        double mc = 0;
        V3 Sc{};
        M3 Jc{};
        for (int32_t k = 1; k <= n; ++k) {
          int32_t Up = k;
          while (Up != 0 && Up != b) Up = M3run.Extra.Body[size_t(Up)].Parent;
          if (Up != b) continue;
          const TBodyExtra& X = M3run.Extra.Body[size_t(k)];
          const double m = Value(X.m, Val3);
          V3 Arm = MulTV(A[size_t(k)], Eval(X.rc, Val3));
          for (size_t i = 0; i < 3; ++i) Arm[i] += r[size_t(k)][i] - r[size_t(b)][i];
          const V3 rho = MulV(A[size_t(b)], Arm);
          const M3 Turn = Mul(A[size_t(b)], Tr(A[size_t(k)]));
          const M3 Jk = Mul(Turn, Mul(Eval(X.J, Val3), Tr(Turn)));
          const double rr = rho[0] * rho[0] + rho[1] * rho[1] + rho[2] * rho[2];
          mc += m;
          for (size_t i = 0; i < 3; ++i) {
            Sc[i] += m * rho[i];
            for (size_t c = 0; c < 3; ++c)
              Jc[3 * i + c] += Jk[3 * i + c] + m * ((i == c ? rr : 0) - rho[i] * rho[c]);
          }
        }
        const TBodyExtra& X = M3run.Extra.Body[size_t(b)];
        EXPECT_NEAR(Value(X.mc, Val3), mc, 1e-12 * mc);
        const V3 S3 = Eval(X.Sc, Val3);
        const M3 J3 = Eval(X.Jc, Val3);
        ExpectSameRelative({Sc.begin(), Sc.end()}, {S3.begin(), S3.end()}, 1e-12, "Sc");
        ExpectSameRelative({Jc.begin(), Jc.end()}, {J3.begin(), J3.end()}, 1e-12, "Jc");
      }
    }
  }
}

}  // namespace
