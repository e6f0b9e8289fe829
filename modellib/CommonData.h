// The services table of the simulator: 80 slots, each the address of a
// routine with the C calling convention (or null), counted from 0. The model
// library receives the table's address at initialization and copies all 80
// slots. Every slot is pointer-sized (8 bytes on x86-64).
//
// This header is also compiled into model libraries (C++17), so it keeps to
// plain declarations.
#pragma once

#include <cstdint>

extern "C" {
// A generic routine address; each slot is cast to its routine's real type.
typedef void (*TServiceProc)(void);
}

struct CommonDataRec {
  TServiceProc Slots[80];
};

static_assert(sizeof(CommonDataRec) == 80 * 8, "the services table holds 80 pointer-sized slots");
static_assert(sizeof(TServiceProc) == 8, "services-table slots are 8 bytes");

// Slot numbers of the vector and matrix services.
enum TCommonDataSlot : int32_t {
  slotServiceScaleVector = 29,
  slotServiceDot = 30,
  slotServiceVectorLength = 31,
  slotMatrixToAxisAngle = 32,
  slotRotationAngles = 33,
  slotTransposeMatrix = 34,
  slotAxisAngleToMatrix = 35,
  slotMatrixVectorProduct = 36,
  slotCrossProduct = 37,
  slotMatrixProduct = 38,
  slotMatrixProductABt = 39,
  slotMatrixProductAtB = 40,
  slotMatrixProductAtBt = 41,
};

// Routine types of those services. Vectors are three doubles, matrices nine
// doubles by rows, all passed by address.
extern "C" {
typedef void (*TServiceScaleVectorProc)(const double* v, double x, double* r);
typedef double (*TServiceDotProc)(const double* a, const double* b);
typedef double (*TServiceVectorLengthProc)(const double* v);
typedef void (*TMatrixToAxisAngleProc)(double* Angle, double* Axis, const double* M);
typedef void (*TRotationAnglesProc)(const double* M, int32_t Axis1, int32_t Axis2, int32_t Axis3,
                                    double* A1, double* A2, double* A3);
typedef void (*TTransposeMatrixProc)(double* M);
typedef void (*TAxisAngleToMatrixProc)(double Angle, const double* Axis, double* M);
typedef void (*TMatrixVectorProductProc)(int32_t Transposed, const double* M, const double* v,
                                         double* r);
typedef void (*TCrossProductProc)(const double* a, const double* b, double* c);
typedef void (*TMatrixProductProc)(const double* A, const double* B, double* C);
}

// The simulator's own table; zero-filled from program start (constant
// initialization), so start-up code may install routines at any time.
extern CommonDataRec CommonData;
