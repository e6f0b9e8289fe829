// vxtaskprobe <folder> [--q a,b,..] [--v ..] [--ap ..] [--t x] request
//   request: mass | forces | bodies | extforces | jointforces <j> | constr <j> | linconstr
// constr <j>: what ConstrCalc writes for joint j (numbered among the
// joints from 1) when it is a constraint: a cut joint's 24 values of
// TNormRec, a rod's 9 of TBeamRec, at the state given (the tree's
// coordinates, then those of the cut joints). linconstr: the rows of
// LinConstr at the state, the constant part then the state-dependent part,
// as many rows as the second number of integer.txt (a linear model), each
// over every coordinate the rows span: those given with --q, else the
// tree's and the cut joints' as the library writes them.
// Loads <folder>/VxTask.so the way the library harness does (one subsystem,
// identifiers from the model's constants) and prints what the library
// answers at the state, one value per line with 17 significant digits.
// Exit codes: 0 answered, 1 usage, 2 the library does not load, 3 a request
// the library cannot answer.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "modellib/tests/harness/LibHarness.h"

namespace fs = std::filesystem;

namespace {

const int32_t ProbeBodies = 512;

void Print(double x) { std::printf("%.17g\n", x); }

bool ParseList(const std::string& Text, std::vector<double>& Out) {
  Out.clear();
  std::stringstream S(Text);
  std::string Item;
  while (std::getline(S, Item, ',')) {
    char* End = nullptr;
    const double x = std::strtod(Item.c_str(), &End);
    if (End == Item.c_str() || *End != 0) return false;
    Out.push_back(x);
  }
  return true;
}

// The constants of the model's main part in file order: their numbers, or 0
// for a computed one (ParCalc computes it).
std::vector<double> ModelConstants(const fs::path& Folder) {
  std::ifstream In(Folder / "input.dat");
  std::string Text((std::istreambuf_iterator<char>(In)), {});
  std::vector<double> Out;
  const std::regex Re(R"(cnst=\(\s*[A-Za-z_]\w*\s*,\s*([^,)]+))");
  for (auto It = std::sregex_iterator(Text.begin(), Text.end(), Re); It != std::sregex_iterator();
       ++It) {
    const std::string V = (*It)[1].str();
    char* End = nullptr;
    const double x = std::strtod(V.c_str(), &End);
    Out.push_back(End != V.c_str() && *End == 0 ? x : 0.0);
  }
  Out.resize(Out.size() + 64, 0.0);
  return Out;
}

int32_t MassIndexSize(const fs::path& Folder) {
  std::ifstream In(Folder / "MassIndx.txt");
  int32_t Lines = 0;
  std::string L;
  while (std::getline(In, L))
    if (!L.empty()) ++Lines;
  return Lines / 2;
}

// The second number of integer.txt: the constraint rows of a linear model.
int32_t DependentRows(const fs::path& Folder) {
  std::ifstream In(Folder / "integer.txt");
  long long First = 0, Second = -1;
  if (!(In >> First >> Second) || Second < 0 || Second > 100000) return -1;
  return int32_t(Second);
}

int Usage() {
  std::cerr << "usage: vxtaskprobe <folder> [--q a,b,..] [--v ..] [--ap ..] [--t x] "
               "mass|forces|bodies|extforces|jointforces <j>|constr <j>|linconstr\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const fs::path Folder = argv[1];
  std::vector<double> q, v, ap;
  bool HaveQ = false;
  double t = 0;
  std::vector<std::string> Request;
  for (int i = 2; i < argc; ++i) {
    const std::string A = argv[i];
    auto Next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
    if (A == "--q") {
      if (!ParseList(Next(), q)) return Usage();
      HaveQ = true;
    } else if (A == "--v") {
      if (!ParseList(Next(), v)) return Usage();
    } else if (A == "--ap") {
      if (!ParseList(Next(), ap)) return Usage();
    } else if (A == "--t") {
      std::vector<double> T;
      if (!ParseList(Next(), T) || T.size() != 1) return Usage();
      t = T[0];
    } else {
      Request.push_back(A);
    }
  }
  if (Request.empty()) return Usage();
  const int32_t N = HaveQ ? int32_t(q.size()) : MassIndexSize(Folder);
  // The state the library reads may be longer than the tree's coordinates
  // (the cut joints' own): zeros behind those given.
  const size_t Room = size_t(N) + 256;
  q.resize(Room, 0.0);
  v.resize(Room, 0.0);
  ap.resize(Room, 0.0);

  TLibHarness H(1, ProbeBodies);
  if (!H.Load(Folder / "VxTask.so")) {
    std::cerr << "vxtaskprobe: " << H.LastError() << "\n";
    return 2;
  }
  for (int32_t b = 0; b < ProbeBodies; ++b)
    for (int i = 0; i < 3; ++i) H.Conn.bForce[0][b][i] = H.Conn.bMoment[0][b][i] = 0;
  auto Has = [&](const char* Name) { return H.Lib.Proc(Name) != nullptr; };
  auto CannotAnswer = [&](const std::string& What) {
    std::cerr << "vxtaskprobe: the library cannot answer " << What << "\n";
    return 3;
  };
  for (const char* Name : {"InPzMem", "FreePzMem", "ParCalc", "AllCalc", "DllInitData"})
    if (!Has(Name)) return CannotAnswer(std::string("without ") + Name);
  H.InitData();
  H.ProcAs<void (*)(int32_t)>("InPzMem")(1);
  // The instance is released on every way out, the early answers included.
  struct TReleaseInstance {
    void (*Free)(int32_t);
    ~TReleaseInstance() { Free(1); }
  } Release{H.ProcAs<void (*)(int32_t)>("FreePzMem")};
  std::vector<double> Params = ModelConstants(Folder);
  H.ProcAs<void (*)(double, int32_t, double*)>("ParCalc")(t, 1, Params.data());

  // Kinematics and forces, then the mass matrix.
  std::vector<double> M(size_t(N * N), 0.0), F(size_t(N), 0.0);
  std::vector<double*> Rows(size_t(N), nullptr);
  for (int32_t i = 0; i < N; ++i) Rows[size_t(i)] = &M[size_t(i * N)];
  auto AllCalc = H.ProcAs<void (*)(double*, double*, int32_t&, double, double)>("AllCalc");
  int32_t isubs = 1;
  H.UserVars.APredVector = ap.data();
  H.UserVars.MMatrixPtr = Rows.data();
  H.UserVars.KinemCalculation = H.UserVars.ForcesCalculation = 1;
  AllCalc(q.data(), v.data(), isubs, 0, 0);
  H.UserVars.KinemCalculation = H.UserVars.ForcesCalculation = 0;
  H.UserVars.MassMatrixCalculation = 1;
  if (isubs == 1) AllCalc(q.data(), v.data(), isubs, 0, 0);
  if (isubs != 1) {
    std::cerr << "vxtaskprobe: AllCalc answered error " << isubs << "\n";
    return 3;
  }
  const std::string& R = Request[0];
  using TPair = void (*)(double(&)[3], double(&)[3], double*, double*, int32_t, int32_t);
  if (R == "mass") {
    for (int32_t i = 0; i < N; ++i)
      for (int32_t j = 0; j <= i; ++j) Print(M[size_t(i * N + j)]);
  } else if (R == "forces") {
    if (!Has("EqCalc")) return CannotAnswer("forces");
    double* Fp = F.data();
    double** Mp = Rows.data();
    H.UserVars.ForcesCalculation = 1;
    H.ProcAs<void (*)(double**&, double*, double*, double*&, double**, int32_t)>("EqCalc")(
        Mp, q.data(), v.data(), Fp, nullptr, 1);
    for (double x : F) Print(x);
  } else if (R == "bodies") {
    // Per body from 0 until one is left unanswered: A (by rows), position,
    // velocity, angular velocity, acceleration, angular acceleration.
    using TVec = void (*)(double(&)[3], double*, double*, int32_t, int32_t);
    for (int32_t b = 0; b < ProbeBodies; ++b) {
      double A[3][3];
      for (auto& Row : A)
        for (double& x : Row) x = NAN;
      H.ProcAs<void (*)(double(&)[3][3], double*, double*, int32_t, int32_t)>("Ai0Calc")(
          A, q.data(), v.data(), b, 1);
      if (std::isnan(A[0][0])) break;
      for (auto& Row : A)
        for (double x : Row) Print(x);
      for (const char* Name : {"CoorCalc", "VelCalc", "VelaCalc", "AccCalc", "AccaCalc"}) {
        double V[3] = {0, 0, 0};
        H.ProcAs<TVec>(Name)(V, q.data(), v.data(), b, 1);
        for (double x : V) Print(x);
      }
    }
  } else if (R == "extforces") {
    for (int32_t k = 1; k <= ProbeBodies; ++k) {
      double A[3] = {NAN, NAN, NAN}, B[3] = {NAN, NAN, NAN};
      H.ProcAs<TPair>("ExtFrcCalc")(A, B, q.data(), v.data(), k, 1);
      if (std::isnan(A[0])) break;
      for (double x : A) Print(x);
      for (double x : B) Print(x);
    }
  } else if (R == "jointforces") {
    if (Request.size() < 2) return Usage();
    const int32_t j = std::atoi(Request[1].c_str());
    double A[3] = {NAN, NAN, NAN}, B[3] = {NAN, NAN, NAN};
    H.ProcAs<TPair>("SingleJointFrc")(A, B, q.data(), v.data(), j, 1);
    if (std::isnan(A[0])) return CannotAnswer("jointforces " + Request[1] + " (no such joint)");
    for (double x : A) Print(x);
    for (double x : B) Print(x);
  } else if (R == "constr") {
    if (Request.size() < 2) return Usage();
    if (!Has("ConstrCalc")) return CannotAnswer("constr (no ConstrCalc: a linear model)");
    const int32_t k = std::atoi(Request[1].c_str());
    // Filled with NaN: what the library leaves untouched is not its answer.
    std::vector<double> C(64, NAN);
    H.ProcAs<void (*)(double*, double*, double*, int32_t, int32_t)>("ConstrCalc")(
        C.data(), q.data(), v.data(), k, 1);
    size_t n = C.size();
    while (n > 0 && std::isnan(C[n - 1])) --n;
    if (n == 0) return CannotAnswer("constr " + Request[1] + " (no such constraint)");
    for (size_t i = 0; i < n; ++i) Print(C[i]);
  } else if (R == "linconstr") {
    if (!Has("LinConstr")) return CannotAnswer("linconstr (no LinConstr: a nonlinear model)");
    const int32_t Rows = DependentRows(Folder);
    if (Rows <= 0) return CannotAnswer("linconstr (integer.txt names no constraint rows)");
    const size_t Cols = Room;
    // The constant rows start as NaN: the library writes every entry of
    // them, so the last column it wrote tells how many coordinates the rows
    // span (the tree's and the cut joints').
    std::vector<double> G(size_t(Rows) * Cols, NAN), Gq(size_t(Rows) * Cols, 0.0);
    std::vector<double*> GRows, GqRows;
    for (int32_t r = 0; r < Rows; ++r) {
      GRows.push_back(&G[size_t(r) * Cols]);
      GqRows.push_back(&Gq[size_t(r) * Cols]);
    }
    H.ProcAs<void (*)(void*, void*, void*, void*, int32_t)>("LinConstr")(q.data(), GRows.data(),
                                                                         GqRows.data(), nullptr, 1);
    int32_t Columns = N;
    if (!HaveQ) {
      Columns = 0;
      for (int32_t r = 0; r < Rows; ++r)
        for (size_t c = 0; c < Cols; ++c)
          if (!std::isnan(G[size_t(r) * Cols + c])) Columns = std::max(Columns, int32_t(c) + 1);
    }
    for (double& x : G)
      if (std::isnan(x)) x = 0.0;
    for (const std::vector<double>* P : {&G, &Gq})
      for (int32_t r = 0; r < Rows; ++r)
        for (int32_t c = 0; c < Columns; ++c) Print((*P)[size_t(r) * Cols + size_t(c)]);
  } else {
    return Usage();
  }
  return 0;
}
