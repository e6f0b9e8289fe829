// Libraries of the separate-bodies method (method 1) built by the synthesis,
// the writers and the real compilers, checked against the direct method's
// library of the same model: a recursive Newton-Euler pass written here in
// plain doubles assembles the mass matrix and the force column from what the
// method-1 library answers per body (SMatrCalc body form, MassMCalc, RijCalc,
// the velocities and the joints' own velocity-product accelerations, the
// applied forces) and the masses and centres of the bodies. The gathered
// entries (ArtBodyCalc per body, ArtBodiesCalc for all bodies) answer the
// same as the separate routines, bit for bit.
#include <cstring>
#include <map>
#include <random>

#include "input/codegen/BuildDriver.h"
#include "input/codegen/writers/tests/EndToEndSupport.h"
#include "input/codegen/writers/tests/WriterTestSupport.h"
#include "input/model_ext/InputOptions.h"
#include "input/synthesis/SeparateBodies.h"
#include "input/synthesis/tests/DirectTestSupport.h"
#include "model/Joints.h"
#include "modellib/VxLibIface.h"
#include "sim/solvers/ArticulatedBody.h"

using e2e::Add;
using e2e::Cross;
using e2e::Dot;
using e2e::Mat3;
using e2e::MulV;
using e2e::Scale;
using e2e::Sub;
using e2e::Transposed;
using e2e::Vec3;

namespace {

// What the test takes of a run besides the library: per body 1..NB its
// parent, the joint's first coordinate (0-based) and coordinate count, its
// mass and centre (body axes); per body of the direct run the partial
// velocities are not needed.
struct TTree {
  int32_t Bodies = 0, Dofs = 0;
  std::vector<int32_t> Parent, First, Count;
  std::vector<double> Mass;
  std::vector<Vec3> Center;
};

// The per-body answers of a method-1 library at one state.
struct TBodyState {
  Mat3 A{};            // global to body
  Vec3 r{}, v{}, w{};  // w global
  Vec3 a{}, e{};       // the own joint's velocity-product accelerations, global
  Vec3 Rij{};
  Mat3 J{};  // inertia about the centre, global axes
  std::vector<std::array<double, 6>> S;
  Vec3 F{}, N{};  // applied force (global) and moment about the origin (global)
};

// The model's constants in order: by name for the synthesis, as the
// library's parameter array.
void NamedConstants(const std::vector<std::pair<std::string, double>>& Named,
                    std::map<std::string, double>& Identifiers, std::vector<double>& Params) {
  for (const auto& [Name, X] : Named) {
    Identifiers[Name] = X;
    Params.push_back(X);
  }
}

// A random state (q in [-1.2, 1.2], v in [-2, 2]) of the N coordinates and
// the direct library's mass matrix and force column there; the library's
// answer code is returned. An entry zero at every state has no statement
// and keeps the caller's marker: it is read as zero.
int32_t DirectAtRandomState(e2e::TModelLib& D, std::mt19937& Rng, size_t N, std::vector<double>& q,
                            std::vector<double>& v, std::vector<double>& M,
                            std::vector<double>& F) {
  auto U = [&](double Lo, double Hi) {
    return std::uniform_real_distribution<double>(Lo, Hi)(Rng);
  };
  q.assign(N, 0.0);
  v.assign(N, 0.0);
  for (size_t i = 0; i < N; ++i) {
    q[i] = U(-1.2, 1.2);
    v[i] = U(-2, 2);
  }
  const int32_t Code = D.Evaluate(q, v, std::vector<double>(N, 0.0), M, F);
  for (double& x : M)
    if (x == -777.0) x = 0;
  return Code;
}

class SeparateBodiesEndToEnd : public SourceWriterTest {
 protected:
  void SetUp() override {
    SourceWriterTest::SetUp();
    InstallJointServices();
    SavedRoot = InstallRoot;
    InstallRoot = VX_BUILD_ROOT;  // its com/ holds the frame units
    SavedOptions = InputOptions;
    InputOptions = &Options;
  }
  void TearDown() override {
    InstallRoot = SavedRoot;
    InputOptions = SavedOptions;
    SourceWriterTest::TearDown();
  }

