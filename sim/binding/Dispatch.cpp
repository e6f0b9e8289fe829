/*
 * Forwards each evaluation to the entry that a subsystem's model library provides for it, and
 * decides what happens when the library has none. A call looks up its subsystem, asks it for the
 * typed entry and runs that through LibraryCall; a few calls fall back on the subsystem's built-in
 * calculation, and others leave their outputs alone or return a fixed value. Many of the calls
 * that read body quantities run ReadBodiesAtState first, while the evaluations that move the
 * bodies on clear OutputKinematicsOwed in MainObject instead. Joint numbers pass through an
 * optional hook before they reach the library.
 */
#include "sim/binding/Dispatch.h"

#include <algorithm>
#include <vector>

#include "sim/binding/LibraryGuard.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimSubsystem.h"

// Both hooks may stay empty. They are tested before use, because calling an empty std::function
// throws.
std::function<int32_t(int32_t isubs, int32_t j)> JointNumberOffset;
std::function<bool(int32_t isubs, int32_t j, double* r)> BuiltInJointPoint;

namespace {

// Checks nothing: isubs must index an occupied slot of SimSubsystems. Callers that cannot promise
// this have to test first, as CallZGraphicElementFunction does.
TSimSubsystem& Sub(int32_t isubs) { return *SimSubsystems[size_t(isubs)]; }

// The amount to add to j to get the library's joint number, 0 without a hook.
int32_t Offset(int32_t isubs, int32_t j) {
  return JointNumberOffset ? JointNumberOffset(isubs, j) : 0;
}

// Common path of the velocity and acceleration calls. There is no built-in fallback, so out keeps
// what the caller put there when the entry is missing.
void CallBodyVector(TModelEntry E, double* out, double* x, double* v, int32_t ibody,
                    int32_t isubs) {
  ReadBodiesAtState();
  TSimSubsystem& S = Sub(isubs);
  if (auto F = S.Entry<TBodyVectorProc>(E)) LibraryCall(S, E, [&] { F(out, x, v, ibody, isubs); });
}

}  // namespace

void CallAllCalc(double* x, double* v, int32_t& isubs, double alpha, double alpha2) {
  // An evaluation moves the bodies on: nothing is owed of an output point.
  MainObject.OutputKinematicsOwed = false;
  TSimSubsystem& S = Sub(isubs);
  if (auto F = S.Entry<TAllCalcProc>(meAllCalc)) {
    // A library reads APredVector in any pass it was generated to (the
    // composite form in its kinematics pass): a caller that hands none gives
    // it zero accelerations, never a null vector.
    if (UserVars != nullptr && UserVars->APredVector == nullptr) {
      // Static, so its storage is reused from call to call; the assign below sets it to zero again
      // each time, whatever the last library call left in it.
      static std::vector<double> Zero;
      // The larger of the two sizes, with a negative NCoords taken as 0. With NCoords 6 and 7
      // accelerations n is 7 and the buffer gets 8 elements; with both empty it still gets 2, so
      // data() points at real storage.
      const size_t n = std::max<size_t>(size_t(std::max(S.NCoords, 0)), S.Accelerations.size());
      Zero.assign(std::max<size_t>(n, 1) + 1, 0.0);
      UserVars->APredVector = Zero.data();
      // isubs goes by address and is a reference here, so a change made by the library reaches the
      // caller.
      LibraryCall(S, meAllCalc, [&] { F(x, v, &isubs, alpha, alpha2); });
      // Back to null, so that the next call without accelerations is recognised again and gets a
      // buffer sized for its own subsystem.
      UserVars->APredVector = nullptr;
      return;
    }
    // Reached when the caller has set APredVector, which the library then reads as it stands, or
    // when there is no UserVars at all.
    LibraryCall(S, meAllCalc, [&] { F(x, v, &isubs, alpha, alpha2); });
  } else
    S.AllCalc(StoredStateFlag, x, v, isubs, alpha, alpha2);
}

// The built-in fallback works from x alone; v matters only to a library entry.
void CallAi0Calc(double* A, double* x, double* v, int32_t ibody, int32_t isubs) {
  ReadBodiesAtState();
  TSimSubsystem& S = Sub(isubs);
  if (auto F = S.Entry<TBodyMatrixProc>(meAi0Calc))
    LibraryCall(S, meAi0Calc, [&] { F(A, x, v, ibody, isubs); });
  else
    S.BuiltInAi0Calc(A, x, ibody);
}

