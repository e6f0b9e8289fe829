// From model to loaded library: VxInput's batch run (/G /C, and /L1 for C++)
// as a child process on a copy of an example model, then the built VxTask.so
// in the library harness as the simulator drives it. Mass matrix and force
// column are checked against closed forms derived by hand; the C++ and the
// Pascal library of a model must agree on every output routine.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "input/codegen/writers/tests/EndToEndSupport.h"
#include "model/ElementaryTransforms.h"
#include "model/Joints.h"
#include "model/ModelFile.h"
#include "model/ModelTime.h"
#include "model/TimeFunctions.h"
#include "model/VXObject.h"
#include "modellib/tests/harness/LibHarness.h"
#include "platform/Process.h"

namespace fs = std::filesystem;

namespace {

using namespace e2e;

void ExpectLowerTriangle(const std::vector<double>& M, int32_t N,
                         const std::function<double(int, int)>& Expected) {
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j) {
      const double Got = M[size_t(i * N + j)];
      if (j <= i)
        EXPECT_TRUE(Near(Got, Expected(i, j), 1e-12)) << i << "," << j << ": " << Got;
      else
        EXPECT_EQ(Got, -777.0) << "upper triangle written at " << i << "," << j;
    }
}

TEST_F(EndToEnd, PendulumMassMatrixForcesAndPlacementInBothLanguages) {
  // Hinge axis y through the body point (0,0,l); centre (0.1,0,0.05); m = 2.
  const double l = 1, m = 2, Iyy = 0.02;
  const Vec3 d = {0.1, 0, 0.05 - l};
  for (int32_t L : {0, 1}) {
    SCOPED_TRACE(L == 0 ? "Pascal" : "C++");
    TModelLib Lib(Folder("synth_pendulum", L), 1, 1, {l, m});
    std::ifstream Idx(Folder("synth_pendulum", L) / "MassIndx.txt");
    std::string Text((std::istreambuf_iterator<char>(Idx)), {});
    EXPECT_EQ(Text, "1\n1\n");
    for (int k = 0; k < 20; ++k) {
      std::vector<double> q = {Uniform(-3, 3)}, v = {Uniform(-4, 4)}, ap = {0}, M, F;
      const double c = std::cos(q[0]), s = std::sin(q[0]);
      // Autogravity: the simulator's load m g downwards at the centre, as
      // force and moment about the body origin (body axes).
      const Vec3 Fg = {0, 0, -m * g};
      const Vec3 Mg = Cross({0.1, 0, 0.05}, MulV(Transposed(RotY(q[0])), Fg));
      auto Gravity = [&] {
        for (int i = 0; i < 3; ++i)
          Lib.H.Conn.bForce[0][0][i] = Fg[size_t(i)], Lib.H.Conn.bMoment[0][0][i] = Mg[size_t(i)];
      };
      ASSERT_EQ(Lib.Evaluate(q, v, ap, M, F, Gravity), 1);
      const double Mq = Iyy + m * Dot(d, d);
      ExpectLowerTriangle(M, 1, [&](int, int) { return Mq; });
      // Column = dV/dq with V = m g z_c, z_c = -0.1 s - 0.95 c.
      EXPECT_TRUE(Near(F[0], m * g * (-0.1 * c + 0.95 * s), 1e-12)) << F[0];
      // A predicted acceleration adds M ap.
      std::vector<double> ap2 = {Uniform(-2, 2)}, M2, F2;
      ASSERT_EQ(Lib.Evaluate(q, v, ap2, M2, F2, Gravity), 1);
      EXPECT_TRUE(Near(F2[0] - F[0], Mq * ap2[0], 1e-12));
      // Accelerations at that predicted acceleration: the origin's
      // alpha x r + w x (w x r), the angular one alpha about the hinge.
      {
        const Vec3 rr = MulV(RotY(q[0]), {0, 0, -l}), w = {0, v[0], 0}, al = {0, ap2[0], 0};
        const Vec3 a = Lib.Vector("AccCalc", q, v, 1), e = Lib.Vector("AccaCalc", q, v, 1);
        const Vec3 Exp = Add(Cross(al, rr), Cross(w, Cross(w, rr)));
        for (int i = 0; i < 3; ++i) {
          EXPECT_TRUE(Near(a[i], Exp[i], 1e-12)) << i << ": " << a[i] << " " << Exp[i];
          EXPECT_TRUE(Near(e[i], al[i], 1e-14)) << i << ": " << e[i];
        }
      }
      // Placement: A maps global to body; the origin hangs l below the hinge.
      const Mat3 A = Lib.Orientation(q, v, 1), R = RotY(q[0]);
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_TRUE(Near(A[i][j], R[j][i], 1e-14));
      const Vec3 r = Lib.Vector("CoorCalc", q, v, 1), Exp = MulV(R, {0, 0, -l});
      const Vec3 u = Lib.Vector("VelCalc", q, v, 1), w = Lib.Vector("VelaCalc", q, v, 1);
      for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(Near(r[i], Exp[i], 1e-14));
        EXPECT_TRUE(Near(u[i], Cross({0, v[0], 0}, Exp)[i], 1e-13));
        EXPECT_TRUE(Near(w[i], (i == 1 ? v[0] : 0.0), 1e-14));
      }
    }
    // Index 0 is the base; an index beyond the bodies leaves the caller's values.
    std::vector<double> q = {0.4}, v = {0.1};
    const Mat3 A0 = Lib.Orientation(q, v, 0);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_EQ(A0[i][j], i == j ? 1.0 : 0.0);
    EXPECT_EQ(Lib.Vector("CoorCalc", q, v, 0), (Vec3{0, 0, 0}));
    EXPECT_EQ(Lib.Vector("CoorCalc", q, v, 7), (Vec3{-5, -5, -5}));
  }
}

