// A small stand-in for a generated model library, built in several variants
// by compile definitions: TL_VERSION (VXVer answers it; absent: no VXVer),
// TL_NO_DBCALC (neither DBCalc nor MassMCalc), TL_LINEAR (LmCalc and
// LinConstr instead of ConstrCalc and UserConCalc), TL_UNDERSCORE (AllCalc
// exported only as _AllCalc), TL_UNRESOLVED (needs a routine nobody has).
// TL_ANSWER (UserCalc answers it and reports which state it got),
// TL_ALLCALC_ISUBS (AllCalc overwrites isubs with it, as a failed user
// routine does), TL_MXCSR (unmasks a floating-point exception when loaded), TL_CRASH (DllInitData
// crashes), TL_PASSES (AllCalc and EqCalc report the pass flags and fill the
// mass matrix and force vector; the additional equations are exported),
// TL_USER_CONSTRAINTS (UserCalc declares that many user constraints when
// asked for the model's declarations).
// Hostile variants: TL_FPU_IN unmasks division by zero in one place (1 the
// library's start-up code, 2 DllInitData, 3 AllCalc), in the SSE control
// register or, with TL_FPU_X87, in the x87 control word; TL_THROW_IN throws
// the int 42 (or, with TL_THROW_STD, a std::runtime_error) in one place (2
// DllInitData, 3 AllCalc, 4 CalcBiFrc, 5 UserCalc at the close); TL_ABORT
// ends the process in AllCalc; TL_BAD_SERVICE asks a service about a
// subsystem that does not exist at message -10.
// TL_INFO_COORDINATES (VXModelInfo answers the coordinates, TL_INFO_IDENTIFIERS
// the identifiers, TL_INFO_UPPER1 and TL_INFO_LOWER1 the mass-matrix profile
// of coordinate 1, TL_INFO_FINGERPRINT the fingerprint of the description
// given in the environment as TL_FINGERPRINT; every other item -1).
// It reports what happens to it through VxTestEvent of the test program.
#include <xmmintrin.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "modellib/VxLibIface.h"

#define TL_EXPORT extern "C" __attribute__((visibility("default")))

// Weak: a library loaded by the simulator itself (not by the test program)
// reports nothing.
extern "C" __attribute__((weak)) void VxTestEvent(const char* Name, int32_t A, int32_t B);
static void Event(const char* Name, int32_t A, int32_t B) {
  if (VxTestEvent != nullptr) VxTestEvent(Name, A, B);
}

#ifdef TL_UNRESOLVED
extern "C" void VxRoutineThatNobodyHas();
#endif

namespace {

// The places of the hostile variants.
enum { InStartup = 1, InDllInitData = 2, InAllCalc = 3, InCalcBiFrc = 4, InClose = 5 };

void Hostile(int Place) {
  (void)Place;
#ifdef TL_FPU_IN
  if (Place == TL_FPU_IN) {
#ifdef TL_FPU_X87
    uint16_t Cw = 0;
    __asm__ volatile("fnstcw %0" : "=m"(Cw));
    Cw = uint16_t(Cw & ~0x0004u);  // division by zero unmasked
    __asm__ volatile("fldcw %0" : : "m"(Cw));
#else
    _mm_setcsr(_mm_getcsr() & ~0x0200u);
#endif
  }
#endif
#ifdef TL_THROW_IN
  if (Place == TL_THROW_IN) {
#ifdef TL_THROW_STD
    throw std::runtime_error("the licence of this model has expired");
#else
    throw 42;
#endif
  }
#endif
}

struct TLoadCounter {
  TLoadCounter() {
    Event("load", 0, 0);
    Hostile(InStartup);
#ifdef TL_MXCSR
    _mm_setcsr(_mm_getcsr() & ~0x0200u);  // division by zero unmasked
#endif
#ifdef TL_UNRESOLVED
    VxRoutineThatNobodyHas();
#endif
  }
  ~TLoadCounter() { Event("unload", 0, 0); }
} LoadCounter;

// What DllInitData keeps of the record.
struct TState {
  integer* SIndx = nullptr;
  integer NSubsys = 0;
  VectRPtr* PArr = nullptr;
  UserVarsRec* UserVars = nullptr;
  TBodyVec3Table bForce = nullptr;
  integer* NAV = nullptr;
  CommonDataRec Services{};
} State;

}  // namespace

