// The calls into a subsystem's model library, one dispatcher per entry,
// keyed by the global subsystem number isubs (1..n, the caller's to check).
// Every call is guarded (LibraryCall): an exception of the library is
// reported and the call's outputs are left as the library left them; the
// floating-point settings are put back when the library changed them.
// Without the entry a dispatcher runs the subsystem's built-in operation,
// gives a neutral answer, or does nothing, as each says.
#pragma once

#include <cstdint>
struct TArtBodyRec;

// The block of three residual vectors (position, velocity and acceleration
// level) handed to UserConCalc; the library gets the address of a private
// copy, so it cannot change the caller's addresses.
struct TUserConRecord {
  double* Vectors[3];
};
static_assert(sizeof(TUserConRecord) == 3 * sizeof(double*));

// Without the entry: the subsystem's own AllCalc with the stored-state flag.
void CallAllCalc(double* x, double* v, int32_t& isubs, double alpha, double alpha2);
// Without the entries: the built-in operations, which leave A and r as they are.
void CallAi0Calc(double* A, double* x, double* v, int32_t ibody, int32_t isubs);
void CallCoorCalc(double* r, double* x, double* unused, int32_t ibody, int32_t isubs);
// Without the entries: nothing (out unchanged).
void CallVelCalc(double* out, double* x, double* v, int32_t ibody, int32_t isubs);
void CallVelaCalc(double* out, double* x, double* v, int32_t ibody, int32_t isubs);
void CallAccCalc(double* out, double* x, double* v, int32_t ibody, int32_t isubs);
void CallAccaCalc(double* out, double* x, double* v, int32_t ibody, int32_t isubs);
// Joint j (from 1) of the subsystem; the library counts it with the joint's
// offset added. Without the entry: nothing.
void CallJointPtCalc(double* r, double* x, double* unused, int32_t isubs, int32_t j);
// Without the entry: the subsystem's built-in geometry of cut joint k.
void CallConstrCalc(double* c, double* x, double* v, int32_t isubs, int32_t k);
void CallLinConstr(void* x, void* G, void* Gq, void* Gqq, int32_t isubs);
void CallEqCalc(void* MassMtrx, double* x, double* v, double* FrcVctr, void* FrcJMtrx,
                int32_t isubs);
void CallSingleAFrcCalc(double* force, double* moment, double* x, double* v, int32_t index,
                        int32_t isubs);
void CallJForceCalc(double* a, double* b, double* c, double* d, int32_t e, int32_t isubs);
void CallExtFrcCalc(double* a, double* b, double* c, double* d, int32_t e, int32_t isubs);
void CallParCalc(int32_t isubs, double* parameters, double t);
void CallGetIdentifiers(int32_t isubs, double* parameters);
// Without the entry: 0.
double CallCalcBiFrc(int32_t code, int32_t isubs, double d1, double d2, double d3);
// Without the entry: nothing (WhatDo unchanged).
void CallUserCalc(double* x, double* v, double* a, int32_t isubs, int32_t message, int32_t& WhatDo);
// a, b: the state; c: the row addresses; e: the equation (from 0); flag:
// the stored state; g: the levels to fill. Without the entry: nothing.
void CallUserConCalc(double* a, double* b, void* c, const TUserConRecord& Record, int32_t isubs,
                     int32_t e, uint8_t flag, int32_t g);
// The library's additional equations into f; false (f unchanged) without
// the entry.
bool CallGet1stOrderODE(double t, double* v, double* f, int32_t isubs);
bool CallGet2ndOrderODE(double t, double* x, double* v, double* f, int32_t isubs);
// Without the entry: force and moment zero vectors.
void CallSingleJointFrc(double* force, double* moment, double* c, double* d, int32_t j,
                        int32_t isubs);

// Articulated form, body ibody (from 1) at the coordinates x: its inertia
// tensor about its centre in global axes (9, by rows), the vector from its
// parent's reference point to its own (3, global), and the motion columns of
// the joint that carries it (6 per degree of freedom: linear, then angular;
// the rows past its count are left alone). Without the entries: nothing.
void CallMassMCalc(int32_t ibody, int32_t isubs, double* x, double* J);
void CallRijCalc(int32_t ibody, int32_t isubs, double* x, double* r);
void CallSMatrCalc(double* S, double* x, int32_t ibody, int32_t isubs);
// All that the articulated form asks of body ibody in one call; false (Out
// untouched) when the library has no such entry.
bool CallArtBodyCalc(TArtBodyRec* Out, double* x, double* v, int32_t ibody, int32_t isubs);
// All that the articulated form asks of every body in one call: Out holds
// Count records, record b-1 for body b. The library's body count (written
// only when it is at most Count; 0 after a fault), or -1 when the library
// has no such entry.
int32_t CallArtBodiesCalc(TArtBodyRec* Out, int32_t Count, double* x, double* v, int32_t isubs);

// The connection record to the library of the subsystem; false when the
// library failed in it. True without the entry.
struct DllConnRec;
bool CallDllInitData(int32_t isubs, DllConnRec* Rec);
// The library's parameter structure; null without the entry.
void* CallGetParamStructure(int32_t isubs);
// z, dz/dx, dz/dy of contact surface Number; unchanged without the entry.
void CallCalcContFunc(int32_t isubs, int32_t Number, double x, double y, double& z, double& zx,
                      double& zy);
// z of graphic surface FunctionIndex of the subsystem's library; 0 without
// the entry or once the model is closed. Given to the graphic elements as
// their surface routine.
double CallZGraphicElementFunction(int32_t FunctionIndex, int32_t isubs, double p1, double p2);

// The joint-number offset of joint j (from 1) of a subsystem: the library
// counts that joint as j + offset. 0 until the joints of the subsystem are
// built; the joint unit installs the lookup.
#include <functional>
extern std::function<int32_t(int32_t isubs, int32_t j)> JointNumberOffset;
// True when joint j of the subsystem is a rod or fict joint, whose point the
// library does not compute: r is then filled by the joint unit's answer.
extern std::function<bool(int32_t isubs, int32_t j, double* r)> BuiltInJointPoint;