  // Synthesises examples/<Example> by Method into the folder Name and builds
  // its library in Language; Tree receives the tree of the run.
  void Build(const std::string& Name, const std::string& Example, int32_t Method, int32_t Language,
             const std::map<std::string, double>& Identifiers, TTree& Tree) {
    SCOPED_TRACE(Name);
    // A fixture of this test's data folder, or an example.
    const fs::path Own = fs::path(VX_TEST_DATA_DIR) / Example / "input.dat";
    Prepare(Name, Example, fs::exists(Own) ? ReadAll(Own) : std::string());
    SetSynthesisInspector([&] {
      const TSynthesisState& S = SynthesisState;
      TSynthSnapshot Snap;
      Snap.Take();
      TEvalState At;
      At.q.assign(size_t(S.DofCount), 0.0);
      At.qd.assign(size_t(S.DofCount), 0.0);
      At.ap.assign(size_t(S.DofCount), 0.0);
      At.Identifiers = Identifiers;
      for (const auto& [Name, X] : Identifiers) At.Named["_->" + Name] = X;  // C++ names
      const std::vector<double> V = EvaluateSnapshot(Snap, At);
      Tree = TTree{};
      Tree.Bodies = S.BodyCount;
      Tree.Dofs = S.DofCount;
      for (int32_t k = 1; k <= S.BodyCount; ++k) {
        const JointSRec& J = S.JointSRecs[size_t(S.BodyJoint[size_t(k)])];
        Tree.Parent.push_back(J.Body1);
        Tree.First.push_back(J.CoordOffset);
        Tree.Count.push_back(std::max(J.CoordCount, 0));
        const TSBody& B = *S.SyntBodies[size_t(k)];
        Tree.Mass.push_back(Value(B.Mass, V));
        Tree.Center.push_back(
            {Value(B.Center[0], V), Value(B.Center[1], V), Value(B.Center[2], V)});
      }
    });
    ASSERT_TRUE(Run(Name, Language, nullptr, false, Method)) << AllLogged();
    Model->SetName(Name);
    Model->Dir = Parent.string();
    TStrings Protocol;
    ASSERT_TRUE(BuildModelLibrary(*Model, Language, &Protocol)) << AllLogged();
  }

  TInputOptions Options;
  TInputOptions* SavedOptions = nullptr;
  std::string SavedRoot;
};

using TVec = void (*)(double*, double*, double*, int32_t, int32_t);
using TMassM = void (*)(int32_t, int32_t, double*, double*);
using TRij = void (*)(int32_t, int32_t, double*, double*);
using TPair = void (*)(double*, double*, double*, double*, int32_t, int32_t);
using TArtBody = void (*)(TArtBodyRec*, double*, double*, int32_t, int32_t);
using TArtBodies = int32_t (*)(TArtBodyRec*, double*, double*, int32_t, int32_t);

// The method-1 library of a model, asked as the simulator asks it.
struct TSeparateLib {
  TLibHarness H;
  explicit TSeparateLib(const fs::path& Folder, int32_t Bodies, std::vector<double> Params,
                        double t)
      : H(1, Bodies) {
    if (!H.Load(Folder / "VxTask.so")) throw std::runtime_error(H.LastError());
    EXPECT_ANY_THROW(H.Proc("EqCalc"));
    EXPECT_ANY_THROW(H.Proc("DBCalc"));
    H.InitData();
    H.ProcAs<void (*)(int32_t)>("InPzMem")(1);
    H.ProcAs<void (*)(double, int32_t, double*)>("ParCalc")(t, 1, Params.data());
    for (int32_t b = 0; b < Bodies; ++b)
      for (int i = 0; i < 3; ++i) H.Conn.bForce[0][b][i] = H.Conn.bMoment[0][b][i] = 0;
  }
  ~TSeparateLib() { H.ProcAs<void (*)(int32_t)>("FreePzMem")(1); }