TEST_F(EndToEnd, DoublePendulumMassMatrixAndGravityColumn) {
  const double l1 = 1, l2 = 0.8, m1 = 1, m2 = 0.5;
  const Mat3 I1 = {{{0.08, 0, 0}, {0, 0.09, 0}, {0, 0, 0.01}}};
  const Mat3 I2 = {{{0.03, 0, 0}, {0, 0.04, 0}, {0, 0, 0.005}}};
  for (int32_t L : {0, 1}) {
    SCOPED_TRACE(L == 0 ? "Pascal" : "C++");
    TModelLib Lib(Folder("synth_double_pendulum", L), 2, 2, {l1, l2});
    std::ifstream Idx(Folder("synth_double_pendulum", L) / "MassIndx.txt");
    std::string Text((std::istreambuf_iterator<char>(Idx)), {});
    EXPECT_EQ(Text, "2\n2\n1\n1\n");  // full 2x2
    for (int k = 0; k < 20; ++k) {
      std::vector<double> q = {Uniform(-3, 3), Uniform(-3, 3)}, v = {0, 0}, ap = {0, 0}, M, F;
      ASSERT_EQ(Lib.Evaluate(q, v, ap, M, F), 1);
      const Mat3 R1 = RotY(q[0]), R2 = Mul(R1, RotX(q[1]));
      const Vec3 r1 = MulV(R1, {0, 0, -0.5 * l1});
      const Vec3 h2 = Add(r1, MulV(R1, {0, 0, -0.5 * l1}));
      const Vec3 r2 = Sub(h2, MulV(R2, {0, 0, 0.5 * l2}));
      const Vec3 c1 = Add(r1, MulV(R1, {0, 0.02, 0})), c2 = Add(r2, MulV(R2, {0.03, 0, 0}));
      const Vec3 a1 = {0, 1, 0}, a2 = MulV(R1, {1, 0, 0});
      // Jacobians of the centres and angular velocities (global axes).
      const std::array<Vec3, 2> J1 = {Cross(a1, c1), Vec3{0, 0, 0}};
      const std::array<Vec3, 2> J2 = {Cross(a1, c2), Cross(a2, Sub(c2, h2))};
      const std::array<Vec3, 2> W1 = {a1, Vec3{0, 0, 0}}, W2 = {a1, a2};
      const Mat3 G1 = Mul(Mul(R1, I1), Transposed(R1)), G2 = Mul(Mul(R2, I2), Transposed(R2));
      auto Mij = [&](int i, int j) {
        return m1 * Dot(J1[i], J1[j]) + m2 * Dot(J2[i], J2[j]) + Dot(W1[i], MulV(G1, W1[j])) +
               Dot(W2[i], MulV(G2, W2[j]));
      };
      ExpectLowerTriangle(M, 2, Mij);
      // Velocities are the time derivatives of the positions along q + v t.
      std::vector<double> vv = {Uniform(-2, 2), Uniform(-2, 2)};
      const double h = 1e-5;
      for (int32_t b = 1; b <= 2; ++b) {
        std::vector<double> qp = {q[0] + h * vv[0], q[1] + h * vv[1]};
        std::vector<double> qm = {q[0] - h * vv[0], q[1] - h * vv[1]};
        const Vec3 Diff = Scale(
            Sub(Lib.Vector("CoorCalc", qp, vv, b), Lib.Vector("CoorCalc", qm, vv, b)), 0.5 / h);
        const Vec3 Vel = Lib.Vector("VelCalc", q, vv, b);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(Vel[i], Diff[i], 1e-8) << b << "," << i;
      }
      // Gravity in the equations (no autogravity): column = -sum m G.J.
      const Vec3 G = {0, 0, -g};
      for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(Near(F[size_t(i)], -(m1 * Dot(G, J1[i]) + m2 * Dot(G, J2[i])), 1e-12))
            << i << ": " << F[size_t(i)];
    }
  }
}

