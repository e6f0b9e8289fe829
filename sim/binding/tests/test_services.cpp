// The services table as a library finds it after start-up.
#include <cstring>

#include "foundation/LangTable.h"
#include "modellib/CommonData.h"
#include "sim/binding/tests/BindingTestSupport.h"

namespace {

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
    EXPECT_EQ(CommonData.Slots[size_t(Slot)] == nullptr, Empty) << Slot;
  }
  // The vector services are the foundation's; the two reserved slots are real.
  for (int32_t Slot = 29; Slot <= 41; ++Slot) EXPECT_FALSE(IsServiceStub(Slot)) << Slot;
  EXPECT_FALSE(IsServiceStub(73));
  EXPECT_FALSE(IsServiceStub(74));
  EXPECT_EQ(reinterpret_cast<integer (*)()>(CommonData.Slots[73])(), 0);
  reinterpret_cast<void (*)()>(CommonData.Slots[74])();
  EXPECT_EQ(RunCode, 0);
  EXPECT_TRUE(MessageLog->empty());
  // The vector services compute.
  const double a[3] = {1, 2, 3}, b[3] = {4, 5, 6};
  EXPECT_EQ(reinterpret_cast<TServiceDotProc>(CommonData.Slots[slotServiceDot])(a, b), 32.0);
}

TEST_F(ServicesTableTest, AServiceNotYetAvailableAnswersNeutrallyAndStopsTheRun) {
  ASSERT_TRUE(IsServiceStub(slotGetCoord));
  auto GetCoord = reinterpret_cast<TGetCoordProc>(CommonData.Slots[slotGetCoord]);
  EXPECT_EQ(GetCoord(1, 1, 0), 0.0);
  EXPECT_EQ(RunCode, 1000);
  ASSERT_EQ(MessageLog->size(), 1u);
  EXPECT_NE(MessageLog->front().find("GetCoord"), std::string::npos);
  GetCoord(1, 1, 0);  // logged once
  EXPECT_EQ(MessageLog->size(), 1u);

  // Texts come back empty in the caller's buffer.
  char Buffer[8] = "xyz";
  EXPECT_EQ(reinterpret_cast<TGetModelFolderProc>(CommonData.Slots[slotGetModelFolder])(Buffer, 8),
            0);
  EXPECT_STREQ(Buffer, "");
  std::strcpy(Buffer, "xyz");
  reinterpret_cast<TGetBodyNameByIndexProc>(CommonData.Slots[slotGetBodyNameByIndex])(1, 1, Buffer,
                                                                                      8);
  EXPECT_STREQ(Buffer, "");
  EXPECT_EQ(reinterpret_cast<TGetSubsystemParamsProc>(CommonData.Slots[slotGetSubsystemParams])(1),
            nullptr);
  double Value = 5;
  reinterpret_cast<TGetJFrcProc>(CommonData.Slots[slotGetJFrc])(1, 1, Value);
  EXPECT_EQ(Value, 5.0);
}

extern "C" integer OwnGetNBodies(integer) { return 17; }

TEST_F(ServicesTableTest, AServiceInstalledByItsUnitIsKept) {
  TServiceProc Saved = CommonData.Slots[slotGetNBodies];
  CommonData.Slots[slotGetNBodies] = reinterpret_cast<TServiceProc>(&OwnGetNBodies);
  InstallSimulationServices();
  EXPECT_EQ(reinterpret_cast<TGetNBodiesProc>(CommonData.Slots[slotGetNBodies])(1), 17);
  EXPECT_FALSE(IsServiceStub(slotGetNBodies));
  CommonData.Slots[slotGetNBodies] = Saved;
}

}  // namespace
