// Plug-in functionals loaded from real libraries built with the tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>

#include "analysis/statistics/Functionals.h"
#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "modellib/CommonData.h"
#include "platform/DynLib.h"
#include "sim/variables/CustomVariable.h"

namespace fs = std::filesystem;

namespace {

uint32_t MxcsrFunctionals() {
  uint32_t C = 0;
  __asm__ volatile("stmxcsr %0" : "=m"(C) : : "memory");
  return C & ~uint32_t(0x3F);
}

// A plugins folder: library A (Max, Mean, Calls), library B (max, Median,
// Throws, RoundsDown), a library without exports and a text file x.so.
class FunctionalsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(LoadStringTableFrom(fs::path(VX_SOURCE_ROOT) / "lang" / "vx.rsc"));
    Folder = fs::temp_directory_path() / ("vx_plugins_" + std::to_string(getpid()));
    fs::create_directories(Folder);
    const fs::path Built(VX_TEST_PLUGIN_DIR);
    fs::copy_file(Built / "plugin_a.so", Folder / "a.so", fs::copy_options::overwrite_existing);
    fs::copy_file(Built / "plugin_b.so", Folder / "b.so", fs::copy_options::overwrite_existing);
    fs::copy_file(Built / "plugin_empty.so", Folder / "c_empty.so",
                  fs::copy_options::overwrite_existing);
    std::ofstream(Folder / "x.so") << "not a library\n";
    std::ofstream(Folder / "readme.txt") << "text\n";
  }
  static void TearDownTestSuite() { fs::remove_all(Folder); }
  void SetUp() override {
    BatchMode = 1;
    MessageLog->clear();
  }
  void TearDown() override { BatchMode = 0; }

  // Log lines that contain Part.
  static size_t LogLinesWith(const std::string& Part) {
    return size_t(std::count_if(MessageLog->begin(), MessageLog->end(), [&](const std::string& L) {
      return L.find(Part) != std::string::npos;
    }));
  }
  // The global list, loaded once (by whichever test comes first).
  static TFunctionalList& Loaded() {
    if (FunctionalList().Count() == 0) FunctionalList().LoadFromFolder(Folder.string());
    return FunctionalList();
  }
  static inline fs::path Folder;
};

TEST_F(FunctionalsTest, LoadingRegistersEachNameOnceInFileOrder) {
  TFunctionalList L;
  L.LoadFromFolder(Folder.string());
  std::vector<std::string> Names;
  for (int32_t i = 0; i < L.Count(); ++i) Names.push_back(L.Names(i));
  EXPECT_EQ(Names,
            (std::vector<std::string>{"Calls", "Max", "Mean", "Median", "RoundsDown", "Throws"}));
  // max of library B is taken by Max of library A: one box, naming A.
  EXPECT_EQ(LogLinesWith(FormatText(LoadString(66), {"max", (Folder / "a.so").string()})), 1u);
  // The text file is skipped with the loader's reason; the library without
  // exports is not kept.
  EXPECT_EQ(LogLinesWith("x.so"), 1u);
  EXPECT_EQ(LogLinesWith("c_empty.so"), 0u);
  EXPECT_EQ(L.ModuleCount(), 2u);
  EXPECT_EQ(L.DllNames(L.IndexOf("median")), (Folder / "b.so").string());
  EXPECT_EQ(L.IndexOf("MEAN"), 2);
  EXPECT_EQ(L.IndexOf("Mean "), -1);
  EXPECT_NE(L.Procs(1), nullptr);
  // Add: a taken name gives -1 and keeps the first; a long name is cut.
  EXPECT_EQ(L.Add("CALLS", L.Procs(1), "elsewhere.so"), -1);
  EXPECT_EQ(L.DllNames(0), (Folder / "a.so").string());
  const std::string Long(300, 'F');
  const int32_t i = L.Add(Long, L.Procs(1), "p.so");
  EXPECT_EQ(i, 6);
  EXPECT_EQ(L.Names(i), std::string(255, 'F'));
  // A missing folder and a missing file change nothing.
  L.LoadFromFolder((Folder / "none").string());
  L.LoadPlugin((Folder / "none.so").string());
  EXPECT_EQ(L.Count(), 7);
  EXPECT_EQ(L.ModuleCount(), 2u);
}

