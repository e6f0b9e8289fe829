/*
 * Builds in memory the tables a model library reads from its host, puts their addresses into one
 * connection record and passes that record to the library's DllInitData. The service routines in
 * the slots take no context argument, so they reach the harness object through a single file-wide
 * pointer that the constructor sets and the destructor clears. A test constructs the harness,
 * loads a library, then calls InitData, and afterwards reads the call counters. Separate helpers
 * run g++ or fpc as child processes to produce such libraries, and a temporary folder class gives
 * them a place to write.
 */
#include "modellib/tests/harness/LibHarness.h"

#include <unistd.h>
#include <xmmintrin.h>

#include <atomic>
#include <chrono>

#include "platform/Process.h"

namespace {

// The harness whose services answer; tests load one library at a time.
TLibHarness* Current = nullptr;

extern "C" void EmptyServiceProc() {}

extern "C" void InitJFrcService(integer isubs) {
  if (!Current) return;
  ++Current->InitJFrcCalls;
  Current->InitJFrcLastSubsys = isubs;
}

// The answer depends on the arguments alone, so it is written even when no harness is current;
// only the count is skipped then. Subsystem 2, element 4 gives 14 + 0.5 = 14.5.
extern "C" void GetJFrcService(integer isubs, integer k, real_* value) {
  if (Current) ++Current->GetJFrcCalls;
  *value = TLibHarness::JointForce(isubs, k);
}

extern "C" void FileFunctionService(integer isubs, integer n, real_* value, real_* d1, real_* d2) {
  if (Current) ++Current->FileFunctionCalls;
  // The three values differ for one call, so swapped outputs show up: subsystem 2, function 3
  // gives 2.3, 7 and -2.
  auto f = TLibHarness::FileFunction(isubs, n);
  *value = f[0];
  *d1 = f[1];
  *d2 = f[2];
}

// A service without arguments cannot tell which slot it was called through, so the slot number is
// compiled into a routine of its own.
template <int Slot>
void Marker() {
  if (Current) ++Current->MarkerCalls[Slot];
}
// C linkage needs these plain wrappers, because a template cannot have it.
extern "C" void Marker27() { Marker<27>(); }
extern "C" void Marker72() { Marker<72>(); }
extern "C" void Marker73() { Marker<73>(); }

}  // namespace

TServiceProc TLibHarness::EmptyService() { return &EmptyServiceProc; }

TServiceProc TLibHarness::MarkerService(int32_t Slot) {
  switch (Slot) {
    case 27:
      return &Marker27;
    case 72:
      return &Marker72;
    case 73:
      return &Marker73;
    default:
      return nullptr;
  }
}

TLibHarness::TLibHarness(int32_t SubsystemCount, int32_t BodyCount) {
  // The harness constructed last receives the service counts, also while an earlier one still
  // exists.
  Current = this;
  const size_t n = size_t(SubsystemCount), nb = size_t(BodyCount);
  SubIndx.assign(n, 1);
  NAV.assign(n, 0);
  Params.assign(n, std::vector<double>(8, 0.0));
  UserVariables.assign(1202, 0.0);
  FForce.assign(n, std::vector<std::array<double, 3>>(nb));
  // Each assignment is a deep copy that gives the table its shape with zeros; the loops below
  // overwrite them.
  FMoment = FRCenter = FEQuaternion = FForce;
  FInertia.assign(n, std::vector<std::array<std::array<double, 3>, 3>>(nb));
  FBQuaternion = FInertia;
  FMass.assign(n, std::vector<double>(nb));
  for (int32_t s = 1; s <= SubsystemCount; ++s)
    for (int32_t b = 1; b <= BodyCount; ++b) {
      // Subsystem 2, body 3 gets mass 203.5, and its first force component is 2031, with -2031 as
      // the moment.
      FMass[s - 1][b - 1] = Mass(s, b);
      for (int32_t i = 1; i <= 3; ++i) {
        FForce[s - 1][b - 1][i - 1] = Force(s, b, i);
        FMoment[s - 1][b - 1][i - 1] = Moment(s, b, i);
        FRCenter[s - 1][b - 1][i - 1] = RCenter(s, b, i);
        FEQuaternion[s - 1][b - 1][i - 1] = EQuaternion(s, b, i);
        for (int32_t k = 1; k <= 3; ++k) {
          FInertia[s - 1][b - 1][i - 1][k - 1] = Inertia(s, b, i, k);
          FBQuaternion[s - 1][b - 1][i - 1][k - 1] = BQuaternion(s, b, i, k);
        }
      }
    }
  // Per subsystem the address of its bodies' blocks.
  auto vec3 = [](std::vector<std::array<double, 3>>& v) {
    // The arrays lie one after another in the vector, so its storage can be read as rows of three
    // doubles.
    return reinterpret_cast<double(*)[3]>(v.data());
  };
  auto matr3 = [](std::vector<std::array<std::array<double, 3>, 3>>& v) {
    return reinterpret_cast<double(*)[3][3]>(v.data());
  };
  // Addresses are taken only after every table has its final size, since growing an inner vector
  // later would leave them stale.
  for (size_t s = 0; s < n; ++s) {
    FParamPtrs.push_back(Params[s].data());
    FMassPtrs.push_back(FMass[s].data());
    FForcePtrs.push_back(vec3(FForce[s]));
    FMomentPtrs.push_back(vec3(FMoment[s]));
    FRCenterPtrs.push_back(vec3(FRCenter[s]));
    FEQuaternionPtrs.push_back(vec3(FEQuaternion[s]));
    FInertiaPtrs.push_back(matr3(FInertia[s]));
    FBQuaternionPtrs.push_back(matr3(FBQuaternion[s]));
  }

  // The filler goes in first; the assignments after it replace single slots, so this order must
  // stay.
  for (int32_t s = 0; s < CommonDataSlotCount; ++s) Services.Slots[s] = EmptyService();
  // Services of different signatures share one slot type, so a caller has to cast back to the real
  // signature before the call.
  Services.Slots[slotInitJFrc] = reinterpret_cast<TServiceProc>(&InitJFrcService);
  Services.Slots[slotGetJFrc] = reinterpret_cast<TServiceProc>(&GetJFrcService);
  Services.Slots[slotGetTFunctionFromFile] = reinterpret_cast<TServiceProc>(&FileFunctionService);
  for (int32_t s : {27, 72, 73}) Services.Slots[s] = MarkerService(s);

  // The call-state record as the simulator allocates it.
  UserVars = UserVarsRec{};
  // The record holds raw addresses into this object's own members, so it is valid only while the
  // harness lives.
  Conn.SIndx = SubIndx.data();
  Conn.NSubsys = SubsystemCount;
  Conn.PArr = FParamPtrs.data();
  Conn.FrcJCalc_ = UserVariables.data();
  Conn.RwDllPar = nullptr;
  Conn.UVarsPtr = &UserVars;
  Conn.CommonDataSource = &Services;
  Conn.GetVarsProcPtr = nullptr;  // the simulator never fills it
  Conn.bForce = FForcePtrs.data();
  Conn.bMoment = FMomentPtrs.data();
  Conn.bQuaternion = FBQuaternionPtrs.data();
  Conn.eQuaternion = FEQuaternionPtrs.data();
  Conn.mass = FMassPtrs.data();
  Conn.rcenter = FRCenterPtrs.data();
  Conn.tinertia = FInertiaPtrs.data();
  Conn.__NAV = NAV.data();
}

