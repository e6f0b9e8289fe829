// The dispatchers: the library's entry when it is bound, the subsystem's own
// answer when it is not.
#include <array>
#include <cstring>

#include "sim/binding/Dispatch.h"
#include "sim/binding/tests/BindingTestSupport.h"

namespace fs = std::filesystem;

namespace {

// The dispatchers take no object to call on, so a test steers them through the opened model and
// through global hooks and flags that it sets first.
class DispatchTest : public BindingTest {
 protected:
  void TearDown() override {
    // Both hooks are globals. Left set, a test's lambda would still answer in the tests that run
    // after it in the same process.
    JointNumberOffset = nullptr;
    BuiltInJointPoint = nullptr;
    BindingTest::TearDown();
  }
  void Open(const char* Variant) {
    const fs::path Folder = Temp.Path / "m";
    WriteModel(Folder, "generation=composite;");
    // The library has to be in the folder before the model is opened. An empty Variant puts none
    // there, which gives the unbound case.
    if (*Variant != '\0') PutLibrary(Folder, Variant);
    ASSERT_TRUE(MainObject.OpenModelFolder(Folder));
  }
};

TEST_F(DispatchTest, WithoutALibraryTheSubsystemAnswers) {
  int32_t BuiltInCalls = 0;
  bool StoredSeen = false;
  SimHooks.BuiltInAllCalc = [&](TSimSubsystem*, bool Stored, double*, double*, int32_t&, double,
                                double) {
    ++BuiltInCalls;
    StoredSeen = Stored;
  };
  Open("");
  double x[3] = {0, 0, 0}, v[3] = {0, 0, 0};
  int32_t isubs = 1;
  // CallAllCalc has no parameter for this flag. The hook gets it as Stored, so it is raised for
  // this one call only.
  StoredStateFlag = true;
  CallAllCalc(x, v, isubs, 0.5, 0.25);
  StoredStateFlag = false;
  EXPECT_EQ(BuiltInCalls, 1);
  EXPECT_TRUE(StoredSeen);

  EXPECT_EQ(CallCalcBiFrc(5, 1, 1.0, 2.0, 3.0), 0.0);
  // Starting from 7 shows that the zeros are written by the call and not left over.
  std::array<double, 3> F{7, 7, 7}, M{7, 7, 7};
  CallSingleJointFrc(F.data(), M.data(), x, v, 1, 1);
  EXPECT_EQ(F, (std::array<double, 3>{0, 0, 0}));
  EXPECT_EQ(M, (std::array<double, 3>{0, 0, 0}));

  // The pure dispatchers and the empty built-in answers leave outputs alone.
  std::array<double, 9> A;
  A.fill(9);
  CallAi0Calc(A.data(), x, v, 1, 1);
  EXPECT_EQ(A[0], 9);
  // One array serves all six calls, so a write by any of them shows in the single check after the
  // last.
  std::array<double, 3> Out{9, 9, 9};
  CallCoorCalc(Out.data(), x, nullptr, 1, 1);
  CallVelCalc(Out.data(), x, v, 1, 1);
  CallVelaCalc(Out.data(), x, v, 1, 1);
  CallAccCalc(Out.data(), x, v, 1, 1);
  CallAccaCalc(Out.data(), x, v, 1, 1);
  CallJointPtCalc(Out.data(), x, nullptr, 1, 1);
  EXPECT_EQ(Out, (std::array<double, 3>{9, 9, 9}));
  int32_t What = 42;
  CallUserCalc(x, v, nullptr, 1, 1, What);
  EXPECT_EQ(What, 42);
}

TEST_F(DispatchTest, TheLibraryCountsJointsWithTheirOffset) {
  Open("tl_v30");
  JointNumberOffset = [](int32_t, int32_t) { return 3; };
  double x[3] = {0, 0, 0}, v[3] = {0, 0, 0};
  std::array<double, 3> F{}, M{};
  CallSingleJointFrc(F.data(), M.data(), x, v, 1, 1);
  EXPECT_EQ(F[0], 4.0);  // joint 1 with offset 3
  EXPECT_EQ(F[1], 1.0);  // isubs
  EXPECT_EQ(M[0], -1.0);

  // Rod and fict joints take their point from the joint, not the library.
  BuiltInJointPoint = [](int32_t, int32_t j, double* r) {
    // Returning false passes the question on: joint 1 still gets the library's 1 + 3 = 4, while
    // joint 2 gets -5 from here.
    if (j != 2) return false;
    r[0] = -5;
    return true;
  };
  std::array<double, 3> R{};
  CallJointPtCalc(R.data(), x, nullptr, 1, 1);
  EXPECT_EQ(R[0], 4.0);
  CallJointPtCalc(R.data(), x, nullptr, 1, 2);
  EXPECT_EQ(R[0], -5.0);

  EXPECT_EQ(CallCalcBiFrc(5, 1, 0, 0, 0), 51.0);
  int32_t isubs = 1;
  // The check compares the whole list, so events logged by the calls above must go first.
  LibEvents.clear();
  CallAllCalc(x, v, isubs, 0, 0);
  EXPECT_EQ(LibEvents, (std::vector<TLibEvent>{{"AllCalc", 1, 0}}));
}

TEST_F(DispatchTest, UserConCalcWorksOnACopyOfTheRecord) {
  Open("tl_v30");
  // The 42 in the first level must come back as the last field of the logged event.
  double Level1[1] = {42}, Level2[1] = {0}, Level3[1] = {0};
  TUserConRecord Rec{{Level1, Level2, Level3}};
  const TUserConRecord Before = Rec;
  double x[1] = {0}, v[1] = {0};
  LibEvents.clear();
  CallUserConCalc(x, v, nullptr, Rec, 1, 0, 0, 1);
  EXPECT_EQ(LibEvents, (std::vector<TLibEvent>{{"UserConCalc", 1, 42}}));
  // This compares the bytes of the record itself.
  EXPECT_EQ(std::memcmp(&Rec, &Before, sizeof(Rec)), 0);
}

}  // namespace

namespace {

TEST_F(DispatchTest, ConstraintGeometryWithoutALibraryIsTheSubsystemsOwn) {
  // Starting at 0, it becomes 2 only if the hook runs and receives the last argument of
  // CallConstrCalc as k.
  int32_t AskedFor = 0;
  SimHooks.JointConstraintGeometry = [&](TSimSubsystem*, int32_t k, double* c) {
    AskedFor = k;
    c[0] = 1.5;
  };
  Open("");
  double c[24] = {};
  CallConstrCalc(c, nullptr, nullptr, 1, 2);
  EXPECT_EQ(AskedFor, 2);
  EXPECT_EQ(c[0], 1.5);
}

}  // namespace