  std::vector<TBodyState> Bodies(const TTree& T, std::vector<double> q, std::vector<double> v) {
    std::vector<double> Ap(q.size(), 0.0);
    H.UserVars.APredVector = Ap.data();
    H.UserVars.KinemCalculation = 1;
    H.UserVars.ForcesCalculation = 1;
    // As the simulator asks a library of this form: kinematics and forces,
    // no mass matrix.
    H.UserVars.MassMatrixCalculation = 0;
    int32_t isubs = 1;
    H.ProcAs<void (*)(double*, double*, int32_t&, double, double)>("AllCalc")(q.data(), v.data(),
                                                                              isubs, 0, 0);
    EXPECT_EQ(isubs, 1);
    auto Vec = [&](const char* Routine, int32_t b) {
      double Out[3] = {-5, -5, -5};
      H.ProcAs<TVec>(Routine)(Out, q.data(), v.data(), b, 1);
      return Vec3{Out[0], Out[1], Out[2]};
    };
    std::vector<TBodyState> Out(size_t(T.Bodies) + 1);
    for (int32_t b = 1; b <= T.Bodies; ++b) {
      TBodyState& B = Out[size_t(b)];
      double A[9];
      H.ProcAs<TVec>("Ai0Calc")(A, q.data(), v.data(), b, 1);
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) B.A[size_t(i)][size_t(j)] = A[3 * i + j];
      const Mat3 AT = Transposed(B.A);
      B.r = Vec("CoorCalc", b);
      B.v = Vec("VelCalc", b);
      B.w = MulV(AT, Vec("VelaCalc", b));
      B.a = Vec("AccCalc", b);
      B.e = Vec("AccaCalc", b);
      double Rij[3] = {-5, -5, -5}, J[9];
      for (double& x : J) x = -9;  // MassMCalc writes every entry
      H.ProcAs<TRij>("RijCalc")(b, 1, q.data(), Rij);
      H.ProcAs<TMassM>("MassMCalc")(b, 1, q.data(), J);
      B.Rij = {Rij[0], Rij[1], Rij[2]};
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) B.J[size_t(i)][size_t(j)] = J[3 * i + j];
      double S[36];
      for (double& x : S) x = -7;
      H.ProcAs<TVec>("SMatrCalc")(S, q.data(), nullptr, b, 1);
      for (int32_t m = 0; m < T.Count[size_t(b - 1)]; ++m) {
        std::array<double, 6> Row;
        for (int c = 0; c < 6; ++c) Row[size_t(c)] = S[6 * m + c];
        B.S.push_back(Row);
      }
      for (int32_t m = T.Count[size_t(b - 1)]; m < 6; ++m)
        for (int c = 0; c < 6; ++c) EXPECT_EQ(S[6 * m + c], -7) << "row beyond the joint";
      double F[3], N[3];
      H.ProcAs<TPair>("JForceCalc")(F, N, q.data(), v.data(), b, 1);
      B.F = {F[0], F[1], F[2]};
      B.N = MulV(AT, Vec3{N[0], N[1], N[2]});
    }
    GatheredAsSeparate(T, q, v, Out);
    return Out;
  }

  // At the state of the last AllCalc: the records of every body in one call
  // (record b-1 for body b) equal the per-body call's and the separate
  // routines' answers in B to the bit; an array too small for the bodies,
  // or the place past them, is left as it was.
  void GatheredAsSeparate(const TTree& T, std::vector<double>& q, std::vector<double>& v,
                          const std::vector<TBodyState>& B) {
    constexpr size_t RecDoubles = sizeof(TArtBodyRec) / sizeof(double);
    constexpr double Mark = -3.5;
    auto Untouched = [&](const TArtBodyRec* R, size_t Count) {
      return std::all_of(&R->acc[0], &R->acc[0] + Count * RecDoubles,
                         [&](double d) { return d == Mark; });
    };
    std::vector<TArtBodyRec> All(size_t(T.Bodies) + 1);
    std::fill(&All[0].acc[0], &All[0].acc[0] + All.size() * RecDoubles, Mark);
    auto Gather = H.ProcAs<TArtBodies>("ArtBodiesCalc");
    EXPECT_EQ(Gather(All.data(), q.data(), v.data(), T.Bodies - 1, 1), T.Bodies);
    EXPECT_TRUE(Untouched(All.data(), All.size()));
    ASSERT_EQ(Gather(All.data(), q.data(), v.data(), T.Bodies + 1, 1), T.Bodies);
    EXPECT_TRUE(Untouched(&All[size_t(T.Bodies)], 1));
    for (int32_t b = 1; b <= T.Bodies; ++b) {
      SCOPED_TRACE("body " + std::to_string(b));
      const TArtBodyRec& R = All[size_t(b - 1)];
      const TBodyState& x = B[size_t(b)];
      TArtBodyRec One;
      std::fill(&One.acc[0], &One.acc[0] + RecDoubles, Mark);
      H.ProcAs<TArtBody>("ArtBodyCalc")(&One, q.data(), v.data(), b, 1);
      EXPECT_EQ(std::memcmp(&One, &R, sizeof(R)), 0);
      double w[3], F[3], N[3];
      H.ProcAs<TVec>("VelaCalc")(w, q.data(), v.data(), b, 1);
      H.ProcAs<TPair>("JForceCalc")(F, N, q.data(), v.data(), b, 1);
      for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(R.acc[i], x.a[i]);
        EXPECT_EQ(R.acca[i], x.e[i]);
        EXPECT_EQ(R.rij[i], x.Rij[i]);
        EXPECT_EQ(R.omega[i], w[i]);
        EXPECT_EQ(R.jforce[i], F[i]);
        EXPECT_EQ(R.jmoment[i], N[i]);
        for (size_t j = 0; j < 3; ++j) {
          EXPECT_EQ(R.a0[i][j], x.A[i][j]);
          EXPECT_EQ(R.massm[i][j], x.J[i][j]);
        }
      }
      for (size_t m = 0; m < x.S.size(); ++m)
        for (size_t c = 0; c < 6; ++c) EXPECT_EQ(R.slocal[m][c], x.S[m][c]) << "row " << m;
    }
  }
};

