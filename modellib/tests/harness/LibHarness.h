// A stand-in for the simulator in tests of model libraries: loads a library
// (VxTask.so) through DynLib, owns one init record (DllConnRec), one
// call-state record (UserVarsRec) and an 80-slot services table, and fills
// the body tables with numbers that tell every subsystem, body and component
// apart.
//
// Slots 26 (InitJFrc), 28 (GetJFrc) and 79 (GetTFunctionFromFile) hold real
// routines that record their calls; slots 27, 72 and 73 hold marker routines
// of their own; every other slot holds one valid empty routine.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "modellib/VxLibIface.h"
#include "platform/DynLib.h"

// The com/ folder of the build tree: the frame units and VxLibIface.h.
std::filesystem::path FrameFolder();

// Builds a model library with the real outside compilers, as the library
// build does: g++ -std=c++17 -O1 -shared -fPIC with the frame on the include
// path, or fpc -Mdelphi -O1 -Cg with the frame units on the unit path (their
// compiled units go beside Output, never into com/). False when the compiler
// is missing or fails; Log then holds why, with the compiler's output.
bool CompileCppLibrary(const std::filesystem::path& Source, const std::filesystem::path& Output,
                       std::string& Log);
bool CompilePascalLibrary(const std::filesystem::path& Source, const std::filesystem::path& Output,
                          std::string& Log);

// A fresh empty folder under the system's temporary folder, removed with
// everything in it when the object goes.
class THarnessTempFolder {
 public:
  explicit THarnessTempFolder(const std::string& Prefix);
  ~THarnessTempFolder();
  THarnessTempFolder(const THarnessTempFolder&) = delete;
  THarnessTempFolder& operator=(const THarnessTempFolder&) = delete;
  const std::filesystem::path& Path() const { return FPath; }

 private:
  std::filesystem::path FPath;
};

class TLibHarness {
 public:
  // Subsystems 1..SubsystemCount with BodyCount bodies each; every subsystem
  // is instance 1 of its own library kind unless SubIndx is changed.
  TLibHarness(int32_t SubsystemCount, int32_t BodyCount);
  ~TLibHarness();
  TLibHarness(const TLibHarness&) = delete;
  TLibHarness& operator=(const TLibHarness&) = delete;

  // Loads the library; false with LastError() when it does not load.
  bool Load(const std::filesystem::path& File);
  const std::string& LastError() const { return Lib.LastError(); }

  // The address of an export; raises std::runtime_error naming a missing one.
  void* Proc(const std::string& Name);
  template <class F>
  F ProcAs(const std::string& Name) {
    return reinterpret_cast<F>(Proc(Name));
  }

  // Calls the library's DllInitData with the init record.
  void InitData();

  // The numbers of the body tables (s, b, i, k from 1).
  static double Force(int32_t s, int32_t b, int32_t i) { return 1000.0 * s + 10.0 * b + i; }
  static double Moment(int32_t s, int32_t b, int32_t i) { return -Force(s, b, i); }
  static double Mass(int32_t s, int32_t b) { return 100.0 * s + b + 0.5; }
  static double RCenter(int32_t s, int32_t b, int32_t i) { return 0.25 * Force(s, b, i); }
  static double EQuaternion(int32_t s, int32_t b, int32_t i) { return 0.5 * Force(s, b, i); }
  static double Inertia(int32_t s, int32_t b, int32_t i, int32_t k) {
    return 10000.0 * s + 100.0 * b + 10.0 * i + k;
  }
  static double BQuaternion(int32_t s, int32_t b, int32_t i, int32_t k) {
    return -Inertia(s, b, i, k);
  }
  // What GetJFrc answers for joint-force element k of subsystem isubs.
  static double JointForce(int32_t isubs, int32_t k) { return 7.0 * isubs + 0.125 * k; }
  // What GetTFunctionFromFile answers for file function n of isubs.
  static std::array<double, 3> FileFunction(int32_t isubs, int32_t n) {
    return {isubs + 0.1 * n, 2.0 * isubs + n, -1.0 * isubs};
  }

  // Calls of the services, counted since construction.
  int32_t InitJFrcCalls = 0;
  int32_t InitJFrcLastSubsys = 0;
  int32_t GetJFrcCalls = 0;
  int32_t FileFunctionCalls = 0;
  std::array<int32_t, CommonDataSlotCount> MarkerCalls{};  // slots 27, 72, 73

  // The empty routine that fills the other slots, and the marker of a slot.
  static TServiceProc EmptyService();
  static TServiceProc MarkerService(int32_t Slot);

  // The SSE control and status register of this thread, and its control
  // part (masks, rounding, flush-to-zero; without the sticky flags).
  static uint32_t MXCSR();
  static uint32_t MXCSRControl() { return MXCSR() & ~uint32_t(0x3F); }
  // The x87 control word of this thread.
  static uint16_t X87ControlWord();

  TDynLib Lib;
  DllConnRec Conn{};
  UserVarsRec UserVars{};
  CommonDataRec Services{};
  std::vector<int32_t> SubIndx;
  std::vector<int32_t> NAV;
  std::vector<std::vector<double>> Params;
  std::vector<double> UserVariables;  // FrcJCalc_

 private:
  std::vector<std::vector<std::array<double, 3>>> FForce, FMoment, FRCenter, FEQuaternion;
  std::vector<std::vector<std::array<std::array<double, 3>, 3>>> FInertia, FBQuaternion;
  std::vector<std::vector<double>> FMass;
  std::vector<VectRPtr> FParamPtrs, FMassPtrs;
  std::vector<double (*)[3]> FForcePtrs, FMomentPtrs, FRCenterPtrs, FEQuaternionPtrs;
  std::vector<double (*)[3][3]> FInertiaPtrs, FBQuaternionPtrs;
};