// A plug-in built from C++ exports its C++ routines and the standard
// library's template code under mangled names: only its plain C routine is
// a functional.
TEST_F(FunctionalsTest, OnlyPlainCRoutinesBecomeFunctionals) {
  const std::string Path = (fs::path(VX_TEST_PLUGIN_DIR) / "cpp" / "plugin_cpp.so").string();
  const std::vector<std::string> Exported = ListLibraryProcs(Path);
  ASSERT_TRUE(std::any_of(Exported.begin(), Exported.end(),
                          [](const std::string& N) { return N.starts_with("_ZNSt6vector"); }));
  TFunctionalList L;
  L.LoadPlugin(Path);
  ASSERT_EQ(L.Count(), 1);
  EXPECT_EQ(L.Names(0), "Spread");
  EXPECT_EQ(L.ModuleCount(), 1u);
  double R = 0;
  uint8_t Status = 0;
  L.Procs(0)(nullptr, std::vector<double>{3, -1, 4}.data(), 3, &R, &Status);
  EXPECT_EQ(R, 5);
  EXPECT_EQ(Status, 1);
}

TEST_F(FunctionalsTest, CallFunctionalGivesThePluginsValues) {
  Loaded();
  std::vector<std::string> Names;
  GetFunctionalNames(Names);
  EXPECT_EQ(Names.size(), 6u);
  std::unique_ptr<std::vector<std::string>> Made;
  GetFunctionalNames(Made);
  ASSERT_TRUE(Made);
  EXPECT_EQ(*Made, Names);

  std::mt19937 G(4);
  std::uniform_real_distribution<float> U(-10, 10);
  std::vector<float> X(101), Y(101);
  for (size_t i = 0; i < X.size(); ++i) {
    X[i] = float(i) * 0.1f;
    Y[i] = U(G);
  }
  double Mx = Y[0], Sum = 0;
  for (float y : Y) {
    Mx = std::max(Mx, double(y));
    Sum += y;
  }
  std::vector<float> Sorted = Y;
  std::sort(Sorted.begin(), Sorted.end());
  struct Case {
    const char* Name;
    double Expected;
  };
  for (const Case& C : {Case{"max", Mx}, Case{"Mean", Sum / 101}, Case{"MEDIAN", Sorted[50]}}) {
    uint8_t Status = 0;
    EXPECT_NEAR(CallFunctional(C.Name, X, Y, &Status), C.Expected, 1e-12) << C.Name;
    EXPECT_EQ(Status, 1) << C.Name;
  }
  // The plug-in's own failure: status 0.
  uint8_t Status = 9;
  EXPECT_EQ(CallFunctional("Median", {1, 2}, {1, 2}, &Status), 0.0);
  EXPECT_EQ(Status, 0);

  // No call: empty X, unequal lengths, unknown or empty name; the status
  // byte keeps its value.
  Status = 0;
  const double Before = CallFunctional("Calls", {0}, {0}, &Status);
  for (auto [Name, AX, AY] : {std::tuple{"Max", std::vector<float>{}, std::vector<float>{}},
                              std::tuple{"Max", std::vector<float>{1, 2}, std::vector<float>{1}},
                              std::tuple{"Minimum", std::vector<float>{1}, std::vector<float>{1}},
                              std::tuple{"", std::vector<float>{1}, std::vector<float>{1}}}) {
    Status = 7;
    EXPECT_EQ(CallFunctional(Name, AX, AY, &Status), 0.0);
    EXPECT_EQ(Status, 7);
  }
  EXPECT_EQ(CallFunctional("Calls", {0}, {0}, &Status), Before);

  // On a variable's values.
  TCustomVariable V;
  V.X = X;
  V.Y = Y;
  Status = 0;
  EXPECT_NEAR(CallFunctionalOnVariable("Max", &V, &Status), Mx, 1e-12);
  EXPECT_EQ(Status, 1);
  TCustomVariable Empty;
  Status = 7;
  EXPECT_EQ(CallFunctionalOnVariable("Max", &Empty, &Status), 0.0);
  EXPECT_EQ(CallFunctionalOnVariable("Max", nullptr, &Status), 0.0);
  EXPECT_EQ(Status, 7);
}