// The library entry shares its signature with the velocity calls, so its velocity argument is
// filled with null.
void CallCoorCalc(double* r, double* x, double* /*unused*/, int32_t ibody, int32_t isubs) {
  ReadBodiesAtState();
  TSimSubsystem& S = Sub(isubs);
  if (auto F = S.Entry<TBodyVectorProc>(meCoorCalc))
    LibraryCall(S, meCoorCalc, [&] { F(r, x, nullptr, ibody, isubs); });
  else
    S.BuiltInCoorCalc(r, x, ibody);
}

void CallVelCalc(double* out, double* x, double* v, int32_t ibody, int32_t isubs) {
  CallBodyVector(meVelCalc, out, x, v, ibody, isubs);
}
void CallVelaCalc(double* out, double* x, double* v, int32_t ibody, int32_t isubs) {
  CallBodyVector(meVelaCalc, out, x, v, ibody, isubs);
}
void CallAccCalc(double* out, double* x, double* v, int32_t ibody, int32_t isubs) {
  CallBodyVector(meAccCalc, out, x, v, ibody, isubs);
}
void CallAccaCalc(double* out, double* x, double* v, int32_t ibody, int32_t isubs) {
  CallBodyVector(meAccaCalc, out, x, v, ibody, isubs);
}

// The entry is looked up before the hook is asked: without it r stays untouched. The hook gets the
// caller's own j, and only the library sees the shifted number.
void CallJointPtCalc(double* r, double* x, double* /*unused*/, int32_t isubs, int32_t j) {
  ReadBodiesAtState();
  TSimSubsystem& S = Sub(isubs);
  auto F = S.Entry<TJointPtCalcProc>(meJointPtCalc);
  if (F == nullptr) return;
  // Rod and fict joints: the point comes from the joint itself.
  if (BuiltInJointPoint && BuiltInJointPoint(isubs, j, r)) return;
  // With j = 3 and an offset of 2 the library is asked for joint 5; without an offset hook it is
  // asked for 3.
  const int32_t Number = j + Offset(isubs, j);
  LibraryCall(S, meJointPtCalc, [&] { F(r, x, nullptr, Number, isubs); });
}

// Without a library entry the constraint values come from the subsystem's own joint geometry,
// which is given neither x nor v.
void CallConstrCalc(double* c, double* x, double* v, int32_t isubs, int32_t k) {
  TSimSubsystem& S = Sub(isubs);
  if (auto F = S.Entry<TConstrCalcProc>(meConstrCalc))
    LibraryCall(S, meConstrCalc, [&] { F(c, x, v, k, isubs); });
  else
    S.JointConstraintGeometry(k, c);
}

void CallLinConstr(void* x, void* G, void* Gq, void* Gqq, int32_t isubs) {
  TSimSubsystem& S = Sub(isubs);
  if (auto F = S.Entry<TLinConstrProc>(meLinConstr))
    LibraryCall(S, meLinConstr, [&] { F(x, G, Gq, Gqq, isubs); });
}

void CallEqCalc(void* MassMtrx, double* x, double* v, double* FrcVctr, void* FrcJMtrx,
                int32_t isubs) {
  MainObject.OutputKinematicsOwed = false;
  TSimSubsystem& S = Sub(isubs);
  if (auto F = S.Entry<TEqCalcProc>(meEqCalc)) {
    // The entry takes the addresses of the matrix and vector pointers. They are local copies, so
    // the library fills the caller's storage, but a pointer it redirects is not handed back.
    real_** M = static_cast<real_**>(MassMtrx);
    real_* Fv = FrcVctr;
    LibraryCall(S, meEqCalc, [&] { F(&M, x, v, &Fv, static_cast<real_**>(FrcJMtrx), isubs); });
  }
}

void CallSingleAFrcCalc(double* force, double* moment, double* x, double* v, int32_t index,
                        int32_t isubs) {
  ReadBodiesAtState();
  TSimSubsystem& S = Sub(isubs);
  if (auto F = S.Entry<TLoadPairProc>(meSingleAFrcCalc))
    LibraryCall(S, meSingleAFrcCalc, [&] { F(force, moment, x, v, index, isubs); });
}