TLibHarness::~TLibHarness() {
  // Unloads the library while the tables and services it was given still exist. Members are
  // destroyed in reverse order of declaration, so Lib would otherwise go after them.
  Lib.Free();
  // A harness constructed later may have taken over, and its pointer must stay.
  if (Current == this) Current = nullptr;
}

bool TLibHarness::Load(const std::filesystem::path& File) { return Lib.Load(File); }

void* TLibHarness::Proc(const std::string& Name) {
  void* p = Lib.Proc(Name);
  if (p == nullptr) throw std::runtime_error("the library does not export " + Name);
  return p;
}

void TLibHarness::InitData() {
  // Tests may have resized or replaced these two public vectors, so their addresses are taken
  // afresh. Params and UserVariables keep the addresses from construction: write their elements in
  // place, do not regrow them.
  Conn.SIndx = SubIndx.data();
  Conn.__NAV = NAV.data();
  ProcAs<TDllInitDataProc>("DllInitData")(&Conn);
}

uint32_t TLibHarness::MXCSR() { return _mm_getcsr(); }

uint16_t TLibHarness::X87ControlWord() {
  uint16_t cw = 0;
  __asm__ volatile("fnstcw %0" : "=m"(cw));
  return cw;
}

std::filesystem::path FrameFolder() { return VX_HARNESS_COM_DIR; }

namespace {

bool RunCompiler(const std::string& Program, const std::vector<std::string>& Args,
                 const std::filesystem::path& Output, std::string& Log) {
  TProcessResult r = RunAndCapture(Program, Args, Output.parent_path(), 600000);
  Log = r.Output;
  if (!r.Started) {
    Log = Program + " could not be started (is it installed?): " + r.Error;
    return false;
  }
  if (!r.Ok()) {
    Log =
        Program + " failed (exit code " + std::to_string(r.ExitCode) + ") " + r.Error + "\n" + Log;
    return false;
  }
  // A zero exit code alone does not count as success; the output file must exist as well.
  if (!std::filesystem::exists(Output)) {
    Log = Program + " wrote no " + Output.string() + "\n" + Log;
    return false;
  }
  return true;
}

}  // namespace

bool CompileCppLibrary(const std::filesystem::path& Source, const std::filesystem::path& Output,
                       std::string& Log) {
  return RunCompiler("g++",
                     {"-std=c++17", "-O1", "-shared", "-fPIC", "-Wall",
                      "-I" + FrameFolder().string(), "-o", Output.string(), Source.string()},
                     Output, Log);
}

bool CompilePascalLibrary(const std::filesystem::path& Source, const std::filesystem::path& Output,
                          std::string& Log) {
  const std::filesystem::path units = Output.parent_path() / "units";
  // Also creates Output's own folder when it is missing. A failure here throws and does not end up
  // in Log.
  std::filesystem::create_directories(units);
  return RunCompiler("fpc",
                     {"-Mdelphi", "-O1", "-Cg", "-Fu" + FrameFolder().string(),
                      "-FU" + units.string(), "-o" + Output.string(), Source.string()},
                     Output, Log);
}

THarnessTempFolder::THarnessTempFolder(const std::string& Prefix) {
  // The counter separates folders made by one process within the same clock tick; the process id
  // separates test programs running side by side.
  static std::atomic<int> counter{0};
  auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  FPath = std::filesystem::temp_directory_path() /
          (Prefix + "-" + std::to_string(getpid()) + "-" + std::to_string(stamp) + "-" +
           std::to_string(counter++));
  std::filesystem::create_directories(FPath);
}

THarnessTempFolder::~THarnessTempFolder() {
  // With an error code, a file that cannot be deleted is ignored and does not throw out of the
  // destructor.
  std::error_code ec;
  std::filesystem::remove_all(FPath, ec);
}