TEST_F(EndToEnd, SpringMassForceEntersOnceThroughTheSimulatorsLoads) {
  const double k = 200, c = 3, m = 1.5;
  const Vec3 P1 = {-0.5, 0, 0.3}, P2b = {0, 0.1, 0};
  for (int32_t L : {0, 1}) {
    SCOPED_TRACE(L == 0 ? "Pascal" : "C++");
    TModelLib Lib(Folder("synth_spring_mass", L), 1, 1, {k, c});
    auto CalcBiFrc =
        Lib.H.ProcAs<double (*)(int32_t, int32_t, double, double, double)>("CalcBiFrc");
    EXPECT_EQ(CalcBiFrc(0, 1, 1, 1, 0), 0.0);
    EXPECT_EQ(CalcBiFrc(99, 1, 1, 1, 0), 0.0);  // unknown code
    for (int n = 0; n < 20; ++n) {
      std::vector<double> q = {Uniform(-1, 1)}, v = {Uniform(-2, 2)}, ap = {0}, M, F;
      const Vec3 P2 = Add({q[0], 0, 0}, P2b);
      const Vec3 D = Sub(P2, P1);
      const double Len = std::sqrt(Dot(D, D)), Rate = D[0] * v[0] / Len;
      const double Law = -k * Len - c * Rate;
      EXPECT_TRUE(Near(CalcBiFrc(1, 1, Len, Rate, 0), Law, 1e-14));
      // The simulator applies a positive law value as a push of body 2
      // away from body 1.
      const Vec3 Fb = Scale(D, CalcBiFrc(1, 1, Len, Rate, 0) / Len);
      ASSERT_EQ(Lib.Evaluate(q, v, ap, M, F,
                             [&] {
                               for (int i = 0; i < 3; ++i) Lib.H.Conn.bForce[0][0][i] = Fb[i];
                               const Vec3 Mo = Cross(P2b, Fb);
                               for (int i = 0; i < 3; ++i) Lib.H.Conn.bMoment[0][0][i] = Mo[i];
                             }),
                1);
      ExpectLowerTriangle(M, 1, [&](int, int) { return m; });
      // Gravity (0.6, 0, -0.8) g in the equations, the spring once.
      EXPECT_TRUE(Near(F[0], -(m * 0.6 * g + Fb[0]), 1e-12)) << F[0];
    }
  }
}