void CallJForceCalc(double* a, double* b, double* c, double* d, int32_t e, int32_t isubs) {
  TSimSubsystem& S = Sub(isubs);
  if (auto F = S.Entry<TLoadPairProc>(meJForceCalc))
    LibraryCall(S, meJForceCalc, [&] { F(a, b, c, d, e, isubs); });
}

void CallExtFrcCalc(double* a, double* b, double* c, double* d, int32_t e, int32_t isubs) {
  TSimSubsystem& S = Sub(isubs);
  if (auto F = S.Entry<TLoadPairProc>(meExtFrcCalc))
    LibraryCall(S, meExtFrcCalc, [&] { F(a, b, c, d, e, isubs); });
}

// The library expects the time first, so the arguments are reordered here.
void CallParCalc(int32_t isubs, double* parameters, double t) {
  TSimSubsystem& S = Sub(isubs);
  if (auto F = S.Entry<TParCalcProc>(meParCalc))
    LibraryCall(S, meParCalc, [&] { F(t, isubs, parameters); });
}

void CallGetIdentifiers(int32_t isubs, double* parameters) {
  ReadBodiesAtState();
  TSimSubsystem& S = Sub(isubs);
  if (auto F = S.Entry<TGetIdentifiersProc>(meGetIdentifiers))
    LibraryCall(S, meGetIdentifiers, [&] { F(isubs, parameters); });
}

// R is assigned only when the entry returns, so a missing entry gives 0.
double CallCalcBiFrc(int32_t code, int32_t isubs, double d1, double d2, double d3) {
  TSimSubsystem& S = Sub(isubs);
  double R = 0.0;
  if (auto F = S.Entry<TCalcBiFrcProc>(meCalcBiFrc))
    LibraryCall(S, meCalcBiFrc, [&] { R = F(code, isubs, d1, d2, d3); });
  return R;
}

// WhatDo goes by address and keeps the caller's value when there is no entry, so it should be set
// before the call.
void CallUserCalc(double* x, double* v, double* a, int32_t isubs, int32_t message,
                  int32_t& WhatDo) {
  ReadBodiesAtState();
  TSimSubsystem& S = Sub(isubs);
  if (auto F = S.Entry<TUserCalcProc>(meUserCalc))
    LibraryCall(S, meUserCalc, [&] { F(x, v, a, isubs, message, &WhatDo); });
}

void CallUserConCalc(double* a, double* b, void* c, const TUserConRecord& Record, int32_t isubs,
                     int32_t e, uint8_t flag, int32_t g) {
  TSimSubsystem& S = Sub(isubs);
  auto F = S.Entry<TUserConCalcProc>(meUserConCalc);
  if (F == nullptr) return;
  // The library works on a copy: the caller's record stays as it is.
  TUserConRecord Copy = Record;
  // Any nonzero flag is reduced to true: 2 arrives as 1.
  LibraryCall(S, meUserConCalc, [&] { F(a, b, c, &Copy, isubs, e, boolean(flag != 0), g); });
}

// The result tells whether the library has the entry; when it is false, f has not been written.
bool CallGet1stOrderODE(double t, double* v, double* f, int32_t isubs) {
  TSimSubsystem& S = Sub(isubs);
  auto F = S.Entry<TFirstOrderOdeProc>(meGet1stOrderODE);
  if (F == nullptr) return false;
  LibraryCall(S, meGet1stOrderODE, [&] { F(t, v, f, isubs); });
  return true;
}

bool CallGet2ndOrderODE(double t, double* x, double* v, double* f, int32_t isubs) {
  TSimSubsystem& S = Sub(isubs);
  auto F = S.Entry<TSecondOrderOdeProc>(meGet2ndOrderODE);
  if (F == nullptr) return false;
  LibraryCall(S, meGet2ndOrderODE, [&] { F(t, x, v, f, isubs); });
  return true;
}

// Unlike the other load calls, this one zeroes the three components of force and moment when there
// is no entry, so a caller can add them up without testing. The joint number is shifted as in
// CallJointPtCalc.
void CallSingleJointFrc(double* force, double* moment, double* c, double* d, int32_t j,
                        int32_t isubs) {
  ReadBodiesAtState();
  TSimSubsystem& S = Sub(isubs);
  if (auto F = S.Entry<TLoadPairProc>(meSingleJointFrc)) {
    const int32_t Number = j + Offset(isubs, j);
    LibraryCall(S, meSingleJointFrc, [&] { F(force, moment, c, d, Number, isubs); });
    return;
  }
  for (int k = 0; k < 3; ++k) force[k] = moment[k] = 0.0;
}

