// The interface records between the simulator and a model library (VxTask.so)
// on x86-64: the one definition that the simulator, the C++ frame of the
// library and (field for field) the Pascal frame NoxDll.pas share.
//
// Field order and meaning are those of the 32-bit interface; every pointer,
// procedure address and services-table slot is 8 bytes, integers are
// int32_t, and a boolean passed in a 4-byte slot is an int32_t. Every routine
// on either side uses the C calling convention.
//
// This header is compiled into the simulator (C++20) and into every model
// library (C++17), so it holds declarations only.
#ifndef VX_LIB_IFACE_H
#define VX_LIB_IFACE_H

#include <cstddef>
#include <cstdint>

// Basic types of the generated sources. Vectors and matrices are indexed
// from 0 by C++ text (from 1 in Pascal).
typedef double real_;
typedef int32_t integer;
typedef int32_t boolean;  // a boolean argument travels in a 4-byte slot
typedef void* pointer;
typedef char* pchar;
typedef real_* VectRPtr;      // vector of real_
typedef VectRPtr* MatrRPtr;   // array of row addresses
typedef MatrRPtr* VMatrRPtr;  // one matrix per constraint equation
typedef VectRPtr* Vec3RPtr;   // address of a block of three VectRPtr
typedef real_* TVectOptPtr;   // the optimisation's criteria values
typedef real_ coordin[3];
typedef real_ trans_matr[3][3];  // by rows
typedef real_ TMatrix6x6_[6][6];
typedef real_ TMatrix6x6x6[6][6][6];

// The joint record that ConstrCalc fills: for a cut joint its relative
// kinematics (24 doubles), for a rod its attachment points and length
// (9 doubles), field after field without gaps.
struct TNormRec {
  real_ aij[3][3];  // rotation, parent-side components to child components
  real_ rij[3];     // translation (parent axes)
  real_ vij[3];     // velocity (parent axes)
  real_ omij[3];    // angular velocity (parent axes)
  real_ acc[3];     // acceleration rest without second derivatives (parent axes)
  real_ acca[3];    // angular-acceleration rest (parent axes)
};
typedef TNormRec* NormPtr;
struct TBeamRec {
  real_ ro[2][3];  // point on body 1 (body-1 axes), point on body 2 (body-2 axes)
  real_ leng, dleng, ddleng;
};
typedef TBeamRec* BeamPtr;
// What the articulated form asks of one body at one state, in one call
// (ArtBodyCalc): the answers of AccCalc, AccaCalc, SMatrCalc (rows 1 to the
// joint's coordinate count), RijCalc, Ai0Calc, VelaCalc, MassMCalc and
// JForceCalc for that body, field after field without gaps.
struct TArtBodyRec {
  real_ acc[3];
  real_ acca[3];
  real_ slocal[6][6];
  real_ rij[3];
  real_ a0[3][3];
  real_ omega[3];
  real_ massm[3][3];
  real_ jforce[3];
  real_ jmoment[3];
};
// Every body's answers in one call (ArtBodiesCalc(var TArtBodyRecs, x, v,
// count, isubs), an integer result): the records by body number, record k-1
// (C++) or k (Pascal) for body k, from the same expressions as ArtBodyCalc.
// The caller's array holds count records; the library writes its NB bodies
// only when count >= NB and answers NB either way (0 after a fault). The
// array type only fixes the element type: no library has more bodies.
enum : int32_t { MaxArtBodies = 65536 };
typedef TArtBodyRec TArtBodyRecs[MaxArtBodies];

// Columns of the direct method's body matrix (one per generalized coordinate).
enum : int32_t { TBDBodyIColumns = 512 };
typedef real_ TBDBodyI[6][TBDBodyIColumns];

// Body tables of the simulator: per subsystem (from 1) the address of the
// bodies' blocks, so that C++ text indexes _bForce[s-1][b-1][i-1].
typedef real_ (**TBodyVec3Table)[3];      // force, moment, centre, elimination data
typedef real_ (**TBodyMatr3Table)[3][3];  // quaternion matrices, inertia tensors
typedef real_** TBodyScalarTable;         // masses

// A procedure of no arguments; also the generic type of a services slot.
extern "C" {
typedef void (*TVXProc)(void);
typedef TVXProc TServiceProc;
}