// Every output routine of the C++ library equals the Pascal library's.
TEST_F(EndToEnd, CppAndPascalLibrariesAgree) {
  struct TCase {
    const char* Fixture;
    int32_t Bodies, Dofs;
    std::vector<double> Params;
  };
  const TCase Cases[] = {{"synth_pendulum", 1, 1, {1, 2}},
                         {"synth_double_pendulum", 2, 2, {1, 0.8}},
                         {"synth_spring_mass", 1, 1, {200, 3}},
                         {"chain8", 8, 8, {0.5, 1}},
                         {"forces_chain", 2, 3, {40, 3}}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Fixture);
    std::vector<std::vector<double>> Out[2];
    for (int32_t L : {0, 1}) {
      std::mt19937 R(99);
      auto U = [&] { return std::uniform_real_distribution<double>(-2, 2)(R); };
      TModelLib Lib(Folder(C.Fixture, L), C.Bodies, C.Dofs, C.Params);
      for (int n = 0; n < 5; ++n) {
        std::vector<double> q(size_t(C.Dofs)), v(size_t(C.Dofs)), ap(size_t(C.Dofs)), M, F;
        for (int32_t i = 0; i < C.Dofs; ++i)
          q[size_t(i)] = U(), v[size_t(i)] = U(), ap[size_t(i)] = U();
        ASSERT_EQ(Lib.Evaluate(q, v, ap, M, F,
                               [&] {
                                 for (int32_t b = 0; b < C.Bodies; ++b)
                                   for (int i = 0; i < 3; ++i)
                                     Lib.H.Conn.bForce[0][b][i] = 1 + b + i,
                                     Lib.H.Conn.bMoment[0][b][i] = 0.5 - i;
                               }),
                  1);
        Out[L].push_back(M);
        Out[L].push_back(F);
        for (int32_t b = 0; b <= C.Bodies; ++b) {
          const Mat3 A = Lib.Orientation(q, v, b);
          for (auto& Row : A) Out[L].push_back({Row.begin(), Row.end()});
          for (const char* Routine : {"CoorCalc", "VelCalc", "VelaCalc", "AccCalc", "AccaCalc"}) {
            const Vec3 V = Lib.Vector(Routine, q, v, b);
            Out[L].push_back({V.begin(), V.end()});
          }
        }
        for (int32_t j = 1; j <= C.Bodies; ++j) {
          const Vec3 V = Lib.Vector("JointPtCalc", q, v, j);
          Out[L].push_back({V.begin(), V.end()});
          double F1[3] = {0, 0, 0}, F2[3] = {0, 0, 0};
          for (const char* Routine : {"JForceCalc", "SingleJointFrc", "ExtFrcCalc"}) {
            Lib.H.ProcAs<void (*)(double(&)[3], double(&)[3], double*, double*, int32_t, int32_t)>(
                Routine)(F1, F2, q.data(), v.data(), j, 1);
            Out[L].push_back({F1[0], F1[1], F1[2], F2[0], F2[1], F2[2]});
          }
          double S[6][6] = {};
          Lib.H.ProcAs<void (*)(double(&)[6][6], double*, double*, int32_t, int32_t)>("SMatrCalc")(
              S, q.data(), v.data(), j, 1);
          for (auto& Row : S) Out[L].push_back({Row, Row + 6});
          // Every joint of these chains moves first along or about one axis:
          // the first row is a unit turn axis, or no turn and a unit slide.
          const double Slide = std::hypot(S[0][0], S[0][1], S[0][2]);
          const double Turn = std::hypot(S[0][3], S[0][4], S[0][5]);
          EXPECT_TRUE(std::abs(Turn - 1) < 1e-12 || (Turn == 0 && std::abs(Slide - 1) < 1e-12))
              << "joint " << j << ": " << Slide << ", " << Turn;
          static double B[6][512];
          for (auto& Row : B)
            for (double& x : Row) x = 0;
          Lib.H.ProcAs<void (*)(double(&)[6][512], double*, double*, int32_t, int32_t)>("DBCalc")(
              B, q.data(), v.data(), j, 1);
          for (auto& Row : B) Out[L].push_back({Row, Row + C.Dofs});
        }
        // Forces by element, bipolar laws and contact functions, also at
        // indices without a branch (the caller's values stay).
        for (int32_t j = 0; j <= C.Bodies + 1; ++j) {
          double F1[3] = {-3, -3, -3}, F2[3] = {-3, -3, -3};
          Lib.H.ProcAs<void (*)(double(&)[3], double(&)[3], double*, double*, int32_t, int32_t)>(
              "SingleAFrcCalc")(F1, F2, q.data(), v.data(), j, 1);
          Out[L].push_back({F1[0], F1[1], F1[2], F2[0], F2[1], F2[2]});
          const double x = U(), xd = U(), t = U();
          Out[L].push_back({Lib.H.ProcAs<double (*)(int32_t, int32_t, double, double, double)>(
              "CalcBiFrc")(j, 1, x, xd, t)});
          double z = -4, zx = -4, zy = -4;
          Lib.H.ProcAs<void (*)(int32_t, int32_t, double, double, double&, double&, double&)>(
              "CalcContFunc")(j, 1, x, xd, z, zx, zy);
          Out[L].push_back({z, zx, zy});
        }
      }
    }
    ASSERT_EQ(Out[0].size(), Out[1].size());
    for (size_t i = 0; i < Out[0].size(); ++i) {
      ASSERT_EQ(Out[0][i].size(), Out[1][i].size());
      for (size_t j = 0; j < Out[0][i].size(); ++j)
        EXPECT_TRUE(Near(Out[0][i][j], Out[1][i][j], 1e-13))
            << i << "," << j << ": " << Out[0][i][j] << " vs " << Out[1][i][j];
    }
  }
}

