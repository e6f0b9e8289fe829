// Frame unit DGetVars of a model library in C++: one procedure variable per
// named slot of the simulator's services table, and InitProcedures, which
// fills them.
#ifndef __DGETVARS_HPP__
#define __DGETVARS_HPP__

#include "NoxDll.hpp"

#pragma GCC visibility push(hidden)

#define VX_SERVICE_VAR(name, slot, result, args) inline T##name##Proc name = nullptr;
VX_SERVICES(VX_SERVICE_VAR)
#undef VX_SERVICE_VAR

// Copies all 80 slots of the simulator's table (CommonDataSource) into
// ServicesTable and every named slot into its procedure variable; slots 27,
// 72 and 73 have no variable. A slot that the simulator left empty gives
// VXEmptyProc, never null. Points CommonData at the call-state record.
// Called once, as the last statement of DllInitData.
inline void InitProcedures() {
  if (CommonDataSource != nullptr)
    ServicesTable = *CommonDataSource;
  else
    ServicesTable = CommonDataRec{};
  CommonData = UserVars;
#define VX_SERVICE_COPY(name, slot, result, args) \
  name = reinterpret_cast<T##name##Proc>(         \
      ServicesTable.Slots[slot] != nullptr ? ServicesTable.Slots[slot] : VXEmptyProc);
  VX_SERVICES(VX_SERVICE_COPY)
#undef VX_SERVICE_COPY
}

#pragma GCC visibility pop

#endif  // __DGETVARS_HPP__