// The init record: filled once by the simulator, handed to DllInitData.
struct DllConnRec {
  integer* SIndx;       // instance number (from 1) of each subsystem
  integer NSubsys;      // number of simulation subsystems
  VectRPtr* PArr;       // per-subsystem identifier values
  VectRPtr FrcJCalc_;   // the simulator's user variables (doubles)
  pointer RwDllPar;     // railway-vehicle record, or null
  pointer Reserved[2];  // left zero, read by nobody
  struct UserVarsRec* UVarsPtr;
  struct CommonDataRec* CommonDataSource;
  TVXProc* GetVarsProcPtr;  // left null by the simulator
  TBodyVec3Table bForce;    // applied forces, 3 per body
  TBodyVec3Table bMoment;   // applied moments, 3 per body
  TBodyMatr3Table bQuaternion;
  TBodyVec3Table eQuaternion;
  TBodyScalarTable mass;
  TBodyVec3Table rcenter;
  TBodyMatr3Table tinertia;
  integer* __NAV;  // additional-variable count per subsystem
};

// The call-state record: written by the simulator before each call, read by
// the library. A flag other than 1 skips its pass.
struct UserVarsRec {
  MatrRPtr MMatrixPtr;
  VectRPtr APredVector;
  integer Reserved1;
  integer Reserved2;
  integer KinemCalculation;
  integer ForcesCalculation;
  integer MassMatrixCalculation;
};

// The services table: 80 slots, each the address of a routine of the
// simulator (C calling convention) or null.
enum : int32_t { CommonDataSlotCount = 80 };
struct CommonDataRec {
  TServiceProc Slots[CommonDataSlotCount];
};

// Slot numbers of the services table.
enum TCommonDataSlot : int32_t {
  slotGetCoord = 0,
  slotGetPoint = 1,
  slotGetVel = 2,
  slotGetAi0 = 3,
  slotGetLinAngle = 4,
  slotGetVelAng = 5,
  slotPutSymbol = 6,
  slotGetRelCoord = 7,
  slotGetRelVelPoints = 8,
  slotGetRelAccPoints = 9,
  slotGetRelVeloc = 10,
  slotGetRelAcc = 11,
  slotGetRelAng = 12,
  slotGetRelVelAng = 13,
  slotGetRelAccAng = 14,
  slotGetNBodies = 15,
  slotGetNCoords = 16,
  slotGetNJoints = 17,
  slotGetJointIndexByName = 18,
  slotGetBodyIndexByName = 19,
  slotGetJointNameByIndex = 20,
  slotGetBodyNameByIndex = 21,
  slotGetJointCoordIndex = 22,
  slotAddForceToBody = 23,
  slotAddMomentToBody = 24,
  slotAddForceToBodyAtPoint = 25,
  slotInitJFrc = 26,
  slotEmpty27 = 27,  // never filled, never copied into a procedure variable
  slotGetJFrc = 28,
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
  slotCreateFrictionForce = 42,
  slotFrictionForceValue = 43,
  slotGaussJordanSolveMulti = 44,
  slotGaussJordanSolve = 45,
  slotGetSubsystemParams = 46,
  slotGetElementIndexByName = 47,
  slotGetSubElementIndexByName = 48,
  slotGetSubsystemsByName = 49,
  slotShowMessageBox = 50,
  slotGetElementCount = 51,
  slotGetResultVariable = 52,
  slotFunctionalServiceCallback = 53,
  slotStopOptimizationService = 54,
  slotFreeServiceMemory = 55,
  slotIsLinearlyStable = 56,
  slotFindStabilityLimit = 57,
  slotGetContactPatch = 58,
  slotRefreshGraphicObject = 59,
  slotSetIdentifierValue = 60,
  slotGetElementVectors = 61,
  slotGetSubsystemElementCount = 62,
  slotRefreshElement = 63,
  slotFriction3DForce = 64,
  slotGetModelFolder = 65,
  slotAddUserVector = 66,
  slotSetUserVector = 67,
  slotShowProgressText = 68,
  slotHideProgressText = 69,
  slotGetForceVectors = 70,
  slotGetIncludedElementCount = 71,
  slotEmpty72 = 72,            // never filled, never copied into a procedure variable
  slotReserved73 = 73,         // returns 0; never copied into a procedure variable
  slotReservedService74 = 74,  // does nothing
  slotGetSubsystemPath = 75,
  slotGetLinearForceState = 76,
  slotSetAdditionalVariables = 77,
  slotSetUserConstraints = 78,
  slotGetTFunctionFromFile = 79,
  slotGetFileFunctionValue = 79,  // the simulator's name of the same service
};