// In the definition of routine Head (its last mention) of the user unit,
// puts Insert after the first Marker.
void InsertIntoUserRoutine(const fs::path& Unit, const std::string& Head, const std::string& Marker,
                           const std::string& Insert) {
  std::ifstream In(Unit);
  std::string Text((std::istreambuf_iterator<char>(In)), {});
  In.close();
  const size_t h = Text.rfind(Head);  // the definition follows the declaration
  ASSERT_NE(h, std::string::npos) << Head;
  const size_t p = Text.find(Marker, h);
  ASSERT_NE(p, std::string::npos) << Marker;
  Text.insert(p + Marker.size(), Insert);
  std::ofstream(Unit, std::ios::trunc) << Text;
}

// A piecewise time function drives a translation along x: the body origin's
// position, velocity and acceleration are the function and its derivatives.
// The libraries give at every time, across the bounds and beyond the last
// one, what the model's own evaluation of the function gives.
TEST_F(EndToEnd, PiecewiseTimeFunctionFollowsTheModelsEvaluation) {
  InstallJointServices();
  TVXSimpleObject Model(nullptr);
  ASSERT_TRUE(LoadModel(&Model, fs::path(VX_EXAMPLES_DIR) / "synth_schedule"));
  auto* J = dynamic_cast<TJoint*>(Model.ElementByIndex(0, ElementKind::Joints, false));
  ASSERT_NE(J, nullptr);
  TET* Et = J->Chain()->Item(0);
  ASSERT_TRUE(Et != nullptr && Et->Ttrt() != nullptr);
  const TTimeFunction& Fn = *Et->Ttrt()->TimeFunction;
  ASSERT_EQ(Fn.Kind, TTimeFunction::tfSchedule);
  TModelEvaluator* Ev = Et->Ttrt()->CurrentEvaluator();
  ASSERT_NE(Ev, nullptr);
  for (int32_t L : {0, 1}) {
    SCOPED_TRACE(L == 0 ? "Pascal" : "C++");
    TModelLib Lib(Folder("synth_schedule", L), 1, 1, {2.0});
    auto ParCalc = Lib.H.ProcAs<void (*)(double, int32_t, double*)>("ParCalc");
    std::vector<double> Params = {2.0};
    for (double t : {-0.5, 0.5, 0.999, 1.0, 1.5, 2.0, 2.7, 3.0, 4.5}) {
      SCOPED_TRACE(t);
      ModelTime = t;
      double V[3];
      ASSERT_TRUE(TimeFunctionValues(Fn, *Ev, V));
      ParCalc(t, 1, Params.data());
      std::vector<double> q = {0.3}, v = {0.7}, ap = {0}, M, F;
      ASSERT_EQ(Lib.Evaluate(q, v, ap, M, F), 1);
      const Vec3 r = Lib.Vector("CoorCalc", q, v, 1), u = Lib.Vector("VelCalc", q, v, 1),
                 a = Lib.Vector("AccCalc", q, v, 1);
      EXPECT_TRUE(Near(r[0], V[0], 1e-14)) << r[0] << " " << V[0];
      EXPECT_TRUE(Near(u[0], V[1], 1e-14)) << u[0] << " " << V[1];
      EXPECT_TRUE(Near(a[0], V[2], 1e-14)) << a[0] << " " << V[2];
    }
  }
  ModelTime = 0;
}