TL_EXPORT const void* TestLibState() { return &State; }
TL_EXPORT integer TestLibStateSize() { return integer(sizeof(State)); }
TL_EXPORT const CommonDataRec* TestLibServices() { return &State.Services; }

#ifdef TL_VERSION
TL_EXPORT integer VXVer() { return TL_VERSION; }
#endif

#ifdef TL_INFO_COORDINATES
TL_EXPORT integer VXModelInfo(integer What, integer Index) {
  Event("VXModelInfo", What, Index);
  switch (What) {
    case miCoordinates:
      return TL_INFO_COORDINATES;
    case miIdentifiers:
      return TL_INFO_IDENTIFIERS;
#ifdef TL_INFO_FINGERPRINT
    // The fingerprint the test puts into the environment (hexadecimal).
    case miFingerprint: {
      const char* F = std::getenv("TL_FINGERPRINT");
      if (F == nullptr || Index < 1 || Index > 4) return -1;
      const unsigned long long V = std::strtoull(F, nullptr, 16);
      return integer((V >> (16 * (Index - 1))) & 0xFFFF);
    }
#endif
#ifdef TL_INFO_UPPER1
    case miMassUpper:
      return Index == 1 ? TL_INFO_UPPER1 : -1;
    case miMassLower:
      return Index == 1 ? TL_INFO_LOWER1 : -1;
#endif
    default:
      return -1;
  }
}
#endif

TL_EXPORT void DllInitData(DllConnRec* Rec) {
#ifdef TL_CRASH
  __builtin_trap();
#endif
  Hostile(InDllInitData);
  State.SIndx = Rec->SIndx;
  State.NSubsys = Rec->NSubsys;
  State.PArr = Rec->PArr;
  State.UserVars = Rec->UVarsPtr;
  State.bForce = Rec->bForce;
  State.NAV = Rec->__NAV;
  State.Services = *Rec->CommonDataSource;
  Event("DllInitData", Rec->NSubsys, Rec->SIndx != nullptr ? Rec->SIndx[0] : -1);
}

TL_EXPORT void InPzMem(integer Count) { Event("InPzMem", Count, 0); }
TL_EXPORT void FreePzMem(integer Count) { Event("FreePzMem", Count, 0); }
TL_EXPORT void ParCalc(real_ t, integer isubs, real_* p) {
  Event("ParCalc", isubs, p != nullptr ? integer(p[0] + 1000 * t) : -1);
}
TL_EXPORT void GetIdentifiers(integer, real_*) {}
#ifndef TL_NO_DBCALC
TL_EXPORT void DBCalc() {}
TL_EXPORT void MassMCalc(integer, integer, real_*, real_*) {}
#endif
TL_EXPORT void RijCalc(integer, integer, real_*, real_*) {}
#ifdef TL_PASSES
namespace {
// The pass flags as one number: kinematics, forces, mass matrix (100, 10, 1).
int32_t Flags() {
  const UserVarsRec& U = *State.UserVars;
  return 100 * U.KinemCalculation + 10 * U.ForcesCalculation + U.MassMatrixCalculation;
}
}  // namespace
// Reports the flags and the mass matrix entry (1, 1) that the mass pass left;
// the force entry 1 becomes 4 + x1.
TL_EXPORT void EqCalc(real_*** M, real_* x, real_*, real_** F, real_**, integer) {
  Event("EqCalc", Flags(), integer((*M)[0][0]));
  (*F)[0] = 4 + x[0];
}
TL_EXPORT void Get1stOrderODE(real_, real_* v, real_* f, integer isubs) {
  Event("Ode1", isubs, 0);
  f[0] = 10 + v[0];
}
TL_EXPORT void Get2ndOrderODE(real_, real_* x, real_*, real_* f, integer isubs) {
  Event("Ode2", isubs, 0);
  f[0] = 20 + x[0];
}
#else
TL_EXPORT void EqCalc(real_***, real_*, real_*, real_**, real_**, integer) {}
#endif
TL_EXPORT void SMatrCalc(void*, real_*, real_*, integer, integer) {}