// The services with their routine types: X(name, slot, result, (arguments)).
// Texts go in as const char* (UTF-8, NUL-terminated); a text that comes back
// is written into the caller's buffer of Length bytes, and the routine
// answers the text's full length. Vectors are three real_, matrices nine
// real_ by rows, all by address. Bodies, joints and subsystems count from 1.
// Blocks that a service hands over (GetSubsystemsByName, GetResultVariable)
// are freed by the library through FreeServiceMemory.
#define VX_SERVICES(X)                                                                             \
  X(GetCoord, 0, real_, (integer index, integer isubs, integer kind))                              \
  X(GetPoint, 1, void, (integer ibody, integer isubs, const real_* local, real_* point))           \
  X(GetVel, 2, void, (integer ibody, integer isubs, const real_* local, real_* velocity))          \
  X(GetAi0, 3, void, (integer ibody, integer isubs, real_ * matrix))                               \
  X(GetLinAngle, 4, void, (integer ibody, integer isubs, real_ * angles))                          \
  X(GetVelAng, 5, void, (integer ibody, integer isubs, real_ * omega))                             \
  X(PutSymbol, 6, void, (const char* name, real_ value, integer isubs))                            \
  X(GetRelCoord, 7, void,                                                                          \
    (integer ibody1, integer isubs1, integer ibody2, integer isubs2, integer ibodyR,               \
     integer isubsR, const real_* point1, const real_* point2, real_* r))                          \
  X(GetRelVelPoints, 8, void,                                                                      \
    (integer ibody1, integer isubs1, integer ibody2, integer isubs2, integer ibodyR,               \
     integer isubsR, const real_* point1, const real_* point2, real_* v, real_* rate))             \
  X(GetRelAccPoints, 9, void,                                                                      \
    (integer ibody1, integer isubs1, integer ibody2, integer isubs2, integer ibodyR,               \
     integer isubsR, const real_* point1, const real_* point2, real_* a, real_* rate))             \
  X(GetRelVeloc, 10, void,                                                                         \
    (integer ibody1, integer isubs1, integer ibody2, integer isubs2, integer ibodyR,               \
     integer isubsR, const real_* point, real_* v))                                                \
  X(GetRelAcc, 11, void,                                                                           \
    (integer ibody1, integer isubs1, integer ibody2, integer isubs2, integer ibodyR,               \
     integer isubsR, const real_* point, real_* a))                                                \
  X(GetRelAng, 12, void,                                                                           \
    (integer ibody1, integer isubs1, integer ibody2, integer isubs2, integer ibodyR,               \
     integer isubsR, real_ * angles, real_ * angle, boolean fromZero))                             \
  X(GetRelVelAng, 13, void,                                                                        \
    (integer ibody1, integer isubs1, integer ibody2, integer isubs2, integer ibodyR,               \
     integer isubsR, real_ * omega))                                                               \
  X(GetRelAccAng, 14, void,                                                                        \
    (integer ibody1, integer isubs1, integer ibody2, integer isubs2, integer ibodyR,               \
     integer isubsR, real_ * epsilon))                                                             \
  X(GetNBodies, 15, integer, (integer isubs))                                                      \
  X(GetNCoords, 16, integer, (integer isubs))                                                      \
  X(GetNJoints, 17, integer, (integer isubs))                                                      \
  X(GetJointIndexByName, 18, integer, (const char* name, integer isubs))                           \
  X(GetBodyIndexByName, 19, integer, (const char* name, integer isubs))                            \
  X(GetJointNameByIndex, 20, integer, (integer j, integer isubs, char* buffer, integer Length))    \
  X(GetBodyNameByIndex, 21, integer, (integer ibody, integer isubs, char* buffer, integer Length)) \
  X(GetJointCoordIndex, 22, void, (integer j, integer isubs, integer * first, integer * count))    \
  X(AddForceToBody, 23, integer,                                                                   \
    (integer ibody, integer isubs, const real_* force, integer frame))                             \
  X(AddMomentToBody, 24, integer,                                                                  \
    (integer ibody, integer isubs, const real_* moment, integer frame))                            \
  X(AddForceToBodyAtPoint, 25, integer,                                                            \
    (integer ibody1, integer isubs1, integer ibody2, integer isubs2, const real_* point,           \
     const real_* force, const real_* moment, integer frame))                                      \
  X(InitJFrc, 26, void, (integer isubs))                                                           \
  X(GetJFrc, 28, void, (integer isubs, integer k, real_ & value))                                  \
  X(ServiceScaleVector, 29, void, (const real_* v, real_ x, real_* r))                             \
  X(ServiceDot, 30, real_, (const real_* a, const real_* b))                                       \
  X(ServiceVectorLength, 31, real_, (const real_* v))                                              \
  X(MatrixToAxisAngle, 32, void, (real_ * Angle, real_ * Axis, const real_* M))                    \
  X(RotationAngles, 33, void,                                                                      \
    (const real_* M, integer Axis1, integer Axis2, integer Axis3, real_* A1, real_* A2,            \
     real_* A3))                                                                                   \
  X(TransposeMatrix, 34, void, (real_ * M))                                                        \
  X(AxisAngleToMatrix, 35, void, (real_ Angle, const real_* Axis, real_* M))                       \
  X(MatrixVectorProduct, 36, void, (integer Transposed, const real_* M, const real_* v, real_* r)) \
  X(CrossProduct, 37, void, (const real_* a, const real_* b, real_* c))                            \
  X(MatrixProduct, 38, void, (const real_* A, const real_* B, real_* C))                           \
  X(MatrixProductABt, 39, void, (const real_* A, const real_* B, real_* C))                        \
  X(MatrixProductAtB, 40, void, (const real_* A, const real_* B, real_* C))                        \
  X(MatrixProductAtBt, 41, void, (const real_* A, const real_* B, real_* C))                       \
  X(CreateFrictionForce, 42, integer, (real_ Mu, real_ Mu0, real_ C, real_ D, integer Kind))       \
  X(FrictionForceValue, 43, real_, (integer n, real_ Normal, real_ X, real_ V))                    \
  X(GaussJordanSolveMulti, 44, void,                                                               \
    (MatrRPtr A, MatrRPtr B, integer n, integer m, integer * Ok, real_ Threshold))                 \
  X(GaussJordanSolve, 45, void,                                                                    \
    (MatrRPtr A, VectRPtr b, integer n, integer * Ok, real_ Threshold))                            \
  X(GetSubsystemParams, 46, pointer, (integer isubs))                                              \
  X(GetElementIndexByName, 47, integer,                                                            \
    (integer kind, const char* name, integer* index, integer* isubs))                              \
  X(GetSubElementIndexByName, 48, integer,                                                         \
    (integer kind, const char* name, integer isubs, integer* index, integer* elementIsubs))        \
  X(GetSubsystemsByName, 49, integer, (const char* name, integer* numbers))                        \
  X(ShowMessageBox, 50, integer, (const char* text, integer kind))                                 \
  X(GetElementCount, 51, integer, (integer kind, integer isubs, boolean whole))                    \
  X(GetResultVariable, 52, integer, (const char* name, float** x, float** y, integer* count))      \
  X(FunctionalServiceCallback, 53, void,                                                           \
    (const char* name, const float* x, const float* y, integer n, real_* result, integer* status)) \
  X(StopOptimizationService, 54, void, (void))                                                     \
  X(FreeServiceMemory, 55, void, (pointer block))                                                  \
  X(IsLinearlyStable, 56, integer, (real_ * MaxRe))                                                \
  X(FindStabilityLimit, 57, real_, (void))                                                         \
  X(GetContactPatch, 58, void,                                                                     \
    (integer ibody1, integer isubs1, integer ibody2, integer isubs2, real_ * FA, real_ * MA,       \
     real_ * FB, real_ * MB))                                                                      \
  X(RefreshGraphicObject, 59, void, (integer n, integer isubs))                                    \
  X(SetIdentifierValue, 60, void, (integer number, integer isubs, real_ value))                    \
  X(GetElementVectors, 61, void,                                                                   \
    (integer n, integer isubs, integer kind, const real_* point, real_* vector))                   \
  X(GetSubsystemElementCount, 62, integer, (integer kind, integer isubs))                          \
  X(RefreshElement, 63, integer, (integer kind, integer n, integer isubs))                         \
  X(Friction3DForce, 64, void,                                                                     \
    (integer n, real_ Mu, real_ Mu0, real_ Normal, const real_* V, const real_* X, real_* F,       \
     uint8_t* Stick))                                                                              \
  X(GetModelFolder, 65, integer, (char* buffer, integer Length))                                   \
  X(AddUserVector, 66, integer, (const char* name, const real_* value))                            \
  X(SetUserVector, 67, integer, (integer n, const real_* components, const real_* point))          \
  X(ShowProgressText, 68, void, (const char* text))                                                \
  X(HideProgressText, 69, void, (void))                                                            \
  X(GetForceVectors, 70, void,                                                                     \
    (integer kind, integer n, integer isubs, real_ * force, real_ * moment))                       \
  X(GetIncludedElementCount, 71, integer, (integer kind, integer isubs, integer b))                \
  X(ReservedService74, 74, void, (void))                                                           \
  X(GetSubsystemPath, 75, integer, (integer isubs, char* buffer, integer Length))                  \
  X(GetLinearForceState, 76, integer,                                                              \
    (integer n, integer isubs, pointer unused1, pointer unused2, real_ * o1, real_ * o2,           \
     real_ * o3))                                                                                  \
  X(SetAdditionalVariables, 77, void, (integer isubs, integer count, integer type))                \
  X(SetUserConstraints, 78, integer, (integer isubs, integer count))                               \
  X(GetTFunctionFromFile, 79, void,                                                                \
    (integer isubs, integer n, real_ & value, real_ & d1, real_ & d2))

