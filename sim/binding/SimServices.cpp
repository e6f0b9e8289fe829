#include "sim/binding/SimServices.h"

#include <array>
#include <cstring>
#include <string>
#include <type_traits>

#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "foundation/Rotations.h"
#include "modellib/CommonData.h"
#include "sim/binding/ComboFriction.h"
#include "sim/binding/ContactElements.h"
#include "sim/binding/ElementServices.h"
#include "sim/binding/ForceElements.h"
#include "sim/binding/GearElements.h"
#include "sim/binding/LinearForceElements.h"
#include "sim/errors/ErrorCodes.h"

namespace {

std::array<const char*, CommonDataSlotCount> ServiceNames{};
std::array<TServiceProc, CommonDataSlotCount> StubProcs{};
std::array<bool, CommonDataSlotCount> StubLogged{};

// The run code is set before the early return, so repeated calls still stop the run although only
// the first one is logged.
void NotAvailable(int32_t Slot) {
  SetRunCode(RunCodes::StoppedByModel);
  if (StubLogged[size_t(Slot)]) return;
  StubLogged[size_t(Slot)] = true;
  const char* Name = ServiceNames[size_t(Slot)] ? ServiceNames[size_t(Slot)] : "";
  AddLogLine(FormatText(LoadString(90063), {Name, std::to_string(Slot)}));
}

// The stand-in of a service: its signature, the neutral answer.
template <int32_t Slot, class Fn>
struct TStub;
// Splits the procedure type into result and arguments. Because Slot is a template parameter, each
// slot gets its own Call, which knows its number although the library passes none.
template <int32_t Slot, class R, class... A>
struct TStub<Slot, R (*)(A...)> {
  static R Call(A...) {
    NotAvailable(Slot);
    if constexpr (!std::is_void_v<R>) return R{};
  }
};

// Text services answer an empty text in the caller's buffer.
void EmptyText(char* Buffer, integer Length) {
  if (Buffer != nullptr && Length > 0) Buffer[0] = '\0';
}
extern "C" integer StubGetJointNameByIndex(integer, integer, char* Buffer, integer Length) {
  NotAvailable(slotGetJointNameByIndex);
  EmptyText(Buffer, Length);
  return 0;
}
extern "C" integer StubGetBodyNameByIndex(integer, integer, char* Buffer, integer Length) {
  NotAvailable(slotGetBodyNameByIndex);
  EmptyText(Buffer, Length);
  return 0;
}
extern "C" integer StubGetModelFolder(char* Buffer, integer Length) {
  NotAvailable(slotGetModelFolder);
  EmptyText(Buffer, Length);
  return 0;
}
extern "C" integer StubGetSubsystemPath(integer, char* Buffer, integer Length) {
  NotAvailable(slotGetSubsystemPath);
  EmptyText(Buffer, Length);
  return 0;
}

// The two reserved services: slot 73 answers 0, slot 74 does nothing.
extern "C" integer ReservedService73() { return 0; }
extern "C" void ReservedService74() {}

bool IsVectorServiceSlot(int32_t Slot) {
  return Slot >= slotServiceScaleVector && Slot <= slotMatrixProductAtBt;
}

// The table stores one common pointer type; a caller has to cast an entry back to its real
// signature before calling it.
template <class F>
TServiceProc AsSlot(F Proc) {
  return reinterpret_cast<TServiceProc>(Proc);
}

}  // namespace

void InstallSimulationServices() {
#define VX_SERVICE_NAME(name, slot, result, args) ServiceNames[slot] = #name;
  VX_SERVICES(VX_SERVICE_NAME)
#undef VX_SERVICE_NAME
  ServiceNames[slotGetFileFunctionValue] = "GetFileFunctionValue";
#define VX_SERVICE_STUB(name, slot, result, args) \
  StubProcs[slot] = AsSlot(static_cast<T##name##Proc>(&TStub<slot, T##name##Proc>::Call));
  VX_SERVICES(VX_SERVICE_STUB)
#undef VX_SERVICE_STUB
  StubProcs[slotGetJointNameByIndex] =
      AsSlot(static_cast<TGetJointNameByIndexProc>(&StubGetJointNameByIndex));
  StubProcs[slotGetBodyNameByIndex] =
      AsSlot(static_cast<TGetBodyNameByIndexProc>(&StubGetBodyNameByIndex));
  StubProcs[slotGetModelFolder] = AsSlot(static_cast<TGetModelFolderProc>(&StubGetModelFolder));
  StubProcs[slotGetSubsystemPath] =
      AsSlot(static_cast<TGetSubsystemPathProc>(&StubGetSubsystemPath));
  StubProcs[slotReservedService74] = nullptr;  // a real service, below

  // The units run before the fill loop because the loop takes any non-null entry as installed.
  InstallVectorServices();
  InstallElementServices();
  InstallForceElements();
  InstallLinearForceElements();
  InstallComboFriction();
  InstallGearing();
  InstallContactElements();
  for (int32_t Slot = 0; Slot < CommonDataSlotCount; ++Slot) {
    if (Slot == slotEmpty27 || Slot == slotEmpty72 || IsVectorServiceSlot(Slot)) continue;
    TServiceProc& Entry = CommonData.Slots[size_t(Slot)];
    if (Entry != nullptr) continue;  // installed by its own unit
    if (Slot == slotReserved73)
      Entry = AsSlot(&ReservedService73);
    else if (Slot == slotReservedService74)
      Entry = AsSlot(&ReservedService74);
    else
      Entry = StubProcs[size_t(Slot)];
  }
}

bool IsServiceStub(int32_t Slot) {
  if (Slot < 0 || Slot >= CommonDataSlotCount) return false;
  const TServiceProc P = CommonData.Slots[size_t(Slot)];
  return P != nullptr && P == StubProcs[size_t(Slot)];
}

// The flags outlive a run, so without this call a service reported once stays silent in later
// runs.
void ResetServiceStubLog() { StubLogged.fill(false); }