#ifdef TL_UNDERSCORE
TL_EXPORT void _AllCalc(real_*, real_*, integer* isubs, real_, real_) {
#else
TL_EXPORT void AllCalc(real_*, real_*, integer* isubs, real_, real_) {
#endif
  Event("AllCalc", *isubs, 0);
  Hostile(InAllCalc);
#ifdef TL_ABORT
  std::abort();
#endif
#ifdef TL_PASSES
  // Bits: predicted accelerations given (1), mass matrix given (2), a
  // predicted acceleration not zero (4). The mass pass writes M(1, 1) = 5.
  const UserVarsRec& U = *State.UserVars;
  Event("Pass", Flags(),
        (U.APredVector != nullptr) + 2 * (U.MMatrixPtr != nullptr) +
            4 * (U.APredVector != nullptr && U.APredVector[0] != 0));
  if (U.MassMatrixCalculation == 1 && U.MMatrixPtr != nullptr) U.MMatrixPtr[0][0] = 5;
#endif
#ifdef TL_PENDULUM
  if (State.UserVars->MassMatrixCalculation == 1 && State.UserVars->MMatrixPtr != nullptr)
    State.UserVars->MMatrixPtr[0][0] = 0.008 + 2.0 * 1.0 * 1.0;
#endif
#ifdef TL_ALLCALC_ISUBS
  *isubs = TL_ALLCALC_ISUBS;  // a failed user routine of the model
#endif
}

#ifdef TL_PENDULUM
// A pendulum hinged about y at the origin: its body origin at distance 1,
// mass 2, inertia 0.008 about y (the example pendulum).
#include <cmath>
namespace {
double QddGiven() {
  return State.UserVars != nullptr && State.UserVars->APredVector != nullptr
             ? State.UserVars->APredVector[0]
             : 0.0;
}
}  // namespace
// The force of external link index: (index, 0, 2 x) and the moment
// (0, 0.5 index x, 0); both zero at x = 0.
TL_EXPORT void ExtFrcCalc(real_* force, real_* moment, real_* x, real_*, integer index, integer) {
  force[0] = x[0] == 0 ? 0 : index;
  force[1] = 0;
  force[2] = 2 * x[0];
  moment[0] = moment[2] = 0;
  moment[1] = 0.5 * index * x[0];
}
TL_EXPORT void Ai0Calc(real_* A, real_* x, real_*, integer, integer) {
  const double c = std::cos(x[0]), s = std::sin(x[0]);
  const double R[9] = {c, 0, -s, 0, 1, 0, s, 0, c};
  for (int i = 0; i < 9; ++i) A[i] = R[i];
}
TL_EXPORT void CoorCalc(real_* r, real_* x, real_*, integer, integer) {
  r[0] = -std::sin(x[0]);
  r[1] = 0;
  r[2] = -std::cos(x[0]);
}
TL_EXPORT void VelCalc(real_* out, real_* x, real_* v, integer, integer) {
  out[0] = -v[0] * std::cos(x[0]);
  out[1] = 0;
  out[2] = v[0] * std::sin(x[0]);
}
TL_EXPORT void VelaCalc(real_* out, real_*, real_* v, integer, integer) {
  out[0] = 0;
  out[1] = v[0];
  out[2] = 0;
}
TL_EXPORT void AccCalc(real_* out, real_* x, real_* v, integer, integer) {
  const double c = std::cos(x[0]), s = std::sin(x[0]), a = QddGiven();
  out[0] = -a * c + v[0] * v[0] * s;
  out[1] = 0;
  out[2] = a * s + v[0] * v[0] * c;
}
TL_EXPORT void AccaCalc(real_* out, real_*, real_*, integer, integer) {
  out[0] = 0;
  out[1] = QddGiven();
  out[2] = 0;
}
#else
TL_EXPORT void Ai0Calc(real_* A, real_*, real_*, integer ibody, integer) {
  A[0] = ibody;
#ifdef TL_ANSWER
  Event("Ai0Calc", ibody, 0);
#endif
}
TL_EXPORT void CoorCalc(real_* r, real_*, real_*, integer ibody, integer) { r[0] = ibody; }
TL_EXPORT void VelCalc(real_* out, real_*, real_*, integer ibody, integer) { out[0] = ibody; }
TL_EXPORT void VelaCalc(real_* out, real_*, real_*, integer ibody, integer) { out[0] = ibody; }
TL_EXPORT void AccCalc(real_* out, real_*, real_*, integer ibody, integer) { out[0] = ibody; }
TL_EXPORT void AccaCalc(real_* out, real_*, real_*, integer ibody, integer) { out[0] = ibody; }
#endif
TL_EXPORT void JointPtCalc(real_* r, real_*, real_*, integer j, integer) { r[0] = j; }
TL_EXPORT void UserCalc(real_* x, real_* v, real_* a, integer isubs, integer message,
                        integer* WhatDo) {
#ifdef TL_ANSWER
  *WhatDo = TL_ANSWER;
  // Which of x, v and a were given: bits 1, 2 and 4.
  Event("UserCalcState", (x != nullptr) + 2 * (v != nullptr) + 4 * (a != nullptr), message);
#else
  (void)x, (void)v, (void)a;
  *WhatDo = 0;
#endif
#ifdef TL_USER_CONSTRAINTS
  // The model declares its user constraints when asked for its declarations.
  if (message == -10)
    reinterpret_cast<integer (*)(integer, integer)>(State.Services.Slots[slotSetUserConstraints])(
        isubs, TL_USER_CONSTRAINTS);
#endif
  Event("UserCalc", isubs, message);
  if (message == 150) Hostile(InClose);
#ifdef TL_BAD_SERVICE
  if (message == -10) {
    auto GetCoord =
        reinterpret_cast<real_ (*)(integer, integer, integer)>(State.Services.Slots[slotGetCoord]);
    GetCoord(1, 99, 0);
  }
#endif
}
TL_EXPORT void JForceCalc(real_*, real_*, real_*, real_*, integer, integer) {}
TL_EXPORT void SingleJointFrc(real_* f, real_* m, real_*, real_*, integer j, integer isubs) {
  f[0] = j;
  f[1] = isubs;
  f[2] = 0;
  m[0] = m[1] = m[2] = -1;
}
#ifndef TL_PENDULUM
TL_EXPORT void ExtFrcCalc(real_*, real_*, real_*, real_*, integer, integer) {}
#endif
TL_EXPORT real_ CalcBiFrc(integer code, integer isubs, real_, real_, real_) {
  Hostile(InCalcBiFrc);
  return 10.0 * code + isubs;
}
TL_EXPORT void SingleAFrcCalc(real_*, real_*, real_*, real_*, integer, integer) {}

#ifdef TL_LINEAR
TL_EXPORT void LmCalc() {}
TL_EXPORT void LinConstr(void*, void*, void*, integer, integer) {}
#else
TL_EXPORT void ConstrCalc(real_*, real_*, real_*, integer, integer) {}
// Reports the first entry of the first residual vector, then spoils the
// record it was given: the caller's record must not see that.
TL_EXPORT void UserConCalc(real_*, real_*, void*, void* Rec, integer isubs, integer, boolean,
                           integer) {
  auto* Vectors = static_cast<real_**>(Rec);
  Event("UserConCalc", isubs, Vectors[0] != nullptr ? int32_t(Vectors[0][0]) : -1);
  std::memset(Rec, 0xFF, 3 * sizeof(real_*));
}
#endif