// An exception thrown by the author's code in the user unit comes back as the
// error code of AllCalc (-2 in the kinematics block, -1 in the force block);
// the host survives and the next evaluation works.
TEST_F(EndToEnd, ExceptionsOfUserRoutinesReturnErrorCodes) {
  for (int32_t L : {0, 1}) {
    SCOPED_TRACE(L == 0 ? "Pascal" : "C++");
    const fs::path F = Work->Path() / (L == 0 ? "throw_p" : "throw_c");
    fs::copy(Folder("synth_pendulum", L), F, fs::copy_options::recursive);
    fs::remove(F / "VxTask.so");
    for (const auto& E : fs::directory_iterator(F / (L == 0 ? "Pascal" : "C"))) {
      const std::string Name = E.path().filename().string();
      if (Name.rfind("Cl", 0) != 0) continue;
      if (L == 1) {
        InsertIntoUserRoutine(E.path(), "void TimeFuncCalc(", "_ = _PzAll[SubIndx[_isubs-1]-1];",
                              "\n  if (_x[0] > 10) throw 1;");
        InsertIntoUserRoutine(E.path(), "void ForceFuncCalc(", "_ = _PzAll[SubIndx[_isubs-1]-1];",
                              "\n  if (_v[0] > 10) throw 2;");
      } else {
        InsertIntoUserRoutine(E.path(), "procedure TimeFuncCalc(", "_ := _PzAll[SubIndx[_isubs]];",
                              "\n  if _x[1] > 10 then raise TObject.Create;");
        InsertIntoUserRoutine(E.path(), "procedure ForceFuncCalc(", "_ := _PzAll[SubIndx[_isubs]];",
                              "\n  if _v[1] > 10 then raise TObject.Create;");
      }
    }
    std::vector<std::string> Args = {F.string(), "/C", "/F" + (Work->Path() / "log").string()};
    if (L == 1) Args.push_back("/L1");
    const TProcessResult R = RunAndCapture(VX_VXINPUT_BIN, Args, Work->Path(), 600000);
    ASSERT_TRUE(R.Ok()) << R.Output;
    TModelLib Lib(F, 1, 1, {1, 2});
    std::vector<double> M, Fc;
    EXPECT_EQ(Lib.Evaluate({20}, {0}, {0}, M, Fc), -2);
    EXPECT_EQ(Lib.Evaluate({0.3}, {20}, {0}, M, Fc), -1);
    EXPECT_EQ(Lib.Evaluate({0.3}, {0.5}, {0}, M, Fc), 1);
    EXPECT_TRUE(Near(M[0], 0.02 + 2 * (0.01 + 0.95 * 0.95), 1e-12));
  }
}

// A surface given by the author's routine: CalcContFunc passes on what the
// routine gives, and when the routine throws after writing, the caller's
// values stay as they were (and the host survives).
TEST_F(EndToEnd, ContactFunctionThatThrowsLeavesTheOutputs) {
  std::ifstream In(fs::path(VX_EXAMPLES_DIR) / "synth_pendulum" / "input.dat");
  std::string Model((std::istreambuf_iterator<char>(In)), {});
  const size_t End = Model.rfind("with end;");
  ASSERT_NE(End, std::string::npos);
  Model.insert(End,
               "$ Contact forces\r\n"
               "  with cfrc; name=\"ground\"; type=z_sphere; bd1=\"bob\"; bd2=\"Base0\"; "
               "reverse=true; \r\n    functiontype=external; \r\n    functionname=Ground; \r\n");
  for (int32_t L : {0, 1}) {
    SCOPED_TRACE(L == 0 ? "Pascal" : "C++");
    const fs::path F = Work->Path() / (L == 0 ? "surface_p" : "surface_c");
    fs::create_directories(F);
    std::ofstream(F / "input.dat", std::ios::binary) << Model;
    const fs::path Log = Work->Path() / "log";
    std::vector<std::string> Args = {F.string(), "/G", "/F" + Log.string()};
    if (L == 1) Args.push_back("/L1");
    TProcessResult R = RunAndCapture(VX_VXINPUT_BIN, Args, Work->Path(), 600000);
    ASSERT_TRUE(R.Ok()) << R.Output;
    const fs::path Unit = F / (L == 0 ? "Pascal/Clsurface_p.pas" : "C/Clsurface_c.hpp");
    if (L == 1)
      InsertIntoUserRoutine(Unit, "void Ground(", "_dzy = 0;",
                            "\n  _z = _x+_y; _dzx = 1; _dzy = 2; if (_x > 10) throw 1;");
    else
      InsertIntoUserRoutine(Unit, "procedure Ground(", "_dzy := 0;",
                            "\n  _z := _x+_y; _dzx := 1; _dzy := 2;"
                            " if _x > 10 then raise TObject.Create;");
    Args[1] = "/C";
    R = RunAndCapture(VX_VXINPUT_BIN, Args, Work->Path(), 600000);
    ASSERT_TRUE(R.Ok()) << R.Output;
    TModelLib Lib(F, 1, 1, {1, 2});
    using TContFunc = void (*)(int32_t, int32_t, double, double, double&, double&, double&);
    auto CalcContFunc = Lib.H.ProcAs<TContFunc>("CalcContFunc");
    double z = -4, zx = -4, zy = -4;
    CalcContFunc(1, 1, 0.25, 0.5, z, zx, zy);
    EXPECT_EQ(z, 0.75);
    EXPECT_EQ(zx, 1.0);
    EXPECT_EQ(zy, 2.0);
    z = zx = zy = -4;
    CalcContFunc(1, 1, 20, 0.5, z, zx, zy);  // writes, then throws
    EXPECT_EQ(z, -4.0);
    EXPECT_EQ(zx, -4.0);
    EXPECT_EQ(zy, -4.0);
  }
}

