// Every kind of elementary transformation in a joint read forwards (declared
// from Base0 to its body) and reversed (declared from its body to Base0, so
// that the tree walks it backwards), built by VxInput in both languages and
// answered by the probe: the placement, velocity and acceleration of each
// body against the chain composed here in plain doubles.
//
// Each joint is the chain: shift (1, 0, 0), the transformation of the case,
// shift (0, 0.2, 0.1). Read forwards it places its body at the chain's
// composition; reversed, at the inverse. The library's coordinate of a
// reversed joint is the negative of the joint's own value; a time function
// is the joint's own value either way.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "input/codegen/writers/tests/EndToEndSupport.h"

namespace reversed_joints {

using namespace e2e;

// One transformation: its block lines, and its step: a turn about Axis or a
// shift along Axis by Amount(t, own coordinate).
struct TTransformCase {
  const char* Name;
  const char* Lines;
  bool Turn;
  bool Coordinate;  // the amount is the joint's coordinate
  Vec3 Axis;
  std::function<double(double, double)> Amount;
};

double Drive(double t, double) { return 0.5 * t + 0.2 * t * t; }
double Own(double, double q) { return q; }

const std::vector<TTransformCase> Cases = {
    {"constant shift",
     "type=tc; ex=0; ey=0.3; ez=0.4;",
     false,
     false,
     {0, 0.3, 0.4},
     [](double, double) { return 1.0; }},
    {"constant turn",
     "type=rc; ex=1; coord0=30;",
     true,
     false,
     {1, 0, 0},
     [](double, double) { return M_PI / 6; }},
    {"coordinate shift", "type=tv; ey=1; coord0=0;", false, true, {0, 1, 0}, Own},
    {"coordinate turn", "type=rv; ey=1; coord0=0;", true, true, {0, 1, 0}, Own},
    {"time-driven shift",
     "type=tt; ez=1; functiontype=expression; function=0.5*t+0.2*t*t;",
     false,
     false,
     {0, 0, 1},
     Drive},
    {"time-driven turn",
     "type=rt; ez=1; functiontype=expression; function=0.5*t+0.2*t*t;",
     true,
     false,
     {0, 0, 1},
     Drive},
};

// Body to global for a turn by a about the unit axis e.
Mat3 Turn(Vec3 e, double a) {
  const double c = std::cos(a), s = std::sin(a), k = 1 - c;
  return {{{c + e[0] * e[0] * k, e[0] * e[1] * k - e[2] * s, e[0] * e[2] * k + e[1] * s},
           {e[1] * e[0] * k + e[2] * s, c + e[1] * e[1] * k, e[1] * e[2] * k - e[0] * s},
           {e[2] * e[0] * k - e[1] * s, e[2] * e[1] * k + e[0] * s, c + e[2] * e[2] * k}}};
}

struct TPose {
  Mat3 R;  // body to global
  Vec3 p;  // origin
};

// The body's placement at time t with the library coordinate q.
TPose Placement(const TTransformCase& C, bool Reversed, double t, double q) {
  const double Own = C.Amount(t, Reversed ? -q : q);
  Mat3 R = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  Vec3 p = {1, 0, 0};
  if (C.Turn)
    R = Turn(C.Axis, Own);
  else
    p = Add(p, Scale(C.Axis, Own));
  p = Add(p, MulV(R, {0, 0.2, 0.1}));
  if (!Reversed) return {R, p};
  const Mat3 Rt = Transposed(R);
  return {Rt, Scale(MulV(Rt, p), -1)};
}

// Velocity and angular velocity (body axes) at (t, q) moving with dq/dt = v.
std::pair<Vec3, Vec3> Rates(const TTransformCase& C, bool Reversed, double t, double q, double v,
                            double h) {
  const TPose A = Placement(C, Reversed, t + h, q + v * h);
  const TPose B = Placement(C, Reversed, t - h, q - v * h);
  const TPose O = Placement(C, Reversed, t, q);
  const Vec3 Vel = Scale(Sub(A.p, B.p), 0.5 / h);
  Mat3 D;
  for (int i = 0; i < 3; ++i) D[i] = Scale(Sub(A.R[i], B.R[i]), 0.5 / h);
  const Mat3 W = Mul(Transposed(O.R), D);
  return {Vel, {W[2][1], W[0][2], W[1][0]}};
}

std::string ModelText() {
  std::ostringstream S;
  S << "with main; version=30 ;\n  type=mbs; eqtype = nonlinear;  autogravity=true; size=1; "
       "scene=0; \n  with egravity; gravityz=-1; \n$ Bodies\n";
  for (size_t k = 1; k <= 2 * Cases.size(); ++k)
    S << "with body" << k << "; name=\"b" << k << "\"; \n  m=1; ixx=0.1; iyy=0.2; izz=0.3; \n";
  S << "$ Joints\n";
  for (size_t i = 0; i < Cases.size(); ++i)
    for (int Reversed = 0; Reversed < 2; ++Reversed) {
      const size_t k = 2 * i + 1 + size_t(Reversed);
      const std::string Body = "\"b" + std::to_string(k) + "\"";
      S << "with joint" << k << "; name=\"j" << k
        << "\"; type=comm; bd1=" << (Reversed ? Body : "\"Base0\"")
        << "; bd2=" << (Reversed ? "\"Base0\"" : Body)
        << "; \n  with et; type=tc; ex=1; \n  with et; " << Cases[i].Lines
        << " \n  with et; type=tc; ey=0.2; ez=0.1; \n";
    }
  S << "with end;\n";
  return S.str();
}

class ReversedJoints : public EndToEnd, public ::testing::WithParamInterface<int32_t> {};

TEST_P(ReversedJoints, EveryTransformationPlacesItsBodyForwardsAndReversed) {
  const int32_t Language = GetParam();
  const fs::path Folder = Work->Path() / (Language == 0 ? "p_reversed" : "c_reversed");
  fs::create_directories(Folder);
  std::ofstream(Folder / "input.dat", std::ios::binary) << ModelText();
  std::vector<std::string> Args = {Folder.string(), "/G", "/C",
                                   "/F" + (Work->Path() / "log").string()};
  if (Language == 1) Args.push_back("/L1");
  const TProcessResult Build = RunAndCapture(VX_VXINPUT_BIN, Args, Work->Path(), 600000);
  ASSERT_TRUE(Build.Ok() && fs::exists(Folder / "VxTask.so")) << Build.Error << Build.Output;

  // Every library coordinate at 0.3 moving at 0.7, whatever its order.
  const double t = 1, q = 0.3, v = 0.7;
  size_t Coordinates = 0;
  for (const TTransformCase& C : Cases) Coordinates += C.Coordinate ? 2 : 0;
  std::string Q, V;
  for (size_t i = 0; i < Coordinates; ++i) {
    Q += (i ? "," : "") + std::to_string(q);
    V += (i ? "," : "") + std::to_string(v);
  }
  const TProcessResult R =
      RunAndCapture(VX_PROBE_BIN, {Folder.string(), "--q", Q, "--v", V, "--t", "1", "bodies"});
  ASSERT_TRUE(R.Ok()) << R.Output;
  std::vector<double> Out;
  std::istringstream In(R.Output);
  for (double x; In >> x;) Out.push_back(x);
  ASSERT_EQ(Out.size(), 24 * (2 * Cases.size() + 1)) << R.Output;

  for (size_t i = 0; i < Cases.size(); ++i)
    for (int Reversed = 0; Reversed < 2; ++Reversed) {
      const TTransformCase& C = Cases[i];
      SCOPED_TRACE(std::string(C.Name) + (Reversed ? ", reversed" : ", forwards"));
      const double* B = &Out[24 * (2 * i + 1 + size_t(Reversed))];
      const TPose P = Placement(C, Reversed, t, q);
      const double h = 1e-4;
      const auto [Vel, Om] = Rates(C, Reversed, t, q, v, h);
      // Accelerations with the coordinates' second derivatives left out.
      const auto [VelA, OmA] = Rates(C, Reversed, t + h, q + v * h, v, h);
      const auto [VelB, OmB] = Rates(C, Reversed, t - h, q - v * h, v, h);
      const Vec3 Acc = Scale(Sub(VelA, VelB), 0.5 / h), Eps = Scale(Sub(OmA, OmB), 0.5 / h);
      for (int a = 0; a < 3; ++a) {
        for (int b = 0; b < 3; ++b) EXPECT_NEAR(B[3 * a + b], P.R[b][a], 1e-12) << a << b;
        EXPECT_NEAR(B[9 + a], P.p[a], 1e-12) << "position " << a;
        EXPECT_NEAR(B[12 + a], Vel[a], 1e-7) << "velocity " << a;
        EXPECT_NEAR(B[15 + a], Om[a], 1e-7) << "angular velocity " << a;
        EXPECT_NEAR(B[18 + a], Acc[a], 1e-5) << "acceleration " << a;
        EXPECT_NEAR(B[21 + a], Eps[a], 1e-5) << "angular acceleration " << a;
      }
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, ReversedJoints, ::testing::Values(1, 0),
                         [](const auto& I) { return I.param == 0 ? "Pascal" : "Cpp"; });

}  // namespace reversed_joints