TEST_F(FunctionalsTest, APluginThatThrowsOrChangesTheSettingsIsContained) {
  Loaded();
  const uint32_t Csr = MxcsrFunctionals();
  uint8_t Status = 1;
  EXPECT_EQ(CallFunctional("Throws", {1}, {1}, &Status), 0.0);
  EXPECT_EQ(Status, 0);
  EXPECT_EQ(LogLinesWith("plug-in failure"), 1u);
  EXPECT_EQ(MxcsrFunctionals(), Csr);
  Status = 0;
  EXPECT_EQ(CallFunctional("RoundsDown", {1}, {2.5f}, &Status), 2.5);
  EXPECT_EQ(Status, 1);
  EXPECT_EQ(MxcsrFunctionals(), Csr);
  EXPECT_EQ(LogLinesWith("RoundsDown"), 1u);
  // Rounding to nearest still holds: 1/3 rounds up in its last bit.
  volatile double One = 1.0, Three = 3.0;
  EXPECT_EQ(One / Three, 1.0 / 3.0);
}

TEST_F(FunctionalsTest, ServiceSlotCallsTheFunctional) {
  Loaded();
  InstallFunctionalServices();
  auto Service = reinterpret_cast<TFunctionalServiceCallbackProc>(
      CommonData.Slots[slotFunctionalServiceCallback]);
  ASSERT_EQ(Service, &FunctionalServiceCallback);
  const float X[] = {0, 1, 2, 3}, Y[] = {4, -1, 7.5f, 2};
  struct Case {
    const char* Name;
    integer N;
    double Result;
    integer Status;
  };
  for (const Case& C : {Case{"MAX", 4, 7.5, 1}, Case{"Mean", 4, 3.125, 1}, Case{"Mean", 0, 0, 0},
                        Case{"Mean", -3, 0, 0}, Case{"Unknown", 4, 0, 0}, Case{"Median", 2, 0, 0},
                        Case{"Throws", 4, 0, 0}}) {
    real_ R = 99;
    integer S = 99;
    Service(C.Name, X, Y, C.N, &R, &S);
    EXPECT_EQ(R, C.Result) << C.Name << " " << C.N;
    EXPECT_EQ(S, C.Status) << C.Name << " " << C.N;
  }
}

TEST_F(FunctionalsTest, ShippedPluginComputesItsFunctionals) {
  TFunctionalList L;
  L.LoadFromFolder(VX_INSTALLED_PLUGIN_DIR);
  std::vector<std::string> Names;
  for (int32_t i = 0; i < L.Count(); ++i) Names.push_back(L.Names(i));
  EXPECT_EQ(Names, (std::vector<std::string>{"IntegralMean", "Max", "Mean", "Min", "RMS", "Range",
                                             "StdDev"}));
  EXPECT_TRUE(MessageLog->empty());
  // A whole number of periods of 3 + 2 sin: mean 3, RMS sqrt(9 + 2), range 4.
  const int32_t N = 400;
  std::vector<double> X(N), Y(N);
  for (int32_t i = 0; i < N; ++i) {
    X[size_t(i)] = i * 0.01;
    Y[size_t(i)] = 3 + 2 * std::sin(2 * 3.14159265358979323846 * i / 100);
  }
  struct Case {
    const char* Name;
    double Expected, Tol;
  };
  for (const Case& C :
       {Case{"Mean", 3, 1e-12}, Case{"RMS", std::sqrt(11.0), 1e-12}, Case{"Range", 4, 1e-12},
        Case{"Max", 5, 1e-12}, Case{"Min", 1, 1e-12},
        Case{"StdDev", std::sqrt(2.0 * N / (N - 1)), 1e-12}, Case{"IntegralMean", 3, 2e-3}}) {
    double R = 0;
    uint8_t S = 0;
    L.Procs(L.IndexOf(C.Name))(X.data(), Y.data(), N, &R, &S);
    EXPECT_NEAR(R, C.Expected, C.Tol) << C.Name;
    EXPECT_EQ(S, 1) << C.Name;
  }
  double R = 0;
  uint8_t S = 0;
  L.Procs(L.IndexOf("StdDev"))(X.data(), Y.data(), 1, &R, &S);
  EXPECT_EQ(S, 0);
}

}  // namespace