// The probe prints what the library answers, 17 digits a line, and fails
// with the loader's text for a folder without a library.
TEST_F(EndToEnd, ProbeAnswersFromOutside) {
  const fs::path F = Folder("synth_pendulum", 1);
  TProcessResult R = RunAndCapture(VX_PROBE_BIN, {F.string(), "--q", "0.3", "--v", "0.5", "mass"});
  ASSERT_TRUE(R.Ok()) << R.Output;
  EXPECT_TRUE(Near(std::stod(R.Output), 0.02 + 2 * (0.01 + 0.95 * 0.95), 1e-15)) << R.Output;
  R = RunAndCapture(VX_PROBE_BIN, {F.string(), "--q", "0.3", "forces"});
  ASSERT_TRUE(R.Ok()) << R.Output;
  EXPECT_TRUE(Near(std::stod(R.Output), 0.0, 1e-15)) << R.Output;  // no loads given
  R = RunAndCapture(VX_PROBE_BIN, {F.string(), "--q", "0.3", "bodies"});
  ASSERT_TRUE(R.Ok()) << R.Output;
  EXPECT_EQ(std::count(R.Output.begin(), R.Output.end(), '\n'), 2 * 24);  // base and bob
  // A pendulum has no constraint; a nonlinear model no linear one.
  R = RunAndCapture(VX_PROBE_BIN, {F.string(), "constr", "1"});
  EXPECT_EQ(R.ExitCode, 3);
  R = RunAndCapture(VX_PROBE_BIN, {F.string(), "linconstr"});
  EXPECT_EQ(R.ExitCode, 3);
  R = RunAndCapture(VX_PROBE_BIN, {(Work->Path() / "none").string(), "mass"});
  EXPECT_EQ(R.ExitCode, 2);
  EXPECT_NE(R.Output.find("VxTask.so"), std::string::npos) << R.Output;
}

// The four-bar's cut joint bc (joint 4) as the library computes it for the
// constraint (ConstrCalc), in both languages: the joint's own transform at
// its coordinate q4 (the tree's coordinates do not enter), against the
// geometry worked out by hand: the rocker's frame turned by q4 about z
// against the coupler's (by rows, c s 0 / -s c 0 / 0 0 1), and the rocker's
// origin in the coupler's axes at the coupler's point (b/2, 0, 0) minus the
// rocker's point (c/2, 0, 0) turned: (0.25 - 0.2 c, -0.2 s, 0).
TEST_F(EndToEnd, ProbeAnswersTheCutJointsConstraint) {
  const std::pair<const char*, double> States[] = {
      {"0,0,0,0", 0}, {"0.3,-0.2,0.1,0.5", 0.5}, {"1.5707963267948966,0,0,-1", -1}};
  for (int32_t L : {1, 0}) {
    SCOPED_TRACE(L == 0 ? "Pascal" : "C++");
    const fs::path F = Folder("fourbar", L);
    for (const auto& [q, q4] : States) {
      SCOPED_TRACE(q);
      TProcessResult R = RunAndCapture(VX_PROBE_BIN, {F.string(), "--q", q, "constr", "4"});
      ASSERT_TRUE(R.Ok()) << R.Output;
      std::vector<double> V;
      std::istringstream In(R.Output);
      for (double x; In >> x;) V.push_back(x);
      ASSERT_EQ(V.size(), 24u) << R.Output;  // TNormRec
      const double c = std::cos(q4), s = std::sin(q4);
      const double Want[12] = {c, s, 0, -s, c, 0, 0, 0, 1, 0.25 - 0.2 * c, -0.2 * s, 0};
      for (int i = 0; i < 12; ++i) EXPECT_NEAR(V[size_t(i)], Want[i], 1e-15) << i;
      // At rest: no relative velocity, no acceleration terms.
      for (size_t i = 12; i < 24; ++i) EXPECT_EQ(V[i], 0.0) << i;
    }
    // The other joints are no constraints.
    for (const char* k : {"1", "3", "5"})
      EXPECT_EQ(RunAndCapture(VX_PROBE_BIN, {F.string(), "--q", "0,0,0,0", "constr", k}).ExitCode,
                3)
          << k;
  }
}

