// Support of the end-to-end tests of generated model libraries: small
// plain-double vector algebra for references written out in the tests,
// VxInput's batch build of an example copied into a temporary folder, and the
// built library driven through the harness as the simulator drives it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "modellib/tests/harness/LibHarness.h"
#include "platform/Process.h"

namespace e2e {

namespace fs = std::filesystem;

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

inline Vec3 Add(Vec3 a, Vec3 b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
inline Vec3 Sub(Vec3 a, Vec3 b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline Vec3 Scale(Vec3 a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
inline double Dot(Vec3 a, Vec3 b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline Vec3 Cross(Vec3 a, Vec3 b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline Vec3 MulV(const Mat3& A, Vec3 v) { return {Dot(A[0], v), Dot(A[1], v), Dot(A[2], v)}; }
inline Mat3 Mul(const Mat3& A, const Mat3& B) {
  Mat3 C{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) C[i][j] += A[i][k] * B[k][j];
  return C;
}
inline Mat3 Transposed(const Mat3& A) {
  Mat3 T{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) T[i][j] = A[j][i];
  return T;
}
// Body to global for a turn by q about the body's y or x axis.
inline Mat3 RotY(double q) {
  const double c = std::cos(q), s = std::sin(q);
  return {{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
}
inline Mat3 RotZ(double q) {
  const double c = std::cos(q), s = std::sin(q);
  return {{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
}
inline Mat3 RotX(double q) {
  const double c = std::cos(q), s = std::sin(q);
  return {{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
}

inline const double g = 9.81;

inline bool Near(double a, double b, double Rel) {
  return std::abs(a - b) <= Rel * std::max({1.0, std::abs(a), std::abs(b)});
}

// The library of one model folder, driven as the simulator does.
struct TModelLib {
  TLibHarness H;
  int32_t N;
  using TAllCalc = void (*)(double*, double*, int32_t&, double, double);
  using TEqCalc = void (*)(double**&, double*, double*, double*&, double**, int32_t);
  using TVecCalc = void (*)(double (&)[3], double*, double*, int32_t, int32_t);
  using TMatCalc = void (*)(double (&)[3][3], double*, double*, int32_t, int32_t);
  TAllCalc AllCalc = nullptr;
  std::vector<double> Ap;  // the predicted accelerations of the last evaluation
  TEqCalc EqCalc = nullptr;

  TModelLib(const fs::path& Folder, int32_t Bodies, int32_t Dofs, std::vector<double> Params)
      : H(1, Bodies), N(Dofs) {
    if (!H.Load(Folder / "VxTask.so")) throw std::runtime_error(H.LastError());
    H.InitData();
    H.ProcAs<void (*)(int32_t)>("InPzMem")(1);
    H.ProcAs<void (*)(double, int32_t, double*)>("ParCalc")(0.0, 1, Params.data());
    AllCalc = H.ProcAs<TAllCalc>("AllCalc");
    EqCalc = H.ProcAs<TEqCalc>("EqCalc");
    for (int32_t b = 0; b < Bodies; ++b)
      for (int i = 0; i < 3; ++i) H.Conn.bForce[0][b][i] = H.Conn.bMoment[0][b][i] = 0;
  }
  ~TModelLib() { H.ProcAs<void (*)(int32_t)>("FreePzMem")(1); }

  // Kinematics and forces, then the mass matrix (lower triangle into a
  // matrix prefilled with a marker), then the force column.
  int32_t Evaluate(std::vector<double> q, std::vector<double> v, std::vector<double> ap,
                   std::vector<double>& M, std::vector<double>& F,
                   const std::function<void()>& Loads = {}) {
    int32_t isubs = 1;
    // The library keeps the address for its later routines (AccCalc, AccaCalc).
    Ap = std::move(ap);
    H.UserVars.APredVector = Ap.data();
    H.UserVars.KinemCalculation = 1;
    H.UserVars.ForcesCalculation = 1;
    H.UserVars.MassMatrixCalculation = 0;
    if (Loads) Loads();
    AllCalc(q.data(), v.data(), isubs, 0, 0);
    if (isubs != 1) return isubs;
    M.assign(size_t(N * N), -777.0);
    std::vector<double*> Rows(static_cast<size_t>(N), nullptr);
    for (int32_t i = 0; i < N; ++i) Rows[size_t(i)] = &M[size_t(i * N)];
    H.UserVars.MMatrixPtr = Rows.data();
    H.UserVars.KinemCalculation = 0;
    H.UserVars.ForcesCalculation = 0;
    H.UserVars.MassMatrixCalculation = 1;
    AllCalc(q.data(), v.data(), isubs, 0, 0);
    if (isubs != 1) return isubs;
    F.assign(size_t(N), -777.0);
    double* Fp = F.data();
    double** Mp = Rows.data();
    H.UserVars.MassMatrixCalculation = 1;
    H.UserVars.ForcesCalculation = 1;
    EqCalc(Mp, q.data(), v.data(), Fp, nullptr, 1);
    return isubs;
  }
  Vec3 Vector(const char* Routine, std::vector<double>& q, std::vector<double>& v, int32_t Index) {
    double Out[3] = {-5, -5, -5};
    H.ProcAs<TVecCalc>(Routine)(Out, q.data(), v.data(), Index, 1);
    return {Out[0], Out[1], Out[2]};
  }
  Mat3 Orientation(std::vector<double>& q, std::vector<double>& v, int32_t Index) {
    double Out[3][3];
    H.ProcAs<TMatCalc>("Ai0Calc")(Out, q.data(), v.data(), Index, 1);
    Mat3 A;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) A[i][j] = Out[i][j];
    return A;
  }
};

inline fs::path BuildModel(const fs::path& Work, const std::string& Fixture, int32_t Language) {
  const fs::path Folder = Work / ((Language == 0 ? "p_" : "c_") + Fixture);
  fs::copy(fs::path(VX_EXAMPLES_DIR) / Fixture, Folder, fs::copy_options::recursive);
  std::vector<std::string> Args = {Folder.string(), "/G", "/C", "/F" + (Work / "log").string()};
  if (Language == 1) Args.push_back("/L1");
  const TProcessResult R = RunAndCapture(VX_VXINPUT_BIN, Args, Work, 600000);
  EXPECT_TRUE(R.Ok()) << R.Error << R.Output;
  EXPECT_TRUE(fs::exists(Folder / "VxTask.so")) << Folder;
  return Folder;
}

class EndToEnd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Work = new THarnessTempFolder("vx_e2e"); }
  static void TearDownTestSuite() {
    delete Work;
    Work = nullptr;
  }
  // The model folder of fixture F built in language L (built on first use;
  // CTest runs every test in a process of its own).
  static fs::path Folder(const std::string& F, int32_t L) {
    const fs::path P = Work->Path() / ((L == 0 ? "p_" : "c_") + F);
    if (!fs::exists(P)) BuildModel(Work->Path(), F, L);
    return P;
  }
  static inline THarnessTempFolder* Work = nullptr;
  std::mt19937 Rng{12345};
  double Uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(Rng); }
};

}  // namespace e2e
