// The entries of a model library as the simulator binds them: 41 slots per
// simulation subsystem, in a fixed order, with the routine types that the
// dispatchers call them through. All entries use the C calling convention.
#pragma once

#include <array>
#include <cstdint>

#include "modellib/VxLibIface.h"

enum TModelEntry : int32_t {
  meAllCalc = 0,
  meAi0Calc = 1,
  meDBCalc = 2,
  meCoorCalc = 3,
  meVelCalc = 4,
  meVelaCalc = 5,
  meAccaCalc = 6,
  meAccCalc = 7,
  meJointPtCalc = 8,
  meConstrCalc = 9,
  meLinConstr = 10,
  meLinFrcCalc = 11,
  meEqCalc = 12,
  meSingleAFrcCalc = 13,
  meSingleJointFrc = 14,
  meJForceCalc = 15,
  meExtFrcCalc = 16,
  meParCalc = 17,
  meInPzMem = 18,
  meFreePzMem = 19,
  meReserved20 = 20,  // never bound
  meCalcBiFrc = 21,
  meUserCalc = 22,
  meEstimationFuncCalc = 23,
  meLmCalc = 24,
  meDllInitData = 25,
  meUserConCalc = 26,
  meMassMCalc = 27,
  meRijCalc = 28,
  meSMatrCalc = 29,
  meGetIdentifiers = 30,
  meGetParamStructure = 31,
  meCalcContFunc = 32,
  meZGraphicElementFunctions = 33,
  meTrackStiffness = 34,
  meTrackProfile = 35,
  meControlPanelMessage = 36,
  meGet1stOrderODE = 37,
  meGet2ndOrderODE = 38,
  // Optional, articulated form: all of a body's answers in one call.
  meArtBodyCalc = 39,
  // Optional, articulated form: every body's answers in one call.
  meArtBodiesCalc = 40,
};
constexpr int32_t ModelEntryCount = 41;

// The exported name of each slot (slot 20 has none).
extern const std::array<const char*, ModelEntryCount> ModelEntryNames;

// A subsystem's entry block: the bound addresses, null where unbound.
using TModelEntries = std::array<void*, ModelEntryCount>;

// The interface version the simulator speaks (3.0).
constexpr int32_t ModelInterfaceVersion = 30;

// Routine types of the entries the dispatchers call.
extern "C" {
typedef void (*TAllCalcProc)(real_* x, real_* v, integer* isubs, real_ alpha, real_ alpha2);
typedef void (*TBodyMatrixProc)(real_* A, real_* x, real_* v, integer ibody, integer isubs);
typedef void (*TBodyVectorProc)(real_* out, real_* x, real_* v, integer ibody, integer isubs);
typedef void (*TJointPtCalcProc)(real_* r, real_* x, real_* unused, integer j, integer isubs);
typedef void (*TConstrCalcProc)(real_* c, real_* x, real_* v, integer k, integer isubs);
// LinConstr(x, G, Gq, Gqq, isubs): Gqq is a pointer (nil), never an integer
// that leaves the upper half of its register undefined.
typedef void (*TLinConstrProc)(void* x, void* G, void* Gq, void* Gqq, integer isubs);
// MassMtrx and FrcVctr are var parameters of the library: the addresses of
// the caller's pointer variables.
typedef void (*TEqCalcProc)(real_*** MassMtrx, real_* x, real_* v, real_** FrcVctr,
                            real_** FrcJMtrx, integer isubs);
typedef void (*TLoadPairProc)(real_* force, real_* moment, real_* x, real_* v, integer index,
                              integer isubs);
typedef void (*TParCalcProc)(real_ t, integer isubs, real_* parameters);
typedef void (*TGetIdentifiersProc)(integer isubs, real_* parameters);
typedef real_ (*TCalcBiFrcProc)(integer code, integer isubs, real_ d1, real_ d2, real_ d3);
typedef void (*TUserCalcProc)(real_* x, real_* v, real_* a, integer isubs, integer message,
                              integer* WhatDo);
// The stored-state flag travels as a boolean in a 4-byte slot.
typedef void (*TUserConCalcProc)(real_* x, real_* v, void* rows, void* residuals, integer isubs,
                                 integer index, boolean flag, integer level);
typedef void (*TPzMemProc)(integer count);
// The additional first- and second-order equations of a library: f gets the
// right-hand sides of the subsystem's c1 or c2 equations.
typedef void (*TFirstOrderOdeProc)(real_ t, real_* v, real_* f, integer isubs);
typedef void (*TSecondOrderOdeProc)(real_ t, real_* x, real_* v, real_* f, integer isubs);
typedef pointer (*TGetParamStructureProc)(integer isubs);
// Articulated form: per body its inertia tensor (MassMCalc) or its joint
// vector (RijCalc).
typedef void (*TBodyQuantityProc)(integer ibody, integer isubs, real_* x, real_* out);
// Articulated form: what the solver asks of one body, gathered (ArtBodyCalc).
typedef void (*TArtBodyProc)(TArtBodyRec* out, real_* x, real_* v, integer ibody, integer isubs);
// Articulated form: every body's answers, by body number (ArtBodiesCalc).
typedef integer (*TArtBodiesProc)(TArtBodyRec* out, real_* x, real_* v, integer count,
                                  integer isubs);
// z, dz/dx and dz/dy of surface Number at (x, y) (var parameters).
typedef void (*TCalcContFuncProc)(integer Number, integer isubs, real_ x, real_ y, real_& z,
                                  real_& zx, real_& zy);
// z = F(p1, p2) of the graphic surface FunctionIndex.
typedef real_ (*TZGraphicElementProc)(integer FunctionIndex, integer isubs, real_ p1, real_ p2);
}
