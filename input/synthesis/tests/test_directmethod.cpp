// The direct method checked against independent truth: the mass matrix and
// the force column of the synthesis fixtures against equations of motion
// derived here by vector mechanics (Jacobians of the centres of mass and the
// d'Alembert forces at zero coordinate accelerations, which is Lagrange's
// form); the column's slope in the predicted accelerations, its velocity
// part against the Christoffel form of the synthesized mass matrix, and the
// body kinematics against finite differences.
#include <array>
#include <random>

#include "input/synthesis/tests/DirectTestSupport.h"

namespace {

using V3 = std::array<double, 3>;
using M3Directmethod = std::array<V3, 3>;  // rows

V3 operator+(V3 a, const V3& b) {
  for (size_t i = 0; i < 3; ++i) a[i] += b[i];
  return a;
}
V3 operator-(V3 a, const V3& b) {
  for (size_t i = 0; i < 3; ++i) a[i] -= b[i];
  return a;
}
V3 operator*(double k, V3 a) {
  for (double& x : a) x *= k;
  return a;
}
double Dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
V3 Cross(const V3& a, const V3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
V3 MulDirectmethod(const M3Directmethod& m, const V3& v) {
  return {Dot(m[0], v), Dot(m[1], v), Dot(m[2], v)};
}
M3Directmethod Transpose(const M3Directmethod& m) {
  M3Directmethod r;
  for (size_t i = 0; i < 3; ++i)
    for (size_t k = 0; k < 3; ++k) r[i][k] = m[k][i];
  return r;
}
M3Directmethod MulDirectmethod(const M3Directmethod& a, const M3Directmethod& b) {
  M3Directmethod r{};
  for (size_t i = 0; i < 3; ++i)
    for (size_t k = 0; k < 3; ++k)
      for (size_t j = 0; j < 3; ++j) r[i][k] += a[i][j] * b[j][k];
  return r;
}
// The active rotation about the unit axis e by q.
M3Directmethod Rot(const V3& e, double q) {
  const double c = std::cos(q), s = std::sin(q);
  M3Directmethod r;
  for (size_t i = 0; i < 3; ++i)
    for (size_t k = 0; k < 3; ++k) r[i][k] = (1 - c) * e[i] * e[k] + (i == k ? c : 0.0);
  r[0][1] -= s * e[2];
  r[0][2] += s * e[1];
  r[1][0] += s * e[2];
  r[1][2] -= s * e[0];
  r[2][0] -= s * e[1];
  r[2][1] += s * e[0];
  return r;
}
const M3Directmethod I3 = {V3{1, 0, 0}, V3{0, 1, 0}, V3{0, 0, 1}};

// One body of a tree of hinges and slides, as the fixtures describe it.
struct TRefBody {
  int Parent = 0;
  bool Revolute = true;
  V3 Axis{};      // in the parent's axes (the child's at zero coordinate)
  V3 P1{}, P2{};  // joint point on the parent (parent axes) and on the body (body axes)
  double m = 0;
  V3 I{};  // principal moments about the centre of mass, body axes
  V3 Rho{};
};

struct TRefSpring {
  V3 BasePoint{}, BodyPoint{};
  int Body = 0;
};

struct TRefModel {
  std::vector<TRefBody> B;      // bodies 1..n at 0..n-1, coordinate k+1 moves body k+1
  V3 Gravity{};                 // m/s^2
  bool GravityAsForce = false;  // placed in _bForce/_bMoment, as the simulator does
  std::vector<TRefSpring> Springs;
};

struct TRefState {
  std::vector<M3Directmethod> R;  // body to global
  std::vector<V3> x, v, a, w, al;
  std::vector<V3> Hinge;
};

// Placement, velocities and accelerations at zero coordinate accelerations.
TRefState RefKinematics(const TRefModel& Mo, const std::vector<double>& q,
                        const std::vector<double>& qd, const std::vector<double>& qdd = {}) {
  const size_t n = Mo.B.size();
  TRefState S;
  S.R.assign(n + 1, I3);
  S.x.assign(n + 1, V3{});
  S.v = S.a = S.w = S.al = S.Hinge = S.x;
  for (size_t k = 1; k <= n; ++k) {
    const TRefBody& B = Mo.B[k - 1];
    const size_t p = size_t(B.Parent);
    const V3 g = MulDirectmethod(S.R[p], B.Axis);
    const V3 h = S.x[p] + MulDirectmethod(S.R[p], B.P1);
    const double Acc = k - 1 < qdd.size() ? qdd[k - 1] : 0.0;
    S.Hinge[k] = h;
    if (B.Revolute) {
      S.R[k] = MulDirectmethod(S.R[p], Rot(B.Axis, q[k - 1]));
      S.x[k] = h - MulDirectmethod(S.R[k], B.P2);
      S.w[k] = S.w[p] + qd[k - 1] * g;
      S.al[k] = S.al[p] + qd[k - 1] * Cross(S.w[p], g) + Acc * g;
      const V3 vh = S.v[p] + Cross(S.w[p], h - S.x[p]);
      const V3 ah = S.a[p] + Cross(S.al[p], h - S.x[p]) + Cross(S.w[p], Cross(S.w[p], h - S.x[p]));
      const V3 d = S.x[k] - h;
      S.v[k] = vh + Cross(S.w[k], d);
      S.a[k] = ah + Cross(S.al[k], d) + Cross(S.w[k], Cross(S.w[k], d));
    } else {
      S.R[k] = S.R[p];
      S.x[k] = h + q[k - 1] * g - MulDirectmethod(S.R[k], B.P2);
      S.w[k] = S.w[p];
      S.al[k] = S.al[p];
      const V3 d = S.x[k] - S.x[p];
      S.v[k] = S.v[p] + Cross(S.w[p], d) + qd[k - 1] * g;
      S.a[k] = S.a[p] + Cross(S.al[p], d) + Cross(S.w[p], Cross(S.w[p], d)) +
               (2 * qd[k - 1]) * Cross(S.w[p], g) + Acc * g;
    }
  }
  return S;
}

// Partial velocity of a point P of body k and partial angular velocity with
// respect to coordinate i (1-based); zero off the body's path.
void Partials(const TRefModel& Mo, const TRefState& S, size_t k, size_t i, const V3& P, V3& Jv,
              V3& Jw) {
  Jv = Jw = V3{};
  for (size_t b = k; b != 0; b = size_t(Mo.B[b - 1].Parent)) {
    if (b != i) continue;
    const TRefBody& B = Mo.B[b - 1];
    const V3 g = MulDirectmethod(S.R[size_t(B.Parent)], B.Axis);
    if (B.Revolute) {
      Jw = g;
      Jv = Cross(g, P - S.Hinge[b]);
    } else {
      Jv = g;
    }
  }
}

// The equations by vector mechanics: M q'' + h = 0, h = inertia terms at
// q'' = 0 minus generalized applied forces. Spring values: bifrc per spring.
void RefEquations(const TRefModel& Mo, const std::vector<double>& q, const std::vector<double>& qd,
                  const std::vector<double>& Bifrc, std::vector<std::vector<double>>& M,
                  std::vector<double>& h, const std::vector<double>& qdd = {}) {
  const size_t n = Mo.B.size();
  const TRefState S = RefKinematics(Mo, q, qd, qdd);
  M.assign(n, std::vector<double>(n, 0));
  h.assign(n, 0);
  for (size_t k = 1; k <= n; ++k) {
    const TRefBody& B = Mo.B[k - 1];
    const V3 c = S.x[k] + MulDirectmethod(S.R[k], B.Rho);
    M3Directmethod Ib{};
    for (size_t i = 0; i < 3; ++i) Ib[i][i] = B.I[i];
    const M3Directmethod Ig = MulDirectmethod(S.R[k], MulDirectmethod(Ib, Transpose(S.R[k])));
    const V3 d = c - S.x[k];
    const V3 ac = S.a[k] + Cross(S.al[k], d) + Cross(S.w[k], Cross(S.w[k], d));
    const V3 F = B.m * ac - B.m * Mo.Gravity;
    const V3 T = MulDirectmethod(Ig, S.al[k]) + Cross(S.w[k], MulDirectmethod(Ig, S.w[k]));
    for (size_t i = 1; i <= n; ++i) {
      V3 Jvi, Jwi;
      Partials(Mo, S, k, i, c, Jvi, Jwi);
      h[i - 1] += Dot(Jvi, F) + Dot(Jwi, T);
      for (size_t j = 1; j <= n; ++j) {
        V3 Jvj, Jwj;
        Partials(Mo, S, k, j, c, Jvj, Jwj);
        M[i - 1][j - 1] += B.m * Dot(Jvi, Jvj) + Dot(Jwi, MulDirectmethod(Ig, Jwj));
      }
    }
  }
  for (size_t s = 0; s < Mo.Springs.size(); ++s) {
    const TRefSpring& Sp = Mo.Springs[s];
    const size_t k = size_t(Sp.Body);
    const V3 P = S.x[k] + MulDirectmethod(S.R[k], Sp.BodyPoint);
    const V3 F = Bifrc[s] * (P - Sp.BasePoint);
    for (size_t i = 1; i <= n; ++i) {
      V3 Jv, Jw;
      Partials(Mo, S, k, i, P, Jv, Jw);
      h[i - 1] -= Dot(Jv, F);
    }
  }
}

struct TFixture {
  const char* Name;
  TRefModel Ref;
  std::map<std::string, double> Identifiers;
};

std::vector<TFixture> Fixtures() {
  const double g = 9.81;
  TFixture P{"synth_pendulum", {}, {{"l", 1}, {"m", 2}}};
  P.Ref.B = {{0, true, {0, 1, 0}, {0, 0, 0}, {0, 0, 1}, 2, {0.01, 0.02, 0.03}, {0.1, 0, 0.05}}};
  P.Ref.Gravity = {0, 0, -g};
  P.Ref.GravityAsForce = true;
  TFixture D{"synth_double_pendulum", {}, {{"l1", 1}, {"l2", 0.8}}};
  D.Ref.B = {
      {0, true, {0, 1, 0}, {0, 0, 0}, {0, 0, 0.5}, 1, {0.08, 0.09, 0.01}, {0, 0.02, 0}},
      {1, true, {1, 0, 0}, {0, 0, -0.5}, {0, 0, 0.4}, 0.5, {0.03, 0.04, 0.005}, {0.03, 0, 0}}};
  D.Ref.Gravity = {0, 0, -g};
  TFixture S{"synth_spring_mass", {}, {{"k", 200}, {"c", 3}}};
  S.Ref.B = {{0, false, {1, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1.5, {0.01, 0.01, 0.01}, {0, 0, 0}}};
  S.Ref.Gravity = {0.6 * g, 0, -0.8 * g};
  S.Ref.Springs = {{{-0.5, 0, 0.3}, {0, 0.1, 0}, 1}};
  return {P, D, S};
}

std::string ForceName(const char* Array, int b, int i) {
  return std::string(Array) + "[_isubs, " + std::to_string(b) + ", " + std::to_string(i) + "]";
}

// The evaluation state of a fixture, with the simulator's gravity in the
// body force arrays when the model leaves gravity to the simulator.
TEvalState StateOf(const TFixture& F, const std::vector<double>& q, const std::vector<double>& qd,
                   const std::vector<double>& ap, const std::vector<double>& Bifrc) {
  TEvalState E;
  E.q = q;
  E.qd = qd;
  E.ap = ap;
  E.Identifiers = F.Identifiers;
  const TRefState K = RefKinematics(F.Ref, q, qd);
  for (size_t b = 1; b <= F.Ref.B.size(); ++b) {
    V3 Force{}, Moment{};
    if (F.Ref.GravityAsForce) {
      Force = F.Ref.B[b - 1].m * F.Ref.Gravity;
      Moment = Cross(F.Ref.B[b - 1].Rho, MulDirectmethod(Transpose(K.R[b]), Force));
    }
    for (int i = 1; i <= 3; ++i) {
      E.Named[ForceName("_bForce", int(b), i)] = Force[size_t(i - 1)];
      E.Named[ForceName("_bMoment", int(b), i)] = Moment[size_t(i - 1)];
    }
  }
  for (size_t s = 0; s < Bifrc.size(); ++s) E.Named["_._bifrc_" + std::to_string(s + 1)] = Bifrc[s];
  return E;
}

double MaxAbsDirectmethod(const std::vector<std::vector<double>>& M) {
  double x = 0;
  for (const auto& Row : M)
    for (double v : Row) x = std::max(x, std::fabs(v));
  return x;
}
double MaxAbsDirectmethod(const std::vector<double>& V) {
  double x = 0;
  for (double v : V) x = std::max(x, std::fabs(v));
  return x;
}

std::vector<double> Random(std::mt19937& Gen, size_t n, double Range) {
  std::uniform_real_distribution<double> U(-Range, Range);
  std::vector<double> V(n);
  for (double& x : V) x = U(Gen);
  return V;
}

TEST_F(DirectSynthesisTest, FixturesMatchHandDerivedEquations) {
  std::mt19937 Gen(17);
  for (const TFixture& F : Fixtures()) {
    SCOPED_TRACE(F.Name);
    Prepare(F.Name);
    ASSERT_TRUE(Run(F.Name)) << (MessageLog->empty() ? "" : MessageLog->front());
    ASSERT_TRUE(Snap.Taken);
    const size_t n = F.Ref.B.size();
    ASSERT_EQ(size_t(Snap.Dof), n);
    for (int Trial = 0; Trial < 20; ++Trial) {
      const std::vector<double> q = Random(Gen, n, 1.5), qd = Random(Gen, n, 2.0);
      const std::vector<double> Bifrc = Random(Gen, F.Ref.Springs.size(), 50.0);
      const TEquations E =
          EvaluateEquations(Snap, StateOf(F, q, qd, std::vector<double>(n, 0.0), Bifrc));
      std::vector<std::vector<double>> M;
      std::vector<double> h;
      RefEquations(F.Ref, q, qd, Bifrc, M, h);
      const double MScale = MaxAbsDirectmethod(M), HScale = std::max(1.0, MaxAbsDirectmethod(h));
      // The joints' partial axes: the velocity of the body point at the
      // global origin and the angular velocity per unit rate (global axes).
      const std::vector<double> V = EvaluateSnapshot(Snap, StateOf(F, q, qd, q, Bifrc));
      const TRefState K = RefKinematics(F.Ref, q, qd);
      ASSERT_EQ(Snap.RotAxes.size(), n);
      for (size_t k = 1; k <= n; ++k) {
        const TRefBody& B = F.Ref.B[k - 1];
        const V3 g = MulDirectmethod(K.R[size_t(B.Parent)], B.Axis);
        const V3 Rot = B.Revolute ? g : V3{}, Trans = B.Revolute ? Cross(K.Hinge[k], g) : g;
        ASSERT_EQ(Snap.RotAxes[k - 1].size(), 1u);
        for (size_t i = 0; i < 3; ++i) {
          EXPECT_NEAR(Value(Snap.RotAxes[k - 1][0][i], V), Rot[i], 1e-12) << "joint " << k;
          EXPECT_NEAR(Value(Snap.TransAxes[k - 1][0][i], V), Trans[i], 1e-12) << "joint " << k;
        }
      }
      for (size_t i = 0; i < n; ++i) {
        EXPECT_NEAR(E.Column[i], h[i], 1e-12 * HScale) << "column " << i;
        for (size_t j = 0; j < n; ++j) EXPECT_NEAR(E.M[i][j], M[i][j], 1e-12 * MScale) << i << j;
      }
    }
  }
}

}  // namespace

namespace {

// A 3D chain with skew hinge axes, products of inertia, offset centres of
// mass and, with Fict, a fictitious joint (four Euler parameters) at its end.
std::string SkewModelText(bool Fict, bool AddedMass = false) {
  std::string T =
      "with main; version=30 ;\n"
      "  type=mbs; eqtype = nonlinear;  autogravity=false; size=1; scene=0; \n"
      "  with egravity; gravityx=0.2; gravityz=-1; \n"
      "$ Bodies\n"
      "with body1; name=\"a\"; \n"
      "  m=1.2; ixx=0.05; ixy=0.01; iyy=0.07; izz=0.03; rcx=0.05; rcy=-0.02; rcz=0.1; \n" +
      std::string(AddedMass ? "  am11=0.3; am12=0.05; am22=0.2; am33=0.1; am14=0.02; am25=0.03; "
                              "am16=-0.01; am44=0.01; am45=0.003; am55=0.02; am66=0.015; \n"
                            : "") +
      "with body2; name=\"b\"; \n"
      "  m=0.7; ixx=0.02; iyy=0.03; iyz=-0.004; izz=0.025; rcx=0.04; \n";
  if (Fict) T += "with body3; name=\"c\"; \n  m=0.9; ixx=0.02; iyy=0.03; izz=0.04; rcz=0.1; \n";
  T += "$ Joints\n"
       "with joint1; name=\"j1\"; type=rotat; bd1=\"Base0\"; bd2=\"a\"; \n"
       "  with jnt1dof; \n"
       "  ro2z=0.5; \n"
       "  e1x=0.3; e1y=0.8; e1z=0.5; e2x=0.3; e2y=0.8; e2z=0.5; \n"
       "with joint2; name=\"j2\"; type=rotat; bd1=\"a\"; bd2=\"b\"; \n"
       "  with jnt1dof; \n"
       "  ro1z=-0.5; ro2x=0.3; ro2z=0.2; \n"
       "  e1x=1; e1y=0.2; e1z=-0.4; e2x=1; e2y=0.2; e2z=-0.4; \n";
  if (Fict)
    T += "with joint3; name=\"j3\"; type=fict; bd1=\"b\"; bd2=\"c\"; \n"
         "  with fict; \n"
         "  ro1x=0.2; ro2z=0.3; \n";
  return T + "with end;\n";
}

struct TPropertyCase {
  std::string Name, Text;
  TFixture Values;
  bool Holonomic = true;  // coordinates whose rates are the velocities
  int IdentityRow = -1;   // the last Euler parameter: its equation is the identity
};

std::vector<TPropertyCase> PropertyCases() {
  std::vector<TPropertyCase> Cases;
  for (TFixture& F : Fixtures()) Cases.push_back({F.Name, "", F, true});
  Cases.push_back({"chain8", "", TFixture{"chain8", {}, {{"l", 0.5}, {"m", 1}}}, true});
  Cases.push_back({"skew3d", SkewModelText(false), TFixture{"skew3d", {}, {}}, true});
  Cases.push_back({"with_subsystem", "", TFixture{"with_subsystem", {}, {{"g", 9.81}}}, true});
  // Added masses: the column's slope and a positive mass matrix (the added
  // masses carry no velocity terms, so the Christoffel form does not apply).
  Cases.push_back({"addedmass", SkewModelText(false, true), TFixture{"addedmass", {}, {}}, false});
  Cases.push_back({"skewfict", SkewModelText(true), TFixture{"skewfict", {}, {}}, false, 8});
  return Cases;
}

// Random values for every run-time symbol the state leaves open.
void FillOpenSymbols(const TSynthSnapshot& S, TEvalState& E, std::mt19937& Gen) {
  std::uniform_real_distribution<double> U(-1, 1);
  for (int32_t s = 1; s <= S.N; ++s) {
    const std::string& Name = S.Names[size_t(s)];
    if ((Name.rfind("_bQuaternion", 0) == 0 || Name.rfind("_eQuaternion", 0) == 0 ||
         Name.rfind("_bForce", 0) == 0 || Name.rfind("_bMoment", 0) == 0 ||
         Name.rfind("_._bifrc_", 0) == 0) &&
        E.Named.count(Name) == 0)
      E.Named[Name] = U(Gen);
    // Identifiers the case leaves open (of sub-models, say): positive values.
    if (Name.rfind("_.", 0) == 0 && Name.rfind("_._ap[", 0) != 0 &&
        Name.rfind("_._bifrc_", 0) != 0 && E.Identifiers.count(Name.substr(2)) == 0 &&
        E.Named.count(Name) == 0)
      E.Named[Name] = 1.0 + 0.5 * U(Gen);
  }
}

bool PositiveDefinite(std::vector<std::vector<double>> A) {
  const size_t n = A.size();
  for (size_t j = 0; j < n; ++j) {
    double d = A[j][j];
    for (size_t k = 0; k < j; ++k) d -= A[j][k] * A[j][k];
    if (!(d > 0)) return false;
    A[j][j] = std::sqrt(d);
    for (size_t i = j + 1; i < n; ++i) {
      double s = A[i][j];
      for (size_t k = 0; k < j; ++k) s -= A[i][k] * A[j][k];
      A[i][j] = s / A[j][j];
    }
  }
  return true;
}

TEST_F(DirectSynthesisTest, ColumnSlopeChristoffelFormAndPositiveMassMatrix) {
  std::mt19937 Gen(5);
  for (const TPropertyCase& C : PropertyCases()) {
    SCOPED_TRACE(C.Name);
    Prepare(C.Name, C.Text);
    ASSERT_TRUE(Run(C.Name)) << (MessageLog->empty() ? "" : MessageLog->front());
    const size_t n = size_t(Snap.Dof);
    ASSERT_GT(n, 0u);
    for (int Trial = 0; Trial < 5; ++Trial) {
      const std::vector<double> q = Random(Gen, n, 1.2), qd = Random(Gen, n, 2.0);
      const std::vector<double> ap = Random(Gen, n, 3.0), Zero(n, 0.0);
      TEvalState E;
      E.q = q;
      E.qd = qd;
      E.ap = Zero;
      E.Identifiers = C.Values.Identifiers;
      FillOpenSymbols(Snap, E, Gen);
      const TEquations E0 = EvaluateEquations(Snap, E);
      EXPECT_TRUE(PositiveDefinite(E0.M));
      // Linear in _ap with the mass matrix as slope.
      E.ap = ap;
      const TEquations Ea = EvaluateEquations(Snap, E);
      const double Scale =
          1.0 + MaxAbsDirectmethod(E0.M) * MaxAbsDirectmethod(ap) + MaxAbsDirectmethod(E0.Column);
      for (size_t i = 0; i < n; ++i) {
        if (int(i) == C.IdentityRow) {
          for (size_t j = 0; j < n; ++j) EXPECT_EQ(E0.M[i][j], i == j ? 1.0 : 0.0) << j;
          continue;
        }
        double Mq = 0;
        for (size_t j = 0; j < n; ++j) Mq += E0.M[i][j] * ap[j];
        EXPECT_NEAR(Ea.Column[i] - E0.Column[i], Mq, 1e-11 * Scale) << i;
      }
      if (!C.Holonomic) continue;
      // Velocity part: c_i = sum (dM_ij/dq_k - 1/2 dM_jk/dq_i) qd_j qd_k.
      E.ap = Zero;
      E.qd = Zero;
      const TEquations Es = EvaluateEquations(Snap, E);
      const double h = 1e-5;
      std::vector<std::vector<std::vector<double>>> dM(n);  // dM[k] = dM/dq_k
      for (size_t k = 0; k < n; ++k) {
        TEvalState P = E, Mi = E;
        P.q[k] += h;
        Mi.q[k] -= h;
        const TEquations Ep = EvaluateEquations(Snap, P), Em = EvaluateEquations(Snap, Mi);
        dM[k].assign(n, std::vector<double>(n));
        for (size_t i = 0; i < n; ++i)
          for (size_t j = 0; j < n; ++j) dM[k][i][j] = (Ep.M[i][j] - Em.M[i][j]) / (2 * h);
      }
      for (size_t i = 0; i < n; ++i) {
        double c = 0;
        for (size_t j = 0; j < n; ++j)
          for (size_t k = 0; k < n; ++k) c += (dM[k][i][j] - 0.5 * dM[i][j][k]) * qd[j] * qd[k];
        EXPECT_NEAR(E0.Column[i] - Es.Column[i], c, 1e-7 * (1.0 + std::fabs(c))) << i;
      }
    }
  }
}

// Placement and velocities of every body against finite differences along
// a trajectory q(t) = q0 + q1 t + q2 t^2: v = dr/dt and skew(w) = -dA/dt A^T.
TEST_F(DirectSynthesisTest, BodyVelocitiesAreDerivativesOfThePlacement) {
  std::mt19937 Gen(11);
  for (const TPropertyCase& C : PropertyCases()) {
    if (!C.Holonomic) continue;
    SCOPED_TRACE(C.Name);
    Prepare(C.Name, C.Text);
    ASSERT_TRUE(Run(C.Name));
    const size_t n = size_t(Snap.Dof);
    const std::vector<double> q0 = Random(Gen, n, 1.0), q1 = Random(Gen, n, 1.0),
                              q2 = Random(Gen, n, 1.0);
    auto At = [&](double t) {
      TEvalState E;
      E.q.resize(n);
      E.qd.resize(n);
      E.ap.assign(n, 0.0);
      for (size_t i = 0; i < n; ++i) {
        E.q[i] = q0[i] + q1[i] * t + q2[i] * t * t;
        E.qd[i] = q1[i] + 2 * q2[i] * t;
      }
      E.Identifiers = C.Values.Identifiers;
      std::mt19937 Fixed(3);
      FillOpenSymbols(Snap, E, Fixed);
      return EvaluateSnapshot(Snap, E);
    };
    const double t0 = 0.37, h = 1e-5;
    const std::vector<double> V0 = At(t0), Vp = At(t0 + h), Vm = At(t0 - h);
    for (int32_t k = 1; k <= Snap.Bodies; ++k) {
      const TSnapBody& B = Snap.Body[size_t(k)];
      double A[3][3], dA[3][3];
      for (size_t i = 0; i < 3; ++i) {
        const double dr = (Value(B.r[i], Vp) - Value(B.r[i], Vm)) / (2 * h);
        EXPECT_NEAR(Value(B.v[i], V0), dr, 1e-7) << "body " << k << " v" << i;
        for (size_t j = 0; j < 3; ++j) {
          A[i][j] = Value(B.A[3 * i + j], V0);
          dA[i][j] = (Value(B.A[3 * i + j], Vp) - Value(B.A[3 * i + j], Vm)) / (2 * h);
        }
      }
      double S[3][3];  // -dA A^T
      for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 3; ++j) {
          S[i][j] = 0;
          for (size_t l = 0; l < 3; ++l) S[i][j] -= dA[i][l] * A[j][l];
        }
      EXPECT_NEAR(Value(B.w[0], V0), S[2][1], 1e-7) << "body " << k;
      EXPECT_NEAR(Value(B.w[1], V0), S[0][2], 1e-7) << "body " << k;
      EXPECT_NEAR(Value(B.w[2], V0), S[1][0], 1e-7) << "body " << k;
      EXPECT_NEAR(S[0][1], -S[1][0], 1e-7);
    }
  }
}

}  // namespace

namespace {

// A joint sequence that takes the second hinge first numbers its coordinate
// first: the equations are the reference ones with the coordinates swapped,
// and each joint's partial axes stay at the joint's own list position.
TEST_F(DirectSynthesisTest, JointSequenceOrdersTheCoordinates) {
  const TFixture F = Fixtures()[1];
  ASSERT_EQ(std::string(F.Name), "synth_double_pendulum");
  Prepare(F.Name);
  Model->JointSeq = {2, 1};
  ASSERT_TRUE(Run(F.Name)) << (MessageLog->empty() ? "" : MessageLog->front());
  std::mt19937 Gen(23);
  for (int Trial = 0; Trial < 5; ++Trial) {
    const std::vector<double> q = Random(Gen, 2, 1.5), qd = Random(Gen, 2, 2.0);
    const std::vector<double> qs = {q[1], q[0]}, qds = {qd[1], qd[0]};
    const TEquations E = EvaluateEquations(Snap, StateOf(F, qs, qds, {0, 0}, {}));
    std::vector<std::vector<double>> M;
    std::vector<double> h;
    RefEquations(F.Ref, q, qd, {}, M, h);
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_NEAR(E.Column[1 - i], h[i], 1e-12 * (1 + MaxAbsDirectmethod(h)));
      for (size_t j = 0; j < 2; ++j)
        EXPECT_NEAR(E.M[1 - i][1 - j], M[i][j], 1e-12 * MaxAbsDirectmethod(M));
    }
    const std::vector<double> V = EvaluateSnapshot(Snap, StateOf(F, qs, qds, {0, 0}, {}));
    const TRefState K = RefKinematics(F.Ref, q, qd);
    const V3 g2 = MulDirectmethod(K.R[1], F.Ref.B[1].Axis);
    ASSERT_EQ(Snap.RotAxes.size(), 2u);
    ASSERT_EQ(Snap.RotAxes[1].size(), 1u);
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(Value(Snap.RotAxes[1][0][i], V), g2[i], 1e-12);
  }
}

}  // namespace