// T<name>Proc for every service; the slot numbers agree with TCommonDataSlot.
extern "C" {
#define VX_SERVICE_TYPE(name, slot, result, args) typedef result(*T##name##Proc) args;
VX_SERVICES(VX_SERVICE_TYPE)
#undef VX_SERVICE_TYPE
}
#define VX_SERVICE_SLOT(name, n, result, args) static_assert(slot##name == (n), "slot of " #name);
VX_SERVICES(VX_SERVICE_SLOT)
#undef VX_SERVICE_SLOT

// The 32-bit interface's names for the library's exports that take no
// model data: the version and the init routine.
extern "C" {
typedef integer (*TVXVerProc)(void);
typedef void (*TDllInitDataProc)(DllConnRec* DllRec);
}

// What a model library answers about the model it was generated for:
// VXModelInfo(What, Index) gives item What (Index counts the coordinates
// from 1 for the mass-matrix profile and is 0 otherwise), or -1 for an item
// the library does not know. It needs no other routine called before it and
// changes nothing: the simulator asks it before anything else, and refuses a
// library whose answers do not fit the model description. Libraries built
// before the routine do not export it.
enum TVXModelInfoItem : int32_t {
  miCoordinates = 1,  // coordinates of the tree: rows of the mass matrix
  miBodies = 2,
  miJoints = 3,
  miIdentifiers = 4,  // cells of the parameter array that ParCalc reads
  miMethod = 5,       // synthesis method of the equations (the model form)
  miLinear = 6,       // 1 for linearised equations, 0 otherwise
  miModelType = 7,    // 0 multibody system, 1 railway vehicle
  // The mass-matrix profile (-1 for a model form that has no mass matrix):
  // the last row with an entry in column Index, and the first column with
  // an entry in row Index.
  miMassUpper = 8,
  miMassLower = 9,
  // The fingerprint of the description the library was generated from
  // (EquationFingerprint of the model), Index 1..4 its 16-bit pieces from
  // the lowest. A library built before it answers -1.
  miFingerprint = 10,
};
extern "C" {
typedef integer (*TVXModelInfoProc)(integer What, integer Index);
}