// Generalized forces of the inertia minus the applied forces for the
// coordinate accelerations qdd: forward pass of the accelerations from the
// root outwards, backward pass of the forces from the leaves inwards, each
// joint's coordinates taking the projection of the force on its body. With
// qdd = 0 this is the force column; M qdd is the difference.
std::vector<double> NewtonEuler(const TTree& T, const std::vector<TBodyState>& B,
                                const std::vector<double>& qdd, bool Applied) {
  const size_t n = size_t(T.Bodies);
  std::vector<Vec3> a(n + 1), e(n + 1), F(n + 1), N(n + 1);
  for (size_t b = 1; b <= n; ++b) {
    const size_t p = size_t(T.Parent[b - 1]);
    Vec3 ab = B[b].a, eb = B[b].e;
    for (size_t m = 0; m < B[b].S.size(); ++m) {
      const double x = qdd[size_t(T.First[b - 1]) + m];
      const auto& Row = B[b].S[m];
      ab = Add(ab, Scale({Row[0], Row[1], Row[2]}, x));
      eb = Add(eb, Scale({Row[3], Row[4], Row[5]}, x));
    }
    if (p > 0) {
      ab = Add(ab, Add(a[p], Cross(e[p], B[b].Rij)));
      eb = Add(eb, e[p]);
    }
    a[b] = ab;
    e[b] = eb;
  }
  for (size_t b = n; b >= 1; --b) {
    const TBodyState& x = B[b];
    const Vec3 c = MulV(Transposed(x.A), T.Center[b - 1]);
    const Vec3 ac = Add(a[b], Add(Cross(e[b], c), Cross(x.w, Cross(x.w, c))));
    Vec3 f = Scale(ac, T.Mass[b - 1]);
    Vec3 nc = Add(MulV(x.J, e[b]), Cross(x.w, MulV(x.J, x.w)));
    Vec3 no = Add(nc, Cross(c, f));
    if (Applied) {
      f = Sub(f, x.F);
      no = Sub(no, x.N);
    }
    F[b] = Add(F[b], f);
    N[b] = Add(N[b], no);
    const size_t p = size_t(T.Parent[b - 1]);
    if (p > 0) {
      F[p] = Add(F[p], F[b]);
      N[p] = Add(N[p], Add(N[b], Cross(x.Rij, F[b])));
    }
  }
  std::vector<double> Tau(size_t(T.Dofs), 0.0);
  for (size_t b = 1; b <= n; ++b)
    for (size_t m = 0; m < B[b].S.size(); ++m) {
      const auto& Row = B[b].S[m];
      Tau[size_t(T.First[b - 1]) + m] =
          Dot({Row[0], Row[1], Row[2]}, F[b]) + Dot({Row[3], Row[4], Row[5]}, N[b]);
    }
  return Tau;
}

struct TSeparateBodiesEndToEndCase {
  const char* Fixture;
  int32_t Language;
  std::vector<std::pair<std::string, double>> Identifiers;  // the model's constants in order
};