void CallMassMCalc(int32_t ibody, int32_t isubs, double* x, double* J) {
  TSimSubsystem& S = Sub(isubs);
  if (auto F = S.Entry<TBodyQuantityProc>(meMassMCalc))
    LibraryCall(S, meMassMCalc, [&] { F(ibody, isubs, x, J); });
}

void CallRijCalc(int32_t ibody, int32_t isubs, double* x, double* r) {
  TSimSubsystem& S = Sub(isubs);
  if (auto F = S.Entry<TBodyQuantityProc>(meRijCalc))
    LibraryCall(S, meRijCalc, [&] { F(ibody, isubs, x, r); });
}

// S is the output matrix here, hence the longer name for the subsystem. The entry's velocity
// argument is null.
void CallSMatrCalc(double* S, double* x, int32_t ibody, int32_t isubs) {
  TSimSubsystem& Subsystem = Sub(isubs);
  if (auto F = Subsystem.Entry<TBodyVectorProc>(meSMatrCalc))
    LibraryCall(Subsystem, meSMatrCalc, [&] { F(S, x, nullptr, ibody, isubs); });
}

bool CallArtBodyCalc(TArtBodyRec* Out, double* x, double* v, int32_t ibody, int32_t isubs) {
  MainObject.OutputKinematicsOwed = false;
  TSimSubsystem& S = Sub(isubs);
  auto F = S.Entry<TArtBodyProc>(meArtBodyCalc);
  if (F == nullptr) return false;
  LibraryCall(S, meArtBodyCalc, [&] { F(Out, x, v, ibody, isubs); });
  return true;
}

// Returns -1 when the library has no such entry, which differs from 0, an entry that reported no
// bodies written. Count is passed on for the library to respect.
int32_t CallArtBodiesCalc(TArtBodyRec* Out, int32_t Count, double* x, double* v, int32_t isubs) {
  MainObject.OutputKinematicsOwed = false;
  TSimSubsystem& S = Sub(isubs);
  auto F = S.Entry<TArtBodiesProc>(meArtBodiesCalc);
  if (F == nullptr) return -1;
  int32_t Written = 0;
  LibraryCall(S, meArtBodiesCalc, [&] { Written = F(Out, x, v, Count, isubs); });
  return Written;
}

// A missing entry counts as success, since there is nothing to initialise; otherwise the result is
// that of LibraryCall.
bool CallDllInitData(int32_t isubs, DllConnRec* Rec) {
  TSimSubsystem& S = Sub(isubs);
  auto F = S.Entry<TDllInitDataProc>(meDllInitData);
  return F == nullptr || LibraryCall(S, meDllInitData, [&] { F(Rec); });
}

void* CallGetParamStructure(int32_t isubs) {
  TSimSubsystem& S = Sub(isubs);
  void* R = nullptr;
  if (auto F = S.Entry<TGetParamStructureProc>(meGetParamStructure))
    LibraryCall(S, meGetParamStructure, [&] { R = F(isubs); });
  return R;
}

// z, zx and zy keep the caller's values when the library has no surface entry.
void CallCalcContFunc(int32_t isubs, int32_t Number, double x, double y, double& z, double& zx,
                      double& zy) {
  TSimSubsystem& S = Sub(isubs);
  if (auto F = S.Entry<TCalcContFuncProc>(meCalcContFunc))
    LibraryCall(S, meCalcContFunc, [&] { F(Number, isubs, x, y, z, zx, zy); });
}

// The tests run in this order for a reason: isubs < 1 rules out negative values before the cast to
// size_t, and the size test comes before the slot is read. With a SubsystemCount of 2, isubs 3
// gives 0, as does an emptied slot.
double CallZGraphicElementFunction(int32_t FunctionIndex, int32_t isubs, double p1, double p2) {
  // Asked by the meshes of the graphics, which may outlive the model.
  if (isubs < 1 || isubs > SubsystemCount || size_t(isubs) >= SimSubsystems.size() ||
      !SimSubsystems[size_t(isubs)])
    return 0.0;
  TSimSubsystem& S = Sub(isubs);
  double R = 0.0;
  if (auto F = S.Entry<TZGraphicElementProc>(meZGraphicElementFunctions))
    LibraryCall(S, meZGraphicElementFunctions, [&] { R = F(FunctionIndex, isubs, p1, p2); });
  return R;
}
