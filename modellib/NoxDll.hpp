// Frame unit NoxDll of a model library in C++: the constants of the
// generated sources, the library's copies of the init record, the
// call-state record, and the guard helpers of the exported routines.
//
// The pass flags and the two addresses that the generated routines read as
// CommonData->KinemCalculation, ->MMatrixPtr, ... are fields of the
// call-state record (UserVarsRec) that the simulator writes before every
// call, so CommonData designates that record. The services table is kept as
// CommonDataSource (the simulator's table, as handed over) and ServicesTable
// (the library's copy of all 80 slots).
#ifndef __NOXDLL_HPP__
#define __NOXDLL_HPP__

#include "NoxSt.hpp"

#pragma GCC visibility push(hidden)

enum : integer {
  NSubsMax = 4096,  // bound of the instance table _PzArr
  NOTHING = 0,
  CALCMASSMATRIX_MESSAGE = 200,
  EQN_CALC = 10,
  optTest = 0,
  optPreEstimation = 1,
  optEstimation = 2,
};

// A routine that does nothing and answers 0 (integer, address and real
// results alike): stands in for every procedure address that the simulator
// leaves empty, so no procedure variable of the library is ever null.
extern "C" __attribute__((naked, noinline)) inline void VXEmptyProc() {
  __asm__ volatile(
      "xorl %eax, %eax\n\t"
      "pxor %xmm0, %xmm0\n\t"
      "ret");
}

// The routine that Address points to, or VXEmptyProc when Address or the
// routine is null.
inline TVXProc VXProcAt(const TVXProc* Address) {
  if (Address == nullptr || *Address == nullptr) return VXEmptyProc;
  return *Address;
}

// Module variables, shared by all instances of the library.
inline real_ t = 0;
inline integer NSubSystems = 0;
inline boolean PredictorClc = 0;
inline UserVarsRec* UserVars = nullptr;
inline UserVarsRec* CommonData = nullptr;  // the call-state record (= UserVars)
inline real_ _GAlpha = 0, _GAlpha2 = 0;
inline integer* SubIndx = nullptr;
inline pointer UserPtr1 = nullptr, UserPtr2 = nullptr;
inline TVXProc GetVarsProc = VXEmptyProc;
inline VectRPtr* ParmArr = nullptr;
inline integer UserWhatDo = 0;
inline CommonDataRec* CommonDataSource = nullptr;
inline CommonDataRec ServicesTable = {};
inline pointer RwDllParameters = nullptr;
inline VectRPtr _FrcJCalc = nullptr;
inline TBodyVec3Table _bForce = nullptr, _bMoment = nullptr, _eQuaternion = nullptr,
                      _RCenter = nullptr;
inline TBodyMatr3Table _bQuaternion = nullptr, _TInertia = nullptr;
inline TBodyScalarTable _Mass = nullptr;
inline integer* _NAV = nullptr;
inline integer LocalSubsystemCount = 0;

// Guard helpers. Every exported routine calls VXEnter first and wraps its
// statements in a guarded block whose handler calls VXFault and answers
// through the routine's own error protocol, so no exception leaves the
// library. VXFaultCount counts the exceptions caught that way.
inline integer VXFaultCount = 0;
inline void VXEnter() {}
inline void VXFault() { ++VXFaultCount; }

#pragma GCC visibility pop

#endif  // __NOXDLL_HPP__