TEST_F(SeparateBodiesEndToEnd, NewtonEulerOverTheBodyAnswersGivesTheDirectEquations) {
  const std::vector<TSeparateBodiesEndToEndCase> Cases = {
      {"pendulum", 1, {{"l", 1}, {"m", 2}}},
      {"double_pendulum", 1, {{"l1", 1}, {"l2", 0.8}, {"m1", 1}, {"m2", 0.5}}},
      {"chain6", 1, {{"l", 0.4}, {"m", 1.5}}},
      {"chain6", 0, {{"l", 0.4}, {"m", 1.5}}},
      {"forces_chain", 1, {{"k", 40}, {"c", 3}}},
      {"with_subsystem", 1, {{"track", 1.5}, {"c", 50000}}},
      // A body on the base of an included sub-model turned 90 degrees and
      // shifted: its parent frame is the sub-model's placement.
      {"placed_pendulum", 1, {{"k", 30}}},
  };
  for (const TSeparateBodiesEndToEndCase& C : Cases) {
    SCOPED_TRACE(std::string(C.Fixture) + (C.Language == 0 ? " Pascal" : " C++"));
    std::map<std::string, double> Identifiers;
    std::vector<double> Params;
    NamedConstants(C.Identifiers, Identifiers, Params);
    const std::string Tag = std::string(C.Fixture) + "_" + std::to_string(C.Language);
    TTree Direct, Separate;
    Build("d_" + Tag, C.Fixture, 0, C.Language, Identifiers, Direct);
    Build("s_" + Tag, C.Fixture, 1, C.Language, Identifiers, Separate);
    if (HasFatalFailure()) return;
    ASSERT_EQ(Direct.Dofs, Separate.Dofs);
    const size_t N = size_t(Separate.Dofs);
    const double t = 0.7;
    e2e::TModelLib D(Parent / ("d_" + Tag), Direct.Bodies, Direct.Dofs, Params);
    D.H.ProcAs<void (*)(double, int32_t, double*)>("ParCalc")(t, 1, Params.data());
    TSeparateLib L(Parent / ("s_" + Tag), Separate.Bodies, Params, t);
    std::mt19937 Rng(2024);
    for (int State = 0; State < 5; ++State) {
      std::vector<double> q, v, M, F;
      ASSERT_EQ(DirectAtRandomState(D, Rng, N, q, v, M, F), 1);
      const std::vector<TBodyState> B = L.Bodies(Separate, q, v);
      const std::vector<double> Bias = NewtonEuler(Separate, B, std::vector<double>(N, 0), true);
      double Largest = 0;
      for (size_t i = 0; i < N; ++i)
        for (size_t j = 0; j <= i; ++j) Largest = std::max(Largest, std::abs(M[i * N + j]));
      for (size_t j = 0; j < N; ++j) {
        std::vector<double> Unit(N, 0.0);
        Unit[j] = 1;
        const std::vector<double> Tau = NewtonEuler(Separate, B, Unit, true);
        for (size_t i = j; i < N; ++i)
          EXPECT_NEAR(Tau[i] - Bias[i], M[i * N + j], 1e-12 * Largest)
              << "state " << State << " entry " << i << "," << j;
      }
      double LargestF = 1;
      for (double x : F) LargestF = std::max(LargestF, std::abs(x));
      for (size_t i = 0; i < N; ++i)
        EXPECT_NEAR(Bias[i], F[i], 1e-12 * LargestF) << "state " << State << " row " << i;
    }
  }
}

// The simulator's articulated-body solver fed from a method-1 library: per
// body its joint columns, r_ij, mass, centre and global inertia, the own
// joint's velocity-product accelerations and the loads, with the body's
// velocity terms (m w x (w x c), w x J w) moved to the loads. Bodies in an
// order in which parents come first.
TArticulatedTree ArticulatedTree(const TTree& T, const std::vector<TBodyState>& B) {
  std::vector<int32_t> Order, Index(size_t(T.Bodies) + 1, -1);
  while (int32_t(Order.size()) < T.Bodies)
    for (int32_t b = 1; b <= T.Bodies; ++b) {
      const int32_t p = T.Parent[size_t(b - 1)];
      if (Index[size_t(b)] < 0 && (p == 0 || Index[size_t(p)] >= 0)) {
        Index[size_t(b)] = int32_t(Order.size());
        Order.push_back(b);
      }
    }
  TArticulatedTree Tree;
  for (int32_t b : Order) {
    const TBodyState& x = B[size_t(b)];
    TArticulatedBody A;
    const int32_t p = T.Parent[size_t(b - 1)];
    A.Parent = p == 0 ? -1 : Index[size_t(p)];
    A.Dof = int32_t(x.S.size());
    A.First = T.First[size_t(b - 1)];
    for (size_t m = 0; m < x.S.size(); ++m) A.S[m] = x.S[m];
    A.R = x.Rij;
    A.Mass = T.Mass[size_t(b - 1)];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) A.Inertia[size_t(3 * i + j)] = x.J[size_t(i)][size_t(j)];
    const Vec3 c = MulV(Transposed(x.A), T.Center[size_t(b - 1)]);
    A.Offset = c;
    A.Force = Sub(x.F, Scale(Cross(x.w, Cross(x.w, c)), A.Mass));
    A.Moment = Sub(Sub(x.N, Cross(c, x.F)), Cross(x.w, MulV(x.J, x.w)));
    A.Kinematic = {x.a[0], x.a[1], x.a[2], x.e[0], x.e[1], x.e[2]};
    Tree.Bodies.push_back(A);
  }
  return Tree;
}