namespace {

// The added masses of the first body of the skew chain: with the hinge axis
// e (body axes), the centre-of-mass velocity per unit rate in body axes is
// u = e x (rho - p2) and the angular one is e, whatever the coordinates, so
// the mass matrix gains u A11 u + 2 u A12 e + e A22 e at (1, 1) only.
TEST_F(DirectSynthesisTest, AddedMassesEnterTheMassMatrix) {
  Prepare("plain", SkewModelText(false));
  ASSERT_TRUE(Run("plain"));
  const TSynthSnapshot Plain = std::move(Snap);
  Prepare("added", SkewModelText(false, true));
  ASSERT_TRUE(Run("added"));
  const double Len = std::sqrt(0.3 * 0.3 + 0.8 * 0.8 + 0.5 * 0.5);
  const V3 e = {0.3 / Len, 0.8 / Len, 0.5 / Len};
  const V3 u = Cross(e, V3{0.05, -0.02, 0.1 - 0.5});
  const M3Directmethod A11 = {V3{0.3, 0.05, 0}, V3{0.05, 0.2, 0}, V3{0, 0, 0.1}};
  const M3Directmethod A12 = {V3{0.02, 0, -0.01}, V3{0, 0.03, 0}, V3{0, 0, 0}};
  const M3Directmethod A22 = {V3{0.01, 0.003, 0}, V3{0.003, 0.02, 0}, V3{0, 0, 0.015}};
  const double Gain = Dot(u, MulDirectmethod(A11, u)) + 2 * Dot(u, MulDirectmethod(A12, e)) +
                      Dot(e, MulDirectmethod(A22, e));
  std::mt19937 Gen(29);
  for (int Trial = 0; Trial < 5; ++Trial) {
    TEvalState E;
    E.q = Random(Gen, 2, 1.5);
    E.qd = Random(Gen, 2, 2.0);
    E.ap = {0, 0};
    FillOpenSymbols(Plain, E, Gen);
    const TEquations P = EvaluateEquations(Plain, E), A = EvaluateEquations(Snap, E);
    EXPECT_NEAR(A.M[0][0] - P.M[0][0], Gain, 1e-12);
    EXPECT_NEAR(A.M[0][1], P.M[0][1], 1e-12);
    EXPECT_NEAR(A.M[1][1], P.M[1][1], 1e-12);
  }
}

}  // namespace