#define VX_LIB_FIELD(rec, field, off) \
  static_assert(offsetof(rec, field) == (off), #rec "." #field " is at byte " #off)

VX_LIB_FIELD(DllConnRec, SIndx, 0);
VX_LIB_FIELD(DllConnRec, NSubsys, 8);
VX_LIB_FIELD(DllConnRec, PArr, 16);
VX_LIB_FIELD(DllConnRec, FrcJCalc_, 24);
VX_LIB_FIELD(DllConnRec, RwDllPar, 32);
VX_LIB_FIELD(DllConnRec, Reserved, 40);
VX_LIB_FIELD(DllConnRec, UVarsPtr, 56);
VX_LIB_FIELD(DllConnRec, CommonDataSource, 64);
VX_LIB_FIELD(DllConnRec, GetVarsProcPtr, 72);
VX_LIB_FIELD(DllConnRec, bForce, 80);
VX_LIB_FIELD(DllConnRec, bMoment, 88);
VX_LIB_FIELD(DllConnRec, bQuaternion, 96);
VX_LIB_FIELD(DllConnRec, eQuaternion, 104);
VX_LIB_FIELD(DllConnRec, mass, 112);
VX_LIB_FIELD(DllConnRec, rcenter, 120);
VX_LIB_FIELD(DllConnRec, tinertia, 128);
VX_LIB_FIELD(DllConnRec, __NAV, 136);
static_assert(sizeof(DllConnRec) == 144, "DllConnRec is 144 bytes");

VX_LIB_FIELD(UserVarsRec, MMatrixPtr, 0);
VX_LIB_FIELD(UserVarsRec, APredVector, 8);
VX_LIB_FIELD(UserVarsRec, Reserved1, 16);
VX_LIB_FIELD(UserVarsRec, Reserved2, 20);
VX_LIB_FIELD(UserVarsRec, KinemCalculation, 24);
VX_LIB_FIELD(UserVarsRec, ForcesCalculation, 28);
VX_LIB_FIELD(UserVarsRec, MassMatrixCalculation, 32);
static_assert(sizeof(UserVarsRec) == 40, "UserVarsRec is 40 bytes");

VX_LIB_FIELD(CommonDataRec, Slots, 0);
static_assert(sizeof(CommonDataRec) == 80 * 8, "the services table holds 80 pointer-sized slots");
static_assert(sizeof(TServiceProc) == 8, "services-table slots are 8 bytes");

VX_LIB_FIELD(TNormRec, rij, 72);
VX_LIB_FIELD(TNormRec, vij, 96);
VX_LIB_FIELD(TNormRec, omij, 120);
VX_LIB_FIELD(TNormRec, acc, 144);
VX_LIB_FIELD(TNormRec, acca, 168);
static_assert(sizeof(TNormRec) == 24 * 8, "TNormRec is 24 doubles");
VX_LIB_FIELD(TBeamRec, leng, 48);
VX_LIB_FIELD(TBeamRec, dleng, 56);
VX_LIB_FIELD(TBeamRec, ddleng, 64);
static_assert(sizeof(TBeamRec) == 9 * 8, "TBeamRec is 9 doubles");
VX_LIB_FIELD(TArtBodyRec, acca, 24);
VX_LIB_FIELD(TArtBodyRec, slocal, 48);
VX_LIB_FIELD(TArtBodyRec, rij, 336);
VX_LIB_FIELD(TArtBodyRec, a0, 360);
VX_LIB_FIELD(TArtBodyRec, omega, 432);
VX_LIB_FIELD(TArtBodyRec, massm, 456);
VX_LIB_FIELD(TArtBodyRec, jforce, 528);
VX_LIB_FIELD(TArtBodyRec, jmoment, 552);
static_assert(sizeof(TArtBodyRec) == 72 * 8, "TArtBodyRec is 72 doubles");

static_assert(sizeof(TBDBodyI) == 6 * TBDBodyIColumns * 8, "TBDBodyI is 6 rows of real_");
static_assert(sizeof(coordin) == 24 && sizeof(trans_matr) == 72, "vectors and matrices of real_");
static_assert(sizeof(TMatrix6x6_) == 288 && sizeof(TMatrix6x6x6) == 1728, "joint matrices");

#undef VX_LIB_FIELD

// The modification record of one external-condition value, handed to the
// model library: kind 0 an identifier (its full name) and its value; kinds
// 1 and 2 (profile set, irregularity set) a value name and four file
// names; kind 3 (track type) a value name, the track kind (0 straight,
// 1 curve, 2 S-curve) and twelve numbers. The texts are copies that the
// side which asked for the records frees.
struct ConditionModTrack {
  int32_t TrackKind;
  int32_t Unused;
  double Numbers[12];  // L0, P11, S1, R1, H1, P12, L, P21, S2, R2, H2, P22
};
union ConditionModData {
  double Value;
  const char* Files[4];
  ConditionModTrack Track;
};
struct ConditionModRec {
  int32_t Kind;
  int32_t Reserved;
  const char* Name;
  ConditionModData Data;
};
static_assert(offsetof(ConditionModRec, Kind) == 0, "ConditionModRec.Kind is at byte 0");
static_assert(offsetof(ConditionModRec, Name) == 8, "ConditionModRec.Name is at byte 8");
static_assert(offsetof(ConditionModRec, Data) == 16, "ConditionModRec.Data is at byte 16");
static_assert(offsetof(ConditionModTrack, TrackKind) == 0,
              "ConditionModTrack.TrackKind is at byte 0");
static_assert(offsetof(ConditionModTrack, Numbers) == 8, "ConditionModTrack.Numbers is at byte 8");
static_assert(sizeof(ConditionModData) == 104, "ConditionModData is 104 bytes");
static_assert(sizeof(ConditionModRec) == 120, "ConditionModRec is 120 bytes");

#endif  // VX_LIB_IFACE_H
