// The services table as a library finds it after start-up.
#include <cstring>

#include "foundation/LangTable.h"
#include "modellib/CommonData.h"
#include "sim/binding/tests/BindingTestSupport.h"

namespace {

// Checks the table of service routines by calling them as a library would: each slot holds an
// untyped routine pointer that is cast to its service's signature before the call. Results come
// back as return values and through the shared RunCode and MessageLog. The fixture resets the stub
// log after the base set-up, so a message logged once in one test does not count in the next. The
// table is global as well, so a test that replaces a slot must put it back.
class ServicesTableTest : public BindingTest {
 protected:
  void SetUp() override {
    BindingTest::SetUp();
    ResetServiceStubLog();
  }
};

TEST_F(ServicesTableTest, EverySlotButTheTwoEmptyOnesHoldsARoutine) {
  for (int32_t Slot = 0; Slot < CommonDataSlotCount; ++Slot) {
    const bool Empty = Slot == 27 || Slot == 72;
    // Compared with Empty rather than tested for null, so a routine turning up in slot 27 or 72
    // fails too.
    EXPECT_EQ(CommonData.Slots[size_t(Slot)] == nullptr, Empty) << Slot;
  }
  // The vector services are the foundation's; the two reserved slots are real.
  for (int32_t Slot = 29; Slot <= 41; ++Slot) EXPECT_FALSE(IsServiceStub(Slot)) << Slot;
  EXPECT_FALSE(IsServiceStub(73));
  EXPECT_FALSE(IsServiceStub(74));
  EXPECT_EQ(reinterpret_cast<integer (*)()>(CommonData.Slots[73])(), 0);
  // Neither reserved slot may leave a trace; a stub would have set run code 1000 and logged its
  // name.
  reinterpret_cast<void (*)()>(CommonData.Slots[74])();
  EXPECT_EQ(RunCode, 0);
  EXPECT_TRUE(MessageLog->empty());
  // The vector services compute.
  const double a[3] = {1, 2, 3}, b[3] = {4, 5, 6};
  // 1*4 + 2*5 + 3*6 = 32, exact in doubles.
  EXPECT_EQ(reinterpret_cast<TServiceDotProc>(CommonData.Slots[slotServiceDot])(a, b), 32.0);
}

TEST_F(ServicesTableTest, AServiceNotYetAvailableAnswersNeutrallyAndStopsTheRun) {
  ASSERT_TRUE(IsServiceStub(slotIsLinearlyStable));
  auto Stub = reinterpret_cast<TIsLinearlyStableProc>(CommonData.Slots[slotIsLinearlyStable]);
  double MaxRe = 0;
  EXPECT_EQ(Stub(&MaxRe), 0);
  EXPECT_EQ(RunCode, 1000);
  // An ASSERT, because front() on an empty log is undefined.
  ASSERT_EQ(MessageLog->size(), 1u);
  EXPECT_NE(MessageLog->front().find("IsLinearlyStable"), std::string::npos);
  Stub(&MaxRe);  // logged once
  EXPECT_EQ(MessageLog->size(), 1u);
}

TEST_F(ServicesTableTest, TheServicesOfTheBindingAreInstalled) {
  for (int32_t Slot : {0, 1, 7, 14, 15, 22, 25, 26, 28, 46, 51, 55, 58, 63, 65, 71, 75, 76, 77, 78})
    EXPECT_FALSE(IsServiceStub(Slot)) << Slot;
  // Without an open model every subsystem number is bad.
  EXPECT_EQ(reinterpret_cast<TGetNBodiesProc>(CommonData.Slots[slotGetNBodies])(1), 0);
  EXPECT_EQ(RunCode, 1000);
  // Filled beforehand, so the empty string below proves that the routine wrote to the buffer.
  char Buffer[8] = "xyz";
  reinterpret_cast<TGetBodyNameByIndexProc>(CommonData.Slots[slotGetBodyNameByIndex])(1, 1, Buffer,
                                                                                      8);
  EXPECT_STREQ(Buffer, "");
  EXPECT_EQ(reinterpret_cast<TGetSubsystemParamsProc>(CommonData.Slots[slotGetSubsystemParams])(1),
            nullptr);
}

// 17 cannot be mistaken for the 0 that the binding's own routine returns without a model.
extern "C" integer OwnGetNBodies(integer) { return 17; }

TEST_F(ServicesTableTest, AServiceInstalledByItsUnitIsKept) {
  TServiceProc Saved = CommonData.Slots[slotGetNBodies];
  CommonData.Slots[slotGetNBodies] = reinterpret_cast<TServiceProc>(&OwnGetNBodies);
  InstallSimulationServices();
  EXPECT_EQ(reinterpret_cast<TGetNBodiesProc>(CommonData.Slots[slotGetNBodies])(1), 17);
  EXPECT_FALSE(IsServiceStub(slotGetNBodies));
  // Reached even when a check above fails, since those are EXPECTs and do not leave the test.
  CommonData.Slots[slotGetNBodies] = Saved;
}

}  // namespace

namespace {

// Names on a model without a library: a body called NoBody in any case
// reads back empty, the subsystem frame is Base0.
TEST_F(ServicesTableTest, BodyNamesOfAModel) {
  const std::filesystem::path F = Temp.Path / "names";
  std::filesystem::create_directories(F);
  WriteModel(F, "type=mbs; autogravity=false;",
             "with body1; name=\"NoBody\"; m=1; ixx=1; iyy=1; izz=1;\n"
             "with body2; name=\"arm\"; m=1; ixx=1; iyy=1; izz=1;\n"
             "with joint1; name=\"j1\"; type=rotat; bd1=\"Base0\"; bd2=\"NoBody\";\n"
             "with jnt1dof; e1y=1; e2y=1;\n"
             "with joint2; name=\"j2\"; type=rotat; bd1=\"NoBody\"; bd2=\"arm\";\n"
             "with jnt1dof; e1y=1; e2y=1;\n");
  ASSERT_TRUE(MainObject.OpenModelFolder(F));
  auto Name = reinterpret_cast<TGetBodyNameByIndexProc>(CommonData.Slots[slotGetBodyNameByIndex]);
  char B[16] = "x";
  Name(1, 1, B, 16);
  EXPECT_STREQ(B, "");
  Name(2, 1, B, 16);
  EXPECT_STREQ(B, "arm");
  Name(0, 1, B, 16);
  EXPECT_STREQ(B, "Base0");
  // An empty name is a valid answer here, unlike a bad subsystem number, which sets 1000.
  EXPECT_EQ(RunCode, 0);
}

}  // namespace