// M a = -F by Gaussian elimination with partial pivoting (M full).
std::vector<double> DirectAccelerations(std::vector<double> M, std::vector<double> F, size_t N) {
  for (size_t i = 0; i < N; ++i)
    for (size_t j = i + 1; j < N; ++j) M[i * N + j] = M[j * N + i];
  for (double& f : F) f = -f;
  for (size_t c = 0; c < N; ++c) {
    size_t p = c;
    for (size_t r = c + 1; r < N; ++r)
      if (std::fabs(M[r * N + c]) > std::fabs(M[p * N + c])) p = r;
    for (size_t k = 0; k < N; ++k) std::swap(M[c * N + k], M[p * N + k]);
    std::swap(F[c], F[p]);
    for (size_t r = c + 1; r < N; ++r) {
      const double f = M[r * N + c] / M[c * N + c];
      for (size_t k = c; k < N; ++k) M[r * N + k] -= f * M[c * N + k];
      F[r] -= f * F[c];
    }
  }
  std::vector<double> a(N);
  for (size_t r = N; r-- > 0;) {
    double s = F[r];
    for (size_t k = r + 1; k < N; ++k) s -= M[r * N + k] * a[k];
    a[r] = s / M[r * N + r];
  }
  return a;
}

struct TArticulatedCase {
  const char* Fixture;
  std::vector<std::pair<std::string, double>> Identifiers;
  int32_t Code;  // of the articulated solver
};

TEST_F(SeparateBodiesEndToEnd, ArticulatedSolverOnTheLibraryGivesTheDirectAccelerations) {
  const std::vector<TArticulatedCase> Cases = {
      {"chain6", {{"l", 0.4}, {"m", 1.5}}, 0},
      {"forces_chain", {{"k", 40}, {"c", 3}}, 0},
      // A massless link on a hinge at the end of a pendulum: its joint has no
      // inertia about the hinge.
      {"massless_link", {}, 58},
  };
  for (const TArticulatedCase& C : Cases) {
    SCOPED_TRACE(C.Fixture);
    std::map<std::string, double> Identifiers;
    std::vector<double> Params;
    NamedConstants(C.Identifiers, Identifiers, Params);
    const std::string Tag = std::string("a_") + C.Fixture;
    TTree Direct, Separate;
    if (C.Code == 0) Build("d" + Tag, C.Fixture, 0, 1, Identifiers, Direct);
    Build("s" + Tag, C.Fixture, 1, 1, Identifiers, Separate);
    if (HasFatalFailure()) return;
    const size_t N = size_t(Separate.Dofs);
    const double t = 0.3;
    TSeparateLib L(Parent / ("s" + Tag), Separate.Bodies, Params, t);
    std::mt19937 Rng(77);
    if (C.Code != 0) {
      std::vector<double> q(N, 0.3), v(N, 0.5), R1(N, 0.0), Dq(N, 99.0);
      TArticulatedTree Tree = ArticulatedTree(Separate, L.Bodies(Separate, q, v));
      EXPECT_EQ(ArticulatedCorrection(Tree, 1.0, R1.data(), Dq.data()), C.Code);
      continue;
    }
    e2e::TModelLib D(Parent / ("d" + Tag), Direct.Bodies, Direct.Dofs, Params);
    D.H.ProcAs<void (*)(double, int32_t, double*)>("ParCalc")(t, 1, Params.data());
    for (int State = 0; State < 5; ++State) {
      std::vector<double> q, v, M, F;
      ASSERT_EQ(DirectAtRandomState(D, Rng, N, q, v, M, F), 1);
      const std::vector<double> Expected = DirectAccelerations(M, F, N);
      TArticulatedTree Tree = ArticulatedTree(Separate, L.Bodies(Separate, q, v));
      std::vector<double> R1(N, 0.0), Dq(N, 99.0);
      ASSERT_EQ(ArticulatedCorrection(Tree, 1.0, R1.data(), Dq.data()), 0);
      for (size_t i = 0; i < N; ++i)
        EXPECT_NEAR(Dq[i], Expected[i], 1e-10 * std::max(1.0, std::fabs(Expected[i])))
            << "state " << State << " coordinate " << i;
    }
  }
}

}  // namespace