// Rank of the rows (Gaussian elimination with partial pivoting).
size_t RowRank(std::vector<std::vector<double>> A) {
  size_t r = 0;
  for (size_t c = 0; c < A[0].size() && r < A.size(); ++c) {
    size_t p = r;
    for (size_t i = r; i < A.size(); ++i)
      if (std::fabs(A[i][c]) > std::fabs(A[p][c])) p = i;
    if (std::fabs(A[p][c]) < 1e-12) continue;
    std::swap(A[p], A[r]);
    for (size_t i = r + 1; i < A.size(); ++i) {
      const double f = A[i][c] / A[r][c];
      for (size_t k = c; k < A[i].size(); ++k) A[i][k] -= f * A[r][k];
    }
    ++r;
  }
  return r;
}

// The linear four-bar's constraint rows (LinConstr) at the operating point,
// in both languages: three rows over the three tree angles and the cut
// joint's, whether the state is given or not. Worked out by hand at q = 0 (crank a = 0.3 upright
// from the origin to A (0, 0.3), coupler to B (0.5, 0.3), rocker from C (0.5, 0) up to B): the
// joint point moved by the coupler's chain equals the one moved by the rocker, x: -0.3 q1 + 0.3 q3
// = 0, y: 0.5 q1 + 0.5 q2 = 0, and the angles close, q1 + q2 - q3 + q4 = 0. The library may take
// the point elsewhere on the joint's axis: its rows must span the same equations.
TEST_F(EndToEnd, ProbeAnswersTheLinearConstraintRows) {
  const std::vector<std::vector<double>> Hand = {
      {-0.3, 0, 0.3, 0}, {0.5, 0.5, 0, 0}, {1, 1, -1, 1}};
  for (int32_t L : {1, 0}) {
    SCOPED_TRACE(L == 0 ? "Pascal" : "C++");
    const fs::path F = Folder("fourbar_linear", L);
    TProcessResult R = RunAndCapture(VX_PROBE_BIN, {F.string(), "--q", "0,0,0,0", "linconstr"});
    ASSERT_TRUE(R.Ok()) << R.Output;
    std::vector<double> V;
    std::istringstream In(R.Output);
    for (double x; In >> x;) V.push_back(x);
    // The constant rows, then the state-dependent ones (none at q = 0).
    ASSERT_EQ(V.size(), 2u * 3u * 4u) << R.Output;
    std::vector<std::vector<double>> G(3, std::vector<double>(4));
    for (size_t r = 0; r < 3; ++r)
      for (size_t c = 0; c < 4; ++c) G[r][c] = V[r * 4 + c];
    for (size_t i = 12; i < 24; ++i) EXPECT_EQ(V[i], 0.0) << i;
    EXPECT_EQ(RowRank(G), 3u) << R.Output;
    std::vector<std::vector<double>> Both = G;
    Both.insert(Both.end(), Hand.begin(), Hand.end());
    EXPECT_EQ(RowRank(Both), 3u) << R.Output;
    // Without a state the rows span every coordinate all the same, the cut
    // joint's included, at the state of zeros.
    const TProcessResult AtRest = RunAndCapture(VX_PROBE_BIN, {F.string(), "linconstr"});
    ASSERT_TRUE(AtRest.Ok()) << AtRest.Output;
    EXPECT_EQ(AtRest.Output, R.Output);
    // A linear model has no constraint routine of the nonlinear kind.
    EXPECT_EQ(RunAndCapture(VX_PROBE_BIN, {F.string(), "constr", "4"}).ExitCode, 3);
  }
}

}  // namespace