namespace {

// A hinge driven by the time function f(t) about y carries a second hinge
// with a coordinate about x: the equations of that coordinate against the
// reference with f, f' and f'' as the first joint's motion, and the body
// velocities against finite differences along t.
TEST_F(DirectSynthesisTest, TimeDrivenHingeEntersThroughItsFunction) {
  const std::string Text =
      "with main; version=30 ;\n"
      "  type=mbs; eqtype = nonlinear;  autogravity=false; size=1; scene=0; \n"
      "  with egravity; gravityz=-1; \n"
      "$ Bodies\n"
      "with body1; name=\"arm\"; \n"
      "  m=1; ixx=0.02; iyy=0.03; izz=0.04; rcz=-0.1; \n"
      "with body2; name=\"bob\"; \n"
      "  m=0.5; ixx=0.01; iyy=0.015; izz=0.02; rcx=0.05; \n"
      "$ Joints\n"
      "with joint1; name=\"drive\"; type=rotat; bd1=\"Base0\"; bd2=\"arm\"; \n"
      "  with jnt1dof; tfunc=TRUE; \n"
      "  ro2z=0.3; \n"
      "  e1y=1; e2y=1; x(t)=0.5*t; \n"
      "with joint2; name=\"swing\"; type=rotat; bd1=\"arm\"; bd2=\"bob\"; \n"
      "  with jnt1dof; \n"
      "  ro1z=-0.3; ro2z=0.4; \n"
      "  e1x=1; e2x=1; \n"
      "with end;\n";
  Prepare("driven", Text);
  ASSERT_TRUE(Run("driven")) << (MessageLog->empty() ? "" : MessageLog->front());
  ASSERT_EQ(Snap.Dof, 1);
  TRefModel Ref;
  Ref.B = {{0, true, {0, 1, 0}, {0, 0, 0}, {0, 0, 0.3}, 1, {0.02, 0.03, 0.04}, {0, 0, -0.1}},
           {1, true, {1, 0, 0}, {0, 0, -0.3}, {0, 0, 0.4}, 0.5, {0.01, 0.015, 0.02}, {0.05, 0, 0}}};
  Ref.Gravity = {0, 0, -9.81};
  // f(t) = f0 + f1 t + f2 t^2 and q(t) = q0 + q1 t + q2 t^2.
  const double f0 = 0.4, f1 = -0.7, f2 = 0.9, q0 = -0.3, q1 = 1.1, q2 = -0.6;
  auto State = [&](double t) {
    TEvalState E;
    E.t = t;
    E.q = {q0 + q1 * t + q2 * t * t};
    E.qd = {q1 + 2 * q2 * t};
    E.ap = {0};
    E.Driven = {f0 + f1 * t + f2 * t * t};
    E.DrivenRate = {f1 + 2 * f2 * t};
    E.Named["_._timefunc1"] = E.Driven[0];
    E.Named["_._timefunc1_1"] = E.DrivenRate[0];
    E.Named["_._timefunc1_2"] = 2 * f2;
    for (int b = 1; b <= 2; ++b)
      for (int i = 1; i <= 3; ++i) {
        E.Named[ForceName("_bForce", b, i)] = 0;
        E.Named[ForceName("_bMoment", b, i)] = 0;
      }
    return E;
  };
  for (double t : {0.0, 0.37, 1.2}) {
    const TEvalState E = State(t);
    const TEquations Eq = EvaluateEquations(Snap, E);
    std::vector<std::vector<double>> M;
    std::vector<double> h;
    RefEquations(Ref, {E.Driven[0], E.q[0]}, {E.DrivenRate[0], E.qd[0]}, {}, M, h, {2 * f2, 0});
    EXPECT_NEAR(Eq.M[0][0], M[1][1], 1e-12 * M[1][1]) << t;
    EXPECT_NEAR(Eq.Column[0], h[1], 1e-12 * (1 + std::fabs(h[1]))) << t;
    // v = dr/dt and skew(w) = -dA/dt A^T along t.
    const double dt = 1e-5;
    const std::vector<double> V0 = EvaluateSnapshot(Snap, E),
                              Vp = EvaluateSnapshot(Snap, State(t + dt)),
                              Vm = EvaluateSnapshot(Snap, State(t - dt));
    for (int32_t k = 1; k <= 2; ++k) {
      const TSnapBody& B = Snap.Body[size_t(k)];
      for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(Value(B.v[i], V0), (Value(B.r[i], Vp) - Value(B.r[i], Vm)) / (2 * dt), 1e-7);
      const auto Skew = [&](size_t i, size_t j) {
        double S = 0;
        for (size_t l = 0; l < 3; ++l)
          S -= (Value(B.A[3 * i + l], Vp) - Value(B.A[3 * i + l], Vm)) / (2 * dt) *
               Value(B.A[3 * j + l], V0);
        return S;
      };
      EXPECT_NEAR(Value(B.w[0], V0), Skew(2, 1), 1e-7) << k;
      EXPECT_NEAR(Value(B.w[1], V0), Skew(0, 2), 1e-7) << k;
      EXPECT_NEAR(Value(B.w[2], V0), Skew(1, 0), 1e-7) << k;
    }
  }
}

}  // namespace
